/*
 * Sorts characters into four kinds by their grapheme cluster break property and tells from the
 * kinds where a cluster may go on. The constructor packs the kinds of the basic plane into a
 * two-bit table; code points past it are asked of ICU each time. PlainRunEnd skips runs in which
 * the rules always cut, and MayHold walks a text with it, testing the units between such runs one
 * by one.
 */
#include "text/ClusterJoins.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
#include <unicode/utf16.h>

namespace {

using eKind = CClusterJoins::eKind;

eKind KindByValue(UChar32 c, int32_t breakClass) {
    switch (breakClass) {
        case U_GCB_OTHER:
            return eKind::Plain;
        case U_GCB_CONTROL:
        case U_GCB_LF:
            return eKind::Control;
        case U_GCB_CR:
            return c == u'\r' ? eKind::CR : eKind::Joining;
        default:
            return eKind::Joining;
    }
}

} // namespace

const CClusterJoins CClusterJoins::kTable;

CClusterJoins::CClusterJoins() {
    // The ranges of the property's map, a range of one class at a time.
    UErrorCode status = U_ZERO_ERROR;
    const UCPMap* map = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
    for (UChar32 start = 0; start <= 0xFFFF;) {
        uint32_t value = 0;
        const UChar32 end = U_SUCCESS(status) ? ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0,
                                                                nullptr, nullptr, &value)
                                              : start;
        // Without the map (or past its ranges) each character is asked on its own.
        const bool ranged = U_SUCCESS(status) && end >= start;
        const UChar32 last = ranged ? std::min(end, UChar32{0xFFFF}) : start;
        for (UChar32 c = start; c <= last; ++c) {
            const eKind kind = ranged ? KindByValue(c, static_cast<int32_t>(value))
                                      : KindByData(static_cast<char32_t>(c));
            // Word c / 32, bit pair c % 32: U+0301 goes into word 24, bits 2 and 3. The words
            // start at zero and each character is visited once, so OR is enough.
            m_bits[static_cast<size_t>(c) >> 5] |= static_cast<std::uint64_t>(kind)
                                                   << ((c & 31) * 2);
        }
        start = last + 1;
    }
}

eKind CClusterJoins::KindByData(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return KindByValue(code, u_getIntPropertyValue(code, UCHAR_GRAPHEME_CLUSTER_BREAK));
}

int CClusterJoins::PlainUnits(const WCHAR* units, int length) {
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    int n = 0;
    for (; n + 8 <= length; n += 8) {
        Lanes lanes;
        std::memcpy(&lanes, units + n, sizeof lanes);
        const auto plain = (lanes < std::uint16_t{0x0300}) & (lanes != std::uint16_t{u'\r'});
        std::uint64_t halves[2];
        std::memcpy(halves, &plain, sizeof halves);
        // A lane that passes is all ones, so both halves are all ones only when all eight units
        // pass. A mixed block is left whole to the unit look-ups in PlainRunEnd.
        if ((halves[0] & halves[1]) != ~std::uint64_t{0})
            break;
    }
    return n;
}

bool CClusterJoins::WithSurrogates(const WCHAR* text, size_t n, size_t i) {
    const WCHAR unit = text[i];
    const WCHAR before = text[i - 1];
    if (U16_IS_LEAD(before) && U16_IS_TRAIL(unit))
        return true; // a pair's units
    // Both sides are widened to whole code points before their kinds are compared; an unpaired
    // half stands as itself.
    char32_t after = unit;
    if (U16_IS_LEAD(unit) && i + 1 < n && U16_IS_TRAIL(text[i + 1]))
        after = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, text[i + 1]));
    char32_t first = before;
    if (U16_IS_TRAIL(before) && i >= 2 && U16_IS_LEAD(text[i - 2]))
        first = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(text[i - 2], before));
    return !CertainCut(KindOf(first), KindOf(after), after);
}

size_t CClusterJoins::PlainRunEnd(const WCHAR* units, size_t from, size_t to) {
    size_t end = from + static_cast<size_t>(PlainUnits(units + from, static_cast<int>(to - from)));
    while (end < to && !IsSurrogate(units[end]) && CClusterBounds::PlainOrControl(units[end]))
        ++end;
    return end;
}

bool CClusterJoins::MayHold(const WCHAR* text, size_t n, size_t from, size_t to) {
    // Unit 0 has no unit before it to continue, and the loop reads text[i - 1].
    size_t i = std::max<size_t>(from, 1);
    while (i < to) {
        // After a plain character or a control, the rules cut before each of a run of them.
        if (!IsSurrogate(text[i - 1]) && CClusterBounds::PlainOrControl(text[i - 1])) {
            i = PlainRunEnd(text, i, to);
            if (i >= to)
                break;
        }
        if (MayContinue(text, n, i))
            return true;
        ++i;
    }
    return false;
}
