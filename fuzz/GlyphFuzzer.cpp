// Converts arbitrary UTF-16, mostly from the Arabic, Devanagari, Bengali and Tamil blocks,
// to display glyphs: the text is held in a block of exactly its n units and the zero, and
// converted with every length from 0 to n and with -1, plainly and with the source
// indices. The address sanitiser stops on any read outside the block.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Collections.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Two bytes per unit: the first picks a block, the second the character in it.
WCHAR Unit(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 10) {
        case 0:
        case 1:
            return static_cast<WCHAR>(0x0600 + value);
        case 2:
            return static_cast<WCHAR>(0x0900 + (value & 0x7F));
        case 3:
            return static_cast<WCHAR>(0x0980 + (value & 0x7F));
        case 4:
            return static_cast<WCHAR>(0x0B80 + (value & 0x7F));
        case 5:
            return static_cast<WCHAR>(0xE000 + (kind & 0x30) * 0x40 + value);
        case 6:
            return value == 0 ? u'~' : static_cast<WCHAR>(value);
        case 7:
            return 0x200D;
        default: {
            const WCHAR raw = static_cast<WCHAR>(kind << 8 | value);
            return raw == 0 ? WCHAR(1) : raw;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every length is converted, so the text is kept short.
    const int n = static_cast<int>(size / 2 > 384 ? 384 : size / 2);
    auto text = std::make_unique<WCHAR[]>(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        text[i] = Unit(data[2 * i], data[2 * i + 1]);
    text[n] = 0;
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    for (int length = -1; length <= n; ++length) {
        StringW glyphs;
        manager->ConvertToGlyphs(text.get(), length, glyphs);
        StringW indexed;
        CArray<int, int> sources;
        manager->ConvertToGlyphs(text.get(), length, indexed, sources);
        if (indexed.GetLength() != sources.GetSize() || indexed != glyphs)
            __builtin_trap();
        for (int source : sources)
            if (source < 0 || source >= (length < 0 ? n : length))
                __builtin_trap();
    }
    return 0;
}
