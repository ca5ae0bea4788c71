// The single-line edit control.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/Controls.h"
#include "platform/Keyboard.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"

namespace {

// Keys of the edit's own; the others are in Keyboard.h.
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;
constexpr int kKeyDelete = 0x2E;

constexpr int kDefaultLimit = 32767;
constexpr int kNoLimit = 0x7FFFFFFE;

struct EditState {
    std::string text;
    int anchor = 0; // the selection runs from the anchor to the caret
    int caret = 0;
    int limit = kDefaultLimit;
    bool modified = false;
    bool focus = false;
    bool tracking = false;
    int scroll = 0; // the first character shown
    HFONT font = nullptr;
};

user::ControlStates<EditState>& States() {
    static auto* states = new user::ControlStates<EditState>;
    return *states;
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

int Length(const EditState& s) {
    return static_cast<int>(s.text.size());
}

int SelStart(const EditState& s) {
    return std::min(s.anchor, s.caret);
}

int SelEnd(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

std::string Cased(HWND window, std::string text) {
    const DWORD style = StyleOf(window);
    for (char& c : text) {
        if (style & ES_UPPERCASE)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (style & ES_LOWERCASE)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The text as shown: a password edit shows asterisks.
std::string Shown(HWND window, const EditState& s) {
    if (StyleOf(window) & ES_PASSWORD)
        return std::string(s.text.size(), '*');
    return s.text;
}

void Changed(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    user::NotifyParentCommand(window, EN_UPDATE);
    user::NotifyParentCommand(window, EN_CHANGE);
}

// Replaces the selection with text. By the user (typing, pasting, EM_REPLACESEL) the text
// is cut to what the limit leaves room for; a replacement that loses characters tells the
// parent EN_MAXTEXT.
void ReplaceSelection(HWND window, std::string text) {
    EditState* s = States().Find(window);
    if (!s)
        return;
    text = Cased(window, text);
    const int start = SelStart(*s);
    const int end = SelEnd(*s);
    const int room = std::max(0, s->limit - (Length(*s) - (end - start)));
    bool cut = static_cast<int>(text.size()) > room;
    if (cut)
        text.resize(static_cast<size_t>(room));
    if (text.empty() && start == end) {
        if (cut)
            user::NotifyParentCommand(window, EN_MAXTEXT);
        return;
    }
    s->text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    s->caret = s->anchor = start + static_cast<int>(text.size());
    s->modified = true;
    if (cut)
        user::NotifyParentCommand(window, EN_MAXTEXT);
    Changed(window);
}

void MoveCaret(HWND window, EditState& s, int to, bool extend) {
    to = std::clamp(to, 0, Length(s));
    s.caret = to;
    if (!extend)
        s.anchor = to;
    InvalidateRect(window, nullptr, TRUE);
}

HGDIOBJ SelectFont(HDC dc, const EditState& s) {
    return s.font ? SelectObject(dc, s.font) : nullptr;
}

int Width(HDC dc, const std::string& text, int from, int to) {
    SIZE size{0, 0};
    if (to > from)
        GetTextExtentPoint32A(dc, text.data() + from, to - from, &size);
    return size.cx;
}

// The area text is drawn in: the client area less a margin of 1 pixel.
RECT TextArea(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    r.left += 1;
    r.right = std::max(r.left, r.right - 1);
    return r;
}

// Scrolls so that the caret is in view.
void KeepCaretInView(HDC dc, HWND window, EditState& s) {
    RECT area = TextArea(window);
    const int width = area.right - area.left;
    const std::string shown = Shown(window, s);
    s.scroll = std::clamp(s.scroll, 0, Length(s));
    if (s.caret < s.scroll)
        s.scroll = s.caret;
    while (s.scroll < s.caret && Width(dc, shown, s.scroll, s.caret) > width)
        ++s.scroll;
}

// The character boundary nearest to x (client coordinates).
int PositionAt(HWND window, EditState& s, int x) {
    HDC dc = GetDC(window);
    if (!dc)
        return s.caret;
    HGDIOBJ old = SelectFont(dc, s);
    const std::string shown = Shown(window, s);
    const int left = TextArea(window).left;
    int at = s.scroll;
    while (at < Length(s)) {
        int before = Width(dc, shown, s.scroll, at);
        int after = Width(dc, shown, s.scroll, at + 1);
        if (left + (before + after) / 2 > x)
            break;
        ++at;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return at;
}

void Paint(HWND window, EditState& s) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    HGDIOBJ old = SelectFont(dc, s);
    KeepCaretInView(dc, window, s);
    RECT area = TextArea(window);
    const DWORD style = StyleOf(window);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const std::string shown = Shown(window, s);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int y = area.top + std::max(0, (area.bottom - area.top - metrics.tmHeight) / 2);
    int x = area.left;
    if ((style & (ES_CENTER | ES_RIGHT)) && s.scroll == 0) {
        int w = Width(dc, shown, 0, Length(s));
        int room = area.right - area.left;
        if (w < room)
            x += (style & ES_CENTER) ? (room - w) / 2 : room - w;
    }
    SetBkMode(dc, TRANSPARENT);
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const bool showSelection = (s.focus || (style & ES_NOHIDESEL)) && s.anchor != s.caret;
    const int from = std::max(s.scroll, SelStart(s));
    const int to = std::max(from, SelEnd(s));
    // Three runs: before the selection, the selection (highlighted), after it.
    const int runs[4] = {s.scroll, showSelection ? from : Length(s), showSelection ? to : Length(s),
                         Length(s)};
    for (int i = 0; i < 3; ++i) {
        int a = runs[i], b = runs[i + 1];
        if (b <= a)
            continue;
        int left = x + Width(dc, shown, s.scroll, a);
        if (i == 1) {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ink);
        }
        ExtTextOutA(dc, left, y, ETO_CLIPPED, &area, shown.data() + a, static_cast<UINT>(b - a),
                    nullptr);
    }
    if (old)
        SelectObject(dc, old);
    EndPaint(window, &paint);
}

void KeyDown(HWND window, EditState& s, int key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool readOnly = (StyleOf(window) & ES_READONLY) != 0;
    switch (key) {
        case VK_LEFT:
            if (!shift && s.anchor != s.caret)
                MoveCaret(window, s, SelStart(s), false);
            else
                MoveCaret(window, s, s.caret - 1, shift);
            break;
        case VK_RIGHT:
            if (!shift && s.anchor != s.caret)
                MoveCaret(window, s, SelEnd(s), false);
            else
                MoveCaret(window, s, s.caret + 1, shift);
            break;
        case kKeyHome:
            MoveCaret(window, s, 0, shift);
            break;
        case kKeyEnd:
            MoveCaret(window, s, Length(s), shift);
            break;
        case kKeyDelete:
            if (readOnly)
                break;
            if (s.anchor == s.caret) {
                if (s.caret >= Length(s))
                    break;
                s.anchor = s.caret + 1;
            }
            ReplaceSelection(window, "");
            break;
        default:
            break;
    }
}

void Char(HWND window, EditState& s, unsigned char c) {
    const DWORD style = StyleOf(window);
    if (style & ES_READONLY)
        return;
    if (c == '\b') {
        if (s.anchor == s.caret) {
            if (s.caret == 0)
                return;
            s.anchor = s.caret - 1;
        }
        ReplaceSelection(window, "");
        return;
    }
    if (c < 0x20 || c == 0x7F)
        return; // Tab, Return, Escape and the other control characters type nothing
    if ((style & ES_NUMBER) && !std::isdigit(c))
        return;
    ReplaceSelection(window, std::string(1, static_cast<char>(c)));
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        EditState& s = States().Make(window);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create && create->lpszName)
            s.text = Cased(window, create->lpszName);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(window);
        return 0;
    }
    EditState* s = States().Find(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETTEXT:
            s->text = Cased(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            s->anchor = s->caret = s->scroll = 0;
            s->modified = false;
            DefWindowProcA(window, message, wParam, lParam);
            Changed(window);
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            size_t n = std::min(s->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(buffer, s->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return Length(*s);
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case EM_GETSEL: {
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(*s));
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(*s));
            return MAKELONG(static_cast<WORD>(std::min(SelStart(*s), 0xFFFF)),
                            static_cast<WORD>(std::min(SelEnd(*s), 0xFFFF)));
        }
        case EM_SETSEL: {
            int start = static_cast<int>(static_cast<INT_PTR>(wParam));
            int end = static_cast<int>(lParam);
            if (start == -1) {
                s->anchor = s->caret;
            } else {
                if (end == -1 || end > Length(*s))
                    end = Length(*s);
                s->anchor = std::clamp(start, 0, Length(*s));
                s->caret = std::clamp(end, 0, Length(*s));
            }
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL:
            ReplaceSelection(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            return 0;
        case EM_LIMITTEXT:
            s->limit = wParam == 0 || wParam > static_cast<WPARAM>(kNoLimit)
                           ? kNoLimit
                           : static_cast<int>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return s->limit;
        case EM_SETREADONLY: {
            DWORD style = StyleOf(window);
            SetWindowLongPtrA(
                window, GWL_STYLE,
                static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        }
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case WM_CHAR:
            Char(window, *s, static_cast<unsigned char>(wParam & 0xFF));
            return 0;
        case WM_KEYDOWN:
            KeyDown(window, *s, static_cast<int>(wParam));
            return 0;
        case WM_SETFOCUS:
            s->focus = true;
            InvalidateRect(window, nullptr, TRUE);
            user::NotifyParentCommand(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            InvalidateRect(window, nullptr, TRUE);
            user::NotifyParentCommand(window, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            s = States().Find(window);
            if (!s)
                return 0;
            const bool shift = (wParam & MK_SHIFT) != 0;
            MoveCaret(window, *s, PositionAt(window, *s, GET_X_LPARAM(lParam)), shift);
            s->tracking = true;
            SetCapture(window);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking)
                MoveCaret(window, *s, PositionAt(window, *s, GET_X_LPARAM(lParam)), true);
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            s->tracking = false;
            return 0;
        case WM_ENABLE:
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            Paint(window, *s);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

const bool g_registered = (user::RegisterControlClass(WC_EDITA, EditProc, COLOR_WINDOW), true);

} // namespace
