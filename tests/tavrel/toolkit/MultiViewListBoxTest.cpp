// The multi-view list box: its cache of texts, sorting by header clicks, the views, the
// selection and the drag of selected items, drawn on the recording back end (16-pixel
// font: 8 a letter).

#include "tavrel/MultiViewListBox.h"

#include <map>

#include "ToolkitFixture.h"
#include "platform/ImageList.h"
#include "platform/ListBox.h"
#include "platform/MessageBox.h"

namespace {

// Runs the multi-view list box through creation, sorting, drawing, selection and dragging by
// sending messages to its inner header and list. The derived box supplies texts from a map, counts
// how often each is requested, and writes its callbacks as strings into one event list that the
// tests compare. The fixture's Make creates the box with two columns and texts for ids 1 to 3, but
// the tests append the items themselves. Results are read from the drawn texts, the selection, the
// mouse capture, the cursor counter and the image list's drag state.
class Box : public CMultiViewListBox {
public:
    std::map<int, std::vector<std::u16string>> texts; // by id, by text number
    // Requests by id and text number. A count that stays at 1 over two drawings shows that the
    // second used the cache.
    std::map<std::pair<int, int>, int> fetched;
    std::vector<std::string> events;
    DWORD effect = 0;
    // FALSE refuses the drag, which lets a test see whether the next move asks again.
    BOOL beginAnswer = TRUE;

    // Counts the request before looking the text up, so a number with no text is counted too and
    // answered with "?".
    StringW GetItemText(int id, int textNumber) override {
        ++fetched[{id, textNumber}];
        const auto& row = texts[id];
        if (textNumber >= 0 && textNumber < static_cast<int>(row.size()))
            return StringW(row[static_cast<size_t>(textNumber)].c_str());
        return StringW(u"?");
    }
    // No item has an image, so the grid view is checked by its captions alone.
    BOOL GetItemImage(CDib&, int) override { return FALSE; }
    void OnSelChange() override { events.push_back("selchange"); }
    void OnItemDblClk(int id) override { events.push_back("dblclk " + std::to_string(id)); }
    void OnListSetFocus() override {}
    void OnColumnWidthChanged(int column, int width) override {
        events.push_back("width " + std::to_string(column) + " " + std::to_string(width));
    }
    DWORD GetDragEffect(int, int) override {
        events.push_back("effect");
        return effect;
    }
    BOOL OnBeginDrag(const CArray<int, int>& ids) override {
        events.push_back("begin " + std::to_string(ids.GetSize()));
        return beginAnswer;
    }
    void OnDragCancelled() override { events.push_back("cancelled"); }
    void OnDrop(int, int, const CArray<int, int>& ids, BOOL right) override {
        events.push_back("drop " + std::to_string(ids.GetSize()) + (right ? " right" : " left"));
    }
    void CreateDragImage(CImageList& images) override {
        // Three images of 32 by 20, cut from one strip 96 wide. The drag test relies on both the
        // size and the count.
        images.Create(32, 20, ILC_COLOR, 3, 0);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap strip;
        strip.CreateCompatibleBitmap(&dc, 96, 20);
        images.Add(&strip, static_cast<CBitmap*>(nullptr));
    }

    CMVLBList& List() { return m_list; }
    CMVLBHeader& Header() { return m_header; }
};

class MultiViewTest : public ToolkitFixture {
protected:
    // The box is a child of the fixture's host window, so it goes before the fixture's own
    // teardown runs.
    void TearDown() override {
        box.DestroyWindow();
        ToolkitFixture::TearDown();
    }
    void Make(DWORD style, eMVLBMode mode = MVLB_MODE_DETAILS) {
        ASSERT_TRUE(
            box.Create(&host, 60, WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 400, 300), mode));
        // Texts 1 and 5 order the rows differently: by text 1 the ids run 3, 1, 2 and by text 5
        // they run 2, 3, 1. The sort test needs this to tell which one was used.
        box.texts[1] = {u"pear", u"b", u"", u"", u"", u"3"};
        box.texts[2] = {u"Apple", u"c", u"", u"", u"", u"1"};
        box.texts[3] = {u"fig", u"a", u"", u"", u"", u"2"};
        // The arguments after the alignment are the text number and the width, so column 0 covers
        // x from 0 to 100 and column 1, showing text 5, covers 100 to 180.
        box.AppendColumn(MVLB_ALIGN_LEFT, 0, 100, "Name");
        box.AppendColumn(MVLB_ALIGN_RIGHT, 5, 80, "Rank");
    }
    std::vector<int> Ids() {
        CArray<int, int> ids;
        box.GetItemIDList(ids);
        return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
    }
    // Press and release fall on the same x, clear of the dividers: 10 lies in column 0 and 150 in
    // column 1.
    void ClickHeader(int x) {
        box.Header().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, 5));
        box.Header().SendMessage(WM_LBUTTONUP, 0, At(x, 5));
    }
    Box box;
};

TEST_F(MultiViewTest, HeaderClicksSortByTheClickedIndexAsTheTextNumber) {
    Make(0x0001);
    for (int id : {1, 2, 3})
        box.AppendItem(id);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 1})); // text 0, without regard to case
    ClickHeader(10);                               // from -1 to column 0: ascending
    EXPECT_EQ(box.SortColumn(), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 1}));
    ClickHeader(10); // the same column again: descending
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2}));
    // Column 1 shows text 5, but sorting uses text 1: "b", "c", "a".
    ClickHeader(150);
    EXPECT_EQ(box.SortColumn(), 1);
    EXPECT_TRUE(box.SortAscending());
    // "a", "b", "c" belong to ids 3, 1, 2. A newly clicked column starts ascending even though the
    // last sort was descending.
    EXPECT_EQ(Ids(), (std::vector<int>{3, 1, 2}));
    ClickHeader(150);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 1, 3}));
}

TEST_F(MultiViewTest, DividerDragSetsTheColumnWidthAndTellsTheOwnerTwice) {
    Make(0);
    // x = 99 is just inside the edge at 100 and takes hold of the divider. The new width is the
    // release point, 130, not the old width plus the 31 pixels travelled.
    box.Header().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(99, 5));
    box.Header().SendMessage(WM_LBUTTONUP, 0, At(130, 5));
    EXPECT_EQ(box.GetColumnWidth(0), 130);
    EXPECT_EQ(box.GetTotalColumnWidth(), 210);
    // There is no column 2, and asking for its width gives 0.
    EXPECT_EQ(box.GetColumnWidth(2), 0);
    EXPECT_EQ(box.events, (std::vector<std::string>{"width 0 130", "width 0 130"}));
}

TEST_F(MultiViewTest, TextsAreCachedUntilModifiedAndNumbersPastTheCacheAreFetchedEachTime) {
    Make(0);
    // 41 texts make number 40 a valid one, so the repeated requests come from the cache's limit
    // and not from a missing text.
    box.texts[4] = std::vector<std::u16string>(41, u"x");
    box.AppendItem(4);
    box.AppendColumn(MVLB_ALIGN_LEFT, 40, 50, "Far");
    Texts(box.List().m_hWnd);
    Texts(box.List().m_hWnd);
    EXPECT_EQ((box.fetched[{4, 0}]), 1);
    EXPECT_EQ((box.fetched[{4, 5}]), 1);
    EXPECT_EQ((box.fetched[{4, 40}]), 2) << "no slot for 40: asked each time, stored nowhere";
    // Drops the cached texts of this item, so the next drawing asks for text 0 a second time.
    box.ItemModified(4);
    Texts(box.List().m_hWnd);
    EXPECT_EQ((box.fetched[{4, 0}]), 2);
}

TEST_F(MultiViewTest, ViewChangesRebuildTheListKeepingItemsAndSelection) {
    Make(0x0002);
    for (int id : {1, 2, 3})
        box.AppendItem(id);
    box.List().SetSel(0, TRUE);
    box.List().SetSel(2, TRUE);
    // With two items selected there is no single id to return, hence -1.
    EXPECT_EQ(box.GetSelItemID(), -1);
    EXPECT_EQ(box.GetSelCount(), 2);
    // Drawing here fills the cache for the details view; without it the count of 2 further down
    // would not show a second request.
    Texts(box.List().m_hWnd);
    box.SetViewMode(MVLB_MODE_LIST);
    EXPECT_FALSE(box.Header().IsWindowVisible());
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    CArray<int, int> selected;
    EXPECT_TRUE(box.GetSelItemIDList(selected));
    EXPECT_EQ(selected.GetSize(), 2);
    EXPECT_EQ(selected[1], 3);
    Texts(box.List().m_hWnd);
    EXPECT_EQ((box.fetched[{1, 0}]), 2) << "the rebuilt list fetches again";
    box.SetViewMode(MVLB_MODE_DETAILS);
    EXPECT_TRUE(box.Header().IsWindowVisible());
    EXPECT_EQ(box.GetSelCount(), 2);
    // Takes a position, not an id: position 1 holds id 2. It also replaces the two selected items,
    // since GetSelItemID gives an id again.
    box.SetNewSelect(1);
    EXPECT_EQ(box.GetSelItemID(), 2);
    // Takes the id, unlike the call above.
    box.DeleteItem(2);
    EXPECT_FALSE(box.ItemExists(2));
    EXPECT_EQ(box.GetItemNumber(5), -1);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
}

TEST_F(MultiViewTest, DetailsAndGridDrawing) {
    Make(0);
    box.texts[7] = {u"Wide caption here", u"", u"", u"", u"", u"12"};
    box.AppendItem(7);
    std::vector<TextOut> texts = Texts(box.List().m_hWnd);
    ASSERT_EQ(texts.size(), 2u);
    // Text keeps 2 pixels from each side of its column, so column 0 (0 to 100) clips to 2 and 98.
    EXPECT_EQ(texts[0].x, 2);
    EXPECT_EQ(texts[0].clip.left, 2);
    EXPECT_EQ(texts[0].clip.right, 98);
    // Right-aligned "12" (16 wide) in (102, 178).
    EXPECT_EQ(texts[1].x, 178 - 16);
    EXPECT_EQ(texts[1].clip.left, 102);

    box.SetGridSize(CSize(80, 80), CSize(100, 100));
    box.SetViewMode(MVLB_MODE_IMAGEGRID);
    texts = Texts(box.List().m_hWnd);
    // The grid draws only text 0 as a caption; the rank of the details view is gone.
    ASSERT_EQ(texts.size(), 1u);
    // 17 letters (136) do not fit in 100 - 8: clipped 4 inside the cell.
    EXPECT_EQ(texts[0].clip.left, 4);
    EXPECT_EQ(texts[0].clip.right, 96);
    box.texts[7][0] = u"Short";
    // The caption was cached by the drawing before, so the changed text must be announced to be
    // seen.
    box.ItemModified(7);
    texts = Texts(box.List().m_hWnd);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].clip.left, 30); // (100 - 40) / 2
    EXPECT_EQ(texts[0].clip.right, 70);
    // The caption lies below the 80-pixel image area.
    EXPECT_GE(texts[0].clip.top, 80);
}

TEST_F(MultiViewTest, DraggingSelectedItemsWithEitherButton) {
    Make(0x0002);
    box.EnableDragging(TRUE);
    for (int id : {1, 2, 3})
        box.AppendItem(id);
    CMVLBList& list = box.List();
    CRect r;
    // Row 1 holds id 2; all presses below aim at its middle.
    list.GetItemRect(1, &r);
    int y = (r.top + r.bottom) / 2;
    // A press on an unselected item selects it and starts nothing.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, y));
    list.SendMessage(WM_LBUTTONUP, 0, At(10, y));
    EXPECT_EQ(box.GetSelItemID(), 2);
    list.SetSel(0, TRUE);
    box.events.clear();
    // On a selected one the selection stays; a move within 2 pixels starts nothing.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, y));
    EXPECT_EQ(box.GetSelCount(), 2);
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(11, y + 1));
    EXPECT_TRUE(box.events.empty());
    // A refused start leaves the press armed: the move to 20 asks and is turned down, the move to
    // 21 asks again and starts the drag. That gives two "begin 2" entries.
    box.beginAnswer = FALSE;
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(20, y));
    box.beginAnswer = TRUE;
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(21, y));
    EXPECT_EQ(box.events, (std::vector<std::string>{"begin 2", "begin 2"}));
    IMAGELIST_DRAG_STATE drag = GetImageListDragState();
    EXPECT_EQ(drag.image, 0);
    EXPECT_TRUE(drag.shown);
    CPoint expected(21, y);
    list.ClientToScreen(&expected);
    // The picture is centred on the pointer and then moved 50 pixels down: 16 is half its width
    // and 10 half its height.
    EXPECT_EQ(drag.position.x, expected.x - 16);
    EXPECT_EQ(drag.position.y, expected.y + 50 - 10);
    EXPECT_EQ(GetCapture(), list.m_hWnd);
    // ShowCursor returns the counter after the change, so 0 means it stood at -1 and the pointer
    // was hidden. The next line restores the count.
    EXPECT_EQ(ShowCursor(TRUE), 0);
    ShowCursor(FALSE);

    // The low word, 2, picks the cursor image. The later value 5 is beyond the three images and
    // falls back to image 0.
    box.effect = 0x10002;
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(30, y));
    EXPECT_EQ(GetImageListDragState().cursorImage, 2);
    box.effect = 5;
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(31, y));
    EXPECT_EQ(GetImageListDragState().cursorImage, 0);

    // The right button cancels the left drag and may start its own.
    box.events.clear();
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(10, y));
    EXPECT_EQ(box.events, std::vector<std::string>{"cancelled"});
    // -1 means that no drag picture is active.
    EXPECT_EQ(GetImageListDragState().image, -1);
    // The counter was back at 0, so cancelling undid the drag's hiding exactly once.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);
    list.SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(40, y));
    list.SendMessage(WM_RBUTTONUP, 0, At(40, y));
    // The move that starts a drag does not ask for an effect, so no "effect" entry appears between
    // the start and the drop.
    EXPECT_EQ(box.events, (std::vector<std::string>{"cancelled", "begin 2", "drop 2 right"}));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetImageListDragState().image, -1);
}

// With dragging on, a press on an item already selected takes the keys from the field that
// had them, as a press elsewhere on the list does; when that field's check raises a box
// that takes the release, the press is over and arms no drag.
TEST_F(MultiViewTest, APressOnTheSelectionTakesTheKeys) {
    // Raises a message box while it is losing the focus, but only once check is set; the first
    // half of the test uses it as a plain field.
    struct Checking : CWnd {
        bool check = false;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_KILLFOCUS && check)
                AfxMessageBox("Out of range");
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } field;
    ASSERT_TRUE(field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(450, 0, 550, 30),
                               &host, 3));
    Make(0x0002);
    box.EnableDragging(TRUE);
    for (int id : {1, 2, 3})
        box.AppendItem(id);
    CMVLBList& list = box.List();
    list.SetSel(1, TRUE);
    CRect r;
    list.GetItemRect(1, &r);
    const int y = (r.top + r.bottom) / 2;
    field.SetFocus();
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, y));
    list.SendMessage(WM_LBUTTONUP, 0, At(10, y));
    EXPECT_EQ(GetFocus(), list.m_hWnd);

    field.SetFocus();
    field.check = true;
    // Injected input passes through the message queue and needs screen coordinates, unlike the
    // messages sent straight to the list.
    POINT press{10, y};
    list.ClientToScreen(&press);
    // Runs inside the press, while the focus is still changing, so the button is already up when
    // the list gets control back. The handler refers to the local point and is replaced again
    // after the loop.
    const MessageBoxHandler before = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST&) {
        InjectMouseButton(MouseButton::Left, false, press); // let go over the box
        return IDOK;
    });
    box.events.clear();
    InjectMouseButton(MouseButton::Left, true, press);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    SetMessageBoxHandler(before);
    field.check = false;
    // The move claims a held button, so only the list's own record of the finished press can keep
    // a drag from starting.
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(40, y));
    EXPECT_EQ(GetFocus(), list.m_hWnd);
    EXPECT_TRUE(box.events.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    field.DestroyWindow();
}

// A drag of the selection, and the pointer taken away before the release (the person went
// to another program, which takes the release): the drag is cancelled, its picture gone and
// the pointer shown. A press on the selection let go of elsewhere starts no drag when the
// pointer later moves over the list with no button held.
TEST_F(MultiViewTest, ADragEndsWhenThePointerIsTakenAwayAndAMoveWithoutTheButtonStartsNone) {
    Make(0x0002);
    box.EnableDragging(TRUE);
    for (int id : {1, 2, 3})
        box.AppendItem(id);
    CMVLBList& list = box.List();
    list.SetSel(1, TRUE);
    CRect r;
    list.GetItemRect(1, &r);
    const int y = (r.top + r.bottom) / 2;
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, y));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(30, y));
    ASSERT_EQ(GetCapture(), list.m_hWnd);
    box.events.clear();
    // WM_CANCELMODE makes a window give up its capture; it must end the drag as a cancel and not
    // as a drop.
    list.SendMessage(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(box.events, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(GetImageListDragState().image, -1);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);

    box.events.clear();
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, y));
    // No button flag is set, so the list must take the press as over although it never saw the
    // release. The 30 pixels from 10 to 40 would otherwise be enough to start a drag.
    list.SendMessage(WM_MOUSEMOVE, 0, At(40, y));
    // The streamed front() is evaluated only when the check fails, and then the event list has at
    // least one entry.
    EXPECT_TRUE(box.events.empty()) << box.events.front();
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
