// The framework's control classes: thin wrappers over the controls' messages.

#include <string>

#include "platform/HotKey.h"
#include "platform/ListBox.h"
#include "platform/RangeControls.h"
#include "platform/ScrollBar.h"

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

// ---- A window's own scroll bars

BOOL CWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw) {
    if (!info)
        return FALSE;
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    // TRUE means that info was given; the position the system returns is dropped.
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) {
    if (!info)
        return FALSE;
    // Any mask set by the caller is overwritten, but cbSize is left alone and must be set before
    // the call.
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollPos(int bar) const {
    return ::GetScrollPos(m_hWnd, bar);
}

// ---- CScrollBar

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added here, as in the other Create methods below, so callers needn't pass it.
    return CWnd::Create("ScrollBar", nullptr, style | WS_CHILD, rect, parent, id);
}

// Asks the control itself, unlike CWnd::GetScrollPos, which reads a bar belonging to a window's
// frame.
int CScrollBar::GetScrollPos() const {
    return static_cast<int>(::SendMessageA(m_hWnd, SBM_GETPOS, 0, 0));
}

// Returns the position before the change.
int CScrollBar::SetScrollPos(int pos, BOOL redraw) {
    return static_cast<int>(::SendMessageA(m_hWnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

// The control writes through both pointers during the call.
void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
    ::SendMessageA(m_hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos),
                   reinterpret_cast<LPARAM>(maxPos));
}

// The range message has no redraw flag, so redraw picks between two messages.
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
    ::SendMessageA(m_hWnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos),
                   static_cast<LPARAM>(maxPos));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    if (!info)
        return FALSE;
    ::SendMessageA(m_hWnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                   reinterpret_cast<LPARAM>(info));
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
    if (!info)
        return FALSE;
    // As with the window's own bars, the caller sets cbSize and the mask is replaced here.
    info->fMask = mask;
    return ::SendMessageA(m_hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE
                                                                                        : FALSE;
}

// ---- Range controls

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

namespace {

// The call returns only after the control has answered, so the wrappers below can pass pointers to
// local variables.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(window, message, wParam, lParam);
}

} // namespace

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSA, nullptr, style | WS_CHILD, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) {
    // Both limits share one 32-bit value, the lower in the low word. The casts to WORD stop a sign
    // from spilling into the other half: -1 and 100 pack to 0x0064FFFF. SetRange32 takes full
    // integers.
    Send(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    Send(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    PBRANGE range{0, 0};
    // The message itself returns only one limit, so both are read from the structure.
    Send(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

int CProgressCtrl::GetPos() const {
    return static_cast<int>(Send(m_hWnd, PBM_GETPOS));
}

// Returns the previous position, as OffsetPos and StepIt do.
int CProgressCtrl::SetPos(int pos) {
    return static_cast<int>(Send(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos)));
}

// Moves relative to the current position, by an amount given for this call and not by the stored
// step.
int CProgressCtrl::OffsetPos(int pos) {
    return static_cast<int>(Send(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(pos)));
}

// Sets what StepIt adds on each call and returns the old step.
int CProgressCtrl::SetStep(int step) {
    return static_cast<int>(Send(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step)));
}

int CProgressCtrl::StepIt() {
    return static_cast<int>(Send(m_hWnd, PBM_STEPIT));
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(TRACKBAR_CLASSA, nullptr, style | WS_CHILD, rect, parent, id);
}

int CSliderCtrl::GetPos() const {
    return static_cast<int>(Send(m_hWnd, TBM_GETPOS));
}

void CSliderCtrl::SetPos(int pos) {
    // TRUE makes the slider redraw at the new position.
    Send(m_hWnd, TBM_SETPOS, TRUE, pos);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
    // The minimum is sent without a redraw, so the slider is drawn at most once, with both limits
    // in place.
    Send(m_hWnd, TBM_SETRANGEMIN, FALSE, minimum);
    Send(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(Send(m_hWnd, TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(Send(m_hWnd, TBM_GETRANGEMAX));
}

// The page is the move for a click in the channel or for Page Up and Page Down. Returns the old
// size.
int CSliderCtrl::SetPageSize(int size) {
    return static_cast<int>(Send(m_hWnd, TBM_SETPAGESIZE, 0, size));
}

int CSliderCtrl::GetPageSize() const {
    return static_cast<int>(Send(m_hWnd, TBM_GETPAGESIZE));
}

// The line is the move for an arrow key. Returns the old size.
int CSliderCtrl::SetLineSize(int size) {
    return static_cast<int>(Send(m_hWnd, TBM_SETLINESIZE, 0, size));
}

int CSliderCtrl::GetLineSize() const {
    return static_cast<int>(Send(m_hWnd, TBM_GETLINESIZE));
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(UPDOWN_CLASSA, nullptr, style | WS_CHILD, rect, parent, id);
}

// Returns the buddy before this one; null detaches the present one. FromHandle may make a
// temporary object, so the pointer shouldn't be kept.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return FromHandle(reinterpret_cast<HWND>(
        Send(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return FromHandle(reinterpret_cast<HWND>(Send(m_hWnd, UDM_GETBUDDY)));
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    // The upper limit goes in the low word here, the reverse of the progress bar's message: 0 to
    // 100 packs to 0x00000064.
    Send(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    Send(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    // The control writes straight into the caller's two integers.
    Send(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
         reinterpret_cast<LPARAM>(&upper));
}

int CSpinButtonCtrl::SetPos(int pos) {
    // Only the low 16 bits travel: 70000 would arrive as 70000 - 65536 = 4464. SetPos32 carries
    // larger values.
    return static_cast<int>(Send(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0)));
}

int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(Send(m_hWnd, UDM_GETPOS));
}

int CSpinButtonCtrl::SetPos32(int pos) {
    return static_cast<int>(Send(m_hWnd, UDM_SETPOS32, 0, pos));
}

// Failure is reported through error, which may be null when the caller doesn't need it.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    return static_cast<int>(Send(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}

// The base is 10 or 16. Returns the old base, or 0 if the new one is refused.
int CSpinButtonCtrl::SetBase(int base) {
    return static_cast<int>(Send(m_hWnd, UDM_SETBASE, static_cast<WPARAM>(base)));
}

UINT CSpinButtonCtrl::GetBase() const {
    return static_cast<UINT>(Send(m_hWnd, UDM_GETBASE));
}

// ---- List box and combo box

IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

// For answers that fit an int, such as counts, indexes and the negative error codes. Item data is
// wider on 64-bit systems and doesn't go through here.
int SendInt(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<int>(::SendMessageA(window, message, wParam, lParam));
}

// The pointer itself becomes the message argument. An owner-drawn list without the strings style
// stores that value as item data, so there it must stay valid as long as the item.
LPARAM Text(LPCSTR text) {
    return reinterpret_cast<LPARAM>(text);
}

// The owner-draw requests reflected to a list's or combo's own object.
template <class Control>
bool ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* result) {
    // The system sends these requests to the parent, and OnChildNotify brings them back here. The
    // calls below reach the overrides of a derived class, such as CCheckListBox::DrawItem.
    LRESULT answer = 0;
    switch (message) {
        case WM_DRAWITEM:
            control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            answer = TRUE;
            break;
        case WM_MEASUREITEM:
            control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            answer = TRUE;
            break;
        case WM_COMPAREITEM:
            // The one case whose answer comes from the control, since it tells the sort order.
            answer = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            break;
        case WM_DELETEITEM:
            control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
            answer = TRUE;
            break;
        default:
            // Leaves result untouched, and the caller hands the message to CWnd.
            return false;
    }
    // A caller may pass no place for the answer.
    if (result)
        *result = answer;
    return true;
}

} // namespace

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTBOXA, nullptr, style | WS_CHILD, rect, parent, id);
}

int CListBox::GetCount() const {
    return SendInt(m_hWnd, LB_GETCOUNT);
}

int CListBox::GetCurSel() const {
    return SendInt(m_hWnd, LB_GETCURSEL);
}

// An index of -1 clears the selection, and the answer is then LB_ERR though nothing failed.
int CListBox::SetCurSel(int index) {
    return SendInt(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index));
}

int CListBox::GetSel(int index) const {
    return SendInt(m_hWnd, LB_GETSEL, static_cast<WPARAM>(index));
}

// For lists with multiple selection; an index of -1 applies to every item.
int CListBox::SetSel(int index, BOOL select) {
    return SendInt(m_hWnd, LB_SETSEL, static_cast<WPARAM>(select), index);
}

// A single-selection list answers LB_ERR.
int CListBox::GetSelCount() const {
    return SendInt(m_hWnd, LB_GETSELCOUNT);
}

// items must have room for maximum entries; the answer is how many were written.
int CListBox::GetSelItems(int maximum, int* items) const {
    return SendInt(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(maximum),
                   reinterpret_cast<LPARAM>(items));
}

int CListBox::GetTopIndex() const {
    return SendInt(m_hWnd, LB_GETTOPINDEX);
}

int CListBox::SetTopIndex(int index) {
    return SendInt(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(index));
}

int CListBox::GetAnchorIndex() const {
    return SendInt(m_hWnd, LB_GETANCHORINDEX);
}

void CListBox::SetAnchorIndex(int index) {
    SendInt(m_hWnd, LB_SETANCHORINDEX, static_cast<WPARAM>(index));
}

int CListBox::GetCaretIndex() const {
    return SendInt(m_hWnd, LB_GETCARETINDEX);
}

// With scroll FALSE the list scrolls until the item is fully in view; with TRUE a partly visible
// item is enough.
int CListBox::SetCaretIndex(int index, BOOL scroll) {
    return SendInt(m_hWnd, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll);
}

// Sent directly, because SendInt would cut a pointer to 32 bits. A failure returns LB_ERR, which
// looks the same as stored data of -1.
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(
        ::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    return SendInt(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

int CListBox::GetItemRect(int index, LPRECT rect) const {
    return SendInt(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(rect));
}

// The buffer must hold GetTextLen(index) + 1 characters, because the list can't know its size.
int CListBox::GetText(int index, LPSTR buffer) const {
    return SendInt(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(buffer));
}

void CListBox::GetText(int index, CString& text) const {
    int length = GetTextLen(index);
    // A bad index gives an empty text, not the caller's old one.
    if (length < 0) {
        text.Empty();
        return;
    }
    // One more for the terminator the list writes: a text of 5 needs 6.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    GetText(index, buffer.data());
    // Copies up to the terminator, since the reported length may be larger than the real one.
    text = buffer.c_str();
}

int CListBox::GetTextLen(int index) const {
    return SendInt(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index));
}

// The index matters only where items have their own heights; otherwise it is 0.
int CListBox::GetItemHeight(int index) const {
    return SendInt(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(index));
}

int CListBox::SetItemHeight(int index, UINT height) {
    return SendInt(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(index),
                   MAKELPARAM(static_cast<WORD>(height), 0));
}

int CListBox::GetHorizontalExtent() const {
    return SendInt(m_hWnd, LB_GETHORIZONTALEXTENT);
}

// The width in pixels that can be scrolled to; the list doesn't work it out from its items.
void CListBox::SetHorizontalExtent(int extent) {
    SendInt(m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent));
}

void CListBox::SetColumnWidth(int width) {
    SendInt(m_hWnd, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width));
}

BOOL CListBox::SetTabStops() {
    // A count of 0 brings back the default spacing.
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LB_SETTABSTOPS, 0, 0));
}

BOOL CListBox::SetTabStops(const int& each) {
    // A single stop is taken as the distance between all stops.
    return SetTabStops(1, &each);
}

// Stops are in dialog units and must be in ascending order.
BOOL CListBox::SetTabStops(int count, const int* stops) {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, LB_SETTABSTOPS, static_cast<WPARAM>(count),
                                            reinterpret_cast<LPARAM>(stops)));
}

// Returns where the item landed, which in a sorted list may be anywhere, or a negative error. The
// message passes through the window procedure, which is how CCheckListBox keeps its checks in
// step.
int CListBox::AddString(LPCSTR text) {
    return SendInt(m_hWnd, LB_ADDSTRING, 0, Text(text));
}

// An index of -1 appends. The list isn't sorted by this call, even if it has the sort style.
int CListBox::InsertString(int index, LPCSTR text) {
    return SendInt(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index), Text(text));
}

// Returns the number of items left, not the index.
int CListBox::DeleteString(UINT index) {
    return SendInt(m_hWnd, LB_DELETESTRING, index);
}

void CListBox::ResetContent() {
    SendInt(m_hWnd, LB_RESETCONTENT);
}

// Matches the beginning of an item without regard to case. The search starts after startAfter and
// wraps round; -1 covers the list from the top.
int CListBox::FindString(int startAfter, LPCSTR text) const {
    return SendInt(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(startAfter), Text(text));
}

// The whole item must match, still without regard to case.
int CListBox::FindStringExact(int startAfter, LPCSTR text) const {
    return SendInt(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), Text(text));
}

// Searches as FindString does and also selects what it finds.
int CListBox::SelectString(int startAfter, LPCSTR text) {
    return SendInt(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(startAfter), Text(text));
}

int CListBox::SelItemRange(BOOL select, int first, int last) {
    // Both ends travel as 16-bit values, so the range can't name items beyond 65535.
    return SendInt(m_hWnd, LB_SELITEMRANGE, static_cast<WPARAM>(select),
                   MAKELPARAM(static_cast<WORD>(first), static_cast<WORD>(last)));
}

// The empty handlers let a list that isn't owner-drawn go without them; an owner-drawn one
// overrides those it needs.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    // Treats all items as equal, so a sorted owner-drawn list without strings needs its own
    // comparison.
    return 0;
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Owner-draw requests stop here; other notifications go on to CWnd.
    if (ReflectOwnerDraw(*this, message, lParam, result))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// For a combo with a drop-down list, the height of rect includes the opened list.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_COMBOBOXA, nullptr, style | WS_CHILD, rect, parent, id);
}

int CComboBox::GetCount() const {
    return SendInt(m_hWnd, CB_GETCOUNT);
}

int CComboBox::GetCurSel() const {
    return SendInt(m_hWnd, CB_GETCURSEL);
}

// As in the list box, -1 clears the selection and answers with the error value.
int CComboBox::SetCurSel(int index) {
    return SendInt(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    // Kept at full width for the same reason as the list box's item data.
    return static_cast<DWORD_PTR>(
        ::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return SendInt(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

int CComboBox::GetLBText(int index, LPSTR buffer) const {
    return SendInt(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(buffer));
}

void CComboBox::GetLBText(int index, CString& text) const {
    int length = GetLBTextLen(index);
    // A bad index empties the text, as in CListBox::GetText.
    if (length < 0) {
        text.Empty();
        return;
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    GetLBText(index, buffer.data());
    text = buffer.c_str();
}

int CComboBox::GetLBTextLen(int index) const {
    return SendInt(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
}

// Returns the item's final place, which sorting may choose.
int CComboBox::AddString(LPCSTR text) {
    return SendInt(m_hWnd, CB_ADDSTRING, 0, Text(text));
}

// -1 appends, and the sort style isn't applied.
int CComboBox::InsertString(int index, LPCSTR text) {
    return SendInt(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), Text(text));
}

int CComboBox::DeleteString(UINT index) {
    return SendInt(m_hWnd, CB_DELETESTRING, index);
}

void CComboBox::ResetContent() {
    SendInt(m_hWnd, CB_RESETCONTENT);
}

// Prefix search that wraps round, as in the list box.
int CComboBox::FindString(int startAfter, LPCSTR text) const {
    return SendInt(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(startAfter), Text(text));
}

int CComboBox::FindStringExact(int startAfter, LPCSTR text) const {
    return SendInt(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), Text(text));
}

int CComboBox::SelectString(int startAfter, LPCSTR text) {
    return SendInt(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(startAfter), Text(text));
}

void CComboBox::ShowDropDown(BOOL show) {
    SendInt(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(show));
}

BOOL CComboBox::GetDroppedState() const {
    return SendInt(m_hWnd, CB_GETDROPPEDSTATE);
}

// Limits what the user can type, not the texts added by the program; 0 stands for the largest
// limit.
BOOL CComboBox::LimitText(int maximum) {
    return SendInt(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(maximum));
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    // Equal for every pair until a derived class gives an order.
    return 0;
}
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (ReflectOwnerDraw(*this, message, lParam, result))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- CHotKeyCtrl

IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)

void CHotKeyCtrl::SetHotKey(WORD virtualKey, WORD modifiers) {
    // The key goes in the low byte and the modifiers in the next: 0x41 with HOTKEYF_CONTROL (2)
    // packs to 0x0241. The masks keep one from running into the other.
    Send(m_hWnd, HKM_SETHOTKEY, static_cast<WPARAM>((virtualKey & 0xFF) | (modifiers & 0xFF) << 8));
}

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const {
    // Undoes that packing: 0x0241 gives key 0x41 and modifiers 2. With no hot key set, both come
    // back as 0.
    const auto value = static_cast<WORD>(Send(m_hWnd, HKM_GETHOTKEY));
    virtualKey = static_cast<WORD>(value & 0xFF);
    modifiers = static_cast<WORD>(value >> 8);
}
