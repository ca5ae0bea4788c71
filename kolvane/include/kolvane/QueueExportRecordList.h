#pragma once

// CQueueExportRecordList: what an export server reports it exported from the queues:
// its session, type and name, the list's time and one record per item.
//
// Stream (version 258): u32 version, the session id's 2,260 raw bytes, u16 server type,
// u32 record count, per record texts 1-6 (wide strings), u32 number 1, u16 number 2,
// u32 number 3, text 7 (from version 257), then the server name (wide string) and u32
// time (version 258). Versions 256 to 258 are read.

#include <vector>

#include "platform/CString.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/SessionID.h"
#include "tavrel/StringW.h"

class CStream;

struct sQueueExportRecord {
    StringW m_text1;
    StringW m_text2;
    StringW m_text3;
    StringW m_text4;
    StringW m_text5;
    StringW m_text6;
    DWORD m_number1 = 0;
    WORD m_number2 = 0;
    DWORD m_number3 = 0;
    StringW m_text7;
};

class KOLVANE_API CQueueExportRecordList : public CObject {
    DECLARE_DYNAMIC(CQueueExportRecordList)
public:
    // The session id starts zeroed.
    CQueueExportRecordList();
    CQueueExportRecordList(const CQueueExportRecordList& other);
    // A list assigned to itself stays as it is.
    CQueueExportRecordList& operator=(const CQueueExportRecordList& other);
    ~CQueueExportRecordList() override;

    int GetCount() const { return static_cast<int>(m_records.size()); }
    CSessionID GetSessionID() const { return m_sessionId; }
    void SetSessionID(const CSessionID& id) { m_sessionId = id; }
    WORD GetServerType() const { return m_serverType; }
    void SetServerType(WORD type) { m_serverType = type; }
    StringW GetServerName() const { return m_serverName; }
    void SetServerName(const StringW& name) { m_serverName = name; }
    LONG GetExportDataListTime() const { return m_exportDataListTime; }
    void SetExportDataListTime(LONG time) { m_exportDataListTime = time; }

    void AddQueueExportRecord(const sQueueExportRecord& record);
    // The index must be valid.
    sQueueExportRecord GetQueueExportRecord(int index) const;
    // Copies of the other list's records, in order; a list may append itself.
    void AppendRecords(const CQueueExportRecordList& other);
    // Records, server type, name and time; the session id stays.
    void Empty();
    // The records only.
    void EmptyQueueList();

    // Same count and, pair by pair, texts 1-6 without regard to case, the numbers, and
    // text 7 with regard to case.
    bool CompareRecords(const CQueueExportRecordList& other) const;

    // "Export Server" (1), "MOS Export Server" (2), "Unknown".
    static CString GetOriginString(WORD serverType);

    void WriteStream(CStream& stream) const;
    // Empties the list first; what was read before a failure stays.
    void ReadStream(CStream& stream);

private:
    CSessionID m_sessionId;
    std::vector<sQueueExportRecord> m_records;
    WORD m_serverType;
    StringW m_serverName;
    LONG m_exportDataListTime;
};
