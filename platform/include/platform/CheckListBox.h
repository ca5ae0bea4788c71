#pragma once

// The framework's check list box: an owner-drawn list box (LBS_OWNERDRAWFIXED with
// LBS_HASSTRINGS) that draws a check box in front of each item. A click on an item's box,
// or Space on the caret item, turns its check over and tells the parent by WM_COMMAND with
// CLBN_CHKCHANGE; the click also selects the item as a plain list box would. SetCheck never
// notifies. The checks follow their items through insertions, deletions and resets made
// while the object holds the window; items that were there before it took the window start
// unchecked.

#include <vector>

#include "platform/ListBox.h"

inline constexpr UINT CLBN_CHKCHANGE = 40;

class PLATFORM_API CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    CCheckListBox() = default;
    // Adds LBS_OWNERDRAWFIXED and LBS_HASSTRINGS to the style.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CListBox::Create;

    // 0 unchecked, 1 checked; -1 for an index outside the list.
    int GetCheck(int index) const;
    // Anything but 0 checks the item; an index outside the list is ignored.
    void SetCheck(int index, int check);

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The width the check box takes at the left of each item, in pixels.
    static constexpr int kBoxSpace = 16;
    __attribute__((visibility("hidden"))) void Toggle(int index);

    mutable std::vector<int> m_checks;
};
