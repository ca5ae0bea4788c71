// Focus, capture, activation and the pointer, and the input a display (or a test) feeds
// in: it reaches the windows the way the platform's did, as posted messages.

#include <algorithm>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "platform/LastError.h"
#include "user/ControlState.h"
#include "user/Display.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

constexpr UINT kDoubleClickTime = 500;
// How far the second press of a double click may lie from the first, each way.
constexpr int kDoubleClickSlop = 2;

// Input is judged by the keys as they are now, not as the thread last saw them.
bool Down(int key) {
    return KeyStateNow(key) < 0;
}

UINT ModifierFlags() {
    UINT flags = 0;
    if (Down(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (Down(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (Down(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (Down(VK_SHIFT))
        flags |= MK_SHIFT;
    if (Down(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

HWND SetActive(HWND window, UINT state) {
    Model& m = Windows();
    HWND previous = nullptr;
    HWND top = nullptr;
    {
        std::lock_guard guard(m.lock);
        if (window && !Find(m, window))
            return nullptr;
        top = window ? TopLevelOf(m, window) : nullptr;
        previous = m.active;
        if (top == previous)
            return previous;
        m.active = top;
    }
    if (previous)
        SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0),
                     reinterpret_cast<LPARAM>(top));
    if (top)
        SendMessageA(top, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(state), 0),
                     reinterpret_cast<LPARAM>(previous));
    else if (GetFocus())
        SetFocus(nullptr);
    return previous;
}

// The window that takes the mouse at a point of the screen, and the point in its client
// coordinates.
HWND MouseTarget(POINT screen, POINT* client, bool* captured) {
    HWND target = GetCapture();
    *captured = target != nullptr;
    if (!target)
        target = WindowFromPoint(screen);
    if (!target)
        return nullptr;
    if (!*captured && !TakesInput(target))
        return nullptr;
    *client = screen;
    ScreenToClient(target, client);
    return target;
}

LPARAM Packed(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// A window's own scroll bar under a point of the screen (SB_HORZ, SB_VERT), or -1.
int BarAt(HWND window, POINT screen) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    return w ? NonClientBarAt(m, *w, screen) : -1;
}

UINT HitCode(int bar) {
    return bar == 1 ? HTVSCROLL : HTHSCROLL;
}

void DeliverMove(POINT screen) {
    POINT client;
    bool captured = false;
    HWND target = MouseTarget(screen, &client, &captured);
    if (!target)
        return;
    // A press holding a window's own bar drags it, wherever the pointer goes.
    if (int bar = captured ? HeldNonClientBar(target) : -1; bar >= 0) {
        PostInput(target, WM_NCMOUSEMOVE, HitCode(bar), Packed(screen));
        return;
    }
    if (!captured)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostInput(target, WM_MOUSEMOVE, ModifierFlags(), Packed(client));
}

// The keys the platform's keyboard sends with the extended mark: the arrows, the six keys
// above them, Print Screen, the Windows and menu keys, the keypad's divide and Num Lock, and
// the right-hand Ctrl and Alt. A name for the key (a hot-key field's) depends on it.
bool ExtendedKey(int key) {
    constexpr int kSnapshot = 0x2C, kLeftWindows = 0x5B, kDivide = 0x6F, kNumLock = 0x90,
                  kRightControl = 0xA3;
    return (key >= VK_PRIOR && key <= VK_DOWN) || (key >= kSnapshot && key <= VK_DELETE) ||
           (key >= kLeftWindows && key <= VK_APPS) || key == kDivide || key == kNumLock ||
           key == kRightControl || key == VK_RMENU;
}

bool AcceptsDoubleClicks(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    return w && (w->windowClass->style & CS_DBLCLKS);
}

} // namespace

// Whether the window takes input: it and every window above it up to its top-level window
// are enabled (a modal dialog's disabled owner refuses its children's input too).
bool user::TakesInput(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    for (HWND__* w = Find(m, window); w; w = w->parent ? Find(m, w->parent) : nullptr)
        if (!Enabled(*w))
            return false;
    return true;
}

void user::InputWindowsDestroyed(const std::vector<HWND>& windows) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    auto gone = [&](HWND w) {
        return w && std::find(windows.begin(), windows.end(), w) != windows.end();
    };
    if (gone(m.focus))
        m.focus = nullptr;
    if (gone(m.capture))
        m.capture = nullptr;
    if (gone(m.active))
        m.active = nullptr;
    if (gone(m.lastPress))
        m.lastPress = nullptr;
    for (HWND top : m.topLevel)
        if (HWND__* w = Find(m, top); w && gone(w->lastFocus))
            w->lastFocus = nullptr;
}

HWND user::LastFocusOf(HWND top) {
    HWND last = nullptr;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, top);
        last = w ? w->lastFocus : nullptr;
    }
    // Only a window still in it that can take keys.
    if (!last || !IsWindow(last) || (last != top && !IsChild(top, last)) ||
        !IsWindowVisible(last) || !TakesInput(last))
        return nullptr;
    return last;
}

HWND SetFocus(HWND window) {
    Model& m = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard guard(m.lock);
        if (window && !Find(m, window))
            return nullptr;
        previous = m.focus;
    }
    if (window == previous)
        return previous;
    // The focus lives in the active window: its top-level window is activated first.
    if (window)
        SetActive(window, WA_ACTIVE);
    HWND losing = nullptr;
    {
        std::lock_guard guard(m.lock);
        if (window && !Find(m, window))
            return previous;
        losing = m.focus;
        if (losing == window)
            return previous;
        m.focus = window;
        if (HWND__* top = window ? Find(m, TopLevelOf(m, window)) : nullptr)
            top->lastFocus = window;
    }
    if (losing)
        SendMessageA(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The window losing the focus may have moved it on as it left (a failed check takes it
    // back): the window is then not told it has it.
    if (window && GetFocus() == window)
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
    return previous;
}

BOOL TakeFocusForPress(HWND control, HWND taker, HWND pressed) {
    if (!taker)
        taker = control;
    if (!pressed)
        pressed = control;
    // The press goes on while the button is held or its release waits for the window pressed
    // (the left button's or the right's: a right press takes the focus too).
    const auto goesOn = [pressed] {
        MSG release{};
        return Down(VK_LBUTTON) || Down(VK_RBUTTON) ||
               PeekMessageA(&release, pressed, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) != FALSE ||
               PeekMessageA(&release, pressed, WM_RBUTTONUP, WM_RBUTTONUP, PM_NOREMOVE) != FALSE;
    };
    // The taker may pass the focus on to a window of its own (a pane's list).
    const auto taken = [taker] {
        const HWND focus = GetFocus();
        return focus && (focus == taker || IsChild(taker, focus));
    };
    const bool held = goesOn();
    if (!taken())
        SetFocus(control);
    if (!IsWindow(control) || !IsWindow(pressed) || !taken())
        return FALSE;
    // A box raised as the focus moved may have taken the release with its loop.
    return !held || goesOn() ? TRUE : FALSE;
}

HWND GetFocus() {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    return m.focus;
}

HWND SetCapture(HWND window) {
    Model& m = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard guard(m.lock);
        if (window && !Find(m, window))
            return nullptr;
        previous = m.capture;
        m.capture = window;
    }
    if (previous && previous != window)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    Model& m = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard guard(m.lock);
        previous = m.capture;
        m.capture = nullptr;
    }
    if (previous)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    return m.capture;
}

HWND SetActiveWindow(HWND window) {
    return SetActive(window, WA_ACTIVE);
}

HWND GetActiveWindow() {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    return m.active;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    *point = m.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    InjectMouseMove(POINT{x, y});
    return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    bool before = m.swapped;
    m.swapped = swap != FALSE;
    return before ? TRUE : FALSE;
}

UINT GetDoubleClickTime() {
    return kDoubleClickTime;
}

void InjectMouseMove(POINT screen) {
    Model& m = Windows();
    {
        std::lock_guard guard(m.lock);
        if (m.cursor.x == screen.x && m.cursor.y == screen.y)
            return;
        m.cursor = screen;
    }
    DeliverMove(screen);
}

// The window that runs over the top-level window at a point of the screen, which a modal
// loop disabled: the topmost shown, enabled window it owns, through windows that are
// disabled in turn (a box over a sheet over a frame); floating bars are not it. A floating
// bar held disabled with its owner is run over by what runs over the owner. None when the
// window there is enabled.
static HWND RunningOver(POINT screen) {
    HWND pressed = WindowFromPoint(screen);
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* top = pressed ? Find(m, TopLevelOf(m, pressed)) : nullptr;
    for (int depth = 0;
         top && !Enabled(*top) && (top->exStyle & WS_EX_TOOLWINDOW) && top->owner && depth < 16;
         ++depth)
        top = Find(m, TopLevelOf(m, top->owner));
    for (int depth = 0; top && !Enabled(*top) && depth < 16; ++depth) {
        HWND__* next = nullptr;
        for (HWND candidate : m.topLevel) {
            HWND__* w = Find(m, candidate);
            if (w && !w->destroying && w->owner && TopLevelOf(m, w->owner) == top &&
                (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
                next = w;
                break;
            }
        }
        if (next && Enabled(*next))
            return next;
        top = next;
    }
    return nullptr;
}

void InjectMouseButton(MouseButton button, bool down, POINT screen) {
    Model& m = Windows();
    bool moved = false;
    bool swapped = false;
    {
        std::lock_guard guard(m.lock);
        moved = m.cursor.x != screen.x || m.cursor.y != screen.y;
        m.cursor = screen;
        swapped = m.swapped;
    }
    if (moved)
        DeliverMove(screen);

    // The button as the program sees it: swapped buttons trade left and right.
    if (swapped && button != MouseButton::Middle)
        button = button == MouseButton::Left ? MouseButton::Right : MouseButton::Left;
    int key = button == MouseButton::Left    ? VK_LBUTTON
              : button == MouseButton::Right ? VK_RBUTTON
                                             : VK_MBUTTON;
    UINT base = button == MouseButton::Left    ? WM_LBUTTONDOWN
                : button == MouseButton::Right ? WM_RBUTTONDOWN
                                               : WM_MBUTTONDOWN;
    NoteInputKey(key, down ? static_cast<SHORT>(0x8000) : 0);

    POINT client;
    bool captured = false;
    HWND target = MouseTarget(screen, &client, &captured);
    if (!target) {
        // A press on a window that a modal window runs over brings that window back, also
        // while the program is not active: it is where the person's keys go.
        if (down && !captured)
            if (HWND over = RunningOver(screen); over && over != GetActiveWindow())
                SetActive(over, WA_CLICKACTIVE);
        return;
    }
    // A press on a window's menu bar opens it.
    if (const RECT bar = captured ? RECT{0, 0, 0, 0} : MenuBarScreenRect(target);
        screen.x >= bar.left && screen.x < bar.right && screen.y >= bar.top &&
        screen.y < bar.bottom) {
        if (down && button == MouseButton::Left) {
            if (target != GetActiveWindow())
                SetActive(target, WA_CLICKACTIVE);
            if (IsWindow(target))
                PostInput(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTMENU), Packed(screen));
        }
        return;
    }
    // A window's own scroll bars take the left button as non-client messages, and a press
    // on them activates the window without moving the focus.
    if (int bar = captured ? HeldNonClientBar(target) : BarAt(target, screen); bar >= 0) {
        if (button != MouseButton::Left)
            return;
        if (down && !captured) {
            HWND top = nullptr;
            {
                std::lock_guard guard(m.lock);
                top = TopLevelOf(m, target);
            }
            if (top != GetActiveWindow())
                SetActive(top, WA_CLICKACTIVE);
            if (!IsWindow(target))
                return;
        }
        PostInput(target, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, HitCode(bar), Packed(screen));
        return;
    }
    if (!down) {
        PostInput(target, base + 1, ModifierFlags(), Packed(client));
        return;
    }
    // A press activates the window's top-level window, unless the window pressed answers
    // that it leaves the active window as it is (a floating bar's buttons); the focus moves
    // only where the window pressed takes it in its own handling of the press.
    if (!captured) {
        HWND top = nullptr;
        {
            std::lock_guard guard(m.lock);
            top = TopLevelOf(m, target);
        }
        const LRESULT answer = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                            MAKELPARAM(HTCLIENT, base));
        if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && IsWindow(top) &&
            top != GetActiveWindow())
            SetActive(top, WA_CLICKACTIVE);
        // The window left behind may have raised a box as it went, whose loop took the
        // release: the press is then over.
        if (!IsWindow(target) || !Down(key) || answer == MA_ACTIVATEANDEAT ||
            answer == MA_NOACTIVATEANDEAT)
            return;
    }
    UINT message = base;
    bool doubleClick = false;
    DWORD now = Now();
    {
        std::lock_guard guard(m.lock);
        doubleClick = m.lastPress == target && m.lastPressMessage == base &&
                      now - m.lastPressTime <= kDoubleClickTime &&
                      std::abs(screen.x - m.lastPressPoint.x) <= kDoubleClickSlop &&
                      std::abs(screen.y - m.lastPressPoint.y) <= kDoubleClickSlop;
    }
    if (doubleClick && AcceptsDoubleClicks(target)) {
        message = base + 2;
        std::lock_guard guard(m.lock);
        m.lastPress = nullptr; // a third press starts again
    } else {
        std::lock_guard guard(m.lock);
        m.lastPress = target;
        m.lastPressMessage = base;
        m.lastPressTime = now;
        m.lastPressPoint = screen;
    }
    PostInput(target, message, ModifierFlags(), Packed(client));
}

void InjectMouseWheel(int delta, POINT screen) {
    InjectMouseMove(screen);
    HWND target = GetFocus();
    if (!target)
        target = WindowFromPoint(screen);
    if (!target)
        return;
    PostInput(target, WM_MOUSEWHEEL,
              MAKEWPARAM(static_cast<WORD>(ModifierFlags()), static_cast<WORD>(delta)),
              Packed(screen));
}

void user::InjectTypedCharacter(char32_t character) {
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    if (!target || character == 0 || character > 0x10FFFF || !TakesInput(target))
        return;
    char16_t units[2];
    int count = 1;
    if (character >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<char16_t>(character);
    }
    char bytes[8] = {};
    BOOL lost = FALSE;
    // UTF-8 loses nothing, and takes no question about it.
    const bool utf8 = GetACP() == CP_UTF8;
    const int n = WideCharToMultiByte(CP_ACP, 0, units, count, bytes, sizeof bytes, nullptr,
                                      utf8 ? nullptr : &lost);
    if (n <= 0 || lost)
        return;
    const UINT message = Down(VK_MENU) ? WM_SYSCHAR : WM_CHAR;
    for (int i = 0; i < n; ++i)
        PostInput(target, message, static_cast<unsigned char>(bytes[i]), 1);
}

void InjectCloseRequest(HWND window) {
    if (IsWindow(window) && IsWindowEnabled(window))
        PostInternal(window, WM_CLOSE, 0, 0);
}

void InjectKey(int key, bool down) {
    InjectKeyWithScan(key, down, 0);
}

// A display's key carries its scan code in bits 16 to 23, as the platform's did.
void user::InjectKeyWithScan(int key, bool down, unsigned scan) {
    SHORT before = KeyStateNow(key);
    bool wasDown = before < 0;
    SHORT toggled = static_cast<SHORT>(before & 1);
    if (down && !wasDown)
        toggled = static_cast<SHORT>(toggled ^ 1);
    NoteInputKey(key, static_cast<SHORT>((down ? 0x8000 : 0) | toggled));

    bool alt = Down(VK_MENU) || key == VK_MENU;
    HWND target = GetFocus();
    bool system = alt || key == VK_F10;
    if (!target) {
        // Without a focus, keys go to the active window as system keys.
        target = GetActiveWindow();
        system = true;
    }
    if (!target || !TakesInput(target))
        return;
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    auto lParam = static_cast<DWORD>(1);
    if (Down(VK_MENU))
        lParam |= 1u << 29;
    if (wasDown)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    lParam |= (scan & 0xFFu) << 16;
    if (ExtendedKey(key))
        lParam |= 1u << 24;
    PostInput(target, message, static_cast<WPARAM>(key), static_cast<LPARAM>(lParam));
}
