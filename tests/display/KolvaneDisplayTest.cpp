// Kolvane's dialogs on a real X server: a private Xvfb and the layer's X11 display; this
// test is a second X client that reads the dialog's window back. The libraries look at the
// display while they load, before a test could name one, so each test runs in a child
// process started with the server's name in DISPLAY.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ReadBack.h"
#include "XvfbServer.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "kolvane/BannerData.h"
#include "kolvane/ColourPages.h"
#include "kolvane/PrefillDialogs.h"
#include "kolvane/MCLayout.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/UESProfilePages.h"
#include "tavrel/WJPropertySheet.h"
#include "tavrel/support/DialogHost.h"
#include "support/UnicodeManager.h"

namespace {

using displaytest::Pump;
using displaytest::PumpUntil;
using displaytest::Rendered;

XvfbServer* g_server = nullptr;
xcb_connection_t* g_x = nullptr;

bool IsChild() {
    return std::getenv("RAVLIN_KOLVANE_DISPLAY_CHILD") != nullptr;
}

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (IsChild()) {
            SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
            g_x = xcb_connect(std::getenv("DISPLAY"), nullptr);
            ASSERT_FALSE(xcb_connection_has_error(g_x));
            return;
        }
        g_server = new XvfbServer("1280x1024x24");
        ASSERT_TRUE(g_server->Running()) << g_server->Error();
        setenv("DISPLAY", g_server->Name().c_str(), 1);
        unsetenv("RAVLIN_DISPLAY");
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
        g_x = xcb_connect(g_server->Name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(g_x));
    }
    void TearDown() override {
        if (g_x)
            xcb_disconnect(g_x);
        delete g_server;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

std::string TitleOf(xcb_window_t window) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(g_x, xcb_intern_atom(g_x, 0, 12, "_NET_WM_NAME"), nullptr);
    std::string title;
    if (atom) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            g_x, xcb_get_property(g_x, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (p) {
            title.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         static_cast<size_t>(xcb_get_property_value_length(p)));
            std::free(p);
        }
        std::free(atom);
    }
    return title;
}

xcb_window_t FindWindow(const std::string& title) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(g_x, xcb_query_tree(g_x, screen->root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            g_x, xcb_get_window_attributes(g_x, children[i]), nullptr);
        if (!a)
            continue;
        const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable && TitleOf(children[i]) == title)
            found = children[i];
    }
    std::free(tree);
    return found;
}

std::vector<std::uint32_t> Shown(xcb_window_t window, int width, int height) {
    return displaytest::Shown(g_x, window, width, height);
}

size_t PixelsDiffering(HWND window, xcb_window_t x) {
    return displaytest::DifferencesOf(g_x, window, x);
}

void Click(xcb_window_t window, POINT at) {
    displaytest::Click(g_x, window, at);
}

using displaytest::PlaceOf;

// Runs the child test of that name with the server as its display; its exit status.
int RunChild(const std::string& test) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("RAVLIN_KOLVANE_DISPLAY_CHILD", "1", 1);
        const std::string filter = "--gtest_filter=KolvaneDisplayChild." + test;
        execl("/proc/self/exe", "test_kolvane_display", filter.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The table dialog shown modeless.
class ShownTable : public DLG_EditPrefillTable {
public:
    using DLG_EditPrefillTable::DLG_EditPrefillTable;
};

TEST(KolvaneDisplay, PrefillTableInThreeScriptsShowsEveryPixelTheRasterBackEndPaints) {
    EXPECT_EQ(RunChild("PrefillTableInThreeScriptsShowsEveryPixelTheRasterBackEndPaints"), 0);
}

TEST(KolvaneDisplayChild, PrefillTableInThreeScriptsShowsEveryPixelTheRasterBackEndPaints) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    CPrefillTable table;
    table.Add(u"Weather");
    table.Add(u"\u0627\u0644\u0637\u0642\u0633");                                // Arabic
    table.Add(u"\u092e\u094c\u0938\u092e \u0938\u092e\u093e\u091a\u093e\u0930"); // Devanagari
    ShownTable dialog(5293, table);
    ASSERT_TRUE(dialog.Create(5331));
    dialog.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    const bool found = PumpUntil([&] { return (x = FindWindow("Prefill Table")) != 0; });
    ASSERT_TRUE(found);
    EXPECT_EQ(PixelsDiffering(dialog.m_hWnd, x), 0u);
    dialog.DestroyWindow();
    Pump();
}

TEST(KolvaneDisplay, BannerPageShowsItsRenderingAndTakesAClickOnItsCheckBox) {
    EXPECT_EQ(RunChild("BannerPageShowsItsRenderingAndTakesAClickOnItsCheckBox"), 0);
}

// The banner's page on its sheet, shown modal as a host shows it: the X window carries the
// rendering, and a click the server delivers on the "enabled" box turns it off, which the
// page shows and its commit writes.
TEST(KolvaneDisplayChild, BannerPageShowsItsRenderingAndTakesAClickOnItsCheckBox) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kEnabled = 1065;
    StartUnicodeManager(0);
    CBannerData banner;
    banner.CreateDefaultActive();
    banner.SetActive(1);
    int modified = 0;
    CWJPropertySheet sheet("Banner Settings", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    banner.AddPropertyPages(&sheet, &modified, 0);
    bool wasChecked = false;
    bool checkedAfterClick = true;
    size_t before = 1;
    size_t after = 1;
    dialoghost::ScriptedLoops loops([&](HWND) {
        xcb_window_t x = 0;
        HWND shown = nullptr;
        if (!PumpUntil([&] {
                shown = ::GetActiveWindow();
                return (x = FindWindow("Banner Settings")) != 0;
            }))
            return;
        HWND page = dialoghost::PageOf(shown);
        HWND box = page ? ::GetDlgItem(page, kEnabled) : nullptr;
        if (!box)
            return;
        before = PixelsDiffering(shown, x);
        wasChecked = ::IsDlgButtonChecked(page, kEnabled) == BST_CHECKED;
        Click(x, PlaceOf(shown, box));
        PumpUntil([&] { return ::IsDlgButtonChecked(page, kEnabled) != BST_CHECKED; });
        checkedAfterClick = ::IsDlgButtonChecked(page, kEnabled) == BST_CHECKED;
        after = PixelsDiffering(shown, x);
        dialoghost::Press(shown, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(before, 0u);
    EXPECT_TRUE(wasChecked);
    EXPECT_FALSE(checkedAfterClick);
    EXPECT_EQ(after, 0u);
    EXPECT_EQ(banner.IsActive(), 0);
}

// The differing pixels between what the raster back end paints of the window and what the
// X server shows of the X window of that title, once they agree or the wait is over.
size_t PixelsThatDiffer(HWND window, const std::string& title) {
    xcb_window_t x = 0;
    if (!PumpUntil([&] { return (x = FindWindow(title)) != 0; }))
        return ~size_t{0};
    return PixelsDiffering(window, x);
}

TEST(KolvaneDisplay, PresenterAndColourPagesShowEveryPixelTheRasterBackEndPaints) {
    EXPECT_EQ(RunChild("PresenterAndColourPagesShowEveryPixelTheRasterBackEndPaints"), 0);
}

TEST(KolvaneDisplayChild, PresenterAndColourPagesShowEveryPixelTheRasterBackEndPaints) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    CPresenterTable table;
    table.CreateDefault(0, 180);
    for (const char16_t* name : {u"Weather", u"\u0627\u0644\u0637\u0642\u0633"}) {
        auto* presenter = new CPresenter;
        presenter->CreateDefault(0, 180);
        presenter->SetName(name);
        table.AddPresenter(presenter);
    }
    {
        // The presenters page, with the default presenter in bold.
        CWJPropertySheet sheet("Presenter Table", nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        table.AddPropertyPages(sheet, nullptr, nullptr, 0);
        ASSERT_TRUE(sheet.Create());
        sheet.SetActivePage(1);
        sheet.ShowWindow(SW_SHOW);
        EXPECT_EQ(PixelsThatDiffer(sheet.m_hWnd, "Presenter Table"), 0u);
        sheet.DestroyWindow();
        Pump();
    }
    {
        // The text colours page: the sample in the table's colours.
        CTextColourTable colours;
        colours.InitDefaultValues(u"News", 1, 1, nullptr);
        colours.SetBackground(RGB(0x12, 0x34, 0x56));
        CWJPropertySheet sheet("Colours", nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        colours.AddPropertyPages(sheet);
        ASSERT_TRUE(sheet.Create());
        sheet.ShowWindow(SW_SHOW);
        EXPECT_EQ(PixelsThatDiffer(sheet.m_hWnd, "Colours"), 0u);
        const std::vector<std::uint32_t> shown = Rendered(sheet.m_hWnd);
        EXPECT_NE(std::find(shown.begin(), shown.end(), 0x123456u), shown.end());
        sheet.DestroyWindow();
        Pump();
    }
}

TEST(KolvaneDisplay, LayoutPageShowsWhatTheRasterBackEndPaints) {
    EXPECT_EQ(RunChild("LayoutPageShowsWhatTheRasterBackEndPaints"), 0);
}

TEST(KolvaneDisplayChild, LayoutPageShowsWhatTheRasterBackEndPaints) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    CMCLayout layout;
    layout.CreateDefault();
    layout.SetTitle(1, StringW("Camera"));
    layout.SetTitle(6, StringW("Script"));
    CWJPropertySheet sheet(12058, nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    layout.AddPropertyPages(sheet, nullptr, 1, nullptr, 0);
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Section Layout")) != 0; }));
    EXPECT_EQ(PixelsDiffering(sheet.m_hWnd, x), 0u);
    sheet.DestroyWindow();
    Pump();
}

TEST(KolvaneDisplay, FTPSettingsShowThePasswordMasked) {
    EXPECT_EQ(RunChild("FTPSettingsShowThePasswordMasked"), 0);
}

// The FTP dialog shown modeless with a password; what the server shows of it.
std::vector<std::uint32_t> ShownFTPDialog(const char* password) {
    DLG_UES_FTPClient dialog(nullptr);
    dialog.m_host = "ftp.example";
    dialog.m_port = 21;
    dialog.m_user = "vexmar";
    dialog.m_password = password;
    std::vector<std::uint32_t> shown;
    EXPECT_TRUE(dialog.Create(12111));
    dialog.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    EXPECT_TRUE(PumpUntil([&] { return (x = FindWindow("FTP Settings")) != 0; }));
    EXPECT_EQ(PixelsDiffering(dialog.m_hWnd, x), 0u);
    RECT client{};
    GetClientRect(dialog.m_hWnd, &client);
    shown = Shown(x, client.right, client.bottom);
    dialog.DestroyWindow();
    PumpUntil([&] { return FindWindow("FTP Settings") == 0; });
    return shown;
}

TEST(KolvaneDisplayChild, FTPSettingsShowThePasswordMasked) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    // Two passwords of one length look the same; none looks different.
    const std::vector<std::uint32_t> first = ShownFTPDialog("lumbrake");
    const std::vector<std::uint32_t> second = ShownFTPDialog("qwxzjkvy");
    const std::vector<std::uint32_t> none = ShownFTPDialog("");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, none);
}

} // namespace
