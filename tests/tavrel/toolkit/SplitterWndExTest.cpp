/*
 * Checks the splitter window from its bare arithmetic up to its life inside a frame. The first
 * tests call static functions on hand-made records and geometry; the later ones create real
 * splitters, send them messages and read back sizes, child windows, drawing logs and pixels. A
 * splitter takes its measures from the classic or new style while it is constructed, so a style
 * has to be posed before the splitter is made. Focus, capture, key states, the posed system and
 * the screen back end belong to the whole process, and what one test changes must not reach the
 * next. Row and column code is also compared by running the same steps through both and mirroring
 * one result.
 */
#include "tavrel/SplitterWndEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "support/TempFolder.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/SystemInfo.h"

namespace {

using Info = SPLITTER_ROWCOL;

// ---- Views the panes are made of

// A scroll view that remembers what reached it.
class CPaneView : public CScrollView {
    // The runtime class is what the tests hand to CreateView and to the creation context; the
    // splitter makes the view object from it.
    DECLARE_DYNCREATE(CPaneView)
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override {}
    // Sets a document of 1000 by 1000, a page of 100 and a line of 10. The scroll positions
    // expected further down rest on the line of 10: one line gives 10, and three lines give 30.
    // Until this has run, the view has no scroll sizes.
    void OnInitialUpdate() override {
        ++m_initialUpdates;
        SetScrollSizes(MM_TEXT, CSize(1000, 1000), CSize(100, 100), CSize(10, 10));
    }
    // Code and position are stored before the base class scrolls, so a test can see where each
    // pane stood when the request arrived. The result is the base class's, so the view scrolls as
    // usual.
    BOOL OnScroll(UINT code, UINT pos, BOOL doScroll) override {
        m_scrolls.push_back(code);
        m_positionsBefore.push_back(GetScrollPosition());
        return CScrollView::OnScroll(code, pos, doScroll);
    }
    BOOL OnScrollBy(SIZE size, BOOL doScroll) override {
        m_scrollsBy.push_back(size);
        return CScrollView::OnScrollBy(size, doScroll);
    }

    int m_initialUpdates = 0;
    std::vector<UINT> m_scrolls;
    std::vector<CPoint> m_positionsBefore;
    std::vector<CSize> m_scrollsBy;
};
IMPLEMENT_DYNCREATE(CPaneView, CScrollView)
BEGIN_MESSAGE_MAP(CPaneView, CScrollView)
END_MESSAGE_MAP()

// A view that does not scroll.
class CPlainView : public CView {
    DECLARE_DYNCREATE(CPlainView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

// A view whose window cannot be made once the count of allowed ones runs out.
int g_viewsAllowed = INT_MAX;
// Stands in for a view that fails half way through an operation. A test sets g_viewsAllowed to the
// number of views that may still succeed and puts INT_MAX back afterwards, since the counter
// outlives the test.
class CFailingView : public CView {
    DECLARE_DYNCREATE(CFailingView)
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override {}
    afx_msg int OnCreate(CREATESTRUCTA* create) {
        // The old value is compared and then lowered. With 1 allowed, the first view sees 1 and is
        // made, and the second sees 0 and fails. Returning -1 makes the window's creation fail.
        if (g_viewsAllowed-- <= 0)
            return -1;
        return CView::OnCreate(create);
    }
};
IMPLEMENT_DYNCREATE(CFailingView, CView)
BEGIN_MESSAGE_MAP(CFailingView, CView)
ON_WM_CREATE()
END_MESSAGE_MAP()

// Opens the protected fields and records what is drawn.
class CTestSplitter : public CSplitterWndEx {
public:
    using CSplitterWndEx::m_bHasHScroll;
    using CSplitterWndEx::m_cxBorder;
    using CSplitterWndEx::m_cxBorderShare;
    using CSplitterWndEx::m_cxSplitter;
    using CSplitterWndEx::m_cxSplitterGap;
    using CSplitterWndEx::m_cyBorder;
    using CSplitterWndEx::m_cyBorderShare;
    using CSplitterWndEx::m_cySplitter;
    using CSplitterWndEx::m_cySplitterGap;
    using CSplitterWndEx::m_pColInfo;
    using CSplitterWndEx::m_pRowInfo;

    // withDc tells real drawing from a request to repaint, because OnDrawSplitter is also called
    // with a null context.
    struct Drawn {
        ESplitType type;
        CRect rect;
        bool withDc;
    };
    // The call is recorded first and then passed on, so the splitter draws or invalidates just as
    // it would without the recording.
    void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) override {
        m_drawn.push_back(Drawn{type, rect, dc != nullptr});
        CSplitterWndEx::OnDrawSplitter(dc, type, rect);
    }
    int Count(ESplitType type, bool withDc) const {
        int n = 0;
        for (const Drawn& d : m_drawn)
            n += d.type == type && d.withDc == withDc;
        return n;
    }
    std::vector<Drawn> m_drawn;
};

// A top-level window the splitters live in; it counts the size commands it gets.
class CHost : public CWnd {
public:
    // The window is made in the constructor, so a test can use the host as a parent at once. At
    // 420 by 320 it has the width and height for the 400 by 300 grids.
    explicit CHost(DWORD style = WS_OVERLAPPED | WS_VISIBLE) {
        CreateEx(0, AfxRegisterWndClass(0), "Host", style, RECT{0, 0, 420, 320}, nullptr, 0);
    }
    // Local objects go in reverse order, so a splitter declared after its host is already
    // destroyed when the host's window goes.
    ~CHost() override { DestroyWindow(); }
    int m_sizeCommands = 0;

protected:
    // The low four bits of a system command are masked off, so 0xF001 counts as 0xF000. The
    // command stops here: passed on, it could start a sizing loop that waits for the mouse.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == 0xF000) {
            ++m_sizeCommands;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Delivers what is queued and returns when the queue is empty. The limit of 10000 messages keeps a
// window that goes on posting to itself from hanging the test. Keys are not translated into
// characters.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// The window rectangle comes in screen coordinates, so both corners are mapped into the parent's
// client area. It includes the child's border, which matters for classic panes: theirs lies
// outside their cell.
CRect ChildRect(HWND parent, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::MapWindowPoints(nullptr, parent, corners, 2);
    return CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

// Finds direct children only. The splitter numbers its own: panes from 0xE900 as 16 * row +
// column, horizontal bars from 0xEA00 by column, vertical bars from 0xEA10 by row, and the size
// box 0xEA20.
HWND Child(const CWnd& parent, int id) {
    return ::GetDlgItem(parent.m_hWnd, id);
}

// Each coordinate is cut to 16 bits first, so a negative x cannot spill into the half that holds
// y.
LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Poses the process as a system of the classic or the new style.
class SplitterTest : public ::testing::Test {
protected:
    // This work is in the destructor and not in TearDown, so it runs after the members of a
    // derived fixture are gone. A splitter held there never sees the style change back. The colour
    // cache is refreshed last, after the system information it follows is restored.
    ~SplitterTest() override {
        SetSystemFacts(nullptr);
        SysInfo() = m_saved;
        UpdateSysColourMetricCache();
        ClearKeyStates();
    }
    // Version 5 stands for the new style and 3 for the classic one. The order counts: the facts
    // are set first, the system information is made anew from them, and the cache is brought up to
    // date last. A splitter built before the call keeps its old measures.
    void PoseStyle(bool newStyle) {
        m_facts.majorVersion = newStyle ? 5 : 3;
        SetSystemFacts(&m_facts);
        SysInfo() = CSystemInfo();
        UpdateSysColourMetricCache();
    }

    // Initialised before any constructor body runs, so the saved copy is from before the first
    // pose, also in a derived fixture that poses in its constructor.
    CSystemInfo m_saved = SysInfo();
    SYSTEM_FACTS m_facts;
};

// ---- The arithmetic

TEST(SplitterArithmetic, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
    // 401 * 25 / 100 is 100.25 and gives 100; 2.5 gives 3, -2.5 gives -3 and -3.5 gives -4. A zero
    // denominator or a result too big for an int gives -1. INT_MAX * 2 / 2 still works, so the
    // product has to be kept in more than 32 bits.
    struct Case {
        int number, numerator, denominator, result;
    } cases[] = {
        {401, 25, 100, 100},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 1, -2, -4},
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

TEST(SplitterArithmetic, LayoutOfOneDimension) {
    // A record lists minimum, ideal size, percentage and current size. Plain case: 200 - 50 - 6
    // leaves 144 for the last row. Where no later row fits, the row before ends at the size less
    // the gap without its border: 100 - (6 - 1) = 95, or 100 - (7 - 2) = 95 in the new style. With
    // three rows, 100 - 60 - 6 leaves 34, and the bar after the middle row takes 5 of it, giving
    // 29.
    struct Case {
        const char* what;
        std::vector<Info> records;
        int size, gap;
        BOOL percentage;
        int borderX, borderY;
        std::vector<int> current;
        std::vector<int> ideal;
    } cases[] = {
        {"the last takes the rest",
         {{10, 50, -1, -1}, {10, 10, -1, -1}},
         200,
         6,
         FALSE,
         1,
         1,
         {50, 144},
         {50, 10}},
        {"an ideal size below the minimum hides the row",
         {{20, 10, -1, -1}, {0, 0, -1, -1}},
         100,
         6,
         FALSE,
         1,
         1,
         {0, 94},
         {0, 0}},
        {"a rest below a later minimum goes to the one before, with the border",
         {{10, 90, -1, -1}, {30, 30, -1, -1}},
         100,
         6,
         FALSE,
         1,
         1,
         {95, 0},
         {90, 30}},
        {"too little room for a bar: the pane before it absorbs the remainder",
         {{0, 97, -1, -1}, {0, 0, -1, -1}},
         100,
         6,
         FALSE,
         1,
         1,
         {95, 0},
         {97, 0}},
        {"the same in the new style",
         {{0, 97, -1, -1}, {0, 0, -1, -1}},
         100,
         7,
         FALSE,
         2,
         2,
         {95, 0},
         {97, 0}},
        {"three rows, the middle one cut short and narrowed by the bar after it",
         {{0, 60, -1, -1}, {0, 60, -1, -1}, {0, 0, -1, -1}},
         100,
         6,
         FALSE,
         1,
         1,
         {60, 29, 0},
         {60, 60, 0}},
        {"percentages 25 and 75 at 401",
         {{0, 0, 25, -1}, {0, 0, 75, -1}},
         401,
         7,
         TRUE,
         2,
         2,
         {100, 294},
         {100, 0}},
        {"a percentage of -1 keeps its ideal size",
         {{0, 60, -1, -1}, {0, 0, 75, -1}},
         401,
         7,
         TRUE,
         2,
         2,
         {60, 334},
         {60, 0}},
        {"percentages are ignored outside percentage mode",
         {{0, 60, 25, -1}, {0, 0, 75, -1}},
         401,
         7,
         FALSE,
         2,
         2,
         {60, 334},
         {60, 0}},
        {"a negative size counts as none",
         {{0, 60, -1, -1}, {0, 0, -1, -1}},
         -5,
         6,
         FALSE,
         1,
         1,
         {0, 0},
         {60, 0}},
        {"one row takes everything", {{5, 5, -1, -1}}, 80, 6, FALSE, 1, 1, {80}, {5}},
    };
    for (Case& c : cases) {
        // The layout works in place. It writes the current sizes, and it may also change an ideal
        // size: a hidden row's becomes 0, and in percentage mode 401 at 25 percent becomes 100.
        CSplitterWndEx::LayoutRowCol(c.records.data(), static_cast<int>(c.records.size()), c.size,
                                     c.gap, c.percentage, c.borderX, c.borderY);
        std::vector<int> current, ideal;
        for (const Info& r : c.records) {
            current.push_back(r.nCurSize);
            ideal.push_back(r.nIdealSize);
        }
        EXPECT_EQ(current, c.current) << c.what;
        EXPECT_EQ(ideal, c.ideal) << c.what;
    }
    // No records, nothing touched.
    CSplitterWndEx::LayoutRowCol(nullptr, 0, 100, 6, FALSE, 1, 1);
}

TEST(SplitterArithmetic, PercentagesAfterADragSumToOneHundred) {
    // 100 of 401 is 24.9 and rounds to 25, and 200 of 401 is 49.9 and rounds to 50. The last row
    // is not rounded by itself but gets what is missing, 100 - 25 - 50 = 25, so that the sum holds
    // whatever the rounding did.
    std::vector<Info> rows = {{0, 100, 0, 0}, {0, 200, 0, 0}, {0, 101, 0, 0}};
    CSplitterWndEx::PercentagesFromIdeal(rows.data(), 3, 401);
    EXPECT_EQ(rows[0].nPercentage, 25);
    EXPECT_EQ(rows[1].nPercentage, 50);
    EXPECT_EQ(rows[2].nPercentage, 25);
    EXPECT_EQ(rows[0].nPercentage + rows[1].nPercentage + rows[2].nPercentage, 100);

    // An empty size divides by nothing: -1 each, and the last makes up the sum.
    CSplitterWndEx::PercentagesFromIdeal(rows.data(), 3, 0);
    EXPECT_EQ(rows[0].nPercentage, -1);
    // The first two rows have -1 each, so the last one gets 100 + 1 + 1.
    EXPECT_EQ(rows[2].nPercentage, 102);
}

TEST(SplitterArithmetic, KeyboardSplitCodesByCountsAndMaximums) {
    // Existing bars come before split boxes. With both kinds of bar the code is their first
    // crossing, 301; with rows only it is the first row bar, 101, and with columns only 201. A
    // single pane gives 3 when both directions may grow, 1 for rows, 2 for columns and 0 when
    // neither can be split.
    struct Case {
        int rows, columns, maxRows, maxColumns, code;
    } cases[] = {
        {2, 2, 2, 2, 301}, {2, 1, 2, 2, 101}, {1, 2, 2, 2, 201}, {1, 1, 2, 2, 3},
        {1, 1, 2, 1, 1},   {1, 1, 1, 2, 2},   {1, 1, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSplitterWndEx::KeyboardSplitCode(c.rows, c.columns, c.maxRows, c.maxColumns),
                  c.code)
            << c.rows << "x" << c.columns << " of " << c.maxRows << "x" << c.maxColumns;
}

// A 3 x 3 grid of 40-high rows and 50-wide columns in a 300 x 200 client area with both
// scroll bars (16 wide) and room for more rows and columns.
SPLITTER_GEOMETRY Grid(bool newStyle, const Info* rows, const Info* columns) {
    // The new style draws a two-pixel border inside the client area; the classic style has none
    // and leaves it to the panes.
    int border = newStyle ? 2 : 0;
    SPLITTER_GEOMETRY g{};
    g.client = RECT{border, border, 300 - border, 200 - border};
    // A bar 16 wide takes only 15 from the inside rectangle, because it overlaps the edge by one
    // pixel.
    g.inside = RECT{border, border, 300 - border - 15, 200 - border - 15};
    // Three of four possible rows and columns, so both split boxes are there.
    g.rows = g.columns = 3;
    g.maxRows = g.maxColumns = 4;
    g.hasHScroll = g.hasVScroll = TRUE;
    // Splitter, border share and gap belong together: 4 + 2 * 1 = 6 in the classic style and 7 + 2
    // * 0 = 7 in the new one.
    g.cxSplitter = g.cySplitter = newStyle ? 7 : 4;
    g.cxBorderShare = g.cyBorderShare = newStyle ? 0 : 1;
    g.cxSplitterGap = g.cySplitterGap = newStyle ? 7 : 6;
    g.cxBorder = g.cyBorder = border;
    g.newStyle = newStyle;
    g.rowInfo = rows;
    g.columnInfo = columns;
    return g;
}

TEST(SplitterArithmetic, HitCodesOfBoxesBarsAndIntersections) {
    // The classic columns cover 0 to 50 and 56 to 106, with bars from 50 to 56 and from 106 to
    // 112; the rows cover 0 to 40 and 46 to 86 in the same way. So x 52 is the first column bar,
    // 201, and x 57 is already inside a pane. A crossing is 301 + 15 * row + column: row 1 and
    // column 1 give 317.
    const Info rows[] = {{0, 40, -1, 40}, {0, 40, -1, 40}, {0, 0, -1, 100}};
    const Info columns[] = {{0, 50, -1, 50}, {0, 50, -1, 50}, {0, 0, -1, 150}};
    SPLITTER_GEOMETRY g = Grid(false, rows, columns);
    struct Case {
        POINT point;
        int code;
    } cases[] = {
        {{290, 1}, 1},    {{290, 3}, 1},    {{290, 4}, 0},   {{1, 190}, 2},   {{3, 190}, 2},
        {{52, 20}, 201},  {{108, 20}, 202}, {{20, 42}, 101}, {{20, 88}, 102}, {{52, 42}, 301},
        {{108, 88}, 317}, {{52, 88}, 316},  {{10, 10}, 0},   {{57, 20}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSplitterWndEx::HitTest(g, c.point), c.code) << c.point.x << "," << c.point.y;

    // The boxes are there only while rows or columns may be added, and with their bars.
    g.maxRows = 3;
    EXPECT_EQ(CSplitterWndEx::HitTest(g, POINT{290, 1}), 0);
    g.hasHScroll = FALSE;
    EXPECT_EQ(CSplitterWndEx::HitTest(g, POINT{1, 190}), 0);

    // The new style's box is one pixel shorter.
    SPLITTER_GEOMETRY n = Grid(true, rows, columns);
    // The box starts below the border at y 2 and is 7 - 1 = 6 high, so 7 is its last row and 8 is
    // outside.
    EXPECT_EQ(CSplitterWndEx::HitTest(n, POINT{290, 7}), 1);
    EXPECT_EQ(CSplitterWndEx::HitTest(n, POINT{290, 8}), 0);
}

TEST(SplitterArithmetic, HitRectanglesSetTheOffsetAndNarrowTheLimit) {
    const Info rows[] = {{0, 40, -1, 40}, {0, 40, -1, 40}, {0, 0, -1, 100}};
    const Info columns[] = {{0, 50, -1, 50}, {0, 50, -1, 50}, {0, 0, -1, 150}};
    // The tracker is 4 thick in both styles, hence the offset of -2 to its middle. Classic bar 102
    // lies at 40 + 6 + 40 + 1 = 87 and may not go above 46, where row 1 begins. The limit's far
    // side moves in by the thickness, 185 - 4 = 181.
    struct Case {
        bool newStyle;
        int hit;
        RECT rect;
        POINT offset;
        RECT limit; // from the inside rectangle
    } cases[] = {
        {false, 1, {0, 0, 300, 4}, {0, -2}, {0, 0, 285, 181}},
        {false, 2, {0, 0, 4, 200}, {-2, 0}, {0, 0, 281, 185}},
        {false, 101, {0, 41, 300, 45}, {0, -2}, {0, 0, 285, 181}},
        {false, 102, {0, 87, 300, 91}, {0, -2}, {0, 46, 285, 181}},
        {false, 202, {107, 0, 111, 200}, {-2, 0}, {56, 0, 281, 185}},
        {true, 1, {2, 2, 298, 6}, {0, -2}, {2, 2, 283, 179}},
        {true, 102, {2, 90, 298, 94}, {0, -2}, {2, 49, 283, 179}},
        {true, 201, {53, 2, 57, 198}, {-2, 0}, {2, 2, 279, 183}},
        {false, 0, {0, 0, 300, 200}, {0, 0}, {0, 0, 285, 185}},
    };
    for (const Case& c : cases) {
        SPLITTER_GEOMETRY g = Grid(c.newStyle, rows, columns);
        RECT rect{};
        // Starting from 9,9 shows that the offset is written in every case, also for hit 0, where
        // it has to become 0,0.
        POINT offset{9, 9};
        // The limit goes in as the inside rectangle and comes back narrowed along the direction of
        // the drag only.
        RECT limit = g.inside;
        CSplitterWndEx::GetHitRect(g, c.hit, rect, offset, limit);
        EXPECT_EQ(CRect(rect), CRect(c.rect)) << c.hit << (c.newStyle ? " new" : " classic");
        EXPECT_EQ(CPoint(offset), CPoint(c.offset)) << c.hit;
        EXPECT_EQ(CRect(limit), CRect(c.limit)) << c.hit << (c.newStyle ? " new" : " classic");
    }
}

// ---- Construction and creation

TEST_F(SplitterTest, SizesAfterConstructionFollowTheStyle) {
    for (bool newStyle : {false, true}) {
        // Posed before the splitter below is constructed, since its constructor reads the style.
        PoseStyle(newStyle);
        CTestSplitter s;
        EXPECT_EQ(s.m_cxSplitter, newStyle ? 7 : 4);
        EXPECT_EQ(s.m_cySplitter, newStyle ? 7 : 4);
        EXPECT_EQ(s.m_cxBorderShare, newStyle ? 0 : 1);
        EXPECT_EQ(s.m_cyBorderShare, newStyle ? 0 : 1);
        EXPECT_EQ(s.m_cxSplitterGap, newStyle ? 7 : 6);
        EXPECT_EQ(s.m_cySplitterGap, newStyle ? 7 : 6);
        EXPECT_EQ(s.m_cxBorder, newStyle ? 2 : 0);
        EXPECT_EQ(s.m_cyBorder, newStyle ? 2 : 0);
        EXPECT_EQ(s.GetRowCount(), 0);
        EXPECT_EQ(s.GetMaxRowCount(), 0);
        EXPECT_EQ(s.GetScrollStyle(), 0u);
        EXPECT_FALSE(s.IsPercentageMode());
    }
}

TEST_F(SplitterTest, CreationRefusesMaximumsOutsideOneToSixteen) {
    CHost host;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
    // The two values next to the allowed range and a negative one. Each is tried on rows and on
    // columns, through all three ways of creating a splitter.
    for (int bad : {0, -1, 17}) {
        CSplitterWndEx a, b, c, d;
        EXPECT_FALSE(a.CreateStatic(&host, bad, 1)) << bad;
        EXPECT_FALSE(b.CreateStatic(&host, 1, bad)) << bad;
        EXPECT_FALSE(c.Create(&host, bad, 2, CSize(10, 10), &context)) << bad;
        EXPECT_FALSE(d.CreateStaticExtendable(&host, 1, 1, 2, bad)) << bad;
        EXPECT_EQ(a.m_hWnd, nullptr);
        EXPECT_EQ(c.m_hWnd, nullptr);
    }
    // Sixteen is also what the child IDs can hold: the last pane of a 16 by 16 grid is 0xE900 + 16
    // * 15 + 15 = 0xE9FF, just below the first scroll bar.
    CSplitterWndEx tooMany, noContext, sixteen;
    EXPECT_FALSE(tooMany.CreateStaticExtendable(&host, 3, 1, 2, 2));
    EXPECT_FALSE(noContext.Create(&host, 2, 2, CSize(10, 10), nullptr));
    EXPECT_TRUE(sixteen.CreateStatic(&host, 16, 16));
    EXPECT_EQ(sixteen.GetRowCount(), 16);
}

TEST_F(SplitterTest, EnablingPercentageModeBeforeCreationHasNoEffect) {
    CHost host;
    CSplitterWndEx before, after;
    // There are no rows and columns to work on yet, and creation leaves the mode off. It has to be
    // enabled after the window exists, as the second splitter shows.
    before.EnablePercentageMode();
    ASSERT_TRUE(before.CreateStatic(&host, 1, 2));
    EXPECT_FALSE(before.IsPercentageMode());
    ASSERT_TRUE(after.CreateStatic(&host, 1, 2));
    after.EnablePercentageMode();
    EXPECT_TRUE(after.IsPercentageMode());
}

TEST_F(SplitterTest, ADynamicSplitterMakesItsFirstPaneAndFailsWithoutOne) {
    CHost host;
    CDocument document;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
    context.m_pCurrentDoc = &document;
    CSplitterWndEx splitter;
    // The size given is the minimum of a pane: its width of 30 turns up below as the column's
    // minimum. The first pane is made at once, although two rows and two columns are allowed.
    ASSERT_TRUE(splitter.Create(&host, 2, 2, CSize(30, 20), &context));
    EXPECT_EQ(splitter.GetRowCount(), 1);
    EXPECT_EQ(splitter.GetColumnCount(), 1);
    auto* pane = DYNAMIC_DOWNCAST(CPaneView, splitter.GetPane(0, 0));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetDocument(), &document);
    EXPECT_EQ(pane->m_initialUpdates, 0) << "a context given: the creator sends the update";
    int current = 0, minimum = 0, percentage = 0;
    splitter.GetColumnInfo(0, current, minimum, percentage);
    EXPECT_EQ(minimum, 30);
    EXPECT_EQ(percentage, -1);
    // No style was passed, so these two bars come from the default of Create.
    EXPECT_EQ(splitter.GetScrollStyle(), static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL));

    // With no view allowed, the very first pane fails. Create must then return FALSE and leave no
    // window behind. The counter is raised again before anything else is checked.
    g_viewsAllowed = 0;
    CSplitterWndEx failing;
    context.m_pNewViewClass = RUNTIME_CLASS(CFailingView);
    EXPECT_FALSE(failing.Create(&host, 2, 2, CSize(30, 20), &context));
    g_viewsAllowed = INT_MAX;
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

// A 2 x 2 static splitter of scroll views in a host, laid out at 400 x 300.
struct StaticGrid {
    // The views are made without a context, so the splitter sends their first update itself and
    // their scroll sizes are set. The move comes last and lays out the finished grid: column 0
    // gets 150, row 0 gets 100, and the others share out the rest. After a failure ok stays false
    // and no further view is made.
    explicit StaticGrid(CWnd* host, DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL) {
        ok = splitter.CreateStatic(host, 2, 2, style);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                ok = ok &&
                     splitter.CreateView(r, c, RUNTIME_CLASS(CPaneView), CSize(150, 100), nullptr);
        splitter.MoveWindow(0, 0, 400, 300);
    }
    // Gives null for a cell that is empty or holds another kind of view.
    CPaneView* Pane(int r, int c) { return DYNAMIC_DOWNCAST(CPaneView, splitter.GetPane(r, c)); }
    CTestSplitter splitter;
    bool ok = false;
};

TEST_F(SplitterTest, PaneAndScrollBarIdsAndWhatCountsAsAPane) {
    PoseStyle(false);
    CHost host;
    StaticGrid grid(&host);
    ASSERT_TRUE(grid.ok);
    CSplitterWndEx& s = grid.splitter;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            ASSERT_NE(s.GetPane(r, c), nullptr);
            // Row 1, column 0 gives 0xE910. The border checked next is the classic style's, in
            // which each pane draws its own frame.
            EXPECT_EQ(s.GetPane(r, c)->GetDlgCtrlID(), 0xE900 + 16 * r + c);
            EXPECT_EQ(s.GetPane(r, c)->GetStyle() & WS_BORDER, static_cast<DWORD>(WS_BORDER));
        }
    EXPECT_NE(Child(s, 0xEA00), nullptr);
    EXPECT_NE(Child(s, 0xEA01), nullptr);
    EXPECT_NE(Child(s, 0xEA10), nullptr);
    EXPECT_NE(Child(s, 0xEA11), nullptr);
    HWND box = Child(s, 0xEA20);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(box, GWL_STYLE)) & 0x08000018u, 0x08000008u);

    // Seven is no valid answer here, so the checks show that both values were really written.
    int row = 7, column = 7;
    EXPECT_TRUE(s.IsChildPane(s.GetPane(1, 0), &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(s.GetPanePosition(s.GetPane(1, 0)), CPoint(1, 0));
    EXPECT_TRUE(s.IsChildPane(s.GetPane(0, 1), nullptr, nullptr));

    // Strangers: the host, a scroll bar of the splitter, a child of a pane.
    CWnd inner;
    // This window has the ID of pane 0, 0, but its parent is a pane and not the splitter. The ID
    // alone must not be enough to make it a pane.
    inner.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, s.GetPane(0, 0),
                   0xE900);
    for (CWnd* stranger : {static_cast<CWnd*>(&host), CWnd::FromHandle(Child(s, 0xEA00)),
                           static_cast<CWnd*>(&inner)}) {
        // Set back for each stranger, so that -1 has to come from the call just made and not from
        // the one before.
        row = column = 7;
        EXPECT_FALSE(s.IsChildPane(stranger, &row, &column));
        EXPECT_EQ(row, -1);
        EXPECT_EQ(column, -1);
        EXPECT_EQ(s.GetPanePosition(stranger), CPoint(-1, -1));
    }
    inner.DestroyWindow();
}

TEST_F(SplitterTest, LayoutPlacesPanesBarsAndTheSizeBoxInEachStyle) {
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        CHost host;
        StaticGrid grid(&host);
        ASSERT_TRUE(grid.ok);
        CTestSplitter& s = grid.splitter;
        const int vw = GetSystemMetrics(SM_CXVSCROLL);
        const int hh = GetSystemMetrics(SM_CYHSCROLL);
        const int border = newStyle ? 2 : 0;
        const int gap = newStyle ? 7 : 6;
        const int c = newStyle ? 0 : 1;
        CRect inside;
        s.GetInsideRect(inside);
        // Only the bar's width less one is taken off. With bars of 16, the classic inside
        // rectangle ends at 385, and the new one, with a border of 2, at 383.
        EXPECT_EQ(inside, CRect(border, border, 400 - border - (vw - 1), 300 - border - (hh - 1)));
        // With bars of 16 this is 385 - 150 - 6 = 229 in the classic style and 381 - 150 - 7 = 224
        // in the new one.
        const int lastWidth = (inside.right - inside.left) - 150 - gap;
        EXPECT_EQ(s.m_pColInfo[0].nCurSize, 150);
        EXPECT_EQ(s.m_pColInfo[1].nCurSize, lastWidth);
        EXPECT_EQ(s.m_pRowInfo[0].nCurSize, 100);

        // A pane's client area is exactly its cell; in the classic style its border lies
        // outside.
        CRect pane = ChildRect(s.m_hWnd, s.GetPane(1, 1)->m_hWnd);
        // Classic cell 1, 1 starts at 156, 106. Its pane is one pixel larger on every side, so
        // that only 4 of the 6 pixels between two panes are left for the bar.
        CRect cell(border + 150 + gap, border + 100 + gap, border + 150 + gap + lastWidth,
                   border + 100 + gap + s.m_pRowInfo[1].nCurSize);
        if (!newStyle)
            cell = CRect(cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1);
        EXPECT_EQ(pane, cell) << (newStyle ? "new" : "classic");

        // Column 1's horizontal bar lies under it; column 0's leaves room for no split box
        // in a static grid (columns are at their maximum).
        const int cy = 300 - border - inside.bottom - c;
        // In the classic style the bar is worked out as 300 - 285 - 1 = 14 high and grows by one
        // pixel on each side to 16. In the new style it stays at 300 - 2 - 283 = 15.
        CRect bar(border + 150 + gap, inside.bottom + c, border + 150 + gap + lastWidth,
                  inside.bottom + c + cy);
        if (!newStyle)
            bar = CRect(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1);
        EXPECT_EQ(ChildRect(s.m_hWnd, Child(s, 0xEA01)), bar) << (newStyle ? "new" : "classic");
        // Column 0's bar starts with its pane: at -1 in the classic style, where the frame lies
        // outside, and at the border in the new one.
        CRect bar0 = ChildRect(s.m_hWnd, Child(s, 0xEA00));
        EXPECT_EQ(bar0.left, border - (newStyle ? 0 : 1));

        const int cx = 400 - border - inside.right - c;
        CRect box(inside.right + c, inside.bottom + c, inside.right + c + cx,
                  inside.bottom + c + cy);
        if (!newStyle)
            box = CRect(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
        EXPECT_EQ(ChildRect(s.m_hWnd, Child(s, 0xEA20)), box);
        // The host is not thick-framed: a size box, disabled.
        EXPECT_EQ(::GetWindowLongPtrA(Child(s, 0xEA20), GWL_STYLE) & 0x18, 0x08);
        EXPECT_FALSE(::IsWindowEnabled(Child(s, 0xEA20)));
    }
}

TEST_F(SplitterTest, TheSizeGripNeedsASizingParentInTheNewStyle) {
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        // The thick frame makes the host one that can be sized; the host of the layout test has
        // none, and its size box stays disabled.
        CHost host(WS_OVERLAPPED | WS_VISIBLE | WS_THICKFRAME);
        CSplitterWndEx s;
        ASSERT_TRUE(s.CreateStatic(&host, 1, 1, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL));
        CRect client;
        host.GetClientRect(&client);
        // The splitter has to fill the client area, because only its bottom-right corner touching
        // the host's makes the host its sizing parent.
        s.MoveWindow(0, 0, client.right, client.bottom);
        HWND box = Child(s, 0xEA20);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(s.GetSizingParent(), newStyle ? &host : nullptr);
        EXPECT_EQ(::GetWindowLongPtrA(box, GWL_STYLE) & 0x18, newStyle ? 0x10 : 0x08);
        EXPECT_EQ(::IsWindowEnabled(box) != FALSE, newStyle);

        // The size command goes to the sizing parent; a splitter that does not reach the
        // host's corner has none.
        s.SendMessage(WM_SYSCOMMAND, 0xF001, 0);
        EXPECT_EQ(host.m_sizeCommands, newStyle ? 1 : 0);
        // Ten pixels short on the right is enough to lose the sizing parent, also in the new
        // style.
        s.MoveWindow(0, 0, client.right - 10, client.bottom);
        EXPECT_EQ(s.GetSizingParent(), nullptr);
    }
}

TEST_F(SplitterTest, SetScrollStyleShowsHidesAndMakesBarsAndTheSizeBox) {
    CHost host;
    CSplitterWndEx s;
    ASSERT_TRUE(s.CreateStatic(&host, 2, 2));
    EXPECT_EQ(s.GetScrollStyle(), 0u);
    EXPECT_EQ(Child(s, 0xEA00), nullptr);

    s.SetScrollStyle(WS_VSCROLL);
    EXPECT_EQ(s.GetScrollStyle(), static_cast<DWORD>(WS_VSCROLL));
    EXPECT_TRUE(::IsWindowVisible(Child(s, 0xEA10)));
    EXPECT_TRUE(::IsWindowVisible(Child(s, 0xEA11)));
    // Vertical bars were asked for, so no horizontal ones are made, and without both kinds there
    // is no corner for a size box.
    EXPECT_EQ(Child(s, 0xEA00), nullptr);
    EXPECT_EQ(Child(s, 0xEA20), nullptr);

    s.SetScrollStyle(WS_VSCROLL | WS_HSCROLL | WS_BORDER);
    EXPECT_TRUE(::IsWindowVisible(Child(s, 0xEA01)));
    // The size box exists only while both kinds of bar do. It appears with this call and is gone
    // again as soon as one kind is turned off.
    ASSERT_NE(Child(s, 0xEA20), nullptr);
    EXPECT_TRUE(::IsWindowVisible(Child(s, 0xEA20)));

    s.SetScrollStyle(WS_HSCROLL);
    EXPECT_FALSE(::IsWindowVisible(Child(s, 0xEA10)));
    EXPECT_TRUE(::IsWindowVisible(Child(s, 0xEA00)));
    EXPECT_EQ(Child(s, 0xEA20), nullptr) << "the size box is destroyed";

    s.SetScrollStyle(0);
    EXPECT_FALSE(::IsWindowVisible(Child(s, 0xEA00)));
    EXPECT_EQ(s.GetScrollStyle(), 0u);
}

TEST_F(SplitterTest, ASharedScrollBarThatCannotBeMadeThrowsAResourceException) {
    class CNoBars : public CSplitterWndEx {
    public:
        // Every shared bar of this splitter fails, whatever its style or ID, which drives
        // SetScrollStyle into its error path.
        BOOL CreateScrollBarCtrl(DWORD, UINT) override { return FALSE; }
    };
    CHost host;
    CNoBars s;
    // Created without scroll styles, so no bar is needed yet and creation succeeds. The failure
    // comes only from the call below.
    ASSERT_TRUE(s.CreateStatic(&host, 1, 1));
    bool thrown = false;
    try {
        s.SetScrollStyle(WS_HSCROLL);
    } catch (CException* e) {
        thrown = e->IsKindOf(RUNTIME_CLASS(CResourceException));
        if (thrown) {
            auto* resource = static_cast<CResourceException*>(e);
            char text[64];
            // The class name before the call bypasses virtual dispatch, so this checks the text
            // that CResourceException itself supplies.
            EXPECT_TRUE(resource->CResourceException::GetErrorMessage(text, sizeof text));
            EXPECT_STREQ(text, "A required resource was unavailable.");
            EXPECT_STREQ(resource->CResourceException::GetRuntimeClass()->m_lpszClassName,
                         "CResourceException");
        }
        // A framework exception is caught by pointer, and the one who handles it has to release it
        // through Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // At creation the exception is caught: no window.
    CNoBars failing;
    EXPECT_FALSE(failing.CreateStatic(&host, 1, 1, WS_CHILD | WS_HSCROLL));
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

// ---- Splitting, joining and the extendable grid

TEST_F(SplitterTest, SplitRowRefusesBelowAMinimumAndIsUndoneWhenAViewFails) {
    PoseStyle(false);
    CHost host;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CFailingView);
    CTestSplitter s;
    // At most two rows and three columns, with a minimum of 20 each way. One row and one column
    // exist at the start.
    ASSERT_TRUE(s.Create(&host, 2, 3, CSize(20, 20), &context));
    s.MoveWindow(0, 0, 300, 200);

    EXPECT_FALSE(s.SplitRow(10)) << "the part before below the last row's minimum";
    // With bars of 16 the inside height is 185, so 185 - 180 - 6 leaves nothing for a new row that
    // needs 20. At 80 the new row gets 99.
    EXPECT_FALSE(s.SplitRow(180)) << "the new row below its minimum";
    EXPECT_EQ(s.GetRowCount(), 1);

    ASSERT_TRUE(s.SplitRow(80));
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_NE(s.GetPane(1, 0), nullptr);
    EXPECT_NE(Child(s, 0xEA11), nullptr);
    // The split position becomes the ideal size of the row that was split, and the new last row
    // takes the rest.
    EXPECT_EQ(s.m_pRowInfo[0].nIdealSize, 80);
    EXPECT_FALSE(s.SplitRow(40)) << "at the maximum";

    // Two rows: the second view of the new column fails; the first goes again.
    g_viewsAllowed = 1;
    // The view for row 0 is made and the one for row 1 fails. The half-made column must go
    // completely: the finished view, the new scroll bar and the raised count.
    EXPECT_FALSE(s.SplitColumn(100));
    g_viewsAllowed = INT_MAX;
    EXPECT_EQ(s.GetColumnCount(), 1);
    EXPECT_EQ(s.GetPane(0, 1), nullptr);
    EXPECT_EQ(s.GetPane(1, 1), nullptr);
    EXPECT_EQ(Child(s, 0xEA01), nullptr);

    // The same split works once views can be made again, so the undoing left the grid in order.
    ASSERT_TRUE(s.SplitColumn(100));
    EXPECT_NE(s.GetPane(1, 1), nullptr);
}

TEST_F(SplitterTest, DeleteRowRenumbersThePanesBelowAndTheirScrollBars) {
    CHost host;
    CSplitterWndEx s;
    ASSERT_TRUE(s.CreateStatic(&host, 3, 2, WS_CHILD | WS_VISIBLE | WS_VSCROLL));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(s.CreateView(r, c, RUNTIME_CLASS(CPlainView), CSize(50, 50), nullptr));
    s.MoveWindow(0, 0, 300, 300);
    // Handles are kept and not row numbers, because the windows survive the deletion and only
    // their IDs change.
    HWND row1 = s.GetPane(1, 1)->m_hWnd;
    HWND row2 = s.GetPane(2, 0)->m_hWnd;
    HWND bar1 = Child(s, 0xEA11);
    HWND bar2 = Child(s, 0xEA12);

    // The three windows of the last two rows move up by one: pane 1, 1 becomes 0, 1 and bar 0xEA11
    // becomes 0xEA10. Without renumbering, GetPane and the layout would look for them under their
    // old IDs.
    s.DeleteRow(0);
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetPane(0, 1)->m_hWnd, row1);
    EXPECT_EQ(s.GetPane(1, 0)->m_hWnd, row2);
    EXPECT_EQ(s.GetPane(2, 0), nullptr);
    EXPECT_EQ(Child(s, 0xEA10), bar1);
    EXPECT_EQ(Child(s, 0xEA11), bar2);
    EXPECT_EQ(Child(s, 0xEA12), nullptr);

    // Taken only after the row has gone, so this is the pane that started in row 2, column 1.
    HWND column1 = s.GetPane(1, 1)->m_hWnd;
    s.DeleteColumn(0);
    EXPECT_EQ(s.GetColumnCount(), 1);
    EXPECT_EQ(s.GetPane(1, 0)->m_hWnd, column1);

    // Out of the grid: nothing.
    s.DeleteRow(2);
    s.DeleteRow(-1);
    s.DeleteColumn(1);
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetColumnCount(), 1);
}

TEST_F(SplitterTest, TheExtendableGridInsertsAndDeletesRowsAndColumns) {
    CHost host;
    CTestSplitter s;
    // Two by two in use with room for three by three, so one row and one column can be added
    // before the capacity is reached.
    ASSERT_TRUE(s.CreateStaticExtendable(&host, 2, 2, 3, 3));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(
                s.CreateView(r, c, RUNTIME_CLASS(CPlainView), CSize(40 + c, 30 + r), nullptr));
    // The arguments are index, ideal size, minimum and percentage. The numbers differ from row to
    // row, so the checks can tell which record ended up where.
    s.SetRowInfo(0, 30, 5, 40);
    s.SetRowInfo(1, 31, 6, 60);
    HWND row1 = s.GetPane(1, 0)->m_hWnd;

    // An index of -1 means after the last row. The new record starts empty, with minimum and ideal
    // size 0 and percentage and current size -1; the records before it are not touched.
    s.Extend_InsertRow(-1);
    EXPECT_EQ(s.GetRowCount(), 3);
    EXPECT_EQ(s.m_pRowInfo[2].nMinSize, 0);
    EXPECT_EQ(s.m_pRowInfo[2].nIdealSize, 0);
    EXPECT_EQ(s.m_pRowInfo[2].nPercentage, -1);
    EXPECT_EQ(s.m_pRowInfo[2].nCurSize, -1);
    EXPECT_EQ(s.m_pRowInfo[1].nIdealSize, 31);
    s.Extend_InsertRow(0);
    EXPECT_EQ(s.GetRowCount(), 3) << "at the capacity nothing changes";

    // The caller destroys the row's panes first.
    for (int c = 0; c < 2; ++c)
        s.GetPane(0, c)->DestroyWindow();
    // Row 0 passes its share on to the row that follows: 30 + 31 = 61 for the ideal size and 40 +
    // 60 = 100 for the percentage. The minimum is not added up; the next row keeps its own 6.
    s.Extend_DeleteRow(0);
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetPane(0, 0)->m_hWnd, row1);
    EXPECT_EQ(s.m_pRowInfo[0].nIdealSize, 61);
    EXPECT_EQ(s.m_pRowInfo[0].nPercentage, 100);
    EXPECT_EQ(s.m_pRowInfo[0].nMinSize, 6);

    // Columns, inserted in the middle: the panes right of it move one column on.
    HWND right = s.GetPane(0, 1)->m_hWnd;
    // The pane of column 1 becomes the pane of column 2 and takes its record along, with the ideal
    // size 40 + 1 = 41. The new column 1 has no panes until the caller makes them.
    s.Extend_InsertColumn(1);
    EXPECT_EQ(s.GetColumnCount(), 3);
    EXPECT_EQ(s.GetPane(0, 2)->m_hWnd, right);
    EXPECT_EQ(s.GetPane(0, 1), nullptr);
    EXPECT_EQ(s.m_pColInfo[2].nIdealSize, 41);
    s.Extend_DeleteColumn(1);
    EXPECT_EQ(s.GetPane(0, 1)->m_hWnd, right);
    EXPECT_EQ(s.GetColumnCount(), 2);
}

TEST_F(SplitterTest, OperationsOutsideTheGridChangeNothing) {
    CHost host;
    CTestSplitter s;
    ASSERT_TRUE(s.CreateStaticExtendable(&host, 2, 2, 2, 2));
    s.SetRowInfo(0, 11, 12, 13);
    s.SetColumnInfo(1, 21, 22, 23);
    // Just below the grid, just past it, at the limit for rows and columns, and a value that would
    // overflow if it were added to before being checked.
    for (int bad : {-1, 2, 16, INT_MAX}) {
        s.Extend_DeleteRow(bad);
        s.Extend_DeleteColumn(bad);
        s.DeleteRow(bad);
        s.DeleteColumn(bad);
        s.SetRowInfo(bad, 1, 1, 1);
        s.SetColumnInfo(bad, 1, 1, 1);
        // These values must survive both calls: outside the grid the functions do not write to the
        // caller's variables at all.
        int current = 77, minimum = 78, percentage = 79;
        s.GetRowInfo(bad, current, minimum, percentage);
        s.GetColumnInfo(bad, current, minimum, percentage);
        EXPECT_EQ(current, 77) << bad;
        EXPECT_EQ(minimum, 78) << bad;
        EXPECT_EQ(percentage, 79) << bad;
    }
    // Both inserts are refused, since the grid is already as large as its capacity; 5 would lie
    // outside it in any case.
    s.Extend_InsertRow(-1);
    s.Extend_InsertColumn(5);
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetColumnCount(), 2);
    EXPECT_EQ(s.m_pRowInfo[0].nIdealSize, 11);
    EXPECT_EQ(s.m_pRowInfo[1].nIdealSize, 0);
    EXPECT_EQ(s.m_pColInfo[1].nPercentage, 23);
    EXPECT_FALSE(s.CreateView(2, 0, RUNTIME_CLASS(CPlainView), CSize(1, 1), nullptr));
}

// ---- Drawing

TEST_F(SplitterTest, DrawingUsesTheCacheColoursByStyleAndInvalidatesWithoutAContext) {
    // A context of the test's own, so that OnDrawSplitter can be called directly and its log
    // compared line by line, order included.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const CSysColourMetricCache& cache = SysColourMetricCache();
    auto fill = [](RECT r, COLORREF colour) {
        char text[96];
        std::snprintf(text, sizeof text, "FillRect %d,%d,%d,%d brush(#%02X%02X%02X)",
                      static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                      static_cast<int>(r.bottom), GetRValue(colour), GetGValue(colour),
                      GetBValue(colour));
        return std::string(text);
    };
    // A 3D frame of 10 x 10 at (0, 0) inset by i.
    auto frame = [&](int i, COLORREF a, COLORREF b) {
        // The first colour gets the top and left strips, which stop at 9 - i; the second gets the
        // right and bottom ones, which run to 10 - i. At i = 0 the top strip is 0,0,9,1 and the
        // right one 9,0,10,10, so the second colour owns the corners it touches.
        return std::vector<std::string>{
            fill({i, i, 9 - i, i + 1}, a), fill({i, i, i + 1, 9 - i}, a),
            fill({9 - i, i, 10 - i, 10 - i}, b), fill({i, 9 - i, 10 - i, 10 - i}, b)};
    };
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        CHost host;
        CSplitterWndEx s;
        ASSERT_TRUE(s.CreateStatic(&host, 1, 1));
        s.MoveWindow(0, 0, 50, 50);
        struct Case {
            CSplitterWndEx::ESplitType type;
            std::vector<std::string> lines;
        };
        std::vector<Case> cases;
        // Puts the lines of nested frames and fills into one list, in the order in which they must
        // be drawn.
        auto join = [](std::vector<std::vector<std::string>> parts) {
            std::vector<std::string> all;
            for (auto& p : parts)
                all.insert(all.end(), p.begin(), p.end());
            return all;
        };
        // In the new style a box has two frames, one inside the other, which leaves 2,2 to 8,8 for
        // the face, and a bar is only filled. In the classic style both have one frame and a face
        // of 1,1 to 9,9.
        if (newStyle) {
            cases.push_back(
                {CSplitterWndEx::splitBox, join({frame(0, cache.m_btnFace, cache.m_windowFrame),
                                                 frame(1, cache.m_btnHighlight, cache.m_btnShadow),
                                                 {fill({2, 2, 8, 8}, cache.m_btnFace)}})});
            cases.push_back({CSplitterWndEx::splitBar, {fill({0, 0, 10, 10}, cache.m_btnFace)}});
        } else {
            cases.push_back(
                {CSplitterWndEx::splitBox, join({frame(0, cache.m_btnHighlight, cache.m_btnShadow),
                                                 {fill({1, 1, 9, 9}, cache.m_btnFace)}})});
            cases.push_back(
                {CSplitterWndEx::splitBar, join({frame(0, cache.m_btnHighlight, cache.m_btnShadow),
                                                 {fill({1, 1, 9, 9}, cache.m_btnFace)}})});
        }
        // From here on the two styles share the same expectations.
        cases.push_back(
            {CSplitterWndEx::splitIntersection, {fill({0, 0, 10, 10}, cache.m_btnFace)}});
        cases.push_back(
            {CSplitterWndEx::splitBorder, join({frame(0, cache.m_btnShadow, cache.m_btnHighlight),
                                                frame(1, cache.m_windowFrame, cache.m_btnFace)})});
        for (const Case& c : cases) {
            ClearDrawingLog(dc);
            s.OnDrawSplitter(&dc, c.type, CRect(0, 0, 10, 10));
            EXPECT_EQ(GetDrawingLog(dc), c.lines) << c.type << (newStyle ? " new" : " classic");
        }
        ::ValidateRect(s.m_hWnd, nullptr);
        // Without a context nothing is drawn; the rectangle is marked for repainting instead. The
        // window was validated just before, so the update region is this rectangle alone.
        s.OnDrawSplitter(nullptr, CSplitterWndEx::splitBar, CRect(3, 4, 5, 6));
        RECT update{};
        EXPECT_TRUE(::GetUpdateRect(s.m_hWnd, &update, FALSE));
        EXPECT_EQ(CRect(update), CRect(3, 4, 5, 6));
    }
}

TEST_F(SplitterTest, PaintingDrawsBoxesBarsAndIntersectionsOrBordersByStyle) {
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        CHost host;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
        CTestSplitter s;
        // Room for a third row and column: both split boxes show.
        ASSERT_TRUE(s.CreateStaticExtendable(&host, 2, 2, 3, 3,
                                             WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(s.CreateView(r, c, RUNTIME_CLASS(CPlainView), CSize(100, 80), nullptr));
        s.MoveWindow(0, 0, 300, 200);
        s.m_drawn.clear();
        // UpdateWindow sends the paint message at once, so all drawing has been recorded when the
        // counts are read.
        s.Invalidate();
        s.UpdateWindow();
        EXPECT_EQ(s.Count(CSplitterWndEx::splitBox, true), 2);
        EXPECT_EQ(s.Count(CSplitterWndEx::splitBar, true), 2);
        // One row bar and one column bar meet once. The classic style draws that crossing by
        // itself; the new style draws none and puts a border round each of the four panes instead.
        EXPECT_EQ(s.Count(CSplitterWndEx::splitIntersection, true), newStyle ? 0 : 1);
        EXPECT_EQ(s.Count(CSplitterWndEx::splitBorder, true), newStyle ? 4 : 0);
        // Laying out invalidates the bars instead of drawing them.
        s.m_drawn.clear();
        s.RecalcLayout();
        EXPECT_EQ(s.Count(CSplitterWndEx::splitBar, false), 2);
        EXPECT_EQ(s.Count(CSplitterWndEx::splitBar, true), 0);
    }
}

// Writes a PNG of a 2 x 2 static splitter with shared scroll bars in each style and checks
// that the bars' face colour and the panes' background both show.
TEST_F(SplitterTest, ARasterPictureOfATwoByTwoStaticSplitterInEachStyle) {
    // No fixture restores the screen here, so the test keeps the old settings and puts them back
    // at its end.
    SCREEN_SETTINGS before = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    TempFolder folder;
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        CHost host;
        StaticGrid grid(&host);
        ASSERT_TRUE(grid.ok);
        CSplitterWndEx& s = grid.splitter;
        CDC dc;
        CBitmap bitmap;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 400, 300));
        CBitmap* old = dc.SelectObject(&bitmap);
        RECT all{0, 0, 400, 300};
        CBrush white(RGB(255, 255, 255));
        // With a white ground, whatever the splitter leaves unpainted cannot pass for the face
        // colour.
        dc.FillRect(&all, &white);
        ASSERT_TRUE(RenderWindow(s.m_hWnd, dc));
        dc.SelectObject(old);
        std::string path = folder.Path(newStyle ? "splitter-new.png" : "splitter-classic.png");
        ASSERT_TRUE(SaveBitmapAsPng(bitmap, path.c_str()));
        EXPECT_GT(std::filesystem::file_size(path), 0u);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 400;
        // A negative height means that the rows come from the top down, as the pixel function
        // below expects.
        info.bmiHeader.biHeight = -300;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(400 * 300);
        ASSERT_TRUE(GetDIBits(dc, bitmap, 0, 300, pixels.data(), &info, DIB_RGB_COLORS));
        auto pixel = [&](int x, int y) {
            return pixels[static_cast<size_t>(y) * 400 + x] & 0xFFFFFF;
        };
        const COLORREF face = SysColourMetricCache().m_btnFace;
        // A COLORREF has red in its low byte, while the pixel has it in the high one, so the
        // colour is put together in the other order before comparing.
        const uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
        const int border = newStyle ? 2 : 0;
        // Half the gap, 3 in both styles, leads to x 153 or 155. Row 40 is well above the row bar,
        // which starts at about 100.
        const int gap = newStyle ? 7 : 6;
        // The middle of the vertical bar between the columns, away from the intersection.
        EXPECT_EQ(pixel(border + 150 + gap / 2, 40), faceRgb) << (newStyle ? "new" : "classic");
        // Inside the first pane: not the bar's colour.
        EXPECT_NE(pixel(border + 60, border + 50), faceRgb) << (newStyle ? "new" : "classic");
    }
    SetScreen(before);
}

// The tracker's pattern inversion: every other pixel inverted, and a second call takes it
// away again.
TEST(SplitterDrawing, PatternInversionThroughTheHalftoneBrushUndoesItself) {
    // The back end is changed because single pixels are compared; the old settings return at the
    // end.
    SCREEN_SETTINGS before = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    CDC dc;
    CBitmap bitmap;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 4, 2));
    CBitmap* old = dc.SelectObject(&bitmap);
    RECT all{0, 0, 4, 2};
    CBrush grey(RGB(0x40, 0x80, 0xC0));
    dc.FillRect(&all, &grey);
    CBrush* brush = dc.SelectObject(CDC::GetHalftoneBrush());
    // Reads all eight pixels, row by row from the top, and drops the unused top byte of each.
    auto pixels = [&] {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = -2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> p(8);
        GetDIBits(dc, bitmap, 0, 2, p.data(), &info, DIB_RGB_COLORS);
        for (uint32_t& v : p)
            v &= 0xFFFFFF;
        return p;
    };
    // The rectangle leaves out the first column, so its pixels have to stay as they are even where
    // the pattern would invert them.
    EXPECT_TRUE(dc.PatBlt(1, 0, 3, 2, PATINVERT));
    // Each byte of the inverted colour is 0xFF less the old one: 0x40 becomes 0xBF, 0x80 becomes
    // 0x7F and 0xC0 becomes 0x3F.
    const uint32_t g = 0x4080C0, inverted = 0xBF7F3F;
    // A pixel changes where x + y is even: in row 0 that is x 2, and in row 1 it is x 1 and 3.
    // Pixel 0, 0 would also qualify but lies outside the rectangle.
    EXPECT_EQ(pixels(), (std::vector<uint32_t>{g, g, inverted, g, g, inverted, g, inverted}));
    // Inverting the same pixels again restores them. The drag tracker depends on this, since it is
    // erased by drawing it a second time in the same place.
    EXPECT_TRUE(dc.PatBlt(1, 0, 3, 2, PATINVERT));
    EXPECT_EQ(pixels(), std::vector<uint32_t>(8, g));
    EXPECT_FALSE(dc.PatBlt(0, 0, 1, 1, 0x00CC0020)) << "only the inversion is offered";
    dc.SelectObject(brush);
    dc.SelectObject(old);
    SetScreen(before);
}

TEST(SplitterDocuments, ADocumentKnowsItsViewsAndLetsThemGoWhenItGoes) {
    // Declared outside the block so that it outlives both documents, which is what the last check
    // needs.
    CPlainView view; // never made into a window
    {
        CDocument document;
        document.AddView(&view);
        // Adding the view a second time must not list it twice.
        document.AddView(&view);
        EXPECT_EQ(document.GetViewCount(), 1);
        EXPECT_EQ(view.GetDocument(), &document);
        CDocument other;
        // Adding the view to another document takes it away from the first, so the two lists never
        // both hold it.
        other.AddView(&view);
        EXPECT_EQ(document.GetViewCount(), 0) << "a view shows one document";
        EXPECT_EQ(view.GetDocument(), &other);
        other.RemoveView(&view);
        EXPECT_EQ(view.GetDocument(), nullptr);
        // The view is back with the first document when the block ends. The document's destructor
        // has to clear the view's pointer, which would otherwise point to a dead object.
        document.AddView(&view);
    }
    EXPECT_EQ(view.GetDocument(), nullptr);
}

// ---- Tracking

// A static 2 x 1 splitter of plain views at 300 x 300 in the classic style, rows 100 high.
class ClassicSplitterTest : public SplitterTest {
protected:
    // A base constructor runs before the members of derived fixtures are built, so their splitters
    // already find the classic style.
    ClassicSplitterTest() { PoseStyle(false); }
};

class TrackingTest : public ClassicSplitterTest {
protected:
    void SetUp() override {
        // The tracker is drawn on the splitter's own window, whose context the test never sees, so
        // the lines are caught as they are logged. The function refers to this fixture and has to
        // be removed in TearDown before the fixture goes.
        m_sink = SetDrawingLogSink([this](const std::string& line) {
            if (line.rfind("PatBlt", 0) == 0)
                m_inverts.push_back(line);
        });
        ASSERT_TRUE(m_splitter.CreateStatic(&m_host, 2, 1));
        for (int r = 0; r < 2; ++r)
            ASSERT_TRUE(
                m_splitter.CreateView(r, 0, RUNTIME_CLASS(CPlainView), CSize(300, 100), nullptr));
        // Lays the grid out: row 0 is 100 high, its bar runs from 100 to 106, and row 1 takes the
        // rest.
        m_splitter.MoveWindow(0, 0, 300, 300);
    }
    void TearDown() override {
        SetDrawingLogSink(m_sink);
        ::ReleaseCapture();
    }
    int Row0() const { return m_splitter.m_pRowInfo[0].nCurSize; }

    CHost m_host;
    CTestSplitter m_splitter; // made after the classic style was posed
    DrawingLogSink m_sink;
    std::vector<std::string> m_inverts;
};

TEST_F(TrackingTest, ADragOfTheBarInvertsTheTrackerAndSetsTheNewSize) {
    ASSERT_EQ(Row0(), 100);
    // The bar below row 0 spans 100 to 106.
    EXPECT_EQ(m_splitter.HitTest(CPoint(10, 102)), 101);
    m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 102));
    ASSERT_TRUE(m_splitter.IsTracking());
    EXPECT_EQ(::GetCapture(), m_splitter.m_hWnd);
    EXPECT_EQ(m_splitter.GetTrackedHit(), 101);
    // The tracker is narrower than the gap: it starts at 100 + 1 and is 4 thick, which leaves a
    // pixel on each side for the panes' borders.
    EXPECT_EQ(m_splitter.GetTrackerRect(), CRect(0, 101, 300, 105));
    ASSERT_EQ(m_inverts.size(), 1u);
    EXPECT_EQ(m_inverts[0], "PatBlt 0,101,300,105 rop=0x005A0049 brush(halftone)");

    m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 152));
    // The pointer at 152 with the offset of -2 gives 150.
    EXPECT_EQ(m_splitter.GetTrackerRect(), CRect(0, 150, 300, 154));
    ASSERT_EQ(m_inverts.size(), 3u) << "erased and drawn again";
    // The old rectangle is inverted again before the new one is drawn, so the second line equals
    // the first. Were the order or the rectangle different, traces would stay on the screen.
    EXPECT_EQ(m_inverts[1], m_inverts[0]);
    m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 152));
    EXPECT_EQ(m_inverts.size(), 3u) << "no change, no drawing";

    m_splitter.SendMessage(WM_LBUTTONUP, 0, At(10, 152));
    EXPECT_FALSE(m_splitter.IsTracking());
    // The fourth line is the erasing at the end, with nothing drawn after it.
    EXPECT_EQ(m_inverts.size(), 4u);
    EXPECT_EQ(::GetCapture(), nullptr);
    // The tracker's top less one, in the pane's client coordinates (its border lies outside
    // its cell).
    EXPECT_EQ(m_splitter.m_pRowInfo[0].nIdealSize, 149);
    EXPECT_EQ(Row0(), 149);
}

TEST_F(TrackingTest, EscapeCancelModeAndALostCaptureLeaveEverySize) {
    // Kept as measured, since the last row's size comes from the layout and not from the test.
    const int before1 = m_splitter.m_pRowInfo[1].nCurSize;
    enum Cancel { escape, cancelMode, lostCapture };
    // The three ways run one after another on the same splitter, so each of them must leave it
    // ready for the next press.
    for (Cancel cancel : {escape, cancelMode, lostCapture}) {
        m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 102));
        // The tracker is moved well away first. Otherwise unchanged sizes would prove nothing.
        m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 200));
        ASSERT_TRUE(m_splitter.IsTracking());
        switch (cancel) {
            case escape:
                m_splitter.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
                break;
            case cancelMode:
                m_splitter.SendMessage(WM_CANCELMODE, 0, 0);
                break;
            case lostCapture:
                ::ReleaseCapture();
                // The capture is already gone when this move arrives. The splitter must have given
                // up the drag by then and must not take 220 as a new position.
                m_splitter.SendMessage(WM_MOUSEMOVE, 0, At(10, 220));
                break;
        }
        EXPECT_FALSE(m_splitter.IsTracking()) << cancel;
        EXPECT_EQ(Row0(), 100) << cancel;
        EXPECT_EQ(m_splitter.m_pRowInfo[0].nIdealSize, 100) << cancel;
        EXPECT_EQ(m_splitter.m_pRowInfo[1].nCurSize, before1) << cancel;
    }
}

TEST_F(TrackingTest, APressOnNothingStartsNoTracking) {
    // The point is inside row 0 and not on the bar, but the message goes straight to the splitter,
    // so it is the splitter's own hit test that has to turn it down.
    m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 50));
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_TRUE(m_inverts.empty());
}

TEST_F(TrackingTest, DraggingARowBelowItsMinimumHidesItAndDeletesItWhenDynamic) {
    // Raises the minimum to 50 while the row stays at 100, so that a drag can end below it.
    m_splitter.SetRowInfo(0, 100, 50, -1);
    m_splitter.StartTracking(101);
    // The pointer at 30 puts the tracker's top at 28, well below the minimum of 50. The row
    // therefore gets the size 0 and not a value between 0 and 50.
    m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 30));
    m_splitter.StopTracking(TRUE);
    EXPECT_EQ(m_splitter.m_pRowInfo[0].nIdealSize, 0);
    EXPECT_EQ(Row0(), 0);
    EXPECT_EQ(m_splitter.GetRowCount(), 2) << "a static splitter keeps the row";

    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
    CTestSplitter dynamic;
    // The same drag on a dynamic splitter, whose minimum of 50 comes from Create. Here the row is
    // not hidden but removed with its pane.
    ASSERT_TRUE(dynamic.Create(&m_host, 2, 1, CSize(50, 50), &context));
    dynamic.MoveWindow(0, 0, 300, 300);
    ASSERT_TRUE(dynamic.SplitRow(150));
    dynamic.StartTracking(101);
    dynamic.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 30));
    dynamic.StopTracking(TRUE);
    EXPECT_EQ(dynamic.GetRowCount(), 1);
}

TEST_F(TrackingTest, ArrowKeysMoveTheTrackerBySixteenOrOneClampedToTheLimit) {
    // With two rows and one column the keyboard split picks the first row bar, 101, and starts
    // tracking without a press of the mouse.
    ASSERT_TRUE(m_splitter.DoKeyboardSplit());
    ASSERT_EQ(m_splitter.GetTrackedHit(), 101);
    // What the last step put into the queue is delivered before the tracker is read. The same is
    // done after each arrow key.
    Pump();
    const int start = m_splitter.GetTrackerRect().top;
    EXPECT_EQ(start, 101);

    m_splitter.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    Pump();
    EXPECT_EQ(m_splitter.GetTrackerRect().top, start + 16);
    m_splitter.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    EXPECT_EQ(m_splitter.GetTrackerRect().top, start + 16) << "no sideways move for a row bar";

    // The high bit marks the key as held down. With Ctrl the step is 1 and not 16, so going up
    // leads from start + 16 to start + 15.
    SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    m_splitter.SendMessage(WM_KEYDOWN, VK_UP, 0);
    Pump();
    EXPECT_EQ(m_splitter.GetTrackerRect().top, start + 15);
    SetKeyState(VK_CONTROL, 0);

    // Forty steps of 16 are 640 pixels, far more than the window's 300, so the limit is certain to
    // be reached.
    for (int i = 0; i < 40; ++i) {
        m_splitter.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        Pump();
    }
    // The pointer stops at the limit; the tracker's edge follows it less the offset.
    const CRect limit = m_splitter.GetLimitRect();
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_splitter.m_hWnd, &cursor);
    EXPECT_EQ(cursor.y, limit.bottom);
    EXPECT_EQ(m_splitter.GetTrackerRect().top, limit.bottom - 2);

    // Return accepts the new position, where Escape would have given it up.
    m_splitter.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_GT(Row0(), 100);
}

TEST_F(SplitterTest, TheCursorIsSharedAndLoadedOnlyWhenItsIdChanges) {
    // A host that carries the row-sizing cursor.
    static const DWORD kPixels[] = {0xFF000000u};
    // The tables are static because the module registered from them refers to them by pointer. The
    // cursor is a single pixel, enough to tell it from the system's.
    static const RESOURCE_IMAGE kCursors[] = {{30981, 1, 1, 0, 0, kPixels}};
    static const RESOURCE_MODULE_DATA kHostModule = {
        "splitter-cursors", nullptr, 0, nullptr, 0, nullptr, 0, kCursors, 1};
    HINSTANCE module = RegisterResourceModule(&kHostModule);
    HCURSOR hostCursor = LoadCursorA(module, reinterpret_cast<LPCSTR>(UINT_PTR{30981}));
    ASSERT_NE(hostCursor, nullptr);

    CSplitterWndEx a, b;
    // SetCursor returns the cursor that was set before, so the cursor is read by setting none and
    // is then put back at once.
    auto current = [] {
        HCURSOR cursor = ::SetCursor(nullptr);
        ::SetCursor(cursor);
        return cursor;
    };
    a.SetSplitCursor(201); // another id first, whatever ran before
    EXPECT_EQ(current(), LoadCursorA(nullptr, IDC_SIZEWE)) << "no resource: the system's";

    AfxSetResourceHandle(module);
    a.SetSplitCursor(101);
    EXPECT_EQ(current(), hostCursor);
    AfxRemoveResourceModule(module);
    b.SetSplitCursor(1);
    EXPECT_EQ(current(), hostCursor) << "the same id: the cached cursor, for every splitter";

    b.SetSplitCursor(301);
    EXPECT_EQ(current(), LoadCursorA(nullptr, IDC_SIZEALL));
    // 3 stands for both split boxes and 301 for the first crossing. Both move two ways and share
    // one cursor.
    a.SetSplitCursor(3);
    EXPECT_EQ(current(), LoadCursorA(nullptr, IDC_SIZEALL));
    a.SetSplitCursor(0);
    EXPECT_EQ(current(), SysColourMetricCache().m_arrowCursor);
    a.SetSplitCursor(115);
    // 115 is 101 + 14, the last row bar that 16 rows can have. Code 0 came in between, so the row
    // cursor has to be looked up again, and with the module removed only the system's is left.
    EXPECT_EQ(current(), LoadCursorA(nullptr, IDC_SIZENS)) << "loaded afresh, now missing";
}

TEST_F(SplitterTest, DoubleClickJoinsOnlyInADynamicSplitter) {
    PoseStyle(false);
    CHost host;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
    CTestSplitter dynamic;
    ASSERT_TRUE(dynamic.Create(&host, 2, 2, CSize(20, 20), &context));
    dynamic.MoveWindow(0, 0, 300, 300);
    ASSERT_TRUE(dynamic.SplitRow(150));
    HWND top = dynamic.GetPane(0, 0)->m_hWnd;
    ::SetFocus(top); // row 0 holds the active pane
    // Two pixels into the bar, which begins where row 0 ends and is 6 wide in the classic style.
    const int bar = dynamic.m_pRowInfo[0].nCurSize + 2;
    dynamic.SendMessage(WM_LBUTTONDBLCLK, 0, At(10, bar));
    EXPECT_EQ(dynamic.GetRowCount(), 1);
    // Which of the two rows goes is decided by the active pane: the row that holds it stays.
    EXPECT_EQ(dynamic.GetPane(0, 0)->m_hWnd, top) << "row 1 went, not the active row";

    // A double-click on the row-split box splits at half of row 0.
    dynamic.SendMessage(WM_LBUTTONDBLCLK, 0, At(295, 1));
    // x 295 lies in the strip of the vertical scroll bar and y 1 inside the box at its top. The
    // double-click is on the box and not on a bar, so it adds a row instead of joining two.
    EXPECT_EQ(dynamic.GetRowCount(), 2);

    CTestSplitter fixed;
    ASSERT_TRUE(fixed.CreateStatic(&host, 2, 1));
    for (int r = 0; r < 2; ++r)
        ASSERT_TRUE(fixed.CreateView(r, 0, RUNTIME_CLASS(CPlainView), CSize(300, 100), nullptr));
    fixed.MoveWindow(0, 0, 300, 300);
    fixed.SendMessage(WM_LBUTTONDBLCLK, 0, At(10, 102));
    // The same place on the bar of a static splitter: its rows are fixed, so nothing is joined.
    EXPECT_EQ(fixed.GetRowCount(), 2);
}

// ---- Rows and columns alike

// The row twin or the column twin of each operation, and a cell named along that axis.
struct Twins {
    // True sends each operation to the row function and false to the column one. A step written
    // once against this type can then run both ways.
    bool rows;
    BOOL Split(CSplitterWndEx& s, int size) const {
        return rows ? s.SplitRow(size) : s.SplitColumn(size);
    }
    void Delete(CSplitterWndEx& s, int index) const {
        rows ? s.DeleteRow(index) : s.DeleteColumn(index);
    }
    void Insert(CSplitterWndEx& s, int index) const {
        rows ? s.Extend_InsertRow(index) : s.Extend_InsertColumn(index);
    }
    void Remove(CSplitterWndEx& s, int index) const {
        rows ? s.Extend_DeleteRow(index) : s.Extend_DeleteColumn(index);
    }
    void Track(CSplitterWndEx& s, int position, int index) const {
        rows ? s.TrackRowSize(position, index) : s.TrackColumnSize(position, index);
    }
    void SetInfo(CSplitterWndEx& s, int index, int ideal, int minimum, int percentage) const {
        rows ? s.SetRowInfo(index, ideal, minimum, percentage)
             : s.SetColumnInfo(index, ideal, minimum, percentage);
    }
    void GetInfo(CSplitterWndEx& s, int index, int& current, int& minimum, int& percentage) const {
        rows ? s.GetRowInfo(index, current, minimum, percentage)
             : s.GetColumnInfo(index, current, minimum, percentage);
    }
    int Count(CSplitterWndEx& s) const { return rows ? s.GetRowCount() : s.GetColumnCount(); }
    int CountAcross(CSplitterWndEx& s) const { return rows ? s.GetColumnCount() : s.GetRowCount(); }
    // The first index is along the axis and the second across it, so for columns the two change
    // places before GetPane is called.
    CWnd* Pane(CSplitterWndEx& s, int along, int across) const {
        return rows ? s.GetPane(along, across) : s.GetPane(across, along);
    }
    // Swaps x and y, which lays a column splitter's rectangle over the matching one of a row
    // splitter.
    CRect Mirrored(const CRect& r) const {
        return rows ? r : CRect(r.top, r.left, r.bottom, r.right);
    }
};

// All that a row or column operation changes, seen along one axis, with rectangles mirrored
// for the columns; panes are named by the order they were first seen in.
struct AxisPicture {
    int along = 0, across = 0;
    std::vector<int> records; // current, minimum, percentage of each index along, then across
    std::vector<int> panes;   // along-major over 3 x 3; 0 for none
    std::vector<CRect> rects; // of the panes, then of the bars along, then of those across
    CPoint active;            // along, across
    bool operator==(const AxisPicture&) const = default;
};

// seen is kept by the caller from step to step, so a pane has the same number as long as its
// window lives. That is how the comparison notices which pane went or moved, though the two
// splitters have different handles.
AxisPicture Picture(CSplitterWndEx& s, const Twins& axis, std::vector<HWND>& seen) {
    AxisPicture p;
    p.along = axis.Count(s);
    p.across = axis.CountAcross(s);
    // First the axis being tested, then the other one, so that a row operation which disturbs a
    // column record shows as well.
    for (const Twins& t : {axis, Twins{!axis.rows}})
        for (int i = 0; i < 3; ++i) {
            // Outside the grid GetInfo writes nothing, so these zeros stand for a missing index.
            int current = 0, minimum = 0, percentage = 0;
            t.GetInfo(s, i, current, minimum, percentage);
            p.records.insert(p.records.end(), {current, minimum, percentage});
        }
    // Three each way covers the largest grids used here. Cells that do not exist add a 0 and an
    // empty rectangle, so the positions in the lists stay comparable.
    for (int along = 0; along < 3; ++along)
        for (int across = 0; across < 3; ++across) {
            CWnd* pane = axis.Pane(s, along, across);
            if (!pane) {
                p.panes.push_back(0);
                p.rects.emplace_back();
                continue;
            }
            auto at = std::find(seen.begin(), seen.end(), pane->m_hWnd);
            if (at == seen.end())
                at = seen.insert(seen.end(), pane->m_hWnd);
            // The index is raised by one because 0 already means no pane.
            p.panes.push_back(static_cast<int>(at - seen.begin()) + 1);
            p.rects.push_back(axis.Mirrored(ChildRect(s.m_hWnd, pane->m_hWnd)));
        }
    // The bars of the rows stand right of them, those of the columns under them.
    const int alongBars = axis.rows ? 0xEA10 : 0xEA00;
    const int acrossBars = axis.rows ? 0xEA00 : 0xEA10;
    for (int first : {alongBars, acrossBars})
        for (int i = 0; i < 3; ++i) {
            HWND bar = Child(s, first + i);
            // A missing bar is recorded as an empty rectangle, so a bar that exists on one side
            // only makes the pictures differ.
            p.rects.push_back(bar ? axis.Mirrored(ChildRect(s.m_hWnd, bar)) : CRect());
        }
    int row = -1, column = -1;
    s.GetActivePane(&row, &column);
    // Both values stay -1 when no pane is active.
    p.active = axis.rows ? CPoint(row, column) : CPoint(column, row);
    return p;
}

// Each step runs on a splitter through the row twins and on another through the column
// twins; the two must stay mirror images of each other.
struct MirrorStep {
    const char* name;
    void (*run)(CTestSplitter&, const Twins&);
    int along; // the count along the axis afterwards
};

void ExpectMirrored(CTestSplitter& rows, CTestSplitter& columns,
                    const std::vector<MirrorStep>& steps) {
    // One list for each splitter: handles never agree between the two, but the order in which the
    // panes appear must.
    std::vector<HWND> seenByRows, seenByColumns;
    const Twins byRows{true}, byColumns{false};
    for (const MirrorStep& step : steps) {
        // The two share the focus: each step starts without it, and each picture is taken
        // straight after its step.
        ::SetFocus(nullptr);
        step.run(rows, byRows);
        const AxisPicture a = Picture(rows, byRows, seenByRows);
        ::SetFocus(nullptr);
        step.run(columns, byColumns);
        const AxisPicture b = Picture(columns, byColumns, seenByColumns);
        // The count is compared with a written number as well. Otherwise both sides could be wrong
        // in the same way and still match.
        EXPECT_EQ(a.along, step.along) << step.name;
        EXPECT_EQ(a.along, b.along) << step.name;
        EXPECT_EQ(a.across, b.across) << step.name;
        EXPECT_EQ(a.records, b.records) << step.name;
        EXPECT_EQ(a.panes, b.panes) << step.name;
        EXPECT_EQ(a.rects, b.rects) << step.name;
        EXPECT_EQ(a.active, b.active) << step.name;
    }
}

TEST_F(SplitterTest, RowAndColumnOperationsOfADynamicSplitterMirrorEachOther) {
    // Mirroring swaps widths and heights, so it only works when vertical and horizontal bars are
    // equally thick.
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    // The steps build on each other: each finds the grid as the one before left it, and the last
    // number is the count expected after it. Moving or dropping a step changes the starting point
    // of those that follow.
    const std::vector<MirrorStep> steps = {
        {"split", [](CTestSplitter& s, const Twins& t) { t.Split(s, 140); }, 2},
        {"split the last", [](CTestSplitter& s, const Twins& t) { EXPECT_TRUE(t.Split(s, 60)); },
         3},
        {"split beyond the maximum", [](CTestSplitter& s, const Twins& t) { t.Split(s, 20); }, 3},
        {"track",
         [](CTestSplitter& s, const Twins& t) {
             // Tracking sets the wanted size; the layout that follows turns it into current sizes
             // and moves the panes, which the picture then records.
             t.Track(s, 70, 0);
             s.RecalcLayout();
         },
         3},
        {"delete the active line",
         [](CTestSplitter& s, const Twins& t) {
             ::SetFocus(t.Pane(s, 1, 0)->m_hWnd);
             // The deleted line holds the focus, so the comparison also covers which pane is
             // active afterwards.
             t.Delete(s, 1);
         },
         2},
        {"set a record", [](CTestSplitter& s, const Twins& t) { t.SetInfo(s, 2, 33, 11, 25); }, 2},
        {"track in percentage mode",
         [](CTestSplitter& s, const Twins& t) {
             // From this step on the mode stays enabled for the rest of the sequence.
             s.EnablePercentageMode();
             t.Track(s, 90, 0);
             s.RecalcLayout();
         },
         2},
        {"track past the next line's minimum deletes it",
         [](CTestSplitter& s, const Twins& t) {
             t.SetInfo(s, 1, 0, 40, -1);
             t.Track(s, 250, 0);
         },
         1},
        {"split again", [](CTestSplitter& s, const Twins& t) { t.Split(s, 100); }, 2},
        {"track below the minimum deletes the line",
         [](CTestSplitter& s, const Twins& t) {
             // Here the dragged line itself ends below its minimum, 30 against 50, and is the one
             // removed.
             t.SetInfo(s, 0, 100, 50, -1);
             t.Track(s, 30, 0);
         },
         1},
    };
    for (bool newStyle : {false, true}) {
        PoseStyle(newStyle);
        CHost host;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CPlainView);
        CTestSplitter rows, columns;
        // The maximums are swapped between the two: three along and two across, seen from each
        // splitter's own axis. Both get the same square, so mirrored sizes can agree.
        ASSERT_TRUE(rows.Create(&host, 3, 2, CSize(20, 20), &context));
        ASSERT_TRUE(columns.Create(&host, 2, 3, CSize(20, 20), &context));
        rows.MoveWindow(0, 0, 300, 300);
        columns.MoveWindow(0, 0, 300, 300);
        SCOPED_TRACE(newStyle ? "new" : "classic");
        ExpectMirrored(rows, columns, steps);
    }
}

TEST_F(SplitterTest, RowAndColumnOperationsOfTheExtendableGridMirrorEachOther) {
    const std::vector<MirrorStep> steps = {
        {"records",
         [](CTestSplitter& s, const Twins& t) {
             // Different values for each line, so that a record that went to the wrong place shows
             // in the picture.
             t.SetInfo(s, 0, 30, 5, 40);
             t.SetInfo(s, 1, 31, 6, 60);
         },
         2},
        {"insert in the middle", [](CTestSplitter& s, const Twins& t) { t.Insert(s, 1); }, 3},
        {"insert at the capacity", [](CTestSplitter& s, const Twins& t) { t.Insert(s, -1); }, 3},
        {"delete the first",
         [](CTestSplitter& s, const Twins& t) {
             for (int across = 0; across < t.CountAcross(s); ++across)
                 if (CWnd* pane = t.Pane(s, 0, across))
                     pane->DestroyWindow();
             t.Remove(s, 0);
         },
         2},
        {"delete the last", [](CTestSplitter& s, const Twins& t) { t.Remove(s, 1); }, 1},
        {"insert after the last", [](CTestSplitter& s, const Twins& t) { t.Insert(s, -1); }, 2},
        {"outside the grid",
         [](CTestSplitter& s, const Twins& t) {
             // Two lines are left at this point, so 3, 2 and -1 all lie outside what these calls
             // accept. Insert takes -1 as after the last; Remove does not.
             t.Insert(s, 3);
             t.Remove(s, 2);
             t.Remove(s, -1);
         },
         2},
    };
    CHost host;
    CTestSplitter rows, columns;
    ASSERT_TRUE(rows.CreateStaticExtendable(&host, 2, 2, 3, 3));
    ASSERT_TRUE(columns.CreateStaticExtendable(&host, 2, 2, 3, 3));
    for (int along = 0; along < 2; ++along)
        for (int across = 0; across < 2; ++across) {
            // Width depends on the position across and height on the position along. The column
            // splitter gets the pane with both its cell and its size turned round, so the two
            // start as mirror images.
            const CSize size(40 + across, 30 + along);
            ASSERT_TRUE(rows.CreateView(along, across, RUNTIME_CLASS(CPlainView), size, nullptr));
            ASSERT_TRUE(columns.CreateView(across, along, RUNTIME_CLASS(CPlainView),
                                           CSize(size.cy, size.cx), nullptr));
        }
    ExpectMirrored(rows, columns, steps);
}

// ---- Scrolling

TEST_F(SplitterTest, ASharedBarScrollsEveryPaneOfItsRowFromTheSamePosition) {
    CHost host;
    StaticGrid grid(&host);
    ASSERT_TRUE(grid.ok);
    CSplitterWndEx& s = grid.splitter;
    HWND bar = Child(s, 0xEA10);
    // The view has no bar of its own here: it answers with the splitter's shared one, which is how
    // a pane and the bar stay in step.
    EXPECT_EQ(grid.Pane(0, 0)->GetScrollBarCtrl(SB_VERT)->m_hWnd, bar);
    EXPECT_EQ(grid.Pane(0, 1)->GetScrollBarCtrl(SB_HORZ)->m_hWnd, Child(s, 0xEA01));

    s.SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    for (int c = 0; c < 2; ++c) {
        CPaneView* pane = grid.Pane(0, c);
        ASSERT_EQ(pane->m_scrolls.size(), 1u) << c;
        // The vertical code is in the high byte and the horizontal one in the low byte, where 0xFF
        // means no movement. Line down alone is therefore 0x01FF.
        EXPECT_EQ(pane->m_scrolls[0], 0x01FFu) << c;
        // The first pane moves the shared bar to 10. If the second one read its position after
        // that, it would start from 10, so the splitter has to put the bar back before each pane.
        EXPECT_EQ(pane->m_positionsBefore[0], CPoint(0, 0)) << c;
    }
    EXPECT_TRUE(grid.Pane(1, 0)->m_scrolls.empty());
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 10);
}

TEST_F(SplitterTest, DoScrollAndDoScrollByMoveThePanesOfTheRowAndColumn) {
    CHost host;
    StaticGrid grid(&host);
    ASSERT_TRUE(grid.ok);
    CSplitterWndEx& s = grid.splitter;
    CPaneView* view = grid.Pane(0, 0);
    EXPECT_TRUE(s.DoScroll(view, 0x0101 /* line down, line right */, TRUE));
    // A pane in the same row shares only the vertical bar and gets the vertical half, 0x01FF. The
    // one in the same column gets the horizontal half, 0xFF01.
    EXPECT_EQ(grid.Pane(0, 1)->m_scrolls, (std::vector<UINT>{0x01FF}));
    EXPECT_EQ(grid.Pane(1, 0)->m_scrolls, (std::vector<UINT>{0xFF01}));
    // This pane shares neither bar with the scrolled view and must not hear of it.
    EXPECT_TRUE(grid.Pane(1, 1)->m_scrolls.empty());
    EXPECT_EQ(::GetScrollPos(Child(s, 0xEA10), SB_CTL), 10);
    EXPECT_EQ(::GetScrollPos(Child(s, 0xEA00), SB_CTL), 10);

    // The size is split like the code: 7 down for the row's other pane and 5 across for the
    // column's. The vertical bar goes from 10 to 17.
    EXPECT_TRUE(s.DoScrollBy(view, CSize(5, 7), TRUE));
    EXPECT_EQ(grid.Pane(0, 1)->m_scrollsBy.back(), CSize(0, 7));
    EXPECT_EQ(grid.Pane(1, 0)->m_scrollsBy.back(), CSize(5, 0));
    EXPECT_EQ(::GetScrollPos(Child(s, 0xEA10), SB_CTL), 17);

    // This view never had a window in the splitter, so both calls have to refuse it without
    // scrolling anything.
    CPaneView stranger;
    EXPECT_FALSE(s.DoScroll(&stranger, SB_LINEDOWN, TRUE));
    EXPECT_FALSE(s.DoScrollBy(&stranger, CSize(1, 1), TRUE));
}

TEST_F(SplitterTest, TheWheelIsHandledForScrollAndPlainViewsAlike) {
    CHost host;
    StaticGrid grid(&host);
    ASSERT_TRUE(grid.ok);
    EXPECT_TRUE(
        grid.splitter.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0));
    // One notch of the wheel towards the user is three lines of 10. Both rows move, although the
    // message named no pane.
    EXPECT_EQ(::GetScrollPos(Child(grid.splitter, 0xEA10), SB_CTL), 30);
    EXPECT_EQ(::GetScrollPos(Child(grid.splitter, 0xEA11), SB_CTL), 30);

    CSplitterWndEx plain;
    ASSERT_TRUE(plain.CreateStatic(&host, 1, 2, WS_CHILD | WS_VISIBLE | WS_VSCROLL));
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE(plain.CreateView(0, c, RUNTIME_CLASS(CPlainView), CSize(50, 50), nullptr));
    plain.MoveWindow(0, 0, 200, 200);
    // Views that cannot scroll leave the bar at 0, yet the message still counts as handled.
    EXPECT_TRUE(plain.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0));
    EXPECT_EQ(::GetScrollPos(Child(plain, 0xEA10), SB_CTL), 0);
}

// ---- The active pane

TEST_F(SplitterTest, AFocusedChildMakesItsPaneActiveAndActivateNextWraps) {
    CHost host;
    StaticGrid grid(&host);
    ASSERT_TRUE(grid.ok);
    CSplitterWndEx& s = grid.splitter;
    // The host is no frame, so there is no active view to ask and the focus decides. With the
    // focus outside the grid, no pane is active.
    EXPECT_EQ(s.GetActivePane(), nullptr);
    EXPECT_FALSE(s.CanActivateNext());

    CWnd inner;
    ASSERT_TRUE(inner.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5},
                               s.GetPane(1, 0), 1));
    // The focus goes to a window inside the pane. GetActivePane has to climb from it to the pane
    // that is the splitter's child.
    inner.SetFocus();
    int row = -1, column = -1;
    EXPECT_EQ(s.GetActivePane(&row, &column), s.GetPane(1, 0));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(s.CanActivateNext());
    inner.DestroyWindow();

    s.SetActivePane(1, 1);
    // Forward goes along a row and then to the next one, so from the last pane, 1, 1, it returns
    // to 0, 0.
    s.ActivateNext(FALSE);
    EXPECT_EQ(s.GetActivePane(&row, &column), s.GetPane(0, 0)) << "wraps from the last";
    s.ActivateNext(TRUE);
    EXPECT_EQ(s.GetActivePane(), s.GetPane(1, 1)) << "and back";
    s.ActivateNext(TRUE);
    // Backward from 1, 1 is the pane to its left in the same row, 1, 0.
    EXPECT_EQ(s.GetActivePane(), s.GetPane(1, 0));

    // Deleting the active pane's view activates the next one first.
    s.DeleteView(1, 0);
    EXPECT_EQ(s.GetActivePane(), s.GetPane(1, 1));
}

TEST_F(SplitterTest, AViewMadeWithoutAContextFollowsTheActivePanesDocument) {
    CHost host;
    CDocument document;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPaneView);
    context.m_pCurrentDoc = &document;
    CSplitterWndEx s;
    ASSERT_TRUE(s.Create(&host, 2, 2, CSize(20, 20), &context));
    s.MoveWindow(0, 0, 300, 300);
    // SplitColumn takes no context, so the new view's document can only come from the active pane,
    // and the focus is what makes this one active.
    s.GetPane(0, 0)->SetFocus();
    ASSERT_TRUE(s.SplitColumn(150));
    auto* made = DYNAMIC_DOWNCAST(CPaneView, s.GetPane(0, 1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDocument(), &document);
    // Without a context from the caller the splitter sends the first update itself, and exactly
    // once. A view made with a given context gets none from it.
    EXPECT_EQ(made->m_initialUpdates, 1);
    EXPECT_EQ(document.GetViewCount(), 2);

    // No active view: the view is made from its class alone.
    ::SetFocus(nullptr);
    // A separate splitter with no pane in it, so there is neither an active view nor a document to
    // take over.
    CSplitterWndEx alone;
    ASSERT_TRUE(alone.CreateStatic(&host, 1, 1));
    ASSERT_TRUE(alone.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(10, 10), nullptr));
    auto* lone = DYNAMIC_DOWNCAST(CPaneView, alone.GetPane(0, 0));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetDocument(), nullptr);
    EXPECT_EQ(lone->m_initialUpdates, 1);
}

// ---- Inside a frame: the active view and the routing

constexpr UINT kFrameCommand = 0x8123;
// Two IDs, each handled by one class only, so the counters show where a command ended up.
constexpr UINT kViewCommand = 0x8124;

// A view that takes a command of its own and remembers its frame activations.
class CCommandView : public CView {
    DECLARE_DYNCREATE(CCommandView)
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override {}
    // Only records what arrives; the order of the states is what the tracking tests compare.
    void OnActivateFrame(UINT state, CFrameWnd* frame) override {
        m_frameStates.push_back(state);
        m_frames.push_back(frame);
    }
    // The base class still has to run after the recording, because it is what gives an activated
    // view the focus.
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override {
        m_activations.push_back(activate);
        CView::OnActivateView(activate, activateView, deactiveView);
    }
    afx_msg void OnViewCommand() { ++m_commands; }
    int m_commands = 0;
    std::vector<UINT> m_frameStates;
    std::vector<CFrameWnd*> m_frames;
    std::vector<BOOL> m_activations;
};
IMPLEMENT_DYNCREATE(CCommandView, CView)
BEGIN_MESSAGE_MAP(CCommandView, CView)
ON_COMMAND(kViewCommand, &CCommandView::OnViewCommand)
END_MESSAGE_MAP()

// A frame (it deletes itself with its window) that takes a command and answers
// notifications.
class CTestFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    afx_msg void OnFrameCommand() { ++m_commands; }
    int m_commands = 0;
    int m_notifications = 0;

protected:
    // The answer of 42 is nobody else's, so a test that gets it back through the splitter knows
    // that the frame was asked. The base class does not see these messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            ++m_notifications;
            return 42;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(kFrameCommand, &CTestFrame::OnFrameCommand)
END_MESSAGE_MAP()

class FrameTest : public ClassicSplitterTest {
protected:
    void SetUp() override {
        // Made with new because it deletes itself when its window is destroyed; as a member it
        // would be freed twice.
        m_frame = new CTestFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(0, 0, 400, 300)));
        ASSERT_TRUE(m_splitter.CreateStatic(m_frame, 1, 2));
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(
                m_splitter.CreateView(0, c, RUNTIME_CLASS(CCommandView), CSize(150, 100), nullptr));
        // The frame gives its client area to the splitter here; the sizes asked for in CreateView
        // alone do not do that.
        m_frame->RecalcLayout();
    }
    void TearDown() override {
        // The splitter is a member and outlives the frame, so its window is destroyed first, while
        // its parent still exists.
        m_splitter.DestroyWindow();
        m_frame->DestroyWindow(); // deletes the frame
    }
    CCommandView* View(int c) { return DYNAMIC_DOWNCAST(CCommandView, m_splitter.GetPane(0, c)); }

    CTestFrame* m_frame = nullptr;
    CSplitterWndEx m_splitter;
};

TEST_F(FrameTest, TheFramesActiveViewIsTheActivePaneAndIsSetWithNotification) {
    CRect client;
    m_splitter.GetClientRect(&client);
    EXPECT_GT(client.right, 0) << "the frame gives the splitter its client area";

    m_splitter.SetActivePane(0, 1);
    EXPECT_EQ(m_frame->GetActiveView(), View(1));
    EXPECT_EQ(View(1)->m_activations, (std::vector<BOOL>{TRUE}));
    EXPECT_EQ(::GetFocus(), View(1)->m_hWnd) << "the activated view takes the focus";
    int row = -1, column = -1;
    EXPECT_EQ(m_splitter.GetActivePane(&row, &column), View(1));
    EXPECT_EQ(column, 1);

    // The focus elsewhere does not matter while the frame has an active view.
    ::SetFocus(View(0)->m_hWnd);
    // The focus is in the other pane, but inside a frame its active view comes first.
    EXPECT_EQ(m_splitter.GetActivePane(), View(1));

    m_splitter.ActivateNext(FALSE);
    EXPECT_EQ(m_frame->GetActiveView(), View(0));
    // The view had been activated earlier in the test; stepping on adds exactly one deactivation
    // to its list.
    EXPECT_EQ(View(1)->m_activations, (std::vector<BOOL>{TRUE, FALSE}));

    // Tracking tells the active view that its frame is inactive for the while, and active
    // again after.
    m_splitter.StartTracking(201);
    m_splitter.StopTracking(FALSE);
    EXPECT_EQ(View(0)->m_frameStates, (std::vector<UINT>{WA_INACTIVE, WA_ACTIVE}));
    EXPECT_EQ(View(0)->m_frames, (std::vector<CFrameWnd*>{m_frame, m_frame}));
    EXPECT_EQ(::GetFocus(), View(0)->m_hWnd) << "the active pane gets the focus back";

    // A view that goes stops being the frame's active view.
    m_splitter.DeleteView(0, 0);
    EXPECT_EQ(m_frame->GetActiveView(), View(1)) << "the next pane was activated first";
}

// A press on the bar while a pane has the keys gives them to the splitter, so that Escape
// ends the drag with nothing moved; the view hears its frame inactive, then active again, and
// has the keys back.
TEST_F(FrameTest, APressOnTheBarTakesTheKeysFromAPaneAndEscapeEndsTheDrag) {
    // Gives the keys to a pane, so that the press has something to take away and to hand back.
    m_splitter.SetActivePane(0, 0);
    ASSERT_EQ(::GetFocus(), View(0)->m_hWnd);
    // Reads only the current width. The other two values are there because GetColumnInfo returns
    // all three together.
    const auto width = [this] {
        int current = 0, minimum = 0, percentage = 0;
        m_splitter.GetColumnInfo(0, current, minimum, percentage);
        return current;
    };
    const int before = width();
    // The middle of the bar between the columns.
    std::vector<int> onBar;
    // The bar is found by asking the hit test at each x across the frame's width, so the test does
    // not depend on the exact measures of panes and borders.
    for (int x = 0; x < 400; ++x)
        if (m_splitter.HitTest(CPoint(x, 50)) == 201)
            onBar.push_back(x);
    ASSERT_FALSE(onBar.empty());
    POINT bar{onBar[onBar.size() / 2], 50};
    m_splitter.ClientToScreen(&bar);
    // Injected input goes to whatever window lies under the point. If a pane's border covered it,
    // the press would never reach the splitter.
    ASSERT_EQ(::WindowFromPoint(bar), m_splitter.m_hWnd);
    // The press goes through the input queue and is not sent directly, so finding the window, the
    // capture and the focus all work as they do for a real mouse.
    InjectMouseButton(MouseButton::Left, true, bar);
    Pump();
    EXPECT_TRUE(m_splitter.IsTracking());
    EXPECT_EQ(::GetFocus(), m_splitter.m_hWnd);
    InjectMouseMove(POINT{bar.x + 40, bar.y});
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_FALSE(m_splitter.IsTracking());
    // The button comes up only after Escape has ended the drag. This late release must not be
    // taken as the end of a drag and set a new width.
    InjectMouseButton(MouseButton::Left, false, POINT{bar.x + 40, bar.y});
    Pump();
    EXPECT_EQ(width(), before);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(::GetFocus(), View(0)->m_hWnd);
    EXPECT_EQ(View(0)->m_frameStates, (std::vector<UINT>{WA_INACTIVE, WA_ACTIVE}));
}

TEST_F(FrameTest, CommandsGoToTheActivePaneThenTheFrameAndNotificationsToTheFrame) {
    m_splitter.SetActivePane(0, 0);
    // The first call asks the routing function directly, and the message further down takes the
    // usual way in. Both have to end at the active pane, and the other pane must count nothing.
    EXPECT_TRUE(m_splitter.OnCmdMsg(kViewCommand, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(View(0)->m_commands, 1);
    EXPECT_EQ(View(1)->m_commands, 0);

    EXPECT_TRUE(m_splitter.SendMessage(WM_COMMAND, kViewCommand, 0));
    EXPECT_EQ(View(0)->m_commands, 2);
    // The active view has no entry for this ID, so the command goes on to the frame.
    m_splitter.SendMessage(WM_COMMAND, kFrameCommand, 0);
    EXPECT_EQ(m_frame->m_commands, 1);

    NMHDR header{m_splitter.m_hWnd, 77, 0xFFFFFF00u};
    // The splitter returns the frame's own answer to the sender and not a value of its own.
    EXPECT_EQ(m_splitter.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header)), 42);
    EXPECT_EQ(m_frame->m_notifications, 1);
}

// A press on the bar leaves a field whose check raises a box, and the person lets go of the
// button while the box shows and runs its loop: the press ended in the box, and the
// splitter tracks nothing and holds no capture.
TEST_F(TrackingTest, APressThatRaisedABoxLeavingAFieldTracksNothing) {
    // Raises its box while it is losing the focus, so the box runs in the middle of the splitter's
    // handling of the press.
    struct Checking : CWnd {
        int boxes = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_KILLFOCUS) {
                ++boxes;
                AfxMessageBox("Out of range");
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } field;
    // Placed right of x 300, where the splitter ends, so it does not cover the bar.
    ASSERT_TRUE(field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(310, 0, 400, 30),
                               &m_host, 3));
    POINT bar{10, 102};
    m_splitter.ClientToScreen(&bar);
    // Stands in for the box. It runs inside the outer Pump, and its own Pump delivers the release
    // before the press has been fully handled.
    const MessageBoxHandler before = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST&) {
        InjectMouseButton(MouseButton::Left, false, bar); // let go over the box
        Pump();                                           // as the box's loop does
        return IDOK;
    });
    // Without the focus in the field, the press would take nothing away and no box would appear.
    field.SetFocus();
    InjectMouseButton(MouseButton::Left, true, bar);
    Pump();
    SetMessageBoxHandler(before);
    // Makes sure that the box really came up, and only once; otherwise the checks below would say
    // nothing about this case.
    EXPECT_EQ(field.boxes, 1);
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_EQ(::GetCapture(), nullptr);
    // No inversion at all, so the tracker was never drawn, not even for a moment.
    EXPECT_TRUE(m_inverts.empty());
    field.DestroyWindow();
}

} // namespace
