#include "text/EventFields.h"

namespace EventFields {

void AppendClean(std::u16string& out, const WCHAR* text, bool keepLineFeeds) {
    if (!text)
        return;
    const WCHAR* run = text;
    const WCHAR* p = text;
    for (; *p; ++p) {
        if (IsControlUnit(*p) || (*p == u'\n' && !keepLineFeeds)) {
            out.append(run, p);
            run = p + 1;
        }
    }
    out.append(run, p);
}

StringW Clean(const WCHAR* text, bool keepLineFeeds) {
    std::u16string out;
    AppendClean(out, text, keepLineFeeds);
    return StringW(out.data(), static_cast<int>(out.size()));
}

void CDataStringWriter::Field(const WCHAR* prefix, const WCHAR* text, bool keepLineFeeds) {
    if (m_any)
        m_out += u'\n';
    m_any = true;
    m_out += prefix;
    AppendClean(m_out, text, keepLineFeeds);
    size_t lastFeed = m_out.rfind(u'\n');
    m_lastStart = lastFeed == std::u16string::npos ? 0 : lastFeed + 1;
}

StringW CDataStringWriter::Finish() {
    if (m_any && m_lastStart == m_out.size())
        m_out += u'\n';
    return StringW(m_out.data(), static_cast<int>(m_out.size()));
}

DWORD ReadDigits(const WCHAR* text, int maxChars, int base) {
    DWORD value = 0;
    for (int i = 0; text && i < maxChars; ++i) {
        WCHAR c = text[i];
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
