// CMCScriptDraw: simple controls and the complex controls that are not automation events.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kolvane/MCScriptDraw.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "multicolumn/MCSizeSums.h"
#include "tavrel/BitmapDrawCache.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

using namespace mcdraw;
using mcsizes::AddClamped;

namespace {

// Measures and draws the items of a line that are not plain text, such as hard returns, markers,
// cut lines, word breaks, name boxes, camera codes and event icons. Controls of a single code and
// controls that carry a string each have one switch for sizes and one for drawing. Layout asks for
// the sizes, and drawing often uses the same size methods again so that the two agree. The drawing
// methods paint only with a target attached, take the item's look from m_activeFlags, which
// ActivateState sets, and move x on where the control takes up room.
CSize Bitmap(unsigned id) {
    return GetBitmapDrawCache().GetBitmapSize(id, 1);
}

// The fields of control data, split at line feeds; missing ones are empty.
std::u16string Field(const WCHAR* data, int index) {
    // Fields count from 0: in "A" and "B" joined by a line feed, 0 gives "A", 1 gives "B" and 2 is
    // empty. Null data reads as empty text. The result is a string of its own, so callers keep it
    // in a variable while they use its c_str().
    std::u16string s(data != nullptr ? data : u"");
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t lf = s.find(u'\n', start);
        if (lf == std::u16string::npos)
            return {};
        start = lf + 1;
    }
    const size_t end = s.find(u'\n', start);
    return s.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

int Len(const std::u16string& s) {
    return static_cast<int>(s.size());
}

} // namespace

// ---- Dispatch.

void CMCScriptDraw::DrawSimpleControl(int target, WCHAR code, int& x, const CRect& textRect,
                                      const CRect& entryRect, int baseDir, int) {
    // The codes must be the ones CalcSizeSimpleControl knows. A code drawn but not measured, or
    // the reverse, would put the text after it somewhere else than the layout expects.
    switch (code) {
        case 0xF100:
            DrawHardReturn(target, x, textRect, baseDir);
            break;
        case 0xF101:
            DrawMarker(target, x, textRect);
            break;
        case 0xF102:
            DrawShotLock(target, x, textRect, entryRect);
            break;
        case 0xF103:
        case 0xF105:
            DrawHiddenWordBreak(target, code, x, textRect);
            break;
        // The setting hides this code alone; 0xF103 and 0xF105 are always passed on. Hiding shifts
        // no text, because word breaks have no size.
        case 0xF104:
            if (!m_hideWordBreaks)
                DrawHiddenWordBreak(target, code, x, textRect);
            break;
        default:
            break;
    }
}

CSize CMCScriptDraw::CalcSizeSimpleControl(int target, WCHAR code) {
    switch (code) {
        case 0xF100:
            return CalcHardReturnSize(target);
        case 0xF101:
            return CalcMarkerSize(target);
        case 0xF102:
            return CalcShotLockSize(target);
        case 0xF103:
        case 0xF104:
        case 0xF105:
            return CalcHiddenWordSize(target);
        default:
            return CSize(0, 0);
    }
}

void CMCScriptDraw::DrawComplexControl(int target, const WCHAR* string, int& x,
                                       const CRect& textRect, const CRect&, int hit) {
    if (string == nullptr)
        return;
    // The first unit is the code and the data follows it. An empty string has no code to step
    // over, so data stays on its terminator instead of going past it.
    const WCHAR* data = string[0] != 0 ? string + 1 : string;
    switch (string[0]) {
        case 0xF300:
            DrawPresenterName(target, x, data, textRect, hit);
            break;
        case 0xF302:
            DrawShotNumberCode(target, x, data, textRect, hit);
            break;
        case 0xF303:
            DrawPowerPointEvent(target, x, data, textRect, hit);
            break;
        case 0xF304:
            DrawTR55StandEvent(target, x, data, textRect, hit);
            break;
        case 0xF305:
            DrawCapGenEvent(target, x, data, textRect, hit);
            break;
        case 0xF306:
            DrawUserEvent(target, x, data, textRect, hit);
            break;
        case 0xF307:
            DrawVideoClipEvent(target, x, data, textRect, hit);
            break;
        case 0xF308:
            DrawVTREvent(target, x, data, textRect, hit);
            break;
        case 0xF309:
            DrawAudioClipEvent(target, x, data, textRect, hit);
            break;
        case 0xF310:
            DrawDorvGraphicEvent(target, x, data, textRect, hit);
            break;
        case 0xF311:
            DrawMOSTextEvent(target, x, data, textRect, hit);
            break;
        case 0xF320:
            DrawCameraCardCode(target, x, data, textRect, hit);
            break;
        case 0xF322:
            DrawCameraInfoCode(target, x, data, textRect, hit);
            break;
        case 0xF323:
            DrawAutomationTextMarker(target, x, data, textRect, hit);
            break;
        default: // other codes draw nothing
            break;
    }
}

CSize CMCScriptDraw::CalcSizeComplexControl(int target, const WCHAR* string) {
    if (string == nullptr)
        return CSize(0, 0);
    // Splits the string in the same way as DrawComplexControl, so both hand the same data to the
    // methods of a control. Unknown codes measure nothing, just as they draw nothing.
    const WCHAR* data = string[0] != 0 ? string + 1 : string;
    switch (string[0]) {
        case 0xF300:
            return CalcPresenterNameSize(target, data);
        case 0xF302:
            return CalcShotNumberCodeSize(target, data);
        case 0xF303:
            return CalcPowerPointEventSize(target, data);
        case 0xF304:
            return CalcTR55StandEventSize(target, data);
        case 0xF305:
            return CalcCapGenEventSize(target, data);
        case 0xF306:
            return CalcUserEventSize(target, data);
        case 0xF307:
            return CalcVideoClipEventSize(target, data);
        case 0xF308:
            return CalcVTREventSize(target, data);
        case 0xF309:
            return CalcAudioClipEventSize(target, data);
        case 0xF310:
            return CalcDorvGraphicEventSize(target, data);
        case 0xF311:
            return CalcMOSTextEventSize(target, data);
        case 0xF320:
            return CalcCameraCardCodeSize(target, data);
        case 0xF322:
            return CalcCameraInfoCodeSize(target, data);
        case 0xF323:
            return CalcAutomationTextMarkerSize(target, data);
        default:
            return CSize(0, 0);
    }
}

// ---- Simple controls.

CSize CMCScriptDraw::CalcHardReturnSize(int target) {
    // The width is reported as zero, so a hard return adds nothing to the length of a line,
    // although DrawHardReturn paints a mark as wide as the line is high. The height is that of an
    // X in the item's font.
    CUniRender* renderer = ItemRenderer(target);
    if (renderer == nullptr)
        return CSize(0, 0);
    CSize size;
    // A kept size spares a call to the renderer; direct measuring is for a renderer without a
    // table or one SumWidths refuses.
    CharWidths* widths = WidthsFor(renderer);
    if (widths == nullptr || !SumWidths(*renderer, *widths, u"X", 1, size))
        size = renderer->CalcLogicalStringSize(u"X", 1, 0);
    return CSize(0, size.cy);
}

void CMCScriptDraw::DrawHardReturn(int target, int& x, const CRect& textRect, int baseDir) {
    // Other targets, or the setting switched off, leave x where it was.
    if ((target != mcdtEditorLayout && target != mcdtEditor) || !m_drawHardReturnChars ||
        !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const int h = static_cast<int>(CalcHardReturnSize(target).cy);
    // The mark scales with the height h, and the stroke is a tenth of it. Below a height of 10 the
    // division gives 0, which MappedLineWidth raises to one device unit.
    const int w = MappedLineWidth(h / 10);
    const int top = textRect.top;
    Fill(CRect(x, top, x + h, textRect.bottom), SelectedBack(m_activeFlags));
    const COLORREF c = m_activeFlags.IsInverse() ? m_colours.GetBackground()
                                                 : m_colours.GetText(m_activeFlags.GetColour());
    const int y = top + h - h / 3;
    // The arrow is mirrored only when the base direction is odd, meaning right to left, and
    // bidirectional text is enabled.
    const bool rtl = (baseDir & 1) != 0 && m_unicode->IsBIDIEnabled(1);
    CPen stemPen(PS_SOLID, w, c);
    m_target.SelectObject(&stemPen);
    // With h = 20 and w = 2, left to right, the stem starts at x + 16, top + 4, goes down to top +
    // 14 and then left to x + 10, where the arrow head begins; its tip is at x + 4.
    const int stemX = rtl ? x : x + h - 2 * w;
    const POINT stem[3] = {{stemX, top + 2 * w}, {stemX, y}, {x + h / 2, y}};
    m_target.Polyline(stem, 3);
    CPen thin(PS_SOLID, 1, c);
    CBrush brush(c);
    m_target.SelectObject(&thin);
    m_target.SelectObject(&brush);
    const int tip = rtl ? x + h / 2 + 3 * w : x + h / 2 - 3 * w;
    const POINT arrow[3] = {{x + h / 2, y - 3 * w}, {tip, y}, {x + h / 2, y + 3 * w}};
    m_target.Polygon(arrow, 3);
    x += h;
}

// Without the bitmap the marker is zero wide but still as high as a label line, so a line that
// holds nothing else keeps its height.
CSize CMCScriptDraw::CalcMarkerSize(int target) {
    if (SectionFontTarget(target))
        return Bitmap(5077);
    return CSize(0, RawUnicodeCalcSize(target, u"X", 1).cy);
}

void CMCScriptDraw::DrawMarker(int target, int& x, const CRect& textRect) {
    if (PromptTarget(target) || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const int w = static_cast<int>(CalcMarkerSize(target).cx);
    const CRect box(x, textRect.top, x + w, textRect.bottom);
    Fill(box, SelectedBack(m_activeFlags));
    // A zero width means this target shows no bitmap, and x then stays where it is.
    if (w > 0)
        GetBitmapDrawCache().DrawBitmapCentreVertically(m_target, 5077, box);
    x += w;
}

// As wide as an X in the item's own font, not the base font of the labels. Without an active
// renderer the size is empty.
CSize CMCScriptDraw::CalcShotLockSize(int target) {
    CUniRender* renderer = ItemRenderer(target);
    return renderer != nullptr ? renderer->CalcLogicalStringSize(u"X", 1, 0) : CSize(0, 0);
}

// Draws a slanting stroke in the control's own box and a cut line along the bottom of the entry,
// from the entry's left edge up to the control.
void CMCScriptDraw::DrawShotLock(int target, int& x, const CRect& textRect,
                                 const CRect& entryRect) {
    if (target == mcdtCameraCardPrint || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const int w = static_cast<int>(CalcShotLockSize(target).cx);
    const CRect box(x, textRect.top, x + w, textRect.bottom);
    // Fills with the background colour already on the target, so a selected or not prompted item
    // keeps the ground ActivateState chose.
    m_target.ExtTextOut(x, textRect.top, ETO_OPAQUE, &box, u"", 0, nullptr);
    m_target.SelectObject(&m_shotLockPen);
    m_target.MoveTo(x + w, textRect.top + 1);
    m_target.LineTo(x, textRect.bottom - 1);
    // The bottom of a rectangle lies just outside it, so the last row inside is one less.
    const int y = entryRect.bottom - 1;
    if (m_lockedLine || !m_cutLinesDashed) {
        m_target.MoveTo(entryRect.left, y);
        m_target.LineTo(x, y);
    } else {
        // Dashes of 10 with gaps of 5. From 0 to x = 40 they start at 0 and 15, and the last piece
        // runs from 30 to 40. If s has already passed x, as with x = 27 and s = 30, the distance
        // of 3 is taken back from x and the piece runs from 24 to 27.
        int s = entryRect.left;
        for (; s + 10 < x; s += 15) {
            m_target.MoveTo(s, y);
            m_target.LineTo(s + 10, y);
        }
        // The last piece ends at x.
        m_target.MoveTo(x - std::abs(x - s), y);
        m_target.LineTo(x, y);
    }
    x += w;
}

// Word breaks are painted over the text beside them and take no room, so showing or hiding them
// leaves the layout as it is.
CSize CMCScriptDraw::CalcHiddenWordSize(int) {
    return CSize(0, 0);
}

void CMCScriptDraw::DrawHiddenWordBreak(int target, WCHAR code, int& x, const CRect& textRect) {
    if (PromptTarget(target) || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    // The tick stands on the boundary at x: a patch two units wide is cleared around it and a
    // short line drawn at the bottom of the row. x itself is not moved, in keeping with the zero
    // size.
    const int px = x - 1;
    Fill(CRect(px, textRect.bottom - 2, px + 2, textRect.bottom), SelectedBack(m_activeFlags));
    COLORREF c;
    // These two kinds have fixed colours, blue and red, whatever the colour table says; the
    // remaining kind follows the colour of the text.
    if (code == 0xF104)
        c = RGB(0, 0, 255);
    else if (code == 0xF105)
        c = RGB(255, 0, 0);
    else
        c = m_activeFlags.IsInverse() ? m_colours.GetBackground()
                                      : m_colours.GetText(m_activeFlags.GetColour());
    CPen pen(PS_SOLID, 1, c);
    m_target.SelectObject(&pen);
    m_target.MoveTo(px, textRect.bottom - 2);
    m_target.LineTo(px, textRect.bottom);
}

// ---- Presenter name, shot number, camera codes.

CSize CMCScriptDraw::CalcPresenterNameSize(int target, const WCHAR* data) {
    // The additions leave room for the frame and its margins: a name of 60 by 16 gives 80 by 20.
    // Outside the prompter the text then has 68 units between its margins of 6.
    const CSize s = RawUnicodeCalcSize(target, data, -1);
    return CSize(AddClamped(s.cx, 20), AddClamped(s.cy, 4));
}

void CMCScriptDraw::DrawPresenterName(int target, int& x, const WCHAR* data, const CRect& textRect,
                                      int hit) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const CSize size = CalcPresenterNameSize(target, data);
    const int width = static_cast<int>(size.cx);
    // box is the frame around the name, while rest reaches to the right edge of the line. The
    // control claims that whole stretch, which is why x ends at textRect.right.
    CRect box(x, textRect.top, x + width, textRect.bottom);
    const CRect rest(x, textRect.top, textRect.right, textRect.bottom);
    if (PromptTarget(target)) {
        m_target.SetTextColor(m_colours.GetText(4));
        // The order matters: each fill covers part of the one before. The frame comes from a fill
        // in text colour 4 and a smaller one in the background colour, which leaves a border of 4
        // units and the right background colour for the name.
        Fill(rest, m_colours.GetBackground());
        Fill(box, m_colours.GetText(4));
        box = CRect(box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
        Fill(box, m_colours.GetBackground());
        RawUnicodeDrawString(x + 12, textRect.top + 8, kClip,
                             CRect(x + 12, textRect.top + 8, x + width - 12, textRect.bottom - 8),
                             data, -1);
    } else {
        m_target.SetTextColor(m_colours.GetPresenterTextColour());
        // Must come before the frame, which it would otherwise paint over. It also leaves its
        // colour as the background of the name.
        Fill(rest, SelectedBack(m_activeFlags));
        m_target.SelectObject(&m_presenterBoxPen);
        m_target.SelectObject(&m_backgroundBrush);
        m_target.RoundRect(box.left, box.top, box.right, box.bottom, 8, 8);
        // Marks a not prompted or not captioned name by the ground behind its letters alone, since
        // the inside of the frame is painted with m_backgroundBrush. A selected name keeps the
        // selection colour set by the fill.
        if (!m_activeFlags.IsSelected()) {
            if (m_activeFlags.IsNotPrompted())
                m_target.SetBkColor(m_colours.GetNotPromptedColour());
            else if (m_activeFlags.IsNotCaptioned())
                m_target.SetBkColor(m_colours.GetNotCaptionedColour());
        }
        RawUnicodeDrawString(x + 6, textRect.top + 2, kClip,
                             CRect(x + 6, textRect.top + 2, x + width - 6, textRect.bottom - 2),
                             data, -1);
        if (hit)
            DrawHitUnderline(x, textRect.bottom - 2, width);
    }
    x = textRect.right;
}

// The first unit of the data is not shown: of "x12" only "12" is measured, and DrawShotNumberCode
// skips the same unit.
CSize CMCScriptDraw::CalcShotNumberCodeSize(int target, const WCHAR* data) {
    // Empty data has no unit to skip, and stepping over its terminator would read past the end.
    // Measuring no characters is left to RawUnicodeCalcSize.
    if (data == nullptr || data[0] == 0)
        return RawUnicodeCalcSize(target, u"", 0);
    return RawUnicodeCalcSize(target, data + 1, -1);
}

// Starts at the left edge of the text area and not at x, and takes the line up to its right edge.
void CMCScriptDraw::DrawShotNumberCode(int, int& x, const WCHAR* data, const CRect& textRect, int) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const WCHAR* text = data != nullptr && data[0] != 0 ? data + 1 : u"";
    m_target.SetBkColor(SelectedBack(m_activeFlags));
    m_target.SetTextColor(m_colours.GetText(0));
    RawUnicodeDrawString(textRect.left, textRect.top, kClipFill, textRect, text, -1);
    x = textRect.right;
}

// On a print target the second field is measured as it will be drawn. Elsewhere the width is
// reported as 1, since the box is fitted to the line when drawn, and a long label must not make
// the line wider. The height adds 2 for the margin of 1 above and below the label.
CSize CMCScriptDraw::CalcCameraInfoCodeSize(int target, const WCHAR* data) {
    if (PrintTarget(target)) {
        const std::u16string text = Field(data, 1);
        return RawUnicodeCalcSize(target, text.c_str(), Len(text));
    }
    return CSize(1, AddClamped(RawUnicodeCalcSize(target, u"X", 1).cy, 2));
}

void CMCScriptDraw::DrawCameraInfoCode(int target, int& x, const WCHAR* data, const CRect& textRect,
                                       int) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const std::u16string name = Field(data, 0);
    const std::u16string text = Field(data, 1);
    // Print shows the second field alone, without a frame; the clip rectangle is 8 units wider
    // than the measured text.
    if (PrintTarget(target)) {
        const int w = static_cast<int>(RawUnicodeCalcSize(target, text.c_str(), Len(text)).cx);
        RawUnicodeDrawString(
            textRect.left, textRect.top, kClip,
            CRect(textRect.left, textRect.top, textRect.left + w + 8, textRect.bottom),
            text.c_str(), Len(text));
    } else {
        const std::u16string label = name + u": " + text;
        // A label of 100 makes a box of 118. The box is at least as wide as its bitmap but no
        // wider than the line: the lower limit is applied first, so in a narrow line the upper one
        // wins.
        int width = static_cast<int>(RawUnicodeCalcSize(target, label.c_str(), Len(label)).cx) + 18;
        width = std::max(width, static_cast<int>(Bitmap(12044).cx));
        width = std::min(width, static_cast<int>(textRect.right - textRect.left));
        m_target.SetTextColor(m_colours.GetText(0));
        Fill(textRect, SelectedBack(m_activeFlags));
        m_target.SelectObject(&m_cameraFramePen);
        m_target.SelectObject(&m_backgroundBrush);
        m_target.Rectangle(textRect.left, textRect.top, x + width, textRect.bottom);
        RawUnicodeDrawString(
            textRect.left + 5, textRect.top + 1, kClipFill,
            CRect(textRect.left + 5, textRect.top + 1, x + width - 5, textRect.bottom - 1),
            label.c_str(), Len(label));
        // Drawn last, because it lies over the lower left corner of the box. Taking its height
        // from the bottom edge makes it stand on that edge.
        const CSize mark = Bitmap(12044);
        GetBitmapDrawCache().DrawBitmap(
            m_target, 12044, CPoint(textRect.left, textRect.bottom - static_cast<int>(mark.cy)));
    }
    x = textRect.right;
}

CSize CMCScriptDraw::CalcCameraCardCodeSize(int target, const WCHAR* data) {
    if (PrintTarget(target)) {
        // With the fields "1" and "Wide", mcdtPrint shows "1 Wide" and other print targets "Wide".
        // DrawCameraCardCode has to build the same text when it draws without a box.
        const std::u16string label =
            target == mcdtPrint ? Field(data, 0) + u" " + Field(data, 1) : Field(data, 1);
        return RawUnicodeCalcSize(target, label.c_str(), Len(label));
    }
    // Reports 1 as the width because the box is fitted to the line when drawn; the 4 units of
    // height are the margins of 2 above and below the label.
    return CSize(1, AddClamped(RawUnicodeCalcSize(target, u"X", 1).cy, 4));
}

void CMCScriptDraw::DrawCameraCardCode(int target, int& x, const WCHAR* data, const CRect& textRect,
                                       int) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const std::u16string a = Field(data, 0);
    const std::u16string b = Field(data, 1);
    // The box with an icon is used in the editor and on prompters, and for mcdtPrint only when
    // m_cameraCardControls is set. Other cases get plain text.
    const bool boxed = target == mcdtEditorLayout || PromptTarget(target) || target == mcdtEditor ||
                       (target == mcdtPrint && m_cameraCardControls);
    if (boxed) {
        const std::u16string label = a + u": " + b;
        const int icon = static_cast<int>(Bitmap(5003).cx);
        // A label of 100 and an icon of 16 give 136. If x is at the left edge, the label then has
        // 108 units, from 22 after the left edge to 6 before the right. In a narrower line the
        // width is cut and the label clipped.
        int width =
            static_cast<int>(RawUnicodeCalcSize(target, label.c_str(), Len(label)).cx) + 20 + icon;
        width = std::min(width, static_cast<int>(textRect.right - textRect.left));
        const int right = x + width;
        const int left = textRect.left, top = textRect.top, bottom = textRect.bottom;
        m_target.SetTextColor(m_colours.GetText(0));
        Fill(textRect, SelectedBack(m_activeFlags));
        m_target.SelectObject(&m_cameraFramePen);
        m_target.SelectObject(&m_backgroundBrush);
        // The frame begins 16 units in, which leaves room for the block that carries the icon.
        // Frame, label, block and icon are drawn in that order, after the fill that clears the
        // whole area.
        m_target.Rectangle(left + 16, top, right, bottom);
        RawUnicodeDrawString(left + 22, top + 2, kClipFill,
                             CRect(left + 22, top + 2, right - 6, bottom - 2), label.c_str(),
                             Len(label));
        const CRect block(left, top, left + 16, bottom);
        m_target.FillRect(&block, &m_textBrush);
        GetBitmapDrawCache().DrawBitmapCentreVertically(m_target, 5003, block);
    } else {
        // The width is measured from the same text the size method uses for print, so the clip
        // rectangle fits the label exactly.
        const std::u16string label = target == mcdtPrint ? a + u" " + b : b;
        const int w = static_cast<int>(RawUnicodeCalcSize(target, label.c_str(), Len(label)).cx);
        RawUnicodeDrawString(textRect.left, textRect.top, kClip,
                             CRect(textRect.left, textRect.top, textRect.left + w, textRect.bottom),
                             label.c_str(), Len(label));
    }
    x = textRect.right;
}

// ---- Automation text marker.

namespace {
// The kinds are codes of event controls from DrawComplexControl. Zero stands for no picture, and
// the marker then shows its character alone.
unsigned MarkerBitmap(WCHAR kind) {
    switch (kind) {
        case 0xF303:
            return 5071;
        case 0xF305:
            return 12050;
        case 0xF306:
            return 12049;
        case 0xF307:
            return 12048;
        case 0xF308:
            return 12047;
        case 0xF309:
            return 12056;
        case 0xF310:
            return 12059;
        case 0xF311:
            return 12060;
        default:
            return 0;
    }
}

// The marker's last three units: kind, a character, the shown character; fewer leave the
// marker without them.
bool MarkerTail(const WCHAR* data, WCHAR& kind, WCHAR& shown) {
    // The units are counted from the end, so anything before them is ignored: with 5 units, kind
    // is unit 2 and shown is unit 4, and unit 3 is not used. On false neither output is written.
    size_t length = 0;
    if (data != nullptr)
        while (data[length] != 0)
            ++length;
    if (length < 3)
        return false;
    kind = data[length - 3];
    shown = data[length - 1];
    return true;
}
} // namespace

CSize CMCScriptDraw::CalcAutomationTextMarkerSize(int target, const WCHAR* data) {
    WCHAR kind = 0, shown = 0;
    // The marker exists on prompters only; elsewhere it has no size, and DrawAutomationTextMarker
    // makes the same test before it draws.
    if (!PromptTarget(target) || !MarkerTail(data, kind, shown))
        return CSize(0, 0);
    // shown is a single character with no terminator behind it, so the length of 1 must be given;
    // -1 would read on past it.
    return RawUnicodeCalcSize(target, &shown, 1);
}

void CMCScriptDraw::DrawAutomationTextMarker(int target, int& x, const WCHAR* data,
                                             const CRect& textRect, int) {
    WCHAR kind = 0, shown = 0;
    if (!PromptTarget(target) || !HasTarget() || !MarkerTail(data, kind, shown))
        return;
    SavedDC saved(m_target, m_output);
    const int w = static_cast<int>(CalcAutomationTextMarkerSize(target, data).cx);
    const CRect box(x, textRect.top, x + w, textRect.bottom);
    // The colours are exchanged compared with normal text, so the character stands out on a ground
    // of text colour 1.
    m_target.SetBkColor(m_colours.GetText(1));
    m_target.SetTextColor(m_colours.GetBackground());
    RawUnicodeDrawString(x, textRect.top, kClipFill, box, &shown, 1);
    // Drawn after the character, at the upper left corner of the same box; in the other order the
    // text's fill would cover it. The bitmap adds nothing to the width, which is that of the
    // character.
    if (const unsigned bitmap = MarkerBitmap(kind); bitmap != 0)
        GetBitmapDrawCache().DrawBitmap(m_target, bitmap, CPoint(box.left, box.top));
    x += w;
}

// ---- Robotic-stand and slide events.

namespace {
// Size and drawing methods both ask here, so the room reserved is that of the picture drawn.
// Prompters have a picture of their own.
unsigned StandIcon(int target) {
    return PromptTarget(target) ? 5067 : 5063;
}
unsigned SlidesIcon(int target) {
    return PromptTarget(target) ? 5071 : 5069;
}
} // namespace

// Icon and comment stand side by side, so the widths add up and the larger height counts: an icon
// of 16 by 16 and a comment of 40 by 20 give 56 by 20. Without a comment the icon's width remains.
CSize CMCScriptDraw::CalcIconEventSize(int target, const StringW& comment, unsigned icon) {
    const CSize picture = Bitmap(icon);
    const CSize text = RawUnicodeCalcSize(target, comment, comment.GetLength());
    return CSize(AddClamped(picture.cx, text.cx), std::max(picture.cy, text.cy));
}

// Shared by the stand and slide events, which differ only in where the comment comes from and in
// the icon. Without a target x is not moved.
void CMCScriptDraw::DrawIconEvent(int target, int& x, const StringW& comment, unsigned icon,
                                  const CRect& textRect) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    const CSize size = CalcIconEventSize(target, comment, icon);
    const int iw = static_cast<int>(Bitmap(icon).cx);
    const CRect box(x, textRect.top, x + static_cast<int>(size.cx), textRect.bottom);
    // Ground and letters are the reverse of normal text, text colour 4 behind and the background
    // colour in front; a selection changes only the ground.
    m_target.SetBkColor(m_activeFlags.IsSelected() ? m_colours.GetSelectionColour()
                                                   : m_colours.GetText(4));
    m_target.SetTextColor(m_colours.GetBackground());
    // The text starts behind the icon, but the box takes in the icon's place too, so the ground
    // reaches under the picture. The icon therefore has to be drawn after the text.
    RawUnicodeDrawString(x + iw, textRect.top, kClipFill, box, comment, comment.GetLength());
    GetBitmapDrawCache().DrawBitmapCentreVertically(
        m_target, icon, CRect(x, textRect.top, x + iw, textRect.bottom));
    x += static_cast<int>(size.cx);
}

// For callers that hold a parsed event already; the version taking raw data parses it first and
// ends up here.
CSize CMCScriptDraw::CalcTR55StandEventSize(int target, CTR55TextEvent& event) {
    return CalcIconEventSize(target, event.GetComment(), StandIcon(target));
}

// The event lives only for this call, so the data is parsed again each time the control is
// measured. Null data is parsed as empty text.
CSize CMCScriptDraw::CalcTR55StandEventSize(int target, const WCHAR* data) {
    CTR55TextEvent event;
    event.SetData(data != nullptr ? data : u"");
    return CalcTR55StandEventSize(target, event);
}

// Has no check for a target, since DrawIconEvent makes it. The hit argument has no name because
// stand events show no search hit.
void CMCScriptDraw::DrawTR55StandEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                       int) {
    CTR55TextEvent event;
    event.SetData(data != nullptr ? data : u"");
    DrawIconEvent(target, x, event.GetComment(), StandIcon(target), textRect);
}

CSize CMCScriptDraw::CalcPowerPointEventSize(int target, CPowerPointTextEvent& event) {
    return CalcIconEventSize(target, event.GetComment(), SlidesIcon(target));
}

// Follows the same path as a stand event: parse into a temporary event, then measure its comment
// beside the slide icon.
CSize CMCScriptDraw::CalcPowerPointEventSize(int target, const WCHAR* data) {
    CPowerPointTextEvent event;
    event.SetData(data != nullptr ? data : u"");
    return CalcPowerPointEventSize(target, event);
}

// Takes comment and icon from the same sources as the size method, so what is drawn fills the room
// that was measured.
void CMCScriptDraw::DrawPowerPointEvent(int target, int& x, const WCHAR* data,
                                        const CRect& textRect, int) {
    CPowerPointTextEvent event;
    event.SetData(data != nullptr ? data : u"");
    DrawIconEvent(target, x, event.GetComment(), SlidesIcon(target), textRect);
}

// ---- Dashed lines.

void CMCScriptDraw::DashedLine(int from, int to, int y, int dash, int step, bool, bool lastPiece) {
    // From 0 to 40 with a dash of 10 and a step of 15, whole dashes start at 0 and 15. The
    // comparison is strict, so the dash from 30 that would end exactly at 40 is left to the last
    // piece. The step must be above zero, or the loop would not end.
    int s = from;
    for (; s + dash < to; s += step) {
        m_target.MoveTo(s, y);
        m_target.LineTo(s + dash, y);
    }
    // The rest is drawn only on request and only if s is still before the end: with an end of 27,
    // s stands at 30 and nothing is added, unlike in DrawShotLock, which always closes its line at
    // x.
    if (lastPiece && s < to) {
        m_target.MoveTo(s, y);
        m_target.LineTo(to, y);
    }
}
