// The paragraph of the paragraph model: items, chunks for word wrap, text and its record.

#include "kolvane/SCEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/support/RecordStreams.h"

namespace {

constexpr WCHAR kHardReturn = 0xF100;
constexpr WCHAR kMarker = 0xF101;
constexpr WCHAR kShotLock = 0xF102;

// A paragraph of character items, one per unit, with the same flags.
CSCEntry Chars(const std::u16string& text, DWORD flags = 0) {
    CSCEntry entry;
    for (char16_t c : text)
        entry.InsertItem(entry.GetCharCount(), __mc_item_flags(flags), static_cast<WCHAR>(c));
    return entry;
}

std::u16string Codes(const CArray<CMCItem>& items) {
    std::u16string out;
    for (const CMCItem& item : items)
        out.push_back(item.GetCode());
    return out;
}

std::u16string Codes(const CSCEntry& entry) {
    return Codes(entry.GetArray());
}

std::vector<std::u16string> Words(const CSCEntry& entry) {
    CArray<StringW, const WCHAR*> words;
    words.Add(StringW(u"kept"));
    entry.ConvertToWordsArray(words);
    std::vector<std::u16string> out;
    for (const StringW& word : words)
        out.push_back(Str(word));
    return out;
}

// Bold "a", U+FFFF with extra word 0x1234, and the presenter item "Ann" (flags 3).
CSCEntry GoldenEntry() {
    CSCEntry entry;
    entry.InsertItem(0, __mc_item_flags(MC_ITEM_BOLD), WCHAR('a'));
    entry.InsertItem(1, __mc_item_flags(0), WCHAR(0xFFFF));
    entry.Item(1).SetExtra(0x1234);
    entry.InsertItem(2, __mc_item_flags(3), u"\uF300Ann");
    return entry;
}

const Bytes kGoldenRecord = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00,
                             0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0xFF, 0xFF, 0x34, 0x12, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00,
                             0x00, 0xF3, 0x41, 0x00, 0x6E, 0x00, 0x6E, 0x00};

std::string Read(CSCEntry& entry, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { entry.ReadStream(s); });
}

TEST(SCEntry, NewEntryAndInsertion) {
    CSCEntry entry;
    EXPECT_EQ(entry.GetHeight(), 12);
    EXPECT_TRUE(entry.IsEmpty());
    EXPECT_EQ(entry.GetEditPos(), -1);
    EXPECT_EQ(entry.GetPromptPos(), -1);
    entry.SetSize(CSize(40, 30));
    EXPECT_EQ(entry.GetHeight(), 30);

    // Past the end: the paragraph is padded with default items first.
    CSCEntry padded;
    padded.InsertItem(5, __mc_item_flags(MC_ITEM_ITALIC | MC_ITEM_STRING), WCHAR('x'));
    ASSERT_EQ(padded.GetCharCount(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(padded.Item(i).GetFlags().value, 0u);
        EXPECT_EQ(padded.Item(i).GetChar(), 0);
    }
    // The item's own bits: no string, and control only for a control character.
    EXPECT_EQ(padded.Item(5).GetFlags().value, MC_ITEM_ITALIC);
    padded.InsertItem(0, __mc_item_flags(0), kMarker);
    EXPECT_EQ(padded.Item(0).GetFlags().value, MC_ITEM_CONTROL);
    padded.InsertItem(1, CMCItem(__mc_item_flags(MC_ITEM_BOLD), u"\uF300Ann"));
    EXPECT_EQ(std::u16string(padded.Item(1).GetString()), u"\uF300Ann");

    // Positions outside the items change nothing.
    padded.InsertItem(-1, __mc_item_flags(0), WCHAR('y'));
    padded.DeleteItem(-1);
    padded.DeleteItem(padded.GetCharCount());
    EXPECT_EQ(padded.GetCharCount(), 8);
    padded.DeleteItem(1);
    EXPECT_EQ(padded.Item(1).GetCode(), 0);
    padded.Empty();
    EXPECT_TRUE(padded.IsEmpty());
}

TEST(SCEntry, HardReturnInheritsTheLastItemsAttributes) {
    CSCEntry empty;
    empty.AppendHardReturn();
    ASSERT_EQ(empty.GetCharCount(), 1);
    EXPECT_EQ(empty.Item(0).GetFlags().value, MC_ITEM_CONTROL);
    EXPECT_EQ(empty.Item(0).GetChar(), kHardReturn);

    CSCEntry entry = Chars(u"a", MC_ITEM_BOLD | MC_ITEM_BOXED);
    entry.InsertItem(1, __mc_item_flags(MC_ITEM_ITALIC | 0x300), u"\uF300Ann");
    entry.AppendHardReturn();
    ASSERT_EQ(entry.GetCharCount(), 3);
    EXPECT_EQ(entry.Item(2).GetFlags().value, MC_ITEM_CONTROL | MC_ITEM_ITALIC | 0x300u);
    EXPECT_EQ(entry.Item(2).GetString(), nullptr);
    EXPECT_TRUE(entry.ForceBreakAfter());
}

TEST(SCEntry, ControlQueries) {
    CSCEntry entry = Chars(u"a");
    entry.InsertItem(1, __mc_item_flags(0), kMarker);
    entry.InsertItem(2, __mc_item_flags(0), u"\uF302deck");

    struct Case {
        WCHAR code;
        BOOL any, character, string;
    } cases[] = {
        {kMarker, TRUE, TRUE, FALSE},
        {0xF302, TRUE, FALSE, TRUE},
        {u'a', FALSE, FALSE, FALSE},
        {kHardReturn, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entry.ContainsControl(c.code), c.any) << std::hex << static_cast<int>(c.code);
        EXPECT_EQ(entry.ContainsControlChar(c.code), c.character)
            << std::hex << static_cast<int>(c.code);
        EXPECT_EQ(entry.ContainsControlString(c.code), c.string)
            << std::hex << static_cast<int>(c.code);
    }
    EXPECT_TRUE(entry.ContainsAnyControl());
    EXPECT_FALSE(Chars(u"plain").ContainsAnyControl());
    EXPECT_FALSE(CSCEntry().ContainsAnyControl());
}

TEST(SCEntry, ForcedBreaks) {
    CSCEntry empty;
    EXPECT_FALSE(empty.ForceBreakBefore());
    EXPECT_FALSE(empty.ForceBreakAfter());

    // A leading shot lock is passed over: the presenter after it forces the break.
    CSCEntry locked;
    locked.InsertItem(0, __mc_item_flags(0), kShotLock);
    locked.InsertItem(1, __mc_item_flags(0), u"\uF300Ann");
    EXPECT_TRUE(locked.ForceBreakBefore());
    // So is a leading line code; nothing after them forces nothing.
    CSCEntry lineCode;
    lineCode.InsertItem(0, __mc_item_flags(0), u"\uF301x");
    lineCode.InsertItem(1, __mc_item_flags(0), kShotLock);
    EXPECT_FALSE(lineCode.ForceBreakBefore());
    lineCode.InsertItem(2, __mc_item_flags(0), kMarker);
    EXPECT_TRUE(lineCode.ForceBreakBefore());
    // Only the first other item counts.
    CSCEntry text = Chars(u"a");
    text.InsertItem(1, __mc_item_flags(0), kMarker);
    EXPECT_FALSE(text.ForceBreakBefore());
    EXPECT_FALSE(text.ForceBreakAfter());
    text.AppendHardReturn();
    EXPECT_TRUE(text.ForceBreakAfter());
}

TEST(SCEntry, WrappableChunks) {
    CArray<CMCItem> chunk;
    chunk.Add(CMCItem(__mc_item_flags(0), WCHAR('z')));

    // Empty: the chunk is left alone; one item: kept, and the chunk emptied.
    CSCEntry empty;
    empty.RemoveWrappableChunkFromEnd(chunk);
    EXPECT_EQ(Codes(chunk), u"z");
    CSCEntry one = Chars(u"a");
    one.RemoveWrappableChunkFromEnd(chunk);
    EXPECT_EQ(Codes(one), u"a");
    EXPECT_EQ(Codes(chunk), u"");

    struct Case {
        std::u16string text, chunk, left;
    } cases[] = {
        {u"abc", u"abc", u""},             // no break opportunity: all of it
        {u"ab cd", u"cd", u"ab "},         // after the blank
        {u"ab-cd", u"cd", u"ab-"},         // after a hyphen
        {u"ab \uF101", u"\uF101", u"ab "}, // before a marker
    };
    for (const Case& c : cases) {
        CSCEntry entry = Chars(c.text);
        entry.RemoveWrappableChunkFromEnd(chunk);
        EXPECT_EQ(Codes(chunk), c.chunk);
        EXPECT_EQ(Codes(entry), c.left);
    }

    // The first section: up to and including the break, the paragraph unchanged.
    const CSCEntry words = Chars(u"ab cd");
    EXPECT_EQ(words.GetFirstWrappableSection(chunk), 1);
    EXPECT_EQ(Codes(chunk), u"ab ");
    EXPECT_EQ(Codes(words), u"ab cd");
    Chars(u"abc").GetFirstWrappableSection(chunk);
    EXPECT_EQ(Codes(chunk), u"abc");
    Chars(u"ab\uF101").GetFirstWrappableSection(chunk);
    EXPECT_EQ(Codes(chunk), u"ab");
    CSCEntry().GetFirstWrappableSection(chunk);
    EXPECT_EQ(Codes(chunk), u"");

    // Sections cut off either end; a count past the items takes them all.
    CSCEntry entry = Chars(u"abcdef");
    entry.DisconnectSectionAtStart(2, chunk);
    EXPECT_EQ(Codes(chunk), u"ab");
    entry.DisconnectSectionAtEnd(1, chunk);
    EXPECT_EQ(Codes(chunk), u"f");
    entry.DisconnectSectionAtEnd(0, chunk);
    entry.DisconnectSectionAtStart(-1, chunk);
    EXPECT_EQ(Codes(chunk), u"f");
    EXPECT_EQ(Codes(entry), u"cde");
    entry.DisconnectSectionAtEnd(9, chunk);
    EXPECT_EQ(Codes(chunk), u"cde");
    EXPECT_TRUE(entry.IsEmpty());

    // And back: before the first item, after the last; copies own their strings.
    CArray<CMCItem> front;
    front.Add(CMCItem(__mc_item_flags(0), u"\uF300Ann"));
    entry = Chars(u"x");
    entry.InsertDataAtStart(front);
    entry.AppendData(chunk);
    front.RemoveAll();
    EXPECT_EQ(Codes(entry), u"\uF300xcde");
    EXPECT_EQ(std::u16string(entry.Item(0).GetString()), u"\uF300Ann");
}

TEST(SCEntry, TextOfTheItems) {
    CSCEntry entry = Chars(u"a\tb");
    entry.InsertItem(3, __mc_item_flags(0), u"\uF300Ann");
    entry.AppendHardReturn();
    entry.InsertItem(5, __mc_item_flags(0), kMarker);
    entry.InsertItem(6, __mc_item_flags(0), WCHAR('c'));
    StringW simple(u">");
    EXPECT_EQ(entry.GetAsSimpleString(simple), 1);
    EXPECT_EQ(Str(simple), u">ab\r\nc");
    StringW padded(u">");
    EXPECT_EQ(entry.GetAsPaddedString(padded), 1);
    EXPECT_EQ(Str(padded), u">a b   c");

    // One unit per item: a character, then blanks for a string item and a hard return.
    CSCEntry three = Chars(u"x");
    three.InsertItem(1, __mc_item_flags(0), u"\uF302deck");
    three.AppendHardReturn();
    StringW text;
    three.GetAsPaddedString(text);
    EXPECT_EQ(Str(text), u"x  ");
}

TEST(SCEntry, Words) {
    EXPECT_EQ(Words(Chars(u"it's a b-c")),
              (std::vector<std::u16string>{u"kept", u"its", u"a", u"bc"}));
    // Control items and C0 characters end a word; punctuation alone makes none.
    CSCEntry entry = Chars(u"one");
    entry.InsertItem(3, __mc_item_flags(0), u"\uF300Ann");
    entry.InsertItem(4, __mc_item_flags(0), WCHAR('2'));
    entry.InsertItem(5, __mc_item_flags(0), WCHAR(0x0009));
    entry.InsertItem(6, __mc_item_flags(0), WCHAR('x'));
    entry.InsertItem(7, __mc_item_flags(0), kHardReturn);
    entry.InsertItem(8, __mc_item_flags(0), WCHAR('!'));
    EXPECT_EQ(Words(entry), (std::vector<std::u16string>{u"kept", u"one", u"2", u"x"}));
    // Letters and digits beyond ASCII count, from the run-time's fixed table.
    EXPECT_EQ(Words(Chars(u"caf\u00E9 \u00A7")),
              (std::vector<std::u16string>{u"kept", u"caf\u00E9"}));
}

TEST(SCEntry, RecordWrittenAndRead) {
    const CSCEntry entry = GoldenEntry();
    EXPECT_EQ(Written([&](CStream& s) { entry.WriteStream(s); }), kGoldenRecord);

    CSCEntry read = Chars(u"old");
    EXPECT_EQ(Read(read, kGoldenRecord), "");
    ASSERT_EQ(read.GetCharCount(), 3);
    EXPECT_EQ(read.Item(0).GetFlags().value, MC_ITEM_BOLD);
    EXPECT_EQ(read.Item(1).GetExtra(), 0x1234);
    EXPECT_EQ(std::u16string(read.Item(2).GetString()), u"\uF300Ann");
    EXPECT_EQ(read.GetEditPos(), -1);

    // Alignment, size (packed in one word), positions; flags lose the bits never stored.
    CSCEntry other = Chars(u"q", 0xFFFFFFFC);
    other.SetAlignment(2);
    other.SetSize(CSize(0x12345, 40));
    other.SetEditPos(7);
    other.SetPromptPos(9);
    const Bytes record = Written([&](CStream& s) { other.WriteStream(s); });
    EXPECT_EQ(Read(read, record), "");
    EXPECT_EQ(read.GetAlignment(), 2);
    EXPECT_EQ(read.GetSize(), CSize(0x2345, 40));
    EXPECT_EQ(read.GetEditPos(), 7);
    EXPECT_EQ(read.GetPromptPos(), 9);
    EXPECT_EQ(read.Item(0).GetFlags().value, 0x07FFEFFCu);
    EXPECT_EQ(Codes(read), u"q");
}

TEST(SCEntry, BadRecordsFailCleanly) {
    Bytes newer = kGoldenRecord;
    newer[0] = 0x01;
    CSCEntry entry = Chars(u"kept");
    EXPECT_EQ(Read(entry, newer),
              "Invalid object version found.  Object=[CSCEntry], version found=1.01, max "
              "supported version=1.00");
    EXPECT_EQ(Codes(entry), u"kept");

    // Every truncated prefix throws and leaves the paragraph as it was.
    for (size_t n = 0; n < kGoldenRecord.size(); ++n) {
        const Bytes prefix(kGoldenRecord.begin(), kGoldenRecord.begin() + static_cast<long>(n));
        EXPECT_NE(Read(entry, prefix), "") << n;
        EXPECT_EQ(Codes(entry), u"kept") << n;
    }

    // A count the bytes left cannot hold (6 bytes at least an item) is refused before
    // anything is made for it.
    for (uint32_t count : {4u, 0x10000000u, 0xFFFFFFFFu}) {
        Bytes huge(kGoldenRecord.begin(), kGoldenRecord.begin() + 20);
        PutU32(huge, count);
        huge.insert(huge.end(), kGoldenRecord.begin() + 24, kGoldenRecord.end());
        EXPECT_NE(Read(entry, huge), "") << count;
    }
    EXPECT_EQ(Codes(entry), u"kept");
}

} // namespace
