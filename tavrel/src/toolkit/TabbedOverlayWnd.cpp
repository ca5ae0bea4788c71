// The tabbed overlay window: panes stacked in one client area, a strip of drawn tabs along
// the bottom, scroll buttons, the sideways scroll bar behind its splitter, tab dragging and
// hover selection.

#include "tavrel/TabbedOverlayWnd.h"

#include <algorithm>
#include <optional>

#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/FrameWnd.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/View.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/StringA.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

#include "Rects.h"

// Keeps a list of panes as child windows, shows one at a time and draws their tabs itself. m_panes
// holds each pane's id, title, widths and saved scroll position; the window is looked up by id. A
// change to the list is followed by RecalcLayout, which runs DoSize, and then by SetActivePane,
// which calls ShowPane, moves the focus and calls OnChangeActivePane. Tab bounds are stored
// unscrolled, and TabRect shifts them by m_scrollOffset for painting and hit testing. A mouse
// press sets a held state that ends with the release or in OnCaptureChanged.
IMPLEMENT_DYNAMIC(CTabbedOverlayWnd, CWnd)

namespace {

// Pane ids count up from here; the two scroll bars have lower ids, so GetDlgItem cannot confuse
// them with a pane.
constexpr UINT kFirstPaneId = 4097;
constexpr UINT kHorzBarId = 4083;
constexpr UINT kVertBarId = 4084;
constexpr UINT kNextTab = 4401;
constexpr UINT kPrevTab = 4402;
constexpr UINT kAccelerators = 4001;
constexpr UINT kFirstDragCursor = 4007;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatEvery = 250;
constexpr int kSplitterMargin = 80;
constexpr int kSplitterWidth = 4;
constexpr UINT kFontsFailed = 4160;
constexpr UINT kFontReplaced = 4198;

// a * b / c rounded to the nearest, as the platform's multiply-divide.
int MulDivRounded(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long product = static_cast<long long>(a) * b;
    // Half the divisor is added to the magnitude and the sign put back afterwards, so halves round
    // away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    long long half = (c > 0 ? c : -c) / 2;
    bool negative = (product < 0) != (c < 0);
    long long magnitude = (product < 0 ? -product : product) + half;
    long long quotient = magnitude / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -quotient : quotient);
}

LPCSTR Resource(UINT id) {
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
}

CString MessageOf(CException* e) {
    // The text is copied out and the exception stays the caller's, who must call this before
    // Delete.
    char buffer[1024] = "";
    e->GetErrorMessage(buffer, sizeof(buffer));
    return CString(buffer);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Where a scroll-bar request moves the bar (a line is 5 pixels), set on the bar; none for
// a request that does not move it. The horizontal codes share the vertical ones' values.
std::optional<int> ScrolledPosition(CScrollBar& bar, UINT code) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&info, SIF_ALL);
    int position = info.nPos;
    switch (code) {
        case SB_LINEUP:
            position -= 5;
            break;
        case SB_LINEDOWN:
            position += 5;
            break;
        case SB_PAGEUP:
            position -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            position += static_cast<int>(info.nPage);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position is taken from the bar's own info, as the one in the scroll
            // message has only 16 bits.
            position = info.nTrackPos;
            break;
        case SB_TOP:
            position = info.nMin;
            break;
        case SB_BOTTOM:
            position = info.nMax;
            break;
        default:
            return std::nullopt;
    }
    // Keeps the result within nMin and nMax: a line up from 3 in a range starting at 0 gives -2,
    // which becomes 0.
    if (code != SB_TOP)
        position = std::max(position, info.nMin);
    position = std::min(position, info.nMax);
    bar.SetScrollPos(position, TRUE);
    return position;
}

// The part two rectangles share; empty when none.
CRect Intersection(const RECT& a, const RECT& b) {
    CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom));
    // Rectangles that do not meet would give inverted edges here, so they are turned into the zero
    // rectangle.
    if (r.left >= r.right || r.top >= r.bottom)
        return CRect();
    return r;
}

} // namespace

BEGIN_MESSAGE_MAP(CTabbedOverlayWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_PARENTNOTIFY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_CONTEXTMENU, &CTabbedOverlayWnd::OnContextMenu)
ON_MESSAGE(WM_CAPTURECHANGED, &CTabbedOverlayWnd::OnCaptureChanged)
ON_WM_TIMER()
ON_COMMAND(kNextTab, &CTabbedOverlayWnd::OnNextTab)
ON_COMMAND(kPrevTab, &CTabbedOverlayWnd::OnPrevTab)
END_MESSAGE_MAP()

CTabbedOverlayWnd::CTabbedOverlayWnd() : m_hoverTarget(this) {}

CTabbedOverlayWnd::~CTabbedOverlayWnd() {
    // Destroyed here and not left to the base class, while this class's message map and members
    // still exist, so that OnDestroy runs and can stop the timer and revoke the drop target.
    if (m_hWnd)
        DestroyWindow();
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    // A pen is null when OnCreate gave up before making it.
    for (HPEN pen : {m_blackPen, m_greyPen, m_whitePen})
        if (pen)
            DeleteObject(pen);
}

BOOL CTabbedOverlayWnd::Create(CWnd* parent, DWORD style, DWORD exStyle, const RECT& rect,
                               UINT id) {
    // One class for every overlay window.
    static LPCSTR className =
        AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    // WS_CLIPCHILDREN is forced on so that painting the strip and erasing the background do not
    // draw over the panes and the scroll bar.
    return CreateEx(exStyle, className, nullptr, style | WS_CLIPCHILDREN, rect, parent, id);
}

// ---- Creation and destruction

void CTabbedOverlayWnd::CreateRenderers(const CFontDescriptor& font) {
    m_normalRender.CreateFromDescriptor(font, 0, 0, 0);
    m_boldRender.CreateFromDescriptor(font, 1, 0, 0);
}

int CTabbedOverlayWnd::OnCreate(LPCREATESTRUCT cs) {
    (void)cs;
    // The steps below build on each other: the renderers must exist before CalcTabsHeight can
    // measure them. Returning -1 at any point makes the creation of the window fail.
    if (Default() == -1)
        return -1;
    UpdateSysColourMetricCache();
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    CFontDescriptor font;
    manager->GetControlsFontDescriptor(font);
    try {
        CreateRenderers(font);
    } catch (CException* e) {
        CString text;
        // The message is read before Delete frees the exception that holds it.
        AfxFormatString1(text, kFontsFailed, MessageOf(e));
        e->Delete();
        StockMessageBox(this, text, MB_OK);
        // Second try with a plain font. Only when that fails too is the window given up.
        CFontDescriptor arial;
        arial.SetSize(12);
        arial.AddFont("Arial");
        try {
            CreateRenderers(arial);
        } catch (CException* again) {
            AfxFormatString1(text, kFontsFailed, MessageOf(again));
            again->Delete();
            StockMessageBox(this, text, MB_OK);
            return -1;
        }
        // Stored only once the renderers have accepted it, so that later users of the controls
        // font get one that works and not the one that just failed.
        manager->SetControlsFontDescriptor(arial);
        StockMessageBox(this, kFontReplaced, MB_OK);
    }
    m_blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_greyPen = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
    m_whitePen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF));
    // -1 means the height is still to be worked out; 0 means there is no strip. With no panes yet,
    // this gives 0.
    if (m_tabsHeight == -1)
        m_tabsHeight = CalcTabsHeight();
    // An empty range from 0 to 0: there is nothing to scroll until SetupHorizontalBar gives the
    // bar a pane's width.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 50, 0, 0};
    m_horzBar.Create(SBS_HORZ | SBS_BOTTOMALIGN, CRect(0, 0, 0, 0), this, kHorzBarId);
    m_horzBar.SetScrollInfo(&info, FALSE);
    m_vertBar.Create(SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this, kVertBarId);
    m_vertBar.SetScrollInfo(&info, FALSE);
    return 0;
}

void CTabbedOverlayWnd::OnDestroy() {
    // Must be set before the children go: WM_DESTROY reaches the parent first, and each pane's own
    // end then arrives in OnParentNotify, which would otherwise remove panes and activate others
    // in a dying window.
    m_destroying = TRUE;
    if (m_repeatTimer) {
        KillTimer(m_repeatTimer);
        m_repeatTimer = 0;
    }
    if (m_hoverRegistered) {
        RevokeDragDrop(m_hWnd);
        m_hoverRegistered = FALSE;
    }
    Default();
}

// ---- Panes

CWnd* CTabbedOverlayWnd::GetPane(int index) const {
    if (index < 0 || index >= GetPaneCount() || !m_hWnd)
        return nullptr;
    // The id is the only link from an entry to its window, so a pane must keep the id it was
    // given. The result is null when no child has that id any more.
    return CWnd::FromHandle(::GetDlgItem(m_hWnd, static_cast<int>(m_panes[index].id)));
}

CWnd* CTabbedOverlayWnd::GetPane(const StringW& title) const {
    return GetPane(GetPaneIndex(title));
}

int CTabbedOverlayWnd::GetPaneIndex(const StringW& title) const {
    // Searched from the end, so among equal titles the last pane is found. Case is ignored.
    for (int i = GetPaneCount() - 1; i >= 0; --i)
        if (m_panes[i].title.CompareNoCase(title) == 0)
            return i;
    return -1;
}

int CTabbedOverlayWnd::GetPaneIndex(CWnd* window) const {
    if (!window)
        return -1;
    for (int i = 0; i < GetPaneCount(); ++i) {
        CWnd* pane = GetPane(i);
        // Handles are compared, not objects, since FromHandle may give another CWnd object for the
        // same window.
        if (pane && pane->m_hWnd == window->m_hWnd)
            return i;
    }
    return -1;
}

StringW CTabbedOverlayWnd::GetPaneTitle(int index) const {
    return index >= 0 && index < GetPaneCount() ? m_panes[index].title : StringW();
}

StringW CTabbedOverlayWnd::GetPaneTitle(CWnd* window) const {
    return GetPaneTitle(GetPaneIndex(window));
}

void CTabbedOverlayWnd::SetPaneTitle(int index, const StringW& title) {
    if (index < 0 || index >= GetPaneCount())
        return;
    m_panes[index].title = title;
    // A new title changes the width of its tab and moves the tabs after it, so the whole layout is
    // done again.
    RecalcLayout();
    InvalidateRect(&m_stripRect, FALSE);
}

void CTabbedOverlayWnd::RenamePane(const StringW& oldTitle, const StringW& newTitle) {
    // An unknown old title gives index -1, which SetPaneTitle ignores.
    SetPaneTitle(GetPaneIndex(oldTitle), newTitle);
}

// Ids of removed panes are used again: with 4097 and 4099 taken, the answer is 4098. Ids therefore
// say nothing about the order of the tabs.
UINT CTabbedOverlayWnd::LowestFreeId() const {
    for (UINT id = kFirstPaneId;; ++id)
        if (std::none_of(m_panes.begin(), m_panes.end(),
                         [id](const PaneEntry& p) { return p.id == id; }))
            return id;
}

// Expects the child window to exist already with this id, and index to lie between 0 and the pane
// count; both callers see to that. Ends in SetActivePane either way, so OnChangeActivePane is
// called even when the active pane stays the same.
void CTabbedOverlayWnd::InsertPane(int index, CWnd* window, UINT id, int paneWidth,
                                   const StringW& title, BOOL activate) {
    (void)window;
    PaneEntry entry;
    entry.id = id;
    entry.paneWidth = paneWidth;
    entry.title = title;
    // With panes A, B, C and B active at 1, inserting at 1 moves B to 2, and m_activeIndex has to
    // follow before anything is shown.
    m_panes.insert(m_panes.begin() + index, entry);
    LayoutTabs();
    // The pane that was active keeps its place among the others.
    if (m_activeIndex >= index)
        ++m_activeIndex;
    RecalcLayout();
    if (activate || GetPaneCount() == 1)
        SetActivePane(index);
    else
        SetActivePane(m_activeIndex);
    SetButtonStates();
}

CWnd* CTabbedOverlayWnd::CreatePane(const CRuntimeClass* paneClass, const StringW& title, int index,
                                    CCreateContext* context, int paneWidth, BOOL activate) {
    if (!paneClass || !m_hWnd)
        return nullptr;
    // A negative index appends, and one past the end is brought back to the end.
    index = index < 0 ? GetPaneCount() : std::min(index, GetPaneCount());
    CObject* object = paneClass->CreateObject();
    CWnd* pane =
        object && object->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(object) : nullptr;
    // The runtime class may produce nothing, or an object that is no window. The latter is deleted
    // here, as the caller never gets to see it.
    if (!pane) {
        delete object;
        return nullptr;
    }
    UINT id = LowestFreeId();
    StringA text(static_cast<const WCHAR*>(title));
    CRect client;
    GetClientRect(&client);
    // Created without WS_VISIBLE: the pane appears only when ShowPane picks it, so one added in
    // the background does not flash up over the active pane.
    if (!pane->CreateEx(0, nullptr, text, WS_CHILD | WS_CLIPSIBLINGS, client, this, id, context)) {
        delete pane;
        return nullptr;
    }
    InsertPane(index, pane, id, paneWidth, title, activate);
    return pane;
}

CWnd* CTabbedOverlayWnd::CreatePane(const CRuntimeClass* paneClass, UINT titleId, int index,
                                    CCreateContext* context, int paneWidth, BOOL activate) {
    return CreatePane(paneClass, LoadResourceStringW(titleId), index, context, paneWidth, activate);
}

BOOL CTabbedOverlayWnd::AttachPane(int index, CWnd* window, int paneWidth, const StringW& title,
                                   BOOL activate) {
    if (!window || !::IsWindow(window->m_hWnd) || !m_hWnd)
        return FALSE;
    index = index < 0 ? GetPaneCount() : std::min(index, GetPaneCount());
    // The window's former id is overwritten with a pane id, and DetachPane does not put it back.
    UINT id = LowestFreeId();
    ::SetParent(window->m_hWnd, m_hWnd);
    ::SetWindowLongPtrA(window->m_hWnd, GWLP_ID, static_cast<LONG_PTR>(id));
    InsertPane(index, window, id, paneWidth, title, activate);
    return TRUE;
}

// Changes only the list and the active index; the caller must lay out and activate afterwards.
// With four panes and 2 active, removing 0 makes the active index 1, while removing 2 leaves it at
// 2, now the pane that followed. Removing the active last pane gives the one before it, and
// removing the only pane gives -1. The index must be valid.
void CTabbedOverlayWnd::RemovePane(int index) {
    m_panes.erase(m_panes.begin() + index);
    int count = GetPaneCount();
    if (index >= m_activeIndex)
        m_activeIndex = std::min(m_activeIndex, count - 1);
    else
        --m_activeIndex;
}

CWnd* CTabbedOverlayWnd::DetachPane(int index, CWnd* newParent) {
    // Looked up before RemovePane, since the entry holds the id needed to find the window.
    CWnd* pane = GetPane(index);
    if (index < 0 || index >= GetPaneCount())
        return nullptr;
    RemovePane(index);
    // The window is moved, not destroyed: from here on the caller answers for it. Without a new
    // parent it goes to the desktop.
    if (pane)
        ::SetParent(pane->m_hWnd, newParent ? newParent->m_hWnd : nullptr);
    m_firstVisibleTab = FirstTabAtOrAfter(m_scrollOffset);
    RecalcLayout();
    if (GetPaneCount() > 0)
        SetActivePane(m_activeIndex);
    else
        OnChangeActivePane(nullptr, FALSE);
    // The tab strip may have shrunk or gone, so the whole window is repainted, background
    // included.
    Invalidate(TRUE);
    return pane;
}

void CTabbedOverlayWnd::OnParentNotify(UINT message, LPARAM lParam) {
    // A pane that is destroyed from elsewhere is noticed here and its entry dropped, so that no
    // tab stays behind without a window.
    Default();
    (void)lParam;
    if (LOWORD(message) != WM_DESTROY || m_destroying)
        return;
    // For WM_DESTROY the low word holds the event and the high word the child's id. The notice
    // comes before the child is gone, so GetDlgItem can still find it.
    UINT id = HIWORD(message);
    for (int i = 0; i < GetPaneCount(); ++i) {
        if (m_panes[i].id != id)
            continue;
        HWND child = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (!child || ::GetParent(child) != m_hWnd)
            return;
        RemovePane(i);
        m_firstVisibleTab = FirstTabAtOrAfter(m_scrollOffset);
        RecalcLayout();
        if (GetPaneCount() > 0)
            SetActivePane(m_activeIndex);
        else
            OnChangeActivePane(nullptr, FALSE);
        return;
    }
}

// ---- Selection

int CTabbedOverlayWnd::FirstTabAtOrAfter(int offset) const {
    // Relies on tabLeft rising along the list. With tabs starting at 6, 86 and 166, offset 0 gives
    // 0, offset 90 gives 2 and offset 200 gives -1.
    for (int i = 0; i < GetPaneCount(); ++i)
        if (m_panes[i].tabLeft >= offset)
            return i;
    return -1;
}

// Makes a pane the visible one without moving the focus or calling OnChangeActivePane;
// SetActivePane adds both. OnLButtonDown uses it alone, because a pane has to be visible before it
// can take the focus.
void CTabbedOverlayWnd::ShowPane(int index) {
    if (index < 0 || index >= GetPaneCount())
        return;
    // The bar is shared by all panes, so its position is saved for the pane being left before
    // m_activeIndex changes.
    if (m_activeIndex >= 0 && m_activeIndex < GetPaneCount())
        m_panes[m_activeIndex].savedScrollPos = m_horzBar.GetScrollPos();
    m_activeIndex = index;
    m_firstVisibleTab = FirstTabAtOrAfter(m_scrollOffset);
    if (m_tabsHeight > 0) {
        const PaneEntry& tab = m_panes[index];
        // The right edge is brought into view first and the left edge second, so a tab wider than
        // the strip shows its beginning.
        if (tab.tabRight > Width(m_stripRect) + m_scrollOffset)
            m_scrollOffset = tab.tabRight - Width(m_stripRect);
        if (tab.tabLeft < m_scrollOffset)
            m_scrollOffset = tab.tabLeft;
        // The offset then moves on to the start of a whole tab. With a strip 200 wide, tabs
        // starting at 6, 86, 166 and 250, and the last one ending at 330, showing it needs offset
        // 130, which becomes 166. It cannot pass the wanted tab, whose left edge is at or after
        // the offset.
        m_firstVisibleTab = FirstTabAtOrAfter(m_scrollOffset);
        if (m_firstVisibleTab >= 0)
            m_scrollOffset = m_panes[m_firstVisibleTab].tabLeft;
    }
    InvalidateRect(&m_stripRect, FALSE);
    for (int i = 0; i < GetPaneCount(); ++i)
        if (CWnd* pane = GetPane(i); pane && i != index)
            pane->ShowWindow(SW_HIDE);
    CWnd* active = GetPane(index);
    if (active)
        active->ShowWindow(SW_SHOW);
    CRect client;
    GetClientRect(&client);
    const PaneEntry& entry = m_panes[index];
    // Only a pane wider than the window has a scroll position to restore.
    if (active && entry.paneWidth > Width(client)) {
        active->MoveWindow(-entry.savedScrollPos, 0, entry.paneWidth,
                           Height(client) - std::max(m_tabsHeight, 0), FALSE);
        active->Invalidate();
    }
    SetButtonStates();
    // The bar shows where the pane stands: its saved position when it is wider than the
    // window, else the start.
    SetupHorizontalBar(active && entry.paneWidth > Width(client) ? entry.savedScrollPos : 0);
}

void CTabbedOverlayWnd::ShowPane(CWnd* window) {
    int index = GetPaneIndex(window);
    // Showing the pane already shown would only repeat the work, so it is skipped.
    if (index >= 0 && index != m_activeIndex)
        ShowPane(index);
}

void CTabbedOverlayWnd::SetActivePane(int index) {
    if (index < 0 || index >= GetPaneCount())
        return;
    // Shown before it gets the focus, as a hidden window should not hold the keys.
    ShowPane(index);
    CWnd* pane = GetPane(index);
    // A view with a frame becomes the frame's active view (which focuses it); any other
    // pane just takes the focus.
    CView* view = pane ? DYNAMIC_DOWNCAST(CView, pane) : nullptr;
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (frame)
        frame->SetActiveView(view);
    else if (pane)
        pane->SetFocus();
    OnChangeActivePane(pane, TRUE);
}

void CTabbedOverlayWnd::SetActivePane(CWnd* window) {
    int index = GetPaneIndex(window);
    if (index >= 0)
        SetActivePane(index);
}

void CTabbedOverlayWnd::OnNextTab() {
    if (GetPaneCount() == 0)
        return;
    SetActivePane(m_activeIndex + 1 >= GetPaneCount() ? 0 : m_activeIndex + 1);
}

void CTabbedOverlayWnd::OnPrevTab() {
    if (GetPaneCount() == 0)
        return;
    SetActivePane(m_activeIndex <= 0 ? GetPaneCount() - 1 : m_activeIndex - 1);
}

// ---- Widths and scrolling

void CTabbedOverlayWnd::SetupHorizontalBar(int position) {
    // The bar has no window until OnCreate makes it.
    if (!m_horzBar.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // A pane width of 0 means the pane simply follows the window, which gives an empty range. With
    // a pane of 1000 in a window of 400, the range is 0 to 1000 and the page 400, so the thumb
    // takes up about two fifths of the bar.
    int width =
        m_activeIndex >= 0 && m_activeIndex < GetPaneCount() ? m_panes[m_activeIndex].paneWidth : 0;
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    width,
                    static_cast<UINT>(std::max(0, std::min(width, Width(client)))),
                    position,
                    0};
    m_horzBar.SetScrollInfo(&info, TRUE);
    CRect splitter = SplitterRect();
    InvalidateRect(&splitter, FALSE);
}

// Returns the former width, or -1 for a bad index. The width may be set for a pane that is not
// active; the active one is placed again in either case.
int CTabbedOverlayWnd::SetPaneWidth(int index, int width) {
    if (index < 0 || index >= GetPaneCount())
        return -1;
    int before = m_panes[index].paneWidth;
    m_panes[index].paneWidth = width;
    // Read once at the start, so that the pane and the bar end up at the same position whatever
    // the layout in between does.
    const int position = m_horzBar.GetScrollPos();
    CRect client;
    GetClientRect(&client);
    if (CWnd* active = GetActivePane()) {
        int height = Height(client) - std::max(m_tabsHeight, 0);
        int activeWidth = m_panes[m_activeIndex].paneWidth;
        if (activeWidth != 0)
            active->MoveWindow(-position, 0, activeWidth, height, TRUE);
        else
            active->MoveWindow(0, 0, Width(client), height, TRUE);
    }
    // DoSize has the last word on the size: it widens an active pane narrower than the window to
    // the window's width.
    DoSize(Width(client), Height(client));
    // The bar keeps the position the pane was just placed at.
    SetupHorizontalBar(GetActivePane() && m_panes[m_activeIndex].paneWidth != 0 ? position : 0);
    return before;
}

int CTabbedOverlayWnd::SetPaneWidth(const StringW& title, int width) {
    return SetPaneWidth(GetPaneIndex(title), width);
}

int CTabbedOverlayWnd::SetActivePaneWidth(int width) {
    return m_activeIndex < 0 ? -1 : SetPaneWidth(m_activeIndex, width);
}

int CTabbedOverlayWnd::GetPaneWidth(int index) const {
    return index >= 0 && index < GetPaneCount() ? m_panes[index].tabWidth : 0;
}

int CTabbedOverlayWnd::GetPaneWidth(CWnd* window) const {
    return GetPaneWidth(GetPaneIndex(window));
}

void CTabbedOverlayWnd::EnableHorizScroll(BOOL enable) {
    // Compares truth, not value, so any two non-zero values count as the same setting and the
    // splitter is not sent back to the middle.
    if (!enable == !m_horizScroll)
        return;
    m_horizScroll = enable;
    CRect client;
    GetClientRect(&client);
    m_splitterPos = Width(client) / 2;
    DoSize(Width(client), Height(client));
}

void CTabbedOverlayWnd::EnableKeyboardTabChange(BOOL enable) {
    if (enable) {
        // Loaded once and kept. PreTranslateMessage takes a null table to mean that the tab keys
        // are off, which is also the state after a failed load.
        if (!m_accelerators)
            m_accelerators =
                LoadAcceleratorsA(AfxFindResourceHandle(Resource(kAccelerators), RT_ACCELERATOR),
                                  Resource(kAccelerators));
    } else if (m_accelerators) {
        DestroyAcceleratorTable(m_accelerators);
        m_accelerators = nullptr;
    }
}

void CTabbedOverlayWnd::EnableDragFocusSelect(BOOL enable) {
    if (enable && !m_hoverRegistered && m_hWnd) {
        // The flag records only a registration that succeeded. If the window already has another
        // drop target this one fails, and OnDestroy then leaves the other alone.
        m_hoverRegistered = RegisterDragDrop(m_hWnd, &m_hoverTarget) == S_OK;
    } else if (!enable && m_hoverRegistered) {
        RevokeDragDrop(m_hWnd);
        m_hoverRegistered = FALSE;
    }
}

// Moves the strip by one whole tab in the direction of m_scrollLeft and stops at the first and
// last tab. It serves the first press, the repeat timer and a drag held over a button.
void CTabbedOverlayWnd::DoTabScroll() {
    if (m_scrollLeft) {
        if (m_firstVisibleTab >= 1)
            --m_firstVisibleTab;
    } else if (m_firstVisibleTab < GetPaneCount() - 1) {
        ++m_firstVisibleTab;
    }
    // The offset is always the left edge of the first visible tab, so tabs are not cut off at the
    // left.
    if (m_firstVisibleTab >= 0 && m_firstVisibleTab < GetPaneCount())
        m_scrollOffset = m_panes[m_firstVisibleTab].tabLeft;
    SetButtonStates();
    InvalidateRect(&m_stripRect, FALSE);
}

BOOL CTabbedOverlayWnd::HitTabScroll(CPoint point) {
    if (m_tabsHeight <= 0 || !m_buttonsShown)
        return FALSE;
    // A disabled button does not react, and a press on it starts no repeat, since the caller sets
    // its timer only on TRUE.
    if (Contains(m_leftButton, point) && m_leftEnabled)
        m_scrollLeft = TRUE;
    else if (Contains(m_rightButton, point) && m_rightEnabled)
        m_scrollLeft = FALSE;
    else
        return FALSE;
    DoTabScroll();
    InvalidateButtons();
    // Captured so that the release reaches OnLButtonUp even when it happens outside the window.
    SetCapture();
    return TRUE;
}

void CTabbedOverlayWnd::InvalidateButtons() {
    InvalidateRect(&m_leftButton, FALSE);
    InvalidateRect(&m_rightButton, FALSE);
}

// ---- Layout

int CTabbedOverlayWnd::CalcTabsHeight() {
    // No strip without panes, nor for a single pane when m_singleTabCollapse is set.
    if (GetPaneCount() < (m_singleTabCollapse ? 2 : 1))
        return 0;
    // The taller of both fonts counts, so the strip keeps its height whichever tab is bold. The 4
    // pixels are the two above and two below the text in DrawTab.
    return std::max(m_normalRender.GetHeight(), m_boldRender.GetHeight()) + 4;
}

// Gives each tab its bounds, counted from the start of the unscrolled row. With a height of 20 and
// titles 50 and 30 wide, the tabs are 50 + 40 = 90 and 30 + 40 = 70 wide: 6 to 96 and 96 to 166,
// total 166.
void CTabbedOverlayWnd::LayoutTabs() {
    HDC dc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;
    if (dc)
        m_boldRender.AttachDC(dc);
    int left = 6;
    for (PaneEntry& tab : m_panes) {
        // Measured in bold, the font of the active tab, so that no tab changes its width when the
        // selection moves.
        CSize size = m_boldRender.CalcLogicalStringSize(tab.title, tab.title.GetLength(), 0);
        tab.tabWidth = size.cx + 2 * m_tabsHeight;
        tab.tabLeft = left;
        tab.tabRight = left + tab.tabWidth;
        left = tab.tabRight;
    }
    m_totalTabWidth = left;
    if (dc) {
        m_boldRender.DetachDC();
        ::ReleaseDC(m_hWnd, dc);
    }
}

void CTabbedOverlayWnd::SetButtonStates() {
    // Both flags follow from m_firstVisibleTab, so this has to run after it or the number of panes
    // changes.
    m_leftEnabled = m_firstVisibleTab > 0;
    m_rightEnabled = m_firstVisibleTab < GetPaneCount() - 1;
}

// Places everything for a client area of cx by cy: buttons, strip, splitter and bar along the
// bottom, and the panes in what is left above. Reads m_tabsHeight, m_splitterPos and
// m_scrollOffset and corrects the last two to fit.
void CTabbedOverlayWnd::DoSize(int cx, int cy) {
    if (m_tabsHeight == -1)
        m_tabsHeight = CalcTabsHeight();
    int h = m_tabsHeight;
    int paneHeight = cy;
    if (h > 0) {
        paneHeight = cy - h;
        // Two squares as high as the strip, at its left end. They are set even when not shown, so
        // m_buttonsShown must be checked before they are used for hits.
        m_leftButton = CRect(0, cy - h, h, cy);
        m_rightButton = CRect(h, cy - h, 2 * h, cy);
        if (!m_horizScroll) {
            m_horzBar.ShowWindow(SW_HIDE);
            m_stripRect = CRect(0, cy - h, cx, cy);
        } else {
            // The lower limit is applied last and wins in a narrow window: with cx at 120 the
            // first line gives 40 and the second 80.
            m_splitterPos = std::min(m_splitterPos, cx - kSplitterMargin);
            m_splitterPos = std::max(m_splitterPos, kSplitterMargin);
            m_horzBar.MoveWindow(m_splitterPos + kSplitterWidth, cy - h,
                                 cx - m_splitterPos - kSplitterWidth, h);
            m_horzBar.ShowWindow(SW_SHOW);
            m_stripRect = CRect(0, cy - h, m_splitterPos, cy);
        }
        LayoutTabs();
        // With cx 500, height 20 and the splitter at 250, tabs 300 wide do not fit. The buttons
        // take 40, the strip runs from 40 to 250, and the offset may be at most 300 - 210 = 90.
        if (m_totalTabWidth > Width(m_stripRect)) {
            m_buttonsShown = TRUE;
            m_stripRect.left += 2 * h;
            m_scrollOffset = std::min(m_scrollOffset, m_totalTabWidth - Width(m_stripRect));
        } else {
            // When all tabs fit, a leftover offset would push the first ones out of sight with no
            // button to bring them back.
            m_scrollOffset = 0;
            m_buttonsShown = FALSE;
        }
        int snapped = FirstTabAtOrAfter(m_scrollOffset);
        if (snapped >= 0)
            m_scrollOffset = m_panes[snapped].tabLeft;
        SetButtonStates();
    } else {
        m_horzBar.ShowWindow(SW_HIDE);
        m_buttonsShown = FALSE;
        m_stripRect = CRect();
    }
    for (int i = 0; i < GetPaneCount(); ++i) {
        CWnd* pane = GetPane(i);
        if (!pane)
            continue;
        // The active pane may be wider than the window and is shifted left by the bar's position.
        // The hidden ones get the plain window size, and ShowPane widens them when their turn
        // comes.
        if (i == m_activeIndex) {
            int x = m_horizScroll ? -m_horzBar.GetScrollPos() : 0;
            pane->MoveWindow(x, 0, std::max(m_panes[i].paneWidth, cx), paneHeight, TRUE);
        } else {
            pane->MoveWindow(0, 0, cx, paneHeight, TRUE);
        }
    }
    // Keeps the tab bounds up to date with the strip collapsed too, as only the branch with a
    // strip has measured them above.
    LayoutTabs();
}

void CTabbedOverlayWnd::RecalcLayout() {
    // Makes DoSize work out the height again, which is needed when the number of panes goes past
    // the point where the strip appears or vanishes.
    m_tabsHeight = -1;
    Invalidate();
    CRect client;
    GetClientRect(&client);
    DoSize(Width(client), Height(client));
}

void CTabbedOverlayWnd::OnSize(UINT type, int cx, int cy) {
    (void)type;
    Default();
    DoSize(cx, cy);
}

// Turns stored bounds into client coordinates. With the strip starting at 40 and an offset of 86,
// a tab stored as 86 to 166 is drawn from 40 to 120. The index must be valid.
CRect CTabbedOverlayWnd::TabRect(int index) const {
    const PaneEntry& tab = m_panes[index];
    int base = m_stripRect.left - m_scrollOffset;
    return CRect(base + tab.tabLeft, m_stripRect.top, base + tab.tabRight, m_stripRect.bottom);
}

int CTabbedOverlayWnd::TabFromPoint(CPoint point) const {
    // The strip is tested first: tabs scrolled out to the left still have rectangles, which would
    // otherwise be hit under the scroll buttons.
    if (m_tabsHeight <= 0 || !Contains(m_stripRect, point))
        return -1;
    for (int i = 0; i < GetPaneCount(); ++i)
        if (Contains(TabRect(i), point))
            return i;
    return -1;
}

CRect CTabbedOverlayWnd::SplitterRect() const {
    CRect client;
    GetClientRect(&client);
    // The height may be -1 while it waits to be worked out; that and a collapsed strip both give a
    // rectangle with no height.
    return CRect(client.left + m_splitterPos, client.bottom - std::max(m_tabsHeight, 0),
                 client.left + m_splitterPos + kSplitterWidth, client.bottom);
}

// ---- Painting

void CTabbedOverlayWnd::OnPaint() {
    CPaintDC dc(this);
    DrawTabs(dc);
    DrawSplitter(dc);
}

// Draws a tab as a shape wide at the top and narrow at the bottom, its slanted sides reaching d
// pixels beyond and inside the tab's bounds. Neighbours therefore overlap, and the order of the
// calls in DrawTabs matters.
void CTabbedOverlayWnd::DrawTab(HDC dc, int index, bool active) {
    CRect r = TabRect(index);
    int height = Height(r);
    int d = m_tabsHeight / 4;
    if (active) {
        SelectObject(dc, m_whitePen);
        // Fills the shape line by line. With a height of 20, d is 5: row 0 starts 5 left of the
        // bounds, row 10 right on them, and row 19 has an inset of 9.5, rounded to 10, so it
        // starts 5 inside.
        for (int k = 0; k < height; ++k) {
            int inset = MulDivRounded(2 * d, k, height);
            Line(dc, r.left - d + inset, r.top + k, r.right + d - inset, r.top + k);
        }
    }
    SelectObject(dc, m_blackPen);
    Line(dc, r.left - d, r.top, r.left + d, r.bottom - 1);
    Line(dc, r.right - d, r.bottom - 1, r.right + d, r.top);
    SelectObject(dc, m_greyPen);
    // The pen stays at the end of the bottom line, from where an inactive tab's grey goes on up
    // the right slope beside the black line.
    MoveToEx(dc, r.left + d + 1, r.bottom - 1, nullptr);
    LineTo(dc, r.right - d, r.bottom - 1);
    if (!active)
        LineTo(dc, r.right + d - 1, r.top);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, active ? RGB(0xFF, 0xFF, 0xFF) : RGB(0xC0, 0xC0, 0xC0));
    // Keeps the text clear of both slopes. The same rectangle is filled with the background colour
    // and clips the title.
    CRect text(r.left + 2 * d, r.top + 2, r.right - 2 * d, r.bottom - 2);
    CUniRender& render = active ? m_boldRender : m_normalRender;
    const StringW& title = m_panes[index].title;
    render.AttachDC(dc);
    render.DrawLogicalString(text.left, text.top, ETO_OPAQUE | ETO_CLIPPED, text, title,
                             title.GetLength(), 0);
    render.DetachDC();
}

void CTabbedOverlayWnd::DrawTabs(CDC& dc) {
    if (m_tabsHeight <= 0)
        return;
    HDC hdc = dc.GetSafeHdc();
    // Restoring the saved state takes the pens out of the context again and brings back its former
    // colours.
    int saved = ::SaveDC(hdc);
    const CSysColourMetricCache& cache = SysColourMetricCache();
    HBRUSH fill = CreateSolidBrush(cache.m_scrollBar);
    ::FillRect(hdc, &m_stripRect, fill);
    // The brush was only passed to FillRect and never selected, so it can go at once.
    DeleteObject(fill);
    SelectObject(hdc, m_blackPen);
    Line(hdc, m_stripRect.left, m_stripRect.top, m_stripRect.right, m_stripRect.top);
    // The active tab is drawn again after all the others, so that it lies over the slanted ends of
    // both neighbours.
    for (int i = 0; i < GetPaneCount(); ++i)
        DrawTab(hdc, i, false);
    if (m_activeIndex >= 0 && m_activeIndex < GetPaneCount())
        DrawTab(hdc, m_activeIndex, true);
    if (m_buttonsShown) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        auto draw = [&](CRect r, UINT kind, BOOL enabled, BOOL held) {
            UINT state = kind | (enabled ? 0 : DFCS_INACTIVE);
            // A button looks pressed only while it is held and the pointer is over it; a running
            // repeat timer is the sign that one is held.
            if (m_repeatTimer && held && Contains(r, cursor))
                state |= DFCS_PUSHED;
            DrawFrameControl(hdc, &r, DFC_SCROLL, state);
        };
        draw(m_leftButton, DFCS_SCROLLLEFT, m_leftEnabled, m_scrollLeft);
        draw(m_rightButton, DFCS_SCROLLRIGHT, m_rightEnabled, !m_scrollLeft);
    }
    ::RestoreDC(hdc, saved);
}

void CTabbedOverlayWnd::DrawSplitter(CDC& dc) {
    if (!m_horizScroll || m_tabsHeight <= 0)
        return;
    HDC hdc = dc.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    int x = client.left + m_splitterPos;
    int top = m_stripRect.top + 1;
    int saved = ::SaveDC(hdc);
    SelectObject(hdc, m_blackPen);
    Line(hdc, x, top, x, client.bottom);
    const CSysColourMetricCache& cache = SysColourMetricCache();
    HBRUSH light = CreateSolidBrush(cache.m_btnHighlight);
    HBRUSH dark = CreateSolidBrush(cache.m_btnShadow);
    // A raised edge three pixels wide beside the black line: light along the top and left, dark
    // along the bottom and right. The dark sides are filled last and so take the shared corners.
    RECT edges[4] = {{x + 1, top, x + 4, top + 1},
                     {x + 1, top, x + 2, client.bottom},
                     {x + 1, client.bottom - 1, x + 4, client.bottom},
                     {x + 3, top, x + 4, client.bottom}};
    ::FillRect(hdc, &edges[0], light);
    ::FillRect(hdc, &edges[1], light);
    ::FillRect(hdc, &edges[2], dark);
    ::FillRect(hdc, &edges[3], dark);
    DeleteObject(light);
    DeleteObject(dark);
    ::RestoreDC(hdc, saved);
}

// ---- Input

void CTabbedOverlayWnd::OnSetFocus(CWnd* old) {
    (void)old;
    Default();
    // The window passes the focus on to the active pane and keeps the keys itself only when there
    // is none.
    if (CWnd* pane = GetActivePane())
        pane->SetFocus();
}

// Tries the splitter, then the tabs, then the scroll buttons. Each kind of press that goes on
// takes the capture and sets its own state, which OnMouseMove and OnLButtonUp look at.
void CTabbedOverlayWnd::OnLButtonDown(UINT flags, CPoint point) {
    (void)flags;
    Default();
    if (m_tabsHeight <= 0)
        return;
    if (m_horizScroll && Contains(SplitterRect(), point)) {
        m_splitterDragging = TRUE;
        SetCapture();
        ::SetCursor(SysColourMetricCache().m_cursor1042);
        return;
    }
    int tab = TabFromPoint(point);
    if (tab >= 0) {
        if (tab != m_activeIndex) {
            // The pane shown takes the keys with the press (passed on from here) and is the
            // active one once it has them; the press is over when the field left keeps them
            // or a box it raised took the release, and no drag is armed.
            ShowPane(tab);
            const CWnd* pane = GetPane(tab);
            const BOOL goesOn = pane ? ::TakeFocusForPress(m_hWnd, pane->m_hWnd) : TRUE;
            const HWND focus = ::GetFocus();
            const auto holds = [focus](const CWnd* window) {
                // The keys often sit in a control inside the pane, so its children count as well.
                return window && (focus == window->m_hWnd || ::IsChild(window->m_hWnd, focus));
            };
            if (!pane || holds(pane)) {
                SetActivePane(tab);
            } else {
                // A field of another pane kept the keys as it was left: that pane is shown
                // again, so that the keys never go to a field out of sight.
                for (int i = 0; i < GetPaneCount(); ++i)
                    if (i != tab && holds(GetPane(i)))
                        ShowPane(i);
            }
            if (!goesOn)
                return;
        }
        if (m_tabDraggingEnabled) {
            m_tabPressPending = TRUE;
            // The drag begins only outside a small box around the press, from 96 to 104 for a
            // press at 100, so that a slightly shaky click stays a click. The box is cut to the
            // strip, so leaving the strip starts the drag at once.
            m_dragStart = CRect(point.x - 4, point.y - 4, point.x + 4, point.y + 4);
            m_dragStart = Intersection(m_dragStart, m_stripRect);
            SetCapture();
        }
        return;
    }
    // The first step is already done by HitTabScroll; the timer repeats it. A non-zero
    // m_repeatTimer also serves as the mark that a button is held.
    if (HitTabScroll(point))
        m_repeatTimer = SetTimer(kRepeatTimer, kRepeatEvery, nullptr);
}

void CTabbedOverlayWnd::OnMouseMove(UINT flags, CPoint point) {
    (void)flags;
    Default();
    // The held button changes its look as the pointer goes on and off it, so both are redrawn with
    // each move.
    if (m_repeatTimer)
        InvalidateButtons();
    if (m_splitterDragging) {
        CRect client;
        GetClientRect(&client);
        m_splitterPos = std::min<int>(point.x, client.right - kSplitterMargin);
        m_splitterPos = std::max<int>(m_splitterPos, client.left + kSplitterMargin);
        // The layout follows the splitter during the drag, not just at its end.
        DoSize(Width(client), Height(client));
        Invalidate();
    } else if (m_tabPressPending) {
        if (!Contains(m_dragStart, point)) {
            m_tabPressPending = FALSE;
            m_dropTargetWnd = nullptr;
            m_dragEffect = 0;
            // The press has already made its tab the active one, so the active pane is the one
            // dragged.
            m_draggedPane = GetActivePane();
            m_tabDragging = TRUE;
            UpdateTabDrag(point);
        }
    } else if (m_tabDragging) {
        UpdateTabDrag(point);
    } else if (m_horizScroll && m_tabsHeight > 0 && Contains(SplitterRect(), point)) {
        ::SetCursor(SysColourMetricCache().m_cursor1042);
    }
}

// Asks GetTabDragEffect what a release here would do, keeps the answer and the target window for
// OnLButtonUp, and shows a cursor to match.
void CTabbedOverlayWnd::UpdateTabDrag(CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    DWORD effect = GetTabDragEffect(m_draggedPane, screen, m_dropTargetWnd);
    m_dragEffect = effect;
    const CSysColourMetricCache& cache = SysColourMetricCache();
    bool alternative = (effect & 0x10000) != 0;
    HCURSOR cursor = nullptr;
    auto own = [this](UINT id) {
        // Loaded at first use and kept. The slot is the distance from 4007, so cursor 4010 lies in
        // slot 3.
        HCURSOR& slot = m_dragCursors[id - kFirstDragCursor];
        if (!slot)
            slot = LoadCursorA(AfxFindResourceHandle(Resource(id), RT_GROUP_CURSOR), Resource(id));
        return slot;
    };
    // The flag bits 16 to 23 are masked out before comparing: 0x10001 is a copy with the
    // alternative flag and gives cursor 4010, and plain 1 gives 4009.
    switch (effect & ~0x00FF0000u) {
        case 0:
            cursor = (effect & CTabHoverTarget::kHoverEffect) ? cache.m_noEffectHoverCursor
                                                              : cache.m_noDropCursor;
            break;
        case DROPEFFECT_COPY:
            cursor = own(alternative ? 4010 : 4009);
            break;
        case DROPEFFECT_MOVE:
            cursor = own(alternative ? 4007 : 4008);
            break;
        default:
            // An effect of another kind leaves the cursor as it is, but it stays in m_dragEffect
            // for the drop.
            return;
    }
    ::SetCursor(cursor);
}

void CTabbedOverlayWnd::OnLButtonUp(UINT flags, CPoint point) {
    (void)flags;
    Default();
    if (m_repeatTimer) {
        // Each state is cleared before ReleaseCapture, because that sends WM_CAPTURECHANGED at
        // once and OnCaptureChanged would otherwise treat the release as an interruption.
        KillTimer(m_repeatTimer);
        m_repeatTimer = 0;
        ::ReleaseCapture();
    }
    InvalidateButtons();
    if (m_splitterDragging) {
        m_splitterDragging = FALSE;
        ::SetCursor(SysColourMetricCache().m_arrowCursor);
        ::ReleaseCapture();
    } else if (m_tabPressPending) {
        m_tabPressPending = FALSE;
        ::ReleaseCapture();
    } else if (m_tabDragging) {
        m_tabDragging = FALSE;
        ::ReleaseCapture();
        // The drop comes after the capture is released, so that DropTab is free to use the mouse,
        // for a menu for example. OnCaptureChanged leaves the effect, pane and target alone, so
        // they still hold here. An effect of 0 means nothing is dropped.
        if (m_dragEffect != 0) {
            CPoint screen = point;
            ClientToScreen(&screen);
            DropTab(m_dragEffect, m_draggedPane, m_dropTargetWnd, screen);
        }
    }
}

// The pointer taken away before the release (the person went to another program, which
// takes the release): what the press held ends here, as no release will come to end it.
LRESULT CTabbedOverlayWnd::OnCaptureChanged(WPARAM, LPARAM lParam) {
    // lParam is the window that gets the capture; if it is this one, nothing has been lost.
    if (reinterpret_cast<HWND>(lParam) == m_hWnd)
        return 0;
    if (m_repeatTimer) {
        KillTimer(m_repeatTimer);
        m_repeatTimer = 0;
        InvalidateButtons();
    }
    if (m_splitterDragging)
        ::SetCursor(SysColourMetricCache().m_arrowCursor);
    // Cleared without calling DropTab: an interrupted drag changes nothing.
    m_splitterDragging = FALSE;
    m_tabPressPending = FALSE;
    m_tabDragging = FALSE;
    return Default();
}

void CTabbedOverlayWnd::OnTimer(UINT_PTR id) {
    // A timer message may still be in the queue after KillTimer; with m_repeatTimer at 0 it no
    // longer scrolls.
    if (id != kRepeatTimer || !m_repeatTimer) {
        Default();
        return;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Scrolling pauses while the pointer is off the held button and goes on when it comes back, as
    // the timer keeps running.
    if (Contains((m_scrollLeft ? m_leftButton : m_rightButton), cursor))
        DoTabScroll();
}

void CTabbedOverlayWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    (void)pos;
    // The window's own scroll bars send no control here, and other bars are not meant either; both
    // go to the default handling.
    if (!bar || bar->m_hWnd != m_horzBar.m_hWnd) {
        Default();
        return;
    }
    const std::optional<int> position = ScrolledPosition(m_horzBar, code);
    if (!position)
        return;
    if (CWnd* active = GetActivePane()) {
        CRect client;
        GetClientRect(&client);
        // The pane itself is moved left under the window's edge: position 120 puts it at x = -120.
        // The position is saved in its entry only when ShowPane leaves the pane.
        active->MoveWindow(-*position, 0, m_panes[m_activeIndex].paneWidth,
                           Height(client) - std::max(m_tabsHeight, 0), FALSE);
        active->Invalidate();
    }
}

void CTabbedOverlayWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    (void)pos;
    if (!bar || bar->m_hWnd != m_vertBar.m_hWnd) {
        Default();
        return;
    }
    const std::optional<int> position = ScrolledPosition(m_vertBar, code);
    if (!position)
        return;
    if (CWnd* active = GetActivePane()) {
        // Unlike in OnHScroll the pane is not moved: its own vertical scroll position is set and
        // it is asked to repaint.
        SCROLLINFO own{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, *position, 0};
        ::SetScrollInfo(active->m_hWnd, SB_VERT, &own, TRUE);
        active->Invalidate();
    }
}

// A right click on a tab, or Shift+F10 and the menu key while the window itself has the
// keys (for the active tab, at its corner), asks for the tab's menu. Anything else goes on to
// the parent: the keys in a pane ask for the menu of the control the person is in, as a
// right click on it does, not for the tab's.
LRESULT CTabbedOverlayWnd::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    // These macros keep the sign, which screens to the left of or above the main one need.
    CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    int tab = -1;
    // Both coordinates at -1 mean the menu was asked for from the keyboard.
    if (screen.x == -1 && screen.y == -1) {
        const bool own = reinterpret_cast<HWND>(wParam) == m_hWnd;
        tab = own && m_tabsHeight > 0 ? m_activeIndex : -1;
        if (tab >= 0) {
            const CRect r = TabRect(tab);
            screen = CPoint(r.left, r.top);
            ClientToScreen(&screen);
        }
    } else {
        CPoint client = screen;
        ScreenToClient(&client);
        tab = TabFromPoint(client);
    }
    if (tab < 0)
        return Default();
    // The tab is made active before its menu opens, so that the menu's commands, which OnCmdMsg
    // passes to the active pane, reach the pane it was opened for.
    if (tab != m_activeIndex)
        SetActivePane(tab);
    OnTabContextMenu(GetPane(tab), screen);
    return 0;
}

BOOL CTabbedOverlayWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // The window's own handlers, such as those for the next and previous tab, come first; what
    // they leave goes to the active pane.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWnd* active = GetActivePane();
    return active ? active->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

BOOL CTabbedOverlayWnd::PreTranslateMessage(MSG* msg) {
    // Tried before the message goes to the control that has the keys, so the tab keys work from
    // inside a pane. The command is sent to this window.
    if (m_accelerators && TranslateAcceleratorA(m_hWnd, m_accelerators, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// ---- Overridables

void CTabbedOverlayWnd::OnChangeActivePane(CWnd*, BOOL) {}

void CTabbedOverlayWnd::OnTabContextMenu(CWnd*, CPoint) {}

DWORD CTabbedOverlayWnd::GetTabDragEffect(CWnd*, CPoint, CWnd*&) {
    // By default there is nowhere to drop a tab, and with 0 OnLButtonUp never calls DropTab. A
    // derived class overrides both to allow it.
    return 0;
}

void CTabbedOverlayWnd::DropTab(DWORD, CWnd*, CWnd*, CPoint) {}

// ---- Hover selection

int CTabbedOverlayWnd::CHoverTarget::TabAt(CPoint screen) {
    CPoint client = screen;
    m_owner->ScreenToClient(&client);
    return m_owner->TabFromPoint(client);
}

void CTabbedOverlayWnd::CHoverTarget::SelectTab(int tab) {
    // Goes through SetActivePane, so the pane also gets the focus in the middle of the drag.
    m_owner->SetActivePane(tab);
}

// Scrolls the tabs when the drag is over an enabled scroll button, one tab for each DragOver that
// gets here. Returning true keeps DragOver from starting a new hover; anywhere else the answer is
// false and StartHover looks for a tab.
bool CTabbedOverlayWnd::CHoverTarget::MovedOffTab(CPoint screen) {
    CPoint client = screen;
    m_owner->ScreenToClient(&client);
    CTabbedOverlayWnd& o = *m_owner;
    bool onLeft = o.m_buttonsShown && Contains(o.m_leftButton, client) && o.m_leftEnabled;
    bool onRight = o.m_buttonsShown && Contains(o.m_rightButton, client) && o.m_rightEnabled;
    if (o.TabFromPoint(client) >= 0 || o.m_tabsHeight <= 0 || !(onLeft || onRight))
        return false;
    // As a press on the button, without taking the mouse: the drag has it.
    o.m_scrollLeft = onLeft;
    o.DoTabScroll();
    o.InvalidateButtons();
    return true;
}
