#pragma once

// Conversions between 8-bit text and UTF-16, with the Win32 calls' contracts.
// Every 8-bit string of the system is in the ANSI code page, a process-wide setting
// (default 1252). Code pages go through ICU converters, with the layer's own table where
// Windows differs from ICU (1252: the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to
// U+0081 ... as Windows mapped them; the DOS pages and 932: the controls 0x1A, 0x1C and
// 0x7F map to themselves; 437: 0xE6 is U+00B5; 932: 0x80, 0xA0, 0xFD-0xFF are U+0080,
// U+F8F0-U+F8F3). Unmappable characters become the code page's default character ('?' on
// every page; no best-fit look-alikes), one for each character, a surrogate pair
// included; a byte that is not a whole character in a double-byte page gives the default
// character too (U+003F). UTF-8 (65001) gives U+FFFD for each ill-formed piece and
// encodes a lone surrogate as U+FFFD. Flags other than MB_ERR_INVALID_CHARS are accepted
// and have no effect.

#include "platform/Types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

inline constexpr UINT MAX_DEFAULTCHAR = 2;
inline constexpr UINT MAX_LEADBYTES = 12;

struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
};

// The process's ANSI code page (a host setting: SetAnsiCodePage in HostSettings.h).
PLATFORM_API UINT GetACP();
PLATFORM_API UINT GetOEMCP();
PLATFORM_API BOOL IsValidCodePage(UINT codePage);
PLATFORM_API BOOL GetCPInfo(UINT codePage, CPINFO* info);
PLATFORM_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
PLATFORM_API BOOL IsDBCSLeadByte(BYTE byte);

// The code pages the layer can convert (CP_INSTALLED; a page whose converter is missing is
// left out), in ascending order, each number handed to the callback as decimal text; the
// callback returns FALSE to stop. Other flags, or no callback: FALSE with
// ERROR_INVALID_PARAMETER.
inline constexpr DWORD CP_INSTALLED = 0x00000001;
using CODEPAGE_ENUMPROCA = BOOL (*)(LPSTR codePage);
PLATFORM_API BOOL EnumSystemCodePagesA(CODEPAGE_ENUMPROCA proc, DWORD flags);

// As Win32: a length of -1 means "zero-terminated, terminator included"; an output size
// of 0 asks for the size needed. Returns the units (bytes) written or needed, 0 on
// failure with the last error set (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_NO_UNICODE_TRANSLATION).
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length,
                                     LPWSTR out, int outSize);
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length,
                                     LPSTR out, int outSize, LPCSTR defaultChar,
                                     LPBOOL usedDefaultChar);
