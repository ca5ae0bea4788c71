#include "dialogs/controls/UnicodeEditStandIn.h"

#include "platform/Dialog.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "tavrel/MultilineUnicodeEditCtl.h"

namespace dialogs {

namespace {

constexpr DISPID kEventTextChanged = 1;
constexpr UINT kCommandCopy = 13038;
constexpr UINT kCommandPaste = 13039;

bool IsBreak(WCHAR c) {
    return c == u'\r' || c == u'\n';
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
// user's input fires the event.
class UnicodeEditStandIn::Edit final : public CMultilineUnicodeEditCtl {
public:
    explicit Edit(UnicodeEditStandIn& owner) : m_owner(owner) {}

    void Put(const StringW& text) {
        StringW clean = WithoutBreaks(text);
        SetString(reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(clean)));
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const bool input = message == WM_KEYDOWN || message == WM_CHAR || message == WM_COMMAND ||
                           message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                           message == WM_MOUSEMOVE;
        if (!input)
            return CMultilineUnicodeEditCtl::WindowProc(message, wParam, lParam);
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
            Put(after);
            MoveCursorToEnd();
            after = GetString();
        }
        if (!(after == before))
            m_owner.Fire(kEventTextChanged);
        return answer;
    }

private:
    UnicodeEditStandIn& m_owner;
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
    m_sink = std::make_unique<Sink>(*this);
    m_edit = std::make_unique<Edit>(*this);
    RECT client;
    ::GetClientRect(m_window, &client);
    if (!m_edit->Create(CWnd::FromHandle(m_window), 1, CRect(client))) {
        m_edit.reset();
        return false;
    }
    m_edit->SetWrap(0);
    m_edit->RegisterSink(m_sink.get());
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
    if (HWND dialog = Parent())
        ::SendMessageA(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
}

void UnicodeEditStandIn::Return() {
    HWND dialog = Parent();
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
    if (HWND dialog = Parent())
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
}

HRESULT UnicodeEditStandIn::Member(const DispatchCall& call) {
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
            if (call.dispid == 6)
                edit.SetBorder(on);
            else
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
