/*
 * Keeps configuration objects by type and name, with one CCDBEntry per type and a file for each.
 * Most public methods check the type and the name and then forward to that entry, whose resultCode
 * they return. The folder has to be set before InitialiseFromFiles opens the files, and CommitData
 * flushes the entries in turn. Some calls take a flat form, in which a fixed-size header is
 * followed by the object's data.
 */
#include "kolvane/ConfigDatabase.h"

#include <cstring>

#include "platform/Io.h"
#include "fields/CDBEntry.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CConfigDatabase, CObject)

namespace {

bool ValidName(const WCHAR* name) {
    return name != nullptr && name[0] != 0;
}

resultCode CallerError(const char* function, const WCHAR* extra) {
    return resultCode::MakeBugCheck(function, __FILE__, __LINE__, extra);
}

} // namespace

// A type outside the table, an empty name and a flat buffer without its header are the
// caller's mistakes: they give the bug-check result and change nothing.
#define CHECK_TYPE(type)                                                                           \
    if (Entry(type) == nullptr)                                                                    \
        return CallerError(__func__, u"type out of range");
// Returns from the enclosing method, so it has to stand before any work there; methods with output
// parameters clear those first.
#define CHECK_NAME(name)                                                                           \
    if (!ValidName(name))                                                                          \
        return CallerError(__func__, u"empty name");

// The entries are bound at once as well, so that a database used before its
// initialisation answers as one without files instead of following a null owner.
CConfigDatabase::CConfigDatabase() : m_entries(new CCDBEntry[kConfigDatabaseTypeCount]) {
    for (int type = 0; type < kConfigDatabaseTypeCount; ++type)
        m_entries[type].SetOwner(this, type);
}

CConfigDatabase::~CConfigDatabase() = default;

// The one range check for types: -1 and kConfigDatabaseTypeCount both give null. The pointer
// refers into m_entries, so it must not be used after the database is gone.
CCDBEntry* CConfigDatabase::Entry(int type) const {
    if (type < 0 || type >= kConfigDatabaseTypeCount)
        return nullptr;
    return &m_entries[type];
}

// One damaged type does not take the others with it.
resultCode CConfigDatabase::InitialiseFromFiles(CProgressSink* progress, int discard) {
    // Holds the first failure while the loop goes on: if types 2 and 5 fail, the error of 2 is
    // returned and the other types are still opened.
    resultCode first;
    for (int type = 0; type < kConfigDatabaseTypeCount; ++type) {
        m_entries[type].SetOwner(this, type);
        CString path;
        // The folder "cfg" and type 3 give "cfg/3.db".
        path.Format("%s/%d.db", static_cast<const char*>(m_folder), type);
        // Mode 0 asks only whether the file exists. A missing file is skipped and is no error, so
        // an empty folder still gives success.
        if (_access(path, 0) != 0)
            continue;
        resultCode opened = m_entries[type].OpenFile(path, progress, discard);
        if (opened.Failed() && first.Success())
            first = opened;
    }
    return first;
}

resultCode CConfigDatabase::GetObjectA(int type, const WCHAR* name, unsigned long& size,
                                       unsigned char*& data) {
    // Cleared before the checks, so a failed check leaves a null pointer and a zero size. The
    // entry takes data before size, the reverse of this signature.
    size = 0;
    data = nullptr;
    CHECK_TYPE(type)
    CHECK_NAME(name)
    return Entry(type)->GetObject(name, data, size);
}

resultCode CConfigDatabase::GetObjectNoCopy(int type, const WCHAR* name, unsigned long& size,
                                            unsigned char*& data) {
    size = 0;
    data = nullptr;
    CHECK_TYPE(type)
    CHECK_NAME(name)
    return Entry(type)->GetObjectNoCopy(name, data, size);
}

resultCode CConfigDatabase::GetObjectHeader(int type, const WCHAR* name,
                                            sConfigObjectHeader& header) {
    CHECK_TYPE(type)
    CHECK_NAME(name)
    return Entry(type)->GetObjectHeader(name, header);
}

resultCode CConfigDatabase::GetObjectHeaders(int type, unsigned long& size, unsigned char*& data) {
    size = 0;
    data = nullptr;
    CHECK_TYPE(type)
    return Entry(type)->GetObjectHeaders(data, size);
}

resultCode CConfigDatabase::GetObjectHeaders(int type, CArray<sConfigObjectHeader>& headers) {
    unsigned long size = 0;
    unsigned char* data = nullptr;
    resultCode result = GetObjectHeaders(type, size, data);
    if (result.Failed())
        return result;
    // The block is headers laid end to end, so three times the header size gives a count of 3; the
    // division drops an incomplete tail.
    int count = static_cast<int>(size / kConfigObjectHeaderSize);
    headers.SetSize(count);
    for (int i = 0; i < count; ++i)
        std::memcpy(&headers[i], data + i * kConfigObjectHeaderSize, kConfigObjectHeaderSize);
    // The block came from the other overload and is this method's to free; the caller gets only
    // the copies in the array.
    safe_free(data);
    return resultCode();
}

resultCode CConfigDatabase::SaveObject(int type, sConfigObjectHeader header, unsigned long size,
                                       const void* data, int& inserted) {
    inserted = 0;
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    return Entry(type)->SaveObject(header, data, size, inserted);
}

// Splits a flat buffer into header and data. The length check has to come before the subtraction,
// which is unsigned and would wrap to a huge size. A buffer of just the header passes and gives
// data of size 0.
resultCode CConfigDatabase::SaveObject(int type, unsigned long size, unsigned char* buffer,
                                       int& inserted) {
    inserted = 0;
    if (buffer == nullptr || size < static_cast<unsigned long>(kConfigObjectHeaderSize))
        return CallerError(__func__, u"flat buffer without its header");
    sConfigObjectHeader header;
    std::memcpy(&header, buffer, sizeof header);
    return SaveObject(type, header, size - kConfigObjectHeaderSize,
                      buffer + kConfigObjectHeaderSize, inserted);
}

resultCode CConfigDatabase::SaveObjectExact(int type, sConfigObjectHeader header,
                                            unsigned long size, const void* data, int& inserted) {
    inserted = 0;
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    return Entry(type)->SaveObjectExact(header, data, size, inserted);
}

resultCode CConfigDatabase::CreateObject(int type, sConfigObjectHeader header, const void* data,
                                         unsigned long size) {
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    return Entry(type)->CreateObject(header, data, size);
}

// Uses the same flat form as SaveObject. The two CreateObject overloads differ in argument order:
// here the size precedes the buffer, while above the data precedes the size.
resultCode CConfigDatabase::CreateObject(int type, unsigned long size, unsigned char* buffer) {
    if (buffer == nullptr || size < static_cast<unsigned long>(kConfigObjectHeaderSize))
        return CallerError(__func__, u"flat buffer without its header");
    sConfigObjectHeader header;
    std::memcpy(&header, buffer, sizeof header);
    return CreateObject(type, header, buffer + kConfigObjectHeaderSize,
                        size - kConfigObjectHeaderSize);
}

resultCode CConfigDatabase::CreateObjectExact(int type, sConfigObjectHeader header,
                                              const void* data, unsigned long size) {
    CHECK_TYPE(type)
    CHECK_NAME(header.name)
    return Entry(type)->CreateObjectExact(header, data, size);
}

resultCode CConfigDatabase::DeleteObject(int type, const WCHAR* name) {
    CHECK_TYPE(type)
    CHECK_NAME(name)
    return Entry(type)->DeleteObject(name);
}

resultCode CConfigDatabase::RenameObject(int type, const WCHAR* oldName, const WCHAR* newName) {
    CHECK_TYPE(type)
    CHECK_NAME(oldName)
    CHECK_NAME(newName)
    return Entry(type)->RenameObject(oldName, newName);
}

resultCode CConfigDatabase::CloneObject(int type, const WCHAR* sourceName, const WCHAR* newName) {
    CHECK_TYPE(type)
    CHECK_NAME(sourceName)
    CHECK_NAME(newName)
    return Entry(type)->CloneObject(sourceName, newName);
}

// A type out of range answers false here instead of a bug check, since there is no resultCode to
// carry one.
bool CConfigDatabase::ObjectExists(int type, const WCHAR* name) {
    CCDBEntry* entry = Entry(type);
    return entry != nullptr && entry->FindObject(name);
}

void CConfigDatabase::CommitData() {
    for (int type = 0; type < kConfigDatabaseTypeCount; ++type)
        m_entries[type].Flush();
}
