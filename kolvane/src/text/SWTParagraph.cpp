#include <string>

#include "kolvane/StandardWireText.h"
#include "WireStreamCounts.h"
#include "platform/Crt.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/WildCard.h"

IMPLEMENT_DYNAMIC(CSWTParagraph, CObject)

namespace {

// Characters go through the stream in blocks, not one virtual call each.
constexpr int kBlock = 1024;

} // namespace

CSWTParagraph::CSWTParagraph() = default;

CSWTParagraph::CSWTParagraph(const CSWTParagraph& source) : CObject(), m_chars(source.m_chars) {}

CSWTParagraph::~CSWTParagraph() = default;

void CSWTParagraph::GetChars(CArray<_swtChar, _swtChar>& out, int start, int count) const {
    out.RemoveAll();
    const long long first = std::max(start, 0);
    const long long end = std::min<long long>(static_cast<long long>(start) + count, GetSize());
    for (long long i = first; i < end; ++i)
        out.Add(m_chars[static_cast<INT_PTR>(i)]);
}

int CSWTParagraph::IsCharSpace(int index) const {
    if (index < 0 || index >= GetSize())
        return 0;
    const _swtChar c = m_chars[index];
    return (c & swtCharSpecialState) == 0 && iswspace(static_cast<WCHAR>(c & swtCharCode)) ? 1 : 0;
}

int CSWTParagraph::IsCharFindHit(int index) const {
    return (GetChar(index) & swtCharFindHit) != 0 ? 1 : 0;
}

void CSWTParagraph::SetSelected(int index, int on) {
    if (index < 0 || index >= GetSize())
        return;
    _swtChar& c = m_chars[index];
    c = (on & 1) != 0 ? (c | swtCharSelected) : (c & ~swtCharSelected);
}

void CSWTParagraph::SetAsFindHit(int index) {
    if (index >= 0 && index < GetSize())
        m_chars[index] |= swtCharFindHit;
}

int CSWTParagraph::FindString(int start, const WCHAR* text, int matchCase) const {
    const int length = GetSize();
    if (length == 0)
        return -1;
    StringW search(text ? text : u"");
    if (!matchCase)
        search.MakeUpper();
    const WCHAR* wanted = search;
    const int wantedLength = search.GetLength();
    const _swtChar* chars = m_chars.GetData();
    auto unit = [&](int i) {
        const auto c = static_cast<WCHAR>(chars[i] & swtCharCode);
        return matchCase ? c : CUnicodeCharTypes::MakeUpper(c);
    };
    for (int p = std::max(start, 0); p < length; ++p) {
        int matched = 0;
        while (matched < wantedLength && p + matched < length &&
               unit(p + matched) == wanted[matched])
            ++matched;
        if (matched == wantedLength)
            return p;
        // The paragraph ended inside the search text: no later offset can match either.
        if (p + matched == length)
            return -1;
    }
    return -1;
}

int CSWTParagraph::FindStringPattern(int start, const WCHAR* pattern) const {
    const int length = GetSize();
    if (length == 0)
        return 0;
    std::u16string units;
    for (int i = std::max(start, 0); i < length; ++i)
        units.push_back(static_cast<WCHAR>(m_chars[i] & swtCharCode));
    for (size_t i = 0; i < units.size(); ++i) {
        if (MatchWildCardString(units.c_str() + i, pattern, 0) >= 0)
            return 1;
    }
    return 0;
}

void CSWTParagraph::WriteStream(CStream& stream) const {
    const int length = GetSize();
    stream.write_DWORD(static_cast<DWORD>(length));
    BYTE block[kBlock * 4];
    for (int done = 0; done < length;) {
        const int n = std::min(kBlock, length - done);
        for (int i = 0; i < n; ++i)
            ByteOrder::PutLittleEndian(block + 4 * i, m_chars[done + i]);
        stream.Write(block, static_cast<DWORD>(4 * n));
        done += n;
    }
}

void CSWTParagraph::ReadStream(CStream& stream, DWORD) {
    DWORD count;
    stream.read_DWORD(count);
    WireStreamCounts::Require(stream, 4ull * count);
    CArray<_swtChar, _swtChar> chars;
    chars.SetSize(static_cast<INT_PTR>(count));
    BYTE block[kBlock * 4];
    for (DWORD done = 0; done < count;) {
        const DWORD n = std::min<DWORD>(kBlock, count - done);
        stream.Read(block, 4 * n);
        for (DWORD i = 0; i < n; ++i)
            chars[static_cast<INT_PTR>(done + i)] =
                ByteOrder::GetLittleEndian<DWORD>(block + 4 * i);
        done += n;
    }
    m_chars = chars;
}
