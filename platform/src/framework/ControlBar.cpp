// Control bars: the base every bar shares (its place in the frame's layout, its borders,
// its idle update, its tool tips) and the dialog bar.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/CodePage.h"
#include "platform/ControlBars.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/Docking.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "framework/FrameworkText.h"

namespace {

// The width of a border line the bar style asks for (a light and a dark line).
constexpr int kBorderLine = 2;

// Climbs from the parent to the nearest window whose permanent object is a frame. It stops after
// the first window without WS_CHILD, since GetParent would go on from there to an owner.
CFrameWnd* FrameOf(CWnd* parent) {
    for (HWND window = parent ? parent->m_hWnd : nullptr; window; window = ::GetParent(window)) {
        CWnd* object = CWnd::FromHandlePermanent(window);
        if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, object))
            return frame;
        if (!(::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

} // namespace

// ---- CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() {
    // A bar on the stack or a member ends its window here; one made with new has none left.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // Without this, PostNcDestroy would delete the object a second time while its destructor
        // is running.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
    delete m_pDockContext;
}

BOOL CControlBar::CreateBar(DWORD exStyle, LPCSTR className, DWORD style, const RECT& rect,
                            CWnd* parent, UINT id) {
    // The CBRS bits live in m_dwStyle and are kept out of the window style. Both members must be
    // set before CreateEx, because OnCreate runs inside it and uses m_pDockSite.
    m_dwStyle = style & CBRS_ALL;
    m_pDockSite = FrameOf(parent);
    return CreateEx(exStyle, className, nullptr, (style & ~CBRS_ALL) | WS_CHILD, rect, parent, id);
}

int CControlBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1)
        return -1;
    // The frame lists a bar once, even if it was already entered.
    if (m_pDockSite &&
        std::find(m_pDockSite->m_listControlBars.begin(), m_pDockSite->m_listControlBars.end(),
                  this) == m_pDockSite->m_listControlBars.end())
        m_pDockSite->m_listControlBars.push_back(this);
    return 0;
}

void CControlBar::OnDestroy() {
    // The bar leaves its dock bar and the frame's list here, or both would keep a pointer to a bar
    // without a window. A dock bar only forgets the pointer.
    if (m_pDockBar) {
        if (!IsDockBar())
            m_pDockBar->RemoveControlBar(this);
        m_pDockBar = nullptr;
    }
    if (m_pDockSite) {
        auto& bars = m_pDockSite->m_listControlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
    Default();
}

void CControlBar::PostNcDestroy() {
    // Nothing may touch the object after this, the end of its window's life.
    if (m_bAutoDelete)
        delete this;
}

// Only repaints. A changed alignment moves the bar when the next WM_SIZEPARENT reaches it.
void CControlBar::SetBarStyle(DWORD style) {
    m_dwStyle = style & CBRS_ALL;
    if (m_hWnd)
        Invalidate();
}

void CControlBar::EnableDocking(DWORD dockStyle) {
    // Other bits are dropped. Passing 0 later clears the sides but leaves an existing drag context
    // in place.
    m_dwDockStyle = dockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    // A bar that may go somewhere gets its drag context once.
    if (m_dwDockStyle && !m_pDockContext)
        m_pDockContext = new CDockContext(this);
}

BOOL CControlBar::IsFloating() const {
    return (m_dwStyle & CBRS_FLOATING) != 0;
}

BOOL CControlBar::IsVisible() const {
    // A pending change outranks the window's real style, so the answer is the state the bar is
    // about to have.
    if (m_nStateFlags & delayHide)
        return FALSE;
    if (m_nStateFlags & delayShow)
        return TRUE;
    return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

// Records a wish that RecalcDelayShow carries out during layout. The last call wins, and a wish
// that equals the present state leaves no flag: hiding and then showing a visible bar ends with
// nothing pending.
void CControlBar::DelayShow(BOOL show) {
    m_nStateFlags &= ~(delayHide | delayShow);
    const BOOL visible = m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
    if (show && !visible)
        m_nStateFlags |= delayShow;
    else if (!show && visible)
        m_nStateFlags |= delayHide;
}

DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout) {
    DWORD style = GetStyle();
    if (m_nStateFlags & (delayHide | delayShow)) {
        // Read before the flags are cleared; DelayShow never leaves both set.
        const bool show = (m_nStateFlags & delayShow) != 0;
        m_nStateFlags &= ~(delayHide | delayShow);
        if (layout && layout->hDWP)
            layout->hDWP = DeferWindowPos(layout->hDWP, m_hWnd, nullptr, 0, 0, 0, 0,
                                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                                              (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        // The window itself changes only when the deferred moves are carried out, so the caller
        // gets the style as it will be then.
        style = show ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
    }
    return style;
}

void CControlBar::SetBorders(int left, int top, int right, int bottom) {
    m_cxLeftBorder = left;
    m_cyTopBorder = top;
    m_cxRightBorder = right;
    m_cyBottomBorder = bottom;
}

CRect CControlBar::GetBorders() const {
    // The rectangle only carries four widths; it isn't a place on the bar.
    return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder);
}

// Shrinks rect by the border lines the style asks for and then by the bar's own borders.
void CControlBar::CalcInsideRect(CRect& rect, BOOL horz) const {
    if (m_dwStyle & CBRS_BORDER_LEFT)
        rect.left += kBorderLine;
    if (m_dwStyle & CBRS_BORDER_TOP)
        rect.top += kBorderLine;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= kBorderLine;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= kBorderLine;
    // The borders run along the bar: a vertical bar turns them.
    if (horz) {
        rect.left += m_cxLeftBorder;
        rect.top += m_cyTopBorder;
        rect.right -= m_cxRightBorder;
        rect.bottom -= m_cyBottomBorder;
    } else {
        // With a left border of 6 and a top border of 1, a horizontal bar moves left by 6 and top
        // by 1, a vertical one left by 1 and top by 6.
        rect.left += m_cyTopBorder;
        rect.top += m_cxLeftBorder;
        rect.right -= m_cyBottomBorder;
        rect.bottom -= m_cxRightBorder;
    }
}

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    CSize size;
    // Shrinking an empty rectangle turns it inside out, and the negated sides are the space the
    // borders need: 6 on the left and 6 on the right give 6 to -6, a width of -12, so cx is 12.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, horz);
    // What the borders take, with the whole side when stretching.
    size.cx = -(inside.right - inside.left);
    size.cy = -(inside.bottom - inside.top);
    if (stretch && m_pDockSite && m_pDockSite->m_hWnd) {
        RECT client;
        ::GetClientRect(m_pDockSite->m_hWnd, &client);
        // Only the side along the bar is replaced; the thickness still comes from the borders.
        if (horz)
            size.cx = client.right;
        else
            size.cy = client.bottom;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode) {
    // The requested length is ignored here, and of the mode only the stretch and horizontal bits
    // count.
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// One layout record passes from bar to bar. Each bar cuts its strip from layout->rect and leaves
// the rest to those after it, so the order of the bars decides which one lies outermost.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // Must come before the visibility test: a bar waiting to be shown then gets its space, and one
    // waiting to be hidden takes none.
    const DWORD style = RecalcDelayShow(layout);
    if (!(style & WS_VISIBLE) || !(m_dwStyle & CBRS_ALIGN_ANY))
        return 0;
    CRect rect(layout->rect);
    const CSize available(rect.right - rect.left, rect.bottom - rect.top);
    DWORD mode = layout->bStretch ? LM_STRETCH : 0;
    // A floating bar of dynamic size is laid out horizontally at its last used width, whatever
    // side its style names.
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
        mode |= LM_HORZ | LM_MRUWIDTH;
    else if (m_dwStyle & CBRS_ORIENT_HORZ)
        mode |= LM_HORZ | LM_HORZDOCK;
    else
        mode |= LM_VERTDOCK;
    CSize size = CalcDynamicLayout(-1, mode);
    // Keeps the size between 0 and the space left, so layout->rect can't turn inside out: a height
    // of 45 with 30 left becomes 30.
    size.cx = std::max<LONG>(0, std::min<LONG>(size.cx, available.cx));
    size.cy = std::max<LONG>(0, std::min<LONG>(size.cy, available.cy));
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        // Thicknesses add up while the longest length counts: horizontal bars of 400 by 28 and 300
        // by 26 total 400 by 54.
        layout->sizeTotal.cy += size.cy;
        layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, size.cx);
        if (m_dwStyle & CBRS_ALIGN_TOP) {
            layout->rect.top += size.cy;
        } else {
            // A bar at the bottom is placed from the far edge: with a bottom of 300 and a height
            // of 20 it starts at 280, which becomes the new bottom of the remaining space.
            rect.top = rect.bottom - size.cy;
            layout->rect.bottom -= size.cy;
        }
    } else {
        layout->sizeTotal.cx += size.cx;
        layout->sizeTotal.cy = std::max(layout->sizeTotal.cy, size.cy);
        if (m_dwStyle & CBRS_ALIGN_LEFT) {
            layout->rect.left += size.cx;
        } else {
            // The same for the right side, measured from the right edge.
            rect.left = rect.right - size.cx;
            layout->rect.right -= size.cx;
        }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    // Without hDWP the pass only measures: the remaining space and the total are updated but no
    // window moves. DeferWindowPos may return another handle, so the record must take the new one
    // for the bars that follow.
    if (layout->hDWP)
        layout->hDWP = DeferWindowPos(layout->hDWP, m_hWnd, nullptr, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top,
                                      SWP_NOACTIVATE | SWP_NOZORDER);
    return 0;
}

// Hidden bars skip the update. wParam says whether items without a handler are to be disabled.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    if (CFrameWnd* frame = m_pDockSite)
        OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnLButtonDown(UINT, CPoint point) {
    // A drag needs both a context and a dock bar to start from; otherwise the press gets its
    // default handling.
    if (m_pDockContext && m_pDockBar) {
        // The drag is given screen coordinates, which stay valid while the bar itself moves.
        ClientToScreen(&point);
        m_pDockContext->StartDrag(point);
        return;
    }
    Default();
}

void CControlBar::OnLButtonDblClk(UINT, CPoint) {
    if (m_pDockContext && m_pDockBar) {
        m_pDockContext->ToggleDocking();
        return;
    }
    Default();
}

BOOL CControlBar::OnEraseBkgnd(CDC*) {
    return TRUE; // painted whole in OnPaint
}

void CControlBar::OnPaint() {
    CPaintDC dc(this);
    DoPaint(&dc);
}

void CControlBar::DrawBorders(CDC* dc, CRect& rect) {
    CBrush face;
    face.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    dc->FillRect(&rect, &face);
    UINT sides = 0;
    if (m_dwStyle & CBRS_BORDER_LEFT)
        sides |= BF_LEFT;
    if (m_dwStyle & CBRS_BORDER_TOP)
        sides |= BF_TOP;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        sides |= BF_RIGHT;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        sides |= BF_BOTTOM;
    // BF_ADJUST shrinks rect past the lines just drawn, so the caller gets back the inner area.
    // The etched edge is two pixels thick, the same as kBorderLine in CalcInsideRect.
    if (sides)
        dc->DrawEdge(&rect, EDGE_ETCHED, sides | BF_ADJUST);
}

void CControlBar::DoPaint(CDC* dc) {
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(dc, rect);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_NOTIFY) {
        LRESULT result = 0;
        // The bar's own map gets the first chance, and what it handles doesn't reach the frame.
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        // The frame hears what the bar's controls say.
        if (m_pDockSite && m_pDockSite->m_hWnd)
            return ::SendMessageA(m_pDockSite->m_hWnd, message, wParam, lParam);
        return DefWindowProc(message, wParam, lParam);
    }
    if (message == WM_MOUSEACTIVATE) {
        // A press on a floating bar leaves its frame active with its focus: the bar's
        // buttons act on the frame, and a control of the bar that takes keys takes the focus
        // (and its floating frame) in its own handling of the press.
        const LRESULT answer = CWnd::WindowProc(message, wParam, lParam);
        // The cast is valid only because IsDockBar is tested before it.
        const bool floating =
            IsFloating() || (IsDockBar() && static_cast<CDockBar*>(this)->m_bFloating);
        // Only the activation is changed; whether the press itself is swallowed stays as it was
        // answered.
        if (floating && answer == MA_ACTIVATE)
            return MA_NOACTIVATE;
        if (floating && answer == MA_ACTIVATEANDEAT)
            return MA_NOACTIVATEANDEAT;
        return answer;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- Tool tips

BOOL CControlBar::HitTestTool(CPoint point, UINT_PTR& tool, UINT& flags) const {
    // Children come in z-order from the top, so where two overlap the upper one is found.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        RECT rect;
        ::GetWindowRect(child, &rect);
        // Window rectangles are in screen coordinates, while point is in the bar's own. The right
        // and bottom edges don't belong to the child.
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
        if (point.x >= corners[0].x && point.x < corners[1].x && point.y >= corners[0].y &&
            point.y < corners[1].y) {
            // The child's handle serves as the tool id, and TTF_IDISHWND tells the handler to read
            // it that way.
            tool = reinterpret_cast<UINT_PTR>(child);
            flags = TTF_IDISHWND;
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the tool under the point and asks for its text with a TTN_NEEDTEXTA notification,
// delivered straight to the message maps without a tool tip window.
BOOL CControlBar::GetToolTipText(CPoint point, CString& text) {
    text.Empty();
    if (!m_hWnd || !(m_dwStyle & CBRS_TOOLTIPS))
        return FALSE;
    UINT_PTR tool = 0;
    UINT flags = 0;
    if (!HitTestTool(point, tool, flags))
        return FALSE;
    // Starts zeroed, so a handler that fills in nothing leaves an empty text.
    TOOLTIPTEXTA tip{};
    tip.hdr.hwndFrom = m_hWnd;
    tip.hdr.idFrom = tool;
    tip.hdr.code = TTN_NEEDTEXTA;
    tip.uFlags = flags;
    // The bar's own map first; the frame answers what it leaves.
    LRESULT result = 0;
    BOOL answered =
        OnWndMsg(WM_NOTIFY, static_cast<WPARAM>(tool), reinterpret_cast<LPARAM>(&tip), &result);
    if (!answered && m_pDockSite && m_pDockSite->m_hWnd) {
        tip.hdr.hwndFrom = m_hWnd;
        answered = m_pDockSite->OnWndMsg(WM_NOTIFY, static_cast<WPARAM>(tool),
                                         reinterpret_cast<LPARAM>(&tip), &result);
    }
    if (!answered)
        return FALSE;
    // A handler may fill the whole array, so the end is forced before the text is read as a
    // string.
    tip.szText[sizeof(tip.szText) - 1] = '\0';
    // A pointer set by the handler goes before the text array.
    const char* shown = tip.lpszText ? tip.lpszText : tip.szText;
    text = shown;
    // An empty answer counts as no tip.
    return !text.IsEmpty();
}

// ---- CDialogBar

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::CDialogBar() {
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 0;
}

// The window is ended here and not left to the base destructor, so that the controls are gone
// before the font they use is deleted.
CDialogBar::~CDialogBar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
    if (m_hFont)
        DeleteObject(m_hFont);
}

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, templateId);
    // Refuses a missing template, and a bar that already has its window.
    if (!tpl || m_hWnd)
        return FALSE;
    // Turns dialog units into pixels with a base of 6 by 13, a unit being a quarter of the width
    // and an eighth of the height: 200 by 40 units become 300 by 65 pixels.
    m_sizeDefault = CSize(tpl->cx * 6 / 4, tpl->cy * 13 / 8);
    // The template's own styles but its frame and caption: a bar has neither.
    const DWORD windowStyle = (style & ~CBRS_ALL & ~WS_VISIBLE) | WS_CHILD | WS_CLIPSIBLINGS |
                              (tpl->style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME |
                                              WS_BORDER | WS_SYSMENU | WS_VISIBLE | CBRS_ALL));
    // The CBRS bits are added back because CreateBar takes them from the style. WS_VISIBLE is held
    // back until the controls exist.
    if (!CreateBar(0, WC_DIALOGA, windowStyle | (style & CBRS_ALL),
                   RECT{0, 0, m_sizeDefault.cx, m_sizeDefault.cy}, parent, id))
        return FALSE;
    // The font is kept for a later Create and freed in the destructor.
    if (!m_hFont)
        m_hFont = framework::CreateTemplateFont(tpl);
    if (!framework::CreateTemplateControls(m_hWnd, tpl, m_hFont)) {
        DestroyWindow();
        return FALSE;
    }
    // SW_SHOWNA shows the bar without taking the activation from the current window.
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOWNA);
    return TRUE;
}

// Unstretched, the bar has its template's size. Stretched, only its length comes from the frame: a
// 300 by 65 template in a frame 800 wide gives 800 by 65.
CSize CDialogBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    if (!stretch)
        return m_sizeDefault;
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    return horz ? CSize(size.cx, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, size.cy);
}

// Reached from the idle update in CControlBar; each control's state is asked of the frame.
void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    UpdateDialogControls(target, disableIfNoHandler);
}
