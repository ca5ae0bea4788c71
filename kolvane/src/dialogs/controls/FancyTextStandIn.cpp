/*
 * Paints one centred line of text on a filled background and reports clicks on it. Member changes
 * the look and asks for a repaint, and OnPaint builds the brush and font afresh from the members
 * each time, so no drawing object has to be kept in step with them.
 */
#include "dialogs/controls/FancyTextStandIn.h"

#include "platform/Gdi.h"

namespace dialogs {

namespace {
constexpr DISPID kEventClicked = 1;
} // namespace

void FancyTextStandIn::OnPaint(HDC dc) {
    RECT client;
    ::GetClientRect(m_window, &client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(m_background) & 0xFFFFFF);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    HFONT font = CreateFontA(-13, 0, 0, 0, m_bold ? 700 : 400, m_italic ? 1 : 0, 0, 0, 1, 0, 0, 0,
                             0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(m_textColour) & 0xFFFFFF);
    DrawTextA(dc, m_text, m_text.GetLength(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

void FancyTextStandIn::OnClick() {
    // This is the flag kept by property -514, not the window's own enabled state.
    if (m_enabled)
        Fire(kEventClicked);
}

HRESULT FancyTextStandIn::Member(const DispatchCall& call) {
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    switch (call.dispid) {
        case -517: // Text
            if (call.Get()) {
                call.ReturnText(m_text);
                hr = S_OK;
            } else if (call.Put()) {
                // A text put before the window exists is replaced when OnCreate copies the initial
                // state.
                hr = call.Text(0, m_text) ? S_OK : DISP_E_TYPEMISMATCH;
            } else {
                hr = DISP_E_BADPARAMCOUNT;
            }
            break;
        case 1:
            hr = I4Property(call, m_background);
            break;
        case 2:
            hr = I4Property(call, m_textColour);
            break;
        case 3:
            hr = BoolProperty(call, m_bold);
            break;
        case 4:
            hr = BoolProperty(call, m_italic);
            break;
        case -514:
            hr = BoolProperty(call, m_enabled);
            break;
        default:
            return hr;
    }
    // Reached by the known members alone. Before the window exists a put is just stored, and the
    // first paint shows it.
    if (SUCCEEDED(hr) && call.Put() && m_window)
        ::InvalidateRect(m_window, nullptr, TRUE);
    return hr;
}

} // namespace dialogs
