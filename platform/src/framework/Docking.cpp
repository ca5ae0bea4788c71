// The framework's docking: dock bars, floating frames, the drag context and dock states.

#include "platform/Docking.h"

#include <algorithm>

#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/Keyboard.h"
#include "platform/SystemMetrics.h"
#include "user/LocalLoop.h"
#include "user/Reparent.h"

namespace {

// How far from a dock bar a dragged bar's pointer may be and still dock there (an empty
// dock bar has no thickness).
constexpr int kDockSlop = 8;

// The side's dock bar ids in the order bars look for a place.
constexpr UINT kDockBarIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                AFX_IDW_DOCKBAR_RIGHT};
// Runs parallel to kDockBarIds: entry i gives the style of the bar with id i, so both tables must
// keep the same order and length. Code that wants only the side masks an entry with
// CBRS_ALIGN_ANY.
constexpr DWORD kDockBarStyles[] = {CBRS_TOP, CBRS_BOTTOM, CBRS_LEFT, CBRS_RIGHT};

// The class is registered on the first call, and the static keeps the name for the dock bars and
// floating frames that share it.
LPCSTR DockClass() {
    static LPCSTR name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
    return name;
}

// Along and across a dock bar's rows: horizontal bars keep x and y, vertical ones swap them.
CRect Turn(const CRect& rect, bool horz) {
    // Swapping is its own inverse, so the same call turns row coordinates back into window ones.
    // On a vertical bar (10, 20, 110, 50) becomes (20, 10, 50, 110), and a second turn restores
    // it.
    return horz ? rect : CRect(rect.top, rect.left, rect.bottom, rect.right);
}
CSize Turn(CSize size, bool horz) {
    return horz ? size : CSize(size.cy, size.cx);
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
void Offset(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}
// A rectangle from the screen into a window's client coordinates, and back.
void ToClient(HWND window, RECT& r) {
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
}
void ToScreen(HWND window, RECT& r) {
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
}
CPoint TopLeft(const RECT& r) {
    return CPoint(r.left, r.top);
}
// Stacking order and activation are left alone. The position is in the parent's client coordinates
// for a child window and in screen coordinates for a floating frame; callers add SWP_NOMOVE or
// SWP_NOSIZE to set only one half.
void Place(CWnd* window, int x, int y, int cx, int cy, UINT flags) {
    ::SetWindowPos(window->m_hWnd, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}
// The product is formed in 64 bits so that it cannot overflow an int, and the division drops the
// fraction: 300 scaled to 1920 from 1280 gives 450. The divisor must not be zero, which ScalePoint
// checks beforehand.
int Scale(int value, int to, int from) {
    return static_cast<int>(static_cast<long long>(value) * to / from);
}

// Gives null for a null dock bar, one at a frame's side or one without a window, so callers can
// pass bar->m_pDockBar unchecked. A non-null result therefore also proves that the dock bar
// pointer was not null.
CMiniDockFrameWnd* MiniFrameOf(CDockBar* dockBar) {
    if (!dockBar || !dockBar->m_bFloating || !dockBar->m_hWnd)
        return nullptr;
    return DYNAMIC_DOWNCAST(CMiniDockFrameWnd,
                            CWnd::FromHandlePermanent(::GetParent(dockBar->m_hWnd)));
}

} // namespace

// ---- CDockBar

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
ON_MESSAGE(WM_SIZEPARENT, &CDockBar::OnSizeParent)
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL floating) : m_bFloating(floating) {
    // The list is flat: a null entry ends a row, a bare id holds the place of a bar that is
    // elsewhere, and any other entry is a docked bar. An empty dock bar holds this single row end.
    m_arrBars.push_back(nullptr);
}

CDockBar::~CDockBar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // The object is already being destroyed, so taking its window down must not delete it a
        // second time.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
}

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id) {
    // The bar starts with no size; the layout gives it one once bars are docked in it.
    return CreateBar(0, DockClass(), style | WS_CHILD, RECT{0, 0, 0, 0}, parent, id);
}

// Row ends, bare ids and indexes out of range all give null, so loops can walk the raw list by
// index and skip whatever is not a bar.
CControlBar* CDockBar::GetDockedControlBar(int index) const {
    if (index < 0 || index >= static_cast<int>(m_arrBars.size()))
        return nullptr;
    void* entry = m_arrBars[static_cast<size_t>(index)];
    if (!entry || IsBarId(entry))
        return nullptr;
    return static_cast<CControlBar*>(entry);
}

// Hidden bars count, row ends and bare ids do not. A count of zero is what lets CFrameWnd destroy
// a floating frame.
int CDockBar::GetDockedCount() const {
    int count = 0;
    for (int i = 0; i < static_cast<int>(m_arrBars.size()); ++i)
        if (GetDockedControlBar(i))
            ++count;
    return count;
}

int CDockBar::GetDockedVisibleCount() const {
    int count = 0;
    for (int i = 0; i < static_cast<int>(m_arrBars.size()); ++i)
        if (CControlBar* bar = GetDockedControlBar(i); bar && bar->IsVisible())
            ++count;
    return count;
}

// Compares raw entries, so a bar that has left only its id behind is not found. The argument must
// not be null, because null would match a row end.
int CDockBar::FindBar(const CControlBar* bar) const {
    for (size_t i = 0; i < m_arrBars.size(); ++i)
        if (m_arrBars[i] == bar)
            return static_cast<int>(i);
    return -1;
}

// Changes the list and the bar's back pointer only; the window keeps its parent and no layout
// runs. With placeholder set, the bar's id takes over its entry, so the row and the place in it
// survive for a later return.
BOOL CDockBar::RemoveControlBar(CControlBar* bar, BOOL placeholder) {
    const int index = FindBar(bar);
    if (index < 0)
        return FALSE;
    const auto at = static_cast<size_t>(index);
    if (placeholder && bar->m_hWnd) {
        m_arrBars[at] = BarIdEntry(static_cast<UINT>(bar->GetDlgCtrlID()));
    } else {
        // For example, taking A out of [null, A, null] leaves two row ends side by side, and the
        // check below drops one of them to give [null].
        m_arrBars.erase(m_arrBars.begin() + index);
        // A row that held only this bar goes with it.
        if (at > 0 && at < m_arrBars.size() && !m_arrBars[at - 1] && !m_arrBars[at])
            m_arrBars.erase(m_arrBars.begin() + index);
    }
    // A bar that already belongs to another dock bar keeps that link.
    if (bar->m_pDockBar == this)
        bar->m_pDockBar = nullptr;
    return TRUE;
}

// Without a rectangle the bar goes back to the place its id holds, or to a new last row. With one,
// given in screen coordinates, the row and the place in it come from where the rectangle lies. The
// caller has to run the layout afterwards.
void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect) {
    if (!bar || !bar->m_hWnd || !m_hWnd)
        return;
    CDockBar* old = bar->m_pDockBar;
    // Docking again where the bar already is, with no position given, keeps its place; with a
    // rectangle it is a move inside the same dock bar.
    if (old == this && !rect)
        return;
    // Only a move from a frame side into a floating frame leaves the id behind, so the bar can
    // find its old place again. In a move within this dock bar the old entry is erased here, which
    // keeps the bar from being listed twice.
    if (old)
        old->RemoveControlBar(bar, m_bFloating && !old->m_bFloating);
    user::Reparent(bar->m_hWnd, m_hWnd);
    bar->m_pDockBar = this;
    // The bar takes over this dock bar's side and floating state and keeps its other style bits.
    // LayoutBars later picks the bar's layout mode from these bits.
    bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) |
                     (m_dwStyle & CBRS_ALIGN_ANY) | (m_bFloating ? CBRS_FLOATING : 0);

    const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
    const auto placeholder = std::find(m_arrBars.begin(), m_arrBars.end(), BarIdEntry(id));
    if (!rect) {
        if (placeholder != m_arrBars.end()) {
            *placeholder = bar;
        } else {
            // A row end has to stand before the new bar, or it would join the last row. With
            // [null, A, null] the list becomes [null, A, null, B, null].
            if (!m_arrBars.empty() && m_arrBars.back())
                m_arrBars.push_back(nullptr);
            m_arrBars.push_back(bar);
            m_arrBars.push_back(nullptr);
        }
        return;
    }
    // The rectangle decides the place, so the remembered one is given up, together with its row if
    // nothing else was in it.
    if (placeholder != m_arrBars.end()) {
        const auto at = static_cast<size_t>(placeholder - m_arrBars.begin());
        m_arrBars.erase(placeholder);
        if (at > 0 && at < m_arrBars.size() && !m_arrBars[at - 1] && !m_arrBars[at])
            m_arrBars.erase(m_arrBars.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The row the rectangle's top lies on (in rows as the bars stand now), and the place in
    // it by the left; a rectangle beyond every row starts a row of its own.
    const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // The rectangle is needed twice: client places the window at the end, and want holds the same
    // area with left measured along the rows and top across them.
    CRect client(*rect);
    ToClient(m_hWnd, client);
    const CRect want = Turn(client, horz);
    // If no row matches below, these defaults put the bar on a new row at the very end.
    size_t insertAt = m_arrBars.size();
    bool newRow = true;
    size_t rowStart = 0;
    for (size_t i = 0; i < m_arrBars.size(); ++i) {
        if (!m_arrBars[i]) {
            // The entry after a row end is the first of the next row, and this index is where a
            // bar or a whole row can be put in front.
            rowStart = i + 1;
            continue;
        }
        CControlBar* other = GetDockedControlBar(static_cast<int>(i));
        // A bare id has no window to measure, so it cannot decide which row is meant.
        if (!other)
            continue;
        CRect r;
        other->GetWindowRect(&r);
        ToClient(m_hWnd, r);
        const CRect there = Turn(r, horz);
        // The bottom edge is outside the row: with a bar from 0 to 26, a top of 25 joins its row
        // and a top of 26 does not.
        if (want.top >= there.top && want.top < there.bottom) {
            newRow = false;
            insertAt = rowStart;
            // Steps past each entry that starts at or before the wanted left, bare ids included.
            // With bars at 0 and 100 and a wanted left of 60, the new bar goes between them.
            for (size_t j = rowStart; j < m_arrBars.size() && m_arrBars[j]; ++j) {
                CControlBar* b = GetDockedControlBar(static_cast<int>(j));
                CRect br;
                if (b) {
                    b->GetWindowRect(&br);
                    ToClient(m_hWnd, br);
                    if (Turn(br, horz).left > want.left)
                        break;
                }
                insertAt = j + 1;
            }
            break;
        }
        // The wanted top lies above this row and matched no bar before it, so a new row goes in
        // front of this one.
        if (there.top > want.top) {
            insertAt = rowStart;
            break;
        }
    }
    if (newRow) {
        if (insertAt == m_arrBars.size()) {
            if (!m_arrBars.empty() && m_arrBars.back())
                m_arrBars.push_back(nullptr);
            m_arrBars.push_back(bar);
            m_arrBars.push_back(nullptr);
        } else {
            // insertAt is the start of a row here, so the bar needs only its own row end after it:
            // [null, A, null] becomes [null, bar, null, A, null].
            m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(insertAt),
                             {static_cast<void*>(bar), nullptr});
        }
    } else {
        m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(insertAt), bar);
    }
    // Where it was dropped: the layout keeps a bar right of where it stands.
    Place(bar, client.left, client.top, Width(client), Height(client), 0);
}

// Both values are stored before the base handler runs because LayoutBars reads them: the space
// left in the parent, and whether this pass only asks for a size. No deferred-position handle
// means a query, in which no bar is moved.
LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    m_rectLayout = layout->rect;
    m_bLayoutQuery = layout->hDWP == nullptr;
    return CControlBar::OnSizeParent(wParam, lParam);
}

CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    return LayoutBars(stretch, horz, CRect(0, 0, 0, 0), false);
}

// Walks the list once, putting bars one after another along a row and rows one after another
// across, and returns the size they need. Row ends added for bars that did not fit stay in
// m_arrBars, also when the pass is only a query.
CSize CDockBar::LayoutBars(BOOL stretch, BOOL horzArg, const CRect& edges, bool limitLength) {
    const bool horz = horzArg != 0;
    // The stretched side of the bar's size; its borders come at the end.
    CSize size(0, 0);
    if (stretch) {
        CSize whole = CControlBar::CalcFixedLayout(stretch, horzArg);
        if (horz)
            size.cx = whole.cx;
        else
            size.cy = whole.cy;
    }
    // The rectangle from the last size pass comes first. Without a usable one, the client area of
    // the dock site is taken, or that of the parent window for a floating dock bar.
    CSize available;
    if (Width(m_rectLayout) > 0 && Height(m_rectLayout) > 0) {
        available = CSize(Width(m_rectLayout), Height(m_rectLayout));
    } else {
        RECT client{0, 0, 0, 0};
        HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
        if (m_pDockSite && m_pDockSite->m_hWnd && !m_bFloating)
            parent = m_pDockSite->m_hWnd;
        if (parent)
            ::GetClientRect(parent, &client);
        available = CSize(client.right, client.bottom);
    }
    available.cx -= edges.left + edges.right;
    available.cy -= edges.top + edges.bottom;

    // In a query the handle stays null, and every step that would move a bar through it is
    // skipped.
    HDWP dwp = m_bLayoutQuery ? nullptr : BeginDeferWindowPos(static_cast<int>(m_arrBars.size()));
    const CSize availableAlong = Turn(available, horz);
    // A row runs from 2 before the side to 2 past the other, under the bars' border step,
    // or from and to an edge strip: the strip stays free, its lines whole beside the bars.
    auto start = [](int edge) { return edge > 0 ? edge : -2; };
    const int lead = horz ? edges.left : edges.top;
    const int trail = horz ? edges.right : edges.bottom;
    // With 800 available and no edge strips a row runs from -2 to 802. With strips of 10 at both
    // ends, 780 remains and the row runs from 10 to 790.
    const int startAlong = start(lead);
    const int endAlong = lead + availableAlong.cx + (trail > 0 ? 0 : 2);
    const int startAcross = start(horz ? edges.top : edges.left);
    int along = startAlong;
    int across = startAcross;
    int thickness = 0;
    bool wrapped = false;

    // Size grows across the rows only here, so the list has to end with a row end or its last row
    // would not count. An empty row has no thickness and takes no space, while a row 28 thick
    // starting at -2 puts the next one at 24, since neighbours overlap by 2.
    auto endRow = [&] {
        if (thickness != 0) {
            across += thickness - 2;
            const CSize reach = Turn(CSize(along, across), horz);
            size.cx = std::max(size.cx, reach.cx);
            size.cy = std::max(size.cy, reach.cy);
            along = startAlong;
            thickness = 0;
        }
    };

    for (size_t i = 0; i < m_arrBars.size(); ++i) {
        void* entry = m_arrBars[i];
        CControlBar* bar = GetDockedControlBar(static_cast<int>(i));
        if (bar) {
            bool placedWrap = false;
            if (bar->IsVisible()) {
                // A floating bar with dynamic size is laid out at its last used width; the others
                // follow the orientation in their style.
                DWORD mode;
                if ((bar->m_dwStyle & CBRS_SIZE_DYNAMIC) && (bar->m_dwStyle & CBRS_FLOATING))
                    mode = LM_HORZ | LM_MRUWIDTH;
                else if (bar->m_dwStyle & CBRS_ORIENT_HORZ)
                    mode = LM_HORZ | LM_HORZDOCK;
                else
                    mode = LM_VERTDOCK;
                // After the turn cx is the bar's length along the row and cy its thickness,
                // whichever way the dock bar runs.
                CSize barSize = Turn(bar->CalcDynamicLayout(-1, mode), horz);
                if (limitLength)
                    barSize.cx = std::min<LONG>(barSize.cx, endAlong - startAlong);
                CRect rect(CPoint(along, across), barSize);
                CRect oldWindow;
                bar->GetWindowRect(&oldWindow);
                ToClient(m_hWnd, oldWindow);
                const CRect old = Turn(oldWindow, horz);
                // Keeps gaps the user left: if the next free place is 100 and the bar stands at
                // 150, it stays at 150; if it stands at 60, it is pushed to 100. Floating bars are
                // packed without gaps.
                if (old.left > rect.left && !m_bFloating)
                    Offset(rect, old.left - rect.left, 0);
                if (rect.left + barSize.cx > endAlong - 2 && !m_bFloating) {
                    // A bar that would pass the end slides back, but not over the bar before it.
                    // With the end at 802 and a length of 200, a bar at 700 moves to 602 if the
                    // free place is 500, and stays at 700, partly out of view, if the free place
                    // is 700.
                    const int left = std::max<int>(endAlong - barSize.cx, along);
                    Offset(rect, left - rect.left, 0);
                }
                if (wrapped) {
                    // Second visit to a bar that was just given a new row: it goes to the row's
                    // start, whatever its old position was.
                    wrapped = false;
                    Offset(rect, startAlong - rect.left, 0);
                } else if (rect.left >= endAlong - 4 && i > 0 && m_arrBars[i - 1]) {
                    // Almost nothing of the bar would show, so a row end goes in before it. The
                    // test of the previous entry keeps a bar that already begins its row from
                    // being wrapped again and again.
                    m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(i), nullptr);
                    wrapped = true;
                    placedWrap = true;
                }
                if (!placedWrap) {
                    const CRect placed = Turn(rect, horz);
                    // Both rectangles are in this dock bar's client coordinates, so a bar already
                    // in place causes no window move and leaves its remembered position alone.
                    if (placed != oldWindow) {
                        if (!m_bLayoutQuery && !m_bFloating) {
                            // ToggleDocking uses this position to bring the bar back after it has
                            // floated, which is why neither queries nor floating layouts may
                            // overwrite it.
                            if (bar->m_pDockContext) {
                                bar->m_pDockContext->m_rectMRUDockPos = placed;
                            } else {
                                char text[64];
                                snprintf(text, sizeof(text), "FAULT: No dock context, bar=0x%08X\n",
                                         static_cast<unsigned>(reinterpret_cast<UINT_PTR>(bar)));
                                OutputDebugStringA(text);
                            }
                        }
                        // The call may return a different handle, or null on failure, so the
                        // result has to replace the old one. After a null the remaining bars are
                        // not moved in this pass.
                        if (dwp)
                            dwp = DeferWindowPos(dwp, bar->m_hWnd, nullptr, placed.left, placed.top,
                                                 Width(placed), Height(placed),
                                                 SWP_NOZORDER | SWP_NOACTIVATE);
                    }
                    // The next bar overlaps this one by 2, as rows do: a bar 100 long at -2 leaves
                    // the next place at 96.
                    along = rect.left + barSize.cx - 2;
                    thickness = std::max<int>(thickness, barSize.cy);
                }
            }
            if (placedWrap) {
                // The row end just put in: this bar comes round again as the next entry.
                endRow();
                continue;
            }
            // Done for hidden bars too, so that a pending show or hide takes effect in the same
            // batch. The bar may add to the batch, hence the handle is read back.
            AFX_SIZEPARENTPARAMS show{};
            show.hDWP = dwp;
            bar->RecalcDelayShow(&show);
            dwp = show.hDWP;
        } else if (!entry) {
            endRow();
        }
        // A bare id (a bar that is elsewhere now) takes no room.
    }
    if (dwp)
        EndDeferWindowPos(dwp);

    // Shrinking an empty rectangle by the borders gives a negative size, so left minus right is
    // the total border width: 2 on each side gives 4.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, horzArg);
    // Borders are added only to a direction that was not stretched, as the stretched one came
    // complete from the base class. A size of zero stays zero, so an empty dock bar takes no room.
    if ((!stretch || !horz) && size.cx != 0)
        size.cx += inside.left - inside.right;
    if ((!stretch || horz) && size.cy != 0)
        size.cy += inside.top - inside.bottom;
    if (GetDockedVisibleCount() > 0) {
        // The far strips after the bars' ends (their reach stops 2 short of them).
        size.cx += edges.right > 0 ? edges.right + 2 : 0;
        size.cy += edges.bottom > 0 ? edges.bottom + 2 : 0;
    }
    return size;
}

void CDockBar::DoPaint(CDC* dc) {
    CRect rect;
    GetClientRect(&rect);
    CBrush face;
    face.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    dc->FillRect(&rect, &face);
}

// ---- CMiniDockFrameWnd

IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

// The frame is a captioned popup owned by the site, made with no size; RecalcLayout sizes it and
// FloatControlBar positions and shows it.
BOOL CMiniDockFrameWnd::Create(CFrameWnd* site, DWORD barStyle) {
    m_pDockSite = site;
    if (!CreateEx(WS_EX_TOOLWINDOW, DockClass(), "", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  CRect(0, 0, 0, 0), site, 0))
        return FALSE;
    // The dock bar inside runs horizontally unless the style asks for vertical alone.
    const DWORD side = (barStyle & CBRS_ORIENT_HORZ) || !(barStyle & CBRS_ORIENT_VERT)
                           ? CBRS_ALIGN_TOP
                           : CBRS_ALIGN_LEFT;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | side, AFX_IDW_DOCKBAR_FLOAT)) {
        DestroyWindow();
        return FALSE;
    }
    m_wndDockBar.m_pDockSite = site;
    return TRUE;
}

// Works from the inside out: the bars give the dock bar its size, and the dock bar gives the frame
// its size. The frame's position is not touched.
void CMiniDockFrameWnd::RecalcLayout() {
    if (!m_hWnd)
        return;
    const BOOL horz = (m_wndDockBar.m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // In query mode the layout would only return a size and leave the bars unmoved.
    m_wndDockBar.m_bLayoutQuery = FALSE;
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, horz);
    Place(&m_wndDockBar, 0, 0, size.cx, size.cy, 0);
    // The frame round a client area of the bar's size, measured from the frame's style: a
    // frame made at no size has no client area to measure it by.
    CRect window(0, 0, size.cx, size.cy);
    CalcWindowRect(&window, adjustOutside);
    Place(this, 0, 0, Width(window), Height(window), SWP_NOMOVE);
}

// The base handler is not called, because the default answer to a close is to destroy the window,
// and with it this object.
void CMiniDockFrameWnd::OnClose() {
    // Closing a floating frame hides its bar; the frame stays for the bar's return.
    for (int i = 0; i < static_cast<int>(m_wndDockBar.m_arrBars.size()); ++i)
        if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(i))
            bar->ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

// The frame is made with new and frees itself when its window is gone, so a pointer to it must not
// be used after DestroyWindow.
void CMiniDockFrameWnd::PostNcDestroy() {
    delete this;
}

// ---- CFrameWnd's docking

void CFrameWnd::EnableDocking(DWORD dockStyle) {
    m_bDockingEnabled = TRUE;
    for (size_t i = 0; i < std::size(kDockBarIds); ++i) {
        // Sides not asked for are skipped, and so are those that already have a dock bar, so a
        // second call only adds the missing ones.
        if (!(dockStyle & kDockBarStyles[i] & CBRS_ALIGN_ANY) || GetControlBar(kDockBarIds[i]))
            continue;
        auto* dockBar = new CDockBar;
        // No pointer is kept here, so the object's life is tied to its window.
        dockBar->m_bAutoDelete = TRUE;
        if (!dockBar->Create(
                this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | kDockBarStyles[i],
                kDockBarIds[i])) {
            delete dockBar;
            AfxThrowResourceException();
        }
    }
}

// An id of 0 picks the first side, in the order top, bottom, left, right, that the bar's dock
// style allows and that has a dock bar. If none is found, or the id belongs to something else, the
// call below does nothing.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect) {
    if (!bar)
        return;
    CDockBar* dockBar = nullptr;
    if (dockBarId) {
        dockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(dockBarId));
    } else {
        for (size_t i = 0; i < std::size(kDockBarIds) && !dockBar; ++i)
            if (bar->m_dwDockStyle & kDockBarStyles[i] & CBRS_ALIGN_ANY)
                dockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(kDockBarIds[i]));
    }
    DockControlBar(bar, dockBar, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect) {
    if (!bar || !dockBar || !bar->m_hWnd)
        return;
    // Read first, because docking replaces the bar's m_pDockBar and the old one is still needed to
    // see whether its frame is now empty.
    CDockBar* old = bar->m_pDockBar;
    dockBar->DockControlBar(bar, rect);
    // Only the frame's own dock bars are remembered, so ToggleDocking has a side to return to.
    if (bar->m_pDockContext && !dockBar->m_bFloating)
        bar->m_pDockContext->m_uMRUDockID = static_cast<UINT>(dockBar->GetDlgCtrlID());
    // A floating frame that lost its last bar goes.
    if (old && old != dockBar && old->GetDockedCount() == 0)
        if (CMiniDockFrameWnd* mini = MiniFrameOf(old))
            mini->DestroyWindow();
    RecalcLayout();
}

// The point is the floating frame's top left corner on the screen. A bar that already floats with
// the same orientation keeps its frame, which is moved along with any other bars in it; otherwise
// the bar gets a new frame.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style) {
    if (!bar || !bar->m_hWnd)
        return;
    const DWORD side = (style & CBRS_ORIENT_HORZ) || !(style & CBRS_ORIENT_VERT) ? CBRS_ALIGN_TOP
                                                                                 : CBRS_ALIGN_LEFT;
    CDockBar* old = bar->m_pDockBar;
    CMiniDockFrameWnd* mini = MiniFrameOf(old);
    if (!mini || (old->m_dwStyle & CBRS_ALIGN_ANY) != side) {
        CMiniDockFrameWnd* fresh = new CMiniDockFrameWnd;
        if (!fresh->Create(this, side)) {
            delete fresh;
            return;
        }
        // Takes the bar out of its old dock bar too, leaving its id there if that was at a frame
        // side. Only after this can the old floating frame be found empty.
        fresh->m_wndDockBar.DockControlBar(bar);
        if (mini && old->GetDockedCount() == 0)
            mini->DestroyWindow();
        mini = fresh;
    }
    // Size first, then position, then show, so the frame does not appear at a wrong place or size.
    mini->RecalcLayout();
    Place(mini, point.x, point.y, 0, 0, SWP_NOSIZE);
    // Tests the bar's own style bit, since the frame around it may still be hidden. A hidden bar
    // thus does not bring up an empty frame, and showing takes no activation.
    if (bar->GetStyle() & WS_VISIBLE)
        mini->ShowWindow(SW_SHOWNA);
    // Remembered for ToggleDocking, which floats the bar here again.
    if (bar->m_pDockContext) {
        bar->m_pDockContext->m_ptMRUFloatPos = point;
        bar->m_pDockContext->m_dwMRUFloatStyle =
            (bar->m_dwStyle & ~CBRS_ALIGN_ANY & ~CBRS_FLOATING) | side;
    }
    RecalcLayout();
}

// Any former contents of the state are deleted first, and the state then owns the new entries. The
// screen size is saved with them so that positions can be scaled on another display.
void CFrameWnd::GetDockState(CDockState& state) const {
    state.Clear();
    state.SetScreenSize(CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    for (CControlBar* bar : m_listControlBars) {
        if (!bar->m_hWnd)
            continue;
        auto* info = new CControlBarInfo;
        info->m_pBar = bar;
        info->m_nBarID = static_cast<UINT>(bar->GetDlgCtrlID());
        info->m_bVisible = bar->IsVisible();
        info->m_bDockBar = bar->IsDockBar();
        info->m_nMRUWidth = static_cast<UINT>(bar->m_nMRUWidth);
        // A floating bar is saved by its frame's screen position, a docked one by its own position
        // inside the dock bar. SetDockState relies on this difference.
        if (CDockBar* dockBar = bar->m_pDockBar) {
            CRect rect;
            if (CMiniDockFrameWnd* mini = MiniFrameOf(dockBar)) {
                mini->GetWindowRect(&rect);
                info->m_bFloating = TRUE;
                info->m_bHorz = (bar->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
            } else {
                bar->GetWindowRect(&rect);
                ToClient(dockBar->m_hWnd, rect);
            }
            info->m_pointPos = TopLeft(rect);
        }
        if (CDockContext* context = bar->m_pDockContext) {
            info->m_bDocking = TRUE;
            info->m_uMRUDockID = context->m_uMRUDockID;
            info->m_rectMRUDockPos = context->m_rectMRUDockPos;
            info->m_dwMRUFloatStyle = context->m_dwMRUFloatStyle;
            info->m_ptMRUFloatPos = context->m_ptMRUFloatPos;
        }
        if (auto* dockBar = DYNAMIC_DOWNCAST(CDockBar, bar)) {
            // Rows are saved as ids with 0 for a row end, so [null, bar 100, null] becomes 0, 100,
            // 0. A docked bar and a place held for one are written alike; the bar's own entry
            // tells whether it floats.
            for (size_t i = 0; i < dockBar->m_arrBars.size(); ++i) {
                void* entry = dockBar->m_arrBars[i];
                if (!entry)
                    info->m_arrBarID.push_back(0);
                else if (CDockBar::IsBarId(entry))
                    info->m_arrBarID.push_back(
                        static_cast<UINT>(reinterpret_cast<UINT_PTR>(entry)));
                else
                    info->m_arrBarID.push_back(
                        static_cast<UINT>(static_cast<CControlBar*>(entry)->GetDlgCtrlID()));
            }
        }
        state.m_arrBarInfo.push_back(info);
    }
}

// Works in two passes: the first rebuilds each dock bar's list of rows, the second restores each
// bar's position, remembered places and visibility.
void CFrameWnd::SetDockState(const CDockState& state) {
    // Zero marks a row end in the saved rows, so it must not be looked up as a bar.
    auto barOf = [this](UINT id) -> CControlBar* { return id ? GetControlBar(id) : nullptr; };
    // The dock bars' rows first, so that each bar lands in its saved place.
    for (const CControlBarInfo* info : state.m_arrBarInfo) {
        auto* dockBar = DYNAMIC_DOWNCAST(CDockBar, barOf(info->m_nBarID));
        if (!dockBar || info->m_arrBarID.empty())
            continue;
        std::vector<void*> rows;
        std::vector<CControlBar*> moved;
        for (UINT id : info->m_arrBarID) {
            CControlBar* bar = barOf(id);
            if (!id) {
                rows.push_back(nullptr);
            } else if (bar && !bar->IsDockBar() &&
                       std::find(rows.begin(), rows.end(), bar) == rows.end()) {
                rows.push_back(bar);
                moved.push_back(bar);
            } else {
                // An id with no matching bar, or one already used in these rows, is kept as a held
                // place.
                rows.push_back(CDockBar::BarIdEntry(id));
            }
        }
        // Collected before the list is replaced below, or these bars would drop out of it.
        std::vector<CControlBar*> left;
        for (int i = 0; i < static_cast<int>(dockBar->m_arrBars.size()); ++i)
            if (CControlBar* bar = dockBar->GetDockedControlBar(i);
                bar && std::find(moved.begin(), moved.end(), bar) == moved.end())
                left.push_back(bar);
        for (CControlBar* bar : moved) {
            CDockBar* old = bar->m_pDockBar;
            if (old && old != dockBar) {
                old->RemoveControlBar(bar);
                if (old->GetDockedCount() == 0)
                    if (CMiniDockFrameWnd* mini = MiniFrameOf(old))
                        mini->DestroyWindow();
            }
            user::Reparent(bar->m_hWnd, dockBar->m_hWnd);
            bar->m_pDockBar = dockBar;
            bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) |
                             (dockBar->m_dwStyle & CBRS_ALIGN_ANY);
        }
        dockBar->m_arrBars = std::move(rows);
        // LayoutBars counts a row only when it meets its end, so the list must close with one.
        if (dockBar->m_arrBars.empty() || dockBar->m_arrBars.back())
            dockBar->m_arrBars.push_back(nullptr);
        // Bars the state does not place here stay, on rows of their own.
        for (CControlBar* bar : left) {
            dockBar->m_arrBars.push_back(bar);
            dockBar->m_arrBars.push_back(nullptr);
        }
    }
    for (const CControlBarInfo* info : state.m_arrBarInfo) {
        CControlBar* bar = barOf(info->m_nBarID);
        if (!bar)
            continue;
        bar->m_nMRUWidth = static_cast<int>(info->m_nMRUWidth);
        if (info->m_bDocking && bar->m_pDockContext) {
            CDockContext* context = bar->m_pDockContext;
            context->m_uMRUDockID = info->m_uMRUDockID;
            context->m_rectMRUDockPos = info->m_rectMRUDockPos;
            context->m_dwMRUFloatStyle = info->m_dwMRUFloatStyle;
            context->m_ptMRUFloatPos = info->m_ptMRUFloatPos;
        }
        if (info->m_bFloating && !bar->IsDockBar()) {
            // Has to come before FloatControlBar, which shows the frame only if the bar itself is
            // visible.
            bar->ShowWindow(info->m_bVisible ? SW_SHOWNA : SW_HIDE);
            FloatControlBar(bar, info->m_pointPos,
                            info->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
            // The frame is looked up again because floating may have made a new one, and a reused
            // frame may still be on show.
            if (CMiniDockFrameWnd* mini = MiniFrameOf(bar->m_pDockBar); mini && !info->m_bVisible)
                mini->ShowWindow(SW_HIDE);
            continue;
        }
        // LayoutBars does not pull a docked bar back toward the row's start, so putting it at its
        // saved place first brings back the gaps. (-1, -1) means that no position was saved.
        if (bar->m_pDockBar && !bar->m_pDockBar->m_bFloating && info->m_pointPos != CPoint(-1, -1))
            Place(bar, info->m_pointPos.x, info->m_pointPos.y, 0, 0, SWP_NOSIZE);
        bar->DelayShow(info->m_bVisible);
    }
    // Lays out the rebuilt rows and applies the shows and hides put off by DelayShow.
    RecalcLayout();
}

// ---- CDockContext

CDockContext::CDockContext(CControlBar* bar) : m_pBar(bar), m_pDockSite(bar->m_pDockSite) {}

CDockContext::~CDockContext() = default;

// Only the pointer, in screen coordinates, decides; the rectangle is not used. A dock bar must be
// visible and on a side the bar allows, and where two areas overlap the earlier one in kDockBarIds
// wins.
CDockBar* CDockContext::FindDockBar(const CRect&, CPoint point) const {
    CFrameWnd* site = m_pBar->m_pDockSite;
    if (!site)
        return nullptr;
    for (UINT id : kDockBarIds) {
        auto* dockBar = DYNAMIC_DOWNCAST(CDockBar, site->GetControlBar(id));
        if (!dockBar || dockBar->m_bFloating || !(dockBar->GetStyle() & WS_VISIBLE) ||
            !(dockBar->m_dwStyle & m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY))
            continue;
        CRect rect;
        dockBar->GetWindowRect(&rect);
        // The area widens only across the rows: an empty top dock bar at y = 100 accepts 92 to
        // 107, but no x beyond its own ends.
        if (dockBar->m_dwStyle & CBRS_ORIENT_HORZ) {
            rect.top -= kDockSlop;
            rect.bottom += kDockSlop;
        } else {
            rect.left -= kDockSlop;
            rect.right += kDockSlop;
        }
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
            point.y < rect.bottom)
            return dockBar;
    }
    return nullptr;
}

// Drawing toggles the outline, so the caller must pass exactly the rectangle it drew last, before
// changing it.
void CDockContext::DrawFeedback(const CRect& rect) {
    CFrameWnd* site = m_pBar->m_pDockSite;
    if (!site || !site->m_hWnd)
        return;
    // The outline lies over the frame's bars and views, so it is drawn with a context that
    // does not leave them out and shows on the display at once; a second drawing takes it away.
    HDC dc = ::GetDCEx(site->m_hWnd, nullptr, DCX_CACHE);
    if (!dc)
        return;
    CRect local(rect);
    ToClient(site->m_hWnd, local);
    ::DrawFocusRect(dc, &local);
    ::ReleaseDC(site->m_hWnd, dc);
}

// Runs its own input loop and returns when the drag is over. The point is where the drag began, in
// screen coordinates, and nothing is docked or floated until the loop has ended.
void CDockContext::StartDrag(CPoint point) {
    CFrameWnd* site = m_pBar->m_pDockSite;
    if (!site || !m_pBar->m_hWnd)
        return;
    CRect start;
    m_pBar->GetWindowRect(&start);
    CRect rect = start;
    bool moved = false;
    bool drawn = false;
    bool drop = false;
    CDockBar* target = nullptr;
    LOCAL_LOOP_REQUEST request{LocalLoopKind::Drag, m_pBar->m_hWnd};
    ::SetCapture(m_pBar->m_hWnd);
    for (;;) {
        MSG msg{};
        INT_PTR answer = 0;
        const user::LoopStep step = user::NextLoopInput(request, &msg, &answer);
        if (step == user::LoopStep::Cancelled)
            break;
        if (step == user::LoopStep::Answer) {
            // An answer that ends the loop from outside drops the bar where the last mouse message
            // left it, provided the pointer had moved.
            drop = answer != 0 && moved;
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            const CPoint at(msg.pt);
            // The old outline must go before rect changes, or it would stay on the screen.
            if (drawn)
                DrawFeedback(rect);
            drawn = false;
            rect = start;
            // Measured from the start each time, not from the last step: a drag from (50, 50) to
            // (80, 40) moves the bar's starting rectangle by (30, -10).
            Offset(rect, at.x - point.x, at.y - point.y);
            // Stays set once the pointer has left its start, so a plain click moves nothing, while
            // a drag that returns to its start still counts.
            moved = moved || at != point;
            // Holding Ctrl suppresses docking, so the bar floats even over a dock bar.
            target = (GetKeyState(VK_CONTROL) < 0) ? nullptr : FindDockBar(rect, at);
            if (msg.message == WM_LBUTTONUP) {
                drop = moved;
                break;
            }
            DrawFeedback(rect);
            drawn = true;
        } else if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
                   msg.message == WM_RBUTTONDOWN) {
            break;
        }
    }
    // Needed when the loop ended by a cancel, an answer, Escape or the right button; on a button
    // release the outline is already gone.
    if (drawn)
        DrawFeedback(rect);
    ::ReleaseCapture();
    if (!drop)
        return;
    // Without a target the bar floats if it may; if floating is disabled it stays where it was.
    if (target) {
        site->DockControlBar(m_pBar, target, &rect);
    } else if (m_bEnableFloat) {
        const DWORD side =
            (m_pBar->m_dwStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
        site->FloatControlBar(m_pBar, TopLeft(rect), side);
    }
}

// A floating bar returns to its last dock bar and position. Lacking a position it takes the place
// its id holds or a new row, and lacking the dock bar it takes the first side it allows. A docked
// bar goes to its last floating point.
void CDockContext::ToggleDocking() {
    CFrameWnd* site = m_pBar->m_pDockSite;
    if (!site || !m_pBar->m_pDockBar)
        return;
    if (m_pBar->m_pDockBar->m_bFloating) {
        auto* dockBar =
            m_uMRUDockID ? DYNAMIC_DOWNCAST(CDockBar, site->GetControlBar(m_uMRUDockID)) : nullptr;
        if (dockBar && Width(m_rectMRUDockPos) > 0 && Height(m_rectMRUDockPos) > 0) {
            CRect rect = m_rectMRUDockPos;
            // The remembered rectangle is in the dock bar's client coordinates, while
            // DockControlBar expects screen coordinates.
            ToScreen(dockBar->m_hWnd, rect);
            site->DockControlBar(m_pBar, dockBar, &rect);
        } else if (dockBar) {
            site->DockControlBar(m_pBar, dockBar);
        } else {
            site->DockControlBar(m_pBar, static_cast<UINT>(0));
        }
    } else if (m_bEnableFloat) {
        site->FloatControlBar(m_pBar, m_ptMRUFloatPos,
                              m_dwMRUFloatStyle ? m_dwMRUFloatStyle : DWORD(CBRS_ALIGN_TOP));
    }
}

// ---- Dock states

CControlBarInfo::CControlBarInfo() = default;

CDockState::CDockState() = default;

CDockState::~CDockState() {
    Clear();
}

// The state owns its entries, so pointers taken from m_arrBarInfo are dead after this. It runs
// from the destructor and before GetDockState fills the state again.
void CDockState::Clear() {
    for (CControlBarInfo* info : m_arrBarInfo)
        delete info;
    m_arrBarInfo.clear();
}

// Converts from the saved screen size to the present one: x = 640 saved at a width of 1280 becomes
// 960 at 1920. A saved size that is zero or negative leaves the point as it is, which also rules
// out a division by zero.
CPoint CDockState::ScalePoint(CPoint point) const {
    const CSize now(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (m_sizeScreen.cx <= 0 || m_sizeScreen.cy <= 0 || now == m_sizeScreen)
        return point;
    // (-1, -1) is the default place, not a position.
    if (point == CPoint(-1, -1))
        return point;
    return CPoint(Scale(point.x, now.cx, m_sizeScreen.cx), Scale(point.y, now.cy, m_sizeScreen.cy));
}

// The corners are scaled separately, so the size follows the screen as well: (100, 50, 300, 80)
// saved at 1000 by 500 becomes (200, 100, 600, 160) at 2000 by 1000.
CRect CDockState::ScaleRect(const CRect& rect) const {
    const CPoint topLeft = ScalePoint(CPoint(rect.left, rect.top));
    const CPoint bottomRight = ScalePoint(CPoint(rect.right, rect.bottom));
    return CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}
