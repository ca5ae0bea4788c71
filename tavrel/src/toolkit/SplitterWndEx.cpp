/*
 * Implements a window that divides its client area into a grid of panes, with draggable bars,
 * optional split boxes and scroll bars shared along rows and columns. Panes and scroll bars are
 * child windows found by control id, and one size record per row and column holds the wanted,
 * minimum and current size. RecalcLayout turns those records into window positions, and painting,
 * hit testing and tracking read the result. A mouse or keyboard drag runs from StartTracking
 * through pointer moves to StopTracking, which changes the records or the grid and lays out again.
 * A Create function must come first, because it allocates the records.
 */
#include "tavrel/SplitterWndEx.h"

#include <algorithm>
#include <climits>
#include <new>

#include "platform/MessageQueue.h"
#include "platform/CriticalSection.h"
#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/Keyboard.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/SystemInfo.h"

#include "Rects.h"

// The run-time class is also what DeferClientPos tests to recognise a splitter nested in a pane,
// which gets a rectangle widened by the border metrics.
IMPLEMENT_DYNAMIC(CSplitterWndEx, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWndEx, CWnd)
ON_MESSAGE(WM_NCCREATE, &CSplitterWndEx::OnNcCreateMessage)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(0x007E /* WM_DISPLAYCHANGE */, &CSplitterWndEx::OnDisplayChange)
ON_MESSAGE(0x001A /* WM_SETTINGCHANGE */, &CSplitterWndEx::OnDisplayChange)
ON_WM_DESTROY()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_CANCELMODE()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_HSCROLL, &CSplitterWndEx::OnHScrollMessage)
ON_MESSAGE(WM_VSCROLL, &CSplitterWndEx::OnVScrollMessage)
ON_WM_MOUSEWHEEL()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

namespace {

// Sixteen lines leave at most fifteen bars, which is what the hit code ranges hold: 101 to 115,
// 201 to 215, and 15 * 15 = 225 codes from 301 to 525 for the crossings. IsChildPane also decodes
// pane ids with a stride of 16, so raising this limit means changing all of these together.
constexpr int kMaxGrid = 16;
// The corner box starts out disabled. RecalcLayout enables it, and turns it into a grip, while
// there is a window that it can resize.
constexpr DWORD kSizeBoxStyle = WS_DISABLED | SBS_SIZEBOX;
// Compared after the low four bits of the command are masked off, because Windows uses those bits
// internally in WM_SYSCOMMAND.
constexpr UINT kSizeCommand = 0xF000;
constexpr DWORD kMaximized = 0x01000000;
constexpr DWORD kMinimized = 0x20000000;
constexpr UINT kSizeMinimized = 1;
constexpr UINT kHitClient = 1;

// The process's window class and the lock of the cursor that all splitters share.
struct SplitterProcess {
    LPCSTR className = nullptr;
    // Guards the three cursor fields below, which SetSplitCursor reads and replaces together.
    CRITICAL_SECTION cursorLock;
    HCURSOR cursor = nullptr;   // the cursor shown for the cached id
    UINT cursorId = 0;          // the resource id it was loaded for
    bool cursorIsSystem = true; // a system cursor is never destroyed
};

// Set up on the first call; the language runs the initialiser of a local static once, even if
// several threads arrive together. The constructor calls this, so the window class and the colour
// and metric cache are ready before any splitter creates its window or lays itself out.
SplitterProcess& Process() {
    static SplitterProcess* process = [] {
        auto* p = new SplitterProcess; // lives as long as the process, like the class
        // Without CS_DBLCLKS Windows would send no double-click messages, and OnLButtonDblClk
        // would never run.
        p->className = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
        InitializeCriticalSection(&p->cursorLock);
        UpdateSysColourMetricCache();
        return p;
    }();
    return *process;
}

bool NewUI() {
    return SysInfo().IsNewWindowsUI() != FALSE;
}

// Row hits carry the v names: the bar or box lies between rows and moves up and down. The h names
// belong to columns in the same way, which is easy to read the wrong way round.
bool IsRowHit(int hit) {
    return hit == CSplitterWndEx::vSplitterBox || (hit >= 101 && hit <= 115);
}
bool IsColumnHit(int hit) {
    return hit == CSplitterWndEx::hSplitterBox || (hit >= 201 && hit <= 215);
}
// The crossing of row bar r and column bar c has the code splitterIntersection1 + 15 * r + c, so
// the last one is 301 + 15 * 14 + 14 = 525.
bool IsIntersectionHit(int hit) {
    return hit >= 301 && hit <= 525;
}

CRect Deflated(RECT r, int x, int y) {
    return CRect(r.left + x, r.top + y, r.right - x, r.bottom - y);
}

// Creates and deletes its own brush on each call, so no GDI object outlives the drawing and the
// brush selected into the context stays as it was.
void FillSolid(CDC* dc, int x, int y, int cx, int cy, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{x, y, x + cx, y + cy};
    ::FillRect(dc->m_hDC, &r, brush);
    DeleteObject(brush);
}

// Top and left edges in one colour, bottom and right in the other, one pixel wide.
void Frame3d(CDC* dc, const CRect& r, COLORREF topLeft, COLORREF bottomRight) {
    int cx = r.right - r.left;
    int cy = r.bottom - r.top;
    // The light edges stop one pixel short, so the top right and bottom left corners belong to the
    // dark edges drawn after them.
    FillSolid(dc, r.left, r.top, cx - 1, 1, topLeft);
    FillSolid(dc, r.left, r.top, 1, cy - 1, topLeft);
    FillSolid(dc, r.right - 1, r.top, 1, cy, bottomRight);
    FillSolid(dc, r.left, r.bottom - 1, cx, 1, bottomRight);
}

} // namespace

// ---- Construction and creation

CSplitterWndEx::CSplitterWndEx() {
    Process();
    bool newUI = NewUI();
    // A gap between two panes is the bar plus a border share on both sides: 4 + 2 * 1 = 6 in the
    // classic look, 7 + 2 * 0 = 7 in the new one. DrawAllSplitBars steps by bar and shares while
    // RecalcLayout steps by the gap, so the three values must be changed together or the bars
    // drift away from the panes.
    m_cxSplitter = m_cySplitter = newUI ? 7 : 4;
    m_cxBorderShare = m_cyBorderShare = newUI ? 0 : 1;
    m_cxSplitterGap = m_cySplitterGap = newUI ? 7 : 6;
    m_cxBorder = m_cyBorder = newUI ? 2 : 0;
}

// The window has to go here and not in the base destructor: while this body runs the object is
// still a CSplitterWndEx, so OnDestroy is reached and the records are still there for it.
CSplitterWndEx::~CSplitterWndEx() {
    if (m_hWnd)
        DestroyWindow();
}

// Creates the dynamic kind: one pane to begin with, which the user can split up to the given
// maximum. The view class is kept in m_pDynamicViewClass because SplitAlong creates the later
// panes from it, long after the context has gone.
BOOL CSplitterWndEx::Create(CWnd* parent, int maxRows, int maxColumns, SIZE minimum,
                            CCreateContext* context, DWORD style, UINT id) {
    if (!context || maxRows < 1 || maxRows > kMaxGrid || maxColumns < 1 || maxColumns > kMaxGrid)
        return FALSE;
    m_nMaxRows = maxRows;
    m_nMaxCols = maxColumns;
    m_nRows = m_nCols = 1;
    // The grid sizes are set before this call, since CreateCommon allocates one record for each
    // possible line and creates one scroll bar for each present line.
    if (!CreateCommon(parent, minimum, style, id))
        return FALSE;
    m_pDynamicViewClass = context->m_pNewViewClass;
    if (!CreateView(0, 0, m_pDynamicViewClass, minimum, context)) {
        DestroyWindow();
        return FALSE;
    }
    m_pColInfo[0].nIdealSize = minimum.cx;
    m_pRowInfo[0].nIdealSize = minimum.cy;
    return TRUE;
}

// The grid is complete from the start, and because the maximum equals the count, no split boxes
// are offered and SplitAlong refuses. No panes are created here: the caller fills each cell, with
// CreateView for example.
BOOL CSplitterWndEx::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id) {
    if (rows < 1 || rows > kMaxGrid || columns < 1 || columns > kMaxGrid)
        return FALSE;
    m_nRows = m_nMaxRows = rows;
    m_nCols = m_nMaxCols = columns;
    return CreateCommon(parent, CSize(0, 0), style, id);
}

// Starts with any number of lines from zero up to the maximum and grows or shrinks through the
// Extend functions. The records are allocated for the maximum, so a later insertion never has to
// reallocate them.
BOOL CSplitterWndEx::CreateStaticExtendable(CWnd* parent, int rows, int columns, int maxRows,
                                            int maxColumns, DWORD style, UINT id) {
    if (maxRows < 1 || maxRows > kMaxGrid || maxColumns < 1 || maxColumns > kMaxGrid || rows < 0 ||
        rows > maxRows || columns < 0 || columns > maxColumns)
        return FALSE;
    m_nRows = rows;
    m_nCols = columns;
    m_nMaxRows = maxRows;
    m_nMaxCols = maxColumns;
    return CreateCommon(parent, CSize(0, 0), style, id);
}

// The shared part of the three Create functions. Window first, then records, then scroll bars:
// messages sent during creation may arrive while there are no records yet, which is why
// RecalcLayout and the drawing test for null. A failure after the window exists destroys it again,
// and OnDestroy then resets the counts to zero.
BOOL CSplitterWndEx::CreateCommon(CWnd* parent, SIZE minimum, DWORD style, UINT id) {
    m_bPercentageMode = FALSE;
    // The scroll bars are child controls placed by RecalcLayout. Leaving these bits in would give
    // the window bars of its own as well; the full style goes to SetScrollStyle further down.
    DWORD createStyle = style & ~(WS_HSCROLL | WS_VSCROLL);
    if (NewUI())
        createStyle &= ~WS_BORDER;
    if (!CreateEx(0, Process().className, nullptr, createStyle, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    try {
        m_pColInfo = std::make_unique<SPLITTER_ROWCOL[]>(static_cast<size_t>(m_nMaxCols));
        m_pRowInfo = std::make_unique<SPLITTER_ROWCOL[]>(static_cast<size_t>(m_nMaxRows));
        for (int c = 0; c < m_nMaxCols; ++c)
            m_pColInfo[c] = SPLITTER_ROWCOL{minimum.cx, minimum.cx, -1, -1};
        for (int r = 0; r < m_nMaxRows; ++r)
            m_pRowInfo[r] = SPLITTER_ROWCOL{minimum.cy, minimum.cy, -1, -1};
        SetScrollStyle(style);
    } catch (CException* e) {
        e->Delete();
        DestroyWindow();
        return FALSE;
    } catch (const std::bad_alloc&) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Creates the pane for one cell and records its size as the ideal of both its row and its column.
// The bounds are the maximum grid, not the present count. The pane's control id encodes the cell,
// and that id is how GetPane finds it later.
BOOL CSplitterWndEx::CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE initial,
                                CCreateContext* context) {
    if (row < 0 || row >= m_nMaxRows || column < 0 || column >= m_nMaxCols || !m_pRowInfo)
        return FALSE;
    m_pColInfo[column].nIdealSize = initial.cx;
    m_pRowInfo[row].nIdealSize = initial.cy;

    CCreateContext made;
    bool sendInitialUpdate = false;
    // A pane made by splitting has no context from outside. It then takes the document and
    // template of the active view, so both show the same document, and gets WM_INITIALUPDATE here.
    // When the caller passes a context, the initial update is left to the caller.
    if (!context) {
        if (CView* last = DYNAMIC_DOWNCAST(CView, GetActivePane())) {
            made.m_pLastView = last;
            made.m_pCurrentDoc = last->GetDocument();
            if (made.m_pCurrentDoc)
                made.m_pNewDocTemplate = made.m_pCurrentDoc->GetDocTemplate();
        }
        context = &made;
        sendInitialUpdate = true;
    }
    CObject* object = viewClass ? viewClass->CreateObject() : nullptr;
    // A class that is not a window is deleted as a plain object; a null class or a failed creation
    // gives null here too, and deleting null does nothing.
    CWnd* pane = DYNAMIC_DOWNCAST(CWnd, object);
    if (!pane) {
        delete object;
        return FALSE;
    }
    DWORD style = WS_CHILD | WS_VISIBLE | (NewUI() ? 0 : WS_BORDER);
    CRect rect(0, 0, initial.cx, initial.cy);
    UINT id = static_cast<UINT>(IdFromRowCol(row, column));
    // The two branches differ in ownership: after a failed Create a view must not be deleted
    // again, while another kind of window is still ours to delete.
    if (CView* view = DYNAMIC_DOWNCAST(CView, pane)) {
        if (!view->Create(nullptr, nullptr, style, rect, this, id, context))
            return FALSE; // the view is gone with its window
    } else if (!pane->CreateEx(0, nullptr, nullptr, style, rect, this, id, context)) {
        delete pane;
        return FALSE;
    }
    if (sendInitialUpdate)
        ::SendMessageA(pane->m_hWnd, WM_INITIALUPDATE, 0, 0);
    return TRUE;
}

// The size of one pixel is a placeholder, as the real position comes from the next RecalcLayout.
// The bar gets no object of its own; it is looked up by its id when it is needed.
BOOL CSplitterWndEx::CreateScrollBarCtrl(DWORD style, UINT id) {
    HWND bar = ::CreateWindowExA(0, "SCROLLBAR", nullptr, style | WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                 m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                 nullptr, nullptr);
    return bar ? TRUE : FALSE;
}

// Activation moves on before the window is destroyed, so that the frame is not left with a
// destroyed view as its active one. In a grid of one pane ActivateNext comes back to the same
// pane. A cell without a pane is ignored.
void CSplitterWndEx::DeleteView(int row, int column) {
    CWnd* pane = GetPane(row, column);
    if (!pane)
        return;
    HWND window = pane->m_hWnd;
    CWnd* active = GetActivePane();
    if (active && active->m_hWnd == window)
        ActivateNext(FALSE);
    ::DestroyWindow(window);
}

// ---- Panes and records

CWnd* CSplitterWndEx::GetPane(int row, int column) const {
    if (!m_hWnd)
        return nullptr;
    return CWnd::FromHandle(::GetDlgItem(m_hWnd, IdFromRowCol(row, column)));
}

// Decodes the control id of a direct child: with the id AFX_IDW_PANE_FIRST + 35 the row is 35 / 16
// = 2 and the column 35 % 16 = 3. Ids from the first scroll bar on are not panes. Row and column
// may be null; on failure those given are set to -1.
BOOL CSplitterWndEx::IsChildPane(CWnd* window, int* row, int* column) const {
    if (window && m_hWnd && ::IsWindow(window->m_hWnd) && ::GetParent(window->m_hWnd) == m_hWnd) {
        int id = window->GetDlgCtrlID();
        const int first = static_cast<int>(AFX_IDW_PANE_FIRST);
        if (id >= first && id < AFX_IDW_HSCROLL_FIRST) {
            if (row)
                *row = (id - first) / 16;
            if (column)
                *column = (id - first) % 16;
            return TRUE;
        }
    }
    if (row)
        *row = -1;
    if (column)
        *column = -1;
    return FALSE;
}

// The point carries a cell and not a position: x is the row and y the column. A window that is not
// a pane gives (-1, -1).
CPoint CSplitterWndEx::GetPanePosition(CWnd* window) const {
    if (window && window->m_hWnd)
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nCols; ++c)
                if (CWnd* pane = GetPane(r, c); pane && pane->m_hWnd == window->m_hWnd)
                    return CPoint(r, c);
    return CPoint(-1, -1);
}

namespace {

// An index outside the grid leaves the three results untouched, so a caller should give them
// values beforehand.
void ReadRecord(const SPLITTER_ROWCOL* info, int max, int index, int& current, int& minimum,
                int& percentage) {
    if (!info || index < 0 || index >= max)
        return;
    current = info[index].nCurSize;
    minimum = info[index].nMinSize;
    percentage = info[index].nPercentage;
}

// Writes the ideal and not the current size, so nothing moves until the next RecalcLayout.
void WriteRecord(SPLITTER_ROWCOL* info, int max, int index, int ideal, int minimum,
                 int percentage) {
    if (!info || index < 0 || index >= max)
        return;
    info[index].nIdealSize = ideal;
    info[index].nMinSize = minimum;
    info[index].nPercentage = percentage;
}

} // namespace

void CSplitterWndEx::GetRowInfo(int row, int& current, int& minimum, int& percentage) const {
    ReadRecord(m_pRowInfo.get(), m_nMaxRows, row, current, minimum, percentage);
}

void CSplitterWndEx::SetRowInfo(int row, int ideal, int minimum, int percentage) {
    WriteRecord(m_pRowInfo.get(), m_nMaxRows, row, ideal, minimum, percentage);
}

void CSplitterWndEx::GetColumnInfo(int column, int& current, int& minimum, int& percentage) const {
    ReadRecord(m_pColInfo.get(), m_nMaxCols, column, current, minimum, percentage);
}

void CSplitterWndEx::SetColumnInfo(int column, int ideal, int minimum, int percentage) {
    WriteRecord(m_pColInfo.get(), m_nMaxCols, column, ideal, minimum, percentage);
}

DWORD CSplitterWndEx::GetScrollStyle() const {
    return (m_bHasHScroll ? WS_HSCROLL : 0) | (m_bHasVScroll ? WS_VSCROLL : 0);
}

// Creates missing bars and hides unwanted ones instead of destroying them, so switching back is
// cheap. A bar that cannot be created raises a resource exception, which CreateCommon catches;
// other callers have to expect it. The bars are not placed here, so RecalcLayout must follow.
void CSplitterWndEx::SetScrollStyle(DWORD style) {
    if ((style & (WS_HSCROLL | WS_VSCROLL)) == GetScrollStyle())
        return;
    m_bHasHScroll = (style & WS_HSCROLL) ? TRUE : FALSE;
    m_bHasVScroll = (style & WS_VSCROLL) ? TRUE : FALSE;
    auto showBar = [this](int id, DWORD barStyle, BOOL show) {
        HWND bar = ::GetDlgItem(m_hWnd, id);
        if (!bar && show) {
            if (!CreateScrollBarCtrl(barStyle, static_cast<UINT>(id)))
                AfxThrowResourceException();
            bar = ::GetDlgItem(m_hWnd, id);
        }
        if (bar)
            ::ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
    };
    for (int c = 0; c < m_nCols; ++c)
        showBar(AFX_IDW_HSCROLL_FIRST + c, SBS_HORZ, m_bHasHScroll);
    for (int r = 0; r < m_nRows; ++r)
        showBar(AFX_IDW_VSCROLL_FIRST + r, SBS_VERT, m_bHasVScroll);
    // The corner box makes sense only where two bars meet. It is destroyed, not hidden, when one
    // of them goes.
    if (m_bHasHScroll && m_bHasVScroll) {
        showBar(AFX_IDW_SIZE_BOX, kSizeBoxStyle, TRUE);
    } else if (HWND box = ::GetDlgItem(m_hWnd, AFX_IDW_SIZE_BOX)) {
        ::DestroyWindow(box);
    }
}

// ---- Layout

void CSplitterWndEx::LayoutRowCol(SPLITTER_ROWCOL* info, int count, int size, int gap,
                                  BOOL percentage, int borderX, int borderY) {
    if (!info || count < 1)
        return;
    // A window smaller than its own borders and bars gives a negative size, which counts as no
    // room.
    const int available = std::max(size, 0);
    for (int i = 0; i < count - 1; ++i) {
        SPLITTER_ROWCOL& r = info[i];
        // In percentage mode a line with a percentage has its ideal worked out afresh on each
        // layout: 30 percent of 500 is 150. A negative percentage means that none is set, and the
        // ideal stays.
        if (percentage && r.nPercentage >= 0)
            r.nIdealSize = MulDiv(available, r.nPercentage, 100);
        // A line below its minimum collapses. The zero is written to the ideal itself, so without
        // percentages the line stays collapsed when the window grows again, until something sets a
        // new ideal.
        if (r.nIdealSize < r.nMinSize)
            r.nIdealSize = 0;
        r.nCurSize = r.nIdealSize;
    }
    // The last line has no wish of its own: the huge value makes the pass below hand it whatever
    // is left. With 300 available, a gap of 7 and a first ideal of 100, the first line gets 100,
    // the gap leaves 193, and the last line gets 193.
    info[count - 1].nCurSize = INT_MAX;

    int rest = available;
    for (int i = 0; i < count; ++i) {
        SPLITTER_ROWCOL& r = info[i];
        // The room is used up, so the remaining lines are hidden. Their ideals are kept, and they
        // return once there is space.
        if (rest == 0) {
            r.nCurSize = 0;
            continue;
        }
        // Too little is left for this line's minimum, so it is hidden and the line before it takes
        // the remainder. The first line has no neighbour to give to and is shown cut down instead.
        if (rest < r.nMinSize && i != 0) {
            r.nCurSize = 0;
            info[i - 1].nCurSize += rest + borderX;
            rest = 0;
        } else if (r.nCurSize == 0) {
            // hidden, the first one too
        } else if (rest < r.nCurSize) {
            r.nCurSize = rest;
            rest = 0;
        } else {
            rest -= r.nCurSize;
        }
        if (i != count - 1) {
            if (rest > gap) {
                rest -= gap;
            } else {
                // Too little for a bar: the pane before it takes the remainder.
                r.nCurSize += rest;
                if (r.nCurSize > gap - borderX)
                    r.nCurSize -= gap - borderY;
                rest = 0;
            }
        }
    }
}

// The last line takes what is missing to 100, so rounding cannot make the sum differ: an ideal of
// 100 in a size of 300 gives 33, and the last of two lines gets 67.
void CSplitterWndEx::PercentagesFromIdeal(SPLITTER_ROWCOL* info, int count, int size) {
    if (!info || count < 1 || size < 0)
        return;
    int sum = 0;
    for (int i = 0; i < count - 1; ++i) {
        info[i].nPercentage = MulDiv(info[i].nIdealSize, 100, size);
        sum += info[i].nPercentage;
    }
    info[count - 1].nPercentage = 100 - sum;
}

// The area left for panes: the client area without the border and the shared scroll bars. The bars
// are counted one pixel narrower than the system metric. Layout, painting and tracking all start
// from this rectangle, so they agree on where the panes end.
void CSplitterWndEx::GetInsideRect(CRect& rect) const {
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    rect = Deflated(client, m_cxBorder, m_cyBorder);
    if (m_bHasVScroll)
        rect.right -= GetSystemMetrics(SM_CXVSCROLL) - 1;
    if (m_bHasHScroll)
        rect.bottom -= GetSystemMetrics(SM_CYHSCROLL) - 1;
}

// A snapshot for the hit functions, which work on these values alone and need no window. The two
// record pointers still point into this splitter, so the snapshot must not be kept beyond a call
// that could destroy the records.
SPLITTER_GEOMETRY CSplitterWndEx::GetGeometry() const {
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    CRect inside;
    GetInsideRect(inside);
    return SPLITTER_GEOMETRY{Deflated(client, m_cxBorder, m_cyBorder),
                             inside,
                             m_nRows,
                             m_nCols,
                             m_nMaxRows,
                             m_nMaxCols,
                             m_bHasHScroll,
                             m_bHasVScroll,
                             m_cxSplitter,
                             m_cySplitter,
                             m_cxBorderShare,
                             m_cyBorderShare,
                             m_cxSplitterGap,
                             m_cySplitterGap,
                             m_cxBorder,
                             m_cyBorder,
                             NewUI() ? TRUE : FALSE,
                             m_pRowInfo.get(),
                             m_pColInfo.get()};
}

// Queues one child for the common move. The rectangle given is where the child's contents should
// lie, and it grows here by the frame that the child has around them.
void CSplitterWndEx::DeferClientPos(void* positions, HWND child, int x, int y, int cx, int cy,
                                    BOOL scrollBar) {
    if (!child)
        return;
    const bool classic = !NewUI();
    if (scrollBar) {
        // A bar squeezed to a pixel or less gets a border style, and loses it once there is room
        // again. The style is written only when it differs.
        LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
        LONG_PTR wanted =
            (cx <= 1 || cy <= 1) ? (style | WS_BORDER) : (style & ~LONG_PTR{WS_BORDER});
        if (wanted != style)
            ::SetWindowLongPtrA(child, GWL_STYLE, wanted);
    }
    CRect rect(x, y, x + cx, y + cy);
    if (classic) {
        if (scrollBar)
            rect = CRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
        else
            CWnd::FromHandle(child)->CalcWindowRect(&rect);
    }
    CWnd* object = CWnd::FromHandlePermanent(child);
    if ((::GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ||
        (object && object->IsKindOf(RUNTIME_CLASS(CSplitterWndEx)))) {
        const CSysColourMetricCache& cache = SysColourMetricCache();
        rect = CRect(rect.left - cache.m_borderX, rect.top - cache.m_borderY,
                     rect.right + cache.m_borderX, rect.bottom + cache.m_borderY);
    }
    CRect now;
    ::GetWindowRect(child, &now);
    // GetWindowRect answers in screen coordinates, so both corners are mapped into the splitter
    // before the comparison. A child that is already in place is left out, which spares it a move
    // and a repaint.
    POINT corners[2] = {{now.left, now.top}, {now.right, now.bottom}};
    ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
    if (CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y) == rect)
        return;
    // DeferWindowPos may return a different handle, so the caller's variable is updated through
    // the pointer. After a failure it is null, and the remaining children are skipped.
    HDWP& list = *static_cast<HDWP*>(positions);
    if (list)
        list = ::DeferWindowPos(list, child, nullptr, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sizes the lines, moves all children in one batch and marks the bars for repainting. Call it
// after any change to the records, the counts or the scroll bars. It does nothing before the
// records exist or after OnDestroy has dropped them.
void CSplitterWndEx::RecalcLayout() {
    if (!m_hWnd || !m_pRowInfo || !m_pColInfo)
        return;
    const bool newUI = NewUI();
    const int c = newUI ? 0 : 1;
    const CSysColourMetricCache& cache = SysColourMetricCache();
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    client = Deflated(client, m_cxBorder, m_cyBorder);
    CRect inside;
    GetInsideRect(inside);

    LayoutRowCol(m_pColInfo.get(), m_nCols, inside.right - inside.left, m_cxSplitterGap,
                 m_bPercentageMode, cache.m_borderX, cache.m_borderY);
    LayoutRowCol(m_pRowInfo.get(), m_nRows, inside.bottom - inside.top, m_cySplitterGap,
                 m_bPercentageMode, cache.m_borderX, cache.m_borderY);

    // Room for the panes, one bar per line and the corner box. A 2 by 2 grid has 4 + 2 + 2 + 1 = 9
    // children and asks for 3 * 3 + 1 = 10. The number is only a starting size, since Windows
    // enlarges the list when needed.
    HDWP moves = ::BeginDeferWindowPos((m_nCols + 1) * (m_nRows + 1) + 1);
    const int cx = client.right - inside.right - c;
    const int cy = client.bottom - inside.bottom - c;

    if (m_bHasHScroll && m_bHasVScroll) {
        if (HWND box = ::GetDlgItem(m_hWnd, AFX_IDW_SIZE_BOX)) {
            // With a window to resize, the box becomes an enabled grip, so that a drag on it
            // reaches OnSysCommand; otherwise it is a disabled filler for the corner.
            CWnd* sizingParent = GetSizingParent();
            LONG_PTR style = ::GetWindowLongPtrA(box, GWL_STYLE);
            LONG_PTR kind = sizingParent ? SBS_SIZEGRIP : SBS_SIZEBOX;
            LONG_PTR wanted = (style & ~LONG_PTR{SBS_SIZEBOX | SBS_SIZEGRIP}) | kind;
            if (wanted != style) {
                ::SetWindowLongPtrA(box, GWL_STYLE, wanted);
                ::InvalidateRect(box, nullptr, TRUE);
            }
            ::EnableWindow(box, sizingParent ? TRUE : FALSE);
            DeferClientPos(&moves, box, inside.right + c, inside.bottom + c, cx, cy, TRUE);
        }
    }
    if (m_bHasHScroll) {
        int x = client.left;
        const int y = inside.bottom + c;
        for (int col = 0; col < m_nCols; ++col) {
            int width = m_pColInfo[col].nCurSize;
            int left = x;
            // While more columns can be added, the split box sits at the left end of the first
            // bar, and the bar starts after it. OnPaint and HitTest use the same condition and
            // must keep doing so.
            if (col == 0 && m_nCols < m_nMaxCols) {
                // room for the column-split box
                left += m_cxSplitter + c;
                width -= m_cxSplitter + c;
            }
            DeferClientPos(&moves, ::GetDlgItem(m_hWnd, AFX_IDW_HSCROLL_FIRST + col), left, y,
                           width, cy, TRUE);
            x += m_pColInfo[col].nCurSize + m_cxSplitterGap;
        }
    }
    if (m_bHasVScroll) {
        int y = client.top;
        const int x = inside.right + c;
        for (int row = 0; row < m_nRows; ++row) {
            int height = m_pRowInfo[row].nCurSize;
            int top = y;
            if (row == 0 && m_nRows < m_nMaxRows) {
                top += m_cySplitter + c;
                height -= m_cySplitter + c;
            }
            DeferClientPos(&moves, ::GetDlgItem(m_hWnd, AFX_IDW_VSCROLL_FIRST + row), x, top, cx,
                           height, TRUE);
            y += m_pRowInfo[row].nCurSize + m_cySplitterGap;
        }
    }
    int x = client.left;
    for (int col = 0; col < m_nCols; ++col) {
        int y = client.top;
        for (int row = 0; row < m_nRows; ++row) {
            DeferClientPos(&moves, ::GetDlgItem(m_hWnd, IdFromRowCol(row, col)), x, y,
                           m_pColInfo[col].nCurSize, m_pRowInfo[row].nCurSize, FALSE);
            y += m_pRowInfo[row].nCurSize + m_cySplitterGap;
        }
        x += m_pColInfo[col].nCurSize + m_cxSplitterGap;
    }
    if (moves)
        ::EndDeferWindowPos(moves);
    // With no device context the bars are only invalidated, and WM_PAINT draws them at their new
    // places.
    DrawAllSplitBars(nullptr, inside.right, inside.bottom);
}

// ---- Splitting, joining and the extendable grid

CSplitterWndEx::GridAxis CSplitterWndEx::RowAxis() {
    // Rows and columns share one implementation, written for an axis. The records and the count
    // are references to the splitter's own members, so raising axis.count in SplitAlong raises
    // m_nRows itself, even through a const axis. The other direction appears as the across values.
    return GridAxis{.rows = true,
                    .info = m_pRowInfo,
                    .infoAcross = m_pColInfo,
                    .count = m_nRows,
                    .max = m_nMaxRows,
                    .countAcross = m_nCols,
                    .border = m_cyBorder,
                    .splitter = m_cySplitter,
                    .hasBar = m_bHasVScroll,
                    .firstBarId = AFX_IDW_VSCROLL_FIRST,
                    .barStyle = SBS_VERT};
}

CSplitterWndEx::GridAxis CSplitterWndEx::ColumnAxis() {
    return GridAxis{.rows = false,
                    .info = m_pColInfo,
                    .infoAcross = m_pRowInfo,
                    .count = m_nCols,
                    .max = m_nMaxCols,
                    .countAcross = m_nRows,
                    .border = m_cxBorder,
                    .splitter = m_cxSplitter,
                    .hasBar = m_bHasHScroll,
                    .firstBarId = AFX_IDW_HSCROLL_FIRST,
                    .barStyle = SBS_HORZ};
}

BOOL CSplitterWndEx::SplitRow(int sizeBefore) {
    return SplitAlong(RowAxis(), sizeBefore);
}

BOOL CSplitterWndEx::SplitColumn(int sizeBefore) {
    return SplitAlong(ColumnAxis(), sizeBefore);
}

// Cuts the last line in two. With a last line of 200, a border of 0, a splitter of 4 and
// sizeBefore 80, the new line is offered 200 - 80 - 4 = 116. Both parts must reach their minimum,
// otherwise nothing changes and the result is FALSE.
BOOL CSplitterWndEx::SplitAlong(const GridAxis& axis, int sizeBefore) {
    if (!axis.info || axis.count < 1 || axis.count >= axis.max)
        return FALSE;
    sizeBefore -= axis.border;
    const int added = axis.count;
    SPLITTER_ROWCOL& last = axis.info[added - 1];
    const int newSize = last.nCurSize - sizeBefore - axis.splitter;
    if (sizeBefore < last.nMinSize || newSize < axis.info[added].nMinSize)
        return FALSE;
    const int barId = axis.firstBarId + added;
    if (axis.hasBar && !CreateScrollBarCtrl(axis.barStyle, static_cast<UINT>(barId)))
        return FALSE;
    // The count goes up before the panes are made, so that code walking the grid during their
    // creation already covers the new line. Each failure below has to take it back.
    ++axis.count;
    for (int across = 0; across < axis.countAcross; ++across) {
        // CreateView also overwrites the ideal of the crossing line, so it is given that line's
        // current size, which keeps the other direction as it is on screen.
        if (CreateView(axis.Row(added, across), axis.Column(added, across), m_pDynamicViewClass,
                       axis.Size(newSize, axis.infoAcross[across].nCurSize), nullptr))
            continue;
        // Undoes a partial split: the panes already made go first, then the new scroll bar, then
        // the count, so that the grid is as it was before the call.
        for (int made = across - 1; made >= 0; --made)
            DeleteView(axis.Row(added, made), axis.Column(added, made));
        if (axis.hasBar)
            if (HWND bar = ::GetDlgItem(m_hWnd, barId))
                ::DestroyWindow(bar);
        --axis.count;
        return FALSE;
    }
    axis.info[added - 1].nIdealSize = sizeBefore;
    axis.info[added].nIdealSize = newSize;
    RecalcLayout();
    return TRUE;
}

namespace {

// Changes a child's control id, which in this window is its place in the grid. An empty cell is
// skipped. The target id must be free, or GetDlgItem could find the wrong child.
void Renumber(HWND parent, int from, int to) {
    if (HWND child = ::GetDlgItem(parent, from))
        ::SetWindowLongPtrA(child, GWLP_ID, to);
}

} // namespace

void CSplitterWndEx::DeleteRow(int row) {
    DeleteAlong(RowAxis(), row);
}

void CSplitterWndEx::DeleteColumn(int column) {
    DeleteAlong(ColumnAxis(), column);
}

// Removes a line and closes the gap by giving each following pane the id of the one before. Of
// three rows with row 0 deleted, row 1 becomes row 0 and then row 2 becomes row 1. Going upwards
// matters, as each id has just been freed.
void CSplitterWndEx::DeleteAlong(const GridAxis& axis, int index) {
    if (index < 0 || index >= axis.count)
        return;
    int activeRow = -1;
    int activeColumn = -1;
    if (GetActivePane(&activeRow, &activeColumn)) {
        // The active pane leaves the line that goes for the next one, or the first.
        int& activeAlong = axis.rows ? activeRow : activeColumn;
        if (activeAlong == index) {
            activeAlong = index + 1 < axis.count ? index + 1 : 0;
            SetActivePane(activeRow, activeColumn);
        }
    }
    // Fetched before the renumbering: afterwards the next bar carries the same id, and a lookup
    // could return the wrong one of the two. The bar itself is destroyed at the end.
    HWND bar = ::GetDlgItem(m_hWnd, axis.firstBarId + index);
    for (int across = 0; across < axis.countAcross; ++across) {
        DeleteView(axis.Row(index, across), axis.Column(index, across));
        for (int after = index + 1; after < axis.count; ++after) {
            Renumber(m_hWnd, axis.PaneId(after, across), axis.PaneId(after - 1, across));
            // The scroll bars belong to the line and not to the cell, so they are renumbered once,
            // during the last pass across.
            if (across == axis.countAcross - 1)
                Renumber(m_hWnd, axis.firstBarId + after, axis.firstBarId + after - 1);
        }
    }
    --axis.count;
    if (bar)
        ::DestroyWindow(bar);
    RecalcLayout();
}

void CSplitterWndEx::Extend_InsertRow(int row) {
    ExtendInsertAlong(RowAxis(), row);
}

void CSplitterWndEx::Extend_InsertColumn(int column) {
    ExtendInsertAlong(ColumnAxis(), column);
}

// Opens an empty line at an index, where a negative index or one equal to the count appends. It
// makes no panes or scroll bars and does no layout; the caller creates the panes and then calls
// RecalcLayout. A full grid is left unchanged.
void CSplitterWndEx::ExtendInsertAlong(const GridAxis& axis, int index) {
    if (!axis.info || axis.count >= axis.max || index > axis.count)
        return;
    if (index < 0)
        index = axis.count;
    ++axis.count;
    // Runs from the end downwards, so each pane moves to an id that is already free. Inserting at
    // 1 among three lines moves 2 to 3 and then 1 to 2, and leaves 1 empty.
    for (int i = axis.count - 1; i > index; --i) {
        axis.info[i] = axis.info[i - 1];
        for (int across = 0; across < axis.countAcross; ++across)
            Renumber(m_hWnd, axis.PaneId(i - 1, across), axis.PaneId(i, across));
    }
    axis.info[index] = SPLITTER_ROWCOL{0, 0, -1, -1};
}

void CSplitterWndEx::Extend_DeleteRow(int row) {
    ExtendDeleteAlong(RowAxis(), row);
}

void CSplitterWndEx::Extend_DeleteColumn(int column) {
    ExtendDeleteAlong(ColumnAxis(), column);
}

// Closes a line without destroying any window: the panes of that line must be gone already,
// because those after it take over their ids. The layout is left to the caller.
void CSplitterWndEx::ExtendDeleteAlong(const GridAxis& axis, int index) {
    if (!axis.info || index < 0 || index >= axis.count)
        return;
    // Read first, since the shift below overwrites this record.
    const int ideal = axis.info[index].nIdealSize;
    const int percentage = axis.info[index].nPercentage;
    for (int i = index + 1; i < axis.count; ++i) {
        axis.info[i - 1] = axis.info[i];
        for (int across = 0; across < axis.countAcross; ++across)
            Renumber(m_hWnd, axis.PaneId(i, across), axis.PaneId(i - 1, across));
    }
    --axis.count;
    // The freed space goes to the line before, or to the new first line when the first one was
    // removed. With ideals 100, 50 and 80, deleting the middle line gives 150 and 80.
    SPLITTER_ROWCOL& heir = axis.info[index > 0 ? index - 1 : 0];
    heir.nIdealSize += ideal;
    heir.nPercentage += percentage;
}

// ---- Drawing

void CSplitterWndEx::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
    if (!dc) {
        ::InvalidateRect(m_hWnd, &rect, FALSE);
        return;
    }
    const CSysColourMetricCache& cache = SysColourMetricCache();
    const bool newUI = NewUI();
    CRect r = rect;
    auto inset = [&r] { r = Deflated(r, 1, 1); };
    auto fill = [&] {
        FillSolid(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cache.m_btnFace);
    };
    switch (type) {
        case splitBox:
            if (newUI) {
                Frame3d(dc, r, cache.m_btnFace, cache.m_windowFrame);
                inset();
            }
            Frame3d(dc, r, cache.m_btnHighlight, cache.m_btnShadow);
            inset();
            fill();
            break;
        case splitBar:
            if (!newUI) {
                Frame3d(dc, r, cache.m_btnHighlight, cache.m_btnShadow);
                inset();
            }
            fill();
            break;
        case splitIntersection:
            fill();
            break;
        case splitBorder:
            Frame3d(dc, r, cache.m_btnShadow, cache.m_btnHighlight);
            inset();
            Frame3d(dc, r, cache.m_windowFrame, cache.m_btnFace);
            break;
    }
}

// Draws the bars, or only invalidates them when the context is null. Each bar runs across the
// whole client area, so bars in both directions overlap where they cross. The two inside limits
// stop the loops at bars that no longer fit.
void CSplitterWndEx::DrawAllSplitBars(CDC* dc, int insideRight, int insideBottom) {
    if (!m_pRowInfo || !m_pColInfo)
        return;
    CRect client;
    ::GetClientRect(m_hWnd, &client);

    CRect rect = client;
    rect.left += m_cxBorder;
    for (int col = 0; col < m_nCols - 1; ++col) {
        rect.left += m_pColInfo[col].nCurSize + m_cxBorderShare;
        rect.right = rect.left + m_cxSplitter;
        if (rect.left > insideRight)
            break;
        OnDrawSplitter(dc, splitBar, rect);
        rect.left = rect.right + m_cxBorderShare;
    }
    rect = client;
    rect.top += m_cyBorder;
    for (int row = 0; row < m_nRows - 1; ++row) {
        rect.top += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        rect.bottom = rect.top + m_cySplitter;
        if (rect.top > insideBottom)
            break;
        OnDrawSplitter(dc, splitBar, rect);
        rect.top = rect.bottom + m_cyBorderShare;
    }
    if (!NewUI())
        return;
    int x = client.left;
    for (int col = 0; col < m_nCols; ++col) {
        // The border is drawn around the pane, outside its contents, and around the shared scroll
        // bar too for the last column and row. The step at the end of the loop takes the two
        // borders off again, so x advances by pane size plus gap, as in RecalcLayout.
        int width = m_pColInfo[col].nCurSize + 2 * m_cxBorder;
        if (col == m_nCols - 1 && m_bHasVScroll)
            width += GetSystemMetrics(SM_CXVSCROLL) - 1;
        int y = client.top;
        for (int row = 0; row < m_nRows; ++row) {
            int height = m_pRowInfo[row].nCurSize + 2 * m_cyBorder;
            if (row == m_nRows - 1 && m_bHasHScroll)
                height += GetSystemMetrics(SM_CYHSCROLL) - 1;
            OnDrawSplitter(dc, splitBorder, CRect(x, y, x + width, y + height));
            y += height + m_cySplitterGap - 2 * m_cyBorder;
        }
        x += width + m_cxSplitterGap - 2 * m_cxBorder;
    }
}

void CSplitterWndEx::OnPaint() {
    CPaintDC dc(this);
    const int c = NewUI() ? 0 : 1;
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    client = Deflated(client, m_cxBorder, m_cyBorder);
    CRect inside;
    GetInsideRect(inside);
    if (m_bHasVScroll && m_nRows < m_nMaxRows)
        OnDrawSplitter(
            &dc, splitBox,
            CRect(inside.right + c, client.top, client.right, client.top + m_cySplitter));
    if (m_bHasHScroll && m_nCols < m_nMaxCols)
        OnDrawSplitter(
            &dc, splitBox,
            CRect(client.left, inside.bottom + c, client.left + m_cxSplitter, client.bottom));
    DrawAllSplitBars(&dc, inside.right, inside.bottom);
    // Classic bars have 3D edges, which would cut through each other at a crossing. The loop below
    // covers each crossing with a flat patch, clipped to the pane area; the new look draws flat
    // bars and needs none.
    if (NewUI() || !m_pRowInfo || !m_pColInfo)
        return;
    CRect rect;
    rect.top = inside.top;
    for (int row = 0; row < m_nRows - 1; ++row) {
        rect.top += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        rect.bottom = rect.top + m_cySplitter;
        rect.left = inside.left;
        for (int col = 0; col < m_nCols - 1; ++col) {
            rect.left += m_pColInfo[col].nCurSize + m_cxBorderShare;
            rect.right = rect.left + m_cxSplitter;
            CRect clipped(std::max(rect.left, inside.left), std::max(rect.top, inside.top),
                          std::min(rect.right, inside.right), std::min(rect.bottom, inside.bottom));
            if (clipped.left < clipped.right && clipped.top < clipped.bottom)
                OnDrawSplitter(&dc, splitIntersection, clipped);
            rect.left = rect.right + m_cxBorderShare;
        }
        rect.top = rect.bottom + m_cxBorderShare;
    }
}

// ---- Messages of the window itself

LRESULT CSplitterWndEx::OnNcCreateMessage(WPARAM, LPARAM) {
    // The default handling comes first, and its zero is passed on, because a zero answer to
    // WM_NCCREATE stops the creation of the window.
    LRESULT result = Default();
    if (!result)
        return result;
    // The splitter draws its own 3D borders: the parent's client edge would double them.
    if (HWND parent = ::GetParent(m_hWnd)) {
        LONG_PTR exStyle = ::GetWindowLongPtrA(parent, GWL_EXSTYLE);
        if (exStyle & WS_EX_CLIENTEDGE) {
            ::SetWindowLongPtrA(parent, GWL_EXSTYLE, exStyle & ~LONG_PTR{WS_EX_CLIENTEDGE});
            ::SetWindowPos(parent, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return result;
}

// Minimised or empty sizes are ignored. Laying out for them would set panes to zero and, in
// percentage mode, could wipe the ideals as well. The empty rectangle used at creation is filtered
// out here too.
void CSplitterWndEx::OnSize(UINT type, int cx, int cy) {
    if (type != kSizeMinimized && cx > 0 && cy > 0)
        RecalcLayout();
}

// Serves both display and setting changes, since either can alter the metrics on which the layout
// rests. A minimised or hidden splitter is not laid out here.
LRESULT CSplitterWndEx::OnDisplayChange(WPARAM, LPARAM) {
    if (!(GetStyle() & kMinimized) && IsWindowVisible())
        RecalcLayout();
    return Default();
}

void CSplitterWndEx::OnDestroy() {
    // Null records and zero counts switch off layout, drawing of the bars and hit testing for
    // anything that arrives while the window is being taken down.
    m_pRowInfo.reset();
    m_pColInfo.reset();
    m_nMaxRows = m_nMaxCols = m_nRows = m_nCols = 0;
    Default();
}

// ---- Hit testing and tracking

namespace {

// The bar after line i that a position falls on (from the start of the first line), or -1.
int BarAt(const SPLITTER_ROWCOL* info, int count, long long start, int gap, LONG position) {
    if (!info)
        return -1;
    // The last line has no bar after it. With sizes 100 and 193, a start of 0 and a gap of 7,
    // positions 100 to 106 give bar 0, while 99 and 107 fall on panes. The start is kept in 64
    // bits, so adding up the sizes cannot overflow.
    for (int i = 0; i < count - 1; ++i) {
        start += info[i].nCurSize;
        if (position >= start && position < start + gap)
            return i;
        start += gap;
    }
    return -1;
}

} // namespace

// Turns a client point into a hit code. The boxes are tested first, then the crossing, since a
// point there lies on both bars and would otherwise be reported as only one of them. A box can be
// hit only while another line may be added and its scroll bar is present.
int CSplitterWndEx::HitTest(const SPLITTER_GEOMETRY& g, POINT point) {
    const int n = g.newStyle ? 1 : 0;
    if (g.hasVScroll && g.rows < g.maxRows &&
        Contains(
            RECT{g.inside.right, g.client.top, g.client.right, g.client.top + g.cySplitter - n},
            point))
        return vSplitterBox;
    if (g.hasHScroll && g.columns < g.maxColumns &&
        Contains(
            RECT{g.client.left, g.inside.bottom, g.client.left + g.cxSplitter - n, g.client.bottom},
            point))
        return hSplitterBox;
    const int column = BarAt(g.columnInfo, g.columns, g.client.left, g.cxSplitterGap, point.x);
    const int row = BarAt(g.rowInfo, g.rows, g.client.top, g.cySplitterGap, point.y);
    if (column >= 0 && row >= 0)
        return splitterIntersection1 + 15 * row + column;
    if (column >= 0)
        return hSplitterBar1 + column;
    if (row >= 0)
        return vSplitterBar1 + row;
    return noHit;
}

// Works out the tracker rectangle for a hit code, the offset from pointer to tracker, and the
// range the tracker may move in. The limit is both input and output: the caller passes the full
// area, and it is only narrowed here. An unknown code gives the whole client area and no offset.
void CSplitterWndEx::GetHitRect(const SPLITTER_GEOMETRY& g, int hit, RECT& rect, POINT& offset,
                                RECT& limit) {
    const int n = g.newStyle ? 1 : 0;
    int x = g.client.left;
    int y = g.client.top;
    int cx = g.client.right - g.client.left;
    int cy = g.client.bottom - g.client.top;
    offset = POINT{0, 0};
    if (hit == vSplitterBox) {
        // Both looks come to a thickness of 4: 7 - 2 * 2 + 1 in the new one and 4 - 0 + 0 in the
        // classic one. The offset of -2 centres the tracker on the pointer.
        cy = g.cySplitter - 2 * g.cyBorder + n;
        offset.y = -(cy / 2);
        limit.bottom -= cy;
    } else if (hit == hSplitterBox) {
        cx = g.cxSplitter - 2 * g.cxBorder + n;
        offset.x = -(cx / 2);
        limit.right -= cx;
    } else if (hit >= 101 && hit <= 115) {
        const int row = hit - vSplitterBar1;
        cy = g.cySplitter - 2 * g.cyBorder + n;
        offset.y = -(cy / 2);
        for (int r = 0; r < row && r < g.rows && g.rowInfo; ++r)
            y += g.rowInfo[r].nCurSize + g.cySplitterGap;
        // The tracker cannot go above the row that the bar resizes, so a drag cannot reach into
        // the rows before it. At the bottom the limit gives up the tracker's thickness, which
        // keeps the whole tracker inside.
        limit.top = y;
        if (g.rowInfo && row < g.rows)
            y += g.rowInfo[row].nCurSize + g.cyBorderShare + n;
        limit.bottom -= cy;
    } else if (hit >= 201 && hit <= 215) {
        const int column = hit - hSplitterBar1;
        cx = g.cxSplitter - 2 * g.cxBorder + n;
        offset.x = -(cx / 2);
        for (int c = 0; c < column && c < g.columns && g.columnInfo; ++c)
            x += g.columnInfo[c].nCurSize + g.cxSplitterGap;
        limit.left = x;
        if (g.columnInfo && column < g.columns)
            x += g.columnInfo[column].nCurSize + g.cxBorderShare + n;
        limit.right -= cx;
    }
    rect = RECT{x, y, x + cx, y + cy};
}

// Chooses what the keyboard moves. Existing bars win over boxes: with several rows and columns it
// is their first crossing, with only one kind its first bar, and a single pane starts from the
// boxes, as far as the maximum allows.
int CSplitterWndEx::KeyboardSplitCode(int rows, int columns, int maxRows, int maxColumns) {
    if (rows > 1 && columns > 1)
        return splitterIntersection1;
    if (rows > 1)
        return vSplitterBar1;
    if (columns > 1)
        return hSplitterBar1;
    if (maxRows > 1 && maxColumns > 1)
        return bothSplitterBox;
    if (maxRows > 1)
        return vSplitterBox;
    if (maxColumns > 1)
        return hSplitterBox;
    return noHit;
}

int CSplitterWndEx::HitTest(CPoint point) const {
    return HitTest(GetGeometry(), point);
}

// Has side effects beyond the rectangle: it replaces m_ptTrackOffset and narrows m_rectLimit. Two
// calls in a row therefore add up their limits, but the second one loses the offset of the first.
void CSplitterWndEx::GetHitRect(int hit, CRect& rect) {
    POINT offset{0, 0};
    RECT limit = m_rectLimit;
    GetHitRect(GetGeometry(), hit, rect, offset, limit);
    m_ptTrackOffset = offset;
    m_rectLimit = limit;
}

// Begins a drag for a hit code, from the mouse or the keyboard. Tracking has started only if
// m_bTracking is set afterwards: the focus may be refused or the press may already be over, so
// DoKeyboardSplit tests the flag.
void CSplitterWndEx::StartTracking(int hit) {
    if (hit == noHit)
        return;
    CRect inside;
    GetInsideRect(inside);
    // Reset for each drag, because GetHitRect only narrows the limit and would otherwise go on
    // from the previous one.
    m_rectLimit = inside;
    if (IsIntersectionHit(hit)) {
        // Undoes the code made by HitTest: 33 above splitterIntersection1 is row bar 33 / 15 = 2
        // and column bar 33 % 15 = 3. The first tracker follows the row bar and the second one the
        // column bar.
        const int row = (hit - splitterIntersection1) / 15;
        const int column = (hit - splitterIntersection1) % 15;
        GetHitRect(vSplitterBar1 + row, m_rectTracker);
        // The second GetHitRect sets the vertical offset back to zero, so it is saved here and
        // restored after that call.
        const int offsetY = m_ptTrackOffset.y;
        m_bTracking2 = TRUE;
        GetHitRect(hSplitterBar1 + column, m_rectTracker2);
        m_ptTrackOffset.y = offsetY;
    } else if (hit == bothSplitterBox) {
        GetHitRect(vSplitterBox, m_rectTracker);
        const int offsetY = m_ptTrackOffset.y;
        m_bTracking2 = TRUE;
        GetHitRect(hSplitterBox, m_rectTracker2);
        m_ptTrackOffset.y = offsetY;
        // No bar exists yet, so both trackers start from the middle of the area and show a split
        // into four.
        const int down = (m_rectLimit.bottom - m_rectLimit.top) / 2;
        const int right = (m_rectLimit.right - m_rectLimit.left) / 2;
        m_rectTracker = CRect(m_rectTracker.left, m_rectTracker.top + down, m_rectTracker.right,
                              m_rectTracker.bottom + down);
        m_rectTracker2 = CRect(m_rectTracker2.left + right, m_rectTracker2.top,
                               m_rectTracker2.right + right, m_rectTracker2.bottom);
    } else {
        GetHitRect(hit, m_rectTracker);
    }

    // The splitter takes the keys for the tracking (the arrows, Return, Escape), and the
    // capture only while the press goes on: a box the field left raised may have taken the
    // release, and a field that keeps the keys keeps the splitter from tracking. A pane's
    // window gives them up too: the press check alone counts a focus inside the splitter as
    // taken.
    CView* view = DYNAMIC_DOWNCAST(CView, GetActivePane());
    const HWND focus = ::GetFocus();
    if (focus && focus != m_hWnd && ::IsChild(m_hWnd, focus)) {
        // The press still counts if the button is down and also if its release is waiting in the
        // queue. The release is only looked at and not removed, so that OnLButtonUp still gets it
        // and ends the tracking.
        const auto pressGoesOn = [this] {
            MSG release{};
            return ::GetKeyState(VK_LBUTTON) < 0 ||
                   ::PeekMessageA(&release, m_hWnd, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE);
        };
        // Sampled before the focus changes, as that can run other code and let the release be
        // consumed. For a keyboard start it is false, and then only the focus itself is tested.
        const bool held = pressGoesOn();
        ::SetFocus(m_hWnd);
        if (::GetFocus() != m_hWnd || (held && !pressGoesOn())) {
            // Set above for a crossing, before tracking was certain. Left on, it would make the
            // next single-bar drag draw and move a second tracker.
            m_bTracking2 = FALSE;
            return;
        }
    } else if (!::TakeFocusForPress(m_hWnd)) {
        m_bTracking2 = FALSE;
        return;
    }
    // The active view keeps its focus state while the splitter holds the focus, and hears
    // that its frame is active again as the tracking ends.
    if (view && ::IsWindow(view->m_hWnd))
        view->OnActivateFrame(WA_INACTIVE, view->GetParentFrame());
    // Capture brings the moves outside the window here as well. The pending painting is then done
    // at once, because a repaint after the inversion would wipe the tracker out, and the next
    // inversion would draw it instead of removing it.
    SetCapture();
    ::UpdateWindow(m_hWnd);

    m_bTracking = TRUE;
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    m_htTrack = hit;
    SetSplitCursor(hit);
}

// Ends a drag and, if accepted, applies it. Without a running drag it returns at once, so the
// button, key, cancel and double-click handlers can call it freely.
void CSplitterWndEx::StopTracking(BOOL accept) {
    if (!m_bTracking)
        return;
    ::ReleaseCapture();
    // The trackers are removed before anything moves: they vanish only if the same pixels are
    // inverted again.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    // Cleared before the split or resize, which can send messages and come back into these
    // handlers.
    m_bTracking = m_bTracking2 = FALSE;
    CWnd* activeBefore = GetActivePane();
    HWND remembered = activeBefore ? activeBefore->m_hWnd : nullptr;

    m_rectTracker = CRect(m_rectTracker.left - 1, m_rectTracker.top - 1, m_rectTracker.right - 1,
                          m_rectTracker.bottom - 1);
    m_rectTracker2 = CRect(m_rectTracker2.left - 1, m_rectTracker2.top - 1,
                           m_rectTracker2.right - 1, m_rectTracker2.bottom - 1);
    if (accept) {
        const int hit = m_htTrack;
        if (hit == vSplitterBox) {
            SplitRow(m_rectTracker.top);
        } else if (hit >= 101 && hit <= 115) {
            // The Track functions change only the records, and so a layout follows. SplitRow and
            // SplitColumn do their own.
            TrackRowSize(m_rectTracker.top, hit - vSplitterBar1);
            RecalcLayout();
        } else if (hit == hSplitterBox) {
            SplitColumn(m_rectTracker.left);
        } else if (hit >= 201 && hit <= 215) {
            TrackColumnSize(m_rectTracker.left, hit - hSplitterBar1);
            RecalcLayout();
        } else if (IsIntersectionHit(hit)) {
            TrackRowSize(m_rectTracker.top, (hit - splitterIntersection1) / 15);
            TrackColumnSize(m_rectTracker2.left, (hit - splitterIntersection1) % 15);
            RecalcLayout();
        } else if (hit == bothSplitterBox) {
            SplitRow(m_rectTracker.top);
            SplitColumn(m_rectTracker2.left);
        }
    }
    CWnd* active = GetActivePane();
    // Only a pane that was active before and still is gets its activation and focus back. If the
    // change deleted it, the activation done in the meantime stands.
    if (remembered && active && active->m_hWnd == remembered && ::IsWindow(remembered)) {
        if (CView* view = DYNAMIC_DOWNCAST(CView, active))
            view->OnActivateFrame(WA_ACTIVE, view->GetParentFrame());
        SetActivePane(-1, -1, active);
        ::SetFocus(remembered);
    }
}

void CSplitterWndEx::TrackRowSize(int y, int row) {
    TrackSizeAlong(RowAxis(), y, row);
}

void CSplitterWndEx::TrackColumnSize(int x, int column) {
    TrackSizeAlong(ColumnAxis(), x, column);
}

// Takes over the dropped position as the line's ideal size. In a dynamic splitter a line dragged
// under its minimum is deleted; in a static one it only collapses to zero.
void CSplitterWndEx::TrackSizeAlong(const GridAxis& axis, int position, int index) {
    if (!axis.info || index < 0 || index >= axis.count)
        return;
    // The new size is the position in the client area of the line's first pane.
    POINT point = axis.rows ? POINT{0, position} : POINT{position, 0};
    if (CWnd* pane = GetPane(axis.Row(index, 0), axis.Column(index, 0)); pane && pane->m_hWnd)
        ::MapWindowPoints(m_hWnd, pane->m_hWnd, &point, 1);
    const int size = axis.rows ? point.y : point.x;
    SPLITTER_ROWCOL& info = axis.info[index];
    info.nIdealSize = size;
    const bool dynamic = (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0;
    auto deleteLine = [this, &axis](int line) {
        if (axis.rows)
            DeleteRow(line);
        else
            DeleteColumn(line);
    };
    // The second test asks whether the next line would fall below its minimum. With current sizes
    // 100 and 80, a new size of 170 and a minimum of 20, 180 is less than 190, so a dynamic
    // splitter deletes the next line.
    if (size < info.nMinSize) {
        info.nIdealSize = 0;
        if (dynamic)
            deleteLine(index);
    } else if (index + 1 < axis.count && info.nCurSize + axis.info[index + 1].nCurSize <
                                             size + axis.info[index + 1].nMinSize) {
        if (dynamic)
            deleteLine(index + 1);
    }
    // The new ideals are turned into percentages, as the next layout would otherwise compute the
    // old sizes again and undo the drag. It comes after the deletion, so the shares cover the
    // lines that remain.
    if (m_bPercentageMode) {
        CRect inside;
        GetInsideRect(inside);
        PercentagesFromIdeal(axis.info.get(), axis.count,
                             axis.rows ? inside.bottom - inside.top : inside.right - inside.left);
    }
}

void CSplitterWndEx::OnInvertTracker(const CRect& rect) {
    // The tracker lies over the panes, so it is drawn with a context that does not leave
    // them out; a second inversion takes it away.
    HDC dc = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE);
    if (!dc)
        return;
    HGDIOBJ before = ::SelectObject(dc, CDC::GetHalftoneBrush()->m_hObject);
    ::PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
    if (before)
        ::SelectObject(dc, before);
    ::ReleaseDC(m_hWnd, dc);
}

// Shows the cursor for a hit code. The last loaded one is remembered for all splitters together,
// so a reload happens only when the id changes. A module without the cursor resource falls back to
// the system cursor of the same direction.
void CSplitterWndEx::SetSplitCursor(int hit) {
    UINT id = 0;
    LPCSTR system = nullptr;
    if (IsRowHit(hit)) {
        id = 30981;
        system = IDC_SIZENS;
    } else if (IsColumnHit(hit)) {
        id = 30980;
        system = IDC_SIZEWE;
    } else if (hit == bothSplitterBox || IsIntersectionHit(hit)) {
        id = 30979;
        system = IDC_SIZEALL;
    }
    SplitterProcess& process = Process();
    EnterCriticalSection(&process.cursorLock);
    // Over a pane or outside the bars there is no id, and the arrow is shown without touching the
    // remembered cursor.
    if (id == 0) {
        ::SetCursor(SysColourMetricCache().m_arrowCursor);
    } else if (id == process.cursorId) {
        ::SetCursor(process.cursor);
    } else {
        LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
        HCURSOR cursor = nullptr;
        bool isSystem = false;
        if (HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_CURSOR))
            cursor = LoadCursorA(module, name);
        if (!cursor) {
            cursor = LoadCursorA(nullptr, system);
            isSystem = true;
        }
        process.cursor = cursor;
        process.cursorId = id;
        process.cursorIsSystem = isSystem;
        ::SetCursor(cursor);
        // The cursor loaded before would be freed here; the layer's cursors are shared
        // and live as long as the process, so there is nothing to free.
    }
    LeaveCriticalSection(&process.cursorLock);
}

BOOL CSplitterWndEx::OnSetCursor(CWnd* window, UINT hitTest, UINT) {
    // Answering TRUE keeps the default handling from putting the class arrow back over the one
    // that OnMouseMove chose, which would flicker on the bars.
    if (window && window->m_hWnd == m_hWnd && hitTest == kHitClient && !m_bTracking)
        return TRUE; // set by the mouse move
    return static_cast<BOOL>(Default());
}

void CSplitterWndEx::OnMouseMove(UINT, CPoint point) {
    // If another window has taken the capture, the release will not come here, so the drag is
    // given up and its tracker removed.
    if (::GetCapture() != m_hWnd)
        StopTracking(FALSE);
    if (!m_bTracking) {
        SetSplitCursor(HitTest(point));
        return;
    }
    // With an offset of -2 a pointer at 120 puts the tracker's edge at 118, so the pointer stays
    // in the middle of it.
    POINT at{point.x + m_ptTrackOffset.x, point.y + m_ptTrackOffset.y};
    // The upper bound is raised to at least the lower one, because std::clamp is undefined for a
    // reversed range, and a very small window can produce one.
    at.x = std::clamp<LONG>(at.x, m_rectLimit.left, std::max(m_rectLimit.left, m_rectLimit.right));
    at.y = std::clamp<LONG>(at.y, m_rectLimit.top, std::max(m_rectLimit.top, m_rectLimit.bottom));
    auto moveVertically = [this](CRect& tracker, int top) {
        if (tracker.top == top)
            return;
        // Erase, move, draw: the old rectangle must be inverted once more before it is changed. An
        // unmoved tracker returns early and so does not flicker.
        OnInvertTracker(tracker);
        tracker = CRect(tracker.left, top, tracker.right, top + (tracker.bottom - tracker.top));
        OnInvertTracker(tracker);
    };
    auto moveHorizontally = [this](CRect& tracker, int left) {
        if (tracker.left == left)
            return;
        OnInvertTracker(tracker);
        tracker = CRect(left, tracker.top, left + (tracker.right - tracker.left), tracker.bottom);
        OnInvertTracker(tracker);
    };
    if (IsRowHit(m_htTrack)) {
        moveVertically(m_rectTracker, at.y);
    } else if (IsColumnHit(m_htTrack)) {
        moveHorizontally(m_rectTracker, at.x);
    } else if (m_htTrack == bothSplitterBox || IsIntersectionHit(m_htTrack)) {
        moveVertically(m_rectTracker, at.y);
        moveHorizontally(m_rectTracker2, at.x);
    }
}

void CSplitterWndEx::OnLButtonDown(UINT, CPoint point) {
    if (!m_bTracking)
        StartTracking(HitTest(point));
}

void CSplitterWndEx::OnLButtonUp(UINT, CPoint) {
    StopTracking(TRUE);
}

void CSplitterWndEx::OnCancelMode() {
    StopTracking(FALSE);
}

void CSplitterWndEx::OnLButtonDblClk(UINT, CPoint point) {
    const int hit = HitTest(point);
    // The point is tested first, then any drag that is still running is dropped without effect, so
    // that the double-click alone decides what happens.
    StopTracking(FALSE);
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT))
        return;
    int activeRow = -1;
    int activeColumn = -1;
    CWnd* active = GetActivePane(&activeRow, &activeColumn);
    if (hit == vSplitterBox) {
        if (m_pRowInfo)
            SplitRow(m_pRowInfo[0].nCurSize / 2);
    } else if (hit == hSplitterBox) {
        if (m_pColInfo)
            SplitColumn(m_pColInfo[0].nCurSize / 2);
    } else if (hit >= 101 && hit <= 115) {
        const int row = hit - vSplitterBar1;
        // Of the two rows at the bar the active one stays: bar 1 lies between rows 1 and 2, so
        // with row 1 active row 2 is deleted, and otherwise row 1. Columns and crossings follow
        // the same rule.
        DeleteRow(active && activeRow == row ? row + 1 : row);
    } else if (hit >= 201 && hit <= 215) {
        const int column = hit - hSplitterBar1;
        DeleteColumn(active && activeColumn == column ? column + 1 : column);
    } else if (IsIntersectionHit(hit)) {
        int row = (hit - splitterIntersection1) / 15;
        int column = (hit - splitterIntersection1) % 15;
        if (active) {
            if (activeRow == row)
                ++row;
            if (activeColumn == column)
                ++column;
        }
        DeleteRow(row);
        DeleteColumn(column);
    }
}

BOOL CSplitterWndEx::DoKeyboardSplit() {
    const int hit = KeyboardSplitCode(m_nRows, m_nCols, m_nMaxRows, m_nMaxCols);
    if (hit == noHit)
        return FALSE;
    StartTracking(hit);
    if (!m_bTracking)
        return FALSE;
    // Puts the pointer where the tracker is, as the following moves are read from the pointer. A
    // nonzero offset shows which direction is tracked; in the other one half the tracker's extent
    // serves as a neutral spot.
    POINT point{(m_rectTracker.right - m_rectTracker.left) / 2,
                (m_rectTracker.bottom - m_rectTracker.top) / 2};
    if (m_ptTrackOffset.y != 0)
        point.y = m_rectTracker.top;
    if (m_ptTrackOffset.x != 0)
        point.x = m_bTracking2 ? m_rectTracker2.left : m_rectTracker.left;
    // The reverse of the addition in OnMouseMove: a tracker at 100 with an offset of -2 needs the
    // pointer at 102, and the first move then leaves the tracker where it is.
    point.x -= m_ptTrackOffset.x;
    point.y -= m_ptTrackOffset.y;
    ::ClientToScreen(m_hWnd, &point);
    ::SetCursorPos(point.x, point.y);
    return TRUE;
}

void CSplitterWndEx::OnKeyDown(UINT key, UINT, UINT) {
    int dx = 0;
    int dy = 0;
    switch (key) {
        case VK_RETURN:
            StopTracking(TRUE);
            return;
        case VK_ESCAPE:
            StopTracking(FALSE);
            return;
        case VK_LEFT:
            dx = -1;
            break;
        case VK_RIGHT:
            dx = 1;
            break;
        case VK_UP:
            dy = -1;
            break;
        case VK_DOWN:
            dy = 1;
            break;
        default:
            Default();
            return;
    }
    // The arrows move by 16 pixels, or by one with Ctrl held for fine placement. A single bar
    // takes only the arrows of its own direction.
    const int step = ::GetKeyState(VK_CONTROL) < 0 ? 1 : 16;
    if (IsRowHit(m_htTrack))
        dx = 0;
    if (IsColumnHit(m_htTrack))
        dy = 0;
    POINT point;
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    // The keys do not move the tracker directly. They move the pointer inside the limits, and the
    // mouse move that Windows sends as a result goes through OnMouseMove, so keyboard and mouse
    // share one path.
    point.x = std::clamp<LONG>(point.x + dx * step, m_rectLimit.left,
                               std::max(m_rectLimit.left, m_rectLimit.right));
    point.y = std::clamp<LONG>(point.y + dy * step, m_rectLimit.top,
                               std::max(m_rectLimit.top, m_rectLimit.bottom));
    ::ClientToScreen(m_hWnd, &point);
    ::SetCursorPos(point.x, point.y);
}

// ---- Scrolling

LRESULT CSplitterWndEx::OnHScrollMessage(WPARAM wParam, LPARAM lParam) {
    return ScrollShared(WM_HSCROLL, wParam, lParam);
}

LRESULT CSplitterWndEx::OnVScrollMessage(WPARAM wParam, LPARAM lParam) {
    return ScrollShared(WM_VSCROLL, wParam, lParam);
}

// Passes a shared bar's message to each pane it serves: a horizontal bar serves all rows of its
// column, a vertical one all columns of its row. Messages without a bar control, or from a bar
// whose id does not fit the grid, are ignored.
LRESULT CSplitterWndEx::ScrollShared(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND bar = reinterpret_cast<HWND>(lParam);
    if (!bar)
        return 0;
    const bool horizontal = message == WM_HSCROLL;
    const int index = static_cast<int>(::GetWindowLongPtrA(bar, GWLP_ID)) -
                      (horizontal ? AFX_IDW_HSCROLL_FIRST : AFX_IDW_VSCROLL_FIRST);
    const int count = horizontal ? m_nRows : m_nCols;
    if (index < 0 || index >= (horizontal ? m_nCols : m_nRows))
        return 0;
    // A pane moves the bar while it scrolls. From 40, the second pane would begin at the first
    // one's new position, so 40 is put back between the panes. After the last one it is left
    // alone, and the bar shows the result.
    const int position = ::GetScrollPos(bar, SB_CTL);
    for (int i = 0; i < count; ++i) {
        CWnd* pane = horizontal ? GetPane(i, index) : GetPane(index, i);
        if (pane && pane->m_hWnd)
            ::SendMessageA(pane->m_hWnd, message, wParam, lParam);
        if (i < count - 1) {
            // Each pane scrolls from the same position.
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
            ::SetScrollInfo(bar, SB_CTL, &info, FALSE);
        }
    }
    return 0;
}

namespace {

int BarPos(CWnd* bar) {
    return bar ? ::GetScrollPos(bar->m_hWnd, SB_CTL) : 0;
}

void SetBarPos(CWnd* bar, int position) {
    if (!bar)
        return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    ::SetScrollInfo(bar->m_hWnd, SB_CTL, &info, FALSE);
}

enum class ScrollPart { both, vertical, horizontal };

// The view scrolls (scroll(view, both)); then the other panes of its row follow vertically
// and those of its column horizontally, each from the position their shared bar had before.
template <typename Scroll>
BOOL ScrollWithPeers(CSplitterWndEx& splitter, CView* view, Scroll scroll) {
    int row = -1;
    int column = -1;
    // The cell is needed to find the peers, so a view that is not a direct pane of this splitter
    // is refused before anything scrolls.
    if (!splitter.IsChildPane(view, &row, &column))
        return FALSE;
    CWnd* vertical = view->GetScrollBarCtrl(SB_VERT);
    CWnd* horizontal = view->GetScrollBarCtrl(SB_HORZ);
    // Both positions are taken before the first scroll, because that scroll changes the shared
    // bars.
    const int oldV = BarPos(vertical);
    const int oldH = BarPos(horizontal);
    BOOL scrolled = scroll(view, ScrollPart::both);
    if (vertical)
        for (int c = 0; c < splitter.GetColumnCount(); ++c) {
            CView* other = DYNAMIC_DOWNCAST(CView, splitter.GetPane(row, c));
            if (!other || c == column)
                continue;
            SetBarPos(vertical, oldV);
            // The results are joined with or, so the answer is TRUE if any of the panes scrolled,
            // even when the view itself did not.
            scrolled |= scroll(other, ScrollPart::vertical);
        }
    if (horizontal)
        for (int r = 0; r < splitter.GetRowCount(); ++r) {
            CView* other = DYNAMIC_DOWNCAST(CView, splitter.GetPane(r, column));
            if (!other || r == row)
                continue;
            SetBarPos(horizontal, oldH);
            scrolled |= scroll(other, ScrollPart::horizontal);
        }
    return scrolled;
}

} // namespace

BOOL CSplitterWndEx::DoScroll(CView* view, UINT code, BOOL doScroll) {
    // The code's high byte scrolls vertically, its low byte horizontally; 0xFF is neither.
    return ScrollWithPeers(*this, view, [code, doScroll](CView* target, ScrollPart part) {
        // The peers get only the half that their shared bar controls: a code of 0x0100 becomes
        // 0x01FF for the panes of the same row and 0xFF00 for those of the same column.
        UINT partCode = code;
        if (part == ScrollPart::vertical)
            partCode = (code & 0xFF00u) | 0xFFu;
        else if (part == ScrollPart::horizontal)
            partCode = 0xFF00u | (code & 0xFFu);
        return target->OnScroll(partCode, 0, doScroll);
    });
}

// The same for a distance: row peers get a width of zero and column peers a height of zero, so a
// peer does not slide in the direction that it does not share.
BOOL CSplitterWndEx::DoScrollBy(CView* view, SIZE size, BOOL doScroll) {
    return ScrollWithPeers(*this, view, [size, doScroll](CView* target, ScrollPart part) {
        SIZE partSize = size;
        if (part == ScrollPart::vertical)
            partSize.cx = 0;
        else if (part == ScrollPart::horizontal)
            partSize.cy = 0;
        return target->OnScrollBy(partSize, doScroll);
    });
}

// Turns the wheel in each scrolling pane, wherever the pointer is. Panes of a row share the
// vertical bar, so its position is put back until the last column, and each pane starts from the
// same place.
BOOL CSplitterWndEx::OnMouseWheel(UINT flags, short delta, CPoint point) {
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c) {
            auto* view = DYNAMIC_DOWNCAST(CScrollView, GetPane(r, c));
            if (!view)
                continue;
            CWnd* bar = view->GetScrollBarCtrl(SB_VERT);
            if (!bar)
                bar = view->GetScrollBarCtrl(SB_HORZ);
            if (!bar)
                continue;
            const int position = BarPos(bar);
            view->DoMouseWheel(flags, delta, point);
            if (c < m_nCols - 1)
                SetBarPos(bar, position);
        }
    return TRUE;
}

// ---- The active pane and routing

CWnd* CSplitterWndEx::GetParentFrameWnd() const {
    // Only permanently mapped windows count, as a temporary wrapper would not have the real class.
    // The callers cast the result to CFrameWnd, which rests on the class test here.
    for (HWND at = ::GetParent(m_hWnd); at; at = ::GetParent(at)) {
        CWnd* object = CWnd::FromHandlePermanent(at);
        if (object && object->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return object;
    }
    return nullptr;
}

// Asks the frame for its active view and falls back to the focus window. If that window lies
// deeper inside a pane, such as a control in a form or a view in a nested splitter, the pane
// around it is the answer. Without one, row and column become -1.
CWnd* CSplitterWndEx::GetActivePane(int* row, int* column) {
    CWnd* candidate = nullptr;
    if (auto* frame = static_cast<CFrameWnd*>(GetParentFrameWnd()))
        candidate = frame->GetActiveView();
    if (!candidate)
        candidate = CWnd::GetFocus();
    if (candidate && IsChildPane(candidate, row, column))
        return candidate;
    if (candidate && candidate->m_hWnd)
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nCols; ++c) {
                CWnd* pane = GetPane(r, c);
                if (pane && pane->m_hWnd && ::IsChild(pane->m_hWnd, candidate->m_hWnd)) {
                    if (row)
                        *row = r;
                    if (column)
                        *column = c;
                    return pane;
                }
            }
    if (row)
        *row = -1;
    if (column)
        *column = -1;
    return nullptr;
}

// A given window takes precedence over the cell, so StopTracking can pass -1 for both. Views go
// through the frame, which keeps its record of the active view right; other windows just get the
// focus.
void CSplitterWndEx::SetActivePane(int row, int column, CWnd* window) {
    CWnd* pane = window ? window : GetPane(row, column);
    if (!pane || !pane->m_hWnd)
        return;
    auto* frame = static_cast<CFrameWnd*>(GetParentFrameWnd());
    if (CView* view = DYNAMIC_DOWNCAST(CView, pane); view && frame)
        frame->SetActiveView(view);
    else
        pane->SetFocus();
}

BOOL CSplitterWndEx::CanActivateNext(BOOL) {
    return GetActivePane() && (m_nRows > 1 || m_nCols > 1);
}

// Walks the grid row by row and wraps at both ends: in a 2 by 2 grid (0, 1) is followed by (1, 0),
// and (1, 1) by (0, 0). Without an active pane there is no starting point, and nothing happens.
void CSplitterWndEx::ActivateNext(BOOL previous) {
    int row = -1;
    int column = -1;
    if (!GetActivePane(&row, &column) || m_nRows < 1 || m_nCols < 1)
        return;
    if (previous) {
        if (--column < 0) {
            column = m_nCols - 1;
            if (--row < 0)
                row = m_nRows - 1;
        }
    } else if (++column >= m_nCols) {
        column = 0;
        if (++row >= m_nRows)
            row = 0;
    }
    SetActivePane(row, column);
}

// Commands go to the splitter's own handlers first and then to the active pane, so which pane
// answers a menu command depends on the activation.
BOOL CSplitterWndEx::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWnd* pane = GetActivePane();
    return pane && pane->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CSplitterWndEx::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Commands from controls inside the panes reach the splitter as their parent, and those it
    // does not handle go on to the frame.
    CWnd* frame = GetParentFrameWnd();
    return frame ? static_cast<BOOL>(frame->SendMessage(WM_COMMAND, wParam, lParam)) : FALSE;
}

BOOL CSplitterWndEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (CWnd::OnNotify(wParam, lParam, result))
        return TRUE;
    CWnd* frame = GetParentFrameWnd();
    if (!frame)
        return FALSE;
    // With a frame found, the notification counts as handled whatever the frame answers; the
    // answer itself travels back through result, which may be null.
    LRESULT answer = frame->SendMessage(WM_NOTIFY, wParam, lParam);
    if (result)
        *result = answer;
    return TRUE;
}

// Finds the window that the corner grip should resize: the splitter itself or its direct parent,
// if it has a sizing frame and is not maximised. The new look is required.
CWnd* CSplitterWndEx::GetSizingParent() {
    if (!NewUI() || !m_hWnd)
        return nullptr;
    CWnd* candidate = (GetStyle() & WS_THICKFRAME) ? this : GetParent();
    if (!candidate || !candidate->m_hWnd)
        return nullptr;
    DWORD style = candidate->GetStyle();
    if (!(style & WS_THICKFRAME) || (style & kMaximized))
        return nullptr;
    RECT theirs;
    ::GetClientRect(candidate->m_hWnd, &theirs);
    // The grip is right only in the window's real corner. The candidate's bottom right corner is
    // mapped into the splitter and must meet its own exactly; with a status bar below, for
    // example, the two differ and there is no grip.
    POINT corner{theirs.right, theirs.bottom};
    ::MapWindowPoints(candidate->m_hWnd, m_hWnd, &corner, 1);
    RECT mine;
    ::GetClientRect(m_hWnd, &mine);
    return corner.x == mine.right && corner.y == mine.bottom ? candidate : nullptr;
}

void CSplitterWndEx::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == kSizeCommand)
        if (CWnd* parent = GetSizingParent()) {
            // The command is passed on whole, because the masked low bits tell which edge or
            // corner is being dragged.
            parent->SendMessage(WM_SYSCOMMAND, id, lParam);
            return;
        }
    Default();
}
