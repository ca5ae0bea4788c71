#pragma once

// Numbered records of any length in one file, in whole sectors of a size fixed at
// creation. The record index and the free-space map are held in memory while the file is
// open; record data is written at once, the tables only on a flush. A record's new
// version goes to sectors of its own, and its old one stays whole until a flush has
// switched the stored index away from it, so a process killed at any moment leaves each
// record as it was at one flush or the next (a kill may leave a few sectors lost, which
// CheckFile finds). CheckFile reports on (and can repair) a damaged file, line by line on
// the standard output.

#include <unordered_set>
#include <vector>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"

class CMemoryStream;

class TAVREL_API CVariableLengthRecordFile : public CObject {
    DECLARE_DYNAMIC(CVariableLengthRecordFile)
public:
    CVariableLengthRecordFile() = default;
    ~CVariableLengthRecordFile() override;

    CVariableLengthRecordFile(const CVariableLengthRecordFile&) = delete;
    CVariableLengthRecordFile& operator=(const CVariableLengthRecordFile&) = delete;

    // sectorSize a power of two of 64 or more; initialSize a whole number of sectors, at
    // least 17 of them. Anything else, or an existing path, gives 0.
    BOOL CreateFileA(const char* path, unsigned long sectorSize, unsigned long initialSize);
    // 0 for a wrong signature, a failed read, or a header whose tables or records would
    // lie outside the file.
    BOOL OpenFile(const char* path);
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    void Close(int flush);
    void Flush();

    int AddRecord(const void* data, unsigned long length, int flush);
    void ReplaceRecord(int record, const void* data, unsigned long length, int flush);
    void SetRecord(int record, const void* data, unsigned long length, int flush);
    void DeleteRecord(int record, int flush);
    // The buffer comes from __safe_malloc; the caller frees it with safe_free.
    void GetRecord(int record, void*& data, unsigned long& length);
    void GetRecord(int record, CMemoryStream& stream);
    unsigned long GetRecordSize(int record) const;
    int GetRecordCount() const { return static_cast<int>(m_index.size()); }
    int GetInUseRecordCount() const;
    BOOL IsFileEmpty() const { return GetInUseRecordCount() == 0; }

    BOOL CheckFile(const char* path, int print, int verbose, int repair);

    struct Run {
        DWORD offset;
        DWORD length;
    };

private:
    struct Header {
        DWORD fileSize = 0;
        DWORD sectorSize = 0;
        DWORD indexOffset = 0;
        DWORD indexSectors = 0;
        DWORD indexCount = 0;
        DWORD mapOffset = 0;
        DWORD mapSectors = 0;
        DWORD mapCount = 0;
        bool operator==(const Header&) const = default;
    };

    DWORD RoundUp(DWORD bytes) const;
    DWORD SectorCount(DWORD bytes) const;
    void Seek(DWORD offset);
    void WriteAt(DWORD offset, const void* data, DWORD count);
    void ReadAt(DWORD offset, void* buffer, DWORD count);
    void SetLength(DWORD size);
    void ReadHeader(bool& signatureOk);
    void WriteHeader(const Header& header);
    void StoreHeader(const Header& header);
    void ReadTable(DWORD offset, DWORD count, std::vector<Run>& table);
    void WriteTable(DWORD offset, const std::vector<Run>& table);
    void SortAndMerge();
    void GiveBack(DWORD offset, DWORD length);
    size_t FindFreeSpace(DWORD bytes);
    DWORD TakeSpace(DWORD bytes);
    void Release(Run run);
    DWORD WriteToNewSpace(const void* data, DWORD size);
    void PlaceIndex();
    void WriteFreeSpaceMap();
    void Sync();
    void CloseHandleOnly();
    void Print(bool verboseLine, const char* format, ...);
    bool MarkRun(DWORD offset, ULONGLONG length, DWORD* marked = nullptr);
    void UnmarkRun(DWORD offset, DWORD sectors);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    int m_print = 0;
    int m_verbose = 0;
    int m_repair = 0;
    CByteArray m_sectorMap;
    Header m_header;
    std::vector<Run> m_freeSpaceMap;
    std::vector<Run> m_index;
    // The header as the file holds it: what a reader opening the file now follows.
    Header m_stored;
    // Space the stored tables may still name (a record's old version, a table's old area):
    // it joins the free-space map once a flush has stored tables that no longer do.
    std::vector<Run> m_pending;
    // Space taken for record data since the last flush, which no stored table names: given
    // up again, it is free at once. Each run as its offset in the high half, its length in
    // the low one.
    std::unordered_set<ULONGLONG> m_unflushed;
};
