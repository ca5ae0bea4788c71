#pragma once

// CDivirideEvent: one event of the automation playlist: an event id (high.low 16-bit
// halves; a low half of 0 marks a key event) and the field store describing what the
// automation does and when. The getters read the playlist fields, each with a fixed value
// for a missing field.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"
#include "kolvane/TapeFormat.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

// The automation's own codes; the playlist carries them as integers.
enum eACETriggerType : int {};
enum eACEOperationType : int {};
enum eACEBugCommand : int {};
enum eACEVFXCommand : int {};
enum eACESleepType : int {};

class KOLVANE_API CDivirideEvent : public CObject {
    DECLARE_DYNAMIC(CDivirideEvent)
public:
    // Field ids of the playlist.
    static constexpr int kFieldTitle = 1;
    static constexpr int kFieldOnHold = 3;
    static constexpr int kFieldTriggerType = 402;
    static constexpr int kFieldOperationType = 403;
    static constexpr int kFieldRelativeTime = 404;
    static constexpr int kFieldHardTriggerTime = 405;
    static constexpr int kFieldTapeID = 407;
    static constexpr int kFieldTapeFormat = 408;
    static constexpr int kFieldVideoSoftIn = 409;
    static constexpr int kFieldVideoSoftOut = 410;
    static constexpr int kFieldRunDevice = 413;
    static constexpr int kFieldBugCommand = 414;
    static constexpr int kFieldSwitcherChannel = 415;
    static constexpr int kFieldVfxCommand = 422;
    static constexpr int kFieldRelativeTimeFlag = 432;
    static constexpr int kFieldSleepType = 485;

    // Event id 0xFFFFFFFF, no fields.
    CDivirideEvent();
    CDivirideEvent(int id, const CFieldStore& fields);
    CDivirideEvent(const CDivirideEvent& other);
    CDivirideEvent& operator=(const CDivirideEvent& other);
    ~CDivirideEvent() override;

    DWORD GetEventID() const { return m_eventId; }
    // The event's own store: changes go to the event.
    CFieldStore* GetFieldStore() { return &m_fields; }
    bool IsKeyEvent() const { return (m_eventId & 0xFFFF) == 0; }
    static bool IsKeyEventOperation(eACEOperationType operation);

    // Field 1, or "(id == hhhh.llll)" from the event id.
    StringW GetTitle() const;
    bool IsOnHold() const;
    eACETriggerType GetTriggerType() const;
    eACEOperationType GetOperationType() const;
    // Field 404, 00:00:00:00 when missing.
    CTimecode GetRelativeTime() const;
    CTimecode GetHardTriggerTime() const;
    StringA GetTapeID() const;
    eDCITapeFormat GetTapeFormat() const;
    CTimecode GetVideoSoftIn() const;
    CTimecode GetVideoSoftOut() const;
    StringA GetRunDevice() const;
    eACEBugCommand GetBugCommand() const;
    int GetSwitcherChannel() const;
    eACEVFXCommand GetVfxCommand() const;
    // Field 432: non-zero when the trigger time counts back from the reference.
    int GetRelativeTimeFlag() const;
    eACESleepType GetSleepType() const;

    // The trigger time against a reference: counted back from it when the flag is set
    // (00:00:00:00 once the trigger time passes it), else the earlier of the two.
    CTimecode GetRelativeTime(const CTimecode& reference) const;

private:
    int IntegerField(int id, int missing) const;
    CTimecode TimecodeField(int id, const CTimecode& missing) const;
    StringA TextField(int id) const;

    DWORD m_eventId = 0xFFFFFFFF;
    CFieldStore m_fields;
};
