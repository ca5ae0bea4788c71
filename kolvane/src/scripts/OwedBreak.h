#pragma once

// A break opportunity (after a space or a hyphen, before or after an ideograph) is a place
// to end a line only where it parts no extended grapheme cluster: a mark, a spacing mark, a
// variation selector, the zero-width joiner or a skin tone after a space joins the space,
// and a prefixed number sign joins what follows it. Whether an opportunity at the end of
// the text taken so far holds is known only once the next character is, a pair's two units
// both: the import targets owe the break until then, keeping the text pending, and place it
// there only once what follows shows the break holds.
//
// The cluster rules decide such a bound from the character before it and the one after it
// alone: what they read further back (regional indicators counted in pairs, an emoji
// sequence, a conjunct) never ends with a character that allows a break after it, nor goes
// on with one that allows a break before it. So each answer reads a few units, whatever
// the length of the pending text.
//
// The pending text is given as its length and unitAt(i), the unit at i, a control or an
// item read as CClusterBounds::kControlUnit.

#include "tavrel/ClusterBounds.h"

namespace owed_break {

inline bool IsHighSurrogate(WCHAR unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(WCHAR unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether a cut at at, before the units after[0, count) (the next code point, whole or a
// lone unit), parts no cluster of the pending text read up to at.
template <class UnitAt> bool Holds(int at, UnitAt unitAt, const WCHAR* after, int count) {
    if (at <= 0)
        return true;
    // Most characters join nothing: a cut between two of them holds without reading.
    char32_t last = unitAt(at - 1);
    if (at >= 2 && IsLowSurrogate(static_cast<WCHAR>(last)) && IsHighSurrogate(unitAt(at - 2)))
        last = 0x10000 + ((unitAt(at - 2) - 0xD800u) << 10) + (last - 0xDC00u);
    if (count > 0) {
        char32_t next = after[0];
        if (count >= 2 && IsHighSurrogate(after[0]) && IsLowSurrogate(after[1]))
            next = 0x10000 + ((after[0] - 0xD800u) << 10) + (after[1] - 0xDC00u);
        if (CClusterBounds::AlwaysParts(last, next))
            return true;
    }
    WCHAR window[4];
    int n = 0;
    if (at >= 2 && IsLowSurrogate(unitAt(at - 1)) && IsHighSurrogate(unitAt(at - 2)))
        window[n++] = unitAt(at - 2);
    window[n++] = unitAt(at - 1);
    const int before = n;
    for (int i = 0; i < count && i < 2; ++i)
        window[n++] = after[i];
    CClusterBounds bounds;
    bounds.Read(window, n);
    return bounds.IsBound(before);
}

// Where the pending text owes a break: after a unit that allowsBreakAfter answers for at
// its end, or before a high surrogate that follows one (its low half still to come); -1
// for none.
template <class UnitAt, class AllowsBreakAfter>
int Owed(int length, UnitAt unitAt, AllowsBreakAfter allowsBreakAfter) {
    int at = length;
    if (at > 0 && IsHighSurrogate(unitAt(at - 1)))
        --at;
    return at > 0 && allowsBreakAfter(unitAt(at - 1)) ? at : -1;
}

// Where the pending text is placed before next (a unit; kControlUnit for anything but a
// character) joins it: at the break it owes, unless next joins the character before it
// into one cluster; -1 for nothing to place yet, next being the high half of a pair right
// after the break among it (its low half decides).
template <class UnitAt, class AllowsBreakAfter>
int TakenBefore(int length, UnitAt unitAt, AllowsBreakAfter allowsBreakAfter, WCHAR next) {
    const int at = Owed(length, unitAt, allowsBreakAfter);
    if (at < 0)
        return -1;
    if (at == length && IsHighSurrogate(next))
        return -1;
    WCHAR after[2] = {0, 0};
    int count = 0;
    if (at < length)
        after[count++] = unitAt(at); // the high half held
    after[count++] = next;
    return Holds(at, unitAt, after, count) ? at : -1;
}

} // namespace owed_break
