/*
 * Loads the version resource of a module or file into one heap block and answers queries from it.
 * Initialise has to succeed first: it fills m_versionBlock and builds m_translationKey, which
 * GetText puts into the path of its string lookups. GetFixed reads the binary version numbers and
 * needs no key. Without a loaded block both return FALSE and leave the output argument as it was.
 */
#include "tavrel/VersionData.h"

#include "platform/Printf.h"
#include "platform/Resources.h"
#include "platform/Version.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CVersionData, CObject)

namespace {
constexpr const char* kSource = "Tavrel\\VersionData";
constexpr DWORD kModuleNameSize = 4096;
} // namespace

CVersionData::CVersionData() : m_versionBlock(nullptr) {}

CVersionData::~CVersionData() {
    FreeBlock();
}

void CVersionData::FreeBlock() {
    safe_free(m_versionBlock);
    // A null pointer marks the object as unloaded, the state GetFixed and GetText test for.
    m_versionBlock = nullptr;
}

BOOL CVersionData::Initialise(HINSTANCE module) {
    char name[kModuleNameSize];
    if (GetModuleFileNameA(module, name, kModuleNameSize) == 0)
        return FALSE;
    return Initialise(name);
}

BOOL CVersionData::Initialise(const char* path) {
    // Dropping the old block first lets one object be initialised again; if the new load fails,
    // nothing of the earlier file stays readable.
    FreeBlock();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return FALSE;
    m_versionBlock = __safe_malloc(static_cast<int>(size), kSource, __LINE__);
    void* translation = nullptr;
    UINT length = 0;
    // The order matters: the block must be filled before it is queried. Four bytes hold the one
    // pair of WORDs read below.
    if (!GetFileVersionInfoA(path, handle, size, m_versionBlock) ||
        !VerQueryValueA(m_versionBlock, "\\VarFileInfo\\Translation", &translation, &length) ||
        length < 4) {
        FreeBlock();
        return FALSE;
    }
    const auto* pair = static_cast<const WORD*>(translation);
    // Only the first language and code page pair is used: 0x0409 and 0x04B0 give "040904B0", the
    // name of a StringFileInfo block.
    m_translationKey.Format("%08X", static_cast<DWORD>(pair[0]) << 16 | pair[1]);
    return TRUE;
}

BOOL CVersionData::GetFixed(bool product, unsigned long long& version) {
    void* data = nullptr;
    UINT length = 0;
    if (!m_versionBlock || !VerQueryValueA(m_versionBlock, "\\", &data, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
        return FALSE;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
    DWORD ms = product ? fixed->dwProductVersionMS : fixed->dwFileVersionMS;
    DWORD ls = product ? fixed->dwProductVersionLS : fixed->dwFileVersionLS;
    version = static_cast<unsigned long long>(ms) << 32 | ls;
    return TRUE;
}

BOOL CVersionData::GetText(const char* name, CString& text) {
    if (!m_versionBlock)
        return FALSE;
    CString path;
    path.Format("\\StringFileInfo\\%s\\%s", static_cast<const char*>(m_translationKey), name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(m_versionBlock, path, &value, &length))
        return FALSE;
    text = static_cast<const char*>(value);
    return TRUE;
}

BOOL CVersionData::GetFileVersion(unsigned long long& version) {
    return GetFixed(false, version);
}

BOOL CVersionData::GetProductVersion(unsigned long long& version) {
    return GetFixed(true, version);
}

BOOL CVersionData::GetFileVersion(CString& text) {
    return GetText("FileVersion", text);
}

BOOL CVersionData::GetFileDescription(CString& text) {
    return GetText("FileDescription", text);
}

BOOL CVersionData::GetCopyright(CString& text) {
    return GetText("LegalCopyright", text);
}

BOOL CVersionData::GetComments(CString& text) {
    return GetText("Comments", text);
}

BOOL CVersionData::GetSpecialBuild(CString& text) {
    return GetText("SpecialBuild", text);
}
