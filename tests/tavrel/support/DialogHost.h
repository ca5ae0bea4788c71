#pragma once

// What the toolkit's dialog tests share: a host module (the application's title and the
// templates the tests bring), answered message boxes, input for the modal loops that
// presses a dialog's controls where they stand, and the look and the touch of a sheet's
// pages and of a dialog's buttons, lists and combo boxes.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/HostSettings.h"
#include "platform/ListBox.h"
#include "platform/MessageQueue.h"
#include "platform/PropertySheet.h"
#include "platform/Resources.h"

namespace dialoghost {

// A window's text.
inline std::string Text(HWND window) {
    char buffer[512] = {};
    ::GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}
inline std::string ItemText(HWND dialog, int id) {
    return Text(::GetDlgItem(dialog, id));
}

// Steps run inside a modal dialog's loop, one a posted message: each step is handed the
// dialog (the active window) and may look at it or act on it; input it injects is handled
// before the next step. When the steps are done and nothing waits, the loop ends as
// unanswered.
class ScriptedLoops : public CWnd {
public:
    using Step = std::function<void(HWND dialog)>;

    explicit ScriptedLoops(std::vector<Step> steps) : m_steps(std::move(steps)) {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        if (!m_steps.empty())
            ::PostMessageA(m_hWnd, kRunStep, 0, 0);
    }
    explicit ScriptedLoops(Step step) : ScriptedLoops(std::vector<Step>{std::move(step)}) {}
    ~ScriptedLoops() override { DestroyWindow(); }

protected:
    static constexpr UINT kRunStep = WM_APP + 0x321;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kRunStep)
            return CWnd::WindowProc(message, wParam, lParam);
        size_t step = m_next++;
        m_steps[step](::GetActiveWindow());
        if (m_next < m_steps.size() && m_hWnd)
            ::PostMessageA(m_hWnd, kRunStep, 0, 0);
        return 0;
    }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// Presses a dialog's button as a click would, handled before the step goes on.
inline void Press(HWND dialog, int id) {
    ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
// A press handled after the step, so that a dialog it opens takes the next step.
inline void PressLater(HWND dialog, int id) {
    ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The sheet a window is, or null; and the page it shows (null when none).
inline CPropertySheet* SheetOf(HWND window) {
    return DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(window));
}
inline HWND PageOf(HWND sheet) {
    CPropertySheet* object = SheetOf(sheet);
    return object && object->GetActivePage() ? object->GetActivePage()->m_hWnd : nullptr;
}

inline bool Enabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}
// By the control's own style: true even while the dialog itself is hidden.
inline bool Visible(HWND dialog, int id) {
    return (::GetWindowLongPtrA(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}
inline bool Checked(HWND dialog, int id) {
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A list box's or (with combo) a combo box's lines, the one selected (-1 for none), and
// where a line of exactly that text stands (-1 where none does).
inline std::vector<std::string> Entries(HWND dialog, int id, bool combo = false) {
    HWND control = ::GetDlgItem(dialog, id);
    std::vector<std::string> entries;
    const int count =
        static_cast<int>(::SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        ::SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}
inline int Selection(HWND dialog, int id, bool combo = false) {
    return static_cast<int>(
        ::SendMessageA(::GetDlgItem(dialog, id), combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}
inline int Find(HWND dialog, int id, const char* text, bool combo = false) {
    return static_cast<int>(
        ::SendMessageA(::GetDlgItem(dialog, id), combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                       static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}

// Selects a list's or combo's line as the user would, telling the dialog.
inline void Choose(HWND dialog, int id, int index, bool combo = false) {
    HWND control = ::GetDlgItem(dialog, id);
    ::SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(dialog, WM_COMMAND,
                   MAKEWPARAM(static_cast<WORD>(id), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control));
}
// The same by the line's text, which must be there.
inline void ChooseText(HWND dialog, int id, const char* text, bool combo = false) {
    const int at = Find(dialog, id, text, combo);
    ASSERT_GE(at, 0) << text;
    Choose(dialog, id, at, combo);
}

} // namespace dialoghost
