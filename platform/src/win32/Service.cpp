/*
 * Keeps a service manager in the registry: each service is a key whose values hold its
 * configuration, last reported status and process. Handles are kernel objects with the granted
 * access and, for a service, its name, so each call opens the key afresh. StartServiceA launches
 * the program in ImagePath and records its id and start time; ProcessAlive uses both to tell
 * whether the service still lives, and CurrentStatus corrects the stored status by that.
 * ControlService sends a control as a queued signal and waits for the ControlsHandled count to
 * change.
 */
#include "platform/Service.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "win32/Administrators.h"
#include "win32/CodePageInternal.h"
#include "win32/KernelObject.h"
#include "win32/ServiceDatabase.h"
#include "win32/ServiceSignals.h"

extern char** environ;

namespace {

// Rights open to everyone. OpenSCManagerA gives a bit beyond these to local administrators only,
// and CreateServiceA counts on that.
constexpr DWORD kManagerReadAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                                     SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL |
                                     0x80000000 /* generic read */;
// The same limit for OpenServiceA: the rights to start, stop, change or delete a service are not
// among these and need an administrator.
constexpr DWORD kServiceReadAccess = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                     SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                     READ_CONTROL | 0x80000000 /* generic read */;
constexpr auto kControlTimeout = std::chrono::seconds(30);

class CManagerObject final : public CKernelObject {
public:
    explicit CManagerObject(DWORD access) : m_access(access) {}
    const DWORD m_access;
};

// Keeps the name, not an open key, so a service deleted meanwhile is noticed at the next call
// through the handle.
class CServiceObject final : public CKernelObject {
public:
    CServiceObject(std::string name, DWORD access) : m_name(std::move(name)), m_access(access) {}
    const std::string m_name;
    const DWORD m_access;
};

// Closes a registry key when it goes out of scope.
struct KeyHolder {
    HKEY key = nullptr;
    ~KeyHolder() {
        if (key)
            RegCloseKey(key);
    }
};

// The processes this one started: only they can be reaped here, and a reaped one is gone.
std::mutex g_childLock;
std::set<int> g_children;

// Tells whether the recorded process still runs. A missing id, 0, or one that would turn negative
// as an int counts as not running.
bool ProcessAlive(HKEY key) {
    std::optional<DWORD> pid = servicedb::ReadDword(key, "ProcessId");
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFF)
        return false;
    int id = static_cast<int>(*pid);
    {
        std::lock_guard hold(g_childLock);
        if (g_children.count(id)) {
            int status = 0;
            // A child that has ended stays in the process table until it is waited for and could
            // still look alive, so it is reaped here first. WNOHANG keeps this from blocking while
            // the child runs.
            if (::waitpid(id, &status, WNOHANG) == id) {
                g_children.erase(id);
                return false;
            }
        }
    }
    // The system can give an old id to a new process, so the start time must match too: with 5000
    // stored, a process of the same id started at 9000 is another one. A time that cannot be read
    // counts as gone.
    std::optional<ULONGLONG> started = servicedb::ProcessStartTime(id);
    std::optional<ULONGLONG> stored = servicedb::ReadQword(key, "ProcessStart");
    return started && stored && *stored == *started;
}

// The status as the manager reports it: a service whose process is gone is stopped,
// with the exit code of a process that ended without saying so.
SERVICE_STATUS CurrentStatus(HKEY key) {
    // Only the returned copy is corrected; the key keeps what was stored. A service stored as
    // running with exit code 0 whose process is gone comes back stopped with
    // ERROR_PROCESS_ABORTED, while a nonzero code is kept.
    SERVICE_STATUS status = servicedb::ReadStoredStatus(key);
    if (status.dwCurrentState != SERVICE_STOPPED && !ProcessAlive(key)) {
        status.dwCurrentState = SERVICE_STOPPED;
        status.dwControlsAccepted = 0;
        status.dwCheckPoint = 0;
        status.dwWaitHint = 0;
        if (status.dwWin32ExitCode == 0)
            status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
    }
    return status;
}

// Service handles are registered like other kernel objects, so the lookups below ask for the type
// they need.
template <class T> SC_HANDLE Register(std::shared_ptr<T> object) {
    HANDLE handle = RegisterKernelObject(std::move(object));
    return reinterpret_cast<SC_HANDLE>(handle);
}

std::shared_ptr<CManagerObject> LookupManager(SC_HANDLE handle) {
    return LookupKernelObjectAs<CManagerObject>(reinterpret_cast<HANDLE>(handle));
}

// Each bit of needed must have been granted when the handle was opened: one opened with
// SERVICE_QUERY_STATUS alone fails with ERROR_ACCESS_DENIED when SERVICE_STOP is needed.
std::shared_ptr<CServiceObject> LookupService(SC_HANDLE handle, DWORD needed) {
    auto object = LookupKernelObjectAs<CServiceObject>(reinterpret_cast<HANDLE>(handle));
    if (object && (object->m_access & needed) != needed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

// Opens the service's key; FALSE with the service error when it is gone.
bool OpenServiceKey(const std::string& name, bool write, KeyHolder& holder) {
    LONG result = servicedb::OpenKey(name, write, holder.key);
    if (result == ERROR_SUCCESS)
        return true;
    SetLastError(result == ERROR_FILE_NOT_FOUND || result == ERROR_KEY_DELETED
                     ? ERROR_SERVICE_DOES_NOT_EXIST
                     : servicedb::ErrorOf(result));
    return false;
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

LONG WriteText(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

// The list is a run of null-ended strings with one more null at the end. For "A" and "BC" the
// length grows from 0 to 2 to 5, and 6 bytes are written; an empty list writes a single null. The
// caller must supply the closing null, as it is what stops the loop.
LONG WriteDependencies(HKEY key, LPCSTR list) {
    size_t length = 0;
    while (list[length] != 0)
        length += std::strlen(list + length) + 1;
    return RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ,
                          reinterpret_cast<const BYTE*>(list), static_cast<DWORD>(length + 1));
}

// Writes the settings that are given; the first failing write's error, else 0.
LONG WriteConfig(HKEY key, DWORD type, DWORD start, DWORD errorControl, LPCSTR path, LPCSTR group,
                 LPDWORD tagId, LPCSTR dependencies, LPCSTR displayName) {
    LONG result = ERROR_SUCCESS;
    // Each write runs even after an earlier one failed; only the first error is kept.
    auto put = [&result](LONG r) {
        if (result == ERROR_SUCCESS)
            result = r;
    };
    // SERVICE_NO_CHANGE and null leave a value as it is, while an empty string overwrites it.
    // CreateServiceA therefore fills in null strings, and ChangeServiceConfigA passes them on.
    if (type != SERVICE_NO_CHANGE)
        put(servicedb::WriteDword(key, "Type", type));
    if (start != SERVICE_NO_CHANGE)
        put(servicedb::WriteDword(key, "Start", start));
    if (errorControl != SERVICE_NO_CHANGE)
        put(servicedb::WriteDword(key, "ErrorControl", errorControl));
    if (path)
        put(WriteText(key, "ImagePath", path));
    if (group)
        put(WriteText(key, "Group", group));
    if (tagId) {
        // One tag per service of a group is all the order needs here.
        *tagId = group && *group ? 1 : 0;
        put(servicedb::WriteDword(key, "Tag", *tagId));
    }
    if (dependencies)
        put(WriteDependencies(key, dependencies));
    if (displayName)
        put(WriteText(key, "DisplayName", displayName));
    return result;
}

// Asks for the size first and then for the text. A missing value, another type, nothing stored or
// more than 65536 bytes all give an empty string.
std::string ReadText(HKEY key, const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > 65536)
        return std::string();
    std::string text(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return std::string();
    // The value may shrink between the two queries, and its length may include the null, so the
    // text is cut to what came and then at the first null.
    text.resize(std::min<size_t>(size, text.size()));
    size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// The binary path split as the system's command-line splitter does, in the file-name
// form Linux takes.
std::vector<std::string> SplitCommand(const std::string& path) {
    // The splitter takes wide text only, so the path is converted there and back. A quoted
    // "/opt/my app/svc" followed by -q gives two items, the first without its quotes.
    std::u16string wide;
    platform_internal::AppendAnsiAsWide(wide, path.c_str(), path.size());
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> out;
    if (!args)
        return out;
    for (int i = 0; i < count; ++i) {
        std::string ansi;
        std::u16string_view arg(args[i]);
        platform_internal::AppendWideAsAnsi(ansi, arg.data(), arg.size());
        // Only the program is a file name; the arguments are not put into the system's form.
        out.push_back(i == 0 ? platform_internal::AnsiNameToSystem(ansi) : ansi);
    }
    LocalFree(args);
    return out;
}

DWORD SpawnError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

bool ControlAccepted(DWORD control, DWORD accepted) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
            return accepted & SERVICE_ACCEPT_STOP;
        case SERVICE_CONTROL_PAUSE:
        case SERVICE_CONTROL_CONTINUE:
            return accepted & SERVICE_ACCEPT_PAUSE_CONTINUE;
        // Interrogate and user-defined controls need no accept flag.
        default:
            return true;
    }
}

// The right the handle must carry for a control; one without a case here, such as 200, counts as
// user-defined.
DWORD AccessForControl(DWORD control) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
            return SERVICE_STOP;
        case SERVICE_CONTROL_PAUSE:
        case SERVICE_CONTROL_CONTINUE:
            return SERVICE_PAUSE_CONTINUE;
        case SERVICE_CONTROL_INTERROGATE:
            return SERVICE_INTERROGATE;
        default:
            return SERVICE_USER_DEFINED_CONTROL;
    }
}

} // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD access) {
    // Only the local active database can be opened: a null or empty machine name, with a null
    // database name or ServicesActive.
    if ((machineName && *machineName) ||
        (databaseName && std::strcmp(databaseName, "ServicesActive") != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((access & ~kManagerReadAccess) != 0 && !IsLocalAdministrator()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Register(std::make_shared<CManagerObject>(access));
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    std::shared_ptr<CKernelObject> object = LookupKernelObject(h);
    // Other kernel objects are refused, so a file handle passed by mistake is not closed here.
    if (!std::dynamic_pointer_cast<CManagerObject>(object) &&
        !std::dynamic_pointer_cast<CServiceObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(h);
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName, DWORD access,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPath,
                         LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies, LPCSTR,
                         LPCSTR) {
    std::shared_ptr<CManagerObject> object = LookupManager(manager);
    if (!object)
        return nullptr;
    if (!(object->m_access & SC_MANAGER_CREATE_SERVICE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The name becomes a key name, where a backslash would put the service in a nested key. Only a
    // missing or empty name gives ERROR_INVALID_NAME.
    if (!serviceName || !*serviceName || std::strpbrk(serviceName, "\\/") || !binaryPath ||
        !*binaryPath) {
        SetLastError(!serviceName || !*serviceName ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    KeyHolder existing;
    if (servicedb::OpenKey(serviceName, false, existing.key) == ERROR_SUCCESS) {
        SetLastError(ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    std::string path = servicedb::kServicesPath;
    path += '\\';
    path += serviceName;
    KeyHolder key;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                  KEY_READ | KEY_WRITE, nullptr, &key.key, nullptr);
    if (result == ERROR_SUCCESS) {
        // The account is not kept (services run as their starter) and a password never is.
        result = WriteConfig(key.key, serviceType, startType, errorControl, binaryPath,
                             loadOrderGroup ? loadOrderGroup : "", tagId,
                             dependencies ? dependencies : "\0",
                             displayName ? displayName : serviceName);
    }
    // Stored as stopped, so the service has a full status before its first start.
    if (result == ERROR_SUCCESS)
        result = servicedb::WriteStatus(key.key, {serviceType, SERVICE_STOPPED, 0, 0, 0, 0, 0});
    if (result != ERROR_SUCCESS) {
        if (key.key) {
            // Closed before the deletion that takes the half-written service away again, and set
            // to null so that KeyHolder does not close it twice.
            RegCloseKey(key.key);
            key.key = nullptr;
            servicedb::DeleteKey(serviceName);
        }
        SetLastError(servicedb::ErrorOf(result));
        return nullptr;
    }
    // The access needs no second check: the manager handle's create right was already limited to
    // administrators.
    return Register(std::make_shared<CServiceObject>(serviceName, access));
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD access) {
    if (!LookupManager(manager))
        return nullptr;
    if (!serviceName || !*serviceName) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    KeyHolder key;
    if (!OpenServiceKey(serviceName, false, key))
        return nullptr;
    if (servicedb::ReadDword(key.key, "DeleteFlag").value_or(0) != 0) {
        SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
        return nullptr;
    }
    if ((access & ~kServiceReadAccess) != 0 && !IsLocalAdministrator()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Register(std::make_shared<CServiceObject>(serviceName, access));
}

BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCSTR binaryPath, LPCSTR loadOrderGroup, LPDWORD tagId,
                          LPCSTR dependencies, LPCSTR, LPCSTR, LPCSTR displayName) {
    std::shared_ptr<CServiceObject> object = LookupService(service, SERVICE_CHANGE_CONFIG);
    if (!object)
        return FALSE;
    KeyHolder key;
    if (!OpenServiceKey(object->m_name, true, key))
        return FALSE;
    // The new path does not touch a process already running; StartServiceA reads it at the next
    // start.
    LONG result = WriteConfig(key.key, serviceType, startType, errorControl, binaryPath,
                              loadOrderGroup, tagId, dependencies, displayName);
    if (result != ERROR_SUCCESS)
        return Fail(servicedb::ErrorOf(result));
    return TRUE;
}

BOOL DeleteService(SC_HANDLE service) {
    std::shared_ptr<CServiceObject> object = LookupService(service, DELETE);
    if (!object)
        return FALSE;
    KeyHolder key;
    if (!OpenServiceKey(object->m_name, true, key))
        return FALSE;
    if (servicedb::ReadDword(key.key, "DeleteFlag").value_or(0) != 0)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    LONG result;
    if (CurrentStatus(key.key).dwCurrentState == SERVICE_STOPPED) {
        RegCloseKey(key.key);
        key.key = nullptr;
        result = servicedb::DeleteKey(object->m_name);
    } else {
        // The service's last report (stopped) removes it.
        result = servicedb::WriteDword(key.key, "DeleteFlag", 1);
    }
    if (result != ERROR_SUCCESS)
        return Fail(servicedb::ErrorOf(result));
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    std::shared_ptr<CServiceObject> object = LookupService(service, SERVICE_QUERY_STATUS);
    if (!object)
        return FALSE;
    if (!status)
        return Fail(ERROR_INVALID_PARAMETER);
    KeyHolder key;
    if (!OpenServiceKey(object->m_name, false, key))
        return FALSE;
    *status = CurrentStatus(key.key);
    return TRUE;
}

BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) {
    std::shared_ptr<CServiceObject> object = LookupService(service, SERVICE_START);
    if (!object)
        return FALSE;
    KeyHolder key;
    if (!OpenServiceKey(object->m_name, true, key))
        return FALSE;
    if (servicedb::ReadDword(key.key, "Start").value_or(SERVICE_DEMAND_START) == SERVICE_DISABLED)
        return Fail(ERROR_SERVICE_DISABLED);
    SERVICE_STATUS status = CurrentStatus(key.key);
    // Pending and paused states count as running too. A service whose process died was already
    // turned into a stopped one by CurrentStatus.
    if (status.dwCurrentState != SERVICE_STOPPED)
        return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    std::vector<std::string> args = SplitCommand(ReadText(key.key, "ImagePath"));
    if (args.empty() || args[0].empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    // The caller's arguments follow those in ImagePath; null entries are left out.
    for (DWORD i = 0; argv && i < argc; ++i)
        if (argv[i])
            args.push_back(argv[i]);

    std::string nameVariable = kServiceNameVariable;
    nameVariable += '=';
    nameVariable += object->m_name;
    std::vector<char*> environment;
    // Covers the name with its equals sign, so an inherited setting is replaced but a variable
    // whose name merely begins alike is kept. Without this, a service that starts another would
    // pass on its own name as well.
    const size_t prefix = std::strlen(kServiceNameVariable) + 1;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, nameVariable.c_str(), prefix) != 0)
            environment.push_back(*e);
    environment.push_back(nameVariable.data());
    environment.push_back(nullptr);
    // Built only once args is complete, since adding to args could move the strings these pointers
    // refer to.
    std::vector<char*> arguments;
    for (auto& arg : args)
        arguments.push_back(arg.data());
    arguments.push_back(nullptr);

    // Before the child runs, so that its own reports come after this one.
    LONG result = servicedb::WriteStatus(
        key.key, {status.dwServiceType, SERVICE_START_PENDING, 0, 0, 0, 0, 2000});
    // The id of the last run must not be taken for the new one, and the count of handled controls
    // starts over.
    if (result == ERROR_SUCCESS)
        result = servicedb::WriteDword(key.key, "ProcessId", 0);
    if (result == ERROR_SUCCESS)
        result = servicedb::WriteDword(key.key, "ControlsHandled", 0);
    if (result != ERROR_SUCCESS)
        return Fail(servicedb::ErrorOf(result));

    // The child starts with every signal at its default and none blocked, whatever this
    // program did with its own.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int error;
    {
        // Held over both steps, so ProcessAlive in another thread cannot look at the set between
        // the start and the insertion.
        std::lock_guard hold(g_childLock);
        error = ::posix_spawn(&pid, arguments[0], nullptr, &attributes, arguments.data(),
                              environment.data());
        if (error == 0)
            g_children.insert(pid);
    }
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // Takes back the pending state written above and keeps the reason as the exit code.
        servicedb::WriteStatus(
            key.key, {status.dwServiceType, SERVICE_STOPPED, 0, SpawnError(error), 0, 0, 0});
        return Fail(SpawnError(error));
    }
    // The start time goes in before the id: while the id is 0 ProcessAlive answers no, and once it
    // is set there is a time to compare with. The state is left at SERVICE_START_PENDING, so a
    // TRUE result means launched, not yet running.
    servicedb::WriteQword(key.key, "ProcessStart", servicedb::ProcessStartTime(pid).value_or(0));
    servicedb::WriteDword(key.key, "ProcessId", static_cast<DWORD>(pid));
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    if (control == 0 || control > 255 || control == SERVICE_CONTROL_SHUTDOWN)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<CServiceObject> object = LookupService(service, AccessForControl(control));
    if (!object)
        return FALSE;
    if (!status)
        return Fail(ERROR_INVALID_PARAMETER);
    KeyHolder key;
    if (!OpenServiceKey(object->m_name, false, key))
        return FALSE;
    SERVICE_STATUS current = CurrentStatus(key.key);
    if (current.dwCurrentState == SERVICE_STOPPED)
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (current.dwCurrentState == SERVICE_START_PENDING && control != SERVICE_CONTROL_INTERROGATE)
        return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    if (!ControlAccepted(control, current.dwControlsAccepted))
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    // Read before the signal goes out. Read afterwards, it could already include this control, and
    // the loop would wait out the whole time for a change.
    DWORD handled = servicedb::ReadDword(key.key, "ControlsHandled").value_or(0);
    int pid = static_cast<int>(servicedb::ReadDword(key.key, "ProcessId").value_or(0));
    sigval value;
    value.sival_int = static_cast<int>(control);
    if (pid <= 0 || ::sigqueue(pid, ServiceControlSignal(), value) != 0)
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    auto deadline = std::chrono::steady_clock::now() + kControlTimeout;
    for (;;) {
        // Compared for difference, not growth, as a new start sets the count back to 0. The end of
        // the process also ends the wait, as a stop may bring about, and the call then succeeds
        // with the stopped status.
        if (servicedb::ReadDword(key.key, "ControlsHandled").value_or(0) != handled ||
            !ProcessAlive(key.key))
            break;
        // Checked after the count, so an answer at the last moment still counts. On a timeout the
        // caller's status is not written.
        if (std::chrono::steady_clock::now() >= deadline)
            return Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *status = CurrentStatus(key.key);
    return TRUE;
}
