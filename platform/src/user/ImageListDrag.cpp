// The process's one drag image: which image, over which window, where, and whether it
// shows. Nothing paints it; a display back end would draw it over the locked window.

#include <mutex>

#include "platform/HostSettings.h"
#include "platform/ImageList.h"

namespace {

// A drag counts as under way while state.image is 0 or more; the functions below test that under
// the lock.
struct DragState {
    std::mutex lock;
    IMAGELIST_DRAG_STATE state;
    POINT hotSpot{0, 0};
};

// Allocated once and never freed, so it stays usable while static objects are being destroyed at
// exit.
DragState& Drag() {
    static auto* drag = new DragState;
    return *drag;
}

bool HasImage(HIMAGELIST list, int index) {
    return list && index >= 0 && index < ImageList_GetImageCount(list);
}

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY) {
    if (!HasImage(list, index))
        return FALSE;
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    // A second drag is refused until ImageList_EndDrag resets the state.
    if (d.state.image >= 0)
        return FALSE;
    // Starting from a fresh state keeps the window, position and cursor image of an earlier drag
    // out of this one.
    d.state = IMAGELIST_DRAG_STATE{};
    d.state.image = index;
    d.hotSpot = POINT{hotX, hotY};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    if (d.state.image < 0)
        return FALSE;
    d.state.lock = lock;
    d.state.position = POINT{x, y};
    d.state.shown = true;
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    if (d.state.image < 0)
        return FALSE;
    d.state.position = POINT{x, y};
    return TRUE;
}

// Changes visibility only: the window and position stay for when the image is shown again.
BOOL ImageList_DragShowNolock(BOOL show) {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    if (d.state.image < 0)
        return FALSE;
    d.state.shown = show != FALSE;
    return TRUE;
}

// The image index is kept, so the drag goes on and ImageList_DragEnter can show it over another
// window. Succeeds with no drag under way too.
BOOL ImageList_DragLeave(HWND lock) {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    (void)lock;
    d.state.shown = false;
    d.state.lock = nullptr;
    return TRUE;
}

void ImageList_EndDrag() {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    d.state = IMAGELIST_DRAG_STATE{};
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST list, int index, int, int) {
    if (!HasImage(list, index))
        return FALSE;
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    if (d.state.image < 0)
        return FALSE;
    // Recorded beside the dragged image, which keeps its own index.
    d.state.cursorImage = index;
    return TRUE;
}

// Returns a copy made under the lock, so the caller sees fields that belong together.
IMAGELIST_DRAG_STATE GetImageListDragState() {
    DragState& d = Drag();
    std::lock_guard guard(d.lock);
    return d.state;
}
