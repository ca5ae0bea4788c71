/*
 * Installs, reconfigures, starts, stops, disables, deletes and queries Windows services by name.
 * OpenLocal has to succeed first, since the other calls reach their service through m_hManager. A
 * service handle lives only as long as the call that opened it, so nothing about a service is
 * remembered between calls. Starting and stopping send the request and then poll in
 * WaitWhilePending, whose patience depends on the process-wide g_waitFloor.
 */
#include "tavrel/NTServiceControlMgr.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/LastError.h"
#include "tavrel/ProgressSink.h"

IMPLEMENT_DYNAMIC(CNTServiceControlMgr, CObject)

namespace {

constexpr DWORD kPollMilliseconds = 500;
// The least time in milliseconds that a wait tolerates without progress. It is atomic because
// SetWaitFloor may run while another thread is polling.
std::atomic<DWORD> g_waitFloor{30000};

// The system's list: each name and a zero, then one more zero. A list longer than the
// usual 4,096 bytes gets what it needs rather than being cut.
std::string DependencyList(const CStringArray& names) {
    // The names "A" and "BC" become the six bytes A, 0, B, C, 0, 0, as std::string keeps embedded
    // zeros like other characters. An empty name would end the list early for its reader.
    std::string list;
    list.reserve(4096);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        list += static_cast<const char*>(names[i]);
        list += '\0';
    }
    list += '\0';
    return list;
}

// Closes a service handle while keeping the last error of the call that failed.
struct ServiceHolder {
    SC_HANDLE handle;
    ~ServiceHolder() {
        if (handle) {
            DWORD error = GetLastError();
            CloseServiceHandle(handle);
            SetLastError(error);
        }
    }
};

} // namespace

CNTServiceControlMgr::CNTServiceControlMgr() : m_hManager(nullptr) {}

CNTServiceControlMgr::~CNTServiceControlMgr() {
    if (m_hManager)
        Close();
}

BOOL CNTServiceControlMgr::OpenLocal(DWORD desiredAccess) {
    // The rights asked for here limit what later calls can do: CreateServiceA, for one, needs
    // SC_MANAGER_CREATE_SERVICE.
    m_hManager = OpenSCManagerA(nullptr, nullptr, desiredAccess);
    return m_hManager != nullptr;
}

void CNTServiceControlMgr::Close() {
    if (m_hManager)
        CloseServiceHandle(m_hManager);
    m_hManager = nullptr;
}

DWORD CNTServiceControlMgr::SetWaitFloor(DWORD milliseconds) {
    // Handing back the previous floor lets a caller restore it. Waits already running pick up the
    // new value at their next poll.
    return g_waitFloor.exchange(milliseconds);
}

SC_HANDLE CNTServiceControlMgr::OpenService(const char* serviceName, DWORD access) {
    return ::OpenServiceA(m_hManager, serviceName, access);
}

BOOL CNTServiceControlMgr::CreateServiceA(const char* serviceName, const char* displayName,
                                          DWORD serviceType, DWORD startType, DWORD errorControl,
                                          const char* binaryPath, const char* loadOrderGroup,
                                          DWORD* tagId, const CStringArray& dependencies,
                                          const char* accountName, const char* password) {
    std::string list = DependencyList(dependencies);
    SC_HANDLE service = ::CreateServiceA(
        m_hManager, serviceName, displayName, SERVICE_ALL_ACCESS, serviceType, startType,
        errorControl, binaryPath, loadOrderGroup, tagId,
        dependencies.GetSize() > 0 ? list.c_str() : nullptr, accountName, password);
    if (service) {
        CloseServiceHandle(service);
        return TRUE;
    }
    // The last error has to be read before another system call can replace it. An existing service
    // is not a failure: its configuration is overwritten with the same arguments, so an
    // installation can be repeated.
    if (GetLastError() == ERROR_SERVICE_EXISTS)
        return ChangeServiceConfigA(serviceName, displayName, serviceType, startType, errorControl,
                                    binaryPath, loadOrderGroup, tagId, dependencies, accountName,
                                    password);
    return FALSE;
}

BOOL CNTServiceControlMgr::ChangeServiceConfigA(const char* serviceName, const char* displayName,
                                                DWORD serviceType, DWORD startType,
                                                DWORD errorControl, const char* binaryPath,
                                                const char* loadOrderGroup, DWORD* tagId,
                                                const CStringArray& dependencies,
                                                const char* accountName, const char* password) {
    ServiceHolder service{OpenService(serviceName, SERVICE_ALL_ACCESS)};
    if (!service.handle)
        return FALSE;
    std::string list = DependencyList(dependencies);
    // Null means no change to this system call, so an empty array leaves the stored dependencies
    // as they are.
    return ::ChangeServiceConfigA(
        service.handle, serviceType, startType, errorControl, binaryPath, loadOrderGroup, tagId,
        dependencies.GetSize() > 0 ? list.c_str() : nullptr, accountName, password, displayName);
}

// Polls until the service leaves the states that count as pending, starting from the status the
// caller has filled in. TRUE means only that it settled, so callers must still check for the state
// they wanted. When starting, just running and stopped end the wait. When stopping, any state but
// running and stop-pending ends it, so a paused service returns at once.
BOOL CNTServiceControlMgr::WaitWhilePending(SC_HANDLE service, SERVICE_STATUS& status,
                                            CProgressSink* progress, bool starting) {
    using Clock = std::chrono::steady_clock;
    DWORD lastCheckpoint = status.dwCheckPoint;
    DWORD lastState = status.dwCurrentState;
    Clock::time_point lastChange = Clock::now();
    for (;;) {
        bool pending = starting ? status.dwCurrentState != SERVICE_RUNNING &&
                                      status.dwCurrentState != SERVICE_STOPPED
                                : status.dwCurrentState == SERVICE_RUNNING ||
                                      status.dwCurrentState == SERVICE_STOP_PENDING;
        if (!pending)
            return TRUE;
        if (status.dwCurrentState == SERVICE_START_PENDING || !starting)
            CProgressSink::SetPos(progress, static_cast<int>(status.dwCheckPoint));
        // A new checkpoint or state restarts the clock, so the limit applies to time without
        // progress and not to the whole wait.
        if (status.dwCheckPoint != lastCheckpoint || status.dwCurrentState != lastState) {
            lastCheckpoint = status.dwCheckPoint;
            lastState = status.dwCurrentState;
            lastChange = Clock::now();
        } else {
            // A service that stopped making progress would otherwise hold its caller for
            // ever.
            DWORD limit = std::max(status.dwWaitHint, g_waitFloor.load());
            // The service's own hint can lengthen the limit but not shorten it: with a floor of
            // 30000, a hint of 5000 still allows 30 seconds, while a hint of 120000 allows two
            // minutes.
            if (Clock::now() - lastChange > std::chrono::milliseconds(limit)) {
                SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
                return FALSE;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
        if (!::QueryServiceStatus(service, &status))
            return FALSE;
    }
}

BOOL CNTServiceControlMgr::StartServiceA(const char* serviceName, CProgressSink* progress) {
    ServiceHolder service{OpenService(serviceName, SERVICE_ALL_ACCESS)};
    if (!service.handle)
        return FALSE;
    // This fails for a service that is already running, so the method returns FALSE in that case
    // too.
    if (!::StartServiceA(service.handle, 0, nullptr))
        return FALSE;
    CProgressSink::SetPos(progress, 0);
    SERVICE_STATUS status;
    if (!::QueryServiceStatus(service.handle, &status))
        return FALSE;
    if (!WaitWhilePending(service.handle, status, progress, true))
        return FALSE;
    if (status.dwCurrentState == SERVICE_RUNNING)
        return TRUE;
    // The service stopped instead of running, so its own exit code becomes the last error. A zero
    // code would read as success and is replaced.
    SetLastError(status.dwWin32ExitCode ? status.dwWin32ExitCode : ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
}

BOOL CNTServiceControlMgr::StopService(const char* serviceName, CProgressSink* progress) {
    ServiceHolder service{OpenService(serviceName, SERVICE_ALL_ACCESS)};
    if (!service.handle)
        return FALSE;
    SERVICE_STATUS status;
    // ControlService fills in status itself, so the wait can begin without a separate query.
    if (!::ControlService(service.handle, SERVICE_CONTROL_STOP, &status))
        return FALSE;
    CProgressSink::SetPos(progress, 0);
    if (!WaitWhilePending(service.handle, status, progress, false))
        return FALSE;
    return status.dwCurrentState == SERVICE_STOPPED;
}

BOOL CNTServiceControlMgr::DisableService(const char* serviceName) {
    ServiceHolder service{OpenService(serviceName, SERVICE_ALL_ACCESS)};
    if (!service.handle)
        return FALSE;
    // Only the start type changes; SERVICE_NO_CHANGE and the nulls keep the other settings. An
    // instance that is running now goes on running.
    return ::ChangeServiceConfigA(service.handle, SERVICE_NO_CHANGE, SERVICE_DISABLED,
                                  SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
}

BOOL CNTServiceControlMgr::DeleteService(const char* serviceName) {
    ServiceHolder service{OpenService(serviceName, SERVICE_ALL_ACCESS)};
    if (!service.handle)
        return FALSE;
    // Windows only marks the service here. It disappears once it has stopped and the last handle
    // to it is closed, including the one held by this method.
    return ::DeleteService(service.handle);
}

BOOL CNTServiceControlMgr::ServiceExists(const char* serviceName) {
    // Asking only for the query right lets callers without full access use this. A failure to open
    // gives FALSE whatever its cause, and the last error tells a missing service from refused
    // access.
    ServiceHolder service{OpenService(serviceName, SERVICE_QUERY_STATUS)};
    return service.handle != nullptr;
}

BOOL CNTServiceControlMgr::QueryServiceStatus(const char* serviceName, SERVICE_STATUS& status) {
    ServiceHolder service{OpenService(serviceName, SERVICE_QUERY_STATUS)};
    if (!service.handle)
        return FALSE;
    return ::QueryServiceStatus(service.handle, &status);
}
