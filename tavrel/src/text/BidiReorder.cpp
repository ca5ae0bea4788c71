#include "tavrel/BidiReorder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tavrel/ClusterBounds.h"
#include "tavrel/UnicodeCharTypes.h"
#include "text/ClusterJoins.h"

#include <unicode/uchar.h>

namespace {

using Types = CUnicodeCharTypes;
constexpr int kNone = -2; // no side found

// The class the Unicode data gives c, in the table's codes: Arabic letters are R as Hebrew
// ones are, and the boundary neutrals are other neutrals. A non-spacing mark goes with the
// character it is on: it takes that one's class (before), or is an other neutral at the
// start.
int UnicodeClass(char32_t c, int before) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_LEFT_TO_RIGHT:
            return Types::bidiL;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return Types::bidiR;
        case U_EUROPEAN_NUMBER:
            return Types::bidiEN;
        case U_EUROPEAN_NUMBER_SEPARATOR:
            return Types::bidiES;
        case U_EUROPEAN_NUMBER_TERMINATOR:
            return Types::bidiET;
        case U_ARABIC_NUMBER:
            return Types::bidiAN;
        case U_COMMON_NUMBER_SEPARATOR:
            return Types::bidiCS;
        case U_BLOCK_SEPARATOR:
            return Types::bidiB;
        case U_SEGMENT_SEPARATOR:
            return Types::bidiS;
        case U_WHITE_SPACE_NEUTRAL:
            return Types::bidiWS;
        case U_DIR_NON_SPACING_MARK:
            return before == kNone ? Types::bidiON : before;
        default:
            return Types::bidiON;
    }
}

// The class of every character of the basic plane: the table's where it has one (its
// classes are the ones script lines were always ordered by); else, for a character added to
// Unicode since the table was made (Thaana, Syriac, the keycap mark, the variation
// selectors...), the Unicode data's. An unassigned or private-use character has no class
// there either: it stays without one (-1), keeping the level it is on. Read as the library
// loads: lines often hold characters the table lacks (joiners, selectors, spaces of no
// width), which would otherwise ask the data each time one is looked at.
class CBasicPlaneClasses {
public:
    CBasicPlaneClasses() {
        for (size_t c = 0; c < m_classes.size(); ++c)
            m_classes[c] = static_cast<int8_t>(Read(static_cast<WCHAR>(c)));
    }
    int Get(WCHAR ch, int before) const {
        const int type = m_classes[ch];
        return type != kMarkOfTheData ? type : before == kNone ? Types::bidiON : before;
    }

private:
    // A mark the data gives: the class of the character it is on.
    static constexpr int kMarkOfTheData = -5;
    static int Read(WCHAR ch) {
        const int type = Types::GetBiDirectionalType(ch);
        if (type >= 0)
            return type;
        const int8_t category = u_charType(ch);
        if (category == U_UNASSIGNED || category == U_PRIVATE_USE_CHAR)
            return type;
        return u_charDirection(ch) == U_DIR_NON_SPACING_MARK ? kMarkOfTheData
                                                             : UnicodeClass(ch, kNone);
    }
    std::array<int8_t, 0x10000> m_classes{};
};

const CBasicPlaneClasses kBasicPlane;

int TableClass(WCHAR ch, int before) {
    return kBasicPlane.Get(ch, before);
}

// The class of unit i of the text, given the class of the unit before it (kNone for the
// first): TableClass's, except that both units of a character past U+FFFF take that
// character's class, and a surrogate without its partner, which is no character, is an
// other neutral.
int UnitClass(const WCHAR* text, size_t n, size_t i, int before) {
    const WCHAR unit = text[i];
    if (Types::IsHighSurrogate(unit)) {
        if (i + 1 < n && Types::IsLowSurrogate(text[i + 1]))
            return UnicodeClass(0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u),
                                before);
        return Types::bidiON;
    }
    if (Types::IsLowSurrogate(unit))
        return i > 0 && Types::IsHighSurrogate(text[i - 1]) ? before : Types::bidiON;
    return TableClass(unit, before);
}

// Reads the clusters of the text into result's working space, the places of change read as
// controls (no rule touches them, so no cluster reaches across one).
const CClusterBounds& ReadClusters(const WCHAR* text, size_t n, const BidiLineRules* rules,
                                   BidiReordering& result) {
    const WCHAR* units = text;
    if (rules != nullptr && rules->changeCount > 0) {
        result.clusterText.assign(text, text + n);
        for (size_t k = 0; k < rules->changeCount; ++k) {
            const long position = rules->changes[k].position;
            if (position >= 0 && static_cast<size_t>(position) < n)
                result.clusterText[static_cast<size_t>(position)] = CClusterBounds::kControlUnit;
        }
        units = result.clusterText.data();
    }
    result.clusters.Read(units, static_cast<int>(n));
    return result.clusters;
}

// Whether the clusters must be read to be kept whole: a unit may continue a cluster where
// the level changes (the cluster would be parted) or on an odd level (where the reversal
// turns the cluster round). Most lines hold no such unit, and the units are looked at only
// there.
bool ClustersMatter(const WCHAR* text, size_t n, const BYTE* levels) {
    if (!CClusterJoins::MayHold(text, n, 1, n))
        return false;
    for (size_t i = 1; i < n; ++i)
        if ((levels[i] != levels[i - 1] || (levels[i] & 1) != 0) &&
            CClusterJoins::MayContinue(text, n, i))
            return true;
    return false;
}

// Every unit of a grapheme cluster takes the level and the class of the cluster's first
// unit, so that no reversal or run parts a character from its marks, selectors and joined
// parts.
void KeepClustersOnOneLevel(const CClusterBounds& clusters, size_t n, BidiReordering& result) {
    BYTE* levels = result.levels.data();
    int* classes = result.classes.data();
    for (size_t start = 0; start < n;) {
        const auto end = static_cast<size_t>(clusters.BoundAfter(static_cast<int>(start)));
        for (size_t k = start + 1; k < end; ++k) {
            levels[k] = levels[start];
            classes[k] = classes[start];
        }
        start = end;
    }
}

// A reversal shows a cluster's units the wrong way round: they go back in reading order,
// as the one character they are. Each cluster of an odd level shows reversed, its units side
// by side.
void KeepClustersInReadingOrder(const CClusterBounds& clusters, size_t n, BidiReordering& result) {
    int* map = result.indexMap.data();
    int* classes = result.classes.data();
    WCHAR* chars = result.text.size() == n ? result.text.data() : nullptr;
    for (size_t k = 0; k < n;) {
        const int last = map[k];
        const int first = clusters.BoundAtOrBefore(last);
        const auto size = static_cast<size_t>(last - first + 1);
        if (size < 2 || (result.levels[static_cast<size_t>(last)] & 1) == 0) {
            ++k;
            continue;
        }
        std::reverse(map + k, map + k + size);
        std::reverse(classes + k, classes + k + size);
        if (chars != nullptr)
            std::reverse(chars + k, chars + k + size);
        k += size;
    }
}

} // namespace

int BidiCharacterClass(char32_t c, int before) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return Types::bidiON; // a surrogate is no character
    if (c < 0x10000)
        return TableClass(static_cast<WCHAR>(c), before);
    return UnicodeClass(c, before);
}

namespace {

// Every unit's class, as UnitClass gives it, into classes (n entries).
void UnitClasses(const WCHAR* text, size_t n, int* classes) {
    int before = kNone;
    for (size_t i = 0; i < n; ++i)
        before = classes[i] = UnitClass(text, n, i, before);
}

bool IsStrong(int type) {
    return type == Types::bidiL || type == Types::bidiR;
}

// The place of change at position i, if any; the cursor moves past the places before it.
const BidiDirectionChange* ChangeAt(const BidiLineRules* rules, size_t i, size_t& cursor) {
    if (rules == nullptr)
        return nullptr;
    while (cursor < rules->changeCount && rules->changes[cursor].position < static_cast<long>(i))
        ++cursor;
    if (cursor < rules->changeCount && rules->changes[cursor].position == static_cast<long>(i))
        return &rules->changes[cursor++];
    return nullptr;
}

// An other-neutral's class from the classes its neighbours started with (initial), or
// kNone when the neutral rule decides.
int NeighbourClass(const int* initial, size_t n, size_t i) {
    if (n == 1)
        return kNone;
    if (i == 0 || i + 1 == n) {
        int side = initial[i == 0 ? 1 : i - 1];
        return IsStrong(side) ? side : kNone;
    }
    int before = initial[i - 1];
    int after = initial[i + 1];
    if (before == after)
        return before == -1 ? kNone : before;
    if (IsStrong(before) && IsStrong(after))
        return kNone;
    if (IsStrong(before))
        return before;
    return IsStrong(after) ? after : kNone;
}

void ResolveClassesAndLevels(size_t n, int base, int override, const BidiLineRules* rules,
                             BidiReordering& result) {
    int* classes = result.classes.data();
    BYTE* levels = result.levels.data();
    int level = base;
    size_t cursor = 0;
    // First pass: numbers after right-to-left letters become Arabic numbers; separators
    // between two characters of one class take it; terminators next to digits are digits.
    // Neighbours are judged by their table classes: the one before is kept here, the one
    // after is still in classes (this pass changes only positions it has reached).
    int lastStrong = kNone; // the nearest earlier L or R
    int tableBefore = kNone;
    for (size_t i = 0; i < n; ++i) {
        levels[i] = static_cast<BYTE>(level);
        int& type = classes[i];
        const int before = tableBefore;
        tableBefore = type;
        if (const BidiDirectionChange* change = ChangeAt(rules, i, cursor)) {
            if (change->level >= 0) {
                level = std::min(change->level, 125);
                override = change->override;
            }
            continue;
        }
        if (override != 0) {
            type = override == 1 ? Types::bidiL : Types::bidiR;
            lastStrong = type;
            continue;
        }
        if (type == Types::bidiEN) {
            if (lastStrong == Types::bidiR || (lastStrong == kNone && (level & 1) != 0))
                type = Types::bidiAN;
        } else if (type == Types::bidiES || type == Types::bidiCS) {
            if (i == 0 || i + 1 == n) {
                type = Types::bidiON;
            } else {
                type = before == classes[i + 1] && before != -1 ? before : Types::bidiON;
            }
        }
        if (type == Types::bidiET)
            type =
                (i > 0 && before == Types::bidiEN) || (i + 1 < n && classes[i + 1] == Types::bidiEN)
                    ? Types::bidiEN
                    : Types::bidiON;
        if (IsStrong(type))
            lastStrong = type;
    }

    // What each neutral finds after it: the first later L, R, AN or EN as the first pass
    // left them (the second pass changes only positions it has reached).
    std::vector<int>& nextBuffer = result.following;
    nextBuffer.resize(n);
    int following = kNone;
    for (size_t i = n; i-- > 0;) {
        nextBuffer[i] = following;
        int type = classes[i];
        if (IsStrong(type) || type == Types::bidiAN || type == Types::bidiEN)
            following = type;
    }

    // Second pass: neutrals take the direction of their sides, then the levels.
    int previousSide = kNone; // L, or R for R and AN
    lastStrong = kNone;
    result.endLevel = level;
    result.endOverride = override;
    cursor = 0;
    // A run of European digits (with the separators and terminators that joined it) takes
    // one level: what the class before the run says, so a number is never split.
    bool numberAfterL = false;
    for (size_t i = 0; i < n; ++i) {
        if (ChangeAt(rules, i, cursor) != nullptr)
            continue;
        int& type = classes[i];
        bool fromNeighbour = false;
        if (type == Types::bidiON && rules != nullptr && rules->neutralsFromNeighbours) {
            int side = NeighbourClass(result.initial.data(), n, i);
            if (side != kNone) {
                type = side;
                fromNeighbour = true;
                if (side == Types::bidiR)
                    result.neighbourR.push_back(static_cast<int>(i));
            }
        }
        if (!fromNeighbour && (type == Types::bidiWS || type == Types::bidiON)) {
            int nextSide = nextBuffer[i];
            if (nextSide == Types::bidiAN)
                nextSide = Types::bidiR;
            else if (nextSide == Types::bidiEN)
                nextSide = lastStrong; // the letter before that number
            if (nextBuffer[i] == kNone && previousSide != kNone && rules != nullptr &&
                rules->endTakesPrevious)
                type = previousSide;
            else if (previousSide == kNone || nextSide == kNone || previousSide != nextSide)
                type = levels[i] & 1 ? Types::bidiR : Types::bidiL;
            else
                type = previousSide;
        }
        int level = levels[i];
        if ((level & 1) == 0) {
            if (type == Types::bidiR)
                level += 1;
            else if (type == Types::bidiAN)
                level += 2;
            else if (type == Types::bidiEN) {
                if (i == 0 || classes[i - 1] != Types::bidiEN)
                    numberAfterL = i > 0 && classes[i - 1] == Types::bidiL;
                if (!numberAfterL)
                    level += 2;
            }
        } else if (type == Types::bidiL || type == Types::bidiEN || type == Types::bidiAN) {
            level += 1;
        }
        levels[i] = static_cast<BYTE>(level);
        if (type == Types::bidiL)
            previousSide = Types::bidiL;
        else if (type == Types::bidiR || type == Types::bidiAN)
            previousSide = Types::bidiR;
        if (IsStrong(type))
            lastStrong = type;
    }
}

// Reverses every stretch at or above each level, from the highest down to the lowest odd
// one; the levels stay where they are.
void ReverseRuns(BidiReordering& result) {
    const size_t n = result.levels.size();
    const BYTE* levels = result.levels.data();
    int* classes = result.classes.data();
    int highest = 0;
    int lowestOdd = 256;
    for (size_t i = 0; i < n; ++i) {
        highest = std::max<int>(highest, levels[i]);
        if (levels[i] & 1)
            lowestOdd = std::min<int>(lowestOdd, levels[i]);
    }
    if (lowestOdd == 256)
        return;
    WCHAR* chars = result.text.size() == n ? result.text.data() : nullptr;
    int* map = result.indexMap.data();
    for (int level = highest; level >= lowestOdd; --level) {
        size_t i = 0;
        while (i < n) {
            if (levels[i] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < n && levels[end] >= level)
                ++end;
            if (chars != nullptr)
                std::reverse(chars + i, chars + end);
            std::reverse(classes + i, classes + end);
            std::reverse(map + i, map + end);
            i = end;
        }
    }
}

} // namespace

void BidiReorder(const WCHAR* text, int length, BidiReordering& result, int baseLevel,
                 int directionOverride, const BidiLineRules* lineRules) {
    if (length < 0) {
        length = 0;
        while (text && text[length])
            ++length;
    }
    auto n = static_cast<size_t>(std::max(length, 0));
    if (lineRules != nullptr && lineRules->withoutText)
        result.text.clear();
    else
        result.text.assign(text, text + n);
    result.classes.resize(n);
    result.indexMap.resize(n);
    result.levels.resize(n);
    int* classes = result.classes.data();

    UnitClasses(text, n, classes);
    // The neighbour rule reads the classes the first pass changes.
    if (lineRules != nullptr && lineRules->neutralsFromNeighbours)
        result.initial.assign(classes, classes + n);
    int base = -1;
    for (size_t i = 0; i < n; ++i) {
        result.indexMap[i] = static_cast<int>(i);
        if (base < 0 && IsStrong(classes[i]))
            base = classes[i] == Types::bidiR ? 1 : 0;
    }
    base = std::max(base, 0);
    // Levels are bytes: room for the two that numbers may add and the reversal's bounds.
    if (baseLevel >= 0)
        base = std::min(baseLevel, 125);
    result.baseLevel = base;
    result.endLevel = base;
    result.endOverride = directionOverride;
    result.neighbourR.clear();

    if (directionOverride != 0 && lineRules == nullptr) {
        // Every character one way: only the levels of that direction against the base.
        const int forced = directionOverride == 1 ? Types::bidiL : Types::bidiR;
        const bool raise = (forced == Types::bidiR) == ((base & 1) == 0);
        std::fill(classes, classes + n, forced);
        BYTE* levels = result.levels.data();
        std::fill(levels, levels + n, static_cast<BYTE>(base + (raise ? 1 : 0)));
    } else {
        ResolveClassesAndLevels(n, base, directionOverride, lineRules, result);
    }
    const bool clustered = ClustersMatter(text, n, result.levels.data());
    if (clustered)
        KeepClustersOnOneLevel(ReadClusters(text, n, lineRules, result), n, result);
    ReverseRuns(result);
    if (clustered)
        KeepClustersInReadingOrder(result.clusters, n, result);
}

int BidiUnitClass(const WCHAR* text, int length, int i, int before) {
    if (text == nullptr || i < 0 || i >= length)
        return Types::bidiON;
    return UnitClass(text, static_cast<size_t>(length), static_cast<size_t>(i), before);
}

WCHAR BidiMirror(WCHAR ch) {
    // Pairs, each of an opening character and its closing one.
    static constexpr WCHAR kPairs[][2] = {
        {u'(', u')'},     {u'<', u'>'},     {u'[', u']'},     {u'{', u'}'},     {0x00AB, 0x00BB},
        {0x2039, 0x203A}, {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2264, 0x2265},
        {0x2329, 0x232A}, {0x3008, 0x3009}, {0x300A, 0x300B}, {0x300C, 0x300D}, {0x300E, 0x300F},
        {0x3010, 0x3011}, {0xFF08, 0xFF09}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3D}, {0xFF5B, 0xFF5D},
    };
    for (const auto& pair : kPairs) {
        if (ch == pair[0])
            return pair[1];
        if (ch == pair[1])
            return pair[0];
    }
    return ch;
}

// The reversals move each stretch of one level as a whole, so a stretch of units of one
// key and one level shows as one piece: a prefix shows no more pieces than it has such
// stretches. The level is known to stay the same only from a letter to the next of the
// same direction across neutrals that end in that direction: white space, and other
// neutrals, separators and terminators, except one whose two neighbours are of one class
// other than a letter's (the first pass or the neighbour rule then gives it a class of its
// own, which keeps the running level); and from a unit to the next of its grapheme
// cluster, which takes the level of the cluster's first unit. So a letter inside a cluster
// starts no such stretch of letters; one of the stretch's direction, with only such
// neutrals before it, passes the stretch on. Anywhere else, and after a prefix's last letter
// (whose neutrals look past the prefix), the level may change between any two units.
void BidiMostPieces(const WCHAR* text, const DWORD* keys, int length, DWORD breakKey,
                    std::vector<long long>& most) {
    const size_t n = static_cast<size_t>(std::max(length, 0));
    most.assign(n + 1, 0);
    // Until it is filled, most[k] tells whether unit k is a letter (2), whether it shares
    // a level with the unit before (1), and whether it starts a piece whatever its key (4):
    // the first unit of a cluster whose units are of several keys, which shows in reading
    // order whichever way its level runs, and the unit after it.
    constexpr long long kSame = 1, kLetter = 2, kFresh = 4;
    // The clusters, read where one may hold more than a unit: the bound after unit k.
    CClusterBounds clusters;
    const bool read = CClusterJoins::MayHold(text, n, 1, n);
    if (read)
        clusters.Read(text, length);
    size_t nextBound = read ? static_cast<size_t>(clusters.BoundAfter(0)) : 0;
    long long letter = -1; // the last L or R that starts a cluster
    int letterClass = kNone;
    bool clean = true; // only such neutrals since that letter
    int before = kNone;
    int current = n > 0 ? UnitClass(text, n, 0, kNone) : kNone;
    for (size_t k = 0; k < n; ++k) {
        const int after = k + 1 < n ? UnitClass(text, n, k + 1, current) : kNone;
        const bool starts = read && (k == 0 || k == nextBound);
        const bool inside = read && !starts;
        if (read && k == nextBound)
            nextBound = static_cast<size_t>(clusters.BoundAfter(static_cast<int>(k)));
        if (inside)
            most[k] |= kSame;
        if (starts &&
            !std::all_of(keys + k, keys + nextBound, [&](DWORD key) { return key == keys[k]; })) {
            most[k] |= kFresh;
            if (nextBound < n)
                most[nextBound] |= kFresh;
        }
        if (IsStrong(current)) {
            const bool carries = letter >= 0 && current == letterClass && clean;
            if (inside) {
                if (!carries)
                    letter = -1;
            } else {
                if (carries)
                    for (size_t j = static_cast<size_t>(letter) + 1; j <= k; ++j)
                        most[j] |= kSame;
                letter = static_cast<long long>(k);
                letterClass = current;
                clean = true;
            }
            most[k] |= kLetter;
        } else if (current == Types::bidiON || current == Types::bidiES ||
                   current == Types::bidiCS || current == Types::bidiET) {
            if (k == 0 || k + 1 == n || (before == after && !IsStrong(before)))
                clean = false;
        } else if (current != Types::bidiWS) {
            clean = false;
        }
        before = current;
        current = after;
    }
    long long pieces = 0;  // stretch starts among the units so far
    long long units = 0;   // units of a piece so far
    long long settled = 0; // the two up to the last letter
    long long settledUnits = 0;
    long long marks = n > 0 ? most[0] : 0; // of unit k, read before most[k] is filled
    if (n > 0)
        most[0] = 0;
    for (size_t k = 0; k < n; ++k) {
        const long long nextMarks = k + 1 < n ? most[k + 1] : 0;
        if (keys[k] != breakKey) {
            ++units;
            if (k == 0 || keys[k - 1] != keys[k] || !(marks & kSame) || (marks & kFresh))
                ++pieces;
        }
        if (marks & kLetter) {
            settled = pieces;
            settledUnits = units;
        }
        most[k + 1] = settled + (units - settledUnits);
        marks = nextMarks;
    }
}
