#pragma once

#include "platform/Collections.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"

// An array of field stores with a stream of its own: u32 count, then the stores.
class KOLVANE_API CFieldStoreArray : public CArray<CFieldStore, const CFieldStore&> {
public:
    void WriteStream(CStream& stream, ULONGLONG mask) const;
    void WriteStreamAll(CStream& stream) const;
    void WriteStreamPersistent(CStream& stream) const;
    // Empties the array, then appends each store read; a count larger than the data ends
    // in the stream's read exception, with the stores read before it kept.
    void ReadStream(CStream& stream);
};
