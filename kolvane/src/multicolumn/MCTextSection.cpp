/*
 * Holds the text of a multi-column section as columns of slots, where a column with line spacing n
 * puts its text on each n-th slot. Insertions and deletions go through the script column or
 * another column, and both keep lines locked to a shot level across the columns by using up or
 * adding blank slots. Slot changes also move the trackers, which are cursors the caller wants kept
 * on their text. The line index of heights and positions is derived from the columns and must be
 * rebuilt with UpdateIndex after such changes. Splitting and merging move entries between sections
 * without copying them.
 */
#include "kolvane/MCTextSection.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/Registry.h"
#include "kolvane/DirectionState.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCSizeSums.h"
#include "tavrel/ChainedException.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CMCTextSection, CMCSection)

namespace {

// Written by WriteSectionData and the one version ReadSectionData accepts, so a change to the
// stream layout has to be reflected here.
constexpr DWORD kVersion = 256;
constexpr const char* kUnicodeSupportKey = "Software\\Brevant\\Unicode Support";

// A tracker that no slot change moves: the editing operations that take no trackers
// of the caller's pass these.
CMCCursor Untracked() {
    return CMCCursor(-1, -1, -1, 0);
}

} // namespace

// The members get their defaults before the registry is read, because ReadRegistrySettings passes
// those same members to GetValue.
CMCTextSection::CMCTextSection(CMultiColumnText* owner)
    : CMCSection(owner), m_totalWidth(0), m_totalHeight(0), m_softBreakCount(0),
      m_useSecondsPerLine(0), m_readLines(3), m_seconds(10), m_charactersPerLine(15) {
    ReadRegistrySettings();
}

CMCTextSection::CMCTextSection(CMultiColumnText* owner, const CMCLayout& layout)
    : CMCTextSection(owner) {
    m_layout = layout;
    SetupTable();
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_layout.Enabled(c))
            m_columns[c] = std::make_unique<CMCColumn>(this, c, 1);
    UpdateIndex();
}

CMCTextSection::CMCTextSection(CMultiColumnText* owner, const CMCTextSection& other)
    : CMCSection(owner, other), m_lineIndex(other.m_lineIndex), m_softBreaks(other.m_softBreaks),
      m_layout(other.m_layout), m_totalWidth(other.m_totalWidth),
      m_totalHeight(other.m_totalHeight), m_softBreakCount(0), m_useSecondsPerLine(0),
      m_readLines(3), m_seconds(10), m_charactersPerLine(15) {
    // Each column is cloned with this section as its parent, so the copy shares no column object
    // with the original.
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        m_geometry[c] = other.m_geometry[c];
        if (other.m_columns[c])
            m_columns[c] = std::make_unique<CMCColumn>(this, *other.m_columns[c]);
    }
    UpdateIndex();
    ReadRegistrySettings();
}

CMCTextSection::~CMCTextSection() = default;

void CMCTextSection::ReadRegistrySettings() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kUnicodeSupportKey);
    key.GetValue("Use Seconds Per Line", m_useSecondsPerLine);
    key.GetValue("Lines", m_readLines);
    key.GetValue("Seconds", m_seconds);
    key.GetValue("Characters Per Line", m_charactersPerLine);
}

CMCSection* CMCTextSection::CreateClone(CMultiColumnText* owner) {
    return new CMCTextSection(owner, *this);
}

// The new section has the given layout, this section's owner and its tables, but none of its text.
// The caller takes ownership.
CMCTextSection* CMCTextSection::CreateSimilarSection(CMCLayout& layout) {
    auto* section = new CMCTextSection(GetOwner(), layout);
    section->CopyTablesFrom(*this);
    return section;
}

// Null for an index out of range and for a column that does not exist; the slot helpers below rely
// on this for their checks.
CMCColumn* CMCTextSection::GetColumn(int column) const {
    return ValidColumn(column) ? m_columns[column].get() : nullptr;
}

// ---- Geometry and index.

void CMCTextSection::SetupTable() {
    int x = 0;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        Geometry& g = m_geometry[c];
        // Columns lie edge to edge: with a layout width of 100 and borders of 4 and 4, the first
        // takes 100 + 4 + 4 + 2 = 110 and the next starts at 110. A disabled column has no width,
        // so its left and right edges coincide.
        g.left = x;
        if (m_layout.Enabled(c)) {
            g.width = m_layout.GetWidth(c) + CMultiColumnText::GetColumnBorderSpace_Left() +
                      CMultiColumnText::GetColumnBorderSpace_Right() + 2;
            x += g.width;
        } else {
            g.width = 0;
        }
        g.right = x;
    }
    m_totalWidth = x;
}

// Lets a run of edits pay for one rebuild. Ending the deferral rebuilds only if an update was
// asked for meanwhile; the owed flag is cleared first, so the debt is settled once.
void CMCTextSection::SetIndexDeferred(bool deferred) {
    m_indexDeferred = deferred;
    if (!deferred && m_indexOwed) {
        m_indexOwed = false;
        UpdateIndex();
    }
}

void CMCTextSection::UpdateIndex() {
    int slots = 0;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_columns[c] && m_layout.Enabled(c))
            slots = std::max(slots, m_columns[c]->GetLineCount());
    const int spacing = std::max(1, GetMaxLineSpacing());
    // Rounded up to whole groups of the widest spacing: 5 slots at spacing 3 give (5 + 2) / 3 * 3
    // = 6 lines. An empty section still gets one group, so the index has at least one line.
    const int lines = slots <= 0 ? spacing : (slots + spacing - 1) / spacing * spacing;
    if (m_indexDeferred) {
        // The number of lines stays right meanwhile (the document's base direction is
        // looked for in them); their heights and positions wait.
        m_lineIndex.resize(static_cast<size_t>(lines));
        m_indexOwed = true;
        return;
    }
    m_lineIndex.assign(static_cast<size_t>(lines), Line{});
    // Lines in a font of absurd size still lie in order.
    int position = 0;
    for (int i = 0; i < lines; ++i) {
        int height = 0;
        // A line is as high as its highest column, which keeps the columns level with each other.
        for (const auto& column : m_columns)
            if (column)
                height = std::max(height, column->GetLineHeight(i));
        m_lineIndex[static_cast<size_t>(i)] = Line{position, height};
        position = mcsizes::AddClamped(position, height);
    }
    m_totalHeight = position;
    // Comes last because the section's own line count and total height must be final before the
    // document updates its index.
    if (GetOwner() != nullptr)
        GetOwner()->UpdateIndex();
}

// The number of lines by which a locked group can move so that all its columns land on a slot of
// their own spacing. It walks left from the script column and stops at the first existing column
// not locked at the line. Spacings 2 and 3 give 6; with no locked neighbour the script column's
// spacing is the result.
int CMCTextSection::CalculateLCDForLockedColumns(int line) {
    const int script = GetScriptColumn();
    int n = Spacing(script);
    for (int c = script - 1; c >= 0; --c) {
        if (!m_columns[c])
            continue;
        if (!IsLockedAt(c, line))
            break;
        n = std::lcm(n, Spacing(c));
    }
    return n;
}

// ---- Simple answers.

CMCEntry* CMCTextSection::GetEntry(int column, int line) {
    return EntryAt(column, line);
}

CMCEntry* CMCTextSection::GetEntryCreate(int column, int line) {
    CMCColumn* target = GetColumn(column);
    return target != nullptr ? target->GetEntryCreate(line) : nullptr;
}

int CMCTextSection::GetEditorWidth() {
    return m_totalWidth;
}

int CMCTextSection::GetEditorHeight() {
    return m_totalHeight;
}

CSize CMCTextSection::GetSize() {
    return CSize(m_totalWidth, m_totalHeight);
}

int CMCTextSection::GetPrintWidth(int scriptColumnOnly) {
    return (scriptColumnOnly ? GetColumnWidth(GetScriptColumn()) : m_totalWidth) + 2;
}

int CMCTextSection::AllowBold() {
    return 0;
}

int CMCTextSection::AllowUnderline() {
    return 0;
}

int CMCTextSection::AllowItalic() {
    return 0;
}

int CMCTextSection::AllowInverse() {
    return 0;
}

int CMCTextSection::AllowColour() {
    return 0;
}

int CMCTextSection::AllowFont() {
    return 0;
}

int CMCTextSection::AllowJustify() {
    return 1;
}

int CMCTextSection::GetLineCount() {
    return static_cast<int>(m_lineIndex.size());
}

int CMCTextSection::GetLineHeight(int line) {
    return line >= 0 && line < GetLineCount() ? m_lineIndex[static_cast<size_t>(line)].height : 0;
}

int CMCTextSection::GetLinePos(int line) {
    return line >= 0 && line < GetLineCount() ? m_lineIndex[static_cast<size_t>(line)].position : 0;
}

int CMCTextSection::FindLineFromYPos(int y) {
    auto after = std::upper_bound(m_lineIndex.begin(), m_lineIndex.end(), y,
                                  [](int value, const Line& l) { return value < l.position; });
    return static_cast<int>(after - m_lineIndex.begin()) - 1;
}

int CMCTextSection::AllowsFocus() {
    return 1;
}

int CMCTextSection::AllowsDeleteByKey() {
    return 0;
}

int CMCTextSection::BreaksCompatibleSections() {
    return 0;
}

int CMCTextSection::ForcesPageBreak() {
    return 0;
}

int CMCTextSection::GetSectionType() {
    return MC_SECTION_TEXT;
}

int CMCTextSection::IsMCTextSection() {
    return 1;
}

int CMCTextSection::ColumnEnabled(int column) {
    return ValidColumn(column) ? m_layout.Enabled(column) : 0;
}

int CMCTextSection::GetEnabledColumnCount() {
    int count = 0;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        count += m_layout.Enabled(c) ? 1 : 0;
    return count;
}

int CMCTextSection::GetLineSpacing(int column) {
    return ValidColumn(column) ? m_layout.GetLineSpacing(column) : 1;
}

// Returns 0 when no column is enabled, so a caller that divides by it must raise it to 1, as
// UpdateIndex does.
int CMCTextSection::GetMaxLineSpacing() {
    int spacing = 0;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_layout.Enabled(c))
            spacing = std::max(spacing, m_layout.GetLineSpacing(c));
    return spacing;
}

int CMCTextSection::GetScriptColumn() {
    return m_layout.GetScriptColumn();
}

CMCLayout* CMCTextSection::GetLayout() {
    return &m_layout;
}

// Scans from the right by left edges alone, so an x beyond the last column still gives that
// column, and -1 means x lies left of all of them.
int CMCTextSection::ColumnFromXCoord(int x) {
    for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c)
        if (m_columns[c] && m_geometry[c].left <= x)
            return c;
    return -1;
}

// The bar is caught one unit to either side: for a right edge at 110, x from 109 to 111 matches.
int CMCTextSection::ColumnBarFromXCoord(int x) {
    for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
        const int right = m_geometry[c].right;
        if (m_columns[c] && right - 2 < x && x < right + 2)
            return c;
    }
    return -1;
}

int CMCTextSection::GetColumnLeftEdge(int column) {
    return ValidColumn(column) ? m_geometry[column].left : 0;
}

int CMCTextSection::GetColumnRightEdge(int column) {
    return ValidColumn(column) ? m_geometry[column].right : 0;
}

int CMCTextSection::GetColumnWidth(int column) {
    return ValidColumn(column) ? m_geometry[column].width : 0;
}

// ---- Text state.

void CMCTextSection::GetStateAtTop(int column, __mc_item_flags& state, const CFieldStore& fields) {
    CMultiColumnText* document = GetOwner();
    const int number = GetSectionNumber();
    // After a break that answers yes to BreaksCompatibleSections, the text state carries over from
    // the section before the break. The number must exceed 1 for such a section to exist. A text
    // section without text in the column asks its own top in turn, so the search goes upwards
    // until it finds text or defaults.
    if (document != nullptr && number > 1 && number < document->GetSectionCount() &&
        document->GetSection(number - 1)->BreaksCompatibleSections()) {
        document->GetSection(number - 2)->GetStateAtBottom(column, state, fields);
        return;
    }
    state = __mc_item_flags();
    if (!ValidColumn(column))
        return;
    // Columns other than the script column start with the document's default locale and the
    // layout's font, both turned into indexes of this section's tables.
    if (column != GetScriptColumn()) {
        const WORD locale = document != nullptr ? document->GetDefaultLocale() : WORD{0};
        state.SetLocaleIndex(GetLocaleEntry(locale));
        state.SetFontIndex(MapFont(m_layout.GetFont(column)));
        return;
    }
    CFontDescriptor font;
    WORD locale = 0;
    if (document != nullptr)
        document->GetScriptColumnDefaultState(state, font, locale, fields);
    state.SetLocaleIndex(GetLocaleEntry(locale));
    // An empty descriptor means the document supplied no font, so the layout's font for the column
    // takes its place.
    state.SetFontIndex(MapFont(font.GetCount() > 0 ? font : m_layout.GetFont(column)));
}

// The state is that of the last item in the last line with text. For 7 slots at spacing 3 the
// lines tried are 6, 3 and 0; if all are blank, the state at the top applies.
void CMCTextSection::GetStateAtBottom(int column, __mc_item_flags& state,
                                      const CFieldStore& fields) {
    if (const CMCColumn* target = GetColumn(column)) {
        const int spacing = target->GetLineSpacing();
        // From the start of the last spacing group: text lines stand only there.
        for (int line = (target->GetLineCount() - 1) / spacing * spacing; line >= 0;
             line -= spacing) {
            const CMCEntry* entry = target->GetEntry(line);
            if (entry != nullptr && !entry->IsEmpty()) {
                state = entry->Item(entry->GetCharCount() - 1).GetFlags();
                return;
            }
        }
    }
    GetStateAtTop(column, state, fields);
}

void CMCTextSection::GetDirectionStatus(int, int, __mc_direction_state& state) {
    state.level = 0;
    state.override = 0;
}

// ---- Slots and trackers.

int CMCTextSection::Spacing(int column) const {
    const CMCColumn* target = GetColumn(column);
    return target != nullptr ? target->GetLineSpacing() : 1;
}

CMCEntry* CMCTextSection::EntryAt(int column, int line) const {
    const CMCColumn* target = GetColumn(column);
    return target != nullptr ? target->GetEntry(line) : nullptr;
}

// True for the script line that carries the shot, while IsLockedAt tests for a line that is held
// level with one.
bool CMCTextSection::HoldsShotLock(int column, int line) const {
    const CMCEntry* entry = EntryAt(column, line);
    return entry != nullptr && entry->LocksOtherColumns();
}

bool CMCTextSection::IsLockedAt(int column, int line) const {
    const CMCEntry* entry = EntryAt(column, line);
    return entry != nullptr && entry->IsLocked();
}

int CMCTextSection::SlotCount(int column) const {
    const CMCColumn* target = GetColumn(column);
    return target != nullptr ? target->GetLineCount() : 0;
}

// Fills with null entries and never shortens, so a slot can exist without an entry; EntryAt may
// therefore return null inside the column.
void CMCTextSection::PadColumn(int column, int count) {
    CMCColumn* target = GetColumn(column);
    while (target != nullptr && target->GetLineCount() < count)
        target->AppendEntry(nullptr);
}

// Pads first so that the insertion point exists. Trackers on or below the line move down with
// their text: at spacing 2, an insertion at 4 takes a tracker from 4 to 6 and leaves one at 2. The
// third tracker is matched by column alone, without a section check.
void CMCTextSection::InsertSlots(int column, int line, Trackers& t) {
    CMCColumn* target = GetColumn(column);
    if (target == nullptr || line < 0)
        return;
    PadColumn(column, line);
    target->InsertEntry(line);
    const int k = target->GetLineSpacing();
    const int number = GetSectionNumber();
    for (CMCCursor* tracker : {&t.t1, &t.t2})
        if (tracker->section == number && tracker->column == column && tracker->line >= line)
            tracker->line += k;
    if (t.t3.column == column && t.t3.line >= line)
        t.t3.line += k;
}

void CMCTextSection::DeleteSlots(int column, int line, Trackers& t) {
    CMCColumn* target = GetColumn(column);
    if (target == nullptr || line < 0 || line >= target->GetLineCount())
        return;
    const int k = std::min(target->GetLineSpacing(), target->GetLineCount() - line);
    target->DeleteEntry(line);
    const int number = GetSectionNumber();
    for (CMCCursor* tracker : {&t.t1, &t.t2}) {
        if (tracker->section != number || tracker->column != column)
            continue;
        if (tracker->line == line) {
            // To the end of the line above; a deletion at the top keeps the tracker on
            // line 0 rather than above the column.
            tracker->line = std::max(0, line - k);
            const CMCEntry* above = line > 0 ? target->GetEntry(tracker->line) : nullptr;
            int offset = 0;
            if (above != nullptr) {
                // A forced break is the last item of its line, so the tracker is put before it and
                // stays on that line.
                offset = above->GetCharCount();
                if (above->ForceBreakAfter())
                    --offset;
            }
            tracker->offset = offset;
        } else if (tracker->line > line) {
            tracker->line -= k;
        }
    }
    // The third tracker gets no new offset; on the deleted line it simply moves up with the lines
    // below.
    if (t.t3.column == column && t.t3.line >= line)
        t.t3.line -= k;
}

// Exchanges two lines without shifting others, and the first two trackers follow their text. The
// third is not touched.
void CMCTextSection::SwapSlots(int column, int a, int b, Trackers& t) {
    CMCColumn* target = GetColumn(column);
    if (target == nullptr || a < 0 || b < 0)
        return;
    PadColumn(column, std::max(a, b) + 1);
    target->SwapEntries(a, b);
    const int number = GetSectionNumber();
    for (CMCCursor* tracker : {&t.t1, &t.t2}) {
        if (tracker->section != number || tracker->column != column)
            continue;
        if (tracker->line == a)
            tracker->line = b;
        else if (tracker->line == b)
            tracker->line = a;
    }
}

// Wraps the form with trackers and rebuilds the index, which that form leaves to its caller. The
// cursors at -1 match no section or column, so slot changes pass them by.
void CMCTextSection::InsertEntry(int column, int line) {
    CMCCursor t1 = Untracked(), t2 = Untracked(), t3 = Untracked();
    InsertEntry(column, line, t1, t2, t3);
    UpdateIndex();
}

// The caret serves as first tracker, so it follows its text or moves to the end of the line above.
void CMCTextSection::DeleteEntry(int column, int line, CMCCursor& caret) {
    CMCCursor t2 = Untracked(), t3 = Untracked();
    DeleteEntry(column, line, caret, t2, t3);
    UpdateIndex();
}

void CMCTextSection::InsertEntry(int column, int line, CMCCursor& t1, CMCCursor& t2,
                                 CMCCursor& t3) {
    if (GetColumn(column) == nullptr || GetColumn(GetScriptColumn()) == nullptr || line < 0)
        return;
    Trackers t{t1, t2, t3};
    if (column == GetScriptColumn())
        InsertEntryInScript(line, t);
    else
        InsertEntryInOther(column, line, t);
}

void CMCTextSection::DeleteEntry(int column, int line, CMCCursor& t1, CMCCursor& t2,
                                 CMCCursor& t3) {
    if (GetColumn(column) == nullptr || GetColumn(GetScriptColumn()) == nullptr || line < 0)
        return;
    Trackers t{t1, t2, t3};
    if (column == GetScriptColumn())
        DeleteEntryInScript(line, t);
    else
        DeleteEntryInOther(column, line, t);
}

// Inserts a line while disturbing the shots below as little as possible. The first blank line
// below, if it comes before a shot, is used up: with A, B, blank, shot on 0 to 3, an insertion at
// 0 gives blank, A, B, shot, and the shot stays on 3. Without a blank line the shot has to move
// down: A, B, shot becomes blank, A, B, shot.
void CMCTextSection::InsertEntryInScript(int line, Trackers& t) {
    const int script = GetScriptColumn();
    const int s = Spacing(script);
    if (HoldsShotLock(script, line)) {
        // Room below the shot, then the whole group moves down into it.
        const int g = CalculateLCDForLockedColumns(line);
        for (int k = 0; k < g; k += s)
            InsertEntryInScript(line + s + k, t);
        // The other columns go before the script line, which is then swapped down by the same g
        // lines and so stays level with them.
        MoveDownLockedColumns(line, t);
        SwapSlots(script, line, line + g, t);
        return;
    }
    int j = line + s;
    while (j < SlotCount(script)) {
        const CMCEntry* entry = EntryAt(script, j);
        if (entry == nullptr || entry->IsEmpty() || entry->LocksOtherColumns())
            break;
        j += s;
    }
    if (j < SlotCount(script)) {
        // Pushing the shot's group down leaves a blank line at j. The deletion below takes it out
        // again, and the insertion at the requested line makes up for it.
        if (HoldsShotLock(script, j))
            InsertEntryInScript(j, t);
        DeleteSlots(script, j, t);
    }
    InsertSlots(script, line, t);
}

void CMCTextSection::MoveDownLockedColumns(int line, Trackers& t) {
    // Fixed once for all columns, since the first swap already changes which columns are locked at
    // this line.
    const int g = CalculateLCDForLockedColumns(line);
    for (int c = GetScriptColumn() - 1; c >= 0; --c) {
        if (!m_columns[c])
            continue;
        if (!IsLockedAt(c, line))
            break;
        const int sc = Spacing(c);
        // Makes g free slots under the locked line in steps of the column's own spacing; for g = 6
        // and spacing 2 that is three insertions. The swap then carries the locked line down by g.
        for (int k = 0; k < g; k += sc)
            InsertEntryInOther(c, line + sc + k, t);
        SwapSlots(c, line, line + g, t);
    }
}

// A locked line cannot move alone, so an insertion on it becomes one in the script column, which
// moves the whole group. Otherwise this follows the script column's scheme, with a locked line as
// the barrier in place of a shot.
void CMCTextSection::InsertEntryInOther(int column, int line, Trackers& t) {
    if (IsLockedAt(column, line)) {
        InsertEntryInScript(line, t);
        return;
    }
    const int s = Spacing(column);
    int j = line + s;
    while (j < SlotCount(column)) {
        const CMCEntry* entry = EntryAt(column, j);
        if (entry == nullptr || entry->IsEmpty() || entry->IsLocked())
            break;
        j += s;
    }
    if (j < SlotCount(column)) {
        if (IsLockedAt(column, j))
            InsertEntryInScript(j, t);
        DeleteSlots(column, j, t);
    }
    InsertSlots(column, line, t);
}

// With no shot further down, the lines below just move up. Otherwise the gap is closed above the
// next shot first, while j is still a valid index: A, B, shot becomes B, blank, shot when the
// group cannot move up. The column itself is left out of the move because the final deletion
// shifts it.
void CMCTextSection::DeleteEntryInScript(int line, Trackers& t) {
    const int script = GetScriptColumn();
    const int s = Spacing(script);
    int j = line + s;
    while (j < SlotCount(script) && !HoldsShotLock(script, j))
        j += s;
    // The shot line below keeps its place: its group moves up into the freed lines, or
    // an empty line makes up for the deleted one.
    if (j < SlotCount(script) && EntryAt(script, j) != nullptr &&
        DragUpLockedColumns(script, j, 0, 0, t, 0) == 0)
        InsertSlots(script, j, t);
    DeleteSlots(script, line, t);
}

void CMCTextSection::DeleteEntryInOther(int column, int line, Trackers& t) {
    const int s = Spacing(column);
    CMCEntry* entry = EntryAt(column, line);
    // Both answers are taken now, because the deletion further down removes this entry.
    const bool wasLocked = entry != nullptr && entry->IsLocked();
    const bool lockedWithText = wasLocked && !entry->IsEmpty();
    int j = line + s;
    while (j < SlotCount(column) && !IsLockedAt(column, j))
        j += s;
    if (j < SlotCount(column) && !lockedWithText) {
        if (EntryAt(column, j) != nullptr && DragUpLockedColumns(column, j, 0, 0, t, 0) == 0)
            InsertSlots(column, j, t);
    } else if (lockedWithText) {
        // A locked line is never removed: it loses its text and keeps its place.
        entry->Empty();
        return;
    }
    DeleteSlots(column, line, t);
    // An empty locked line is replaced by the one that moved up into its place, so the lock has to
    // be set again there to keep the column tied to the shot.
    if (wasLocked)
        if (CMCEntry* replacement = GetEntryCreate(column, line))
            replacement->SetLockState(1);
}

// Tries to move the locked group at the line up by g lines and returns 1 if it did, 0 if it was
// blocked. With includeColumn 0 the given column is not moved, as its caller removes a line from
// it afterwards. With insertOnFailure a blocked move adds a line to that column instead, except
// when the script column itself is the obstacle.
int CMCTextSection::DragUpLockedColumns(int column, int line, int chain, int includeColumn,
                                        Trackers& t, int insertOnFailure) {
    const int script = GetScriptColumn();
    const int s = Spacing(column);
    const int g = CalculateLCDForLockedColumns(line);
    // Only one step of the given column can be made up by its deleted line, so a group that needs
    // a longer step stays where it is.
    if (g != s)
        return 0;
    std::vector<int> scanned;
    for (int c = 0; c <= script && c < MC_MAX_COLUMNS; ++c)
        if (m_columns[c] && (c != column || includeColumn))
            scanned.push_back(c);
    auto lockedAt = [&](int c) { return IsLockedAt(c, line) || HoldsShotLock(c, line); };
    auto firstLocked = std::find_if(scanned.begin(), scanned.end(), lockedAt);

    // Every slot the group would move into must be free for it.
    for (auto it = firstLocked; it != scanned.end(); ++it) {
        const int c = *it;
        if (!lockedAt(c))
            continue;
        const int sc = Spacing(c);
        for (int above = line - sc; above >= line - g; above -= sc) {
            // Free: no line there, or a blank one (no items, or a hard return alone).
            const CMCEntry* entry = above >= 0 ? EntryAt(c, above) : nullptr;
            bool free = above >= 0;
            if (entry != nullptr)
                free = !entry->ContainsAutomationControl() &&
                       (entry->IsEmpty() ||
                        (entry->GetCharCount() == 1 && entry->Item(0).IsControl() &&
                         !entry->Item(0).IsString() && entry->Item(0).GetChar() == MC_HARD_RETURN));
            if (free)
                continue;
            if (insertOnFailure && !(c == column && column == script))
                InsertSlots(column, line, t);
            return 0;
        }
    }
    for (auto it = firstLocked; it != scanned.end(); ++it) {
        const int c = *it;
        if (!lockedAt(c))
            continue;
        const int sc = Spacing(c);
        // Works upwards from the line, so a deletion does not shift the slots still to be deleted.
        for (int above = line - sc; above >= line - g; above -= sc)
            DeleteSlots(c, above, t);
    }
    if (includeColumn)
        line -= g;
    int j = line + s;
    while (j < SlotCount(script) && !HoldsShotLock(script, j))
        j += s;
    if (j >= SlotCount(column))
        return 1;
    // The columns below the moved group have come up by g as well. Adding g slots ahead of the
    // next shot, which now lies at j - g, puts its group back on j.
    for (auto it = firstLocked; it != scanned.end(); ++it) {
        const int sc = Spacing(*it);
        for (int k = 0; k < g; k += sc)
            InsertSlots(*it, j - g, t);
    }
    // The next group may be able to move up too. If it is blocked, insertOnFailure adds the line
    // that keeps the given column level with it.
    DragUpLockedColumns(column, j + (column == script ? 0 : s), chain, chain != 0 ? 1 : 0, t, 1);
    return 1;
}

// ---- Splitting, merging, controls.

CMCSection* CMCTextSection::SplitAndCreate(CMCScriptDraw&, const CMCCursor& at) {
    auto* split = new CMCTextSection(GetOwner(), m_layout);
    split->CopyTablesFrom(*this);
    const int lineCount = GetLineCount();
    const int from = std::max(0, at.line);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        CMCColumn* source = m_columns[c].get();
        CMCColumn* target = split->GetColumn(c);
        if (source == nullptr || target == nullptr)
            continue;
        // Drops the entry a new column starts with, so the moved lines begin at slot 0.
        target->RemoveEntry(0);
        for (int i = from; i < lineCount; ++i) {
            // Reads the same slot each time, since the removal brings the next one up. The slot is
            // set to null before it is removed, because the entry now belongs to the new section.
            // Columns that end early pass on null and stay as long as the others.
            CMCEntry* entry = source->GetEntry(from);
            if (from < source->GetLineCount()) {
                source->SetEntryNull(from);
                source->RemoveEntry(from);
            }
            target->AppendEntry(entry);
        }
        const int sc = source->GetLineSpacing();
        const int cut = from % sc;
        if (cut > 0)
            for (int k = 0; k < sc - cut; ++k)
                target->RemoveEntry(0);
    }
    UpdateIndex();
    split->UpdateIndex();
    return split;
}

void CMCTextSection::MergeAndDelete(CMCScriptDraw& draw, const CMCCursor& at, CMCSection* next,
                                    int rewrap, CMCCursor& caret) {
    // If next is no text section, or is this one, nothing is changed and next is not deleted. In
    // the other case it is destroyed at the end and must not be used again.
    auto* other = dynamic_cast<CMCTextSection*>(next);
    if (other == nullptr || other == this)
        return;
    // The font index of each appended item in this section's table, where it differs.
    std::map<int, int> fontMap;
    for (int i = 0; i < other->GetFontCount(); ++i) {
        CFontDescriptor font;
        if (!other->GetFontByIndex(i, font))
            continue;
        // Item flags hold an index into their own section's font table, so the same number can
        // mean another font here.
        const int here = MapFont(font);
        if (here != i)
            fontMap[i] = here;
    }
    const int script = GetScriptColumn();
    const int scriptSpacing = Spacing(script);
    int base = GetLineCount();
    PadColumn(script, base);
    // Rounded up so that the appended script text starts on a slot of its spacing: 3 lines at
    // spacing 2 give a base of 4.
    base = (std::max(base, SlotCount(script)) + scriptSpacing - 1) / scriptSpacing * scriptSpacing;
    PadColumn(script, base);

    int offsets[MC_MAX_COLUMNS];
    const int appended = other->GetLineCount();
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        offsets[c] = base;
        CMCColumn* target = m_columns[c].get();
        if (target == nullptr)
            continue;
        // Columns left of the script column start at the same base, which keeps locked lines level
        // with their shots. Those to its right continue after their own last whole group, so their
        // offset can differ.
        if (c < script) {
            PadColumn(c, base);
        } else if (c > script) {
            const int sc = target->GetLineSpacing();
            PadColumn(c, (target->GetLineCount() + sc - 1) / sc * sc);
            offsets[c] = target->GetLineCount();
        }
        CMCColumn* source = other->GetColumn(c);
        for (int i = 0; i < appended; ++i) {
            CMCEntry* entry = source != nullptr ? source->GetEntry(i) : nullptr;
            if (entry != nullptr) {
                // Gives up the other section's hold on the entry; otherwise deleting that section
                // would also destroy an entry now used here.
                source->SetEntryNull(i);
                for (int k = 0; k < entry->GetCharCount(); ++k) {
                    CMCItem& item = entry->Item(k);
                    __mc_item_flags flags = item.GetFlags();
                    auto mapped = fontMap.find(flags.GetFontIndex());
                    if (mapped != fontMap.end()) {
                        flags.SetFontIndex(mapped->second);
                        item.SetFlags(flags);
                    }
                }
            }
            target->AppendEntry(entry);
        }
    }
    const int nextNumber = other->GetSectionNumber();
    if (caret.section == nextNumber) {
        caret.section = GetSectionNumber();
        if (ValidColumn(caret.column))
            caret.line += offsets[caret.column];
    } else if (caret.section > nextNumber) {
        --caret.section;
    }
    UpdateIndex();
    if (rewrap) {
        // Throwaway cursors for the wrapping call; the caret is not passed to it.
        CMCCursor scratch1(-1, -1, -1, 0), scratch2(-1, -1, -1, 0);
        WrapData(draw, at.column, at.line, at.line, scratch1, scratch2);
        UpdateIndex();
    }
    // Detaches the section only if the document really holds it at that number, so one that was
    // never placed there can be merged too. This has to come before the deletion, or the document
    // would keep a dangling pointer.
    if (GetOwner() != nullptr && nextNumber >= 0 && nextNumber < GetOwner()->GetSectionCount() &&
        GetOwner()->GetSection(nextNumber) == other)
        GetOwner()->DetachSection(nextNumber);
    delete other;
}

// Replaces the data of a control and returns 1, or returns 0 without a change if the line does not
// contain a control with this code.
int CMCTextSection::UpdateControl(CMCCursor at, const WCHAR*, const WCHAR* data, WCHAR code) {
    CMCEntry* entry = EntryAt(at.column, at.line);
    if (entry == nullptr || entry->IsEmpty() || !entry->ContainsControl(code))
        return 0;
    // The control at the position when it is there (a line code or a shot lock may come
    // first in its line); else the first item, where a control that breaks before it stands.
    int index = 0;
    if (at.offset > 0 && at.offset < entry->GetCharCount() && entry->Item(at.offset).IsString() &&
        entry->Item(at.offset).GetCode() == code)
        index = at.offset;
    CMCItem& item = entry->Item(index);
    // The new item takes over the old flags, so the control keeps its font and locale.
    item = CMCItem(item.GetFlags(), data);
    entry->SetToNeedThaiProcessing();
    return 1;
}

// ---- Stream.

void CMCTextSection::WriteSectionData(CStream& stream) {
    stream.write_DWORD(kVersion);
    m_layout.WriteStream(stream);
    // The columns follow the layout in index order without a marker of their own. The reader takes
    // the enabled columns from the layout, so the existing columns must match them.
    for (const auto& column : m_columns)
        if (column)
            column->WriteStream(stream);
}

void CMCTextSection::ReadSectionData(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Checked before anything is reset, so a refused version leaves the section's content as it
    // was.
    if (version != kVersion)
        ThrowInvalidVersionException("CMCTextSection", version, kVersion);
    for (auto& column : m_columns)
        column.reset();
    // The layout must come first: it decides which columns are then read from the stream, and
    // SetupTable derives the geometry from it.
    m_layout.ReadStream(stream);
    SetupTable();
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!m_layout.Enabled(c))
            continue;
        // Passes 0 where the layout constructor passes 1, as the column's lines come from the
        // stream.
        m_columns[c] = std::make_unique<CMCColumn>(this, c, 0);
        m_columns[c]->ReadStream(stream);
    }
    UpdateIndex();
}
