#pragma once

// CTR55TextEvent: moves the robotic prompter stand to a stand position with a command
// letter. Data string: profile, comment, then the stand number in decimal followed by
// the letter. Reading takes one digit, so only stands 0 to 9 read back (12A reads as
// stand 1, letter 2).

#include "kolvane/TextEvent.h"

class KOLVANE_API CTR55TextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CTR55TextEvent)
public:
    CTR55TextEvent();
    ~CTR55TextEvent() override;

    StringW GetComment() const { return m_comment; }
    // The stand number in decimal.
    StringW GetStringStand() const;

    // Exactly 3 fields, the third at least 2 characters long; anything else changes
    // nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

    StringW GetTooltipString() const;
    // U+F304 profile U+0001 letter U+0001 stand U+0001 comment U+F304.
    StringW MakeExportServerString() const;

private:
    StringW m_profile;
    StringW m_comment;
    int m_stand = 0;
    WCHAR m_command = 0;
};
