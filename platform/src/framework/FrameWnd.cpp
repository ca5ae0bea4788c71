// The framework's frame window and the bar layout shared by every window that has bars.

#include "platform/FrameWnd.h"

#include <algorithm>

#include "platform/ControlBars.h"
#include "platform/Docking.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"

// ---- RepositionBars

void CWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flags, LPRECT param,
                          LPCRECT clientRect, BOOL stretch) {
    // The whole pass works through this one struct, sent by address to each bar: bars cut their
    // strips from rect, and what remains goes to the leftOver child.
    AFX_SIZEPARENTPARAMS layout{};
    layout.bStretch = stretch;
    if (clientRect)
        layout.rect = *clientRect;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    const bool query = (flags & reposQuery) != 0;
    // A null hDWP marks a pass that only measures. Otherwise the moves are batched and applied
    // together; 8 is just the initial capacity, and the batch can grow.
    layout.hDWP = query ? nullptr : BeginDeferWindowPos(8);

    // Each child in turn takes its strip off what the ones before it left; the status bar
    // first, whenever it was made: its row is the window's whole width, under every bar
    // docked at a side.
    HWND leftOverWindow = nullptr;
    // The status bar gets no early turn if it is outside the caller's range or is itself the
    // leftOver window.
    const bool statusInRange =
        AFX_IDW_STATUS_BAR >= first && AFX_IDW_STATUS_BAR <= last && AFX_IDW_STATUS_BAR != leftOver;
    HWND status =
        statusInRange ? ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR)) : nullptr;
    if (status)
        ::SendMessageA(status, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    // Goes through the remaining children in z-order; the child != status test keeps the status
    // bar from taking a second strip.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetWindowLongPtrA(child, GWLP_ID));
        if (id == leftOver)
            leftOverWindow = child;
        else if (id >= first && id <= last && child != status)
            ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }

    if (query) {
        // A stretched query returns the rectangle left over; an unstretched one returns the total
        // size the bars need, placed at 0,0.
        if (param) {
            if (stretch)
                *param = layout.rect;
            else
                *param = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
        }
        return;
    }
    if (leftOverWindow) {
        RECT rest = layout.rect;
        // Here param holds margins, not coordinates: a rest of 0,0,640,480 with margins of 2
        // becomes 2,2,638,478.
        if ((flags & reposExtra) && param) {
            rest.left += param->left;
            rest.top += param->top;
            rest.right -= param->right;
            rest.bottom -= param->bottom;
        }
        // Bars and margins can exceed the window. With left 10 and right 4, right becomes 10,
        // giving width 0 instead of -6.
        rest.right = std::max(rest.right, rest.left);
        rest.bottom = std::max(rest.bottom, rest.top);
        if (layout.hDWP)
            layout.hDWP = DeferWindowPos(layout.hDWP, leftOverWindow, nullptr, rest.left, rest.top,
                                         rest.right - rest.left, rest.bottom - rest.top,
                                         SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // Tested again because DeferWindowPos returns null on failure, and then there is no batch left
    // to end.
    if (layout.hDWP)
        EndDeferWindowPos(layout.hDWP);
}

// ---- CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CFrameWnd::OnToolTipText)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    HMENU menu = nullptr;
    if (menuName) {
        menu = ::LoadMenuA(nullptr, menuName);
        if (!menu)
            return FALSE;
    }
    RECT place = rect;
    // Only left is examined; CW_USEDEFAULT there replaces the whole rectangle, including any size
    // given.
    if (place.left == CW_USEDEFAULT) {
        // The layer's default place for a frame: a modest window near the screen's corner.
        place = RECT{0, 0, 640, 480};
    }
    // On failure the menu is not yet attached and must be destroyed here. No member is touched on
    // that path, since a refused creation may already have run PostNcDestroy, which deletes the
    // frame.
    if (!CreateEx(exStyle, className, title, style, place, parent, 0, context)) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    // Once set, the menu belongs to the window and is destroyed with it.
    if (menu) {
        m_hMenuDefault = menu;
        ::SetMenu(m_hWnd, menu);
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    CString title;
    // One id serves the title, menu and accelerators. Only the first line of the string is the
    // title: "Editor\nDoc" has its newline at 6 and gives "Editor".
    if (title.LoadString(resourceId)) {
        const int newline = title.Find('\n');
        if (newline >= 0)
            title = title.Left(newline);
    }
    LPCSTR menuName = MAKEINTRESOURCEA(resourceId);
    // Create fails when a named menu can't be loaded, so its presence is tested first and a frame
    // without one passes null.
    HMENU probe = ::LoadMenuA(nullptr, menuName);
    if (probe)
        ::DestroyMenu(probe);
    if (!Create(nullptr, title, style, rectDefault, parent, probe ? menuName : nullptr, 0, context))
        return FALSE;
    // A missing table is no failure: the handle stays null and PreTranslateMessage skips it.
    m_hAccelTable = ::LoadAcceleratorsA(nullptr, menuName);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
    // Base handling comes first; -1 from here makes window creation fail.
    if (Default() == -1)
        return -1;
    if (!OnCreateClient(createStruct, static_cast<CCreateContext*>(createStruct->lpCreateParams)))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    return TRUE;
}

void CFrameWnd::OnDestroy() {
    // Floating frames are the frame's too.
    std::vector<HWND> floating;
    // Handles are gathered before anything is destroyed, because destroying a floating frame may
    // change the bar list during the loop.
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_pDockBar && bar->m_pDockBar->m_bFloating && bar->m_pDockBar->m_hWnd)
            floating.push_back(::GetParent(bar->m_pDockBar->m_hWnd));
    // Two bars in the same floating frame put its handle in twice; IsWindow skips the second.
    for (HWND window : floating)
        if (::IsWindow(window))
            ::DestroyWindow(window);
    // The bars go with the window; none may be reached through the list after that.
    m_listControlBars.clear();
    Default();
}

// The frame owns itself, so it must be created with new, and its pointer is invalid once its
// window is gone.
void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::OnSize(UINT, int, int) {
    RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL) {
    // Moving children can lead back here through a size message; the flag stops that recursion.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    // Cleared before the pass, so a delayed request made during it survives until the next idle
    // update.
    m_bLayoutDelayed = FALSE;
    RECT border = m_rectBorder;
    // The range covers every 16-bit child id; the pane with AFX_IDW_PANE_FIRST receives the space
    // the bars leave.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &border);
    m_bInRecalcLayout = FALSE;
}

// Only sets the flag; the layout runs in OnIdleUpdateCmdUI, so several requests cost one pass.
void CFrameWnd::DelayRecalcLayout(BOOL) {
    m_bLayoutDelayed = TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT id) {
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
    if (!bar || !bar->m_hWnd)
        return;
    if (delay) {
        bar->DelayShow(show);
        DelayRecalcLayout();
        return;
    }
    // Drops any pending delayed show or hide, which could otherwise undo this immediate one later.
    bar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    // A floating bar's small frame is shown while any of its bars is, never empty.
    if (CDockBar* dockBar = bar->m_pDockBar; dockBar && dockBar->m_bFloating && dockBar->m_hWnd)
        if (HWND popup = ::GetParent(dockBar->m_hWnd))
            ::ShowWindow(popup, dockBar->GetDockedVisibleCount() > 0 ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // A copy: a bar's handler may make or end bars.
    std::vector<CControlBar*> bars = m_listControlBars;
    // Each copied pointer is looked up in the live list before it is used, as an earlier bar's
    // handler may have deleted that bar.
    for (CControlBar* bar : bars)
        if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) !=
                m_listControlBars.end() &&
            bar->m_hWnd)
            ::SendMessageA(bar->m_hWnd, WM_IDLEUPDATECMDUI, wParam, 0);
    // Comes after the loop so that a layout requested by a bar's handler is done in this same
    // pass.
    if (m_bLayoutDelayed)
        RecalcLayout();
    return 0;
}

CWnd* CFrameWnd::GetMessageBar() {
    HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR));
    return bar ? CWnd::FromHandle(bar) : nullptr;
}

// Takes the part before the newline, while OnToolTipText takes the part after it: "Open a
// file\nOpen" gives "Open a file" here and "Open" as the tip. An id with no string leaves the
// message empty.
void CFrameWnd::GetMessageString(UINT id, CString& message) const {
    message.Empty();
    CString text;
    if (!text.LoadString(id))
        return;
    const int newline = text.Find('\n');
    message = newline >= 0 ? text.Left(newline) : text;
}

// A null text is sent as an empty string, which clears the bar. SendMessageA returns only after
// handling, so the pointer need only last for this call.
void CFrameWnd::SetMessageText(LPCSTR text) {
    ::SendMessageA(m_hWnd, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CFrameWnd::SetMessageText(UINT id) {
    ::SendMessageA(m_hWnd, WM_SETMESSAGESTRING, id, 0);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    CWnd* bar = GetMessageBar();
    if (!bar)
        return 0;
    CString text;
    // Text in lParam takes precedence over an id in wParam; with both zero the bar is cleared.
    if (lParam)
        text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam)
        GetMessageString(static_cast<UINT>(wParam), text);
    ::SetWindowTextA(bar->m_hWnd, text);
    return 0;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    UINT_PTR id = header->idFrom;
    // With this flag idFrom is a window handle, so the control's id has to be fetched from that
    // window.
    if (tip->uFlags & TTF_IDISHWND)
        id = static_cast<UINT>(::GetWindowLongPtrA(reinterpret_cast<HWND>(id), GWLP_ID));
    if (id == 0)
        return FALSE;
    CString text;
    if (!text.LoadString(static_cast<UINT>(id)))
        return FALSE;
    const int newline = text.Find('\n');
    // A string without a newline has no tip part; the tip is then empty but the notification still
    // counts as handled.
    CString shown = newline >= 0 ? text.Mid(newline + 1) : CString();
    // Cuts the tip to leave one byte of szText for the terminator.
    const size_t length =
        std::min<size_t>(static_cast<size_t>(shown.GetLength()), sizeof(tip->szText) - 1);
    std::copy_n(static_cast<const char*>(shown), length, tip->szText);
    tip->szText[length] = '\0';
    tip->lpszText = tip->szText;
    if (result)
        *result = 0;
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    // Accelerators are tried before the base class; a key that matches is consumed and goes no
    // further.
    if (m_hAccelTable && msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}
