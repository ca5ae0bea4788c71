// Scroll bars: one set of rules for a window's own bars and the control, the bar hidden or
// shown disabled, the mouse and keys on both, and the plain look.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"

namespace {

// The cap of 10000 rounds ends the loop even if a handler keeps posting messages. The null window
// and zero filter take whatever the thread has queued, injected input included.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// A rectangle turned inside out counts as empty too, not just one of zero width or height.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Works for parts reported in screen coordinates: an arrow at 84,184,100,200 gives the point
// 92,192.
POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Press and release are both queued before the pump runs, so the log afterwards holds what one
// whole click causes.
void Click(POINT at) {
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
    Pump();
}

// Capture, focus, key states and the clock outlive a single test, so the fixture puts them back
// after each one. The windows are locals of the test bodies and are already destroyed when
// TearDown runs.
class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override { SetVirtualClock(true, 1000); }
    void TearDown() override {
        // Drained first, so that input still queued is handled before focus and key states are
        // cleared and cannot reach the next test.
        Pump();
        ReleaseCapture();
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        ClearKeyStates();
        SetVirtualClock(false);
    }
};

// A window that notes the scroll requests and sizes it hears, and any client press.
class Host : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // Passing a parent makes the window a child with id 7; without one it is top level. A failed
    // creation is reported with EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    Host(DWORD style, RECT rect, CWnd* parent = nullptr) {
        EXPECT_TRUE(CreateEx(0, nullptr, "host", style | (parent ? WS_CHILD : 0), rect, parent, 7));
    }
    // Entries read "v 1" or "h 8", the direction and the request code, and thumb codes add two
    // positions. Sizing the window writes here too, so tests clear the log just before the step
    // they check.
    std::vector<std::string> log;
    // Null after a request from the window's own bar, and the control's object after one from a
    // control.
    CScrollBar* lastBar = nullptr;

protected:
    // For the two thumb codes the line carries the position twice: the one sent with the message
    // and the one GetScrollInfo reports while the handler runs. The message has only 16 bits for
    // it, so real handlers ask for the second; "v 5 45 track 45" shows that they agree.
    void Note(const char* kind, UINT code, UINT pos, CScrollBar* bar) {
        std::string line = std::string(kind) + " " + std::to_string(code);
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            // A null bar means the request came from this window's own bar, so the query goes to
            // the window itself instead of the control.
            HWND from = bar ? bar->m_hWnd : m_hWnd;
            ::GetScrollInfo(from, bar ? SB_CTL : SB_VERT, &info);
            line += " " + std::to_string(pos) + " track " + std::to_string(info.nTrackPos);
        }
        log.push_back(line);
        lastBar = bar;
    }
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar) { Note("v", code, pos, bar); }
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { Note("h", code, pos, bar); }
    // The client size is logged, so a 16 pixel bar appearing in a client area 100 wide reads "size
    // 84x100".
    afx_msg void OnSize(UINT, int cx, int cy) {
        log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    // No expected log contains this entry, so a press on a bar that leaked through to the client
    // area would fail the comparison.
    afx_msg void OnLButtonDown(UINT, CPoint) { log.push_back("client press"); }
};

// Handlers are reached only through these entries; without its line a handler would still compile,
// but its requests would never be logged.
BEGIN_MESSAGE_MAP(Host, CWnd)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

SCROLLINFO Info(UINT mask, int min, int max, UINT page, int pos) {
    // Serves for setting and for asking. When asking, only the mask matters and the zeros are
    // overwritten; when setting, fields outside the mask are ignored.
    return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

// Every case runs twice through the same checks, on a window's own bar and on a control, so a rule
// that holds for just one of them fails under the case's name.
TEST_F(ScrollBars, TheRulesHoldForAWindowsOwnBarAndTheControlAlike) {
    struct Case {
        const char* what;
        // What is handed to SetScrollInfo; the fields after it are what must be read back.
        SCROLLINFO set;
        int min, max;
        UINT page;
        int pos;
    };
    // The last position is max - page + 1, or max when the page is 0: for 0 to 100 with page 10
    // that is 91, so 95 is pulled back. A page is cut to the size of the range, so 500 becomes 101
    // and leaves only position 0. The wide range spans 2^32 values, one more than 32 bits can
    // count, so this arithmetic needs a wider type.
    const Case cases[] = {
        {"position within", Info(SIF_ALL, 0, 100, 10, 40), 0, 100, 10, 40},
        {"position past the last page", Info(SIF_ALL, 0, 100, 10, 95), 0, 100, 10, 91},
        {"position below the range", Info(SIF_ALL, 10, 20, 0, 5), 10, 20, 0, 10},
        {"page 0 reaches max", Info(SIF_ALL, 0, 100, 0, 100), 0, 100, 0, 100},
        {"page above the range", Info(SIF_ALL, 0, 100, 500, 50), 0, 100, 101, 0},
        {"range below its start, as set", Info(SIF_ALL, 0, -1, 2, 3), 0, -1, 0, 0},
        {"wide range", Info(SIF_ALL, INT_MIN, INT_MAX, 0x80000000u, INT_MAX), INT_MIN, INT_MAX,
         0x80000000u, 0},
        {"page alone", Info(SIF_PAGE, 0, 0, 60, 0), 0, 100, 60, 0},
    };
    Host parent(WS_VISIBLE, RECT{0, 0, 300, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both bars are made anew for each case. The case that sets the page alone relies on this,
        // since it expects the starting range of 0 to 100.
        Host own(WS_VSCROLL, RECT{0, 0, 100, 100});
        CScrollBar control;
        ASSERT_TRUE(control.Create(SBS_VERT, RECT{0, 0, 16, 100}, &parent, 9));
        for (auto [window, bar] :
             {std::pair{own.m_hWnd, SB_VERT}, std::pair{control.m_hWnd, SB_CTL}}) {
            // The result is the position after limiting, not the one asked for.
            EXPECT_EQ(SetScrollInfo(window, bar, &c.set, FALSE), c.pos);
            SCROLLINFO got = Info(SIF_ALL, 0, 0, 0, 0);
            ASSERT_TRUE(GetScrollInfo(window, bar, &got));
            EXPECT_EQ(got.nMin, c.min);
            EXPECT_EQ(got.nMax, c.max);
            EXPECT_EQ(got.nPage, c.page);
            EXPECT_EQ(got.nPos, c.pos);
            EXPECT_EQ(got.nTrackPos, c.pos); // nothing dragged
            EXPECT_EQ(GetScrollPos(window, bar), c.pos);
        }
    }
    // The value 3 is SB_BOTH, which names two bars and so cannot select one to set.
    EXPECT_EQ(SetScrollInfo(parent.m_hWnd, 3, &cases[0].set, FALSE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetScrollInfo(parent.m_hWnd, SB_VERT, nullptr, FALSE), 0);
}

TEST_F(ScrollBars, ABarThatCannotScrollIsHiddenUnlessAskedToShowItDisabled) {
    // The outside is 102 pixels each way, and a border of 1 on each side leaves 100 for the client
    // area and the bar together.
    Host window(WS_VISIBLE | WS_VSCROLL | WS_BORDER, RECT{50, 50, 152, 152});
    CRect client;
    window.GetClientRect(&client);
    EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO none{};
    EXPECT_FALSE(GetScrollInfo(window.m_hWnd, SB_HORZ, &none)); // no such bar
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);

    window.log.clear();
    // The range 0 to 9 holds 10 units and the page shows 10, so the last position is 9 - 10 + 1 =
    // 0 and there is nothing to scroll.
    SCROLLINFO fits = Info(SIF_RANGE | SIF_PAGE, 0, 9, 10, 0);
    SetScrollInfo(window.m_hWnd, SB_VERT, &fits, TRUE);
    EXPECT_FALSE(window.GetStyle() & WS_VSCROLL);
    window.GetClientRect(&client);
    EXPECT_EQ(client.right, 100);
    // Exactly one size message: the client area gains the bar's width in a single step.
    EXPECT_EQ(window.log, std::vector<std::string>{"size 100x100"});
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(window.m_hWnd, SB_VERT, &parts));
    EXPECT_FALSE(parts.shown);
    EXPECT_TRUE(GetScrollInfo(window.m_hWnd, SB_VERT, &none)); // hidden, not gone

    window.log.clear();
    // One unit more than before: 11 units with a page of 10 leave positions 0 and 1, enough to
    // bring the bar back.
    SCROLLINFO scrolls = Info(SIF_RANGE | SIF_PAGE, 0, 10, 10, 0);
    SetScrollInfo(window.m_hWnd, SB_VERT, &scrolls, TRUE);
    EXPECT_TRUE(window.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(window.log, std::vector<std::string>{"size 84x100"});
    ASSERT_TRUE(GetScrollBarParts(window.m_hWnd, SB_VERT, &parts));
    EXPECT_TRUE(parts.shown);
    EXPECT_TRUE(parts.enabled);
    EXPECT_FALSE(Empty(parts.thumb));

    window.log.clear();
    // This range cannot scroll either, but the flag keeps the bar in place and disables it. The
    // client area keeps its size, so no size message is expected.
    SCROLLINFO disabled = Info(SIF_ALL | SIF_DISABLENOSCROLL, 0, 0, 0, 0);
    SetScrollInfo(window.m_hWnd, SB_VERT, &disabled, TRUE);
    EXPECT_TRUE(window.GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(window.log.empty());
    ASSERT_TRUE(GetScrollBarParts(window.m_hWnd, SB_VERT, &parts));
    EXPECT_TRUE(parts.shown);
    EXPECT_FALSE(parts.enabled);
    EXPECT_TRUE(Empty(parts.thumb));
    // Pressing a disabled bar does nothing.
    Click(Middle(parts.lineDown));
    EXPECT_TRUE(window.log.empty());

    // A bar a window never had appears when its values can scroll.
    SetScrollInfo(window.m_hWnd, SB_HORZ, &scrolls, FALSE);
    // The redraw argument was FALSE, yet the style and the client area still change; it holds back
    // only the drawing.
    EXPECT_TRUE(window.GetStyle() & WS_HSCROLL);
    window.GetClientRect(&client);
    EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(ScrollBars, TheMouseWorksAWindowsOwnBar) {
    // The frame starts at 0,0 and the window sits in its corner, so screen and window coordinates
    // agree and the points below can be written as plain numbers.
    Host frame(WS_VISIBLE, RECT{0, 0, 400, 300});
    Host other(WS_VISIBLE, RECT{200, 0, 300, 100}, &frame);
    // Focus is placed elsewhere beforehand, so the later check can tell whether pressing the bar
    // moved it.
    other.SetFocus();
    Host window(WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 100, 200}, &frame);
    SCROLLINFO info = Info(SIF_ALL, 0, 99, 10, 0);
    SetScrollInfo(window.m_hWnd, SB_VERT, &info, TRUE);
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(window.m_hWnd, SB_VERT, &parts));
    EXPECT_EQ(CRect(parts.bar), CRect(84, 0, 100, 200));
    EXPECT_EQ(CRect(parts.lineUp), CRect(84, 0, 100, 16));
    EXPECT_EQ(CRect(parts.lineDown), CRect(84, 184, 100, 200));
    // 168 pixels of track, a thumb of 168 * 10 / 100.
    EXPECT_EQ(CRect(parts.thumb), CRect(84, 16, 100, 32));

    window.log.clear();
    Click(Middle(parts.lineDown));
    Click(Middle(parts.lineUp));
    Click(POINT{90, 150}); // the track below the thumb
    // Code 1 is line down, 0 line up, 3 page down and 8 the end of each action. The host never
    // sets a position, so the thumb stays at 16 to 32 and the point at 150 remains in the track
    // below it, above the arrow at 184.
    EXPECT_EQ(window.log, (std::vector<std::string>{"v 1", "v 8", "v 0", "v 8", "v 3", "v 8"}));
    EXPECT_EQ(window.lastBar, nullptr);
    EXPECT_EQ(GetFocus(), other.m_hWnd); // the bar takes no focus

    // Dragging the thumb: the track position follows the pointer, the position stays until
    // the window sets it.
    window.log.clear();
    // The point lies inside the thumb, and the pump lets the press start the drag before any move
    // arrives.
    InjectMouseButton(MouseButton::Left, true, POINT{90, 20});
    Pump();
    // The thumb has 168 - 16 = 152 pixels of room and the last position is 99 - 10 + 1 = 90, so 76
    // pixels give 90 * 76 / 152 = 45.
    InjectMouseMove(POINT{90, 20 + 76});   // half the room: position 45
    // The pointer is also 200 pixels to the right of the bar; the drag goes on and the position is
    // limited to 90.
    InjectMouseMove(POINT{300, 20 + 500}); // far below: the last position
    Pump();
    // Read while the button is still down, because the track position differs from the set
    // position only during a drag.
    SCROLLINFO during = Info(SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0);
    ASSERT_TRUE(GetScrollInfo(window.m_hWnd, SB_VERT, &during));
    EXPECT_EQ(during.nTrackPos, 90);
    EXPECT_EQ(during.nPos, 0);
    InjectMouseButton(MouseButton::Left, false, POINT{300, 520});
    Pump();
    // Each move gives code 5, then the release gives code 4 with the final position and code 8 to
    // finish. The release is at the last move's point, so it adds no further tracking entry.
    EXPECT_EQ(window.log, (std::vector<std::string>{"v 5 45 track 45", "v 5 90 track 90",
                                                    "v 4 90 track 90", "v 8"}));
    EXPECT_EQ(GetCapture(), nullptr);
    // Letting go of the thumb does not store the position; that is left to the window's handler,
    // and this host has none that does.
    EXPECT_EQ(GetScrollPos(window.m_hWnd, SB_VERT), 0);
}

TEST_F(ScrollBars, AControlTellsItsParentAndTakesKeys) {
    Host parent(WS_VISIBLE, RECT{0, 0, 300, 300});
    CScrollBar bar;
    // Aligned at the bottom of the rectangle, with the system's height.
    ASSERT_TRUE(
        bar.Create(WS_VISIBLE | SBS_HORZ | SBS_BOTTOMALIGN, RECT{10, 10, 210, 110}, &parent, 5));
    CRect placed;
    bar.GetWindowRect(&placed);
    EXPECT_EQ(placed, CRect(10, 110 - GetSystemMetrics(SM_CYHSCROLL), 210, 110));
    EXPECT_EQ(bar.SetScrollPos(7), 0); // a new bar: 0 to 100
    // Narrowing the range to 0 to 4 also moves the position, from 7 down to 4.
    bar.SetScrollRange(0, 4);
    // Starting at -1 keeps the expected minimum of 0 from passing when nothing was written.
    int min = -1, max = -1;
    bar.GetScrollRange(&min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 4);
    EXPECT_EQ(bar.GetScrollPos(), 4);
    // Returns the position it replaces, unlike SetScrollInfo, which returns the new one.
    EXPECT_EQ(bar.SetScrollPos(2, FALSE), 4);
    SCROLLINFO info{};
    ASSERT_TRUE(bar.GetScrollInfo(&info, SIF_ALL));
    EXPECT_EQ(info.nPos, 2);

    parent.log.clear();
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(bar.m_hWnd, SB_CTL, &parts));
    Click(Middle(parts.lineDown));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"h 1", "h 8"}));
    EXPECT_EQ(parent.lastBar, &bar);
    // A control takes the focus when clicked, where a window's own bar does not. The keys injected
    // below go to the focused window, so they depend on this click.
    EXPECT_EQ(GetFocus(), bar.m_hWnd);

    parent.log.clear();
    // Six keys give only five pairs of requests: VK_UP means nothing to a horizontal bar. Each of
    // the others sends its code on the way down and 8 on the way up.
    for (int key : {VK_LEFT, VK_RIGHT, VK_UP, VK_NEXT, VK_HOME, VK_END}) {
        InjectKey(key, true);
        InjectKey(key, false);
    }
    Pump();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"h 0", "h 8", "h 1", "h 8", "h 3", "h 8", "h 6",
                                                    "h 8", "h 7", "h 8"}));
}

TEST_F(ScrollBars, ASizeGripResizesItsWindow) {
    Host frame(WS_VISIBLE, RECT{0, 0, 200, 150});
    CScrollBar grip;
    // The alignment style shrinks the rectangle to a 16 pixel square at its bottom right corner,
    // so 200x150 gives 184,134 to 200,150.
    ASSERT_TRUE(grip.Create(WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                            RECT{0, 0, 200, 150}, &frame, 3));
    CRect at;
    grip.GetWindowRect(&at);
    EXPECT_EQ(at, CRect(184, 134, 200, 150));
    InjectMouseButton(MouseButton::Left, true, POINT{190, 140});
    Pump();
    // The move from 190,140 is 40 right and 20 up, which turns 200x150 into 240x130 with the top
    // left corner fixed.
    InjectMouseMove(POINT{230, 120});
    InjectMouseButton(MouseButton::Left, false, POINT{230, 120});
    Pump();
    CRect now;
    frame.GetWindowRect(&now);
    EXPECT_EQ(now, CRect(0, 0, 240, 130));
    ASSERT_FALSE(frame.log.empty());
    // Only the last entry is compared, so sizes reported on the way there do not matter.
    EXPECT_EQ(frame.log.back(), "size 240x130");
}

TEST_F(ScrollBars, TheBarIsDrawnWithTheWindowsPainting) {
    // The recording back end is chosen before the window and the device context exist, since
    // GetDrawingLog reads back calls instead of pixels.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    Host window(WS_VISIBLE | WS_VSCROLL | WS_BORDER, RECT{0, 0, 102, 102});
    SCROLLINFO info = Info(SIF_ALL, 0, 99, 50, 0);
    SetScrollInfo(window.m_hWnd, SB_VERT, &info, FALSE);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(RenderWindow(window.m_hWnd, dc));
    std::vector<std::string> log = GetDrawingLog(dc);
    // Looks for an entry that starts with the given text, wherever it stands, so neither the
    // drawing order nor what follows the coordinates is tested.
    auto has = [&](const std::string& start) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    // In window coordinates: the bar right of the client area, inside the border.
    EXPECT_TRUE(has("FillRect 85,1,101,101")) << ::testing::PrintToString(log); // the track
    EXPECT_TRUE(has("FillRect 85,1,101,17"));                                   // the up arrow
    EXPECT_TRUE(has("FillRect 85,85,101,101"));                                 // the down arrow
    EXPECT_TRUE(has("FillRect 85,17,101,51")); // the thumb: half of 68
    EXPECT_TRUE(has("Polygon"));
}

// The member functions of CWnd and CScrollBar must reach the same stored values as the global
// calls, including the refusal of a null record.
TEST_F(ScrollBars, TheFrameworksCallsReachTheSameBars) {
    Host window(WS_VSCROLL, RECT{0, 0, 100, 100});
    SCROLLINFO info = Info(SIF_RANGE | SIF_POS, 0, 50, 0, 20);
    EXPECT_TRUE(window.SetScrollInfo(SB_VERT, &info));
    SCROLLINFO got{};
    EXPECT_TRUE(window.GetScrollInfo(SB_VERT, &got, SIF_RANGE));
    EXPECT_EQ(got.nMax, 50);
    EXPECT_EQ(window.GetScrollPos(SB_VERT), 20);
    EXPECT_FALSE(window.SetScrollInfo(SB_VERT, nullptr));

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_VERT, RECT{0, 0, 16, 100}, &window, 3));
    EXPECT_TRUE(bar.SetScrollInfo(&info));
    EXPECT_EQ(bar.GetScrollPos(), 20);
}

} // namespace
