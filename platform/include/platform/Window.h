#pragma once

// The least of the window model: a window is a handle in the process's window table,
// owned by a CWnd. A destroyed window is gone from the table (IsWindow is FALSE), even
// while a CWnd still remembers its handle.

#include "platform/Geometry.h"
#include "platform/Object.h"

struct HWND__;
using HWND = HWND__*;

class CWnd;

using WPARAM = UINT_PTR;
using LRESULT = LONG_PTR;

// The messages the system sends or takes.
inline constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
inline constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_IME_CHAR = 0x0286;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

PLATFORM_API BOOL IsWindow(HWND window);
PLATFORM_API BOOL DestroyWindow(HWND window);

// Both call the window's procedure (its CWnd's WindowProc) at once and return its result;
// 0 for a window that is not in the table.
PLATFORM_API LRESULT DispatchMessageA(const MSG* msg);
PLATFORM_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window that takes keyboard input; null when none does or it was destroyed. SetFocus
// returns the window that had it before (null also for a window not in the table, which
// leaves the focus alone).
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();

class PLATFORM_API CWnd : public CObject {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Makes a window for this object (parent may be null). FALSE when it already has one.
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window's procedure: every message sent or dispatched to the window arrives
    // here. This one handles nothing and returns 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A message box owned by this window (caption null: the application's title).
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

    HWND m_hWnd;
};
