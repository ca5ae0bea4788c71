// CMCScriptDraw: automation events drawn as boxes with their display text and the icon of
// their kind, brief audio clips as inverted cells, and graphics events whose lines come
// from the host's graphics plug-in.

#include <algorithm>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "multicolumn/MCSizeSums.h"
#include "tavrel/BitmapDrawCache.h"

using namespace mcdraw;
using mcsizes::AddClamped;

namespace {

using Lines = CArray<StringW, const WCHAR*>;

constexpr unsigned kCapGenIcon = 5179;
constexpr unsigned kUserIcon = 5180;
constexpr unsigned kVideoClipIcon = 12045;
constexpr unsigned kVTRIcon = 12046;
constexpr unsigned kGraphicIcon = 12058;
constexpr unsigned kMOSIcon = 12060;
constexpr unsigned kAudioIcon = 12052;
constexpr unsigned kAudioPrompterIcon = 12056;
constexpr unsigned kAudioLiveIcon = 12001;

// Id 0 stands for no icon and measures 0 by 0, so callers can take its width without a test of
// their own.
CSize Bitmap(unsigned id) {
    return id != 0 ? GetBitmapDrawCache().GetBitmapSize(id, 1) : CSize(0, 0);
}

// Replaces null with an empty string, so SetData and GetControlDisplay get a real pointer from the
// callers here.
const WCHAR* Data(const WCHAR* data) {
    return data != nullptr ? data : u"";
}

Lines OneLine(const StringW& text) {
    Lines lines;
    lines.Add(text);
    return lines;
}

// Parses the data with a temporary event of the given kind and wraps its one display string in an
// array, so brief and verbose forms can share the same box code.
template <class Event> Lines BriefLines(const WCHAR* data) {
    Event event;
    event.SetData(Data(data));
    return OneLine(event.MakeEditorDisplayString());
}

// Like BriefLines, but the event itself fills the array, with as many lines as it needs.
template <class Event> Lines VerboseLines(const WCHAR* data) {
    Event event;
    event.SetData(Data(data));
    Lines lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
    return lines;
}

// The lines a graphics event shows: one or two in order; of three or more the third to
// the last, then the second. Brief: only the first of those.
Lines ShownGraphicLines(const Lines& all, bool verbose) {
    Lines shown;
    if (all.GetSize() <= 2) {
        for (const StringW& line : all)
            shown.Add(line);
    } else {
        for (INT_PTR i = 2; i < all.GetSize(); ++i)
            shown.Add(all[i]);
        shown.Add(all[1]);
    }
    // Only a longer list is cut: calling SetSize(1) on an empty one would add a blank line.
    if (!verbose && shown.GetSize() > 1)
        shown.SetSize(1);
    return shown;
}

} // namespace

// ---- The plug-in.

void CMCScriptDraw::AttachSIPlugin(ISIPluginCore* plugin, ISIControlEngine* engine) {
    // The two pointers are taken together or not at all; if either is null, whatever was attached
    // before stays.
    if (plugin == nullptr || engine == nullptr)
        return;
    m_plugin.Attach(plugin);
    m_controlEngine.Attach(engine);
}

void CMCScriptDraw::DetachSIPlugin() {
    // The engine goes first, in the reverse of the order of attaching.
    m_controlEngine.Release();
    m_plugin.Release();
}

// Asks the engine for the display record of the data and decodes it into lines. On return there is
// at least one line, either decoded text, an error message or a placeholder, so the box that is
// measured and drawn from them has something to show.
void CMCScriptDraw::GetDorvGraphicLines(const WCHAR* data, Lines& lines) {
    lines.RemoveAll();
    ISIControlEngine* engine = m_controlEngine.Get();
    ISIPluginCore* plugin = m_plugin.Get();
    if (engine == nullptr || plugin == nullptr) {
        lines.Add(u"<<No SIPlugin>>");
        return;
    }
    // Handed to GetControlDisplay below and read again if that call fails, so it must outlive the
    // call.
    SIPluginError error(plugin);
    sCEControlDisplay2* display = nullptr;
    const int ok = engine->GetControlDisplay(Data(data), &display, error);
    if (ok)
        siPluginDecodeCEControlDisplay2(display, lines);
    // A record goes back whatever the answer was.
    if (display != nullptr)
        engine->FreeControlDisplay(&display);
    // The record is decoded only on success, so on failure the message becomes the sole line.
    if (!ok)
        lines.Add(StringW(static_cast<const char*>(error.GetError().GetMessageString())));
    // Reached with an empty list only when the call succeeded but decoding added nothing, since a
    // failure has just added its message.
    if (lines.IsEmpty())
        lines.Add(u"<<Graphic Event no data>>");
}

// ---- The event box.

CSize CMCScriptDraw::CalcEventBoxSize(int target, const Lines& lines, unsigned icon) {
    // Sums the line heights and adds 4, which matches the 2 units DrawEventBox leaves above and
    // below the text: three lines of 20 give 64. The width is the icon's alone; text width does
    // not count, because the box is drawn across the rectangle it is given.
    int height = 0;
    for (const StringW& line : lines)
        height = AddClamped(height, RawUnicodeCalcSize(target, line, line.GetLength()).cy);
    return CSize(Bitmap(icon).cx, AddClamped(height, 4));
}

// Draws in layers: the back colour over the whole rectangle, the framed box, the text lines, and
// last the icon column at the left. Without a target it returns at once and leaves x as it was.
void CMCScriptDraw::DrawEventBox(int target, int& x, const Lines& lines, unsigned icon,
                                 bool reserveIcon, const CRect& textRect) {
    if (!HasTarget())
        return;
    // Pens, brushes and colours selected below are undone when the scope ends, so the next item
    // starts from the state the caller had.
    SavedDC saved(m_target, m_output);
    // The icon column exists when icons are switched on or the event kind reserves it. With a 16
    // wide icon and icons off, a reserving kind still gets 16 and another gets 0. Icon id 0 gives
    // 0 either way.
    const int iw = (m_automationIcons || reserveIcon) ? static_cast<int>(Bitmap(icon).cx) : 0;
    const int left = textRect.left, top = textRect.top, bottom = textRect.bottom;
    const int r = x + (textRect.right - textRect.left);
    const COLORREF back =
        m_activeFlags.IsSelected() ? m_colours.GetSelectionColour() : m_colours.GetBackground();
    m_target.SetTextColor(m_colours.GetText(0));
    Fill(textRect, back);
    m_target.SetBkColor(back);
    // Rectangle outlines with the selected pen and fills with the selected brush, so both have to
    // be in place before it is called.
    m_target.SelectObject(&m_eventFramePen);
    m_target.SelectObject(&m_backgroundBrush);
    m_target.Rectangle(left + iw, top, r, bottom);
    // The text is held 6 units off the frame at the sides and 2 at top and bottom; whatever does
    // not fit is clipped.
    const CRect clip(left + iw + 6, top + 2, r - 6, bottom - 2);
    int y = top + 2;
    for (const StringW& line : lines) {
        RawUnicodeDrawString(left + iw + 6, y, kClip, clip, line, line.GetLength());
        // Steps by the same measurement that CalcEventBoxSize sums. Both must go on using it, or
        // the last lines would run out of the height set aside for them.
        y += static_cast<int>(RawUnicodeCalcSize(target, line, line.GetLength()).cy);
    }
    // A reserved column is filled with the text brush even when icons are off; the bitmap itself
    // needs the setting as well as a nonzero id.
    if (iw > 0) {
        const CRect block(left, top, left + iw, bottom);
        m_target.FillRect(&block, &m_textBrush);
        m_target.SelectObject(&m_backgroundBrush);
        if (m_automationIcons && icon != 0)
            GetBitmapDrawCache().DrawBitmapCentreVertically(m_target, icon, block);
    }
    // Moves the caller's position to the end of the box, where the next item can start.
    x = textRect.right;
}

// ---- Caption generator, user and VTR events.

#define MC_EVENT_KIND(Name, Event, Icon, Reserve)                                                  \
    void CMCScriptDraw::DrawBrief##Name(int target, int& x, const WCHAR* data,                     \
                                        const CRect& textRect, int) {                              \
        DrawEventBox(target, x, BriefLines<Event>(data), Icon, Reserve, textRect);                 \
    }                                                                                              \
    void CMCScriptDraw::DrawVerbose##Name(int target, int& x, const WCHAR* data,                   \
                                          const CRect& textRect, int) {                            \
        DrawEventBox(target, x, VerboseLines<Event>(data), Icon, Reserve, textRect);               \
    }                                                                                              \
    void CMCScriptDraw::Draw##Name(int target, int& x, const WCHAR* data, const CRect& textRect,   \
                                   int hit) {                                                      \
        if (m_verboseAutomationControls)                                                           \
            DrawVerbose##Name(target, x, data, textRect, hit);                                     \
        else                                                                                       \
            DrawBrief##Name(target, x, data, textRect, hit);                                       \
    }                                                                                              \
    CSize CMCScriptDraw::CalcBrief##Name##Size(int target, const WCHAR* data) {                    \
        return CalcEventBoxSize(target, BriefLines<Event>(data), Icon);                            \
    }                                                                                              \
    CSize CMCScriptDraw::CalcVerbose##Name##Size(int target, const WCHAR* data) {                  \
        return CalcEventBoxSize(target, VerboseLines<Event>(data), Icon);                          \
    }                                                                                              \
    CSize CMCScriptDraw::Calc##Name##Size(int target, const WCHAR* data) {                         \
        return m_verboseAutomationControls ? CalcVerbose##Name##Size(target, data)                 \
                                           : CalcBrief##Name##Size(target, data);                  \
    }

// Each use defines six methods: brief, verbose and choosing forms of both drawing and measuring.
// The choosing forms test the same flag, so a size is right for the drawing only while
// m_verboseAutomationControls stays unchanged between the two. The last argument reserves the icon
// column when icons are off, which of these three only user events ask for.
MC_EVENT_KIND(CapGenEvent, CCGTextEvent, kCapGenIcon, false)
MC_EVENT_KIND(UserEvent, CUserTextEvent, kUserIcon, true)
MC_EVENT_KIND(VTREvent, CVTRTextEvent, kVTRIcon, false)

#undef MC_EVENT_KIND

// ---- Video clip and MOS events: one line always.

void CMCScriptDraw::DrawVideoClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                       int) {
    // Takes the brief line whatever m_verboseAutomationControls says. The column is not reserved,
    // so with icons off the box starts at the left edge.
    DrawEventBox(target, x, BriefLines<CVideoClipTextEvent>(data), kVideoClipIcon, false, textRect);
}

CSize CMCScriptDraw::CalcVideoClipEventSize(int target, const WCHAR* data) {
    // Measures the same single line that the drawing uses; changing one to the verbose form means
    // changing both.
    return CalcEventBoxSize(target, BriefLines<CVideoClipTextEvent>(data), kVideoClipIcon);
}

void CMCScriptDraw::DrawMOSTextEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                     int) {
    // Unlike the video clip, this kind keeps its icon column when icons are off.
    DrawEventBox(target, x, BriefLines<CMOSTextEvent>(data), kMOSIcon, true, textRect);
}

CSize CMCScriptDraw::CalcMOSTextEventSize(int target, const WCHAR* data) {
    // Uses the same brief line and icon as DrawMOSTextEvent, so height and column width agree with
    // the box.
    return CalcEventBoxSize(target, BriefLines<CMOSTextEvent>(data), kMOSIcon);
}

// ---- Audio clips.

unsigned CMCScriptDraw::AudioClipIcon(int target, const GUID& clip) {
    // The order of these tests decides: prompt targets and the camera card get a fixed icon
    // whatever the live mode or the clip's state, and live mode hides the state everywhere else.
    if (PromptTarget(target))
        return kAudioPrompterIcon;
    if (target == mcdtCameraCardPrint)
        return kAudioIcon;
    if (m_liveAudioTXMode)
        return kAudioLiveIcon;
    // Without a text object the status counts as 0, which gives the same icon as kAudioIcon.
    const LONG status = m_text != nullptr ? static_cast<LONG>(m_text->GetClipStatus(clip)) : 0;
    switch (status) {
        case 0:
            return 12052;
        case 1:
            return 12053;
        case 2:
            return 12051;
        case 3:
            return 12054;
        // A status outside 0 to 3 shows the live icon: 2 gives 12051, while 7 gives 12001.
        default:
            return kAudioLiveIcon;
    }
}

// Places icon and clip name side by side: a 16 by 16 icon and an 80 by 20 name give 96 by 20. The
// icon measured depends on the target only, not on the clip's status, so the cell keeps its width
// when the status changes.
CSize CMCScriptDraw::CalcBriefAudioClipEventSize(int target, CAudioClipTextEvent& event) {
    const CSize icon = Bitmap(PromptTarget(target) ? kAudioPrompterIcon : kAudioIcon);
    const StringW name = event.GetClipName();
    const CSize text = RawUnicodeCalcSize(target, name, name.GetLength());
    return CSize(AddClamped(icon.cx, text.cx), std::max(icon.cy, text.cy));
}

// Here the icon sets the width only; the height comes from the verbose lines.
CSize CMCScriptDraw::CalcVerboseAudioClipEventSize(int target, CAudioClipTextEvent& event) {
    Lines lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
    return CalcEventBoxSize(target, lines, PromptTarget(target) ? kAudioPrompterIcon : kAudioIcon);
}

// Has to choose by the same flag as DrawAudioClipEvent, or the space set aside would belong to the
// other form.
CSize CMCScriptDraw::CalcAudioClipEventSize(int target, CAudioClipTextEvent& event) {
    return m_verboseAutomationControls ? CalcVerboseAudioClipEventSize(target, event)
                                       : CalcBriefAudioClipEventSize(target, event);
}

// Parses the raw data once and passes the event on. Callers that already hold an event, such as
// IsValidAudioClipRequest, use the other overload directly.
CSize CMCScriptDraw::CalcAudioClipEventSize(int target, const WCHAR* data) {
    CAudioClipTextEvent event;
    event.SetData(Data(data));
    return CalcAudioClipEventSize(target, event);
}

// Draws a cell just as wide as CalcBriefAudioClipEventSize reports, starting at x, rather than a
// box filling textRect; only top and bottom come from the rectangle.
void CMCScriptDraw::DrawBriefAudioClipEvent(int target, int& x, const WCHAR* data,
                                            const CRect& textRect, int) {
    if (!HasTarget())
        return;
    SavedDC saved(m_target, m_output);
    CAudioClipTextEvent event;
    event.SetData(Data(data));
    const CSize size = CalcBriefAudioClipEventSize(target, event);
    const unsigned icon = AudioClipIcon(target, event.GetAudioClipEventID());
    // The width comes from the icon that was measured, not from the status icon being drawn. That
    // way icon strip and name add up to size.cx exactly.
    const int iw =
        static_cast<int>(Bitmap(PromptTarget(target) ? kAudioPrompterIcon : kAudioIcon).cx);
    const CRect box(x, textRect.top, x + static_cast<int>(size.cx), textRect.bottom);
    const COLORREF c =
        m_activeFlags.IsSelected() ? m_colours.GetSelectionColour() : m_colours.GetText(0);
    // Outside live mode the cell is inverted: the text or selection colour becomes the background.
    // Live mode draws the name in that colour on the normal background.
    if (m_liveAudioTXMode) {
        m_target.SetBkColor(m_colours.GetBackground());
        m_target.SetTextColor(c);
    } else {
        m_target.SetBkColor(c);
        m_target.SetTextColor(m_colours.GetBackground());
    }
    const StringW name = event.GetClipName();
    // The opaque flag fills the whole cell, icon strip included, so the bitmap has to be drawn
    // after the text or it would be painted over.
    RawUnicodeDrawString(x + iw, textRect.top, kClipFill, box, name, name.GetLength());
    GetBitmapDrawCache().DrawBitmapCentreVertically(
        m_target, icon, CRect(x, textRect.top, x + iw, textRect.bottom));
    x += static_cast<int>(size.cx);
}

void CMCScriptDraw::DrawVerboseAudioClipEvent(int target, int& x, const WCHAR* data,
                                              const CRect& textRect, int) {
    CAudioClipTextEvent event;
    event.SetData(Data(data));
    Lines lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
    // The camera-card print shows no icon in the verbose form.
    const unsigned icon =
        target == mcdtCameraCardPrint ? 0 : AudioClipIcon(target, event.GetAudioClipEventID());
    // Icon 0 makes the column zero wide, so on the camera card the frame starts at the left edge
    // of textRect.
    DrawEventBox(target, x, lines, icon, false, textRect);
}

void CMCScriptDraw::DrawAudioClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                       int hit) {
    if (m_verboseAutomationControls)
        DrawVerboseAudioClipEvent(target, x, data, textRect, hit);
    else
        DrawBriefAudioClipEvent(target, x, data, textRect, hit);
}

// Answers 1 for a click right of the icon and 0 on it or left of it: with the origin at 100 and a
// 16 wide icon, 116 gives 0 and 117 gives 1. The cell's other edges are not tested here.
int CMCScriptDraw::IsAudioClipRequestEditOrCommand(CPoint click, CPoint origin) {
    return click.x > origin.x + static_cast<int>(Bitmap(kAudioIcon).cx) ? 1 : 0;
}

int CMCScriptDraw::IsValidAudioClipRequest(CPoint click, CPoint origin,
                                           CAudioClipTextEvent* event) {
    if (event == nullptr)
        return 0;
    // The size is measured for the editor in the current brief or verbose form, so the area
    // follows that setting. The side edges are exclusive: origin 100 and width 96 accept 101 to
    // 195.
    const CSize size = CalcAudioClipEventSize(mcdtEditor, *event);
    return click.y < origin.y + size.cy && origin.x < click.x && click.x < origin.x + size.cx ? 1
                                                                                              : 0;
}

// ---- Graphics events.

CSize CMCScriptDraw::CalcDorvGraphicEventSize(int target, const Lines& lines) {
    int height = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        // The brief form counts the first line alone, so one line of 20 gives a height of 24.
        if (i > 0 && !m_verboseAutomationControls)
            break;
        height = AddClamped(height, RawUnicodeCalcSize(target, lines[i], lines[i].GetLength()).cy);
    }
    return CSize(Bitmap(kGraphicIcon).cx, AddClamped(height, 4));
}

// Fetches the lines from the plug-in on each call; a caller that already has them can use the
// other overload and spare that query.
CSize CMCScriptDraw::CalcDorvGraphicEventSize(int target, const WCHAR* data) {
    Lines lines;
    GetDorvGraphicLines(data, lines);
    return CalcDorvGraphicEventSize(target, lines);
}

void CMCScriptDraw::DrawDorvGraphicEvent(int target, int& x, const WCHAR* data,
                                         const CRect& textRect, int) {
    // Tested before the plug-in is asked, so nothing is fetched when there is nothing to draw on.
    if (!HasTarget())
        return;
    Lines lines;
    GetDorvGraphicLines(data, lines);
    DrawEventBox(target, x, ShownGraphicLines(lines, m_verboseAutomationControls != 0),
                 kGraphicIcon, false, textRect);
}
