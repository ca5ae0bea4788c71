/*
 * Measures script text on a device context, sets the fonts and colours for it, and converts
 * between horizontal positions and text positions. Script text mixes characters with control
 * codes; a scanner splits it into elements, and dispatch tables turn each code into a change of
 * CScriptState or a size. Without bidirectional support the text is walked in stored order and
 * measured run by run; with it, the text first becomes an array of items put in display order.
 * Both routes share the attached context, a cache of made fonts and the active font. Initialise
 * must supply the colour table and AttachDC a context before anything is measured.
 */
#include "kolvane/ScriptRenderer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptBidiOrder.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/TextColourTable.h"
#include "platform/Exception.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/BitmapDrawCache.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNCREATE(CScriptRenderer, CObject)

namespace {

// The check relies on the enumerators from sdmPromptEditor to sdmPromptEditorNoBlockMarkers being
// consecutive. CalcSizeText uses a mode that passes as a table index, so a new mode needs a row in
// m_tblCalcSizeText as well.
bool IsMode(eScriptDrawMode mode) {
    return mode >= sdmPromptEditor && mode <= sdmPromptEditorNoBlockMarkers;
}

bool EditorLike(eScriptDrawMode mode) {
    return mode == sdmPromptEditor || mode == sdmPromptEditorNoBlockMarkers;
}

CSize Bitmap(unsigned int id) {
    return GetBitmapDrawCache().GetBitmapSize(id, 1);
}

// A sum of widths that stops at the ends of the int range rather than wrapping.
LONG Sum(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                   std::numeric_limits<LONG>::max()));
}

// Pieces stand side by side on one line: widths add up and the tallest piece sets the height. A
// total of 100 by 40 plus a piece of 30 by 72 becomes 130 by 72.
void Add(CSize& total, CSize size) {
    total.cx = Sum(static_cast<long long>(total.cx) + size.cx);
    total.cy = std::max(total.cy, size.cy);
}

// No screen or page shows a taller font, and the longest line of one still measures
// within the int range: a stored size beyond it is made at this size.
constexpr int kLargestFontSize = 4096;

CFontDescriptor MadeFont(const CFontDescriptor& font) {
    const int size = font.GetSize();
    if (size >= -kLargestFontSize && size <= kLargestFontSize)
        return font;
    // The rest of the descriptor is kept and the size keeps its sign: 5000 becomes 4096 and -5000
    // becomes -4096.
    CFontDescriptor limited(font);
    limited.SetSize(size < 0 ? -kLargestFontSize : kLargestFontSize);
    return limited;
}

// The handlers take a bare pointer with no length, so the group's data is copied out to gain a
// terminator. The pointer from c_str() lasts only as long as this string, which is why callers
// either name it or use it within one expression.
std::u16string Data(const StringW& text, const sScriptElement& e) {
    const WCHAR* s = text;
    return std::u16string(s + e.dataStart, s + e.dataEnd);
}

// The second line of an event's data string: between the first and second line feed.
std::u16string EventLabel(const WCHAR* data) {
    std::u16string s(data ? data : u"");
    const size_t first = s.find(u'\n');
    if (first == std::u16string::npos)
        return {};
    // A missing second line feed lets the label run to the end: "a\nb\nc" and "a\nb" both give
    // "b", while "a" alone gives an empty label.
    const size_t second = s.find(u'\n', first + 1);
    return s.substr(first + 1,
                    second == std::u16string::npos ? std::u16string::npos : second - first - 1);
}

// The result is 1 when the flags really changed and 0 when the bit already had that value.
// RemoveRedundantFormatting depends on this to tell a needed code from a repeated one.
int SetBit(CScriptState& state, DWORD bit, bool on) {
    const DWORD before = state.GetFlags();
    state.SetFlags(on ? before | bit : before & ~bit);
    return state.GetFlags() != before;
}

// Whether position p of the text lies between the two units of a character past U+FFFF,
// where no caret stands.
bool InsideCharacter(const StringW& text, int p) {
    return p > 0 && p < text.GetLength() &&
           CUnicodeCharTypes::IsSurrogatePair(text[p - 1], text[p]);
}

} // namespace

// Rows indexed by code - first code of the table.
const CScriptRenderer::ApplyCharFn CScriptRenderer::m_tblApplyFormatChar[0x13] = {
    &CScriptRenderer::apply_Bold,         &CScriptRenderer::apply_Bold,
    &CScriptRenderer::apply_Underline,    &CScriptRenderer::apply_Underline,
    &CScriptRenderer::apply_Italic,       &CScriptRenderer::apply_Italic,
    &CScriptRenderer::apply_Inverse,      &CScriptRenderer::apply_Inverse,
    &CScriptRenderer::apply_Selection,    &CScriptRenderer::apply_Selection,
    &CScriptRenderer::apply_NotPrompted,  &CScriptRenderer::apply_NotPrompted,
    &CScriptRenderer::apply_NotCaptioned, &CScriptRenderer::apply_NotCaptioned,
    &CScriptRenderer::apply_Colour,       &CScriptRenderer::apply_Colour,
    &CScriptRenderer::apply_Colour,       &CScriptRenderer::apply_Colour,
    &CScriptRenderer::apply_Colour,
};
// Row 0 answers code 0xF200 and row 1 answers 0xF201, both carrying their value as a data string.
const CScriptRenderer::ApplyDataFn CScriptRenderer::m_tblApplyFormatEmbedding[2] = {
    &CScriptRenderer::apply_FontDescriptor, &CScriptRenderer::apply_Locale};
#define NOOP_OBJECTS(fn) fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn, fn
// An initialiser list shorter than the 0x13 rows would leave null member pointers, and the
// dispatcher calls a row without testing it. The rows with nothing to do therefore name the no-op
// handler explicitly. Of these codes only 0xF300, the presenter name, changes the state.
const CScriptRenderer::ApplyObjectFn CScriptRenderer::m_tblApplyControlEmbedding[0x13] = {
    &CScriptRenderer::apply_PresenterName,
    NOOP_OBJECTS(&CScriptRenderer::apply_ControlEmbeddingNoOp),
    &CScriptRenderer::apply_ControlEmbeddingNoOp};
// Rows follow the codes from 0xF100 upwards, so the order is part of the text format: putting a
// row in the middle would change how existing text is measured.
const CScriptRenderer::SizeCharFn CScriptRenderer::m_tblCalcSizeControlChar[7] = {
    &CScriptRenderer::calcsize_HardReturn,         &CScriptRenderer::calcsize_MarkerControl,
    &CScriptRenderer::calcsize_ShotLockControl,    &CScriptRenderer::calcsize_FileEndMarker,
    &CScriptRenderer::calcsize_BlockMarkerControl, &CScriptRenderer::calcsize_InternalCursor,
    &CScriptRenderer::calcsize_InternalCursor2};
#define NOOP_SIZES &CScriptRenderer::calcsize_ControlEmbeddingNoOp
// Four codes have a size here: 0xF300, 0xF302, 0xF303 and 0xF312. The others in the range measure
// as zero and leave the state alone.
const CScriptRenderer::SizeObjectFn CScriptRenderer::m_tblCalcSizeControlEmbedding[0x13] = {
    &CScriptRenderer::calcsize_PresenterName,
    NOOP_SIZES,
    &CScriptRenderer::calcsize_PowerPointEvent,
    &CScriptRenderer::calcsize_TR55StandEvent,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    NOOP_SIZES,
    &CScriptRenderer::calcsize_ExtMarkerEvent};
// Indexed by draw mode, one row for each mode that IsMode accepts. The modes share one handler
// because a run's size depends on the state's font and not on the mode.
const CScriptRenderer::SizeTextFn CScriptRenderer::m_tblCalcSizeText[5] = {
    &CScriptRenderer::calcsizetext_PromptFormat, &CScriptRenderer::calcsizetext_PromptFormat,
    &CScriptRenderer::calcsizetext_PromptFormat, &CScriptRenderer::calcsizetext_PromptFormat,
    &CScriptRenderer::calcsizetext_PromptFormat};

CScriptRenderer::CScriptRenderer() : m_unicode(CUnicodeManager::GetObjectA()) {}

CScriptRenderer::~CScriptRenderer() {
    // The context is borrowed. A CDC that still holds a handle when it is destroyed deletes it, so
    // the handle has to be let go here.
    DetachDC();
}

void CScriptRenderer::Initialise(CPresenterTable* presenters, CTextColourTable* colours,
                                 const CFontDescriptor& defaultFont) {
    // The tables are kept as plain pointers, so both must outlive their use by this object.
    m_presenters = presenters;
    m_colours = colours;
    m_defaultFont = defaultFont;
    // A state font that could not be made stands in the default font: new tables, new fonts.
    DropStateFonts();
    try {
        m_defaultRender.CreateFromDescriptor(MadeFont(defaultFont), 0, 0, 0);
    } catch (CException* e) {
        // A default font that cannot be made leaves names and labels unmeasured.
        e->Delete();
        m_defaultRender.Reset();
    }
    // The colour table is required because the colour setters use it without a test. The presenter
    // table may be null: ApplyPresTableStates then does nothing.
    m_initialised = colours != nullptr;
}

void CScriptRenderer::AttachDC(HDC dc) {
    if (m_fontActive)
        m_stateRender->DetachDC();
    // The same context again (a prompter frame after frame) keeps the fonts made for it.
    if (dc != m_stateFontsDC)
        DropStateFonts();
    // Remembered separately from m_hdc and left as it is by DetachDC, so detaching and then
    // attaching the same handle still finds the cached fonts.
    m_stateFontsDC = dc;
    // The CDC holds one handle at a time, so the previous one is released before the new one goes
    // in.
    if (m_dc.GetSafeHdc() != nullptr)
        m_dc.Detach();
    m_hdc = dc;
    if (dc != nullptr)
        m_dc.Attach(dc);
    // m_stateKey still holds the last key. With this flag down, the next SetActiveState attaches a
    // font to the new context even if the key has not changed.
    m_fontActive = false;
}

void CScriptRenderer::DetachDC() {
    // The font goes first, while the context it is attached to is still held. The cached fonts
    // stay for a later AttachDC with the same handle.
    if (m_fontActive) {
        m_stateRender->DetachDC();
        m_fontActive = false;
    }
    if (m_dc.GetSafeHdc() != nullptr)
        m_dc.Detach();
    m_hdc = nullptr;
}

// ---- Dispatch.

int CScriptRenderer::ApplyFormatChar(eScriptDrawMode mode, WCHAR code, CScriptState& state) {
    // The subtraction is unsigned, so one comparison covers both ends of the range. Code 0xF005
    // gives row 5, italic on; the letter 0x0041 wraps round to 0xFFFF1041, far past the table, and
    // returns 0 for no change.
    const unsigned row = code - 0xF000u;
    return row < std::size(m_tblApplyFormatChar)
               ? (this->*Row(m_tblApplyFormatChar, row))(mode, code, state)
               : 0;
}

int CScriptRenderer::ApplyFormatEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                                          CScriptState& state) {
    const unsigned row = code - 0xF200u;
    return row < std::size(m_tblApplyFormatEmbedding)
               ? (this->*Row(m_tblApplyFormatEmbedding, row))(mode, data, state)
               : 0;
}

// Nothing is returned, unlike the two formatting dispatchers: RemoveRedundantFormatting keeps
// embedded objects whether or not they alter the state.
void CScriptRenderer::ApplyControlEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                                            CScriptState& state) {
    const unsigned row = code - 0xF300u;
    if (row < std::size(m_tblApplyControlEmbedding))
        (this->*Row(m_tblApplyControlEmbedding, row))(mode, data, state);
}

CSize CScriptRenderer::CalcSizeControlChar(eScriptDrawMode mode, WCHAR code, CScriptState& state) {
    const unsigned row = code - 0xF100u;
    return row < std::size(m_tblCalcSizeControlChar)
               ? (this->*Row(m_tblCalcSizeControlChar, row))(mode, code, state)
               : CSize(0, 0);
}

// Measuring can also change the state. The presenter name row applies the presenter's locked
// attributes, so text after it may be measured in another font.
CSize CScriptRenderer::CalcSizeControlEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                                                CScriptState& state) {
    const unsigned row = code - 0xF300u;
    return row < std::size(m_tblCalcSizeControlEmbedding)
               ? (this->*Row(m_tblCalcSizeControlEmbedding, row))(mode, data, state)
               : CSize(0, 0);
}

CSize CScriptRenderer::CalcSizeText(eScriptDrawMode mode, CScriptState& state, const WCHAR* run) {
    // The mode becomes an index on the next step, so a value outside the range has to stop here.
    // The run must end in a terminator, since no length goes with it.
    if (!IsMode(mode))
        return CSize(0, 0);
    return (this->*Row(m_tblCalcSizeText, mode))(mode, state, run);
}

// ---- Apply rows.

int CScriptRenderer::apply_Bold(eScriptDrawMode, WCHAR code, CScriptState& state) {
    // Style codes come in pairs that differ in the lowest bit, odd for on and even for off: 0xF001
    // sets bold and 0xF000 clears it. The other one-bit rows below work the same way.
    return SetBit(state, SCRIPT_STATE_BOLD, code & 1);
}
int CScriptRenderer::apply_Underline(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_UNDERLINE, code & 1);
}
int CScriptRenderer::apply_Italic(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_ITALIC, code & 1);
}
int CScriptRenderer::apply_Inverse(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_INVERSE, code & 1);
}
int CScriptRenderer::apply_Selection(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_SELECTION, code & 1);
}
int CScriptRenderer::apply_NotPrompted(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_NOT_PROMPTED, code & 1);
}
int CScriptRenderer::apply_NotCaptioned(eScriptDrawMode, WCHAR code, CScriptState& state) {
    return SetBit(state, SCRIPT_STATE_NOT_CAPTIONED, code & 1);
}
int CScriptRenderer::apply_Colour(eScriptDrawMode, WCHAR code, CScriptState& state) {
    const DWORD before = state.GetFlags();
    // The colour is a number in a field of several bits, so the old one is cleared before the new
    // one goes in. The five codes 0xF00E to 0xF012 give 0 to 4: 0xF010 stores 2.
    state.SetFlags((before & ~SCRIPT_STATE_COLOUR_MASK) |
                   (static_cast<DWORD>(code - 0xF00E) << SCRIPT_STATE_COLOUR_SHIFT));
    return state.GetFlags() != before;
}

int CScriptRenderer::apply_FontDescriptor(eScriptDrawMode, const WCHAR* data, CScriptState& state) {
    const CFontDescriptor font(data);
    // Naming the font already in force counts as no change, which lets RemoveRedundantFormatting
    // drop the whole group.
    if (!(font != state.GetFont()))
        return 0;
    state.SetFont(font);
    return 1;
}

int CScriptRenderer::apply_Locale(eScriptDrawMode, const WCHAR* data, CScriptState& state) {
    // Decimal digits after optional spaces and sign; what follows them is ignored.
    long value = 0;
    const WCHAR* p = data;
    // The scans stop at the first character that does not fit, so the terminator ends them. The
    // data must therefore be a terminated string and not null.
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min(value * 10 + (*p - u'0'), 0x7FFFFFFFL);
    // The low 16 bits are kept: "1033" gives 1033 and "-1" gives 0xFFFF. Data without digits gives
    // 0.
    const WORD locale = static_cast<WORD>(negative ? -value : value);
    if (locale == state.GetLocale())
        return 0;
    state.SetLocale(locale);
    return 1;
}

void CScriptRenderer::apply_PresenterName(eScriptDrawMode mode, const WCHAR* data,
                                          CScriptState& state) {
    ApplyPresTableStates(mode, state, data);
}

void CScriptRenderer::apply_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&) {}

// ---- State application.

void CScriptRenderer::ApplyEmbeddedStates(eScriptDrawMode mode, CScriptState& state,
                                          const StringW& text) {
    // Elements are taken in stored order, so a later code overrides an earlier one. Characters and
    // hard controls leave the state as it is. No context is needed, which lets CalcStringSizeApply
    // use this to find the state at the end of a line.
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::FormatCode) {
            ApplyFormatChar(mode, e.code, state);
        } else if (e.IsGroup()) {
            const std::u16string data = Data(text, e);
            if (e.kind == eScriptElementKind::FormatGroup)
                ApplyFormatEmbedding(mode, e.code, data.c_str(), state);
            else
                ApplyControlEmbedding(mode, e.code, data.c_str(), state);
        }
    }
}

// Lays the presenter's settings over the state, but just those the table has locked; an unlocked
// attribute keeps what the script gave it. A missing table or an unknown presenter leaves the
// state unchanged.
void CScriptRenderer::ApplyPresTableStates(eScriptDrawMode, CScriptState& state,
                                           const WCHAR* presenterName) {
    if (m_presenters == nullptr)
        return;
    const CPresenter* presenter =
        m_presenters->GetPresenter(presenterName ? presenterName : u"", 1);
    if (presenter == nullptr)
        return;
    const DWORD locks = m_presenters->GetLocks().m_bits;
    const CPresLockableData& data = presenter->GetLockableData();
    DWORD flags = state.GetFlags();
    // The presenter's attributes use the same bit positions as the state flags, so each lock maps
    // straight to the bits it governs. Colour covers a whole field and is replaced as one value.
    const DWORD pairs[][2] = {{presLockBold, SCRIPT_STATE_BOLD},
                              {presLockUnderline, SCRIPT_STATE_UNDERLINE},
                              {presLockItalic, SCRIPT_STATE_ITALIC},
                              {presLockInverse, SCRIPT_STATE_INVERSE},
                              {presLockColour, SCRIPT_STATE_COLOUR_MASK}};
    // A lock forces the attribute off as well as on: with bold locked and a presenter who is not
    // bold, a bold state loses its bold bit.
    for (const auto& [lock, bits] : pairs)
        if (locks & lock)
            flags = (flags & ~bits) | (data.m_attributes & bits);
    state.SetFlags(flags);
    // The font lives outside the flags, so its lock is handled apart from the loop.
    if (locks & presLockFont)
        state.SetFont(data.m_font);
}

// The key holds just what decides which font is made: the descriptor and three digits for bold,
// underline and italic. Bold with italic ends in "101". Colours are left out, so states that
// differ only in colour share a font.
CString CScriptRenderer::BuildCurrentStateString(const CScriptState& state) const {
    CString key = state.GetFont().GetCombinedString();
    const DWORD flags = state.GetFlags();
    key += (flags & SCRIPT_STATE_BOLD) ? "1" : "0";
    key += (flags & SCRIPT_STATE_UNDERLINE) ? "1" : "0";
    key += (flags & SCRIPT_STATE_ITALIC) ? "1" : "0";
    // Font names that differ only in letter case then give the same key and share one made font.
    key.MakeUpper();
    return key;
}

void CScriptRenderer::DropStateFonts() {
    if (m_fontActive) {
        m_stateRender->DetachDC();
        m_fontActive = false;
    }
    m_stateRender = &m_noFont;
    m_stateFonts.clear();
}

CUniRender& CScriptRenderer::StateFontFor(const CString& key, const CScriptState& state) {
    // A font found here is reused without creating anything. Each font has its own allocation, so
    // growth of the list moves the owning pointers and not the fonts, and m_stateRender stays
    // valid. It stops being valid when the list is cleared.
    for (StateFont& kept : m_stateFonts)
        if (kept.key == key)
            return *kept.render;
    // A full list is emptied in one go instead of losing a single entry, and the fonts still in
    // use are then made again on demand.
    if (m_stateFonts.size() >= MaxStateFonts) {
        // Only reached with the state font detached (a new key).
        m_stateRender = &m_noFont;
        m_stateFonts.clear();
    }
    auto render = std::make_unique<CUniRender>();
    const DWORD flags = state.GetFlags();
    const int bold = (flags & SCRIPT_STATE_BOLD) != 0;
    const int underline = (flags & SCRIPT_STATE_UNDERLINE) != 0;
    const int italic = (flags & SCRIPT_STATE_ITALIC) != 0;
    try {
        render->CreateFromDescriptor(MadeFont(state.GetFont()), bold, underline, italic);
    } catch (CException* e) {
        // A font the system cannot make (a face from another machine, say): the text
        // is measured and drawn in the default font with the state's styles.
        e->Delete();
        try {
            render->CreateFromDescriptor(MadeFont(m_defaultFont), bold, underline, italic);
        } catch (CException* again) {
            again->Delete();
            render->Reset();
        }
    }
    // The entry is stored even if the default font had to stand in or both attempts failed. The
    // same key then finds it at once, and the failing creation is not repeated for every run.
    m_stateFonts.push_back(StateFont{key, std::move(render)});
    return *m_stateFonts.back().render;
}

void CScriptRenderer::SetActiveState(eScriptDrawMode mode, const CScriptState& state,
                                     ePromptEdgeType edge) {
    if (!IsMode(mode) || !Ready())
        return;
    const CString key = BuildCurrentStateString(state);
    // Attaching a font is skipped while the key stays the same, so neighbouring runs in one font
    // cost just the comparison.
    if (!m_fontActive || key != m_stateKey) {
        // The old font must be off the context before StateFontFor runs, because a full cache is
        // cleared there and that would destroy a font still attached.
        if (m_fontActive) {
            m_stateRender->DetachDC();
            m_fontActive = false;
        }
        m_stateRender = &StateFontFor(key, state);
        m_stateRender->AttachDC(m_hdc);
        m_fontActive = true;
        m_stateKey = key;
    }
    // Colours are set on each call, even when the font stayed, because the key says nothing about
    // them.
    SetActiveColours(mode, state, edge);
}

void CScriptRenderer::SetActiveColours(eScriptDrawMode mode, const CScriptState& state,
                                       ePromptEdgeType edge) {
    if (mode == sdmPromptOutput || mode == sdmPromptMonitor)
        SetActivePromptColours(state, edge);
    else
        SetActiveEditorColours(state);
}

void CScriptRenderer::SetActiveEditorColours(const CScriptState& state) {
    const DWORD flags = state.GetFlags();
    const int c = static_cast<int>((flags & SCRIPT_STATE_COLOUR_MASK) >> SCRIPT_STATE_COLOUR_SHIFT);
    COLORREF text = m_colours->GetText(c);
    // The not-prompted colour wins over the not-captioned one when both flags are set.
    COLORREF back = (flags & SCRIPT_STATE_NOT_PROMPTED)    ? m_colours->GetNotPromptedColour()
                    : (flags & SCRIPT_STATE_NOT_CAPTIONED) ? m_colours->GetNotCaptionedColour()
                                                           : m_colours->GetBackground();
    // Inverse comes before selection. A selected inverse run therefore shows the former background
    // colour as its text, on the selection colour; in the opposite order the selection colour
    // would end up as the text colour.
    if (flags & SCRIPT_STATE_INVERSE)
        std::swap(text, back);
    if (flags & SCRIPT_STATE_SELECTION)
        back = m_colours->GetSelectionColour();
    m_dc.SetTextColor(text);
    m_dc.SetBkColor(back);
}

void CScriptRenderer::SetActivePromptColours(const CScriptState& state, ePromptEdgeType edge) {
    const DWORD flags = state.GetFlags();
    const int c = static_cast<int>((flags & SCRIPT_STATE_COLOUR_MASK) >> SCRIPT_STATE_COLOUR_SHIFT);
    COLORREF text;
    COLORREF back;
    if (flags & SCRIPT_STATE_NOT_PROMPTED) {
        // Text and background get the same colour, so the run cannot be seen. It still takes up
        // its full width, because measuring does not look at this flag.
        text = back = m_colours->GetBackground();
    } else if (flags & (SCRIPT_STATE_INVERSE | SCRIPT_STATE_NOT_CAPTIONED)) {
        // Inverse and not-captioned runs look alike in the prompt modes, and the edge plays no
        // part in them.
        text = m_colours->GetBackground();
        back = m_colours->GetText(c);
    } else {
        // The edge matters for plain runs alone. The measuring calls here pass petText, which
        // selects the normal text colour.
        back = m_colours->GetBackground();
        text = edge == petLeadingEdge    ? m_colours->GetLeadingEdge(c)
               : edge == petTrailingEdge ? m_colours->GetTrailingEdge(c)
                                         : m_colours->GetText(c);
    }
    m_dc.SetTextColor(text);
    m_dc.SetBkColor(back);
}

// Rebuilds the text without the formatting codes that change nothing at the point where they
// stand. The state is both the starting point and the running result, and ends as the state after
// the last element.
void CScriptRenderer::RemoveRedundantFormatting(eScriptDrawMode mode, StringW& text,
                                                CScriptState& state, const StringW& keep) {
    const std::u16string keepList(static_cast<const WCHAR*>(keep),
                                  static_cast<size_t>(keep.GetLength()));
    std::u16string out;
    bool afterCursor = false;
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    const WCHAR* s = text;
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        bool stays = true;
        if (e.kind == eScriptElementKind::HardControl) {
            // From this cursor onwards, a code listed in keep stays even if it changes nothing.
            // Before the cursor the list has no effect.
            if (e.code == SCCH_INTERNAL_CURSOR_2)
                afterCursor = true;
        } else if (e.kind == eScriptElementKind::FormatCode ||
                   e.kind == eScriptElementKind::FormatGroup) {
            const bool known = e.kind == eScriptElementKind::FormatCode
                                   ? e.code - 0xF000u < std::size(m_tblApplyFormatChar)
                                   : e.code - 0xF200u < std::size(m_tblApplyFormatEmbedding);
            // Codes this renderer does not know are left to whoever wrote them.
            if (known) {
                const int changed =
                    e.kind == eScriptElementKind::FormatCode
                        ? ApplyFormatChar(mode, e.code, state)
                        : ApplyFormatEmbedding(mode, e.code, Data(text, e).c_str(), state);
                // Starting from a state without bold, two 0xF001 codes in a row leave the first,
                // which changed the state, and drop the second, which did not.
                stays = changed || (afterCursor && keepList.find(e.code) != std::u16string::npos);
            }
        } else if (e.kind == eScriptElementKind::EmbeddedObject) {
            // The object itself stays, but its effect has to be followed: a presenter name may
            // change attributes, and whether a later code is redundant depends on the state after
            // it.
            ApplyControlEmbedding(mode, e.code, Data(text, e).c_str(), state);
        }
        if (stays)
            out.append(s + e.start, s + e.end);
    }
    // Elements are copied whole or left out, so an equal length means nothing was removed and the
    // text can stay. The assignment waits until here because s points into the text during the
    // walk.
    if (static_cast<int>(out.size()) != text.GetLength())
        text = StringW(out.c_str(), static_cast<int>(out.size()));
}

// ---- Tables behind item words.

int CScriptRenderer::GetLocaleEntry(WORD locale) {
    // Finds or makes the table row for a locale, so that an item can carry a small index in place
    // of the value. An existing row is preferred, then one holding 0, which counts as free, then a
    // new one. With MaxLocales rows in use, the last row is overwritten.
    for (INT_PTR i = m_locales.GetSize(); i-- > 0;)
        if ((m_locales[i] & 0xFFFF) == locale)
            return static_cast<int>(i);
    for (INT_PTR i = 0; i < m_locales.GetSize(); ++i)
        if ((m_locales[i] & 0xFFFF) == 0) {
            m_locales[i] = locale;
            return static_cast<int>(i);
        }
    if (m_locales.GetSize() < MaxLocales)
        return static_cast<int>(m_locales.Add(locale));
    m_locales[MaxLocales - 1] = locale;
    return MaxLocales - 1;
}

WORD CScriptRenderer::TranslateLocale(int entry) const {
    return entry >= 0 && entry < m_locales.GetSize() ? static_cast<WORD>(m_locales[entry] & 0xFFFF)
                                                     : WORD(0);
}

int CScriptRenderer::MapFont(const CFontDescriptor& font) {
    // Fonts get rows in the same order of preference as locales: an equal font, then a row whose
    // descriptor has a count of 0, then a new row, and at MaxFonts the last row. Equality is
    // tested as not different.
    for (INT_PTR i = m_fonts.GetSize(); i-- > 0;)
        if (!(m_fonts[i] != font))
            return static_cast<int>(i);
    for (INT_PTR i = 0; i < m_fonts.GetSize(); ++i)
        if (m_fonts[i].GetCount() == 0) {
            m_fonts[i] = font;
            return static_cast<int>(i);
        }
    if (m_fonts.GetSize() < MaxFonts) {
        CFontDescriptor copy(font);
        return static_cast<int>(m_fonts.Add(copy));
    }
    m_fonts[MaxFonts - 1] = font;
    return MaxFonts - 1;
}

CFontDescriptor CScriptRenderer::MapFont(int entry) const {
    // An index outside the table falls back to the default font, so the caller gets a descriptor
    // for any number.
    return entry >= 0 && entry < m_fonts.GetSize() ? m_fonts[entry] : m_defaultFont;
}

__mc_item_flags CScriptRenderer::SetMCState(const CScriptState& state) {
    // Packs the state into the flags an item carries; locale and font go in as table indices.
    // SetActiveStateFromMCState undoes this, which works only while those rows keep their values.
    __mc_item_flags flags(__mc_item_flags::FromScriptStateFlags(state.GetFlags()));
    flags.SetLocaleIndex(GetLocaleEntry(state.GetLocale()));
    // Seven bits hold the index, so 0 to 127 survive. A larger one would come back as another row:
    // 130 would return as 2.
    flags.SetFontIndex(MapFont(state.GetFont()) & 0x7F);
    return flags;
}

void CScriptRenderer::SetActiveStateFromMCState(eScriptDrawMode mode, __mc_item_flags flags,
                                                CScriptState& state) {
    // Flags, locale and font of the caller's state are overwritten from the item, so anyone who
    // still needs the state passes a copy.
    state.SetFlags(__mc_item_flags::ToScriptStateFlags(flags.value));
    state.SetLocale(TranslateLocale(flags.GetLocaleIndex()));
    state.SetFont(MapFont(flags.GetFontIndex()));
    SetActiveState(mode, state, petText);
}

// ---- Sizes.

CSize CScriptRenderer::calcsizetext_PromptFormat(eScriptDrawMode mode, CScriptState& state,
                                                 const WCHAR* run) {
    // The state's font has to be on the context before its renderer measures, since m_stateRender
    // is whatever font was activated last.
    SetActiveState(mode, state, petText);
    return m_stateRender->CalcLogicalStringSize(run, -1, 0);
}

CSize CScriptRenderer::calcsize_HardReturn(eScriptDrawMode mode, WCHAR, CScriptState& state) {
    // A line break has no glyph of its own, so a sample letter in the current font supplies the
    // height, and an empty line keeps its height. The prompt modes give it no width; elsewhere it
    // is half as wide as high, so a height of 40 gives a width of 20.
    const int height = CalcSizeText(mode, state, u"X").cy;
    if (mode == sdmPromptOutput || mode == sdmPromptMonitor)
        return CSize(0, height);
    return CSize(height / 2, height);
}

CSize CScriptRenderer::calcsize_MarkerControl(eScriptDrawMode mode, WCHAR, CScriptState&) {
    // The editors size the marker by its bitmap. In the prompt modes it takes a fixed height of 72
    // and no width.
    if (EditorLike(mode))
        return Bitmap(5075);
    return mode == sdmMultiColumnEditor ? Bitmap(5077) : CSize(0, 72);
}

CSize CScriptRenderer::calcsize_ShotLockControl(eScriptDrawMode mode, WCHAR, CScriptState& state) {
    return CalcSizeText(mode, state, u" ");
}

CSize CScriptRenderer::calcsize_FileEndMarker(eScriptDrawMode, WCHAR, CScriptState&) {
    return CSize(0, 60);
}

CSize CScriptRenderer::calcsize_BlockMarkerControl(eScriptDrawMode mode, WCHAR, CScriptState&) {
    // sdmPromptEditorNoBlockMarkers does not get the bitmap's size; like the remaining modes it
    // has no width and a height of 72.
    return mode == sdmPromptEditor ? Bitmap(5175) : CSize(0, 72);
}

CSize CScriptRenderer::calcsize_InternalCursor(eScriptDrawMode, WCHAR, CScriptState&) {
    // A cursor code adds nothing to the line. It does split the text around it into two runs, each
    // measured on its own.
    return CSize(0, 0);
}

CSize CScriptRenderer::calcsize_InternalCursor2(eScriptDrawMode, WCHAR, CScriptState&) {
    return CSize(0, 0);
}

CSize CScriptRenderer::calcsize_PresenterName(eScriptDrawMode mode, const WCHAR* data,
                                              CScriptState& state) {
    // The name is measured in the default font, so its size does not depend on the state. The
    // presenter's locked attributes are applied afterwards, for the text that follows.
    const CSize size = mode == sdmMultiColumnEditor ? CalcSizePresName_MultiColumnEditor(data)
                                                    : CalcSizePresName_Prompt(data);
    ApplyPresTableStates(mode, state, data);
    return size;
}

CSize CScriptRenderer::EventSize(eScriptDrawMode, const WCHAR* data, unsigned int bitmap) {
    // The label stands beside the picture, so widths add up and the larger height counts: a 40 by
    // 24 picture with a 100 by 30 label measures 140 by 30.
    const CSize picture = Bitmap(bitmap);
    const std::u16string label = EventLabel(data);
    const CSize text = RawUnicodeCalcSize(label.c_str(), static_cast<int>(label.size()));
    return CSize(Sum(static_cast<long long>(picture.cx) + text.cx), std::max(picture.cy, text.cy));
}

namespace {
unsigned int PowerPointBitmap(eScriptDrawMode mode) {
    return mode == sdmMultiColumnEditor                          ? 5069
           : mode == sdmPromptOutput || mode == sdmPromptMonitor ? 5071
                                                                 : 5073;
}
unsigned int StandBitmap(eScriptDrawMode mode) {
    return mode == sdmMultiColumnEditor                          ? 5063
           : mode == sdmPromptOutput || mode == sdmPromptMonitor ? 5067
                                                                 : 5065;
}
} // namespace

CSize CScriptRenderer::calcsize_PowerPointEvent(eScriptDrawMode mode, const WCHAR* data,
                                                CScriptState&) {
    return EventSize(mode, data, PowerPointBitmap(mode));
}

CSize CScriptRenderer::calcsize_TR55StandEvent(eScriptDrawMode mode, const WCHAR* data,
                                               CScriptState&) {
    return EventSize(mode, data, StandBitmap(mode));
}

CSize CScriptRenderer::calcsize_ExtMarkerEvent(eScriptDrawMode mode, const WCHAR*, CScriptState&) {
    const CSize size = Bitmap(12005);
    // The prompt modes keep the height of the bitmap but give the marker no width, so it does not
    // push the text aside.
    if (mode == sdmPromptOutput || mode == sdmPromptMonitor)
        return CSize(0, size.cy);
    return size;
}

CSize CScriptRenderer::calcsize_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&) {
    return CSize(0, 0);
}

CSize CScriptRenderer::RawUnicodeCalcSize(const WCHAR* text, int length) {
    if (!Ready())
        return CSize(0, 0);
    // The state font may be attached and m_fontActive still counts on it. Saving the context
    // before the default font goes on and restoring it after that font is detached leaves the
    // state font's selection as it was.
    const int saved = m_dc.SaveDC();
    m_defaultRender.AttachDC(m_hdc);
    const CSize size = m_defaultRender.CalcLogicalStringSize(text, length, 0);
    m_defaultRender.DetachDC();
    m_dc.RestoreDC(saved);
    return size;
}

void CScriptRenderer::RawUnicodeDrawString(int x, int y, UINT options, const CRect& rect,
                                           const WCHAR* text, int length) {
    if (!Ready())
        return;
    // As in RawUnicodeCalcSize, the context is saved and restored round the default font, so
    // drawing a name or label does not disturb the active state.
    const int saved = m_dc.SaveDC();
    m_defaultRender.AttachDC(m_hdc);
    m_defaultRender.DrawLogicalString(x, y, options, rect, text, length, 0);
    m_defaultRender.DetachDC();
    m_dc.RestoreDC(saved);
}

CSize CScriptRenderer::CalcSizePresName_Prompt(const WCHAR* name) {
    // The width is a fixed 10 whatever the length of the name; just the height follows the font.
    // Text 30 high gives 10 by 50 here and 10 by 38 in the multi-column editor.
    return CSize(10, RawUnicodeCalcSize(name, -1).cy + 20);
}

CSize CScriptRenderer::CalcSizePresName_MultiColumnEditor(const WCHAR* name) {
    return CSize(10, RawUnicodeCalcSize(name, -1).cy + 8);
}

// Finds the logical width of a line that will cover at least one device unit. If ten logical units
// make one device unit, a width of 3 maps to 0, is raised to 1 and comes back as 10. The final
// limit of 1 covers scales where one device unit is less than one logical unit.
int CScriptRenderer::MappedLineWidth(int width) {
    POINT p[2] = {{0, 0}, {width, 0}};
    m_dc.LPtoDP(p, 2);
    if (p[1].x - p[0].x < 2)
        p[1].x = p[0].x + 1;
    m_dc.DPtoLP(p, 2);
    return std::max(1, static_cast<int>(p[1].x - p[0].x));
}

// ---- Measuring.

CSize CScriptRenderer::nbdCalcStringSizeApply(eScriptDrawMode mode, CScriptState& state,
                                              const StringW& text) {
    // Characters under one state are collected and measured together, and each code closes the run
    // before it. For "ab", bold on, "cd", the size is "ab" in regular plus "cd" in bold. The
    // caller's state advances along the way and ends as it is after the last element.
    CSize total(0, 0);
    std::u16string run;
    auto endRun = [&] {
        if (!run.empty())
            Add(total, CalcSizeText(mode, state, run.c_str()));
        run.clear();
    };
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::Character) {
            // A zero would end the terminated run early and hide the characters after it, so it is
            // left out.
            if (e.code != 0)
                run += e.code;
            continue;
        }
        // The run has to be measured before the code takes effect, because endRun uses the state
        // as it stands at that moment.
        endRun();
        switch (e.kind) {
            case eScriptElementKind::FormatCode:
                ApplyFormatChar(mode, e.code, state);
                break;
            case eScriptElementKind::HardControl:
                Add(total, CalcSizeControlChar(mode, e.code, state));
                break;
            case eScriptElementKind::FormatGroup:
                ApplyFormatEmbedding(mode, e.code, Data(text, e).c_str(), state);
                break;
            default:
                Add(total, CalcSizeControlEmbedding(mode, e.code, Data(text, e).c_str(), state));
                break;
        }
    }
    // Text after the last code has nothing behind it to close its run.
    endRun();
    return total;
}

void CScriptRenderer::ConvertToOrderedMCItems(eScriptDrawMode mode, const StringW& text,
                                              const CScriptState& start, Items& items,
                                              CArray<int, int>& order, CArray<int, int>& types,
                                              __mc_direction_state& direction, int baseLevel,
                                              int /*flag*/, int endIndex) {
    direction = start.GetDirectionState();
    items.RemoveAll();
    // Works on a copy, so the caller's state stays at the start of the text.
    CScriptState state(start);
    const WCHAR* s = text;
    int runStart = -1;
    auto endRun = [&](int end) {
        if (runStart < 0)
            return;
        const __mc_item_flags flags = SetMCState(state);
        // Each UTF-16 unit becomes an item of its own, while a formatting code makes none and an
        // embedded object makes one. CalcXCoord and FindXCoord count on exactly this when they
        // convert between items and text positions.
        for (int i = runStart; i < end; ++i) {
            CMCItem item(flags, s[i]);
            items.Add(item);
        }
        runStart = -1;
    };
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::Character) {
            if (runStart < 0)
                runStart = e.start;
            continue;
        }
        // The open run takes its flags from the state before this element, so it is closed before
        // the state can change.
        endRun(e.start);
        switch (e.kind) {
            case eScriptElementKind::FormatCode:
                ApplyFormatChar(mode, e.code, state);
                break;
            case eScriptElementKind::FormatGroup:
                ApplyFormatEmbedding(mode, e.code, Data(text, e).c_str(), state);
                break;
            case eScriptElementKind::HardControl: {
                CMCItem item(SetMCState(state), e.code);
                items.Add(item);
                break;
            }
            default: {
                // Built by appending: GCC 12's -Wrestrict misreads the inlined
                // concatenation of two temporaries at -O3.
                std::u16string group(1, e.code);
                group.append(Data(text, e));
                // The item's string holds the code first and the data after it;
                // CalcOrderedStringSizeApply skips that first unit to reach the data.
                CMCItem item(SetMCState(state), group.c_str());
                items.Add(item);
                break;
            }
        }
    }
    endRun(text.GetLength());
    // A position at the very end of the text has no item of its own, so a zero item is added for
    // it to be found by. A negative endIndex adds none. The item takes the last item's flags, with
    // control and string cleared because it is neither.
    if (endIndex >= 0 && endIndex == items.GetSize()) {
        __mc_item_flags flags =
            items.GetSize() > 0 ? items[items.GetSize() - 1].GetFlags() : SetMCState(state);
        flags.SetControl(false);
        flags.SetString(false);
        CMCItem terminator(flags, WCHAR(0));
        items.Add(terminator);
    }
    // From here on the callers read place k as a position on the display, and order[k] as the
    // stored index of the item shown there.
    ResolveBidiOrder(items, order, direction, types, baseLevel);
}

CSize CScriptRenderer::CalcOrderedStringSizeApply(eScriptDrawMode mode, CScriptState& state,
                                                  Items& items, int count) {
    if (!Ready() || !IsMode(mode) || count <= 0 || items.GetSize() == 0)
        return CSize(0, 0);
    const int n = static_cast<int>(items.GetSize());
    count = std::min(count, n);
    // The allowance goes to each run when the whole line is measured and to none for a part of it.
    // The full width can therefore be larger than the parts alone suggest.
    const int extra = count == n ? kOrderedRunAllowance : 0;
    CSize total(0, 0);
    __mc_item_flags current = items[0].GetFlags();
    SetActiveStateFromMCState(mode, current, state);
    std::u16string run;
    // Kept apart from the run being empty: a zero item opens a run without adding text, and that
    // run is still measured.
    bool open = false;
    auto endRun = [&] {
        if (!open)
            return;
        const CSize size = CalcSizeText(mode, state, run.c_str());
        Add(total, CSize(Sum(static_cast<long long>(size.cx) + extra), size.cy));
        run.clear();
        open = false;
    };
    for (int i = 0; i < count; ++i) {
        const CMCItem& item = items[i];
        const WCHAR code = item.GetCode();
        if (!item.IsString() && !scIsControl(code)) {
            // Flags are compared as a whole, so a change of anything they hold, and not just of
            // the font, starts a new run.
            if (!(item.GetFlags() == current)) {
                endRun();
                current = item.GetFlags();
                SetActiveStateFromMCState(mode, current, state);
            }
            open = true;
            if (code != 0)
                run += code;
            continue;
        }
        endRun();
        const unsigned kind = code & 0xFF00;
        // Control items outside these two ranges close the run but add no size.
        if (kind == 0xF100 || kind == 0xF300) {
            // The size of a control can depend on the font, as with a hard return, so the item's
            // own state is made active first.
            current = item.GetFlags();
            SetActiveStateFromMCState(mode, current, state);
            if (kind == 0xF100)
                Add(total, CalcSizeControlChar(mode, code, state));
            else
                Add(total, CalcSizeControlEmbedding(mode, code, item.GetString() + 1, state));
        }
    }
    endRun();
    return total;
}

CSize CScriptRenderer::CalcStringSizeApply(eScriptDrawMode mode, CScriptState& state,
                                           const StringW& text, int baseLevel) {
    if (!Ready() || !IsMode(mode))
        return CSize(0, 0);
    if (!m_unicode->IsBIDIEnabled(1))
        return nbdCalcStringSizeApply(mode, state, text);
    // These arrays are members, so their contents hold only until the next call that measures in
    // this way.
    Items& items = m_measuredItems;
    __mc_direction_state direction;
    ConvertToOrderedMCItems(mode, text, state, items, m_measuredOrder, m_measuredTypes, direction,
                            baseLevel, 0, -1);
    // The state ends with the attributes at the end of the line, its direction untouched.
    const __mc_direction_state kept = state.GetDirectionState();
    // Measuring overwrites its state from the items in display order, and the last item shown need
    // not be the last one stored. A copy takes those changes, and ApplyEmbeddedStates then moves
    // the real state along in stored order.
    CScriptState scratch(state);
    const CSize size =
        CalcOrderedStringSizeApply(mode, scratch, items, static_cast<int>(items.GetSize()));
    ApplyEmbeddedStates(mode, state, text);
    state.SetDirectionState(kept);
    return size;
}

CSize CScriptRenderer::CalcStringSize(eScriptDrawMode mode, CScriptState state, const StringW& text,
                                      int baseLevel) {
    // The state arrives by value, so the caller's copy does not advance; CalcStringSizeApply is
    // the variant that moves it on.
    return CalcStringSizeApply(mode, state, text, baseLevel);
}

int CScriptRenderer::nbdCalcXCoord(eScriptDrawMode mode, const CScriptState& state,
                                   const StringW& text, int position) {
    // A position at or before the start is 0, and one past the end counts as the end. Between
    // them, the coordinate is the width of all the text to the left, measured afresh from the
    // start of the line.
    if (position <= 0)
        return 0;
    position = std::min(position, text.GetLength());
    return CalcStringSize(mode, state, text.Left(position), 0).cx;
}

int CScriptRenderer::CalcXCoord(eScriptDrawMode mode, CScriptState state, const StringW& text,
                                int position, int baseLevel) {
    if (!Ready() || !IsMode(mode) || text.GetLength() == 0)
        return 0;
    // A position between the two halves of a surrogate pair moves back to the start of the
    // character.
    if (InsideCharacter(text, position))
        --position;
    if (!m_unicode->IsBIDIEnabled(1))
        return nbdCalcXCoord(mode, state, text, position);
    // The item index of the position: elements left of it, formatting taking no item.
    int pos = std::clamp(position, 0, text.GetLength());
    // Starts from the number of units and takes off those without an item. With one format code
    // before "ab", position 3 gives index 2; an embedded object of 6 units counts as one item, so
    // 5 come off.
    int index = pos;
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (; scan.ElementBefore(pos, e); pos = e.start) {
        const int length = e.end - e.start;
        if (e.IsFormatting())
            index -= length;
        else if (e.kind == eScriptElementKind::EmbeddedObject)
            index -= length - 1;
    }
    Items items;
    CArray<int, int> order;
    CArray<int, int> types;
    __mc_direction_state direction;
    // Passing the index as endIndex adds the closing zero item when the position is at the end, so
    // the search below has something to find.
    ConvertToOrderedMCItems(mode, text, state, items, order, types, direction, baseLevel, 1, index);
    int v = -1;
    for (INT_PTR k = order.GetSize(); k-- > 0;)
        if (order[k] == index) {
            v = static_cast<int>(k);
            break;
        }
    if (v < 0)
        return 0;
    // Normally the coordinate is the left side of the item, the width of everything shown before
    // it. For types 1 and 5 the item itself is included, which gives its right side. A zero item
    // in first place has nothing to step over, so it stays at 0.
    if (types[v] == 1 || types[v] == 5) {
        if (v == 0 && !items[0].IsString() && items[0].GetChar() == 0)
            return 0;
        ++v;
    }
    if (v == 0)
        return 0;
    CScriptState copy(state);
    return CalcOrderedStringSizeApply(mode, copy, items, v).cx;
}

int CScriptRenderer::nbdFindXCoord(eScriptDrawMode mode, const CScriptState& state,
                                   const StringW& text, int x) {
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    // Tries positions from the last legal one leftwards until the text before one is narrower than
    // x. With widths of 10, 20 and 30 at positions 1 to 3, an x of 25 gives position 2.
    int p = chGetLastLegalPos(text);
    while (p > 0) {
        if (CalcStringSize(mode, state, text.Left(p), 0).cx < x)
            return p;
        chSkipLeftPastFormat(text, p);
        if (p <= 0)
            break;
        // A closed embedded object is stepped over whole, so the position cannot land inside its
        // data; a surrogate pair is likewise passed as two units.
        if (scan.ElementBefore(p, e) && e.kind == eScriptElementKind::EmbeddedObject && e.closed)
            p = e.start;
        else
            p -= InsideCharacter(text, p - 1) ? 2 : 1;
    }
    return chGetFirstLegalPos(text);
}

int CScriptRenderer::FindXCoord(eScriptDrawMode mode, CScriptState state, const StringW& text,
                                int x, int baseLevel) {
    if (!Ready() || !IsMode(mode))
        return 0;
    if (!m_unicode->IsBIDIEnabled(1))
        return nbdFindXCoord(mode, state, text, x);
    Items items;
    CArray<int, int> order;
    CArray<int, int> types;
    __mc_direction_state direction;
    ConvertToOrderedMCItems(mode, text, state, items, order, types, direction, baseLevel, 1, -1);
    const int n = static_cast<int>(items.GetSize());
    if (n == 0)
        return 0;
    CScriptState copy(state);
    int k = 0;
    if (x != 0) {
        // At or beyond the width of the whole line, the answer is the last legal position.
        if (CalcOrderedStringSizeApply(mode, copy, items, n).cx <= x)
            return chGetLastLegalPos(text);
        // Looks for the largest number of leading items that fit within x; the item at place k is
        // then the one under x. With three items of 10 each and an x of 15, two items are too wide
        // and one fits, so k is 1.
        for (k = n - 1; k > 0; --k)
            if (CalcOrderedStringSizeApply(mode, copy, items, k).cx <= x)
                break;
    }
    const int logical = order[k];
    const int last = chGetLastLegalPos(text);
    CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    int p = chGetFirstLegalPos(text);
    // Turns the stored item index back into a text position by stepping over that many elements.
    // Formatting is skipped first each time because it made no item and must not be counted.
    for (int i = 0; i < logical && p < last; ++i) {
        chSkipRightPastFormat(text, p);
        if (p >= last || !scan.ElementAt(p, e))
            break;
        p = e.end;
    }
    p = std::min(p, text.GetLength());
    // A position between the halves of a surrogate pair moves back to the start of that character.
    return InsideCharacter(text, p) ? p - 1 : p;
}
