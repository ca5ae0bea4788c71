/*
 * Streams an array of field stores as a count followed by each store in order, handing the
 * caller's mask on to each store, and reads the same layout back.
 */
#include "kolvane/FieldStoreArray.h"

#include "tavrel/Stream.h"

void CFieldStoreArray::WriteStream(CStream& stream, ULONGLONG mask) const {
    stream.write_uint32(static_cast<DWORD>(GetSize()));
    for (const CFieldStore& store : *this)
        store.WriteStream(stream, mask);
}

void CFieldStoreArray::WriteStreamAll(CStream& stream) const {
    WriteStream(stream, 0);
}

void CFieldStoreArray::WriteStreamPersistent(CStream& stream) const {
    WriteStream(stream, kFieldPersistent);
}

void CFieldStoreArray::ReadStream(CStream& stream) {
    // The old contents go first, so a read that throws partway leaves just the stores added so
    // far.
    RemoveAll();
    DWORD count;
    stream.read_uint32(count);
    // Never sized from the count: the data ends the loop when the count lies.
    for (DWORD i = 0; i < count; ++i) {
        CFieldStore store;
        store.ReadStream(stream);
        Add(store);
    }
}
