// Dock bars with edges on a frame, the layout of their rows, dockable panels, dragging
// bars between docks and floating frames, and the bars' places kept in a property store.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "tavrel/DockingWindows.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/PropertyStore.h"

namespace {

constexpr UINT kTop = AFX_IDW_DOCKBAR_TOP;
constexpr UINT kLeft = AFX_IDW_DOCKBAR_LEFT;
constexpr UINT kBar = 59392;
constexpr UINT kOther = 59394;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Gives the window's rectangle in the client coordinates of the parent. A null source window means
// screen coordinates, and the count of 2 converts the rectangle as its two corner points. Results
// may be negative, as for a bar that overlaps the border of its dock bar.
CRect RectIn(CWnd* window, HWND parent) {
    CRect rect;
    window->GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A panel whose content is a plain child; its sizes answer fixed numbers so the layout's
// cases can be told apart.
class CPanel : public CDockableWindow {
public:
    // Set to 0 or less before Create, this is returned as the result of OnCreateContents and makes
    // the creation fail.
    int contents = 1;
    // A positive result means success. The child starts at 1 x 1 because the panel resizes it to
    // its own client area less the insets.
    int OnCreateContents(LPCREATESTRUCT, CCreateContext*) override {
        if (contents <= 0)
            return contents;
        return content.Create(nullptr, "content", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, this,
                              AFX_IDW_PANE_FIRST)
                   ? 1
                   : 0;
    }
    // The extra 1 in the height marks a size that went through this method: a stored height of 150
    // comes back as 151.
    CSize CalcFloatingSize(int width, int height) override { return CSize(width, height + 1); }
    // Fixes only the side across the dock, 40 high when horizontal and 60 wide when vertical, and
    // hands the other one back as it came.
    CSize CalcDockedSize(BOOL horz, int width, int height) override {
        return horz ? CSize(width, 40) : CSize(60, height);
    }
    // Used when the bar lacks the dynamic style; the numbers differ from those above, so a test
    // can tell which method answered.
    CSize CalcFixedSize(BOOL, BOOL horz) override { return horz ? CSize(100, 30) : CSize(30, 100); }
    CWnd content;
};

class Docking : public ::testing::Test {
protected:
    // The screen is set up before the frame is made on it. Its size of 1024 x 768 is what the
    // saved-state test later reads back from the store.
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        frame = MakeFrame();
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        // The float switch is static and the input script outlives a test, so both are reset here
        // to keep one test from affecting the next.
        CIntelliToolBar::m_bEnableFloat = 1;
        ClearLoopScript();
    }
    // A frame without borders: its client area is 500 x 300.
    static CFrameWnd* MakeFrame() {
        // A CFrameWnd deletes itself when its window is destroyed, so frames are made with new and
        // ended by DestroyWindow, never by delete.
        auto* made = new CFrameWnd;
        EXPECT_TRUE(made->Create(nullptr, "Frame", WS_POPUP, RECT{100, 100, 600, 400}));
        made->ShowWindow(SW_SHOW);
        EnableExtendedDocking(made, CBRS_ALIGN_ANY);
        return made;
    }
    // A toolbar of that many buttons that docks anywhere.
    static CToolBar* MakeBar(CFrameWnd* on, UINT id, int buttons) {
        auto* bar = new CToolBar;
        // Lets the bar delete itself along with its window, which goes when the frame does; the
        // tests therefore never free it.
        bar->m_bAutoDelete = TRUE;
        EXPECT_TRUE(bar->Create(on, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
        std::vector<UINT> ids;
        for (int i = 0; i < buttons; ++i)
            ids.push_back(100 + static_cast<UINT>(i));
        bar->SetButtons(ids.data(), buttons);
        // Needed before the bar can be docked or floated, and it also makes the m_pDockContext
        // through which the drag tests start their drags.
        bar->EnableDocking(CBRS_ALIGN_ANY);
        return bar;
    }
    // Looks in the current frame member, so a test that replaces the frame has to store the new
    // one there first. The answer is null for a dock bar that is not a CDockBarEx.
    CDockBarEx* Dock(UINT id) { return GetExtendedDockBar(frame, id); }

    CFrameWnd* frame = nullptr;
};

TEST_F(Docking, ExtendedDockBarsAreMadeTopBottomLeftRightSkippingAnIdTheFrameHas) {
    std::vector<UINT> ids;
    for (CControlBar* bar : frame->m_listControlBars)
        ids.push_back(static_cast<UINT>(bar->GetDlgCtrlID()));
    // The order of making matters because the frame lays its bars out in list order: top and
    // bottom come first and take the whole width, left and right share what remains between them.
    EXPECT_EQ(ids, (std::vector<UINT>{59419, 59422, 59420, 59421}));
    // In the order of the ids above, so the first mask belongs to the top bar and the last to the
    // right one.
    const DWORD masks[] = {0x2800, 0x8200, 0x1400, 0x4100};
    for (size_t i = 0; i < 4; ++i) {
        CControlBar* bar = frame->m_listControlBars[i];
        EXPECT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CDockBarEx)));
        EXPECT_EQ(bar->GetBarStyle(), masks[i]);
        // Only the upper half holds general window styles; the lower half is masked off before the
        // comparison.
        EXPECT_EQ(bar->GetStyle() & 0xFFFF0000, 0x56000000u);
    }

    // A frame that already has a top dock bar keeps it.
    auto* other = new CFrameWnd;
    ASSERT_TRUE(other->Create(nullptr, "Other", WS_POPUP, RECT{0, 0, 200, 200}));
    auto* plain = new CDockBar;
    plain->m_bAutoDelete = TRUE;
    ASSERT_TRUE(plain->Create(other, WS_CHILD | WS_VISIBLE | CBRS_TOP, kTop));
    // Asks for top and left only. The top id is taken by the plain bar, so just the left one is
    // made, and the right side stays without a dock bar.
    EnableExtendedDocking(other, CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
    EXPECT_EQ(other->GetControlBar(kTop), plain);
    EXPECT_EQ(GetExtendedDockBar(other, kTop), nullptr);
    EXPECT_NE(GetExtendedDockBar(other, kLeft), nullptr);
    EXPECT_EQ(other->GetControlBar(AFX_IDW_DOCKBAR_RIGHT), nullptr);
    // TearDown destroys only the frame member, so this second frame has to be ended here.
    other->DestroyWindow();
}

TEST_F(Docking, SetEdgeBorderStoresNoneOneOrTwoForTheSidesItNames) {
    CDockBarEx* top = Dock(kTop);
    struct Case {
        DWORD sides;
        BOOL edge, second;
        int left, topEdge, right, bottom;
    } cases[] = {
        {CBRS_ALIGN_LEFT, TRUE, FALSE, 1, 0, 0, 0},
        {CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM, TRUE, TRUE, 1, 2, 0, 2},
        // The border bits belong to the opposite side's mask.
        {CBRS_BORDER_LEFT, TRUE, FALSE, 1, 2, 1, 2},
        {CBRS_ALIGN_ANY, FALSE, TRUE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        top->SetEdgeBorder(c.sides, c.edge, c.second);
        EXPECT_EQ(top->GetEdge(0), c.left) << c.sides;
        EXPECT_EQ(top->GetEdge(1), c.topEdge) << c.sides;
        EXPECT_EQ(top->GetEdge(2), c.right) << c.sides;
        EXPECT_EQ(top->GetEdge(3), c.bottom) << c.sides;
    }
}

TEST_F(Docking, RowsStayWithinTheEdgesAndABarThatNoLongerFitsStartsARow) {
    CDockBarEx* top = Dock(kTop);
    top->SetEdgeBorder(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, TRUE);
    // The empty dock bar takes no room, edges or not.
    top->SetEdgeBorder(CBRS_ALIGN_BOTTOM, TRUE);
    frame->RecalcLayout();
    EXPECT_EQ(Height(RectIn(top, frame->m_hWnd)), 0);
    top->SetEdgeBorder(CBRS_ALIGN_BOTTOM, FALSE);

    CToolBar* small = MakeBar(frame, kBar, 3);
    frame->DockControlBar(small, kTop);
    frame->RecalcLayout();
    CRect first = RectIn(small, top->m_hWnd);
    // An edge is 6 pixels wide, so the first bar of a row starts at 6.
    EXPECT_EQ(first.left, 6); // inside the left edge
    EXPECT_EQ(first.top, -2);

    // 500 less two edges leaves 488: a wider bar is cut to that, between the edges.
    CToolBar* wide = MakeBar(frame, kOther, 40);
    // Makes sure the bar really asks for more than 488 by itself; otherwise the width checked
    // below would not prove that it was cut.
    ASSERT_GT(wide->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK).cx, 488);
    frame->DockControlBar(wide, kTop);
    frame->RecalcLayout();
    EXPECT_EQ(RectIn(wide, top->m_hWnd).left, 6);
    EXPECT_EQ(Width(RectIn(wide, top->m_hWnd)), 488);

    // Put both on one row: the small one no longer fits after the wide one and moves to
    // a row of its own, inside the left edge.
    top->RemoveControlBar(small);
    // m_arrBars lists the bars row by row with a null entry at each row's end. Inserting directly
    // after the wide bar, before that null, puts the small one on the same row.
    const auto end = std::find(top->m_arrBars.begin(), top->m_arrBars.end(), wide) + 1;
    top->m_arrBars.insert(end, small);
    // Inserting by hand goes round DockControlBar, so the bar's link to its dock bar is set by
    // hand too.
    small->m_pDockBar = top;
    frame->RecalcLayout();
    const CRect moved = RectIn(small, top->m_hWnd);
    EXPECT_EQ(moved.left, 6);
    EXPECT_GT(moved.top, RectIn(wide, top->m_hWnd).top);
    // One null leads the array, one separates the two rows and one closes the last, so the layout
    // has split the shared row in the array as well as on the screen.
    EXPECT_EQ(std::count(top->m_arrBars.begin(), top->m_arrBars.end(), nullptr), 3);
}

TEST_F(Docking, DockableWindowSizesAreTheContentPlusItsInsets) {
    WNDCLASSA registered{};
    CPanel probe;
    ASSERT_TRUE(GetClassInfoA(nullptr, CDockableWindow::m_strClass, &registered));
    EXPECT_EQ(registered.style, 0x0Bu);

    auto* panel = new CPanel;
    panel->m_bAutoDelete = TRUE;
    ASSERT_TRUE(panel->Create(frame, 700, "Panel", RECT{0, 0, 200, 150},
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC));
    // Create keeps just the bar's own bits here, without WS_CHILD and WS_VISIBLE.
    EXPECT_EQ(panel->GetBarStyle(), static_cast<DWORD>(CBRS_LEFT | CBRS_SIZE_DYNAMIC));
    EXPECT_EQ(panel->m_sizeMRU, CSize(200, 150));
    // The insets are 6 at left and right and 4 at top and bottom, so 112 x 58 leaves the content
    // exactly 100 x 50.
    panel->MoveWindow(0, 0, 112, 58);
    EXPECT_EQ(RectIn(&panel->content, panel->m_hWnd), CRect(6, 4, 106, 54));

    // Each answer is a content size plus 12 across and 8 down. The first takes the remembered 200
    // x 150 and gives 212 x 158; docked horizontally the height 40 gives 48, and docked vertically
    // the width 60 gives 72. A length of 90 asks CalcFloatingSize for 90 x 150, gets 90 x 151 and
    // stores it as the floating size only. With LM_LENGTHY the length 80 is a height: 90 x 80
    // becomes 90 x 81, and LM_COMMIT copies that to the remembered size.
    struct Case {
        int length;
        DWORD mode;
        CSize answer, floating, mru;
    } cases[] = {
        {-1, LM_HORZ | LM_MRUWIDTH, {212, 158}, {200, 150}, {200, 150}},
        {-1, LM_HORZ | LM_HORZDOCK, {212, 48}, {200, 150}, {200, 150}},
        {-1, LM_VERTDOCK, {72, 158}, {200, 150}, {200, 150}},
        {90, LM_HORZ, {102, 159}, {90, 151}, {200, 150}},
        {80, LM_LENGTHY | LM_COMMIT, {102, 89}, {90, 81}, {90, 81}},
    };
    // The order of the cases counts: the width of 90 in the last one is the floating width left by
    // the case before it.
    for (const Case& c : cases) {
        EXPECT_EQ(panel->CalcDynamicLayout(c.length, c.mode), c.answer) << c.mode;
        EXPECT_EQ(panel->m_sizeFloating, c.floating) << c.mode;
        EXPECT_EQ(panel->m_sizeMRU, c.mru) << c.mode;
    }
    // Without the dynamic style every answer is the fixed one.
    panel->SetBarStyle(CBRS_LEFT);
    // The fixed 100 x 30 plus the insets gives 112 x 38, and the upright 30 x 100 gives 42 x 108.
    EXPECT_EQ(panel->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(112, 38));
    EXPECT_EQ(panel->CalcFixedLayout(FALSE, FALSE), CSize(42, 108));

    // Lives on the stack, so m_bAutoDelete is left unset; a failed Create must also leave no
    // window handle behind.
    CPanel failing;
    failing.contents = 0;
    EXPECT_FALSE(failing.Create(frame, 701, "No", RECT{0, 0, 10, 10}, WS_CHILD));
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

TEST_F(Docking, DraggingFloatsAndDocksAndDoubleClickTogglesBack) {
    CToolBar* bar = MakeBar(frame, kBar, 3);
    frame->DockControlBar(bar, kTop);
    frame->RecalcLayout();
    CRect start;
    bar->GetWindowRect(&start);
    // A point near the bar's left end, in screen coordinates. StartDrag takes it as the place
    // where the bar was gripped.
    const POINT grip{start.left + 2, start.top + 5};

    // Into the middle of the frame: no dock bar there, so the bar floats.
    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, POINT{300, 250}, MK_LBUTTON),
                    LoopMouse(WM_LBUTTONUP, POINT{300, 250})});
    // StartDrag runs its own input loop and returns only when the drag has ended, so the moves and
    // the button release have to be queued before this call.
    bar->m_pDockContext->StartDrag(grip);
    ASSERT_NE(bar->m_pDockBar, nullptr);
    EXPECT_TRUE(bar->m_pDockBar->m_bFloating);
    EXPECT_TRUE(bar->IsFloating());
    // The place kept for the bar is an id entry in the array, not a docked bar, so it does not
    // count here.
    EXPECT_EQ(Dock(kTop)->GetDockedCount(), 0);
    // The top dock bar keeps the bar's place for its return.
    EXPECT_NE(std::find(Dock(kTop)->m_arrBars.begin(), Dock(kTop)->m_arrBars.end(),
                        CDockBar::BarIdEntry(kBar)),
              Dock(kTop)->m_arrBars.end());

    // A double click puts it back where it was docked.
    bar->m_pDockContext->ToggleDocking();
    EXPECT_EQ(bar->m_pDockBar, Dock(kTop));
    EXPECT_FALSE(bar->IsFloating());

    // Dragged onto the left side it docks there, standing upright.
    frame->RecalcLayout();
    // Read again because the bar has been floated and docked since, and the grip must match where
    // it stands now.
    bar->GetWindowRect(&start);
    // The frame starts at x 100 on the screen, so 103 lies 3 pixels inside its left side.
    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, POINT{103, 250}, MK_LBUTTON),
                    LoopMouse(WM_LBUTTONUP, POINT{103, 250})});
    bar->m_pDockContext->StartDrag(POINT{start.left + 2, start.top + 5});
    EXPECT_EQ(bar->m_pDockBar, Dock(kLeft));
    // The drag also updates the remembered dock, so the left side replaces the top as the place to
    // return to.
    EXPECT_EQ(bar->m_pDockContext->m_uMRUDockID, kLeft);

    // Escape leaves it where it is.
    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, POINT{300, 250}, MK_LBUTTON), LoopKey(VK_ESCAPE)});
    bar->m_pDockContext->StartDrag(POINT{103, 200});
    EXPECT_EQ(bar->m_pDockBar, Dock(kLeft));
}

TEST_F(Docking, ACommandToolbarDetachesOnlyWhileFloatingIsOn) {
    auto* bar = new CIntelliToolBar;
    ASSERT_TRUE(bar->CreateFromData(frame, kBar, {0}, "Bar", nullptr));
    frame->DockControlBar(bar, kTop);
    frame->RecalcLayout();
    CRect rect;
    bar->GetClientRect(&rect);
    // A press off the buttons starts a drag.
    CPoint off(-1, -1);
    // Searches row by row for the first client point that hits no button. Both loops stop as soon
    // as off.x is no longer negative, and the assertion after them makes sure a point was found.
    for (int y = 0; y < rect.bottom && off.x < 0; ++y)
        for (int x = 0; x < rect.right && off.x < 0; ++x)
            if (bar->HitTest(CPoint(x, y)) < 0)
                off = CPoint(x, y);
    ASSERT_GE(off.x, 0);
    // Goes through the button message instead of StartDrag, because the check of the float switch
    // lies in the toolbar's handling of the press. The message carries client coordinates, while
    // the queued moves are in screen coordinates.
    auto drag = [&] {
        QueueLoopInput({LoopMouse(WM_MOUSEMOVE, POINT{300, 250}, MK_LBUTTON),
                        LoopMouse(WM_LBUTTONUP, POINT{300, 250})});
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(off.x, off.y));
        // With floating off no drag loop takes the queued input, and what is left over would
        // otherwise feed the next drag.
        ClearLoopScript();
    };
    // Set while the bar is already docked, so the switch is looked at when the press comes and not
    // only when the bar is made.
    CIntelliToolBar::m_bEnableFloat = 0;
    drag();
    EXPECT_EQ(bar->m_pDockBar, Dock(kTop));
    EXPECT_FALSE(bar->IsFloating());
    CIntelliToolBar::m_bEnableFloat = 1;
    drag();
    EXPECT_TRUE(bar->IsFloating());
}

// The keys of a store in its order.
std::vector<std::string> Names(const CPropertyStore& store) {
    std::vector<std::string> names;
    for (int i = 0; i < store.GetPropertyStoreValueCount(); ++i)
        names.push_back(static_cast<const char*>(store.GetPropertyStoreValueName(i)));
    return names;
}

TEST_F(Docking, SavedStatesHoldFloatingBarsAndDockBarRowsAndLoadIntoANewFrame) {
    CToolBar* floating = MakeBar(frame, kBar, 3);
    frame->FloatControlBar(floating, CPoint(300, 200), CBRS_ALIGN_TOP);
    CPropertyStore store;
    // Absent from the names checked below, which shows that saving clears what the store held
    // before.
    store.SetValue("Old", 1);
    CDockBarEx::SaveControlBarStates(store, frame);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"Count", "Screen Size"}));
    int count = 0;
    ASSERT_TRUE(store.GetValue("Count", count));
    // Dock bars as they were made are left out.
    EXPECT_EQ(count, 1);
    // The size is stored as two 32-bit numbers with the low byte first, so width starts at byte 0
    // and height at byte 4. For 1024 the bytes are 0 and 4, and 0 | 4 << 8 gives it back.
    BYTE screen[8];
    ASSERT_TRUE(store.GetBinaryValue("Screen Size", screen, 8));
    EXPECT_EQ(screen[0] | screen[1] << 8, 1024);
    EXPECT_EQ(screen[4] | screen[5] << 8, 768);
    const CPropertyStore bar0 = store.GetPropertyStore("Bar 0");
    EXPECT_EQ(Names(bar0),
              (std::vector<std::string>{"ID", "Visible", "Horizontal", "Floating", "Position",
                                        "MRU Width", "Docking", "MRU Dock ID", "MRU Dock Rect",
                                        "MRU Float Style", "MRU Float Pos"}));
    unsigned id = 0;
    POINT position{};
    EXPECT_TRUE(bar0.GetValue("ID", id));
    EXPECT_EQ(id, kBar);
    EXPECT_TRUE(bar0.GetValue("Position", position));
    EXPECT_EQ(CPoint(position), CPoint(300, 200));

    // Dock it on the left: the left dock bar's rows are written with their row ends.
    frame->DockControlBar(floating, kLeft);
    // Saves into the same store again; the records of the first save are replaced, not added to.
    CDockBarEx::SaveControlBarStates(store, frame);
    std::vector<std::vector<int>> rows;
    CPropertyStore toolbar;
    // Finds the records by their ID value, since the test does not depend on the order in which
    // bars are written.
    for (int i = 0; i < store.GetPropertyStoreCount(); ++i) {
        const CPropertyStore bar = store.GetPropertyStore(i);
        bar.GetValue("ID", id);
        if (id == kLeft) {
            int entries = 0;
            ASSERT_TRUE(bar.GetValue("Bar Count", entries));
            std::vector<int> row;
            for (int e = 0; e < entries; ++e) {
                // Starts at -1, so an entry missing from the store would show up in the comparison
                // instead of passing for a row end.
                int value = -1;
                bar.GetValue(("Bar ID " + std::to_string(e)).c_str(), value);
                row.push_back(value);
            }
            rows.push_back(row);
        }
        if (id == kBar)
            toolbar = bar;
    }
    ASSERT_EQ(rows.size(), 1u);
    // Row ends are stored as 0, so a single row holding one bar reads as 0, the bar's id, 0.
    EXPECT_EQ(rows[0], (std::vector<int>{0, static_cast<int>(kBar), 0}));
    // A docked bar has no "Horizontal" or "Floating" value, unlike the floating one saved above;
    // on loading, a missing value means its default.
    EXPECT_EQ(Names(toolbar), (std::vector<std::string>{"ID", "Visible", "Position", "MRU Width",
                                                        "Docking", "MRU Dock ID", "MRU Dock Rect",
                                                        "MRU Float Style", "MRU Float Pos"}));

    // A new frame with the same bars takes the same layout.
    CFrameWnd* second = MakeFrame();
    CToolBar* again = MakeBar(second, kBar, 3);
    // Docked at the top on purpose, so that finding the bar on the left afterwards is the work of
    // the load.
    second->DockControlBar(again, kTop);
    CDockBarEx::LoadControlBarStates(store, second);
    EXPECT_EQ(again->m_pDockBar, GetExtendedDockBar(second, kLeft));
    // Compared in client coordinates of each bar's own frame, which works because MakeFrame gives
    // both frames the same size.
    EXPECT_EQ(RectIn(again, second->m_hWnd), RectIn(floating, frame->m_hWnd));
    second->DestroyWindow();
}

TEST_F(Docking, LoadingTakesDefaultsAndDropsWhatNoLongerFits) {
    CToolBar* bar = MakeBar(frame, kBar, 3);
    CToolBar* other = MakeBar(frame, kOther, 2);
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    frame->DockControlBar(bar, kTop);
    frame->DockControlBar(other, kTop);
    frame->RecalcLayout();

    // Makes a record with nothing but an id, so whatever a case does not add has to come from the
    // loader's defaults.
    auto record = [](UINT id) {
        CPropertyStore child;
        child.SetValue("ID", static_cast<unsigned>(id));
        return child;
    };
    CPropertyStore store;
    // The number of "Bar n" records below; the two have to be changed together.
    store.SetValue("Count", 4);
    store.SetValue("Screen Size", SIZE{1024, 768});
    CPropertyStore hidden = record(kOther);
    hidden.SetValue("Visible", 0);
    CPropertyStore floating = record(kBar);
    floating.SetValue("Floating", 1);
    floating.SetValue("Position", POINT{50, 60});
    CPropertyStore statusRecord = record(AFX_IDW_STATUS_BAR);
    // Asks for the status bar to be hidden, yet the check after loading expects it visible: the
    // stored visibility is not applied to that bar.
    statusRecord.SetValue("Visible", 0);
    store.SetPropertyStore("Bar 0", hidden);
    store.SetPropertyStore("Bar 1", statusRecord);
    store.SetPropertyStore("Bar 2", floating);
    store.SetPropertyStore("Bar 3", record(60000)); // a bar this frame no longer has

    // A zero screen size is as good as no state.
    CPropertyStore zero = store;
    // Changed on a copy, so the same records can be loaded with a valid size afterwards. A width
    // of 0 is enough to have the whole state ignored, even with a height of 768.
    zero.SetValue("Screen Size", SIZE{0, 768});
    CDockBarEx::LoadControlBarStates(zero, frame);
    frame->RecalcLayout();
    // The records ask for this bar to float and the other to hide, so finding neither done means
    // none of them was applied.
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_TRUE(other->IsVisible());

    CDockBarEx::LoadControlBarStates(store, frame);
    frame->RecalcLayout();
    EXPECT_FALSE(other->IsVisible());
    EXPECT_TRUE(bar->IsFloating());
    // Its record has no "Visible" value, so a bar counts as visible unless the store says
    // otherwise.
    EXPECT_TRUE(bar->IsVisible());
    // The parent of the floating dock bar is the small frame around it, and it is this frame's
    // corner that the stored "Position" describes.
    CRect place;
    ::GetWindowRect(::GetParent(bar->m_pDockBar->m_hWnd), &place);
    EXPECT_EQ(CPoint(place.left, place.top), CPoint(50, 60));
    EXPECT_TRUE(status->IsVisible());
    // Loaded values that were missing take their defaults.
    EXPECT_EQ(bar->m_nMRUWidth, 32767);
}

TEST_F(Docking, PictureOfAFrameWithADockedPanelAFloatingToolbarAndEdges) {
    // Pixels can only be read from the raster screen. The frame from SetUp was made on the
    // recording one, so it is destroyed and made anew.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    frame->DestroyWindow();
    frame = MakeFrame();
    CDockBarEx* left = Dock(kLeft);
    left->SetEdgeBorder(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, TRUE);
    auto* panel = new CPanel;
    panel->m_bAutoDelete = TRUE;
    ASSERT_TRUE(panel->Create(frame, 700, "Panel", RECT{0, 0, 80, 200},
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC));
    panel->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(panel, kLeft);
    CToolBar* bar = MakeBar(frame, kBar, 4);
    frame->DockControlBar(bar, kTop);
    frame->FloatControlBar(bar, CPoint(350, 200), CBRS_ALIGN_TOP);
    frame->RecalcLayout();

    RECT outer;
    GetWindowRect(frame->m_hWnd, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(nullptr, width, height);
    // The previous bitmap is remembered because the canvas must be out of the device context
    // before GetDIBits reads it and before it is deleted.
    HGDIOBJ before = SelectObject(dc, canvas);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(RenderWindow(frame->m_hWnd, dc));
    // The floating frame is a window of its own: drawn apart and put in its place.
    HWND mini = ::GetParent(bar->m_pDockBar->m_hWnd);
    RECT floating;
    GetWindowRect(mini, &floating);
    HDC miniDc = CreateCompatibleDC(nullptr);
    HBITMAP miniCanvas = CreateCompatibleBitmap(nullptr, Width(floating), Height(floating));
    HGDIOBJ miniBefore = SelectObject(miniDc, miniCanvas);
    ASSERT_TRUE(RenderWindow(mini, miniDc));
    // Subtracting the frame's corner turns the floating frame's screen position into a position on
    // the canvas.
    BitBlt(dc, floating.left - outer.left, floating.top - outer.top, Width(floating),
           Height(floating), miniDc, 0, 0, SRCCOPY);
    SelectObject(miniDc, miniBefore);
    DeleteDC(miniDc);
    DeleteObject(miniCanvas);
    SelectObject(dc, before);
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so the pixel at x, y is entry y * width
    // + x. At 32 bits a pixel the rows need no padding.
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    ASSERT_EQ(
        GetDIBits(dc, canvas, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS),
        height);
    // Each edge strip from its start: white, the fill, grey, black.
    const CRect dock = RectIn(left, frame->m_hWnd);
    // Two edges of 6 pixels take 12, so a greater width means there is room for the panel between
    // them.
    ASSERT_GT(Width(dock), 12);
    const int y = dock.top + Height(dock) / 2;
    // Reads along a line halfway down the dock; the mask drops the unused top byte and leaves red,
    // green and blue. The frame has no borders, so client coordinates match those of the canvas.
    auto at = [&](int x) { return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF; };
    EXPECT_EQ(at(dock.left + 0), 0xFFFFFFu);
    EXPECT_EQ(at(dock.left + 1), 0xC0C0C0u);
    EXPECT_EQ(at(dock.left + 3), 0xC0C0C0u);
    EXPECT_EQ(at(dock.left + 4), 0x808080u);
    EXPECT_EQ(at(dock.left + 5), 0x000000u);
    // The right edge repeats the left one's sequence starting at right - 6: white, fill, then grey
    // and black in the last two columns.
    EXPECT_EQ(at(dock.right - 6), 0xFFFFFFu);
    EXPECT_EQ(at(dock.right - 3), 0xC0C0C0u);
    EXPECT_EQ(at(dock.right - 2), 0x808080u);
    EXPECT_EQ(at(dock.right - 1), 0x000000u);
    // The panel sits between the edges.
    EXPECT_EQ(RectIn(panel, left->m_hWnd).left, 6);
    EXPECT_LE(RectIn(panel, left->m_hWnd).right, Width(dock) - 6);

    // The picture is written to the working directory for a person to look at; only the success of
    // writing it is tested.
    const std::string path =
        (std::filesystem::current_path() / "frame-with-docking-windows.png").string();
    EXPECT_TRUE(SaveBitmapAsPng(canvas, path.c_str()));
    DeleteDC(dc);
    DeleteObject(canvas);
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
}

// A frame with a status bar and a panel docked at its left, as a person sees it: the panel's
// dock runs down to the status bar, which has the whole width, and the dock's edge lines run
// whole beside the panel.
TEST_F(Docking, ADockedPanelLeavesTheStatusBarsRowAndItsEdgeLinesWhole) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    // Bars are laid out in the order they were made, so the status bar's row has to come out the
    // same whether it is made before the dock bars or after them.
    for (bool statusFirst : {true, false}) {
        SCOPED_TRACE(statusFirst ? "status bar made first" : "docking enabled first");
        frame->DestroyWindow();
        // MakeFrame is not used because it enables docking at once, and here the status bar must
        // be able to come first.
        auto* made = new CFrameWnd;
        ASSERT_TRUE(made->Create(nullptr, "Frame", WS_POPUP, RECT{100, 100, 600, 400}));
        made->ShowWindow(SW_SHOW);
        // Stored in the member so that Dock finds the dock bars of this frame and TearDown
        // destroys it.
        frame = made;
        auto* status = new CStatusBar;
        status->m_bAutoDelete = TRUE;
        if (statusFirst) {
            ASSERT_TRUE(status->Create(frame));
        }
        EnableExtendedDocking(frame, CBRS_ALIGN_ANY);
        if (!statusFirst) {
            ASSERT_TRUE(status->Create(frame));
        }
        const UINT panes[] = {ID_SEPARATOR};
        status->SetIndicators(panes, 1);
        CDockBarEx* left = Dock(kLeft);
        left->SetEdgeBorder(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, TRUE);
        auto* panel = new CPanel;
        panel->m_bAutoDelete = TRUE;
        ASSERT_TRUE(panel->Create(frame, 700, "Panel", RECT{0, 0, 80, 200},
                                  WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC));
        panel->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(panel, kLeft);
        frame->RecalcLayout();

        RECT client{};
        GetClientRect(frame->m_hWnd, &client);
        const CRect statusRect = RectIn(status, frame->m_hWnd);
        const CRect dock = RectIn(left, frame->m_hWnd);
        const CRect panelRect = RectIn(panel, frame->m_hWnd);
        // The expected top is the bar's own, so this checks that it reaches the left, right and
        // bottom of the client area; the next line makes sure it has some height.
        EXPECT_EQ(statusRect, CRect(0, statusRect.top, client.right, client.bottom));
        EXPECT_LT(statusRect.top, client.bottom);
        EXPECT_LE(dock.bottom, statusRect.top);
        EXPECT_LE(panelRect.bottom, statusRect.top);
        // The panel lies between the dock's edges, 6 pixels each.
        EXPECT_GE(panelRect.left, dock.left + 6);
        EXPECT_LE(panelRect.right, dock.right - 6);

        const int width = client.right;
        const int height = client.bottom;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP canvas = CreateCompatibleBitmap(nullptr, width, height);
        HGDIOBJ before = SelectObject(dc, canvas);
        ASSERT_TRUE(RenderWindow(frame->m_hWnd, dc));
        SelectObject(dc, before);
        BITMAPINFO info{};
        info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> pixels(static_cast<size_t>(width * height));
        ASSERT_EQ(GetDIBits(dc, canvas, 0, static_cast<UINT>(height), pixels.data(), &info,
                            DIB_RGB_COLORS),
                  height);
        DeleteDC(dc);
        DeleteObject(canvas);
        // Each line of each edge runs whole down the dock, beside the panel too.
        auto at = [&](int x, int y) {
            return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
        };
        // The columns are the white, grey and black lines of both edges, with a column of the fill
        // at the left.
        for (int x : {dock.left, dock.left + 1, dock.left + 4, dock.left + 5, dock.right - 6,
                      dock.right - 2, dock.right - 1}) {
            // Each column is compared with its own first pixel, so what is tested is that the line
            // is unbroken, not its colour. The outer 6 pixels at the top and bottom of the dock
            // are left out.
            const DWORD line = at(x, dock.top + 6);
            for (int y = dock.top + 6; y < dock.bottom - 6; ++y)
                if (at(x, y) != line) {
                    // Reports where the line first breaks and goes on to the next column, so one
                    // broken line does not flood the output or hide another.
                    ADD_FAILURE() << "the edge's line at x " << x << " is broken at y " << y;
                    break;
                }
        }
    }
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
}

} // namespace
