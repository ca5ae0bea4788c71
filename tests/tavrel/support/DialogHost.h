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

// The centre of a control, on the screen.
inline POINT CentreOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A mouse press and release on the control.
inline std::vector<LOCAL_LOOP_INPUT> Click(HWND control) {
    POINT centre = CentreOf(control);
    return {LoopMouse(WM_LBUTTONDOWN, centre, MK_LBUTTON), LoopMouse(WM_LBUTTONUP, centre)};
}

// Input for the modal loops from a function of the loop's request: the function runs when
// the loop first asks (the dialog is then initialised and shown) and gives all its items;
// nothing after them ends the loop as unanswered.
class ScriptedLoops {
public:
    using Script = std::function<std::vector<LOCAL_LOOP_INPUT>(HWND dialog)>;

    explicit ScriptedLoops(Script script) : m_script(std::move(script)) {
        m_before = SetLocalLoopSource(
            [this](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
                if (!m_started) {
                    m_started = true;
                    m_items = m_script(request.window);
                }
                if (m_next >= m_items.size())
                    return std::nullopt;
                return m_items[m_next++];
            });
    }
    ~ScriptedLoops() { SetLocalLoopSource(m_before); }
    ScriptedLoops(const ScriptedLoops&) = delete;
    ScriptedLoops& operator=(const ScriptedLoops&) = delete;

private:
    Script m_script;
    LocalLoopSource m_before;
    bool m_started = false;
    std::vector<LOCAL_LOOP_INPUT> m_items;
    size_t m_next = 0;
};

} // namespace dialoghost
