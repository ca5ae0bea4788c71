// The multi-view list box's frame window: its header and list, the views, the columns and
// the items by id.

#include "tavrel/MultiViewListBox.h"

#include <algorithm>

#include "platform/ImageList.h"

// Runs a list box and a header control as children of one frame window that offers three views of
// the same items. An item is a heap record with the caller's id and its cached texts and image;
// the list box stores the record pointer, and the frame turns ids into positions by searching.
// Columns, cell sizes and widths are kept in the frame, so they can be set in any view and applied
// when theirs comes up. Changing to or from the details view makes the list window anew from the
// saved ids. Header clicks and drags come back through OnNotify.
IMPLEMENT_DYNAMIC(CMultiViewListBox, CWnd)

namespace {

constexpr UINT kListId = 4097;
constexpr UINT kHeaderId = 4098;
// These two are bits of the frame's own style and not list box styles: 0x0002 asks for multiple
// selection here, but is LBS_SORT on a list box. OnCreate reads them and ListStyle translates
// them.
constexpr DWORD kSortedStyle = 0x0001;
constexpr DWORD kMultipleStyle = 0x0002;
constexpr int kCreatedHeaderHeight = 25;
constexpr int kViewHeaderHeight = 20;

} // namespace

BEGIN_MESSAGE_MAP(CMultiViewListBox, CWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_WM_SIZE()
END_MESSAGE_MAP()

CMultiViewListBox::CMultiViewListBox() = default;

CMultiViewListBox::~CMultiViewListBox() {
    // Destroyed here, while the header and list members still exist and messages still reach this
    // class's handlers.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CMultiViewListBox::Create(CWnd* parent, UINT id, DWORD style, const RECT& rect,
                               eMVLBMode mode) {
    // Must be set before CreateEx, which runs OnCreate, where the mode decides the header's
    // visibility and the list's style.
    m_viewMode = mode;
    return CreateEx(0, nullptr, "multiview list box", style, rect, parent, id);
}

DWORD CMultiViewListBox::ListStyle(BOOL multiColumn) const {
    // Owner-drawn without LBS_HASSTRINGS, so the list box keeps the pointer given to AddString as
    // item data and copies no text. With LBS_SORT it asks for comparisons by WM_COMPAREITEM.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                  LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT;
    if (multiColumn)
        style |= LBS_MULTICOLUMN;
    if (m_multipleSelection)
        style |= LBS_EXTENDEDSEL | LBS_MULTIPLESEL;
    if (m_sorted)
        style |= LBS_SORT;
    return style;
}

int CMultiViewListBox::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1)
        return -1;
    DWORD style = GetStyle();
    // Both flags are read before the list is created, since ListStyle depends on them. They also
    // serve later, when the list is made again.
    m_sorted = (style & kSortedStyle) != 0;
    m_multipleSelection = (style & kMultipleStyle) != 0;
    m_header.m_owner = this;
    if (!m_header.Create(WS_CHILD | HDS_BUTTONS |
                             (m_viewMode == MVLB_MODE_DETAILS ? WS_VISIBLE : 0),
                         CRect(0, 0, 10, kCreatedHeaderHeight), this, kHeaderId))
        return -1;
    m_list.m_owner = this;
    m_list.MakeRenderers();
    // Created with an empty rectangle; OnSize gives it its place.
    if (!m_list.Create(ListStyle(m_viewMode != MVLB_MODE_DETAILS), CRect(0, 0, 0, 0), this,
                       kListId))
        return -1;
    return 0;
}

void CMultiViewListBox::OnSetFocus(CWnd*) {
    Default();
    // The frame itself has no use for the keyboard, so the focus goes on to the list.
    m_list.SetFocus();
}

void CMultiViewListBox::OnSize(UINT, int cx, int cy) {
    Default();
    if (m_viewMode == MVLB_MODE_DETAILS) {
        m_header.MoveWindow(0, 0, cx, kCreatedHeaderHeight);
        m_list.MoveWindow(0, kCreatedHeaderHeight, cx, cy - kCreatedHeaderHeight);
    } else {
        m_list.MoveWindow(0, 0, cx, cy);
    }
}

void CMultiViewListBox::FillClient() {
    CRect client;
    GetClientRect(&client);
    m_list.MoveWindow(0, 0, client.right, client.bottom);
    m_list.Invalidate();
}

// Switches the view: header shown or hidden, list rebuilt when its style must differ, then sizes
// applied. The sizes have to come after RebuildList, because a new list window starts without
// them.
void CMultiViewListBox::SetViewMode(eMVLBMode mode) {
    if (mode == m_viewMode)
        return;
    eMVLBMode before = m_viewMode;
    m_viewMode = mode;
    CRect client;
    GetClientRect(&client);
    switch (mode) {
        case MVLB_MODE_DETAILS: {
            m_header.ShowWindow(SW_SHOWNA);
            m_header.MoveWindow(0, 0, client.right, kViewHeaderHeight);
            // LBS_MULTICOLUMN takes effect only when a list box is created, so coming from either
            // other view needs a new window.
            RebuildList(FALSE);
            m_list.SetItemHeight(0, static_cast<UINT>(m_list.GetLargestLineHeight()));
            m_list.SetHorizontalExtent(m_detailsExtent);
            m_list.MoveWindow(0, kViewHeaderHeight, client.right,
                              client.bottom - kViewHeaderHeight);
            m_list.Invalidate();
            break;
        }
        case MVLB_MODE_LIST:
            m_header.ShowWindow(SW_HIDE);
            // The list and grid views are both multi-column; between them the window is kept and
            // only its sizes change.
            if (before == MVLB_MODE_DETAILS)
                RebuildList(TRUE);
            m_list.SetColumnWidth(m_listColumnWidth);
            m_list.SetItemHeight(0, static_cast<UINT>(m_list.GetLargestLineHeight()));
            FillClient();
            break;
        case MVLB_MODE_IMAGEGRID:
            m_header.ShowWindow(SW_HIDE);
            if (before == MVLB_MODE_DETAILS)
                RebuildList(TRUE);
            m_list.SetColumnWidth(m_gridCellSize.cx);
            m_list.SetItemHeight(0, static_cast<UINT>(m_gridCellSize.cy));
            FillClient();
            break;
        default:
            break;
    }
}

void CMultiViewListBox::RebuildList(BOOL multiColumn) {
    ReloadList(true, multiColumn);
}

void CMultiViewListBox::RefillList() {
    ReloadList(false, FALSE);
}

// The items and their selection survive: the list is emptied (or made again with the
// given style) and every item is added back in the same order.
void CMultiViewListBox::ReloadList(bool recreate, BOOL multiColumn) {
    struct Saved {
        int id;
        BOOL selected;
    };
    std::vector<Saved> saved;
    // Ids and selection are noted first, because destroying or emptying the list discards its
    // items. GetSel is compared with > 0, since it gives -1 on an error.
    for (int i = 0; i < m_list.GetCount(); ++i)
        saved.push_back({GetItemNumber(i), m_list.GetSel(i) > 0});
    if (recreate) {
        m_list.DestroyWindow();
        m_list.Create(ListStyle(multiColumn), CRect(0, 0, 0, 0), this, kListId);
    } else {
        m_list.ResetContent();
    }
    for (const Saved& s : saved) {
        // Each item gets a new record with only its id, so cached texts and images do not carry
        // over.
        auto* record = new CMVLBList::ItemRecord;
        record->id = s.id;
        int at = m_list.AddString(reinterpret_cast<LPCSTR>(record));
        // A negative result means the list box did not take the record, so it is still ours to
        // delete. The item is then left out.
        if (at < 0) {
            delete record;
            continue;
        }
        // Uses the position AddString returned, since a sorted list may put the item somewhere
        // other than where it was.
        if (s.selected) {
            if (m_multipleSelection)
                m_list.SetSel(at, TRUE);
            else
                m_list.SetCurSel(at);
        }
    }
}

// The sizes are stored in any view, but touch the list only in the grid view; otherwise
// SetViewMode applies them later.
void CMultiViewListBox::SetGridSize(CSize imageSize, CSize cellSize) {
    m_gridImageSize = imageSize;
    m_gridCellSize = cellSize;
    if (m_viewMode == MVLB_MODE_IMAGEGRID) {
        m_list.SetItemHeight(0, static_cast<UINT>(cellSize.cy));
        m_list.SetColumnWidth(cellSize.cx);
        m_list.Invalidate();
    }
}

void CMultiViewListBox::SetListModeWidth(int width) {
    m_listColumnWidth = width;
    if (m_viewMode == MVLB_MODE_LIST)
        m_list.SetColumnWidth(width);
}

void CMultiViewListBox::SetDetailsModeHorizontalExtent(int width) {
    m_detailsExtent = width;
    if (m_viewMode == MVLB_MODE_DETAILS)
        m_list.SetHorizontalExtent(width);
}

void CMultiViewListBox::AppendColumn(eMVLBAlign align, int textNumber, int width,
                                     const char* title) {
    // Columns and header items are both added at the end, so the same index stands for the same
    // column in either.
    m_columns.push_back(Column{align, textNumber, width});
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = width;
    // The cast is needed because the structure is also used for reading text back; InsertItem only
    // reads from it.
    item.pszText = const_cast<LPSTR>(title ? title : "");
    // Titles are centred in every column; align is kept in the Column entry and does not reach the
    // header.
    item.fmt = HDF_CENTER | HDF_STRING;
    m_header.InsertItem(m_header.GetItemCount(), &item);
    if (m_viewMode == MVLB_MODE_DETAILS)
        m_list.Invalidate();
}

void CMultiViewListBox::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    m_columns[static_cast<size_t>(column)].width = width;
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    if (m_header.SetItem(column, &item))
        OnColumnWidthChanged(column, width);
    if (m_viewMode == MVLB_MODE_DETAILS)
        m_list.Invalidate();
    OnColumnWidthChanged(column, width);
}

int CMultiViewListBox::GetColumnWidth(int column) const {
    return column >= 0 && column < static_cast<int>(m_columns.size())
               ? m_columns[static_cast<size_t>(column)].width
               : 0;
}

int CMultiViewListBox::GetTotalColumnWidth() const {
    int total = 0;
    for (const Column& c : m_columns)
        total += c.width;
    return total;
}

// ---- Items

int CMultiViewListBox::GetItemNumber(int index) {
    // The range is tested first because GetItemData gives -1 for a bad index, which would pass the
    // null test below and be used as a pointer.
    if (index < 0 || index >= m_list.GetCount())
        return -1;
    auto* record = reinterpret_cast<CMVLBList::ItemRecord*>(m_list.GetItemData(index));
    return record ? record->id : -1;
}

// Ids need not be unique, as AppendItem does not check. With the ids 7, 9, 7, a search for 7 gives
// position 2, so DeleteItem removes the item at the end and leaves the first.
int CMultiViewListBox::FindLast(int id) {
    for (int i = m_list.GetCount() - 1; i >= 0; --i)
        if (GetItemNumber(i) == id)
            return i;
    return -1;
}

void CMultiViewListBox::AppendItem(int id) {
    auto* record = new CMVLBList::ItemRecord;
    record->id = id;
    // Once added, the record belongs to the list; if adding fails it has to be freed here.
    if (m_list.AddString(reinterpret_cast<LPCSTR>(record)) < 0)
        delete record;
}

void CMultiViewListBox::DeleteItem(int id) {
    int index = FindLast(id);
    if (index >= 0)
        m_list.DeleteString(static_cast<UINT>(index));
}

// Drops the item's cached texts and image and repaints its rectangle. The item stays at its
// position, even in a sorted list.
void CMultiViewListBox::ItemModified(int id) {
    int index = FindLast(id);
    if (index < 0)
        return;
    auto* record = reinterpret_cast<CMVLBList::ItemRecord*>(m_list.GetItemData(index));
    for (auto& text : record->texts)
        text.reset();
    record->image.reset();
    CRect r;
    m_list.GetItemRect(index, &r);
    m_list.InvalidateRect(&r, TRUE);
}

void CMultiViewListBox::ResetContent() {
    // Goes from the end, so that a deletion does not shift the positions still to be visited.
    for (int i = m_list.GetCount() - 1; i >= 0; --i)
        m_list.DeleteString(static_cast<UINT>(i));
}

BOOL CMultiViewListBox::ItemExists(int id) {
    return FindLast(id) >= 0;
}

int CMultiViewListBox::GetCount() {
    return m_list.GetCount();
}

void CMultiViewListBox::GetItemRect(int index, CRect& rect) {
    m_list.GetItemRect(index, &rect);
}

void CMultiViewListBox::SetNewSelect(int index) {
    if (index < 0 || index >= m_list.GetCount())
        return;
    if (m_multipleSelection) {
        // The index -1 stands for all items: the whole selection is cleared before the one item is
        // selected.
        m_list.SetSel(-1, FALSE);
        m_list.SetSel(index, TRUE);
        m_list.SetCaretIndex(index);
    } else {
        m_list.SetCurSel(index);
    }
}

// Gives an id only when exactly one item is selected. None gives -1 in both selection modes, and
// so do several.
int CMultiViewListBox::GetSelItemID() {
    if (!m_multipleSelection)
        return GetItemNumber(m_list.GetCurSel());
    if (m_list.GetSelCount() != 1)
        return -1;
    int index = -1;
    m_list.GetSelItems(1, &index);
    return GetItemNumber(index);
}

int CMultiViewListBox::GetSelCount() {
    if (!m_multipleSelection)
        return m_list.GetCurSel() >= 0 ? 1 : 0;
    return m_list.GetSelCount();
}

// Lists the ids in the order shown, not in the order of selection. The array is emptied first, and
// FALSE means that nothing is selected.
BOOL CMultiViewListBox::GetSelItemIDList(CArray<int, int>& ids) {
    ids.RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetSel(i) > 0)
            ids.Add(GetItemNumber(i));
    return ids.GetSize() > 0;
}

void CMultiViewListBox::GetItemIDList(CArray<int, int>& ids) {
    ids.RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i)
        ids.Add(GetItemNumber(i));
}

// A new column starts ascending; the same column again turns the direction round. Choosing 2, 2
// and then 1 gives 2 descending after the second call and 1 ascending after the third.
void CMultiViewListBox::SetSortColumn(int column) {
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortAscending = TRUE;
    } else {
        m_sortAscending = !m_sortAscending;
    }
    // A list box compares items only as they are added, so a new order needs all of them added
    // again. An unsorted list just remembers the choice.
    if (m_sorted)
        RefillList();
}

BOOL CMultiViewListBox::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The cast to NMHEADERA below is valid only for messages from the header control, so the
    // sender's id is tested first.
    if (header && header->idFrom == kHeaderId) {
        auto* n = reinterpret_cast<NMHEADERA*>(lParam);
        // Sent once, when the user lets go of a divider, so the column takes its new width at the
        // end of the drag.
        if (header->code == HDN_ENDTRACKA && n->pitem) {
            SetColumnWidth(n->iItem, n->pitem->cxy);
            if (result)
                *result = 0;
            return TRUE;
        }
        if (header->code == HDN_ITEMCLICKA) {
            SetSortColumn(n->iItem);
            if (result)
                *result = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
