/*
 * Collects facts about the machine, the Windows version, the folders and the user once, in the
 * constructor, and answers later calls from those copies; SysInfo() keeps one instance, built on
 * first use. A name or folder that cannot be had is left as an empty string, not reported as an
 * error. The session, administrator rights and the work area are asked for anew when needed, the
 * session through a function pointer that is looked up late and then kept.
 */
#include "tavrel/SystemInfo.h"

#include <cstdlib>
#include <cstring>

#include "tavrel/NTSecuritySID.h"

IMPLEMENT_DYNAMIC(CSystemInfo, CObject)

CSystemInfo::CSystemInfo() : m_terminalServices(false), m_sessionQuery(nullptr) {
    std::memset(&m_systemInfo, 0, sizeof m_systemInfo);
    std::memset(&m_versionInfo, 0, sizeof m_versionInfo);
    std::memset(m_windowsFolder, 0, sizeof m_windowsFolder);
    std::memset(m_systemFolder, 0, sizeof m_systemFolder);
    std::memset(m_system16Folder, 0, sizeof m_system16Folder);
    std::memset(m_tempFolder, 0, sizeof m_tempFolder);
    std::memset(m_userName, 0, sizeof m_userName);
    std::memset(m_computerName, 0, sizeof m_computerName);

    ::GetSystemInfo(&m_systemInfo);

    // The API reads this field to learn which structure it was given, so it must be set before
    // each call. The retry below asks for the shorter structure, which is a prefix of this one and
    // has no suite mask.
    m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (::GetVersionExA(&m_versionInfo)) {
        m_terminalServices = (m_versionInfo.wSuiteMask & VER_SUITE_TERMINAL) != 0;
    } else {
        m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&m_versionInfo))) {
            // A host must not end because the version cannot be told: assume the platform
            // this layer stands in for.
            std::memset(&m_versionInfo, 0, sizeof m_versionInfo);
            m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
            m_versionInfo.dwMajorVersion = 5;
            m_versionInfo.dwMinorVersion = 1;
            m_versionInfo.dwBuildNumber = 2600;
            m_versionInfo.dwPlatformId = VER_PLATFORM_WIN32_NT;
        }
    }

    // A result of MAX_PATH or more is the size needed, not a length, so the buffer holds no usable
    // path; on 0 it stays zeroed.
    if (::GetWindowsDirectoryA(m_windowsFolder, MAX_PATH) >= MAX_PATH)
        m_windowsFolder[0] = 0;
    if (::GetSystemDirectoryA(m_systemFolder, MAX_PATH) >= MAX_PATH)
        m_systemFolder[0] = 0;
    if (IsPlatformWindowsNT()) {
        CString folder = CString(m_windowsFolder) + "\\System";
        // strncpy adds no terminator to a text that fills the count; the zeroed byte at MAX_PATH -
        // 1 serves as one.
        std::strncpy(m_system16Folder, folder, MAX_PATH - 1);
    } else {
        std::memcpy(m_system16Folder, m_systemFolder, MAX_PATH);
    }

    DWORD length = ::GetTempPathA(MAX_PATH, m_tempFolder);
    if (length >= MAX_PATH) {
        m_tempFolder[0] = 0;
    } else if (length > 0) {
        // Linux paths end in "/" where Windows ones ended in "\": either is dropped.
        char& last = m_tempFolder[length - 1];
        if (last == '\\' || last == '/')
            last = 0;
    }

    DWORD size = MAX_PATH;
    if (!::GetUserNameA(m_userName, &size))
        m_userName[0] = 0;
    size = 16;
    if (!::GetComputerNameA(m_computerName, &size))
        m_computerName[0] = 0;
}

CSystemInfo::~CSystemInfo() = default;

WORD CSystemInfo::GetOSVersion() const {
    // Version 5.1 gives 5 * 256 + 1 = 0x0501 and 4.10 gives 0x040A, so versions compare as plain
    // numbers, which IsPNPSupported relies on.
    return static_cast<WORD>(m_versionInfo.dwMajorVersion * 256 + m_versionInfo.dwMinorVersion);
}

int CSystemInfo::GetProcessorCount() const {
    return static_cast<int>(m_systemInfo.dwNumberOfProcessors);
}

bool CSystemInfo::QuerySession(DWORD& session) {
    // Looked up once it is first needed; a race only stores the same pointer twice.
    if (!m_sessionQuery)
        m_sessionQuery = LookupSessionQuery();
    if (!m_sessionQuery)
        return false;
    return m_sessionQuery(::GetCurrentProcessId(), &session) != FALSE;
}

bool CSystemInfo::IsTerminalServer() {
    if (!m_terminalServices)
        return false;
    DWORD session = 0;
    if (!QuerySession(session))
        return false;
    return session != 0;
}

CString CSystemInfo::GetComputerNameA() {
    CString name(m_computerName);
    DWORD session = 0;
    // On a machine named PC, session 3 gives PC_3 and session 0 plain PC; a failed query also
    // leaves the plain name.
    if (m_terminalServices && QuerySession(session) && session != 0) {
        CString suffix;
        suffix.Format("_%d", static_cast<int>(session));
        name += suffix;
    }
    return name;
}

BOOL CSystemInfo::HaveLocalAdminAccess() const {
    if (!IsPlatformWindowsNT())
        return 1;
    return ntsec_IsCurrentUserAdministrator();
}

int CSystemInfo::GetNTServicePackLevel() const {
    if (!IsPlatformWindowsNT() || m_versionInfo.szCSDVersion[0] == 0)
        return 0;
    // The phrase is 13 characters long, so found[13] is the digit after it: "Service Pack 3" gives
    // 3. A text without the phrase gives -1, as distinct from 0 for no service pack.
    const char* found = std::strstr(m_versionInfo.szCSDVersion, "Service Pack ");
    if (!found)
        return -1;
    // One digit only: "Service Pack 12" reads as 1.
    char digit[2] = {found[13], 0};
    return std::atoi(digit);
}

int CSystemInfo::GetNTServicePackLevelWithData(CString& text) const {
    text = m_versionInfo.szCSDVersion;
    return GetNTServicePackLevel();
}

CSize CSystemInfo::GetWorkAreaSize() const {
    RECT area;
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        return CSize(640, 480);
    return CSize(area.right - area.left, area.bottom - area.top);
}

bool CSystemInfo::IsPNPSupported() const {
    if (IsPlatformWindowsNT())
        return GetOSVersion() >= 0x0500;
    if (IsPlatformWindows95())
        return GetOSVersion() >= 0x040A;
    return false;
}

CSystemInfo& SysInfo() {
    static CSystemInfo instance;
    return instance;
}
