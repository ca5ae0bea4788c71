// The status bar: panes of text, the first showing the frame's messages.

#include <algorithm>

#include "platform/ControlBars.h"
#include "platform/Dc.h"
#include "platform/SystemMetrics.h"

namespace {

// Keeps a list of panes, each with an id, style, width and text, and paints them side by side
// along the bar. SetIndicators builds the list and measures the texts, PaneRects turns it into
// rectangles for the window's present size, and DoPaint draws into those. Changes arrive through
// the SetPane methods, through WM_SETTEXT for the first pane, or through OnUpdateCmdUI, which lets
// command handlers alter a pane by way of CStatusCmdUI. They are stored in the list and the window
// is invalidated, so drawing happens later from the stored state. Create comes before
// SetIndicators, because it makes the font used for measuring.
constexpr char kStatusBarClass[] = "msctls_statusbar32";
// Room around a pane's text, and between panes.
constexpr int kPaneMargin = 4;
constexpr int kPaneGap = 2;

// Keeps a class already found under this name. Otherwise it registers a plain one on
// DefWindowProcA, which is enough because CStatusBar handles text, sizing and painting itself.
void RegisterStatusBarClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kStatusBarClass, &existing))
        return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kStatusBarClass;
    RegisterClassA(&windowClass);
}

// A pane's state as its command's handlers set it.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CStatusBar* bar) : m_bar(bar) {}
    // Changes just the SBPS_DISABLED bit and leaves the pane's other style bits alone. DoPaint
    // leaves out the text of a disabled pane but still draws its border, if it has one.
    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex));
        style = on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        m_bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    // A nonzero check gives the pane a raised border instead of a sunken one, which is how DoPaint
    // shows SBPS_POPOUT.
    void SetCheck(int check) override {
        UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex));
        style = check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        m_bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetText(LPCSTR text) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    // Not owned. OnUpdateCmdUI makes this object on its stack, for one pass over the bar's panes.
    CStatusBar* m_bar;
};

} // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_MESSAGE(WM_SETTEXT, &CStatusBar::OnSetText)
ON_MESSAGE(WM_GETTEXT, &CStatusBar::OnGetText)
ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::CStatusBar() {
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 2;
}

CStatusBar::~CStatusBar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // Without this, destroying the window could delete the object a second time while its
        // destructor is running.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
    // Freed after the window is gone, since DoPaint selects this font for as long as the window
    // can paint.
    if (m_hFont)
        DeleteObject(m_hFont);
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    RegisterStatusBarClass();
    // Made once and kept, so a second Create reuses the font. The negative height asks for
    // characters 11 pixels high, not for a cell of that height.
    if (!m_hFont)
        m_hFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              "MS Sans Serif");
    return CreateBar(0, kStatusBarClass, style, RECT{0, 0, 0, 0}, parent, id);
}

// Replaces the whole pane list. A string that fails to load leaves its pane in place with empty
// text and turns the result FALSE, so FALSE can also mean that the panes were set.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    m_panes.clear();
    BOOL all = TRUE;
    HDC dc = ::GetDC(m_hWnd);
    // Widths must be measured in the font DoPaint draws with. Before Create there is no such font,
    // and the DC's default one would be measured instead.
    HGDIOBJ before = dc && m_hFont ? SelectObject(dc, m_hFont) : nullptr;
    for (int i = 0; i < count; ++i) {
        Pane pane{ids[i], SBPS_NORMAL, 0, CString()};
        if (ids[i] == ID_SEPARATOR) {
            // A separator gets no width of its own: PaneRects gives it a share of the free room.
            pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
        } else {
            if (!pane.text.LoadString(ids[i]))
                all = FALSE;
            SIZE extent{0, 0};
            if (dc)
                GetTextExtentPoint32A(dc, pane.text, pane.text.GetLength(), &extent);
            pane.width = extent.cx;
        }
        m_panes.push_back(pane);
    }
    if (dc) {
        if (before)
            SelectObject(dc, before);
        ::ReleaseDC(m_hWnd, dc);
    }
    // The first pane shows the frame's messages; it starts with the idle text.
    if (!m_panes.empty() && m_panes[0].id == ID_SEPARATOR)
        m_panes[0].text.LoadString(AFX_IDS_IDLEMESSAGE);
    if (m_hWnd)
        Invalidate();
    return all;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[static_cast<size_t>(i)].id == id)
            return i;
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    id = 0;
    style = 0;
    width = 0;
    if (index < 0 || index >= GetCount())
        return;
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    // A negative width would make PaneRects place the following panes over this one.
    pane.width = std::max(width, 0);
    if (m_hWnd)
        Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    // Command updates set the same style over and over; stopping here spares a repaint when
    // nothing changed.
    if (pane.style == style)
        return;
    pane.style = style;
    if (m_hWnd)
        Invalidate();
}

CString CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

// Returns TRUE for unchanged text too, without a repaint. With update FALSE the text is stored and
// shows at the next repaint.
BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
    if (index < 0 || index >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    const CString now(text);
    if (pane.text == now)
        return TRUE;
    pane.text = now;
    if (update && m_hWnd)
        Invalidate();
    return TRUE;
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
    // The window's text is the first pane's.
    if (GetCount() > 0)
        SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
    return TRUE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
    const CString text = GetPaneText(0);
    auto* buffer = reinterpret_cast<char*>(lParam);
    // A zero size has no room even for the terminator, and wParam - 1 below would wrap round to a
    // huge count.
    if (!buffer || wParam == 0)
        return 0;
    // wParam counts the terminator. "Ready" read into a buffer of 4 gives min(5, 3) = 3, so "Rea"
    // is copied and 3 is returned.
    const size_t length = std::min<size_t>(static_cast<size_t>(text.GetLength()), wParam - 1);
    std::copy_n(static_cast<const char*>(text), length, buffer);
    buffer[length] = '\0';
    return static_cast<LRESULT>(length);
}

// A new width moves the stretching panes and those after them, so the whole bar is repainted.
void CStatusBar::OnSize(UINT, int, int) {
    Invalidate();
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    TEXTMETRICA metrics{};
    HDC dc = ::GetDC(m_hWnd);
    if (dc) {
        HGDIOBJ before = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
        GetTextMetricsA(dc, &metrics);
        if (before)
            SelectObject(dc, before);
        ::ReleaseDC(m_hWnd, dc);
    }
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, TRUE);
    // An empty rectangle comes out of CalcInsideRect with a negative size, so subtracting it adds
    // the borders. A font 13 high with an inside height of -4 gives 13 + 8 + 4 = 25.
    size.cy = metrics.tmHeight + 2 * kPaneMargin - (inside.bottom - inside.top);
    if (!stretch) {
        LONG width = 0;
        for (const Pane& pane : m_panes)
            width += pane.width + 2 * kPaneMargin + kPaneGap;
        size.cx = width - (inside.right - inside.left);
    }
    return size;
}

// Returns one rectangle per pane in list order, so callers can use a pane's index directly. With
// 300 pixels inside, one stretching pane and fixed panes of 40 and 50, fixed is 3 * 10 + 90 = 120
// and spare is 180. The panes become 188, 48 and 58 wide, each followed by a gap of 2.
std::vector<CRect> CStatusBar::PaneRects() const {
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    CRect inside = client;
    CalcInsideRect(inside, TRUE);
    // Fixed panes keep their widths; stretching panes share what is left.
    LONG fixed = 0;
    int stretching = 0;
    for (const Pane& pane : m_panes) {
        fixed += kPaneGap + 2 * kPaneMargin;
        if (pane.style & SBPS_STRETCH)
            ++stretching;
        else
            fixed += pane.width;
    }
    // When the fixed panes need more than there is, the stretching ones shrink to their margins
    // and the last panes run past the edge.
    const LONG spare = std::max<LONG>(0, (inside.right - inside.left) - fixed);
    std::vector<CRect> rects;
    LONG x = inside.left;
    for (const Pane& pane : m_panes) {
        LONG width =
            2 * kPaneMargin +
            ((pane.style & SBPS_STRETCH) ? (stretching ? spare / stretching : 0) : pane.width);
        rects.emplace_back(x, inside.top, x + width, inside.bottom);
        x += width + kPaneGap;
    }
    return rects;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    // The rectangles depend on the client area, so without a window the result stays empty.
    if (index < 0 || index >= GetCount() || !m_hWnd)
        return;
    *rect = PaneRects()[static_cast<size_t>(index)];
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
    CStatusCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        state.m_nID = m_panes[static_cast<size_t>(i)].id;
        if (state.m_nID == ID_SEPARATOR)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        // A pane without a handler keeps its state: panes are not commands.
        state.DoUpdate(target, FALSE);
    }
}

// DoPaint calls this for each SBPS_OWNERDRAW pane. This version draws nothing, leaving such a pane
// with its border at most.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::DoPaint(CDC* dc) {
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(dc, rect);
    HGDIOBJ before = m_hFont ? SelectObject(dc->m_hDC, m_hFont) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    // Taken once for the whole pass, so the pane list must keep its length until the loop ends.
    const std::vector<CRect> rects = PaneRects();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        CRect paneRect = rects[i];
        if (!(pane.style & SBPS_NOBORDERS)) {
            CRect edge = paneRect;
            dc->DrawEdge(&edge, (pane.style & SBPS_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
                         BF_RECT);
        }
        if (pane.style & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT item{};
            item.CtlType = 0;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID());
            item.itemID = static_cast<UINT>(i);
            item.itemAction = ODA_DRAWENTIRE;
            item.hwndItem = m_hWnd;
            item.hDC = dc->m_hDC;
            item.rcItem = paneRect;
            // Points into the pane's own string, so it holds just while that text is unchanged.
            item.itemData = reinterpret_cast<ULONG_PTR>(static_cast<const char*>(pane.text));
            DrawItem(&item);
            continue;
        }
        if (pane.style & SBPS_DISABLED)
            continue;
        CRect text = paneRect;
        text.left += kPaneMargin;
        text.right -= kPaneMargin;
        dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(pane.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Puts the earlier font back, so that m_hFont is not left selected in a DC when the destructor
    // deletes it.
    if (before)
        SelectObject(dc->m_hDC, before);
}
