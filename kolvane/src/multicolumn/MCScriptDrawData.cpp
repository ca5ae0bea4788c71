// CMCScriptDraw: data strings (the items of one line): ordering, runs, boxes, measuring.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/ScriptBidiOrder.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "multicolumn/MCSizeSums.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

using namespace mcdraw;
using mcsizes::AddClamped;

namespace {

// DrawDataString compares this with the code of a line's last item: an unboxed final control with
// this code closes an open box as BeforeFinalHardReturn, while another unboxed item closes it as
// Middle.
constexpr WCHAR kHardReturn = 0xF100;

// The longest line whose ordered measure a state keeps, and the most units it keeps.
constexpr int kOrderedKeptLength = 1024;
// Counts UTF-16 units of the kept keys, and a key has four units more than its line. A line of
// 1024 characters costs 1028 units, so 255 lines of the greatest length fit into the 262144 before
// MeasureItems empties the table.
constexpr size_t kOrderedKeptUnits = size_t{1} << 18;

// Initial-exec: a counter asked on every measure, without a call to find it.
__attribute__((tls_model("initial-exec"))) constinit thread_local long long t_itemsMeasured = 0;

// The characters of a run and the class of each, with its display position.
struct Run {
    std::u16string text;
    // Grows in step with text, one entry for each character, so that a source index returned by
    // ConvertToGlyphs can be used in both. The values come from the levels that ReorderElements
    // fills in.
    std::vector<int> types;
    bool Empty() const { return text.empty(); }
    void Clear() {
        text.clear();
        types.clear();
    }
};

// How a highlight box closes.
enum class BoxClose { Middle, EndOfLine, BeforeFinalControl, BeforeFinalHardReturn };

} // namespace

// ---- Ordering.

void CMCScriptDraw::ReorderElements(Items& items, CArray<int, int>& map, __mc_direction_state& dir,
                                    int baseDir, CArray<int, int>& levels, int, int) {
    const int n = static_cast<int>(items.GetSize());
    if (m_unicode->IsBIDIEnabled(1)) {
        ResolveBidiOrder(items, map, dir, levels, baseDir);
        // The result is taken only when both arrays hold one entry for each item, because callers
        // read levels[i] for every i up to the item count. Otherwise the arrays are rebuilt below.
        if (map.GetSize() == n && levels.GetSize() == n)
            return;
    }
    // Without a usable ordering the items keep their places: three items give the map 0, 1, 2 and
    // the levels 0, 0, 0. With bidi switched off, dir is left as the caller passed it.
    map.SetSize(n);
    levels.SetSize(n);
    for (int i = 0; i < n; ++i) {
        map[i] = i;
        levels[i] = 0;
    }
}

// For callers that need only the reordered items and the new direction state, such as
// CalcDataStringSize. The map and the levels are worked out all the same and dropped.
void CMCScriptDraw::ReorderElements(Items& items, __mc_direction_state& dir, int baseDir, int a,
                                    int b) {
    CArray<int, int> map, levels;
    ReorderElements(items, map, dir, baseDir, levels, a, b);
}

void CMCScriptDraw::ReorderElements(Items& items, __mc_direction_state& dir, int baseDir,
                                    CArray<int, int>& levels, int a, int b) {
    CArray<int, int> map;
    ReorderElements(items, map, dir, baseDir, levels, a, b);
}

void CMCScriptDraw::ReorderElements(Items& items, CArray<int, int>& map, __mc_direction_state& dir,
                                    int baseDir, int a, int b) {
    CArray<int, int> levels;
    ReorderElements(items, map, dir, baseDir, levels, a, b);
}

// ---- Runs.

bool CMCScriptDraw::JoinsRun(const __mc_item_flags& flags, int section,
                             bool underlineSelect) const {
    // The exclusive or leaves just the bits in which the item differs from the active state, so
    // zero means the item can be drawn with the state as it is.
    DWORD diff = flags.value ^ m_activeFlags.value;
    // When selection is shown by an underline, a change of selection alone need not end a run.
    // DrawDataString then changes the colours and draws the bar separately.
    if (underlineSelect)
        diff &= ~MC_ITEM_SELECTED;
    if (diff == 0)
        return true;
    // From here on a difference in the locale bits alone can still join. Looking up the locales
    // needs a text and a valid section number, so the run ends if either is absent.
    if ((diff & ~MC_ITEM_LOCALE_MASK) != 0 || m_text == nullptr || section < 0 ||
        section >= m_text->GetSectionCount())
        return false;
    const CMCSection* owner = m_text->GetSection(section);
    const int a = flags.GetLocaleIndex();
    const int b = m_activeFlags.GetLocaleIndex();
    // Indexes from a stored script may lie past the table: the run ends there.
    if (a >= owner->GetLocaleCount() || b >= owner->GetLocaleCount())
        return false;
    // The low ten bits of a Windows language id are the primary language and the rest the
    // sublanguage. Two different ids with the same primary language join: 0x0409 and 0x0809 both
    // give 0x009, so a change from US to British English does not cut the run.
    const WORD la = owner->TranslateLocale(a);
    const WORD lb = owner->TranslateLocale(b);
    return la != lb && (la & 0x3FF) == (lb & 0x3FF);
}

// ---- Drawing.

void CMCScriptDraw::DrawDataString(int target, int x, const CRect& textRect, const CRect& entryRect,
                                   Items& items, int section, __mc_direction_state& dir,
                                   int baseDir, int& lineEndsBoxed, int& nextLineStartsBoxed,
                                   int lineSpacing, int commonBoxWidth, int spaced) {
    // The software prompt has no boxes that go on from line to line, so lineEndsBoxed is left
    // untouched on this path. The zero asks for no padding items.
    if (target == mcdtSoftwarePrompt) {
        DrawDataString_SoftwarePrompt(x, textRect, entryRect, items, section, dir, baseDir, 0);
        return;
    }
    if (items.IsEmpty() || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    CArray<int, int> map, levels;
    // The items themselves are put into display order here, so from this point items[0] is the
    // leftmost one and levels[i] belongs to items[i]. Reading the first flags before this call
    // could give the state and fill colour of the wrong item.
    ReorderElements(items, map, dir, baseDir, levels, 0, 0);
    const int n = static_cast<int>(items.GetSize());
    __mc_item_flags first = items[0].GetFlags();
    if (!ActivateState(target, first, section))
        return;
    // A line that is indented or aligned leaves a gap on its left. It takes the colour of the
    // first displayed item when that is selected, so the selection reaches the edge.
    if (x > textRect.left)
        Fill(CRect(textRect.left, textRect.top, x, textRect.bottom),
             first.IsSelected() ? m_target.GetBkColor() : m_colours.GetBackground());

    // lineEndsBoxed carries a value in both directions: on entry it tells whether the line above
    // ended in a box, on return whether this one does. The old value must be saved before the
    // reset, since closeBox needs it to decide about the top edge.
    const int previousEnded = lineEndsBoxed;
    lineEndsBoxed = 0;
    const bool underlineSelect = m_unicode->IsUnderlineSelectEnabled() != 0;
    const bool barTarget =
        target == mcdtCameraCardPrint || target == mcdtEditor || target == mcdtPrint;
    bool inBox = false;
    int boxLeft = 0;
    Run run;
    // Both are -1 until known. selStart is set at the first selected item and selEnd at the first
    // unselected item after it, and neither is changed again, so a line gets one bar at most.
    int selStart = -1;
    int selEnd = -1;
    bool barDrawn = false;

    // Measures the text that is collected but not yet drawn. x stands at the start of that text,
    // so x + runWidth() is where the next item will begin.
    auto runWidth = [&]() {
        if (run.Empty() || !m_output)
            return 0;
        return static_cast<int>(
            m_output
                ->CalcLogicalStringSize(run.text.c_str(), static_cast<int>(run.text.size()), spaced)
                .cx);
    };
    // While the selection is still open the bar waits for a later run, except at the end of the
    // line, where it is drawn up to 2 units short of the entry's right edge. The background colour
    // is read before the fill and set again after it, so the text that follows keeps its own
    // colour.
    auto drawBar = [&](bool lineEnd) {
        if (!underlineSelect || !barTarget || selStart < 0 || barDrawn)
            return;
        if (selEnd < 0 && !lineEnd)
            return;
        const int end = selEnd >= 0 ? selEnd : entryRect.right - 2;
        const COLORREF back = m_target.GetBkColor();
        Fill(CRect(selStart, textRect.bottom - 2, end, textRect.bottom),
             m_colours.GetSelectionColour());
        m_target.SetBkColor(back);
        barDrawn = true;
    };
    // Draws the collected text in the active state and moves x past it. It therefore has to be
    // called before ActivateState changes the state and before x is used to place a box or a
    // control.
    auto endRun = [&](bool last) {
        // A line that ends in a control has no text left at its end, so a selection bar still
        // waiting is drawn here.
        if (run.Empty()) {
            if (last)
                drawBar(true);
            return;
        }
        StringW glyphs;
        CArray<int, int> sources;
        m_unicode->ConvertToGlyphs(run.text.c_str(), static_cast<int>(run.text.size()), glyphs,
                                   sources);
        // Glyphs and characters need not correspond one to one, so each glyph takes the class of
        // the character it came from. A glyph whose source lies outside the run gets -1.
        CArray<int, int> classes;
        for (INT_PTR g = 0; g < sources.GetSize(); ++g) {
            const int s = sources[g];
            classes.Add(s >= 0 && s < static_cast<int>(run.types.size()) ? run.types[s] : -1);
        }
        // The sum of the kept character widths is tried first. The renderer measures the whole
        // glyph string only when there are no widths for it or SumWidths declines.
        CSize size;
        CharWidths* widths = WidthsFor(m_output.get());
        if (widths == nullptr || !SumWidths(*m_output, *widths, glyphs, glyphs.GetLength(), size))
            size = m_output->CalcGlyphStringSize(glyphs, -1, spaced);
        const int w = static_cast<int>(size.cx) + (last ? kEndAllowance : 0);
        if (target == mcdtPromptOutput) {
            const CRect clip(x, textRect.top, std::min(x + w, static_cast<int>(entryRect.right)),
                             textRect.bottom);
            // The same glyphs are drawn three times: at 0 with the background filled, then at 2
            // and at 1 units to the right in transparent mode. The one at 1 comes last and so lies
            // on top, with the other two showing at its edges. Filling in a later pass would wipe
            // out the earlier ones.
            const struct {
                int pass;
                int dx;
                UINT options;
            } passes[] = {{0, 0, kClipFill}, {2, 2, kClip}, {1, 1, kClip}};
            for (const auto& p : passes) {
                ActivatePromptColour(m_activeFlags, p.pass);
                if (p.options == kClip)
                    m_target.SetBkMode(TRANSPARENT);
                // Each pass gets its own copy of the classes, so nothing a drawing call does to
                // its array reaches the next pass.
                CArray<int, int> copy;
                copy.Copy(classes);
                m_output->DrawGlyphString(x + p.dx, textRect.top, p.options, clip, glyphs, copy, -1,
                                          spaced);
            }
        } else {
            CRect clip(x, textRect.top, entryRect.right - 2, textRect.bottom);
            // Only the clipping area grows upwards, by 8 units. The text still starts at
            // textRect.top, so taller marks can reach into the space between spaced lines.
            if (lineSpacing > 1 && m_unicode->ExtraLineHeight())
                clip.top -= 8;
            m_output->DrawGlyphString(x, textRect.top, kClipFill, clip, glyphs, classes, -1,
                                      spaced);
            drawBar(last);
            // The underline of a search hit starts 2 units above the bottom of the text and that
            // of a spelling error 1 unit above it, so an item with both flags shows both.
            if (target == mcdtEditor) {
                const int h = static_cast<int>(size.cy);
                if (m_activeFlags.IsSearchHit() && m_showSearchHits)
                    DrawHitUnderline(x, textRect.top + h - 2, w);
                if (m_activeFlags.IsSpellingError() && m_showSpellingErrors)
                    DrawSpellingErrorUnderline(x, textRect.top + h - 1, w);
            }
        }
        x += w;
        run.Clear();
    };
    // With a common width all boxes get the same size whatever their text. For boxLeft 12 and
    // commonBoxWidth 100 the right edge passed on is 104; DrawBox adds 4 and leaves x at 108.
    // Without one, the box ends where the text has brought x.
    auto closeBox = [&](BoxClose how) {
        const int right = commonBoxWidth > 0 ? boxLeft + commonBoxWidth - 8 : x;
        const CRect box(boxLeft, textRect.top, right, textRect.bottom);
        // A box opens 2 units right of x, so this equality means that it opened at the very start
        // of the line. Only such a box can continue one from the line above, and then its top edge
        // is left out.
        const bool beginsLine = boxLeft == textRect.left + 2;
        const int starts = beginsLine ? !previousEnded : 1;
        int ends = 1;
        // The bottom edge is left out when the box reaches the end of the line and the next line
        // starts boxed. Before a final hard return this holds only if the box also began the line,
        // so that it fills the whole line.
        if (how == BoxClose::EndOfLine || how == BoxClose::BeforeFinalControl ||
            (how == BoxClose::BeforeFinalHardReturn && beginsLine))
            ends = !nextLineStartsBoxed;
        if (how != BoxClose::Middle)
            lineEndsBoxed = 1;
        DrawBox(1, box, target, x, starts, ends, lineSpacing);
        inBox = false;
    };

    // The loop goes one step past the last item. That extra step draws the remaining text with the
    // end allowance and closes a box that is still open.
    for (int i = 0; i <= n; ++i) {
        if (i == n) {
            endRun(true);
            if (inBox)
                closeBox(BoxClose::EndOfLine);
            break;
        }
        const CMCItem& item = items[i];
        __mc_item_flags flags = item.GetFlags();
        const bool last = i == n - 1;
        const bool control = item.IsControl() || item.IsString();
        // The text before the box must be drawn first, in its own state and at the old x. The box
        // then takes 4 units on the left: its side lies 2 units in and the text starts 2 units
        // after that.
        if (!inBox && flags.IsBoxed()) {
            endRun(false);
            boxLeft = x + 2;
            x += 4;
            inBox = true;
        } else if (inBox && !flags.IsBoxed()) {
            // When the last item is a control outside the box, a hard return still counts as the
            // end of the line for the box, so lineEndsBoxed is set and the box may run on into the
            // next line. Other items close the box as one inside the line.
            endRun(false);
            closeBox(last && control && item.GetCode() == kHardReturn
                         ? BoxClose::BeforeFinalHardReturn
                         : BoxClose::Middle);
        } else if (inBox && last && control) {
            // A boxed control at the end of the line is drawn outside the box: the box closes in
            // front of it, yet counts as reaching the end of the line.
            endRun(false);
            closeBox(BoxClose::BeforeFinalControl);
        }
        // The selection ends where this unselected item begins, behind the text still waiting.
        // This has to be set before the endRun calls below, because drawBar does nothing while the
        // end is unknown.
        if (selStart >= 0 && selEnd < 0 && !flags.IsSelected())
            selEnd = x + runWidth();
        if (control) {
            // The waiting text belongs to the state before the control, so it is drawn before the
            // control's flags are activated. If the activation fails, the rest of the line stays
            // undrawn.
            endRun(false);
            if (!ActivateState(target, flags, section))
                return;
            if (underlineSelect && flags.IsSelected() && selStart < 0)
                selStart = x;
            const int hit = target == mcdtEditor && flags.IsSearchHit() && m_showSearchHits ? 1 : 0;
            if (item.IsString())
                DrawComplexControl(target, item.GetString(), x, textRect, entryRect, hit);
            else
                DrawSimpleControl(target, item.GetCode(), x, textRect, entryRect, baseDir, hit);
            continue;
        }
        if (!JoinsRun(flags, section, underlineSelect)) {
            endRun(false);
            if (!ActivateState(target, flags, section))
                return;
        } else if (underlineSelect && flags.IsSelected() != m_activeFlags.IsSelected()) {
            // The run goes on; the colours follow the item.
            if (!ActivateState(target, flags, section))
                return;
        }
        // The selection can begin inside a run that is still being collected. With x at 50 and
        // waiting text 30 wide, the bar starts at 80.
        if (underlineSelect && flags.IsSelected() && selStart < 0)
            selStart = x + runWidth();
        // An item with code 0 adds no text. Its level is skipped too, which keeps text and types
        // the same length, while i still counts it because levels has an entry for each item.
        if (item.GetCode() != 0) {
            run.text += item.GetCode();
            run.types.push_back(levels[i]);
        }
    }

    // The rest of the line is painted so that nothing of an earlier drawing stays. A selected last
    // item extends its colour to the right, and 2 units at the entry's edge are left alone, as
    // with the clipping of the text.
    if (x < textRect.right) {
        if (target == mcdtPromptOutput) {
            Fill(CRect(x, textRect.top, textRect.right, textRect.bottom),
                 m_colours.GetBackground());
        } else {
            const bool selected = items[n - 1].GetFlags().IsSelected();
            Fill(CRect(x, textRect.top, entryRect.right - 2, textRect.bottom),
                 selected ? m_target.GetBkColor() : m_colours.GetBackground());
        }
    }
}

// Walks the items like DrawDataString but without boxes, selection bars or underlines, and can pad
// a short line. Padding is appended to the caller's own array and stays there after the call.
void CMCScriptDraw::DrawDataString_SoftwarePrompt(int x, const CRect& textRect,
                                                  const CRect& entryRect, Items& items, int section,
                                                  __mc_direction_state& dir, int baseDir,
                                                  int minimumItems) {
    if (items.IsEmpty() || !HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    CArray<int, int> map, levels;
    ReorderElements(items, map, dir, baseDir, levels, 0, 0);
    // Padding copies the first item's state but must count as ordinary text, so the control and
    // string bits are cleared. The spelling bit sets it apart from items without that bit, which
    // puts it into a run of its own.
    const __mc_item_flags fillerFlags((items[0].GetFlags().value | MC_ITEM_SPELLING_ERROR) &
                                      ~(MC_ITEM_CONTROL | MC_ITEM_STRING));
    // With three items and a minimum of five, two fillers are added. They come after the ordering,
    // so they stay at the right end, and each gets a level of 0 to keep levels as long as items.
    while (items.GetSize() < minimumItems) {
        CMCItem filler(fillerFlags, WCHAR(u'h'));
        items.Add(filler);
        levels.Add(0);
    }
    const int n = static_cast<int>(items.GetSize());
    __mc_item_flags first = items[0].GetFlags();
    if (!ActivateState(mcdtSoftwarePrompt, first, section))
        return;
    if (x > textRect.left)
        Fill(CRect(textRect.left, textRect.top, x, textRect.bottom), m_colours.GetBackground());
    Run run;
    auto endRun = [&](bool last) {
        if (run.Empty())
            return;
        StringW glyphs;
        CArray<int, int> sources;
        m_unicode->ConvertToGlyphs(run.text.c_str(), static_cast<int>(run.text.size()), glyphs,
                                   sources);
        CArray<int, int> classes;
        for (INT_PTR g = 0; g < sources.GetSize(); ++g) {
            const int s = sources[g];
            classes.Add(s >= 0 && s < static_cast<int>(run.types.size()) ? run.types[s] : -1);
        }
        CSize size;
        CharWidths* widths = WidthsFor(m_output.get());
        if (widths == nullptr || !SumWidths(*m_output, *widths, glyphs, glyphs.GetLength(), size))
            size = m_output->CalcGlyphStringSize(glyphs, -1, 0);
        const int w = static_cast<int>(size.cx) + (last ? kEndAllowance : 0);
        const CRect clip(x, textRect.top, std::min(x + w, static_cast<int>(entryRect.right)),
                         textRect.bottom);
        // Only the last of the three prompt passes is drawn here, with the same colour number 1
        // and the same shift of 1 unit to the right. It is transparent, so what lies behind the
        // text stays visible.
        ActivatePromptColour(m_activeFlags, 1);
        m_target.SetBkMode(TRANSPARENT);
        m_output->DrawGlyphString(x + 1, textRect.top, kClip, clip, glyphs, classes, -1, 0);
        x += w;
        run.Clear();
    };
    for (int i = 0; i < n; ++i) {
        const CMCItem& item = items[i];
        __mc_item_flags flags = item.GetFlags();
        if (item.IsControl() || item.IsString()) {
            endRun(false);
            if (!ActivateState(mcdtSoftwarePrompt, flags, section))
                return;
            if (item.IsString())
                DrawComplexControl(mcdtSoftwarePrompt, item.GetString(), x, textRect, entryRect, 0);
            else
                DrawSimpleControl(mcdtSoftwarePrompt, item.GetCode(), x, textRect, entryRect,
                                  baseDir, 0);
            continue;
        }
        // The flags have to be equal in full here. Unlike JoinsRun, a change of selection or of a
        // related locale also ends the run.
        if (!(flags == m_activeFlags)) {
            endRun(false);
            if (!ActivateState(mcdtSoftwarePrompt, flags, section))
                return;
        }
        if (item.GetCode() != 0) {
            run.text += item.GetCode();
            run.types.push_back(i < levels.GetSize() ? levels[i] : 0);
        }
    }
    // The end allowance goes only to a last run of text. When the line ends in a control, this
    // call does nothing.
    endRun(true);
    if (x < textRect.right)
        Fill(CRect(x, textRect.top, textRect.right, textRect.bottom), m_colours.GetBackground());
}

// ---- Boxes.

CSize CMCScriptDraw::CalcBoxSize(CRect& box) {
    // Widens the caller's own rectangle, which DrawBox relies on for the right side. The size
    // returned is the right and bottom edges, so it is a true size only for a rectangle that
    // starts at zero, as in the measuring code, where it gives the 4 units that closing a box
    // adds.
    box.right += 4;
    return CSize(box.right, box.bottom);
}

// Draws the sides of a highlight box and the edges that starts and ends ask for. box is a copy, so
// the changes to it stay here. With advance set, x moves past the box.
void CMCScriptDraw::DrawBox(int advance, CRect box, int, int& x, int starts, int ends,
                            int lineSpacing) {
    SavedDC saved(m_target, m_output);
    const COLORREF back = SelectedBack(m_activeFlags);
    m_target.SetBkColor(back);
    m_target.SelectObject(&m_highlightBoxPen);
    m_target.SelectObject(&m_backgroundBrush);
    CalcBoxSize(box);
    // A box that continues from the line above is stretched upwards so that its sides meet that
    // line's box. With top 100, bottom 120 and a line spacing of 2, the top rises to 60.
    if (!starts)
        box.top -= (box.bottom - box.top) * lineSpacing;
    const int right = box.right - 2;
    // These are the 4 units DrawDataString skipped when the box opened. No text was drawn there,
    // so they are painted in the box's background before the line is drawn over them.
    const CRect strip(box.left - 2, box.top, box.left + 2, box.bottom);
    m_target.ExtTextOut(strip.left, strip.top, ETO_OPAQUE, &strip, u"", 0, nullptr);
    const int l = box.left, t = box.top, b = box.bottom;
    // The four cases leave different edges open: both flags give a closed rectangle, starts alone
    // leaves out the bottom, ends alone leaves out the top, and neither leaves just the two sides.
    // Stacked lines thus look like one tall box.
    if (starts && ends) {
        const POINT p[5] = {{l, t}, {l, b}, {right, b}, {right, t}, {l, t}};
        m_target.Polyline(p, 5);
    } else if (starts) {
        const POINT p[4] = {{right, b}, {right, t}, {l, t}, {l, b}};
        m_target.Polyline(p, 4);
    } else if (ends) {
        const POINT p[4] = {{l, t}, {l, b}, {right, b}, {right, t}};
        m_target.Polyline(p, 4);
    } else {
        m_target.MoveTo(l, t);
        m_target.LineTo(l, b);
        m_target.MoveTo(right, t);
        m_target.LineTo(right, b);
    }
    // x ends at the widened right edge. A box from 12 to 50 grows to 54, has its right side at 52
    // and leaves x at 54.
    if (advance)
        x = right + 2;
}

// ---- Measuring.

CSize CMCScriptDraw::CalcPreOrderedDataStringSize(int target, Items& items, int count, int section,
                                                  int endAllowance, int spaced) {
    return CalcPreOrderedDataStringSize(
        target, ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, count, section,
        endAllowance, spaced);
}

// Measures the first count items, which must already be in display order, by the same steps as the
// drawing: text is gathered into runs, controls are measured singly, and a box costs 4 units on
// each side. Widths are added with a clamp, so a huge line cannot wrap round to a negative width.
CSize CMCScriptDraw::CalcPreOrderedDataStringSize(int target, const ItemRange& items, int count,
                                                  int section, int endAllowance, int spaced) {
    const int size = items.Size();
    count = std::clamp(count, 0, size);
    // The allowance belongs to the end of the line, so a measure of only a part leaves it out. An
    // empty line measured with it returns the allowance as width and a height of 0.
    const int allowance = count == size && endAllowance ? kEndAllowance : 0;
    if (count == 0)
        return CSize(allowance, 0);
    __mc_item_flags first = items[0].GetFlags();
    if (!ActivateState(target, first, section))
        return CSize(allowance, 0);
    // These two targets are measured with the output renderer when there is one. The others use
    // the measuring renderer, the only one for which run sizes are kept.
    const bool outputTarget = target == mcdtEditor || target == mcdtPrint;
    int width = 0;
    int height = 0;
    bool inBox = false;
    std::u16string run;
    // Tries the cheapest way first: a sum of character widths, then a size kept by MeasureRun,
    // then the renderer itself. It measures with the state active at the time of the call, so it
    // must run before a new state is set.
    auto endRun = [&](bool reachesEnd) {
        if (run.empty())
            return;
        CUniRender* renderer = outputTarget && m_output ? m_output.get() : m_measuring.get();
        CSize s;
        CharWidths* widths = WidthsFor(renderer);
        if (widths == nullptr || !SumWidths(*renderer, *widths, run.data(), run.size(), s)) {
            if (widths != nullptr && renderer == m_measuring.get())
                s = MeasureRun(*renderer, *widths, run, spaced);
            else
                s = renderer->CalcLogicalStringSize(run.c_str(), static_cast<int>(run.size()),
                                                    spaced);
        }
        width = AddClamped(width, s.cx);
        // After text, only the editor and print targets add the allowance; after a final control,
        // every target does. CalcSummedDataStringSize depends on this difference.
        if (outputTarget && reachesEnd)
            width = AddClamped(width, allowance);
        height = std::max(height, static_cast<int>(s.cy));
        run.clear();
    };
    for (int i = 0; i < count; ++i) {
        const CMCItem& item = items[i];
        __mc_item_flags flags = item.GetFlags();
        const bool control = item.IsControl() || item.IsString();
        if (!inBox && flags.IsBoxed()) {
            endRun(false);
            width = AddClamped(width, 4);
            inBox = true;
        } else if (inBox && (!flags.IsBoxed() || (i == size - 1 && control))) {
            // The box closes before a final control, as it does in the drawing. The test uses size
            // and not count, so the last item of a partial measure is not mistaken for the end of
            // the line.
            endRun(false);
            CRect empty;
            width = AddClamped(width, CalcBoxSize(empty).cx);
            inBox = false;
        }
        if (control) {
            endRun(false);
            // A state that cannot be activated gives up the whole measure: the widths summed so
            // far are dropped and only the allowance is returned, with no height.
            if (!ActivateState(target, flags, section))
                return CSize(allowance, 0);
            CSize s = item.IsString() ? CalcSizeComplexControl(target, item.GetString())
                                      : CalcSizeSimpleControl(target, item.GetCode());
            width = AddClamped(width, s.cx);
            if (i == size - 1)
                width = AddClamped(width, allowance);
            height = std::max(height, static_cast<int>(s.cy));
            continue;
        }
        // A change in selection alone keeps the run together, since it affects colours and not
        // widths. Any other change, a locale included, measures the waiting text first, in the
        // state it was collected under.
        const DWORD diff = flags.value ^ m_activeFlags.value;
        if (diff != 0) {
            if (diff != MC_ITEM_SELECTED)
                endRun(false);
            if (!ActivateState(target, flags, section))
                return CSize(allowance, 0);
        }
        if (item.GetCode() != 0)
            run += item.GetCode();
    }
    endRun(count == size);
    // Matches the drawing, which closes a box still open at the end of the line and moves on by 4
    // units.
    if (inBox)
        width = AddClamped(width, 4);
    return CSize(width, height);
}

bool CMCScriptDraw::CalcInOrderDataStringSize(int target, const ItemRange& items, int section,
                                              __mc_direction_state& dir, int baseDir, CSize& out) {
    const int size = items.Size();
    // The ordering leaves a line as it is when it starts on an even level without an
    // override, changes no direction and holds nothing right-to-left: every level then
    // stays even and no bracket is mirrored. It ends on the level it started on.
    const bool bidi = m_unicode->IsBIDIEnabled(1) != 0;
    int start = 0;
    // With bidi switched off ReorderElements moves nothing and leaves dir alone, so these checks
    // are skipped and the line can be measured as it stands.
    if (bidi && size > 0) {
        if (dir.override != 0)
            return false;
        // dir.level is stored relative to baseDir, so the sum is the real level. It is formed in
        // 64 bits to avoid overflow and then limited to 0 to 125. Level 0 with baseDir 1 gives 1,
        // an odd level, and the line is refused.
        start = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(dir.level) + baseDir, 0, 125));
        if (start & 1)
            return false;
        for (int i = 0; i < size; ++i)
            if (mcdraw::ReordersLine(items[i], i > 0 ? &items[i - 1] : nullptr))
                return false;
    }
    out = CalcPreOrderedDataStringSize(target, items, size, section, 1,
                                       target == mcdtPromptOutput ? 1 : 0);
    // Stores the limited start level in relative form, which differs from the old value when the
    // limit applied: level -3 with baseDir 1 starts at 0 and leaves -1.
    if (bidi && size > 0)
        dir.level = start - baseDir;
    return true;
}

namespace {

using CharTypes = CUnicodeCharTypes;
// Classes arrive as bytes and so cannot be negative, which keeps this value apart from all of
// them.
constexpr int kNoSide = -2;

// The item shown last of a line whose table classes (given) are all L, WS and ON, ordered
// from an unoverridden start level with the line rules of VisualLastItem: the same levels
// the reordering resolves, and the logical index its reversals bring to the end.
int LastShownOfLettersAndNeutrals(const BYTE* classes, int n, int start,
                                  std::vector<BYTE>& levels) {
    auto tableClass = [&](int i) { return static_cast<int>(classes[i]); };
    // Knowing the last letter's index answers for each neutral whether a letter still follows with
    // one comparison, without another search through the line.
    int lastLetter = -1;
    for (int i = 0; i < n; ++i)
        if (tableClass(i) == CharTypes::bidiL)
            lastLetter = i;
    levels.resize(static_cast<size_t>(n));
    const bool odd = (start & 1) != 0;
    int previousSide = kNoSide;
    for (int i = 0; i < n; ++i) {
        int type = tableClass(i);
        bool fromNeighbour = false;
        // An inner neutral takes the class its two neighbours share, or else L if either is L. The
        // shared class can itself be WS: then the item stays on the start level and does not
        // change previousSide. At either end of the line only a neighbouring L counts.
        if (type == CharTypes::bidiON && n > 1) {
            // The other neutral's neighbours by their table classes: L is the only strong one.
            int side = kNoSide;
            if (i == 0 || i + 1 == n) {
                if (tableClass(i == 0 ? 1 : i - 1) == CharTypes::bidiL)
                    side = CharTypes::bidiL;
            } else {
                const int before = tableClass(i - 1);
                const int after = tableClass(i + 1);
                if (before == after || before == CharTypes::bidiL)
                    side = before;
                else if (after == CharTypes::bidiL)
                    side = after;
            }
            if (side != kNoSide) {
                type = side;
                fromNeighbour = true;
            }
        }
        // Neutrals after the last letter follow the last resolved direction. Those with a letter
        // still to come become L only if L also precedes them; otherwise they take the direction
        // of the start level. On an odd level a leading space is therefore R, and a space between
        // two letters L.
        if (!fromNeighbour && (type == CharTypes::bidiWS || type == CharTypes::bidiON)) {
            const bool letterAfter = i < lastLetter;
            if (!letterAfter && previousSide != kNoSide)
                type = previousSide;
            else if (previousSide == kNoSide || !letterAfter || previousSide != CharTypes::bidiL)
                type = odd ? CharTypes::bidiR : CharTypes::bidiL;
            else
                type = CharTypes::bidiL;
        }
        // A direction that disagrees with the start level goes one level up. As the start is at
        // most 125, the result is at most 126 and fits in a byte.
        int level = start;
        if (!odd ? type == CharTypes::bidiR : type == CharTypes::bidiL)
            level += 1;
        levels[static_cast<size_t>(i)] = static_cast<BYTE>(level);
        if (type == CharTypes::bidiL || type == CharTypes::bidiR)
            previousSide = type;
    }
    // The reversals run from the highest level down to the lowest odd one; the last place
    // is followed back through them, the last first.
    int highest = 0;
    // 256 is above any level, so a line without an odd level skips the loop below and its last
    // item stays last.
    int lowestOdd = 256;
    for (int i = 0; i < n; ++i) {
        const int level = levels[static_cast<size_t>(i)];
        highest = std::max(highest, level);
        if (level & 1)
            lowestOdd = std::min(lowestOdd, level);
    }
    // Reversing the span from first to end sends a place p to first + end - 1 - p. For a space and
    // two letters on start level 1 the levels are 1, 2, 2. Place 2 goes to 0 at level 1; at level
    // 2 item 0 lies below the level and stays. So the space is shown last.
    int at = n - 1;
    for (int level = lowestOdd; level <= highest; ++level) {
        if (levels[static_cast<size_t>(at)] < level)
            continue;
        int first = at;
        while (first > 0 && levels[static_cast<size_t>(first - 1)] >= level)
            --first;
        int end = at + 1;
        while (end < n && levels[static_cast<size_t>(end)] >= level)
            ++end;
        at = first + end - 1 - at;
    }
    return at;
}

} // namespace

// Returns the logical index of the item at the far end of the displayed line. The range must not
// be empty, because the general path reads entry n - 1; CalcSummedDataStringSize has ruled that
// out before it calls.
int CMCScriptDraw::VisualLastItem(const ItemRange& items, const __mc_direction_state& dir,
                                  int baseDir) {
    // As ResolveBidiOrder orders a line without direction items.
    const int n = items.Size();
    m_orderCodes.resize(static_cast<size_t>(n));
    m_orderClasses.resize(static_cast<size_t>(n));
    // One character of another class, or an override, rules out the short method. The loop still
    // goes on to the end, because the full reordering needs every code.
    bool lettersAndNeutrals = dir.override == 0;
    for (int i = 0; i < n; ++i) {
        const WCHAR code = items[i].GetCode();
        m_orderCodes[static_cast<size_t>(i)] = code;
        const int type = CUnicodeCharTypes::GetBiDirectionalType(code);
        if (type != CUnicodeCharTypes::bidiL && type != CUnicodeCharTypes::bidiWS &&
            type != CUnicodeCharTypes::bidiON)
            lettersAndNeutrals = false;
        m_orderClasses[static_cast<size_t>(i)] = static_cast<BYTE>(type);
    }
    if (lettersAndNeutrals && n > 0)
        return LastShownOfLettersAndNeutrals(
            m_orderClasses.data(), n,
            static_cast<int>(
                std::clamp<long long>(static_cast<long long>(dir.level) + baseDir, 0, 125)),
            m_orderLevels);
    BidiLineRules rules;
    // The first two rules are the ones the short method above applies by hand, so both ways must
    // be changed together. withoutText suits this use, which reads nothing but the index map.
    rules.endTakesPrevious = true;
    rules.neutralsFromNeighbours = true;
    rules.withoutText = true;
    const int start = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(dir.level) + baseDir, 0, 125));
    // Created at first need and then used again for later lines.
    if (!m_ordering)
        m_ordering = std::make_unique<BidiReordering>();
    BidiReorder(m_orderCodes.data(), n, *m_ordering, start, dir.override, &rules);
    return m_ordering->indexMap[static_cast<size_t>(n - 1)];
}

bool CMCScriptDraw::CalcSummedDataStringSize(int target, const ItemRange& items, int section,
                                             const __mc_direction_state& dir, int baseDir,
                                             CSize& out) {
    const int size = items.Size();
    // Without a context to leave colours on, a line measures the same in any order when
    // its text is a sum of character widths and nothing but the place of its last item
    // depends on the order: no direction item, box or bracket the order would mirror, and
    // no end allowance for a last run. A control last in display order has the allowance.
    if (size <= 0 || HasTarget() || target == mcdtEditor || target == mcdtPrint)
        return false;
    // This is what CalcPreOrderedDataStringSize returns when a state cannot be activated for a
    // whole line, so both ways fail alike. The result is still true, as the size is settled; false
    // means the line needs an ordered measure.
    const CSize failed(kEndAllowance, 0);
    __mc_item_flags first = items[0].GetFlags();
    if (!ActivateState(target, first, section)) {
        out = failed;
        return true;
    }
    // The widths of the active state, while its renderer has one face.
    CharWidths* widths = nullptr;
    // Has to be called after every ActivateState, which may change the measuring renderer. With
    // more than one face the width table is not used, and the first printable character then makes
    // the method return false.
    auto useState = [&]() {
        CUniRender* renderer = m_measuring.get();
        widths =
            renderer != nullptr && renderer->GetFontCount() == 1 ? WidthsFor(renderer) : nullptr;
    };
    useState();
    // Finding the last displayed item costs a pass over the whole line, so it is put off until the
    // first control. Lines of text alone never need it.
    int last = -1; // the item shown last, once a control makes it matter
    long long width = 0;
    LONG height = 0;
    for (int i = 0; i < size; ++i) {
        // Most of a line is plain printable text in the active state, whose widths are
        // known: that is summed in a row, up to the first item that needs more.
        if (widths != nullptr && (m_activeFlags.value & MC_ITEM_BOXED) == 0) {
            // The range can consist of two arrays, and the item pointer may only run within one.
            // At the end of the first array the batch stops, and the outer loop starts another in
            // the second.
            const bool inFirst = i < items.na;
            const CMCItem* item = inFirst ? items.a + i : items.b + (i - items.na);
            const int end = inFirst ? items.na : size;
            const DWORD active = m_activeFlags.value;
            const CSize* known = widths->sizes;
            int k = i;
            for (; k < end; ++k, ++item) {
                // The active flags carry no control or string bit.
                if (item->GetFlags().value != active)
                    break;
                const WCHAR code = item->GetCode();
                if (code < 0x20 || code > 0x7E || code == u'(' || code == u')')
                    break;
                const CSize& one = known[code - 0x20];
                // A negative width marks a character not yet measured in this state. The batch
                // stops there, and the slower path below measures it and fills the entry.
                if (one.cx < 0)
                    break;
                width += one.cx;
                height = std::max(height, one.cy);
            }
            if (k != i) {
                // The outer loop adds one, so i must point to the last item summed for the next
                // round to begin at k.
                i = k - 1;
                continue;
            }
        }
        const CMCItem& item = items[i];
        __mc_item_flags flags = item.GetFlags();
        const WCHAR code = item.GetCode();
        // What has been summed so far is dropped and MeasureItems goes on to the ordered measure.
        // States activated on the way do no harm to it, since that measure activates its own from
        // the first item on.
        if (flags.IsBoxed() || code == u'(' || code == u')' ||
            (item.IsString() && code == SCRIPT_DIRECTION_ITEM))
            return false;
        if (item.IsControl() || item.IsString()) {
            if (!ActivateState(target, flags, section)) {
                out = failed;
                return true;
            }
            useState();
            CSize s = item.IsString() ? CalcSizeComplexControl(target, item.GetString())
                                      : CalcSizeSimpleControl(target, code);
            // The order depends on the whole line and not on this control, so one result serves
            // all the controls after it.
            if (last < 0)
                last = VisualLastItem(items, dir, baseDir);
            width += s.cx;
            if (i == last)
                width += kEndAllowance;
            height = std::max(height, s.cy);
            continue;
        }
        if (flags.value != m_activeFlags.value) {
            if (!ActivateState(target, flags, section)) {
                out = failed;
                return true;
            }
            useState();
        }
        if (code == 0)
            continue;
        // The table covers 0x20 to 0x7E only, the letter A at index 33, for example. Other
        // characters need the renderer to see the whole run.
        if (widths == nullptr || code < 0x20 || code > 0x7E)
            return false;
        CSize& one = widths->sizes[code - 0x20];
        // Measured once as a string of one character and then kept in the state's table, so later
        // lines in this state find it in the batch above.
        if (one.cx < 0) {
            const WCHAR text[2] = {code, 0};
            one = m_measuring->CalcLogicalStringSize(text, 1, 0);
        }
        width += one.cx;
        height = std::max(height, one.cy);
    }
    // The sum is kept in 64 bits and cut to the largest int only here, which agrees with the
    // clamped additions of the ordered measure.
    out = CSize(static_cast<int>(std::min<long long>(width, INT_MAX)), static_cast<int>(height));
    return true;
}

long long CMCScriptDraw::GetItemsMeasured() {
    return t_itemsMeasured;
}

// Tries the cheapest way first: the line in its given order, then the sum of widths, then a kept
// size, and last an ordered copy. Each way must leave the same size and the same dir, since the
// next line starts from that dir. The caller's items are not changed.
CSize CMCScriptDraw::MeasureItems(int target, const ItemRange& items, int section,
                                  __mc_direction_state& dir, int baseDir) {
    // Counts the items asked for, even when the answer comes from a kept size, and separately for
    // each thread.
    t_itemsMeasured += items.Size();
    CSize measured;
    if (CalcInOrderDataStringSize(target, items, section, dir, baseDir, measured))
        return measured;
    if (CalcSummedDataStringSize(target, items, section, dir, baseDir, measured)) {
        // Without direction items the ordering ends where it started.
        dir.level = static_cast<int>(std::clamp<long long>(
                        static_cast<long long>(dir.level) + baseDir, 0, 125)) -
                    baseDir;
        return measured;
    }
    // A line that cannot be described by a key is measured without being kept. On success
    // m_orderedKey holds the key, and it is needed again after the measure.
    if (!OrderedLineKey(target, items, dir, baseDir))
        return MeasureCopyOrdered(target, items, section, dir, baseDir);
    // The line's measure is the state's: the one its first item activates, as the measure
    // would, and keeps to the end.
    __mc_item_flags first = items[0].GetFlags();
    if (!ActivateState(target, first, section) || m_measuringState == nullptr)
        return MeasureCopyOrdered(target, items, section, dir, baseDir);
    KeptState* const state = m_measuringState;
    auto& kept = state->widths.ordered;
    if (const auto found = kept.find(m_orderedKey); found != kept.end()) {
        // The level is kept in absolute form and made relative again here. A start level of 1 has
        // the same key whether it came from level 0 with baseDir 1 or level 1 with baseDir 0, and
        // each caller gets back a level that fits its own baseDir.
        dir.level = found->second.endLevel - baseDir;
        dir.override = found->second.endOverride;
        return found->second.size;
    }
    const CSize size = MeasureCopyOrdered(target, items, section, dir, baseDir);
    // Measuring may have activated another state. The size is stored only if the state looked up
    // before is still the current one.
    if (m_measuringState == state) {
        // A script's lines are many: past this many units kept they are measured afresh.
        size_t& units = state->widths.orderedUnits;
        // The whole table is emptied rather than single lines, and the count goes back to 0 with
        // it. The count must follow the keys exactly, or the limit no longer holds.
        if (units + m_orderedKey.size() > kOrderedKeptUnits) {
            kept.clear();
            units = 0;
        }
        units += m_orderedKey.size();
        kept.emplace(m_orderedKey,
                     CharWidths::OrderedLine{size, dir.level + baseDir, dir.override});
    }
    return size;
}

// CalcDataStringSize rearranges the array it is given, so it gets a copy and the caller's items
// stay in logical order. The copy is a member that is filled and emptied on each call, so this
// method must not be entered again while it is measuring.
CSize CMCScriptDraw::MeasureCopyOrdered(int target, const ItemRange& items, int section,
                                        __mc_direction_state& dir, int baseDir) {
    // Measuring a line's items never measures another line, so one copy serves.
    Items& copy = m_orderedCopy;
    copy.SetSize(items.Size());
    for (int i = 0; i < items.Size(); ++i)
        copy[i] = items[i];
    const CSize size = CalcDataStringSize(target, copy, section, dir, baseDir);
    copy.RemoveAll();
    return size;
}

bool CMCScriptDraw::OrderedLineKey(int target, const ItemRange& items,
                                   const __mc_direction_state& dir, int baseDir) {
    // What an ordered measure of such a line reads besides its characters: the target (its
    // font and spacing), the switches the ordering and the renderer read, and the level and
    // override it starts on. The state is the one the measure is kept with.
    const int size = items.Size();
    // A longer line is seldom measured again as it was: it is not kept.
    if (size <= 0 || size > kOrderedKeptLength || target == mcdtEditor || target == mcdtPrint ||
        dir.override < 0 || dir.override > 0xFFFF || target < 0 || target > 0xFFFF)
        return false;
    // One state must serve the whole line, as the key says nothing of flags. An item with other
    // flags, even if only the selection differs, makes the line unfit for keeping.
    const DWORD state = items[0].GetFlags().value;
    const int start = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(dir.level) + baseDir, 0, 125));
    // With bidi on and complex language handling off the value is 1, with both on it is 3.
    // Switching either one therefore leads to other keys, and sizes kept under the old setting are
    // not found.
    const WCHAR how =
        static_cast<WCHAR>((m_unicode->IsBIDIEnabled(1) != 0 ? 1 : 0) |
                           (m_unicode->WindowsComplexLanguageHandlingEnabled() != 0 ? 2 : 0));
    std::u16string& key = m_orderedKey;
    // The four leading units each hold one value; the range checks above make sure that target and
    // override fit without being cut. The line "ab" gives a key of six units.
    key.resize(4 + static_cast<size_t>(size));
    key[0] = how;
    key[1] = static_cast<WCHAR>(target);
    key[2] = static_cast<WCHAR>(start);
    key[3] = static_cast<WCHAR>(dir.override);
    WCHAR* out = key.data() + 4;
    // Both parts are written one after the other, so a line gets the same key wherever it is
    // split. When false is returned the key is only partly filled and must not be used.
    for (const auto& [part, count] : {std::pair{items.a, items.na}, std::pair{items.b, items.nb}}) {
        for (int i = 0; i < count; ++i) {
            const CMCItem& item = part[i];
            // Controls and strings measure by the state they set; the flags hold both bits.
            if (item.GetFlags().value != state || item.IsControl() || item.IsString())
                return false;
            *out++ = item.GetCode();
        }
    }
    return true;
}

CSize CMCScriptDraw::MeasureRun(CUniRender& renderer, CharWidths& widths, const std::u16string& run,
                                int spaced) {
    // The measure depends on the run, the spacing and the two switches the renderer
    // reads; the renderer's font and context are the kept state's.
    if (spaced != 0 && spaced != 1)
        return renderer.CalcLogicalStringSize(run.c_str(), static_cast<int>(run.size()), spaced);
    // spaced fills the lowest bit, which is why other values were sent straight to the renderer.
    // The switches add 2 and 4, so spaced text with both on has 7. This unit goes in front of the
    // text and keeps the settings apart in one table.
    const WCHAR how =
        static_cast<WCHAR>(spaced | (m_unicode->IsBIDIEnabled(1) != 0 ? 2 : 0) |
                           (m_unicode->WindowsComplexLanguageHandlingEnabled() != 0 ? 4 : 0));
    m_runKey.assign(1, how);
    m_runKey += run;
    const auto found = widths.runs.find(m_runKey);
    if (found != widths.runs.end())
        return found->second;
    const CSize size =
        renderer.CalcLogicalStringSize(run.c_str(), static_cast<int>(run.size()), spaced);
    // A script's distinct runs are few; past this many they are measured afresh.
    if (widths.runs.size() >= 4096)
        widths.runs.clear();
    widths.runs.emplace(m_runKey, size);
    return size;
}

// Leaves the caller's items in display order and dir as the ordering ended. A caller that still
// needs the logical order has to pass a copy, as MeasureCopyOrdered does.
CSize CMCScriptDraw::CalcDataStringSize(int target, Items& items, int section,
                                        __mc_direction_state& dir, int baseDir) {
    ReorderElements(items, dir, baseDir, 0, 0);
    return CalcPreOrderedDataStringSize(target, items, static_cast<int>(items.GetSize()), section,
                                        1, target == mcdtPromptOutput ? 1 : 0);
}

// Uses the layout target and not mcdtEditor, so the measuring renderer is used and the kept sizes
// and the sum of widths are open to it. Text at the end then gets no end allowance.
CSize CMCScriptDraw::Editor_CalcDataStringSize(const Items& items, int section,
                                               __mc_direction_state& dir, int baseDir) {
    return MeasureItems(mcdtEditorLayout,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, section, dir,
                        baseDir);
}

// The prompt has no section of its own to pass and measures with section 0. As mcdtPromptOutput it
// is measured with spaced set to 1 when the line is ordered.
CSize CMCScriptDraw::Prompt_CalcDataStringSize(const Items& items, __mc_direction_state& dir,
                                               int baseDir) {
    return MeasureItems(mcdtPromptOutput,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, 0, dir,
                        baseDir);
}

CSize CMCScriptDraw::Print_CalcCameraCardDataStringSize(const Items& items,
                                                        __mc_direction_state& dir, int baseDir) {
    return MeasureItems(mcdtCameraCardPrint,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, 0, dir,
                        baseDir);
}

CSize CMCScriptDraw::Editor_CalcDataStringSize(const CMCItemArray& items, int section,
                                               __mc_direction_state& dir, int baseDir) {
    return MeasureItems(mcdtEditorLayout,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, section, dir,
                        baseDir);
}

CSize CMCScriptDraw::Prompt_CalcDataStringSize(const CMCItemArray& items, __mc_direction_state& dir,
                                               int baseDir) {
    return MeasureItems(mcdtPromptOutput,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, 0, dir,
                        baseDir);
}

CSize CMCScriptDraw::Print_CalcCameraCardDataStringSize(const CMCItemArray& items,
                                                        __mc_direction_state& dir, int baseDir) {
    return MeasureItems(mcdtCameraCardPrint,
                        ItemRange{items.GetData(), static_cast<int>(items.GetSize())}, 0, dir,
                        baseDir);
}

// A negative count is treated as an empty line.
CSize CMCScriptDraw::Prompt_CalcDataStringSize(const CMCItem* items, int count,
                                               __mc_direction_state& dir, int baseDir) {
    return MeasureItems(mcdtPromptOutput, ItemRange{items, std::max(count, 0)}, 0, dir, baseDir);
}

CSize CMCScriptDraw::Editor_CalcDataStringSize(const CMCItemArray& first,
                                               const CMCItemArray& second, int section,
                                               __mc_direction_state& dir, int baseDir) {
    return Editor_CalcDataStringSize(first, second.GetData(), static_cast<int>(second.GetSize()),
                                     section, dir, baseDir);
}

// Measures two pieces as one line without joining them in memory, for instance the parts before
// and after a position in the text. Ordering and runs go across the seam, so the result can differ
// from the sum of two separate measures.
CSize CMCScriptDraw::Editor_CalcDataStringSize(const CMCItemArray& first, const CMCItem* second,
                                               int secondCount, int section,
                                               __mc_direction_state& dir, int baseDir) {
    const ItemRange both{first.GetData(), static_cast<int>(first.GetSize()), second,
                         std::max(secondCount, 0)};
    return MeasureItems(mcdtEditorLayout, both, section, dir, baseDir);
}

CSize CMCScriptDraw::Editor_CalcDataStringSize(const CMCItem* first, int firstCount,
                                               const CMCItem* second, int secondCount, int section,
                                               __mc_direction_state& dir, int baseDir) {
    const ItemRange both{first, std::max(firstCount, 0), second, std::max(secondCount, 0)};
    return MeasureItems(mcdtEditorLayout, both, section, dir, baseDir);
}

CSize CMCScriptDraw::Prompt_CalcDataStringSize(const CMCItemArray& first,
                                               const CMCItemArray& second,
                                               __mc_direction_state& dir, int baseDir) {
    const ItemRange both{first.GetData(), static_cast<int>(first.GetSize()), second.GetData(),
                         static_cast<int>(second.GetSize())};
    return MeasureItems(mcdtPromptOutput, both, 0, dir, baseDir);
}
