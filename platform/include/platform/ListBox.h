#pragma once

// The list box and the combo box (classes "ListBox" and "ComboBox").
//
// A list box holds items: a text (unless it is owner-drawn without LBS_HASSTRINGS, when the
// item is its data) and a data value. LBS_SORT keeps them in order: texts compared without
// regard to case, an owner-drawn list without strings by asking its parent (WM_COMPAREITEM,
// the item in the list as item 1, the new one as item 2 with id -1); an insertion searches
// by halves. A single-selection box has one selected item (LB_SETCURSEL), a multiple (LBS_
// MULTIPLESEL) or extended (LBS_EXTENDEDSEL) one a selected flag per item; the selection
// messages of the other kind answer LB_ERR. The mouse and keys select as a user would: a
// click selects (multiple: toggles) the item, in an extended box Shift selects from the
// anchor and Control toggles or adds; the arrows, Page Up, Page Down, Home and End move the
// caret item (multiple: Space toggles it), a character goes to the next item beginning
// with it. What the user changes tells the parent (LBS_NOTIFY) LBN_SELCHANGE, a double
// click LBN_DBLCLK; messages never notify. LB_FINDSTRING and LB_SELECTSTRING look for the
// first item that begins with the text, LB_FINDSTRINGEXACT for one that is the text, both
// without regard to case, from the item after the start (-1: from the top) round to it.
//
// Items are lines of LB_GETITEMHEIGHT pixels (owner-drawn fixed: as the parent measures
// the first, WM_MEASUREITEM; variable: each item); LBS_MULTICOLUMN lays them in columns
// of LB_SETCOLUMNWIDTH pixels that scroll sideways. The box's own vertical bar (WS_VSCROLL)
// scrolls by items; with WS_HSCROLL, a horizontal extent wider than the box scrolls by
// pixels. A bar that cannot scroll is hidden, or shown disabled with LBS_DISABLENOSCROLL.
// Unless LBS_NOINTEGRALHEIGHT (or variable rows), the box is cut to a whole number of rows
// when it is sized or its rows change height; no row is drawn past its client area. A
// focused box shows the focus rectangle on its caret item (the first, or where it would
// be when the box is empty).

#include "platform/Controls.h"

inline constexpr const char* WC_LISTBOXA = "ListBox";
inline constexpr const char* WC_COMBOBOXA = "ComboBox";

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NOSEL = 0x4000;
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr UINT LB_ADDSTRING = 0x0180;      // lParam the text (or data): the index
inline constexpr UINT LB_INSERTSTRING = 0x0181;   // wParam the index (-1: the end), lParam the text
inline constexpr UINT LB_DELETESTRING = 0x0182;   // wParam the index: the items left
inline constexpr UINT LB_SELITEMRANGEEX = 0x0183; // wParam first, lParam last (last < first: off)
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;    // wParam select, lParam the index (-1: all)
inline constexpr UINT LB_SETCURSEL = 0x0186; // wParam the index (-1: none)
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188; // multiple selection: the caret item
inline constexpr UINT LB_GETTEXT = 0x0189;   // wParam the index, lParam the buffer: the length
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C; // wParam the start, lParam the prefix
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F; // wParam the start, lParam the prefix
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191; // wParam the room, lParam int*: the count
inline constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
inline constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198; // wParam the index, lParam RECT*
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SELITEMRANGE = 0x019B; // wParam select, lParam MAKELONG(first, last)
inline constexpr UINT LB_SETANCHORINDEX = 0x019C;
inline constexpr UINT LB_GETANCHORINDEX = 0x019D;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0; // wParam the index, lParam the height
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// wParam the count, lParam the stops (ints, dialog units); FALSE without LBS_USETABSTOPS.
inline constexpr UINT LB_SETTABSTOPS = 0x0192;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9; // lParam the point: MAKELONG(index, outside)

inline constexpr UINT LBN_ERRSPACE = static_cast<UINT>(-2);
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT LBN_SELCANCEL = 3;
inline constexpr UINT LBN_SETFOCUS = 4;
inline constexpr UINT LBN_KILLFOCUS = 5;

// ---- Combo box: an edit field (CBS_SIMPLE, CBS_DROPDOWN: a child "Edit" control, id 1001)
// or a field that shows the selected item (CBS_DROPDOWNLIST), over a list of the list
// box's kind (child id 1000): always shown below the field for CBS_SIMPLE, dropped down
// (CB_SHOWDROPDOWN, a press on the field's button, F4 or Alt+Down) for the others, as high
// as a whole number of rows unless CBS_NOINTEGRALHEIGHT. While dropped, Return chooses the
// entry the list shows and Escape puts back the choice before it dropped, both closing the
// list without ending the dialog; so does leaving the combo, keeping the choice. The
// combo's text is its edit's (the selected item's for a drop-down list); selecting an item
// puts its text in the edit. The searches are the list box's.

inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

inline constexpr UINT CBN_ERRSPACE = static_cast<UINT>(-1);
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;

// ---- The framework's wrappers

class PLATFORM_API CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maximum, int* items) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetAnchorIndex() const;
    void SetAnchorIndex(int index);
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetItemRect(int index, LPRECT rect) const;
    int GetText(int index, LPSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int extent);
    void SetColumnWidth(int width);
    // Under LBS_USETABSTOPS: none for a stop every 32 dialog units, one for a stop every
    // that many, more for a stop at each.
    BOOL SetTabStops();
    BOOL SetTabStops(const int& each);
    BOOL SetTabStops(int count, const int* stops);
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR text);
    int SelItemRange(BOOL select, int first, int last);

    // An owner-drawn box draws, measures, compares and lets go of its items here, reached by
    // reflection of the parent's messages.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT compareItem);
    virtual void DeleteItem(LPDELETEITEMSTRUCT deleteItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class PLATFORM_API CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetLBText(int index, LPSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR text);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int maximum);

    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT compareItem);
    virtual void DeleteItem(LPDELETEITEMSTRUCT deleteItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
