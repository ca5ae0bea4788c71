#pragma once

// What an X event means to the model: the display event it stands for and the window it
// came to. Kept apart from the connection so that it can be fuzzed: the server is a peer.

#include <xcb/xcb.h>

#include <functional>
#include <optional>

#include "user/Display.h"

struct X11Atoms {
    xcb_atom_t protocols;
    xcb_atom_t deleteWindow;
    xcb_atom_t takeFocus;
};

struct X11Input {
    xcb_window_t window;
    user::DisplayEvent event;
    // The window manager offers the window the keyboard (a FocusIn event): the display takes
    // it, at the manager's time.
    bool takeFocus = false;
    xcb_timestamp_t time = 0;
};

// The virtual key of a key's unshifted keysym (a US layout), 0 for keys the model has none
// for.
int VirtualKeyOf(xcb_keysym_t sym);

// Nothing for events the model does not take. keysym gives a key code's unshifted keysym;
// reparented whether a window manager's frame holds the window (a real notice's place is
// then the frame's, not the screen's). The send-event bit is ignored: an event another
// client sends counts as a real one.
std::optional<X11Input> TranslateX11Event(const xcb_generic_event_t& event, const X11Atoms& atoms,
                                          const std::function<xcb_keysym_t(xcb_keycode_t)>& keysym,
                                          const std::function<bool(xcb_window_t)>& reparented);
