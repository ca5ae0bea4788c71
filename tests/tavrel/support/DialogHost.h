#pragma once

// What the toolkit's dialog tests share: a host module (the application's title and the
// templates the tests bring), answered message boxes, and input for the modal loops that
// presses a dialog's controls where they stand.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/HostSettings.h"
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

// Presses a dialog's button as a click would.
inline void Press(HWND dialog, int id) {
    ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

} // namespace dialoghost
