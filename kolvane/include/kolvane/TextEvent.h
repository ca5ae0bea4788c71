#pragma once

// CTextEvent: an automation instruction that rides inside script text. In the text it is
// the kind's control character, its data string and (in single-column lines) a closing
// control. A data string is a list of fields separated by line feeds; each kind parses and
// builds its own with SetData and GetData.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

// The kinds; the values are stored and exchanged.
enum eTextEventType : LONG {
    eTextEventTypeCG = 0,
    eTextEventTypeTR55 = 1,
    eTextEventTypePowerPoint = 2,
    eTextEventTypeUser = 3,
    eTextEventTypeVideoClip = 4,
    eTextEventTypeVTR = 5,
    eTextEventTypeAudioClip = 6,
    eTextEventTypeDorvGraphic = 7,
    eTextEventTypeMOS = 8,
    eTextEventTypeExtMarker = 9,
};

inline constexpr int kTextEventTypeCount = 10;

// What a kind is known by: its class GUID, the control character that opens it in
// multi-column text (and frames its export-server string) and the one in single-column
// text (0 where that form cannot hold the kind).
struct sTextEventKind {
    eTextEventType type;
    GUID classId;
    WCHAR multiColumnControl;
    WCHAR singleColumnControl;
};

class KOLVANE_API CTextEvent : public CObject {
    DECLARE_DYNAMIC(CTextEvent)
public:
    ~CTextEvent() override = default;

    // Takes the fields from a data string. Too few fields (or another count where the kind
    // wants an exact one) leave the event as it was.
    virtual void SetData(const WCHAR* data) = 0;
    // The data string of the fields: no field holds a line feed, and no unit lies in
    // U+F000-U+F3FF, the first of which would close the event in script text.
    virtual StringW GetData() = 0;

    GUID GetClassID() const { return m_classId; }
    eTextEventType GetType() const { return m_type; }

    // The line-feed separated fields of a data string, as every kind splits them: each
    // line feed ends a field, an empty one too; what follows the last line feed is a field
    // only when it is not empty. An empty or null string has no fields.
    static void SplitDataString(const WCHAR* data, CArray<StringW, const WCHAR*>& fields);

    // The kind of a type; null outside 0-9.
    static const sTextEventKind* GetKind(eTextEventType type);
    // The kind that a multi-column or single-column control character opens; null for any
    // other character.
    static const sTextEventKind* FindMultiColumnKind(WCHAR control);
    static const sTextEventKind* FindSingleColumnKind(WCHAR control);

protected:
    CTextEvent(const GUID& classId, eTextEventType type) : m_classId(classId), m_type(type) {}
    CTextEvent(const CTextEvent&) = default;
    CTextEvent& operator=(const CTextEvent&) = default;

private:
    GUID m_classId;
    eTextEventType m_type;
};
