/*
 * Keeps one event as a profile, a comment, a stand number and a one-unit command, and converts it
 * between several text forms. SetData and GetData work with the line-feed-separated data string,
 * GetTooltipString builds labelled lines for display, and MakeExportServerString builds a string
 * framed by control units. They share the same four members.
 */
#include "kolvane/TR55TextEvent.h"

#include "tavrel/ResourceStrings.h"
#include "text/EventFields.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CTR55TextEvent, CTextEvent)

namespace {

// A letter the data string cannot carry (a line feed, a control unit or none at all) is
// left out of what is written.
bool IsWritableLetter(WCHAR c) {
    return c != 0 && c != u'\n' && !EventFields::IsControlUnit(c);
}

} // namespace

CTR55TextEvent::CTR55TextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeTR55)->classId, eTextEventTypeTR55) {}

CTR55TextEvent::~CTR55TextEvent() = default;

StringW CTR55TextEvent::GetStringStand() const {
    StringW text;
    text.Format(u"%d", m_stand);
    return text;
}

// The members change only if the string splits into exactly three fields and the last has at least
// two units; other input, null and empty included, leaves them as they were. Fields P, C and 3A
// give profile P, comment C, stand '3' - '0' = 3 and command A.
void CTR55TextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    if (fields.GetSize() != 3 || fields[2].GetLength() < 2)
        return;
    m_profile = fields[0];
    m_comment = fields[1];
    m_stand = fields[2][0] - u'0';
    m_command = fields[2][1];
}

StringW CTR55TextEvent::GetData() {
    StringW standAndLetter;
    if (IsWritableLetter(m_command))
        standAndLetter.Format(u"%d%c", m_stand, m_command);
    else
        standAndLetter.Format(u"%d", m_stand);
    EventFields::CDataStringWriter writer(m_profile.GetLength() + m_comment.GetLength() +
                                          standAndLetter.GetLength() + 4);
    writer.Field(m_profile);
    writer.Field(m_comment);
    writer.Field(standAndLetter);
    return writer.Finish();
}

StringW CTR55TextEvent::GetTooltipString() const {
    StringW text = LoadResourceStringW(IDS_TEXTEVENT_TR55);
    text += u'\n';
    EventFields::AppendLabelled(text, IDS_TEXTEVENT_TR55_PROFILE, m_profile);
    text += u'\n';
    EventFields::AppendLabelled(text, IDS_TEXTEVENT_TR55_COMMENT, m_comment);
    text += u'\n';
    StringW stand;
    stand.Format(u":   %d. ", m_stand);
    text += LoadResourceStringW(IDS_TEXTEVENT_TR55_STAND);
    text += stand;
    text += u'\n';
    text += LoadResourceStringW(IDS_TEXTEVENT_TR55_COMMAND);
    text += u": ";
    if (m_command)
        text += m_command;
    return text;
}

// The field order differs from GetData: the command comes before the stand, and the comment is
// last. Profile P, comment C, stand 3 and command A give 0xF304 P 1 A 1 3 1 C 0xF304, where each 1
// is the unit 0x0001.
StringW CTR55TextEvent::MakeExportServerString() const {
    const WCHAR control = 0xF304;
    StringW text(control, 1);
    text += m_profile;
    text += WCHAR(0x0001);
    // Without a command its separator is still written, so the stand remains the third field.
    if (m_command)
        text += m_command;
    text += WCHAR(0x0001);
    text += GetStringStand();
    text += WCHAR(0x0001);
    text += m_comment;
    text += control;
    return text;
}
