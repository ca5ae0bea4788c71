#pragma once

// CDorvGraphicTextEvent: a control of the graphics system, named by the control id in the
// first 8 characters of its data (hexadecimal). The data string is kept whole, line feeds
// and all.

#include "kolvane/TextEvent.h"

class KOLVANE_API CDorvGraphicTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CDorvGraphicTextEvent)
public:
    CDorvGraphicTextEvent();
    ~CDorvGraphicTextEvent() override;

    DWORD GetControlID() const { return m_controlId; }

    void SetData(const WCHAR* data) override;
    // The data as it was set.
    StringW GetData() override;

private:
    StringW m_data;
    DWORD m_controlId = 0;
};
