// Command toolbars on a frame: buttons from registered commands, their sizes and images,
// the process-wide large-button switch, and the command list's live toolbars.

#include <gtest/gtest.h>

#include <vector>

#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "tavrel/CommandList.h"
#include "tavrel/IntelliToolBar.h"

// Test bitmap data defined outside this file. Suite setup registers it as a resource module before
// any command is registered, so that the bitmap ids below can be found.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

namespace {

constexpr UINT kSmall = 700;   // 64 x 15: four 16-pixel images
constexpr UINT kLarge = 701;   // 128 x 30: four 32-pixel images
constexpr UINT kOddHigh = 702; // 40 x 20
constexpr UINT kOwnSize = 703; // 48 x 24: two 24-pixel images
// Command ids. Zero is left out because a zero in a command list makes a separator, and 999 stays
// unregistered so that the tests can use it as an unknown command.
constexpr UINT kOpen = 10;
constexpr UINT kSave = 11;
constexpr UINT kPrint = 12;
constexpr UINT kOdd = 13;
constexpr UINT kOwn = 14;

// Exposes the installed-bitmap table's count, to fill it without 256 resources.
class CTestToolBar : public CIntelliToolBar {
public:
    // Only the count changes and no entry is filled in, so the bar is good for nothing but
    // checking that a further install is refused.
    void FillTable() { m_nInstalled = MaxBitmaps; }
};

// Each test gets a fresh 600 x 400 frame with small buttons, while the commands are registered
// once for the whole suite. The command list and the toolbar switches are process-wide, so
// whatever a test changes there must be undone before the next one.
class IntelliToolBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
        CCommandList* list = GetCommandList();
        // After the command id come the small strip, the large strip and the image's index within
        // either strip. Print takes index 3 and not 2, so a button that merely used its position
        // among the commands would show the wrong image.
        list->RegisterCommand(kOpen, kSmall, kLarge, 0, "File!", "Open");
        list->RegisterCommand(kSave, kSmall, kLarge, 1, "File!", "Save");
        list->RegisterCommand(kPrint, kSmall, kLarge, 3, "File!", "Print");
        // These two name the same bitmap for both sizes, so switching sizes gives them no other
        // strip to change to.
        list->RegisterCommand(kOdd, kOddHigh, kOddHigh, 0, "File!", "Odd");
        list->RegisterCommand(kOwn, kOwnSize, kOwnSize, 1, "File!", "Own");
    }
    static void TearDownTestSuite() {
        // Setup keeps no handle, so the same registration call is made again to get the module
        // that is to be removed.
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        // The null size changes only the switch and leaves the stored large bitmap size as it is.
        CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 600, 400}));
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The pointer is null when a test has already destroyed the frame, which deletes itself
        // and must not be touched again.
        if (frame)
            frame->DestroyWindow();
        CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
        // This has to follow the frame's end: its toolbars go with it and take themselves off the
        // shared list, so anything still counted would leak into the next test.
        EXPECT_EQ(GetCommandList()->GetToolbarCount(), 0);
    }
    // The bar is returned even when creation fails, so that a test can look at what was built.
    // Nobody deletes it here: it goes when its window is destroyed, by the test or along with the
    // frame.
    CIntelliToolBar* Make(UINT id, const std::vector<UINT>& commands, const SIZE* size = nullptr,
                          bool expectMade = true) {
        auto* bar = new CIntelliToolBar;
        EXPECT_EQ(bar->CreateFromData(frame, id, commands, "Bar", size) != FALSE, expectMade);
        return bar;
    }

    CFrameWnd* frame = nullptr;
};

TEST_F(IntelliToolBar, ButtonsComeFromCommandsWithSeparatorsAndImageIndexes) {
    CIntelliToolBar* bar = Make(59392, {kOpen, 0, kSave, kPrint});
    std::vector<UINT> commands;
    bar->GetButtonArray(commands);
    EXPECT_EQ(commands, (std::vector<UINT>{kOpen, 0, kSave, kPrint}));
    EXPECT_EQ(bar->GetName(), "Bar");
    EXPECT_EQ(bar->GetBarStyle() & (CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLYBY | CBRS_TOOLTIPS),
              CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS);
    EXPECT_EQ(bar->m_dwDockStyle, CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    // Small buttons keep the framework's sizes; the bitmap is installed once.
    EXPECT_EQ(bar->GetButtonSize(), CSize(23, 22));
    EXPECT_TRUE(bar->IsBitmapInstalled(kSmall));
    EXPECT_FALSE(bar->IsBitmapInstalled(kLarge));
    // Three commands draw on one strip, yet there are four images and not twelve, because a strip
    // already installed is not added again.
    EXPECT_EQ(bar->GetImageCount(), 4);
    TBBUTTON button{};
    // The separator takes up a position of its own: Open is 0, the separator 1, Save 2 and Print
    // 3.
    bar->GetButton(3, &button);
    EXPECT_EQ(button.iBitmap, bar->GetBitmapImageStart(kSmall) + 3);
    EXPECT_EQ(button.fsState, TBSTATE_ENABLED);

    bar->DeleteAllButtons();
    EXPECT_EQ(bar->GetButtonCount(), 0);
    EXPECT_TRUE(bar->IsBitmapInstalled(kSmall));
    EXPECT_TRUE(bar->AppendButton(kSave));
    EXPECT_TRUE(bar->InsertButton(0, 0u));
    // A command that was never registered is refused and leaves the buttons as they were, so the
    // array below holds just the separator and Save.
    EXPECT_FALSE(bar->InsertButton(0, 999u));
    bar->GetButtonArray(commands);
    EXPECT_EQ(commands, (std::vector<UINT>{0, kSave}));
}

TEST_F(IntelliToolBar, AnUnregisteredCommandStopsCreationWithTheButtonsBeforeIt) {
    // Buttons are added from left to right until 999 fails, so Print is never reached. The dock
    // style still being 0 shows that docking is set up only after the buttons have succeeded.
    CIntelliToolBar* bar = Make(59392, {kOpen, kSave, 999, kPrint}, nullptr, false);
    std::vector<UINT> commands;
    bar->GetButtonArray(commands);
    EXPECT_EQ(commands, (std::vector<UINT>{kOpen, kSave}));
    EXPECT_EQ(bar->m_dwDockStyle, 0u);
    bar->DestroyWindow(); // the caller ends it; it deletes itself
}

TEST_F(IntelliToolBar, LargeAndOwnSizesAndToggling) {
    CIntelliToolBar::EnableLargeButtons(TRUE, nullptr);
    EXPECT_TRUE(CIntelliToolBar::UsingLargeButtons());
    CIntelliToolBar* large = Make(59392, {kOpen, 0, kPrint});
    // A large button is its image plus 16 each way: 32 + 16 = 48 and 30 + 16 = 46. The bar with
    // its own size follows the same sum, 24 + 16 = 40.
    EXPECT_EQ(large->GetButtonSize(), CSize(48, 46));
    EXPECT_EQ(large->GetImageSize(), CSize(32, 30));
    TBBUTTON button{};
    large->GetButton(2, &button);
    EXPECT_EQ(button.iBitmap, large->GetBitmapImageStart(kLarge) + 3);

    const SIZE own{24, 24};
    CIntelliToolBar* mine = Make(59393, {kOwn}, &own);
    EXPECT_EQ(mine->GetButtonSize(), CSize(40, 40));
    EXPECT_EQ(mine->GetImageSize(), CSize(24, 24));

    // Both ways: small buttons take the small bitmap's images, large ones the large's.
    CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
    // The switch is set first because the toggle brings a bar to the size the switch now names.
    // The button comes out 24 wide here, not the 23 of a bar created small.
    large->ToggleButtonSize();
    EXPECT_EQ(large->GetButtonSize(), CSize(24, 22));
    EXPECT_EQ(large->GetImageSize(), CSize(16, 15));
    large->GetButton(2, &button);
    EXPECT_EQ(button.iBitmap, large->GetBitmapImageStart(kSmall) + 3);
    std::vector<UINT> commands;
    large->GetButtonArray(commands);
    EXPECT_EQ(commands, (std::vector<UINT>{kOpen, 0, kPrint}));
    CIntelliToolBar::EnableLargeButtons(TRUE, nullptr);
    large->ToggleButtonSize();
    EXPECT_EQ(large->GetButtonSize(), CSize(48, 46));
    large->GetButton(2, &button);
    EXPECT_EQ(button.iBitmap, large->GetBitmapImageStart(kLarge) + 3);
    // A bar created with its own size keeps it through a toggle.
    mine->ToggleButtonSize();
    EXPECT_EQ(mine->GetButtonSize(), CSize(40, 40));

    // A new large size replaces the default for bars made later.
    const SIZE bigger{40, 30};
    CIntelliToolBar::EnableLargeButtons(TRUE, &bigger);
    EXPECT_EQ(CIntelliToolBar::m_szLargeBitmap, CSize(40, 30));
    CIntelliToolBar::EnableLargeButtons(TRUE, nullptr);
    EXPECT_EQ(CIntelliToolBar::m_szLargeBitmap, CSize(40, 30));
    const SIZE standard{32, 30};
    // The stored large size outlives the test, and the null size passed in teardown would not
    // restore it, so the standard 32 x 30 is put back here.
    CIntelliToolBar::EnableLargeButtons(FALSE, &standard);
}

TEST_F(IntelliToolBar, BitmapHeightsDecideWhatIsInstalled) {
    // With no commands the bar starts without images, so the installs below are the first and the
    // start indexes count from 0.
    CIntelliToolBar* bar = Make(59392, {});
    // A 15-pixel strip in both modes; any other height must match.
    EXPECT_TRUE(bar->InstallBitmap(kSmall));
    EXPECT_FALSE(bar->InstallBitmap(kOddHigh));
    EXPECT_FALSE(bar->InstallBitmap(4321)); // missing
    // Accepted though the bar is in small mode, since 30 is the large bitmap height. Its images
    // follow the four small ones, so they start at 4 and make 8 in all.
    EXPECT_TRUE(bar->InstallBitmap(kLarge));
    EXPECT_EQ(bar->GetBitmapImageStart(kLarge), 4);
    EXPECT_EQ(bar->GetImageCount(), 8);
    CIntelliToolBar::EnableLargeButtons(TRUE, nullptr);
    CIntelliToolBar* large = Make(59393, {});
    EXPECT_TRUE(large->InstallBitmap(kSmall));
    EXPECT_FALSE(large->InstallBitmap(kOwnSize));

    auto* full = new CTestToolBar;
    ASSERT_TRUE(full->CreateFromData(frame, 59394, {}, "Full", nullptr));
    full->FillTable();
    // The same strip was accepted by the bars above, so only the full table can be the reason for
    // this refusal.
    EXPECT_FALSE(full->InstallBitmap(kSmall));
}

TEST_F(IntelliToolBar, TheLiveListRefusesDuplicatesFindsButtonsAndForgetsEndedToolbars) {
    CCommandList* list = GetCommandList();
    CIntelliToolBar* first = Make(59392, {kOpen, kSave});
    CIntelliToolBar* second = Make(59393, {kPrint, 0, kSave});
    // Another object with the first bar's id. The list refuses it as a duplicate, so four
    // additions leave two entries.
    CIntelliToolBar* sameId = Make(59392, {kPrint});
    list->AddToolbar(first);
    list->AddToolbar(first);
    list->AddToolbar(second);
    list->AddToolbar(sameId);
    ASSERT_EQ(list->GetToolbarCount(), 2);
    EXPECT_EQ(list->GetToolbarByIndex(0), first);
    EXPECT_EQ(list->GetToolbarByIndex(2), nullptr);
    EXPECT_EQ(list->GetToolbarByIndex(-1), nullptr);
    // Lays the bars out first, so that the rectangles compared below come from settled positions.
    frame->RecalcLayout();

    // On both: the toolbar listed first; the rectangle in screen coordinates.
    CIntelliToolBar* found = nullptr;
    int index = -1;
    CRect rect;
    ASSERT_TRUE(list->FindToolbarButton(kSave, found, index, rect));
    EXPECT_EQ(found, first);
    EXPECT_EQ(index, 1);
    RECT item;
    first->GetItemRect(1, &item);
    POINT corner{item.left, item.top};
    first->ClientToScreen(&corner);
    EXPECT_EQ(rect, CRect(corner.x, corner.y, corner.x + 23, corner.y + 22));
    EXPECT_TRUE(list->FindToolbarButton(kPrint, found, index, rect));
    EXPECT_EQ(found, second);
    // Zero is never found, even though the second bar holds a separator. The odd command is
    // registered but sits on no bar.
    EXPECT_FALSE(list->FindToolbarButton(0, found, index, rect));
    EXPECT_FALSE(list->FindToolbarButton(kOdd, found, index, rect));

    // A toolbar whose window goes takes itself off; RemoveToolbar does the same by hand.
    second->DestroyWindow();
    EXPECT_EQ(list->GetToolbarCount(), 1);
    EXPECT_FALSE(list->FindToolbarButton(kPrint, found, index, rect));
    list->RemoveToolbar(first);
    EXPECT_EQ(list->GetToolbarCount(), 0);
    // Listed again so that the frame's end has an entry to clear.
    list->AddToolbar(first);
    // The frame's end ends its toolbars, and with them their places in the list.
    frame->DestroyWindow(); // the frame deletes itself
    frame = nullptr;
    EXPECT_EQ(list->GetToolbarCount(), 0);
    EXPECT_FALSE(list->FindToolbarButton(kOpen, found, index, rect));
}

TEST_F(IntelliToolBar, DestroyAllToolbarsEndsEveryListedOne) {
    CCommandList* list = GetCommandList();
    list->AddToolbar(Make(59392, {kOpen}));
    list->AddToolbar(Make(59393, {kSave}));
    list->DestroyAllToolbars();
    EXPECT_EQ(list->GetToolbarCount(), 0);
    // The list being empty would not prove that the windows are gone, so the frame is asked for
    // each id as well.
    EXPECT_EQ(frame->GetControlBar(59392), nullptr);
    EXPECT_EQ(frame->GetControlBar(59393), nullptr);
}

TEST_F(IntelliToolBar, FloatingSwitchIsProcessWide) {
    EXPECT_TRUE(CIntelliToolBar::UsingFloatableBars());
    CIntelliToolBar::EnableFloatableBars(FALSE);
    EXPECT_FALSE(CIntelliToolBar::UsingFloatableBars());
    EXPECT_EQ(CIntelliToolBar::m_bEnableFloat, 0);
    // Buttons still press with floating off.
    CIntelliToolBar* bar = Make(59392, {kOpen});
    frame->RecalcLayout();
    RECT item;
    bar->GetItemRect(0, &item);
    // Presses two pixels inside the button's top-left corner. The matching release below ends the
    // press before the frame is destroyed.
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 2, item.top + 2));
    TBBUTTON button{};
    bar->GetButton(0, &button);
    EXPECT_TRUE(button.fsState & TBSTATE_PRESSED);
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(item.left + 2, item.top + 2));
    // The fixture resets only the large-button switch, so this one must be turned back on here for
    // later tests.
    CIntelliToolBar::EnableFloatableBars(TRUE);
}

} // namespace
