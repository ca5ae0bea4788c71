/*
 * Keeps one cache per configuration object type in front of the db* calls and tells registered
 * sinks about changes. A read loads the type's index on first need, then the object's bytes, and
 * answers from the cache. A write checks its arguments, makes sure the index is loaded and hands
 * over to a db* call; its own body touches neither cache nor sinks, which are updated through
 * ObjectAdded, ObjectModified, ObjectDeleted and ObjectRenamed. The store's lock is often taken
 * again by a nested call, as when LoadObject calls GetObjectA, so it has to be re-entrant on one
 * thread.
 */
#include "kolvane/ConfigStore.h"

#include <cstring>

#include "KolvaneStrings.h"
#include "fields/SCache.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/UnicodeCharTypes.h"

IMPLEMENT_DYNAMIC(CConfigAdviseSink, CObject)
IMPLEMENT_DYNAMIC(CConfigStore, CLockableObject)

namespace {

// Indexed directly by type number, so the order of the entries has to follow the numbering of the
// types.
constexpr UINT kTypeNameIds[kConfigStoreTypeCount] = {
    IDS_CONFIG_TYPE_0,  IDS_CONFIG_TYPE_1,  IDS_CONFIG_TYPE_2,  IDS_CONFIG_TYPE_3,
    IDS_CONFIG_TYPE_4,  IDS_CONFIG_TYPE_5,  IDS_CONFIG_TYPE_6,  IDS_CONFIG_TYPE_7,
    IDS_CONFIG_TYPE_8,  IDS_CONFIG_TYPE_9,  IDS_CONFIG_TYPE_10, IDS_CONFIG_TYPE_11,
    IDS_CONFIG_TYPE_12, IDS_CONFIG_TYPE_13, IDS_CONFIG_TYPE_14, IDS_CONFIG_TYPE_15,
    IDS_CONFIG_TYPE_16, IDS_CONFIG_TYPE_17, IDS_CONFIG_TYPE_18, IDS_CONFIG_TYPE_19,
    IDS_CONFIG_TYPE_20, IDS_CONFIG_TYPE_21, IDS_CONFIG_TYPE_22, IDS_CONFIG_TYPE_23,
    IDS_CONFIG_TYPE_24, IDS_CONFIG_TYPE_25, IDS_CONFIG_TYPE_26, IDS_CONFIG_TYPE_27,
    IDS_CONFIG_TYPE_28,
};

constexpr int kStreamStep = 4096;

// The type is used as an index into kTypeNameIds and m_caches, so this check has to come before
// either is touched.
bool ValidType(int type) {
    return type >= 0 && type < kConfigStoreTypeCount;
}

bool ValidName(const WCHAR* name) {
    return name != nullptr && name[0] != 0;
}

} // namespace

// A macro rather than a function, so that __func__ and __LINE__ name the method that was called
// wrongly. The two checks below contain a return, so they fit only methods that return a
// resultCode.
#define CALLER_ERROR(text) resultCode::MakeBugCheck(__func__, __FILE__, __LINE__, text)
// Caller errors give the bug-check result and change nothing.
#define CHECK_TYPE(type)                                                                           \
    if (!ValidType(type))                                                                          \
        return CALLER_ERROR(u"type out of range");
// Used after the lock is taken; returning from here releases it through the lock object's
// destructor.
#define CHECK_NAME(name)                                                                           \
    if (!ValidName(name))                                                                          \
        return CALLER_ERROR(u"empty name");

unsigned GetConfigObjectTypeResID(int type) {
    return ValidType(type) ? kTypeNameIds[type] : IDS_CONFIG_TYPE_UNKNOWN;
}

// Clears the whole header first, so the units after the name are zero. A name longer than
// kConfigObjectNameUnits is cut there, and a null name leaves an empty one, which CHECK_NAME later
// refuses.
void InitConfigObjectHeader(sConfigObjectHeader& header, const WCHAR* name) {
    std::memset(&header, 0, sizeof header);
    for (int i = 0; name != nullptr && i < kConfigObjectNameUnits && name[i] != 0; ++i)
        header.name[i] = name[i];
}

// Compares without regard to case and looks at no more than kConfigObjectNameUnits units, so a
// name that fills its array needs no terminating zero. Neither pointer may be null.
bool ConfigNamesEqual(const WCHAR* a, const WCHAR* b) {
    for (int i = 0; i < kConfigObjectNameUnits; ++i) {
        if (CUnicodeCharTypes::MakeUpper(a[i]) != CUnicodeCharTypes::MakeUpper(b[i]))
            return false;
        // Both units are equal at this point up to case, so a zero in one means that both names
        // end here.
        if (a[i] == 0)
            return true;
    }
    // The names agree over the full length; whatever a longer string holds beyond that is not
    // compared.
    return true;
}

// Advise sinks

CConfigAdviseSink::~CConfigAdviseSink() {
    // Takes the sink off the store's list while the object still exists. A round of notifications
    // already under way sees the registration marked as removed and skips it.
    RevokeIfRegistered();
}

void CConfigAdviseSink::Register(CConfigStore* store) {
    // The store this sink was registered with would otherwise keep calling it.
    RevokeIfRegistered();
    m_store = store;
    if (store != nullptr)
        store->AddAdviseSink(this);
}

// Clears m_store before calling the store, so the sink already counts as unregistered during the
// removal, and a second Revoke does nothing.
void CConfigAdviseSink::Revoke() {
    CConfigStore* store = m_store;
    m_store = nullptr;
    if (store != nullptr)
        store->RemoveAdviseSink(this);
}

void CConfigAdviseSink::RevokeIfRegistered() {
    if (m_store != nullptr)
        Revoke();
}

// The store

// A registration outlives its removal while a round of notifications holds it, so the
// round can tell that a sink was removed (and perhaps destroyed) before its turn.
struct CConfigStore::Registration {
    // Not owned: the store never deletes a sink. The pointer may dangle once removed is set, so
    // removed has to be tested before the sink is used.
    CConfigAdviseSink* sink;
    bool removed = false;
};

// Creates a cache for every type up front, so m_caches[type] needs no null test once the type has
// passed ValidType. The destructor deletes them.
CConfigStore::CConfigStore() {
    for (int type = 0; type < kConfigStoreTypeCount; ++type) {
        m_caches[type] = new CSCache;
        m_caches[type]->SetType(type);
    }
}

CConfigStore::~CConfigStore() {
    // Sinks that were not revoked first must not call into a store that is gone.
    for (const auto& registration : m_sinks) {
        // A sink can also be added through AddAdviseSink without Register, and its m_store may
        // then be null or name another store. Only a link that leads back here is cleared.
        if (!registration->removed && registration->sink->m_store == this)
            registration->sink->m_store = nullptr;
        // A round of notifications keeps its own references to the registrations, so the mark is
        // still seen after m_sinks is gone.
        registration->removed = true;
    }
    for (CSCache* cache : m_caches)
        delete cache;
}

// Does not look for duplicates: a sink added twice has two registrations and is called twice per
// change. A null sink is ignored.
void CConfigStore::AddAdviseSink(CConfigAdviseSink* sink) {
    CLockableObjectLock lock(this);
    if (sink == nullptr)
        return;
    auto registration = std::make_shared<Registration>();
    registration->sink = sink;
    m_sinks.push_back(registration);
}

// Takes away one registration, the latest for that sink. With A, B, A in the list, removing A
// leaves A, B. An unknown sink changes nothing.
void CConfigStore::RemoveAdviseSink(CConfigAdviseSink* sink) {
    CLockableObjectLock lock(this);
    for (auto it = m_sinks.end(); it != m_sinks.begin();) {
        --it;
        if ((*it)->sink == sink) {
            (*it)->removed = true;
            // The mark is set before the erase, because the iterator is no longer valid
            // afterwards. Returning at once also keeps the loop from using it again.
            m_sinks.erase(it);
            return;
        }
    }
}

// Every registration present when the round starts is called once, in order, unless it
// is removed before its turn; one added during the round waits for the next change.
template <class Call> void CConfigStore::NotifySinks(Call call) {
    // Copying the shared pointers lets a sink add or remove registrations during its call without
    // disturbing this loop. If A's call removes B from A, B, C, the round still holds B's
    // registration, finds it marked and goes on to C.
    std::vector<std::shared_ptr<Registration>> round = m_sinks;
    for (const auto& registration : round) {
        if (!registration->removed)
            call(registration->sink);
    }
}

// The cache is brought up to date before the sinks are told, so a sink that reads the object back
// does not get the cache's earlier state. The sinks run with the store's lock held, so a slow one
// holds up other threads that need the store. The three methods below work the same way.
void CConfigStore::ObjectModified(int type, sConfigObjectHeader* header) {
    CLockableObjectLock lock(this);
    // Bad arguments are dropped silently, since these methods have no result to report them with.
    if (!ValidType(type) || header == nullptr)
        return;
    m_caches[type]->ObjectModified(header);
    NotifySinks([&](CConfigAdviseSink* sink) { sink->OnObjectModified(type, header); });
}

void CConfigStore::ObjectAdded(int type, sConfigObjectHeader* header) {
    CLockableObjectLock lock(this);
    if (!ValidType(type) || header == nullptr)
        return;
    m_caches[type]->ObjectAdded(header);
    NotifySinks([&](CConfigAdviseSink* sink) { sink->OnObjectAdded(type, header); });
}

void CConfigStore::ObjectDeleted(int type, const WCHAR* name) {
    CLockableObjectLock lock(this);
    if (!ValidType(type) || name == nullptr)
        return;
    m_caches[type]->ObjectDeleted(name);
    NotifySinks([&](CConfigAdviseSink* sink) { sink->OnObjectDeleted(type, name); });
}

void CConfigStore::ObjectRenamed(int type, const WCHAR* oldName, const WCHAR* newName) {
    CLockableObjectLock lock(this);
    if (!ValidType(type) || oldName == nullptr || newName == nullptr)
        return;
    m_caches[type]->ObjectRenamed(oldName, newName);
    NotifySinks([&](CConfigAdviseSink* sink) { sink->OnObjectRenamed(type, oldName, newName); });
}

// Builds the error from the type's display name, given as a resource id, and the object's name.
resultCode CConfigStore::NotFound(int type, const WCHAR* name) const {
    return resultCode(rcObjectNotFound, resultCode::ResID(GetConfigObjectTypeResID(type)), name);
}

// Loads the index of a type unless the cache already has it. The type is not checked here, so
// callers run CHECK_TYPE or ValidType first, and they hold the lock.
resultCode CConfigStore::VerifyIndexLoaded(int type) {
    CSCache* cache = m_caches[type];
    if (cache->IsIndexLoaded())
        return resultCode();
    unsigned long size = 0;
    unsigned char* data = nullptr;
    resultCode result = dbLoadIndex(type, size, data);
    if (result.Failed()) {
        // A failed load may still have left a buffer in data. After a success the buffer goes to
        // the cache instead and must not be freed here.
        safe_free(data);
        return result;
    }
    cache->SetIndex(size, data);
    return resultCode();
}

// The counterpart of VerifyIndexLoaded for a single object's bytes. Callers first make sure that
// the index is loaded and lists the name, so an unknown name does not reach dbLoadObject.
resultCode CConfigStore::VerifyObjectLoaded(int type, const WCHAR* name) {
    CSCache* cache = m_caches[type];
    if (cache->IsObjectLoaded(name))
        return resultCode();
    unsigned long size = 0;
    unsigned char* data = nullptr;
    resultCode result = dbLoadObject(type, name, size, data);
    if (result.Failed()) {
        safe_free(data);
        return result;
    }
    cache->SetObjectData(name, size, data);
    return resultCode();
}

resultCode CConfigStore::GetObjectA(int type, const WCHAR* name, sConfigObjectHeader& header,
                                    CStream& stream) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    // The index alone decides whether the object exists, so a missing one gives rcObjectNotFound
    // without an attempt to load it.
    if (!m_caches[type]->FindHeader(name))
        return NotFound(type, name);
    result = VerifyObjectLoaded(type, name);
    if (result.Failed())
        return result;
    return m_caches[type]->GetObject(name, header, stream);
}

resultCode CConfigStore::GetObjectA(int type, const WCHAR* name, sConfigObjectHeader& header,
                                    unsigned long& size, unsigned char*& data) {
    CLockableObjectLock lock(this);
    // Cleared before the checks, so the caller sees no bytes and a null pointer after a failure in
    // the steps that follow.
    size = 0;
    data = nullptr;
    CHECK_TYPE(type)
    CHECK_NAME(name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    if (!m_caches[type]->FindHeader(name))
        return NotFound(type, name);
    result = VerifyObjectLoaded(type, name);
    if (result.Failed())
        return result;
    return m_caches[type]->GetObject(name, header, size, data);
}

// The size and pointer describe the stream's whole buffer, whatever its current position, so the
// caller does not need to rewind it.
resultCode CConfigStore::SaveObject(int type, sConfigObjectHeader header, CMemoryStream& stream) {
    return SaveObject(type, header, stream.GetSize(), stream.GetMemoryBufferPointer());
}

resultCode CConfigStore::SaveObject(int type, sConfigObjectHeader header, unsigned long size,
                                    const void* data) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    // Whether the object exists is not tested here; that is left to dbSaveObject. Note that the
    // db* calls take the data before the size, the reverse of this method's own order.
    return dbSaveObject(type, header, data, size);
}

resultCode CConfigStore::SaveObjectExact(int type, sConfigObjectHeader header, unsigned long size,
                                         const void* data) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    return dbSaveObjectExact(type, header, data, size);
}

resultCode CConfigStore::CreateObject(int type, sConfigObjectHeader header, CMemoryStream& stream) {
    return CreateObject(type, header, stream.GetSize(), stream.GetMemoryBufferPointer());
}

resultCode CConfigStore::CreateObject(int type, sConfigObjectHeader header, unsigned long size,
                                      const void* data) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    return dbCreateObject(type, header, data, size);
}

resultCode CConfigStore::DeleteObject(int type, const WCHAR* name) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(name)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    // Deleting tests the name against the index itself, while CloneObject and RenameObject leave a
    // missing source to their db* call.
    if (!m_caches[type]->FindHeader(name))
        return NotFound(type, name);
    return dbDeleteObject(type, name);
}

resultCode CConfigStore::CloneObject(int type, const WCHAR* sourceName, const WCHAR* newName) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(sourceName)
    CHECK_NAME(newName)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    return dbCloneObject(type, sourceName, newName);
}

resultCode CConfigStore::RenameObject(int type, const WCHAR* oldName, const WCHAR* newName) {
    CLockableObjectLock lock(this);
    CHECK_TYPE(type)
    CHECK_NAME(oldName)
    CHECK_NAME(newName)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    return dbRenameObject(type, oldName, newName);
}

// Has no way to report an error: an invalid type, an empty name and an index that fails to load
// all give 0, the same as a missing object.
int CConfigStore::ObjectExists(int type, const WCHAR* name) {
    CLockableObjectLock lock(this);
    if (!ValidType(type) || !ValidName(name))
        return 0;
    if (VerifyIndexLoaded(type).Failed())
        return 0;
    return m_caches[type]->FindHeader(name);
}

resultCode CConfigStore::GetObjectHeaders(int type, CArray<sConfigObjectHeader>& headers) {
    CLockableObjectLock lock(this);
    // Emptied first, so a failure leaves the caller with an empty list and not with old headers.
    headers.RemoveAll();
    CHECK_TYPE(type)
    resultCode result = VerifyIndexLoaded(type);
    if (result.Failed())
        return result;
    CArray<sConfigObjectHeader> cached;
    m_caches[type]->GetHeaders(cached);
    headers.Append(cached);
    return resultCode();
}

// Fetches the object's bytes through GetObjectA, which also does the argument checks, and then
// parses them as a list of strings. Bytes that cannot be parsed give rcObjectCorrupt with the
// object's type and name.
resultCode CConfigStore::LoadObject(int type, const WCHAR* name,
                                    CArray<StringW, const WCHAR*>& strings) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    sConfigObjectHeader header;
    resultCode result = GetObjectA(type, name, header, stream);
    if (result.Failed())
        return result;
    try {
        // The stream has just been filled, so reading has to be set back to its start.
        stream.SeekToPos(0);
        stream.Read(strings);
    } catch (CException* e) {
        // The details are taken out of the exception before it is deleted. They then go into a
        // second result that also says which object was corrupt.
        resultCode corrupt = resultCode::FromException(rcObjectCorrupt, e);
        e->Delete();
        return resultCode(rcObjectCorrupt, resultCode::ResID(GetConfigObjectTypeResID(type)), name,
                          corrupt.GetExtraData());
    }
    return resultCode();
}

// Common end of the overloads that take strings or a property store: builds a header that holds
// just the name and passes the stream on to be created or saved. A null or empty name is caught
// there by CHECK_NAME.
resultCode CConfigStore::WriteAndStore(int type, const WCHAR* name, CMemoryStream& stream,
                                       bool create) {
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, name);
    return create ? CreateObject(type, header, stream) : SaveObject(type, header, stream);
}

resultCode CConfigStore::CreateObject(int type, const WCHAR* name,
                                      const CArray<StringW, const WCHAR*>& strings) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    stream.Write(strings);
    return WriteAndStore(type, name, stream, true);
}

resultCode CConfigStore::SaveObject(int type, const WCHAR* name,
                                    const CArray<StringW, const WCHAR*>& strings) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    stream.Write(strings);
    return WriteAndStore(type, name, stream, false);
}

// Works like the overload for strings, but lets the property store parse the bytes.
resultCode CConfigStore::LoadObject(int type, const WCHAR* name, CPropertyStore& store) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    sConfigObjectHeader header;
    resultCode result = GetObjectA(type, name, header, stream);
    if (result.Failed())
        return result;
    try {
        stream.SeekToPos(0);
        store.ReadStream(stream);
    } catch (CException* e) {
        resultCode corrupt = resultCode::FromException(rcObjectCorrupt, e);
        e->Delete();
        return resultCode(rcObjectCorrupt, resultCode::ResID(GetConfigObjectTypeResID(type)), name,
                          corrupt.GetExtraData());
    }
    return resultCode();
}

resultCode CConfigStore::CreateObject(int type, const WCHAR* name, CPropertyStore& store) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    store.WriteStream(stream);
    return WriteAndStore(type, name, stream, true);
}

resultCode CConfigStore::SaveObject(int type, const WCHAR* name, CPropertyStore& store) {
    CLockableObjectLock lock(this);
    CMemoryStream stream(kStreamStep, kStreamStep);
    store.WriteStream(stream);
    return WriteAndStore(type, name, stream, false);
}
