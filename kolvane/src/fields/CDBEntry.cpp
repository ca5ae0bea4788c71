/*
 * Stores named objects of one type in a block-mapped file and finds them through an in-memory
 * index of names and free slots. Opening checks the whole file, finishes a pending change and then
 * builds the index; the first save or create makes the file when none is open. Writers put data in
 * a new run, build a slot image and pass it to CommitSlot, which goes through the root block's
 * pending record. After that they sync the file and bring the index into line. When an insert or
 * save throws, the index is built again from the file, which stays the authority.
 */
#include "fields/CDBEntry.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "KolvaneStrings.h"
#include "kolvane/ConfigDatabase.h"
#include "tavrel/AlertSink.h"
#include "tavrel/ProgressSink.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CCDBEntry, CObject)

namespace {

constexpr int kBlockSize = 1024;
constexpr int kBlockShift = 10;
constexpr int kInitialBlocks = 64;
// Nine slots of 104 bytes after an 8-byte head end at 8 + 9 * 104 = 944, inside the 1,024-byte
// block. The first four bytes of the head link to the next index block, with 0 ending the chain.
constexpr int kSlotsPerIndexBlock = 9;
constexpr int kSlotSize = 104;
constexpr int kFirstSlotOffset = 8;
constexpr int kSlotFirstBlock = 96;
constexpr int kSlotDataSize = 100;
constexpr int kRootCount = 0;
constexpr int kRootFirstIndex = 4;
// The pending slot change in the root block: armed, the slot (index block, number), the
// object count to store, the run to free (first block or kNoBlock, count) and the image.
constexpr int kPendingState = 8;
constexpr int kPendingIndexBlock = 12;
constexpr int kPendingSlot = 16;
constexpr int kPendingCount = 20;
constexpr int kPendingFreeFirst = 24;
constexpr int kPendingFreeBlocks = 28;
constexpr int kPendingImage = 32;
// The record ends at 32 + 104 = 136, well inside the root block.
constexpr int kPendingEnd = kPendingImage + kSlotSize;
constexpr DWORD kPendingArmed = 0x544F4C53; // "SLOT"

std::atomic<CONFIG_FILE_STEP_SEAM> g_stepSeam{nullptr};

// Runs the installed hook, if there is one, at a point between two writes of a change.
void Step() {
    if (CONFIG_FILE_STEP_SEAM seam = g_stepSeam.load(std::memory_order_relaxed))
        seam();
}

// {E4F34360-A231-11D1-BD7B-FFFFFFFFFFFF}
constexpr GUID kDatabaseClassId = {
    0xE4F34360, 0xA231, 0x11D1, {0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

DWORD Get32(const BYTE* at) {
    return GetLittleEndian<DWORD>(at);
}
void Put32(BYTE* at, DWORD value) {
    PutLittleEndian<DWORD>(at, value);
}

// The header as the file holds it: the name never runs past its 31st unit.
void TerminateName(sConfigObjectHeader& header) {
    header.name[kConfigObjectNameUnits] = 0;
}

// A slot is free when its first name unit is zero, whatever the other bytes hold. Deleting relies
// on this and clears only those two bytes.
bool SlotUsed(const BYTE* slot) {
    return slot[0] != 0 || slot[1] != 0;
}

// Names are cut to 31 units before they are looked up or stored, so two longer names that share
// their first 31 units are the same name here.
StringW CutName(const WCHAR* name) {
    return StringW(name).Left(kConfigObjectNameUnits);
}

// The name units of a slot as the header holds them (the mapping need not be aligned
// for WCHAR).
void ReadName(const BYTE* slot, WCHAR (&name)[32]) {
    std::memcpy(name, slot, sizeof name);
    name[kConfigObjectNameUnits] = 0;
}

} // namespace

// Returns the previous hook so that the caller can put it back.
CONFIG_FILE_STEP_SEAM SetConfigFileStepSeam(CONFIG_FILE_STEP_SEAM seam) {
    return g_stepSeam.exchange(seam);
}

CCDBEntry::~CCDBEntry() {
    m_file.EnsureClosed();
}

// The type gives the file its name, and CreateDbFile reads the folder from the owner, so this
// comes before any call that may create the file.
void CCDBEntry::SetOwner(CConfigDatabase* owner, int type) {
    m_owner = owner;
    m_type = type;
}

// Rounds up, with at least one block even for an empty object. With a shift of 10, size 0 gives 1,
// 1024 gives 2047 >> 10 = 1 and 1025 gives 2048 >> 10 = 2. The sum is made in 64 bits so that a
// size near 4 GB does not wrap.
unsigned long CCDBEntry::BlocksFor(unsigned long size) const {
    const DWORD shift = m_file.GetBlockShift();
    unsigned long long blocks =
        (static_cast<unsigned long long>(size) + (1ull << shift) - 1) >> shift;
    return blocks == 0 ? 1 : static_cast<unsigned long>(blocks);
}

void CCDBEntry::WriteData(DWORD first, const void* data, unsigned long size) {
    // The last argument is the run's full length in bytes: 1500 bytes in 1,024-byte blocks take 2
    // blocks, so 2048 is passed.
    m_file.WriteRun(m_file.DataBlockPtr(first), data, size,
                    size_t(BlocksFor(size)) << m_file.GetBlockShift());
}

BYTE* CCDBEntry::Slot(const SlotRef& ref) const {
    return m_file.DataBlockPtr(ref.indexBlock) + kFirstSlotOffset + ref.slot * kSlotSize;
}

// The error names the file, such as 3.db for type 3. The system's text is added only when the file
// could not be opened, since a corrupt file has no system error behind it.
resultCode CCDBEntry::FileError(resultCodeNumber code, DWORD systemError) const {
    StringW name;
    name.Format(u"%d.db", m_type);
    return resultCode(code, name,
                      code == rcCannotOpenConfigDatabase
                          ? static_cast<const WCHAR*>(resultCode::SysErr(systemError))
                          : u"");
}

resultCode CCDBEntry::NotFound(const WCHAR* name) const {
    return resultCode(rcObjectNotFound, resultCode::ResID(GetConfigObjectTypeResID(m_type)),
                      CutName(name));
}

resultCode CCDBEntry::Exists(const WCHAR* name) const {
    return resultCode(rcObjectAlreadyExists, resultCode::ResID(GetConfigObjectTypeResID(m_type)),
                      CutName(name));
}

// Follows the chain without a guard against loops or bad block numbers, so an opened file must
// have passed CheckIntegrity first. With the file closed it just empties the index.
void CCDBEntry::RebuildIndex() {
    m_index.clear();
    m_namesRepeat = false;
    m_chain.clear();
    m_freeSlots.clear();
    m_chainWithRoom.clear();
    if (!m_file.IsOpen())
        return;
    for (DWORD block = Get32(Root() + kRootFirstIndex); block != 0;
         block = Get32(m_file.DataBlockPtr(block))) {
        const BYTE* index = m_file.DataBlockPtr(block);
        const DWORD position = static_cast<DWORD>(m_chain.size());
        m_chain.push_back(block);
        // Starts with no free bits; MarkSlot adds one for each free slot, so a full block never
        // enters m_chainWithRoom.
        m_freeSlots.push_back(0);
        for (int s = 0; s < kSlotsPerIndexBlock; ++s) {
            const BYTE* slot = index + kFirstSlotOffset + s * kSlotSize;
            SlotRef ref;
            ref.indexBlock = block;
            ref.slot = s;
            ref.chainPosition = position;
            if (!SlotUsed(slot)) {
                MarkSlot(ref, false);
                continue;
            }
            WCHAR stored[32];
            ReadName(slot, stored);
            // The first in chain order stays.
            if (!m_index.emplace(ConfigNameKey(stored), ref).second)
                m_namesRepeat = true;
        }
    }
}

// Keeps the bit mask and m_chainWithRoom in step. Using slot 2 of an empty block turns 0x1FF into
// 0x1FB; when the last bit goes, the block leaves the set.
void CCDBEntry::MarkSlot(const SlotRef& ref, bool used) {
    std::uint16_t& free = m_freeSlots[ref.chainPosition];
    if (used)
        free = static_cast<std::uint16_t>(free & ~(1u << ref.slot));
    else
        free = static_cast<std::uint16_t>(free | (1u << ref.slot));
    if (free != 0)
        m_chainWithRoom.insert(ref.chainPosition);
    else
        m_chainWithRoom.erase(ref.chainPosition);
}

CCDBEntry::SlotRef CCDBEntry::FirstFreeSlot() const {
    SlotRef ref;
    if (m_chainWithRoom.empty())
        return ref;
    // The set is ordered, so its first element is the earliest block with room. The lowest set bit
    // is then the slot: a mask of 0x1F8 means slots 0 to 2 are used and gives 3.
    ref.chainPosition = *m_chainWithRoom.begin();
    ref.indexBlock = m_chain[ref.chainPosition];
    ref.slot = std::countr_zero(static_cast<unsigned>(m_freeSlots[ref.chainPosition]));
    return ref;
}

void CCDBEntry::ForgetName(NameIndex::const_iterator at, const SlotRef& ref) {
    // Another slot may hold the same name and must now become the one that is found, which erasing
    // the entry alone would not do.
    if (m_namesRepeat) {
        RebuildIndex();
        return;
    }
    m_index.erase(at);
    MarkSlot(ref, SlotUsed(Slot(ref)));
}

CCDBEntry::NameIndex::const_iterator CCDBEntry::Find(const WCHAR* name) const {
    if (!m_file.IsOpen() || name == nullptr)
        return m_index.end();
    return m_index.find(ConfigNameKey(name));
}

// Block 0 is the root and never an index block, so a default SlotRef can stand for not found.
CCDBEntry::SlotRef CCDBEntry::Lookup(const WCHAR* name) const {
    auto found = Find(name);
    return found != m_index.end() ? found->second : SlotRef();
}

// Takes the system error from a file exception, or reports lack of memory for a memory exception;
// anything else keeps ERROR_NOT_SUPPORTED. The code is read before the exception is deleted.
resultCode CCDBEntry::ChangeFailed(CException* e) {
    DWORD error = ERROR_NOT_SUPPORTED;
    if (auto* file = DYNAMIC_DOWNCAST(CFileException, e); file != nullptr && file->m_lOsError > 0)
        error = static_cast<DWORD>(file->m_lOsError);
    else if (DYNAMIC_DOWNCAST(CMemoryException, e) != nullptr)
        error = ERROR_NOT_ENOUGH_MEMORY;
    e->Delete();
    RebuildIndex();
    return FileError(rcCannotOpenConfigDatabase, error);
}

void CCDBEntry::Flush() {
    if (m_file.IsOpen())
        m_file.Flush();
}

resultCode CCDBEntry::CreateDbFile() {
    CString path;
    path.Format("%s/%d.db", static_cast<const char*>(m_owner->GetConfigPath()), m_type);
    // The objects hold passwords: the file is its owner's alone from its first byte.
    BOOL ownerOnly = SetOwnerOnlyFileCreation(TRUE);
    BOOL created = m_file.CreateFileA(path, kBlockSize, kBlockShift, kInitialBlocks);
    // Read at once, before the call that restores the creation setting can change it.
    DWORD error = ::GetLastError();
    SetOwnerOnlyFileCreation(ownerOnly);
    if (!created)
        return FileError(rcCannotOpenConfigDatabase, error);
    m_path = path;
    m_file.SetClassID(kDatabaseClassId);
    // The new file has room: block 0 is the root, zero-filled.
    m_file.AllocateSingleBlock(false);
    m_file.Flush();
    RebuildIndex();
    return resultCode();
}

// On success the file is normally open and indexed. If a corrupt file was discarded, the call also
// succeeds but the file is closed, so IsOpen tells the two apart.
resultCode CCDBEntry::OpenFile(const char* path, CProgressSink* progress, int discard) {
    CProgressSink::SetStatus(progress, scFormatString(IDS_CONFIG_OPENING_TYPE, m_type));
    m_file.EnsureClosed();
    if (!m_file.OpenFile(path, TRUE))
        return FileError(rcCannotOpenConfigDatabase, ::GetLastError());
    m_path = path;
    GUID classId = m_file.GetClassID();
    // A file with another class ID is closed and left on disk whatever discard says, because it
    // may not be a database of this kind at all.
    if (std::memcmp(&classId, &kDatabaseClassId, sizeof classId) != 0) {
        m_file.Close();
        return FileError(rcConfigDatabaseCorrupt, 0);
    }
    return CheckIntegrity(progress, discard);
}

// Besides the chain and the runs being inside the file and allocated, every block the
// walk meets is marked: a chain that comes back to a marked block loops or shares a block
// with another structure, and a run over a marked block overlaps one.
resultCode CCDBEntry::CheckIntegrity(CProgressSink* progress, int discard) {
    CProgressSink::SetStatus(progress, IDS_CONFIG_SANITY_CHECKS);
    CProgressSink::SetStatus(progress, IDS_CONFIG_CHECKING_INDEX);
    const DWORD blockCount = m_file.GetBlockCount();
    // The root and index blocks need 1,024 bytes; runs are measured in the file's own
    // blocks, which the block-mapped file has checked against the file's length.
    if (blockCount == 0 || m_file.GetBlockSize() < DWORD(kBlockSize) || !m_file.IsBlockAllocated(0))
        return DiscardCorruptFile(progress, discard, IDS_CONFIG_CHAIN_INVALID_BLOCK);
    if (Get32(Root() + kPendingState) == kPendingArmed) {
        // A change that a kill cut short after it was armed is finished.
        if (!PendingSlotValid())
            return DiscardCorruptFile(progress, discard, IDS_CONFIG_CHAIN_INVALID_BLOCK);
        ApplyPendingSlot();
        // The finished change is synced before the record is disarmed; in the other order a crash
        // could leave the disk with neither the record nor the whole change.
        m_file.Flush();
        m_file.Write32(Root() + kPendingState, 0);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_file.WriteZeros(Root() + kPendingIndexBlock, kPendingEnd - kPendingIndexBlock);
    }
    std::vector<bool> marked(blockCount, false);
    // With the root marked from the start, a link or run that reaches block 0 is refused like an
    // overlap.
    marked[0] = true;
    DWORD counted = 0;
    DWORD block = Get32(Root() + kRootFirstIndex);
    while (block != 0) {
        if (block >= blockCount || marked[block])
            return DiscardCorruptFile(progress, discard, IDS_CONFIG_CHAIN_INVALID_BLOCK);
        if (!m_file.IsBlockAllocated(block))
            return DiscardCorruptFile(progress, discard, IDS_CONFIG_CHAIN_UNALLOCATED_BLOCK);
        marked[block] = true;
        BYTE* index = m_file.DataBlockPtr(block);
        for (int s = 0; s < kSlotsPerIndexBlock; ++s) {
            BYTE* slot = index + kFirstSlotOffset + s * kSlotSize;
            if (!SlotUsed(slot))
                continue;
            // A name's 32nd unit is always 0 in the file; only a damaged one is written.
            if (slot[2 * kConfigObjectNameUnits] != 0 || slot[2 * kConfigObjectNameUnits + 1] != 0)
                m_file.WriteZeros(slot + 2 * kConfigObjectNameUnits, 2);
            DWORD first = Get32(slot + kSlotFirstBlock);
            // The end is computed in 64 bits so that a damaged block number cannot wrap back into
            // range. In a file of 64 blocks of 1,024 bytes, a run at 62 with size 3000 needs 3
            // blocks and ends at 65, so it is refused.
            unsigned long long runEnd =
                static_cast<unsigned long long>(first) + BlocksFor(Get32(slot + kSlotDataSize));
            if (runEnd > blockCount)
                return DiscardCorruptFile(progress, discard, IDS_CONFIG_DATA_INVALID_BLOCKS);
            for (unsigned long long b = first; b < runEnd; ++b) {
                if (marked[b])
                    return DiscardCorruptFile(progress, discard, IDS_CONFIG_DATA_INVALID_BLOCKS);
            }
            for (unsigned long long b = first; b < runEnd; ++b) {
                if (!m_file.IsBlockAllocated(static_cast<unsigned long>(b)))
                    return DiscardCorruptFile(progress, discard,
                                              IDS_CONFIG_DATA_UNALLOCATED_BLOCKS);
                marked[b] = true;
            }
            ++counted;
        }
        block = Get32(index);
    }
    // The slots are the authority: a wrong count is corrected with a warning and does not condemn
    // the file.
    if (counted != Get32(Root() + kRootCount)) {
        CAlertSink::Alert(m_owner != nullptr ? m_owner->GetAlertSink() : nullptr, eAlertWarning,
                          scFormatString(IDS_CONFIG_COUNT_CORRECTED, m_type));
        CProgressSink::SetStatus(progress, IDS_CONFIG_COUNT_FIXING);
        m_file.Write32(Root() + kRootCount, counted);
    }
    CProgressSink::SetStatus(progress, IDS_CONFIG_SANITY_COMPLETED);
    m_file.Flush();
    RebuildIndex();
    return resultCode();
}

// Reports the problem, closes the file and deletes it if discard is set. Success means the file is
// gone and the next save can create a new one; without discard, or when the delete fails, the
// caller gets the corrupt-database error.
resultCode CCDBEntry::DiscardCorruptFile(CProgressSink* progress, int discard, UINT textId) {
    CAlertSink* alerts = m_owner != nullptr ? m_owner->GetAlertSink() : nullptr;
    CString text = LoadResourceString(textId);
    CAlertSink::Alert(alerts, eAlertMajorError, text);
    CProgressSink::MessageBoxA(progress, text, 0);
    resultCode result(rcConfigDatabaseCorrupt, StringW(static_cast<const char*>(m_path)),
                      StringW(static_cast<const char*>(text)));
    // The path is kept in a local for the delete, which comes after the file is closed.
    CString path = m_path;
    m_file.Close();
    RebuildIndex();
    if (!discard)
        return result;
    CAlertSink::Alert(alerts, eAlertMajorError, IDS_CONFIG_DISCARDING);
    CProgressSink::SetStatus(progress, IDS_CONFIG_DISCARDING);
    if (!::DeleteFileA(path)) {
        CAlertSink::AlertSysError(alerts, eAlertMajorError, IDS_CONFIG_DELETE_FAILED);
        return result;
    }
    return resultCode();
}

// The outputs are cleared first, so a name that is not found leaves null and 0. The bytes come
// from __safe_duplicate, unlike the pointer into the file that GetObjectNoCopy gives.
resultCode CCDBEntry::GetObject(const WCHAR* name, unsigned char*& data, unsigned long& size) {
    data = nullptr;
    size = 0;
    SlotRef ref = Lookup(name);
    if (ref.indexBlock == 0)
        return NotFound(name);
    const BYTE* slot = Slot(ref);
    unsigned long length = Get32(slot + kSlotDataSize);
    const BYTE* source = m_file.DataBlockPtr(Get32(slot + kSlotFirstBlock));
    data = static_cast<unsigned char*>(
        __safe_duplicate(source, static_cast<int>(length), __FILE__, __LINE__));
    size = length;
    return resultCode();
}

resultCode CCDBEntry::GetObjectNoCopy(const WCHAR* name, unsigned char*& data,
                                      unsigned long& size) {
    data = nullptr;
    size = 0;
    SlotRef ref = Lookup(name);
    if (ref.indexBlock == 0)
        return NotFound(name);
    const BYTE* slot = Slot(ref);
    size = Get32(slot + kSlotDataSize);
    // Points into the file's own blocks. Saving or deleting the object frees this run and closing
    // the file ends its use, so the pointer must not be kept across such calls.
    data = m_file.DataBlockPtr(Get32(slot + kSlotFirstBlock));
    return resultCode();
}

resultCode CCDBEntry::GetObjectHeader(const WCHAR* name, sConfigObjectHeader& header) {
    SlotRef ref = Lookup(name);
    if (ref.indexBlock == 0)
        return NotFound(name);
    std::memcpy(&header, Slot(ref), sizeof header);
    return resultCode();
}

// Packs the headers of the used slots one after another in chain order. A closed or empty file is
// a success with null and 0.
resultCode CCDBEntry::GetObjectHeaders(unsigned char*& data, unsigned long& size) {
    data = nullptr;
    size = 0;
    if (!m_file.IsOpen())
        return resultCode();
    DWORD count = Get32(Root() + kRootCount);
    if (count == 0)
        return resultCode();
    data = static_cast<unsigned char*>(
        __safe_malloc(static_cast<int>(count * kConfigObjectHeaderSize), __FILE__, __LINE__));
    DWORD copied = 0;
    // The stored count sized the buffer, so both loops also stop at it and cannot write past the
    // end.
    for (DWORD block = Get32(Root() + kRootFirstIndex); block != 0 && copied < count;
         block = Get32(m_file.DataBlockPtr(block))) {
        const BYTE* index = m_file.DataBlockPtr(block);
        for (int s = 0; s < kSlotsPerIndexBlock && copied < count; ++s) {
            const BYTE* slot = index + kFirstSlotOffset + s * kSlotSize;
            if (SlotUsed(slot))
                std::memcpy(data + kConfigObjectHeaderSize * copied++, slot,
                            kConfigObjectHeaderSize);
        }
    }
    size = copied * kConfigObjectHeaderSize;
    return resultCode();
}

resultCode CCDBEntry::SaveObject(sConfigObjectHeader header, const void* data, unsigned long size,
                                 int& inserted) {
    return Save(header, data, size, inserted, false);
}

resultCode CCDBEntry::SaveObjectExact(sConfigObjectHeader header, const void* data,
                                      unsigned long size, int& inserted) {
    return Save(header, data, size, inserted, true);
}

// With exact set, the caller's revision is stored as given. Otherwise a new object gets 1 and a
// replaced one the old revision plus 1, so 4 becomes 5. The inserted flag is set before the insert
// is tried and counts only when the call succeeds.
resultCode CCDBEntry::Save(sConfigObjectHeader& header, const void* data, unsigned long size,
                           int& inserted, bool exact) {
    inserted = 0;
    if (!m_file.IsOpen()) {
        resultCode created = CreateDbFile();
        if (created.Failed())
            return created;
    }
    TerminateName(header);
    SlotRef ref = Lookup(header.name);
    try {
        if (ref.indexBlock != 0) {
            BYTE* slot = Slot(ref);
            if (!exact)
                header.revision = Get32(slot + offsetof(sConfigObjectHeader, revision)) + 1;
            // The new data goes to a run of its own, taken while the old one is held, so
            // neither a file that cannot grow nor a kill loses the old object.
            DWORD first = m_file.AllocateContiguousBlocks(BlocksFor(size), true, false);
            Step();
            WriteData(first, data, size);
            Step();
            // Taken again because the allocation may have grown the file since the first pointer
            // was made.
            slot = Slot(ref);
            BYTE image[kSlotSize];
            std::memcpy(image, &header, sizeof header);
            Put32(image + kSlotFirstBlock, first);
            Put32(image + kSlotDataSize, size);
            // A replacement keeps its slot, so the object count and the name index stay as they
            // are, and the old run is freed in the same change.
            CommitSlot(ref, image, Get32(Root() + kRootCount), Get32(slot + kSlotFirstBlock),
                       BlocksFor(Get32(slot + kSlotDataSize)));
        } else {
            inserted = 1;
            if (!exact)
                header.revision = 1;
            InsertObject(header, data, size, CBlockMappedFile::kNoBlock);
        }
    } catch (CException* e) {
        return ChangeFailed(e);
    } catch (...) {
        // The failed change may have altered the chain already, so the index is read from the file
        // again before the exception goes on.
        RebuildIndex();
        throw;
    }
    m_file.Flush();
    return resultCode();
}

// Whatever may grow the file comes first: a new index block (linked empty, harmless if
// the data run then fails), then the data run and its data; only then are the slot and
// the count set.
void CCDBEntry::InsertObject(sConfigObjectHeader& header, const void* data, unsigned long size,
                             DWORD copyFrom) {
    TerminateName(header);
    SlotRef free = FirstFreeSlot();
    if (free.indexBlock == 0) {
        DWORD added = m_file.AllocateSingleBlock(true);
        // The new block is linked from the root when it is the first of the chain, otherwise from
        // the last block.
        if (m_chain.empty())
            m_file.Write32(Root() + kRootFirstIndex, added);
        else
            m_file.Write32(m_file.DataBlockPtr(m_chain.back()), added);
        free.indexBlock = added;
        free.slot = 0;
        free.chainPosition = static_cast<DWORD>(m_chain.size());
        m_chain.push_back(added);
        // All nine slots start free: (1 << 9) - 1 = 0x1FF.
        m_freeSlots.push_back(std::uint16_t((1u << kSlotsPerIndexBlock) - 1));
        m_chainWithRoom.insert(free.chainPosition);
    }
    DWORD first = m_file.AllocateContiguousBlocks(BlocksFor(size), true, false);
    Step();
    // A clone's source is resolved to a pointer only here, after the allocations, since growing
    // the file could make an earlier pointer stale.
    WriteData(first, copyFrom != CBlockMappedFile::kNoBlock ? m_file.DataBlockPtr(copyFrom) : data,
              size);
    Step();
    BYTE image[kSlotSize];
    std::memcpy(image, &header, sizeof header);
    Put32(image + kSlotFirstBlock, first);
    Put32(image + kSlotDataSize, size);
    CommitSlot(free, image, Get32(Root() + kRootCount) + 1, CBlockMappedFile::kNoBlock, 0);
    // The index learns of the slot only after the commit, so it does not name an object whose slot
    // is not yet written.
    MarkSlot(free, SlotUsed(image));
    if (!m_index.emplace(ConfigNameKey(header.name), free).second)
        m_namesRepeat = true;
}

// The record is whole before it is armed, and the slot is only touched once the record is
// armed: an opening finds either no armed record (the file as before, at most a run taken
// for nothing) or a whole one, which it applies again. Each write goes to the file's pages
// (through the handle, or the shared view when the handle refuses) before the next one
// starts, so a killed process leaves them in the order they were made; the fences keep the
// compiler from reordering the view's stores. The callers sync once, when the change is
// whole.
void CCDBEntry::CommitSlot(const SlotRef& ref, const BYTE* image, DWORD count, DWORD freeFirst,
                           unsigned long freeBlocks) {
    BYTE* root = Root();
    // Holds the record without its armed word, 136 - 12 = 124 bytes, so that one write can store
    // it before arming. Each offset is taken relative to byte 12, which puts the image at 20.
    BYTE record[kPendingEnd - kPendingIndexBlock];
    Put32(record + kPendingIndexBlock - kPendingIndexBlock, ref.indexBlock);
    Put32(record + kPendingSlot - kPendingIndexBlock, static_cast<DWORD>(ref.slot));
    Put32(record + kPendingCount - kPendingIndexBlock, count);
    Put32(record + kPendingFreeFirst - kPendingIndexBlock, freeFirst);
    Put32(record + kPendingFreeBlocks - kPendingIndexBlock, static_cast<DWORD>(freeBlocks));
    std::memcpy(record + kPendingImage - kPendingIndexBlock, image, kSlotSize);
    m_file.Write(root + kPendingIndexBlock, record, sizeof record);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Step();
    m_file.Write32(root + kPendingState, kPendingArmed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Step();
    ApplyPendingSlot();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Step();
    m_file.Write32(root + kPendingState, 0);
    // Disarmed before the rest is cleared.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_file.WriteZeros(root + kPendingIndexBlock, kPendingEnd - kPendingIndexBlock);
    Step();
}

// Works from the record alone, so a commit and a later opening do the same thing. A slot left half
// written is repaired by applying the record again.
void CCDBEntry::ApplyPendingSlot() {
    const BYTE* root = Root();
    SlotRef ref;
    ref.indexBlock = Get32(root + kPendingIndexBlock);
    ref.slot = static_cast<int>(Get32(root + kPendingSlot));
    BYTE* slot = Slot(ref);
    m_file.Write(slot, root + kPendingImage, kConfigObjectHeaderSize);
    Step();
    m_file.Write(slot + kConfigObjectHeaderSize, root + kPendingImage + kConfigObjectHeaderSize,
                 kSlotSize - kConfigObjectHeaderSize);
    // The record holds the final count and not a difference, so applying it twice does not count
    // the object twice.
    m_file.Write32(Root() + kRootCount, Get32(root + kPendingCount));
    DWORD freeFirst = Get32(root + kPendingFreeFirst);
    // The old run is freed last, once the slot no longer points to it.
    if (freeFirst != CBlockMappedFile::kNoBlock)
        m_file.FreeContiguousBlocks(freeFirst, Get32(root + kPendingFreeBlocks));
}

// The slot must be one of the chain's and the run to free inside the file, the root left
// out; what the change leaves is then checked as any file is.
bool CCDBEntry::PendingSlotValid() const {
    const BYTE* root = Root();
    const DWORD blockCount = m_file.GetBlockCount();
    if (Get32(root + kPendingSlot) >= DWORD(kSlotsPerIndexBlock))
        return false;
    DWORD freeFirst = Get32(root + kPendingFreeFirst);
    if (freeFirst != CBlockMappedFile::kNoBlock &&
        (freeFirst == 0 ||
         static_cast<unsigned long long>(freeFirst) + Get32(root + kPendingFreeBlocks) >
             blockCount))
        return false;
    const DWORD target = Get32(root + kPendingIndexBlock);
    DWORD steps = 0;
    // This runs before the chain has been checked, so the walk stops at a block number outside the
    // file, and after blockCount steps if the chain loops.
    for (DWORD block = Get32(root + kRootFirstIndex);
         block != 0 && block < blockCount && steps < blockCount;
         block = Get32(m_file.DataBlockPtr(block)), ++steps) {
        if (block == target)
            return true;
    }
    return false;
}

resultCode CCDBEntry::CreateObject(sConfigObjectHeader header, const void* data,
                                   unsigned long size) {
    header.revision = 1;
    return CreateObjectExact(header, data, size);
}

// Stores the revision the caller gives, where CreateObject forces 1. An existing object is
// refused, not replaced.
resultCode CCDBEntry::CreateObjectExact(sConfigObjectHeader header, const void* data,
                                        unsigned long size) {
    if (!m_file.IsOpen()) {
        resultCode created = CreateDbFile();
        if (created.Failed())
            return created;
    }
    TerminateName(header);
    // The name is cut before this test, so the test sees the name that would be stored.
    if (Lookup(header.name).indexBlock != 0)
        return Exists(header.name);
    try {
        InsertObject(header, data, size, CBlockMappedFile::kNoBlock);
    } catch (CException* e) {
        return ChangeFailed(e);
    } catch (...) {
        RebuildIndex();
        throw;
    }
    m_file.Flush();
    return resultCode();
}

resultCode CCDBEntry::DeleteObject(const WCHAR* name) {
    // The name is looked up once: its place in the index is dropped when the slot is free.
    auto found = Find(name);
    if (found == m_index.end())
        return NotFound(name);
    const SlotRef ref = found->second;
    const BYTE* slot = Slot(ref);
    BYTE image[kSlotSize];
    std::memcpy(image, slot, kSlotSize);
    // Clearing the first name unit frees the slot. Its block stays in the chain, and a later
    // insert can use the slot again.
    image[0] = 0;
    image[1] = 0;
    CommitSlot(ref, image, Get32(Root() + kRootCount) - 1, Get32(slot + kSlotFirstBlock),
               BlocksFor(Get32(slot + kSlotDataSize)));
    m_file.Flush();
    // The iterator is still good here, because CommitSlot does not touch m_index.
    ForgetName(found, ref);
    return resultCode();
}

// Only the slot changes: the data run stays where it is, the count is unchanged and the revision
// starts again at 1. A new name that is already stored is refused.
resultCode CCDBEntry::RenameObject(const WCHAR* oldName, const WCHAR* newName) {
    StringW oldCut = CutName(oldName);
    StringW newCut = CutName(newName);
    SlotRef ref = Lookup(oldCut);
    if (ref.indexBlock == 0)
        return NotFound(oldCut);
    if (Lookup(newCut).indexBlock != 0)
        return Exists(newCut);
    BYTE image[kSlotSize];
    std::memcpy(image, Slot(ref), kSlotSize);
    // The zero-filled buffer clears what is left of a longer old name and keeps the last unit
    // zero, as the cut name has at most 31.
    WCHAR name[32] = {};
    std::memcpy(name, static_cast<const WCHAR*>(newCut), sizeof(WCHAR) * newCut.GetLength());
    std::memcpy(image, name, sizeof name);
    Put32(image + offsetof(sConfigObjectHeader, revision), 1);
    CommitSlot(ref, image, Get32(Root() + kRootCount), CBlockMappedFile::kNoBlock, 0);
    m_file.Flush();
    // If a name is stored twice, the old one may still live in a later slot, so the index is
    // rebuilt instead of edited.
    if (m_namesRepeat || !SlotUsed(image)) {
        RebuildIndex();
    } else {
        m_index.erase(ConfigNameKey(oldCut));
        m_index.emplace(ConfigNameKey(newCut), ref);
    }
    return resultCode();
}

resultCode CCDBEntry::CloneObject(const WCHAR* sourceName, const WCHAR* newName) {
    StringW sourceCut = CutName(sourceName);
    StringW newCut = CutName(newName);
    SlotRef ref = Lookup(sourceCut);
    if (ref.indexBlock == 0)
        return NotFound(sourceCut);
    if (Lookup(newCut).indexBlock != 0)
        return Exists(newCut);
    const BYTE* source = Slot(ref);
    sConfigObjectHeader header;
    // The header, first block and size are copied out of the slot before InsertObject, which may
    // grow the file and so leave the source pointer stale.
    std::memcpy(&header, source, sizeof header);
    std::memset(header.name, 0, sizeof header.name);
    std::memcpy(header.name, static_cast<const WCHAR*>(newCut), sizeof(WCHAR) * newCut.GetLength());
    header.revision = 1;
    DWORD first = Get32(source + kSlotFirstBlock);
    DWORD size = Get32(source + kSlotDataSize);
    try {
        // The clone gets a run and slot of its own, filled from the source's run, so later changes
        // to one object do not reach the other.
        InsertObject(header, nullptr, size, first);
    } catch (CException* e) {
        return ChangeFailed(e);
    } catch (...) {
        RebuildIndex();
        throw;
    }
    m_file.Flush();
    return resultCode();
}

// A null or empty name is answered with false and no lookup, since an empty first unit marks a
// free slot.
bool CCDBEntry::FindObject(const WCHAR* name) {
    if (name == nullptr || name[0] == 0)
        return false;
    return Lookup(name).indexBlock != 0;
}
