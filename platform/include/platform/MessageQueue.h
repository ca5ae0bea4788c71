#pragma once

// Posted messages: each thread has one queue, and a message posted to a window waits in
// the queue of the thread that created the window until that thread takes it. A window's
// waiting messages go with it when it is destroyed. Besides what was posted, a queue
// gives WM_TIMER for the thread's timers that fell due and, when nothing else waits,
// WM_PAINT for a window of the thread that has something to paint.

#include "platform/Window.h"

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Queues the message for the window's thread and returns at once, from any thread. FALSE
// with ERROR_INVALID_WINDOW_HANDLE for a window that is not in the table, and with
// ERROR_NOT_ENOUGH_QUOTA when the queue holds its limit of messages (HostSettings.h).
PLATFORM_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message without a window for the thread (WM_QUIT ends its loop). FALSE with
// ERROR_INVALID_THREAD_ID for a thread that has no queue.
PLATFORM_API BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// The calling thread's oldest message for the window (any window when null) whose number
// lies in min..max (any when both are 0); PM_REMOVE takes it out of the queue. FALSE,
// without waiting, when there is none.
PLATFORM_API BOOL PeekMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax,
                               UINT removeMessage);
// The same, waiting until there is one, and taking it; FALSE for WM_QUIT.
PLATFORM_API BOOL GetMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax);
// Asks the thread's loop to end: GetMessageA answers WM_QUIT (wParam the code) once no
// posted message waits.
PLATFORM_API void PostQuitMessage(int exitCode);
// For a key press, puts the character it types (WM_CHAR, or WM_SYSCHAR with Alt held)
// first in the queue, with the key message's lParam; FALSE for other messages and keys
// that type nothing. Keys give the characters of the US layout, with the states of
// Shift, Ctrl and Caps Lock from the key-state table.
PLATFORM_API BOOL TranslateMessage(const MSG* msg);
// A message number for the name (compared without regard to case), the same for the
// same name, from 0xC000 to 0xFFFF; 0 (ERROR_INVALID_PARAMETER) for an empty name.
PLATFORM_API UINT RegisterWindowMessageA(LPCSTR name);
