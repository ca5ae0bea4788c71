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
//    follows. The renderer orders each run once more on its own from the run's first
//    letter, which can move the neutrals around a letter that joins: a line with such a
//    letter settles nowhere.
// The part the ordering may still change (the weak and neutral characters after the last
// strong one), the last cluster and whatever stands inside a group left open stay in the
// rest. Sums stop at the ends of the int range, as the renderer's do.
//
// The target keeps the line's text and answers for it through CLineText: the units from a
// place on, and the size of a stretch measured as a line of its own from the state at its
// start.

#include <vector>

#include "platform/Geometry.h"
#include "platform/Types.h"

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
    };

    struct sRules {
        bool ordered = false;   // the bidirectional ordering is on
        bool evenStart = false; // ordered from an even level without an override
        int baseLevel = 0;
        // What measuring in two parts adds where they meet: a run of characters in one
        // state cut in two (runAllowance), a part that ends with an item (itemAllowance).
        int runAllowance = 0;
        int itemAllowance = 0;
    };

    // A new, empty line of the text.
    void Start(CLineText* text, const sRules& rules);
    // Whether the line was started with these rules: a change measures it again whole.
    bool Same(CLineText* text, const sRules& rules) const;
    // The size of the line's whole text now.
    CSize Size();
    // The text now ends with what Size measured last: places past the settled part may
    // settle.
    void Grown();

    static LONG Sum(LONG a, LONG b);
    static CSize Join(CSize first, CSize second, LONG excess);

    // Whether the line may be cut between characters c and d for every text that may
    // follow, where base says whether the last character before d that takes room (c,
    // or one before the zero-width ones) is one that nothing around changes.
    static bool CutsCleanly(WCHAR c, bool base, WCHAR d);
    static bool Plain(WCHAR c);     // no shaping, joining, composing or mirroring
    static bool ZeroWidth(WCHAR c); // shown as nothing, joins nothing
    static bool Mirrored(WCHAR c);
    static bool Joining(WCHAR c); // a letter of a script whose letters join

private:
    // What the settled part leaves to the rest, at the place reached.
    struct sContext {
        bool any = false; // a character or item before
        bool lastIsItem = false;
        WCHAR last = 0;        // its code
        bool base = true;      // the last character taking room before is plain (or none)
        bool singleRun = true; // ordered: characters only, in one state, none mirrored
        bool inOrder = true;   // ordered: nothing the ordering moves
        bool mirrored = false; // unordered: a mirrored character after the run's last strong
        bool blocked = false;  // a blocker before
        bool joining = false;  // ordered: a letter that joins
        int lastState = 0;     // the state of the last character or item
    };
    void Take(sContext& context, const sUnit& unit) const;
    // Whether the line may settle before units[at] with the context before it; excess is
    // what measuring the two parts apart adds there.
    // singleRun: only because the line is one run so far.
    bool Cuts(const sContext& context, const std::vector<sUnit>& units, int at, int next,
              LONG& excess, bool& singleRun) const;

    CLineText* m_text = nullptr;
    sRules m_rules;
    int m_settled = 0; // the settled part's end in the text
    // A place settled only because the line was one run: it holds while the line stays so.
    bool m_singleRunSettled = false;
    CSize m_settledSize;
    LONG m_excess = 0; // what measuring the rest apart from the settled part adds
    sContext m_context;
    std::vector<sUnit> m_units;
};
