#pragma once

// A compound file: named streams and a class id in one file. The root storage is always
// transacted: nothing reaches the file until Commit, and closing without a commit leaves
// the file as it was.

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/OleStream.h"

class IStorage;

class TAVREL_API COleFile : public CObject {
    DECLARE_DYNAMIC(COleFile)
public:
    COleFile();
    // Releases the storage; uncommitted changes are discarded.
    ~COleFile() override;

    COleFile(const COleFile&) = delete;
    COleFile& operator=(const COleFile&) = delete;

    // openFlags: the framework's file mode and share flags. FALSE with the failure's
    // HRESULT as the thread's last error.
    BOOL Open(const char* fileName, UINT openFlags);
    // Throws when overwrite is FALSE and the file exists, or when it cannot be created.
    void Create(const char* fileName, BOOL overwrite);
    void Close();
    void Commit();
    BOOL GetClassID(GUID& classId);
    void SetClassID(const GUID& classId);
    // The caller owns and deletes the stream. Each name may be open once at a time.
    COleStream* OpenStream(const WCHAR* name);
    COleStream* CreateStream(const WCHAR* name);

    static BOOL IsOleFile(const char* fileName);
    BOOL IsOpen() const { return m_storage != nullptr; }
    CString GetFilename() const { return m_fileName; }

protected:
    // The transacted storage mode for the framework's open flags.
    static DWORD ParseFlags(UINT openFlags);

private:
    COleStream* Attach(IStream* stream);

    IStorage* m_storage;
    CString m_fileName;
};
