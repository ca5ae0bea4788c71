/*
 * Keeps named property stores under one profile name and type, and saves or loads them as a single
 * configuration object. Methods such as SavePropertyStore and Load lock the profile and then call
 * Find, Empty or WriteData, which take no lock themselves. Changing the set of stores raises
 * m_modified; CreateEmpty and a successful save, create or load clear it.
 */
#include "kolvane/Profile.h"

#include "platform/Crt.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

IMPLEMENT_DYNAMIC(CProfile, CCriticalObject)

namespace {

constexpr DWORD kProfileVersion = 256;
constexpr int kStreamStep = 4096;
constexpr int kTypeNotSet = -1;

} // namespace

CProfile::CProfile() : m_type(kTypeNotSet), m_modified(FALSE) {}

// Copies only the property stores: the new profile has no name, no type and is not marked as
// modified.
CProfile::CProfile(const CProfile& other)
    : CCriticalObject(), m_type(kTypeNotSet), m_modified(FALSE) {
    CopyEntriesFrom(other);
}

CProfile& CProfile::operator=(const CProfile& other) {
    if (this == &other)
        return *this;
    // Empties first because CopyEntriesFrom appends. This also clears the name and sets
    // m_modified, so an assigned profile counts as modified, while its type stays as it was.
    Empty();
    CopyEntriesFrom(other);
    return *this;
}

CProfile::~CProfile() = default;

void CProfile::CopyEntriesFrom(const CProfile& other) {
    m_entries.reserve(m_entries.size() + other.m_entries.size());
    // Each store is cloned, so later changes to one profile do not reach the other.
    for (const Entry& entry : other.m_entries)
        m_entries.push_back({entry.name, std::make_unique<CPropertyStore>(*entry.store)});
}

// Marks the profile as modified, so callers that want a clean state must reset the flag
// afterwards, as CreateEmpty and Load do. The type is not touched.
void CProfile::Empty() {
    m_entries.clear();
    m_name.Empty();
    m_modified = TRUE;
}

int CProfile::Find(const char* name) const {
    if (name == nullptr)
        name = "";
    // Runs from the end, so if a loaded profile holds two stores of the same name, the later one
    // is found. The index is tested before it is decremented: three entries are visited as 2, 1,
    // 0, and an empty list is never indexed.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (_stricmp(m_entries[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

StringW CProfile::GetName() {
    CCriticalLock lock(this);
    return m_name;
}

void CProfile::SetName(const WCHAR* name, int type) {
    CCriticalLock lock(this);
    m_name = name;
    m_type = type;
}

void CProfile::CreateEmpty(const WCHAR* name, int type) {
    CCriticalLock lock(this);
    Empty();
    m_name = name;
    m_type = type;
    m_modified = FALSE;
}

int CProfile::GetPropertyStoreCount() {
    CCriticalLock lock(this);
    return static_cast<int>(m_entries.size());
}

void CProfile::GetPropertyStoreNames(CArray<StringA, const char*>& names) {
    CCriticalLock lock(this);
    for (const Entry& entry : m_entries)
        names.Add(entry.name);
}

int CProfile::PropertyStoreExists(const char* name) {
    CCriticalLock lock(this);
    return Find(name) >= 0;
}

// Returns a copy made under the lock, so edits reach the profile only through SavePropertyStore.
// An unknown name gives a default-constructed store; PropertyStoreExists tells the two cases
// apart.
CPropertyStore CProfile::GetPropertyStore(const char* name) {
    CCriticalLock lock(this);
    const int index = Find(name);
    if (index < 0)
        return CPropertyStore();
    return *m_entries[static_cast<size_t>(index)].store;
}

// An existing entry keeps the spelling of its name, since the lookup ignores case and only the
// store is overwritten. The modified flag is raised even when the new contents equal the old.
void CProfile::SavePropertyStore(const char* name, const CPropertyStore& store) {
    CCriticalLock lock(this);
    const int index = Find(name);
    if (index >= 0)
        *m_entries[static_cast<size_t>(index)].store = store;
    else
        m_entries.push_back(
            {StringA(name != nullptr ? name : ""), std::make_unique<CPropertyStore>(store)});
    m_modified = TRUE;
}

void CProfile::DeletePropertyStore(const char* name) {
    CCriticalLock lock(this);
    const int index = Find(name);
    if (index < 0)
        return;
    m_entries.erase(m_entries.begin() + index);
    m_modified = TRUE;
}

int CProfile::IsModified() {
    CCriticalLock lock(this);
    return m_modified;
}

// The caller must hold the lock. The order written here is the one Load reads: version, count,
// then a name and a store for each entry. Stream exceptions become a result code, so Store can
// treat them like any other failure.
resultCode CProfile::WriteData(sConfigObjectHeader& header, CMemoryStream& stream) {
    InitConfigObjectHeader(header, m_name);
    try {
        stream.SeekToPos(0);
        stream.write_DWORD(kProfileVersion);
        stream.write_int32(static_cast<LONG>(m_entries.size()));
        for (const Entry& entry : m_entries) {
            stream.Write(static_cast<const char*>(entry.name));
            entry.store->WriteStream(stream);
        }
    } catch (CException* e) {
        resultCode result = resultCode::FromException(rcUnexpectedIOError, e);
        e->Delete();
        return result;
    }
    return resultCode();
}

resultCode CProfile::Store(CConfigStore* store, bool create) {
    CCriticalLock lock(this);
    if (store == nullptr)
        return resultCode::MakeBugCheck("CProfile::Store", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kStreamStep, kStreamStep);
    sConfigObjectHeader header;
    resultCode result = WriteData(header, stream);
    if (result.Failed())
        return result;
    result = create ? store->CreateObject(m_type, header, stream)
                    : store->SaveObject(m_type, header, stream);
    if (result.Failed())
        return result;
    // Cleared only after the configuration store has accepted the object, so changes still count
    // as unsaved after a failure.
    m_modified = FALSE;
    return resultCode();
}

resultCode CProfile::Save(CConfigStore* store) {
    return Store(store, false);
}

resultCode CProfile::Create(CConfigStore* store) {
    return Store(store, true);
}

resultCode CProfile::Load(CConfigStore* store, int type, const WCHAR* name) {
    CCriticalLock lock(this);
    Empty();
    if (store == nullptr)
        return resultCode::MakeBugCheck("CProfile::Load", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kStreamStep, kStreamStep);
    sConfigObjectHeader header;
    resultCode result = store->GetObjectA(type, name, header, stream);
    if (result.Failed())
        return result;
    // Set only once the object has been fetched; after a failed fetch the profile stays empty and
    // unnamed.
    m_name = name;
    m_type = type;
    try {
        stream.SeekToPos(0);
        DWORD version = 0;
        stream.read_DWORD(version);
        if (version != kProfileVersion)
            ThrowInvalidVersionException("CProfile", version, kProfileVersion);
        LONG count = 0;
        stream.read_int32(count);
        // Nothing is set aside for the count: each group must be read before the next.
        for (LONG i = 0; i < count; ++i) {
            Entry entry;
            stream.Read(entry.name);
            entry.store = std::make_unique<CPropertyStore>();
            entry.store->ReadStream(stream);
            m_entries.push_back(std::move(entry));
        }
    } catch (CException* e) {
        resultCode cause = resultCode::FromException(rcObjectCorrupt, e);
        e->Delete();
        // Discards the stores read before the failure, and the name with them, so no half-loaded
        // profile remains. The type stays at the requested one.
        Empty();
        return resultCode(rcObjectCorrupt, resultCode::ResID(GetConfigObjectTypeResID(type)), name,
                          cause.GetExtraData());
    }
    m_modified = FALSE;
    return resultCode();
}
