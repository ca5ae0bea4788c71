/*
 * Lays out a CStandardWireText in lines on an attached device context, and draws, prints and
 * selects in it. It needs Initialise, AttachDC and AttachText first, then ForceTextReWrap, which
 * fills the line index that drawing, hit testing and the cursors work from; changes of text, font
 * or width call for another one. Drawing and hit testing fetch a line's characters, put them in
 * display order and cut them into runs of equal formatting, each measured with the renderer for
 * its style. Cursors are a line and an offset in that display order. The selection is held twice,
 * as two cursors here and as a bit in the text's own characters, which is what gets drawn.
 */
#include "kolvane/StandardWireTextDraw.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "kolvane/StandardWireText.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CStandardWireTextDraw, CObject)

namespace {

// The bits that need another font. Colour, inverse and selection change only the context's
// colours, so they do not cost a change of renderer.
constexpr DWORD kStyleBits = swtCharBold | swtCharUnderline | swtCharItalic;
// Runs are measured where bits 16-23 and 29-31 change, and drawn (and a whole line
// measured for its indent) where bits 16-25 and 29-31 do.
constexpr DWORD kMeasureBits = 0x00FF0000 | swtCharSpecialState;
constexpr DWORD kDrawBits = 0x03FF0000 | swtCharSpecialState;
// Text widths below this are not wrapped; widths must exceed the borders by more.
constexpr int kMinimumWidth = 50;
// Text drawn so fills its rectangle with the background colour and is cut off at its edges; no
// separate erasing is needed.
constexpr UINT kOpaqueClipped = ETO_OPAQUE | ETO_CLIPPED;

// Positions are summed in 64 bits and held at the int limits here: 3000000000 becomes 2147483647
// and does not turn negative.
int ClampInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool IsSelected(_swtChar c) {
    return (c & swtCharSelected) != 0;
}

int ColourIndex(_swtChar c) {
    return static_cast<int>((c & swtCharColour) >> swtCharColourShift);
}

// The code units of chars, with the zero the glyph conversion reads up to.
void CodeUnits(const _swtChar* chars, int count, std::vector<WCHAR>& units) {
    // One unit more than count; a count of 0 gives just the closing zero.
    units.resize(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        units[static_cast<size_t>(i)] = static_cast<WCHAR>(chars[i] & swtCharCode);
    units[static_cast<size_t>(count)] = 0;
}

// Where the paragraph's lines may be cut, read once for it when a line is first cut.
class CParagraphClusters {
public:
    explicit CParagraphClusters(const CSWTParagraph* paragraph) : m_paragraph(paragraph) {}
    const CClusterBounds& Get() {
        // The bounds are read once, so the paragraph must not change while this object is in use.
        // A paragraph whose lines need no cut never pays for the reading.
        if (!m_read) {
            const int n = m_paragraph->GetSize();
            std::vector<WCHAR> units(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                units[static_cast<size_t>(i)] =
                    static_cast<WCHAR>(m_paragraph->GetChar(i) & swtCharCode);
            m_bounds.Read(units.data(), n);
            m_read = true;
        }
        return m_bounds;
    }

private:
    const CSWTParagraph* m_paragraph;
    CClusterBounds m_bounds;
    bool m_read = false;
};

} // namespace

// Puts elements into display order in place. indexMap[k] is the logical index of the character
// shown at k, and classes[k] its class. A right-to-left run X Y Z comes out as Z Y X with the map
// 2, 1, 0.
void REORDER_ELEMENTS(CArray<_swtChar, _swtChar>& elements, CArray<int, int>& indexMap,
                      CArray<int, int>& classes, const __mc_direction_state& direction) {
    const int n = static_cast<int>(elements.GetSize());
    indexMap.SetSize(n);
    classes.SetSize(n);
    if (n == 0)
        return;
    // Lines are reordered on every paint and hit test: keep the working space.
    thread_local std::vector<WCHAR> units;
    thread_local std::vector<_swtChar> logical;
    thread_local BidiReordering reordering;
    // The characters are copied because elements is overwritten below while the old order is still
    // being read.
    logical.assign(elements.begin(), elements.end());
    units.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        units[static_cast<size_t>(i)] =
            static_cast<WCHAR>(logical[static_cast<size_t>(i)] & swtCharCode);
    // A negative level is taken as 0, left to right.
    BidiReorder(units.data(), n, reordering, std::max(direction.level, 0), direction.override);
    _swtChar* out = elements.GetData();
    int* map = indexMap.GetData();
    int* types = classes.GetData();
    for (int k = 0; k < n; ++k) {
        const int from = reordering.indexMap[static_cast<size_t>(k)];
        out[k] = logical[static_cast<size_t>(from)];
        map[k] = from;
        types[k] = reordering.classes[static_cast<size_t>(k)];
    }
}

CStandardWireTextDraw::CStandardWireTextDraw()
    : m_text(nullptr), m_selectionActive(0), m_anchorOffset(0), m_anchorParagraph(0),
      m_endOffset(0), m_endParagraph(0), m_rightAlignOverride(false), m_textWidth(1000),
      m_leftBorder(0), m_rightBorder(0), m_lineHeight(0), m_totalHeight(0),
      m_unicode(CUnicodeManager::GetObjectA()), m_activeState(0) {}

CStandardWireTextDraw::~CStandardWireTextDraw() {
    DetachDC();
}

// ---- Settings

void CStandardWireTextDraw::Initialise(const CTextColourTable& colours,
                                       const CFontDescriptor& font) {
    // Forgets the cursors without touching the selected bits in a text.
    ResetActiveSelection();
    m_colours = colours;
    m_font = font;
    // The new renderer is complete before it takes the old one's place, so an exception while it
    // is made leaves the old one in use.
    auto plain = std::make_unique<CUniRender>();
    plain->CreateFromDescriptor(m_font, 0, 0, 0);
    m_plainRender = std::move(plain);
    // The old state renderers were made from the old font.
    DropStateRenderer(true);
    // The pen object holds one handle at a time; the old one goes before the new one is made.
    m_hitPen.DeleteObject();
    m_hitPen.CreatePen(PS_DOT, 2, m_colours.GetHitTextColour());
}

void CStandardWireTextDraw::SetColourTable(const CTextColourTable& colours) {
    m_colours = colours;
}

int CStandardWireTextDraw::GetFontSize() const {
    return m_font.GetSize();
}

void CStandardWireTextDraw::SetFontSize(int size) {
    CFontDescriptor font = m_font;
    font.SetSize(size);
    SetFontFaceAndSize(font);
}

// The style renderers are dropped because they carry the old font. The line index and line height
// still belong to the old font until ForceTextReWrap runs.
void CStandardWireTextDraw::SetFontFaceAndSize(CFontDescriptor font) {
    m_font = font;
    if (m_plainRender)
        m_plainRender->CreateFromDescriptor(m_font, 0, 0, 0);
    DropStateRenderer(true);
}

int CStandardWireTextDraw::GetFontDescriptor(CFontDescriptor& font) const {
    font = m_font;
    return 1;
}

// A context attached earlier is let go first. A null dc leaves none attached, and IsReady then
// fails.
void CStandardWireTextDraw::AttachDC(HDC dc) {
    DetachDC();
    if (dc)
        m_dc.Attach(dc);
}

// The renderer must leave while the context is still attached, since it puts back the font it
// found there. The context itself goes back to the caller undeleted.
void CStandardWireTextDraw::DetachDC() {
    DropStateRenderer(false);
    if (m_dc.GetSafeHdc())
        m_dc.Detach();
}

// The text is pointed to, not owned, and has to outlive the attachment. The line index is not
// rebuilt here.
void CStandardWireTextDraw::AttachText(CStandardWireText* text, int left, int right) {
    m_text = text;
    m_leftBorder = left;
    m_rightBorder = right;
}

void CStandardWireTextDraw::DetachText() {
    m_text = nullptr;
}

// A width that is too small is ignored without notice. With borders of 20 and 30 it must exceed
// 100, so 100 is refused and 101 is taken.
void CStandardWireTextDraw::SetNewTextWidth(int width) {
    if (width != m_textWidth &&
        width > static_cast<long long>(m_leftBorder) + m_rightBorder + kMinimumWidth)
        m_textWidth = width;
}

// Keeps the column and both borders together as wide as before: a column of 600 without borders
// becomes 550 with borders of 20 and 30. Borders that would leave too little room change nothing.
void CStandardWireTextDraw::SetNewBorderWidths(int left, int right) {
    if (left == m_leftBorder && right == m_rightBorder)
        return;
    if (static_cast<long long>(left) + right + kMinimumWidth >= m_textWidth)
        return;
    const long long width =
        static_cast<long long>(m_textWidth) - left - right + m_leftBorder + m_rightBorder;
    // The borders are set first because SetNewTextWidth checks the new width against them.
    m_leftBorder = left;
    m_rightBorder = right;
    SetNewTextWidth(ClampInt(width));
}

bool CStandardWireTextDraw::IsRightAlign() const {
    return m_rightAlignOverride || (m_text && m_text->IsRightAligned());
}

// ---- State

bool CStandardWireTextDraw::IsReady() const {
    // The text comes from AttachText, the context from AttachDC and the plain renderer from
    // Initialise. Wrapping, drawing and printing return at once if one is missing.
    return m_text && m_dc.GetSafeHdc() && m_plainRender;
}

bool CStandardWireTextDraw::IsBidiOn() const {
    return m_unicode && m_unicode->IsBIDIEnabled(1) != 0;
}

// Level 1 is right to left. m_rightAlignOverride has no say here: it moves lines to the right edge
// but leaves the reading direction alone.
int CStandardWireTextDraw::BaseLevel() const {
    return m_text && m_text->IsRightAligned() ? 1 : 0;
}

// Returns false with both lists empty when reordering is off. Callers must then take display
// position k as logical position k and not look into the map.
bool CStandardWireTextDraw::ReorderForDisplay(CharArray& chars, CArray<int, int>& map,
                                              CArray<int, int>& classes) const {
    if (!IsBidiOn()) {
        map.RemoveAll();
        classes.RemoveAll();
        return false;
    }
    __mc_direction_state direction;
    direction.level = BaseLevel();
    REORDER_ELEMENTS(chars, map, classes, direction);
    return true;
}

void CStandardWireTextDraw::SpecialSelectionReorder(CArray<_swtChar, _swtChar>& chars) {
    CArray<int, int> map;
    CArray<int, int> classes;
    ReorderForDisplay(chars, map, classes);
}

// Gives null with zero start and count for a line outside the index or a paragraph that is gone.
CSWTParagraph* CStandardWireTextDraw::LineParagraph(int line, int& start, int& count) const {
    start = 0;
    count = 0;
    if (!m_text || line < 0 || line >= GetTotalLines())
        return nullptr;
    const __textIndexEntry& entry = m_lines[static_cast<size_t>(line)];
    CSWTParagraph* paragraph = m_text->GetParagraph(entry.paragraph);
    if (!paragraph)
        return nullptr;
    // The index may be older than the text: never read past the paragraph.
    const int size = paragraph->GetSize();
    // With an entry of offset 8 and count 5, a paragraph now 10 characters long gives start 8 and
    // count 2.
    start = std::clamp(entry.offset, 0, size);
    count = std::clamp(entry.count, 0, size - start);
    return paragraph;
}

void CStandardWireTextDraw::LineChars(int line, CharArray& chars, CArray<int, int>& map,
                                      CArray<int, int>& classes) const {
    int start = 0;
    int count = 0;
    chars.RemoveAll();
    if (CSWTParagraph* paragraph = LineParagraph(line, start, count))
        paragraph->GetChars(chars, start, count);
    // Called for an empty line as well, so that map and classes do not keep the values of the line
    // before.
    ReorderForDisplay(chars, map, classes);
}

// Without forget the renderers stay in m_styleRenders, ready to be attached again. With it they
// are destroyed, which a change of font needs.
void CStandardWireTextDraw::DropStateRenderer(bool forget) {
    if (m_stateRender)
        m_stateRender->DetachDC();
    // This points at a renderer that m_styleRenders owns, so it is cleared before the owners are
    // reset.
    m_stateRender = nullptr;
    if (forget)
        for (std::unique_ptr<CUniRender>& render : m_styleRenders)
            render.reset();
}

// Makes the context draw in the given state. It has to come before a run is measured or drawn,
// since both use m_stateRender.
void CStandardWireTextDraw::ActivateState(_swtChar state) {
    if (!m_stateRender || ((state ^ m_activeState) & kStyleBits) != 0) {
        // A strongly formatted text changes style at every word: each style's renderer is
        // made once and kept until the font changes.
        const bool bold = (state & swtCharBold) != 0;
        const bool underline = (state & swtCharUnderline) != 0;
        const bool italic = (state & swtCharItalic) != 0;
        // Eight slots, one for each mix of the three styles: bold is 1, underline 2 and italic 4,
        // so bold italic is slot 5.
        std::unique_ptr<CUniRender>& kept =
            m_styleRenders[(bold ? 1 : 0) | (underline ? 2 : 0) | (italic ? 4 : 0)];
        if (!kept) {
            auto render = std::make_unique<CUniRender>();
            render->CreateFromDescriptor(m_font, bold, underline, italic);
            kept = std::move(render);
        }
        // The context's font changes hands: the one going puts back what it found.
        DropStateRenderer(false);
        kept->AttachDC(m_dc);
        m_stateRender = kept.get();
    }
    m_activeState = state;
    const bool inverse = (state & swtCharInverse) != 0;
    const COLORREF textColour = m_colours.GetText(ColourIndex(state));
    // Selection beats inverse for the background. The foreground of inverse text is still the
    // plain background colour, even when it is selected.
    COLORREF background = m_colours.GetBackground();
    if (IsSelected(state))
        background = m_colours.GetSelectionColour();
    else if (inverse)
        background = textColour;
    // Special state 1 brings the URL colour, unless the character is inverse.
    COLORREF foreground = textColour;
    if (inverse)
        foreground = m_colours.GetBackground();
    else if ((state >> swtCharSpecialStateShift) == 1)
        foreground = m_colours.GetURLTextColour();
    m_dc.SetBkColor(background);
    m_dc.SetTextColor(foreground);
}

// ---- Measuring

int CStandardWireTextDraw::MeasureRun(const _swtChar* chars, int count) {
    // The caller must have activated the run's state. The glyphs are measured, not the characters,
    // as the conversion may give fewer of them.
    if (count <= 0)
        return 0;
    std::vector<WCHAR> units;
    CodeUnits(chars, count, units);
    StringW glyphs;
    m_unicode->ConvertToGlyphs(units.data(), count, glyphs);
    return m_stateRender->CalcGlyphStringSize(glyphs, glyphs.GetLength(), 0).cx;
}

// Adds up the widths of the runs, where mask says which bits start a new one. It leaves the state
// of the last run active on the context.
int CStandardWireTextDraw::MeasureRuns(const _swtChar* chars, int count, DWORD mask) {
    if (count <= 0)
        return 0;
    long long width = 0;
    ActivateState(chars[0]);
    int runStart = 0;
    for (int i = 1; i < count; ++i) {
        // m_activeState holds the state of the run's first character, so each character is
        // compared with that one and not with its neighbour.
        if (((chars[i] ^ m_activeState) & mask) == 0)
            continue;
        width += MeasureRun(chars + runStart, i - runStart);
        ActivateState(chars[i]);
        runStart = i;
    }
    // The loop measures a run when the next one begins; the last has no next one and is added
    // here.
    width += MeasureRun(chars + runStart, count - runStart);
    return ClampInt(width);
}

// The x position after count characters from start, in logical order and without the indent of
// right-aligned lines. ForceTextReWrap uses it to see whether a piece fits.
int CStandardWireTextDraw::GetXPosFromOffset(CSWTParagraph* paragraph, int start, int count) {
    if (count <= 0 || !paragraph || !m_dc.GetSafeHdc() || !m_plainRender)
        return m_leftBorder;
    CharArray chars;
    paragraph->GetChars(chars, start, count);
    return ClampInt(static_cast<long long>(m_leftBorder) +
                    MeasureRuns(chars.GetData(), static_cast<int>(chars.GetSize()), kMeasureBits));
}

// The x position in front of the display character at offset. The offset is held to the line, so n
// or more gives the line's end.
int CStandardWireTextDraw::LineXPos(const CharArray& display, int offset) {
    const int n = static_cast<int>(display.GetSize());
    if (n == 0)
        return IsRightAlign() ? m_textWidth : m_leftBorder;
    if (!m_dc.GetSafeHdc() || !m_plainRender)
        return m_leftBorder;
    const _swtChar* chars = display.GetData();
    // A right-aligned line starts where its width leaves off: 420 units in a column of 500 are
    // indented by 80. A line wider than the column starts at the border.
    long long indent = 0;
    if (IsRightAlign())
        indent =
            std::max(0LL, static_cast<long long>(m_textWidth) - MeasureRuns(chars, n, kDrawBits));
    const int k = std::clamp(offset, 0, n);
    long long width = 0;
    int runStart = 0;
    std::vector<WCHAR> units;
    while (runStart < k) {
        ActivateState(chars[runStart]);
        // The run is followed past k up to its real end, because its glyphs are made from all its
        // characters together.
        int runEnd = runStart + 1;
        while (runEnd < n && ((chars[runEnd] ^ m_activeState) & kMeasureBits) == 0)
            ++runEnd;
        if (runEnd <= k) {
            width += MeasureRun(chars + runStart, runEnd - runStart);
        } else {
            // Part of a run: as many of the run's glyphs as its characters up to k make.
            CodeUnits(chars + runStart, runEnd - runStart, units);
            StringW glyphs;
            m_unicode->ConvertToGlyphs(units.data(), runEnd - runStart, glyphs);
            int wanted = k - runStart;
            // Characters have merged into fewer glyphs, so the two counts differ. If five
            // characters make four glyphs and the first three alone make two, the width of two
            // glyphs is taken.
            if (glyphs.GetLength() < runEnd - runStart) {
                CodeUnits(chars + runStart, k - runStart, units);
                StringW head;
                m_unicode->ConvertToGlyphs(units.data(), k - runStart, head);
                wanted = head.GetLength();
            }
            wanted = std::min(wanted, glyphs.GetLength());
            if (wanted > 0)
                width += m_stateRender->CalcGlyphStringSize(glyphs, wanted, 0).cx;
        }
        // If the run went past k this ends the loop, as the part before k is already added.
        runStart = runEnd;
    }
    return ClampInt(m_leftBorder + indent + width);
}

// lineStart and lineEnd are places in the paragraph, while offset counts display positions from
// the start of the line.
int CStandardWireTextDraw::GetRightAlignedXPosFromOffset(CSWTParagraph* paragraph, int lineStart,
                                                         int offset, int lineEnd) {
    CharArray chars;
    if (paragraph && lineEnd > lineStart)
        paragraph->GetChars(chars, lineStart, lineEnd - lineStart);
    CArray<int, int> map;
    CArray<int, int> classes;
    ReorderForDisplay(chars, map, classes);
    return LineXPos(chars, offset);
}

int CStandardWireTextDraw::GetXPosFromCursor(const CSWCursor& cursor) {
    CharArray chars;
    CArray<int, int> map;
    CArray<int, int> classes;
    LineChars(cursor.m_line, chars, map, classes);
    return LineXPos(chars, cursor.m_offset);
}

// Gives the first offset at or to the right of the point, so a point inside a character yields the
// offset after it. Points above or below the text use the first or last line.
int CStandardWireTextDraw::GetOffsetFromPos(CPoint point) {
    if (m_lines.empty())
        return 0;
    const int line = std::clamp(GetLineFromPos(point), 0, GetLastLineNo());
    CharArray chars;
    CArray<int, int> map;
    CArray<int, int> classes;
    LineChars(line, chars, map, classes);
    const int n = static_cast<int>(chars.GetSize());
    // A first guess by proportion saves measuring from the line's start: with no border, x 250 in
    // a column of 500 and 40 characters, it is 20. The loops below then correct it in either
    // direction.
    long long k = 0;
    if (point.x >= m_leftBorder)
        k = (static_cast<long long>(point.x) - m_leftBorder) * n / std::max(m_textWidth, 1);
    k = std::min<long long>(k, n);
    while (k > 0 && LineXPos(chars, static_cast<int>(k)) > point.x)
        --k;
    while (k < n && LineXPos(chars, static_cast<int>(k)) < point.x)
        ++k;
    // The chars are in display order, where a character's two units keep theirs: a point
    // inside one goes past it.
    if (k > 0 && k < n &&
        CUnicodeCharTypes::IsSurrogatePair(static_cast<WCHAR>(chars[k - 1] & swtCharCode),
                                           static_cast<WCHAR>(chars[k] & swtCharCode)))
        ++k;
    return static_cast<int>(k);
}

// ---- Lines

int CStandardWireTextDraw::GetLinePos(int line) const {
    return ClampInt(static_cast<long long>(line) * m_lineHeight);
}

// The pointer leads into m_lines and is good until the next ForceTextReWrap.
__textIndexEntry* CStandardWireTextDraw::GetTextIndex(int line) {
    if (line < 0 || line >= GetTotalLines())
        return nullptr;
    return &m_lines[static_cast<size_t>(line)];
}

// Counted in the paragraph, not in the line: an entry of offset 40 and count 25 ends at 65.
int CStandardWireTextDraw::GetEOLOffset(int line) const {
    if (line < 0 || line >= GetTotalLines())
        return 0;
    const __textIndexEntry& entry = m_lines[static_cast<size_t>(line)];
    return ClampInt(static_cast<long long>(entry.offset) + entry.count);
}

// Before the first wrap the line height is 0, so 1 is used as divisor. The result may lie outside
// the index; GetOffsetFromPos clamps it.
int CStandardWireTextDraw::GetLineFromPos(CPoint point) const {
    return point.y / std::max(m_lineHeight, 1);
}

// Both ends of a line count as inside. At a wrap the earlier line wins: with lines of offset 0,
// count 40 and offset 40, count 25, offset 40 gives the first. The total number of lines means not
// found.
int CStandardWireTextDraw::GetLineFromParaAndOffset(int paragraph, int offset) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const __textIndexEntry& entry = m_lines[i];
        if (entry.paragraph == paragraph && entry.offset <= offset &&
            offset <= static_cast<long long>(entry.offset) + entry.count)
            return static_cast<int>(i);
    }
    return GetTotalLines();
}

// Turns a place in a paragraph into a cursor: offset 52 on a line that begins at 40 is offset 12
// there. A place that no line holds gives the start of the text.
CSWCursor CStandardWireTextDraw::RestoreCursorPos(int paragraph, int offset) const {
    const int line = GetLineFromParaAndOffset(paragraph, offset);
    if (line >= GetTotalLines())
        return CSWCursor(0, 0);
    return CSWCursor(line, offset - m_lines[static_cast<size_t>(line)].offset);
}

void CStandardWireTextDraw::ForceTextReWrap() {
    if (m_textWidth < kMinimumWidth || !IsReady())
        return;
    // The cursors are turned into paragraph places while the old lines are still there; after the
    // clear below that could not be done.
    RememberSelection();
    m_lines.clear();

    // The height and width of a plain "W" set the line height and the estimate of characters per
    // line. The renderer leaves the context again before measuring attaches the style renderers.
    m_plainRender->AttachDC(m_dc);
    const CSize reference = m_plainRender->CalcLogicalStringSize(u"W", 1, 0);
    m_plainRender->DetachDC();
    const int average = std::max(reference.cx, 1);
    m_lineHeight = reference.cy;
    // A column narrower than "W" still takes a character a line.
    const int perLine = std::max(m_textWidth / average, 1);
    const long long columnEnd = static_cast<long long>(m_leftBorder) + m_textWidth;

    for (int p = 0; p < m_text->GetNumberOfParagraphs(); ++p) {
        CSWTParagraph* paragraph = m_text->GetParagraph(p);
        const int n = paragraph->GetSize();
        CParagraphClusters clusters(paragraph);
        int s = 0;
        for (;;) {
            long long guess = perLine;
            long long x = 0;
            bool last = false;
            // Takes whole words until they reach the column's end. If 50 characters run on to a
            // word end at 53 and measure 440 of 500, room for six more is added, and the next
            // round starts from 60.
            do {
                long long e = s + guess;
                // The rest of the paragraph becomes its last line without being measured. An empty
                // paragraph comes here at once and gets a line of count 0.
                if (e >= n) {
                    last = true;
                    break;
                }
                while (e < n && !paragraph->IsCharSpace(static_cast<int>(e)))
                    ++e;
                // The space after the word is measured with it; at the paragraph's end there is
                // none.
                x = GetXPosFromOffset(paragraph, s, static_cast<int>(e - s + (e < n ? 1 : 0)));
                if (x < columnEnd)
                    e += (columnEnd - x) / average;
                guess = e - s + 1;
            } while (x < columnEnd);
            if (last) {
                m_lines.push_back({p, s, n - s});
                break;
            }
            // Break after the last space before the word that did not fit (one a mark
            // follows is a cluster with it).
            long long b = s + guess - 2;
            // b starts on the last character of the word that did not fit and goes back to the
            // space before it. With the word's end at 53 and s at 0, guess is 54 and b starts at
            // 52.
            while (b > s && (!paragraph->IsCharSpace(static_cast<int>(b)) ||
                             !clusters.Get().IsBound(static_cast<int>(b + 1))))
                --b;
            // The space stays at the end of the upper line. If b has come back to s there is no
            // place to break, and the word is cut instead.
            if (b > s) {
                m_lines.push_back({p, s, static_cast<int>(b + 1 - s)});
                s = static_cast<int>(b + 1);
            } else {
                // A word wider than the column is cut, but never inside a cluster: one the
                // cut would part ends the line, or begins the next when it alone fills it.
                int end = clusters.Get().BoundAtOrBefore(s + perLine);
                // A line must take at least one cluster; with end at s the loop would never move
                // on.
                if (end <= s)
                    end = clusters.Get().BoundAfter(s);
                m_lines.push_back({p, s, end - s});
                s = end;
            }
        }
    }
    m_totalHeight = ClampInt(static_cast<long long>(GetTotalLines()) * m_lineHeight);
    // Comes last because it looks the remembered places up in the new lines.
    RestoreSelection();
}

// ---- Drawing

void CStandardWireTextDraw::FillColour(const CRect& rect, COLORREF colour) {
    // An empty string drawn opaque paints the rectangle in the background colour. The old colour
    // is put back because DrawEmptyLine and the end of DrawLine read it from the context.
    const COLORREF before = m_dc.SetBkColor(colour);
    m_dc.ExtTextOut(rect.left, rect.top, kOpaqueClipped, &rect, u"", 0, nullptr);
    m_dc.SetBkColor(before);
}

// With selection set, from and to become the active selection; otherwise the active one is
// cleared.
void CStandardWireTextDraw::DrawTextA(CRect rect, int selection, CSWCursor& from, CSWCursor& to) {
    if (!IsReady())
        return;
    const int height = std::max(m_lineHeight, 1);
    const int first = std::max(rect.top / height, 0);
    const int last = std::min(rect.bottom / height, GetLastLineNo());
    // The selection is changed before the lines are drawn, as they take it from the characters'
    // bits.
    if (selection)
        SetSelection(from, to);
    else
        ClearActiveSelection();
    for (int line = first; line <= last; ++line) {
        const int top = GetLinePos(line);
        DrawLine(line, CRect(rect.left, top, rect.right,
                             ClampInt(static_cast<long long>(top) + m_lineHeight)));
    }
    // Below the last line nothing else would paint over what was there.
    if (m_totalHeight < rect.bottom)
        FillColour(CRect(0, m_totalHeight, rect.right, rect.bottom), m_colours.GetBackground());
}

// Paints the borders, the indent, the runs and the rest of the column in turn, so the band in rect
// is covered without a separate erase. PrintText uses it as well as DrawTextA.
void CStandardWireTextDraw::DrawLine(int line, const CRect& rect) {
    const int columnEnd = ClampInt(static_cast<long long>(m_leftBorder) + m_textWidth);
    const COLORREF background = m_colours.GetBackground();
    if (m_leftBorder != 0 && rect.left < m_leftBorder)
        FillColour(CRect(0, rect.top, m_leftBorder, rect.bottom), background);
    if (m_rightBorder != 0 && rect.right > columnEnd)
        FillColour(CRect(columnEnd, rect.top, rect.right, rect.bottom), background);

    CharArray chars;
    CArray<int, int> map;
    CArray<int, int> classes;
    LineChars(line, chars, map, classes);
    const int n = static_cast<int>(chars.GetSize());
    if (n == 0) {
        DrawEmptyLine(line, rect);
        return;
    }
    const _swtChar* display = chars.GetData();
    long long indent = 0;
    // The same indent as in LineXPos; the two must agree for clicks and cursors to meet the drawn
    // characters.
    if (IsRightAlign())
        indent =
            std::max(0LL, static_cast<long long>(m_textWidth) - MeasureRuns(display, n, kDrawBits));
    ActivateState(display[0]);
    long long x = m_leftBorder + indent;
    // The gap in front of a right-aligned line shows the selection if its first display character
    // is selected.
    if (indent > 0)
        FillColour(CRect(m_leftBorder, rect.top, ClampInt(x), rect.bottom),
                   IsSelected(display[0]) ? m_colours.GetSelectionColour() : background);

    std::vector<WCHAR> units;
    for (int i = 0; i < n;) {
        ActivateState(display[i]);
        int j = i + 1;
        while (j < n && ((display[j] ^ m_activeState) & kDrawBits) == 0)
            ++j;
        CodeUnits(display + i, j - i, units);
        StringW glyphs;
        CArray<int, int> sources;
        m_unicode->ConvertToGlyphs(units.data(), j - i, glyphs, sources);
        // Each glyph carries the class the reordering gave its character.
        CArray<int, int> glyphClasses;
        // A source counts from the start of the run while classes covers the whole line, hence i +
        // source. A glyph without a character in the run gets -1. With reordering off the list
        // stays empty.
        if (!classes.IsEmpty())
            for (int source : sources)
                glyphClasses.Add(source >= 0 && source < j - i ? classes[i + source] : -1);
        const CSize size = m_stateRender->CalcGlyphStringSize(glyphs, glyphs.GetLength(), 0);
        const int left = ClampInt(x);
        // The rectangle stops at the edge of the area being drawn, but x moves on by the full
        // width below.
        const int right = ClampInt(std::min<long long>(x + size.cx, rect.right));
        m_stateRender->DrawGlyphString(left, rect.top, kOpaqueClipped,
                                       CRect(left, rect.top, right, rect.bottom), glyphs,
                                       glyphClasses, glyphs.GetLength(), 0);
        if (m_activeState & swtCharFindHit)
            DrawHitUnderline(left, ClampInt(static_cast<long long>(rect.top) + size.cy - 2),
                             size.cx);
        x += size.cx;
        i = j;
    }

    // The rest of the column; a selection that ends the line runs on to its end.
    if (x < rect.right && x < columnEnd)
        FillColour(CRect(ClampInt(x), rect.top, columnEnd, rect.bottom),
                   IsSelected(display[n - 1]) ? m_dc.GetBkColor() : background);
}

// An empty line has no character to carry the selected bit, so its colour is taken from the text
// around it.
void CStandardWireTextDraw::DrawEmptyLine(int line, const CRect& rect) {
    // Read before anything is filled: it is the background the last activated state left, such as
    // that of the last run on the line above.
    const COLORREF present = m_dc.GetBkColor();
    const COLORREF background = m_colours.GetBackground();
    const __textIndexEntry& entry = m_lines[static_cast<size_t>(line)];
    const bool rightToLeft = IsBidiOn() && m_text->IsRightAligned();
    // On a right-to-left text the colour follows the first display character of the
    // line that comes before; otherwise the character logically before this line.
    auto firstShownSelected = [&](int other) {
        CharArray chars;
        CArray<int, int> map;
        CArray<int, int> classes;
        LineChars(other, chars, map, classes);
        return !chars.IsEmpty() && IsSelected(chars[0]);
    };
    COLORREF colour = background;
    if (entry.offset == 0) {
        // An empty last paragraph keeps the plain background. For others, the nearest earlier
        // paragraph with characters decides.
        if (entry.paragraph < m_text->GetNumberOfParagraphs() - 1) {
            int earlier = entry.paragraph - 1;
            while (earlier >= 0 && m_text->GetParagraph(earlier)->GetSize() == 0)
                --earlier;
            if (earlier < 0) {
                colour = rightToLeft ? present : background;
            } else {
                CSWTParagraph* before = m_text->GetParagraph(earlier);
                if (rightToLeft) {
                    // The line that holds that paragraph's last character, hence the size less
                    // one.
                    const int holder = GetLineFromParaAndOffset(earlier, before->GetSize() - 1);
                    colour =
                        firstShownSelected(holder) ? m_colours.GetSelectionColour() : background;
                } else {
                    colour =
                        IsSelected(before->GetChar(before->GetSize() - 1)) ? present : background;
                }
            }
        }
    } else if (rightToLeft) {
        // An offset above 0 means the paragraph has an earlier line, so line - 1 is part of it.
        colour = firstShownSelected(line - 1) ? m_colours.GetSelectionColour() : background;
    } else {
        CSWTParagraph* paragraph = m_text->GetParagraph(entry.paragraph);
        colour =
            paragraph && IsSelected(paragraph->GetChar(entry.offset - 1)) ? present : background;
    }
    const int columnEnd = ClampInt(static_cast<long long>(m_leftBorder) + m_textWidth);
    FillColour(CRect(m_leftBorder, rect.top, columnEnd, rect.bottom), colour);
}

void CStandardWireTextDraw::DrawHitUnderline(int x, int y, int width) {
    CPen* before = m_dc.SelectObject(&m_hitPen);
    const long long end = static_cast<long long>(x) + width;
    long long d = x;
    // Dashes two units long, one every four. From x 10 with width 9 they run 10 to 12 and 14 to
    // 16; the piece after the loop draws 18 to 19.
    for (; d + 2 <= end; d += 4) {
        m_dc.MoveTo(static_cast<int>(d), y);
        m_dc.LineTo(static_cast<int>(d + 2), y);
    }
    if (d <= end) {
        m_dc.MoveTo(static_cast<int>(d), y);
        m_dc.LineTo(static_cast<int>(end), y);
    }
    // The old pen goes back so that m_hitPen is not left selected in the caller's context, where
    // it could not be deleted.
    if (before)
        m_dc.SelectObject(before);
}

// Prints one page from line on. It returns 1 when the page is full, with line set to the first
// line of the next page, and 0 when the text is done. With countOnly set, line moves the same way
// but nothing is drawn, so pages can be counted beforehand.
int CStandardWireTextDraw::PrintText(int countOnly, int& line, const CRect& page) {
    if (!IsReady())
        return 0;
    const int total = GetTotalLines();
    // Printing starts inside the index.
    const int first = std::clamp(line, 0, total);
    for (int current = first; current < total; ++current) {
        const long long y = static_cast<long long>(current - first) * m_lineHeight + page.top;
        // A line is not split between pages: a page of 1000 with lines of 30 takes 33, as the next
        // would end at 1020.
        if (y + m_lineHeight > page.bottom) {
            line = current;
            return 1;
        }
        if (!countOnly)
            DrawLine(current, CRect(page.left, static_cast<int>(y), page.right,
                                    static_cast<int>(y + m_lineHeight)));
    }
    const long long y = static_cast<long long>(total - first) * m_lineHeight + page.top;
    line = total;
    if (y < page.bottom && !countOnly)
        FillColour(CRect(0, static_cast<int>(y), page.right, page.bottom),
                   m_colours.GetBackground());
    return 0;
}

// ---- Selection

void CStandardWireTextDraw::MarkRange(const CSWCursor& from, const CSWCursor& to, int on) {
    // Sets or clears the selected bit between two cursors. Lines strictly between them are taken
    // whole; the first and last are cut at the cursors' offsets.
    if (!m_text || from.m_line > to.m_line)
        return;
    const bool rightToLeft = IsBidiOn() && m_text->IsRightAligned();
    const int first = std::max(from.m_line, 0);
    const int last = std::min(to.m_line, GetLastLineNo());
    CharArray chars;
    CArray<int, int> map;
    CArray<int, int> classes;
    for (int line = first; line <= last; ++line) {
        int start = 0;
        int n = 0;
        CSWTParagraph* paragraph = LineParagraph(line, start, n);
        if (!paragraph)
            continue;
        int a = 0;
        int b = n;
        if (line == from.m_line || line == to.m_line) {
            if (paragraph->GetSize() == 0)
                continue;
            if (!rightToLeft) {
                if (line == from.m_line)
                    a = from.m_offset;
                if (line == to.m_line)
                    b = to.m_offset;
            } else if (from.m_line == to.m_line) {
                // Within one line the range is the same in both directions, since offsets count
                // display positions.
                a = from.m_offset;
                b = to.m_offset;
            } else if (line == from.m_line) {
                // Right-to-left text runs on towards the left, so the first line is taken from its
                // left end up to the cursor. In a line of 20 with offset 5 that is 0 to 4, where
                // left-to-right text takes 5 to 19. The last line is the mirror of this.
                b = from.m_offset;
            } else {
                a = to.m_offset;
            }
        }
        // Cursors may be older than the lines, so the offsets are held to what the line has.
        a = std::clamp(a, 0, n);
        b = std::clamp(b, 0, n);
        if (a >= b)
            continue;
        paragraph->GetChars(chars, start, n);
        const bool reordered = ReorderForDisplay(chars, map, classes);
        // The range is in display order but the bits are kept in logical order, so each position
        // goes through the map.
        for (int k = a; k < b; ++k)
            paragraph->SetSelected(start + (reordered ? map[k] : k), on);
    }
}

// Changes just the characters that differ from the active selection. Going from 5 to 20 to 8 to 25
// on one line clears 5 to 8 and sets 20 to 25.
void CStandardWireTextDraw::SetSelection(const CSWCursor& from, const CSWCursor& to) {
    if (m_selectionActive && from == m_anchor && to == m_end)
        return;
    CSWCursor setFrom = from;
    CSWCursor setTo = to;
    if (m_selectionActive && IsBidiOn() && m_text && m_text->IsRightAligned() &&
        from.m_line != to.m_line) {
        // On right-to-left lines the parts before and after a cursor change sides, so the old
        // selection is cleared whole and the new one set whole.
        MarkRange(m_anchor, m_end, 0);
    } else if (m_selectionActive) {
        if (m_anchor < from)
            MarkRange(m_anchor, from, 0);
        if (to < m_end)
            MarkRange(to, m_end, 0);
        // Only the part that grew needs setting, when the other cursor stays inside the
        // old selection; a selection moved clear of the old one is set whole.
        const bool fromInside = !(from < m_anchor) && !(m_end < from);
        const bool toInside = !(to < m_anchor) && !(m_end < to);
        if (m_end < to && fromInside)
            setFrom = m_end;
        else if (from < m_anchor && toInside)
            setTo = m_anchor;
    }
    MarkRange(setFrom, setTo, 1);
    // Stored after the marking, which still needs the old cursors.
    m_anchor = from;
    m_end = to;
    m_selectionActive = 1;
}

// Clears by the cursors' lines, so they must belong to the present line index; RestoreSelection
// sees to that after a wrap.
void CStandardWireTextDraw::ClearActiveSelection() {
    if (!m_selectionActive)
        return;
    MarkRange(m_anchor, m_end, 0);
    m_selectionActive = 0;
}

void CStandardWireTextDraw::ClearAnySelection() {
    if (!m_selectionActive)
        return;
    CSWCursor from = m_anchor;
    CSWCursor to = m_end;
    if (const __textIndexEntry* entry = GetTextIndex(from.m_line))
        from.m_line = GetLineFromParaAndOffset(entry->paragraph, 0);
    // The end's line comes from its place in the paragraph, not from an offset in the
    // line taken as one in the paragraph, which finds an earlier line of a wrapped one.
    if (const __textIndexEntry* entry = GetTextIndex(to.m_line)) {
        const int offset = std::clamp(to.m_offset, 0, std::max(entry->count, 0));
        // At a wrap this moves the cursor to the end of the line above: offset 0 on a line that
        // begins at 40 becomes offset 40 on the line before it.
        to = RestoreCursorPos(entry->paragraph, entry->offset + offset);
    }
    MarkRange(from, to, 0);
    m_selectionActive = 0;
}

// Leaves the selected bits in the text as they are; ClearActiveSelection is the one that removes
// them.
void CStandardWireTextDraw::ResetActiveSelection() {
    m_selectionActive = 0;
    m_anchor = CSWCursor();
    m_end = CSWCursor();
    m_anchorOffset = 0;
    m_anchorParagraph = 0;
    m_endOffset = 0;
    m_endParagraph = 0;
}

void CStandardWireTextDraw::RememberSelection() {
    // A cursor outside the index keeps its place: paragraph -1.
    auto remember = [&](const CSWCursor& cursor, int& paragraph, int& offset) {
        paragraph = -1;
        offset = 0;
        if (const __textIndexEntry* entry = GetTextIndex(cursor.m_line)) {
            paragraph = entry->paragraph;
            // The cursor's offset in the line becomes one in the paragraph: 12 on a line that
            // begins at 40 is 52. This holds across a wrap, where line numbers do not.
            offset = ClampInt(static_cast<long long>(entry->offset) + cursor.m_offset);
        }
    };
    if (!m_selectionActive)
        return;
    remember(m_anchor, m_anchorParagraph, m_anchorOffset);
    remember(m_end, m_endParagraph, m_endOffset);
}

// Only the cursors are moved. The characters keep their selected bits through a wrap, so nothing
// is marked again.
void CStandardWireTextDraw::RestoreSelection() {
    if (!m_selectionActive)
        return;
    if (m_anchorParagraph >= 0)
        m_anchor = RestoreCursorPos(m_anchorParagraph, m_anchorOffset);
    if (m_endParagraph >= 0)
        m_end = RestoreCursorPos(m_endParagraph, m_endOffset);
}
