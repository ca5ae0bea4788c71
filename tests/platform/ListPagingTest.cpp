// Page Down, Page Up, Home and End in the controls that show a list by rows: the list box,
// the dropped list of a combo box, the report list view and the tree view share one rule,
// whether they show one row, two or many.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/MessageQueue.h"
#include "platform/TreeView.h"

namespace {

void Pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// One kind of list, made to show a number of rows whole (and a part of one more where the
// control allows it) and driven by its own messages.
class Rows {
public:
    virtual ~Rows() = default;
    // count items in a box of shown rows.
    virtual void Make(HWND parent, int shown, int count) = 0;
    // The rows that show whole now.
    virtual int Page() = 0;
    // The first row shown at top and the focus on row at (shown).
    virtual void Place(int at, int top) = 0;
    virtual int Focused() = 0;
    virtual int Top() = 0;
    // The window that takes the keys.
    virtual HWND Keys() = 0;
    virtual void Destroy() { DestroyWindow(m_window); }

protected:
    HWND Child(HWND parent, LPCSTR className, DWORD style, int height) {
        m_window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 160,
                                   height, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(m_window, nullptr);
        return m_window;
    }
    void Height(int height) {
        SetWindowPos(m_window, nullptr, 0, 0, 160, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    int ClientHeight() const {
        RECT client{};
        GetClientRect(m_window, &client);
        return client.bottom;
    }

    HWND m_window = nullptr;
};

class ListViewRows : public Rows {
public:
    void Make(HWND parent, int shown, int count) override {
        Child(parent, WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 400);
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 100;
        column.pszText = const_cast<LPSTR>("Name");
        SendMessageA(m_window, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < count; ++i) {
            const std::string text = "row " + std::to_string(i);
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<LPSTR>(text.c_str());
            SendMessageA(m_window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        RECT row{};
        row.left = LVIR_BOUNDS;
        SendMessageA(m_window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        m_row = row.bottom - row.top;
        Height(shown * m_row + m_row / 2);
    }
    int Page() override {
        return static_cast<int>(SendMessageA(m_window, LVM_GETCOUNTPERPAGE, 0, 0));
    }
    void Place(int at, int top) override {
        const int count = static_cast<int>(SendMessageA(m_window, LVM_GETITEMCOUNT, 0, 0));
        SendMessageA(m_window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
        SendMessageA(m_window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(top), FALSE);
        LVITEMA state{};
        state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        state.state = state.stateMask;
        SendMessageA(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&state));
    }
    int Focused() override {
        return static_cast<int>(
            SendMessageA(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    int Top() override { return static_cast<int>(SendMessageA(m_window, LVM_GETTOPINDEX, 0, 0)); }
    HWND Keys() override { return m_window; }

private:
    int m_row = 0;
};

class TreeViewRows : public Rows {
public:
    void Make(HWND parent, int shown, int count) override {
        Child(parent, WC_TREEVIEWA, TVS_HASLINES | TVS_LINESATROOT, 400);
        m_items.clear();
        for (int i = 0; i < count; ++i) {
            const std::string text = "item " + std::to_string(i);
            TVINSERTSTRUCTA insert{};
            insert.hParent = TVI_ROOT;
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT;
            insert.item.pszText = const_cast<LPSTR>(text.c_str());
            m_items.push_back(reinterpret_cast<HTREEITEM>(
                SendMessageA(m_window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
        }
        RECT row{};
        std::memcpy(&row, &m_items[0], sizeof m_items[0]);
        SendMessageA(m_window, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
        m_row = row.bottom - row.top;
        Height(shown * m_row + m_row / 2);
    }
    int Page() override { return ClientHeight() / m_row; }
    void Place(int at, int top) override {
        SendMessageA(m_window, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(m_items.back()));
        SendMessageA(m_window, TVM_ENSUREVISIBLE, 0,
                     reinterpret_cast<LPARAM>(m_items[static_cast<size_t>(top)]));
        SendMessageA(m_window, TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(m_items[static_cast<size_t>(at)]));
    }
    int Focused() override { return IndexOf(TVGN_CARET); }
    int Top() override { return IndexOf(TVGN_FIRSTVISIBLE); }
    HWND Keys() override { return m_window; }

private:
    int IndexOf(UINT relation) {
        const auto item =
            reinterpret_cast<HTREEITEM>(SendMessageA(m_window, TVM_GETNEXTITEM, relation, 0));
        const auto at = std::find(m_items.begin(), m_items.end(), item);
        return at == m_items.end() ? -1 : static_cast<int>(at - m_items.begin());
    }

    std::vector<HTREEITEM> m_items;
    int m_row = 0;
};

class ListBoxRows : public Rows {
public:
    void Make(HWND parent, int shown, int count) override {
        Child(parent, WC_LISTBOXA, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 400);
        for (int i = 0; i < count; ++i)
            SendMessageA(m_window, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
        const int row = static_cast<int>(SendMessageA(m_window, LB_GETITEMHEIGHT, 0, 0));
        m_row = row;
        Height(shown * row + row / 2);
    }
    int Page() override { return ClientHeight() / m_row; }
    void Place(int at, int top) override {
        SendMessageA(m_window, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        SendMessageA(m_window, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    int Focused() override {
        const int cur = static_cast<int>(SendMessageA(m_window, LB_GETCURSEL, 0, 0));
        if (cur >= 0) {
            EXPECT_EQ(SendMessageA(m_window, LB_GETCARETINDEX, 0, 0), cur);
        }
        return cur;
    }
    int Top() override { return static_cast<int>(SendMessageA(m_window, LB_GETTOPINDEX, 0, 0)); }
    HWND Keys() override { return m_window; }

private:
    int m_row = 0;
};

// A drop-down list's rows, dropped: its keys reach the list through the combo.
class ComboRows : public Rows {
public:
    void Make(HWND parent, int shown, int count) override {
        // The field's height and the frame around the rows, from a combo dropped once.
        Child(parent, WC_COMBOBOXA, CBS_DROPDOWNLIST, 300);
        SendMessageA(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("probe"));
        RECT field{};
        GetWindowRect(m_window, &field);
        SendMessageA(m_window, CB_SHOWDROPDOWN, TRUE, 0);
        m_list = ListOf(parent);
        ASSERT_NE(m_list, nullptr);
        RECT frame{}, client{};
        GetWindowRect(m_list, &frame);
        GetClientRect(m_list, &client);
        m_row = static_cast<int>(SendMessageA(m_list, LB_GETITEMHEIGHT, 0, 0));
        const int around = (frame.bottom - frame.top) - client.bottom;
        SendMessageA(m_window, CB_SHOWDROPDOWN, FALSE, 0);
        DestroyWindow(m_window);
        Pump();

        Child(parent, WC_COMBOBOXA, CBS_DROPDOWNLIST,
              (field.bottom - field.top) + around + shown * m_row + m_row / 2);
        for (int i = 0; i < count; ++i)
            SendMessageA(m_window, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
        SendMessageA(m_window, CB_SHOWDROPDOWN, TRUE, 0);
        m_list = ListOf(parent);
        ASSERT_NE(m_list, nullptr);
    }
    int Page() override {
        RECT client{};
        GetClientRect(m_list, &client);
        return client.bottom / m_row;
    }
    void Place(int at, int top) override {
        SendMessageA(m_list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        SendMessageA(m_window, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    int Focused() override {
        EXPECT_TRUE(SendMessageA(m_window, CB_GETDROPPEDSTATE, 0, 0));
        return static_cast<int>(SendMessageA(m_window, CB_GETCURSEL, 0, 0));
    }
    int Top() override { return static_cast<int>(SendMessageA(m_list, LB_GETTOPINDEX, 0, 0)); }
    HWND Keys() override { return m_window; }
    void Destroy() override {
        SendMessageA(m_window, CB_SHOWDROPDOWN, FALSE, 0);
        Rows::Destroy();
    }

private:
    // The shown list a top-level window owns.
    static HWND ListOf(HWND top) {
        for (HWND w = GetWindow(top, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == top)
                return w;
        return nullptr;
    }

    HWND m_list = nullptr;
    int m_row = 0;
};

class ListPaging : public ::testing::Test {
protected:
    void SetUp() override {
        m_screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 500, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        Pump();
        DestroyWindow(parent);
        ReleaseCapture();
        SetFocus(nullptr);
        ClearKeyStates();
        SetScreen(m_screen);
    }

    HWND parent = nullptr;

private:
    SCREEN_SETTINGS m_screen{};
};

// From the top, the middle (at the top of the rows shown, amid them and at their foot) and the end
// of lists showing one row, two and many, of one item, two and sixty: Page Down and Page Up move at
// least one row while there is one that way, at most a page less one (one for a page of one), never
// past the ends; Home and End go to the ends; the focused row shows whole after every key.
TEST_F(ListPaging, PageKeysMoveEveryListAtLeastARowAndKeepTheFocusShown) {
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<Rows>()> make;
    };
    const Kind kinds[] = {
        {"list view", [] { return std::make_unique<ListViewRows>(); }},
        {"tree view", [] { return std::make_unique<TreeViewRows>(); }},
        {"list box", [] { return std::make_unique<ListBoxRows>(); }},
        {"drop-down list", [] { return std::make_unique<ComboRows>(); }},
    };
    for (const Kind& kind : kinds)
        for (const int shown : {1, 2, 7})
            for (const int count : {1, 2, 60}) {
                SCOPED_TRACE(std::string(kind.name) + " showing " + std::to_string(shown) + " of " +
                             std::to_string(count));
                std::unique_ptr<Rows> rows = kind.make();
                rows->Make(parent, shown, count);
                if (HasFatalFailure())
                    return;
                // A dropped list is no longer than its items.
                const int page = rows->Page();
                ASSERT_EQ(page, kind.name == std::string("drop-down list") ? std::min(shown, count)
                                                                           : shown);
                const int last = count - 1;
                const int maxTop = std::max(0, count - page);
                const int middle = count / 2;
                struct Start {
                    int at;
                    int top;
                };
                const Start starts[] = {
                    {0, 0},
                    {middle, std::min(middle, maxTop)},
                    {middle, std::clamp(middle - page / 2, 0, maxTop)},
                    {middle, std::max(0, middle - page + 1)},
                    {last, maxTop},
                };
                const int most = std::max(1, page - 1);
                for (const Start& start : starts)
                    for (const UINT key : {VK_NEXT, VK_PRIOR, VK_HOME, VK_END}) {
                        SCOPED_TRACE("key " + std::to_string(key) + " from " +
                                     std::to_string(start.at) + " with " +
                                     std::to_string(start.top) + " at the top");
                        rows->Place(start.at, start.top);
                        ASSERT_EQ(rows->Focused(), start.at);
                        ASSERT_EQ(rows->Top(), start.top);
                        SendMessageA(rows->Keys(), WM_KEYDOWN, key, 0);
                        const int to = rows->Focused();
                        const int top = rows->Top();
                        ASSERT_GE(to, 0);
                        ASSERT_LE(to, last);
                        switch (key) {
                            case VK_NEXT:
                                EXPECT_EQ(to > start.at, start.at < last) << to;
                                EXPECT_LE(to - start.at, most);
                                // Above the foot of the rows shown: to the foot.
                                if (start.at < std::min(start.top + page - 1, last)) {
                                    EXPECT_EQ(to, std::min(start.top + page - 1, last));
                                }
                                break;
                            case VK_PRIOR:
                                EXPECT_EQ(to<start.at, start.at> 0) << to;
                                EXPECT_LE(start.at - to, most);
                                // Below the first row shown: to it.
                                if (start.at > start.top) {
                                    EXPECT_EQ(to, start.top);
                                }
                                break;
                            case VK_HOME:
                                EXPECT_EQ(to, 0);
                                break;
                            default:
                                EXPECT_EQ(to, last);
                                break;
                        }
                        EXPECT_LE(top, to);
                        EXPECT_LT(to, top + page);
                        EXPECT_LE(top, maxTop);
                    }
                rows->Destroy();
                Pump();
            }
}

// With nothing focused yet, as a list comes, the keys go from its first row: Home, Up and
// Down to it, End to the last, Page Down to the foot of the rows shown (or one on, for a page
// of one) and Page Up to the first.
TEST_F(ListPaging, TheKeysFromAFreshListStartAtItsFirstRow) {
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<Rows>()> make;
    };
    const Kind kinds[] = {
        {"list view", [] { return std::make_unique<ListViewRows>(); }},
        {"tree view", [] { return std::make_unique<TreeViewRows>(); }},
        {"list box", [] { return std::make_unique<ListBoxRows>(); }},
        {"drop-down list", [] { return std::make_unique<ComboRows>(); }},
    };
    for (const Kind& kind : kinds)
        for (const int shown : {1, 7})
            for (const UINT key : {VK_HOME, VK_UP, VK_DOWN, VK_END, VK_NEXT, VK_PRIOR}) {
                SCOPED_TRACE(std::string(kind.name) + " showing " + std::to_string(shown) +
                             ", key " + std::to_string(key));
                std::unique_ptr<Rows> rows = kind.make();
                rows->Make(parent, shown, 20);
                if (HasFatalFailure())
                    return;
                ASSERT_EQ(rows->Focused(), -1);
                SendMessageA(rows->Keys(), WM_KEYDOWN, key, 0);
                const int to = rows->Focused();
                EXPECT_EQ(to, key == VK_END ? 19 : key == VK_NEXT ? std::max(1, shown - 1) : 0);
                EXPECT_LE(rows->Top(), to);
                EXPECT_LT(to, rows->Top() + shown);
                rows->Destroy();
                Pump();
            }
}

// Columns side by side page through all they show: Page Down goes to the last item of the
// last whole column shown, then on by the items shown less one; Page Up back likewise.
TEST_F(ListPaging, AListOfColumnsPagesThroughTheItemsItShows) {
    HWND list = CreateWindowExA(0, WC_LISTBOXA, "",
                                WS_CHILD | WS_VISIBLE | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, 0,
                                0, 150, 120, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    SendMessageA(list, LB_SETITEMHEIGHT, 0, 16);
    SendMessageA(list, LB_SETCOLUMNWIDTH, 60, 0);
    for (int i = 0; i < 40; ++i)
        SendMessageA(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    RECT client{};
    GetClientRect(list, &client);
    const int shown = (client.bottom / 16) * (client.right / 60);
    ASSERT_GE(shown, 4);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    auto press = [&](UINT key) {
        SendMessageA(list, WM_KEYDOWN, key, 0);
        const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        RECT item{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&item));
        EXPECT_GE(item.left, 0) << at;
        EXPECT_LE(item.right, client.right) << at;
        EXPECT_LE(item.bottom, client.bottom) << at;
        return at;
    };
    EXPECT_EQ(press(VK_NEXT), shown - 1);
    EXPECT_EQ(press(VK_NEXT), 2 * (shown - 1));
    EXPECT_EQ(press(VK_PRIOR), static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0)));
    EXPECT_EQ(press(VK_END), 39);
    EXPECT_EQ(press(VK_NEXT), 39);
    EXPECT_EQ(press(VK_HOME), 0);
    EXPECT_EQ(press(VK_PRIOR), 0);
    DestroyWindow(list);
}

} // namespace
