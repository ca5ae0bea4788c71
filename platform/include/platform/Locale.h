#pragma once

// Locale information, with the Win32 calls' contracts. The layer answers only what the
// system asks: the font signature of a language (LOCALE_FONTSIGNATURE), from its own
// table, which gives the Unicode-subset bits of the letters that the language is written
// with and no code-page bits; the language's English name (LOCALE_SLANGUAGE, as ICU names
// the locale, "Portuguese (Brazil)" for 0x0416); and its default ANSI code page as decimal
// text (LOCALE_IDEFAULTANSICODEPAGE), from our own table by language and script, "0" for a
// script without one.

#include "platform/Types.h"

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = WORD;

inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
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

// LOCALE_SLANGUAGE and LOCALE_IDEFAULTANSICODEPAGE: the text, in the ANSI code page, and
// its zero in data (a size of 0 asks for the byte count with the zero); 0 on failure:
// ERROR_INSUFFICIENT_BUFFER, or ERROR_INVALID_PARAMETER for another type or a language
// the layer does not know.
PLATFORM_API int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// The system's default locale, a setting (HostSettings.h).
PLATFORM_API LCID GetSystemDefaultLCID();
