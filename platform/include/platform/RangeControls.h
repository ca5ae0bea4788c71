#pragma once

// The controls that show or pick a value in a range: the progress bar, the trackbar and the
// up-down control, window classes of the layer with a plain look, and the framework's
// classes that wrap them.

#include "platform/Window.h"

inline constexpr const char* PROGRESS_CLASSA = "msctls_progress32";
inline constexpr const char* TRACKBAR_CLASSA = "msctls_trackbar32";
inline constexpr const char* UPDOWN_CLASSA = "msctls_updown32";

// ---- Progress bar: a position in a range (0 to 100 at first), filled from the left. The
// position always lies within the range; a step (10 at first) past the end starts again from
// the other end, by what is left over.

inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;

inline constexpr UINT PBM_SETRANGE = WM_USER + 1; // lParam MAKELPARAM(low, high): the range before
inline constexpr UINT PBM_SETPOS = WM_USER + 2;   // wParam the position: the one before
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3; // wParam added to it: the position before
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;  // wParam the step: the one before
inline constexpr UINT PBM_STEPIT = WM_USER + 5;   // one step: the position before
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6; // wParam low, lParam high: the range before
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;   // wParam TRUE: low, else high; lParam PBRANGE*
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
    int iLow;
    int iHigh;
};

// ---- Trackbar: a thumb on a channel, a position in a range (0 to 100 at first). The
// arrows move it by the line size (1), Page Up and Page Down and a press on the channel by
// the page size (a fifth of the range), Home and End to the ends; the thumb can be
// dragged. Each move tells the parent WM_HSCROLL (WM_VSCROLL for TBS_VERT) with a TB_
// request and the control in lParam; TB_ENDTRACK ends a key's or a press's moves.

inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_VERT = 0x0002;

inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;       // wParam redraw, lParam the position
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;     // wParam redraw, lParam MAKELONG(min, max)
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;  // wParam redraw, lParam min
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;  // wParam redraw, lParam max
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21; // lParam the size: the one before
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23; // lParam the size: the one before
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

// ---- Up-down: two arrows that move a position within a range (100 down to 0 at first:
// the up arrow moves toward the upper end, whichever is larger). Before each move the
// parent is asked by WM_NOTIFY with UDN_DELTAPOS (an NMUPDOWN: the position and the change);
// a non-zero answer keeps the position. After it, the parent hears WM_VSCROLL (WM_HSCROLL
// for UDS_HORZ) with SB_THUMBPOSITION and the position, and SB_ENDSCROLL at the release.
// Past an end the position stops there, or with UDS_WRAP goes to the other end.
// The buddy is a window beside it: UDS_AUTOBUDDY takes the sibling before it; with
// UDS_SETBUDDYINT the position is read from the buddy's text before a move (a text that is
// not a number leaves the position as it was) and written to it after (with thousands
// separators unless UDS_NOTHOUSANDS); UDS_ALIGNRIGHT and UDS_ALIGNLEFT place the control at
// that edge of the buddy, which gives up the room; UDS_ARROWKEYS lets the Up and Down keys
// in the buddy move it.

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

inline constexpr UINT UDM_SETRANGE = WM_USER + 101; // lParam MAKELONG(upper, lower)
inline constexpr UINT UDM_GETRANGE = WM_USER + 102; // MAKELONG(upper, lower)
inline constexpr UINT UDM_SETPOS = WM_USER + 103;   // lParam the position: the one before
inline constexpr UINT UDM_GETPOS = WM_USER + 104;   // low word the position, high word 1 on error
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105; // wParam the buddy: the one before
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETBASE = WM_USER + 109; // wParam 10 or 16: the one before (0 refused)
inline constexpr UINT UDM_GETBASE = WM_USER + 110;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111; // wParam lower, lParam upper
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112; // wParam int* lower, lParam int* upper
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;   // lParam the position: the one before
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;   // lParam BOOL* error (may be null)

inline constexpr UINT UDN_FIRST = 0U - 721U;
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- The framework's wrappers

class PLATFORM_API CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    int SetPos(int pos);
    int OffsetPos(int pos);
    int SetStep(int step);
    int StepIt();
};

class PLATFORM_API CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetPos() const;
    void SetPos(int pos);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
};

class PLATFORM_API CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos);
    int GetPos32(BOOL* error = nullptr) const;
    int SetBase(int base);
    UINT GetBase() const;
};
