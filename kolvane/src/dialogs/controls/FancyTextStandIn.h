#pragma once

// The stand-in for the fancy-text label: its text in its colours, bold and italic as set.
// The template's initial properties are its first text. A click fires event 1.

#include "dialogs/controls/ControlStandIn.h"

namespace dialogs {

class FancyTextStandIn final : public ControlStandIn {
public:
    FancyTextStandIn() = default;

protected:
    bool OnCreate() override {
        m_text = m_initialState;
        return true;
    }
    void OnPaint(HDC dc) override;
    void OnClick() override;
    HRESULT Member(const DispatchCall& call) override;

private:
    CString m_text;
    LONG m_background = 0xFFFFFF;
    LONG m_textColour = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_enabled = true;
};

} // namespace dialogs
