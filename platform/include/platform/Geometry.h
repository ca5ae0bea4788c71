/*
 * Sizes, points and rectangles pass between C-style calls and class code without conversion work,
 * because the classes add only constructors, comparisons and pointer conversions to the plain
 * structures, with no fields or virtual functions. Default construction zeroes every field,
 * whereas a bare structure declared locally starts uninitialised. MulDiv stands apart and shares
 * nothing with them.
 */
#pragma once

// The framework's geometry value types over the Win32 structures.

#include "platform/Types.h"

struct SIZE {
    LONG cx;
    LONG cy;
};
struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// number * numerator / denominator in 64 bits, to the nearest integer with halves away
// from zero; -1 when the denominator is 0 or the result does not fit in 32 bits.
inline int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long d = denominator;
    // The sign is set aside so that adding half the divisor rounds magnitudes: -7 * 1 / 2 gives (7
    // + 1) / 2 = 4, returned as -4.
    bool negative = (product < 0) != (d < 0);
    unsigned long long p = product < 0 ? 0ull - static_cast<unsigned long long>(product)
                                       : static_cast<unsigned long long>(product);
    unsigned long long q =
        d < 0 ? 0ull - static_cast<unsigned long long>(d) : static_cast<unsigned long long>(d);
    unsigned long long r = (p + q / 2) / q;
    // A negative result may reach 2^31, one more than a positive one. A true quotient of -1 looks
    // the same as failure.
    if (r > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return -1;
    return negative ? static_cast<int>(0ll - static_cast<long long>(r)) : static_cast<int>(r);
}

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT p) : POINT(p) {}
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // Nothing is normalised: a negative size leaves right below left or bottom above top.
    CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    bool operator==(const RECT& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
    // The pointer is to this object itself, so a callee's writes change it.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
