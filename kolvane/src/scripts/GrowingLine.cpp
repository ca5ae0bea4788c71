#include "scripts/GrowingLine.h"

#include <algorithm>
#include <climits>

#include "kolvane/ScriptBidiOrder.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

using Types = CUnicodeCharTypes;

constexpr WCHAR kZeroWidthNonJoiner = 0x200C;
constexpr WCHAR kZeroWidthJoiner = 0x200D;

int ClassOf(WCHAR c) {
    return Types::GetBiDirectionalType(c);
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
    // Below U+0300 no character combines with, joins to or is shaped by its neighbours;
    // Hebrew letters and the Arabic-Indic digits join nothing either. The mirrored ones
    // change with the level the ordering gives them.
    if (c >= 0x20 && c < 0x0300)
        return !Mirrored(c);
    return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0660 && c <= 0x0669) ||
           (c >= 0x06F0 && c <= 0x06F9);
}

bool CGrowingLine::Joining(WCHAR c) {
    // The Arabic, Syriac and N'Ko blocks but for their digits, and the presentation forms.
    if (c >= 0x0600 && c < 0x0900)
        return !((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9));
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

bool CGrowingLine::ZeroWidth(WCHAR c) {
    // Zero-width space, non-joiner, joiner, the direction marks, word joiner and the
    // zero-width no-break space: shown as nothing.
    return (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

bool CGrowingLine::CutsCleanly(WCHAR c, bool base, WCHAR d) {
    // Joining reaches across the zero-width characters to the last one that takes room
    // (base), and a joiner or non-joiner at the cut decides the form of what follows it.
    if (!(Plain(d) || ZeroWidth(d)))
        return false;
    if (Plain(c))
        return true;
    return ZeroWidth(c) && c != kZeroWidthJoiner && c != kZeroWidthNonJoiner && base;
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

void CGrowingLine::Start(CLineText* text, const sRules& rules) {
    m_text = text;
    m_rules = rules;
    m_settled = 0;
    m_singleRunSettled = false;
    m_settledSize = CSize(0, 0);
    m_excess = 0;
    m_context = sContext();
}

bool CGrowingLine::Same(CLineText* text, const sRules& rules) const {
    return m_text == text && m_rules.ordered == rules.ordered &&
           m_rules.evenStart == rules.evenStart && m_rules.baseLevel == rules.baseLevel &&
           m_rules.runAllowance == rules.runAllowance &&
           m_rules.itemAllowance == rules.itemAllowance;
}

CSize CGrowingLine::Size() {
    if (m_text == nullptr)
        return CSize(0, 0);
    if (m_rules.ordered && m_settled > 0) {
        // The renderer orders each run of the ordered line again on its own, from the
        // run's first letter: where that puts the neutrals around a letter that joins
        // differs as the line is measured whole or in parts. What was settled as one run
        // holds only while the line stays one.
        m_text->ReadUnits(m_settled, m_units);
        sContext context = m_context;
        for (const sUnit& unit : m_units) {
            Take(context, unit);
            if (context.joining || (m_singleRunSettled && !context.singleRun)) {
                Start(m_text, m_rules);
                break;
            }
        }
    }
    const CSize rest = m_text->Measure(m_settled, -1);
    if (m_settled == 0)
        return rest;
    return Join(m_settledSize, rest, m_excess);
}

void CGrowingLine::Take(sContext& context, const sUnit& unit) const {
    switch (unit.kind) {
        case eUnit::Format:
            // Without the ordering a format code ends the renderer's run.
            if (!m_rules.ordered) {
                context.base = true;
                context.mirrored = false;
            }
            return;
        case eUnit::Open:
        case eUnit::Blocker:
            context.blocked = true;
            context.singleRun = false;
            return;
        case eUnit::Item: {
            context.any = true;
            context.lastIsItem = true;
            context.last = unit.code;
            context.lastState = unit.state;
            context.base = true;
            context.mirrored = false;
            context.singleRun = false;
            if (ReordersLine(unit.code, unit.isString))
                context.inOrder = false;
            return;
        }
        case eUnit::Character: {
            const WCHAR c = unit.code;
            if (Mirrored(c) || (context.any && unit.state != context.lastState))
                context.singleRun = false;
            if (m_rules.ordered && Joining(c))
                context.joining = true;
            context.any = true;
            context.lastIsItem = false;
            context.last = c;
            context.lastState = unit.state;
            if (!ZeroWidth(c))
                context.base = Plain(c);
            if (ReordersLine(c, false))
                context.inOrder = false;
            const int type = ClassOf(c);
            if (Mirrored(c))
                context.mirrored = true;
            else if (type == Types::bidiL || type == Types::bidiR || type == Types::bidiEN ||
                     type == Types::bidiAN)
                context.mirrored = false;
            return;
        }
    }
}

bool CGrowingLine::Cuts(const sContext& context, const std::vector<sUnit>& units, int at, int next,
                        LONG& excess, bool& singleRun) const {
    excess = 0;
    singleRun = false;
    if (context.blocked || next < 0)
        return false;
    const sUnit& before = units[static_cast<size_t>(at - 1)];
    const sUnit& after = units[static_cast<size_t>(at)];
    const sUnit& d = units[static_cast<size_t>(next)];
    if (d.kind == eUnit::Open || d.kind == eUnit::Blocker)
        return false;
    if (!m_rules.ordered) {
        // The renderer ends its run at anything but a character; within a run, the run
        // measures as its two parts where the cut is clean. A part ending with an item
        // loses what the item has for ending the line.
        if (context.any && context.lastIsItem)
            excess = m_rules.itemAllowance;
        if (before.kind != eUnit::Character || after.kind != eUnit::Character)
            return true;
        return !context.mirrored && CutsCleanly(before.code, context.base, after.code);
    }
    if (context.joining)
        return false;
    if (!context.any)
        return true; // nothing before that takes room or has a place in the order
    const bool bothCharacters = !context.lastIsItem && d.kind == eUnit::Character;
    const bool sameState = d.state == context.lastState;
    const bool clean = bothCharacters && CutsCleanly(context.last, context.base, d.code);
    const bool inOrder = context.inOrder && m_rules.evenStart && (m_rules.baseLevel & 1) == 0;
    // The line so far stays on the base level in logical order whatever follows, when what
    // meets at the cut takes its level from neither side: the ordering then shows the
    // rest after it as the rest shows on its own.
    auto keepsLevel = [](WCHAR c) {
        const int type = ClassOf(c);
        return type == Types::bidiL || type == Types::bidiWS;
    };
    if (inOrder && (context.lastIsItem || keepsLevel(context.last)) &&
        (d.kind != eUnit::Character || keepsLevel(d.code)) && !ReordersLine(d.code, d.isString) &&
        (!bothCharacters || clean)) {
        if (bothCharacters && sameState)
            excess = m_rules.runAllowance;
        else if (context.lastIsItem)
            excess = m_rules.itemAllowance;
        return true;
    }
    if (context.singleRun && bothCharacters && sameState && !Mirrored(d.code) && clean) {
        // One run whatever the order, while the line stays one: its width is that of its
        // characters.
        excess = m_rules.runAllowance;
        singleRun = true;
        return true;
    }
    return false;
}

void CGrowingLine::Grown() {
    if (m_text == nullptr)
        return;
    m_text->ReadUnits(m_settled, m_units);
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
    sContext context = m_context;
    sContext settledContext;
    int cut = -1;
    LONG cutExcess = 0;
    bool singleRun = m_singleRunSettled;
    for (int at = 0; at < count; ++at) {
        if (at > 0) {
            LONG excess = 0;
            bool onlyAsOneRun = false;
            if (Cuts(context, m_units, at, nextItem[static_cast<size_t>(at)], excess,
                     onlyAsOneRun)) {
                cut = at;
                cutExcess = excess;
                settledContext = context;
                singleRun = singleRun || onlyAsOneRun;
            }
        }
        Take(context, m_units[static_cast<size_t>(at)]);
        if (context.blocked)
            break;
    }
    if (cut < 0)
        return;
    const int end = m_units[static_cast<size_t>(cut) - 1].end;
    const CSize part = m_text->Measure(m_settled, end);
    m_settledSize = m_settled == 0 ? part : Join(m_settledSize, part, m_excess);
    m_text->Settle(end);
    m_settled = end;
    m_excess = cutExcess;
    m_context = settledContext;
    m_singleRunSettled = singleRun;
}
