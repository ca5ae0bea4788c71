// The caret: one per thread, as the platform had it. Headless it is a record that tests
// read back (GetCaretState); on a display it is drawn over what its window painted, and
// blinks by a timer of the thread's.

#include <algorithm>
#include <atomic>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "user/Display.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position{0, 0};
    int hidden = 1;     // shows at 0
    bool lit = true;    // the blink's phase
    UINT_PTR timer = 0; // the blink's thread timer (a display only)
};

thread_local Caret t_caret;
std::atomic<UINT> g_blinkTime{530};

RECT CaretRect(const Caret& c) {
    return RECT{c.position.x, c.position.y, c.position.x + c.width, c.position.y + c.height};
}

// The caret's place is painted again (with it or without it).
void Redraw() {
    if (t_caret.owner && ActiveDisplay()) {
        const RECT r = CaretRect(t_caret);
        InvalidateRect(t_caret.owner, &r, FALSE);
    }
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
    if (!t_caret.owner || t_caret.hidden)
        return;
    // A blink only inverts the caret on what its window last presented (one phase or the
    // other is the lit one, whose place CaretOver gives): painting the windows again twice a
    // second would keep an idle program busy.
    HWND top = nullptr;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        if (Find(m, t_caret.owner))
            top = TopLevelOf(m, t_caret.owner);
    }
    RECT r{};
    const bool wasLit = top && CaretOver(top, &r);
    t_caret.lit = !t_caret.lit;
    if (top && (wasLit || CaretOver(top, &r)) && DisplayInvertCaret(top, r))
        return;
    Redraw();
}

void StopBlinking() {
    if (t_caret.timer)
        KillTimer(nullptr, t_caret.timer);
    t_caret.timer = 0;
}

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
    Redraw();
    StopBlinking();
    t_caret = Caret();
    t_caret.owner = window;
    t_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    t_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    if (ActiveDisplay())
        t_caret.timer = SetTimer(nullptr, 0, g_blinkTime, Blink);
    return TRUE;
}

BOOL DestroyCaret() {
    if (!t_caret.owner)
        return FALSE;
    Redraw();
    StopBlinking();
    t_caret = Caret();
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    caret->hidden = std::max(caret->hidden - 1, 0);
    caret->lit = true;
    Redraw();
    return TRUE;
}

BOOL HideCaret(HWND window) {
    Caret* caret = Owned(window);
    if (!caret)
        return FALSE;
    ++caret->hidden;
    Redraw();
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!t_caret.owner)
        return FALSE;
    Redraw();
    t_caret.position = POINT{x, y};
    t_caret.lit = true;
    Redraw();
    return TRUE;
}

UINT GetCaretBlinkTime() {
    return g_blinkTime;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
    if (milliseconds == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_blinkTime = milliseconds;
    return TRUE;
}

bool user::CaretOver(HWND top, RECT* rect) {
    if (!t_caret.owner || t_caret.hidden || !t_caret.lit || !rect)
        return false;
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* owner = Find(m, t_caret.owner);
    HWND__* t = Find(m, top);
    if (!owner || !t || TopLevelOf(m, t_caret.owner) != top || !Visible(m, *owner))
        return false;
    const RECT from = ClientScreenRect(m, *owner);
    const RECT to = ClientScreenRect(m, *t);
    RECT r = CaretRect(t_caret);
    r = RECT{r.left + from.left - to.left, r.top + from.top - to.top, r.right + from.left - to.left,
             r.bottom + from.top - to.top};
    // Only within its window's client area.
    r.left = std::max(r.left, from.left - to.left);
    r.top = std::max(r.top, from.top - to.top);
    r.right = std::min(r.right, from.right - to.left);
    r.bottom = std::min(r.bottom, from.bottom - to.top);
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    *rect = r;
    return true;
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
    if (t_caret.owner &&
        std::find(windows.begin(), windows.end(), t_caret.owner) != windows.end()) {
        StopBlinking();
        t_caret = Caret();
    }
}
