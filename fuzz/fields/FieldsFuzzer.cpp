// Arbitrary bytes as a field-store stream, a field-store array stream and a server's
// result packet (a u16 code, then the data), the packet's result formatted both ways. A
// store that reads is written and read back.
#include <cstddef>
#include <cstdint>

#include "kolvane/FieldStore.h"
#include "kolvane/FieldStoreArray.h"
#include "kolvane/ResultCode.h"
#include "tavrel/MemoryStream.h"

namespace {

template <class T> void ReadAll(T& target, const uint8_t* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        target.ReadStream(stream);
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    CFieldStore store;
    ReadAll(store, data, size);
    CMemoryStream copy(256, 4096);
    store.WriteStreamAll(copy);
    CFieldStore again;
    ReadAll(again, static_cast<const uint8_t*>(copy.GetMemoryBufferPointer()), copy.GetSize());
    CFieldStore query;
    ReadAll(query, data + size / 2, size - size / 2);
    store.MatchesSearchFields(query, true);
    store.MatchesSearchFields(query, false);

    CFieldStoreArray stores;
    ReadAll(stores, data, size);

    if (size >= 2) {
        const WORD code = static_cast<WORD>(data[0] | data[1] << 8);
        resultCode result =
            resultCode::MakeFromPacket(code, static_cast<DWORD>(size - 2), data + 2);
        result.GetMessageString();
        result.GetEncodedMessageForDorv();
    }
    return 0;
}
