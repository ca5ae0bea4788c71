// CScriptRenderer: drawing a line.

#include <algorithm>
#include <string>

#include "kolvane/ScriptBidiOrder.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/TextColourTable.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/BitmapDrawCache.h"
#include "tavrel/UnicodeManager.h"

namespace {

// With a character count of 0, ExtTextOut draws no glyph and only fills the rectangle with the
// current background colour, so this pair of flags doubles as the fill used for cells and gaps.
constexpr UINT kOpaqueClipped = ETO_OPAQUE | ETO_CLIPPED; // 6

// Relies on the order of the enum. Draw and DrawEmptyRect return at once for a mode outside this
// range, which keeps the mode within the five rows of m_tblDrawText.
bool IsMode(eScriptDrawMode mode) {
    return mode >= sdmPromptEditor && mode <= sdmPromptEditorNoBlockMarkers;
}

// In the other modes the hard return, marker, shot lock and external marker handlers return before
// they move x, so those controls take no room on a prompter.
bool EditorModes(eScriptDrawMode mode) {
    return mode == sdmPromptEditor || mode == sdmMultiColumnEditor ||
           mode == sdmPromptEditorNoBlockMarkers;
}

bool Prompter(eScriptDrawMode mode) {
    return mode == sdmPromptOutput || mode == sdmPromptMonitor;
}

CSize Bitmap(unsigned int id) {
    return GetBitmapDrawCache().GetBitmapSize(id, 1);
}

// The label is the second line of the data. In "a\nLabel\nc" the breaks are at 1 and 7, so five
// characters from index 2 are taken. With one break the rest of the string is the label; with
// none, or with null data, it is empty.
std::u16string EventLabel(const WCHAR* data) {
    std::u16string s(data ? data : u"");
    const size_t first = s.find(u'\n');
    if (first == std::u16string::npos)
        return {};
    const size_t second = s.find(u'\n', first + 1);
    return s.substr(first + 1,
                    second == std::u16string::npos ? std::u16string::npos : second - first - 1);
}

// The bitmap's own size, centred vertically in the cell from left.
CRect Centred(unsigned int id, int left, int top, int bottom) {
    const CSize size = Bitmap(id);
    // A cell 40 high and a bitmap 16 high give an offset of 12. A bitmap taller than the cell
    // gives a negative offset and sticks out above and below.
    const int y = top + (bottom - top - size.cy) / 2;
    return CRect(left, y, left + size.cx, y + size.cy);
}

} // namespace

// The row is the control code less 0xF100, so the order is fixed by the codes: 0xF100 draws a hard
// return and 0xF104 a block marker.
const CScriptRenderer::DrawCharFn CScriptRenderer::m_tblDrawControlChar[7] = {
    &CScriptRenderer::draw_HardReturn,         &CScriptRenderer::draw_MarkerControl,
    &CScriptRenderer::draw_ShotLockControl,    &CScriptRenderer::draw_FileEndMarker,
    &CScriptRenderer::draw_BlockMarkerControl, &CScriptRenderer::draw_InternalCursor,
    &CScriptRenderer::draw_InternalCursor2};
#define NOOP_DRAW &CScriptRenderer::draw_ControlEmbeddingNoOp
// The row is the embedding code less 0xF300. Rows 0, 2, 3 and 18 draw something; the others need a
// real function too, because the callers check the row number but not the pointer.
const CScriptRenderer::DrawObjectFn CScriptRenderer::m_tblDrawControlEmbedding[0x13] = {
    &CScriptRenderer::draw_PresenterName,
    NOOP_DRAW,
    &CScriptRenderer::draw_PowerPointEvent,
    &CScriptRenderer::draw_TR55StandEvent,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    NOOP_DRAW,
    &CScriptRenderer::draw_ExtMarkerEvent};
// The row is the draw mode itself, so the rows must keep the order of eScriptDrawMode. Only the
// second has the three-pass edged drawing.
const CScriptRenderer::DrawTextFn CScriptRenderer::m_tblDrawText[5] = {
    &CScriptRenderer::drawtext_AsPromptEditor, &CScriptRenderer::drawtext_PromptOutput,
    &CScriptRenderer::drawtext_PromptMonitor, &CScriptRenderer::drawtext_AsPromptEditor,
    &CScriptRenderer::drawtext_AsPromptEditor};

void CScriptRenderer::DrawEmptyRect(eScriptDrawMode mode, CScriptState& state, const CRect& rect) {
    if (!Ready() || !IsMode(mode))
        return;
    SetActiveState(mode, state, petText);
    m_dc.ExtTextOut(rect.left, rect.top, kOpaqueClipped, &rect, "", 0, nullptr);
}

// The start position comes in by value, and each handler then advances the local x by the width it
// used. On return, state holds the attributes for the start of the next line. Without
// bidirectional support the work goes to nbdDraw, which needs no reordering.
void CScriptRenderer::Draw(eScriptDrawMode mode, int x, int y, const CRect& rect,
                           CScriptState& state, const StringW& text, int baseLevel) {
    if (!Ready() || !IsMode(mode))
        return;
    if (!m_unicode->IsBIDIEnabled(1)) {
        nbdDraw(mode, x, y, rect, state, text);
        return;
    }
    // The attributes in force at the end of the line, in logical order.
    CScriptState end(state);
    // This has to come before the loop. The loop walks the items in display order and changes
    // state as it goes, so afterwards state may belong to an item from the middle of the line.
    ApplyEmbeddedStates(mode, end, text);

    Items items;
    CArray<int, int> order;
    CArray<int, int> types;
    __mc_direction_state direction;
    // The loop reads items and types with the same index, so types[k] has to describe items[k].
    ConvertToOrderedMCItems(mode, text, state, items, order, types, direction, baseLevel, 0, -1);
    // Right-justified and centred lines start in from the left edge. The strip before x is painted
    // here because the runs cover only their own cells.
    if (x > rect.left)
        DrawEmptyRect(mode, state, CRect(rect.left, rect.top, x, rect.bottom));
    const int n = static_cast<int>(items.GetSize());
    if (n > 0) {
        __mc_item_flags current = items[0].GetFlags();
        SetActiveStateFromMCState(mode, current, state);
        int runStart = -1;
        std::u16string run;
        CArray<int, int> slice;
        // Draws the collected text and empties it. A stop equal to n marks the run as the last on
        // the line, which earns it a little extra width.
        auto drawRun = [&](int stop) {
            if (runStart < 0)
                return;
            // The slice begins at the first item of the run, because the text handlers look
            // classes up by position within the run and not within the line.
            slice.SetSize(n - runStart);
            for (int k = runStart; k < n; ++k)
                slice[k - runStart] = types[k];
            const DrawTextFn drawText = Row(m_tblDrawText, mode);
            (this->*drawText)(mode, run.c_str(), static_cast<int>(run.size()), state, x, y, rect,
                              stop == n, slice);
            run.clear();
            runStart = -1;
        };
        for (int i = 0; i < n; ++i) {
            const CMCItem& item = items[i];
            const WCHAR code = item.GetCode();
            if (!item.IsString() && !scIsControl(code)) {
                // A run is drawn with a single set of attributes, so a change of flags ends it. If
                // two items with one set are followed by a third with another, the two are drawn
                // first and the third starts a new run.
                if (!(item.GetFlags() == current)) {
                    drawRun(i);
                    current = item.GetFlags();
                    SetActiveStateFromMCState(mode, current, state);
                }
                if (runStart < 0)
                    runStart = i;
                // The terminator takes a place in the order and nothing on screen.
                if (code != 0)
                    run += code;
                continue;
            }
            // Text still waiting must be drawn before the control, since both take their position
            // from the same x.
            drawRun(i);
            const unsigned kind = code & 0xFF00;
            // The high byte selects the table and the remainder the row: 0xF102 goes to row 2 of
            // the control characters, 0xF302 to row 2 of the embeddings.
            if (kind == 0xF100) {
                current = item.GetFlags();
                SetActiveStateFromMCState(mode, current, state);
                const unsigned row = code - 0xF100u;
                if (row < std::size(m_tblDrawControlChar))
                    (this->*Row(m_tblDrawControlChar, row))(mode, code, state, x, y, rect,
                                                            baseLevel);
            } else if (kind == 0xF300) {
                current = item.GetFlags();
                SetActiveStateFromMCState(mode, current, state);
                const unsigned row = code - 0xF300u;
                // The item's string starts with the control code itself, so the handler is given
                // the data from the next character on.
                if (row < std::size(m_tblDrawControlEmbedding))
                    (this->*Row(m_tblDrawControlEmbedding, row))(mode, item.GetString() + 1, state,
                                                                 x, y, rect);
            }
        }
        drawRun(n);
    }
    // The rest of the line gets the plain background, so a selection or other highlight stops
    // where the text stops. SaveDC and RestoreDC keep that colour from leaking into later drawing.
    if (x < rect.right) {
        const int saved = m_dc.SaveDC();
        m_dc.SetBkColor(m_colours->GetBackground());
        const CRect rest(x, rect.top, rect.right, rect.bottom);
        m_dc.ExtTextOut(x, rect.top, kOpaqueClipped | ETO_IGNORELANGUAGE, &rest, u"", 0, nullptr);
        m_dc.RestoreDC(saved);
    }
    // Puts back the attributes worked out in logical order. The direction comes from the
    // conversion, as the end state was built without it.
    state.SetFlags(end.GetFlags());
    state.SetLocale(end.GetLocale());
    state.SetFont(end.GetFont());
    state.SetDirectionState(direction);
}

// Draws in logical order in one pass. Format codes change state as they are met, so it already
// holds the end-of-line attributes when the loop finishes and nothing has to be put back.
void CScriptRenderer::nbdDraw(eScriptDrawMode mode, int x, int y, const CRect& rect,
                              CScriptState& state, const StringW& text) {
    if (x > rect.left)
        DrawEmptyRect(mode, state, CRect(rect.left, rect.top, x, rect.bottom));
    CArray<int, int> none;
    std::u16string run;
    const WCHAR* s = text;
    // Unlike its namesake in Draw, this does nothing for an empty run. The attributes are set for
    // every run because a format code or a control may have come between. The empty type list
    // makes each glyph's class -1.
    auto drawRun = [&](bool last) {
        if (run.empty())
            return;
        SetActiveState(mode, state, petText);
        none.RemoveAll();
        const DrawTextFn drawText = Row(m_tblDrawText, mode);
        (this->*drawText)(mode, run.c_str(), static_cast<int>(run.size()), state, x, y, rect, last,
                          none);
        run.clear();
    };
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::Character) {
            if (e.code != 0)
                run += e.code;
            // Only text that reaches the end of the line counts as last. If a control ends the
            // line, the run before it was already drawn as not last, and the closing call finds
            // nothing to draw.
            if (e.end == text.GetLength())
                drawRun(true);
            continue;
        }
        // The waiting text belongs to the old attributes, so it is drawn before the format code
        // below can change state.
        drawRun(false);
        // The copy gives the handlers a terminated string holding this group's data alone; in the
        // line itself the text runs on.
        const std::u16string data(s + e.dataStart, s + e.dataEnd);
        switch (e.kind) {
            case eScriptElementKind::FormatCode:
                // Only state changes here. The device context picks it up when the next run or
                // control calls SetActiveState.
                ApplyFormatChar(mode, e.code, state);
                break;
            case eScriptElementKind::FormatGroup:
                ApplyFormatEmbedding(mode, e.code, data.c_str(), state);
                break;
            case eScriptElementKind::HardControl: {
                SetActiveState(mode, state, petText);
                const unsigned row = e.code - 0xF100u;
                // Level 0 means left to right, so a hard return drawn from here has its arrow
                // pointing left.
                if (row < std::size(m_tblDrawControlChar))
                    (this->*Row(m_tblDrawControlChar, row))(mode, e.code, state, x, y, rect, 0);
                break;
            }
            default: {
                SetActiveState(mode, state, petText);
                // The subtraction is unsigned, so a code below 0xF300 wraps to a huge row and is
                // turned away by the size check, just like one beyond the table.
                const unsigned row = e.code - 0xF300u;
                if (row < std::size(m_tblDrawControlEmbedding))
                    (this->*Row(m_tblDrawControlEmbedding, row))(mode, data.c_str(), state, x, y,
                                                                 rect);
                break;
            }
        }
    }
    drawRun(true);
    if (x < rect.right) {
        SetActiveState(mode, state, petText);
        const int saved = m_dc.SaveDC();
        m_dc.SetBkColor(m_colours->GetBackground());
        const CRect rest(x, rect.top, rect.right, rect.bottom);
        m_dc.ExtTextOut(x, rect.top, kOpaqueClipped, &rest, u"", 0, nullptr);
        m_dc.RestoreDC(saved);
    }
}

// ---- Text runs.

void CScriptRenderer::DrawRunOnce(const WCHAR* run, int length, CScriptState&, int& x, int y,
                                  const CRect& rect, bool last, CArray<int, int>& types) {
    (void)length;
    StringW glyphs;
    CArray<int, int> sources;
    m_unicode->ConvertToGlyphs(run, length, glyphs, sources);
    CArray<int, int> classes;
    // Each glyph takes the class of the character it came from. Types {2, 2, 5} and sources {0, 2}
    // give classes {2, 5}. A source outside the list gives -1.
    for (INT_PTR g = 0; g < sources.GetSize(); ++g)
        classes.Add(sources[g] >= 0 && sources[g] < types.GetSize() ? types[sources[g]] : -1);
    // The last run is 4 units wider, so a text width of 96 moves x on by 100.
    const int w = m_stateRender->CalcGlyphStringSize(glyphs, -1, 0).cx + (last ? 4 : 0);
    // The cell is exactly as wide as the step in x, so neighbouring runs neither overlap nor leave
    // an unpainted gap.
    m_stateRender->DrawGlyphString(x, y, kOpaqueClipped, CRect(x, rect.top, x + w, rect.bottom),
                                   glyphs, classes, -1, 0);
    x += w;
}

void CScriptRenderer::drawtext_AsPromptEditor(eScriptDrawMode, const WCHAR* run, int length,
                                              CScriptState& state, int& x, int y, const CRect& rect,
                                              bool last, CArray<int, int>& types) {
    DrawRunOnce(run, length, state, x, y, rect, last, types);
}

void CScriptRenderer::drawtext_PromptMonitor(eScriptDrawMode, const WCHAR* run, int length,
                                             CScriptState& state, int& x, int y, const CRect& rect,
                                             bool last, CArray<int, int>& types) {
    DrawRunOnce(run, length, state, x, y, rect, last, types);
}

void CScriptRenderer::drawtext_PromptOutput(eScriptDrawMode mode, const WCHAR* run, int length,
                                            CScriptState& state, int& x, int y, const CRect& rect,
                                            bool last, CArray<int, int>& types) {
    // The glyphs, classes and width are worked out once and shared by the three passes, which
    // keeps the passes aligned horizontally.
    StringW glyphs;
    CArray<int, int> sources;
    m_unicode->ConvertToGlyphs(run, length, glyphs, sources);
    CArray<int, int> classes;
    for (INT_PTR g = 0; g < sources.GetSize(); ++g)
        classes.Add(sources[g] >= 0 && sources[g] < types.GetSize() ? types[sources[g]] : -1);
    const int w = m_stateRender->CalcGlyphStringSize(glyphs, -1, 0).cx + (last ? 4 : 0);
    const CRect cell(x, rect.top, x + w, rect.bottom);
    // The order matters. The leading edge goes down first at y and paints the cell, the trailing
    // edge follows 2 lower, and the text comes last, 1 lower, so that it lies on top between the
    // two.
    const struct {
        ePromptEdgeType edge;
        int dy;
        UINT options;
    } passes[] = {{petLeadingEdge, 0, kOpaqueClipped},
                  {petTrailingEdge, 2, ETO_CLIPPED},
                  {petText, 1, ETO_CLIPPED}};
    // The second and third passes go over the first: only the glyphs, not their cells.
    int oldMode = -1;
    for (const auto& pass : passes) {
        SetActiveColours(mode, state, pass.edge);
        // The mode is switched once, before the second pass, and the earlier mode is kept.
        // SetBkMode returns 0 on failure, which neither tries again here nor restores anything
        // below.
        if (pass.options == ETO_CLIPPED && oldMode < 0)
            oldMode = m_dc.SetBkMode(TRANSPARENT);
        // Each pass gets its own copy, so whatever a draw does to the array cannot carry over to
        // the next.
        CArray<int, int> copy;
        copy.Copy(classes);
        m_stateRender->DrawGlyphString(x, y + pass.dy, pass.options, cell, glyphs, copy, -1, 0);
    }
    if (oldMode > 0)
        m_dc.SetBkMode(oldMode);
    x += w;
}

// ---- Hard controls.

void CScriptRenderer::FillCell(int left, const CRect& rect, int width) {
    // Uses whatever background colour the device context holds, so a caller that needs a
    // particular one must set it first.
    const CRect cell(left, rect.top, left + width, rect.bottom);
    m_dc.ExtTextOut(left, rect.top, kOpaqueClipped, &cell, "", 0, nullptr);
}

// Draws a bent arrow: a stem down the trailing side, a foot to the middle of the cell and a head
// pointing back. It shows only when hard returns are switched on and the mode is an editor's;
// otherwise x stays put.
void CScriptRenderer::draw_HardReturn(eScriptDrawMode mode, WCHAR code, CScriptState& state, int& x,
                                      int y, const CRect& rect, int baseLevel) {
    if (!m_drawHardReturns || !EditorModes(mode))
        return;
    const CSize size = calcsize_HardReturn(mode, code, state);
    const int cw = size.cx;
    const int ch = size.cy;
    FillCell(x, rect, cw);
    const COLORREF k = (state.GetFlags() & SCRIPT_STATE_INVERSE) ? m_colours->GetBackground()
                                                                 : m_colours->GetText(0);
    const int p = MappedLineWidth(cw / 10);
    CBrush brush;
    brush.CreateSolidBrush(k);
    CPen pen;
    pen.CreatePen(PS_SOLID, p, k);
    CBrush* oldBrush = m_dc.SelectObject(&brush);
    CPen* oldPen = m_dc.SelectObject(&pen);
    // With a cell of 20 by 30 and a pen width of 2, the foot lies at y + 20 and the stem runs down
    // from y + 4 at x + 16. The head has its base at x + 10, from y + 14 to y + 26, and its tip at
    // x + 4.
    const int t = ch / 3;
    const int yb = y + ch - t;
    const int mid = x + cw / 2;
    const bool rightToLeft = (baseLevel & 1) != 0 && m_unicode->IsBIDIEnabled(1);
    const int stemX = rightToLeft ? x : x + cw - 2 * p;
    const POINT stem[3] = {{stemX, y + 2 * p}, {stemX, yb}, {mid, yb}};
    m_dc.Polyline(stem, 3);
    // The wide pen would thicken the outline of the small head, so a pen of width 1 takes over.
    // The handle of the context's own pen is still in oldPen.
    CPen thin;
    thin.CreatePen(PS_SOLID, 1, k);
    m_dc.SelectObject(&thin);
    const POINT arrow[3] = {
        {mid, yb - 3 * p}, {mid, yb + 3 * p}, {rightToLeft ? mid + 3 * p : mid - 3 * p, yb}};
    m_dc.Polygon(arrow, 3);
    // The old objects go back before the local pens and brush are destroyed, because a GDI object
    // must not be deleted while it is selected.
    m_dc.SelectObject(oldPen);
    m_dc.SelectObject(oldBrush);
    x += cw;
}

// The bitmap is placed at left, while x always moves on by the bitmap's width. The two differ when
// a caller wants the cell drawn elsewhere on the line.
void CScriptRenderer::DrawBitmapCell(CScriptState& state, int& x, const CRect& rect,
                                     unsigned int bitmap, int left) {
    const int cw = Bitmap(bitmap).cx;
    const COLORREF back = (state.GetFlags() & SCRIPT_STATE_SELECTION)
                              ? m_colours->GetSelectionColour()
                              : m_colours->GetBackground();
    const COLORREF old = m_dc.SetBkColor(back);
    // The fill comes first and takes the background colour just set, so that the cell above and
    // below the bitmap shows the selection too.
    FillCell(left, rect, cw);
    GetBitmapDrawCache().DrawBitmapCentreVertically(m_dc, bitmap,
                                                    Centred(bitmap, left, rect.top, rect.bottom));
    m_dc.SetBkColor(old);
    x += cw;
}

void CScriptRenderer::draw_MarkerControl(eScriptDrawMode mode, WCHAR, CScriptState& state, int& x,
                                         int, const CRect& rect, int) {
    if (!EditorModes(mode))
        return;
    DrawBitmapCell(state, x, rect, mode == sdmMultiColumnEditor ? 5077 : 5075, x);
}

void CScriptRenderer::draw_ShotLockControl(eScriptDrawMode mode, WCHAR code, CScriptState& state,
                                           int& x, int, const CRect& rect, int) {
    if (!EditorModes(mode))
        return;
    const int cw = calcsize_ShotLockControl(mode, code, state).cx;
    FillCell(x, rect, cw);
    CPen pen;
    pen.CreatePen(PS_SOLID, MappedLineWidth(1), m_colours->GetShotLockColour());
    CPen* old = m_dc.SelectObject(&pen);
    // The line falls from the top right of the cell to its bottom left and then runs back to the
    // left edge of the row. It therefore underlines what has already been drawn on this line.
    m_dc.MoveTo(x + cw - 1, rect.top);
    m_dc.LineTo(x, rect.bottom - 1);
    m_dc.LineTo(rect.left, rect.bottom - 1);
    m_dc.SelectObject(old);
    x += cw;
}

// Takes no width and draws nothing, but its row must exist to keep the later rows of the table in
// step with their codes.
void CScriptRenderer::draw_FileEndMarker(eScriptDrawMode, WCHAR, CScriptState&, int&, int,
                                         const CRect&, int) {}

// Tests for one mode and not for the editors as a group: sdmPromptEditorNoBlockMarkers has to skip
// this control, and so does the multi-column editor.
void CScriptRenderer::draw_BlockMarkerControl(eScriptDrawMode mode, WCHAR, CScriptState& state,
                                              int& x, int, const CRect& rect, int baseLevel) {
    if (mode != sdmPromptEditor)
        return;
    const int cw = Bitmap(5175).cx;
    const bool mirrored = (baseLevel & 1) != 0 && m_unicode->IsBIDIEnabled(1);
    DrawBitmapCell(state, x, rect, 5175, mirrored ? rect.right - x - cw : x);
}

// Both cursor controls are left undrawn and do not move x, so a cursor in the text does not shift
// the words after it.
void CScriptRenderer::draw_InternalCursor(eScriptDrawMode, WCHAR, CScriptState&, int&, int,
                                          const CRect&, int) {}

void CScriptRenderer::draw_InternalCursor2(eScriptDrawMode, WCHAR, CScriptState&, int&, int,
                                           const CRect&, int) {}

// ---- Embedded objects.

void CScriptRenderer::draw_PresenterName(eScriptDrawMode mode, const WCHAR* data,
                                         CScriptState& state, int& x, int y, const CRect& rect) {
    if (mode == sdmMultiColumnEditor)
        DrawPresName_MultiColumnEditor(data, state, x, y, rect);
    else
        DrawPresName_Prompt(data, state, x, y, rect);
    // Comes after the drawing, so the name is shown with the selection flag in force before it,
    // and the presenter's own states apply from there on.
    ApplyPresTableStates(mode, state, data);
}

void CScriptRenderer::DrawPresName_Prompt(const WCHAR* name, CScriptState& state, int& x, int,
                                          const CRect& rect) {
    const COLORREF back = (state.GetFlags() & SCRIPT_STATE_SELECTION)
                              ? m_colours->GetSelectionColour()
                              : m_colours->GetBackground();
    const COLORREF oldBack = m_dc.SetBkColor(back);
    const COLORREF oldText = m_dc.SetTextColor(m_colours->GetText(4));
    const CSize size = RawUnicodeCalcSize(name, -1);
    // The box is 20 wider than the name, 10 on each side, which matches the inset of the text
    // below.
    int right = x + size.cx + 20;
    // A box that would cross the right edge is moved left at full width to end 10 short of it.
    // With an edge of 500, a name of 100 and x at 450, it runs from 370 to 490.
    if (right > rect.right) {
        right = rect.right - 10;
        x = rect.right - (size.cx + 20) - 10;
    }
    CPen pen;
    pen.CreatePen(PS_SOLID, 5, m_colours->GetText(4));
    CBrush brush;
    brush.CreateSolidBrush(back);
    CPen* oldPen = m_dc.SelectObject(&pen);
    CBrush* oldBrush = m_dc.SelectObject(&brush);
    m_dc.RoundRect(x, rect.top, right, rect.bottom, 20, 20);
    m_dc.SelectObject(oldBrush);
    m_dc.SelectObject(oldPen);
    RawUnicodeDrawString(x + 10, rect.top + 10, ETO_CLIPPED,
                         CRect(x + 10, rect.top + 10, x + size.cx + 10, rect.bottom - 10), name,
                         -1);
    m_dc.SetTextColor(oldText);
    m_dc.SetBkColor(oldBack);
    // Set from the right side of the box and not by adding a width, so it holds for a box that was
    // moved as well.
    x = right;
}

void CScriptRenderer::DrawPresName_MultiColumnEditor(const WCHAR* name, CScriptState& state, int& x,
                                                     int, const CRect& rect) {
    const COLORREF back = (state.GetFlags() & SCRIPT_STATE_SELECTION)
                              ? m_colours->GetSelectionColour()
                              : m_colours->GetBackground();
    const COLORREF oldBack = m_dc.SetBkColor(back);
    const COLORREF oldText = m_dc.SetTextColor(m_colours->GetText(4));
    const CSize size = RawUnicodeCalcSize(name, -1);
    // The rounded corners leave parts of the cell outside the box, so the whole cell is filled
    // first. The margin is 4 on each side, and the box is not moved at the right edge.
    FillCell(x, rect, size.cx + 8);
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, m_colours->GetText(4));
    CBrush brush;
    brush.CreateSolidBrush(back);
    CPen* oldPen = m_dc.SelectObject(&pen);
    CBrush* oldBrush = m_dc.SelectObject(&brush);
    m_dc.RoundRect(x, rect.top, x + size.cx + 8, rect.bottom, 8, 8);
    m_dc.SelectObject(oldBrush);
    m_dc.SelectObject(oldPen);
    RawUnicodeDrawString(x + 4, rect.top + 4, ETO_CLIPPED,
                         CRect(x + 4, rect.top + 4, x + size.cx + 4, rect.bottom - 4), name, -1);
    m_dc.SetTextColor(oldText);
    m_dc.SetBkColor(oldBack);
    x += size.cx + 8;
}

// Draws a bitmap followed by the label from the event data. Unselected, the usual colours are
// swapped: the cell takes a text colour and the label the background colour.
void CScriptRenderer::DrawEvent(eScriptDrawMode mode, const WCHAR* data, CScriptState& state,
                                int& x, const CRect& rect, unsigned int bitmap) {
    const CSize size = EventSize(mode, data, bitmap);
    const CRect cell(x, rect.top, x + size.cx, rect.bottom);
    const COLORREF back = (state.GetFlags() & SCRIPT_STATE_SELECTION)
                              ? m_colours->GetSelectionColour()
                              : m_colours->GetText(4);
    const COLORREF oldBack = m_dc.SetBkColor(back);
    const COLORREF oldText = m_dc.SetTextColor(m_colours->GetBackground());
    const std::u16string label = EventLabel(data);
    const int bw = Bitmap(bitmap).cx;
    // The text starts after the bitmap, but the opaque rectangle is the whole cell. This call
    // paints the bitmap's ground as well, so the bitmap has to be drawn after it.
    RawUnicodeDrawString(x + bw, rect.top, kOpaqueClipped, cell, label.c_str(),
                         static_cast<int>(label.size()));
    GetBitmapDrawCache().DrawBitmapCentreVertically(m_dc, bitmap,
                                                    Centred(bitmap, x, rect.top, rect.bottom));
    m_dc.SetTextColor(oldText);
    m_dc.SetBkColor(oldBack);
    x += size.cx;
}

// Shown in every mode. The last case of the choice covers both sdmPromptEditor and
// sdmPromptEditorNoBlockMarkers.
void CScriptRenderer::draw_PowerPointEvent(eScriptDrawMode mode, const WCHAR* data,
                                           CScriptState& state, int& x, int, const CRect& rect) {
    DrawEvent(mode, data, state, x, rect,
              mode == sdmMultiColumnEditor ? 5069u
              : Prompter(mode)             ? 5071u
                                           : 5073u);
}

void CScriptRenderer::draw_TR55StandEvent(eScriptDrawMode mode, const WCHAR* data,
                                          CScriptState& state, int& x, int, const CRect& rect) {
    DrawEvent(mode, data, state, x, rect,
              mode == sdmMultiColumnEditor ? 5063u
              : Prompter(mode)             ? 5067u
                                           : 5065u);
}

void CScriptRenderer::draw_ExtMarkerEvent(eScriptDrawMode mode, const WCHAR*, CScriptState& state,
                                          int& x, int, const CRect& rect) {
    if (!EditorModes(mode))
        return;
    const CSize size = Bitmap(12005);
    const COLORREF back = (state.GetFlags() & SCRIPT_STATE_SELECTION)
                              ? m_colours->GetSelectionColour()
                              : m_colours->GetBackground();
    const COLORREF old = m_dc.SetBkColor(back);
    FillCell(x, rect, size.cx);
    // The bottom passed in is the top plus the bitmap's own height, so the centring offset is 0
    // and the bitmap sits at the top of the cell.
    GetBitmapDrawCache().DrawBitmapCentreVertically(
        m_dc, 12005, Centred(12005, x, rect.top, rect.top + size.cy));
    m_dc.SetBkColor(old);
    x += size.cx;
}

// Leaves x and state as they are, so an embedding that lands here has no effect on the line.
void CScriptRenderer::draw_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&, int&,
                                                int, const CRect&) {}
