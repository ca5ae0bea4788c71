#pragma once

// Locale information, with the Win32 calls' contracts. The layer answers only what the
// system asks: the font signature of a language (LOCALE_FONTSIGNATURE), from its own
// table, which gives the Unicode-subset bits of the letters that the language is written
// with and no code-page bits.

#include "platform/Types.h"

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = WORD;

inline constexpr LCTYPE LOCALE_FONTSIGNATURE = 0x00000058;

struct LOCALESIGNATURE {
    DWORD lsUsb[4];
    DWORD lsCsbDefault[2];
    DWORD lsCsbSupported[2];
};

// LOCALE_FONTSIGNATURE: the LOCALESIGNATURE in the first sizeof(LOCALESIGNATURE) /
// sizeof(WCHAR) units of data (a size of 0 asks for that count). Returns the units
// written, 0 on failure: ERROR_INSUFFICIENT_BUFFER, or ERROR_INVALID_PARAMETER for
// another type or a language the table does not hold (the sort bits are ignored).
PLATFORM_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
