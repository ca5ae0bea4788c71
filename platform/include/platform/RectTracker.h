#pragma once

// The framework's rectangle tracker: a rectangle that the user moves or resizes by one of
// its handles. Derived classes correct each new rectangle in AdjustRect and hear of each
// change in OnChangedRect.

#include "platform/Geometry.h"
#include "platform/Types.h"

class CDC;
class CWnd;

class PLATFORM_API CRectTracker {
public:
    // Hit codes of the handles.
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8
    };
    // Styles: where the handles lie (none without either resize style).
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32
    };

    CRectTracker() = default;
    CRectTracker(LPCRECT rect, UINT style) : m_nStyle(style), m_rect(*rect) {}
    CRectTracker(const CRectTracker&) = default;
    CRectTracker& operator=(const CRectTracker&) = default;
    virtual ~CRectTracker();

    // The hit code of a point in the window's client coordinates: a handle (squares of
    // m_nHandleSize at the corners and the middles of the sides, inside or outside the
    // rectangle by the style), else hitMiddle inside the rectangle, else hitNothing.
    int HitTest(CPoint point) const;

    // Drags what lies under point (where the left button went down, in the window's client
    // coordinates) with the window holding the capture, until the button comes up. Every
    // move makes a new rectangle from the one at the start, passes it through AdjustRect
    // and, when it differs, shows it (DrawTrackerRect) and calls OnChangedRect with the
    // one before. Without allowInvert a moved edge stops at the opposite one, and at
    // m_sizeMin from it. TRUE when the button came up on a changed rectangle; FALSE when
    // nothing was hit, nothing changed, or the drag was cancelled (Escape, the right button,
    // the capture lost, the input ended): the rectangle is put back, OnChangedRect hearing
    // of it. The rectangle drawn in clipTo's client area when given (else wnd's).
    BOOL Track(CWnd* wnd, CPoint point, BOOL allowInvert = FALSE, CWnd* clipTo = nullptr);
    // Draws a new rectangle from point by its bottom-right corner, as Track drags.
    BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);

    // Called with every new rectangle while a handle is dragged: may correct it in place.
    virtual void AdjustRect(int handle, LPRECT rect);
    // Called after each change, with the rectangle before it.
    virtual void OnChangedRect(const CRect& oldRect);
    // Shows the rectangle being dragged (in wnd's client coordinates) inverted in dc, so
    // that showing it again takes it away.
    virtual void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd);

    UINT m_nStyle = 0;
    CRect m_rect;
    CSize m_sizeMin;
    int m_nHandleSize = 6;
};
