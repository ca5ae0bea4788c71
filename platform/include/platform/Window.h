#pragma once

// The window model. A window is a handle in the process's window table: it has a class, a
// procedure, a parent (children are clipped to nothing, but laid out and painted in their
// parent's client area), an owner, a control id, styles, an 8-bit text in the ANSI code
// page, a rectangle in its parent's client coordinates (the screen's for a top-level
// window), a place in its siblings' Z order and its visible and enabled states. A window
// belongs to the thread that made it: only that thread destroys it, and messages posted to
// it wait in that thread's queue (MessageQueue.h). A destroyed window is gone from the
// table (IsWindow is FALSE), even while a CWnd still remembers its handle.
//
// Sending calls the window's procedure at once, on the calling thread. The framework's
// windows (CWnd) run WindowProc, which looks the message up in the object's message map
// (CmdTarget.h) and otherwise hands it to the procedure the window had before the object
// took it over: the class's procedure for a control, DefWindowProcA for the rest.

#include <string>

#include "platform/CmdTarget.h"
#include "platform/Gdi.h"
#include "platform/Geometry.h"

struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HICON__;
using HICON = HICON__*;

class CWnd;
class CDC;
class CMenu;
struct SCROLLINFO;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using ATOM = WORD;

inline constexpr WORD LOWORD(DWORD_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
inline constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
// Signed coordinates packed in a mouse message's lParam.
inline constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(value)));
}
inline constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(value)));
}
inline constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM value) {
    return static_cast<SHORT>(HIWORD(value));
}

// ---- Messages (WM_COMMAND and WM_NOTIFY are in CmdTarget.h)

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
inline constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
// Asks for a window's context menu: wParam the window clicked or with the focus, lParam the
// point on the screen, or -1 (x and y both -1) when it came from the keyboard (Shift+F10, the
// menu key). A right release's default sends it to the window released on, the keys' default
// to the window with the focus; a child's default passes it on to its parent.
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_IME_CHAR = 0x0286;
// A window's moves and sizes, as a desktop toolbar follows them.
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr int WHEEL_DELTA = 120;

// WM_SIZING's wParam: the edge or corner being dragged.
inline constexpr UINT WMSZ_LEFT = 1;
inline constexpr UINT WMSZ_RIGHT = 2;
inline constexpr UINT WMSZ_TOP = 3;
inline constexpr UINT WMSZ_TOPLEFT = 4;
inline constexpr UINT WMSZ_TOPRIGHT = 5;
inline constexpr UINT WMSZ_BOTTOM = 6;
inline constexpr UINT WMSZ_BOTTOMLEFT = 7;
inline constexpr UINT WMSZ_BOTTOMRIGHT = 8;

// WM_NCHITTEST's answers: which part of the window a point is on.
inline constexpr LRESULT HTTRANSPARENT = -1; // the window below takes the point
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;

// wParam of mouse messages: the buttons and modifier keys held.
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// wParam of WM_ACTIVATE.
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;

// Sent to the window a press reaches before its top-level window is activated (wParam that
// window, lParam the hit code and the button's message): a window that takes keys takes the
// focus here or in its own handling of the press. A child's default asks its parent. The
// answers MA_NOACTIVATE and MA_NOACTIVATEANDEAT leave the active window as it is (and the
// focus in it); MA_ACTIVATEANDEAT and MA_NOACTIVATEANDEAT end the press there.
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// wParam of WM_SIZE.
inline constexpr UINT SIZE_RESTORED = 0;

// The first notification code of a push button (in WM_COMMAND's high word of wParam).
inline constexpr UINT BN_CLICKED = 0;
// Check state of a button control.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;

// What WM_NOTIFY's lParam points at.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// A control's right click, told its parent before the control asks for a context menu; a
// non-zero answer means the parent has dealt with it, and no WM_CONTEXTMENU follows.
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
// The same for the second press of a double right click, in NM_RCLICK's place.
inline constexpr UINT NM_RDBLCLK = static_cast<UINT>(-6);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// ---- Classes

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a system colour index + 1
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Registers a class under its name (compared without regard to case); 0 with
// ERROR_CLASS_ALREADY_EXISTS for a name in use, ERROR_INVALID_PARAMETER without a name or
// procedure.
PLATFORM_API ATOM RegisterClassA(const WNDCLASSA* windowClass);
// FALSE (ERROR_CLASS_DOES_NOT_EXIST) for a class that is not registered.
PLATFORM_API BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
// The window's class name; the length copied.
PLATFORM_API int GetClassNameA(HWND window, LPSTR buffer, int maximum);

// The framework's classes, registered on demand: the same style, cursor, brush and icon
// give the same name back. The name stays valid for the life of the process.
PLATFORM_API LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                        HBRUSH background = nullptr, HICON icon = nullptr);

// ---- Windows

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// A dialog's window menu; the first control of a group (Dialog.h).
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// A top-level window's caption buttons, on the bits a child uses for its group and tab stop.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// A tool window (a floating bar's frame): a click on it activates it only where the window
// pressed answers so; the window manager never activates it on its own.
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
// The window's controls belong to the tab order of the dialog it sits in (a dialog made
// with DS_CONTROL, such as a property page, gets it).
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCTA*;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Makes a window of a registered class; a child's id is the menu argument. Sends
// WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it and destroys the
// window), then tells the parent of a child by WM_PARENTNOTIFY (WM_CREATE in the low word
// of wParam, the id in the high word, the child in lParam) unless the child has
// WS_EX_NOPARENTNOTIFY. Null with the last error set on failure: ERROR_CANNOT_FIND_WND_CLASS,
// ERROR_INVALID_WINDOW_HANDLE for a dead parent, ERROR_TLW_WITH_WSCHILD for a child without
// one.
PLATFORM_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                  int x, int y, int width, int height, HWND parent, HMENU menu,
                                  HINSTANCE instance, LPVOID parameter);
PLATFORM_API BOOL IsWindow(HWND window);
// Destroys the windows it owns, then the window and every window below it, on the thread
// that made them
// (ERROR_ACCESS_DENIED elsewhere). Each child tells its parent by WM_PARENTNOTIFY
// (WM_DESTROY, id in the high word) unless it has WS_EX_NOPARENTNOTIFY, then gets
// WM_DESTROY, parents before children; WM_NCDESTROY follows, children before parents,
// and is the last message a window gets. Focus, capture, activation, timers and waiting
// messages of the windows go with them.
PLATFORM_API BOOL DestroyWindow(HWND window);

// The parent of a child, the owner of a top-level window (as the platform had it).
PLATFORM_API HWND GetParent(HWND window);
PLATFORM_API BOOL IsChild(HWND parent, HWND window);
// Moves the window under a new parent (null: it becomes a top-level window), keeping its
// rectangle's numbers; a child gets WS_CHILD, a window made top-level loses it. Returns the
// parent before; null with ERROR_INVALID_PARAMETER for a parent below the window itself.
PLATFORM_API HWND SetParent(HWND window, HWND newParent);

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
// Walks the Z order (first is the top) of the window's siblings, or its first child.
PLATFORM_API HWND GetWindow(HWND window, UINT command);
// The child with the id (the first from the top), null (ERROR_CONTROL_ID_NOT_FOUND) if none.
PLATFORM_API HWND GetDlgItem(HWND parent, int id);

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
// Styles, id, procedure and user data; the setters return the value before. Replacing
// the procedure subclasses the window: the old one is for the new one to call on through
// CallWindowProcA.
PLATFORM_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
PLATFORM_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
PLATFORM_API LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
// What a window does with a message nobody handled: the text messages keep the window's
// text; WM_CLOSE destroys the window; WM_PAINT validates it; WM_ERASEBKGND fills the
// client area with the class's brush; WM_ACTIVATE gives an activated window the focus;
// WM_SETCURSOR sets the class's cursor. Everything else answers 0.
PLATFORM_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Both call the window's procedure at once and return its result; 0 for a window that is
// not in the table.
PLATFORM_API LRESULT DispatchMessageA(const MSG* msg);
PLATFORM_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's text through WM_SETTEXT and WM_GETTEXT.
PLATFORM_API BOOL SetWindowTextA(HWND window, LPCSTR text);
PLATFORM_API int GetWindowTextA(HWND window, LPSTR buffer, int maximum);
PLATFORM_API int GetWindowTextLengthA(HWND window);

// ---- Geometry. A window's client area is its rectangle less the frame its styles give
// it: 1 pixel for WS_BORDER, 3 for WS_DLGFRAME, 4 for WS_THICKFRAME, 2 more for
// WS_EX_CLIENTEDGE, and a caption of 18 pixels (plus its 1-pixel line) for WS_CAPTION;
// inside the frame, its own scroll bars (ScrollBar.h) take SM_CXVSCROLL at the right for
// WS_VSCROLL and SM_CYHSCROLL at the bottom for WS_HSCROLL.

PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect);
// Left and top 0, right and bottom the client area's width and height.
PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect);
// Grows a client rectangle to the window rectangle a window of the styles has around it:
// its borders, caption and (menu set) the menu bar's row; scroll bars are not counted.
PLATFORM_API BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point);
// From one window's client coordinates to another's (null: the screen).
PLATFORM_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(INT_PTR{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(INT_PTR{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(INT_PTR{-2});
// Moves (WM_MOVE), sizes (WM_SIZE), shows or hides the window and places it in the Z
// order: after insertAfter, at the top or bottom of its siblings, or among the topmost
// top-level windows (which stay above the others; the bottom takes a window out of them).
PLATFORM_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                               UINT flags);
PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
// WM_SHOWWINDOW, then the state; showing a top-level window with SW_SHOW or SW_SHOWNORMAL
// activates it. Returns whether it was visible before.
PLATFORM_API BOOL ShowWindow(HWND window, int command);
// Visible: it and every parent have WS_VISIBLE.
PLATFORM_API BOOL IsWindowVisible(HWND window);
// WM_ENABLE; returns whether it was disabled before. A disabled window gets no mouse or
// keyboard input and loses the focus.
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND window);
// This layer's own: what a box that runs modally over owner (a modal dialog, a message box, a
// progress dialog) does to it. The owner's top-level window is disabled, and with it every
// window it owns (a floating bar, a modeless dialog) but the box and the box's own, so that
// nothing but the box takes input meanwhile. TRUE when the owner was enabled and is held so;
// an owner disabled already (by an outer box) is left alone. The release enables again
// exactly what the owner's hold disabled, so a window disabled before the box stays disabled
// after it.
PLATFORM_API BOOL HoldOwnerForModal(HWND owner, HWND box);
PLATFORM_API void ReleaseOwnerAfterModal(HWND owner);
// Maximised: the window has WS_MAXIMIZE.
PLATFORM_API BOOL IsZoomed(HWND window);

// The visible, enabled window at a point of the screen: the topmost top-level window
// that holds it, then its deepest such child.
PLATFORM_API HWND WindowFromPoint(POINT point);

// ---- Input

// The window that takes keyboard input; null when none does or it was destroyed. SetFocus
// returns the window that had it before (null also for a window not in the table, which
// leaves the focus alone). A change sends WM_KILLFOCUS to the window losing it and
// WM_SETFOCUS to the one getting it, and activates the new one's top-level window.
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();
// This layer's own: a control pressed with either button takes the focus with the press,
// as the layer's controls do, and asks here in its handling of the press, before it takes
// the capture: TRUE when the focus is the control's afterwards and the press still goes on.
// The field left may keep the focus (it refuses what was typed there), or a box it raised
// may have taken the release: the control then leaves the press alone and takes no capture.
// A control whose focus lives in a part of it (a combo box's field, a pane) names that part
// as taker and passes the focus on to it (or to a window within it). A press on another
// window than control (a simple combo box's list, an up-down whose buddy takes the keys)
// names the window pressed. A press sent without the button held (a test's, a program's)
// goes on whenever the focus is taken.
PLATFORM_API BOOL TakeFocusForPress(HWND control, HWND taker = nullptr, HWND pressed = nullptr);
// Mouse input goes to the capture window, wherever the pointer is, until it is released.
// A change sends WM_CAPTURECHANGED (lParam the new window) to the one losing it.
PLATFORM_API HWND SetCapture(HWND window);
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();
// The active top-level window. A change sends WM_ACTIVATE (WA_INACTIVE) to the one before
// and WM_ACTIVATE (WA_ACTIVE, or WA_CLICKACTIVE for a click) to the new one.
PLATFORM_API HWND SetActiveWindow(HWND window);
PLATFORM_API HWND GetActiveWindow();

// The pointer, in screen coordinates. Putting it somewhere else moves the mouse there,
// as the user would: a WM_MOUSEMOVE for the window under it (or the capture window).
PLATFORM_API BOOL GetCursorPos(POINT* point);
PLATFORM_API BOOL SetCursorPos(int x, int y);
// Swaps the meaning of the left and right buttons; returns whether they were swapped.
PLATFORM_API BOOL SwapMouseButton(BOOL swap);
// The longest time between the presses of a double click, in milliseconds (500).
PLATFORM_API UINT GetDoubleClickTime();

// ---- Clock and timers. One clock for the user interface: real milliseconds by default;
// a test can make it virtual (HostSettings.h), when only an advance and Sleep move it.

PLATFORM_API DWORD GetTickCount();
// The time of the message the thread took last.
PLATFORM_API DWORD GetMessageTime();
// Waits (on the virtual clock: moves the clock at once, posting what falls due).
PLATFORM_API void Sleep(DWORD milliseconds);
// Posts WM_TIMER (wParam the id, lParam the procedure) to the window each time the time
// has elapsed, one waiting message at most; a timer of the same window and id is
// replaced. Returns the id (without a window: a new one), 0 for a dead window.
PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Painting

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Adds the rectangle (null: the whole client area) to what the window must paint; erase
// asks for WM_ERASEBKGND before the painting. The window gets WM_PAINT when its thread has
// no other message waiting, or at once through UpdateWindow.
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATFORM_API BOOL ValidateRect(HWND window, const RECT* rect);
// The bounds of what is to be painted; FALSE when nothing is.
PLATFORM_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
PLATFORM_API BOOL UpdateWindow(HWND window);
// A context for the client area, origin at its top-left corner; the window counts as
// painted. While a window is rendered (RenderWindow in HostSettings.h) the contexts draw
// into the render's context; otherwise into one compatible with the screen.
PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
PLATFORM_API HDC GetDC(HWND window);
// The same, origin at the top-left corner of the window's frame.
PLATFORM_API HDC GetWindowDC(HWND window);
// GetDCEx: the whole window (otherwise the client area); a context from the cache.
inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
// A context that draws where the window is seen, over its children (trackers and drag
// outlines): on a display, outside a painting, onto the window's shown pixels, which show
// what was drawn as the context is released; headless, before the window was first shown,
// and while it is rendered, as GetDC (GetWindowDC with DCX_WINDOW). The clip must be null
// and the flags among the above (otherwise null, ERROR_INVALID_PARAMETER).
PLATFORM_API HDC GetDCEx(HWND window, HRGN clip, DWORD flags);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);

// ---- The caret: one per thread, belonging to a window and gone with it. A new caret is
// hidden; ShowCaret and HideCaret count, so it shows once every hide has had its show.

// A solid block width x height (0: the system's border sizes) when bitmap is null; any
// caret the thread had before goes. FALSE (ERROR_INVALID_WINDOW_HANDLE) for a window
// that is not in the table.
PLATFORM_API BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
// FALSE when the thread has no caret.
PLATFORM_API BOOL DestroyCaret();
// window null: the thread's caret whatever its window; FALSE (ERROR_ACCESS_DENIED) for
// another window's caret or none.
PLATFORM_API BOOL ShowCaret(HWND window);
PLATFORM_API BOOL HideCaret(HWND window);
// In the client coordinates of the caret's window; FALSE when the thread has no caret.
PLATFORM_API BOOL SetCaretPos(int x, int y);
// The milliseconds the caret shows and then hides as it blinks on a display (530 at
// first); 0 is refused (ERROR_INVALID_PARAMETER).
PLATFORM_API UINT GetCaretBlinkTime();
PLATFORM_API BOOL SetCaretBlinkTime(UINT milliseconds);

// ---- Debugging

// Hands the text to the debug output (HostSettings.h: the sink a test installs; standard
// error otherwise).
PLATFORM_API void OutputDebugStringA(LPCSTR text);

// ---- The framework's window

// The framework's windows run WindowProc through the layer's own procedure, which also
// catches an exception that leaves a handler: it is shown through the message-box handler
// with its own text, deleted, and the message answered 0.
class PLATFORM_API CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
    DECLARE_MESSAGE_MAP()
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The object of the window, or null when it has none.
    static CWnd* FromHandlePermanent(HWND window);
    // The same, or else a temporary object of the thread's (null for null) that the
    // caller never deletes; it lives until the window is destroyed or the thread idles.
    static CWnd* FromHandle(HWND window);

    // Makes a window for this object (parent may be null). A class that is not registered
    // (or none) gives a plain window. FALSE when it already has one or creation fails.
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID parameter = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    // Takes over a window made elsewhere: its messages come to this object, and what it
    // does not handle goes to the window's previous procedure. FALSE when this object
    // has a window or the window has an object.
    BOOL SubclassWindow(HWND window);
    HWND UnsubclassWindow();
    BOOL Attach(HWND window);
    HWND Detach();

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The window's procedure: every message sent or dispatched to the window arrives
    // here. This one looks it up in the message map (OnWndMsg), then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The procedure the window had before this object took it over.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A message about to be dispatched to this window or one below it; TRUE takes it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // WM_COMMAND: reflected to the control first, then the command routing (OnCmdMsg).
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: the same for notifications.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's notice to its parent comes back here first; TRUE when the control's own
    // reflected entries handled it.
    // Owner-draw requests (WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM)
    // come here too, and any other message that the control's map holds as
    // WM_REFLECT_BASE + the message.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The object's last message: its window is gone. Objects made on the heap that delete
    // themselves do it here.
    virtual void PostNcDestroy();

    // Grows a client rectangle into the window rectangle that gives it, by the frame this
    // window's styles give it; adjustOutside counts the window's own scroll bars as outside
    // the client area too.
    enum AdjustType { adjustBorder = 0, adjustOutside = 1 };
    virtual void CalcWindowRect(LPRECT clientRect, UINT adjustType = adjustBorder);

    // Lays out the children with ids first..last along the edges of the client area (or of
    // clientRect) through WM_SIZEPARENT, in one deferred positioning, and gives what is left
    // to the child leftOver (FrameWnd.h). reposQuery only measures: what is left goes into
    // param. reposExtra keeps param's four values free inside what is left.
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    void RepositionBars(UINT first, UINT last, UINT leftOver, UINT flags = reposDefault,
                        LPRECT param = nullptr, LPCRECT clientRect = nullptr, BOOL stretch = TRUE);

    // Asks every child control for its state (CCmdUI) through target's command routing;
    // controls without a handler are disabled when disableIfNoHandler is set.
    void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return static_cast<int>(::GetWindowLongPtrA(m_hWnd, GWLP_ID)); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const {
        return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
    void ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure) {
        return ::SetTimer(m_hWnd, id, elapse, procedure);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    // The window's own scroll bars (ScrollBar.h); GetScrollInfo sets the info's mask first
    // (0x17: SIF_ALL).
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = 0x17);
    int GetScrollPos(int bar) const;

    // A message box owned by this window (caption null: the application's title).
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

    // The top-level window's menu (Menu.h); setting one does not destroy the one before.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    // WM_INITMENUPOPUP: asks the command routing for the state of each item of the pop-up
    // (CCmdUI with the menu); a command without a handler is disabled. A pop-up entry
    // answers for its first command and stays enabled without a handler.
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);

    // Handlers of the framework's own entries.
    afx_msg void OnNcDestroy();

    HWND m_hWnd;

protected:
    // The message being handled, handed to DefWindowProc.
    LRESULT Default();

    // What this window had before: the class's procedure, or the one subclassed.
    WNDPROC m_pfnSuper = nullptr;
};

// The calling thread's main window: its CWinThread's (App.h), else the application's.
PLATFORM_API CWnd* AfxGetMainWnd();
