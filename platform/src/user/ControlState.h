#pragma once

// The state a control's window procedure keeps for each of its windows: made at
// WM_NCCREATE, dropped at WM_NCDESTROY. A window's state is used only on the window's own
// thread; the table itself is shared, so it has a lock of its own.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Window.h"

namespace user {

template <class State> class ControlStates {
public:
    State* Find(HWND window) {
        std::lock_guard guard(m_lock);
        auto it = m_states.find(window);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    State& Make(HWND window) {
        std::lock_guard guard(m_lock);
        std::unique_ptr<State>& state = m_states[window];
        state = std::make_unique<State>();
        return *state;
    }
    void Drop(HWND window) {
        std::unique_ptr<State> gone;
        std::lock_guard guard(m_lock);
        auto it = m_states.find(window);
        if (it == m_states.end())
            return;
        gone = std::move(it->second);
        m_states.erase(it);
    }

private:
    std::mutex m_lock;
    std::unordered_map<HWND, std::unique_ptr<State>> m_states;
};

// The layer's controls take the focus with a press as the controls outside it do
// (Window.h).
using ::TakeFocusForPress;
// Offers a control's WM_CONTEXTMENU from itself (lParam: the point, or -1 for the keys) to
// its parents as the default window procedure does: false when it went past the top-level
// window with nobody taking it, so that the control may show a menu of its own (Window.cpp).
bool ParentsTookContextMenu(HWND control, LPARAM lParam);
// Tells the control's parent of a notification through WM_COMMAND.
void NotifyParentCommand(HWND control, UINT code);
// The siblings of control's group, in order: from the WS_GROUP control at or before it up
// to the next WS_GROUP control.
std::vector<HWND> GroupOf(HWND control);
// Draws a control's sunken border in its frame: one pixel for WS_BORDER, two more for
// WS_EX_CLIENTEDGE (edits and list boxes, with their painting).
void DrawSunkenBorder(HWND control);
// Underlines the mnemonic of a text DrawTextA drew in r with format (a text that takes one
// line), in colour (MenuBar.cpp).
void UnderlineMnemonic(HDC dc, const std::string& text, const RECT& r, UINT format,
                       COLORREF colour);
// A push button took (or lost, to other) the focus: the default button's frame goes with
// the focus to a push button of its dialog, and back to the default button when the focus
// goes elsewhere (DialogManager.cpp).
void DefaultFrameFollowsFocus(HWND button, bool focused, HWND other);
// Registers a class of the layer's own controls (the system's: never unregistered).
void RegisterControlClass(const char* name, WNDPROC procedure, int background, UINT style = 0);

} // namespace user
