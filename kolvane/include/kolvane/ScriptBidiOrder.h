#pragma once

// Bidirectional ordering of one line of text items for display. The classes are those of
// the character table (0 L, 1 R, 2 EN, 3 ES, 4 ET, 5 AN, 6 CS, 7 B, 9 WS, 10 ON, -1 none),
// taken from each item's code. A string item starting U+F321 is a direction item: its
// second unit is the new embedding level (relative to the base level) plus 1, its third
// the new override plus 1 (0 none, 1 left-to-right, other right-to-left); one with fewer
// than three units changes nothing. The direction state carries the level and override
// from line to line.

#include "platform/Collections.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCItem.h"
#include "tavrel/UnicodeCharTypes.h"

inline constexpr WCHAR SCRIPT_DIRECTION_ITEM = 0xF321;

// Whether an item of the code (a string item when isString) may make the ordering move or
// mirror a line around it: a direction item, or a character the ordering gives a
// right-to-left or Arabic-number class (BidiCharacterClass). A character past U+FFFF is told
// by its low unit, after its high one (before: the code of the item before, 0 for none); its
// high unit, like a surrogate without its partner, is an other neutral, which does not. A
// line without one, starting on an even level without an override, is left in logical order.
KOLVANE_API bool ReordersLine(WCHAR code, bool isString, WCHAR before = 0);
// The same for a character of the class BidiCharacterClass gives it, where the caller has it.
inline bool ReordersLineByClass(int type) {
    return type == CUnicodeCharTypes::bidiR || type == CUnicodeCharTypes::bidiAN;
}

// Puts items into visual order: afterwards order[k] is the logical index of the item at k
// and types[k] its resolved class. The direction state is read at the start and holds the
// state after the line. No items: nothing changes.
KOLVANE_API void ResolveBidiOrder(CArray<CMCItem, CMCItem&>& items, CArray<int, int>& order,
                                  __mc_direction_state& direction, CArray<int, int>& types,
                                  int baseLevel);

// Reverses positions first to last (inclusive) of the three arrays together; positions
// outside any of them are left alone.
KOLVANE_API void ReverseBidiRun(CArray<CMCItem, CMCItem&>& items, CArray<int, int>& order,
                                CArray<int, int>& types, int first, int last);

// The direction (0 or 1) a neutral at position takes: the strong direction before it
// (R and AN right-to-left) when what follows agrees, the direction of level otherwise;
// at the end of the line, the direction before it.
KOLVANE_API int ResolveNeutralDirection(int position, const CArray<int, int>& types, int level);

// Swaps a character item's "(" and ")"; any other item is left as it is.
KOLVANE_API void MirrorBracket(CArray<CMCItem, CMCItem&>& items, int position);
