#pragma once

// CStandardWireTextDraw shows a wire text in a story viewer: it wraps the paragraphs into
// lines of a pixel width, keeps an index of the lines, converts between pixels and text
// positions, orders each line for display with the system's own bidirectional rules,
// draws lines with their colours, search-hit dashes and the active selection (kept as
// the selected bits of the text's characters) and prints page by page.
//
// The host attaches a text and a device context and calls Initialise; until all three
// are there, wrapping, measuring, drawing and printing do nothing. Lines outside the
// index draw, select and clear nothing; offsets are limited to their line.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/WireTextObject.h"
#include "tavrel/FontDescriptor.h"

class CStandardWireText;
class CSWTParagraph;
class CUniRender;
class CUnicodeManager;

// One wrapped line: its paragraph, the offset of its first character there, its length.
struct __textIndexEntry {
    int paragraph = 0;
    int offset = 0;
    int count = 0;
};

// A position on the screen: a line and an offset in that line's display order (0 is the
// leftmost position).
class KOLVANE_API CSWCursor {
public:
    CSWCursor(int line = 0, int offset = 0) : m_line(line), m_offset(offset) {}
    bool operator==(const CSWCursor&) const = default;
    // By line, then by offset.
    bool operator<(const CSWCursor& other) const {
        return m_line != other.m_line ? m_line < other.m_line : m_offset < other.m_offset;
    }

    int m_line;
    int m_offset;
};

// Orders one line of wire characters for display, in place: indexMap gets, for each
// display position, the character's position in the line, and classes the resolved class
// of each display position. The state gives the base level and the override.
KOLVANE_API void REORDER_ELEMENTS(CArray<_swtChar, _swtChar>& elements, CArray<int, int>& indexMap,
                                  CArray<int, int>& classes, const __mc_direction_state& direction);

class KOLVANE_API CStandardWireTextDraw : public CObject {
    DECLARE_DYNAMIC(CStandardWireTextDraw)
public:
    CStandardWireTextDraw();
    ~CStandardWireTextDraw() override;
    CStandardWireTextDraw(const CStandardWireTextDraw&) = delete;
    CStandardWireTextDraw& operator=(const CStandardWireTextDraw&) = delete;

    // Resets the active selection, copies the colours and the font, makes the plain
    // renderer and the hit pen. A face that is not installed throws the renderer's error.
    void Initialise(const CTextColourTable& colours, const CFontDescriptor& font);
    void SetColourTable(const CTextColourTable& colours);
    int GetFontSize() const;
    // Both remake the plain renderer (once there is one) and drop the state renderer.
    void SetFontSize(int size);
    void SetFontFaceAndSize(CFontDescriptor font);
    int GetFontDescriptor(CFontDescriptor& font) const;

    // The context stays the host's: detaching (and destruction) hands it back undeleted.
    void AttachDC(HDC dc);
    void DetachDC();
    void AttachText(CStandardWireText* text, int left, int right);
    void DetachText();

    // Accepted only when it differs and exceeds both borders and 50.
    void SetNewTextWidth(int width);
    // Keeps the total of width and borders; applied only when the new borders and 50 stay
    // below the present width.
    void SetNewBorderWidths(int left, int right);
    void ForceTextReWrap();

    int GetTextWidth() const { return m_textWidth; }
    int GetLeftBorderWidth() const { return m_leftBorder; }
    int GetRightBorderWidth() const { return m_rightBorder; }
    int GetTotalBorderWidth() const { return m_leftBorder + m_rightBorder; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetTotalHeight() const { return m_totalHeight; }
    int GetTotalLines() const { return static_cast<int>(m_lines.size()); }
    int GetLastLineNo() const { return GetTotalLines() - 1; }
    int GetLinePos(int line) const;
    // Null outside the index.
    __textIndexEntry* GetTextIndex(int line);
    // 0 outside the index.
    int GetEOLOffset(int line) const;
    // Not limited to the lines there are.
    int GetLineFromPos(CPoint point) const;
    // The first line of the paragraph whose range (both ends included) holds the offset;
    // the number of lines when none does.
    int GetLineFromParaAndOffset(int paragraph, int offset) const;
    // As above, with the offset made relative to the line; (0, 0) when no line holds it.
    CSWCursor RestoreCursorPos(int paragraph, int offset) const;

    int GetXPosFromOffset(CSWTParagraph* paragraph, int start, int count);
    int GetRightAlignedXPosFromOffset(CSWTParagraph* paragraph, int lineStart, int offset,
                                      int lineEnd);
    int GetXPosFromCursor(const CSWCursor& cursor);
    int GetOffsetFromPos(CPoint point);

    bool IsRightAlign() const;
    void SetRightAlign(bool on) { m_rightAlignOverride = on; }
    void SpecialSelectionReorder(CArray<_swtChar, _swtChar>& chars);

    // Sets (selection non-zero) or clears the active selection, draws the lines the
    // rectangle touches and fills below the text.
    void DrawTextA(CRect rect, int selection, CSWCursor& from, CSWCursor& to);
    // Prints (or only counts) the lines from line that fit on the page and moves line on;
    // 1 while lines remain.
    int PrintText(int countOnly, int& line, const CRect& page);
    void ClearActiveSelection();
    void ClearAnySelection();
    void ResetActiveSelection();

private:
    using CharArray = CArray<_swtChar, _swtChar>;

    bool IsReady() const;
    bool IsBidiOn() const;
    int BaseLevel() const;
    // The existing part of a line: its paragraph, first character and length.
    CSWTParagraph* LineParagraph(int line, int& start, int& count) const;
    // The line's characters, in display order when bidirectional support is on (map and
    // classes then filled, else emptied).
    void LineChars(int line, CharArray& chars, CArray<int, int>& map,
                   CArray<int, int>& classes) const;
    bool ReorderForDisplay(CharArray& chars, CArray<int, int>& map,
                           CArray<int, int>& classes) const;

    void ActivateState(_swtChar state);
    // Detaches the state renderer; with forget, the renderers of every style go too.
    void DropStateRenderer(bool forget);
    int MeasureRun(const _swtChar* chars, int count);
    // The width of chars[0..count) in runs split where the masked bits change.
    int MeasureRuns(const _swtChar* chars, int count, DWORD mask);
    int LineXPos(const CharArray& display, int offset);

    void FillColour(const CRect& rect, COLORREF colour);
    void DrawLine(int line, const CRect& rect);
    void DrawEmptyLine(int line, const CRect& rect);
    void DrawHitUnderline(int x, int y, int width);

    void SetSelection(const CSWCursor& from, const CSWCursor& to);
    void MarkRange(const CSWCursor& from, const CSWCursor& to, int on);
    void RememberSelection();
    void RestoreSelection();

    std::vector<__textIndexEntry> m_lines;
    CDC m_dc;
    CTextColourTable m_colours;
    CStandardWireText* m_text;
    CFontDescriptor m_font;

    int m_selectionActive;
    CSWCursor m_anchor;
    CSWCursor m_end;
    int m_anchorOffset;
    int m_anchorParagraph;
    int m_endOffset;
    int m_endParagraph;

    bool m_rightAlignOverride;
    int m_textWidth;
    int m_leftBorder;
    int m_rightBorder;
    int m_lineHeight;
    int m_totalHeight;
    CUnicodeManager* m_unicode;
    // One renderer per combination of bold, underline and italic, made when first needed;
    // the state renderer is the one of the active state, attached to the context.
    std::unique_ptr<CUniRender> m_styleRenders[8];
    CUniRender* m_stateRender = nullptr;
    std::unique_ptr<CUniRender> m_plainRender;
    _swtChar m_activeState;
    CPen m_hitPen;
};
