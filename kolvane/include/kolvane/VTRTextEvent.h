#pragma once

// CVTRTextEvent (kind 5, U+F308): a tape-machine cue: tape id, machine channel, tape
// format, in and out points.
//
// Data string: tape id; channel; format; in; out (numbers in decimal, timecodes as the
// decimal of their packed value). Export-server string: U+F308 tape id U+0001 channel
// U+0001 format name U+0001 in U+0001 out U+F308, timecodes as text.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/TapeFormat.h"
#include "kolvane/TextEvent.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

class KOLVANE_API CVTRTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CVTRTextEvent)
public:
    static constexpr WCHAR kControl = 0xF308;

    // Empty tape id, channel and format 0, timecodes 00:00:00:00.
    CVTRTextEvent();
    CVTRTextEvent(const CVTRTextEvent&) = default;
    CVTRTextEvent& operator=(const CVTRTextEvent&) = default;
    ~CVTRTextEvent() override;

    // Ready for the editor: no tape id, channel -1, format 0, in and out invalid.
    void InitNewEvent();
    void GetConfigData(StringW& id, int& channel, eDCITapeFormat& format, CTimecode& in,
                       CTimecode& out) const;
    void SetConfigData(const WCHAR* id, int channel, eDCITapeFormat format, const CTimecode& in,
                       const CTimecode& out);

    StringW GetTapeID() const { return m_tapeId; }
    int GetTapeChannel() const { return m_channel; }
    StringW GetStringTapeChannel() const;
    StringW GetStringTapeFormat() const { return StringFromEnum(m_format); }
    // The display name; "(unknown)" for a value without one.
    static StringW StringFromEnum(eDCITapeFormat format);
    CTimecode GetInPoint() const { return m_in; }
    CTimecode GetOutPoint() const { return m_out; }
    StringW GetStringInPoint() const;
    StringW GetStringOutPoint() const;

    StringW MakeEditorDisplayString() const { return m_tapeId; }
    // The tape id; format and channel ("-" for none); "@: " in " - " out.
    void MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const;
    StringW GetTooltipString() const;
    StringW MakeExportServerString() const;

    // At least five fields; fewer change nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

private:
    StringW m_tapeId;
    int m_channel = 0;
    eDCITapeFormat m_format = eDCITapeFormatUnknown;
    CTimecode m_in;
    CTimecode m_out;
};
