#pragma once

// The local database of configuration objects: one folder with one block-mapped file per
// type number ("<folder>/<type>.db", types 0 to 255), opened and checked when the database
// is initialised and created when the first object of its type is stored. Callers
// serialise every call.

#include <memory>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"

class CAlertSink;
class CCDBEntry;
class CProgressSink;

inline constexpr int kConfigDatabaseTypeCount = 256;

// Test seam: called between the steps of every change to a per-type file (data written,
// each flush, the halves of a slot's rewrite), so that a test can end the process there
// and see what a kill at that point leaves. Returns the seam before; null (the default)
// calls nothing.
using CONFIG_FILE_STEP_SEAM = void (*)();
KOLVANE_API CONFIG_FILE_STEP_SEAM SetConfigFileStepSeam(CONFIG_FILE_STEP_SEAM seam);

class KOLVANE_API CConfigDatabase : public CObject {
    DECLARE_DYNAMIC(CConfigDatabase)
public:
    CConfigDatabase();
    ~CConfigDatabase() override;
    CConfigDatabase(const CConfigDatabase&) = delete;
    CConfigDatabase& operator=(const CConfigDatabase&) = delete;

    void SetConfigPath(const char* folder) { m_folder = folder; }
    CString GetConfigPath() const { return m_folder; }
    void SetAlertSink(CAlertSink* sink) { m_alertSink = sink; }
    CAlertSink* GetAlertSink() const { return m_alertSink; }

    // Opens and checks every per-type file present, in type order. A file that fails
    // stays closed (its type answers as one without a file and never replaces it) and the
    // other types still open; the result is the first failure, which names its file. With
    // discard set, a damaged file is deleted instead.
    resultCode InitialiseFromFiles(CProgressSink* progress, int discard);

    // Blocks handed out come from __safe_malloc; the caller frees them with safe_free.
    resultCode GetObjectA(int type, const WCHAR* name, unsigned long& size, unsigned char*& data);
    // Points into the file's mapping: valid until the next allocation in that file.
    resultCode GetObjectNoCopy(int type, const WCHAR* name, unsigned long& size,
                               unsigned char*& data);
    resultCode GetObjectHeader(int type, const WCHAR* name, sConfigObjectHeader& header);
    resultCode GetObjectHeaders(int type, unsigned long& size, unsigned char*& data);
    resultCode GetObjectHeaders(int type, CArray<sConfigObjectHeader>& headers);
    resultCode SaveObject(int type, sConfigObjectHeader header, unsigned long size,
                          const void* data, int& inserted);
    // Flat form: the header, then the data.
    resultCode SaveObject(int type, unsigned long size, unsigned char* buffer, int& inserted);
    resultCode SaveObjectExact(int type, sConfigObjectHeader header, unsigned long size,
                               const void* data, int& inserted);
    resultCode CreateObject(int type, sConfigObjectHeader header, const void* data,
                            unsigned long size);
    resultCode CreateObject(int type, unsigned long size, unsigned char* buffer);
    resultCode CreateObjectExact(int type, sConfigObjectHeader header, const void* data,
                                 unsigned long size);
    resultCode DeleteObject(int type, const WCHAR* name);
    resultCode RenameObject(int type, const WCHAR* oldName, const WCHAR* newName);
    resultCode CloneObject(int type, const WCHAR* sourceName, const WCHAR* newName);
    // False for a type outside 0 to 255 or a name that is not stored.
    bool ObjectExists(int type, const WCHAR* name);
    void CommitData();

private:
    CCDBEntry* Entry(int type) const;

    CString m_folder;
    CAlertSink* m_alertSink = nullptr;
    std::unique_ptr<CCDBEntry[]> m_entries;
};
