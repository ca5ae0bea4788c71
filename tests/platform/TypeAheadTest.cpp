// Letters typed in a list pick an item by the beginning of its text, alike in the list box,
// the drop-down list, the list view and the tree view.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/TreeView.h"

namespace {

// One kind of list: how it is made, filled and asked which item is selected (-1: none).
struct Kind {
    const char* name;
    std::function<HWND(HWND parent)> make;
    std::function<void(HWND, const char*)> add;
    std::function<int(HWND)> selected;
};

HWND Child(HWND parent, const char* className, DWORD style) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 150, parent,
                           nullptr, nullptr, nullptr);
}

const Kind kKinds[] = {
    {"list box", [](HWND parent) { return Child(parent, WC_LISTBOXA, LBS_NOTIFY); },
     [](HWND list, const char* text) {
         SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
     },
     [](HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }},
    {"drop-down list", [](HWND parent) { return Child(parent, WC_COMBOBOXA, CBS_DROPDOWNLIST); },
     [](HWND combo, const char* text) {
         SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
     },
     [](HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }},
    {"list view",
     [](HWND parent) {
         HWND list = Child(parent, WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL);
         LVCOLUMNA column{LVCF_WIDTH, 0, 150, nullptr, 0, 0};
         SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
         return list;
     },
     [](HWND list, const char* text) {
         LVITEMA item{};
         item.mask = LVIF_TEXT;
         item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
         item.pszText = const_cast<LPSTR>(text);
         SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
     },
     [](HWND list) {
         return static_cast<int>(
             SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
     }},
    {"tree view", [](HWND parent) { return Child(parent, WC_TREEVIEWA, 0); },
     [](HWND tree, const char* text) {
         TVINSERTSTRUCTA insert{};
         insert.hParent = TVI_ROOT;
         insert.hInsertAfter = TVI_LAST;
         insert.item.mask = TVIF_TEXT;
         insert.item.pszText = const_cast<LPSTR>(text);
         SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
     },
     [](HWND tree) {
         auto next = [&](UINT relation, HTREEITEM from) {
             return reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
         };
         const HTREEITEM caret = next(TVGN_CARET, nullptr);
         int index = 0;
         for (HTREEITEM item = next(TVGN_ROOT, nullptr); item; item = next(TVGN_NEXT, item)) {
             if (item == caret)
                 return index;
             ++index;
         }
         return -1;
     }},
};

class TypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        SetVirtualClock(true, 1000);
        codePage = GetACP();
        parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        SetVirtualClock(false);
        SetAnsiCodePage(codePage);
    }
    UINT codePage = 0;
    HWND parent = nullptr;
};

// What a person types, each entry after a pause or quickly after the one before, and the
// item selected after it.
struct Typed {
    bool pause;
    std::string bytes;
    int selected;
};

void Walk(HWND list, const Kind& kind, const std::vector<Typed>& steps) {
    for (const Typed& step : steps) {
        AdvanceClock(step.pause ? 1500 : 300);
        for (char byte : step.bytes)
            SendMessageA(list, WM_CHAR, static_cast<unsigned char>(byte), 0);
        EXPECT_EQ(kind.selected(list), step.selected) << kind.name << ": \"" << step.bytes << '"';
    }
}

// The items are in the order added (the list box and the combo sort nothing here); "\xC9lan"
// begins with a capital E acute in the ANSI code page.
TEST_F(TypeAheadTest, EveryListPicksTheNextItemBeginningWithTheLettersTyped) {
    ASSERT_TRUE(SetAnsiCodePage(1252));
    const std::vector<Typed> steps = {
        {true, "a", 0},      // nothing selected: the first item may match
        {false, "a", 2},     // the same letter again steps on to the next that begins with it
        {false, "a", 3},     // ...
        {true, "a", 0},      // a pause: a letter alone starts after the item selected
        {false, "p", 0},     // letters quickly after start at it
        {false, "r", 3},     // "apr"
        {true, "B", 1},      // case does not count
        {false, "z", 1},     // nothing begins with "bz": the selection stays
        {true, "\xE9", 5},   // nor the case of a letter past ASCII
        {true, " ", 5},      // a space begins nothing
        {true, "\tc", 4},    // a control character is no letter
        {false, "herry", 4}, // "cherry"
    };
    for (const Kind& kind : kKinds) {
        HWND list = kind.make(parent);
        ASSERT_NE(list, nullptr) << kind.name;
        for (const char* text : {"apple", "Banana", "avocado", "apricot", "cherry", "\xC9lan"})
            kind.add(list, text);
        SetFocus(list);
        EXPECT_EQ(kind.selected(list), -1) << kind.name;
        Walk(list, kind, steps);
        DestroyWindow(list);
    }
}

// A character of several bytes is sought once it is whole.
TEST_F(TypeAheadTest, ACharacterOfSeveralBytesIsSoughtWhenWhole) {
    ASSERT_TRUE(SetAnsiCodePage(CP_UTF8));
    const std::vector<Typed> steps = {
        {true, "\xC3", -1}, // half of e acute: nothing yet
        {false, "\xA9", 1}, // whole: it matches the capital
        {false, "t", 2},    // "\xC3\xA9t"
        {true, "\xD0", 2},  // half of a Cyrillic letter after a pause: nothing yet
        {false, "\x96", 0}, // its second half
    };
    for (const Kind& kind : kKinds) {
        HWND list = kind.make(parent);
        ASSERT_NE(list, nullptr) << kind.name;
        for (const char* text : {"\xD0\x96\xD1\x83\xD0\xBA", "\xC3\x89lan", "\xC3\xA9t\xC3\xA9"})
            kind.add(list, text);
        SetFocus(list);
        Walk(list, kind, steps);
        DestroyWindow(list);
    }
}

} // namespace
