// CMCTextSection: painting in the editor, soft page breaks and printing page by page.

#include <algorithm>
#include <vector>

#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"

namespace {

// Document y to device y on the editor's coordinate page.
int ToDevice(int y, int pageOffset, int pageUnit) {
    // Without a page unit there are no pages to map between, and y passes through unchanged.
    if (pageUnit <= 0)
        return y;
    // Splits y into a page and a place on it, then moves the page back by pageOffset: with
    // pageUnit 1000 and pageOffset 2, y 2350 is page 2, place 350, and gives device y 350.
    // PaintEditor shifts the clip rectangle the opposite way, so the two must change together.
    return (y / pageUnit - pageOffset) * pageUnit + y % pageUnit;
}

} // namespace

int CMCTextSection::BaseDirection(int column) {
    CMultiColumnText* document = GetOwner();
    return document != nullptr ? document->GetBaseDirection(column) : 0;
}

// ---- The editor.

void CMCTextSection::PaintEditor(CMCScriptDraw& draw, const CRect& sectionRect,
                                 const CRect& clipRect, int selectionMode,
                                 const CMCCursor& selectionStart, const CMCCursor& selectionEnd,
                                 unsigned char columnMask, int pageOffset, int pageUnit) {
    // The clip rectangle comes in device units but line positions are in document units, so its
    // edges are moved into the document before they are compared.
    int top = clipRect.top;
    int bottom = clipRect.bottom;
    if (pageUnit > 0) {
        top += pageOffset * pageUnit;
        bottom += pageOffset * pageUnit;
    }
    int first = 0;
    if (top > sectionRect.top)
        first = std::max(0, FindLineFromYPos(top - static_cast<int>(sectionRect.top)));

    __mc_direction_state dir[MC_MAX_COLUMNS];
    BoxState box[MC_MAX_COLUMNS];
    int baseDir[MC_MAX_COLUMNS] = {};
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!m_columns[c])
            continue;
        // Read once, for the first line painted. The same state object then goes to each line's
        // draw call, so a column's lines have to be drawn in order from here down.
        GetDirectionStatus(c, first, dir[c]);
        baseDir[c] = BaseDirection(c);
    }
    CMultiColumnText* document = GetOwner();
    const int number = GetSectionNumber();
    for (int line = first; line < GetLineCount(); ++line) {
        const int y = static_cast<int>(sectionRect.top) + GetLinePos(line);
        if (y >= bottom)
            break;
        const CRect row(sectionRect.left, ToDevice(y, pageOffset, pageUnit), sectionRect.right,
                        ToDevice(y + GetLineHeight(line), pageOffset, pageUnit));
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            if (!m_columns[c])
                continue;
            const CRect cell(sectionRect.left + m_geometry[c].left, row.top,
                             sectionRect.left + m_geometry[c].right, row.bottom);
            BoxState& b = box[c];
            // Has to run before the draw call below, which takes nextLineStartsBoxed and
            // commonBoxWidth from this column's box state.
            HandleMultiHighlightBoxes(draw, b.nextLineStartsBoxed, b.commonBoxWidth, b.boxEndLine,
                                      c, line, dir[c], baseDir[c]);
            draw.Editor_DrawTextEntry(CMCCursor(number, c, line, 0), cell, selectionMode,
                                      selectionStart, selectionEnd, columnMask, dir[c], baseDir[c],
                                      b.lineEndsBoxed, b.nextLineStartsBoxed, Spacing(c),
                                      b.commonBoxWidth);
        }
        // m_softBreaks holds the last line of a page, so the break goes with the row just drawn
        // and not with the one after it.
        if (m_softBreaks.IsPresent(line))
            draw.Editor_DrawPageBreak(
                row, document != nullptr ? document->GetMaxSectionWidthEditor() : m_totalWidth);
        if (sectionRect.right < clipRect.right)
            draw.Editor_DrawUnusedArea(
                CRect(sectionRect.right, row.top, clipRect.right, row.bottom));
    }
}

void CMCTextSection::HandleMultiHighlightBoxes(CMCScriptDraw& draw, int& nextLineStartsBoxed,
                                               int& commonBoxWidth, int& boxEndLine, int column,
                                               int line, __mc_direction_state& dir, int baseDir) {
    const int s = Spacing(column);
    const int number = GetSectionNumber();
    const int lines = GetLineCount();
    auto at = [&](int l) { return CMCCursor(number, column, l, 0); };
    nextLineStartsBoxed = line + s < lines ? draw.LineStartsBoxed(at(line + s)) : 0;
    if (boxEndLine < line) {
        boxEndLine = -1;
        commonBoxWidth = 0;
    }
    // Still inside a run that was measured at its first line, so the width stands.
    if (boxEndLine != -1)
        return;
    // Measuring must not move the state the lines are drawn from.
    for (int k = line; k + s < lines; k += s) {
        // Two lines join only when the upper one ends boxed and the lower one starts boxed; the
        // first pair that doesn't ends the run.
        if (!draw.LineEndsBoxed(at(k)) || !draw.LineStartsBoxed(at(k + s)))
            break;
        boxEndLine = k + s;
        __mc_direction_state first = dir;
        __mc_direction_state second = dir;
        commonBoxWidth = std::max({commonBoxWidth, draw.CalcLinesLength(at(k), first, baseDir),
                                   draw.CalcLinesLength(at(k + s), second, baseDir)});
    }
}

// ---- Page breaks.

namespace {

// The lines after which a page ends, walking lines 0 to last from y on the first page.
std::vector<int> PageEnds(CMCTextSection& section, const CRect& firstPage, const CRect& page,
                          int& y, int last) {
    std::vector<int> ends;
    int bottom = firstPage.bottom;
    for (int i = 0; i <= last; ++i) {
        const int h = section.GetLineHeight(i);
        if (y + h > bottom) {
            // A section whose first line starts a page adds no break before it.
            if (i > 0)
                ends.push_back(i - 1);
            // The first page may be shorter than the rest, so its bottom counts only until the
            // first overflow.
            bottom = page.bottom;
            y = page.top;
        }
        y += h;
    }
    return ends;
}

} // namespace

// Rebuilds the section's soft breaks. On return y is the bottom of the last line on its page,
// ready to be passed on for whatever follows. The old breaks are dropped before enabled is tested,
// so a call with enabled 0 clears them and leaves y alone.
int CMCTextSection::CalculateSoftPageBreaks(const CRect& firstPage, const CRect& page, int& y,
                                            int enabled) {
    m_softBreaks.Empty();
    m_softBreakCount = 0;
    if (!enabled)
        return 0;
    for (int line : PageEnds(*this, firstPage, page, y, GetLineCount() - 1)) {
        m_softBreaks.Add(line);
        ++m_softBreakCount;
    }
    return m_softBreakCount > 0 ? 1 : 0;
}

int CMCTextSection::GetSoftBreakCount() {
    return m_softBreakCount;
}

// Runs the same page walk as CalculateSoftPageBreaks but stops at lastLine and leaves m_softBreaks
// as it was.
int CMCTextSection::CalculateScriptColumnSoftPageBreaks(const CRect& firstPage, const CRect& page,
                                                        int& y, int enabled, int lastLine,
                                                        int& count) {
    if (!enabled)
        return 0;
    const int last = std::min(lastLine, GetLineCount() - 1);
    const int found = static_cast<int>(PageEnds(*this, firstPage, page, y, last).size());
    // Added to count, not assigned, so one counter can run over several calls; the caller sets it
    // to zero first.
    count += found;
    return found > 0 ? 1 : 0;
}

// ---- Printing.

int CMCTextSection::PaintPrinter(int measureOnly, CMCScriptDraw& draw, int& line, const CRect& page,
                                 int& y, int borders, int scriptColumnOnly, int, int) {
    // In this mode the script column takes the full page width, so borders placed by the column
    // geometry would not fit it.
    if (scriptColumnOnly)
        borders = 0;
    // line and y carry the progress between calls. An answer of 0 means the page is full and the
    // caller goes on with a new page from the line left in line; 1 means the section is finished.
    // The top of this call's part is kept for the borders.
    const int start = y;
    const int script = GetScriptColumn();
    __mc_direction_state dir[MC_MAX_COLUMNS];
    BoxState box[MC_MAX_COLUMNS];
    int baseDir[MC_MAX_COLUMNS] = {};
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!m_columns[c])
            continue;
        GetDirectionStatus(c, std::max(line, 0), dir[c]);
        if (!measureOnly)
            baseDir[c] = BaseDirection(c);
    }
    const int number = GetSectionNumber();
    while (line < GetLineCount()) {
        const int h = GetLineHeight(line);
        // A line taller than the page is printed clipped on a page of its own; otherwise
        // the page would never take it and printing would not advance.
        const bool alone = y + h > page.bottom && y <= page.top;
        if (y + h > page.bottom && !alone) {
            if (borders && !measureOnly)
                PrintColumnBorders(draw, page, start);
            return 0;
        }
        if (!measureOnly) {
            const int rowBottom = alone ? static_cast<int>(page.bottom) : y + h;
            for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
                if (!m_columns[c] || (scriptColumnOnly && c != script))
                    continue;
                const CRect rect = scriptColumnOnly
                                       ? CRect(page.left, y, page.right, rowBottom)
                                       : CRect(page.left + m_geometry[c].left, y,
                                               page.left + m_geometry[c].right, rowBottom);
                BoxState& b = box[c];
                HandleMultiHighlightBoxes(draw, b.nextLineStartsBoxed, b.commonBoxWidth,
                                          b.boxEndLine, c, line, dir[c], baseDir[c]);
                draw.Print_DrawTextEntry(CMCCursor(number, c, line, 0), rect, dir[c], baseDir[c],
                                         b.lineEndsBoxed, b.nextLineStartsBoxed, Spacing(c),
                                         b.commonBoxWidth);
            }
        }
        y += h;
        ++line;
        // line has already moved on, so the next call starts with the line after the clipped one.
        if (alone) {
            if (borders && !measureOnly)
                PrintColumnBorders(draw, page, start);
            return 0;
        }
    }
    if (borders && !measureOnly) {
        // Borders end with the section's last line, unless the next section forces a page break:
        // nothing else will follow on this page then, and they run to its bottom.
        CRect rect(page.left, page.top, page.right, y);
        CMultiColumnText* document = GetOwner();
        if (document != nullptr && number + 1 < document->GetSectionCount() &&
            document->GetSection(number + 1)->ForcesPageBreak())
            rect = page;
        PrintColumnBorders(draw, rect, start);
    }
    return 1;
}

// Draws borders for the columns present except the rightmost one, so a section with a single
// column gets none.
void CMCTextSection::PrintColumnBorders(CMCScriptDraw& draw, const CRect& rect, int top) {
    int last = -1;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_columns[c])
            last = c;
    for (int c = 0; c < last; ++c)
        if (m_columns[c])
            draw.Print_DrawBorder(CRect(rect.left + m_geometry[c].left, top,
                                        rect.left + m_geometry[c].right, rect.bottom));
}
