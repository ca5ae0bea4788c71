#pragma once

// The stand-in for the colour selector: a swatch of the colour and three fields for its
// red, green and blue parts (0 to 255). A change the user makes in a field sets the colour
// and fires event 1; a field never shows a number other than the part it keeps (a number
// past 255 is shown as 255 at once, an empty field as 0 once it is left).

#include "dialogs/controls/ControlStandIn.h"

namespace dialogs {

class ColourSelectStandIn final : public ControlStandIn {
public:
    ColourSelectStandIn() = default;
    HWND FocusWindow() override { return m_fields[0] ? m_fields[0] : m_window; }

protected:
    bool OnCreate() override;
    void OnSize(int cx, int cy) override;
    void OnPaint(HDC dc) override;
    void OnEnable(bool enable) override;
    void OnChildCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT Member(const DispatchCall& call) override;

private:
    void ShowColour();
    RECT Swatch() const;

    HWND m_fields[3] = {};
    bool m_enableBorder = true;
    bool m_showPaletteButton = false;
    LONG m_colour = 0;
    SHORT m_borderStyle = 0;
    bool m_showing = false;
};

} // namespace dialogs
