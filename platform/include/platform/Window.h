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

    // A message box owned by this window (caption null: the application's title).
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

    HWND m_hWnd;
};
