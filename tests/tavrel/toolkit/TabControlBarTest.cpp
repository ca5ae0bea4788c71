// The tab control bar over the layer's tab control.

#include "tavrel/TabControlBar.h"

#include "ToolkitFixture.h"

namespace {

// A parent that counts the bar's selection notices.
class Parent : public CWnd {
public:
    // Each entry reads "wParam idFrom code", so a selection change from bar 70 is "70 70 -551",
    // where -551 is TCN_SELCHANGE.
    std::vector<std::string> heard;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            auto* n = reinterpret_cast<NMHDR*>(lParam);
            heard.push_back(std::to_string(wParam) + " " + std::to_string(n->idFrom) + " " +
                            std::to_string(static_cast<int>(n->code)));
            // The notice ends here and does not reach the base class.
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TabBarTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        // The base SetUp has to run first, because host is the parent of this window.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300),
                                    &host, 3));
        ASSERT_TRUE(bar.Create(&parent, 70, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS));
        bar.MoveWindow(0, 0, 500, 40);
    }
    void TearDown() override {
        // Windows go in the reverse order of creation, the bar before its parent and both before
        // the fixture's own clean-up.
        bar.DestroyWindow();
        parent.DestroyWindow();
        ToolkitFixture::TearDown();
    }
    Parent parent;
    CTabControlBar bar;
};

TEST_F(TabBarTest, CreationKeepsTheBarStyleApartFromTheWindowStyle) {
    EXPECT_EQ(bar.GetBarStyle(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS);
    // The CBRS_ bits lie in the low word. They must be gone from the window's style, where a tab
    // control would read them as its own styles.
    EXPECT_EQ(bar.GetStyle() & 0x0040FFFF, 0u);
    EXPECT_EQ(bar.GetStyle() & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    char name[32] = "";
    GetClassNameA(bar.m_hWnd, name, sizeof(name));
    EXPECT_STREQ(name, "SysTabControl32");
    EXPECT_EQ(bar.SendMessage(0x0084, 0, 0), 1);
    EXPECT_EQ(&bar.GetTabCtrl(), &bar.GetTabCtrl());
    EXPECT_EQ(bar.GetTabCtrl().GetItemCount(), 0);
}

TEST_F(TabBarTest, FixedHeightIsTwentyEightUntilMeasuredThenTheLastMeasured) {
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CSize(32767, 28));
    EXPECT_EQ(bar.AppendTab("One", 10), 0);
    EXPECT_EQ(bar.AppendTab("Two", 10), 1);
    RECT r{};
    ASSERT_TRUE(bar.GetItemRect(0, &r));
    // With TRUE, AdjustRect turns a display rectangle into the window rectangle around it; its
    // bottom is the height the layout should report.
    bar.GetTabCtrl().AdjustRect(TRUE, &r);
    CSize measured = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(measured, CSize(32767, r.bottom));
    // The higher index goes first, since deleting tab 0 would renumber the other.
    bar.DeleteTab(1);
    bar.DeleteTab(0);
    EXPECT_EQ(bar.GetItemCount(), 0);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), measured);
}

TEST_F(TabBarTest, TabsByParameterSelectionItemsAndTips) {
    EXPECT_EQ(bar.GetItemByParam(5), -1);
    bar.AppendTab("Alpha", 5);
    bar.AppendTab("Beta", 7);
    bar.AppendTab("Gamma", 7);
    // Two tabs carry the parameter 7, and the lower index is the answer.
    EXPECT_EQ(bar.GetItemByParam(7), 1);
    EXPECT_EQ(bar.GetItemByParam(9), -1);
    parent.heard.clear();
    // Selecting by code changes the tab without a notice to the parent.
    bar.SetCurSel(2);
    EXPECT_EQ(bar.GetCurSel(), 2);
    EXPECT_TRUE(parent.heard.empty());

    char text[16] = "";
    TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, sizeof(text), 0, 0};
    ASSERT_TRUE(bar.GetItem(1, &item));
    EXPECT_STREQ(text, "Beta");
    EXPECT_EQ(item.lParam, 7);
    item.pszText = const_cast<LPSTR>("Delta");
    item.lParam = 8;
    EXPECT_TRUE(bar.SetItem(1, &item));
    EXPECT_EQ(bar.GetItemByParam(8), 1);
    EXPECT_FALSE(bar.GetItem(9, &item));
    // The return value is the earlier size; its height is 0 because none had been set.
    SIZE before = bar.SetItemSize(SIZE{60, 22});
    EXPECT_EQ(before.cy, 0);

    RECT r{};
    bar.GetItemRect(1, &r);
    CPoint on((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // SetCursorPos takes screen coordinates, so the middle of the tab is converted first.
    bar.ClientToScreen(&on);
    SetCursorPos(on.x, on.y);
    CString tip;
    EXPECT_TRUE(bar.GetTooltipInfo(tip));
    EXPECT_STREQ(tip, "Delta");
    CPoint off(490, 35);
    bar.ClientToScreen(&off);
    SetCursorPos(off.x, off.y);
    EXPECT_FALSE(bar.GetTooltipInfo(tip));
}

// The wait is 1000 ms without movement. The one-pixel move at 600 starts it anew; at 1200 just 600
// have passed, and at 1600 the full 1000, so that move selects the tab.
TEST_F(TabBarTest, HoveringStillForASecondSelectsTheTabAndTellsTheParentOnce) {
    bar.AppendTab("Alpha", 1);
    bar.AppendTab("Beta", 2);
    bar.EnableDragFocusSelect(TRUE);
    RECT r{};
    bar.GetItemRect(1, &r);
    CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar.ClientToScreen(&p);
    parent.heard.clear();
    CDragSession drag(DROPEFFECT_MOVE);
    EXPECT_EQ(drag.Move(p), 0x20000u);
    AdvanceClock(600);
    EXPECT_EQ(drag.Move(CPoint(p.x + 1, p.y)), 0x20000u); // restarts
    AdvanceClock(600);
    EXPECT_EQ(drag.Move(CPoint(p.x + 1, p.y)), 0x20000u);
    EXPECT_TRUE(parent.heard.empty());
    AdvanceClock(400);
    EXPECT_EQ(drag.Move(CPoint(p.x + 1, p.y)), 0x20000u);
    EXPECT_EQ(bar.GetCurSel(), 1);
    EXPECT_EQ(parent.heard, std::vector<std::string>{"70 70 -551"});
    // The tab is already selected, so staying on it sends no second notice.
    drag.Move(CPoint(p.x + 1, p.y));
    EXPECT_EQ(parent.heard.size(), 1u);
    // The drag ends before the bar stops accepting drags.
    drag.Cancel();
    bar.EnableDragFocusSelect(FALSE);
}

} // namespace
