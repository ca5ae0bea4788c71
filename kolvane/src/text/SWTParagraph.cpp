#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kolvane/StandardWireText.h"
#include "WireStreamCounts.h"
#include "platform/Crt.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/WildCard.h"

IMPLEMENT_DYNAMIC(CSWTParagraph, CObject)

namespace {

// Characters go through the stream in blocks, not one virtual call each; on a
// little-endian host their memory image is their stored form.
constexpr int kBlock = 1024;
constexpr bool kCharsAsStored = std::endian::native == std::endian::little;

// The first index from p on whose unit is `unit`, or length; eight characters at a time
// where the processor compares them side by side.
int NextUnit(const _swtChar* chars, int p, int length, WCHAR unit) {
#if defined(__SSE2__)
    const __m128i codeMask = _mm_set1_epi32(static_cast<int>(swtCharCode));
    const __m128i wanted = _mm_set1_epi32(unit);
    for (; p + 8 <= length; p += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + p + 4));
        const __m128i equal = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(low, codeMask), wanted),
                                           _mm_cmpeq_epi32(_mm_and_si128(high, codeMask), wanted));
        if (_mm_movemask_epi8(equal) != 0)
            break;
    }
#endif
    while (p < length && static_cast<WCHAR>(chars[p]) != unit)
        ++p;
    return p;
}

// Whether upper-casing leaves ASCII in ASCII, letters moved by 32 and the rest alone: then
// an ASCII unit matches an upper-cased ASCII unit only as itself or its lower case.
bool AsciiUpperCaseIsPlain() {
    static const bool plain = [] {
        for (WCHAR c = 0; c < 0x80; ++c) {
            const WCHAR expected = c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
            if (CUnicodeCharTypes::MakeUpper(c) != expected)
                return false;
        }
        return true;
    }();
    return plain;
}

// The first index from p on whose upper-cased unit is `upper`, or length. For an ASCII
// `upper`, blocks of eight ASCII units that hold neither it nor its lower case are passed
// over side by side; any other unit is looked up.
int NextUpperUnit(const _swtChar* chars, int p, int length, WCHAR upper) {
#if defined(__SSE2__)
    if (upper < 0x80 && AsciiUpperCaseIsPlain()) {
        const WCHAR lower = upper >= u'A' && upper <= u'Z' ? static_cast<WCHAR>(upper + 32) : upper;
        const __m128i codeMask = _mm_set1_epi32(static_cast<int>(swtCharCode));
        const __m128i lastAscii = _mm_set1_epi32(0x7F);
        const __m128i wantedUpper = _mm_set1_epi32(upper);
        const __m128i wantedLower = _mm_set1_epi32(lower);
        auto interesting = [&](const _swtChar* at) {
            const __m128i units =
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), codeMask);
            return _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(units, lastAscii),
                                             _mm_cmpeq_epi32(units, wantedUpper)),
                                _mm_cmpeq_epi32(units, wantedLower));
        };
        while (p + 8 <= length) {
            if (_mm_movemask_epi8(
                    _mm_or_si128(interesting(chars + p), interesting(chars + p + 4))) == 0) {
                p += 8;
                continue;
            }
            for (const int end = p + 8; p < end; ++p) {
                if (CUnicodeCharTypes::MakeUpper(static_cast<WCHAR>(chars[p])) == upper)
                    return p;
            }
        }
    }
#endif
    while (p < length && CUnicodeCharTypes::MakeUpper(static_cast<WCHAR>(chars[p])) != upper)
        ++p;
    return p;
}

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
    StringW search(text ? text : u"");
    if (!matchCase)
        search.MakeUpper();
    return FindUnits(start, search, search.GetLength(), matchCase);
}

int CSWTParagraph::FindUnits(int start, const WCHAR* wanted, int wantedLength,
                             int matchCase) const {
    const int length = GetSize();
    if (length == 0)
        return -1;
    const _swtChar* chars = m_chars.GetData();
    start = std::max(start, 0);
    if (wantedLength == 0)
        return start < length ? start : -1;
    // Each offset is compared from its first unit on; only a first unit that matches
    // starts a comparison of the rest.
    if (matchCase) {
        for (int p = start; (p = NextUnit(chars, p, length, wanted[0])) < length; ++p) {
            int matched = 1;
            while (matched < wantedLength && p + matched < length &&
                   static_cast<WCHAR>(chars[p + matched]) == wanted[matched])
                ++matched;
            if (matched == wantedLength)
                return p;
            // The paragraph ended inside the search text: no later offset can match either.
            if (p + matched == length)
                return -1;
        }
        return -1;
    }
    for (int p = start; (p = NextUpperUnit(chars, p, length, wanted[0])) < length; ++p) {
        int matched = 1;
        while (matched < wantedLength && p + matched < length &&
               CUnicodeCharTypes::MakeUpper(static_cast<WCHAR>(chars[p + matched])) ==
                   wanted[matched])
            ++matched;
        if (matched == wantedLength)
            return p;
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
    if constexpr (kCharsAsStored) {
        stream.Write(m_chars.GetData(), static_cast<DWORD>(4 * length));
        return;
    }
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
    // Read in place; the characters held before come back if the stream fails after all.
    CArray<_swtChar, _swtChar> before;
    if (GetSize() > 0)
        before.Copy(m_chars);
    try {
        m_chars.SetSize(static_cast<INT_PTR>(count));
        _swtChar* chars = m_chars.GetData();
        stream.Read(chars, 4 * count);
        if constexpr (!kCharsAsStored) {
            for (DWORD i = 0; i < count; ++i)
                chars[i] = ByteOrder::GetLittleEndian<DWORD>(reinterpret_cast<BYTE*>(chars + i));
        }
    } catch (...) {
        m_chars.Copy(before);
        throw;
    }
}
