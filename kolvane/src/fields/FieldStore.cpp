/*
 * Keeps a list of typed fields, each an entry with an id, a type and separate members for number,
 * text, blob and GUID. Reading a field searches the list; setting one changes the entry found or
 * appends a new one. The store can be written to a stream in one layout and read back from that or
 * an older one, exported through a filter, or matched against a second store that serves as a
 * query. What a field id means, its type, flags and associated field, comes from CDataFieldTable.
 */
#include "kolvane/FieldStore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/Crt.h"
#include "kolvane/ExportFilter.h"
#include "kolvane/FieldWriteSink.h"
#include "tavrel/CalendarTime.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/Stream.h"
#include "tavrel/WildCard.h"

IMPLEMENT_DYNAMIC(CFieldStore, CObject)

namespace {

// The upper half of the first word tells the layouts apart; the lower half is not examined when
// reading. 0xDEAD0100 masked with 0xFFFF0000 gives 0xDEAD0000, the current layout.
constexpr DWORD kMarkerMask = 0xFFFF0000;
constexpr DWORD kMarker = 0xDEAD0000;
constexpr DWORD kCurrentMarker = 0xDEAD0100;
constexpr DWORD kEndOfFields = 0xFFFFFFFF;
// One past the last id in the field table; fields from here on are read and dropped.
constexpr DWORD kFirstUnknownId = 651;

// The older layout: ids 120 to 191 were retired (their values are still read, with these
// types, and dropped: s string, i integer, b blob, - no value), and the ids above them
// moved down by 72.
constexpr int kFirstRetiredId = 120;
// Old id 192 becomes 120 and old id 722 becomes 650.
constexpr int kFirstMovedId = 192;
constexpr int kMovedBy = 72;
constexpr char kRetiredTypes[] = "ssiiiississisb----"
                                 "ssiiiississisb----"
                                 "ssiiiississisb----"
                                 "ssiiiississisb----";
// The - 1 leaves out the literal's terminating zero. Four groups of 18 letters cover the 72 ids,
// so indexing by id - 120 stays inside the text: id 133 is letter 13, a blob.
static_assert(sizeof kRetiredTypes - 1 == kFirstMovedId - kFirstRetiredId);

constexpr int kTapeSearchField = 484;
constexpr int kTapeIdFields[] = {239, 240, 241, 242, 407};
constexpr int kAssignmentDate = 203;
constexpr int kAssignmentStart = 638;
constexpr int kAssignmentEnd = 639;
constexpr LONG kSecondsPerDay = 86400;

const char* const kSourceName = "Kolvane\\FieldStore";

// All bits of the mask have to be set, so a mask of 0 accepts every field. EraseMatchingFields
// uses a different test, where one common bit is enough.
bool FlagsHoldAll(int id, ULONGLONG mask) {
    return (CDataFieldTable::GetFieldAttributeFlags(id) & mask) == mask;
}

// Reads one value of the type into the entry (nothing for a type without value bytes).
void ReadValue(CStream& stream, eFieldDataType type, sFieldStoreEntry& entry) {
    switch (type) {
        case eFieldDataTypeInteger: {
            LONG value;
            stream.read_int32(value);
            entry.m_intValue = value;
            break;
        }
        case eFieldDataTypeString:
            stream.Read(entry.m_stringValue);
            break;
        case eFieldDataTypeTimecode: {
            DWORD packed;
            stream.read_uint32(packed);
            entry.m_intValue = static_cast<int>(packed);
            break;
        }
        case eFieldDataTypeBlob:
            // The count is checked against the bytes left before anything is allocated.
            stream.Read(entry.m_blobValue);
            break;
        case eFieldDataTypeGUID:
            stream.Read(entry.m_guidValue);
            break;
        // Consumes nothing, so the next read starts directly after the field's header.
        default:
            break;
    }
}

// Out of line, so the copy of a short text goes to the C library's memcpy rather than to
// an inlined string instruction that is slow to start.
[[gnu::noinline]] void CopyBytes(BYTE* to, const void* from, size_t count) {
    std::memcpy(to, from, count);
}

// Gathers a record's small items into blocks, so the stream's write runs once per block
// rather than once per value; a payload too large for the block goes to the stream
// directly.
class CRecordWriter {
public:
    // There is no flush on destruction: whoever uses the writer has to call Flush at the end, or
    // the last block is lost.
    explicit CRecordWriter(CStream& stream) : m_stream(stream) {}
    CRecordWriter(const CRecordWriter&) = delete;
    CRecordWriter& operator=(const CRecordWriter&) = delete;

    // The bytes are placed one by one, low byte first, so the stream is the same whatever the byte
    // order of the machine.
    void U16(WORD value) {
        BYTE* out = Room(2);
        out[0] = static_cast<BYTE>(value);
        out[1] = static_cast<BYTE>(value >> 8);
    }
    void U32(DWORD value) {
        BYTE* out = Room(4);
        out[0] = static_cast<BYTE>(value);
        out[1] = static_cast<BYTE>(value >> 8);
        out[2] = static_cast<BYTE>(value >> 16);
        out[3] = static_cast<BYTE>(value >> 24);
    }
    void Put(const void* data, DWORD count) {
        // An empty blob may have no bytes at all to point to.
        if (count == 0)
            return;
        // What is already in the block is flushed first, so the direct write cannot overtake
        // earlier items. With 4000 bytes used, a payload of 200 does not fit in the remaining 96:
        // the block is flushed and the payload starts the next one.
        if (count > kDirectWrite || count > sizeof m_block - m_used) {
            Flush();
            if (count > kDirectWrite) {
                m_stream.Write(data, count);
                return;
            }
        }
        CopyBytes(m_block + m_used, data, count);
        m_used += count;
    }
    // Room for a small item in the block.
    BYTE* Room(DWORD count) {
        // The item has to fit in an empty block, which the 2 and 4 bytes asked for here do. The
        // bytes count as used at once, so the caller must fill them before anything else is
        // written.
        if (count > sizeof m_block - m_used)
            Flush();
        BYTE* out = m_block + m_used;
        m_used += count;
        return out;
    }
    void Flush() {
        if (m_used)
            m_stream.Write(m_block, m_used);
        m_used = 0;
    }

private:
    // Larger payloads (a blob, a long text) are not worth copying twice.
    static constexpr DWORD kDirectWrite = 512;

    CStream& m_stream;
    DWORD m_used = 0;
    BYTE m_block[4096];
};

// The stream's own forms: a text up to its first zero unit, its length cut to 16 bits; a
// GUID in memory order (Data1, Data2, Data3 little-endian, then Data4).
void WriteValue(CRecordWriter& out, const sFieldStoreEntry& entry) {
    // Goes by the entry's type alone and writes just the member that belongs to it. ReadValue has
    // to consume exactly the same bytes, so a change in one needs the same change in the other.
    switch (entry.m_type) {
        case eFieldDataTypeInteger:
        case eFieldDataTypeTimecode:
            out.U32(static_cast<DWORD>(entry.m_intValue));
            break;
        case eFieldDataTypeString: {
            // The buffer ends in a zero, so the scan stops at the length at the latest.
            const WCHAR* units = entry.m_stringValue;
            // A text of 65541 units is stored with length 5. The payload below uses the same cut
            // length, so the record can still be read.
            const auto stored = static_cast<WORD>(wcslen(units));
            out.U16(stored);
            // The units already lie in stream order on a little-endian machine and go out as one
            // block; elsewhere they are written singly.
            if constexpr (std::endian::native == std::endian::little) {
                out.Put(units, 2u * stored);
            } else {
                for (WORD i = 0; i < stored; ++i)
                    out.U16(units[i]);
            }
            break;
        }
        case eFieldDataTypeBlob: {
            const auto count = static_cast<DWORD>(entry.m_blobValue.GetSize());
            // The count is written even when it is 0, since the reader expects it.
            out.U32(count);
            out.Put(entry.m_blobValue.GetData(), count);
            break;
        }
        case eFieldDataTypeGUID: {
            const GUID& g = entry.m_guidValue;
            out.U32(g.Data1);
            out.U16(g.Data2);
            out.U16(g.Data3);
            out.Put(g.Data4, sizeof g.Data4);
            break;
        }
        default:
            break;
    }
}

// Local time minus UTC, in seconds, as the calendar conversions apply it. It is read at an
// instant in the middle of the range, where the conversion neither wraps nor moves a
// negative time on by a day.
LONGLONG LocalOffset() {
    // The result is positive east of UTC: where local time is one hour ahead, it is 3600. This one
    // offset is applied to every time that is converted below.
    constexpr LONG kProbe = 1 << 30;
    return LONGLONG{time_UTCToLocal(kProbe)} - kProbe;
}

// The UTC instant of the local midnight that starts t's day, in 64 bits: it may lie before
// the range. The day is found by flooring, so times before 1970 fall in their own day.
LONGLONG LocalDayStart(LONG t) {
    const LONGLONG offset = LocalOffset();
    const LONGLONG local = t + offset;
    // Division rounds towards zero, hence the correction for a negative remainder. With an offset
    // of 0, t = -10 gives day 0 and remainder -10, so day -1, which starts at -86400. With an
    // offset of 3600, t = 90000 gives local 93600, day 1 and a start of 82800.
    LONGLONG day = local / kSecondsPerDay;
    if (local % kSecondsPerDay < 0)
        --day;
    return day * kSecondsPerDay - offset;
}

// The day limits are worked out in 64 bits; a plain cast would turn a limit outside the range into
// an unrelated time.
LONG ClampToRange(LONGLONG t) {
    return static_cast<LONG>(std::clamp<LONGLONG>(t, std::numeric_limits<LONG>::min(),
                                                  std::numeric_limits<LONG>::max()));
}

// A day that starts before the range starts at its first second, one that ends after it ends
// at its last.
LONG StartOfLocalDay(LONG t) {
    return ClampToRange(LocalDayStart(t));
}

// Gives the last second that still belongs to the day, 86399 after its start, so callers compare
// with <=.
LONG EndOfLocalDay(LONG t) {
    return ClampToRange(LocalDayStart(t) + (kSecondsPerDay - 1));
}

StringW Trimmed(const StringW& text) {
    StringW copy = text;
    copy.TrimLeft();
    copy.TrimRight();
    return copy;
}

// Both matchers ignore case; a result of 0 or more is a match.
bool TextMatches(const StringW& text, const StringW& pattern, bool wildcards) {
    if (wildcards)
        return MatchWildCardString(text, pattern, 0) >= 0;
    return MatchNonWildCardString(text, pattern, 0) >= 0;
}

} // namespace

CFieldStore::CFieldStore() = default;

// Starts from an empty store and leaves the work to operator=. The spare-entry members are not
// copied, as they matter only while ReadStream runs.
CFieldStore::CFieldStore(const CFieldStore& other) : CObject() {
    *this = other;
}

CFieldStore& CFieldStore::operator=(const CFieldStore& other) {
    if (this == &other)
        return *this;
    // The list holds unique pointers, so every entry is duplicated. The old list is replaced only
    // after all the copies exist, so a failed allocation leaves this store as it was.
    std::vector<std::unique_ptr<sFieldStoreEntry>> copies;
    copies.reserve(other.m_entries.size());
    for (const auto& entry : other.m_entries)
        copies.push_back(std::make_unique<sFieldStoreEntry>(*entry));
    m_entries = std::move(copies);
    return *this;
}

CFieldStore::~CFieldStore() = default;

// Searches from the back, so the last entry wins if an id occurs twice, which can happen because
// the stream readers append without looking for duplicates. The pointer stays usable while the
// list grows, but not after its entry is removed.
sFieldStoreEntry* CFieldStore::Find(int id) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->m_id == id)
            return it->get();
    return nullptr;
}

// Supplies an entry for the stream readers, taken from the previous contents while ReadStream has
// some left and newly allocated otherwise. The entry is not part of the store until the caller
// appends it.
std::unique_ptr<sFieldStoreEntry> CFieldStore::NewEntry(int id, eFieldDataType type) {
    if (!m_spare || m_nextSpare >= m_spare->size()) {
        auto entry = std::make_unique<sFieldStoreEntry>();
        entry->m_id = id;
        entry->m_type = type;
        return entry;
    }
    std::unique_ptr<sFieldStoreEntry> entry = std::move((*m_spare)[m_nextSpare++]);
    entry->m_id = id;
    entry->m_type = type;
    // A reused entry still holds its old values. The getters do not look at the type, so a
    // leftover number or GUID would otherwise show up in a field of another type.
    entry->m_intValue = 0;
    entry->m_guidValue = GUID{};
    // A text or blob about to be read replaces the old one in its buffer.
    if (type != eFieldDataTypeString)
        entry->m_stringValue.Empty();
    if (type != eFieldDataTypeBlob)
        entry->m_blobValue.SetSize(0);
    return entry;
}

// Appends without a search; callers have already found that the id is missing. The reference
// survives later growth of the list, since the entry itself is on the heap.
sFieldStoreEntry& CFieldStore::Add(int id, eFieldDataType type) {
    auto entry = std::make_unique<sFieldStoreEntry>();
    entry->m_id = id;
    entry->m_type = type;
    m_entries.push_back(std::move(entry));
    return *m_entries.back();
}

// Getters.

bool CFieldStore::GetValue(int id, StringW& value) const {
    // The getters return false for a missing field and leave the output untouched, so a caller can
    // preset a default.
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    value = entry->m_stringValue;
    return true;
}

// The type is not checked: for a text field this gives the entry's number member, which has
// nothing to do with its text.
bool CFieldStore::GetValue(int id, int& value) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    value = entry->m_intValue;
    return true;
}

bool CFieldStore::GetValue_bool(int id, bool& value) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    value = entry->m_intValue != 0;
    return true;
}

bool CFieldStore::GetValue(int id, CTimecode& value) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    // Timecodes are kept packed in the integer member, so the int overload returns the same 32
    // bits.
    value.SetFromDWORD(static_cast<DWORD>(entry->m_intValue));
    return true;
}

bool CFieldStore::GetValue(int id, unsigned char*& data, DWORD& count) const {
    sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    // Hands out the entry's own buffer, not a copy. The pointer is good only until the field is
    // changed or removed, or the store is read anew.
    data = entry->m_blobValue.GetData();
    count = static_cast<DWORD>(entry->m_blobValue.GetSize());
    return true;
}

bool CFieldStore::GetValue(int id, CByteArray& value) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    value.Copy(entry->m_blobValue);
    return true;
}

bool CFieldStore::GetValue(int id, CMemoryStream& stream) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    stream.Attach(entry->m_blobValue.GetData(), static_cast<int>(entry->m_blobValue.GetSize()));
    return true;
}

bool CFieldStore::GetValue(int id, GUID& value) const {
    const sFieldStoreEntry* entry = Find(id);
    if (!entry)
        return false;
    value = entry->m_guidValue;
    return true;
}

// Returns the stored number as it is, so a field holding 5 gives 5 and not 1; GetValue_bool is the
// one that reduces it to true or false.
int CFieldStore::GetBoolValue(int id, int defaultValue) const {
    const sFieldStoreEntry* entry = Find(id);
    return entry ? entry->m_intValue : defaultValue;
}

StringW CFieldStore::GetStringValue(int id, const WCHAR* defaultText) const {
    const sFieldStoreEntry* entry = Find(id);
    return entry ? entry->m_stringValue : StringW(defaultText);
}

// Setters.

int CFieldStore::SetValue(int id, int value) {
    // The setters for numbers, texts, timecodes and GUIDs return 1 if something changed and 0 if
    // the value was already there. An existing entry keeps its type and its place in the list; the
    // type is set only when the field is added.
    if (sFieldStoreEntry* entry = Find(id)) {
        if (entry->m_intValue == value)
            return 0;
        entry->m_intValue = value;
        return 1;
    }
    Add(id, eFieldDataTypeInteger).m_intValue = value;
    return 1;
}

int CFieldStore::SetValue_bool(int id, bool value) {
    return SetValue(id, value ? 1 : 0);
}

int CFieldStore::SetValue(int id, const WCHAR* value) {
    StringW text(value);
    if (sFieldStoreEntry* entry = Find(id)) {
        const StringW& current = entry->m_stringValue;
        // An exact comparison, so a change in case alone counts as a change.
        if (current.GetLength() == text.GetLength() &&
            std::equal(static_cast<const WCHAR*>(current),
                       static_cast<const WCHAR*>(current) + current.GetLength(),
                       static_cast<const WCHAR*>(text)))
            return 0;
        entry->m_stringValue = text;
        return 1;
    }
    Add(id, eFieldDataTypeString).m_stringValue = text;
    return 1;
}

int CFieldStore::SetValue(int id, const CTimecode& value) {
    const int packed = static_cast<int>(value.GetAsDWORD());
    if (sFieldStoreEntry* entry = Find(id)) {
        if (entry->m_intValue == packed)
            return 0;
        entry->m_intValue = packed;
        return 1;
    }
    Add(id, eFieldDataTypeTimecode).m_intValue = packed;
    return 1;
}

int CFieldStore::SetValue(int id, const GUID& value) {
    if (sFieldStoreEntry* entry = Find(id)) {
        if (entry->m_guidValue == value)
            return 0;
        entry->m_guidValue = value;
        return 1;
    }
    Add(id, eFieldDataTypeGUID).m_guidValue = value;
    return 1;
}

// Always reports a change, since the old bytes are not compared with the new ones. With a count of
// 0 the pointer is not read and may be null.
int CFieldStore::SetValue(int id, const void* data, DWORD count) {
    sFieldStoreEntry* entry = Find(id);
    if (!entry)
        entry = &Add(id, eFieldDataTypeBlob);
    entry->m_blobValue.SetSize(count);
    if (count)
        std::copy_n(static_cast<const BYTE*>(data), count, entry->m_blobValue.GetData());
    return 1;
}

int CFieldStore::SetValue(int id, const CByteArray& value) {
    return SetValue(id, value.GetData(), static_cast<DWORD>(value.GetSize()));
}

int CFieldStore::SetValue(int id, CMemoryStream& stream) {
    return SetValue(id, stream.GetMemoryBufferPointer(), stream.GetSize());
}

// Other operations.

bool CFieldStore::DeleteValue(int id) {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if ((*it)->m_id == id) {
            // The base of a reverse iterator points one element further on, so it is advanced once
            // to erase the entry just tested. Only the last entry with the id goes; an earlier
            // duplicate then becomes the one that Find returns.
            m_entries.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

bool CFieldStore::FieldPresent(int id) const {
    return Find(id) != nullptr;
}

int CFieldStore::GetFieldCount() const {
    return static_cast<int>(m_entries.size());
}

// The index is not checked: it has to be from 0 to GetFieldCount() - 1. Deleting a field shifts
// the indexes of those after it.
int CFieldStore::GetFieldID(int index) const {
    return m_entries[static_cast<size_t>(index)]->m_id;
}

eFieldDataType CFieldStore::GetFieldType(int index) const {
    return m_entries[static_cast<size_t>(index)]->m_type;
}

void CFieldStore::GetFieldIDList(CArray<int, int>& ids) const {
    ids.RemoveAll();
    for (const auto& entry : m_entries)
        ids.Add(entry->m_id);
}

void CFieldStore::Destroy() {
    m_entries.clear();
}

// Makes the field equal to the source's, type included. A field that the source lacks is therefore
// deleted here as well.
void CFieldStore::CopyFieldData(int id, const CFieldStore& source) {
    const sFieldStoreEntry* from = source.Find(id);
    if (!from) {
        DeleteValue(id);
        return;
    }
    if (sFieldStoreEntry* to = Find(id)) {
        // Both pointers are the same entry when a store copies from itself, and then there is
        // nothing to do.
        if (to != from)
            *to = *from;
        return;
    }
    m_entries.push_back(std::make_unique<sFieldStoreEntry>(*from));
}

void CFieldStore::CopyMatchingFieldsFrom(const CFieldStore& source, ULONGLONG mask) {
    // Copies first, so a store can take its own fields.
    std::vector<sFieldStoreEntry> copies;
    for (const auto& entry : source.m_entries)
        if (FlagsHoldAll(entry->m_id, mask))
            copies.push_back(*entry);
    for (sFieldStoreEntry& copy : copies) {
        // The old entry is removed rather than overwritten, so copied fields end up at the back of
        // the list in the order of the source.
        DeleteValue(copy.m_id);
        m_entries.push_back(std::make_unique<sFieldStoreEntry>(std::move(copy)));
    }
}

void CFieldStore::EraseMatchingFields(ULONGLONG mask, CFieldWriteSink* sink) {
    if (!sink)
        return;
    // The ids first: a sink on this very store removes entries while we go.
    std::vector<int> ids;
    // One common bit is enough here: flags 1 match a mask of 3, though CopyMatchingFieldsFrom
    // would pass that field over. An id that occurs twice is listed twice, so both entries get
    // their own DeleteValue.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (CDataFieldTable::GetFieldAttributeFlags((*it)->m_id) & mask)
            ids.push_back((*it)->m_id);
    for (int id : ids)
        sink->DeleteValue(id);
}

void CFieldStore::EraseMatchingFieldsDirect(ULONGLONG mask) {
    // The sink writes back into this store, so the general version above does the selecting for
    // both.
    CDirectFieldStoreWriteSink sink(this);
    EraseMatchingFields(mask, &sink);
}

// Streams.

void CFieldStore::WriteStream(CStream& stream, ULONGLONG mask) const {
    // Writes the marker, then a header word and value per field, then the end word. A mask of 0
    // selects every field; otherwise a field needs all bits of the mask.
    CRecordWriter out(stream);
    out.U32(kCurrentMarker);
    for (const auto& entry : m_entries) {
        if (mask && !FlagsHoldAll(entry->m_id, mask))
            continue;
        // The type goes in the upper 16 bits and the id in the lower: type 1 with id 203 would be
        // 0x000100CB. Storing the type lets a reader step over a field whose id it does not know.
        out.U32(static_cast<DWORD>(entry->m_type) << 16 |
                (static_cast<DWORD>(entry->m_id) & 0xFFFF));
        WriteValue(out, *entry);
    }
    out.U32(kEndOfFields);
    // Needed because the writer may still hold up to a block of data.
    out.Flush();
}

void CFieldStore::WriteStreamAll(CStream& stream) const {
    WriteStream(stream, 0);
}

void CFieldStore::WriteStreamPersistent(CStream& stream) const {
    WriteStream(stream, kFieldPersistent);
}

void CFieldStore::ReadStream(CStream& stream) {
    // The entries of the store's previous contents serve the new fields, so a store read
    // again and again (a host walking a queue) keeps its allocations; what is left over
    // goes when the read ends, however it ends.
    std::vector<std::unique_ptr<sFieldStoreEntry>> spare;
    spare.swap(m_entries);
    // Makes room for as many fields as before, so reading a similar record does not regrow the
    // list.
    m_entries.reserve(spare.size());
    m_spare = &spare;
    m_nextSpare = 0;
    // m_spare points at a local vector, so it has to be cleared on every way out, exceptions
    // included. Being declared after the vector, this object is destroyed before it. If a read
    // throws, the store keeps the fields read up to then and not its earlier contents.
    struct Forget {
        CFieldStore* store;
        ~Forget() { store->m_spare = nullptr; }
    } forget{this};
    DWORD marker;
    stream.read_uint32(marker);
    if ((marker & kMarkerMask) == kMarker) {
        ReadCurrentLayout(stream);
    } else {
        // The older layout has no marker: the four bytes just read are its first field id, or its
        // end mark, and have to be read again.
        stream.SeekToPos(stream.GetCurrentPos() - 4);
        ReadOlderLayout(stream);
    }
}

void CFieldStore::ReadCurrentLayout(CStream& stream) {
    for (;;) {
        DWORD word;
        stream.read_uint32(word);
        if (word == kEndOfFields)
            return;
        // Made in place: a blob is read once, straight into its entry.
        auto entry =
            NewEntry(static_cast<int>(word & 0xFFFF), static_cast<eFieldDataType>(word >> 16));
        ReadValue(stream, entry->m_type, *entry);
        // The value has been read by now, which keeps the stream in step even when the field is
        // dropped.
        if (static_cast<DWORD>(entry->m_id) < kFirstUnknownId)
            m_entries.push_back(std::move(entry));
    }
}

void CFieldStore::ReadOlderLayout(CStream& stream) {
    for (;;) {
        LONG id;
        stream.read_int32(id);
        // This layout ends with -1, the same bits as the end word of the current one.
        if (id == -1)
            return;
        // Tested before the ids are moved; otherwise old id 192, which becomes 120, would be taken
        // for a retired one.
        if (id >= kFirstRetiredId && id < kFirstMovedId) {
            sFieldStoreEntry dropped;
            switch (kRetiredTypes[id - kFirstRetiredId]) {
                case 's':
                    // The value has to be consumed although nobody wants it, or the next id would
                    // be read from the middle of it.
                    ReadValue(stream, eFieldDataTypeString, dropped);
                    break;
                case 'i':
                    ReadValue(stream, eFieldDataTypeInteger, dropped);
                    break;
                case 'b':
                    ReadValue(stream, eFieldDataTypeBlob, dropped);
                    break;
                default:
                    break;
            }
            continue;
        }
        if (id >= kFirstMovedId)
            id -= kMovedBy;
        // This layout stores no types, so the table supplies the type, and it has to be asked with
        // the id after the move.
        auto entry = NewEntry(id, CDataFieldTable::GetFieldDataType(id));
        ReadValue(stream, entry->m_type, *entry);
        m_entries.push_back(std::move(entry));
    }
}

// Export.

resultCode CFieldStore::ExportToFilter(CExportFilter* filter) const {
    // Fields go out in list order, and the first failure ends the export. The fields before it
    // have already been written to the filter.
    for (const auto& entry : m_entries) {
        resultCode result;
        switch (entry->m_type) {
            case eFieldDataTypeInteger:
                result = filter->WriteField(entry->m_id, entry->m_intValue);
                break;
            case eFieldDataTypeString:
                result = filter->WriteField(entry->m_id,
                                            static_cast<const WCHAR*>(entry->m_stringValue));
                break;
            case eFieldDataTypeTimecode:
                // The packed number is turned back into a CTimecode so that the filter's timecode
                // overload is chosen and not the one for integers.
                result = filter->WriteField(entry->m_id,
                                            CTimecode(static_cast<DWORD>(entry->m_intValue)));
                break;
            case eFieldDataTypeBlob:
                result = filter->WriteField(entry->m_id, entry->m_blobValue.GetData(),
                                            static_cast<DWORD>(entry->m_blobValue.GetSize()));
                break;
            case eFieldDataTypeGUID:
                result = filter->WriteField(entry->m_id, entry->m_guidValue);
                break;
            default:
                // An entry with a type outside the five above can come from a stream, since the
                // reader takes the type as it finds it. Here it stops the export.
                return resultCode::MakeBugCheck("CFieldStore::ExportToFilter()", kSourceName, 824,
                                                nullptr);
        }
        if (result.Failed())
            return result;
    }
    return resultCode();
}

// Query by example.

bool CFieldStore::MatchesSearchFields(const CFieldStore& query, bool wildcards) const {
    // Every field of the query has to accept this store, so an empty query matches everything.
    for (const auto& field : query.m_entries)
        if (!QueryFieldAccepts(*field, wildcards))
            return false;
    return true;
}

// Decides for one query field whether this store fits. Range flags are looked at first, then the
// tape field and the assignment fields with rules of their own, and last a comparison by the
// field's type. A field handled by an earlier case never reaches the later ones.
bool CFieldStore::QueryFieldAccepts(const sFieldStoreEntry& query, bool wildcards) const {
    const int q = query.m_id;
    const ULONGLONG flags = CDataFieldTable::GetFieldAttributeFlags(q);
    const bool wholeDays = (flags & kFieldSearchWholeDays) != 0;
    LONG v = query.m_intValue;
    int stored = 0;

    if (flags & kFieldSearchLowerBound) {
        // The query field holds only the limit; its associated field names the one to compare. A
        // store without that field does not match.
        const int searched = CDataFieldTable::GetAssociatedFieldID(q);
        // With an offset of 0, a limit of 90000 is moved back to 86400 as a lower bound and on to
        // 172799 as an upper one, so the whole of the limit's day is included.
        if (wholeDays)
            v = StartOfLocalDay(v);
        return GetValue(searched, stored) && stored >= v;
    }
    if (flags & kFieldSearchUpperBound) {
        // Two steps are needed here: the upper bound's associated field is itself a field whose
        // associated field is the one to compare.
        const int searched =
            CDataFieldTable::GetAssociatedFieldID(CDataFieldTable::GetAssociatedFieldID(q));
        if (wholeDays)
            v = EndOfLocalDay(v);
        return GetValue(searched, stored) && stored <= v;
    }
    if (q == kTapeSearchField) {
        // An empty search text sets no condition, so even a store without tape fields is accepted.
        if (query.m_stringValue.IsEmpty())
            return true;
        const StringW pattern = Trimmed(query.m_stringValue);
        // A match in one of the five fields is enough. The pattern is used as entered, without the
        // stars that ordinary text fields get further down.
        for (int id : kTapeIdFields) {
            StringW text;
            if (GetValue(id, text) && TextMatches(Trimmed(text), pattern, wildcards))
                return true;
        }
        return false;
    }
    // A lower limit is compared with the assignment's end and, below, an upper limit with its
    // start, so together they find assignments that overlap the range. With limits 100 and 200, an
    // assignment from 150 to 300 fits, as 300 >= 100 and 150 <= 200.
    if (q == 640 || q == 642) {
        if (wholeDays)
            v = StartOfLocalDay(v);
        if (GetValue(kAssignmentEnd, stored) && stored >= v)
            return true;
        // 642 also accepts a store by its single assignment date when the end is missing or too
        // early; 640 does not. 643 and 641 differ in the same way for the upper limit.
        return q == 642 && GetValue(kAssignmentDate, stored) && stored >= v;
    }
    if (q == 641 || q == 643) {
        if (wholeDays)
            v = EndOfLocalDay(v);
        if (GetValue(kAssignmentStart, stored) && stored <= v)
            return true;
        return q == 643 && GetValue(kAssignmentDate, stored) && stored <= v;
    }
    // The type comes from the table and not from the query's entry, so the query has to hold its
    // value in the member for that type.
    switch (CDataFieldTable::GetFieldDataType(q)) {
        case eFieldDataTypeInteger:
            return GetValue(q, stored) && stored == v;
        case eFieldDataTypeString: {
            // As with the tape field, an empty text accepts every store, including one that lacks
            // the field.
            if (query.m_stringValue.IsEmpty())
                return true;
            StringW text;
            if (!GetValue(q, text))
                return false;
            StringW pattern = Trimmed(query.m_stringValue);
            // The stars let the text match anywhere in the field: a query of " abc " is trimmed
            // and becomes *abc*.
            if (wildcards)
                pattern = u"*" + pattern + u"*";
            return TextMatches(Trimmed(text), pattern, wildcards);
        }
        // Timecodes, blobs and GUIDs are not compared, so such a query field never rules a store
        // out.
        default:
            return true;
    }
}
