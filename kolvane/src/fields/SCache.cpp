/*
 * Caches the headers and data blocks of one object type in a vector of slots, with a map from name
 * key to slot position for lookups. SetIndex fills the slots and switches tracking on; before
 * that, the calls that report a changed, added, deleted or renamed object do nothing. Data comes
 * later through SetObjectData and is dropped when its object is modified or deleted. A slot owns
 * its block but has no destructor, so the block must be freed before the slot goes or its pointer
 * is overwritten.
 */
#include "fields/SCache.h"

#include <cstring>

#include "tavrel/SafeAlloc.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeCharTypes.h"

IMPLEMENT_DYNAMIC(CSCache, CObject)

CSCache::~CSCache() {
    Clear();
}

void CSCache::Clear() {
    for (Slot& slot : m_slots)
        safe_free(slot.data);
    m_slots.clear();
    m_byName.clear();
    m_deleted = 0;
    m_namesRepeat = false;
}

void CSCache::RebuildIndex() {
    m_byName.clear();
    m_namesRepeat = false;
    for (int i = 0; i < static_cast<int>(m_slots.size()); ++i) {
        if (m_slots[i].deleted)
            continue;
        // Later slots win: names A, B, A leave A mapped to 2 and B to 1, and the flag tells
        // ObjectDeleted that slot 0 may have to surface again.
        auto [at, added] = m_byName.try_emplace(ConfigNameKey(m_slots[i].header.name), i);
        if (!added) {
            at->second = i;
            m_namesRepeat = true;
        }
    }
}

void CSCache::DropDeletedSlots() {
    // ObjectDeleted has already freed the data of these slots, so erasing them leaks nothing. The
    // slots behind them move up, which makes the mapped positions stale until the rebuild.
    std::erase_if(m_slots, [](const Slot& slot) { return slot.deleted; });
    m_deleted = 0;
    RebuildIndex();
}

bool CSCache::NamesEqual(const WCHAR* a, const WCHAR* b) {
    return ConfigNamesEqual(a, b);
}

int CSCache::Find(const WCHAR* name) const {
    if (name == nullptr)
        return -1;
    // A name longer than the header holds is looked up as stored, as the file does, so
    // the cache and the file agree on every name.
    auto found = m_byName.find(ConfigNameKey(name));
    return found != m_byName.end() ? found->second : -1;
}

resultCode CSCache::NotFound(const WCHAR* name) const {
    return resultCode(rcObjectNotFound, resultCode::ResID(GetConfigObjectTypeResID(m_type)),
                      name != nullptr ? name : u"");
}

void CSCache::SetIndex(unsigned long size, unsigned char* block) {
    Clear();
    // A tail shorter than one header is ignored: 200 bytes give two headers.
    unsigned long count = size / kConfigObjectHeaderSize;
    m_slots.resize(count);
    for (unsigned long i = 0; i < count; ++i) {
        std::memcpy(&m_slots[i].header, block + i * kConfigObjectHeaderSize,
                    kConfigObjectHeaderSize);
        // The bytes of the block may lack a terminator, so one is forced before RebuildIndex reads
        // the names.
        m_slots[i].header.name[kConfigObjectNameUnits] = 0;
    }
    safe_free(block);
    RebuildIndex();
    m_indexLoaded = 1;
}

int CSCache::IsObjectLoaded(const WCHAR* name) const {
    int i = Find(name);
    return i >= 0 && m_slots[i].data != nullptr;
}

void CSCache::SetObjectData(const WCHAR* name, unsigned long size, unsigned char* block) {
    int i = Find(name);
    if (i < 0) {
        safe_free(block);
        return;
    }
    // Loading an object a second time replaces its block, so the old one is freed first.
    safe_free(m_slots[i].data);
    m_slots[i].data = block;
    m_slots[i].size = size;
}

resultCode CSCache::GetObject(const WCHAR* name, sConfigObjectHeader& header,
                              CStream& stream) const {
    int i = Find(name);
    if (i < 0 || m_slots[i].data == nullptr)
        return NotFound(name);
    try {
        stream.Write(m_slots[i].data, m_slots[i].size);
    } catch (CException* e) {
        // The message is taken before Delete, because the exception is gone afterwards.
        resultCode result = resultCode::FromException(rcUnexpectedIOError, e);
        e->Delete();
        return result;
    }
    // Set only after the write succeeded; on a failure the caller's header is unchanged, though
    // the stream may have taken part of the data.
    header = m_slots[i].header;
    return resultCode();
}

resultCode CSCache::GetObject(const WCHAR* name, sConfigObjectHeader& header, unsigned long& size,
                              unsigned char*& data) const {
    int i = Find(name);
    if (i < 0 || m_slots[i].data == nullptr)
        return NotFound(name);
    // The caller gets a duplicate, since the slot's own block is freed by a later modification or
    // deletion.
    data = static_cast<unsigned char*>(
        __safe_duplicate(m_slots[i].data, static_cast<int>(m_slots[i].size), __FILE__, __LINE__));
    size = m_slots[i].size;
    header = m_slots[i].header;
    return resultCode();
}

resultCode CSCache::GetHeaders(CArray<sConfigObjectHeader>& headers) const {
    headers.RemoveAll();
    for (const Slot& slot : m_slots)
        if (!slot.deleted)
            headers.Add(slot.header);
    return resultCode();
}

void CSCache::ObjectModified(const sConfigObjectHeader* header) {
    if (!m_indexLoaded || header == nullptr)
        return;
    // A copy, so that the terminator can be forced without touching the caller's header.
    sConfigObjectHeader copy = *header;
    copy.name[kConfigObjectNameUnits] = 0;
    int i = Find(copy.name);
    if (i < 0) {
        Slot slot;
        slot.header = copy;
        m_slots.push_back(slot);
        // Appending moves no slot and the name was not found, so one new entry keeps the map right
        // without a rebuild.
        m_byName[ConfigNameKey(copy.name)] = static_cast<int>(m_slots.size()) - 1;
        return;
    }
    // The old data no longer fits the new header. The slot keeps its place, but IsObjectLoaded
    // answers 0 until SetObjectData is called again.
    safe_free(m_slots[i].data);
    m_slots[i].data = nullptr;
    m_slots[i].size = 0;
    m_slots[i].header = copy;
}

void CSCache::ObjectAdded(const sConfigObjectHeader* header) {
    ObjectModified(header);
}

void CSCache::ObjectDeleted(const WCHAR* name) {
    if (!m_indexLoaded || name == nullptr)
        return;
    auto found = m_byName.find(ConfigNameKey(name));
    if (found == m_byName.end())
        return;
    const int i = found->second;
    safe_free(m_slots[i].data);
    m_slots[i].data = nullptr;
    m_slots[i].size = 0;
    m_slots[i].deleted = true;
    ++m_deleted;
    if (m_namesRepeat)
        RebuildIndex(); // an earlier slot of the name is found again
    else
        m_byName.erase(found);
    // The slot count includes the deleted ones: 65 deleted of 129 leave 64 and are swept, 65 of
    // 130 leave 65 and wait.
    if (m_deleted > 64 && m_deleted > m_slots.size() - m_deleted)
        DropDeletedSlots();
}

void CSCache::ObjectRenamed(const WCHAR* oldName, const WCHAR* newName) {
    if (!m_indexLoaded || newName == nullptr)
        return;
    int i = Find(oldName);
    if (i < 0)
        return;
    WCHAR* name = m_slots[i].header.name;
    // Clearing the whole field removes the tail of a longer old name and supplies the terminator,
    // as the loop stops before the last unit. Loaded data stays with the slot.
    std::memset(name, 0, sizeof m_slots[i].header.name);
    for (int k = 0; k < kConfigObjectNameUnits && newName[k] != 0; ++k)
        name[k] = newName[k];
    // The old name may be held by another slot too, and the new one may already exist; a rebuild
    // settles both.
    RebuildIndex();
}
