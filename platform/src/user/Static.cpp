// The static control: text, an icon or a bitmap, frames and rectangles.

#include <string>

#include "platform/Controls.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"

namespace {

// Handles the control was given through messages. Nothing in the control deletes them, so they
// remain the sender's to free, and must outlive their use in painting.
struct StaticState {
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

// Made on first use and never destroyed, so it can still be reached by windows that go away while
// the process ends.
user::ControlStates<StaticState>& States() {
    static auto* states = new user::ControlStates<StaticState>;
    return *states;
}

std::string TextOf(HWND window) {
    // The extra character is for the terminator that GetWindowTextA writes. Its return value
    // leaves that out, so five letters use a buffer of six and the string is cut back to five.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void PaintBitmap(HDC dc, const RECT& client, HBITMAP bitmap, bool centre) {
    BITMAP info{};
    // The size comes from the bitmap itself; if the handle does not yield one, nothing is drawn.
    if (!GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    // A 40 wide bitmap in a 100 wide client starts at 30. One 100 wide in a client of 40 starts at
    // -30, so it is cropped on both sides. The picture is never scaled.
    int x = centre ? (client.right - info.bmWidth) / 2 : 0;
    int y = centre ? (client.bottom - info.bmHeight) / 2 : 0;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before the DC is deleted, and a bitmap still selected
    // there could not be selected into another.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void Paint(HWND window, const StaticState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    // The types are numbers within the mask, not separate bits, so they are compared whole.
    // SS_CENTERIMAGE, SS_NOPREFIX, SS_SUNKEN and SS_NOTIFY lie outside it and are tested on the
    // style.
    const DWORD type = style & SS_TYPEMASK;
    RECT r = client;
    switch (type) {
        case SS_ICON:
            // Icons have no drawing of their own in the layer yet: the static keeps the
            // handle and shows where the picture goes.
            break;
        case SS_BITMAP:
            if (state.bitmap)
                PaintBitmap(dc, client, state.bitmap, (style & SS_CENTERIMAGE) != 0);
            break;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            // These brushes are shared and cached by GetSysColorBrush, so they must not be deleted
            // here.
            FillRect(dc, &r,
                     GetSysColorBrush(type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                      : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                            : COLOR_WINDOW));
            break;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            DrawEdge(dc, &r, BDR_RAISEDOUTER,
                     BF_RECT | (type == SS_BLACKFRAME ? BF_MONO : BF_FLAT));
            break;
        case SS_ETCHEDHORZ:
            DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
            break;
        case SS_ETCHEDVERT:
            DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
            break;
        case SS_ETCHEDFRAME:
            DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
            break;
        case SS_OWNERDRAW: {
            DRAWITEMSTRUCT draw{ODT_STATIC,
                                static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID)),
                                0,
                                ODA_DRAWENTIRE,
                                IsWindowEnabled(window) ? 0u : ODS_DISABLED,
                                window,
                                dc,
                                client,
                                0};
            // The send returns only when the parent has finished drawing, so the structure on the
            // stack and the paint DC stay valid throughout.
            SendMessageA(GetParent(window), WM_DRAWITEM, draw.CtlID,
                         reinterpret_cast<LPARAM>(&draw));
            break;
        }
        // Handles the text types, and any type without a case above.
        default: {
            std::string text = TextOf(window);
            UINT format = 0;
            if (type == SS_CENTER)
                format |= DT_CENTER;
            else if (type == SS_RIGHT)
                format |= DT_RIGHT;
            if (type == SS_SIMPLE)
                format |= DT_SINGLELINE;
            else if (type != SS_LEFTNOWORDWRAP)
                format |= DT_WORDBREAK;
            // DT_VCENTER works only on a single line, so wrapping is taken out again: SS_CENTER
            // with SS_CENTERIMAGE ends as DT_CENTER, DT_SINGLELINE and DT_VCENTER.
            if (style & SS_CENTERIMAGE)
                format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
            if (style & SS_NOPREFIX)
                format |= DT_NOPREFIX;
            // Without a font from WM_SETFONT the DC keeps the one it came with, and there is
            // nothing to restore afterwards.
            HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            const COLORREF ink =
                GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
            SetTextColor(dc, ink);
            if (!text.empty()) {
                DrawTextA(dc, text.c_str(), -1, &r, format);
                user::UnderlineMnemonic(dc, text, r, format, ink);
            }
            if (oldFont)
                SelectObject(dc, oldFont);
            break;
        }
    }
    // Drawn after the content so that a filled rectangle or a bitmap cannot cover the edge.
    if (style & SS_SUNKEN) {
        RECT edge = client;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    // Every case breaks out to reach this call, which must pair with BeginPaint; a return from
    // inside the switch would skip it.
    EndPaint(window, &paint);
}

// The state lives from WM_NCCREATE to WM_NCDESTROY. A message outside that span finds none and
// gets the default handling.
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        States().Make(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(window);
        return 0;
    }
    StaticState* state = States().Find(window);
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            // The sender of WM_SETFONT says through lParam whether to redraw at once.
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case WM_SETTEXT: {
            // The default procedure stores the text first, since painting reads it back from the
            // window through TextOf.
            LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case STM_SETICON: {
            // The former handle is returned because the control lets go of it, and the caller may
            // want to free it.
            HICON before = state->icon;
            state->icon = reinterpret_cast<HICON>(wParam);
            InvalidateRect(window, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(before);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(state->icon);
        case STM_SETIMAGE: {
            LRESULT before = 0;
            if (wParam == IMAGE_BITMAP) {
                before = reinterpret_cast<LRESULT>(state->bitmap);
                state->bitmap = reinterpret_cast<HBITMAP>(lParam);
            } else if (wParam == IMAGE_ICON) {
                before = reinterpret_cast<LRESULT>(state->icon);
                state->icon = reinterpret_cast<HICON>(lParam);
            } else {
                // Other image kinds change nothing, so no repaint is asked for.
                return 0;
            }
            InvalidateRect(window, nullptr, TRUE);
            return before;
        }
        case STM_GETIMAGE:
            if (wParam == IMAGE_BITMAP)
                return reinterpret_cast<LRESULT>(state->bitmap);
            return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->icon) : 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            // Without SS_NOTIFY the click is swallowed and the parent hears nothing.
            if (GetWindowLongPtrA(window, GWL_STYLE) & SS_NOTIFY)
                user::NotifyParentCommand(window, STN_CLICKED);
            return 0;
        case WM_ENABLE:
            // The text colour depends on whether the window is enabled, so a change needs a
            // repaint.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            Paint(window, *state);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The comma expression registers the class during static initialisation and yields true just to
// give the constant a value.
const bool g_registered = (user::RegisterControlClass(WC_STATICA, StaticProc, COLOR_BTNFACE), true);

} // namespace
