// Arbitrary bytes as a presenter table's stream record (read in place, and from a field's
// blob), and as the stored data of a presenter table, a bitmap object and a profile loaded
// from a configuration store that holds one object. A table that reads is written, read
// back and written again: both writes must be the same bytes. Whatever loads is saved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "OneObjectStore.h"
#include "kolvane/ConfigObjectBitmap.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/Profile.h"
#include "tavrel/MemoryStream.h"

namespace {

using fuzz::kObjectName;
using fuzz::OneObjectStore;

constexpr int kBitmapType = 22;
constexpr int kProfileType = 6;

bool ReadTable(CPresenterTable& table, const void* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        table.ReadStream(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::string Written(const CPresenterTable& table) {
    CMemoryStream stream(256, 4096);
    table.WriteStream(stream);
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;

    CPresenterTable table;
    if (ReadTable(table, data, size)) {
        FUZZ_CHECK(table.IsValid());
        const std::string first = Written(table);
        CPresenterTable again;
        FUZZ_CHECK(ReadTable(again, first.data(), first.size()));
        FUZZ_CHECK(Written(again) == first);
        CPresenterTable copy(table);
        FUZZ_CHECK(Written(copy) == first);
    } else {
        FUZZ_CHECK(!table.IsValid());
    }

    CFieldStore fields;
    fields.SetValue(7, data, static_cast<DWORD>(size));
    CPresenterTable fromField;
    try {
        FUZZ_CHECK(fromField.InitFromField(fields, 7, 0, 0, 180));
    } catch (CException* e) {
        e->Delete();
        FUZZ_CHECK(!fromField.IsValid());
    }

    OneObjectStore store(data, size);
    CPresenterTable loaded;
    if (loaded.Load(&store, kObjectName).Success()) {
        FUZZ_CHECK(loaded.IsValid());
        FUZZ_CHECK(loaded.Save(&store, kObjectName).Success());
    }

    CConfigObjectBitmap bitmap(kBitmapType);
    if (bitmap.Load(&store, kObjectName).Success()) {
        CDib copy;
        bitmap.GetBitmap(copy);
        FUZZ_CHECK(bitmap.Save(&store).Success());
    }

    CProfile profile;
    if (profile.Load(&store, kProfileType, kObjectName).Success()) {
        CArray<StringA, const char*> names;
        profile.GetPropertyStoreNames(names);
        FUZZ_CHECK(names.GetSize() == profile.GetPropertyStoreCount());
        FUZZ_CHECK(profile.Save(&store).Success());
    } else {
        FUZZ_CHECK(profile.GetPropertyStoreCount() == 0);
    }
    return 0;
}
