#pragma once

// The framework's own: a class's window messages indexed once, so that a lookup on the
// dispatch path is a handful of instructions, inline where it is made.

#include <array>
#include <utility>
#include <vector>

#include "platform/CmdTarget.h"
#include "platform/Window.h"

namespace framework {

// A class's window-message entries, its base classes' included, the derived class's
// first: low messages by index, the rest in an open-addressed table (a power of two at
// least twice their number, probed onwards from the message's hash; 0 marks a free slot,
// as no message at or above WM_USER is 0).
struct WindowMessageIndex {
    std::array<const AFX_MSGMAP_ENTRY*, WM_USER> low{};
    std::vector<std::pair<UINT, const AFX_MSGMAP_ENTRY*>> high;
    unsigned mask = 0;

    static unsigned Hash(UINT message) { return (message * 0x9E3779B1u) >> 16; }
    const AFX_MSGMAP_ENTRY* Find(UINT message) const {
        if (message < WM_USER)
            return low[message];
        for (unsigned at = Hash(message) & mask;; at = (at + 1) & mask) {
            const auto& slot = high[at];
            if (slot.first == message)
                return slot.second;
            if (slot.first == 0)
                return nullptr;
        }
    }
};

// The class's index, built by the first lookup; kept out of the lookup's own code.
const WindowMessageIndex* IndexOf(const AFX_MSGMAP* map);

inline const AFX_MSGMAP_ENTRY* FindWindowMessageEntry(const AFX_MSGMAP* map, UINT message) {
    auto* index =
        static_cast<const WindowMessageIndex*>(map->cache.load(std::memory_order_acquire));
    if (!index) [[unlikely]]
        index = IndexOf(map);
    return index->Find(message);
}

} // namespace framework
