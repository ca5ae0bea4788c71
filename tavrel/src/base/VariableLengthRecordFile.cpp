#include "tavrel/VariableLengthRecordFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/detail/ByteOrder.h"
#include "TavrelStrings.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CVariableLengthRecordFile, CObject)

namespace {

constexpr DWORD kHeaderSize = 64;
constexpr DWORD kGrowSectors = 64;
// Offsets go through the system's signed 32-bit file pointer.
constexpr ULONGLONG kMaxFileSize = 0x7FFFFFFF;

// {114FE5C0-A3D7-11D1-BD7B-FFFFFFFFFFFF} as it lies in the file.
constexpr BYTE kSignature[16] = {0xC0, 0xE5, 0x4F, 0x11, 0xD7, 0xA3, 0xD1, 0x11,
                                 0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsPowerOfTwo(DWORD value) {
    return value != 0 && (value & (value - 1)) == 0;
}

ULONGLONG RunKey(const CVariableLengthRecordFile::Run& run) {
    return ULONGLONG(run.offset) << 32 | run.length;
}

[[noreturn]] void ThrowFileError(UINT id) {
    ThrowChainedException(GetLastErrorException(), id);
}

} // namespace

CVariableLengthRecordFile::~CVariableLengthRecordFile() {
    if (IsOpen()) {
        try {
            Close(1);
        } catch (CException* e) {
            // Nobody is left to tell; the handle is closed all the same.
            e->Delete();
            CloseHandleOnly();
        }
    }
}

DWORD CVariableLengthRecordFile::RoundUp(DWORD bytes) const {
    DWORD s = m_header.sectorSize;
    return (s + bytes - 1) & ~(s - 1);
}

DWORD CVariableLengthRecordFile::SectorCount(DWORD bytes) const {
    return static_cast<DWORD>((ULONGLONG(bytes) + m_header.sectorSize - 1) / m_header.sectorSize);
}

void CVariableLengthRecordFile::Seek(DWORD offset) {
    if (offset > kMaxFileSize) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        ThrowFileError(IDS_VLR_FILE_SEEK_FAILED);
    }
    if (::SetFilePointer(m_hFile, static_cast<LONG>(offset), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        ThrowFileError(IDS_VLR_FILE_SEEK_FAILED);
}

void CVariableLengthRecordFile::WriteAt(DWORD offset, const void* data, DWORD count) {
    Seek(offset);
    DWORD written = 0;
    if (!::WriteFile(m_hFile, data, count, &written, nullptr) || written != count)
        ThrowFileError(IDS_VLR_FILE_WRITE_FAILED);
}

void CVariableLengthRecordFile::ReadAt(DWORD offset, void* buffer, DWORD count) {
    Seek(offset);
    DWORD read = 0;
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowFileError(IDS_VLR_FILE_READ_FAILED);
    if (read != count) {
        SetLastError(ERROR_HANDLE_EOF);
        ThrowFileError(IDS_VLR_FILE_READ_FAILED);
    }
}

void CVariableLengthRecordFile::SetLength(DWORD size) {
    Seek(size);
    if (!::SetEndOfFile(m_hFile))
        ThrowFileError(IDS_VLR_FILE_SET_LENGTH_FAILED);
}

void CVariableLengthRecordFile::ReadHeader(bool& signatureOk) {
    BYTE bytes[kHeaderSize];
    ReadAt(0, bytes, kHeaderSize);
    signatureOk = std::memcmp(bytes, kSignature, 16) == 0;
    m_header.fileSize = GetLittleEndian<DWORD>(bytes + 16);
    m_header.sectorSize = GetLittleEndian<DWORD>(bytes + 20);
    m_header.indexOffset = GetLittleEndian<DWORD>(bytes + 24);
    m_header.indexSectors = GetLittleEndian<DWORD>(bytes + 28);
    m_header.indexCount = GetLittleEndian<DWORD>(bytes + 32);
    m_header.mapOffset = GetLittleEndian<DWORD>(bytes + 36);
    m_header.mapSectors = GetLittleEndian<DWORD>(bytes + 40);
    m_header.mapCount = GetLittleEndian<DWORD>(bytes + 44);
}

// One write inside sector 0, which a kill never cuts: the file holds the old header or
// the new one.
void CVariableLengthRecordFile::WriteHeader(const Header& header) {
    BYTE bytes[kHeaderSize] = {};
    std::memcpy(bytes, kSignature, 16);
    PutLittleEndian<DWORD>(bytes + 16, header.fileSize);
    PutLittleEndian<DWORD>(bytes + 20, header.sectorSize);
    PutLittleEndian<DWORD>(bytes + 24, header.indexOffset);
    PutLittleEndian<DWORD>(bytes + 28, header.indexSectors);
    PutLittleEndian<DWORD>(bytes + 32, header.indexCount);
    PutLittleEndian<DWORD>(bytes + 36, header.mapOffset);
    PutLittleEndian<DWORD>(bytes + 40, header.mapSectors);
    PutLittleEndian<DWORD>(bytes + 44, header.mapCount);
    WriteAt(0, bytes, kHeaderSize);
}

void CVariableLengthRecordFile::StoreHeader(const Header& header) {
    if (header == m_stored)
        return;
    WriteHeader(header);
    m_stored = header;
}

void CVariableLengthRecordFile::ReadTable(DWORD offset, DWORD count, std::vector<Run>& table) {
    table.clear();
    if (count == 0)
        return;
    std::vector<BYTE> bytes(size_t(count) * 8);
    ReadAt(offset, bytes.data(), static_cast<DWORD>(bytes.size()));
    table.resize(count);
    for (DWORD i = 0; i < count; ++i)
        table[i] =
            Run{GetLittleEndian<DWORD>(&bytes[8 * i]), GetLittleEndian<DWORD>(&bytes[8 * i + 4])};
}

void CVariableLengthRecordFile::WriteTable(DWORD offset, const std::vector<Run>& table) {
    if (table.empty())
        return;
    std::vector<BYTE> bytes(table.size() * 8);
    for (size_t i = 0; i < table.size(); ++i) {
        PutLittleEndian<DWORD>(&bytes[8 * i], table[i].offset);
        PutLittleEndian<DWORD>(&bytes[8 * i + 4], table[i].length);
    }
    WriteAt(offset, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void CVariableLengthRecordFile::SortAndMerge() {
    std::vector<Run>& map = m_freeSpaceMap;
    std::sort(map.begin(), map.end(),
              [](const Run& a, const Run& b) { return a.offset < b.offset; });
    std::vector<Run> merged;
    for (const Run& run : map) {
        if (!merged.empty() && ULONGLONG(merged.back().offset) + merged.back().length == run.offset)
            merged.back().length += run.length;
        else
            merged.push_back(run);
    }
    map = std::move(merged);
}

void CVariableLengthRecordFile::GiveBack(DWORD offset, DWORD length) {
    if (length == 0)
        return;
    m_freeSpaceMap.push_back(Run{offset, length});
    SortAndMerge();
}

// Space no longer used: free at once when no stored table can name it, otherwise only
// once a flush has stored tables that do not.
void CVariableLengthRecordFile::Release(Run run) {
    if (run.length == 0)
        return;
    if (m_unflushed.erase(RunKey(run)) == 0) {
        m_pending.push_back(run);
        return;
    }
    GiveBack(run.offset, run.length);
}

size_t CVariableLengthRecordFile::FindFreeSpace(DWORD bytes) {
    DWORD rounded = RoundUp(bytes);
    for (;;) {
        for (size_t i = 0; i < m_freeSpaceMap.size(); ++i) {
            if (m_freeSpaceMap[i].length == rounded)
                return i;
        }
        for (size_t i = 0; i < m_freeSpaceMap.size(); ++i) {
            if (m_freeSpaceMap[i].length >= rounded)
                return i;
        }
        DWORD growth = std::max(rounded, kGrowSectors * m_header.sectorSize);
        if (ULONGLONG(m_header.fileSize) + growth > kMaxFileSize) {
            SetLastError(ERROR_DISK_FULL);
            ThrowFileError(IDS_VLR_FILE_SET_LENGTH_FAILED);
        }
        SetLength(m_header.fileSize + growth);
        m_freeSpaceMap.push_back(Run{m_header.fileSize, growth});
        m_header.fileSize += growth;
        SortAndMerge();
    }
}

DWORD CVariableLengthRecordFile::TakeSpace(DWORD bytes) {
    DWORD rounded = RoundUp(bytes);
    size_t at = FindFreeSpace(bytes);
    Run& run = m_freeSpaceMap[at];
    DWORD offset = run.offset;
    if (run.length == rounded) {
        m_freeSpaceMap.erase(m_freeSpaceMap.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        run.offset += rounded;
        run.length -= rounded;
    }
    SortAndMerge();
    return offset;
}

BOOL CVariableLengthRecordFile::CreateFileA(const char* path, unsigned long sectorSize,
                                            unsigned long initialSize) {
    // The header must fit in sector 0, and rounding relies on a power of two.
    if (IsOpen() || sectorSize < kHeaderSize || sectorSize > (1ul << 30) ||
        !IsPowerOfTwo(static_cast<DWORD>(sectorSize)) || initialSize % sectorSize != 0 ||
        initialSize < 17 * sectorSize || initialSize > kMaxFileSize)
        return 0;
    m_hFile = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    DWORD s = static_cast<DWORD>(sectorSize);
    DWORD size = static_cast<DWORD>(initialSize);
    m_header = Header{size, s, s, 8, 0, 9 * s, 8, 0};
    m_index.clear();
    m_freeSpaceMap.assign(1, Run{17 * s, size - 17 * s});
    if (m_freeSpaceMap[0].length == 0)
        m_freeSpaceMap.clear();
    m_stored = m_header;
    try {
        SetLength(size);
        WriteFreeSpaceMap();
        StoreHeader(m_header);
    } catch (CException* e) {
        e->Delete();
        CloseHandleOnly();
        ::DeleteFileA(path);
        return 0;
    }
    return 1;
}

BOOL CVariableLengthRecordFile::OpenFile(const char* path) {
    if (IsOpen())
        return 0;
    m_hFile = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    try {
        bool signatureOk = false;
        ReadHeader(signatureOk);
        m_stored = m_header;
        // The tables are read only when every place they name lies inside the file; a file
        // may be longer than its header says (growth cut short), never shorter.
        ULONGLONG real = ::GetFileSize(m_hFile, nullptr);
        const Header& h = m_header;
        auto fits = [real](ULONGLONG offset, ULONGLONG length) { return offset + length <= real; };
        bool sane = signatureOk && IsPowerOfTwo(h.sectorSize) && h.sectorSize >= kHeaderSize &&
                    h.fileSize <= real && fits(h.indexOffset, ULONGLONG(h.indexCount) * 8) &&
                    fits(h.mapOffset, ULONGLONG(h.mapCount) * 8);
        if (sane) {
            ReadTable(h.mapOffset, h.mapCount, m_freeSpaceMap);
            ReadTable(h.indexOffset, h.indexCount, m_index);
            for (const Run& run : m_freeSpaceMap)
                sane = sane && fits(run.offset, run.length);
            for (const Run& run : m_index)
                sane = sane && fits(run.offset, run.length);
        }
        if (!sane) {
            CloseHandleOnly();
            return 0;
        }
    } catch (CException* e) {
        e->Delete();
        CloseHandleOnly();
        return 0;
    }
    return 1;
}

void CVariableLengthRecordFile::CloseHandleOnly() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_index.clear();
    m_freeSpaceMap.clear();
    m_pending.clear();
    m_unflushed.clear();
}

void CVariableLengthRecordFile::Close(int flush) {
    if (flush && IsOpen())
        Flush();
    CloseHandleOnly();
}

// The stored file goes from one flush to the next so that a kill at any moment leaves
// every record whole: each write either goes where no stored table points, or changes
// index entries in place (a kill cuts a write only between pages, never inside an
// aligned 8-byte entry, so each entry is old or new), or is the header. The free-space
// map is stored without the space the new index names before that index is, and with
// what the old tables named only after. A kill between steps may leave sectors that no
// table lists, never a free run over data or a record over a free run.
void CVariableLengthRecordFile::Flush() {
    PlaceIndex();
    const bool indexMoved = m_header.indexOffset != m_stored.indexOffset;
    if (indexMoved)
        WriteTable(m_header.indexOffset, m_index);
    WriteFreeSpaceMap();
    // New data, a moved index and the map without their space are on the disk before the
    // stored index names them, and from here on it may.
    if (!m_unflushed.empty() || indexMoved)
        Sync();
    m_unflushed.clear();
    if (!indexMoved)
        WriteTable(m_header.indexOffset, m_index);
    m_header.indexCount = static_cast<DWORD>(m_index.size());
    Header stored = m_stored;
    stored.indexOffset = m_header.indexOffset;
    stored.indexSectors = m_header.indexSectors;
    stored.indexCount = m_header.indexCount;
    StoreHeader(stored);
    // The stored tables name none of the pending space now. Storing the map may move it
    // again, and its old area then waits for the next turn.
    while (!m_pending.empty()) {
        m_freeSpaceMap.insert(m_freeSpaceMap.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        SortAndMerge();
        WriteFreeSpaceMap();
    }
    Sync();
}

void CVariableLengthRecordFile::Sync() {
    if (!::FlushFileBuffers(m_hFile))
        ThrowFileError(IDS_VLR_FILE_WRITE_FAILED);
}

// An index that outgrew its area gets a new one; the old area stays the stored index's
// until the header names the new one.
void CVariableLengthRecordFile::PlaceIndex() {
    ULONGLONG bytes = ULONGLONG(m_index.size()) * 8;
    if (bytes > ULONGLONG(m_header.indexSectors) * m_header.sectorSize) {
        DWORD offset = TakeSpace(static_cast<DWORD>(bytes));
        Release(Run{m_header.indexOffset, m_header.indexSectors * m_header.sectorSize});
        m_header.indexOffset = offset;
        m_header.indexSectors = SectorCount(static_cast<DWORD>(bytes));
    }
}

void CVariableLengthRecordFile::WriteFreeSpaceMap() {
    if (m_freeSpaceMap.empty())
        FindFreeSpace(kGrowSectors * m_header.sectorSize);
    if (RoundUp(static_cast<DWORD>(m_freeSpaceMap.size() * 8)) >
        m_header.mapSectors * m_header.sectorSize) {
        // Taking space removes one entry at most, so the map fits the area sized before.
        // The old area stays the stored map's until the header names the new one.
        DWORD rounded = RoundUp(static_cast<DWORD>(m_freeSpaceMap.size() * 8));
        DWORD offset = TakeSpace(rounded);
        Release(Run{m_header.mapOffset, m_header.mapSectors * m_header.sectorSize});
        m_header.mapOffset = offset;
        m_header.mapSectors = SectorCount(rounded);
    }
    // The file size goes first, so that no stored free run lies past it. A map rewritten
    // in its area with fewer entries has its count lowered first, so that the old entries
    // past its end are never read after the new ones.
    Header stored = m_stored;
    stored.fileSize = m_header.fileSize;
    if (m_header.mapOffset == stored.mapOffset)
        stored.mapCount = std::min<DWORD>(stored.mapCount, m_freeSpaceMap.size());
    StoreHeader(stored);
    WriteTable(m_header.mapOffset, m_freeSpaceMap);
    m_header.mapCount = static_cast<DWORD>(m_freeSpaceMap.size());
    stored.mapOffset = m_header.mapOffset;
    stored.mapSectors = m_header.mapSectors;
    stored.mapCount = m_header.mapCount;
    StoreHeader(stored);
}

// Data of size bytes (not 0) in space of its own, whose offset is returned. When the write
// fails the space is free again and the exception passes on.
DWORD CVariableLengthRecordFile::WriteToNewSpace(const void* data, DWORD size) {
    DWORD offset = TakeSpace(size);
    try {
        WriteAt(offset, data, size);
    } catch (CException*) {
        GiveBack(offset, RoundUp(size));
        throw;
    }
    m_unflushed.insert(RunKey(Run{offset, RoundUp(size)}));
    return offset;
}

int CVariableLengthRecordFile::AddRecord(const void* data, unsigned long length, int flush) {
    size_t record = 0;
    while (record < m_index.size() && (m_index[record].offset != 0 || m_index[record].length != 0))
        ++record;
    DWORD size = static_cast<DWORD>(length);
    // A record of no bytes occupies no sector. The index entry goes in only once the data
    // is written: a failed add leaves the index, and the space, as they were.
    DWORD offset = size != 0 ? WriteToNewSpace(data, size) : 0;
    if (record == m_index.size())
        m_index.push_back(Run{});
    m_index[record] = Run{offset, size};
    if (flush)
        Flush();
    return static_cast<int>(record);
}

void CVariableLengthRecordFile::ReplaceRecord(int record, const void* data, unsigned long length,
                                              int flush) {
    if (record < 0 || static_cast<size_t>(record) >= m_index.size())
        return;
    // Every new version goes to sectors of its own and the index is switched to it once it
    // is written: the old one is never written over, so a failed write or a kill leaves it
    // whole, and its sectors are freed only once the stored index no longer names them. An
    // empty record keeps its place in the index but occupies no sector.
    const Run old = m_index[record];
    DWORD size = static_cast<DWORD>(length);
    DWORD offset = size != 0 ? WriteToNewSpace(data, size) : old.offset;
    m_index[record] = Run{offset, size};
    Release(Run{old.offset, RoundUp(old.length)});
    if (flush)
        Flush();
}

void CVariableLengthRecordFile::SetRecord(int record, const void* data, unsigned long length,
                                          int flush) {
    if (record < 0)
        return;
    if (static_cast<size_t>(record) >= m_index.size())
        m_index.resize(static_cast<size_t>(record) + 1, Run{0, 0});
    ReplaceRecord(record, data, length, flush);
}

void CVariableLengthRecordFile::DeleteRecord(int record, int flush) {
    if (record < 0 || static_cast<size_t>(record) >= m_index.size())
        return;
    Run& entry = m_index[record];
    if (entry.offset == 0 && entry.length == 0)
        return;
    Run old = entry;
    entry = Run{0, 0};
    Release(Run{old.offset, RoundUp(old.length)});
    if (flush)
        Flush();
}

void CVariableLengthRecordFile::GetRecord(int record, void*& data, unsigned long& length) {
    const Run& entry = m_index.at(static_cast<size_t>(record));
    length = entry.length;
    data = __safe_malloc(static_cast<int>(std::max<DWORD>(entry.length, 1)), __FILE__, __LINE__);
    try {
        if (entry.length != 0)
            ReadAt(entry.offset, data, entry.length);
    } catch (...) {
        safe_free(data);
        data = nullptr;
        throw;
    }
}

void CVariableLengthRecordFile::GetRecord(int record, CMemoryStream& stream) {
    void* data = nullptr;
    unsigned long length = 0;
    GetRecord(record, data, length);
    stream.Attach(data, static_cast<int>(length));
    stream.SetAutoDelete(TRUE);
}

unsigned long CVariableLengthRecordFile::GetRecordSize(int record) const {
    if (record < 0 || static_cast<size_t>(record) >= m_index.size())
        return 0;
    return m_index[record].length;
}

int CVariableLengthRecordFile::GetInUseRecordCount() const {
    return static_cast<int>(std::count_if(m_index.begin(), m_index.end(),
                                          [](const Run& run) { return run.length != 0; }));
}

// ---- Checking and repair ----

void CVariableLengthRecordFile::Print(bool verboseLine, const char* format, ...) {
    if (!m_print || (verboseLine && !m_verbose))
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Marks the sectors of a run as in use. False when a sector was in use already or lies
// outside the file; marking stops there. marked receives how many sectors were set.
bool CVariableLengthRecordFile::MarkRun(DWORD offset, ULONGLONG length, DWORD* marked) {
    ULONGLONG s = m_header.sectorSize;
    ULONGLONG first = offset / s;
    ULONGLONG count = (length + s - 1) / s;
    ULONGLONG total = static_cast<ULONGLONG>(m_sectorMap.GetSize());
    if (marked)
        *marked = 0;
    for (ULONGLONG i = 0; i < count; ++i) {
        ULONGLONG sector = first + i;
        if (sector >= total) {
            Print(false, "ERROR: CheckSetInUse - sector %d is outside the file",
                  static_cast<int>(sector));
            return false;
        }
        BYTE& flag = m_sectorMap.GetData()[sector];
        if (flag)
            return false;
        flag = 1;
        if (marked)
            ++*marked;
    }
    return true;
}

void CVariableLengthRecordFile::UnmarkRun(DWORD offset, DWORD sectors) {
    ULONGLONG first = offset / m_header.sectorSize;
    ULONGLONG total = static_cast<ULONGLONG>(m_sectorMap.GetSize());
    for (ULONGLONG i = 0; i < sectors; ++i) {
        if (first + i >= total) {
            Print(false, "ERROR: CheckFreeInUse - sector %d is outside the file",
                  static_cast<int>(first + i));
            return;
        }
        m_sectorMap.GetData()[first + i] = 0;
    }
}

BOOL CVariableLengthRecordFile::CheckFile(const char* path, int print, int verbose, int repair) {
    if (IsOpen())
        Close(1);
    m_print = print;
    m_verbose = verbose;
    m_repair = repair;
    m_hFile = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        Print(false, "Cannot open file; %s", static_cast<const char*>(GetLastErrorString()));
        return FALSE;
    }
    BOOL result = TRUE;
    try {
        bool signatureOk = false;
        ReadHeader(signatureOk);
        m_stored = m_header;
        // A sector size of 0 or one that is not a power of two makes every offset
        // meaningless; such a file is no record file.
        if (!signatureOk || !IsPowerOfTwo(m_header.sectorSize)) {
            Print(false, "File is not a V.L.R. file");
            CloseHandleOnly();
            m_sectorMap.SetSize(0);
            return FALSE;
        }
        const Header& h = m_header;
        const DWORD s = h.sectorSize;
        Print(false, "Checking header information");
        Print(true, "Sector size: %d bytes", static_cast<int>(s));
        Print(true, "File size from header: %d bytes", static_cast<int>(h.fileSize));
        Print(true, "Index offset: 0x%08X", h.indexOffset);
        Print(true, "Index sector count: %d", static_cast<int>(h.indexSectors));
        Print(true, "Index entry count: %d", static_cast<int>(h.indexCount));
        Print(true, "FSM Offset: 0x%08X", h.mapOffset);
        Print(true, "FSM Sector Count: %d", static_cast<int>(h.mapSectors));
        Print(true, "FSM Entry Count: %d", static_cast<int>(h.mapCount));

        ULONGLONG indexNeed = (ULONGLONG(h.indexCount) * 8 + s - 1) / s;
        ULONGLONG mapNeed = (ULONGLONG(h.mapCount) * 8 + s - 1) / s;
        bool fatal = false;
        if (h.indexOffset % s != 0) {
            Print(false, "FATAL: Index is not sector-aligned");
            fatal = true;
        } else if (h.mapOffset % s != 0) {
            Print(false, "FATAL: Free-space map is not sector aligned");
            fatal = true;
        } else if (indexNeed > h.indexSectors) {
            if (repair)
                Print(false, "Sorry... cannot repair this error");
            Print(false, "ERROR: Index sector count is %d, should be at least %d",
                  static_cast<int>(h.indexSectors), static_cast<int>(indexNeed));
            fatal = true;
        } else if (mapNeed > h.mapSectors) {
            if (repair)
                Print(false, "Sorry... cannot repair this error");
            Print(false, "ERROR: FSM sector count is %d, should be at least %d",
                  static_cast<int>(h.mapSectors), static_cast<int>(mapNeed));
            fatal = true;
        }

        bool mapAreaOverlap = false;
        bool mapEntryOverlap = false;
        bool lost = false;
        bool deleted = false;
        bool shortened = false;
        bool rebuilt = false;
        DWORD mapAreaMarked = 0;
        // Bounded by the real size as well: the header's may be damaged.
        const ULONGLONG real = ::GetFileSize(m_hFile, nullptr);
        if (!fatal) {
            ULONGLONG total = std::min<ULONGLONG>(h.fileSize, real) / s;
            if (real < h.fileSize) {
                // A file cut short: a sector it holds in part still counts, so a record
                // whose bytes all survived is kept; repair pads that sector out again.
                Print(false, "ERROR: File size is %d bytes, header says %d bytes",
                      static_cast<int>(real), static_cast<int>(h.fileSize));
                result = FALSE;
                shortened = true;
                total = (real + s - 1) / s;
                if (repair) {
                    SetLength(static_cast<DWORD>(total * s));
                    m_header.fileSize = static_cast<DWORD>(total * s);
                }
            }
            Print(true, "Total sectors in file: %d\n", static_cast<int>(total));
            m_sectorMap.SetSize(0);
            m_sectorMap.SetSize(static_cast<INT_PTR>(total));
            std::fill_n(m_sectorMap.GetData(), total, BYTE(0));
            if (total > 0)
                m_sectorMap.GetData()[0] = 1;
            // Only the part of a table that lies inside the file is read; what lies
            // outside shows up below as an area outside the file.
            auto readable = [real](DWORD offset, DWORD count) {
                ULONGLONG room = offset < real ? (real - offset) / 8 : 0;
                return static_cast<DWORD>(std::min<ULONGLONG>(count, room));
            };
            ReadTable(h.mapOffset, readable(h.mapOffset, h.mapCount), m_freeSpaceMap);
            ReadTable(h.indexOffset, readable(h.indexOffset, h.indexCount), m_index);

            if (!MarkRun(h.indexOffset, ULONGLONG(h.indexSectors) * s)) {
                Print(false, "ERROR: Index is set on in-use data");
                if (repair)
                    Print(false, "Sorry... cannot repair this error");
                fatal = true;
            } else if (!MarkRun(h.mapOffset, ULONGLONG(h.mapSectors) * s, &mapAreaMarked)) {
                Print(false, "ERROR: FSM is set on in-use data");
                result = FALSE;
                mapAreaOverlap = true;
                if (!repair)
                    fatal = true;
            }
        }
        if (!fatal) {
            Print(false, "Beginning index processing");
            for (size_t i = 0; i < m_index.size() && !fatal; ++i) {
                Run& entry = m_index[i];
                int number = static_cast<int>(i);
                bool always = i % 256 == 0;
                if (entry.offset == 0 && entry.length == 0) {
                    Print(!always, "Record [%8d] is empty", number);
                    continue;
                }
                Print(!always, "Record [%8d] offset=0x%08X, size=0x%08X", number, entry.offset,
                      entry.length);
                if (entry.offset % s != 0) {
                    Print(false, "Record [%8d] is not sector aligned", number);
                    result = FALSE;
                    if (repair) {
                        Print(false, "Sorry... cannot repair this error");
                        fatal = true;
                    }
                    continue;
                }
                DWORD marked = 0;
                bool cut = ULONGLONG(entry.offset) + entry.length > real;
                if (cut)
                    Print(false, "ERROR: CheckSetInUse - sector %d is outside the file",
                          static_cast<int>(real / s));
                if (cut || !MarkRun(entry.offset, entry.length, &marked)) {
                    Print(false, "Record [%8d] is using allocated data", number);
                    result = FALSE;
                    if (repair) {
                        Print(false, "Deleting record");
                        // What the deleted record had marked is free again.
                        UnmarkRun(entry.offset, marked);
                        entry = Run{0, 0};
                        deleted = true;
                    }
                }
            }
        }
        if (!fatal) {
            // The sectors in use by the header, the tables and the records; a rebuilt map
            // is made from this, not from what the old map's entries marked on top.
            std::vector<BYTE> inUse(m_sectorMap.GetData(),
                                    m_sectorMap.GetData() + m_sectorMap.GetSize());
            Print(false, "Checking free-space map");
            if (m_freeSpaceMap.empty())
                Print(false, "Free-space map is empty");
            for (size_t i = 0; i < m_freeSpaceMap.size(); ++i) {
                const Run& run = m_freeSpaceMap[i];
                Print(true, "FSM record [%3d] offset=0x%08X, size=0x%08X", static_cast<int>(i),
                      run.offset, run.length);
                if (!MarkRun(run.offset, run.length)) {
                    Print(false, "ERROR: FSM record %d is using allocated data",
                          static_cast<int>(i));
                    mapEntryOverlap = true;
                }
            }
            if (!mapEntryOverlap) {
                Print(false, "Checking for lost sectors");
                for (INT_PTR sector = 0; sector < m_sectorMap.GetSize(); ++sector) {
                    if (!m_sectorMap.GetData()[sector]) {
                        Print(false, "ERROR: Found lost cluster at offset=0x%08X",
                              static_cast<DWORD>(sector * s));
                        lost = true;
                    }
                }
                Print(false, "Lost cluster checks completed");
            }
            if (mapEntryOverlap || lost)
                result = FALSE;
            if (repair && (mapEntryOverlap || lost || mapAreaOverlap)) {
                Print(false, "FSM requires rebuild.");
                Print(false, "Beginning FSM rebuild process...");
                // The old map's whole area is free again, but only the sectors its own
                // marking set: the rest of an overlapping area belongs to the index.
                std::copy(inUse.begin(), inUse.end(), m_sectorMap.GetData());
                UnmarkRun(h.mapOffset, mapAreaMarked);
                m_header.mapOffset = 0;
                m_header.mapSectors = 0;
                m_header.mapCount = 0;
                m_freeSpaceMap.clear();
                for (INT_PTR sector = 0; sector < m_sectorMap.GetSize(); ++sector) {
                    if (!m_sectorMap.GetData()[sector])
                        m_freeSpaceMap.push_back(Run{static_cast<DWORD>(sector * s), s});
                }
                Print(true, "Merging FSM entries");
                SortAndMerge();
                rebuilt = true;
            }
            if (repair && deleted)
                Print(false, "Rewriting index");
            // The rebuilt map at its new place, the index without the deleted records and
            // the file size the file now has.
            if (repair && (rebuilt || deleted || shortened))
                Flush();
        }
        if (fatal)
            result = FALSE;
    } catch (...) {
        CloseHandleOnly();
        m_sectorMap.SetSize(0);
        throw;
    }
    Print(false, "Checks completed.");
    CloseHandleOnly();
    m_sectorMap.SetSize(0);
    if (!result)
        Print(false, "This V.L.R. File is busted.");
    return result;
}
