#pragma once

// CFieldStore: typed values keyed by field id, the record that stories, items, events,
// messages and search queries carry. Entries keep their insertion order; lookups take the
// last entry of an id, so when a stream holds an id twice the later one wins. An entry's
// type is fixed when it is made: setters of another type write their own value slot of
// it, and getters read theirs.
//
// Stream: u32 0xDEAD0100, then per field u32 type << 16 | (id & 0xFFFF) and the value
// (i32; wide string; u32 packed timecode; u32 count and bytes; 16-byte GUID), then u32
// 0xFFFFFFFF. The older layout (no marker) is still read.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

class CExportFilter;
class CFieldWriteSink;
class CMemoryStream;
class CStream;

struct KOLVANE_API sFieldStoreEntry {
    int m_id = -1;
    eFieldDataType m_type = eFieldDataTypeNone;
    // Integers, and timecodes in their packed form.
    int m_intValue = 0;
    StringW m_stringValue;
    CByteArray m_blobValue;
    GUID m_guidValue{};
};

class KOLVANE_API CFieldStore : public CObject {
    DECLARE_DYNAMIC(CFieldStore)
public:
    CFieldStore();
    // Copies are deep, entry by entry, in order.
    CFieldStore(const CFieldStore& other);
    CFieldStore& operator=(const CFieldStore& other);
    ~CFieldStore() override;

    // Getters: true when the field is present; the out-argument is untouched otherwise.
    bool GetValue(int id, StringW& value) const;
    bool GetValue(int id, int& value) const;
    bool GetValue_bool(int id, bool& value) const;
    bool GetValue(int id, CTimecode& value) const;
    // The bytes inside the store: valid until the field changes or goes.
    bool GetValue(int id, unsigned char*& data, DWORD& count) const;
    bool GetValue(int id, CByteArray& value) const;
    // Attaches the stream to the bytes inside the store (from position 0, not owned), so a
    // record kept in a blob can be read in place; valid until the field changes or goes.
    bool GetValue(int id, CMemoryStream& stream) const;
    bool GetValue(int id, GUID& value) const;
    int GetBoolValue(int id, int defaultValue) const;
    StringW GetStringValue(int id, const WCHAR* defaultText) const;

    // Setters: 1 when the store changed, 0 when it already held the value. A blob is
    // always written and reported as changed.
    int SetValue(int id, int value);
    int SetValue_bool(int id, bool value);
    int SetValue(int id, const WCHAR* value);
    int SetValue(int id, const CTimecode& value);
    int SetValue(int id, const GUID& value);
    int SetValue(int id, const void* data, DWORD count);
    int SetValue(int id, const CByteArray& value);
    // The stream's whole buffer.
    int SetValue(int id, CMemoryStream& stream);

    // Removes the last entry of the id; true when there was one.
    bool DeleteValue(int id);
    bool FieldPresent(int id) const;
    int GetFieldCount() const;
    // By position in insertion order; the index must be valid.
    int GetFieldID(int index) const;
    eFieldDataType GetFieldType(int index) const;
    void GetFieldIDList(CArray<int, int>& ids) const;
    void Destroy();

    // Makes this store's field id equal to the source's (deleted when the source lacks it).
    void CopyFieldData(int id, const CFieldStore& source);
    // Every source field whose flags hold all bits of the mask moves here, to the end.
    void CopyMatchingFieldsFrom(const CFieldStore& source, ULONGLONG mask);
    // Each field whose flags share a bit with the mask, last first, is deleted through the
    // sink.
    void EraseMatchingFields(ULONGLONG mask, CFieldWriteSink* sink);
    void EraseMatchingFieldsDirect(ULONGLONG mask);

    // The fields whose flags hold all bits of the mask (an id without a row has none).
    void WriteStream(CStream& stream, ULONGLONG mask) const;
    void WriteStreamAll(CStream& stream) const;
    void WriteStreamPersistent(CStream& stream) const;
    // Empties the store, then reads either layout. A read failure reaches the caller; the
    // fields read before it stay.
    void ReadStream(CStream& stream);

    // One WriteField per field, in order; the first failure ends the export.
    resultCode ExportToFilter(CExportFilter* filter) const;
    // Query by example: true when every field of the query accepts this store.
    bool MatchesSearchFields(const CFieldStore& query, bool wildcards) const;

private:
    sFieldStoreEntry* Find(int id) const;
    sFieldStoreEntry& Add(int id, eFieldDataType type);
    // A fresh entry, or one of the entries a read set aside.
    std::unique_ptr<sFieldStoreEntry> NewEntry(int id, eFieldDataType type);
    void ReadCurrentLayout(CStream& stream);
    void ReadOlderLayout(CStream& stream);
    bool QueryFieldAccepts(const sFieldStoreEntry& query, bool wildcards) const;

    std::vector<std::unique_ptr<sFieldStoreEntry>> m_entries;
    // While a read runs: the entries of the old contents, and the next one to reuse.
    std::vector<std::unique_ptr<sFieldStoreEntry>>* m_spare = nullptr;
    size_t m_nextSpare = 0;
};
