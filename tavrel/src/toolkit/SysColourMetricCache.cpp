/*
 * Keeps one process-wide snapshot of system colours, scroll bar sizes and cursors, and adds
 * rectangle helpers and a grid-snapping tracker. UpdateSysColourMetricCache fills the snapshot,
 * and readers share it through a const reference, so they see later updates too. The tracker
 * corrects a proposed rectangle in AdjustRect and reports changes through an optional callback.
 */
#include "tavrel/SysColourMetricCache.h"

#include <algorithm>

#include "platform/Resources.h"
#include "tavrel/SystemInfo.h"

IMPLEMENT_DYNAMIC(CSysColourMetricCache, CObject)

CSysColourMetricCache::CSysColourMetricCache() = default;
CSysColourMetricCache::~CSysColourMetricCache() = default;

namespace {

// A cursor of the resource chain (the library's own unless a module ahead has its id).
HCURSOR ChainCursor(UINT id) {
    // The numeric id travels in the pointer itself, as MAKEINTRESOURCE does. The module search
    // uses the group cursor type because that is the resource LoadCursor looks up by name.
    LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
    return LoadCursorA(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}

// A failed load leaves the handle null, so the next Refresh tries again.
void LoadOnce(HCURSOR& cursor, UINT id) {
    if (!cursor)
        cursor = ChainCursor(id);
}

} // namespace

// Colours and metrics are read afresh on each call, since the user can change them while the
// program runs.
void CSysColourMetricCache::Refresh() {
    m_btnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_btnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_btnFace = GetSysColor(COLOR_BTNFACE);
    m_windowFrame = GetSysColor(COLOR_WINDOWFRAME);
    m_window = GetSysColor(COLOR_WINDOW);
    m_windowText = GetSysColor(COLOR_WINDOWTEXT);
    m_highlight = GetSysColor(COLOR_HIGHLIGHT);
    m_highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_scrollBar = GetSysColor(COLOR_SCROLLBAR);
    m_captionText = GetSysColor(COLOR_CAPTIONTEXT);
    m_activeCaption = GetSysColor(COLOR_ACTIVECAPTION);
    m_inactiveCaptionText = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    m_inactiveCaption = GetSysColor(COLOR_INACTIVECAPTION);
    m_vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m_hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m_borderX = m_borderY = SysInfo().IsNewWindowsUI() ? 2 : 1;

    // Cursors live as long as the process: loaded once, never freed.
    if (!m_arrowCursor)
        m_arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    LoadOnce(m_cursor1042, 1042);
    LoadOnce(m_noDropCursor, 4006);
    LoadOnce(m_noEffectHoverCursor, 4011);
    LoadOnce(m_moveCursor, 4012);
    LoadOnce(m_moveAltCursor, 4013);
    LoadOnce(m_copyCursor, 4014);
    LoadOnce(m_copyAltCursor, 4015);
}

HCURSOR CSysColourMetricCache::GetCursorForDropEffect(DWORD effect) const {
    // Bits 16 to 23 are masked off to leave the basic effect, while the flags are tested on the
    // full value. For example, 0x10002 switches on 2 and its 0x10000 bit selects m_moveAltCursor.
    switch (effect & ~0x00FF0000u) {
        case 1:
            return (effect & 0x10000) ? m_copyAltCursor : m_copyCursor;
        case 2:
            return (effect & 0x10000) ? m_moveAltCursor : m_moveCursor;
        case 0:
            return (effect & 0x20000) ? m_noEffectHoverCursor : m_noDropCursor;
        // Combined effects also land here: 3, copy plus move, gets the no-drop cursor.
        default:
            return m_noDropCursor;
    }
}

namespace {
CSysColourMetricCache& TheCache() {
    static CSysColourMetricCache cache;
    return cache;
}
} // namespace

const CSysColourMetricCache& SysColourMetricCache() {
    return TheCache();
}

void UpdateSysColourMetricCache() {
    TheCache().Refresh();
}

// ---- Rectangles

CClientRect::CClientRect(HWND window) {
    ::GetClientRect(window, this);
}

CClientRect::CClientRect(CWnd* window) : CClientRect(window ? window->GetSafeHwnd() : nullptr) {}

CWindowRect::CWindowRect(HWND window) {
    ::GetWindowRect(window, this);
    // Only a child's rectangle is its parent's; an owned top-level window stays on screen.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE));
    // The RECT is converted as two POINTs, from screen coordinates (null) to the parent's client
    // coordinates.
    if (HWND parent = (style & WS_CHILD) ? ::GetParent(window) : nullptr)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(static_cast<RECT*>(this)), 2);
}

CWindowRect::CWindowRect(CWnd* window) : CWindowRect(window ? window->GetSafeHwnd() : nullptr) {}

// ---- The tracker

CRectTrackerEx::CRectTrackerEx() {
    // A hugely negative minimum keeps the size check in AdjustRect from stopping a drag that turns
    // the rectangle inside out.
    m_sizeMin = CSize(-10000, -10000);
}

CRectTrackerEx::~CRectTrackerEx() = default;

void CRectTrackerEx::AdjustGrid(int x, int y) {
    // A step of 1 leaves coordinates unchanged, so zero or negative input turns snapping off for
    // that axis.
    m_gridX = std::max(x, 1);
    m_gridY = std::max(y, 1);
}

void CRectTrackerEx::SetupRectChangeCallback(RectChangeCallback callback, void* context) {
    m_callback = callback;
    m_context = context;
    m_callbackAttached = TRUE;
}

void CRectTrackerEx::DetachRectChangeCallback() {
    // The pointer and context stay stored; only the flag stops the calls until the next setup.
    m_callbackAttached = FALSE;
}

// For non-negative v, a remainder below grid / 2 rounds down and any other rounds up. With grid 8,
// 19 becomes 16 and 20 becomes 24.
int CRectTrackerEx::Snap(int v, int grid) {
    if (grid < 1)
        return v;
    const int r = v % grid;
    if (r == 0)
        return v;
    return r < grid / 2 ? v - r : v - r + grid;
}

void CRectTrackerEx::AdjustRect(int handle, LPRECT rect) {
    if (!rect)
        return;
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    // The minimum is applied by moving the right or bottom edge, whichever handle is dragged. The
    // updated width and height are needed again by the hitMiddle case.
    if (width < m_sizeMin.cx) {
        rect->right = rect->left + m_sizeMin.cx;
        width = m_sizeMin.cx;
    }
    if (height < m_sizeMin.cy) {
        rect->bottom = rect->top + m_sizeMin.cy;
        height = m_sizeMin.cy;
    }
    const auto snapX = [this](LONG& v) { v = Snap(v, m_gridX); };
    const auto snapY = [this](LONG& v) { v = Snap(v, m_gridY); };
    switch (handle) {
        case hitTopLeft:
            snapY(rect->top);
            snapX(rect->left);
            break;
        case hitTopRight:
            snapY(rect->top);
            snapX(rect->right);
            break;
        case hitBottomRight:
        case hitRight:
            snapY(rect->bottom);
            snapX(rect->right);
            break;
        case hitBottomLeft:
        case hitLeft:
            snapY(rect->bottom);
            snapX(rect->left);
            break;
        case hitTop:
            snapY(rect->top);
            break;
        case hitBottom:
            snapY(rect->bottom);
            break;
        // A move snaps only the top-left corner, then rebuilds the other edges from the size taken
        // before snapping, so the size is kept. With grid 8, left 19 and right 49 become 16 and
        // 46.
        case hitMiddle:
            snapX(rect->left);
            snapY(rect->top);
            rect->right = rect->left + width;
            rect->bottom = rect->top + height;
            break;
        default:
            break;
    }
}

void CRectTrackerEx::OnChangedRect(const CRect& oldRect) {
    // The callback receives the previous rectangle and runs before the base class handler; a null
    // callback is skipped even when attached.
    if (m_callbackAttached && m_callback)
        m_callback(oldRect, m_context);
    CRectTracker::OnChangedRect(oldRect);
}
