#pragma once

// The printf family with the Windows run-time's rules, for both widths:
//  - %s and %c take a text or character of the format's own width, %S and %C one of the
//    other width, %hs/%hc are always 8-bit and %ls/%lc (and %ws/%wc) always UTF-16;
//    a null text pointer formats as "(null)";
//  - integer sizes as on Windows: no modifier and "l" are 32-bit, "h" 16-bit, "hh" 8-bit,
//    "ll" and "I64" 64-bit, "I32" 32-bit, "I", "z" and "t" pointer-sized;
//  - floating point as the "C" locale prints it, whatever the process's locale;
//  - 8-bit text converted to UTF-16 (or back) goes through the ANSI code page;
//  - a precision on a text counts units of the argument's width; text that changes width
//    is cut on a whole character of the source;
//  - %e, %E, %g and %G write at least three exponent digits (1.000000e+001), %a has 13 hex
//    digits unless a precision says otherwise, infinities and NaNs print as "inf"/"nan";
//  - %p is the address in upper-case hex, zero-padded to the pointer's width;
//  - %n takes its argument and stores nothing; an unknown conversion is copied as it
//    stands.
// The counted forms write the text and a terminator when both fit, the text alone when
// it is exactly count units long (and return its length), else count units and -1, as
// the Windows forms did; a null buffer with count 0 returns the length the text needs.
// The _vsc forms return the length the complete text would have, without its terminator.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/Types.h"

PLATFORM_API int _vscprintf(const char* format, va_list args);
PLATFORM_API int _snprintf(char* buffer, size_t count, const char* format, ...);

PLATFORM_API int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);

// The complete formatted text, never cut.
PLATFORM_API std::string FormatVA(const char* format, va_list args);
PLATFORM_API std::u16string FormatVW(const WCHAR* format, va_list args);
