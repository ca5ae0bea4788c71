// Window states and parts read from the styles and rectangles.

#include "user/WindowState.h"

#include "platform/SystemMetrics.h"
#include "user/WindowModel.h"

BOOL IsZoomed(HWND window) {
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE;
}

namespace platform_internal {

LRESULT DefaultHitTest(HWND window, LPARAM point) {
    // The GET_ macros sign-extend each 16-bit half, so a point left of or above the primary
    // monitor keeps its negative coordinates.
    const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    RECT outer;
    if (!GetWindowRect(window, &outer))
        return HTNOWHERE;
    const auto inside = [&p](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    if (!inside(outer))
        return HTNOWHERE;
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT inner{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    if (inside(inner))
        return HTCLIENT;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    if (style & WS_THICKFRAME) {
        const int fx = GetSystemMetrics(SM_CXFRAME);
        const int fy = GetSystemMetrics(SM_CYFRAME);
        const bool left = p.x < outer.left + fx;
        const bool right = p.x >= outer.right - fx;
        const bool top = p.y < outer.top + fy;
        const bool bottom = p.y >= outer.bottom - fy;
        // Corners are settled before plain sides: with fx and fy of 4, a point 2 right of and 3
        // below the outer top left corner has both left and top set and gives HTTOPLEFT.
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    // Must come before the caption test, which takes every remaining point above the client area
    // and so would take the menu bar too.
    if (const RECT bar = user::MenuBarScreenRect(window); inside(bar))
        return HTMENU;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a window
    // with just one of them has no caption.
    if ((style & WS_CAPTION) == WS_CAPTION && p.y < inner.top)
        return HTCAPTION;
    return HTBORDER;
}

} // namespace platform_internal
