#pragma once

// Conversion between UTF-16 and 8-bit text in a chosen code page. A code page is a
// signed number: below 0x10000 a code page of the platform (converted by its multibyte
// functions), 0x10001 our ISCII table for Devanagari and 0x10002 our UTF-8, which
// encodes each UTF-16 unit on its own. Any other number raises CNotSupportedException.

#include "platform/CString.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CPropertySheet;

inline constexpr int CP_PSEUDO_ISCII = 0x10001;
inline constexpr int CP_PSEUDO_UTF8 = 0x10002;

// The pseudo code pages by index, 0 to cconvGetCPCount() - 1 (an index outside that
// gives 0 and an empty name).
TAVREL_API int cconvGetCPCount();
TAVREL_API int cconvGetCodePage(int index);
TAVREL_API CString cconvGetCPName(int index);

// A negative length means up to the terminator. The output is replaced by the result;
// a failing platform conversion leaves it empty. Units that ISCII cannot express
// become "?".
TAVREL_API void UnicodeToAnsi(int codePage, StringA& output, const WCHAR* text, int length);
TAVREL_API void AnsiToUnicode(int codePage, StringW& output, const char* text, int length);

// Our UTF-8: every unit by itself in one to three bytes, so a surrogate pair becomes six;
// a lone surrogate is written as U+FFFD, so whatever is written reads back whole.
TAVREL_API void UnicodeToUTF8(const WCHAR* text, int length, StringA& output);
// 1 when the whole input decoded; 0 when it stopped at a malformed sequence, with the
// units before it in the output. Overlong forms and lone encoded surrogates are
// malformed; a pair in two three-byte forms, and four-byte forms, are accepted.
TAVREL_API int UTF8toUnicode(const char* text, int length, StringW& output);

// The code page of a font character set (the system's ANSI code page for unknown sets).
TAVREL_API UINT ConvertCharSetToCodePage(UINT charSet);
// The display name of a code page from the string table, or "- Unrecognised Codepage n".
TAVREL_API CString GetCodePageName(UINT codePage);

// Adds the code-page page to the sheet, made on the heap; the sheet frees it (a
// CWJPropertySheet in auto-delete mode). When the sheet is accepted with the page shown,
// the chosen code page is written to *codePage.
TAVREL_API void AddCodePagePropertyPage(CPropertySheet& sheet, int* codePage, UINT captionId);
