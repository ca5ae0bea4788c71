/*
 * Tests of the dialog data exchange routines against live controls. The fixture registers a dialog
 * template held in memory, creates the dialog modeless and lets a test supply the body of the
 * exchange as a lambda. Exchange stores that lambda and calls UpdateData, which comes back through
 * DoDataExchange with the direction asked for. The tests then read controls by plain window
 * messages, and bound variables and recorded message boxes directly, so that loading and saving
 * are checked apart. One dialog serves a whole test, so contents and selections carry over from
 * one exchange to the next.
 */
#include "tavrel/DataExchange.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/RangeControls.h"
#include "platform/Resources.h"
#include "tavrel/support/DialogHost.h"
#include "support/MessageBoxRecorder.h"

using dialoghost::ItemText;

namespace {

constexpr int kEdit = 100;
constexpr int kList = 101;
constexpr int kCombo = 102;
constexpr int kCheck = 103;
constexpr int kStatic = 104;
constexpr int kMultiList = 105;
constexpr int kSlider = 106;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Neither the list boxes nor the combo have a sort style, so items stay in the order they were
// added and the tests can expect fixed indices. Only kMultiList allows several selections, which
// the selected-strings test relies on.
constexpr RESOURCE_DIALOG_ITEM kItems[] = {
    {kEdit, "Edit", u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 7, 80, 12, nullptr,
     0},
    {kList, "ListBox", u"", kChild | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 0, 7, 22, 80, 40, nullptr,
     0},
    {kCombo, "ComboBox", u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 66, 80, 60, nullptr, 0},
    {kCheck, "Button", u"Flag", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 100, 7, 60, 10, nullptr,
     0},
    {kStatic, "Static", u"", kChild, 0, 100, 22, 60, 9, nullptr, 0},
    {kMultiList, "ListBox", u"", kChild | WS_TABSTOP | WS_BORDER | LBS_MULTIPLESEL, 0, 100, 34, 60,
     40, nullptr, 0},
    {kSlider, "msctls_trackbar32", u"", kChild | WS_TABSTOP, 0, 100, 78, 60, 14, nullptr, 0},
};
constexpr UINT kExchangeDialog = 9100;
constexpr RESOURCE_DIALOG kDialogs[] = {{kExchangeDialog, u"Exchange", WS_POPUP | WS_CAPTION, 0, 0,
                                         0, 170, 100, nullptr, 0, kItems, std::size(kItems)}};
// The module data points at kDialogs, and through it at kItems, so all of them have static storage
// and outlive each registration. The 1 after kDialogs is its number of entries and must grow with
// the array.
const RESOURCE_MODULE_DATA kModule = {
    "exchange-test-host", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, kDialogs, 1};

// A modeless dialog whose exchange is the test's.
class CExchangeDialog : public CDialog {
public:
    // Stays set after an exchange and holds references to locals of the test, so UpdateData must
    // not run again once those are gone.
    std::function<void(CDataExchange*)> m_exchange;

protected:
    // The check for an empty function is needed because a CDialog loads its data while it
    // initializes, before a test has set an exchange; calling an empty std::function would throw.
    void DoDataExchange(CDataExchange* pDX) override {
        if (m_exchange)
            m_exchange(pDX);
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    // The module has to be registered and added before Create, which looks the template up by its
    // id. A failed ASSERT here keeps the test body from running without a dialog.
    void SetUp() override {
        m_module = RegisterResourceModule(&kModule);
        AfxAddResourceModule(m_module);
        ASSERT_TRUE(m_dialog.Create(kExchangeDialog, nullptr));
    }
    // Undoes SetUp in reverse, so the window is gone before the module that supplied its template
    // is removed.
    void TearDown() override {
        m_dialog.DestroyWindow();
        AfxRemoveResourceModule(m_module);
    }

    HWND Item(int id) { return ::GetDlgItem(m_dialog.m_hWnd, id); }
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(Item(id), message, wParam, lParam);
    }
    // Works for list boxes and combos alike, since both take the index in wParam and the buffer in
    // lParam. The count is read once; an error answer of -1 gives an empty vector. Items must be
    // shorter than the 256 byte buffer, as no length is asked for first.
    std::vector<std::string> ListItems(int id, UINT count, UINT getText) {
        std::vector<std::string> items;
        for (LRESULT i = 0, n = Send(id, count); i < n; ++i) {
            char buffer[256] = {};
            Send(id, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            items.emplace_back(buffer);
        }
        return items;
    }
    std::vector<std::string> ListBoxItems(int id = kList) {
        return ListItems(id, LB_GETCOUNT, LB_GETTEXT);
    }
    std::vector<std::string> ComboItems() { return ListItems(kCombo, CB_GETCOUNT, CB_GETLBTEXT); }
    // Runs the exchange in one direction; FALSE when it failed.
    BOOL Exchange(BOOL save, std::function<void(CDataExchange*)> exchange) {
        m_dialog.m_exchange = std::move(exchange);
        // A failing exchange throws out of the lambda and UpdateData turns that into FALSE, so
        // statements after the failing call in the lambda do not run.
        return m_dialog.UpdateData(save);
    }

    HINSTANCE m_module = nullptr;
    CExchangeDialog m_dialog;
};

TEST_F(DataExchangeTest, ItemListsFillListBoxesWholeAndTheComboUpToAnEmptyItem) {
    struct Case {
        const char* items;
        std::vector<std::string> listBox;
        std::vector<std::string> combo;
    };
    // A newline ends an item, so a trailing one adds nothing. From "A\n\nB\n" the list box gets
    // "A", "" and "B", while the combo stops at the empty second item and keeps just "A". From
    // "\nA\n" the combo stops at once and stays empty.
    const Case cases[] = {
        {"A\nB", {"A", "B"}, {"A", "B"}},
        {"A\n\nB\n", {"A", "", "B"}, {"A"}},
        {"\nA\n", {"", "A"}, {}},
        {"", {}, {}},
    };
    // The cases share the same controls, so they also show that loading empties a control before
    // filling it: without that, the second case would still list the items of the first.
    for (const Case& c : cases) {
        CString text("A");
        int index = 0;
        ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) {
            DDX_ListBoxString(pDX, kList, c.items, text, TRUE);
            DDX_DropListCombo(pDX, kCombo, c.items, text);
        }));
        EXPECT_EQ(ListBoxItems(), c.listBox) << c.items;
        EXPECT_EQ(ComboItems(), c.combo) << c.items;
        if (c.listBox.empty()) {
            // Emptied, and no selection asked for even with select-first set.
            EXPECT_EQ(Send(kList, LB_GETCURSEL), LB_ERR);
            EXPECT_EQ(Send(kCombo, CB_GETCURSEL), CB_ERR);
        }
        ASSERT_TRUE(Exchange(
            FALSE, [&](CDataExchange* pDX) { DDX_ListBoxInt(pDX, kMultiList, c.items, index); }));
        EXPECT_EQ(ListBoxItems(kMultiList), c.listBox) << c.items;
    }
}

TEST_F(DataExchangeTest, ListBoxStringSelectsByPrefixOrTheFirstAndSavesTheSelection) {
    // The match ignores case and takes the lowest index: "be" begins both "Beta" at 1 and
    // "Betamax" at 2, and 1 is selected.
    CString value("be");
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) {
        DDX_ListBoxString(pDX, kList, "Alpha\nBeta\nBetamax\n", value, FALSE);
    }));
    EXPECT_EQ(Send(kList, LB_GETCURSEL), 1) << "the first item beginning with the value";
    // The item list passed while saving is empty, yet "Beta" is read back, so saving leaves the
    // contents of the box alone.
    ASSERT_TRUE(Exchange(
        TRUE, [&](CDataExchange* pDX) { DDX_ListBoxString(pDX, kList, "", value, FALSE); }));
    EXPECT_EQ(std::string(value), "Beta");

    // The value is now "Beta", which would select index 1; an answer of 0 can only come from the
    // select-first flag.
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) {
        DDX_ListBoxString(pDX, kList, "Alpha\nBeta\n", value, TRUE);
    }));
    EXPECT_EQ(Send(kList, LB_GETCURSEL), 0) << "select-first wins over the value";

    // An empty value is formally a prefix of every item, so this pins down that it selects nothing
    // instead of the first one.
    value.Empty();
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) {
        DDX_ListBoxString(pDX, kList, "Alpha\nBeta\n", value, FALSE);
    }));
    EXPECT_EQ(Send(kList, LB_GETCURSEL), LB_ERR);
    // A text that is not empty beforehand proves that saving wrote the empty one.
    value = "kept";
    ASSERT_TRUE(Exchange(
        TRUE, [&](CDataExchange* pDX) { DDX_ListBoxString(pDX, kList, "", value, FALSE); }));
    EXPECT_TRUE(value.IsEmpty()) << "nothing selected saves an empty text";

    int index = 1;
    ASSERT_TRUE(Exchange(
        FALSE, [&](CDataExchange* pDX) { DDX_ListBoxInt(pDX, kList, "Alpha\nBeta\n", index); }));
    EXPECT_EQ(Send(kList, LB_GETCURSEL), 1);
    // An index of -1 clears the selection. The control then answers LB_ERR, which is -1, and that
    // number reaches the variable unchanged.
    Send(kList, LB_SETCURSEL, static_cast<WPARAM>(-1));
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_ListBoxInt(pDX, kList, "", index); }));
    EXPECT_EQ(index, -1);
}

// A stored "srv" must open as "srv", not as an "srv2" listed before it, or a plain OK
// would save the other server.
TEST_F(DataExchangeTest, DropListComboPrefersTheEqualEntryToAPrefix) {
    struct Case {
        const char* value;
        LRESULT selected;
    };
    // The list is "srv2" at 0 and "srv" at 1. "srv" and "SRV" equal entry 1 apart from case and
    // win over the earlier prefix match. "sr" equals no entry and falls back to the first one it
    // begins, 0. An empty or unmatched value selects nothing.
    const Case cases[] = {{"srv", 1},  {"SRV", 1},   {"sr", 0},
                          {"srv2", 0}, {"", CB_ERR}, {"x", CB_ERR}};
    for (const Case& c : cases) {
        CString value(c.value);
        ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) {
            DDX_DropListCombo(pDX, kCombo, "srv2\nsrv\n", value);
        }));
        EXPECT_EQ(Send(kCombo, CB_GETCURSEL), c.selected) << c.value;
        CString saved("kept");
        ASSERT_TRUE(
            Exchange(TRUE, [&](CDataExchange* pDX) { DDX_DropListCombo(pDX, kCombo, "", saved); }));
        // Saving returns the entry's own text, not the value that was loaded: "SRV" comes back as
        // "srv" and "sr" as "srv2".
        EXPECT_EQ(std::string(saved), c.selected == 1   ? "srv"
                                      : c.selected == 0 ? "srv2"
                                                        : "")
            << c.value;
    }
}

TEST_F(DataExchangeTest, HexAndIntegerFieldsAcceptDigitsOnlyWithinTheirRange) {
    struct Case {
        bool hex;
        const char* text;
        bool accepted;
        unsigned long long value;
    };
    // The hex prefix is optional but must be a lower case "0x"; an empty field, or the prefix
    // alone, counts as 0. Leading zeros do not count towards the range, so a long run of them is
    // accepted. The limits are tried at the last value that fits and the first that does not:
    // FFFFFFFF against 0x100000000, and 2147483647 against 2147483648. The run of nines exceeds
    // even 64 bits, so a parser that wraps around would be caught. Signs, spaces and stray letters
    // are refused.
    const Case cases[] = {
        {true, "0x1F", true, 31},
        {true, "1f", true, 31},
        {true, "", true, 0},
        {true, "0x", true, 0},
        {true, "FFFFFFFF", true, 0xFFFFFFFFu},
        {true, "0x00000000000000000000000000000000000000ff", true, 255},
        {true, "0X1F", false, 0},
        {true, "-1", false, 0},
        {true, "0x100000000", false, 0},
        {true, "1 ", false, 0},
        {false, "", true, 0},
        {false, "2147483647", true, INT_MAX},
        {false, "0000000000000000000000000000000000000042", true, 42},
        {false, "-5", false, 0},
        {false, "+5", false, 0},
        {false, "2147483648", false, 0},
        {false, "99999999999999999999", false, 0},
        {false, "12a", false, 0},
    };
    CString illegal;
    ASSERT_TRUE(illegal.LoadString(4183));
    for (const Case& c : cases) {
        // A new recorder for each case, so the number of boxes counted below belongs to this case
        // alone.
        MessageBoxRecorder boxes;
        // No case expects 7, so finding it afterwards means the variable was not written.
        DWORD hex = 7;
        int integer = 7;
        ::SetWindowTextA(Item(kEdit), c.text);
        ::SetFocus(Item(kCheck));
        // The focus was just put on the check box, so finding it on the edit field after a refusal
        // shows that the failed exchange moved it there.
        BOOL saved = Exchange(TRUE, [&](CDataExchange* pDX) {
            if (c.hex)
                DDX_HexValue(pDX, kEdit, hex);
            else
                DDX_Integer(pDX, kEdit, integer);
        });
        EXPECT_EQ(saved, c.accepted ? TRUE : FALSE) << c.text;
        unsigned long long value = c.hex ? hex : static_cast<unsigned long long>(integer);
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_TRUE(boxes.Shown().empty()) << c.text;
        } else {
            EXPECT_EQ(value, 7u) << c.text << ": the member keeps its value";
            ASSERT_EQ(boxes.Shown().size(), 1u) << c.text;
            EXPECT_EQ(boxes.Shown()[0].text, std::string(illegal)) << c.text;
            EXPECT_EQ(boxes.Shown()[0].type, MB_OK);
            EXPECT_EQ(boxes.Shown()[0].owner, m_dialog.m_hWnd);
            EXPECT_EQ(::GetFocus(), Item(kEdit)) << c.text << ": the focus goes to the field";
        }
    }

    // Loading writes the number back in the field's own notation.
    DWORD hex = 0xBEEF;
    // Loading formats the number without the digits-only rule of saving, so a negative one is
    // written with its sign.
    int integer = -12;
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_HexValue(pDX, kEdit, hex); }));
    EXPECT_EQ(ItemText(m_dialog.m_hWnd, kEdit), "0xBEEF");
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_Integer(pDX, kEdit, integer); }));
    EXPECT_EQ(ItemText(m_dialog.m_hWnd, kEdit), "-12");
}

TEST_F(DataExchangeTest, MinMaxLengthNamesTheLimitThatWasMissed) {
    struct Case {
        const char* value;
        UINT message;
        int limit;
    };
    // Both bounds are inclusive: lengths 3 and 5 pass. Length 2 gives message 4184 with the lower
    // limit 3, and length 6 gives 4185 with the upper limit 5. A message of 0 marks a value that
    // is accepted.
    const Case cases[] = {{"ab", 4184, 3}, {"abc", 0, 0}, {"abcde", 0, 0}, {"abcdef", 4185, 5}};
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        CString value(c.value);
        BOOL saved = Exchange(TRUE, [&](CDataExchange* pDX) {
            // DDV_MinMaxLength gets no control id, so the control that a failure refers to has to
            // be prepared first.
            pDX->PrepareEditCtrl(kEdit);
            DDV_MinMaxLength(pDX, value, 3, 5);
        });
        EXPECT_EQ(saved, c.message == 0 ? TRUE : FALSE) << c.value;
        if (c.message) {
            CString format;
            ASSERT_TRUE(format.LoadString(c.message));
            CString expected;
            // The expected text is built from the same string resource with the missed limit put
            // in, so rewording the resource does not break the test.
            expected.Format(format, c.limit);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, std::string(expected));
        } else {
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
    // Loading checks nothing.
    MessageBoxRecorder boxes;
    // Length 0 is below the minimum of 3 and would fail on saving; the direction alone lets it
    // pass.
    CString empty;
    EXPECT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDV_MinMaxLength(pDX, empty, 3, 5); }));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DataExchangeTest, CheckExchangesOneBitOfAThirtyTwoOrSixtyFourBitWord) {
    // 0x8 is 1 << 3, so bit 3 is set and the box must come up checked. Saving it unchecked clears
    // that bit and leaves 0.
    DWORD narrow = 0x8;
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, narrow, 3); }));
    EXPECT_EQ(Send(kCheck, BM_GETCHECK), BST_CHECKED);
    Send(kCheck, BM_SETCHECK, BST_UNCHECKED);
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, narrow, 3); }));
    EXPECT_EQ(narrow, 0u);
    Send(kCheck, BM_SETCHECK, BST_CHECKED);
    // Bit 31 is the top bit of the 32-bit word: saving a checked box into 0 gives 1 << 31, or
    // 0x80000000.
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, narrow, 31); }));
    EXPECT_EQ(narrow, 0x80000000u);

    // Bit 40 is bit 8 of the high half; the other bits stay.
    ULONGLONG wide = 0x00000100FFFFFFFFull;
    // The high half is 0x100, so bit 40 is set among 32 set low bits. Clearing it must leave
    // 0xFFFFFFFF, which would fail if the low half were touched.
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, wide, 40); }));
    EXPECT_EQ(Send(kCheck, BM_GETCHECK), BST_CHECKED);
    Send(kCheck, BM_SETCHECK, BST_UNCHECKED);
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, wide, 40); }));
    EXPECT_EQ(wide, 0x00000000FFFFFFFFull);
    Send(kCheck, BM_SETCHECK, BST_CHECKED);
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, wide, 63); }));
    EXPECT_EQ(wide, 0x80000000FFFFFFFFull);
    wide = 0;
    // The box is still checked from the step before. Bit 8 must give 0x100; had it gone to the
    // high half, the result would be bit 40 instead.
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Check(pDX, kCheck, wide, 8); }));
    EXPECT_EQ(wide, 0x100ull) << "bits below 32 are the low half's";
}

TEST_F(DataExchangeTest, SliderStaticAndListBoxArrayMoveTheirValues) {
    // The range comes first because a trackbar keeps its position within it; 42 and 17 both lie
    // inside 0 to 100.
    Send(kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    int position = 42;
    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_Slider(pDX, kSlider, position); }));
    EXPECT_EQ(Send(kSlider, TBM_GETPOS), 42);
    Send(kSlider, TBM_SETPOS, TRUE, 17);
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Slider(pDX, kSlider, position); }));
    EXPECT_EQ(position, 17);

    ASSERT_TRUE(Exchange(FALSE, [&](CDataExchange* pDX) { DDX_Static(pDX, kStatic, -305); }));
    EXPECT_EQ(ItemText(m_dialog.m_hWnd, kStatic), "-305");
    ::SetWindowTextA(Item(kStatic), "untouched");
    // DDX_Static takes the number by value here, so saving has nothing to store into, and it must
    // not rewrite the control's text either.
    ASSERT_TRUE(Exchange(TRUE, [&](CDataExchange* pDX) { DDX_Static(pDX, kStatic, 1); }));
    EXPECT_EQ(ItemText(m_dialog.m_hWnd, kStatic), "untouched");

    CListBox listBox;
    CStringArray strings;
    strings.Add("one");
    strings.Add("");
    strings.Add("three");
    // This item is missing from the expected contents below, which shows that loading replaces
    // what the box held.
    Send(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    ASSERT_TRUE(Exchange(
        FALSE, [&](CDataExchange* pDX) { DDX_ListBoxArray(pDX, kList, listBox, strings); }));
    // The exchange also ties the CListBox to the control, as the equal handles show.
    EXPECT_EQ(listBox.m_hWnd, Item(kList));
    EXPECT_EQ(ListBoxItems(), (std::vector<std::string>{"one", "", "three"}));
    // Added to the control behind the array's back, so a size of 4 proves that saving rereads the
    // control.
    Send(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("four"));
    ASSERT_TRUE(Exchange(
        TRUE, [&](CDataExchange* pDX) { DDX_ListBoxArray(pDX, kList, listBox, strings); }));
    ASSERT_EQ(strings.GetSize(), 4);
    EXPECT_EQ(std::string(strings[3]), "four");
    // The window belongs to the dialog and outlives this local object, so the two are separated
    // before the object goes out of scope.
    listBox.UnsubclassWindow();
}

TEST_F(DataExchangeTest, SelectedStringsOfAMultipleSelectionBoxOnly) {
    for (const char* item : {"a", "b", "c", "d"}) {
        Send(kMultiList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        Send(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // Selected from the bottom up, 3 before 1, while the result is "b" then "d": the strings come
    // in list order, not in the order of selection.
    Send(kMultiList, LB_SETSEL, TRUE, 3);
    Send(kMultiList, LB_SETSEL, TRUE, 1);
    CListBox multi;
    ASSERT_TRUE(multi.Attach(Item(kMultiList)));
    CStringArray strings;
    // Must be gone afterwards, since the function empties the array before it fills it.
    strings.Add("stale");
    GetListBoxSelectedStrings(multi, strings);
    ASSERT_EQ(strings.GetSize(), 2);
    EXPECT_EQ(std::string(strings[0]), "b");
    EXPECT_EQ(std::string(strings[1]), "d");
    // Detaching keeps the destructor of the local wrapper from destroying a control that the
    // dialog owns.
    multi.Detach();

    // A single-selection box answers no selection count: the array stays empty.
    CListBox single;
    ASSERT_TRUE(single.Attach(Item(kList)));
    // Item "c" is selected here, and the array still holds "b" and "d" from above, so a size of 0
    // shows both that the selection is not reported and that the old strings are cleared.
    Send(kList, LB_SETCURSEL, 2);
    GetListBoxSelectedStrings(single, strings);
    EXPECT_EQ(strings.GetSize(), 0);
    single.Detach();
}

} // namespace
