#pragma once

// CAudioClipTextEvent (kind 6, U+F309): an audio file cued from a script, by name and
// location, with in and out points, duration and outcue. Times are clip times,
// "HH:MM:SS.mmm" (hours may run past 99), or empty.
//
// Data string: name; location; in; out; event id (36-character UUID text); duration;
// outcue; and a line feed after the outcue. The event has no export-server string.
//
// The duration is measured from the file itself with libsndfile: regular files only, so a
// location naming a pipe or a device never blocks or reads without end.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/TextEvent.h"
#include "tavrel/StringW.h"

class KOLVANE_API CAudioClipTextEvent : public CTextEvent {
    DECLARE_DYNAMIC(CAudioClipTextEvent)
public:
    static constexpr WCHAR kControl = 0xF309;

    // Empty strings, the nil event id.
    CAudioClipTextEvent();
    CAudioClipTextEvent(const CAudioClipTextEvent&) = default;
    CAudioClipTextEvent& operator=(const CAudioClipTextEvent&) = default;
    ~CAudioClipTextEvent() override;

    // Ready for the editor: every string empty and a new event id.
    void InitNewEvent();
    void GetConfigData(StringW& name, StringW& location, StringW& in, StringW& out,
                       StringW& duration, StringW& outcue) const;
    // Sets the five strings, then measures the file when there is a location.
    void SetConfigData(const WCHAR* name, const WCHAR* location, const WCHAR* in, const WCHAR* out,
                       const WCHAR* outcue);

    StringW GetClipName() const { return m_name; }
    StringW GetClipLocation() const { return m_location; }
    StringW GetClipOutcue() const { return m_outcue; }
    StringW GetInPointAsString() const { return m_in; }
    StringW GetOutPointAsString() const { return m_out; }
    StringW GetLastError() const { return m_lastError; }

    // Milliseconds of the in and out texts; 0 for a text that is not a clip time.
    LONGLONG GetInPoint() const;
    LONGLONG GetOutPoint() const;
    // Times in 100-ns units: the in point is set from 0 on, the out point only above 0.
    void SetLongInPoint(LONGLONG time);
    void SetLongOutPoint(LONGLONG time);

    // Measures the file first.
    StringW GetDuration();
    int GetDurationInSecondsAsInteger() const;
    // 1 when the file's duration was measured into the duration text. 0 when it could not
    // be opened as audio (the text unchanged) or its length could not be read (the text
    // "00:00:00.000").
    int CalculateClipDuration();

    GUID GetAudioClipEventID() const { return m_eventId; }
    // A copy pasted into a script becomes an event of its own.
    void GenerateNewClipEventID();

    StringW MakeEditorDisplayString() const { return m_name; }
    void MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const;
    StringW GetTooltipString() const;

    // At least six fields; the seventh (outcue) is read when present. A malformed event id
    // leaves the id as it was.
    void SetData(const WCHAR* data) override;
    StringW GetData() override;

    // "HH:MM:SS.mmm" for a count of milliseconds, hours not wrapped.
    static StringW ClipTimeFromMilliseconds(LONGLONG milliseconds);

private:
    GUID m_eventId{};
    StringW m_name;
    StringW m_location;
    StringW m_in;
    StringW m_out;
    StringW m_duration;
    StringW m_outcue;
    StringW m_lastError;
};
