#pragma once

// The tree view: items with an 8-bit text, a caller's value and a children flag (whether
// a button shows), under parents that are expanded or collapsed, one item selected (the
// caret). Items are inserted first, last, after a sibling, or in order of their texts
// (TVI_SORT: before the first sibling whose text sorts after, without regard to case).
// Changing the selection, by the user or by TVM_SELECTITEM, asks the parent first
// (TVN_SELCHANGINGA: a non-zero answer keeps the old item), then tells it
// TVN_SELCHANGEDA, both through WM_NOTIFY with an NMTREEVIEWA. A press on an item's
// button expands or collapses it; a press on the item selects it; a double click toggles
// it. A right press takes the focus and selects the item as a press does; its release on
// the tree tells the parent NM_RCLICK (an NMHDR; NM_RDBLCLK for the second press of a double
// click), then asks for a context menu (WM_CONTEXTMENU) unless the parent answered. Up and
// Down move along the items shown, Page Up and Page Down a page, Home and End to the ends,
// Left collapses or goes to the parent, Right expands or goes to the first child; letters
// typed select the next item shown that begins with them. The items shown scroll from a top
// row: a vertical scroll bar shows while they do not all fit, the wheel scrolls three rows a
// notch, and the selected item is scrolled into view. An item handle is valid while its item
// lives; handles the control did not give out are refused.

#include <cstring>

#include "platform/Window.h"

inline constexpr const char* WC_TREEVIEWA = "SysTreeView32";

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// What a TVITEMA carries.
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_CHILDREN = 0x0040;

inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_EXPANDED = 0x0020;

struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
using TVITEM = TVITEMA;

struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
};
using TVINSERTSTRUCT = TVINSERTSTRUCTA;

// How the selection changed (NMTREEVIEWA's action).
inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;
inline constexpr UINT TVC_BYKEYBOARD = 2;

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWA;

// Where a point lies (TVM_HITTEST).
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};

// TVM_GETNEXTITEM's relations.
inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
inline constexpr UINT TVGN_CARET = 0x0009;

// TVM_EXPAND's actions.
inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVE_TOGGLE = 0x0003;

inline constexpr UINT TV_FIRST = 0x1100;
// lParam a TVINSERTSTRUCTA: the new item, or null.
inline constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
inline constexpr UINT TVM_INSERTITEM = TVM_INSERTITEMA;
// wParam the action, lParam the item: FALSE when nothing changed.
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
// wParam TRUE: the text's rectangle only; lParam points at the item on the way in and
// receives its rectangle in client coordinates. FALSE while the item is not shown.
inline constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
// wParam the relation, lParam the item it starts from: the item found, or null.
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
// wParam TVGN_CARET, lParam the item (null: none).
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
// lParam a TVITEMA whose hItem names the item: the asked fields are filled.
inline constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
inline constexpr UINT TVM_GETITEM = TVM_GETITEMA;
// lParam a TVHITTESTINFO with the point in client coordinates: the item there, or null.
inline constexpr UINT TVM_HITTEST = TV_FIRST + 17;
// lParam the item: its parents are expanded and the list scrolled to show it.
inline constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;

inline constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
inline constexpr UINT TVN_SELCHANGINGA = TVN_FIRST - 1;
inline constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
// The codes the tree sends.
inline constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGA;
inline constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;
// The UTF-16 forms of the codes, which a parent may be written to take as well.
inline constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
inline constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;

// The framework's wrapper.
class PLATFORM_API CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TREEVIEWA, nullptr, style | WS_CHILD, rect, parent, id);
    }
    using CWnd::Create;

    HTREEITEM InsertItem(TVINSERTSTRUCTA* insert) {
        return reinterpret_cast<HTREEITEM>(
            Send(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
    }
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTA insert{parent, after, {}};
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<LPSTR>(text);
        return InsertItem(&insert);
    }
    BOOL Expand(HTREEITEM item, UINT action) {
        return static_cast<BOOL>(Send(TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
        static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
        std::memcpy(rect, &item, sizeof item);
        return static_cast<BOOL>(
            Send(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
    }
    UINT GetCount() const { return static_cast<UINT>(Send(TVM_GETCOUNT, 0, 0)); }
    HTREEITEM GetNextItem(HTREEITEM item, UINT relation) const {
        return reinterpret_cast<HTREEITEM>(
            Send(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM item) {
        return static_cast<BOOL>(Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItem(TVITEMA* item) const {
        return static_cast<BOOL>(Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    DWORD_PTR GetItemData(HTREEITEM item) const {
        TVITEMA query{};
        query.mask = TVIF_PARAM | TVIF_HANDLE;
        query.hItem = item;
        return GetItem(&query) ? static_cast<DWORD_PTR>(query.lParam) : 0;
    }
    UINT GetItemState(HTREEITEM item, UINT mask) const {
        TVITEMA query{};
        query.mask = TVIF_STATE | TVIF_HANDLE;
        query.hItem = item;
        query.stateMask = mask;
        return GetItem(&query) ? (query.state & mask) : 0;
    }
    HTREEITEM HitTest(TVHITTESTINFO* info) const {
        return reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    BOOL EnsureVisible(HTREEITEM item) {
        return static_cast<BOOL>(Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
};
