#pragma once

// Scroll bars: a window's own horizontal and vertical bars (WS_HSCROLL, WS_VSCROLL, drawn in
// its non-client area) and the scroll-bar control (class "ScrollBar"). Both keep the same
// values and follow the same rules:
//  - a range min to max (read back as set, even with max below min), a page and a position;
//  - the page is at most max - min + 1 (0 when max is below min);
//  - the position lies from min to max - (page - 1) (max with page 0), never below min;
//  - a bar can scroll when max > min and the page is at most max - min; one that cannot is
//    hidden (a window's own bar: its style bit goes and the client area grows) unless
//    SIF_DISABLENOSCROLL asks for it to be shown disabled. A change that makes it scroll
//    again shows and enables it.
// A new bar has the range 0 to 100, page 0 and position 0.
//
// The mouse works a bar as a user would: the arrows send SB_LINEUP/SB_LINEDOWN, the track
// beside the thumb SB_PAGEUP/SB_PAGEDOWN, dragging the thumb SB_THUMBTRACK with the
// position under the pointer (the track position, SIF_TRACKPOS) and, on release,
// SB_THUMBPOSITION; every release ends with SB_ENDSCROLL. A window's own bar sends
// WM_VSCROLL/WM_HSCROLL to the window (lParam 0), a control to its parent (lParam the
// control); the high word of wParam is the position for the thumb's requests. Nothing is
// repeated while a button is held. A scroll-bar control with the focus takes the arrow
// keys, Page Up, Page Down (SB_PAGE*), Home (SB_TOP) and End (SB_BOTTOM) as well.

#include "platform/Window.h"

inline constexpr DWORD ERROR_NO_SCROLLBARS = 1447;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;

// Requests of WM_HSCROLL and WM_VSCROLL (the low word of wParam).
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Non-client mouse messages: a press on a window's own bar reaches the window as these
// (wParam the part, lParam the point on the screen), and DefWindowProcA works the bar.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT HTHSCROLL = 6;
inline constexpr UINT HTVSCROLL = 7;

// Sets what the mask names (SIF_RANGE, SIF_PAGE, SIF_POS; SIF_DISABLENOSCROLL as above) and
// returns the position after the rules; redraw draws the bar at once. SB_CTL passes it to
// the control (SBM_SETSCROLLINFO). 0 with ERROR_INVALID_PARAMETER for a bad bar or no info,
// ERROR_INVALID_WINDOW_HANDLE for a dead window.
PLATFORM_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// Fills what the mask names; SIF_TRACKPOS gives the dragged thumb's position (the position
// when nothing is dragged). FALSE with ERROR_NO_SCROLLBARS for a window that has no such bar
// (no style bit and never set).
PLATFORM_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// The position (0, ERROR_NO_SCROLLBARS, without the bar).
PLATFORM_API int GetScrollPos(HWND window, int bar);

// ---- The scroll-bar control

inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
// Alignment in the rectangle given at creation: the bar keeps the system's breadth at the
// named edge (top or left; bottom or right).
inline constexpr DWORD SBS_TOPALIGN = 0x0002;
inline constexpr DWORD SBS_LEFTALIGN = 0x0002;
inline constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
inline constexpr DWORD SBS_RIGHTALIGN = 0x0004;
inline constexpr DWORD SBS_SIZEBOXTOPLEFTALIGN = 0x0002;
inline constexpr DWORD SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004;
// A size box: dragging it resizes the top-level window it lies in; the grip draws its
// diagonal ridges.
inline constexpr DWORD SBS_SIZEBOX = 0x0008;
inline constexpr DWORD SBS_SIZEGRIP = 0x0010;

inline constexpr UINT SBM_SETPOS = 0x00E0;         // wParam position, lParam redraw: the one before
inline constexpr UINT SBM_GETPOS = 0x00E1;         // the position
inline constexpr UINT SBM_SETRANGE = 0x00E2;       // wParam min, lParam max: the position before
inline constexpr UINT SBM_GETRANGE = 0x00E3;       // wParam int* min, lParam int* max
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6; // SBM_SETRANGE, drawn at once
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;  // wParam redraw, lParam the info: position
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;  // lParam the info: BOOL

// Map entries: the request, the position for the thumb's requests, and the scroll-bar
// control's object (null for a window's own bar, or a control without a CScrollBar).
#define ON_WM_VSCROLL()                                                                            \
    AFX_WM_ENTRY_(WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_HSCROLL()                                                                            \
    AFX_WM_ENTRY_(WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)

// The framework's scroll-bar control.
class PLATFORM_API CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() = default;
    // A "ScrollBar" control with the styles (child added) at the rectangle.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetScrollPos() const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void GetScrollRange(int* minPos, int* maxPos) const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    // info's mask is set to mask first.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
};
