/*
 * Loads texts from resources, formats them printf-style, turns system error codes into messages
 * and shows message boxes. Each formatter comes in two forms, one taking the format itself and one
 * taking a resource id that is loaded first, for each of the three string types. The hex helpers
 * and the message box with a text id build on these.
 */
#include "tavrel/ResourceStrings.h"

#include <cstdarg>
#include <string>

#include "platform/FormatMessage.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Printf.h"

namespace {

// The size of the system's message buffer, terminator included.
constexpr DWORD kSystemMessageSize = 4096;

} // namespace

CString LoadResourceString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

StringW LoadResourceStringW(UINT id) {
    StringW text;
    text.LoadStringA(id);
    return text;
}

StringA LoadResourceStringA(UINT id) {
    StringA text;
    text.LoadStringA(id);
    return text;
}

CString scFormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The formatter uses up the argument list, so va_end must follow it and precede the return.
    std::string text = FormatVA(format, args);
    va_end(args);
    return CString(text.c_str());
}

CString scFormatString(UINT formatId, ...) {
    CString format = LoadResourceString(formatId);
    va_list args;
    va_start(args, formatId);
    std::string text = FormatVA(format, args);
    va_end(args);
    return CString(text.c_str());
}

StringA scFormatStringA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatVA(format, args);
    va_end(args);
    return StringA(text.c_str());
}

StringA scFormatStringA(UINT formatId, ...) {
    StringA format = LoadResourceStringA(formatId);
    va_list args;
    va_start(args, formatId);
    std::string text = FormatVA(format, args);
    va_end(args);
    return StringA(text.c_str());
}

StringW scFormatStringW(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatVW(format, args);
    va_end(args);
    return StringW(text.c_str());
}

StringW scFormatStringW(UINT formatId, ...) {
    StringW format = LoadResourceStringW(formatId);
    va_list args;
    va_start(args, formatId);
    std::u16string text = FormatVW(format, args);
    va_end(args);
    return StringW(text.c_str());
}

CString scFormatHex32(DWORD value) {
    // Always eight digits, upper case and padded with zeros: 255 gives 000000FF.
    return scFormatString("%08X", value);
}

StringA scFormatHex32A(DWORD value) {
    return scFormatStringA("%08X", value);
}

StringW scFormatHex32W(DWORD value) {
    return scFormatStringW(u"%08X", value);
}

CString GetSystemErrorString(DWORD code) {
    char buffer[kSystemMessageSize];
    // System messages can contain placeholders such as %1. No arguments are supplied for them, so
    // they must be left as text.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                  kSystemMessageSize, nullptr);
    // A length of zero means that no message was found, and the result is then empty.
    return length ? CString(buffer, static_cast<int>(length)) : CString();
}

CString GetLastErrorString() {
    // Call this right after the function that failed, before another call can replace the thread's
    // error code.
    return GetSystemErrorString(GetLastError());
}

int StockMessageBox(CWnd* owner, const char* text, UINT type) {
    // A null owner, or one whose window does not exist, falls back to the application's own
    // message box.
    if (owner && IsWindow(owner->GetSafeHwnd()))
        return owner->MessageBox(text, nullptr, type);
    return AfxMessageBox(text, type, 0);
}

int StockMessageBox(CWnd* owner, UINT textId, UINT type) {
    return StockMessageBox(owner, LoadResourceString(textId), type);
}
