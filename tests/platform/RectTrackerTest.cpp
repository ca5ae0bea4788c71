// The rectangle tracker's loop, driven by the local-loop script with no display.

#include "platform/RectTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"

namespace {

// The window's client area starts at this point of the screen (a popup has no frame).
constexpr POINT kOrigin{100, 50};

POINT Screen(int x, int y) {
    return POINT{kOrigin.x + x, kOrigin.y + y};
}

// A tracker that notes each call of the loop; AdjustRect snaps to a grid when one is set.
class NotingTracker : public CRectTracker {
public:
    using CRectTracker::CRectTracker;

    void AdjustRect(int handle, LPRECT rect) override {
        handles.push_back(handle);
        captured.push_back(::GetCapture());
        if (grid > 1) {
            rect->left -= rect->left % grid;
            rect->top -= rect->top % grid;
            rect->right -= rect->right % grid;
            rect->bottom -= rect->bottom % grid;
        }
    }
    void OnChangedRect(const CRect& oldRect) override {
        changes.push_back(oldRect);
        after.push_back(m_rect);
    }
    void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd) override {
        drawn.push_back(*rect);
        CRectTracker::DrawTrackerRect(rect, clipTo, dc, wnd);
    }

    int grid = 0;
    std::vector<int> handles;
    std::vector<HWND> captured;
    std::vector<CRect> changes; // the old rectangles
    std::vector<CRect> after;   // m_rect when each change was told
    std::vector<CRect> drawn;
};

class RectTracking : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Tracker Canvas";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "Tracker Canvas", "", WS_POPUP | WS_VISIBLE, kOrigin.x,
                                 kOrigin.y, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        wnd = CWnd::FromHandle(window);
    }
    void TearDown() override {
        ClearLoopScript();
        SetLocalLoopSource(nullptr);
        ReleaseCapture();
        DestroyWindow(window);
    }

    HWND window = nullptr;
    CWnd* wnd = nullptr;
};

TEST_F(RectTracking, HitCodesFollowTheHandlesOfTheStyle) {
    const RECT box{20, 20, 120, 80};
    struct Case {
        UINT style;
        POINT point;
        int hit;
    };
    const Case cases[] = {
        {CRectTracker::resizeInside, {20, 20}, CRectTracker::hitTopLeft},
        {CRectTracker::resizeInside, {119, 20}, CRectTracker::hitTopRight},
        {CRectTracker::resizeInside, {119, 79}, CRectTracker::hitBottomRight},
        {CRectTracker::resizeInside, {20, 79}, CRectTracker::hitBottomLeft},
        {CRectTracker::resizeInside, {70, 22}, CRectTracker::hitTop},
        {CRectTracker::resizeInside, {117, 50}, CRectTracker::hitRight},
        {CRectTracker::resizeInside, {70, 77}, CRectTracker::hitBottom},
        {CRectTracker::resizeInside, {22, 50}, CRectTracker::hitLeft},
        {CRectTracker::resizeInside, {40, 40}, CRectTracker::hitMiddle},
        {CRectTracker::resizeInside, {19, 19}, CRectTracker::hitNothing},
        {CRectTracker::resizeInside, {120, 80}, CRectTracker::hitNothing},
        // Outside the handles lie beyond the edges; the corner inside is the middle.
        {CRectTracker::resizeOutside, {15, 15}, CRectTracker::hitTopLeft},
        {CRectTracker::resizeOutside, {124, 84}, CRectTracker::hitBottomRight},
        {CRectTracker::resizeOutside, {70, 84}, CRectTracker::hitBottom},
        {CRectTracker::resizeOutside, {20, 20}, CRectTracker::hitMiddle},
        // Without a resize style there are no handles.
        {CRectTracker::solidLine, {20, 20}, CRectTracker::hitMiddle},
        {CRectTracker::solidLine, {15, 15}, CRectTracker::hitNothing},
    };
    for (const Case& c : cases) {
        CRectTracker tracker(&box, c.style);
        EXPECT_EQ(tracker.HitTest(c.point), c.hit)
            << c.style << " " << c.point.x << "," << c.point.y;
    }
    // A rectangle given the wrong way round hits as its normal form.
    const RECT inverted{120, 80, 20, 20};
    EXPECT_EQ(CRectTracker(&inverted, 0).HitTest(CPoint(40, 40)), CRectTracker::hitMiddle);
}

TEST_F(RectTracking, EachHandleMovesItsEdges) {
    const RECT box{20, 20, 120, 80};
    struct Case {
        POINT grab;
        CRect result; // after the pointer moved by (+10, +5)
    };
    const Case cases[] = {
        {{21, 21}, {30, 25, 120, 80}},  {{118, 21}, {20, 25, 130, 80}},
        {{118, 78}, {20, 20, 130, 85}}, {{21, 78}, {30, 20, 120, 85}},
        {{70, 21}, {20, 25, 120, 80}},  {{118, 50}, {20, 20, 130, 80}},
        {{70, 78}, {20, 20, 120, 85}},  {{21, 50}, {30, 20, 120, 80}},
        {{50, 50}, {30, 25, 130, 85}},
    };
    for (const Case& c : cases) {
        NotingTracker tracker(&box, CRectTracker::resizeInside);
        const int hit = tracker.HitTest(c.grab);
        QueueLoopInput({LoopMouse(WM_MOUSEMOVE, Screen(c.grab.x + 10, c.grab.y + 5)),
                        LoopMouse(WM_LBUTTONUP, Screen(c.grab.x + 10, c.grab.y + 5))});
        EXPECT_TRUE(tracker.Track(wnd, c.grab)) << hit;
        EXPECT_EQ(tracker.m_rect, c.result) << hit;
        EXPECT_EQ(tracker.handles, std::vector<int>(2, hit));
        EXPECT_EQ(tracker.changes, std::vector<CRect>{CRect(box)}) << hit;
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(RectTracking, EveryMoveIsAdjustedShownAndTold) {
    const RECT box{20, 20, 120, 80};
    NotingTracker tracker(&box, CRectTracker::resizeInside);
    tracker.grid = 10;
    QueueLoopInput({
        LoopMouse(WM_MOUSEMOVE, Screen(53, 50)), // snapped back: no change
        LoopMouse(WM_MOUSEMOVE, Screen(64, 57)),
        LoopKey(VK_SHIFT), // other input is passed over
        LoopMouse(WM_MOUSEMOVE, Screen(77, 71)),
        LoopMouse(WM_LBUTTONUP, Screen(77, 71)),
    });
    EXPECT_TRUE(tracker.Track(wnd, CPoint(50, 50)));

    EXPECT_EQ(tracker.m_rect, CRect(40, 40, 140, 100));
    EXPECT_EQ(tracker.handles, std::vector<int>(4, CRectTracker::hitMiddle));
    EXPECT_EQ(tracker.captured, std::vector<HWND>(4, window));
    EXPECT_EQ(tracker.changes, (std::vector<CRect>{{20, 20, 120, 80}, {30, 20, 130, 80}}));
    EXPECT_EQ(tracker.after, (std::vector<CRect>{{30, 20, 130, 80}, {40, 40, 140, 100}}));
    // Each rectangle is shown and taken away again by showing it once more.
    EXPECT_EQ(tracker.drawn,
              (std::vector<CRect>{
                  {30, 20, 130, 80}, {30, 20, 130, 80}, {40, 40, 140, 100}, {40, 40, 140, 100}}));
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_EQ(CPoint(pointer), CPoint(Screen(77, 71)));
    EXPECT_EQ(GetLoopScriptLength(), 0u);
}

TEST_F(RectTracking, ACancelledDragPutsTheRectangleBack) {
    const RECT box{20, 20, 120, 80};
    const CRect moved(30, 30, 130, 90);
    struct Case {
        const char* name;
        std::vector<LOCAL_LOOP_INPUT> end; // after a move by (+10, +10)
        BOOL result;
        CRect rect;
    };
    const Case cases[] = {
        {"script ends", {}, FALSE, CRect(box)},
        {"escape", {LoopKey(VK_ESCAPE)}, FALSE, CRect(box)},
        {"right button", {LoopMouse(WM_RBUTTONDOWN, Screen(60, 60))}, FALSE, CRect(box)},
        {"answer 0", {LoopAnswer(0)}, FALSE, CRect(box)},
        {"answer 1", {LoopAnswer(1)}, TRUE, moved},
    };
    for (const Case& c : cases) {
        NotingTracker tracker(&box, 0);
        QueueLoopInput({LoopMouse(WM_MOUSEMOVE, Screen(60, 60))});
        QueueLoopInput(c.end);
        EXPECT_EQ(tracker.Track(wnd, CPoint(50, 50)), c.result) << c.name;
        EXPECT_EQ(tracker.m_rect, c.rect) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        EXPECT_EQ(GetLoopScriptLength(), 0u) << c.name;
        // Whatever was shown is taken away; a rectangle put back is told as a change.
        EXPECT_EQ(tracker.drawn, std::vector<CRect>(2, moved)) << c.name;
        EXPECT_EQ(tracker.after.back(), c.rect) << c.name;
        ClearLoopScript();
    }

    // Nothing hit, a window that is gone: no loop at all.
    NotingTracker tracker(&box, 0);
    QueueLoopInput({LoopAnswer(1)});
    EXPECT_FALSE(tracker.Track(wnd, CPoint(5, 5)));
    EXPECT_FALSE(tracker.Track(nullptr, CPoint(50, 50)));
    EXPECT_EQ(GetLoopScriptLength(), 1u);
}

TEST_F(RectTracking, EdgesStopAtEachOtherUnlessInvertingIsAllowed) {
    const RECT box{20, 20, 120, 80};
    CRectTracker tracker(&box, CRectTracker::resizeInside);
    tracker.m_sizeMin = CSize(10, 10);
    // The left edge dragged far past the right one stops the minimum short of it.
    QueueLoopInput({LoopMouse(WM_LBUTTONUP, Screen(200, 50))});
    EXPECT_TRUE(tracker.Track(wnd, CPoint(21, 50)));
    EXPECT_EQ(tracker.m_rect, CRect(110, 20, 120, 80));

    // A rubber band follows the pointer from where it started, past it when allowed.
    QueueLoopInput(
        {LoopMouse(WM_MOUSEMOVE, Screen(90, 70)), LoopMouse(WM_LBUTTONUP, Screen(5, 8))});
    EXPECT_TRUE(tracker.TrackRubberBand(wnd, CPoint(40, 30)));
    EXPECT_EQ(tracker.m_rect, CRect(40, 30, 5, 8));
    QueueLoopInput({LoopMouse(WM_LBUTTONUP, Screen(5, 8))});
    EXPECT_TRUE(tracker.TrackRubberBand(wnd, CPoint(40, 30), FALSE));
    EXPECT_EQ(tracker.m_rect, CRect(40, 30, 50, 40));
}

TEST_F(RectTracking, AReplacedSourceFeedsTheLoopUntilItEnds) {
    const RECT box{20, 20, 120, 80};
    NotingTracker tracker(&box, 0);
    std::vector<LOCAL_LOOP_REQUEST> asked;
    int served = 0;
    LocalLoopSource before = SetLocalLoopSource(
        [&](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
            asked.push_back(request);
            if (served == 2)
                return std::nullopt;
            ++served;
            return LoopMouse(WM_MOUSEMOVE, Screen(50 + served, 50));
        });
    EXPECT_FALSE(before);
    // The script is left alone while the source serves.
    QueueLoopInput({LoopAnswer(1)});
    EXPECT_FALSE(tracker.Track(wnd, CPoint(50, 50)));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, LocalLoopKind::Tracker);
    EXPECT_EQ(asked[0].window, window);
    EXPECT_EQ(tracker.changes.size(), 3u); // two moves, then put back
    EXPECT_EQ(tracker.m_rect, CRect(box));
    EXPECT_EQ(GetLoopScriptLength(), 1u);

    // An empty source gives the script back, which items may reach from any thread.
    SetLocalLoopSource(nullptr);
    ClearLoopScript();
    std::thread([] { QueueLoopInput({LoopMouse(WM_LBUTTONUP, Screen(60, 50))}); }).join();
    EXPECT_TRUE(tracker.Track(wnd, CPoint(50, 50)));
    EXPECT_EQ(tracker.m_rect, CRect(30, 20, 130, 80));
}

} // namespace
