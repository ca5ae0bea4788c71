#pragma once

// The header control (class "SysHeader32") and the list view (class "SysListView32"), and
// the framework's classes that wrap them.
//
// A header is a row of items, each a width, an 8-bit text, a format (its text's alignment)
// and a parameter, laid side by side from the left. Pressing within 4 pixels left of an
// item's right edge (its divider) and dragging resizes the item: the parent hears
// HDN_BEGINTRACK, HDN_TRACK on each move and HDN_ENDTRACK at the release, with the new
// width in the item record; the width changes with the release. With HDS_BUTTONS a press
// and release on the same item tells the parent HDN_ITEMCLICK.
//
// The list view here is the report view: columns (the header's items, the list view's own
// header as child 0 at the top, 20 pixels high unless LVS_NOCOLUMNHEADER) over rows of
// items, each with a text, a parameter and the selected and focused states. Rows are as
// high as the font, or with LVS_OWNERDRAWFIXED as the parent measures (WM_MEASUREITEM,
// asked once, ODT_LISTVIEW), and then the parent draws each row (WM_DRAWITEM with the
// row's rectangle across the columns and the item's parameter); an owner-drawn list with
// LVS_SORTASCENDING or LVS_SORTDESCENDING places a new item by asking the parent
// (WM_COMPAREITEM, an item of the list as item 1, the new one as item 2). A click selects
// the item under the pointer (Control: toggles it, unless LVS_SINGLESEL) and makes it the
// focused item and the selection mark; Up, Down, Page Up, Page Down, Home and End move the
// focus and the selection; Space selects the focused item as a click does (Control+Space
// toggles it unless LVS_SINGLESEL); letters typed select the next item that begins with them.
// While no item is focused, the focus shows on the first. Rows are shown from a top row: a
// vertical scroll bar shows while they do not all fit, the wheel scrolls three rows a notch,
// and a row the user selects is scrolled into view. The parent hears LVN_ITEMCHANGED
// for each item whose state the user or a message changed. A right press takes the focus
// and selects the item under the pointer alone, unless it is selected already (a press on
// no item clears the selection); its release on the list tells the parent NM_RCLICK (an
// NMITEMACTIVATE; NM_RDBLCLK for the second press of a double click), then asks for a
// context menu (WM_CONTEXTMENU) unless the parent answered.

#include "platform/Controls.h"

inline constexpr const char* WC_HEADERA = "SysHeader32";
inline constexpr const char* WC_LISTVIEWA = "SysListView32";

// ---- Header

inline constexpr DWORD HDS_HORZ = 0x0000;
inline constexpr DWORD HDS_BUTTONS = 0x0002;

inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;

inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_STRING = 0x4000;

struct HDITEMA {
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
using HDITEM = HDITEMA;
using LPHDITEM = HDITEMA*;

inline constexpr UINT HDM_FIRST = 0x1200;
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
inline constexpr UINT HDM_INSERTITEMA = HDM_FIRST + 1; // wParam the index (past the end: append)
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
inline constexpr UINT HDM_GETITEMA = HDM_FIRST + 3;
inline constexpr UINT HDM_SETITEMA = HDM_FIRST + 4;
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7; // lParam RECT*

// Header notifications: WM_NOTIFY with an NMHEADERA.
inline constexpr UINT HDN_ITEMCLICKA = static_cast<UINT>(-302);
inline constexpr UINT HDN_BEGINTRACKA = static_cast<UINT>(-306);
inline constexpr UINT HDN_ENDTRACKA = static_cast<UINT>(-307);
inline constexpr UINT HDN_TRACKA = static_cast<UINT>(-308);
inline constexpr UINT HDN_ITEMCLICK = HDN_ITEMCLICKA;
inline constexpr UINT HDN_BEGINTRACK = HDN_BEGINTRACKA;
inline constexpr UINT HDN_ENDTRACK = HDN_ENDTRACKA;
inline constexpr UINT HDN_TRACK = HDN_TRACKA;

struct NMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton; // 0 left
    HDITEMA* pitem;
};
using NMHEADER = NMHEADERA;
using LPNMHEADER = NMHEADERA*;

// ---- List view

inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

inline constexpr UINT ODT_LISTVIEW = 102;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LVITEM = LVITEMA;

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;

inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;

struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LVCOLUMN = LVCOLUMNA;

// LVM_GETNEXTITEM's flags: the first item after wParam (-1: from the top) with them.
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;

// LVM_GETITEMRECT's code, in the RECT's left on the way in.
inline constexpr int LVIR_BOUNDS = 0;

inline constexpr UINT LVHT_ONITEM = 0x000E;
inline constexpr UINT LVHT_NOWHERE = 0x0001;

struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;    // lParam LVITEMA*: FALSE for no item
inline constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;    // lParam LVITEMA*
inline constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7; // lParam LVITEMA*: the index, or -1
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12; // wParam the start, lParam LVNI_ flags
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14; // wParam the index, lParam RECT*
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;     // lParam LVHITTESTINFO*: the item, or -1
// wParam the index, lParam TRUE when a row partly shown will do: scrolls the row into view.
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;     // lParam the pixels down, to the nearest row
inline constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25; // wParam the column: FALSE past the last
inline constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27; // wParam the index: the index, or -1
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30; // wParam the column, lParam the width
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;     // the first row shown
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40; // the rows that fit whole
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;    // wParam the index (-1: all), LVITEMA*
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;    // wParam the index, lParam the mask
inline constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
inline constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67; // lParam the index: the mark before

inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// NM_RCLICK's record: the item pressed (-1: none) and the point in client coordinates.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

// ---- The framework's wrappers

class PLATFORM_API CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetItemCount() const;
    int InsertItem(int index, HDITEMA* item);
    BOOL DeleteItem(int index);
    BOOL GetItem(int index, HDITEMA* item) const;
    BOOL SetItem(int index, HDITEMA* item);
    BOOL GetItemRect(int index, LPRECT rect) const;
};

class PLATFORM_API CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetItemCount() const;
    int InsertItem(const LVITEMA* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL GetItem(LVITEMA* item) const {
        return static_cast<BOOL>(
            ::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(const LVITEMA* item) {
        return static_cast<BOOL>(
            ::SendMessageA(m_hWnd, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    DWORD_PTR GetItemData(int index) const;
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    int GetNextItem(int index, UINT flags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int index);
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int InsertColumn(int index, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL GetColumn(int index, LVCOLUMNA* column) const;
    int GetColumnWidth(int index) const;
    BOOL EnsureVisible(int index, BOOL partialOK) {
        return static_cast<BOOL>(
            ::SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOK));
    }
    int GetTopIndex() const {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0));
    }
    int GetCountPerPage() const {
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
    }
    BOOL Scroll(CSize size) {
        return static_cast<BOOL>(::SendMessageA(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx),
                                                static_cast<LPARAM>(size.cy)));
    }

    // An owner-drawn list view draws, measures and compares its items here, reached by
    // reflection of the parent's messages.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT compareItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
