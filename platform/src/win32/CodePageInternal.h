#pragma once

// What the rest of the layer needs of the code pages beyond the Win32 calls: text that
// crosses widths through the ANSI code page, without the calls' size dance.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace platform_internal {

// Appends 8-bit text in the ANSI code page as UTF-16 (unmappable bytes as the default
// character, as MultiByteToWideChar does without flags).
void AppendAnsiAsWide(std::u16string& out, const char* text, size_t length);

// Appends UTF-16 text converted to the ANSI code page (unmappable characters as the
// default character, as WideCharToMultiByte does without flags).
void AppendWideAsAnsi(std::string& out, const WCHAR* text, size_t length);

// The longest prefix of text, at most length bytes, that ends on a whole character of
// the ANSI code page; looks at no byte at or beyond length.
size_t AnsiWholeCharPrefix(const char* text, size_t length);

// File names cross into Linux as UTF-8, as Windows turned every 8-bit name into Unicode:
// an ANSI name becomes UTF-8 going in, and a name from the system (UTF-8; ill-formed bytes
// read as U+FFFD) becomes ANSI coming out, "?" for a character the page lacks. ASCII
// passes unchanged.
std::string AnsiNameToSystem(std::string_view name);
std::string SystemNameToAnsi(std::string_view name);

// The lead bytes of the ANSI code page (all false for a page that has none).
const std::array<bool, 256>& AnsiLeadBytes();

} // namespace platform_internal
