// The Unicode list control over the report list view, drawn on the recording back end
// (16-pixel font: every letter advances 8).

#include "tavrel/UnicodeListCtrl.h"

#include "ToolkitFixture.h"

namespace {

// Records the calls that reach the derived class, so a test can tell a key the list kept for
// itself from one it passed on. The hooks only write to the log; a selection that changes is
// therefore the work of the base class.
class TestList : public CUnicodeListCtrl {
public:
    std::vector<std::string> calls;

protected:
    // Builds the text from the item's data and the column, not from the row's index. A row with
    // data 4 draws "4/0" and "4/1", so the drawn text shows which entry and column the list asked
    // for.
    StringW GetColumnText(int data, int column) override {
        StringW text;
        text.Format(u"%d/%d", data, column);
        return text;
    }
    void OnListKeyDown(UINT key, UINT, UINT) override {
        calls.push_back("key " + std::to_string(key));
    }
    void OnListChar(UINT ch, UINT, UINT) override { calls.push_back("char " + std::to_string(ch)); }
    void OnListLButtonDown(UINT, int x, int y) override {
        calls.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnListLButtonDblClk(UINT, int x, int y) override {
        calls.push_back("double " + std::to_string(x) + "," + std::to_string(y));
    }
};

class UnicodeListCtrlTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        // The later x positions follow from these sizes: column 0 spans 0 to 60 and column 1 spans
        // 60 to 110, in a list 300 wide.
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 5));
        list.InsertColumn(0, "", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "", LVCFMT_LEFT, 50);
    }
    void TearDown() override {
        // The list is a child of the host window, so it is destroyed before the fixture's own
        // clean-up runs.
        list.DestroyWindow();
        ToolkitFixture::TearDown();
    }
    std::vector<int> Selected() {
        std::vector<int> out;
        // The search starts after the index it is given, so -1 includes item 0. The result is in
        // ascending order, and the comparisons below rely on that.
        for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = list.GetNextItem(i, LVNI_SELECTED))
            out.push_back(i);
        return out;
    }
    TestList list;
};

TEST_F(UnicodeListCtrlTest, CreationAddsTheOwnerDrawnStyle) {
    EXPECT_EQ(list.GetStyle() & LVS_OWNERDRAWFIXED, LVS_OWNERDRAWFIXED);
}

TEST_F(UnicodeListCtrlTest, DisplayIndexesHoldAfterInsertionsAndSetItemDataFollowsThem) {
    EXPECT_EQ(list.AddString(u"beta", ULC_STYLE_PLAIN, 1), 0);
    // Inserting at 0 moves "beta" from 0 to 1, which is why "gamma", added next, gets index 2.
    EXPECT_EQ(list.InsertString(0, u"alpha", ULC_STYLE_BOLD, 2), 0);
    EXPECT_EQ(list.AddString(u"gamma", ULC_STYLE_ITALIC, 3), 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.FindItemByData(2), 0);
    EXPECT_EQ(list.FindItemByData(1), 1);
    EXPECT_EQ(list.FindItemByData(3), 2);
    EXPECT_EQ(list.FindItemByData(9), -1);
    EXPECT_TRUE(list.GetText(0) == StringW(u"alpha"));
    EXPECT_EQ(list.GetItemStyle(0), ULC_STYLE_BOLD);

    // Index 0 is "alpha", added second: its own data changes, "beta"'s stays.
    list.SetItemData(0, 20);
    EXPECT_EQ(list.GetItemData(0), 20);
    EXPECT_EQ(list.GetItemData(1), 1);
    list.SetItemData(7, 5); // no item: nothing
    // An index without an item reads as 0 and as an empty text, so a caller who stores 0 as data
    // can't tell the two cases apart.
    EXPECT_EQ(list.GetItemData(7), 0);
    EXPECT_TRUE(list.GetText(7).IsEmpty());

    EXPECT_TRUE(list.DeleteItemByData(1));
    EXPECT_FALSE(list.DeleteItemByData(1));
    EXPECT_EQ(list.GetCount(), 2);
    // With "beta" gone from the middle, "gamma" moves up from 2 to 1.
    EXPECT_TRUE(list.GetText(1) == StringW(u"gamma"));
    list.DeleteString(5);
    EXPECT_EQ(list.GetCount(), 2);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(UnicodeListCtrlTest, SelectionByIndexPatternAndData) {
    list.AddString(u"Apple", ULC_STYLE_PLAIN, 10);
    list.AddString(u"banana", ULC_STYLE_PLAIN, 20);
    list.AddString(u"cherry", ULC_STYLE_PLAIN, 30);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_TRUE(list.GetSelection() == StringW(u"banana"));
    EXPECT_EQ(list.GetSelectedItemData(), 20);
    // Item 1 is still selected, so two are now. The getters for a single selection then report
    // none: -1, an empty text and 0.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(list.GetSelection().IsEmpty());
    EXPECT_EQ(list.GetSelectedItemData(), 0);
    list.SetCurSel(-1);
    EXPECT_EQ(Selected(), std::vector<int>{});

    // Case-sensitive wildcards.
    EXPECT_FALSE(list.SelectString(u"apple"));
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_TRUE(list.SelectString(u"A*"));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // Each ? stands for one character, here the c and the y. The match also replaces the earlier
    // selection of item 0 instead of adding to it.
    EXPECT_TRUE(list.SelectString(u"?herr?"));
    EXPECT_EQ(Selected(), std::vector<int>{2});

    EXPECT_TRUE(list.SelectByItemData(20));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(list.GetSelectionMark(), 1);
    // Data that no entry has returns FALSE but still clears the selection that was there.
    EXPECT_FALSE(list.SelectByItemData(99));
    EXPECT_EQ(Selected(), std::vector<int>{});
}

TEST_F(UnicodeListCtrlTest, ControlWithAOrNumpadOneSelectsAllAndNothingElse) {
    for (int i = 0; i < 3; ++i)
        list.AddString(u"x", ULC_STYLE_PLAIN, i);
    // The high bit is the one GetKeyState sets for a key held down. The cast is needed because
    // 0x8000 doesn't fit a signed 16-bit value.
    SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    list.SendMessage(WM_KEYDOWN, 65, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    // Cleared first, so that the full selection checked next can only come from the second key.
    list.SetCurSel(-1);
    list.SendMessage(WM_KEYDOWN, 97, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(list.calls.empty());
    // Other keys with Ctrl, and A without it, go to the derived class and then the list.
    list.SendMessage(WM_KEYDOWN, 66, 0);
    SetKeyState(VK_CONTROL, 0);
    list.SendMessage(WM_KEYDOWN, 65, 0);
    list.SendMessage(WM_CHAR, 'q', 0);
    // The first row starts at y 20, below the header, so y 25 falls on item 0. The press also
    // reduces the selection of all three to that one.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 25));
    EXPECT_EQ(list.calls, (std::vector<std::string>{"key 66", "key 65", "char 113", "down 5,25"}));
    EXPECT_EQ(Selected(), std::vector<int>{0}) << "the list handled the press first";
}

// Letters typed, after the derived class has seen them, select the entry whose text begins
// with them, as in any list view.
TEST_F(UnicodeListCtrlTest, LettersTypedSelectTheEntryBeginningWithThem) {
    list.AddString(u"beta", ULC_STYLE_PLAIN, 1);
    list.AddString(u"Alpha", ULC_STYLE_PLAIN, 2);
    list.AddString(u"bravo", ULC_STYLE_PLAIN, 3);
    list.SendMessage(WM_CHAR, 'b', 0);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // The letters add up to a prefix: "b" found "beta" at 0, and "bR" now fits only "bravo" at 2,
    // whatever the case.
    list.SendMessage(WM_CHAR, 'R', 0);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(list.calls, (std::vector<std::string>{"char 98", "char 82"}));
}

// An entry chosen by the program is scrolled into view, as a list box shows its selection.
TEST_F(UnicodeListCtrlTest, TheEntryChosenIsShown) {
    for (int i = 0; i < 40; ++i)
        list.AddString(u"entry", ULC_STYLE_PLAIN, i);
    // Makes sure row 30 starts outside the first page; otherwise the checks below would hold
    // without any scrolling.
    ASSERT_LT(list.GetCountPerPage(), 30);
    list.SetCurSel(30);
    EXPECT_EQ(Selected(), std::vector<int>{30});
    // Row 30 is visible when top <= 30 < top + page. With ten rows to a page, for example, the top
    // index must be 21 to 30.
    EXPECT_GT(list.GetTopIndex(), 30 - list.GetCountPerPage());
    EXPECT_LE(list.GetTopIndex(), 30);
    EXPECT_TRUE(list.SelectByItemData(2));
    // Row 2 lies above the page, so the list scrolls up just far enough and the row becomes the
    // top one.
    EXPECT_EQ(list.GetTopIndex(), 2);
}

TEST_F(UnicodeListCtrlTest, RowsAreDrawnPerColumnInTheFontOfTheirStyle) {
    list.AddString(u"a", static_cast<eULCItemStyle>(-2), 4);
    list.AddString(u"b", static_cast<eULCItemStyle>(7), 5);
    list.AddString(u"c", ULC_STYLE_PLAIN, 6);
    list.SetCurSel(2);
    std::vector<TextOut> texts = Texts(list.m_hWnd);
    // Three rows of two columns, drawn row by row: texts 0 and 1 belong to the first row, 2 and 3
    // to the second, 4 and 5 to the third.
    ASSERT_EQ(texts.size(), 6u);
    int row = 0;
    {
        RECT r{};
        list.GetItemRect(0, &r, LVIR_BOUNDS);
        row = r.bottom - r.top;
        EXPECT_EQ(r.top, 20);
    }
    // Column rectangles are 2 inside each column; text at their top-left.
    EXPECT_EQ(texts[0].text, "4/0");
    EXPECT_EQ(texts[0].clip, CRect(2, 20, 58, 20 + row));
    EXPECT_EQ(texts[1].text, "4/1");
    EXPECT_EQ(texts[1].clip, CRect(62, 20, 108, 20 + row));
    EXPECT_EQ(texts[1].x, 62);
    // -2 is italic, 7 bold italic, 0 plain.
    EXPECT_NE(texts[0].font.find(",400,1,"), std::string::npos) << texts[0].font;
    EXPECT_NE(texts[2].font.find(",700,1,"), std::string::npos) << texts[2].font;
    EXPECT_NE(texts[4].font.find(",400,0,"), std::string::npos) << texts[4].font;
    // The selected row in the highlight colours.
    EXPECT_EQ(texts[4].colour, "#FFFFFF");
    EXPECT_EQ(texts[4].background, "#000080");
    EXPECT_EQ(texts[0].background, "#FFFFFF");

    // A column reaching past the list's client area is cut where the row ends, and one
    // wholly past it is not drawn.
    list.InsertColumn(2, "", LVCFMT_LEFT, 250);
    list.InsertColumn(3, "", LVCFMT_LEFT, 50);
    texts = Texts(list.m_hWnd);
    ASSERT_EQ(texts.size(), 9u);
    RECT client{};
    list.GetClientRect(&client);
    // Text 2 is now the third column of the first row. It starts at 110 + 2, and its right edge is
    // the client area's instead of 358.
    EXPECT_EQ(texts[2].clip, CRect(112, 20, client.right, 20 + row));
}

TEST_F(UnicodeListCtrlTest, ASortedListOrdersItsEntriesByTextWithoutRegardToCase) {
    TestList sorted;
    ASSERT_TRUE(sorted.Create(WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING, CRect(0, 0, 100, 100),
                              &host, 6));
    // The entries are added out of order on purpose: "pear" goes in first and ends at 2, and "fig"
    // goes in last and ends at 1.
    sorted.AddString(u"pear", ULC_STYLE_PLAIN, 1);
    sorted.AddString(u"Apple", ULC_STYLE_PLAIN, 2);
    sorted.AddString(u"fig", ULC_STYLE_PLAIN, 3);
    EXPECT_TRUE(sorted.GetText(0) == StringW(u"Apple"));
    EXPECT_TRUE(sorted.GetText(2) == StringW(u"pear"));
    EXPECT_EQ(sorted.FindItemByData(3), 1);
    sorted.DestroyWindow();
}

} // namespace

namespace {

TEST_F(UnicodeListCtrlTest, ANewListPaintsInTheWindowColoursOfTheMomentItIsMade) {
    // Nobody has read the colours since they changed: the list reads them itself.
    SetSystemColour(COLOR_WINDOW, RGB(1, 2, 3));
    SetSystemColour(COLOR_WINDOWTEXT, RGB(4, 5, 6));
    // The fixture's list was made in SetUp, before the colours changed, so the test needs a list
    // created after them.
    TestList fresh;
    ASSERT_TRUE(fresh.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 6));
    fresh.InsertColumn(0, "", LVCFMT_LEFT, 60);
    fresh.AddString(u"a", ULC_STYLE_PLAIN, 1);
    std::vector<TextOut> texts = Texts(fresh.m_hWnd);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].background, "#010203");
    EXPECT_EQ(texts[0].colour, "#040506");
    fresh.DestroyWindow();
}

} // namespace
