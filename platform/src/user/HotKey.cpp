// The hot-key control (HotKey.h).

#include "platform/HotKey.h"

#include <string>
#include <unordered_map>

#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/Keyboard.h"
#include "user/ControlState.h"

namespace {

// The Delete key's virtual key.
constexpr BYTE kDelete = 0x2E;

// The layout HKM_GETHOTKEY returns and HKM_SETHOTKEY takes apart again: key in the low byte,
// HOTKEYF_ flags in the high byte. Ctrl (2) with A (0x41) gives 0x0241.
WORD Value(BYTE key, BYTE modifiers) {
    return static_cast<WORD>(key | modifiers << 8);
}

// The held byte is nonzero only while key is 0: storing a key clears it, and pressing a modifier
// clears the key.
struct HotKeyState {
    BYTE key = 0;
    BYTE modifiers = 0;
    // A modifier held with no key yet: shown until it is let go.
    BYTE held = 0;
    // Kept as WM_SETFONT passed it and not deleted here; null paints with the font already in the
    // device context.
    HFONT font = nullptr;
};

// An entry appears at the first message that looks its window up and goes at WM_NCDESTROY, so a
// reused handle does not inherit an old combination.
std::unordered_map<HWND, HotKeyState>& States() {
    // Windows of one thread each: the control is used on its window's thread only.
    static thread_local std::unordered_map<HWND, HotKeyState> states;
    return states;
}

// GetKeyState sets the high bit of its SHORT for a key that is down, hence the test for a negative
// value.
BYTE HeldModifiers() {
    BYTE held = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        held |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        held |= HOTKEYF_ALT;
    return held;
}

// The parent is told synchronously, so it can read the new value with HKM_GETHOTKEY while it
// handles EN_CHANGE. HKM_SETHOTKEY does not come through here: only keystrokes notify.
void Changed(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    if (HWND parent = GetParent(window))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongPtrA(window, GWLP_ID), EN_CHANGE),
                     reinterpret_cast<LPARAM>(window));
}

std::string Text(const HotKeyState& s) {
    const BYTE modifiers = s.key ? s.modifiers : s.held;
    std::string text;
    if (modifiers & HOTKEYF_CONTROL)
        text += "Ctrl + ";
    if (modifiers & HOTKEYF_SHIFT)
        text += "Shift + ";
    if (modifiers & HOTKEYF_ALT)
        text += "Alt + ";
    // With no key, the held modifiers keep their trailing plus, as in "Ctrl + ", to show that a
    // key is still expected.
    if (!s.key)
        return text.empty() ? "None" : text;
    char name[64] = {};
    // GetKeyNameTextA expects the layout of a key message's lParam: scan code from bit 16,
    // extended mark in bit 24. The mark tells apart keys that share a scan code, such as an arrow
    // and its keypad twin.
    const LONG scan = static_cast<LONG>(MapVirtualKeyA(s.key, 0)) << 16;
    if (GetKeyNameTextA(scan | ((modifiers & HOTKEYF_EXT) ? (1L << 24) : 0), name, sizeof name) > 0)
        text += name;
    else
        text += static_cast<char>(s.key);
    return text;
}

LRESULT HotKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCDESTROY:
            States().erase(window);
            return DefWindowProcA(window, message, wParam, lParam);
        // In a dialog, arrows and characters then come to this control instead of moving the
        // focus; Tab is not asked for.
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            user::TakeFocusForPress(window);
            return 0;
        case HKM_SETHOTKEY: {
            HotKeyState& s = States()[window];
            s.key = static_cast<BYTE>(wParam & 0xFF);
            s.modifiers = static_cast<BYTE>((wParam >> 8) & 0xFF);
            s.held = 0;
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case HKM_GETHOTKEY: {
            const HotKeyState& s = States()[window];
            return Value(s.key, s.modifiers);
        }
        // System keys are taken here too, so combinations with Alt are recorded instead of
        // reaching DefWindowProcA.
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            HotKeyState& s = States()[window];
            const auto key = static_cast<BYTE>(wParam);
            const BYTE held = HeldModifiers();
            // Pressing a modifier drops the stored combination at once and starts a new one.
            if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
                s.key = 0;
                s.modifiers = 0;
                s.held = held;
            } else if ((key == VK_BACK || key == kDelete) && !held) {
                // Backspace or Delete alone empties the field but keeps its font; with a modifier
                // held, either is stored like another key.
                s = HotKeyState{0, 0, 0, s.font};
            } else {
                s.key = key;
                // Bit 24 of lParam marks an extended key. Ctrl with the Right arrow stores 2 | 8 =
                // 0x0A, so the value reads 0x0A27.
                s.modifiers = static_cast<BYTE>(held | ((lParam & (1L << 24)) ? HOTKEYF_EXT : 0));
                s.held = 0;
            }
            // Comes last because the parent may destroy the window while handling the notice,
            // which erases the entry s refers to.
            Changed(window);
            return 0;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            HotKeyState& s = States()[window];
            // A finished combination outlives the release of its keys; only a pending modifier
            // display follows them, so letting go of Shift in "Ctrl + Shift + " leaves "Ctrl + ".
            if (!s.key && s.held) {
                s.held = HeldModifiers();
                InvalidateRect(window, nullptr, TRUE);
            }
            return 0;
        }
        case WM_CHAR:
        case WM_SYSCHAR:
            return 0;
        case WM_SETFONT:
            States()[window].font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(States()[window].font);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            const HotKeyState& s = States()[window];
            HGDIOBJ before = s.font ? SelectObject(dc, s.font) : nullptr;
            const std::string text = Text(s);
            RECT inside{client.left + 2, client.top + 1, client.right - 2, client.bottom - 1};
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inside,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            if (before)
                SelectObject(dc, before);
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The class is there from the start, as the system's own.
[[maybe_unused]] const bool g_hotKeyClass = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HotKeyProc;
    wc.lpszClassName = HOTKEY_CLASSA;
    RegisterClassA(&wc);
    return true;
}();

} // namespace
