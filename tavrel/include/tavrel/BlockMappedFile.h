#pragma once

// A file of equal-sized data blocks behind a 4096-byte header page, wholly mapped into
// memory. Blocks are handed out through allocation bitmaps and read and written through
// pointers into the view. The file grows by 64 blocks when an allocation that may grow
// finds no room; growth maps the file anew, so every pointer into the view taken before an
// allocation that may grow is stale after it.

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/MappedFile.h"

class TAVREL_API CBlockMappedFile : public CObject {
    DECLARE_DYNAMIC(CBlockMappedFile)
public:
    static constexpr DWORD kNoBlock = 0xFFFFFFFF;

    CBlockMappedFile() = default;
    ~CBlockMappedFile() override = default;

    CBlockMappedFile(const CBlockMappedFile&) = delete;
    CBlockMappedFile& operator=(const CBlockMappedFile&) = delete;

    // A new file of blockCount blocks of blockSize (= 1 << blockShift) bytes; fails when
    // the path exists, when size and shift disagree or when the file would pass 4 GB.
    BOOL CreateFileA(const char* path, int blockSize, int blockShift, int blockCount);
    // Opens an existing file; refuses a wrong signature or version and a header whose
    // blocks or map pages would lie outside the file.
    BOOL OpenFile(const char* path, int writable);
    void Close();
    void EnsureClosed();
    BOOL IsOpen() const { return m_viewBase != nullptr; }
    void Flush();
    CString GetFileName() const { return m_fileName; }

    void SetClassID(const GUID& classId);
    GUID GetClassID() const;

    unsigned long AllocateSingleBlock(bool grow);
    // A run is zero-filled unless fill is false, when the caller writes all of it itself
    // (with WriteRun) before anything refers to it.
    unsigned long AllocateContiguousBlocks(unsigned long count, bool grow, bool fill = true);
    unsigned long AllocateContiguousBytes(unsigned long bytes, bool grow);
    unsigned long GetRequiredBlockCount(unsigned long bytes) const;

    // These do not check block numbers against the block count: callers check with
    // IsBlockLegal or IsByteRangeLegal first.
    void FreeSingleBlock(unsigned long block);
    void FreeContiguousBlocks(unsigned long first, unsigned long count);
    void FreeContiguousBytes(unsigned long first, unsigned long bytes);
    void FreeAllData();

    // Writes go through the file's handle instead of the view: this class's own (maps,
    // header, zero fill) and the caller's through Write. The view shows them at once, and
    // a flush need not make its written pages read-only one at a time. Off by default;
    // kept across close and open.
    void SetWriteThrough(BOOL on);
    // Stores bytes at a place in the view (inside the file): through the handle when
    // writes go through it (through the view when the handle refuses), else in the view.
    void Write(BYTE* at, const void* data, size_t size);
    void WriteZeros(BYTE* at, size_t size);
    void Write32(BYTE* at, DWORD value);
    // Stores size bytes at the start of a run of runBytes and zeros over the rest of it:
    // one write for a small run, so a new object costs one store rather than a zero fill
    // and then its data.
    void WriteRun(BYTE* at, const void* data, size_t size, size_t runBytes);

    BYTE* DataBlockPtr(unsigned long block) const { return m_data + (block << GetBlockShift()); }
    unsigned long DataBlockOffset(unsigned long block) const { return block << GetBlockShift(); }

    BOOL IsBlockLegal(unsigned long block) const { return block < GetBlockCount(); }
    BOOL IsBlockAllocated(unsigned long block) const;
    BOOL IsByteRangeLegal(unsigned long first, unsigned long bytes) const;
    BOOL IsByteRangeAllocated(unsigned long first, unsigned long bytes) const;

    // Read from the header in the view every time.
    DWORD GetBlockSize() const;
    DWORD GetBlockShift() const;
    DWORD GetBlockCount() const;

private:
    void SetupPointers();
    void ClearPointers();
    unsigned long AbsoluteDataBlockOffset(unsigned long block) const {
        return DataBlockOffset(block) + 4096;
    }
    BYTE* GetAllocMapByte(unsigned long block) const;
    void SetBlockBits(unsigned long first, unsigned long count, bool allocated);
    unsigned long FindFreeBlock();
    unsigned long FindRun(unsigned long count) const;
    void ExpandFile();
    void AllocateMapTables(DWORD needed);
    bool HeaderFitsFile() const;

    CMappedFile m_file;
    CString m_fileName;
    BYTE* m_viewBase = nullptr;
    BYTE* m_header = nullptr;
    BYTE* m_data = nullptr;
    // The lowest map byte (block number / 8) that may hold a clear bit: every byte below
    // it is full. Only this object changes the map while it holds the file, so allocation
    // raises it and every free lowers it; open, create, close and FreeAllData reset it.
    DWORD m_freeHint = 0;
    BOOL m_writeThrough = FALSE;
};
