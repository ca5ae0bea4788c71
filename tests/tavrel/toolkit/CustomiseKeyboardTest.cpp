// The keyboard page of the Customise sheet, driven inside a modal sheet by scripted steps:
// the lists it fills, the typed key checked on the virtual clock against the location's
// custom and default keys and the splitter's global ones, the hot-key field's own keys,
// Assign, Remove and Reset All, and what confirming or cancelling hands back.

#include "tavrel/CustomiseKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "tavrel/KeyNames.h"
#include "tavrel/support/Accelerators.h"
#include "tavrel/support/DialogHost.h"

extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

using accelerators::Entries;
using accelerators::Key;
using dialoghost::Enabled;
using dialoghost::ItemText;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::ScriptedLoops;

namespace {

constexpr UINT kMain = 920;
constexpr UINT kSplitter = 921;
constexpr UINT kEmpty = 922; // no accelerator resource

constexpr WORD kCut = 33001;     // Edit, Ctrl+X
constexpr WORD kCopy = 33002;    // Edit, Ctrl+C
constexpr WORD kPaste = 33003;   // Edit, Ctrl+V and Shift+Insert
constexpr WORD kZoom = 33010;    // View, F6
constexpr WORD kSplit = 33030;   // Window, in the splitter's table
constexpr WORD kUnsplit = 33031; // Window, in the splitter's table

constexpr int kLocation = 1033;
constexpr int kCategory = 1032;
constexpr int kCommands = 1034;
constexpr int kAssignedKeys = 1035;
constexpr int kDescription = 1059;
constexpr int kHotKey = 1023;
constexpr int kAssignedTo = 1045;
constexpr int kClearKey = 1024;
constexpr int kAssign = 1040;
constexpr int kRemove = 1041;
constexpr int kResetAll = 1042;

constexpr BYTE kCtrl = FVIRTKEY | FNOINVERT | FCONTROL;
constexpr BYTE kShift = FVIRTKEY | FNOINVERT | FSHIFT;
constexpr WORD kF6 = 0x75, kF7 = 0x76, kF8 = 0x77, kInsert = 0x2D, kDelete = 0x2E;

const WCHAR kCutText[] = u"Cut the selection\nCut";
const RESOURCE_STRING kStrings[] = {{kCut, kCutText}};
const RESOURCE_MODULE_DATA kHostStrings{"customise-keyboard-test-strings", kStrings, 1};

std::string Name(const ACCEL& a) {
    return std::string(GetAcceleratorKeyName(a));
}

// The page's lists and combo boxes, told apart by their ids.
bool IsCombo(int id) {
    return id == kLocation || id == kCategory;
}

std::vector<std::string> Lines(HWND page, int id) {
    return dialoghost::Entries(page, id, IsCombo(id));
}

std::string Selected(HWND page, int id) {
    const int at = dialoghost::Selection(page, id, IsCombo(id));
    if (at < 0)
        return "<none>";
    return Lines(page, id)[static_cast<size_t>(at)];
}

// Picks a line by its text as the user would, telling the page.
void Choose(HWND page, int id, const char* text) {
    dialoghost::ChooseText(page, id, text, IsCombo(id));
}

WORD HotKey(HWND page) {
    return static_cast<WORD>(::SendMessageA(::GetDlgItem(page, kHotKey), HKM_GETHOTKEY, 0, 0));
}

void SetHotKey(HWND page, WORD key, BYTE modifiers) {
    ::SendMessageA(::GetDlgItem(page, kHotKey), HKM_SETHOTKEY,
                   static_cast<WPARAM>(key | modifiers << 8), 0);
}

// Moves the virtual clock on and handles the timer messages that fell due.
void Advance(DWORD milliseconds) {
    AdvanceClock(milliseconds);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ::DispatchMessageA(&msg);
}

// Types a key into the field and lets the page's timer read it: first an empty field, so
// the key differs from the one the timer last saw whatever the test before left.
void Type(HWND page, WORD key, BYTE modifiers) {
    SetHotKey(page, 0, 0);
    Advance(250);
    SetHotKey(page, key, modifiers);
    Advance(250);
}

class CustomiseKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
        AfxAddResourceModule(RegisterResourceModule(&kHostStrings));
    }
    static void TearDownTestSuite() {
        AfxRemoveResourceModule(RegisterResourceModule(&kHostStrings));
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }

    void SetUp() override {
        SetVirtualClock(true, 0);
        m_list.RegisterCommand(kCut, 700, 701, 0, "Edit!Clipboard", "Cut");
        m_list.RegisterCommand(kCopy, 700, 701, 1, "Edit!Clipboard", "Copy");
        m_list.RegisterCommand(kPaste, 700, 701, 2, "Edit!", "Paste");
        m_list.RegisterCommand(kZoom, 700, 701, 3, "View!", "Zoom");
        m_list.RegisterCommand(kSplit, 0, 0, 0, "Window!", "Split");
        m_list.RegisterCommand(kUnsplit, 0, 0, 0, "Window!", "Unsplit");
        m_list.RegisterAcceleratorTable("Main", kMain, 0);
        m_list.RegisterAcceleratorTable("Splitter Mode Global", kSplitter, 0);
        m_list.RegisterAcceleratorTable("Empty", kEmpty, 0);
    }
    void TearDown() override {
        for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyState(key, 0);
        SetVirtualClock(false);
    }

    void SetCustom(const std::vector<CCustomAcceleratorTable>& tables) {
        m_list.SetCustomAccelTableArray(tables);
    }
    std::vector<CCustomAcceleratorTable> Custom() const {
        std::vector<CCustomAcceleratorTable> tables;
        m_list.GetCustomAccelTableArray(tables);
        return tables;
    }

    // Runs the sheet with the keyboard page; each step gets the page's window.
    INT_PTR Run(std::vector<std::function<void(HWND page)>> steps) {
        CWJPropertySheet sheet("Customise", nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_CustomiseKeyboard(&m_list, "Main"));
        std::vector<ScriptedLoops::Step> wrapped;
        for (auto& step : steps)
            wrapped.push_back([step](HWND sheetWindow) { step(PageOf(sheetWindow)); });
        ScriptedLoops loops(std::move(wrapped));
        return sheet.DoModal();
    }

    CCommandList m_list;
};

CCustomAcceleratorTable Table(UINT id, std::vector<ACCEL> entries) {
    CCustomAcceleratorTable table;
    table.m_nTableID = id;
    table.m_entries = std::move(entries);
    return table;
}

TEST_F(CustomiseKeyboard, TheListsFollowLocationCategoryAndCommand) {
    EXPECT_EQ(Run({[&](HWND page) {
                  // The first location alphabetically, whatever Configure named; it has no
                  // default keys.
                  EXPECT_EQ(Lines(page, kLocation),
                            (std::vector<std::string>{"Empty", "Main", "Splitter Mode Global"}));
                  EXPECT_EQ(Selected(page, kLocation), "Empty");
                  EXPECT_EQ(Lines(page, kCategory), std::vector<std::string>{"All Commands"});
                  EXPECT_EQ(Selected(page, kCategory), "All Commands");
                  EXPECT_TRUE(Lines(page, kCommands).empty());
                  EXPECT_FALSE(Enabled(page, kHotKey));

                  // Categories of registered commands only, sorted once each; a command is
                  // listed once per default key.
                  Choose(page, kLocation, "Main");
                  EXPECT_EQ(Lines(page, kCategory),
                            (std::vector<std::string>{"Edit", "View", "All Commands"}));
                  EXPECT_EQ(Selected(page, kCategory), "Edit");
                  EXPECT_EQ(Lines(page, kCommands),
                            (std::vector<std::string>{"Copy", "Cut", "Paste", "Paste"}));
                  Choose(page, kCategory, "All Commands");
                  EXPECT_EQ(Lines(page, kCommands),
                            (std::vector<std::string>{"Copy", "Cut", "Paste", "Paste", "Zoom"}));

                  // A command shows its last default key and its description.
                  Choose(page, kCommands, "Paste");
                  EXPECT_EQ(Lines(page, kAssignedKeys),
                            std::vector<std::string>{Name(Key(kShift, kInsert, kPaste))});
                  EXPECT_EQ(ItemText(page, kDescription), "");
                  EXPECT_TRUE(Enabled(page, kHotKey));
                  EXPECT_FALSE(Enabled(page, kRemove));
                  Choose(page, kCommands, "Cut");
                  EXPECT_EQ(Lines(page, kAssignedKeys),
                            std::vector<std::string>{Name(Key(kCtrl, 'X', kCut))});
                  EXPECT_EQ(ItemText(page, kDescription), "Cut the selection");
                  EXPECT_FALSE(Enabled(page, kAssign));
                  EXPECT_FALSE(Enabled(page, kClearKey));
                  Press(::GetParent(page), IDCANCEL);
              }}),
              IDCANCEL);
}

TEST_F(CustomiseKeyboard, ATypedKeyIsCheckedByTheThreeRulesInTheirOrder) {
    // Copy's keys are customised (Ctrl+K), so its default Ctrl+C is free; Unsplit (another
    // category) has the custom Ctrl+J here, so the splitter's Ctrl+F8 for it is free.
    SetCustom({Table(kMain, {Key(kCtrl, 'K', kCopy), Key(kCtrl, 'J', kUnsplit)})});
    const std::string unassigned = "{Unassigned}";
    struct Case {
        WORD key;
        BYTE modifiers;
        std::string text;
    } cases[] = {
        // A custom key of the same category, before the splitter's Ctrl+K.
        {'K', HOTKEYF_CONTROL, "Edit - Copy"},
        // A custom key of another category does not count.
        {'J', HOTKEYF_CONTROL, unassigned},
        // A default key whose command was given other keys is free.
        {'C', HOTKEYF_CONTROL, unassigned},
        // A default key, before the splitter's Ctrl+V.
        {'V', HOTKEYF_CONTROL, "Edit - Paste"},
        {kInsert, HOTKEYF_SHIFT, "Edit - Paste"},
        {kF6, 0, "View - Zoom"},
        // The splitter's global keys.
        {kF7, HOTKEYF_CONTROL, "Splitter Mode Global - Window - Split"},
        {kF8, HOTKEYF_CONTROL, unassigned},
        // Modifiers count: Shift+Ctrl+V is no key of anyone's.
        {'V', HOTKEYF_CONTROL | HOTKEYF_SHIFT, unassigned},
    };
    Run({[&](HWND page) {
        Choose(page, kLocation, "Main");
        Choose(page, kCommands, "Cut");
        for (const Case& c : cases) {
            Type(page, c.key, c.modifiers);
            EXPECT_EQ(ItemText(page, kAssignedTo), c.text) << c.key << " " << int(c.modifiers);
            EXPECT_EQ(Enabled(page, kAssign), c.text == unassigned) << c.key;
            EXPECT_TRUE(Enabled(page, kClearKey));
        }
        // Clear Key empties the field; Assign goes with it.
        Press(page, kClearKey);
        EXPECT_EQ(HotKey(page), 0);
        Advance(250);
        EXPECT_FALSE(Enabled(page, kAssign));
        EXPECT_FALSE(Enabled(page, kClearKey));
        Press(::GetParent(page), IDCANCEL);
    }});
}

TEST_F(CustomiseKeyboard, TheTimerReadsTheFieldEvery250MillisecondsOfTheVirtualClock) {
    Run({[&](HWND page) {
        Choose(page, kLocation, "Main");
        Choose(page, kCommands, "Cut");
        // The page was made at 0: its timer falls due at 250, 500 ...
        Advance(250);
        SetHotKey(page, 'V', HOTKEYF_CONTROL);
        Advance(249);
        EXPECT_EQ(ItemText(page, kAssignedTo), "");
        Advance(1);
        EXPECT_EQ(ItemText(page, kAssignedTo), "Edit - Paste");
        SetHotKey(page, 'Q', HOTKEYF_CONTROL);
        Advance(249);
        EXPECT_EQ(ItemText(page, kAssignedTo), "Edit - Paste");
        Advance(1);
        EXPECT_EQ(ItemText(page, kAssignedTo), "{Unassigned}");
        Press(::GetParent(page), IDCANCEL);
    }});
}

TEST_F(CustomiseKeyboard, TheFieldTakesTabEnterEscapeAndDeleteWithTheirModifiersAndKeepsFocus) {
    struct Case {
        int key;
        BYTE held;
    } cases[] = {
        {VK_TAB, 0},
        {VK_TAB, HOTKEYF_SHIFT},
        {VK_RETURN, HOTKEYF_CONTROL},
        {VK_ESCAPE, 0},
        {VK_ESCAPE, HOTKEYF_SHIFT | HOTKEYF_CONTROL},
        {kDelete, HOTKEYF_ALT},
        {kDelete, 0},
        {VK_BACK, 0},
        {' ', HOTKEYF_CONTROL},
        // Any other key is the standard field's.
        {'A', HOTKEYF_CONTROL},
    };
    auto hold = [](BYTE held) {
        SetKeyState(VK_SHIFT, (held & HOTKEYF_SHIFT) ? SHORT(0x8000) : SHORT(0));
        SetKeyState(VK_CONTROL, (held & HOTKEYF_CONTROL) ? SHORT(0x8000) : SHORT(0));
        SetKeyState(VK_MENU, (held & HOTKEYF_ALT) ? SHORT(0x8000) : SHORT(0));
    };
    std::vector<std::function<void(HWND)>> steps;
    HWND field = nullptr;
    size_t checked = 0;
    steps.push_back([&](HWND page) {
        Choose(page, kLocation, "Main");
        Choose(page, kCommands, "Cut");
        field = ::GetDlgItem(page, kHotKey);
        ::SetFocus(field);
        ASSERT_EQ(::GetFocus(), field);
    });
    for (const Case& c : cases) {
        // The key goes through the sheet's modal loop, dialog manager included.
        steps.push_back([&, c](HWND) {
            hold(c.held);
            InjectKey(c.key, true);
            InjectKey(c.key, false);
        });
        steps.push_back([&, c](HWND page) {
            ++checked;
            hold(0);
            EXPECT_EQ(HotKey(page), static_cast<WORD>(c.key | c.held << 8))
                << c.key << " " << int(c.held);
            EXPECT_EQ(::GetFocus(), field) << c.key;
        });
    }
    steps.push_back([&](HWND page) { Press(::GetParent(page), IDOK); });
    // Neither Enter nor Escape ended the sheet: the last step's OK did.
    EXPECT_EQ(Run(std::move(steps)), IDOK);
    EXPECT_EQ(checked, std::size(cases));
}

TEST_F(CustomiseKeyboard, AssignCopiesTheDefaultKeysFirstAndConfirmingHandsTheCopyBack) {
    // The second table of the location is the one the builder takes, so the one edited.
    SetCustom({Table(kEmpty, {Key(kCtrl, 'E', kCut)}), Table(kMain, {}), Table(kMain, {})});
    const ACCEL d1 = Key(kCtrl, 'V', kPaste), d2 = Key(kShift, kInsert, kPaste),
                k = Key(kCtrl, 'Q', kPaste);
    EXPECT_EQ(Run({[&](HWND page) {
                  Choose(page, kLocation, "Main");
                  Choose(page, kCommands, "Paste");
                  Type(page, 'Q', HOTKEYF_CONTROL);
                  ASSERT_TRUE(Enabled(page, kAssign));
                  Press(page, kAssign);
                  // The custom keys, latest first; the last one selected and removable.
                  EXPECT_EQ(Lines(page, kAssignedKeys),
                            (std::vector<std::string>{Name(k), Name(d1), Name(d2)}));
                  EXPECT_EQ(Selected(page, kAssignedKeys), Name(d2));
                  EXPECT_TRUE(Enabled(page, kRemove));
                  EXPECT_EQ(HotKey(page), 0);
                  // Now the key is Paste's own.
                  Type(page, 'Q', HOTKEYF_CONTROL);
                  EXPECT_EQ(ItemText(page, kAssignedTo), "Edit - Paste");
                  Press(::GetParent(page), IDOK);
              }}),
              IDOK);
    const auto custom = Custom();
    ASSERT_EQ(custom.size(), 3u);
    EXPECT_EQ(Entries(custom[0].m_entries), Entries({Key(kCtrl, 'E', kCut)}));
    EXPECT_TRUE(custom[1].m_entries.empty());
    EXPECT_EQ(custom[2].m_nTableID, kMain);
    EXPECT_EQ(Entries(custom[2].m_entries), Entries({d2, d1, k}));
    // The built table gives the command its old keys and the new one, and no other.
    HACCEL* built = m_list.GetAcceleratorTable(kMain);
    ASSERT_TRUE(built && *built);
    std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(*built, nullptr, 0)));
    CopyAcceleratorTableA(*built, keys.data(), static_cast<int>(keys.size()));
    std::vector<std::string> paste;
    for (const ACCEL& a : keys)
        if (a.cmd == kPaste && std::find(paste.begin(), paste.end(), Name(a)) == paste.end())
            paste.push_back(Name(a));
    std::sort(paste.begin(), paste.end());
    std::vector<std::string> expected{Name(d1), Name(d2), Name(k)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paste, expected);
}

TEST_F(CustomiseKeyboard, RemovingTheLastCustomKeyBringsTheDefaultBackAndCancelKeepsTheList) {
    const ACCEL d = Key(kCtrl, 'X', kCut), k = Key(kCtrl, 'Q', kCut);
    EXPECT_EQ(
        Run({[&](HWND page) {
            Choose(page, kLocation, "Main");
            Choose(page, kCommands, "Cut");
            Type(page, 'Q', HOTKEYF_CONTROL);
            Press(page, kAssign);
            ASSERT_EQ(Lines(page, kAssignedKeys), (std::vector<std::string>{Name(k), Name(d)}));
            // Removes the selected key (the last line), then the other.
            Press(page, kRemove);
            EXPECT_EQ(Lines(page, kAssignedKeys), std::vector<std::string>{Name(k)});
            EXPECT_EQ(Selected(page, kAssignedKeys), Name(k));
            Press(page, kRemove);
            // Back to the default key, which is no custom key to remove.
            EXPECT_EQ(Lines(page, kAssignedKeys), std::vector<std::string>{Name(d)});
            ::SendMessageA(::GetDlgItem(page, kAssignedKeys), LB_SETCURSEL, 0, 0);
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kAssignedKeys, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page, kAssignedKeys)));
            EXPECT_FALSE(Enabled(page, kRemove));
            // And its default key is in use again.
            Type(page, 'X', HOTKEYF_CONTROL);
            EXPECT_EQ(ItemText(page, kAssignedTo), "Edit - Cut");
            // Something left changed, then cancelled.
            Type(page, 'Q', HOTKEYF_CONTROL);
            Press(page, kAssign);
            Press(::GetParent(page), IDCANCEL);
        }}),
        IDCANCEL);
    EXPECT_TRUE(Custom().empty());
}

TEST_F(CustomiseKeyboard, ResetAllEmptiesTheTablesOfEveryLocation) {
    SetCustom({Table(kMain, {Key(kCtrl, 'K', kCopy)}), Table(kEmpty, {Key(kCtrl, 'E', kCut)})});
    EXPECT_EQ(Run({[&](HWND page) {
                  Choose(page, kLocation, "Main");
                  Choose(page, kCommands, "Copy");
                  EXPECT_EQ(Lines(page, kAssignedKeys),
                            std::vector<std::string>{Name(Key(kCtrl, 'K', kCopy))});
                  Press(page, kResetAll);
                  EXPECT_EQ(Lines(page, kAssignedKeys),
                            std::vector<std::string>{Name(Key(kCtrl, 'C', kCopy))});
                  Press(::GetParent(page), IDOK);
              }}),
              IDOK);
    const auto custom = Custom();
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[0].m_nTableID, kMain);
    EXPECT_TRUE(custom[0].m_entries.empty());
    EXPECT_EQ(custom[1].m_nTableID, kEmpty);
    EXPECT_TRUE(custom[1].m_entries.empty());
}

} // namespace
