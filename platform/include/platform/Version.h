#pragma once

// Version information of a module, read by the module's path. A library of this system
// carries its version record (lines "<name><TAB><value>": FileVersion, ProductVersion,
// Translation "<language> <code page>" in hexadecimal, then its texts) in the ELF section
// ".ravlin_version"; the calls below present it in the shape the Win32 calls did:
//   "\"                                   the fixed record (VS_FIXEDFILEINFO)
//   "\VarFileInfo\Translation"            pairs of WORDs: language, code page
//   "\StringFileInfo\<LLLLCCCC>\<name>"   a zero-terminated 8-bit text

#include "platform/Types.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the file's version information; 0 with the last error set when the file
// cannot be read (ERROR_FILE_NOT_FOUND …), holds none (ERROR_RESOURCE_TYPE_NOT_FOUND) or
// holds a malformed one (ERROR_RESOURCE_DATA_NOT_FOUND).
PLATFORM_API DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
PLATFORM_API BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
PLATFORM_API BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
