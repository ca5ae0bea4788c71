// The paragraph model of single-column text and its prompt text.

#include "kolvane/SingleColumnText2.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/ImpTarget_SingleColumnScript.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/SingleColumnPromptText2.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/TextEventList.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "tavrel/MemoryStream.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/RecordingExportFilter.h"
#include "kolvane/support/SingleColumnDoubles.h"

namespace {

// The locale given to CreateNew decides the defaults: Hebrew yields alignment 2 and base direction
// 1, English 0 and 0. Using the two in turn shows that neither value is a constant.
constexpr WORD kHebrew = 0x040D;
constexpr WORD kEnglish = 0x0409;

// CreateNew(600, font 15 "Arial", 0, Hebrew) with an owner of stamp 1, then
// GetEntryCreate(1).
const Bytes kGoldenRecord = {0x00, 0x01, 0x00, 0x00, 0x0D, 0x04, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00,
                             0x00, 0x00, 0x05, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00,
                             0x6C, 0x00, 0x58, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,
                             0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// Tests compare whole models in two ways: as record bytes through Write, and as a list of strings
// through Slots, so that one check covers the order, the null slots and the text together.
class SingleColumnText2Test : public SingleColumnFixture {
protected:
    // Gives back the error text of a failed read, or "" when the record was read to the end, so
    // good and bad records go through the same helper.
    static std::string Read(CSingleColumnText2& text, const Bytes& bytes) {
        return ReadError(bytes, [&](CStream& s) { text.ReadStream(s); });
    }
    // Two models count as equal in these tests when their records match byte for byte, which also
    // covers fields that Slots leaves out.
    static Bytes Write(CSingleColumnText2& text) {
        return Written([&](CStream& s) { text.WriteStream(s); });
    }
    // "-" for a null slot, else the paragraph's items as units.
    static std::vector<std::u16string> Slots(const CSingleColumnText2& text) {
        // A paragraph without items gives u"", which differs from the "-" of a null slot. No test
        // stores a paragraph of a single hyphen, since that would look like a null slot here.
        std::vector<std::u16string> out;
        for (int i = 0; i < text.GetEntryCount(); ++i) {
            const CSCEntry* entry = text.GetEntry(i);
            if (entry == nullptr) {
                out.push_back(u"-");
                continue;
            }
            std::u16string items;
            for (const CMCItem& item : entry->GetArray())
                items.push_back(item.GetCode());
            out.push_back(items);
        }
        return out;
    }
    // Makes a paragraph with a size set by hand, so layout tests get exact sums without measuring
    // any text. The tests pass the raw pointer straight to AppendEntry and don't delete it,
    // because the model owns its paragraphs from then on.
    static CSCEntry* Paragraph(const std::u16string& text, int height = 0) {
        auto* entry = new CSCEntry;
        // The insert index is the current item count, which grows with each turn: "ab" goes in at
        // 0 and then at 1, so the items keep the order of the string.
        for (char16_t c : text)
            entry->InsertItem(entry->GetCharCount(), __mc_item_flags(0), static_cast<WCHAR>(c));
        entry->SetSize(CSize(10, height));
        return entry;
    }
};

TEST_F(SingleColumnText2Test, RecordWrittenAndRead) {
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, CFontDescriptor(u"15\n1\nArial\n"), 0, kHebrew);
    EXPECT_EQ(text.GetEntryCount(), 0);
    // Asking for slot 1 of a document without slots makes slot 0 null and puts a paragraph in slot
    // 1. The record thus holds both kinds of slot.
    text.GetEntryCreate(1);
    EXPECT_EQ(Write(text), kGoldenRecord);

    // Reading replaces the paragraphs held; the null slot comes back null.
    CSingleColumnText2 read(nullptr);
    // Put there so that a read which appended would end with three slots instead of two.
    read.AppendEntry(Paragraph(u"old"));
    EXPECT_EQ(Read(read, kGoldenRecord), "");
    EXPECT_EQ(Slots(read), (std::vector<std::u16string>{u"-", u""}));
    // This model has no owner and never went through CreateNew, so the alignment, locale, width,
    // adjustment and stamp checked here can only have come from the record.
    EXPECT_EQ(read.GetEntry(1)->GetAlignment(), 2);
    EXPECT_EQ(read.GetDefaultLocale(), kHebrew);
    EXPECT_EQ(read.GetWidth(), 600);
    EXPECT_EQ(read.GetPromptAdjustment(), 2);
    EXPECT_EQ(read.GetPresenterTableVersionStamp(), 1u);
    EXPECT_EQ(read.GetDefaultFont().GetCombinedString(), "15\n1\nArial\n");
    // Writing what was just read must give the same bytes, so no field may be lost or normalised
    // on the way in.
    EXPECT_EQ(Write(read), kGoldenRecord);

    // Paragraphs with items, between null slots, and the layout totals.
    CSingleColumnText2 full(&owner);
    full.CreateNew(300, owner.font, 0, kEnglish);
    full.AppendEntry(nullptr);
    full.AppendEntry(Paragraph(u"ab", 20));
    full.AppendEntry(nullptr);
    full.AppendEntry(Paragraph(u"c", 30));
    // Positions are worked out before writing, and the test never lays out the model it reads
    // back. With adjustment 2, "c" starts at 20 in the editor and at 20 + 2 = 22 in the prompter,
    // and the editor total is 20 + 30 = 50. The null slots add neither height nor adjustment.
    full.CalculatePositions();
    const Bytes record = Write(full);
    CSingleColumnText2 back(&owner);
    EXPECT_EQ(Read(back, record), "");
    EXPECT_EQ(Slots(back), (std::vector<std::u16string>{u"-", u"ab", u"-", u"c"}));
    EXPECT_EQ(back.GetEntry(3)->GetEditPos(), 20);
    EXPECT_EQ(back.GetEntry(3)->GetPromptPos(), 22);
    EXPECT_EQ(back.GetTotalEditHeight(), 50);
    EXPECT_EQ(Write(back), record);
}

// One model holding "kept" goes through all the failing reads. A read may replace the paragraphs
// only once the whole record has proved good, otherwise a failure would leave the document half
// changed.
TEST_F(SingleColumnText2Test, BadRecordsFailCleanly) {
    CSingleColumnText2 text(&owner);
    text.AppendEntry(Paragraph(u"kept"));
    const std::vector<std::u16string> kept = {u"kept"};

    Bytes newer = kGoldenRecord;
    // The version is stored low byte first, so this turns 0x0100 into 0x0101, which the message
    // prints as 1.01.
    newer[0] = 0x01;
    EXPECT_EQ(Read(text, newer),
              "Invalid object version found.  Object=[CSingleColumnText2], version found=1.01, "
              "max supported version=1.00");
    EXPECT_EQ(Slots(text), kept);

    // Cuts the record at each length from 0 to one byte short of the whole, so that the end falls
    // inside every field in turn, including after the first slot has already been read. The full
    // length is left out because it would succeed.
    for (size_t n = 0; n < kGoldenRecord.size(); ++n) {
        const Bytes prefix(kGoldenRecord.begin(), kGoldenRecord.begin() + static_cast<long>(n));
        EXPECT_NE(Read(text, prefix), "") << n;
        EXPECT_EQ(Slots(text), kept) << n;
    }

    // An entry count the bytes left cannot hold (4 bytes at least a slot) is refused
    // before anything is made for it.
    for (uint32_t count : {7u, 0x40000000u, 0xFFFFFFFFu}) {
        // The entry count sits in bytes 46 to 49: the part before it is kept, a new count is put
        // in, and the slots follow unchanged. 0x40000000 slots of 4 bytes come to 2^32, which
        // wraps to 0 in 32-bit arithmetic, and 0xFFFFFFFF is -1 when taken as signed, so a
        // careless size check would let both through.
        Bytes huge(kGoldenRecord.begin(), kGoldenRecord.begin() + 46);
        PutU32(huge, count);
        huge.insert(huge.end(), kGoldenRecord.begin() + 50, kGoldenRecord.end());
        EXPECT_NE(Read(text, huge), "") << count;
    }
    EXPECT_EQ(Slots(text), kept);
    // ReadStreamVer13 reads nothing.
    CMemoryStream stream(kGoldenRecord.data(), static_cast<int>(kGoldenRecord.size()));
    // The stream holds a record that ReadStream accepts, so the position staying at 0 and the kept
    // paragraph show that the call itself leaves both stream and model alone.
    text.ReadStreamVer13(stream);
    EXPECT_EQ(stream.GetCurrentPos(), 0u);
    EXPECT_EQ(Slots(text), kept);
}

TEST_F(SingleColumnText2Test, NewDocumentsAndTheirFirstParagraph) {
    CSingleColumnText2 hebrew(&owner);
    // A third argument of 1 has CreateNew make the first paragraph and lay it out; with 0, as in
    // the record test, the document starts without slots.
    hebrew.CreateNew(600, owner.font, 1, kHebrew);
    ASSERT_EQ(hebrew.GetEntryCount(), 1);
    EXPECT_TRUE(hebrew.GetEntry(0)->IsEmpty());
    EXPECT_EQ(hebrew.GetEntry(0)->GetAlignment(), 2);
    EXPECT_EQ(hebrew.GetBaseDirection(0), 1);
    // Laid out: an unmeasured paragraph has height 0.
    EXPECT_EQ(hebrew.GetEntry(0)->GetEditPos(), 0);
    EXPECT_EQ(hebrew.GetEntry(0)->GetPromptPos(), 0);

    CSingleColumnText2 english(&owner);
    english.CreateNew(600, owner.font, 1, kEnglish);
    EXPECT_EQ(english.GetEntry(0)->GetAlignment(), 0);
    EXPECT_EQ(english.GetBaseDirection(0), 0);
    EXPECT_EQ(english.GetPresenterTableVersionStamp(), 1u);

    // Slots grow with null ones; a new paragraph copies the alignment of the nearest
    // paragraph above it.
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, owner.font, 0, kEnglish);
    // Asking for slot 3 of a document without slots fills 0 to 2 with nulls. Asking again below
    // returns the same pointer, so a paragraph that exists is neither replaced nor copied.
    CSCEntry* fourth = text.GetEntryCreate(3);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(Slots(text), (std::vector<std::u16string>{u"-", u"-", u"-", u""}));
    EXPECT_EQ(text.GetEntryCreate(3), fourth);
    fourth->SetAlignment(1);
    // Slots 4 and 5 are made null, so the search upwards from 6 passes them and finds slot 3 with
    // alignment 1.
    EXPECT_EQ(text.GetEntryCreate(6)->GetAlignment(), 1);
    // Only null slot 0 lies above slot 1, so the English default of 0 applies. Slot 3 below has
    // alignment 1 and is not consulted.
    EXPECT_EQ(text.GetEntryCreate(1)->GetAlignment(), 0);
    text.GetEntry(1)->SetAlignment(2);
    // Slot 1 above has alignment 2 and slot 3 below has 1; the result 2 shows that the search goes
    // upwards only.
    EXPECT_EQ(text.GetEntryCreate(2)->GetAlignment(), 2);
    EXPECT_EQ(text.GetEntryCount(), 7);
    // Negative indexes give null and make nothing.
    EXPECT_EQ(text.GetEntryCreate(-1), nullptr);
    EXPECT_EQ(text.GetEntry(-1), nullptr);
    // Index 7 is one past the last slot. GetEntry answers null there, while GetEntryCreate would
    // have grown the document, hence the count check that follows.
    EXPECT_EQ(text.GetEntry(7), nullptr);
    EXPECT_EQ(text.GetEntryCount(), 7);

    // Positions: null slots take no height.
    CSingleColumnText2 laid(&owner);
    laid.CreateNew(600, owner.font, 0, kEnglish);
    laid.AppendEntry(Paragraph(u"a", 10));
    laid.AppendEntry(nullptr);
    laid.AppendEntry(Paragraph(u"b", 20));
    laid.AppendEntry(Paragraph(u"c", 30));
    laid.CalculatePositions();
    // Each paragraph adds its height in the editor, and its height plus the adjustment of 2 in the
    // prompter. So "b" starts at 10 and 12, and "c" at 10 + 20 = 30 and 12 + 22 = 34. The total of
    // 60 is an editor height and has no adjustments in it.
    EXPECT_EQ(laid.GetEntry(2)->GetEditPos(), 10);
    EXPECT_EQ(laid.GetEntry(2)->GetPromptPos(), 12);
    EXPECT_EQ(laid.GetEntry(3)->GetEditPos(), 30);
    EXPECT_EQ(laid.GetEntry(3)->GetPromptPos(), 34);
    EXPECT_EQ(laid.GetTotalEditHeight(), 60);

    // Sums stop at the end of the int range.
    constexpr int kLast = std::numeric_limits<int>::max();
    CSingleColumnText2 tall(&owner);
    tall.CreateNew(600, owner.font, 0, kEnglish);
    tall.AppendEntry(Paragraph(u"a", kLast - 5));
    tall.AppendEntry(Paragraph(u"b", 100));
    tall.AppendEntry(Paragraph(u"c", 100));
    tall.CalculatePositions();
    // The start of "b" still fits and must stay exact. Adding its height of 100 would pass the
    // largest int, so the start of "c" and the total stop at kLast instead of overflowing into a
    // negative position.
    EXPECT_EQ(tall.GetEntry(1)->GetEditPos(), kLast - 5);
    EXPECT_EQ(tall.GetEntry(2)->GetEditPos(), kLast);
    EXPECT_EQ(tall.GetEntry(2)->GetPromptPos(), kLast);
    EXPECT_EQ(tall.GetTotalEditHeight(), kLast);
}

TEST_F(SingleColumnText2Test, SlotOperations) {
    // The slot operations work on a model without an owner.
    CSingleColumnText2 text(nullptr);
    EXPECT_TRUE(text.IsEmpty());
    for (const char16_t* p : {u"a", u"b", u"c", u"d"})
        text.AppendEntry(Paragraph(p));
    EXPECT_FALSE(text.IsEmpty());

    // The slots go from a b c d to d b c a by the swap, then to d, null, b, c, a by the insert,
    // which adds a null slot and moves the rest down.
    text.SwapEntries(0, 3);
    text.InsertEntry(1);
    EXPECT_EQ(Slots(text), (std::vector<std::u16string>{u"d", u"-", u"b", u"c", u"a"}));
    // DeleteEntry(2) takes out "b" and RemoveEntry(0) takes out "d". Both close the gap, so later
    // indexes shift down by one each time and five slots become three.
    text.DeleteEntry(2);
    text.RemoveEntry(0);
    EXPECT_EQ(Slots(text), (std::vector<std::u16string>{u"-", u"c", u"a"}));
    // The caller takes the paragraph over.
    std::unique_ptr<CSCEntry> taken(text.GetEntry(1));
    // The slot must drop its pointer without deleting the paragraph, since the unique_ptr deletes
    // it at the end of the test. The slot itself stays, so the count is still 3.
    text.SetEntryNull(1);
    EXPECT_EQ(Slots(text), (std::vector<std::u16string>{u"-", u"-", u"a"}));

    // Outside the slots nothing happens.
    text.DeleteEntry(-1);
    // With three slots, 3 is the first index outside. A swap with just one index outside must
    // leave the other slot untouched too.
    text.DeleteEntry(3);
    text.RemoveEntry(99);
    text.SetEntryNull(-2);
    text.SetEntryNull(3);
    text.SwapEntries(0, 3);
    text.SwapEntries(-1, 0);
    text.InsertEntry(-1);
    text.InsertEntry(4);
    EXPECT_EQ(Slots(text), (std::vector<std::u16string>{u"-", u"-", u"a"}));
    // An insert accepts an index equal to the count and then appends. That is why 4 was refused
    // with three slots while 3 is accepted.
    text.InsertEntry(3);
    EXPECT_EQ(text.GetEntryCount(), 4);

    // Empty or null slots only: empty.
    text.GetEntry(2)->Empty();
    EXPECT_TRUE(text.IsEmpty());
    // A hard return alone counts as content, although the paragraph has no visible character.
    text.GetEntry(2)->AppendHardReturn();
    EXPECT_FALSE(text.IsEmpty());
}

TEST_F(SingleColumnText2Test, CopiesAreDeep) {
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, owner.font, 0, kHebrew);
    text.AppendEntry(Paragraph(u"ab"));
    text.AppendEntry(nullptr);
    // This goes in as one item after "a" and "b": its code is 0xF300 and "Ann" travels with it as
    // data. Comparing records checks that the copy has the data as well.
    text.GetEntry(0)->InsertItem(2, __mc_item_flags(0), u"\uF300Ann");
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    auto* same = dynamic_cast<CSingleColumnText2*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(Write(*same), Write(text));
    EXPECT_NE(same->GetEntry(0), text.GetEntry(0));
    EXPECT_EQ(same->GetEntry(1), nullptr);
    // The paragraphs are copied but the owner is shared: both models point to the same one.
    EXPECT_EQ(same->GetOwnerInterface(), &owner);
    // The source is first emptied and then loses the slot. The copy would show the first change if
    // it shared the paragraph, and the second if it shared the array.
    text.GetEntry(0)->Empty();
    text.DeleteEntry(0);
    EXPECT_EQ(Slots(*same), (std::vector<std::u16string>{u"ab\uF300", u"-"}));
}

TEST_F(SingleColumnText2Test, FixedAnswers) {
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, owner.font, 1, kEnglish);
    // The document is given text, so the -1 answers below can't be put down to an empty document.
    text.GetEntryCreate(0)->InsertItem(0, __mc_item_flags(0), WCHAR('a'));

    EXPECT_EQ(text.GetClassID(),
              (GUID{0x0ED28610, 0x7C91, 0x11D3, {0x9A, 0x9B, 0x00, 0xC0, 0x4F, 0x7D, 0xD9, 0x09}}));
    EXPECT_EQ(text.GetTypeNameIDS(), 5128u);
    EXPECT_EQ(text.GetExportFontScaleFactor(), 14);
    EXPECT_EQ(text.CanExportToFilter(), 1);

    const int answers[] = {
        text.GetLineCount(),
        text.GetLineEditPos(0),
        text.GetLineEditHeight(0),
        text.GetLineFromEditPos(0),
        text.GetLinePromptPos(0),
        text.GetLinePromptHeight(0),
        text.GetLineFromPromptPos(0),
        text.FindNextMarkerPrompt(0),
        text.FindPreviousMarkerPrompt(100),
        text.GetTotalEditorHeight(),
        text.GetTotalEditorWidth(),
        text.GetTotalPromptHeight(),
    };
    for (size_t i = 0; i < std::size(answers); ++i)
        EXPECT_EQ(answers[i], -1) << i;
    EXPECT_EQ(text.GetLine(0), nullptr);
    EXPECT_EQ(Str(text.GetPromptCaptionText(0)), u"");
    // Both setters are ignored: the adjustment stays at the 2 that CreateNew set, and the width at
    // 600 rather than 20.
    text.SetPromptAdjustment(9);
    text.SetNewPromptWidth(20, fields);
    EXPECT_EQ(text.GetPromptAdjustment(), 2);
    EXPECT_EQ(text.GetWidth(), 600);

    // Lists: nothing added; the marker list and the tokens are emptied.
    CTextEventList events;
    // One event is put in first, so that a call which adds nothing (count stays 1) can be told
    // from one which empties the list (count 0).
    events.AddEvent(5, new CPowerPointTextEvent);
    text.GetAutomationEvents(events);
    EXPECT_EQ(events.GetCount(), 1);
    text.GetExtMarkerList(events);
    EXPECT_EQ(events.GetCount(), 0);
    CArray<StringW, const WCHAR*> words;
    words.Add(StringW(u"kept"));
    text.GetIndexWordList(words);
    text.GetNaloScriptTokenArray(words);
    EXPECT_EQ(words.GetSize(), 1);
    // Starts at a value that is neither the return value nor the result, so the -1 must have been
    // written by the call.
    int count = 7;
    EXPECT_EQ(text.BuildNaloScriptTokenList(count, words), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(words.GetSize(), 0);

    // Fields, validation and export do nothing and answer success; a changed field other
    // than the presenter answers code 17.
    EXPECT_EQ(text.CalculateFieldsDirect(fields), 0);
    EXPECT_EQ(text.CalculateForChangedField(fields, 7).GetCode(), rcSuccess);
    EXPECT_EQ(text.CalculateForChangedField(fields, 10).GetCode(), rcSilentFail);
    int rewrapped = 5;
    EXPECT_EQ(text.ValidateData(nullptr, nullptr, 1, rewrapped, fields, 1).GetCode(), rcSuccess);
    EXPECT_EQ(rewrapped, 5);
    RecordingExportFilter filter;
    // Success alone would not prove that nothing was exported, so the filter's log of calls has to
    // be empty as well.
    EXPECT_EQ(text.ExportToFilter(&filter, fields, nullptr).GetCode(), rcSuccess);
    EXPECT_TRUE(filter.calls.empty());
}

TEST_F(SingleColumnText2Test, ImportTargetBuildsTheFirstModel) {
    // The target made by CSingleColumnText2 produces a CSingleColumnText, the line model, and
    // callers must not cast the result to the paragraph model.
    std::unique_ptr<CImportTarget> target(CSingleColumnText2::CreateImportTarget(&owner, &fields));
    ASSERT_NE(dynamic_cast<CImpTarget_SingleColumnScript*>(target.get()), nullptr);
    target->Prepare(nullptr, 0);
    target->BeginText(100, kEnglish);
    target->WriteString(u"abc");
    target->EndText();
    target->Complete();
    // DetachResult hands the document over to the caller, so it is put under a unique_ptr at once.
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* document = dynamic_cast<CSingleColumnText*>(result.get());
    ASSERT_NE(document, nullptr);
    ASSERT_GE(document->GetLineCount(), 1);
    // Only the first three characters are compared, so the test does not depend on what the target
    // puts after the text.
    EXPECT_EQ(Str(document->GetLine(0)->GetData()).substr(0, 3), u"abc");
}

TEST_F(SingleColumnText2Test, PromptTextAnswersFixedValues) {
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, owner.font, 1, kHebrew);
    text.GetEntryCreate(0)->InsertItem(0, __mc_item_flags(0), WCHAR('a'));
    // Set before the prompt text is made, because that takes its own copy of the fields at
    // creation.
    fields.SetValue(3, u"Slug");
    CPromptText* made = nullptr;
    ASSERT_EQ(text.CreatePromptText(made, 1, 2, fields).GetCode(), rcSuccess);
    std::unique_ptr<CPromptText> prompt(made);
    auto* second = dynamic_cast<CSingleColumnPromptText2*>(made);
    ASSERT_NE(second, nullptr);
    // Its own copy of the document, the fields and the owner's table.
    ASSERT_NE(second->GetText(), nullptr);
    EXPECT_NE(second->GetText(), &text);
    EXPECT_EQ(Write(*second->GetText()), Write(text));
    StringW slug;
    EXPECT_TRUE(second->GetFields().GetValue(3, slug));
    EXPECT_EQ(second->GetPresenterTable().GetVersionStamp(), 1u);

    // The answers have different integer types, so they are widened to long long to share one
    // table. GetBaseDirection follows the document: it is 1 for the Hebrew locale even with a
    // Latin "a" in the paragraph, and 0 in the next test while there is no document yet.
    struct Case {
        const char* name;
        long long answer, expected;
    } cases[] = {
        {"GetHeight", prompt->GetHeight(), -1},
        {"GetLineCount", prompt->GetLineCount(), -1},
        {"GetNormalTextLineNumber", static_cast<long long>(prompt->GetNormalTextLineNumber(5)), -1},
        {"GetPromptTextLineNumberFromScanLine", prompt->GetPromptTextLineNumberFromScanLine(5), -1},
        {"GetPromptTextOffset", prompt->GetPromptTextOffset(3, -1), -1},
        {"GetPreviousMarkerScanLine", prompt->GetPreviousMarkerScanLine(50), -1},
        {"GetNextMarkerScanLine", prompt->GetNextMarkerScanLine(0), -1},
        {"GetLastMarkerScanLine", prompt->GetLastMarkerScanLine(), -1},
        {"GetBaseDirection", prompt->GetBaseDirection(), 1},
        {"GetAverageLineHeight", prompt->GetAverageLineHeight(), 0},
        {"GetCharOffsetToNextHardReturn", prompt->GetCharOffsetToNextHardReturn(0), 0},
        {"GetNormalWordNumber", prompt->GetNormalWordNumber(0), 0},
        {"GetAutomationTriggerCount", prompt->GetAutomationTriggerCount(0), 0},
        {"GetAutomationTriggerPos", static_cast<long long>(prompt->GetAutomationTriggerPos(0, 0)),
         0},
        {"LineContainsNotCaptionedText", prompt->LineContainsNotCaptionedText(0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.name;
    EXPECT_EQ(Str(prompt->GetPromptCaptionText(0, 0)), u"");
    EXPECT_EQ(Str(prompt->GetTarvoPromptCaptionText(0, 0, 0, 0)), u"");

    // Outputs: some set, some left alone.
    ULONGLONG position = 9;
    // The variables below start with values that differ from what a call would write, so "set to
    // 0" and "left alone" can be told apart.
    EXPECT_EQ(prompt->GetFirstAutomationTriggerPos(position), 0);
    EXPECT_EQ(position, 9u);
    int height = 9;
    CString line("kept");
    EXPECT_EQ(prompt->GetLineHeightPlusText(0, height, line), 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(std::string(line), "");
    height = 9;
    EXPECT_EQ(prompt->GetLineHeightFromText(height, CString("a")), 0);
    EXPECT_EQ(height, 0);
    int first = 4, last = 5;
    EXPECT_EQ(prompt->GetLineStartEndToken(0, first, last), 0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
    CStringArray tokens;
    tokens.Add("kept");
    int number = 3;
    EXPECT_EQ(prompt->BuildNaloSpeechTokenList(number, tokens), 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(tokens.GetSize(), 1);
    prompt->GetNaloTokenArray(tokens);
    EXPECT_EQ(tokens.GetSize(), 0);
    int lineNumber = 6;
    prompt->GetLineFromToken(lineNumber, 1);
    EXPECT_EQ(lineNumber, -1);
    int scanLine = 8;
    EXPECT_EQ(prompt->GetScanlineFromLineNumber(0, scanLine), 0);
    EXPECT_EQ(scanLine, 8);
    CTextEventList markers;
    markers.AddEvent(1, new CPowerPointTextEvent);
    prompt->GetExtMarkerList(markers);
    EXPECT_EQ(markers.GetCount(), 0);

    // Nothing is drawn and a new width changes nothing.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CTextColourTable colours;
    colours.InitDefaultValues(0);
    prompt->Prepare(0, &colours);
    prompt->ChangeColourTable(&colours);
    // The log is cleared after Prepare, so the empty log afterwards speaks for RenderData and
    // RenderLine alone.
    ClearDrawingLog(dc.GetSafeHdc());
    prompt->RenderData(0, 100, dc.GetSafeHdc(), 0, 0, 600, 0, 1);
    second->RenderLine(0, 0, 0, 600, sdmPromptOutput, 1, 0);
    EXPECT_TRUE(GetDrawingLog(dc.GetSafeHdc()).empty());
    prompt->SetNewPromptWidth(100);
    EXPECT_EQ(second->GetText()->GetWidth(), 600);
    EXPECT_EQ(prompt->GetHeight(), -1);
}

TEST_F(SingleColumnText2Test, PromptTextBeforeInitialising) {
    CSingleColumnPromptText2 prompt;
    EXPECT_EQ(prompt.GetText(), nullptr);
    EXPECT_EQ(prompt.GetHeight(), -1);
    EXPECT_EQ(prompt.GetLineCount(), -1);
    EXPECT_EQ(prompt.GetPromptTextOffset(0, 0), -1);
    EXPECT_EQ(prompt.GetBaseDirection(), 0);
    // These two calls have no expectation of their own: they need only return without touching the
    // document that isn't there.
    prompt.SetNewPromptWidth(10);
    CTextEventList markers;
    prompt.GetExtMarkerList(markers);
    // A null document is refused with an error code, and the same object can still be initialised
    // properly afterwards.
    EXPECT_EQ(prompt.Initialise(nullptr, fields, owner.table).GetCode(), rcBugCheck);
    // A second initialisation replaces the first copy.
    CSingleColumnText2 text(&owner);
    text.CreateNew(600, owner.font, 1, kHebrew);
    ASSERT_EQ(prompt.Initialise(&text, fields, owner.table).GetCode(), rcSuccess);
    ASSERT_EQ(prompt.Initialise(&text, fields, owner.table).GetCode(), rcSuccess);
    // One entry, not two: the second call must not add its copy to the first.
    EXPECT_EQ(prompt.GetText()->GetEntryCount(), 1);
    EXPECT_EQ(prompt.GetBaseDirection(), 1);
}

} // namespace
