#pragma once

// Deferred window positioning: moves of many windows gathered into one handle and carried
// out together, so that a layout that places every bar of a frame and then its view moves
// each window once. A later entry for a window already listed replaces the parts it
// changes (position, size, Z order, showing) and keeps the rest.

#include "platform/Window.h"

struct HDWP__;
using HDWP = HDWP__*;

// A new list; count is how many windows the caller expects (a hint, at least 0). Null with
// ERROR_INVALID_PARAMETER for a negative count.
PLATFORM_API HDWP BeginDeferWindowPos(int count);
// Adds a move of the window with SetWindowPos's arguments and returns the handle to go on
// with. Null for a dead list, or for a window not in the table (ERROR_INVALID_WINDOW_HANDLE)
// which also abandons the whole list, as the platform did.
PLATFORM_API HDWP DeferWindowPos(HDWP list, HWND window, HWND insertAfter, int x, int y, int width,
                                 int height, UINT flags);
// Carries out the moves in the order they were added (a window that died meanwhile is
// skipped) and frees the list. FALSE (ERROR_INVALID_HANDLE) for a dead list.
PLATFORM_API BOOL EndDeferWindowPos(HDWP list);
