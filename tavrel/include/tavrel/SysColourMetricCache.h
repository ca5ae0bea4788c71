#pragma once

// Shared pieces of the window toolkit: the process-wide cache of the system colours,
// metrics and drag-and-drop cursors that the toolkit's controls paint with, rectangles
// taken from a window, and a rectangle tracker that snaps to a grid.

#include "platform/Object.h"
#include "platform/RectTracker.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

class TAVREL_API CSysColourMetricCache : public CObject {
    DECLARE_DYNAMIC(CSysColourMetricCache)
public:
    // Everything 0 until the first Refresh.
    CSysColourMetricCache();
    ~CSysColourMetricCache() override;

    // Reads the colours and metrics again; loads each cursor that is not loaded yet.
    void Refresh();
    // The cursor for a drop-effect word: 1 copy, 2 move, 0 none; bit 16 asks for the
    // alternative cursor of copy and move, bit 17 for the hover cursor of "none".
    HCURSOR GetCursorForDropEffect(DWORD effect) const;

    COLORREF m_btnShadow = 0;
    COLORREF m_btnHighlight = 0;
    COLORREF m_btnFace = 0;
    COLORREF m_windowFrame = 0;
    COLORREF m_window = 0;
    COLORREF m_windowText = 0;
    COLORREF m_highlight = 0;
    COLORREF m_highlightText = 0;
    COLORREF m_scrollBar = 0;
    COLORREF m_captionText = 0;
    COLORREF m_activeCaption = 0;
    COLORREF m_inactiveCaptionText = 0;
    COLORREF m_inactiveCaption = 0;
    int m_vScrollWidth = 0;
    int m_hScrollHeight = 0;
    int m_borderX = 0;
    int m_borderY = 0;
    HCURSOR m_arrowCursor = nullptr;
    HCURSOR m_cursor1042 = nullptr;
    HCURSOR m_noDropCursor = nullptr;
    HCURSOR m_noEffectHoverCursor = nullptr;
    HCURSOR m_moveCursor = nullptr;
    HCURSOR m_moveAltCursor = nullptr;
    HCURSOR m_copyCursor = nullptr;
    HCURSOR m_copyAltCursor = nullptr;
};

// The process-wide cache, read only; valid after the first UpdateSysColourMetricCache.
TAVREL_API const CSysColourMetricCache& SysColourMetricCache();
// Refreshes the process-wide cache (before painting, and when the system colours change).
TAVREL_API void UpdateSysColourMetricCache();

// A window's client rectangle.
class TAVREL_API CClientRect : public CRect {
public:
    explicit CClientRect(CWnd* window);
    explicit CClientRect(HWND window);
};

// A window's rectangle: in its parent's client coordinates for a child window, in screen
// coordinates for a top-level one.
class TAVREL_API CWindowRect : public CRect {
public:
    explicit CWindowRect(CWnd* window);
    explicit CWindowRect(HWND window);
};

// A rectangle tracker with no minimum size that snaps the dragged edges to a grid and calls
// a callback with the old rectangle on every change.
class TAVREL_API CRectTrackerEx : public CRectTracker {
public:
    using RectChangeCallback = void (*)(CRect oldRect, void* context);

    CRectTrackerEx();
    CRectTrackerEx(const CRectTrackerEx&) = default;
    CRectTrackerEx& operator=(const CRectTrackerEx&) = default;
    ~CRectTrackerEx() override;

    // Grid sizes below 1 are stored as 1: a zero grid would divide by zero.
    void AdjustGrid(int x, int y);
    void SetupRectChangeCallback(RectChangeCallback callback, void* context);
    // Stops the calls; the callback and its context stay stored.
    void DetachRectChangeCallback();

    void AdjustRect(int handle, LPRECT rect) override;
    void OnChangedRect(const CRect& oldRect) override;

    // Snaps v to the nearest multiple of grid, halves upwards, towards zero for negative v.
    static int Snap(int v, int grid);

protected:
    RectChangeCallback m_callback = nullptr;
    void* m_context = nullptr;
    BOOL m_callbackAttached = FALSE;
    int m_gridX = 1;
    int m_gridY = 1;
};
