#pragma once

// String-table texts, printf-style formatting into the three string types, the system's
// error texts and the plain message box over an optional owner window.

#include "platform/CString.h"
#include "platform/Window.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

// Texts of any module in the process's resource chain; a missing id gives an empty text.
TAVREL_API CString LoadResourceString(UINT id);
TAVREL_API StringW LoadResourceStringW(UINT id);
TAVREL_API StringA LoadResourceStringA(UINT id);

// Formatting with the run-time's printf rules (in the UTF-16 forms "%s" takes UTF-16
// text and "%c" a UTF-16 unit). The forms with an id load the format first. The result
// is the complete text, however long.
TAVREL_API CString scFormatString(const char* format, ...);
TAVREL_API CString scFormatString(UINT formatId, ...);
TAVREL_API StringA scFormatStringA(const char* format, ...);
TAVREL_API StringA scFormatStringA(UINT formatId, ...);
TAVREL_API StringW scFormatStringW(const WCHAR* format, ...);
TAVREL_API StringW scFormatStringW(UINT formatId, ...);

// Eight upper-case hexadecimal digits ("%08X").
TAVREL_API CString scFormatHex32(DWORD value);
TAVREL_API StringA scFormatHex32A(DWORD value);
TAVREL_API StringW scFormatHex32W(DWORD value);

// The system's text for a Win32 error code, with the line end the system puts at its
// end; empty when the system has none.
TAVREL_API CString GetSystemErrorString(DWORD code);
TAVREL_API CString GetLastErrorString();

// A message box over owner's window when it has one, otherwise the application's box.
TAVREL_API int StockMessageBox(CWnd* owner, const char* text, UINT type);
TAVREL_API int StockMessageBox(CWnd* owner, UINT textId, UINT type);
