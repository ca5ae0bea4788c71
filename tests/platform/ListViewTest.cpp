// The header control and the report list view through their messages, and the in-process
// drag session over registered drop targets.

#include "platform/ListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/DragDrop.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "platform/TreeView.h"

namespace {

// A parent that keeps what its controls tell it and answers owner-draw requests.
class Parent : public CWnd {
public:
    // A notification whose code WindowProc does not name still adds an empty line here, so an
    // exact comparison with this list also fails on notifications the test did not expect.
    std::vector<std::string> heard;
    std::vector<std::string> rightClicks; // NM_RCLICK and NM_RDBLCLK, with the control's id
    // The answer to WM_MEASUREITEM. The row positions in the tests come from it: under a 20-pixel
    // header, row 1 runs from 20 + 17 = 37 to 54.
    int rowHeight = 17;
    int measures = 0;
    // Copies, since the structure behind lParam belongs to the sender and need not outlive the
    // message.
    std::vector<DRAWITEMSTRUCT> drawn;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_NOTIFY: {
                auto* n = reinterpret_cast<NMHDR*>(lParam);
                // Right clicks go to their own list and return early, so they never mix with the
                // lines in heard.
                if (n->code == NM_RCLICK || n->code == NM_RDBLCLK) {
                    rightClicks.push_back((n->code == NM_RCLICK ? "rclick " : "rdblclk ") +
                                          std::to_string(n->idFrom));
                    return 0;
                }
                std::string line;
                // The code is checked before lParam is cast to NMHEADERA, because only header
                // notifications carry that larger structure; list notifications are read as
                // NMLISTVIEW in the same way below.
                if (n->code == HDN_ENDTRACK || n->code == HDN_ITEMCLICK ||
                    n->code == HDN_BEGINTRACK || n->code == HDN_TRACK) {
                    auto* h = reinterpret_cast<NMHEADERA*>(lParam);
                    line = (n->code == HDN_ENDTRACK     ? "end "
                            : n->code == HDN_ITEMCLICK  ? "click "
                            : n->code == HDN_BEGINTRACK ? "begin "
                                                        : "track ") +
                           std::to_string(h->iItem);
                    // The width is added only when the notification brings an item. "end 0 130"
                    // has one, while a click arrives without it and reads just "click 0".
                    if (h->pitem)
                        line += " " + std::to_string(h->pitem->cxy);
                } else if (n->code == LVN_ITEMCHANGED) {
                    // The states are written as numbers: LVIS_FOCUSED is 1 and LVIS_SELECTED is 2,
                    // so "0->3" is a row that gains both and "3->2" one that loses only the focus.
                    auto* l = reinterpret_cast<NMLISTVIEW*>(lParam);
                    line = "changed " + std::to_string(l->iItem) + " " +
                           std::to_string(l->uOldState) + "->" + std::to_string(l->uNewState);
                }
                heard.push_back(line);
                return 0;
            }
            case WM_MEASUREITEM:
                reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                    static_cast<UINT>(rowHeight);
                // Counted so that a test can tell that the height is asked for once and not for
                // each row.
                ++measures;
                return TRUE;
            case WM_DRAWITEM:
                drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            case WM_COMPAREITEM: {
                auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
                // Orders by the items' data alone, and answers negative, zero or positive as
                // WM_COMPAREITEM expects. The sorted list in the tests gets its order from this
                // line.
                return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
            }
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording back end goes with the tests that read GetDrawingLog. The frame test at
        // the end reads pixels instead and sets a raster screen for itself.
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE,
                                    CRect(0, 0, 400, 300), nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        // The focus and the key states are not part of the fixture object, so they are put back by
        // hand. A Control key left down would change what a click or Space does in the next test.
        SetFocus(nullptr);
        SetKeyState(VK_CONTROL, 0);
    }
    static LPARAM At(int x, int y) {
        // The casts keep the low 16 bits of each coordinate, so a negative one is packed as the
        // signed word the receiver reads back.
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    static void Pump() {
        MSG msg;
        // Dispatches until the queue is empty. Injected mouse input waits in the queue, so without
        // this the controls would not have seen it when a test looks at the results.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    Parent parent;
};

TEST_F(Controls, HeaderDividerDragEndsWithTheNewWidthAndAClickNamesTheItem) {
    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 300, 20), &parent, 7));
    char first[] = "One";
    char second[] = "Two";
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = 100;
    item.pszText = first;
    item.fmt = HDF_CENTER;
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    item.cxy = 50;
    item.pszText = second;
    EXPECT_EQ(header.InsertItem(99, &item), 1); // past the end appends
    EXPECT_EQ(header.GetItemCount(), 2);
    RECT r{};
    ASSERT_TRUE(header.GetItemRect(1, &r));
    // Items lie end to end: the second starts where the first, 100 wide, stops, and ends at 100 +
    // 50.
    EXPECT_EQ(CRect(r), CRect(100, 0, 150, 20));

    // The divider of item 0 lies at x 96 to 100.
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(98, 5));
    // The capture keeps moves and the release coming to the header wherever the pointer goes
    // during the drag, and it must be given up at the release.
    EXPECT_EQ(GetCapture(), header.m_hWnd);
    // The new width is the pointer's x less the item's left edge, not the distance dragged.
    // Pressed at 98 and moved to 120, item 0 becomes 120 wide, not 100 + 22 = 122.
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(120, 5));
    header.SendMessage(WM_LBUTTONUP, 0, At(130, 5));
    EXPECT_EQ(GetCapture(), nullptr);
    // A press and release on one item is a click; one that leaves the item is not.
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 5));
    header.SendMessage(WM_LBUTTONUP, 0, At(20, 5));
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 5));
    // Item 0 is 130 wide by now, so x 140 falls on item 1. The press began on item 0, and no
    // second click line may appear in the list below.
    header.SendMessage(WM_LBUTTONUP, 0, At(140, 5));
    EXPECT_EQ(parent.heard,
              (std::vector<std::string>{"begin 0 100", "track 0 120", "end 0 130", "click 0"}));
    // The text flag is dropped because pszText still points at a local array. With it, GetItem
    // would be asked to write text there; only the width and the format are wanted.
    item.mask = HDI_WIDTH | HDI_FORMAT;
    ASSERT_TRUE(header.GetItem(0, &item));
    EXPECT_EQ(item.cxy, 130);
    // The drag sets the width and must leave the item's other properties as they were inserted.
    EXPECT_EQ(item.fmt, HDF_CENTER);
    EXPECT_FALSE(header.GetItem(2, &item));
    EXPECT_TRUE(header.DeleteItem(0));
    EXPECT_FALSE(header.DeleteItem(5));
    EXPECT_EQ(header.GetItemCount(), 1);
}

TEST_F(Controls, OwnerDrawnListViewMeasuresOnceDrawsRowsAndKeepsStates) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 200),
                            &parent, 9));
    EXPECT_EQ(list.InsertColumn(0, "A", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "B", LVCFMT_LEFT, 40), 1);
    EXPECT_EQ(list.GetColumnWidth(1), 40);
    // There is no column 2. Its width reads as 0 and not as an error.
    EXPECT_EQ(list.GetColumnWidth(2), 0);
    for (int i = 0; i < 3; ++i) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        // Data of 100 and up cannot be mistaken for a row index, so the checks on itemData show
        // that the data itself was passed on.
        item.lParam = 100 + i;
        EXPECT_EQ(list.InsertItem(&item), i);
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemData(2), 102u);
    EXPECT_EQ(list.GetItemData(3), 0u);

    // Rows start under the 20-pixel header and span the columns.
    RECT r{};
    ASSERT_TRUE(list.GetItemRect(1, &r, LVIR_BOUNDS));
    // Row 1 starts at 20 + 17 = 37 and ends at 54; its right edge is the sum of the columns, 80 +
    // 40 = 120, not the list's 300.
    EXPECT_EQ(CRect(r), CRect(0, 37, 120, 54));
    EXPECT_EQ(list.HitTest(CPoint(10, 40)), 1);
    // The same height as the hit above, but right of the last column, where there is no row.
    EXPECT_EQ(list.HitTest(CPoint(130, 40)), -1);

    // Whatever was heard while the list was created and filled is dropped, so the comparison below
    // covers the two clicks only.
    parent.heard.clear();
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 40));
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectionMark(), 1);
    // The high bit means the key is down. Both the key state and MK_CONTROL in the message say so,
    // as they would for a real click. The y of 60 lies in row 2, which runs from 54 to 71.
    SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(10, 60));
    SetKeyState(VK_CONTROL, 0);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    // The search starts after the row given, so -1 begins at row 0, and passing each answer back
    // in walks the whole selection.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
    // The Control click takes the focus from row 1 but leaves it selected (3->2) before row 2
    // gains both states (0->3). The order of these lines is part of what is checked.
    EXPECT_EQ(parent.heard,
              (std::vector<std::string>{"changed 1 0->3", "changed 1 3->2", "changed 2 0->3"}));
    // With Control up again, an arrow key moves the focus from row 2 to row 1 and leaves that row
    // as the only one selected.
    list.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);

    parent.drawn.clear();
    CDC canvas;
    ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(RenderWindow(list.m_hWnd, canvas));
    // An ASSERT, since the lines below index into the vector and must not run on a shorter one.
    ASSERT_EQ(parent.drawn.size(), 3u);
    EXPECT_EQ(parent.drawn[1].CtlType, ODT_LISTVIEW);
    EXPECT_EQ(parent.drawn[1].itemData, 101u);
    // The list turns its own LVIS states into the ODS flags an owner-draw parent reads; row 0,
    // with neither state, gets 0.
    EXPECT_EQ(parent.drawn[1].itemState, ODS_SELECTED | ODS_FOCUS);
    EXPECT_EQ(parent.drawn[0].itemState, 0u);
    EXPECT_EQ(CRect(parent.drawn[2].rcItem), CRect(0, 54, 120, 71));
    // Three insertions and a painting, but one question: with LVS_OWNERDRAWFIXED all the rows
    // share one height.
    EXPECT_EQ(parent.measures, 1);

    EXPECT_TRUE(list.DeleteItem(0));
    // The mark follows its row. With row 0 gone, the row that was 1 is now 0; once no rows are
    // left the mark is -1.
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_FALSE(list.DeleteItem(0));
}

TEST_F(Controls, SortedOwnerDrawnListViewPlacesItemsByAskingTheParent) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SORTASCENDING,
                            CRect(0, 0, 300, 200), &parent, 9));
    for (int value : {30, 10, 20}) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        // The position asked for gives way to the sort. Inserted at 0 each time without
        // LVS_SORTASCENDING, the values 30, 10, 20 would end up as 20, 10, 30 instead of 10, 20,
        // 30.
        item.iItem = 0;
        item.lParam = value;
        list.InsertItem(&item);
    }
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 20u);
    EXPECT_EQ(list.GetItemData(2), 30u);
}

// A focused list view with no focused row shows the focus on its first row; Space selects
// the row with the focus (alone), Control+Space toggles it where several may be selected.
TEST_F(Controls, TheFocusShowsOnTheFirstRowAndSpaceSelectsTheFocusedRow) {
    struct Case {
        DWORD style;
        bool control;
        std::vector<UINT> before; // each row's selected and focused states
        std::vector<UINT> after;
    };
    constexpr UINT kBoth = LVIS_SELECTED | LVIS_FOCUSED;
    // In the first case no row has the focus, so Space takes the first row. With Control the other
    // selected rows stay: row 2 gains its selection in the third case and loses it in the fourth.
    // In a single-selection list Control+Space does not toggle, so the last case ends as it began.
    const Case cases[] = {
        {0, false, {0, 0, 0}, {kBoth, 0, 0}},
        {LVS_SINGLESEL, false, {LVIS_SELECTED, 0, LVIS_FOCUSED}, {0, 0, kBoth}},
        {0, true, {LVIS_SELECTED, 0, LVIS_FOCUSED}, {LVIS_SELECTED, 0, kBoth}},
        {0, true, {LVIS_SELECTED, 0, kBoth}, {LVIS_SELECTED, 0, LVIS_FOCUSED}},
        {LVS_SINGLESEL, true, {0, kBoth, 0}, {0, kBoth, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.control ? " control" : ""));
        // Each case runs twice because the focus is shown in two ways, by a flag sent to the
        // parent or by a rectangle the list draws itself, and the keys must work alike in both.
        for (bool ownerDrawn : {false, true}) {
            CListCtrl list;
            ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | c.style |
                                        (ownerDrawn ? LVS_OWNERDRAWFIXED : 0),
                                    CRect(0, 0, 300, 200), &parent, 9));
            list.InsertColumn(0, "A", LVCFMT_LEFT, 120);
            for (int i = 0; i < 3; ++i) {
                LVITEMA item{};
                item.mask = LVIF_TEXT;
                item.iItem = i;
                item.pszText = const_cast<LPSTR>("row");
                list.InsertItem(&item);
                // kBoth as the mask means both bits are written, so a 0 in the table clears them
                // rather than leaving them alone.
                list.SetItemState(i, c.before[static_cast<size_t>(i)], kBoth);
            }
            // The focus mark belongs to a list that has the keyboard focus, so this comes before
            // the rendering.
            list.SetFocus();
            // Where the focus shows: the parent's ODS_FOCUS, or the list's own rectangle.
            CDC canvas;
            ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
            parent.drawn.clear();
            ASSERT_TRUE(RenderWindow(list.m_hWnd, canvas));
            // Both searches below write to this. If neither finds a focus mark it stays -1, which
            // matches no expected row, so a missing mark fails too.
            int shown = -1;
            for (const DRAWITEMSTRUCT& d : parent.drawn)
                if (d.itemState & ODS_FOCUS)
                    shown = static_cast<int>(d.itemID);
            // The log is searched for each row's exact rectangle, 120 being the one column's
            // width. A focus rectangle drawn anywhere else is therefore not counted.
            RECT row{};
            for (const std::string& line : GetDrawingLog(canvas.m_hDC))
                for (int i = 0; i < 3; ++i)
                    if (list.GetItemRect(i, &row, LVIR_BOUNDS) &&
                        line == "DrawFocusRect 0," + std::to_string(row.top) + ",120," +
                                    std::to_string(row.bottom))
                        shown = i;
            // This is -1 in the first case, where no row has the state. The mark must then show on
            // row 0 even though the state itself is not set.
            int focused = list.GetNextItem(-1, LVNI_FOCUSED);
            EXPECT_EQ(shown, focused < 0 ? 0 : focused) << ownerDrawn;

            // WM_KEYDOWN says nothing about Control, so the list has to find it in the key state.
            // It is cleared straight after the key so that the next pass starts without it.
            SetKeyState(VK_CONTROL, c.control ? static_cast<SHORT>(0x8000) : 0);
            list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
            SetKeyState(VK_CONTROL, 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(list.GetItemState(i, kBoth), c.after[static_cast<size_t>(i)])
                    << "row " << i << (ownerDrawn ? " owner-drawn" : "");
            // Gone before the next pass, which creates another list under the same parent with the
            // same id.
            list.DestroyWindow();
        }
    }
}

// A list view shows its rows from a top row: a vertical bar shows while they do not all
// fit, and the keys, the bar, the wheel and the list's messages move the top; a row the keys
// select is scrolled into view whole.
TEST_F(Controls, AListViewScrollsToShowTheRowItSelects) {
    CListCtrl list;
    // Five rows of 17 pixels under the 20-pixel header, and 8 pixels of a sixth.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED,
                            CRect(0, 0, 300, 20 + 5 * 17 + 8), &parent, 9));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < 16; ++i) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        item.lParam = i;
        list.InsertItem(&item);
    }
    // Only whole rows count: 5 * 17 + 8 = 93 pixels are left under the header, and 93 / 17 gives
    // 5.
    EXPECT_EQ(list.GetCountPerPage(), 5);
    // The test did not ask for this style; the list adds it by itself when its 16 rows do not fit
    // in the 5 places.
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    // Checks the bar's range and page at each reading, then returns its place. With a maximum of
    // 15 and a page of 5 the furthest top row is 15 - 5 + 1 = 11, the limit seen in both tables
    // below.
    auto position = [&] {
        SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(list.m_hWnd, SB_VERT, &bar));
        EXPECT_EQ(bar.nMax, 15);
        EXPECT_EQ(bar.nPage, 5u);
        return bar.nPos;
    };
    list.SetFocus();
    struct Step {
        UINT key;
        int presses;
        int focused;
        int top;
    };
    // Each step goes on from where the last one stopped. The first Down selects row 0, so twelve
    // reach row 11, and the top becomes 11 - 5 + 1 = 7. Page Down first goes to the last whole
    // row, then a page less one row further, from 4 to 8, so that the old last row stays in view
    // at the top. Up from 15 to 14 scrolls nothing, since the row already shows.
    const Step steps[] = {
        {VK_DOWN, 12, 11, 7},                     // the twelfth row, at the foot
        {VK_HOME, 1, 0, 0},   {VK_NEXT, 1, 4, 0}, // the last row shown whole
        {VK_NEXT, 1, 8, 4},                       // a page on
        {VK_PRIOR, 1, 4, 4},                      // the first row shown
        {VK_PRIOR, 1, 0, 0},  {VK_END, 1, 15, 11}, {VK_UP, 1, 14, 11},
    };
    RECT client{};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.key) + " x" + std::to_string(step.presses));
        for (int i = 0; i < step.presses; ++i)
            list.SendMessage(WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), step.focused);
        // In a single-selection list the selection moves with the focus, so both searches must
        // give the same row.
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), step.focused);
        EXPECT_EQ(list.GetTopIndex(), step.top);
        EXPECT_EQ(position(), step.top);
        RECT row{};
        ASSERT_TRUE(list.GetItemRect(step.focused, &row, LVIR_BOUNDS));
        list.GetClientRect(&client);
        EXPECT_EQ(row.top, 20 + (step.focused - step.top) * 17);
        EXPECT_LE(row.bottom, client.bottom);
    }
    // The rows are drawn from the top one, the first under the header.
    list.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    // The steps left the top at 11, so two lines up bring row 9 to the top.
    list.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    parent.drawn.clear();
    CDC canvas;
    ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(RenderWindow(list.m_hWnd, canvas));
    // Rows 9 to 14: five whole ones and the sixth, of which 8 pixels show. The rows outside the
    // client area are not sent to the parent.
    ASSERT_EQ(parent.drawn.size(), 6u);
    EXPECT_EQ(parent.drawn[0].itemID, 9u);
    EXPECT_EQ(parent.drawn[0].rcItem.top, 20);
    // The last rectangle is cut at the client's foot, 113, where a whole row would reach 20 + 6 *
    // 17 = 122.
    EXPECT_EQ(parent.drawn[5].rcItem.bottom, client.bottom); // the part of a sixth that shows

    // The wheel: three rows a notch; the bar's requests; whole rows for the pixels asked.
    struct Move {
        std::function<void()> make;
        // The top row expected after the move. The moves build on one another, so inserting or
        // reordering one changes the numbers of those after it.
        int top;
    };
    // From top 9, one notch up gives 6; two notches down would give 12 but stop at 11. A page is 5
    // rows, from 1 to 6. Scrolling rounds to the nearest row: 9 of 17 pixels is over half and
    // moves one. With top 2, rows 2 to 6 are whole and row 7 shows in part, which is enough when
    // partial showing is allowed; otherwise the top moves to 3.
    const Move moves[] = {
        {[&] { list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0); }, 6},
        {[&] { list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0); }, 11},
        {[&] { list.SendMessage(WM_VSCROLL, SB_TOP, 0); }, 0},
        {[&] { list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); }, 1},
        {[&] { list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0); }, 6},
        {[&] { list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0); }, 11},
        {[&] { list.SendMessage(WM_VSCROLL, SB_LINEUP, 0); }, 10},
        {[&] { list.Scroll(CSize(0, -8)); }, 10}, // under half a row: none
        {[&] { list.Scroll(CSize(0, -9)); }, 9},
        {[&] { list.Scroll(CSize(0, -17 * 20)); }, 0},
        {[&] { list.EnsureVisible(15, FALSE); }, 11},
        {[&] { list.EnsureVisible(2, FALSE); }, 2},
        {[&] { list.EnsureVisible(7, TRUE); }, 2}, // partly shown will do
        {[&] { list.EnsureVisible(7, FALSE); }, 3},
    };
    for (size_t i = 0; i < std::size(moves); ++i) {
        moves[i].make();
        EXPECT_EQ(list.GetTopIndex(), moves[i].top) << "move " << i;
        EXPECT_EQ(position(), moves[i].top) << "move " << i;
    }
    // A click and a hit test find the row shown there.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20 + 17 + 5));
    // The click's y of 42 lies in the second row shown, from 37 to 54, and with the top at 3 that
    // is row 4.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
    EXPECT_EQ(list.HitTest(CPoint(10, 25)), 3);
    // Once the rows all fit, the bar goes and the first row is at the top again.
    for (int i = 0; i < 12; ++i)
        list.DeleteItem(0);
    // Four rows are left for five places. The list takes the style away again, and a top of 3 must
    // not survive, or rows would stay hidden with no bar to reach them.
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

// The second press of a double right click tells the parent NM_RDBLCLK, not NM_RCLICK
// again, in a list view as in a tree view.
TEST_F(Controls, ADoubleRightClickTellsTheParentNmRdblclkTheSecondTime) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 9));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPSTR>("one");
    list.InsertItem(&item);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(200, 0, 400, 100), &parent, 10));
    HTREEITEM one = tree.InsertItem("one");
    RECT row{};
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    POINT onList{row.left + 10, (row.top + row.bottom) / 2};
    // The row rectangles are in client coordinates, while the injected mouse input takes a point
    // on the screen.
    list.ClientToScreen(&onList);
    // TRUE asks for the rectangle of the item's text rather than the whole line, so its middle is
    // sure to be on the item.
    ASSERT_TRUE(tree.GetItemRect(one, &row, TRUE));
    POINT onTree{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    tree.ClientToScreen(&onTree);
    for (auto [at, id] : {std::pair{onList, 9}, std::pair{onTree, 10}}) {
        parent.rightClicks.clear();
        // Both clicks come at one point with no wait between them, which makes the second press a
        // double click. The queue is emptied after each event so that every press and release is
        // handled before the next.
        for (int click = 0; click < 2; ++click) {
            InjectMouseButton(MouseButton::Right, true, at);
            Pump();
            InjectMouseButton(MouseButton::Right, false, at);
            Pump();
        }
        const std::string who = std::to_string(id);
        EXPECT_EQ(parent.rightClicks,
                  (std::vector<std::string>{"rclick " + who, "rdblclk " + who}));
    }
}

// A drop target that logs its calls and answers a fixed effect.
class LoggingTarget : public IDropTarget {
public:
    explicit LoggingTarget(std::string name, DWORD answer)
        : name(std::move(name)), answer(answer) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Counts only. The targets are local variables of the tests, so Release must not delete them
    // when the count falls.
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT DragEnter(DWORD, POINTL p, DWORD* effect) override { return Log("enter", p, effect); }
    HRESULT DragOver(DWORD, POINTL p, DWORD* effect) override { return Log("over", p, effect); }
    // A leave brings neither a point nor an effect, so it writes its own short line instead of
    // going through Log.
    HRESULT DragLeave() override {
        log.push_back(name + " leave");
        return S_OK;
    }
    HRESULT Drop(DWORD, POINTL p, DWORD* effect) override { return Log("drop", p, effect); }

    HRESULT Log(const char* what, POINTL p, DWORD* effect) {
        // The effect is logged as it came in, before the target's answer overwrites it.
        log.push_back(name + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                      " " + std::to_string(*effect));
        *effect = answer;
        return S_OK;
    }
    std::string name;
    DWORD answer;
    // Starts at 1 for the test's own hold on the object, so 2 means that a registration holds it
    // and 1 again that it was released.
    int refs = 1;
    // One log for all targets, so that the order of calls between two of them can be seen. It
    // outlives each test, and a test that reads it clears it first.
    static std::vector<std::string> log;
};
std::vector<std::string> LoggingTarget::log;

TEST_F(Controls, DragSessionWalksTheRegisteredTargetsUnderThePoint) {
    // The targets outlive the windows that hold them.
    LoggingTarget a("a", DROPEFFECT_COPY | 0x20000);
    LoggingTarget b("b", DROPEFFECT_MOVE | DROPEFFECT_COPY);
    CWnd left, inner, right;
    ASSERT_TRUE(
        left.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1));
    ASSERT_TRUE(
        inner.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), &left, 2));
    ASSERT_TRUE(
        right.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(200, 0, 300, 100), &parent, 3));
    EXPECT_EQ(RegisterDragDrop(left.m_hWnd, &a), S_OK);
    // A window holds one target at a time. The second is refused and the first stays, as the moves
    // over this window show.
    EXPECT_EQ(RegisterDragDrop(left.m_hWnd, &b), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(right.m_hWnd, &b), S_OK);
    // This window already has a target, yet the answer is E_INVALIDARG: a missing target is
    // refused before the registration is looked up.
    EXPECT_EQ(RegisterDragDrop(right.m_hWnd, nullptr), E_INVALIDARG);
    EXPECT_EQ(a.refs, 2);
    LoggingTarget::log.clear();
    {
        // The source allows a copy only. The block ends the session before the log is read, so a
        // call made at its end would show up in the count of six.
        CDragSession drag(DROPEFFECT_COPY);
        POINT p{20, 20};
        // The point (20, 20) lies in inner, which has no target of its own, so the session has to
        // go up to left to find one.
        ClientToScreen(parent.m_hWnd, &p);
        // Over a child of the registered window: its target answers.
        EXPECT_EQ(drag.Move(p), DROPEFFECT_COPY | 0x20000u);
        // The same point again gives DragOver instead of a second DragEnter. The 0x20000 bit comes
        // back both times, though the session was made with DROPEFFECT_COPY alone.
        EXPECT_EQ(drag.Move(p), DROPEFFECT_COPY | 0x20000u);
        POINT q{250, 20};
        ClientToScreen(parent.m_hWnd, &q);
        // The move the target asks for is not allowed.
        EXPECT_EQ(drag.Move(q), DROPEFFECT_COPY);
        EXPECT_EQ(drag.Drop(q), DROPEFFECT_COPY);
    }
    // The two moves over left give an enter and an over, and the move to right a leave and an
    // enter. The drop sends one more over before the drop itself, which makes six.
    ASSERT_EQ(LoggingTarget::log.size(), 6u);
    // Only the start of these lines is compared, which leaves out the screen coordinates and the
    // effect passed in.
    EXPECT_EQ(LoggingTarget::log[0].substr(0, 7), "a enter");
    EXPECT_EQ(LoggingTarget::log[1].substr(0, 6), "a over");
    EXPECT_EQ(LoggingTarget::log[2], "a leave");
    EXPECT_EQ(LoggingTarget::log[3].substr(0, 7), "b enter");
    EXPECT_EQ(LoggingTarget::log[4].substr(0, 6), "b over");
    EXPECT_EQ(LoggingTarget::log[5].substr(0, 6), "b drop");
}

TEST_F(Controls, DropTargetsGoWithTheirWindowOrWhenRevoked) {
    LoggingTarget a("a", 0);
    CWnd child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1));
    EXPECT_EQ(RegisterDragDrop(child.m_hWnd, &a), S_OK);
    EXPECT_EQ(RevokeDragDrop(child.m_hWnd), S_OK);
    EXPECT_EQ(RevokeDragDrop(child.m_hWnd), DRAGDROP_E_NOTREGISTERED);
    // Revoking must release the target; the second revoke failed and must not release it once
    // more.
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(RegisterDragDrop(child.m_hWnd, &a), S_OK);
    // Here nothing is revoked first: destroying the window has to drop the registration and its
    // reference by itself.
    child.DestroyWindow();
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(RegisterDragDrop(nullptr, &a), DRAGDROP_E_INVALIDHWND);
}

TEST(Cursor, ShowCursorCountsShowings) {
    // The count starts at 0 and each call returns the new value. The calls are balanced, which
    // leaves the cursor as it was for other tests.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

// A list view with WS_BORDER (or WS_EX_CLIENTEDGE) shows its frame round a client area that
// much smaller, as the other controls do; without either it has none.
TEST(ListViewFrame, ABorderedListViewDrawsItsFrameRoundASmallerClientArea) {
    const SCREEN_SETTINGS screen = GetScreen();
    // Real pixels are needed here, so the raster back end replaces whatever was set. The former
    // settings are kept above and put back at the end.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    HWND parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    struct Case {
        DWORD style;
        DWORD exStyle;
        int edge; // the frame's width
    };
    for (const Case& c : {Case{0, 0, 0}, Case{WS_BORDER, 0, 1}, Case{0, WS_EX_CLIENTEDGE, 2}}) {
        SCOPED_TRACE(c.edge);
        HWND list =
            CreateWindowExA(c.exStyle, WC_LISTVIEWA, "",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | c.style, 10,
                            10, 80, 60, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        RECT client{};
        GetClientRect(list, &client);
        // The frame is taken from both sides: a client edge of 2 leaves 80 - 4 = 76 across and 60
        // - 4 = 56 down.
        EXPECT_EQ(client.right, 80 - 2 * c.edge);
        EXPECT_EQ(client.bottom, 60 - 2 * c.edge);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 80, 60);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // What the list leaves undrawn stays magenta.
        const RECT whole{0, 0, 80, 60};
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &whole, magenta);
        DeleteObject(magenta);
        ASSERT_TRUE(RenderWindow(list, dc));
        BITMAPINFO info{};
        // The negative height asks for the top line first, so pixel (x, y) is at y * 80 + x. At 32
        // bits a pixel the lines need no padding.
        info.bmiHeader = {40, 80, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> pixels(80 * 60);
        ASSERT_EQ(GetDIBits(dc, bitmap, 0, 60, pixels.data(), &info, DIB_RGB_COLORS), 60);
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before
        // comparing.
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * 80 + x)] & 0xFFFFFF; };
        const std::uint32_t inside = at(40, 30);
        EXPECT_EQ(inside, 0xFFFFFFu); // the window colour
        // The middle of each edge: a sunken frame, its top and left in the shadow colour.
        for (POINT p : {POINT{40, 0}, POINT{0, 30}, POINT{79, 30}, POINT{40, 59}}) {
            // Only the outermost pixel of each side is read, so one rule serves both the 1-pixel
            // border and the 2-pixel client edge. With no frame, that pixel must look like the
            // inside.
            const bool shadowed = p.x == 0 || p.y == 0;
            EXPECT_EQ(at(p.x, p.y), c.edge == 0 ? inside
                                    : shadowed  ? 0x808080u
                                                : 0xFFFFFFu)
                << p.x << "," << p.y;
        }
        // The bitmap has to be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DestroyWindow(list);
    }
    DestroyWindow(parent);
    SetScreen(screen);
}

} // namespace
