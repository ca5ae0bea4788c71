#pragma once

// CExtMarkerTextEvent: an external marker, a key stroke with modifiers that an outside
// device or program sends when the prompter reaches it. Data string: the key and the
// modifiers as 8 hexadecimal digits each, then the comment.

#include "kolvane/TextEvent.h"

class KOLVANE_API CExtMarkerTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CExtMarkerTextEvent)
public:
    CExtMarkerTextEvent();
    ~CExtMarkerTextEvent() override;

    // The modifiers become 1 for the first flag, 2 for the second, 4 for the third.
    void InitNewEvent(UINT virtualKey, bool first, bool second, bool third, const WCHAR* comment);

    UINT GetVirtualKey() const { return m_virtualKey; }
    StringW GetComment() const { return m_comment; }
    // Bits 0, 1 and 2 of the modifiers.
    void GetKeyModifiers(bool& first, bool& second, bool& third) const;

    // Exactly 3 fields, the first two of exactly 8 characters; anything else changes
    // nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

private:
    UINT m_virtualKey = 0;
    UINT m_modifiers = 0;
    StringW m_comment;
};
