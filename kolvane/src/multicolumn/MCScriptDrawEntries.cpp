// CMCScriptDraw: the cells of one line for each target, break bars, selection, underlines.

#include <algorithm>

#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/UnicodeManager.h"

using namespace mcdraw;

namespace {

// String resource ids for the two labelled break bars. DrawBreakLabel loads the text each time a
// bar is drawn.
constexpr UINT kHardPageBreakLabel = 5129;
constexpr UINT kSectionBreakLabel = 12057;

// True when the entry holds any of four control codes. Editor_DrawTextEntry then marks the entry
// up to its last item, even if the selection's end offset falls earlier on that line.
bool SelectionExtendsToLineEnd(const CMCEntry& entry) {
    return entry.ContainsControl(0xF305) || entry.ContainsControl(0xF306) ||
           entry.ContainsControl(0xF307) || entry.ContainsControl(0xF308);
}

// Whether (section, line) lies from the start's to the end's, inclusive.
bool LineInRange(const CMCCursor& c, const CMCCursor& start, const CMCCursor& end) {
    if (c.section < start.section || c.section > end.section)
        return false;
    if (c.section == start.section && c.line < start.line)
        return false;
    if (c.section == end.section && c.line > end.line)
        return false;
    return true;
}

} // namespace

// ---- Selection.

int CMCScriptDraw::InSelection(const CMCCursor& cursor, int selectionMode,
                               const CMCCursor& selectionStart, const CMCCursor& selectionEnd,
                               unsigned char columnMask) {
    // Answers only whether the selection reaches this cell. Which items within it are marked is
    // worked out later in Editor_DrawTextEntry. Modes other than 1 and 2 select nothing.
    switch (selectionMode) {
        // Mode 1 stays within one column, the one the selection started in. The end cursor's
        // column is not looked at.
        case 1:
            return cursor.column == selectionStart.column &&
                   LineInRange(cursor, selectionStart, selectionEnd);
        case 2: {
            // In mode 2 each bit of the mask stands for a column: with mask 0x05, columns 0 and 2
            // are selected and column 1 is not. The modulo keeps the shift below 32, as a larger
            // shift of a 32-bit value is undefined. The mask has eight bits, so columns 8 to 31
            // read as 0.
            const unsigned bit = static_cast<unsigned>(cursor.column) % 32u;
            return ((static_cast<unsigned>(columnMask) >> bit) & 1u) != 0 &&
                   LineInRange(cursor, selectionStart, selectionEnd);
        }
        default:
            return 0;
    }
}

// ---- Locking.

int CMCScriptDraw::LockingColumn(const CMCCursor& cursor) const {
    // The range test must come before GetSection, because the returned pointer is used at once
    // without a null test.
    if (m_text == nullptr || cursor.section < 0 || cursor.section >= m_text->GetSectionCount())
        return -1;
    CMCSection* section = m_text->GetSection(cursor.section);
    if (!section->IsMCTextSection())
        return -1;
    // The locking column is the first enabled one before the script column. With script column 3,
    // column 0 disabled and column 1 enabled, the result is 1. If the script column is 0, or
    // nothing before it is enabled, the result is -1.
    const int script = section->GetScriptColumn();
    for (int column = 0; column < script; ++column)
        if (section->ColumnEnabled(column))
            return column;
    return -1;
}

// Looks up the lock state on the cursor's line, but in the locking column rather than in the
// cursor's own column.
bool CMCScriptDraw::LockingEntryLocked(const CMCCursor& cursor) const {
    const int column = LockingColumn(cursor);
    if (column < 0)
        return false;
    // A column of 0 or more already proves that m_text is set and the section index is valid, so
    // neither is tested again. A missing entry counts as unlocked.
    const CMCEntry* entry = m_text->GetSection(cursor.section)->GetEntry(column, cursor.line);
    return entry != nullptr && entry->IsLocked();
}

// Draws the rule along the bottom of a cell. It is solid unless m_cutLinesDashed is set and the
// entry in the locking column is unlocked. Sections without a locking column get no rule.
void CMCScriptDraw::DrawLockedEntry(const CMCCursor& cursor, const CRect& cell) {
    if (LockingColumn(cursor) < 0 || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    m_target.SelectObject(&m_shotLockPen);
    // The bottom edge of a rectangle lies outside it, so the last row of a cell from 100 to 120 is
    // 119.
    const int y = cell.bottom - 1;
    if (m_cutLinesDashed && !LockingEntryLocked(cursor)) {
        DashedLine(cell.left, cell.right, y, 10, 15, false, true);
    } else {
        m_target.MoveTo(cell.left, y);
        m_target.LineTo(cell.right, y);
    }
}

// ---- Empty cells.

void CMCScriptDraw::DrawEmptyEntry(const CRect& cell, int selected, int locked,
                                   const CMCCursor& cursor) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    // A selected empty cell keeps its margins in the background colour and highlights only the
    // middle. With a cell from 0 to 200, l = 6 and r = 4, the margins are 0 to 6 and 194 to 198,
    // the middle is 6 to 194, and the end line takes 198 to 200.
    if (selected) {
        const int l = CMultiColumnText::GetColumnBorderSpace_Left();
        const int r = CMultiColumnText::GetColumnBorderSpace_Right();
        Fill(CRect(cell.left, cell.top, cell.left + l, cell.bottom), m_colours.GetBackground());
        Fill(CRect(cell.right - r - 2, cell.top, cell.right - 2, cell.bottom),
             m_colours.GetBackground());
        // With underline selection enabled the middle keeps the background colour, so this fill
        // then shows no highlight.
        Fill(CRect(cell.left + l, cell.top, cell.right - r - 2, cell.bottom),
             m_unicode->IsUnderlineSelectEnabled() ? m_colours.GetBackground()
                                                   : m_colours.GetSelectionColour());
    } else {
        Fill(CRect(cell.left, cell.top, cell.right - 2, cell.bottom), m_colours.GetBackground());
    }
    Fill(CRect(cell.right - 2, cell.top, cell.right, cell.bottom), m_colours.GetEndLineColour());
    // The rule comes last because the fills above cover the cell's bottom row and would paint over
    // it.
    if (locked)
        DrawLockedEntry(cursor, cell);
}

// Printed counterpart of DrawEmptyEntry: it has no selection, and the two rightmost pixels are
// left unpainted where the editor draws its end line.
void CMCScriptDraw::Print_DrawEmptyEntry(const CRect& cell, int locked, const CMCCursor& cursor) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(CRect(cell.left, cell.top, cell.right - 2, cell.bottom), m_colours.GetBackground());
    if (locked)
        DrawLockedEntry(cursor, cell);
}

// Fills the full width of the cell, with no end-line strip held back and no lock rule.
void CMCScriptDraw::Prompt_DrawEmptyEntry(const CRect& cell) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(cell, m_colours.GetBackground());
}

// ---- Entries.

void CMCScriptDraw::Editor_DrawTextEntry(const CMCCursor& cursor, const CRect& cell,
                                         int selectionMode, const CMCCursor& selectionStart,
                                         const CMCCursor& selectionEnd, unsigned char columnMask,
                                         __mc_direction_state& dir, int baseDir, int& lineEndsBoxed,
                                         int& nextLineStartsBoxed, int lineSpacing,
                                         int commonBoxWidth) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const int selected =
        InSelection(cursor, selectionMode, selectionStart, selectionEnd, columnMask);
    CMCEntry* entry = EntryAt(cursor);
    // With no entry there is no lock state to ask for, so 0 is passed. An entry that exists but is
    // empty still passes its own lock state, so its rule is drawn.
    if (entry == nullptr) {
        DrawEmptyEntry(cell, selected, 0, cursor);
        return;
    }
    if (entry->IsEmpty()) {
        DrawEmptyEntry(cell, selected, entry->IsLocked(), cursor);
        return;
    }
    // The selected flag is set on the items of this local list, which is what gets measured and
    // drawn below.
    Items items;
    CopyItems(entry->GetArray(), items);
    const int count = static_cast<int>(items.GetSize());
    if (selected && (selectionMode == 1 || selectionMode == 2)) {
        const bool startsEarlier =
            selectionStart.section < cursor.section ||
            (selectionStart.section == cursor.section && selectionStart.line < cursor.line);
        const bool endsLater =
            selectionEnd.section > cursor.section ||
            (selectionEnd.section == cursor.section && selectionEnd.line > cursor.line);
        int from = startsEarlier ? 0 : selectionStart.offset;
        int to;
        if (selectionMode == 2 || endsLater || SelectionExtendsToLineEnd(*entry))
            to = count;
        else
            to = selectionEnd.offset;
        // Mode 2 applies the start offset to every line in range, not just the first. An offset of
        // 4 on a ten-item line marks items 4 to 9.
        if (selectionMode == 2)
            from = selectionStart.offset;
        // An offset taken from one line can exceed the length of another. Offset 12 on an
        // eight-item line becomes 8 to 8, so the loop marks nothing instead of indexing past the
        // end.
        from = std::clamp(from, 0, count);
        to = std::clamp(to, 0, count);
        for (int i = from; i < to; ++i) {
            __mc_item_flags flags = items[i].GetFlags();
            flags.SetSelected(true);
            items[i].SetFlags(flags);
        }
    }
    int l = CMultiColumnText::GetColumnBorderSpace_Left();
    int r = CMultiColumnText::GetColumnBorderSpace_Right();
    // Right-aligned entries exchange their margins. The swap must precede the text rectangle and
    // the margin fills, which both use l and r.
    if (entry->GetAlignment() == 2)
        std::swap(l, r);
    const CRect text(cell.left + l, cell.top, cell.right - r - 2, cell.bottom);
    int x = text.left;
    // Centring uses the entry's stored size: 80 wide in a text area from 100 to 300 gives x = 100
    // + (200 - 80) / 2 = 160. Text wider than the area gets an x left of it.
    if (entry->GetAlignment() == 1) {
        x = text.left +
            (static_cast<int>(text.right - text.left) - static_cast<int>(entry->GetSize().cx)) / 2;
    } else if (entry->GetAlignment() == 2) {
        // Measuring works on copies of the items and the direction state, so it cannot disturb the
        // ones the drawing call needs as they stand at the start of the line.
        Items measured;
        measured.Copy(items);
        __mc_direction_state copy = dir;
        x = text.right -
            static_cast<int>(
                CalcDataStringSize(mcdtEditor, measured, cursor.section, copy, baseDir).cx);
    }
    // Only the margins and the end line are filled here; the text area between them is left to the
    // drawing call.
    Fill(CRect(cell.left, cell.top, cell.left + l, cell.bottom), m_colours.GetBackground());
    Fill(CRect(cell.right - r - 2, cell.top, cell.right - 2, cell.bottom),
         m_colours.GetBackground());
    Fill(CRect(cell.right - 2, cell.top, cell.right, cell.bottom), m_colours.GetEndLineColour());
    // This member outlives the call, so each entry method sets it before drawing its string.
    // Otherwise the value from the previous entry would carry over.
    m_lockedLine = LockingEntryLocked(cursor) ? 1 : 0;
    DrawDataString(mcdtEditor, x, text, cell, items, cursor.section, dir, baseDir, lineEndsBoxed,
                   nextLineStartsBoxed, lineSpacing, commonBoxWidth, 0);
    // This tests the entry's own lock, unlike m_lockedLine, which follows the locking column. The
    // rule is drawn after the text so that it stays on top.
    if (entry->IsLocked())
        DrawLockedEntry(cursor, cell);
}

// Follows the same layout steps as Editor_DrawTextEntry, but has no selection, measures and draws
// in print mode, and does not paint the end-line strip. A change to margins or alignment in one
// usually needs the same change in the other.
void CMCScriptDraw::Print_DrawTextEntry(const CMCCursor& cursor, const CRect& cell,
                                        __mc_direction_state& dir, int baseDir, int& lineEndsBoxed,
                                        int& nextLineStartsBoxed, int lineSpacing,
                                        int commonBoxWidth) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    CMCEntry* entry = EntryAt(cursor);
    if (entry == nullptr) {
        Print_DrawEmptyEntry(cell, 0, cursor);
        return;
    }
    if (entry->IsEmpty()) {
        Print_DrawEmptyEntry(cell, entry->IsLocked(), cursor);
        return;
    }
    Items items;
    CopyItems(entry->GetArray(), items);
    int l = CMultiColumnText::GetColumnBorderSpace_Left();
    int r = CMultiColumnText::GetColumnBorderSpace_Right();
    if (entry->GetAlignment() == 2)
        std::swap(l, r);
    const CRect text(cell.left + l, cell.top, cell.right - r - 2, cell.bottom);
    int x = text.left;
    if (entry->GetAlignment() == 1) {
        x = text.left +
            (static_cast<int>(text.right - text.left) - static_cast<int>(entry->GetSize().cx)) / 2;
    } else if (entry->GetAlignment() == 2) {
        Items measured;
        measured.Copy(items);
        __mc_direction_state copy = dir;
        x = text.right -
            static_cast<int>(
                CalcDataStringSize(mcdtPrint, measured, cursor.section, copy, baseDir).cx);
    }
    Fill(CRect(cell.left, cell.top, cell.left + l, cell.bottom), m_colours.GetBackground());
    Fill(CRect(cell.right - r - 2, cell.top, cell.right - 2, cell.bottom),
         m_colours.GetBackground());
    m_lockedLine = LockingEntryLocked(cursor) ? 1 : 0;
    DrawDataString(mcdtPrint, x, text, cell, items, cursor.section, dir, baseDir, lineEndsBoxed,
                   nextLineStartsBoxed, lineSpacing, commonBoxWidth, 0);
    if (entry->IsLocked())
        DrawLockedEntry(cursor, cell);
}

namespace {
// The prompter's x for an entry: left, centred on its measured width, or right-aligned 8
// in from the edge.
int PromptX(const CMCEntry* entry, const CRect& cell) {
    // SoftwarePrompt_DrawTextEntry can pass a null entry here, which is placed at the left edge.
    if (entry == nullptr)
        return cell.left;
    // In a cell from 0 to 640, an entry 200 wide starts at 220 when centred and at 432 when
    // right-aligned.
    const int width = static_cast<int>(entry->GetSize().cx);
    switch (entry->GetAlignment()) {
        case 1:
            return cell.left + (static_cast<int>(cell.right - cell.left) - width) / 2;
        case 2:
            return cell.right - width - 8;
        default:
            return cell.left;
    }
}
} // namespace

// Uses the whole cell as the text area, without the column margins of the editor and print
// versions.
void CMCScriptDraw::Prompt_DrawTextEntry(CMCEntry* entry, const CRect& cell,
                                         __mc_direction_state& dir, int baseDir) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    if (entry == nullptr || entry->IsEmpty()) {
        Prompt_DrawEmptyEntry(cell);
        return;
    }
    Items items;
    CopyItems(entry->GetArray(), items);
    m_lockedLine = 0;
    // These stand in for the box state that the editor and print methods carry from line to line.
    // They start at 0 and are dropped afterwards, so nothing passes between prompter entries.
    int a = 0, b = 0;
    DrawDataString(mcdtPromptOutput, PromptX(entry, cell), cell, cell, items, 0, dir, baseDir, a, b,
                   1, 0, 1);
}

void CMCScriptDraw::SoftwarePrompt_DrawTextEntry(CMCEntry* entry, const CRect& cell,
                                                 __mc_direction_state& dir, int baseDir,
                                                 int minimumItems) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Items items;
    if (entry == nullptr || entry->IsEmpty()) {
        // A missing or empty entry becomes a single 0xF100 item, so it still goes through the
        // string drawing and minimumItems. Prompt_DrawTextEntry just fills the cell and returns in
        // that case.
        CMCItem hardReturn(__mc_item_flags(1), WCHAR(0xF100));
        items.Add(hardReturn);
    } else {
        CopyItems(entry->GetArray(), items);
    }
    m_lockedLine = 0;
    DrawDataString_SoftwarePrompt(PromptX(entry, cell), cell, cell, items, 0, dir, baseDir,
                                  minimumItems);
}

// Ignores the entry's alignment: text starts at the left margin, and the margins are not swapped.
void CMCScriptDraw::Print_DrawCameraCardEntry(CMCEntry* entry, const CRect& cell,
                                              __mc_direction_state& dir, int baseDir) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    if (entry == nullptr || entry->IsEmpty()) {
        // A default cursor is enough, since it is used only for the lock rule, and passing 0 for
        // locked skips that.
        Print_DrawEmptyEntry(cell, 0, CMCCursor());
        return;
    }
    Items items;
    CopyItems(entry->GetArray(), items);
    const int l = CMultiColumnText::GetColumnBorderSpace_Left();
    const int r = CMultiColumnText::GetColumnBorderSpace_Right();
    Fill(CRect(cell.left, cell.top, cell.left + l, cell.bottom), m_colours.GetBackground());
    Fill(CRect(cell.right - r - 2, cell.top, cell.right - 2, cell.bottom),
         m_colours.GetBackground());
    const CRect text(cell.left + l, cell.top, cell.right - r - 2, cell.bottom);
    m_lockedLine = 0;
    int a = 0, b = 0;
    DrawDataString(mcdtCameraCardPrint, text.left, text, cell, items, 0, dir, baseDir, a, b, 1, 0,
                   0);
}

void CMCScriptDraw::Print_DrawCameraCardString(const WCHAR* text, const CRect& cell) {
    RawUnicodeDrawString(cell.left, cell.top, kClip, cell, text, -1);
}

// ---- Break bars.

void CMCScriptDraw::DrawBreakLabel(const CRect& rect, unsigned stringId) {
    // Neither checks for a target nor saves the device context, although it changes the text
    // colours. Both callers do these first, and a new caller must too.
    const StringW label = LoadResourceStringW(stringId);
    const CSize size = RawUnicodeCalcSize(mcdtEditor, label, label.GetLength());
    const int width = static_cast<int>(rect.right - rect.left);
    const int x = width / 2 - static_cast<int>(size.cx) / 2;
    m_target.SetBkColor(m_colours.GetBackground());
    m_target.SetTextColor(m_colours.GetEndLineColour());
    RawUnicodeDrawString(x, rect.top, kClip,
                         CRect(x, rect.top, x + static_cast<int>(size.cx), rect.bottom), label,
                         label.GetLength());
}

void CMCScriptDraw::Editor_DrawHardPageBreak(const CRect& rect) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(rect, m_colours.GetBackground());
    CPen pen(PS_SOLID, 1, m_colours.GetEndLineColour());
    m_target.SelectObject(&pen);
    const int width = static_cast<int>(rect.right - rect.left);
    const int h = static_cast<int>(rect.bottom - rect.top);
    // The two dashed lines sit one row either side of the middle: for a bar from 100 to 120 they
    // are at 109 and 111. The label is drawn after them, so it lies on top.
    DashedLine(0, width, rect.top + h / 2 - 1, 10, 15, false, true);
    DashedLine(0, width, rect.top + h / 2 + 1, 10, 15, false, true);
    DrawBreakLabel(rect, kHardPageBreakLabel);
}

void CMCScriptDraw::Editor_DrawSectionBreak(const CRect& rect) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(rect, m_colours.GetBackground());
    CPen pen(PS_SOLID, 1, m_colours.GetEndLineColour());
    m_target.SelectObject(&pen);
    const int width = static_cast<int>(rect.right - rect.left);
    const int h = static_cast<int>(rect.bottom - rect.top);
    DashedLine(0, width, rect.top + h / 2 - 1, 35, 40, true, false);
    DrawBreakLabel(rect, kSectionBreakLabel);
}

// Unlike the other two breaks, this one fills no background and has no label. It adds only a
// dashed line on the last row of the rectangle, leaving what is already drawn there visible.
void CMCScriptDraw::Editor_DrawPageBreak(const CRect& rect, int width) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    CPen pen(PS_SOLID, 1, m_colours.GetEndLineColour());
    m_target.SelectObject(&pen);
    DashedLine(0, width, rect.bottom - 1, 10, 15, false, true);
}

void CMCScriptDraw::Editor_DrawUnusedArea(CRect rect) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(rect, m_colours.GetBackground());
}

// Paints a strip as wide as the one the printed entry methods leave free at the right edge of a
// cell.
void CMCScriptDraw::Print_DrawBorder(const CRect& rect) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    Fill(CRect(rect.right - 2, rect.top, rect.right, rect.bottom), m_colours.GetEndLineColour());
}

// ---- Underlines.

void CMCScriptDraw::DrawHitUnderline(int x, int y, int width) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    m_target.SelectObject(&m_hitPen);
    // Draws two pixels and skips two. The last dash is cut at the end of the run: from x = 10 with
    // width 5, the dashes run 10 to 12 and 14 to 15. A width of 0 draws nothing.
    for (int s = x; s < x + width; s += 4) {
        m_target.MoveTo(s, y);
        m_target.LineTo(std::min(s + 2, x + width), y);
    }
}

void CMCScriptDraw::DrawSpellingErrorUnderline(int x, int y, int width) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    m_target.SelectObject(&m_spellingPen);
    m_target.MoveTo(x, y);
    // LineTo leaves out its end point, so the extra 1 brings the line up to and including x +
    // width.
    m_target.LineTo(x + width + 1, y);
}
