// Dockable panels, dock bars with edges, and control-bar states in a property store.

#include "tavrel/DockingWindows.h"

#include <algorithm>
#include <cstdio>

#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/SystemMetrics.h"
#include "tavrel/PropertyStore.h"

namespace {

// The content's inset within a dockable window: each side left and right, top and bottom.
constexpr int kInsetX = 6;
constexpr int kInsetY = 4;
// Width of a dock bar's edge strip and its fill.
constexpr int kEdge = 6;
constexpr COLORREF kEdgeFill = 0xC0C0C0;

// These values index both kSideMask and m_nEdge, and SetEdgeBorder walks them from kLeft to
// kBottom, so the order here and in the mask table must agree.
enum Side { kLeft, kTop, kRight, kBottom };
// Side masks (align and border bits) in the order the edges are kept.
constexpr DWORD kSideMask[4] = {0x1400, 0x2800, 0x4100, 0x8200};

// One dock bar to make: mask is tested against the requested docking sides and also goes into the
// new bar's style, and id is the control-bar ID by which the frame finds it.
struct ExtendedSide {
    DWORD mask;
    UINT id;
};
// Made in this order.
constexpr ExtendedSide kExtendedSides[] = {{0x2800, AFX_IDW_DOCKBAR_TOP},
                                           {0x8200, AFX_IDW_DOCKBAR_BOTTOM},
                                           {0x1400, AFX_IDW_DOCKBAR_LEFT},
                                           {0x4100, AFX_IDW_DOCKBAR_RIGHT}};

HBRUSH LightGreyBrush() {
    // One for the process: the class background lives as long as the class.
    static HBRUSH brush = CreateSolidBrush(0xC0C0C0);
    return brush;
}

// The pattern must hold exactly one integer conversion: "Bar %d" with 3 gives "Bar 3". A longer
// result is cut to 31 characters. Saving and loading build their keys here, so their patterns must
// stay the same.
std::string Numbered(const char* pattern, int number) {
    char name[32];
    snprintf(name, sizeof(name), pattern, number);
    return name;
}

} // namespace

// ---- CDockableWindow

CString CDockableWindow::m_strClass;

IMPLEMENT_DYNAMIC(CDockableWindow, CControlBar)

BEGIN_MESSAGE_MAP(CDockableWindow, CControlBar)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDockableWindow::CDockableWindow() {
    // The first object made registers the window class and the later ones share its name, so
    // Create can rely on m_strClass being filled in.
    if (m_strClass.IsEmpty())
        m_strClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                         LoadCursorA(nullptr, IDC_ARROW), LightGreyBrush());
}

CDockableWindow::~CDockableWindow() = default;

BOOL CDockableWindow::Create(CWnd* parent, UINT id, LPCSTR title, const RECT& rect, DWORD style,
                             CCreateContext* context) {
    // The sizes and the context are stored before CreateBar because creating the window runs
    // OnCreate, which already uses m_pCreateContext. A rect from (10, 10) to (210, 110) gives a
    // floating size of 200 by 100.
    m_sizeFloating = CSize(rect.right - rect.left, rect.bottom - rect.top);
    m_sizeMRU = m_sizeFloating;
    m_pCreateContext = context;
    if (!CreateBar(0, m_strClass, style, rect, parent, id))
        return FALSE;
    if (title)
        SetWindowText(title);
    return TRUE;
}

int CDockableWindow::OnCreate(LPCREATESTRUCT createStruct) {
    if (CControlBar::OnCreate(createStruct) == -1)
        return -1;
    // Only a positive result counts as success; 0 and negative values both end in -1, which makes
    // the window creation, and with it Create, fail.
    if (OnCreateContents(createStruct, m_pCreateContext) > 0)
        return 0;
    // Not made: the frame must not keep the bar among its own.
    if (m_pDockSite) {
        auto& bars = m_pDockSite->m_listControlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
    return -1;
}

void CDockableWindow::OnSize(UINT type, int cx, int cy) {
    ChangeSize(type, cx, cy);
}

// Fits the content child inside the insets: a client area of 200 by 100 gives a child of 188 by 92
// at (6, 4). A bar smaller than its insets gives the child a size of 0 instead of a negative one.
// Without a child of that ID nothing happens.
void CDockableWindow::ChangeSize(UINT, int cx, int cy) {
    HWND content = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST));
    if (!content)
        return;
    ::SetWindowPos(content, nullptr, kInsetX, kInsetY, std::max(0, cx - 2 * kInsetX),
                   std::max(0, cy - 2 * kInsetY), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Adds the same insets that ChangeSize takes off again, so the content ends up with the size
// CalcFixedSize asked for.
CSize CDockableWindow::CalcFixedLayout(BOOL stretch, BOOL horz) {
    CSize size = CalcFixedSize(stretch, horz);
    return CSize(size.cx + 2 * kInsetX, size.cy + 2 * kInsetY);
}

// Works out the content size for the requested mode and adds the insets once at the end, so a
// last-used size of 200 by 100 is returned as 212 by 108. A bar without CBRS_SIZE_DYNAMIC gets the
// fixed layout instead.
CSize CDockableWindow::CalcDynamicLayout(int length, DWORD mode) {
    if (!(m_dwStyle & CBRS_SIZE_DYNAMIC))
        return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
    CSize content;
    if (mode & LM_MRUWIDTH) {
        content = m_sizeMRU;
    } else if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        // Docking starts from the last committed size and stores nothing, so the floating size is
        // still there when the bar is pulled off again.
        content = CalcDockedSize((mode & LM_HORZ) != 0, m_sizeMRU.cx, m_sizeMRU.cy);
    } else {
        // The user sizes the floating bar along one side.
        content = (mode & LM_LENGTHY) ? CalcFloatingSize(m_sizeFloating.cx, length)
                                      : CalcFloatingSize(length, m_sizeFloating.cy);
        // Each trial size during a drag is kept as the floating size, because the next step takes
        // its other dimension from it. Only LM_COMMIT makes it the size to return to.
        m_sizeFloating = content;
        if (mode & LM_COMMIT)
            m_sizeMRU = content;
    }
    return CSize(content.cx + 2 * kInsetX, content.cy + 2 * kInsetY);
}

// Passes the update on to the child controls, whose enabled state then follows the command
// handlers reached through target.
void CDockableWindow::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    UpdateDialogControls(target, disableIfNoHandler);
}

// ---- CDockBarEx

IMPLEMENT_DYNAMIC(CDockBarEx, CDockBar)

BEGIN_MESSAGE_MAP(CDockBarEx, CDockBar)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CDockBarEx::CDockBarEx() : CDockBar(FALSE) {}

CDockBarEx::~CDockBarEx() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // With the flag still set, destroying the window would delete this object a second time
        // while its destructor is running. EnableExtendedDocking sets it for the bars it makes.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
}

int CDockBarEx::OnCreate(LPCREATESTRUCT createStruct) {
    if (CControlBar::OnCreate(createStruct) == -1)
        return -1;
    // DrawEdges selects these pens at each paint, so they are made once with the window and not
    // for every repaint.
    m_penWhite.CreatePen(PS_SOLID, 1, 0xFFFFFF);
    m_penBlack.CreatePen(PS_SOLID, 1, 0x000000);
    m_penGrey.CreatePen(PS_SOLID, 1, 0x808080);
    return 0;
}

// Changes only the sides whose mask shares a bit with the argument: 0x3000 meets 0x1400 and
// 0x2800, so left and top are set while right and bottom keep their state. The stored value is 0
// for no edge and 1 or 2 otherwise; layout and drawing only ask whether it is zero.
void CDockBarEx::SetEdgeBorder(DWORD sides, BOOL edge, BOOL second) {
    for (int side = kLeft; side <= kBottom; ++side)
        if (kSideMask[side] & sides)
            m_nEdge[side] = !edge ? 0 : (second ? 2 : 1);
}

// Reserves kEdge pixels on each side that has an edge, the same width DrawEdges paints. Edges at
// left and top give (6, 6, 0, 0).
CSize CDockBarEx::CalcFixedLayout(BOOL stretch, BOOL horz) {
    const CRect edges(m_nEdge[kLeft] ? kEdge : 0, m_nEdge[kTop] ? kEdge : 0,
                      m_nEdge[kRight] ? kEdge : 0, m_nEdge[kBottom] ? kEdge : 0);
    return LayoutBars(stretch, horz, edges, true);
}

void CDockBarEx::OnPaint() {
    CPaintDC dc(this);
    if ((GetStyle() & WS_VISIBLE) && GetDockedVisibleCount() > 0)
        DoPaint(&dc);
    // DrawEdges leaves one of the member pens selected; restoring the saved state takes it out of
    // the device context before that goes away.
    const int saved = dc.SaveDC();
    DrawEdges(&dc);
    dc.RestoreDC(saved);
}

void CDockBarEx::DrawEdges(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    CBrush fill(kEdgeFill);
    // LineTo leaves out its end point, so callers pass the client's right or bottom border itself
    // and the line still reaches the last pixel.
    auto line = [dc](CPen* pen, int x1, int y1, int x2, int y2) {
        dc->SelectObject(pen);
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    // Across x1 .. x2 (or y1 .. y2): white at the start, black at the last line, grey just
    // before it, the light grey between.
    auto vertical = [&](int x1, int x2) {
        line(&m_penWhite, x1, client.top, x1, client.bottom);
        line(&m_penBlack, x2 - 1, client.top, x2 - 1, client.bottom);
        line(&m_penGrey, x2 - 2, client.top, x2 - 2, client.bottom);
        // For a left edge from 0 to 6, white is at 0, the fill covers 1 to 3, grey is at 4 and
        // black at 5.
        const CRect inner(x1 + 1, client.top, x2 - 2, client.bottom);
        dc->FillRect(&inner, &fill);
    };
    auto horizontal = [&](int y1, int y2) {
        line(&m_penWhite, client.left, y1, client.right, y1);
        line(&m_penBlack, client.left, y2 - 1, client.right, y2 - 1);
        line(&m_penGrey, client.left, y2 - 2, client.right, y2 - 2);
        const CRect inner(client.left, y1 + 1, client.right, y2 - 2);
        dc->FillRect(&inner, &fill);
    };
    if (m_nEdge[kLeft])
        vertical(client.left, client.left + kEdge);
    if (m_nEdge[kRight])
        vertical(client.right - kEdge, client.right);
    // The horizontal strips run the full client width and are drawn last, so they cover the ends
    // of the vertical ones where two edges meet.
    if (m_nEdge[kTop])
        horizontal(client.top, client.top + kEdge);
    if (m_nEdge[kBottom])
        horizontal(client.bottom - kEdge, client.bottom);
}

// Replaces the whole content of the store, which stays empty when there is no frame. Each bar
// becomes a child store, and several values are written only in the states that need them;
// LoadControlBarStates supplies defaults for the rest, so a change to a key or condition has to be
// made in both.
void CDockBarEx::SaveControlBarStates(CPropertyStore& store, CFrameWnd* frame) {
    store.Empty();
    if (!frame)
        return;
    CDockState state;
    frame->GetDockState(state);
    int written = 0;
    for (const CControlBarInfo* info : state.m_arrBarInfo) {
        // A dock bar as it was made tells nothing.
        if (info->m_bDockBar && info->m_bVisible && !info->m_bFloating &&
            info->m_pointPos == CPoint(-1, -1) && info->m_arrBarID.size() <= 1)
            continue;
        CPropertyStore bar;
        bar.SetValue("ID", static_cast<unsigned>(info->m_nBarID));
        bar.SetValue("Visible", info->m_bVisible ? 1 : 0);
        if (info->m_bFloating) {
            bar.SetValue("Horizontal", info->m_bHorz ? 1 : 0);
            bar.SetValue("Floating", 1);
        }
        bar.SetValue("Position", static_cast<POINT>(info->m_pointPos));
        bar.SetValue("MRU Width", static_cast<unsigned>(info->m_nMRUWidth));
        if (info->m_bDocking) {
            bar.SetValue("Docking", 1);
            bar.SetValue("MRU Dock ID", static_cast<unsigned>(info->m_uMRUDockID));
            bar.SetValue("MRU Dock Rect", static_cast<RECT>(info->m_rectMRUDockPos));
            bar.SetValue("MRU Float Style", static_cast<unsigned>(info->m_dwMRUFloatStyle));
            bar.SetValue("MRU Float Pos", static_cast<POINT>(info->m_ptMRUFloatPos));
        }
        // The list is stored only when it has more than one entry. Three entries give a Bar Count
        // of 3 and the keys Bar ID 0 to Bar ID 2.
        if (info->m_arrBarID.size() > 1) {
            bar.SetValue("Bar Count", static_cast<int>(info->m_arrBarID.size()));
            for (size_t i = 0; i < info->m_arrBarID.size(); ++i)
                bar.SetValue(Numbered("Bar ID %d", static_cast<int>(i)).c_str(),
                             static_cast<int>(info->m_arrBarID[i]));
        }
        store.SetPropertyStore(Numbered("Bar %d", written).c_str(), bar);
        // Counts only the bars really stored, so skipped ones leave no gaps in the numbering that
        // the loader walks through.
        ++written;
    }
    store.SetValue("Count", written);
    store.SetValue("Screen Size", static_cast<SIZE>(state.GetScreenSize()));
}

void CDockBarEx::LoadControlBarStates(const CPropertyStore& store, CFrameWnd* frame) {
    int count = 0;
    SIZE screen{0, 0};
    // A store that was only emptied has neither value, so the frame keeps its present layout.
    if (!frame || !store.GetValue("Count", count) || !store.GetValue("Screen Size", screen))
        return;
    // A screen of no size cannot scale anything: the state is as good as missing.
    if (screen.cx <= 0 || screen.cy <= 0)
        return;
    CDockState state;
    // Must be set before the loop, as ScalePoint and ScaleRect convert the stored positions from
    // this screen size.
    state.SetScreenSize(screen);
    // No more bars than the store has child stores: a huge count costs nothing.
    count = std::min(count, store.GetPropertyStoreCount());
    for (int i = 0; i < count; ++i) {
        const std::string name = Numbered("Bar %d", i);
        if (!store.PropertyStoreExists(name.c_str()))
            continue;
        const CPropertyStore bar = store.GetPropertyStore(name.c_str());
        unsigned id = 0;
        // The frame must have made its bars before this runs, since an entry whose ID it does not
        // know is skipped. Entries without an ID, for the status bar or with an ID beyond 16 bits
        // are passed over as well.
        if (!bar.GetValue("ID", id) || id == AFX_IDW_STATUS_BAR || id > 0xFFFF ||
            !frame->GetControlBar(id))
            continue;
        auto* info = new CControlBarInfo;
        // Handed to the state at once, because CDockState deletes the infos in its array when it
        // goes away.
        state.m_arrBarInfo.push_back(info);
        info->m_nBarID = id;
        int value = 0;
        unsigned word = 0;
        POINT point{0, 0};
        RECT rect{0, 0, 0, 0};
        // The defaults mirror what the saver leaves out: a bar with no Horizontal or Floating
        // value is taken as horizontal and not floating.
        info->m_bVisible = bar.GetValue("Visible", value) ? value != 0 : TRUE;
        info->m_bHorz = bar.GetValue("Horizontal", value) ? value != 0 : TRUE;
        info->m_bFloating = bar.GetValue("Floating", value) ? value != 0 : FALSE;
        info->m_pointPos =
            state.ScalePoint(bar.GetValue("Position", point) ? CPoint(point) : CPoint(-1, -1));
        info->m_nMRUWidth = bar.GetValue("MRU Width", word) ? word : 32767U;
        info->m_bDocking = bar.GetValue("Docking", value) ? value != 0 : FALSE;
        if (info->m_bDocking) {
            info->m_uMRUDockID = bar.GetValue("MRU Dock ID", word) ? word : 0U;
            info->m_rectMRUDockPos =
                state.ScaleRect(bar.GetValue("MRU Dock Rect", rect) ? CRect(rect) : CRect());
            info->m_dwMRUFloatStyle = bar.GetValue("MRU Float Style", word) ? word : 0U;
            info->m_ptMRUFloatPos =
                state.ScalePoint(bar.GetValue("MRU Float Pos", point) ? CPoint(point) : CPoint());
        }
        int entries = 0;
        if (bar.GetValue("Bar Count", entries) && entries > 0) {
            // Never more entries than the store has values.
            entries = std::min(entries, bar.GetPropertyStoreValueCount());
            for (int e = 0; e < entries; ++e) {
                int entry = 0;
                // A missing entry becomes 0 and is still added, so the entries after it keep their
                // positions. The same goes for one that does not fit 16 bits: -1 turns into
                // 0xFFFFFFFF as a UINT and is stored as 0.
                if (!bar.GetValue(Numbered("Bar ID %d", e).c_str(), entry))
                    entry = 0;
                info->m_arrBarID.push_back(
                    static_cast<UINT>(entry) <= 0xFFFF ? static_cast<UINT>(entry) : 0U);
            }
        }
    }
    try {
        frame->SetDockState(state);
    } catch (CException* e) {
        // What was applied stays; the rest of a state that no longer fits is dropped.
        e->Delete();
    }
}

// ---- Extended docking

void EnableExtendedDocking(CFrameWnd* frame, DWORD dockStyle) {
    // Called with no sides, this switches docking on without making any standard dock bars, so the
    // loop can put CDockBarEx objects in their place.
    frame->EnableDocking(0);
    for (const ExtendedSide& side : kExtendedSides) {
        // A side is passed over when it was not asked for or when the frame already has a bar with
        // that ID, so a second call adds only the sides still missing.
        if (!(side.mask & dockStyle) || frame->GetControlBar(side.id))
            continue;
        auto* dockBar = new CDockBarEx;
        // Nobody keeps the pointer: the bar deletes itself when its window is destroyed, and until
        // then it is found through the frame by its ID.
        dockBar->m_bAutoDelete = TRUE;
        if (!dockBar->Create(frame, side.mask | 0x56000000, side.id)) {
            delete dockBar;
            AfxThrowResourceException();
        }
    }
}

// Gives null for a null frame, for an ID the frame does not have and for a bar that is not a
// CDockBarEx, so callers must test the result.
CDockBarEx* GetExtendedDockBar(CFrameWnd* frame, UINT id) {
    return frame ? DYNAMIC_DOWNCAST(CDockBarEx, frame->GetControlBar(id)) : nullptr;
}
