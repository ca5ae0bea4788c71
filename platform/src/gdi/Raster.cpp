// Lines, outlines and fills into the selected bitmap, in device coordinates. Nothing is
// smoothed: a line leaves out its end point, a fill its right and bottom edges.

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "GdiObjects.h"

namespace gdi {
namespace {

// Draws into a bitmap's pixel memory, directly where whole pixels are enough and through cairo for
// rounded rectangles and polygon interiors. Each entry point gets its bitmap from Target, which
// flushes pending cairo output first, and ends its drawing with MarkDirty. Both ways share the
// same memory, so that order keeps them from missing each other's work. Colours become 0x00RRGGBB:
// RGB(255, 128, 0) gives 0xFF8000. Coordinates are clipped as LONGLONG before any direct write.
std::uint32_t Pixel(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The bitmap to draw into, null for the stock one (a new context's: nothing is drawn).
BitmapObject* Target(DcObject& dc) {
    BitmapObject* bitmap = dc.state.bitmap;
    if (bitmap->stock)
        return nullptr;
    FlushSurface(*bitmap);
    return bitmap;
}

// Points outside the bitmap are dropped. Rows follow each other without padding: in a bitmap 10
// wide, (3, 2) is element 23.
void Put(BitmapObject& b, LONGLONG x, LONGLONG y, std::uint32_t pixel) {
    if (x >= 0 && y >= 0 && x < b.width && y < b.height)
        b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)] =
            pixel;
}

void Block(BitmapObject& b, LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom,
           std::uint32_t pixel) {
    FillPixels(b, left, top, right, bottom, pixel);
}

// A pen's dot at a point of its path: a square of its width centred there.
void Dot(BitmapObject& b, LONGLONG x, LONGLONG y, int width, std::uint32_t pixel) {
    if (width <= 1) {
        Put(b, x, y, pixel);
        return;
    }
    // An even width reaches one pixel further right and down: width 4 at x = 10 gives before = 1
    // and fills columns 9 to 12.
    LONGLONG before = (width - 1) / 2;
    Block(b, x - before, y - before, x - before + width, y - before + width, pixel);
}

// Bresenham from one point towards the other, without the end point.
void Line(BitmapObject& b, const PenObject& pen, POINT from, POINT to) {
    if (pen.style == PS_NULL)
        return;
    std::uint32_t pixel = Pixel(pen.color);
    LONGLONG x = from.x;
    LONGLONG y = from.y;
    // Widened before subtracting, since two ends far apart could overflow a LONG. dy is kept
    // negative, as the error terms below expect.
    LONGLONG dx = std::llabs(LONGLONG{to.x} - from.x);
    LONGLONG dy = -std::llabs(LONGLONG{to.y} - from.y);
    int sx = from.x < to.x ? 1 : -1;
    int sy = from.y < to.y ? 1 : -1;
    LONGLONG error = dx + dy;
    // A line far longer than the bitmap's sides (its ends far outside) is sampled at as
    // many points as the bitmap could show rather than walked step by step, so that no
    // coordinate makes a call slow.
    LONGLONG steps = std::max(dx, -dy);
    // In a 100 by 50 bitmap with a pen of width 1, a line of up to 604 steps is walked and a
    // longer one is sampled at 600 points.
    if (steps > 4LL * (b.width + b.height) + 4LL * pen.width) {
        LONGLONG samples = 4LL * (b.width + b.height);
        for (LONGLONG i = 0; i < samples; ++i) {
            // t stops one sample short of 1, so the end point is left out here too.
            double t = static_cast<double>(i) / static_cast<double>(samples);
            Dot(b, static_cast<LONGLONG>(from.x + t * (LONGLONG{to.x} - from.x)),
                static_cast<LONGLONG>(from.y + t * (LONGLONG{to.y} - from.y)), pen.width, pixel);
        }
        return;
    }
    bool dashed = pen.width <= 1 && (pen.style == PS_DOT || pen.style == PS_DASH);
    // A dot pen draws every second step; a dash pen draws steps 0 to 5 of each 8 and skips 6 and
    // 7. The count starts again with each line.
    int on = pen.style == PS_DOT ? 1 : 6;
    int period = pen.style == PS_DOT ? 2 : 8;
    for (LONGLONG step = 0; step < steps; ++step) {
        if (!dashed || step % period < on)
            Dot(b, x, y, pen.width, pixel);
        // Both tests use the value from before either correction, so one step can move diagonally.
        // From (0, 0) to (4, 2), the dots are (0, 0), (1, 1), (2, 1) and (3, 2).
        LONGLONG twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// The caller must destroy the context returned; null means that the bitmap has no surface.
cairo_t* Cairo(BitmapObject& b) {
    cairo_surface_t* surface = SurfaceOf(b);
    if (!surface)
        return nullptr;
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

void SetColour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

} // namespace

void FillPixels(BitmapObject& b, LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom,
                std::uint32_t pixel) {
    left = std::max<LONGLONG>(left, 0);
    top = std::max<LONGLONG>(top, 0);
    right = std::min<LONGLONG>(right, b.width);
    bottom = std::min<LONGLONG>(bottom, b.height);
    // A box wholly beside the bitmap, say from 120 in one 100 wide, would otherwise turn a
    // negative width into a huge unsigned count. An empty height needs no test, as the loop does
    // not run.
    if (right <= left)
        return;
    // The C library's wide fill stores far more per step than a loop over the pixels.
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
    const auto count = static_cast<size_t>(right - left);
    for (LONGLONG y = top; y < bottom; ++y)
        std::wmemset(reinterpret_cast<wchar_t*>(b.pixels.data() + y * b.width + left),
                     static_cast<wchar_t>(pixel), count);
}

// Made on first use and kept in the bitmap. The surface wraps the pixels without copying them, so
// their storage must not move while it exists.
cairo_surface_t* SurfaceOf(BitmapObject& b) {
    if (!b.surface && !b.pixels.empty()) {
        b.surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.pixels.data()),
                                                CAIRO_FORMAT_RGB24, b.width, b.height, b.width * 4);
        // Cairo reports failure with a surface in an error state, not with null. Dropping it gives
        // callers null and lets a later call try again.
        if (cairo_surface_status(b.surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(b.surface);
            b.surface = nullptr;
        }
    }
    return b.surface;
}

// Needed before pixels are read or written directly, as cairo may still hold drawing back.
void FlushSurface(BitmapObject& b) {
    if (b.surface)
        cairo_surface_flush(b.surface);
}

// Needed after direct writes, so that cairo does not go on using what it knew of the old pixels.
void MarkDirty(BitmapObject& b) {
    if (b.surface)
        cairo_surface_mark_dirty(b.surface);
}

void RasterLine(DcObject& dc, POINT from, POINT to) {
    if (BitmapObject* b = Target(dc)) {
        Line(*b, *dc.state.pen, from, to);
        MarkDirty(*b);
    }
}

void RasterFill(DcObject& dc, RECT r, COLORREF color) {
    if (BitmapObject* b = Target(dc)) {
        Block(*b, r.left, r.top, r.right, r.bottom, Pixel(color));
        MarkDirty(*b);
    }
}

void RasterRectangle(DcObject& dc, RECT r) {
    BitmapObject* b = Target(dc);
    if (!b || r.right <= r.left || r.bottom <= r.top)
        return;
    const BrushObject& brush = *dc.state.brush;
    const PenObject& pen = *dc.state.pen;
    // The fill covers the whole rectangle, so it must come before the outline drawn over it.
    if (!brush.hollow)
        Block(*b, r.left, r.top, r.right, r.bottom, Pixel(brush.color));
    if (pen.style != PS_NULL) {
        // The outline lies inside the rectangle, as wide as the pen.
        LONGLONG w = std::min<LONGLONG>(pen.width, std::min(r.right - r.left, r.bottom - r.top));
        std::uint32_t p = Pixel(pen.color);
        // The bars overlap at the corners, all in one colour. A pen of 5 on a rectangle 3 high
        // gives w = 3, so no bar leaves the rectangle.
        Block(*b, r.left, r.top, r.right, r.top + w, p);
        Block(*b, r.left, r.bottom - w, r.right, r.bottom, p);
        Block(*b, r.left, r.top, r.left + w, r.bottom, p);
        Block(*b, r.right - w, r.top, r.right, r.bottom, p);
    }
    MarkDirty(*b);
}

void RasterRoundRect(DcObject& dc, RECT r, int width, int height) {
    BitmapObject* b = Target(dc);
    if (!b || r.right <= r.left || r.bottom <= r.top)
        return;
    cairo_t* cr = Cairo(*b);
    if (!cr)
        return;
    // The sizes given are whole ellipse diameters. On a rectangle 20 wide, a width of 50 is cut
    // from a radius of 25 to 10, so that opposite corners meet without crossing.
    double rx = std::min(width / 2.0, (r.right - r.left) / 2.0);
    double ry = std::min(height / 2.0, (r.bottom - r.top) / 2.0);
    auto path = [&](double inset) {
        double left = r.left + inset;
        double top = r.top + inset;
        double right = r.right - inset;
        double bottom = r.bottom - inset;
        cairo_new_path(cr);
        // Scaling by a zero radius would put the cairo context into an error state, so square
        // corners take a plain rectangle.
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            return;
        }
        auto corner = [&](double cx, double cy, double from, double to) {
            // The scale turns a unit circle into the corner's ellipse. Restoring before the stroke
            // keeps the pen equally wide all round.
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, from, to);
            cairo_restore(cr);
        };
        const double pi = 3.14159265358979323846;
        // Clockwise from the top right, with y pointing down. Cairo joins each arc to the end of
        // the one before, which draws the straight sides.
        corner(right - rx, top + ry, -pi / 2, 0);
        corner(right - rx, bottom - ry, 0, pi / 2);
        corner(left + rx, bottom - ry, pi / 2, pi);
        corner(left + rx, top + ry, pi, 3 * pi / 2);
        cairo_close_path(cr);
    };
    if (!dc.state.brush->hollow) {
        path(0);
        SetColour(cr, dc.state.brush->color);
        cairo_fill(cr);
    }
    const PenObject& pen = *dc.state.pen;
    if (pen.style != PS_NULL) {
        // Filling used up the path, so it is built again. A stroke is centred on its path: a pen
        // of 4 inset by 2 covers the 4 pixels inside the edge.
        path(pen.width / 2.0);
        cairo_set_line_width(cr, pen.width);
        SetColour(cr, pen.color);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    MarkDirty(*b);
}

// With a brush that is not hollow, points must not be empty, as the path starts at the first one.
void RasterPolygon(DcObject& dc, const std::vector<POINT>& points) {
    BitmapObject* b = Target(dc);
    if (!b)
        return;
    if (!dc.state.brush->hollow) {
        if (cairo_t* cr = Cairo(*b)) {
            // Areas enclosed twice stay unfilled, such as the middle of a five-pointed star drawn
            // in one stroke.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_move_to(cr, points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i)
                cairo_line_to(cr, points[i].x, points[i].y);
            cairo_close_path(cr);
            SetColour(cr, dc.state.brush->color);
            cairo_fill(cr);
            cairo_destroy(cr);
            // The edges below are written straight into the pixels, so the fill must have landed
            // before them.
            FlushSurface(*b);
        }
    }
    // The modulo closes the outline: three points give edges 0-1, 1-2 and 2-0. Each edge leaves
    // out its end point, which the next one starts with.
    for (size_t i = 0; i < points.size(); ++i)
        Line(*b, *dc.state.pen, points[i], points[(i + 1) % points.size()]);
    MarkDirty(*b);
}

// Inverting the same frame twice restores the pixels.
void RasterInvertDottedFrame(DcObject& dc, RECT r) {
    BitmapObject* b = Target(dc);
    if (!b || r.right <= r.left || r.bottom <= r.top)
        return;
    // The dots start at the frame's own corner, so a frame looks the same in a window's
    // image and in any bitmap the window is rendered into, whatever their offsets.
    auto invert = [b, r](LONGLONG x, LONGLONG y) {
        // With a corner at (3, 5), pixels (3, 5) and (5, 5) are inverted and (4, 5) is not.
        if ((x - r.left + y - r.top) % 2 == 0 && x >= 0 && y >= 0 && x < b->width && y < b->height)
            b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) +
                      static_cast<size_t>(x)] ^= 0xFFFFFFu;
    };
    // Each pixel of the outline once, so that a thin rectangle is not inverted back.
    const LONGLONG left = r.left, top = r.top, right = r.right - 1, bottom = r.bottom - 1;
    for (LONGLONG x = left; x <= right; ++x) {
        invert(x, top);
        if (bottom > top)
            invert(x, bottom);
    }
    // The rows above already hold the corners, so the columns leave them out.
    for (LONGLONG y = top + 1; y < bottom; ++y) {
        invert(left, y);
        if (right > left)
            invert(right, y);
    }
    MarkDirty(*b);
}

void RasterPatInvert(DcObject& dc, RECT r, const BrushObject& brush) {
    BitmapObject* b = Target(dc);
    if (!b || brush.hollow)
        return;
    const LONGLONG left = std::max<LONGLONG>(r.left, 0);
    const LONGLONG top = std::max<LONGLONG>(r.top, 0);
    const LONGLONG right = std::min<LONGLONG>(r.right, b->width);
    const LONGLONG bottom = std::min<LONGLONG>(r.bottom, b->height);
    const std::uint32_t solid = Pixel(brush.color);
    for (LONGLONG y = top; y < bottom; ++y)
        for (LONGLONG x = left; x < right; ++x) {
            // The halftone checkerboard counts from the bitmap's origin, not the rectangle's, so
            // neighbouring rectangles continue one pattern. It ignores the brush's colour, and a 0
            // leaves the pixel as it was.
            std::uint32_t pattern = brush.halftone ? ((x + y) % 2 == 0 ? 0xFFFFFFu : 0u) : solid;
            b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) +
                      static_cast<size_t>(x)] ^= pattern;
        }
    MarkDirty(*b);
}

} // namespace gdi
