#pragma once

// Facts about the computer, the operating system and the user, gathered once when the
// library is loaded, and the process-wide instance SysInfo() that holds them.

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/SystemInfo.h"
#include "tavrel/Export.h"

class TAVREL_API CSystemInfo : public CObject {
    DECLARE_DYNAMIC(CSystemInfo)
public:
    // Reads every fact from the platform at once. A system that answers neither version
    // query leaves the defaults (the NT platform, version 5.1) in place.
    CSystemInfo();
    ~CSystemInfo() override;

    BOOL IsPlatformWin32s() const { return m_versionInfo.dwPlatformId == VER_PLATFORM_WIN32s; }
    BOOL IsPlatformWindows95() const {
        return m_versionInfo.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    }
    BOOL IsPlatformWindowsNT() const { return m_versionInfo.dwPlatformId == VER_PLATFORM_WIN32_NT; }
    BOOL IsPlatformUnicode() const { return IsPlatformWindowsNT(); }
    BOOL IsNewWindowsUI() const { return m_versionInfo.dwMajorVersion >= 4; }
    BOOL IsOldWindowsUI() const { return m_versionInfo.dwMajorVersion < 4; }
    WORD GetOSVersion() const;
    int GetProcessorCount() const;

    CString GetWindowsDirectoryA() const { return m_windowsFolder; }
    CString GetSystemDirectoryA() const { return m_systemFolder; }
    CString GetSystem16BitDirectory() const { return m_system16Folder; }
    CString GetTempDirectory() const { return m_tempFolder; }
    CString GetUserNameA() const { return m_userName; }
    // In a terminal-server session: the name, "_" and the session number.
    CString GetComputerNameA();

    bool IsTerminalServer();
    BOOL HaveLocalAdminAccess() const;
    int GetNTServicePackLevel() const;
    int GetNTServicePackLevelWithData(CString& text) const;
    CSize GetWorkAreaSize() const;
    bool IsPNPSupported() const;
    bool IsHIDSupported() const { return false; }

private:
    // The current process's session; false when the query is missing or fails.
    bool QuerySession(DWORD& session);

    SYSTEM_INFO m_systemInfo;
    OSVERSIONINFOEXA m_versionInfo;
    char m_windowsFolder[MAX_PATH];
    char m_systemFolder[MAX_PATH];
    char m_system16Folder[MAX_PATH];
    char m_tempFolder[MAX_PATH];
    char m_userName[MAX_PATH];
    char m_computerName[MAX_PATH];
    bool m_terminalServices;
    PROCESS_SESSION_QUERY m_sessionQuery;
};

// The process-wide instance.
TAVREL_API CSystemInfo& SysInfo();
