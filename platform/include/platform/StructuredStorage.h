#pragma once

// Structured storage: a compound file's root storage, its streams and a class id, with
// HRESULT results. A root storage is transacted: it reads the whole file into memory when
// opened, every change stays there, and Commit writes the file anew; releasing it without
// a commit leaves the file as it was. Nested storages of a file are kept and written back
// as they were, but cannot be opened.
//
// Files are opened through the layer's file calls (File.h): names are 8-bit names of the
// ANSI code page once converted, drive mappings apply, and the root storage holds its file
// open until it is released, with the share mode it was opened with (no share flag counts
// as STGM_SHARE_DENY_NONE). An open that the sharing rules refuse fails with
// STG_E_SHAREVIOLATION, the storage form of ERROR_SHARING_VIOLATION. Commit writes a new
// file beside the old one and puts it in its place, so a failed commit leaves the old
// file; the storage then holds the new file, with the same share mode.

#include "platform/Types.h"

inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_WRITE = 0x1;
inline constexpr DWORD STGM_READWRITE = 0x2;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x30;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;
inline constexpr DWORD STGM_TRANSACTED = 0x10000;

inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

struct STATSTG {
    DWORD type;
    ULONGLONG size;
    GUID clsid;
};

class IStream {
public:
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IStream() = default;
};

class IStorage {
public:
    virtual HRESULT CreateStream(const WCHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(const WCHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT SetClass(const GUID& clsid) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    // Closes the file; a stream still open then fails every call.
    virtual ULONG Release() = 0;

protected:
    virtual ~IStorage() = default;
};

// Only transacted roots are offered. With STGM_CREATE an existing file is replaced, but
// only once the sharing rules let the new storage hold it.
PLATFORM_API HRESULT StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD reserved,
                                      IStorage** storage);
PLATFORM_API HRESULT StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode,
                                    void* exclude, DWORD reserved, IStorage** storage);
// S_OK for a compound file, S_FALSE for another file, an error when it cannot be read.
// It looks at the file's first bytes only and takes no part in sharing, so it answers for
// a file that a storage holds exclusively, too.
PLATFORM_API HRESULT StgIsStorageFile(const WCHAR* name);
