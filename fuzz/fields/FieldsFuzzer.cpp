// Arbitrary bytes as a field-store stream, a field-store array stream and a server's
// result packet (a u16 code, then the data), the packet's result formatted both ways. A
// store that reads is written and read back. The first bytes also give a whole-days search
// bound (its field, any 32-bit time) in a time zone from the input (any bias up to a day
// either way, or a zone that cannot be read): the bound accepts its own time, and never a
// time a whole day before a lower bound or after an upper one.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FieldStoreArray.h"
#include "kolvane/ResultCode.h"
#include "platform/HostSettings.h"
#include "platform/Time.h"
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

bool Accepts(int boundField, LONG bound, int storedField, LONGLONG stored) {
    CFieldStore query;
    query.SetValue(boundField, bound);
    CFieldStore store;
    store.SetValue(storedField, static_cast<LONG>(stored));
    return store.MatchesSearchFields(query, false);
}

void WholeDayBounds(const uint8_t* data, size_t size) {
    if (size < 7)
        return;
    static const struct {
        int bound, stored;
        bool lower;
    } kBounds[] = {{513, 40, true}, {514, 40, false}, {640, 639, true}, {641, 638, false}};
    const auto& b = kBounds[data[6] % 4];
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = static_cast<int16_t>(data[0] | data[1] << 8) % 1441;
    PinTimeZone(&zone, (data[6] & 0x80) != 0 ? TIME_ZONE_ID_INVALID : TIME_ZONE_ID_UNKNOWN);
    const auto bound = static_cast<LONG>(
        static_cast<uint32_t>(data[2] | data[3] << 8 | data[4] << 16 | data[5] << 24));
    const LONGLONG day = 86400;
    const LONGLONG away = b.lower ? LONGLONG{bound} - day : LONGLONG{bound} + day;
    FUZZ_CHECK(Accepts(b.bound, bound, b.stored, bound));
    FUZZ_CHECK(away < std::numeric_limits<LONG>::min() || away > std::numeric_limits<LONG>::max() ||
               !Accepts(b.bound, bound, b.stored, away));
    PinTimeZone(nullptr, TIME_ZONE_ID_UNKNOWN);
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
    WholeDayBounds(data, size);

    if (size >= 2) {
        const WORD code = static_cast<WORD>(data[0] | data[1] << 8);
        resultCode result =
            resultCode::MakeFromPacket(code, static_cast<DWORD>(size - 2), data + 2);
        result.GetMessageString();
        result.GetEncodedMessageForDorv();
    }
    return 0;
}
