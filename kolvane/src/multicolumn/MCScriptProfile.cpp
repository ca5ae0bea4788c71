/*
 * Keeps a named layout in the configuration store as a versioned stream. Save and Create share one
 * path: version and layout are written to memory, then handed to the store under a header made
 * from the name. Load goes the other way and ends by validating the layout, whose result it
 * returns. MFC exceptions from the streaming become result codes, so callers have a code to check.
 */
#include "kolvane/MCScriptProfile.h"

#include "kolvane/ConfigStore.h"
#include "kolvane/FontReplaceSink.h"
#include "tavrel/WJPropertySheet.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

IMPLEMENT_DYNAMIC(CMCScriptProfile, CObject)

namespace {

constexpr DWORD kVersion = 256;
constexpr int kLoadStep = 4 * 1024;
constexpr int kSaveStep = 32 * 1024;

} // namespace

CMCScriptProfile::CMCScriptProfile() = default;

CMCScriptProfile::~CMCScriptProfile() = default;

void CMCScriptProfile::InitNewProfile(const WCHAR* name) {
    m_name = name != nullptr ? name : u"";
    m_layout.CreateDefault();
}

resultCode CMCScriptProfile::Load(CConfigStore* store, const WCHAR* name, CFontReplaceSink* fonts) {
    if (store == nullptr)
        return resultCode::MakeBugCheck("CMCScriptProfile::Load", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kLoadStep, kLoadStep);
    sConfigObjectHeader header;
    resultCode result = store->GetObjectA(kMCScriptProfileObjectType, name, header, stream);
    if (result.Failed())
        return result;
    m_name = name;
    try {
        // Reading starts at the beginning, wherever the store left the position.
        stream.SeekToPos(0);
        DWORD version = 0;
        stream.read_DWORD(version);
        // Any version but 256 throws; the handler below turns that into rcObjectCorrupt.
        if (version != kVersion)
            ThrowInvalidVersionException("CMCScriptProfile", version, kVersion);
        m_layout.ReadStream(stream);
    } catch (CException* e) {
        const resultCode cause = resultCode::FromException(rcObjectCorrupt, e);
        // The cause is copied out first, because Delete frees the exception.
        e->Delete();
        return resultCode(rcObjectCorrupt,
                          resultCode::ResID(GetConfigObjectTypeResID(kMCScriptProfileObjectType)),
                          name, cause.GetExtraData());
    }
    return m_layout.ValidateData(fonts, nullptr);
}

void CMCScriptProfile::WriteStream(CStream& stream) {
    stream.write_DWORD(kVersion);
    m_layout.WriteStream(stream);
}

resultCode CMCScriptProfile::Store(CConfigStore* store, bool create) {
    if (store == nullptr)
        return resultCode::MakeBugCheck("CMCScriptProfile::Store", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kSaveStep, kSaveStep);
    try {
        // Writing to memory first means that a failure here returns before the store is touched.
        WriteStream(stream);
    } catch (CException* e) {
        const resultCode result = resultCode::FromException(rcUnexpectedIOError, e);
        e->Delete();
        return result;
    }
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, m_name);
    return create ? store->CreateObject(kMCScriptProfileObjectType, header, stream)
                  : store->SaveObject(kMCScriptProfileObjectType, header, stream);
}

resultCode CMCScriptProfile::Save(CConfigStore* store) {
    return Store(store, false);
}

resultCode CMCScriptProfile::Create(CConfigStore* store) {
    return Store(store, true);
}

void CMCScriptProfile::AddPropertyPages(CWJPropertySheet& sheet) {
    m_layout.AddPropertyPages(sheet, nullptr, 1, nullptr, 0);
}
