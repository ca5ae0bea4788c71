/*
 * Opens the custom message boxes and the about box and answers them from a script, since a modal
 * call does not return until its loop ends. Each test sets up a ScriptedLoops object first. Its
 * callback gets the dialog while the box is open, records texts, positions or pixels, and then
 * presses a button. The call then returns, and the recorded values are compared outside the
 * callback. The strings and the bitmap come from a small resource module that the fixture makes
 * the current one.
 */
#include "tavrel/CustomMessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/Module.h"
#include "platform/SystemMetrics.h"
#include "tavrel/support/DialogHost.h"
#include "support/TempFolder.h"

using dialoghost::ItemText;
using dialoghost::Press;
using dialoghost::ScriptedLoops;
using dialoghost::Text;

namespace {

constexpr UINT kMessageId = 9201;
constexpr UINT kAboutCaptionId = 9202;
constexpr UINT kFirstCaptionId = 9211;
constexpr UINT kPictureId = 9300;
// The captions have consecutive ids, so the tests can write them as kFirstCaptionId plus an
// offset. Id 57344 is the one MFC uses for the application title, which the boxes show as their
// caption.
constexpr RESOURCE_STRING kStrings[] = {{kMessageId, u"Message from the table"},
                                        {kAboutCaptionId, u"About the test module"},
                                        {9211, u"First"},
                                        {9212, u"Second"},
                                        {9213, u"Third"},
                                        {9214, u"Fourth"},
                                        {9215, u"Fifth"},
                                        {57344u, u"Test Host"}};
constexpr DWORD kRed[16] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,
                            0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,
                            0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
// A bitmap of 4 by 4 needs the 16 pixels of kRed.
constexpr RESOURCE_BITMAP kBitmaps[] = {{kPictureId, 4, 4, kRed}};
const RESOURCE_MODULE_DATA kHost = {
    "message-box-test-host", kStrings, std::size(kStrings), nullptr, 0, kBitmaps, 1};

// Control ids in caption order: element 0 is the button of the first caption and gives answer 0.
// The ids have gaps, 1016 being the message, so go through this array instead of adding to 1014.
constexpr std::array<int, 5> kButtons = {1014, 1015, 1017, 1019, 1020};
constexpr int kMessage = 1016;
constexpr int kIcon = 1021;

class CustomMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = RegisterResourceModule(&kHost);
        AfxSetResourceHandle(m_host);
    }
    void TearDown() override { AfxRemoveResourceModule(m_host); }

    HINSTANCE m_host = nullptr;
};

RECT RectOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    return rect;
}

// Every box, and every button of it: the button of caption n answers n - 1.
TEST_F(CustomMessageBoxTest, TheButtonOfCaptionNAnswersNMinusOne) {
    const char* captions[] = {"One", "Two", "Three", "Four", "Five"};
    struct Box {
        int buttons;
        bool wide;
    };
    for (Box box : {Box{2, false}, Box{3, false}, Box{4, false}, Box{5, false}, Box{3, true}}) {
        // Each button gets a box of its own, since pressing one closes it. That makes 2 + 3 + 4 +
        // 5 + 3 = 17 boxes.
        for (int pressed = 0; pressed < box.buttons; ++pressed) {
            std::string title;
            std::string message;
            std::vector<std::string> labels;
            // The texts are copied before Press, while the controls still exist. The loops object
            // must be constructed before the box is opened, as the call below blocks.
            ScriptedLoops loops([&](HWND dialog) {
                title = Text(dialog);
                message = ItemText(dialog, kMessage);
                for (int i = 0; i < box.buttons; ++i)
                    labels.push_back(ItemText(dialog, kButtons[static_cast<size_t>(i)]));
                Press(dialog, kButtons[static_cast<size_t>(pressed)]);
            });
            // The value -2 is neither a button's answer nor the -1 of an unanswered box, so it
            // cannot be mistaken for a result.
            int result = -2;
            if (box.wide)
                result = CustomMessageBoxWide(nullptr, "Wide", nullptr, "One", "Two", "Three");
            else if (box.buttons == 2)
                result = CustomMessageBox(nullptr, "Two", nullptr, "One", "Two");
            else if (box.buttons == 3)
                result = CustomMessageBox(nullptr, "Three", nullptr, "One", "Two", "Three");
            else if (box.buttons == 4)
                result = CustomMessageBox(nullptr, "Four", nullptr, "One", "Two", "Three", "Four");
            else
                result = CustomMessageBox(nullptr, "Five", nullptr, "One", "Two", "Three", "Four",
                                          "Five");
            EXPECT_EQ(result, pressed) << box.buttons << (box.wide ? " wide" : "");
            EXPECT_EQ(title, "Test Host") << "the application's title";
            EXPECT_FALSE(message.empty());
            EXPECT_EQ(labels, std::vector<std::string>(captions, captions + box.buttons));
        }
    }
}

TEST_F(CustomMessageBoxTest, RowsAndTheWideBoxsButtonsAreLaidOutAsTheirTemplatesSay) {
    RECT rects[5] = {};
    RECT wideButton{};
    // Size of a wide button in dialog units. MapDialogRect turns it into pixels for the dialog's
    // font, and as left and top are 0, right and bottom become the width and height to compare
    // with.
    RECT wideUnits{0, 0, 57, 25};
    {
        ScriptedLoops loops([&](HWND dialog) {
            // Only the first four ids are read here, because this is the four-button box.
            for (size_t i = 0; i < 4; ++i)
                rects[i] = RectOf(::GetDlgItem(dialog, kButtons[i]));
            Press(dialog, kButtons[3]);
        });
        EXPECT_EQ(CustomMessageBox(nullptr, "Four", nullptr, "A", "B", "C", "D"), 3);
    }
    // 1014 and 1015 on the first row; 1017 and 1019 on the second, 1019 on the right.
    EXPECT_EQ(rects[0].top, rects[1].top);
    EXPECT_EQ(rects[2].top, rects[3].top);
    // The second row begins below the lower edge of the first, so the rows do not overlap. The
    // next check does the same for the two buttons side by side.
    EXPECT_GT(rects[2].top, rects[0].bottom);
    EXPECT_GT(rects[3].left, rects[2].right);
    {
        ScriptedLoops loops([&](HWND dialog) {
            wideButton = RectOf(::GetDlgItem(dialog, kButtons[0]));
            ::MapDialogRect(dialog, &wideUnits);
            Press(dialog, kButtons[0]);
        });
        EXPECT_EQ(CustomMessageBoxWide(nullptr, "Wide", nullptr, "A", "B", "C"), 0);
    }
    EXPECT_EQ(wideButton.right - wideButton.left, wideUnits.right);
    EXPECT_EQ(wideButton.bottom - wideButton.top, wideUnits.bottom);
}

TEST_F(CustomMessageBoxTest, EscapeAndTheCloseBoxLeaveTheBoxOpenUntilAButtonIsPressed) {
    // Starts as a value that is not null, so the null found at the end must have come from the
    // control.
    HICON iconSeen = reinterpret_cast<HICON>(1);
    bool openAfterEscape = false;
    // The first step tries to close the box and presses no button; the second looks at it again
    // and answers. Had Escape or WM_CLOSE ended the box, the result would not be the 1 of the
    // second button.
    ScriptedLoops loops(std::vector<ScriptedLoops::Step>{
        [&](HWND dialog) {
            iconSeen =
                reinterpret_cast<HICON>(::SendDlgItemMessageA(dialog, kIcon, STM_GETICON, 0, 0));
            ::SendMessageA(dialog, WM_CLOSE, 0, 0);
            // The key goes in as keyboard input, down and then up, so it passes through the
            // dialog's own key handling. WM_CLOSE above is sent straight to the window.
            InjectKey(VK_ESCAPE, true);
            InjectKey(VK_ESCAPE, false);
        },
        [&](HWND dialog) {
            openAfterEscape = ::IsWindowVisible(dialog);
            Press(dialog, kButtons[1]);
        }});
    EXPECT_EQ(CustomMessageBox(nullptr, "Stay", nullptr, "Go", "Stop", "Wait"), 1);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(iconSeen, nullptr) << "a null icon leaves the static empty";
}

TEST_F(CustomMessageBoxTest, TheIdFormsLoadTheirTextsAndTheIconIsShown) {
    // A resource id is passed as a string pointer whose value is the id, as MAKEINTRESOURCE does
    // it. AfxFindResourceHandle then gives the module to load the icon from.
    LPCSTR frame = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4021));
    HICON icon = ::LoadIconA(AfxFindResourceHandle(frame, RT_GROUP_ICON), frame);
    ASSERT_NE(icon, nullptr);
    std::string message;
    std::vector<std::string> labels;
    HICON iconSeen = nullptr;
    ScriptedLoops loops([&](HWND dialog) {
        message = ItemText(dialog, kMessage);
        for (int id : kButtons)
            labels.push_back(ItemText(dialog, id));
        // Asks the static control itself for its icon, so the comparison below shows that the
        // handle passed in is the one on display.
        iconSeen = reinterpret_cast<HICON>(::SendDlgItemMessageA(dialog, kIcon, STM_GETICON, 0, 0));
        Press(dialog, kButtons[4]);
    });
    EXPECT_EQ(CustomMessageBox(nullptr, kMessageId, icon, kFirstCaptionId, kFirstCaptionId + 1,
                               kFirstCaptionId + 2, kFirstCaptionId + 3, kFirstCaptionId + 4),
              4);
    EXPECT_EQ(message, "Message from the table");
    EXPECT_EQ(labels, (std::vector<std::string>{"First", "Second", "Third", "Fourth", "Fifth"}));
    EXPECT_EQ(iconSeen, icon);
}

TEST_F(CustomMessageBoxTest, ABoxThatNobodyAnswersGivesMinusOne) {
    // No script is set up, so the loop ends without a button press. The result lies outside the
    // button answers, which start at 0, and callers can tell the two apart.
    EXPECT_EQ(CustomMessageBox(nullptr, "Nobody", nullptr, "A", "B"), -1);
}

// Renders the box on the raster screen into a picture, as a display would show it.
TEST_F(CustomMessageBoxTest, ARasterPictureOfAThreeButtonBoxShowsItsButtonsAndText) {
    // The screen setting is global to the process, so the old one is kept and put back once the
    // box has closed.
    SCREEN_SETTINGS before = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    // Has to stay alive until the file checks below are done, as the picture lies inside it.
    TempFolder folder;
    std::string path = folder.Path("custom-message-box.png");
    std::vector<uint32_t> pixels;
    RECT window{};
    std::array<RECT, 4> parts{}; // the message, then the three buttons, in window coordinates
    ScriptedLoops loops([&](HWND dialog) {
        ::GetWindowRect(dialog, &window);
        const int ids[] = {kMessage, kButtons[0], kButtons[1], kButtons[2]};
        for (size_t i = 0; i < parts.size(); ++i) {
            RECT r = RectOf(::GetDlgItem(dialog, ids[i]));
            // GetWindowRect gives screen coordinates. Taking off the window's corner makes them
            // match the picture, whose pixel (0, 0) is that corner: a control at x 130 in a window
            // at x 100 becomes 30.
            parts[i] = RECT{r.left - window.left, r.top - window.top, r.right - window.left,
                            r.bottom - window.top};
        }
        int width = window.right - window.left;
        int height = window.bottom - window.top;
        CDC dc;
        CBitmap bitmap;
        if (dc.CreateCompatibleDC(nullptr) && bitmap.CreateCompatibleBitmap(&dc, width, height)) {
            CBitmap* old = dc.SelectObject(&bitmap);
            RenderWindow(dialog, dc);
            // The bitmap leaves the device context before it is saved and read, as GetDIBits must
            // not be given a selected one.
            dc.SelectObject(old);
            SaveBitmapAsPng(bitmap, path.c_str());
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            // Negative for rows from the top down, so that darkIn can use y * width + x without
            // turning the picture over.
            info.bmiHeader.biHeight = -height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                      DIB_RGB_COLORS);
        }
        // Pressed last, because the window has to be there for the rendering. It also runs when no
        // bitmap could be made; the empty pixel vector then fails the check below.
        Press(dialog, kButtons[2]);
    });
    int result = CustomMessageBox(nullptr, "Save the changes to the running order?", nullptr,
                                  "Save", "Discard", "Keep editing");
    // Done before the first assertion, so a failing ASSERT that leaves the test early does not
    // leave the raster screen on for others.
    SetScreen(before);
    EXPECT_EQ(result, 2);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    ASSERT_FALSE(pixels.empty());

    int width = window.right - window.left;
    // Dark pixels (text and edges) inside a part of the picture.
    auto darkIn = [&](const RECT& r) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(x)];
                // Dark means that red, green and blue are each below 0x60: 0x404040 counts, while
                // a mid grey of 0x808080 and a pure red do not.
                if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(darkIn(parts[0]), 20) << "the message's text";
    for (size_t i = 1; i < parts.size(); ++i) {
        const RECT& part = parts[i];
        // Cuts 3 pixels from each side. If the full rectangle has more dark pixels than this inner
        // one, the extra ones lie in the outer band, where the frame is drawn; those left inside
        // belong to the label.
        RECT inner{part.left + 3, part.top + 3, part.right - 3, part.bottom - 3};
        EXPECT_GT(darkIn(parts[i]), darkIn(inner)) << "button " << i << " has a frame";
        EXPECT_GT(darkIn(inner), 5) << "button " << i << " has a label";
    }
}

// Adds a loaded module with version data to the string and bitmap module of the base fixture. The
// base SetUp runs first and the base TearDown last, so the host resources are there for as long as
// the loaded module is.
class AboutBoxTest : public CustomMessageBoxTest {
protected:
    void SetUp() override {
        CustomMessageBoxTest::SetUp();
        m_versioned = LoadLibraryA(VERSIONED_MODULE);
        ASSERT_NE(m_versioned, nullptr);
    }
    void TearDown() override {
        FreeLibrary(m_versioned);
        CustomMessageBoxTest::TearDown();
    }

    HMODULE m_versioned = nullptr;
};

TEST_F(AboutBoxTest, ShowsTheModulesVersionTextsAndPicture) {
    std::vector<std::string> texts;
    BOOL pictureShown = FALSE;
    HANDLE picture = nullptr;
    ScriptedLoops loops([&](HWND dialog) {
        texts.push_back(Text(dialog));
        // The order of the ids sets the order of the expected texts: after the title come 1003
        // with the name, 1004 with the version, 1007, 1005 and 1006. The last one is expected to
        // be empty.
        for (int id : {1003, 1004, 1007, 1005, 1006})
            texts.push_back(ItemText(dialog, id));
        pictureShown = ::IsWindowVisible(::GetDlgItem(dialog, 1002));
        picture = reinterpret_cast<HANDLE>(
            ::SendDlgItemMessageA(dialog, 1002, STM_GETIMAGE, IMAGE_BITMAP, 0));
        Press(dialog, IDOK);
    });
    // The caption and the picture are ids from kHost, whereas the version texts come from the
    // module passed as the first argument.
    EXPECT_EQ(scShowStandardAboutDialog(m_versioned, kPictureId, kAboutCaptionId, nullptr), TRUE);
    EXPECT_EQ(texts, (std::vector<std::string>{"About the test module", "Test module", "2.3.4.5",
                                               "For the version tests", "Copyright test", ""}));
    EXPECT_TRUE(pictureShown);
    EXPECT_NE(picture, nullptr);
}

TEST_F(AboutBoxTest, WithoutAPictureItIsHiddenAndWithoutVersionDataNothingIsShown) {
    int shown = 0;
    // Starts as TRUE, so the FALSE expected below can only come from the callback having looked at
    // the control.
    BOOL pictureShown = TRUE;
    ScriptedLoops loops([&](HWND dialog) {
        ++shown;
        // The script looks but presses nothing, which leaves the box unanswered.
        pictureShown = ::IsWindowVisible(::GetDlgItem(dialog, 1002));
    });
    // Unanswered, the box ends as cancelled: the call still reports that it was shown.
    EXPECT_EQ(scShowStandardAboutDialog(m_versioned, 0, kAboutCaptionId, nullptr), TRUE);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(pictureShown);

    HMODULE unversioned = LoadLibraryA(UNVERSIONED_MODULE);
    ASSERT_NE(unversioned, nullptr);
    EXPECT_EQ(scShowStandardAboutDialog(unversioned, kPictureId, kAboutCaptionId, nullptr), FALSE);
    // Still 1, so the second call opened no dialog: without version data it returns FALSE before a
    // modal loop starts.
    EXPECT_EQ(shown, 1);
    FreeLibrary(unversioned);
}

} // namespace
