#pragma once

// CPowerPointTextEvent: a slide command for a presentation program. Data string: profile,
// comment, command.

#include "kolvane/TextEvent.h"

class KOLVANE_API CPowerPointTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CPowerPointTextEvent)
public:
    CPowerPointTextEvent();
    ~CPowerPointTextEvent() override;

    StringW GetComment() const { return m_comment; }
    void GetConfigData(StringW& command) const { command = m_command; }

    // Exactly 3 fields; anything else changes nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

    StringW GetTooltipString() const;
    // U+F303 profile U+0001 command U+0001 comment U+F303: the command comes before the
    // comment, unlike in the data string.
    StringW MakeExportServerString() const;

private:
    StringW m_profile;
    StringW m_comment;
    StringW m_command;
};
