#pragma once

#include "platform/Window.h"

namespace platform_internal {

// What part of the window a point of the screen (packed as WM_NCHITTEST's lParam) is on:
// the client area, a sizing border of a WS_THICKFRAME window (SM_CXFRAME wide; corners
// where two meet), the caption, any other border, or nowhere.
LRESULT DefaultHitTest(HWND window, LPARAM point);

} // namespace platform_internal
