#pragma once

// Where text may be cut into lines: only between extended grapheme clusters, what a reader
// takes for one character (a letter with its marks, an emoji with its modifiers or a
// family joined by zero-width joiners, a flag's two regional indicators, a Hangul syllable
// of jamo, a character past U+FFFF). Every line cut of the libraries asks this one rule;
// a caret step, which may stop between the characters of a cluster, asks
// CUnicodeCharTypes::IsSurrogatePair instead.
//
// A text is read once, in one pass; the answers then cost a binary search each among the
// clusters of more than one unit, so a caller that tries many cuts on one run reads the
// run once, not once a cut. Most text holds no character that may join another into a
// cluster: the pass reads such stretches a table look-up a character, and hands the break
// iterator only the stretches around the characters that may.
//
// Use:
//     CClusterBounds bounds;
//     bounds.Read(text, length);
//     int end = bounds.BoundAtOrBefore(from + count);
//     if (end <= from)
//         end = bounds.BoundAfter(from); // a cluster wider than the line stays whole

#include <cstdint>
#include <vector>

#include "platform/Types.h"
#include "tavrel/Export.h"

class TAVREL_API CClusterBounds {
public:
    // A unit the caller's text uses for something other than a character (a format code, an
    // embedded object): read it as this, so that no cluster reaches across it.
    static constexpr WCHAR kControlUnit = 0x0001;

    // Reads length units of text; units for which isControl answers true are read as
    // kControlUnit. A null text or a length below 1 reads as empty.
    void Read(const WCHAR* text, int length, bool (*isControl)(WCHAR) = nullptr);

    int GetLength() const { return m_length; }
    // Whether a cut at pos (between units pos - 1 and pos) parts no cluster; the start and
    // the end are bounds, positions outside [0, length] are not.
    bool IsBound(int pos) const {
        return pos >= 0 && pos <= m_length && (m_joined.empty() || Around(pos) == nullptr);
    }
    // The last bound at or before pos (0 for pos below 0, the length past it).
    int BoundAtOrBefore(int pos) const {
        if (pos <= 0)
            return 0;
        if (pos >= m_length)
            return m_length;
        const sJoined* around = m_joined.empty() ? nullptr : Around(pos);
        return around != nullptr ? around->start : pos;
    }
    // The first bound after pos (the length when none is).
    int BoundAfter(int pos) const {
        if (pos < 0)
            return 0;
        if (pos + 1 >= m_length)
            return m_length;
        const sJoined* around = m_joined.empty() ? nullptr : Around(pos + 1);
        return around != nullptr ? around->end : pos + 1;
    }

    // Whether the cluster rules part two characters whatever stands around them (each a
    // code point, a lone surrogate as itself): where they do, a cut between them holds
    // without reading further.
    static bool AlwaysParts(char32_t before, char32_t after) {
        // Below U+0300 only CR and LF stay together.
        if (before < 0x0300 && after < 0x0300)
            return before != u'\r' || after != u'\n';
        // Nor may a plain character or a control of the basic plane join another.
        if (before <= 0xFFFF && after <= 0xFFFF && PlainOrControl(static_cast<WCHAR>(before)) &&
            PlainOrControl(static_cast<WCHAR>(after)))
            return true;
        return AlwaysPartsByTable(before, after);
    }

    // The work of this thread's reads, for tests that pin what finding clusters costs: the
    // units read, and those of them handed to the break iterator.
    static long long GetUnitsRead();
    static long long GetUnitsIterated();

private:
    static bool AlwaysPartsByTable(char32_t before, char32_t after);
    // Of a unit of the basic plane: whether it is of no class the cluster rules join, or a
    // control. Read from the cluster table, a bit pair a unit (the pair's high bit clear).
    static bool PlainOrControl(WCHAR c) { return (s_kinds[c >> 5] >> ((c & 31) * 2) & 2) == 0; }
    static const std::uint64_t* const s_kinds;
    friend class CClusterJoins;

    struct sJoined {
        int start;
        int end;
    };
    // The cluster that pos lies inside (between its first and its last unit), if any.
    const sJoined* Around(int pos) const;
    // Reads [from, to) of the units with the break iterator, a stretch that starts and
    // ends at bounds.
    void ReadWithIterator(const WCHAR* units, int from, int to);
    void Join(int start, int end);

    std::vector<sJoined> m_joined; // the clusters of more than one unit, ascending
    int m_length = 0;
};
