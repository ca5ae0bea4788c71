/*
 * Replaces single UTF-16 units in a text with configured strings. The units sit in m_keys, which
 * gives the entries their index and is searched by bisection, while m_strings holds the
 * replacement for each unit. Add finds the sorted place with FindIns and passes it to Insert; Get
 * and Find join the two containers again. Convert applies the map when it is enabled, and the
 * stream methods carry the enabled value and the entries.
 */
#include "kolvane/UnicodeToStringMap.h"

#include <algorithm>
#include <utility>

#include "tavrel/Stream.h"
#include "text/WireStreamCounts.h"

IMPLEMENT_DYNAMIC(CUnicodeToStringMap, CObject)

namespace {

constexpr WORD kVersion = 256;
// The least an entry takes: its unit and an empty string's count.
constexpr ULONGLONG kSmallestEntry = 4;
constexpr size_t kMostEntries = 0xFFFF;

} // namespace

CUnicodeToStringMap::CUnicodeToStringMap() : m_enabled(0) {}

CUnicodeToStringMap::CUnicodeToStringMap(const CUnicodeToStringMap& other)
    : CObject(), m_enabled(0) {
    m_enabled = other.m_enabled;
    AddEntriesOf(other);
}

CUnicodeToStringMap& CUnicodeToStringMap::operator=(const CUnicodeToStringMap& other) {
    // Adding a map to itself would read the entries it is inserting.
    if (this == &other)
        return *this;
    m_enabled = other.m_enabled;
    AddEntriesOf(other);
    return *this;
}

CUnicodeToStringMap::~CUnicodeToStringMap() {
    RemoveAll();
}

void CUnicodeToStringMap::AddEntriesOf(const CUnicodeToStringMap& other) {
    for (int i = 0; i < other.GetSize(); ++i) {
        unsigned short ch = 0;
        StringA s;
        other.Get(i, ch, s);
        Add(ch, s);
    }
}

// Gives the first position whose key is not below ch, which is also where ch belongs. With keys 65
// and 70, 67 gives 1 and 80 gives 2, the size. This works only while m_keys is sorted.
int CUnicodeToStringMap::FindIns(unsigned short ch) const {
    return static_cast<int>(std::lower_bound(m_keys.begin(), m_keys.end(), ch) - m_keys.begin());
}

int CUnicodeToStringMap::Add(unsigned short ch, const StringA& s) {
    return Insert(ch, s, FindIns(ch));
}

// A negative index appends. Nothing here checks the order, so the index must be the one FindIns
// gives if later searches are to work.
int CUnicodeToStringMap::Insert(unsigned short ch, StringA s, int index) {
    if (index < 0)
        index = GetSize();
    if (index < GetSize())
        m_keys.insert(m_keys.begin() + index, ch);
    else {
        m_keys.resize(static_cast<size_t>(index) + 1, 0);
        m_keys[static_cast<size_t>(index)] = ch;
    }
    m_strings[ch] = std::move(s);
    return GetSize();
}

int CUnicodeToStringMap::Del(int index) {
    if (index >= 0 && index < GetSize())
        m_keys.erase(m_keys.begin() + index);
    return GetSize();
}

int CUnicodeToStringMap::Get(int index, unsigned short& ch, StringA& s) const {
    if (index < 0 || index >= GetSize())
        return 0;
    ch = m_keys[static_cast<size_t>(index)];
    const auto found = m_strings.find(ch);
    if (found == m_strings.end())
        return 0;
    s = found->second;
    return 1;
}

int CUnicodeToStringMap::Find(unsigned short ch, StringA& s) const {
    const int index = FindIns(ch);
    // FindIns returns a place even for an absent unit, so the key there must be compared: 67 among
    // 65 and 70 lands on 70 and counts as not found.
    if (index >= GetSize() || m_keys[static_cast<size_t>(index)] != ch)
        return 0;
    const auto found = m_strings.find(ch);
    if (found == m_strings.end())
        return 0;
    s = found->second;
    return 1;
}

void CUnicodeToStringMap::RemoveAll() {
    m_keys.clear();
    m_strings.clear();
}

int CUnicodeToStringMap::Convert(StringW& text) const {
    if (m_enabled == 0)
        return 0;
    // Built apart from the source, so replacements are not scanned again and the units pointer
    // stays valid until the loop ends.
    StringW converted;
    const WCHAR* units = text;
    for (int i = 0; i < text.GetLength(); ++i) {
        StringA replacement;
        if (Find(units[i], replacement))
            converted += StringW(static_cast<const char*>(replacement));
        else
            converted += units[i];
    }
    text = converted;
    // Nonzero means that the map is enabled, even if no unit was replaced.
    return m_enabled;
}

void CUnicodeToStringMap::WriteStream(CStream& stream) const {
    const size_t count = std::min(m_keys.size(), kMostEntries);
    stream.write_uint16(kVersion);
    stream.write_int32(m_enabled);
    stream.write_uint16(static_cast<WORD>(count));
    for (size_t i = 0; i < count; ++i) {
        unsigned short ch = 0;
        StringA s;
        Get(static_cast<int>(i), ch, s);
        stream.write_uint16(ch);
        stream.Write(static_cast<const char*>(s));
    }
}

void CUnicodeToStringMap::ReadStream(CStream& stream) {
    WORD version = 0;
    stream.read_uint16(version);
    LONG enabled = 0;
    stream.read_int32(enabled);
    WORD count = 0;
    stream.read_uint16(count);
    // At four bytes an entry, a count of 10 asks for 40.
    WireStreamCounts::Require(stream, kSmallestEntry * count);
    std::vector<std::pair<WORD, StringA>> entries(count);
    for (auto& [ch, s] : entries) {
        stream.read_uint16(ch);
        stream.Read(s);
    }
    // Map and flag change only after every entry has been read, so an exception before this leaves
    // both alone.
    m_enabled = enabled;
    for (const auto& [ch, s] : entries)
        Add(ch, s);
}
