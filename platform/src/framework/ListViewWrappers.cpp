// The framework's header and list-view classes: thin senders of the controls' messages.

#include "platform/ListView.h"

// Each wrapper packs its arguments into a control message, sends it to m_hWnd through Send and
// casts the LRESULT back to the type its caller expects. The items and columns live in the
// control, not in these classes, so its failure answers, such as -1 or FALSE, reach the caller as
// they are. Owner drawing runs the other way: OnChildNotify receives the message and hands it to
// DrawItem, MeasureItem or CompareItem.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

// The send is synchronous, so a structure on the caller's stack stays valid until the control has
// answered.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(window, message, wParam, lParam);
}

// Takes pointers to const as well, as InsertItem passes one; the receiver no longer sees the
// constness.
template <class T> LPARAM Ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

} // namespace

// ---- Header

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added whatever the caller's style, so that id is taken as a child identifier and
    // not as a menu handle.
    return CWnd::Create(WC_HEADERA, nullptr, style | WS_CHILD, rect, parent, id);
}

int CHeaderCtrl::GetItemCount() const {
    return static_cast<int>(Send(m_hWnd, HDM_GETITEMCOUNT));
}

int CHeaderCtrl::InsertItem(int index, HDITEMA* item) {
    return static_cast<int>(Send(m_hWnd, HDM_INSERTITEMA, static_cast<WPARAM>(index), Ptr(item)));
}

BOOL CHeaderCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(Send(m_hWnd, HDM_DELETEITEM, static_cast<WPARAM>(index)));
}

BOOL CHeaderCtrl::GetItem(int index, HDITEMA* item) const {
    return static_cast<BOOL>(Send(m_hWnd, HDM_GETITEMA, static_cast<WPARAM>(index), Ptr(item)));
}

BOOL CHeaderCtrl::SetItem(int index, HDITEMA* item) {
    return static_cast<BOOL>(Send(m_hWnd, HDM_SETITEMA, static_cast<WPARAM>(index), Ptr(item)));
}

BOOL CHeaderCtrl::GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(Send(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect)));
}

// ---- List view

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEWA, nullptr, style | WS_CHILD, rect, parent, id);
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(Send(m_hWnd, LVM_GETITEMCOUNT));
}

int CListCtrl::InsertItem(const LVITEMA* item) {
    return static_cast<int>(Send(m_hWnd, LVM_INSERTITEMA, 0, Ptr(item)));
}

BOOL CListCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(Send(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(index)));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(Send(m_hWnd, LVM_DELETEALLITEMS));
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    // Asks for the item's lParam alone. A failed read gives 0, which a caller cannot tell from an
    // item whose stored data is 0.
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(Send(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    // Only the bits in mask change: state 0 with mask LVIS_SELECTED deselects the item and leaves
    // its focus alone. An index of -1 applies the change to all items.
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(
        Send(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), Ptr(&item)));
}

// The search begins after index, which is itself left out, and -1 begins at the first item. To
// walk the selection, pass LVNI_SELECTED and feed each result back in until -1 is returned.
int CListCtrl::GetNextItem(int index, UINT flags) const {
    return static_cast<int>(Send(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(index), flags));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(Send(m_hWnd, LVM_GETSELECTEDCOUNT));
}

int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(Send(m_hWnd, LVM_GETSELECTIONMARK));
}

int CListCtrl::SetSelectionMark(int index) {
    // The index travels in lParam here, and the answer is the previous mark.
    return static_cast<int>(Send(m_hWnd, LVM_SETSELECTIONMARK, 0, index));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
    if (!rect)
        return FALSE;
    // The control reads the wanted part (LVIR_BOUNDS, LVIR_LABEL and so on) from rect->left before
    // it overwrites the rectangle, so the code has to be stored before the send.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(Send(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    LVHITTESTINFO hit{};
    hit.pt = point;
    // The point is in client coordinates. The answer is -1 when it lies on no item, and hit.flags
    // then tells where it fell.
    int index = static_cast<int>(Send(m_hWnd, LVM_HITTEST, 0, Ptr(&hit)));
    if (flags)
        *flags = hit.flags;
    return index;
}

int CListCtrl::InsertColumn(int index, LPCSTR heading, int format, int width) {
    LVCOLUMNA column{};
    // A negative width leaves LVCF_WIDTH out, so the control ignores cx; 0 is a real width and is
    // passed on.
    column.mask = LVCF_FMT | LVCF_TEXT | (width >= 0 ? LVCF_WIDTH : 0);
    column.fmt = format;
    column.cx = width;
    // The field is not const because the same structure also serves for reading a column; an
    // insert only reads the text.
    column.pszText = const_cast<LPSTR>(heading);
    return static_cast<int>(
        Send(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), Ptr(&column)));
}

BOOL CListCtrl::GetColumn(int index, LVCOLUMNA* column) const {
    return static_cast<BOOL>(Send(m_hWnd, LVM_GETCOLUMNA, static_cast<WPARAM>(index), Ptr(column)));
}

int CListCtrl::GetColumnWidth(int index) const {
    return static_cast<int>(Send(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index)));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CListCtrl::CompareItem(LPCOMPAREITEMSTRUCT) {
    // Calls every pair of items equal, which gives a sort nothing to order by.
    return 0;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT answer = 0;
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            answer = TRUE;
            break;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            answer = TRUE;
            break;
        case WM_COMPAREITEM:
            answer = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            break;
        default:
            return CWnd::OnChildNotify(message, wParam, lParam, result);
    }
    // The answer and the return value are separate: a comparison that answers 0 still returns
    // TRUE, for handled.
    if (result)
        *result = answer;
    return TRUE;
}
