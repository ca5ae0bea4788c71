#pragma once

// The letters a person types in a list (list box, combo box, list view, tree view) to reach
// an item by the beginning of its text. Letters typed within a short pause of each other make
// one beginning, sought from the item the list is on; a letter typed alone, or the same one
// again and again, goes on to the next item that begins with it, round to the first.
// Case does not count. The typed bytes and the items' texts are in the ANSI code page; a
// character of several bytes is sought once it is whole.

#include <functional>
#include <string>

#include "platform/Window.h"

namespace user {

class TypeAhead {
public:
    // How long a pause ends what was typed, in milliseconds of the layer's clock.
    static constexpr DWORD kPause = 1000;

    // One byte typed (a WM_CHAR's) on a list of count items whose current item is current (-1:
    // none), textOf giving an item's text: the item to go to, or -1 (no match, a control
    // character, a leading space, or a character not yet whole).
    int Type(char byte, int count, int current, const std::function<std::string(int)>& textOf);

private:
    std::string m_typed;
    DWORD m_last = 0;
};

} // namespace user
