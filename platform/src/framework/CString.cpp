/*
 * Implements a string class over a std::string member, with wide text converted to the ANSI code
 * page on the way in. Null pointers count as empty text, and positions outside the string are
 * clamped or answered with -1 or an empty string. Formatting by resource id goes through
 * LoadString, which fetches the wide text and converts it.
 */
#include "platform/CString.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Printf.h"
#include "platform/Resources.h"

namespace {

// Converts in two passes, the first to measure and the second to fill. The explicit length leaves
// out the terminating null, so none ends up inside the result.
std::string FromWide(const WCHAR* text) {
    if (!text || !*text)
        return {};
    int length = static_cast<int>(wcslen(text));
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), needed, nullptr, nullptr);
    return out;
}

} // namespace

CString::CString(const char* text) : m_text(text ? text : "") {}

// Keeps null characters that lie within the length, though the searches and comparisons that go
// through c_str() stop at the first one.
CString::CString(const char* text, int length)
    : m_text(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}

CString::CString(const WCHAR* text) : m_text(FromWide(text)) {}

CString& CString::operator=(const char* text) {
    m_text.assign(text ? text : "");
    return *this;
}

CString& CString::operator=(const WCHAR* text) {
    m_text = FromWide(text);
    return *this;
}

CString& CString::operator+=(const CString& s) {
    m_text += s.m_text;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char c) {
    m_text += c;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

int CString::CompareNoCase(const char* text) const {
    return _stricmp(m_text.c_str(), text ? text : "");
}

CString CString::Mid(int first) const {
    // A negative start makes the count too large, which the other overload cuts back: for "hello",
    // Mid(-2) asks for 7 characters from 0 and gets all 5.
    return Mid(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const {
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    // Comparing with the remaining length avoids the sum first + count, which could overflow for a
    // huge count.
    count = std::min(count, GetLength() - first);
    return CString(m_text.data() + first, count);
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.data(), count);
}

int CString::Find(char c) const {
    return Find(c, 0);
}

int CString::Find(char c, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const char* p = std::strchr(m_text.c_str() + start, c);
    // strchr also finds the terminating null, so a search for '\0' is turned into -1 here.
    return p && c ? static_cast<int>(p - m_text.c_str()) : -1;
}

int CString::ReverseFind(char c) const {
    const char* p = std::strrchr(m_text.c_str(), c);
    return p && c ? static_cast<int>(p - m_text.c_str()) : -1;
}

int CString::FindOneOf(const char* set) const {
    if (!set)
        return -1;
    const char* p = std::strpbrk(m_text.c_str(), set);
    return p ? static_cast<int>(p - m_text.c_str()) : -1;
}

void CString::MakeUpper() {
    for (char& c : m_text)
        c = toupper(c);
}

void CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && isspace(m_text[i]))
        ++i;
    m_text.erase(0, i);
}

void CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && isspace(m_text[n - 1]))
        --n;
    m_text.resize(n);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The new text is complete before it replaces the old, so an argument may point into this
    // string.
    m_text = FormatVA(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    CString format;
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    m_text = FormatVA(format, args);
    va_end(args);
}

// An unknown id returns FALSE and also clears the old text; a string that is found but empty
// returns TRUE.
BOOL CString::LoadString(UINT id) {
    const WCHAR* text = FindResourceString(nullptr, id);
    m_text = FromWide(text);
    return text != nullptr;
}

bool operator==(const CString& a, const char* b) {
    return std::strcmp(a.str().c_str(), b ? b : "") == 0;
}
bool operator!=(const CString& a, const char* b) {
    return !(a == b);
}

namespace {

// Replaces %1 to %9 in one pass; inserted text is not looked at again, and a marker
// without an insert stays as it is.
void FormatStrings(CString& result, UINT id, const char* const* inserts, int count) {
    CString format;
    format.LoadString(id);
    std::string out;
    const char* p = format;
    while (*p) {
        // A '%' at the very end is compared with the terminating null and copied as plain text.
        // Only one digit is read, so "%10" is insert 1 followed by "0".
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int index = p[1] - '1';
            if (index < count) {
                // A null insert removes its marker. With inserts "a" and "b", "%2 of %1 %3"
                // becomes "b of a %3".
                if (inserts[index])
                    out += inserts[index];
            } else {
                out.append(p, 2); // no such insert: the marker stays
            }
            p += 2;
        } else {
            out += *p++;
        }
    }
    // Assigned last, so an insert may point into the old text of result.
    result = CString(out.data(), static_cast<int>(out.size()));
}

} // namespace

void AfxFormatString1(CString& result, UINT id, const char* insert1) {
    const char* inserts[] = {insert1};
    FormatStrings(result, id, inserts, 1);
}

void AfxFormatString2(CString& result, UINT id, const char* insert1, const char* insert2) {
    const char* inserts[] = {insert1, insert2};
    FormatStrings(result, id, inserts, 2);
}
