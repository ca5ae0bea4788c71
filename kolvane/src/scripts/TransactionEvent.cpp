/*
 * Records one transaction: its type, time, computer, user, prompt and queue. The setters fill it
 * in, two getters turn the type and time into text, and WriteStream and ReadStream carry it as a
 * version followed by the fields in a fixed order. CopyHelper is the one place where fields pass
 * from one event to another.
 */
#include "kolvane/TransactionEvent.h"

#include "tavrel/CalendarTime.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CTransactionEvent, CObject)

namespace {

constexpr DWORD kVersion = 256;

} // namespace

CTransactionEvent::CTransactionEvent() : CTransactionEvent(eTransactionEventNone) {}

CTransactionEvent::CTransactionEvent(eTransactionEventType type)
    : m_type(type), m_transactionTime(0) {}

CTransactionEvent::CTransactionEvent(const CTransactionEvent& other) : CObject() {
    CopyHelper(other);
}

CTransactionEvent& CTransactionEvent::operator=(const CTransactionEvent& other) {
    if (this != &other)
        CopyHelper(other);
    return *this;
}

CTransactionEvent::~CTransactionEvent() = default;

// Copying, assignment and ReadStream all go through here, so a new member left out would be lost
// in each of them.
void CTransactionEvent::CopyHelper(const CTransactionEvent& other) {
    m_type = other.m_type;
    m_transactionTime = other.m_transactionTime;
    m_computerName = other.m_computerName;
    m_userName = other.m_userName;
    m_promptID = other.m_promptID;
    m_queueName = other.m_queueName;
}

void CTransactionEvent::SetTransactionBasics(int time, const WCHAR* computer, const WCHAR* user) {
    m_transactionTime = time;
    m_computerName = computer;
    m_userName = user;
}

void CTransactionEvent::SetPromptID(const WCHAR* promptID) {
    m_promptID = promptID;
}

void CTransactionEvent::SetQueueName(const WCHAR* queueName) {
    m_queueName = queueName;
}

// A type without a case of its own, eTransactionEventNone included, comes out as UNKNOWN.
CString CTransactionEvent::GetTransactionTypeString() const {
    switch (m_type) {
        case eTransactionEventDailyArchive:
            return "DAILY ARCHIVE";
        case eTransactionEventExportStart:
            return "EXPORT START";
        default:
            return "UNKNOWN";
    }
}

CString CTransactionEvent::GetTransactionDateTimeString() const {
    CString text;
    time_FormatString(text, "%d/%m/%Y %H:%M:%S", m_transactionTime, 1);
    return text;
}

// The order here must match ReadStream; a change of layout needs a new kVersion, since the version
// is all that a reader checks.
void CTransactionEvent::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_int32(m_type);
    stream.write_int32(m_transactionTime);
    stream.Write(m_computerName);
    stream.Write(m_userName);
    stream.Write(m_promptID);
    stream.Write(m_queueName);
}

void CTransactionEvent::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // The match is exact: 257 is refused just as 255 is.
    if (version != kVersion)
        ThrowInvalidVersionException("CTransactionEvent", version, kVersion);
    LONG type = 0;
    // Fields land in a temporary first, so an exception in the middle leaves this event as it was.
    CTransactionEvent read;
    stream.read_int32(type);
    read.m_type = static_cast<eTransactionEventType>(type);
    stream.read_int32(read.m_transactionTime);
    stream.Read(read.m_computerName);
    stream.Read(read.m_userName);
    stream.Read(read.m_promptID);
    stream.Read(read.m_queueName);
    CopyHelper(read);
}
