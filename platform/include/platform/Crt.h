#pragma once

// The run-time text functions the system calls, for both widths, answering as the
// Windows run-time did in its default "C" locale whatever the process's Linux locale:
//  - 8-bit forms: ASCII rules (only A-Z and a-z fold, ASCII classes);
//  - UTF-16 forms: Unicode character properties and simple case mappings, from one
//    fixed table in the layer.
// The UTF-16 forms take char16_t texts and units; the standard wchar_t forms are never
// used for UTF-16. The 8-bit classification forms take a char, so a call with a char
// argument reaches them rather than the locale-dependent <cctype> functions.

// The C headers come first: std:: takes their names in with using-declarations, and
// these overloads must not join them there.
#include <cctype>
#include <cstddef>
#include <cwchar>
#include <cwctype>

#include "platform/Types.h"

// UTF-16 texts. The case-insensitive forms fold both sides to lower case with towlower
// and compare unit values; the collating forms compare unit values, as the "C" locale did.
// The case-insensitive comparisons return INT_MAX for a null text.
PLATFORM_API size_t wcslen(const WCHAR* s);
PLATFORM_API int wcscmp(const WCHAR* a, const WCHAR* b);
PLATFORM_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
PLATFORM_API WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
PLATFORM_API WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t n);
PLATFORM_API WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
PLATFORM_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
PLATFORM_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
PLATFORM_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
PLATFORM_API const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
PLATFORM_API size_t wcsspn(const WCHAR* s, const WCHAR* set);
PLATFORM_API size_t wcscspn(const WCHAR* s, const WCHAR* set);
PLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
PLATFORM_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
PLATFORM_API int wcscoll(const WCHAR* a, const WCHAR* b);
PLATFORM_API int _wcsicoll(const WCHAR* a, const WCHAR* b);
PLATFORM_API WCHAR* _wcsupr(WCHAR* s);
PLATFORM_API WCHAR* _wcslwr(WCHAR* s);
PLATFORM_API WCHAR* _wcsrev(WCHAR* s);
// Numbers in ASCII digits (and letters for bases above 10), 32 bits wide as long was on
// Windows: out-of-range values clamp and set errno to ERANGE.
PLATFORM_API LONG wcstol(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API int _wtoi(const WCHAR* s);

// UTF-16 units, each taken alone (a surrogate is never paired). The classes follow
// Unicode: space = White_Space; alpha = Alphabetic; digit = Nd; xdigit = Nd and A-F/a-f
// (ASCII and full-width); upper/lower = Uppercase/Lowercase; punct = P* and S*;
// cntrl = Cc, Cf, Zl, Zp; graph = all but Cc, Cf, Cs, Cn and Z*; print = graph and Zs.
// Case maps are the simple mappings. Over ASCII they answer as the 8-bit forms.
PLATFORM_API WCHAR towupper(WCHAR c);
PLATFORM_API WCHAR towlower(WCHAR c);
PLATFORM_API int iswspace(WCHAR c);
PLATFORM_API int iswalpha(WCHAR c);
PLATFORM_API int iswdigit(WCHAR c);
PLATFORM_API int iswxdigit(WCHAR c);
PLATFORM_API int iswalnum(WCHAR c);
PLATFORM_API int iswpunct(WCHAR c);
PLATFORM_API int iswcntrl(WCHAR c);
PLATFORM_API int iswupper(WCHAR c);
PLATFORM_API int iswlower(WCHAR c);
PLATFORM_API int iswprint(WCHAR c);
PLATFORM_API int iswgraph(WCHAR c);

// 8-bit texts ("C" locale rules; bytes compared as unsigned values). _stricmp folds to
// lower case. _mbsicmp reads the ANSI code page's lead bytes: a lead and trail byte
// make one character, compared by value and never folded.
PLATFORM_API int _stricmp(const char* a, const char* b);
PLATFORM_API int _strnicmp(const char* a, const char* b, size_t n);
PLATFORM_API int _mbsicmp(const unsigned char* a, const unsigned char* b);
PLATFORM_API int strcoll_c(const char* a, const char* b);
PLATFORM_API int _stricoll(const char* a, const char* b);
PLATFORM_API char* _strupr(char* s);
PLATFORM_API char* _strlwr(char* s);
PLATFORM_API char* _strrev(char* s);

// 8-bit characters ("C" locale rules).
PLATFORM_API int isspace(char c);
PLATFORM_API int isalpha(char c);
PLATFORM_API int isdigit(char c);
PLATFORM_API int isxdigit(char c);
PLATFORM_API int isalnum(char c);
PLATFORM_API int ispunct(char c);
PLATFORM_API int iscntrl(char c);
PLATFORM_API int isupper(char c);
PLATFORM_API int islower(char c);
PLATFORM_API int isprint(char c);
PLATFORM_API char toupper(char c);
PLATFORM_API char tolower(char c);
