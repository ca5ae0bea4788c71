// Reads arbitrary bytes as the X server's events (32 bytes each) and turns each into the
// model's display event the way the X11 display does, with key codes mapped to keysyms
// taken from the input too. What comes out must stay in the ranges the model packs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../platform/display/x11/X11Events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    xcb_keysym_t symbols[4];
    for (int i = 0; i < 4; ++i)
        symbols[i] = 0xFF00u | data[i];
    const X11Atoms atoms{data[0], data[1], data[2]};
    auto keysym = [&](xcb_keycode_t code) -> xcb_keysym_t {
        // Letters, digits and the function keys' range in turn.
        switch (code % 3) {
            case 0:
                return 'a' + code % 26;
            case 1:
                return symbols[code % 4];
            default:
                return code;
        }
    };
    auto reparented = [&](xcb_window_t window) { return (window & 1) != 0; };
    for (size_t at = 4; at + 32 <= size; at += 32) {
        // An event is 32 bytes on the wire; xcb's record has room for more after them.
        xcb_generic_event_t event{};
        std::memcpy(&event, data + at, 32);
        std::optional<X11Input> input = TranslateX11Event(event, atoms, keysym, reparented);
        if (!input)
            continue;
        const user::DisplayEvent& e = input->event;
        if (e.button < 0 || e.button > 255 || e.key < 0 || e.key > 255 || e.width < 0 ||
            e.width > 0xFFFF || e.height < 0 || e.height > 0xFFFF || e.scan > 255)
            abort();
        if (e.kind == user::DisplayEventKind::KeyDown && e.key == 0)
            abort();
    }
    return 0;
}
