// Bitmaps: creation, resources, copies between contexts, device-independent pixels in
// and out, and PNG files.

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "GdiObjects.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "win32/ResourceBitmaps.h"

namespace gdi {
namespace {

// Bitmaps above this many pixels are refused (1 GiB of pixels).
constexpr LONGLONG kMaxPixels = 1LL << 28;

// Returns an object that no handle refers to yet; the caller fills its pixels and then registers
// it. On a refused size it sets the error itself, so callers just return null. The product is
// taken in 64 bits because two large ints would overflow before the limit could be tested.
BitmapObject* NewBitmap(int width, int height) {
    if (width < 1 || height < 1 || LONGLONG{width} * height > kMaxPixels || width > 0x7FFF ||
        height > 0x7FFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* bitmap = new BitmapObject;
    bitmap->width = width;
    bitmap->height = height;
    // Rows are packed without padding, top row first, so pixel (x, y) sits at y * width + x. A new
    // bitmap starts out black.
    bitmap->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return bitmap;
}

// A decoded view of a caller's header. The colour pointer leads into the caller's own BITMAPINFO,
// so a Dib must not outlive it.
struct Dib {
    LONG width = 0;
    LONG height = 0; // rows, positive
    bool topDown = false;
    int bits = 0;
    // Bytes from one row to the next, padding included.
    size_t stride = 0;
    // Stays null, with a count of 0, for depths above 8.
    const RGBQUAD* colours = nullptr;
    size_t colourCount = 0;
};

// The format of a device-independent header, or false for one the layer cannot draw.
bool ReadHeader(const BITMAPINFO* info, Dib& dib) {
    if (!info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bits = h.biBitCount;
    // The lowest LONG is refused because it has no positive counterpart, and the height is negated
    // below. The depth list matters too: DibPixel and PutDibPixel treat any depth they don't name
    // as 32 bits.
    if (h.biSize < 40 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == static_cast<LONG>(0x80000000) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    dib.width = h.biWidth;
    // A negative height means the first row in memory is the top of the picture; a positive one
    // means it is the bottom.
    dib.topDown = h.biHeight < 0;
    dib.height = dib.topDown ? -h.biHeight : h.biHeight;
    dib.bits = bits;
    // Rows are padded to whole 32-bit words. Three pixels of 24 bits take 72 bits: (72 + 31) / 32
    // = 3 words, so 12 bytes.
    dib.stride = ((static_cast<size_t>(dib.width) * static_cast<size_t>(bits) + 31) / 32) * 4;
    if (bits <= 8) {
        // Zero colours used means a full table. A larger count than the depth can index is cut
        // down: 300 at 8 bits becomes 256.
        dib.colourCount =
            h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t{1} << bits) : size_t{1} << bits;
        // The table follows the header at the size the header states, so headers longer than 40
        // bytes work as well.
        dib.colours =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    }
    return true;
}

// Gives the pixel as 0x00RRGGBB, the layout in which bitmaps keep theirs. It checks neither row
// nor x; callers must first make sure that both lie inside the image.
std::uint32_t DibPixel(const Dib& dib, const BYTE* row, LONG x) {
    auto colour = [&](size_t index) -> std::uint32_t {
        // A table may be shorter than the depth allows. With 16 colours at 8 bits, index 20 gives
        // black instead of reading past the table.
        if (index >= dib.colourCount)
            return 0;
        const RGBQUAD& q = dib.colours[index];
        return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    };
    switch (dib.bits) {
        case 1:
            // The leftmost pixel is the highest bit. For x = 10 that is byte 1, shifted right by
            // 5.
            return colour((row[x / 8] >> (7 - x % 8)) & 1);
        case 4:
            // The even pixel of each pair is in the high half of the byte.
            return colour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
        case 8:
            return colour(row[x]);
        case 16: {
            // Low byte first, five bits per channel; the top bit is ignored.
            unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            unsigned r = (v >> 10) & 0x1F;
            unsigned g = (v >> 5) & 0x1F;
            unsigned b = v & 0x1F;
            // Repeating the top three bits at the bottom stretches 0 to 31 over the full 0 to 255:
            // 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
            return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                   ((b << 3) | (b >> 2));
        }
        case 24:
            return (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
                   row[3 * x];
        default:
            return (std::uint32_t{row[4 * x + 2]} << 16) | (std::uint32_t{row[4 * x + 1]} << 8) |
                   row[4 * x];
    }
}

// The palettes GetDIBits gives for depths up to 8.
std::vector<RGBQUAD> Palette(int bits) {
    // The order of entries is part of the result: GetDIBits writes them out as the colour table,
    // and Nearest returns positions in the same list.
    std::vector<RGBQUAD> palette;
    auto add = [&](int r, int g, int b) {
        palette.push_back(
            RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0});
    };
    if (bits == 1) {
        // Black must stay at 0 and white at 1, since PutDibPixel sets a bit for any non-zero
        // index.
        add(0, 0, 0);
        add(255, 255, 255);
    } else if (bits == 4) {
        static const int vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : vga)
            add(c[0], c[1], c[2]);
    } else {
        // A colour cube of 216 entries, with r, g, b at index 36r + 6g + b and channel steps of
        // 51, so that step 5 reaches 255.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    add(r * 51, g * 51, b * 51);
        // Forty greys fill the table up to 256. They run from 0 to 255 inclusive; entry 20 is 5100
        // / 39 = 130.
        for (int i = 0; i < 40; ++i)
            add(i * 255 / 39, i * 255 / 39, i * 255 / 39);
    }
    return palette;
}

// Picks the entry with the least squared distance over the three channels. The largest possible
// distance is 3 * 255 * 255 = 195075, far below the starting value, so a non-empty palette yields
// a real match.
unsigned Nearest(const std::vector<RGBQUAD>& palette, std::uint32_t pixel) {
    int r = (pixel >> 16) & 0xFF;
    int g = (pixel >> 8) & 0xFF;
    int b = pixel & 0xFF;
    unsigned best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        int dr = r - palette[i].rgbRed;
        int dg = g - palette[i].rgbGreen;
        int db = b - palette[i].rgbBlue;
        int distance = dr * dr + dg * dg + db * db;
        // The strict comparison gives ties to the lower index. Pure white at 8 bits therefore maps
        // to the cube's 215 and not to the last grey, 255.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<unsigned>(i);
        }
    }
    return best;
}

// The reverse of DibPixel for one pixel. Depths 1 and 4 are merged into the byte with OR, so the
// row must be zeroed beforehand and each pixel written once. The palette is used for depths up to
// 8 and may be empty above that.
void PutDibPixel(const Dib& dib, const std::vector<RGBQUAD>& palette, BYTE* row, LONG x,
                 std::uint32_t pixel) {
    BYTE r = static_cast<BYTE>(pixel >> 16);
    BYTE g = static_cast<BYTE>(pixel >> 8);
    BYTE b = static_cast<BYTE>(pixel);
    switch (dib.bits) {
        case 1:
            if (Nearest(palette, pixel))
                row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            break;
        case 4:
            row[x / 2] |= static_cast<BYTE>(Nearest(palette, pixel) << (x % 2 ? 0 : 4));
            break;
        case 8:
            row[x] = static_cast<BYTE>(Nearest(palette, pixel));
            break;
        case 16: {
            // Drops the low three bits of each channel, so 255 becomes 31, which DibPixel widens
            // back to 255.
            unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            row[2 * x] = static_cast<BYTE>(v);
            row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            break;
        }
        case 24:
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
            break;
        default:
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 0;
            break;
    }
}

// Maps both corners of a logical box to device pixels. Corners are not sorted: a negative size, or
// a mapping that flips an axis, leaves right < left or bottom < top, which ForEachPixel reads as
// mirroring. The far corner is added in 64 bits and clamped, as x + width can exceed an int.
RECT DeviceBox(const DcState& s, int x, int y, int width, int height) {
    POINT a = ToDevice(s, POINT{x, y});
    POINT b = ToDevice(
        s,
        POINT{static_cast<LONG>(std::clamp<LONGLONG>(LONGLONG{x} + width, INT32_MIN, INT32_MAX)),
              static_cast<LONG>(std::clamp<LONGLONG>(LONGLONG{y} + height, INT32_MIN, INT32_MAX))});
    return RECT{a.x, a.y, b.x, b.y};
}

// Destination pixels of a box (possibly mirrored: right < left) inside the bitmap, each
// with its place (0 ... span - 1) along the box; calls put(x, y, i, j).
template <typename Put> void ForEachPixel(BitmapObject& target, RECT box, Put put) {
    // The difference of two LONGs can need 33 bits, hence the wider type.
    LONGLONG spanX = std::llabs(LONGLONG{box.right} - box.left);
    LONGLONG spanY = std::llabs(LONGLONG{box.bottom} - box.top);
    int stepX = box.right >= box.left ? 1 : -1;
    int stepY = box.bottom >= box.top ? 1 : -1;
    // Left edges are inclusive and right edges exclusive, also when mirrored. A box from 10 to 6
    // covers pixels 7 to 10, so its lowest pixel is right + 1.
    LONGLONG left = stepX > 0 ? box.left : LONGLONG{box.right} + 1;
    LONGLONG top = stepY > 0 ? box.top : LONGLONG{box.bottom} + 1;
    // Clipping narrows the loop but not the places: with left = -3 the first pixel visited is x =
    // 0 with i = 3, so scaling stays aligned with the whole box. An empty box makes no calls, so
    // callbacks may divide by the spans.
    LONGLONG x0 = std::max<LONGLONG>(left, 0);
    LONGLONG x1 = std::min<LONGLONG>(left + spanX, target.width);
    LONGLONG y0 = std::max<LONGLONG>(top, 0);
    LONGLONG y1 = std::min<LONGLONG>(top + spanY, target.height);
    for (LONGLONG y = y0; y < y1; ++y) {
        LONGLONG j = stepY > 0 ? y - top : spanY - 1 - (y - top);
        for (LONGLONG x = x0; x < x1; ++x) {
            // In the mirrored box from 10 to 6, pixel 10 has place 0 and pixel 7 has place 3.
            LONGLONG i = stepX > 0 ? x - left : spanX - 1 - (x - left);
            put(x, y, i, j, spanX, spanY);
        }
    }
}

// Prepares a context's bitmap for direct pixel writes. Null means a stock bitmap, which callers
// treat as success with nothing drawn. Cairo needs a flush before its pixels are touched from
// outside and a dirty mark afterwards, so callers end with MarkDirty.
BitmapObject* DrawTarget(DcObject& dc) {
    BitmapObject* b = dc.state.bitmap;
    if (b->stock)
        return nullptr;
    FlushSurface(*b);
    return b;
}

// Text for the log of recording contexts. The sizes are 64-bit so that both int and DWORD
// arguments print unchanged.
std::string Box(int x, int y, LONGLONG w, LONGLONG h) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h);
}

} // namespace
} // namespace gdi

using namespace gdi;

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    // This is a plain std::mutex, so code holding it must not call another function that takes it.
    std::lock_guard<std::mutex> hold(Lock());
    // Null stands for the screen; every bitmap has the same pixels anyway.
    if (dc && !FindDc(dc))
        return nullptr;
    BitmapObject* bitmap = NewBitmap(width, height);
    if (!bitmap)
        return nullptr;
    // Registration comes last, once the object is complete, and the handle is the object's
    // address.
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
    const RESOURCE_BITMAP* resource = FindResourceBitmap(module, name);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(Lock());
    BitmapObject* bitmap = NewBitmap(resource->width, resource->height);
    if (!bitmap)
        return nullptr;
    // The count comes from the new bitmap, so the resource must hold width * height pixels. Later
    // drawing changes this copy and not the resource.
    std::copy_n(resource->pixels, bitmap->pixels.size(), bitmap->pixels.begin());
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

// Loads a bitmap resource, scaled by picking single source pixels without blending. A zero width
// or height takes the resource's own, each independently, so giving just one does not keep the
// proportions.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags) {
    if (type != IMAGE_BITMAP || flags != 0 || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const RESOURCE_BITMAP* resource = FindResourceBitmap(module, name);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int fromWidth = resource->width;
    const int fromHeight = resource->height;
    if (width == 0)
        width = fromWidth;
    if (height == 0)
        height = fromHeight;
    std::lock_guard<std::mutex> hold(Lock());
    BitmapObject* bitmap = NewBitmap(width, height);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the row stays below fromHeight: 10 rows drawn into 4 use rows 0, 2, 5
        // and 7.
        const size_t fromRow = static_cast<size_t>(LONGLONG{y} * fromHeight / height);
        for (int x = 0; x < width; ++x) {
            const size_t fromX = static_cast<size_t>(LONGLONG{x} * fromWidth / width);
            bitmap->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] =
                resource->pixels[fromRow * static_cast<size_t>(fromWidth) + fromX];
        }
    }
    RegisterObject(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
    std::lock_guard<std::mutex> hold(Lock());
    Object* object = FindObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->kind == Kind::Bitmap) {
        // A null buffer asks for the size needed, whatever size was passed.
        if (!buffer)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        auto* b = static_cast<BitmapObject*>(object);
        // Whatever a bitmap was made from, it is reported as one plane of 32 bits with 4 bytes per
        // pixel. The null pointer means that callers get no direct access to the pixels.
        BITMAP info{0, b->width, b->height, b->width * 4, 1, 32, nullptr};
        std::memcpy(buffer, &info, sizeof info);
        return sizeof info;
    }
    if (object->kind == Kind::Font) {
        if (!buffer)
            return sizeof(LOGFONTA);
        if (size < static_cast<int>(sizeof(LOGFONTA))) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, &static_cast<FontObject*>(object)->logFont, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* to = FindDc(dest);
    DcObject* from = FindDc(source);
    if (!to || !from)
        return FALSE;
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A recording context gets a line of text with the unmapped logical coordinates, and no bitmap
    // is changed.
    if (to->recording) {
        Log(*to, "BitBlt " + Box(x, y, width, height) + " from " + std::to_string(sourceX) + "," +
                     std::to_string(sourceY) + " " + Describe(from->state.bitmap));
        return TRUE;
    }
    BitmapObject* target = DrawTarget(*to);
    BitmapObject& origin = *from->state.bitmap;
    if (!target || origin.stock)
        return TRUE;
    // The source needs its own flush; DrawTarget flushed just the target.
    FlushSurface(origin);
    // The one logical size goes through each context's own mapping, so the two device boxes can
    // differ in size and the copy then scales.
    RECT destBox = DeviceBox(to->state, x, y, width, height);
    RECT sourceBox = DeviceBox(from->state, sourceX, sourceY, width, height);
    LONGLONG sw = LONGLONG{sourceBox.right} - sourceBox.left;
    LONGLONG sh = LONGLONG{sourceBox.bottom} - sourceBox.top;
    // A copy of the source first: source and target may be the same bitmap.
    std::vector<std::uint32_t> copy;
    const std::vector<std::uint32_t>* pixels = &origin.pixels;
    if (&origin == target) {
        copy = origin.pixels;
        pixels = &copy;
    }
    ForEachPixel(
        *target, destBox,
        [&](LONGLONG px, LONGLONG py, LONGLONG i, LONGLONG j, LONGLONG spanX, LONGLONG spanY) {
            // Equal spans copy pixel for pixel. Otherwise the place is scaled: with 8 source
            // pixels over 4 target pixels, i = 3 reads source place 6.
            LONGLONG sx = sourceBox.left + (spanX == std::llabs(sw) ? i : i * sw / spanX);
            LONGLONG sy = sourceBox.top + (spanY == std::llabs(sh) ? j : j * sh / spanY);
            // Where the source box reaches outside its bitmap, the target keeps its old pixel.
            if (sx >= 0 && sy >= 0 && sx < origin.width && sy < origin.height)
                target->pixels[static_cast<size_t>(py * target->width + px)] =
                    (*pixels)[static_cast<size_t>(sy * origin.width + sx)];
        });
    MarkDirty(*target);
    return TRUE;
}

// Draws part of a device-independent image, scaled to the destination box. A negative destination
// size mirrors, while source sizes must be positive. Success returns sourceHeight, also when the
// call was just logged or the target is a stock bitmap.
int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                  const BITMAPINFO* info, UINT /*usage*/, DWORD rop) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    Dib dib;
    if (!bits || !ReadHeader(info, dib) || rop != SRCCOPY || sourceWidth <= 0 ||
        sourceHeight <= 0 || destWidth == 0 || destHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (context->recording) {
        Log(*context, "StretchDIBits " + Box(destX, destY, destWidth, destHeight) + " from " +
                          Box(sourceX, sourceY, sourceWidth, sourceHeight) + " " +
                          std::to_string(dib.width) + "x" + std::to_string(dib.height) + "x" +
                          std::to_string(dib.bits));
        return sourceHeight;
    }
    BitmapObject* target = DrawTarget(*context);
    if (!target)
        return sourceHeight;
    const auto* data = static_cast<const BYTE*>(bits);
    ForEachPixel(
        *target, DeviceBox(context->state, destX, destY, destWidth, destHeight),
        [&](LONGLONG px, LONGLONG py, LONGLONG i, LONGLONG j, LONGLONG spanX, LONGLONG spanY) {
            // Samples at the middle of each target pixel. Two source columns over four pixels give
            // 0, 0, 1, 1; four over two give 1 and 3.
            LONGLONG sx = sourceX + (2 * i + 1) * sourceWidth / (2 * spanX);
            LONGLONG k = (2 * j + 1) * sourceHeight / (2 * spanY);
            // In a bottom-up image the highest row number is the top of the picture, so with
            // sourceY 0 and sourceHeight 4 the box's first line reads row 3.
            LONGLONG row = dib.topDown ? sourceY + k : LONGLONG{sourceY} + sourceHeight - 1 - k;
            // Must come before DibPixel, which would read outside the caller's data for such a
            // place.
            if (sx < 0 || sx >= dib.width || row < 0 || row >= dib.height)
                return;
            target->pixels[static_cast<size_t>(py * target->width + px)] =
                DibPixel(dib, data + static_cast<size_t>(row) * dib.stride, static_cast<LONG>(sx));
        });
    MarkDirty(*target);
    return sourceHeight;
}

// Draws without scaling: the position goes through the context's mapping, but width and height are
// device pixels. The data may be one band of the image, holding rows from startScan onwards.
// Success returns the lines passed in, not the number of rows drawn.
int SetDIBitsToDevice(HDC dc, int destX, int destY, DWORD width, DWORD height, int sourceX,
                      int sourceY, UINT startScan, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT /*usage*/) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    Dib dib;
    // The sizes are unsigned, so a caller's -1 arrives as 0xFFFFFFFF and is refused here.
    if (!bits || !ReadHeader(info, dib) || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (context->recording) {
        Log(*context, "SetDIBitsToDevice " + Box(destX, destY, width, height) + " from " +
                          std::to_string(sourceX) + "," + std::to_string(sourceY) + " lines " +
                          std::to_string(startScan) + "," + std::to_string(lines) + " " +
                          std::to_string(dib.width) + "x" + std::to_string(dib.height) + "x" +
                          std::to_string(dib.bits));
        return static_cast<int>(lines);
    }
    BitmapObject* target = DrawTarget(*context);
    if (!target)
        return static_cast<int>(lines);
    const auto* data = static_cast<const BYTE*>(bits);
    POINT at = ToDevice(context->state, POINT{destX, destY});
    RECT box{at.x, at.y, static_cast<LONG>(std::min<LONGLONG>(LONGLONG{at.x} + width, INT32_MAX)),
             static_cast<LONG>(std::min<LONGLONG>(LONGLONG{at.y} + height, INT32_MAX))};
    LONGLONG first = startScan;
    // With startScan 40 and 20 lines of a 100-row image, rows 40 to 59 can be drawn; a band
    // running past the image is cut at its height.
    LONGLONG last = std::min<LONGLONG>(LONGLONG{startScan} + lines, dib.height);
    ForEachPixel(
        *target, box, [&](LONGLONG px, LONGLONG py, LONGLONG i, LONGLONG j, LONGLONG, LONGLONG) {
            LONGLONG sx = sourceX + i;
            LONGLONG row = dib.topDown ? sourceY + j : LONGLONG{sourceY} + height - 1 - j;
            if (sx < 0 || sx >= dib.width || row < first || row >= last)
                return;
            // Rows are counted from the start of the band: row 40 of a band that begins at 40 is
            // at offset 0.
            target->pixels[static_cast<size_t>(py * target->width + px)] = DibPixel(
                dib, data + static_cast<size_t>(row - first) * dib.stride, static_cast<LONG>(sx));
        });
    MarkDirty(*target);
    return static_cast<int>(lines);
}

// Converts a bitmap to the format described in info, which is read and also written: the image
// size and, up to 8 bits, the colour table are filled in. The caller needs room for that table
// after the header, 256 entries at 8 bits when biClrUsed is 0.
int GetDIBits(HDC dc, HBITMAP handle, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT /*usage*/) {
    std::lock_guard<std::mutex> hold(Lock());
    if (!FindDc(dc))
        return 0;
    Object* object = FindObject(handle);
    Dib dib;
    if (!object || object->kind != Kind::Bitmap || !ReadHeader(info, dib)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& bitmap = *static_cast<BitmapObject*>(object);
    FlushSurface(bitmap);
    info->bmiHeader.biSizeImage = static_cast<DWORD>(
        std::min<size_t>(dib.stride * static_cast<size_t>(dib.height), 0xFFFFFFFF));
    std::vector<RGBQUAD> palette;
    if (dib.bits <= 8) {
        palette = Palette(dib.bits);
        // The count is at most the palette's length, so this can just shorten it. It keeps the
        // table within the entries the caller announced, and Nearest then picks from those alone.
        palette.resize(dib.colourCount, RGBQUAD{0, 0, 0, 0});
        auto* table =
            reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + info->bmiHeader.biSize);
        std::copy(palette.begin(), palette.end(), table);
    }
    // Without a pixel buffer the call is a query, answered once the header and table are filled
    // in.
    if (!bits)
        return 1;
    auto* out = static_cast<BYTE*>(bits);
    LONGLONG last = std::min<LONGLONG>(LONGLONG{startScan} + lines, dib.height);
    int copied = 0;
    for (LONGLONG row = startScan; row < last; ++row, ++copied) {
        BYTE* line = out + static_cast<size_t>(row - startScan) * dib.stride;
        // Clears the padding and any columns beyond the bitmap, and gives PutDibPixel the zeroed
        // bytes its OR needs.
        std::memset(line, 0, dib.stride);
        // Counted from the header's height, not the bitmap's. For a bottom-up image of 10 rows,
        // row 0 is y = 9; if the bitmap has 8 rows, that line stays zero.
        LONGLONG y = dib.topDown ? row : LONGLONG{dib.height} - 1 - row;
        // The loop step still runs, so these blank lines count towards the result.
        if (y >= bitmap.height)
            continue;
        LONG columns = std::min(dib.width, bitmap.width);
        for (LONG x = 0; x < columns; ++x)
            PutDibPixel(dib, palette, line, x,
                        bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)]);
    }
    return copied;
}

BOOL SaveBitmapAsPng(HBITMAP handle, LPCSTR path) {
    std::lock_guard<std::mutex> hold(Lock());
    Object* object = FindObject(handle);
    if (!object || object->kind != Kind::Bitmap || !path) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto& bitmap = *static_cast<BitmapObject*>(object);
    // A null surface returns FALSE with no error code set here.
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (!surface)
        return FALSE;
    // Brings pending drawing into the pixels before cairo writes them out.
    FlushSurface(bitmap);
    if (cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS) {
        // Stands for any failure cairo reports while writing, not just a bad path.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
