#pragma once

// One per-type database file: a root block, a chain of index blocks of nine 104-byte
// slots (the object's header, its first data block and its size) and one run of blocks
// per object, on a block-mapped file of 1,024-byte blocks (a file of larger blocks is read
// in its own).
//
// A change never writes over what the file holds: new data goes to a run of its own, and
// the slot's new image is switched in through a record in the root block (after the root's
// first eight bytes), armed once the data and the image are in the file's pages and applied
// again when the file is opened. A process killed at any instant leaves the old or the new
// object; the change is on the disk, by one sync, when the call returns.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fields/ConfigNameKey.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/ResultCode.h"
#include "tavrel/BlockMappedFile.h"

class CConfigDatabase;
class CException;
class CProgressSink;

class CCDBEntry : public CObject {
    DECLARE_DYNAMIC(CCDBEntry)
public:
    // The file is changed through its handle, never through the view: a sync then writes
    // the changed pages back without making each read-only in the view first.
    CCDBEntry() { m_file.SetWriteThrough(TRUE); }
    ~CCDBEntry() override;
    CCDBEntry(const CCDBEntry&) = delete;
    CCDBEntry& operator=(const CCDBEntry&) = delete;

    void SetOwner(CConfigDatabase* owner, int type);
    bool IsOpen() const { return m_file.IsOpen() != 0; }

    resultCode OpenFile(const char* path, CProgressSink* progress, int discard);
    resultCode CreateDbFile();
    resultCode GetObject(const WCHAR* name, unsigned char*& data, unsigned long& size);
    resultCode GetObjectNoCopy(const WCHAR* name, unsigned char*& data, unsigned long& size);
    resultCode GetObjectHeader(const WCHAR* name, sConfigObjectHeader& header);
    resultCode GetObjectHeaders(unsigned char*& data, unsigned long& size);
    resultCode SaveObject(sConfigObjectHeader header, const void* data, unsigned long size,
                          int& inserted);
    resultCode SaveObjectExact(sConfigObjectHeader header, const void* data, unsigned long size,
                               int& inserted);
    resultCode CreateObject(sConfigObjectHeader header, const void* data, unsigned long size);
    resultCode CreateObjectExact(sConfigObjectHeader header, const void* data, unsigned long size);
    resultCode DeleteObject(const WCHAR* name);
    resultCode RenameObject(const WCHAR* oldName, const WCHAR* newName);
    resultCode CloneObject(const WCHAR* sourceName, const WCHAR* newName);
    bool FindObject(const WCHAR* name);
    void Flush();

    static bool NamesEqual(const WCHAR* a, const WCHAR* b) { return ConfigNamesEqual(a, b); }

private:
    struct SlotRef {
        DWORD indexBlock = 0; // 0: not found
        int slot = 0;
        DWORD chainPosition = 0; // of the index block, counted from 0
    };

    BYTE* Root() const { return m_file.DataBlockPtr(0); }
    BYTE* Slot(const SlotRef& ref) const;
    SlotRef Lookup(const WCHAR* name) const;
    resultCode CheckIntegrity(CProgressSink* progress, int discard);
    resultCode DiscardCorruptFile(CProgressSink* progress, int discard, UINT textId);
    resultCode Save(sConfigObjectHeader& header, const void* data, unsigned long size,
                    int& inserted, bool exact);
    // The source is a run of this file when copyFrom is not kNoBlock.
    void InsertObject(sConfigObjectHeader& header, const void* data, unsigned long size,
                      DWORD copyFrom);
    // Fills a run taken unfilled for size bytes: the data, then zeros to the run's end.
    void WriteData(DWORD first, const void* data, unsigned long size);
    // Puts the slot's new image in place, sets the object count and frees a run (none when
    // freeFirst is kNoBlock) as one change that a kill cannot split.
    void CommitSlot(const SlotRef& ref, const BYTE* image, DWORD count, DWORD freeFirst,
                    unsigned long freeBlocks);
    void ApplyPendingSlot();
    // False when a pending change names a slot or a run that this file cannot hold.
    bool PendingSlotValid() const;
    resultCode NotFound(const WCHAR* name) const;
    resultCode Exists(const WCHAR* name) const;
    resultCode FileError(resultCodeNumber code, DWORD systemError) const;
    // A change the file could not take because it cannot grow (a full disk, or past what
    // the format describes) leaves the file open and as it was: the names are read from
    // it again, as the change may have linked an empty index block, and the caller gets
    // code 2 with the reason. The exception is freed here.
    resultCode ChangeFailed(CException* e);
    // In the file's own blocks.
    unsigned long BlocksFor(unsigned long size) const;
    // The names of the used slots, each mapped to its first slot in chain order, so that a
    // lookup need not walk the chain. A freed or renamed slot only changes its own name,
    // unless the file holds a name twice: then the whole index is built again.
    using NameIndex = std::unordered_map<ConfigNameKey, SlotRef, ConfigNameKeyHash>;
    // The end when the file is closed or the name is not stored.
    NameIndex::const_iterator Find(const WCHAR* name) const;
    void RebuildIndex();
    // After the slot found at that place of the index was freed.
    void ForgetName(NameIndex::const_iterator at, const SlotRef& ref);
    // The first free slot in chain order (indexBlock 0 when every slot is used).
    SlotRef FirstFreeSlot() const;
    void MarkSlot(const SlotRef& ref, bool used);

    int m_type = 0;
    CConfigDatabase* m_owner = nullptr;
    CBlockMappedFile m_file;
    CString m_path;
    NameIndex m_index;
    bool m_namesRepeat = false;
    // The index blocks in chain order, the free slots of each (bit s for slot s) and the
    // chain positions that have a free slot, so an insert need not walk the chain.
    std::vector<DWORD> m_chain;
    std::vector<std::uint16_t> m_freeSlots;
    std::set<DWORD> m_chainWithRoom;
};
