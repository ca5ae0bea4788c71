/*
 * Holds a key code, three modifier flags in one mask and a comment, and carries them through a
 * data string of three fields. GetData writes both numbers as eight hex digits; SetData accepts
 * only fields of that length and otherwise leaves the event as it was, so the two must change
 * together.
 */
#include "kolvane/ExtMarkerTextEvent.h"

#include "text/EventFields.h"

IMPLEMENT_DYNAMIC(CExtMarkerTextEvent, CTextEvent)

namespace {

constexpr UINT kFirstModifier = 1;
constexpr UINT kSecondModifier = 2;
constexpr UINT kThirdModifier = 4;
constexpr int kHexFieldLength = 8;

} // namespace

CExtMarkerTextEvent::CExtMarkerTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeExtMarker)->classId, eTextEventTypeExtMarker) {}

CExtMarkerTextEvent::~CExtMarkerTextEvent() = default;

void CExtMarkerTextEvent::InitNewEvent(UINT virtualKey, bool first, bool second, bool third,
                                       const WCHAR* comment) {
    m_virtualKey = virtualKey;
    // Each flag has a bit of its own: first and third together give 1 | 4 = 5, which
    // GetKeyModifiers takes apart again.
    m_modifiers = (first ? kFirstModifier : 0) | (second ? kSecondModifier : 0) |
                  (third ? kThirdModifier : 0);
    m_comment = comment;
}

void CExtMarkerTextEvent::GetKeyModifiers(bool& first, bool& second, bool& third) const {
    first = (m_modifiers & kFirstModifier) != 0;
    second = (m_modifiers & kSecondModifier) != 0;
    third = (m_modifiers & kThirdModifier) != 0;
}

void CExtMarkerTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    // An empty comment still arrives as the third field, because the writer closes it with a line
    // feed.
    if (fields.GetSize() != 3 || fields[0].GetLength() != kHexFieldLength ||
        fields[1].GetLength() != kHexFieldLength)
        return;
    m_virtualKey = EventFields::ReadDigits(fields[0], kHexFieldLength, 16);
    m_modifiers = EventFields::ReadDigits(fields[1], kHexFieldLength, 16);
    m_comment = fields[2];
}

StringW CExtMarkerTextEvent::GetData() {
    StringW key;
    key.Format(u"%08X", m_virtualKey);
    StringW modifiers;
    modifiers.Format(u"%08X", m_modifiers);
    // Two numbers of eight units and at most three line feeds make 19, so 20 spare units cover
    // them without growth.
    EventFields::CDataStringWriter writer(m_comment.GetLength() + 20);
    writer.Field(key);
    writer.Field(modifiers);
    writer.Field(m_comment);
    return writer.Finish();
}
