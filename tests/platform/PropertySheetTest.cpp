// The tab control, the tree view and the framework's property sheet, on the recording back
// end: tabs and their notifications, tree items, selection and expansion, lazy pages, the
// order of the pages' handlers, wizards and sheets inside dialogs.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/PropertySheet.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "platform/TreeView.h"

// Declared outside the unnamed namespace and with extern: inside it, or as a plain const, the name
// would have internal linkage and could not refer to a definition in another source file.
extern const RESOURCE_MODULE_DATA g_test_platform_sheetsResources;

namespace {

// Numbers of the dialog templates in the registered resource module, and of a text field on the
// kGeneral page. They have to agree with the resources, as pages and controls are found by them.
constexpr UINT kGeneral = 9101;
constexpr UINT kAdvanced = 9102;
constexpr UINT kThird = 9103;
constexpr UINT kHost = 9104;
constexpr int kName = 1101;

std::string TextOf(HWND window) {
    char buffer[256] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

void Pump() {
    MSG msg;
    // The bound keeps a handler that posts a new message for each one it gets from hanging the
    // test.
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A parent that records the notifications of its children and may refuse a change.
class NotifyParent : public CWnd {
public:
    NotifyParent() {
        CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400},
                 nullptr, 0);
    }
    // The window goes while this object is still a NotifyParent: notifications sent during the
    // destruction still reach the override below and find the vectors alive. In the base class's
    // destructor they would not.
    ~NotifyParent() override { DestroyWindow(); }

    std::vector<UINT> codes;
    std::vector<NMTREEVIEWA> tree;
    LRESULT refuse = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_NOTIFY)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        codes.push_back(header->code);
        // The two selection codes carry the longer NMTREEVIEWA; for other codes the cast would
        // read past what was sent. The structure is copied because the sender's own need not
        // outlive the call.
        if (header->code == TVN_SELCHANGINGA || header->code == TVN_SELCHANGEDA)
            tree.push_back(*reinterpret_cast<const NMTREEVIEWA*>(lParam));
        // The answer counts for the two "changing" codes, where nonzero forbids the change. The
        // codes that report a finished change get 0 even while refuse is set.
        return (header->code == TCN_SELCHANGING || header->code == TVN_SELCHANGINGA) ? refuse : 0;
    }
};

// Steps run inside a modal loop, one a posted message, each handed the active window.
class Steps : public CWnd {
public:
    using Step = std::function<void(HWND)>;
    // Posting the first message here lets the steps be set up before DoModal, which blocks its
    // caller: the message waits in the queue until the modal loop takes it out.
    explicit Steps(std::vector<Step> steps) : m_steps(std::move(steps)) {
        CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        PostMessageA(m_hWnd, kRun, 0, 0);
    }
    ~Steps() override { DestroyWindow(); }

protected:
    static constexpr UINT kRun = WM_APP + 0x77;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kRun)
            return CWnd::WindowProc(message, wParam, lParam);
        // The index moves on before the step is called, so a step that runs a message loop of its
        // own cannot be entered a second time.
        if (m_next < m_steps.size())
            m_steps[m_next++](GetActiveWindow());
        // The next step is posted after the current one returns, so messages that the step itself
        // posted are ahead of it in the queue. The handle is checked because a step may have
        // destroyed this window.
        if (m_next < m_steps.size() && m_hWnd)
            PostMessageA(m_hWnd, kRun, 0, 0);
        return 0;
    }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// Sends both halves of a click straight to the window, in its client coordinates, so the effects
// are in place when this returns. No hit test is made: the caller picks the window that gets the
// press.
void Click(HWND window, POINT client) {
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    SendMessageA(window, WM_LBUTTONUP, 0,
                 MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// BM_CLICK is sent, not posted, so the handlers of the button's command have run by the time the
// caller looks at the page, the log or the window.
void Press(HWND sheet, int id) {
    SendMessageA(GetDlgItem(sheet, id), BM_CLICK, 0, 0);
}

HWND TabOf(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
}

// Goes through the mouse, not TCM_SETCURSEL, because a selection set by message notifies nobody
// and the sheet would not turn its page. The tab has to be in view, since a tab scrolled out has
// an empty rectangle.
void ClickTab(HWND sheet, int index) {
    HWND tab = TabOf(sheet);
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    Click(tab, Centre(r));
}

class SheetTest : public ::testing::Test {
protected:
    // Registered once for the whole suite, before the first test makes a page: the dialog
    // templates behind the page numbers come from this module.
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_platform_sheetsResources));
    }
    void SetUp() override {
        // Input that an earlier test queued but did not use up would otherwise be played into this
        // test's modal loop.
        ClearLoopScript();
        m_boxes.clear();
        // Answers each message box with OK at once and keeps its text, so that no test waits for a
        // user. The handler captures this fixture, which is why TearDown has to put the former one
        // back before the fixture goes.
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_before); }

    std::vector<std::string> m_boxes;
    MessageBoxHandler m_before;
};

// ---- Tab control

TEST_F(SheetTest, TabsKeepTextParamAndSelectionAndLieInOneRowOrSeveral) {
    NotifyParent parent;
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, RECT{10, 10, 210, 160}, &parent, 77));
    // Together these six are wider than the 200 pixels of the control, which the scrolling and the
    // several rows below depend on.
    const char* names[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tabs.InsertItem(i, names[i], 100 + i), i);
    EXPECT_EQ(tabs.GetItemCount(), 6);
    EXPECT_EQ(tabs.GetCurSel(), -1);
    // SetCurSel returns the selection before the call, here none. The next call also returns -1,
    // but for a bad index, so the check of GetCurSel after it is what shows that tab 2 stayed
    // selected.
    EXPECT_EQ(tabs.SetCurSel(2), -1);
    EXPECT_EQ(tabs.SetCurSel(7), -1) << "a bad index";
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_TRUE(parent.codes.empty()) << "setting the selection tells nobody";

    // One row, wider than the control: it scrolls.
    EXPECT_EQ(tabs.GetRowCount(), 1);
    RECT first{}, second{};
    tabs.GetItemRect(0, &first);
    tabs.GetItemRect(1, &second);
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(first.right, second.left);
    // The arrows at its right end scroll it; selecting a tab out of sight brings it in.
    RECT client{};
    GetClientRect(tabs, &client);
    // The two arrows take up the last 32 pixels of the row: 8 from the right edge lies in the one
    // that scrolls forward, 24 in the one that scrolls back.
    Click(tabs, POINT{client.right - 8, (first.top + first.bottom) / 2});
    RECT scrolled{};
    tabs.GetItemRect(0, &scrolled);
    // A tab out of sight reports a rectangle of no width, and the second tab moves to the left
    // edge where the first one was.
    EXPECT_EQ(scrolled.right, scrolled.left) << "the first tab went out of sight";
    tabs.GetItemRect(1, &scrolled);
    EXPECT_EQ(scrolled.left, first.left);
    Click(tabs, POINT{client.right - 24, (first.top + first.bottom) / 2});
    tabs.SetCurSel(5);
    RECT shown{};
    tabs.GetItemRect(5, &shown);
    EXPECT_GT(shown.right, shown.left);
    // A tab brought into view has to end before the 32 pixels of the arrows, not just inside the
    // client area.
    EXPECT_LE(shown.right, client.right - 32);
    tabs.SetCurSel(2);
    EXPECT_TRUE(parent.codes.empty()) << "scrolling tells nobody";

    // Several rows once the style says so, read at once.
    SetWindowLongPtrA(tabs, GWL_STYLE, GetWindowLongPtrA(tabs, GWL_STYLE) | TCS_MULTILINE);
    EXPECT_GT(tabs.GetRowCount(), 1);
    RECT last{};
    tabs.GetItemRect(5, &last);
    EXPECT_GT(last.top, first.top);
    // The control spans 10 to 210 in its parent, so 200 is its width in the client coordinates
    // that GetItemRect uses.
    EXPECT_LE(last.right, 200);

    // Hit test, and adjusting a rectangle there and back.
    TCHITTESTINFO hit{Centre(last), 0};
    EXPECT_EQ(tabs.HitTest(&hit), 5);
    EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
    // Near the lower right corner of the 200 by 150 control, well below the rows of tabs and so on
    // no tab.
    hit.pt = POINT{190, 140};
    EXPECT_EQ(tabs.HitTest(&hit), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
    // FALSE turns the control's outer rectangle into the display area and TRUE does the reverse,
    // so the two calls must give back the same four numbers.
    RECT area{10, 10, 210, 160};
    tabs.AdjustRect(FALSE, &area);
    // The 10 moves last.bottom from the control's client coordinates to the parent's, in which
    // area is given.
    EXPECT_GT(area.top, last.bottom + 10 - 1) << "the display area lies below the tabs";
    tabs.AdjustRect(TRUE, &area);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, 10);
    EXPECT_EQ(area.right, 210);
    EXPECT_EQ(area.bottom, 160);
}

TEST_F(SheetTest, APressAsksTheParentFirstAndARefusalKeepsTheTab) {
    NotifyParent parent;
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, RECT{0, 0, 300, 100}, &parent, 5));
    tabs.InsertItem(0, "A");
    tabs.InsertItem(1, "B");
    tabs.SetCurSel(0);
    RECT r{};
    tabs.GetItemRect(1, &r);
    // A refusal ends the exchange at TCN_SELCHANGING: the selection stays on tab 0 and
    // TCN_SELCHANGE is not sent. Once allowed, the same click sends both, in that order.
    parent.refuse = TRUE;
    Click(tabs, Centre(r));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING}));
    parent.refuse = FALSE;
    parent.codes.clear();
    Click(tabs, Centre(r));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // The codes are negative numbers held in an unsigned type, so the cast is needed to compare
    // with the signed value.
    EXPECT_EQ(static_cast<int>(TCN_SELCHANGE), -551);
    parent.codes.clear();
    // An arrow key takes the same path as a click: two codes, the question and then the report.
    SendMessageA(tabs, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(parent.codes.size(), 2u);
}

// A press on the strip beside the last tab leaves the focus where it is; one on a tab takes it.
TEST_F(SheetTest, APressBesideTheTabsLeavesTheFocus) {
    NotifyParent parent;
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, RECT{0, 0, 300, 100}, &parent, 5));
    tabs.InsertItem(0, "A");
    tabs.InsertItem(1, "B");
    tabs.SetCurSel(0);
    // The field starts at y = 120, below the tabs' 100 pixels, so it gives the focus a place to
    // stay that the clicks cannot hit.
    HWND field = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 120, 100, 20, parent,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    ASSERT_EQ(GetFocus(), field);
    RECT last{};
    tabs.GetItemRect(1, &last);
    // Twenty pixels past the last tab but still inside the 300-pixel control, so the control does
    // receive the press.
    Click(tabs, POINT{last.right + 20, Centre(last).y});
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(parent.codes.empty());
    Click(tabs, Centre(last));
    EXPECT_EQ(GetFocus(), tabs.m_hWnd);
    EXPECT_EQ(tabs.GetCurSel(), 1);
}

// ---- Tree view

TEST_F(SheetTest, TreeItemsGoSortedOrLastAndAnswerTheirFields) {
    NotifyParent parent;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 300},
                            &parent, 1400));
    TVINSERTSTRUCTA insert{TVI_ROOT, TVI_SORT, {}};
    // The mask says which members of the structure count. TVIF_CHILDREN with cChildren = 1
    // declares children before one has been inserted.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<LPSTR>("root");
    insert.item.cChildren = 1;
    insert.item.lParam = 42;
    HTREEITEM root = tree.InsertItem(&insert);
    ASSERT_NE(root, nullptr);
    // TVI_LAST keeps the order of insertion; a sorted item goes before the first sibling
    // whose text sorts after its own, without regard to case.
    HTREEITEM zeta = tree.InsertItem("zeta", root, TVI_LAST);
    HTREEITEM alpha = tree.InsertItem("alpha", root, TVI_LAST);
    EXPECT_EQ(tree.GetChildItem(root), zeta);
    EXPECT_EQ(tree.GetNextSiblingItem(zeta), alpha);
    // The children stand as zeta, alpha, which is not sorted. The search for a place stops at the
    // first sibling that sorts after the new text, so Beta lands before zeta and never gets as far
    // as alpha.
    HTREEITEM beta = tree.InsertItem("Beta", root, TVI_SORT);
    EXPECT_EQ(tree.GetChildItem(root), beta);
    EXPECT_EQ(tree.GetNextSiblingItem(beta), zeta);
    // Beta sorts before omega and is passed over; zeta sorts after it, which gives Beta, omega,
    // zeta, alpha.
    HTREEITEM omega = tree.InsertItem("omega", root, TVI_SORT);
    EXPECT_EQ(tree.GetNextSiblingItem(beta), omega);
    EXPECT_EQ(tree.GetNextSiblingItem(omega), zeta);
    HTREEITEM aardvark = tree.InsertItem("aardvark", root, TVI_SORT);
    EXPECT_EQ(tree.GetChildItem(root), aardvark);
    EXPECT_EQ(tree.GetParentItem(aardvark), root);
    EXPECT_EQ(tree.GetCount(), 6u);

    char text[16] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = root;
    item.pszText = text;
    // The size includes the terminator, so 3 leaves room for the two letters "ro".
    item.cchTextMax = 3;
    ASSERT_TRUE(tree.GetItem(&item));
    EXPECT_STREQ(text, "ro") << "cut to the buffer";
    EXPECT_EQ(item.lParam, 42);
    EXPECT_EQ(item.cChildren, 1);
    EXPECT_EQ(tree.GetItemData(root), 42u);

    // A handle the tree did not give out is refused.
    _TREEITEM* bogus = reinterpret_cast<_TREEITEM*>(&text);
    item.hItem = bogus;
    EXPECT_FALSE(tree.GetItem(&item));
    EXPECT_EQ(tree.InsertItem("orphan", bogus, TVI_LAST), nullptr);
    EXPECT_FALSE(tree.SelectItem(bogus));

    // Children are shown only once their parent is expanded.
    RECT r{};
    EXPECT_FALSE(tree.GetItemRect(alpha, &r, TRUE));
    EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
    // Expand returns whether the state changed, so a second call on an expanded item is FALSE
    // although the item is open.
    EXPECT_FALSE(tree.Expand(root, TVE_EXPAND)) << "nothing changed";
    EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
    EXPECT_TRUE(tree.GetItemRect(alpha, &r, TRUE));
    EXPECT_FALSE(tree.Expand(zeta, TVE_EXPAND)) << "no children, nothing to expand";
}

TEST_F(SheetTest, SelectingAsksTheParentAndTellsItInTheEightBitForm) {
    NotifyParent parent;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 300},
                            &parent, 1400));
    HTREEITEM one = tree.InsertItem("one");
    HTREEITEM two = tree.InsertItem("two");
    HTREEITEM child = tree.InsertItem("child", two);
    EXPECT_TRUE(tree.SelectItem(one));
    // Selecting from code asks and tells the parent as a click does, unlike the tab control's
    // SetCurSel. TVC_UNKNOWN as the action tells it apart from the mouse.
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(parent.tree.back().itemNew.hItem, one);
    EXPECT_EQ(parent.tree.back().itemOld.hItem, nullptr);
    EXPECT_EQ(parent.tree.back().action, TVC_UNKNOWN);
    parent.codes.clear();
    // Selecting the selected item succeeds without a word to the parent, so a caller cannot take
    // TRUE to mean that a notification was sent.
    EXPECT_TRUE(tree.SelectItem(one)) << "the same item again";
    EXPECT_TRUE(parent.codes.empty());

    parent.refuse = TRUE;
    EXPECT_FALSE(tree.SelectItem(two));
    EXPECT_EQ(tree.GetSelectedItem(), one);
    parent.refuse = FALSE;

    // The mouse: a press on a button expands, a press on a text selects.
    RECT r{};
    ASSERT_TRUE(tree.GetItemRect(two, &r, TRUE));
    // With TRUE, GetItemRect gives the rectangle of the text alone; ten pixels to its left lies
    // the item's expand button.
    Click(tree, POINT{r.left - 10, (r.top + r.bottom) / 2});
    EXPECT_TRUE(tree.GetItemState(two, TVIS_EXPANDED));
    // Cleared after the press on the button, so that the two entries expected below are the
    // question and the report of the click on the text. Entry 1 is the report.
    parent.tree.clear();
    Click(tree, Centre(r));
    EXPECT_EQ(tree.GetSelectedItem(), two);
    ASSERT_EQ(parent.tree.size(), 2u);
    EXPECT_EQ(parent.tree[1].action, TVC_BYMOUSE);
    EXPECT_EQ(parent.tree[1].itemOld.hItem, one);

    // The keys: Right goes into the expanded item, Left back out, Up to the one before.
    SendMessageA(tree, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(tree.GetSelectedItem(), child);
    SendMessageA(tree, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(tree.GetSelectedItem(), two);
    SendMessageA(tree, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(tree.GetSelectedItem(), one);
    // Collapsing an item moves a caret hidden inside it to the item.
    tree.SelectItem(child);
    EXPECT_TRUE(tree.Expand(two, TVE_COLLAPSE));
    EXPECT_EQ(tree.GetSelectedItem(), two);
}

// ---- Property sheet

// A page that writes down what it is asked.
class LogPage : public CPropertyPage {
public:
    // All pages of a test write into one vector held by reference, so the log shows the order of
    // calls across pages. The vector has to outlive the pages.
    LogPage(UINT id, std::string name, std::vector<std::string>& log)
        : CPropertyPage(id), m_name(std::move(name)), m_log(log) {}

    BOOL OnInitDialog() override {
        m_log.push_back(m_name + " init");
        return CPropertyPage::OnInitDialog();
    }
    // The call is logged before its answer is worked out, so a refused activation still shows in
    // the log. The base class runs first and can refuse by itself.
    BOOL OnSetActive() override {
        m_log.push_back(m_name + " set");
        return CPropertyPage::OnSetActive() && allowSet;
    }
    BOOL OnKillActive() override {
        m_log.push_back(m_name + " kill");
        return CPropertyPage::OnKillActive() && allowKill;
    }
    // The throw comes after the log entry, and stands for a failure inside a page's own code that
    // the sheet has to catch.
    BOOL OnApply() override {
        m_log.push_back(m_name + " apply");
        if (throwOnApply)
            throw std::runtime_error("The apply failed.");
        return allowApply;
    }
    void OnReset() override { m_log.push_back(m_name + " reset"); }
    // The answer steers the wizard: 0 goes to the next page in order, -1 stays, and another number
    // is the id of the page to go to.
    LRESULT OnWizardNext() override {
        m_log.push_back(m_name + " next");
        return next;
    }
    LRESULT OnWizardBack() override {
        m_log.push_back(m_name + " back");
        return back;
    }
    BOOL OnWizardFinish() override {
        m_log.push_back(m_name + " finish");
        return allowFinish;
    }

    // Public switches that steps flip while the sheet is running, so that one run can cover both a
    // refusal and the success after it.
    BOOL allowSet = TRUE, allowKill = TRUE, allowApply = TRUE, allowFinish = TRUE;
    bool throwOnApply = false;
    LRESULT next = 0, back = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndOkAppliesOnlyThoseInPageOrder) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log),
        third(kThird, "third", log);
    CPropertySheet sheet("Settings", nullptr, 1);
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    sheet.AddPage(&third);
    EXPECT_EQ(sheet.GetActivePage(), &advanced) << "before the window: the first shown";

    // Starts as true, the wrong answer, so the check after DoModal also fails if the step never
    // ran.
    bool generalHadWindow = true;
    RECT tabRect{}, pageRect{};
    Steps steps({[&](HWND window) {
                     EXPECT_EQ(TextOf(window), "Settings");
                     HWND tab = TabOf(window);
                     ASSERT_NE(tab, nullptr);
                     EXPECT_EQ(sheet.GetTabControl()->m_hWnd, tab);
                     EXPECT_TRUE(GetWindowLongPtrA(tab, GWL_STYLE) & TCS_MULTILINE);
                     for (int i = 0; i < 3; ++i) {
                         RECT r{};
                         SendMessageA(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
                         EXPECT_LT(r.left, r.right);
                     }
                     // Read before ClickTab, which is what makes the page's window.
                     generalHadWindow = general.m_hWnd != nullptr;
                     EXPECT_EQ(GetParent(advanced.m_hWnd), window) << "pages are the sheet's";
                     EXPECT_TRUE(GetDlgItem(window, IDOK));
                     EXPECT_TRUE(GetDlgItem(window, ID_APPLY_NOW));
                     GetWindowRect(tab, &tabRect);
                     GetWindowRect(advanced.m_hWnd, &pageRect);
                     ClickTab(window, 0);
                 },
                 [&](HWND window) { Press(window, IDOK); }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(generalHadWindow) << "a page is made only when first shown";
    EXPECT_GE(pageRect.left, tabRect.left);
    EXPECT_GE(pageRect.top, tabRect.top + 10);
    EXPECT_LE(pageRect.right, tabRect.right);
    // The sheet opens on advanced, so it is made first. The click takes leave of it before general
    // is made, and OK takes leave of general. The apply calls then follow the order in which the
    // pages were added, not the order in which they were shown.
    EXPECT_EQ(log, (std::vector<std::string>{"advanced init", "advanced set", "advanced kill",
                                             "general init", "general set", "general kill",
                                             "general apply", "advanced apply"}))
        << "the third page was never shown and is asked for nothing";
    EXPECT_EQ(general.m_hWnd, nullptr) << "the windows go with the sheet";
}

TEST_F(SheetTest, ARefusalStopsTheWalkAndLeavesTheSheetOpenOnTheRefusingPage) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log),
        third(kThird, "third", log);
    CPropertySheet sheet("Settings");
    for (CPropertyPage* page : {&general, &advanced, &third})
        sheet.AddPage(page);
    advanced.allowApply = FALSE;
    int activeAfterOk = -1;
    std::vector<std::string> afterOk;
    // Visits each page, so that all three exist and could be asked to apply, and returns to the
    // first so that the refusing page is not the one on view.
    Steps steps({[&](HWND window) { ClickTab(window, 1); },
                 [&](HWND window) { ClickTab(window, 2); },
                 [&](HWND window) { ClickTab(window, 0); },
                 [&](HWND window) {
                     // Cleared here so that afterOk holds just what OK caused, and cleared again
                     // below so that the last comparison sees just what Cancel caused.
                     log.clear();
                     Press(window, IDOK);
                     activeAfterOk = sheet.GetActiveIndex();
                     afterOk = log;
                     log.clear();
                     Press(window, IDCANCEL);
                 }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The walk ends at the refusal: the third page is not asked, and the sheet turns to advanced
    // to show where it stopped. What general has applied is not taken back.
    EXPECT_EQ(afterOk, (std::vector<std::string>{"general kill", "general apply", "advanced apply",
                                                 "advanced set"}));
    EXPECT_EQ(activeAfterOk, 1);
    // Cancel resets each page that has been shown, including general, whose apply had succeeded.
    EXPECT_EQ(log, (std::vector<std::string>{"general reset", "advanced reset", "third reset"}));
}

TEST_F(SheetTest, AKillActiveRefusalKeepsThePageAndItsTab) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    general.allowKill = FALSE;
    int selected = -1;
    Steps steps({[&](HWND window) {
        ClickTab(window, 1);
        // Asks the tab control itself, because its selection and the sheet's active page could
        // disagree after a refusal.
        selected = static_cast<int>(SendMessageA(TabOf(window), TCM_GETCURSEL, 0, 0));
        EXPECT_EQ(sheet.SetActivePage(1), FALSE);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        Press(window, IDOK);
        // Lets go of the page before the step ends, so the refusal does not last into the closing
        // of the sheet.
        general.allowKill = TRUE;
    }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL) << "OK was refused too; the script ran out";
    // Tells this ending from a press on Cancel: the result is IDCANCEL in both cases, but here the
    // loop ended because no input was left.
    EXPECT_TRUE(sheet.EndedUnanswered());
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(advanced.m_hWnd, nullptr);
}

TEST_F(SheetTest, AnExceptionFromAPageIsShownOnceAndKeepsTheSheetOpen) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    general.throwOnApply = true;
    bool open = false;
    Steps steps({[&](HWND window) {
                     Press(window, IDOK);
                     open = IsWindow(window) != FALSE;
                     // Switched off so that the second OK, in the next step, goes through. A
                     // single entry in m_boxes then shows that the exception was reported once.
                     general.throwOnApply = false;
                 },
                 [&](HWND window) { Press(window, IDOK); }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(open);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"The apply failed."}));
}

TEST_F(SheetTest, DataExchangeRunsOnLeavingAndOnLaterActivations) {
    struct NamePage : CPropertyPage {
        NamePage() : CPropertyPage(kGeneral) {}
        // Runs in both directions: it copies the member into the field on loading and the field
        // into the member on saving.
        void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kName, name); }
        CString name = "first";
    } page;
    std::vector<std::string> log;
    LogPage other(kAdvanced, "advanced", log);
    CPropertySheet sheet("Names");
    sheet.AddPage(&page);
    sheet.AddPage(&other);
    std::string shown;
    Steps steps({[&](HWND) {
                     shown = TextOf(GetDlgItem(page.m_hWnd, kName));
                     SetWindowTextA(GetDlgItem(page.m_hWnd, kName), "typed");
                     sheet.SetActivePage(1);
                     EXPECT_STREQ(page.name, "typed") << "saved on leaving";
                     // Changed while the page is hidden. Its window still holds "typed", so the
                     // new text can appear only if the later activation loads the member again.
                     page.name = "changed meanwhile";
                     sheet.SetActivePage(0);
                     EXPECT_EQ(TextOf(GetDlgItem(page.m_hWnd, kName)), "changed meanwhile");
                 },
                 [&](HWND window) { Press(window, IDOK); }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(shown, "first");
}

TEST_F(SheetTest, ApplyFollowsThePagesChangedStateAndLeavesTheSheetOpen) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log);
    CPropertySheet sheet("Apply");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    bool before = true, changed = false, after = true;
    Steps steps({[&](HWND window) {
        HWND apply = GetDlgItem(window, ID_APPLY_NOW);
        before = IsWindowEnabled(apply) != FALSE;
        // Setting the page's changed state enables Apply at once; a successful Apply clears the
        // state and disables the button again.
        general.SetModified(TRUE);
        changed = IsWindowEnabled(apply) != FALSE;
        log.clear();
        Press(window, ID_APPLY_NOW);
        after = IsWindowEnabled(apply) != FALSE;
        EXPECT_FALSE(general.IsModified());
        // Ends with an answer that none of the sheet's buttons gives, which shows that Apply had
        // not already closed it.
        sheet.EndDialog(IDRETRY);
    }});
    EXPECT_EQ(sheet.DoModal(), IDRETRY);
    EXPECT_FALSE(before);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(after);
    // The active page is asked to save with a kill before it applies. Advanced does not appear, as
    // it was never shown.
    EXPECT_EQ(log, (std::vector<std::string>{"general kill", "general apply"}));
}

// The user's input, as the handler's script gives it: a click into a field, typing, a
// click on another tab, OK.
TEST_F(SheetTest, TheScriptDrivesAModalSheetAsItDrivesDialogs) {
    struct NamePage : CPropertyPage {
        NamePage() : CPropertyPage(kGeneral) {}
        void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kName, name); }
        CString name;
    } page;
    std::vector<std::string> log;
    LogPage other(kAdvanced, "advanced", log);
    CPropertySheet sheet("Typed");
    sheet.AddPage(&page);
    sheet.AddPage(&other);
    // The scripted mouse works in screen coordinates, as real input does, so each target's client
    // rectangle has to be converted first.
    auto screenCentre = [](HWND window, RECT r) {
        POINT p = Centre(r);
        ClientToScreen(window, &p);
        return p;
    };
    Steps steps({[&](HWND window) {
        HWND edit = GetDlgItem(page.m_hWnd, kName);
        RECT r{};
        GetClientRect(edit, &r);
        const POINT field = screenCentre(edit, r);
        HWND tab = TabOf(window);
        SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        const POINT second = screenCentre(tab, r);
        HWND ok = GetDlgItem(window, IDOK);
        GetClientRect(ok, &r);
        const POINT okPoint = screenCentre(ok, r);
        // Queued in one go after the three points are known; the modal loop plays it once this
        // step has returned. The text "abc" then depends on the first click putting the focus in
        // the field.
        QueueLoopInput(
            {LoopMouse(WM_LBUTTONDOWN, field, MK_LBUTTON), LoopMouse(WM_LBUTTONUP, field),
             LoopChar('a'), LoopChar('b'), LoopChar('c'),
             LoopMouse(WM_LBUTTONDOWN, second, MK_LBUTTON), LoopMouse(WM_LBUTTONUP, second),
             LoopMouse(WM_LBUTTONDOWN, okPoint, MK_LBUTTON), LoopMouse(WM_LBUTTONUP, okPoint)});
    }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_STREQ(page.name, "abc");
    EXPECT_EQ(log, (std::vector<std::string>{"advanced init", "advanced set", "advanced kill",
                                             "advanced apply"}));
}

// Tab goes on from the page's last control to the sheet's buttons and tabs and back into
// the page, Shift+Tab the other way; Ctrl with Tab or Page Down and Page Up turns the pages.
// Each stop shows that it has the focus.
TEST_F(SheetTest, TheKeyboardGoesBetweenThePageTheButtonsAndTheTabs) {
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log);
    CPropertySheet sheet("Keys");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    struct Key {
        int key;
        bool shift;
        bool control;
        const char* reached; // the page on view and the focus after it (an id, or the tabs)
    };
    const Key keys[] = {
        {VK_TAB, false, false, "general 1102"},    {VK_TAB, false, false, "general 1"},
        {VK_TAB, false, false, "general 2"},       {VK_TAB, false, false, "general tabs"},
        {VK_TAB, false, false, "general 1101"},    {VK_TAB, true, false, "general tabs"},
        {VK_TAB, true, false, "general 2"},        {VK_TAB, true, true, "advanced 1103"},
        {VK_TAB, false, true, "general 1101"},     {VK_NEXT, false, true, "advanced 1103"},
        {VK_PRIOR, false, true, "general 1101"},   {VK_TAB, true, false, "general tabs"},
        {VK_RIGHT, false, false, "advanced tabs"},
    };
    std::vector<std::string> reached;
    size_t next = 0;
    bool down = true;
    // Each stop but an edit (which shows its caret) draws the focus's dotted frame.
    const SCREEN_SETTINGS screen = GetScreen();
    // The canvas is created while the recording back end is in force and the former settings are
    // put back at once, so the sheet itself runs on the screen it would have had anyway.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
    HDC canvas = CreateCompatibleDC(nullptr);
    SetScreen(screen);
    auto where = [&] {
        HWND focus = GetFocus();
        std::string at =
            std::string(sheet.GetActivePage() == &general ? "general " : "advanced ") +
            (focus == TabOf(sheet.m_hWnd) ? std::string("tabs")
                                          : std::to_string(GetWindowLongPtrA(focus, GWLP_ID)));
        // DLGC_HASSETSEL marks an edit, which shows a caret and no dotted frame, so it passes
        // without being drawn.
        if (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            return at;
        // The log is emptied first, so a frame found in it was drawn by the window that has the
        // focus now, not by an earlier stop.
        ClearDrawingLog(canvas);
        RenderWindow(focus, canvas);
        for (const std::string& line : GetDrawingLog(canvas))
            if (line.rfind("DrawFocusRect", 0) == 0)
                return at;
        // The added word matches no expected entry, so a stop without a visible focus fails the
        // comparison and names itself.
        return at + " unmarked";
    };
    LocalLoopSource before =
        SetLocalLoopSource([&](const LOCAL_LOOP_REQUEST&) -> std::optional<LOCAL_LOOP_INPUT> {
            // Each key takes two calls, one for down and one for up. The result of a key is read
            // on the call after its release: call 1 presses key 0, call 2 releases it and raises
            // next to 1, call 3 records where it led and presses key 1.
            if (down && next > 0)
                reached.push_back(where());
            // Tested after the recording above, so the last key's result is kept before the sheet
            // is cancelled.
            if (next == std::size(keys))
                return LoopAnswer(IDCANCEL);
            const Key& k = keys[next];
            if (down) {
                // The high bit means that the key is held. The state is set with the press and
                // left alone for the release, so both see the same Shift and Ctrl.
                SetKeyState(VK_SHIFT, k.shift ? static_cast<SHORT>(0x8000) : 0);
                SetKeyState(VK_CONTROL, k.control ? static_cast<SHORT>(0x8000) : 0);
            } else {
                ++next;
            }
            down = !down;
            // The flag has just been flipped, so !down is the direction of this call: true for the
            // press, false for the release.
            return LoopKey(k.key, !down);
        });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The source refers to locals of this test, so it must not stay installed after they are gone.
    // The key states are cleared for the same reason: the next test would start with Shift or Ctrl
    // held.
    SetLocalLoopSource(before);
    ClearKeyStates();
    DeleteDC(canvas);
    std::vector<std::string> expected;
    for (const Key& k : keys)
        expected.push_back(k.reached);
    EXPECT_EQ(reached, expected);
}

// Turning the pages by keys puts the focus in the page's first field with its text selected,
// as Tab into the field would: what is typed then replaces it. The first page shows so too.
TEST_F(SheetTest, APageTurnedToByKeysHasItsFirstFieldsTextSelected) {
    struct FilledPage : CPropertyPage {
        FilledPage(UINT id, int field, const char* text)
            : CPropertyPage(id), field(field), text(text) {}
        // The text is put in after the base class has filled the page, so the data exchange cannot
        // overwrite it.
        BOOL OnInitDialog() override {
            CPropertyPage::OnInitDialog();
            SetDlgItemTextA(m_hWnd, field, text);
            return TRUE;
        }
        int field;
        const char* text;
    } general(kGeneral, kName, "Anna"), advanced(kAdvanced, 1103, "0");
    CPropertySheet sheet("Fields");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    // The page on view, whether its field has the focus, and the field's selection and text.
    auto state = [&](const FilledPage& page) {
        HWND field = GetDlgItem(page.m_hWnd, page.field);
        DWORD from = 0;
        DWORD to = 0;
        SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        return std::string(sheet.GetActivePage() == &page ? "shown " : "hidden ") +
               (GetFocus() == field ? "focused " : "unfocused ") + std::to_string(from) + "-" +
               std::to_string(to) + " " + TextOf(field);
    };
    // Ctrl (and Shift) are read as the Tab is taken: they are let go a step later.
    auto turn = [](bool back) {
        InjectKey(VK_CONTROL, true);
        if (back)
            InjectKey(VK_SHIFT, true);
        InjectKey(VK_TAB, true);
        InjectKey(VK_TAB, false);
    };
    // Releases Shift even where it was not pressed, so the same step serves for both directions.
    auto letGo = [](HWND) {
        InjectKey(VK_SHIFT, false);
        InjectKey(VK_CONTROL, false);
    };
    std::vector<std::string> seen;
    Steps steps({[&](HWND) {
                     seen.push_back(state(general));
                     turn(false);
                 },
                 letGo,
                 [&](HWND) {
                     seen.push_back(state(advanced));
                     // The field holds "0", selected from 0 to 1. The 7 replaces it, which leaves
                     // the caret behind one character: 1-1 and the text 7. Without the selection
                     // the 0 would still be there.
                     InjectKey('7', true);
                     InjectKey('7', false);
                 },
                 [](HWND) {}, // the typed character comes after the key
                 [&](HWND) { turn(true); }, letGo,
                 [&](HWND) {
                     seen.push_back(state(advanced));
                     seen.push_back(state(general));
                 },
                 [&](HWND window) { Press(window, IDCANCEL); }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown focused 0-4 Anna", "shown focused 0-1 0",
                                              "hidden unfocused 1-1 7", "shown focused 0-4 Anna"}));
}

TEST_F(SheetTest, WizardButtonsGoByTheAnswersOfThePages) {
    std::vector<std::string> log;
    LogPage first(kGeneral, "first", log), second(kAdvanced, "second", log),
        third(kThird, "third", log);
    CPropertySheet sheet("Wizard");
    sheet.SetWizardMode();
    // Set before the window exists, because the buttons are laid out when the sheet is made. With
    // it Finish stands beside Next instead of taking its place.
    sheet.m_psh.dwFlags |= PSH_WIZARDHASFINISH;
    for (CPropertyPage* page : {&first, &second, &third})
        sheet.AddPage(page);
    first.next = kThird; // straight to the third page
    // The user came here from the first page, but 0 means the page before this one in the order of
    // adding, so Back leads to the second.
    third.back = 0;      // back in page order
    second.back = -1;    // stays
    bool tabVisible = true;
    bool backEnabled = true, finishEnabled = true, nextEnabled = false;
    Steps steps({[&](HWND window) {
                     tabVisible = IsWindowVisible(TabOf(window)) != FALSE;
                     EXPECT_EQ(GetDlgItem(window, IDOK), nullptr);
                     Press(window, ID_WIZNEXT);
                     EXPECT_EQ(sheet.GetActivePage(), &third);
                     Press(window, ID_WIZBACK);
                     EXPECT_EQ(sheet.GetActivePage(), &second);
                     Press(window, ID_WIZBACK);
                     EXPECT_EQ(sheet.GetActivePage(), &second);
                     // The flags give the whole new state: a button left out, here Back, is
                     // disabled. Finish has its own flag for being shown but disabled.
                     SendMessageA(window, PSM_SETWIZBUTTONS, 0,
                                  PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
                     backEnabled = IsWindowEnabled(GetDlgItem(window, ID_WIZBACK)) != FALSE;
                     nextEnabled = IsWindowEnabled(GetDlgItem(window, ID_WIZNEXT)) != FALSE;
                     finishEnabled = IsWindowEnabled(GetDlgItem(window, ID_WIZFINISH)) != FALSE;
                     Press(window, ID_WIZFINISH);
                     EXPECT_EQ(log.back(), "second back") << "a disabled Finish does nothing";
                     // Finish has to be enabled again before the refusal can be tested, since a
                     // press on the disabled button does not reach the page.
                     SendMessageA(window, PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
                     second.allowFinish = FALSE;
                     Press(window, ID_WIZFINISH);
                     second.allowFinish = TRUE;
                 },
                 [&](HWND window) {
                     EXPECT_TRUE(IsWindow(window)) << "a refused finish keeps the wizard";
                     Press(window, ID_WIZFINISH);
                 }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(tabVisible);
    EXPECT_FALSE(backEnabled);
    EXPECT_TRUE(nextEnabled);
    EXPECT_FALSE(finishEnabled);
    // The third page appears before the second because of the jump. The Back that was answered
    // with -1 leaves no kill entry, as the page was not left, and both presses on the enabled
    // Finish reach the page.
    EXPECT_EQ(log, (std::vector<std::string>{"first init", "first set", "first next", "first kill",
                                             "third init", "third set", "third back", "third kill",
                                             "second init", "second set", "second back",
                                             "second finish", "second finish"}));
}

// The wizard's default button is the one that goes on: Next, or Finish where it stands in
// Next's place, or where Next is disabled and Finish is not. It carries the default's frame,
// and Return in a field of the last page finishes.
TEST_F(SheetTest, AWizardsDefaultButtonIsTheOneThatGoesOn) {
    struct Step {
        DWORD buttons; // what the page asks for
        int replaced;  // the default where Finish stands in Next's place
        int beside;    // and where Finish has a place of its own
    };
    // The first set comes back in the fourth row, so the default has to return to Next after
    // Finish has had it. In the fifth row a disabled Finish still stands in Next's place and is
    // the default there, but with a place of its own it leaves the default to Next.
    const Step steps[] = {
        {PSWIZB_BACK | PSWIZB_NEXT, ID_WIZNEXT, ID_WIZNEXT},
        {PSWIZB_BACK | PSWIZB_FINISH, ID_WIZFINISH, ID_WIZFINISH},
        {PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH, ID_WIZFINISH, ID_WIZNEXT},
        {PSWIZB_BACK | PSWIZB_NEXT, ID_WIZNEXT, ID_WIZNEXT},
        {PSWIZB_BACK | PSWIZB_DISABLEDFINISH, ID_WIZFINISH, ID_WIZNEXT},
        {PSWIZB_BACK | PSWIZB_FINISH, ID_WIZFINISH, ID_WIZFINISH},
    };
    for (const bool hasFinish : {false, true}) {
        SCOPED_TRACE(hasFinish ? "Finish beside Next" : "Finish in Next's place");
        std::vector<std::string> log;
        LogPage first(kGeneral, "first", log), second(kAdvanced, "second", log);
        CPropertySheet sheet("Wizard");
        sheet.SetWizardMode();
        if (hasFinish)
            sheet.m_psh.dwFlags |= PSH_WIZARDHASFINISH;
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        std::vector<int> defaults, framed, expected;
        for (const Step& step : steps)
            expected.push_back(hasFinish ? step.beside : step.replaced);
        Steps run({[&](HWND window) {
            for (const Step& step : steps) {
                SendMessageA(window, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(step.buttons));
                // The reply carries the id in its low word and a marker in its high word, which
                // has to be cut off before comparing.
                defaults.push_back(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)));
                int drawn = 0; // the one button drawn as the default
                for (int id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL})
                    if ((GetWindowLongPtrA(GetDlgItem(window, id), GWL_STYLE) & BS_TYPEMASK) ==
                        BS_DEFPUSHBUTTON)
                        drawn = drawn ? -1 : id;
                framed.push_back(drawn);
            }
            HWND field = GetDlgItem(sheet.GetActivePage()->m_hWnd, kName);
            SetFocus(field);
            // Posted, so that the modal loop fetches it and handles Return as a dialog key. Sent
            // straight to the field, it would bypass that step. The last row has left Finish as
            // the default in both layouts.
            PostMessageA(field, WM_KEYDOWN, VK_RETURN, 1);
        }});
        EXPECT_EQ(sheet.DoModal(), IDOK);
        EXPECT_EQ(defaults, expected);
        EXPECT_EQ(framed, expected);
        EXPECT_EQ(log.back(), "first finish");
    }
}

TEST_F(SheetTest, AModelessSheetLivesInsideADialogAndFollowsAddedAndRemovedPages) {
    CDialog host(kHost);
    ASSERT_TRUE(host.Create(kHost));
    std::vector<std::string> log;
    LogPage general(kGeneral, "general", log), advanced(kAdvanced, "advanced", log),
        third(kThird, "third", log);
    CPropertySheet sheet("Inner");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(GetParent(sheet.m_hWnd), host.m_hWnd);
    EXPECT_EQ(GetDlgItem(sheet.m_hWnd, IDOK), nullptr) << "a child sheet has no buttons";
    EXPECT_NE(general.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);

    // A page added to a living sheet gets its tab at once, but its window waits until the page is
    // first shown.
    sheet.AddPage(&third);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 3);
    EXPECT_EQ(third.m_hWnd, nullptr);
    EXPECT_TRUE(sheet.SetActivePage(&third));
    EXPECT_NE(third.m_hWnd, nullptr);
    // Removing the page on view shows a neighbour once the caller is done.
    sheet.RemovePage(&third);
    EXPECT_EQ(third.m_hWnd, nullptr);
    // The removed page's window is gone right away, while the choice of a neighbour waits in the
    // message queue. Until Pump runs, the sheet has no active page, and callers have to expect
    // null.
    EXPECT_EQ(sheet.GetActivePage(), nullptr);
    Pump();
    EXPECT_EQ(sheet.GetActivePage(), &advanced);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
    // The page on view stays the same, but its index falls from 1 to 0 because the page before it
    // is gone.
    sheet.RemovePage(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.GetPage(0), &advanced);
    sheet.DestroyWindow();
}

// A sheet centred on an owner smaller than itself in a corner of the work area opens whole
// within it: with no window manager, a caption off the screen cannot be reached.
TEST_F(SheetTest, ASheetCentredOnASmallOwnerInACornerStaysWholeInTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // Two owners of 200 by 120 in opposite corners, so that centring pushes the sheet past the
    // left and top edges in one case and past the right and bottom ones in the other.
    const RECT owners[] = {{work.left, work.top, work.left + 200, work.top + 120},
                           {work.right - 200, work.bottom - 120, work.right, work.bottom}};
    for (const RECT& at : owners) {
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, at,
                                   nullptr, 0));
        std::vector<std::string> log;
        LogPage general(kGeneral, "general", log);
        CPropertySheet sheet("Corner");
        sheet.AddPage(&general);
        ASSERT_TRUE(sheet.Create(&owner));
        RECT r{};
        sheet.GetWindowRect(&r);
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                     std::to_string(r.right) + "," + std::to_string(r.bottom));
        // A sheet no wider than its owner would fit without being moved, and the test would prove
        // nothing. One 400 wide, centred on the owner at the left edge, would start 100 pixels
        // before the work area.
        EXPECT_GT(r.right - r.left, 200);
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        sheet.DestroyWindow();
        owner.DestroyWindow();
    }
}

// Return in a sheet inside a dialog is the dialog's: the sheet has no OK of its own.
TEST_F(SheetTest, ReturnInASheetInsideADialogPressesTheDialogsDefaultButton) {
    std::vector<std::string> log;
    struct Host : CDialog {
        explicit Host(std::vector<std::string>& log)
            : CDialog(kHost), page(kGeneral, "general", log), sheet("Inner") {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            // Waits for the host's own window, which has to exist before it can be the sheet's
            // parent. The page is declared before the sheet, so it is destroyed after the sheet
            // that refers to it.
            sheet.AddPage(&page);
            sheet.Create(this, WS_CHILD | WS_VISIBLE);
            return TRUE;
        }
        LogPage page;
        CPropertySheet sheet;
    } host(log);
    Steps steps({[&](HWND) {
        // The focus has to be inside the inner sheet's page for the test to mean anything: the
        // Return starts there and still has to reach the outer dialog.
        SetFocus(GetDlgItem(host.page.m_hWnd, kName));
        QueueLoopInput({LoopKey(VK_RETURN), LoopKey(VK_RETURN, false)});
    }});
    EXPECT_EQ(host.DoModal(), IDOK);
    // Neither a kill nor an apply was logged, so closing the dialog with IDOK went past the
    // sheet's own OK handling.
    EXPECT_EQ(log, (std::vector<std::string>{"general init", "general set"}))
        << "the sheet was not asked to apply";
}

} // namespace
