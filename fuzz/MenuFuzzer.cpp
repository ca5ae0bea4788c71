// Reads arbitrary bytes as a menu template and walks what was made: every item's id,
// text and state at each level, each pop-up in turn; then destroys it and checks the
// handle is refused afterwards. A template that is refused must leave no menu behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Menu.h"

namespace {

void Walk(HMENU menu, int depth) {
    if (depth > 40)
        abort(); // the reader caps nesting well below this
    const int count = GetMenuItemCount(menu);
    if (count < 0)
        abort();
    char text[64];
    for (int i = 0; i < count; ++i) {
        GetMenuItemID(menu, i);
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU popup = GetSubMenu(menu, i))
            Walk(popup, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HMENU menu = LoadMenuIndirectA(data, size);
    if (!menu)
        return 0;
    Walk(menu, 0);
    if (!DestroyMenu(menu) || IsMenu(menu))
        abort();
    return 0;
}
