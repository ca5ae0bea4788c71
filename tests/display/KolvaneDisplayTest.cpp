// Kolvane's dialogs on a real X server: a private Xvfb and the layer's X11 display; this
// test is a second X client that reads the dialog's window back. The libraries look at the
// display while they load, before a test could name one, so each test runs in a child
// process started with the server's name in DISPLAY.

#include <cairo.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ReadBack.h"
#include "XvfbServer.h"
#include "platform/ControlBars.h"
#include "platform/FrameWnd.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"
#include "kolvane/BannerData.h"
#include "kolvane/ColourPages.h"
#include "kolvane/PrefillDialogs.h"
#include "kolvane/MCLayout.h"
#include "kolvane/NetworkPages.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterPages.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/UESProfilePages.h"
#include "tavrel/DockingWindows.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MultilineUnicodeEditCtl.h"
#include "tavrel/SplitterWndEx.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/WJPropertySheet.h"
#include "tavrel/support/DialogHost.h"
#include "support/TempFolder.h"
#include "support/UnicodeManager.h"

namespace {

using displaytest::Pump;
using displaytest::PumpUntil;
using displaytest::Rendered;
using displaytest::RenderedWhole;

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

RECT GeometryOf(xcb_window_t window) {
    return displaytest::GeometryOf(g_x, window);
}

using displaytest::PlaceOf;
using displaytest::RunCommand;

void PressKey(xcb_window_t window, xcb_keysym_t symbol);

// Whether no client holds the pointer: this one can grab it (and lets it go at once). A
// pointer another client holds takes the window manager's clicks too.
bool PointerFree() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        g_x,
        xcb_grab_pointer(g_x, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool free = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    if (free) {
        xcb_ungrab_pointer(g_x, XCB_CURRENT_TIME);
        xcb_flush(g_x);
    }
    return free;
}

// The window that has the X input focus.
xcb_window_t InputFocus() {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(g_x, xcb_get_input_focus(g_x), nullptr);
    const xcb_window_t focus = r ? r->focus : 0;
    std::free(r);
    return focus;
}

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

// The pixels of a control's part of a top-level window as the X window shows it, within its
// frame (inset).
std::vector<std::uint32_t> ShownControl(HWND top, xcb_window_t x, HWND control, int inset) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    const RECT at{r.left - origin.x + inset, r.top - origin.y + inset, r.right - origin.x - inset,
                  r.bottom - origin.y - inset};
    const RECT* place = &at;
    RECT client{};
    GetClientRect(top, &client);
    const std::vector<std::uint32_t> all = Shown(x, client.right, client.bottom);
    std::vector<std::uint32_t> part;
    for (LONG y = std::max<LONG>(place->top, 0); y < std::min(place->bottom, client.bottom); ++y)
        for (LONG c = std::max<LONG>(place->left, 0); c < std::min(place->right, client.right); ++c)
            if (static_cast<size_t>(y * client.right + c) < all.size())
                part.push_back(all[static_cast<size_t>(y * client.right + c)]);
    return part;
}

size_t DarkPixels(const std::vector<std::uint32_t>& pixels) {
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60;
    }));
}

// The presenter "Anna" of a default table (read rate 180) on the attributes page of a sheet
// of its own, "Presenter".
struct PresenterSheet {
    PresenterSheet() {
        table.CreateDefault(0, 180);
        presenter.CreateDefault(0, 180);
        presenter.SetName(u"Anna");
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_Pres_Attributes(&presenter, &table, 0, 0));
    }
    CPresenterTable table;
    CPresenter presenter;
    CWJPropertySheet sheet{"Presenter", nullptr, 0};
};

TEST(KolvaneDisplay, PresenterNameShowsItsTextInEveryControlsFont) {
    EXPECT_EQ(RunChild("PresenterNameShowsItsTextInEveryControlsFont"), 0);
}

// The presenter's sheet as a newsroom sets the controls font: the name field shows the
// name, and the X window what the raster back end paints.
TEST(KolvaneDisplayChild, PresenterNameShowsItsTextInEveryControlsFont) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kName = 1000;
    CUnicodeManager* manager = StartUnicodeManager(0);
    CFontDescriptor standard;
    manager->GetControlsFontDescriptor(standard);
    struct Case {
        const char* face; // null: the manager's own controls font
        int size;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{"DejaVu Sans", 16}, Case{"Arial", 16}}) {
        SCOPED_TRACE(c.face ? c.face : "standard");
        CFontDescriptor font = standard;
        if (c.face) {
            font = CFontDescriptor();
            font.SetSize(c.size);
            font.AddFont(c.face);
        }
        manager->SetControlsFontDescriptor(font);
        PresenterSheet shown;
        CWJPropertySheet& sheet = shown.sheet;
        ASSERT_TRUE(sheet.Create());
        sheet.ShowWindow(SW_SHOW);
        xcb_window_t x = 0;
        ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Presenter")) != 0; }));
        EXPECT_EQ(PixelsDiffering(sheet.m_hWnd, x), 0u);
        HWND page = dialoghost::PageOf(sheet.m_hWnd);
        HWND name = page ? ::GetDlgItem(page, kName) : nullptr;
        ASSERT_NE(name, nullptr);
        // Four letters' strokes within the field's frame.
        EXPECT_GT(DarkPixels(ShownControl(sheet.m_hWnd, x, name, 3)), 40u);
        // Focused, the name is selected: the highlight with the letters in its text colour.
        ::SetFocus(name);
        const std::uint32_t highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
        const std::uint32_t letters = GetSysColor(COLOR_HIGHLIGHTTEXT) & 0xFFFFFF;
        auto rgb = [](std::uint32_t c) { // COLORREF to 0x00RRGGBB
            return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        };
        size_t lit = 0;
        size_t written = 0;
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<std::uint32_t> field = ShownControl(sheet.m_hWnd, x, name, 3);
            lit = static_cast<size_t>(std::count(field.begin(), field.end(), rgb(highlight)));
            written = static_cast<size_t>(std::count(field.begin(), field.end(), rgb(letters)));
            return lit > 100 && written > 20;
        })) << lit
            << " highlighted, " << written << " in the highlight's text colour";
        sheet.DestroyWindow();
        PumpUntil([&] { return FindWindow("Presenter") == 0; });
    }
    manager->SetControlsFontDescriptor(standard);
}

// The viewable override-redirect window (a dropped list, a menu), or 0.
xcb_window_t FindPopup() {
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
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect)
            found = children[i];
        std::free(a);
    }
    std::free(tree);
    return found;
}

// For a thread standing in for the person while the program's loop runs: the pop-up that
// shows within ten seconds, or 0.
xcb_window_t WaitForPopup() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    xcb_window_t popup = 0;
    while (!(popup = FindPopup()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return popup;
}

void PressKey(xcb_window_t window, xcb_keysym_t symbol);

TEST(KolvaneDisplay, ThePresenterNameShowsItsOwnMenuOnARightClickAndTheMenuKey) {
    EXPECT_EQ(RunChild("ThePresenterNameShowsItsOwnMenuOnARightClickAndTheMenuKey"), 0);
}

// The presenter's sheet on the server: a right click the server delivers on the name shows
// the field's own menu, a window of its own at the click, and its letter A chooses Select
// All, so that what is typed next replaces the name. The menu key shows the menu below the
// caret; Escape closes it, and the keys go on to the name.
TEST(KolvaneDisplayChild, ThePresenterNameShowsItsOwnMenuOnARightClickAndTheMenuKey) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kName = 1000;
    StartUnicodeManager(0);
    PresenterSheet shown;
    CWJPropertySheet& sheet = shown.sheet;
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Presenter")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return InputFocus() == x; }));
    HWND page = dialoghost::PageOf(sheet.m_hWnd);
    HWND name = page ? ::GetWindow(::GetDlgItem(page, kName), GW_CHILD) : nullptr;
    ASSERT_NE(name, nullptr);
    auto* field = dynamic_cast<CMultilineUnicodeEditCtl*>(CWnd::FromHandlePermanent(name));
    ASSERT_NE(field, nullptr);
    const auto text = [field] {
        const StringW value = field->GetString();
        return std::u16string(static_cast<const WCHAR*>(value), value.GetLength());
    };
    // The person: once a menu shows, where it is, then the key given.
    std::atomic<bool> found{false};
    RECT place{};
    const auto person = [&](xcb_keysym_t key) {
        found = false;
        return std::thread([&, key] {
            const xcb_window_t popup = WaitForPopup();
            if (!popup)
                return;
            place = GeometryOf(popup);
            found = true;
            PressKey(x, key);
        });
    };

    // A left click puts the caret in the name; the right click beside it opens the menu.
    POINT at = PlaceOf(sheet.m_hWnd, name);
    const std::string window = std::to_string(x);
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y);
    RunCommand("xdotool mousemove --window " + window + " " + where + " click 1 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == name; }));
    ASSERT_TRUE(PumpUntil([&] { return field->GetSelectionAnchor() == field->GetSelectionEnd(); }));
    POINT screen = at;
    ::ClientToScreen(sheet.m_hWnd, &screen);
    std::thread hands = person('a');
    RunCommand("xdotool mousemove --window " + window + " " + where + " click 3 2>&1");
    EXPECT_TRUE(PumpUntil(
        [&] { return field->GetSelectionAnchor() == 0 && field->GetSelectionEnd() == 4; }));
    hands.join();
    EXPECT_TRUE(found) << "no menu showed";
    EXPECT_EQ(place.left, screen.x);
    EXPECT_EQ(place.top, screen.y);
    EXPECT_TRUE(PumpUntil([] { return FindPopup() == 0; })) << "the menu went";
    PressKey(x, 'b');
    EXPECT_TRUE(PumpUntil([&] { return text() == u"b"; }));

    const CARET_STATE caret = GetCaretState();
    ASSERT_EQ(caret.owner, name);
    POINT below{caret.rect.left, caret.rect.bottom};
    ::ClientToScreen(name, &below);
    hands = person(0xFF1B); // Escape
    PressKey(x, 0xFF67);    // the menu key
    EXPECT_TRUE(PumpUntil([&] { return found && FindPopup() == 0; }));
    hands.join();
    EXPECT_TRUE(found) << "no menu showed";
    EXPECT_EQ(place.left, below.x);
    EXPECT_EQ(place.top, below.y);
    PressKey(x, 'e');
    EXPECT_TRUE(PumpUntil([&] { return text() == u"be"; }));
    sheet.DestroyWindow();
    PumpUntil([] { return FindWindow("Presenter") == 0; });
}

TEST(KolvaneDisplay, NewServerTypeListDropsWithAScrollBarAndScrollsWithTheWheel) {
    EXPECT_EQ(RunChild("NewServerTypeListDropsWithAScrollBarAndScrollsWithTheWheel"), 0);
}

// The new-server dialog's Type list, dropped by a click: its window shows the list's scroll
// bar beside the whole rows that fit the combo's height, and the wheel over it scrolls it.
// By keys, Return takes the entry Down reached and Escape puts back the one before; either
// closes the list, and the dialog runs on.
TEST(KolvaneDisplayChild, NewServerTypeListDropsWithAScrollBarAndScrollsWithTheWheel) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kType = 1040;
    StartUnicodeManager(0);
    DLG_NewServer dialog(nullptr);
    ASSERT_TRUE(dialog.Create(5259));
    dialog.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Enter Server Name")) != 0; }));
    HWND combo = ::GetDlgItem(dialog.m_hWnd, kType);
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(::SendMessageA(combo, CB_GETCOUNT, 0, 0), 10);
    // More items than the dropped list shows, whatever the height of the dialog font's rows.
    for (int i = 0; i < 10; ++i)
        ::SendMessageA(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(("Type " + std::to_string(i)).c_str()));
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    Click(x, PlaceOf(dialog.m_hWnd, combo));
    xcb_window_t popup = 0;
    ASSERT_TRUE(PumpUntil([&] { return (popup = FindPopup()) != 0; }));
    HWND list = nullptr;
    for (HWND w = ::GetWindow(dialog.m_hWnd, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::IsWindowVisible(w) && ::GetWindow(w, GW_OWNER) == dialog.m_hWnd)
            list = w;
    ASSERT_NE(list, nullptr);
    RECT frame{};
    RECT client{};
    ::GetWindowRect(list, &frame);
    ::GetClientRect(list, &client);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Not every item fits: the bar takes the list's right edge.
    const int rows = client.bottom / static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_LT(rows, count);
    EXPECT_EQ(client.right, width - 2 - GetSystemMetrics(SM_CXVSCROLL));
    // The X window is the whole list, showing what the raster back end renders of it.
    std::vector<std::uint32_t> want;
    std::vector<std::uint32_t> got;
    EXPECT_TRUE(PumpUntil([&] {
        want = RenderedWhole(list);
        got = Shown(popup, width, height);
        return want == got;
    }));
    // The bar's arrows: dark pixels in its top and bottom squares, on the button face.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    auto darkIn = [&](int top) {
        std::vector<std::uint32_t> square;
        for (int y = top; y < top + bar && y < height; ++y)
            for (int c = width - 1 - bar; c < width - 1; ++c)
                if (static_cast<size_t>(y * width + c) < got.size())
                    square.push_back(got[static_cast<size_t>(y * width + c)]);
        return DarkPixels(square);
    };
    EXPECT_GT(darkIn(1), 3u);
    EXPECT_GT(darkIn(height - 1 - bar), 3u);
    // The wheel turned towards the person over the list.
    ASSERT_EQ(::SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = 5;
        e.root = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data->root;
        e.event = popup;
        e.event_x = static_cast<std::int16_t>(width / 2);
        e.event_y = static_cast<std::int16_t>(height / 2);
        e.same_screen = 1;
        xcb_send_event(g_x, 0, popup, 0, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(g_x);
    EXPECT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LB_GETTOPINDEX, 0, 0) > 0; }));
    EXPECT_TRUE(::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(client.bottom % static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)), 0);

    // The keys go through the dialog manager, as a dialog's loop takes them.
    auto until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            MSG msg{};
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!::IsDialogMessageA(dialog.m_hWnd, &msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    auto chosen = [&] { return ::SendMessageA(combo, CB_GETCURSEL, 0, 0); };
    auto dropped = [&] { return ::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    const LRESULT first = chosen();
    PressKey(x, 0xFF54); // Down
    EXPECT_TRUE(until([&] { return chosen() != first; }));
    const LRESULT taken = chosen();
    PressKey(x, 0xFF0D); // Return
    EXPECT_TRUE(until([&] { return !dropped() && FindPopup() == 0; }));
    EXPECT_EQ(chosen(), taken);
    PressKey(x, 0xFFC1); // F4 drops it again
    EXPECT_TRUE(until([&] { return dropped() && FindPopup() != 0; }));
    PressKey(x, 0xFF54);
    EXPECT_TRUE(until([&] { return chosen() != taken; }));
    PressKey(x, 0xFF1B); // Escape
    EXPECT_TRUE(until([&] { return !dropped() && FindPopup() == 0; }));
    EXPECT_EQ(chosen(), taken);
    EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(FindWindow("Enter Server Name"), x);
    dialog.DestroyWindow();
    Pump();
}

TEST(KolvaneDisplay, OneClickOnCancelAfterTheRangeBoxEndsThePresenterSheet) {
    EXPECT_EQ(RunChild("OneClickOnCancelAfterTheRangeBoxEndsThePresenterSheet"), 0);
}

// Too low a read rate typed, then the field left by a click on OK (the range box comes up
// while the button is held, and the release lands in the box) or by Tab: once the box is
// answered with Return the pointer is nobody's (a window manager's close button would take
// a click), and one click on Cancel ends the sheet, whose X window goes, the rate unchanged.
TEST(KolvaneDisplayChild, OneClickOnCancelAfterTheRangeBoxEndsThePresenterSheet) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kReadRate = 1061;
    StartUnicodeManager(0);
    AfxSetAppName("Range Check");
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "left by a click on OK" : "left by Tab");
        PresenterSheet shown;
        CPresLocks locks;
        locks.m_bits = 0xFF; // every field may be changed
        shown.table.SetLocks(locks);
        CWJPropertySheet& sheet = shown.sheet;
        bool boxShown = false;
        bool boxAnswered = false;
        bool pointerFree = false;
        bool endedByOneClick = false;
        std::thread person;
        dialoghost::ScriptedLoops loops([&](HWND shown) {
            xcb_window_t x = 0;
            if (!PumpUntil([&] { return (x = FindWindow("Presenter")) != 0; }))
                return;
            HWND page = dialoghost::PageOf(shown);
            HWND rate = page ? ::GetDlgItem(page, kReadRate) : nullptr;
            if (!rate)
                return;
            ::SetFocus(rate);
            ::SetDlgItemTextA(page, kReadRate, "39");
            const POINT ok = PlaceOf(shown, ::GetDlgItem(shown, IDOK));
            const POINT cancel = PlaceOf(shown, ::GetDlgItem(shown, IDCANCEL));
            // The person acts on the server while the sheet's loop (and the box's) runs.
            person = std::thread([&, x, ok, cancel] {
                auto waitFor = [](const std::function<bool()>& done) {
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!done() && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return done();
                };
                if (byClick)
                    Click(x, ok);
                else
                    PressKey(x, 0xFF09); // Tab
                xcb_window_t box = 0;
                boxShown = waitFor([&] { return (box = FindWindow("Range Check")) != 0; });
                if (!boxShown) {
                    PressKey(x, 0xFF1B);
                    return;
                }
                PressKey(box, 0xFF0D); // Return
                boxAnswered = waitFor([] { return FindWindow("Range Check") == 0; });
                // The sheet takes the keyboard back once it has dealt with the box's end: a
                // press it still held would hold the pointer by then.
                boxAnswered = waitFor([&] { return InputFocus() == x; }) && boxAnswered;
                pointerFree = PointerFree();
                Click(x, cancel);
                endedByOneClick = waitFor([] { return FindWindow("Presenter") == 0; });
                if (!endedByOneClick)
                    PressKey(x, 0xFF1B); // Escape ends it all the same
            });
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        if (person.joinable())
            person.join();
        EXPECT_TRUE(boxShown);
        EXPECT_TRUE(boxAnswered);
        EXPECT_TRUE(pointerFree);
        EXPECT_TRUE(endedByOneClick);
        EXPECT_EQ(shown.presenter.GetLockableData().m_readRate, 180);
        EXPECT_EQ(::GetCapture(), nullptr);
        PumpUntil([] { return FindWindow("Presenter") == 0; });
    }
}

TEST(KolvaneDisplay, TheDefaultFrameGoesWithTheFocusToCancelAndBack) {
    EXPECT_EQ(RunChild("TheDefaultFrameGoesWithTheFocusToCancelAndBack"), 0);
}

// The new-server dialog driven by Tab on the server: OK, disabled until a name is typed,
// has no frame; then on Cancel the default's dark frame is round Cancel and not OK, as
// Return would press Cancel; Tab on into the name field puts it back round OK.
TEST(KolvaneDisplayChild, TheDefaultFrameGoesWithTheFocusToCancelAndBack) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kName = 1020;
    constexpr int kType = 1040;
    StartUnicodeManager(0);
    DLG_NewServer dialog(nullptr);
    bool unframedWhileDisabled = false;
    bool framedAtFirst = false;
    bool reachedCancel = false;
    bool framedOnCancel = false;
    bool reachedName = false;
    bool framedBack = false;
    std::thread person;
    dialoghost::ScriptedLoops loops([&](HWND shown) {
        xcb_window_t x = 0;
        if (!PumpUntil([&] { return (x = FindWindow("Enter Server Name")) != 0; }))
            return;
        const HWND ok = ::GetDlgItem(shown, IDOK);
        const HWND cancel = ::GetDlgItem(shown, IDCANCEL);
        const HWND name = ::GetDlgItem(shown, kName);
        // A type chosen: the name is all OK waits for.
        ::SendMessageA(::GetDlgItem(shown, kType), CB_SETCURSEL, 0, 0);
        // The person at the server, while the dialog's loop runs here.
        person = std::thread([&, shown, x, ok, cancel, name] {
            auto waitFor = [](const std::function<bool()>& done) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!done() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return done();
            };
            // Whether the button's top edge, as the server shows it, is the default's dark
            // line.
            auto framed = [&](HWND button) {
                RECT r{};
                ::GetWindowRect(button, &r);
                const std::vector<std::uint32_t> all = ShownControl(shown, x, button, 0);
                const auto width =
                    std::min<size_t>(static_cast<size_t>(r.right - r.left), all.size());
                const std::vector<std::uint32_t> top(all.begin(),
                                                     all.begin() + static_cast<long>(width));
                return !top.empty() && DarkPixels(top) > top.size() * 3 / 4;
            };
            auto tabTo = [&](HWND control) {
                for (int i = 0; i < 6 && ::GetFocus() != control; ++i) {
                    const HWND before = ::GetFocus();
                    PressKey(x, 0xFF09);
                    waitFor([&] { return ::GetFocus() != before; });
                }
                return ::GetFocus() == control;
            };
            // OK waits for a name: disabled, it is no default Return could press.
            unframedWhileDisabled =
                waitFor([&] { return !::IsWindowEnabled(ok) && !framed(ok) && !framed(cancel); });
            if (::GetFocus() == name)
                PressKey(x, 'a');
            framedAtFirst =
                waitFor([&] { return ::IsWindowEnabled(ok) && framed(ok) && !framed(cancel); });
            reachedCancel = tabTo(cancel);
            framedOnCancel = waitFor([&] { return framed(cancel) && !framed(ok); });
            reachedName = tabTo(name);
            framedBack = waitFor([&] { return framed(ok) && !framed(cancel); });
            PressKey(x, 0xFF1B); // Escape
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    if (person.joinable())
        person.join();
    EXPECT_TRUE(unframedWhileDisabled);
    EXPECT_TRUE(framedAtFirst);
    EXPECT_TRUE(reachedCancel);
    EXPECT_TRUE(framedOnCancel);
    EXPECT_TRUE(reachedName);
    EXPECT_TRUE(framedBack);
}

// ---- The example prompter, a program of its own on the server.

// A running program whose standard output the test reads line by line.
class Program {
public:
    Program(const std::vector<std::string>& arguments) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~Program() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    // Waits (at most the time given) for a line of output that holds the text.
    bool WaitForLine(const std::string& text, std::chrono::seconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                const std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                m_lines.push_back(line);
                if (line.find(text) != std::string::npos)
                    return true;
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_pending.append(buffer, static_cast<size_t>(got));
        }
        return false;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }
    // Its processor time so far, every thread's, in nanoseconds.
    long long ProcessorTime() const {
        long long total = 0;
        const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks)) {
            std::ifstream in(task.path() / "schedstat");
            long long ran = 0;
            in >> ran;
            total += ran;
        }
        return total;
    }
    // Its exit status once it ends within the wait, else -1.
    int WaitForExit(std::chrono::seconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_ended = false;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// A PNG's pixels as 0x00RRGGBB, top row first; empty when it cannot be read.
std::vector<std::uint32_t> PngPixels(const std::string& path) {
    std::vector<std::uint32_t> out;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        const int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        for (int y = 0; y < cairo_image_surface_get_height(png); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(png); ++x)
                out.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] &
                              0xFFFFFF);
    }
    cairo_surface_destroy(png);
    return out;
}

void PressKey(xcb_window_t window, xcb_keysym_t symbol) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(g_x);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
    for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = code;
        e.root = screen->root;
        e.event = window;
        e.same_screen = 1;
        xcb_send_event(g_x, 0, window, 0, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(g_x);
}

// The prompter scrolls its story to the last frame it wrote and stops there: the window
// keeps that picture, takes no processor time while it waits, says so, and Escape closes it.
TEST(KolvaneDisplay, PrompterWindowStopsAtTheLastFrameAndWaitsIdleUntilEscape) {
    TempFolder scratch;
    const std::string story = scratch.Path("sample.story");
    ASSERT_EQ(std::system(("RAVLIN_DISPLAY=none '" + std::string(MAKE_SAMPLE) + "' '" + story +
                           "' >/dev/null")
                              .c_str()),
              0);
    const std::string frames = scratch.Path("frames");
    Program prompter({PROMPTER_EXAMPLE, story, frames, "96"});
    ASSERT_TRUE(prompter.WaitForLine("frames in", std::chrono::seconds(60)));
    const std::string said = prompter.Lines().back();
    const int count = std::atoi(said.c_str());
    ASSERT_GT(count, 1) << said;
    ASSERT_TRUE(prompter.WaitForLine("waits to be closed", std::chrono::seconds(60)));
    EXPECT_NE(prompter.Lines().back().find("Escape"), std::string::npos);

    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Prompter - " + story)) != 0; }));
    char last[32];
    std::snprintf(last, sizeof last, "/frame-%04d.png", count);
    const std::vector<std::uint32_t> lastFrame = PngPixels(frames + last);
    ASSERT_EQ(lastFrame.size(), 720u * 576u);
    // The last picture is on the server once the window has painted it.
    EXPECT_TRUE(PumpUntil([&] { return Shown(x, 720, 576) == lastFrame; }));

    const long long before = prompter.ProcessorTime();
    ASSERT_GT(before, 0); // the process's time can be read
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long spent = prompter.ProcessorTime() - before;
    EXPECT_LT(spent, 20'000'000) << spent << " ns of processor time in 2 s";
    EXPECT_EQ(Shown(x, 720, 576), lastFrame);

    PressKey(x, 0xFF1B); // Escape
    EXPECT_EQ(prompter.WaitForExit(std::chrono::seconds(10)), 0);
}

// ---- The sheets by keyboard alone, as a person at a display without a window manager.

// Keys as the server delivers a person's: to the window that has the X input focus, not to a
// window the test names.
void Keys(const std::string& keys) {
    RunCommand("xdotool key --delay 40 " + keys + " 2>&1");
}

// The pointer in the screen's far corner, away from every window.
void PointerAway() {
    RunCommand("xdotool mousemove 1279 1023 2>&1");
}

// The child's report of each window that becomes active: "active <title> focus=<id>
// cancel=<x>,<y>": the control of its dialog or page that holds the focus, and the place of
// its Cancel button in its client area.
struct Active {
    std::string title;
    int focus = 0;
    POINT cancel{};
};

bool ParseActive(const std::string& line, Active& out) {
    const std::string lead = "active ";
    const size_t f = line.rfind(" focus=");
    if (line.compare(0, lead.size(), lead) != 0 || f == std::string::npos)
        return false;
    out.title = line.substr(lead.size(), f - lead.size());
    int focus = 0, x = 0, y = 0;
    if (std::sscanf(line.c_str() + f, " focus=%d cancel=%d,%d", &focus, &x, &y) != 3)
        return false;
    out.focus = focus;
    out.cancel = POINT{x, y};
    return true;
}

// Waits for the child to report an active window (of that title, when one is given).
bool WaitForActive(Program& child, Active& out, const std::string& title = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!child.WaitForLine("active ", std::chrono::seconds(1)))
            continue;
        if (ParseActive(child.Lines().back(), out) && (title.empty() || out.title == title))
            return true;
    }
    return false;
}

// Waits until the server gives the input focus to the X window of that title; that window.
xcb_window_t WaitForFocus(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const xcb_window_t x = FindWindow(title);
        if (x && InputFocus() == x)
            return x;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The presenter sheet and the Unicode options sheet by keys alone, the pointer away from
// them: the window the program opens takes the keys; Return with a read rate the page
// refuses shows the range box and the sheet runs on; after the box one click on Cancel ends
// the sheet with nothing changed; Escape in the name field cancels; Tab leaves the General
// page's radio buttons and reaches OK.
TEST(KolvaneDisplay, SheetsAnswerTheKeyboardAlone) {
    setenv("RAVLIN_KOLVANE_DISPLAY_CHILD", "1", 1);
    Program child(
        {"/proc/self/exe", "--gtest_filter=KolvaneDisplayChild.SheetsAnswerTheKeyboardAlone"});
    unsetenv("RAVLIN_KOLVANE_DISPLAY_CHILD");
    PointerAway();

    // The presenter's attributes: Tab from the name to the read rate (its text selected).
    Active sheet;
    ASSERT_TRUE(WaitForActive(child, sheet));
    EXPECT_EQ(sheet.focus, 1000) << child.Lines().back();
    const xcb_window_t x = WaitForFocus(sheet.title);
    ASSERT_NE(x, 0u) << "the sheet never took the input focus";
    Keys("Tab Tab Tab Tab Tab Tab 3 9 Return");
    Active box;
    ASSERT_TRUE(WaitForActive(child, box));
    EXPECT_NE(box.title, sheet.title);
    EXPECT_NE(FindWindow(sheet.title), 0u) << "the sheet ended under the range box";
    ASSERT_NE(WaitForFocus(box.title), 0u);
    Keys("Return");
    Active back;
    ASSERT_TRUE(WaitForActive(child, back, sheet.title));
    ASSERT_NE(WaitForFocus(sheet.title), 0u);
    // One click on Cancel.
    RunCommand("xdotool mousemove --window " + std::to_string(x) + " " +
               std::to_string(back.cancel.x) + " " + std::to_string(back.cancel.y) +
               " click 1 2>&1");
    PointerAway();
    ASSERT_TRUE(child.WaitForLine("ended presenter", std::chrono::seconds(10)));
    EXPECT_EQ(child.Lines().back(), "ended presenter result=0 readrate=180");

    // Escape in the presenter's name.
    ASSERT_TRUE(WaitForActive(child, sheet, sheet.title));
    EXPECT_EQ(sheet.focus, 1000);
    ASSERT_NE(WaitForFocus(sheet.title), 0u);
    Keys("Escape");
    ASSERT_TRUE(child.WaitForLine("ended presenter", std::chrono::seconds(10)));
    EXPECT_EQ(child.Lines().back(), "ended presenter result=0 readrate=180");

    // The Unicode options: Choose Font, the language group, the two check boxes, then OK,
    // which Space presses.
    Active options;
    ASSERT_TRUE(WaitForActive(child, options, "Options"));
    EXPECT_EQ(options.focus, 1011);
    ASSERT_NE(WaitForFocus("Options"), 0u);
    Keys("Tab Tab Tab Tab space");
    ASSERT_TRUE(child.WaitForLine("ended options", std::chrono::seconds(10)));
    EXPECT_EQ(child.Lines().back(), "ended options result=1");
    EXPECT_EQ(child.WaitForExit(std::chrono::seconds(20)), 0);
}

// The control of a dialog or page that holds the window: the window itself, or its ancestor
// whose parent is a dialog (an inner window of a control stands for the control).
HWND ControlOf(HWND window) {
    for (HWND w = window; w; w = ::GetParent(w)) {
        HWND parent = ::GetParent(w);
        char name[32] = {};
        if (parent && ::GetClassNameA(parent, name, sizeof name) && std::string(name) == "#32770")
            return w;
    }
    return window;
}

// Tells on standard output of each window that becomes active (see ParseActive).
HWND g_reported = nullptr;
void ReportActive(HWND, UINT, UINT_PTR, DWORD) {
    HWND active = ::GetActiveWindow();
    if (!active || active == g_reported || !::IsWindowVisible(active))
        return;
    g_reported = active;
    char title[128] = {};
    ::GetWindowTextA(active, title, sizeof title);
    HWND focus = ControlOf(::GetFocus());
    HWND cancel = ::GetDlgItem(active, IDCANCEL);
    const POINT at = cancel ? PlaceOf(active, cancel) : POINT{0, 0};
    std::printf("active %s focus=%d cancel=%d,%d\n", title,
                focus ? static_cast<int>(::GetWindowLongPtrA(focus, GWLP_ID)) : 0,
                static_cast<int>(at.x), static_cast<int>(at.y));
    std::fflush(stdout);
}

TEST(KolvaneDisplayChild, SheetsAnswerTheKeyboardAlone) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    CUnicodeManager* manager = StartUnicodeManager(0);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, ReportActive);
    CPresenterTable table;
    table.CreateDefault(0, 180);
    CPresLocks locks;
    locks.m_bits = 0xFF;
    table.SetLocks(locks);
    for (int round = 0; round < 2; ++round) {
        CPresenter presenter;
        presenter.CreateDefault(0, 180);
        presenter.SetName(u"Anna");
        g_reported = nullptr;
        const int result = presenter.InvokeProperties(&table, nullptr, 0, 0);
        std::printf("ended presenter result=%d readrate=%ld\n", result,
                    static_cast<long>(presenter.GetLockableData().m_readRate));
        std::fflush(stdout);
    }
    {
        CWJPropertySheet sheet("Options", nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        manager->AddPropertyPages(sheet);
        g_reported = nullptr;
        const INT_PTR result = sheet.DoModal();
        std::printf("ended options result=%d\n", static_cast<int>(result));
        std::fflush(stdout);
    }
    ::KillTimer(nullptr, timer);
}

// ---- The splitter's tracker while a bar is dragged

// A pane that shows something of its own: a white field with a black cross.
class CCrossView : public CView {
    DECLARE_DYNCREATE(CCrossView)
public:
    void OnDraw(CDC* dc) override {
        CRect r;
        GetClientRect(&r);
        CBrush white(RGB(255, 255, 255));
        ::FillRect(dc->m_hDC, &r, white);
        dc->MoveTo(0, 0);
        dc->LineTo(r.right, r.bottom);
        dc->MoveTo(r.right, 0);
        dc->LineTo(0, r.bottom);
    }
};
IMPLEMENT_DYNCREATE(CCrossView, CView)

TEST(KolvaneDisplay, ASplitterBarsTrackerShowsOverThePanesWhileDraggedAndLeavesNoTrace) {
    EXPECT_EQ(RunChild("ASplitterBarsTrackerShowsOverThePanesWhileDraggedAndLeavesNoTrace"), 0);
}

// A static splitter of two rows fills its window; the bar between them is dragged with the
// button held. While it is held the tracker shows on the X window across the panes where
// the bar will go; Escape takes it away with nothing moved, and a release moves the bar,
// the window then showing just what the layer paints.
TEST(KolvaneDisplayChild, ASplitterBarsTrackerShowsOverThePanesWhileDraggedAndLeavesNoTrace) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "Splitter Drag",
                              WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, RECT{40, 40, 360, 360},
                              nullptr, 0));
    CRect client;
    host.GetClientRect(&client);
    CSplitterWndEx splitter;
    ASSERT_TRUE(splitter.CreateStatic(&host, 2, 1));
    for (int row = 0; row < 2; ++row)
        ASSERT_TRUE(splitter.CreateView(row, 0, RUNTIME_CLASS(CCrossView), CSize(client.right, 100),
                                        nullptr));
    splitter.MoveWindow(0, 0, client.right, client.bottom);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Splitter Drag")) != 0; }));
    ASSERT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
    const int width = client.right;
    const int height = client.bottom;
    const std::vector<std::uint32_t> before = Shown(x, width, height);
    ASSERT_EQ(before.size(), static_cast<size_t>(width * height));

    // The bar's place now, in the window's client coordinates (the splitter's own).
    auto firstRow = [&] {
        RECT pane{};
        ::GetWindowRect(splitter.GetPane(0, 0)->m_hWnd, &pane);
        ::MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
        return pane;
    };
    const RECT first = firstRow();
    const int barY = first.bottom + 2;
    const int paneRow = 60; // a row well inside the first pane
    const std::string window = std::to_string(x);
    auto pointer = [&](int px, int py, const std::string& then) {
        RunCommand("xdotool mousemove --window " + window + " " + std::to_string(px) + " " +
                   std::to_string(py) + " " + then + " 2>&1");
    };
    // Pixels of rows [top, bottom) that differ from what was shown before the drag.
    auto changedIn = [&](const std::vector<std::uint32_t>& shown, int top, int bottom) {
        size_t changed = 0;
        for (int py = std::max(top, 0); py < std::min(bottom, height); ++py)
            for (int px = 0; px < width; ++px)
                changed += shown[static_cast<size_t>(py * width + px)] !=
                           before[static_cast<size_t>(py * width + px)];
        return changed;
    };
    // Drags the bar down to y with the button held; true once the X window shows the
    // tracker there, across the panes, and nothing else changed above it.
    // (Each drag at another x, so that two presses do not make a double-click.)
    auto dragTo = [&](int px, int y) {
        pointer(px, barY, "mousedown 1");
        if (!PumpUntil([&] { return splitter.IsTracking(); }))
            return false;
        pointer(px, y, "");
        return PumpUntil([&] {
            const std::vector<std::uint32_t> shown = Shown(x, width, height);
            return shown.size() == before.size() &&
                   changedIn(shown, y - 2, y + 2) >= static_cast<size_t>(width) &&
                   changedIn(shown, 0, paneRow) == 0;
        });
    };

    const LONG rowBefore = first.bottom - first.top;
    EXPECT_TRUE(dragTo(60, 200)) << "the tracker shows while the button is held";
    // A pane painted again under the tracker, which then moves on: it shows at its new
    // place only.
    HWND second = splitter.GetPane(1, 0)->m_hWnd;
    ::InvalidateRect(second, nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return !::GetUpdateRect(second, nullptr, FALSE); }));
    pointer(60, 230, "");
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::uint32_t> shown = Shown(x, width, height);
        return shown.size() == before.size() && changedIn(shown, 190, 210) == 0 &&
               changedIn(shown, 228, 232) >= static_cast<size_t>(width);
    })) << "the tracker moves on from where it was";
    Keys("Escape");
    EXPECT_TRUE(PumpUntil([&] { return !splitter.IsTracking(); }));
    EXPECT_TRUE(PumpUntil([&] { return Shown(x, width, height) == before; }))
        << "the tracker is gone and the panes show as before";
    pointer(60, 200, "mouseup 1");
    Pump();
    EXPECT_EQ(firstRow().bottom - firstRow().top, rowBefore) << "Escape moves nothing";
    EXPECT_EQ(Shown(x, width, height), before);

    EXPECT_TRUE(dragTo(200, 200)) << "the tracker shows while the button is held";
    pointer(200, 200, "mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return !splitter.IsTracking(); }));
    EXPECT_GT(firstRow().bottom - firstRow().top, rowBefore + 50) << "the release moves the bar";
    EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u) << "no trace of the tracker is left";
    host.DestroyWindow();
}

// ---- A docked list keeps the keys

// A panel whose content is a list of five names.
class CListPanel : public CDockableWindow {
public:
    int OnCreateContents(LPCREATESTRUCT, CCreateContext*) override {
        if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY,
                         RECT{0, 0, 1, 1}, this, AFX_IDW_PANE_FIRST))
            return 0;
        for (const char* name : {"Anna", "Bert", "Cleo", "Dirk", "Ella"})
            list.AddString(name);
        return 1;
    }
    CSize CalcFloatingSize(int width, int height) override { return CSize(width, height); }
    CSize CalcDockedSize(BOOL horz, int width, int height) override {
        return horz ? CSize(width, 120) : CSize(140, height);
    }
    CSize CalcFixedSize(BOOL, BOOL horz) override {
        return horz ? CSize(200, 120) : CSize(140, 200);
    }
    CListBox list;
};

TEST(KolvaneDisplay, ADockedListThatHadTheKeysTakesThemAfterAClickOnTheStatusBarAndAMessageBox) {
    EXPECT_EQ(RunChild("ADockedListThatHadTheKeysTakesThemAfterAClickOnTheStatusBarAndAMessageBox"),
              0);
}

// A frame with a list in a panel docked at its left, a view and a status bar, driven by
// the pointer and by keys the server delivers to the window with the input focus: a click
// on the list's first item, Down, a click on the status bar, Down, a message box over the
// frame answered with Return, Down: the selection moves each time.
TEST(KolvaneDisplayChild,
     ADockedListThatHadTheKeysTakesThemAfterAClickOnTheStatusBarAndAMessageBox) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(
        frame->Create(nullptr, "Docked Names", WS_OVERLAPPEDWINDOW, RECT{40, 40, 560, 440}));
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame,
                              AFX_IDW_PANE_FIRST));
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    EnableExtendedDocking(frame, CBRS_ALIGN_ANY);
    auto* panel = new CListPanel;
    panel->m_bAutoDelete = TRUE;
    ASSERT_TRUE(panel->Create(frame, 0xE901, "Names", RECT{0, 0, 152, 208},
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    panel->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(panel, AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    frame->ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return (x = FindWindow("Docked Names")) != 0 && InputFocus() == x; }));
    CListBox& list = panel->list;
    const std::string window = std::to_string(x);
    auto click = [&](POINT at) {
        RunCommand("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + " click 1 2>&1");
        Pump();
    };
    auto down = [&](int selected) {
        Keys("Down");
        return PumpUntil([&] { return list.GetCurSel() == selected; });
    };

    CRect item;
    list.GetItemRect(0, &item);
    ::MapWindowPoints(list.m_hWnd, frame->m_hWnd, reinterpret_cast<POINT*>(&item), 2);
    click(POINT{item.left + 10, (item.top + item.bottom) / 2});
    EXPECT_TRUE(PumpUntil([&] { return list.GetCurSel() == 0; }));
    EXPECT_TRUE(down(1));
    CRect strip;
    status->GetWindowRect(&strip);
    ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
    click(POINT{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2});
    EXPECT_TRUE(down(2)) << "after a click on the status bar: " << list.GetCurSel();

    std::thread person([] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        xcb_window_t box = 0;
        while (std::chrono::steady_clock::now() < deadline && !(box = FindWindow("About Names")))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (box && std::chrono::steady_clock::now() < deadline && InputFocus() != box)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Keys("Return");
    });
    EXPECT_EQ(MessageBoxA(frame->m_hWnd, "Five names.", "About Names", MB_OK), IDOK);
    person.join();
    EXPECT_TRUE(PumpUntil([&] { return InputFocus() == x; }));
    EXPECT_TRUE(down(3)) << "after the message box: " << list.GetCurSel();
    EXPECT_EQ(::GetFocus(), list.m_hWnd);
    frame->DestroyWindow();
    Pump();
}

// The Unicode edit noting the parts of lines it draws, in display order.
class CNotedUnicodeEdit : public CMultilineUnicodeEditCtl {
public:
    std::vector<std::u16string> parts;

protected:
    void DrawStringPortion(CDC& dc, const CRect& rect, const std::u16string& part,
                           const std::vector<int>& classes, bool selected) override {
        parts.push_back(part);
        CMultilineUnicodeEditCtl::DrawStringPortion(dc, rect, part, classes, selected);
    }
};

// A window of its own holding a multi-line Unicode edit from (10, 10) to (right, 190),
// shown, its X window found holding the keys; destroyed with it. Points are in the edit's
// client area.
template <typename Edit = CMultilineUnicodeEditCtl> struct UnicodeEditWindow {
    CWnd host;
    Edit edit;
    xcb_window_t x = 0;
    std::string window; // the X window's id, for xdotool
    int h = 0;          // the edit's line height

    ~UnicodeEditWindow() {
        edit.DestroyWindow();
        host.DestroyWindow();
        Pump();
    }
    // Whether the window could be made and shown, and has the keys.
    bool Show(const std::string& title, int right) {
        if (!host.CreateEx(0, nullptr, title.c_str(), WS_OVERLAPPED | WS_CAPTION,
                           CRect(100, 100, right + 130, 320), nullptr, 0) ||
            !edit.Create(&host, 100, CRect(10, 10, right, 190)))
            return false;
        edit.SetInitialHighlightOff();
        host.ShowWindow(SW_SHOW);
        h = edit.GetTextHeight();
        if (h <= 0 || !PumpUntil([&] { return (x = FindWindow(title)) != 0 && InputFocus() == x; }))
            return false;
        window = std::to_string(x);
        return true;
    }
    // Clicks of the first button the server delivers at a point.
    void Click(POINT at, int count = 1) {
        ::MapWindowPoints(edit.m_hWnd, host.m_hWnd, &at, 1);
        RunCommand("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + " click --repeat " + std::to_string(count) +
                   " --delay 60 1 2>&1");
        Pump();
    }
    std::u16string Text() const {
        const StringW t = edit.GetString();
        return std::u16string(t, static_cast<size_t>(t.GetLength()));
    }
};

TEST(KolvaneDisplay, TheUnicodeEditTypesWhereItsCaretShowsAndADoubleClickSelectsAWord) {
    EXPECT_EQ(RunChild("TheUnicodeEditTypesWhereItsCaretShowsAndADoubleClickSelectsAWord"), 0);
}

// The multi-line Unicode edit in a window of its own, driven by the pointer and by keys the
// server delivers: a click in the first paragraph, End and three letters, with the ordering
// off and on: the caret shows behind "one.", the letters go there and the X window shows
// them on that line, and the next paragraph keeps its start. A double click on "Latin"
// selects it. Then letters typed at a line's start until two Arabic words wrap onto the
// next line of the left-to-right paragraph: that line shows the words first and the Latin
// after them on the right.
TEST(KolvaneDisplayChild, TheUnicodeEditTypesWhereItsCaretShowsAndADoubleClickSelectsAWord) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    CUnicodeManager* manager = StartUnicodeManager(0);
    UnicodeEditWindow<CNotedUnicodeEdit> view;
    ASSERT_TRUE(view.Show("Unicode Edit", 430));
    CWnd& host = view.host;
    CNotedUnicodeEdit& edit = view.edit;
    const xcb_window_t x = view.x;
    const int h = view.h;
    auto click = [&](POINT at, int count = 1) { view.Click(at, count); };
    auto text = [&] { return view.Text(); };
    CRect client;
    edit.GetClientRect(&client);
    // The dark pixels the X window shows in the edit's first line from x on.
    auto darkRightOf = [&](int from) {
        CRect band(from, 2, client.right - 4, 2 + h);
        ::MapWindowPoints(edit.m_hWnd, host.m_hWnd, reinterpret_cast<POINT*>(&band), 2);
        CRect whole;
        host.GetClientRect(&whole);
        const std::vector<std::uint32_t> all = Shown(x, whole.right, whole.bottom);
        std::vector<std::uint32_t> part;
        for (int y = band.top; y < band.bottom; ++y)
            for (int c = band.left; c < band.right; ++c)
                if (static_cast<size_t>(y * whole.right + c) < all.size())
                    part.push_back(all[static_cast<size_t>(y * whole.right + c)]);
        return DarkPixels(part);
    };
    for (const int bidi : {0, 1}) {
        SCOPED_TRACE(bidi ? "ordering on" : "ordering off");
        manager->SetBIDIEnabled(bidi);
        edit.SetString(reinterpret_cast<const unsigned short*>(
            u"Plain Latin paragraph one.\nSecond paragraph."));
        click(POINT{30, 2 + h / 2});
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));
        Keys("End");
        EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 26; }));
        const POINT caret = edit.GetCaretPoint();
        EXPECT_EQ(caret.y, 2);
        EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
        EXPECT_EQ(darkRightOf(caret.x + 2), 0u);
        Keys("x y z");
        EXPECT_TRUE(PumpUntil(
            [&] { return text() == u"Plain Latin paragraph one.xyz\nSecond paragraph."; }));
        EXPECT_EQ(edit.GetCaretPoint().y, 2);
        EXPECT_GT(edit.GetCaretPoint().x, caret.x);
        EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
        // The letters on the first line, right of where the caret was.
        EXPECT_GT(darkRightOf(caret.x + 2), 20u);
    }
    // "Latin", letters 6 to 11 of the first line.
    manager->SetBIDIEnabled(0);
    edit.SetString(reinterpret_cast<const unsigned short*>(u"Plain Latin paragraph one."));
    click(POINT{30, 2 + h / 2});
    Keys("Home Right Right Right Right Right Right Right Right");
    ASSERT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 8; }));
    click(POINT{edit.GetCaretPoint().x + 2, 2 + h / 2}, 2);
    EXPECT_TRUE(PumpUntil([&] {
        return edit.GetSelectionAnchor() == 6 && edit.GetSelectionEnd() == 11;
    })) << edit.GetSelectionAnchor()
        << " to " << edit.GetSelectionEnd();
    EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
    // The word shows in the highlight, its letters in the highlight's text colour.
    {
        auto rgb = [](COLORREF c) { // to 0x00RRGGBB
            return static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) |
                                              ((c >> 16) & 0xFF));
        };
        const std::vector<std::uint32_t> field = ShownControl(host.m_hWnd, x, edit.m_hWnd, 3);
        EXPECT_GT(std::count(field.begin(), field.end(), rgb(GetSysColor(COLOR_HIGHLIGHT))), 100);
        EXPECT_GT(std::count(field.begin(), field.end(), rgb(GetSysColor(COLOR_HIGHLIGHTTEXT))),
                  20);
    }

    // Letters at a line's start until the Arabic words wrap.
    manager->SetBIDIEnabled(1);
    const std::u16string arabic =
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    edit.SetString(reinterpret_cast<const unsigned short*>(
        (u"Plain Latin paragraph one and more words " + arabic + u" (marhaban).").c_str()));
    click(POINT{30, 2 + h / 2});
    Keys("ctrl+Home");
    auto wrapped = [&] {
        const CUnicodeEditLayout& layout = edit.GetLayout();
        for (int line = 1; line < layout.GetLineCount(); ++line)
            if (layout.GetLineText(line).substr(0, 1) == u"\u0645")
                return true;
        return false;
    };
    for (int typed = 0; typed < 60 && !wrapped(); ++typed) {
        const size_t length = text().size();
        Keys("w");
        ASSERT_TRUE(PumpUntil([&] { return text().size() == length + 1; }));
    }
    ASSERT_TRUE(wrapped());
    edit.parts.clear();
    EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
    edit.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return !edit.parts.empty(); }));
    // Three parts a line (before, in and after the selection), the first paint's lines.
    std::u16string shown;
    for (size_t i = 0; i + 2 < edit.parts.size() && shown.empty(); i += 3) {
        const std::u16string line = edit.parts[i] + edit.parts[i + 1] + edit.parts[i + 2];
        if (line.find(u"marhaban") != std::u16string::npos)
            shown = line;
    }
    const std::u16string latin = u" (marhaban).";
    ASSERT_GT(shown.size(), latin.size());
    EXPECT_EQ(shown.substr(shown.size() - latin.size()), latin);
    EXPECT_EQ(shown.substr(0, 1), u"\u0645"); // the second word's last letter, at the left
    EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
}

TEST(KolvaneDisplay, AClickInTheUnicodeEditLandsOnTheCharacterDrawnUnderIt) {
    EXPECT_EQ(RunChild("AClickInTheUnicodeEditLandsOnTheCharacterDrawnUnderIt"), 0);
}

// A right-to-left paragraph drawn ".with English words 123 inside" and its Hebrew words on
// the right, clicked through the server with the ordering on: a click just inside the left
// side of "E" puts the caret before it and a letter typed goes there; clicks either side of
// the place between the first two Hebrew letters, drawn at the right, put it between them.
// The places are where the caret of those positions shows. With the ordering off the
// paragraph is drawn in stored order, and a click is before the letter under it. A click at
// a line's top or bottom pixel lands on that line.
TEST(KolvaneDisplayChild, AClickInTheUnicodeEditLandsOnTheCharacterDrawnUnderIt) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    CUnicodeManager* manager = StartUnicodeManager(0);
    UnicodeEditWindow<> view;
    ASSERT_TRUE(view.Show("Unicode Clicks", 530));
    CMultilineUnicodeEditCtl& edit = view.edit;
    const int h = view.h;
    auto click = [&](int at) { view.Click(POINT{at, 2 + h / 2}); };
    // Where the caret of a position shows, set by keys from the paragraph's start.
    auto caretOf = [&](int position) {
        std::string keys = "ctrl+Home";
        for (int i = 0; i < position; ++i)
            keys += " Right";
        Keys(keys);
        EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == position; }));
        return edit.GetCaretPoint().x; // inside the border the caret stands on its place
    };
    const std::u16string text = u"\u05D6\u05D5\u05D4\u05D9 \u05E9\u05D5\u05E8\u05D4 "
                                u"\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA with English words 123 "
                                u"inside.";
    auto reset = [&] {
        edit.SetString(reinterpret_cast<const unsigned short*>(text.c_str()));
        click(4);
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));
    };
    manager->SetBIDIEnabled(1);
    reset();
    const int english = caretOf(22);
    const int hebrew = caretOf(1);
    ASSERT_LT(english, hebrew);
    click(english + 1);
    EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 22; }))
        << edit.GetCaretPosition();
    EXPECT_EQ(PixelsDiffering(view.host.m_hWnd, view.x), 0u);
    Keys("x");
    EXPECT_TRUE(PumpUntil([&] { return view.Text().substr(21, 3) == u" xE"; }));
    reset();
    for (int at : {hebrew - 1, hebrew + 1}) {
        click(at);
        EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 1; }))
            << "at " << at << ": " << edit.GetCaretPosition();
        click(4);
        EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 47; }));
    }
    manager->SetBIDIEnabled(0);
    reset();
    const int fifth = caretOf(5);
    click(fifth + 1);
    EXPECT_TRUE(PumpUntil([&] { return edit.GetCaretPosition() == 5; })) << edit.GetCaretPosition();
    EXPECT_EQ(PixelsDiffering(view.host.m_hWnd, view.x), 0u);
    // Lines are drawn from 2 pixels below the client's top: a click on the first line's bottom
    // pixel is on it, one on the second line's top pixel on that one.
    edit.SetString(reinterpret_cast<const unsigned short*>(u"First\r\nSecond"));
    for (const auto& [y, line] : {std::pair{1 + h, 0}, std::pair{2 + h, 1}}) {
        view.Click(POINT{30, y});
        EXPECT_TRUE(PumpUntil([&, line = line] {
            return edit.GetLayout().GetLineOfPosition(edit.GetCaretPosition()) == line;
        })) << "y "
            << y;
    }
}

TEST(KolvaneDisplay, TheUnicodeEditTakesLineEndsAndPairsWholeAndGivesOtherProgramsLineFeeds) {
    EXPECT_EQ(RunChild("TheUnicodeEditTakesLineEndsAndPairsWholeAndGivesOtherProgramsLineFeeds"),
              0);
}

// The multi-line Unicode edit beside a list, by keys the server delivers: loaded with CR LF
// breaks, Backspace at the second paragraph's start and Delete after End each join the
// paragraphs in one press, and the X window shows the joined line; Backspace after a
// surrogate pair takes the pair. Ctrl+Z after a letter typed brings back the text the
// program set. A right click on the edit while the list has the keys gives the edit the
// keys (and shows its menu, which Escape closes). Text copied from the edit reaches another X
// program with line feeds, and text with line feeds pasted from one arrives as it was.
TEST(KolvaneDisplayChild, TheUnicodeEditTakesLineEndsAndPairsWholeAndGivesOtherProgramsLineFeeds) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Unicode Breaks", WS_OVERLAPPED | WS_CAPTION,
                              CRect(100, 100, 560, 320), nullptr, 0));
    CMultilineUnicodeEditCtl edit;
    ASSERT_TRUE(edit.Create(&host, 100, CRect(10, 10, 330, 190)));
    edit.SetInitialHighlightOff();
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY,
                            CRect(340, 10, 440, 190), &host, 101));
    list.AddString("first");
    list.AddString("second");
    host.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return (x = FindWindow("Unicode Breaks")) != 0 && InputFocus() == x; }));
    const std::string window = std::to_string(x);
    const int h = edit.GetTextHeight();
    ASSERT_GT(h, 0);
    auto click = [&](int button) {
        POINT at{30, 2 + h / 2};
        ::MapWindowPoints(edit.m_hWnd, host.m_hWnd, &at, 1);
        RunCommand("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + " click " + std::to_string(button) + " 2>&1");
        Pump();
    };
    auto set = [&](const std::u16string& text) {
        edit.SetString(reinterpret_cast<const unsigned short*>(text.c_str()));
        Pump();
    };
    auto text = [&] {
        const StringW t = edit.GetString();
        return std::u16string(t, static_cast<size_t>(t.GetLength()));
    };
    // The text for a failure's message, each unit outside ASCII as \uXXXX.
    auto said = [&] {
        std::string out;
        for (char16_t unit : text()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += unit >= 0x20 && unit < 0x7F ? std::string(1, static_cast<char>(unit)) : hex;
        }
        return out;
    };
    // Keys as a person types them: each handled as it comes, while the modifiers held with
    // it are still down.
    auto type = [&](const std::string& keys) {
        std::atomic<bool> done{false};
        std::thread typist([&] {
            Keys(keys);
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        typist.join();
        Pump();
    };
    click(1);
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));

    const std::u16string paragraphs = u"Plain one.\r\nSecond two.";
    for (const char* keys : {"ctrl+End Home BackSpace", "ctrl+Home End Delete"}) {
        SCOPED_TRACE(keys);
        set(paragraphs);
        type(keys);
        EXPECT_TRUE(PumpUntil([&] { return text() == u"Plain one.Second two."; })) << said();
        EXPECT_EQ(edit.GetLayout().GetLineCount(), 1);
        EXPECT_EQ(edit.GetLayout().GetTextPosition(edit.GetCaretPosition()), 10);
        EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
    }
    set(u"a\U0001F600b");
    type("ctrl+End Left BackSpace");
    EXPECT_TRUE(PumpUntil([&] { return text() == u"ab"; })) << said();

    set(u"Anna");
    type("ctrl+End x ctrl+z");
    EXPECT_TRUE(PumpUntil([&] { return text() == u"Anna" && edit.GetCaretPosition() <= 4; }))
        << said();

    // The right button on the edit while the list has the keys: the edit's menu shows, and
    // Escape closes it.
    list.SetFocus();
    Pump();
    ASSERT_EQ(::GetFocus(), list.m_hWnd);
    std::atomic<bool> closed{false};
    std::thread closer([&closed] {
        WaitForPopup();
        Keys("Escape");
        closed = true;
    });
    click(3);
    PumpUntil([&] { return closed.load(); });
    closer.join();
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));
    type("ctrl+End y");
    EXPECT_TRUE(PumpUntil([&] { return text() == u"Annay"; })) << said();

    // To and from another X program.
    set(u"one\r\ntwo");
    type("ctrl+a ctrl+c");
    ASSERT_TRUE(PumpUntil([&] { return edit.GetSelectionEnd() != edit.GetSelectionAnchor(); }));
    Pump();
    std::string read;
    std::thread reader([&] { read = RunCommand("xclip -selection clipboard -o 2>&1"); });
    PumpUntil([&] { return !read.empty(); });
    reader.join();
    EXPECT_EQ(read, "one\ntwo");
    RunCommand("printf 'x\\ny' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1 &");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    set(u"ab");
    type("ctrl+End ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return text() == u"abx\ny"; })) << said();
    edit.DestroyWindow();
    host.DestroyWindow();
    Pump();
}

TEST(KolvaneDisplay, AfterCtrlZTheUnicodeEditTypesWhereTheChangeWas) {
    EXPECT_EQ(RunChild("AfterCtrlZTheUnicodeEditTypesWhereTheChangeWas"), 0);
}

// The multi-line Unicode edit by the pointer and keys the server delivers, with the ordering
// off and on: a click behind the end of the first line, two letters, Ctrl+Z and a Q put the
// Q behind that line's last letter, and the X window shows it there; a click behind the end
// of the text, two letters, Ctrl+Z and a Q put it at the text's end. Alt+Backspace undoes as
// Ctrl+Z does.
TEST(KolvaneDisplayChild, AfterCtrlZTheUnicodeEditTypesWhereTheChangeWas) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    CUnicodeManager* manager = StartUnicodeManager(0);
    UnicodeEditWindow<> view;
    ASSERT_TRUE(view.Show("Unicode Undo", 430));
    CWnd& host = view.host;
    CMultilineUnicodeEditCtl& edit = view.edit;
    const xcb_window_t x = view.x;
    const int h = view.h;
    CRect client;
    edit.GetClientRect(&client);
    auto click = [&](POINT at) { view.Click(at); };
    auto text = [&] { return view.Text(); };
    // Keys handled as they come, while the modifiers held with them are still down.
    auto type = [&](const std::string& keys) {
        std::atomic<bool> done{false};
        std::thread typist([&] {
            Keys(keys);
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        typist.join();
        Pump();
    };
    // The dark pixels the X window shows on a line of the edit from x on.
    auto darkRightOf = [&](int line, int from) {
        CRect band(from, 2 + line * h, client.right - 4, 2 + (line + 1) * h);
        ::MapWindowPoints(edit.m_hWnd, host.m_hWnd, reinterpret_cast<POINT*>(&band), 2);
        CRect whole;
        host.GetClientRect(&whole);
        const std::vector<std::uint32_t> all = Shown(x, whole.right, whole.bottom);
        std::vector<std::uint32_t> part;
        for (int y = band.top; y < band.bottom; ++y)
            for (int c = band.left; c < band.right; ++c)
                if (static_cast<size_t>(y * whole.right + c) < all.size())
                    part.push_back(all[static_cast<size_t>(y * whole.right + c)]);
        return DarkPixels(part);
    };
    const std::u16string first = u"Plain one.";
    const std::u16string second = u"Second paragraph after a resize.";
    struct Case {
        const char* what;
        int line; // clicked behind its end
        std::u16string typed;
    };
    const Case cases[] = {
        {"the first line's end", 0, first + u"Q\n" + second},
        {"the text's end", 1, first + u"\n" + second + u"Q"},
    };
    for (const int bidi : {0, 1})
        for (const Case& c : cases) {
            // Alt+Backspace only once: it is the same undo.
            const char* undo = bidi && c.line ? "alt+BackSpace" : "ctrl+z";
            SCOPED_TRACE(std::string(c.what) + (bidi ? ", ordering on, " : ", ordering off, ") +
                         undo);
            manager->SetBIDIEnabled(bidi);
            edit.SetString(
                reinterpret_cast<const unsigned short*>((first + u"\n" + second).c_str()));
            Pump();
            click(POINT{client.right - 20, 2 + c.line * h + h / 2});
            ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));
            const POINT caret = edit.GetCaretPoint();
            EXPECT_EQ(caret.y, 2 + c.line * h);
            EXPECT_EQ(darkRightOf(c.line, caret.x + 2), 0u);
            type("a b");
            EXPECT_TRUE(
                PumpUntil([&] { return text().size() == first.size() + second.size() + 3; }));
            type(undo);
            EXPECT_TRUE(PumpUntil([&] { return text() == first + u"\n" + second; }));
            type("Q");
            EXPECT_TRUE(PumpUntil([&] { return text() == c.typed; }));
            EXPECT_EQ(edit.GetCaretPoint().y, 2 + c.line * h);
            EXPECT_EQ(PixelsDiffering(host.m_hWnd, x), 0u);
            // The Q on the line clicked, right of where the caret was.
            EXPECT_GT(darkRightOf(c.line, caret.x + 2), 10u);
        }
    manager->SetBIDIEnabled(0);
}

TEST(KolvaneDisplay, AClickOnTheNameFieldThatRaisesTheRangeBoxLeavesNoPressBehind) {
    EXPECT_EQ(RunChild("AClickOnTheNameFieldThatRaisesTheRangeBoxLeavesNoPressBehind"), 0);
}

// Too low a read rate typed, then a click on the Presenter Name field with the server's
// pointer: the range box comes up as the rate is left, and the release lands in it. The box
// takes Return; then the name field has the keys but holds no press (no capture, the
// pointer nobody's), and one click on Cancel ends the sheet, the rate unchanged.
TEST(KolvaneDisplayChild, AClickOnTheNameFieldThatRaisesTheRangeBoxLeavesNoPressBehind) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kName = 1000;
    constexpr int kReadRate = 1061;
    StartUnicodeManager(0);
    AfxSetAppName("Range Check");
    PresenterSheet shown;
    CPresLocks locks;
    locks.m_bits = 0xFF; // every field may be changed
    shown.table.SetLocks(locks);
    CWJPropertySheet& sheet = shown.sheet;
    bool boxShown = false;
    bool boxAnswered = false;
    bool nameHasTheKeys = false;
    bool noCapture = false;
    bool pointerFree = false;
    bool endedByOneClick = false;
    std::thread person;
    dialoghost::ScriptedLoops loops([&](HWND shown) {
        xcb_window_t x = 0;
        if (!PumpUntil([&] { return (x = FindWindow("Presenter")) != 0 && InputFocus() == x; }))
            return;
        HWND page = dialoghost::PageOf(shown);
        HWND rate = page ? ::GetDlgItem(page, kReadRate) : nullptr;
        HWND name = page ? ::GetDlgItem(page, kName) : nullptr;
        if (!rate || !name)
            return;
        ::SetFocus(rate);
        ::SetDlgItemTextA(page, kReadRate, "");
        const POINT field = PlaceOf(shown, name);
        const POINT cancel = PlaceOf(shown, ::GetDlgItem(shown, IDCANCEL));
        person = std::thread([&, x, name, field, cancel] {
            auto waitFor = [](const std::function<bool()>& done) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!done() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return done();
            };
            auto click = [x](POINT at) {
                RunCommand("xdotool mousemove --window " + std::to_string(x) + " " +
                           std::to_string(at.x) + " " + std::to_string(at.y) + " click 1 2>&1");
            };
            Keys("3");
            click(field);
            xcb_window_t box = 0;
            boxShown = waitFor([&] { return (box = FindWindow("Range Check")) != 0; });
            if (!boxShown) {
                PressKey(x, 0xFF1B);
                return;
            }
            waitFor([&] { return InputFocus() == box; });
            Keys("Return");
            boxAnswered = waitFor([] { return FindWindow("Range Check") == 0; });
            if (!boxAnswered)
                PressKey(box, 0xFF1B);
            waitFor([&] { return InputFocus() == x; });
            noCapture = waitFor([] { return ::GetCapture() == nullptr; });
            const HWND focus = ::GetFocus();
            nameHasTheKeys = focus && (focus == name || ::IsChild(name, focus));
            pointerFree = PointerFree();
            click(cancel);
            endedByOneClick = waitFor([] { return FindWindow("Presenter") == 0; });
            if (!endedByOneClick)
                PressKey(x, 0xFF1B); // Escape ends it all the same
        });
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    if (person.joinable())
        person.join();
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(boxAnswered);
    EXPECT_TRUE(nameHasTheKeys);
    EXPECT_TRUE(noCapture);
    EXPECT_TRUE(pointerFree);
    EXPECT_TRUE(endedByOneClick);
    EXPECT_EQ(shown.presenter.GetLockableData().m_readRate, 180);
    PumpUntil([] { return FindWindow("Presenter") == 0; });
}

// ---- Escape in a presenter's sheet over the Presenter Table

// Escape in the sheet Add opens over the Presenter Table ends that sheet alone, whether the
// key is let go at once or only after the sheet is gone (its release then reaches the
// table): the table stays, with its presenters, until Escape is pressed in it.
TEST(KolvaneDisplay, EscapeInAPresentersSheetLeavesThePresenterTableOpen) {
    setenv("RAVLIN_KOLVANE_DISPLAY_CHILD", "1", 1);
    Program child(
        {"/proc/self/exe",
         "--gtest_filter=KolvaneDisplayChild.EscapeInAPresentersSheetLeavesThePresenterTableOpen"});
    unsetenv("RAVLIN_KOLVANE_DISPLAY_CHILD");
    PointerAway();
    Active table;
    ASSERT_TRUE(WaitForActive(child, table, "Presenter Table"));
    ASSERT_NE(WaitForFocus(table.title), 0u);
    Keys("ctrl+Tab"); // the Presenters page
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const char* release : {"at once", "after the sheet"}) {
        Keys("alt+a");
        Active sheet;
        ASSERT_TRUE(WaitForActive(child, sheet)) << release;
        ASSERT_NE(sheet.title, table.title) << release;
        ASSERT_NE(WaitForFocus(sheet.title), 0u) << release;
        if (std::string(release) == "at once") {
            Keys("Escape");
        } else {
            RunCommand("xdotool keydown Escape 2>&1");
        }
        Active back;
        ASSERT_TRUE(WaitForActive(child, back, table.title)) << release;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand("xdotool keyup Escape 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(child.WaitForLine("ended table", std::chrono::seconds(1))) << release;
        EXPECT_NE(FindWindow(table.title), 0u) << release;
    }
    ASSERT_NE(WaitForFocus(table.title), 0u);
    Keys("Escape");
    ASSERT_TRUE(child.WaitForLine("ended table", std::chrono::seconds(10)));
    EXPECT_EQ(child.Lines().back(), "ended table result=2 presenters added=0");
    EXPECT_EQ(child.WaitForExit(std::chrono::seconds(20)), 0);
}

TEST(KolvaneDisplayChild, EscapeInAPresentersSheetLeavesThePresenterTableOpen) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, ReportActive);
    CPresenterTable table;
    table.CreateDefault(0, 180);
    for (const char16_t* name : {u"Anna", u"Weather"}) {
        auto* presenter = new CPresenter;
        presenter->CreateDefault(0, 180);
        presenter->SetName(name);
        table.AddPresenter(presenter);
    }
    const int before = table.GetCount();
    CWJPropertySheet sheet("Presenter Table", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    table.AddPropertyPages(sheet, nullptr, nullptr, 0);
    g_reported = nullptr;
    const INT_PTR result = sheet.DoModal();
    std::printf("ended table result=%d presenters added=%d\n", static_cast<int>(result),
                table.GetCount() - before);
    std::fflush(stdout);
    ::KillTimer(nullptr, timer);
}

// ---- A list view that scrolls to the row the keys select

TEST(KolvaneDisplay, PresenterTableShowsTheTwelfthOfSixteenPresentersSelectedByTheKeys) {
    EXPECT_EQ(RunChild("PresenterTableShowsTheTwelfthOfSixteenPresentersSelectedByTheKeys"), 0);
}

// The Presenter Table's presenters page with more presenters than its list shows: a click on
// the first row and eleven Downs the server delivers select the twelfth, which the X window
// then shows in the list in the selection's colour; four more reach the last, which the list
// scrolls to show.
TEST(KolvaneDisplayChild, PresenterTableShowsTheTwelfthOfSixteenPresentersSelectedByTheKeys) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    constexpr int kPresenters = 1001;
    constexpr int kModify = 1053;
    StartUnicodeManager(0);
    CPresenterTable table;
    table.CreateDefault(0, 180);
    for (int i = 1; table.GetCount() < 16; ++i) {
        auto* presenter = new CPresenter;
        presenter->CreateDefault(0, 180);
        presenter->SetName(StringW(("Presenter " + std::to_string(100 + i)).c_str()));
        table.AddPresenter(presenter);
    }
    CWJPropertySheet sheet("Presenter Table", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    table.AddPropertyPages(sheet, nullptr, nullptr, 0);
    ASSERT_TRUE(sheet.Create());
    sheet.SetActivePage(1);
    sheet.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return (x = FindWindow("Presenter Table")) != 0 && InputFocus() == x; }));
    const HWND page = dialoghost::PageOf(sheet.m_hWnd);
    ASSERT_NE(page, nullptr);
    const HWND list = ::GetWindow(::GetDlgItem(page, kPresenters), GW_CHILD);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 16);
    auto selected = [&] {
        return static_cast<int>(
            ::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    };
    // The row's rectangle in the client co-ordinates of the sheet, which its X window shows.
    auto rowOf = [&](int index) {
        RECT r{};
        ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&r));
        ::MapWindowPoints(list, sheet.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT first = rowOf(0);
    Click(x, POINT{first.left + 10, (first.top + first.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return selected() == 0 && ::GetFocus() == list; }));
    ASSERT_LT(::SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 16);
    EXPECT_TRUE(::GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);

    // The row lies whole in the list's client area, and the X window shows it selected there
    // and no other row so.
    RECT client{};
    ::GetClientRect(list, &client);
    ::MapWindowPoints(list, sheet.m_hWnd, reinterpret_cast<POINT*>(&client), 2);
    RECT area{};
    ::GetClientRect(sheet.m_hWnd, &area);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t want =
        (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    auto shownSelected = [&](int index) {
        SCOPED_TRACE(index);
        const RECT row = rowOf(index);
        EXPECT_GE(row.top, client.top);
        EXPECT_LE(row.bottom, client.bottom);
        EXPECT_EQ(PixelsDiffering(sheet.m_hWnd, x), 0u);
        const std::vector<std::uint32_t> shown = Shown(x, area.right, area.bottom);
        int lit = 0;
        int litElsewhere = 0;
        for (int y = client.top; y < client.bottom; ++y)
            for (int c = client.left; c < client.right; ++c) {
                const size_t at = static_cast<size_t>(y * area.right + c);
                if (at >= shown.size())
                    continue;
                const bool inRow = y >= row.top && y < row.bottom && c >= row.left && c < row.right;
                (inRow ? lit : litElsewhere) += shown[at] == want;
            }
        EXPECT_GT(lit, (row.bottom - row.top) * (std::min(row.right, client.right) - row.left) / 2);
        EXPECT_EQ(litElsewhere, 0);
    };
    Keys("Down Down Down Down Down Down Down Down Down Down Down");
    EXPECT_TRUE(PumpUntil([&] { return selected() == 11; })) << selected();
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, kModify)));
    shownSelected(11);
    Keys("Down Down Down Down");
    EXPECT_TRUE(PumpUntil([&] { return selected() == 15; })) << selected();
    EXPECT_GT(::SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
    shownSelected(15);
    sheet.DestroyWindow();
    Pump();
}

// ---- Coming back from another program

// A window of another program on the server, which takes the keyboard.
xcb_window_t TakeTheKeyboardToAnotherProgram() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
    const xcb_window_t other = xcb_generate_id(g_x);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(g_x, XCB_COPY_FROM_PARENT, other, screen->root, 900, 600, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(g_x, other);
    xcb_flush(g_x);
    PumpUntil([&] {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(g_x, xcb_get_window_attributes(g_x, other), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    });
    xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    return other;
}

TEST(KolvaneDisplay, ThePresentersNameKeepsWhatWasTypedWhenThePersonComesBack) {
    EXPECT_EQ(RunChild("ThePresentersNameKeepsWhatWasTypedWhenThePersonComesBack"), 0);
}

// Letters typed at the end of the presenter's name, then another program takes the keyboard
// and gives it back (as a window manager's Alt+Tab there and back does): the name field has
// the keys again with its text as it was and nothing of it selected, so the next letter goes
// on from where the person was; the X window shows the whole name.
TEST(KolvaneDisplayChild, ThePresentersNameKeepsWhatWasTypedWhenThePersonComesBack) {
    if (!IsChild())
        GTEST_SKIP() << "run by its KolvaneDisplay test";
    StartUnicodeManager(0);
    PresenterSheet shown;
    CWJPropertySheet& sheet = shown.sheet;
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindWindow("Presenter")) != 0 && InputFocus() == x; }));
    auto* name = dynamic_cast<CMultilineUnicodeEditCtl*>(CWnd::FromHandlePermanent(::GetFocus()));
    ASSERT_NE(name, nullptr) << "the name field has not the keys";
    auto text = [&] {
        const StringW t = name->GetString();
        return std::u16string(t, static_cast<size_t>(t.GetLength()));
    };
    Keys("End space x");
    ASSERT_TRUE(PumpUntil([&] { return text() == u"Anna x"; }));

    const xcb_window_t other = TakeTheKeyboardToAnotherProgram();
    ASSERT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; }));
    xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_POINTER_ROOT, x, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == name->m_hWnd; }));
    EXPECT_EQ(name->GetSelectionAnchor(), name->GetSelectionEnd());
    Keys("y");
    EXPECT_TRUE(PumpUntil([&] { return text() == u"Anna xy"; }));
    EXPECT_EQ(PixelsDiffering(sheet.m_hWnd, x), 0u);
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
    sheet.DestroyWindow();
    Pump();
}

} // namespace
