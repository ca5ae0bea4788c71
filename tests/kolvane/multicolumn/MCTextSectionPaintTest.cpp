/*
 * Checks how multicolumn sections paint in the editor, break into pages and print, by reading the
 * log of drawing calls on a memory DC instead of looking at pixels. The fixture attaches that DC
 * to the draw object; a test gives its lines fixed heights, calls the section and parses the
 * logged rectangles. Reading the rectangles empties the log, so a check sees just what was drawn
 * since the last reading, and one drawing can be read back only once. The paging tests also pass a
 * line number and a y position by reference and follow how the calls move them on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include "TextSectionFixture.h"
#include "kolvane/MCBreakSections.h"
#include "platform/Dc.h"

namespace {

struct Box {
    int left, top, right, bottom;
    friend bool operator==(const Box&, const Box&) = default;
    friend bool operator<(const Box& a, const Box& b) {
        return std::tie(a.top, a.left, a.right, a.bottom) <
               std::tie(b.top, b.left, b.right, b.bottom);
    }
};

class MCTextSectionPaintTest : public TextSectionFixture {
protected:
    void SetUp() override {
        TextSectionFixture::SetUp();
        // A failed ASSERT in SetUp also keeps the test body from running, so no test paints on a
        // DC that was not created.
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        draw.AttachDC(dc.GetSafeHdc());
        // Start from an empty log, so that nothing logged while setting up counts as output of a
        // test.
        ClearDrawingLog(dc.GetSafeHdc());
    }
    void TearDown() override {
        // dc belongs to this class and is destroyed before the base fixture's members, so draw has
        // to let go of its handle first.
        draw.DetachDC();
        TextSectionFixture::TearDown();
    }

    // The rectangles of the text outputs drawn since the last call (fills and text).
    std::vector<Box> Outputs() {
        std::vector<Box> out;
        for (const std::string& line : GetDrawingLog(dc.GetSafeHdc())) {
            const size_t at = line.find(" rect=");
            // rfind with position 0 is a "starts with" test. Other drawing calls, and text outputs
            // logged without a rectangle, are skipped.
            if (line.rfind("ExtTextOut", 0) != 0 || at == std::string::npos)
                continue;
            Box b{};
            // All four edges must be read; an entry that yields fewer is dropped rather than kept
            // with zeros.
            if (std::sscanf(line.c_str() + at, " rect=%d,%d,%d,%d", &b.left, &b.top, &b.right,
                            &b.bottom) == 4)
                out.push_back(b);
        }
        ClearDrawingLog(dc.GetSafeHdc());
        return out;
    }
    std::set<int> RowTops() {
        std::set<int> tops;
        // The set folds the cells of both columns in one row, and the fills beside them, into a
        // single top.
        for (const Box& b : Outputs())
            tops.insert(b.top);
        return tops;
    }
    // The 2-pixel-wide fills: the column borders of printing.
    std::vector<Box> Borders() {
        std::vector<Box> out;
        // Going through Outputs empties the log of the other rectangles too, so a test that needs
        // both kinds must call Outputs and filter the result itself.
        for (const Box& b : Outputs())
            if (b.right - b.left == 2)
                out.push_back(b);
        return out;
    }
    // Lines of the given heights in both columns.
    void Lines(const std::vector<int>& heights) {
        Column text;
        for (size_t i = 0; i < heights.size(); ++i)
            text.push_back(std::u16string(1, static_cast<char16_t>(u'a' + i)));
        FillColumn(*section, 6, text);
        FillColumn(*section, 3, text);
        for (size_t i = 0; i < heights.size(); ++i) {
            // Forced heights keep the expected positions independent of font metrics. Both columns
            // get the same height, so neither makes a row taller than the test asked for.
            section->GetEntry(6, static_cast<int>(i))->SetSize(CSize(10, heights[i]));
            section->GetEntry(3, static_cast<int>(i))->SetSize(CSize(10, heights[i]));
        }
        section->UpdateIndex();
    }
    CRect SectionRect(int top) const {
        return CRect(0, top, section->GetEditorWidth(), top + section->GetEditorHeight());
    }
    void Paint(int top, const CRect& clip, int pageOffset = 0, int pageUnit = 0) {
        section->PaintEditor(draw, SectionRect(top), clip, 0, CMCCursor(), CMCCursor(), 0,
                             pageOffset, pageUnit);
    }

    CDC dc;
};

} // namespace

TEST_F(MCTextSectionPaintTest, EditorPaintsTheLinesOfTheRepaintArea) {
    Lines({20, 20, 20});
    const int width = section->GetEditorWidth();
    // The section starts at document y 30 500; the editor's page 3 of 10 000 starts at 30 000.
    Paint(30500, CRect(0, 0, 800, 600), 3, 10000);
    const std::vector<Box> out = Outputs();
    std::set<int> tops;
    for (const Box& b : out)
        tops.insert(b.top);
    EXPECT_EQ(tops, (std::set<int>{500, 520, 540}));
    // Beside the first row, the area right of the columns is filled up to the clip's edge at 800.
    // The top is 30500 - 3 * 10000 = 500.
    EXPECT_NE(std::find(out.begin(), out.end(), Box{width, 500, 800, 520}), out.end());

    // With the section at 10, its rows are 10-30, 30-50 and 50-70. A clip ending at 45 leaves out
    // the third, and one starting at 35 leaves out the first. A clip ending at 100 does not reach
    // a section that starts at 100, because the bottom edge is exclusive.
    struct Case {
        const char* what;
        int top, clipTop, clipBottom;
        std::set<int> rows;
    } cases[] = {
        {"area from above into the section", 10, 0, 45, {10, 30}},
        {"area starting inside", 10, 35, 100, {30, 50}},
        {"area above the section", 100, 0, 100, {}},
    };
    for (const Case& c : cases) {
        Paint(c.top, CRect(0, c.clipTop, width, c.clipBottom));
        EXPECT_EQ(RowTops(), c.rows) << c.what;
    }
}

TEST_F(MCTextSectionPaintTest, SoftPageBreaks) {
    Lines({30, 30, 30, 30, 30});
    const CRect page(0, 0, 100, 100);
    struct Case {
        const char* what;
        int y, firstBottom, enabled;
        int answer, count, yAfter;
        std::set<int> breaks;
    } cases[] = {
        {"one page end", 0, 100, 1, 1, 1, 60, {2}},
        {"all on the first page", 0, 1000, 1, 0, 0, 150, {}},
        {"none before line 0", 90, 100, 1, 1, 1, 60, {2}},
        {"not enabled", 0, 100, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // An earlier calculation's breaks never survive.
        int y = 0;
        section->CalculateSoftPageBreaks(CRect(0, 0, 100, 40), page, y, 1);
        ASSERT_GT(section->GetSoftBreakCount(), 0);
        y = c.y;
        EXPECT_EQ(
            section->CalculateSoftPageBreaks(CRect(0, 0, 100, c.firstBottom), page, y, c.enabled),
            c.answer)
            << c.what;
        EXPECT_EQ(section->GetSoftBreakCount(), c.count) << c.what;
        EXPECT_EQ(y, c.yAfter) << c.what;
        std::set<int> breaks;
        for (int line = -1; line < 5; ++line)
            if (section->IsSoftPageBreak(line))
                breaks.insert(line);
        EXPECT_EQ(breaks, c.breaks) << c.what;
    }

    // The script column's count leaves the recorded breaks alone.
    int y = 0;
    section->CalculateSoftPageBreaks(page, page, y, 1);
    int count = 1;
    y = 0;
    EXPECT_EQ(
        section->CalculateScriptColumnSoftPageBreaks(CRect(0, 0, 100, 40), page, y, 1, 2, count),
        1);
    EXPECT_EQ(count, 2); // after line 0
    EXPECT_TRUE(section->IsSoftPageBreak(2));
    EXPECT_FALSE(section->IsSoftPageBreak(0));
    // With the calculation switched off, the call answers 0 and the count keeps the caller's value
    // instead of being reset.
    EXPECT_EQ(section->CalculateScriptColumnSoftPageBreaks(page, page, y, 0, 2, count), 0);
    EXPECT_EQ(count, 2);

    // A recorded break is drawn under its line in the editor.
    Paint(0, CRect(0, 0, section->GetEditorWidth(), 1000));
    bool dashed = false;
    for (const std::string& line : GetDrawingLog(dc.GetSafeHdc()))
        dashed =
            dashed || (line.rfind("LineTo", 0) == 0 && line.find(",89 from") != std::string::npos);
    EXPECT_TRUE(dashed);
}

TEST_F(MCTextSectionPaintTest, HighlightBoxRunsAcrossLineEnds) {
    FillColumn(*section, 6, {u"aa", u"bbbb", u"c", u"d"});
    for (int line = 0; line < 3; ++line) {
        CMCEntry* entry = section->GetEntry(6, line);
        for (int i = 0; i < entry->GetCharCount(); ++i)
            entry->Item(i).SetFlags(__mc_item_flags(MC_ITEM_BOXED));
    }
    section->UpdateIndex();
    // These three values and dir carry over from one call to the next, so the lines must be
    // handled in order from 0.
    int next = 0, width = 0, end = -1;
    __mc_direction_state dir;
    int widest = 0;
    for (int line = 0; line < 3; ++line) {
        __mc_direction_state d;
        // A fresh direction state for each line keeps one measurement from influencing the next.
        widest = std::max(widest, draw.CalcLinesLength(CMCCursor(0, 6, line, 0), d, 0));
    }
    EXPECT_GE(widest, 40);
    struct Step {
        int line, next, width, end;
    } steps[] = {{0, 1, widest, 2}, {1, 1, widest, 2}, {2, 0, widest, 2}, {3, 0, 0, -1}};
    for (const Step& s : steps) {
        section->HandleMultiHighlightBoxes(draw, next, width, end, 6, s.line, dir, 0);
        EXPECT_EQ(std::make_tuple(next, width, end), std::make_tuple(s.next, s.width, s.end))
            << "line " << s.line;
    }
}

TEST_F(MCTextSectionPaintTest, PrintingPageByPage) {
    Lines({30, 30, 30, 30});
    const CRect page(0, 0, 700, 100);
    const int border = section->GetColumnRightEdge(3);

    // Measuring advances exactly as printing does, and draws nothing.
    for (int measure : {1, 0}) {
        int line = 0, y = 0;
        EXPECT_EQ(section->PaintPrinter(measure, draw, line, page, y, 1, 0, 0, 0), 0);
        EXPECT_EQ(std::make_pair(line, y), std::make_pair(3, 90)) << measure;
        y = 0;
        EXPECT_EQ(section->PaintPrinter(measure, draw, line, page, y, 1, 0, 0, 0), 1);
        EXPECT_EQ(std::make_pair(line, y), std::make_pair(4, 30)) << measure;
        if (measure) {
            // This holds only because measuring comes first in the loop: the printing pass leaves
            // its output in the log until the clearing below.
            EXPECT_TRUE(Outputs().empty());
        }
    }
    ClearDrawingLog(dc.GetSafeHdc());

    // Two columns: one border, after the first; to the page's bottom when the page is
    // full or a hard page break follows, else to the section's last line.
    int line = 0, y = 10;
    section->PaintPrinter(0, draw, line, page, y, 1, 0, 0, 0);
    EXPECT_EQ(Borders(), (std::vector<Box>{{border - 2, 10, border, 100}}));
    line = 3;
    y = 0;
    section->PaintPrinter(0, draw, line, page, y, 1, 0, 0, 0);
    EXPECT_EQ(Borders(), (std::vector<Box>{{border - 2, 0, border, 30}}));
    // Appended only now, because the check above needs the section to be the last one. The same
    // line printed again then gets a border down to 100 instead of 30.
    document->AppendSection(new CMCPageBreakSection(document.get()));
    line = 3;
    y = 0;
    section->PaintPrinter(0, draw, line, page, y, 1, 0, 0, 0);
    EXPECT_EQ(Borders(), (std::vector<Box>{{border - 2, 0, border, 100}}));
    // No borders for the script column alone, printed across the page.
    line = 3;
    y = 0;
    section->PaintPrinter(0, draw, line, page, y, 1, 1, 0, 0);
    const std::vector<Box> script = Outputs();
    EXPECT_TRUE(std::none_of(script.begin(), script.end(),
                             [](const Box& b) { return b.right - b.left == 2; }));
    EXPECT_TRUE(
        std::all_of(script.begin(), script.end(), [](const Box& b) { return b.right <= 700; }));
}

TEST_F(MCTextSectionPaintTest, LineTallerThanAPageGetsAPageOfItsOwn) {
    Lines({30, 250, 30});
    const CRect page(0, 0, 700, 100);
    int line = 0, y = 0;
    std::vector<int> lines;
    std::vector<std::vector<Box>> pages;
    while (pages.size() < 10) {
        const int done = section->PaintPrinter(0, draw, line, page, y, 1, 0, 0, 0);
        lines.push_back(line);
        pages.push_back(Outputs());
        if (done)
            break;
        y = page.top;
    }
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3}));
    // The tall line's cells are clipped to the page.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(std::any_of(pages[1].begin(), pages[1].end(), [](const Box& b) {
        return b.top == 0 && b.bottom == 100 && b.right - b.left == 15;
    }));
}

TEST_F(MCTextSectionPaintTest, BreakSectionsDrawTheirBarOnTheEditorPage) {
    auto* pageBreak = new CMCPageBreakSection(document.get());
    document->AppendSection(pageBreak);
    pageBreak->PaintEditor(draw, CRect(0, 30500, 300, 30502), CRect(0, 0, 400, 600), 0, CMCCursor(),
                           CMCCursor(), 0, 3, 10000);
    const std::vector<Box> out = Outputs();
    // The bar continues from the section's right edge at 300 to the clip's edge at 400, two pixels
    // high.
    EXPECT_NE(std::find(out.begin(), out.end(), Box{300, 500, 400, 502}), out.end());
    // A break section answers -1, which tells it apart from a text section whose count is 0
    // because it has no soft breaks.
    EXPECT_EQ(pageBreak->GetSoftBreakCount(), -1);
    int line = 0, y = 0;
    EXPECT_EQ(pageBreak->PaintPrinter(0, draw, line, CRect(0, 0, 10, 10), y, 1, 0, 0, 0), 1);
}
