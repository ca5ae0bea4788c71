#pragma once

// Moves a child window under another parent (the docking engine moves bars between dock
// bars). Kept inside the layer: nothing outside it reparents windows.

#include "platform/Window.h"

namespace user {

// child keeps its rectangle's numbers, now in the new parent's client coordinates; it joins
// the new parent's children at the bottom. FALSE when either window is gone or child is
// not a child window.
bool Reparent(HWND child, HWND parent);

} // namespace user
