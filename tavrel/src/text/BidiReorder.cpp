#include "tavrel/BidiReorder.h"

#include <algorithm>

#include "tavrel/UnicodeCharTypes.h"

namespace {

using Types = CUnicodeCharTypes;
constexpr int kNone = -2; // no side found

int TableClass(WCHAR ch) {
    return Types::GetBiDirectionalType(ch);
}

bool IsStrong(int type) {
    return type == Types::bidiL || type == Types::bidiR;
}

void ResolveClassesAndLevels(const WCHAR* text, size_t n, int base, BidiReordering& result) {
    int* classes = result.classes.data();
    BYTE* levels = result.levels.data();
    // First pass: numbers after right-to-left letters become Arabic numbers; separators
    // between two characters of one class take it; terminators next to digits are digits.
    int lastStrong = kNone; // the nearest earlier L or R
    for (size_t i = 0; i < n; ++i) {
        levels[i] = static_cast<BYTE>(base);
        int& type = classes[i];
        if (type == Types::bidiEN) {
            if (lastStrong == Types::bidiR || (lastStrong == kNone && (base & 1) != 0))
                type = Types::bidiAN;
        } else if (type == Types::bidiES || type == Types::bidiCS) {
            if (i == 0 || i + 1 == n) {
                type = Types::bidiON;
            } else {
                int before = TableClass(text[i - 1]);
                type = before == TableClass(text[i + 1]) && before != -1 ? before : Types::bidiON;
            }
        }
        if (type == Types::bidiET)
            type = (i > 0 && TableClass(text[i - 1]) == Types::bidiEN) ||
                           (i + 1 < n && TableClass(text[i + 1]) == Types::bidiEN)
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
    // A run of European digits (with the separators and terminators that joined it) takes
    // one level: what the class before the run says, so a number is never split.
    bool numberAfterL = false;
    for (size_t i = 0; i < n; ++i) {
        int& type = classes[i];
        if (type == Types::bidiWS || type == Types::bidiON) {
            int nextSide = nextBuffer[i];
            if (nextSide == Types::bidiAN)
                nextSide = Types::bidiR;
            else if (nextSide == Types::bidiEN)
                nextSide = lastStrong; // the letter before that number
            if (previousSide == kNone || nextSide == kNone || previousSide != nextSide)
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
    WCHAR* chars = result.text.data();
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
            std::reverse(chars + i, chars + end);
            std::reverse(classes + i, classes + end);
            std::reverse(map + i, map + end);
            i = end;
        }
    }
}

} // namespace

void BidiReorder(const WCHAR* text, int length, BidiReordering& result, int baseLevel,
                 int directionOverride) {
    if (length < 0) {
        length = 0;
        while (text && text[length])
            ++length;
    }
    auto n = static_cast<size_t>(std::max(length, 0));
    result.text.assign(text, text + n);
    result.classes.resize(n);
    result.indexMap.resize(n);
    result.levels.resize(n);
    int* classes = result.classes.data();

    int base = -1;
    for (size_t i = 0; i < n; ++i) {
        int type = TableClass(text[i]);
        classes[i] = type;
        result.indexMap[i] = static_cast<int>(i);
        if (base < 0 && IsStrong(type))
            base = type == Types::bidiR ? 1 : 0;
    }
    base = std::max(base, 0);
    // Levels are bytes: room for the two that numbers may add and the reversal's bounds.
    if (baseLevel >= 0)
        base = std::min(baseLevel, 125);
    result.baseLevel = base;

    if (directionOverride != 0) {
        // Every character one way: only the levels of that direction against the base.
        const int forced = directionOverride == 1 ? Types::bidiL : Types::bidiR;
        const bool raise = (forced == Types::bidiR) == ((base & 1) == 0);
        std::fill(classes, classes + n, forced);
        BYTE* levels = result.levels.data();
        std::fill(levels, levels + n, static_cast<BYTE>(base + (raise ? 1 : 0)));
    } else {
        ResolveClassesAndLevels(text, n, base, result);
    }
    ReverseRuns(result);
}
