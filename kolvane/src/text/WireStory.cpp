/*
 * Keeps a wire story as a field store, a field reference map, a raw data block and one owned text
 * object, and moves it to and from a stream. Field calls pass straight to the store, while
 * searches and word lists go to the text object when there is one. WriteStream puts out class id,
 * version, fields, map and then the text behind its own class id; ReadStream expects that order,
 * or an older form that begins with the fields. Both ReadStream and InitFromOldDBServerData end in
 * ReadText, so they leave the story with a text or throw.
 */
#include "kolvane/WireStory.h"

#include <algorithm>

#include "kolvane/ShortMessage.h"
#include "kolvane/StandardWireText.h"
#include "KolvaneStrings.h"
#include "WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

IMPLEMENT_DYNAMIC(CWireStory, CObject)

const GUID CWireStory::kClassId = {
    0xE2850100, 0xD723, 0x11D2, {0xBC, 0x8D, 0x00, 0xC0, 0x4F, 0x90, 0x72, 0xE3}};

namespace {

constexpr DWORD kVersion = 256;
// Fields a short message about a story carries.
constexpr ULONGLONG kShortMessageFields = 0x4000;
constexpr DWORD kGuidSize = 16;

} // namespace

CWireStory::CWireStory() = default;

CWireStory::~CWireStory() = default;

int CWireStory::SetField(int id, int value) {
    return m_fields.SetValue(id, value);
}

int CWireStory::SetField(int id, const WCHAR* value) {
    return m_fields.SetValue(id, value);
}

int CWireStory::SetField(int id, const CTimecode& value) {
    return m_fields.SetValue(id, value);
}

int CWireStory::SetField(int id, const GUID& value) {
    return m_fields.SetValue(id, value);
}

int CWireStory::SetField(int id, const void* data, DWORD size) {
    return m_fields.SetValue(id, data, size);
}

int CWireStory::GetField(int id, int& value) const {
    return m_fields.GetValue(id, value) ? 1 : 0;
}

int CWireStory::GetField(int id, StringW& value) const {
    return m_fields.GetValue(id, value) ? 1 : 0;
}

int CWireStory::GetField(int id, GUID& value) const {
    return m_fields.GetValue(id, value) ? 1 : 0;
}

int CWireStory::GetField(int id, CTimecode& value) const {
    return m_fields.GetValue(id, value) ? 1 : 0;
}

int CWireStory::DeleteField(int id) {
    return m_fields.DeleteValue(id) ? 1 : 0;
}

// The story owns `text` from here on. Null leaves it without a text: searches then return -1 and
// WriteStream throws.
void CWireStory::SetText(CWireTextObject* text) {
    if (text == m_text.get())
        return;
    // The text held before stays with whoever replaced it.
    (void)m_text.release();
    m_text.reset(text);
}

void CWireStory::SetDataBlock(const void* data, DWORD size) {
    m_rawData.SetSize(static_cast<INT_PTR>(size));
    // With size 0 the block is just emptied and `data` is not read, so it may be null.
    if (size != 0)
        std::copy_n(static_cast<const BYTE*>(data), size, m_rawData.GetData());
}

void CWireStory::SetFieldRefMap(const CArray<int, int>& map) {
    m_fieldRefMap.Copy(map);
}

void CWireStory::GetWordList(CArray<StringW, const WCHAR*>& words) {
    // Emptied here so that a story without a text gives an empty list, not the caller's old words.
    words.RemoveAll();
    if (m_text)
        m_text->GetIndexWordList(words);
}

int CWireStory::FindString(int start, const WCHAR* text, int matchCase) {
    return m_text ? m_text->FindString(start, text, matchCase) : -1;
}

int CWireStory::FindStringPattern(int start, const WCHAR* pattern) {
    return m_text ? m_text->FindStringPattern(start, pattern) : -1;
}

void CWireStory::InitShortMessage(CShortMessage& message) {
    message.SetClass(static_cast<eShortMessageClass>(0));
    message.GetFieldStore()->CopyMatchingFieldsFrom(m_fields, kShortMessageFields);
}

void CWireStory::WriteStream(CStream& stream) {
    // Tested before the first write, so a story without a text puts nothing into the stream.
    if (!m_text)
        ThrowChainedException(nullptr, IDS_WIRE_STORY_NO_TEXT);
    stream.Write(kClassId);
    stream.write_DWORD(kVersion);
    m_fields.WriteStreamAll(stream);
    // The count is in entries, not bytes: a map of 3 entries takes 4 bytes for the count and 12
    // for the values.
    stream.write_DWORD(static_cast<DWORD>(m_fieldRefMap.GetSize()));
    for (int entry : m_fieldRefMap)
        stream.write_int32(entry);
    stream.Write(m_text->GetClassID());
    m_text->WriteStream(stream);
}

void CWireStory::ReadStream(CStream& stream) {
    GUID classId;
    stream.Read(classId);
    if (classId == kClassId) {
        DWORD version;
        stream.read_DWORD(version);
        if (version != kVersion)
            ThrowInvalidVersionException("CWireStory", version, kVersion);
        m_fields.ReadStream(stream);
        DWORD count;
        stream.read_DWORD(count);
        // The 64-bit factor keeps the product from wrapping: a count of 0x40000000 asks for
        // 4294967296 bytes, where 32 bits would give 0. The test must come before SetSize, which
        // allocates by that count.
        WireStreamCounts::Require(stream, 4ull * count);
        // Filled apart from the member, so a read that throws halfway leaves m_fieldRefMap as it
        // was, though m_fields has been read by then.
        CArray<int, int> map;
        map.SetSize(static_cast<INT_PTR>(count));
        for (int& entry : map) {
            LONG value;
            stream.read_int32(value);
            entry = value;
        }
        m_fieldRefMap.Copy(map);
    } else {
        // The older form starts with the field store itself.
        stream.SeekToPos(stream.GetCurrentPos() - kGuidSize);
        // This form has neither version nor map, so m_fieldRefMap keeps what it held.
        m_fields.ReadStream(stream);
    }
    ReadText(stream);
}

// Creates a text only for the standard class id. With another id, the text already held reads the
// data, and having none is an error.
void CWireStory::ReadText(CStream& stream) {
    GUID textClass;
    stream.Read(textClass);
    // A new text replaces the one the story owned.
    if (textClass == CStandardWireText::kClassId)
        m_text = std::make_unique<CStandardWireText>();
    if (!m_text)
        ThrowChainedException(
            nullptr,
            "Internal error in CWireStory::ReadFromDataStream - unrecognised wire text type");
    try {
        m_text->ReadStream(stream);
    } catch (...) {
        // A text that failed while reading may be half filled, so the story drops it before
        // passing the exception on.
        m_text.reset();
        throw;
    }
}

void CWireStory::InitFromOldDBServerData(const CFieldStore& fields, const void* data, DWORD size) {
    // The fields come separately here, so `data` starts at the text's class id. They are replaced
    // first and stay replaced if ReadText throws.
    m_fields = fields;
    CMemoryStream stream(data, static_cast<int>(size));
    ReadText(stream);
}
