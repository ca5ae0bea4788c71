// Image lists and the icons taken from them, kept as pixels beside the drawing objects.

#include "platform/ImageList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/GdiObjects.h"
#include "platform/LastError.h"
#include "platform/Menu.h"

// Pixels 0x00RRGGBB, top row first; mask true where the picture is transparent.
struct Picture {
    int width = 0;
    int height = 0;
    // Row by row: the pixel at (x, y) is entry y * width + x. The mask is read with the same
    // index, so both vectors must hold width * height entries.
    std::vector<std::uint32_t> pixels;
    std::vector<bool> mask;
};

// Each picture in images has the list's own width and height, because AddImages cuts to them.
// ImageList_Create refuses a width below 1, which the division in AddImages relies on.
struct _IMAGELIST {
    int width = 0;
    int height = 0;
    UINT flags = 0;
    std::vector<Picture> images;
};

// Holds its own copy of the pixels, so an icon outlives the list it was taken from.
struct HICON__ {
    Picture picture;
};

namespace {

// Guards the tables and every list and icon in them (lists are small; one lock does).
std::mutex& TableLock() {
    // Not recursive, so code that holds it must not call the public functions here that take it.
    // It is released before gdi::Lock() is taken and the other way round, so the two cannot
    // deadlock on each other.
    static std::mutex lock;
    return lock;
}
// The key is the address of the list the entry owns. Handles are looked up before they are
// followed, so an unknown one fails the search instead of being dereferenced.
std::unordered_map<HIMAGELIST, std::unique_ptr<_IMAGELIST>>& Lists() {
    static std::unordered_map<HIMAGELIST, std::unique_ptr<_IMAGELIST>> lists;
    return lists;
}
std::unordered_map<HICON, std::unique_ptr<HICON__>>& Icons() {
    static std::unordered_map<HICON, std::unique_ptr<HICON__>> icons;
    return icons;
}

// The caller must hold TableLock() for the call and for as long as it uses the pointer, since
// ImageList_Destroy frees the list under that lock.
_IMAGELIST* FindList(HIMAGELIST list) {
    auto found = Lists().find(list);
    if (found == Lists().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

// A copy of a live bitmap's pixels; false for anything else.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    // Held until the copy is complete; callers then work on their own pixels without this lock.
    std::lock_guard<std::mutex> hold(gdi::Lock());
    gdi::Object* object = gdi::FindObject(bitmap);
    if (!object || object->kind != gdi::Kind::Bitmap)
        return false;
    auto* b = static_cast<gdi::BitmapObject*>(object);
    gdi::FlushSurface(*b);
    width = b->width;
    height = b->height;
    pixels = b->pixels;
    return true;
}

// Cuts the strip into the list's images; the mask comes from maskOf(x, y, pixel).
template <typename MaskOf>
int AddImages(HIMAGELIST handle, HBITMAP image, MaskOf maskOf, bool hasMaskBitmap,
              const std::vector<std::uint32_t>& maskPixels, int maskWidth, int maskHeight) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadBitmap(image, width, height, pixels)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    // Taken after ReadBitmap has returned and let go of gdi::Lock().
    std::lock_guard<std::mutex> hold(TableLock());
    _IMAGELIST* list = FindList(handle);
    if (!list)
        return -1;
    // Whole images only: a strip 50 wide in a list of width 16 gives 3 images and its last 2
    // columns are dropped. A strip narrower than one image adds nothing.
    const int count = width / list->width;
    if (count < 1)
        return -1;
    // Read before anything is appended, so it is the index of the first new image: with 4 images
    // in the list and 3 cut, the result is 4 and the new ones are 4 to 6.
    const int first = static_cast<int>(list->images.size());
    for (int n = 0; n < count; ++n) {
        Picture picture;
        picture.width = list->width;
        picture.height = list->height;
        picture.pixels.assign(static_cast<size_t>(list->width) * list->height, 0);
        picture.mask.assign(picture.pixels.size(), true);
        // Bitmap rows below the list's height are ignored; a shorter bitmap ends the copy early
        // and leaves the starting values in the remaining rows.
        for (int y = 0; y < std::min(height, list->height); ++y)
            for (int x = 0; x < list->width; ++x) {
                // Column within the whole strip: x = 3 of image 2 at width 16 is column 35. It
                // stays below the bitmap's width because count was rounded down.
                const int sx = n * list->width + x;
                const std::uint32_t pixel = pixels[static_cast<size_t>(y) * width + sx];
                // The source row is as long as the strip, the destination row as long as one
                // image, hence the two different multipliers.
                const size_t at = static_cast<size_t>(y) * list->width + x;
                picture.pixels[at] = pixel;
                // A mask bitmap overrides this answer. It is laid out as a strip like the image:
                // white means transparent, and a place outside the mask bitmap counts as opaque.
                bool transparent = maskOf(pixel);
                if (hasMaskBitmap)
                    transparent = sx < maskWidth && y < maskHeight &&
                                  (maskPixels[static_cast<size_t>(y) * maskWidth + sx] &
                                   0xFFFFFF) == 0xFFFFFF;
                picture.mask[at] = (list->flags & ILC_MASK) ? transparent : false;
            }
        // Rows the bitmap lacks stay transparent in a masked list, black otherwise.
        if (!(list->flags & ILC_MASK))
            std::fill(picture.mask.begin(), picture.mask.end(), false);
        list->images.push_back(std::move(picture));
    }
    return first;
}

std::string RecordedPicture(const Picture& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

// Draws the picture into the context's bitmap (or logs it on a recording context).
BOOL DrawPicture(const Picture& picture, HDC dc, int x, int y, UINT style, const char* what,
                 int index) {
    std::lock_guard<std::mutex> hold(gdi::Lock());
    gdi::DcObject* context = gdi::FindDc(dc);
    if (!context)
        return FALSE;
    // A recording context gets text in the caller's coordinates, before any mapping, such as
    // "ImageList_Draw 2 at 10,20 16x16 style=0".
    if (context->recording) {
        gdi::Log(*context, std::string(what) + " " + std::to_string(index) + " at " +
                               std::to_string(x) + "," + std::to_string(y) + " " +
                               RecordedPicture(picture) + " style=" + std::to_string(style));
        return TRUE;
    }
    gdi::BitmapObject* target = context->state.bitmap;
    // With no bitmap, or a stock one, nothing is drawn but the call still succeeds.
    if (!target || target->stock)
        return TRUE;
    gdi::FlushSurface(*target);
    // Only the top left corner is mapped. From there each picture pixel covers one device pixel,
    // so the mapping moves the picture but does not stretch it.
    const POINT origin = gdi::ToDevice(context->state, POINT{x, y});
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
            // Widened first, so an origin near the limits of int cannot overflow when the offset
            // is added. Pixels that fall outside the target are skipped one by one.
            const long long px = static_cast<long long>(origin.x) + column;
            const long long py = static_cast<long long>(origin.y) + row;
            if (px < 0 || py < 0 || px >= target->width || py >= target->height)
                continue;
            const size_t at = static_cast<size_t>(row) * picture.width + column;
            std::uint32_t& out = target->pixels[static_cast<size_t>(py * target->width + px)];
            // A mask draw overwrites the target with white for transparent and black for opaque.
            // An ordinary draw leaves the target as it was wherever the mask is set.
            if (style & ILD_MASK)
                out = picture.mask[at] ? 0xFFFFFF : 0x000000;
            else if (!picture.mask[at])
                out = picture.pixels[at];
        }
    gdi::MarkDirty(*target);
    return TRUE;
}

// The vector replaces the bitmap's pixels outright, so it must hold width * height entries. The
// new bitmap belongs to the caller.
HBITMAP NewBitmapOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    if (!bitmap)
        return nullptr;
    std::lock_guard<std::mutex> hold(gdi::Lock());
    auto* b = static_cast<gdi::BitmapObject*>(gdi::FindObject(bitmap));
    b->pixels = pixels;
    gdi::MarkDirty(*b);
    return bitmap;
}

} // namespace

// The last two arguments are ignored, as the vector grows when needed. The limit of 32767 a side
// keeps width * height below 2^30.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    if (width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_unique<_IMAGELIST>();
    list->width = width;
    list->height = height;
    list->flags = flags;
    // Taken before the move empties the pointer; the list itself stays at the same address when
    // the table becomes its owner.
    HIMAGELIST handle = list.get();
    std::lock_guard<std::mutex> hold(TableLock());
    Lists().emplace(handle, std::move(list));
    return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    std::lock_guard<std::mutex> hold(TableLock());
    if (!Lists().erase(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// An unknown handle gives 0, as an empty list does, but also sets the last error through FindList.
int ImageList_GetImageCount(HIMAGELIST handle) {
    std::lock_guard<std::mutex> hold(TableLock());
    _IMAGELIST* list = FindList(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height) {
    std::lock_guard<std::mutex> hold(TableLock());
    _IMAGELIST* list = FindList(handle);
    if (!list)
        return FALSE;
    if (width)
        *width = list->width;
    if (height)
        *height = list->height;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    int maskWidth = 0, maskHeight = 0;
    std::vector<std::uint32_t> maskPixels;
    // A mask that is not a live bitmap counts as no mask, and the lambda below then makes each
    // copied pixel opaque.
    const bool hasMask = mask && ReadBitmap(mask, maskWidth, maskHeight, maskPixels);
    return AddImages(
        list, image, [](std::uint32_t) { return false; }, hasMask, maskPixels, maskWidth,
        maskHeight);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    // Pixels are 0x00RRGGBB; a COLORREF is 0x00BBGGRR.
    const std::uint32_t key =
        (static_cast<std::uint32_t>(mask & 0xFF) << 16) | (mask & 0xFF00) | ((mask >> 16) & 0xFF);
    // Tested apart from the key, because CLR_NONE with all its bits set would convert to 0xFFFFFF
    // and make white transparent.
    const bool none = mask == CLR_NONE;
    return AddImages(
        list, image, [&](std::uint32_t pixel) { return !none && (pixel & 0xFFFFFF) == key; }, false,
        {}, 0, 0);
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    std::lock_guard<std::mutex> hold(TableLock());
    _IMAGELIST* list = FindList(handle);
    if (!list)
        return FALSE;
    // Here -1 means all images; the list itself stays alive and can be filled again.
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Later images move down by one: after removing 1 of 4, the old 2 and 3 become 1 and 2, so
    // indexes kept by callers shift.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
    // Copied under the table lock and drawn after it is released, so the list may change or be
    // destroyed meanwhile.
    Picture picture;
    {
        std::lock_guard<std::mutex> hold(TableLock());
        _IMAGELIST* list = FindList(handle);
        if (!list)
            return FALSE;
        if (index < 0 || index >= static_cast<int>(list->images.size())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        picture = list->images[static_cast<size_t>(index)];
    }
    return DrawPicture(picture, dc, x, y, style, "ImageList_Draw", index);
}

HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
    std::lock_guard<std::mutex> hold(TableLock());
    _IMAGELIST* list = FindList(handle);
    if (!list)
        return nullptr;
    if (index < 0 || index >= static_cast<int>(list->images.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_unique<HICON__>();
    // A copy, so later changes to the list do not reach the icon. It stays in the icon table until
    // DestroyIcon.
    icon->picture = list->images[static_cast<size_t>(index)];
    HICON made = icon.get();
    Icons().emplace(made, std::move(icon));
    return made;
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    Picture picture;
    {
        std::lock_guard<std::mutex> hold(TableLock());
        auto found = Icons().find(handle);
        if (found == Icons().end() || !info) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        picture = found->second->picture;
    }
    // Uses the convention ImageList_Add reads, white for transparent, so the two bitmaps made
    // below can be added to a masked list again.
    std::vector<std::uint32_t> mask(picture.mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = picture.mask[i] ? 0xFFFFFF : 0;
    info->fIcon = TRUE;
    // The hot spot is the centre, rounded down: 8 for a width of 17.
    info->xHotspot = static_cast<DWORD>(picture.width / 2);
    info->yHotspot = static_cast<DWORD>(picture.height / 2);
    info->hbmColor = NewBitmapOf(picture.width, picture.height, picture.pixels);
    info->hbmMask = NewBitmapOf(picture.width, picture.height, mask);
    return info->hbmColor && info->hbmMask;
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard<std::mutex> hold(TableLock());
    if (!Icons().erase(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// ---- CImageList

IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList() {
    DeleteImageList();
}

// The test comes first so that no new list is made when one is already held, as Attach would
// refuse it and nobody would own it.
BOOL CImageList::Create(int width, int height, UINT flags, int initial, int grow) {
    return !m_hImageList && Attach(ImageList_Create(width, height, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int width, int grow, COLORREF mask) {
    if (m_hImageList)
        return FALSE;
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(bitmapId));
    if (!bitmap)
        return FALSE;
    BITMAP info{};
    GetObjectA(bitmap, sizeof(info), &info);
    const UINT flags = mask == CLR_NONE ? ILC_COLOR32 : (ILC_COLOR32 | ILC_MASK);
    // The strip's height becomes the image height. The max avoids dividing by 0; a width below 1
    // is then refused by ImageList_Create.
    BOOL made = Create(width, info.bmHeight, flags, info.bmWidth / std::max(width, 1), grow) &&
                ImageList_AddMasked(m_hImageList, bitmap, mask) >= 0;
    // The images hold copies of the pixels by now, so the bitmap is no longer needed whether or
    // not the add worked.
    DeleteObject(bitmap);
    // Drops a list that was created but could not be filled, so a failed call leaves the object
    // empty and ready for another Create.
    if (!made)
        DeleteImageList();
    return made;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList)
        return FALSE;
    // Detach clears the member before the list is destroyed, so the object does not keep a dead
    // handle.
    ImageList_Destroy(Detach());
    return TRUE;
}

// Makes this object the owner, and the destructor will destroy the list. One already held must be
// detached or deleted first.
BOOL CImageList::Attach(HIMAGELIST list) {
    if (!list || m_hImageList)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

// The caller becomes the owner; the destructor no longer destroys this list.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}

// A null dc ends the call before m_hDC is read. With no list attached, the null handle is not in
// the table and the draw fails with ERROR_INVALID_HANDLE.
BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style) {
    return dc && ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
}
