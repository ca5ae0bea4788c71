/*
 * Checks the bitmap cache against tiny bitmaps held in memory, then checks how CDib loads and
 * streams the same resources. The fixture keeps one resource module on the chain for the whole
 * suite. The cache is shared by the tests, so what one test loads is still there for the next, and
 * SizesLoadOnlyWhenAskedTo has to run before anything else loads kSquare. Results are read back as
 * canvas pixels or as the bytes CDib writes.
 */
#include "tavrel/BitmapDrawCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Resources.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Dib.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/text/support/RasterCanvas.h"

namespace {

// Ids of this test's own module, used by no other test (the cache lives as long as the
// process).
constexpr UINT kColumn = 31701; // 1 x 2: red over blue
constexpr UINT kSquare = 31702; // 2 x 2
constexpr UINT kLate = 31703;   // in a module that joins the chain later
constexpr UINT kMissing = 31799;

// Pixels are 0xRRGGBB, row by row from the top: kSquare has 0x010203 and 0x040506 above 0x070809
// and 0x0A0B0C.
constexpr DWORD kColumnPixels[] = {0xFF0000, 0x0000FF};
constexpr DWORD kSquarePixels[] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
constexpr RESOURCE_BITMAP kBitmaps[] = {
    {kColumn, 1, 2, kColumnPixels},
    {kSquare, 2, 2, kSquarePixels},
};
constexpr RESOURCE_BITMAP kLateBitmaps[] = {{kLate, 2, 2, kSquarePixels}};

// The closing 2 counts the rows of kBitmaps and has to change with them.
const RESOURCE_MODULE_DATA kModule = {"bitmap-cache-test", nullptr, 0, nullptr, 0, kBitmaps, 2};
const RESOURCE_MODULE_DATA kLateModule = {"bitmap-cache-late", nullptr, 0, nullptr, 0,
                                          kLateBitmaps,        1};

class BitmapDrawCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AfxAddResourceModule(RegisterResourceModule(&kModule)); }
    // The handle is obtained by registering the same data again, so removal depends on getting
    // back the handle that was added.
    static void TearDownTestSuite() { AfxRemoveResourceModule(RegisterResourceModule(&kModule)); }

    CBitmapDrawCache& m_cache = GetBitmapDrawCache();
};

TEST_F(BitmapDrawCacheTest, SizesLoadOnlyWhenAskedTo) {
    EXPECT_EQ(m_cache.GetBitmapSize(kSquare, FALSE), CSize(0, 0));
    EXPECT_FALSE(m_cache.IsBitmapCached(kSquare));
    EXPECT_EQ(m_cache.GetBitmap(kSquare, FALSE), nullptr);
    EXPECT_EQ(m_cache.GetBitmapSize(kSquare, TRUE), CSize(2, 2));
    EXPECT_TRUE(m_cache.IsBitmapCached(kSquare));
    // Used only before the next CacheBitmap, which puts another bitmap in this one's place.
    CDib* kept = m_cache.GetBitmap(kSquare, FALSE);
    ASSERT_NE(kept, nullptr);
    // Caching again replaces the bitmap with a new one of the same resource.
    EXPECT_TRUE(m_cache.CacheBitmap(kSquare));
    EXPECT_EQ(m_cache.GetBitmapSize(kSquare, FALSE), CSize(2, 2));
}

TEST_F(BitmapDrawCacheTest, AMissingBitmapIsTriedAgainEachTime) {
    EXPECT_FALSE(m_cache.CacheBitmap(kMissing));
    EXPECT_EQ(m_cache.GetBitmapSize(kMissing, TRUE), CSize(0, 0));
    EXPECT_EQ(m_cache.GetBitmapSize(kMissing, TRUE), CSize(0, 0));
    EXPECT_FALSE(m_cache.IsBitmapCached(kMissing));

    // kLate fails while its module is off the chain and loads once the module joins, which could
    // not happen if the first failure were remembered.
    EXPECT_EQ(m_cache.GetBitmapSize(kLate, TRUE), CSize(0, 0));
    HINSTANCE late = RegisterResourceModule(&kLateModule);
    AfxAddResourceModule(late);
    EXPECT_EQ(m_cache.GetBitmapSize(kLate, TRUE), CSize(2, 2));
    // Leaves the chain as the fixture set it up for the tests that follow.
    AfxRemoveResourceModule(late);

    RasterCanvas canvas(4, 4);
    // Compared after both draw calls: a bitmap that cannot be loaded must leave the canvas as it
    // was.
    const std::vector<DWORD> blank = canvas.Pixels();
    m_cache.DrawBitmap(canvas.Dc(), kMissing, CPoint(0, 0));
    m_cache.DrawBitmapCentreVertically(canvas.Dc(), kMissing, CRect(0, 0, 4, 4));
    EXPECT_EQ(canvas.Pixels(), blank);
}

TEST_F(BitmapDrawCacheTest, DrawsUnscaledOrStretchedToTheWholeRectangle) {
    RasterCanvas canvas(8, 12);
    m_cache.DrawBitmap(canvas.Dc(), kSquare, CPoint(5, 1));
    EXPECT_EQ(canvas.Pixel(5, 1), 0x010203u);
    EXPECT_EQ(canvas.Pixel(6, 1), 0x040506u);
    EXPECT_EQ(canvas.Pixel(5, 2), 0x070809u);
    EXPECT_EQ(canvas.Pixel(6, 2), 0x0A0B0Cu);
    // The neighbours to the left and below stay white, so the drawing covers no more than its 2 x
    // 2 pixels there.
    EXPECT_EQ(canvas.Pixel(4, 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(5, 3), 0xFFFFFFu);

    // A rectangle taller than the bitmap: stretched to its full height and width.
    canvas.Fill(0xFFFFFF);
    // The rectangle is 3 wide and 10 high, so each of the two source rows fills five: red in rows
    // 2 to 6, blue in rows 7 to 11, both across columns 1 to 3.
    m_cache.DrawBitmapCentreVertically(canvas.Dc(), kColumn, CRect(1, 2, 4, 12));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) {
            const DWORD expected = x < 1 || x >= 4 || y < 2 ? 0xFFFFFF
                                   : y < 7                  ? 0xFF0000
                                                            : 0x0000FF;
            ASSERT_EQ(canvas.Pixel(x, y), expected) << x << ", " << y;
        }
    }
}

} // namespace

namespace {

TEST_F(BitmapDrawCacheTest, AResourceLoadsAsAnUncompressedBottomUpBitmap) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CDib dib;
    dib.LoadBitmapResource(kSquare, dc);
    CMemoryStream stream(256, 256);
    dib.WriteStream(stream);
    const auto* record = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    const std::vector<BYTE> bytes(record, record + stream.GetSize());
    // Version, header size 40, then the header: 2 x 2, one plane, 32 bits, uncompressed.
    const std::vector<BYTE> header = {0, 1, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 2, 0,
                                      0, 0, 2, 0, 0,  0, 1, 0, 32, 0, 0, 0, 0, 0};
    ASSERT_GE(bytes.size(), header.size() + 16 + 4 + 16);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 28), header);
    // The bits: 16 bytes, the bottom row first, blue, green, red in each pixel.
    const size_t bitsAt = 8 + 40 + 4;
    EXPECT_EQ(bytes.size(), bitsAt + 16);
    // The bottom row's first pixel, 0x070809, is stored as 9, 8, 7. The fourth byte of each pixel
    // is not compared.
    const BYTE expected[][3] = {{9, 8, 7}, {0x0C, 0x0B, 0x0A}, {3, 2, 1}, {6, 5, 4}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(bytes[bitsAt + 4 * i + k], expected[i][k]) << i << ", " << k;

    // A missing resource keeps what the bitmap held, with the reason inside.
    try {
        dib.LoadBitmapResource(kMissing, dc);
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
        ASSERT_NE(chained, nullptr);
        EXPECT_STREQ(chained->GetMessage(),
                     "Either this file is not a valid bitmap file or the file could not be read.");
        EXPECT_NE(chained->GetInnerException(), nullptr);
        // An MFC exception caught by pointer is released by whoever catches it.
        e->Delete();
    }
    EXPECT_EQ(CSize(dib.GetSize()), CSize(2, 2));
}

} // namespace
