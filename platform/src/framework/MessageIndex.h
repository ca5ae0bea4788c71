#pragma once

// The framework's own: a class's window messages indexed once, so that a lookup on the
// dispatch path is a handful of instructions, inline where it is made.

#include <vector>

#include "platform/CmdTarget.h"
#include "platform/Window.h"

namespace framework {

// A class's window-message entries, its base classes' included, the derived class's
// first, in one open-addressed table: a power of two at least twice their number of slots,
// probed onwards from the message's hash. A free slot holds kFree and no entry; no entry
// carries that number (it marks a registered message's entry), so a lookup of it rightly
// ends at a free slot with none.
struct WindowMessageIndex {
    struct Slot {
        UINT message;
        const AFX_MSGMAP_ENTRY* entry;
        // The entry's handler when it has the plain shape (LRESULT (WPARAM, LPARAM)), else
        // null: the usual send calls it without reading the entry.
        AFX_PMSG plain;
    };
    static constexpr UINT kFree = 0xFFFFFFFF;

    std::vector<Slot> slots;
    unsigned mask = 0;

    static unsigned Hash(UINT message) { return (message * 0x9E3779B1u) >> 16; }

    // The message's slot, or the free slot its probe ends at (no entry, no handler).
    static const Slot& Lookup(const Slot* slots, unsigned mask, UINT message) {
        // Most lookups end at the first slot, with no branch taken on the way.
        unsigned at = Hash(message) & mask;
        if (__builtin_expect(slots[at].message == message, 1))
            return slots[at];
        return LookupOnwards(slots, mask, message, at);
    }
    static const Slot& LookupOnwards(const Slot* slots, unsigned mask, UINT message, unsigned at) {
        while (slots[at].message != kFree) {
            at = (at + 1) & mask;
            if (slots[at].message == message)
                return slots[at];
        }
        return slots[at];
    }
    const AFX_MSGMAP_ENTRY* Find(UINT message) const {
        return Lookup(slots.data(), mask, message).entry;
    }
};

// The class's index, built by the first lookup; kept out of the lookup's own code.
const WindowMessageIndex* IndexOf(const AFX_MSGMAP* map);

// The class's index, built when this is the first lookup.
inline const WindowMessageIndex* IndexOfMap(const AFX_MSGMAP* map) {
    auto* index =
        static_cast<const WindowMessageIndex*>(map->cache.load(std::memory_order_acquire));
    if (!index) [[unlikely]]
        index = IndexOf(map);
    return index;
}

inline const AFX_MSGMAP_ENTRY* FindWindowMessageEntry(const AFX_MSGMAP* map, UINT message) {
    return IndexOfMap(map)->Find(message);
}

} // namespace framework
