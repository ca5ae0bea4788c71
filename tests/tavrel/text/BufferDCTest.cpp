/*
 * Checks that CBufferDC collects drawing off screen and copies it to a rectangle of the target,
 * either when it is destroyed or on an explicit BlitToScreen. Inner scopes end the buffer's life
 * before the target is read, because the copy on destruction happens only then. Drawing uses the
 * buffer's own coordinates, with (0, 0) at the rectangle's top left corner.
 */
#include "tavrel/BufferDC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "tavrel/text/support/RasterCanvas.h"

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kWhite = 0xFFFFFF;

void DrawDiagonal(CDC& dc) {
    CPen pen(0 /* solid */, 1, kWhite);
    CPen* previous = dc.SelectObject(&pen);
    dc.MoveTo(0, 0);
    dc.LineTo(199, 99);
    // The old pen goes back first, since a GDI object should not be destroyed while it is selected
    // into a DC.
    dc.SelectObject(previous);
}

TEST(BufferDCTest, ThePictureLandsOnTheTargetAtTheRectangle) {
    RasterCanvas target(400, 200, kRed);
    {
        CBufferDC buffer(&target.Dc(), CRect(100, 50, 300, 150), TRUE);
        DrawDiagonal(buffer);
        // Nothing reaches the target before the copy.
        EXPECT_EQ(target.Pixel(100, 50), PixelOf(kRed));
    }
    const std::vector<DWORD> pixels = target.Pixels();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * 400 + x)]; };
    // The line from (0, 0) to (199, 99) lands from (100, 50), its end point left out: a
    // pixel in each of the 199 columns before it.
    EXPECT_EQ(at(100, 50), PixelOf(kWhite));
    EXPECT_NE(at(299, 149), PixelOf(kWhite));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), PixelOf(kWhite)), 199);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool inside = x >= 100 && x < 300 && y >= 50 && y < 150;
            // The buffer never draws red, so a red pixel inside the rectangle would be one the
            // copy missed, and another colour outside it would be a spill.
            if (!inside)
                ASSERT_EQ(at(x, y), PixelOf(kRed)) << x << ", " << y;
            else
                ASSERT_NE(at(x, y), PixelOf(kRed)) << x << ", " << y;
        }
    }
}

TEST(BufferDCTest, CopiesOnlyWhenAskedOrFlagged) {
    RasterCanvas target(20, 10, kRed);
    const std::vector<DWORD> untouched = target.Pixels();
    { CBufferDC buffer(&target.Dc(), CRect(2, 2, 6, 6), FALSE); }
    EXPECT_EQ(target.Pixels(), untouched);
    {
        CBufferDC buffer(&target.Dc(), CRect(2, 2, 6, 6), TRUE);
        // Cancels the TRUE given to the constructor, leaving the explicit BlitToScreen as the only
        // copy.
        buffer.EnableBlitOnDestruction(FALSE);
        buffer.BlitToScreen();
        // The copy is black (a new bitmap); only a later copy would bring this red.
        CBrush red(kRed);
        CRect all(0, 0, 4, 4);
        buffer.FillRect(&all, &red);
    }
    EXPECT_EQ(target.Pixel(2, 2), 0u);
    EXPECT_EQ(target.Pixel(5, 5), 0u);
    // Right and bottom edges are exclusive: (5, 5) is the last pixel copied and (6, 6) keeps the
    // target's red.
    EXPECT_EQ(target.Pixel(6, 6), PixelOf(kRed));
}

TEST(BufferDCTest, WithoutATargetItDrawsAndCopiesNothing) {
    // The flag is TRUE, so the destructor's path is exercised without a target as well as the
    // explicit copy.
    CBufferDC buffer(nullptr, CRect(0, 0, 50, 40), TRUE);
    EXPECT_NE(buffer.GetSafeHdc(), nullptr);
    DrawDiagonal(buffer);
    buffer.BlitToScreen();
}

} // namespace
