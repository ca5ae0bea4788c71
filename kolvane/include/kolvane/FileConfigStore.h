#pragma once

// The configuration store of one local configuration folder, over a configuration
// database, locked by a critical section of its own.

#include "platform/CriticalSection.h"
#include "kolvane/ConfigDatabase.h"
#include "kolvane/ConfigStore.h"

class CAlertSink;
class CProgressSink;

class KOLVANE_API CFileConfigStore : public CConfigStore {
    DECLARE_DYNAMIC(CFileConfigStore)
public:
    CFileConfigStore();
    ~CFileConfigStore() override;

    // The folder without a trailing separator; either sink may be null. Damaged files are
    // reported and kept.
    resultCode Initialise(const char* folder, CAlertSink* alerts, CProgressSink* progress);
    CConfigDatabase& GetDatabase() { return m_database; }

    void EnterLock() override;
    void LeaveLock() override;
    resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) override;
    resultCode dbLoadObject(int type, const WCHAR* name, unsigned long& size,
                            unsigned char*& data) override;
    resultCode dbSaveObject(int type, sConfigObjectHeader header, const void* data,
                            unsigned long size) override;
    resultCode dbSaveObjectExact(int type, sConfigObjectHeader header, const void* data,
                                 unsigned long size) override;
    resultCode dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                              unsigned long size) override;
    resultCode dbDeleteObject(int type, const WCHAR* name) override;
    resultCode dbCloneObject(int type, const WCHAR* sourceName, const WCHAR* newName) override;
    resultCode dbRenameObject(int type, const WCHAR* oldName, const WCHAR* newName) override;
    int IsFileStore() override { return 1; }
    int IsNetStore() override { return 0; }

private:
    resultCode SaveAndNotify(int type, sConfigObjectHeader& header, const void* data,
                             unsigned long size, bool exact);

    CConfigDatabase m_database;
    CRITICAL_SECTION m_lock;
};
