#pragma once

// The tab control: a row of tabs (or, with TCS_MULTILINE, as many rows as the tabs need)
// above a display area, one tab selected. Each tab holds a text and a caller's value. A
// press on another tab asks the parent first (TCN_SELCHANGING through WM_NOTIFY: a
// non-zero answer keeps the old tab), then selects it and tells the parent
// TCN_SELCHANGE; the Left and Right keys do the same with the neighbouring tab. Setting
// the selection by message tells nobody. One row that is wider than the control scrolls:
// two arrows at its right end move the first tab shown. The style is read whenever the
// tabs are laid out, so a change of TCS_MULTILINE takes effect at once.

#include "platform/Window.h"

inline constexpr const char* WC_TABCONTROLA = "SysTabControl32";

inline constexpr DWORD TCS_SINGLELINE = 0x0000;
inline constexpr DWORD TCS_MULTILINE = 0x0200;
// Every tab as wide as TCM_SETITEMSIZE gives.
inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400;

// What a TCITEMA carries.
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEM = TCITEMA;

// Where a point lies (TCM_HITTEST).
inline constexpr UINT TCHT_NOWHERE = 0x0001;
inline constexpr UINT TCHT_ONITEMICON = 0x0002;
inline constexpr UINT TCHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};

inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
// wParam the index the tab goes to (past the end: the end), lParam the TCITEMA; the
// index it got, or -1.
inline constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
inline constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMA;
// wParam the index, lParam a TCITEMA: what its mask names is read or replaced. FALSE for
// an index outside the tabs.
inline constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
inline constexpr UINT TCM_GETITEM = TCM_GETITEMA;
inline constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
inline constexpr UINT TCM_SETITEM = TCM_SETITEMA;
// wParam the index; a selected tab leaves no selection, later ones move up.
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
// lParam MAKELPARAM(width, height): the rows' height (0: measured) and, with
// TCS_FIXEDWIDTH, every tab's width. Returns the size before, packed the same way.
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
// wParam the index, lParam the RECT that receives the tab's rectangle in client
// coordinates (empty while the tab is scrolled out of sight); FALSE for a bad index.
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
// The selected tab, or -1.
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// wParam the tab to select (-1: none); the one before, or -1 for a bad index.
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// lParam a TCHITTESTINFO with the point in client coordinates; the tab there, or -1.
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
// lParam a RECT in the parent's coordinates. wParam TRUE: a display area in, the
// control's rectangle out; FALSE: the control's rectangle in, its display area out.
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;

inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// The framework's wrapper.
class PLATFORM_API CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TABCONTROLA, nullptr, style | WS_CHILD, rect, parent, id);
    }
    using CWnd::Create;

    int GetItemCount() const { return static_cast<int>(Send(TCM_GETITEMCOUNT, 0, 0)); }
    LONG InsertItem(int index, LPCSTR text, LPARAM param = 0) {
        TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPSTR>(text), 0, 0, param};
        return static_cast<LONG>(
            Send(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(Send(TCM_DELETEALLITEMS, 0, 0)); }
    BOOL DeleteItem(int index) {
        return static_cast<BOOL>(Send(TCM_DELETEITEM, static_cast<WPARAM>(index), 0));
    }
    BOOL GetItem(int index, TCITEMA* item) const {
        return static_cast<BOOL>(
            Send(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, TCITEMA* item) {
        return static_cast<BOOL>(
            Send(TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    SIZE SetItemSize(SIZE size) {
        LRESULT before = Send(TCM_SETITEMSIZE, 0,
                              MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
        return SIZE{LOWORD(before), HIWORD(before)};
    }
    BOOL GetItemRect(int index, LPRECT rect) const {
        return static_cast<BOOL>(
            Send(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int GetCurSel() const { return static_cast<int>(Send(TCM_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) {
        return static_cast<int>(Send(TCM_SETCURSEL, static_cast<WPARAM>(index), 0));
    }
    int HitTest(TCHITTESTINFO* info) const {
        return static_cast<int>(Send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    void AdjustRect(BOOL larger, LPRECT rect) {
        Send(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
    }
    int GetRowCount() const { return static_cast<int>(Send(TCM_GETROWCOUNT, 0, 0)); }

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
};
