/*
 * Exercises the locale and font tables that sections keep, the way new entries spread to other
 * sections, and the records the tables are written to. A fixture document is filled with text and
 * break sections; a lookup that misses adds an entry, and the checks then look at the other
 * sections. Further tests use sections outside the document and feed them hand-made byte records,
 * on and just past the table limits.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kolvane/MCBreakSections.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// A null face gives a descriptor without any face, which serves as a free font entry in a record.
CFontDescriptor Font(const char* face, int size = 12) {
    CFontDescriptor font;
    if (face != nullptr)
        font.AddFont(face);
    font.SetSize(size);
    return font;
}

// Members are built from top to bottom and destroyed in reverse. The document takes the owner's
// address, so the owner must stay declared before it.
class MCSectionTest : public ::testing::Test {
protected:
    // Text, page break, text, page break, text, section break, text.
    void BuildChain() {
        // 0 is text, 1 a page break and 2 a section break, which puts text at indices 0, 2, 4 and
        // 6 with the section break at 5.
        const int kinds[] = {0, 1, 0, 1, 0, 2, 0};
        for (int kind : kinds) {
            if (kind == 0)
                document.AppendSection(new CMCTextSection(&document, owner.layout));
            else if (kind == 1)
                document.AppendSection(new CMCPageBreakSection(&document));
            else
                document.AppendSection(new CMCSectionBreakSection(&document));
        }
    }
    int LocaleCount(int section) { return document.GetSection(section)->GetLocaleCount(); }

    RegistryFolder registry;
    TestOwner owner;
    CMultiColumnText document{&owner};
};

} // namespace

TEST_F(MCSectionTest, NewLocalesSpreadAlongPageBreakChains) {
    BuildChain();
    // Asking from the middle shows the spread in both directions, to 0 and to 4. It passes over
    // the page break at 1 without filling its table and stops at the section break, so section 6
    // stays empty.
    EXPECT_EQ(document.GetSection(2)->GetLocaleEntry(0x0409), 0);
    for (int section : {0, 2, 4})
        EXPECT_EQ(document.GetSection(section)->TranslateLocale(0), 0x0409) << section;
    EXPECT_EQ(LocaleCount(6), 0);
    EXPECT_EQ(LocaleCount(1), 0);

    // Section 6 has its own numbering, so its first locale gets index 0 as well and section 4
    // still counts one.
    EXPECT_EQ(document.GetSection(6)->GetLocaleEntry(0x040D), 0);
    EXPECT_EQ(LocaleCount(4), 1);

    // A second locale lands at the same index everywhere in the chain.
    EXPECT_EQ(document.GetSection(4)->GetLocaleEntry(0x0407), 1);
    EXPECT_EQ(document.GetSection(0)->TranslateLocale(1), 0x0407);
    EXPECT_EQ(document.GetSection(0)->GetLocaleEntry(0x0407), 1);

    // Fonts spread the same way; a face differing only in case is the same font.
    EXPECT_EQ(document.GetSection(0)->MapFont(Font("Arial")), 0);
    EXPECT_EQ(document.GetSection(4)->GetFontCount(), 1);
    EXPECT_EQ(document.GetSection(4)->MapFont(Font("ARIAL")), 0);
    EXPECT_EQ(document.GetSection(6)->GetFontCount(), 0);
}

TEST_F(MCSectionTest, AdjacentTextSectionsShareNothingAndFreeEntriesAreReusedLocally) {
    for (int i = 0; i < 2; ++i)
        document.AppendSection(new CMCTextSection(&document, owner.layout));
    document.GetSection(0)->GetLocaleEntry(0x0409);
    EXPECT_EQ(LocaleCount(1), 0);

    // A record with a free locale at index 1 and a free font at index 1.
    Bytes record;
    // Layout: version 256, locale count, 16-bit locales, font count, fonts, then the break class's
    // own version and one more number.
    PutU32(record, 256);
    PutU32(record, 2);
    PutU16(record, 0x0409);
    PutU16(record, 0);
    PutU32(record, 2);
    for (const CFontDescriptor& font : {Font("Arial"), Font(nullptr, 12)})
        for (uint8_t b : Written([&](CStream& s) { font.WriteStream(s); }))
            record.push_back(b);
    PutU32(record, 256);
    PutU32(record, 5);
    CMCPageBreakSection broken(&document);
    CMemoryStream stream(record.data(), static_cast<int>(record.size()));
    broken.ReadStream(stream);
    // Free entries are written back as they were read. Dropping them would shift the indices of
    // any entries behind them.
    EXPECT_EQ(Written([&](CStream& s) { broken.WriteStream(s); }), record);
    CFontDescriptor out;
    EXPECT_EQ(broken.GetFontByIndex(1, out), 0);
    EXPECT_EQ(broken.GetFontByIndex(2, out), 0);
    EXPECT_EQ(broken.GetFontByIndex(0, out), 1);
    // The new font takes the free index 1, so the count stays at 2; the locale below does the
    // same.
    EXPECT_EQ(broken.MapFont(Font("Courier")), 1);
    EXPECT_EQ(broken.GetFontCount(), 2);
    EXPECT_EQ(broken.GetLocaleEntry(0x040D), 1);
    EXPECT_EQ(broken.GetLocaleCount(), 2);
}

TEST_F(MCSectionTest, FullTablesAnswerZero) {
    CMCSectionBreakSection section(&document);
    for (int i = 0; i < 128; ++i) {
        // Sizes 1 to 128 make 128 different fonts of one face. Size 500 then finds no room and
        // gets 0, which is also the index of the first font, so the answer alone does not tell a
        // full table from a match.
        CFontDescriptor font = Font("Arial", i + 1);
        EXPECT_EQ(section.MapFont(font), i);
    }
    EXPECT_EQ(section.MapFont(Font("Arial", 500)), 0);
    EXPECT_EQ(section.GetFontCount(), 128);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(section.GetLocaleEntry(static_cast<WORD>(0x0400 + i + 1)), i);
    EXPECT_EQ(section.GetLocaleEntry(0x7FFF), 0);
    EXPECT_EQ(section.GetLocaleCount(), 64);

    // Entry 5 was Arial in size 6; after the call it reads size 20 and Courier.
    section.SetEditorFont(20, "Courier");
    CFontDescriptor out;
    section.GetFontByIndex(5, out);
    EXPECT_EQ(std::string(out.GetCombinedString()), "20\n1\nCourier\n");
}

TEST_F(MCSectionTest, RecordsWithTooManyLocalesOrFontsAreRefused) {
    for (auto [locales, fonts, refused] : {std::tuple{64, 0, false}, std::tuple{65, 0, true},
                                           std::tuple{0, 128, false}, std::tuple{0, 129, true}}) {
        Bytes record;
        PutU32(record, 256);
        PutU32(record, static_cast<uint32_t>(locales));
        for (int i = 0; i < locales; ++i)
            PutU16(record, static_cast<uint16_t>(0x0400 + i));
        PutU32(record, static_cast<uint32_t>(fonts));
        for (int i = 0; i < fonts; ++i)
            for (uint8_t b : Written([&](CStream& s) { Font("Arial", i).WriteStream(s); }))
                record.push_back(b);
        PutU32(record, 256);
        PutU32(record, 2);
        const std::string error =
            ReadError(record, [&](CStream& s) { CMCPageBreakSection(&document).ReadStream(s); });
        EXPECT_EQ(error, refused ? "Data is corrupt." : "") << locales << " " << fonts;
    }
    // What the tables already hold counts.
    CMCPageBreakSection section(&document);
    // One locale held plus 64 in the record makes 65, over the limit, though 64 alone passed
    // above. All 64 are the same value, so it is the count that matters and not the number of
    // different locales.
    section.GetLocaleEntry(0x0409);
    Bytes record;
    PutU32(record, 256);
    PutU32(record, 64);
    for (int i = 0; i < 64; ++i)
        PutU16(record, 1);
    PutU32(record, 0);
    PutU32(record, 256);
    PutU32(record, 2);
    EXPECT_EQ(ReadError(record, [&](CStream& s) { section.ReadStream(s); }), "Data is corrupt.");
}

TEST_F(MCSectionTest, BreakSections) {
    document.AppendSection(new CMCTextSection(&document, owner.layout));
    auto* page = new CMCPageBreakSection(&document);
    document.AppendSection(page);
    auto* end = new CMCSectionBreakSection(&document);
    end->SetHeight(9);
    document.AppendSection(end);

    EXPECT_EQ(page->GetSize(), CSize(608, 2));
    EXPECT_EQ(page->GetLineCount(), 0);
    EXPECT_EQ(page->AllowsDeleteByKey(), 1);
    EXPECT_EQ(page->AllowsFocus(), 0);
    EXPECT_EQ(page->GetEditorWidth(), 50);
    EXPECT_EQ(page->GetColumnRightEdge(3), 50);
    EXPECT_EQ(page->ColumnBarFromXCoord(50), -1);
    EXPECT_EQ(page->ColumnEnabled(0), 1);
    EXPECT_EQ(page->ColumnEnabled(1), 0);
    EXPECT_EQ(page->GetEntry(0, 0), nullptr);
    EXPECT_EQ(page->GetEntryCreate(CMCCursor(1, 0, 0, 0)), nullptr);
    int line = 5;
    EXPECT_EQ(page->FindNextShotLine(line).GetLength(), 0);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(page->CollectShotInformation(nullptr, 0, nullptr, 0).GetCode(), rcBugCheck);
    EXPECT_EQ(std::make_tuple(page->GetSectionType(), page->BreaksCompatibleSections(),
                              page->ForcesPageBreak()),
              std::make_tuple(1, 1, 1));
    EXPECT_EQ(std::make_tuple(end->GetSectionType(), end->BreaksCompatibleSections(),
                              end->ForcesPageBreak()),
              std::make_tuple(2, 0, 0));
    EXPECT_EQ(document.GetSectionTop(2), document.GetSection(0)->GetEditorHeight() + 2);

    // Twenty bytes: base version at 0, locale count at 4, font count at 8, the break class's
    // version at 12 and the value 2 at 16. Patching byte 0 or byte 12 to 1 therefore gives version
    // 1.01 in the base or in the break part, and the error names that class.
    const Bytes pageRecord = {0x00, 0x01, 0,    0,    0, 0, 0,    0, 0, 0,
                              0,    0,    0x00, 0x01, 0, 0, 0x02, 0, 0, 0};
    EXPECT_EQ(Written([&](CStream& s) { page->WriteStream(s); }), pageRecord);
    std::unique_ptr<CMCSection> clone(end->CreateClone(&document));
    ASSERT_NE(dynamic_cast<CMCSectionBreakSection*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetEditorHeight(), 9);

    Bytes badData = pageRecord;
    badData[12] = 0x01;
    EXPECT_EQ(
        ReadError(badData, [&](CStream& s) { CMCSectionBreakSection(&document).ReadStream(s); }),
        "Invalid object version found.  Object=[CMCSectionBreakSection], version found=1.01, "
        "max supported version=1.00");
    Bytes badSection = pageRecord;
    badSection[0] = 0x01;
    EXPECT_EQ(
        ReadError(badSection, [&](CStream& s) { CMCPageBreakSection(&document).ReadStream(s); }),
        "Invalid object version found.  Object=[CMCSection], version found=1.01, "
        "max supported version=1.00");
}
