#pragma once

// CItemLinkInfoObject: links to items in queues, pairs of a queue name and an item id in
// insertion order (a pair may repeat). Stream (version 256): u32 version, u32 count, per
// pair the queue as a wide string and the id as i32.
//
// CLocDescriptor: a location the browser can open, a GUID and a path. Stream: the 16
// GUID bytes, then the path as a wide string; no version.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/DataPairArray.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class CStream;

class KOLVANE_API CItemLinkInfoObject : public CObject {
    DECLARE_DYNAMIC(CItemLinkInfoObject)
public:
    CItemLinkInfoObject();
    CItemLinkInfoObject(const CItemLinkInfoObject& other);
    CItemLinkInfoObject& operator=(const CItemLinkInfoObject& other);
    ~CItemLinkInfoObject() override;

    void AddItem(const WCHAR* queue, int id);
    int GetListCount() const { return m_links.GetSize(); }
    bool IsEmpty() const { return m_links.IsEmpty(); }
    // Out of range: an empty text, and -1.
    StringW GetQueue(int index) const;
    int GetItemID(int index) const;
    void GetLinkedItemsList(CDataPairArray<StringW, int>& links) const;
    // The first pair whose queue equals the text exactly and whose id is equal.
    bool DeleteListItem(const WCHAR* queue, int id);
    // Every pair whose queue equals the text exactly.
    bool DeleteAllListItemFromQueue(const WCHAR* queue);
    void DeleteList();

    void WriteStream(CStream& stream) const;
    // Replaces the list by the pairs read; a failed read leaves the list as it was.
    void ReadStream(CStream& stream);

private:
    CDataPairArray<StringW, int> m_links;
};

class KOLVANE_API CLocDescriptor : public CObject {
    DECLARE_DYNAMIC(CLocDescriptor)
public:
    CLocDescriptor();
    CLocDescriptor(const GUID& locationId, const WCHAR* path);
    CLocDescriptor(const CLocDescriptor& other);
    CLocDescriptor& operator=(const CLocDescriptor& other);
    ~CLocDescriptor() override;

    const GUID& GetLocationID() const { return m_locationId; }
    StringW GetPath() const { return m_path; }

    // Equal GUID bytes and paths equal without regard to case.
    bool operator==(const CLocDescriptor& other) const;
    bool operator!=(const CLocDescriptor& other) const { return !(*this == other); }

    void WriteStream(CStream& stream) const;
    // A failed read leaves the descriptor as it was.
    void ReadStream(CStream& stream);

private:
    GUID m_locationId;
    StringW m_path;
};
