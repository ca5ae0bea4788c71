/*
 * Holds a reference to a video clip by id and name, with start and end timecodes. SetConfigData
 * and SetData fill the event, GetData writes the newline-separated form that SetData reads, and
 * the tooltip and export methods build their texts from the same members. The extended export also
 * asks a CVideoClipInterface for the clip's record and adds one more field from it when it can.
 */
#include "kolvane/VideoClipTextEvent.h"

#include "KolvaneStrings.h"
#include "platform/Crt.h"
#include "kolvane/VideoClipInterface.h"
#include "kolvane/VideoClipRecord.h"
#include "tavrel/ResourceStrings.h"
#include "text/EventText.h"

IMPLEMENT_DYNAMIC(CVideoClipTextEvent, CTextEvent)

using namespace EventText;

CVideoClipTextEvent::CVideoClipTextEvent()
    : CTextEvent(GetKind(eTextEventTypeVideoClip)->classId, eTextEventTypeVideoClip) {}

CVideoClipTextEvent::~CVideoClipTextEvent() = default;

void CVideoClipTextEvent::InitNewEvent() {
    m_clipId = -1;
    m_clipName.Empty();
    m_start = CTimecode::MakeInvalid();
    m_end = CTimecode::MakeInvalid();
}

void CVideoClipTextEvent::GetConfigData(int& id, StringW& name, CTimecode& start,
                                        CTimecode& end) const {
    id = m_clipId;
    name = m_clipName;
    start = m_start;
    end = m_end;
}

void CVideoClipTextEvent::SetConfigData(int id, const WCHAR* name, const CTimecode& start,
                                        const CTimecode& end) {
    m_clipId = id;
    m_clipName = name;
    m_start = start;
    m_end = end;
}

StringW CVideoClipTextEvent::GetStringClipID() const {
    return Decimal(m_clipId);
}

StringW CVideoClipTextEvent::GetStringStart() const {
    return TimecodeText(m_start);
}

StringW CVideoClipTextEvent::GetStringEnd() const {
    return TimecodeText(m_end);
}

StringW CVideoClipTextEvent::GetTooltipString() const {
    StringW text = LoadResourceStringW(IDS_VIDEO_CLIP_TITLE);
    text += u"\n  ";
    text += m_clipName;
    text += u"\n  ";
    text += LoadResourceStringW(IDS_VIDEO_CLIP_START);
    text += GetStringStart();
    text += u"\n  ";
    text += LoadResourceStringW(IDS_VIDEO_CLIP_END);
    text += GetStringEnd();
    text += u"\n";
    return text;
}

// Leaves off the closing kControl so that both export methods can end the string themselves. The
// name comes before the id here, the reverse of GetData.
StringW CVideoClipTextEvent::ExportFields() const {
    StringW text(kControl, 1);
    text += m_clipName;
    text += WCHAR(0x0001);
    text += GetStringClipID();
    text += WCHAR(0x0001);
    text += GetStringStart();
    text += WCHAR(0x0001);
    text += GetStringEnd();
    return text;
}

StringW CVideoClipTextEvent::MakeExportServerString() const {
    return ExportFields() + kControl;
}

// Falls back to the plain export when there is no interface, the lookup fails or the record lacks
// kFlagDorvRecord.
StringW CVideoClipTextEvent::MakeExtendedExportServerString(CVideoClipInterface* clips) const {
    if (clips == nullptr)
        return MakeExportServerString();
    CVideoClipRecord record;
    resultCode result = clips->GetClipRecord(static_cast<DWORD>(m_clipId), record);
    if (result.Failed() || (record.GetFlags() & CVideoClipRecord::kFlagDorvRecord) == 0)
        return MakeExportServerString();
    StringW text = ExportFields();
    // The extra field is set off by 0x0002, not the 0x0001 between the others: an id of 7 adds
    // that mark and "7" just before the closing kControl.
    text += WCHAR(0x0002);
    StringW dorv;
    dorv.Format(u"%u", static_cast<unsigned>(record.GetDorvRecordID()));
    text += dorv;
    text += kControl;
    return text;
}

void CVideoClipTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    // With fewer than four fields the event keeps its old values; fields after the fourth are
    // ignored.
    if (fields.GetSize() < 4)
        return;
    m_clipId = _wtoi(fields[0]);
    m_clipName = fields[1];
    m_start = PackedFromText(fields[2]);
    m_end = PackedFromText(fields[3]);
}

// The order of id, name, start and end has to match the indexes SetData uses.
StringW CVideoClipTextEvent::GetData() {
    StringW text = Decimal(m_clipId);
    text += u"\n";
    text += m_clipName;
    text += u"\n";
    text += PackedDecimal(m_start);
    text += u"\n";
    text += PackedDecimal(m_end);
    return text;
}
