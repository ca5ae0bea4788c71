#include "text/ClusterJoins.h"

#include <bitset>
#include <cstdint>

#include "tavrel/UnicodeCharTypes.h"

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>

namespace {

using Types = CUnicodeCharTypes;

// What a character's cluster break class says: it may continue the cluster before it (a
// mark, a joiner, a spacing mark, jamo, a regional indicator, a line feed), or it may hold
// the character after it in its cluster (a prefix, a joiner, a mark, which may be a linker).
bool Continues(uint32_t breakClass) {
    switch (breakClass) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_PREPEND:
            return false;
        default:
            return true;
    }
}

bool Holds(uint32_t breakClass) {
    return breakClass == U_GCB_PREPEND || breakClass == U_GCB_ZWJ || breakClass == U_GCB_EXTEND;
}

// The Unicode data's cluster break classes: a map for any character, and for the basic
// plane the two answers a bit each, read once from the map's ranges.
struct BreakClasses {
    const UCPMap* map = nullptr;
    std::bitset<0x10000> continues;
    std::bitset<0x10000> holds;

    BreakClasses() {
        UErrorCode status = U_ZERO_ERROR;
        map = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
        if (U_FAILURE(status))
            map = nullptr;
        for (UChar32 start = 0; start < 0x10000;) {
            uint32_t value =
                static_cast<uint32_t>(U_GCB_EXTEND); // without the data, anything may join
            UChar32 end = 0xFFFF;
            if (map != nullptr)
                end = ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
            if (end < start)
                break;
            for (UChar32 c = start; c <= end && c < 0x10000; ++c) {
                continues[static_cast<size_t>(c)] = Continues(value);
                holds[static_cast<size_t>(c)] = Holds(value);
            }
            start = end + 1;
        }
    }

    uint32_t Of(char32_t c) const {
        return map != nullptr ? ucpmap_get(map, static_cast<UChar32>(c))
                              : static_cast<uint32_t>(U_GCB_EXTEND);
    }
};

const BreakClasses& Classes() {
    static const BreakClasses classes;
    return classes;
}

} // namespace

bool MayContinueCluster(const WCHAR* text, size_t n, size_t i) {
    const WCHAR unit = text[i];
    const WCHAR before = text[i - 1];
    // Below U+0300 only a line feed after a carriage return joins anything.
    if (unit < 0x0300 && before < 0x0300)
        return unit == u'\n' && before == u'\r';
    if (Types::IsSurrogatePair(before, unit))
        return true;
    const BreakClasses& classes = Classes();
    if (Types::IsHighSurrogate(unit) && i + 1 < n && Types::IsLowSurrogate(text[i + 1])) {
        if (Continues(classes.Of(0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u))))
            return true;
    } else if (classes.continues[unit]) {
        return true;
    }
    if (i >= 2 && Types::IsSurrogatePair(text[i - 2], before))
        return Holds(classes.Of(0x10000 + ((text[i - 2] - 0xD800u) << 10) + (before - 0xDC00u)));
    return classes.holds[before];
}

bool MayHoldCluster(const WCHAR* text, size_t n, size_t from, size_t to) {
    for (size_t i = from > 0 ? from : 1; i < to; ++i)
        if (MayContinueCluster(text, n, i))
            return true;
    return false;
}
