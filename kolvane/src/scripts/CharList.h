#pragma once

// The fixed character lists of the class tests: each ends with U+0000, and the
// terminating unit is a member too.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

template <size_t N> constexpr int InCharList(const WCHAR (&list)[N], WCHAR ch) {
    for (size_t i = 0; i < N; ++i) {
        if (list[i] == ch)
            return 1;
        if (list[i] == 0)
            break;
    }
    return 0;
}

// A list's members as a bit a unit of the basic plane, made as the library is built: the
// layouts ask some lists of every unit they place, which a look-up answers without reading
// the list.
class CCharBits {
public:
    template <size_t N> constexpr explicit CCharBits(const WCHAR (&list)[N]) {
        for (size_t i = 0; i < N; ++i) {
            Add(list[i]);
            if (list[i] == 0)
                break;
        }
    }
    // The list's members and the units first to last.
    template <size_t N>
    constexpr CCharBits(const WCHAR (&list)[N], WCHAR first, WCHAR last) : CCharBits(list) {
        for (unsigned c = first; c <= last; ++c)
            Add(static_cast<WCHAR>(c));
    }
    constexpr bool Has(WCHAR c) const { return (m_bits[c >> 6] >> (c & 63) & 1) != 0; }

private:
    constexpr void Add(WCHAR c) { m_bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
    std::array<std::uint64_t, 0x10000 / 64> m_bits{};
};
