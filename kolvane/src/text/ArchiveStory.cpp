#include "kolvane/ArchiveStory.h"

#include <cstring>
#include <memory>

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CArchiveStory, CObject)

namespace {

// The kind is made by its runtime class name; the multi-column scripts register it.
const char* const kMultiColumnKind = "CMultiColumnArchiveStory";

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

DWORD ReadVersion(CStream& stream, const char* className) {
    DWORD version;
    stream.read_uint32(version);
    if (version < CArchiveStory::kOldestVersion || version > CArchiveStory::kVersion)
        ThrowInvalidVersionException(className, version, CArchiveStory::kVersion);
    return version;
}

} // namespace

CArchiveStory::CArchiveStory() = default;
CArchiveStory::CArchiveStory(const CArchiveStory& other)
    : CObject(), m_fields(other.m_fields), m_fieldRefMap(other.m_fieldRefMap) {}
CArchiveStory& CArchiveStory::operator=(const CArchiveStory& other) = default;
CArchiveStory::~CArchiveStory() = default;

void CArchiveStory::SetFieldRefMap(const CArray<int, int>& map) {
    m_fieldRefMap.Copy(map);
}

void CArchiveStory::WriteStream(CStream& stream) {
    stream.Write(GetClassID());
    stream.write_uint32(kVersion);
    m_fields.WriteStreamPersistent(stream);
    stream.write_uint32(static_cast<DWORD>(m_fieldRefMap.GetSize()));
    for (int id : m_fieldRefMap)
        stream.write_int32(id);
    WriteToStream(stream);
    stream.Flush();
}

void CArchiveStory::ReadStream(CStream& stream) {
    const DWORD version = ReadVersion(stream, "CArchiveStory");
    m_fields.ReadStream(stream);
    if (version >= kVersion) {
        DWORD count;
        stream.read_uint32(count);
        // Collected one id at a time, never sized from the count: a count the data cannot
        // hold ends in the stream's exception once the bytes run out, the map unchanged.
        CArray<int, int> map;
        for (DWORD i = 0; i < count; ++i) {
            LONG id;
            stream.read_int32(id);
            map.Add(id);
        }
        m_fieldRefMap.Copy(map);
    }
    ReadFromStream(stream);
}

CArchiveStory* CArchiveStory::CreateFromStream(CStream& stream) {
    GUID classId;
    stream.Read(classId);
    if (!SameGuid(classId, CLSID_MultiColumnArchiveStory))
        return nullptr;
    const CRuntimeClass* kind = CRuntimeClass::FromName(kMultiColumnKind);
    if (kind == nullptr)
        return nullptr;
    std::unique_ptr<CObject> object(kind->CreateObject());
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CArchiveStory)))
        return nullptr;
    // A story read half-way is deleted while the exception passes on.
    std::unique_ptr<CArchiveStory> story(static_cast<CArchiveStory*>(object.release()));
    story->ReadStream(stream);
    return story.release();
}

resultCode CArchiveStory::LoadFields(CStream& stream, CFieldStore& fields) {
    GUID classId;
    stream.Read(classId);
    ReadVersion(stream, "CFieldStore");
    fields.ReadStream(stream);
    return resultCode();
}
