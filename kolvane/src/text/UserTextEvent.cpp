/*
 * Implements a text event made of a profile, a style, an at/for pair and a list of field values.
 * The class holds this state and hands it to the CaptionEvent helpers, which parse and build the
 * data string and form the editor, tooltip and export texts. InitNewEvent sets profile and style
 * and clears the rest, so it comes before SetData when old values must not stay.
 */
#include "kolvane/UserTextEvent.h"

#include "text/CaptionEvent.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CUserTextEvent, CTextEvent)

CUserTextEvent::CUserTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeUser)->classId, eTextEventTypeUser) {}

CUserTextEvent::~CUserTextEvent() = default;

void CUserTextEvent::InitNewEvent(const WCHAR* profile, const WCHAR* style) {
    m_profile = profile;
    m_style = style;
    m_at.Empty();
    m_for.Empty();
    m_fieldData.RemoveAll();
}

void CUserTextEvent::SetAtAndFor(const WCHAR* at, const WCHAR* forTime) {
    m_at = at;
    m_for = forTime;
}

void CUserTextEvent::GetAtAndFor(StringW& at, StringW& forTime) const {
    at = m_at;
    forTime = m_for;
}

StringW CUserTextEvent::GetDataString(int index) const {
    return CaptionEvent::ValueAt(m_fieldData, index);
}

// Copy replaces the whole list, unlike SetData, which adds to it.
void CUserTextEvent::SetFieldDataArray(const CArray<StringW, const WCHAR*>& values) {
    m_fieldData.Copy(values);
}

StringW CUserTextEvent::GetFieldDataAsString() const {
    return CaptionEvent::ValuesAsString(m_fieldData);
}

void CUserTextEvent::SetData(const WCHAR* data) {
    // The values read are added to those the event holds.
    CaptionEvent::ParseData(data, {m_profile, m_style, m_at, m_for, m_fieldData}, false);
}

StringW CUserTextEvent::GetData() {
    return CaptionEvent::BuildData(m_profile, m_style, m_at, m_for, m_fieldData);
}

StringW CUserTextEvent::MakeEditorDisplayString() const {
    return CaptionEvent::DisplayString(m_fieldData, m_style);
}

void CUserTextEvent::MakeVerboseEditorDisplayStringArray(
    CArray<StringW, const WCHAR*>& lines) const {
    // Profile "News" and style "Lower" are passed on as "News - Lower" here, while the tooltip
    // joins the same two as "News\Lower".
    CaptionEvent::VerboseLines(lines, m_profile + u" - " + m_style, m_fieldData, m_at, m_for);
}

StringW CUserTextEvent::GetTooltipString() const {
    return CaptionEvent::Tooltip(IDS_TEXTEVENT_USER, u" ", m_profile + u"\\" + m_style, m_fieldData,
                                 m_at, m_for);
}

StringW CUserTextEvent::MakeExportServerString(int withAtAndFor) const {
    return CaptionEvent::ExportServerString(WCHAR(0xF306), m_profile, m_style, m_fieldData, m_at,
                                            m_for, withAtAndFor);
}

StringW CUserTextEvent::MakeGZXExportString() const {
    return CaptionEvent::GZXExportString(u"USER:", m_profile, m_style, m_fieldData);
}
