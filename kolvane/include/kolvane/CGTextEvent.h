#pragma once

// CCGTextEvent: a caption-generator event, a template (style) of a caption device
// (profile) with values for the template's fields and optional at and for times. Its
// style may carry a custom page name after a tab.
//
// Data string: profile, style, "@=" at (when set), "F=" for (when set), then "D=" and one
// value per value. A value that spans several lines goes on over the following fields;
// such a line whose second character is "=" reads back as a key (the format cannot tell
// the two apart).

#include "platform/Collections.h"
#include "kolvane/TextEvent.h"
#include "tavrel/StringA.h"

class KOLVANE_API CCGTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CCGTextEvent)
public:
    CCGTextEvent();
    ~CCGTextEvent() override;

    // Empties at, for and the field data.
    void InitNewEvent(const WCHAR* profile, const WCHAR* style);
    void SetAtAndFor(const WCHAR* at, const WCHAR* forTime);
    void GetAtAndFor(StringW& at, StringW& forTime) const;

    StringW GetProfile() const { return m_profile; }
    // The style up to its first tab.
    StringW GetStyleName() const;
    // The style becomes style name, tab, name (the tab also for an empty name).
    void SetCustomPageName(const WCHAR* name);
    // False (and the argument untouched) when the style has no tab; else the text after
    // the first tab.
    bool GetCustomPageName(StringA& name) const;
    bool GetCustomPageName(StringW& name) const;

    int GetDataCount() const { return static_cast<int>(m_fieldData.GetSize()); }
    // Outside 0 .. count-1: the empty string.
    StringW GetDataString(int index) const;
    // The event's own values, to read or change in place.
    CArray<StringW, const WCHAR*>& GetFieldDataArray() { return m_fieldData; }
    void SetFieldDataArray(const CArray<StringW, const WCHAR*>& values);
    // Every value followed by CR LF.
    StringW GetFieldDataAsString() const;

    // Empties the field data first, whatever the string holds; fewer than 2 fields leave
    // profile, style, at and for as they were.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

    // The values joined by ", ", or the style name when there are none.
    StringW MakeEditorDisplayString() const;
    // Appends the heading line, one line per value and the times line (when set).
    void MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const;
    StringW GetTooltipString() const;
    // Framed by U+F305, U+0001 between fields, the custom page after U+0002; with
    // withAtAndFor the at and for parts follow when either is set.
    StringW MakeExportServerString(int withAtAndFor) const;
    // The caption as U+0016 "CG:profile.style(`value`, ...)" U+0012.
    StringW MakeGZXExportString() const;

private:
    StringW m_profile;
    StringW m_style;
    StringW m_at;
    StringW m_for;
    CArray<StringW, const WCHAR*> m_fieldData;
};
