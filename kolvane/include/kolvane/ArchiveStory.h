#pragma once

// CArchiveStory: a story as the text archive keeps it: its fields, a field reference map
// (field ids the archive and hosts keep with the story) and a kind-specific part holding
// the text. The stream begins with the kind's class GUID so the archive can make the
// right kind again:
//
//   GUID, u32 version 257, the persistent fields (field-store stream), u32 map count,
//   count x i32 field ids, then the kind's own part. Version 256 has no map.
//
// The one kind is the multi-column archive story (CMultiColumnArchiveStory), made by name
// through the runtime classes, where it registers itself when the library loads.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CExportFilter;
class CProgressSink;
class CStream;
class CTextObject;

// {AD8FA8C0-0050-11D2-A113-00C04FCED690}
inline constexpr GUID CLSID_MultiColumnArchiveStory = {
    0xAD8FA8C0, 0x0050, 0x11D2, {0xA1, 0x13, 0x00, 0xC0, 0x4F, 0xCE, 0xD6, 0x90}};

class KOLVANE_API CArchiveStory : public CObject {
    DECLARE_DYNAMIC(CArchiveStory)
public:
    static constexpr DWORD kVersion = 257;
    static constexpr DWORD kOldestVersion = 256;

    CArchiveStory(const CArchiveStory& other);
    ~CArchiveStory() override;

protected:
    // The kind-specific part, after the base's.
    virtual void WriteToStream(CStream& stream) = 0;
    virtual void ReadFromStream(CStream& stream) = 0;

public:
    virtual GUID GetClassID() = 0;
    // A deep copy, owned by the caller.
    virtual CArchiveStory* CreateClone() = 0;
    // The words for the archive's search index.
    virtual void GetWordList(CArray<StringW, const WCHAR*>& words) = 0;
    virtual void MarkHitsInText(const CArray<int, int>& wordIndexes) = 0;
    // Owned by the story.
    virtual CTextObject* GetText() = 0;
    virtual int SupportsFilterExport() = 0;
    virtual resultCode Export(CExportFilter* filter, CProgressSink* progress) = 0;
    virtual void RegenerateWordList() = 0;

    CFieldStore* GetFieldStore() { return &m_fields; }
    void SetFieldRefMap(const CArray<int, int>& map);
    const CArray<int, int>& GetFieldRefMap() const { return m_fieldRefMap; }

    // Writes the whole stream, then flushes it.
    void WriteStream(CStream& stream);
    // Reads the rest of a stream whose class GUID has been read.
    void ReadStream(CStream& stream);

    // A new story of the kind the stream's GUID names, read from it and owned by the
    // caller; null for a kind this process does not know, the stream then just after the
    // GUID. A damaged stream's exception passes on, and no story is left behind.
    static CArchiveStory* CreateFromStream(CStream& stream);
    // The fields alone, of a story of any kind; the rest of the stream is not read.
    static resultCode LoadFields(CStream& stream, CFieldStore& fields);

protected:
    CArchiveStory();
    CArchiveStory& operator=(const CArchiveStory& other);

    CFieldStore m_fields;
    // Kinds read its size: hit indexes in the word list come after the map's entries.
    CArray<int, int> m_fieldRefMap;
};
