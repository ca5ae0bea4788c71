/*
 * Lets the user edit a colour as three numbers beside a painted swatch. m_colour is the one kept
 * value: typing goes through OnChildCommand, which rebuilds it from the fields and fires the
 * event, while a put from the program goes through Member to ShowColour, which writes the fields
 * from it. m_showing marks the control's own writes to the fields, so that the notifications they
 * cause are not taken for typing.
 */
#include "dialogs/controls/ColourSelectStandIn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "dialogs/DialogText.h"

namespace dialogs {

namespace {
constexpr DISPID kEventColourChanged = 1;
constexpr int kFieldWidth = 34;
constexpr int kGap = 3;
} // namespace

// Must agree with OnSize on where the fields begin. In a client 200 wide they take 3 * (34 + 3) =
// 111, so the swatch ends at 89 and OnSize puts the first field at 200 - 111 + 3 = 92. A client
// narrower than 111 gives an empty swatch, not a reversed one.
RECT ColourSelectStandIn::Swatch() const {
    RECT client;
    ::GetClientRect(m_window, &client);
    client.right -= 3 * (kFieldWidth + kGap);
    if (client.right < client.left)
        client.right = client.left;
    return client;
}

bool ColourSelectStandIn::OnCreate() {
    // The fields are the tab stops, each in turn, not the selector as a whole.
    ::SetWindowLongPtrA(m_window, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(m_window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = CreateWindowExA(
            0, WC_EDITA, "0", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 0, 0,
            kFieldWidth, 20, m_window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(i + 1)),
            nullptr, nullptr);
        if (!m_fields[i])
            return false;
        ::SendMessageA(m_fields[i], EM_LIMITTEXT, 3, 0);
    }
    RECT client;
    ::GetClientRect(m_window, &client);
    OnSize(client.right, client.bottom);
    ShowColour();
    return true;
}

void ColourSelectStandIn::OnSize(int cx, int cy) {
    int x = cx - 3 * (kFieldWidth + kGap) + kGap;
    for (HWND field : m_fields) {
        if (field)
            ::MoveWindow(field, x, 0, kFieldWidth, cy < 20 ? cy : 20, TRUE);
        x += kFieldWidth + kGap;
    }
    ::InvalidateRect(m_window, nullptr, TRUE);
}

void ColourSelectStandIn::OnPaint(HDC dc) {
    RECT swatch = Swatch();
    // The mask drops the high byte, which in a COLORREF chooses how the colour is looked up, so
    // 0x020000FF paints as plain red.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(m_colour) & 0xFFFFFF);
    FillRect(dc, &swatch, brush);
    DeleteObject(brush);
    if (m_enableBorder) {
        HBRUSH frame = CreateSolidBrush(0);
        // FillRect leaves out the right and bottom edges, so each rectangle is a strip one pixel
        // thick inside the swatch.
        const RECT edges[4] = {{swatch.left, swatch.top, swatch.right, swatch.top + 1},
                               {swatch.left, swatch.bottom - 1, swatch.right, swatch.bottom},
                               {swatch.left, swatch.top, swatch.left + 1, swatch.bottom},
                               {swatch.right - 1, swatch.top, swatch.right, swatch.bottom}};
        for (const RECT& edge : edges)
            FillRect(dc, &edge, frame);
        DeleteObject(frame);
    }
}

void ColourSelectStandIn::OnEnable(bool enable) {
    for (HWND field : m_fields)
        if (field)
            ::EnableWindow(field, enable);
}

void ColourSelectStandIn::ShowColour() {
    // SetWindowTextA sends EN_CHANGE before it returns. Without the flag, the first write would
    // make OnChildCommand read two fields not yet written and replace m_colour with a mixture of
    // old and new parts.
    m_showing = true;
    const COLORREF colour = static_cast<COLORREF>(m_colour);
    // Red is in the low byte: 0x00FF8000 gives 0, 128 and 255.
    const int parts[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", parts[i]);
        if (m_fields[i])
            ::SetWindowTextA(m_fields[i], text);
    }
    m_showing = false;
    if (m_window)
        ::InvalidateRect(m_window, nullptr, TRUE);
}

void ColourSelectStandIn::OnChildCommand(WPARAM wParam, LPARAM lParam) {
    if (m_showing)
        return;
    // A field left shows the part it keeps: "" as 0, "007" as 7. Left with its window (for
    // another program, or a box), it keeps its text and caret for the person's return.
    if (HIWORD(wParam) == EN_KILLFOCUS) {
        if (FieldLeftWithinItsWindow(reinterpret_cast<HWND>(lParam)))
            ShowColour();
        return;
    }
    if (HIWORD(wParam) != EN_CHANGE)
        return;
    // The colour is rebuilt from all three fields, whichever one changed. An empty field counts as
    // 0, as atoi gives 0 for it, but its text stays empty while the user is still in it.
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        char text[8] = {};
        ::GetWindowTextA(m_fields[i], text, sizeof text);
        const int value = std::atoi(text);
        parts[i] = value < 0 ? 0 : (value > 255 ? 255 : value);
        if (parts[i] != value) {
            // A part is 0 to 255: a number past that shows at once as what is kept, with
            // the caret after it so that typing goes on from there.
            m_showing = true;
            std::snprintf(text, sizeof text, "%d", parts[i]);
            ::SetWindowTextA(m_fields[i], text);
            const WPARAM end = std::strlen(text);
            ::SendMessageA(m_fields[i], EM_SETSEL, end, static_cast<LPARAM>(end));
            m_showing = false;
        }
    }
    // Stored before the event fires, so that a handler that reads the colour gets the new one.
    m_colour = static_cast<LONG>(RGB(parts[0], parts[1], parts[2]));
    ::InvalidateRect(m_window, nullptr, TRUE);
    Fire(kEventColourChanged);
}

HRESULT ColourSelectStandIn::Member(const DispatchCall& call) {
    switch (call.dispid) {
        case 1:
            return BoolProperty(call, m_enableBorder);
        case 2:
            return BoolProperty(call, m_showPaletteButton);
        case 3: {
            HRESULT hr = I4Property(call, m_colour);
            // A get succeeds too, so the call must also be a put before the fields are rewritten.
            // No event is fired for it.
            if (SUCCEEDED(hr) && call.Put())
                ShowColour();
            return hr;
        }
        case -504:
            return I2Property(call, m_borderStyle);
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace dialogs
