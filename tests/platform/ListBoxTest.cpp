// List boxes and combo boxes: searches, sorted insertion (an owner-drawn list ordered by
// its parent's comparisons), the selection messages of each kind, extended selection by
// mouse and keys, scrolling and layout, and the combo's kinds and text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/MessageQueue.h"
#include "platform/RangeControls.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"

namespace {

void Pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// What the parent heard: notifications and owner-draw requests.
struct Heard {
    std::vector<std::string> notices;
    int comparisons = 0;
    bool badCompare = false;
    std::vector<ULONG_PTR> deleted;
    UINT measuredHeight = 20;
    std::vector<std::string> drawn;
} g_heard;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            g_heard.notices.push_back(std::to_string(LOWORD(wParam)) + ":" +
                                      std::to_string(HIWORD(wParam)));
            return 0;
        case WM_COMPAREITEM: {
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
            ++g_heard.comparisons;
            if (c->CtlType != ODT_LISTBOX || c->itemID2 != static_cast<UINT>(-1) ||
                c->CtlID != wParam)
                g_heard.badCompare = true;
            return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
        }
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = g_heard.measuredHeight;
            return TRUE;
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            g_heard.drawn.push_back(std::to_string(d->itemID) + "@" +
                                    std::to_string(d->rcItem.top) + "-" +
                                    std::to_string(d->rcItem.bottom) +
                                    ((d->itemState & ODS_SELECTED) ? " selected" : ""));
            return TRUE;
        }
        case WM_DELETEITEM:
            g_heard.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

class ListBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "ListBoxesParent";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        SetVirtualClock(true, 1000);
        g_heard = Heard{};
        parent = CreateWindowExA(0, "ListBoxesParent", "", WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        Pump();
        DestroyWindow(parent);
        ReleaseCapture();
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        ClearKeyStates();
        SetVirtualClock(false);
    }
    HWND Make(LPCSTR className, DWORD style, RECT r, int id = 100) {
        HWND made =
            CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(made, nullptr);
        return made;
    }
    static void Add(HWND list, std::initializer_list<const char*> texts,
                    UINT message = LB_ADDSTRING) {
        for (const char* text : texts)
            SendMessageA(list, message, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::string Texts(HWND list) {
        std::string all;
        int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = "";
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            all += (i ? "," : "") + std::string(text);
        }
        return all;
    }
    static std::vector<int> Selected(HWND list) {
        int items[64];
        int n = static_cast<int>(
            SendMessageA(list, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(items)));
        return n < 0 ? std::vector<int>{-1} : std::vector<int>(items, items + n);
    }
    HWND parent = nullptr;
};

void ClickAt(POINT at, UINT keys = 0) {
    if (keys & MK_SHIFT)
        SetKeyState(VK_SHIFT, static_cast<SHORT>(0x8000));
    if (keys & MK_CONTROL)
        SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
    Pump();
    SetKeyState(VK_SHIFT, 0);
    SetKeyState(VK_CONTROL, 0);
}

void Key(int key, bool shift = false) {
    if (shift)
        SetKeyState(VK_SHIFT, static_cast<SHORT>(0x8000));
    InjectKey(key, true);
    InjectKey(key, false);
    Pump();
    SetKeyState(VK_SHIFT, 0);
}

TEST_F(ListBoxes, SearchesArePrefixOrExactWithoutRegardToCase) {
    HWND list = Make(WC_LISTBOXA, 0, RECT{0, 0, 100, 100});
    EXPECT_EQ(
        SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("a")),
        LB_ERR); // nothing to find
    Add(list, {"srv2", "Srv", "alpha", "SRV3"});
    struct Case {
        UINT message;
        int start;
        const char* text;
        LRESULT found;
    };
    const Case cases[] = {
        {LB_FINDSTRING, -1, "srv", 0},      {LB_FINDSTRING, 0, "SRV", 1},
        {LB_FINDSTRING, 3, "s", 0},         {LB_FINDSTRING, 2, "srv", 3},
        {LB_FINDSTRING, -1, "", 0},         {LB_FINDSTRING, -1, "srv22", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, "srv", 1}, {LB_FINDSTRINGEXACT, -1, "sr", LB_ERR},
        {LB_FINDSTRINGEXACT, 1, "SRV", 1},  {LB_FINDSTRING, 57, "al", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start));
        EXPECT_EQ(SendMessageA(list, c.message, static_cast<WPARAM>(c.start),
                               reinterpret_cast<LPARAM>(c.text)),
                  c.found);
    }
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("AL")),
              2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(
        SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("x")),
        LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(g_heard.notices.empty()); // messages never notify

    // The combo box searches its list the same way; a drop-down list shows the choice.
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{200, 0, 300, 200}, 101);
    Add(combo, {"srv2", "srv"}, CB_ADDSTRING);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("SRV")),
              0);
    char text[32];
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "srv2");
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("SRV")),
              1);
}

TEST_F(ListBoxes, SortedListsInsertInOrderAndAnOwnerDrawnOneAsksItsParent) {
    HWND list = Make(WC_LISTBOXA, LBS_SORT, RECT{0, 0, 100, 100});
    Add(list, {"b", "A", "c", "a", "B"});
    EXPECT_EQ(Texts(list), "A,a,b,B,c");
    // An insertion at a place is not sorted.
    SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("z"));
    EXPECT_EQ(Texts(list), "A,z,a,b,B,c");
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("y")), LB_ERR);

    HWND drawn = Make(WC_LISTBOXA, LBS_SORT | LBS_OWNERDRAWFIXED, RECT{0, 100, 100, 200}, 7);
    EXPECT_EQ(SendMessageA(drawn, LB_GETITEMHEIGHT, 0, 0), 20); // as the parent measured
    const ULONG_PTR values[] = {50, 10, 40, 20, 30, 35, 5};
    for (ULONG_PTR v : values)
        SendMessageA(drawn, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    std::vector<ULONG_PTR> order;
    for (int i = 0; i < 7; ++i)
        order.push_back(static_cast<ULONG_PTR>(SendMessageA(drawn, LB_GETITEMDATA, i, 0)));
    EXPECT_EQ(order, (std::vector<ULONG_PTR>{5, 10, 20, 30, 35, 40, 50}));
    EXPECT_FALSE(g_heard.badCompare);
    // By halves: at most 0 + 1 + 2 + 2 + 3 + 3 + 3 comparisons.
    EXPECT_LE(g_heard.comparisons, 14);
    // An item without text is its data, found by it.
    EXPECT_EQ(SendMessageA(drawn, LB_FINDSTRING, static_cast<WPARAM>(-1), 35), 4);
    EXPECT_EQ(SendMessageA(drawn, LB_DELETESTRING, 0, 0), 6);
    EXPECT_EQ(g_heard.deleted, std::vector<ULONG_PTR>{5});
}

TEST_F(ListBoxes, SelectionMessagesAnswerByTheKindOfSelection) {
    HWND single = Make(WC_LISTBOXA, 0, RECT{0, 0, 100, 100}, 1);
    HWND multiple = Make(WC_LISTBOXA, LBS_MULTIPLESEL, RECT{100, 0, 200, 100}, 2);
    HWND extended = Make(WC_LISTBOXA, LBS_EXTENDEDSEL, RECT{200, 0, 300, 100}, 3);
    for (HWND list : {single, multiple, extended})
        Add(list, {"a", "b", "c", "d", "e"});

    // Single selection: one item, the multiple-selection messages fail.
    EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(SendMessageA(single, LB_GETSEL, 3, 0), 1);
    EXPECT_EQ(SendMessageA(single, LB_SETSEL, TRUE, 1), LB_ERR);
    EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(Selected(single), std::vector<int>{-1});
    EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR); // cleared all the same
    SendMessageA(single, LB_SETCURSEL, 2, 0);
    SendMessageA(single, LB_DELETESTRING, 2, 0);
    EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR);

    for (HWND list : {multiple, extended}) {
        SCOPED_TRACE(list == multiple ? "multiple" : "extended");
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_OKAY);
        EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 3), LB_OKAY);
        EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 7), LB_ERR);
        EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3); // the caret item
        SendMessageA(list, LB_SELITEMRANGEEX, 4, 2);          // backwards: off
        EXPECT_EQ(Selected(list), (std::vector<int>{1}));
        SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 9));
        EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 4);
        int two[2];
        EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(two)), 2);
        SendMessageA(list, LB_DELETESTRING, 1, 0); // the flags move with their items
        EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        EXPECT_EQ(Selected(list), std::vector<int>{});
    }
    EXPECT_TRUE(g_heard.notices.empty());
}

TEST_F(ListBoxes, ExtendedSelectionFollowsTheMouseAndKeys) {
    HWND list = Make(WC_LISTBOXA, LBS_EXTENDEDSEL | LBS_NOTIFY, RECT{10, 10, 110, 170}, 5);
    SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
    Add(list, {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"});
    auto row = [](int i) { return POINT{50, 10 + 16 * i + 8}; };

    ClickAt(row(2));
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
    EXPECT_EQ(GetFocus(), list);
    ClickAt(row(5), MK_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4, 5}));
    ClickAt(row(8), MK_CONTROL);
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4, 5, 8}));
    EXPECT_EQ(SendMessageA(list, LB_GETANCHORINDEX, 0, 0), 8);
    ClickAt(row(4), MK_CONTROL); // toggles off
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 5, 8}));
    ClickAt(row(6), MK_SHIFT | MK_CONTROL); // adds the range from the anchor
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(),
                         "5:" + std::to_string(LBN_SELCHANGE)),
              5);
    EXPECT_EQ(g_heard.notices.front(), "5:" + std::to_string(LBN_SETFOCUS));

    Key(VK_DOWN, true); // from the anchor 4 to the caret 7
    EXPECT_EQ(Selected(list), (std::vector<int>{4, 5, 6, 7}));
    Key(VK_HOME);
    EXPECT_EQ(Selected(list), (std::vector<int>{0}));
    Key(VK_END, true);
    EXPECT_EQ(Selected(list).size(), 10u);
    SendMessageA(list, WM_CHAR, 'I', 0); // the next item beginning with the letter
    EXPECT_EQ(Selected(list), (std::vector<int>{0}));

    // A drag selects from the press to where the pointer is.
    InjectMouseButton(MouseButton::Left, true, row(1));
    Pump();
    InjectMouseMove(row(3));
    Pump();
    InjectMouseButton(MouseButton::Left, false, row(3));
    Pump();
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxes, TheBoxScrollsWithItsOwnBarsAndLaysOutColumns) {
    HWND list = Make(WC_LISTBOXA, WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 116, 116});
    SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
    Add(list, {"a", "b", "c"});
    EXPECT_FALSE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL); // nothing to scroll
    EXPECT_FALSE(GetWindowLongPtrA(list, GWL_STYLE) & WS_HSCROLL);
    for (int i = 0; i < 17; ++i)
        Add(list, {"more"});
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 7u); // 116 high: 7 rows of 16
    SendMessageA(list, LB_SETTOPINDEX, 19, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 13);
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(list, SB_VERT, &parts));
    ClickAt(POINT{parts.lineUp.left + 4, parts.lineUp.top + 4});
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 12);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, 13, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(CRect(item), CRect(0, 16, 100, 32));

    // A horizontal extent wider than the box scrolls it sideways.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 300, 0);
    EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_HSCROLL);
    SendMessageA(list, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessageA(list, LB_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(CRect(item), CRect(-100, 0, 200, 16));
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 100);

    // A box that must keep its bar shows it disabled.
    HWND kept = Make(WC_LISTBOXA, WS_VSCROLL | LBS_DISABLENOSCROLL, RECT{200, 0, 300, 100});
    EXPECT_TRUE(GetWindowLongPtrA(kept, GWL_STYLE) & WS_VSCROLL);
    ASSERT_TRUE(GetScrollBarParts(kept, SB_VERT, &parts));
    EXPECT_FALSE(parts.enabled);

    // Owner-drawn items of their own heights, as the parent measures each.
    HWND variable =
        Make(WC_LISTBOXA, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, RECT{300, 0, 400, 50});
    for (UINT height : {10u, 30u, 20u}) {
        g_heard.measuredHeight = height;
        Add(variable, {"x"});
    }
    EXPECT_EQ(SendMessageA(variable, LB_GETITEMHEIGHT, 1, 0), 30);
    SendMessageA(variable, LB_SETCURSEL, 1, 0);
    g_heard.drawn.clear();
    UpdateWindow(variable);
    // The last is cut by the foot of the box: the owner is given the part that shows.
    EXPECT_EQ(g_heard.drawn, (std::vector<std::string>{"0@0-10", "1@10-40 selected", "2@40-50"}));
    SendMessageA(variable, LB_SETTOPINDEX, 2, 0); // the last two fill the box
    EXPECT_EQ(SendMessageA(variable, LB_GETTOPINDEX, 0, 0), 1);

    // Columns: items flow down, then to the next column.
    HWND columns = Make(WC_LISTBOXA, LBS_MULTICOLUMN, RECT{0, 200, 200, 248});
    SendMessageA(columns, LB_SETITEMHEIGHT, 0, 16);
    SendMessageA(columns, LB_SETCOLUMNWIDTH, 60, 0);
    Add(columns, {"a", "b", "c", "d", "e"});
    SendMessageA(columns, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(CRect(item), CRect(60, 16, 120, 32));
}

// A list is as high as a whole number of its rows whenever it is sized or its rows change
// height, unless it is made with LBS_NOINTEGRALHEIGHT or with rows of their own heights.
TEST_F(ListBoxes, AListTakesAWholeNumberOfRowsAsItsHeight) {
    struct Case {
        DWORD style;
        bool whole;
    };
    const Case cases[] = {
        {WS_BORDER, true},
        {WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, true},
        {WS_BORDER | LBS_NOINTEGRALHEIGHT, false},
        {LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        g_heard.measuredHeight = 17;
        HWND list = Make(WC_LISTBOXA, c.style, RECT{0, 0, 100, 101});
        for (auto [height, row] : {std::pair{101, 0}, std::pair{101, 20}, std::pair{75, 0}}) {
            if (row)
                SendMessageA(list, LB_SETITEMHEIGHT, 0, row);
            MoveWindow(list, 0, 0, 100, height, TRUE);
            RECT frame{};
            RECT client{};
            GetWindowRect(list, &frame);
            GetClientRect(list, &client);
            const int around = static_cast<int>(frame.bottom - frame.top - client.bottom);
            const int item = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
            if (c.whole)
                EXPECT_EQ(client.bottom, (height - around) / std::max(item, 1) * item) << height;
            else
                EXPECT_EQ(frame.bottom - frame.top, height);
        }
        DestroyWindow(list);
    }
}

// The rectangles a list draws in its client area, from a recording of the whole window:
// the client's lines are those outside the nested saves that draw the frame and bars.
std::vector<RECT> ClientDrawing(HWND list) {
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
    HDC canvas = CreateCompatibleDC(nullptr);
    SetScreen(screen);
    EXPECT_TRUE(RenderWindow(list, canvas));
    std::vector<RECT> rects;
    int depth = 0;
    for (const std::string& line : GetDrawingLog(canvas)) {
        int n = 0;
        RECT r{};
        if (std::sscanf(line.c_str(), "SaveDC %d", &n) == 1)
            depth = n;
        else if (std::sscanf(line.c_str(), "RestoreDC %d", &n) == 1)
            depth = n - 1;
        else if (depth == 1 && (std::sscanf(line.c_str(), "FillRect %d,%d,%d,%d", &r.left, &r.top,
                                            &r.right, &r.bottom) == 4 ||
                                std::sscanf(line.c_str(), "DrawFocusRect %d,%d,%d,%d", &r.left,
                                            &r.top, &r.right, &r.bottom) == 4 ||
                                (line.rfind("ExtTextOutA", 0) == 0 &&
                                 std::sscanf(line.c_str() + line.find("rect="), "rect=%d,%d,%d,%d",
                                             &r.left, &r.top, &r.right, &r.bottom) == 4)))
            rects.push_back(r);
    }
    DeleteDC(canvas);
    return rects;
}

// Nothing of a row is drawn past the client area: a row cut by the foot, or by the right
// edge of a list scrolled sideways, shows the part inside, not over the frame and bars.
TEST_F(ListBoxes, RowsAreDrawnInsideTheClientAreaOnly) {
    struct Case {
        DWORD style;
        int extent;
    };
    for (const Case& c : {Case{WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0},
                          Case{WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 300},
                          Case{WS_HSCROLL | WS_BORDER, 300}}) {
        SCOPED_TRACE(c.style);
        HWND list = Make(WC_LISTBOXA, c.style, RECT{0, 0, 120, 70});
        SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
        MoveWindow(list, 0, 0, 120, 70, TRUE);
        for (int i = 0; i < 10; ++i)
            Add(list, {"a row of text"});
        if (c.extent)
            SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(c.extent), 0);
        RECT client{};
        GetClientRect(list, &client);
        const int last = static_cast<int>(client.bottom) / 16; // the row the foot cuts
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        SetFocus(list);
        const std::vector<RECT> drawn = ClientDrawing(list);
        EXPECT_FALSE(drawn.empty());
        for (const RECT& r : drawn)
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right &&
                        r.bottom <= client.bottom)
                << r.left << "," << r.top << "," << r.right << "," << r.bottom << " in "
                << client.right << "x" << client.bottom;
        DestroyWindow(list);
    }
}

// A focused list shows the focus rectangle on its caret item, the first while nothing is
// selected, and where its first item would be while it is empty.
TEST_F(ListBoxes, AFocusedListShowsItsFocusRectangleWithNothingSelected) {
    HWND list = Make(WC_LISTBOXA, WS_BORDER, RECT{0, 0, 120, 70});
    SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
    auto marks = [&] {
        const SCREEN_SETTINGS screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
        HDC canvas = CreateCompatibleDC(nullptr);
        SetScreen(screen);
        RenderWindow(list, canvas);
        std::vector<std::string> found;
        for (const std::string& line : GetDrawingLog(canvas))
            if (line.rfind("DrawFocusRect", 0) == 0)
                found.push_back(line);
        DeleteDC(canvas);
        return found;
    };
    RECT client{};
    GetClientRect(list, &client);
    const std::string first = "DrawFocusRect 0,0," + std::to_string(client.right) + ",16";
    SetFocus(list);
    EXPECT_EQ(marks(), std::vector<std::string>{first}); // empty
    Add(list, {"one", "two"});
    EXPECT_EQ(marks(), std::vector<std::string>{first}); // nothing selected
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(marks(), std::vector<std::string>{"DrawFocusRect 0,16," +
                                                std::to_string(client.right) + ",32"});
    SetFocus(nullptr);
    EXPECT_TRUE(marks().empty());
}

// Items added to a sorted list, each before the ones added already, leave the caret on the
// first item, where the focus shows: the first Down selects it. A caret put on an item
// follows that item as others come before it.
TEST_F(ListBoxes, ItemsAddedInSortedOrderLeaveTheCaretOnTheFirst) {
    HWND list = Make(WC_LISTBOXA, LBS_SORT | LBS_NOTIFY, RECT{0, 0, 120, 100});
    Add(list, {"delta", "charlie", "bravo", "alpha"});
    EXPECT_EQ(Texts(list), "alpha,bravo,charlie,delta");
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 0);
    SetFocus(list);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    Add(list, {"aardvark"});
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 2);
    // Emptied and filled again, the caret is on the first once more.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    Add(list, {"zulu", "yankee"});
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 0);
}

TEST_F(ListBoxes, ComboBoxesOfEachKind) {
    // A simple combo's list is always there, under its field.
    HWND simple = Make(WC_COMBOBOXA, CBS_SIMPLE | WS_VSCROLL, RECT{0, 0, 120, 150}, 21);
    EXPECT_FALSE(GetWindowLongPtrA(simple, GWL_STYLE) & WS_VSCROLL); // the list's, not its own
    HWND inner = GetDlgItem(simple, 1000);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(IsWindowVisible(inner));
    Add(simple, {"one", "two"}, CB_ADDSTRING);
    EXPECT_EQ(SendMessageA(simple, CB_GETCOUNT, 0, 0), 2);

    // A drop-down list: keys move the choice, the list drops and a click chooses.
    HWND list = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | CBS_SORT, RECT{200, 0, 320, 150}, 22);
    RECT field{};
    GetWindowRect(list, &field);
    EXPECT_LT(field.bottom - field.top, 150); // the field alone
    Add(list, {"gamma", "alpha", "beta"}, CB_ADDSTRING);
    SetFocus(list);
    Key(VK_DOWN);
    char text[32];
    GetWindowTextA(list, text, sizeof text);
    EXPECT_STREQ(text, "alpha");
    EXPECT_EQ(g_heard.notices, (std::vector<std::string>{"22:" + std::to_string(CBN_SETFOCUS),
                                                         "22:" + std::to_string(CBN_SELCHANGE)}));
    g_heard.notices.clear();
    SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessageA(list, CB_GETITEMHEIGHT, 0, 0);
    HWND popup = nullptr;
    for (HWND w = GetWindow(parent, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == parent)
            popup = w;
    ASSERT_NE(popup, nullptr);
    GetWindowRect(popup, &dropped);
    EXPECT_EQ(dropped.top, field.bottom);
    RECT second{};
    SendMessageA(popup, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&second));
    ClickAt(POINT{dropped.left + 1 + 10, dropped.top + 1 + second.top + 2});
    GetWindowTextA(list, text, sizeof text);
    EXPECT_STREQ(text, "gamma");
    EXPECT_FALSE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(popup));
    std::vector<std::string> expected{
        "22:" + std::to_string(CBN_DROPDOWN), "22:" + std::to_string(CBN_SELCHANGE),
        "22:" + std::to_string(CBN_SELENDOK), "22:" + std::to_string(CBN_CLOSEUP)};
    std::vector<std::string> combo;
    for (const std::string& n : g_heard.notices)
        if (n.rfind("22:", 0) == 0 && n != "22:" + std::to_string(CBN_SETFOCUS) &&
            n != "22:" + std::to_string(CBN_KILLFOCUS))
            combo.push_back(n);
    EXPECT_EQ(combo, expected);
    // Setting the text of a drop-down list chooses the item that is that text.
    EXPECT_TRUE(SetWindowTextA(list, "BETA"));
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
    DestroyWindow(list);
    EXPECT_FALSE(IsWindow(popup));
}

// A simple combo's list, always shown under its field, takes whole rows too, also after
// the combo is given a font of another height.
// A disabled drop-down list looks it, as a disabled edit does: its choice in grey on the
// face colour, not as a field that takes input.
TEST_F(ListBoxes, ADisabledDropDownListShowsItsChoiceGreyed) {
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{10, 10, 130, 110});
    Add(combo, {"Default", "Red"}, CB_ADDSTRING);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    // The colour the choice is written in, and the brush under it.
    auto drawn = [&] {
        const SCREEN_SETTINGS screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
        HDC canvas = CreateCompatibleDC(nullptr);
        SetScreen(screen);
        EXPECT_TRUE(RenderWindow(combo, canvas));
        std::string ink;
        std::string field;
        std::string fill;
        for (const std::string& line : GetDrawingLog(canvas)) {
            if (line.rfind("SetTextColor ", 0) == 0)
                ink = line.substr(13);
            else if (line.rfind("FillRect ", 0) == 0)
                fill = line.substr(line.find(' ', 9) + 1);
            else if (line.rfind("ExtTextOutA", 0) == 0 && line.find("\"Red\"") != std::string::npos)
                field = fill + " " + ink;
        }
        DeleteDC(canvas);
        return field;
    };
    auto colour = [](int index) {
        const COLORREF c = GetSysColor(index);
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
        return std::string(text);
    };
    const std::string enabled = drawn();
    EXPECT_NE(enabled.find(colour(COLOR_WINDOWTEXT)), std::string::npos) << enabled;
    EnableWindow(combo, FALSE);
    const std::string disabled = drawn();
    EXPECT_NE(disabled.find(colour(COLOR_GRAYTEXT)), std::string::npos) << disabled;
    EXPECT_NE(disabled.find(colour(COLOR_BTNFACE)), std::string::npos) << disabled;
    EnableWindow(combo, TRUE);
    EXPECT_EQ(drawn(), enabled);
}

// A combo with a field given the focus (by Tab or its label's access key, as the dialog
// gives it) passes it to its field with the whole text selected, so that typing replaces it.
TEST_F(ListBoxes, AComboGivenTheFocusSelectsItsFieldsText) {
    for (DWORD kind : {DWORD{CBS_DROPDOWN}, DWORD{CBS_SIMPLE}}) {
        SCOPED_TRACE(kind);
        HWND combo = Make(WC_COMBOBOXA, kind, RECT{10, 10, 130, 110});
        Add(combo, {"9600", "19200"}, CB_ADDSTRING);
        SetWindowTextA(combo, "9600");
        HWND field = GetDlgItem(combo, 1001);
        ASSERT_NE(field, nullptr);
        SetFocus(combo);
        EXPECT_EQ(GetFocus(), field);
        DWORD from = 9;
        DWORD to = 9;
        SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, 4u);
        SendMessageA(field, WM_CHAR, '5', 0);
        char text[16] = {};
        GetWindowTextA(combo, text, sizeof text);
        EXPECT_STREQ(text, "5");
        SetFocus(parent);
        DestroyWindow(combo);
    }
}

TEST_F(ListBoxes, ASimpleCombosListTakesWholeRowsAlsoWithANewFont) {
    HWND combo = Make(WC_COMBOBOXA, CBS_SIMPLE, RECT{0, 0, 120, 150}, 21);
    HWND list = GetDlgItem(combo, 1000);
    ASSERT_NE(list, nullptr);
    HFONT font = CreateFontA(-23, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
    for (HFONT given : {static_cast<HFONT>(nullptr), font}) {
        if (given)
            SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(given), TRUE);
        RECT client{};
        GetClientRect(list, &client);
        const int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_GT(client.bottom, 0);
        EXPECT_EQ(client.bottom % row, 0) << client.bottom << " rows of " << row;
    }
    DestroyWindow(combo);
    DeleteObject(font);
}

// A dropped list is as high as the combo was made, less when its items need less, and a
// whole number of rows; the wheel, which goes to the combo holding the focus, scrolls it.
TEST_F(ListBoxes, ADroppedListFitsItsItemsWithinTheCombosHeightAndTakesTheWheel) {
    for (int count : {3, 30}) {
        SCOPED_TRACE(count);
        HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{0, 0, 120, 150}, 23);
        for (int i = 0; i < count; ++i)
            SendMessageA(combo, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
        RECT field{};
        GetWindowRect(combo, &field);
        SetFocus(combo);
        SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        HWND popup = nullptr;
        for (HWND w = GetWindow(parent, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == parent)
                popup = w;
        ASSERT_NE(popup, nullptr);
        RECT dropped{};
        GetWindowRect(popup, &dropped);
        const int row = static_cast<int>(SendMessageA(popup, LB_GETITEMHEIGHT, 0, 0));
        const int rows = row * count;
        const int most = 150 - (field.bottom - field.top);
        // Whole rows, with its border.
        EXPECT_EQ(dropped.bottom - dropped.top, std::min(rows, (most - 2) / row * row) + 2);
        SendMessageA(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        EXPECT_EQ(SendMessageA(popup, LB_GETTOPINDEX, 0, 0) > 0, rows + 2 > most);
        DestroyWindow(combo);
    }
}

// A key as a dialog takes it: through the dialog manager, which presses the parent's OK or
// Cancel (heard as "1:0" or "2:0") for a Return or Escape the focus does not take.
void DialogKey(HWND dialog, int key, bool alt = false) {
    if (alt)
        InjectKey(VK_MENU, true);
    InjectKey(key, true);
    InjectKey(key, false);
    if (alt)
        InjectKey(VK_MENU, false);
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

// While its list is dropped, a combo takes Return (the entry shown is chosen) and Escape
// (the choice before it dropped comes back) itself, and Tab leaves it with the list
// closed; the dialog runs on, and a Return with the list closed is the dialog's again.
TEST_F(ListBoxes, ReturnEscapeAndTabCloseADroppedListAndLeaveTheDialogOpen) {
    struct Case {
        DWORD kind;
        bool alt; // dropped by Alt+Down, else F4
        int key;
        int selected;
        const char* shown;
    };
    const Case cases[] = {
        {CBS_DROPDOWNLIST, false, VK_RETURN, 2, "gamma"},
        {CBS_DROPDOWNLIST, true, VK_ESCAPE, 0, "alpha"},
        {CBS_DROPDOWNLIST, false, VK_TAB, 2, "gamma"},
        {CBS_DROPDOWN, true, VK_RETURN, 1, "beta"}, // nothing chosen: Down takes the first
        {CBS_DROPDOWN, false, VK_ESCAPE, -1, "typed"},
    };
    const std::string ok = "1:0", cancel = "2:0";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " key " + std::to_string(c.key));
        HWND combo = Make(WC_COMBOBOXA, c.kind | WS_TABSTOP, RECT{0, 0, 120, 150}, 24);
        HWND next = Make("Button", WS_TABSTOP, RECT{200, 0, 260, 20}, 25);
        Add(combo, {"alpha", "beta", "gamma"}, CB_ADDSTRING);
        if (c.kind == CBS_DROPDOWNLIST)
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
        else
            SetWindowTextA(combo, "typed");
        SetFocus(combo);
        DialogKey(parent, c.alt ? VK_DOWN : 0x73 /* F4 */, c.alt);
        ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        DialogKey(parent, VK_DOWN);
        DialogKey(parent, VK_DOWN);
        g_heard.notices.clear();
        DialogKey(parent, c.key);
        EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected);
        char text[32] = "";
        GetWindowTextA(combo, text, sizeof text);
        EXPECT_STREQ(text, c.shown);
        EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), ok), 0);
        EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), cancel), 0);
        if (c.key == VK_TAB) {
            EXPECT_EQ(GetFocus(), next);
        } else {
            DialogKey(parent, VK_RETURN);
            EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), ok), 1);
        }
        DestroyWindow(combo);
        DestroyWindow(next);
    }
}

// ---- Dropped lists and the combo's field, by mouse and keys

// The list a drop-down combo shows when dropped (a pop-up of the combo's top-level window).
HWND DroppedListOf(HWND combo) {
    const HWND top = GetParent(combo);
    for (HWND w = GetWindow(top, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == top)
            return w;
    return nullptr;
}

// A window, frame and all, as the raster back end renders it: 0x00RRGGBB, top row first.
std::vector<std::uint32_t> PixelsOf(HWND window, int* width) {
    RECT frame{};
    GetWindowRect(window, &frame);
    *width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Pixels, whatever back end the suite runs on.
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, screen.width, screen.height});
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, *width, height);
    SetScreen(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_TRUE(RenderWindow(window, dc));
    BITMAPINFO info{};
    info.bmiHeader = {40, *width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> all(static_cast<size_t>(*width) * static_cast<size_t>(height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), all.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    for (std::uint32_t& p : all)
        p &= 0xFFFFFF;
    return all;
}

// A system colour as the pixels above hold it.
std::uint32_t PixelOf(int index) {
    const COLORREF c = GetSysColor(index);
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// A press anywhere outside a dropped list (on the dialog, on another control, on no window
// of the program, by either button) closes it with the item its field shows and goes no
// further: the control under it is not pressed and the keys stay with the combo.
TEST_F(ListBoxes, APressOutsideADroppedListClosesItAndGoesNoFurther) {
    Make("Button", BS_PUSHBUTTON | WS_TABSTOP, RECT{300, 10, 380, 35}, 31);
    const std::string clicked = "31:" + std::to_string(BN_CLICKED);
    struct Case {
        const char* where;
        POINT at;
        MouseButton button;
    };
    const Case cases[] = {
        {"the background", {250, 300}, MouseButton::Left},
        {"another control", {340, 20}, MouseButton::Left},
        {"no window of the program", {1500, 900}, MouseButton::Left},
        {"the background, by the right button", {250, 300}, MouseButton::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_TABSTOP, RECT{10, 10, 130, 150}, 30);
        Add(combo, {"alpha", "beta", "gamma"}, CB_ADDSTRING);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo);
        Key(0x73 /* F4 */);
        ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        Key(VK_DOWN);
        g_heard.notices.clear();
        InjectMouseButton(c.button, true, c.at);
        InjectMouseButton(c.button, false, c.at);
        Pump();
        EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(DroppedListOf(combo), nullptr);
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(GetFocus(), combo);
        EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), clicked), 0);
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(combo);
    }
}

// The dropped list's own presses still reach it: its scroll bar scrolls it and leaves it
// dropped (a press outside then still closes it), and a click on a row chooses that row.
TEST_F(ListBoxes, ADroppedListsScrollBarAndRowsStillTakeTheirPresses) {
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{10, 10, 130, 150}, 32);
    for (int i = 0; i < 30; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    SetFocus(combo);
    Key(0x73 /* F4 */);
    HWND list = DroppedListOf(combo);
    ASSERT_NE(list, nullptr);
    RECT frame{};
    GetWindowRect(list, &frame);
    ClickAt(POINT{frame.right - 4, frame.bottom - 4}); // the bar's lower arrow
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    ClickAt(POINT{250, 300});
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));

    Key(0x73 /* F4 */);
    ASSERT_EQ(DroppedListOf(combo), list);
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    RECT row{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(top + 2),
                 reinterpret_cast<LPARAM>(&row));
    POINT at{row.left + 5, (row.top + row.bottom) / 2};
    ClientToScreen(list, &at);
    ClickAt(at);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), top + 2);
    EXPECT_EQ(GetCapture(), nullptr);
}

// On a closed drop-down list Home and End pick the first and the last item, Page Up and
// Page Down move by the rows the dropped list shows less one, and each notch of the wheel
// by an item; each pick is told as an arrow's is.
TEST_F(ListBoxes, AClosedDropDownListTakesHomeEndThePageKeysAndTheWheel) {
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{10, 10, 130, 150}, 33);
    for (int i = 0; i < 20; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedListOf(combo);
    ASSERT_NE(list, nullptr);
    RECT rows{};
    GetClientRect(list, &rows);
    const int page = rows.bottom / static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)) - 1;
    ASSERT_GT(page, 1);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    SetFocus(combo);
    const std::string selchange = "33:" + std::to_string(CBN_SELCHANGE);
    constexpr int kWheelDown = -1, kWheelUp = -2;
    struct Case {
        int key; // or a turn of the wheel
        int from;
        int to;
    };
    const Case cases[] = {
        {VK_HOME, 10, 0},  {VK_END, 3, 19},           {VK_END, -1, 19}, {VK_NEXT, 0, page},
        {VK_NEXT, 18, 19}, {VK_PRIOR, 19, 19 - page}, {VK_PRIOR, 1, 0}, {kWheelDown, 5, 6},
        {kWheelUp, 5, 4},  {kWheelUp, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.from));
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(c.from), 0);
        g_heard.notices.clear();
        if (c.key == kWheelDown || c.key == kWheelUp) {
            InjectMouseWheel(c.key == kWheelUp ? WHEEL_DELTA : -WHEEL_DELTA, POINT{20, 15});
            Pump();
        } else {
            Key(c.key);
        }
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.to);
        char text[32] = "";
        GetWindowTextA(combo, text, sizeof text);
        EXPECT_EQ(text, "item " + std::to_string(c.to));
        EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), selchange),
                  c.from == c.to ? 0 : 1);
        EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    }
}

// Up and Down typed in a simple combo's field walk its list, the field showing the choice;
// an up-down beside it that takes the arrow keys steps the number in the field instead.
TEST_F(ListBoxes, UpAndDownInASimpleCombosFieldWalkItsListOrStepItsUpDown) {
    HWND walked = Make(WC_COMBOBOXA, CBS_SIMPLE, RECT{0, 0, 120, 150}, 34);
    Add(walked, {"10", "11", "12"}, CB_ADDSTRING);
    SendMessageA(walked, CB_SETCURSEL, 0, 0);
    SetFocus(walked);
    std::vector<std::string> seen;
    auto shown = [](HWND combo) {
        char text[32] = "";
        GetWindowTextA(combo, text, sizeof text);
        return std::string(text);
    };
    for (int key : {VK_DOWN, VK_DOWN, VK_UP}) {
        Key(key);
        seen.push_back(shown(walked));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"11", "12", "11"}));
    EXPECT_EQ(SendMessageA(walked, CB_GETCURSEL, 0, 0), 1);

    HWND stepped = Make(WC_COMBOBOXA, CBS_SIMPLE, RECT{200, 0, 240, 150}, 35);
    Add(stepped, {"12", "15", "18"}, CB_ADDSTRING);
    HWND upDown = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                       RECT{240, 0, 256, 20}, 36);
    SendMessageA(upDown, UDM_SETRANGE32, 1, 200);
    SetWindowTextA(stepped, "15");
    SetFocus(stepped);
    seen.clear();
    for (int key : {VK_UP, VK_DOWN, VK_DOWN}) {
        Key(key);
        seen.push_back(shown(stepped));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"16", "15", "14"}));
}

// A dropped list is framed by one dark line all round, which shows over a white window
// under it; a disabled combo's field is disabled with it and shows the face colour.
TEST_F(ListBoxes, ADroppedListHasADarkFrameAndADisabledCombosFieldLooksIt) {
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, RECT{10, 10, 130, 150}, 37);
    Add(combo, {"alpha", "beta", "gamma"}, CB_ADDSTRING);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedListOf(combo);
    ASSERT_NE(list, nullptr);
    int width = 0;
    const std::vector<std::uint32_t> pixels = PixelsOf(list, &width);
    const int height = static_cast<int>(pixels.size()) / width;
    std::vector<std::uint32_t> frame;
    for (int x = 0; x < width; ++x)
        frame.insert(frame.end(), {pixels[static_cast<size_t>(x)],
                                   pixels[static_cast<size_t>((height - 1) * width + x)]});
    for (int y = 0; y < height; ++y)
        frame.insert(frame.end(), {pixels[static_cast<size_t>(y * width)],
                                   pixels[static_cast<size_t>(y * width + width - 1)]});
    const std::uint32_t dark = PixelOf(COLOR_WINDOWFRAME);
    EXPECT_NE(dark, PixelOf(COLOR_WINDOW));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), dark), static_cast<long>(frame.size()));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);

    for (bool madeDisabled : {false, true}) {
        SCOPED_TRACE(madeDisabled);
        HWND typed = Make(WC_COMBOBOXA, CBS_DROPDOWN | (madeDisabled ? WS_DISABLED : 0),
                          RECT{200, 10, 320, 150}, 38);
        HWND field = GetDlgItem(typed, 1001);
        ASSERT_NE(field, nullptr);
        if (!madeDisabled)
            EnableWindow(typed, FALSE);
        EXPECT_FALSE(IsWindowEnabled(field));
        int fieldWidth = 0;
        EXPECT_EQ(PixelsOf(field, &fieldWidth)[static_cast<size_t>(fieldWidth * 4 - 4)],
                  PixelOf(COLOR_BTNFACE));
        EnableWindow(typed, TRUE);
        EXPECT_TRUE(IsWindowEnabled(field));
        EXPECT_EQ(PixelsOf(field, &fieldWidth)[static_cast<size_t>(fieldWidth * 4 - 4)],
                  PixelOf(COLOR_WINDOW));
        DestroyWindow(typed);
    }
}

// Two clicks close together on a closed drop-down list (on a drop-down combo, on its
// button) are two presses: the first drops the list, the second, which comes as a double
// click, closes it again; a third drops it once more.
TEST_F(ListBoxes, TwoQuickClicksOnADropDownDropAndCloseItsList) {
    for (DWORD kind : {DWORD{CBS_DROPDOWNLIST}, DWORD{CBS_DROPDOWN}}) {
        SCOPED_TRACE(kind);
        HWND combo = Make(WC_COMBOBOXA, kind, RECT{10, 10, 130, 150}, 26);
        Add(combo, {"alpha", "beta", "gamma"}, CB_ADDSTRING);
        RECT field{};
        GetWindowRect(combo, &field);
        const POINT button{field.right - 4, (field.top + field.bottom) / 2};
        AdvanceClock(1000); // no press before counts as the first of a pair
        std::vector<bool> dropped;
        for (int click = 0; click < 3; ++click) {
            if (click)
                AdvanceClock(120);
            ClickAt(button);
            dropped.push_back(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE);
        }
        EXPECT_EQ(dropped, (std::vector<bool>{true, false, true}));
        DestroyWindow(combo);
    }
}

// A letter typed on a drop-down list, closed or dropped, picks the next item that starts
// with it in either case, after the one chosen and round to the first; each pick is told as
// an arrow's move is, and a letter nothing starts with picks nothing. Dropped, the list's
// highlight moves with the choice and stays open, and Escape puts back what was chosen.
TEST_F(ListBoxes, ALetterTypedOnADropDownListPicksTheNextItemStartingWithIt) {
    const std::string selchange = "27:" + std::to_string(CBN_SELCHANGE);
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_TABSTOP, RECT{10, 10, 130, 150}, 27);
        Add(combo, {"Beta", "alpha", "Bravo", "Apple", "charlie"}, CB_ADDSTRING);
        SetFocus(combo);
        if (drop) {
            DialogKey(parent, 0x73 /* F4 */);
            ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        }
        HWND list = GetDlgItem(combo, 1000);
        if (!list)
            for (HWND w = GetWindow(parent, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
                if (GetWindow(w, GW_OWNER) == parent)
                    list = w;
        ASSERT_NE(list, nullptr);
        struct Step {
            int key;
            bool shift;
            int selected;
            bool told;
        };
        const Step steps[] = {
            {'A', false, 1, true},  {'A', true, 3, true},  {'A', false, 1, true},
            {'B', false, 2, true},  {'B', false, 0, true}, {'C', false, 4, true},
            {'Z', false, 4, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(1, static_cast<char>(step.key)));
            g_heard.notices.clear();
            if (step.shift)
                SetKeyState(VK_SHIFT, static_cast<SHORT>(0x8000));
            AdvanceClock(2000); // each letter typed apart from the one before
            DialogKey(parent, step.key);
            SetKeyState(VK_SHIFT, 0);
            EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), step.selected);
            EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), step.selected);
            char text[32] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(step.selected),
                         reinterpret_cast<LPARAM>(text));
            char shown[32] = "";
            GetWindowTextA(combo, shown, sizeof shown);
            EXPECT_STREQ(shown, text);
            EXPECT_EQ(std::count(g_heard.notices.begin(), g_heard.notices.end(), selchange),
                      step.told ? 1 : 0);
            EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE, drop);
        }
        if (drop) {
            DialogKey(parent, VK_ESCAPE);
            EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
            EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
        }
        SetFocus(parent);
        DestroyWindow(combo);
    }
}

TEST_F(ListBoxes, TheFrameworksWrappersSendTheirMessages) {
    CWnd* owner = CWnd::FromHandle(parent);
    CListBox box;
    ASSERT_TRUE(box.Create(WS_VISIBLE | LBS_MULTIPLESEL, RECT{0, 0, 100, 100}, owner, 9));
    EXPECT_EQ(box.AddString("b"), 0);
    EXPECT_EQ(box.InsertString(0, "a"), 0);
    EXPECT_EQ(box.AddString("c"), 2);
    EXPECT_EQ(box.GetCount(), 3);
    CString text;
    box.GetText(1, text);
    EXPECT_STREQ(text, "b");
    box.GetText(7, text);
    EXPECT_STREQ(text, "");
    char buffer[8];
    EXPECT_EQ(box.GetText(2, buffer), 1);
    EXPECT_EQ(box.GetTextLen(0), 1);
    EXPECT_EQ(box.FindString(-1, "B"), 1);
    EXPECT_EQ(box.FindStringExact(-1, "C"), 2);
    EXPECT_EQ(box.SelectString(-1, "c"), 2);
    EXPECT_EQ(box.SetSel(0), LB_OKAY);
    EXPECT_EQ(box.GetSel(0), 1);
    EXPECT_EQ(box.GetSelCount(), 2);
    int items[4];
    EXPECT_EQ(box.GetSelItems(4, items), 2);
    EXPECT_EQ(box.SelItemRange(FALSE, 0, 2), LB_OKAY);
    EXPECT_EQ(box.GetSelCount(), 0);
    box.SetAnchorIndex(1);
    EXPECT_EQ(box.GetAnchorIndex(), 1);
    EXPECT_EQ(box.SetCaretIndex(2), LB_OKAY);
    EXPECT_EQ(box.GetCaretIndex(), 2);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.SetCurSel(1), LB_ERR);
    EXPECT_EQ(box.SetItemData(1, 77), TRUE);
    EXPECT_EQ(box.GetItemData(1), 77u);
    EXPECT_EQ(box.SetItemHeight(0, 16), LB_OKAY);
    EXPECT_EQ(box.GetItemHeight(0), 16);
    RECT r{};
    EXPECT_EQ(box.GetItemRect(1, &r), LB_OKAY);
    EXPECT_EQ(r.top, 16);
    box.SetHorizontalExtent(250);
    EXPECT_EQ(box.GetHorizontalExtent(), 250);
    box.SetColumnWidth(50);
    EXPECT_EQ(box.SetTopIndex(1), LB_OKAY);
    EXPECT_EQ(box.GetTopIndex(), 0); // all three fit
    EXPECT_EQ(box.DeleteString(0), 2);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{200, 0, 300, 100}, owner, 10));
    EXPECT_EQ(combo.AddString("one"), 0);
    EXPECT_EQ(combo.InsertString(0, "zero"), 0);
    EXPECT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.GetLBText(0, text);
    EXPECT_STREQ(text, "zero");
    EXPECT_EQ(combo.GetLBText(1, buffer), 3);
    EXPECT_EQ(combo.GetLBTextLen(1), 3);
    EXPECT_EQ(combo.SetItemData(0, 5), TRUE);
    EXPECT_EQ(combo.GetItemData(0), 5u);
    EXPECT_EQ(combo.FindString(-1, "Z"), 0);
    EXPECT_EQ(combo.FindStringExact(-1, "ONE"), 1);
    EXPECT_EQ(combo.SelectString(-1, "z"), 0);
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_TRUE(combo.LimitText(4));
    EXPECT_EQ(combo.DeleteString(0), 1);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

// The framework's list reaches its own object for the owner-draw requests its parent
// reflects to it: a sorted owner-drawn list ordered by its own comparisons.
class SortedByData : public CListBox {
public:
    int CompareItem(LPCOMPAREITEMSTRUCT compare) override {
        ++compared;
        auto a = compare->itemData1, b = compare->itemData2;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT item) override { deleted.push_back(item->itemData); }
    int compared = 0;
    std::vector<ULONG_PTR> deleted;
};

TEST_F(ListBoxes, AFrameworkListIsOrderedByItsOwnComparisons) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    SortedByData list;
    ASSERT_TRUE(
        list.Create(WS_VISIBLE | LBS_SORT | LBS_OWNERDRAWFIXED, RECT{0, 0, 100, 100}, &frame, 12));
    for (ULONG_PTR v : {30u, 10u, 20u})
        list.AddString(reinterpret_cast<LPCSTR>(v));
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 20u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    EXPECT_GE(list.compared, 2);
    list.DeleteString(1);
    EXPECT_EQ(list.deleted, std::vector<ULONG_PTR>{20});
}

TEST_F(ListBoxes, AComboBoxsTextIsItsEdits) {
    HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWN, RECT{0, 0, 120, 150}, 30);
    HWND edit = GetDlgItem(combo, 1001);
    ASSERT_NE(edit, nullptr);
    char text[32];
    SetWindowTextA(edit, "57");
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "57");
    EXPECT_EQ(GetWindowTextLengthA(combo), 2);
    g_heard.notices.clear();
    EXPECT_TRUE(SetWindowTextA(combo, "42"));
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "42");
    Add(combo, {"first", "second"}, CB_ADDSTRING);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "second");
    // What the combo sets is no edit by the user; typing is.
    std::vector<std::string> edits;
    for (const std::string& n : g_heard.notices)
        if (n == "30:" + std::to_string(CBN_EDITCHANGE))
            edits.push_back(n);
    EXPECT_TRUE(edits.empty());
    SetFocus(edit);
    SendMessageA(edit, WM_CHAR, 'x', 0);
    EXPECT_NE(std::find(g_heard.notices.begin(), g_heard.notices.end(),
                        "30:" + std::to_string(CBN_EDITCHANGE)),
              g_heard.notices.end());
}

} // namespace
