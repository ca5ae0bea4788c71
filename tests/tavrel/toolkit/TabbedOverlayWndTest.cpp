// The tabbed overlay window on the recording back end: a 16-pixel face advances 8 per
// letter, so every tab width and place below is worked out by hand.

#include "tavrel/TabbedOverlayWnd.h"

#include <array>

#include "ToolkitFixture.h"
#include "platform/DragDrop.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ScrollBar.h"
#include "platform/View.h"
#include "platform/FrameWnd.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace {

// Panes made by the window live on the heap and go with their windows, as views do.
class Pane : public CWnd {
    DECLARE_DYNCREATE(Pane)
protected:
    void PostNcDestroy() override { delete this; }
};
IMPLEMENT_DYNCREATE(Pane, CWnd)

class ViewPane : public CView {
    DECLARE_DYNCREATE(ViewPane)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ViewPane, CView)

// Exposes the window's state and records what it tells a derived class.
class Probe : public CTabbedOverlayWnd {
public:
    using CTabbedOverlayWnd::m_activeIndex;
    using CTabbedOverlayWnd::m_buttonsShown;
    using CTabbedOverlayWnd::m_firstVisibleTab;
    using CTabbedOverlayWnd::m_leftButton;
    using CTabbedOverlayWnd::m_leftEnabled;
    using CTabbedOverlayWnd::m_panes;
    using CTabbedOverlayWnd::m_rightButton;
    using CTabbedOverlayWnd::m_rightEnabled;
    using CTabbedOverlayWnd::m_scrollOffset;
    using CTabbedOverlayWnd::m_splitterPos;
    using CTabbedOverlayWnd::m_stripRect;
    using CTabbedOverlayWnd::m_tabsHeight;
    using CTabbedOverlayWnd::TabRect;

    std::vector<std::string> events;
    std::vector<DWORD> effects; // answered by GetTabDragEffect in turn (then 0)
    CWnd* dropTarget = nullptr;

protected:
    void OnChangeActivePane(CWnd* pane, BOOL active) override {
        events.push_back(std::string("change ") +
                         (pane ? std::to_string(GetPaneIndex(pane)) : "none") +
                         (active ? " TRUE" : " FALSE"));
    }
    void OnTabContextMenu(CWnd* pane, CPoint point) override {
        events.push_back("menu " + std::to_string(GetPaneIndex(pane)) + " " +
                         std::to_string(point.x) + "," + std::to_string(point.y));
    }
    DWORD GetTabDragEffect(CWnd*, CPoint, CWnd*& target) override {
        target = dropTarget;
        DWORD effect = effects.empty() ? 0 : effects.front();
        if (!effects.empty())
            effects.erase(effects.begin());
        events.push_back("effect " + std::to_string(effect));
        return effect;
    }
    void DropTab(DWORD effect, CWnd* pane, CWnd* target, CPoint) override {
        events.push_back("drop " + std::to_string(effect) + " " +
                         std::to_string(GetPaneIndex(pane)) + (target ? " target" : ""));
    }
};

class OverlayTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        // The renderers' line height: the strip is 4 more.
        CFontDescriptor font;
        manager->GetControlsFontDescriptor(font);
        CUniRender render;
        render.CreateFromDescriptor(font, 1, 0, 0);
        line = render.GetHeight();
    }
    void TearDown() override {
        overlay.DestroyWindow();
        ToolkitFixture::TearDown();
    }
    void Make(int width = 400, int height = 300) {
        ASSERT_TRUE(
            overlay.Create(&host, WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, width, height), 50));
    }
    CWnd* Add(const char16_t* title, int index = -1, BOOL activate = FALSE, int width = 0) {
        return overlay.CreatePane(RUNTIME_CLASS(Pane), StringW(title), index, nullptr, width,
                                  activate);
    }
    void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        overlay.SendMessage(message, keys, At(x, y));
    }
    CPoint Screen(int x, int y) {
        CPoint p(x, y);
        overlay.ClientToScreen(&p);
        return p;
    }
    // The title's width in the bold face: 8 a letter.
    static int Bold(int letters) { return 8 * letters; }

    int line = 0;
    Probe overlay;
};

TEST_F(OverlayTest, StripHeightFollowsThePaneCountAndTheCollapseSetting) {
    Make();
    EXPECT_EQ(overlay.m_tabsHeight, 0);
    Add(u"One");
    int h = line + 4;
    EXPECT_EQ(overlay.m_tabsHeight, h);
    EXPECT_EQ(overlay.m_stripRect, CRect(0, 300 - h, 400, 300));
    CRect pane;
    overlay.GetPane(0)->GetWindowRect(&pane);
    EXPECT_EQ(pane.bottom - pane.top, 300 - h);

    // Collapse on: one pane, no strip, the pane fills the window; a second brings it back.
    overlay.EnableSingleTabCollapse(TRUE);
    overlay.RecalcLayout();
    EXPECT_EQ(overlay.m_tabsHeight, 0);
    overlay.GetPane(0)->GetWindowRect(&pane);
    EXPECT_EQ(pane.bottom - pane.top, 300);
    Add(u"Two");
    EXPECT_EQ(overlay.m_tabsHeight, h);
}

TEST_F(OverlayTest, TabsAreLaidOutFromSixWithTheBoldTitlePlusTwiceTheStripHeight) {
    Make();
    Add(u"One");
    Add(u"Second");
    int h = overlay.m_tabsHeight;
    ASSERT_EQ(overlay.m_panes.size(), 2u);
    EXPECT_EQ(overlay.m_panes[0].tabLeft, 6);
    EXPECT_EQ(overlay.m_panes[0].tabWidth, Bold(3) + 2 * h);
    EXPECT_EQ(overlay.m_panes[1].tabLeft, 6 + Bold(3) + 2 * h);
    EXPECT_EQ(overlay.m_panes[1].tabRight, 6 + Bold(9) + 4 * h);
    // GetPaneWidth is the tab's, whatever SetPaneWidth gave.
    EXPECT_EQ(overlay.SetPaneWidth(1, 900), 0);
    EXPECT_EQ(overlay.GetPaneWidth(1), Bold(6) + 2 * h);
    EXPECT_EQ(overlay.GetPaneWidth(overlay.GetPane(0)), Bold(3) + 2 * h);
    EXPECT_EQ(overlay.GetPaneWidth(5), 0);
    EXPECT_EQ(overlay.SetPaneWidth(5, 10), -1);
    // The buttons' rectangles, hidden while the tabs fit; the offset snapped to tab 0.
    EXPECT_EQ(overlay.m_leftButton, CRect(0, 300 - h, h, 300));
    EXPECT_EQ(overlay.m_rightButton, CRect(h, 300 - h, 2 * h, 300));
    EXPECT_FALSE(overlay.m_buttonsShown);
    EXPECT_EQ(overlay.m_scrollOffset, 6);
    EXPECT_EQ(overlay.TabRect(0).left, 0);
}

TEST_F(OverlayTest, OverflowingTabsBringScrollButtonsEnabledByTheFirstVisibleTab) {
    Make(200, 100);
    for (const char16_t* title : {u"Alpha", u"Bravo", u"Charlie", u"Delta"})
        Add(title);
    int h = overlay.m_tabsHeight;
    EXPECT_TRUE(overlay.m_buttonsShown);
    EXPECT_EQ(overlay.m_stripRect, CRect(2 * h, 100 - h, 200, 100));
    EXPECT_EQ(overlay.m_firstVisibleTab, 0);
    EXPECT_FALSE(overlay.m_leftEnabled);
    EXPECT_TRUE(overlay.m_rightEnabled);

    // A press on the right button scrolls by a tab at once, then every 250 ms while held.
    Mouse(WM_LBUTTONDOWN, h + 2, 100 - 2, MK_LBUTTON);
    EXPECT_EQ(overlay.m_firstVisibleTab, 1);
    EXPECT_EQ(overlay.m_scrollOffset, overlay.m_panes[1].tabLeft);
    EXPECT_TRUE(overlay.m_leftEnabled);
    EXPECT_EQ(GetCapture(), overlay.m_hWnd);
    SetCursorPos(Screen(h + 2, 98).x, Screen(h + 2, 98).y);
    AdvanceClock(250);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(overlay.m_firstVisibleTab, 2);
    Mouse(WM_LBUTTONUP, h + 2, 98);
    EXPECT_EQ(GetCapture(), nullptr);
    AdvanceClock(1000);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(overlay.m_firstVisibleTab, 2);

    // Activating the first pane scrolls its tab back into view.
    overlay.SetActivePane(0);
    EXPECT_EQ(overlay.m_firstVisibleTab, 0);
    EXPECT_EQ(overlay.m_scrollOffset, 6);
    // The last one: its right edge at the strip's right.
    overlay.SetActivePane(3);
    EXPECT_LE(overlay.m_panes[3].tabRight - overlay.m_scrollOffset,
              overlay.m_stripRect.right - overlay.m_stripRect.left);
    EXPECT_EQ(overlay.m_scrollOffset, overlay.m_panes[overlay.m_firstVisibleTab].tabLeft);
}

TEST_F(OverlayTest, PaneIdsActiveIndexAndLookups) {
    Make();
    CWnd* a = Add(u"Files");
    CWnd* b = Add(u"files");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetDlgCtrlID(), 4097);
    EXPECT_EQ(b->GetDlgCtrlID(), 4098);
    EXPECT_EQ(overlay.m_activeIndex, 0);
    // Inserted at 0 without activation while pane 0 is active: the old one stays, now 1.
    CWnd* c = Add(u"Log", 0);
    EXPECT_EQ(c->GetDlgCtrlID(), 4099);
    EXPECT_EQ(overlay.m_activeIndex, 1);
    EXPECT_EQ(overlay.GetActivePane()->m_hWnd, a->m_hWnd);
    EXPECT_TRUE(a->IsWindowVisible());
    EXPECT_FALSE(c->IsWindowVisible());
    // By title without regard to case: the last match.
    EXPECT_EQ(overlay.GetPaneIndex(StringW(u"FILES")), 2);
    EXPECT_EQ(overlay.GetPane(StringW(u"fIlEs"))->m_hWnd, b->m_hWnd);
    EXPECT_EQ(overlay.GetPaneIndex(StringW(u"none")), -1);
    EXPECT_EQ(overlay.GetPane(3), nullptr);
    EXPECT_TRUE(overlay.GetPaneTitle(c) == StringW(u"Log"));
    EXPECT_TRUE(overlay.GetPaneTitle(9).IsEmpty());
    overlay.RenamePane(StringW(u"log"), StringW(u"Journal"));
    EXPECT_TRUE(overlay.GetPaneTitle(0) == StringW(u"Journal"));

    // Detaching frees the id for the next pane.
    CWnd* detached = overlay.DetachPane(0, &host);
    EXPECT_EQ(detached->m_hWnd, c->m_hWnd);
    EXPECT_EQ(::GetParent(c->m_hWnd), host.m_hWnd);
    EXPECT_EQ(overlay.m_activeIndex, 0);
    EXPECT_EQ(Add(u"New")->GetDlgCtrlID(), 4099);
    EXPECT_EQ(overlay.DetachPane(7, nullptr), nullptr);
    c->DestroyWindow();
}

TEST_F(OverlayTest, AViewPaneBecomesItsFramesActiveViewAndAPlainPaneTakesTheFocus) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(
        frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    Probe inFrame;
    ASSERT_TRUE(inFrame.Create(frame, WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 400, 300), 51));
    CWnd* plain = inFrame.CreatePane(RUNTIME_CLASS(Pane), StringW(u"Plain"), -1, nullptr, 0, FALSE);
    CWnd* view =
        inFrame.CreatePane(RUNTIME_CLASS(ViewPane), StringW(u"View"), -1, nullptr, 0, FALSE);
    ASSERT_TRUE(view && plain);
    inFrame.SetActivePane(0);
    EXPECT_EQ(::GetFocus(), plain->m_hWnd);
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    inFrame.SetActivePane(1);
    EXPECT_EQ(frame->GetActiveView(), view);
    inFrame.DestroyWindow();
    frame->DestroyWindow(); // deletes the frame
}

TEST_F(OverlayTest, DetachingTheActiveLastPaneActivatesTheNewLastAndTheOnlyPaneLeavesNone) {
    Make();
    Add(u"A");
    Add(u"B");
    CWnd* last = Add(u"C", -1, TRUE);
    EXPECT_EQ(overlay.m_activeIndex, 2);
    overlay.events.clear();
    CWnd* gone = overlay.DetachPane(2, nullptr);
    EXPECT_EQ(overlay.m_activeIndex, 1);
    EXPECT_EQ(overlay.events, std::vector<std::string>{"change 1 TRUE"});
    // A pane destroyed while it is a pane goes the same way.
    overlay.GetPane(0)->DestroyWindow();
    EXPECT_EQ(overlay.GetPaneCount(), 1);
    EXPECT_EQ(overlay.m_activeIndex, 0);
    overlay.events.clear();
    CWnd* only = overlay.DetachPane(0, nullptr);
    EXPECT_EQ(overlay.m_activeIndex, -1);
    EXPECT_EQ(overlay.events, std::vector<std::string>{"change none FALSE"});
    EXPECT_EQ(overlay.GetActivePane(), nullptr);
    for (CWnd* w : {gone, only})
        w->DestroyWindow();
    (void)last;
}

TEST_F(OverlayTest, ControlPageDownAndUpWrapThroughThePanes) {
    Make();
    overlay.EnableKeyboardTabChange(TRUE);
    overlay.SendMessage(WM_COMMAND, 4401); // no panes: nothing
    Add(u"A");
    Add(u"B");
    Add(u"C");
    auto press = [&](int key) {
        MSG msg{overlay.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {0, 0}};
        SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
        BOOL taken = overlay.PreTranslateMessage(&msg);
        SetKeyState(VK_CONTROL, 0);
        return taken;
    };
    std::vector<int> seen;
    for (int key : {VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR}) {
        EXPECT_TRUE(press(key));
        seen.push_back(overlay.m_activeIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2, 1}));
    overlay.EnableKeyboardTabChange(FALSE);
    EXPECT_FALSE(press(VK_NEXT));
}

TEST_F(OverlayTest, HorizontalScrollingMovesTheWidePaneAndTheSplitterKeepsEightyFromEachSide) {
    Make(400, 300);
    CWnd* wide = Add(u"Wide", -1, TRUE, 1000);
    overlay.EnableHorizScroll(TRUE);
    EXPECT_EQ(overlay.m_splitterPos, 200);
    HWND bar = ::GetDlgItem(overlay.m_hWnd, 4083);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(::IsWindowVisible(bar));
    int h = overlay.m_tabsHeight;
    EXPECT_EQ(overlay.m_stripRect, CRect(0, 300 - h, 200, 300));
    overlay.SetActivePane(0);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(bar, SB_CTL, &info);
    EXPECT_EQ(info.nMax, 1000);
    EXPECT_EQ(info.nPage, 400u);

    auto scroll = [&](UINT code) {
        overlay.SendMessage(WM_HSCROLL, code, reinterpret_cast<LPARAM>(bar));
        CRect r;
        wide->GetWindowRect(&r);
        CPoint origin(0, 0);
        overlay.ClientToScreen(&origin);
        return r.left - origin.x;
    };
    EXPECT_EQ(scroll(SB_LINERIGHT), -5);
    EXPECT_EQ(scroll(SB_PAGERIGHT), -405);
    EXPECT_EQ(scroll(SB_LINELEFT), -400);
    EXPECT_EQ(scroll(SB_LEFT), 0);
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 0);
    // Left and come back to: placed at its saved position, which the bar shows.
    EXPECT_EQ(scroll(SB_PAGERIGHT), -400);
    Add(u"Narrow", -1, TRUE);
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 0);
    overlay.SetActivePane(0);
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 400);
    CRect placed;
    wide->GetWindowRect(&placed);
    CPoint origin(0, 0);
    overlay.ClientToScreen(&origin);
    EXPECT_EQ(placed.left - origin.x, -400);
    EXPECT_EQ(scroll(SB_LEFT), 0);

    // The splitter, dragged past either side, stops 80 from it.
    Mouse(WM_LBUTTONDOWN, 201, 299, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), overlay.m_hWnd);
    Mouse(WM_MOUSEMOVE, 10, 299, MK_LBUTTON);
    EXPECT_EQ(overlay.m_splitterPos, 80);
    Mouse(WM_MOUSEMOVE, 390, 299, MK_LBUTTON);
    EXPECT_EQ(overlay.m_splitterPos, 320);
    Mouse(WM_LBUTTONUP, 390, 299);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(overlay.m_stripRect.right, 320);
}

TEST_F(OverlayTest, DraggingATabAsksForTheEffectOnEachMoveAndDropsOnlyWithOne) {
    Make();
    Add(u"One");
    Add(u"Two");
    overlay.EnableTabDragging(TRUE);
    int y = 300 - overlay.m_tabsHeight / 2;
    int x = overlay.TabRect(1).left + 10;
    UpdateSysColourMetricCache();
    const CSysColourMetricCache& cache = SysColourMetricCache();
    struct Step {
        DWORD effect;
        HCURSOR cursor;
    };
    auto own = [](UINT id) {
        LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
        return LoadCursorA(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
    };
    std::vector<Step> steps = {
        {0, cache.m_noDropCursor},
        {0x20000, cache.m_noEffectHoverCursor},
        {1, own(4009)},
        {0x10001, own(4010)},
        {2, own(4008)},
        {0x10002, own(4007)},
    };
    for (const Step& s : steps)
        overlay.effects.push_back(s.effect);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    EXPECT_EQ(overlay.m_activeIndex, 1);
    // Within 4 pixels the press stays a press.
    Mouse(WM_MOUSEMOVE, x + 3, y, MK_LBUTTON);
    EXPECT_TRUE(overlay.events.back().rfind("change", 0) == 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        Mouse(WM_MOUSEMOVE, x + 10 + static_cast<int>(i), y - 40, MK_LBUTTON);
        EXPECT_EQ(GetCursor(), steps[i].cursor) << i;
        EXPECT_NE(GetCursor(), nullptr) << i;
    }
    overlay.effects = {7};
    Mouse(WM_MOUSEMOVE, x + 30, y - 40, MK_LBUTTON);
    EXPECT_EQ(GetCursor(), steps.back().cursor) << "an unknown effect leaves the cursor";
    overlay.effects = {2};
    overlay.events.clear();
    Mouse(WM_MOUSEMOVE, x + 31, y - 40, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x + 31, y - 40);
    EXPECT_EQ(overlay.events, (std::vector<std::string>{"effect 2", "drop 2 1"}));
    EXPECT_EQ(GetCapture(), nullptr);

    // A drag that ends over nothing drops nothing.
    overlay.events.clear();
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x + 20, y - 40, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x + 20, y - 40);
    EXPECT_EQ(overlay.events, std::vector<std::string>{"effect 0"});
}

TEST_F(OverlayTest, HoveringStillOverATabForHalfASecondActivatesIt) {
    Make();
    Add(u"One");
    Add(u"Two");
    overlay.EnableDragFocusSelect(TRUE);
    int y = 300 - overlay.m_tabsHeight / 2;
    CPoint tab = Screen(overlay.TabRect(1).left + 10, y);
    CDragSession drag(DROPEFFECT_COPY);
    EXPECT_EQ(drag.Move(Screen(50, 50)), 0u); // over the panes: nothing
    EXPECT_EQ(drag.Move(tab), 0x20000u);
    AdvanceClock(300);
    EXPECT_EQ(drag.Move(CPoint(tab.x + 1, tab.y)), 0x20000u); // a move restarts the wait
    AdvanceClock(300);
    EXPECT_EQ(drag.Move(CPoint(tab.x + 1, tab.y)), 0x20000u);
    EXPECT_EQ(overlay.m_activeIndex, 0);
    AdvanceClock(200);
    EXPECT_EQ(drag.Move(CPoint(tab.x + 1, tab.y)), 0x20000u);
    EXPECT_EQ(overlay.m_activeIndex, 1);
    EXPECT_EQ(drag.Drop(CPoint(tab.x + 1, tab.y)), 0u) << "nothing is ever dropped";
    overlay.EnableDragFocusSelect(FALSE);
    CDragSession again(DROPEFFECT_COPY);
    EXPECT_EQ(again.Move(tab), 0u);
}

// A right click on a tab (its release asks for the context menu) activates the tab and asks
// for its menu; the keys' form (at -1, -1) from the window itself asks for the active tab's,
// at its corner.
TEST_F(OverlayTest, RightClickOnATabActivatesItAndAsksForItsMenu) {
    Make();
    Add(u"One");
    Add(u"Two");
    int y = 300 - overlay.m_tabsHeight / 2;
    const int x = overlay.TabRect(1).left + 5;
    CPoint p = Screen(x, y);
    overlay.events.clear();
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, x, y);
    EXPECT_EQ(overlay.events,
              (std::vector<std::string>{"change 1 TRUE", "menu 1 " + std::to_string(p.x) + "," +
                                                             std::to_string(p.y)}));
    overlay.events.clear();
    CPoint off = Screen(100, 10);
    overlay.SendMessage(WM_CONTEXTMENU, 0,
                        MAKELPARAM(static_cast<WORD>(off.x), static_cast<WORD>(off.y)));
    EXPECT_TRUE(overlay.events.empty());

    overlay.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(overlay.m_hWnd), -1);
    CPoint corner = Screen(overlay.TabRect(1).left, overlay.TabRect(1).top);
    EXPECT_EQ(overlay.events, (std::vector<std::string>{"menu 1 " + std::to_string(corner.x) + "," +
                                                        std::to_string(corner.y)}));
}

TEST_F(OverlayTest, PaintingDrawsInactiveTabsThenTheActiveOneInBold) {
    Make();
    Add(u"Ab");
    Add(u"Cde", -1, TRUE);
    int h = overlay.m_tabsHeight;
    int d = h / 4;
    std::vector<TextOut> texts = Texts(overlay.m_hWnd);
    ASSERT_EQ(texts.size(), 3u);
    CRect t0 = overlay.TabRect(0);
    CRect t1 = overlay.TabRect(1);
    EXPECT_EQ(texts[0].text, "Ab");
    EXPECT_EQ(texts[0].clip, CRect(t0.left + 2 * d, t0.top + 2, t0.right - 2 * d, t0.bottom - 2));
    EXPECT_EQ(texts[0].background, "#C0C0C0");
    EXPECT_NE(texts[0].font.find(",400,"), std::string::npos);
    EXPECT_EQ(texts[1].text, "Cde");
    EXPECT_EQ(texts[2].text, "Cde");
    EXPECT_EQ(texts[2].background, "#FFFFFF");
    EXPECT_EQ(texts[2].colour, "#000000");
    EXPECT_NE(texts[2].font.find(",700,"), std::string::npos);
    EXPECT_EQ(texts[2].clip, CRect(t1.left + 2 * d, t1.top + 2, t1.right - 2 * d, t1.bottom - 2));
    std::vector<std::string> log = Render(overlay.m_hWnd);
    auto has = [&](const std::string& prefix) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // The strip's top line, an inactive tab's slants and the active tab's white fill.
    EXPECT_TRUE(
        has("LineTo 400," + std::to_string(300 - h) + " from 0," + std::to_string(300 - h)));
    EXPECT_TRUE(has("LineTo " + std::to_string(t0.left + d) + "," + std::to_string(299) + " from " +
                    std::to_string(t0.left - d) + "," + std::to_string(300 - h)));
    EXPECT_TRUE(has("LineTo " + std::to_string(t1.right + d) + "," + std::to_string(300 - h) +
                    " from " + std::to_string(t1.left - d) + "," + std::to_string(300 - h) +
                    " pen(0,1,#FFFFFF)"));
}

TEST_F(OverlayTest, AFailingControlFontFallsBackToArialAndTwoFailuresFailCreation) {
    {
        MessageBoxRecorder boxes;
        FailNextGdiCreation(GdiCreation::Font, 8);
        Make();
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[0].text.rfind("Error! Control Fonts failed to load because \"", 0),
                  0u)
            << boxes.Shown()[0].text;
        EXPECT_EQ(boxes.Shown()[1].text, "Replaced control font with Arial font.");
        CFontDescriptor font;
        manager->GetControlsFontDescriptor(font);
        EXPECT_EQ(font.GetSize(), 12);
        EXPECT_EQ(font.GetCount(), 1);
        overlay.DestroyWindow();
    }
    // The box of the first failure arms the second.
    std::vector<std::string> shown;
    MessageBoxHandler before = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& request) {
        shown.push_back(request.text);
        FailNextGdiCreation(GdiCreation::Font, 8);
        return IDOK;
    });
    FailNextGdiCreation(GdiCreation::Font, 8);
    Probe failing;
    EXPECT_FALSE(failing.Create(&host, WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 100, 100), 51));
    SetMessageBoxHandler(before);
    FailNextGdiCreation(GdiCreation::Font, 0);
    EXPECT_EQ(shown.size(), 2u);
}

// A raster picture of the window with Latin, Hebrew and Arabic titles, the active one bold.
TEST_F(OverlayTest, RasterPictureOfThreeScriptsInTheTabs) {
    SCREEN_SETTINGS before = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    CFontDescriptor font;
    font.SetSize(16);
    font.AddFont("Arial");
    manager->SetControlsFontDescriptor(font);
    Make(360, 120);
    Add(u"Files");
    Add(u"\u05E7\u05D1\u05E6\u05D9\u05DD", -1, TRUE);
    Add(u"\u0645\u0644\u0641\u0627\u062A");
    TempFolder folder;
    std::string path = folder.Path("tabbed-overlay.png");
    CDC dc;
    CBitmap bitmap;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 360, 120));
    CBitmap* old = dc.SelectObject(&bitmap);
    ASSERT_TRUE(RenderWindow(overlay.m_hWnd, dc));
    dc.SelectObject(old);
    EXPECT_TRUE(SaveBitmapAsPng(bitmap, path.c_str()));
    SetScreen(before);
}

// A press on another tab leaves a field whose check raises a box, and the person lets go of
// the button while the box shows: the press ended in the box, and no tab drag waits for a
// move with the capture held.
TEST_F(OverlayTest, APressOnATabThatRaisedABoxArmsNoDrag) {
    struct Checking : CWnd {
        int boxes = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_KILLFOCUS) {
                ++boxes;
                AfxMessageBox("Out of range");
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } field;
    ASSERT_TRUE(field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(450, 0, 550, 30),
                               &host, 3));
    Make();
    Add(u"One");
    CWnd* two = Add(u"Two");
    overlay.EnableTabDragging(TRUE);
    const CPoint tab = Screen(overlay.TabRect(1).left + 10, 300 - overlay.m_tabsHeight / 2);
    const MessageBoxHandler before = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST&) {
        InjectMouseButton(MouseButton::Left, false, tab); // let go over the box
        return IDOK;
    });
    field.SetFocus();
    InjectMouseButton(MouseButton::Left, true, tab);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    SetMessageBoxHandler(before);
    EXPECT_EQ(field.boxes, 1);
    EXPECT_EQ(overlay.m_activeIndex, 1);
    EXPECT_EQ(::GetFocus(), two->m_hWnd);
    EXPECT_EQ(::GetCapture(), nullptr);
    field.DestroyWindow();
}

// A press on another tab while a field of the pane shown keeps the keys as it is left (its
// check takes them back): the field's pane stays the one shown, and the keys stay in sight.
TEST_F(OverlayTest, APressOnATabLeavesThePaneShownWhoseFieldKeepsTheKeys) {
    Make();
    CWnd* one = Add(u"One");
    CWnd* two = Add(u"Two");
    struct Keeping : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
            if (message == WM_KILLFOCUS)
                SetFocus();
            return result;
        }
    } field;
    ASSERT_TRUE(
        field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(5, 5, 100, 30), one, 3));
    overlay.SetActivePane(0);
    field.SetFocus();
    const CPoint tab = Screen(overlay.TabRect(1).left + 10, 300 - overlay.m_tabsHeight / 2);
    InjectMouseButton(MouseButton::Left, true, tab);
    InjectMouseButton(MouseButton::Left, false, tab);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(::GetFocus(), field.m_hWnd);
    EXPECT_EQ(overlay.m_activeIndex, 0);
    EXPECT_TRUE(one->IsWindowVisible());
    EXPECT_FALSE(two->IsWindowVisible());
    EXPECT_EQ(::GetCapture(), nullptr);
    field.DestroyWindow();
}

// The menu key, and Shift+F10, in a pane or in a field of a pane ask the host for the menu of
// the window the person is in, as a right click on it does; the tab's menu is not asked for.
TEST_F(OverlayTest, TheMenuKeyInAPaneAsksTheHostForThePanesMenuNotTheTabs) {
    struct Host : CWnd {
        std::vector<std::pair<HWND, LPARAM>> menus;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_CONTEXTMENU) {
                menus.emplace_back(reinterpret_cast<HWND>(wParam), lParam);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } outer;
    ASSERT_TRUE(outer.CreateEx(0, nullptr, "outer", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 350),
                               &host, 7));
    ASSERT_TRUE(overlay.Create(&outer, WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, 400, 300), 50));
    CWnd* pane = Add(u"One", -1, TRUE);
    Add(u"Two");
    CWnd field;
    ASSERT_TRUE(
        field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(5, 5, 100, 30), pane, 3));
    struct Case {
        HWND from;
        bool shiftF10;
    };
    for (const Case& c :
         {Case{pane->m_hWnd, false}, Case{field.m_hWnd, false}, Case{field.m_hWnd, true}}) {
        ::SetFocus(c.from);
        overlay.events.clear();
        outer.menus.clear();
        if (c.shiftF10)
            InjectKey(VK_SHIFT, true);
        const int key = c.shiftF10 ? VK_F10 : VK_APPS;
        InjectKey(key, true);
        InjectKey(key, false);
        if (c.shiftF10)
            InjectKey(VK_SHIFT, false);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        EXPECT_TRUE(overlay.events.empty()) << overlay.events.front();
        EXPECT_EQ(outer.menus, (std::vector<std::pair<HWND, LPARAM>>{{c.from, -1}}));
    }
    field.DestroyWindow();
    overlay.DestroyWindow();
    outer.DestroyWindow();
}

} // namespace

// Each thing a held press does ends when the window loses the pointer without the release
// (the person went to another program, which takes the release): the scroll button's repeat,
// the splitter's drag and a tab's drag. Back in the window, moving the pointer, waiting and
// letting go do nothing more.
TEST_F(OverlayTest, WhatAPressHoldsEndsWhenThePointerIsTakenAway) {
    Make(200, 100);
    for (const char16_t* title : {u"Alpha", u"Bravo", u"Charlie", u"Delta"})
        Add(title);
    overlay.EnableTabDragging(TRUE);
    const int h = overlay.m_tabsHeight;
    auto pump = [] {
        AdvanceClock(1000);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    auto leave = [&] {
        ASSERT_EQ(GetCapture(), overlay.m_hWnd);
        overlay.SendMessage(WM_CANCELMODE, 0, 0);
        EXPECT_EQ(GetCapture(), nullptr);
    };

    // The right scroll button, held.
    Mouse(WM_LBUTTONDOWN, h + 2, 98, MK_LBUTTON);
    ASSERT_EQ(overlay.m_firstVisibleTab, 1);
    leave();
    SetCursorPos(Screen(h + 2, 98).x, Screen(h + 2, 98).y);
    pump();
    EXPECT_EQ(overlay.m_firstVisibleTab, 1) << "the tabs went on scrolling";

    // A tab dragged out of the strip.
    overlay.SetActivePane(0);
    const int x = overlay.TabRect(0).left + 10;
    Mouse(WM_LBUTTONDOWN, x, 98, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x + 20, 40, MK_LBUTTON);
    leave();
    overlay.events.clear();
    overlay.effects = {2};
    Mouse(WM_MOUSEMOVE, x + 30, 40);
    Mouse(WM_LBUTTONUP, x + 30, 40);
    EXPECT_TRUE(overlay.events.empty()) << overlay.events.front();
    overlay.DestroyWindow();

    // The splitter before a wide pane's scroll bar.
    Make(400, 300);
    Add(u"Wide", -1, TRUE, 1000);
    overlay.EnableHorizScroll(TRUE);
    ASSERT_EQ(overlay.m_splitterPos, 200);
    Mouse(WM_LBUTTONDOWN, 201, 299, MK_LBUTTON);
    leave();
    Mouse(WM_MOUSEMOVE, 300, 299);
    EXPECT_EQ(overlay.m_splitterPos, 200) << "the splitter went on with the pointer";
}
