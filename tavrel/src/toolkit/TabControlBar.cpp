// The tab control bar: a control bar living in a tab control's window.

#include "tavrel/TabControlBar.h"

#include <algorithm>

#include "platform/Dc.h"

// Lets one window be both a control bar and a Windows tab control: Create makes it with the tab
// control's window class, and the wrappers talk to it through TCM_ messages. m_tabCtrl shares the
// window's handle from Create until OnDestroy. Painting and erasing go to the control's own
// procedure through Default. With EnableDragFocusSelect on, CHoverTarget turns a drag held over a
// tab into a selection and tells the parent.
IMPLEMENT_DYNAMIC(CTabControlBar, CControlBar)

namespace {

constexpr UINT kNcHitTest = 0x0084; // WM_NCHITTEST
constexpr LRESULT kHitClient = 1;
constexpr int kEmptyBarHeight = 28;
constexpr int kTooltipRoom = 512;

} // namespace

BEGIN_MESSAGE_MAP(CTabControlBar, CControlBar)
ON_MESSAGE(kNcHitTest, &CTabControlBar::OnNcHitTest)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabControlBar::CTabControlBar() : m_hoverTarget(this) {}

CTabControlBar::~CTabControlBar() {
    // m_tabCtrl only borrows the bar's handle; clearing it leaves its own destruction no window to
    // act on.
    m_tabCtrl.m_hWnd = nullptr;
}

BOOL CTabControlBar::Create(CWnd* parent, UINT id, DWORD tabStyle, DWORD barStyle) {
    // The full bar style is kept here, while the CBRS_ bits are masked out of the window style
    // below, where the tab control would read them as styles of its own.
    m_dwStyle = barStyle;
    if (!CWnd::CreateEx(0, WC_TABCONTROLA, nullptr, (barStyle & ~CBRS_ALL) | tabStyle,
                        CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    m_tabCtrl.m_hWnd = m_hWnd;
    return TRUE;
}

void CTabControlBar::OnDestroy() {
    if (m_hoverRegistered) {
        RevokeDragDrop(m_hWnd);
        m_hoverRegistered = FALSE;
    }
    m_tabCtrl.m_hWnd = nullptr;
    Default();
}

LRESULT CTabControlBar::OnNcHitTest(WPARAM, LPARAM) {
    // Every point counts as client area, so mouse messages beside the tabs come to this window
    // too.
    return kHitClient;
}

BOOL CTabControlBar::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}

void CTabControlBar::OnPaint() {
    Default();
}

int CTabControlBar::AppendTab(LPCSTR text, LPARAM param) {
    TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPSTR>(text), 0, 0, param};
    return static_cast<int>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(GetItemCount()),
                                        reinterpret_cast<LPARAM>(&item)));
}

void CTabControlBar::DeleteTab(int index) {
    SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index));
}

int CTabControlBar::GetItemByParam(LPARAM param) {
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        // With duplicate params the leftmost tab wins.
        if (GetItem(i, &item) && item.lParam == param)
            return i;
    }
    return -1;
}

BOOL CTabControlBar::GetTooltipInfo(CString& text) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    TCHITTESTINFO hit{};
    hit.pt = cursor;
    int index = static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index < 0)
        return FALSE;
    // One char more than the control is told of, all zero at first, so the text stays terminated.
    char buffer[kTooltipRoom + 1] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = kTooltipRoom;
    if (!GetItem(index, &item))
        return FALSE;
    text = buffer;
    return TRUE;
}

int CTabControlBar::SetCurSel(int index) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
}

int CTabControlBar::GetCurSel() {
    return static_cast<int>(SendMessage(TCM_GETCURSEL));
}

BOOL CTabControlBar::GetItem(int index, TCITEMA* item) {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

int CTabControlBar::GetItemCount() {
    return static_cast<int>(SendMessage(TCM_GETITEMCOUNT));
}

BOOL CTabControlBar::GetItemRect(int index, LPRECT rect) {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

BOOL CTabControlBar::SetItem(int index, TCITEMA* item) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

SIZE CTabControlBar::SetItemSize(SIZE size) {
    LRESULT before = SendMessage(
        TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
    // The control answers with the former size packed in one value: 0x00140050 means 80 wide and
    // 20 high.
    return SIZE{LOWORD(before), HIWORD(before)};
}

void CTabControlBar::EnableDragFocusSelect(BOOL enable) {
    // Without a window nothing is registered and the request is not remembered, so this must be
    // called after Create. A failed registration leaves the flag FALSE, and OnDestroy then has
    // nothing to revoke.
    if (enable && !m_hoverRegistered && m_hWnd) {
        m_hoverRegistered = RegisterDragDrop(m_hWnd, &m_hoverTarget) == S_OK;
    } else if (!enable && m_hoverRegistered) {
        RevokeDragDrop(m_hWnd);
        m_hoverRegistered = FALSE;
    }
}

CSize CTabControlBar::CalcFixedLayout(BOOL, BOOL) {
    if (GetItemCount() > 0) {
        RECT r{0, 0, 0, 0};
        GetItemRect(0, &r);
        SendMessage(TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        // Remembered so that a bar whose last tab is deleted keeps its height; kEmptyBarHeight
        // serves only until a first tab has been measured. The width of 32767 asks for the whole
        // row.
        m_lastHeight = r.bottom;
        return CSize(32767, m_lastHeight);
    }
    return CSize(32767, m_lastHeight ? m_lastHeight : kEmptyBarHeight);
}

void CTabControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

int CTabControlBar::TabAtScreen(CPoint screen) {
    TCHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(&hit.pt);
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// ---- Hover selection

int CTabControlBar::CHoverTarget::TabAt(CPoint screen) {
    return m_owner->TabAtScreen(screen);
}

void CTabControlBar::CHoverTarget::SelectTab(int tab) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE by itself, so the parent would not learn of the change
    // without the message below.
    m_owner->SetCurSel(tab);
    // As if the user had clicked the tab.
    UINT id = static_cast<UINT>(m_owner->GetDlgCtrlID());
    NMHDR header{m_owner->m_hWnd, id, TCN_SELCHANGE};
    if (HWND parent = ::GetParent(m_owner->m_hWnd))
        ::SendMessageA(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}
