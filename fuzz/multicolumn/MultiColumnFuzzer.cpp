// Arbitrary bytes as a multi-column script (the current record and the older container's),
// as a multi-column layout record and as the stored data of a multi-column script profile.
// A script or layout that reads is written, read back and written again: both writes must
// be the same bytes. A script that reads is also copied and answers its base direction.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"

namespace {

// A store that holds one multi-column script profile, "Fuzz", whose data is the input.
class OneProfileStore : public CConfigStore {
public:
    OneProfileStore(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
        InitConfigObjectHeader(m_header, u"Fuzz");
    }
    void EnterLock() override {}
    void LeaveLock() override {}
    resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) override {
        size = 0;
        data = nullptr;
        if (type != kMCScriptProfileObjectType)
            return resultCode();
        size = sizeof m_header;
        data = static_cast<unsigned char*>(
            __safe_duplicate(&m_header, static_cast<int>(size), __FILE__, __LINE__));
        return resultCode();
    }
    resultCode dbLoadObject(int, const WCHAR*, unsigned long& size, unsigned char*& data) override {
        size = static_cast<unsigned long>(m_size);
        data = static_cast<unsigned char*>(
            __safe_duplicate(m_data, static_cast<int>(m_size), __FILE__, __LINE__));
        return resultCode();
    }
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
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

void Script(const uint8_t* data, size_t size) {
    CMultiColumnText text(nullptr);
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    text.WriteStream(first);
    CMultiColumnText again(nullptr);
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    CMemoryStream third(256, 4096);
    copy->WriteStream(third);
    FUZZ_CHECK(SameBytes(first, third));
    for (int column = 0; column < 8; ++column)
        text.GetBaseDirection(column);
    int top = 0;
    for (int i = 0; i < text.GetSectionCount(); ++i) {
        FUZZ_CHECK(text.GetSection(i)->GetSectionNumber() == i);
        FUZZ_CHECK(text.GetSectionTop(i) == top);
        top += text.GetSection(i)->GetEditorHeight();
    }
    FUZZ_CHECK(text.GetTotalHeight() == top);
}

void OlderScript(const uint8_t* data, size_t size) {
    CMultiColumnText text(nullptr);
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStreamVer13(s); }))
        return;
    CMemoryStream written(256, 4096);
    text.WriteStream(written);
    CMultiColumnText again(nullptr);
    FUZZ_CHECK(ReadAll(written.GetMemoryBufferPointer(), written.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
}

void Layout(const uint8_t* data, size_t size) {
    CMCLayout layout;
    if (!ReadAll(data, size, [&](CStream& s) { layout.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    layout.WriteStream(first);
    CMCLayout again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    FUZZ_CHECK(again == layout);
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
}

void Profile(const uint8_t* data, size_t size) {
    OneProfileStore store(data, size);
    CMCScriptProfile profile;
    const resultCode result = profile.Load(&store, u"Fuzz", nullptr);
    FUZZ_CHECK(result.Success() || result.GetCode() == rcObjectCorrupt ||
               result.GetCode() == rcFontNotInstalled);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script(data, size);
    OlderScript(data, size);
    Layout(data, size);
    Profile(data, size);
    return 0;
}
