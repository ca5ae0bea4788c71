#include "platform/CString.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Printf.h"
#include "platform/Resources.h"

namespace {

std::string FromWide(const WCHAR* text) {
    if (!text || !*text)
        return {};
    int length = static_cast<int>(wcslen(text));
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), needed, nullptr, nullptr);
    return out;
}

size_t SafeLength(const char* text) {
    return text ? std::strlen(text) : 0;
}

} // namespace

CString::CString(const char* text) : m_text(text ? text : "") {}

CString::CString(const char* text, int length)
    : m_text(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}

CString::CString(const WCHAR* text) : m_text(FromWide(text)) {}

CString::CString(char c, int repeat) : m_text(repeat > 0 ? static_cast<size_t>(repeat) : 0, c) {}

CString& CString::operator=(const char* text) {
    m_text.assign(text ? text : "");
    return *this;
}

CString& CString::operator=(const WCHAR* text) {
    m_text = FromWide(text);
    return *this;
}

CString& CString::operator=(char c) {
    m_text.assign(1, c);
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
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(const char* text) const {
    return std::strcmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(const char* text) const {
    return _stricmp(m_text.c_str(), text ? text : "");
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const {
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    count = std::min(count, GetLength() - first);
    return CString(m_text.data() + first, count);
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.data(), count);
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.data() + GetLength() - count, count);
}

int CString::Find(char c) const {
    return Find(c, 0);
}

int CString::Find(char c, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const char* p = std::strchr(m_text.c_str() + start, c);
    return p && c ? static_cast<int>(p - m_text.c_str()) : -1;
}

int CString::Find(const char* text) const {
    return Find(text, 0);
}

int CString::Find(const char* text, int start) const {
    if (!text || start < 0 || start > GetLength())
        return -1;
    const char* p = std::strstr(m_text.c_str() + start, text);
    return p ? static_cast<int>(p - m_text.c_str()) : -1;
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

void CString::MakeLower() {
    for (char& c : m_text)
        c = tolower(c);
}

void CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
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

void CString::TrimLeft(const char* set) {
    if (!set)
        return;
    size_t i = m_text.find_first_not_of(set);
    m_text.erase(0, i == std::string::npos ? m_text.size() : i);
}

void CString::TrimRight(const char* set) {
    if (!set)
        return;
    size_t i = m_text.find_last_not_of(set);
    m_text.resize(i == std::string::npos ? 0 : i + 1);
}

int CString::Replace(const char* oldText, const char* newText) {
    size_t oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    std::string replacement(newText ? newText : "");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_text.find(oldText, pos, oldLength)) != std::string::npos) {
        m_text.replace(pos, oldLength, replacement);
        pos += replacement.size();
        ++count;
    }
    return count;
}

int CString::Replace(char oldChar, char newChar) {
    if (oldChar == newChar)
        return 0;
    int count = 0;
    for (char& c : m_text)
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    return count;
}

int CString::Remove(char c) {
    size_t before = m_text.size();
    std::erase(m_text, c);
    return static_cast<int>(before - m_text.size());
}

void CString::FormatV(const char* format, va_list args) {
    m_text = FormatVA(format, args);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    CString format;
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    const WCHAR* text = FindResourceString(nullptr, id);
    m_text = FromWide(text);
    return text != nullptr;
}

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

char* CString::GetBufferSetLength(int length) {
    m_text.resize(static_cast<size_t>(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator==(const char* a, const CString& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
bool operator!=(const CString& a, const char* b) {
    return !(a == b);
}
bool operator!=(const char* a, const CString& b) {
    return !(a == b);
}
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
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
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int index = p[1] - '1';
            if (index < count) {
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
