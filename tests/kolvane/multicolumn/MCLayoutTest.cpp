/*
 * Exercises column layouts and single columns mainly through their byte records: a helper writes a
 * layout record of a chosen version, it is read back, and the getters, the written bytes or the
 * error text are compared. Versions 256 to 260 must load, with defaults standing in for what an
 * older record lacks, while out-of-range values and shortened records must be refused. Other tests
 * cover equality, default fonts, loading from a field store, face replacement through a scripted
 * sink, and a column's slots, which may stay empty.
 */
#include <gtest/gtest.h>

#include "kolvane/FieldStore.h"
#include "kolvane/MCColumn.h"
#include "kolvane/MCLayout.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "support/UnicodeManager.h"

namespace {

CMCLayout ReadLayout(const Bytes& bytes) {
    CMCLayout layout;
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    layout.ReadStream(stream);
    return layout;
}

// Record order differs from the combined string: the size comes second here but first there, so
// u"Lucida" with 14 reads back as "14\n1\nLucida\n".
void PutFont(Bytes& b, const std::u16string& face, int size) {
    PutU32(b, 1);
    PutU32(b, static_cast<uint32_t>(size));
    PutText(b, face);
}

// A layout record of the version with column 3 (spacing 2) and column 6 enabled.
Bytes LayoutRecord(uint32_t version, uint32_t spacing3 = 2, uint32_t scriptColumn = 6,
                   uint32_t width6 = 250) {
    Bytes b;
    PutU32(b, version);
    // One bit per enabled column: 0x48 is 8 + 64, bits 3 and 6. The columns follow in ascending
    // order without an index of their own, so mask and loop must name the same columns.
    PutU32(b, 0x48);
    // The last field, written from version 258 on, is the spell-check flag. Here it is 0; a record
    // without it reads as 1.
    for (int column : {3, 6}) {
        PutU32(b, column == 3 ? 100 : width6);
        PutU32(b, column == 3 ? spacing3 : 1);
        PutFont(b, u"Courier", 10);
        PutU32(b, column == 3 ? 5 : 0);
        PutU32(b, 1);
        PutU32(b, 0);
        PutU32(b, 2);
        PutText(b, column == 3 ? u"Shots" : u"Script");
        if (version >= 258)
            PutU32(b, 0);
    }
    PutU32(b, scriptColumn);
    if (version >= 257)
        PutFont(b, u"Lucida", 14);
    if (version == 259)
        PutU32(b, 0xDEADBEEF);
    return b;
}

} // namespace

TEST(MCLayout, DefaultLayouts) {
    struct Case {
        void (CMCLayout::*create)();
        int widths[8]; // 0 for a disabled column
        int spacing6;
    } cases[] = {
        {&CMCLayout::CreateDefault, {0, 20, 150, 0, 0, 0, 150, 40}, 2},
        {&CMCLayout::CreateTwoColumnDefault, {0, 0, 0, 250, 0, 0, 250, 0}, 1},
    };
    // A 0 in the table means disabled, and such a column still answers the default width of 200.
    // Titles count from 1, so column 6 is "Column 7".
    for (const Case& c : cases) {
        CMCLayout layout;
        (layout.*c.create)();
        EXPECT_EQ(layout.GetScriptColumn(), 6);
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(layout.Enabled(column), c.widths[column] != 0) << column;
            EXPECT_EQ(layout.GetWidth(column), c.widths[column] ? c.widths[column] : 200);
            EXPECT_EQ(layout.GetLineSpacing(column), column == 6 ? c.spacing6 : 1);
            EXPECT_EQ(layout.GetSpellChecked(column), 1);
            EXPECT_EQ(std::string(layout.GetFont(column).GetCombinedString()), "12\n1\nArial\n");
            StringW title;
            title.Format(u"Column %d", column + 1);
            EXPECT_EQ(Str(layout.GetTitle(column)), Str(title));
        }
        EXPECT_EQ(std::string(layout.GetRawUnicodeFont().GetCombinedString()), "12\n1\nArial\n");
    }
}

// The bytes written must equal the bytes read, which pins the version number, the mask and the
// field order, and shows that the six disabled columns take no space.
TEST(MCLayout, RoundTripWritesOnlyEnabledColumns) {
    const Bytes record = LayoutRecord(260);
    const CMCLayout layout = ReadLayout(record);
    EXPECT_EQ(Written([&](CStream& s) { layout.WriteStream(s); }), record);
    EXPECT_EQ(layout.GetWidth(3), 100);
    EXPECT_EQ(layout.GetLineSpacing(3), 2);
    EXPECT_EQ(layout.GetWrapCharCount(3), 5);
    EXPECT_EQ(layout.LockFont(3), 1);
    EXPECT_EQ(layout.GetCaptionChannel(3), 2);
    EXPECT_EQ(layout.GetSpellChecked(3), 0);
    EXPECT_EQ(Str(layout.GetTitle(3)), u"Shots");
    // Disabled columns read as the default record.
    EXPECT_EQ(layout.GetWidth(0), 200);
    EXPECT_EQ(layout.GetLineSpacing(0), 1);
    EXPECT_EQ(layout.GetSpellChecked(0), 1);
    EXPECT_EQ(Str(layout.GetTitle(0)), u"Column 1");
    EXPECT_TRUE(layout == CMCLayout(layout));
}

// Each older version loses one thing: below 258 the spell-check flag falls back to 1, below 257
// the raw Unicode font falls back to Arial 12. Versions 258 and 260 load to equal layouts.
TEST(MCLayout, OlderVersions) {
    const CMCLayout v260 = ReadLayout(LayoutRecord(260));
    const CMCLayout v258 = ReadLayout(LayoutRecord(258));
    EXPECT_TRUE(v258 == v260);
    const CMCLayout v257 = ReadLayout(LayoutRecord(257));
    EXPECT_EQ(v257.GetSpellChecked(3), 1);
    EXPECT_EQ(std::string(v257.GetRawUnicodeFont().GetCombinedString()), "14\n1\nLucida\n");
    const CMCLayout v256 = ReadLayout(LayoutRecord(256));
    EXPECT_EQ(v256.GetSpellChecked(6), 1);
    EXPECT_EQ(std::string(v256.GetRawUnicodeFont().GetCombinedString()), "12\n1\nArial\n");
    // 259 carries four bytes more, which the reader consumes.
    const Bytes v259 = LayoutRecord(259);
    EXPECT_EQ(v259.size(), LayoutRecord(258).size() + 4);
    CMemoryStream stream(v259.data(), static_cast<int>(v259.size()));
    CMCLayout layout;
    layout.ReadStream(stream);
    EXPECT_EQ(stream.GetCurrentPos(), v259.size());
    EXPECT_TRUE(layout == v260);
}

// The message splits the version into high and low byte: 261 is 256 + 5, shown as 1.05, and 255 is
// shown as 0.255. The script column must be below 8 and enabled; 5 is not in the mask 0x48.
TEST(MCLayout, RefusedRecords) {
    const std::string corrupt = "Data is corrupt.";
    struct Case {
        const char* what;
        Bytes record;
        std::string error;
    } cases[] = {
        {"version 261", LayoutRecord(261),
         "Invalid object version found.  Object=[CMCLayout], version found=1.05, max supported "
         "version=1.04"},
        {"version 255", LayoutRecord(255),
         "Invalid object version found.  Object=[CMCLayout], version found=0.255, max "
         "supported version=1.04"},
        {"spacing 0", LayoutRecord(260, 0), corrupt},
        {"spacing 4", LayoutRecord(260, 4), corrupt},
        {"script column 8", LayoutRecord(260, 2, 8), corrupt},
        {"script column disabled", LayoutRecord(260, 2, 5), corrupt},
        {"width 32768", LayoutRecord(260, 2, 6, 32768), corrupt},
        {"width -1", LayoutRecord(260, 2, 6, 0xFFFFFFFF), corrupt},
        {"no column", {0x04, 0x01, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, corrupt},
    };
    for (const Case& c : cases) {
        const std::string error =
            ReadError(c.record, [](CStream& s) { CMCLayout().ReadStream(s); });
        // Compares just the beginning, since the message may go on after the expected text.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
    }
    // The largest accepted values: spacing 3 and width 32767.
    EXPECT_EQ(
        ReadError(LayoutRecord(260, 3, 6, 32767), [](CStream& s) { CMCLayout().ReadStream(s); }),
        "");
    // Cut at any length from 0 to one byte short, the record must give an error and never a
    // half-read layout.
    const Bytes record = LayoutRecord(260);
    for (size_t n = 0; n < record.size(); ++n)
        EXPECT_NE(ReadError(Bytes(record.begin(), record.begin() + static_cast<long>(n)),
                            [](CStream& s) { CMCLayout().ReadStream(s); }),
                  "")
            << n;
}

TEST(MCLayout, EqualityFontsAndFields) {
    CMCLayout a;
    a.CreateDefault();
    CMCLayout b(a);
    EXPECT_TRUE(a == b);
    b.SetSpellChecked(0, 0); // a disabled column counts too
    EXPECT_TRUE(a != b);

    // The third argument picks one column; -1 sets the columns and the raw Unicode font together.
    CMCLayout fonts(a);
    fonts.SetDefaultFont("Courier", 9, 2);
    EXPECT_EQ(std::string(fonts.GetFont(2).GetCombinedString()), "9\n1\nCourier\n");
    EXPECT_EQ(std::string(fonts.GetFont(1).GetCombinedString()), "12\n1\nArial\n");
    fonts.SetDefaultFont("Courier", 9, -1);
    EXPECT_EQ(std::string(fonts.GetFont(7).GetCombinedString()), "9\n1\nCourier\n");
    EXPECT_EQ(std::string(fonts.GetRawUnicodeFont().GetCombinedString()), "9\n1\nCourier\n");

    // With a last argument of 0 an absent field answers 0 and leaves the layout as it was, width
    // 77 included. With 1 it answers 1 and the default layout replaces what was there.
    CFieldStore fields;
    CMCLayout fromField;
    fromField.SetColumnWidth(0, 77);
    EXPECT_EQ(fromField.InitFromField(fields, 500, 0), 0);
    EXPECT_EQ(fromField.GetWidth(0), 77);
    EXPECT_EQ(fromField.InitFromField(fields, 500, 1), 1);
    EXPECT_TRUE(fromField == a);
    const Bytes record = LayoutRecord(260);
    fields.SetValue(500, record.data(), static_cast<unsigned long>(record.size()));
    CMCLayout stored;
    EXPECT_EQ(stored.InitFromField(fields, 500, 0), 1);
    EXPECT_TRUE(stored == ReadLayout(record));
}

TEST(MCLayout, ValidateDataReplacesMissingFacesThroughTheSink) {
    StartUnicodeManager(0);
    CMCLayout layout;
    layout.CreateTwoColumnDefault();
    layout.SetDefaultFont("NoSuchFace Sans", 12, 3);
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}});
    int changed = 0;
    EXPECT_TRUE(layout.ValidateData(&sink, &changed).Success());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(std::string(layout.GetFont(3).GetFont(0)), "Arial");
    EXPECT_TRUE(layout.ValidateData(&sink, nullptr).Success());

    // Column 5 is disabled in the two-column default, yet its missing face still goes to the sink;
    // a sink with no scripted answer ends in a cancel.
    layout.SetDefaultFont("NoSuchFace Sans", 12, 5);
    ScriptedFontReplaceSink refusing;
    const resultCode refused = layout.ValidateData(&refusing, &changed);
    EXPECT_EQ(refused.GetCode(), rcCancelledByUser);
}

TEST(MCColumn, SlotGroups) {
    CMCColumn column(nullptr, 4, 0);
    EXPECT_EQ(column.GetLineSpacing(), 1);
    // GetEntryCreate past the end grows the column with empty slots.
    CMCEntry* entry = column.GetEntryCreate(4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(column.GetLineCount(), 5);
    EXPECT_EQ(column.GetEntry(3), nullptr);
    EXPECT_EQ(column.GetEntry(9), nullptr);
    // A new entry takes over the alignment of an earlier one: slot 7 copies it from slot 4, across
    // the empty slots 5 and 6.
    entry->SetAlignment(1);
    EXPECT_EQ(column.GetEntryCreate(7)->GetAlignment(), 1);
    EXPECT_TRUE(column.IsEmpty());
    entry->InsertItem(0, __mc_item_flags(0), WCHAR('x'));
    EXPECT_FALSE(column.IsEmpty());
    entry->SetSize(CSize(10, 30));
    EXPECT_EQ(column.GetLineHeight(4), 30);
    EXPECT_EQ(column.GetLineHeight(3), 12);

    // Clearing a slot does not delete its entry, so the same pointer can be appended again. It
    // lands at index 8, because slot 7 was the last.
    column.SetEntryNull(4);
    EXPECT_EQ(column.GetEntry(4), nullptr);
    column.AppendEntry(entry);
    EXPECT_EQ(column.GetEntry(8), entry);
    column.SwapEntries(8, 0);
    EXPECT_EQ(column.GetEntry(0), entry);
    column.RemoveEntry(0);
    EXPECT_EQ(column.GetLineCount(), 8);
    column.InsertEntry(0);
    EXPECT_EQ(column.GetLineCount(), 9);
    // The entry created in slot 7 moved to 6 with the removal at 0 and back to 7 with the
    // insertion.
    column.DeleteEntry(7);
    EXPECT_EQ(column.GetLineCount(), 8);
}

TEST(MCColumn, RecordRoundTripAndRefusals) {
    CMCColumn column(nullptr, 2, 0);
    column.GetEntryCreate(0)->InsertItem(0, __mc_item_flags(0), WCHAR('a'));
    column.GetEntryCreate(2);
    const Bytes record = Written([&](CStream& s) { column.WriteStream(s); });
    // Version, index, spacing, 3 slots: entry, empty, entry.
    EXPECT_EQ(record.size(), 16u + 4 + 26 + 4 + 4 + 20);
    CMCColumn back(nullptr, 2, 0);
    CMemoryStream stream(record.data(), static_cast<int>(record.size()));
    back.ReadStream(stream);
    EXPECT_EQ(back.GetLineCount(), 3);
    EXPECT_EQ(back.GetEntry(1), nullptr);
    EXPECT_EQ(back.GetEntry(0)->Item(0).GetChar(), u'a');

    // Bytes 4 and 8 are the low bytes of the index and the spacing. The index must match the
    // column being read, here 2.
    Bytes otherIndex = record;
    otherIndex[4] = 3;
    Bytes spacing = record;
    spacing[8] = 4;
    Bytes version = record;
    version[0] = 1;
    for (const Bytes& bad : {otherIndex, spacing, version})
        EXPECT_NE(ReadError(bad, [](CStream& s) { CMCColumn(nullptr, 2, 0).ReadStream(s); }), "");
    // Keeps the first three numbers and claims 0x40000000 slots with no data behind them. At 4
    // bytes a slot that is 2^32, which a 32-bit product would turn into 0.
    Bytes count = Bytes(record.begin(), record.begin() + 12);
    PutU32(count, 0x40000000);
    EXPECT_NE(ReadError(count, [](CStream& s) { CMCColumn(nullptr, 2, 0).ReadStream(s); }), "");
}
