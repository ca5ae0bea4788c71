/*
 * Holds an ordered list of sort keys, each a field number with an ascending value, and carries it
 * through a CStream as a 32-bit count followed by that many pairs. GetField and IsAscending answer
 * 0 for an index outside the list, so a caller needs the count to tell that from a stored 0.
 */
#include "kolvane/SortOrderData.h"

#include "tavrel/Stream.h"
#include "text/WireStreamCounts.h"

IMPLEMENT_DYNAMIC(CSortOrderData, CObject)

namespace {

// Two 32-bit integers per key, so a count of 3 asks the stream for 24 bytes.
constexpr ULONGLONG kKeySize = 8;

} // namespace

CSortOrderData::CSortOrderData() = default;

CSortOrderData::CSortOrderData(const CSortOrderData& other) : CObject(), m_keys(other.m_keys) {}

CSortOrderData& CSortOrderData::operator=(const CSortOrderData& other) {
    m_keys = other.m_keys;
    return *this;
}

CSortOrderData::~CSortOrderData() = default;

int CSortOrderData::GetField(int index) const {
    if (index < 0 || index >= GetCount())
        return 0;
    return m_keys[static_cast<size_t>(index)].field;
}

int CSortOrderData::IsAscending(int index) const {
    if (index < 0 || index >= GetCount())
        return 0;
    return m_keys[static_cast<size_t>(index)].ascending;
}

void CSortOrderData::WriteStream(CStream& stream) const {
    stream.write_int32(static_cast<LONG>(m_keys.size()));
    for (const Key& key : m_keys) {
        stream.write_int32(key.field);
        stream.write_int32(key.ascending);
    }
}

void CSortOrderData::ReadStream(CStream& stream) {
    LONG count = 0;
    stream.read_int32(count);
    // A negative count asks for more than any stream holds.
    WireStreamCounts::Require(stream, count < 0 ? ~0ull : kKeySize * static_cast<ULONGLONG>(count));
    std::vector<Key> keys(static_cast<size_t>(count));
    for (Key& key : keys) {
        stream.read_int32(key.field);
        stream.read_int32(key.ascending);
    }
    // Swapped in after the last pair is read, so an exception part way leaves the old keys.
    m_keys.swap(keys);
}
