/*
 * Keeps a name, a summary, an item text, a type from 0 to 4 and a GUID, and moves them to and from
 * a data string of five fields. GetData cleans the texts and ends each field with a line feed;
 * SetData needs the first three fields and takes the type and the id when they are there. An id is
 * created when the event is configured or asked for its id without having one, or when an empty id
 * field is read. The tagged values are found by searching the item text for their tags, not by
 * parsing it.
 */
#include "kolvane/MOSTextEvent.h"

#include "platform/Crt.h"
#include "platform/Rpc.h"
#include "tavrel/ResourceStrings.h"
#include "text/EventFields.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CMOSTextEvent, CTextEvent)

namespace {

constexpr int kMirandaType = 2;
constexpr int kDurationType = 3;
constexpr int kHighestType = 4;

int CorrectedType(int type) {
    // Values outside the range fall back to 0: both -1 and 5 give 0, while 4 stays 4.
    return type < 0 || type > kHighestType ? 0 : type;
}

bool IsNil(const GUID& id) {
    return id == GUID{};
}

StringW UuidText(const GUID& id) {
    RPC_WSTR text = nullptr;
    if (UuidToStringW(&id, &text) != RPC_S_OK || !text)
        return StringW();
    // The RPC runtime allocates the text, so it is taken over into a string first and then given
    // back with RpcStringFreeW.
    StringW result(text);
    RpcStringFreeW(&text);
    return result;
}

// Carriage returns and line feeds out, then trailing white space.
void CleanText(StringW& text) {
    if (text.Find(u'\r') >= 0 || text.Find(u'\n') >= 0) {
        StringW kept;
        for (int i = 0; i < text.GetLength(); ++i)
            if (text[i] != u'\r' && text[i] != u'\n')
                kept += text[i];
        text = kept;
    }
    text.TrimRight();
}

// A field of the data string: the cleaned text without control units, whose removal may
// have left trailing blanks that a reader's cleaning would take away.
void WriteField(StringW& out, const StringW& text) {
    StringW field = EventFields::Clean(text, false);
    field.TrimRight();
    out += field;
    out += u'\n';
}

// The text between the first open and the first close tag that follows; a tag found
// before minPosition does not count.
int FindTagged(const StringW& text, const WCHAR* open, const WCHAR* close, int minPosition,
               StringW& out) {
    int first = text.Find(open);
    int last = text.Find(close);
    // A missing tag has a negative position, which is also below minPosition, so one test covers
    // both cases. out is left alone on failure.
    if (first < minPosition || last < minPosition || last <= first)
        return 0;
    // The open tag itself is skipped. In "x<mosID>ab</mosID>" it is found at 1 and is 7 units
    // long, so the text starts at 8 and ends before 10, giving "ab".
    int start = first + static_cast<int>(wcslen(open));
    out = text.Mid(start, last - start);
    return 1;
}

} // namespace

CMOSTextEvent::CMOSTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeMOS)->classId, eTextEventTypeMOS) {}

CMOSTextEvent::~CMOSTextEvent() = default;

// Leaves the id nil, so the next SetConfigData or request for the id creates a fresh one.
void CMOSTextEvent::InitNewEvent() {
    m_uniqueId = GUID{};
    m_name.Empty();
    m_summary.Empty();
    m_text.Empty();
    m_eventType = 0;
}

void CMOSTextEvent::GetConfigData(StringW& name, StringW& summary, StringW& item) const {
    name = m_name;
    summary = m_summary;
    item = m_text;
}

void CMOSTextEvent::SetConfigData(const WCHAR* name, const WCHAR* summary, const WCHAR* item) {
    m_name = name;
    m_summary = summary;
    m_text = item;
    // An id the event already has is kept, so changing the texts does not change its identity.
    if (IsNil(m_uniqueId))
        CreateUniqueID();
}

void CMOSTextEvent::SetEventType(int type) {
    m_eventType = CorrectedType(type);
}

int CMOSTextEvent::GetEventType() const {
    return CorrectedType(m_eventType);
}

// Creates the id if there is none yet, so asking for it can change the event. text is written only
// when 1 is returned.
int CMOSTextEvent::GetMOSTextEventUniqueIDAsString(StringW& text) {
    if (IsNil(m_uniqueId) && !CreateUniqueID())
        return 0;
    if (IsNil(m_uniqueId))
        return 0;
    StringW form = UuidText(m_uniqueId);
    if (form.IsEmpty())
        return 0;
    text = form;
    return 1;
}

int CMOSTextEvent::CreateUniqueID() {
    // Created apart from the member, so any result other than RPC_S_OK leaves the present id in
    // place.
    UUID id{};
    if (UuidCreate(&id) != RPC_S_OK)
        return 0;
    m_uniqueId = id;
    return 1;
}

int CMOSTextEvent::GetMOSID(StringW& id) const {
    // The minimum of 1 refuses a tag at the very start of the text; GetItemData passes 0 and
    // accepts one there.
    return FindTagged(m_text, u"<mosID>", u"</mosID>", 1, id);
}

int CMOSTextEvent::GetNCSID(StringW& id) const {
    return FindTagged(m_text, u"<ncsID>", u"</ncsID>", 1, id);
}

// With afterId set, only what follows the first closing itemID tag is given. out already holds the
// whole item when that tag pair is looked for, so use it only when 1 is returned.
int CMOSTextEvent::GetItemData(StringW& out, int afterId) const {
    if (!FindTagged(m_text, u"<item>", u"</item>", 0, out))
        return 0;
    if (!afterId)
        return 1;
    int first = out.Find(u"<itemID>");
    int last = out.Find(u"</itemID>");
    if (first < 0 || last < 0 || last <= first)
        return 0;
    // Cuts behind the closing tag: "<itemID>7</itemID><slug>" leaves "<slug>".
    out = out.Mid(last + static_cast<int>(wcslen(u"</itemID>")));
    return 1;
}

StringW CMOSTextEvent::MakeEditorDisplayString() const {
    return GetEventType() == kMirandaType ? m_summary : m_name;
}

void CMOSTextEvent::MakeVerboseEditorDisplayStringArray(
    CArray<StringW, const WCHAR*>& lines) const {
    lines.Add(LoadResourceStringW(IDS_MOSEVENT_TEMPLATE) + m_name);
    lines.Add(LoadResourceStringW(IDS_MOSEVENT_SUMMARY) + m_summary);
}

StringW CMOSTextEvent::GetTooltipString() const {
    UINT heading = IDS_MOSEVENT_TYPE_UNKNOWN;
    switch (GetEventType()) {
        case 0:
            heading = IDS_MOSEVENT_TYPE_0;
            break;
        case 1:
            heading = IDS_MOSEVENT_TYPE_1;
            break;
        case 2:
            heading = IDS_MOSEVENT_TYPE_2;
            break;
        case 3:
            heading = IDS_MOSEVENT_TYPE_3;
            break;
        case 4:
            heading = IDS_MOSEVENT_TYPE_4;
            break;
        default:
            break;
    }
    StringW text = LoadResourceStringW(heading);
    text += u"\n  ";
    text += LoadResourceStringW(IDS_MOSEVENT_TEMPLATE);
    text += m_name;
    text += u"\n  ";
    text += LoadResourceStringW(GetEventType() == kDurationType ? IDS_MOSEVENT_DURATION
                                                                : IDS_MOSEVENT_SUMMARY);
    text += m_summary;
    text += u'\n';
    return text;
}

void CMOSTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    // Fewer than three fields change nothing. A missing fourth field keeps the type and a missing
    // fifth keeps the id.
    if (fields.GetSize() < 3)
        return;
    m_name = fields[0];
    m_summary = fields[1];
    m_text = fields[2];
    if (fields.GetSize() >= 4)
        m_eventType = static_cast<int>(EventFields::ReadDigits(fields[3], 1, 10));
    if (fields.GetSize() >= 5) {
        if (fields[4].IsEmpty()) {
            // An empty id field asks for a new id, even when the event already has one.
            CreateUniqueID();
        } else {
            // A malformed id leaves the one the event has.
            UUID id = m_uniqueId;
            StringW text = fields[4];
            // UuidFromStringW takes a writable string, hence the local copy and its buffer.
            if (UuidFromStringW(text.GetBuffer(0), &id) == RPC_S_OK)
                m_uniqueId = id;
            text.ReleaseBuffer();
        }
    }
    m_eventType = CorrectedType(m_eventType);
}

StringW CMOSTextEvent::GetData() {
    // The members themselves are cleaned, not copies, so this call can change what GetConfigData
    // returns afterwards.
    CleanText(m_name);
    CleanText(m_summary);
    CleanText(m_text);
    StringW type;
    type.Format(u"%d", GetEventType());
    type = type.Left(1);
    StringW id = UuidText(m_uniqueId);
    CleanText(type);
    CleanText(id);
    StringW out;
    // SetData reads these fields by index, so their order is fixed. The line feed after each one
    // keeps an empty field in its place.
    WriteField(out, m_name);
    WriteField(out, m_summary);
    WriteField(out, m_text);
    WriteField(out, type);
    WriteField(out, id);
    return out;
}
