#pragma once

// The break opportunities of the character classes, looked up in a table for the first 256
// units, where nearly every character of a line lies; the class lists for the others.

#include "kolvane/MCCharClasses.h"

namespace mcbreak {

struct Table {
    bool after[256];
    bool before[256];
    Table() {
        for (int c = 0; c < 256; ++c) {
            after[c] = mcchAllowBreakAfter(static_cast<WCHAR>(c)) != 0;
            before[c] = mcchAllowBreakBefore(static_cast<WCHAR>(c)) != 0;
        }
    }
};

// Made as the library loads: asked once a character or more, without a guard each time.
inline const Table kOpportunities;

inline bool AllowBreakAfter(WCHAR ch) {
    return ch < 256 ? kOpportunities.after[ch] : mcchAllowBreakAfter(ch) != 0;
}

inline bool AllowBreakBefore(WCHAR ch) {
    return ch < 256 ? kOpportunities.before[ch] : mcchAllowBreakBefore(ch) != 0;
}

} // namespace mcbreak
