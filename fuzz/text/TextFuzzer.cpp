// Arbitrary bytes as a simple-text record (of a kind with a small record of its own ahead
// of the simple text's), as a colour-table record, and as the data of a stored colour
// table read with LoadFromConfig. A record that reads is written, read back and written
// again: both writes must be the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/SimpleText.h"
#include "kolvane/TextColourTable.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"

namespace {

// A simple text whose kind writes a u32 and a u16 of its own first.
class FuzzSimpleText : public CSimpleText {
public:
    FuzzSimpleText() = default;
    FuzzSimpleText(const FuzzSimpleText&) = default;

    CSimpleText* CreateSimpleTextCopy() override { return new FuzzSimpleText(*this); }
    int DoCalculateFields(const CFieldStore&, CFieldWriteSink*) override { return 0; }
    // Must read the same fields in the same order and widths as WriteTypeSpecificData writes them,
    // six bytes in all, or the round trip in SimpleText would not match.
    void ReadTypeSpecificData(CStream& stream) override {
        stream.read_DWORD(m_tag);
        stream.read_WORD(m_count);
    }
    void WriteTypeSpecificData(CStream& stream) override {
        stream.write_DWORD(m_tag);
        stream.write_WORD(m_count);
    }
    // This and the overrides below give fixed answers that depend on neither the object nor the
    // input, so they cannot make two copies of a record differ.
    UINT GetSpecificTypeName() override { return 0; }
    GUID GetSpecificClassID() override { return GUID{}; }
    resultCode ExportAssignmentText(CExportFilter*, const CFieldStore&, CProgressSink*) override {
        return resultCode();
    }
    int AllowExportAssignmentToFilter() override { return 0; }
    void PreparePrintLines(int, CUniRender&, int, int) override {}
    int GetPrintLine(int, StringW&) override { return 0; }
    int GetPrintLinesCount() override { return 0; }
    int CalculateFieldsDirect(CFieldStore&) override { return 0; }

private:
    DWORD m_tag = 0;
    WORD m_count = 0;
};

// A store that holds one colour table, "Fuzz", whose data is the input.
class OneObjectStore : public CConfigStore {
public:
    // Keeps the pointer without copying the bytes, so the data must outlive the store. The two
    // user values are markers that ColourTable looks for after a load.
    OneObjectStore(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
        InitConfigObjectHeader(m_header, u"Fuzz");
        m_header.userData1 = 0x0F;
        m_header.userData2 = 0x12345678;
    }
    void EnterLock() override {}
    void LeaveLock() override {}
    // Lists exactly one header for the colour-table type. Any other type gets an empty index that
    // still counts as success.
    resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) override {
        size = 0;
        data = nullptr;
        if (type != CTextColourTable::kConfigType)
            return resultCode();
        size = sizeof m_header;
        // The caller receives a duplicate, so nothing it does to the buffer can alter the store's
        // own header.
        data = static_cast<unsigned char*>(
            __safe_duplicate(&m_header, static_cast<int>(size), __FILE__, __LINE__));
        return resultCode();
    }
    // Ignores type and name: whichever object is asked for, its data is the raw input. The header
    // stays well formed while the contents are arbitrary.
    resultCode dbLoadObject(int, const WCHAR*, unsigned long& size, unsigned char*& data) override {
        size = static_cast<unsigned long>(m_size);
        data = static_cast<unsigned char*>(
            __safe_duplicate(m_data, static_cast<int>(m_size), __FILE__, __LINE__));
        return resultCode();
    }
    // This and the other changing calls below are refused, so the store stays as it was
    // constructed.
    resultCode dbSaveObject(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbSaveObjectExact(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbCreateObject(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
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
    sConfigObjectHeader m_header;
    const uint8_t* m_data;
    size_t m_size;
};

// Runs read over the bytes and returns false if it throws a CException, which is how a malformed
// record is turned down. The exception arrives by pointer and is released with Delete. Other
// exception types pass through and end the run. The size must fit an int, which the entry point
// ensures.
template <class Read> bool ReadAll(const void* data, size_t size, Read read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool SameBytes(const CMemoryStream& a, const CMemoryStream& b) {
    // Sizes are compared first, so memcmp cannot run past the end of the shorter buffer.
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

// An input that does not read is simply dropped. One that reads is not compared with its own first
// write, only the first write with the second; the record just written must read back without an
// exception.
void SimpleText(const uint8_t* data, size_t size) {
    FuzzSimpleText text;
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    text.WriteStream(first);
    FuzzSimpleText again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
    FUZZ_CHECK(text.CalculateChecksum() == again.CalculateChecksum());
    text.GetBaseDirection(0);
}

void CheckColourRoundTrip(const CTextColourTable& table) {
    CMemoryStream first(256, 4096);
    table.SaveToStream(first);
    // A saved table takes 256 bytes whatever was loaded.
    FUZZ_CHECK(first.GetSize() == 256);
    CTextColourTable again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.LoadFromStream(s, 1); }));
    CMemoryStream second(256, 4096);
    again.SaveToStream(second);
    FUZZ_CHECK(SameBytes(first, second));
}

void ColourTable(const uint8_t* data, size_t size) {
    CTextColourTable table;
    if (ReadAll(data, size, [&](CStream& s) { table.LoadFromStream(s, 0); }))
        CheckColourRoundTrip(table);

    OneObjectStore store(data, size);
    CTextColourTable stored;
    // Starts at 0 so that a load that does not finish counts as not loaded and the checks below
    // are skipped.
    int loaded = 0;
    // The name differs in case from the header's, so a successful load also shows that the lookup
    // ignores case.
    fuzz::Guarded([&] { loaded = stored.LoadFromConfig(&store, u"fuzz", 0); });
    if (loaded) {
        FUZZ_CHECK(stored.GetPageSet() == 0x0F);
        // The upper half must be the header's userData2, as the page set above must be its
        // userData1.
        FUZZ_CHECK(stored.GetHeaderWords() >> 32 == 0x12345678);
        CheckColourRoundTrip(stored);
    }
    // Indexes from the input reach the getters.
    if (size >= 4) {
        int index = 0;
        // Copied bytewise because the input need not be aligned for an int. The index may be
        // negative or huge, and the getters run even when the load failed, then on whatever state
        // the table was left in.
        std::memcpy(&index, data, sizeof index);
        stored.GetText(index);
        stored.GetLeadingEdge(index);
        stored.GetTrailingEdge(index);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Larger sizes would not survive the casts to int in ReadAll and in the store.
    if (size > 0x7FFFFFFF)
        return 0;
    SimpleText(data, size);
    ColourTable(data, size);
    return 0;
}
