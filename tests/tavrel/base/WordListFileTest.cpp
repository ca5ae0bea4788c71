/*
 * Drives CWordListFile through its public calls, then checks the result twice: by asking the list
 * again and by decoding the raw bytes of the closed or flushed file. The small readers at the top
 * turn block and entry numbers into file offsets, so the tests do not depend on the class's own
 * reading code. WordListFileTest gives its tests a newly created list in a temporary folder.
 * CloseAndRead has to close the list before it loads the bytes, so a test that goes on using
 * m_list opens it again first.
 */
#include "tavrel/WordListFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One size serves three purposes here: the header page, a block, and 64 entries of 64 bytes.
constexpr size_t kBlock = 4096;
// Block n of the data area lies after the block-mapped file's 4096-byte header page.
constexpr size_t BlockOffset(size_t block) {
    // Block 0 starts at 4096 and block 1 at 8192, because the header page is not counted as a
    // block.
    return kBlock + block * kBlock;
}

// Reads the low byte first. The top byte is widened to unsigned before its shift, since a value of
// 0x80 or more would overflow a signed int.
uint32_t Get32(const Bytes& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Widens char by char, which is right for ASCII only; other text in these tests is written as u""
// literals.
std::u16string Units(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The word of an entry of a word block in the file's bytes.
std::u16string StoredWord(const Bytes& bytes, size_t block, int entry) {
    // An entry is a 4-byte value followed by UTF-16 units, low byte first, up to a zero unit. The
    // loop has no other end, so the entry asked for must hold a terminated word.
    std::u16string word;
    for (size_t at = BlockOffset(block) + 64 * entry + 4;; at += 2) {
        char16_t c = char16_t(bytes[at] | bytes[at + 1] << 8);
        if (c == 0)
            return word;
        word += c;
    }
}

int UsedEntries(const Bytes& bytes, size_t block) {
    int used = 0;
    // A zero value marks a free entry, and the count stops at the first one, so it relies on used
    // entries being packed at the front. The bound of 64 comes first and keeps a full block from
    // being read into its neighbour.
    while (used < 64 && Get32(bytes, BlockOffset(block) + 64 * used) != 0)
        ++used;
    return used;
}

// The word blocks in index order, as the header and master index name them.
std::vector<uint32_t> WordBlocks(const Bytes& bytes) {
    // Block 0 holds the index's first block at +0, its length in blocks at +4 and the number of
    // word blocks at +8. The index blocks are consecutive, so 4 * i may run past 4096 bytes into
    // the next one without special handling.
    uint32_t first = Get32(bytes, BlockOffset(0));
    uint32_t count = Get32(bytes, BlockOffset(0) + 8);
    std::vector<uint32_t> blocks;
    for (uint32_t i = 0; i < count; ++i)
        blocks.push_back(Get32(bytes, BlockOffset(first) + 4 * i));
    return blocks;
}

// Members are destroyed in reverse order, so m_list goes before the folder that holds its file.
class WordListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder.Path("words.wl");
        ASSERT_TRUE(m_list.Create(m_path.c_str()));
    }
    Bytes CloseAndRead() {
        m_list.Close();
        return ReadAllBytes(m_path);
    }
    // Every block's used entries, in index order, ascend strictly from block to block.
    void ExpectSortedBlocks(const Bytes& bytes) {
        // The last word is carried over from one block to the next, so the boundaries are compared
        // as well. The flag exempts the very first word, which has no predecessor.
        std::u16string previous;
        bool first = true;
        for (uint32_t block : WordBlocks(bytes)) {
            int used = UsedEntries(bytes, block);
            // Half of 64 is the least a split leaves behind. This holds only for files that have
            // split at least once; a lone block with a few words would fail here.
            EXPECT_GE(used, 32);
            for (int e = 0; e < used; ++e) {
                std::u16string word = StoredWord(bytes, block, e);
                EXPECT_TRUE(first || previous < word);
                previous = word;
                first = false;
            }
        }
    }

    TempFolder m_folder;
    std::string m_path;
    CWordListFile m_list;
};

TEST_F(WordListFileTest, NewFileHasItsSizeAndHeader) {
    EXPECT_TRUE(m_list.IsOpen());
    EXPECT_EQ(m_list.FindWord(u"ANY"), 0u);
    Bytes bytes = CloseAndRead();
    // 266240 is 65 * 4096: the header page and 64 blocks.
    ASSERT_EQ(bytes.size(), 266240u);
    // The index starts at block 1, is 4 blocks long and names 0 word blocks so far.
    const uint32_t header[] = {1, 4, 0, 5, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Get32(bytes, BlockOffset(0) + 4 * i), header[i]) << i;
    CWordListFile other;
    // Create refuses a path where a file already exists, and the Open after it shows that the
    // refusal left the file usable.
    EXPECT_FALSE(other.Create(m_path.c_str()));
    EXPECT_TRUE(other.Open(m_path.c_str()));
}

TEST_F(WordListFileTest, WordsAreTrimmedAndUpperCasedThroughTheCharacterTable) {
    EXPECT_EQ(m_list.AddWord(u"  hello ", 7), 7u);
    EXPECT_EQ(m_list.FindWord(u"Hello"), 7u);
    // Adding a word that is already there returns its stored value: 9 is offered, 7 comes back,
    // and the lookup below still gives 7.
    EXPECT_EQ(m_list.AddWord(u"HELLO", 9), 7u);
    EXPECT_EQ(m_list.FindWord(u"hello"), 7u);
    // Beyond ASCII the system's table decides, never the locale.
    EXPECT_EQ(m_list.AddWord(u"\u00e9t\u00e9", 3), 3u);
    EXPECT_EQ(m_list.FindWord(u"\u00c9T\u00c9"), 3u);
    EXPECT_EQ(m_list.AddWord(u"\u03b1\u03b2", 4), 4u);
    EXPECT_EQ(m_list.FindWord(u"\u0391\u0392"), 4u);

    Bytes bytes = CloseAndRead();
    std::vector<uint32_t> blocks = WordBlocks(bytes);
    ASSERT_EQ(blocks.size(), 1u);
    // Entries stand in the order of their code units, not of their adding: H is 0x48, the accented
    // E 0xC9 and the Greek alpha 0x391.
    EXPECT_EQ(StoredWord(bytes, blocks[0], 0), u"HELLO");
    EXPECT_EQ(StoredWord(bytes, blocks[0], 1), u"\u00c9T\u00c9");
    EXPECT_EQ(StoredWord(bytes, blocks[0], 2), u"\u0391\u0392");
    EXPECT_EQ(Get32(bytes, BlockOffset(blocks[0])), 7u);
}

TEST_F(WordListFileTest, ZeroValueIsNeverStored) {
    // Zero is what FindWord returns for a missing word and what marks a free entry, so it cannot
    // serve as a value.
    EXPECT_EQ(m_list.AddWord(u"FREE", 0), 0u);
    EXPECT_EQ(m_list.FindWord(u"FREE"), 0u);
    EXPECT_EQ(m_list.AddWord(u"KEPT", 5), 5u);
    // Zero only looks the word up.
    EXPECT_EQ(m_list.AddWord(u"kept", 0), 5u);
    EXPECT_EQ(m_list.AddWord(u"ALSO", 0), 0u);
    Bytes bytes = CloseAndRead();
    std::vector<uint32_t> blocks = WordBlocks(bytes);
    ASSERT_EQ(blocks.size(), 1u);
    // Four calls leave one entry, KEPT; neither FREE nor ALSO took up room.
    EXPECT_EQ(UsedEntries(bytes, blocks[0]), 1);
}

TEST_F(WordListFileTest, LongestWordThatFits) {
    // A 64-byte entry has 4 bytes of value, 58 for 29 units and 2 for the terminator. A thirtieth
    // unit would leave no room for the terminator, so that word is refused with 0 rather than cut
    // short.
    std::u16string fits(29, u'A');
    std::u16string tooLong(30, u'B');
    EXPECT_EQ(m_list.AddWord(fits.c_str(), 1), 1u);
    EXPECT_EQ(m_list.FindWord(fits.c_str()), 1u);
    EXPECT_EQ(m_list.AddWord(tooLong.c_str(), 2), 0u);
    EXPECT_EQ(m_list.FindWord(tooLong.c_str()), 0u);
    // Length counts after trimming.
    std::u16string padded = u"  " + std::u16string(29, u'c') + u" ";
    // The padded text has 32 units, of which 29 remain once the three spaces are gone.
    EXPECT_EQ(m_list.AddWord(padded.c_str(), 3), 3u);
    EXPECT_EQ(m_list.FindWord(std::u16string(29, u'C').c_str()), 3u);

    Bytes bytes = CloseAndRead();
    uint32_t block = WordBlocks(bytes).at(0);
    EXPECT_EQ(StoredWord(bytes, block, 0), fits);
    EXPECT_EQ(bytes[BlockOffset(block) + 4 + 58], 0); // the terminator fills the field
}

// Words W00..W63 fill one block; the 65th splits it wherever it goes.
TEST_F(WordListFileTest, SixtyFifthWordSplitsTheBlock) {
    struct Case {
        const char* name;
        std::string extra;
        // A split leaves the lower 32 words in the old block and moves the upper 32 to a new one,
        // and the extra word joins the half it sorts into. W10X comes right after W10, so the old
        // block ends with 33; W40X goes to the upper half, so it keeps 32.
        int oldEntries;
    };
    const Case cases[] = {
        {"first", "A", 33},
        {"middle low", "W10X", 33},
        {"middle high", "W40X", 32},
        {"last", "Z", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string path = folder.Path("split.wl");
        CWordListFile list;
        ASSERT_TRUE(list.Create(path.c_str()));
        std::vector<std::u16string> words;
        for (int i = 0; i < 64; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "W%02d", i);
            words.push_back(Units(name));
        }
        // Added in a shuffled order: the block stays sorted whatever the order.
        std::vector<std::u16string> order = words;
        // The fixed seed makes a failure repeatable.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        // The value is 100 plus the word's sorted position, so the check after the split can work
        // from the index alone, whatever order the words were added in.
        for (const auto& w : order)
            list.AddWord(w.c_str(),
                         100 + DWORD(std::find(words.begin(), words.end(), w) - words.begin()));
        // Flush brings the file up to date while the list stays open, so the test can see that 64
        // words still fit in one block.
        list.Flush();
        ASSERT_EQ(WordBlocks(ReadAllBytes(path)).size(), 1u);

        // The extra word goes to position 64, outside the loop over the first 64, and is looked up
        // separately with its own value 999.
        words.push_back(Units(c.extra));
        EXPECT_EQ(list.AddWord(words.back().c_str(), 999), 999u);
        for (size_t i = 0; i < 64; ++i)
            EXPECT_EQ(list.FindWord(words[i].c_str()), 100 + i);
        EXPECT_EQ(list.FindWord(words.back().c_str()), 999u);
        list.Close();

        Bytes bytes = ReadAllBytes(path);
        std::vector<uint32_t> blocks = WordBlocks(bytes);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(UsedEntries(bytes, blocks[0]), c.oldEntries);
        EXPECT_EQ(UsedEntries(bytes, blocks[1]), 65 - c.oldEntries);
    }
}

TEST_F(WordListFileTest, ManyWordsStaySortedAndAreFoundAfterReopening) {
    std::vector<std::u16string> words;
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (int n = 1 + int(random() % 12); n > 0; --n)
            w += char('A' + random() % 26);
        words.push_back(Units(w));
    }
    // Short random words can repeat, and a repeat returns the value of its first adding. The
    // returned values are therefore kept instead of assuming i + 1.
    std::vector<DWORD> expected;
    for (size_t i = 0; i < words.size(); ++i)
        expected.push_back(m_list.AddWord(words[i].c_str(), DWORD(i + 1)));
    Bytes bytes = CloseAndRead();
    ExpectSortedBlocks(bytes);

    // Reopening makes the lookups depend on what reached the file.
    ASSERT_TRUE(m_list.Open(m_path.c_str()));
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(m_list.FindWord(words[i].c_str()), expected[i]);
}

// 4096 word blocks fill the four index blocks; the next split moves the index to a run of
// five and frees the old run.
TEST_F(WordListFileTest, MasterIndexGrowsByOneBlock) {
    DWORD n = 0;
    char name[16];
    // Reads just the four bytes of the word block count, since loading a file of some 4000 blocks
    // at each turn would be slow. The flush has to come first or the count would be out of date.
    auto wordBlocks = [&] {
        m_list.Flush();
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(BlockOffset(0) + 8);
        unsigned char b[4] = {};
        in.read(reinterpret_cast<char*>(b), 4);
        return uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    };
    // Ascending adds leave about 32 words in every block they split off.
    while (wordBlocks() <= 4096) {
        // Coarse steps add about 256 blocks and fine ones about one. After 16 coarse steps, 131072
        // words stand in 4095 blocks; two steps of 32 then reach 4097, just past what four index
        // blocks of 1024 entries can name.
        int step = wordBlocks() < 4000 ? 32 * 256 : 32;
        for (int i = 0; i < step; ++i) {
            // Seven digits with leading zeros make text order equal number order, which keeps the
            // adds ascending.
            std::snprintf(name, sizeof name, "W%07u", ++n);
            ASSERT_EQ(m_list.AddWord(Units(name).c_str(), n), n);
        }
    }
    Bytes bytes = CloseAndRead();
    EXPECT_EQ(Get32(bytes, BlockOffset(0) + 4), 5u);
    // The header block and the old index took blocks 0 to 4, so a run of five has to lie further
    // on.
    EXPECT_GT(Get32(bytes, BlockOffset(0)), 5u);
    ExpectSortedBlocks(bytes);
    // The old run was freed: first-fit allocation hands its blocks out as word blocks.
    std::vector<uint32_t> blocks = WordBlocks(bytes);
    // Block 1 was the first of the old run, so meeting it among the word blocks proves that it was
    // used again.
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), 1u), blocks.end());

    ASSERT_TRUE(m_list.Open(m_path.c_str()));
    // The stride of 97 is three times 32 plus one, so the samples shift by one place against the
    // groups of 32 words.
    for (DWORD k = 1; k <= n; k += 97) {
        std::snprintf(name, sizeof name, "W%07u", k);
        EXPECT_EQ(m_list.FindWord(Units(name).c_str()), k);
    }
}

TEST_F(WordListFileTest, FindPattern) {
    const char* words[] = {"HELLO", "HELP", "HALL", "SHELL", "LOW", "HELIX"};
    for (DWORD i = 0; i < 6; ++i)
        m_list.AddWord(Units(words[i]).c_str(), i + 1);
    struct Case {
        const char16_t* pattern;
        std::vector<DWORD> values;
    };
    // Values come in the words' sorted order: HEL* gives HELIX, HELLO, HELP, hence 6, 1, 2. With a
    // wildcard the match starts at the word's beginning but may stop before its end, so H?LL finds
    // HALL and HELLO but not SHELL, and *LO finds LOW too. Without one, the text may stand
    // anywhere, so HELL finds HELLO and SHELL. Blank patterns find nothing.
    const Case cases[] = {
        {u"HEL*", {6, 1, 2}}, {u"hel*", {6, 1, 2}}, {u"*LO", {1, 5}},
        {u"H?LL", {3, 1}},    {u"?ELP", {2}},       {u"HELLO", {1}},
        {u"HELL", {1, 4}},    {u"X*", {}},          {u"", {}},
        {u"   ", {}},
    };
    for (const Case& c : cases) {
        CDWordArray values;
        // A leftover value shows that the array is emptied first, even when nothing matches.
        values.Add(77);
        BOOL any = m_list.FindPattern(c.pattern, values);
        std::vector<DWORD> got(values.begin(), values.end());
        EXPECT_EQ(got, c.values) << std::string(
            c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
        EXPECT_EQ(any, !c.values.empty());
    }
}

TEST_F(WordListFileTest, FindPatternFollowsThePrefixAcrossBlocks) {
    char name[8];
    // The three prefixes are added in turn, so AB ends up with neighbours on both sides, and a
    // search has to start and stop in the right places.
    for (DWORD i = 0; i < 300; ++i) {
        std::snprintf(name, sizeof name, "AB%03u", i);
        m_list.AddWord(Units(name).c_str(), i + 1);
        std::snprintf(name, sizeof name, "AA%03u", i);
        m_list.AddWord(Units(name).c_str(), 1000 + i);
        std::snprintf(name, sizeof name, "AC%03u", i);
        m_list.AddWord(Units(name).c_str(), 2000 + i);
    }
    CDWordArray values;
    // A hundred matches cannot fit in one block of 64, so the search has to carry on into the
    // next.
    ASSERT_TRUE(m_list.FindPattern(u"AB1*", values));
    std::vector<DWORD> expected;
    for (DWORD i = 100; i < 200; ++i)
        expected.push_back(i + 1);
    EXPECT_EQ(std::vector<DWORD>(values.begin(), values.end()), expected);
    // A leading wildcard gives no prefix to start from, so matches come from all three groups in
    // sorted order: AA299, AB299, AC299.
    ASSERT_TRUE(m_list.FindPattern(u"*299", values));
    EXPECT_EQ(std::vector<DWORD>(values.begin(), values.end()),
              (std::vector<DWORD>{1299, 300, 2299}));
}

TEST(WordListFileWords, ConvertStringToWords) {
    struct Case {
        const char16_t* text;
        int wildCards;
        std::vector<std::u16string> words;
    };
    // With wildCards at 0, * and ? separate words as spaces and commas do; with 1 they stay part
    // of the word. A slash stays in either way, and the case is kept.
    const Case cases[] = {
        {u"one, two/three *x?", 0, {u"one", u"two/three", u"x"}},
        {u"one, two/three *x?", 1, {u"one", u"two/three", u"*x?"}},
        {u"", 0, {}},
        {u"  ,;  ", 1, {}},
        {u"Caf\u00e9 42", 0, {u"Caf\u00e9", u"42"}},
    };
    for (const Case& c : cases) {
        CArray<StringW, const WCHAR*> words;
        // The stale entry must be gone afterwards, even for a text without words.
        words.Add(StringW(u"stale"));
        CWordListFile::ConvertStringToWords(c.text, words, c.wildCards);
        std::vector<std::u16string> got;
        for (const StringW& w : words)
            got.emplace_back(static_cast<const WCHAR*>(w));
        EXPECT_EQ(got, c.words);
    }
}

// A file with two word blocks, changed one field at a time.
TEST_F(WordListFileTest, DamagedFilesAreRefused) {
    char name[8];
    for (DWORD i = 0; i < 65; ++i) {
        std::snprintf(name, sizeof name, "W%02u", i);
        m_list.AddWord(Units(name).c_str(), i + 1);
    }
    const Bytes good = CloseAndRead();
    ASSERT_EQ(WordBlocks(good).size(), 2u);
    const size_t header = BlockOffset(0);
    // In this file the index run begins at block 1, so index + 4 is the entry of the second word
    // block.
    const size_t index = BlockOffset(1);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The file has blocks 0 to 63. An index of four blocks starting at 62 would end at 65, block
    // 64 is one too far, and 4097 is one more than the 4 * 1024 entries the index can hold.
    // Clearing bit 1 of byte 1024 in the header page marks block 1, the first of the index, as
    // free.
    const std::vector<Case> cases = {
        {"index at the header block", [&](Bytes& b) { Put32(b, header, 0); }},
        {"index beyond the file", [&](Bytes& b) { Put32(b, header, 62); }},
        {"no index blocks", [&](Bytes& b) { Put32(b, header + 4, 0); }},
        {"index count past the file", [&](Bytes& b) { Put32(b, header + 4, 0xFFFFFFFF); }},
        {"more word blocks than the index holds", [&](Bytes& b) { Put32(b, header + 8, 4097); }},
        {"word block beyond the file", [&](Bytes& b) { Put32(b, index + 4, 64); }},
        {"word block is the header", [&](Bytes& b) { Put32(b, index + 4, 0); }},
        {"word block inside the index", [&](Bytes& b) { Put32(b, index + 4, 3); }},
        {"word block not allocated", [&](Bytes& b) { Put32(b, index + 4, 40); }},
        {"index block not allocated", [&](Bytes& b) { b[1024] &= 0xFD; }},
        {"truncated to the header page", [&](Bytes& b) { b.resize(4096); }},
        {"truncated inside the blocks", [&](Bytes& b) { b.resize(b.size() - 1); }},
        {"empty", [&](Bytes& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the damages from adding up.
        Bytes bytes = good;
        c.damage(bytes);
        WriteAllBytes(m_path, bytes);
        CWordListFile list;
        EXPECT_FALSE(list.Open(m_path.c_str()));
        EXPECT_FALSE(list.IsOpen());
    }
    // The undamaged bytes open at the same path, so the refusals came from the damage. W64 lies in
    // the second word block, which is reached through the index entry changed above.
    WriteAllBytes(m_path, good);
    ASSERT_TRUE(m_list.Open(m_path.c_str()));
    EXPECT_EQ(m_list.FindWord(u"W64"), 65u);
}

} // namespace
