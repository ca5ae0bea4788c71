#include "dialogs/controls/UnicodeEditStandIn.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MultilineUnicodeEditCtl.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeEditLayout.h"
#include "tavrel/UnicodeManager.h"

namespace dialogs {

namespace {

constexpr DISPID kEventTextChanged = 1;
constexpr UINT kCommandCopy = 13038;
constexpr UINT kCommandPaste = 13039;

bool IsBreak(WCHAR c) {
    return c == u'\r' || c == u'\n';
}

// The dialog whose keyboard the field follows: a page's controls follow their sheet's.
HWND KeyboardDialog(HWND dialog) {
    while (dialog && (::GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD) &&
           (::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && ::GetParent(dialog))
        dialog = ::GetParent(dialog);
    return dialog;
}

StringW WithoutBreaks(const StringW& text) {
    StringW out;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!IsBreak(text[i]))
            out += text[i];
    return out;
}

} // namespace

class UnicodeEditStandIn::Sink final : public CMultilineUnicodeEditCtlSink {
public:
    explicit Sink(UnicodeEditStandIn& owner) : m_owner(owner) {}
    void OnReturnPressed() override { m_owner.Return(); }
    void OnEscapePressed() override { m_owner.Escape(); }
    void OnTabPressed(int shift) override { m_owner.Tab(shift != 0); }
    void OnMouseButtonDown() override {}
    void OnMouseButtonUp() override {}
    void OnCursorUpFromFirstLine() override {}
    void OnCursorDownFromLastLine() override {}
    void OnFocusLost() override {}

private:
    UnicodeEditStandIn& m_owner;
};

// The edit: input that would break the line is dropped, and a change of the text by the
// user's input fires the event. The multi-line control draws only lines that fit whole; a
// field lower than a line of its font (a large controls font in a template's field) shows
// its one line all the same, centred and cut at the frame, with the caret as high as the
// field.
class UnicodeEditStandIn::Edit final : public CMultilineUnicodeEditCtl {
public:
    explicit Edit(UnicodeEditStandIn& owner) : m_owner(owner) {}

    // The control as its Create makes it, in a class of the field's own that takes double
    // clicks (the control's class takes none), so that one selects the word under the
    // pointer, and with no scroll bar: the field holds one line.
    BOOL Make(CWnd* parent, UINT id, const CRect& rect) {
        static const LPCSTR name = AfxRegisterWndClass(
            CS_DBLCLKS, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr);
        if (!CreateEx(0, name, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
            return FALSE;
        ShowWindow(SW_SHOW);
        return TRUE;
    }

    void Put(const StringW& text) {
        StringW clean = WithoutBreaks(text);
        SetString(reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(clean)));
    }

    // The font the control measures and draws with, as it was given: the controls font at
    // first, then what SetFontData gave.
    void NoteFont(const CFontDescriptor& font, bool bold, bool italic) {
        m_font = font;
        m_bold = bold;
        m_italic = italic;
        m_measure.reset();
    }
    void NoteBorder(bool on) { m_border = on; }

    // Keeps the caret within a field lower than a line: at the frame's inside, as high as it.
    void KeepCaret() {
        if (!m_hWnd || ::GetFocus() != m_hWnd || LineFits())
            return;
        const CRect inner = Inside();
        const POINT want{GetCaretPoint().x, inner.top};
        if (!m_caretFitted) {
            ::DestroyCaret();
            ::CreateCaret(m_hWnd, nullptr, GetSystemMetrics(SM_CXBORDER),
                          std::max(1, static_cast<int>(inner.bottom - inner.top)));
            ::SetCaretPos(want.x, want.y);
            ::ShowCaret(m_hWnd);
            m_caretFitted = true;
            return;
        }
        ::SetCaretPos(want.x, want.y);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            const LRESULT answer = CMultilineUnicodeEditCtl::WindowProc(message, wParam, lParam);
            if (m_hWnd && !LineFits())
                DrawLowLine();
            return answer;
        }
        // A field of one line: Tab, Return and Escape are the dialog manager's, as in any
        // other field, so that they act on the dialog or sheet the keyboard follows.
        if (message == WM_GETDLGCODE)
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
            m_caretFitted = false;
        // The field's own menu edits as the keys do.
        const bool input = message == WM_KEYDOWN || message == WM_CHAR || message == WM_COMMAND ||
                           message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                           message == WM_LBUTTONDBLCLK || message == WM_MOUSEMOVE ||
                           message == WM_CONTEXTMENU;
        if (!input) {
            const LRESULT answer = CMultilineUnicodeEditCtl::WindowProc(message, wParam, lParam);
            if (message == WM_SETFOCUS || message == WM_SIZE)
                KeepCaret();
            return answer;
        }
        if (message == WM_CHAR && IsBreak(static_cast<WCHAR>(wParam)))
            return 0;
        // Return with Shift or Ctrl would break the line: it is the dialog's Return too.
        if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            m_owner.Return();
            return 0;
        }
        const StringW before = GetString();
        LRESULT answer = CMultilineUnicodeEditCtl::WindowProc(message, wParam, lParam);
        if (!m_hWnd)
            return answer;
        StringW after = GetString();
        if (after.Find(u'\n') >= 0 || after.Find(u'\r') >= 0) {
            // The breaks a paste brought are taken out; the paste stays what Ctrl+Z undoes.
            const StringW clean = WithoutBreaks(after);
            TidyString(reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(clean)));
            MoveCursorToEnd();
            after = GetString();
        }
        if (!(after == before))
            m_owner.Fire(kEventTextChanged);
        // A move of the mouse places the caret only while it selects.
        if (message != WM_MOUSEMOVE || (wParam & MK_LBUTTON))
            KeepCaret();
        return answer;
    }

private:
    // The client area within the frame, as the control's painting leaves it.
    CRect Inside() const {
        CRect inner(0, 0, 0, 0);
        ::GetClientRect(m_hWnd, &inner);
        const int frame = EditFrame(m_border);
        return CRect(inner.left + frame, inner.top + frame, inner.right - frame,
                     inner.bottom - frame);
    }

    // Whether the control draws its line: when it fits above the frame's inside foot.
    bool LineFits() { return EditLineShown(0, 0, GetTextHeight(), Inside().bottom); }

    int Width(const std::u16string& text) {
        if (text.empty())
            return 0;
        if (!m_measure) {
            m_measure = std::make_unique<CUniRender>();
            m_measure->CreateFromDescriptor(m_font, m_bold ? 1 : 0, 0, m_italic ? 1 : 0);
        }
        StringW glyphs;
        CUnicodeManager::GetObjectA()->ConvertToGlyphs(text.c_str(), static_cast<int>(text.size()),
                                                       glyphs);
        CClientDC dc(this);
        m_measure->AttachDC(dc);
        const int width = m_measure->CalcGlyphStringSize(glyphs, glyphs.GetLength(), 0).cx;
        m_measure->DetachDC();
        return width;
    }

    // The one line as the control lays a line out (display order, the hidden characters
    // cut, the selection's part highlighted), over the whole height inside the frame.
    void DrawLowLine() {
        const CUnicodeEditLayout& layout = GetLayout();
        if (layout.GetLineCount() == 0)
            return;
        const CRect inner = Inside();
        const std::u16string text = layout.GetLineText(0);
        const int length = static_cast<int>(text.size());
        const int start = layout.GetLineStart(0);
        const int a =
            std::clamp(std::min(GetSelectionAnchor(), GetSelectionEnd()) - start, 0, length);
        const int b =
            std::clamp(std::max(GetSelectionAnchor(), GetSelectionEnd()) - start, 0, length);
        const bool bidi = CUnicodeManager::GetObjectA()->IsBIDIEnabled(1) != 0;
        CEditDisplayLine display;
        int lo = a;
        int hi = b;
        display.Build(text, bidi, bidi);
        if (bidi) {
            lo = display.RemoveMarker(display.Boundary(a));
            hi = display.RemoveMarker(display.Boundary(b));
            display.DropMarker();
        }
        if (lo > hi)
            std::swap(lo, hi);
        const int cut = display.CutHidden(GetHorizontalOffset(), GetAlignment());
        const std::u16string& copy = display.m_text;
        const std::vector<int>& classes = display.m_classes;
        const int x = EditTextStart(GetAlignment(), inner.left, inner.right, Width(copy));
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
        const int w1 = Width(parts[0]);
        const int w2 = Width(parts[1]);
        const CRect before(x, inner.top, x + w1, inner.bottom);
        const CRect selected(before.right, inner.top, before.right + w2, inner.bottom);
        const CRect after(selected.right, inner.top, inner.right - 4, inner.bottom);
        CClientDC dc(this);
        DrawStringPortion(dc, before, parts[0], partClasses[0], false);
        DrawStringPortion(dc, selected, parts[1], partClasses[1], true);
        DrawStringPortion(dc, after, parts[2], partClasses[2], false);
    }

    UnicodeEditStandIn& m_owner;
    CFontDescriptor m_font;
    bool m_bold = false;
    bool m_italic = false;
    bool m_border = true;
    bool m_caretFitted = false;
    std::unique_ptr<CUniRender> m_measure;
};

UnicodeEditStandIn::UnicodeEditStandIn() = default;

UnicodeEditStandIn::~UnicodeEditStandIn() {
    if (m_edit)
        m_edit->RevokeSink();
}

HWND UnicodeEditStandIn::FocusWindow() {
    return m_edit ? m_edit->m_hWnd : m_window;
}

bool UnicodeEditStandIn::OnCreate() {
    // The edit shows its selection in the system's colours, which its cache holds once read.
    UpdateSysColourMetricCache();
    m_sink = std::make_unique<Sink>(*this);
    m_edit = std::make_unique<Edit>(*this);
    RECT client;
    ::GetClientRect(m_window, &client);
    if (!m_edit->Make(CWnd::FromHandle(m_window), 1, CRect(client))) {
        m_edit.reset();
        return false;
    }
    m_edit->SetWrap(0);
    m_edit->RegisterSink(m_sink.get());
    CFontDescriptor font;
    CUnicodeManager::GetObjectA()->GetControlsFontDescriptor(font);
    m_edit->NoteFont(font, false, false);
    return true;
}

void UnicodeEditStandIn::OnSize(int cx, int cy) {
    if (m_edit && m_edit->m_hWnd)
        m_edit->MoveWindow(0, 0, cx, cy);
}

void UnicodeEditStandIn::OnEnable(bool enable) {
    m_enabled = enable;
    if (m_edit && m_edit->m_hWnd)
        m_edit->EnableWindow(enable);
}

void UnicodeEditStandIn::Tab(bool shift) {
    if (HWND dialog = KeyboardDialog(Parent()))
        ::SendMessageA(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
}

void UnicodeEditStandIn::Return() {
    HWND dialog = KeyboardDialog(Parent());
    if (!dialog)
        return;
    const DWORD defaultId = static_cast<DWORD>(::SendMessageA(dialog, DM_GETDEFID, 0, 0));
    const int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
    HWND button = ::GetDlgItem(dialog, id);
    if (button && !::IsWindowEnabled(button))
        return;
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

void UnicodeEditStandIn::Escape() {
    if (HWND dialog = KeyboardDialog(Parent()))
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
}

HRESULT UnicodeEditStandIn::Member(const DispatchCall& call) {
    const HRESULT result = Call(call);
    // A call that placed the caret (a new text, a new font) places it as the field needs.
    if (m_edit && m_edit->m_hWnd)
        m_edit->KeepCaret();
    return result;
}

HRESULT UnicodeEditStandIn::Call(const DispatchCall& call) {
    if (!m_edit || !m_edit->m_hWnd)
        return static_cast<HRESULT>(0x8000FFFFu); // the control has no window
    Edit& edit = *m_edit;
    switch (call.dispid) {
        case -514: { // Enabled
            bool enabled = m_enabled;
            HRESULT hr = BoolProperty(call, enabled);
            if (SUCCEEDED(hr) && call.Put())
                ::EnableWindow(m_window, enabled);
            return hr;
        }
        case 1:  // SetString
        case 12: // ReplaceSel
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (call.dispid == 1) {
                edit.Put(call.Variant(0));
            } else {
                const StringW text = WithoutBreaks(call.Variant(0));
                if (edit.GetSelectionAnchor() != edit.GetSelectionEnd()) {
                    edit.ReplaceSel(
                        reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(text)));
                } else {
                    // No selection: the text goes in at the caret.
                    const StringW current = edit.GetString();
                    int at = edit.GetCaretPosition();
                    at = at < 0 ? 0 : (at > current.GetLength() ? current.GetLength() : at);
                    edit.Put(current.Left(at) + text + current.Mid(at));
                }
            }
            return S_OK;
        case 2: // GetString
            if (!call.Method(0))
                return DISP_E_BADPARAMCOUNT;
            call.ReturnVariant(edit.GetString());
            return S_OK;
        case 3: { // SetFontData
            CString font;
            bool bold = false, italic = false;
            if (!call.Method(3))
                return DISP_E_BADPARAMCOUNT;
            if (!call.Text(0, font) || !call.Bool(1, bold) || !call.Bool(2, italic))
                return DISP_E_TYPEMISMATCH;
            edit.SetFontData(font, bold, italic);
            {
                const StringW descriptor(static_cast<LPCSTR>(font));
                edit.NoteFont(CFontDescriptor(static_cast<const WCHAR*>(descriptor)), bold, italic);
            }
            return S_OK;
        }
        case 4: { // SetColours
            LONG text = 0, background = 0;
            if (!call.Method(2))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I4(0, text) || !call.I4(1, background))
                return DISP_E_TYPEMISMATCH;
            edit.SetColours(static_cast<COLORREF>(text), static_cast<COLORREF>(background));
            return S_OK;
        }
        case 5:  // MoveCursorToEnd
        case 10: // CopyToClipboard
        case 11: // PasteClipboard
        case 13: // SetInitialHighlightOff
        case 14: // RemoveAllText
            if (!call.Method(0))
                return DISP_E_BADPARAMCOUNT;
            if (call.dispid == 5)
                edit.MoveCursorToEnd();
            else if (call.dispid == 10)
                ::SendMessageA(edit.m_hWnd, WM_COMMAND, kCommandCopy, 0);
            else if (call.dispid == 11)
                ::SendMessageA(edit.m_hWnd, WM_COMMAND, kCommandPaste, 0);
            else if (call.dispid == 13)
                edit.SetInitialHighlightOff();
            else
                edit.Put(StringW());
            return S_OK;
        case 6:   // SetBorder
        case 8: { // SetMakeUpper
            bool on = false;
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (!call.Bool(0, on))
                return DISP_E_TYPEMISMATCH;
            if (call.dispid == 6) {
                edit.SetBorder(on);
                edit.NoteBorder(on);
            } else
                edit.SetMakeUpper(on);
            return S_OK;
        }
        case 7: { // SetLimitText
            SHORT limit = 0;
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I2(0, limit))
                return DISP_E_TYPEMISMATCH;
            edit.SetLimitText(limit);
            return S_OK;
        }
        case 9: // SetFrameFlags: the frame is the edit's own border here
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            return call.I4(0, m_frameFlags) ? S_OK : DISP_E_TYPEMISMATCH;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace dialogs
