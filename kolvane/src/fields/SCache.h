#pragma once

// The store's cache of one object type: every header of the type in the storage's order
// (objects added later at the end) and the data of the objects read so far.

#include <string>
#include <unordered_map>
#include <vector>

#include "fields/ConfigNameKey.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/ResultCode.h"

class CStream;

class CSCache : public CObject {
    DECLARE_DYNAMIC(CSCache)
public:
    CSCache() = default;
    ~CSCache() override;
    CSCache(const CSCache&) = delete;
    CSCache& operator=(const CSCache&) = delete;

    void SetType(int type) { m_type = type; }
    int IsIndexLoaded() const { return m_indexLoaded; }
    // Takes size / 96 headers and frees the block.
    void SetIndex(unsigned long size, unsigned char* block);
    int FindHeader(const WCHAR* name) const { return Find(name) >= 0; }
    int IsObjectLoaded(const WCHAR* name) const;
    // The slot takes the block; without a slot of that name the block is freed.
    void SetObjectData(const WCHAR* name, unsigned long size, unsigned char* block);
    resultCode GetObject(const WCHAR* name, sConfigObjectHeader& header, CStream& stream) const;
    resultCode GetObject(const WCHAR* name, sConfigObjectHeader& header, unsigned long& size,
                         unsigned char*& data) const;
    resultCode GetHeaders(CArray<sConfigObjectHeader>& headers) const;

    void ObjectModified(const sConfigObjectHeader* header);
    void ObjectAdded(const sConfigObjectHeader* header);
    void ObjectDeleted(const WCHAR* name);
    void ObjectRenamed(const WCHAR* oldName, const WCHAR* newName);

    // Names as the file compares them: their first 31 units, each upper-cased.
    static bool NamesEqual(const WCHAR* a, const WCHAR* b);

private:
    struct Slot {
        sConfigObjectHeader header;
        unsigned char* data = nullptr;
        unsigned long size = 0;
        bool deleted = false;
    };

    // The last slot of that name, -1 when there is none.
    int Find(const WCHAR* name) const;
    resultCode NotFound(const WCHAR* name) const;
    void Clear();
    // Names as stored (at most 31 units) upper-cased, each mapped to its last slot;
    // rebuilt when slots move or change their names. A deleted object's slot stays, marked,
    // until the deleted slots outnumber the others, so a delete need not move the slots
    // after it or rebuild the names (unless a name is held twice).
    void RebuildIndex();
    void DropDeletedSlots();

    std::vector<Slot> m_slots;
    std::unordered_map<ConfigNameKey, int, ConfigNameKeyHash> m_byName;
    size_t m_deleted = 0;
    bool m_namesRepeat = false;
    int m_indexLoaded = 0;
    int m_type = -1;
};
