// The single-column document's rewrap, measuring, fields, validation and export.

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/ScriptExportHelper.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "KolvaneStrings.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/CalendarTime.h"
#include "tavrel/ProgressSink.h"
#include "tavrel/SystemInfo.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kReadRateField = 9;
constexpr int kPresenterNameField = 7;
constexpr int kWordCountField = 10;
constexpr int kLinkTimeField = 11;
constexpr int kModifyTimeField = 36;
constexpr int kModifyUserField = 37;
constexpr int kModifyStationField = 38;
constexpr int kTotalTimeField = 30;
constexpr int kTextTimeField = 46;
constexpr int kTextWordsField = 47;
constexpr int kTextSecondsField = 401;
constexpr int kSegmentTimeField = 539;
constexpr int kRestTimeField = 540;

// A damaged font group becomes a group of this font (size 12, one face).
constexpr char16_t kDefaultFontEmbedding[] = u"12\n1\nArial\n";
constexpr int kMinFontDataUnits = 6;

constexpr eScriptDrawMode kMeasureMode = sdmPromptEditor;

int Wrap32(long long value) {
    return static_cast<int>(static_cast<DWORD>(static_cast<unsigned long long>(value)));
}

// Characters shaped by syllables, whose reach the layout does not follow: a run holding
// one is measured whole.
bool ShapedBySyllables(WCHAR c) {
    return (c >= 0x0900 && c <= 0x09FF) || (c >= 0x0B80 && c <= 0x0BFF);
}

// Sizes that add up within the int range.
constexpr int kLargestPieceWidth = 0x3FFFFFFF;

// The layout's renderer. On a context with fixed advances (every code point its own
// width, whatever stands beside it), a default font of one face and bidirectional support
// off, it measures a text piece by piece and adds the sizes up (widths summed, the larger
// height), which gives what measuring the whole gives:
//   - the renderer measures a text element by element, its state carried from one to the
//     next, and each run of characters in one call; a text cut between two elements
//     measures the same in two pieces, but where both are characters of one run;
//   - such a run is cut only after a space, in a state whose font has one face, and when
//     it holds no character shaped by syllables. In one call the run's glyphs then come
//     one by one (Arabic letters take their forms from their neighbours, but a space
//     neither joins nor is skipped, so no letter looks past it, and a letter with nothing
//     beside it takes the form it takes beside a space), each of a width of its own, in
//     one face: the run's width is the sum of its pieces' widths, its height theirs.
// A piece of characters alone changes no state, and its size depends only on the state's
// font and attributes: those are kept by text for the renderer's life.
class CLayoutRenderer : public CScriptRenderer {
public:
    bool fixedAdvances = false;

    // Whether texts are measured element by element (bidirectional support off), and
    // whether a run of characters may be cut after a space in this state.
    static bool ByElements() { return !CUnicodeManager::GetObjectA()->IsBIDIEnabled(1); }
    bool CutsRuns(const CScriptState& state) const {
        return fixedAdvances && ByElements() && state.GetFont().GetCount() == 1;
    }

    // The same size as CalcStringSizeApply from start, and with end the same end state.
    CSize Measure(eScriptDrawMode mode, const CScriptState& start, CScriptState* end,
                  const StringW& text, int base) {
        CScriptState state(start);
        const CSize size = MeasureApply(mode, start, state, text, base);
        if (end != nullptr)
            *end = state;
        return size;
    }

private:
    CSize MeasureApply(eScriptDrawMode mode, const CScriptState& start, CScriptState& state,
                       const StringW& text, int base) {
        if (!fixedAdvances || !ByElements())
            return CalcStringSizeApply(mode, state, text, base);
        const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
        const WCHAR* units = text;
        CSize total(0, 0);
        bool fits = true;
        auto add = [&](CSize size) {
            if (size.cx < 0 || size.cx > kLargestPieceWidth ||
                total.cx > kLargestPieceWidth - size.cx)
                fits = false;
            total.cx += fits ? size.cx : 0;
            total.cy = std::max(total.cy, size.cy);
        };
        // Pieces: each run of characters cut after each space, and whatever lies between
        // such runs (its elements whole) measured in one call.
        int other = 0; // start of the piece measured in one call
        sScriptElement e;
        int pos = 0;
        while (fits && scan.ElementAt(pos, e)) {
            if (e.kind != eScriptElementKind::Character) {
                pos = e.end;
                continue;
            }
            // The run of characters starting here (the unit before is no character).
            int end = pos;
            bool cuttable = true;
            while (end < text.GetLength() &&
                   CScriptElementScanner::KindOf(units[end]) == eScriptElementKind::Character) {
                cuttable = cuttable && !ShapedBySyllables(units[end]);
                ++end;
            }
            if (!cuttable) {
                pos = end;
                continue;
            }
            if (pos > other)
                add(CalcStringSizeApply(mode, state, text.Mid(other, pos - other), base));
            if (!fits)
                break;
            if (state.GetFont().GetCount() != 1) {
                add(CalcStringSizeApply(mode, state, text.Mid(pos, end - pos), base));
            } else {
                sKept& kept = KeptFor(state);
                for (int from = pos; from < end && fits;) {
                    int to = from;
                    while (to < end && units[to++] != u' ') {
                    }
                    add(PlainSize(mode, state, kept, units + from, to - from, base));
                    from = to;
                }
            }
            other = pos = end;
        }
        if (fits && other < text.GetLength())
            add(CalcStringSizeApply(mode, state, text.Mid(other), base));
        if (fits)
            return total;
        state = start;
        return CalcStringSizeApply(mode, state, text, base);
    }

    struct sKept {
        CFontDescriptor font;
        DWORD flags = 0;
        WORD locale = 0;
        std::unordered_map<std::u16string, CSize> sizes;
    };

    // The sizes kept for the state's font and attributes.
    sKept& KeptFor(const CScriptState& state) {
        for (auto& kept : m_kept)
            if (kept->flags == state.GetFlags() && kept->locale == state.GetLocale() &&
                !(kept->font != state.GetFont()))
                return *kept;
        m_kept.push_back(std::make_unique<sKept>());
        sKept& kept = *m_kept.back();
        kept.font = state.GetFont();
        kept.flags = state.GetFlags();
        kept.locale = state.GetLocale();
        return kept;
    }

    CSize PlainSize(eScriptDrawMode mode, const CScriptState& state, sKept& kept,
                    const WCHAR* units, int length, int base) {
        m_key.assign(units, units + length);
        if (auto found = kept.sizes.find(m_key); found != kept.sizes.end())
            return found->second;
        CScriptState scratch(state);
        const CSize size = CalcStringSizeApply(mode, scratch, StringW(units, length), base);
        kept.sizes.emplace(m_key, size);
        return size;
    }

    std::vector<std::unique_ptr<sKept>> m_kept;
    std::u16string m_key;
};

// A layout renderer measuring on a memory context compatible with the screen, with a copy
// of the owner's presenter table, default colours and the document's default font.
class CMeasuringRenderer {
public:
    CMeasuringRenderer(CPresenterTable* presenters, const CFontDescriptor& font) {
        if (presenters != nullptr)
            m_presenters = *presenters;
        // The context takes the screen's back end when made: the same before and after.
        const bool before = GetScreen().backEnd == ScreenBackEnd::Recording;
        m_dc.CreateCompatibleDC(nullptr);
        const bool after = GetScreen().backEnd == ScreenBackEnd::Recording;
        m_renderer.fixedAdvances = before && after && font.GetCount() == 1;
        m_renderer.Initialise(&m_presenters, &m_colours, font);
        m_renderer.AttachDC(m_dc.GetSafeHdc());
    }
    ~CMeasuringRenderer() { m_renderer.DetachDC(); }
    CMeasuringRenderer(const CMeasuringRenderer&) = delete;
    CMeasuringRenderer& operator=(const CMeasuringRenderer&) = delete;

    CScriptRenderer& Get() { return m_renderer; }

private:
    CPresenterTable m_presenters;
    CTextColourTable m_colours;
    CDC m_dc;
    CLayoutRenderer m_renderer;
};

// The size of a text as the renderer measures it from a state (and the state after it when
// asked), through the layout renderer's pieces when it is one.
CSize Measure(CScriptRenderer& renderer, const CScriptState& state, const StringW& text, int base,
              CScriptState* end = nullptr) {
    if (auto* layout = dynamic_cast<CLayoutRenderer*>(&renderer))
        return layout->Measure(kMeasureMode, state, end, text, base);
    if (end == nullptr)
        return renderer.CalcStringSize(kMeasureMode, state, text, base);
    *end = state;
    return renderer.CalcStringSizeApply(kMeasureMode, *end, text, base);
}

// How a text ends, read by elements: whether a text put after it is measured apart.
struct sTextEnd {
    bool whole = true;         // no group without its closer runs to the end
    bool character = false;    // the last element is a character
    bool space = false;        // the last unit is a space
    bool cuttable = true;      // the run of characters at the end can be cut
    bool characterOnly = true; // every element is a character
    bool headCuttable = true;  // the run of characters at the start can be cut
};

sTextEnd TextEnd(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sTextEnd end;
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::Character) {
            const bool cuttable = !ShapedBySyllables(e.code);
            end.cuttable = (end.character ? end.cuttable : true) && cuttable;
            if (end.characterOnly)
                end.headCuttable = end.headCuttable && cuttable;
            end.character = true;
            end.space = e.code == u' ';
        } else {
            end.whole = e.closed;
            end.character = end.space = false;
            end.characterOnly = false;
        }
    }
    return end;
}

// The end of a text followed by piece, from the text's end and the piece's.
sTextEnd JoinedEnd(const sTextEnd& text, const sTextEnd& piece) {
    sTextEnd end = piece;
    if (piece.characterOnly && text.character)
        end.cuttable = text.cuttable && piece.cuttable;
    end.characterOnly = text.characterOnly && piece.characterOnly;
    end.headCuttable =
        text.characterOnly ? text.headCuttable && piece.headCuttable : text.headCuttable;
    return end;
}

// Whether a text and a piece after it, measured apart from the state after the text, add
// up to the two measured together: the renderer measures element by element and the two
// meet between elements (the text ends with no open group), or inside a run of
// characters the layout renderer cuts after a space.
bool MeasuredApart(const CScriptRenderer& renderer, const sTextEnd& text, const StringW& piece,
                   const sTextEnd& pieceEnd, const CScriptState& after) {
    const auto* layout = dynamic_cast<const CLayoutRenderer*>(&renderer);
    if (layout == nullptr || !CLayoutRenderer::ByElements() || !text.whole || piece.IsEmpty())
        return false;
    if (!text.character || CScriptElementScanner::KindOf(piece[0]) != eScriptElementKind::Character)
        return true;
    return text.space && text.cuttable && pieceEnd.headCuttable && layout->CutsRuns(after);
}

// True when the text holds an element that occupies a position: the least a line keeps.
bool HoldsPosition(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end)
        if (e.OccupiesPosition())
            return true;
    return false;
}

// The element boundary at or before the middle of the text, so a halving never splits a
// group from its closer.
int HalfPoint(const StringW& text) {
    const int middle = text.GetLength() / 2;
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    int boundary = 0;
    for (int pos = 0; scan.ElementAt(pos, e) && e.end <= middle; pos = e.end)
        boundary = e.end;
    return boundary;
}

// Index of the closer of the U+F2xx or U+F3xx group opened at pos: the next control
// character when it is the same code, else -1.
int GroupCloser(const StringW& text, int pos) {
    const WCHAR opener = text[pos];
    for (int j = pos + 1; j < text.GetLength(); ++j)
        if (scIsControl(text[j]))
            return text[j] == opener ? j : -1;
    return -1;
}

bool CursorBeforePresenter(const SCTEntry& line) {
    const StringW& text = line.GetData();
    return text.GetLength() >= 2 && text[0] == SCCH_INTERNAL_CURSOR && text[1] == SCCH_PRESENTER;
}

// The format codes a presenter table's lock bits control, and whether a whole U+F200
// group goes.
bool LockedFormatCode(WCHAR code, DWORD locks) {
    switch (code) {
        case SCCH_BOLD_OFF:
        case SCCH_BOLD_ON:
            return (locks & presLockBold) != 0;
        case SCCH_UNDERLINE_OFF:
        case SCCH_UNDERLINE_ON:
            return (locks & presLockUnderline) != 0;
        case SCCH_ITALIC_OFF:
        case SCCH_ITALIC_ON:
            return (locks & presLockItalic) != 0;
        case SCCH_INVERSE_OFF:
        case SCCH_INVERSE_ON:
            return (locks & presLockInverse) != 0;
        default:
            return code >= SCCH_COLOUR_0 && code <= SCCH_COLOUR_4 && (locks & presLockColour) != 0;
    }
}

// The text without its U+F200 groups. A group without its closer loses its opener only:
// the text after it stays.
StringW WithoutFontGroups(const StringW& text) {
    StringW out;
    for (int pos = 0; pos < text.GetLength();) {
        if (text[pos] != SCCH_FONT) {
            out += text[pos++];
            continue;
        }
        const int closer = GroupCloser(text, pos);
        pos = closer >= 0 ? closer + 1 : pos + 1;
    }
    return out;
}

} // namespace

struct CSingleColumnText::sWordCount {
    int words = 0;
    int seconds = 0;
    int lastWords = 0; // the last segment's
    int lastRate = 0;
};

StringW CSingleColumnText::PresenterField(const CFieldStore& fields) const {
    StringW name;
    fields.GetValue(kPresenterNameField, name);
    return name;
}

void CSingleColumnText::UpdateCachedState(CScriptRenderer& renderer, eScriptDrawMode mode, int line,
                                          const CFieldStore& fields) {
    CCriticalLock lock(this);
    if (line < 0 || line >= GetLineCount())
        return;
    int from = line - 1;
    while (from >= 0 && !m_lines[from]->IsCacheValid())
        --from;
    CScriptState state;
    if (from < 0) {
        GetColumnTopState(state);
        renderer.ApplyPresTableStates(mode, state, PresenterField(fields));
        from = 0;
    } else {
        m_lines[from]->GetCachedState(state);
    }
    for (int j = from; j < line; ++j) {
        m_lines[j]->SetCachedState(state);
        renderer.ApplyEmbeddedStates(mode, state, m_lines[j]->GetData());
    }
    m_lines[line]->SetCachedState(state);
}

void CSingleColumnText::FullRemeasure(CScriptRenderer& renderer, const CFieldStore& fields,
                                      bool presenters) {
    const int base = GetBaseDirection(0);
    CScriptState state;
    GetColumnTopState(state);
    if (presenters)
        renderer.ApplyPresTableStates(kMeasureMode, state, PresenterField(fields));
    for (SCTEntry* line : m_lines) {
        line->SetCachedState(state);
        line->SetSize(Measure(renderer, state, line->GetData(), base, &state));
    }
}

void CSingleColumnText::CutLine(CScriptRenderer& renderer, int index, int base,
                                const CFieldStore& fields) {
    SCTEntry* line = m_lines[index];
    CScriptState state;
    if (!line->GetCachedState(state)) {
        UpdateCachedState(renderer, kMeasureMode, index, fields);
        line->GetCachedState(state);
    }
    const int width = m_width;
    StringW s = line->GetData();
    StringW moved;
    CSize size = line->GetSize();
    int measuredLength = s.GetLength();
    while (size.cx > width) {
        const int p = chFindLastWrapPos(s);
        // A cut keeps at least one element that occupies a position on the line.
        if (p <= 0 || p >= s.GetLength() || !HoldsPosition(s.Left(p)))
            break;
        moved = s.Mid(p) + moved;
        s = s.Left(p);
        size = Measure(renderer, state, s, base);
        measuredLength = s.GetLength();
        if (size.cx / width > 1) {
            // Still at least twice too wide: halve before looking for a wrap position again.
            StringW t = s;
            for (;;) {
                const int half = HalfPoint(t);
                if (half <= 0 || !HoldsPosition(t.Left(half)))
                    break;
                t = t.Left(half);
                if (Measure(renderer, state, t, base).cx / width <= 1)
                    break;
            }
            moved = s.Mid(t.GetLength()) + moved;
            s = t;
        }
    }
    if (moved.IsEmpty())
        return;
    if (measuredLength != s.GetLength())
        size = Measure(renderer, state, s, base);
    line->SetData(s);
    line->SetSize(size);
    renderer.ApplyEmbeddedStates(kMeasureMode, state, s);
    auto next = std::make_unique<SCTEntry>();
    next->CopyFlags(*line);
    next->SetData(moved);
    next->SetCachedState(state);
    next->SetSize(Measure(renderer, state, moved, base));
    m_lines.InsertAt(index + 1, next.release());
}

bool CSingleColumnText::PullLine(CScriptRenderer& renderer, int index, int base,
                                 const CFieldStore& fields) {
    SCTEntry* line = m_lines[index];
    SCTEntry* next = m_lines[index + 1];
    const CSize first = line->GetSize();
    const CSize second = next->GetSize();
    if (static_cast<long long>(first.cx) + second.cx <= m_width) {
        line->SetData(line->GetData() + next->GetData());
        line->SetSize(CSize(first.cx + second.cx, std::max(first.cy, second.cy)));
        DeleteLine(index + 1);
        return true;
    }
    CScriptState state;
    if (!line->GetCachedState(state)) {
        UpdateCachedState(renderer, kMeasureMode, index, fields);
        line->GetCachedState(state);
    }
    StringW s1 = line->GetData();
    StringW s2 = next->GetData();
    CSize size = first;
    bool moved = false;
    // Once s1 is measured, a piece measured apart from the state after it adds its size
    // where the two add up; elsewhere s1 and the piece are measured together.
    CScriptState after;
    CSize whole;
    sTextEnd ends;
    bool known = false;
    while (!s2.IsEmpty()) {
        const int p = std::min(chFindFirstWrapPos(s2), s2.GetLength());
        if (p <= 0)
            break;
        const StringW piece = s2.Left(p);
        const sTextEnd pieceEnd = TextEnd(piece);
        CScriptState end;
        CSize measured;
        bool apart = false;
        if (known && MeasuredApart(renderer, ends, piece, pieceEnd, after)) {
            const CSize part = Measure(renderer, after, piece, base, &end);
            apart = whole.cx >= 0 && whole.cx <= kLargestPieceWidth && part.cx >= 0 &&
                    part.cx <= kLargestPieceWidth;
            measured = CSize(whole.cx + part.cx, std::max(whole.cy, part.cy));
        }
        if (!apart)
            measured = Measure(renderer, state, s1 + piece, base, &end);
        if (measured.cx > m_width)
            break;
        // Read apart, the two read as together unless s1 ends inside an open group.
        ends = known && ends.whole ? JoinedEnd(ends, pieceEnd) : TextEnd(s1 + piece);
        s1 += piece;
        s2 = s2.Mid(p);
        size = measured;
        whole = measured;
        after = end;
        known = true;
        moved = true;
    }
    // Nothing fits: both lines stay as they are.
    if (!moved)
        return false;
    line->SetData(s1);
    line->SetSize(size);
    renderer.ApplyEmbeddedStates(kMeasureMode, state, s1);
    next->SetData(s2);
    next->SetCachedState(state);
    next->SetSize(Measure(renderer, state, s2, base));
    return false;
}

void CSingleColumnText::CompleteRewrap(CScriptRenderer& renderer, const CFieldStore& fields) {
    CCriticalLock lock(this);
    // Without a width there is nothing to cut to: the lines stay, laid out again.
    if (m_width > 0) {
        const int base = GetBaseDirection(0);
        int i = 0;
        while (i < GetLineCount()) {
            SCTEntry* line = m_lines[i];
            if (line->GetSize().cx > m_width) {
                CutLine(renderer, i, base, fields);
                ++i;
                continue;
            }
            if (!line->HardEnd() && i + 1 < GetLineCount() && !m_lines[i + 1]->HardStart() &&
                !CursorBeforePresenter(*m_lines[i + 1]) && PullLine(renderer, i, base, fields))
                continue; // merged: look at the longer line again
            ++i;
        }
    }
    CalculatePositions(0);
}

void CSingleColumnText::SetNewPromptWidth(int width, const CFieldStore& fields) {
    CCriticalLock lock(this);
    if (width == m_width)
        return;
    m_width = width;
    CMeasuringRenderer renderer(Owner()->GetPresenterTable(), m_defaultFont);
    CompleteRewrap(renderer.Get(), fields);
}

resultCode CSingleColumnText::ValidateData(CFontReplaceSink* sink, CProgressSink* progress,
                                           int forceRewrap, int& rewrapped, CFieldStore& fields,
                                           int allowReplace) {
    CCriticalLock lock(this);
    int needsRewrap = Owner()->GetPromptWidth() != m_width ? 1 : 0;
    resultCode answer =
        CFontReplaceSink::ValidateFont(sink, m_defaultFont, needsRewrap, allowReplace);
    if (answer.Failed())
        return answer;

    for (int i = 0; i < GetLineCount(); ++i) {
        SCTEntry* line = m_lines[i];
        if (!line->ContainsChar(SCCH_FONT))
            continue;
        const StringW& text = line->GetData();
        StringW out;
        for (int pos = 0; pos < text.GetLength();) {
            if (text[pos] != SCCH_FONT) {
                out += text[pos++];
                continue;
            }
            const int closer = GroupCloser(text, pos);
            if (closer < 0) {
                // An opener without its closer: it alone becomes a default group.
                out += SCCH_FONT;
                out += kDefaultFontEmbedding;
                out += SCCH_FONT;
                ++pos;
                continue;
            }
            if (closer - pos - 1 < kMinFontDataUnits) {
                out += SCCH_FONT;
                out += kDefaultFontEmbedding;
                out += SCCH_FONT;
            } else {
                CFontDescriptor font(StringW(text.Mid(pos + 1, closer - pos - 1)));
                answer = CFontReplaceSink::ValidateFont(sink, font, needsRewrap, allowReplace);
                if (answer.Failed())
                    return answer;
                out += SCCH_FONT;
                out += font.GetEmbeddingString();
                out += SCCH_FONT;
            }
            pos = closer + 1;
        }
        if (out != text) {
            line->SetData(out);
            // The states below carried the old fonts.
            for (int j = i + 1; j < GetLineCount(); ++j)
                m_lines[j]->InvalidateStateCache();
        }
    }

    CPresenterTable* presenters = Owner()->GetPresenterTable();
    const DWORD stamp = presenters != nullptr ? presenters->GetVersionStamp() : 0;
    if (stamp != m_versionStamp) {
        RecalculateForChangedPresenterTable(fields, progress);
        rewrapped = 1;
        return resultCode(rcSuccess);
    }
    if (!needsRewrap && !forceRewrap)
        return resultCode(rcSuccess);
    rewrapped = needsRewrap;
    CMeasuringRenderer renderer(presenters, m_defaultFont);
    FullRemeasure(renderer.Get(), fields, true);
    m_width = Owner()->GetPromptWidth();
    CompleteRewrap(renderer.Get(), fields);
    return resultCode(rcSuccess);
}

void CSingleColumnText::RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                            CProgressSink* progress) {
    CCriticalLock lock(this);
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    m_defaultFont = Owner()->GetDefaultFont();
    CPresenterTable* owned = Owner()->GetPresenterTable();
    CPresenterTable presenters;
    if (owned != nullptr)
        presenters = *owned;
    m_versionStamp = owned != nullptr ? owned->GetVersionStamp() : 0;
    CProgressSink::SetRange(progress, 0, GetLineCount());
    CProgressSink::SetPos(progress, 0);
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_APPLYING_PRESENTER_STATES));

    // The owner's own locks: a copy of a table that is not valid keeps none of them.
    const DWORD locks = owned != nullptr ? owned->GetLocks().m_bits : 0;
    for (int i = 0; i < GetLineCount(); ++i) {
        CProgressSink::SetPos(progress, i);
        SCTEntry* line = m_lines[i];
        line->InvalidateStateCache();
        const StringW& text = line->GetData();
        StringW out;
        for (int pos = 0; pos < text.GetLength();) {
            const WCHAR c = text[pos];
            if (scIsFormatCode(c) && LockedFormatCode(c, locks)) {
                ++pos;
            } else if (c == SCCH_FONT && (locks & presLockFont)) {
                const int closer = GroupCloser(text, pos);
                pos = closer >= 0 ? closer + 1 : pos + 1;
            } else if (scIsGroupCode(c)) {
                // Other groups stay whole, their data included.
                const int closer = GroupCloser(text, pos);
                const int end = closer >= 0 ? closer + 1 : pos + 1;
                out += text.Mid(pos, end - pos);
                pos = end;
            } else {
                out += c;
                ++pos;
            }
        }
        if (out != text)
            line->SetData(out);
    }

    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    CMeasuringRenderer renderer(&presenters, m_defaultFont);
    FullRemeasure(renderer.Get(), fields, true);
    CompleteRewrap(renderer.Get(), fields);
}

resultCode CSingleColumnText::CalculateForChangedField(const CFieldStore& fields, int id) {
    if (id != kPresenterNameField)
        return resultCode(rcSilentFail);
    RecalculateForChangedPresenterTable(fields, nullptr);
    return resultCode(rcSuccess);
}

void CSingleColumnText::RemoveAllFontChanges() {
    for (SCTEntry* line : m_lines)
        if (line->ContainsChar(SCCH_FONT))
            line->SetData(WithoutFontGroups(line->GetData()));
    CMeasuringRenderer renderer(Owner()->GetPresenterTable(), m_defaultFont);
    CFieldStore none;
    FullRemeasure(renderer.Get(), none, false);
}

// ---- Words and reading time.

int CSingleColumnText::ReadRateFor(const CFieldStore&, const StringW* presenter,
                                   int current) const {
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    if (presenter == nullptr || presenters == nullptr ||
        !(presenters->GetLocks().m_bits & presLockReadRate))
        return current;
    const CPresenter* found = presenters->GetPresenter(*presenter, 1);
    // A presenter the table cannot resolve leaves the rate in force before it.
    return found != nullptr ? static_cast<int>(found->GetLockableData().m_readRate) : current;
}

void CSingleColumnText::CountWords(int startLine, int offset, const CFieldStore& fields,
                                   sWordCount& count) const {
    int rate = 0;
    if (!fields.GetValue(kReadRateField, rate))
        rate = Owner()->GetDefaultReadRate();
    startLine = std::clamp(startLine, 0, GetLineCount());
    offset = std::max(offset, 0);
    // The presenter in force at the start: the nearest presenter line above, else field 7.
    {
        StringW name;
        bool found = false;
        for (int j = startLine - 1; j >= 0 && !found; --j)
            found = m_lines[j]->ContainsChar(SCCH_PRESENTER) && m_lines[j]->GetPresenterName(name);
        if (!found)
            found = fields.GetValue(kPresenterNameField, name);
        if (found)
            rate = ReadRateFor(fields, &name, rate);
    }
    long long words = 0;
    long long seconds = 0;
    int segment = 0;
    for (int j = startLine; j < GetLineCount(); ++j) {
        const SCTEntry* line = m_lines[j];
        if (line->ContainsChar(SCCH_PRESENTER)) {
            // A presenter line ends a segment and counts nothing itself.
            words += segment;
            if (rate != 0)
                seconds += MulDiv(segment, 60, rate);
            segment = 0;
            StringW name;
            if (line->GetPresenterName(name))
                rate = ReadRateFor(fields, &name, rate);
            continue;
        }
        const StringW& text = line->GetData();
        const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
        sScriptElement e;
        bool inWord = false;
        for (int pos = j == startLine ? offset : 0; scan.ElementAt(pos, e); pos = e.end) {
            switch (e.kind) {
                case eScriptElementKind::Character:
                    if (chAllowBreakAfter(e.code)) {
                        segment += inWord ? 1 : 0;
                        inWord = false;
                    } else {
                        inWord = true;
                    }
                    break;
                case eScriptElementKind::HardControl:
                case eScriptElementKind::EmbeddedObject:
                    segment += inWord ? 1 : 0;
                    inWord = false;
                    break;
                default:
                    break;
            }
        }
        segment += inWord ? 1 : 0;
    }
    words += segment;
    if (rate != 0)
        seconds += MulDiv(segment, 60, rate);
    count.words = Wrap32(words);
    count.seconds = Wrap32(seconds);
    count.lastWords = segment;
    count.lastRate = rate;
}

int CSingleColumnText::CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) {
    CCriticalLock lock(this);
    if (sink == nullptr)
        return 0;
    sWordCount count;
    CountWords(0, 0, fields, count);
    int changed = 0;
    changed |= sink->SetValue(kWordCountField, count.words) != 0;
    changed |= sink->SetValue(kLinkTimeField, count.seconds) != 0;
    changed |= sink->SetValue(kModifyTimeField, static_cast<int>(time_GetCurrentTime(0))) != 0;
    const StringW user(static_cast<const char*>(SysInfo().GetUserNameA()));
    const StringW station(static_cast<const char*>(SysInfo().GetComputerNameA()));
    changed |= sink->SetValue(kModifyUserField, static_cast<const WCHAR*>(user)) != 0;
    changed |= sink->SetValue(kModifyStationField, static_cast<const WCHAR*>(station)) != 0;
    return changed ? 1 : 0;
}

int CSingleColumnText::CalculateFieldsFromPosToEnd(int line, int offset, CFieldStore& fields, int,
                                                   int addToRest, int addToSegment) {
    CCriticalLock lock(this);
    sWordCount whole;
    int segmentTime = 0;
    int restTime = 0;
    if (line == 0 && offset == 0) {
        CountWords(0, 0, fields, whole);
        segmentTime = whole.seconds;
    } else {
        sWordCount fromHere;
        CountWords(line, offset, fields, fromHere);
        // A rate of 0 counts no seconds, here as in the totals.
        segmentTime =
            fromHere.lastRate != 0 ? MulDiv(fromHere.lastWords, 60, fromHere.lastRate) : 0;
        CountWords(0, 0, fields, whole);
        restTime = Wrap32(static_cast<long long>(whole.seconds) - segmentTime);
    }
    int changed = 0;
    changed |= fields.SetValue(kTextWordsField, whole.words);
    changed |= fields.SetValue(kTextSecondsField, whole.seconds);
    changed |= fields.SetValue(kTextTimeField, whole.seconds);
    changed |= fields.SetValue(kSegmentTimeField,
                               Wrap32(static_cast<long long>(segmentTime) + addToSegment));
    changed |=
        fields.SetValue(kRestTimeField, Wrap32(static_cast<long long>(restTime) + addToRest));
    changed |= fields.SetValue(kTotalTimeField, Wrap32(static_cast<long long>(segmentTime) +
                                                       restTime + addToRest + addToSegment));
    return changed ? 1 : 0;
}

// ---- Export.

resultCode CSingleColumnText::ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                                             CProgressSink*) {
    CCriticalLock lock(this);
    CPresenterTable presenters;
    if (CPresenterTable* owned = Owner()->GetPresenterTable())
        presenters = *owned;
    CScriptExportHelper helper;
    resultCode answer = helper.Initialise(filter, &presenters);
    if (answer.Failed())
        return answer;
    CScriptState top;
    GetColumnTopState(top);
    answer = helper.ExportState(top);
    if (answer.Failed())
        return answer;
    StringW presenter;
    if (fields.GetValue(kPresenterNameField, presenter)) {
        answer = helper.ExportPresenter(presenter);
        if (answer.Failed())
            return answer;
    }
    for (SCTEntry* line : m_lines) {
        answer = helper.ExportString(line->GetData());
        if (answer.Failed())
            return answer;
    }
    return resultCode(rcSuccess);
}
