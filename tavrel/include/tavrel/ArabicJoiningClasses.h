#pragma once

// The joining classes of the Arabic block (U+0600-U+06FF) and of its private-use copy at
// U+E300-U+E3FF, which the Indic Urdu keyboard's codes occupy. Each row of a block has a
// joining type and an isolated form; the final, initial and medial forms of a letter with
// a presentation form follow it (+1, +2, +3), as the presentation-form blocks lay them
// out. Characters without a row, and every character outside the block, are non-joining
// and drawn as themselves; U+200D outside the block is join-causing.

#include "platform/Types.h"
#include "tavrel/Export.h"

// Stateless: every operation is static.
class TAVREL_API CArabicJoiningClasses {
public:
    // Joining types, as GetJoiningType reports them (both classes).
    enum {
        joinRight = 0,      // joins only to its right neighbour
        joinLeft = 1,       // joins only to its left neighbour (no row has it)
        joinDual = 2,       // joins on both sides
        joinCausing = 3,    // tatweel, U+200D
        joinNone = 4,       // non-joining
        joinTransparent = 5 // vowel marks: skipped when neighbours are looked for
    };

    static int GetJoiningType(WCHAR ch);
    static WCHAR NominalForm(WCHAR ch);
    static WCHAR RightForm(WCHAR ch);  // final form
    static WCHAR LeftForm(WCHAR ch);   // initial form
    static WCHAR MedialForm(WCHAR ch); // medial form

    static int IsRightJoining(WCHAR ch);
    static int IsLeftJoining(WCHAR ch);
    static int IsDualJoining(WCHAR ch);
    static int IsJoinCausing(WCHAR ch); // types 0 to 3
    static int IsNonJoining(WCHAR ch);
    static int IsTransparent(WCHAR ch); // type 5, and "~"
    static int IsRightJoinCausing(WCHAR ch);
    static int IsLeftJoinCausing(WCHAR ch);
};

// The same rows for U+E300-U+E3FF: U+E3xx answers as U+06xx, except that a character
// drawn as itself stays U+E3xx. Nothing in the system joins these codes (glyph conversion
// passes them through); hosts may ask.
class TAVREL_API CUrduIndicJoiningClasses {
public:
    static int GetJoiningType(WCHAR ch);
    static WCHAR NominalForm(WCHAR ch);
    static WCHAR RightForm(WCHAR ch);
    static WCHAR LeftForm(WCHAR ch);
    static WCHAR MedialForm(WCHAR ch);

    static int IsRightJoining(WCHAR ch);
    static int IsLeftJoining(WCHAR ch);
    static int IsDualJoining(WCHAR ch);
    static int IsJoinCausing(WCHAR ch);
    static int IsNonJoining(WCHAR ch);
    static int IsTransparent(WCHAR ch);
    static int IsRightJoinCausing(WCHAR ch);
    static int IsLeftJoinCausing(WCHAR ch);
};
