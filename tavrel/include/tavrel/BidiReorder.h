#pragma once

// The system's bidirectional reordering of one line of logical text for display. It knows
// no explicit embeddings or overrides (those characters are neutrals), mirrors nothing
// and gives trailing white space no treatment of its own. Classes are the codes of the
// character table (CUnicodeCharTypes): 0 L, 1 R, 2 EN, 3 ES, 4 ET, 5 AN, 6 CS, 7 B, 8 S,
// 9 WS, 10 ON, -1 for a character without data.

#include <vector>

#include "platform/Types.h"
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
};

// Reorders length units of text (length < 0: up to the zero) into result, whose buffers
// are reused from call to call. The base level is found from the first letter when
// baseLevel is negative, else given (kept within 0 to 125). A non-zero directionOverride
// makes every character L (1) or R (any other value) and skips the number and neutral
// rules; the levels and reversals are the same.
TAVREL_API void BidiReorder(const WCHAR* text, int length, BidiReordering& result,
                            int baseLevel = -1, int directionOverride = 0);
