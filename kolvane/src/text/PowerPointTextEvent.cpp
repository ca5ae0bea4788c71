/*
 * Carries a profile, a comment and a command as a data string of three fields, and renders them as
 * a tooltip and as an export string framed by a control unit. SetData changes the event only when
 * there are exactly three fields, in the order GetData writes them.
 */
#include "kolvane/PowerPointTextEvent.h"

#include "tavrel/ResourceStrings.h"
#include "text/EventFields.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CPowerPointTextEvent, CTextEvent)

CPowerPointTextEvent::CPowerPointTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypePowerPoint)->classId, eTextEventTypePowerPoint) {
}

CPowerPointTextEvent::~CPowerPointTextEvent() = default;

void CPowerPointTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    if (fields.GetSize() != 3)
        return;
    m_profile = fields[0];
    m_comment = fields[1];
    m_command = fields[2];
}

StringW CPowerPointTextEvent::GetData() {
    // Two separators and at most one closing line feed are added, so 4 extra units are enough.
    EventFields::CDataStringWriter writer(m_profile.GetLength() + m_comment.GetLength() +
                                          m_command.GetLength() + 4);
    writer.Field(m_profile);
    writer.Field(m_comment);
    writer.Field(m_command);
    return writer.Finish();
}

StringW CPowerPointTextEvent::GetTooltipString() const {
    StringW text = LoadResourceStringW(IDS_TEXTEVENT_POWERPOINT);
    text += u'\n';
    EventFields::AppendLabelled(text, IDS_TEXTEVENT_POWERPOINT_PROFILE, m_profile);
    text += u'\n';
    EventFields::AppendLabelled(text, IDS_TEXTEVENT_POWERPOINT_COMMENT, m_comment);
    text += u'\n';
    EventFields::AppendLabelled(text, IDS_TEXTEVENT_POWERPOINT_COMMAND, m_command);
    return text;
}

StringW CPowerPointTextEvent::MakeExportServerString() const {
    // This unit both opens and closes the string. It lies in the range that the data string writer
    // leaves out of fields.
    const WCHAR control = 0xF303;
    StringW text(control, 1);
    text += m_profile;
    text += WCHAR(0x0001);
    // The command comes before the comment here, the reverse of GetData, so the two strings cannot
    // be read alike.
    text += m_command;
    text += WCHAR(0x0001);
    text += m_comment;
    text += control;
    return text;
}
