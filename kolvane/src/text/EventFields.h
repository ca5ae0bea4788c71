#pragma once

// What the event kinds share when they write and read their data strings: the texts a
// field may hold, the writer that joins the fields, and the number reader.

#include <string>

#include "platform/Types.h"
#include "tavrel/StringW.h"

namespace EventFields {

// The first unit of U+F000-U+F3FF closes an event in script text, so none may be written.
inline bool IsControlUnit(WCHAR c) {
    return (c & 0xFC00) == 0xF000;
}

// The text with the control units left out, and the line feeds too when keepLineFeeds is
// false (a positional field, whose line feed would shift every later field).
StringW Clean(const WCHAR* text, bool keepLineFeeds);
void AppendClean(std::u16string& out, const WCHAR* text, bool keepLineFeeds);

// Builds a data string field by field, line feeds between them.
class CDataStringWriter {
public:
    // A field of its own: no line feed, no control unit.
    void Field(const WCHAR* text) { Field(u"", text, false); }
    // prefix, then the text. With keepLineFeeds the text's line feeds stay and start
    // further fields, which the kind's reader joins again or takes as further values.
    void Field(const WCHAR* prefix, const WCHAR* text, bool keepLineFeeds);
    // The fields joined. A last field that is empty gets a closing line feed of its own,
    // since the splitter drops an empty last piece and the field would not be read back.
    StringW Finish();

private:
    std::u16string m_out;
    size_t m_lastStart = 0;
    bool m_any = false;
};

// Up to maxChars digits of the base from the start of the text; reading stops at the
// first character that is not a digit of the base (no digit gives 0). Nothing is skipped
// first: no blanks, no sign, no "0x".
DWORD ReadDigits(const WCHAR* text, int maxChars, int base);

} // namespace EventFields
