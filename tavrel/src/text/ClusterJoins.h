#pragma once

// Whether a unit of a text may continue the grapheme cluster of the unit before it, asked of
// each unit where a cluster's parts must be kept together: a cheap look at the Unicode data,
// where the character break iterator would cost a setup for the text. It never answers no
// where the iterator would join the two; where it answers yes, the iterator decides.

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

struct UCPMap;

class CClusterJoins {
public:
    // The answers, read from the Unicode data once a process.
    static const CClusterJoins& Get();

    // Unit i of the n units of text (0 < i < n): the low unit of a pair, or what it starts
    // extends a character (a mark, a joiner, a spacing mark, jamo, a regional indicator, a
    // line feed), or the character before it holds what follows (a prefix, a joiner before an
    // emoji, a mark, which may be a linker before a consonant).
    bool MayContinue(const WCHAR* text, size_t n, size_t i) const {
        const WCHAR unit = text[i];
        const WCHAR before = text[i - 1];
        // Below U+0300 only a line feed after a carriage return joins anything.
        if (unit < 0x0300 && before < 0x0300)
            return unit == u'\n' && before == u'\r';
        if ((unit >= 0xD800 && unit <= 0xDFFF) || (before >= 0xD800 && before <= 0xDFFF))
            return WithSurrogates(text, n, i);
        return m_continues[unit] || m_holds[before];
    }

    // Whether any unit of text[from, to) may continue the cluster of the unit before it.
    bool MayHold(const WCHAR* text, size_t n, size_t from, size_t to) const {
        for (size_t i = from > 0 ? from : 1; i < to; ++i)
            if (MayContinue(text, n, i))
                return true;
        return false;
    }

private:
    CClusterJoins();
    bool WithSurrogates(const WCHAR* text, size_t n, size_t i) const;
    uint32_t ClassOf(char32_t c) const;

    const UCPMap* m_map = nullptr;
    std::bitset<0x10000> m_continues; // of the basic plane: may continue the cluster before
    std::bitset<0x10000> m_holds;     // may hold the character after it
};
