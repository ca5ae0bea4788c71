/*
 * Checks a map from single UTF-16 units to replacement strings: its conversion of text, its sorted
 * entries and its record. Entries are kept in key order whatever the order of adding, and Entries
 * reads them out through Get for comparison. Reading a record and assigning another map both add
 * to what the target holds, so a caller who wants a replacement has to call RemoveAll first.
 */
#include "kolvane/UnicodeToStringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kolvane/scripts/support/ScriptRecordTests.h"

namespace {

// The version word 256 comes first and the entry count is in bytes 6 and 7. Each entry is the
// unit, a length and the replacement as UTF-16: 0xE9, 2, then "e'".
const Bytes kAccentRecord = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                             0xE9, 0x00, 0x02, 0x00, 0x65, 0x00, 0x27, 0x00};

Bytes Written(const CUnicodeToStringMap& map) {
    return ::Written([&](CStream& s) { map.WriteStream(s); });
}

std::string ReadInto(CUnicodeToStringMap& map, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { map.ReadStream(s); });
}

// Every entry as Get gives it.
std::vector<std::pair<unsigned short, std::string>> Entries(const CUnicodeToStringMap& map) {
    std::vector<std::pair<unsigned short, std::string>> entries;
    for (int i = 0; i < map.GetSize(); ++i) {
        unsigned short ch = 0;
        StringA s;
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(map.Get(i, ch, s), 1) << i;
        entries.emplace_back(ch, std::string(static_cast<const char*>(s)));
    }
    return entries;
}

using EntryList = std::vector<std::pair<unsigned short, std::string>>;

class UnicodeToStringMapTest : public ::testing::Test {
protected:
    PinnedAnsiCodePage codePage;
};

} // namespace

TEST_F(UnicodeToStringMapTest, Convert) {
    CUnicodeToStringMap map;
    map.Add(0x00E9, "e'");
    StringW text(u"caf\u00E9!");
    // Convert returns the enable value, not a number of replacements: 0 here with the text left
    // alone, and 5 below for a single replaced unit.
    EXPECT_EQ(map.Convert(text), 0);
    EXPECT_EQ(Str(text), u"caf\u00E9!");

    map.Enable(1);
    EXPECT_EQ(map.Convert(text), 1);
    EXPECT_EQ(Str(text), u"cafe'!");

    // Replacements come from the ANSI code page.
    map.Add(0x20AC, "\x80uro");
    map.Enable(5);
    StringW price(u"5\u20AC");
    EXPECT_EQ(map.Convert(price), 5);
    // The replacement begins with the very unit that was replaced, so inserted text is not
    // converted again.
    EXPECT_EQ(Str(price), u"5\u20ACuro");
}

TEST_F(UnicodeToStringMapTest, KeysStayInOrder) {
    CUnicodeToStringMap map;
    EXPECT_EQ(map.FindIns('A'), 0);
    EXPECT_EQ(map.Add('M', "m"), 1);
    EXPECT_EQ(map.Add('C', "c"), 2);
    EXPECT_EQ(map.Add('A', "first"), 3);
    // Adding a key twice gives a second entry instead of overwriting the first, and both entries
    // then show the newer text.
    EXPECT_EQ(map.Add('A', "second"), 4);
    EXPECT_EQ(Entries(map), (EntryList{{'A', "second"}, {'A', "second"}, {'C', "c"}, {'M', "m"}}));
    // FindIns gives the position that keeps the order: after the two entries for A and before C,
    // or the size when the key is above all others.
    EXPECT_EQ(map.FindIns('B'), 2);
    EXPECT_EQ(map.FindIns('Z'), 4);

    StringA found = "untouched";
    EXPECT_EQ(map.Find('Z', found), 0);
    EXPECT_EQ(map.Find('B', found), 0);
    EXPECT_STREQ(found, "untouched");
    EXPECT_EQ(map.Find('C', found), 1);
    EXPECT_STREQ(found, "c");

    // Outside the keys Get answers 0 with its outputs untouched and Del changes nothing.
    unsigned short ch = 0x1234;
    StringA s = "kept";
    for (int index : {-1, 4, 99}) {
        EXPECT_EQ(map.Get(index, ch, s), 0) << index;
        // Del returns the number of entries left, so an unchanged 4 means nothing was removed.
        EXPECT_EQ(map.Del(index), 4) << index;
    }
    EXPECT_EQ(ch, 0x1234);
    EXPECT_STREQ(s, "kept");

    // A deleted unit is no longer found; the enable flag outlives RemoveAll.
    EXPECT_EQ(map.Del(2), 3);
    EXPECT_EQ(map.Find('C', found), 0);
    map.Enable(1);
    map.RemoveAll();
    EXPECT_EQ(map.GetSize(), 0);
    EXPECT_EQ(map.Enabled(), 1);
}

TEST_F(UnicodeToStringMapTest, Records) {
    CUnicodeToStringMap map;
    map.Enable(1);
    map.Add(0x00E9, "e'");
    EXPECT_EQ(Written(map), kAccentRecord);

    // The version word is not looked at.
    Bytes version300 = kAccentRecord;
    // 0x012C is 300. The map reads it all the same and writes 256 again.
    version300[0] = 0x2C;
    CUnicodeToStringMap read;
    ASSERT_EQ(ReadInto(read, version300), "");
    EXPECT_EQ(read.Enabled(), 1);
    EXPECT_EQ(Written(read), kAccentRecord);

    // Reading adds to what the map holds.
    CUnicodeToStringMap more;
    more.Add('a', "A");
    ASSERT_EQ(ReadInto(more, kAccentRecord), "");
    EXPECT_EQ(Entries(more), (EntryList{{'a', "A"}, {0x00E9, "e'"}}));

    // A failed read changes nothing: every prefix, and a count the record cannot hold.
    Bytes tooMany = kAccentRecord;
    // Announces 65535 entries where the bytes of one follow.
    tooMany[6] = 0xFF;
    tooMany[7] = 0xFF;
    CUnicodeToStringMap target;
    // An entry held beforehand shows that a failed read neither clears the map nor leaves part of
    // the record in it.
    target.Add('x', "y");
    const Bytes before = Written(target);
    EXPECT_NE(ReadInto(target, tooMany), "");
    EXPECT_EQ(ShortestPrefixThatReads(kAccentRecord, [&](CStream& s) { target.ReadStream(s); }),
              -1);
    EXPECT_EQ(Written(target), before);
}

TEST_F(UnicodeToStringMapTest, CopiesAddToTheTarget) {
    CUnicodeToStringMap source;
    source.Enable(1);
    source.Add('b', "B");
    source.Add('a', "A");

    CUnicodeToStringMap copy(source);
    EXPECT_EQ(Written(copy), Written(source));

    CUnicodeToStringMap target;
    target.Add('c', "C");
    // The enable flag is taken from the source, while the entry for c stays and the two new ones
    // are sorted in before it.
    target = source;
    EXPECT_EQ(target.Enabled(), 1);
    EXPECT_EQ(Entries(target), (EntryList{{'a', "A"}, {'b', "B"}, {'c', "C"}}));

    // Assigning a map to itself changes nothing.
    auto& self = target;
    // Since assignment adds, copying a map onto itself without a check would double its three
    // entries.
    target = self;
    EXPECT_EQ(Entries(target), (EntryList{{'a', "A"}, {'b', "B"}, {'c', "C"}}));
}
