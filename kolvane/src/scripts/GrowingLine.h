#pragma once

// CGrowingLine: the measure of a line that grows at its end, as the import targets build
// their lines piece by piece. Append a piece, read the line's size: the size is the one the
// renderer gives the whole line measured at once, yet only the line's unsettled end and the
// piece are measured again.
//
// The line is kept as a settled part, measured once, and the rest. A place in the line
// settles once nothing that may follow can change how the renderer measures what comes
// before it, so that the whole measures as the part before it and the part after it, each
// on its own, joined:
//  - without the ordering, where the renderer ends a run of characters (at any element
//    other than a character), or between two characters that neither shaping, joining,
//    composing nor mirroring reaches across (CutsCleanly);
//  - with the ordering, where the whole line is one run of characters in one state (the
//    order then changes nothing but which character stands where), between two such
//    characters; or where the line so far is left in logical order (nothing right-to-left,
//    no direction item, an even start) and what meets there keeps its level whatever
//    follows. The renderer orders each run once more on its own, from the run's first
//    letter, which can move the neutrals around a letter that joins: a line with such a
//    letter settles only while all of it is right-to-left letters, white space and
//    neutrals, which that ordering shows in reverse whatever follows, or while it holds
//    nothing whose place in that order can change what a letter joins (a joiner, a tilde,
//    an item, a letter the platform shapes): a letter then takes its form from the same
//    neighbours in every order.
// Either way, no place settles before characters shown as nothing that a mark follows: the
// mark sits on the character before them.
// A letter that joins takes its form from the next character its joining does not reach
// across (marks and the tilde with the system's own Arabic shaper; with the platform's,
// also characters shown as nothing): a place in a run of such characters after it settles
// provisionally, on the guess that no letter joins it across them. The first character
// after the run that decides proves the guess or undoes it: the line then goes back to
// where it last settled for good and is measured from there. After a character shaped in
// ways not known here, a place in a run of characters shown as nothing settles the same
// way, proven by a character that starts a word.
// The part the ordering may still change (the weak and neutral characters after the last
// strong one), the last cluster and whatever stands inside a group left open stay in the
// rest. Sums stop at the ends of the int range, as the renderer's do.
//
// What bounds the cost, whatever the text: the rest is never longer than kUnsettledCap
// units past the place last settled for good. A line the rules leave unsettled longer than
// that settles anyway, before its last unit, and what measuring in two parts adds there is
// taken from the rest measured whole just then, so that the size stays the one the line
// had. Text added later may still join, compose or be ordered across such a place, which
// measuring in parts no longer sees: from then on the line is no longer exact (Exact), and
// the target measures it whole once when it leaves it (Whole). Where what settled no
// longer holds with the text after it (SettlesFrom), an exact line is measured again from
// its start, and a line not exact whose fit the target decides on the line measured whole
// is measured whole (Checked): each only while what the line measured again stays within
// kAgainPerUnit units a unit of it; else the line goes on as it settled, no longer exact.
//
// Every measure counted, for a piece of p units taken by a line whose rest is r units (r at
// most the cap, counted from the place last settled for good):
//  - Size measures the rest with the piece: r + p;
//  - settling by the rules measures what settles, a part of that: at most r + p; a guess
//    (a place a letter after it may yet join across) only once the text after it proves it;
//  - a guess undone puts the line back where it last settled for good, and what settled
//    since the guess is measured and settles again: up to twice the rest, 2 (r + p);
//  - settling anyway past the cap measures the rest whole (where Size did not just) and its
//    two parts: at most 2 (r + p);
//  - measuring again from the start (Restart, at most kRestartLengths lengths of the line
//    each time) and whole (Checked) together: at most kAgainPerUnit units a unit of the
//    line, whatever its pieces (MayMeasureAgain);
//  - leaving a line not exact: the line whole once (Whole), and where that is wider than
//    the room, the halving among its pieces for the last that fits (LastFittingPiece):
//    the line's length times log2 of its pieces.
// So a line of n units in pieces measures a few times (cap + piece) a piece, kAgainPerUnit
// n again, and n (1 + log2 pieces) as it is left: kImportMeasuredPerUnit a unit but for
// the halving's factor, which only a line cut back pays. A text too wide for an empty
// line is cut by doubling and halving over its cut candidates (the targets' wraps of a
// long run): about a line's length times log2 of the candidates for each line.
//
// The target keeps the line's text and answers for it through CLineText: the units from a
// place on, and the size of a stretch measured as a line of its own from the state at its
// start. Every unit it asks a text to measure is counted (GetImportMeasuredUnits).

#include <cstddef>
#include <vector>

#include "kolvane/ImportTarget.h"
#include "scripts/LastHolding.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

// The calls its tests make are exported, for the tests alone, which drive it with a text
// whose measures they choose; the rest stays inside the library, where calls among its
// members may be inlined.
class CGrowingLine {
public:
    enum class eUnit : unsigned char {
        Character, // a character of a run
        Item,      // measured as an item of its own (a control, an event, a presenter)
        Format,    // changes the state, takes no room
        Open,      // a group whose end is not known yet
        Blocker,   // measured with what surrounds it (a boxed item): nothing settles past it
    };
    struct sUnit {
        eUnit kind = eUnit::Character;
        WCHAR code = 0;
        bool isString = false; // an item of a code and data (a direction item, an event)
        // The attributes it is measured in, as the target numbers them: equal numbers for
        // attributes the renderer measures as one run.
        int state = 0;
        int end = 0; // where it ends in the target's text
    };

    class CLineText {
    public:
        virtual ~CLineText() = default;
        // The units of the line's text from position from (where one starts) to its end.
        virtual void ReadUnits(int from, std::vector<sUnit>& units) = 0;
        // The size of the text [from, to) measured as a line of its own, from the state at
        // from: from is 0 or the last place settled.
        virtual CSize Measure(int from, int to) = 0;
        // The line settles up to at: the text before it will not be measured again, so the
        // state at at (which measuring [previous, at) just gave) is kept.
        virtual void Settle(int at) = 0;
        // The place settled last is kept to go back to (Return), while what is settled after
        // it is provisional.
        virtual void Keep() = 0;
        virtual void Return() = 0;
    };

    struct sRules {
        bool ordered = false;   // the bidirectional ordering is on
        bool evenStart = false; // ordered from an even level without an override
        bool ownShaper = true;  // Arabic shaped by the system's own shaper
        int baseLevel = 0;
        // What measuring in two parts adds where they meet: a run of characters in one
        // state cut in two (runAllowance), a part that ends with an item (itemAllowance).
        int runAllowance = 0;
        int itemAllowance = 0;
    };

    // A new, empty line of the text.
    KOLVANE_API void Start(CLineText* text, const sRules& rules);
    // Whether the line was started with these rules: a change measures it again whole.
    bool Same(CLineText* text, const sRules& rules) const;
    // The size of the line's whole text now.
    KOLVANE_API CSize Size();
    // The text now ends with what Size measured last: places past the settled part may
    // settle.
    KOLVANE_API void Grown();
    // Whether every size given since Start was the one of the line measured whole: false
    // once the line settled anyway past the cap.
    bool Exact() const { return m_exact; }
    // The size of the line's whole text measured at once.
    CSize Whole();
    // The size of the line's whole text, as Size gave it last (the text unchanged since):
    // measured at once where the line is not exact and what it measures again allows, the
    // sizes it gives after then building on that measure.
    KOLVANE_API CSize Checked();

    // The longest rest, in units of the text, that the line keeps unsettled.
    static constexpr int kUnsettledCap = kImportUnsettledCap;
    // What the line may measure again, from its start or whole, per unit of it.
    static constexpr int kAgainPerUnit = kImportAgainPerUnit;
    // What measuring the line again from its start costs at most, in lengths of the line:
    // the line whole, then what settles in it and, past the cap, the rest whole and in its
    // two parts.
    static constexpr int kRestartLengths = 4;
    static LONG Sum(LONG a, LONG b);
    static CSize Join(CSize first, CSize second, LONG excess);

    // What a character is to the characters around it, as the renderer's shapers (its own
    // Arabic shaper, or the platform's) may see it.
    // The first five are also what a line's last character that a joining does not
    // reach across leaves to what follows (its base).
    enum class eJoin : unsigned char {
        Plain,       // no shaping, joining, composing or mirroring; ends a joining
        Shaped,      // a letter the system's own Arabic shaper gives its presentation forms
        Joining,     // another letter that takes its form from its neighbours
        Joiner,      // the zero-width joiner: the letters on either side join it
        Other,       // shaped with its neighbours in ways not known here
        Transparent, // shown as nothing: a joining may reach across it
        Tilde,       // the tilde: plain, but a joining reaches across it
        ArabicMark,  // a mark the system's Arabic shaper joins letters across
        Mark,        // another mark: combines with the character before it
        Word,        // of Other, a letter, digit or sign that starts a word of its script
    };
    // What a character of class join does to a joining from a base before it: the joining
    // reaches across it, it ends the joining whatever follows, or a letter may still join
    // across it (a place settled provisionally before it is undone); and the base it
    // leaves.
    enum class eStep : unsigned char { Across, Ends, Undoes };
    struct sStep {
        eStep step;
        eJoin base;
    };
    static sStep StepOf(eJoin base, eJoin join);
    // ownShaper: Arabic is shaped by the system's own shaper (not the platform's), which
    // joins letters across marks and the tilde only.
    static eJoin JoinOf(WCHAR c, bool ownShaper);
    // Whether the line may be cut between characters c and d: for every text that may
    // follow (Yes), or unless a letter that joins follows after nothing but characters a
    // joining reaches across (Provisional). base is what the last character before d is
    // that a joining does not reach across (Plain for none).
    enum class eCut : unsigned char { No, Yes, Provisional };
    static eCut CutsCleanly(WCHAR c, eJoin base, WCHAR d, bool ownShaper);
    static bool Plain(WCHAR c);     // no shaping, joining, composing or mirroring
    static bool ZeroWidth(WCHAR c); // shown as nothing
    static bool Mirrored(WCHAR c);
    static bool Joining(WCHAR c); // a letter whose form follows its neighbours
    // A character of the scripts whose letters join (their digits aside).
    static bool OfJoiningScript(WCHAR c);

private:
    // What the settled part leaves to the rest, at the place reached.
    struct sContext {
        bool any = false; // a character or item before
        bool lastIsItem = false;
        WCHAR last = 0;            // its code
        eJoin base = eJoin::Plain; // the last character before a joining does not reach across
        bool singleRun = true;     // ordered: characters only, in one state, none mirrored
        bool inOrder = true;       // ordered: nothing the ordering moves
        bool joining = false;      // ordered: a character of a script whose letters join
        bool rightToLeft = true;   // ordered: right-to-left letters and neutrals only
        bool moves = false;        // ordered: something whose place can change a joining
        bool mirrored = false;     // unordered: a mirrored character after the run's last strong
        bool blocked = false;      // a blocker before
        int lastState = 0;         // the state of the last character or item
    };
    void Take(sContext& context, const sUnit& unit) const;
    // Ordered: whether what settled in a line that reached this context measures as it
    // did.
    static bool OrderedStaysSettled(const sContext& context);
    // The one rule of when a line is measured again: the first of the units read (from the
    // settled place) before which a place settled now measures as it did whatever the
    // units after it are, 0 where every place does; settled by the rules, or only as one
    // run. The line settles only there or further (SettleByRules), and a line whose settled
    // place is before it is measured again from its start (Size). Both are read in one
    // pass over the units.
    struct sHolds {
        int byRules = 0;
        int asOneRun = 0;
        int For(bool oneRun) const { return oneRun ? asOneRun : byRules; }
    };
    sHolds SettlesFrom() const;
    // Where the units read hold a mark after nothing but characters shown as nothing from
    // from on: the place past the mark, else 0.
    int MarkAfterNothing(size_t from) const;
    // Whether the line may measure units more again, from its start or whole.
    bool MayMeasureAgain(long long units) const;
    // Measures the line again from its start.
    void Restart();
    // Whether the line may settle before units[at] with the context before it; excess is
    // what measuring the two parts apart adds there.
    // singleRun: only because the line is one run so far.
    eCut Cuts(const sContext& context, const std::vector<sUnit>& units, int at, int next,
              LONG& excess, bool& singleRun) const;
    // Proves or undoes a provisional settling by what follows it now.
    void CheckProvisional();
    // Measures the guess settled last, where it is not yet measured.
    void Realise();
    // Settles where the rules let a place settle.
    void SettleByRules();
    // Settles before the last unit when the rest is longer than the cap.
    void Bound();
    // Reads the units from the settled place on, and where the text ends.
    void Read();
    // Measures through the text, counting the units measured.
    CSize Measure(int from, int to);

public:
    // Counts units the target measured itself to fill its lines (GetImportMeasuredUnits).
    static void Count(long long units);

private:
    CLineText* m_text = nullptr;
    sRules m_rules;
    // Where the line has settled, and what it leaves to the rest.
    struct sPlace {
        int settled = 0; // the settled part's end in the text
        // Settled only because the line was one run: it holds while the line stays so.
        bool singleRunSettled = false;
        CSize size = CSize(0, 0); // of the settled part
        LONG excess = 0;          // what measuring the rest apart from the settled part adds
        sContext context;
        bool beforeNothing = false; // right before a character shown as nothing
    };
    sPlace m_place;
    // Settled provisionally after a character of base: the place to go back to.
    bool m_provisional = false;
    eJoin m_provisionalBase = eJoin::Plain;
    sPlace m_kept;
    // A guess settled but not yet measured: the place before it, from which Realise
    // measures it and settles the text there.
    struct sUnmeasured {
        bool on = false;
        int from = 0;
        CSize size = CSize(0, 0);
        LONG excess = 0;
    } m_unmeasured;
    std::vector<sUnit> m_units;
    int m_end = 0; // where the text ended when its units were read last
    // Of the units read, the run of characters shown as nothing that MarkAfterNothing read
    // last: [from, end), none when from is past end.
    struct sNothing {
        size_t from = 1;
        size_t end = 0;
    };
    mutable sNothing m_nothing;
    bool m_exact = true;
    CSize m_last = CSize(0, 0); // the size Size gave last
    // The rest Size measured last: from where to where, and its size; and whether the
    // size Size gave then was the line's own.
    struct sRest {
        int from = -1;
        int end = -1;
        CSize size = CSize(0, 0);
        bool exact = false;
    } m_rest;
    // What the line measured again since Start, and whether it is measuring again now.
    long long m_measuredAgain = 0;
    bool m_again = false;
};

// A line too wide for its room is cut back after the last piece it took with which it still
// fits, found by halving among the count pieces: the first stays, which fitted on its own,
// and the last, the whole line, is known not to. fits(index) measures the line up to that
// piece's end.
template <class Fits> size_t LastFittingPiece(size_t count, Fits fits) {
    return Halve(size_t{0}, count - 1, fits);
}
