// Where the framework puts a top-level dialog or sheet: centred on its owner (or on the work
// area when it has none) and kept whole within the work area, so that its caption and first
// fields are on the screen even with no window manager to move it.
#pragma once

#include <algorithm>

#include "platform/SystemInfo.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"

namespace framework {

// The screen less the places bars hold; the whole screen when no work area is known.
inline RECT WorkArea() {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left &&
        work.bottom > work.top)
        area = work;
    return area;
}

// The place nearest (x, y) where a window of that size lies whole in the work area; one
// larger than the area keeps its top left corner in it, where the caption is.
inline POINT KeptInWorkArea(int x, int y, int width, int height) {
    const RECT work = WorkArea();
    x = std::max<int>(std::min<int>(x, work.right - width), work.left);
    y = std::max<int>(std::min<int>(y, work.bottom - height), work.top);
    return POINT{x, y};
}

// A window of that size centred on the owner's window, or on the work area.
inline POINT CentredOn(HWND owner, int width, int height) {
    RECT area = WorkArea();
    if (owner)
        GetWindowRect(owner, &area);
    return KeptInWorkArea(area.left + ((area.right - area.left) - width) / 2,
                          area.top + ((area.bottom - area.top) - height) / 2, width, height);
}

} // namespace framework
