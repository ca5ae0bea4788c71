// The caret: one per thread, as the platform had it. Headless it is a record that tests
// read back (GetCaretState); nothing draws it.

#include <algorithm>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position{0, 0};
    int hidden = 1; // shows at 0
};

thread_local Caret t_caret;

// The thread's caret, when window is null or owns it.
Caret* Owned(HWND window) {
    if (!t_caret.owner || (window && window != t_caret.owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return &t_caret;
}

} // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    t_caret = Caret();
    t_caret.owner = window;
    t_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    t_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    return TRUE;
}

BOOL DestroyCaret() {
    if (!t_caret.owner)
        return FALSE;
    t_caret = Caret();
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    caret->hidden = std::max(caret->hidden - 1, 0);
    return TRUE;
}

BOOL HideCaret(HWND window) {
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    ++caret->hidden;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!t_caret.owner)
        return FALSE;
    t_caret.position = POINT{x, y};
    return TRUE;
}

CARET_STATE GetCaretState() {
    CARET_STATE state;
    if (!t_caret.owner)
        return state;
    state.owner = t_caret.owner;
    state.rect = RECT{t_caret.position.x, t_caret.position.y, t_caret.position.x + t_caret.width,
                      t_caret.position.y + t_caret.height};
    state.shown = t_caret.hidden == 0;
    return state;
}

void user::CaretWindowsDestroyed(const std::vector<HWND>& windows) {
    if (t_caret.owner && std::find(windows.begin(), windows.end(), t_caret.owner) != windows.end())
        t_caret = Caret();
}
