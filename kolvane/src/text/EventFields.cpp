/*
 * Filters, joins and splits the line feed separated fields in which events keep their data. The
 * cleaning functions and the writer share one test for the units a text may contribute, so they
 * agree on what is left of it. The writer fills its string's buffer directly: Field puts the
 * units, Put makes room, and Finish comes last because it releases the buffer and drops the
 * pointer. The reader goes the other way, walking the data without copying it.
 */
#include "text/EventFields.h"

#include <algorithm>

namespace EventFields {

namespace {

bool Writable(WCHAR c, bool keepLineFeeds) {
    return !IsControlUnit(c) && (keepLineFeeds || c != u'\n');
}

} // namespace

StringW Clean(const WCHAR* text, bool keepLineFeeds) {
    if (!text)
        return StringW();
    int length = 0;
    while (text[length])
        ++length;
    StringW out;
    WCHAR* buffer = out.GetBuffer(length);
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (Writable(text[i], keepLineFeeds))
            buffer[kept++] = text[i];
    out.ReleaseBuffer(kept);
    return out;
}

bool AnyWritable(const WCHAR* text, bool keepLineFeeds) {
    for (const WCHAR* p = text; p && *p; ++p)
        if (Writable(*p, keepLineFeeds))
            return true;
    return false;
}

// The floor of 16 also keeps the doubling in Put working, since a capacity of 0 would stay 0.
CDataStringWriter::CDataStringWriter(int capacity) : m_capacity(std::max(capacity, 16)) {
    m_buffer = m_text.GetBuffer(m_capacity);
}

void CDataStringWriter::Put(WCHAR c) {
    if (m_length == m_capacity) {
        // The units so far must be made part of the string before it grows, and the buffer may
        // move, so the pointer is fetched again. A capacity of 16 becomes 32, then 64.
        m_text.ReleaseBuffer(m_length);
        m_capacity *= 2;
        m_buffer = m_text.GetBuffer(m_capacity);
    }
    m_buffer[m_length++] = c;
}

void CDataStringWriter::Field(const WCHAR* prefix, const WCHAR* text, bool keepLineFeeds) {
    if (m_any)
        Put(u'\n');
    m_any = true;
    m_lastStart = m_length;
    for (const WCHAR* p = prefix; *p; ++p)
        Put(*p);
    for (const WCHAR* p = text; p && *p; ++p) {
        if (!Writable(*p, keepLineFeeds))
            continue;
        Put(*p);
        // A kept line feed opens a further field. For "a\n" the last start and the length are both
        // 2, so Finish adds another line feed and the empty second field survives.
        if (*p == u'\n')
            m_lastStart = m_length;
    }
}

StringW CDataStringWriter::Finish() {
    if (m_any && m_lastStart == m_length)
        Put(u'\n');
    m_text.ReleaseBuffer(m_length);
    m_buffer = nullptr;
    return m_text;
}

bool CFieldReader::Next(const WCHAR*& start, int& length) {
    const WCHAR* end = m_next;
    while (*end && *end != u'\n')
        ++end;
    if (*end == 0 && end == m_next)
        return false;
    start = m_next;
    length = static_cast<int>(end - m_next);
    // Without a line feed the position stays on the terminator, so the next call finds nothing
    // left and returns false.
    m_next = *end ? end + 1 : end;
    return true;
}

DWORD ReadDigits(const WCHAR* text, int maxChars, int base) {
    DWORD value = 0;
    for (int i = 0; text && i < maxChars; ++i) {
        WCHAR c = text[i];
        // Any other character counts as the base itself, which the test below refuses. In base 16,
        // "1Fx" gives 1, then 1 * 16 + 15 = 31, and stops at the x.
        int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'A' && c <= u'Z' ? c - u'A' + 10
                    : c >= u'a' && c <= u'z' ? c - u'a' + 10
                                             : base;
        if (digit >= base)
            break;
        value = value * static_cast<DWORD>(base) + static_cast<DWORD>(digit);
    }
    return value;
}

} // namespace EventFields
