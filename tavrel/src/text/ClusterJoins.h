#pragma once

// Which characters may join others into a grapheme cluster: a table of the basic plane read
// from the Unicode data as the library loads, and the data itself past it. The cluster
// bounds read a text by it, handing the character break iterator only the stretches around
// characters that may join, and every quick look at whether a text holds a cluster of more
// than one unit asks it. It never answers that two characters part where the iterator would
// join them; where it answers that they may join, the iterator decides.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Types.h"
#include "tavrel/ClusterBounds.h"

class CClusterJoins {
public:
    // What the cluster rules see of a character, as far as deciding a cut without reading
    // further goes. Every rule but "break everywhere else" reads at least one character that
    // is CR or of a joining class (an extending mark, a joiner, a spacing mark, a prepended
    // letter, a jamo, a regional indicator), and at most one character of another class
    // either side of it (the pictograph before a joined one, the consonant before a linked
    // one); and no cluster goes on after a control or LF, nor goes on into a control, CR or
    // LF.
    enum class eKind : unsigned char {
        Plain = 0,   // of no class of its own: joins nothing
        Control = 1, // a control (a lone surrogate among them) or LF
        CR = 2,
        Joining = 3, // of a class some rule joins
    };

    // A code point (a lone surrogate as itself).
    static eKind KindOf(char32_t c) {
        return c <= 0xFFFF ? kTable.Basic(static_cast<WCHAR>(c)) : KindByData(c);
    }

    // Whether the rules cut between two characters whatever stands around them.
    static bool CertainCut(eKind before, eKind after, char32_t afterCode) {
        switch (before) {
            case eKind::CR:
                return afterCode != u'\n';
            case eKind::Control:
                return true;
            default:
                return after == eKind::Control || after == eKind::CR ||
                       (before == eKind::Plain && after == eKind::Plain);
        }
    }

    // The end of the run of plain characters and controls of the basic plane that starts at
    // from (from itself where there is none), before to: the units before and after which
    // the rules always cut. Below U+0300 eight units at a time, then a look-up a unit.
    static size_t PlainRunEnd(const WCHAR* units, size_t from, size_t to);

    // How many units from the start are below U+0300 and not CR, in steps of eight (0 for
    // fewer than eight): plain characters and controls, read without a look-up each.
    static int PlainUnits(const WCHAR* units, int length);

    // Unit i of the n units of text (0 < i < n): whether it may continue the cluster of the
    // unit before it (the low unit of a pair always does).
    static bool MayContinue(const WCHAR* text, size_t n, size_t i) {
        const WCHAR unit = text[i];
        const WCHAR before = text[i - 1];
        if (unit < 0x0300 && before < 0x0300)
            return unit == u'\n' && before == u'\r';
        if (IsSurrogate(unit) || IsSurrogate(before))
            return WithSurrogates(text, n, i);
        return !CertainCut(kTable.Basic(before), kTable.Basic(unit), unit);
    }

    // The table itself, two bits a unit of the basic plane, its kind, for quick looks
    // inlined where the table's own header is not seen.
    static constexpr const std::uint64_t* Kinds() { return kTable.m_bits.data(); }

    // Whether any unit of text[from, to) of its n units may continue the cluster of the unit
    // before it.
    static bool MayHold(const WCHAR* text, size_t n, size_t from, size_t to);

private:
    CClusterJoins();

    static bool IsSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDFFF; }
    eKind Basic(WCHAR c) const { return static_cast<eKind>(m_bits[c >> 5] >> ((c & 31) * 2) & 3); }
    static eKind KindByData(char32_t c);
    static bool WithSurrogates(const WCHAR* text, size_t n, size_t i);

    // Two bits a character of the basic plane, its kind.
    std::array<std::uint64_t, 0x10000 / 32> m_bits{};

    // Read as the library loads: every reading of clusters asks it, a guard each time would
    // cost more than the look-up.
    static const CClusterJoins kTable;
};
