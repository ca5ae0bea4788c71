/*
 * Links documents to their views, runs a view's creation, painting and activation, and scrolls
 * views whose content is larger than their window. A view joins its document while its window is
 * being created, and whichever of the two is destroyed first unlinks itself from the other. Scroll
 * messages and the wheel end in OnScrollBy, which clamps the move, sets the bars and invalidates;
 * the next paint goes through OnPrepareDC, which shifts the origin by the bars' positions. The
 * scroll position is thus held in the bars, not in the view.
 */
#include "platform/View.h"

#include <algorithm>
#include <climits>

#include "platform/Dc.h"
#include "platform/FrameWnd.h"
#include "platform/Geometry.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

// ---- CDocument

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // These views outlive the document; clearing their pointers keeps ~CView from calling
    // RemoveView on a destroyed one.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    // A view belongs to one document at a time, so it leaves the former one's list before joining
    // this one.
    if (view->m_pDocument && view->m_pDocument != this)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

// ---- CView

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
ON_MESSAGE(WM_MOUSEACTIVATE, &CView::OnMouseActivateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

// The view must be allocated with new: a failed creation deletes it here, and the end of its
// window deletes it in PostNcDestroy. After FALSE the caller must not use the pointer again.
BOOL CView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id, CCreateContext* context) {
    bool gone = false;
    // PostNcDestroy sets this flag just before it deletes the object. The flag lives on this
    // stack, so it can still be read when no member can.
    m_pGone = &gone;
    BOOL created = CreateEx(0, className, windowName, style, rect, parent, id, context);
    if (gone)
        return FALSE; // the window went during creation and took the object with it
    // Must be cleared before returning, or a later PostNcDestroy would write to a stack slot that
    // no longer exists.
    m_pGone = nullptr;
    if (!created) {
        delete this;
        return FALSE;
    }
    return TRUE;
}

void CView::PostNcDestroy() {
    if (m_pGone)
        *m_pGone = true;
    delete this;
}

int CView::OnCreate(CREATESTRUCTA* create) {
    auto* context = create ? static_cast<CCreateContext*>(create->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

// A view pressed becomes its frame's active view and takes the keys.
LRESULT CView::OnMouseActivateMessage(WPARAM, LPARAM) {
    // The default answer is needed first: when it says the click is to be eaten, neither the
    // active view nor the focus changes.
    const LRESULT answer = Default();
    if (answer == MA_ACTIVATEANDEAT)
        return answer;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    // SetActiveView returns early for a view that is already active, so the focus is checked apart
    // from it. A child of the view that has the focus keeps it.
    if (const HWND focus = ::GetFocus(); focus != m_hWnd && !::IsChild(m_hWnd, focus))
        SetFocus();
    return answer;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*) {
    if (activate && activateView == this)
        SetFocus();
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

void CView::OnPrepareDC(CDC*) {}

BOOL CView::OnScroll(UINT, UINT, BOOL) {
    return FALSE;
}

BOOL CView::OnScrollBy(SIZE, BOOL) {
    return FALSE;
}

// Finds the scroll bar control a view shares with its neighbours in a grid of panes whose ids run
// 16 to a row. Pane 0xE912 is row 1, column 2, so its horizontal bar is 0xEA02 and its vertical
// bar 0xEA11. On null, including for a hidden control, callers turn to the window's own bar.
CWnd* CView::GetScrollBarCtrl(int bar) const {
    constexpr int kFirstPane = 0xE900, kFirstHorz = 0xEA00, kFirstVert = 0xEA10;
    int id = GetDlgCtrlID();
    HWND parent = ::GetParent(m_hWnd);
    if (!parent || id < kFirstPane || id >= kFirstHorz || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    int row = (id - kFirstPane) / 16;
    int column = (id - kFirstPane) % 16;
    HWND control = ::GetDlgItem(parent, bar == SB_HORZ ? kFirstHorz + column : kFirstVert + row);
    if (!control || !(::GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE))
        return nullptr;
    return FromHandle(control);
}

// ---- CScrollView

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_SIZE()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;

// Zero page and line sizes are derived: a total of 2000 gives a page of 200 and a line of 20. The
// page is settled first because the default line is a tenth of it.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line) {
    m_nMapMode = mapMode;
    m_totalDev = CSize(std::max<LONG>(total.cx, 0), std::max<LONG>(total.cy, 0));
    m_pageDev = page;
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    m_lineDev = line;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd)
        UpdateBars();
}

BOOL CScrollView::BarInfo(int bar, SCROLLINFO* info) const {
    *info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (CWnd* control = GetScrollBarCtrl(bar))
        return ::GetScrollInfo(control->m_hWnd, SB_CTL, info);
    if (!(GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return FALSE;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

void CScrollView::SetBarPos(int bar, int pos) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    if (CWnd* control = GetScrollBarCtrl(bar))
        ::SetScrollInfo(control->m_hWnd, SB_CTL, &info, TRUE);
    else
        ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
}

// The furthest position still shows a full page: content of 1000 in a window of 300 has nMax 999
// and nPage 300, so the limit is 999 - 299 = 700. The result never falls below nMin, which the
// clamps in OnScrollBy rely on.
int CScrollView::ScrollLimit(int bar) const {
    SCROLLINFO info;
    if (!BarInfo(bar, &info))
        return 0;
    int limit = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
    return std::max(limit - info.nMin, 0) + info.nMin;
}

CPoint CScrollView::GetScrollPosition() const {
    SCROLLINFO info;
    CPoint at;
    if (BarInfo(SB_HORZ, &info))
        at.x = info.nPos;
    if (BarInfo(SB_VERT, &info))
        at.y = info.nPos;
    return at;
}

void CScrollView::UpdateBars() {
    CRect client;
    GetClientRect(&client);
    const int sizes[2] = {client.right - client.left, client.bottom - client.top};
    const int totals[2] = {m_totalDev.cx, m_totalDev.cy};
    // SB_HORZ is 0 and SB_VERT is 1, so the bar also indexes the two arrays.
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        // Content that fits leaves range and page at 0, which makes ScrollLimit 0.
        if (totals[bar] > sizes[bar]) {
            info.nMax = totals[bar] - 1;
            info.nPage = static_cast<UINT>(std::max(sizes[bar], 0));
        }
        if (CWnd* control = GetScrollBarCtrl(bar))
            ::SetScrollInfo(control->m_hWnd, SB_CTL, &info, TRUE);
        else
            ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
    }
}

// The code packs two requests, horizontal in the low byte and vertical in the next. The handlers
// put 0xFF in the byte they do not use; it matches no case, so that axis stays where it is.
BOOL CScrollView::OnScroll(UINT code, UINT pos, BOOL doScroll) {
    CPoint at = GetScrollPosition();
    auto step = [pos](UINT request, int now, int line, int page) {
        switch (request) {
            case SB_TOP:
                return 0;
            case SB_BOTTOM:
                // A target past the end; OnScrollBy cuts it back to the limit.
                return INT_MAX;
            case SB_LINEUP:
                return now - line;
            case SB_LINEDOWN:
                return now + line;
            case SB_PAGEUP:
                return now - page;
            case SB_PAGEDOWN:
                return now + page;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                return static_cast<int>(pos);
            default:
                return now;
        }
    };
    long long x = step(code & 0xFF, at.x, m_lineDev.cx, m_pageDev.cx);
    long long y = step((code >> 8) & 0xFF, at.y, m_lineDev.cy, m_pageDev.cy);
    // The distance is clamped by OnScrollBy; keep it inside 32 bits on the way.
    auto distance = [](long long to, int from) {
        return static_cast<int>(std::clamp<long long>(to - from, INT_MIN / 2, INT_MAX / 2));
    };
    return OnScrollBy(CSize(distance(x, at.x), distance(y, at.y)), doScroll);
}

// Returns whether the position changes, and with doScroll FALSE only answers that without moving
// anything. At 650 with a limit of 700, a move of 100 lands on 700, and a repeat returns FALSE.
BOOL CScrollView::OnScrollBy(SIZE size, BOOL doScroll) {
    CPoint at = GetScrollPosition();
    SCROLLINFO info;
    int x = at.x;
    int y = at.y;
    if (size.cx != 0 && BarInfo(SB_HORZ, &info))
        x = static_cast<int>(std::clamp<long long>(static_cast<long long>(at.x) + size.cx,
                                                   info.nMin, ScrollLimit(SB_HORZ)));
    if (size.cy != 0 && BarInfo(SB_VERT, &info))
        y = static_cast<int>(std::clamp<long long>(static_cast<long long>(at.y) + size.cy,
                                                   info.nMin, ScrollLimit(SB_VERT)));
    if (x == at.x && y == at.y)
        return FALSE;
    if (doScroll) {
        if (x != at.x)
            SetBarPos(SB_HORZ, x);
        if (y != at.y)
            SetBarPos(SB_VERT, y);
        Invalidate(TRUE);
    }
    return TRUE;
}

BOOL CScrollView::DoMouseWheel(UINT flags, short delta, CPoint) {
    if (flags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    constexpr int kLinesPerNotch = 3;
    SCROLLINFO info;
    // The vertical bar has the wheel when there is one; the horizontal bar gets it only in its
    // absence.
    bool vertical = BarInfo(SB_VERT, &info) != FALSE;
    if (!vertical && !BarInfo(SB_HORZ, &info))
        return FALSE;
    int line = vertical ? m_lineDev.cy : m_lineDev.cx;
    // A positive delta must lower the position, hence the minus: a delta of 120 with a line of 20
    // gives -60.
    int distance = MulDiv(-delta, kLinesPerNotch * line, WHEEL_DELTA);
    return OnScrollBy(vertical ? CSize(0, distance) : CSize(distance, 0), TRUE);
}

void CScrollView::OnPrepareDC(CDC* dc) {
    CPoint at = GetScrollPosition();
    // The negative origin lets OnDraw use content coordinates: at position 700, a point at y 750
    // lands at client y 50.
    if (dc)
        dc->SetViewportOrg(-at.x, -at.y);
}

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    OnScroll((0xFFu << 8) | (code & 0xFF), pos, TRUE);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    OnScroll(((code & 0xFF) << 8) | 0xFFu, pos, TRUE);
}

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint point) {
    return DoMouseWheel(flags, delta, point);
}

void CScrollView::OnSize(UINT, int, int) {
    if (m_nMapMode != 0)
        UpdateBars();
}

// The search starts above the view and passes over windows that have no permanent object of their
// own.
CFrameWnd* CView::GetParentFrame() const {
    for (HWND at = m_hWnd ? ::GetParent(m_hWnd) : nullptr; at; at = ::GetParent(at))
        if (CWnd* object = FromHandlePermanent(at);
            object && object->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(object);
    return nullptr;
}

void CView::OnDestroy() {
    // A frame never keeps a view that is gone as its active one.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    // This handler takes the place of the default one in the map, so the message must be passed on
    // by hand.
    Default();
}

// ---- The frame's active view

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* before = m_pViewActive;
    if (view == before)
        return;
    // Stored before the notifications, so a handler that asks for the active view gets the new
    // one, and setting the same view again from there returns at once.
    m_pViewActive = view;
    if (notify && before)
        before->OnActivateView(FALSE, view, before);
    if (notify && view)
        view->OnActivateView(TRUE, view, before);
}
