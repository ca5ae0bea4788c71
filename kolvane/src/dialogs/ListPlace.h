#pragma once

// A list a page shows anew after a button (cleared and filled with every entry) keeps the
// person's place: the entry acted on is selected again and scrolled into view, as though the
// person had chosen it, so the page's buttons and the next arrow key go on from there.

#include <algorithm>

#include "platform/ListBox.h"
#include "platform/Window.h"

namespace dialogs {

// Selects the entry at that place once the list is filled again: the place of an entry added
// or changed, or of one taken out, where the entry after it now stands (the new last one when
// it was the last). A list left empty, or no place (-1), selects nothing. The list's own
// selection scrolls the entry into view. Works on the list box and on the Unicode list box
// alike.
template <class List> void SelectPlace(List& list, long index) {
    const long count = static_cast<long>(list.GetCount());
    list.SetCurSel(count > 0 && index >= 0 ? std::min(index, count - 1) : -1);
}

// The same for a list box known by its window alone.
inline void SelectPlace(HWND listBox, long index) {
    struct Window {
        HWND window;
        long GetCount() const {
            return static_cast<long>(::SendMessageA(window, LB_GETCOUNT, 0, 0));
        }
        void SetCurSel(long at) {
            ::SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
    } list{listBox};
    SelectPlace(list, index);
}

} // namespace dialogs
