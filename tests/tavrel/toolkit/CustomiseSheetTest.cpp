// The Customise sheet the command list runs over a frame: which pages it shows, and what
// confirming or cancelling it does to the key store and to the tables already built.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FrameWnd.h"
#include "platform/HostSettings.h"
#include "platform/PropertySheet.h"
#include "platform/Resources.h"
#include "tavrel/CommandList.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/support/Accelerators.h"
#include "tavrel/support/DialogHost.h"

// Holds the accelerator resources the tests load by id; it must be registered before a table is
// built.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

using accelerators::Entries;
using accelerators::Entry;
using accelerators::Key;
using dialoghost::Press;
using dialoghost::ScriptedLoops;
using dialoghost::Text;

namespace {

constexpr UINT kTable = 900; // Ctrl+A gives 32771
constexpr UINT kFixed = 901;
constexpr WORD kOne = 32771;
// HasKey compares flags exactly, so this must equal the flags of the resource's entries, with no
// FNOINVERT.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

// Tells whether the table has an entry that matches in flags, key and command together; the same
// key bound to another command doesn't count.
bool HasKey(HACCEL table, BYTE flags, WORD key, WORD command) {
    for (const Entry& e : Entries(table))
        if (e == Entry{flags, key, command})
            return true;
    return false;
}

// Reads the page titles from the sheet's tab control, in tab order. It needs a live sheet window,
// so it is called from inside the scripted loop.
std::vector<std::string> Tabs(HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    std::vector<std::string> tabs;
    const int count = static_cast<int>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // A fresh, zeroed buffer for each tab; a title longer than 63 characters would be cut.
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        tabs.emplace_back(text);
    }
    return tabs;
}

class CustomiseSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
    static void TearDownTestSuite() {
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        // Drops any steps still scripted from earlier, which would otherwise run in this test's
        // sheet.
        ClearLoopScript();
        // Message boxes are recorded and answered with OK instead of waiting for a user. The
        // handler captures the fixture, so TearDown must put the former one back.
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 600, 400}));
        m_frame->ShowWindow(SW_SHOW);
        m_list.RegisterAcceleratorTable("Main", kTable, kFixed);
    }
    void TearDown() override {
        // The frame goes first, while the handler is still in place, so a box raised during its
        // destruction is recorded too.
        m_frame->DestroyWindow();
        SetMessageBoxHandler(m_before);
        // Applies to each test of the fixture: none may raise a message box.
        EXPECT_TRUE(m_boxes.empty());
    }

    // The list's custom keys: Ctrl+K in place of the first command's Ctrl+A.
    void SetCustomKey() {
        CCustomAcceleratorTable custom;
        custom.m_nTableID = kTable;
        custom.m_entries.push_back(Key(kCtrl, 'K', kOne));
        m_list.SetCustomAccelTableArray({custom});
    }

    CCommandList m_list;
    CFrameWnd* m_frame = nullptr;
    CPropertyStore m_commands1;
    CPropertyStore m_commands2;
    int m_macroChanged = 7;
    int m_showMacros = 1;
    std::vector<std::string> m_boxes;
    MessageBoxHandler m_before;
};

TEST_F(CustomiseSheet, AnUnregisteredTableShowsNothing) {
    bool shown = false;
    CPropertyStore keys;
    {
        // Should a sheet appear after all, the script cancels it, so the test fails on the flag
        // instead of hanging in a modal loop.
        ScriptedLoops loops([&](HWND sheet) {
            shown = true;
            Press(sheet, IDCANCEL);
        });
        EXPECT_FALSE(
            m_list.Configure(m_frame, 999, &keys, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_FALSE(shown);
    EXPECT_EQ(keys.GetPropertyStoreValueCount(), 0);
}

TEST_F(CustomiseSheet, TheMacroPageIsShownOnlyWithAMacroStore) {
    struct Case {
        bool macros;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {false, {"Toolbars", "Keyboard"}},
        {true, {"Toolbars", "Keyboard", "Macro Toolbar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macros);
        // The store is empty: passing one is enough to add the page, whatever it holds.
        CPropertyStore macros;
        std::string caption;
        std::vector<std::string> tabs;
        // Caption and tabs are collected while the sheet is open and compared after Configure
        // returns, when its window is gone.
        ScriptedLoops loops([&](HWND sheet) {
            caption = Text(sheet);
            tabs = Tabs(sheet);
            Press(sheet, IDCANCEL);
        });
        EXPECT_FALSE(m_list.Configure(m_frame, kTable, nullptr, c.macros ? &macros : nullptr,
                                      &m_commands1, &m_commands2, &m_macroChanged, &m_showMacros));
        EXPECT_EQ(caption, "Customise");
        EXPECT_EQ(tabs, c.tabs);
    }
}

TEST_F(CustomiseSheet, ConfirmedSavesTheKeysAndRebuildsTheBuiltTable) {
    // The result points to the list's handle rather than being the handle itself, so after a
    // rebuild the same pointer leads to the new table.
    HACCEL* built = m_list.GetAcceleratorTable(kTable);
    ASSERT_TRUE(built && *built);
    EXPECT_TRUE(HasKey(*built, kCtrl, 'A', kOne));
    SetCustomKey(); // reaches the built table only through the sheet's rebuild
    EXPECT_FALSE(HasKey(*built, kCtrl, 'K', kOne));

    CPropertyStore keys;
    // The script must exist before Configure, which doesn't return until the sheet is closed.
    ScriptedLoops loops([&](HWND sheet) { Press(sheet, IDOK); });
    EXPECT_TRUE(m_list.Configure(m_frame, kTable, &keys, nullptr, &m_commands1, &m_commands2,
                                 &m_macroChanged, &m_showMacros));

    int count = 0;
    EXPECT_TRUE(keys.GetValue("Custom Key Table Count", count));
    // One custom table was set, so the stored count is 1.
    EXPECT_EQ(count, 1);
    // The handle is read again through the pointer, as the rebuild may have replaced it.
    ASSERT_TRUE(*built);
    EXPECT_TRUE(HasKey(*built, kCtrl, 'K', kOne));
    // The custom key takes the place of the default: Ctrl+A no longer gives the command.
    EXPECT_FALSE(HasKey(*built, kCtrl, 'A', kOne));
}

TEST_F(CustomiseSheet, CancelledLeavesTheStoreAndTheBuiltTable) {
    HACCEL* built = m_list.GetAcceleratorTable(kTable);
    ASSERT_TRUE(built && *built);
    // A copy of the handle itself, to compare with what the pointer leads to afterwards.
    const HACCEL before = *built;
    // Leaves a change pending in the list, so that a rebuild on cancelling would show up as Ctrl+K
    // replacing Ctrl+A.
    SetCustomKey();

    CPropertyStore keys;
    ScriptedLoops loops([&](HWND sheet) { Press(sheet, IDCANCEL); });
    EXPECT_FALSE(m_list.Configure(m_frame, kTable, &keys, nullptr, &m_commands1, &m_commands2,
                                  &m_macroChanged, &m_showMacros));

    // Nothing at all is written, not even a table count, although the list holds a custom key.
    EXPECT_EQ(keys.GetPropertyStoreValueCount(), 0);
    EXPECT_EQ(*built, before);
    EXPECT_TRUE(HasKey(*built, kCtrl, 'A', kOne));
}

} // namespace
