/*
 * Drives an application bar through docking, floating, autohide, hit testing and dragging against
 * a simulated shell, and checks the window rectangles and shell calls that result. CTestBar starts
 * with known dimensions and records its state changes and moves; the fixture supplies its dialog
 * template, a virtual clock and a reset shell. Shell notifications and timers take effect once
 * Pump has dispatched them, whereas SetState and sent messages act at once. Several tests carry
 * one bar through successive states, so the order of their steps matters.
 */
#include "tavrel/AppBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "support/MessageBoxRecorder.h"

namespace {

constexpr UINT kBarTemplate = 7301;
// The thick frame gives the bar borders to size by, and the title is what the message box shows as
// its caption in the autohide test.
constexpr RESOURCE_DIALOG kDialogs[] = {
    {kBarTemplate, u"Test Bar", WS_POPUP | WS_THICKFRAME, 0, 0, 0, 40, 40, nullptr, 0, nullptr, 0},
};
const RESOURCE_MODULE_DATA kModule = {
    "app-bar-test", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, kDialogs, 1};

// The expected rectangles are worked out from this screen size, so it must match the simulated
// screen.
constexpr int kScreenX = 1024;
constexpr int kScreenY = 768;

// Dispatches what is queued, stopping after 1000 messages so that a timer or a message that keeps
// coming back cannot hang the test.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

CRect WindowRect(HWND window) {
    CRect r;
    GetWindowRect(window, r);
    return r;
}

class CTestBar : public CAppBar {
public:
    CTestBar(DWORD flags = allowLeftRight | allowTopBottom | allowFloat)
        : CAppBar(kBarTemplate, nullptr) {
        m_allowedFlags = flags;
        m_sizeStepX = 10;
        m_sizeStepY = 10;
        // A different dimension for each edge, so that a mix-up between edges shows in the
        // rectangles. The floating rectangle is 200 by 100.
        m_state.dockedDims[ABE_LEFT] = 40;
        m_state.dockedDims[ABE_TOP] = 30;
        m_state.dockedDims[ABE_RIGHT] = 50;
        m_state.dockedDims[ABE_BOTTOM] = 20;
        m_state.floatRect = RECT{100, 100, 300, 200};
    }

    BOOL Make() { return Create(kBarTemplate, nullptr); }

    void OnAppBarStateChange(BOOL proposed, UINT state) override {
        // The cast makes a state above the int range print as a negative number; the tests build
        // their expected text with the same cast.
        changes.push_back((proposed ? "proposed " : "set ") +
                          std::to_string(static_cast<int>(state)));
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_MOVE can arrive before m_hWnd is set. The position is noted before the base class
        // handles the message, so one entry stands for one move of a slide.
        if (message == WM_MOVE && m_hWnd)
            lefts.push_back(WindowRect(m_hWnd).left);
        return CAppBar::WindowProc(message, wParam, lParam);
    }

    using CAppBar::AdjustLocationForAutohide;
    using CAppBar::CalcProposedState;
    using CAppBar::GetRect;
    using CAppBar::m_allowedFlags;
    using CAppBar::m_sizeStepX;
    using CAppBar::m_sizeStepY;
    using CAppBar::m_state;

    std::vector<std::string> changes;
    std::vector<int> lefts;
};

class AppBar : public ::testing::Test {
protected:
    void SetUp() override {
        m_resources = RegisterResourceModule(&kModule);
        AfxAddResourceModule(m_resources);
        // Timers and slides run on this clock, so their durations can be checked exactly and no
        // test has to wait.
        SetVirtualClock(true, 1000);
        SetDragFullWindows(FALSE);
        ResetShell();
    }
    void TearDown() override {
        // Messages left in the queue are dispatched while the virtual clock and the resources are
        // still in place.
        Pump();
        // Needed because a test may leave a key down: EdgeFromPoint presses Ctrl and does not
        // release it.
        ClearKeyStates();
        SetDragFullWindows(TRUE);
        SetVirtualClock(false);
        AfxRemoveResourceModule(m_resources);
        ResetShell();
    }

    // The shell's calls since the mark, with the bar's autohide look-ups left out.
    static std::vector<std::string> CallsSince(size_t mark) {
        // The look-ups are recognised by their prefix and dropped, so the expected lists hold just
        // the calls that register, place, activate or remove the bar.
        std::vector<std::string> calls;
        const std::vector<std::string> log = GetShellLog();
        for (size_t i = mark; i < log.size(); ++i)
            if (log[i].rfind("ABM_GETAUTOHIDEBAR", 0) != 0)
                calls.push_back(log[i]);
        return calls;
    }

    HINSTANCE m_resources = nullptr;
};

// One bar takes the states in turn. When docking, the whole screen is proposed first and then cut
// to the edge's dimension: on the right 1024 - 50 = 974. Floating skips the query. The last case
// must follow the floating one, since the bar keeps that window rectangle when it leaves the
// shell.
TEST_F(AppBar, EachStateWithItsShellCalls) {
    CTestBar bar;
    ASSERT_TRUE(bar.Make());
    ASSERT_EQ(GetShellAppBars().size(), 1u) << "registered at creation";
    struct Case {
        UINT state;
        CRect window;
        std::vector<std::string> calls;
    } cases[] = {
        {ABE_LEFT,
         {0, 0, 40, kScreenY},
         {"ABM_QUERYPOS edge=0 rect=0,0,1024,768 lParam=0",
          "ABM_SETPOS edge=0 rect=0,0,40,768 lParam=0",
          "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
        {ABE_TOP,
         {0, 0, kScreenX, 30},
         {"ABM_QUERYPOS edge=1 rect=0,0,1024,768 lParam=0",
          "ABM_SETPOS edge=1 rect=0,0,1024,30 lParam=0",
          "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
        {ABE_RIGHT,
         {kScreenX - 50, 0, kScreenX, kScreenY},
         {"ABM_QUERYPOS edge=2 rect=0,0,1024,768 lParam=0",
          "ABM_SETPOS edge=2 rect=974,0,1024,768 lParam=0",
          "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
        {ABE_BOTTOM,
         {0, kScreenY - 20, kScreenX, kScreenY},
         {"ABM_QUERYPOS edge=3 rect=0,0,1024,768 lParam=0",
          "ABM_SETPOS edge=3 rect=0,748,1024,768 lParam=0",
          "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
        {CAppBar::stateFloat,
         {100, 100, 300, 200},
         {"ABM_SETPOS edge=4294967294 rect=0,0,0,0 lParam=0",
          "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
        {CAppBar::stateNone,
         {100, 100, 300, 200},
         {"ABM_REMOVE edge=0 rect=0,0,0,0 lParam=0", "ABM_ACTIVATE edge=0 rect=0,0,0,0 lParam=0"}},
    };
    for (const Case& c : cases) {
        // Taken before the change, so calls from creation and from earlier cases stay out of the
        // comparison.
        const size_t mark = GetShellLog().size();
        bar.SetState(c.state);
        EXPECT_EQ(CallsSince(mark), c.calls) << static_cast<int>(c.state);
        EXPECT_TRUE(WindowRect(bar.m_hWnd) == c.window) << static_cast<int>(c.state);
        EXPECT_EQ(bar.GetState(), c.state);
        EXPECT_EQ(bar.changes.back(), "set " + std::to_string(static_cast<int>(c.state)));
    }
    // The last case, stateNone, has removed the bar from the shell's list.
    EXPECT_TRUE(GetShellAppBars().empty());
}

// The bar has no window here: the rectangles follow from m_state and the screen size alone. A
// hidden bar keeps its full dimension but is pushed out until 2 pixels remain, so on the left,
// with 40 wide, it runs from 2 - 40 = -38 to 2.
TEST_F(AppBar, RectanglesForEachEdgeShownAndHidden) {
    CTestBar bar;
    struct Case {
        UINT edge;
        CRect docked, shown, hidden;
    } cases[] = {
        {ABE_LEFT, {0, 0, 40, kScreenY}, {0, 0, 40, kScreenY}, {2 - 40, 0, 2, kScreenY}},
        {ABE_TOP, {0, 0, kScreenX, 30}, {0, 0, kScreenX, 30}, {0, 2 - 30, kScreenX, 2}},
        {ABE_RIGHT,
         {kScreenX - 50, 0, kScreenX, kScreenY},
         {kScreenX - 50, 0, kScreenX, kScreenY},
         {kScreenX - 2, 0, kScreenX + 48, kScreenY}},
        {ABE_BOTTOM,
         {0, kScreenY - 20, kScreenX, kScreenY},
         {0, kScreenY - 20, kScreenX, kScreenY},
         {0, kScreenY - 2, kScreenX, kScreenY + 18}},
    };
    for (const Case& c : cases) {
        bar.m_state.state = c.edge;
        bar.m_state.autohide = FALSE;
        // An unrelated rectangle, to show that GetRect sets all four sides.
        CRect rect(5, 5, 6, 6);
        bar.GetRect(c.edge, &rect);
        EXPECT_TRUE(rect == c.docked) << c.edge;
        EXPECT_FALSE(bar.AdjustLocationForAutohide(TRUE, &rect)) << "not autohide";

        bar.m_state.autohide = TRUE;
        CRect moved = rect;
        EXPECT_TRUE(bar.AdjustLocationForAutohide(TRUE, &moved));
        EXPECT_TRUE(moved == c.shown) << c.edge;
        moved = rect;
        EXPECT_TRUE(bar.AdjustLocationForAutohide(FALSE, &moved));
        EXPECT_TRUE(moved == c.hidden) << c.edge;
    }
    // Floating has no edge to compute from, so GetRect must leave the caller's rectangle as it
    // was.
    CRect untouched(1, 2, 3, 4);
    bar.GetRect(CAppBar::stateFloat, &untouched);
    EXPECT_TRUE(untouched == CRect(1, 2, 3, 4));
}

TEST_F(AppBar, EdgeFromPoint) {
    // The flags limit the answer. The centre means floating if that is allowed, otherwise an edge
    // is still chosen. With top and bottom alone, (5, 300) gives the top, as 300 is above the
    // middle at 384, although the left edge is much nearer.
    constexpr DWORD all = CAppBar::allowLeftRight | CAppBar::allowTopBottom | CAppBar::allowFloat;
    struct Case {
        DWORD flags;
        POINT point;
        UINT edge;
    } cases[] = {
        {all, {512, 384}, CAppBar::stateFloat},
        {all, {5, 384}, ABE_LEFT},
        {all, {1020, 384}, ABE_RIGHT},
        {all, {512, 5}, ABE_TOP},
        {all, {512, 765}, ABE_BOTTOM},
        {all, {5, 5}, ABE_LEFT}, // as far from the centre across as down, by the screen's shape
        {CAppBar::allowTopBottom, {5, 300}, ABE_TOP},
        {CAppBar::allowLeftRight, {500, 5}, ABE_LEFT},
        {CAppBar::allowLeftRight | CAppBar::allowTopBottom, {512, 384}, ABE_RIGHT},
        {CAppBar::allowFloat, {5, 5}, CAppBar::stateFloat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAppBar::GetEdgeFromPoint(c.flags, c.point), c.edge)
            << c.flags << " at " << c.point.x << "," << c.point.y;

    // Ctrl held proposes floating anywhere, when floating is allowed.
    CTestBar bar;
    // Stays down until TearDown, so the second check below also runs with Ctrl held and shows that
    // the key is ignored when floating is not allowed.
    InjectKey(VK_CONTROL, true);
    EXPECT_EQ(bar.CalcProposedState(CPoint(5, 384)), CAppBar::stateFloat);
    bar.m_allowedFlags = CAppBar::allowLeftRight;
    EXPECT_EQ(bar.CalcProposedState(CPoint(5, 384)), ABE_LEFT);
}

TEST_F(AppBar, AutohideOnePerEdgeAndSlidingOut) {
    // Must be in place before the second bar asks for the edge, so that its message is recorded.
    MessageBoxRecorder boxes;
    CTestBar first;
    ASSERT_TRUE(first.Make());
    // Setting the flag alone moves nothing; the SetState that follows claims the edge and hides
    // the bar.
    first.m_state.autohide = TRUE;
    first.SetState(ABE_LEFT);
    EXPECT_TRUE(first.IsBarAutohide());
    EXPECT_EQ(first.GetAutohideEdge(), ABE_LEFT);
    // Hidden against the edge: two border widths stay on the screen, no space is reserved.
    EXPECT_TRUE(WindowRect(first.m_hWnd) == CRect(2 - 40, 0, 2, kScreenY));
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.left, 0);

    // A second autohide bar on that edge is docked plainly and the user told.
    CTestBar second;
    ASSERT_TRUE(second.Make());
    second.m_state.autohide = TRUE;
    second.SetState(ABE_LEFT);
    EXPECT_FALSE(second.IsBarAutohide());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "There is already an auto hidden window on this edge.\nOnly one auto hidden window "
              "is allowed on each edge.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Test Bar");
    EXPECT_EQ(boxes.Shown()[0].owner, nullptr);
    // The second bar is docked plainly, so it does reserve its 40 pixels.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.left, 40);

    // The mouse over the hidden bar slides it out in 400 ms of 10 ms steps.
    SetDragFullWindows(TRUE);
    // Drops the moves made so far, leaving just the positions of the slide.
    first.lefts.clear();
    const DWORD before = GetTickCount();
    // x = 1 lies within the 2 pixels still on the screen. The whole slide runs inside this call,
    // moving the virtual clock on by itself, so its end can be checked directly afterwards.
    SendMessageA(first.m_hWnd, WM_NCMOUSEMOVE, HTBORDER, MAKELPARAM(1, 100));
    EXPECT_EQ(GetTickCount() - before, 400u);
    EXPECT_TRUE(WindowRect(first.m_hWnd) == CRect(0, 0, 40, kScreenY));
    ASSERT_FALSE(first.lefts.empty());
    // Integer division gives 38 * 20 / 400 = 1, hence -37. At 10 ms the result is still 0 and the
    // bar has not moved, so no earlier entry exists.
    EXPECT_EQ(first.lefts.front(), -37) << "at 20 ms: -38 + 38 * 20 / 400";
    EXPECT_EQ(first.lefts.back(), 0);
    // Half way, at 200 ms: -38 + 38 * 200 / 400 = -19. Finding it shows that the bar passes
    // through the middle and does not jump.
    EXPECT_NE(std::find(first.lefts.begin(), first.lefts.end(), -19), first.lefts.end());

    // Away from it and not active, the timer hides it again.
    SetDragFullWindows(FALSE);
    // Both conditions are needed for hiding: another window is active and the pointer is off the
    // bar. Only then is the clock moved on to make the timer due.
    SetActiveWindow(second.m_hWnd);
    SetCursorPos(500, 400);
    AdvanceClock(400);
    Pump();
    EXPECT_TRUE(WindowRect(first.m_hWnd) == CRect(2 - 40, 0, 2, kScreenY));
}

TEST_F(AppBar, HitTestOnADockedBar) {
    CTestBar bar;
    ASSERT_TRUE(bar.Make());
    bar.SetState(ABE_LEFT);
    const CRect w = WindowRect(bar.m_hWnd);
    // The client origin in screen coordinates, since WM_NCHITTEST takes its point in those.
    POINT client{0, 0};
    ClientToScreen(bar.m_hWnd, &client);
    const int midY = (w.top + w.bottom) / 2;
    const auto hit = [&](int x, int y) {
        return SendMessageA(bar.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    };
    EXPECT_EQ(hit(w.right - 1, midY), HTRIGHT) << "the inner edge sizes";
    EXPECT_EQ(hit(w.left, midY), HTBORDER);
    // Not a diagonal corner code: a docked bar spans the whole edge, so its width is all that may
    // change.
    EXPECT_EQ(hit(w.right - 1, w.top), HTRIGHT) << "the inner edge's corner";
    EXPECT_EQ(hit((w.left + w.right) / 2, w.top), HTBORDER);
    EXPECT_EQ(hit(client.x + 5, midY), HTCLIENT);
    // The hit test looks at the button state: with the button down the body counts as a caption,
    // which lets the system move the window.
    InjectMouseButton(MouseButton::Left, true, POINT{client.x + 5, midY});
    EXPECT_EQ(hit(client.x + 5, midY), HTCAPTION) << "dragged by its body";
    // Released again, or the hit tests that follow would still see a held button.
    InjectMouseButton(MouseButton::Left, false, POINT{client.x + 5, midY});

    bar.m_sizeStepX = 0;
    EXPECT_EQ(hit(w.right - 1, midY), HTBORDER) << "no step: not sizable";

    // The horizontal step is still 0 here, which shows that it does not stop a floating bar from
    // being sized.
    bar.SetState(CAppBar::stateFloat);
    const CRect f = WindowRect(bar.m_hWnd);
    EXPECT_EQ(hit(f.left, (f.top + f.bottom) / 2), HTLEFT) << "a floating bar sizes freely";
}

TEST_F(AppBar, SizingSnapsAndTheDragEndStoresTheDimension) {
    CTestBar bar;
    ASSERT_TRUE(bar.Make());
    bar.SetState(CAppBar::stateFloat);
    const CRect w = WindowRect(bar.m_hWnd);
    CRect client;
    GetClientRect(bar.m_hWnd, client);
    // Frame widths are measured because snapping applies to the client area, while WM_SIZING
    // passes the whole window's rectangle.
    const int frameX = (w.right - w.left) - client.right;
    const int frameY = (w.bottom - w.top) - client.bottom;

    // A client area of 47 by 33 goes to the nearest step of 10, 50 by 30. The bottom right corner
    // is the one dragged, so the top left one must stay.
    RECT drag{100, 100, 100 + frameX + 47, 100 + frameY + 33};
    SendMessageA(bar.m_hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&drag));
    EXPECT_EQ(drag.right - drag.left - frameX, 50);
    EXPECT_EQ(drag.bottom - drag.top - frameY, 30);
    EXPECT_EQ(drag.left, 100);
    EXPECT_EQ(drag.top, 100);
    // 44 snaps down to 40. With the top left corner dragged, the 4 pixels are taken there, so left
    // and top go from 100 to 104 and the right side stays.
    drag = RECT{100, 100, 100 + frameX + 44, 100 + frameY + 44};
    SendMessageA(bar.m_hWnd, WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&drag));
    EXPECT_EQ(drag.left, 104);
    EXPECT_EQ(drag.top, 104);
    EXPECT_EQ(drag.right, 100 + frameX + 44);

    // Docked left, a drag that ends on the same edge keeps the new width.
    bar.SetState(ABE_LEFT);
    SendMessageA(bar.m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
    // Stands for the user's sizing between the two messages that bracket a drag.
    SetWindowPos(bar.m_hWnd, nullptr, 0, 0, 60, kScreenY, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(bar.m_hWnd, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(bar.GetDockedDim(ABE_LEFT), 60u);
    EXPECT_EQ(bar.GetState(), static_cast<UINT>(ABE_LEFT));
    EXPECT_TRUE(WindowRect(bar.m_hWnd) == CRect(0, 0, 60, kScreenY));

    // Moved to the right edge: proposed while moving, set at the end.
    SendMessageA(bar.m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
    // The new edge comes from the pointer, not from the rectangle passed with WM_MOVING, which
    // still describes the bar on the left.
    SetCursorPos(1020, 384);
    RECT moving = WindowRect(bar.m_hWnd);
    SendMessageA(bar.m_hWnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&moving));
    EXPECT_TRUE(CRect(moving) == CRect(kScreenX - 50, 0, kScreenX, kScreenY));
    // During a drag GetState answers with the proposal; WM_EXITSIZEMOVE then makes it the real
    // state.
    EXPECT_EQ(bar.GetState(), static_cast<UINT>(ABE_RIGHT)) << "the proposed state";
    EXPECT_EQ(bar.changes.back(), "proposed 2");
    SendMessageA(bar.m_hWnd, WM_EXITSIZEMOVE, 0, 0);
    // The 60 stored for the left edge does not carry over: a drag that ends on another edge leaves
    // that edge's dimension alone.
    EXPECT_EQ(bar.GetDockedDim(ABE_RIGHT), 50u) << "a new edge keeps its dimension";
    EXPECT_EQ(bar.changes.back(), "set 2");
}

TEST_F(AppBar, StateRecordCopiedAtMost48Bytes) {
    CTestBar bar;
    struct Padded {
        APPBARSTATE state;
        // 48 + 52 = 100, so a copy that believed the size of 100 given below would land in these
        // bytes, where the fill pattern reveals it.
        BYTE after[52];
    } out;
    std::memset(&out, 0xAB, sizeof out);
    out.state.size = 100;
    bar.GetState(&out.state);
    EXPECT_EQ(out.state.size, 100u) << "the caller's size stays";
    EXPECT_EQ(out.state.state, static_cast<UINT>(ABE_BOTTOM));
    EXPECT_EQ(out.state.dockedDims[ABE_RIGHT], 50u);
    for (BYTE b : out.after)
        ASSERT_EQ(b, 0xAB) << "nothing past the state";

    APPBARSTATE small;
    std::memset(&small, 0xCD, sizeof small);
    // 8 bytes cover the size and the state; autohide comes next and must keep its fill pattern.
    small.size = 8;
    bar.GetState(&small);
    EXPECT_EQ(small.state, static_cast<UINT>(ABE_BOTTOM));
    EXPECT_EQ(small.autohide, static_cast<BOOL>(0xCDCDCDCD)) << "only 8 bytes";

    Padded in;
    std::memset(&in, 0, sizeof in);
    // An oversized record is accepted, but the bar keeps its own size of 48, as checked below.
    in.state.size = 100;
    in.state.state = ABE_TOP;
    in.state.alwaysOnTop = TRUE;
    in.state.dockedDims[ABE_TOP] = 77;
    bar.SetState(in.state);
    APPBARSTATE back;
    // GetState reads this field to know how much it may write, so it must be set before the call.
    back.size = sizeof back;
    bar.GetState(&back);
    EXPECT_EQ(bar.m_state.size, 48u);
    EXPECT_EQ(back.state, static_cast<UINT>(ABE_TOP));
    EXPECT_TRUE(back.alwaysOnTop);
    EXPECT_EQ(back.dockedDims[ABE_TOP], 77u);
}

TEST_F(AppBar, FollowsTheTaskbarAndFullScreenPrograms) {
    CTestBar bar(CAppBar::allowLeftRight | CAppBar::followTaskbarAutohide |
                 CAppBar::followTaskbarAlwaysOnTop);
    ASSERT_TRUE(bar.Make());
    bar.SetState(ABE_LEFT);
    EXPECT_FALSE(bar.IsBarAutohide());

    // Changing the taskbar only notifies the bar; it takes the new state over when Pump delivers
    // the message.
    SetTaskbarState(ABS_AUTOHIDE | ABS_ALWAYSONTOP);
    Pump();
    EXPECT_TRUE(bar.IsBarAutohide());
    EXPECT_TRUE(bar.IsBarAlwaysOnTop());
    EXPECT_TRUE(GetWindowLongPtrA(bar.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(WindowRect(bar.m_hWnd) == CRect(2 - 40, 0, 2, kScreenY)) << "hidden";

    // An always-on-top bar gives way to a full-screen program.
    WNDCLASSA plain{};
    // A second top-level window gives the z-order check meaning: with the bar alone, nothing would
    // be below it in any case.
    plain.lpfnWndProc = &DefWindowProcA;
    plain.lpszClassName = "AppBarTestOther";
    RegisterClassA(&plain);
    HWND other = CreateWindowExA(0, "AppBarTestOther", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    SetShellFullScreenApp(TRUE);
    Pump();
    EXPECT_FALSE(GetWindowLongPtrA(bar.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // No next window in z-order means that the bar lies below all others, not merely that it lost
    // its topmost style.
    EXPECT_EQ(GetWindow(bar.m_hWnd, GW_HWNDNEXT), nullptr) << "at the bottom";
    SetShellFullScreenApp(FALSE);
    Pump();
    EXPECT_TRUE(GetWindowLongPtrA(bar.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroyWindow(other);

    // Without the follow flags the taskbar's changes pass it by.
    bar.m_allowedFlags = CAppBar::allowLeftRight;
    SetTaskbarState(0);
    Pump();
    EXPECT_TRUE(bar.IsBarAutohide());
}

} // namespace
