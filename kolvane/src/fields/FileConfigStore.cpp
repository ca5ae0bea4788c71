/*
 * Serves configuration objects from a file database and tells listeners about each change. Loads
 * go straight to m_database. Changes go to the database first, and the matching ObjectAdded,
 * ObjectModified, ObjectDeleted or ObjectRenamed call follows only once the database reports
 * success, so a failed change is never announced. The critical section lives as long as the object
 * and is reached through EnterLock and LeaveLock.
 */
#include "kolvane/FileConfigStore.h"

IMPLEMENT_DYNAMIC(CFileConfigStore, CConfigStore)

CFileConfigStore::CFileConfigStore() {
    InitializeCriticalSection(&m_lock);
}

CFileConfigStore::~CFileConfigStore() {
    DeleteCriticalSection(&m_lock);
}

resultCode CFileConfigStore::Initialise(const char* folder, CAlertSink* alerts,
                                        CProgressSink* progress) {
    // The lock object holds for the whole method. Path and alert sink are set before the load
    // starts, because InitialiseFromFiles receives neither as an argument.
    CLockableObjectLock lock(this);
    m_database.SetConfigPath(folder);
    m_database.SetAlertSink(alerts);
    return m_database.InitialiseFromFiles(progress, 0);
}

void CFileConfigStore::EnterLock() {
    EnterCriticalSection(&m_lock);
}

void CFileConfigStore::LeaveLock() {
    LeaveCriticalSection(&m_lock);
}

resultCode CFileConfigStore::dbLoadIndex(int type, unsigned long& size, unsigned char*& data) {
    return m_database.GetObjectHeaders(type, size, data);
}

resultCode CFileConfigStore::dbLoadObject(int type, const WCHAR* name, unsigned long& size,
                                          unsigned char*& data) {
    return m_database.GetObjectA(type, name, size, data);
}

// The cache and the sinks get the header as the file now holds it (its revision the
// stored one), read back as after a clone.
resultCode CFileConfigStore::SaveAndNotify(int type, sConfigObjectHeader& header, const void* data,
                                           unsigned long size, bool exact) {
    // The database sets this flag during the save. It decides below whether listeners hear of a
    // new object or a changed one, so callers need not know whether the name existed.
    int inserted = 0;
    resultCode result = exact ? m_database.SaveObjectExact(type, header, size, data, inserted)
                              : m_database.SaveObject(type, header, size, data, inserted);
    if (result.Failed())
        return result;
    sConfigObjectHeader stored;
    // The save already stands at this point, so a failed read-back falls back to the caller's
    // header instead of turning the result into a failure.
    if (m_database.GetObjectHeader(type, header.name, stored).Failed())
        stored = header;
    if (inserted)
        ObjectAdded(type, &stored);
    else
        ObjectModified(type, &stored);
    return resultCode();
}

resultCode CFileConfigStore::dbSaveObject(int type, sConfigObjectHeader header, const void* data,
                                          unsigned long size) {
    return SaveAndNotify(type, header, data, size, false);
}

resultCode CFileConfigStore::dbSaveObjectExact(int type, sConfigObjectHeader header,
                                               const void* data, unsigned long size) {
    return SaveAndNotify(type, header, data, size, true);
}

resultCode CFileConfigStore::dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                                            unsigned long size) {
    resultCode result = m_database.CreateObject(type, header, data, size);
    if (result.Failed())
        return result;
    // The file holds the header as given, its name cut to 31 units and its revision 1: no
    // need to read it back.
    header.name[kConfigObjectNameUnits] = 0;
    // The header is a by-value copy, so these edits reach the listeners but not the caller.
    header.revision = 1;
    ObjectAdded(type, &header);
    return resultCode();
}

resultCode CFileConfigStore::dbDeleteObject(int type, const WCHAR* name) {
    resultCode result = m_database.DeleteObject(type, name);
    if (result.Failed())
        return result;
    // Announced after the removal, and by name alone, since no header is left to read.
    ObjectDeleted(type, name);
    return resultCode();
}

resultCode CFileConfigStore::dbCloneObject(int type, const WCHAR* sourceName,
                                           const WCHAR* newName) {
    resultCode result = m_database.CloneObject(type, sourceName, newName);
    if (result.Failed())
        return result;
    // The clone's header is made by the database, so it has to be read back under the new name. If
    // that read fails, the clone still counts as a success and no added notice is sent.
    sConfigObjectHeader stored;
    if (m_database.GetObjectHeader(type, newName, stored).Success())
        ObjectAdded(type, &stored);
    return resultCode();
}

resultCode CFileConfigStore::dbRenameObject(int type, const WCHAR* oldName, const WCHAR* newName) {
    resultCode result = m_database.RenameObject(type, oldName, newName);
    if (result.Failed())
        return result;
    ObjectRenamed(type, oldName, newName);
    return result;
}
