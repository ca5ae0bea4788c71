#pragma once

// What the command-list and Customise tests share about accelerator tables: a key made in
// one line, and a table's entries in a form the test macros compare and print.

#include <vector>

#include "platform/Menu.h"

namespace accelerators {

inline ACCEL Key(BYTE flags, WORD key, WORD command) {
    ACCEL a{};
    a.fVirt = flags;
    a.key = key;
    a.cmd = command;
    return a;
}

struct Entry {
    BYTE flags;
    WORD key;
    WORD command;
    bool operator==(const Entry&) const = default;
};

inline std::vector<Entry> Entries(const std::vector<ACCEL>& accels) {
    std::vector<Entry> out;
    for (const ACCEL& a : accels)
        out.push_back({a.fVirt, a.key, a.cmd});
    return out;
}

// A built table's entries, in its order.
inline std::vector<Entry> Entries(HACCEL table) {
    std::vector<ACCEL> raw(static_cast<size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, raw.data(), static_cast<int>(raw.size()));
    return Entries(raw);
}

} // namespace accelerators
