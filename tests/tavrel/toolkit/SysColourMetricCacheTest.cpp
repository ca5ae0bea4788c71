/*
 * Checks the grid-snapping tracker, the cache of system colours, metrics and cursors, the lookup
 * of resources by module, and the window rectangle helpers. The tracker tests pass in a rectangle
 * or a queued mouse script, then compare the snapped result and the old rectangles the callback
 * heard. The cache tests change a system setting first and refresh next, because it is the refresh
 * that copies settings into the cached fields. Several of these settings belong to the whole
 * process, so the cache fixture puts them back in its destructor, and the resource test takes its
 * module out of the search again.
 */
#include "tavrel/SysColourMetricCache.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "tavrel/SystemInfo.h"

namespace {

// The expected values agree with adding half the grid and dividing with truncation toward zero. 14
// on 10 gives 19 / 10 = 1, so 10; 15 gives 20 / 10 = 2, so 20; -16 gives -11 / 10 = -1, so -10. On
// a grid of 4, half is 2: 9 goes to 8 and the halfway value 10 goes up to 12.
TEST(RectTrackerEx, SnapsToTheNearestGridLine) {
    struct Case {
        int v, grid, snapped;
    } cases[] = {
        {14, 10, 10},   {15, 10, 20}, {20, 10, 20},   {0, 10, 0}, {7, 1, 7},
        {-16, 10, -10}, {-4, 10, 0},  {-15, 10, -10}, {9, 4, 8},  {10, 4, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRectTrackerEx::Snap(c.v, c.grid), c.snapped) << c.v << " on " << c.grid;
}

// An edge the handle does not move keeps its off-grid value. From (13, 14, 47, 56) the right
// handle turns 47 into 50 and leaves 13, 14 and 56 alone, while a corner handle snaps two edges at
// once.
TEST(RectTrackerEx, EachHandleSnapsItsOwnEdges) {
    struct Case {
        int handle;
        CRect expected;
    } cases[] = {
        {CRectTracker::hitTopLeft, {10, 10, 47, 56}},
        {CRectTracker::hitTopRight, {13, 10, 50, 56}},
        {CRectTracker::hitBottomRight, {13, 14, 50, 60}},
        {CRectTracker::hitRight, {13, 14, 50, 60}},
        {CRectTracker::hitBottomLeft, {10, 14, 47, 60}},
        {CRectTracker::hitLeft, {10, 14, 47, 60}},
        {CRectTracker::hitTop, {13, 10, 47, 56}},
        {CRectTracker::hitBottom, {13, 14, 47, 60}},
        // A move keeps the size (34 by 42) while the corner snaps.
        {CRectTracker::hitMiddle, {10, 10, 44, 52}},
        {CRectTracker::hitNothing, {13, 14, 47, 56}},
    };
    CRectTrackerEx tracker;
    tracker.AdjustGrid(10, 10);
    for (const Case& c : cases) {
        // AdjustRect writes into the rectangle it is given, so each case starts from a new one.
        CRect rect(13, 14, 47, 56);
        tracker.AdjustRect(c.handle, &rect);
        EXPECT_TRUE(rect == c.expected) << "handle " << c.handle << ": " << rect.left << ","
                                        << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(RectTrackerEx, GridsBelowOneAndTheMinimumSize) {
    CRectTrackerEx tracker;
    // The hugely negative minimum is what lets a rectangle with negative width or height through
    // unchanged further down.
    EXPECT_EQ(tracker.m_sizeMin.cx, -10000);
    EXPECT_EQ(tracker.m_sizeMin.cy, -10000);

    // No grid by default; a zero or negative grid is a grid of 1, not a division by zero.
    for (int grid : {1, 0, -3}) {
        tracker.AdjustGrid(grid, grid);
        CRect rect(13, 14, 47, 56);
        tracker.AdjustRect(CRectTracker::hitMiddle, &rect);
        EXPECT_TRUE(rect == CRect(13, 14, 47, 56)) << grid;
    }

    // A rectangle turned inside out keeps its shape (no minimum); a set minimum widens it.
    CRect inverted(40, 40, 10, 10);
    // The grid is still -3 from the loop's last turn and acts as 1, so no edge moves by snapping.
    // The width and height of -30 are above the minimum of -10000.
    tracker.AdjustRect(CRectTracker::hitBottomRight, &inverted);
    EXPECT_TRUE(inverted == CRect(40, 40, 10, 10));
    tracker.m_sizeMin = CSize(20, 30);
    CRect narrow(10, 10, 15, 12);
    // The 5 by 2 rectangle grows to 20 by 30 from its left top corner: right becomes 10 + 20 = 30
    // and bottom 10 + 30 = 40, even though the handle is the top one.
    tracker.AdjustRect(CRectTracker::hitTop, &narrow);
    EXPECT_TRUE(narrow == CRect(10, 10, 30, 40));
}

struct Heard {
    std::vector<CRect> rects;
};

// The tracker hands back the context pointer given at setup, here a Heard, which must outlive the
// tracker's use of it. The rectangle is the one from before the change.
void Note(CRect old, void* context) {
    static_cast<Heard*>(context)->rects.push_back(old);
}

TEST(RectTrackerEx, TheCallbackHearsEachOldRectangleUntilDetached) {
    Heard heard;
    CRectTrackerEx tracker;
    tracker.OnChangedRect(CRect(0, 0, 1, 1)); // no callback yet: nothing happens
    tracker.SetupRectChangeCallback(Note, &heard);
    tracker.AdjustGrid(5, 7);
    tracker.m_rect = CRect(1, 2, 3, 4);

    // A copy carries the callback, the grid and the framework's fields.
    CRectTrackerEx copy(tracker);
    EXPECT_TRUE(copy.m_rect == CRect(1, 2, 3, 4));
    CRect r(0, 0, 4, 4);
    // The grid differs by axis: 4 snaps to 5 across and to 7 down, which shows that the copy took
    // both steps.
    copy.AdjustRect(CRectTracker::hitBottomRight, &r);
    EXPECT_TRUE(r == CRect(0, 0, 5, 7));
    copy.OnChangedRect(CRect(1, 1, 2, 2));
    tracker.OnChangedRect(CRect(3, 3, 4, 4));

    tracker.DetachRectChangeCallback();
    tracker.OnChangedRect(CRect(5, 5, 6, 6));
    CRectTrackerEx assigned;
    assigned = tracker; // detached travels as well
    assigned.OnChangedRect(CRect(7, 7, 8, 8));

    // Of the five direct calls two are heard. The one before setup, the one after detaching and
    // the one on the assigned tracker leave no entry.
    ASSERT_EQ(heard.rects.size(), 2u);
    EXPECT_TRUE(heard.rects[0] == CRect(1, 1, 2, 2));
    EXPECT_TRUE(heard.rects[1] == CRect(3, 3, 4, 4));
}

// Track runs its own message loop and returns when the drag is over, so the mouse script has to be
// queued before the call. The script's points are in screen coordinates, while the start point
// given to Track is in client coordinates.
TEST(RectTrackerEx, AScriptedDragCallsBackUntilDetachedAndEndsWithItsScript) {
    HWND window = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 100, 50,
                                  300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CWnd* wnd = CWnd::FromHandle(window);
    auto at = [](int x, int y) { return POINT{100 + x, 50 + y}; }; // client to screen
    Heard heard;
    CRectTrackerEx tracker;
    tracker.m_rect = CRect(20, 20, 120, 80);
    tracker.AdjustGrid(10, 10);
    tracker.SetupRectChangeCallback(Note, &heard);

    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, at(57, 50)), LoopMouse(WM_MOUSEMOVE, at(74, 63)),
                    LoopMouse(WM_LBUTTONUP, at(74, 63))});
    // The first move is 7 across: left 27 snaps to 30 and top stays 20. The second is 24 across
    // and 13 down from the start, so 44 and 33 snap to 40 and 30. The release at the same point
    // changes nothing and adds no third call.
    EXPECT_TRUE(tracker.Track(wnd, CPoint(50, 50)));
    EXPECT_TRUE(tracker.m_rect == CRect(40, 30, 140, 90));
    ASSERT_EQ(heard.rects.size(), 2u);
    EXPECT_TRUE(heard.rects[0] == CRect(20, 20, 120, 80));
    EXPECT_TRUE(heard.rects[1] == CRect(30, 20, 130, 80));

    // The script runs out mid-drag: cancelled, the rectangle put back, the callback told.
    heard.rects.clear();
    // The move is 20 each way, from (40, 30) to (60, 50). Putting the rectangle back is a change
    // too, so the second entry is the dragged position that was given up.
    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, at(80, 80))});
    EXPECT_FALSE(tracker.Track(wnd, CPoint(60, 60)));
    EXPECT_TRUE(tracker.m_rect == CRect(40, 30, 140, 90));
    ASSERT_EQ(heard.rects.size(), 2u);
    EXPECT_TRUE(heard.rects[0] == CRect(40, 30, 140, 90));
    EXPECT_TRUE(heard.rects[1] == CRect(60, 50, 160, 110));
    EXPECT_EQ(GetCapture(), nullptr);

    heard.rects.clear();
    tracker.DetachRectChangeCallback();
    // A release with no move before it still places the rectangle: its own point, 20 each way from
    // the start, counts as the last position.
    QueueLoopInput({LoopMouse(WM_LBUTTONUP, at(80, 80))});
    EXPECT_TRUE(tracker.Track(wnd, CPoint(60, 60)));
    EXPECT_TRUE(tracker.m_rect == CRect(60, 50, 160, 110));
    EXPECT_TRUE(heard.rects.empty());
    DestroyWindow(window);
}

// Makes distinct handle values that are compared but not drawn or loaded; Fake(6) is 0x1006.
HCURSOR Fake(int n) {
    return reinterpret_cast<HCURSOR>(static_cast<UINT_PTR>(0x1000 + n));
}

// 1 is copy and 2 is move, and 0x10000 added to either picks its alternative cursor. 0x20000 gives
// the hover cursor when it stands alone; with copy, as 0x20001, the plain copy cursor wins. Link
// (4), and 0x10000 without copy or move, end at the no-drop cursor.
TEST(SysColourMetricCache, ADropEffectChoosesItsCursor) {
    CSysColourMetricCache cache;
    cache.m_noDropCursor = Fake(6);
    cache.m_noEffectHoverCursor = Fake(11);
    cache.m_moveCursor = Fake(12);
    cache.m_moveAltCursor = Fake(13);
    cache.m_copyCursor = Fake(14);
    cache.m_copyAltCursor = Fake(15);
    struct Case {
        DWORD effect;
        HCURSOR cursor;
    } cases[] = {
        {0, Fake(6)},        {0x20000, Fake(11)},  {1, Fake(14)},        {0x10001, Fake(15)},
        {2, Fake(12)},       {0x10002, Fake(13)},  {4, Fake(6)},         {0x10000, Fake(6)},
        {0x20001, Fake(14)}, {0x800002, Fake(12)}, {0x1000001, Fake(6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.GetCursorForDropEffect(c.effect), c.cursor) << std::hex << c.effect;
}

class SysColourMetricCacheTest : public ::testing::Test {
protected:
    // The order matters: the refresh comes last so that the process's cache is filled from the
    // restored settings. The posed facts are withdrawn here, while m_facts still exists, because
    // SetSystemFacts was given its address.
    ~SysColourMetricCacheTest() override {
        SetSystemFacts(nullptr);
        SysInfo() = m_saved;
        ResetSystemColoursAndMetrics();
        UpdateSysColourMetricCache();
    }
    // Poses as a system of the given major version for the process-wide facts.
    void PoseVersion(DWORD major) {
        // The facts are installed before the new CSystemInfo is built, so that it is made under
        // the posed version.
        m_facts.majorVersion = major;
        SetSystemFacts(&m_facts);
        SysInfo() = CSystemInfo();
    }

    // Copied while the fixture is constructed, before a test body can pose as another version.
    CSystemInfo m_saved = SysInfo();
    SYSTEM_FACTS m_facts;
};

TEST_F(SysColourMetricCacheTest, RefreshReadsTheSystemAndLoadsCursorsOnce) {
    // A cache of its own, as the process's is before its first refresh.
    CSysColourMetricCache fresh;
    EXPECT_EQ(fresh.m_window, 0u);
    EXPECT_EQ(fresh.m_vScrollWidth, 0);
    EXPECT_EQ(fresh.m_borderX, 0);
    EXPECT_EQ(fresh.m_arrowCursor, nullptr);

    SetSystemColour(COLOR_HIGHLIGHT, RGB(9, 8, 7));
    SetSystemMetric(SM_CYHSCROLL, 21);
    // The two settings above are made before this call; the fields that were not overridden are
    // compared with what the system itself answers.
    fresh.Refresh();
    EXPECT_EQ(fresh.m_highlight, RGB(9, 8, 7));
    EXPECT_EQ(fresh.m_btnFace, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(fresh.m_inactiveCaption, GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_EQ(fresh.m_hScrollHeight, 21);
    EXPECT_EQ(fresh.m_vScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    HCURSOR arrow = fresh.m_arrowCursor;
    EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));

    // A cursor already loaded is kept, even when the system would now answer another.
    fresh.m_arrowCursor = Fake(1);
    fresh.m_copyCursor = Fake(14);
    // The fake handles survive because a refresh loads a cursor into a field that is still null.
    fresh.Refresh();
    EXPECT_EQ(fresh.m_arrowCursor, Fake(1));
    EXPECT_EQ(fresh.m_copyCursor, Fake(14));

    // The process's cache follows a change once refreshed.
    SetSystemColour(COLOR_WINDOW, RGB(1, 1, 1));
    UpdateSysColourMetricCache();
    EXPECT_EQ(SysColourMetricCache().m_window, RGB(1, 1, 1));
}

TEST_F(SysColourMetricCacheTest, BorderWidthsFollowTheLookOfTheSystem) {
    for (auto [major, border] : {std::pair{5u, 2}, {4u, 2}, {3u, 1}}) {
        PoseVersion(major);
        // Posing changes the facts; the border fields change with this refresh. Versions 5 and 4
        // give 2, version 3 gives 1.
        UpdateSysColourMetricCache();
        EXPECT_EQ(SysColourMetricCache().m_borderX, border) << major;
        EXPECT_EQ(SysColourMetricCache().m_borderY, border) << major;
    }
}

TEST_F(SysColourMetricCacheTest, TheLibrarysOwnCursorsAreLoadedOnce) {
    UpdateSysColourMetricCache();
    const CSysColourMetricCache& cache = SysColourMetricCache();
    // These are copies of the handles, whereas cache refers to the live object, so the two can be
    // compared after a second refresh. Index 5 is the copy cursor.
    const HCURSOR cursors[] = {cache.m_cursor1042,          cache.m_noDropCursor,
                               cache.m_noEffectHoverCursor, cache.m_moveCursor,
                               cache.m_moveAltCursor,       cache.m_copyCursor,
                               cache.m_copyAltCursor};
    for (size_t i = 0; i < std::size(cursors); ++i) {
        ASSERT_NE(cursors[i], nullptr) << i;
        // Comparing with the earlier entries covers each pair once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(cursors[i], cursors[j]) << i << " " << j;
    }
    // A numeric resource id travels in the pointer argument itself, as with MAKEINTRESOURCE; there
    // is no string behind it.
    LPCSTR copy = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4014));
    HINSTANCE owner = AfxFindResourceHandle(copy, RT_GROUP_CURSOR);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(LoadCursorA(owner, copy), cache.m_copyCursor);
    // A decoded cursor keeps its alpha and hot spot.
    const auto* image = reinterpret_cast<const RESOURCE_IMAGE*>(cache.m_noDropCursor);
    EXPECT_EQ(image->hotX, 15);
    EXPECT_EQ(image->hotY, 15);
    // The top byte of a pixel is its alpha, so the shift leaves 0 for full transparency.
    EXPECT_EQ(image->pixels[0] >> 24, 0u) << "a transparent corner";

    UpdateSysColourMetricCache();
    EXPECT_EQ(SysColourMetricCache().m_copyCursor, cursors[5]);
    EXPECT_EQ(cache.GetCursorForDropEffect(0x10002), cache.m_moveAltCursor);
}

constexpr DWORD kPixel[] = {0xFF102030u};
// Cursor 4012 and icon 4021 each exist under one type here, which lets the test ask for the right
// id with the wrong type.
constexpr RESOURCE_IMAGE kCursors[] = {{4012u, 1, 1, 0, 0, kPixel}};
constexpr RESOURCE_IMAGE kIcons[] = {{4021u, 1, 1, 0, 0, kPixel}};
constexpr RESOURCE_STRING kHostStrings[] = {{57344u, u"Test Host"}, {57345u, u"Ready"}};
// Each count must match its array: two strings, one cursor, one icon. The record holds pointers to
// the arrays, so they live at namespace scope.
const RESOURCE_MODULE_DATA kHost = {
    "cursor-test-host", kHostStrings, 2, nullptr, 0, nullptr, 0, kCursors, 1, kIcons, 1};

TEST(ResourceCursors, AModuleFindsItsOwnCursorsAndIconsByIdAndType) {
    HINSTANCE host = RegisterResourceModule(&kHost);
    LPCSTR move = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4012));
    LPCSTR progress = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4021));
    HCURSOR cursor = LoadCursorA(host, move);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(LoadCursorA(host, move), cursor);
    EXPECT_NE(cursor, LoadCursorA(AfxFindResourceHandle(move, RT_GROUP_CURSOR), move))
        << "Tavrel has a cursor of that id of its own";
    EXPECT_NE(LoadIconA(host, progress), nullptr);
    // Types are kept apart: no icon 4012, no cursor 4021.
    EXPECT_EQ(LoadIconA(host, move), nullptr);
    EXPECT_EQ(LoadCursorA(host, progress), nullptr);
    // Read straight after the failed cursor load, before another call can replace the error code.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

    // As the host's module, its cursor, icon and strings come before Tavrel's.
    HINSTANCE library = AfxFindResourceHandle(move, RT_GROUP_CURSOR);
    // From here the host is searched first for the whole process, until AfxRemoveResourceModule
    // below. Without that removal, later tests would find the host's resources.
    AfxSetResourceHandle(host);
    EXPECT_EQ(AfxFindResourceHandle(move, RT_GROUP_CURSOR), host);
    EXPECT_EQ(AfxFindResourceHandle(progress, RT_GROUP_ICON), host);
    EXPECT_EQ(FindResourceString(nullptr, 57345), FindResourceString(host, 57345));
    AfxRemoveResourceModule(host);
    EXPECT_EQ(AfxFindResourceHandle(move, RT_GROUP_CURSOR), library);
    EXPECT_EQ(FindResourceString(nullptr, 57345), nullptr);
    // Removal takes the module out of the general search, but its handle still finds its own
    // strings.
    const WCHAR* title = FindResourceString(host, 57344);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(title)), u"Test Host");
}

TEST(WindowRects, ClientAndWindowRectanglesOfTopLevelAndChildWindows) {
    HWND top = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_POPUP, 100, 50, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND child = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD, 20, 30, 40, 50, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);

    // Right and bottom are position plus size: 100 + 300 = 400 and 50 + 200 = 250. The popup has
    // no border or caption, so its client area has the same size.
    EXPECT_TRUE(CWindowRect(top) == CRect(100, 50, 400, 250)) << "screen coordinates";
    EXPECT_TRUE(CClientRect(top) == CRect(0, 0, 300, 200));
    EXPECT_TRUE(CWindowRect(child) == CRect(20, 30, 60, 80)) << "the parent's coordinates";
    EXPECT_TRUE(CClientRect(child) == CRect(0, 0, 40, 50));

    CWnd* wrapped = CWnd::FromHandle(child);
    EXPECT_TRUE(CWindowRect(wrapped) == CRect(20, 30, 60, 80));
    EXPECT_TRUE(CClientRect(wrapped) == CRect(0, 0, 40, 50));
    // Destroying the top window destroys its child as well.
    DestroyWindow(top);
}

} // namespace
