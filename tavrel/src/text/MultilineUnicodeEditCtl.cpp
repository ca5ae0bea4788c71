#include "tavrel/MultilineUnicodeEditCtl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "platform/Crt.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "tavrel/StringA.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/SystemFunctions.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CMultilineUnicodeEditCtlSink, CObject)
IMPLEMENT_DYNAMIC(CMultilineUnicodeEditCtl, CWnd)

LPCSTR CMultilineUnicodeEditCtl::s_className = nullptr;

namespace {

// Child, visible, vertical scroll bar, tab stop.
constexpr DWORD kStyles = 0x50210000;
// Arrow keys, all other keys and all characters.
constexpr LRESULT kDialogCode = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
// A pushed push button's frame with the rectangle adjusted to its inside, or only the
// adjustment.
constexpr UINT kFramePushedAdjusted = DFCS_ADJUSTRECT | DFCS_PUSHED | DFCS_BUTTONPUSH;
constexpr UINT kFrameAdjusted = DFCS_ADJUSTRECT;
constexpr UINT kOpaqueClipped = ETO_OPAQUE | ETO_CLIPPED;

// The control's keys: Ctrl with C, E, M, V and X.
constexpr UINT kAccelerators = 4002;
constexpr UINT kCommandCopy = 13038;
constexpr UINT kCommandPaste = 13039;
constexpr UINT kCommandCut = 13046;

constexpr WCHAR kLineFeed = 0x000A;

// Where the part of after that differs from before ends (the units behind it are the same
// in both, and as many as can be), or -1 for equal texts.
int ChangeEnd(const StringW& before, const StringW& after) {
    const int lengthBefore = before.GetLength();
    const int lengthAfter = after.GetLength();
    const WCHAR* b = before;
    const WCHAR* a = after;
    const int shorter = std::min(lengthBefore, lengthAfter);
    int same = 0;
    while (same < shorter && b[same] == a[same])
        ++same;
    if (same == shorter && lengthBefore == lengthAfter)
        return -1;
    int behind = 0;
    while (behind < shorter - same && b[lengthBefore - 1 - behind] == a[lengthAfter - 1 - behind])
        ++behind;
    return lengthAfter - behind;
}

bool Held(int key) {
    return GetKeyState(key) < 0;
}

// Attaches a renderer to a context for one measurement or drawing, and detaches it however
// the work ends.
class CAttached {
public:
    CAttached(CUniRender& render, HDC dc) : m_render(render) { m_render.AttachDC(dc); }
    ~CAttached() { m_render.DetachDC(); }
    CAttached(const CAttached&) = delete;
    CAttached& operator=(const CAttached&) = delete;

private:
    CUniRender& m_render;
};

} // namespace

BEGIN_MESSAGE_MAP(CMultilineUnicodeEditCtl, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_CHAR()
ON_COMMAND(kCommandCopy, &CMultilineUnicodeEditCtl::OnCCopy)
ON_COMMAND(kCommandPaste, &CMultilineUnicodeEditCtl::OnCPaste)
ON_COMMAND(kCommandCut, &CMultilineUnicodeEditCtl::OnCCut)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_CONTEXTMENU, &CMultilineUnicodeEditCtl::OnContextMenu)
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_CAPTURECHANGED, &CMultilineUnicodeEditCtl::OnCaptureChanged)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_GETDLGCODE, &CMultilineUnicodeEditCtl::OnGetDlgCode)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CMultilineUnicodeEditCtl::CMultilineUnicodeEditCtl() {
    if (!s_className)
        s_className = AfxRegisterWndClass(
            CS_DBLCLKS, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr);
}

CMultilineUnicodeEditCtl::~CMultilineUnicodeEditCtl() {
    if (m_hWnd)
        DestroyWindow();
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
}

int CMultilineUnicodeEditCtl::Create(CWnd* parent, unsigned int id, const CRect& rect) {
    // Siblings are not clipped away from the control.
    if (!CreateEx(0, s_className, "", kStyles & ~WS_CLIPSIBLINGS, rect, parent, id))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

int CMultilineUnicodeEditCtl::OnCreate(CREATESTRUCTA*) {
    if (Default() == -1)
        return -1;
    m_caret = 0;
    m_horizontalOffset = 0;
    m_onFirstLine = 1;
    m_hasFocus = 0;
    m_manager = CUnicodeManager::Initialise(0);
    m_manager->GetControlsFontDescriptor(m_font);
    m_alignment = m_manager->IsLocaleRTL(m_manager->GetCurrentKeyboardLocale()) ? 1 : 0;
    MakeRenderers(0, 0);
    m_textColour = 0;
    m_backgroundColour = 0xFFFFFF;
    // The selection shows in the system's highlight colours.
    UpdateSysColourMetricCache();
    m_verticalBar = (GetStyle() & WS_VSCROLL) != 0;
    SCROLLINFO bar{
        sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetVerticalBar(bar);
    ++m_layoutGeneration;
    PlaceCaret();
    if (!m_accelerators)
        m_accelerators = AfxLoadAccelerators(kAccelerators);
    return 0;
}

void CMultilineUnicodeEditCtl::OnDestroy() {
    RevokeSink();
    if (m_accelerators) {
        DestroyAcceleratorTable(m_accelerators);
        m_accelerators = nullptr;
    }
    Default();
}

BOOL CMultilineUnicodeEditCtl::PreTranslateMessage(MSG* msg) {
    // The manager's keyboards first: a key they type never reaches the accelerators.
    if (m_manager && m_manager->TranslateMessageHook(msg))
        return TRUE;
    if (m_accelerators && msg && msg->hwnd == m_hWnd &&
        TranslateAcceleratorA(m_hWnd, m_accelerators, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// ---- Settings

void CMultilineUnicodeEditCtl::MakeRenderers(int bold, int italic) {
    auto measuring = std::make_unique<CUniRender>();
    auto drawing = std::make_unique<CUniRender>();
    measuring->CreateFromDescriptor(m_font, bold, 0, italic);
    drawing->CreateFromDescriptor(m_font, bold, 0, italic);
    m_measuringRender = std::move(measuring);
    m_drawingRender = std::move(drawing);
    m_lineHeight = 0;
    ++m_layoutGeneration;
}

const StringW& CMultilineUnicodeEditCtl::Text() const {
    if (m_textInLayout) {
        const CEditText& text = m_layout.GetText();
        const int length = static_cast<int>(text.size());
        text.copy(m_text.GetBufferSetLength(length), 0, text.size());
        m_textInLayout = false;
    }
    return m_text;
}

int CMultilineUnicodeEditCtl::TextLength() const {
    return m_textInLayout ? static_cast<int>(m_layout.GetText().size()) : m_text.GetLength();
}

void CMultilineUnicodeEditCtl::SetString(const unsigned short* text) {
    m_text = reinterpret_cast<const WCHAR*>(text);
    m_textInLayout = false;
    // A text the program sets is where undo starts: undo never brings back an earlier text
    // (nor an empty one) in its place.
    m_undoText = m_text;
    ++m_layoutGeneration;
    m_caret = std::min(m_caret, m_text.GetLength());
    m_horizontalOffset = std::min(m_horizontalOffset, m_text.GetLength());
    if (!m_hWnd)
        return;
    UpdateScrollBar();
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::TidyString(const unsigned short* text) {
    StringW undo = m_undoText;
    SetString(text);
    m_undoText = std::move(undo);
}

void CMultilineUnicodeEditCtl::SetFontData(const char* font, int bold, int italic) {
    StringW text(font ? font : "");
    m_font = CFontDescriptor(static_cast<const WCHAR*>(text));
    m_caret = 0;
    m_horizontalOffset = 0;
    m_lineHeight = 0;
    ++m_layoutGeneration;
    if (!m_hWnd)
        return;
    MakeRenderers(bold, italic);
    GetTextHeight();
    UpdateScrollBar();
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::SetColours(COLORREF text, COLORREF background) {
    m_textColour = text;
    m_backgroundColour = background;
    if (m_hWnd)
        Invalidate();
}

void CMultilineUnicodeEditCtl::SetAlignment(int alignment) {
    m_alignment = alignment;
    if (!m_hWnd)
        return;
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::SetWrap(int wrap) {
    m_wrap = wrap;
    ++m_layoutGeneration;
    if (!m_hWnd)
        return;
    UpdateScrollBar();
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::SetBorder(int border) {
    m_border = border;
    ++m_layoutGeneration;
    if (!m_hWnd)
        return;
    // The frame moves the lines' ends and where the caret stands, and may hide its line.
    UpdateScrollBar();
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::MoveCursorToEnd() {
    DoCursorEnd(true, false);
}

void CMultilineUnicodeEditCtl::ReplaceSel(const unsigned short* text) {
    if (!HasSelection())
        return;
    const auto [first, last] = SelectionText();
    StringW content = Text().Left(first);
    if (text)
        content += reinterpret_cast<const WCHAR*>(text);
    content += Text().Mid(last);
    // The selection's ends stay as they were.
    SetString(reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(content)));
}

void CMultilineUnicodeEditCtl::SetLimitText(short limit) {
    m_limit = limit;
    Text();
    if (m_limit > 0 && m_text.GetLength() > m_limit) {
        // Not between the halves of a surrogate pair or a CR and its LF.
        int keep = m_limit;
        const WCHAR last = m_text[keep - 1];
        const WCHAR next = m_text[keep];
        if (CUnicodeCharTypes::IsSurrogatePair(last, next) || (last == u'\r' && next == kLineFeed))
            --keep;
        m_undoText = m_text = m_text.Left(keep);
    } else if (m_limit < 0) {
        m_undoText = m_text = StringW();
    }
    ++m_layoutGeneration;
    m_caret = 0;
    m_horizontalOffset = 0;
    TextChanged();
}

void CMultilineUnicodeEditCtl::SetMakeUpper(int makeUpper) {
    m_makeUpper = makeUpper;
    if (m_makeUpper) {
        Text();
        m_text.MakeUpper();
        m_undoText = m_text;
        ++m_layoutGeneration;
    }
    m_caret = 0;
    m_horizontalOffset = 0;
    TextChanged();
}

int CMultilineUnicodeEditCtl::GetTextHeight() {
    if (m_lineHeight > 0)
        return m_lineHeight;
    if (!m_measuringRender || !m_hWnd)
        return 0;
    CClientDC dc(this);
    CAttached attached(*m_measuringRender, dc);
    m_lineHeight = m_measuringRender->CalcLogicalStringSize(u"W", 1, 0).cy;
    return m_lineHeight;
}

// ---- Layout

bool CMultilineUnicodeEditCtl::Bidi() const {
    return m_manager && m_manager->IsBIDIEnabled(1);
}

int CMultilineUnicodeEditCtl::AvailableWrapWidth() const {
    CRect client(0, 0, 0, 0);
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    return client.right - client.left - CUnicodeEditLayout::WrapMargin -
           (m_border ? CUnicodeEditLayout::BorderMargin : 0);
}

int CMultilineUnicodeEditCtl::LogicalWidth(CUniRender& render, const WCHAR* text, int count) {
    return count > 0 ? render.CalcLogicalStringSize(text, count, 0).cx : 0;
}

int CMultilineUnicodeEditCtl::GlyphWidth(CUniRender& render, const WCHAR* text, int count) {
    if (count <= 0 || !m_manager)
        return 0;
    // The shapers read up to a zero: give them the slice alone.
    std::u16string slice(text, static_cast<size_t>(count));
    StringW glyphs;
    m_manager->ConvertToGlyphs(slice.c_str(), count, glyphs);
    return render.CalcGlyphStringSize(glyphs, glyphs.GetLength(), 0).cx;
}

CUnicodeEditLayout CMultilineUnicodeEditCtl::BuildFreshLayout() {
    CUnicodeEditLayout layout;
    const int width = AvailableWrapWidth();
    if (!m_measuringRender || !m_hWnd) {
        layout.Build(Text(), TextLength(), m_wrap != 0, width, [](const WCHAR*, int) { return 0; });
        return layout;
    }
    CClientDC dc(this);
    CAttached attached(*m_measuringRender, dc);
    layout.Build(Text(), TextLength(), m_wrap != 0, width, [&](const WCHAR* text, int count) {
        return LogicalWidth(*m_measuringRender, text, count);
    });
    return layout;
}

bool CMultilineUnicodeEditCtl::LayoutIsCurrent() const {
    const int width = m_wrap ? AvailableWrapWidth() : 0;
    const int bidi = m_wrap && Bidi() ? 1 : 0;
    return m_layoutValid && m_layoutBuiltFor == m_layoutGeneration && width == m_layoutWidth &&
           bidi == m_layoutBidi;
}

const CUnicodeEditLayout& CMultilineUnicodeEditCtl::GetLayout() {
    if (!LayoutIsCurrent()) {
        const int width = m_wrap ? AvailableWrapWidth() : 0;
        const int bidi = m_wrap && Bidi() ? 1 : 0;
        m_layout = BuildFreshLayout();
        m_layoutValid = true;
        m_layoutBuiltFor = m_layoutGeneration;
        m_layoutWidth = width;
        m_layoutBidi = bidi;
        LimitPositions();
    }
    return m_layout;
}

void CMultilineUnicodeEditCtl::LimitPositions() {
    // A new layout can end before positions kept from the old one.
    const int end = m_layout.GetLastPosition();
    m_caret = m_layout.GetCaretPlace(std::clamp(m_caret, 0, end));
    m_selectionAnchor = std::clamp(m_selectionAnchor, 0, end);
    m_selectionEnd = std::clamp(m_selectionEnd, 0, end);
    m_horizontalOffset = std::max(m_horizontalOffset, 0);
}

// ---- The vertical bar

int CMultilineUnicodeEditCtl::ScrollPosition() const {
    return m_hWnd ? GetScrollPos(SB_VERT) : 0;
}

void CMultilineUnicodeEditCtl::SetScrollPosition(int position) {
    SCROLLINFO bar{sizeof(SCROLLINFO), SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, position, 0};
    SetVerticalBar(bar);
}

void CMultilineUnicodeEditCtl::SetVerticalBar(SCROLLINFO bar) {
    if (!m_verticalBar)
        bar.fMask &= ~static_cast<UINT>(SIF_DISABLENOSCROLL);
    SetScrollInfo(SB_VERT, &bar, TRUE);
}

void CMultilineUnicodeEditCtl::UpdateScrollBar() {
    const int lines = GetLayout().GetLineCount();
    // With no lines the range is 0 to -1 and the page 0.
    const int page = std::max(std::min(2, lines - 1), 0);
    SCROLLINFO bar{sizeof(SCROLLINFO),
                   SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL,
                   0,
                   lines - 1,
                   static_cast<UINT>(page),
                   0,
                   0};
    SetVerticalBar(bar);
    UpdateWindow();
}

void CMultilineUnicodeEditCtl::OnVScroll(UINT code, UINT, CScrollBar*) {
    SCROLLINFO bar{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(SB_VERT, &bar, SIF_ALL);
    const int lines = GetLayout().GetLineCount();
    const int last = std::max(lines - 1, 0);
    int position = bar.nPos;
    switch (code) {
        case SB_LINEUP:
            position = std::max(position - 1, 0);
            break;
        case SB_LINEDOWN:
            position = std::min(position + 1, last);
            break;
        case SB_PAGEUP:
            position = std::max(position - 2, 0);
            break;
        case SB_PAGEDOWN:
            position = std::min(position + 2, last);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            position = bar.nTrackPos;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = last;
            break;
        case SB_ENDSCROLL:
            break;
        default:
            return;
    }
    SetScrollPosition(position);
    // A thumb dragged past the lines (a bar not yet renewed) stops at the last one.
    m_caret = GetLayout().GetLineStart(std::clamp(position, 0, std::max(lines - 1, 0)));
    PlaceCaret();
    Invalidate();
}

// ---- The caret

void CMultilineUnicodeEditCtl::PlaceCaret() {
    if (!m_hWnd || !m_measuringRender)
        return;
    const CUnicodeEditLayout& layout = GetLayout();
    const int lines = layout.GetLineCount();
    const int line = layout.GetLineOfPosition(m_caret);
    const int start = layout.GetLineStart(line);
    const int h = GetTextHeight();
    const int scroll = ScrollPosition();
    m_onLastLine = line >= lines - 1 ? 1 : 0;
    m_onFirstLine = line == 0 ? 1 : 0;

    const std::u16string text = layout.GetShownText(line);
    const int column = std::clamp(m_caret - start, 0, static_cast<int>(text.size()));
    // Behind a character the caret stands at its side; else before the character at it, or
    // at the end marker's place at the line's end.
    const bool behind = m_caret == m_caretBehindAt && column > 0;
    const bool atEnd = column == static_cast<int>(text.size()) && !behind;
    CEditDisplayLine display;
    const bool bidi = Bidi();
    display.Build(text, atEnd, bidi, bidi ? layout.GetParagraphLevel(line) : -1);
    const int v = behind ? display.BoundaryBehind(column) : display.Boundary(column);

    // Keep the caret's line drawn (the first line shown when none fits); with no height there
    // is nothing to scroll by.
    const CRect area = TextArea();
    bool repaint = false;
    int position = scroll;
    if (h > 0) {
        while (position < line && !EditLineShown(line, position, h, area.bottom))
            ++position;
        position = std::min(position, line);
        if (position != scroll) {
            SetScrollPosition(position);
            UpdateWindow();
            repaint = true;
        }
    }

    EditCaretPlacement placement;
    {
        CClientDC dc(this);
        CAttached attached(*m_measuringRender, dc);
        placement = PlaceEditCaret(display.m_text, atEnd, v, m_horizontalOffset, m_alignment,
                                   area.left, area.right, [&](const WCHAR* from, int count) {
                                       return GlyphWidth(*m_measuringRender, from, count);
                                   });
    }
    if (placement.offset != m_horizontalOffset) {
        m_horizontalOffset = placement.offset;
        repaint = true;
    }
    m_caretY = EditLineTop(line, position, h);
    m_caretX = placement.x;
    if (m_hasFocus)
        SetCaretPos(m_caretX, m_caretY);
    if (repaint)
        Invalidate();
}

CRect CMultilineUnicodeEditCtl::TextArea() const {
    const CRect client = CClientRect(m_hWnd);
    const int frame = EditFrame(m_border != 0);
    return CRect(client.left + frame, client.top + frame, client.right - frame,
                 client.bottom - frame);
}

int CMultilineUnicodeEditCtl::CursorPosFromPoint(CPoint point) {
    const CUnicodeEditLayout& layout = GetLayout();
    if (!m_measuringRender || layout.GetLineCount() == 0)
        return 0;
    const int h = GetTextHeight();
    const CRect area = TextArea();
    CClientDC dc(this);
    CAttached attached(*m_measuringRender, dc);
    bool behind = false;
    const int position = EditPositionFromPoint(
        layout, point.x, point.y, h, ScrollPosition(), m_horizontalOffset, m_alignment, area.left,
        area.right, Bidi(),
        [&](const WCHAR* text, int count) { return GlyphWidth(*m_measuringRender, text, count); },
        &behind);
    m_caretBehindAt = behind ? position : -1;
    return position;
}

// ---- Keys

void CMultilineUnicodeEditCtl::OnKeyDown(UINT key, UINT, UINT) {
    const bool shift = Held(VK_SHIFT);
    const bool control = Held(VK_CONTROL);
    const bool alt = Held(VK_MENU);
    switch (key) {
        case VK_BACK:
            if (alt)
                UndoChanges();
            else
                DoBackspace();
            return;
        case VK_TAB:
            if (m_sink)
                m_sink->OnTabPressed(shift ? 1 : 0);
            return;
        case VK_RETURN:
            if (shift)
                OnSoftReturn();
            else if (control)
                OnHardReturn();
            else if (m_sink)
                m_sink->OnReturnPressed();
            return;
        case VK_ESCAPE:
            if (m_sink)
                m_sink->OnEscapePressed();
            return;
        case VK_END:
            DoCursorEnd(control, shift);
            return;
        case VK_HOME:
            DoCursorHome(control, shift);
            return;
        case VK_LEFT:
            DoCursorLeft(control, shift);
            return;
        case VK_RIGHT:
            DoCursorRight(control, shift);
            return;
        case VK_UP:
            DoCursorUp(shift);
            return;
        case VK_DOWN:
            DoCursorDown(shift);
            return;
        case VK_PRIOR:
            OnVScroll(SB_PAGEUP, 0, nullptr);
            return;
        case VK_NEXT:
            OnVScroll(SB_PAGEDOWN, 0, nullptr);
            return;
        case VK_INSERT:
            if (control)
                CopySelectedText();
            else if (shift)
                PasteText();
            else
                break;
            return;
        case VK_DELETE:
            if (shift)
                CutSelectedText();
            else
                DoDelete();
            return;
        case 'A':
            if (!control)
                break;
            SelectAllText();
            PlaceCaret();
            Invalidate();
            return;
        case 'C':
            if (!control)
                break;
            CopySelectedText();
            return;
        case 'V':
            if (!control)
                break;
            PasteText();
            return;
        case 'X':
            if (!control)
                break;
            CutSelectedText();
            return;
        case 'Z':
            if (!control)
                break;
            UndoChanges();
            return;
        default:
            break;
    }
    Default();
}

// With Alt held the keyboard gives Backspace as a system key: Alt+Backspace is the
// control's undo, every other system key goes on to the window's menu.
void CMultilineUnicodeEditCtl::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_BACK && Held(VK_MENU)) {
        OnKeyDown(key, repeat, flags);
        return;
    }
    Default();
}

void CMultilineUnicodeEditCtl::UpdateSelection(int before, bool shift) {
    if (!shift) {
        if (m_selectionAnchor != m_selectionEnd) {
            m_selectionAnchor = 0;
            m_selectionEnd = 0;
            Invalidate();
        }
        return;
    }
    if (m_selectionAnchor == m_selectionEnd)
        m_selectionAnchor = before;
    m_selectionEnd = m_caret;
    Invalidate();
}

void CMultilineUnicodeEditCtl::MoveBackward(bool control) {
    const CUnicodeEditLayout& layout = GetLayout();
    if (!control) {
        m_caret = layout.GetCaretPlace(std::max(m_caret - 1, 0), true);
        return;
    }
    const CEditText& text = layout.GetText();
    const int t = layout.GetTextPosition(m_caret);
    for (int i = t - 2; i >= 0; --i)
        if (text[i] == u' ') {
            m_caret = layout.GetDisplayPosition(i + 1);
            return;
        }
    m_caret = 0;
}

void CMultilineUnicodeEditCtl::MoveForward(bool control) {
    const CUnicodeEditLayout& layout = GetLayout();
    const int length = static_cast<int>(layout.GetText().size());
    // Wrapped, the end of a line and the start of the next are one text position apart
    // in display positions only.
    const int bound = layout.IsWrapped() ? length + layout.GetLineOfPosition(m_caret) : length;
    if (!control) {
        m_caret = layout.GetCaretPlace(std::min(m_caret + 1, bound));
        return;
    }
    if (m_caret >= bound)
        return;
    const CEditText& text = layout.GetText();
    const int t = layout.GetTextPosition(m_caret);
    for (int i = t + 1; i < length; ++i)
        if (text[i] == u' ') {
            m_caret = layout.GetDisplayPosition(i);
            return;
        }
    m_caret = layout.GetLastPosition();
}

void CMultilineUnicodeEditCtl::DoCursorLeft(bool control, bool shift) {
    const int before = m_caret;
    if (m_manager && m_manager->IsLocaleRTL(m_manager->GetCurrentKeyboardLocale()))
        MoveForward(control);
    else
        MoveBackward(control);
    PlaceCaret();
    UpdateSelection(before, shift);
}

void CMultilineUnicodeEditCtl::DoCursorRight(bool control, bool shift) {
    const int before = m_caret;
    if (m_manager && m_manager->IsLocaleRTL(m_manager->GetCurrentKeyboardLocale()))
        MoveBackward(control);
    else
        MoveForward(control);
    PlaceCaret();
    UpdateSelection(before, shift);
}

void CMultilineUnicodeEditCtl::DoCursorUp(bool shift) {
    if (m_onFirstLine && !shift) {
        if (m_sink)
            m_sink->OnCursorUpFromFirstLine();
        return;
    }
    const int before = m_caret;
    // From the first line shown the point is above the client, on the line scrolled out of
    // view above it.
    m_caret = CursorPosFromPoint(CPoint(m_caretX, m_caretY - GetTextHeight()));
    PlaceCaret();
    UpdateSelection(before, shift);
}

void CMultilineUnicodeEditCtl::DoCursorDown(bool shift) {
    if (m_onLastLine && !shift) {
        if (m_sink)
            m_sink->OnCursorDownFromLastLine();
        return;
    }
    const int before = m_caret;
    m_caret = CursorPosFromPoint(CPoint(m_caretX, m_caretY + GetTextHeight()));
    PlaceCaret();
    UpdateSelection(before, shift);
}

void CMultilineUnicodeEditCtl::DoCursorHome(bool control, bool shift) {
    const int before = m_caret;
    const CUnicodeEditLayout& layout = GetLayout();
    m_caret = control ? 0 : layout.GetLineStart(layout.GetLineOfPosition(m_caret));
    PlaceCaret();
    UpdateSelection(before, shift);
}

void CMultilineUnicodeEditCtl::DoCursorEnd(bool control, bool shift) {
    const int before = m_caret;
    const CUnicodeEditLayout& layout = GetLayout();
    const int line = layout.GetLineOfPosition(m_caret);
    if (control)
        m_caret = layout.GetLastPosition();
    else if (line < layout.GetLineCount())
        m_caret = layout.GetLineEnd(line);
    PlaceCaret();
    UpdateSelection(before, shift);
}

BOOL CMultilineUnicodeEditCtl::SelectAllText() {
    m_selectionAnchor = 0;
    m_selectionEnd = GetLayout().GetLastPosition();
    m_caret = m_selectionEnd;
    return TRUE;
}

LRESULT CMultilineUnicodeEditCtl::OnGetDlgCode(WPARAM, LPARAM) {
    return kDialogCode;
}

// ---- Editing

std::pair<int, int> CMultilineUnicodeEditCtl::SelectionText() {
    const CUnicodeEditLayout& layout = GetLayout();
    // Ends past the text (a shorter replacement leaves them there) take what lies inside.
    int low = layout.GetTextPosition(std::min(m_selectionAnchor, m_selectionEnd));
    int high = layout.GetTextPosition(std::max(m_selectionAnchor, m_selectionEnd));
    // An end a new text left inside a surrogate pair or a CR LF takes it whole.
    if (layout.IsInsideCharacter(low))
        --low;
    if (layout.IsInsideCharacter(high))
        ++high;
    return {low, std::max(low, high)};
}

int CMultilineUnicodeEditCtl::DisplayPositionFor(int t, int preferred) {
    const CUnicodeEditLayout& layout = GetLayout();
    if (preferred >= 0 && preferred <= layout.GetLastPosition() &&
        layout.GetTextPosition(preferred) == t && layout.GetCaretPlace(preferred) == preferred)
        return preferred;
    return layout.GetCaretPlace(layout.GetDisplayPosition(t));
}

void CMultilineUnicodeEditCtl::ReplaceText(int at, int removed, const WCHAR* inserted, int count) {
    const int length = TextLength();
    at = std::clamp(at, 0, length);
    removed = std::clamp(removed, 0, length - at);
    count = inserted ? std::max(count, 0) : 0;
    const bool renew = LayoutIsCurrent() && m_hWnd && m_measuringRender;
    if (renew) {
        // The kept layout changes its text in place; the control's copy is made again only
        // when something asks for it.
        CClientDC dc(this);
        CAttached attached(*m_measuringRender, dc);
        m_layout.Renew(at, removed, inserted, count, AvailableWrapWidth(),
                       [&](const WCHAR* from, int units) {
                           return LogicalWidth(*m_measuringRender, from, units);
                       });
        m_textInLayout = true;
        LimitPositions();
        return;
    }
    Text();
    // In place: the text behind the change moves, nothing before it is copied. The buffer
    // grows by half again when full, so typing does not reallocate the whole text each key.
    const int grown = length - removed + count;
    if (grown > m_text.GetAllocLength())
        m_text.GetBuffer(grown + std::max(grown / 2, 64));
    const int tail = length - at - removed;
    if (grown > length)
        m_text.GetBufferSetLength(grown);
    WCHAR* units = m_text.GetBuffer(0);
    std::memmove(units + at + count, units + at + removed,
                 sizeof(WCHAR) * static_cast<size_t>(tail));
    if (count > 0)
        std::memcpy(units + at, inserted, sizeof(WCHAR) * static_cast<size_t>(count));
    if (grown < length)
        m_text.GetBufferSetLength(grown);
    ++m_layoutGeneration;
}

void CMultilineUnicodeEditCtl::TextChanged() {
    if (!m_hWnd)
        return;
    UpdateScrollBar();
    PlaceCaret();
    Invalidate();
}

int CMultilineUnicodeEditCtl::DeleteSelection() {
    m_undoText = Text();
    const int low = std::min(m_selectionAnchor, m_selectionEnd);
    const auto [first, last] = SelectionText();
    ReplaceText(first, last - first, nullptr, 0);
    m_caret = DisplayPositionFor(first, low);
    m_selectionAnchor = 0;
    m_selectionEnd = 0;
    return first;
}

void CMultilineUnicodeEditCtl::OnChar(UINT character, UINT, UINT) {
    // A negative limit refuses every character.
    if (m_limit != 0 && TextLength() >= m_limit)
        return;
    WCHAR unit = m_manager ? m_manager->ConvertCharMessage(character)
                           : static_cast<WCHAR>(character & 0xFFFF);
    if (unit < 0x0020 || unit == 0x007F)
        return;
    // A surrogate pair comes as two characters and goes in whole or not at all: its first
    // half only where both fit, its second only directly behind its first.
    if (CUnicodeCharTypes::IsHighSurrogate(unit) && m_limit != 0 && TextLength() + 2 > m_limit)
        return;
    if (CUnicodeCharTypes::IsLowSurrogate(unit)) {
        const CUnicodeEditLayout& layout = GetLayout();
        const int t = layout.GetTextPosition(m_caret);
        if (HasSelection() || t == 0 ||
            !CUnicodeCharTypes::IsHighSurrogate(layout.GetText()[static_cast<size_t>(t - 1)]))
            return;
    }
    // Typed over a selection, the character takes the selection's place.
    const int replaced = HasSelection() ? DeleteSelection() : -1;
    if (m_makeUpper)
        unit = towupper(unit);
    const CUnicodeEditLayout& old = GetLayout();
    const int caret = m_caret;
    const int before = old.GetLineOfPosition(caret);
    const int t = replaced >= 0 ? replaced : old.GetTextPosition(caret);
    ReplaceText(t, 0, &unit, 1);
    // Behind the new character, and on as many lines further as the caret's line moved.
    const CUnicodeEditLayout& layout = GetLayout();
    const int moved = layout.GetLineOfPosition(caret + 1) - before;
    m_caret = DisplayPositionFor(t + 1, caret + 1 + moved);
    m_caretBehindAt = m_caret;
    TextChanged();
}

void CMultilineUnicodeEditCtl::DoBackspace() {
    if (HasSelection()) {
        DeleteSelection();
        TextChanged();
        return;
    }
    const CUnicodeEditLayout& old = GetLayout();
    const int caret = m_caret;
    const int t = old.GetTextPosition(caret);
    if (caret <= 0 || t <= 0)
        return;
    const int before = old.GetLineOfPosition(caret);
    // A surrogate pair or a CR LF goes whole.
    const int from = old.GetPreviousCharacter(t);
    ReplaceText(from, t - from, nullptr, 0);
    const CUnicodeEditLayout& layout = GetLayout();
    int position = caret - (t - from);
    // Wrapped, a line's end and the next line's start are one text position: stepping back
    // onto an earlier line (or off the last one) takes one more step. Unwrapped, display
    // positions are text positions.
    if (layout.IsWrapped()) {
        const int line = layout.GetLineOfPosition(position);
        if (line < before || line >= layout.GetLineCount())
            --position;
    }
    m_caret = DisplayPositionFor(from, position);
    TextChanged();
}

void CMultilineUnicodeEditCtl::DoDelete() {
    if (HasSelection()) {
        DeleteSelection();
        TextChanged();
        return;
    }
    const CUnicodeEditLayout& old = GetLayout();
    const int caret = m_caret;
    const int t = old.GetTextPosition(caret);
    if (t >= TextLength())
        return;
    ReplaceText(t, old.GetNextCharacter(t) - t, nullptr, 0);
    m_caret = DisplayPositionFor(t, caret);
    TextChanged();
}

void CMultilineUnicodeEditCtl::OnSoftReturn() {
    InsertLineFeed(false);
}

void CMultilineUnicodeEditCtl::OnHardReturn() {
    InsertLineFeed(true);
}

void CMultilineUnicodeEditCtl::InsertLineFeed(bool hard) {
    const CUnicodeEditLayout& old = GetLayout();
    const int caret = m_caret;
    const int before = old.GetLineOfPosition(caret);
    const int t = old.GetTextPosition(caret);
    const WCHAR feed = kLineFeed;
    ReplaceText(t, 0, &feed, 1);
    const CUnicodeEditLayout& layout = GetLayout();
    int position = caret + 1;
    // A hard return goes on to the start of the new line.
    if (hard)
        while (position < layout.GetLastPosition() && layout.GetLineOfPosition(position) == before)
            ++position;
    m_caret = DisplayPositionFor(t + 1, position);
    TextChanged();
}

BOOL CMultilineUnicodeEditCtl::CopySelectedText() {
    if (!HasSelection())
        return FALSE;
    const auto [first, last] = SelectionText();
    const StringW text = Text().Mid(first, last - first);
    if (!::OpenClipboard(m_hWnd))
        return FALSE;
    ::EmptyClipboard();
    // Both forms, each ended by a zero; a form whose block cannot be made is left out.
    int put = 0;
    auto putBlock = [&](UINT format, const void* data, size_t bytes, size_t zero) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes + zero);
        if (!block)
            return;
        auto* target = static_cast<BYTE*>(GlobalLock(block));
        if (!target) {
            GlobalFree(block);
            return;
        }
        if (bytes)
            std::memcpy(target, data, bytes);
        std::memset(target + bytes, 0, zero);
        GlobalUnlock(block);
        if (::SetClipboardData(format, block))
            ++put;
        else
            GlobalFree(block);
    };
    putBlock(CF_UNICODETEXT, static_cast<const WCHAR*>(text),
             static_cast<size_t>(text.GetLength()) * sizeof(WCHAR), sizeof(WCHAR));
    const StringA ansi(static_cast<const WCHAR*>(text));
    putBlock(CF_TEXT, static_cast<const char*>(ansi), static_cast<size_t>(ansi.GetLength()), 1);
    ::CloseClipboard();
    // Only text that is on the clipboard counts as copied: cut deletes nothing otherwise.
    return put > 0 ? TRUE : FALSE;
}

BOOL CMultilineUnicodeEditCtl::CutSelectedText() {
    const BOOL copied = CopySelectedText();
    if (copied) {
        DeleteSelection();
        TextChanged();
    }
    return copied;
}

BOOL CMultilineUnicodeEditCtl::GetClipboardText(StringW& text) {
    if (!::OpenClipboard(m_hWnd))
        return FALSE;
    BOOL found = FALSE;
    // Read up to the first zero or the end of the block, whichever comes first: a block
    // put there by someone else need not hold a zero.
    if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
        if (const auto* units = static_cast<const WCHAR*>(GlobalLock(block))) {
            const size_t size = GlobalSize(block) / sizeof(WCHAR);
            const size_t length = std::find(units, units + size, WCHAR(0)) - units;
            text = StringW(units, static_cast<int>(length));
            found = TRUE;
            GlobalUnlock(block);
        }
    } else if (::IsClipboardFormatAvailable(CF_TEXT)) {
        HANDLE block = ::GetClipboardData(CF_TEXT);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            const size_t size = GlobalSize(block);
            const size_t length = std::find(bytes, bytes + size, '\0') - bytes;
            const std::string ansi(bytes, length);
            GlobalUnlock(block);
            text = StringW(ansi.c_str());
            found = TRUE;
        }
    }
    ::CloseClipboard();
    return found;
}

BOOL CMultilineUnicodeEditCtl::PasteText() {
    StringW pasted;
    if (!GetClipboardText(pasted))
        return FALSE;
    m_undoText = Text();
    const int t = HasSelection() ? DeleteSelection() : GetLayout().GetTextPosition(m_caret);
    const int count = pasted.GetLength();
    ReplaceText(t, 0, pasted, count);
    m_caret = DisplayPositionFor(t + count, -1);
    m_caretBehindAt = m_caret;
    TextChanged();
    return TRUE;
}

void CMultilineUnicodeEditCtl::UndoChanges() {
    const StringW text = Text();
    m_text = m_undoText;
    m_undoText = text;
    ++m_layoutGeneration;
    m_selectionAnchor = 0;
    m_selectionEnd = 0;
    // The caret goes to the change: behind the text the exchange put back, or where the text
    // it took out was, so that what is typed next goes there. Typing is not recorded, so the
    // change is found by comparing the two texts, not kept from when it was made. An end
    // inside a surrogate pair or a CR LF gives the caret the place behind the character.
    if (const int end = ChangeEnd(text, m_text); end >= 0)
        m_caret = DisplayPositionFor(end, -1);
    TextChanged();
}

void CMultilineUnicodeEditCtl::OnCCopy() {
    CopySelectedText();
}

void CMultilineUnicodeEditCtl::OnCPaste() {
    PasteText();
}

void CMultilineUnicodeEditCtl::OnCCut() {
    CutSelectedText();
}

// ---- Mouse

void CMultilineUnicodeEditCtl::OnLButtonDown(UINT, CPoint point) {
    // The field takes the keys with the press, unless the field left keeps them or a box
    // it raised took the release: the press is then over, and the field holds no capture.
    if (!::TakeFocusForPress(m_hWnd))
        return;
    m_caret = CursorPosFromPoint(point);
    PlaceCaret();
    m_selectionAnchor = m_caret;
    m_selectionEnd = m_caret;
    m_dragging = 1;
    Invalidate();
    if (m_sink)
        m_sink->OnMouseButtonDown();
    SetCapture();
    Default();
}

void CMultilineUnicodeEditCtl::OnMouseMove(UINT, CPoint point) {
    if (m_dragging) {
        m_caret = CursorPosFromPoint(point);
        PlaceCaret();
        m_selectionEnd = m_caret;
        Invalidate();
    }
    Default();
}

void CMultilineUnicodeEditCtl::OnLButtonUp(UINT, CPoint) {
    // Only the release of the field's own press ends it. One whose press ended as the field
    // took the focus (a box raised by the field left took the release, or is showing while
    // its loop hands on a release that came before it) takes neither the focus nor the
    // window active over the box.
    if (!m_dragging) {
        Default();
        return;
    }
    m_dragging = 0;
    Invalidate();
    ::ReleaseCapture();
    if (m_sink)
        m_sink->OnMouseButtonUp();
    SetFocus();
    Default();
}

// The pointer taken away before the release (the person went to another program, which
// takes the release): the drag ends with the selection as it is, as no release will end it.
LRESULT CMultilineUnicodeEditCtl::OnCaptureChanged(WPARAM, LPARAM lParam) {
    if (m_dragging && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_dragging = 0;
        if (m_sink)
            m_sink->OnMouseButtonUp();
    }
    return Default();
}

void CMultilineUnicodeEditCtl::OnLButtonDblClk(UINT, CPoint point) {
    m_caret = CursorPosFromPoint(point);
    const CUnicodeEditLayout& layout = GetLayout();
    const CEditText& text = layout.GetText();
    const int length = static_cast<int>(text.size());
    const int t = layout.GetTextPosition(m_caret);
    // A word runs between white space: spaces, tabs and line ends.
    auto apart = [&](int i) {
        const WCHAR c = text[i];
        const int type = CUnicodeCharTypes::GetBiDirectionalType(c);
        return (c >= 0x0009 && c <= 0x000D) || type == CUnicodeCharTypes::bidiWS ||
               type == CUnicodeCharTypes::bidiS || type == CUnicodeCharTypes::bidiB;
    };
    if (t < length && !apart(t)) {
        int first = t;
        while (first > 0 && !apart(first - 1))
            --first;
        int last = t;
        while (last < length && !apart(last))
            ++last;
        m_selectionAnchor = layout.GetDisplayPosition(first);
        m_selectionEnd = layout.GetDisplayPosition(last);
        m_caret = m_selectionEnd;
    }
    PlaceCaret();
    Invalidate();
    Default();
}

void CMultilineUnicodeEditCtl::OnRButtonDown(UINT, CPoint) {
    // The field pressed takes the keys, so that what is typed after its context menu goes
    // there; the caret and the selection stay.
    ::TakeFocusForPress(m_hWnd);
    Default();
}

// Each item does what its key does: Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V, Delete and Ctrl+A.
LRESULT CMultilineUnicodeEditCtl::OnContextMenu(WPARAM, LPARAM lParam) {
    StringW pasted;
    const auto [first, last] = SelectionText();
    EDIT_MENU_STATE state;
    state.canUndo = !(Text() == m_undoText);
    state.selected = HasSelection();
    state.allSelected = last - first >= TextLength();
    state.clipboardText = GetClipboardText(pasted) && pasted.GetLength() > 0;
    const HWND window = m_hWnd;
    const UINT command =
        TrackEditContextMenu(window, lParam, POINT{m_caretX, m_caretY + GetTextHeight()}, state);
    // A window gone with the menu took the control with it.
    if (!::IsWindow(window))
        return 0;
    switch (command) {
        case WM_UNDO:
            UndoChanges();
            break;
        case WM_CUT:
            CutSelectedText();
            break;
        case WM_COPY:
            CopySelectedText();
            break;
        case WM_PASTE:
            PasteText();
            break;
        case WM_CLEAR:
            DoDelete();
            break;
        case EM_SETSEL:
            SelectAllText();
            PlaceCaret();
            Invalidate();
            break;
        default:
            break;
    }
    return 0;
}

// ---- Focus

namespace {

// Whether the other window (the one the focus goes to or comes from) is in the field's
// top-level window: none is not.
bool WithinTheFieldsWindow(HWND field, const CWnd* other) {
    const auto topLevel = [](HWND window) {
        while (window && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            window = ::GetParent(window);
        return window;
    };
    return other && other->m_hWnd && topLevel(other->m_hWnd) == topLevel(field);
}

} // namespace

void CMultilineUnicodeEditCtl::OnSetFocus(CWnd* previous) {
    Default();
    CreateCaret(m_hWnd, nullptr, GetSystemMetrics(SM_CXBORDER), GetTextHeight());
    SetCaretPos(m_caretX, m_caretY);
    ShowCaret(m_hWnd);
    m_hasFocus = 1;
    // Back with its window (from another program, or a box the program raised): what is typed
    // next goes on from where the person was, and replaces nothing. From another control of
    // the window the field selects as the person moved to it.
    const bool comingBack = m_leftWithItsWindow && !WithinTheFieldsWindow(m_hWnd, previous);
    m_leftWithItsWindow = false;
    if (!comingBack) {
        m_selectionAnchor = 0;
        m_selectionEnd = m_initialHighlightOff ? 0 : GetLayout().GetEndOfText();
    }
    PlaceCaret();
    Invalidate();
}

void CMultilineUnicodeEditCtl::OnKillFocus(CWnd* next) {
    Default();
    m_leftWithItsWindow = !WithinTheFieldsWindow(m_hWnd, next);
    HideCaret(m_hWnd);
    DestroyCaret();
    m_hasFocus = 0;
    Invalidate();
    HWND other = next ? next->m_hWnd : nullptr;
    if (other != m_hWnd && !(other && ::IsChild(other, m_hWnd)) && m_sink)
        m_sink->OnFocusLost();
}

// ---- Painting

void CMultilineUnicodeEditCtl::OnPaint() {
    CPaintDC dc(this);
    if (m_painting || !m_drawingRender)
        return;
    // However the paint ends, a later one may run and the renderer is let go.
    struct Painting {
        int& flag;
        CUniRender& render;
        ~Painting() {
            flag = 0;
            render.DetachDC();
        }
    } painting{m_painting, *m_drawingRender};
    m_painting = 1;

    CRect frame = CClientRect(this);
    dc.SetBkMode(TRANSPARENT);
    DrawFrameControl(dc, &frame, DFC_BUTTON, m_border ? kFramePushedAdjusted : kFrameAdjusted);
    const CRect rect = TextArea();
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(m_textColour);
    dc.SetBkColor(m_backgroundColour);
    dc.ExtTextOut(rect.left, rect.top, kOpaqueClipped, &rect, u"", 0, nullptr);

    const CUnicodeEditLayout& layout = GetLayout();
    const int lines = layout.GetLineCount();
    const int h = GetTextHeight();
    const bool bidi = Bidi();
    const int low = std::min(m_selectionAnchor, m_selectionEnd);
    const int high = std::max(m_selectionAnchor, m_selectionEnd);
    const int scroll = std::max(ScrollPosition(), 0);
    for (int line = scroll; line < lines && EditLineShown(line, scroll, h, rect.bottom); ++line) {
        const int y = EditLineTop(line, scroll, h);
        // The paragraph's line end (CR LF, the feed shown as a space) is not drawn: it has
        // no glyph of its own.
        const std::u16string text = layout.GetShownText(line);
        const int start = layout.GetLineStart(line);
        const int length = static_cast<int>(text.size());
        const int a = std::clamp(low - start, 0, length);
        const int b = std::clamp(high - start, 0, length);

        CEditDisplayLine display;
        int lo = a;
        int hi = b;
        if (bidi) {
            display.Build(text, true, true, layout.GetParagraphLevel(line));
            lo = display.RemoveMarker(display.Boundary(a));
            hi = display.RemoveMarker(display.Boundary(b));
            display.DropMarker();
        } else {
            display.Build(text, false, false);
        }
        if (lo > hi)
            std::swap(lo, hi);

        const int cut = display.CutHidden(m_horizontalOffset, m_alignment);
        const std::u16string& copy = display.m_text;
        const std::vector<int>& classes = display.m_classes;
        const int size = static_cast<int>(copy.size());
        lo = std::clamp(lo - cut, 0, size);
        hi = std::clamp(hi - cut, 0, size);
        const std::u16string parts[3] = {
            copy.substr(0, static_cast<size_t>(lo)),
            copy.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)),
            copy.substr(static_cast<size_t>(hi))};
        std::vector<int> partClasses[3];
        if (!classes.empty()) {
            partClasses[0].assign(classes.begin(), classes.begin() + lo);
            partClasses[1].assign(classes.begin() + lo, classes.begin() + hi);
            partClasses[2].assign(classes.begin() + hi, classes.end());
        }
        int x = 0;
        int w1 = 0;
        int w2 = 0;
        {
            CAttached attached(*m_drawingRender, dc);
            // Only centred and right-aligned lines are placed by their width: the glyphs drawn.
            const int width = m_alignment == 1 || m_alignment == 2
                                  ? GlyphWidth(*m_drawingRender, copy.data(), size)
                                  : 0;
            x = EditTextStart(m_alignment, rect.left, rect.right, width);
            w1 = GlyphWidth(*m_drawingRender, parts[0].data(), lo);
            w2 = GlyphWidth(*m_drawingRender, parts[1].data(), hi - lo);
        }
        const CRect before(x, y, x + w1, y + h);
        const CRect selected(before.right, y, before.right + w2, y + h);
        const CRect after(selected.right, y, rect.right - 4, y + h);
        DrawStringPortion(dc, before, parts[0], partClasses[0], false);
        DrawStringPortion(dc, selected, parts[1], partClasses[1], true);
        DrawStringPortion(dc, after, parts[2], partClasses[2], false);
    }
}

void CMultilineUnicodeEditCtl::DrawStringPortion(CDC& dc, const CRect& rect,
                                                 const std::u16string& part,
                                                 const std::vector<int>& classes, bool selected) {
    const CSysColourMetricCache& colours = SysColourMetricCache();
    dc.SetTextColor(selected ? colours.m_highlightText : m_textColour);
    dc.SetBkColor(selected ? colours.m_highlight : m_backgroundColour);
    if (part.empty()) {
        dc.ExtTextOut(rect.left, rect.top, kOpaqueClipped, &rect, u"", 0, nullptr);
        return;
    }
    CAttached attached(*m_drawingRender, dc);
    StringW glyphs;
    CArray<int, int> sources;
    m_manager->ConvertToGlyphs(part.c_str(), static_cast<int>(part.size()), glyphs, sources);
    // Each glyph takes the class of the character it came from.
    CArray<int, int> glyphClasses;
    if (!classes.empty())
        for (INT_PTR g = 0; g < sources.GetSize(); ++g) {
            const int source = sources[g];
            glyphClasses.Add(source >= 0 && source < static_cast<int>(classes.size())
                                 ? classes[static_cast<size_t>(source)]
                                 : -1);
        }
    // Centred by the fonts' heights, which needs no shaping: drawing shapes the glyphs.
    const int height = m_drawingRender->CalcGlyphStringHeight(glyphs, glyphs.GetLength());
    m_drawingRender->DrawGlyphString(rect.left, rect.top + (rect.bottom - rect.top - height) / 2,
                                     kOpaqueClipped, rect, glyphs, glyphClasses, glyphs.GetLength(),
                                     0);
}
