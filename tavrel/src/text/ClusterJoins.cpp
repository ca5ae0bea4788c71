#include "text/ClusterJoins.h"

#include <cstdint>

#include "tavrel/UnicodeCharTypes.h"

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>

namespace {

using Types = CUnicodeCharTypes;

// Of a cluster break class: whether a character of it may continue the cluster before it, and
// whether one may hold the character after it in its cluster.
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

// Without the data, anything may join.
constexpr auto kUnknown = static_cast<uint32_t>(U_GCB_EXTEND);

} // namespace

const CClusterJoins& CClusterJoins::Get() {
    static const CClusterJoins joins;
    return joins;
}

CClusterJoins::CClusterJoins() {
    UErrorCode status = U_ZERO_ERROR;
    m_map = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
    if (U_FAILURE(status))
        m_map = nullptr;
    // The basic plane a range of one class at a time.
    for (UChar32 start = 0; start < 0x10000;) {
        uint32_t value = kUnknown;
        UChar32 end = 0xFFFF;
        if (m_map != nullptr)
            end = ucpmap_getRange(m_map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
        if (end < start)
            break;
        for (UChar32 c = start; c <= end && c < 0x10000; ++c) {
            m_continues[static_cast<size_t>(c)] = Continues(value);
            m_holds[static_cast<size_t>(c)] = Holds(value);
        }
        start = end + 1;
    }
}

uint32_t CClusterJoins::ClassOf(char32_t c) const {
    return m_map != nullptr ? ucpmap_get(m_map, static_cast<UChar32>(c)) : kUnknown;
}

bool CClusterJoins::WithSurrogates(const WCHAR* text, size_t n, size_t i) const {
    const WCHAR unit = text[i];
    const WCHAR before = text[i - 1];
    if (Types::IsSurrogatePair(before, unit))
        return true;
    if (Types::IsHighSurrogate(unit) && i + 1 < n && Types::IsLowSurrogate(text[i + 1])) {
        if (Continues(ClassOf(0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u))))
            return true;
    } else if (m_continues[unit]) {
        return true;
    }
    if (i >= 2 && Types::IsSurrogatePair(text[i - 2], before))
        return Holds(ClassOf(0x10000 + ((text[i - 2] - 0xD800u) << 10) + (before - 0xDC00u)));
    return m_holds[before];
}
