// CMCTextSection: applying a changed layout, repairing shot groups after it, and the
// automatic shot numbering of the first column.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/CString.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "KolvaneStrings.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/ProgressDialogs.h"
#include "tavrel/ResourceStrings.h"

namespace {

// Removes the last item whose code is one of `codes` (controls only); false when none.
template <size_t N> bool RemoveLastControl(CMCEntry& entry, const WCHAR (&codes)[N]) {
    // At most one item goes, the last that matches, and the function returns at once, so the index
    // is not used after the deletion. Items that are both control and string, such as shot
    // numbers, match too.
    for (int i = entry.GetCharCount() - 1; i >= 0; --i) {
        const CMCItem& item = entry.Item(i);
        if (!item.IsControl())
            continue;
        if (std::find(std::begin(codes), std::end(codes), item.GetCode()) != std::end(codes)) {
            entry.DeleteItem(i);
            return true;
        }
    }
    return false;
}

// Unlike RemoveLastControl, this passes over string items, so a control that carries text is never
// taken for a shot lock.
bool RemoveLastShotLock(CMCEntry& entry) {
    for (int i = entry.GetCharCount() - 1; i >= 0; --i) {
        const CMCItem& item = entry.Item(i);
        if (!item.IsString() && item.IsControl() && item.GetChar() == MC_SHOT_LOCK) {
            entry.DeleteItem(i);
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Layout changes.

int CMCTextSection::LineSpacingDifferenceRequiresDelete(CMCLayout& layout) {
    // Changes nothing; it only tells whether a column that stays enabled has text and a different
    // spacing, the case in which FormatSection has to delete the text or keep the old spacing.
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_layout.Enabled(c) && layout.Enabled(c) &&
            m_layout.GetLineSpacing(c) != layout.GetLineSpacing(c) && m_columns[c] &&
            !m_columns[c]->IsEmpty())
            return 1;
    return 0;
}

std::unique_ptr<CMCColumn> CMCTextSection::RehomeColumn(std::unique_ptr<CMCColumn> column,
                                                        int index) {
    // Takes over the column and always returns a new one, empty when there was none to move.
    auto moved = std::make_unique<CMCColumn>(this, index, 0);
    if (column == nullptr)
        return moved;
    // Text lines start each spacing group; they keep their order at the new spacing.
    const int from = column->GetLineSpacing();
    const int to = moved->GetLineSpacing();
    for (int line = 0; line < column->GetLineCount(); line += from) {
        CMCEntry* entry = column->GetEntry(line);
        // The slot is cleared because the old column is destroyed when this function returns,
        // while the entry lives on in the new one.
        column->SetEntryNull(line);
        moved->AppendEntry(entry);
        for (int k = 1; k < to; ++k)
            moved->AppendEntry(nullptr);
    }
    return moved;
}

int CMCTextSection::FormatSection(CWnd* parent, CMCScriptDraw& draw, CMCCursor& caret,
                                  CMCLayout& layout, int ask, int deleteWithoutAsking) {
    // Both script columns are read now because m_layout is overwritten below, and the later steps
    // need to know where the script used to be.
    const int oldScript = GetScriptColumn();
    const int newScript = layout.GetScriptColumn();
    const bool scriptChanged = oldScript != newScript;

    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!m_layout.Enabled(c) || !layout.Enabled(c) ||
            m_layout.GetLineSpacing(c) == layout.GetLineSpacing(c))
            continue;
        // A missing or empty column has nothing to lose, so it is dropped without a question.
        bool remove = m_columns[c] == nullptr || m_columns[c]->IsEmpty() || deleteWithoutAsking;
        if (!remove && ask) {
            StringA title;
            const StringW wide = layout.GetTitle(c);
            UnicodeToAnsi(CP_ACP, title, wide, -1);
            CString text;
            AfxFormatString1(text, IDS_MC_LINE_SPACING_DELETES_TEXT, title);
            remove = StockMessageBox(parent, text, MB_YESNO) == IDYES;
        }
        // Text that is kept forces its old spacing back into the caller's layout, so the layout
        // taken over below still fits the column. This also happens when neither asking nor
        // deleting is allowed.
        if (remove)
            m_columns[c].reset(); // made again below with the new spacing
        else
            layout.SetLineSpacing(c, m_layout.GetLineSpacing(c));
    }

    // Must follow the spacing check, which compares the old layout with the new one. From here on
    // m_layout describes the new columns.
    m_layout = layout;

    bool transferred = false;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (m_layout.Enabled(c) || m_columns[c] == nullptr)
            continue;
        // Of the columns the new layout disables, only the old script column can be rescued. Its
        // text replaces whatever the new script column held; the other disabled columns are
        // discarded without a question.
        if (ask && scriptChanged && c == oldScript &&
            StockMessageBox(parent, IDS_MC_TRANSFER_SCRIPT_TEXT_WARNING, MB_YESNO) == IDYES) {
            m_columns[newScript] = RehomeColumn(std::move(m_columns[c]), newScript);
            transferred = true;
        }
        m_columns[c].reset();
    }

    // Fills in newly enabled columns as well as those dropped over their spacing, so each enabled
    // column has an object before the swap and the wrapping.
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_layout.Enabled(c) && m_columns[c] == nullptr)
            m_columns[c] = std::make_unique<CMCColumn>(this, c, 1);

    // Once the old script column's text has moved over, there is nothing left to swap.
    bool cleanOldScript = false;
    // Reached with text in the old script column only if that column is still enabled; otherwise
    // it was released above and its pointer is null.
    if (scriptChanged && !transferred) {
        if (ask && m_columns[oldScript] != nullptr &&
            StockMessageBox(parent, IDS_MC_TRANSFER_SCRIPT_TEXT, MB_YESNO) == IDYES) {
            // Both columns are taken out before either slot is written, since assigning to a slot
            // destroys what it holds. Each is then rebuilt for the spacing of its new place.
            std::unique_ptr<CMCColumn> oldColumn = std::move(m_columns[oldScript]);
            std::unique_ptr<CMCColumn> newColumn = std::move(m_columns[newScript]);
            m_columns[oldScript] = RehomeColumn(std::move(newColumn), oldScript);
            m_columns[newScript] = RehomeColumn(std::move(oldColumn), newScript);
        } else {
            // The old column keeps its text but is no longer the script, so ValidateColumnData
            // later strips its shot locks.
            cleanOldScript = true;
        }
    }

    SetupTable();
    UpdateIndex();
    if (cleanOldScript)
        ValidateColumnData(oldScript);
    ValidateAllLockedEntries();

    DLG_Progress progress(IDS_MC_WRAPPING_TEXT);
    // If the dialog cannot be created, the wrapping still runs, only without a progress sink.
    const BOOL shown = progress.Create(parent);
    CalculateAllEntrySizesAndReWrap(draw, shown ? progress.GetProgressSink() : nullptr, caret);
    if (shown)
        progress.DestroyWindow();
    UpdateIndex();
    return 1;
}

// ---- Shot groups after a layout change.

void CMCTextSection::ValidateColumnData(int column) {
    CMCColumn* target = GetColumn(column);
    if (target == nullptr)
        return;
    // The script column's locks may be valid and are checked against the columns to its left; in
    // any other column a shot lock has no meaning and is removed.
    if (column == GetScriptColumn()) {
        ValidateScriptColumnData(column);
        return;
    }
    // Only the script column may start a shot.
    for (int line = 0; line < target->GetLineCount(); ++line)
        if (CMCEntry* entry = target->GetEntry(line);
            entry != nullptr && entry->LocksOtherColumns())
            RemoveLastShotLock(*entry);
}

void CMCTextSection::ValidateScriptColumnData(int column) {
    if (column != GetScriptColumn() || GetColumn(column) == nullptr)
        return;
    // For each shot lock, the columns to the left are walked outwards from the script. The shot
    // stands if at least one has a locked entry and no gap before it is beyond filling. With the
    // script in column 3, an entry locked in 1 and column 2 empty, column 2 gets a locked entry.
    for (int line = 0; line < SlotCount(column); ++line) {
        if (!HoldsShotLock(column, line))
            continue;
        bool gap = false;
        bool found = false;
        bool broken = false;
        for (int c = column - 1; c >= 0 && !broken; --c) {
            if (!m_columns[c])
                continue;
            // Unlocked columns further left than the last locked one do no harm; a gap matters
            // only once a locked entry turns up beyond it.
            if (!IsLockedAt(c, line)) {
                gap = true;
                continue;
            }
            if (!gap) {
                found = true;
                continue;
            }
            // A locked entry beyond a gap: the gap is filled with empty locked entries when
            // the columns in it have nothing that would be cut off.
            for (int k = c + 1; k < column; ++k) {
                if (!m_columns[k])
                    continue;
                // A column can be filled only if it may hold an entry on this line, has none there
                // and has no text at all.
                if (line % Spacing(k) != 0 || EntryAt(k, line) != nullptr ||
                    !m_columns[k]->IsEmpty()) {
                    broken = true;
                    break;
                }
            }
            if (broken)
                break;
            for (int k = c + 1; k < column; ++k)
                if (m_columns[k])
                    GetEntryCreate(k, line)->SetLockState(1);
            gap = false;
            found = true;
        }
        if (!found || broken)
            DismantleShot(line);
    }
}

void CMCTextSection::DismantleShot(int line) {
    const int script = GetScriptColumn();
    // The script's lock goes first, then each locked entry on the line loses its shot number or
    // camera card and its lock. Any other content stays as ordinary text.
    if (CMCEntry* entry = EntryAt(script, line))
        RemoveLastShotLock(*entry);
    static const WCHAR kShotCodes[] = {MC_SHOT_NUMBER, MC_CAMERA_CARD};
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (c == script)
            continue;
        CMCEntry* entry = EntryAt(c, line);
        if (entry == nullptr || !entry->IsLocked())
            continue;
        RemoveLastControl(*entry, kShotCodes);
        entry->SetLockState(0);
    }
}

void CMCTextSection::ValidateAllLockedEntries() {
    const int script = GetScriptColumn();
    // The first pass starts from the script's shot locks and looks for their entries; the loop
    // below goes the other way, from locked entries to the shot lock they need.
    ValidateScriptColumnData(script);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        CMCColumn* column = m_columns[c].get();
        if (column == nullptr)
            continue;
        for (int line = 0; line < column->GetLineCount(); ++line) {
            CMCEntry* entry = column->GetEntry(line);
            // An entry may stay locked only to the left of the script and on a line whose script
            // entry holds a shot lock. Others are just unlocked, with their content left in place.
            if (entry != nullptr && entry->IsLocked() &&
                !(c < script && HoldsShotLock(script, line)))
                entry->SetLockState(0);
        }
    }
}

// ---- Automatic shot numbering.

void CMCTextSection::DASN_FirstColumnSequential(CMCScriptDraw& draw, int& shotNumber) {
    int first = 0;
    while (first < MC_MAX_COLUMNS && !m_layout.Enabled(first))
        ++first;
    CMCColumn* column = GetColumn(first);
    if (column == nullptr)
        return;
    // One state serves all the numbers. Control and string are both set because the item is a
    // control code that carries its digits as text.
    __mc_item_flags state;
    CMultiColumnText* document = GetOwner();
    state.SetLocaleIndex(GetLocaleEntry(document != nullptr ? document->GetDefaultLocale() : 0));
    state.SetFontIndex(MapFont(m_layout.GetFont(first)));
    state.SetControl(true);
    state.SetString(true);
    // Steps by the spacing, because entries stand only on the first line of each group.
    const int s = column->GetLineSpacing();
    for (int line = 0; line < column->GetLineCount(); line += s) {
        CMCEntry* entry = column->GetEntry(line);
        // Only locked entries belong to a shot, so the others are neither changed nor counted.
        if (entry == nullptr || !entry->IsLocked())
            continue;
        // Drops everything in the entry, an earlier number included, so renumbering does not pile
        // up items.
        entry->Empty();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", shotNumber);
        // The code must come first, as it is what marks the item as a shot number. Shot 12 becomes
        // the code, one 0x0001 character, then 1 and 2.
        StringW text;
        text += MC_SHOT_NUMBER;
        text += WCHAR(0x0001);
        for (const char* d = digits; *d != '\0'; ++d)
            text += static_cast<WCHAR>(*d);
        entry->InsertItem(0, state, static_cast<const WCHAR*>(text));
        __mc_direction_state dir;
        GetDirectionStatus(first, line, dir);
        // Measured after the insertion, since the size belongs to the new content, and with the
        // direction in force at this line.
        entry->SetSize(Measure(draw, first, entry->GetArray(), dir));
        // The counter is the caller's, so numbering can run on from one call to the next: two
        // locked entries starting from 7 get 7 and 8 and leave 9.
        ++shotNumber;
    }
}
