#include "kolvane/VideoClipRecord.h"

#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CVideoClipIndex, CObject)

CVideoClipIndex::CVideoClipIndex() = default;
CVideoClipIndex::~CVideoClipIndex() = default;

void Write(CStream& stream, const sVCCacheEntry& entry) {
    stream.write_uint32(entry.m_recordId);
    stream.Write(static_cast<const char*>(entry.m_name));
    stream.write_uint32(entry.m_changeKey);
}

void Read(CStream& stream, sVCCacheEntry& entry) {
    stream.read_uint32(entry.m_recordId);
    stream.Read(entry.m_name);
    stream.read_uint32(entry.m_changeKey);
}

void CVideoClipIndex::Write(CStream& stream) const {
    stream.write_uint32(static_cast<DWORD>(GetSize()));
    for (const sVCCacheEntry& entry : *this)
        ::Write(stream, entry);
}

void CVideoClipIndex::Read(CStream& stream) {
    DWORD count;
    stream.read_uint32(count);
    RemoveAll();
    // Appended one by one: the first u32 is whatever the stream holds, so it sizes
    // nothing; a count the bytes cannot hold ends in the stream's exception.
    for (DWORD i = 0; i < count; ++i) {
        sVCCacheEntry entry;
        ::Read(stream, entry);
        Add(entry);
    }
}
