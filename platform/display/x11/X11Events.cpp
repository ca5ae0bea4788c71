// The translation of X events into the model's display events.

#include "X11Events.h"

#include <algorithm>
#include <iterator>

using user::DisplayEvent;
using user::DisplayEventKind;

int VirtualKeyOf(xcb_keysym_t sym) {
    if (sym >= 'a' && sym <= 'z')
        return static_cast<int>(sym - 'a' + 'A');
    if (sym >= 'A' && sym <= 'Z')
        return static_cast<int>(sym);
    if (sym >= '0' && sym <= '9')
        return static_cast<int>(sym);
    if (sym >= 0xFFBE && sym <= 0xFFD5) // F1 to F24
        return static_cast<int>(0x70 + (sym - 0xFFBE));
    if (sym >= 0xFFB0 && sym <= 0xFFB9) // the keypad's digits
        return static_cast<int>(0x60 + (sym - 0xFFB0));
    // A constant table, not a map: the reader thread may still translate a key while the
    // process runs its exit handlers, which would have destroyed a map under it.
    struct Key {
        xcb_keysym_t sym;
        int key;
    };
    static constexpr Key keys[] = {
        {0x0020, 0x20}, {0x0027, 0xDE}, {0x002C, 0xBC}, {0x002D, 0xBD}, {0x002E, 0xBE},
        {0x002F, 0xBF}, {0x003B, 0xBA}, {0x003D, 0xBB}, {0x005B, 0xDB}, {0x005C, 0xDC},
        {0x005D, 0xDD}, {0x0060, 0xC0}, {0xFF08, 0x08}, {0xFF09, 0x09}, {0xFF0D, 0x0D},
        {0xFF13, 0x13}, {0xFF14, 0x91}, {0xFF1B, 0x1B}, {0xFF50, 0x24}, {0xFF51, 0x25},
        {0xFF52, 0x26}, {0xFF53, 0x27}, {0xFF54, 0x28}, {0xFF55, 0x21}, {0xFF56, 0x22},
        {0xFF57, 0x23}, {0xFF61, 0x2C}, {0xFF63, 0x2D}, {0xFF67, 0x5D}, {0xFF7F, 0x90},
        {0xFF8D, 0x0D}, {0xFFAA, 0x6A}, {0xFFAB, 0x6B}, {0xFFAD, 0x6D}, {0xFFAE, 0x6E},
        {0xFFAF, 0x6F}, {0xFFE1, 0x10}, {0xFFE2, 0x10}, {0xFFE3, 0x11}, {0xFFE4, 0x11},
        {0xFFE5, 0x14}, {0xFFE7, 0x12}, {0xFFE8, 0x12}, {0xFFE9, 0x12}, {0xFFEA, 0x12},
        {0xFFFF, 0x2E}};
    static_assert(std::is_sorted(std::begin(keys), std::end(keys),
                                 [](const Key& a, const Key& b) { return a.sym < b.sym; }));
    const Key* it = std::lower_bound(std::begin(keys), std::end(keys), sym,
                                     [](const Key& k, xcb_keysym_t s) { return k.sym < s; });
    return it != std::end(keys) && it->sym == sym ? it->key : 0;
}

std::optional<X11Input> TranslateX11Event(const xcb_generic_event_t& event, const X11Atoms& atoms,
                                          const std::function<xcb_keysym_t(xcb_keycode_t)>& keysym,
                                          const std::function<bool(xcb_window_t)>& reparented) {
    const std::uint8_t type = event.response_type & 0x7F;
    switch (type) {
        case XCB_EXPOSE: {
            const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (e.count != 0)
                return std::nullopt; // the last of a series stands for all of them
            return X11Input{e.window, DisplayEvent{DisplayEventKind::Expose}};
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            DisplayEvent d{DisplayEventKind::Configure};
            d.width = e.width;
            d.height = e.height;
            d.x = e.x;
            d.y = e.y;
            // A window manager's synthetic notice gives the place on the screen.
            d.placed = (event.response_type & 0x80) || !reparented(e.window);
            return X11Input{e.window, d};
        }
        case XCB_DESTROY_NOTIFY: {
            // Another client destroyed the window (its own are forgotten before they go):
            // the model closes it.
            const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            if (e.window != e.event)
                return std::nullopt;
            return X11Input{e.window, DisplayEvent{DisplayEventKind::Close}};
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (e.type != atoms.protocols || e.format != 32)
                return std::nullopt;
            if (e.data.data32[0] == atoms.deleteWindow)
                return X11Input{e.window, DisplayEvent{DisplayEventKind::Close}};
            if (e.data.data32[0] == atoms.takeFocus)
                return X11Input{e.window, DisplayEvent{DisplayEventKind::FocusIn}, true,
                                e.data.data32[1]};
            return std::nullopt;
        }
        case XCB_FOCUS_IN: {
            // The keyboard comes to the window, or comes back when a grab of it ends (a window
            // manager's Alt+Tab that ends where it began): keys let go of meanwhile are up.
            const auto& e = reinterpret_cast<const xcb_focus_in_event_t&>(event);
            const bool normal =
                e.mode == XCB_NOTIFY_MODE_NORMAL || e.mode == XCB_NOTIFY_MODE_UNGRAB;
            if (!normal || e.detail == XCB_NOTIFY_DETAIL_POINTER)
                return std::nullopt;
            return X11Input{e.event, DisplayEvent{DisplayEventKind::FocusIn}};
        }
        case XCB_FOCUS_OUT: {
            // Only the keyboard's move to another top-level window counts (one of the
            // program's own or another program's): not one inside the window's own tree, nor
            // a fall back to no window or the pointer's when the window goes.
            const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
            const bool normal =
                e.mode == XCB_NOTIFY_MODE_NORMAL || e.mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
            const bool away = e.detail == XCB_NOTIFY_DETAIL_NONLINEAR ||
                              e.detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
            if (!normal || !away)
                return std::nullopt;
            return X11Input{e.event, DisplayEvent{DisplayEventKind::FocusOut}};
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
            DisplayEvent d{type == XCB_BUTTON_PRESS ? DisplayEventKind::ButtonDown
                                                    : DisplayEventKind::ButtonUp};
            d.button = e.detail;
            d.x = e.event_x;
            d.y = e.event_y;
            return X11Input{e.event, d};
        }
        case XCB_MOTION_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            DisplayEvent d{DisplayEventKind::Motion};
            d.x = e.event_x;
            d.y = e.event_y;
            return X11Input{e.event, d};
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto& e = reinterpret_cast<const xcb_key_press_event_t&>(event);
            DisplayEvent d{type == XCB_KEY_PRESS ? DisplayEventKind::KeyDown
                                                 : DisplayEventKind::KeyUp};
            d.key = VirtualKeyOf(keysym(e.detail));
            if (!d.key)
                return std::nullopt;
            // The server's key codes are the scan codes moved up by 8.
            d.scan = e.detail >= 8 ? static_cast<unsigned>(e.detail - 8) : 0;
            d.x = e.event_x;
            d.y = e.event_y;
            return X11Input{e.event, d};
        }
        default:
            return std::nullopt;
    }
}
