// The toolbar page of the "Customise" sheet and its new-toolbar dialog, run in a modal sheet
// over a frame with docking and driven with scripted steps: the dialog's lists and states,
// the duplicate-name refusal, editing that keeps every button, the page's visibility timer,
// large buttons, the choice of a new toolbar's id, Delete and Reset All, and changes that
// stay after Cancel.

#include "tavrel/CustomiseToolbars.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Docking.h"
#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "tavrel/CommandList.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/support/DialogHost.h"

// Each test puts toolbars on a frame window, runs the modal sheet over it and lets a list of steps
// act inside the modal loops: one for the sheet, one for the dialog it opened, then one for the
// sheet again. The steps drive controls by id and copy what they see into locals, most of which
// are compared after the sheet has closed. Each test has its own command and toolbar list, while
// the large-button setting and a second command list belong to the whole process. The last step of
// a script has to end the sheet, because DoModal does not return before that.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

using namespace dialoghost;

namespace {

constexpr UINT kSmall = 700; // four 16-pixel images
constexpr UINT kLarge = 701; // four 32-pixel images

// Commands of these tests, apart from those of the other toolbar tests.
constexpr UINT kOpen = 2101;
constexpr UINT kSave = 2102;
constexpr UINT kPrint = 2103;
constexpr UINT kCut = 2104;
constexpr UINT kSmallOnly = 2105; // no large image: never offered in the Command list
constexpr UINT kUnregistered = 2199;

constexpr UINT kBase = 0xE810; // the first default toolbar's id

// The page's controls.
constexpr int kToolbars = 1033;
constexpr int kToolbarButtons = 1049;
constexpr int kLargeButtons = 1035;
constexpr int kNew = 1028;
constexpr int kEdit = 1036;
constexpr int kDelete = 1026;
constexpr int kResetAll = 1042;
// The dialog's.
constexpr int kName = 1038;
constexpr int kCommandList = 1040;
constexpr int kPicture = 1044;
constexpr int kButtonList = 1046;
constexpr int kAdd = 1047;
constexpr int kRemove = 1048;
constexpr int kMoveUp = 1050;
constexpr int kMoveDown = 1051;

// The same five commands go into the process's list, the fixture's list and the fresh list of each
// id case. Their order here is not alphabetical, so the sorted order of the dialog's Command list
// can be seen. kUnregistered must stay out, since two tests need a command that no list knows.
void RegisterCommands(CCommandList& list) {
    list.RegisterCommand(kOpen, kSmall, kLarge, 0, "File!", "Open");
    list.RegisterCommand(kSave, kSmall, kLarge, 1, "File!", "Save");
    list.RegisterCommand(kPrint, kSmall, kLarge, 2, "File!", "Print");
    list.RegisterCommand(kCut, kSmall, kLarge, 3, "Edit!", "Cut");
    list.RegisterCommand(kSmallOnly, kSmall, 0, 3, "Edit!", "Small Only");
}

// A list's item data, line by line.
std::vector<UINT> Data(HWND window, int id) {
    HWND list = ::GetDlgItem(window, id);
    std::vector<UINT> data;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        data.push_back(
            static_cast<UINT>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return data;
}
// FromHandlePermanent finds only a window that already has its own CWnd object, and the downcast
// gives null for any other class. The result is then an empty vector, so a wrong control shows up
// as a failed comparison rather than a crash.
std::vector<int> Checks(HWND page) {
    auto* list =
        DYNAMIC_DOWNCAST(CCheckListBox, CWnd::FromHandlePermanent(::GetDlgItem(page, kToolbars)));
    std::vector<int> checks;
    for (int i = 0; list && i < list->GetCount(); ++i)
        checks.push_back(list->GetCheck(i));
    return checks;
}
// Types a name into the dialog's name field as the user would.
void TypeName(HWND dialog, const char* name) {
    // The EN_CHANGE notification is sent by hand and synchronously, so the dialog has dealt with
    // the new name when this returns and a test can read the state of OK on its next line.
    HWND edit = ::GetDlgItem(dialog, kName);
    ::SetWindowTextA(edit, name);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kName, EN_CHANGE),
                   reinterpret_cast<LPARAM>(edit));
}
// Adds the named command of the dialog's Command list to its button list.
void AddCommand(HWND dialog, const char* name) {
    // The line has to be chosen first: Add works on the selection and is disabled without one. The
    // added button becomes the selected line of the button list, so Move Up can follow directly.
    ChooseText(dialog, kCommandList, name);
    Press(dialog, kAdd);
}
// The commands come in toolbar order, with 0 for a separator, so a toolbar of Open, separator,
// Save reads as {kOpen, 0, kSave}.
std::vector<UINT> ButtonsOf(CIntelliToolBar* toolbar) {
    std::vector<UINT> commands;
    toolbar->GetButtonArray(commands);
    return commands;
}

// GoogleTest makes a new fixture object for each test, so m_list starts without toolbars each
// time. State that outlives the object, such as the clock, the message box handler and the button
// size, is set in SetUp and put back in TearDown.
class CustomiseToolbars : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
        // Toolbars take their buttons' images from the process's list.
        RegisterCommands(*GetCommandList());
    }
    static void TearDownTestSuite() {
        // The value from the first registration is not kept, so the same data is registered again
        // to name the module to remove. The commands added to the process's list stay there, which
        // is why their numbers must not clash with those of other tests.
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        SetVirtualClock(true, 1000);
        // The setting is static, so it is forced to small buttons here whatever an earlier test
        // left behind.
        CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
        // The handler answers at once with IDOK, so no box waits for a user in the middle of a
        // script. It captures this fixture and therefore must be replaced before the fixture is
        // destroyed.
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
        RegisterCommands(m_list);
        // A CFrameWnd deletes itself when its window is destroyed, so DestroyWindow in TearDown is
        // its only clean-up and the pointer must not be used after that.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 800, 500}));
        // Docking has to be enabled before the first toolbar is docked, since this call makes the
        // dock bars that Make and the floating calls rely on.
        frame->EnableDocking(CBRS_ALIGN_ANY);
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        frame->DestroyWindow();
        // Messages left over from the destroyed windows are handled now, while the virtual clock
        // and the box handler are still in place, so that none reaches the next test.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
        SetMessageBoxHandler(m_before);
        SetVirtualClock(false);
    }

    // A listed toolbar docked on the top of the frame.
    CIntelliToolBar* Make(UINT id, const std::vector<UINT>& commands, const char* name) {
        auto* toolbar = new CIntelliToolBar;
        // A failure is only recorded here and the function goes on, because the ASSERT macros need
        // a function that returns void.
        EXPECT_TRUE(toolbar->CreateFromData(frame, id, commands, name, nullptr));
        m_list.AddToolbar(toolbar);
        frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP);
        return toolbar;
    }

    // Runs the "Customise" sheet with the toolbar page over the steps; the sheet's result.
    INT_PTR Run(std::vector<ScriptedLoops::Step> steps) {
        CWJPropertySheet sheet("Customise", frame, 0);
        // The page below is made with new and nothing here deletes it; the mode is set before the
        // page is added.
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_CustomiseToolbars(&m_list, frame));
        // The script must exist before DoModal starts, since the steps can only run inside its
        // loop.
        ScriptedLoops loops(std::move(steps));
        const INT_PTR result = sheet.DoModal();
        // Both flags are read while the sheet object still lives. They let a test tell whether the
        // sheet noted a change even when it was left with Cancel.
        m_changed = sheet.DataChanged();
        m_cancelDisabled = sheet.CancelDisabled();
        return result;
    }

    // Runs New... with a name and commands (Command list names), OK pressed.
    INT_PTR RunNew(const char* name, std::vector<const char*> commands) {
        return Run({[](HWND sheet) { PressLater(PageOf(sheet), kNew); },
                    [=](HWND dialog) {
                        TypeName(dialog, name);
                        for (const char* command : commands)
                            AddCommand(dialog, command);
                        PressLater(dialog, IDOK);
                    },
                    [](HWND sheet) { ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0); }});
    }

    CCommandList m_list;
    CFrameWnd* frame = nullptr;
    // Texts of the boxes shown so far, in order. An empty vector proves that nothing was refused.
    std::vector<std::string> m_boxes;
    MessageBoxHandler m_before;
    // This and the next flag are filled by Run after the sheet has closed, so they mean nothing
    // inside a step.
    BOOL m_changed = FALSE;
    BOOL m_cancelDisabled = FALSE;
};

// ---- The new-toolbar dialog, through New...

TEST_F(CustomiseToolbars, NewOffersOnlyCommandsWithBothImagesAndRefusesADuplicateName) {
    // A new toolbar's id is counted from the first default toolbar's, so one must be registered.
    // The live toolbar has id 0xE830, 32 above the base, which leaves the base id itself free.
    m_list.RegisterDefaultToolbar(kBase, "Standard", {kOpen});
    Make(0xE830, {kOpen, kSave}, "Standard");
    std::vector<std::string> offered;
    // The flags start with the opposite of the expected value, here and in the other tests, so a
    // step that never ran makes the test fail instead of passing unnoticed.
    bool okAtFirst = true, okWithNameOnly = true, okWithBoth = false;
    std::vector<std::string> afterMoves;
    std::vector<UINT> dataAfterMoves;
    bool upOnFirst = true, downOnLast = true;
    std::string caption;
    bool stillOpen = false;
    HICON picture = nullptr;
    std::vector<std::string> pageLines;
    std::vector<int> pageChecks;
    int pageSelected = -1;
    std::vector<std::string> pageButtons;
    // PressLater is used for buttons that open or close a modal dialog, so that the step can
    // return before the loop changes. Press is for buttons that do their work and come back, such
    // as Add or a refused OK.
    const INT_PTR result = Run({
        [](HWND sheet) { PressLater(PageOf(sheet), kNew); },
        [&](HWND dialog) {
            caption = dialoghost::Text(dialog);
            offered = Entries(dialog, kCommandList);
            okAtFirst = Enabled(dialog, IDOK);
            // The name is already in use, yet that does not keep OK disabled later on; the clash
            // is found only when OK is pressed. For now OK is disabled because the button list is
            // empty.
            TypeName(dialog, "Standard");
            okWithNameOnly = Enabled(dialog, IDOK);
            EXPECT_FALSE(Enabled(dialog, kAdd));
            ChooseText(dialog, kCommandList, "Cut");
            picture = reinterpret_cast<HICON>(
                ::SendMessageA(::GetDlgItem(dialog, kPicture), STM_GETICON, 0, 0));
            Press(dialog, kAdd);
            // The next line of the Command list is selected: "Open" followed "Cut".
            EXPECT_EQ(Selection(dialog, kCommandList), 0);
            // The button list goes from Cut to Cut, Print, Save. Two moves up give Save, Cut,
            // Print, and moving Cut down gives Save, Print, Cut.
            AddCommand(dialog, "Print");
            AddCommand(dialog, "Save");
            okWithBoth = Enabled(dialog, IDOK);
            // Save (last) up twice, then Cut (now second) down once.
            Press(dialog, kMoveUp);
            Press(dialog, kMoveUp);
            upOnFirst = Enabled(dialog, kMoveUp);
            EXPECT_EQ(Selection(dialog, kButtonList), 0);
            Choose(dialog, kButtonList, 1);
            Press(dialog, kMoveDown);
            downOnLast = Enabled(dialog, kMoveDown);
            afterMoves = Entries(dialog, kButtonList);
            dataAfterMoves = Data(dialog, kButtonList);
            // Remove puts a button back into the Command list.
            Choose(dialog, kButtonList, 1);
            Press(dialog, kRemove);
            EXPECT_EQ(Entries(dialog, kCommandList), (std::vector<std::string>{"Open", "Print"}));
            AddCommand(dialog, "Print");
            Press(dialog, IDOK); // a live toolbar has that name: the box, and it stays open
        },
        [&](HWND dialog) {
            // This step gets the dialog a second time, with the refused name still in its field.
            // Had OK closed it, the window here would be the sheet.
            stillOpen = ItemText(dialog, kName) == "Standard";
            TypeName(dialog, "Mine");
            PressLater(dialog, IDOK);
        },
        [&](HWND sheet) {
            HWND page = PageOf(sheet);
            pageLines = Entries(page, kToolbars);
            pageChecks = Checks(page);
            pageSelected = Selection(page, kToolbars);
            pageButtons = Entries(page, kToolbarButtons);
            ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        },
    });

    EXPECT_EQ(caption, "New Toolbar");
    // Sorted by name, without "Small Only", which has no large image.
    EXPECT_EQ(offered, (std::vector<std::string>{"Cut", "Open", "Print", "Save"}));
    EXPECT_FALSE(okAtFirst);
    EXPECT_FALSE(okWithNameOnly);
    EXPECT_TRUE(okWithBoth);
    EXPECT_NE(picture, nullptr);
    EXPECT_FALSE(upOnFirst);
    EXPECT_FALSE(downOnLast);
    EXPECT_EQ(afterMoves, (std::vector<std::string>{"Save", "Print", "Cut"}));
    EXPECT_EQ(dataAfterMoves, (std::vector<UINT>{kSave, kPrint, kCut}));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"A toolbar with this name already exists"}));
    EXPECT_TRUE(stillOpen);

    // Made at once and kept after Cancel: the first default toolbar's id, floating.
    EXPECT_EQ(result, IDCANCEL);
    // The change is already made, so the sheet no longer offers Cancel. The IDCANCEL command sent
    // straight to the sheet still ends it with that result.
    EXPECT_TRUE(m_cancelDisabled);
    EXPECT_EQ(pageLines, (std::vector<std::string>{"Standard", "Mine"}));
    EXPECT_EQ(pageChecks, (std::vector<int>{1, 1}));
    EXPECT_EQ(pageSelected, 1);
    EXPECT_EQ(pageButtons, (std::vector<std::string>{"Save", "Cut", "Print"}));
    ASSERT_EQ(m_list.GetToolbarCount(), 2);
    CIntelliToolBar* made = m_list.GetToolbarByIndex(1);
    EXPECT_EQ(made->GetName(), "Mine");
    EXPECT_EQ(made->GetDlgCtrlID(), static_cast<int>(kBase));
    EXPECT_EQ(ButtonsOf(made), (std::vector<UINT>{kSave, kCut, kPrint}));
    EXPECT_TRUE(made->IsFloating());
    EXPECT_TRUE(made->IsWindowVisible());
    // A floating bar sits in a dock bar, which sits in a small frame. The position to check is
    // that of the frame, hence the parent of the dock bar's window.
    RECT floating;
    ::GetWindowRect(::GetParent(made->m_pDockBar->m_hWnd), &floating);
    EXPECT_EQ(CPoint(floating.left, floating.top), CPoint(200, 200));
}

TEST_F(CustomiseToolbars, NewTakesTheFirstFreeIdOfFiftyOneOrMakesNone) {
    struct Case {
        int taken;            // control bars on the frame from the base id up
        bool withDefault;     // a default toolbar registered
        int expectedIdOffset; // -1: no toolbar made
    };
    // The ids tried are base + 0 to base + 50. With 50 taken, offsets 0 to 49 are in use and 50 is
    // still free; with 51 taken there is none left. The last case has every id free but no default
    // toolbar, and so no base to count from.
    const Case cases[] = {
        {0, true, 0}, {3, true, 3}, {50, true, 50}, {51, true, -1}, {0, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        // A fresh list for each case keeps the toolbar counts apart. Run works on m_list only, so
        // the sheet is set up here by hand.
        CCommandList list;
        RegisterCommands(list);
        if (c.withDefault)
            list.RegisterDefaultToolbar(kBase, "Standard", {kOpen});
        // These bars are on the frame but not in the list, so the expected offsets hold only if
        // ids are looked up among the frame's control bars.
        std::vector<CToolBar*> taken;
        for (int i = 0; i < c.taken; ++i) {
            auto* bar = new CToolBar;
            // The object deletes itself when its window is destroyed, so the loop at the end of
            // the case needs no delete.
            bar->m_bAutoDelete = TRUE;
            ASSERT_TRUE(bar->Create(frame, WS_CHILD | CBRS_TOP, kBase + static_cast<UINT>(i)));
            taken.push_back(bar);
        }
        CWJPropertySheet sheet("Customise", frame, 0);
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_CustomiseToolbars(&list, frame));
        std::vector<std::string> lines;
        ScriptedLoops loops({[](HWND sheet) { PressLater(PageOf(sheet), kNew); },
                             [](HWND dialog) {
                                 TypeName(dialog, "Mine");
                                 AddCommand(dialog, "Open");
                                 PressLater(dialog, IDOK);
                             },
                             [&](HWND sheet) {
                                 lines = Entries(PageOf(sheet), kToolbars);
                                 ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
                             }});
        sheet.DoModal();
        if (c.expectedIdOffset < 0) {
            EXPECT_EQ(list.GetToolbarCount(), 0);
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(list.GetToolbarCount(), 1);
            EXPECT_EQ(list.GetToolbarByIndex(0)->GetDlgCtrlID(),
                      static_cast<int>(kBase) + c.expectedIdOffset);
            EXPECT_EQ(lines, (std::vector<std::string>{"Mine"}));
            // The new toolbar must go before the next case. The one made in the first case has the
            // base id, which the second case gives to a plain bar of its own.
            list.DestroyAllToolbars();
        }
        for (CToolBar* bar : taken)
            bar->DestroyWindow();
    }
}

// ---- Editing

TEST_F(CustomiseToolbars, EditingKeepsEveryButtonAndAppliesTheListAndName) {
    // Open twice, and a command the Command list never offers.
    CIntelliToolBar* toolbar = Make(0xE830, {kOpen, 0, kSmallOnly, kOpen, kSave}, "Standard");
    // A button whose command was never registered is put there past the command list.
    TBBUTTON stray{};
    // The call below names the base class, so it goes round CIntelliToolBar's own handling and can
    // add a command that no list holds.
    stray.idCommand = static_cast<int>(kUnregistered);
    stray.fsState = TBSTATE_ENABLED;
    toolbar->CToolBar::InsertButton(toolbar->GetButtonCount(), stray);
    Make(0xE831, {kCut}, "Other");
    // Checks the starting point: without the separator and the stray button on the toolbar, the
    // results below would prove nothing about them.
    ASSERT_EQ(ButtonsOf(toolbar),
              (std::vector<UINT>{kOpen, 0, kSmallOnly, kOpen, kSave, kUnregistered}));
    std::string caption, name;
    std::vector<std::string> buttons, offered, offeredAfterRemove;
    std::vector<UINT> data;
    std::vector<std::string> pageLines;
    int pageSelected = -1;
    Run({[](HWND sheet) {
             HWND page = PageOf(sheet);
             Choose(page, kToolbars, 0);
             PressLater(page, kEdit);
         },
         [&](HWND dialog) {
             caption = dialoghost::Text(dialog);
             name = ItemText(dialog, kName);
             // Four lines for six toolbar entries: the separator and the unregistered command get
             // none. Both Open buttons have a line of their own.
             buttons = Entries(dialog, kButtonList);
             data = Data(dialog, kButtonList);
             offered = Entries(dialog, kCommandList);
             // Without its large image the command does not go back to the Command list.
             Choose(dialog, kButtonList, 1);
             Press(dialog, kRemove);
             offeredAfterRemove = Entries(dialog, kCommandList);
             // Another toolbar's name is no obstacle when editing.
             TypeName(dialog, "Other");
             AddCommand(dialog, "Print");
             PressLater(dialog, IDOK);
         },
         [&](HWND sheet) {
             HWND page = PageOf(sheet);
             pageLines = Entries(page, kToolbars);
             pageSelected = Selection(page, kToolbars);
             ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
         }});
    EXPECT_EQ(caption, "Edit Toolbar");
    EXPECT_EQ(name, "Standard");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Open", "Small Only", "Open", "Save"}));
    EXPECT_EQ(data, (std::vector<UINT>{kOpen, kSmallOnly, kOpen, kSave}));
    // Commands already on the toolbar are not offered. Small Only is missing before and after its
    // removal, so the two lists are equal.
    EXPECT_EQ(offered, (std::vector<std::string>{"Cut", "Print"}));
    EXPECT_EQ(offeredAfterRemove, offered);
    EXPECT_TRUE(m_boxes.empty());
    // OK rebuilds the toolbar from the dialog's lines. Small Only was removed, Print was added at
    // the end, and the separator and the stray button, having no lines, are gone.
    EXPECT_EQ(ButtonsOf(toolbar), (std::vector<UINT>{kOpen, kOpen, kSave, kPrint}));
    EXPECT_EQ(toolbar->GetName(), "Other");
    // Two toolbars may end up with the same name this way; only the dialog for a new toolbar
    // refuses it.
    EXPECT_EQ(pageLines, (std::vector<std::string>{"Other", "Other"}));
    EXPECT_EQ(pageSelected, 0);
}

TEST_F(CustomiseToolbars, EditingAnUnchangedToolbarLeavesItAsItWas) {
    // Save twice and a command without a large image are the buttons that a list built from the
    // offered commands would lose. There is no separator, since OK would drop it.
    CIntelliToolBar* toolbar = Make(0xE830, {kSave, kSmallOnly, kSave, kOpen}, "Standard");
    Run({[](HWND sheet) {
             HWND page = PageOf(sheet);
             Choose(page, kToolbars, 0);
             PressLater(page, kEdit);
         },
         [](HWND dialog) {
             // Filled whole, so that OK can be pressed at once.
             EXPECT_TRUE(Enabled(dialog, IDOK));
             PressLater(dialog, IDOK);
         },
         [](HWND sheet) { ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(ButtonsOf(toolbar), (std::vector<UINT>{kSave, kSmallOnly, kSave, kOpen}));
    EXPECT_EQ(toolbar->GetName(), "Standard");
}

TEST_F(CustomiseToolbars, EditingAToolbarWithoutButtonsEndsItAndDropsTheList) {
    Make(0xE830, {}, "Empty");
    CIntelliToolBar* other = Make(0xE831, {kCut}, "Other");
    std::vector<std::string> pageLines;
    Run({[](HWND sheet) {
             HWND page = PageOf(sheet);
             Choose(page, kToolbars, 0);
             PressLater(page, kEdit);
         },
         [](HWND dialog) {
             EXPECT_EQ(ItemText(dialog, kName), "Empty");
             // OK needs at least one button, so a command has to be added before the dialog can be
             // accepted.
             AddCommand(dialog, "Open");
             PressLater(dialog, IDOK);
         },
         [&](HWND sheet) {
             pageLines = Entries(PageOf(sheet), kToolbars);
             ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
         }});
    // The toolbar is looked up by id because its object is gone. Open went nowhere: the other
    // toolbar still has Cut alone.
    EXPECT_EQ(frame->GetControlBar(0xE830), nullptr);
    ASSERT_EQ(m_list.GetToolbarCount(), 1);
    EXPECT_EQ(m_list.GetToolbarByIndex(0), other);
    EXPECT_EQ(ButtonsOf(other), (std::vector<UINT>{kCut}));
    EXPECT_EQ(pageLines, (std::vector<std::string>{"Other"}));
}

// ---- The page

TEST_F(CustomiseToolbars, TheTimerAppliesTheCheckMarksEveryQuarterSecond) {
    CIntelliToolBar* first = Make(0xE830, {kOpen}, "First");
    CIntelliToolBar* second = Make(0xE831, {kSave}, "Second");
    // The last FALSE means no delay, so the toolbar is hidden before the page reads which marks to
    // set.
    frame->ShowControlBar(second, FALSE, FALSE);
    CIntelliToolBar* floating = Make(0xE832, {kCut}, "Floating");
    frame->FloatControlBar(floating, CPoint(300, 300), CBRS_ALIGN_TOP);
    // The handle of the small frame is taken while the toolbar is visible, to be asked about its
    // visibility later.
    const HWND popup = ::GetParent(floating->m_pDockBar->m_hWnd);
    std::vector<int> checks;
    bool firstShownEarly = false, firstShownLater = true, secondShownLater = false;
    bool popupShownLater = true;
    Run({[&](HWND sheet) {
             HWND page = PageOf(sheet);
             checks = Checks(page);
             // The user turns every mark over.
             HWND list = ::GetDlgItem(page, kToolbars);
             // Space works on the selected line, so each line is selected first. The marks go from
             // 1, 0, 1 to 0, 1, 0.
             for (int i = 0; i < 3; ++i) {
                 ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                 ::SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
             }
             // One millisecond short of the 250 the timer needs, so the next step must still find
             // the first toolbar visible.
             AdvanceClock(249);
         },
         [&](HWND) {
             firstShownEarly = first->IsWindowVisible() != FALSE;
             // This completes the 250 milliseconds. The outcome is read in the following step,
             // after the loop has had the chance to deliver the timer message.
             AdvanceClock(1);
         },
         [&](HWND sheet) {
             firstShownLater = first->IsWindowVisible() != FALSE;
             secondShownLater = second->IsWindowVisible() != FALSE;
             // A floating toolbar's small frame goes out of sight with it.
             popupShownLater = ::IsWindowVisible(popup) != FALSE;
             ::SendMessageA(sheet, WM_COMMAND, IDOK, 0);
         }});
    EXPECT_EQ(checks, (std::vector<int>{1, 0, 1}));
    EXPECT_FALSE(popupShownLater);
    EXPECT_TRUE(firstShownEarly);
    EXPECT_FALSE(firstShownLater);
    EXPECT_TRUE(secondShownLater);
    // The page's timer went with its window.
    AdvanceClock(1000);
    MSG msg;
    // Four more periods have passed on the clock; emptying the queue would deliver the message of
    // a timer that still ran.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_FALSE(first->IsWindowVisible());
}

TEST_F(CustomiseToolbars, LargeButtonsSwitchEveryToolbarBothWays) {
    CIntelliToolBar* docked = Make(0xE830, {kOpen, 0, kSave}, "Docked");
    CIntelliToolBar* floating = Make(0xE831, {kPrint}, "Floating");
    frame->FloatControlBar(floating, CPoint(300, 300), CBRS_ALIGN_TOP);
    bool checkedAfter = false, checkedAgain = true;
    CSize largeDocked, largeFloating, floatingFrame;
    Run({[&](HWND sheet) {
        HWND page = PageOf(sheet);
        EXPECT_NE(::IsDlgButtonChecked(page, kLargeButtons), BST_CHECKED);
        Press(page, kLargeButtons);
        checkedAfter = ::IsDlgButtonChecked(page, kLargeButtons) == BST_CHECKED;
        EXPECT_TRUE(CIntelliToolBar::UsingLargeButtons());
        largeDocked = docked->GetButtonSize();
        largeFloating = floating->GetButtonSize();
        // Both rectangles are read after the switch and before the second press, so they belong to
        // the large buttons.
        RECT bar, popup;
        floating->GetWindowRect(&bar);
        ::GetWindowRect(::GetParent(floating->m_pDockBar->m_hWnd), &popup);
        // The floating frame grew around its bar.
        EXPECT_GE(popup.right - popup.left, bar.right - bar.left);
        EXPECT_GE(popup.bottom - popup.top, bar.bottom - bar.top);
        floatingFrame = CSize(popup.right - popup.left, popup.bottom - popup.top);
        Press(page, kLargeButtons);
        checkedAgain = ::IsDlgButtonChecked(page, kLargeButtons) == BST_CHECKED;
        ::SendMessageA(sheet, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_TRUE(checkedAfter);
    // A 32-pixel image gives a button of 48 by 46, and a 16-pixel image gives 24 by 22 after
    // switching back.
    EXPECT_EQ(largeDocked, CSize(48, 46));
    EXPECT_EQ(largeFloating, CSize(48, 46));
    EXPECT_GE(floatingFrame.cy, 46);
    EXPECT_FALSE(checkedAgain);
    EXPECT_FALSE(CIntelliToolBar::UsingLargeButtons());
    EXPECT_EQ(docked->GetButtonSize(), CSize(24, 22));
    EXPECT_EQ(ButtonsOf(docked), (std::vector<UINT>{kOpen, 0, kSave}));
    // The sheet counts as changed even though the second press restored the setting it started
    // with.
    EXPECT_TRUE(m_changed);
}

TEST_F(CustomiseToolbars, SelectionShowsTheButtonsAndDeleteEndsTheToolbar) {
    Make(0xE830, {kOpen, 0, kSave}, "First");
    CIntelliToolBar* second = Make(0xE831, {kPrint, kCut}, "Second");
    frame->FloatControlBar(second, CPoint(300, 300), CBRS_ALIGN_TOP);
    // The handle is saved now because the toolbar object may not be used once Delete has ended it.
    const HWND floating = ::GetParent(second->m_pDockBar->m_hWnd);
    Run({[&](HWND sheet) {
        HWND page = PageOf(sheet);
        // Nothing is selected when the page opens, so there is no toolbar for Edit or Delete to
        // work on. The same state returns after a deletion, as the selection does not move to the
        // remaining line.
        EXPECT_FALSE(Enabled(page, kEdit));
        EXPECT_FALSE(Enabled(page, kDelete));
        EXPECT_TRUE(Entries(page, kToolbarButtons).empty());
        Choose(page, kToolbars, 0);
        EXPECT_EQ(Entries(page, kToolbarButtons), (std::vector<std::string>{"Open", "Save"}));
        EXPECT_TRUE(Enabled(page, kEdit));
        Choose(page, kToolbars, 1);
        Press(page, kDelete);
        EXPECT_EQ(Entries(page, kToolbars), (std::vector<std::string>{"First"}));
        EXPECT_FALSE(Enabled(page, kDelete));
        EXPECT_TRUE(Entries(page, kToolbarButtons).empty());
        ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(frame->GetControlBar(0xE831), nullptr);
    EXPECT_EQ(m_list.GetToolbarCount(), 1);
    // The floating frame it leaves empty goes too.
    EXPECT_FALSE(::IsWindow(floating));
}

TEST_F(CustomiseToolbars, ResetAllDocksTheDefaultToolbarsSideBySideInRegistrationOrder) {
    m_list.RegisterDefaultToolbar(0xE810, "Standard", {kOpen, kSave});
    // One command that is not registered is enough to leave out the whole toolbar, although its
    // Open button would be valid. The toolbars after it are still made.
    m_list.RegisterDefaultToolbar(0xE811, "Broken", {kOpen, kUnregistered});
    m_list.RegisterDefaultToolbar(0xE812, "Edit", {kCut});
    m_list.RegisterDefaultToolbar(0xE813, "Print", {kPrint, 0, kPrint});
    Make(0xE830, {kOpen}, "Mine");
    std::vector<std::string> pageLines;
    ASSERT_EQ(Run({[&](HWND sheet) {
                  HWND page = PageOf(sheet);
                  Press(page, kResetAll);
                  pageLines = Entries(page, kToolbars);
                  ::SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
              }}),
              IDCANCEL);
    EXPECT_EQ(pageLines, (std::vector<std::string>{"Standard", "Edit", "Print"}));
    EXPECT_TRUE(m_changed);
    EXPECT_EQ(frame->GetControlBar(0xE830), nullptr);
    EXPECT_EQ(frame->GetControlBar(0xE811), nullptr);
    ASSERT_EQ(m_list.GetToolbarCount(), 3);
    // The top dock bar is itself a control bar of the frame, found by its fixed id.
    auto* top = DYNAMIC_DOWNCAST(CDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
    ASSERT_NE(top, nullptr);
    // One row, in registration order.
    std::vector<void*> row;
    // In a dock bar's array a null entry ends a row, and an entry may also be the mere id of a bar
    // that is not there. Such ids are skipped and the nulls kept, as they show where rows break.
    for (void* entry : top->m_arrBars)
        if (!entry || !CDockBar::IsBarId(entry))
            row.push_back(entry);
    while (!row.empty() && !row.front())
        row.erase(row.begin());
    // Three toolbars and then one null mean a single row; a wrapped row would put a null between
    // two of them.
    EXPECT_EQ(row, (std::vector<void*>{m_list.GetToolbarByIndex(0), m_list.GetToolbarByIndex(1),
                                       m_list.GetToolbarByIndex(2), nullptr}));
    CRect previous;
    for (int i = 0; i < 3; ++i) {
        CIntelliToolBar* toolbar = m_list.GetToolbarByIndex(i);
        EXPECT_FALSE(toolbar->IsFloating());
        CRect rect;
        toolbar->GetWindowRect(&rect);
        if (i > 0) {
            // The array gives the order only, so the rectangles are compared too: equal tops, and
            // no toolbar starting left of the previous one's right edge.
            EXPECT_EQ(rect.top, previous.top);
            EXPECT_GE(rect.left, previous.right);
        }
        previous = rect;
    }
}

} // namespace
