#pragma once

// What the list box (ListBox.cpp) and the combo box (ComboBox.cpp) share: a combo's list is
// a list box of this class, made with the combo as its creation parameter.

#include "platform/Window.h"

namespace user {

inline constexpr const char* kComboListClass = "ComboLBox";

// The combo's list let go of a press: a dropped list closes with the choice made.
void ComboListReleased(HWND combo);
// The field of a simple combo box, whose list lies open beside it; null for the others.
HWND SimpleComboField(HWND combo);

} // namespace user
