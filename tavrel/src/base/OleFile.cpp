/*
 * Opens or creates an OLE compound file and hands out its streams as COleStream objects that the
 * caller must delete. The storage is opened in transacted mode, so changes reach the file only
 * through Commit, and Close or the destructor drops what was not committed. Open and GetClassID
 * report failure by returning FALSE, while creating, committing, setting the class and getting a
 * stream throw chained exceptions. With no storage open, the last three fail with
 * STG_E_INVALIDHANDLE.
 */
#include "tavrel/OleFile.h"

#include "platform/Io.h"
#include "platform/LastError.h"
#include "platform/StructuredStorage.h"
#include "tavrel/ChainedException.h"
#include "tavrel/StringW.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(COleFile, CObject)

namespace {

// The framework's file flags: access in bits 0-1, share mode in bits 4-6.
constexpr UINT kModeWrite = 0x1;
constexpr UINT kModeReadWrite = 0x2;
constexpr UINT kShareMask = 0x70;

[[noreturn]] void ThrowFailure(HRESULT hr, UINT id) {
    ThrowChainedException(GetLastErrorException(DWORD(hr)), id);
}

[[noreturn]] void ThrowFailure(HRESULT hr, UINT id, const WCHAR* name) {
    CString narrow(name != nullptr ? name : u"");
    ThrowChainedException(GetLastErrorException(DWORD(hr)), id, static_cast<const char*>(narrow));
}

} // namespace

COleFile::COleFile() : m_storage(nullptr) {}

COleFile::~COleFile() {
    Close();
}

DWORD COleFile::ParseFlags(UINT openFlags) {
    DWORD mode = STGM_TRANSACTED;
    switch (openFlags & 0x3) {
        case kModeWrite:
            mode |= STGM_WRITE;
            break;
        case kModeReadWrite:
            mode |= STGM_READWRITE;
            break;
        default:
            mode |= STGM_READ;
            break;
    }
    // The share flags have the same values as their STGM counterparts, so they are copied across
    // unchanged: 0x12 gives STGM_READWRITE with STGM_SHARE_EXCLUSIVE. A share value outside the
    // four known ones is dropped.
    UINT share = openFlags & kShareMask;
    if (share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE ||
        share == STGM_SHARE_DENY_READ || share == STGM_SHARE_DENY_NONE)
        mode |= share;
    return mode;
}

BOOL COleFile::Open(const char* fileName, UINT openFlags) {
    // The old storage goes before the new one is tried, so a failed Open leaves none open,
    // although m_fileName already names the new file.
    Close();
    m_fileName = fileName;
    StringW wide(fileName);
    HRESULT hr = StgOpenStorage(wide, nullptr, ParseFlags(openFlags), nullptr, 0, &m_storage);
    if (FAILED(hr)) {
        m_storage = nullptr;
        SetLastError(DWORD(hr));
        return FALSE;
    }
    return TRUE;
}

void COleFile::Create(const char* fileName, BOOL overwrite) {
    // This comes before Close, so refusing to overwrite leaves a storage that is already open
    // untouched.
    if (!overwrite && _access(fileName, 0) == 0)
        ThrowChainedException(GetLastErrorException(ERROR_FILE_EXISTS), IDS_OLE_FILE_CREATE_FAILED,
                              fileName);
    Close();
    m_fileName = fileName;
    StringW wide(fileName);
    HRESULT hr = StgCreateDocfile(
        wide, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &m_storage);
    if (FAILED(hr)) {
        m_storage = nullptr;
        ThrowChainedException(GetLastErrorException(DWORD(hr)), IDS_OLE_FILE_CREATE_FAILED,
                              fileName);
    }
}

void COleFile::Close() {
    if (m_storage != nullptr) {
        m_storage->Release();
        m_storage = nullptr;
    }
}

void COleFile::Commit() {
    HRESULT hr = m_storage != nullptr ? m_storage->Commit(STGC_DEFAULT) : STG_E_INVALIDHANDLE;
    if (FAILED(hr))
        ThrowFailure(hr, IDS_OLE_FILE_COMMIT_FAILED);
}

BOOL COleFile::GetClassID(GUID& classId) {
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed. On failure
    // classId keeps its old value.
    if (m_storage == nullptr || FAILED(m_storage->Stat(&stat, STATFLAG_NONAME)))
        return FALSE;
    classId = stat.clsid;
    return TRUE;
}

void COleFile::SetClassID(const GUID& classId) {
    HRESULT hr = m_storage != nullptr ? m_storage->SetClass(classId) : STG_E_INVALIDHANDLE;
    if (FAILED(hr))
        ThrowFailure(hr, IDS_OLE_FILE_SET_CLASS_FAILED);
}

COleStream* COleFile::Attach(IStream* stream) {
    auto* result = new COleStream;
    try {
        // When it throws, COleStream::Attach has already released the interface and cleared its
        // pointer. Only the wrapper is left to delete, and a Release here would be one too many.
        result->Attach(stream);
    } catch (...) {
        delete result;
        throw;
    }
    return result;
}

COleStream* COleFile::OpenStream(const WCHAR* name) {
    IStream* stream = nullptr;
    // Streams of a compound file have to be opened with exclusive sharing, so one stream cannot be
    // open twice through this storage.
    HRESULT hr = m_storage != nullptr
                     ? m_storage->OpenStream(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                             0, &stream)
                     : STG_E_INVALIDHANDLE;
    if (FAILED(hr))
        ThrowFailure(hr, IDS_OLE_FILE_OPEN_STREAM_FAILED, name);
    return Attach(stream);
}

COleStream* COleFile::CreateStream(const WCHAR* name) {
    IStream* stream = nullptr;
    HRESULT hr = m_storage != nullptr
                     ? m_storage->CreateStream(
                           name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)
                     : STG_E_INVALIDHANDLE;
    if (FAILED(hr))
        ThrowFailure(hr, IDS_OLE_FILE_CREATE_STREAM_FAILED, name);
    return Attach(stream);
}

BOOL COleFile::IsOleFile(const char* fileName) {
    StringW wide(fileName);
    // StgIsStorageFile answers S_FALSE for a file that is not a storage. That is a success code,
    // so a SUCCEEDED test would accept such files.
    return StgIsStorageFile(wide) == S_OK;
}
