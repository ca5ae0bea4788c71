#include "tavrel/UnicodeEditLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The recording back end's font 16: every unit advances 8.
int Advance8(const WCHAR*, int count) {
    return 8 * count;
}

std::vector<std::u16string> Lines(const CUnicodeEditLayout& layout) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < layout.GetLineCount(); ++i)
        lines.push_back(layout.GetLineText(i));
    return lines;
}

CUnicodeEditLayout Build(const std::u16string& text, bool wrap, int width) {
    CUnicodeEditLayout layout;
    layout.Build(text.data(), static_cast<int>(text.size()), wrap, width, Advance8);
    return layout;
}

// A client this wide with the border on leaves the wrap width.
int WrapWidth(int client) {
    return client - CUnicodeEditLayout::WrapMargin - CUnicodeEditLayout::BorderMargin;
}

TEST(UnicodeEditLayout, WrapsIntoDisplayLines) {
    struct Case {
        const char* name;
        std::u16string text;
        bool wrap;
        int width;
        std::vector<std::u16string> lines;
        int endOfText;
    } cases[] = {
        {"words", u"aaaa bbbb cccc", true, WrapWidth(103), {u"aaaa bbbb ", u"cccc"}, 15},
        {"line feed as a space", u"ab\ncd", true, WrapWidth(103), {u"ab ", u"cd"}, 6},
        {"word wider than the line",
         u"abcdefghijklmn",
         true,
         WrapWidth(103),
         {u"abcdefghij", u"klmn"},
         15},
        {"ending in a line feed", u"ab\n", true, WrapWidth(103), {u"ab "}, 3},
        {"empty", u"", true, WrapWidth(103), {}, 0},
        {"client 0 wide", u"abc", true, WrapWidth(0), {u"a", u"b", u"c"}, 5},
        {"off", u"ab\n\ncd", false, 0, {u"ab", u"", u"cd"}, 6},
        {"off, ending in a line feed", u"ab\n", false, 0, {u"ab"}, 3},
        {"off, empty", u"", false, 0, {}, 0},
    };
    for (const Case& c : cases) {
        CUnicodeEditLayout layout = Build(c.text, c.wrap, c.width);
        EXPECT_EQ(Lines(layout), c.lines) << c.name;
        EXPECT_EQ(layout.GetEndOfText(), c.endOfText) << c.name;
    }
}

TEST(UnicodeEditLayout, DisplayAndTextPositions) {
    CUnicodeEditLayout layout = Build(u"aaaa bbbb cccc", true, WrapWidth(103));
    // The end of the first line and the start of the second are both text position 10.
    EXPECT_EQ(layout.GetTextPosition(10), 10);
    EXPECT_EQ(layout.GetTextPosition(11), 10);
    EXPECT_EQ(layout.GetDisplayPosition(10), 11);
    EXPECT_EQ(layout.GetLineOfPosition(10), 0);
    EXPECT_EQ(layout.GetLineOfPosition(11), 1);
    EXPECT_EQ(layout.GetLineStart(1), 11);
    // Past the last line: the empty line below it; text positions stay in the text.
    EXPECT_EQ(layout.GetLineOfPosition(16), 2);
    EXPECT_EQ(layout.GetTextPosition(40), 14);
    EXPECT_EQ(layout.GetTextPosition(-3), 0);
    EXPECT_EQ(layout.GetDisplayPosition(99), layout.GetEndOfText());

    // Off: a display position is its text position; a line ends at its line feed.
    CUnicodeEditLayout off = Build(u"ab\ncd\n", false, 0);
    for (int p = 0; p <= 6; ++p) {
        EXPECT_EQ(off.GetTextPosition(p), p);
        EXPECT_EQ(off.GetDisplayPosition(p), p);
    }
    EXPECT_EQ(off.GetLineOfPosition(2), 0);
    EXPECT_EQ(off.GetLineOfPosition(3), 1);
    EXPECT_EQ(off.GetLineOfPosition(6), 2);
}

TEST(UnicodeEditLayout, EveryTextPositionRoundTrips) {
    for (const std::u16string& text :
         {std::u16string(u"one two three four five six"), std::u16string(u"a\n\nb c\n"),
          std::u16string(u"abcdefghijklmnopqrstuvwxyz")})
        for (int width : {WrapWidth(0), 20, WrapWidth(103)}) {
            CUnicodeEditLayout layout = Build(text, true, width);
            std::u16string joined;
            for (const std::u16string& line : Lines(layout))
                joined += line;
            std::u16string spaced = text;
            for (char16_t& c : spaced)
                if (c == u'\n')
                    c = u' ';
            EXPECT_EQ(joined, spaced);
            for (int t = 0; t <= static_cast<int>(text.size()); ++t)
                EXPECT_EQ(layout.GetTextPosition(layout.GetDisplayPosition(t)), t);
        }
}

TEST(UnicodeEditLayout, CaretAcrossALongLine) {
    const std::u16string line(30, u'a');
    // Client 88 wide: 80 pixels for the text, ten letters.
    EditCaretPlacement right = PlaceEditCaret(line, false, 11, 0, 0, 0, 88, Advance8);
    EXPECT_EQ(right.offset, 1);
    EXPECT_EQ(right.x, 84);
    EditCaretPlacement home = PlaceEditCaret(line, false, 0, right.offset, 0, 0, 88, Advance8);
    EXPECT_EQ(home.offset, 0);
    EXPECT_EQ(home.x, 4);
    EditCaretPlacement centred = PlaceEditCaret(u"abcd", false, 2, 0, 1, 0, 88, Advance8);
    EXPECT_EQ(centred.x, (88 - 32) / 2 + 16);
    std::u16string marked = u"abcd";
    marked.push_back(CEditDisplayLine::EndMarker);
    EditCaretPlacement rightAligned = PlaceEditCaret(marked, true, 4, 0, 2, 0, 88, Advance8);
    EXPECT_EQ(rightAligned.x, 88 - 0 - 4);
    EXPECT_EQ(rightAligned.offset, 0);
}

TEST(UnicodeEditLayout, NarrowClientsEnd) {
    // Below 8 pixels no width fits: the offset stops at the caret, the counts at 0.
    const std::u16string line(20, u'a');
    for (int client : {0, 3, 7}) {
        EditCaretPlacement left = PlaceEditCaret(line, false, 12, 0, 0, 0, client, Advance8);
        EXPECT_EQ(left.offset, 12);
        EditCaretPlacement right = PlaceEditCaret(line, false, 5, 0, 2, 0, client, Advance8);
        EXPECT_GE(right.offset, 0);
        EXPECT_LE(right.offset, 20);
    }
    // And the wrap of a width below one character keeps a character a line.
    CUnicodeEditLayout layout = Build(u"ab cd", true, -100);
    EXPECT_EQ(layout.GetLineCount(), 5);
}

TEST(UnicodeEditLayout, PositionFromPoint) {
    CUnicodeEditLayout layout = Build(u"aaaa bbbb cccc", true, WrapWidth(103));
    auto at = [&](int x, int y, int alignment, int scroll = 0, int offset = 0) {
        return EditPositionFromPoint(layout, x, y, 18, scroll, offset, alignment, 0, 103, false,
                                     Advance8);
    };
    struct Case {
        int x, y, alignment, scroll, position;
    } cases[] = {
        {0, 5, 0, 0, 0},    {13, 5, 0, 0, 1},    {86, 5, 0, 0, 10},  {500, 5, 0, 0, 10},
        {13, 20, 0, 0, 12}, {13, 900, 0, 0, 12}, {13, 5, 0, 1, 12},  {13, -50, 0, 0, 1},
        {95, 5, 2, 0, 9},   {0, 5, 2, 0, 0},     {100, 5, 2, 0, 10}, {13, 5, 7, 0, 1},
    };
    // Right-aligned, the line ends 4 pixels inside the client, where it is drawn; an
    // alignment the control does not know is drawn, and takes points, as the left one.
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y, c.alignment, c.scroll), c.position)
            << c.x << "," << c.y << " alignment " << c.alignment << " scroll " << c.scroll;
    // Two characters hidden at the left: the third is drawn first.
    EXPECT_EQ(at(13, 5, 0, 0, 2), 3);
    // Centred: "cccc" is 32 wide in 103, so its text starts at 35.
    EXPECT_EQ(at(35, 20, 1), 11);
    EXPECT_EQ(at(44, 20, 1), 12);
    CUnicodeEditLayout empty = Build(u"", true, 80);
    EXPECT_EQ(EditPositionFromPoint(empty, 50, 50, 18, 0, 0, 0, 0, 103, false, Advance8), 0);
}

// A point takes the line drawn under it: lines 18 high from 2 pixels below the top, the
// first shown being the scroll position's. The margin above the first line shown is that
// line's; above the client come the lines scrolled out of view, below the lines the last.
TEST(UnicodeEditLayout, APointTakesTheLineDrawnUnderIt) {
    CUnicodeEditLayout layout = Build(u"aa\nbb\ncc\ndd", true, WrapWidth(103));
    ASSERT_EQ(layout.GetLineCount(), 4);
    struct Case {
        int y, scroll, line;
    } cases[] = {
        // The top 2 pixels of a line and the bottom 2 of the line above it.
        {0, 0, 0},   {1, 0, 0},   {2, 0, 0},   {3, 0, 0},  {18, 0, 0}, {19, 0, 0}, {20, 0, 1},
        {21, 0, 1},  {36, 0, 1},  {37, 0, 1},  {38, 0, 2}, {39, 0, 2}, {0, 1, 1},  {1, 1, 1},
        {19, 1, 1},  {20, 1, 2},  {37, 1, 2},  {38, 1, 3}, {-1, 1, 0}, {-1, 2, 1}, {-16, 2, 1},
        {-17, 2, 0}, {-50, 0, 0}, {500, 1, 3}, {56, 0, 3}, {55, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout.GetLineOfPosition(EditPositionFromPoint(layout, 13, c.y, 18, c.scroll, 0,
                                                                 0, 2, 101, false, Advance8)),
                  c.line)
            << "y " << c.y << " scroll " << c.scroll;
}

// A point lands on the character drawn under it, on the side of it the point is nearer to:
// before a left-to-right character on its left half, before a right-to-left one on its right
// half. A point beyond either end of the line takes the character drawn at that end. With
// the ordering off the line is drawn in stored order and a point on a character is before it.
TEST(UnicodeEditLayout, APointLandsOnTheCharacterDrawnUnderIt) {
    // Ten letters a line. A right-to-left paragraph drawn ".cd 12 \u05D1\u05D0"; a
    // left-to-right one drawn "ab 9 \u05D3\u05D2"; a right-to-left one wrapped after
    // "\u05D0\u05D1\u05D2\u05D3 abc ", its second line drawn "de \u05D5\u05D4".
    const std::u16string text = u"\u05D0\u05D1 cd 12.\nab \u05D2\u05D3 9\n"
                                u"\u05D0\u05D1\u05D2\u05D3 abc \u05D4\u05D5 de";
    CUnicodeEditLayout layout = Build(text, true, WrapWidth(103));
    ASSERT_EQ(layout.GetLineCount(), 4);
    ASSERT_EQ(layout.GetLineText(3), u"\u05D4\u05D5 de");
    struct Case {
        const char* name;
        int line;
        int x;
        int ordered;   // column on the line, the ordering on
        int unordered; // and off
    } cases[] = {
        // Characters 8 wide from x 4; the right-to-left paragraph first.
        {"left of the line", 0, 0, 9, 0},
        {"left half of the full stop", 0, 5, 9, 0},
        {"right half of the full stop", 0, 10, 8, 0},
        {"left half of c", 0, 13, 3, 1},
        {"right half of c", 0, 18, 4, 1},
        {"left half of 1", 0, 37, 6, 4},
        {"right half of 2", 0, 50, 8, 5},
        {"left half of the second letter", 0, 62, 2, 7},
        {"right half of the second letter", 0, 66, 1, 7},
        {"right half of the first letter", 0, 74, 0, 8},
        {"right of the line", 0, 200, 0, 9},
        // The left-to-right paragraph: its right-to-left words and the number after them.
        {"left half of a", 1, 5, 0, 0},
        {"left half of 9", 1, 30, 6, 3},
        {"right half of 9", 1, 34, 7, 3},
        {"left half of the second Hebrew letter", 1, 46, 5, 5},
        {"right half of the first Hebrew letter", 1, 58, 3, 6},
        {"right of the paragraph", 1, 200, 3, 7},
        // The wrapped paragraph's second line.
        {"left half of d", 3, 5, 3, 0},
        {"right half of e", 3, 18, 5, 1},
        {"right half of its first letter", 3, 42, 0, 4},
        {"right of the wrapped line", 3, 200, 0, 5},
        {"left of the wrapped line", 3, -20, 3, 0},
    };
    for (const Case& c : cases)
        for (bool bidi : {true, false}) {
            const int p = EditPositionFromPoint(layout, c.x, 5 + 18 * c.line, 18, 0, 0, 0, 0, 103,
                                                bidi, Advance8);
            EXPECT_EQ(p - layout.GetLineStart(c.line), bidi ? c.ordered : c.unordered)
                << c.name << (bidi ? ", ordered" : "");
        }
    // Right-aligned, the line ends 4 pixels inside the client: the full stop at 27 to 35.
    EXPECT_EQ(EditPositionFromPoint(layout, 28, 5, 18, 0, 0, 2, 0, 103, true, Advance8), 9);
    EXPECT_EQ(EditPositionFromPoint(layout, 34, 5, 18, 0, 0, 2, 0, 103, true, Advance8), 8);
    // Inside a border's frame the line starts 2 pixels further right: x 12 is still on the
    // full stop's right half.
    EXPECT_EQ(EditPositionFromPoint(layout, 12, 5, 18, 0, 0, 0, 0, 103, true, Advance8), 3);
    EXPECT_EQ(EditPositionFromPoint(layout, 12, 5, 18, 0, 0, 0, 2, 101, true, Advance8), 8);
}

// The caret of a position stands at the leading side of the character there, where a point
// on that side places it: the left side at a left-to-right level (numbers after
// right-to-left letters included), the right side at a right-to-left one, behind both units
// of a pair; behind a character, at its trailing side.
TEST(UnicodeEditLayout, TheCaretStandsAtTheLeadingSideOfItsCharacter) {
    CEditDisplayLine line;
    line.Build(u"\u05D0\U0001E900 123 \u05D1", false, true, 1);
    ASSERT_EQ(line.m_text, u"\u05D1 123 \U0001E900\u05D0");
    EXPECT_EQ(line.Boundary(0), 9);
    EXPECT_EQ(line.Boundary(1), 8);
    EXPECT_EQ(line.Boundary(3), 6);
    EXPECT_EQ(line.Boundary(4), 2);
    EXPECT_EQ(line.Boundary(6), 4);
    EXPECT_EQ(line.Boundary(8), 1);
    // Behind the character before it: that character's trailing side.
    EXPECT_EQ(line.BoundaryBehind(1), 8);
    EXPECT_EQ(line.BoundaryBehind(3), 6);
    EXPECT_EQ(line.BoundaryBehind(5), 3);
    EXPECT_EQ(line.BoundaryBehind(7), 5);
    EXPECT_EQ(line.BoundaryBehind(9), 0);
    EXPECT_EQ(line.BoundaryBehind(0), line.Boundary(0));
}

TEST(UnicodeEditLayout, RenewingAfterAChangeEqualsAFreshBuild) {
    // Every kind of change at every place, on texts whose long word is cut over lines (the
    // lines before a change can look at it) and with a measure that depends on the
    // neighbours (a pair "ab" is 4 narrower, as shaping may make it).
    const EditMeasure kerned = [](const WCHAR* text, int count) {
        int width = 8 * count;
        for (int i = 0; i + 1 < count; ++i)
            if (text[i] == u'a' && text[i + 1] == u'b')
                width -= 4;
        return width;
    };
    const std::u16string texts[] = {u"abc abababababababababab cd ef\ngh ij kl",
                                    u"ab\n\ncd ef  gh\n", u"x",
                                    u"a " + std::u16string(40, u'b') + u" cd"};
    const std::u16string inserts[] = {u"", u"a", u"b", u" ", u"\n", u"q r"};
    for (const std::u16string& text : texts)
        for (int width : {WrapWidth(0), 20, 40, 80})
            for (const EditMeasure* measure : {&kerned, static_cast<const EditMeasure*>(nullptr)}) {
                const EditMeasure& m = measure ? *measure : EditMeasure(Advance8);
                CUnicodeEditLayout before;
                before.Build(text.data(), static_cast<int>(text.size()), true, width, m);
                const int n = static_cast<int>(text.size());
                for (int at = 0; at <= n; ++at)
                    for (int removed : {0, 1, 3})
                        for (const std::u16string& insert : inserts) {
                            std::u16string changed = text;
                            changed.replace(at, removed, insert);
                            CUnicodeEditLayout renewed = before;
                            renewed.Renew(at, removed, insert.data(),
                                          static_cast<int>(insert.size()), width, m);
                            CUnicodeEditLayout fresh;
                            fresh.Build(changed.data(), static_cast<int>(changed.size()), true,
                                        width, m);
                            ASSERT_TRUE(renewed == fresh)
                                << "width " << width << " at " << at << " removed " << removed
                                << " inserted " << insert.size();
                            EXPECT_EQ(renewed.GetEndOfText(), fresh.GetEndOfText());
                        }
            }
    // Unwrapped, and from no lines at all.
    CUnicodeEditLayout off = Build(u"ab\ncd", false, 0);
    off.Renew(2, 1, u"x\n", 2, 0, Advance8);
    EXPECT_TRUE(off == Build(u"abx\ncd", false, 0));
    CUnicodeEditLayout empty = Build(u"", true, 40);
    empty.Renew(0, 0, u"abc def", 7, 40, Advance8);
    EXPECT_TRUE(empty == Build(u"abc def", true, 40));
}

std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(UnicodeEditLayout, SuccessiveChangesAnywhereKeepTheText) {
    // One layout changed again and again, the place jumping back and forth and the text
    // growing past its first gap (the text is held with a gap at the last change).
    std::u16string expected = u"abc def\nghi jkl mno";
    CUnicodeEditLayout layout = Build(expected, true, 40);
    unsigned seed = 7;
    auto next = [&](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    const std::u16string inserts[] = {u"x", u"yz ", u"\n", u"", Repeated(u"ab ", 2000)};
    for (int step = 0; step < 60; ++step) {
        const int n = static_cast<int>(expected.size());
        const int at = static_cast<int>(next(static_cast<unsigned>(n) + 1));
        const int removed = std::min(static_cast<int>(next(4)), n - at);
        const std::u16string& insert = inserts[step == 30 ? 4 : next(4)];
        expected.replace(at, removed, insert);
        layout.Renew(at, removed, insert.data(), static_cast<int>(insert.size()), 40, Advance8);
        ASSERT_EQ(layout.GetText().str(), expected) << "step " << step;
        ASSERT_TRUE(layout == Build(expected, true, 40)) << "step " << step;
    }
}

TEST(UnicodeEditLayout, RenewingMeasuresOnlyNearTheChange) {
    std::u16string text;
    for (int i = 0; i < 800; ++i)
        text += u"word ";
    int calls = 0;
    const EditMeasure counted = [&](const WCHAR*, int count) {
        ++calls;
        return 8 * count;
    };
    CUnicodeEditLayout layout;
    // Lines of two words with room for one letter more.
    layout.Build(text.data(), static_cast<int>(text.size()), true, 88, counted);
    const int built = calls;
    calls = 0;
    layout.Renew(2004, 0, u"s", 1, 88, counted);
    EXPECT_LT(calls * 50, built);
    EXPECT_EQ(layout.GetLineText(200), u"words word ");
}

std::vector<int> Repeated(const std::vector<int>& piece, int times) {
    std::vector<int> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// A measure whose widths fall back as shaping can make them: a high surrogate alone at
// the end is a wide box (24) and 8 with its low one, a combining acute is 0, and a 'b'
// at the end takes a final form 12 wider.
int Shaped(const WCHAR* text, int count) {
    int width = 0;
    for (int i = 0; i < count; ++i)
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF)
            width += i + 1 < count ? 8 : 24;
        else if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF) && text[i] != 0x0301)
            width += 8;
    if (count > 0 && text[count - 1] == u'b')
        width += 12;
    return width;
}

TEST(UnicodeEditLayout, WideWordsAreCutWhereTheLongestPrefixFits) {
    const std::u16string pairs = Repeated(u"x😀", 30);
    const std::u16string finals = Repeated(u"ab", 30);
    const std::u16string marks = Repeated(u"ab\u0301\u0301\u0301", 12);
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        std::vector<int> lengths;
    } cases[] = {
        {"letters", std::u16string(100, u'a'), 80, std::vector<int>(10, 10)},
        {"surrogate pairs kept whole", pairs, 44, {7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8}},
        {"final forms", finals, 44, {5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3}},
        {"final forms, wider", finals, 161, {19, 20, 20, 1}},
        {"marks after a final form", marks, 44, {11, 14, 11, 14, 10}},
        {"after words", u"ab cd " + pairs + u" ef", 80, {6, 15, 15, 15, 15, 15, 15, 3}},
        {"below a character: a whole one a line", pairs, 0, Repeated(std::vector<int>{1, 2}, 30)},
    };
    for (const Case& c : cases) {
        CUnicodeEditLayout layout;
        layout.Build(c.text.data(), static_cast<int>(c.text.size()), true, c.width, Shaped);
        std::vector<int> lengths;
        for (int i = 0; i < layout.GetLineCount(); ++i)
            lengths.push_back(layout.GetLineLength(i));
        EXPECT_EQ(lengths, c.lengths) << c.name;
    }
}

TEST(UnicodeEditLayout, AWideWordIsMeasuredInPrefixesAboutALineLong) {
    // 2,000 letters in lines of ten: taking letters off the end one at a time measured
    // each line's whole rest again and again.
    const std::u16string word(2000, u'a');
    long long units = 0;
    const EditMeasure counted = [&](const WCHAR*, int count) {
        units += count;
        return 8 * count;
    };
    CUnicodeEditLayout layout;
    layout.Build(word.data(), static_cast<int>(word.size()), true, 80, counted);
    EXPECT_EQ(layout.GetLineCount(), 200);
    EXPECT_LT(units, 200LL * static_cast<long long>(word.size()));
}

TEST(UnicodeEditLayout, TheLastPositionOfATextEndingInALineFeed) {
    // Wrapped, the empty line below takes the caret a line break leaves there.
    EXPECT_EQ(Build(u"abc\n", true, 80).GetLastPosition(), 5);
    EXPECT_EQ(Build(u"abc\n", true, 80).GetEndOfText(), 4);
    EXPECT_EQ(Build(u"abc", true, 80).GetLastPosition(), 3);
    EXPECT_EQ(Build(u"abc\n", false, 0).GetLastPosition(), 4);
    EXPECT_EQ(Build(u"", true, 80).GetLastPosition(), 0);
}

TEST(UnicodeEditLayout, AParagraphsEndIsNeverTheNextParagraphsStart) {
    // Each line's last place for the caret, and where the caret goes from each place behind
    // it, on and back: behind a line feed (and within a CR LF) is the next line's start.
    struct Case {
        const char* name;
        std::u16string text;
        bool wrap;
        std::vector<int> ends;
        std::vector<std::vector<int>> behind; // position, on, back
    } cases[] = {
        {"wrapped paragraphs", u"ab\ncd", true, {2, 6}, {{3, 4, 2}}},
        {"CR LF", u"ab\r\ncd", true, {2, 7}, {{3, 5, 2}, {4, 5, 2}}},
        {"a final line feed", u"abc\n", true, {3}, {{4, 5, 3}}},
        {"a wrap keeps its end", u"aaaa bbbb cccc", true, {10, 15}, {}},
        {"unwrapped CR LF", u"ab\r\ncd", false, {2, 6}, {{3, 4, 2}}},
    };
    for (const Case& c : cases) {
        CUnicodeEditLayout layout = Build(c.text, c.wrap, WrapWidth(103));
        std::vector<int> ends;
        for (int line = 0; line < layout.GetLineCount(); ++line)
            ends.push_back(layout.GetLineEnd(line));
        EXPECT_EQ(ends, c.ends) << c.name;
        for (int p = 0; p <= layout.GetLastPosition(); ++p) {
            int on = p;
            int back = p;
            for (const std::vector<int>& b : c.behind)
                if (b[0] == p) {
                    on = b[1];
                    back = b[2];
                }
            EXPECT_EQ(layout.GetCaretPlace(p), on) << c.name << " at " << p;
            EXPECT_EQ(layout.GetCaretPlace(p, true), back) << c.name << " at " << p;
        }
        // The text's end is where typing at it shows.
        const int n = static_cast<int>(c.text.size());
        EXPECT_EQ(layout.GetDisplayPosition(n), layout.GetLastPosition()) << c.name;
    }
    // A point right of a paragraph's line, in every alignment, is before its line end.
    CUnicodeEditLayout layout = Build(u"ab\ncd", true, WrapWidth(103));
    for (int alignment : {0, 1, 2})
        EXPECT_EQ(
            EditPositionFromPoint(layout, 100, 5, 18, 0, 0, alignment, 0, 103, false, Advance8), 2)
            << alignment;
}

TEST(UnicodeEditLayout, AWrappedLineKeepsItsParagraphsDirectionAndMirrorsRightToLeftBrackets) {
    // A left-to-right paragraph whose second line starts with two Arabic words.
    const std::u16string arabic =
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    const std::u16string reversed =
        u"\u0645\u0644\u0627\u0639\u0644\u0627\u0628 \u0627\u0628\u062D\u0631\u0645";
    CUnicodeEditLayout layout =
        Build(u"abcdefghijklmnopqrst " + arabic + u" (marhaban).\n\u05D0 (\u05D1) a\n1 \u0710a",
              true, 208);
    ASSERT_EQ(layout.GetLineCount(), 4);
    ASSERT_EQ(layout.GetLineText(1), arabic + u" (marhaban). ");
    EXPECT_EQ(layout.GetParagraphLevel(0), 0);
    EXPECT_EQ(layout.GetParagraphLevel(1), 0);
    EXPECT_EQ(layout.GetParagraphLevel(2), 1);
    // A Syriac letter, which the character table lacks, makes its paragraph right to left.
    EXPECT_EQ(layout.GetParagraphLevel(3), 1);
    CEditDisplayLine line;
    line.Build(arabic + u" (marhaban).", false, true, layout.GetParagraphLevel(1));
    EXPECT_EQ(line.m_text, reversed + u" (marhaban).");
    // Brackets on a right-to-left level show mirrored, whatever the paragraph.
    line.Build(u"\u05D0 (\u05D1) a", false, true, layout.GetParagraphLevel(2));
    EXPECT_EQ(line.m_text, u"a (\u05D1) \u05D0");
    line.Build(u"a \u05D0(\u05D1)\u05D2", false, true, 0);
    EXPECT_EQ(line.m_text, u"a \u05D2(\u05D1)\u05D0");
    line.Build(u"a (b) [c]", false, true, 0);
    EXPECT_EQ(line.m_text, u"a (b) [c]");
}

// The end marker stands where a line ends, on the paragraph's side, also after a line whose
// last character has a mark (the marker, a zero-width non-joiner, would join its cluster);
// the line's clusters show in reading order.
TEST(UnicodeEditLayout, TheEndMarkerStandsApartFromTheLastCluster) {
    CEditDisplayLine line;
    line.Build(u"\u05D0\u05D1\u05B0", true, true, 1);
    EXPECT_EQ(line.m_text, std::u16string(1, CEditDisplayLine::EndMarker) + u"\u05D1\u05B0\u05D0");
    EXPECT_EQ(line.m_markerSlot, 0);
    EXPECT_EQ(line.Boundary(3), 0);
    line.Build(u"ab\u0301", true, true, 0);
    EXPECT_EQ(line.m_text, u"ab\u0301" + std::u16string(1, CEditDisplayLine::EndMarker));
    EXPECT_EQ(line.Boundary(3), 3);
}

// Two units that are one character: the caret never stands between them, and no line is
// cut between them however narrow, whatever the measure says of half of one.
TEST(UnicodeEditLayout, ASurrogatePairAndACrLfAreOneCharacter) {
    const std::u16string text = u"a\U0001F600b\r\nc";
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        CUnicodeEditLayout layout = Build(text, wrap, WrapWidth(103));
        // Text positions 2 (inside the pair) and 5 (between CR and LF).
        EXPECT_TRUE(layout.IsInsideCharacter(2));
        EXPECT_TRUE(layout.IsInsideCharacter(5));
        for (int t : {0, 1, 3, 4, 6, 7})
            EXPECT_FALSE(layout.IsInsideCharacter(t)) << t;
        EXPECT_EQ(layout.GetPreviousCharacter(3), 1);
        EXPECT_EQ(layout.GetNextCharacter(1), 3);
        EXPECT_EQ(layout.GetPreviousCharacter(6), 4);
        EXPECT_EQ(layout.GetNextCharacter(4), 6);
        EXPECT_EQ(layout.GetPreviousCharacter(1), 0);
        EXPECT_EQ(layout.GetNextCharacter(6), 7);
        // The caret's place inside the pair: on behind it, or back before it.
        EXPECT_EQ(layout.GetCaretPlace(2), 3);
        EXPECT_EQ(layout.GetCaretPlace(2, true), 1);
        // No point puts the caret inside the pair, in any alignment, ordered or not.
        for (bool bidi : {false, true})
            for (int alignment : {0, 1, 2})
                for (int x = 0; x < 103; ++x) {
                    const int p = EditPositionFromPoint(layout, x, 5, 18, 0, 0, alignment, 0, 103,
                                                        bidi, Advance8);
                    EXPECT_FALSE(layout.IsInsideCharacter(layout.GetTextPosition(p)))
                        << "alignment " << alignment << " x " << x << " bidi " << bidi;
                }
    }
    // However narrow, a line holds whole characters.
    for (const std::u16string& narrow :
         {std::u16string(u"\U0001F600\U0001F600"), std::u16string(u"ab\r\ncd\r\n")}) {
        CUnicodeEditLayout layout = Build(narrow, true, 0);
        for (int line = 1; line < layout.GetLineCount(); ++line)
            EXPECT_FALSE(layout.IsInsideCharacter(layout.GetLineTextStart(line))) << line;
    }
}

} // namespace
