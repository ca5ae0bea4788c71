#pragma once

// The configuration store: named, typed configuration objects (a 96-byte header and an
// opaque byte string) behind one lock, with a cache of headers and data for each of the
// 29 types and change notifications to registered advise sinks. A concrete store supplies
// the lock and the storage operations; the file store keeps objects in per-type files.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/Locks.h"
#include "tavrel/StringW.h"

class CMemoryStream;
class CPropertyStore;
class CSCache;
class CStream;
class CConfigStore;

// Stored byte for byte in the index slots of the per-type files: its layout is a file
// format.
struct sConfigObjectHeader {
    WCHAR name[32];  // at most 31 units used, zero-terminated
    GUID classId;    // the writer's; never read by the store
    DWORD userData1; // the writer's
    DWORD userData2; // the writer's
    DWORD revision;  // kept by the database file
    DWORD reserved;  // written 0
};
static_assert(sizeof(sConfigObjectHeader) == 96, "the header is a file format");

inline constexpr int kConfigObjectHeaderSize = 96;
inline constexpr int kConfigObjectNameUnits = 31;
// The store serves types 0 to 28; the database beneath it has room for 256.
inline constexpr int kConfigStoreTypeCount = 29;

// The string-table id of the type's display name; 5126 for any type outside 0 to 28.
KOLVANE_API unsigned GetConfigObjectTypeResID(int type);

// A zeroed header holding the first 31 units of the name.
KOLVANE_API void InitConfigObjectHeader(sConfigObjectHeader& header, const WCHAR* name);

// Compares names as the database file does: over at most their first 31 units, equal
// lengths and units equal after upper-casing each one.
KOLVANE_API bool ConfigNamesEqual(const WCHAR* a, const WCHAR* b);

// The receiver of a store's change notifications; host programs derive from it.
class KOLVANE_API CConfigAdviseSink : public CObject {
    DECLARE_DYNAMIC(CConfigAdviseSink)
public:
    CConfigAdviseSink() = default;
    ~CConfigAdviseSink() override;
    CConfigAdviseSink(const CConfigAdviseSink&) = delete;
    CConfigAdviseSink& operator=(const CConfigAdviseSink&) = delete;

    // A sink registered elsewhere is revoked there first.
    void Register(CConfigStore* store);
    void Revoke();
    void RevokeIfRegistered();
    CConfigStore* GetStore() const { return m_store; }

    virtual void OnObjectModified(int type, sConfigObjectHeader* header) = 0;
    virtual void OnObjectAdded(int type, sConfigObjectHeader* header) = 0;
    virtual void OnObjectDeleted(int type, const WCHAR* name) = 0;
    virtual void OnObjectRenamed(int type, const WCHAR* oldName, const WCHAR* newName) = 0;

private:
    friend class CConfigStore;
    CConfigStore* m_store = nullptr;
};

// Holds a lockable object's lock for its own lifetime.
class KOLVANE_API CLockableObjectLock {
public:
    explicit CLockableObjectLock(CLockableObject* object) : m_object(object) {
        m_object->EnterLock();
    }
    ~CLockableObjectLock() {
        if (m_object != nullptr)
            m_object->LeaveLock();
        m_object = nullptr;
    }
    CLockableObjectLock(const CLockableObjectLock&) = delete;
    CLockableObjectLock& operator=(const CLockableObjectLock&) = delete;

private:
    CLockableObject* m_object;
};

class KOLVANE_API CConfigStore : public CLockableObject {
    DECLARE_DYNAMIC(CConfigStore)
public:
    CConfigStore();
    ~CConfigStore() override;
    CConfigStore(const CConfigStore&) = delete;
    CConfigStore& operator=(const CConfigStore&) = delete;

    // A sink added twice is called twice; removal takes the latest registration.
    void AddAdviseSink(CConfigAdviseSink* sink);
    void RemoveAdviseSink(CConfigAdviseSink* sink);

    // Called by the storage after each change: the type's cache first, then every sink.
    void ObjectModified(int type, sConfigObjectHeader* header);
    void ObjectAdded(int type, sConfigObjectHeader* header);
    void ObjectDeleted(int type, const WCHAR* name);
    void ObjectRenamed(int type, const WCHAR* oldName, const WCHAR* newName);

    resultCode GetObjectA(int type, const WCHAR* name, sConfigObjectHeader& header,
                          CStream& stream);
    resultCode GetObjectA(int type, const WCHAR* name, sConfigObjectHeader& header,
                          unsigned long& size, unsigned char*& data);
    resultCode SaveObject(int type, sConfigObjectHeader header, CMemoryStream& stream);
    resultCode SaveObject(int type, sConfigObjectHeader header, unsigned long size,
                          const void* data);
    resultCode SaveObjectExact(int type, sConfigObjectHeader header, unsigned long size,
                               const void* data);
    resultCode CreateObject(int type, sConfigObjectHeader header, CMemoryStream& stream);
    resultCode CreateObject(int type, sConfigObjectHeader header, unsigned long size,
                            const void* data);
    resultCode DeleteObject(int type, const WCHAR* name);
    resultCode CloneObject(int type, const WCHAR* sourceName, const WCHAR* newName);
    resultCode RenameObject(int type, const WCHAR* oldName, const WCHAR* newName);
    int ObjectExists(int type, const WCHAR* name);
    resultCode GetObjectHeaders(int type, CArray<sConfigObjectHeader>& headers);

    resultCode LoadObject(int type, const WCHAR* name, CArray<StringW, const WCHAR*>& strings);
    resultCode CreateObject(int type, const WCHAR* name,
                            const CArray<StringW, const WCHAR*>& strings);
    resultCode SaveObject(int type, const WCHAR* name,
                          const CArray<StringW, const WCHAR*>& strings);
    resultCode LoadObject(int type, const WCHAR* name, CPropertyStore& store);
    resultCode CreateObject(int type, const WCHAR* name, CPropertyStore& store);
    resultCode SaveObject(int type, const WCHAR* name, CPropertyStore& store);

    // The storage operations, called with the lock held.
    virtual resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) = 0;
    virtual resultCode dbLoadObject(int type, const WCHAR* name, unsigned long& size,
                                    unsigned char*& data) = 0;
    virtual resultCode dbSaveObject(int type, sConfigObjectHeader header, const void* data,
                                    unsigned long size) = 0;
    virtual resultCode dbSaveObjectExact(int type, sConfigObjectHeader header, const void* data,
                                         unsigned long size) = 0;
    virtual resultCode dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                                      unsigned long size) = 0;
    virtual resultCode dbDeleteObject(int type, const WCHAR* name) = 0;
    virtual resultCode dbCloneObject(int type, const WCHAR* sourceName, const WCHAR* newName) = 0;
    virtual resultCode dbRenameObject(int type, const WCHAR* oldName, const WCHAR* newName) = 0;
    virtual int IsFileStore() = 0;
    virtual int IsNetStore() = 0;

private:
    struct Registration;
    template <class Call> void NotifySinks(Call call);
    resultCode VerifyIndexLoaded(int type);
    resultCode VerifyObjectLoaded(int type, const WCHAR* name);
    resultCode NotFound(int type, const WCHAR* name) const;
    resultCode WriteAndStore(int type, const WCHAR* name, CMemoryStream& stream, bool create);

    std::vector<std::shared_ptr<Registration>> m_sinks;
    CSCache* m_caches[kConfigStoreTypeCount];
};
