#pragma once

// The few rectangle measures the toolkit's windows use on plain RECTs.

#include "platform/Geometry.h"

inline int Width(const RECT& r) {
    return r.right - r.left;
}

inline int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Right and bottom edges are outside, as everywhere in the window model.
inline bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
