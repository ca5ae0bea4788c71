#include "tavrel/BlockMappedFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CBlockMappedFile, CObject)

namespace {

constexpr DWORD kHeaderSize = 4096;
constexpr DWORD kVersion = 0x100;
constexpr DWORD kMapPageSize = 1024;
constexpr DWORD kBlocksPerMapPage = 8192;
constexpr DWORD kMaxMapPages = 243;
constexpr DWORD kGrowBlocks = 64;

// {0758FC40-9C3F-11D1-BD7B-FFFFFFFFFFFF} as it lies in the file.
constexpr BYTE kSignature[16] = {0x40, 0xFC, 0x58, 0x07, 0x3F, 0x9C, 0xD1, 0x11,
                                 0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum HeaderOffset : DWORD {
    kOffVersion = 16,
    kOffBlockSize = 20,
    kOffBlockShift = 24,
    kOffBlockCount = 28,
    kOffClassId = 32,
    kOffPageCount = 48,
    kOffPageTable = 52,
};

} // namespace

DWORD CBlockMappedFile::GetBlockSize() const {
    return GetLittleEndian<DWORD>(m_header + kOffBlockSize);
}
DWORD CBlockMappedFile::GetBlockShift() const {
    return GetLittleEndian<DWORD>(m_header + kOffBlockShift);
}
DWORD CBlockMappedFile::GetBlockCount() const {
    return GetLittleEndian<DWORD>(m_header + kOffBlockCount);
}

void CBlockMappedFile::SetupPointers() {
    m_viewBase = static_cast<BYTE*>(m_file.GetViewBase());
    m_header = m_viewBase;
    m_data = m_viewBase != nullptr ? m_viewBase + kHeaderSize : nullptr;
}

void CBlockMappedFile::ClearPointers() {
    m_freeHint = 0;
    m_viewBase = nullptr;
    m_header = nullptr;
    m_data = nullptr;
}

BOOL CBlockMappedFile::CreateFileA(const char* path, int blockSize, int blockShift,
                                   int blockCount) {
    if (blockShift < 0 || blockShift > 30 || blockSize != (1 << blockShift) || blockCount < 0)
        return 0;
    ULONGLONG size = (ULONGLONG(blockCount) << blockShift) + kHeaderSize;
    if (size > 0xFFFFFFFFull)
        return 0;
    if (!m_file.CreateFileA(path, static_cast<DWORD>(size)))
        return 0;
    SetupPointers();
    m_freeHint = 0;
    std::memcpy(m_header, kSignature, sizeof kSignature);
    PutLittleEndian<DWORD>(m_header + kOffVersion, kVersion);
    PutLittleEndian<DWORD>(m_header + kOffBlockSize, static_cast<DWORD>(blockSize));
    PutLittleEndian<DWORD>(m_header + kOffBlockShift, static_cast<DWORD>(blockShift));
    PutLittleEndian<DWORD>(m_header + kOffBlockCount, static_cast<DWORD>(blockCount));
    PutLittleEndian<DWORD>(m_header + kOffPageCount, 3);
    for (DWORD k = 0; k < 3; ++k)
        PutLittleEndian<DWORD>(m_header + kOffPageTable + 4 * k, kMapPageSize * (k + 1));
    try {
        AllocateMapTables(static_cast<DWORD>(blockCount));
    } catch (...) {
        m_file.Close();
        ClearPointers();
        ::DeleteFileA(path);
        throw;
    }
    m_fileName = path;
    return 1;
}

// Everything the pointers of this class are built from must lie inside the mapped file; a
// file may be longer than its header says (growth cut short), never shorter.
bool CBlockMappedFile::HeaderFitsFile() const {
    ULONGLONG fileSize = m_file.GetSize();
    if (fileSize < kHeaderSize)
        return false;
    DWORD shift = GetBlockShift();
    if (shift > 30 || GetBlockSize() != (DWORD(1) << shift))
        return false;
    DWORD count = GetBlockCount();
    if ((ULONGLONG(count) << shift) + kHeaderSize > fileSize)
        return false;
    DWORD pages = GetLittleEndian<DWORD>(m_header + kOffPageCount);
    if (pages < 3 || pages > kMaxMapPages || ULONGLONG(pages) * kBlocksPerMapPage < count)
        return false;
    for (DWORD k = 0; k < pages; ++k) {
        DWORD offset = GetLittleEndian<DWORD>(m_header + kOffPageTable + 4 * k);
        // Below 1024 a map page would overlay the header's own fields.
        if (offset < kMapPageSize || ULONGLONG(offset) + kMapPageSize > fileSize)
            return false;
    }
    return true;
}

BOOL CBlockMappedFile::OpenFile(const char* path, int writable) {
    if (!m_file.OpenFile(path, writable))
        return 0;
    SetupPointers();
    m_freeHint = 0;
    if (m_file.GetSize() < kHeaderSize || std::memcmp(m_header, kSignature, 16) != 0 ||
        GetLittleEndian<DWORD>(m_header + kOffVersion) != kVersion || !HeaderFitsFile()) {
        m_file.Close();
        ClearPointers();
        // The file opened and mapped: what refuses it is its content.
        ::SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    m_fileName = path;
    return 1;
}

void CBlockMappedFile::Close() {
    m_file.Close();
    m_fileName.Empty();
    ClearPointers();
}

void CBlockMappedFile::EnsureClosed() {
    if (m_viewBase != nullptr)
        Close();
}

void CBlockMappedFile::Flush() {
    m_file.Flush();
}

void CBlockMappedFile::SetWriteThrough(BOOL on) {
    m_writeThrough = on;
    m_file.SetWritesThroughHandle(on);
}

void CBlockMappedFile::Write(BYTE* at, const void* data, size_t size) {
    if (size == 0)
        return;
    if (m_writeThrough && m_file.WriteThroughHandle(static_cast<DWORD>(at - m_viewBase), data,
                                                    static_cast<DWORD>(size)))
        return;
    std::memmove(at, data, size);
}

void CBlockMappedFile::WriteZeros(BYTE* at, size_t size) {
    if (!m_writeThrough) {
        std::memset(at, 0, size);
        return;
    }
    static const BYTE zeros[65536] = {};
    while (size != 0) {
        size_t part = std::min(size, sizeof zeros);
        Write(at, zeros, part);
        at += part;
        size -= part;
    }
}

void CBlockMappedFile::Write32(BYTE* at, DWORD value) {
    BYTE bytes[4];
    PutLittleEndian<DWORD>(bytes, value);
    Write(at, bytes, sizeof bytes);
}

void CBlockMappedFile::WriteRun(BYTE* at, const void* data, size_t size, size_t runBytes) {
    // Up to this much is joined into one buffer; past it the copy would cost more than the
    // second write it saves.
    constexpr size_t kJoinedRun = 64 * 1024;
    size = std::min(size, runBytes);
    if (size == runBytes || !m_writeThrough || runBytes > kJoinedRun) {
        Write(at, data, size);
        WriteZeros(at + size, runBytes - size);
        return;
    }
    std::unique_ptr<BYTE[]> run(new BYTE[runBytes]);
    if (size != 0)
        std::memcpy(run.get(), data, size);
    std::memset(run.get() + size, 0, runBytes - size);
    Write(at, run.get(), runBytes);
}

void CBlockMappedFile::SetClassID(const GUID& classId) {
    PutGuid(m_header + kOffClassId, classId);
}

GUID CBlockMappedFile::GetClassID() const {
    return GetGuid(m_header + kOffClassId);
}

unsigned long CBlockMappedFile::GetRequiredBlockCount(unsigned long bytes) const {
    unsigned long count = (GetBlockSize() + bytes - 1) >> GetBlockShift();
    return count == 0 ? 1 : count;
}

BYTE* CBlockMappedFile::GetAllocMapByte(unsigned long block) const {
    DWORD page = static_cast<DWORD>(block >> 13);
    DWORD pageOffset = GetLittleEndian<DWORD>(m_header + kOffPageTable + 4 * page);
    return m_viewBase + pageOffset + ((block >> 3) & 0x3FF);
}

// A block past the end has no bit in the maps: it is not allocated.
BOOL CBlockMappedFile::IsBlockAllocated(unsigned long block) const {
    if (block >= GetBlockCount())
        return FALSE;
    return (*GetAllocMapByte(block) >> (block & 7)) & 1;
}

BOOL CBlockMappedFile::IsByteRangeLegal(unsigned long first, unsigned long bytes) const {
    return ULONGLONG(first) + GetRequiredBlockCount(bytes) <= GetBlockCount();
}

BOOL CBlockMappedFile::IsByteRangeAllocated(unsigned long first, unsigned long bytes) const {
    unsigned long count = GetRequiredBlockCount(bytes);
    for (unsigned long i = 0; i < count; ++i) {
        if (!IsBlockAllocated(first + i))
            return FALSE;
    }
    return TRUE;
}

void CBlockMappedFile::SetBlockBits(unsigned long first, unsigned long count, bool allocated) {
    if (!allocated && count > 0)
        m_freeHint = std::min<DWORD>(m_freeHint, static_cast<DWORD>(first >> 3));
    // The bytes of one map page at a time are changed in a copy and stored at once.
    const unsigned long end = first + count;
    for (unsigned long b = first; b < end;) {
        BYTE* start = GetAllocMapByte(b);
        const unsigned long pageEnd =
            std::min<unsigned long>(end, (b / kBlocksPerMapPage + 1) * kBlocksPerMapPage);
        BYTE bytes[kMapPageSize];
        size_t n = 0;
        while (b < pageEnd) {
            BYTE value = start[n];
            do {
                BYTE bit = BYTE(1u << (b & 7));
                value = allocated ? BYTE(value | bit) : BYTE(value & ~bit);
                ++b;
            } while (b < pageEnd && (b & 7) != 0);
            bytes[n++] = value;
        }
        Write(start, bytes, n);
    }
}

void CBlockMappedFile::FreeSingleBlock(unsigned long block) {
    FreeContiguousBlocks(block, 1);
}

// Blocks past the end have no bits to clear; a number read from a damaged file may name them.
void CBlockMappedFile::FreeContiguousBlocks(unsigned long first, unsigned long count) {
    const DWORD blocks = GetBlockCount();
    if (first < blocks)
        SetBlockBits(first, static_cast<unsigned long>(std::min<ULONGLONG>(count, blocks - first)),
                     false);
}

void CBlockMappedFile::FreeContiguousBytes(unsigned long first, unsigned long bytes) {
    FreeContiguousBlocks(first, GetRequiredBlockCount(bytes));
}

// The lowest free block below the count, by the map bytes of blocks 0, 8, 16, ... taken
// from the first byte that may hold a clear bit: eight bytes per compare within each map
// page. A candidate at or past the count (in the last, partly used byte) means none.
unsigned long CBlockMappedFile::FindFreeBlock() {
    DWORD count = GetBlockCount();
    DWORD mapBytes = static_cast<DWORD>((ULONGLONG(count) + 7) / 8);
    for (DWORD at = m_freeHint; at < mapBytes;) {
        DWORD page = at / kMapPageSize;
        const BYTE* bytes =
            m_viewBase + GetLittleEndian<DWORD>(m_header + kOffPageTable + 4 * page);
        DWORD end = std::min<DWORD>(kMapPageSize, mapBytes - page * kMapPageSize);
        DWORD k = at % kMapPageSize;
        for (; k + 8 <= end; k += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + k, 8);
            if (word != ~uint64_t(0)) {
                // The map is little-endian: the lowest clear bit of the word is that of its
                // first byte that is not full.
                unsigned bit = static_cast<unsigned>(std::countr_one(word));
                k += bit / 8;
                break;
            }
        }
        for (; k < end && bytes[k] == 0xFF; ++k) {
        }
        at = page * kMapPageSize + k;
        if (k < end) {
            m_freeHint = at;
            unsigned long block = ULONGLONG(at) * 8 + std::countr_one(bytes[k]);
            return block < count ? block : kNoBlock;
        }
    }
    m_freeHint = mapBytes;
    return kNoBlock;
}

unsigned long CBlockMappedFile::AllocateSingleBlock(bool grow) {
    for (;;) {
        unsigned long block = FindFreeBlock();
        if (block != kNoBlock) {
            SetBlockBits(block, 1, true);
            WriteZeros(DataBlockPtr(block), GetBlockSize());
            return block;
        }
        if (!grow)
            return kNoBlock;
        ExpandFile();
    }
}

// First fit, bit by bit. Only a request below the block count minus 4 is searched.
unsigned long CBlockMappedFile::FindRun(unsigned long count) const {
    DWORD blocks = GetBlockCount();
    if (!(count < DWORD(blocks - 4)) || count > blocks)
        return kNoBlock;
    // Every block below the first map byte that may hold a clear bit is allocated.
    for (unsigned long s = ULONGLONG(m_freeHint) * 8; s + count <= blocks; ++s) {
        if (IsBlockAllocated(s))
            continue;
        unsigned long run = 1;
        while (run < count && !IsBlockAllocated(s + run))
            ++run;
        if (run == count)
            return s;
    }
    return kNoBlock;
}

unsigned long CBlockMappedFile::AllocateContiguousBlocks(unsigned long count, bool grow,
                                                         bool fill) {
    // A run of no blocks would hand out a block that stays free; take one instead.
    if (count == 0)
        count = 1;
    for (;;) {
        unsigned long start = FindRun(count);
        if (start != kNoBlock) {
            SetBlockBits(start, count, true);
            if (fill)
                WriteZeros(DataBlockPtr(start), size_t(count) << GetBlockShift());
            return start;
        }
        if (!grow)
            return kNoBlock;
        ExpandFile();
    }
}

unsigned long CBlockMappedFile::AllocateContiguousBytes(unsigned long bytes, bool grow) {
    return AllocateContiguousBlocks(GetRequiredBlockCount(bytes), grow);
}

void CBlockMappedFile::ExpandFile() {
    DWORD shift = GetBlockShift();
    ULONGLONG newCount = ULONGLONG(GetBlockCount()) + kGrowBlocks;
    ULONGLONG newSize = (newCount << shift) + kHeaderSize;
    if (newSize > 0xFFFFFFFFull)
        AfxThrowNotSupportedException();
    if (!m_file.ExtendFile(static_cast<DWORD>(newSize))) {
        // The mapped file keeps its old view and length when growth fails, so the file
        // stays open and whole; a full disk says so with the file's name.
        DWORD error = ::GetLastError();
        if (error == ERROR_DISK_FULL)
            throw new CFileException(CFileException::diskFull, static_cast<LONG>(error),
                                     m_fileName);
        AfxThrowNotSupportedException();
    }
    SetupPointers();
    AllocateMapTables(static_cast<DWORD>(newCount));
    Write32(m_header + kOffBlockCount, static_cast<DWORD>(newCount));
}

void CBlockMappedFile::AllocateMapTables(DWORD needed) {
    DWORD pages = GetLittleEndian<DWORD>(m_header + kOffPageCount);
    if (ULONGLONG(pages) * kBlocksPerMapPage >= needed)
        return;
    DWORD extra =
        static_cast<DWORD>((ULONGLONG(needed) + kBlocksPerMapPage - 1) / kBlocksPerMapPage) - pages;
    unsigned long blocks = GetRequiredBlockCount(extra * kMapPageSize);
    DWORD newPages = static_cast<DWORD>((ULONGLONG(blocks) * GetBlockSize()) / kMapPageSize);
    // The table at offset 52 has room for 243 pages; a larger file cannot be described.
    if (pages + newPages > kMaxMapPages)
        AfxThrowNotSupportedException();
    DWORD oldCount = GetBlockCount();
    unsigned long run = FindRun(blocks);
    unsigned long first;
    if (run != kNoBlock) {
        SetBlockBits(run, blocks, true);
        WriteZeros(DataBlockPtr(run), size_t(blocks) << GetBlockShift());
        first = run;
    } else {
        if (needed == oldCount)
            AfxThrowMemoryException();
        first = oldCount;
    }
    for (DWORD k = 0; k < newPages; ++k)
        Write32(m_header + kOffPageTable + 4 * (pages + k),
                static_cast<DWORD>(AbsoluteDataBlockOffset(first) + kMapPageSize * k));
    Write32(m_header + kOffPageCount, pages + newPages);
    // Only now that the new pages are in the table may the bits of blocks they describe be
    // set: before, those bits would be looked up through an empty table entry.
    if (run == kNoBlock)
        SetBlockBits(first, blocks, true);
}

void CBlockMappedFile::FreeAllData() {
    m_freeHint = 0;
    for (DWORD k = 0; k < 3; ++k)
        WriteZeros(m_viewBase + GetLittleEndian<DWORD>(m_header + kOffPageTable + 4 * k),
                   kMapPageSize);
    Write32(m_header + kOffPageCount, 3);
    AllocateMapTables(GetBlockCount());
}
