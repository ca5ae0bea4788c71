// The window model on a real X server: a private Xvfb, the layer's X11 display, and a
// second client (this test) that reads the windows back and plays the person, sending its
// events with xcb_send_event. Every wait is bounded; a step that cannot be done closes the
// windows so that a modal loop ends and the test fails rather than hangs.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "ReadBack.h"
#include "XvfbServer.h"
#include "platform/CheckListBox.h"
#include "platform/ControlBars.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Docking.h"
#include "platform/FileDialog.h"
#include "platform/FrameWnd.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/PropertySheet.h"
#include "platform/RangeControls.h"
#include "platform/RectTracker.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/SystemMetrics.h"
#include "platform/TabControl.h"
#include "platform/Window.h"

extern const RESOURCE_MODULE_DATA g_test_display_dialogsResources;

namespace {

using displaytest::Pump;
using displaytest::PumpUntil;
using displaytest::Rendered;

constexpr UINT kTemplate = 9101;
constexpr int kCheck = 1102;
constexpr int kEdit = 1103;
constexpr int kList = 1104;
constexpr auto kWait = std::chrono::seconds(10);

XvfbServer* g_server = nullptr;
xcb_connection_t* g_x = nullptr;
xcb_screen_t* g_screen = nullptr;

// The mode a child process was started in (RAVLIN_DISPLAY_CHILD), empty in the test itself.
std::string ChildMode() {
    const char* mode = std::getenv("RAVLIN_DISPLAY_CHILD");
    return mode ? mode : "";
}

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A child uses the server and setting it was given; one given a display that does
        // not answer has no server to read back.
        if (ChildMode() == "silent") {
            SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
            return;
        }
        if (!ChildMode().empty())
            return Connect(std::getenv("DISPLAY"));
        // A screen of another size than the layer's own setting (1024 x 768).
        g_server = new XvfbServer("1280x1024x24");
        ASSERT_TRUE(g_server->Running()) << g_server->Error();
        setenv("DISPLAY", g_server->Name().c_str(), 1);
        unsetenv("RAVLIN_DISPLAY");
        Connect(g_server->Name().c_str());
    }
    void Connect(const char* name) {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
        AfxAddResourceModule(RegisterResourceModule(&g_test_display_dialogsResources));
        g_x = xcb_connect(name, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(g_x));
        g_screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
    }
    void TearDown() override {
        if (g_x)
            xcb_disconnect(g_x);
        delete g_server;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// ---- The layer's side

// ---- The X side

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

// A viewable window at the top of the screen: the one with the title, or (popup) an
// override-redirect one.
xcb_window_t FindWindow(const std::string& title, bool popup = false) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(g_x, xcb_query_tree(g_x, g_screen->root), nullptr);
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
        const bool redirect = a->override_redirect != 0;
        std::free(a);
        if (viewable && (popup ? redirect : TitleOf(children[i]) == title))
            found = children[i];
    }
    std::free(tree);
    return found;
}

xcb_window_t WaitForWindow(const std::string& title, bool popup = false) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (xcb_window_t w = FindWindow(title, popup))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

std::vector<std::uint32_t> Shown(xcb_window_t window, int width, int height) {
    return displaytest::Shown(g_x, window, width, height);
}

void Send(xcb_window_t window, const void* event, std::uint32_t mask = 0) {
    xcb_send_event(g_x, 0, window, mask, static_cast<const char*>(event));
    xcb_flush(g_x);
}

void Click(xcb_window_t window, POINT at) {
    displaytest::Click(g_x, window, at);
}

void Key(xcb_window_t window, xcb_keysym_t symbol) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(g_x);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = code;
        e.root = g_screen->root;
        e.event = window;
        e.same_screen = 1;
        Send(window, &e);
    }
}

xcb_atom_t AtomOf(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        g_x, xcb_intern_atom(g_x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// A property of 32-bit values, empty when the window has none.
std::vector<std::uint32_t> PropertyOf(xcb_window_t window, xcb_atom_t property) {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        g_x, xcb_get_property(g_x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (p && p->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
        values.assign(data, data + xcb_get_property_value_length(p) / 4);
    }
    std::free(p);
    return values;
}

// Whether the X window shows (it and every window above it are mapped).
bool Viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(g_x, xcb_get_window_attributes(g_x, window), nullptr);
    const bool shows = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shows;
}

// A viewable window whose top left corner is at that point of the screen, or 0.
xcb_window_t FindWindowAt(POINT at) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(g_x, xcb_query_tree(g_x, g_screen->root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            g_x, xcb_get_window_attributes(g_x, children[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        xcb_get_geometry_reply_t* g =
            viewable ? xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, children[i]), nullptr)
                     : nullptr;
        if (g && g->x == at.x && g->y == at.y)
            found = children[i];
        std::free(g);
    }
    std::free(tree);
    return found;
}

void CloseRequest(xcb_window_t window) {
    auto atom = AtomOf;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    Send(window, &e);
}

// A point of a control in its top-level window's X coordinates (its client area's).
using displaytest::PlaceOf;
using displaytest::RunCommand;

// A person's steps for a box under that caption: type the keys into it, then click its OK.
bool TypeAndClickOk(const std::string& caption, std::initializer_list<xcb_keysym_t> keys) {
    xcb_window_t x = WaitForWindow(caption);
    HWND box = x ? GetActiveWindow() : nullptr;
    HWND ok = box ? GetDlgItem(box, IDOK) : nullptr;
    if (!ok)
        return false;
    for (xcb_keysym_t key : keys)
        Key(x, key);
    Click(x, PlaceOf(box, ok));
    return true;
}

// The person at the display, on a thread of its own while a modal loop holds the test's
// thread. Should the steps fail, or the loop not end in time after them, every window is
// asked to close (and Escape pressed) so that the loop ends and the test fails, not hangs.
class Person {
public:
    explicit Person(std::function<bool()> steps)
        : m_thread([this, steps = std::move(steps)] {
              m_done = steps();
              std::unique_lock hold(m_lock);
              if (!m_done || !m_ended.wait_for(hold, kWait, [this] { return m_finished; }))
                  CloseEverything();
          }) {}
    ~Person() { Done(); }
    // The loop has ended: whether the steps were all done.
    bool Done() {
        {
            std::lock_guard hold(m_lock);
            m_finished = true;
        }
        m_ended.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_done;
    }

private:
    static void CloseEverything() {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(g_x, xcb_query_tree(g_x, g_screen->root), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            CloseRequest(children[i]);
            Key(children[i], 0xFF1B);
        }
        std::free(tree);
    }

    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_finished = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Waits (bounded) until the X window shows what the raster back end renders of the model's
// window at its size now; the count of pixels that differ.
size_t DifferencesOf(HWND window, xcb_window_t x) {
    return displaytest::DifferencesOf(g_x, window, x);
}

class CTestDialog : public CDialog {
public:
    explicit CTestDialog(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CheckDlgButton(m_hWnd, kCheck, BST_CHECKED);
        SendDlgItemMessageA(m_hWnd, kList, LB_SETCURSEL, 1, 0);
        HWND edit = ::GetDlgItem(m_hWnd, kEdit);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 5, 5);
        s_current = m_hWnd;
        return FALSE;
    }
    void OnOK() override {
        char text[64] = {};
        GetDlgItemTextA(m_hWnd, kEdit, text, sizeof text);
        m_text = text;
        CDialog::OnOK();
    }
    // Every key press the dialog's loop took: its virtual key and lParam.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN)
            m_presses.emplace_back(msg->wParam, msg->lParam);
        return CDialog::PreTranslateMessage(msg);
    }
    std::string m_text;
    std::vector<std::pair<WPARAM, LPARAM>> m_presses;
    static inline std::atomic<HWND> s_current{nullptr};
};

HWND WaitForDialog() {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!CTestDialog::s_current && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return CTestDialog::s_current;
}

// A shown modeless test dialog, its X window found and its pixels presented.
struct ShownDialog {
    CTestDialog dialog;
    xcb_window_t x = 0;
    int width = 0;
    int height = 0;

    ShownDialog() {
        EXPECT_TRUE(dialog.Create(kTemplate));
        dialog.ShowWindow(SW_SHOW);
        RECT client{};
        GetClientRect(dialog.m_hWnd, &client);
        width = client.right;
        height = client.bottom;
        EXPECT_TRUE(PumpUntil([this] { return (x = FindWindow("Display Test")) != 0; }));
    }
    ~ShownDialog() {
        dialog.DestroyWindow();
        Pump();
    }

    size_t Differences() { return DifferencesOf(dialog.m_hWnd, x); }
};

TEST(Display, ShowsEveryPixelTheRasterBackEndPaints) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, shown.x), nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, shown.width);
    EXPECT_EQ(g->height, shown.height);
    std::free(g);
    EXPECT_EQ(shown.Differences(), 0u);
    EXPECT_TRUE(DisplayLoaded());
}

TEST(Display, CoveredAndExposedWindowIsShownAgain) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    ASSERT_EQ(shown.Differences(), 0u);
    // A magenta window over it, then gone: what shows after is the dialog again.
    POINT origin{0, 0};
    ClientToScreen(shown.dialog.m_hWnd, &origin);
    const xcb_window_t cover = xcb_generate_id(g_x);
    const std::uint32_t values[] = {0xFF00FF, 1};
    xcb_create_window(g_x, XCB_COPY_FROM_PARENT, cover, g_screen->root,
                      static_cast<std::int16_t>(origin.x), static_cast<std::int16_t>(origin.y),
                      static_cast<std::uint16_t>(shown.width),
                      static_cast<std::uint16_t>(shown.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      g_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(g_x, cover);
    std::free(xcb_get_input_focus_reply(g_x, xcb_get_input_focus(g_x), nullptr));
    xcb_destroy_window(g_x, cover);
    std::free(xcb_get_input_focus_reply(g_x, xcb_get_input_focus(g_x), nullptr));
    EXPECT_EQ(shown.Differences(), 0u);
}

TEST(Display, KeyAndClickDriveAModalDialog) {
    CTestDialog::s_current = nullptr;
    CTestDialog dialog;
    Person person([] {
        HWND hwnd = WaitForDialog();
        xcb_window_t x = WaitForWindow("Display Test");
        if (!hwnd || !x)
            return false;
        Key(x, 'a');
        Click(x, PlaceOf(hwnd, GetDlgItem(hwnd, IDOK)));
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(dialog.m_text, "Helloa");
    // The key's virtual key, and its scan code in bits 16 to 23 (A is 0x1E on a PC keyboard).
    ASSERT_EQ(dialog.m_presses.size(), 1u);
    EXPECT_EQ(dialog.m_presses[0].first, static_cast<WPARAM>('A'));
    EXPECT_EQ((dialog.m_presses[0].second >> 16) & 0xFF, 0x1E);
}

TEST(Display, CloseRequestCancelsAModalDialog) {
    CTestDialog::s_current = nullptr;
    CTestDialog dialog;
    Person person([] {
        xcb_window_t x = WaitForDialog() ? WaitForWindow("Display Test") : 0;
        if (!x)
            return false;
        CloseRequest(x);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(person.Done());
}

TEST(Display, MessageBoxWithoutHandlerIsTheLayersDialog) {
    Person person([] { return TypeAndClickOk("Question", {}); });
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    EXPECT_TRUE(person.Done());
}

// The X window's place and size (its client area's, with no window manager).
RECT GeometryOf(xcb_window_t x) {
    return displaytest::GeometryOf(g_x, x);
}

// A long text is broken at its spaces into lines no wider than five eighths of the work
// area, a word longer than that inside, with its own line breaks kept; the box grows for the
// lines, lies whole in the work area, and the server shows the last line too.
TEST(Display, AMessageBoxBreaksALongTextIntoLinesWithinTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const int wrap = (work.right - work.left) * 5 / 8;
    const std::string word(240, 'x');
    const std::string text =
        "Use the system's Complex Language Handling for the scripts that need it? Stories in "
        "those languages are then shaped and ordered as their writing asks, and every open "
        "story is laid out again. The stories shown in other programs keep their layout until "
        "those programs start again; a story being edited keeps its place and its selection.\n"
        "\nName: " +
        word;
    RECT frame{};
    RECT label{};
    std::string shown;
    std::atomic<bool> lastLineShown{false};
    Person person([&] {
        const xcb_window_t x = WaitForWindow("Complex Language Handling");
        const HWND box = x ? GetActiveWindow() : nullptr;
        if (!box)
            return false;
        frame = GeometryOf(x);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::string(name) == WC_STATICA) {
                GetWindowRect(child, &label);
                MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&label), 2);
                std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(child)) + 1);
                GetWindowTextA(child, buffer.data(), static_cast<int>(buffer.size()));
                shown = buffer.data();
            }
        }
        // Ink in the label's last line band, once the server shows the box painted.
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!lastLineShown && std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::uint32_t> pixels = Shown(x, width, height);
            for (int y = std::max<int>(label.top, label.bottom - 16); y < label.bottom; ++y)
                for (int px = label.left; px < label.right && px < width; ++px) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(px);
                    if (at < pixels.size() && (pixels[at] & 0x808080) == 0)
                        lastLineShown = true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return TypeAndClickOk("Complex Language Handling", {});
    });
    EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), "Complex Language Handling", MB_OK), IDOK);
    ASSERT_TRUE(person.Done());

    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = shown.find('\n', start);
        lines.push_back(shown.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ASSERT_GE(lines.size(), 6u) << shown;
    HDC dc = CreateCompatibleDC(nullptr);
    for (const std::string& line : lines) {
        SIZE size{};
        GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
        EXPECT_LE(size.cx, wrap) << line;
        EXPECT_LE(size.cx, label.right - label.left) << line;
    }
    SIZE sentence{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.find('\n')), &sentence);
    EXPECT_GT(sentence.cx, wrap); // the sentence takes two lines at least
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    DeleteDC(dc);
    // Every word is there in its order, the explicit empty line too, the long word whole
    // across its lines.
    auto letters = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }),
                s.end());
        return s;
    };
    EXPECT_EQ(letters(shown), letters(text));
    EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end()) << shown;
    EXPECT_NE(shown.find("it? Stories"), std::string::npos) << shown;
    EXPECT_EQ(lines.back().find_first_not_of('x'), std::string::npos) << lines.back();
    EXPECT_GE(label.bottom - label.top, static_cast<int>(lines.size()) * metrics.tmHeight);
    EXPECT_LE(frame.right - frame.left, wrap + 40);
    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.right, work.right);
    EXPECT_LE(frame.bottom, work.bottom);
    EXPECT_LE(label.bottom, frame.bottom - frame.top);
    EXPECT_TRUE(lastLineShown);
}

TEST(Display, FolderDialogAnswersThePathTyped) {
    Person person([] { return TypeAndClickOk("Browse for Folder", {'/', 't', 'm', 'p'}); });
    BROWSEINFOA info{};
    info.lpszTitle = "Where to?";
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    EXPECT_TRUE(person.Done());
    ASSERT_NE(item, nullptr);
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    EXPECT_STREQ(path, "/tmp");
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    allocator->Free(item);
    allocator->Release();
}

// The open-file dialog without a handler is the same path dialog, under its own caption.
TEST(Display, FileDialogWithoutHandlerIsThePathDialog) {
    Person person([] { return TypeAndClickOk("Open", {'/', 't', 'm', 'p', '/', 'a'}); });
    CFileDialog dialog(TRUE, "bmp");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(person.Done());
    EXPECT_STREQ(dialog.GetPathName(), "/tmp/a.bmp");
}

TEST(Display, ClickOnAPopupMenuItemReturnsItsCommand) {
    ShownDialog owner;
    ASSERT_NE(owner.x, 0u);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 201, "&First");
    AppendMenuA(menu, MF_STRING, 202, "&Second");
    AppendMenuA(menu, MF_STRING, 203, "&Third");
    Person person([] {
        xcb_window_t popup = WaitForWindow("", true);
        if (!popup)
            return false;
        // Entries 20 pixels high from 2 down: the middle of the second.
        Click(popup, POINT{30, 32});
        return true;
    });
    // No notice to the dialog, whose command handlers would grey the items.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, owner.dialog.m_hWnd,
                             nullptr),
              202);
    EXPECT_TRUE(person.Done());
    DestroyMenu(menu);
}

// A key pressed (down) or let go on the window, by its keysym.
void KeyEvent(xcb_window_t window, xcb_keysym_t symbol, bool down) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(g_x);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_key_press_event_t e{};
    e.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    e.detail = code;
    e.root = g_screen->root;
    e.event = window;
    e.same_screen = 1;
    Send(window, &e);
}

// How many override-redirect windows (pop-up menus) are viewable.
int ViewablePopups() {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(g_x, xcb_query_tree(g_x, g_screen->root), nullptr);
    if (!tree)
        return 0;
    int count = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            g_x, xcb_get_window_attributes(g_x, children[i]), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect)
            ++count;
        std::free(a);
    }
    std::free(tree);
    return count;
}

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<UINT> g_frameCommands;

LRESULT MenuFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        g_frameCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// A shown frame with a File menu (New, a Recent sub-menu) and a Help menu.
struct MenuFrame {
    HWND frame = nullptr;
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    xcb_window_t x = 0;

    MenuFrame() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MenuFrameProc;
        wc.lpszClassName = "DisplayMenuFrame";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
        RegisterClassA(&wc);
        AppendMenuA(file, MF_STRING, 401, "&New");
        AppendMenuA(recent, MF_STRING, 411, "&1 first");
        AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        HMENU help = CreatePopupMenu();
        AppendMenuA(help, MF_STRING, 421, "&About");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
        frame = CreateWindowExA(0, "DisplayMenuFrame", "Menu Frame",
                                WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 200, 150, 320, 200,
                                nullptr, bar, nullptr, nullptr);
        SetActiveWindow(frame);
        EXPECT_TRUE(PumpUntil([this] { return (x = FindWindow("Menu Frame")) != 0; }));
        g_frameCommands.clear();
    }
    ~MenuFrame() {
        DestroyWindow(frame);
        Pump();
    }
    // A bar item's middle in the X window's coordinates.
    POINT BarItem(UINT item) const {
        RECT r{};
        GetMenuItemRect(frame, bar, item, &r);
        POINT origin{0, 0};
        ClientToScreen(frame, &origin);
        return POINT{(r.left + r.right) / 2 - origin.x,
                     (r.top + r.bottom) / 2 - origin.y + GetSystemMetrics(SM_CYMENU)};
    }
};

TEST(Display, AFramesMenuBarShowsItsTextsAboveTheClientArea) {
    MenuFrame shown;
    ASSERT_NE(shown.x, 0u);
    RECT client{};
    GetClientRect(shown.frame, &client);
    const int bar = GetSystemMetrics(SM_CYMENU);
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, shown.x), nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, client.right);
    EXPECT_EQ(g->height, client.bottom + bar);
    std::free(g);
    // The bar's row shows the menu's colour with text in it over "File", and the client
    // area below it the window's colour.
    const COLORREF menu = GetSysColor(COLOR_MENU);
    const std::uint32_t menuPixel =
        (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
    RECT file{};
    GetMenuItemRect(shown.frame, shown.bar, 0, &file);
    size_t ink = 0;
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::uint32_t> pixels =
            Shown(shown.x, static_cast<int>(client.right), static_cast<int>(client.bottom) + bar);
        if (pixels.empty())
            return false;
        ink = 0;
        for (int y = 0; y < bar; ++y)
            for (int x = 0; x < file.right - file.left; ++x)
                ink += pixels[static_cast<size_t>(y * client.right + x)] != menuPixel;
        return ink > 10 && pixels[static_cast<size_t>(1)] == menuPixel;
    })) << ink;
}

// By the keys alone: Alt+F opens the File menu, Down goes to Recent, Right opens it (two
// menus show) and Return takes its first item, 411.
void ChooseTheFirstRecentByKeys(xcb_window_t x) {
    std::atomic<int> popups{0};
    std::thread person([&] {
        KeyEvent(x, 0xFFE9, true); // Alt
        KeyEvent(x, 'f', true);
        KeyEvent(x, 'f', false);
        KeyEvent(x, 0xFFE9, false);
        if (!WaitUntil([] { return ViewablePopups() == 1; }))
            return;
        Key(x, 0xFF54); // Down to Recent
        Key(x, 0xFF53); // Right opens it
        WaitUntil([] { return ViewablePopups() == 2; });
        popups = ViewablePopups();
        Key(x, 0xFF0D); // Return: its first item
    });
    EXPECT_TRUE(PumpUntil([] { return !g_frameCommands.empty(); }));
    person.join();
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(g_frameCommands, std::vector<UINT>{411});
}

TEST(Display, ClickingFileAndAnItemSendsItsCommandAndAltFOpensASubMenu) {
    MenuFrame shown;
    ASSERT_NE(shown.x, 0u);
    const POINT file = shown.BarItem(0);
    {
        std::atomic<bool> finished{false};
        std::thread person([&] {
            Click(shown.x, file);
            if (!WaitUntil([] { return ViewablePopups() == 1; }))
                return;
            xcb_window_t popup = WaitForWindow("", true);
            Click(popup, POINT{30, 12}); // the first entry, New
            finished = true;
        });
        EXPECT_TRUE(PumpUntil([] { return !g_frameCommands.empty(); }));
        person.join();
        EXPECT_TRUE(finished);
        EXPECT_EQ(g_frameCommands, std::vector<UINT>{401});
    }
    g_frameCommands.clear();
    ChooseTheFirstRecentByKeys(shown.x);
}

std::string EditText(HWND edit) {
    char text[128] = {};
    GetWindowTextA(edit, text, sizeof text);
    return text;
}

TEST(Display, TypedCharactersOutsideTheUsLayoutReachTheEditField) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 5, 5);
    Pump();
    std::thread typist([&] {
        RunCommand("xdotool type --window " + std::to_string(shown.x) + " --delay 20 'café' 2>&1");
    });
    const bool typed = PumpUntil([&] { return EditText(edit) == "Hellocaf\xE9"; });
    typist.join();
    EXPECT_TRUE(typed) << EditText(edit);
}

TEST(Display, TheClipboardIsSharedWithOtherPrograms) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    SendMessageA(edit, EM_SETSEL, 0, 5);
    SendMessageA(edit, WM_COPY, 0, 0);
    // xclip asks while this thread answers.
    std::string read;
    std::thread reader([&] { read = RunCommand("xclip -selection clipboard -o 2>&1"); });
    PumpUntil([&] { return !read.empty(); });
    reader.join();
    EXPECT_EQ(read, "Hello");
    // Text another program puts there pastes in, as ANSI text.
    RunCommand(
        "printf 'pasted \\303\\251' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1 &");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(EditText(edit), "pasted \xE9");
}

// The pixels of a control's rectangle as the X window shows them.
std::vector<std::uint32_t> ShownPart(const ShownDialog& shown, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    ClientToScreen(shown.dialog.m_hWnd, &origin);
    const std::vector<std::uint32_t> all = Shown(shown.x, shown.width, shown.height);
    std::vector<std::uint32_t> part;
    for (int y = r.top - origin.y; y < r.bottom - origin.y; ++y)
        for (int x = r.left - origin.x; x < r.right - origin.x; ++x)
            if (y >= 0 && x >= 0 && y < shown.height && x < shown.width &&
                static_cast<size_t>(y * shown.width + x) < all.size())
                part.push_back(all[static_cast<size_t>(y * shown.width + x)]);
    return part;
}

TEST(Display, TheCaretShowsInTheFocusedFieldAndBlinks) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    SetFocus(edit);
    ASSERT_EQ(GetCaretState().owner, edit);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    // Both phases show, one after the other: the field's pixels change as it blinks.
    std::vector<std::vector<std::uint32_t>> seen;
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<std::uint32_t> now = ShownPart(shown, edit);
        if (seen.empty() || seen.back() != now)
            seen.push_back(std::move(now));
        return seen.size() >= 3;
    }));
}

TEST(Display, TheFocusedButtonShowsItsFocusRectangle) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND push = GetDlgItem(shown.dialog.m_hWnd, 1101);
    // The default already, so that the default's frame, which goes with the focus to a
    // push button, is there before and after.
    SendMessageA(shown.dialog.m_hWnd, DM_SETDEFID, 1101, 0);
    SetFocus(GetDlgItem(shown.dialog.m_hWnd, kEdit));
    ASSERT_EQ(shown.Differences(), 0u);
    const std::vector<std::uint32_t> without = ShownPart(shown, push);
    SetFocus(push);
    // The dots' phase follows the image's origin, so the frame is read off the window alone.
    std::vector<std::uint32_t> with;
    EXPECT_TRUE(PumpUntil([&] {
        with = ShownPart(shown, push);
        return with != without;
    }));
    ASSERT_EQ(with.size(), without.size());
    size_t changed = 0;
    for (size_t i = 0; i < with.size(); ++i)
        changed += with[i] != without[i];
    // A dotted frame: about half the pixels of its outline, and nothing else.
    RECT r{};
    GetClientRect(push, &r);
    EXPECT_GT(changed, static_cast<size_t>(r.right / 2));
    EXPECT_LT(changed, static_cast<size_t>(2 * (r.right + r.bottom)));
}

TEST(Display, TheWheelScrollsAListBox) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND list = GetDlgItem(shown.dialog.m_hWnd, kList);
    for (int i = 0; i < 40; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("More"));
    SetFocus(list);
    Pump();
    ASSERT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = 5; // the wheel turned towards the person
        e.root = g_screen->root;
        e.event = shown.x;
        const POINT at = PlaceOf(shown.dialog.m_hWnd, list);
        e.event_x = static_cast<std::int16_t>(at.x);
        e.event_y = static_cast<std::int16_t>(at.y);
        e.same_screen = 1;
        Send(shown.x, &e);
    }
    EXPECT_TRUE(PumpUntil([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) > 0; }));
}

// Run in a child with RAVLIN_DISPLAY=none and the server's DISPLAY: nothing shows, and a
// message box answers at once as headless.
TEST(DisplayChild, SettingNoneKeepsTheProcessHeadless) {
    if (!std::getenv("RAVLIN_DISPLAY_CHILD"))
        GTEST_SKIP() << "run by Display.SettingNoneKeepsTheProcessHeadless";
    // Nobody answers: the box answers Cancel.
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Headless box", MB_OKCANCEL), IDCANCEL);
    HWND window = CreateWindowExA(0, "Static", "Headless", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10,
                                  10, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 20; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(FindWindow("Headless"), 0u);
    EXPECT_FALSE(DisplayLoaded());
    DestroyWindow(window);
}

TEST(Display, SettingNoneKeepsAProcessHeadless) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("RAVLIN_DISPLAY_CHILD", "1", 1);
        setenv("RAVLIN_DISPLAY", "none", 1);
        execl("/proc/self/exe", "test_display",
              "--gtest_filter=DisplayChild.SettingNoneKeepsTheProcessHeadless",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the headless child did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Windows as a person uses them

// A top-level window of the tests' own class: a status strip at its foot, and what it heard.
struct Probe {
    int sizes = 0;
    SIZE last{0, 0};
    int timers = 0;
    bool closed = false;
    bool ignoreClose = false;
    bool quitOnDestroy = false;
};
Probe g_probe;
constexpr int kStrip = 50;
constexpr UINT kEndLoop = WM_USER + 1;

LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            ++g_probe.sizes;
            g_probe.last = SIZE{LOWORD(lParam), HIWORD(lParam)};
            if (HWND strip = GetDlgItem(window, kStrip))
                MoveWindow(strip, 0, HIWORD(lParam) - 20, LOWORD(lParam), 20, TRUE);
            return 0;
        case WM_TIMER:
            ++g_probe.timers;
            return 0;
        case kEndLoop:
            PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            g_probe.closed = true;
            if (g_probe.ignoreClose)
                return 0;
            break;
        case WM_DESTROY:
            if (g_probe.quitOnDestroy)
                PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeProbe(const char* title) {
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, "DisplayProbe", &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = "DisplayProbe";
        RegisterClassA(&wc);
    }
    HWND window = CreateWindowExA(0, "DisplayProbe", title, WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "Static", "Ready", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStrip)), nullptr, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    SendMessageA(window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    ShowWindow(window, SW_SHOW);
    return window;
}

xcb_window_t ShownWindow(const char* title) {
    xcb_window_t x = 0;
    PumpUntil([&] { return (x = FindWindow(title)) != 0; });
    return x;
}

TEST(Display, AGrownWindowIsPaintedWholeAtItsNewSize) {
    g_probe = Probe{};
    HWND window = MakeProbe("Growing");
    const xcb_window_t x = ShownWindow("Growing");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(window, x), 0u);
    RECT before{};
    GetClientRect(window, &before);
    // As a window manager's resize does it: the X window grows, the program follows.
    const std::uint32_t size[] = {static_cast<std::uint32_t>(before.right + 200),
                                  static_cast<std::uint32_t>(before.bottom + 150)};
    xcb_configure_window(g_x, x, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(g_x);
    EXPECT_TRUE(PumpUntil([&] {
        RECT now{};
        GetClientRect(window, &now);
        return now.right == before.right + 200 && now.bottom == before.bottom + 150;
    }));
    EXPECT_EQ(g_probe.last.cx, before.right + 200);
    EXPECT_EQ(g_probe.last.cy, before.bottom + 150);
    // The strip at the new foot and the new area show as the model paints them.
    EXPECT_EQ(DifferencesOf(window, x), 0u);
    DestroyWindow(window);
    Pump();
}

TEST(Display, AListsScrollBarShowsWhereTheListScrolled) {
    g_probe = Probe{};
    HWND window = MakeProbe("Scrolling");
    HWND list =
        CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                        10, 10, 200, 120, window, nullptr, nullptr, nullptr);
    for (int i = 0; i < 1000; ++i)
        SendMessageA(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
    // Whole rows only: a part of a row would be drawn past the list's foot.
    RECT frame{};
    RECT client{};
    GetWindowRect(list, &frame);
    GetClientRect(list, &client);
    const int rows = 7 * static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    MoveWindow(list, 10, 10, 200, frame.bottom - frame.top - client.bottom + rows, TRUE);
    const xcb_window_t x = ShownWindow("Scrolling");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(window, x), 0u);
    SetFocus(list);
    Key(x, 0xFF57); // End
    EXPECT_TRUE(PumpUntil([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) > 0; }));
    // The thumb shows at the foot of the bar, not where it was.
    EXPECT_EQ(DifferencesOf(window, x), 0u);
    DestroyWindow(window);
    Pump();
}

// The pixels of a window's rectangle (screen co-ordinates) as the X window of its top-level
// window shows them, with whether each lies in the inner rectangle.
struct ShownPixels {
    std::vector<std::uint32_t> outside; // in the rectangle, not in the inner one
    std::vector<std::uint32_t> foot;    // the inner rectangle's last row of pixels
};
ShownPixels PixelsOf(HWND top, xcb_window_t x, const RECT& outer, const RECT& inner) {
    RECT client{};
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    const std::vector<std::uint32_t> all = Shown(x, client.right, client.bottom);
    ShownPixels out;
    for (LONG y = outer.top; y < outer.bottom; ++y)
        for (LONG c = outer.left; c < outer.right; ++c) {
            const LONG px = c - origin.x, py = y - origin.y;
            if (px < 0 || py < 0 || px >= client.right || py >= client.bottom)
                continue;
            const std::uint32_t pixel = all[static_cast<size_t>(py * client.right + px)];
            const bool in =
                c >= inner.left && c < inner.right && y >= inner.top && y < inner.bottom;
            if (!in)
                out.outside.push_back(pixel);
            else if (y == inner.bottom - 1)
                out.foot.push_back(pixel);
        }
    return out;
}

// A list cut through a row shows the part of it inside, none over its frame or its scroll
// bar; one made without LBS_NOINTEGRALHEIGHT is as high as a whole number of rows.
TEST(Display, AListsRowsShowInsideItsFrameOnly) {
    g_probe = Probe{};
    HWND window = MakeProbe("Rows");
    std::vector<HWND> lists;
    for (DWORD kind : {LBS_NOINTEGRALHEIGHT, DWORD{0}}) {
        // 73 pixels inside the border: no row height but 1 and 73 divides it.
        HWND list =
            CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | kind,
                            10 + 130 * static_cast<int>(lists.size()), 10, 120, 75, window, nullptr,
                            nullptr, nullptr);
        for (int i = 0; i < 30; ++i)
            SendMessageA(list, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
        lists.push_back(list);
    }
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t shownHighlight =
        (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    for (HWND list : lists) {
        RECT client{};
        GetClientRect(list, &client);
        const int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        // The row at the foot is the one chosen, in the highlight.
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>((client.bottom - 1) / row), 0);
        SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    }
    const xcb_window_t x = ShownWindow("Rows");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(window, x), 0u);
    for (HWND list : lists) {
        const bool whole = !(GetWindowLongPtrA(list, GWL_STYLE) & LBS_NOINTEGRALHEIGHT);
        SCOPED_TRACE(whole ? "whole rows" : "a row cut by the foot");
        RECT frame{};
        RECT inner{};
        GetWindowRect(list, &frame);
        GetClientRect(list, &inner);
        const int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_EQ(inner.bottom % row == 0, whole) << inner.bottom << " high, rows of " << row;
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&inner), 2);
        const ShownPixels shown = PixelsOf(window, x, frame, inner);
        EXPECT_EQ(std::count(shown.outside.begin(), shown.outside.end(), shownHighlight), 0);
        EXPECT_GT(std::count(shown.foot.begin(), shown.foot.end(), shownHighlight), 0);
    }
    DestroyWindow(window);
    Pump();
}

// A focused list with nothing selected shows the focus on its first item: a check list's
// dotted frame and a list view's appear there, and nowhere else, as the focus comes.
TEST(Display, AFocusedListWithNothingSelectedShowsTheFocusOnItsFirstItem) {
    // A framework window, which hands the check list its drawing requests.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(
        0,
        AfxRegisterWndClass(0, nullptr,
                            reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1))),
        "Focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300}, nullptr, 0));
    HWND window = frame.m_hWnd;
    CWnd* parent = &frame;
    CCheckListBox check;
    ASSERT_TRUE(check.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, RECT{10, 10, 130, 90},
                             parent, 301));
    CListCtrl view;
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
                            RECT{150, 10, 270, 90}, parent, 302));
    view.InsertColumn(0, "", LVCFMT_LEFT, 110);
    for (const char* text : {"Alpha", "Beta", "Gamma"}) {
        check.AddString(text);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = view.GetItemCount();
        item.pszText = const_cast<LPSTR>(text);
        view.InsertItem(&item);
    }
    const xcb_window_t x = ShownWindow("Focus");
    ASSERT_NE(x, 0u);
    for (CWnd* list : {static_cast<CWnd*>(&check), static_cast<CWnd*>(&view)}) {
        SCOPED_TRACE(list == &check ? "check list" : "list view");
        SetFocus(window);
        ASSERT_EQ(DifferencesOf(window, x), 0u);
        RECT frame{};
        RECT first{};
        list->GetWindowRect(&frame);
        if (list == &check)
            check.GetItemRect(0, &first);
        else
            view.GetItemRect(0, &first, LVIR_BOUNDS);
        MapWindowPoints(list->m_hWnd, nullptr, reinterpret_cast<POINT*>(&first), 2);
        const ShownPixels without = PixelsOf(window, x, frame, first);
        const ShownPixels rowWithout = PixelsOf(window, x, first, RECT{});
        list->SetFocus();
        ASSERT_EQ(DifferencesOf(window, x), 0u);
        const ShownPixels with = PixelsOf(window, x, frame, first);
        const ShownPixels rowWith = PixelsOf(window, x, first, RECT{});
        EXPECT_EQ(with.outside, without.outside); // nothing changed outside the first item
        size_t changed = 0;
        for (size_t i = 0; i < rowWith.outside.size() && i < rowWithout.outside.size(); ++i)
            changed += rowWith.outside[i] != rowWithout.outside[i];
        // A dotted frame: about half the pixels of its outline.
        EXPECT_GT(changed, static_cast<size_t>((first.right - first.left) / 2));
        EXPECT_LT(changed,
                  static_cast<size_t>(2 * (first.right - first.left + first.bottom - first.top)));
    }
    check.DestroyWindow();
    view.DestroyWindow();
    frame.DestroyWindow();
    Pump();
}

TEST(Display, AFloatingToolbarShowsWholeInAFrameThatFitsIt) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Docking", WS_OVERLAPPEDWINDOW, RECT{50, 50, 550, 400}));
    frame->ShowWindow(SW_SHOW);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* bar = new CToolBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR));
    const UINT ids[] = {100, 101, 102};
    bar->SetButtons(ids, 3);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(bar);
    frame->FloatControlBar(bar, CPoint(300, 300), CBRS_ALIGN_TOP);
    HWND dock = ::GetParent(bar->m_hWnd);
    HWND mini = ::GetParent(dock);
    ASSERT_NE(mini, frame->m_hWnd);
    // The frame's client area is the floating dock bar's, which holds the bar (its edges
    // tucked under the dock bar's, as docked bars have them).
    RECT laid{};
    RECT client{};
    RECT held{};
    GetWindowRect(dock, &laid);
    GetClientRect(mini, &client);
    bar->GetWindowRect(&held);
    EXPECT_EQ(client.right, laid.right - laid.left);
    EXPECT_EQ(client.bottom, laid.bottom - laid.top);
    EXPECT_GE(client.right, held.right - held.left - 4);
    EXPECT_GE(client.bottom, held.bottom - held.top - 4);
    POINT origin{0, 0};
    ClientToScreen(mini, &origin);
    xcb_window_t x = 0;
    PumpUntil([&] { return (x = FindWindowAt(origin)) != 0; });
    ASSERT_NE(x, 0u);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, x), nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, client.right);
    EXPECT_EQ(g->height, client.bottom);
    std::free(g);
    EXPECT_EQ(DifferencesOf(mini, x), 0u);
    frame->DestroyWindow();
    Pump();
}

// Whether a window's WM_NORMAL_HINTS fix its size, and at what.
struct SizeHints {
    bool fixed = false;
    int width = 0;
    int height = 0;
};

SizeHints HintsOf(xcb_window_t x) {
    const std::vector<std::uint32_t> h = PropertyOf(x, XCB_ATOM_WM_NORMAL_HINTS);
    SizeHints hints;
    if (h.size() >= 9 && (h[0] & 48) == 48 && h[5] == h[7] && h[6] == h[8])
        hints = SizeHints{true, static_cast<int>(h[5]), static_cast<int>(h[6])};
    return hints;
}

TEST(Display, ADialogTellsTheWindowManagerItsSizeOwnerAndKind) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{10, 10, 400, 300}, nullptr, 0));
    const xcb_window_t ownerX = ShownWindow("Owner");
    ASSERT_NE(ownerX, 0u);
    CTestDialog dialog(&owner);
    ASSERT_TRUE(dialog.Create(kTemplate, &owner));
    dialog.ShowWindow(SW_SHOW);
    const xcb_window_t dialogX = ShownWindow("Display Test");
    ASSERT_NE(dialogX, 0u);
    RECT client{};
    GetClientRect(dialog.m_hWnd, &client);
    const SizeHints fixed = HintsOf(dialogX);
    EXPECT_TRUE(fixed.fixed);
    EXPECT_EQ(fixed.width, client.right);
    EXPECT_EQ(fixed.height, client.bottom);
    EXPECT_EQ(PropertyOf(dialogX, XCB_ATOM_WM_TRANSIENT_FOR), std::vector<std::uint32_t>{ownerX});
    const xcb_atom_t type = AtomOf("_NET_WM_WINDOW_TYPE");
    EXPECT_EQ(PropertyOf(dialogX, type),
              std::vector<std::uint32_t>{AtomOf("_NET_WM_WINDOW_TYPE_DIALOG")});
    // The owner has a sizing border, no owner, and is a normal window.
    EXPECT_FALSE(HintsOf(ownerX).fixed);
    EXPECT_TRUE(PropertyOf(ownerX, XCB_ATOM_WM_TRANSIENT_FOR).empty());
    EXPECT_EQ(PropertyOf(ownerX, type),
              std::vector<std::uint32_t>{AtomOf("_NET_WM_WINDOW_TYPE_NORMAL")});
    dialog.DestroyWindow();
    owner.DestroyWindow();
    Pump();
}

// A property's bytes (a text property's), empty when the window has none.
std::string TextPropertyOf(xcb_window_t window, xcb_atom_t property) {
    std::string text;
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        g_x, xcb_get_property(g_x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    if (p && p->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(p)),
                    static_cast<size_t>(xcb_get_property_value_length(p)));
    std::free(p);
    return text;
}

// A sizable window placed by the program and one left where the layer puts a window made
// without a place: both name the program and the application and give the process; the
// window manager may make neither smaller than its frame needs, and keeps the first where
// the program put it.
TEST(Display, WindowsGiveTheWindowManagerTheirClassProcessLeastSizeAndPlace) {
    struct Case {
        const char* title;
        int x;
        int y;
        bool placed;
    };
    constexpr std::uint32_t kPosition = 4;
    constexpr std::uint32_t kMinSize = 16;
    constexpr std::uint32_t kMaxSize = 32;
    const std::string names =
        std::string(program_invocation_short_name) + '\0' + AfxGetAppName() + '\0';
    for (const Case& c :
         {Case{"Placed", 800, 150, true}, Case{"Unplaced", CW_USEDEFAULT, 0, false}}) {
        SCOPED_TRACE(c.title);
        HWND window = CreateWindowExA(0, "Static", c.title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.x,
                                      c.y, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        const xcb_window_t x = ShownWindow(c.title);
        ASSERT_NE(x, 0u);
        EXPECT_EQ(TextPropertyOf(x, XCB_ATOM_WM_CLASS), names);
        EXPECT_EQ(PropertyOf(x, AtomOf("_NET_WM_PID")),
                  std::vector<std::uint32_t>{static_cast<std::uint32_t>(getpid())});
        const std::vector<std::uint32_t> h = PropertyOf(x, XCB_ATOM_WM_NORMAL_HINTS);
        ASSERT_EQ(h.size(), 18u);
        // At least the caption's buttons across and a pixel of client area, never more than
        // the window has now.
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(h[0] & (kMinSize | kMaxSize), kMinSize);
        EXPECT_GE(h[5], static_cast<std::uint32_t>(4 * GetSystemMetrics(SM_CYCAPTION)));
        EXPECT_GE(h[6], 1u);
        EXPECT_LT(h[5], static_cast<std::uint32_t>(client.right));
        EXPECT_LT(h[6], static_cast<std::uint32_t>(client.bottom));
        EXPECT_EQ((h[0] & kPosition) != 0, c.placed);
        if (c.placed) {
            POINT origin{0, 0};
            ClientToScreen(window, &origin);
            EXPECT_EQ(h[1], static_cast<std::uint32_t>(origin.x));
            EXPECT_EQ(h[2], static_cast<std::uint32_t>(origin.y));
        }
        DestroyWindow(window);
        Pump();
    }
}

TEST(Display, TheScreenIsTheXScreen) {
    ASSERT_NE(g_screen->width_in_pixels, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), g_screen->width_in_pixels);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), g_screen->height_in_pixels);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, g_screen->width_in_pixels);
    EXPECT_EQ(work.bottom, g_screen->height_in_pixels);
    // A message box stands in the middle of the X screen.
    std::atomic<int> centreX{0};
    std::atomic<int> centreY{0};
    Person person([&] {
        const xcb_window_t x = WaitForWindow("Centred");
        xcb_get_geometry_reply_t* g =
            x ? xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, x), nullptr) : nullptr;
        if (!g)
            return false;
        centreX = g->x + g->width / 2;
        centreY = g->y + g->height / 2;
        std::free(g);
        return TypeAndClickOk("Centred", {});
    });
    EXPECT_EQ(MessageBoxA(nullptr, "In the middle?", "Centred", MB_OK), IDOK);
    EXPECT_TRUE(person.Done());
    EXPECT_NEAR(centreX, g_screen->width_in_pixels / 2, 8);
    EXPECT_NEAR(centreY, g_screen->height_in_pixels / 2, 24);
}

// A sheet centred on a small owner at the screen's origin, and the test dialog, placed 20
// dialog units from its owner, over a small owner in the opposite corner: each opens whole
// on the screen, where a person with no window manager can reach its caption and fields.
TEST(Display, WindowsOverAnOwnerInACornerOpenWholeOnTheScreen) {
    const int width = g_screen->width_in_pixels;
    const int height = g_screen->height_in_pixels;
    for (bool sheetCase : {true, false}) {
        SCOPED_TRACE(sheetCase ? "sheet" : "dialog");
        const RECT place =
            sheetCase ? RECT{0, 0, 200, 120} : RECT{width - 150, height - 100, width, height};
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Corner Owner",
                                   WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, place, nullptr, 0));
        CPropertyPage page(kTemplate);
        CPropertySheet sheet("Corner Sheet");
        sheet.AddPage(&page);
        CTestDialog dialog(&owner);
        if (sheetCase) {
            ASSERT_TRUE(sheet.Create(&owner));
        } else {
            ASSERT_TRUE(dialog.Create(kTemplate, &owner));
            dialog.ShowWindow(SW_SHOW);
        }
        HWND shown = sheetCase ? sheet.m_hWnd : dialog.m_hWnd;
        const xcb_window_t x = ShownWindow(sheetCase ? "Corner Sheet" : "Display Test");
        ASSERT_NE(x, 0u);
        RECT frame{};
        GetWindowRect(shown, &frame);
        POINT origin{0, 0};
        ClientToScreen(shown, &origin);
        const RECT g = GeometryOf(x);
        EXPECT_EQ(g.left, origin.x);
        EXPECT_EQ(g.top, origin.y);
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.right, width);
        EXPECT_LE(frame.bottom, height);
        EXPECT_LE(g.right, width);
        EXPECT_LE(g.bottom, height);
        if (sheetCase)
            sheet.DestroyWindow();
        else
            dialog.DestroyWindow();
        owner.DestroyWindow();
        Pump();
    }
}

// The window manager is offered what the window's style has: a dialog can be moved and
// closed, not minimised, maximised or sized; a main window all of it.
TEST(Display, WindowsOfferTheWindowManagerOnlyTheButtonsTheirStyleHas) {
    constexpr std::uint32_t kFunctions = 1, kDecorations = 2;
    constexpr std::uint32_t kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
    constexpr std::uint32_t kBorder = 2, kHandles = 4, kTitle = 8, kMenu = 16, kMinimizeButton = 32,
                            kMaximizeButton = 64;
    struct Case {
        const char* title;
        DWORD style;
        std::uint32_t functions;
        std::uint32_t decorations;
    };
    const Case cases[] = {
        {"Hinted Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, kMove | kClose,
         kBorder | kTitle | kMenu},
        {"Hinted Frame", WS_OVERLAPPEDWINDOW, kResize | kMove | kMinimize | kMaximize | kClose,
         kBorder | kHandles | kTitle | kMenu | kMinimizeButton | kMaximizeButton},
        {"Hinted Tool", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
         kMove | kMinimize | kClose, kBorder | kTitle | kMenu | kMinimizeButton},
    };
    const xcb_atom_t motif = AtomOf("_MOTIF_WM_HINTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HWND window = CreateWindowExA(0, "Static", c.title, c.style | WS_VISIBLE, 300, 200, 300,
                                      200, nullptr, nullptr, nullptr, nullptr);
        const xcb_window_t x = ShownWindow(c.title);
        ASSERT_NE(x, 0u);
        EXPECT_EQ(PropertyOf(x, motif),
                  (std::vector<std::uint32_t>{kFunctions | kDecorations, c.functions, c.decorations,
                                              0, 0}));
        DestroyWindow(window);
        Pump();
    }
}

// The pixels of a control as the X window shows them, once the window shows all the model
// paints.
std::vector<std::uint32_t> ShownControl(ShownDialog& shown, HWND control) {
    EXPECT_EQ(shown.Differences(), 0u);
    return ShownPart(shown, control);
}

// The chosen radio button's dot is round (rows of ink 3, 5, 5, 5, 3 wide, centred in the
// 13-pixel ring); focused, the button without a text shows a dotted frame round its ring.
TEST(Display, TheChosenRadioButtonShowsARoundDotAndItsFocus) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    HWND radio = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 160,
                                 112, 17, 17, shown.dialog.m_hWnd, nullptr, nullptr, nullptr);
    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    const std::vector<std::uint32_t> chosen = ShownControl(shown, radio);
    ASSERT_EQ(chosen.size(), 17u * 17u);
    std::vector<int> widths;
    for (int y = 2; y < 15; ++y) {
        int width = 0;
        int sum = 0;
        for (int x = 0; x < 13; ++x)
            if (chosen[static_cast<size_t>(y * 17 + x)] == 0) {
                ++width;
                sum += x;
            }
        widths.push_back(width);
        EXPECT_EQ(sum, 6 * width) << "row " << y;
    }
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0, 0, 3, 5, 5, 5, 3, 0, 0, 0, 0}));
    SetFocus(radio);
    const std::vector<std::uint32_t> focused = ShownControl(shown, radio);
    ASSERT_EQ(focused.size(), chosen.size());
    // Every other pixel of the frame's top row (1) changed, nothing below the frame.
    int top = 0;
    for (int x = 0; x < 14; ++x)
        top += focused[static_cast<size_t>(17 + x)] != chosen[static_cast<size_t>(17 + x)];
    EXPECT_GE(top, 6);
    for (int x = 0; x < 17; ++x)
        EXPECT_EQ(focused[static_cast<size_t>(16 * 17 + x)],
                  chosen[static_cast<size_t>(16 * 17 + x)]);
    DestroyWindow(radio);
}

// A label's access key shows underlined in the dialog's font, in a label only as high as its
// letters (8 dialog units): the one difference from the same label without it is a short
// line of ink in one row, under the first letter.
TEST(Display, ALabelsAccessKeyShowsUnderlined) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const auto font =
        static_cast<WPARAM>(SendMessageA(GetDlgItem(shown.dialog.m_hWnd, kEdit), WM_GETFONT, 0, 0));
    HWND labels[2] = {};
    const char* texts[2] = {"&Lines:", "Lines:"};
    for (int i = 0; i < 2; ++i) {
        labels[i] = CreateWindowExA(0, "Static", texts[i], WS_CHILD | WS_VISIBLE, 10, 100 + 20 * i,
                                    120, 13, shown.dialog.m_hWnd, nullptr, nullptr, nullptr);
        SendMessageA(labels[i], WM_SETFONT, font, TRUE);
    }
    const std::vector<std::uint32_t> keyed = ShownControl(shown, labels[0]);
    const std::vector<std::uint32_t> plain = ShownPart(shown, labels[1]);
    ASSERT_EQ(keyed.size(), 120u * 13u);
    ASSERT_EQ(plain.size(), keyed.size());
    int rowOfLine = -1;
    int length = 0;
    bool oneRow = true;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 120; ++x) {
            const size_t i = static_cast<size_t>(y * 120 + x);
            if (keyed[i] == plain[i])
                continue;
            if (rowOfLine < 0)
                rowOfLine = y;
            oneRow = oneRow && y == rowOfLine;
            ++length;
            EXPECT_LT(x, 12);
        }
    EXPECT_GE(rowOfLine, 8);
    EXPECT_TRUE(oneRow);
    EXPECT_GE(length, 3);
    for (HWND label : labels)
        DestroyWindow(label);
}

// The X input focus: the window that has it, or 0 (none, or the pointer's window).
xcb_window_t InputFocusNow() {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(g_x, xcb_get_input_focus(g_x), nullptr);
    const xcb_window_t focus = r && r->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? r->focus : 0;
    std::free(r);
    return focus;
}

// With no window manager, the window the program activates takes the keyboard: keys typed
// with the pointer far from it, in a corner of the empty screen, reach its focused field.
TEST(Display, TheWindowTheProgramActivatesTakesTheKeyboard) {
    xcb_warp_pointer(g_x, XCB_NONE, g_screen->root, 0, 0, 0, 0,
                     static_cast<std::int16_t>(g_screen->width_in_pixels - 5),
                     static_cast<std::int16_t>(g_screen->height_in_pixels - 5));
    xcb_flush(g_x);
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    ASSERT_EQ(GetFocus(), edit);
    std::thread typist([] { RunCommand("xdotool type --delay 20 'xy' 2>&1"); });
    const bool typed = PumpUntil([&] { return EditText(edit) == "Helloxy"; });
    typist.join();
    EXPECT_TRUE(typed) << EditText(edit);
    // Another window the program activates takes it on, and gives it back.
    g_probe = Probe{};
    HWND other = MakeProbe("Second Window");
    const xcb_window_t otherX = ShownWindow("Second Window");
    ASSERT_NE(otherX, 0u);
    SetActiveWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == otherX; }));
    SetActiveWindow(shown.dialog.m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    DestroyWindow(other);
    Pump();
}

// A window manager's offer of the keyboard (WM_TAKE_FOCUS) is taken, and the window offered
// activated; offered to an owner its modal dialog holds disabled, the keyboard goes back to
// the dialog.
TEST(Display, AWindowManagersOfferOfTheKeyboardIsTakenUnlessTheWindowIsDisabled) {
    const auto offer = [](xcb_window_t window) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = AtomOf("WM_PROTOCOLS");
        e.data.data32[0] = AtomOf("WM_TAKE_FOCUS");
        e.data.data32[1] = XCB_CURRENT_TIME;
        Send(window, &e);
    };
    g_probe = Probe{};
    HWND owner = MakeProbe("Offered Owner");
    const xcb_window_t ownerX = ShownWindow("Offered Owner");
    HWND other = MakeProbe("Offered Other");
    const xcb_window_t otherX = ShownWindow("Offered Other");
    ASSERT_NE(ownerX, 0u);
    ASSERT_NE(otherX, 0u);
    SetActiveWindow(other);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == otherX; }));
    offer(ownerX);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == ownerX && GetActiveWindow() == owner; }));

    CTestDialog dialog(CWnd::FromHandle(owner));
    ASSERT_TRUE(dialog.Create(kTemplate, CWnd::FromHandle(owner)));
    dialog.ShowWindow(SW_SHOW);
    EnableWindow(owner, FALSE);
    const xcb_window_t dialogX = ShownWindow("Display Test");
    ASSERT_NE(dialogX, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == dialogX; }));
    // Another client sees the owner take the keyboard, then the dialog has it again.
    xcb_connection_t* watch = xcb_connect(g_server->Name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watch));
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(watch, ownerX, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    offer(ownerX);
    bool taken = false;
    EXPECT_TRUE(PumpUntil([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(watch)) {
            taken = taken || (e->response_type & 0x7F) == XCB_FOCUS_IN;
            std::free(e);
        }
        return taken && InputFocusNow() == dialogX && GetActiveWindow() == dialog.m_hWnd;
    })) << taken;
    xcb_disconnect(watch);
    EnableWindow(owner, TRUE);
    dialog.DestroyWindow();
    DestroyWindow(other);
    DestroyWindow(owner);
    Pump();
}

// Where a window manager runs (it names its window on the root), the program asks it to
// activate the window (_NET_ACTIVE_WINDOW) and leaves the focus to it. A tool window, whose
// hints say the manager gives it no keyboard, is not asked for (the manager would refuse and
// flag it): while a window of the program has the keyboard, the program hands it over, and
// the manager's later offer on a click on it is refused.
TEST(Display, WithAWindowManagerTheActivatedWindowIsAskedFor) {
    const xcb_atom_t check = AtomOf("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t activate = AtomOf("_NET_ACTIVE_WINDOW");
    const xcb_window_t manager = xcb_generate_id(g_x);
    xcb_create_window(g_x, XCB_COPY_FROM_PARENT, manager, g_screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (xcb_window_t on : {g_screen->root, manager})
        xcb_change_property(g_x, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1,
                            &manager);
    // What a window manager hears: requests sent to the root.
    xcb_connection_t* watch = xcb_connect(g_server->Name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watch));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch, g_screen->root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    const xcb_window_t before = InputFocusNow();

    g_probe = Probe{};
    HWND window = MakeProbe("Managed Window");
    SetActiveWindow(window);
    const xcb_window_t x = ShownWindow("Managed Window");
    ASSERT_NE(x, 0u);
    bool asked = false;
    EXPECT_TRUE(PumpUntil([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(watch)) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->type == activate &&
                m->window == x && m->data.data32[0] == 1)
                asked = true;
            std::free(e);
        }
        return asked;
    }));
    EXPECT_EQ(InputFocusNow(), before);

    // The manager gives the window the keyboard; the program activates its floating bar.
    xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_PARENT, x, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
    HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "DisplayProbe", "Managed Tool",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, 500, 100, 120, 60, window,
                                nullptr, nullptr, nullptr);
    ShowWindow(tool, SW_SHOWNA);
    const xcb_window_t toolX = ShownWindow("Managed Tool");
    ASSERT_NE(toolX, 0u);
    SetActiveWindow(tool);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == toolX; })) << InputFocusNow();
    bool toolAsked = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(watch)) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        toolAsked = toolAsked || ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                                  m->type == activate && m->window == toolX);
        std::free(e);
    }
    EXPECT_FALSE(toolAsked) << "the manager was asked to activate the tool window";
    // The manager gives the window the keyboard back, then offers it to the bar on a click:
    // the program's activation of the bar is long past, and the offer is refused.
    xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_PARENT, x, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
    xcb_client_message_event_t offer{};
    offer.response_type = XCB_CLIENT_MESSAGE;
    offer.format = 32;
    offer.window = toolX;
    offer.type = AtomOf("WM_PROTOCOLS");
    offer.data.data32[0] = AtomOf("WM_TAKE_FOCUS");
    offer.data.data32[1] = XCB_CURRENT_TIME;
    Send(toolX, &offer);
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Pump();
    EXPECT_EQ(InputFocusNow(), x) << "the bar took the keyboard on a click";
    EXPECT_EQ(GetActiveWindow(), window);
    DestroyWindow(tool);

    xcb_disconnect(watch);
    xcb_delete_property(g_x, g_screen->root, check);
    xcb_destroy_window(g_x, manager);
    xcb_flush(g_x);
    DestroyWindow(window);
    Pump();
}

// What the process has used so far: its processor time (every thread's, user and system)
// and how often its threads gave up the processor to wait.
struct Activity {
    std::chrono::microseconds time{};
    long waits = 0;
};

Activity ProcessActivity() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec),
            usage.ru_nvcsw};
}

// What 2 s of the process used once the window shows (-1 until measured).
struct IdleUse {
    std::atomic<long> milliseconds{-1};
    std::atomic<long> waits{-1};
};

// Measures 2 s of the process once the window shows, then sends it the message.
std::thread MeasureIdle(const char* title, IdleUse* use, const std::function<void()>& end) {
    return std::thread([=] {
        if (WaitForWindow(title)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const Activity start = ProcessActivity();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const Activity now = ProcessActivity();
            use->milliseconds = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time - start.time)
                    .count());
            use->waits = now.waits - start.waits;
        }
        end();
    });
}

TEST(Display, AnIdleWindowTakesNoProcessorTimeAndItsTimerStillFires) {
    g_probe = Probe{};
    HWND window = MakeProbe("Idle");
    SetTimer(window, 1, 250, nullptr);
    IdleUse use;
    const auto started = std::chrono::steady_clock::now();
    std::thread measure =
        MeasureIdle("Idle", &use, [window] { PostMessageA(window, kEndLoop, 0, 0); });
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    measure.join();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    // Idle is asleep: no thread polls (in 2 s it wakes for the 8 timer messages and the
    // caret, under 20 times) or spins (a spinning thread would take the whole 2 s; a busy
    // machine makes each wake-up cost more, which the time allows for).
    EXPECT_GE(use.milliseconds, 0);
    EXPECT_LT(use.milliseconds, 100);
    EXPECT_GE(use.waits, 0);
    EXPECT_LE(use.waits, 20);
    // Every 250 ms while the loop ran, give or take one.
    const int due = static_cast<int>(seconds.count() / 0.25);
    EXPECT_GE(g_probe.timers, due - 1);
    EXPECT_LE(g_probe.timers, due + 1);
    DestroyWindow(window);
    Pump();
}

TEST(Display, AnIdleModalDialogTakesNoProcessorTime) {
    CTestDialog::s_current = nullptr;
    CTestDialog dialog;
    IdleUse use;
    std::thread measure = MeasureIdle("Display Test", &use, [] {
        if (HWND shown = WaitForDialog())
            PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    measure.join();
    // Asleep, as above: the caret's blinking is all that wakes it.
    EXPECT_GE(use.milliseconds, 0);
    EXPECT_LT(use.milliseconds, 100);
    EXPECT_GE(use.waits, 0);
    EXPECT_LE(use.waits, 20);
}

TEST(Display, AWindowDestroyedByAnotherClientIsClosed) {
    g_probe = Probe{};
    HWND window = MakeProbe("Destroyed");
    const xcb_window_t x = ShownWindow("Destroyed");
    ASSERT_NE(x, 0u);
    xcb_destroy_window(g_x, x);
    xcb_flush(g_x);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_TRUE(g_probe.closed);
}

// Runs DisplayChild.<test> in a fresh process in the mode, with DISPLAY as given (the test's
// server without one), doing meanwhile what the test asks; its exit status (-1: killed for
// not ending in time) and its standard error.
int RunChild(const std::string& test, const std::string& mode, std::string* errors,
             const std::function<void()>& meanwhile = {}, const char* display = nullptr) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -2;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 2);
        setenv("RAVLIN_DISPLAY_CHILD", mode.c_str(), 1);
        if (display)
            setenv("DISPLAY", display, 1);
        const std::string filter = "--gtest_filter=DisplayChild." + test;
        execl("/proc/self/exe", "test_display", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return -2;
    }
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    if (meanwhile)
        meanwhile();
    int status = 0;
    int result = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            errors->append(buffer, static_cast<size_t>(n));
        if (waitpid(child, &status, WNOHANG) == child) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        errors->append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    return result;
}

// What xdotool's windowkill does: the server closes the connection of the window's client.
std::function<void()> KillClientOf(const char* title) {
    return [title] {
        if (xcb_window_t x = WaitForWindow(title)) {
            xcb_kill_client(g_x, x);
            xcb_flush(g_x);
        }
    };
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

void RunLoop() {
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
}

TEST(DisplayChild, ALostDisplayClosesTheMainWindow) {
    if (ChildMode() != "lost")
        GTEST_SKIP() << "run by Display.ALostDisplayEndsTheProgram";
    g_probe = Probe{};
    g_probe.quitOnDestroy = true;
    MakeProbe("Lost Frame");
    RunLoop();
    EXPECT_TRUE(g_probe.closed);
}

TEST(DisplayChild, ALostDisplayEndsAModalDialogThenTheProgram) {
    if (ChildMode() != "lost")
        GTEST_SKIP() << "run by Display.ALostDisplayEndsTheProgram";
    g_probe = Probe{};
    g_probe.quitOnDestroy = true;
    HWND owner = MakeProbe("Lost Owner");
    CTestDialog dialog(CWnd::FromHandle(owner));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The owner was not closed under its dialog.
    EXPECT_TRUE(IsWindow(owner));
    EXPECT_FALSE(g_probe.closed);
    RunLoop();
    EXPECT_TRUE(g_probe.closed);
}

TEST(DisplayChild, ALostDisplayEndsAProgramThatDoesNotClose) {
    if (ChildMode() != "lost")
        GTEST_SKIP() << "run by Display.ALostDisplayEndsTheProgram";
    g_probe = Probe{};
    g_probe.ignoreClose = true;
    MakeProbe("Stubborn Frame");
    RunLoop();
    ADD_FAILURE() << "the loop ended";
}

TEST(Display, ALostDisplayEndsTheProgram) {
    const char* lost = "display: the connection to the X server was lost";
    std::string errors;
    EXPECT_EQ(
        RunChild("ALostDisplayClosesTheMainWindow", "lost", &errors, KillClientOf("Lost Frame")), 0)
        << errors;
    EXPECT_EQ(Count(errors, lost), 1) << errors;

    errors.clear();
    EXPECT_EQ(RunChild("ALostDisplayEndsAModalDialogThenTheProgram", "lost", &errors,
                       KillClientOf("Display Test")),
              0)
        << errors;
    EXPECT_EQ(Count(errors, lost), 1) << errors;
    EXPECT_EQ(Count(errors, "[Display Test] dialog 9101: the display was lost -> 2"), 1) << errors;

    errors.clear();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunChild("ALostDisplayEndsAProgramThatDoesNotClose", "lost", &errors,
                       KillClientOf("Stubborn Frame")),
              1)
        << errors;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(Count(errors, "did not end after its display was lost"), 1) << errors;
}

TEST(DisplayChild, AWriteToAClosedConnectionFailsWithoutEndingTheProgram) {
    if (ChildMode() != "pipe")
        GTEST_SKIP() << "run by Display.AServerThatClosesItsEndDoesNotKillTheProgram";
    HWND window = MakeProbe("Pipe Probe");
    Pump();
    ASSERT_TRUE(DisplayLoaded());
    // What the X connection meets when the server has gone: its peer's end is closed.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    DestroyWindow(window);
}

TEST(Display, AServerThatClosesItsEndDoesNotKillTheProgram) {
    std::string errors;
    EXPECT_EQ(RunChild("AWriteToAClosedConnectionFailsWithoutEndingTheProgram", "pipe", &errors), 0)
        << errors;
}

TEST(DisplayChild, ADisplayThatDoesNotAnswerIsNamedOnce) {
    if (ChildMode() != "silent")
        GTEST_SKIP() << "run by Display.ADisplayThatDoesNotAnswerIsNamedOnce";
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Headless box", MB_OKCANCEL), IDCANCEL);
    HWND window = MakeProbe("Headless");
    Pump();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_FALSE(DisplayLoaded());
    DestroyWindow(window);
}

TEST(Display, ADisplayThatDoesNotAnswerIsNamedOnce) {
    // A display number no server holds.
    std::string name;
    for (int n = 917; n < 1000 && name.empty(); ++n)
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            name = ":" + std::to_string(n);
    ASSERT_FALSE(name.empty());
    std::string errors;
    EXPECT_EQ(RunChild("ADisplayThatDoesNotAnswerIsNamedOnce", "silent", &errors, {}, name.c_str()),
              0)
        << errors;
    EXPECT_EQ(
        Count(errors, "display: the display \"" + name + "\" does not answer; running without one"),
        1)
        << errors;
}

// A window painted at once with UpdateWindow (as controls do while they are dragged) shows
// what it painted, not what it showed before.
TEST(Display, AWindowUpdatedAtOnceShowsWhatItPainted) {
    g_probe = Probe{};
    HWND window = MakeProbe("Updated");
    const xcb_window_t x = ShownWindow("Updated");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(window, x), 0u);
    HWND strip = GetDlgItem(window, kStrip);
    SetWindowTextA(strip, "Changed at once");
    UpdateWindow(strip);
    EXPECT_EQ(DifferencesOf(window, x), 0u);
    DestroyWindow(window);
    Pump();
}

// ---- Where a press leaves the keyboard, with the pointer of the X server

// A click at a point of an X window, as xdotool moves the server's pointer and presses.
void ClickWithPointer(xcb_window_t window, POINT at) {
    RunCommand("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(at.x) +
               " " + std::to_string(at.y) + " click 1 2>&1");
}

// Typed in a dialog's second field, a click on the empty background and one on a label,
// more typed: the first field keeps its text and the second holds all that was typed.
TEST(Display, ClicksOnTheBackgroundAndALabelLeaveTheKeysInTheField) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    auto place = [&](int x, int y, int cx, int cy) {
        RECT r{x, y, x + cx, y + cy};
        MapDialogRect(dialog, &r);
        return r;
    };
    auto make = [&](const char* className, const char* text, DWORD style, const RECT& r) {
        return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, dialog, nullptr, nullptr,
                               nullptr);
    };
    const RECT labelRect = place(7, 62, 30, 8);
    const HWND label = make("Static", "Second:", SS_LEFT, labelRect);
    const HWND second = make("Edit", "", WS_BORDER | WS_TABSTOP, place(40, 60, 70, 12));
    const HWND first = GetDlgItem(dialog, kEdit);
    // The first field is the dialog's first stop, where a dialog given the focus puts it.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), first);
    ASSERT_NE(label, nullptr);
    SetFocus(second);
    Pump();
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));

    RunCommand("xdotool type --window " + std::to_string(shown.x) + " --delay 20 abc 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(second) == "abc"; })) << EditText(second);
    RECT client{};
    GetClientRect(dialog, &client);
    ClickWithPointer(shown.x, POINT{client.right - 6, client.bottom / 2});
    ClickWithPointer(shown.x, POINT{labelRect.left + 3, (labelRect.top + labelRect.bottom) / 2});
    RunCommand("xdotool type --window " + std::to_string(shown.x) + " --delay 20 xyz 2>&1");
    PumpUntil([&] { return EditText(second) == "abcxyz" || EditText(first) != "Hello"; });
    EXPECT_EQ(EditText(first), "Hello");
    EXPECT_EQ(EditText(second), "abcxyz");
    EXPECT_EQ(GetFocus(), second);
}

// A frame's list that had the keys takes the arrows after a click on the frame's status
// strip, and after a message box over the frame has been answered.
TEST(Display, AListThatHadTheKeysTakesThemAfterAClickOnTheStripAndAMessageBox) {
    g_probe = Probe{};
    const HWND frame = MakeProbe("Docked List");
    RECT client{};
    GetClientRect(frame, &client);
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY,
                            RECT{0, 0, client.right, client.bottom - 20}, CWnd::FromHandle(frame),
                            60));
    for (const char* text : {"One", "Two", "Three", "Four", "Five"})
        list.AddString(text);
    const xcb_window_t x = ShownWindow("Docked List");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; }));
    RECT item{};
    list.GetItemRect(0, &item);
    MapWindowPoints(list.m_hWnd, frame, reinterpret_cast<POINT*>(&item), 2);
    auto down = [&](int selected) {
        RunCommand("xdotool key --window " + std::to_string(x) + " Down 2>&1");
        return PumpUntil([&] { return list.GetCurSel() == selected; },
                         std::chrono::milliseconds(3000));
    };

    ClickWithPointer(x, POINT{item.left + 10, (item.top + item.bottom) / 2});
    EXPECT_TRUE(PumpUntil([&] { return list.GetCurSel() == 0; }));
    EXPECT_TRUE(down(1));
    ClickWithPointer(x, POINT{client.right / 2, client.bottom - 10}); // the status strip
    EXPECT_TRUE(down(2)) << list.GetCurSel();

    Person person([] {
        const xcb_window_t box = WaitForWindow("About List");
        if (!box)
            return false;
        Key(box, 0xFF0D); // Return
        return true;
    });
    EXPECT_EQ(MessageBoxA(frame, "A list in a frame.", "About List", MB_OK), IDOK);
    EXPECT_TRUE(person.Done());
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; }));
    EXPECT_TRUE(down(3)) << list.GetCurSel();
    EXPECT_EQ(GetFocus(), list.m_hWnd);
    list.DestroyWindow();
    DestroyWindow(frame);
    Pump();
}

// ---- Outlines drawn while something is dragged

// The pointer moved to a point of the X window, then the xdotool steps that follow.
void Pointer(xcb_window_t x, POINT at, const std::string& then = {}) {
    RunCommand("xdotool mousemove --window " + std::to_string(x) + " " + std::to_string(at.x) +
               " " + std::to_string(at.y) + " " + then + " 2>&1");
}

// How many of the shown pixels inside the rectangle (image coordinates) differ from before.
size_t ChangedIn(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& before,
                 int width, const RECT& part) {
    size_t changed = 0;
    const int height = static_cast<int>(before.size()) / width;
    for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, height); ++y)
        for (int x = std::max<int>(part.left, 0); x < std::min<int>(part.right, width); ++x)
            changed += shown[static_cast<size_t>(y * width + x)] !=
                       before[static_cast<size_t>(y * width + x)];
    return changed;
}

// What a person saw during one drag with the button held: the outline over the window
// (and over the child in its way), what was shown after Escape and after the release.
struct DragSeen {
    bool outline = false;
    bool goneAfterEscape = false;
    bool sameAfterRelease = false;
};

struct TrackerCanvas {
    int tracks = 0;
    BOOL last = FALSE;
    CRect band;
};
TrackerCanvas g_canvas;
std::atomic<bool> g_tracking{false};

// A window that starts a rubber band where it is pressed.
LRESULT TrackerCanvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        CRectTracker tracker;
        g_tracking = true;
        g_canvas.last = tracker.TrackRubberBand(
            CWnd::FromHandle(window), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), TRUE);
        g_tracking = false;
        g_canvas.band = tracker.m_rect;
        ++g_canvas.tracks;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A rubber band dragged over a window and a child in it shows on the X window while the
// button is held; Escape takes it away, and so does the release, leaving the window as the
// layer paints it.
TEST(Display, ARubberBandShowsOverTheWindowAndItsChildrenWhileDraggedAndLeavesNoTrace) {
    g_canvas = TrackerCanvas{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrackerCanvasProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "DisplayTrackerCanvas";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "DisplayTrackerCanvas", "Rubber Band", WS_OVERLAPPEDWINDOW,
                                  100, 100, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A child across the middle that the band crosses.
    CreateWindowExA(0, "Static", "Under the band", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 80, 260,
                    40, window, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    const xcb_window_t x = ShownWindow("Rubber Band");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(window, x), 0u);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const std::vector<std::uint32_t> before = Shown(x, width, height);
    ASSERT_EQ(before.size(), static_cast<size_t>(width * height));

    // One drag from `from` to `to`, ended with Escape (then the release) or by the release.
    auto drag = [&](POINT from, POINT to, bool escape) {
        DragSeen seen;
        const int tracks = g_canvas.tracks;
        std::thread person([&] {
            Pointer(x, from, "mousedown 1");
            if (!WaitUntil([] { return g_tracking.load(); }))
                return;
            Pointer(x, to);
            // The band's outline: its left edge runs down across the child, and inside
            // the band nothing changes.
            const RECT left{from.x - 1, from.y, from.x + 2, to.y};
            const RECT inside{from.x + 4, from.y + 4, to.x - 4, to.y - 4};
            seen.outline = WaitUntil([&] {
                const std::vector<std::uint32_t> shown = Shown(x, width, height);
                return shown.size() == before.size() &&
                       ChangedIn(shown, before, width, left) >=
                           static_cast<size_t>((to.y - from.y) / 3) &&
                       ChangedIn(shown, before, width, RECT{from.x - 1, 80, from.x + 2, 120}) > 0 &&
                       ChangedIn(shown, before, width, inside) == 0;
            });
            if (escape) {
                Key(x, 0xFF1B);
                seen.goneAfterEscape =
                    WaitUntil([&] { return !g_tracking && Shown(x, width, height) == before; });
            }
            Pointer(x, to, "mouseup 1");
            seen.sameAfterRelease =
                WaitUntil([&] { return !g_tracking && Shown(x, width, height) == before; });
        });
        EXPECT_TRUE(PumpUntil([&] { return g_canvas.tracks > tracks; }, std::chrono::seconds(60)));
        person.join();
        return seen;
    };

    const DragSeen escaped = drag(POINT{40, 30}, POINT{200, 180}, true);
    EXPECT_TRUE(escaped.outline) << "the band shows while the button is held";
    EXPECT_TRUE(escaped.goneAfterEscape) << "Escape takes the band away";
    EXPECT_TRUE(escaped.sameAfterRelease);
    EXPECT_FALSE(g_canvas.last);

    // Another place, so that the two presses make no double-click.
    const DragSeen released = drag(POINT{60, 40}, POINT{240, 170}, false);
    EXPECT_TRUE(released.outline) << "the band shows while the button is held";
    EXPECT_TRUE(released.sameAfterRelease) << "the release takes the band away";
    EXPECT_TRUE(g_canvas.last);
    EXPECT_EQ(g_canvas.band, CRect(60, 40, 240, 170));
    EXPECT_EQ(DifferencesOf(window, x), 0u) << "no trace of the band is left";
    DestroyWindow(window);
    Pump();
}

// A docked toolbar dragged by its free end: the outline of where it would go shows on the
// frame's X window, over the frame's view, while the button is held; Escape takes it away
// with the bar left where it was, and a release docks the bar with no trace of the outline.
TEST(Display, ADraggedToolbarsOutlineShowsOverTheFrameAndLeavesNoTrace) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Bar Drag", WS_OVERLAPPEDWINDOW, RECT{60, 60, 460, 360}));
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, "Static", "The view", WS_CHILD | WS_VISIBLE | WS_BORDER,
                              RECT{0, 0, 10, 10}, frame, AFX_IDW_PANE_FIRST));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* bar = new CToolBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR));
    const UINT ids[] = {100, 101, 102};
    bar->SetButtons(ids, 3);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(bar);
    frame->RecalcLayout();
    frame->ShowWindow(SW_SHOW);
    const xcb_window_t x = ShownWindow("Bar Drag");
    ASSERT_NE(x, 0u);
    ASSERT_EQ(DifferencesOf(frame->m_hWnd, x), 0u);
    RECT client{};
    frame->GetClientRect(&client);
    const int width = client.right;
    const int height = client.bottom;
    const std::vector<std::uint32_t> before = Shown(x, width, height);
    ASSERT_EQ(before.size(), static_cast<size_t>(width * height));

    // The bar in the frame's client coordinates, and the points of it that no button takes
    // (its margins), where a press drags the bar.
    auto barRect = [&] {
        CRect r;
        bar->GetWindowRect(&r);
        ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const CRect start = barRect();
    std::vector<POINT> margins;
    for (LONG py = start.top + 1; py < start.bottom - 1; ++py)
        for (LONG px = start.left + 1; px < start.right - 1; ++px) {
            bool free = true;
            for (int i = 0; i < 3; ++i) {
                CRect item;
                bar->GetItemRect(i, &item);
                ::MapWindowPoints(bar->m_hWnd, frame->m_hWnd, reinterpret_cast<POINT*>(&item), 2);
                free = free && !(px >= item.left - 1 && px <= item.right && py >= item.top - 1 &&
                                 py <= item.bottom);
            }
            if (free)
                margins.push_back(POINT{px, py});
        }
    ASSERT_GE(margins.size(), 2u) << "the bar has margins to take it by";

    auto drag = [&](POINT from, POINT to, bool escape) {
        DragSeen seen;
        std::atomic<bool> finished{false};
        std::thread person([&] {
            Pointer(x, from, "mousedown 1");
            Pointer(x, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
            Pointer(x, to);
            // The outline: the bar's rectangle moved with the pointer; its bottom edge
            // runs across the view.
            const int dx = to.x - from.x;
            const int dy = to.y - from.y;
            const RECT bottom{start.left + dx + 4, start.bottom + dy - 2, start.right + dx - 4,
                              start.bottom + dy + 1};
            seen.outline = WaitUntil([&] {
                const std::vector<std::uint32_t> shown = Shown(x, width, height);
                return shown.size() == before.size() &&
                       ChangedIn(shown, before, width, bottom) >=
                           static_cast<size_t>((start.right - start.left) / 4);
            });
            if (escape) {
                Key(x, 0xFF1B);
                seen.goneAfterEscape = WaitUntil([&] { return Shown(x, width, height) == before; });
            }
            Pointer(x, to, "mouseup 1");
            finished = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return finished && ::GetCapture() == nullptr; },
                              std::chrono::seconds(60)));
        person.join();
        Pump();
        return seen;
    };

    const POINT grip = margins.front();
    const DragSeen escaped = drag(grip, POINT{grip.x + 20, grip.y + 100}, true);
    EXPECT_TRUE(escaped.outline) << "the outline shows while the button is held";
    EXPECT_TRUE(escaped.goneAfterEscape) << "Escape takes the outline away";
    EXPECT_EQ(barRect(), start) << "Escape moves nothing";
    EXPECT_TRUE(PumpUntil([&] { return Shown(x, width, height) == before; }));

    // Dropped a little further along its own row, the bar docks there again.
    const POINT again = margins.back();
    const DragSeen released = drag(again, POINT{again.x + 30, again.y + 4}, false);
    EXPECT_TRUE(released.outline) << "the outline shows while the button is held";
    EXPECT_EQ(::GetParent(::GetParent(bar->m_hWnd)), frame->m_hWnd) << "the bar stays docked";
    EXPECT_EQ(DifferencesOf(frame->m_hWnd, x), 0u) << "no trace of the outline is left";
    frame->DestroyWindow();
    Pump();
}

// ---- Drop-down lists

// The presses a drop-down list was given, as they came: a press or a double click.
std::vector<UINT> g_comboPresses;
WNDPROC g_comboProc = nullptr;

LRESULT PressCountingComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        g_comboPresses.push_back(message);
    return CallWindowProcA(g_comboProc, window, message, wParam, lParam);
}

// Two clicks 120 ms apart on a closed drop-down list, the second of them a double click,
// drop its list and close it again. A letter typed on the list picks the next item that
// starts with it, closed as dropped, and the field and the dropped list show it.
TEST(Display, TwoQuickClicksLeaveADropDownListClosedAndALetterPicksAnItem) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    RECT r{7, 60, 107, 110};
    MapDialogRect(dialog, &r);
    const HWND combo =
        CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1105)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    for (const char* text : {"Alpha", "Beta", "Gamma", "Delta", "Glass"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    g_comboPresses.clear();
    g_comboProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PressCountingComboProc)));
    Pump();
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    const std::string window = std::to_string(shown.x);
    // The person's steps run while the loop takes what they do, at the pace they do it.
    auto person = [&](const std::string& steps, const std::function<bool()>& done) {
        std::thread hands([&] { RunCommand("xdotool " + steps + " 2>&1"); });
        const bool seen = PumpUntil(done);
        hands.join();
        Pump();
        return seen;
    };
    ASSERT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    const POINT at = PlaceOf(dialog, combo);
    EXPECT_TRUE(person("mousemove --window " + window + " " + std::to_string(at.x) + " " +
                           std::to_string(at.y) + " click --repeat 2 --delay 120 1",
                       [] { return g_comboPresses.size() >= 2; }));
    EXPECT_EQ(g_comboPresses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(PumpUntil([] { return FindWindow("", true) == 0; })) << "the list shows no more";
    EXPECT_EQ(GetFocus(), combo);

    auto selected = [&] { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); };
    EXPECT_TRUE(person("type --window " + window + " --delay 20 g", [&] {
        return selected() == 2;
    })) << selected();
    EXPECT_TRUE(person("type --window " + window + " --delay 20 G", [&] {
        return selected() == 4;
    })) << selected();
    EXPECT_EQ(shown.Differences(), 0u) << "the field shows the item picked";

    EXPECT_TRUE(person("key --window " + window + " F4", [] { return FindWindow("", true) != 0; }));
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Letters typed together make one beginning: a pause, and "d" starts afresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(person("type --window " + window + " --delay 20 d", [&] {
        return selected() == 3;
    })) << selected();
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list stays dropped";
    HWND list = nullptr;
    for (HWND w = GetWindow(dialog, GW_HWNDFIRST); w && !list; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) &&
            (GetWindow(w, GW_OWNER) == dialog || GetWindow(w, GW_OWNER) == combo))
            list = w;
    EXPECT_NE(list, nullptr);
    if (list) {
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3) << "the list's highlight moved";
        RECT frame{};
        GetWindowRect(list, &frame);
        const xcb_window_t popup = FindWindow("", true);
        EXPECT_TRUE(PumpUntil([&] {
            return displaytest::RenderedWhole(list) ==
                   Shown(popup, frame.right - frame.left, frame.bottom - frame.top);
        })) << "and shows where";
    }
    EXPECT_TRUE(person("key --window " + window + " Return",
                       [&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == FALSE; }));
    EXPECT_EQ(selected(), 3);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Return closed the list, not the dialog";
    DestroyWindow(combo);
    Pump();
}

// ---- The right button, with the pointer and keys of the X server

// What a window's controls and the right button bring it.
struct RightHeard {
    std::vector<int> rclicks;    // NM_RCLICK: the list's row pressed
    std::vector<HWND> menusFrom; // WM_CONTEXTMENU: the window it came from
    std::vector<LPARAM> menusAt; // and its point
};
RightHeard g_right;

LRESULT RightHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK) {
        g_right.rclicks.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        return 0;
    }
    if (message == WM_CONTEXTMENU) {
        g_right.menusFrom.push_back(reinterpret_cast<HWND>(wParam));
        g_right.menusAt.push_back(lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// With the keys in a field, a right click on a list view's row selects the row and gives the
// list the keys; the window hears NM_RCLICK for the row, then is asked for a context menu at
// the point clicked. Shift+F10 and the menu key then ask it for one from the list, at no point.
TEST(Display, ARightClickOnAListRowSelectsItAndTheMenuKeysAskTheWindowForAMenu) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RightHostProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "DisplayRightHost";
    RegisterClassA(&wc);
    g_right = RightHeard{};
    const HWND host = CreateWindowExA(0, "DisplayRightHost", "Right Button", WS_OVERLAPPEDWINDOW,
                                      100, 100, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    const HWND field = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                       200, 22, host, nullptr, nullptr, nullptr);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(10, 40, 290, 190),
                            CWnd::FromHandle(host), 70));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    for (const char* text : {"One", "Two", "Three"}) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = list.GetItemCount();
        item.pszText = const_cast<LPSTR>(text);
        list.InsertItem(&item);
    }
    ShowWindow(host, SW_SHOW);
    SetFocus(field);
    const xcb_window_t x = ShownWindow("Right Button");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; }));

    RECT row{};
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    POINT at{row.left + 20, (row.top + row.bottom) / 2};
    MapWindowPoints(list.m_hWnd, host, &at, 1);
    RunCommand("xdotool mousemove --window " + std::to_string(x) + " " + std::to_string(at.x) +
               " " + std::to_string(at.y) + " click 3 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return !g_right.menusFrom.empty(); }));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(GetFocus(), list.m_hWnd);
    EXPECT_EQ(g_right.rclicks, std::vector<int>{1});
    EXPECT_EQ(g_right.menusFrom, std::vector<HWND>{list.m_hWnd});
    ClientToScreen(host, &at);
    EXPECT_EQ(g_right.menusAt,
              std::vector<LPARAM>{MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y))});

    // Shift is held down while F10 is pressed, as a person does.
    const std::string window = " --window " + std::to_string(x);
    auto shift = [&](const char* action) {
        RunCommand("xdotool " + std::string(action) + window + " shift 2>&1");
        const bool down = std::string(action) == "keydown";
        return PumpUntil([&] { return (GetKeyState(VK_SHIFT) < 0) == down; });
    };
    for (const char* key : {"F10", "Menu"}) {
        const bool shifted = std::string(key) == "F10";
        g_right = RightHeard{};
        if (shifted) {
            ASSERT_TRUE(shift("keydown"));
        }
        RunCommand("xdotool key" + window + " " + key + " 2>&1");
        EXPECT_TRUE(PumpUntil([&] { return !g_right.menusFrom.empty(); })) << key;
        if (shifted) {
            ASSERT_TRUE(shift("keyup"));
        }
        EXPECT_EQ(g_right.menusFrom, std::vector<HWND>{list.m_hWnd}) << key;
        EXPECT_EQ(g_right.menusAt, std::vector<LPARAM>{-1}) << key;
        EXPECT_TRUE(g_right.rclicks.empty()) << key;
    }
    list.DestroyWindow();
    DestroyWindow(host);
    Pump();
}

// ---- Where the keys go after a press on an up-down or a floating bar

// A click on an up-down's upper arrow, with the keys in another field: the number beside it
// goes up, and the digits typed next go into that number's field.
TEST(Display, TheDigitsTypedAfterAClickOnAnUpDownsArrowGoToItsField) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    RECT r{7, 60, 67, 74};
    MapDialogRect(dialog, &r);
    const HWND field =
        CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, dialog, nullptr, nullptr, nullptr);
    const HWND spin =
        CreateWindowExA(0, UPDOWN_CLASSA, "",
                        WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0,
                        0, 16, 20, dialog, nullptr, nullptr, nullptr);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), field);
    SendMessageA(spin, UDM_SETRANGE32, 0, 100);
    SendMessageA(spin, UDM_SETPOS32, 0, 7);
    const HWND other = GetDlgItem(dialog, kEdit);
    SetFocus(other);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    RECT arrow{};
    GetWindowRect(spin, &arrow);
    POINT at{(arrow.left + arrow.right) / 2, arrow.top + 3};
    ScreenToClient(dialog, &at);
    ClickWithPointer(shown.x, at);
    EXPECT_TRUE(PumpUntil([&] { return EditText(field) == "8"; })) << EditText(field);
    EXPECT_EQ(GetFocus(), field);
    SendMessageA(field, EM_SETSEL, 0, -1);
    RunCommand("xdotool type --delay 20 42 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(field) == "42"; })) << EditText(field);
    EXPECT_EQ(EditText(other), "Hello");
    DestroyWindow(spin);
    DestroyWindow(field);
}

// A frame whose list has the keys, and its toolbar floating beside it: a click on the
// toolbar's button sends the command to the frame, which stays active with its focus, so
// that Down typed next moves the list's selection.
TEST(Display, AClickOnAFloatingToolbarLeavesTheKeysInItsFramesList) {
    struct Frame : CFrameWnd {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
            if (LOWORD(wParam) == 100)
                commands.push_back(LOWORD(wParam));
            return CFrameWnd::OnCommand(wParam, lParam);
        }
    };
    auto* frame = new Frame;
    ASSERT_TRUE(
        frame->Create(nullptr, "Floating Bar", WS_OVERLAPPEDWINDOW, RECT{50, 50, 450, 350}));
    frame->ShowWindow(SW_SHOW);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* bar = new CToolBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR));
    const UINT ids[] = {100, 101};
    bar->SetButtons(ids, 2);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(bar);
    frame->FloatControlBar(bar, CPoint(600, 200), CBRS_ALIGN_TOP);
    RECT client{};
    frame->GetClientRect(&client);
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, client, frame, 60));
    for (const char* text : {"One", "Two", "Three", "Four"})
        list.AddString(text);
    list.SetCurSel(0);
    list.SetFocus();
    const xcb_window_t x = ShownWindow("Floating Bar");
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; }));
    const HWND mini = ::GetParent(::GetParent(bar->m_hWnd));
    POINT origin{0, 0};
    ClientToScreen(mini, &origin);
    xcb_window_t floating = 0;
    ASSERT_TRUE(PumpUntil([&] { return (floating = FindWindowAt(origin)) != 0; }));
    RECT button{};
    bar->GetItemRect(0, &button);
    MapWindowPoints(bar->m_hWnd, mini, reinterpret_cast<POINT*>(&button), 2);
    ClickWithPointer(floating, POINT{button.left + 4, button.top + 4});
    EXPECT_TRUE(PumpUntil([&] { return frame->commands.size() == 1; }));
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd);
    EXPECT_EQ(GetFocus(), list.m_hWnd);
    RunCommand("xdotool key Down 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return list.GetCurSel() == 1; })) << list.GetCurSel();
    EXPECT_EQ(InputFocusNow(), x);
    list.DestroyWindow();
    frame->DestroyWindow();
    Pump();
}

// ---- The menu key in every control, and a right click on a field

// The menu key asks the window for a context menu from whichever control has the keys, as
// Shift+F10 does; a right click on a field gives it the keys, so that what is typed after
// the menu goes there.
TEST(Display, TheMenuKeyAsksForAMenuFromEveryControlAndARightClickGivesAFieldTheKeys) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RightHostProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "DisplayMenuKeyHost";
    RegisterClassA(&wc);
    const HWND host = CreateWindowExA(0, "DisplayMenuKeyHost", "Menu Key", WS_OVERLAPPEDWINDOW, 100,
                                      100, 420, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    struct Kind {
        const char* name;
        DWORD style;
    } kinds[] = {
        {"Edit", WS_BORDER},       {"ListBox", WS_BORDER | LBS_NOTIFY},
        {"Button", BS_PUSHBUTTON}, {"ComboBox", CBS_DROPDOWNLIST},
        {WC_TABCONTROLA, 0},       {TRACKBAR_CLASSA, 0},
        {UPDOWN_CLASSA, 0},        {"ScrollBar", 0},
    };
    std::vector<HWND> controls;
    int y = 10;
    for (const Kind& kind : kinds) {
        controls.push_back(CreateWindowExA(0, kind.name, "", WS_CHILD | WS_VISIBLE | kind.style, 10,
                                           y, 200, 22, host, nullptr, nullptr, nullptr));
        ASSERT_NE(controls.back(), nullptr) << kind.name;
        y += 30;
    }
    ShowWindow(host, SW_SHOW);
    const xcb_window_t x = ShownWindow("Menu Key");
    ASSERT_NE(x, 0u);
    SetFocus(controls[1]);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; }));
    const std::string window = " --window " + std::to_string(x);
    for (size_t i = 0; i < controls.size(); ++i) {
        SetFocus(controls[i]);
        Pump();
        g_right = RightHeard{};
        RunCommand("xdotool key" + window + " Menu 2>&1");
        EXPECT_TRUE(PumpUntil([&] { return !g_right.menusFrom.empty(); })) << kinds[i].name;
        EXPECT_EQ(g_right.menusFrom, std::vector<HWND>{controls[i]}) << kinds[i].name;
        EXPECT_EQ(g_right.menusAt, std::vector<LPARAM>{-1}) << kinds[i].name;
        EXPECT_EQ(GetFocus(), controls[i]) << kinds[i].name;
    }

    // A right click on the field while the list has the keys, Escape as the menu would be
    // closed, then letters.
    SetFocus(controls[1]);
    Pump();
    g_right = RightHeard{};
    POINT at{20, 10 + 11};
    RunCommand("xdotool mousemove" + window + " " + std::to_string(at.x) + " " +
               std::to_string(at.y) + " click 3 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return !g_right.menusFrom.empty(); }));
    EXPECT_EQ(GetFocus(), controls[0]);
    EXPECT_EQ(g_right.menusFrom, std::vector<HWND>{controls[0]});
    RunCommand("xdotool key" + window + " Escape 2>&1");
    RunCommand("xdotool type --delay 20 ab 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(controls[0]) == "ab"; })) << EditText(controls[0]);
    DestroyWindow(host);
    Pump();
}

// ---- A field's own menu

// A right click on a field whose dialog takes no context menu shows the field's own menu, a
// window over the dialog where the click was; a click on its last item, Select All, selects
// the text. The menu key shows it below the caret, and its items' letters choose them:
// Delete takes the text selected. Escape closes it, and the letters typed next go into the
// field.
TEST(Display, AFieldsOwnMenuShowsOnARightClickAndTheMenuKeyAndItsItemsWork) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    const HWND edit = GetDlgItem(dialog, kEdit);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    ASSERT_EQ(GetFocus(), edit);
    const auto selection = [&] {
        DWORD from = 0, to = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        return std::to_string(from) + "-" + std::to_string(to);
    };
    ASSERT_EQ(selection(), "5-5");
    // Where the person finds the menu: its X window's place, once it shows.
    std::atomic<bool> found{false};
    RECT place{};
    const auto person = [&](const std::function<void()>& open,
                            const std::function<void(xcb_window_t)>& then) {
        found = false;
        return std::thread([&, open, then] {
            if (open)
                open();
            if (!WaitUntil([] { return ViewablePopups() == 1; }))
                return;
            const xcb_window_t popup = FindWindow("", true);
            place = GeometryOf(popup);
            found = true;
            then(popup);
        });
    };

    POINT at{12, 6};
    POINT screen = at;
    ClientToScreen(edit, &screen);
    MapWindowPoints(edit, dialog, &at, 1);
    std::thread hands = person(nullptr, [](xcb_window_t popup) {
        // Entries 20 pixels high from 2 down, separators 8: the last, Select All, at 118.
        Click(popup, POINT{30, 128});
    });
    RunCommand("xdotool mousemove --window " + std::to_string(shown.x) + " " +
               std::to_string(at.x) + " " + std::to_string(at.y) + " click 3 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return selection() == "0-5"; })) << selection();
    hands.join();
    EXPECT_TRUE(found) << "no menu showed";
    EXPECT_EQ(place.left, screen.x);
    EXPECT_EQ(place.top, screen.y);
    EXPECT_GE(place.bottom - place.top, 6 * 20 + 2 * 8) << "six items and two separators";
    EXPECT_TRUE(PumpUntil([] { return ViewablePopups() == 0; })) << "the menu went";

    const CARET_STATE caret = GetCaretState();
    ASSERT_EQ(caret.owner, edit);
    POINT below{caret.rect.left, caret.rect.bottom};
    ClientToScreen(edit, &below);
    const xcb_window_t x = shown.x;
    hands = person([x] { Key(x, 0xFF67); }, // the menu key
                   [x](xcb_window_t) { Key(x, 'd'); });
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit).empty(); })) << EditText(edit);
    hands.join();
    EXPECT_TRUE(found) << "no menu showed";
    EXPECT_EQ(place.left, below.x);
    EXPECT_EQ(place.top, below.y);
    EXPECT_TRUE(PumpUntil([] { return ViewablePopups() == 0; })) << "the menu went";

    hands = person([x] { Key(x, 0xFF67); }, [x](xcb_window_t) { Key(x, 0xFF1B); });
    EXPECT_TRUE(PumpUntil([&] { return found && ViewablePopups() == 0; }));
    hands.join();
    RunCommand("xdotool type --window " + std::to_string(x) + " --delay 20 ok 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "ok"; })) << EditText(edit);
}

// ---- A floating toolbar and the window manager

// A window manager on a server of its own: openbox, where it is installed, once it has taken
// the screen (it names its window on the root).
class ManagedServer {
public:
    ManagedServer() : m_server("1280x800x24") {
        if (!m_server.Running() || RunCommand("command -v openbox").empty())
            return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", m_server.Name().c_str(), 1);
            if (int null = open("/dev/null", O_WRONLY); null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        xcb_connection_t* x = xcb_connect(m_server.Name().c_str(), nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        xcb_intern_atom_reply_t* check = xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (check && !m_running && std::chrono::steady_clock::now() < deadline) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                x, xcb_get_property(x, 0, root, check->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            m_running = p && xcb_get_property_value_length(p) == 4;
            std::free(p);
            if (!m_running)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::free(check);
        xcb_disconnect(x);
    }
    ~ManagedServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ManagedServer(const ManagedServer&) = delete;
    ManagedServer& operator=(const ManagedServer&) = delete;
    bool Running() const { return m_running; }
    const std::string& Name() const { return m_server.Name(); }

private:
    XvfbServer m_server;
    pid_t m_pid = -1;
    bool m_running = false;
};

// Runs the child test under a window manager on a server of its own, or skips.
void RunManaged(const std::string& test) {
    ManagedServer server;
    if (!server.Running())
        GTEST_SKIP() << "openbox is not installed (scripts/setup installs it): no window manager "
                        "to try this under";
    std::string errors;
    EXPECT_EQ(RunChild(test, "managed", &errors, {}, server.Name().c_str()), 0) << errors;
}

// A viewable window anywhere in the tree (a window manager's frame holds the program's
// windows) that has the title, or (tool) the floating bar's: no title, a toolbar window.
xcb_window_t FindDeep(const std::string& title, xcb_window_t under = 0) {
    if (!under)
        under = g_screen->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(g_x, xcb_query_tree(g_x, under), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            g_x, xcb_get_window_attributes(g_x, children[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (!viewable)
            continue;
        if (!PropertyOf(children[i], AtomOf("_NET_WM_PID")).empty() &&
            TitleOf(children[i]) == title)
            found = children[i];
        else
            found = FindDeep(title, children[i]);
    }
    std::free(tree);
    return found;
}

// A frame with its toolbar floated beside it, both found on the screen (the bar's window by
// the title given it); the frame counts the presses of the bar's first button.
struct FloatingBarFrame {
    struct Frame : CFrameWnd {
        int commands = 0;
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
            commands += LOWORD(wParam) == 100;
            return CFrameWnd::OnCommand(wParam, lParam);
        }
    };

    FloatingBarFrame(const char* title, const char* barTitle) {
        frame = new Frame;
        if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW, RECT{50, 50, 450, 350})) {
            delete frame;
            frame = nullptr;
            return;
        }
        frame->ShowWindow(SW_SHOW);
        frame->EnableDocking(CBRS_ALIGN_ANY);
        bar = new CToolBar;
        bar->m_bAutoDelete = TRUE;
        if (!bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR))
            return;
        const UINT ids[] = {100, 101};
        bar->SetButtons(ids, 2);
        bar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(bar);
        frame->FloatControlBar(bar, CPoint(600, 200), CBRS_ALIGN_TOP);
        mini = ::GetParent(::GetParent(bar->m_hWnd));
        ::SetWindowTextA(mini, barTitle);
        PumpUntil(
            [&] { return (x = FindDeep(title)) != 0 && (floating = FindDeep(barTitle)) != 0; });
    }
    ~FloatingBarFrame() {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        Pump();
    }
    FloatingBarFrame(const FloatingBarFrame&) = delete;
    FloatingBarFrame& operator=(const FloatingBarFrame&) = delete;

    // The bar's first button, in the floating window's client area.
    POINT Button() const {
        RECT button{};
        bar->GetItemRect(0, &button);
        MapWindowPoints(bar->m_hWnd, mini, reinterpret_cast<POINT*>(&button), 2);
        return POINT{button.left + 4, button.top + 4};
    }

    Frame* frame = nullptr;
    CToolBar* bar = nullptr;
    HWND mini = nullptr;
    xcb_window_t x = 0;
    xcb_window_t floating = 0;
};

// The input hint of a window's WM_HINTS (-1 without one).
int InputHintOf(xcb_window_t window) {
    const std::vector<std::uint32_t> hints = PropertyOf(window, XCB_ATOM_WM_HINTS);
    return hints.size() >= 2 && (hints[0] & 1) ? static_cast<int>(hints[1]) : -1;
}

// Whether the window lists the protocol in its WM_PROTOCOLS.
bool ListsProtocol(xcb_window_t window, const char* protocol) {
    const std::vector<std::uint32_t> listed = PropertyOf(window, AtomOf("WM_PROTOCOLS"));
    return std::find(listed.begin(), listed.end(), AtomOf(protocol)) != listed.end();
}

// A frame whose list has the keys and its toolbar floating beside it: the bar's window tells
// the window manager it is a toolbar that the manager does not give the keyboard to (its
// input hint is false, and it hears no offers of the keyboard), while the frame's takes it. A
// click on the bar's button sends the command to the frame, which stays active with its focus,
// so that Down typed next moves the list's selection. Under a window manager, the manager's
// active window stays the frame.
void ClickOnAFloatingToolbar(bool managed) {
    FloatingBarFrame shown("Bar Frame", "Floating Tools");
    ASSERT_NE(shown.floating, 0u);
    CFrameWnd* frame = shown.frame;
    RECT client{};
    frame->GetClientRect(&client);
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, client, frame, 60));
    for (const char* text : {"One", "Two", "Three", "Four"})
        list.AddString(text);
    list.SetCurSel(0);
    list.SetFocus();
    const xcb_window_t x = shown.x;
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    EXPECT_EQ(InputHintOf(shown.floating), 0);
    EXPECT_EQ(InputHintOf(x), 1);
    EXPECT_FALSE(ListsProtocol(shown.floating, "WM_TAKE_FOCUS"));
    EXPECT_TRUE(ListsProtocol(x, "WM_TAKE_FOCUS"));
    EXPECT_EQ(PropertyOf(shown.floating, AtomOf("_NET_WM_WINDOW_TYPE")),
              std::vector<std::uint32_t>{AtomOf("_NET_WM_WINDOW_TYPE_TOOLBAR")});
    const auto managersActive = [] {
        const std::vector<std::uint32_t> active =
            PropertyOf(g_screen->root, AtomOf("_NET_ACTIVE_WINDOW"));
        return active.empty() ? 0u : active[0];
    };
    if (managed) {
        EXPECT_TRUE(PumpUntil([&] { return managersActive() == x; })) << managersActive();
    }
    for (int click = 0; click < 2; ++click) {
        ClickWithPointer(shown.floating, shown.Button());
        EXPECT_TRUE(PumpUntil([&] { return shown.frame->commands == click + 1; }));
        // The window manager's answer to the click comes in its own time.
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Pump();
        EXPECT_EQ(GetActiveWindow(), frame->m_hWnd);
        EXPECT_EQ(GetFocus(), list.m_hWnd);
        EXPECT_EQ(InputFocusNow(), x);
        if (managed) {
            EXPECT_EQ(managersActive(), x);
        }
        RunCommand("xdotool key Down 2>&1");
        EXPECT_TRUE(PumpUntil([&] { return list.GetCurSel() == click + 1; })) << list.GetCurSel();
    }
    list.DestroyWindow();
}

TEST(Display, AFloatingToolbarTakesNoKeysFromItsFrame) {
    ClickOnAFloatingToolbar(false);
}

TEST(DisplayChild, AFloatingToolbarTakesNoKeysFromItsFrameUnderAWindowManager) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.AFloatingToolbarTakesNoKeysFromItsFrameUnderAWindowManager";
    ClickOnAFloatingToolbar(true);
}

TEST(Display, AFloatingToolbarTakesNoKeysFromItsFrameUnderAWindowManager) {
    RunManaged("AFloatingToolbarTakesNoKeysFromItsFrameUnderAWindowManager");
}

// ---- Message boxes: their sign, the input queued before them, and their frame

// How many pixels of the window show the stop sign's red.
int RedPixels(xcb_window_t x) {
    const RECT r = GeometryOf(x);
    int red = 0;
    for (std::uint32_t pixel : Shown(x, r.right - r.left, r.bottom - r.top))
        if (((pixel >> 16) & 0xFF) > 180 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60)
            ++red;
    return red;
}

// A box asked for with MB_ICONSTOP shows the stop sign beside its text; one without shows
// none.
TEST(Display, AStopBoxShowsTheStopSign) {
    for (UINT type : {UINT(MB_OK | MB_ICONSTOP), UINT(MB_OK)}) {
        int red = 0;
        Person person([&red, type] {
            const xcb_window_t box = WaitForWindow("Stop Sign");
            if (!box)
                return false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while ((red = RedPixels(box)) < 100 && std::chrono::steady_clock::now() < deadline &&
                   type != MB_OK)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Key(box, 0xFF0D); // Return
            return true;
        });
        EXPECT_EQ(MessageBoxA(nullptr, "The file could not be read.", "Stop Sign", type), IDOK);
        EXPECT_TRUE(person.Done());
        if (type & MB_ICONSTOP) {
            EXPECT_GE(red, 100);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

// Keys typed into a field before a box over its dialog shows are not handed to the field
// while the box holds the dialog disabled.
TEST(Display, KeysQueuedForAWindowBeforeABoxDisabledItDoNotReachIt) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    SetFocus(edit);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    const std::string before = EditText(edit);
    // Typed ahead, as the program was busy: the keys wait in the queue.
    for (int key : {'X', 'Y'}) {
        InjectKey(key, true);
        InjectKey(key, false);
    }
    Person person([] {
        const xcb_window_t box = WaitForWindow("Typed Ahead");
        if (!box)
            return false;
        Key(box, 0xFF0D); // Return
        return true;
    });
    EXPECT_EQ(MessageBoxA(shown.dialog.m_hWnd, "Busy.", "Typed Ahead", MB_OK), IDOK);
    EXPECT_TRUE(person.Done());
    Pump();
    EXPECT_EQ(EditText(edit), before);
}

// Under a window manager, a box over its owner is a dialog held to the owner, of a size of
// its own: its frame offers no maximise and no resizing, and the hints offer no minimise
// either. Openbox offers minimising every dialog all the same (it reads no minimise from the
// hints, and no hint of a dialog takes it away), and minimises the owner with it: the two
// stay minimised together (the disabled owner is not left with nothing to answer, and the
// box is not shown again against the manager) until the box is activated again.
TEST(DisplayChild, AMessageBoxUnderAWindowManagerOffersNoMinimiseOrMaximise) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.AMessageBoxUnderAWindowManagerOffersNoMinimiseOrMaximise";
    g_probe = Probe{};
    const HWND owner = MakeProbe("Box Owner");
    xcb_window_t ownerX = 0;
    ASSERT_TRUE(PumpUntil([&] { return (ownerX = FindDeep("Box Owner")) != 0; }));
    std::vector<std::uint32_t> actions;
    std::vector<std::uint32_t> motif;
    std::vector<std::uint32_t> type;
    std::vector<std::uint32_t> transientFor;
    bool boxShown = true;
    bool ownerShown = true;
    bool restored = false;
    Person person([&] {
        xcb_window_t box = 0;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < deadline &&
               ((box = FindDeep("Managed Box")) == 0 ||
                PropertyOf(box, AtomOf("_NET_WM_ALLOWED_ACTIONS")).empty()))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!box)
            return false;
        actions = PropertyOf(box, AtomOf("_NET_WM_ALLOWED_ACTIONS"));
        motif = PropertyOf(box, AtomOf("_MOTIF_WM_HINTS"));
        type = PropertyOf(box, AtomOf("_NET_WM_WINDOW_TYPE"));
        transientFor = PropertyOf(box, XCB_ATOM_WM_TRANSIENT_FOR);
        // Minimised all the same, the box goes with its owner, and stays so.
        RunCommand("xdotool windowminimize " + std::to_string(box) + " 2>&1");
        WaitUntil([&] { return !Viewable(box); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        boxShown = Viewable(box);
        ownerShown = Viewable(ownerX);
        RunCommand("xdotool windowactivate " + std::to_string(box) + " 2>&1");
        restored = WaitUntil([&] { return Viewable(box) && Viewable(ownerX); });
        RunCommand("xdotool key --window " + std::to_string(box) + " Return 2>&1");
        return true;
    });
    EXPECT_EQ(MessageBoxA(owner, "Go on?", "Managed Box", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(person.Done());
    const auto offers = [&actions](const char* action) {
        return std::find(actions.begin(), actions.end(), AtomOf(action)) != actions.end();
    };
    EXPECT_TRUE(offers("_NET_WM_ACTION_CLOSE"));
    EXPECT_FALSE(boxShown) << "the box was shown again against the manager";
    EXPECT_FALSE(ownerShown);
    EXPECT_TRUE(restored);
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(offers(action)) << action;
    EXPECT_EQ(type, std::vector<std::uint32_t>{AtomOf("_NET_WM_WINDOW_TYPE_DIALOG")});
    EXPECT_EQ(transientFor.size(), 1u);
    // _MOTIF_WM_HINTS: the functions given, and neither minimise (8) nor maximise (16).
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 1);
    EXPECT_EQ(motif[1] & (8 | 16), 0u);
    EXPECT_EQ(motif[2] & (32 | 64), 0u);
    DestroyWindow(owner);
    Pump();
}

TEST(Display, AMessageBoxUnderAWindowManagerOffersNoMinimiseOrMaximise) {
    RunManaged("AMessageBoxUnderAWindowManagerOffersNoMinimiseOrMaximise");
}

// A window manager played by the test: it frames the box over a disabled owner, then hides
// it in turn as minimised alone, minimised with its owner (marked before the box is hidden,
// or a moment after) and moved to another desktop (WM_STATE iconic or normal, then
// unmapped). Only the box minimised alone, which would leave the owner with nothing to
// answer, is shown again; the rest of the manager's hiding stands.
TEST(Display, OnlyABoxMinimisedAloneOverItsOwnerIsShownAgain) {
    g_probe = Probe{};
    const HWND owner = MakeProbe("Hidden Owner");
    const xcb_window_t ownerX = ShownWindow("Hidden Owner");
    ASSERT_NE(ownerX, 0u);
    const xcb_atom_t wmState = AtomOf("WM_STATE");
    const auto setState = [&](xcb_window_t window, std::uint32_t state) {
        const std::uint32_t value[2] = {state, XCB_NONE};
        xcb_change_property(g_x, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, value);
    };
    struct Hiding {
        const char* how;
        std::uint32_t box;
        std::uint32_t owner;
        bool ownerAfter; // the owner's state is set once the box is hidden
        bool shownAgain;
    };
    constexpr std::uint32_t kNormal = 1;
    constexpr std::uint32_t kIconic = 3;
    const Hiding hidings[] = {
        {"minimised alone", kIconic, kNormal, false, true},
        {"minimised with its owner", kIconic, kIconic, false, false},
        {"minimised, then its owner", kIconic, kIconic, true, false},
        {"on another desktop", kNormal, kNormal, false, false},
    };
    std::vector<std::string> wrong;
    Person person([&] {
        const xcb_window_t box = WaitForWindow("Hidden Box");
        if (!box)
            return false;
        const xcb_window_t frame = xcb_generate_id(g_x);
        xcb_create_window(g_x, XCB_COPY_FROM_PARENT, frame, g_screen->root, 300, 300, 400, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, g_screen->root_visual, 0, nullptr);
        xcb_map_window(g_x, frame);
        xcb_reparent_window(g_x, box, frame, 0, 0);
        xcb_flush(g_x);
        WaitUntil([&] { return Viewable(box); });
        for (const Hiding& h : hidings) {
            setState(box, h.box);
            if (!h.ownerAfter)
                setState(ownerX, h.owner);
            xcb_unmap_window(g_x, box);
            xcb_flush(g_x);
            WaitUntil([&] { return !Viewable(box); });
            if (h.ownerAfter) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                setState(ownerX, h.owner);
                xcb_flush(g_x);
            }
            // Shown again in the program's time, or not within a second.
            const bool shown = h.shownAgain ? WaitUntil([&] { return Viewable(box); }) : [&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return Viewable(box);
            }();
            if (shown != h.shownAgain)
                wrong.push_back(h.how);
            setState(box, kNormal);
            setState(ownerX, kNormal);
            xcb_map_window(g_x, box);
            xcb_flush(g_x);
            WaitUntil([&] { return Viewable(box); });
        }
        xcb_reparent_window(g_x, box, g_screen->root, 300, 300);
        xcb_destroy_window(g_x, frame);
        xcb_flush(g_x);
        WaitUntil([&] { return Viewable(box); });
        Key(box, 0xFF0D); // Return
        return true;
    });
    EXPECT_EQ(MessageBoxA(owner, "Hide me.", "Hidden Box", MB_OK), IDOK);
    EXPECT_TRUE(person.Done());
    EXPECT_TRUE(wrong.empty()) << "wrong after: " << ::testing::PrintToString(wrong);
    DestroyWindow(owner);
    Pump();
}

// ---- A dropped list closes when the person presses outside the program

// A drop-down list in the test dialog, holding a few items, the first chosen.
HWND MakeDropDownList(HWND dialog) {
    RECT r{7, 60, 107, 110};
    MapDialogRect(dialog, &r);
    const HWND combo =
        CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1106)), nullptr, nullptr);
    for (const char* text : {"Alpha", "Beta", "Gamma"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    return combo;
}

// The X window of a combo's dropped list (the viewable one at the list's place), or 0.
xcb_window_t DroppedListWindow(HWND combo) {
    const HWND top = GetParent(combo);
    for (HWND w = GetWindow(top, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == top) {
            RECT r{};
            GetWindowRect(w, &r);
            return FindWindowAt(POINT{r.left, r.top});
        }
    return 0;
}

// A click on the combo with the server's pointer drops its list: the list's X window, once
// it shows, or 0.
xcb_window_t DropWithPointer(xcb_window_t x, HWND dialog, HWND combo) {
    ClickWithPointer(x, PlaceOf(dialog, combo));
    xcb_window_t shown = 0;
    PumpUntil([&] {
        return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) &&
               (shown = DroppedListWindow(combo)) != 0;
    });
    return shown;
}

// A press of the server's pointer at a point of the screen, on whatever window is there.
void PressOnScreen(POINT at) {
    RunCommand("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
               " click 1 2>&1");
}

// Whether the list closed: the model says so and its X window is no longer shown.
bool ListClosed(HWND combo, xcb_window_t list) {
    return PumpUntil(
        [&] { return !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) && !Viewable(list); });
}

// Where a point of an X window lies on the screen.
POINT OnScreen(xcb_window_t window, POINT at) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        g_x,
        xcb_translate_coordinates(g_x, window, g_screen->root, static_cast<std::int16_t>(at.x),
                                  static_cast<std::int16_t>(at.y)),
        nullptr);
    const POINT out = r ? POINT{r->dst_x, r->dst_y} : POINT{-1, -1};
    std::free(r);
    return out;
}

// With no window manager, a press on the bare screen (the root window, no window of the
// program) closes a dropped list: its X window goes, and the keys stay with the combo.
TEST(Display, APressOnTheBareScreenClosesADroppedList) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    const HWND combo = MakeDropDownList(dialog);
    Pump();
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    const xcb_window_t list = DropWithPointer(shown.x, dialog, combo);
    ASSERT_NE(list, 0u);
    const POINT bare{static_cast<LONG>(g_screen->width_in_pixels) - 10,
                     static_cast<LONG>(g_screen->height_in_pixels) - 10};
    RunCommand("xdotool key --window " + std::to_string(shown.x) + " Down 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return SendMessageA(combo, CB_GETCURSEL, 0, 0) == 1; }));
    PressOnScreen(bare);
    EXPECT_TRUE(ListClosed(combo, list)) << "the list still shows";
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1) << "the field's item is kept";
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(combo);
    Pump();
}

// Another program's window: one of the test's own connection, with a title, shown at a
// place of the screen and hearing its presses.
xcb_window_t MapAnotherProgram(POINT at) {
    const xcb_window_t other = xcb_generate_id(g_x);
    const std::uint32_t values[] = {g_screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(g_x, XCB_COPY_FROM_PARENT, other, g_screen->root,
                      static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, g_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = "Another Program";
    xcb_change_property(g_x, XCB_PROP_MODE_REPLACE, other, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_map_window(g_x, other);
    xcb_flush(g_x);
    return other;
}

// Another program takes the keyboard (as a window manager gives it on Alt+Tab, or as a
// program that starts takes it): a dropped list closes and a context menu ends, rather than
// float over the other program and keep the pointer.
TEST(Display, AnotherProgramTakingTheKeyboardClosesADroppedListAndEndsAMenu) {
    const xcb_window_t other = MapAnotherProgram(POINT{800, 500});
    auto takeKeyboard = [other] {
        xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
        xcb_flush(g_x);
    };
    // A modal dialog's loop alone takes what the display says, as a person's program runs.
    struct ComboDialog : CTestDialog {
        BOOL OnInitDialog() override {
            const BOOL focus = CTestDialog::OnInitDialog();
            combo = MakeDropDownList(m_hWnd);
            return focus;
        }
        std::atomic<HWND> combo{nullptr};
    } modal;
    // Each thing must go by itself: the person's fallback (Escape) would end it too.
    Person closer([&] {
        const xcb_window_t x = WaitForWindow("Display Test");
        if (!x || !WaitUntil([&] { return modal.combo.load() != nullptr; }))
            return false;
        const HWND combo = modal.combo;
        ClickWithPointer(x, PlaceOf(GetParent(combo), combo));
        xcb_window_t list = 0;
        if (!WaitUntil([&] { return (list = DroppedListWindow(combo)) != 0; }))
            return false;
        takeKeyboard();
        const bool closed = WaitUntil([&] { return !Viewable(list); });
        Key(x, 0xFF1B); // Escape: with the list closed, the dialog's
        return closed;
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_TRUE(closer.Done()) << "the list still showed";

    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 201, "&First");
    Person person([&] {
        if (!WaitForWindow("", true))
            return false;
        takeKeyboard();
        return WaitUntil([] { return FindWindow("", true) == 0; });
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, shown.dialog.m_hWnd,
                             nullptr),
              0);
    EXPECT_TRUE(person.Done()) << "the menu still showed";
    DestroyMenu(menu);
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
    Pump();
}

// A window manager on the test's server, started for one test and stopped after it.
class WindowManager {
public:
    WindowManager() {
        m_pid = fork();
        if (m_pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Running once it names its window on the root.
        const xcb_atom_t check = AtomOf("_NET_SUPPORTING_WM_CHECK");
        m_running = m_pid > 0 && PumpUntil([&] {
                        int status = 0;
                        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                            m_pid = -1;
                            return true;
                        }
                        return !PropertyOf(g_screen->root, check).empty();
                    }) &&
                    m_pid > 0;
    }
    ~WindowManager() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) != m_pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (kill(m_pid, 0) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        Pump();
    }
    bool Running() const { return m_running; }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

bool OpenboxInstalled() {
    return RunCommand("command -v openbox 2>/dev/null").find("openbox") != std::string::npos;
}

// Whether a window manager's frame holds the X window.
bool Framed(xcb_window_t window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(g_x, xcb_query_tree(g_x, window), nullptr);
    const bool framed = tree && tree->parent != g_screen->root;
    std::free(tree);
    return framed;
}

// Under a window manager, a press on another program's window or on the dialog's own
// caption closes a dropped list; the other program is not pressed.
TEST(Display, UnderAWindowManagerAPressOnAnotherProgramOrTheCaptionClosesADroppedList) {
    if (!OpenboxInstalled())
        GTEST_SKIP() << "openbox is not installed: no window manager to try the list under";
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    const HWND combo = MakeDropDownList(dialog);
    // Another program, which hears its presses.
    const xcb_window_t other = MapAnotherProgram(POINT{800, 500});
    {
        WindowManager manager;
        ASSERT_TRUE(manager.Running()) << "openbox did not start";
        ASSERT_TRUE(PumpUntil([&] { return Framed(shown.x) && Framed(other); }));
        int pressed = 0;
        auto heard = [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(g_x)) {
                pressed += (e->response_type & 0x7F) == XCB_BUTTON_PRESS;
                std::free(e);
            }
            return pressed;
        };
        struct Case {
            const char* where;
            POINT at;
        };
        RECT client{};
        GetClientRect(dialog, &client);
        const POINT top = OnScreen(shown.x, POINT{client.right / 2, 0});
        const Case cases[] = {
            {"another program", OnScreen(other, POINT{150, 100})},
            {"the dialog's caption", POINT{top.x, top.y - 8}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            // The click that drops the list gives the dialog the keyboard too.
            const xcb_window_t list = DropWithPointer(shown.x, dialog, combo);
            ASSERT_NE(list, 0u);
            ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
            heard();
            const int before = pressed;
            PressOnScreen(c.at);
            EXPECT_TRUE(ListClosed(combo, list)) << "the list still shows";
            EXPECT_EQ(heard(), before) << "the other program was pressed";
            EXPECT_EQ(InputFocusNow(), shown.x) << "the keys went elsewhere";
            EXPECT_EQ(GetCapture(), nullptr);
        }
        DestroyWindow(combo);
        shown.dialog.DestroyWindow();
        Pump();
    }
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
}

// Ctrl+Z typed while the program is busy waits with the keys held as they were typed: when
// the program comes to it, the field undoes the typing instead of typing a "z".
TEST(Display, ACtrlZTypedWhileTheProgramIsBusyUndoes) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND edit = GetDlgItem(shown.dialog.m_hWnd, kEdit);
    SetFocus(edit);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    const std::string before = EditText(edit);
    RunCommand("xdotool type --window " + std::to_string(shown.x) + " --delay 20 ab 2>&1");
    ASSERT_TRUE(
        PumpUntil([&] { return EditText(edit) != before && EditText(edit).ends_with("ab"); }));
    const std::string typed = EditText(edit);
    // Busy: the chord is pressed and let go before the program looks at its queue.
    RunCommand("xdotool key --window " + std::to_string(shown.x) + " ctrl+z 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    PumpUntil([&] { return EditText(edit) != typed; });
    EXPECT_EQ(EditText(edit), before);
}

// ---- Leaving the program for another and coming back

// Whether the field's pixels stay as they are for two of the caret's blinks.
bool FieldStaysStill(const std::function<std::vector<std::uint32_t>()>& shown) {
    const std::vector<std::uint32_t> first = shown();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < until) {
        Pump();
        if (shown() != first)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return true;
}

void DrainEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(g_x))
        std::free(e);
}

// Alt is pressed in a dialog's field and let go of while the keyboard is elsewhere: grabbed
// by another program (as a window manager's Alt+Tab grabs it), or taken by another program.
// Back in the dialog, Alt is not held: the letters typed next are typed. While the other
// program has the keyboard, the dialog is not active, no field of it has the keys and its
// caret does not blink; the person coming back (a press on the dialog) gives it the keyboard
// again, with its field's focus.
TEST(Display, AKeyLetGoOfWhileTheKeyboardWasElsewhereIsUpWhenItComesBack) {
    ShownDialog shown;
    ASSERT_NE(shown.x, 0u);
    const HWND dialog = shown.dialog.m_hWnd;
    const HWND edit = GetDlgItem(dialog, kEdit);
    SetWindowTextA(edit, "");
    SetFocus(edit);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }));
    const xcb_window_t other = MapAnotherProgram(POINT{800, 500});
    const auto altDown = [] {
        RunCommand("xdotool keydown alt 2>&1");
        return PumpUntil([] { return GetAsyncKeyState(VK_MENU) < 0; });
    };

    ASSERT_TRUE(altDown());
    xcb_grab_keyboard_reply_t* grab =
        xcb_grab_keyboard_reply(g_x,
                                xcb_grab_keyboard(g_x, 0, g_screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    RunCommand("xdotool keyup alt 2>&1");
    xcb_ungrab_keyboard(g_x, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    DrainEvents();
    RunCommand("xdotool type --delay 20 x 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "x"; })) << "after a grab";

    ASSERT_TRUE(altDown());
    xcb_set_input_focus(g_x, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
    xcb_flush(g_x);
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }))
        << "the program counts itself active";
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCaretState().owner, nullptr);
    EXPECT_TRUE(FieldStaysStill([&] { return ShownPart(shown, edit); }))
        << "the caret blinks in a field the person left";
    RunCommand("xdotool keyup alt 2>&1");
    ClickWithPointer(shown.x, POINT{2, 2});
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; }))
        << "the program did not take the keyboard back";
    EXPECT_EQ(GetFocus(), edit);
    RunCommand("xdotool type --delay 20 y 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "xy"; }))
        << "after another program: " << EditText(edit);
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
    Pump();
}

// Under a window manager: Alt+Tab to another program and back, and Alt+Tab round to the
// dialog itself, leave no Alt held; the dialog's list takes End and its field the letters.
TEST(DisplayChild, AltTabToAnotherProgramAndBackLeavesNoAltHeld) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.AltTabToAnotherProgramAndBackLeavesNoAltHeld";
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    dialog.ShowWindow(SW_SHOW);
    const HWND edit = GetDlgItem(dialog.m_hWnd, kEdit);
    SetWindowTextA(edit, "");
    SetFocus(edit);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindDeep("Display Test")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    const xcb_window_t other = MapAnotherProgram(POINT{800, 500});
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == other; })) << InputFocusNow();
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));
    RunCommand("xdotool key alt+Tab 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    // The server gives the keyboard before the program has read that it has it.
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == edit; }));
    RunCommand("xdotool type --delay 20 a 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "a"; })) << EditText(edit);
    // Away and back.
    RunCommand("xdotool key alt+Tab 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == other; })) << InputFocusNow();
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));
    RunCommand("xdotool key alt+Tab 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    RunCommand("xdotool type --delay 20 b 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "ab"; })) << EditText(edit);
    // Round to the dialog itself: the manager keeps the keyboard until Alt is let go of.
    RunCommand("xdotool keydown alt key Tab key Tab keyup alt 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    Pump();
    RunCommand("xdotool type --delay 20 c 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return EditText(edit) == "abc"; })) << EditText(edit);
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
    dialog.DestroyWindow();
    Pump();
}

TEST(Display, AltTabToAnotherProgramAndBackLeavesNoAltHeld) {
    RunManaged("AltTabToAnotherProgramAndBackLeavesNoAltHeld");
}

// ---- A program in the background

// Another program: a client of its own with a window that counts the keys it is given.
class OtherProgram {
public:
    OtherProgram() : m_x(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_x))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_window = xcb_generate_id(m_x);
        const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 700, 400, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::string title = "Typing Program";
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(m_x, m_window);
        xcb_flush(m_x);
    }
    ~OtherProgram() {
        if (m_window)
            xcb_destroy_window(m_x, m_window);
        xcb_disconnect(m_x);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    xcb_window_t Window() const { return m_window; }
    // The person turns to it: a click, where a window manager gives the keyboard on one; the
    // keyboard given it where none runs.
    void TakeKeyboard(bool managed) {
        if (managed) {
            ClickWithPointer(m_window, POINT{150, 100});
            return;
        }
        xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_x);
    }
    // The keys it was given so far.
    int Keys() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_x)) {
            m_keys += (e->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(e);
        }
        return m_keys;
    }

private:
    xcb_connection_t* m_x;
    xcb_window_t m_window = 0;
    int m_keys = 0;
};

// Whether a window asks for the person's attention, and how: the urgency hint of its WM_HINTS
// (flags bit 8), and the demand in its _NET_WM_STATE.
struct Attention {
    bool urgent = false;
    bool demands = false;
};

Attention AttentionOf(xcb_window_t window) {
    const std::vector<std::uint32_t> hints = PropertyOf(window, XCB_ATOM_WM_HINTS);
    const std::vector<std::uint32_t> state = PropertyOf(window, AtomOf("_NET_WM_STATE"));
    return Attention{!hints.empty() && (hints[0] & 256) != 0,
                     std::find(state.begin(), state.end(),
                               AtomOf("_NET_WM_STATE_DEMANDS_ATTENTION")) != state.end()};
}

HWND g_timerOwner = nullptr;
std::atomic<int> g_timerBoxAnswer{0};

void RaiseBoxOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_timerBoxAnswer = MessageBoxA(g_timerOwner, "Saved.", "Timer Box", MB_OK);
}

// The person leaves the program's dialog for another program, and the program raises a box
// on a timer: the keys typed still reach the other program, and the box asks for attention
// instead. Once the person comes back (a press on the box), the box has the keyboard and asks
// no more, and Return answers it.
void ABoxRaisedInTheBackground(bool managed) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    dialog.ShowWindow(SW_SHOW);
    const HWND edit = GetDlgItem(dialog.m_hWnd, kEdit);
    SetWindowTextA(edit, "");
    SetFocus(edit);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindDeep("Display Test")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    OtherProgram other;
    ASSERT_NE(other.Window(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(other.Window()); }));
    other.TakeKeyboard(managed);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == other.Window(); })) << InputFocusNow();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));

    Attention asked;
    Attention after;
    int keys = -1;
    xcb_window_t focusWhileAway = 0;
    g_timerOwner = dialog.m_hWnd;
    g_timerBoxAnswer = 0;
    Person person([&] {
        xcb_window_t box = 0;
        if (!WaitUntil([&] { return (box = FindDeep("Timer Box")) != 0; }))
            return false;
        // The program has had time to take the keyboard, would it.
        WaitUntil([&] { return AttentionOf(box).urgent; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RunCommand("xdotool type --delay 20 ab 2>&1");
        WaitUntil([&] { return other.Keys() >= 2; });
        keys = other.Keys();
        focusWhileAway = InputFocusNow();
        WaitUntil([&] { return AttentionOf(box).demands; });
        asked = AttentionOf(box);
        ClickWithPointer(box, POINT{5, 5});
        if (!WaitUntil([&] { return InputFocusNow() == box; }))
            return false;
        WaitUntil([&] {
            const Attention a = AttentionOf(box);
            return !a.urgent && !a.demands;
        });
        after = AttentionOf(box);
        RunCommand("xdotool key Return 2>&1");
        return true;
    });
    SetTimer(nullptr, 0, 50, RaiseBoxOnTimer);
    EXPECT_TRUE(PumpUntil([] { return g_timerBoxAnswer != 0; }));
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(g_timerBoxAnswer, IDOK);
    EXPECT_EQ(keys, 2) << "the keys typed in the other program went elsewhere";
    EXPECT_EQ(focusWhileAway, other.Window());
    EXPECT_TRUE(asked.urgent);
    EXPECT_TRUE(asked.demands);
    EXPECT_FALSE(after.urgent);
    EXPECT_FALSE(after.demands);
    EXPECT_EQ(EditText(edit), "");
    dialog.DestroyWindow();
    Pump();
}

TEST(Display, ABoxRaisedInTheBackgroundAsksForAttentionAndLeavesTheKeysElsewhere) {
    ABoxRaisedInTheBackground(false);
}

TEST(DisplayChild, ABoxRaisedInTheBackgroundAsksForAttentionUnderAWindowManager) {
    if (ChildMode() != "managed")
        GTEST_SKIP()
            << "run by Display.ABoxRaisedInTheBackgroundAsksForAttentionUnderAWindowManager";
    ABoxRaisedInTheBackground(true);
}

TEST(Display, ABoxRaisedInTheBackgroundAsksForAttentionUnderAWindowManager) {
    RunManaged("ABoxRaisedInTheBackgroundAsksForAttentionUnderAWindowManager");
}

// ---- A floating toolbar and what the window manager makes of it

// Under a window manager: the floating bar of a frame asks for no attention as it shows and
// offers neither minimise nor maximise; the program activating it gives it the keyboard, and
// once the person has clicked the frame, a click on the bar leaves the keyboard with the frame.
// The frame minimised takes the bar with it, and so does a move to another desktop: the
// manager's hiding is not undone.
TEST(DisplayChild, AFloatingToolbarUnderAWindowManagerIsAToolWindow) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.AFloatingToolbarUnderAWindowManagerIsAToolWindow";
    FloatingBarFrame shown("Tool Frame", "Tool Bar");
    ASSERT_NE(shown.floating, 0u);
    const FloatingBarFrame::Frame* frame = shown.frame;
    const HWND mini = shown.mini;
    const xcb_window_t x = shown.x;
    const xcb_window_t floating = shown.floating;
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    // The manager's answers come in its own time.
    const auto settle = [] {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Pump();
    };
    settle();
    EXPECT_FALSE(AttentionOf(floating).demands) << "as it showed";
    const std::vector<std::uint32_t> actions =
        PropertyOf(floating, AtomOf("_NET_WM_ALLOWED_ACTIONS"));
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_EQ(std::find(actions.begin(), actions.end(), AtomOf(action)), actions.end())
            << action;

    SetActiveWindow(mini);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == floating; })) << InputFocusNow();
    settle();
    EXPECT_FALSE(AttentionOf(floating).demands) << "activated by the program";

    ClickWithPointer(x, POINT{200, 200});
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame->m_hWnd; }));
    ClickWithPointer(floating, shown.Button());
    EXPECT_TRUE(PumpUntil([&] { return frame->commands == 1; }));
    settle();
    EXPECT_EQ(InputFocusNow(), x) << "a click on the bar took the keyboard";

    struct Hiding {
        const char* how;
        std::string hide;
        std::string show;
    };
    const Hiding hidings[] = {
        {"the frame minimised", "xdotool windowminimize " + std::to_string(x),
         "xdotool windowactivate " + std::to_string(x)},
        {"another desktop", "xdotool set_desktop 1", "xdotool set_desktop 0"},
    };
    for (const Hiding& h : hidings) {
        SCOPED_TRACE(h.how);
        RunCommand(h.hide + " 2>&1");
        EXPECT_TRUE(PumpUntil([&] { return !Viewable(x); }));
        settle();
        settle();
        EXPECT_FALSE(Viewable(x));
        EXPECT_FALSE(Viewable(floating)) << "the bar was shown again";
        RunCommand(h.show + " 2>&1");
        EXPECT_TRUE(PumpUntil([&] { return Viewable(x) && Viewable(floating); }));
    }
}

TEST(Display, AFloatingToolbarUnderAWindowManagerIsAToolWindow) {
    RunManaged("AFloatingToolbarUnderAWindowManagerIsAToolWindow");
}

// The other program shows and takes the keyboard, as the person gives it: whether it has it.
bool KeyboardToOtherProgram(OtherProgram& other, bool managed) {
    if (!other.Window() || !PumpUntil([&] { return Viewable(other.Window()); }))
        return false;
    other.TakeKeyboard(managed);
    return PumpUntil([&] { return InputFocusNow() == other.Window(); });
}

// Pumps for the span given, noting whether the window asked for attention meanwhile.
bool AskedForAttentionWithin(xcb_window_t window, std::chrono::milliseconds span) {
    bool asked = false;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        asked = asked || AttentionOf(window).demands;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return asked;
}

// The person leaves the program's dialog for another program, and the program shows a box
// of its own meanwhile (a progress dialog), which asks for attention, then closes it: the
// dialog the person left is active again and asks for nothing, the keys stay with the other
// program, and a press on the dialog brings the keyboard back to it.
void ABoxTheProgramClosesInTheBackground(bool managed) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    dialog.ShowWindow(SW_SHOW);
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindDeep("Display Test")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    OtherProgram other;
    ASSERT_TRUE(KeyboardToOtherProgram(other, managed)) << InputFocusNow();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));

    CTestDialog box(&dialog);
    ASSERT_TRUE(box.Create(kTemplate, &dialog));
    box.SetWindowText("Passing Box");
    box.ShowWindow(SW_SHOW);
    xcb_window_t boxX = 0;
    ASSERT_TRUE(PumpUntil([&] { return (boxX = FindDeep("Passing Box")) != 0; }));
    EXPECT_TRUE(PumpUntil([&] { return AttentionOf(boxX).demands; }));
    box.DestroyWindow();
    EXPECT_EQ(GetActiveWindow(), dialog.m_hWnd);
    EXPECT_FALSE(AskedForAttentionWithin(x, std::chrono::milliseconds(800)))
        << "the dialog the person left asked for attention";
    EXPECT_FALSE(AttentionOf(x).urgent);
    EXPECT_EQ(InputFocusNow(), other.Window());
    ClickWithPointer(x, POINT{5, 5});
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    dialog.DestroyWindow();
    Pump();
}

TEST(Display, ABoxTheProgramClosesInTheBackgroundLeavesNothingAskingForAttention) {
    ABoxTheProgramClosesInTheBackground(false);
}

TEST(DisplayChild, ABoxTheProgramClosesInTheBackgroundUnderAWindowManager) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.ABoxTheProgramClosesInTheBackgroundUnderAWindowManager";
    ABoxTheProgramClosesInTheBackground(true);
}

TEST(Display, ABoxTheProgramClosesInTheBackgroundUnderAWindowManager) {
    RunManaged("ABoxTheProgramClosesInTheBackgroundUnderAWindowManager");
}

// Under a window manager, a program started while another program has the keyboard: the
// manager declines to give the program's windows the keyboard, and its floating bar, which
// takes no keyboard and hears no offers of it, is never flagged as asking for attention:
// neither as it shows, nor once the person has clicked the frame (which then has the
// keyboard), nor after a click on the bar, which leaves the keyboard with the frame.
TEST(DisplayChild, AFloatingToolbarShownBehindAnotherProgramAsksForNoAttention) {
    if (ChildMode() != "managed")
        GTEST_SKIP()
            << "run by Display.AFloatingToolbarShownBehindAnotherProgramAsksForNoAttention";
    OtherProgram other;
    ASSERT_TRUE(KeyboardToOtherProgram(other, true)) << InputFocusNow();
    FloatingBarFrame shown("Late Frame", "Late Bar");
    ASSERT_NE(shown.floating, 0u);
    EXPECT_FALSE(AskedForAttentionWithin(shown.floating, std::chrono::milliseconds(1500)))
        << "as it showed";
    EXPECT_EQ(InputHintOf(shown.floating), 0);
    EXPECT_FALSE(ListsProtocol(shown.floating, "WM_TAKE_FOCUS"));
    ClickWithPointer(shown.x, POINT{200, 200});
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    EXPECT_FALSE(AskedForAttentionWithin(shown.floating, std::chrono::milliseconds(500)))
        << "after a click on the frame";
    ClickWithPointer(shown.floating, shown.Button());
    EXPECT_TRUE(PumpUntil([&] { return shown.frame->commands == 1; }));
    EXPECT_FALSE(AskedForAttentionWithin(shown.floating, std::chrono::milliseconds(500)))
        << "after a click on the bar";
    EXPECT_EQ(InputFocusNow(), shown.x) << "a click on the bar took the keyboard";
}

TEST(Display, AFloatingToolbarShownBehindAnotherProgramAsksForNoAttention) {
    RunManaged("AFloatingToolbarShownBehindAnotherProgramAsksForNoAttention");
}

// A window manager played by the test: a window of the test's names itself, and the root
// names it, as a manager's does; it moves no keyboard. Gone with the object.
class PlayedWindowManager {
public:
    PlayedWindowManager()
        : m_window(xcb_generate_id(g_x)), m_check(AtomOf("_NET_SUPPORTING_WM_CHECK")) {
        xcb_create_window(g_x, XCB_COPY_FROM_PARENT, m_window, g_screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        for (xcb_window_t named : {m_window, g_screen->root})
            xcb_change_property(g_x, XCB_PROP_MODE_REPLACE, named, m_check, XCB_ATOM_WINDOW, 32, 1,
                                &m_window);
        xcb_flush(g_x);
    }
    ~PlayedWindowManager() {
        xcb_delete_property(g_x, g_screen->root, m_check);
        xcb_destroy_window(g_x, m_window);
        xcb_flush(g_x);
    }
    PlayedWindowManager(const PlayedWindowManager&) = delete;
    PlayedWindowManager& operator=(const PlayedWindowManager&) = delete;

private:
    xcb_window_t m_window;
    xcb_atom_t m_check;
};

// Under a window manager (played by the test) while another program has the keyboard, the
// program activates its floating bar, which cannot take the keyboard from the other program.
// The bar lists no offers of the keyboard, and one made all the same, as a manager makes on a
// click, leaves the keyboard where it is: the program's activation of long ago does not make
// a later click the program's.
TEST(Display, AFloatingBarActivatedInTheBackgroundTakesNoOfferOfTheKeyboard) {
    PlayedWindowManager manager;
    OtherProgram other;
    ASSERT_TRUE(KeyboardToOtherProgram(other, false)) << InputFocusNow();
    FloatingBarFrame shown("Background Frame", "Background Bar");
    ASSERT_NE(shown.floating, 0u);
    SetActiveWindow(shown.mini);
    const auto settle = [] {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Pump();
    };
    settle();
    EXPECT_EQ(InputFocusNow(), other.Window());
    EXPECT_FALSE(ListsProtocol(shown.floating, "WM_TAKE_FOCUS"));
    xcb_client_message_event_t offer{};
    offer.response_type = XCB_CLIENT_MESSAGE;
    offer.format = 32;
    offer.window = shown.floating;
    offer.type = AtomOf("WM_PROTOCOLS");
    offer.data.data32[0] = AtomOf("WM_TAKE_FOCUS");
    offer.data.data32[1] = XCB_CURRENT_TIME;
    Send(shown.floating, &offer);
    settle();
    EXPECT_EQ(InputFocusNow(), other.Window()) << "the offer to the bar took the keyboard";
}

// While a message box runs over the frame, a click on its floating bar's button sends the
// frame nothing, and the bar does not pass for a window that runs over the disabled frame (it
// shows no modal state); the box itself still takes the keys. Once the box is answered, a
// click on the bar sends the command.
void ClickOnAFloatingToolbarUnderABox() {
    FloatingBarFrame shown("Boxed Frame", "Boxed Bar");
    ASSERT_NE(shown.floating, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    std::vector<std::uint32_t> barState;
    Person person([&] {
        xcb_window_t box = 0;
        if (!WaitUntil([&] { return (box = FindDeep("Bar Box")) != 0 && InputFocusNow() == box; }))
            return false;
        ClickWithPointer(shown.floating, shown.Button());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        barState = PropertyOf(shown.floating, AtomOf("_NET_WM_STATE"));
        Key(box, 0xFF0D); // Return
        return true;
    });
    EXPECT_EQ(MessageBoxA(shown.frame->m_hWnd, "Saved.", "Bar Box", MB_OK), IDOK);
    EXPECT_TRUE(person.Done());
    Pump();
    EXPECT_EQ(shown.frame->commands, 0) << "a click on the bar under the box";
    EXPECT_EQ(std::count(barState.begin(), barState.end(), AtomOf("_NET_WM_STATE_MODAL")), 0)
        << "the bar passed for a box over the frame";
    ClickWithPointer(shown.floating, shown.Button());
    EXPECT_TRUE(PumpUntil([&] { return shown.frame->commands == 1; }));
}

TEST(Display, AFloatingToolbarTakesNoClickUnderAMessageBox) {
    ClickOnAFloatingToolbarUnderABox();
}

TEST(DisplayChild, AFloatingToolbarTakesNoClickUnderAMessageBoxUnderAWindowManager) {
    if (ChildMode() != "managed")
        GTEST_SKIP()
            << "run by Display.AFloatingToolbarTakesNoClickUnderAMessageBoxUnderAWindowManager";
    ClickOnAFloatingToolbarUnderABox();
}

TEST(Display, AFloatingToolbarTakesNoClickUnderAMessageBoxUnderAWindowManager) {
    RunManaged("AFloatingToolbarTakesNoClickUnderAMessageBoxUnderAWindowManager");
}

// A press alone (the pointer there first, nothing after it until done answers or the wait
// ends) on a window at a place in it; then the release. Whether done answered.
bool PressAloneUntil(xcb_window_t window, POINT at, const std::function<bool()>& done) {
    RunCommand("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(at.x) +
               " " + std::to_string(at.y) + " 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RunCommand("xdotool mousedown 1 2>&1");
    const bool answered = WaitUntil(done);
    RunCommand("xdotool mouseup 1 2>&1");
    return answered;
}

// The person is in another program while the program's frame is held by a box: a box raised
// there on a timer, or a modal dialog the person left. A press on the frame's floating bar,
// which the box holds disabled with the frame, brings the person back to the box as a press
// on the frame does: the box has the keyboard at once and asks for no attention; the press
// sends the frame nothing.
TEST(Display, APressOnTheFloatingBarUnderABoxGivesTheBoxTheKeysBack) {
    FloatingBarFrame shown("Away Frame", "Away Bar");
    ASSERT_NE(shown.floating, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    OtherProgram other;

    // A box raised on a timer while the person is away.
    ASSERT_TRUE(KeyboardToOtherProgram(other, false)) << InputFocusNow();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));
    Attention after;
    g_timerOwner = shown.frame->m_hWnd;
    g_timerBoxAnswer = 0;
    Person timed([&] {
        xcb_window_t box = 0;
        if (!WaitUntil(
                [&] { return (box = FindDeep("Timer Box")) != 0 && AttentionOf(box).demands; }))
            return false;
        const bool keys =
            PressAloneUntil(shown.floating, shown.Button(), [&] { return InputFocusNow() == box; });
        after = AttentionOf(box);
        Key(box, 0xFF0D); // Return
        return keys;
    });
    SetTimer(nullptr, 0, 50, RaiseBoxOnTimer);
    EXPECT_TRUE(PumpUntil([] { return g_timerBoxAnswer != 0; }));
    EXPECT_TRUE(timed.Done()) << "the box raised on a timer did not take the keys";
    EXPECT_EQ(g_timerBoxAnswer, IDOK);
    EXPECT_FALSE(after.urgent);
    EXPECT_FALSE(after.demands);

    // A modal dialog the person leaves for the other program.
    CTestDialog dialog(shown.frame);
    Person left([&] {
        const xcb_window_t x = WaitForWindow("Display Test");
        if (!x || !WaitUntil([&] { return InputFocusNow() == x; }) ||
            !KeyboardToOtherProgram(other, false))
            return false;
        const bool keys =
            PressAloneUntil(shown.floating, shown.Button(), [&] { return InputFocusNow() == x; });
        Key(x, 0xFF1B); // Escape
        return keys;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(left.Done()) << "the dialog did not take the keys";
    EXPECT_EQ(shown.frame->commands, 0);
}

// With no window manager, once the program that had the keyboard goes, the keyboard follows
// the pointer. A key typed with the pointer over the floating bar brings back the frame the
// bar floats for, whose menu and fields then take the keys; the bar, which takes no keyboard
// of its own, is not made the active window.
TEST(Display, AKeyTypedOverAFloatingBarBringsBackItsFrame) {
    FloatingBarFrame shown("Pointer Frame", "Pointer Bar");
    ASSERT_NE(shown.floating, 0u);
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    {
        OtherProgram other;
        ASSERT_TRUE(KeyboardToOtherProgram(other, false)) << InputFocusNow();
        ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == nullptr; }));
    }
    ASSERT_TRUE(PumpUntil([] { return InputFocusNow() == g_screen->root; })) << InputFocusNow();
    const POINT at = shown.Button();
    RunCommand("xdotool mousemove --window " + std::to_string(shown.floating) + " " +
               std::to_string(at.x) + " " + std::to_string(at.y) + " 2>&1");
    std::thread typist([] { RunCommand("xdotool key q 2>&1"); });
    PumpUntil([] { return GetActiveWindow() != nullptr; });
    typist.join();
    EXPECT_EQ(GetActiveWindow(), shown.frame->m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return InputFocusNow() == shown.x; })) << InputFocusNow();
    EXPECT_EQ(shown.frame->commands, 0);
}

// ---- Sub-menus

// A sub-menu's entry shows and opens whatever the sub-menu's length (its state word carries
// the length above the flags, where a separator's flag also lies): in a frame's File menu,
// Alt+F, Down to Recent, Right opens it and Return takes its first item.
TEST(Display, ASubMenuOfAnyLengthIsAnEntryThatOpens) {
    for (int length : {7, 8, 12}) {
        SCOPED_TRACE(length);
        MenuFrame shown;
        ASSERT_NE(shown.x, 0u);
        for (int i = 1; i < length; ++i)
            AppendMenuA(shown.recent, MF_STRING, static_cast<UINT_PTR>(411 + i),
                        ("&" + std::to_string(i + 1) + " more").c_str());
        ChooseTheFirstRecentByKeys(shown.x);
    }
}

// ---- A modal box and the window manager

// Under a window manager, a box that runs over its disabled owner says it is modal: Alt+Tab
// from the box passes the owner by and goes to the other program, Alt+Tab again comes back
// to the box, and Return answers it.
TEST(DisplayChild, AltTabFromAModalBoxGoesToTheOtherProgram) {
    if (ChildMode() != "managed")
        GTEST_SKIP() << "run by Display.AltTabFromAModalBoxGoesToTheOtherProgram";
    const xcb_window_t other = MapAnotherProgram(POINT{800, 500});
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == other; })) << InputFocusNow();
    const HWND owner = MakeProbe("Modal Owner");
    xcb_window_t x = 0;
    ASSERT_TRUE(PumpUntil([&] { return (x = FindDeep("Modal Owner")) != 0; }));
    ASSERT_TRUE(PumpUntil([&] { return InputFocusNow() == x; })) << InputFocusNow();
    std::vector<std::uint32_t> state;
    xcb_window_t left = 0;
    xcb_window_t back = 0;
    Person person([&] {
        xcb_window_t box = 0;
        if (!WaitUntil(
                [&] { return (box = FindDeep("Modal Box")) != 0 && InputFocusNow() == box; }))
            return false;
        state = PropertyOf(box, AtomOf("_NET_WM_STATE"));
        RunCommand("xdotool key alt+Tab 2>&1");
        WaitUntil([&] { return InputFocusNow() == other; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        left = InputFocusNow();
        RunCommand("xdotool key alt+Tab 2>&1");
        WaitUntil([&] { return InputFocusNow() == box; });
        back = InputFocusNow();
        RunCommand("xdotool key Return 2>&1");
        return back == box;
    });
    EXPECT_EQ(MessageBoxA(owner, "Leave?", "Modal Box", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(person.Done());
    EXPECT_NE(std::find(state.begin(), state.end(), AtomOf("_NET_WM_STATE_MODAL")), state.end());
    EXPECT_EQ(left, other) << "Alt+Tab did not leave the program";
    EXPECT_NE(back, 0u);
    xcb_destroy_window(g_x, other);
    xcb_flush(g_x);
    DestroyWindow(owner);
    Pump();
}

TEST(Display, AltTabFromAModalBoxGoesToTheOtherProgram) {
    RunManaged("AltTabFromAModalBoxGoesToTheOtherProgram");
}

} // namespace
