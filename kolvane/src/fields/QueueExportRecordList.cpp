/*
 * Holds export records together with a session id, server type, server name and list time, and
 * reads and writes them as a versioned binary stream. Writing uses version 258, while reading also
 * accepts 256 and 257, which lack the later fields. The stream has no field keys, so ReadStream
 * and WriteStream must keep the same order. CompareRecords looks at the records alone and ignores
 * the session id, server and time.
 */
#include "kolvane/QueueExportRecordList.h"

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeCharTypes.h"

IMPLEMENT_DYNAMIC(CQueueExportRecordList, CObject)

namespace {

constexpr DWORD kOldestVersion = 256;
constexpr DWORD kText7Version = 257;
constexpr DWORD kVersion = 258;

bool EqualNoCase(const StringW& a, const StringW& b) {
    // Equal lengths are established first, so a single index stays within both strings.
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i) {
        if (CUnicodeCharTypes::MakeUpper(a[i]) != CUnicodeCharTypes::MakeUpper(b[i]))
            return false;
    }
    return true;
}

bool EqualWithCase(const StringW& a, const StringW& b) {
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Of the texts, only m_text7 is compared with case: "Abc" and "abc" match in m_text1 but differ in
// m_text7.
bool RecordsEqual(const sQueueExportRecord& a, const sQueueExportRecord& b) {
    return EqualNoCase(a.m_text1, b.m_text1) && EqualNoCase(a.m_text2, b.m_text2) &&
           EqualNoCase(a.m_text3, b.m_text3) && EqualNoCase(a.m_text4, b.m_text4) &&
           EqualNoCase(a.m_text5, b.m_text5) && EqualNoCase(a.m_text6, b.m_text6) &&
           a.m_number1 == b.m_number1 && a.m_number2 == b.m_number2 && a.m_number3 == b.m_number3 &&
           EqualWithCase(a.m_text7, b.m_text7);
}

void Write(CStream& stream, const StringW& text) {
    stream.Write(static_cast<const WCHAR*>(text));
}

} // namespace

CQueueExportRecordList::CQueueExportRecordList() : m_serverType(0), m_exportDataListTime(0) {}

CQueueExportRecordList::CQueueExportRecordList(const CQueueExportRecordList& other)
    : CObject(), m_sessionId(other.m_sessionId), m_records(other.m_records),
      m_serverType(other.m_serverType), m_serverName(other.m_serverName),
      m_exportDataListTime(other.m_exportDataListTime) {}

CQueueExportRecordList& CQueueExportRecordList::operator=(const CQueueExportRecordList& other) {
    if (this != &other) {
        m_records = other.m_records;
        m_sessionId = other.m_sessionId;
        m_serverType = other.m_serverType;
        m_serverName = other.m_serverName;
        m_exportDataListTime = other.m_exportDataListTime;
    }
    return *this;
}

CQueueExportRecordList::~CQueueExportRecordList() = default;

void CQueueExportRecordList::AddQueueExportRecord(const sQueueExportRecord& record) {
    m_records.push_back(record);
}

// The index must lie between 0 and one less than the number of records, since the vector's
// operator[] does not check it. The record is returned by value, so it outlasts later changes to
// the list.
sQueueExportRecord CQueueExportRecordList::GetQueueExportRecord(int index) const {
    return m_records[static_cast<size_t>(index)];
}

void CQueueExportRecordList::AppendRecords(const CQueueExportRecordList& other) {
    // A copy first: appending a list to itself would read the vector it grows.
    std::vector<sQueueExportRecord> records(other.m_records);
    m_records.insert(m_records.end(), records.begin(), records.end());
}

// Returns everything except the session id, which is kept, to the state set by the constructor.
void CQueueExportRecordList::Empty() {
    EmptyQueueList();
    m_serverType = 0;
    m_serverName.Empty();
    m_exportDataListTime = 0;
}

void CQueueExportRecordList::EmptyQueueList() {
    // Swapping with a temporary vector also gives back the memory; clear() would keep the
    // capacity.
    std::vector<sQueueExportRecord>().swap(m_records);
}

// Records are compared by position, so the same records in another order count as different.
bool CQueueExportRecordList::CompareRecords(const CQueueExportRecordList& other) const {
    if (m_records.size() != other.m_records.size())
        return false;
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!RecordsEqual(m_records[i], other.m_records[i]))
            return false;
    }
    return true;
}

// A type of 0, which the constructor and Empty set, falls into the default case and gives
// "Unknown".
CString CQueueExportRecordList::GetOriginString(WORD serverType) {
    switch (serverType) {
        case 1:
            return "Export Server";
        case 2:
            return "MOS Export Server";
        default:
            return "Unknown";
    }
}

void CQueueExportRecordList::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    // Written as raw bytes without a length, so reader and writer must agree on kSize.
    stream.Write(m_sessionId.GetData(), static_cast<DWORD>(CSessionID::kSize));
    stream.write_uint16(m_serverType);
    stream.write_uint32(static_cast<DWORD>(m_records.size()));
    for (const sQueueExportRecord& record : m_records) {
        Write(stream, record.m_text1);
        Write(stream, record.m_text2);
        Write(stream, record.m_text3);
        Write(stream, record.m_text4);
        Write(stream, record.m_text5);
        Write(stream, record.m_text6);
        stream.write_uint32(record.m_number1);
        stream.write_uint16(record.m_number2);
        stream.write_uint32(record.m_number3);
        Write(stream, record.m_text7);
    }
    Write(stream, m_serverName);
    // The signed time travels as an unsigned 32-bit value and is cast back on reading: -1 is
    // written as 0xFFFFFFFF and returns as -1.
    stream.write_uint32(static_cast<DWORD>(m_exportDataListTime));
}

void CQueueExportRecordList::ReadStream(CStream& stream) {
    // Runs before the version check, so an unsupported version leaves the list without records. An
    // exception later on leaves the records read up to that point.
    Empty();
    DWORD version;
    stream.read_uint32(version);
    if (version < kOldestVersion || version > kVersion)
        ThrowInvalidVersionException("CQueueExportRecordList", version, kVersion);
    // Read into a local first, so an exception during the read leaves m_sessionId with its old
    // value.
    CSessionID sessionId;
    stream.Read(sessionId.GetData(), static_cast<DWORD>(CSessionID::kSize));
    m_sessionId = sessionId;
    stream.read_uint16(m_serverType);
    DWORD count;
    stream.read_uint32(count);
    // Never sized from the count: a count the data cannot hold ends in the stream's
    // exception once the data runs out.
    for (DWORD i = 0; i < count; ++i) {
        // Created afresh on each pass, so in version 256 data, which has no m_text7, that text
        // stays empty.
        sQueueExportRecord record;
        stream.Read(record.m_text1);
        stream.Read(record.m_text2);
        stream.Read(record.m_text3);
        stream.Read(record.m_text4);
        stream.Read(record.m_text5);
        stream.Read(record.m_text6);
        stream.read_uint32(record.m_number1);
        stream.read_uint16(record.m_number2);
        stream.read_uint32(record.m_number3);
        if (version >= kText7Version)
            stream.Read(record.m_text7);
        m_records.push_back(record);
    }
    // Versions 256 and 257 end after the records, so the server name and time keep the empty text
    // and 0 that Empty gave them.
    if (version >= kVersion) {
        stream.Read(m_serverName);
        DWORD time;
        stream.read_uint32(time);
        m_exportDataListTime = static_cast<LONG>(time);
    }
}
