/*
 * Plain copyable holders for coordinates, extents, edges and 16-bit components, with the
 * arithmetic done inline; reading, writing and rectangle normalisation are only declared here. The
 * rectangle ties the first two types together: it is built from a point and a size, stores four
 * edges, and derives sizes and corners from them on request. Inequality is defined through
 * equality in each type that compares, so a new field needs adding to one comparison only. No
 * setter or constructor checks its arguments, so negative sizes and reversed edges are kept as
 * given.
 */
#pragma once

// The Zel Platform's small value types. They write themselves to a data sink as plain
// values in field order (no tag, version or count) and read themselves back the same
// way; a read stops at the first value that cannot be read.

#include <cstdint>

#include "ostrel/Export.h"
#include "ostrel/Interfaces.h"

class OSTREL_API zelPoint {
public:
    zelPoint() : x(0), y(0) {}
    zelPoint(int x_, int y_) : x(x_), y(y_) {}
    zelPoint(const zelPoint& other) = default;
    zelPoint& operator=(const zelPoint& other) = default;
    bool operator==(const zelPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const zelPoint& other) const { return !(*this == other); }
    // Gives the same state as the default constructor; an emptied point cannot be told from one
    // set to (0, 0).
    void Empty() { x = y = 0; }
    bool Write(IZELDataSink* sink) const;
    bool Read(IZELDataSource* source);

    std::int32_t x;
    std::int32_t y;
};

class OSTREL_API zelSize {
public:
    zelSize() : width(0), height(0) {}
    zelSize(int width_, int height_) : width(width_), height(height_) {}
    zelSize(const zelSize& other) = default;
    zelSize& operator=(const zelSize& other) = default;
    bool operator==(const zelSize& other) const {
        return width == other.width && height == other.height;
    }
    bool operator!=(const zelSize& other) const { return !(*this == other); }
    void Set(int width_, int height_) {
        width = width_;
        height = height_;
    }
    bool Write(IZELDataSink* sink) const;
    bool Read(IZELDataSource* source);

    std::int32_t width;
    std::int32_t height;
};

// A rectangle; right and bottom lie outside it.
class OSTREL_API zelRect {
public:
    zelRect() : left(0), top(0), right(0), bottom(0) {}
    zelRect(int left_, int top_, int right_, int bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_) {}
    // The members have no initial values on entry; this relies on Set assigning all four edges.
    zelRect(const zelPoint& topLeft, const zelSize& size) { Set(topLeft, size); }
    zelRect(const zelRect& other) = default;
    zelRect& operator=(const zelRect& other) = default;
    // Compares edges, not area: (0, 0, 0, 0) and (5, 5, 5, 5) both have zero size but are unequal.
    bool operator==(const zelRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const zelRect& other) const { return !(*this == other); }

    void Set(int left_, int top_, int right_, int bottom_) {
        left = left_;
        top = top_;
        right = right_;
        bottom = bottom_;
    }
    // Turns an extent into outer edges: point (10, 20) with size 3 by 5 gives right 13 and bottom
    // 25. Each sum must fit in an int.
    void Set(const zelPoint& topLeft, const zelSize& size) {
        left = topLeft.x;
        top = topLeft.y;
        right = topLeft.x + size.width;
        bottom = topLeft.y + size.height;
    }
    void Empty() { left = top = right = bottom = 0; }
    // The inverse of Set from a point and a size. Reversed edges give negative results: left 13
    // and right 10 make a width of -3.
    zelSize GetSize() const { return zelSize(right - left, bottom - top); }
    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    zelPoint GetTopLeft() const { return zelPoint(left, top); }
    // Corners that use right or bottom are edge positions, so IsInside rejects them.
    zelPoint GetTopRight() const { return zelPoint(right, top); }
    zelPoint GetBottomLeft() const { return zelPoint(left, bottom); }
    zelPoint GetBottomRight() const { return zelPoint(right, bottom); }
    // Moves opposite edges by the same amount, which keeps width and height unchanged.
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // With left 10 and right 13, x may be 10, 11 or 12. A rectangle with equal or reversed edges
    // on either axis contains no point.
    bool IsInside(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool IsInside(const zelPoint& point) const { return IsInside(point.x, point.y); }
    void Normalise();
    bool Write(IZELDataSink* sink) const;
    bool Read(IZELDataSource* source);

    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Four 16-bit components; a default colour is (0, 0, 0, 65535).
class OSTREL_API zelColour {
public:
    zelColour() : first(0), second(0), third(0), fourth(65535) {}
    zelColour(unsigned short first_, unsigned short second_, unsigned short third_,
              unsigned short fourth_)
        : first(first_), second(second_), third(third_), fourth(fourth_) {}
    zelColour(const zelColour& other) = default;
    zelColour& operator=(const zelColour& other) = default;
    bool operator==(const zelColour& other) const {
        return first == other.first && second == other.second && third == other.third &&
               fourth == other.fourth;
    }
    bool operator!=(const zelColour& other) const { return !(*this == other); }
    // Leaves the fourth component as it is.
    void Set(unsigned short first_, unsigned short second_, unsigned short third_) {
        first = first_;
        second = second_;
        third = third_;
    }
    void Set(unsigned short first_, unsigned short second_, unsigned short third_,
             unsigned short fourth_) {
        // The three-value overload keeps the old fourth component, so it is assigned separately
        // afterwards.
        Set(first_, second_, third_);
        fourth = fourth_;
    }
    bool Write(IZELDataSink* sink) const;
    bool Read(IZELDataSource* source);

    std::uint16_t first;
    std::uint16_t second;
    std::uint16_t third;
    std::uint16_t fourth;
};

class OSTREL_API zelDebugSeq {
public:
    // Copies both words; the implicit copy constructor does the same.
    zelDebugSeq& operator=(const zelDebugSeq& other) {
        m_words[0] = other.m_words[0];
        m_words[1] = other.m_words[1];
        return *this;
    }

private:
    // The initialiser makes a default-constructed object start with both words zero, as no
    // constructor is declared.
    std::uint32_t m_words[2] = {0, 0};
};
