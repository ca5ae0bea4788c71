#pragma once

// CTransactionEvent: one transaction of the export service (a daily archive or the start
// of an export): when it happened, on which computer, by which user, for which prompt ID
// and queue. The service keeps and writes these records; this is the record, its stream
// form and its two display strings.
//
// Record (little-endian): u32 version 256, i32 type, i32 time (seconds since 1970, UTC),
// then the computer, user, prompt ID and queue as the stream's wide strings.

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class CStream;

enum eTransactionEventType : LONG {
    eTransactionEventNone = -1, // a record made without a type
    eTransactionEventDailyArchive = 0,
    eTransactionEventExportStart = 1,
};

class KOLVANE_API CTransactionEvent : public CObject {
    DECLARE_DYNAMIC(CTransactionEvent)
public:
    CTransactionEvent();
    explicit CTransactionEvent(eTransactionEventType type);
    CTransactionEvent(const CTransactionEvent& other);
    CTransactionEvent& operator=(const CTransactionEvent& other);
    ~CTransactionEvent() override;

    void SetTransactionBasics(int time, const WCHAR* computer, const WCHAR* user);
    void SetPromptID(const WCHAR* promptID);
    void SetQueueName(const WCHAR* queueName);

    eTransactionEventType GetType() const { return m_type; }
    int GetTransactionTime() const { return m_transactionTime; }
    StringW GetComputerNameA() const { return m_computerName; }
    StringW GetUserNameA() const { return m_userName; }
    StringW GetPromptID() const { return m_promptID; }
    StringW GetQueueName() const { return m_queueName; }

    // "DAILY ARCHIVE", "EXPORT START", or "UNKNOWN" for any other type.
    CString GetTransactionTypeString() const;
    // The local time as "%d/%m/%Y %H:%M:%S"; empty when the time cannot be broken down.
    CString GetTransactionDateTimeString() const;

    void WriteStream(CStream& stream) const;
    // Any version but 256 is refused; nothing changes unless the whole record reads.
    void ReadStream(CStream& stream);

private:
    void CopyHelper(const CTransactionEvent& other);

    eTransactionEventType m_type;
    LONG m_transactionTime;
    StringW m_computerName;
    StringW m_userName;
    StringW m_promptID;
    StringW m_queueName;
};
