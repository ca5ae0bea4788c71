// The X11 display: one xcb connection per process, a native window for each shown
// top-level window, presenting through cairo-xcb, and one reader thread that turns X events
// into display events for the model. The only code of the project that speaks X.

#include <cairo-xcb.h>
#include <cairo.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "X11Events.h"
#include "user/Display.h"

namespace {

using user::DisplayCursor;
using user::DisplayEvent;
using user::DisplayEventKind;
using user::NativeWindow;

// What a window shows where it has presented nothing yet: the layer's button face.
constexpr std::uint32_t kBackground = 0xD4D0C8;

// The cursor font's glyphs for the standard shapes.
unsigned GlyphOf(DisplayCursor cursor) {
    switch (cursor) {
        case DisplayCursor::IBeam:
            return 152;
        case DisplayCursor::Wait:
            return 150;
        case DisplayCursor::Cross:
            return 34;
        case DisplayCursor::SizeNWSE:
            return 14;
        case DisplayCursor::SizeNESW:
            return 12;
        case DisplayCursor::SizeWE:
            return 108;
        case DisplayCursor::SizeNS:
            return 116;
        case DisplayCursor::SizeAll:
            return 52;
        case DisplayCursor::No:
            return 0;
        case DisplayCursor::Arrow:
            break;
    }
    return 68;
}

struct WindowRecord {
    HWND window = nullptr;
    cairo_surface_t* surface = nullptr;
    // The window's size as last placed or told by the server, and the size the surface was
    // given: the presenting thread brings the surface to the window's size.
    int width = 0;
    int height = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    bool reparented =
        false;         // a window manager's frame holds it: its events' places are not the screen's
    bool tool = false; // the keyboard only when the program activates it (a floating bar)
    bool shown = false;            // mapped by the program
    bool minimizable = true;       // its frame has a minimise box
    bool modal = false;            // said to run over its disabled owner
    bool attention = false;        // asks for the person's attention (activated in the background)
    xcb_window_t owner = XCB_NONE; // the window it is transient for
};

class X11Display final : public user::Display {
public:
    X11Display(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber,
               user::DisplayHost* host)
        : m_connection(connection), m_screen(screen), m_host(host) {
        m_visual = FindVisual();
        m_symbols = xcb_key_symbols_alloc(m_connection);
        OpenCompose();
        m_protocols = Atom("WM_PROTOCOLS");
        m_delete = Atom("WM_DELETE_WINDOW");
        m_takeFocus = Atom("WM_TAKE_FOCUS");
        m_motifHints = Atom("_MOTIF_WM_HINTS");
        m_activeWindow = Atom("_NET_ACTIVE_WINDOW");
        m_state = Atom("_NET_WM_STATE");
        m_modalState = Atom("_NET_WM_STATE_MODAL");
        m_attentionState = Atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        m_wmState = Atom("WM_STATE");
        m_supportingCheck = Atom("_NET_SUPPORTING_WM_CHECK");
        m_managerSelection = Atom(("WM_S" + std::to_string(screenNumber)).c_str());
        m_name = Atom("_NET_WM_NAME");
        m_utf8 = Atom("UTF8_STRING");
        m_clipboard = Atom("CLIPBOARD");
        m_targets = Atom("TARGETS");
        m_text = Atom("TEXT");
        m_transfer = Atom("RAVLIN_CLIPBOARD");
        // An unmapped window of our own holds the clipboard and takes what others give.
        m_selectionWindow = xcb_generate_id(m_connection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_selectionWindow, m_screen->root,
                          -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        m_windowType = Atom("_NET_WM_WINDOW_TYPE");
        m_dialogType = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
        m_normalType = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
        m_toolbarType = Atom("_NET_WM_WINDOW_TYPE_TOOLBAR");
        m_pid = Atom("_NET_WM_PID");
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_reader = std::thread([this] { Read(); });
    }

    ~X11Display() override {
        m_stopping = true;
        if (m_wake >= 0) {
            const std::uint64_t one = 1;
            (void)!write(m_wake, &one, sizeof one);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_wake >= 0)
            close(m_wake);
        for (auto& [id, record] : m_windows)
            if (record.surface)
                cairo_surface_destroy(record.surface);
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        if (m_compose)
            xkb_compose_state_unref(m_compose);
        if (m_composeTable)
            xkb_compose_table_unref(m_composeTable);
        if (m_xkb)
            xkb_context_unref(m_xkb);
        xcb_disconnect(m_connection);
    }

    NativeWindow Create(HWND window, const RECT& client, bool popup) override {
        const xcb_window_t id = xcb_generate_id(m_connection);
        const std::uint16_t width = Side(client.right - client.left);
        const std::uint16_t height = Side(client.bottom - client.top);
        // A plain grey background: a part the window has not presented yet (a window grown
        // by the window manager) shows that, never what was on the screen before.
        const std::uint32_t mask =
            XCB_CW_BACK_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
        const std::uint32_t values[] = {
            kBackground, XCB_GRAVITY_NORTH_WEST, popup ? 1u : 0u,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS |
                XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_screen->root,
                          static_cast<std::int16_t>(client.left),
                          static_cast<std::int16_t>(client.top), width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, mask, values);
        if (!popup)
            SetWmHints(id, true, false);
        WindowRecord record;
        record.window = window;
        record.surface = cairo_xcb_surface_create(m_connection, id, m_visual, width, height);
        record.width = record.surfaceWidth = width;
        record.height = record.surfaceHeight = height;
        {
            std::lock_guard guard(m_lock);
            m_windows[id] = record;
        }
        Flush();
        return id;
    }

    void Destroy(NativeWindow native) override {
        const auto id = static_cast<xcb_window_t>(native);
        {
            std::lock_guard guard(m_lock);
            auto it = m_windows.find(id);
            if (it == m_windows.end())
                return;
            if (it->second.surface)
                cairo_surface_destroy(it->second.surface);
            m_windows.erase(it);
        }
        xcb_destroy_window(m_connection, id);
        Flush();
    }

    void Place(NativeWindow native, const RECT& client) override {
        const auto id = static_cast<xcb_window_t>(native);
        const std::uint16_t width = Side(client.right - client.left);
        const std::uint16_t height = Side(client.bottom - client.top);
        const std::uint32_t values[] = {static_cast<std::uint32_t>(client.left),
                                        static_cast<std::uint32_t>(client.top), width, height};
        xcb_configure_window(m_connection, id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        {
            std::lock_guard guard(m_lock);
            auto it = m_windows.find(id);
            if (it != m_windows.end()) {
                it->second.width = width;
                it->second.height = height;
            }
        }
        SurfaceOf(id); // brings the surface to the new size
        Flush();
    }

    void Show(NativeWindow native, bool shown) override {
        const auto id = static_cast<xcb_window_t>(native);
        {
            std::lock_guard guard(m_lock);
            if (WindowRecord* record = nullptr; WindowOf(id, &record))
                record->shown = shown;
        }
        if (shown)
            xcb_map_window(m_connection, id);
        else
            xcb_unmap_window(m_connection, id);
        Flush();
    }

    void SetTitle(NativeWindow native, const std::string& utf8) override {
        const auto id = static_cast<xcb_window_t>(native);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_name, m_utf8, 8,
                            static_cast<std::uint32_t>(utf8.size()), utf8.data());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(utf8.size()),
                            utf8.data());
        Flush();
    }

    // _NET_WM_STATE: the modal state (the window runs over its owner, which the window manager
    // then passes by on Alt+Tab and whose clicks it gives this window) and the demand for
    // attention. A window not yet mapped, or one no manager keeps, says so in its own property;
    // a mapped window's is the manager's, which is asked to change it (the action 1 adds, 0
    // removes; source 1, a program).
    void SetState(xcb_window_t id, xcb_atom_t state, bool on, bool mapped) {
        if (mapped && WindowManagerRuns()) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = id;
            e.type = m_state;
            e.data.data32[0] = on ? 1 : 0;
            e.data.data32[1] = state;
            e.data.data32[3] = 1;
            xcb_send_event(m_connection, 0, m_screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
            return;
        }
        std::vector<xcb_atom_t> states;
        {
            std::lock_guard guard(m_lock);
            if (WindowRecord* record = nullptr; WindowOf(id, &record)) {
                if (record->modal)
                    states.push_back(m_modalState);
                if (record->attention)
                    states.push_back(m_attentionState);
            }
        }
        if (states.empty())
            xcb_delete_property(m_connection, id, m_state);
        else
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_state, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(states.size()), states.data());
    }

    // WM_HINTS: whether the window manager may give the window the keyboard itself (the input
    // hint), and the urgency hint of a window that asks for the person's attention; and
    // WM_PROTOCOLS to match. A window that takes the keyboard hears the manager's offers
    // (WM_TAKE_FOCUS); one that says no to input must not list them, or managers count it as
    // a window they may focus (and flag it as asking for attention when they decline to).
    void SetWmHints(xcb_window_t id, bool input, bool urgent) {
        constexpr std::uint32_t kInputHint = 1;
        constexpr std::uint32_t kUrgencyHint = 256;
        const std::uint32_t wmHints[9] = {kInputHint | (urgent ? kUrgencyHint : 0u),
                                          input ? 1u : 0u};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, wmHints);
        const xcb_atom_t protocols[] = {m_delete, m_takeFocus};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_protocols, XCB_ATOM_ATOM, 32,
                            input ? 2 : 1, protocols);
    }

    void SetHints(NativeWindow native, const user::NativeHints& hints) override {
        const auto id = static_cast<xcb_window_t>(native);
        bool shown = false;
        bool wasModal = false;
        bool urgent = false;
        {
            std::lock_guard guard(m_lock);
            if (WindowRecord* record = nullptr; WindowOf(id, &record)) {
                record->tool = hints.tool;
                record->minimizable = hints.minimizeBox;
                shown = record->shown;
                wasModal = record->modal;
                record->modal = hints.modal;
                record->owner = static_cast<xcb_window_t>(hints.owner);
                urgent = record->attention;
            }
        }
        SetWmHints(id, !hints.tool, urgent);
        if (hints.modal != wasModal)
            SetState(id, m_modalState, hints.modal, shown);
        // WM_NORMAL_HINTS: flags, the place, the size, the least and the greatest size, the
        // steps, the aspects, the base size and the gravity. A window without a sizing border
        // has both sizes at its own, a sizable one the least its frame needs. A window the
        // program placed keeps its client area where it is, whatever frame the window manager
        // puts around it.
        constexpr std::uint32_t kPosition = 4;
        constexpr std::uint32_t kMinSize = 16;
        constexpr std::uint32_t kMaxSize = 32;
        constexpr std::uint32_t kGravity = 512;
        constexpr std::uint32_t kStaticGravity = 10;
        std::uint32_t normal[18] = {};
        if (hints.fixedSize) {
            normal[0] = kMinSize | kMaxSize;
            normal[5] = normal[7] = Side(hints.width);
            normal[6] = normal[8] = Side(hints.height);
        } else if (hints.minWidth > 0 || hints.minHeight > 0) {
            normal[0] = kMinSize;
            normal[5] = Side(hints.minWidth);
            normal[6] = Side(hints.minHeight);
        }
        if (hints.placed) {
            normal[0] |= kPosition | kGravity;
            normal[1] = static_cast<std::uint32_t>(hints.x);
            normal[2] = static_cast<std::uint32_t>(hints.y);
            normal[17] = kStaticGravity;
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, normal);
        if (hints.owner) {
            const auto owner = static_cast<xcb_window_t>(hints.owner);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &owner);
        } else {
            xcb_delete_property(m_connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
        }
        // _MOTIF_WM_HINTS: flags (functions and decorations given), the functions the window
        // manager offers, the decorations it draws, the input mode and the status. A frame
        // without a maximise box must not offer one whose use the window then refuses.
        constexpr std::uint32_t kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
        constexpr std::uint32_t kBorder = 2, kResizeHandles = 4, kTitle = 8, kMenu = 16,
                                kMinimizeButton = 32, kMaximizeButton = 64;
        std::uint32_t motif[5] = {1 | 2, 0, kBorder, 0, 0};
        if (hints.caption) {
            motif[1] |= kMove;
            motif[2] |= kTitle;
        }
        if (!hints.fixedSize) {
            motif[1] |= kResize;
            motif[2] |= kResizeHandles;
        }
        if (hints.systemMenu) {
            motif[1] |= kClose;
            motif[2] |= kMenu;
        }
        if (hints.minimizeBox) {
            motif[1] |= kMinimize;
            motif[2] |= kMinimizeButton;
        }
        if (hints.maximizeBox) {
            motif[1] |= kMaximize;
            motif[2] |= kMaximizeButton;
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_motifHints, m_motifHints, 32,
                            5, motif);
        // A tool window is a floating bar, torn off its frame: the manager keeps it with its
        // owner, leaves the owner active as it is used, and neither minimises nor maximises
        // it by itself (a utility window it would).
        const xcb_atom_t type = hints.dialog ? m_dialogType
                                : hints.tool ? m_toolbarType
                                             : m_normalType;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_windowType, XCB_ATOM_ATOM,
                            32, 1, &type);
        // WM_CLASS: the program's name, then the application's, each ended by a zero.
        std::string names = program_invocation_short_name;
        names.push_back('\0');
        names += hints.application.empty() ? std::string(program_invocation_short_name)
                                           : hints.application;
        names.push_back('\0');
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(names.size()),
                            names.data());
        // The process, with the machine it runs on, which the number needs to mean anything.
        const auto pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_pid, XCB_ATOM_CARDINAL, 32,
                            1, &pid);
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(std::strlen(host)),
                                host);
        Flush();
    }

    void ScreenSize(int* width, int* height) override {
        *width = m_screen->width_in_pixels;
        *height = m_screen->height_in_pixels;
    }

    void Activate(NativeWindow native) override {
        const auto id = static_cast<xcb_window_t>(native);
        bool tool = false;
        {
            std::lock_guard guard(m_lock);
            if (WindowRecord* record = nullptr; WindowOf(id, &record))
                tool = record->tool;
        }
        const bool managed = WindowManagerRuns();
        if (tool && managed && !InputFocus()) {
            // A tool window tells the manager it takes no keyboard of the manager's giving,
            // which a manager asked to activate it refuses (and flags it as asking for
            // attention). The program hands the keyboard over itself, from one of its own
            // windows that has it; from another program's it is the manager's to move, and
            // the manager never gives it to a tool window.
            Flush();
            return;
        }
        if (!tool && managed) {
            // The window manager decides: it is asked as a program asks (source 1), with no
            // time and no window of ours active before.
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = id;
            e.type = m_activeWindow;
            e.data.data32[0] = 1;
            e.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, m_screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
        } else {
            // Nobody else gives the focus (or, for a tool window, the program hands it over):
            // without this it stays with the pointer, and keys go to whatever window lies
            // under it. Should the window go, the pointer has it again.
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
        }
        Flush();
    }

    void DemandAttention(NativeWindow native, bool demand) override {
        const auto id = static_cast<xcb_window_t>(native);
        bool shown = false;
        bool tool = false;
        {
            std::lock_guard guard(m_lock);
            WindowRecord* record = nullptr;
            if (!WindowOf(id, &record) || record->attention == demand)
                return;
            record->attention = demand;
            shown = record->shown;
            tool = record->tool;
        }
        SetWmHints(id, !tool, demand);
        SetState(id, m_attentionState, demand, shown);
        Flush();
    }

    bool KeyboardWithAnotherProgram() override {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        Flush(); // the wait may have read events the reader must look at
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == m_screen->root)
            return false;
        {
            std::lock_guard guard(m_lock);
            if (m_windows.count(focus))
                return false;
        }
        // A window manager with no window to give the keyboard to keeps it on one of its own.
        const bool managers = focus == CheckWindowOf(m_screen->root);
        Flush();
        return !managers;
    }

    NativeWindow InputFocus() override {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : 0;
        std::free(reply);
        Flush(); // the wait may have read events the reader must look at
        std::lock_guard guard(m_lock);
        return m_windows.count(focus) ? focus : 0;
    }

    std::optional<std::vector<int>> HeldKeys() override {
        xcb_query_keymap_reply_t* reply =
            xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
        Flush(); // the wait may have read events the reader must look at
        if (!reply)
            return std::nullopt;
        std::vector<int> held;
        {
            std::lock_guard guard(m_lock);
            for (int code = 0; code < 256; ++code) {
                if (!(reply->keys[code / 8] & (1u << (code % 8))))
                    continue;
                const int key = VirtualKeyOf(
                    xcb_key_symbols_get_keysym(m_symbols, static_cast<xcb_keycode_t>(code), 0));
                if (key && std::find(held.begin(), held.end(), key) == held.end())
                    held.push_back(key);
            }
        }
        std::free(reply);
        return held;
    }

    void Present(NativeWindow native, const std::uint32_t* pixels, int width, int height,
                 int stride, const RECT& part) override {
        cairo_surface_t* target = SurfaceOf(static_cast<xcb_window_t>(native));
        if (!target || !pixels)
            return;
        // The image is read where it lies: the one copy is the one onto the window.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)),
            CAIRO_FORMAT_RGB24, width, height, stride);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_rectangle(cr, part.left, part.top, part.right - part.left, part.bottom - part.top);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(image);
        Flush();
    }

    void SetCursor(NativeWindow native, DisplayCursor cursor) override {
        const std::uint32_t value = CursorOf(cursor);
        xcb_change_window_attributes(m_connection, static_cast<xcb_window_t>(native), XCB_CW_CURSOR,
                                     &value);
        Flush();
    }

    void GrabPointer(NativeWindow native) override {
        // The grab's answer is not waited for: a window not yet mapped takes no grab, and
        // the capture holds in the model all the same.
        xcb_grab_pointer(m_connection, 1, static_cast<xcb_window_t>(native),
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME);
        Flush();
    }

    void ReleasePointer() override {
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        Flush();
    }

    bool Alive() override { return !m_lost && !xcb_connection_has_error(m_connection); }

    void OfferClipboard(const std::string& utf8) override {
        {
            std::lock_guard guard(m_clipLock);
            m_offered = utf8;
            m_owning = true;
        }
        xcb_set_selection_owner(m_connection, m_selectionWindow, m_clipboard, XCB_CURRENT_TIME);
        Flush();
    }

    bool OwnsClipboard() override {
        std::lock_guard guard(m_clipLock);
        return m_owning;
    }

    std::optional<std::string> ReadClipboard() override {
        std::unique_lock hold(m_clipLock);
        if (m_owning)
            return m_offered;
        // One question at a time; the reader thread puts the answer.
        const unsigned asked = ++m_asked;
        m_answer.reset();
        hold.unlock();
        xcb_convert_selection(m_connection, m_selectionWindow, m_clipboard, m_utf8, m_transfer,
                              XCB_CURRENT_TIME);
        Flush();
        hold.lock();
        if (!m_answered.wait_for(hold, std::chrono::seconds(1),
                                 [&] { return m_answeredFor == asked || m_lost; }))
            return std::nullopt;
        return m_answer;
    }

private:
    // Sends what is buffered. Writing, like waiting for a reply, can read the server's
    // events into the connection's queue, where the reader's poll on the socket never sees
    // them: the reader is woken to look at the queue again.
    void Flush() {
        xcb_flush(m_connection);
        if (m_wake >= 0) {
            const std::uint64_t one = 1;
            (void)!write(m_wake, &one, sizeof one);
        }
    }

    static std::uint16_t Side(LONG length) {
        return static_cast<std::uint16_t>(std::clamp<LONG>(length, 1, 32767));
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // A window manager holds the screen's manager selection (ICCCM), or names a window of its
    // own on the root that names itself again (EWMH).
    bool WindowManagerRuns() {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_managerSelection), nullptr);
        bool runs = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (!runs) {
            const xcb_window_t check = CheckWindowOf(m_screen->root);
            runs = check != XCB_NONE && CheckWindowOf(check) == check;
        }
        Flush(); // the waits may have read events the reader must look at
        return runs;
    }

    xcb_window_t CheckWindowOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_supportingCheck, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t found = XCB_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            found = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return found;
    }

    // Whether the window manager keeps the window minimised (WM_STATE: the state first, 3 for
    // iconic).
    bool Iconic(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_wmState, m_wmState, 0, 1),
            nullptr);
        bool iconic = false;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            iconic = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == 3;
        std::free(reply);
        return iconic;
    }

    xcb_visualtype_t* FindVisual() {
        for (auto depth = xcb_screen_allowed_depths_iterator(m_screen); depth.rem;
             xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual))
                if (visual.data->visual_id == m_screen->root_visual)
                    return visual.data;
        return nullptr;
    }

    // The window's surface, brought to the window's size first: the server may have
    // changed it (a window manager's resize) since it was drawn on last.
    cairo_surface_t* SurfaceOf(xcb_window_t id) {
        std::lock_guard guard(m_lock);
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return nullptr;
        WindowRecord& r = it->second;
        if (r.surface && (r.surfaceWidth != r.width || r.surfaceHeight != r.height)) {
            cairo_xcb_surface_set_size(r.surface, r.width, r.height);
            r.surfaceWidth = r.width;
            r.surfaceHeight = r.height;
        }
        return r.surface;
    }

    std::uint32_t CursorOf(DisplayCursor cursor) {
        std::lock_guard guard(m_lock);
        auto it = m_cursors.find(cursor);
        if (it != m_cursors.end())
            return it->second;
        if (!m_cursorFont) {
            m_cursorFont = xcb_generate_id(m_connection);
            xcb_open_font(m_connection, m_cursorFont, 6, "cursor");
        }
        const xcb_cursor_t id = xcb_generate_id(m_connection);
        const auto glyph = static_cast<std::uint16_t>(GlyphOf(cursor));
        xcb_create_glyph_cursor(m_connection, id, m_cursorFont, m_cursorFont, glyph,
                                static_cast<std::uint16_t>(glyph + 1), 0, 0, 0, 0xFFFF, 0xFFFF,
                                0xFFFF);
        m_cursors[cursor] = id;
        return id;
    }

    // The model's window of an X window, or null; what the reader knows of it in *record.
    HWND WindowOf(xcb_window_t id, WindowRecord** record = nullptr) {
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return nullptr;
        if (record)
            *record = &it->second;
        return it->second.window;
    }

    void Deliver(xcb_window_t id, DisplayEvent e) {
        HWND window = nullptr;
        {
            std::lock_guard guard(m_lock);
            window = WindowOf(id);
        }
        if (window)
            m_host->Deliver(window, e);
    }

    // Whether the window is a box that runs over its disabled owner (told in *owner), in a
    // window manager's frame, while the program shows it.
    bool HiddenBox(xcb_window_t id, xcb_window_t* owner = nullptr) {
        std::lock_guard guard(m_lock);
        WindowRecord* record = nullptr;
        if (!WindowOf(id, &record) || !record->shown || !record->modal || !record->reparented)
            return false;
        if (owner)
            *owner = record->owner;
        return true;
    }

    // A box that runs over its disabled owner, minimised by a window manager that offers
    // minimising whatever the hints say, is shown again: the owner would be left with nothing
    // to answer. What else a manager hides (a box minimised with its owner, whichever the
    // manager marks first, or one on another desktop) is the manager's to show again.
    // Returns the milliseconds until the next box is due to be looked at, or -1 for none.
    int HiddenBoxesLookedAt() {
        const auto now = std::chrono::steady_clock::now();
        std::vector<xcb_window_t> due;
        std::erase_if(m_hiddenBoxes, [&](const HiddenBoxCheck& c) {
            if (c.due > now)
                return false;
            due.push_back(c.box);
            return true;
        });
        for (xcb_window_t box : due) {
            xcb_window_t owner = XCB_NONE;
            if (HiddenBox(box, &owner) && Iconic(box) && !(owner && Iconic(owner))) {
                xcb_map_window(m_connection, box);
                xcb_flush(m_connection);
            }
        }
        int wait = -1;
        for (const HiddenBoxCheck& c : m_hiddenBoxes) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.due - now).count();
            wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
        }
        return wait;
    }

    // Waits on the connection (and the wake-up of the destructor), with no time-out but while
    // a hidden box waits to be looked at: an idle program takes no time.
    void Read() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Dispatch(event);
                std::free(event);
            }
            const int wait = HiddenBoxesLookedAt();
            // Looking may have read events.
            if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
                Dispatch(event);
                std::free(event);
                continue;
            }
            if (xcb_connection_has_error(m_connection))
                return Lose();
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (poll(fds, m_wake >= 0 ? 2 : 1, wait) < 0 && errno != EINTR)
                return Lose();
            if (m_wake >= 0 && (fds[1].revents & POLLIN)) {
                std::uint64_t count = 0;
                (void)!read(m_wake, &count, sizeof count);
            }
        }
    }

    // The locale's compose sequences (dead keys and the like), when it has any.
    void OpenCompose() {
        m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!m_xkb)
            return;
        const char* locale = std::getenv("LC_ALL");
        if (!locale || !*locale)
            locale = std::getenv("LC_CTYPE");
        if (!locale || !*locale)
            locale = std::getenv("LANG");
        if (!locale || !*locale)
            locale = "C";
        m_composeTable =
            xkb_compose_table_new_from_locale(m_xkb, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (!m_composeTable)
            m_composeTable = xkb_compose_table_new_from_locale(m_xkb, "en_US.UTF-8",
                                                               XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (m_composeTable)
            m_compose = xkb_compose_state_new(m_composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }

    // Under the lock: the keysym a key press gives with the modifiers held (Shift, Caps Lock
    // and the third level, on the fifth modifier).
    xcb_keysym_t SymbolOf(const xcb_key_press_event_t& e) {
        const bool shift = (e.state & XCB_MOD_MASK_SHIFT) != 0;
        const bool third = (e.state & XCB_MOD_MASK_5) != 0;
        const int column = (third ? 4 : 0) + (shift ? 1 : 0);
        xcb_keysym_t sym = xcb_key_symbols_get_keysym(m_symbols, e.detail, column);
        if (!sym && shift)
            sym = xcb_key_symbols_get_keysym(m_symbols, e.detail, column - 1);
        if (!sym)
            sym = xcb_key_symbols_get_keysym(m_symbols, e.detail, 0);
        if ((e.state & XCB_MOD_MASK_LOCK) && sym && xkb_keysym_to_upper(sym) != sym && !shift)
            sym = xkb_keysym_to_upper(sym);
        return sym;
    }

    // Under the lock: the character a key press types, through the compose sequences; 0 while
    // a sequence is under way or for a key that types nothing.
    char32_t CharacterOf(const xcb_key_press_event_t& e) {
        const xcb_keysym_t sym = SymbolOf(e);
        if (!sym)
            return 0;
        if (m_compose && xkb_compose_state_feed(m_compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
            switch (xkb_compose_state_get_status(m_compose)) {
                case XKB_COMPOSE_COMPOSING:
                    return 0;
                case XKB_COMPOSE_COMPOSED: {
                    const xkb_keysym_t result = xkb_compose_state_get_one_sym(m_compose);
                    xkb_compose_state_reset(m_compose);
                    return result ? xkb_keysym_to_utf32(result) : 0;
                }
                case XKB_COMPOSE_CANCELLED:
                    xkb_compose_state_reset(m_compose);
                    return 0;
                case XKB_COMPOSE_NOTHING:
                    break;
            }
        }
        const std::uint32_t c = xkb_keysym_to_utf32(sym);
        // Control characters are the keys' own (Return, Tab, Backspace, Escape).
        return c < 0x20 || c == 0x7F ? 0 : c;
    }

    // Another program asks for the text this process offers.
    void AnswerRequest(const xcb_selection_request_event_t& e) {
        xcb_atom_t property = e.property ? e.property : e.target;
        std::string text;
        bool owning = false;
        {
            std::lock_guard guard(m_clipLock);
            owning = m_owning;
            text = m_offered;
        }
        if (!owning || e.selection != m_clipboard) {
            property = XCB_ATOM_NONE;
        } else if (e.target == m_targets) {
            const xcb_atom_t targets[] = {m_targets, m_utf8, m_text};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, e.requestor, property,
                                XCB_ATOM_ATOM, 32, 3, targets);
        } else if (e.target == m_utf8 || e.target == m_text) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, e.requestor, property, m_utf8,
                                8, static_cast<std::uint32_t>(text.size()), text.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = e.time;
        notify.requestor = e.requestor;
        notify.selection = e.selection;
        notify.target = e.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, e.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        Flush();
    }

    // The answer to this process's question: the text, read from our window's property.
    void TakeAnswer(const xcb_selection_notify_event_t& e) {
        std::optional<std::string> text;
        if (e.property != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 1, m_selectionWindow, e.property,
                                 XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24),
                nullptr);
            if (reply) {
                const int length = xcb_get_property_value_length(reply);
                if (reply->format == 8 && length >= 0)
                    text.emplace(static_cast<const char*>(xcb_get_property_value(reply)),
                                 static_cast<size_t>(length));
                std::free(reply);
            }
        }
        {
            std::lock_guard guard(m_clipLock);
            m_answer = std::move(text);
            m_answeredFor = m_asked;
        }
        m_answered.notify_all();
    }

    // Every window hears that the connection is gone, so that threads waiting for them wake.
    void Lose() {
        {
            // A wait for another program's clipboard text ends too.
            std::lock_guard guard(m_clipLock);
            m_lost = true;
        }
        m_answered.notify_all();
        std::vector<HWND> windows;
        {
            std::lock_guard guard(m_lock);
            for (const auto& [id, record] : m_windows)
                windows.push_back(record.window);
        }
        for (HWND window : windows)
            m_host->Deliver(window, DisplayEvent{DisplayEventKind::Lost});
    }

    void Dispatch(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            AnswerRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            return;
        }
        if (type == XCB_SELECTION_NOTIFY) {
            auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (e->requestor == m_selectionWindow && e->selection == m_clipboard)
                TakeAnswer(*e);
            return;
        }
        if (type == XCB_SELECTION_CLEAR) {
            auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
            if (e->selection == m_clipboard) {
                std::lock_guard guard(m_clipLock);
                m_owning = false;
            }
            return;
        }
        if (type == XCB_REPARENT_NOTIFY) {
            auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            std::lock_guard guard(m_lock);
            WindowRecord* record = nullptr;
            if (WindowOf(e->window, &record))
                record->reparented = e->parent != m_screen->root;
            return;
        }
        if (type == XCB_UNMAP_NOTIFY) {
            // A box over its disabled owner that a window manager hid is looked at once the
            // manager has had its moment to hide the owner with it (HiddenBoxesLookedAt).
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (HiddenBox(e->window))
                m_hiddenBoxes.push_back(
                    HiddenBoxCheck{e->window, std::chrono::steady_clock::now() + kBoxSettle});
            return;
        }
        if (type == XCB_CONFIGURE_NOTIFY) {
            // The window's size as the server has it now, for the surface to follow.
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            std::lock_guard guard(m_lock);
            WindowRecord* record = nullptr;
            if (WindowOf(e->window, &record)) {
                record->width = std::max<int>(e->width, 1);
                record->height = std::max<int>(e->height, 1);
            }
        }
        if (type == XCB_MAPPING_NOTIFY) {
            std::lock_guard guard(m_lock);
            xcb_refresh_keyboard_mapping(m_symbols,
                                         reinterpret_cast<xcb_mapping_notify_event_t*>(event));
            return;
        }
        std::optional<X11Input> input;
        char32_t character = 0;
        {
            std::lock_guard guard(m_lock);
            if (type == XCB_KEY_PRESS)
                character = CharacterOf(*reinterpret_cast<xcb_key_press_event_t*>(event));
            input = TranslateX11Event(
                *event, X11Atoms{m_protocols, m_delete, m_takeFocus},
                [this](xcb_keycode_t code) {
                    return xcb_key_symbols_get_keysym(m_symbols, code, 0);
                },
                [this](xcb_window_t id) {
                    WindowRecord* record = nullptr;
                    return WindowOf(id, &record) && record->reparented;
                });
        }
        // The window manager offers one of our windows the keyboard (WM_TAKE_FOCUS): it is
        // taken at the manager's time, and the model told as of any focus the window gets.
        if (input && input->takeFocus) {
            {
                std::lock_guard guard(m_lock);
                WindowRecord* record = nullptr;
                if (!WindowOf(input->window, &record))
                    return;
                // A tool window lists no such offers; one made all the same (on a click) is
                // refused, so that the window the person works in keeps the keyboard.
                if (record->tool)
                    return;
            }
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, input->window,
                                input->time);
            xcb_flush(m_connection);
        }
        // A key the model has no virtual key for still types its character.
        if (!input && type == XCB_KEY_PRESS && character) {
            const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
            input = X11Input{e->event, DisplayEvent{DisplayEventKind::KeyDown}};
        }
        // What the model's own US layout types (ASCII from a key it knows) is left to it.
        if (input && input->event.kind == DisplayEventKind::KeyDown &&
            (!input->event.key || character >= 0x80))
            input->event.character = character;
        if (input)
            Deliver(input->window, input->event);
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    user::DisplayHost* m_host;
    xcb_visualtype_t* m_visual = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
    xcb_atom_t m_takeFocus = XCB_ATOM_NONE;
    xcb_atom_t m_motifHints = XCB_ATOM_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    xcb_atom_t m_modalState = XCB_ATOM_NONE;
    xcb_atom_t m_attentionState = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_supportingCheck = XCB_ATOM_NONE;
    xcb_atom_t m_managerSelection = XCB_ATOM_NONE;
    xcb_atom_t m_name = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_windowType = XCB_ATOM_NONE;
    xcb_atom_t m_dialogType = XCB_ATOM_NONE;
    xcb_atom_t m_normalType = XCB_ATOM_NONE;
    xcb_atom_t m_toolbarType = XCB_ATOM_NONE;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    xcb_font_t m_cursorFont = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_text = XCB_ATOM_NONE;
    xcb_atom_t m_transfer = XCB_ATOM_NONE;
    xcb_window_t m_selectionWindow = 0;
    std::mutex m_clipLock; // guards what follows, down to the condition
    std::string m_offered;
    bool m_owning = false;
    unsigned m_asked = 0;
    unsigned m_answeredFor = 0;
    std::optional<std::string> m_answer;
    std::condition_variable m_answered;
    xkb_context* m_xkb = nullptr;
    xkb_compose_table* m_composeTable = nullptr;
    xkb_compose_state* m_compose = nullptr;
    // Boxes a window manager hid, to be looked at once it has had its moment to hide their
    // owners too; the reader's alone.
    struct HiddenBoxCheck {
        xcb_window_t box;
        std::chrono::steady_clock::time_point due;
    };
    static constexpr std::chrono::milliseconds kBoxSettle{250};
    std::vector<HiddenBoxCheck> m_hiddenBoxes;
    std::mutex m_lock; // guards the windows, the cursors and the key symbols
    std::unordered_map<xcb_window_t, WindowRecord> m_windows;
    std::map<DisplayCursor, xcb_cursor_t> m_cursors;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_lost{false};
    std::thread m_reader;
};

} // namespace

extern "C" __attribute__((visibility("default"))) user::Display*
RavlinOpenDisplay(user::DisplayHost* host) {
    // A server that goes away closes our socket: the next write to it must fail with EPIPE
    // (which the lost-display path handles), not end the process with SIGPIPE. A handler the
    // program set itself is left alone.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
        signal(SIGPIPE, SIG_IGN);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return new X11Display(connection, it.data, screenNumber, host);
}
