#pragma once

// CMCCursor: a position in a multi-column script: the section's index in the document,
// the column (0-7), the line slot within the column and the item within the line's entry.
// The editing operations of a text section keep cursors on the text they point at while
// slots move.

struct CMCCursor {
    int section = 0;
    int column = 0;
    int line = 0;
    int offset = 0;

    constexpr CMCCursor() = default;
    constexpr CMCCursor(int sectionIndex, int columnIndex, int lineIndex, int itemOffset)
        : section(sectionIndex), column(columnIndex), line(lineIndex), offset(itemOffset) {}

    friend constexpr bool operator==(const CMCCursor&, const CMCCursor&) = default;
};
