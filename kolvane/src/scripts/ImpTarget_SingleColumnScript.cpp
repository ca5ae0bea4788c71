#include "kolvane/ImpTarget_SingleColumnScript.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/ScriptBidiOrder.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TR55TextEvent.h"
#include "platform/Geometry.h"
#include "scripts/GrowingLine.h"
#include "scripts/LastHolding.h"
#include "scripts/OwedBreak.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNCREATE(CImpTarget_SingleColumnScript, CImportTarget)

namespace {

constexpr int kPresenterNameField = 7;
constexpr int kItemIsBreakField = 90;
constexpr eScriptDrawMode kMeasureMode = sdmPromptEditor;
// Colours with a format code of their own: U+F00E to U+F012.
constexpr int kColourCodes = 5;

void AppendCode(StringW& text, WCHAR code) {
    text += code;
}

// The script's codes are no characters: no cluster reaches across one (the text either
// side of a format change is drawn as a run of its own).
bool IsScriptCode(WCHAR unit) {
    return CScriptElementScanner::KindOf(unit) != eScriptElementKind::Character;
}

// Where the pending text is placed before next joins it (owed_break::TakenBefore): at the
// break it owes after a character, unless next joins that character into one cluster.
int TakenBefore(const StringW& pending, WCHAR next) {
    const WCHAR* text = pending;
    return owed_break::TakenBefore(
        pending.GetLength(),
        [text](int i) { return IsScriptCode(text[i]) ? CClusterBounds::kControlUnit : text[i]; },
        [](WCHAR unit) { return chAllowBreakAfter(unit) != 0; },
        IsScriptCode(next) ? CClusterBounds::kControlUnit : next);
}

// Where text too wide for a line may be cut, for the rest of it from a position on. Cutting
// at the last wrap position of what is left (chFindLastWrapPos) again and again gives, from
// the whole rest down:
//  - its wrap opportunities, read forwards with group data ending at the next control:
//    before an element other than a character that allows a break before it, after any
//    element that allows one after it;
//  - below the first of them, where chFindLastWrapPos gives up the last visible element,
//    the start of each element that occupies a position, read backwards from there.
// On well-formed text the two readings agree; on a group left open, closed by another code
// or holding codes they need not, and a cut inside an element of one reading makes the
// rest read otherwise from there. Each reading is therefore kept for the rest and mended
// at a cut only as far as the rest reads differently, so that the text is read about once
// however many lines it fills.
//
// Every candidate is a bound between clusters (CClusterBounds, read once for the text):
// what a reader takes for one character is never parted, a cluster wider than a line
// standing on a line of its own.
class CCutPositions {
public:
    CCutPositions(const WCHAR* text, int length)
        : m_text(text), m_length(length), m_forward(text, length, eScriptGroupEnd::NextControl) {
        m_clusters.Read(text, length, IsScriptCode);
        sScriptElement e;
        for (int pos = 0; m_forward.ElementAt(pos, e); pos = e.end) {
            m_starts.push_back(pos);
            AddBreaks(e, m_breaks);
        }
        // A cut leaves something on the line.
        if (!m_breaks.empty() && m_breaks.front() == 0)
            m_breaks.pop_front();
        Walk();
    }

    // The rest now starts at from, past the start before.
    void StartAt(int from) {
        m_from = from;
        while (!m_starts.empty() && m_starts.front() < from)
            m_starts.pop_front();
        if (from < m_length && (m_starts.empty() || m_starts.front() != from))
            ReadForwardFrom(from);
        while (!m_breaks.empty() && m_breaks.front() <= from)
            m_breaks.pop_front();
        if (FirstBreak() != m_walkFrom)
            Walk();
        else
            MendWalk();
    }

    // The candidates, ascending: the element starts below the first opportunity, the
    // opportunities, and the end of the text.
    int Count() const { return static_cast<int>(m_chain.size() + m_breaks.size()) + 1; }
    int At(int i) const {
        const int below = static_cast<int>(m_chain.size());
        if (i < below)
            return m_chain[static_cast<size_t>(below - 1 - i)];
        i -= below;
        return i < static_cast<int>(m_breaks.size()) ? m_breaks[static_cast<size_t>(i)] : m_length;
    }

    // The rest up to and including its first element that occupies a position (the codes
    // before it go with it) and the rest of that element's cluster; the whole rest when it
    // has none.
    int FirstElementEnd() const {
        const CScriptElementScanner scan(m_text + m_from, m_length - m_from,
                                         eScriptGroupEnd::SameCode);
        sScriptElement e;
        for (int pos = 0; scan.ElementAt(pos, e); pos = e.end)
            if (e.OccupiesPosition())
                return m_clusters.BoundAfter(m_from + e.end - 1);
        return m_length;
    }

private:
    void AddBreaks(const sScriptElement& e, std::deque<int>& breaks) const {
        if (e.IsFormatting())
            return;
        if (e.kind != eScriptElementKind::Character && chAllowBreakBefore(e.code) &&
            (breaks.empty() || breaks.back() != e.start) && m_clusters.IsBound(e.start))
            breaks.push_back(e.start);
        if (chAllowBreakAfter(e.code) && e.end < m_length && m_clusters.IsBound(e.end))
            breaks.push_back(e.end);
    }

    int FirstBreak() const { return m_breaks.empty() ? m_length : m_breaks.front(); }

    // The rest starts inside an element of the forward reading: read it again from there
    // up to where it meets the reading kept.
    void ReadForwardFrom(int from) {
        std::deque<int> starts;
        std::deque<int> breaks;
        sScriptElement e;
        int pos = from;
        for (; pos < m_length; pos = e.end) {
            while (!m_starts.empty() && m_starts.front() < pos)
                m_starts.pop_front();
            if (pos != from && !m_starts.empty() && m_starts.front() == pos)
                break;
            m_forward.ElementAt(pos, e);
            starts.push_back(pos);
            AddBreaks(e, breaks);
        }
        // The element met stays; an opportunity there stays only when it is its own.
        while (!m_breaks.empty() && m_breaks.front() <= pos)
            m_breaks.pop_front();
        if (pos < m_length) {
            m_forward.ElementAt(pos, e);
            if (!e.IsFormatting() && e.kind != eScriptElementKind::Character &&
                chAllowBreakBefore(e.code) && (breaks.empty() || breaks.back() != pos) &&
                m_clusters.IsBound(pos))
                breaks.push_back(pos);
        }
        m_starts.insert(m_starts.begin(), starts.begin(), starts.end());
        m_breaks.insert(m_breaks.begin(), breaks.begin(), breaks.end());
    }

    // Reads the rest backwards from its first opportunity.
    void Walk() {
        m_walkFrom = FirstBreak();
        m_bounds.clear();
        m_chain.clear();
        const CScriptElementScanner rest(m_text + m_from, m_length - m_from,
                                         eScriptGroupEnd::NextControl);
        sScriptElement e;
        m_bounds.push_back(m_walkFrom);
        for (int pos = m_walkFrom - m_from; rest.ElementBefore(pos, e); pos = e.start) {
            if (!e.IsFormatting() && e.start > 0 && m_clusters.IsBound(m_from + e.start))
                m_chain.push_back(m_from + e.start);
            m_bounds.push_back(m_from + e.start);
        }
    }

    // The rest starts further on below the same opportunity: the backward reading holds
    // above the start, but for an element it cuts. Read from the rest, that element's
    // last unit stands alone (no control before it is left to open it) and the units
    // before it, which its data were, are characters.
    void MendWalk() {
        while (!m_chain.empty() && m_chain.back() <= m_from)
            m_chain.pop_back();
        while (!m_bounds.empty() && m_bounds.back() < m_from)
            m_bounds.pop_back();
        if (m_bounds.empty() || m_bounds.back() == m_from)
            return;
        const int end = m_bounds.back();
        const bool lastIsFormatting =
            CScriptElementScanner::KindOf(m_text[end - 1]) == eScriptElementKind::FormatGroup;
        for (int pos = end - 1; pos >= m_from; --pos) {
            m_bounds.push_back(pos);
            if (pos > m_from && (pos < end - 1 || !lastIsFormatting) && m_clusters.IsBound(pos))
                m_chain.push_back(pos);
        }
    }

    const WCHAR* m_text;
    int m_length;
    CScriptElementScanner m_forward;
    CClusterBounds m_clusters;
    int m_from = 0;
    std::deque<int> m_starts;  // starts of the forward reading's elements from the rest on
    std::deque<int> m_breaks;  // its wrap opportunities past the rest's start
    int m_walkFrom = -1;       // the opportunity the backward reading starts at
    std::vector<int> m_bounds; // that reading's element bounds, descending to the rest's start
    std::vector<int> m_chain;  // its starts of elements that occupy a position, descending
};

} // namespace

// The line being filled, as the growing line reads and measures it: its text, and the state
// at its start and where it settled.
class CImpTarget_SingleColumnScript::CFilledLine : public CGrowingLine::CLineText {
public:
    explicit CFilledLine(CScriptRenderer& renderer) : m_renderer(renderer) {}

    CGrowingLine growing;

    void Start(SCTEntry* line, const CScriptState& start, int baseLevel, bool ordered) {
        m_line = line;
        m_text.assign(static_cast<const WCHAR*>(line->GetData()),
                      static_cast<size_t>(line->GetData().GetLength()));
        m_start = start;
        m_settledState = start;
        m_settled = 0;
        m_baseLevel = baseLevel;
        m_ordered = ordered;
        m_states.clear();
        m_pieces.assign(1, m_text.size());
    }
    // The line is left: one the growing line no longer measures exactly is measured whole,
    // so that its stored size is its own. Where that is wider than width, the line is cut
    // after the last piece it took with which it measures no wider (found by halving; the
    // first stays, which fitted on its own), and the cut is returned: 0 for none.
    size_t Finish(LONG width = INT_MAX) {
        size_t cut = 0;
        if (m_line != nullptr && !growing.Exact() &&
            static_cast<size_t>(m_line->GetData().GetLength()) == m_text.size()) {
            CSize size = growing.Whole();
            if (size.cx > width && m_pieces.size() > 1) {
                // The size of the piece found is the last one measured that fitted.
                CSize fittingSize;
                const size_t fitting = LastFittingPiece(m_pieces.size(), [&](size_t at) {
                    const CSize measured = Measured(m_pieces[at]);
                    if (measured.cx > width)
                        return false;
                    fittingSize = measured;
                    return true;
                });
                cut = m_pieces[fitting];
                size = fitting == 0 ? Measured(cut) : fittingSize;
            }
            m_line->SetSize(size);
        }
        Reset();
        return cut;
    }
    // The piece appended is the line's.
    void Taken() { m_pieces.push_back(m_text.size()); }
    // No line yet.
    void Reset() {
        m_line = nullptr;
        m_text.clear();
        growing.Start(nullptr, CGrowingLine::sRules());
    }
    const SCTEntry* Line() const { return m_line; }
    size_t Length() const { return m_text.size(); }
    void Append(const StringW& piece) {
        m_text.append(static_cast<const WCHAR*>(piece), static_cast<size_t>(piece.GetLength()));
    }
    void Truncate(size_t length) { m_text.resize(length); }

    void ReadUnits(int from, std::vector<CGrowingLine::sUnit>& units) override {
        units.clear();
        const WCHAR* text = m_text.data() + from;
        const int length = static_cast<int>(m_text.size()) - from;
        const CScriptElementScanner scan(text, length, eScriptGroupEnd::NextControl);
        // The renderer gives the ordering's items the attributes the format codes set.
        CScriptState state = from == 0 ? m_start : m_settledState;
        // The state changes only at format codes: its number is looked up again only there.
        int number = -1;
        sScriptElement e;
        for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
            CGrowingLine::sUnit unit;
            unit.code = e.code;
            unit.end = from + e.end;
            if (e.IsGroup() && !e.closed) {
                unit.kind = CGrowingLine::eUnit::Open;
            } else if (e.IsFormatting()) {
                unit.kind = CGrowingLine::eUnit::Format;
                m_renderer.ApplyEmbeddedStates(kMeasureMode, state,
                                               StringW(text + e.start, e.end - e.start));
                number = -1;
            } else if (e.kind == eScriptElementKind::Character) {
                unit.kind = CGrowingLine::eUnit::Character;
            } else {
                unit.kind = CGrowingLine::eUnit::Item;
                unit.isString = e.kind == eScriptElementKind::EmbeddedObject;
            }
            if (number < 0)
                number = StateNumber(state);
            unit.state = number;
            units.push_back(unit);
        }
    }

    CSize Measure(int from, int to) override {
        if (to < 0)
            to = static_cast<int>(m_text.size());
        m_measured = from == 0 ? m_start : m_settledState;
        return m_renderer.CalcStringSizeApply(
            kMeasureMode, m_measured, StringW(m_text.data() + from, to - from), m_baseLevel);
    }

    void Settle(int at) override {
        m_settled = at;
        m_settledState = m_measured;
    }
    // The line's first length units measured whole, counted.
    CSize Measured(size_t length) {
        CGrowingLine::Count(static_cast<long long>(length));
        return Measure(0, static_cast<int>(length));
    }
    void Keep() override {
        m_kept = m_settled;
        m_keptState = m_settledState;
    }
    void Return() override {
        m_settled = m_kept;
        m_settledState = m_keptState;
    }

private:
    // Equal numbers for the attributes the renderer gives one item state.
    int StateNumber(const CScriptState& state) {
        if (!m_ordered)
            return 0;
        for (size_t i = 0; i < m_states.size(); ++i)
            if (m_states[i].GetFlags() == state.GetFlags() &&
                m_states[i].GetLocale() == state.GetLocale() &&
                !(m_states[i].GetFont() != state.GetFont()))
                return static_cast<int>(i);
        m_states.push_back(state);
        return static_cast<int>(m_states.size()) - 1;
    }

    CScriptRenderer& m_renderer;
    SCTEntry* m_line = nullptr;
    std::u16string m_text;
    CScriptState m_start;
    CScriptState m_settledState;
    CScriptState m_measured;
    int m_settled = 0;
    CScriptState m_keptState;
    int m_kept = 0;
    int m_baseLevel = 0;
    bool m_ordered = false;
    std::vector<CScriptState> m_states;
    std::vector<size_t> m_pieces; // the line's length after its first piece and each taken
};

CImportTarget* CSingleColumnText::CreateImportTarget(CSCTextOwnerInterface* owner,
                                                     CFieldStore* fields) {
    auto* target = new CImpTarget_SingleColumnScript;
    target->Initialise(fields, owner);
    return target;
}

CImpTarget_SingleColumnScript::CImpTarget_SingleColumnScript()
    : m_document(nullptr), m_fields(nullptr), m_owner(nullptr), m_locks(0), m_line(0),
      m_fontScale(100), m_otherColumn(false), m_textOpen(false), m_attached(false),
      m_filled(std::make_unique<CFilledLine>(m_renderer)) {}

CImpTarget_SingleColumnScript::~CImpTarget_SingleColumnScript() {
    ReleaseDocument();
}

void CImpTarget_SingleColumnScript::ReleaseDocument() {
    m_filled->Reset();
    if (m_attached) {
        m_renderer.DetachDC();
        m_attached = false;
    }
    delete m_document;
    m_document = nullptr;
}

resultCode CImpTarget_SingleColumnScript::Initialise(CFieldStore* fields,
                                                     CSCTextOwnerInterface* owner) {
    m_fields = fields;
    m_owner = owner;
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::Prepare(CProgressSink*, int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::Complete() {
    if (m_document == nullptr)
        return resultCode(rcSuccess);
    if (LeaveLine())
        Flush();
    m_filled->Finish();
    if (m_attached) {
        m_renderer.DetachDC();
        m_attached = false;
    }
    m_document->CalculatePositions(0);
    if (m_fields != nullptr)
        m_document->CalculateFieldsDirect(*m_fields);
    return resultCode(rcSuccess);
}

CTextObject* CImpTarget_SingleColumnScript::DetachResult() {
    if (m_document != nullptr && LeaveLine())
        Flush();
    m_filled->Finish();
    if (m_attached) {
        m_renderer.DetachDC();
        m_attached = false;
    }
    CSingleColumnText* document = m_document;
    m_document = nullptr;
    return document;
}

resultCode CImpTarget_SingleColumnScript::BeginFields() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::EndFields() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetItemBreakState(int isBreak) {
    if (m_fields != nullptr)
        m_fields->SetValue(kItemIsBreakField, isBreak);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteField(int id, const GUID& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteField(int id, unsigned char* data, DWORD count) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, static_cast<const void*>(data), count);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteField(int id, const CTimecode& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteField(int id, const WCHAR* value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteField(int id, int value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::DeleteField(int id) {
    if (m_fields != nullptr)
        m_fields->DeleteValue(id);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::BeginText(int fontScale, WORD locale) {
    // A second text replaces a document nobody took.
    ReleaseDocument();
    m_textOpen = true;
    m_document = new CSingleColumnText(m_owner);
    CPresenterTable* ownerTable = m_owner ? m_owner->GetPresenterTable() : nullptr;
    m_document->CreateNew(m_owner ? m_owner->GetPromptWidth() : 0,
                          m_owner ? m_owner->GetDefaultFont() : CFontDescriptor(), 0, locale);
    m_line = 0;
    m_pending.Empty();
    if (fontScale == 0)
        m_fontScale = 700;
    else if (fontScale < 0)
        m_fontScale = 100;
    else
        m_fontScale = static_cast<int>(static_cast<long long>(fontScale) * 7 > 0x7FFFFFFF
                                           ? 0x7FFFFFFF
                                           : static_cast<long long>(fontScale) * 7);

    m_presenters = CPresenterTable();
    m_locks = 0;
    if (ownerTable != nullptr) {
        m_presenters = *ownerTable;
        // A copy of a table that is not valid keeps none of its locks; the owner's count.
        m_locks = ownerTable->GetLocks().m_bits;
    }
    if (m_dc.GetSafeHdc() == nullptr)
        m_dc.CreateCompatibleDC(nullptr);
    m_renderer.Initialise(&m_presenters, &m_colours, m_document->GetDefaultFont());
    m_renderer.AttachDC(m_dc.GetSafeHdc());
    m_attached = true;

    m_neutralLines = 0;
    m_emptyDirection = m_document->GetBaseDirection(0);
    m_linesDirection = m_emptyDirection;
    m_directionLine = nullptr;
    m_filled->Reset();
    m_document->GetColumnTopState(m_requested);
    StringW presenter;
    if (m_fields != nullptr && m_fields->GetValue(kPresenterNameField, presenter))
        m_renderer.ApplyPresTableStates(kMeasureMode, m_requested, presenter);
    m_written = m_requested;
    m_emitted = m_requested;
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::EndText() {
    if (m_document != nullptr && m_textOpen) {
        Flush();
        AddElement(SCCH_FILE_END);
        Flush();
        if (LeaveLine())
            Flush();
        m_filled->Finish();
    }
    m_textOpen = false;
    return resultCode(rcSuccess);
}

void CImpTarget_SingleColumnScript::SetRequestedFlag(DWORD bit, int on, DWORD lock) {
    if (!InScript() || (m_locks & lock) != 0)
        return;
    DWORD flags = m_requested.GetFlags() & ~bit;
    if (on & 1)
        flags |= bit;
    m_requested.SetFlags(flags);
}

resultCode CImpTarget_SingleColumnScript::SetBold(int on) {
    SetRequestedFlag(SCRIPT_STATE_BOLD, on, presLockBold);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetUnderline(int on) {
    SetRequestedFlag(SCRIPT_STATE_UNDERLINE, on, presLockUnderline);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetItalic(int on) {
    SetRequestedFlag(SCRIPT_STATE_ITALIC, on, presLockItalic);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetInverse(int on) {
    SetRequestedFlag(SCRIPT_STATE_INVERSE, on, presLockInverse);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetNotPrompted(int on) {
    SetRequestedFlag(SCRIPT_STATE_NOT_PROMPTED, on, 0);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetNotCaptioned(int on) {
    SetRequestedFlag(SCRIPT_STATE_NOT_CAPTIONED, on, 0);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetLocale(WORD locale) {
    if (InScript())
        m_requested.SetLocale(locale);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetFontDescriptor(const CFontDescriptor& font) {
    if (!InScript() || (m_locks & presLockFont) != 0)
        return resultCode(rcSuccess);
    CFontDescriptor scaled(font);
    scaled.SetSize(MulDiv(font.GetSize(), m_fontScale, 100));
    m_requested.SetFont(scaled);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetColour(int colour) {
    if (!InScript() || (m_locks & presLockColour) != 0)
        return resultCode(rcSuccess);
    const int index = colour & 7;
    // Indexes 5-7 have no code that a reader knows.
    if (index >= kColourCodes)
        return resultCode(rcSuccess);
    m_requested.SetFlags((m_requested.GetFlags() & ~SCRIPT_STATE_COLOUR_MASK) |
                         (static_cast<DWORD>(index) << SCRIPT_STATE_COLOUR_SHIFT));
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetBGColour(int) {
    return resultCode(rcSuccess);
}

void CImpTarget_SingleColumnScript::EmitStateChanges() {
    const DWORD want = m_requested.GetFlags();
    const DWORD have = m_emitted.GetFlags();
    // Asked before every character: most find nothing changed, and need no codes.
    if (want == have && m_requested.GetLocale() == m_emitted.GetLocale() &&
        m_requested.GetFont() == m_emitted.GetFont()) {
        m_emitted.SetDirectionState(m_requested.GetDirectionState());
        return;
    }
    StringW codes;
    struct Pair {
        DWORD bit;
        WCHAR off;
    };
    static const Pair kFlags[] = {{SCRIPT_STATE_BOLD, SCCH_BOLD_OFF},
                                  {SCRIPT_STATE_UNDERLINE, SCCH_UNDERLINE_OFF},
                                  {SCRIPT_STATE_ITALIC, SCCH_ITALIC_OFF},
                                  {SCRIPT_STATE_INVERSE, SCCH_INVERSE_OFF}};
    for (const Pair& p : kFlags)
        if ((want & p.bit) != (have & p.bit))
            AppendCode(codes, static_cast<WCHAR>(p.off + ((want & p.bit) ? 1 : 0)));
    if ((want & SCRIPT_STATE_COLOUR_MASK) != (have & SCRIPT_STATE_COLOUR_MASK))
        AppendCode(codes, static_cast<WCHAR>(SCCH_COLOUR_0 + ((want & SCRIPT_STATE_COLOUR_MASK) >>
                                                              SCRIPT_STATE_COLOUR_SHIFT)));
    static const Pair kMarks[] = {{SCRIPT_STATE_NOT_PROMPTED, SCCH_NOT_PROMPTED_OFF},
                                  {SCRIPT_STATE_NOT_CAPTIONED, SCCH_NOT_CAPTIONED_OFF}};
    for (const Pair& p : kMarks)
        if ((want & p.bit) != (have & p.bit))
            AppendCode(codes, static_cast<WCHAR>(p.off + ((want & p.bit) ? 1 : 0)));
    if (m_requested.GetLocale() != m_emitted.GetLocale()) {
        AppendCode(codes, SCCH_LOCALE);
        for (char digit : std::to_string(m_requested.GetLocale()))
            codes += static_cast<WCHAR>(digit);
        AppendCode(codes, SCCH_LOCALE);
    }
    if (m_requested.GetFont() != m_emitted.GetFont()) {
        AppendCode(codes, SCCH_FONT);
        codes += m_requested.GetFont().GetEmbeddingString();
        AppendCode(codes, SCCH_FONT);
    }
    if (!codes.IsEmpty()) {
        // A break the pending text owes holds before a code: the text is placed first, as
        // at the break, in the state it leads to.
        if (TakenBefore(m_pending, codes[0]) >= 0) {
            const CScriptState requested = m_requested;
            m_requested = m_emitted;
            Flush();
            m_requested = requested;
        }
        m_pending += codes;
    }
    m_emitted = m_requested;
}

void CImpTarget_SingleColumnScript::AddElement(WCHAR code) {
    EmitStateChanges();
    if (chForceBreakBefore(code)) {
        Flush();
        NextLine();
    } else if (chAllowBreakBefore(code) || TakenBefore(m_pending, code) >= 0) {
        Flush();
    }
    AppendCode(m_pending, code);
    if (chForceBreakAfter(code)) {
        Flush();
        NextLine();
    } else if (chAllowBreakAfter(code)) {
        Flush();
    }
}

void CImpTarget_SingleColumnScript::AddEvent(WCHAR code, const StringW& data) {
    if (!InScript())
        return;
    Flush();
    m_pending.Empty();
    AppendCode(m_pending, code);
    m_pending += data;
    AppendCode(m_pending, code);
    Flush();
}

void CImpTarget_SingleColumnScript::NextLine() {
    if (LeaveLine())
        Flush(); // on a line of its own: nothing joins it there
    Advance();
}

void CImpTarget_SingleColumnScript::Advance() {
    if (m_line != m_document->GetLineCount())
        ++m_line;
}

bool CImpTarget_SingleColumnScript::LeaveLine() {
    // Only a line the growing line no longer measured exactly can be wider than it seemed.
    auto* line = const_cast<SCTEntry*>(m_filled->Line());
    if (line == nullptr || m_line >= m_document->GetLineCount() ||
        m_document->GetLine(m_line) != line)
        return false;
    const size_t cut = m_filled->Finish(m_document->GetWidth());
    if (cut == 0)
        return false;
    const StringW& data = line->GetData();
    const int length = static_cast<int>(cut);
    const StringW kept(static_cast<const WCHAR*>(data), length);
    StringW rest(static_cast<const WCHAR*>(data) + length, data.GetLength() - length);
    CScriptState state;
    line->GetCachedState(state);
    m_renderer.ApplyEmbeddedStates(kMeasureMode, state, kept);
    rest += m_pending;
    m_pending = rest;
    m_written = state;
    line->SetData(kept);
    Advance();
    return true;
}

SCTEntry* CImpTarget_SingleColumnScript::LineToFill() {
    if (m_line == m_document->GetLineCount() - 1)
        return m_document->GetLine(m_line);
    auto* line = new SCTEntry;
    if (m_line > 0)
        if (SCTEntry* before = m_document->GetLine(m_line - 1))
            line->CopyFlags(*before);
    CUnicodeManager* unicode = CUnicodeManager::GetObjectA();
    if (unicode != nullptr && unicode->IsLocaleRTL(m_requested.GetLocale()))
        line->SetRightJustify(1);
    m_document->InsertLine(m_line, line);
    return line;
}

int CImpTarget_SingleColumnScript::BaseDirection(int pending) {
    const int count = m_document->GetLineCount();
    for (int i = m_neutralLines; i < count; ++i) {
        const SCTEntry* line = m_document->GetLine(i);
        const int direction = i == count - 1
                                  ? LastLineDirection(*line)
                                  : CSingleColumnText::LineBaseDirection(line->GetData());
        if (direction >= 0)
            return direction;
        // The last line may still grow.
        if (i < count - 1)
            m_neutralLines = i + 1;
    }
    // Text about to be placed with the document's first strong character in it sets the
    // direction for the lines it goes to as well.
    if (pending == kUnread)
        pending = CSingleColumnText::LineBaseDirection(m_pending);
    return pending >= 0 ? pending : m_emptyDirection;
}

void CImpTarget_SingleColumnScript::MeasureLinesAgain(int baseLevel) {
    // Only the document's first strong character changes its direction, once: the lines
    // before it hold none, and were measured in the direction of a document without one.
    m_linesDirection = baseLevel;
    m_filled->Reset(); // measured whole here, and again from the start when it grows
    for (int i = 0; i < m_document->GetLineCount(); ++i) {
        SCTEntry* line = m_document->GetLine(i);
        CScriptState state;
        if (line->GetData().IsEmpty() || !line->GetCachedState(state))
            continue;
        CGrowingLine::Count(line->GetData().GetLength());
        line->SetSize(m_renderer.CalcStringSize(kMeasureMode, state, line->GetData(), baseLevel));
    }
}

int CImpTarget_SingleColumnScript::LastLineDirection(const SCTEntry& line) {
    // The line only grows: what was read of it holds no strongly directed character and
    // ends where an element ended.
    const StringW& text = line.GetData();
    if (m_directionLine != &line || m_directionRead > text.GetLength()) {
        m_directionLine = &line;
        m_directionRead = 0;
    }
    const CScriptElementScanner scan(text, eScriptGroupEnd::SameCode);
    sScriptElement e;
    for (int pos = m_directionRead; scan.ElementAt(pos, e); pos = e.end) {
        m_directionRead = e.start;
        if (e.IsGroup()) {
            // A group left open may yet close.
            if (!e.closed)
                return -1;
            continue;
        }
        const int type = BidiCharacterClass(e.code);
        if (type == 0 || type == 1)
            return type;
    }
    m_directionRead = text.GetLength();
    return -1;
}

bool CImpTarget_SingleColumnScript::StartsInOrder(const CScriptState& state, int baseLevel) {
    const __mc_direction_state dir = state.GetDirectionState();
    const long long level =
        std::clamp<long long>(static_cast<long long>(dir.level) + baseLevel, 0, 125);
    return dir.override == 0 && (level & 1) == 0;
}

CSize CImpTarget_SingleColumnScript::MeasureJoined(SCTEntry& line, int baseLevel) {
    // The line is measured again whole when it is not the one filled last, or its base
    // level or the ordering changed since (its first strong character sets the document's
    // direction, say).
    CUnicodeManager* unicode = CUnicodeManager::GetObjectA();
    CScriptState start;
    line.GetCachedState(start);
    CGrowingLine::sRules rules;
    rules.ordered = unicode != nullptr && unicode->IsBIDIEnabled(1) != 0;
    rules.ownShaper = unicode == nullptr || unicode->WindowsComplexLanguageHandlingEnabled() == 0;
    rules.evenStart = StartsInOrder(start, baseLevel);
    rules.baseLevel = baseLevel;
    rules.runAllowance = rules.ordered ? CScriptRenderer::kOrderedRunAllowance : 0;
    if (m_filled->Line() != &line ||
        m_filled->Length() != static_cast<size_t>(line.GetData().GetLength()) ||
        !m_filled->growing.Same(m_filled.get(), rules)) {
        m_filled->Finish();
        m_filled->Start(&line, start, baseLevel, rules.ordered);
        m_filled->growing.Start(m_filled.get(), rules);
        m_filled->growing.Grown();
    }
    m_filled->Append(m_pending);
    return m_filled->growing.Size();
}

void CImpTarget_SingleColumnScript::Flush() {
    // A break owed before a lone high surrogate holds: nothing that follows joins it.
    const bool highLast =
        !m_pending.IsEmpty() && owed_break::IsHighSurrogate(m_pending[m_pending.GetLength() - 1]);
    if (const int owed = highLast ? TakenBefore(m_pending, CClusterBounds::kControlUnit) : -1;
        owed > 0 && owed < m_pending.GetLength()) {
        const StringW tail(static_cast<const WCHAR*>(m_pending) + owed,
                           m_pending.GetLength() - owed);
        m_pending = StringW(static_cast<const WCHAR*>(m_pending), owed);
        Flush();
        m_pending = tail;
    }
    const int width = m_document->GetWidth();
    while (!m_pending.IsEmpty()) {
        const int baseLevel = BaseDirection();
        if (baseLevel != m_linesDirection)
            MeasureLinesAgain(baseLevel);
        SCTEntry* line = LineToFill();

        if (!line->GetData().IsEmpty()) {
            const size_t before = static_cast<size_t>(line->GetData().GetLength());
            CSize size = MeasureJoined(*line, baseLevel);
            // A line not measured exactly may measure otherwise whole: a piece it seems not
            // to take is tried on the line measured whole.
            if (size.cx > width)
                size = m_filled->growing.Checked();
            if (size.cx > width) {
                m_filled->Truncate(before);
                if (!LeaveLine())
                    Advance();
                continue;
            }
            line->GetData() += m_pending;
            line->SetSize(size);
            m_filled->Taken();
            m_filled->growing.Grown();
            m_pending.Empty();
            m_written = m_requested;
            return;
        }

        CScriptState after(m_written);
        CGrowingLine::Count(m_pending.GetLength());
        CSize size = m_renderer.CalcStringSizeApply(kMeasureMode, after, m_pending, baseLevel);
        if (size.cx <= width) {
            line->SetData(m_pending);
            line->SetCachedState(m_written);
            line->SetSize(size);
            m_pending.Empty();
            m_written = m_requested;
            return;
        }
        WrapLongPending(line, width, baseLevel);
        return;
    }
}

// Text too wide for an empty line is cut at the longest of its cut candidates that fits:
// taking the candidates longest first, each cut at the last wrap position of what the one
// before left (chFindLastWrapPos), the first that fits; the first element alone when none
// does (CCutPositions lists them).
//
// A text measures at least as wide as any text it begins with (no advance is negative),
// so the candidates that fit are the shortest ones: the longest that fits is found by
// doubling and halving from the shortest, measuring texts about as long as a line rather
// than each candidate from the whole text down, and the text is read about once for all
// its lines instead of once a candidate.
void CImpTarget_SingleColumnScript::WrapLongPending(SCTEntry* line, int width, int baseLevel) {
    const WCHAR* text = m_pending;
    const int length = m_pending.GetLength();
    CCutPositions cuts(text, length);

    // The pending text stays as it is while its lines are cut: read for its direction once,
    // not once a line.
    const int pendingDirection = CSingleColumnText::LineBaseDirection(m_pending);
    int from = 0; // where the text not yet placed starts
    for (bool first = true;; first = false) {
        if (!first) {
            cuts.StartAt(from);
            baseLevel = BaseDirection(pendingDirection);
            line = LineToFill();
        }
        const int count = cuts.Count();
        CSize size;
        auto fits = [&](int i) {
            const int end = cuts.At(i);
            CGrowingLine::Count(end - from);
            const CSize measured = m_renderer.CalcStringSize(
                kMeasureMode, m_written, StringW(text + from, end - from), baseLevel);
            if (measured.cx > width)
                return false;
            size = measured;
            return true;
        };
        // The longest that fits: double from the shortest until one does not, then halve.
        // The size kept is the last one that fitted, the answer's.
        const int fitting = LastHolding(count, fits);
        CSize fittingSize = size;

        if (fitting == count - 1) {
            line->SetData(StringW(text + from, length - from));
            line->SetCachedState(m_written);
            line->SetSize(fittingSize);
            m_pending.Empty();
            m_written = m_requested;
            return;
        }
        // None fits: the first element that occupies a position (with the codes before it).
        const int end = fitting >= 0 ? cuts.At(fitting) : cuts.FirstElementEnd();
        const StringW part(text + from, end - from);
        if (fitting < 0) {
            CGrowingLine::Count(end - from);
            fittingSize = m_renderer.CalcStringSize(kMeasureMode, m_written, part, baseLevel);
        }
        line->SetData(part);
        line->SetCachedState(m_written);
        line->SetSize(fittingSize);
        from = end;
        m_renderer.ApplyEmbeddedStates(kMeasureMode, m_written, part);
        NextLine();
        if (from == length) {
            m_pending.Empty();
            return;
        }
    }
}

resultCode CImpTarget_SingleColumnScript::WriteChar(WCHAR c) {
    if (!InScript())
        return resultCode(rcSuccess);
    if (c == 13)
        return WriteHardReturn();
    EmitStateChanges();
    if (const int at = TakenBefore(m_pending, c); at >= m_pending.GetLength()) {
        Flush();
    } else if (at >= 0) {
        // What follows the break (the high half of a pair c completes) stays pending.
        const StringW held(static_cast<const WCHAR*>(m_pending) + at, m_pending.GetLength() - at);
        m_pending = StringW(static_cast<const WCHAR*>(m_pending), at);
        Flush();
        m_pending = held;
    }
    if (chAllowBreakBefore(c))
        Flush();
    AppendCode(m_pending, c);
    // The break after a character is owed until what follows shows it holds (TakenBefore);
    // after a code it always does.
    if (IsScriptCode(c) && chAllowBreakAfter(c))
        Flush();
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteHardReturn() {
    if (!InScript())
        return resultCode(rcSuccess);
    EmitStateChanges();
    if (TakenBefore(m_pending, SCCH_HARD_RETURN) >= 0)
        Flush();
    AppendCode(m_pending, SCCH_HARD_RETURN);
    Flush();
    NextLine();
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteMarker() {
    if (InScript())
        AddElement(SCCH_MARKER);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WritePresenterName(const WCHAR* name) {
    if (!InScript())
        return resultCode(rcSuccess);
    EmitStateChanges();
    Flush();
    NextLine();
    m_pending.Empty();
    AppendCode(m_pending, SCCH_PRESENTER);
    m_pending += name ? name : u"";
    AppendCode(m_pending, SCCH_PRESENTER);
    Flush();
    NextLine();
    m_renderer.ApplyPresTableStates(kMeasureMode, m_requested, name ? name : u"");
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteTR55Code(CTR55TextEvent& event) {
    AddEvent(SCCH_TR55_EVENT, event.GetData());
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteCapGenEvent(CCGTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WritePowerPointCode(CPowerPointTextEvent& event) {
    AddEvent(SCCH_POWERPOINT_EVENT, event.GetData());
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteUserTextEvent(CUserTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteVideoClipTextEvent(CVideoClipTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteVTRTextEvent(CVTRTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteBitmap(CMemoryStream&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WritePageBreak() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteAudioClipTextEvent(CAudioClipTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteDorvGraphicTextEvent(CDorvGraphicTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteMOSTextEvent(CMOSTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) {
    AddEvent(SCCH_EXT_MARKER_EVENT, event.GetData());
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetColumnRelative(int offset) {
    m_otherColumn = offset != 0;
    return resultCode(rcSuccess);
}

resultCode CImpTarget_SingleColumnScript::SetColumnIndex(int) {
    return resultCode(rcSuccess);
}

void CImpTarget_SingleColumnScript::AlignColumns() {}
