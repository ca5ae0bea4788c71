#pragma once

// What the event kinds share when they write and read their data strings: the texts a
// field may hold, the writer that joins the fields, the field reader and the number
// reader.

#include "platform/Types.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/StringW.h"

namespace EventFields {

// A tooltip line: the label string, ": ", then the value, as every kind writes them.
inline void AppendLabelled(StringW& text, UINT labelId, const StringW& value) {
    text += LoadResourceStringW(labelId);
    text += u": ";
    text += value;
}

// The first unit of U+F000-U+F3FF closes an event in script text, so none may be written.
inline bool IsControlUnit(WCHAR c) {
    return (c & 0xFC00) == 0xF000;
}

// The text with the control units left out, and the line feeds too when keepLineFeeds is
// false (a positional field, whose line feed would shift every later field).
StringW Clean(const WCHAR* text, bool keepLineFeeds);
// Whether anything of the text is left once cleaned.
bool AnyWritable(const WCHAR* text, bool keepLineFeeds);

// Builds a data string field by field, line feeds between them, straight into the string
// it gives.
class CDataStringWriter {
public:
    // capacity: the units the caller expects to write; more are made room for.
    explicit CDataStringWriter(int capacity);
    CDataStringWriter(const CDataStringWriter&) = delete;
    CDataStringWriter& operator=(const CDataStringWriter&) = delete;

    // A field of its own: no line feed, no control unit.
    void Field(const WCHAR* text) { Field(u"", text, false); }
    // prefix, then the text. With keepLineFeeds the text's line feeds stay and start
    // further fields, which the kind's reader joins again or takes as further values.
    void Field(const WCHAR* prefix, const WCHAR* text, bool keepLineFeeds);
    // The fields joined. A last field that is empty gets a closing line feed of its own,
    // since the splitter drops an empty last piece and the field would not be read back.
    StringW Finish();

private:
    void Put(WCHAR c);

    StringW m_text;
    WCHAR* m_buffer;
    int m_capacity;
    int m_length = 0;
    int m_lastStart = 0;
    bool m_any = false;
};

// The fields of a data string as the splitter gives them (each line feed ends a field, an
// empty one too; what follows the last line feed is a field only when it is not empty),
// one at a time and in place.
class CFieldReader {
public:
    explicit CFieldReader(const WCHAR* data) : m_next(data ? data : u"") {}
    // The next field's start and length; false when there is none.
    bool Next(const WCHAR*& start, int& length);

private:
    const WCHAR* m_next;
};

// Up to maxChars digits of the base from the start of the text; reading stops at the
// first character that is not a digit of the base (no digit gives 0). Nothing is skipped
// first: no blanks, no sign, no "0x".
DWORD ReadDigits(const WCHAR* text, int maxChars, int base);

} // namespace EventFields
