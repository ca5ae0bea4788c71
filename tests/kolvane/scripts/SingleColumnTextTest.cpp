/*
 * Checks the line model of single-column text: layout, lookups, stream records, embedded events
 * and caption text. Most tests build lines with heights set by hand and lay them out, so that
 * positions in the editor and the prompter are exact sums that can be searched back for lines and
 * markers. Private-use characters in the line text act as controls or enclose group data, and the
 * tests show which of them count as markers, events or captions. The record tests send one fixed
 * byte sequence through reading and writing, then alter it to check versions, truncation and an
 * oversized count.
 */
#include "kolvane/SingleColumnText.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/SingleColumnPromptText.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "tavrel/MemoryStream.h"

namespace {

class SingleColumnTextTest : public SingleColumnFixture {
protected:
    // Lines of the given heights (and texts) without measuring.
    void Lines(CSingleColumnText& text, const std::vector<int>& heights,
               const std::vector<std::u16string>& texts = {}) {
        for (size_t i = 0; i < heights.size(); ++i) {
            auto* line = new SCTEntry;
            line->SetSize(CSize(10, heights[i]));
            // There may be fewer texts than heights, in which case the remaining lines have a
            // height but no text.
            if (i < texts.size())
                line->SetData(texts[i].c_str());
            text.InsertLine(text.GetLineCount(), line);
        }
        text.CalculatePositions(0);
    }

    // Gives back "" on success and the error text otherwise. With ver13 set, the same bytes go
    // through the second entry point, which accepts one version more than ReadStream.
    static std::string Read(CSingleColumnText& text, const Bytes& bytes, bool ver13 = false) {
        return ReadError(bytes, [&](CStream& s) {
            if (ver13)
                text.ReadStreamVer13(s);
            else
                text.ReadStream(s);
        });
    }
};

TEST_F(SingleColumnTextTest, PositionsInTheEditorAndThePrompter) {
    CSingleColumnText text(&owner);
    text.SetPromptAdjustment(2);
    Lines(text, {10, 20, 30});
    EXPECT_EQ(text.GetLineEditPos(1), 10);
    EXPECT_EQ(text.GetLineEditPos(2), 30);
    EXPECT_EQ(text.GetTotalEditHeight(), 60);
    // Each line is its height plus the adjustment of 2 in the prompter: 12, 22 and 32. The lines
    // therefore start at 0, 12 and 34, and the total is 66.
    EXPECT_EQ(text.GetLinePromptPos(1), 12);
    EXPECT_EQ(text.GetLinePromptPos(2), 34);
    EXPECT_EQ(text.GetTotalPromptHeight(), 66);
    EXPECT_EQ(text.GetLinePromptHeight(2), 32);

    text.SetExtraScanlines(4);
    text.SetPromptLineSpacing(1.5f); // clears the extra scan lines
    EXPECT_EQ(text.GetExtraScanlines(), 0);
    EXPECT_EQ(text.GetLinePromptPos(2), 51);
    EXPECT_EQ(text.GetTotalPromptHeight(), 99);
    text.SetExtraScanlines(4);
    EXPECT_EQ(text.GetPromptLineSpacing(), 0.0f);
    EXPECT_EQ(text.GetLinePromptPos(2), 42);
    EXPECT_EQ(text.GetTotalPromptHeight(), 78);
    text.SetExtraScanlines(-1);
    // A negative number counts as none: the total is back at 66, not 63.
    EXPECT_EQ(text.GetTotalPromptHeight(), 66);

    // Changing the adjustment lays the lines out again.
    text.SetPromptAdjustment(0);
    EXPECT_EQ(text.GetLinePromptPos(2), 30);
}

TEST_F(SingleColumnTextTest, PositionsStopAtTheEndOfTheIntRange) {
    constexpr int kLast = std::numeric_limits<int>::max();
    CSingleColumnText text(&owner);
    text.SetPromptAdjustment(10);
    Lines(text, {kLast - 5, 100, 100});
    EXPECT_EQ(text.GetLineEditPos(1), kLast - 5);
    EXPECT_EQ(text.GetLineEditPos(2), kLast);
    EXPECT_EQ(text.GetTotalEditHeight(), kLast);
    EXPECT_EQ(text.GetLinePromptPos(1), kLast);
    EXPECT_EQ(text.GetLinePromptPos(2), kLast);
    EXPECT_EQ(text.GetTotalPromptHeight(), kLast);
    EXPECT_EQ(text.GetLinePromptHeight(0), kLast);
    text.SetExtraScanlines(4);
    EXPECT_EQ(text.GetLinePromptPos(2), kLast);
    EXPECT_EQ(text.GetTotalPromptHeight(), kLast);
    // From a line on, as a change there lays out the rest.
    text.CalculatePositions(2);
    EXPECT_EQ(text.GetLineEditPos(2), kLast);
    EXPECT_EQ(text.GetTotalEditHeight(), kLast);
}

TEST_F(SingleColumnTextTest, LinesFromPositions) {
    CSingleColumnText empty(&owner);
    EXPECT_EQ(empty.LineFromPromptPos(0), -1);
    EXPECT_EQ(empty.LineFromEditPos(0), -1);
    EXPECT_EQ(empty.GetLine(0), nullptr);
    EXPECT_EQ(empty.GetLine(-1), nullptr);

    CSingleColumnText text(&owner);
    text.SetPromptAdjustment(2);
    Lines(text, {10, 20, 30});
    struct Case {
        int scanLine, line;
    } cases[] = {{-1, -1}, {0, 0}, {11, 0}, {12, 1}, {33, 1}, {34, 2}, {5000, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(text.LineFromPromptPos(c.scanLine), c.line) << c.scanLine;
    EXPECT_EQ(text.LineFromEditPos(29), 1);
    EXPECT_EQ(text.LineFromEditPos(30), 2);
    text.SetPromptLineSpacing(1.5f);
    EXPECT_EQ(text.LineFromPromptPos(50), 1);
    EXPECT_EQ(text.LineFromPromptPos(51), 2);
}

TEST_F(SingleColumnTextTest, MarkersBeforeAndAfterAScanLine) {
    CSingleColumnText text(&owner);
    text.SetPromptAdjustment(2);
    Lines(text, {10, 10, 10, 10}, {u"\uF101a", u"b", u"c\uF312x\uF312", u"\uF101d"});
    // Inside the first line there is no line before it, marker or not.
    EXPECT_EQ(text.FindPreviousMarkerPrompt(5), -1);
    EXPECT_EQ(text.FindPreviousMarkerPrompt(13), 0);
    EXPECT_EQ(text.FindPreviousMarkerPrompt(40), 24);
    EXPECT_EQ(text.FindNextMarkerPrompt(0), 24);
    EXPECT_EQ(text.FindNextMarkerPrompt(24), 36);
    EXPECT_EQ(text.FindNextMarkerPrompt(36), -1);
    EXPECT_EQ(text.FindNextMarkerPrompt(-1), -1);
}

TEST_F(SingleColumnTextTest, BaseDirection) {
    CSingleColumnText hebrew(&owner);
    hebrew.CreateNew(600, owner.font, 0, 0x040D);
    // Without any lines there is no character to go by, so the locale given to CreateNew decides.
    EXPECT_EQ(hebrew.GetBaseDirection(0), 1);
    CSingleColumnText english(&owner);
    english.CreateNew(600, owner.font, 0, 0x0409);
    EXPECT_EQ(english.GetBaseDirection(0), 0);
    // Group data does not decide; the first strong character does.
    Lines(english, {10}, {u"\uF300Ann\uF300 1 \u05D0b"});
    // "Ann" lies inside the 0xF300 group, and the spaces and the digit are not strong, so the
    // Hebrew letter decides before the "b" and against the English locale.
    EXPECT_EQ(english.GetBaseDirection(0), 1);
    Lines(hebrew, {10}, {u"\uF001 a"});
    EXPECT_EQ(hebrew.GetBaseDirection(0), 0);
    // A Thaana letter, which the character table lacks, is right to left too.
    Lines(english, {10}, {u"1 \u0780b"});
    EXPECT_EQ(english.GetBaseDirection(0), 1);
}

TEST_F(SingleColumnTextTest, NewDocumentsAndLines) {
    CSingleColumnText text(&owner);
    text.CreateNew(600, owner.font, 1, 0x040D);
    ASSERT_EQ(text.GetLineCount(), 1);
    EXPECT_EQ(Str(text.GetLine(0)->GetData()), u"\uF103");
    EXPECT_EQ(text.GetLine(0)->GetJustifyMode(), SCTEntry::JUSTIFY_RIGHT);
    // One line of height 60 plus the adjustment of 2.
    EXPECT_EQ(text.GetTotalPromptHeight(), 62);
    text.InsertEmptyLine(0);
    // Index 2 is the line count after the first insert, so this appends. Both new lines are
    // justified to the right like the Hebrew first line, one being inserted above it and one
    // below.
    text.InsertEmptyLine(2);
    EXPECT_EQ(text.GetLine(0)->GetJustifyMode(), SCTEntry::JUSTIFY_RIGHT);
    EXPECT_EQ(text.GetLine(2)->GetJustifyMode(), SCTEntry::JUSTIFY_RIGHT);
    text.DeleteLine(0);
    EXPECT_EQ(text.GetLineCount(), 2);

    // Copies are deep.
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    auto* single = dynamic_cast<CSingleColumnText*>(copy.get());
    ASSERT_NE(single, nullptr);
    single->GetLine(0)->SetData(u"changed");
    EXPECT_EQ(Str(text.GetLine(0)->GetData()), u"\uF103");
    EXPECT_EQ(text.GetTypeNameIDS(), 5128u);
    EXPECT_EQ(text.GetExportFontScaleFactor(), 14);
    EXPECT_EQ(text.GetClassID().Data1, 0x42619480u);
}

// CreateNew(600, font 15 "Arial", 1, English) with an owner of stamp 1, as version 0x0101. The
// tests below rely on two offsets: the stamp in bytes 34 to 37 and the line count in bytes 46 to
// 49.
const Bytes kNewDocument = {0x01, 0x01, 0x00, 0x00, 0x58, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                            0x09, 0x04, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x05, 0x00,
                            0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00, 0x01, 0x00,
                            0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x01, 0x00,
                            0x00, 0x00, 0x01, 0x00, 0x03, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST_F(SingleColumnTextTest, StreamRecordOfANewDocument) {
    owner.table.CreateDefault(1, 180);
    CSingleColumnText text(&owner);
    CFontDescriptor font;
    font.SetSize(15);
    font.AddFont("Arial");
    text.CreateNew(600, font, 1, 0x0409);
    EXPECT_EQ(Written([&](CStream& s) { text.WriteStream(s); }), kNewDocument);

    // Read twice: one copy of the lines.
    CSingleColumnText back(&owner);
    ASSERT_EQ(Read(back, kNewDocument), "");
    ASSERT_EQ(Read(back, kNewDocument), "");
    EXPECT_EQ(back.GetLineCount(), 1);
    EXPECT_EQ(back.GetWidth(), 600);
    EXPECT_EQ(back.GetPresenterTableVersionStamp(), 1u);
    EXPECT_EQ(back.GetTotalPromptHeight(), 62);
    EXPECT_EQ(Written([&](CStream& s) { back.WriteStream(s); }), kNewDocument);

    // Version 256 has no stamp.
    Bytes old = kNewDocument;
    old[0] = 0x00;
    // Taking out the four stamp bytes shortens the record from 70 to 66 bytes. A reader that still
    // expected a stamp would take later fields from the wrong place, which the line size check
    // below would show.
    old.erase(old.begin() + 34, old.begin() + 38);
    ASSERT_EQ(old.size(), 66u);
    CSingleColumnText older(&owner);
    ASSERT_EQ(Read(older, old), "");
    EXPECT_EQ(older.GetPresenterTableVersionStamp(), 0u);
    EXPECT_EQ(older.GetLine(0)->GetSize(), CSize(0, 60));
    EXPECT_EQ(older.GetDefaultFont().GetSize(), 15);
}

TEST_F(SingleColumnTextTest, TruncatedAndRefusedRecords) {
    CSingleColumnText text(&owner);
    Lines(text, {10}, {u"kept"});
    // Tries each length short of the whole record. The document must keep its line after every
    // failure, so the lines may be replaced only when the read is complete.
    for (size_t n = 0; n < kNewDocument.size(); ++n) {
        EXPECT_NE(Read(text, Bytes(kNewDocument.begin(), kNewDocument.begin() + n)), "") << n;
        ASSERT_EQ(text.GetLineCount(), 1);
        EXPECT_EQ(Str(text.GetLine(0)->GetData()), u"kept");
    }
    // A line count the bytes left cannot hold is refused before anything is made.
    Bytes huge = kNewDocument;
    // The count becomes 0x0FFFFFFF, which is positive as a signed int, so a check for negative
    // counts would not stop it; it has to be compared with the bytes left.
    huge[46] = 0xFF;
    huge[47] = 0xFF;
    huge[48] = 0xFF;
    huge[49] = 0x0F;
    EXPECT_NE(Read(text, huge), "");
    EXPECT_EQ(text.GetLineCount(), 1);

    Bytes v258 = kNewDocument;
    v258[0] = 0x02;
    EXPECT_EQ(Read(text, v258), "Invalid object version found.  Object=[CSingleColumnText], "
                                "version found=1.02, max supported version=1.01");
    // The same bytes that ReadStream refuses as 1.02 are read by ReadStreamVer13, and this time
    // "kept" is replaced. Version 1.03 is too new even for that.
    EXPECT_EQ(Read(text, v258, true), "");
    EXPECT_EQ(Str(text.GetLine(0)->GetData()), u"\uF103");
    Bytes v259 = kNewDocument;
    v259[0] = 0x03;
    EXPECT_NE(Read(text, v259, true), "");
}

TEST_F(SingleColumnTextTest, EmbeddedEvents) {
    EXPECT_EQ(CSingleColumnText::MakeTextEventFromData(u"\uF300Ann"), nullptr);
    EXPECT_EQ(CSingleColumnText::MakeTextEventForControl(0xF304), nullptr);
    // The caller owns the event that is made. Codes without an event class, such as 0xF300 and
    // 0xF304, give null instead, so the result needs a check before use.
    std::unique_ptr<CTextEvent> pp(CSingleColumnText::MakeTextEventFromData(u"\uF302"));
    EXPECT_NE(dynamic_cast<CPowerPointTextEvent*>(pp.get()), nullptr);
    std::unique_ptr<CTextEvent> stand(CSingleColumnText::MakeTextEventForControl(0xF303));
    EXPECT_NE(dynamic_cast<CTR55TextEvent*>(stand.get()), nullptr);
    std::unique_ptr<CTextEvent> marker(CSingleColumnText::MakeTextEventForControl(0xF312));
    EXPECT_NE(dynamic_cast<CExtMarkerTextEvent*>(marker.get()), nullptr);
    EXPECT_EQ(CSingleColumnText::GetTextEventClassID(0xF302).Data1, 0x2942E944u);
    EXPECT_EQ(CSingleColumnText::GetTextEventClassID(0xF303).Data1, 0x2942E943u);
    EXPECT_EQ(CSingleColumnText::GetTextEventClassID(0xF312).Data1, 0xDBD18CA4u);
    EXPECT_EQ(CSingleColumnText::GetTextEventClassID(0xF300).Data1, 0u);

    CSingleColumnText text(&owner);
    Lines(text, {10, 10, 10},
          {u"a\uF302x\uF302b\uF312\uF312", u"\uF300Ann\uF300", u"cd\uF303y\uF303\uF312k\uF312"});
    CTextEventList automation;
    text.GetAutomationEvents(automation);
    // Only the 0xF302 and 0xF303 groups count as automation; the 0xF312 and 0xF300 groups are
    // passed over. The position is just the line index, 0 and 2, though neither group begins its
    // line.
    ASSERT_EQ(automation.GetCount(), 2);
    EXPECT_EQ(automation.GetPosition(0), 0u);
    EXPECT_EQ(automation.GetEvent(0)->GetType(), eTextEventTypePowerPoint);
    EXPECT_EQ(automation.GetPosition(1), 2u);
    EXPECT_EQ(automation.GetEvent(1)->GetType(), eTextEventTypeTR55);

    CTextEventList markers;
    text.GetExtMarkerList(markers);
    text.GetExtMarkerList(markers); // emptied first
    // Without the emptying, the second call would have made this 4.
    ASSERT_EQ(markers.GetCount(), 2);
    EXPECT_EQ(markers.GetPosition(0), (ULONGLONG{5} << 32) + 0);
    EXPECT_EQ(markers.GetPosition(1), (ULONGLONG{5} << 32) + 2);
}

TEST_F(SingleColumnTextTest, CaptionTextOfALine) {
    CSingleColumnText text(&owner);
    Lines(text, {10, 10},
          {u"a\uF00Db\uF100c\uF00Cd\uF001e\uF300Ann\uF300\uF101f",
           u"x\uF00Cy\uF100z\uF200 12\n1\nArial\n\uF200"});
    // "b" and "c" lie between 0xF00D and 0xF00C and are left out, with a single \r in their place.
    // The other controls and the whole 0xF300 group vanish without a trace.
    EXPECT_EQ(Str(text.GetPromptCaptionText(0)), u"a\rdef");
    CScriptState notCaptioned;
    notCaptioned.SetFlags(SCRIPT_STATE_NOT_CAPTIONED);
    // The cached state says that captions are already off when the line starts, so "x" is dropped
    // until 0xF00C turns them on again.
    text.GetLine(1)->SetCachedState(notCaptioned);
    EXPECT_EQ(Str(text.GetPromptCaptionText(1)), u"yz");
    EXPECT_EQ(Str(text.GetPromptCaptionText(7)), u"");
}

TEST_F(SingleColumnTextTest, CreatePromptTextKeepsTheSpacingAsGiven) {
    CSingleColumnText text(&owner);
    Lines(text, {10, 20}, {u"ab", u"cd"});
    CPromptText* prompt = nullptr;
    // With the setters, whichever of spacing and extra scan lines is set last clears the other, so
    // the pair 1.5 and 3 can't be reached through them.
    ASSERT_TRUE(text.CreatePromptText(prompt, 0, 0, fields, 0, 0, 0, 1.5f, 3).Success());
    std::unique_ptr<CPromptText> owned(prompt);
    ASSERT_NE(dynamic_cast<CSingleColumnPromptText*>(prompt), nullptr);
    EXPECT_EQ(prompt->GetLineCount(), 2);
    // Both stored, without the rule that keeps one of them 0.
    EXPECT_EQ(text.GetPromptLineSpacing(), 1.5f);
    EXPECT_EQ(text.GetExtraScanlines(), 3);
}

} // namespace
