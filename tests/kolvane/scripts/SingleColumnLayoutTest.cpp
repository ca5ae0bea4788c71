// The single-column document's rewrap, word and time fields, validation and export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/Presenter.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "support/PinnedTime.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/RecordingExportFilter.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "kolvane/support/SingleColumnDoubles.h"

namespace {

using Texts_t = std::vector<std::u16string>;

class SingleColumnLayoutTest : public SingleColumnFixture {
protected:
    Texts_t Wrapped(const Texts_t& lines, int width) {
        CSingleColumnText text(&owner);
        Fill(text, lines, width);
        return Texts(text);
    }

    int Field(int id) {
        int value = -12345;
        fields.GetValue(id, value);
        return value;
    }

    CPresenter* AddPresenter(const WCHAR* name, int rate) {
        auto* presenter = new CPresenter;
        presenter->SetName(name);
        presenter->SetReadRate(rate);
        owner.table.AddPresenter(presenter);
        return presenter;
    }

    // n words, each "w " (the last without its blank).
    static std::u16string Words(int n) {
        std::u16string out;
        for (int i = 0; i < n; ++i)
            out += i + 1 < n ? u"w " : u"w";
        return out;
    }
};

TEST_F(SingleColumnLayoutTest, CutsAtWrapPositionsAndHalvesLongLines) {
    struct Case {
        Texts_t lines;
        int width;
        Texts_t expected;
    } cases[] = {
        {{u"one two three"}, 85, {u"one two ", u"three"}},
        {{u"one two three"}, 75, {u"one ", u"two ", u"three"}},
        {{u"abcdefghij"}, 35, {u"abc", u"def", u"ghi", u"j"}},
        // Lines that fit are joined by adding their widths.
        {{u"ab", u"cd", u"ef"}, 100, {u"abcdef"}},
        // A hard end is never joined; a marker or presenter line never pulled up.
        {{u"ab\uF100", u"cd"}, 100, {u"ab\uF100", u"cd"}},
        {{u"ab", u"\uF101cd"}, 100, {u"ab", u"\uF101cd"}},
        {{u"ab", u"\uF300Ann\uF300"}, 400, {u"ab", u"\uF300Ann\uF300"}},
        {{u"ab", u"\uF105\uF300Ann\uF300"}, 400, {u"ab", u"\uF105\uF300Ann\uF300"}},
        // What fits of the next line comes up, a chunk at a time.
        {{u"aaa ", u"bbb ccc"}, 80, {u"aaa bbb ", u"ccc"}},
        // One element wider than the width stays alone on its line; the rewrap ends.
        {{u"abc"}, 5, {u"a", u"b", u"c"}},
        {{u"\uF302x\uF302ab"}, 5, {u"\uF302x\uF302", u"a", u"b"}},
        // Without a width nothing is cut or pulled.
        {{u"one two three", u"x"}, 0, {u"one two three", u"x"}},
        {{u"one two three", u"x"}, -5, {u"one two three", u"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrapped(c.lines, c.width), c.expected) << c.width;
}

TEST_F(SingleColumnLayoutTest, RewrapKeepsSizesStatesAndPositions) {
    CSingleColumnText text(&owner);
    Fill(text, {u"one \uF001two three"}, 75);
    ASSERT_EQ(Texts(text), (Texts_t{u"one ", u"\uF001two ", u"three"}));
    const int cy = text.GetLine(0)->GetSize().cy;
    ASSERT_GT(cy, 0);
    EXPECT_EQ(text.GetLine(1)->GetSize(), CSize(40, cy));
    CScriptState state;
    ASSERT_TRUE(text.GetLine(2)->GetCachedState(state));
    EXPECT_EQ(state.GetFlags() & SCRIPT_STATE_BOLD, SCRIPT_STATE_BOLD);
    EXPECT_EQ(text.GetLinePromptPos(2), 2 * (cy + 2));

    // Back to a wide width: pulled together again.
    text.SetNewPromptWidth(900, fields);
    EXPECT_EQ(Texts(text), (Texts_t{u"one \uF001two three"}));
    EXPECT_EQ(text.GetLine(0)->GetSize().cx, 130);
    EXPECT_EQ(text.GetTotalPromptHeight(), cy + 2);
}

// A size no font is made at (a damaged record's), as the document's font or one in the
// text, lays out as the largest size does: no size is negative, positions stay in order.
TEST_F(SingleColumnLayoutTest, FontsTooTallToMakeLayOutAtTheLargestSize) {
    auto font = [](long long size) {
        const std::string text = std::to_string(size) + "\n1\nArial\n";
        return std::u16string(text.begin(), text.end());
    };
    struct Laid {
        std::vector<CSize> sizes;
        std::vector<int> positions;
        int total = 0;
        bool operator==(const Laid&) const = default;
    };
    auto layOut = [&](long long documentSize, long long textSize, int width) {
        const std::u16string documentFont = font(documentSize);
        owner.font = CFontDescriptor(documentFont.c_str());
        CSingleColumnText text(&owner);
        Fill(text,
             {u"one two three four five six seven eight nine", u"abc",
              u"ab \uF200" + font(textSize) + u"\uF200cd ef", u"x y"},
             width);
        Laid laid;
        for (int i = 0; i < text.GetLineCount(); ++i) {
            laid.sizes.push_back(text.GetLine(i)->GetSize());
            laid.positions.push_back(text.GetLineEditPos(i));
            EXPECT_GE(laid.sizes.back().cx, 0);
            EXPECT_GE(laid.sizes.back().cy, 0);
            EXPECT_GE(laid.positions.back(), i > 0 ? laid.positions[i - 1] : 0);
        }
        laid.total = text.GetTotalEditHeight();
        return laid;
    };
    const struct {
        long long documentSize, textSize, sameAsDocument, sameAsText;
    } cases[] = {
        {654311424, 20, 4096, 20},
        {20, 654311424, 20, 4096},
        {-654311424, -2147483648LL, -4096, -4096},
        {2147483647, 2147483647, 4096, 4096},
    };
    for (const auto& c : cases)
        for (int width : {0, 600})
            EXPECT_EQ(layOut(c.documentSize, c.textSize, width),
                      layOut(c.sameAsDocument, c.sameAsText, width))
                << c.documentSize << " " << c.textSize << " at " << width;
}

// The layout measures texts piece by piece where the pieces add up (runs cut after their
// blanks): each line's size is what the renderer gives for the whole line.
TEST_F(SingleColumnLayoutTest, MeasuresLinesAsTheRendererDoes) {
    const Texts_t lines = {
        u"one \uF001two\uF000 three \uF00Fcol\uF00E ",
        // Arabic forms and ligatures beside blanks, marks and tildes at the cuts.
        u"\u0644 \u0627\u0644 \u0644\u0627 \u0644\u0627",
        u"\u0632\u0645 \u06D5 \u0632 \u0645\u06D5 \u062A \u06D5 \u06D5\u06CC",
        u"\u0631 \u06D5\u0645 \u0631\u06D5\u0645 x \u0644 \u06D5\u067E",
        u"\u0628~ ~\u0628 ~ \u0628 \u064B\u0628 \u0628\u064B \u0628\u200D \u200D\u0628",
        u"the \u0628\u0633\u0645 ok \u0661\u0662 \u05E9\u05C1 \u05D0 ",
        // Arabic letters on either side of format codes that leave the state as it was.
        u"\u0627\uF001\uF000\u0644 \u0627\uF001\u0644\uF000 \u0644\uF001\uF000\u0627 x",
        std::u16string(u"a\0b c \0 d", 10),
        u"a \U0001F600 b " + std::u16string(1, char16_t(0xD800)) + u" c",
        // Syllables, a hard control, a group without its closer, a font of two faces.
        u"\u0915\u094D\u0937 \u0915 ab cd",
        u"ab \uF100 cd ef",
        u"ab \uF300cd ef",
        u"ab \uF20020\n2\nArial\nDejaVu Sans\n\uF200cd ef \uF20030\n1\nArial\n\uF200g h",
    };
    CSingleColumnText text(&owner);
    Fill(text, lines, 0);
    ASSERT_EQ(text.GetLineCount(), static_cast<int>(lines.size()));

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CTextColourTable colours;
    CScriptRenderer renderer;
    renderer.Initialise(&owner.table, &colours, owner.font);
    renderer.AttachDC(dc.GetSafeHdc());
    for (int bidi : {0, 1}) {
        manager->SetBIDIEnabled(bidi);
        int rewrapped = 0;
        text.ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0);
        for (int i = 0; i < text.GetLineCount(); ++i) {
            CScriptState state;
            ASSERT_TRUE(text.GetLine(i)->GetCachedState(state));
            EXPECT_EQ(text.GetLine(i)->GetSize(),
                      renderer.CalcStringSize(sdmPromptEditor, state, text.GetLine(i)->GetData(),
                                              text.GetBaseDirection(0)))
                << "line " << i << " bidi " << bidi;
        }
    }
    renderer.DetachDC();
}

// The layout renderer cuts and pulls from the sizes of a line's pieces, carried from one
// step of a rewrap to the next, and with bidirectional support on measures a line from its
// words; a plain renderer makes the rewrap measure every candidate line whole. Both give
// the same lines, sizes, states and positions, width after width, with the support off and
// on (right-to-left words beside format codes and controls, where the runs of one state
// are counted in display order).
TEST_F(SingleColumnLayoutTest, RewrapGivesWhatMeasuringWholeLinesGives) {
    const std::u16string tokens[] = {
        u"one ",
        u"two ",
        u"three",
        u"  ",
        u"\uF001bold\uF000 ",
        u"\uF003",
        u"\uF00F",
        u"\uF20030\n1\nArial\n\uF200",
        u"\uF20020\n2\nArial\nDejaVu Sans\n\uF200",
        u"\uF2011037\uF201",
        u"\uF302x y\uF302",
        u"\uF312\uF312",
        u"\uF100",
        u"\uF101",
        u"\uF102",
        u"\uF104",
        u"\u0644\u0627 ",
        u"\u0628\u0633\u0645 ",
        u"\u0628~ ",
        u"\u05E9\u05C1 ",
        u"\u0915\u094D\u0937 ",
        u"a-b ",
        u"x\u2000y ",
        std::u16string(u"a\0b ", 4),
        u"\U0001F600 ",
        u"abcdefghijklmnopqrstuvwxyz",
        u"\uF200",
        u"\u05E9\u05DC\u05D5\u05DD ",
        u"(\u05D4\u05D9\u05D5\u05DD) ",
        u"\u05D0\uF001\u05D1\uF000 ",
        u"\uF001\u05D2\u05D3 ",
        u"\u0643\u062A\u0627\u0628 ",
        u"\u0661\u0662 ",
        u"12 ",
        u"a\u0628\u0633b ",
        u"\u0628\u064E\u0633 ",
        u"- ",
        u"(( ",
        u"\u05D0, \u05D1 ",
        u"10:30 ",
        u"$5 ",
        u"\u05D0 - \u05D1 ",
        u"\"\u05D0\" ",
        u"x.. ",
        u"\u05D0 * \u05D1 ",
        u"\u05D0 \u2013 \u05D1 ",
    };
    Texts_t lines;
    unsigned seed = 7;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 80; ++i) {
        std::u16string line;
        for (int k = next(24); k > 0; --k)
            line += next(3) != 0 ? tokens[next(3)] : tokens[next(std::size(tokens))];
        lines.push_back(line);
    }
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CTextColourTable colours;
    CScriptRenderer whole;
    whole.Initialise(&owner.table, &colours, owner.font);
    whole.AttachDC(dc.GetSafeHdc());
    for (int bidi : {0, 1}) {
        manager->SetBIDIEnabled(bidi);
        CSingleColumnText text(&owner);
        Fill(text, lines, 900);
        for (int width : {600, 900, 450, 1200, 333, 120, 35, 700, 250}) {
            CSingleColumnText reference(&owner);
            reference.CreateNew(width, owner.font, 0, 0x0409);
            for (int i = 0; i < text.GetLineCount(); ++i)
                reference.InsertLine(i, new SCTEntry(*text.GetLine(i)));
            reference.CompleteRewrap(whole, fields);
            text.SetNewPromptWidth(width, fields);

            ASSERT_EQ(Texts(text), Texts(reference)) << width << " bidi " << bidi;
            for (int i = 0; i < text.GetLineCount(); ++i) {
                const SCTEntry* line = text.GetLine(i);
                const SCTEntry* expected = reference.GetLine(i);
                CScriptState state;
                CScriptState expectedState;
                ASSERT_TRUE(line->GetCachedState(state));
                ASSERT_TRUE(expected->GetCachedState(expectedState));
                EXPECT_TRUE(state == expectedState) << width << " line " << i << " bidi " << bidi;
                EXPECT_EQ(line->GetSize(), expected->GetSize())
                    << width << " line " << i << " bidi " << bidi;
                EXPECT_EQ(line->GetPromptPos(), expected->GetPromptPos()) << width << " line " << i;
            }
        }
    }
    whole.DetachDC();
}

// With bidirectional support on, a line is as wide as the runs of one state it shows, in
// display order (4 more for each), and its Arabic letters as their glyphs: a bold Hebrew
// word after a bold Latin one shows as three runs, not the four of logical order, and an
// alef before a lam goes into the lam's glyph.
TEST_F(SingleColumnLayoutTest, CutsRightToLeftLinesAsTheyShow) {
    manager->SetBIDIEnabled(1);
    const std::u16string mixed =
        u"\uF001cd\uF000 \uF001\u05D2\u05D3\uF000 \uF001\u05D2\u05D3\uF000 12 ";
    struct Case {
        std::u16string line;
        int width;
        Texts_t expected;
        std::vector<int> widths;
    } cases[] = {
        {mixed,
         75,
         {u"\uF001cd\uF000 \uF001\u05D2\u05D3\uF000 ", u"\uF001\u05D2\u05D3\uF000 12 "},
         {72, 68}},
        {mixed, 140, {mixed}, {140}},
        // Nine glyphs: the alef before the second lam goes into it.
        {u"\u0644\u0627\u0644\u0627 \u0644\u0627 ab",
         94,
         {u"\u0644\u0627\u0644\u0627 \u0644\u0627 ab"},
         {94}},
        {u"\u0644\u0627\u0644\u0627 \u0644\u0627 ab",
         93,
         {u"\u0644\u0627\u0644\u0627 \u0644\u0627 ", u"ab"},
         {74, 24}},
    };
    for (const Case& c : cases) {
        CSingleColumnText text(&owner);
        Fill(text, {c.line}, c.width);
        EXPECT_EQ(Texts(text), c.expected) << c.width;
        std::vector<int> widths;
        for (int i = 0; i < text.GetLineCount(); ++i)
            widths.push_back(text.GetLine(i)->GetSize().cx);
        EXPECT_EQ(widths, c.widths) << c.width;
    }
}

TEST_F(SingleColumnLayoutTest, WordCounts) {
    struct Case {
        std::u16string line;
        int words;
    } cases[] = {
        {u"one  two", 2},
        {u"\uF001one\uF000two", 1},
        {u"one\uF100", 1},
        {u"a-b", 2},
        {u"  ", 0},
        {u"a\uF302x y\uF302b", 2},
        {u"a\uF20012\n1\nArial\n\uF200b", 1},
    };
    for (const Case& c : cases) {
        CSingleColumnText text(&owner);
        Fill(text, {c.line}, 10000);
        text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
        EXPECT_EQ(Field(47), c.words) << std::string(c.line.begin(), c.line.end());
    }
    // A presenter line adds no words.
    CSingleColumnText text(&owner);
    Fill(text, {u"one two\uF100", u"\uF300Ann\uF300\uF100", u"three"}, 10000);
    text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(47), 3);
}

TEST_F(SingleColumnLayoutTest, ReadingTime) {
    CSingleColumnText text(&owner);
    Fill(text, {Words(100)}, 100000);
    owner.readRate = 180;
    text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(401), 33);
    EXPECT_EQ(Field(539), 33);
    EXPECT_EQ(Field(540), 0);
    owner.readRate = 0;
    text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(401), 0);
    // The field's rate goes before the owner's.
    fields.SetValue(9, 60);
    text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(46), 100);

    PinnedTime clock;
    clock.SetNow(1234567);
    CFieldStore written;
    EXPECT_EQ(text.CalculateFieldsDirect(written), 1);
    int value = 0;
    EXPECT_TRUE(written.GetValue(10, value));
    EXPECT_EQ(value, 100);
    EXPECT_TRUE(written.GetValue(11, value));
    EXPECT_EQ(value, 0); // the store given holds no rate, and the owner answers 0
    EXPECT_TRUE(written.GetValue(36, value));
    EXPECT_EQ(value, 1234567);
    StringW user, station;
    EXPECT_TRUE(written.GetValue(37, user));
    EXPECT_TRUE(written.GetValue(38, station));
}

TEST_F(SingleColumnLayoutTest, SegmentAndRestFromAPosition) {
    fields.SetValue(9, 60);
    // 30 + 30 words above line 2, 40 from it.
    CSingleColumnText text(&owner);
    Fill(text, {Words(30) + u"\uF100", Words(30) + u"\uF100", Words(40)}, 100000);
    EXPECT_EQ(text.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 0, 0), 1);
    EXPECT_EQ(Field(47), 100);
    EXPECT_EQ(Field(401), 100);
    EXPECT_EQ(Field(46), 100);
    EXPECT_EQ(Field(539), 40);
    EXPECT_EQ(Field(540), 60);
    EXPECT_EQ(Field(30), 100);
    EXPECT_EQ(text.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 0, 0), 0);
    text.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 5, 7);
    EXPECT_EQ(Field(539), 47);
    EXPECT_EQ(Field(540), 65);
    EXPECT_EQ(Field(30), 112);

    // A presenter line after line 2 with 10 words after it: the last segment only.
    CSingleColumnText presented(&owner);
    Fill(presented,
         {Words(30) + u"\uF100", Words(30) + u"\uF100", Words(30) + u"\uF100",
          u"\uF300Ann\uF300\uF100", Words(10)},
         100000);
    presented.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(539), 10);
    EXPECT_EQ(Field(540), 90);

    // Per-presenter rates: Ann reads at 0 words a minute, so her segment takes 0 seconds
    // and the rest is the whole time. Bob is not in the table: the rate before him stays.
    AddPresenter(u"Ann", 0);
    owner.table.SetLocks(CPresLocks{presLockReadRate});
    presented.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(401), 90);
    EXPECT_EQ(Field(539), 0);
    EXPECT_EQ(Field(540), 90);
    CSingleColumnText unknown(&owner);
    Fill(unknown, {Words(30) + u"\uF100", u"\uF300Bob\uF300\uF100", Words(30)}, 100000);
    unknown.CalculateFieldsFromPosToEnd(2, 0, fields, 0, 0, 0);
    EXPECT_EQ(Field(401), 60);
    EXPECT_EQ(Field(539), 30);
}

TEST_F(SingleColumnLayoutTest, ValidateDataBranches) {
    CSingleColumnText text(&owner);
    Fill(text, {u"one two three"}, 200);
    StatusProgressSink progress;

    // Nothing to do: the flag is left as the caller set it.
    int rewrapped = 7;
    EXPECT_TRUE(text.ValidateData(nullptr, &progress, 0, rewrapped, fields, 0).Success());
    EXPECT_EQ(rewrapped, 7);

    // A new width: rewrapped to it.
    owner.width = 85;
    EXPECT_TRUE(text.ValidateData(nullptr, &progress, 0, rewrapped, fields, 0).Success());
    EXPECT_EQ(rewrapped, 1);
    EXPECT_EQ(text.GetWidth(), 85);
    EXPECT_EQ(Texts(text), (Texts_t{u"one two ", u"three"}));

    // Forced: measured again, reported as not needed.
    text.GetLine(1)->SetSize(CSize(999, 1));
    EXPECT_TRUE(text.ValidateData(nullptr, &progress, 1, rewrapped, fields, 0).Success());
    EXPECT_EQ(rewrapped, 0);
    EXPECT_EQ(text.GetLine(1)->GetSize().cx, 50);
    EXPECT_TRUE(progress.statuses.empty());

    // A changed presenter table: recalculated, with progress.
    owner.table.IncrementVersionStamp();
    rewrapped = 0;
    EXPECT_TRUE(text.ValidateData(nullptr, &progress, 0, rewrapped, fields, 0).Success());
    EXPECT_EQ(rewrapped, 1);
    EXPECT_EQ(text.GetPresenterTableVersionStamp(), owner.table.GetVersionStamp());
    EXPECT_EQ(progress.statuses,
              (std::vector<std::string>{"Recalculating data", "Applying Presenter States",
                                        "Recalculating data"}));
}

TEST_F(SingleColumnLayoutTest, ValidateDataChecksFonts) {
    CSingleColumnText text(&owner);
    Fill(text, {u"a\uF20012\n1\nNoSuchFace\n\uF200b"}, 2000);
    int rewrapped = 0;
    // A missing face that may not be replaced.
    EXPECT_EQ(text.ValidateData(nullptr, nullptr, 0, rewrapped, fields, 0).GetCode(),
              rcFontNotInstalled);
    // Replaced through the sink: the group holds the new face, and the text is rewrapped.
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}});
    EXPECT_TRUE(text.ValidateData(&sink, nullptr, 0, rewrapped, fields, 1).Success());
    EXPECT_EQ(sink.questions, std::vector<std::string>{"NoSuchFace"});
    EXPECT_EQ(rewrapped, 1);
    EXPECT_EQ(Texts(text), (Texts_t{u"a\uF20012\n1\nArial\n\uF200b"}));
    // A refusal is answered as it stands.
    ScriptedFontReplaceSink refusing({{rcCancelledByUser, ""}});
    CSingleColumnText other(&owner);
    Fill(other, {u"\uF20012\n1\nGone\n\uF200"}, 2000);
    EXPECT_EQ(other.ValidateData(&refusing, nullptr, 0, rewrapped, fields, 1).GetCode(),
              rcCancelledByUser);
}

TEST_F(SingleColumnLayoutTest, DamagedFontGroupsLoseOnlyTheGroup) {
    const std::u16string group = u"\uF20012\n1\nArial\n\uF200";
    struct Case {
        std::u16string line, expected;
    } cases[] = {
        {u"ab\uF20012\uF200cd", u"ab" + group + u"cd"},
        {u"ab\uF200cd", u"ab" + group + u"cd"},
        {u"ab\uF200 12\n1\nArial\n\uF001cd", u"ab" + group + u" 12\n1\nArial\n\uF001cd"},
    };
    for (const Case& c : cases) {
        CSingleColumnText text(&owner);
        Fill(text, {c.line}, 100000);
        int rewrapped = 0;
        ASSERT_TRUE(text.ValidateData(nullptr, nullptr, 0, rewrapped, fields, 0).Success());
        EXPECT_EQ(Texts(text), Texts_t{c.expected});
    }
}

TEST_F(SingleColumnLayoutTest, PresenterLocksRemoveTheirCodes) {
    const std::u16string line = u"\uF000\uF001\uF002\uF003\uF004\uF005\uF006\uF007\uF008\uF009"
                                u"\uF00A\uF00B\uF00C\uF00D\uF00E\uF012\uF20012\n1\nArial\n\uF200"
                                u"\uF2011033\uF201\uF100\uF300Ann\uF300x";
    struct Case {
        DWORD locks;
        std::u16string removed;
    } cases[] = {
        {presLockBold, u"\uF000\uF001"},
        {presLockUnderline, u"\uF002\uF003"},
        {presLockItalic, u"\uF004\uF005"},
        {presLockInverse, u"\uF006\uF007"},
        {presLockColour, u"\uF00E\uF012"},
        {presLockFont, u"\uF20012\n1\nArial\n\uF200"},
        {presLockReadRate | presLockStandHeight, u""},
    };
    for (const Case& c : cases) {
        CSingleColumnText text(&owner);
        Fill(text, {line}, 100000);
        owner.table.SetLocks(CPresLocks{c.locks});
        StatusProgressSink progress;
        text.RecalculateForChangedPresenterTable(fields, &progress);
        std::u16string expected = line;
        expected.erase(expected.find(c.removed), c.removed.size());
        EXPECT_EQ(Texts(text), Texts_t{expected}) << c.locks;
        EXPECT_FALSE(progress.statuses.empty());
    }
    // Field 7 changing does the same; other fields are not this text's to answer.
    CSingleColumnText text(&owner);
    Fill(text, {u"\uF001a"}, 1000);
    owner.table.SetLocks(CPresLocks{presLockBold});
    EXPECT_TRUE(text.CalculateForChangedField(fields, 7).Success());
    EXPECT_EQ(Texts(text), Texts_t{u"a"});
    EXPECT_EQ(text.CalculateForChangedField(fields, 8).GetCode(), rcSilentFail);
}

TEST_F(SingleColumnLayoutTest, ExportsStatePresenterAndLines) {
    owner.table.CreateDefault(0, 180);
    CSingleColumnText text(&owner);
    Fill(text, {u"ab\uF100", u"c"}, 1000);
    RecordingExportFilter filter;
    ASSERT_TRUE(text.ExportToFilter(&filter, fields, nullptr).Success());
    const std::vector<std::string> withoutPresenter = filter.calls;
    ASSERT_FALSE(withoutPresenter.empty());
    EXPECT_EQ(std::vector<std::string>(withoutPresenter.end() - 4, withoutPresenter.end()),
              (std::vector<std::string>{"WriteChar(a)", "WriteChar(b)", "WriteHardReturn",
                                        "WriteChar(c)"}));

    fields.SetValue(7, u"Default");
    filter.calls.clear();
    ASSERT_TRUE(text.ExportToFilter(&filter, fields, nullptr).Success());
    EXPECT_EQ(filter.calls.size(), withoutPresenter.size() + 1);
    EXPECT_NE(std::find(filter.calls.begin(), filter.calls.end(), "WritePresenterName"),
              filter.calls.end());

    // The first failure stops the export and is answered.
    filter.calls.clear();
    filter.answers["WriteHardReturn"] = rcSilentFail;
    EXPECT_EQ(text.ExportToFilter(&filter, fields, nullptr).GetCode(), rcSilentFail);
    EXPECT_EQ(filter.calls.back(), "WriteHardReturn");
    EXPECT_TRUE(text.CanExportToFilter());
}

TEST_F(SingleColumnLayoutTest, RemovingFontChanges) {
    CSingleColumnText text(&owner);
    Fill(text, {u"a\uF200 40\n1\nArial\n\uF200bc\uF200"}, 100000);
    text.RemoveAllFontChanges();
    EXPECT_EQ(Texts(text), Texts_t{u"abc"});
    EXPECT_EQ(text.GetLine(0)->GetSize().cx, 30);
}

} // namespace
