/*
 * Answers the Win32 questions about machine, user, folders and version from one SYSTEM_FACTS
 * record. GetSystemFacts gives a copy of the replacement set through SetSystemFacts, or else
 * gathers the facts from the Linux host afresh on that call. The exported functions fetch such a
 * copy and shape it to each Win32 buffer and error contract. The administrator check and the
 * session query are separate, replaceable function pointers held in atomics, and environment
 * variables are read directly from the process.
 */
#include "platform/SystemInfo.h"
#include "win32/Administrators.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "user/ShellDesktop.h"
#include "win32/CodePageInternal.h"

namespace {

// The lock guards the replacement pointer and the record behind it. A null pointer means that the
// host's own facts apply.
struct FactsState {
    std::mutex lock;
    std::unique_ptr<SYSTEM_FACTS> replacement;
};

FactsState& State() {
    // Not freed at exit, so code that runs during static destruction can still ask for facts.
    static FactsState* state = new FactsState;
    return *state;
}

std::atomic<bool>& DragFullWindows() {
    static std::atomic<bool> full{true};
    return full;
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Without HOME, the password entry of the effective user decides. If that gives no folder
    // either, the result is empty and the Windows folder may end up empty too.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// The first setting found wins: RAVLIN_WINDOWS_DIR as it stands, then ravlin below
// XDG_CONFIG_HOME, then below .config in the home folder. With only HOME=/home/user set the result
// is /home/user/.config/ravlin.
std::string DefaultWindowsFolder() {
    if (const char* dir = std::getenv("RAVLIN_WINDOWS_DIR"); dir && *dir)
        return dir;
    std::string config = EnvOr("XDG_CONFIG_HOME", {});
    if (config.empty()) {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/ravlin";
}

std::string HostComputerName() {
    char host[256] = {};
    // The array starts as zeros and its last byte is not offered to gethostname, so the name is
    // terminated even if it was cut.
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    std::string name(host);
    // Reduces the host name to the form of a NetBIOS name: first label, limited length, capitals.
    // build-7.example.org becomes BUILD-7. Without a dot, find returns npos and substr keeps the
    // whole name.
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// Reports the processor the program was built for, not the one it finds at run time.
WORD HostArchitecture() {
#if defined(__x86_64__)
    return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
    return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__aarch64__)
    return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    return PROCESSOR_ARCHITECTURE_ARM;
#else
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// Fields not assigned here, such as the version numbers and the suite mask, keep the defaults of
// SYSTEM_FACTS.
SYSTEM_FACTS HostFacts() {
    SYSTEM_FACTS facts;
    facts.processorArchitecture = HostArchitecture();
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it cannot tell. The count then becomes 1, so callers do not see a
    // machine without processors.
    facts.processorCount = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    long page = ::sysconf(_SC_PAGESIZE);
    facts.pageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    facts.windowsFolder = DefaultWindowsFolder();
    if (!facts.windowsFolder.empty())
        facts.systemFolder = facts.windowsFolder + "/system";
    facts.tempPath = EnvOr("TMPDIR", "/tmp");
    // back() needs a non-empty string; EnvOr ensures that here, because an empty TMPDIR falls back
    // to /tmp. The slash lets callers append a file name directly, as with the Win32 temp path.
    if (facts.tempPath.back() != '/')
        facts.tempPath += '/';
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        facts.userName = pw->pw_name;
    facts.computerName = HostComputerName();
    // The model's one screen; appbars take their places off it when it is asked for.
    facts.hasWorkArea = true;
    facts.workArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return facts;
}

// Win32's folder-query contract: the length without the terminator, or the size needed.
// The folder, a Linux name, is given as an ANSI name.
UINT CopyOut(const std::string& folder, LPSTR buffer, UINT size) {
    // Converted before it is measured, because the ANSI form can differ in length from the Linux
    // name.
    const std::string text = platform_internal::SystemNameToAnsi(folder);
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // For the 5 characters of /tmp/, a size of 6 copies the text and returns 5. A size of 5 leaves
    // the buffer alone and returns 6, without setting an error.
    if (!buffer || size < text.size() + 1)
        return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

// Serves both version records, which share these fields. The caller's size field must match the
// record exactly. The facts can make the plain and the extended query fail independently of each
// other.
template <class Record> BOOL FillVersion(Record* info, DWORD wanted) {
    if (!info || info->dwOSVersionInfoSize != wanted) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SYSTEM_FACTS facts = GetSystemFacts();
    bool extended = wanted == sizeof(OSVERSIONINFOEXA);
    if (extended ? facts.extendedVersionQueryFails : facts.plainVersionQueryFails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = facts.majorVersion;
    info->dwMinorVersion = facts.minorVersion;
    info->dwBuildNumber = facts.buildNumber;
    info->dwPlatformId = facts.platformId;
    // The array is cleared first and one byte is held back from the copy, so a service pack text
    // that is too long is cut and still terminated.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::memcpy(info->szCSDVersion, facts.servicePack.data(),
                std::min(facts.servicePack.size(), sizeof info->szCSDVersion - 1));
    return TRUE;
}

std::atomic<PROCESS_SESSION_QUERY> g_sessionQuery{&ProcessIdToSessionId};

// Root passes, and so does a member of the group named by RAVLIN_ADMIN_GROUP, sudo by default.
// Failures on the way count as no.
BOOL DefaultAdministratorsCheck() {
    uid_t uid = ::geteuid();
    if (uid == 0)
        return TRUE;
    std::string groupName = EnvOr("RAVLIN_ADMIN_GROUP", "sudo");
    const group* gr = ::getgrnam(groupName.c_str());
    if (!gr)
        return FALSE;
    gid_t adminGroup = gr->gr_gid;
    // Tested on its own because getgroups need not list the effective group.
    if (::getegid() == adminGroup)
        return TRUE;
    // A count of 0 asks for the number of groups. The second call may return fewer, so only that
    // many entries are searched.
    int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return FALSE;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = ::getgroups(count, groups.data());
    return count > 0 &&
           std::find(groups.begin(), groups.begin() + count, adminGroup) != groups.begin() + count;
}

std::atomic<ADMINISTRATORS_CHECK> g_adminCheck{&DefaultAdministratorsCheck};

} // namespace

SYSTEM_FACTS GetSystemFacts() {
    FactsState& s = State();
    {
        // The lock covers only the copy of the replacement. It is released before the slower
        // queries to the host begin.
        std::lock_guard guard(s.lock);
        if (s.replacement)
            return *s.replacement;
    }
    return HostFacts();
}

void SetSystemFacts(const SYSTEM_FACTS* facts) {
    FactsState& s = State();
    std::lock_guard guard(s.lock);
    // Stores a copy, so the caller's record may go away afterwards; null returns to the host's
    // facts.
    s.replacement = facts ? std::make_unique<SYSTEM_FACTS>(*facts) : nullptr;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    SYSTEM_FACTS facts = GetSystemFacts();
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = facts.processorArchitecture;
    info->dwPageSize = facts.pageSize;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x7FFFFFFEFFFF));
    DWORD count = std::min<DWORD>(facts.processorCount, sizeof(DWORD_PTR) * 8);
    // One bit per processor: 4 processors give 0xF. A shift by the full width of the type is
    // undefined, so that case yields all ones directly. dwNumberOfProcessors is not limited this
    // way and can exceed the bits in the mask.
    info->dwActiveProcessorMask =
        count >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << count) - 1;
    info->dwNumberOfProcessors = facts.processorCount;
    info->dwAllocationGranularity = 65536;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    return FillVersion(info, sizeof(OSVERSIONINFOA));
}

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
    // A caller may pass the larger record with the smaller size in it. Only the plain fields are
    // then filled and the extended ones stay untouched.
    if (info && info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOA))
        return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info));
    if (!FillVersion(info, sizeof(OSVERSIONINFOEXA)))
        return FALSE;
    SYSTEM_FACTS facts = GetSystemFacts();
    info->wServicePackMajor = 0;
    info->wServicePackMinor = 0;
    info->wSuiteMask = facts.suiteMask;
    info->wProductType = VER_NT_WORKSTATION;
    info->wReserved = 0;
    return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return CopyOut(GetSystemFacts().windowsFolder, buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return CopyOut(GetSystemFacts().systemFolder, buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    return CopyOut(GetSystemFacts().tempPath, buffer, size);
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = GetSystemFacts().userName;
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The size counts the terminator on success and on failure alike: a four-letter name reports 5
    // in both cases.
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = GetSystemFacts().computerName;
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT /*uiParam*/, LPVOID pvParam, UINT /*winIni*/) {
    if ((action != SPI_GETWORKAREA && action != SPI_GETDRAGFULLWINDOWS) || !pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (action == SPI_GETDRAGFULLWINDOWS) {
        *static_cast<BOOL*>(pvParam) = DragFullWindows().load() ? TRUE : FALSE;
        return TRUE;
    }
    SYSTEM_FACTS facts = GetSystemFacts();
    if (!facts.hasWorkArea) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Appbar space is taken off a local copy, so repeated queries do not shrink the area further.
    RECT area = facts.workArea;
    platform_internal::ReserveAppBarSpace(area);
    *static_cast<RECT*>(pvParam) = area;
    return TRUE;
}

void SetDragFullWindows(BOOL full) {
    DragFullWindows() = full != FALSE;
}

// Every process is reported in session 0; the process id is not checked.
BOOL ProcessIdToSessionId(DWORD /*processId*/, DWORD* sessionId) {
    if (!sessionId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *sessionId = 0;
    return TRUE;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

PROCESS_SESSION_QUERY LookupSessionQuery() {
    return g_sessionQuery.load();
}

// Returns the previous query so that a caller can put it back. Null is stored as given, and
// LookupSessionQuery then returns null.
PROCESS_SESSION_QUERY SetSessionQuery(PROCESS_SESSION_QUERY query) {
    return g_sessionQuery.exchange(query);
}

BOOL IsLocalAdministrator() {
    return g_adminCheck.load()();
}

ADMINISTRATORS_CHECK SetAdministratorsCheck(ADMINISTRATORS_CHECK check) {
    // Null restores the default check here, so IsLocalAdministrator has a function to call.
    return g_adminCheck.exchange(check ? check : &DefaultAdministratorsCheck);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Cleared because an empty variable also returns 0 when the buffer has room; the last error
    // then tells it from a missing one.
    SetLastError(ERROR_SUCCESS);
    // The environment holds UTF-8 text (folders above all); callers get ANSI text.
    const std::string text = platform_internal::SystemNameToAnsi(value);
    size_t length = text.size();
    // A missing or short buffer gets the size needed with the terminator, a successful copy the
    // length without it: for abc, 4 and 3.
    if (!buffer || size < length + 1)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, text.c_str(), length + 1);
    return static_cast<DWORD>(length);
}
