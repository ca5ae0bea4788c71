// The prompt text's building, tables, line geometry and re-wrap for a new width.
#include "kolvane/MultiColumnPromptText.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/Geometry.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCClusters.h"
#include "tavrel/BidiReorder.h"

IMPLEMENT_DYNAMIC(CMultiColumnPromptText, CPromptText)

namespace {

constexpr WCHAR kTriggerCode = 0xF323;

WCHAR CodeOf(const CMCItem& item) {
    return item.GetCode();
}

// A decimal field of a trigger item as "%d" wrote it: an optional minus sign and digits,
// within 32 bits.
bool ReadDecimal(const WCHAR* begin, const WCHAR* end, DWORD& out) {
    bool negative = false;
    if (begin < end && *begin == u'-') {
        negative = true;
        ++begin;
    }
    if (begin == end)
        return false;
    long long value = 0;
    for (const WCHAR* p = begin; p < end; ++p) {
        if (*p < u'0' || *p > u'9')
            return false;
        value = value * 10 + (*p - u'0');
        if (value > 0x80000000LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    out = static_cast<DWORD>(static_cast<int>(value));
    return true;
}

// The position of a trigger item's text after its code: four fields separated by line
// feeds, the first two decimal numbers; all bits set for anything else.
ULONGLONG TriggerPosition(const WCHAR* text) {
    const WCHAR* fields[5] = {};
    const WCHAR* ends[5] = {};
    int count = 0;
    const WCHAR* start = text;
    for (const WCHAR* p = text;; ++p) {
        if (*p == u'\n' || *p == 0) {
            if (count < 5) {
                fields[count] = start;
                ends[count] = p;
            }
            ++count;
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    DWORD low = 0;
    DWORD high = 0;
    if (count != 4 || !ReadDecimal(fields[0], ends[0], low) ||
        !ReadDecimal(fields[1], ends[1], high))
        return ~0ULL;
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

// The break classes of the first 256 units, where nearly every item of a line lies, looked
// up in a table; the class lists for the others.
struct BreakClasses {
    enum : unsigned char { kAllowAfter = 1, kAllowBefore = 2, kForceAfter = 4, kForceBefore = 8 };
    unsigned char bits[256];
    BreakClasses() {
        for (int c = 0; c < 256; ++c) {
            const WCHAR ch = static_cast<WCHAR>(c);
            bits[c] = static_cast<unsigned char>((mcchAllowBreakAfter(ch) ? kAllowAfter : 0) |
                                                 (mcchAllowBreakBefore(ch) ? kAllowBefore : 0) |
                                                 (mcchForceBreakAfter(ch) ? kForceAfter : 0) |
                                                 (mcchForceBreakBefore(ch) ? kForceBefore : 0));
        }
    }
};
const BreakClasses kBreakClasses;

bool AllowsBreakAfter(WCHAR ch) {
    return ch < 256 ? (kBreakClasses.bits[ch] & BreakClasses::kAllowAfter) != 0
                    : mcchAllowBreakAfter(ch) != 0;
}

bool AllowsBreakBefore(WCHAR ch) {
    return ch < 256 ? (kBreakClasses.bits[ch] & BreakClasses::kAllowBefore) != 0
                    : mcchAllowBreakBefore(ch) != 0;
}

int ForcesBreakAfter(WCHAR ch) {
    return ch < 256 ? (kBreakClasses.bits[ch] & BreakClasses::kForceAfter) != 0
                    : mcchForceBreakAfter(ch);
}

// Whether the last item forces a break after it; 0 for no items. Kept here, inline, for
// the building's loop, which asks once per chunk.
int LastForcesBreakAfter(const CMCItemArray& items) {
    const INT_PTR count = items.GetSize();
    return count > 0 ? ForcesBreakAfter(CodeOf(items[count - 1])) : 0;
}

int ForcesBreakBefore(WCHAR ch) {
    return ch < 256 ? (kBreakClasses.bits[ch] & BreakClasses::kForceBefore) != 0
                    : mcchForceBreakBefore(ch);
}

// Whether the first item that is not a line code forces a break before it.
int ForceBreakBeforeItems(const CMCItem* items, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        if (items[i].IsString() && items[i].GetCode() == MC_LINE_CODE)
            continue;
        return ForcesBreakBefore(CodeOf(items[i]));
    }
    return 0;
}

// Where the first wrappable chunk of items from first on ends (one past it): after the
// first break opportunity, or at the end.
INT_PTR ChunkEnd(const CMCItem* items, INT_PTR first, INT_PTR count) {
    if (first >= count)
        return count;
    WCHAR code = CodeOf(items[first]);
    for (INT_PTR i = first; i + 1 < count; ++i) {
        if (AllowsBreakAfter(code))
            return i + 1;
        code = CodeOf(items[i + 1]);
        if (AllowsBreakBefore(code))
            return i + 1;
    }
    return count;
}

INT_PTR ChunkEnd(const CMCItemArray& source, INT_PTR first) {
    return ChunkEnd(source.GetData(), first, source.GetSize());
}

void CopyItems(const CMCItemArray& source, INT_PTR first, INT_PTR end, CMCItemArray& out) {
    out.RemoveAll();
    for (INT_PTR i = first; i < end; ++i)
        out.Add(source[i]);
}

// Whether the items hold at most one cluster, read into bounds.
bool AtMostOneCluster(const CClusterBounds& bounds) {
    return bounds.BoundAtOrBefore(bounds.GetLength() - 1) == 0;
}

// Moves items [from, end) of one array to the end of another.
void MoveItems(CMCItemArray& items, int from, int end, CMCItemArray& to) {
    to.Reserve(to.GetSize() + end - from);
    for (int k = from; k < end; ++k)
        to.Add(std::move(items[k]));
}

bool SameState(const __mc_direction_state& a, const __mc_direction_state& b) {
    return a.level == b.level && a.override == b.override;
}

// Lines of prompt texts already gone, with their items' storage. A prompt text is built
// afresh for every change of script or width, and lines taken from here spare the heap two
// blocks each. A line is emptied as it is taken, when its storage is about to be filled
// again. Each thread keeps its own, of bounded size.
constexpr size_t kPooledLines = 2048;
constexpr int kPooledItems = 256;

struct LinePool {
    std::vector<CMCEntry*> lines;
    ~LinePool() {
        for (CMCEntry* line : lines)
            delete line;
    }
};

// Made on a thread's first use and ended with the thread; lines given back after that
// are deleted.
thread_local LinePool* t_linePool = nullptr;
thread_local bool t_linePoolEnded = false;

struct LinePoolOwner {
    ~LinePoolOwner() {
        delete t_linePool;
        t_linePool = nullptr;
        t_linePoolEnded = true;
    }
};

LinePool* ThreadLinePool() {
    if (t_linePool == nullptr && !t_linePoolEnded) {
        thread_local LinePoolOwner owner;
        t_linePool = new LinePool;
    }
    return t_linePool;
}

CMCEntry* NewLine() {
    LinePool* pool = ThreadLinePool();
    if (pool == nullptr || pool->lines.empty())
        return new CMCEntry;
    CMCEntry* line = pool->lines.back();
    pool->lines.pop_back();
    line->Reset();
    return line;
}

void DeleteLine(CMCEntry* line) {
    if (line == nullptr)
        return;
    LinePool* pool = ThreadLinePool();
    if (pool == nullptr || pool->lines.size() >= kPooledLines ||
        line->GetCharCount() > kPooledItems) {
        delete line;
        return;
    }
    pool->lines.push_back(line);
}

} // namespace

CMultiColumnPromptText::CMultiColumnPromptText() = default;

CMultiColumnPromptText::~CMultiColumnPromptText() {
    m_draw.DetachPromptText();
    for (INT_PTR i = m_lines.GetSize() - 1; i >= 0; --i)
        DeleteLine(m_lines[i]);
}

// ---- Building.

resultCode CMultiColumnPromptText::Initialise(CMultiColumnText* text, int fontScalePercent,
                                              int promptWidth, const CFieldStore&, int makeTriggers,
                                              int limitBlankLines, int maxBlankLines,
                                              int breakAtFullStops, int useOverrideFont,
                                              const CString& overrideFontFace,
                                              int overrideFontSize) {
    m_useOverrideFont = useOverrideFont;
    m_overrideFont.AddFont(overrideFontFace);
    m_overrideFont.SetSize(MulDiv(overrideFontSize, fontScalePercent, 100));
    m_breakAtFullStops = breakAtFullStops;
    m_promptWidth = promptWidth;
    m_fontScale = fontScalePercent;

    for (INT_PTR i = m_lines.GetSize() - 1; i >= 0; --i)
        DeleteLine(m_lines[i]);
    m_lines.RemoveAll();
    m_fonts.clear();
    m_locales.clear();
    m_lineStarts.assign(1, 0);
    m_lineStartWords.assign(1, 0);
    m_pending.RemoveAll();
    m_pendingHoldsStrings = false;
    m_triggerPlaces.clear();
    m_pendingSize = CSize(0, 0);
    m_currentSection = -1;
    m_currentLine = -1;
    m_chunkCounter = -1;
    m_committedState = __mc_direction_state();
    m_workingState = __mc_direction_state();
    m_triggers.clear();
    m_baseScanned = 0;
    m_baseFound = -1;
    m_haveScaled = false;

    m_controlFont = text->GetControlFont();
    m_controlFont.SetSize(MulDiv(m_controlFont.GetSize(), fontScalePercent, 100));

    m_draw.Initialise(CTextColourTable(), m_controlFont, -1);
    m_draw.SetDrawParams(0, 0, 0, 0, 0, 1, 0, 1);
    m_draw.AttachPromptText(this);
    m_typicalItemCount = 0;

    unsigned short letter = makeTriggers != 0 ? 65 : 0;
    m_building = true;
    for (int s = 0; s < text->GetSectionCount(); ++s) {
        const resultCode result = text->GetSection(s)->AddToPromptText(
            this, fontScalePercent, letter, limitBlankLines, maxBlankLines, breakAtFullStops);
        if (result.Failed()) {
            // What was built stays as it was committed, without its triggers taken.
            PutBackAutomationTriggers();
            m_building = false;
            m_draw.DetachPromptText();
            return result;
        }
    }

    while (m_pending.GetSize() > 0) {
        CMCItemArray spare;
        CommitCurrentData(spare);
        m_pending.Append(std::move(spare));
        m_pendingHoldsStrings = true;
        m_workingState = m_committedState;
        m_pendingSize = Measure(m_pending, m_workingState);
    }
    m_building = false;

    m_draw.DetachPromptText();
    ReCalculate();
    m_triggerPlaces.clear();
    return resultCode(rcSuccess);
}

void CMultiColumnPromptText::TakeAutomationTriggers(CMCItemArray& items, int line) {
    // Taken while the line's items are at hand: a committed line is not changed while the
    // building goes on. Each trigger moves in front of the items between, which keep their
    // order.
    CMCItem* at = items.GetData();
    const int count = static_cast<int>(items.GetSize());
    int front = 0;
    for (int i = 0; i < count; ++i) {
        if (!at[i].IsString() || at[i].GetCode() != kTriggerCode)
            continue;
        m_triggers.push_back({TriggerPosition(at[i].GetString() + 1), line});
        m_triggerPlaces.push_back({line, i});
        if (i != front) {
            CMCItem moved = std::move(at[i]);
            for (int k = i; k > front; --k)
                at[k] = std::move(at[k - 1]);
            at[front] = std::move(moved);
        }
        ++front;
    }
}

void CMultiColumnPromptText::PutBackAutomationTriggers() {
    // The moves undone, the last first.
    for (size_t p = m_triggerPlaces.size(); p-- > 0;) {
        const int l = m_triggerPlaces[p].line;
        int front = 0;
        for (size_t q = p; q > 0 && m_triggerPlaces[q - 1].line == l; --q)
            ++front;
        CMCEntry* entry = GetEntry(l);
        const int i = m_triggerPlaces[p].item;
        if (entry == nullptr || i == front)
            continue;
        CMCItem moved = std::move(entry->Item(front));
        for (int k = front; k < i; ++k)
            entry->Item(k) = std::move(entry->Item(k + 1));
        entry->Item(i) = std::move(moved);
    }
    m_triggerPlaces.clear();
    m_triggers.clear();
}

int CMultiColumnPromptText::MeasuringBase() {
    return m_building   ? BuildingBaseDirection()
           : m_wrapping ? m_wrapBaseDirection
                        : GetBaseDirection();
}

CSize CMultiColumnPromptText::Measure(const CMCItemArray& items, __mc_direction_state& state) {
    return m_draw.Prompt_CalcDataStringSize(items, state, MeasuringBase());
}

CSize CMultiColumnPromptText::Measure(const CMCItemArray& items, const CMCItemArray& more,
                                      __mc_direction_state& state) {
    return m_draw.Prompt_CalcDataStringSize(items, more, state, MeasuringBase());
}

int CMultiColumnPromptText::BuildingBaseDirection() {
    if (m_baseFound >= 0)
        return m_baseFound;
    for (; m_baseScanned < m_lines.GetSize(); ++m_baseScanned) {
        const CMCEntry* entry = m_lines[m_baseScanned];
        if (entry == nullptr)
            continue;
        for (const CMCItem& item : entry->GetArray()) {
            if (item.IsString())
                continue;
            const int type = BidiCharacterClass(item.GetChar());
            if (type == 0 || type == 1) {
                m_baseFound = type;
                return type;
            }
        }
    }
    return 0;
}

void CMultiColumnPromptText::AddData(CMCItemArray& items, int alignment, int section, int line,
                                     int lineSpacing) {
    if (section != m_currentSection || line != m_currentLine) {
        m_currentSection = section;
        m_currentLine = line;
        m_chunkCounter = 0;
    }
    // The items are taken from the front: `first` counts those already taken, which leave
    // the array only before a commit that may hand pending items back in front of the rest.
    INT_PTR first = 0;
    auto settle = [&]() {
        if (first > 0)
            items.RemoveAt(0, first);
        first = 0;
    };
    // Commits only put items in front of the array, so its last item stays.
    const bool endsWithHyphen = items.GetSize() > 0 && !items[items.GetSize() - 1].IsString() &&
                                items[items.GetSize() - 1].GetChar() == u'-';
    while (items.GetSize() > first) {
        const int breakAfterPending = LastForcesBreakAfter(m_pending);
        if (!breakAfterPending && endsWithHyphen)
            m_hyphenRows.push_back(lineSpacing > 0 ? line / lineSpacing : line);
        if (breakAfterPending) {
            settle();
            CommitCurrentData(items);
        }
        if (ForceBreakBeforeItems(items.GetData() + first, items.GetSize() - first)) {
            settle();
            CommitCurrentData(items);
        }
        m_pendingAlignment = alignment;

        // The chunk is measured where it lies; it is copied out only for a commit that may
        // hand pending items back.
        const INT_PTR end = ChunkEnd(items.GetData(), first, items.GetSize());
        const __mc_direction_state from = m_committedState;
        const int base = MeasuringBase();
        m_workingState = from;
        CSize size = m_draw.Prompt_CalcDataStringSize(
            items.GetData() + first, static_cast<int>(end - first), m_workingState, base);
        if (m_pendingSize.cx + size.cx > m_promptWidth) {
            if (m_pending.GetSize() == 0 || m_pendingSize.cx <= m_promptWidth) {
                // The commit keeps every pending item, so the chunk stays where it lies.
                CommitPending();
                // The chunk is measured again from the state the commit leaves, unless that
                // is the state and base it was measured from.
                if (!SameState(m_committedState, from) || MeasuringBase() != base) {
                    m_workingState = m_committedState;
                    size = m_draw.Prompt_CalcDataStringSize(items.GetData() + first,
                                                            static_cast<int>(end - first),
                                                            m_workingState, MeasuringBase());
                }
                TakeItems(items, first, end);
            } else {
                CMCItemArray chunk;
                CopyItems(items, first, end, chunk);
                CommitCurrentData(chunk);
                // The commit may have handed pending items to the chunk and moved the state.
                m_workingState = m_committedState;
                size = Measure(chunk, m_workingState);
                TakeItems(chunk, 0, chunk.GetSize());
            }
        } else {
            // Taken items are left empty in front of `first` until they leave the array.
            TakeItems(items, first, end);
        }
        first = end;
        m_pendingSize.cx += size.cx;
        m_pendingSize.cy = std::max(m_pendingSize.cy, size.cy);
        ++m_chunkCounter;
    }
    items.RemoveAll();
}

void CMultiColumnPromptText::TakeItems(CMCItemArray& items, INT_PTR first, INT_PTR end) {
    DWORD flags = 0;
    for (INT_PTR i = first; i < end; ++i) {
        flags |= items[i].GetFlags().value;
        m_pending.Add(std::move(items[i]));
    }
    if ((flags & MC_ITEM_STRING) != 0)
        m_pendingHoldsStrings = true;
}

void CMultiColumnPromptText::DisconnectFirstWrappableChunk(CMCItemArray& source,
                                                           CMCItemArray& chunk) {
    const INT_PTR end = ChunkEnd(source, 0);
    CopyItems(source, 0, end, chunk);
    source.RemoveAt(0, end);
}

int CMultiColumnPromptText::ForceBreakBefore(const CMCItemArray& items) {
    return ForceBreakBeforeItems(items.GetData(), items.GetSize());
}

int CMultiColumnPromptText::ForceBreakAfter(const CMCItemArray& items) {
    return LastForcesBreakAfter(items);
}

void CMultiColumnPromptText::CommitCurrentData(CMCItemArray& remainder) {
    if (m_pending.GetSize() > 0 && m_pendingSize.cx > m_promptWidth)
        CutPending(remainder);
    CommitPending();
}

void CMultiColumnPromptText::CutPending(CMCItemArray& remainder) {
    // Clusters, not units, go back: the first line gives back its last cluster at least, as
    // the pending items measured too wide in pieces, and keeps its first. While what is
    // left is too wide, lines are cut off it the same way; what fits at last goes back in
    // front of the remainder. Each line is found by a search over the clusters, read once,
    // so that it measures pieces about as long as itself, not what is left.
    CMCItemArray items;
    items.Swap(m_pending);
    const bool holdsStrings = m_pendingHoldsStrings;
    const int count = static_cast<int>(items.GetSize());
    CClusterBounds bounds;
    ReadClusters(bounds, items.GetData(), count);
    int from = 0;
    for (int to = bounds.BoundAtOrBefore(count - 1); from < to; to = count) {
        // The items up to to taken for one chunk: cut between any two clusters.
        const int end = LineEnd({to}, bounds, from, true, [&](int end) {
            __mc_direction_state probe = m_committedState;
            return m_draw
                       .Prompt_CalcDataStringSize(items.GetData() + from, end - from, probe,
                                                  MeasuringBase())
                       .cx <= m_promptWidth;
        });
        if (end == count)
            break;
        MoveItems(items, from, end, m_pending);
        m_pendingHoldsStrings = holdsStrings;
        m_workingState = m_committedState;
        m_pendingSize = Measure(m_pending, m_workingState);
        CommitPending();
        from = end;
    }
    if (from == 0) {
        // One cluster, however wide, stays whole.
        m_pending.Swap(items);
        m_pendingHoldsStrings = holdsStrings;
        return;
    }
    CMCItemArray rest;
    MoveItems(items, from, count, rest);
    rest.Append(std::move(remainder));
    remainder.Swap(rest);
}

void CMultiColumnPromptText::CommitPending() {
    if (m_pending.GetSize() > 0) {
        m_committedState = m_workingState;
        const int count = static_cast<int>(m_pending.GetSize());
        if (count > m_typicalItemCount)
            m_typicalItemCount = (count + m_typicalItemCount) / 2;
        if (m_pendingHoldsStrings && m_building)
            TakeAutomationTriggers(m_pending, static_cast<int>(m_lines.GetSize()));
        // The line takes the pending storage as it is and hands its own over; the next
        // line gets room for a long line, which the typical count follows.
        CMCEntry* entry = NewLine();
        entry->AppendData(std::move(m_pending));
        m_pending.Reserve(std::max(count, m_typicalItemCount) + 8);
        entry->SetSize(m_pendingSize);
        entry->SetAlignment(m_pendingAlignment);
        AddEntry(entry);
        m_lineStarts.push_back(
            (static_cast<ULONGLONG>(static_cast<DWORD>(m_currentSection)) << 32) |
            static_cast<DWORD>(m_currentLine));
        m_lineStartWords.push_back(m_chunkCounter);
    }
    m_pending.RemoveAll();
    m_pendingHoldsStrings = false;
    m_pendingSize = CSize(0, 0);
}

// ---- Tables.

int CMultiColumnPromptText::GetLocaleEntry(WORD locale) {
    for (int i = static_cast<int>(m_locales.size()) - 1; i >= 0; --i)
        if (m_locales[static_cast<size_t>(i)] == locale)
            return i;
    for (size_t i = 0; i < m_locales.size(); ++i) {
        if (m_locales[i] == 0) {
            m_locales[i] = locale;
            return static_cast<int>(i);
        }
    }
    if (static_cast<int>(m_locales.size()) >= kMaxLocales)
        return 0;
    m_locales.push_back(locale);
    return static_cast<int>(m_locales.size()) - 1;
}

WORD CMultiColumnPromptText::TranslateLocale(int index) const {
    if (index < 0 || index >= GetLocaleCount())
        return 0;
    return static_cast<WORD>(m_locales[static_cast<size_t>(index)] & 0xFFFF);
}

int CMultiColumnPromptText::MapFont(const CFontDescriptor& font) {
    const CFontDescriptor& wanted = m_useOverrideFont != 0 ? m_overrideFont : font;
    for (int i = static_cast<int>(m_fonts.size()) - 1; i >= 0; --i)
        if (m_fonts[static_cast<size_t>(i)] == wanted)
            return i;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].GetCount() == 0) {
            m_fonts[i] = wanted;
            return static_cast<int>(i);
        }
    }
    if (static_cast<int>(m_fonts.size()) >= kMaxFonts)
        return 0;
    m_fonts.push_back(wanted);
    return static_cast<int>(m_fonts.size()) - 1;
}

const CFontDescriptor& CMultiColumnPromptText::ScaledFont(const CFontDescriptor& font,
                                                          int percent) {
    if (!m_haveScaled || percent != m_scaledPercent || !font.IsSameAs(m_scaledFrom)) {
        m_scaledFrom = font;
        m_scaledPercent = percent;
        m_scaled = font;
        m_scaled.SetSize(MulDiv(font.GetSize(), percent, 100));
        m_haveScaled = true;
    }
    return m_scaled;
}

int CMultiColumnPromptText::GetFontByIndex(int index, CFontDescriptor& out) const {
    const CFontDescriptor* font = FontAt(index);
    if (font == nullptr)
        return 0;
    out = *font;
    return 1;
}

const CFontDescriptor* CMultiColumnPromptText::FontAt(int index) const {
    if (index < 0 || index >= GetFontCount() || m_fonts[static_cast<size_t>(index)].GetCount() == 0)
        return nullptr;
    return &m_fonts[static_cast<size_t>(index)];
}

// ---- Lines and geometry.

void CMultiColumnPromptText::AddEntry(CMCEntry* entry) {
    m_lines.Add(entry);
}

void CMultiColumnPromptText::DeleteEntry(int i, int& last) {
    if (i < 0 || i >= m_lines.GetSize())
        return;
    delete m_lines[i];
    m_lines.RemoveAt(i);
    if (i <= last)
        --last;
}

void CMultiColumnPromptText::InsertEntry(int i, int& last) {
    if (i < 0)
        return;
    m_lines.InsertAt(i, nullptr);
    if (i <= last)
        ++last;
}

CMCEntry* CMultiColumnPromptText::GetEntry(int i) const {
    if (i < 0 || i >= m_lines.GetSize())
        return nullptr;
    return m_lines[i];
}

CMCEntry* CMultiColumnPromptText::GetEntryCreate(int i) {
    if (i < 0)
        return nullptr;
    if (i >= m_lines.GetSize())
        m_lines.SetSize(i + 1);
    if (m_lines[i] == nullptr)
        m_lines[i] = new CMCEntry;
    return m_lines[i];
}

void CMultiColumnPromptText::ReCalculate() {
    m_geometry.assign(static_cast<size_t>(m_lines.GetSize()), LineGeometry());
    int top = 0;
    for (size_t i = 0; i < m_geometry.size(); ++i) {
        m_geometry[i].top = top;
        m_geometry[i].height = GetLineHeight(static_cast<int>(i));
        top += m_geometry[i].height;
    }
    m_totalHeight = top;
}

int CMultiColumnPromptText::GetLineHeight(int line) const {
    const CMCEntry* entry = GetEntry(line);
    if (entry == nullptr || entry->GetSize().cy == 0)
        return m_lineGap + 14;
    return m_lineGap + entry->GetSize().cy + 2;
}

int CMultiColumnPromptText::GetAverageLineHeight() {
    if (m_geometry.empty())
        return 0;
    long long total = 0;
    for (const LineGeometry& g : m_geometry)
        total += g.height;
    return static_cast<int>(total / static_cast<long long>(m_geometry.size()));
}

ULONGLONG CMultiColumnPromptText::GetLineStart(int index) const {
    if (index < 0 || index >= GetLineStartCount())
        return 0;
    return m_lineStarts[static_cast<size_t>(index)];
}

int CMultiColumnPromptText::GetLineStartWord(int index) const {
    if (index < 0 || index >= static_cast<int>(m_lineStartWords.size()))
        return 0;
    return m_lineStartWords[static_cast<size_t>(index)];
}

// ---- Colours and width.

void CMultiColumnPromptText::Prepare(int lineGap, CTextColourTable* colours) {
    m_lineGap = lineGap;
    if (colours != nullptr)
        m_colours = *colours;
    m_draw.SetColourTable(m_colours);
    m_draw.AttachPromptText(this);
    ReCalculate();
}

void CMultiColumnPromptText::ChangeColourTable(CTextColourTable* colours) {
    if (colours != nullptr)
        m_colours = *colours;
    m_draw.SetColourTable(m_colours);
}

void CMultiColumnPromptText::SetNewPromptWidth(int width) {
    if (width == m_promptWidth)
        return;
    m_promptWidth = width;
    WrapData(0, static_cast<int>(m_lines.GetSize()) - 1);
    ReCalculate();
}

int CMultiColumnPromptText::GetBaseDirection() {
    for (const CMCEntry* entry : m_lines) {
        if (entry == nullptr)
            continue;
        for (const CMCItem& item : entry->GetArray()) {
            if (item.IsString())
                continue;
            const int type = BidiCharacterClass(item.GetChar());
            if (type == 0)
                return 0;
            if (type == 1)
                return 1;
        }
    }
    return 0;
}

// ---- Re-wrap.

int CMultiColumnPromptText::WrapData(int first, int last) {
    // Moving items between lines keeps their order, so the base direction holds.
    m_wrapBaseDirection = GetBaseDirection();
    m_wrapping = true;
    __mc_direction_state state;
    int changed = 0;
    int i = first;
    while (i <= last)
        if (WrapEntry(i, last, state) != 0)
            changed = 1;
    m_wrapping = false;
    return changed;
}

bool CMultiColumnPromptText::Wrap_EntryFits(int i) const {
    const CMCEntry* entry = GetEntry(i);
    return entry == nullptr || entry->IsEmpty() || entry->GetSize().cx <= m_promptWidth;
}

int CMultiColumnPromptText::WrapEntry(int& i, int& last, __mc_direction_state& state) {
    if (Wrap_EntryFits(i))
        return TryMergeNextEntry(i, last, state);
    WrapOversizeEntry(i, last, state);
    return 1;
}

int CMultiColumnPromptText::TryMergeNextEntry(int& i, int& last, __mc_direction_state& state) {
    auto next = [&]() {
        ++i;
        state = __mc_direction_state();
        return 0;
    };
    CMCEntry* entry = GetEntry(i);
    if (entry == nullptr || entry->IsEmpty() || entry->ForceBreakAfter())
        return next();
    if (i + 1 >= m_lines.GetSize())
        return next();
    CMCEntry* following = GetEntry(i + 1);
    if (following == nullptr || following->IsEmpty() || following->ForceBreakBefore())
        return next();

    CMCItemArray section;
    following->GetFirstWrappableSection(section);
    __mc_direction_state measured = state;
    const CSize size = Measure(entry->GetArray(), section, measured);
    if (size.cx > m_promptWidth)
        return next();

    state = measured;
    entry->AppendData(section);
    entry->SetSize(size);
    CMCItemArray removed;
    following->DisconnectSectionAtStart(static_cast<int>(section.GetSize()), removed);
    __mc_direction_state fresh = state;
    following->SetSize(Measure(following->GetArray(), fresh));
    last = std::max(last, i + 1);
    if (following->IsEmpty())
        DeleteEntry(i + 1, last);
    return 1;
}

int CMultiColumnPromptText::WrapOversizeEntry(int& i, int& last, __mc_direction_state& state) {
    CMCEntry* entry = GetEntry(i);
    const int count = entry != nullptr ? entry->GetCharCount() : 0;
    CClusterBounds clusters;
    if (entry != nullptr)
        ReadClusters(clusters, entry->GetArray().GetData(), count);
    if (entry == nullptr || AtMostOneCluster(clusters)) {
        ++i;
        return 0;
    }
    // The line keeps the longest run of whole chunks that fits but for its last chunk, else
    // the clusters of its first chunk that fit (its first cluster at least), as taking
    // chunks and then clusters off its end until the rest fits does. What follows becomes
    // lines cut the same way (the whole of it allowed) while it is too wide, and what fits
    // at last goes to the front of the next line. Each cut is found by a search over the
    // chunks and the clusters, read once, so that a line measures pieces about as long as
    // itself, not what follows.
    CMCItemArray items;
    entry->DisconnectSectionAtStart(count, items);
    const std::vector<int> chunkEnds = ChunkEnds(items.GetData(), count);
    __mc_direction_state saved = state;
    auto measure = [&](int from, int end, __mc_direction_state& dir) {
        return m_draw.Prompt_CalcDataStringSize(items.GetData() + from, end - from, dir,
                                                MeasuringBase());
    };
    auto lineEnd = [&](int from, bool whole) {
        return LineEnd(chunkEnds, clusters, from, whole, [&](int end) {
            __mc_direction_state probe = saved;
            return measure(from, end, probe).cx <= m_promptWidth;
        });
    };
    int from = lineEnd(0, chunkEnds.size() == 1);
    entry->SetSize(measure(0, from, saved));
    CMCItemArray line;
    MoveItems(items, 0, from, line);
    entry->AppendData(std::move(line));
    int next = i + 1;
    while (from < count) {
        const int end = lineEnd(from, true);
        if (end == count)
            break;
        // A line cut from the entry keeps its paragraph's alignment.
        InsertEntry(next, last);
        CMCEntry* added = GetEntryCreate(next);
        added->SetAlignment(entry->GetAlignment());
        added->SetSize(measure(from, end, saved));
        MoveItems(items, from, end, line);
        added->AppendData(std::move(line));
        from = end;
        ++next;
    }
    state = saved;
    if (from < count) {
        CMCItemArray carry;
        MoveItems(items, from, count, carry);
        CMCEntry* target = GetEntryCreate(next);
        if (target->ForceBreakBefore() || ForceBreakAfter(carry)) {
            InsertEntry(next, last);
            target = GetEntryCreate(next);
            target->SetAlignment(entry->GetAlignment());
        }
        target->InsertDataAtStart(carry);
        __mc_direction_state probe = state;
        target->SetSize(Measure(target->GetArray(), probe));
        last = std::max(last, next);
    }
    i = next;
    return 1;
}
