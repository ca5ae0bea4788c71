// Arbitrary bytes as a presenter table's stream record (read in place, and from a field's
// blob), and as the stored data of a presenter table, a bitmap object and a profile loaded
// from a configuration store that holds one object. A table that reads is written, read
// back and written again: both writes must be the same bytes. Whatever loads is saved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/ConfigObjectBitmap.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/Profile.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"

namespace {

const WCHAR kObjectName[] = u"Fuzz";
constexpr int kBitmapType = 22;
constexpr int kProfileType = 6;

// Every type holds one object named "Fuzz" whose data is the input; saves are kept aside.
class OneObjectStore : public CConfigStore {
public:
    OneObjectStore(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::string saved;

    void EnterLock() override {}
    void LeaveLock() override {}
    resultCode dbLoadIndex(int, unsigned long& size, unsigned char*& data) override {
        sConfigObjectHeader header;
        InitConfigObjectHeader(header, kObjectName);
        size = sizeof header;
        data = static_cast<unsigned char*>(
            __safe_duplicate(&header, sizeof header, __FILE__, __LINE__));
        return resultCode();
    }
    resultCode dbLoadObject(int, const WCHAR*, unsigned long& size, unsigned char*& data) override {
        size = static_cast<unsigned long>(m_size);
        data = static_cast<unsigned char*>(
            __safe_duplicate(m_size > 0 ? m_data : reinterpret_cast<const uint8_t*>(""),
                             static_cast<int>(m_size), __FILE__, __LINE__));
        return resultCode();
    }
    resultCode dbSaveObject(int, sConfigObjectHeader, const void* data,
                            unsigned long size) override {
        saved.assign(static_cast<const char*>(data), size);
        return resultCode();
    }
    resultCode dbSaveObjectExact(int type, sConfigObjectHeader header, const void* data,
                                 unsigned long size) override {
        return dbSaveObject(type, header, data, size);
    }
    resultCode dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                              unsigned long size) override {
        return dbSaveObject(type, header, data, size);
    }
    resultCode dbDeleteObject(int, const WCHAR*) override { return resultCode(rcNotImplemented); }
    resultCode dbCloneObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbRenameObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    int IsFileStore() override { return 0; }
    int IsNetStore() override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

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
