#pragma once

// The framework's rectangle tracker: a rectangle that the user moves or resizes by one of
// its handles. Derived classes correct each new rectangle in AdjustRect and hear of each
// change in OnChangedRect.

#include "platform/Geometry.h"
#include "platform/Types.h"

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

    CRectTracker() = default;
    CRectTracker(LPCRECT rect, UINT style) : m_nStyle(style), m_rect(*rect) {}
    CRectTracker(const CRectTracker&) = default;
    CRectTracker& operator=(const CRectTracker&) = default;
    virtual ~CRectTracker();

    // Called with every new rectangle while a handle is dragged: may correct it in place.
    virtual void AdjustRect(int handle, LPRECT rect);
    // Called after each change, with the rectangle before it.
    virtual void OnChangedRect(const CRect& oldRect);

    UINT m_nStyle = 0;
    CRect m_rect;
    CSize m_sizeMin;
    int m_nHandleSize = 6;
};
