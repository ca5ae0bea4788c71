#pragma once

// Where text may be cut into lines: only between extended grapheme clusters, what a reader
// takes for one character (a letter with its marks, an emoji with its modifiers or a
// family joined by zero-width joiners, a flag's two regional indicators, a Hangul syllable
// of jamo, a character past U+FFFF). Every line cut of the libraries asks this one rule;
// a caret step, which may stop between the characters of a cluster, asks
// CUnicodeCharTypes::IsSurrogatePair instead.
//
// A text is read once, in one pass; the answers then cost a binary search each, so a
// caller that tries many cuts on one run reads the run once, not once a cut.
//
// Use:
//     CClusterBounds bounds;
//     bounds.Read(text, length);
//     int end = bounds.BoundAtOrBefore(from + count);
//     if (end <= from)
//         end = bounds.BoundAfter(from); // a cluster wider than the line stays whole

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
    bool IsBound(int pos) const;
    // The last bound at or before pos (0 for pos below 0, the length past it).
    int BoundAtOrBefore(int pos) const;
    // The first bound after pos (the length when none is).
    int BoundAfter(int pos) const;

private:
    std::vector<int> m_bounds{0}; // ascending, from 0 to the length
    int m_length = 0;
};
