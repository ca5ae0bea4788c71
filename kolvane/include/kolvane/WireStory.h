#pragma once

// CWireStory: one story of a news-agency wire feed: its fields, its formatted text, a
// data block the host keeps with it in memory, and a list of integers the host calls its
// field reference map.
//
// Stream: the story's class GUID, u32 version 256, the field store (all fields), u32 map
// count and the entries as i32, the text's class GUID and the text's own stream. The
// older form has only the field store, the text's GUID and the text.

#include <memory>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"
#include "kolvane/WireTextObject.h"

class CShortMessage;

class KOLVANE_API CWireStory : public CObject {
    DECLARE_DYNAMIC(CWireStory)
public:
    // {E2850100-D723-11D2-BC8D-00C04F9072E3}
    static const GUID kClassId;

    CWireStory();
    ~CWireStory() override;
    CWireStory(const CWireStory&) = delete;
    CWireStory& operator=(const CWireStory&) = delete;

    // The field store's own answers.
    int SetField(int id, int value);
    int SetField(int id, const WCHAR* value);
    int SetField(int id, const CTimecode& value);
    int SetField(int id, const GUID& value);
    int SetField(int id, const void* data, DWORD size);
    int GetField(int id, int& value) const;
    int GetField(int id, StringW& value) const;
    int GetField(int id, GUID& value) const;
    int GetField(int id, CTimecode& value) const;
    int DeleteField(int id);
    CFieldStore& GetFieldStore() { return m_fields; }

    CWireTextObject* GetText() const { return m_text.get(); }
    // The story owns the text from now on. A text held before is not deleted: the caller
    // that replaces a text deletes the old one.
    void SetText(CWireTextObject* text);

    void SetDataBlock(const void* data, DWORD size);
    const void* GetRawData() const { return m_rawData.GetData(); }
    DWORD GetRawDataSize() const { return static_cast<DWORD>(m_rawData.GetSize()); }
    void SetFieldRefMap(const CArray<int, int>& map);
    int GetFieldRefMapSize() const { return static_cast<int>(m_fieldRefMap.GetSize()); }

    // Empties the array, then takes the text's index words.
    void GetWordList(CArray<StringW, const WCHAR*>& words);
    // -1 without a text.
    int FindString(int start, const WCHAR* text, int matchCase);
    int FindStringPattern(int start, const WCHAR* pattern);

    // Class 0 and the story's fields that the table marks for short messages (0x4000).
    void InitShortMessage(CShortMessage& message);

    // A story without text throws string 25000 before it writes anything.
    void WriteStream(CStream& stream);
    // Either form. A failure while the text reads leaves the story without text; the
    // fields read before stay.
    void ReadStream(CStream& stream);
    // The fields of an older database server's record, and its text from the block (read
    // in place, not copied); the raw data and the map are not changed.
    void InitFromOldDBServerData(const CFieldStore& fields, const void* data, DWORD size);

private:
    // The text's class GUID and the text.
    void ReadText(CStream& stream);

    CByteArray m_rawData;
    CFieldStore m_fields;
    CArray<int, int> m_fieldRefMap;
    std::unique_ptr<CWireTextObject> m_text;
};
