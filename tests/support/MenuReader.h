#pragma once

// The person at a pop-up menu, for tests without a display: each menu shown is read (its
// items' texts, "-" for a separator, a grey item in brackets) with its point, and the item
// with the text to choose is chosen; with none, the menu is closed with Escape. And what
// the tests of an edit field's own menu share: its items as expected, the keys that ask for
// it and where they show it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"

class MenuReader {
public:
    MenuReader() {
        m_before = SetLocalLoopSource(
            [this](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
                EXPECT_EQ(request.kind, LocalLoopKind::Menu);
                std::vector<std::string> items;
                INT_PTR chosen = 0;
                for (int i = 0; i < GetMenuItemCount(request.menu); ++i) {
                    const UINT state =
                        GetMenuState(request.menu, static_cast<UINT>(i), MF_BYPOSITION);
                    const std::string text = Text(request.menu, i);
                    items.push_back((state & MF_SEPARATOR) ? "-"
                                    : (state & MF_GRAYED)  ? "(" + text + ")"
                                                           : text);
                    if (!choose.empty() && text == choose)
                        chosen = static_cast<INT_PTR>(GetMenuItemID(request.menu, i));
                }
                shown.push_back(items);
                at.push_back(request.point);
                return chosen ? LoopAnswer(chosen) : LoopKey(VK_ESCAPE);
            });
    }
    ~MenuReader() { SetLocalLoopSource(m_before); }
    MenuReader(const MenuReader&) = delete;
    MenuReader& operator=(const MenuReader&) = delete;

    static std::string Text(HMENU menu, int position) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }

    std::string choose;
    std::vector<std::vector<std::string>> shown;
    std::vector<POINT> at;

private:
    LocalLoopSource m_before;
};

// An edit field's menu with the items named by their letters (Undo, cuT, Copy, Paste,
// Delete, select All) enabled and the others grey.
inline std::vector<std::string> FieldMenu(const std::string& enabled) {
    const std::pair<char, const char*> items[] = {
        {'U', "&Undo"},  {'-', "-"},       {'T', "Cu&t"}, {'C', "&Copy"},
        {'P', "&Paste"}, {'D', "&Delete"}, {'-', "-"},    {'A', "Select &All"}};
    std::vector<std::string> menu;
    for (const auto& [letter, text] : items)
        menu.push_back(letter == '-' || enabled.find(letter) != std::string::npos
                           ? text
                           : "(" + std::string(text) + ")");
    return menu;
}

// The menu key, or Shift+F10, pressed and let go (for the thread's loop to take).
inline void InjectMenuKey(bool shiftF10) {
    const int key = shiftF10 ? VK_F10 : VK_APPS;
    if (shiftF10)
        InjectKey(VK_SHIFT, true);
    InjectKey(key, true);
    InjectKey(key, false);
    if (shiftF10)
        InjectKey(VK_SHIFT, false);
}

// Where a field's menu asked for by the keys shows: below the caret, on the screen.
inline POINT BelowTheCaret() {
    const CARET_STATE caret = GetCaretState();
    POINT below{caret.rect.left, caret.rect.bottom};
    ClientToScreen(caret.owner, &below);
    return below;
}
