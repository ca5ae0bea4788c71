#pragma once

// What the system knows about the computer, the operating system and the user, in the
// shape of the Win32 calls that report it, answered from Linux facts:
//
// - platform: NT (VER_PLATFORM_WIN32_NT), version 5.1 build 2600, no service pack, no
//   terminal services;
// - Windows folder: the setting RAVLIN_WINDOWS_DIR, else $XDG_CONFIG_HOME/ravlin, else
//   ~/.config/ravlin; system folder: <Windows folder>/system;
// - temporary folder: $TMPDIR, else /tmp, with a trailing "/" as Win32 gave its "\";
// - user: the password database's name of the effective user;
// - computer: the host name up to its first ".", at most 15 characters, upper case;
// - work area: none (the layer has no display), so the query fails.
//
// Tests (and hosts that must pose as another system) replace the whole set of facts with
// SetSystemFacts; every call below then answers from them.

#include <string>

#include "platform/Geometry.h"
#include "platform/Types.h"

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

// The plain version record (148 bytes) and the extended one (156 bytes); the caller puts
// the size of the one it passes into dwOSVersionInfoSize.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr WORD VER_SUITE_TERMINAL = 0x0010;
inline constexpr BYTE VER_NT_WORKSTATION = 1;

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

PLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);
// Fills the record whose size stands in its first field; ERROR_INVALID_PARAMETER (FALSE)
// for any other size.
PLATFORM_API BOOL GetVersionExA(OSVERSIONINFOA* info);
PLATFORM_API BOOL GetVersionExA(OSVERSIONINFOEXA* info);

// Folder queries: the length copied without the terminator; when the buffer is too small,
// the size needed with the terminator (nothing copied); 0 on failure.
PLATFORM_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
PLATFORM_API UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
PLATFORM_API DWORD GetTempPathA(DWORD size, LPSTR buffer);

// *size: the buffer's size on entry; on success the length without the terminator
// (GetUserNameA: with it, as Win32 did). ERROR_INSUFFICIENT_BUFFER (GetUserNameA) or
// ERROR_BUFFER_OVERFLOW (GetComputerNameA) with the needed size when it does not fit.
PLATFORM_API BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
PLATFORM_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA (into a RECT): the facts' work area less the places appbars hold (Shell.h);
// FALSE when the facts hold no work area. SPI_GETDRAGFULLWINDOWS (into a BOOL): whether
// windows show whole while dragged (TRUE unless a host set otherwise).
PLATFORM_API BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);

// The session of a process. Without terminal services every process is in session 0.
PLATFORM_API BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
PLATFORM_API DWORD GetCurrentProcessId();

// The session query as a library that offers it by name: what a look-up of
// "ProcessIdToSessionId" in "KERNEL32.DLL" finds. Null when the query is missing.
using PROCESS_SESSION_QUERY = BOOL (*)(DWORD processId, DWORD* sessionId);
PLATFORM_API PROCESS_SESSION_QUERY LookupSessionQuery();

// The environment, as Win32 gave it: the length copied without the terminator, or the
// size needed with it when the buffer is too small; 0 and ERROR_ENVVAR_NOT_FOUND for a
// variable that is not set.
PLATFORM_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
