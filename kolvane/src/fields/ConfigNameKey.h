#pragma once

// A configuration object's name as the in-memory indexes hold it: as a file compares it,
// its first 31 units each upper-cased. The units and their hash sit in the key itself, so
// making one takes no heap block and a lookup reads nothing past the table's node.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kolvane/ConfigStore.h"
#include "tavrel/UnicodeCharTypes.h"

struct ConfigNameKey {
    explicit ConfigNameKey(const WCHAR* name) {
        std::uint64_t h = 14695981039346656037ull; // FNV-1a over the units
        while (length < kConfigObjectNameUnits && name[length] != 0) {
            const char16_t unit = CUnicodeCharTypes::MakeUpper(name[length]);
            units[length++] = unit;
            h = (h ^ unit) * 1099511628211ull;
        }
        hash = static_cast<std::size_t>(h);
    }
    std::u16string_view View() const { return {units, length}; }
    bool operator==(const ConfigNameKey& other) const {
        return hash == other.hash && View() == other.View();
    }

    std::size_t hash = 0;
    std::uint8_t length = 0;
    char16_t units[kConfigObjectNameUnits] = {};
};

struct ConfigNameKeyHash {
    std::size_t operator()(const ConfigNameKey& key) const noexcept { return key.hash; }
};
