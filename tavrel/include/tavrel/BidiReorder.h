#pragma once

// The system's bidirectional reordering of one line of logical text for display. It knows
// no explicit embeddings or overrides (those characters are neutrals), mirrors nothing
// (BidiMirror gives the mirror a caller shows at an odd level) and gives trailing white space no
// treatment of its own. Classes are the codes of the character table (CUnicodeCharTypes): 0 L, 1 R,
// 2 EN, 3 ES, 4 ET, 5 AN, 6 CS, 7 B, 8 S, 9 WS, 10 ON, -1 for a character without data. A
// character the table has no class for (one added to Unicode since the table was made, or one
// past U+FFFF, both its units alike) takes its class, in those codes, from the Unicode data; a
// non-spacing mark of those takes the class of the character it is on. An unassigned or
// private-use character of the basic plane is without data (-1). A surrogate without its
// partner is ON. Every unit of a grapheme cluster ends on the level and class of the cluster's
// first unit (a mark, selector or joiner never opens a run of its own), and a cluster shows in
// display order as one character: its units side by side, in reading order.

#include <vector>

#include "platform/Types.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/Export.h"

struct TAVREL_API BidiReordering {
    // In display order: the characters, their resolved classes, and for each the index of
    // the logical character it came from.
    std::vector<WCHAR> text;
    std::vector<int> classes;
    std::vector<int> indexMap;
    // The resolved embedding level of each logical position.
    std::vector<BYTE> levels;
    // The paragraph's base level: 1 when the first letter (L or R) is right-to-left.
    int baseLevel = 0;
    // Working space.
    std::vector<int> following;
    std::vector<int> initial;
    std::vector<WCHAR> clusterText;
    CClusterBounds clusters;
    // With line rules: the level and override in force after the last character, and the
    // logical positions of the other neutrals that took R from a neighbour (to be mirrored).
    int endLevel = 0;
    int endOverride = 0;
    std::vector<int> neighbourR;
};

// A place in the line where the running level and override change. The character there
// keeps its table class and the level before the change, and no rule touches it. A level
// below 0 marks a place that changes nothing.
struct BidiDirectionChange {
    int position = 0;
    int level = 0; // absolute, kept within 0 to 125
    int override = 0;
};

// The rules of a line of script items, where they differ from the plain text ones.
struct BidiLineRules {
    // Ascending positions; directionOverride of the call is the override at the start.
    const BidiDirectionChange* changes = nullptr;
    size_t changeCount = 0;
    // A neutral with nothing strong after it takes the direction before it.
    bool endTakesPrevious = false;
    // An other-neutral looks first at its neighbours' table classes, and reports in
    // neighbourR when that gives it R.
    bool neutralsFromNeighbours = false;
    // The caller needs no characters in display order: text is left empty.
    bool withoutText = false;
};

// Reorders length units of text (length < 0: up to the zero) into result, whose buffers
// are reused from call to call. The base level is found from the first letter when
// baseLevel is negative, else given (kept within 0 to 125). A non-zero directionOverride
// makes every character L (1) or R (any other value) and skips the number and neutral
// rules; the levels and reversals are the same. Line rules (may be null) turn on the
// script line's differences; with them the override applies character by character.
TAVREL_API void BidiReorder(const WCHAR* text, int length, BidiReordering& result,
                            int baseLevel = -1, int directionOverride = 0,
                            const BidiLineRules* lineRules = nullptr);

// The class the reordering gives the character c (a code point), in the table's codes:
// the table's, else from the Unicode data (-1 for an unassigned or private-use character of
// the basic plane). A non-spacing mark the table lacks takes before, the class of the
// character it is on (an other neutral when before is -2, at the start). A surrogate code
// point is no character: ON.
TAVREL_API int BidiCharacterClass(char32_t c, int before = -2);

// The class the reordering reads for unit i of length units of text, given the class it
// read for the unit before (-2 for none): BidiCharacterClass's for the unit's character (both
// units of a character past U+FFFF alike); a surrogate without its partner is ON.
TAVREL_API int BidiUnitClass(const WCHAR* text, int length, int i, int before = -2);

// The character a right-to-left (odd) level shows for ch: the other of its pair for the
// brackets, comparison signs and quotation marks that have a mirror image, else ch itself.
TAVREL_API WCHAR BidiMirror(WCHAR ch);

// Bounds the pieces a reordering shows without making it. Each unit of text has a key
// (breakKey: the unit belongs to no piece and ends the one before it); a piece is a
// stretch of units of one key, one after the other in display order. For every prefix of
// m units (0 <= m <= length), most[m] is at least the count of pieces in BidiReorder's
// display order of that prefix, whatever its base level, with no override and no places
// of change, with or without the line rules' endTakesPrevious and neutralsFromNeighbours.
// One pass over the text, from its classes alone.
TAVREL_API void BidiMostPieces(const WCHAR* text, const DWORD* keys, int length, DWORD breakKey,
                               std::vector<long long>& most);
