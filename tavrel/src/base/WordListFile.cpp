#include "tavrel/WordListFile.h"

#include <cstring>
#include <string>
#include <string_view>

#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/WildCard.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CWordListFile, CObject)

namespace {

constexpr int kBlockSize = 4096;
constexpr int kBlockShift = 12;
constexpr int kInitialBlocks = 64;
constexpr DWORD kNewIndexBlocks = 4;
constexpr DWORD kNumbersPerIndexBlock = kBlockSize / 4;
constexpr int kEntries = 64;
constexpr int kEntrySize = 64;
constexpr int kHalf = kEntries / 2;
// 29 units and the terminating zero.
constexpr size_t kWordUnits = 30;
constexpr size_t kLongWord = kWordUnits;

enum HeaderOffset : size_t {
    kOffIndexFirst = 0,
    kOffIndexCount = 4,
    kOffWordBlocks = 8,
    kOffReserveFirst = 12,
    kOffReserveCount = 16,
};

using Word = std::u16string;
using WordView = std::u16string_view;

BYTE* Entry(BYTE* block, int i) {
    return block + i * kEntrySize;
}

DWORD ValueAt(BYTE* block, int i) {
    return GetLittleEndian<DWORD>(Entry(block, i));
}

// The stored word up to its zero unit; a damaged entry without one ends with its field.
Word WordAt(BYTE* block, int i) {
    const BYTE* p = Entry(block, i) + 4;
    Word word;
    for (size_t k = 0; k < kWordUnits; ++k) {
        char16_t c = GetLittleEndian<char16_t>(p + 2 * k);
        if (c == 0)
            break;
        word += c;
    }
    return word;
}

int CompareAt(WordView word, BYTE* block, int i) {
    return word.compare(WordAt(block, i));
}

void WriteEntry(BYTE* block, int i, const Word& word, DWORD value) {
    BYTE* p = Entry(block, i);
    std::memset(p, 0, kEntrySize);
    PutLittleEndian<DWORD>(p, value);
    for (size_t k = 0; k < word.size(); ++k)
        PutLittleEndian<char16_t>(p + 4 + 2 * k, word[k]);
}

// The highest entry with a non-zero value, -1 for none.
int LastUsed(BYTE* block) {
    for (int i = kEntries - 1; i >= 0; --i) {
        if (ValueAt(block, i) != 0)
            return i;
    }
    return -1;
}

// Trimmed and upper-cased through the system's own table, so that the stored bytes are
// the same whatever the locale.
Word Normalise(const WCHAR* text) {
    StringW s(text != nullptr ? text : u"");
    s.TrimLeft();
    s.TrimRight();
    CUnicodeCharTypes::MakeUpper(s);
    return Word(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

bool IsWildCard(char16_t c) {
    return c == u'*' || c == u'?';
}

// Where the word stands in a block: found → its stored value; otherwise 0 and the
// position at which it would be inserted.
DWORD SearchBlock(BYTE* block, WordView word, int& position) {
    int lo = 0;
    int hi = LastUsed(block);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = CompareAt(word, block, mid);
        if (c == 0) {
            position = mid;
            return ValueAt(block, mid);
        }
        if (c > 0) {
            lo = mid + 1;
        } else {
            if (mid - 1 <= lo)
                break;
            hi = mid - 1;
        }
    }
    int c = CompareAt(word, block, lo);
    if (c == 0) {
        position = lo;
        return ValueAt(block, lo);
    }
    position = c > 0 ? lo + 1 : lo;
    return 0;
}

} // namespace

// The header's fields, checked against the file before every use: the file is outside
// input, and a damaged one must never lead a pointer out of the view.
struct CWordListFile::Layout {
    DWORD blockCount = 0;
    DWORD indexFirst = 0;
    DWORD indexCount = 0;
    DWORD wordBlocks = 0;
    BYTE* header = nullptr;
    BYTE* index = nullptr;
};

CWordListFile::~CWordListFile() {
    if (IsOpen()) {
        m_file.Flush();
        m_file.Close();
    }
}

bool CWordListFile::ReadLayout(Layout& layout) const {
    if (!m_file.IsOpen())
        return false;
    layout.blockCount = m_file.GetBlockCount();
    if (layout.blockCount == 0)
        return false;
    layout.header = m_file.DataBlockPtr(0);
    layout.indexFirst = GetLittleEndian<DWORD>(layout.header + kOffIndexFirst);
    layout.indexCount = GetLittleEndian<DWORD>(layout.header + kOffIndexCount);
    layout.wordBlocks = GetLittleEndian<DWORD>(layout.header + kOffWordBlocks);
    if (layout.indexFirst == 0 || layout.indexCount == 0 ||
        ULONGLONG(layout.indexFirst) + layout.indexCount > layout.blockCount ||
        layout.wordBlocks > ULONGLONG(layout.indexCount) * kNumbersPerIndexBlock)
        return false;
    layout.index = m_file.DataBlockPtr(layout.indexFirst);
    return true;
}

// The word block at a position of the master index, or null when the index names a block
// outside the file, the header block or a block of the index itself.
BYTE* CWordListFile::WordBlock(const Layout& layout, DWORD position) const {
    if (position >= layout.wordBlocks)
        return nullptr;
    DWORD block = GetLittleEndian<DWORD>(layout.index + 4 * size_t(position));
    if (block == 0 || block >= layout.blockCount ||
        (block >= layout.indexFirst && block - layout.indexFirst < layout.indexCount))
        return nullptr;
    return m_file.DataBlockPtr(block);
}

void CWordListFile::SetBlockAt(DWORD position, DWORD block) {
    Layout layout;
    if (ReadLayout(layout))
        PutLittleEndian<DWORD>(layout.index + 4 * size_t(position), block);
}

BOOL CWordListFile::Create(const char* path) {
    if (IsOpen())
        return 0;
    if (!m_file.CreateFileA(path, kBlockSize, kBlockShift, kInitialBlocks))
        return 0;
    unsigned long header = m_file.AllocateSingleBlock(false);
    unsigned long index = m_file.AllocateContiguousBlocks(kNewIndexBlocks, false);
    unsigned long reserve = m_file.AllocateSingleBlock(false);
    BYTE* p = m_file.DataBlockPtr(header);
    PutLittleEndian<DWORD>(p + kOffIndexFirst, static_cast<DWORD>(index));
    PutLittleEndian<DWORD>(p + kOffIndexCount, kNewIndexBlocks);
    PutLittleEndian<DWORD>(p + kOffWordBlocks, 0);
    PutLittleEndian<DWORD>(p + kOffReserveFirst, static_cast<DWORD>(reserve));
    PutLittleEndian<DWORD>(p + kOffReserveCount, 1);
    return 1;
}

BOOL CWordListFile::Open(const char* path) {
    if (IsOpen())
        return 0;
    if (!m_file.OpenFile(path, 1))
        return 0;
    // Everything the operations will follow must lie in the file, and must be marked in
    // use, or allocation would hand it out again as a new word block.
    Layout layout;
    bool sound =
        m_file.GetBlockSize() == kBlockSize && ReadLayout(layout) && m_file.IsBlockAllocated(0);
    for (DWORD b = 0; sound && b < layout.indexCount; ++b)
        sound = m_file.IsBlockAllocated(layout.indexFirst + b);
    for (DWORD i = 0; sound && i < layout.wordBlocks; ++i) {
        sound = WordBlock(layout, i) != nullptr &&
                m_file.IsBlockAllocated(GetLittleEndian<DWORD>(layout.index + 4 * size_t(i)));
    }
    if (!sound) {
        m_file.Close();
        return 0;
    }
    return 1;
}

void CWordListFile::Close() {
    m_file.EnsureClosed();
}

void CWordListFile::Flush() {
    if (IsOpen())
        m_file.Flush();
}

// Binary search over the first and last words of the blocks; a word between two blocks
// belongs at the start of the later one. -1 when the index leads outside the file.
long CWordListFile::FindBlockPosition(const Layout& layout, const std::u16string& word) const {
    if (layout.wordBlocks == 1)
        return 0;
    DWORD lo = 0;
    DWORD hi = layout.wordBlocks - 1;
    while (lo < hi) {
        DWORD mid = (lo + hi) / 2;
        BYTE* block = WordBlock(layout, mid);
        if (block == nullptr)
            return -1;
        int c = CompareAt(word, block, 0);
        if (c == 0)
            return mid;
        if (c < 0) {
            hi = mid;
            continue;
        }
        int last = LastUsed(block);
        if (last <= 0) {
            lo = mid + 1;
            continue;
        }
        c = CompareAt(word, block, last);
        if (c <= 0)
            return mid;
        lo = mid + 1;
    }
    return lo;
}

// Grows the master index by one block when it is full: a new run one block longer, the
// numbers copied over, the old run freed.
void CWordListFile::MakeRoomInIndex() {
    Layout layout;
    if (!ReadLayout(layout) ||
        layout.wordBlocks < ULONGLONG(layout.indexCount) * kNumbersPerIndexBlock)
        return;
    DWORD oldFirst = layout.indexFirst;
    DWORD oldCount = layout.indexCount;
    unsigned long run = m_file.AllocateContiguousBlocks(oldCount + 1, true);
    std::memmove(m_file.DataBlockPtr(run), m_file.DataBlockPtr(oldFirst),
                 size_t(oldCount) * kBlockSize);
    m_file.FreeContiguousBlocks(oldFirst, oldCount);
    BYTE* header = m_file.DataBlockPtr(0);
    PutLittleEndian<DWORD>(header + kOffIndexFirst, static_cast<DWORD>(run));
    PutLittleEndian<DWORD>(header + kOffIndexCount, oldCount + 1);
}

DWORD CWordListFile::AddWord(const WCHAR* word, DWORD value) {
    // A zero value would be an entry that counts as free, in the middle of the used ones.
    if (value == 0)
        return FindWord(word);
    Word w = Normalise(word);
    if (w.size() >= kLongWord)
        return 0;
    Layout layout;
    if (!ReadLayout(layout))
        return 0;

    if (layout.wordBlocks == 0) {
        unsigned long number = m_file.AllocateSingleBlock(true);
        WriteEntry(m_file.DataBlockPtr(number), 0, w, value);
        SetBlockAt(0, static_cast<DWORD>(number));
        PutLittleEndian<DWORD>(m_file.DataBlockPtr(0) + kOffWordBlocks, 1);
        return value;
    }

    long found = FindBlockPosition(layout, w);
    if (found < 0)
        return 0;
    DWORD position = static_cast<DWORD>(found);
    BYTE* block = WordBlock(layout, position);
    if (block == nullptr)
        return 0;
    int at = 0;
    if (DWORD stored = SearchBlock(block, w, at); stored != 0)
        return stored;

    if (ValueAt(block, kEntries - 1) != 0) {
        // Full: the upper half moves to a new block that follows this one in the index.
        DWORD oldNumber = GetLittleEndian<DWORD>(layout.index + 4 * size_t(position));
        MakeRoomInIndex();
        unsigned long newNumber = m_file.AllocateSingleBlock(true);
        // Both calls may have grown the file and moved the index: take everything anew.
        if (!ReadLayout(layout) || WordBlock(layout, position) == nullptr)
            return 0;
        BYTE* oldBlock = m_file.DataBlockPtr(oldNumber);
        BYTE* newBlock = m_file.DataBlockPtr(newNumber);
        std::memcpy(newBlock, Entry(oldBlock, kHalf), kHalf * kEntrySize);
        std::memset(Entry(oldBlock, kHalf), 0, kHalf * kEntrySize);
        BYTE* slot = layout.index + 4 * (size_t(position) + 1);
        std::memmove(slot + 4, slot, 4 * size_t(layout.wordBlocks - position - 1));
        PutLittleEndian<DWORD>(slot, static_cast<DWORD>(newNumber));
        PutLittleEndian<DWORD>(layout.header + kOffWordBlocks, layout.wordBlocks + 1);
        if (at < kHalf) {
            block = oldBlock;
        } else {
            block = newBlock;
            at -= kHalf;
        }
    }

    int last = LastUsed(block);
    if (last >= at)
        std::memmove(Entry(block, at + 1), Entry(block, at), size_t(last - at + 1) * kEntrySize);
    WriteEntry(block, at, w, value);
    return value;
}

DWORD CWordListFile::FindWord(const WCHAR* word) const {
    Word w = Normalise(word);
    Layout layout;
    if (w.size() >= kLongWord || !ReadLayout(layout) || layout.wordBlocks == 0)
        return 0;
    long position = FindBlockPosition(layout, w);
    BYTE* block = position < 0 ? nullptr : WordBlock(layout, static_cast<DWORD>(position));
    if (block == nullptr)
        return 0;
    int at = 0;
    return SearchBlock(block, w, at);
}

BOOL CWordListFile::FindPattern(const WCHAR* pattern, CDWordArray& values) const {
    values.RemoveAll();
    Word p = Normalise(pattern);
    Layout layout;
    if (p.empty() || !ReadLayout(layout) || layout.wordBlocks == 0)
        return FALSE;

    auto test = [&](BYTE* block) {
        for (int i = 0; i <= LastUsed(block); ++i) {
            DWORD value = ValueAt(block, i);
            if (value != 0 && MatchWildCardString(WordAt(block, i).c_str(), p.c_str(), 1) >= 0)
                values.Add(value);
        }
    };

    if (IsWildCard(p[0])) {
        for (DWORD i = 0; i < layout.wordBlocks; ++i) {
            if (BYTE* block = WordBlock(layout, i))
                test(block);
        }
        return values.GetSize() > 0;
    }

    // Only the blocks from the one where the literal prefix would stand can hold a match.
    Word prefix = p.substr(0, p.size() - 1);
    prefix = prefix.substr(0, prefix.find_first_of(u"*?"));
    long start = FindBlockPosition(layout, prefix);
    for (DWORD i = start < 0 ? layout.wordBlocks : DWORD(start); i < layout.wordBlocks; ++i) {
        BYTE* block = WordBlock(layout, i);
        if (block == nullptr || (i != DWORD(start) && WordAt(block, 0).rfind(prefix, 0) != 0))
            break;
        test(block);
    }
    return values.GetSize() > 0;
}

void CWordListFile::ConvertStringToWords(const WCHAR* text, CArray<StringW, const WCHAR*>& words,
                                         int allowWildCards) {
    words.RemoveAll();
    StringW current;
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) {
        WCHAR c = *p;
        if (CUnicodeCharTypes::IsAlphanumeric(c) || c == u'/' ||
            (allowWildCards != 0 && IsWildCard(c))) {
            current += c;
        } else if (!current.IsEmpty()) {
            words.Add(current);
            current.Empty();
        }
    }
    if (!current.IsEmpty())
        words.Add(current);
}
