/*
 * Holds one video tape reference: tape id, channel, format and the in and out timecodes. State
 * enters through SetConfigData or through SetData, which reads the newline-separated string
 * GetData makes. The GetString methods turn single fields into text, and the display, tooltip and
 * export methods join those texts. A negative channel stands for one that is not set.
 */
#include "kolvane/VTRTextEvent.h"

#include "KolvaneStrings.h"
#include "platform/Crt.h"
#include "tavrel/ResourceStrings.h"
#include "text/EventText.h"

IMPLEMENT_DYNAMIC(CVTRTextEvent, CTextEvent)

using namespace EventText;

CVTRTextEvent::CVTRTextEvent()
    : CTextEvent(GetKind(eTextEventTypeVTR)->classId, eTextEventTypeVTR) {}

CVTRTextEvent::~CVTRTextEvent() = default;

// The channel restarts at -1 rather than 0, because the display methods treat 0 as a real channel.
void CVTRTextEvent::InitNewEvent() {
    m_tapeId.Empty();
    m_channel = -1;
    m_format = eDCITapeFormatUnknown;
    m_in = CTimecode::MakeInvalid();
    m_out = CTimecode::MakeInvalid();
}

void CVTRTextEvent::GetConfigData(StringW& id, int& channel, eDCITapeFormat& format, CTimecode& in,
                                  CTimecode& out) const {
    id = m_tapeId;
    channel = m_channel;
    format = m_format;
    in = m_in;
    out = m_out;
}

void CVTRTextEvent::SetConfigData(const WCHAR* id, int channel, eDCITapeFormat format,
                                  const CTimecode& in, const CTimecode& out) {
    m_tapeId = id;
    m_channel = channel;
    m_format = format;
    m_in = in;
    m_out = out;
}

StringW CVTRTextEvent::GetStringTapeChannel() const {
    return Decimal(m_channel);
}

// SetData casts whatever number it reads to the enum, so a value outside the listed formats can
// arrive here; the default case gives it the unknown text.
StringW CVTRTextEvent::StringFromEnum(eDCITapeFormat format) {
    switch (format) {
        case eDCITapeFormatBetaSP:
            return LoadResourceStringW(IDS_TAPE_FORMAT_BETA_SP);
        case eDCITapeFormatBetaSX:
            return LoadResourceStringW(IDS_TAPE_FORMAT_BETA_SX);
        case eDCITapeFormatVHS:
            return LoadResourceStringW(IDS_TAPE_FORMAT_VHS);
        case eDCITapeFormatDV:
            return LoadResourceStringW(IDS_TAPE_FORMAT_DV);
        case eDCITapeFormatDVC:
            return LoadResourceStringW(IDS_TAPE_FORMAT_DVC);
        case eDCITapeFormatXDCAM:
            return LoadResourceStringW(IDS_TAPE_FORMAT_XDCAM);
        default:
            return LoadResourceStringW(IDS_TAPE_FORMAT_UNKNOWN);
    }
}

StringW CVTRTextEvent::GetStringInPoint() const {
    return TimecodeText(m_in);
}

StringW CVTRTextEvent::GetStringOutPoint() const {
    return TimecodeText(m_out);
}

void CVTRTextEvent::MakeVerboseEditorDisplayStringArray(
    CArray<StringW, const WCHAR*>& lines) const {
    lines.RemoveAll();
    lines.Add(m_tapeId);
    StringW format = GetStringTapeFormat();
    format += u", Channel: ";
    // GetStringTapeChannel does not test the sign, so the test is made here and an unset channel
    // shows as "-".
    format += m_channel < 0 ? StringW(u"-") : GetStringTapeChannel();
    lines.Add(format);
    StringW points(u"@: ");
    points += GetStringInPoint();
    points += u" - ";
    points += GetStringOutPoint();
    lines.Add(points);
}

StringW CVTRTextEvent::GetTooltipString() const {
    StringW text = LoadResourceStringW(IDS_VIDEO_TAPE_TITLE);
    text += u"\n  ";
    text += m_tapeId;
    text += u"\n  ";
    text += LoadResourceStringW(IDS_VIDEO_TAPE_CHANNEL);
    // The label stays in the tooltip when the channel is negative; just the number is left out.
    if (m_channel >= 0)
        text += GetStringTapeChannel();
    text += u"\n  ";
    text += LoadResourceStringW(IDS_VIDEO_TAPE_FORMAT);
    text += GetStringTapeFormat();
    text += u"\n  ";
    text += LoadResourceStringW(IDS_CLIP_IN_POINT);
    text += GetStringInPoint();
    text += u"\n  ";
    text += LoadResourceStringW(IDS_CLIP_OUT_POINT);
    text += GetStringOutPoint();
    text += u"\n";
    return text;
}

StringW CVTRTextEvent::MakeExportServerString() const {
    StringW text(kControl, 1);
    text += m_tapeId;
    text += WCHAR(0x0001);
    text += GetStringTapeChannel();
    text += WCHAR(0x0001);
    text += GetStringTapeFormat();
    text += WCHAR(0x0001);
    text += GetStringInPoint();
    text += WCHAR(0x0001);
    text += GetStringOutPoint();
    text += kControl;
    return text;
}

void CVTRTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    // All five fields must be there before a member changes, so a short string leaves the event as
    // it was. Fields after the fifth are ignored.
    if (fields.GetSize() < 5)
        return;
    m_tapeId = fields[0];
    // _wtoi gives 0 for text that is no number, so such a field becomes channel 0, not the unset
    // -1.
    m_channel = _wtoi(fields[1]);
    m_format = static_cast<eDCITapeFormat>(_wtoi(fields[2]));
    m_in = PackedFromText(fields[3]);
    m_out = PackedFromText(fields[4]);
}

StringW CVTRTextEvent::GetData() {
    StringW text = m_tapeId;
    text += u"\n";
    text += Decimal(m_channel);
    text += u"\n";
    // Stored as the enum number, not the resource text, so the data does not depend on the loaded
    // strings. Renumbering the enum would change what stored data means.
    text += Decimal(static_cast<int>(m_format));
    text += u"\n";
    text += PackedDecimal(m_in);
    text += u"\n";
    text += PackedDecimal(m_out);
    return text;
}
