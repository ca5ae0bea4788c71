#pragma once

// What the readers of multi-column records refuse beyond short data: values that would
// make the structures built on them divide by zero, step without end or read past their
// tables.

#include "platform/Types.h"
#include "tavrel/ChainedException.h"

namespace MCStoredData {

// Tavrel's "Data is corrupt.", the refusal the font descriptor's reader also gives.
inline constexpr UINT kDataCorruptStringId = 4147;

[[noreturn]] inline void ThrowCorrupt() {
    ThrowChainedException(nullptr, kDataCorruptStringId);
}

inline void Require(bool valid) {
    if (!valid)
        ThrowCorrupt();
}

// The line spacings a layout or a column may hold: single, double and triple.
inline bool IsLineSpacing(DWORD spacing) {
    return spacing >= 1 && spacing <= 3;
}

// The locale and font tables of a section: the ranges of an item's two index fields.
inline constexpr DWORD kMaxLocales = 64;
inline constexpr DWORD kMaxFonts = 128;

} // namespace MCStoredData
