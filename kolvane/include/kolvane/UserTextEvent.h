#pragma once

// CUserTextEvent: the user-defined twin of the caption-generator event, with the same
// fields and data string. It differs in a few points: its style has no custom page, its
// SetData appends the values read to those it holds, and every field without a key is a
// value of its own (no value spans lines; a value holding line feeds reads back as
// several).

#include "platform/Collections.h"
#include "kolvane/TextEvent.h"

class KOLVANE_API CUserTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CUserTextEvent)
public:
    CUserTextEvent();
    ~CUserTextEvent() override;

    // Empties at, for and the field data.
    void InitNewEvent(const WCHAR* profile, const WCHAR* style);
    void SetAtAndFor(const WCHAR* at, const WCHAR* forTime);
    void GetAtAndFor(StringW& at, StringW& forTime) const;

    StringW GetProfile() const { return m_profile; }
    // The whole style.
    StringW GetStyleName() const { return m_style; }

    int GetDataCount() const { return static_cast<int>(m_fieldData.GetSize()); }
    // Outside 0 .. count-1: the empty string.
    StringW GetDataString(int index) const;
    // The event's own values, to read or change in place.
    CArray<StringW, const WCHAR*>& GetFieldDataArray() { return m_fieldData; }
    void SetFieldDataArray(const CArray<StringW, const WCHAR*>& values);
    // Every value followed by CR LF.
    StringW GetFieldDataAsString() const;

    // Fewer than 2 fields change nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

    // The values joined by ", ", or the style when there are none.
    StringW MakeEditorDisplayString() const;
    // Appends the heading line, one line per value and the times line (when set).
    void MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const;
    StringW GetTooltipString() const;
    // Framed by U+F306, U+0001 between fields; with withAtAndFor the at and for parts
    // follow when either is set.
    StringW MakeExportServerString(int withAtAndFor) const;
    // The event as U+0016 "USER:profile.style(`value`, ...)" U+0012.
    StringW MakeGZXExportString() const;

private:
    StringW m_profile;
    StringW m_style;
    StringW m_at;
    StringW m_for;
    CArray<StringW, const WCHAR*> m_fieldData;
};
