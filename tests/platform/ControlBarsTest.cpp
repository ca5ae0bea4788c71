// The frame window, deferred positioning, control bars (toolbar, status bar, dialog bar),
// their tool tips and image lists, on the recording back end.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ControlBars.h"
#include "platform/Dc.h"
#include "platform/DeferWindowPos.h"
#include "platform/Dialog.h"
#include "platform/Docking.h"
#include "platform/HostSettings.h"
#include "platform/ImageList.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"

// The module with the dialog templates the tests load by number; kHostStrings below holds strings
// alone.
extern const RESOURCE_MODULE_DATA g_test_dialogsResources;

namespace {

constexpr UINT kOpen = 32801;
constexpr UINT kSave = 32802;
// Has neither a string nor a handler in CTestFrame, so its button gets no tip and is disabled at
// idle time.
constexpr UINT kUnhandled = 32803;

// The part before the line break is the prompt for the status bar, the part after it the tool tip.
const WCHAR kOpenText[] = u"Open a file\nOpen";
const WCHAR kIdle[] = u"Ready";
const WCHAR kLongTip[] = u"prompt\nThis tip runs on and on past the eighty characters that the "
                         u"text buffer of a tip request holds";
// 57345 is 0xE001, the id AFX_IDS_IDLEMESSAGE, whose text the status bar shows when nothing else
// is to be said.
const RESOURCE_STRING kStrings[] = {{kOpen, kOpenText}, {kSave, kLongTip}, {57345, kIdle}};
const RESOURCE_MODULE_DATA kHostStrings{"controlbars-test-strings", kStrings, 3};

// Gives the window's rectangle in the client coordinates of parent. GetWindowRect answers in
// screen coordinates, and the null source window tells MapWindowPoints so.
RECT WindowRectIn(HWND parent, HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(nullptr, parent, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A pixel of a bitmap as 0x00RRGGBB (the bitmap must not be selected for output then).
DWORD PixelOf(HDC dc, HBITMAP bitmap, int width, int height, int x, int y) {
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so that y * width + x finds the pixel.
    // At 32 bits a row needs no padding and each pixel fills one DWORD.
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    return pixels[static_cast<size_t>(y * width + x)];
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A frame that counts its commands and handles the update of kOpen only.
class CTestFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<UINT> commands;
    bool openEnabled = true;
    // Set by the destructor, because the frame deletes itself and the fixture must not look into
    // it afterwards to find out.
    bool* destroyed = nullptr;
    ~CTestFrame() override {
        if (destroyed)
            *destroyed = true;
    }

protected:
    afx_msg void OnOpen() { commands.push_back(kOpen); }
    afx_msg void OnUpdateOpen(CCmdUI* ui) { ui->Enable(openEnabled); }
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(kOpen, &CTestFrame::OnOpen)
ON_UPDATE_COMMAND_UI(kOpen, &CTestFrame::OnUpdateOpen)
END_MESSAGE_MAP()

class ControlBars : public ::testing::Test {
protected:
    // Makes the dialog templates and the strings findable for the whole suite. The teardown
    // registers the same data again merely to get the handles to remove, so it relies on getting
    // the same handle for the same data.
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_dialogsResources));
        AfxSetResourceHandle(RegisterResourceModule(&kHostStrings));
    }
    static void TearDownTestSuite() {
        AfxRemoveResourceModule(RegisterResourceModule(&kHostStrings));
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_dialogsResources));
    }
    // The screen is chosen before any window is made on it. The frame comes from the heap since it
    // deletes itself with its window, and the view takes the id AFX_IDW_PANE_FIRST, by which the
    // layout finds the window that gets the room the bars leave.
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        frame = new CTestFrame;
        frame->destroyed = &frameGone;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}));
        view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, frame,
                    AFX_IDW_PANE_FIRST);
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // A test may have ended the frame itself; the pointer is then dangling and only the flag
        // may be read. In the other case the flag proves that DestroyWindow deleted the frame.
        if (!frameGone)
            frame->DestroyWindow();
        EXPECT_TRUE(frameGone);
    }

    // Gives a toolbar with kOpen at index 0, a separator at 1, kSave at 2 and kUnhandled at 3. It
    // deletes itself when its window ends, so callers must neither delete it nor use it after
    // that.
    CToolBar* MakeToolBar(UINT id = AFX_IDW_TOOLBAR) {
        auto* bar = new CToolBar;
        bar->m_bAutoDelete = TRUE;
        EXPECT_TRUE(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, id));
        const UINT ids[] = {kOpen, ID_SEPARATOR, kSave, kUnhandled};
        bar->SetButtons(ids, 4);
        return bar;
    }

    CTestFrame* frame = nullptr;
    bool frameGone = false;
    CWnd view;
};

TEST_F(ControlBars, DeferredPositioningMergesMovesAndAbandonsOnADeadWindow) {
    CWnd a, b;
    a.Create(nullptr, "a", WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, frame, 1);
    b.Create(nullptr, "b", WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, frame, 2);
    HDWP list = BeginDeferWindowPos(2);
    list = DeferWindowPos(list, a.m_hWnd, nullptr, 10, 20, 30, 40, SWP_NOZORDER);
    // A second entry for the same window merges into the first: SWP_NOMOVE keeps the place 10, 20
    // and the size becomes 50 x 60, which ends as the rectangle 10, 20, 60, 80.
    list = DeferWindowPos(list, a.m_hWnd, nullptr, 0, 0, 50, 60, SWP_NOZORDER | SWP_NOMOVE);
    list = DeferWindowPos(list, b.m_hWnd, nullptr, 1, 2, 3, 4, SWP_NOZORDER);
    // Nothing moves before the end.
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, a.m_hWnd), RECT{0, 0, 5, 5}));
    ASSERT_TRUE(EndDeferWindowPos(list));
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, a.m_hWnd), RECT{10, 20, 60, 80}));
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, b.m_hWnd), RECT{1, 2, 4, 6}));
    EXPECT_FALSE(EndDeferWindowPos(list)); // already freed

    list = BeginDeferWindowPos(1);
    list = DeferWindowPos(list, a.m_hWnd, nullptr, 0, 0, 1, 1, SWP_NOZORDER);
    HWND dead = b.m_hWnd;
    b.DestroyWindow();
    // Naming a dead window gives up the whole list, not just this entry. The move of a to 0, 0
    // that was already waiting is lost with it, so a keeps its old rectangle below.
    EXPECT_EQ(DeferWindowPos(list, dead, nullptr, 0, 0, 1, 1, 0), nullptr);
    EXPECT_FALSE(EndDeferWindowPos(list));
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, a.m_hWnd), RECT{10, 20, 60, 80}));
    EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
}

TEST_F(ControlBars, FrameLaysBarsOutAroundTheViewAndShowsAndHidesThem) {
    CToolBar* tools = MakeToolBar();
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    const UINT panes[] = {ID_SEPARATOR, kOpen};
    EXPECT_TRUE(status->SetIndicators(panes, 2));
    frame->RecalcLayout();

    RECT client;
    GetClientRect(frame->m_hWnd, &client);
    const RECT toolRect = WindowRectIn(frame->m_hWnd, tools->m_hWnd);
    const RECT statusRect = WindowRectIn(frame->m_hWnd, status->m_hWnd);
    // Asks for the stretched horizontal size; its height is what the layout must have given the
    // bar.
    const CSize toolSize = tools->CalcFixedLayout(TRUE, TRUE);
    EXPECT_TRUE(Same(toolRect, RECT{0, 0, client.right, toolSize.cy}));
    EXPECT_EQ(statusRect.bottom, client.bottom);
    // The view fills exactly what is left between the toolbar's lower edge and the status bar's
    // upper edge.
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, view.m_hWnd),
                     RECT{0, toolRect.bottom, client.right, statusRect.top}));

    EXPECT_EQ(frame->GetControlBar(AFX_IDW_TOOLBAR), tools);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_STATUS_BAR), status);
    EXPECT_EQ(frame->GetControlBar(1234), nullptr);

    frame->ShowControlBar(tools, FALSE, FALSE);
    EXPECT_FALSE(tools->IsWindowVisible());
    // A hidden bar takes no room, so the view moves up to the top of the client area.
    EXPECT_EQ(WindowRectIn(frame->m_hWnd, view.m_hWnd).top, 0);
    // A delayed show waits for the idle layout.
    frame->ShowControlBar(tools, TRUE, TRUE);
    // IsVisible already counts the show that is still waiting, whereas IsWindowVisible tells the
    // window's present state.
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_FALSE(tools->IsWindowVisible());
    // No message loop runs in the test, so this message is sent by hand to play the idle time.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(tools->IsWindowVisible());
    // A delayed layout also waits for the idle time.
    MoveWindow(view.m_hWnd, 0, 0, 1, 1, FALSE);
    frame->DelayRecalcLayout();
    // The view was just moved by hand to 1 x 1. Its bottom still being 1 shows that no layout has
    // run yet.
    EXPECT_EQ(WindowRectIn(frame->m_hWnd, view.m_hWnd).bottom, 1);
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(WindowRectIn(frame->m_hWnd, view.m_hWnd).top, toolRect.bottom);

    // A bar that ends leaves the frame's list.
    tools->DestroyWindow();
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_TOOLBAR), nullptr);
    // The status bar alone remains.
    EXPECT_EQ(frame->m_listControlBars.size(), 1u);
}

// A bar of the host's own, laid out by the base class alone.
class CPlainBar : public CControlBar {
public:
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
};

TEST_F(ControlBars, ABarOfItsOwnTakesItsBordersAndTheQueryMeasuresWithoutMoving) {
    CPlainBar bar;
    EXPECT_TRUE(
        bar.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, frame, 1234));
    bar.SetBarStyle(CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT);
    bar.m_pDockSite = frame;
    bar.SetBorders(1, 2, 3, 4);
    EXPECT_EQ(bar.GetBorders(), CRect(1, 2, 3, 4));
    CRect inside(0, 0, 100, 50);
    bar.CalcInsideRect(inside, TRUE);
    // The borders are left 1, top 2, right 3 and bottom 4, and the line of CBRS_BORDER_RIGHT takes
    // 2 more on the right: 100 - 3 - 2 = 95 and 50 - 4 = 46.
    EXPECT_EQ(inside, CRect(1, 2, 95, 46));
    inside = CRect(0, 0, 100, 50);
    bar.CalcInsideRect(inside, FALSE); // the borders turn with the bar
    // For a standing bar the top and left borders change places, as do the bottom and right ones:
    // the left edge moves in by 2 and the top by 1, then 100 - 4 - 2 = 94 and 50 - 3 = 47.
    EXPECT_EQ(inside, CRect(2, 1, 94, 47));
    EXPECT_FALSE(bar.IsFloating());
    // Stretched along a vertical side: the frame's height, and what the borders take across.
    RECT client;
    GetClientRect(frame->m_hWnd, &client);
    // Across, the bar has no content of its own, so its width is the borders 2 and 4 plus the 2 of
    // the border line, 8 in all.
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), CSize(2 + 4 + 2, client.bottom));

    RECT rest{};
    const RECT before = WindowRectIn(frame->m_hWnd, view.m_hWnd);
    frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &rest);
    // The bar takes 8 from the left, so the rest begins there. reposQuery only fills in this
    // rectangle, and the comparison after it shows that the view stayed in place.
    EXPECT_TRUE(Same(rest, RECT{8, 0, client.right, client.bottom}));
    EXPECT_TRUE(Same(WindowRectIn(frame->m_hWnd, view.m_hWnd), before));
    // The bar is a local without m_bAutoDelete, so its window is ended here while the object still
    // exists.
    bar.DestroyWindow();
}

TEST_F(ControlBars, BarStylesAndLayoutModes) {
    CToolBar* tools = MakeToolBar();
    EXPECT_EQ(tools->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
    EXPECT_EQ(tools->GetStyle() & CBRS_TOOLTIPS, 0u); // kept apart from the window styles
    // WS_VISIBLE is no docking flag; it is passed to show that EnableDocking drops bits that do
    // not belong to the dock style.
    tools->EnableDocking(CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI | WS_VISIBLE);
    EXPECT_EQ(tools->m_dwDockStyle, CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);

    // Three buttons and a separator lie in a row; docked on a side they stand.
    const CSize row = tools->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
    const CSize column = tools->CalcDynamicLayout(-1, LM_VERTDOCK);
    // Three buttons of 23, a separator of 8 and borders of 4 make 81.
    EXPECT_EQ(row.cx, 3 * 23 + 8 + 4);
    EXPECT_EQ(row.cy, 22 + 4 + 2); // the button, its borders and the bottom border line
    // Standing, the buttons' heights add up instead: 66 for the buttons, 8 for the separator, 4
    // for the borders and 2 for the border line make 80.
    EXPECT_EQ(column.cy, 3 * 22 + 8 + 4 + 2);
    EXPECT_EQ(column.cx, 23 + 4);
}

TEST_F(ControlBars, ToolBarButtonsByPositionAndPresses) {
    CToolBar* tools = MakeToolBar();
    ASSERT_EQ(tools->GetButtonCount(), 4);
    TBBUTTON button{};
    button.iBitmap = 7;
    button.idCommand = 555;
    button.fsState = TBSTATE_ENABLED;
    // An index equal to the count appends. With five buttons then present, 6 lies past the end and
    // is refused.
    EXPECT_TRUE(tools->InsertButton(4, button));
    EXPECT_FALSE(tools->InsertButton(6, button));
    // Four buttons remain after this, so index 4 no longer exists and the button just added moves
    // from 4 to 3.
    EXPECT_TRUE(tools->DeleteButton(0));
    EXPECT_FALSE(tools->DeleteButton(4));
    TBBUTTON read{};
    ASSERT_TRUE(tools->GetButton(3, &read));
    EXPECT_EQ(read.idCommand, 555);
    EXPECT_EQ(read.iBitmap, 7);
    EXPECT_EQ(tools->GetItemID(0), ID_SEPARATOR);
    UINT id = 0, style = 0;
    int image = 0;
    // Replaces id, style and image together, while SetButtonStyle below changes the style as a
    // whole: the disabled bit set here is gone afterwards because it is not named again.
    tools->SetButtonInfo(3, 556, TBBS_CHECKBOX | TBBS_DISABLED, 9);
    tools->GetButtonInfo(3, id, style, image);
    EXPECT_EQ(id, 556u);
    EXPECT_EQ(style, TBBS_CHECKBOX | TBBS_DISABLED);
    EXPECT_EQ(image, 9);
    tools->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED);
    EXPECT_EQ(tools->GetButtonStyle(3), TBBS_CHECKBOX | TBBS_CHECKED);
    RECT third;
    tools->GetItemRect(3, &third);
    EXPECT_EQ(tools->HitTest(CPoint(third.left, third.top)), 3);
    EXPECT_EQ(tools->HitTest(CPoint(third.right + 500, third.top)), -1);
    // kSave moved from 2 to 1 when the first button was deleted.
    EXPECT_EQ(tools->CommandToIndex(kSave), 1);
    EXPECT_FALSE(tools->GetButton(4, &read));

    // A click on a button sends its command to the frame; a press that leaves it does not.
    tools->DeleteButton(0);
    // kOpen takes the place of the separator at index 0, because it is the one command the frame
    // handles and records.
    tools->InsertButton(0, TBBUTTON{0, static_cast<int>(kOpen), TBSTATE_ENABLED, 0, {}, 0, 0});
    frame->RecalcLayout();
    RECT item;
    tools->GetItemRect(0, &item);
    POINT inside{item.left + 3, item.top + 3};
    // Injected mouse input takes screen coordinates, but GetItemRect answers in those of the bar.
    ClientToScreen(tools->m_hWnd, &inside);
    POINT outside{inside.x + 200, inside.y};
    // Injected input waits in the queue, and no loop runs here, so the test has to take out and
    // dispatch the messages itself.
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    InjectMouseButton(MouseButton::Left, true, inside);
    InjectMouseButton(MouseButton::Left, false, inside);
    pump();
    InjectMouseButton(MouseButton::Left, true, inside);
    // The pointer leaves the button before the release, which takes the press back. The single
    // entry in commands therefore comes from the first click.
    InjectMouseMove(outside);
    InjectMouseButton(MouseButton::Left, false, outside);
    pump();
    EXPECT_EQ(frame->commands, std::vector<UINT>{kOpen});
}

TEST_F(ControlBars, IdleUpdateSetsButtonStatesThroughTheFrame) {
    CToolBar* tools = MakeToolBar();
    frame->openEnabled = false;
    // The TRUE says that commands without a handler are to be disabled. Button 0 is disabled by
    // OnUpdateOpen, button 3 for want of a handler.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(tools->GetButtonStyle(0) & TBBS_DISABLED);
    EXPECT_TRUE(tools->GetButtonStyle(3) & TBBS_DISABLED); // no handler
    frame->openEnabled = true;
    // With FALSE a command without a handler keeps its state, but the handler of kOpen is still
    // asked and enables its button again.
    frame->SendMessage(WM_IDLEUPDATECMDUI, FALSE, 0);
    EXPECT_FALSE(tools->GetButtonStyle(0) & TBBS_DISABLED);
}

TEST_F(ControlBars, ToolTipsComeFromTheFrameWhenTheBarDoesNotAnswer) {
    CToolBar* tools = MakeToolBar();
    frame->RecalcLayout();
    RECT item;
    CString text;
    tools->GetItemRect(0, &item);
    EXPECT_TRUE(tools->GetToolTipText(CPoint(item.left + 1, item.top + 1), text));
    EXPECT_EQ(text, "Open");
    // The buffer holds 79 characters.
    tools->GetItemRect(2, &item);
    EXPECT_TRUE(tools->GetToolTipText(CPoint(item.left + 1, item.top + 1), text));
    // The 80 characters of the buffer include the ending zero, so the longer tip is cut to 79.
    EXPECT_EQ(text.GetLength(), 79);
    // The tip starts after the line break; the word "prompt" before it is left out.
    EXPECT_EQ(std::string(text).substr(0, 13), "This tip runs");
    // No string, the separator, no tips at all.
    tools->GetItemRect(3, &item);
    EXPECT_FALSE(tools->GetToolTipText(CPoint(item.left + 1, item.top + 1), text));
    tools->GetItemRect(1, &item);
    EXPECT_FALSE(tools->GetToolTipText(CPoint(item.left + 1, item.top + 1), text));
    // The same button gave "Open" above, so the missing tip now comes from the cleared style
    // alone.
    tools->SetBarStyle(tools->GetBarStyle() & ~CBRS_TOOLTIPS);
    tools->GetItemRect(0, &item);
    EXPECT_FALSE(tools->GetToolTipText(CPoint(item.left + 1, item.top + 1), text));
}

TEST_F(ControlBars, StatusBarPanesAndTheFramesMessages) {
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    const UINT panes[] = {ID_SEPARATOR, kOpen, 4242};
    // The call reports the missing string but still makes all three panes, as the lookup of 4242
    // at index 2 shows.
    EXPECT_FALSE(status->SetIndicators(panes, 3)); // 4242 has no string
    EXPECT_EQ(status->GetPaneText(0), "Ready");
    // A pane keeps its whole string, line break included. SetMessageText, used below, shows just
    // the part before the break.
    EXPECT_EQ(status->GetPaneText(1), "Open a file\nOpen");
    // The leading ID_SEPARATOR makes the message pane: it has no borders and stretches over the
    // room the other panes leave.
    EXPECT_EQ(status->GetPaneStyle(0), SBPS_NOBORDERS | SBPS_STRETCH);
    EXPECT_EQ(status->CommandToIndex(4242), 2);
    EXPECT_EQ(frame->GetMessageBar(), status);

    frame->SetMessageText(kOpen);
    EXPECT_EQ(status->GetPaneText(0), "Open a file");
    frame->SetMessageText("Working");
    EXPECT_EQ(status->GetPaneText(0), "Working");
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(status->GetPaneText(0), "Ready");

    EXPECT_EQ(status->GetItemID(1), kOpen);
    status->SetPaneInfo(2, 4243, SBPS_POPOUT, 40);
    UINT id = 0, style = 0;
    int width = 0;
    status->GetPaneInfo(2, id, style, width);
    EXPECT_EQ(id, 4243u);
    EXPECT_EQ(style, SBPS_POPOUT);
    EXPECT_EQ(width, 40);
    status->SetPaneStyle(2, SBPS_DISABLED);
    EXPECT_EQ(status->GetPaneStyle(2), SBPS_DISABLED);
    EXPECT_TRUE(status->SetPaneText(2, "NUM"));
    // Index 3 is one past the last pane, so the call fails.
    EXPECT_FALSE(status->SetPaneText(3, "none"));
    EXPECT_EQ(status->GetPaneText(2), "NUM");

    frame->RecalcLayout();
    RECT first, second;
    status->GetItemRect(0, &first);
    status->GetItemRect(1, &second);
    // Panes lie side by side without touching, and the last one must still end within the bar,
    // because the stretching first pane gives way.
    EXPECT_LT(first.right, second.left);
    RECT client;
    status->GetClientRect(&client);
    RECT last;
    status->GetItemRect(2, &last);
    EXPECT_LE(last.right, client.right);
}

// A status bar with an owner-drawn pane, as a host derives one.
class COwnerDrawnStatus : public CStatusBar {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> drawn;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        // itemData points at the pane's text. A copy is kept, so the check does not depend on how
        // long that pointer stays valid.
        drawn.push_back(reinterpret_cast<const char*>(item->itemData));
    }
};
BEGIN_MESSAGE_MAP(COwnerDrawnStatus, CStatusBar)
END_MESSAGE_MAP()

TEST_F(ControlBars, OwnerDrawnPanesAreDrawnByTheBar) {
    auto* status = new COwnerDrawnStatus;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    const UINT panes[] = {ID_SEPARATOR, kOpen};
    status->SetIndicators(panes, 2);
    status->SetPaneInfo(1, kOpen, SBPS_OWNERDRAW, 30);
    status->SetPaneText(1, "mine");
    frame->RecalcLayout();
    // Paints at once, as no loop is there to bring a paint message. A single entry follows: the
    // plain first pane does not come through DrawItem.
    status->UpdateWindow();
    EXPECT_EQ(status->drawn, std::vector<std::string>{"mine"});
}

TEST_F(ControlBars, DialogBarTakesItsTemplateAndSendsCommandsToTheFrame) {
    auto* bar = new CDialogBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame, 9101, WS_VISIBLE | CBRS_TOP, 4108));
    // Dialog units are quarters of the font's average width and eighths of its height. With 6 x 13
    // pixels, 80 x 20 units give 120 x 32, the half pixel being cut off.
    EXPECT_EQ(bar->m_sizeDefault, CSize(80 * 6 / 4, 20 * 13 / 8));
    EXPECT_EQ(bar->CalcFixedLayout(FALSE, TRUE), bar->m_sizeDefault);
    HWND go = GetDlgItem(bar->m_hWnd, 9102);
    ASSERT_NE(go, nullptr);
    // Sent to the bar as its button would send it; the bar has no handler for kOpen and the
    // command goes on to the frame.
    SendMessageA(bar->m_hWnd, WM_COMMAND, MAKEWPARAM(kOpen, BN_CLICKED),
                 reinterpret_cast<LPARAM>(go));
    EXPECT_EQ(frame->commands, std::vector<UINT>{kOpen});
    // Its controls ask the frame: no handler disables.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(IsWindowEnabled(go));
    // The tip of a control window is its id's string.
    auto* missing = new CDialogBar;
    missing->m_bAutoDelete = TRUE;
    EXPECT_FALSE(missing->Create(frame, 9199, WS_VISIBLE | CBRS_TOP, 4109));
    // No template has this number, so no window was made whose end could delete the bar. The test
    // has to do it, despite m_bAutoDelete.
    delete missing;
}

TEST_F(ControlBars, ImageListsCutStripsMaskAColourAndGiveIcons) {
    // Pixels are read back below, which needs a back end that really draws.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, 8, 2);
    HBITMAP canvas = CreateCompatibleBitmap(nullptr, 8, 2);
    HGDIOBJ before = SelectObject(dc, strip);
    // Image 0 red with a magenta corner, image 1 blue.
    RECT left{0, 0, 4, 2}, right{4, 0, 8, 2}, corner{0, 0, 1, 1};
    FillRect(dc, &left, CBrush(RGB(255, 0, 0)));
    FillRect(dc, &right, CBrush(RGB(0, 0, 255)));
    FillRect(dc, &corner, CBrush(RGB(255, 0, 255)));
    // Selecting the canvas also releases the strip from the device context, so that the image list
    // can read it.
    SelectObject(dc, canvas);
    RECT all{0, 0, 8, 2};
    FillRect(dc, &all, CBrush(RGB(0, 255, 0)));

    CImageList images;
    ASSERT_TRUE(images.Create(4, 2, ILC_COLOR32 | ILC_MASK, 2, 0));
    // The strip is 8 wide and an image 4, so two images are added; the result is the index of the
    // first.
    EXPECT_EQ(ImageList_AddMasked(images, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_TRUE(ImageList_Draw(images, 0, dc, 4, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(images, 2, dc, 0, 0, ILD_NORMAL));
    // Image 0 is drawn at x = 4. Its magenta pixel lands there and lets the green through, the red
    // pixel next to it lands at 5, and x = 0 lies outside the image.
    EXPECT_EQ(PixelOf(dc, canvas, 8, 2, 4, 0), 0x00FF00u); // masked: the canvas shows
    EXPECT_EQ(PixelOf(dc, canvas, 8, 2, 5, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(dc, canvas, 8, 2, 0, 0), 0x00FF00u);

    HICON icon = images.ExtractIcon(1);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    SelectObject(dc, before);
    EXPECT_EQ(PixelOf(dc, info.hbmColor, 4, 2, 3, 1), 0x0000FFu);
    // A mask pixel of 0 means the colour is shown: the blue image has no magenta in it.
    EXPECT_EQ(PixelOf(dc, info.hbmMask, 4, 2, 3, 1), 0u);
    // GetIconInfo hands out bitmaps that belong to the caller, so they are deleted apart from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(images.ExtractIcon(5), nullptr);
    EXPECT_TRUE(images.Remove(0));
    EXPECT_EQ(images.GetImageCount(), 1);
    // A strip narrower than one image adds nothing.
    HIMAGELIST wide = ImageList_Create(16, 2, ILC_COLOR32, 1, 0);
    // The strip is 8 wide and an image of this list 16, so not even one can be cut from it.
    EXPECT_EQ(ImageList_Add(wide, strip, nullptr), -1);
    int width = 0, height = 0;
    EXPECT_TRUE(ImageList_GetIconSize(wide, &width, &height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(ImageList_Create(0, 2, ILC_COLOR32, 1, 0), nullptr);
    EXPECT_TRUE(ImageList_Destroy(wide));
    EXPECT_FALSE(ImageList_Destroy(wide));
    // The framework's list draws too, and gives its list up on request.
    SelectObject(dc, canvas);
    CDC frameworkDc;
    frameworkDc.Attach(dc);
    EXPECT_TRUE(images.Draw(&frameworkDc, 0, POINT{0, 1}, ILD_MASK));
    // The device context is taken back before frameworkDc ends, because a CDC deletes the one it
    // still holds and the test goes on using it.
    frameworkDc.Detach();
    SelectObject(dc, before);
    // After Remove(0) the blue image is number 0. ILD_MASK draws its mask, which is 0 throughout,
    // so black replaces the green of the canvas.
    EXPECT_EQ(PixelOf(dc, canvas, 8, 2, 0, 1), 0x000000u);
    HIMAGELIST held = images.Detach();
    // After Detach the object holds no list, so there is nothing to delete. Attaching the handle
    // again gives the list back, and the last call really ends it.
    EXPECT_FALSE(images.DeleteImageList());
    EXPECT_TRUE(images.Attach(held));
    EXPECT_TRUE(images.DeleteImageList());
    DeleteDC(dc);
    DeleteObject(strip);
    DeleteObject(canvas);
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
}

TEST_F(ControlBars, PopupMenusHandTheirExclusionRectangleToTheLoop) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOpen, "Open");
    // Starts with another kind, so the check for Menu below can pass only if the loop source was
    // called.
    LOCAL_LOOP_REQUEST seen{LocalLoopKind::Tracker, nullptr};
    // The source answers in place of a person: it notes the request and ends the menu's loop with
    // kOpen, which TPM_RETURNCMD turns into the return value.
    LocalLoopSource before = SetLocalLoopSource(
        [&](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
            seen = request;
            return LoopAnswer(kOpen);
        });
    TPMPARAMS params{sizeof(TPMPARAMS), RECT{100, 50, 116, 66}};
    EXPECT_EQ(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 50, frame->m_hWnd, &params),
        static_cast<BOOL>(kOpen));
    // The source refers to locals of this test, so it must not stay set after the test.
    SetLocalLoopSource(before);
    EXPECT_EQ(seen.kind, LocalLoopKind::Menu);
    EXPECT_EQ(seen.point.x, 100);
    EXPECT_EQ(seen.flags, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    EXPECT_TRUE(Same(seen.exclude, RECT{100, 50, 116, 66}));
    DestroyMenu(menu);
}

TEST_F(ControlBars, AFrameDeletesItselfAndItsAutoDeletingBars) {
    bool barGone = false;
    struct CCountedBar : CToolBar {
        bool* gone = nullptr;
        // The pointer is followed without a check, so gone has to be set before the bar can end.
        ~CCountedBar() override { *gone = true; }
    };
    auto* bar = new CCountedBar;
    bar->gone = &barGone;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame));
    // Ending the frame ends its child windows too, so one call must delete the bar and the frame.
    frame->DestroyWindow();
    EXPECT_TRUE(barGone);
    EXPECT_TRUE(frameGone);
}

// A disabled button's image is embossed in the highlight and shadow colours, and a press
// under way when the button is disabled neither shows nor sends its command.
TEST_F(ControlBars, ADisabledButtonIsDrawnGreyedAndNeverLooksPressed) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    CToolBar* tools = MakeToolBar();
    // Three images of 16 x 15: a red square on the light grey toolbar bitmaps are drawn on.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, 48, 15);
    HGDIOBJ before = SelectObject(dc, strip);
    RECT all{0, 0, 48, 15};
    FillRect(dc, &all, CBrush(RGB(192, 192, 192)));
    for (int i = 0; i < 3; ++i) {
        // Each square is 8 wide and 7 high and starts 4 in from the image's left and top edges.
        RECT square{16 * i + 4, 4, 16 * i + 12, 11};
        FillRect(dc, &square, CBrush(RGB(255, 0, 0)));
    }
    SelectObject(dc, before);
    // The result is the index of the first image. The strip is deleted right after, so the bar
    // must draw from a copy of its own.
    ASSERT_EQ(tools->AddBitmap(3, strip, 16), 0);
    DeleteObject(strip);
    frame->RecalcLayout();

    // Draws the whole bar into a new bitmap and returns its pixels row by row with the row's
    // width, which a caller needs to find a pixel by x and y.
    auto render = [&] {
        RECT r{};
        tools->GetWindowRect(&r);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        HBITMAP canvas = CreateCompatibleBitmap(nullptr, width, height);
        HGDIOBJ old = SelectObject(dc, canvas);
        EXPECT_TRUE(RenderWindow(tools->m_hWnd, dc));
        SelectObject(dc, old);
        std::vector<DWORD> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(PixelOf(dc, canvas, width, height, x, y) & 0xFFFFFF);
        DeleteObject(canvas);
        return std::make_pair(pixels, width);
    };
    // The pixels of button index's rectangle, and how many of them are red.
    auto button = [&](int index, const std::pair<std::vector<DWORD>, int>& image, int* red) {
        // The button's client rectangle is used as a place in the picture of the window, which
        // fits as long as the client area starts at the window's corner.
        RECT item{};
        tools->GetItemRect(index, &item);
        std::vector<DWORD> out;
        *red = 0;
        for (LONG y = item.top; y < item.bottom; ++y)
            for (LONG x = item.left; x < item.right; ++x) {
                out.push_back(image.first[static_cast<size_t>(y * image.second + x)]);
                *red += out.back() == 0xFF0000u;
            }
        return out;
    };
    auto colour = [](int index) {
        const COLORREF c = GetSysColor(index);
        // A COLORREF has red in its lowest byte, while the pixels read back have it in the third,
        // so red and blue change places.
        return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };

    frame->openEnabled = false;
    // FALSE leaves kSave enabled although the frame has no handler for it, which gives one
    // disabled and one enabled button to compare.
    frame->SendMessage(WM_IDLEUPDATECMDUI, FALSE, 0);
    ASSERT_TRUE(tools->GetButtonStyle(0) & TBBS_DISABLED);
    ASSERT_FALSE(tools->GetButtonStyle(2) & TBBS_DISABLED);
    auto image = render();
    int red = 0;
    const std::vector<DWORD> disabled = button(0, image, &red);
    EXPECT_EQ(red, 0) << "a disabled image shows none of its colours";
    button(2, image, &red);
    EXPECT_EQ(red, 8 * 7) << "an enabled image shows whole";
    // The square in shadow, with a highlight line below and right of it.
    RECT item{};
    tools->GetItemRect(0, &item);
    // The 16 x 15 image is centred in the button, so x and y are its top left corner within the
    // bar.
    const int x = item.left + (item.right - item.left - 16) / 2;
    const int y = item.top + (item.bottom - item.top - 15) / 2;
    auto at = [&](int px, int py) {
        return image.first[static_cast<size_t>((y + py) * image.second + x + px)];
    };
    // The square covers 4 to 11 across and 4 to 10 down. Its highlight copy lies one pixel to the
    // right and below, so it shows just along the column 12 and the row 11.
    EXPECT_EQ(at(4, 4), colour(COLOR_BTNSHADOW));
    EXPECT_EQ(at(11, 10), colour(COLOR_BTNSHADOW));
    EXPECT_EQ(at(12, 11), colour(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(12, 5), colour(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(3, 3), colour(COLOR_BTNFACE)) << "the image's background is the face";

    // A press on an enabled button, which its handler then disables: it is drawn as the
    // other disabled button is, and letting go over it sends nothing.
    RECT save{};
    tools->GetItemRect(2, &save);
    POINT inside{save.left + 3, save.top + 3};
    ClientToScreen(tools->m_hWnd, &inside);
    InjectMouseButton(MouseButton::Left, true, inside);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    ASSERT_TRUE(tools->GetButtonStyle(2) & TBBS_PRESSED);
    // The pressed bit stays set beside the disabled one, which is the state that must not be drawn
    // as pressed.
    tools->SetButtonStyle(2, tools->GetButtonStyle(2) | TBBS_DISABLED);
    image = render();
    // The images are alike, so the two disabled buttons must match pixel for pixel.
    EXPECT_EQ(button(2, image, &red), disabled) << "no pressed look";
    InjectMouseButton(MouseButton::Left, false, inside);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_TRUE(frame->commands.empty());
    DeleteDC(dc);
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
}

// A click on a floating toolbar's button sends its command to the frame and leaves the
// frame active with its focus: the frame's list still takes Down.
TEST_F(ControlBars, AFloatingToolbarsButtonLeavesItsFrameActiveWithItsFocus) {
    CToolBar* tools = MakeToolBar();
    // Docking is allowed on the frame and on the bar before either DockControlBar or
    // FloatControlBar is used.
    frame->EnableDocking(CBRS_ALIGN_ANY);
    tools->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(tools);
    // The point lies outside the 400 x 300 frame, so a click there can reach nothing but the
    // floating window.
    frame->FloatControlBar(tools, CPoint(600, 500), CBRS_ALIGN_TOP);
    ASSERT_TRUE(tools->IsFloating());
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, frame, 5));
    for (const char* text : {"one", "two", "three"})
        list.AddString(text);
    list.SetCurSel(0);
    list.SetFocus();
    ASSERT_EQ(GetActiveWindow(), frame->m_hWnd);
    RECT item{};
    tools->GetItemRect(0, &item);
    POINT inside{item.left + 3, item.top + 3};
    ClientToScreen(tools->m_hWnd, &inside);
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    InjectMouseButton(MouseButton::Left, true, inside);
    InjectMouseButton(MouseButton::Left, false, inside);
    pump();
    EXPECT_EQ(frame->commands, std::vector<UINT>{kOpen});
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd);
    EXPECT_EQ(GetFocus(), list.m_hWnd);
    InjectKey(VK_DOWN, true);
    InjectKey(VK_DOWN, false);
    pump();
    // The selection goes from 0 to 1 only if the key still reaches the list, so this tests the
    // focus by its effect.
    EXPECT_EQ(list.GetCurSel(), 1);
    list.DestroyWindow();
}

// While a message box or a modal dialog runs over the frame, a click on its floating
// toolbar's button sends nothing: the bar's window is held disabled with the frame, also
// while a box over the dialog comes and goes, and a press on it brings the dialog back as a
// press on the frame does. Once the boxes have ended the click sends the command again. A
// floating bar disabled before the boxes stays disabled after them.
TEST_F(ControlBars, AFloatingToolbarTakesNoClickWhileAModalBoxRunsOverItsFrame) {
    CToolBar* tools = MakeToolBar();
    // The second bar needs an id of its own, since the frame looks its bars up by id.
    CToolBar* idle = MakeToolBar(AFX_IDW_TOOLBAR + 1);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    for (CToolBar* bar : {tools, idle}) {
        bar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(bar);
    }
    frame->FloatControlBar(tools, CPoint(600, 500), CBRS_ALIGN_TOP);
    frame->FloatControlBar(idle, CPoint(600, 100), CBRS_ALIGN_TOP);
    // A floating bar sits in a dock bar, which sits in the small floating window. That outer
    // window is the one that gets disabled.
    const HWND mini = ::GetParent(::GetParent(tools->m_hWnd));
    const HWND idleMini = ::GetParent(::GetParent(idle->m_hWnd));
    ASSERT_NE(mini, idleMini);
    ::EnableWindow(idleMini, FALSE);
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    RECT item{};
    tools->GetItemRect(0, &item);
    // The place is worked out once and serves all the clicks, since the floating bar is not moved
    // in this test.
    POINT inside{item.left + 3, item.top + 3};
    ClientToScreen(tools->m_hWnd, &inside);
    auto click = [&] {
        InjectMouseButton(MouseButton::Left, true, inside);
        InjectMouseButton(MouseButton::Left, false, inside);
        pump();
    };
    struct Seen {
        size_t commands = 0;
        bool barEnabled = true;
    };
    // Notes the number of commands so far and whether the floating window is enabled, at the
    // moment of the call; the checks are made after the boxes have ended.
    auto seen = [&] { return Seen{frame->commands.size(), ::IsWindowEnabled(mini) != FALSE}; };
    // What a click under each box, and the dialog, did.
    std::vector<Seen> inBoxes;
    // Runs in place of each message box, while the box counts as open. It is called twice: first
    // for the box over the frame, then for the one over the dialog.
    MessageBoxHandler previous = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST&) {
        click();
        inBoxes.push_back(seen());
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(frame->m_hWnd, "Saved.", "Box", MB_OK), IDOK);

    CDialog dialog(9001, frame);
    Seen inDialog;
    Seen afterInnerBox;
    HWND broughtBack = nullptr;
    // Called when the dialog waits for input. It plays all that happens during the dialog in one
    // go and then ends it with IDOK.
    LocalLoopSource before = SetLocalLoopSource(
        [&](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
            click();
            inDialog = seen();
            MessageBoxA(request.window, "Over the dialog.", "Box", MB_OK);
            // The end of the inner box must not enable the bar again, because the dialog below it
            // is still running.
            click();
            afterInnerBox = seen();
            // With none of the program's windows active (the person elsewhere), a press on
            // the bar brings the dialog back, as a press on the frame does.
            ::SetActiveWindow(nullptr);
            click();
            broughtBack = ::GetActiveWindow() == request.window ? request.window : nullptr;
            return LoopAnswer(IDOK);
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Both callbacks refer to locals of this test, so the earlier ones are put back before those
    // go away.
    SetLocalLoopSource(before);
    SetMessageBoxHandler(previous);

    ASSERT_EQ(inBoxes.size(), 2u);
    // The four moments in the order they happened: under the first box, in the dialog, under the
    // box over it, and back in the dialog.
    for (const Seen& under : {inBoxes[0], inDialog, inBoxes[1], afterInnerBox}) {
        EXPECT_EQ(under.commands, 0u);
        EXPECT_FALSE(under.barEnabled);
    }
    EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(mini));
    EXPECT_FALSE(::IsWindowEnabled(idleMini)) << "disabled before the boxes";
    EXPECT_NE(broughtBack, nullptr) << "a press on the bar did not bring the dialog back";
    click();
    // One entry in all: this last click got through, and none of the earlier ones was merely held
    // back and sent late.
    EXPECT_EQ(frame->commands, std::vector<UINT>{kOpen});
}

} // namespace
