/*
 * Lets the user move or resize a rectangle with the mouse, or draw a new one, with a focus outline
 * as feedback. Track finds the grabbed part with HitTest, TrackRubberBand starts from an empty
 * rectangle, and both run the same modal loop, TrackHandle. The loop captures the mouse, derives
 * each rectangle from the starting one and the pointer's distance from the press, and passes it
 * through AdjustRect before storing it in m_rect and calling OnChangedRect. A cancel puts the
 * starting rectangle back.
 */
#include "platform/RectTracker.h"

#include <algorithm>

#include "platform/Dc.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "user/LocalLoop.h"

namespace {

// Tracking with allowInvert can leave left beyond right or top beyond bottom in m_rect, so it is
// put in order before hit tests and drawing.
CRect Normalized(const RECT& r) {
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// The right and bottom edges are outside, as is usual for a RECT, so squares that touch do not
// both claim a point.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Which edges a handle moves: left, top, right, bottom.
struct Edges {
    bool left, top, right, bottom;
};

Edges EdgesOf(int handle) {
    switch (handle) {
        case CRectTracker::hitTopLeft:
            return {true, true, false, false};
        case CRectTracker::hitTopRight:
            return {false, true, true, false};
        case CRectTracker::hitBottomRight:
            return {false, false, true, true};
        case CRectTracker::hitBottomLeft:
            return {true, false, false, true};
        case CRectTracker::hitTop:
            return {false, true, false, false};
        case CRectTracker::hitRight:
            return {false, false, true, false};
        case CRectTracker::hitBottom:
            return {false, false, false, true};
        case CRectTracker::hitLeft:
            return {true, false, false, false};
        default:
            // The middle, or any other value, moves all four edges, which shifts the rectangle
            // without changing its size.
            return {true, true, true, true};
    }
}

} // namespace

CRectTracker::~CRectTracker() = default;

// The plain tracker takes every rectangle as it comes.
void CRectTracker::AdjustRect(int /*handle*/, LPRECT /*rect*/) {}

void CRectTracker::OnChangedRect(const CRect& /*oldRect*/) {}

void CRectTracker::DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd) {
    if (!rect || !dc)
        return;
    CRect shown = Normalized(*rect);
    if (clipTo && wnd && clipTo != wnd)
        ::MapWindowPoints(wnd->GetSafeHwnd(), clipTo->GetSafeHwnd(),
                          reinterpret_cast<POINT*>(static_cast<RECT*>(&shown)), 2);
    // DrawFocusRect inverts pixels, so a second call with the same rectangle takes the outline
    // away. TrackHandle relies on this, and an override has to keep that property.
    dc->DrawFocusRect(&shown);
}

namespace {

// The square of a handle (hitTopLeft to hitLeft).
CRect HandleRect(const CRectTracker& tracker, int handle) {
    const CRect r = Normalized(tracker.m_rect);
    const int size = tracker.m_nHandleSize;
    // Inside, a handle's square starts at the edge; outside, it ends there.
    const bool outside = (tracker.m_nStyle & CRectTracker::resizeOutside) != 0;
    // With edges at 10 and 50 and a size of 8, the inside squares span 10 to 18 and 42 to 50, and
    // the outside ones 2 to 10 and 50 to 58.
    const int leftX = outside ? r.left - size : r.left;
    const int rightX = outside ? r.right : r.right - size;
    const int topY = outside ? r.top - size : r.top;
    const int bottomY = outside ? r.bottom : r.bottom - size;
    // Centres the square on the edge: for the same numbers (10 + 50 - 8) / 2 = 26, so it spans 26
    // to 34 around 30.
    const int midX = (r.left + r.right - size) / 2;
    const int midY = (r.top + r.bottom - size) / 2;
    POINT at{0, 0};
    switch (handle) {
        case CRectTracker::hitTopLeft:
            at = {leftX, topY};
            break;
        case CRectTracker::hitTopRight:
            at = {rightX, topY};
            break;
        case CRectTracker::hitBottomRight:
            at = {rightX, bottomY};
            break;
        case CRectTracker::hitBottomLeft:
            at = {leftX, bottomY};
            break;
        case CRectTracker::hitTop:
            at = {midX, topY};
            break;
        case CRectTracker::hitRight:
            at = {rightX, midY};
            break;
        case CRectTracker::hitBottom:
            at = {midX, bottomY};
            break;
        case CRectTracker::hitLeft:
            at = {leftX, midY};
            break;
        default:
            return CRect();
    }
    return CRect(at, CSize(size, size));
}

} // namespace

// Handles are tried before the body, since inside squares overlap it and outside ones lie beyond
// it. On a small rectangle where squares overlap, the lowest handle number wins. Without a resize
// style the result is only hitMiddle or hitNothing.
int CRectTracker::HitTest(CPoint point) const {
    if (m_nStyle & (resizeInside | resizeOutside))
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle)
            if (Contains(HandleRect(*this, handle), point))
                return handle;
    return Contains(Normalized(m_rect), point) ? hitMiddle : hitNothing;
}

namespace {

// The loop of Track and TrackRubberBand.
BOOL TrackHandle(CRectTracker& tracker, int handle, CWnd* wnd, CPoint point, bool allowInvert,
                 CWnd* clipTo) {
    const HWND window = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!window || !::IsWindow(window))
        return FALSE;
    // Kept for the whole drag: it is the base of every new rectangle, what a cancel restores, and
    // what the result is compared with.
    const CRect start = tracker.m_rect;
    const Edges moves = EdgesOf(handle);
    ::SetCapture(window);
    // The outline lies over the window's children, so it is drawn with a context that does
    // not leave them out and shows on the display as it is released: one for each change,
    // taking the old outline away and drawing the new one together.
    CWnd* const drawnOn = clipTo ? clipTo : wnd;
    bool shown = false;
    CRect drawn;
    auto redraw = [&](const CRect* next) {
        const HWND on = drawnOn->GetSafeHwnd();
        HDC context = ::GetDCEx(on, nullptr, DCX_CACHE);
        if (!context)
            return;
        CDC dc;
        dc.Attach(context);
        // The old outline is erased by drawing exactly what was drawn before, so the rectangle is
        // remembered in drawn and not read from m_rect, which has already changed.
        if (shown)
            tracker.DrawTrackerRect(&drawn, clipTo, &dc, wnd);
        shown = next != nullptr;
        if (next) {
            drawn = *next;
            tracker.DrawTrackerRect(&drawn, clipTo, &dc, wnd);
        }
        // The context came from GetDCEx and goes back through ReleaseDC, so the CDC must let go of
        // it before its destructor runs.
        dc.Detach();
        ::ReleaseDC(on, context);
    };
    auto hide = [&] {
        if (shown)
            redraw(nullptr);
    };

    // The rectangle for the pointer at p: the moved edges follow it from where it started.
    auto rectangleAt = [&](POINT p) {
        // The distance is measured from the press and not from the last event, so clamping does
        // not add up and the edge returns with the pointer.
        const int dx = p.x - point.x;
        const int dy = p.y - point.y;
        CRect r = start;
        if (moves.left)
            r.left += dx;
        if (moves.right)
            r.right += dx;
        if (moves.top)
            r.top += dy;
        if (moves.bottom)
            r.bottom += dy;
        // No resize handle moves both left and right, so both together mean a plain move, which
        // needs no minimum size.
        const bool resizing = !(moves.left && moves.right);
        if (!allowInvert && resizing) {
            const int minWidth = std::max<int>(tracker.m_sizeMin.cx, 0);
            const int minHeight = std::max<int>(tracker.m_sizeMin.cy, 0);
            // The moved edge is held back, never the opposite one. With the right edge at 50 and a
            // minimum width of 10, dragging the left edge to 45 leaves it at 40.
            if (moves.left)
                r.left = std::min<LONG>(r.left, r.right - minWidth);
            if (moves.right)
                r.right = std::max<LONG>(r.right, r.left + minWidth);
            if (moves.top)
                r.top = std::min<LONG>(r.top, r.bottom - minHeight);
            if (moves.bottom)
                r.bottom = std::max<LONG>(r.bottom, r.top + minHeight);
        }
        return r;
    };

    bool accepted = false;
    const LOCAL_LOOP_REQUEST request{LocalLoopKind::Tracker, window};
    for (bool done = false; !done;) {
        // If another window has taken the capture, the drag ends as a cancel.
        if (::GetCapture() != window)
            break;
        MSG msg{};
        INT_PTR answer = 0;
        const user::LoopStep step = user::NextLoopInput(request, &msg, &answer);
        if (step == user::LoopStep::Cancelled)
            break;
        if (step == user::LoopStep::Answer) {
            // A non-zero answer accepts the rectangle as it is at that moment, zero cancels.
            accepted = answer != 0;
            break;
        }
        switch (msg.message) {
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE: {
                // The message's point is in screen coordinates, while the rectangle and the
                // starting point belong to the window's client area.
                POINT p = msg.pt;
                ::ScreenToClient(window, &p);
                CRect r = rectangleAt(p);
                tracker.AdjustRect(handle, &r);
                // Only a real change is drawn and reported, so no outline appears until the
                // pointer has moved the rectangle. m_rect is new before OnChangedRect runs, and
                // the old value is passed along.
                if (r != tracker.m_rect) {
                    const CRect old = tracker.m_rect;
                    tracker.m_rect = r;
                    redraw(&r);
                    tracker.OnChangedRect(old);
                }
                // The release is handled like a last move first, so the final position counts even
                // if no move message came before it.
                if (msg.message == WM_LBUTTONUP) {
                    accepted = true;
                    done = true;
                }
                break;
            }
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE)
                    done = true;
                break;
            case WM_RBUTTONDOWN:
                done = true;
                break;
            default:
                // Other input is the tracker's to ignore; anything else (painting, timers
                // from a display's source) goes on to its window.
                if (!(msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) &&
                    !(msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
                    ::DispatchMessageA(&msg);
                break;
        }
    }
    hide();
    // Released only if it is still this window's, so a capture that someone else has taken is left
    // alone.
    if (::GetCapture() == window)
        ::ReleaseCapture();
    if (!accepted) {
        // OnChangedRect is called for the way back too, so a subclass that follows the rectangle
        // ends up with the restored one.
        if (tracker.m_rect != start) {
            const CRect old = tracker.m_rect;
            tracker.m_rect = start;
            tracker.OnChangedRect(old);
        }
        return FALSE;
    }
    // A press and release without a change returns FALSE, just as a cancel does.
    return tracker.m_rect != start ? TRUE : FALSE;
}

} // namespace

BOOL CRectTracker::Track(CWnd* wnd, CPoint point, BOOL allowInvert, CWnd* clipTo) {
    const int handle = HitTest(point);
    if (handle == hitNothing)
        return FALSE;
    return TrackHandle(*this, handle, wnd, point, allowInvert != FALSE, clipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert) {
    // The new rectangle is empty at the press point and grows by its bottom right corner. Dragging
    // up or left works only with allowInvert, and m_rect is then left inverted on return. After a
    // cancel it is the empty rectangle at that point, not the value it had before.
    m_rect = CRect(point.x, point.y, point.x, point.y);
    return TrackHandle(*this, hitBottomRight, wnd, point, allowInvert != FALSE, nullptr);
}
