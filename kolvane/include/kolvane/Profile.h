#pragma once

// CProfile: named groups of settings (property stores under short 8-bit names) kept as
// one configuration object of a type its owner chooses. Every operation but copying holds
// the profile's own lock, so a host's threads may share one profile; the store is called
// with the lock held.
//
// Object data (version 256): u32 version, i32 count, then per group its name as a stream
// string and the property store's record.
//
// The modified flag is cleared by construction, CreateEmpty and every successful Load,
// Save and Create, and set by SavePropertyStore, DeletePropertyStore, assignment and every
// Load until it succeeds.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CMemoryStream;

class KOLVANE_API CProfile : public CCriticalObject {
    DECLARE_DYNAMIC(CProfile)
public:
    // Empty, unnamed, not modified; the type is -1 until CreateEmpty, SetName or Load.
    CProfile();
    // Copies of the source's groups under an empty name, not modified, type -1. The source
    // is read without its lock.
    CProfile(const CProfile& other);
    // Empties this profile (name cleared, modified), then copies the source's groups; the
    // type stays. Assigning a profile to itself changes nothing.
    CProfile& operator=(const CProfile& other);
    ~CProfile() override;

    StringW GetName();
    // The modified flag stays.
    void SetName(const WCHAR* name, int type);
    void CreateEmpty(const WCHAR* name, int type);

    // Group names compare without regard to case; the latest of duplicate names wins.
    int GetPropertyStoreCount();
    // Appends the names in order.
    void GetPropertyStoreNames(CArray<StringA, const char*>& names);
    int PropertyStoreExists(const char* name);
    // A copy, or an empty store when there is no such group.
    CPropertyStore GetPropertyStore(const char* name);
    void SavePropertyStore(const char* name, const CPropertyStore& store);
    void DeletePropertyStore(const char* name);
    int IsModified();

    // A failed load leaves the profile empty and modified: the store's own result, or
    // code 6 for data that cannot be read.
    resultCode Load(CConfigStore* store, int type, const WCHAR* name);
    resultCode Save(CConfigStore* store);
    resultCode Create(CConfigStore* store);

private:
    struct Entry {
        StringA name;
        std::unique_ptr<CPropertyStore> store;
    };

    // Groups and name gone, modified.
    void Empty();
    // The latest entry of that name, or -1.
    int Find(const char* name) const;
    void CopyEntriesFrom(const CProfile& other);
    resultCode WriteData(sConfigObjectHeader& header, CMemoryStream& stream);
    resultCode Store(CConfigStore* store, bool create);

    std::vector<Entry> m_entries;
    StringW m_name;
    int m_type;
    int m_modified;
};
