/*
 * Checks the figures worked out from a section's text (typed times, words, characters and reading
 * time) and the upkeep of a document when fonts, presenters or layout change. Calculate hands
 * running totals to a section and returns the updated copy, so calls can be chained over the
 * sections of a story. The validation tests work through version stamps: the document compares its
 * own with the presenter table's, has its sections recalculated when they differ, and takes over
 * the new stamp after success.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextSectionFixture.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/support/RecordingProgressSink.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "support/MessageBoxRecorder.h"
#include "tavrel/RegistryKey.h"

namespace {

struct Totals {
    int readTime = 0, words = 0, sot = 0, vo = 0, audio = 0, characters = 0;
};

// Gives one line of count words, so reading times are easy to work out: 90 words at 180 a minute
// are 30 seconds.
std::u16string Words(int count) {
    std::u16string out;
    for (int i = 0; i < count; ++i)
        out += u"w ";
    return out;
}

class MCTextSectionFieldsTest : public TextSectionFixture {
protected:
    void SetUp() override {
        TextSectionFixture::SetUp();
        owner.presenters.CreateDefault(0, 180); // a table that copies
    }
    // A last line or offset of -1 means up to the end. The totals come in by value, so the
    // caller's own copy stays as it was and the result has to be taken from the return value.
    Totals Calculate(CMCTextSection& s, int firstLine = 0, int firstOffset = 0, int lastLine = -1,
                     int lastOffset = -1, CPresenterTable* presenters = nullptr,
                     Totals totals = {}) {
        s.CalculateFields(firstLine, firstOffset, lastLine, lastOffset, totals.readTime,
                          totals.words, totals.sot, totals.vo, fields, presenters, totals.audio,
                          totals.characters);
        return totals;
    }
    // A presenter of the owner's table.
    CPresenter* AddPresenter(const char16_t* name, int rate, DWORD attributes = 0,
                             const char* face = "DejaVu Sans") {
        auto* presenter = new CPresenter;
        presenter->SetName(name);
        presenter->SetReadRate(rate);
        presenter->SetAttributeBits(attributes);
        CFontDescriptor font;
        font.AddFont(face);
        font.SetSize(20);
        presenter->SetFont(font);
        // The table gets the raw pointer and nothing here deletes it; the caller receives the same
        // object.
        owner.presenters.AddPresenter(presenter);
        return presenter;
    }
    // The bits are the whole lock set handed to the table, so a test that needs several locks
    // combines them in one call.
    void Lock(DWORD bits) {
        CPresLocks locks;
        locks.m_bits = bits;
        owner.presenters.SetLocks(locks);
    }

    CFieldStore fields;
};

// A text section whose presenter states fail once.
class FailingSection : public CMCTextSection {
public:
    using CMCTextSection::CMCTextSection;
    // Counts down to zero, after which the calls go through to the base class.
    int failures = 1;
    int calls = 0;
    resultCode RecalculateForChangedPresenterTable(const CFieldStore& f, CPresenterTable* p,
                                                   CProgressSink* progress) override {
        // Counted before the failure check, so a refused call shows in the number too.
        ++calls;
        if (failures > 0) {
            --failures;
            return resultCode(rcObjectCorrupt);
        }
        return CMCTextSection::RecalculateForChangedPresenterTable(f, p, progress);
    }
};

} // namespace

// SOT and DUR add to sot, VO and ULAY to vo. Labels are found in either case and even inside a
// word, but need their colon, so "ULAY 7" gives nothing. Minutes and seconds may be parted by a
// quote mark, a point or a colon: 1'30" and 1.30 are both 60 + 30 = 90. With hours, 10:00:05 is
// 36005.
TEST_F(MCTextSectionFieldsTest, TypedTimes) {
    struct Case {
        int column;
        std::u16string text;
        int sot, vo;
    } cases[] = {
        {3, u"SOT: 1'30\"", 90, 0},
        {6, u"sot:1.30", 90, 0},
        {6, u"DUR: 45", 45, 0},
        {3, u"VO: 5'", 0, 300},
        {6, u"ULAY:10:00:05:13", 0, 36006}, // 13 frames round up a second
        {6, u"ULAY:10:00:05:12", 0, 36005},
        {6, u"SOT:", 0, 0},
        {6, u"SOT: abc", 0, 0},
        {6, u"DUR:12345678901234", 12345, 0}, // 12 digits read, the first five count
        {6, u"DUR:1:23:45", 60, 0},           // 1:23: -> one minute
        {6, u"SOT:[F100]5", 0, 0},            // a control right after the colon
        {6, u"xSOT:5 then VO:1:00 and ULAY 7", 5, 60},
    };
    for (const Case& c : cases) {
        FillColumn(*section, c.column, {c.text});
        // Both columns are searched for times, so the other one is emptied; otherwise the text of
        // an earlier case would count again.
        FillColumn(*section, c.column == 3 ? 6 : 3, {u"-"});
        const Totals t = Calculate(*section);
        EXPECT_EQ(std::make_pair(t.sot, t.vo), std::make_pair(c.sot, c.vo))
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(MCTextSectionFieldsTest, WordsCharactersAndReadTime) {
    fields.SetValue(9, 120); // words per minute
    // Words and characters come from the script column, so this text must not show in any total.
    FillColumn(*section, 3, {u"not counted here"});
    // Spaces count as characters: "ab cd" has 5. A new line starts a new word, so "ab" and "cd" on
    // two lines are two. When the range starts inside a word, the rest of that word adds
    // characters but no word: from offset 1, "b cd" gives 4 characters and 1 word.
    struct Case {
        const char* what;
        Column script;
        int firstOffset, lastOffset;
        int words, characters;
    } cases[] = {
        {"a space between", {u"ab cd"}, 0, -1, 2, 5},
        {"letter ideograph letter", {u"a\u4E00b"}, 0, -1, 2, 3},
        {"a word continued on the next line", {u"ab", u"cd"}, 0, -1, 2, 4},
        {"starting inside a word", {u"ab cd"}, 1, -1, 1, 4},
        {"starting after a break", {u"ab cd"}, 3, -1, 1, 2},
        {"ending early", {u"ab cd ef"}, 0, 5, 2, 5},
    };
    for (const Case& c : cases) {
        FillColumn(*section, 6, c.script);
        Totals given;
        // Words are added to what comes in, while characters start again at zero, so the 99 must
        // disappear and the 10 must stay.
        given.characters = 99; // a section counts only its own characters
        given.words = 10;
        const Totals t = Calculate(*section, 0, c.firstOffset, -1, c.lastOffset, nullptr, given);
        EXPECT_EQ(t.words, 10 + c.words) << c.what;
        EXPECT_EQ(t.characters, c.characters) << c.what;
    }

    // Four words at 120 a minute take 4 * 60 / 120 = 2 seconds. A rate of zero gives no reading
    // time instead of a division by zero.
    FillColumn(*section, 6, {Words(4)});
    EXPECT_EQ(Calculate(*section).readTime, 2);
    fields.SetValue(9, 0);
    EXPECT_EQ(Calculate(*section).readTime, 0);
}

TEST_F(MCTextSectionFieldsTest, LockedReadRateFollowsPresenterChanges) {
    AddPresenter(u"Anna", 180);
    AddPresenter(u"Ben", 120);
    Lock(presLockReadRate);
    // Field 7 names the presenter who reads from the top until a presenter control in the script
    // changes it.
    fields.SetValue(7, u"Anna");
    fields.SetValue(9, 60); // ignored while the table locks the rate
    FillColumn(*section, 6, {Words(90), u"{F300Ben}", Words(60)});
    const Totals t = Calculate(*section, 0, 0, -1, -1, &owner.presenters);
    // Anna reads 90 words at 180 and Ben 60 at 120, 30 seconds each. The rate of 60 in field 9
    // would have given 150 seconds. The name in the control is not counted as a word.
    EXPECT_EQ(t.readTime, 30 + 30);
    EXPECT_EQ(t.words, 150);
    // From below the change, the presenter above it reads.
    EXPECT_EQ(Calculate(*section, 2, 0, -1, -1, &owner.presenters).readTime, 30);
}

TEST_F(MCTextSectionFieldsTest, SecondsPerLineAddsEachSectionsTime) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Unicode Support");
    key.SetValue("Use Seconds Per Line", 1);
    // The document is made again after the registry values are written, here and below, so that
    // the new section works with them.
    MakeDocument(TestLayout());
    FillColumn(*section, 6, {std::u16string(30, u'a'), std::u16string(15, u'b')});
    FillColumn(*section, 3, {u"-"});
    Totals given;
    given.readTime = 4;
    EXPECT_EQ(Calculate(*section, 0, 0, -1, -1, nullptr, given).readTime, 4 + 10);
    EXPECT_EQ(Calculate(*section, 0, 0, 0, -1).readTime, 3); // one line, whatever its length

    // Two sections of a story: both count.
    auto* second = new CMCTextSection(document.get(), *section);
    document->AppendSection(second);
    Totals story = Calculate(*section);
    // The first section's totals go in here, so the result is 10 + 10; a section that overwrote
    // the reading time would leave 10.
    story = Calculate(*second, 0, 0, -1, -1, nullptr, story);
    EXPECT_EQ(story.readTime, 20);

    // Zero lines or characters per line fall back to 3 and 15.
    key.SetValue("Lines", 0);
    key.SetValue("Characters Per Line", 0);
    MakeDocument(TestLayout());
    FillColumn(*section, 6, {std::u16string(30, u'a'), std::u16string(15, u'b')});
    EXPECT_EQ(Calculate(*section).readTime, 10);
    EXPECT_EQ(section->GetReadRateLines(), 3);
    EXPECT_EQ(section->GetCharactersPerLine(), 15);
}

// The entry has five items: a, b, the control, c and d. The walk starts at the last one with the
// default presenter, so c and d get Host's states, and from the control on, b and a get Anna's.
// Host has no bold, so c and d lose the bold they were typed with.
TEST_F(MCTextSectionFieldsTest, PresenterStatesReappliedLastItemFirst) {
    owner.presenters.SetDefaultName(u"Host");
    AddPresenter(u"Host", 180, 0, "DejaVu Sans");
    AddPresenter(u"Anna", 180, presAttrBold | (3u << presAttrColourShift), "DejaVu Serif");
    Lock(presLockBold | presLockColour | presLockFont);
    CMCEntry* entry = section->GetEntryCreate(6, 0);
    *entry = MakeEntry(u"ab{F300Anna}cd", MC_ITEM_ITALIC | MC_ITEM_BOLD);
    RecordingProgressSink progress;
    EXPECT_TRUE(section->RecalculateForChangedPresenterTable(fields, &owner.presenters, &progress)
                    .Success());
    CFontDescriptor serif;
    serif.AddFont("DejaVu Serif");
    serif.SetSize(20);
    // Mapping a descriptor with the same face and size gives the index the section already uses
    // for it, which is what the items' flags hold.
    const int serifIndex = section->MapFont(serif);
    CFontDescriptor sans;
    sans.AddFont("DejaVu Sans");
    sans.SetSize(20);
    const int sansIndex = section->MapFont(sans);
    // With equal indexes the font checks below would prove nothing.
    ASSERT_NE(serifIndex, sansIndex);
    struct Expect {
        bool bold;
        int colour, font;
    } expect[] = {{true, 3, serifIndex},
                  {true, 3, serifIndex},
                  {true, 3, serifIndex},
                  {false, 0, sansIndex},
                  {false, 0, sansIndex}};
    for (int i = 0; i < 5; ++i) {
        const __mc_item_flags flags = entry->Item(i).GetFlags();
        EXPECT_EQ(flags.IsBold(), expect[i].bold) << i;
        EXPECT_EQ(flags.GetColour(), expect[i].colour) << i;
        EXPECT_EQ(flags.GetFontIndex(), expect[i].font) << i;
        EXPECT_TRUE(flags.IsItalic()) << i; // not locked: left alone
    }
}

// Each scripted answer is a result code and the face to use instead. A refusal comes back as the
// code of the whole validation and leaves the font unresolved, so the next sink is asked about the
// same face again.
TEST_F(MCTextSectionFieldsTest, SectionFontsValidatedThroughTheSink) {
    CFontDescriptor missing;
    missing.AddFont("No Such Face");
    missing.SetSize(20);
    const int index = section->MapFont(missing);
    {
        ScriptedFontReplaceSink refusing({{rcCancelledByUser, ""}});
        int modified = 0;
        EXPECT_EQ(section->ValidateData(&refusing, nullptr, modified).GetCode(), rcCancelledByUser);
        EXPECT_EQ(refusing.questions, (std::vector<std::string>{"No Such Face"}));
        // The document passes the section's failure on.
        ScriptedFontReplaceSink refusingAgain({{rcFontNotInstalled, ""}});
        int changed = 0;
        EXPECT_EQ(document->ValidateData(&refusingAgain, nullptr, 0, changed, fields, 0).GetCode(),
                  rcFontNotInstalled);
    }
    ScriptedFontReplaceSink replacing({{rcSuccess, "DejaVu Sans"}});
    int modified = 0;
    EXPECT_TRUE(section->ValidateData(&replacing, nullptr, modified).Success());
    EXPECT_EQ(modified, 1);
    CFontDescriptor now;
    // The replacement keeps the index and changes the descriptor behind it, so items that refer to
    // the font by its index need no change.
    ASSERT_TRUE(section->GetFontByIndex(index, now));
    EXPECT_EQ(std::string(now.GetFont(0)), "DejaVu Sans");
}

TEST_F(MCTextSectionFieldsTest, DocumentValidation) {
    section->GetLayout()->SetColumnWidth(6, 60);
    section->SetupTable();
    FillColumn(*section, 6, {u"aaa bbb"});
    ScriptedFontReplaceSink fonts;
    RecordingProgressSink progress;

    // Nothing changed and nothing asked for: nothing happens.
    int changed = 7;
    EXPECT_TRUE(document->ValidateData(&fonts, &progress, 0, changed, fields, 0).Success());
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(Contents(6), (Column{u"aaa bbb"}));

    // Asked for: measured and wrapped again, every section, and the sections' places
    // follow their new heights.
    document->AppendSection(section->CreateClone(document.get()));
    const int before = document->GetTotalHeight();
    EXPECT_TRUE(document->ValidateData(&fonts, &progress, 1, changed, fields, 0).Success());
    // Wrapping again on request is not reported as a change.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Contents(6), (Column{u"aaa ", u"bbb"}));
    CMCSection* clone = document->GetSection(1);
    EXPECT_EQ(clone->GetLineCount(), section->GetLineCount());
    EXPECT_EQ(document->GetSectionTop(1), section->GetEditorHeight());
    EXPECT_EQ(document->GetTotalHeight(), section->GetEditorHeight() + clone->GetEditorHeight());
    EXPECT_GT(document->GetTotalHeight(), before);

    // A changed presenter table: states applied, changed set, the stamp taken.
    AddPresenter(u"Anna", 180, presAttrBold);
    owner.presenters.SetDefaultName(u"Anna");
    Lock(presLockBold);
    // The stamp is what tells the document that the table has changed; the calls above alter the
    // content, and this makes the next validation apply it.
    owner.presenters.IncrementVersionStamp();
    changed = 0;
    EXPECT_TRUE(document->ValidateData(&fonts, &progress, 0, changed, fields, 0).Success());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(document->GetPresenterTableVersionStamp(), owner.presenters.GetVersionStamp());
    EXPECT_TRUE(section->GetEntry(6, 0)->Item(0).GetFlags().IsBold());
}

// The stamp may be taken over only when every section has succeeded. Otherwise the failed section
// would keep its old presenter states, since the next validation would find equal stamps and skip
// it.
TEST_F(MCTextSectionFieldsTest, FailingSectionKeepsTheOldStamp) {
    auto* failing = new FailingSection(document.get(), *section->GetLayout());
    document->AppendSection(failing);
    owner.presenters.IncrementVersionStamp();
    const DWORD oldStamp = document->GetPresenterTableVersionStamp();
    ScriptedFontReplaceSink fonts;
    RecordingProgressSink progress;
    int changed = 0;
    EXPECT_EQ(document->ValidateData(&fonts, &progress, 0, changed, fields, 0).GetCode(),
              rcObjectCorrupt);
    EXPECT_EQ(document->GetPresenterTableVersionStamp(), oldStamp);
    EXPECT_EQ(progress.boxes.size(), 1u);
    // The next validation sees the stale stamp and recalculates again.
    EXPECT_TRUE(document->ValidateData(&fonts, &progress, 0, changed, fields, 0).Success());
    EXPECT_EQ(failing->calls, 2);
    EXPECT_EQ(document->GetPresenterTableVersionStamp(), owner.presenters.GetVersionStamp());
    // The stamps are equal now, so a third validation does not call the section and the count
    // stays at 2.
    EXPECT_TRUE(document->ValidateData(&fonts, &progress, 0, changed, fields, 0).Success());
    EXPECT_EQ(failing->calls, 2);
}

TEST_F(MCTextSectionFieldsTest, FormattingAllTextSectionsLastFirst) {
    document->AppendSection(new CMCPageBreakSection(document.get()));
    auto* last = section->CreateSimilarSection(*section->GetLayout());
    document->AppendSection(last);
    FillColumn(*section, 3, {u"x"});
    FillColumn(*last, 3, {u"y"});
    CMCLayout layout = *section->GetLayout();
    layout.SetLineSpacing(3, 2);
    // Yes for the first question, No for the second.
    int asked = 0;
    // The handler refers to the local counter, so the previous one is put back before the test
    // ends.
    MessageBoxHandler previous = SetMessageBoxHandler(
        [&](const MESSAGEBOX_REQUEST&) { return ++asked == 1 ? IDYES : IDNO; });
    CMCCursor caret(0, 6, 0, 0);
    // The last section is asked first and gets the Yes: its spacing becomes 2 and its column is
    // emptied. The No goes to the first section, which keeps both. The page break between them
    // asks nothing, and the call still returns 1.
    EXPECT_EQ(document->FormatAllTextSections(nullptr, draw, caret, layout, 1), 1);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(last->GetLineSpacing(3), 2);
    EXPECT_EQ(ColumnContents(*last, 3), (Column{u"-"}));
    EXPECT_EQ(section->GetLineSpacing(3), 1);
    EXPECT_EQ(Contents(3), (Column{u"x"}));
}
