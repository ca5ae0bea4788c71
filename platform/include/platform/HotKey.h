#pragma once

// The hot-key control: a field that shows the key combination typed into it. Its value is
// one word, the virtual key in the low byte and the modifiers (HOTKEYF_*) in the high byte.
// A key typed with Shift, Ctrl or Alt held takes those modifiers; Backspace or Delete
// alone clears the field; a modifier pressed alone shows itself until it is let go. Each
// change tells the parent EN_CHANGE. The field does not take Tab, Enter or Escape
// (WM_GETDLGCODE): a dialog keeps them, unless its owner hands them in as WM_KEYDOWN.

#include "platform/Window.h"

inline constexpr const char* HOTKEY_CLASSA = "msctls_hotkey32";

inline constexpr BYTE HOTKEYF_SHIFT = 0x01;
inline constexpr BYTE HOTKEYF_CONTROL = 0x02;
inline constexpr BYTE HOTKEYF_ALT = 0x04;
inline constexpr BYTE HOTKEYF_EXT = 0x08;

// wParam key | modifiers << 8; no answer.
inline constexpr UINT HKM_SETHOTKEY = WM_USER + 1;
// The value as above.
inline constexpr UINT HKM_GETHOTKEY = WM_USER + 2;

// ---- The framework's wrapper

class PLATFORM_API CHotKeyCtrl : public CWnd {
    DECLARE_DYNAMIC(CHotKeyCtrl)
public:
    CHotKeyCtrl() = default;

    void SetHotKey(WORD virtualKey, WORD modifiers);
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;
};
