#pragma once

// The fixed table behind the UTF-16 run-time functions: class bits and simple case
// mappings for every UTF-16 unit, built once from ICU's character properties.

#include <cstdint>

#include "platform/Types.h"

namespace platform_internal {

enum : uint16_t {
    kCharSpace = 0x001,
    kCharAlpha = 0x002,
    kCharDigit = 0x004,
    kCharXDigit = 0x008,
    kCharPunct = 0x010,
    kCharCntrl = 0x020,
    kCharUpper = 0x040,
    kCharLower = 0x080,
    kCharPrint = 0x100,
    kCharGraph = 0x200,
};

struct CharInfo {
    uint16_t classes;
    WCHAR upper;
    WCHAR lower;
};

// 65536 entries, one per unit.
const CharInfo* WideCharTable();

inline const CharInfo& WideCharInfo(WCHAR c) {
    return WideCharTable()[c];
}

} // namespace platform_internal
