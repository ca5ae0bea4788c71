#include "scripts/GrowingLine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "kolvane/ImportTarget.h"
#include "kolvane/ScriptBidiOrder.h"
#include "tavrel/ArabicJoiningClasses.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

using Types = CUnicodeCharTypes;

constexpr WCHAR kZeroWidthNonJoiner = 0x200C;
constexpr WCHAR kZeroWidthJoiner = 0x200D;
constexpr WCHAR kSoftHyphen = 0x00AD;

constexpr int kAnyClass = -3;       // a unit of a character past U+FFFF, seen on its own
constexpr int kMarkKeepsClass = -4; // a mark past U+FFFF: the class of what it is on

// The class the ordering gives c. A surrogate on its own may be a unit of any character,
// right-to-left letters among them: it keeps no level and may reorder the line.
int ClassOf(WCHAR c);

// A right-to-left letter, white space or a neutral (the separators of numbers are neutral
// where there are no numbers): in a line of nothing else, the ordering gives every one of
// them the right-to-left level of the line, so a run of them shows in reverse, however it
// is cut.
bool RightToLeftOrNeutral(int type) {
    switch (type) {
        case Types::bidiR:
        case Types::bidiWS:
        case Types::bidiON:
        case Types::bidiCS:
        case Types::bidiES:
        case Types::bidiET:
            return true;
        default:
            return false;
    }
}

// Whether the system's Arabic shaper gives c presentation forms: a letter of the Arabic
// block with a row of forms. The platform shapes the block's other letters.
bool HasPresentationForms(WCHAR c) {
    return c >= 0x0600 && c <= 0x06FF && CArabicJoiningClasses::NominalForm(c) >= 0xFB50;
}

// Whether c's place in the order the renderer gives a run can change what a letter joins:
// the joiner and the tilde, which move with the level the ordering gives them, and letters
// the platform shapes. Of the Arabic block, the system's own shaper joins its letters to
// their neighbours in the order shown, which keeps a letter's neighbours that join.
[[gnu::always_inline]] inline bool MovesAJoining(WCHAR c, bool ownShaper) {
    if (c == kZeroWidthJoiner || c == u'~')
        return true;
    if (!CGrowingLine::OfJoiningScript(c))
        return false;
    if (!ownShaper || c < 0x0600 || c > 0x06FF)
        return true;
    if (CArabicJoiningClasses::IsTransparent(c) != 0 ||
        CArabicJoiningClasses::GetJoiningType(c) == CArabicJoiningClasses::joinNone)
        return false;
    return !HasPresentationForms(c);
}

// A unit of a character of the supplementary planes, which the character tables do not
// know: the renderer may measure one that no face holds with what stands before it, across
// spaces and words, so nothing settles before one while it is in the line.
bool Supplementary(const CGrowingLine::sUnit& unit) {
    return unit.kind == CGrowingLine::eUnit::Character && unit.code >= 0xD800 &&
           unit.code <= 0xDFFF;
}

// A character shown as nothing, or with the ordering (across which the renderer's run goes
// on) a format code: a mark after it reaches back across it to its base.
bool ShownAsNothing(const CGrowingLine::sUnit& unit, bool ordered);

// A letter, digit, punctuation or symbol as old as the character tables: not a mark, nor a
// character they do not know (a mark of a later version among them). The tables give the
// ideographs and the Hangul syllables by the ends of their ranges.
bool StartsAWord(WCHAR c) {
    if ((c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7A3))
        return true;
    const int type = Types::GetGeneralType(c);
    return (type >= Types::typeLu && type <= Types::typeSo) || type == Types::typeNd ||
           type == Types::typeNo;
}

} // namespace

bool CGrowingLine::Mirrored(WCHAR c) {
    switch (c) {
        case u'(':
        case u')':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'{':
        case u'}':
        case 0x00AB:
        case 0x00BB:
            return true;
        default:
            return false;
    }
}

bool CGrowingLine::Plain(WCHAR c) {
    // Below U+0300 no character combines with, joins to or is shaped by its neighbours (but
    // the soft hyphen, shown as nothing); Hebrew letters and the Arabic-Indic digits join
    // nothing either. The mirrored ones change with the level the ordering gives them.
    if (c >= 0x20 && c < 0x0300)
        return c != kSoftHyphen && !Mirrored(c);
    return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0660 && c <= 0x0669) ||
           (c >= 0x06F0 && c <= 0x06F9);
}

bool CGrowingLine::Joining(WCHAR c) {
    // The letters of the Arabic block, the tatweel among them, and the presentation forms.
    // The block's marks, signs and punctuation, and the other scripts whose letters join,
    // are shaped in ways not known here.
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x066F) ||
           (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5 || (c >= 0x06EE && c <= 0x06EF) ||
           (c >= 0x06FA && c <= 0x06FC) || c == 0x06FF || (c >= 0xFB50 && c <= 0xFBB1) ||
           (c >= 0xFBD3 && c <= 0xFD3D) || (c >= 0xFD50 && c <= 0xFDC7) ||
           (c >= 0xFDF0 && c <= 0xFDFB) || (c >= 0xFE70 && c <= 0xFE74) ||
           (c >= 0xFE76 && c <= 0xFEFC);
}

bool CGrowingLine::OfJoiningScript(WCHAR c) {
    // The Arabic, Syriac and N'Ko blocks but for their digits, and the presentation forms.
    if (c >= 0x0600 && c < 0x0900)
        return !((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9));
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

bool CGrowingLine::ZeroWidth(WCHAR c) {
    // Zero-width space, non-joiner, joiner, the direction marks, the Arabic letter mark,
    // word joiner, the zero-width no-break space and the soft hyphen: shown as nothing.
    return (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF || c == 0x061C ||
           c == kSoftHyphen;
}

namespace {

// What a character is to its neighbours by the rules, as the table below is read.
CGrowingLine::eJoin JoinByRules(WCHAR c, bool ownShaper) {
    using eJoin = CGrowingLine::eJoin;
    if (c == kZeroWidthJoiner)
        return eJoin::Joiner;
    if (c == kZeroWidthNonJoiner)
        return eJoin::Plain; // ends a joining
    if (c == u'~')
        return eJoin::Tilde; // the system's Arabic shaper joins letters across it
    if (CGrowingLine::ZeroWidth(c))
        return eJoin::Transparent;
    if (CGrowingLine::Plain(c))
        return eJoin::Plain;
    if (CGrowingLine::Joining(c))
        return ownShaper && HasPresentationForms(c) ? eJoin::Shaped : eJoin::Joining;
    if (IsCombiningMark(c))
        return CArabicJoiningClasses::IsTransparent(c) != 0 ? eJoin::ArabicMark : eJoin::Mark;
    return StartsAWord(c) ? eJoin::Word : eJoin::Other;
}

// What the line's rules read of each character of the basic plane, in one look-up: its
// class for either shaper, the class the ordering gives it, whether it is shown as nothing
// and whether it is a mark. Read as the library loads: every unit of every line is asked
// several of these, most often where nothing unusual stands.
class CCharRules {
public:
    static constexpr std::uint16_t kNothing = 1u << 12;
    static constexpr std::uint16_t kMark = 1u << 13;
    static constexpr int kSurrogateClass = 15; // stored for kAnyClass

    CCharRules() {
        for (size_t c = 0; c < m_rules.size(); ++c) {
            const auto ch = static_cast<WCHAR>(c);
            const int type =
                ch >= 0xD800 && ch <= 0xDFFF ? kSurrogateClass : BidiCharacterClass(ch) + 1;
            m_rules[c] = static_cast<std::uint16_t>(
                static_cast<unsigned>(JoinByRules(ch, true)) |
                static_cast<unsigned>(JoinByRules(ch, false)) << 4 |
                static_cast<unsigned>(type) << 8 | (IsShownAsNothing(ch) ? kNothing : 0) |
                (IsCombiningMark(ch) ? kMark : 0));
        }
    }
    std::uint16_t Of(WCHAR c) const { return m_rules[c]; }
    static CGrowingLine::eJoin Join(std::uint16_t rules, bool ownShaper) {
        return static_cast<CGrowingLine::eJoin>(ownShaper ? rules & 15 : rules >> 4 & 15);
    }
    static int Class(std::uint16_t rules) {
        const int stored = rules >> 8 & 15;
        return stored == kSurrogateClass ? kAnyClass : stored - 1;
    }

private:
    std::array<std::uint16_t, 0x10000> m_rules{};
};

const CCharRules kCharRules;

int ClassOf(WCHAR c) {
    return CCharRules::Class(kCharRules.Of(c));
}

bool ShownAsNothing(const CGrowingLine::sUnit& unit, bool ordered) {
    if (unit.kind == CGrowingLine::eUnit::Character)
        return (kCharRules.Of(unit.code) & CCharRules::kNothing) != 0;
    return unit.kind == CGrowingLine::eUnit::Format && ordered;
}

bool IsMarkCode(WCHAR c) {
    return (kCharRules.Of(c) & CCharRules::kMark) != 0;
}

} // namespace

CGrowingLine::eJoin CGrowingLine::JoinOf(WCHAR c, bool ownShaper) {
    return CCharRules::Join(kCharRules.Of(c), ownShaper);
}

namespace {

using eJoin = CGrowingLine::eJoin;
using eStep = CGrowingLine::eStep;

constexpr int kJoinClasses = 10;
constexpr int kBases = 5;

// The one table of how joinings reach: a row for each base, a column for each class of
// the character that follows, as the shapers join.
//  - The system's Arabic shaper joins its letters (Shaped) only to letters and the joiner,
//    across the tilde and the Arabic marks.
//  - Another joining letter, or the joiner, joins across everything shown as nothing, every
//    mark and the tilde (the platform's shaper may); a joiner after a joiner ends nothing.
//  - After a character shaped in ways not known here (Other), a run of characters shown as
//    nothing ends a word, as the shapers end a syllable or cluster at such a break: a plain
//    character or a letter, digit or sign that starts a word (Word) proves it.
//  - A plain character ends every joining.
// The base a character leaves: the one before where the joining reaches across it, or it
// is the tilde; a mark after a character ended is shaped in ways not known here (Other),
// but one the system's Arabic shaper does not join across ends its joining (Plain); a
// character shown as nothing ends a joining; any other is its own.
// Rules that let a place settle (Across, Ends) are there for speed alone: a place left
// unsettled only costs measuring it again, up to the cap. Undoes keeps the sizes exact.
// The steps of the first row are never read: nothing settles provisionally after a plain
// character, and the cut there has rules of its own (CutsCleanly); its bases are.
constexpr CGrowingLine::sStep kSteps[kBases][kJoinClasses] = {
    // Plain, Shaped, Joining, Joiner, Other, Transparent, Tilde, ArabicMark, Mark, Word
    {{eStep::Ends, eJoin::Plain},
     {eStep::Undoes, eJoin::Shaped},
     {eStep::Undoes, eJoin::Joining},
     {eStep::Undoes, eJoin::Joiner},
     {eStep::Undoes, eJoin::Other},
     {eStep::Undoes, eJoin::Plain},
     {eStep::Undoes, eJoin::Plain},
     {eStep::Undoes, eJoin::Other},
     {eStep::Undoes, eJoin::Other},
     {eStep::Undoes, eJoin::Other}}, // after Plain
    {{eStep::Ends, eJoin::Plain},
     {eStep::Undoes, eJoin::Shaped},
     {eStep::Undoes, eJoin::Joining},
     {eStep::Undoes, eJoin::Joiner},
     {eStep::Ends, eJoin::Other},
     {eStep::Ends, eJoin::Plain},
     {eStep::Across, eJoin::Shaped},
     {eStep::Across, eJoin::Shaped},
     {eStep::Ends, eJoin::Plain},
     {eStep::Ends, eJoin::Other}}, // after Shaped
    {{eStep::Ends, eJoin::Plain},
     {eStep::Undoes, eJoin::Shaped},
     {eStep::Undoes, eJoin::Joining},
     {eStep::Undoes, eJoin::Joiner},
     {eStep::Undoes, eJoin::Other},
     {eStep::Across, eJoin::Joining},
     {eStep::Across, eJoin::Joining},
     {eStep::Across, eJoin::Joining},
     {eStep::Across, eJoin::Joining},
     {eStep::Undoes, eJoin::Other}}, // after Joining
    {{eStep::Ends, eJoin::Plain},
     {eStep::Undoes, eJoin::Shaped},
     {eStep::Undoes, eJoin::Joining},
     {eStep::Ends, eJoin::Joiner},
     {eStep::Undoes, eJoin::Other},
     {eStep::Across, eJoin::Joiner},
     {eStep::Across, eJoin::Joiner},
     {eStep::Across, eJoin::Joiner},
     {eStep::Across, eJoin::Joiner},
     {eStep::Undoes, eJoin::Other}}, // after Joiner
    {{eStep::Ends, eJoin::Plain},
     {eStep::Undoes, eJoin::Shaped},
     {eStep::Undoes, eJoin::Joining},
     {eStep::Undoes, eJoin::Joiner},
     {eStep::Undoes, eJoin::Other},
     {eStep::Across, eJoin::Other},
     {eStep::Undoes, eJoin::Other},
     {eStep::Undoes, eJoin::Other},
     {eStep::Undoes, eJoin::Other},
     {eStep::Ends, eJoin::Other}}, // after Other
};

bool IsMark(eJoin join) {
    return join == eJoin::Mark || join == eJoin::ArabicMark;
}

} // namespace

CGrowingLine::sStep CGrowingLine::StepOf(eJoin base, eJoin join) {
    return kSteps[static_cast<int>(base)][static_cast<int>(join)];
}

CGrowingLine::eCut CGrowingLine::CutsCleanly(WCHAR c, eJoin base, WCHAR d, bool ownShaper) {
    // What follows the cut is measured from its start: it must not combine with what is
    // before, nor take its form from it, nor give one to it.
    const eJoin after = JoinOf(d, ownShaper);
    if (IsMark(after))
        return eCut::No;
    const eJoin before = JoinOf(c, ownShaper);
    if (base == eJoin::Plain) {
        if (after != eJoin::Other && after != eJoin::Word)
            return eCut::Yes;
        // A word of another script after a space or a Latin word: its own run.
        return before == eJoin::Plain && after == eJoin::Word ? eCut::Yes : eCut::No;
    }
    const eStep step = StepOf(base, after).step;
    if (step == eStep::Across)
        return eCut::Provisional;
    if (base == eJoin::Other && before != eJoin::Transparent)
        // A space ends what the characters before it are shaped with.
        return d == u' ' ? eCut::Yes : eCut::No;
    return step == eStep::Ends ? eCut::Yes : eCut::No;
}

LONG CGrowingLine::Sum(LONG a, LONG b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<LONG>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

CSize CGrowingLine::Join(CSize first, CSize second, LONG excess) {
    // A part that reached the end of the range leaves the whole there.
    const LONG cx = first.cx == INT_MAX || second.cx == INT_MAX
                        ? INT_MAX
                        : Sum(Sum(first.cx, second.cx), -excess);
    return CSize(cx, std::max(first.cy, second.cy));
}

namespace {

thread_local long long t_measuredUnits = 0;

} // namespace

long long GetImportMeasuredUnits() {
    return t_measuredUnits;
}

CSize CGrowingLine::Measure(int from, int to) {
    const int units = std::max((to < 0 ? m_end : to) - from, 0);
    t_measuredUnits += units;
    if (m_again)
        m_measuredAgain += units;
    return m_text->Measure(from, to);
}

void CGrowingLine::Count(long long units) {
    t_measuredUnits += units;
}

bool CGrowingLine::MayMeasureAgain(long long units) const {
    return m_measuredAgain + units <= static_cast<long long>(kAgainPerUnit) * m_end;
}

void CGrowingLine::Read() {
    m_text->ReadUnits(m_place.settled, m_units);
    m_end = m_units.empty() ? m_place.settled : m_units.back().end;
    m_nothing = sNothing();
}

void CGrowingLine::Start(CLineText* text, const sRules& rules) {
    m_text = text;
    m_rules = rules;
    m_place = sPlace();
    m_provisional = false;
    m_unmeasured.on = false;
    m_exact = true;
    m_last = CSize(0, 0);
    m_rest = sRest();
    m_measuredAgain = 0;
    m_again = false;
}

void CGrowingLine::Restart() {
    m_place = sPlace();
    m_provisional = false;
    m_unmeasured.on = false;
    m_again = true;
}

CSize CGrowingLine::Whole() {
    if (m_text == nullptr)
        return CSize(0, 0);
    // What Size gave last, where it was exact and the text is the same since.
    Read();
    if (m_rest.exact && m_rest.end == m_end)
        return m_last;
    return Measure(0, -1);
}

CSize CGrowingLine::Checked() {
    if (m_text == nullptr || m_exact || m_place.settled == 0 || !MayMeasureAgain(m_end))
        return m_last;
    m_again = true;
    const CSize whole = Measure(0, -1);
    m_again = false;
    // What the parts add where they meet now makes up what measuring them apart misses.
    m_place.excess = Sum(m_place.excess, Sum(m_last.cx, -whole.cx));
    m_last = whole;
    m_rest.exact = true;
    return whole;
}

bool CGrowingLine::Same(CLineText* text, const sRules& rules) const {
    return m_text == text && m_rules.ordered == rules.ordered &&
           m_rules.evenStart == rules.evenStart && m_rules.ownShaper == rules.ownShaper &&
           m_rules.baseLevel == rules.baseLevel && m_rules.runAllowance == rules.runAllowance &&
           m_rules.itemAllowance == rules.itemAllowance;
}

void CGrowingLine::Realise() {
    if (!m_unmeasured.on)
        return;
    m_unmeasured.on = false;
    const int from = m_unmeasured.from;
    const CSize part = Measure(from, m_place.settled);
    m_place.size = from == 0 ? part : Join(m_unmeasured.size, part, m_unmeasured.excess);
    m_text->Settle(m_place.settled);
}

void CGrowingLine::CheckProvisional() {
    if (!m_provisional)
        return;
    // The first character after the settled part that the joining does not reach across
    // decides: a plain one (or a joiner after a joiner) proves the guess, any other undoes
    // it. Only the units' kinds and codes are read: the text may not have settled there yet.
    Read();
    for (const sUnit& unit : m_units) {
        bool proven = false;
        switch (unit.kind) {
            case eUnit::Character: {
                const eStep step =
                    StepOf(m_provisionalBase, JoinOf(unit.code, m_rules.ownShaper)).step;
                if (step == eStep::Across)
                    continue;
                proven = step == eStep::Ends;
                break;
            }
            case eUnit::Format:
                // Without the ordering a format code ends the renderer's run; with it, the
                // run may go on in the same attributes.
                if (m_rules.ordered)
                    continue;
                proven = true;
                break;
            case eUnit::Item:
                proven = true;
                break;
            case eUnit::Open:
            case eUnit::Blocker:
                break;
        }
        if (proven) {
            m_provisional = false;
            Realise();
        } else {
            m_place = m_kept;
            m_provisional = false;
            m_unmeasured.on = false;
            m_text->Return();
        }
        return;
    }
    Realise();
}

CSize CGrowingLine::Size() {
    if (m_text == nullptr)
        return CSize(0, 0);
    m_again = false;
    CheckProvisional();
    Read();
    if (m_place.settled > 0 && m_exact && SettlesFrom().For(m_place.singleRunSettled) > 0) {
        // What settled no longer measures as it did: the line is measured again from its
        // start where what it measured again allows, else it goes on as settled, no longer
        // exact. A line no longer exact stays so: a size it gave may not be its own.
        if (MayMeasureAgain(static_cast<long long>(kRestartLengths) * m_end))
            Restart();
        else
            m_exact = false;
    }
    const CSize rest = Measure(m_place.settled, -1);
    m_rest = {m_place.settled, m_end, rest, m_exact};
    m_last = m_place.settled == 0 ? rest : Join(m_place.size, rest, m_place.excess);
    return m_last;
}

CGrowingLine::sHolds CGrowingLine::SettlesFrom() const {
    // A supplementary character may measure with what stands before it. With the
    // ordering, the renderer orders each run of the line again on its own, from the run's
    // first letter: where that puts the neutrals around a letter that joins differs as the
    // line is measured whole or in parts, unless the line is all right-to-left letters and
    // neutrals or holds nothing whose place changes a joining (OrderedStaysSettled); and
    // what settled as one run holds only while the line stays one. What the ordering
    // decides is read from the line's start, and once a place does not hold no later one
    // before it does. A mark after nothing but characters shown as nothing sits on the
    // character before the place (before one of those only where it settled).
    sContext context = m_place.context;
    sHolds holds;
    for (size_t i = 0; i < m_units.size(); ++i) {
        const sUnit& unit = m_units[i];
        Take(context, unit);
        if (Supplementary(unit) || (m_rules.ordered && !OrderedStaysSettled(context)))
            holds.byRules = holds.asOneRun = static_cast<int>(i) + 1;
        else if (m_rules.ordered && !context.singleRun)
            holds.asOneRun = static_cast<int>(i) + 1;
    }
    if (m_place.beforeNothing) {
        const int mark = MarkAfterNothing(0);
        holds.byRules = std::max(holds.byRules, mark);
        holds.asOneRun = std::max(holds.asOneRun, mark);
    }
    return holds;
}

// Out of line: worked into SettlesFrom, it slows the loop there for every line. The run
// read last is kept until the units are read again: a line growing among characters shown
// as nothing is asked several times a piece, and places in one run read it once.
[[gnu::noinline]] int CGrowingLine::MarkAfterNothing(size_t from) const {
    if (from < m_nothing.from || from > m_nothing.end) {
        m_nothing.from = from;
        m_nothing.end = from;
        while (m_nothing.end < m_units.size() &&
               ShownAsNothing(m_units[m_nothing.end], m_rules.ordered))
            ++m_nothing.end;
    }
    const size_t mark = m_nothing.end;
    return mark < m_units.size() && m_units[mark].kind == eUnit::Character &&
                   IsMarkCode(m_units[mark].code)
               ? static_cast<int>(mark) + 1
               : 0;
}

bool CGrowingLine::OrderedStaysSettled(const sContext& context) {
    // The renderer orders each run of the ordered line again on its own, from the run's
    // first letter, which can move the neutrals around a letter that joins: a line with
    // such a letter stays as settled while all of it is right-to-left letters and
    // neutrals, which that ordering shows in reverse whatever follows, or while it holds
    // nothing whose place in that order can change what a letter joins.
    return !context.joining || context.rightToLeft || !context.moves;
}

[[gnu::always_inline]] inline void CGrowingLine::Take(sContext& context, const sUnit& unit) const {
    switch (unit.kind) {
        case eUnit::Format:
            // Without the ordering a format code ends the renderer's run.
            if (!m_rules.ordered) {
                context.base = eJoin::Plain;
                context.mirrored = false;
            }
            return;
        case eUnit::Open:
        case eUnit::Blocker:
            context.blocked = true;
            context.singleRun = false;
            context.rightToLeft = false;
            context.moves = true;
            return;
        case eUnit::Item: {
            context.any = true;
            context.lastIsItem = true;
            context.last = unit.code;
            context.lastState = unit.state;
            context.base = eJoin::Plain;
            context.mirrored = false;
            context.singleRun = false;
            context.rightToLeft = false;
            context.moves = true;
            if (ReordersLine(unit.code, unit.isString))
                context.inOrder = false;
            return;
        }
        case eUnit::Character: {
            const WCHAR c = unit.code;
            const std::uint16_t rules = kCharRules.Of(c);
            const WCHAR before = context.any && !context.lastIsItem ? context.last : 0;
            // The class the ordering gives the character: both units of a pair take the
            // pair's, decided at its low unit; a high unit waiting for it, like a unit
            // without its partner, is an other neutral, which changes none of what follows.
            int type = Types::bidiON;
            if (Types::IsLowSurrogate(c)) {
                if (Types::IsHighSurrogate(before))
                    type = BidiCharacterClass(0x10000 + ((before - 0xD800u) << 10) + (c - 0xDC00u),
                                              kMarkKeepsClass);
            } else if (!Types::IsHighSurrogate(c)) {
                type = CCharRules::Class(rules);
            }
            if (Mirrored(c) || (context.any && unit.state != context.lastState))
                context.singleRun = false;
            context.any = true;
            context.lastIsItem = false;
            context.last = c;
            context.lastState = unit.state;
            if (m_rules.ordered && OfJoiningScript(c))
                context.joining = true;
            if (type != kMarkKeepsClass && !RightToLeftOrNeutral(type))
                context.rightToLeft = false;
            if (m_rules.ordered && MovesAJoining(c, m_rules.ownShaper))
                context.moves = true;
            context.base = StepOf(context.base, CCharRules::Join(rules, m_rules.ownShaper)).base;
            // ReordersLine's answer, from the class read above (a mark past U+FFFF, whose
            // class is kept, is no letter).
            if (ReordersLineByClass(type))
                context.inOrder = false;
            if (Mirrored(c))
                context.mirrored = true;
            else if (type == Types::bidiL || type == Types::bidiR || type == Types::bidiEN ||
                     type == Types::bidiAN)
                context.mirrored = false;
            return;
        }
    }
}

CGrowingLine::eCut CGrowingLine::Cuts(const sContext& context, const std::vector<sUnit>& units,
                                      int at, int next, LONG& excess, bool& singleRun) const {
    excess = 0;
    singleRun = false;
    if (context.blocked || next < 0)
        return eCut::No;
    const sUnit& before = units[static_cast<size_t>(at - 1)];
    const sUnit& after = units[static_cast<size_t>(at)];
    const sUnit& d = units[static_cast<size_t>(next)];
    if (d.kind == eUnit::Open || d.kind == eUnit::Blocker)
        return eCut::No;
    if (!m_rules.ordered) {
        // The renderer ends its run at anything but a character; within a run, the run
        // measures as its two parts where the cut is clean. A part ending with an item
        // loses what the item has for ending the line.
        if (context.any && context.lastIsItem)
            excess = m_rules.itemAllowance;
        if (before.kind != eUnit::Character || after.kind != eUnit::Character)
            return eCut::Yes;
        return context.mirrored
                   ? eCut::No
                   : CutsCleanly(before.code, context.base, after.code, m_rules.ownShaper);
    }
    if (!context.any)
        return eCut::Yes; // nothing before that takes room or has a place in the order
    const bool bothCharacters = !context.lastIsItem && d.kind == eUnit::Character;
    const bool sameState = d.state == context.lastState;
    const eCut clean = bothCharacters
                           ? CutsCleanly(context.last, context.base, d.code, m_rules.ownShaper)
                           : eCut::No;
    const bool inOrder = context.inOrder && m_rules.evenStart && (m_rules.baseLevel & 1) == 0;
    // The line so far stays on the base level in logical order whatever follows, when what
    // meets at the cut takes its level from neither side: the ordering then shows the
    // rest after it as the rest shows on its own.
    auto keepsLevel = [](WCHAR c) {
        const int type = ClassOf(c);
        return type == Types::bidiL || type == Types::bidiWS;
    };
    if (inOrder && (context.lastIsItem || keepsLevel(context.last)) &&
        (d.kind != eUnit::Character || keepsLevel(d.code)) &&
        !ReordersLine(d.code, d.isString, context.lastIsItem ? 0 : context.last) &&
        (!bothCharacters || clean != eCut::No)) {
        if (bothCharacters && sameState)
            excess = m_rules.runAllowance;
        else if (context.lastIsItem)
            excess = m_rules.itemAllowance;
        return bothCharacters ? clean : eCut::Yes;
    }
    if (context.singleRun && bothCharacters && sameState && !Mirrored(d.code) &&
        clean != eCut::No) {
        // One run whatever the order, while the line stays one: its width is that of its
        // characters.
        excess = m_rules.runAllowance;
        singleRun = true;
        return clean;
    }
    return eCut::No;
}

void CGrowingLine::Grown() {
    if (m_text == nullptr)
        return;
    CheckProvisional();
    SettleByRules();
    Bound();
    m_again = false;
}

void CGrowingLine::SettleByRules() {
    Read();
    const int count = static_cast<int>(m_units.size());
    if (count < 2)
        return;
    // The first character or item at or after each place.
    std::vector<int> nextItem(static_cast<size_t>(count) + 1, -1);
    for (int i = count - 1; i >= 0; --i) {
        const sUnit& unit = m_units[static_cast<size_t>(i)];
        nextItem[static_cast<size_t>(i)] =
            unit.kind == eUnit::Format ? nextItem[static_cast<size_t>(i) + 1] : i;
    }
    // Where a place settled holds with the text after it, as settled by the rules alone
    // or as one run.
    const sHolds settles = SettlesFrom();
    const int holds = settles.For(m_place.singleRunSettled);
    const int holdsAsOneRun = settles.asOneRun;
    // The last place the rules let settle, but for those in ruledOut (where given).
    sContext settledContext;
    int cut = -1;
    eCut cutKind = eCut::No;
    LONG cutExcess = 0;
    bool singleRun = false;
    auto lastPlace = [&](const std::vector<std::uint8_t>* ruledOut) __attribute__((always_inline)) {
        cut = -1;
        singleRun = m_place.singleRunSettled;
        sContext context = m_place.context;
        for (int at = 0; at < count; ++at) {
            // Nor right after a supplementary character.
            if (at >= holds && at > 0 && !Supplementary(m_units[static_cast<size_t>(at) - 1]) &&
                !(ruledOut && (*ruledOut)[static_cast<size_t>(at)])) {
                LONG excess = 0;
                bool onlyAsOneRun = false;
                const eCut kind = Cuts(context, m_units, at, nextItem[static_cast<size_t>(at)],
                                       excess, onlyAsOneRun);
                if (kind != eCut::No && (!(singleRun || onlyAsOneRun) || at >= holdsAsOneRun)) {
                    cut = at;
                    cutKind = kind;
                    cutExcess = excess;
                    settledContext = context;
                    singleRun = singleRun || onlyAsOneRun;
                }
            }
            Take(context, m_units[static_cast<size_t>(at)]);
            if (context.blocked)
                break;
        }
    };
    // A mark sits on the last character before it that is drawn: no place settles before
    // characters shown as nothing that a mark follows. Where the line ends among them, one
    // may yet follow, which SettlesFrom finds. Few lines hold such a mark: the places before
    // them are ruled out only where the place found is one.
    const auto firstAfter = [&](int at) {
        return static_cast<size_t>(m_rules.ordered ? nextItem[static_cast<size_t>(at)] : at);
    };
    lastPlace(nullptr);
    if (cut > 0 && ShownAsNothing(m_units[firstAfter(cut)], m_rules.ordered) &&
        MarkAfterNothing(firstAfter(cut)) > 0) {
        std::vector<std::uint8_t> ruledOut(static_cast<size_t>(count), 0);
        for (int at = 1; at < count; ++at) {
            const size_t first = firstAfter(at);
            ruledOut[static_cast<size_t>(at)] = first < m_units.size() &&
                                                ShownAsNothing(m_units[first], m_rules.ordered) &&
                                                MarkAfterNothing(first) > 0;
        }
        lastPlace(&ruledOut);
    }
    if (cut < 0)
        return;
    if (cutKind == eCut::Provisional && !m_provisional) {
        // The place to go back to if a letter joins across what is settled now.
        m_kept = m_place;
        m_text->Keep();
        m_provisional = true;
        m_provisionalBase = settledContext.base;
    } else if (cutKind == eCut::Yes) {
        m_provisional = false;
    }
    const int end = m_units[static_cast<size_t>(cut) - 1].end;
    if (cutKind == eCut::Provisional) {
        // A guess is measured once the text after it proves it (Realise): most guesses
        // that a letter after it undoes are never measured.
        m_unmeasured = {true, m_place.settled, m_place.size, m_place.excess};
    } else {
        const CSize part = Measure(m_place.settled, end);
        m_place.size = m_place.settled == 0 ? part : Join(m_place.size, part, m_place.excess);
        m_text->Settle(end);
    }
    m_place.settled = end;
    m_place.excess = cutExcess;
    m_place.context = settledContext;
    m_place.singleRunSettled = singleRun;
    m_place.beforeNothing = ShownAsNothing(m_units[firstAfter(cut)], m_rules.ordered);
}

void CGrowingLine::Bound() {
    const int firm = m_provisional ? m_kept.settled : m_place.settled;
    if (m_end - firm <= kUnsettledCap)
        return;
    if (m_provisional) {
        // Past the cap the guess stands: the line goes on from where it last settled for
        // good, and settles anyway from there.
        m_place = m_kept;
        m_provisional = false;
        m_unmeasured.on = false;
        m_text->Return();
    }
    Read();
    const int count = static_cast<int>(m_units.size());
    if (count < 2)
        return;
    // Before the last unit, or a few units further back where that would part a mark, a
    // low surrogate or a character shown as nothing from what it follows.
    int cut = count - 1;
    for (int at = count - 1; at > 0 && at >= count - 8; --at) {
        const sUnit& unit = m_units[static_cast<size_t>(at)];
        if (unit.kind != eUnit::Character ||
            ((unit.code < 0xDC00 || unit.code > 0xDFFF) &&
             !IsMark(JoinOf(unit.code, m_rules.ownShaper)) && !ZeroWidth(unit.code))) {
            cut = at;
            break;
        }
    }
    const int from = m_place.settled;
    const int at = m_units[static_cast<size_t>(cut) - 1].end;
    // The rest as Size measured it, where nothing settled since.
    const CSize whole =
        m_rest.from == from && m_rest.end == m_end ? m_rest.size : Measure(from, -1);
    const CSize first = Measure(from, at);
    m_text->Settle(at);
    const CSize second = Measure(at, -1);
    sContext context = m_place.context;
    for (int i = 0; i < cut; ++i)
        Take(context, m_units[static_cast<size_t>(i)]);
    m_place.size = from == 0 ? first : Join(m_place.size, first, m_place.excess);
    m_place.settled = at;
    // The parts measure as the rest measured whole did.
    m_place.excess = Sum(Sum(first.cx, second.cx), -whole.cx);
    m_place.context = context;
    m_place.singleRunSettled = false;
    m_place.beforeNothing = ShownAsNothing(m_units[static_cast<size_t>(cut)], m_rules.ordered);
    m_exact = false;
}
