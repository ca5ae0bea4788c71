/*
 * Checks a colour table through its getters, its binary record and its storage in a config store.
 * The record is 64 little-endian words: a version, two header words, the background, three
 * palettes of 16 entries and twelve single colours. Since it carries every colour but neither the
 * name nor the log target, comparing two records compares whole tables. Tests that ask which
 * entries a call leaves alone start from Distinct, a table whose colours all differ. Defaults come
 * in a light and a dark form, which a stream load ignores but a config load brings about by
 * exchanging two colours.
 */
#include "kolvane/TextColourTable.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Gdi.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "tavrel/LogTarget.h"

namespace {

// Reads four bytes, lowest first, so 05 01 00 00 gives 261. The last byte is widened before the
// shift because 0x80 or more moved up by 24 bits would not fit a signed int.
uint32_t U32At(const Bytes& b, size_t offset) {
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | uint32_t(b[offset + 3]) << 24;
}

// Overwrites four bytes in place without changing the length; the tests use it to give a record
// another version.
void SetU32At(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Checks that saving succeeds as well, so no caller compares a record that failed to write.
Bytes Record(const CTextColourTable& table) {
    return Written([&](CStream& s) { EXPECT_TRUE(table.SaveToStream(s).Success()); });
}

// A table whose every colour differs from the defaults and from each other.
CTextColourTable Distinct() {
    CTextColourTable table;
    Bytes b;
    PutU32(b, 261);
    // The 63 words are the two header words and 61 colours. Word 1 is 0x00100001, so the header
    // words of this table are not zero either, and the background is 0x00100003.
    for (uint32_t i = 1; i <= 63; ++i)
        PutU32(b, 0x00100000u + i);
    CMemoryStream s(b.data(), static_cast<int>(b.size()));
    table.LoadFromStream(s, 0);
    return table;
}

// Gives an empty string on success and the reader's message otherwise. The table is passed in so
// that the caller can see what a failed load left in it.
std::string LoadError(const Bytes& bytes, CTextColourTable& table, int dark = 0) {
    return ReadError(bytes, [&](CStream& s) { table.LoadFromStream(s, dark); });
}

} // namespace

TEST(TextColourTable, NewTableIsAllZero) {
    CTextColourTable table;
    EXPECT_TRUE(Str(table.GetName()).empty());
    EXPECT_EQ(table.GetLogTarget(), nullptr);
    EXPECT_EQ(table.GetHeaderWords(), 0u);
    Bytes b = Record(table);
    ASSERT_EQ(b.size(), 256u);
    // Even an empty table writes the current version, 261.
    EXPECT_EQ(U32At(b, 0), 261u);
    for (size_t offset = 4; offset < 256; offset += 4)
        EXPECT_EQ(U32At(b, offset), 0u) << offset;
}

TEST(TextColourTable, LightDefaultsAsStored) {
    CTextColourTable table;
    table.InitDefaultValues(0);
    Bytes b = Record(table);
    ASSERT_EQ(b.size(), 256u);
    // Version 261 is 0x0105, followed by two header words of zero and a white background.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16),
              (Bytes{0x05, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00}));
    // The first five text colours are black, red, green, blue and yellow; the red part is the
    // first byte of each word.
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 36),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
                     0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
    // Entries 5 to 15 keep their values: 0 in a new table.
    for (size_t offset = 36; offset < 80; offset += 4)
        EXPECT_EQ(U32At(b, offset), 0u) << offset;
    // The two edge palettes start 64 bytes apart, the size of 16 entries. Only their first five
    // entries get a default, white like the background.
    for (size_t palette : {80u, 144u}) {
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(U32At(b, palette + 4 * i), i < 5 ? 0x00FFFFFFu : 0u) << palette << " " << i;
    }
    // The last 48 bytes are the twelve single colours, in record order.
    EXPECT_EQ(Bytes(b.begin() + 208, b.end()),
              (Bytes{0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xC0, 0xC0, 0xC0, 0x00,
                     0x40, 0x80, 0x80, 0x00, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                     0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                     0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00}));

    // The getters name the same slots.
    EXPECT_EQ(table.GetEndLineColour(), RGB(255, 0, 255));
    EXPECT_EQ(table.GetHitTextColour(), RGB(255, 0, 255));
    EXPECT_EQ(table.GetURLTextColour(), RGB(255, 0, 255));
    EXPECT_EQ(table.GetShotLockColour(), RGB(0, 255, 255));
    EXPECT_EQ(table.GetSelectionColour(), RGB(192, 192, 192));
    // A colour value has blue in the high byte and red in the low one, so bytes 40 80 80 in the
    // record read as 0x808040.
    EXPECT_EQ(table.GetNotCaptionedColour(), 0x808040u);
    EXPECT_EQ(table.GetNotPromptedColour(), 0x0080FFu);
    EXPECT_EQ(table.GetPresenterTextColour(), RGB(255, 255, 0));
    EXPECT_EQ(table.GetPresenterBoxColour(), RGB(255, 255, 0));
    EXPECT_EQ(table.GetSpellingErrorColour(), RGB(255, 0, 0));
    EXPECT_EQ(table.GetHighlightBoxColour(), RGB(0, 0, 255));
    EXPECT_EQ(table.GetStyleGuideWordColour(), RGB(0, 255, 0));
}

TEST(TextColourTable, DarkDefaultsExchangeBackgroundAndMainText) {
    CTextColourTable light;
    light.InitDefaultValues(0);
    // Starting from distinct colours shows which entries the defaults write and which they leave,
    // which a new table full of zeros could not.
    CTextColourTable dark = Distinct();
    dark.InitDefaultValues(1);
    EXPECT_EQ(dark.GetBackground(), 0u);
    EXPECT_EQ(dark.GetText(0), 0xFFFFFFu);
    // The edges take the colour of the background, so they turn black with it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dark.GetLeadingEdge(i), 0u);
        EXPECT_EQ(dark.GetTrailingEdge(i), 0u);
    }
    // Entries 5 to 15 kept what the table held.
    EXPECT_EQ(dark.GetText(5), Distinct().GetText(5));
    EXPECT_EQ(dark.GetTrailingEdge(15), Distinct().GetTrailingEdge(15));
    // Only text entry 0 trades places with the background; the four coloured entries are the same
    // in both forms.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(dark.GetText(i), light.GetText(i));
    EXPECT_EQ(dark.GetSelectionColour(), light.GetSelectionColour());
}

TEST(TextColourTable, NamedDefaultsSetHeaderWordsAndLogTarget) {
    CLogTarget log;
    CTextColourTable table;
    // The 64-bit value packs two words: the low half, 5, is the page set, and the high half is 2.
    // In the record the low half comes first, at offset 4.
    table.InitDefaultValues(u"Studio", 0x0000000200000005ull, 1, &log);
    EXPECT_EQ(Str(table.GetName()), u"Studio");
    EXPECT_EQ(table.GetPageSet(), 5u);
    EXPECT_EQ(table.GetHeaderWords(), 0x0000000200000005ull);
    EXPECT_EQ(table.GetLogTarget(), &log);
    EXPECT_EQ(table.GetBackground(), 0u);
    Bytes b = Record(table);
    EXPECT_EQ(U32At(b, 4), 5u);
    EXPECT_EQ(U32At(b, 8), 2u);
}

TEST(TextColourTable, RecordRoundTripsWithoutExchange) {
    CTextColourTable source = Distinct();
    // Makes the table look dark, with white text on black. Loading it with either value of the
    // flag must give the same bytes back, as the stream reader never turns a table round.
    source.SetBackgroundAndMainTextColour(0, 0xFFFFFF);
    Bytes b = Record(source);
    for (int dark : {0, 1}) {
        CTextColourTable back;
        EXPECT_EQ(LoadError(b, back, dark), "");
        EXPECT_EQ(Record(back), b) << dark;
    }
}

TEST(TextColourTable, OlderRecordsKeepDefaultsOfLaterFields) {
    CTextColourTable source = Distinct();
    Bytes full = Record(source);
    // Each version adds the fields after its predecessor's end.
    const struct {
        // Sizes include the version word. The 236 bytes of version 257 end after the seventh
        // single colour; 258 adds two colours, and each later version adds one.
        uint32_t version;
        size_t size;
    } versions[] = {{257, 236}, {258, 244}, {259, 248}, {260, 252}, {261, 256}};
    CTextColourTable defaults;
    defaults.InitDefaultValues(0);
    for (const auto& v : versions) {
        // Cutting the full record and changing its version gives a valid record of the older
        // version, because fields were only added at the end.
        Bytes b(full.begin(), full.begin() + static_cast<long>(v.size));
        SetU32At(b, 0, v.version);
        CTextColourTable table;
        ASSERT_EQ(LoadError(b, table), "") << v.version;
        // This colour belongs to the part that all five versions carry, so it must always come
        // from the record.
        EXPECT_EQ(table.GetURLTextColour(), source.GetURLTextColour());
        EXPECT_EQ(table.GetPresenterTextColour(), v.version >= 258
                                                      ? source.GetPresenterTextColour()
                                                      : defaults.GetPresenterTextColour());
        EXPECT_EQ(table.GetPresenterBoxColour(), v.version >= 258
                                                     ? source.GetPresenterBoxColour()
                                                     : defaults.GetPresenterBoxColour());
        EXPECT_EQ(table.GetSpellingErrorColour(), v.version >= 259
                                                      ? source.GetSpellingErrorColour()
                                                      : defaults.GetSpellingErrorColour());
        EXPECT_EQ(table.GetHighlightBoxColour(), v.version >= 260
                                                     ? source.GetHighlightBoxColour()
                                                     : defaults.GetHighlightBoxColour());
        EXPECT_EQ(table.GetStyleGuideWordColour(), v.version >= 261
                                                       ? source.GetStyleGuideWordColour()
                                                       : defaults.GetStyleGuideWordColour());
    }
}

TEST(TextColourTable, RefusesUnknownVersionsAndTruncatedRecords) {
    Bytes full = Record(Distinct());
    // 256 lies just below the oldest version that is read and 262 just above the newest.
    for (uint32_t version : {0u, 256u, 262u}) {
        Bytes b = full;
        SetU32At(b, 0, version);
        // The table holds other colours beforehand, so the white background must come from the
        // reader's own defaults.
        CTextColourTable table = Distinct();
        std::string error = LoadError(b, table);
        EXPECT_NE(error, "") << version;
        // The defaults are in place before the version is checked.
        EXPECT_EQ(table.GetBackground(), 0xFFFFFFu);
        EXPECT_EQ(table.GetText(1), RGB(255, 0, 0));
    }
    Bytes b = full;
    SetU32At(b, 0, 262);
    CTextColourTable table;
    // The message prints the high and low byte of the version, so 262, which is 0x0106, becomes
    // 1.06.
    EXPECT_EQ(LoadError(b, table), "Invalid object version found.  Object=[CTextColourTable], "
                                   "version found=1.06, max supported version=1.05");

    // The same 236 bytes are too short as version 261 but complete as 257, so the version decides
    // how much must follow. Both records are therefore cut at every shorter length.
    Bytes old(full.begin(), full.begin() + 236);
    SetU32At(old, 0, 257);
    for (const Bytes* record : {&full, &old}) {
        for (size_t n = 0; n < record->size(); ++n) {
            Bytes prefix(record->begin(), record->begin() + static_cast<long>(n));
            CTextColourTable t;
            EXPECT_NE(LoadError(prefix, t), "") << n;
        }
    }
}

TEST(TextColourTable, SaveToConfigStoresTypeTwoWithHeaderWords) {
    CountingConfigStore store;
    CTextColourTable table;
    table.InitDefaultValues(u"A colour table whose name is far too long", 0x0000000900000006ull, 0,
                            nullptr);
    ASSERT_TRUE(table.SaveToConfig(&store).GetCode() == rcSuccess);
    // The store files objects by type, and colour tables go under type 2.
    ASSERT_EQ(store.objects[2].size(), 1u);
    const auto& object = store.objects[2][0];
    // The stored name is cut to 31 characters.
    EXPECT_EQ(Narrow(object.header.name), std::string("A colour table whose name is fa"));
    EXPECT_TRUE(object.header.classId == GUID{});
    // The low half of the header words goes into the first user value and the high half into the
    // second. The record holds the same two words, so they are saved twice.
    EXPECT_EQ(object.header.userData1, 6u);
    EXPECT_EQ(object.header.userData2, 9u);
    EXPECT_EQ(Bytes(object.data.begin(), object.data.end()), Record(table));

    // A queued mirror creation is plain success to the caller; a failure comes back whole.
    store.saveAnswer = resultCode(rcMirrorCreationQueued);
    EXPECT_EQ(table.SaveToConfig(&store).GetCode(), rcSuccess);
    store.saveAnswer = resultCode(rcUnexpectedIOError, u"disk");
    resultCode failed = table.SaveToConfig(&store);
    // The extra text must come through with the code, not just the code.
    EXPECT_EQ(failed.GetCode(), rcUnexpectedIOError);
    EXPECT_EQ(Str(failed.GetExtraData()), u"disk");
}

TEST(TextColourTable, LoadFromConfigTakesHeaderWordsAndExchangesForLight) {
    CTextColourTable saved = Distinct();
    // These header words, 3 and 1, go into the record and must lose against the 12 and 34 put into
    // the object's header below.
    saved.InitDefaultValues(u"Night", 0x0000000100000003ull, 1, nullptr);
    // The header's words win over the record's.
    Bytes record = Record(saved);
    CountingConfigStore store;
    store.Put(2, "Night", std::string(record.begin(), record.end()));
    store.objects[2][0].header.userData1 = 12;
    store.objects[2][0].header.userData2 = 34;

    CLogTarget log;
    CTextColourTable light;
    // Begins with another name and a log target: the load must replace the name and keep the
    // target.
    light.InitDefaultValues(u"Old", 0, 1, &log);
    // The name is found whatever its case, and the table takes it as asked for, not as stored.
    EXPECT_EQ(light.LoadFromConfig(&store, u"night", 0), 1);
    EXPECT_EQ(Str(light.GetName()), u"night");
    EXPECT_EQ(light.GetHeaderWords(), (34ull << 32) | 12);
    EXPECT_EQ(light.GetLogTarget(), &log);
    // The stored table is dark, with white text on black, so loading it for light exchanges these
    // two colours.
    EXPECT_EQ(light.GetBackground(), 0xFFFFFFu);
    EXPECT_EQ(light.GetText(0), 0u);
    // Nothing else is exchanged: entry 7 comes straight from the record, and the leading edge
    // stays black.
    EXPECT_EQ(light.GetText(7), saved.GetText(7));
    EXPECT_EQ(light.GetLeadingEdge(0), 0u);

    CTextColourTable dark;
    // Loaded for dark, the stored colours already fit and stay as they are.
    EXPECT_EQ(dark.LoadFromConfig(&store, u"Night", 1), 1);
    EXPECT_EQ(dark.GetBackground(), 0u);
    EXPECT_EQ(dark.GetText(0), 0xFFFFFFu);
}

TEST(TextColourTable, LoadFromConfigOfAbsentOrDamagedObjects) {
    CountingConfigStore store;

    // The defaults leave the header words and palette entries 5 to 15 alone.
    CTextColourTable defaults = Distinct();
    // The state expected after a failed lookup: the dark defaults laid over what the table held,
    // header words included.
    defaults.InitDefaultValues(1);
    CTextColourTable table = Distinct();
    EXPECT_EQ(table.LoadFromConfig(&store, u"Missing", 1), 0);
    EXPECT_EQ(Record(table), Record(defaults));
    // A name is not taken over when no object was found for it.
    EXPECT_TRUE(Str(table.GetName()).empty());
    // A missing store or name is answered with 0, like an absent object.
    EXPECT_EQ(table.LoadFromConfig(nullptr, u"Missing", 1), 0);
    EXPECT_EQ(table.LoadFromConfig(&store, nullptr, 1), 0);

    // An error while the store looks up the object also gives 0, not an exception. The setting is
    // cleared afterwards so that it cannot affect later calls.
    store.failIndex = resultCode(rcConfigDatabaseCorrupt);
    EXPECT_EQ(table.LoadFromConfig(&store, u"Missing", 1), 0);
    store.failIndex = resultCode();

    // A damaged record lets the reader's exception through, the table holding defaults.
    Bytes record = Record(Distinct());
    // 300 is above the highest version that can be read. The second record has a good version but
    // ends after 100 bytes, within the second palette.
    SetU32At(record, 0, 300);
    CountingConfigStore damagedStore;
    damagedStore.Put(2, "Bad", std::string(record.begin(), record.end()));
    damagedStore.Put(2, "Short", std::string(record.begin(), record.begin() + 100));
    for (const WCHAR* name : {u"Bad", u"Short"}) {
        CTextColourTable damaged = Distinct();
        bool thrown = false;
        try {
            damaged.LoadFromConfig(&damagedStore, name, 1);
        } catch (CException* e) {
            // MFC exceptions are caught by pointer, and the handler must release them with Delete.
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
        // The first 100 bytes do contain text entry 1, at offset 20, yet the table shows its
        // default, so colours from a broken record are not kept.
        EXPECT_EQ(damaged.GetText(1), RGB(255, 0, 0));
        EXPECT_TRUE(Str(damaged.GetName()).empty());
    }
}

// The 16 entries are dealt out as one background and five colours for each of the three palettes.
TEST(TextColourTable, PromptDibColours) {
    COLORREF dib[16];
    for (int i = 0; i < 16; ++i)
        dib[i] = 0x010101u * static_cast<COLORREF>(i + 1);
    CTextColourTable table = Distinct();
    table.InitialiseFromPromptDibColourTable(dib);
    EXPECT_EQ(table.GetBackground(), dib[0]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table.GetText(i), dib[1 + i]);
        EXPECT_EQ(table.GetLeadingEdge(i), dib[6 + i]);
        EXPECT_EQ(table.GetTrailingEdge(i), dib[11 + i]);
    }
    // Entries from 5 on have no source among the 16 colours and keep their values.
    EXPECT_EQ(table.GetText(5), Distinct().GetText(5));
    // Both presenter colours take the last of the five text colours, dib[5].
    EXPECT_EQ(table.GetPresenterTextColour(), dib[5]);
    EXPECT_EQ(table.GetPresenterBoxColour(), dib[5]);
    // The other ten single colours all become the background colour.
    for (COLORREF c :
         {table.GetEndLineColour(), table.GetShotLockColour(), table.GetSelectionColour(),
          table.GetHitTextColour(), table.GetSpellingErrorColour(), table.GetURLTextColour(),
          table.GetNotPromptedColour(), table.GetNotCaptionedColour(),
          table.GetHighlightBoxColour(), table.GetStyleGuideWordColour()})
        EXPECT_EQ(c, dib[0]);
}

TEST(TextColourTable, InvertAndSetMainColours) {
    CTextColourTable table = Distinct();
    COLORREF background = table.GetBackground();
    COLORREF text = table.GetText(0);
    // Swaps the background with text entry 0 and leaves the edges alone.
    table.Invert();
    EXPECT_EQ(table.GetBackground(), text);
    EXPECT_EQ(table.GetText(0), background);
    EXPECT_EQ(table.GetLeadingEdge(0), Distinct().GetLeadingEdge(0));
    table.SetBackgroundAndMainTextColour(0x123456, 0x654321);
    EXPECT_EQ(table.GetBackground(), 0x123456u);
    EXPECT_EQ(table.GetText(0), 0x654321u);
}

TEST(TextColourTable, CopyAndAssignmentLeaveNameAndLogTarget) {
    CLogTarget log;
    // Two targets are needed to see whether assignment keeps the old one or takes that of the
    // source.
    CLogTarget otherLog;
    CTextColourTable source = Distinct();
    source.InitDefaultValues(u"Source", 0x0000000400000008ull, 1, &log);
    source.SetBackgroundAndMainTextColour(0x111111, 0x222222);

    // A copy starts without name and log target, but the header words and all colours come along,
    // as the equal records show.
    CTextColourTable copy(source);
    EXPECT_TRUE(Str(copy.GetName()).empty());
    EXPECT_EQ(copy.GetLogTarget(), nullptr);
    EXPECT_EQ(Record(copy), Record(source));

    CTextColourTable target;
    target.InitDefaultValues(u"Target", 0, 0, &otherLog);
    // The assigned table keeps the name and log target it had and takes the rest, header words
    // included.
    target = source;
    EXPECT_EQ(Str(target.GetName()), u"Target");
    EXPECT_EQ(target.GetLogTarget(), &otherLog);
    EXPECT_EQ(target.GetHeaderWords(), 0x0000000400000008ull);
    EXPECT_EQ(Record(target), Record(source));
}

TEST(TextColourTable, IndexOutsideThePaletteGivesEntryZero) {
    CTextColourTable table = Distinct();
    // -1 and 16 are the nearest indexes outside the palette, and the last one is the smallest int,
    // written as a difference because its positive part does not fit an int.
    for (int i : {-1, 16, 1000, -0x7FFFFFFF - 1}) {
        EXPECT_EQ(table.GetText(i), table.GetText(0)) << i;
        EXPECT_EQ(table.GetLeadingEdge(i), table.GetLeadingEdge(0)) << i;
        EXPECT_EQ(table.GetTrailingEdge(i), table.GetTrailingEdge(0)) << i;
    }
    // 15 is the last valid index and must give its own entry, not fall back to entry 0.
    EXPECT_NE(table.GetText(15), table.GetText(0));
}
