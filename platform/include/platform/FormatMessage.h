#pragma once

// Message texts with the platform's insert rules, and the system's error texts.
//
// Inserts: %1 ... %99 take the arguments in order (%n!fmt! formats one with a printf
// conversion, default !s!); inserted text is never scanned again. %0 ends the text
// without a line end, %% is a percent sign, %n a line end (CR LF), %r a CR, %t a tab,
// %. a full stop and %! an exclamation mark. Line ends in the text are kept.

#include <cstdarg>

#include "platform/Types.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

inline constexpr DWORD LANG_NEUTRAL = 0x00;
inline constexpr DWORD SUBLANG_DEFAULT = 0x01;
inline constexpr DWORD MAKELANGID(DWORD primary, DWORD sub) {
    return (sub << 10) | primary;
}

// As Win32: the source is the format text (FROM_STRING) or the system's table
// (FROM_SYSTEM, by id); args is a va_list* or, with ARGUMENT_ARRAY, an array of
// DWORD_PTR values (text arguments as pointers). With ALLOCATE_BUFFER, buffer receives a
// char* to be freed with LocalFree. Returns the length written (no terminator), 0 on
// failure with the last error set (ERROR_MR_MID_NOT_FOUND for an unknown id,
// ERROR_INSUFFICIENT_BUFFER when it does not fit).
PLATFORM_API DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                  LPSTR buffer, DWORD size, va_list* args);

PLATFORM_API HANDLE LocalFree(HANDLE memory);

// The system's English text for a Win32 error code or HRESULT, ending in CR LF, or null
// when the system has none.
PLATFORM_API const char* SystemErrorText(DWORD code);
