#pragma once

// Image lists: images of one size kept side by side, each with a mask that marks its
// transparent pixels, drawn into a context by index. Images come from bitmaps cut into
// strips of the list's image width; a mask comes with them as a bitmap (white:
// transparent) or from a colour (every pixel of that colour is transparent).
//
// An icon taken from an image (ImageList_GetIcon) is a picture of its own with the same
// pixels and mask; it lives until DestroyIcon.

#include "platform/Dc.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing: ILD_NORMAL leaves the masked pixels alone in a list with masks; ILD_MASK draws
// the mask itself (black where the image shows, white where it is transparent).
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_MASK = 0x0010;

inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;  // white where the icon is transparent
    HBITMAP hbmColor; // the pixels
};

// A list for images of width x height (both at least 1); null (ERROR_INVALID_PARAMETER)
// otherwise. initial and grow are room hints.
PLATFORM_API HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
// The number of images; 0 for a dead list.
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Adds the bitmap's images (its width / the list's image width of them; a rest narrower
// than an image is left out) with the mask bitmap's (null: nothing transparent). The
// index of the first, -1 when the list or the bitmap is dead or holds no whole image.
PLATFORM_API int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with the pixels of one colour transparent.
PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Takes the image out (-1: all of them); the later ones move up.
PLATFORM_API BOOL ImageList_Remove(HIMAGELIST list, int index);
// Draws the image with its top-left corner at (x, y).
PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of the image; null for an index out of range.
PLATFORM_API HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

// Copies of an icon's colour and mask bitmaps, which the caller deletes.
PLATFORM_API BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Only icons made by ImageList_GetIcon are destroyed; FALSE for others.
PLATFORM_API BOOL DestroyIcon(HICON icon);

// ---- Dragging an image: one drag image for the process, drawn over a locked window. The
// image is a copy of the list's image taken at the start; the cursor image, when set, goes
// with it. Positions are in the locked window's coordinates (the screen's without one).

// FALSE for an index outside the list or a drag that is already running.
PLATFORM_API BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY);
// Locks the window (null: the screen) and shows the image at the point.
PLATFORM_API BOOL ImageList_DragEnter(HWND lock, int x, int y);
PLATFORM_API BOOL ImageList_DragMove(int x, int y);
PLATFORM_API BOOL ImageList_DragShowNolock(BOOL show);
// Hides the image and unlocks the window.
PLATFORM_API BOOL ImageList_DragLeave(HWND lock);
PLATFORM_API void ImageList_EndDrag();
PLATFORM_API BOOL ImageList_SetDragCursorImage(HIMAGELIST list, int index, int hotX, int hotY);

// The framework's image list; it owns its list.
class PLATFORM_API CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int width, int height, UINT flags, int initial, int grow);
    // From a bitmap resource cut into images width pixels wide, masked by a colour
    // (CLR_NONE: no mask). FALSE when the bitmap is missing.
    BOOL Create(UINT bitmapId, int width, int grow, COLORREF mask);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF mask);
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style);
    HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }

    BOOL BeginDrag(int index, CPoint hotSpot) {
        return ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y);
    }
    BOOL SetDragCursorImage(int index, CPoint hotSpot) {
        return ImageList_SetDragCursorImage(m_hImageList, index, hotSpot.x, hotSpot.y);
    }
    static BOOL DragEnter(CWnd* lock, CPoint point) {
        return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, point.x, point.y);
    }
    static BOOL DragMove(CPoint point) { return ImageList_DragMove(point.x, point.y); }
    static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
    static BOOL DragLeave(CWnd* lock) {
        return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr);
    }
    static void EndDrag() { ImageList_EndDrag(); }

    HIMAGELIST m_hImageList = nullptr;
};
