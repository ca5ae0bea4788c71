#pragma once

// CVideoClipTextEvent (kind 4, U+F307): a clip of the video-clip database cued from a
// script, by clip id and name, with start and end timecodes.
//
// Data string: clip id; clip name; start; end (timecodes as the decimal of their packed
// value). Export-server string: U+F307 name U+0001 id U+0001 start U+0001 end U+F307,
// timecodes as text; the extended form adds U+0002 and the clip's Dorv record id before
// the closing U+F307 when the clip database marks the clip as a Dorv record.

#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/TextEvent.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

class CVideoClipInterface;

class KOLVANE_API CVideoClipTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CVideoClipTextEvent)
public:
    static constexpr WCHAR kControl = 0xF307;

    // Clip id 0, empty name, timecodes 00:00:00:00.
    CVideoClipTextEvent();
    CVideoClipTextEvent(const CVideoClipTextEvent&) = default;
    CVideoClipTextEvent& operator=(const CVideoClipTextEvent&) = default;
    ~CVideoClipTextEvent() override;

    // Ready for the editor: no clip (-1), no name, both timecodes invalid.
    void InitNewEvent();
    void GetConfigData(int& id, StringW& name, CTimecode& start, CTimecode& end) const;
    void SetConfigData(int id, const WCHAR* name, const CTimecode& start, const CTimecode& end);

    int GetClipID() const { return m_clipId; }
    StringW GetStringClipID() const;
    StringW GetStringClipName() const { return m_clipName; }
    CTimecode GetTimecodeStart() const { return m_start; }
    CTimecode GetTimecodeEnd() const { return m_end; }
    StringW GetStringStart() const;
    StringW GetStringEnd() const;
    WORD GetAutomationLabel() const { return m_automationLabel; }

    StringW MakeEditorDisplayString() const { return m_clipName; }
    StringW GetTooltipString() const;
    StringW MakeExportServerString() const;
    // The extended form when the database finds the clip (codes 0 and 159) and its record
    // has flag 0x1000; otherwise, or with no interface, the plain form.
    StringW MakeExtendedExportServerString(CVideoClipInterface* clips) const;

    // At least four fields; fewer change nothing.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

private:
    StringW ExportFields() const;

    int m_clipId = 0;
    StringW m_clipName;
    CTimecode m_start;
    CTimecode m_end;
    WORD m_automationLabel = 0;
};
