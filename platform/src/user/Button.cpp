// The button control: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.

#include <algorithm>
#include <string>

#include "platform/Controls.h"
#include "platform/Keyboard.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"

namespace {

// One for each button window, from WM_NCCREATE to WM_NCDESTROY. A pointer to it must be looked up
// again after any call that could destroy the window.
struct ButtonState {
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. BM_SETCHECK changes it only for check boxes
    // and radio buttons, so it stays unchecked for the other types.
    int check = BST_UNCHECKED;
    // Whether it is drawn pressed. During a mouse press this follows the pointer, so it can be
    // false while tracking is true.
    bool pushed = false;
    bool focus = false;
    bool tracking = false; // the mouse button went down on it and is still down
    // Belongs to whoever sent WM_SETFONT and is not deleted here; null leaves the device context's
    // own font in use.
    HFONT font = nullptr;
};

// Not deleted, so a window destroyed late in the program's exit still finds its state.
user::ControlStates<ButtonState>& States() {
    static auto* states = new user::ControlStates<ButtonState>;
    return *states;
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

// The types are numbers in a field and not separate flags, so they must be compared whole and not
// tested bit by bit.
DWORD TypeOf(HWND window) {
    return StyleOf(window) & BS_TYPEMASK;
}

bool IsPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The buffer has one byte more than the text because GetWindowTextA also writes a terminator: "OK"
// takes 3 bytes, 2 are reported as copied, and the string is cut to 2.
std::string TextOf(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What a click does: an automatic box changes its state (a radio button clears the others
// of its group), then the parent hears BN_CLICKED.
void Click(HWND window) {
    const DWORD type = TypeOf(window);
    if (type == BS_GROUPBOX)
        return;
    ButtonState* state = States().Find(window);
    if (!state)
        return;
    if (type == BS_AUTOCHECKBOX) {
        // Sent as a message and not stored directly, so the window's procedure applies
        // BM_SETCHECK's checks and repaint.
        SendMessageA(window, BM_SETCHECK, state->check ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        // Steps through unchecked (0), checked (1) and indeterminate (2), then back to 0.
        SendMessageA(window, BM_SETCHECK, static_cast<WPARAM>((state->check + 1) % 3), 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        // Only automatic radio buttons of the group are cleared; a plain BS_RADIOBUTTON among them
        // keeps its state, which is its parent's to manage.
        for (HWND other : user::GroupOf(window))
            if (other != window &&
                (GetWindowLongPtrA(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
    }
    // Comes last for two reasons: a parent that asks for BM_GETCHECK in its handler sees the new
    // state, and it may destroy the window, after which state must not be used. For the types that
    // are not automatic this is all a click does.
    user::NotifyParentCommand(window, BN_CLICKED);
}

void SetPushed(HWND window, ButtonState& state, bool pushed) {
    // WM_MOUSEMOVE and a repeating space key come here again and again; without this test each
    // would repaint the button.
    if (state.pushed == pushed)
        return;
    state.pushed = pushed;
    InvalidateRect(window, nullptr, TRUE);
}

void PaintText(HDC dc, HWND window, RECT r, UINT format) {
    std::string text = TextOf(window);
    if (text.empty())
        return;
    SetBkMode(dc, TRANSPARENT);
    const COLORREF ink = GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    SetTextColor(dc, ink);
    DrawTextA(dc, text.c_str(), -1, &r, format);
    // Gets the same rectangle, format and ink as the text, so that the line falls under its
    // letter.
    user::UnderlineMnemonic(dc, text, r, format, ink);
}

// The focus's dotted frame round a check box's or radio button's text.
void FocusAroundText(HDC dc, HWND window, RECT r, UINT format) {
    const std::string text = TextOf(window);
    RECT measured = r;
    // DT_CALCRECT only measures and draws nothing.
    DrawTextA(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    // One pixel outside the text, which is taken as centred in r. With r from 0 to 20 and a text
    // 14 high, the text covers 3 to 17 and the frame 2 to 18.
    RECT focus{r.left - 1, r.top + (r.bottom - r.top - height) / 2 - 1,
               std::min(r.right, measured.right) + 1, 0};
    focus.bottom = focus.top + height + 2;
    // Kept inside the control: a frame reaching past it would be drawn on the parent's
    // pixels, which the control does not own and does not paint again.
    RECT client{};
    GetClientRect(window, &client);
    focus.top = std::max(focus.top, client.top);
    focus.bottom = std::min(focus.bottom, client.bottom);
    focus.left = std::max(focus.left, client.left);
    DrawFocusRect(dc, &focus);
}

void Paint(HWND window, const ButtonState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    const DWORD style = StyleOf(window);
    const DWORD type = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it has to be tested first and against both
    // bits, or a centred button would be taken for a right-aligned one. With neither bit set the
    // text is centred.
    const UINT align = (style & BS_CENTER) == BS_CENTER ? DT_CENTER
                       : (style & BS_RIGHT)             ? DT_RIGHT
                       : (style & BS_LEFT)              ? DT_LEFT
                                                        : DT_CENTER;
    // DT_VCENTER has an effect only with DT_SINGLELINE, so wrapped text starts at the top of its
    // rectangle.
    const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    if (type == BS_OWNERDRAW) {
        UINT itemState = (state.pushed ? ODS_SELECTED : 0u) | (state.focus ? ODS_FOCUS : 0u) |
                         (enabled ? 0u : ODS_DISABLED);
        DRAWITEMSTRUCT draw{ODT_BUTTON, static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID)),
                            0,          ODA_DRAWENTIRE,
                            itemState,  window,
                            dc,         client,
                            0};
        // The parent draws the whole button before the call returns. The structure lies on this
        // stack and the device context ends with EndPaint, so the parent must keep neither.
        SendMessageA(GetParent(window), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    } else if (IsPush(type) || (style & BS_PUSHLIKE)) {
        RECT face = client;
        if (type == BS_DEFPUSHBUTTON && enabled) {
            // The default button's extra dark line round its face; a disabled button is no
            // default Return could press, whichever button carries the style.
            DrawEdge(dc, &face, BDR_RAISEDOUTER, BF_RECT | BF_MONO | BF_ADJUST);
        }
        // A check box or radio button with the BS_PUSHLIKE look stays down for as long as it is
        // checked, not only during the press.
        bool down = state.pushed || ((style & BS_PUSHLIKE) && state.check);
        DrawFrameControl(dc, &face, DFC_BUTTON,
                         DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0u) |
                             (enabled ? 0u : DFCS_INACTIVE));
        if (down) {
            // Moves text and focus frame one pixel right and down with the pressed face; both are
            // placed from this rectangle.
            face.left += 1;
            face.top += 1;
            face.right += 1;
            face.bottom += 1;
        }
        PaintText(dc, window, face,
                  (style & BS_MULTILINE ? DT_WORDBREAK | DT_CENTER : DT_SINGLELINE | DT_VCENTER) |
                      align);
        if (state.focus) {
            RECT focus{face.left + 2, face.top + 2, face.right - 2, face.bottom - 2};
            DrawFocusRect(dc, &focus);
        }
    } else if (type == BS_GROUPBOX) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        RECT frame = client;
        // Lowers the top edge to the middle of the caption: with a text height of 16 the frame
        // begins 8 pixels down.
        frame.top += metrics.tmHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        std::string text = TextOf(window);
        if (!text.empty()) {
            RECT caption{client.left + 8, client.top, client.right - 8,
                         client.top + metrics.tmHeight};
            RECT measured = caption;
            DrawTextA(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
            // Clears the frame line only behind the caption, with a pixel to spare on each side. A
            // text 40 wide starting at 8 ends at 48: the fill covers 8 to 50, and the text is then
            // drawn from 9. A long caption is cut at the right margin.
            caption.right = std::min(caption.right, measured.right + 2);
            FillRect(dc, &caption, GetSysColorBrush(COLOR_BTNFACE));
            caption.left += 1;
            PaintText(dc, window, caption, DT_SINGLELINE | DT_LEFT);
        }
    } else if (IsCheck(type) || IsRadio(type)) {
        const int box = 13;
        // Centred by height: in a control 21 high the 13-pixel box starts at 4.
        RECT mark{client.left, client.top + (client.bottom - client.top - box) / 2, 0, 0};
        if (style & BS_LEFTTEXT)
            mark.left = client.right - box;
        mark.right = mark.left + box;
        mark.bottom = mark.top + box;
        // The three-state picture is used only while the state is indeterminate; checked or
        // unchecked, such a box looks like an ordinary one. Indeterminate is not zero, so
        // DFCS_CHECKED is added for it too.
        UINT kind =
            IsRadio(type) ? DFCS_BUTTONRADIO
            : (type == BS_3STATE || type == BS_AUTO3STATE) && state.check == BST_INDETERMINATE
                ? DFCS_BUTTON3STATE
                : DFCS_BUTTONCHECK;
        DrawFrameControl(dc, &mark, DFC_BUTTON,
                         kind | (state.check ? DFCS_CHECKED : 0u) |
                             (state.pushed ? DFCS_PUSHED : 0u) | (enabled ? 0u : DFCS_INACTIVE));
        RECT text = client;
        if (style & BS_LEFTTEXT)
            text.right = mark.left - 4;
        else
            text.left = mark.right + 4;
        // BS_CENTER serves here as a mask for any horizontal alignment bit. With none set the text
        // goes to the left, unlike a push button's, which is centred.
        PaintText(dc, window, text, lines | ((style & BS_CENTER) ? align : DT_LEFT));
        if (state.focus && !TextOf(window).empty()) {
            FocusAroundText(dc, window, text, lines | ((style & BS_CENTER) ? align : DT_LEFT));
        } else if (state.focus) {
            // Without a text the frame goes round the box or circle, inside the control.
            RECT focus{std::max(mark.left - 1, client.left), std::max(mark.top - 1, client.top),
                       std::min(mark.right + 1, client.right),
                       std::min(mark.bottom + 1, client.bottom)};
            DrawFocusRect(dc, &focus);
        }
    }
    // The button's font must be out of the device context before EndPaint gives the context back.
    if (oldFont)
        SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

// An owner-drawn button answers as an ordinary push button here, although IsPush leaves it out for
// painting. Check boxes reach the end and answer with DLGC_BUTTON alone.
UINT DialogCode(HWND window) {
    const DWORD type = TypeOf(window);
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(type))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

bool Inside(HWND window, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    // The coordinates are read as signed: while the mouse is captured it can be left of or above
    // the window. Right and bottom are outside, so a client 75 wide takes x from 0 to 74.
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        States().Make(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(window);
        return 0;
    }
    // Some messages arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no state, and
    // get the default handling.
    ButtonState* state = States().Find(window);
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    const DWORD type = TypeOf(window);
    switch (message) {
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case WM_SETTEXT: {
            // The text is stored first, so the repaint asked for afterwards shows the new one.
            LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case WM_GETDLGCODE:
            return DialogCode(window);
        case BM_GETCHECK:
            return IsCheck(type) || IsRadio(type) ? state->check : BST_UNCHECKED;
        case BM_SETCHECK: {
            int check = static_cast<int>(wParam);
            if (!IsCheck(type) && !IsRadio(type))
                return 0;
            // Only the three-state types can be indeterminate; for the others 2 becomes checked.
            // Any other value that is not zero, such as 5, becomes checked as well. The parent is
            // not notified, since only a click does that.
            if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
                check = BST_CHECKED;
            check = check == BST_INDETERMINATE ? check : (check ? BST_CHECKED : BST_UNCHECKED);
            if (state->check != check) {
                state->check = check;
                InvalidateRect(window, nullptr, TRUE);
            }
            return 0;
        }
        case BM_GETSTATE:
            // The check state takes the low two bits, pushed is 4 and focus 8, so a checked box
            // with the focus answers 9.
            return (IsCheck(type) || IsRadio(type) ? state->check : 0) |
                   (state->pushed ? BST_PUSHED : 0) | (state->focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            SetPushed(window, *state, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            DWORD style = StyleOf(window);
            // The low word holds the button's own styles and is replaced; the high word holds the
            // window styles and is kept. 0x50010000 with wParam 1 becomes 0x50010001.
            SetWindowLongPtrA(window, GWL_STYLE,
                              static_cast<LONG_PTR>((style & 0xFFFF0000u) | (wParam & 0xFFFFu)));
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (IsWindowEnabled(window))
                Click(window);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as this message because the class has
        // CS_DBLCLKS. Handled as a plain press, it lets two fast clicks count as two.
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX || !user::TakeFocusForPress(window))
                return 0;
            SetCapture(window);
            // Taking the focus and the capture sends messages, and a handler may have destroyed
            // the window, so the earlier pointer can no longer be used.
            state = States().Find(window);
            if (!state)
                return 0;
            state->tracking = true;
            SetPushed(window, *state, true);
            return 0;
        case WM_MOUSEMOVE:
            // Leaving the button with the mouse held lets it come up, and returning presses it
            // again.
            if (state->tracking)
                SetPushed(window, *state, Inside(window, lParam));
            return 0;
        case WM_LBUTTONUP: {
            if (!state->tracking)
                return 0;
            // Decided before the lines below clear the state it depends on.
            bool click = state->pushed && Inside(window, lParam);
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
            // then finds nothing left to undo. Click comes last because the parent may destroy the
            // window in it.
            state->tracking = false;
            SetPushed(window, *state, false);
            ReleaseCapture();
            if (click)
                Click(window);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Something else took the capture during the press, so the press ends without a click.
            if (state->tracking) {
                state->tracking = false;
                SetPushed(window, *state, false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && type != BS_GROUPBOX)
                SetPushed(window, *state, true);
            return 0;
        case WM_KEYUP:
            // Clicks only if the press is still standing: losing the focus in between clears
            // pushed. While the mouse holds the button, its release decides and the key does not.
            if (wParam == VK_SPACE && state->pushed && !state->tracking) {
                SetPushed(window, *state, false);
                Click(window);
            }
            return 0;
        case WM_SETFOCUS:
            state->focus = true;
            InvalidateRect(window, nullptr, TRUE);
            if (StyleOf(window) & BS_NOTIFY)
                user::NotifyParentCommand(window, BN_SETFOCUS);
            user::DefaultFrameFollowsFocus(window, true, reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_KILLFOCUS:
            state->focus = false;
            // A press by the space key ends with the focus. A mouse press goes on, since the
            // button still has the capture and will see the release.
            if (!state->tracking)
                SetPushed(window, *state, false);
            InvalidateRect(window, nullptr, TRUE);
            if (StyleOf(window) & BS_NOTIFY)
                user::NotifyParentCommand(window, BN_KILLFOCUS);
            user::DefaultFrameFollowsFocus(window, false, reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_ENABLE:
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            Paint(window, *state);
            return 0;
        case WM_ERASEBKGND:
            // A group box's inside is transparent: it paints only its frame and caption.
            if (type == BS_GROUPBOX)
                return 1;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_NCHITTEST:
            // Passes the mouse on to the windows under the box, so controls placed inside it can
            // be clicked.
            if (type == BS_GROUPBOX)
                return HTTRANSPARENT;
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Registers the class while the program's globals are initialised, before any button can be
// created by main. The comma drops the call's result, so the constant is true whatever it was.
const bool g_registered =
    (user::RegisterControlClass(WC_BUTTONA, ButtonProc, COLOR_BTNFACE, CS_DBLCLKS), true);

} // namespace
