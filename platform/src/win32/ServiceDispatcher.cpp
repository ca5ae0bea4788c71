// The service's side: the dispatcher, the control handler and status reports.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/LastError.h"
#include "platform/Service.h"
#include "win32/ServiceDatabase.h"
#include "win32/ServiceSignals.h"

namespace {

// The control codes the signal handlers pass to the dispatcher's thread; 0 says that the
// service main has returned.
int g_pipe[2] = {-1, -1};

// Shared by the dispatcher's thread, the service's thread and any thread that reports a status.
// The lock guards the flags and the handler; name is set once at the start, and handled is touched
// only by the dispatcher's thread.
struct DispatchState {
    std::mutex lock;
    // Stays true after the dispatcher returns, so a process can run it only once; active is the
    // flag that falls back to false.
    bool started = false;
    bool active = false;
    bool managed = false; // started by the manager: reports go to the database
    std::string name;
    LPHANDLER_FUNCTION handler = nullptr;
    DWORD handled = 0;
};

DispatchState& State() {
    static DispatchState* state = new DispatchState; // the service thread may outlive statics
    return *state;
}

// A token that is only compared and never dereferenced.
SERVICE_STATUS_HANDLE const kStatusHandle = reinterpret_cast<SERVICE_STATUS_HANDLE>(0x5E5);

// Runs inside signal handlers, where locks and allocation are forbidden but write is allowed.
// errno is put back because the interrupted code may be about to read it.
void Post(unsigned char code) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &code, 1);
    errno = saved;
}

void OnControlSignal(int, siginfo_t* info, void*) {
    int code = info ? info->si_value.sival_int : 0;
    // 0 is kept for the end of the service main, and the pipe carries single bytes: 256 would be
    // cut to 0 and end the dispatcher's loop.
    if (code > 0 && code <= 255)
        Post(static_cast<unsigned char>(code));
}

void OnStopSignal(int) {
    Post(SERVICE_CONTROL_STOP);
}

// Called after the handler has returned, so whoever sees the stored count rise knows that the
// control code has been dealt with.
void CountHandled(DispatchState& s) {
    HKEY key = nullptr;
    if (servicedb::OpenKey(s.name, true, key) != ERROR_SUCCESS)
        return;
    servicedb::WriteDword(key, "ControlsHandled", ++s.handled);
    RegCloseKey(key);
}

} // namespace

// Blocks the calling thread until the service main returns, running control handlers on it
// meanwhile. Only the first entry of the table is used.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table) {
    if (!table || !table->lpServiceName || !table->lpServiceProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DispatchState& s = State();
    {
        std::lock_guard hold(s.lock);
        if (s.started) {
            SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
            return FALSE;
        }
        // The pipe must exist before the signal handlers are installed, since they write to it.
        if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        s.started = true;
        s.active = true;
        const char* name = std::getenv(kServiceNameVariable);
        // Without the variable, or with an empty one, the program runs in the foreground under the
        // table's name.
        s.managed = name && *name;
        s.name = s.managed ? name : table->lpServiceName;
    }

    struct sigaction control = {};
    control.sa_sigaction = OnControlSignal;
    // SA_SIGINFO is what delivers the control code along with the signal; SA_RESTART keeps the
    // service's own blocking calls from failing with EINTR where the system can resume them.
    control.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&control.sa_mask);
    struct sigaction stop = {};
    stop.sa_handler = OnStopSignal;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    struct sigaction oldControl, oldTerm, oldInt;
    ::sigaction(ServiceControlSignal(), &control, &oldControl);
    ::sigaction(SIGTERM, &stop, &oldTerm);
    ::sigaction(SIGINT, &stop, &oldInt);

    std::string name = s.name;
    LPSERVICE_MAIN_FUNCTIONA main = table->lpServiceProc;
    std::thread service([name, main] {
        // The service main takes writable strings, so it gets a copy that lives on this thread's
        // stack until it returns.
        std::string copy = name;
        LPSTR argv[] = {copy.data(), nullptr};
        main(1, argv);
        // The pipe keeps its order, so codes posted before this mark are still handled first.
        Post(0);
    });

    for (;;) {
        unsigned char code = 0;
        ssize_t n = ::read(g_pipe[0], &code, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || code == 0)
            break;
        LPHANDLER_FUNCTION handler;
        {
            // The handler is copied out and called without the lock: it will usually call
            // SetServiceStatus, which takes the same non-recursive mutex and would deadlock.
            std::lock_guard hold(s.lock);
            handler = s.handler;
        }
        if (handler)
            handler(code);
        // A code that arrives before a handler is registered is dropped but still counted.
        if (s.managed)
            CountHandled(s);
    }
    service.join();

    ::sigaction(ServiceControlSignal(), &oldControl, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    std::lock_guard hold(s.lock);
    s.active = false;
    s.handler = nullptr;
    return TRUE;
}

// The name is ignored, as there is one service per process. A second call replaces the handler.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR, LPHANDLER_FUNCTION handler) {
    DispatchState& s = State();
    std::lock_guard hold(s.lock);
    if (!s.active) {
        SetLastError(ERROR_SERVICE_NOT_IN_EXE);
        return nullptr;
    }
    if (!handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    s.handler = handler;
    return kStatusHandle;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status) {
    DispatchState& s = State();
    std::string name;
    {
        std::lock_guard hold(s.lock);
        if (handle != kStatusHandle || !s.active) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!status) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!s.managed)
            return TRUE; // a foreground daemon has nobody to report to
        // Copied so that the registry work below runs without the lock.
        name = s.name;
    }
    HKEY key = nullptr;
    LONG result = servicedb::OpenKey(name, true, key);
    if (result == ERROR_SUCCESS) {
        int pid = ::getpid();
        // The start time goes first: a reader takes a process id only with its own.
        result = servicedb::WriteQword(key, "ProcessStart",
                                       servicedb::ProcessStartTime(pid).value_or(0));
        if (result == ERROR_SUCCESS)
            result = servicedb::WriteDword(key, "ProcessId", static_cast<DWORD>(pid));
        // The status is written last, so a reader who sees the new state also finds the process
        // behind it. The first failed write skips the rest.
        if (result == ERROR_SUCCESS)
            result = servicedb::WriteStatus(key, *status);
        // A service marked for deletion while running is removed once it reports that it has
        // stopped. The key is closed first, and the outcome of the deletion does not change the
        // result of the report.
        bool remove = status->dwCurrentState == SERVICE_STOPPED &&
                      servicedb::ReadDword(key, "DeleteFlag").value_or(0) != 0;
        RegCloseKey(key);
        if (remove)
            servicedb::DeleteKey(name);
    }
    if (result != ERROR_SUCCESS) {
        SetLastError(servicedb::ErrorOf(result));
        return FALSE;
    }
    return TRUE;
}
