#include "kolvane/StandardWireTextDraw.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kolvane/StandardWireText.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"
#include "support/UnicodeManager.h"

namespace {

// Upper-case A-Z stand for Hebrew letters (alef, bet, ...) in the texts below; '#'
// stands for the Arabic digit one.
std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::u16string Shown(std::u16string text) {
    for (char16_t& ch : text) {
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(0x05D0 + (ch - u'A'));
        else if (ch == u'#')
            ch = 0x0661;
    }
    return text;
}

std::vector<_swtChar> Chars(const std::u16string& text, _swtChar bits = 0) {
    std::vector<_swtChar> out;
    for (char16_t ch : Shown(text))
        out.push_back(bits | ch);
    return out;
}

std::u16string Units(const CArray<_swtChar, _swtChar>& chars) {
    std::u16string out;
    for (_swtChar c : chars)
        out.push_back(static_cast<char16_t>(c & swtCharCode));
    return out;
}

constexpr int L = 0, R = 1, EN = 2, AN = 5, None = -1;

TEST(WireReorder, ResolvesAndOrdersByTheGivenBaseAndOverride) {
    struct Case {
        const char* what;
        std::u16string logical;
        int base;
        int override;
        std::u16string display;
        std::vector<int> map;
        std::vector<int> classes;
    } cases[] = {
        {"ES between equal classes", u"1/2", 0, 0, u"1/2", {0, 1, 2}, {EN, EN, EN}},
        {"CS between equal classes", u"a,b", 0, 0, u"a,b", {0, 1, 2}, {L, L, L}},
        {"ES between different classes", u"a/1", 0, 0, u"a/1", {0, 1, 2}, {L, L, EN}},
        {"ES at the start", u"/1", 1, 0, u"1/", {1, 0}, {AN, R}},
        {"CS at the end", u"1,", 0, 0, u"1,", {0, 1}, {EN, L}},
        {"ET next to EN (not made AN)", u"A$1", 1, 0, u"$1A", {1, 2, 0}, {EN, AN, R}},
        {"ET alone", u"a$", 0, 0, u"a$", {0, 1}, {L, L}},
        {"EN after L", u"a1", 0, 0, u"a1", {0, 1}, {L, EN}},
        {"EN after R", u"A1", 0, 0, u"1A", {1, 0}, {AN, R}},
        {"EN, nothing strong, base 0", u"12", 0, 0, u"12", {0, 1}, {EN, EN}},
        {"EN, nothing strong, base 1", u"12", 1, 0, u"12", {0, 1}, {AN, AN}},
        {"neutral between R and AN", u"A #", 0, 0, u"# A", {2, 1, 0}, {AN, R, R}},
        {"neutral at the end, base 0", u"A ", 0, 0, u"A ", {0, 1}, {R, L}},
        {"neutral at the end, base 1", u"a ", 1, 0, u" a", {1, 0}, {R, L}},
        {"class -1 keeps the base level", u"a\uFFFFb", 1, 0, u"b\uFFFFa", {2, 1, 0}, {L, None, L}},
        {"separator between two of class -1",
         u"\uFFFF+\uFFFF",
         0,
         0,
         u"\uFFFF+\uFFFF",
         {0, 1, 2},
         {None, L, None}},
        {"override 1", u"AB 1", 0, 1, u"AB 1", {0, 1, 2, 3}, {L, L, L, L}},
        {"override 1 at base 1", u"AB", 1, 1, u"AB", {0, 1}, {L, L}},
        {"override 2", u"ab 1", 0, 2, u"1 ba", {3, 2, 1, 0}, {R, R, R, R}},
        {"override 2 at base 1", u"ab", 1, 2, u"ba", {1, 0}, {R, R}},
        {"empty", u"", 1, 0, u"", {}, {}},
        // A character past U+FFFF is one neutral, its units kept in order.
        {"emoji between R letters",
         u"A\U0001F600B",
         0,
         0,
         u"B\U0001F600A",
         {3, 1, 2, 0},
         {R, R, R, R}},
        {"emoji at an override", u"a\U0001F600", 0, 2, u"\U0001F600a", {1, 2, 0}, {R, R, R}},
        // A number after a left-to-right letter is one run, whatever follows it.
        {"number after L", u"a 123A", 0, 0, u"a 123A", {0, 1, 2, 3, 4, 5}, {L, L, EN, EN, EN, R}},
        {"separator inside a number",
         u"a1,2ABC",
         0,
         0,
         u"a1,2CBA",
         {0, 1, 2, 3, 6, 5, 4},
         {L, EN, EN, EN, R, R, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each character keeps its formatting bits through the move.
        std::vector<_swtChar> logical = Chars(c.logical);
        CArray<_swtChar, _swtChar> elements;
        for (size_t i = 0; i < logical.size(); ++i)
            elements.Add(logical[i] | static_cast<_swtChar>(i) << swtCharColourShift);
        CArray<int, int> map;
        CArray<int, int> classes;
        REORDER_ELEMENTS(elements, map, classes, __mc_direction_state{c.base, c.override});
        EXPECT_EQ(Units(elements), Shown(c.display));
        EXPECT_EQ(std::vector<int>(map.begin(), map.end()), c.map);
        EXPECT_EQ(std::vector<int>(classes.begin(), classes.end()), c.classes);
        for (INT_PTR k = 0; k < elements.GetSize(); ++k)
            EXPECT_EQ(static_cast<int>((elements[k] & swtCharColour) >> swtCharColourShift),
                      map[k]);
    }
}

TEST(WireReorder, AlefBetSpaceOneTwoAtBaseLevelZero) {
    // Found from the text, the base would be 1; given as 0 the levels are these.
    const std::u16string text = Shown(u"AB 12");
    BidiReordering result;
    BidiReorder(text.c_str(), static_cast<int>(text.size()), result, 0, 0);
    EXPECT_EQ(result.levels, (std::vector<BYTE>{1, 1, 1, 2, 2}));
    EXPECT_EQ(result.classes, (std::vector<int>{AN, AN, R, R, R})); // display order
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), Shown(u"12 BA"));
}

// A recording context, a renderer font of DejaVu Sans (height h: characters h/2 wide,
// lines h + 2 high as the renderer measures them) and the default colours.
class WireTextDrawTest : public ::testing::Test {
protected:
    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kGrey = RGB(192, 192, 192);

    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        colours.InitDefaultValues(0);
    }
    void TearDown() override { manager->SetBIDIEnabled(0); }

    static CFontDescriptor Font(int size) {
        CFontDescriptor font;
        font.SetSize(size);
        font.AddFont("DejaVu Sans");
        return font;
    }

    // One paragraph per entry, opened through the creation operations, then the
    // characters with their bits.
    static void Build(CStandardWireText& target,
                      const std::vector<std::vector<_swtChar>>& paragraphs, int rightAligned) {
        target.BeginTextCreation(Font(20), rightAligned);
        for (size_t p = 0; p < paragraphs.size(); ++p) {
            if (p > 0)
                target.WriteHardReturn();
            for (_swtChar c : paragraphs[p])
                target.GetParagraph(static_cast<int>(p))->AddChar(c);
        }
    }
    static void Build(CStandardWireText& target, const std::vector<std::u16string>& paragraphs,
                      int rightAligned = 0) {
        std::vector<std::vector<_swtChar>> chars;
        for (const std::u16string& p : paragraphs)
            chars.push_back(Chars(p));
        Build(target, chars, rightAligned);
    }
    void Build(const std::vector<std::u16string>& paragraphs, int rightAligned = 0) {
        Build(text, paragraphs, rightAligned);
    }
    void BuildChars(const std::vector<std::vector<_swtChar>>& paragraphs, int rightAligned = 0) {
        Build(text, paragraphs, rightAligned);
    }

    void Show(int width, int size = 20, int left = 0, int right = 0) {
        draw.Initialise(colours, Font(size));
        draw.AttachDC(dc);
        draw.AttachText(&text, left, right);
        draw.SetNewTextWidth(width);
        draw.ForceTextReWrap();
        ClearDrawingLog(dc);
    }

    std::vector<std::vector<int>> Lines() {
        std::vector<std::vector<int>> out;
        for (int line = 0; line < draw.GetTotalLines(); ++line) {
            const __textIndexEntry* e = draw.GetTextIndex(line);
            out.push_back({e->paragraph, e->offset, e->count});
        }
        return out;
    }

    // The positions of the characters whose selected bit is set, paragraph by paragraph.
    std::vector<std::vector<int>> Selected() { return Selected(text); }
    static std::vector<std::vector<int>> Selected(const CStandardWireText& of) {
        std::vector<std::vector<int>> out;
        for (int p = 0; p < of.GetNumberOfParagraphs(); ++p) {
            out.emplace_back();
            const CSWTParagraph* paragraph = of.GetParagraph(p);
            for (int i = 0; i < paragraph->GetSize(); ++i)
                if (paragraph->GetChar(i) & swtCharSelected)
                    out.back().push_back(i);
        }
        return out;
    }

    // The log lines that start with one of the prefixes, since the last call.
    std::vector<std::string> Log(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& line : GetDrawingLog(dc))
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0)
                    out.push_back(line);
        ClearDrawingLog(dc);
        return out;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CTextColourTable colours;
    CDC dc;
    CStandardWireText text;
    CStandardWireTextDraw draw;
};

TEST_F(WireTextDrawTest, WrapsAtSpacesAndCutsWordsLongerThanALine) {
    struct Case {
        const char* what;
        std::vector<std::u16string> paragraphs;
        std::vector<std::vector<int>> lines;
    } cases[] = {
        {"breaks after the space", {u"aaa bbb ccc dddd"}, {{0, 0, 8}, {0, 8, 8}}},
        {"shorter than a line", {u"abc", u"de f"}, {{0, 0, 3}, {1, 0, 4}}},
        {"the space stays at the line's end", {u"aaaaaaa bb "}, {{0, 0, 8}, {0, 8, 3}}},
        {"word longer than a line",
         {u"abcdefghijklmnopqrstuvw"},
         {{0, 0, 10}, {0, 10, 10}, {0, 20, 3}}},
        {"empty paragraphs", {u"", u"a", u""}, {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}},
        // A character past U+FFFF is two units, which no cut parts.
        {"word of characters past U+FFFF",
         {u"a\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
          u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
         {{0, 0, 9}, {0, 9, 16}}},
        // Nor a cluster: an emoji stays with its skin tone, and a family joined by
        // zero-width joiners wider than a line stands whole on a line of its own.
        {"emoji with skin tones",
         {u"abc\U0001F44D\U0001F3FF\U0001F44D\U0001F3FF\U0001F44D\U0001F3FF"
          u"\U0001F44D\U0001F3FF\U0001F44D\U0001F3FF\U0001F44D\U0001F3FF"},
         {{0, 0, 7}, {0, 7, 8}, {0, 15, 12}}},
        {"family wider than a line",
         {u"a" + Repeated(u"\U0001F468\U0001F3FB\u200D\U0001F469\U0001F3FF\u200D"
                          u"\U0001F467\U0001F3FD\u200D\U0001F466\U0001F3FE",
                          4)},
         {{0, 0, 1}, {0, 1, 19}, {0, 20, 19}, {0, 39, 19}, {0, 58, 19}}},
        // A space with a mark after it is one cluster: no break after it.
        {"mark after the space", {u"aaaa \u0301bbbbbbbb"}, {{0, 0, 10}, {0, 10, 4}}},
    };
    Show(100); // "W" is 10 wide: 10 characters a line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStandardWireText local;
        Build(local, c.paragraphs);
        draw.AttachText(&local, 0, 0);
        draw.ForceTextReWrap();
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(draw.GetLineHeight(), 22);
        EXPECT_EQ(draw.GetTotalHeight(), 22 * static_cast<int>(c.lines.size()));
        draw.DetachText();
    }
}

TEST_F(WireTextDrawTest, AColumnNarrowerThanWTakesOneCharacterALine) {
    // "W" of a 200-pixel font is 100 wide: no character fits a 60-pixel column.
    Build({u"abc", u"d ef"});
    Show(60, 200);
    EXPECT_EQ(Lines(),
              (std::vector<std::vector<int>>{
                  {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}}));
}

TEST_F(WireTextDrawTest, WidthsBordersAndFontSize) {
    Build({u"aaa bbb ccc dddd"});
    Show(100);
    // Refused: unchanged, or not above the borders and 50.
    draw.SetNewTextWidth(100);
    draw.SetNewTextWidth(50);
    EXPECT_EQ(draw.GetTextWidth(), 100);
    draw.SetNewTextWidth(51);
    EXPECT_EQ(draw.GetTextWidth(), 51);
    draw.SetNewTextWidth(200);

    // New borders keep the total of width and borders.
    draw.SetNewBorderWidths(10, 30);
    EXPECT_EQ(draw.GetTextWidth(), 160);
    EXPECT_EQ(draw.GetTotalBorderWidth(), 40);
    draw.SetNewBorderWidths(100, 20); // 170 is not below 160: refused
    EXPECT_EQ(draw.GetLeftBorderWidth(), 10);
    EXPECT_EQ(draw.GetTextWidth(), 160);
    draw.SetNewTextWidth(90); // not above 40 + 50
    EXPECT_EQ(draw.GetTextWidth(), 160);

    // A width below 50 (borders below 0 let one in) leaves the index as it was.
    draw.AttachText(&text, -10, 0);
    draw.SetNewTextWidth(45);
    ASSERT_EQ(draw.GetTextWidth(), 45);
    const auto before = Lines();
    draw.ForceTextReWrap();
    EXPECT_EQ(Lines(), before);

    // A new size remakes the plain renderer and drops the state renderer: the next draw
    // makes it anew in the new size.
    draw.AttachText(&text, 0, 0);
    draw.SetNewTextWidth(1000);
    CSWCursor none;
    draw.DrawTextA(CRect(0, 0, 100, 22), 0, none, none);
    ClearDrawingLog(dc);
    draw.SetFontSize(30);
    EXPECT_EQ(draw.GetFontSize(), 30);
    CFontDescriptor font;
    EXPECT_EQ(draw.GetFontDescriptor(font), 1);
    EXPECT_EQ(font.GetSize(), 30);
    draw.ForceTextReWrap();
    EXPECT_EQ(draw.GetLineHeight(), 32);
    draw.DrawTextA(CRect(0, 0, 100, 32), 0, none, none);
    EXPECT_EQ(Log({"SelectObject font"}),
              (std::vector<std::string>{
                  "SelectObject font(\"System\",16,700,0,0)",      // the state renderer let go
                  "SelectObject font(\"DejaVu Sans\",30,400,0,0)", // "W" measured
                  "SelectObject font(\"System\",16,700,0,0)",
                  "SelectObject font(\"DejaVu Sans\",30,400,0,0)"})); // the line drawn
}

TEST_F(WireTextDrawTest, OffsetFromPosInvertsXPosOnMixedLines) {
    manager->SetBIDIEnabled(1);
    // Two runs of different formatting, letters of both directions, digits and spaces.
    std::vector<_swtChar> line = Chars(u"ab ");
    for (_swtChar c : Chars(u"CDE 12", swtCharBold))
        line.push_back(c);
    for (_swtChar c : Chars(u" fg#"))
        line.push_back(c);
    const int n = static_cast<int>(line.size());
    for (int rightAligned : {0, 1}) {
        SCOPED_TRACE(rightAligned);
        CStandardWireText local;
        Build(local, std::vector<std::vector<_swtChar>>{line}, rightAligned);
        Show(400);
        draw.AttachText(&local, 0, 0);
        draw.ForceTextReWrap();
        ASSERT_EQ(draw.GetTotalLines(), 1);
        std::vector<int> xs;
        for (int k = 0; k <= n; ++k) {
            const int x = draw.GetXPosFromCursor(CSWCursor(0, k));
            xs.push_back(x);
            EXPECT_EQ(draw.GetOffsetFromPos(CPoint(x, 5)), k) << k;
        }
        // A right-aligned line starts at the text width less its own.
        EXPECT_EQ(xs.front(), rightAligned ? 400 - 10 * n : 0);
        EXPECT_EQ(xs.back(), rightAligned ? 400 : 10 * n);
        draw.DetachText();
    }
}

// No point of a line gives an offset between the two units of a character past U+FFFF.
TEST_F(WireTextDrawTest, NoOffsetInsideACharacter) {
    manager->SetBIDIEnabled(1);
    Build({u"a\U0001F600b \u05D0\U0001F600\u05D1"});
    Show(400);
    ASSERT_EQ(draw.GetTotalLines(), 1);
    for (int x = 0; x < 100; ++x) {
        const int offset = draw.GetOffsetFromPos(CPoint(x, 5));
        EXPECT_NE(offset, 2) << x;
        EXPECT_NE(offset, 7) << x;
    }
}

TEST_F(WireTextDrawTest, OffsetLeftOfTheBorderIsZeroAndXPosCountsFromIt) {
    Build({u"abcdef"});
    Show(200, 20, 30, 0);
    EXPECT_EQ(draw.GetOffsetFromPos(CPoint(10, 5)), 0);
    // The first offset whose x is not left of the point.
    EXPECT_EQ(draw.GetOffsetFromPos(CPoint(30 + 25, 5)), 3);
    EXPECT_EQ(draw.GetXPosFromOffset(text.GetParagraph(0), 1, 3), 60);
    EXPECT_EQ(draw.GetXPosFromOffset(text.GetParagraph(0), 1, 0), 30);
}

TEST_F(WireTextDrawTest, DisplayOrderFollowsTheSupportSettingAndTheTextsBase) {
    for (int rightAligned : {0, 1}) {
        CStandardWireText local;
        Build(local, {u"x"}, rightAligned);
        draw.AttachText(&local, 0, 0);
        for (int support : {0, 1}) {
            manager->SetBIDIEnabled(support);
            CArray<_swtChar, _swtChar> chars;
            for (_swtChar c : Chars(u"AB 12"))
                chars.Add(c);
            draw.SpecialSelectionReorder(chars);
            EXPECT_EQ(Units(chars), Shown(support ? u"12 BA" : u"AB 12"));
            chars.RemoveAll();
            for (_swtChar c : Chars(u"ab "))
                chars.Add(c);
            draw.SpecialSelectionReorder(chars);
            // In a right-to-left text the trailing space of a left-to-right line takes
            // the base direction and goes to the left.
            EXPECT_EQ(Units(chars), Shown(support && rightAligned ? u" ab" : u"ab "));
        }
        draw.DetachText();
    }
}

TEST_F(WireTextDrawTest, NothingHappensWithoutTextContextOrInitialise) {
    Build({u"aaa bbb"});
    CSWCursor from(0, 0), to(5, 3);
    int line = 0;
    {
        CStandardWireTextDraw bare; // no Initialise, no context, no text
        bare.ForceTextReWrap();
        EXPECT_EQ(bare.GetTotalLines(), 0);
        EXPECT_EQ(bare.GetXPosFromOffset(text.GetParagraph(0), 0, 3), 0);
        EXPECT_EQ(bare.GetOffsetFromPos(CPoint(50, 5)), 0);
        EXPECT_EQ(bare.GetXPosFromCursor(CSWCursor(2, 1)), 0);
        bare.DrawTextA(CRect(0, 0, 100, 100), 1, from, to);
        EXPECT_EQ(bare.PrintText(0, line, CRect(0, 0, 100, 100)), 0);
        bare.AttachText(&text, 0, 0);
        bare.ForceTextReWrap();
        bare.DrawTextA(CRect(0, 0, 100, 100), 1, from, to);
        EXPECT_EQ(bare.GetTotalLines(), 0);
    }
    draw.Initialise(colours, Font(20));
    draw.AttachText(&text, 0, 0);
    draw.ForceTextReWrap(); // no context
    EXPECT_EQ(draw.GetTotalLines(), 0);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
    EXPECT_TRUE(GetDrawingLog(dc).empty());
}

TEST_F(WireTextDrawTest, LinesAndOffsetsFromTheHostAreChecked) {
    Build({u"aaa bbb ccc dddd", u"ee"});
    Show(100);
    EXPECT_EQ(draw.GetTextIndex(-1), nullptr);
    EXPECT_EQ(draw.GetTextIndex(3), nullptr);
    EXPECT_EQ(draw.GetEOLOffset(-1), 0);
    EXPECT_EQ(draw.GetEOLOffset(1), 16);
    EXPECT_EQ(draw.GetLineFromParaAndOffset(0, 8), 0); // both ends of a line count
    EXPECT_EQ(draw.GetLineFromParaAndOffset(0, 9), 1);
    EXPECT_EQ(draw.GetLineFromParaAndOffset(1, 3), 3);
    EXPECT_EQ(draw.RestoreCursorPos(0, 12), CSWCursor(1, 4));
    EXPECT_EQ(draw.RestoreCursorPos(1, 9), CSWCursor(0, 0));
    // Points below the text hit its last line; above it, its first.
    EXPECT_EQ(draw.GetOffsetFromPos(CPoint(15, 500)), 2);
    EXPECT_EQ(draw.GetOffsetFromPos(CPoint(15, -50)), 2);
    EXPECT_EQ(draw.GetOffsetFromPos(CPoint(5000, 30)), 8); // limited to the line
    EXPECT_EQ(draw.GetXPosFromCursor(CSWCursor(0, 99)), 80);
    EXPECT_EQ(draw.GetXPosFromCursor(CSWCursor(9, 1)), 0);
    EXPECT_EQ(draw.GetRightAlignedXPosFromOffset(text.GetParagraph(1), 1, 5, 40), 10);

    // Cursors past the index select and clear only what exists.
    CSWCursor from(1, 2), to(40, 1);
    draw.DrawTextA(CRect(0, 0, 100, 100), 1, from, to);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{10, 11, 12, 13, 14, 15}, {0, 1}}));
    CSWCursor before(-5, 0), after(-2, 3);
    draw.DrawTextA(CRect(0, 0, 100, 100), 1, before, after);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}, {}}));

    // Printing from before the first line starts at it; from past the last, prints none.
    int line = -7;
    EXPECT_EQ(draw.PrintText(1, line, CRect(0, 0, 100, 1000)), 0);
    EXPECT_EQ(line, 3);
    line = 50;
    EXPECT_EQ(draw.PrintText(0, line, CRect(0, 0, 100, 1000)), 0);
    EXPECT_EQ(line, 3);

    // A line whose paragraph has gone (the index is older than the text) draws nothing.
    CStandardWireText shorter;
    Build(shorter, {u"x"});
    draw.AttachText(&shorter, 0, 0);
    CSWCursor a(0, 0), b(3, 1);
    draw.DrawTextA(CRect(0, 0, 100, 100), 1, a, b);
    EXPECT_EQ(Selected(shorter), (std::vector<std::vector<int>>{{0}}));
}

// The text outputs of the log as "x,y options rect text color bk", and the colour calls
// as they are.
std::vector<std::string> Outputs(const std::vector<std::string>& log) {
    static const std::regex output(
        R"re(ExtTextOutW (-?\d+,-?\d+) options=0x([0-9A-Fa-f]+) rect=(\S+) "(.*)" shown ".*" .*color=(#[0-9A-F]+) bk=(#[0-9A-F]+) .*)re");
    std::vector<std::string> out;
    for (const std::string& line : log) {
        std::smatch m;
        if (std::regex_match(line, m, output))
            out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " \"" + m[4].str() +
                          "\" " + m[5].str() + " " + m[6].str());
        else if (line.rfind("SetBkColor", 0) == 0 || line.rfind("SetTextColor", 0) == 0)
            out.push_back(line);
    }
    return out;
}

TEST_F(WireTextDrawTest, ColoursRunsBordersAndFillsOfOneLine) {
    constexpr _swtChar kUrl = 1u << swtCharSpecialStateShift;
    std::vector<_swtChar> line = Chars(u"ab");
    for (_swtChar c : Chars(u"cd", kUrl))
        line.push_back(c);
    for (_swtChar c : Chars(u"ef", swtCharSelected))
        line.push_back(c);
    for (_swtChar c : Chars(u"gh", swtCharInverse))
        line.push_back(c);
    BuildChars({line});
    Show(200, 20, 5, 7);
    CSWCursor none;
    draw.DrawTextA(CRect(0, 0, 300, 22), 0, none, none);
    EXPECT_EQ(
        Outputs(GetDrawingLog(dc)),
        (std::vector<std::string>{
            // The borders, each fill putting the background colour back.
            "SetBkColor #FFFFFF", "0,0 6 0,0,5,22 \"\" #000000 #FFFFFF", "SetBkColor #FFFFFF",
            "SetBkColor #FFFFFF", "205,0 6 205,0,300,22 \"\" #000000 #FFFFFF", "SetBkColor #FFFFFF",
            // The first state, then one output per run at (x, line top).
            "SetBkColor #FFFFFF", "SetTextColor #000000", "SetBkColor #FFFFFF",
            "SetTextColor #000000", "5,0 6 5,0,25,22 \"ab\" #000000 #FFFFFF", "SetBkColor #FFFFFF",
            "SetTextColor #FF00FF", "25,0 6 25,0,45,22 \"cd\" #FF00FF #FFFFFF",
            "SetBkColor #C0C0C0", "SetTextColor #000000",
            "45,0 6 45,0,65,22 \"ef\" #000000 #C0C0C0", "SetBkColor #000000",
            "SetTextColor #FFFFFF", "65,0 6 65,0,85,22 \"gh\" #FFFFFF #000000",
            // The rest of the column.
            "SetBkColor #FFFFFF", "85,0 6 85,0,205,22 \"\" #FFFFFF #FFFFFF",
            "SetBkColor #000000"}));
    ClearDrawingLog(dc);

    // Right-aligned: the indent is painted, the runs end at the column's end, and a run
    // is clipped at the line's right edge.
    draw.SetRightAlign(true);
    EXPECT_TRUE(draw.IsRightAlign());
    draw.DrawTextA(CRect(0, 0, 190, 22), 0, none, none);
    std::vector<std::string> outputs;
    for (const std::string& o : Outputs(GetDrawingLog(dc)))
        if (o.rfind("Set", 0) != 0)
            outputs.push_back(o.substr(0, o.find(" #")));
    EXPECT_EQ(outputs, (std::vector<std::string>{
                           "0,0 6 0,0,5,22 \"\"", "5,0 6 5,0,125,22 \"\"",
                           "125,0 6 125,0,145,22 \"ab\"", "145,0 6 145,0,165,22 \"cd\"",
                           "165,0 6 165,0,185,22 \"ef\"", "185,0 6 185,0,190,22 \"gh\""}));
}

TEST_F(WireTextDrawTest, StylesChangingAtEveryWordReuseTheirRenderers) {
    // Plain, bold, italic and bold underlined words, twice over.
    std::vector<_swtChar> line;
    const _swtChar styles[] = {0, swtCharBold, swtCharItalic, swtCharBold | swtCharUnderline};
    for (int word = 0; word < 8; ++word)
        for (_swtChar c : Chars(u"ab ", styles[word % 4]))
            line.push_back(c);
    BuildChars({line});
    Show(400);
    CSWCursor none;
    draw.DrawTextA(CRect(0, 0, 400, 22), 0, none, none);
    const std::vector<std::string> first = Outputs(GetDrawingLog(dc));
    ClearDrawingLog(dc);
    // Every style has its renderer now: drawing again makes no font (the failure set up
    // for the next one is still waiting after it) and draws the same.
    FailNextGdiCreation(GdiCreation::Font, 8);
    draw.DrawTextA(CRect(0, 0, 400, 22), 0, none, none);
    CFont probe;
    EXPECT_FALSE(probe.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    EXPECT_EQ(Outputs(GetDrawingLog(dc)), first);
    // A new size makes new renderers, in the new size.
    draw.SetFontSize(24);
    ClearDrawingLog(dc);
    draw.DrawTextA(CRect(0, 0, 400, 26), 0, none, none);
    EXPECT_EQ(Log({"SelectObject font(\"DejaVu Sans\",20"}), std::vector<std::string>{});
}

TEST_F(WireTextDrawTest, HitRunsAreUnderlinedWithDashesOfTheHitPen) {
    // Height 18: characters 9 wide, runs 20 high, the dashes at line top + 18.
    std::vector<_swtChar> line = Chars(u"b", swtCharFindHit);
    line.push_back(u'c');
    BuildChars({line});
    Show(200, 18);
    CSWCursor none;
    draw.DrawTextA(CRect(0, 0, 200, 20), 0, none, none);
    EXPECT_EQ(Log({"SelectObject pen", "MoveToEx", "LineTo"}),
              (std::vector<std::string>{"SelectObject pen(2,2,#FF00FF)", "MoveToEx 0,18",
                                        "LineTo 2,18 from 0,18 pen(2,2,#FF00FF)", "MoveToEx 4,18",
                                        "LineTo 6,18 from 4,18 pen(2,2,#FF00FF)", "MoveToEx 8,18",
                                        "LineTo 9,18 from 8,18 pen(2,2,#FF00FF)",
                                        "SelectObject pen(0,1,#000000)"}));
}

TEST_F(WireTextDrawTest, EmptyLinesFollowASelectedLineAndTheAreaBelowIsFilled) {
    Build({u"ab", u"", u"cd", u""});
    Show(100);
    CSWCursor from(0, 0), to(0, 2);
    draw.DrawTextA(CRect(0, 0, 100, 200), 1, from, to);
    std::vector<std::string> outputs;
    for (const std::string& o : Outputs(GetDrawingLog(dc)))
        if (o.rfind("Set", 0) != 0)
            outputs.push_back(o);
    EXPECT_EQ(outputs, (std::vector<std::string>{"0,0 6 0,0,20,22 \"ab\" #000000 #C0C0C0",
                                                 // The selection runs on to the column's end and
                                                 // into the empty paragraph after it.
                                                 "20,0 6 20,0,100,22 \"\" #000000 #C0C0C0",
                                                 "0,22 6 0,22,100,44 \"\" #000000 #C0C0C0",
                                                 "0,44 6 0,44,20,66 \"cd\" #000000 #FFFFFF",
                                                 "20,44 6 20,44,100,66 \"\" #000000 #FFFFFF",
                                                 // The last paragraph takes the background, and so
                                                 // does the area below the text.
                                                 "0,66 6 0,66,100,88 \"\" #000000 #FFFFFF",
                                                 "0,88 6 0,88,100,200 \"\" #000000 #FFFFFF"}));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{0, 1}, {}, {}, {}}));
}

TEST_F(WireTextDrawTest, OnARightToLeftTextAnEmptyLineFollowsTheFirstShownCharacter) {
    manager->SetBIDIEnabled(1);
    Build({u"AB", u"", u"CD"}, 1); // "AB" shown as "BA" at the column's right end
    Show(100);
    CSWCursor from(0, 0), to(0, 1); // B, the first shown character
    draw.DrawTextA(CRect(0, 0, 100, 66), 1, from, to);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{1}, {}, {}}));
    std::vector<std::string> outputs;
    for (const std::string& o : Outputs(GetDrawingLog(dc)))
        if (o.rfind("0,22 ", 0) == 0 || o.rfind("0,0 ", 0) == 0)
            outputs.push_back(o);
    // The indent takes the selection colour of B. The present colour after the line is
    // the background left by A, but the empty line takes the selection's.
    EXPECT_EQ(outputs, (std::vector<std::string>{"0,0 6 0,0,80,22 \"\" #000000 #C0C0C0",
                                                 "0,22 6 0,22,100,44 \"\" #000000 #C0C0C0"}));
}

TEST_F(WireTextDrawTest, SelectionsGrowShrinkAndMoveLeftToRight) {
    Build({u"aaa bbb ccc dddd"});
    Show(100); // lines of 8 from 0 and 8
    const CRect all(0, 0, 100, 44);
    auto select = [&](CSWCursor from, CSWCursor to) { draw.DrawTextA(all, 1, from, to); };

    select(CSWCursor(1, 3), CSWCursor(1, 1)); // callers pass the earlier cursor first
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
    select(CSWCursor(0, 2), CSWCursor(0, 5));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{2, 3, 4}}));
    // Growing at the end sets only what was added: a bit cleared meanwhile stays clear.
    text.GetParagraph(0)->SetSelected(3, 0);
    select(CSWCursor(0, 2), CSWCursor(1, 2));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{2, 4, 5, 6, 7, 8, 9}}));
    // Shrinking clears the cut-off part (and sets the kept range again).
    select(CSWCursor(0, 2), CSWCursor(0, 7));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{2, 3, 4, 5, 6}}));
    // Growing at the start sets only what was added.
    text.GetParagraph(0)->SetSelected(3, 0);
    select(CSWCursor(0, 0), CSWCursor(0, 7));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{0, 1, 2, 4, 5, 6}}));
    // Moved clear of the old selection, before or after it: only the new range.
    select(CSWCursor(1, 1), CSWCursor(1, 3));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{9, 10}}));
    select(CSWCursor(0, 1), CSWCursor(0, 2));
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{1}}));
    CSWCursor none;
    draw.DrawTextA(all, 0, none, none);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
}

TEST_F(WireTextDrawTest, RightToLeftSelectionsCountDisplayPositions) {
    manager->SetBIDIEnabled(1);
    // Shown as " DCBA" and "HGFE".
    Build({u"ABCD EFGH"}, 1);
    Show(60);
    ASSERT_EQ(Lines(), (std::vector<std::vector<int>>{{0, 0, 5}, {0, 5, 4}}));
    const CRect all(0, 0, 60, 44);
    CSWCursor from(0, 1), to(0, 3);
    draw.DrawTextA(all, 1, from, to); // display positions 1 and 2: D and C
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{2, 3}}));
    // Across lines: the first line from its left end to the cursor, the last from the
    // cursor to its right end.
    from = CSWCursor(0, 2);
    to = CSWCursor(1, 1);
    draw.DrawTextA(all, 1, from, to);
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{3, 4, 5, 6, 7}}));
    draw.ClearActiveSelection();
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
}

TEST_F(WireTextDrawTest, ClearAnySelectionClearsAcrossAWrappedParagraph) {
    Build({u"aaa bbb ccc ddd eee fff"}); // lines from 0, 8 and 16
    Show(100);
    ASSERT_EQ(draw.GetTotalLines(), 3);
    CSWCursor from(1, 2), to(2, 5);
    draw.DrawTextA(CRect(0, 0, 100, 66), 1, from, to);
    EXPECT_EQ(Selected(),
              (std::vector<std::vector<int>>{{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}));
    draw.ClearAnySelection();
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
    // Inactive now: nothing more to clear.
    text.GetParagraph(0)->SetSelected(0, 1);
    draw.ClearAnySelection();
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{0}}));
}

TEST_F(WireTextDrawTest, TheSelectionIsKeptAcrossReWrapping) {
    Build({u"aaa bbb ccc ddd eee fff"});
    Show(100);
    CSWCursor from(1, 2), to(2, 3);
    draw.DrawTextA(CRect(0, 0, 100, 66), 1, from, to);
    const auto selected = Selected();
    draw.SetNewTextWidth(150); // lines from 0 and 12
    draw.ForceTextReWrap();
    ASSERT_EQ(draw.GetTotalLines(), 2);
    EXPECT_EQ(Selected(), selected);
    // The cursors moved with the lines: clearing takes exactly the bits that were set.
    draw.ClearActiveSelection();
    EXPECT_EQ(Selected(), (std::vector<std::vector<int>>{{}}));
}

TEST_F(WireTextDrawTest, PrintsPageByPage) {
    Build({u"a", u"b", u"c", u"d", u"e"});
    Show(100);
    const CRect page(0, 10, 100, 76); // three lines of 22
    auto texts = [&] {
        std::vector<std::string> out;
        for (const std::string& o : Outputs(Log({"ExtTextOutW"})))
            out.push_back(o.substr(0, o.find(" #")));
        return out;
    };
    int line = 0;
    EXPECT_EQ(draw.PrintText(1, line, page), 1); // counting draws nothing
    EXPECT_EQ(line, 3);
    EXPECT_TRUE(texts().empty());
    line = 0;
    EXPECT_EQ(draw.PrintText(0, line, page), 1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"0,10 6 0,10,10,32 \"a\"", "10,10 6 10,10,100,32 \"\"",
                                        "0,32 6 0,32,10,54 \"b\"", "10,32 6 10,32,100,54 \"\"",
                                        "0,54 6 0,54,10,76 \"c\"", "10,54 6 10,54,100,76 \"\""}));
    // The last page is filled below its lines.
    EXPECT_EQ(draw.PrintText(0, line, page), 0);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"0,10 6 0,10,10,32 \"d\"", "10,10 6 10,10,100,32 \"\"",
                                        "0,32 6 0,32,10,54 \"e\"", "10,32 6 10,32,100,54 \"\"",
                                        "0,54 6 0,54,100,76 \"\""}));
    line = 3;
    EXPECT_EQ(draw.PrintText(1, line, page), 0);
    EXPECT_EQ(line, 5);
    EXPECT_TRUE(texts().empty());
}

} // namespace
