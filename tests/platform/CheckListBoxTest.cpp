// The check list box: a click on an item's box or Space turns its check over and tells the
// parent; a click on the text only selects; the checks follow their items.

#include "platform/CheckListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"

namespace {

class NoticeParent : public CWnd {
public:
    std::vector<std::pair<int, int>> notices; // (id, code)

protected:
    // The low word of wParam is the control's id and the high word its notification code. The
    // message is noted first and then still gets CWnd's usual handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            notices.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CheckListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 300, 200}, nullptr, 0));
        // LBS_NOTIFY makes the list report selection changes as well, so tests must tell those
        // from check changes. The id 77 is what each of the list's notices carries.
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, RECT{0, 0, 200, 150}, &parent, 77));
        for (const char* text : {"Alpha", "Beta", "Gamma"})
            list.AddString(text);
        // Whatever the setup itself reported is dropped, so that a test sees only its own notices.
        parent.notices.clear();
    }
    void TearDown() override {
        list.DestroyWindow();
        parent.DestroyWindow();
        // Key states are not held by the fixture's members, so they are cleared apart from the
        // windows to keep one test from affecting the next.
        ClearKeyStates();
    }
    // The vector has one entry per item, so comparing it checks the item count along with the
    // checks.
    std::vector<int> Checks() const {
        std::vector<int> checks;
        for (int i = 0; i < list.GetCount(); ++i)
            checks.push_back(list.GetCheck(i));
        return checks;
    }
    // `x` is in the list's client coordinates and decides between box and text; the height is the
    // middle of the item's row. The messages are sent, not posted, so the click has been handled
    // on return.
    void Click(int index, int x) {
        RECT r;
        ASSERT_NE(list.GetItemRect(index, &r), LB_ERR);
        LPARAM at = MAKELPARAM(x, (r.top + r.bottom) / 2);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        list.SendMessage(WM_LBUTTONUP, 0, at);
    }

    NoticeParent parent;
    CCheckListBox list;
};

TEST_F(CheckListBoxTest, AClickOnTheBoxTogglesAndTellsTheParentAClickOnTheTextOnlySelects) {
    // Create was given neither style, so the control must have added both: it draws its items
    // itself and still keeps their strings.
    EXPECT_EQ(list.GetStyle() & (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS),
              LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    // An x of 5 falls on the box, while the 100 used further down falls on the text.
    Click(1, 5);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(list.GetCurSel(), 1);
    // The click also selects the item and may report that too, so only the first notice is
    // compared: the check change has to lead.
    ASSERT_FALSE(parent.notices.empty());
    EXPECT_EQ(parent.notices.front(), std::make_pair(77, static_cast<int>(CLBN_CHKCHANGE)));

    parent.notices.clear();
    Click(2, 100);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(list.GetCurSel(), 2);
    for (const auto& notice : parent.notices)
        EXPECT_NE(notice.second, static_cast<int>(CLBN_CHKCHANGE));

    // Item 2 is selected at this point, so one click on the box both selects item 1 and clears its
    // check.
    Click(1, 5);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0}));
}

TEST_F(CheckListBoxTest, SpaceTogglesTheCaretItemAndSetCheckNeverNotifies) {
    list.SetCurSel(2);
    // A real key press brings a key-down and a character. Together they must toggle once; a toggle
    // on each would leave the item unchecked.
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    list.SendMessage(WM_CHAR, ' ', 0);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(parent.notices.size(), 1u);

    parent.notices.clear();
    // The value 5 reads back as 1.
    list.SetCheck(0, 5);
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(parent.notices.empty());
    // With three items the valid indices are 0 to 2; one past the end and a negative one both give
    // -1.
    EXPECT_EQ(list.GetCheck(3), -1);
    EXPECT_EQ(list.GetCheck(-1), -1);
    list.SetCheck(7, 1); // outside the list: nothing
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1}));
}

// A focused list shows the focus rectangle around its caret item's text, the first item's
// while nothing is selected, and where the first item would be while it is empty.
TEST_F(CheckListBoxTest, TheFocusShowsOnTheCaretItemAlsoWithNothingSelected) {
    // Paints the list into a recording canvas and returns the focus rectangles it logged. The
    // screen's back end is switched only while the canvas is created and put back before painting,
    // so the rest of the test keeps its settings.
    auto marks = [&] {
        const SCREEN_SETTINGS screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
        HDC canvas = CreateCompatibleDC(nullptr);
        SetScreen(screen);
        RenderWindow(list.m_hWnd, canvas);
        std::vector<std::string> found;
        for (const std::string& line : GetDrawingLog(canvas))
            if (line.rfind("DrawFocusRect", 0) == 0)
                found.push_back(line);
        DeleteDC(canvas);
        return found;
    };
    RECT first{};
    RECT second{};
    list.GetItemRect(0, &first);
    list.GetItemRect(1, &second);
    auto mark = [](const RECT& r, int left) {
        return "DrawFocusRect " + std::to_string(left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    list.SetFocus();
    std::vector<std::string> shown = marks();
    ASSERT_EQ(shown.size(), 1u); // on the first item, nothing being selected
    // std::stoi stops at the comma, so a line starting "DrawFocusRect 18,0" would give 18. The
    // left edge is taken from the log because the test does not fix the box's width; the other
    // rows are then held to the same edge.
    const int textLeft = std::stoi(shown[0].substr(shown[0].find(' ') + 1));
    EXPECT_GT(textLeft, 0); // the text's, beside the box
    EXPECT_EQ(shown[0], mark(first, textLeft));
    list.SetCurSel(1);
    EXPECT_EQ(marks(), std::vector<std::string>{mark(second, textLeft)});
    // `first` was read while the list had items. With no item there is no box to leave room for,
    // so the rectangle starts at 0.
    list.ResetContent();
    EXPECT_EQ(marks(), std::vector<std::string>{mark(first, 0)});
    parent.SetFocus();
    EXPECT_TRUE(marks().empty());
}

TEST_F(CheckListBoxTest, ChecksFollowTheirItemsThroughInsertionsDeletionsAndResets) {
    list.SetCheck(1, 1);           // Beta
    list.InsertString(0, "First"); // First, Alpha, Beta, Gamma
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0}));
    // Removing Alpha moves Beta from index 2 to 1, and its check must move along.
    list.DeleteString(1); // First, Beta, Gamma
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0}));
    list.ResetContent();
    list.AddString("Again");
    EXPECT_EQ(Checks(), (std::vector<int>{0}));
}

} // namespace
