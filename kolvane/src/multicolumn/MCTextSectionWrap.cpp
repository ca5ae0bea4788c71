// CMCTextSection: word wrap. Each column wraps on its own: a line too wide for its column
// hands its last words to the next line, a line with room takes words from the next one.

#include <algorithm>
#include <vector>

#include "kolvane/MCCharClasses.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCClusters.h"
#include "tavrel/ProgressSink.h"

namespace {

// Scans from the end, and a count of 0 gives false without reading items. The code is compared
// only on control items, so a text item with the same value doesn't count.
bool ContainsControl(const CMCItem* items, INT_PTR count, WCHAR code) {
    for (INT_PTR i = count - 1; i >= 0; --i)
        if (items[i].IsControl() && items[i].GetCode() == code)
            return true;
    return false;
}

} // namespace

// ---- Fitting.

int CMCTextSection::Wrap_DataFitsInColumn(int column, const CMCItemArray& items, CSize size) {
    return DataOfCountFitsInColumn(column, items.GetSize(), size);
}

// Returns 1 or 0. A positive wrap count decides alone and the size is ignored; otherwise the width
// decides, and a size exactly as wide as the column still fits. A missing column fits nothing.
int CMCTextSection::DataOfCountFitsInColumn(int column, INT_PTR count, CSize size) {
    if (GetColumn(column) == nullptr)
        return 0;
    // A count below 1 would never let a line fit: such a column wraps by width.
    const int wrapCount = m_layout.GetWrapCharCount(column);
    if (wrapCount > 0)
        return count <= wrapCount ? 1 : 0;
    // A single item always fits by width, however wide it is. Without this a glyph wider than the
    // column could never settle on any line.
    if (count < 2)
        return 1;
    return size.cx <= m_layout.GetWidth(column) ? 1 : 0;
}

int CMCTextSection::Wrap_DataFitsInColumn(int column, const CArray<CMCItem, CMCItem&>& items,
                                          CSize size) {
    return DataOfCountFitsInColumn(column, items.GetSize(), size);
}

// Judges by the size stored in the entry and measures nothing, so whoever changes an entry's items
// must store a new size before the line is wrapped. A missing entry and one of at most one item
// count as fitting.
int CMCTextSection::Wrap_EntryFitsInColumn(int column, int line) {
    const CMCEntry* entry = EntryAt(column, line);
    if (entry == nullptr || entry->GetCharCount() <= 1)
        return 1;
    return Wrap_DataFitsInColumn(column, entry->GetArray(), entry->GetSize());
}

bool CMCTextSection::ForceBreakAfterData(const CMCItemArray& items) {
    return !items.IsEmpty() && mcchForceBreakAfter(items[items.GetUpperBound()].GetCode());
}

bool CMCTextSection::DataContainsControl(const CMCItemArray& items, WCHAR code) {
    return ContainsControl(items.GetData(), items.GetSize(), code);
}

// The state in dir is taken as the start of the items and is moved on by the measuring. Callers
// that only try out a length pass a copy.
CSize CMCTextSection::Measure(CMCScriptDraw& draw, int column, const CMCItemArray& items,
                              __mc_direction_state& dir) {
    CMultiColumnText* document = GetOwner();
    const int baseDir = document != nullptr ? document->GetBaseDirection(column) : 0;
    return draw.Editor_CalcDataStringSize(items, GetSectionNumber(), dir, baseDir);
}

CSize CMCTextSection::Measure(CMCScriptDraw& draw, int column, const CMCItemArray& items,
                              const CMCItem* more, int moreCount, __mc_direction_state& dir) {
    CMultiColumnText* document = GetOwner();
    const int baseDir = document != nullptr ? document->GetBaseDirection(column) : 0;
    return draw.Editor_CalcDataStringSize(items, more, moreCount, GetSectionNumber(), dir, baseDir);
}

// Measures the first 8 items, then 16, 32 and so on, and stops at the first length that doesn't
// fit. With 100 items in a column that has room for 20, the size returned is that of the first 32.
// It may therefore cover only part of the items, but it gives the right answer to whether they all
// fit.
CSize CMCTextSection::MeasureToFit(CMCScriptDraw& draw, int column, const CMCItemArray& items,
                                   const __mc_direction_state& dir) {
    const CMCItemArray none;
    const int count = static_cast<int>(items.GetSize());
    for (int length = 8;; length *= 2) {
        const int end = std::min(length, count);
        __mc_direction_state measured = dir;
        const CSize size = Measure(draw, column, none, items.GetData(), end, measured);
        if (end == count || !DataOfCountFitsInColumn(column, end, size))
            return size;
    }
}

// ---- Wrapping a range.

int CMCTextSection::WrapData(CMCScriptDraw& draw, int column, int firstLine, int lastLine,
                             CMCCursor& t1, CMCCursor& t2) {
    if (firstLine > lastLine || GetColumn(column) == nullptr)
        return 0;
    int line = std::max(firstLine, 0);
    __mc_direction_state dir;
    GetDirectionStatus(column, line, dir);
    // Marks the last slot to visit. The steps below raise it when they change text past it, so the
    // range can grow while the loop runs, and both loop limits are read again each round.
    CMCCursor t3(GetSectionNumber(), column, lastLine, 0);
    Trackers t{t1, t2, t3};
    int result = 0;
    // Past the column's last slot nothing is left to move.
    while (line <= t3.line && line < SlotCount(column))
        if (WrapEntry(draw, column, line, dir, t))
            result = 1;
    return result;
}

// Does one step for one line and returns 1 if the line was too wide or took a chunk from the next
// one. The step itself moves line on when it is done with it.
int CMCTextSection::WrapEntry(CMCScriptDraw& draw, int column, int& line, __mc_direction_state& dir,
                              Trackers& t) {
    if (Wrap_EntryFitsInColumn(column, line))
        return TryMergeNextEntry(draw, column, line, dir, t);
    WrapOversizeEntry(draw, column, line, dir, t);
    return 1;
}

// Moves at most one chunk. After a move it returns 1 with line unchanged, so the caller's loop
// comes back to the same line and tries the next chunk; when nothing can move it steps to the next
// line and returns 0.
int CMCTextSection::TryMergeNextEntry(CMCScriptDraw& draw, int column, int& line,
                                      __mc_direction_state& dir, Trackers& t) {
    const int s = Spacing(column);
    const int next = line + s;
    auto advance = [&] {
        line = next;
        GetDirectionStatus(column, line, dir);
        return 0;
    };
    CMCEntry* entry = EntryAt(column, line);
    CMCEntry* following = EntryAt(column, next);
    // An empty next line also ends the merging, so text is never pulled up across a blank line.
    if (entry == nullptr || entry->ForceBreakAfter() || following == nullptr ||
        following->IsEmpty() || following->ForceBreakBefore() || following->IsLocked())
        return advance();

    // The line with the next line's first chunk after it, measured where the items lie;
    // the chunk is copied out only when it moves.
    const int length = following->GetFirstWrappableSectionLength();
    const CMCItem* first = following->GetArray().GetData();
    // Two shot lines never become one.
    if (DataContainsControl(entry->GetArray(), MC_SHOT_LOCK) &&
        ContainsControl(first, length, MC_SHOT_LOCK))
        return advance();
    __mc_direction_state after = dir;
    const CSize size = Measure(draw, column, entry->GetArray(), first, length, after);
    // With a wrap count of 10, a line of 6 items takes a chunk of 4 but refuses one of 5.
    if (!DataOfCountFitsInColumn(column, entry->GetArray().GetSize() + length, size))
        return advance();
    CMCItemArray chunk;
    following->GetFirstWrappableSection(chunk);
    // A chunk that holds a shot lock may go up only if the columns locked to it can go up too; a
    // result of 0 leaves the chunk where it is.
    if (DataContainsControl(chunk, MC_SHOT_LOCK) &&
        DragUpLockedColumns(column, next, 1, 0, t, 0) == 0)
        return advance();

    // Dragging columns up can change the slots, so both entries are looked up again before they
    // are touched.
    entry = EntryAt(column, line);
    following = EntryAt(column, next);
    if (entry == nullptr || following == nullptr)
        return advance();
    dir = after;
    // Read before the append, because the cursors below need the line's old length.
    const int kept = entry->GetCharCount();
    const int moved = static_cast<int>(chunk.GetSize());
    entry->AppendData(chunk);
    entry->SetSize(size);
    CMCItemArray removed;
    following->DisconnectSectionAtStart(moved, removed);

    const int number = GetSectionNumber();
    // Keeps the cursors on the same item. With 5 items kept and 3 moved, offset 1 on the next line
    // becomes offset 6 on this one, while offset 4 stays on the next line as offset 1. An offset
    // equal to moved also stays, at 0.
    for (CMCCursor* tracker : {&t.t1, &t.t2}) {
        if (tracker->section != number || tracker->column != column || tracker->line != next)
            continue;
        if (tracker->offset < moved) {
            tracker->line = line;
            tracker->offset += kept;
        } else {
            tracker->offset -= moved;
        }
    }
    following->SetSize(Measure(draw, column, following->GetArray(), dir));
    // The next line has lost its start, so it must be visited even if it lay past the range.
    if (t.t3.line < next)
        t.t3.line = next;
    if (following->IsEmpty())
        DeleteEntry(column, next, t.t1, t.t2, t.t3);
    return 1;
}

// Takes all items out of the entry, puts the first piece back, then gives one piece to a lower
// line in each turn. It ends when the whole rest has been handed over, and leaves line on the
// entry that took it, not past it, so that entry is checked again.
void CMCTextSection::WrapOversizeEntry(CMCScriptDraw& draw, int column, int& line,
                                       __mc_direction_state& dir, Trackers& t) {
    const int s = Spacing(column);
    CMCEntry* entry = EntryAt(column, line);
    if (entry == nullptr || Wrap_EntryFitsInColumn(column, line)) {
        line += s;
        GetDirectionStatus(column, line, dir);
        return;
    }
    // The line keeps the longest run of whole chunks that fits but for its last chunk, else
    // the clusters of its first chunk that fit (its first cluster at least), as taking
    // chunks and then clusters off its end until the rest fits does; the rest goes to the
    // front of the next line, which is wrapped next. Each cut is found by a search over the
    // chunks and the clusters, read once, so that a line measures pieces about as long as
    // what it keeps. Where the next line is empty, it takes the rest alone and is cut here
    // at once, as its own wrap would cut it: a long word is not copied from line to line.
    const int count = entry->GetCharCount();
    CMCItemArray items;
    entry->DisconnectSectionAtStart(count, items);
    CClusterBounds clusters;
    ReadClusters(clusters, items.GetData(), count);
    const std::vector<int> chunkEnds = ChunkEnds(items.GetData(), count);
    // Index of the last shot lock, or -1. One comparison then tells whether the rest still holds a
    // lock: with the lock at 7, a rest from 5 has it and a rest from 8 doesn't.
    int lastShotLock = -1;
    for (int k = count - 1; k >= 0 && lastShotLock < 0; --k)
        if (items[k].IsControl() && items[k].GetCode() == MC_SHOT_LOCK)
            lastShotLock = k;
    // Must be read before any piece is placed, since placing moves the items out of the array.
    const bool endsWithBreak = ForceBreakAfterData(items);
    const CMCItemArray none;
    auto lineEnd = [&](int from, bool whole) {
        return LineEnd(chunkEnds, clusters, from, whole, [&](int end) {
            __mc_direction_state measured = dir;
            return DataOfCountFitsInColumn(column, end - from,
                                           Measure(draw, column, none, items.GetData() + from,
                                                   end - from, measured)) != 0;
        });
    };
    // Moves the items [from, end) to the end of the line, measured from dir, which moves on.
    auto place = [&](CMCEntry* to, int from, int end) {
        CMCItemArray moved;
        moved.Reserve(end - from);
        for (int k = from; k < end; ++k)
            moved.Add(std::move(items[k]));
        to->AppendData(std::move(moved));
        to->SetSize(Measure(draw, column, to->GetArray(), dir));
    };
    int from = lineEnd(0, chunkEnds.size() == 1);
    place(entry, 0, from);
    if (from == count) {
        // The stored size was out of date: nothing had to move.
        line += s;
        GetDirectionStatus(column, line, dir);
        return;
    }
    const int number = GetSectionNumber();
    // Here kept is the number of items on the line just filled, while from is an index into the
    // whole array. They are equal only in the first turn.
    for (int kept = from;;) {
        const bool locks = lastShotLock >= from;
        int next = line + s;
        // A rest with a shot lock can't simply go to the column's next line. It goes to the
        // distance shared by the locked columns, which are shifted down first.
        if (locks) {
            next = line + CalculateLCDForLockedColumns(line);
            CheckAndShiftDownColumns(draw, column, line, s, t);
        }
        CMCEntry* following = GetEntryCreate(column, next);
        // The rest must not run into a locked line, a line that has to start fresh, or text after
        // a forced break, so it gets a new entry. The pointer is fetched again because the slot
        // now holds another entry.
        if (following != nullptr &&
            (following->IsLocked() || following->ForceBreakBefore() || endsWithBreak)) {
            InsertEntry(column, next, t.t1, t.t2, t.t3);
            following = GetEntryCreate(column, next);
        }
        if (following == nullptr)
            return;
        // Only an empty line without a lock is cut here. Otherwise the whole rest goes in front of
        // what is there and is cut when that line is wrapped.
        const int end = !locks && following->IsEmpty() ? lineEnd(from, true) : count;
        const int carried = count - from;
        // With 12 items and 8 kept, offset 10 moves to offset 2 of the next line, and a cursor
        // already there at offset 3 goes to 7, behind the 4 carried items. The else keeps a cursor
        // that has just moved from being shifted twice.
        for (CMCCursor* tracker : {&t.t1, &t.t2}) {
            if (tracker->section != number || tracker->column != column)
                continue;
            if (tracker->line == line && tracker->offset >= kept) {
                tracker->line = next;
                tracker->offset -= kept;
            } else if (tracker->line == next) {
                tracker->offset += carried;
            }
        }
        if (t.t3.line < next)
            t.t3.line = next;
        line = next;
        if (end == count) {
            CMCItemArray rest;
            rest.Reserve(carried);
            for (int k = from; k < count; ++k)
                rest.Add(std::move(items[k]));
            following->InsertDataAtStart(rest);
            // The joined line may be long and is looked at again next, so a size that shows
            // whether it fits is enough. The direction state stays at the start of this line.
            following->SetSize(MeasureToFit(draw, column, following->GetArray(), dir));
            return;
        }
        place(following, from, end);
        // Set before from changes, as it is the length of the piece just placed.
        kept = end - from;
        from = end;
    }
}

// ---- Shot locks that move down.

void CMCTextSection::CheckAndShiftDownColumns(CMCScriptDraw& draw, int column, int line,
                                              int spacing, CMCCursor& t1, CMCCursor& t2,
                                              CMCCursor& t3) {
    Trackers t{t1, t2, t3};
    CheckAndShiftDownColumns(draw, column, line, spacing, t);
}

// Makes room below line for a shot lock. Only the script column needs entries of its own inserted;
// for other columns the locked columns are just moved down.
void CMCTextSection::CheckAndShiftDownColumns(CMCScriptDraw& draw, int column, int line,
                                              int spacing, Trackers& t) {
    const int g = CalculateLCDForLockedColumns(line);
    const int script = GetScriptColumn();
    if (column == script && GetColumn(script) != nullptr) {
        const int s = Spacing(script);
        // With both spacings at 2 and a distance of 6, entries go in at line + 2 and line + 4,
        // which brings the old line + 2 to line + 6. If the distance equals the spacing, nothing
        // is inserted.
        for (int k = spacing; k < g; k += s)
            InsertEntryInScript(line + s + k - spacing, t);
        // A lock already sitting at the destination has to leave before the locked columns arrive
        // there. That push calls this method again further down, so a run of locks moves from the
        // bottom up.
        const CMCEntry* below = GetEntryCreate(script, line + g);
        if (below != nullptr && below->LocksOtherColumns())
            ForceShotLockDown(draw, line + g, t);
    }
    MoveDownLockedColumns(line, t);
}

// Splits the script entry at its last shot lock and sends the lock with all that follows it down.
// Of 10 items with the lock at 6, the first 6 stay and the last 4 go to the front of the lower
// entry.
void CMCTextSection::ForceShotLockDown(CMCScriptDraw& draw, int line, Trackers& t) {
    const int script = GetScriptColumn();
    CMCEntry* entry = EntryAt(script, line);
    if (entry == nullptr)
        return;
    int at = -1;
    for (int i = entry->GetCharCount() - 1; i >= 0 && at < 0; --i) {
        const CMCItem& item = entry->Item(i);
        if (!item.IsString() && item.IsControl() && item.GetChar() == MC_SHOT_LOCK)
            at = i;
    }
    if (at < 0)
        return;
    CMCItemArray rest;
    entry->DisconnectSectionAtEnd(entry->GetCharCount() - at, rest);
    const int g = CalculateLCDForLockedColumns(line);
    CheckAndShiftDownColumns(draw, script, line, Spacing(script), t);
    // Fetched only after the shift, which inserts entries and moves what was in this slot.
    CMCEntry* target = GetEntryCreate(script, line + g);
    if (target == nullptr)
        return;
    target->InsertDataAtStart(rest);
    __mc_direction_state dir;
    GetDirectionStatus(script, line + g, dir);
    target->SetSize(Measure(draw, script, target->GetArray(), dir));
    if (t.t3.line < line + g)
        t.t3.line = line + g;
}

// ---- Whole sections.

void CMCTextSection::CalculateAllEntrySizesAndReWrap(CMCScriptDraw& draw, CProgressSink* progress,
                                                     CMCCursor& caret) {
    // Progress runs twice: first by line, starting over for each column, then by column.
    const int lines = GetLineCount();
    CProgressSink::SetRange(progress, 0, lines);
    CProgressSink::SetPos(progress, 0);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        CMCColumn* column = m_columns[c].get();
        if (!m_layout.Enabled(c) || column == nullptr)
            continue;
        // Read once per column and then carried from entry to entry by the measuring, so the
        // entries must be measured in order from the top.
        __mc_direction_state dir;
        GetDirectionStatus(c, 0, dir);
        for (int k = 0; k < column->GetLineCount(); ++k) {
            CMCEntry* entry = column->GetEntry(k);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            entry->SetSize(Measure(draw, c, entry->GetArray(), dir));
            CProgressSink::SetPos(progress, k + 1);
        }
    }
    CProgressSink::SetPos(progress, lines);
    CProgressSink::SetRange(progress, 0, MC_MAX_COLUMNS);
    CProgressSink::SetPos(progress, 0);
    // Wrapping starts only after all sizes are new, because the fit test trusts the stored ones.
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!m_layout.Enabled(c) || m_columns[c] == nullptr)
            continue;
        // Wrapping wants two cursors to keep in place, but only the caret matters here. Column -1
        // matches no column, so this one is left alone when text moves.
        CMCCursor scratch(-1, -1, -1, 0);
        // A column without slots gives a last line of -1, which WrapData treats as an empty range.
        WrapData(draw, c, 0, SlotCount(c) - 1, caret, scratch);
        CProgressSink::SetPos(progress, c + 1);
    }
    UpdateIndex();
    CProgressSink::SetPos(progress, MC_MAX_COLUMNS);
}

// An invalid column is ignored. The new width goes into the layout first, since the fit test reads
// it there, and then all enabled columns are measured and wrapped again, not just this one.
void CMCTextSection::ChangeColumnWidth(int column, int width, CProgressSink* progress,
                                       CMCScriptDraw& draw, CMCCursor& caret) {
    if (!ValidColumn(column))
        return;
    m_layout.SetColumnWidth(column, width);
    SetupTable();
    CalculateAllEntrySizesAndReWrap(draw, progress, caret);
    UpdateIndex();
}
