#pragma once

// Posted messages: each thread has one queue, and a message posted to a window waits in
// the queue of the thread that created the window until that thread takes it. A window's
// waiting messages go with it when it is destroyed.

#include "platform/Window.h"

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Queues the message for the window's thread and returns at once; FALSE (last error
// ERROR_INVALID_WINDOW_HANDLE) for a window that is not in the table.
PLATFORM_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The calling thread's oldest message for the window (any window when null) whose number
// lies in min..max (any when both are 0); PM_REMOVE takes it out of the queue. FALSE,
// without waiting, when there is none.
PLATFORM_API BOOL PeekMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax,
                               UINT removeMessage);
