/*
 * Gives typed access to an event whose properties lie in a field store under numeric ids. The
 * getters pass through IntegerField, TimecodeField or TextField, apart from GetTitle, which builds
 * a substitute from the event id. Each getter picks its own value for a missing field, so that
 * choice is part of what callers see.
 */
#include "kolvane/DivirideEvent.h"

IMPLEMENT_DYNAMIC(CDivirideEvent, CObject)

CDivirideEvent::CDivirideEvent() = default;

CDivirideEvent::CDivirideEvent(int id, const CFieldStore& fields)
    : m_eventId(static_cast<DWORD>(id)), m_fields(fields) {}

CDivirideEvent::CDivirideEvent(const CDivirideEvent& other)
    : CObject(), m_eventId(other.m_eventId), m_fields(other.m_fields) {}

CDivirideEvent& CDivirideEvent::operator=(const CDivirideEvent& other) {
    m_eventId = other.m_eventId;
    m_fields = other.m_fields;
    return *this;
}

CDivirideEvent::~CDivirideEvent() = default;

// Works on the raw number, so the -1 that GetOperationType returns for a missing field falls to
// the default and is no key event.
bool CDivirideEvent::IsKeyEventOperation(eACEOperationType operation) {
    switch (static_cast<int>(operation)) {
        case 0:
        case 1:
        case 2:
        case 7:
            return true;
        default:
            return false;
    }
}

// The variable starts as the fallback, and the result of GetValue is not tested: a lookup that
// writes nothing returns missing.
int CDivirideEvent::IntegerField(int id, int missing) const {
    int value = missing;
    m_fields.GetValue(id, value);
    return value;
}

CTimecode CDivirideEvent::TimecodeField(int id, const CTimecode& missing) const {
    CTimecode value = missing;
    m_fields.GetValue(id, value);
    return value;
}

StringA CDivirideEvent::TextField(int id) const {
    StringW value;
    m_fields.GetValue(id, value);
    return StringA(static_cast<const WCHAR*>(value));
}

StringW CDivirideEvent::GetTitle() const {
    StringW title;
    // Shows the id as two halves of four hex digits: 0x00012345 becomes "(id == 0001.2345)".
    if (!m_fields.GetValue(kFieldTitle, title))
        title.Format(u"(id == %04X.%04X)", static_cast<unsigned>(m_eventId >> 16),
                     static_cast<unsigned>(m_eventId & 0xFFFF));
    return title;
}

bool CDivirideEvent::IsOnHold() const {
    return IntegerField(kFieldOnHold, 0) != 0;
}

eACETriggerType CDivirideEvent::GetTriggerType() const {
    return static_cast<eACETriggerType>(IntegerField(kFieldTriggerType, 0));
}

// Missing gives -1 here but 0 in GetTriggerType, because 0 is itself an operation that
// IsKeyEventOperation accepts.
eACEOperationType CDivirideEvent::GetOperationType() const {
    return static_cast<eACEOperationType>(IntegerField(kFieldOperationType, -1));
}

CTimecode CDivirideEvent::GetRelativeTime() const {
    return TimecodeField(kFieldRelativeTime, CTimecode());
}

// A missing time comes back as invalid, unlike the relative time, which falls back to a default
// CTimecode.
CTimecode CDivirideEvent::GetHardTriggerTime() const {
    return TimecodeField(kFieldHardTriggerTime, CTimecode::MakeInvalid());
}

StringA CDivirideEvent::GetTapeID() const {
    return TextField(kFieldTapeID);
}

eDCITapeFormat CDivirideEvent::GetTapeFormat() const {
    return static_cast<eDCITapeFormat>(IntegerField(kFieldTapeFormat, -1));
}

CTimecode CDivirideEvent::GetVideoSoftIn() const {
    return TimecodeField(kFieldVideoSoftIn, CTimecode::MakeInvalid());
}

CTimecode CDivirideEvent::GetVideoSoftOut() const {
    return TimecodeField(kFieldVideoSoftOut, CTimecode::MakeInvalid());
}

StringA CDivirideEvent::GetRunDevice() const {
    return TextField(kFieldRunDevice);
}

eACEBugCommand CDivirideEvent::GetBugCommand() const {
    return static_cast<eACEBugCommand>(IntegerField(kFieldBugCommand, -1));
}

int CDivirideEvent::GetSwitcherChannel() const {
    return IntegerField(kFieldSwitcherChannel, -1);
}

eACEVFXCommand CDivirideEvent::GetVfxCommand() const {
    return static_cast<eACEVFXCommand>(IntegerField(kFieldVfxCommand, -1));
}

int CDivirideEvent::GetRelativeTimeFlag() const {
    return IntegerField(kFieldRelativeTimeFlag, 0);
}

eACESleepType CDivirideEvent::GetSleepType() const {
    return static_cast<eACESleepType>(IntegerField(kFieldSleepType, 0));
}

// With the flag set, the stored time counts back from reference; otherwise it is used as it is but
// capped at reference. For a reference of 10 s, a stored 3 s gives 7 s with the flag and 3 s
// without; a stored 12 s gives a default CTimecode with the flag and 10 s without. The comparison
// comes first so that a later time is not subtracted from an earlier one.
CTimecode CDivirideEvent::GetRelativeTime(const CTimecode& reference) const {
    const CTimecode trigger = GetRelativeTime();
    if (GetRelativeTimeFlag() != 0)
        return trigger <= reference ? reference - trigger : CTimecode();
    return trigger > reference ? reference : trigger;
}
