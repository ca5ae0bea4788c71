// CMCScriptDraw: set-up, the fonts and colours of item states, labels in the base font.

#include "kolvane/MCScriptDraw.h"

#include <algorithm>
#include <climits>

#include "kolvane/MCSection.h"
#include "platform/DcModes.h"
#include "kolvane/MultiColumnText.h"
#include "platform/HostSettings.h"
#include "multicolumn/MCScriptDrawSupport.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

// Keeps the renderers, pens, brushes and character sizes with which a script is measured and
// drawn, and changes them as the look of the items changes. Initialise makes the colour tools and
// the base font, AttachDC lends a context to draw on, and ActivateState then selects the renderer
// for a font and style and sets the context's colours. One renderer is bound to a private
// measuring context and another to the target; those not in use are parked with the sizes measured
// so far. Labels use a separate base-font renderer, bound only within one call. A new font
// catalogue generation discards the kept renderers and sizes.
IMPLEMENT_DYNAMIC(CMCScriptDraw, CObject)

namespace {
// The bits that make a renderer: font index, bold, underline, italic.
constexpr DWORD kRendererBits =
    MC_ITEM_FONT_MASK | MC_ITEM_BOLD | MC_ITEM_UNDERLINE | MC_ITEM_ITALIC;
} // namespace

// Both generations come from one reading of the counter, so nothing is rebuilt until the catalogue
// changes. Members are initialised in the order they are declared, so m_statesGeneration has to be
// declared before m_baseGeneration, which copies it.
CMCScriptDraw::CMCScriptDraw()
    : m_statesGeneration(GetFontCatalogueGeneration()), m_baseGeneration(m_statesGeneration),
      m_unicode(CUnicodeManager::GetObjectA()) {}

CMCScriptDraw::~CMCScriptDraw() {
    // Parking comes first because the state pointers point into the two lists cleared next, and
    // because a renderer has to leave its context while that context still exists.
    Park(m_output, m_outputState);
    Park(m_measuring, m_measuringState);
    m_outputStates.clear();
    m_measuringStates.clear();
    m_baseRender.reset();
    // The target's handle belongs to the caller, so it is only detached; a CDC that still held it
    // would delete it in its own destructor. The measuring context was created here and is deleted
    // below.
    if (m_target.GetSafeHdc() != nullptr)
        m_target.Detach();
    if (m_measure.GetSafeHdc() != nullptr)
        m_measure.DeleteDC();
}

void CMCScriptDraw::Initialise(const CTextColourTable& colours, const CFontDescriptor& baseFont,
                               int value) {
    // A context compatible with a null one matches the screen, so text can be measured with no
    // target attached. A later call keeps the context already made.
    if (m_measure.GetSafeHdc() == nullptr)
        m_measure.CreateCompatibleDC(nullptr);
    m_colours = colours;
    m_baseFont = baseFont;
    m_initialiseValue = value;
    // The old object is deleted first because CreatePen attaches its new handle to the same CPen,
    // which must be empty by then. This is what lets Initialise run again with other colours.
    auto remake = [](CPen& pen, int style, int width, COLORREF colour) {
        pen.DeleteObject();
        pen.CreatePen(style, width, colour);
    };
    remake(m_shotLockPen, PS_SOLID, 1, m_colours.GetShotLockColour());
    remake(m_hitPen, PS_DOT, 2, m_colours.GetHitTextColour());
    remake(m_spellingPen, PS_SOLID, 1, m_colours.GetSpellingErrorColour());
    remake(m_presenterBoxPen, PS_SOLID, 2, m_colours.GetPresenterBoxColour());
    remake(m_cameraFramePen, PS_SOLID, 1, m_colours.GetText(0));
    remake(m_eventFramePen, PS_SOLID, 1, m_colours.GetText(0));
    remake(m_highlightBoxPen, PS_SOLID, 2, m_colours.GetHighlightBoxColour());
    m_backgroundBrush.DeleteObject();
    m_backgroundBrush.CreateSolidBrush(m_colours.GetBackground());
    m_textBrush.DeleteObject();
    m_textBrush.CreateSolidBrush(m_colours.GetText(0));
    // Recorded together with the renderer made below; with an older generation left here, the next
    // label would build the base font a second time.
    m_baseGeneration = GetFontCatalogueGeneration();
    m_baseRender = std::make_unique<CUniRender>();
    m_baseRender->CreateFromDescriptor(m_baseFont, 0, 0, 0);
    // Sizes measured with the former base font no longer hold. The kept item states stay, since
    // their fonts do not come from m_baseFont.
    m_baseMeasureWidths = CharWidths();
    m_baseTargetWidths = CharWidths();
    m_initialised = true;
}

// The caller keeps ownership of the handle. Output renderers and target sizes belong to the
// context before and are dropped, while measuring states only get parked, as their context stays
// the same. The active flags are not reset: it is the missing renderers that make the next
// ActivateState bind new ones.
void CMCScriptDraw::AttachDC(HDC dc) {
    Park(m_measuring, m_measuringState);
    Park(m_output, m_outputState);
    m_outputStates.clear();
    m_baseTargetWidths = CharWidths();
    if (m_target.GetSafeHdc() != nullptr)
        m_target.Detach();
    m_target.Attach(dc);
}

// The output renderer is parked while the handle is still attached, because parking unbinds it.
// After this HasTarget fails, so the drawing methods return early and ActivateState only prepares
// measuring.
void CMCScriptDraw::DetachDC() {
    Park(m_output, m_outputState);
    m_outputStates.clear();
    m_baseTargetWidths = CharWidths();
    Park(m_measuring, m_measuringState);
    if (m_target.GetSafeHdc() != nullptr)
        m_target.Detach();
}

// StateFont answers with this copy for any font index and section when the target is
// mcdtCameraCardPrint.
void CMCScriptDraw::AttachCameraCardElement(const CFontDescriptor& font) {
    m_cameraCardFont = font;
}

void CMCScriptDraw::DetachCameraCardElement() {
    m_cameraCardFont = CFontDescriptor();
}

void CMCScriptDraw::SetDrawParams(int hardReturnChars, int spellingErrors, int cutLinesDashed,
                                  int verboseAutomation, int automationIcons,
                                  int cameraCardControls, int searchHits, int hideWordBreaks) {
    m_drawHardReturnChars = hardReturnChars;
    m_showSpellingErrors = spellingErrors;
    // Affects unlocked lines only: DrawShotLock draws a solid line when m_lockedLine is set,
    // whatever the value here.
    m_cutLinesDashed = cutLinesDashed;
    m_verboseAutomationControls = verboseAutomation;
    m_automationIcons = automationIcons;
    m_cameraCardControls = cameraCardControls;
    m_showSearchHits = searchHits;
    m_hideWordBreaks = hideWordBreaks;
}

// ---- States.

const CFontDescriptor* CMCScriptDraw::StateFont(int target, int fontIndex, int section) {
    // The font source depends on the target: the prompt text, the camera card font or the
    // section's own table. Null means there is no such font, which ActivateState reports as false.
    if (mcdraw::PromptTarget(target)) {
        if (m_promptText == nullptr)
            return nullptr;
        if (const CFontDescriptor* kept = m_promptText->FontAt(fontIndex))
            return kept;
        // GetFontByIndex fills m_stateFont, a single buffer, so the pointer returned here is good
        // only until the next lookup that gets this far.
        return m_promptText->GetFontByIndex(fontIndex, m_stateFont) != 0 ? &m_stateFont : nullptr;
    }
    if (target == mcdtCameraCardPrint)
        return &m_cameraCardFont;
    // Section numbers matter only from here on; the prompt and camera card branches have returned
    // before this check.
    if (m_text == nullptr || section < 0 || section >= m_text->GetSectionCount())
        return nullptr;
    return m_text->GetSection(section)->FontAt(fontIndex);
}

// Returns a renderer already bound to dc, or null when the font cannot be made. The caught
// exception goes no further, so callers have just a pointer to test.
std::unique_ptr<CUniRender> CMCScriptDraw::MakeStateRenderer(const CFontDescriptor& font,
                                                             const __mc_item_flags& flags, HDC dc) {
    auto renderer = std::make_unique<CUniRender>();
    try {
        renderer->CreateFromDescriptor(font, flags.IsBold() ? 1 : 0, flags.IsUnderline() ? 1 : 0,
                                       flags.IsItalic() ? 1 : 0);
    } catch (CChainedException* e) {
        // A face this machine lacks (tables come from stored scripts) stops the line as a
        // missing font does.
        e->Delete();
        return nullptr;
    }
    renderer->AttachDC(dc);
    return renderer;
}

// Makes a state current for measuring and, with a target attached, for drawing and colours too. On
// false the renderer that was to be replaced has already been parked, and m_activeFlags and
// m_activeSection are left as they were.
bool CMCScriptDraw::ActivateState(int target, __mc_item_flags& flags, int section) {
    FollowFontCatalogueStates();
    // The control and string bits tell what kind of item it is, not how it looks, so a control and
    // a plain character of the same look count as one state.
    const __mc_item_flags active(flags.value & ~(MC_ITEM_CONTROL | MC_ITEM_STRING));
    // Without a context, activating the state already active changes nothing: most chunks
    // of a measured line start in the state the one before ended in.
    if (m_hasActiveState && m_measuring && !HasTarget() && section == m_activeSection &&
        active.value == m_activeFlags.value)
        return true;
    // The exclusive or leaves the bits that differ, and the mask drops those that need no other
    // renderer, so a change of colour alone counts as the same. The section takes part because a
    // font index is looked up in the section's own table.
    const bool same = m_hasActiveState && section == m_activeSection &&
                      ((flags.value ^ m_activeFlags.value) & kRendererBits) == 0;
    // Looked up only when a renderer has to change: most activations change colours alone.
    const CFontDescriptor* font = nullptr;
    // The result is remembered, so a change of both renderers costs one lookup and both get the
    // same font.
    auto lookUp = [&]() {
        if (font == nullptr)
            font = StateFont(target, flags.GetFontIndex(), section);
        return font != nullptr;
    };
    if (!m_measuring || !same) {
        // Has to come before UseMeasuringState, which may clear a full list and relies on no state
        // in it being active.
        Park(m_measuring, m_measuringState);
        if (!lookUp() || !UseMeasuringState(*font, flags))
            return false;
    }
    if (!HasTarget()) {
        m_activeFlags = active;
        m_activeSection = section;
        m_hasActiveState = true;
        return true;
    }
    // After AttachDC there is no output renderer even if the state is the same, so a missing one
    // counts as a change.
    if (!m_output || !same) {
        Park(m_output, m_outputState);
        if (!lookUp())
            return false;
        KeptState* state = KeptStateFor(m_outputStates, *font, flags);
        if (state->renderer) {
            m_output = std::move(state->renderer);
            m_output->AttachDC(m_target.GetSafeHdc());
        } else {
            m_output = MakeStateRenderer(*font, flags, m_target.GetSafeHdc());
            if (!m_output)
                return false;
        }
        // Set last: Park left the pointer null, so a failed renderer leaves no state behind.
        m_outputState = state;
    }
    m_activeFlags = active;
    m_activeSection = section;
    m_hasActiveState = true;

    // Colours are set on each activation with a target, even an unchanged one, because Fill and
    // ActivatePromptColour alter them on the same context in between. For the background the first
    // condition that holds wins, so selected text that is also not prompted is coloured as
    // selected.
    const int c = flags.GetColour();
    const bool prompter = mcdraw::PromptTarget(target);
    COLORREF back;
    if (flags.IsSelected())
        back = m_unicode->IsUnderlineSelectEnabled() ? m_colours.GetBackground()
                                                     : m_colours.GetSelectionColour();
    else if (flags.IsNotPrompted())
        back = m_colours.GetNotPromptedColour();
    else if (flags.IsNotCaptioned())
        back = prompter ? m_colours.GetText(c) : m_colours.GetNotCaptionedColour();
    else if (flags.IsInverse())
        back = m_colours.GetText(c);
    else
        back = m_colours.GetBackground();
    m_target.SetBkColor(back);

    // Inverse text exchanges the two colours. Text not captioned does so on a prompter only, to
    // match the background chosen above.
    COLORREF text;
    if (flags.IsInverse())
        text = m_colours.GetBackground();
    else if (prompter && flags.IsNotCaptioned())
        text = m_colours.GetBackground();
    else if (flags.IsStyleGuideWord() && m_underlineStyleGuideWords)
        text = m_colours.GetStyleGuideWordColour();
    else
        text = m_colours.GetText(c);
    m_target.SetTextColor(text);
    return true;
}

// ---- Renderers and widths kept per state.

namespace {
// The renderer bits of a state that change the measured sizes.
constexpr DWORD kStyleBits = MC_ITEM_BOLD | MC_ITEM_UNDERLINE | MC_ITEM_ITALIC;
// A script uses a few fonts and styles; past this many the parked ones go.
constexpr size_t kMaxKeptStates = 64;
} // namespace

// A negative cx marks a character not measured yet. Zero would not do, because it can be a real
// width.
CMCScriptDraw::CharWidths::CharWidths() {
    for (CSize& size : sizes)
        size = CSize(-1, 0);
}

// Finds or adds the entry for a font and style. Fonts are compared by their combined string, since
// one index can mean different fonts in two sections. Each entry is its own allocation, so the
// pointer returned survives growth of the list and ends only when the list is cleared.
CMCScriptDraw::KeptState* CMCScriptDraw::KeptStateFor(KeptStates& states,
                                                      const CFontDescriptor& font,
                                                      const __mc_item_flags& flags) {
    const DWORD bits = flags.value & kStyleBits;
    const CString& combined = font.CombinedString();
    for (const auto& state : states)
        if (state->bits == bits && state->combined == combined)
            return state.get();
    if (states.size() >= kMaxKeptStates)
        states.clear(); // every one is parked: none is active here
    auto state = std::make_unique<KeptState>();
    state->combined = combined;
    state->bits = bits;
    states.push_back(std::move(state));
    return states.back().get();
}

// Unbinds the active renderer and gives it back to its entry, or destroys it if it has none. Both
// references are null afterwards, so a second call does nothing. It must run before the list that
// owns the state is cleared.
void CMCScriptDraw::Park(std::unique_ptr<CUniRender>& active, KeptState*& state) {
    if (active) {
        active->DetachDC();
        if (state != nullptr)
            state->renderer = std::move(active);
        active.reset();
    }
    state = nullptr;
}

// The caller must have parked the former renderer, or the assignment would destroy it. A renderer
// is taken out of its entry while active; the entry keeps the sizes and gets the renderer back
// from Park.
bool CMCScriptDraw::UseMeasuringState(const CFontDescriptor& font, const __mc_item_flags& flags) {
    KeptState* state = KeptStateFor(m_measuringStates, font, flags);
    if (state->renderer) {
        m_measuring = std::move(state->renderer);
        m_measuring->AttachDC(m_measure.GetSafeHdc());
    } else {
        m_measuring = MakeStateRenderer(font, flags, m_measure.GetSafeHdc());
        if (!m_measuring)
            return false;
    }
    m_measuringState = state;
    return true;
}

void CMCScriptDraw::FollowFontCatalogueStates() {
    const unsigned generation = GetFontCatalogueGeneration();
    if (generation == m_statesGeneration)
        return;
    m_statesGeneration = generation;
    Park(m_measuring, m_measuringState);
    Park(m_output, m_outputState);
    m_measuringStates.clear();
    m_outputStates.clear();
    m_hasActiveState = false;
}

// Labels can be measured without any state being activated, so the base font follows the catalogue
// by itself. With one shared generation, whichever check ran first would hide the change from the
// other.
void CMCScriptDraw::FollowFontCatalogueBase() {
    const unsigned generation = GetFontCatalogueGeneration();
    if (generation == m_baseGeneration)
        return;
    m_baseGeneration = generation;
    m_baseMeasureWidths = CharWidths();
    m_baseTargetWidths = CharWidths();
    if (m_baseRender) {
        m_baseRender = std::make_unique<CUniRender>();
        m_baseRender->CreateFromDescriptor(m_baseFont, 0, 0, 0);
    }
}

// Gives the size table that belongs to a renderer, or null when sizes must not be added up;
// callers then measure the string directly.
CMCScriptDraw::CharWidths* CMCScriptDraw::WidthsFor(const CUniRender* renderer) {
    if (renderer == nullptr)
        return nullptr;
    if (renderer == m_measuring.get())
        return m_measuringState != nullptr ? &m_measuringState->widths : nullptr;
    // The target's sizes add up only while its units are its pixels.
    if (renderer == m_output.get() && m_outputState != nullptr && HasTarget() &&
        GetMapMode(m_target.GetSafeHdc()) == MM_TEXT)
        return &m_outputState->widths;
    return nullptr;
}

// Adds up kept sizes so that the renderer is asked for each character once. With widths 7 and 8
// and height 16, "AB" gives 15 by 16; empty text gives 0 by 0. On false nothing is written to out
// and the caller has to measure the whole text.
bool CMCScriptDraw::SumWidths(CUniRender& renderer, CharWidths& widths, const WCHAR* text,
                              size_t length, CSize& out) {
    if (renderer.GetFontCount() != 1)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E)
            return false;
    // Summed in 64 bits and capped at INT_MAX below, so a very long text cannot turn into a
    // negative width.
    long long width = 0;
    LONG height = 0;
    for (size_t i = 0; i < length; ++i) {
        // The checks above keep the index between 0 for a space and 94 for 0x7E.
        CSize& size = widths.sizes[text[i] - 0x20];
        if (size.cx < 0) {
            const WCHAR one[2] = {text[i], 0};
            size = renderer.CalcLogicalStringSize(one, 1, 0);
        }
        width += size.cx;
        height = std::max(height, size.cy);
    }
    out = CSize(static_cast<int>(std::min<long long>(width, INT_MAX)), static_cast<int>(height));
    return true;
}

// Sets the text colour for one of three passes over the same text: leading edge, face, trailing
// edge. Inverse and not captioned text keeps the colour ActivateState gave it in all of them.
void CMCScriptDraw::ActivatePromptColour(const __mc_item_flags& flags, int pass) {
    if (!HasTarget() || flags.IsInverse() || flags.IsNotCaptioned())
        return;
    const int c = flags.GetColour();
    switch (pass) {
        case 0:
            m_target.SetTextColor(m_colours.GetLeadingEdge(c));
            break;
        case 1:
            // In the middle pass a spelling error takes the background colour, while the passes
            // for its edges colour it as usual.
            m_target.SetTextColor(flags.IsSpellingError() ? m_target.GetBkColor()
                                                          : m_colours.GetText(c));
            break;
        case 2:
            m_target.SetTextColor(m_colours.GetTrailingEdge(c));
            break;
        default:
            break;
    }
}

// Null until a state has been activated, so callers check. The pointer is borrowed and holds only
// until the renderer is parked.
CUniRender* CMCScriptDraw::ItemRenderer(int target) const {
    if (target == mcdtEditor && m_output)
        return m_output.get();
    return m_measuring.get();
}

// ---- Labels in the base font.

CSize CMCScriptDraw::RawUnicodeCalcSize(int target, const WCHAR* text, int length) {
    FollowFontCatalogueBase();
    if (!m_baseRender || text == nullptr)
        return CSize(0, 0);
    const bool onTarget = (target == mcdtEditor || target == mcdtPrint) && HasTarget();
    m_baseRender->AttachDC(onTarget ? m_target.GetSafeHdc() : m_measure.GetSafeHdc());
    // Stays null for a target whose units are not pixels; the string is then measured whole.
    CharWidths* widths = nullptr;
    if (!onTarget)
        widths = &m_baseMeasureWidths;
    else if (GetMapMode(m_target.GetSafeHdc()) == MM_TEXT)
        widths = &m_baseTargetWidths;
    // A negative length means the text runs to its terminating zero, so -1 with "Cam" counts 3
    // units.
    size_t units = 0;
    if (widths != nullptr)
        for (units = 0; length < 0 ? text[units] != 0 : units < static_cast<size_t>(length);)
            ++units;
    CSize size;
    // SumWidths refuses characters outside 0x20 to 0x7E, so single ones, such as an accented
    // letter, have a list of their own.
    if (widths != nullptr && units == 1 && (text[0] < 0x20 || text[0] > 0x7E)) {
        auto found = std::find_if(widths->singles.begin(), widths->singles.end(),
                                  [&](const auto& kept) { return kept.first == text[0]; });
        if (found != widths->singles.end()) {
            size = found->second;
        } else {
            size = m_baseRender->CalcLogicalStringSize(text, 1, 0);
            // A handful in any script; past that they are measured each time.
            if (widths->singles.size() < 256)
                widths->singles.emplace_back(text[0], size);
        }
    } else if (widths == nullptr || !SumWidths(*m_baseRender, *widths, text, units, size)) {
        size = m_baseRender->CalcLogicalStringSize(text, length, 0);
    }
    // Unbound at once, so the base renderer never holds a target handle that DetachDC gives back
    // later.
    m_baseRender->DetachDC();
    return size;
}

// Uses the colours set on the target, so callers set them first, and after any Fill, which changes
// the background colour.
void CMCScriptDraw::RawUnicodeDrawString(int x, int y, unsigned options, const CRect& clip,
                                         const WCHAR* text, int length) {
    FollowFontCatalogueBase();
    if (!m_baseRender || !HasTarget() || text == nullptr)
        return;
    m_baseRender->AttachDC(m_target.GetSafeHdc());
    m_baseRender->DrawLogicalString(x, y, options, clip, text, length, 0);
    m_baseRender->DetachDC();
}

// Widens a line that would map to less than one device unit. With 10 logical units to a pixel, a
// width of 3 maps to 0, is raised to 1 pixel and comes back as 10. Mapping both ends cancels the
// context's origin.
int CMCScriptDraw::MappedLineWidth(int width) {
    CDC& dc = AttributeDC();
    POINT p[2] = {{0, 0}, {width, width}};
    dc.LPtoDP(p, 2);
    if (p[1].x == p[0].x)
        p[1].x = p[0].x + 1;
    dc.DPtoLP(p, 2);
    return static_cast<int>(p[1].x - p[0].x);
}

// ---- Helpers.

void CMCScriptDraw::Fill(const CRect& rect, COLORREF colour) {
    // An opaque ExtTextOut of no characters fills the rectangle without a brush. The colour stays
    // set as the background for text drawn afterwards.
    m_target.SetBkColor(colour);
    m_target.ExtTextOut(rect.left, rect.top, ETO_OPAQUE, &rect, u"", 0, nullptr);
}

COLORREF CMCScriptDraw::SelectedBack(const __mc_item_flags& flags) const {
    return flags.IsSelected() ? m_colours.GetSelectionColour() : m_colours.GetBackground();
}

// Only the text and the section are checked here; column and line go to GetEntry as they are, and
// callers test the result for null.
CMCEntry* CMCScriptDraw::EntryAt(const CMCCursor& cursor) const {
    if (m_text == nullptr || cursor.section < 0 || cursor.section >= m_text->GetSectionCount())
        return nullptr;
    return m_text->GetSection(cursor.section)->GetEntry(cursor.column, cursor.line);
}
