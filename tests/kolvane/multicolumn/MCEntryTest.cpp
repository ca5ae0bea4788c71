/*
 * Exercises one line of multi-column text: a row of items, each a character, a control character
 * or a control string, together with alignment, size, lock and a flag for pending Thai processing.
 * MakeEntry builds lines from a short notation in which [F102] is a control character and
 * {F300Anna} a control string. The lines are then edited, streamed, wrapped, turned into plain
 * text and searched for controls. The reader takes record versions 256 and 257 and the writer
 * gives 257.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kolvane/MCCharClasses.h"
#include "kolvane/MCEntry.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

StringW Padded(const CMCEntry& entry, int withReturns) {
    StringW out;
    entry.GetAsPaddedString(out, withReturns);
    return out;
}

StringW Simple(const CMCEntry& entry, int withReturns) {
    StringW out;
    entry.GetAsSimpleString(out, withReturns);
    return out;
}

CMCEntry ReadEntry(const Bytes& bytes) {
    CMCEntry entry;
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    entry.ReadStream(stream);
    return entry;
}

// Alignment 1, size 100 x 20, locked, a bold "a" and the shot number 7.
CMCEntry ShotEntry() {
    CMCEntry entry = MakeEntry(u"a", MC_ITEM_BOLD);
    // The literal is split because a hexadecimal escape runs on as long as hexadecimal digits
    // follow; joined, the 7 would become part of the escape. Flags of 0 are enough, as the control
    // and string bits follow from the contents.
    entry.InsertItem(1, __mc_item_flags(0),
                     u"\xF302\x0001"
                     u"7");
    entry.SetAlignment(1);
    entry.SetSize(CSize(100, 20));
    entry.SetLockState(1);
    return entry;
}

// After the version come three four-byte fields, the second of them the size as two 16-bit values,
// 0x64 and 0x14. The item count 2 follows. The bold "a" takes six bytes, flags and character; the
// string has its flags, a length of 3 and then three units, 38 bytes in all.
const Bytes kShotEntryRecord = {0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00,
                                0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                0x04, 0x00, 0x00, 0x00, 0x61, 0x00, 0x03, 0x00, 0x00, 0x00,
                                0x03, 0x00, 0x02, 0xF3, 0x01, 0x00, 0x37, 0x00};

} // namespace

TEST(MCEntry, ShotEntryRecordIsExactAndReadsBackEqual) {
    const CMCEntry entry = ShotEntry();
    ASSERT_EQ(Written([&](CStream& s) { entry.WriteStream(s); }), kShotEntryRecord);
    const CMCEntry back = ReadEntry(kShotEntryRecord);
    EXPECT_EQ(back.GetAlignment(), 1);
    EXPECT_EQ(back.GetSize(), CSize(100, 20));
    EXPECT_TRUE(back.IsLocked());
    ASSERT_EQ(back.GetCharCount(), 2);
    EXPECT_EQ(back.Item(0).GetFlags().value, MC_ITEM_BOLD);
    EXPECT_EQ(back.Item(0).GetChar(), u'a');
    EXPECT_EQ(back.Item(1).GetFlags().value, MC_ITEM_CONTROL | MC_ITEM_STRING);
    EXPECT_EQ(std::u16string(back.Item(1).GetString()), u"\xF302\x0001"
                                                        u"7");
    EXPECT_EQ(Str(back.GetShotNoString()), u"7");
    // Writing the line that was read must give the same bytes again, so nothing is lost or added
    // on the way.
    EXPECT_EQ(Written([&](CStream& s) { back.WriteStream(s); }), kShotEntryRecord);
}

TEST(MCEntry, EveryCutOfTheRecordFailsAndAnOverlongCountIsRefusedBeforeReading) {
    // Tries lengths 0 to 37; only the whole 38 bytes may pass as a record.
    for (size_t n = 0; n < kShotEntryRecord.size(); ++n) {
        const Bytes cut(kShotEntryRecord.begin(), kShotEntryRecord.begin() + static_cast<long>(n));
        EXPECT_NE(ReadError(cut, [](CStream& s) { CMCEntry().ReadStream(s); }), "") << n;
    }
    Bytes huge = {0x01, 0x01, 0, 0};
    for (int i = 0; i < 3; ++i)
        PutU32(huge, 0);
    // A reader that took this count as the signed value -1 could loop zero times and report an
    // empty line without an error.
    PutU32(huge, 0xFFFFFFFF);
    EXPECT_NE(ReadError(huge, [](CStream& s) { CMCEntry().ReadStream(s); }), "");
}

TEST(MCEntry, VersionsAndItemForms) {
    // Version 258 is refused and the entry keeps what it held.
    CMCEntry entry = ShotEntry();
    Bytes newer = kShotEntryRecord;
    // The version becomes 0x0102, which the message shows as 1.02.
    newer[0] = 0x02;
    EXPECT_EQ(ReadError(newer, [&](CStream& s) { entry.ReadStream(s); }),
              "Invalid object version found.  Object=[CMCEntry], version found=1.02, max "
              "supported version=1.01");
    EXPECT_EQ(entry.GetCharCount(), 2);
    EXPECT_TRUE(entry.IsLocked());

    // Version 257: the stored flags lose the bits streams never carry; U+0000 and U+FFFF
    // carry their extra word.
    Bytes v257;
    PutU32(v257, 257);
    for (int i = 0; i < 3; ++i)
        PutU32(v257, 0);
    PutU32(v257, 3);
    // Only the 4, which is bold, and italic survive out of this value; the bits in 0xF8001000 are
    // masked off.
    PutU32(v257, 0xF8001004 | MC_ITEM_ITALIC);
    PutU16(v257, u'x');
    PutU32(v257, 0);
    PutU16(v257, 0xFFFF);
    PutU16(v257, 0x1234);
    PutU32(v257, 0);
    PutU16(v257, 0x0000);
    PutU16(v257, 0x5678);
    const CMCEntry read257 = ReadEntry(v257);
    ASSERT_EQ(read257.GetCharCount(), 3);
    EXPECT_EQ(read257.Item(0).GetFlags().value, MC_ITEM_BOLD | MC_ITEM_ITALIC);
    EXPECT_EQ(read257.Item(1).GetExtra(), 0x1234);
    EXPECT_EQ(read257.Item(2).GetExtra(), 0x5678);
    // Sizes match because masking changes flag values but not their width: 20 header bytes, 6 for
    // "x" and 8 for each of the two items with an extra word make 42.
    EXPECT_EQ(Written([&](CStream& s) { read257.WriteStream(s); }).size(), v257.size());

    // Version 256: 8-byte items; one marked as a string reads as its character.
    Bytes v256;
    PutU32(v256, 256);
    for (int i = 0; i < 3; ++i)
        PutU32(v256, 0);
    PutU32(v256, 2);
    PutU32(v256, MC_ITEM_UNDERLINE);
    PutU16(v256, u'q');
    PutU16(v256, 7);
    // In this version no string can follow the item, so the string bit has to be dropped;
    // otherwise the item would claim text it does not have. Bold is kept.
    PutU32(v256, MC_ITEM_STRING | MC_ITEM_BOLD);
    PutU16(v256, u'r');
    PutU16(v256, 0);
    EXPECT_EQ(v256.size(), 20u + 2 * 8);
    const CMCEntry read256 = ReadEntry(v256);
    ASSERT_EQ(read256.GetCharCount(), 2);
    EXPECT_EQ(read256.Item(0).GetChar(), u'q');
    EXPECT_EQ(read256.Item(0).GetExtra(), 7);
    EXPECT_FALSE(read256.Item(1).IsString());
    EXPECT_EQ(read256.Item(1).GetChar(), u'r');
    EXPECT_TRUE(read256.Item(1).GetFlags().IsBold());
}

TEST(MCEntry, NewEntryAndItemFlags) {
    CMCEntry entry;
    EXPECT_EQ(entry.GetHeight(), 12);
    EXPECT_TRUE(entry.IsEmpty());
    EXPECT_TRUE(entry.IsBlankLine());
    EXPECT_FALSE(entry.ForceBreakAfter());
    EXPECT_FALSE(entry.ForceBreakBefore());
    EXPECT_EQ(entry.GetAutomationEventOffset(), -1);
    EXPECT_TRUE(entry.NeedsThaiProcessing());

    // The control bit is set from the character, and the boxed bit is not kept on this control,
    // while bold is.
    entry.InsertItem(0, __mc_item_flags(MC_ITEM_BOXED | MC_ITEM_BOLD), WCHAR(0xF100));
    EXPECT_EQ(entry.Item(0).GetFlags().value, MC_ITEM_CONTROL | MC_ITEM_BOLD);
    // Asked for as a control string, a plain "a" ends up with no flags at all. It goes in front,
    // so the control moves to position 1.
    entry.InsertItem(0, __mc_item_flags(MC_ITEM_CONTROL | MC_ITEM_STRING), WCHAR('a'));
    EXPECT_EQ(entry.Item(0).GetFlags().value, 0u);
    // A position past the end pads with empty items.
    entry.InsertItem(4, __mc_item_flags(0), WCHAR('z'));
    // The line held two items, so inserting at 4 fills positions 2 and 3 with empty ones and makes
    // five.
    ASSERT_EQ(entry.GetCharCount(), 5);
    EXPECT_EQ(entry.Item(2).GetChar(), 0);
    EXPECT_EQ(entry.Item(2).GetFlags().value, 0u);

    CMCEntry empty;
    // Cleared first to show that appending a hard return does not ask for Thai processing again.
    empty.ProcessedForThai();
    empty.AppendHardReturn();
    EXPECT_EQ(empty.Item(0).GetFlags().value, MC_ITEM_CONTROL);
    EXPECT_FALSE(empty.NeedsThaiProcessing());
    CMCEntry presenter = MakeEntry(u"{F300Anna}", MC_ITEM_ITALIC);
    presenter.AppendHardReturn();
    // The hard return takes its style, here italic, from the item before it; on the empty line
    // above it had only the control bit.
    EXPECT_EQ(presenter.Item(1).GetFlags().value, MC_ITEM_CONTROL | MC_ITEM_ITALIC);
    EXPECT_TRUE(presenter.ForceBreakAfter());

    // Copies: the copy constructor sets the Thai flag; assignment keeps the target's.
    CMCEntry processed = MakeEntry(u"ab");
    processed.ProcessedForThai();
    EXPECT_TRUE(CMCEntry(processed).NeedsThaiProcessing());
    CMCEntry target;
    target.ProcessedForThai();
    target = processed;
    EXPECT_FALSE(target.NeedsThaiProcessing());
    EXPECT_EQ(target.GetCharCount(), 2);
}

TEST(MCEntry, MovedItemsAndReset) {
    // An empty line takes the array whole and hands its own storage back; a line with items
    // appends them. Either way the array is left empty.
    CMCEntry line = MakeEntry(u"zz");
    line.Reset();
    CMCItemArray run = MakeEntry(u"ab{F300Anna}").GetArray();
    // Both addresses are noted before the move. Finding them again in the line shows that neither
    // the array nor the string was copied.
    const CMCItem* storage = run.GetData();
    const WCHAR* name = run[2].GetString();
    // Clears the flag, so that the check below shows AppendData setting it again for the new
    // items.
    line.ProcessedForThai();
    line.AppendData(std::move(run));
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_EQ(line.GetArray().GetData(), storage);
    EXPECT_EQ(line.Item(2).GetString(), name);
    EXPECT_TRUE(line.NeedsThaiProcessing());
    // The array can be filled again after it has been moved from.
    run.Add(CMCItem(__mc_item_flags(), u'c'));
    line.AppendData(std::move(run));
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_EQ(Codes(line.GetArray()), u"ab[F300]c");

    // Reset gives a new line's state whatever the line held.
    line.SetAlignment(2);
    line.SetSize(CSize(40, 20));
    line.SetLockState(1);
    line.ProcessedForThai();
    line.Reset();
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(line.GetAlignment(), 0);
    EXPECT_EQ(line.GetSize(), CSize(0, 0));
    EXPECT_EQ(line.GetHeight(), 12);
    EXPECT_FALSE(line.IsLocked());
    EXPECT_TRUE(line.NeedsThaiProcessing());
}

TEST(MCEntry, WrappableChunks) {
    struct Case {
        std::u16string line;
        std::u16string movedFromEnd;
        std::u16string left;
        std::u16string firstChunk;
    } cases[] = {
        {u"ab cd", u"cd", u"ab ", u"ab "},
        {u"abcd", u"abcd", u"", u"abcd"},
        {u"a", u"", u"a", u"a"},
        {u"", u"untouched", u"", u""},
    };
    for (const Case& c : cases) {
        CMCEntry entry = MakeEntry(c.line);
        CMCItemArray out;
        // Has to run while the line is whole, since RemoveWrappableChunkFromEnd takes items out of
        // it.
        entry.GetFirstWrappableSection(out);
        EXPECT_EQ(Codes(out), c.firstChunk) << std::string(c.line.begin(), c.line.end());
        out.RemoveAll();
        // The "?" tells two outcomes apart: a single item stays in the line and the output is
        // emptied, while an empty line leaves the output untouched.
        out.Add(CMCItem(__mc_item_flags(0), WCHAR('?')));
        entry.RemoveWrappableChunkFromEnd(out);
        if (c.movedFromEnd == u"untouched")
            EXPECT_EQ(Codes(out), u"?");
        else
            EXPECT_EQ(Codes(out), c.movedFromEnd);
        EXPECT_EQ(Codes(entry.GetArray()), c.left);
    }
    // A leading shot lock and line code are passed over by the break-before test.
    EXPECT_TRUE(MakeEntry(u"[F102]{F301x}{F300Ann}").ForceBreakBefore());
    EXPECT_FALSE(MakeEntry(u"[F102]abc").ForceBreakBefore());
}

TEST(MCEntry, PlainTextWordsAndShotNumbers) {
    // F102 stands between words and F100 ends the line. The padded form gives a space for each, or
    // "\r\n" for F100 when returns are wanted; the simple form leaves F102 out.
    const CMCEntry line = MakeEntry(u"a[F102]b[F100]");
    EXPECT_EQ(Str(Padded(line, 0)), u"a b ");
    EXPECT_EQ(Str(Padded(line, 1)), u"a b\r\n");
    EXPECT_EQ(Str(Simple(line, 1)), u"ab\r\n");
    EXPECT_EQ(Str(Simple(line, 0)), u"ab");

    CArray<StringW, const WCHAR*> words;
    MakeEntry(u"don't stop").ConvertToWordsArray(words);
    ASSERT_EQ(words.GetSize(), 2);
    // The apostrophe is dropped without splitting the word.
    EXPECT_EQ(Str(words[0]), u"dont");
    EXPECT_EQ(Str(words[1]), u"stop");

    // An unlocked line has no shot number. On a locked one it comes from an F302 string, behind
    // the U+0001 mark, or else from the text; "!!" stands for a number that is missing or lacks
    // its mark.
    struct Case {
        std::u16string line;
        int locked;
        std::u16string shot;
    } cases[] = {
        {u"12a", 0, u""},          {u"12a", 1, u"12a"},      {u"", 1, u"!!"},
        {u"x{F302\\17}", 1, u"7"}, {u"x{F302-7}", 1, u"!!"},
    };
    for (const Case& c : cases) {
        CMCEntry entry = MakeEntry(c.line);
        entry.SetLockState(c.locked);
        EXPECT_EQ(Str(entry.GetShotNoString()), c.shot);
    }

    StringW camera = u"old", position = u"old";
    // Without a camera control the call returns 0 and leaves the caller's camera text alone.
    EXPECT_EQ(MakeEntry(u"abc").GetCameraControlInfo(camera, position), 0);
    EXPECT_EQ(Str(camera), u"old");
    // The text is split at line breaks: the first part is the camera, the second the position, and
    // anything further is ignored.
    ASSERT_EQ(MakeEntry(u"{F320Cam 2\\nLeft\\nmore}").GetCameraControlInfo(camera, position), 1);
    EXPECT_EQ(Str(camera), u"Cam 2");
    EXPECT_EQ(Str(position), u"Left");
}

TEST(MCEntry, ControlQueries) {
    const CMCEntry entry = MakeEntry(u"{F305cg}ab[F102]{F306user}");
    // ContainsControl finds a code in either form, while the two calls below it each look at one
    // form only.
    EXPECT_TRUE(entry.ContainsControl(0xF102));
    EXPECT_TRUE(entry.ContainsControl(0xF305));
    EXPECT_TRUE(entry.ContainsControlChar(0xF102));
    EXPECT_FALSE(entry.ContainsControlChar(0xF305));
    EXPECT_TRUE(entry.ContainsControlString(0xF305));
    EXPECT_FALSE(entry.ContainsControlString(0xF102));
    EXPECT_TRUE(entry.LocksOtherColumns());
    // The result is an item index. F305, a, b and F102 are items 0 to 3, so F306 at 4 is the first
    // automation event and F305 does not count as one.
    EXPECT_EQ(entry.GetAutomationEventOffset(), 4);
    EXPECT_FALSE(MakeEntry(u"  [F100]").ContainsAutomationControl());
    EXPECT_TRUE(MakeEntry(u"  [F100]").IsBlankLine());
    // Spaces and F100 leave a line blank, but F101 does not.
    EXPECT_FALSE(MakeEntry(u" [F101]").IsBlankLine());
    __mc_item_flags top;
    EXPECT_EQ(MakeEntry(u"b", MC_ITEM_INVERSE).GetColumnTopState(top), 1);
    EXPECT_EQ(top.value, MC_ITEM_INVERSE);
}

TEST(MCEntry, SearchTextMatchesUserEventData) {
    CUserTextEvent event;
    event.InitNewEvent(u"Profile", u"Style");
    CArray<StringW, const WCHAR*> values;
    values.Add(u"Weather map");
    event.SetFieldDataArray(values);
    // The control string is the code F306 followed directly by the event's data, which is where
    // the search looks.
    std::u16string control = u"\xF306";
    control += Str(event.GetData());

    CMCEntry entry = MakeEntry(u"a[F103]b");
    entry.InsertItem(entry.GetCharCount(), __mc_item_flags(0), control.c_str());
    entry.AppendHardReturn();
    StringW out;
    bool found = false;
    CArray<int, int> hits;
    // The search ignores letter case: "weather" is found in "Weather map", although that text does
    // not appear in the padded output.
    entry.GetAsPaddedStringAndMatchAC(out, u"weather", found, hits, 0);
    EXPECT_EQ(Str(out), u"ab \r\n");
    EXPECT_TRUE(found);
    ASSERT_EQ(hits.GetSize(), 1);
    // Items a, F103, b and the event have indexes 0 to 3, so the hit names the event's item. In
    // the text its space is at position 2, since F103 adds nothing there.
    EXPECT_EQ(hits[0], 3);

    // Flag, hits and text are cleared by the caller, so that nothing checked below can be left
    // over from the first search.
    found = false;
    hits.RemoveAll();
    out.Empty();
    entry.GetAsPaddedStringAndMatchAC(out, u"sunshine", found, hits, 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(hits.GetSize(), 0);
}
