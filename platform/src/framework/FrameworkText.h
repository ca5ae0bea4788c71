// Small pieces the framework's dialogs, sheets and bars share: the ANSI form of a wide
// text, a window's top-level window, the walk that offers a message of a modal loop to
// the windows it is for, and making a dialog template's font and controls.
#pragma once

#include <algorithm>
#include <string>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

struct RESOURCE_DIALOG;

namespace framework {

inline std::string Ansi(const WCHAR* text) {
    if (!text || !*text)
        return {};
    int length = static_cast<int>(wcslen(text));
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(needed, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), needed, nullptr, nullptr);
    return out;
}

inline HWND TopLevel(HWND window) {
    while (window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    return window;
}

// A message on its way through a modal loop: the windows it is for, from the window up to
// its top-level window, may take it first (a dialog gives it to its dialog manager).
inline bool PreTranslate(MSG& msg) {
    for (HWND window = msg.hwnd; window;) {
        if (CWnd* object = CWnd::FromHandlePermanent(window))
            if (object->PreTranslateMessage(&msg))
                return true;
        if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            break;
        window = GetParent(window);
    }
    return false;
}

// The template's font, or 8-point "MS Sans Serif" when it names none.
HFONT CreateTemplateFont(const RESOURCE_DIALOG* tpl);
// Makes the template's controls in the window (dialog units to pixels), gives each the font
// and a list or combo box its initial strings. FALSE when a control cannot be made.
bool CreateTemplateControls(HWND window, const RESOURCE_DIALOG* tpl, HFONT font);
// Makes the control of a class id in its text form ("{...}") as a child of parent (no
// window object bound to it); null when the class is not registered or not a control.
HWND CreateClassIdControl(const char* classId, LPCSTR initialState, DWORD style, const RECT& rect,
                          HWND parent, UINT id);

} // namespace framework
