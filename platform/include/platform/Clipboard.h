#pragma once

// The clipboard: one per process, holding at most one global-memory block (GlobalMemory.h)
// per format. A window opens it, works on it and closes it again; while it is open no
// other window can open it. A block put there belongs to the clipboard from then on, which
// frees it when it is emptied or the format is put again. Nothing turns one format into
// another: a format is there only when someone put it. The clipboard is not shared with
// other processes or with a display.

#include "platform/GlobalMemory.h"
#include "platform/Window.h"

inline constexpr UINT CF_TEXT = 1;         // 8-bit text in the ANSI code page, ended by a zero
inline constexpr UINT CF_UNICODETEXT = 13; // UTF-16 text, ended by a zero unit

inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Opens the clipboard for the window (null: for the calling thread alone). FALSE with
// ERROR_ACCESS_DENIED while another window (or thread) holds it open, and with
// ERROR_INVALID_WINDOW_HANDLE for a window that is not alive. Opening it again for the
// window that holds it succeeds.
PLATFORM_API BOOL OpenClipboard(HWND window);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN when the calling thread does not hold it open.
PLATFORM_API BOOL CloseClipboard();
// Frees every block the clipboard holds. Needs the clipboard open (ERROR_CLIPBOARD_NOT_OPEN).
PLATFORM_API BOOL EmptyClipboard();
// Puts the block under the format (in place of the one there, which is freed) and returns
// it. Null with ERROR_CLIPBOARD_NOT_OPEN when the clipboard is not open, and with
// ERROR_INVALID_PARAMETER for format 0 or a null block (nothing renders formats later).
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data);
// The block under the format, still the clipboard's; null when the format is not there
// (ERROR_SUCCESS) or the clipboard is not open (ERROR_CLIPBOARD_NOT_OPEN).
PLATFORM_API HANDLE GetClipboardData(UINT format);
// Whether a block is there under the format; the clipboard need not be open.
PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
