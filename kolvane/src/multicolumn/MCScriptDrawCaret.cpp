// CMCScriptDraw: caret positions and per-line queries.

#include <algorithm>

#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "tavrel/UnicodeCharTypes.h"

using namespace mcdraw;

namespace {
// Turns character offsets into horizontal positions and back, and answers questions about one
// line, such as its length or whether it starts or ends boxed. The versions that take a cursor
// work out borders and alignment and hand a copy of the entry's items to those that take an array,
// because reordering changes the array. Both directions put the items in display order and measure
// the first k of them. The direction state goes by reference and may move on, so a line measured
// twice needs a copy of it taken beforehand.
constexpr WCHAR kHardReturn = 0xF100;
constexpr int kClassR = 1;

// Whether item i is the second unit of a character past U+FFFF, whose first is item i - 1:
// no caret goes between the two.
bool InsideCharacter(const CMCItem* items, int i) {
    // Item 0 has none before it. Callers keep i below the item count, since items[i] is read.
    if (i <= 0)
        return false;
    const CMCItem& first = items[i - 1];
    const CMCItem& second = items[i];
    return !first.IsControl() && !first.IsString() && !second.IsControl() && !second.IsString() &&
           CUnicodeCharTypes::IsSurrogatePair(first.GetChar(), second.GetChar());
}
} // namespace

// Finds where the item landed in display order and measures what stands before it. In
// right-to-left text the caret belongs at the item's right edge, so the item itself is measured
// too.
int CMCScriptDraw::XPosFromOffset(Items& items, int offset, int section, __mc_direction_state& dir,
                                  int baseDir) {
    const int count = static_cast<int>(items.GetSize());
    // Offsets come from callers' cursors: outside the line there is no position.
    if (count == 0 || offset < 0 || offset > count)
        return 0;
    // With a surrogate pair at items 2 and 3, offset 3 becomes 2.
    if (offset < count && InsideCharacter(items.GetData(), offset))
        --offset;
    // The end of the line has no item to look for, so a zero character with the look of the last
    // item is added and reordered with the rest. For three items and offset 3 it becomes items[3].
    if (offset == count) {
        const __mc_item_flags flags(items[count - 1].GetFlags().value &
                                    ~(MC_ITEM_CONTROL | MC_ITEM_STRING));
        CMCItem placeholder(flags, WCHAR(0));
        items.Add(placeholder);
    }
    CArray<int, int> map, levels;
    ReorderElements(items, map, dir, baseDir, levels, 0, 0);
    const int n = static_cast<int>(items.GetSize());
    // map gives the offset of the item shown at each place; the loop searches it the other way
    // round.
    int k = -1;
    for (int i = 0; i < n && i < map.GetSize(); ++i)
        if (map[i] == offset)
            k = i;
    if (k < 0)
        return 0;
    if (levels[k] == kClassR) {
        // A placeholder shown first is the end of right-to-left text at the left edge, where there
        // is nothing to measure.
        const CMCItem& front = items[0];
        if (k == 0 && !front.IsString() && front.GetChar() == 0 && front.GetExtra() == 0)
            return 0;
        ++k;
    }
    if (k == 0)
        return 0;
    return static_cast<int>(CalcPreOrderedDataStringSize(mcdtEditor, items, k, section, 0, 0).cx);
}

// Returns the offset of the item shown at x, 0 for an empty line and -1 at or past the right end.
int CMCScriptDraw::OffsetFromXPos(Items& items, int x, int section, __mc_direction_state& dir,
                                  int baseDir) {
    const int count = static_cast<int>(items.GetSize());
    if (count == 0)
        return 0;
    CArray<int, int> map, levels;
    ReorderElements(items, map, dir, baseDir, levels, 0, 0);
    if (x == 0)
        return map[0];
    // Below the total width, the loop goes from the right and stops at the first item whose left
    // edge is not past x. With left edges 0, 8 and 20 and x = 15 that is k = 1.
    if (CalcPreOrderedDataStringSize(mcdtEditor, items, count, section, 1, 0).cx <= x)
        return -1;
    // The items are in display order, where a character's two units keep theirs.
    for (int k = count - 1; k >= 0; --k)
        if (!InsideCharacter(items.GetData(), k) &&
            CalcPreOrderedDataStringSize(mcdtEditor, items, k, section, 0, 0).cx <= x)
            return map[k];
    return map[0];
}

int CMCScriptDraw::XPosFromOffset(const CMCCursor& cursor, int offset, int columnWidth,
                                  __mc_direction_state& dir, int baseDir) {
    CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr)
        return 0;
    int l = CMultiColumnText::GetColumnBorderSpace_Left();
    int r = CMultiColumnText::GetColumnBorderSpace_Right();
    if (entry->GetAlignment() == 2)
        std::swap(l, r);
    // A column of 200 with borders of 5 leaves 188 for the text.
    const int area = columnWidth - 2 - l - r;
    Items items;
    CopyItems(entry->GetArray(), items);
    // Copied before the first measurement can move dir on, so the second one for right alignment
    // starts from the same state.
    __mc_direction_state lineDir = dir;
    int x = l + XPosFromOffset(items, offset, cursor.section, dir, baseDir);
    // Centred text moves by half the free space: an area of 188 and a line of 100 give 44.
    if (entry->GetAlignment() == 1) {
        x += (area - static_cast<int>(entry->GetSize().cx)) / 2;
    } else if (entry->GetAlignment() == 2) {
        Items measured;
        CopyItems(entry->GetArray(), measured);
        x += area -
             static_cast<int>(
                 CalcDataStringSize(mcdtEditor, measured, cursor.section, lineDir, baseDir).cx);
    }
    return x;
}

// Takes off the border and alignment shift that the cursor version of XPosFromOffset adds.
int CMCScriptDraw::OffsetFromXPos(const CMCCursor& cursor, int x, int columnWidth,
                                  __mc_direction_state& dir, int baseDir) {
    CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr)
        return 0;
    int l = CMultiColumnText::GetColumnBorderSpace_Left();
    int r = CMultiColumnText::GetColumnBorderSpace_Right();
    if (entry->GetAlignment() == 2)
        std::swap(l, r);
    const int area = columnWidth - 2 - l - r;
    int at = x - l;
    if (entry->GetAlignment() == 1) {
        at -= (area - static_cast<int>(entry->GetSize().cx)) / 2;
    } else if (entry->GetAlignment() == 2) {
        Items measured;
        CopyItems(entry->GetArray(), measured);
        __mc_direction_state copy = dir;
        at += static_cast<int>(
                  CalcDataStringSize(mcdtEditor, measured, cursor.section, copy, baseDir).cx) -
              area;
    }
    // A position left of the text counts as its left edge.
    at = std::max(at, 0);
    Items items;
    CopyItems(entry->GetArray(), items);
    return OffsetFromXPos(items, at, cursor.section, dir, baseDir);
}

// Measures for mcdtEditorLayout, so ItemRenderer selects the measuring renderer even with a target
// attached.
CSize CMCScriptDraw::Editor_CalcTextEntrySize(const CMCCursor& cursor, __mc_direction_state& dir,
                                              int) {
    CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr)
        return CSize(0, 0);
    Items items;
    CopyItems(entry->GetArray(), items);
    const int baseDir = m_text->GetBaseDirection(cursor.column);
    return CalcDataStringSize(mcdtEditorLayout, items, cursor.section, dir, baseDir);
}

CSize CMCScriptDraw::Editor_CalcRawUnicodeSize(const WCHAR* text, int length) {
    return RawUnicodeCalcSize(mcdtEditor, text, length);
}

int CMCScriptDraw::CalcLinesLength(const CMCCursor& cursor, __mc_direction_state& dir,
                                   int baseDir) {
    CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr || entry->IsEmpty())
        return 0;
    Items items;
    CopyItems(entry->GetArray(), items);
    return static_cast<int>(CalcDataStringSize(mcdtEditor, items, cursor.section, dir, baseDir).cx);
}

int CMCScriptDraw::LineStartsBoxed(const CMCCursor& cursor) {
    const CMCEntry* entry = EntryAt(cursor);
    return entry != nullptr && !entry->IsEmpty() && entry->Item(0).GetFlags().IsBoxed() ? 1 : 0;
}

int CMCScriptDraw::LineEndsBoxed(const CMCCursor& cursor) {
    const CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr || entry->IsEmpty())
        return 0;
    const int n = entry->GetCharCount();
    if (entry->Item(n - 1).GetFlags().IsBoxed())
        return 1;
    // A hard return does not end the box by itself: if the last item is one and is not boxed, the
    // item before it decides. The count check keeps n - 2 in range.
    return n >= 2 && entry->Item(n - 1).GetCode() == kHardReturn &&
                   !entry->Item(n - 1).IsString() && entry->Item(n - 2).GetFlags().IsBoxed()
               ? 1
               : 0;
}
