/*
 * Keeps an untyped vector of fixed-size elements and a typed array of integers, each over a small
 * record of data pointer, count and element size. Growing, inserting and removing go through
 * Forward, which is handed the address of that record, while lookup, sorting and serialising work
 * on the record directly. A call that adds elements yields the first new place, or null after a
 * refusal, and the values are written there afterwards. Such a pointer holds only until the
 * storage next moves.
 */
#include "ostrel/Vector.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Binding.h"

using ostrel::Forward;

zelVector::zelVector(unsigned elementSize) : m_data{nullptr, 0, elementSize, 0, 0} {
    Forward<132>(&m_data, elementSize);
}

zelVector::~zelVector() {
    Forward<133>(&m_data);
}

void zelVector::Empty() {
    Forward<137>(&m_data);
}

void* zelVector::Append(unsigned count) {
    void* first = Forward<135>(&m_data, count);
    // A null result is an error only if elements were asked for; adding zero elements may give
    // null without a report.
    OSTREL_CHECK(first != NULL || count == 0, "ptr != NULL", ostrel::kHeaderVector);
    return first;
}

void* zelVector::Insert(unsigned index, unsigned count) {
    void* first = Forward<134>(&m_data, index, count);
    OSTREL_CHECK(first != NULL || count == 0, "ptr != NULL", ostrel::kHeaderVector);
    return first;
}

void zelVector::Collapse(unsigned index, unsigned count) {
    Forward<136>(&m_data, index, count);
}

void zelVector::SetAlloc(unsigned count) {
    Forward<138>(&m_data, count);
}

// Forgets the storage without releasing it, so the pointer must be taken before this call. The
// element size stays, and the vector can be filled again.
void zelVector::Detach() {
    m_data.data = nullptr;
    m_data.count = 0;
    m_data.alloc = 0;
}

// Moves the storage over without copying elements. Both element sizes must match, because ptr()
// steps through the bytes by this vector's own size.
void zelVector::StealVectorData(zelVector& source) {
    if (!OSTREL_CHECK(m_data.chunk_size == source.m_data.chunk_size,
                      "m_data.chunk_size == src.m_data.chunk_size", ostrel::kSourceVector))
        return;
    // This must come before Empty(), which would otherwise drop the very elements to be kept.
    if (&source == this)
        return;
    Empty();
    m_data.data = source.m_data.data;
    m_data.alloc = source.m_data.alloc;
    m_data.count = source.m_data.count;
    // The source lets go of the storage, so that only one of the two vectors releases it.
    source.m_data.data = nullptr;
    source.m_data.alloc = 0;
    source.m_data.count = 0;
}

void* zelVector::ptr(unsigned index) {
    if (!OSTREL_CHECK(index < m_data.count, "index < m_data.count", ostrel::kHeaderVector))
        return nullptr;
    // The index is widened before the multiplication, so the product is formed in size_t: index 3
    // with 8-byte elements gives byte 24.
    return static_cast<char*>(m_data.data) + static_cast<size_t>(index) * m_data.chunk_size;
}

const void* zelVector::ptr(unsigned index) const {
    // Casting const away lets both versions share one range check; the other version changes
    // nothing in the vector.
    return const_cast<zelVector*>(this)->ptr(index);
}

namespace {

// Only the unsigned widths are stored. Some compilers instantiate the constrained record
// operations for the signed arrays too, so the others get a tag that refuses.
template <class T> struct ArrayTag {
    static constexpr const char* name = "";
    static bool Write(IZELDataSink*, T) { return false; }
    static bool Read(IZELDataSource*, T*) { return false; }
};
// Each specialisation pairs a tag name with the sink and source calls of the same width. Write and
// Read both use the name, so it is part of the stored format.
template <> struct ArrayTag<std::uint8_t> {
    static constexpr const char* name = "uint8_Array";
    static bool Write(IZELDataSink* sink, std::uint8_t v) { return sink->WriteUInt8(v); }
    static bool Read(IZELDataSource* source, std::uint8_t* v) { return source->ReadUInt8(v); }
};
template <> struct ArrayTag<std::uint16_t> {
    static constexpr const char* name = "uint16_Array";
    static bool Write(IZELDataSink* sink, std::uint16_t v) { return sink->WriteUInt16(v); }
    static bool Read(IZELDataSource* source, std::uint16_t* v) { return source->ReadUInt16(v); }
};
template <> struct ArrayTag<std::uint32_t> {
    static constexpr const char* name = "uint32_Array";
    static bool Write(IZELDataSink* sink, std::uint32_t v) { return sink->WriteUInt32(v); }
    static bool Read(IZELDataSource* source, std::uint32_t* v) { return source->ReadUInt32(v); }
};
template <> struct ArrayTag<std::uint64_t> {
    static constexpr const char* name = "uint64_Array";
    static bool Write(IZELDataSink* sink, std::uint64_t v) { return sink->WriteUInt64(v); }
    static bool Read(IZELDataSource* source, std::uint64_t* v) { return source->ReadUInt64(v); }
};

} // namespace

template <class T> zelNumericArray<T>::zelNumericArray() : m_vec{nullptr, 0, sizeof(T), 0, 0} {
    Forward<132>(&m_vec, static_cast<unsigned>(sizeof(T)));
}

template <class T> zelNumericArray<T>::~zelNumericArray() {
    Forward<133>(&m_vec);
}

template <class T> void zelNumericArray<T>::Empty() {
    Forward<137>(&m_vec);
}

// Growth through the platform; a refusal is reported and nothing may be stored.
template <class T> T* zelNumericArray<T>::Grow(unsigned count) {
    // Unlike zelVector::Append, a null result is reported here even for a count of zero, so
    // callers deal with zero before they get here.
    T* first = static_cast<T*>(Forward<135>(&m_vec, count));
    OSTREL_CHECK(first != NULL, "ptr != NULL", ostrel::kHeaderNumericArray);
    return first;
}

template <class T> T* zelNumericArray<T>::Open(unsigned index, unsigned count) {
    T* first = static_cast<T*>(Forward<134>(&m_vec, index, count));
    OSTREL_CHECK(first != NULL, "ptr != NULL", ostrel::kHeaderNumericArray);
    return first;
}

// Tells whether the values start inside this array's own elements. An empty array without storage
// overlaps nothing.
template <class T> bool zelNumericArray<T>::Overlaps(const T* values) const {
    const T* begin = GetDataPtr();
    return begin && values >= begin && values < begin + m_vec.count;
}

// The value arrives as a copy, so one of the array's own elements can be appended even if the
// growth moves the storage.
template <class T> void zelNumericArray<T>::Append(T value) {
    if (T* place = Grow(1))
        *place = value;
}

template <class T> void zelNumericArray<T>::Append(const T* values, unsigned count) {
    if (count == 0)
        return;
    if (Overlaps(values)) {
        // The growth may move the elements being copied.
        std::vector<T> copy(values, values + count);
        // The copy lies outside this array, so the second call passes the overlap test and goes no
        // deeper.
        Append(copy.data(), count);
        return;
    }
    if (T* place = Grow(count))
        std::memcpy(place, values, static_cast<size_t>(count) * sizeof(T));
}

template <class T> void zelNumericArray<T>::Append(const zelNumericArray& other) {
    // Appending an array to itself takes the overlap path above: {1, 2} becomes {1, 2, 1, 2}.
    Append(other.GetDataPtr(), other.GetCount());
}

template <class T> void zelNumericArray<T>::Copy(const zelNumericArray& other) {
    // Without this, Empty() would discard the elements before they could be copied.
    if (&other == this)
        return;
    Empty();
    Append(other);
}

template <class T> void zelNumericArray<T>::InsertAt(unsigned index, T value) {
    if (T* place = Open(index, 1))
        *place = value;
}

template <class T>
void zelNumericArray<T>::InsertAt(unsigned index, const T* values, unsigned count) {
    if (count == 0)
        return;
    // Opening the gap can shift the source elements as well as move the storage, so they are
    // copied out first.
    if (Overlaps(values)) {
        std::vector<T> copy(values, values + count);
        InsertAt(index, copy.data(), count);
        return;
    }
    if (T* place = Open(index, count))
        std::memcpy(place, values, static_cast<size_t>(count) * sizeof(T));
}

template <class T> void zelNumericArray<T>::RemoveAt(unsigned index, unsigned count) {
    if (count == 0)
        return;
    // The subtraction avoids a sum that could wrap. With 5 elements, index 2 and count 0xFFFFFFFF
    // would add up to 1 and pass, whereas here the count is compared with 3. The first test keeps
    // the subtraction from going below zero.
    if (!OSTREL_CHECK(index <= m_vec.count && count <= m_vec.count - index,
                      "index + count <= m_vec.count", ostrel::kHeaderNumericArray))
        return;
    Forward<136>(&m_vec, index, count);
}

template <class T> void zelNumericArray<T>::SetCount(unsigned count) {
    // Shrinking cuts the tail: from 5 to 3 removes two elements at index 3. Growing from 3 to 5
    // adds two places, to which nothing is written here.
    if (count < m_vec.count)
        Forward<136>(&m_vec, count, m_vec.count - count);
    else if (count > m_vec.count)
        Grow(count - m_vec.count);
}

template <class T> void zelNumericArray<T>::SetAlloc(unsigned count) {
    Forward<138>(&m_vec, count);
}

// Searches from the front and gives the index of the first match, or -1.
template <class T> int zelNumericArray<T>::Find(T value) const {
    for (unsigned i = 0; i < m_vec.count; ++i) {
        if ((*this)[i] == value)
            return static_cast<int>(i);
    }
    return -1;
}

template <class T> bool zelNumericArray<T>::AddUnique(T value) {
    if (IsPresent(value))
        return false;
    Append(value);
    return true;
}

// Removes the first match only: taking 4 out of {4, 7, 4} leaves {7, 4}. The index comes from
// Find, so it needs no range check.
template <class T> bool zelNumericArray<T>::RemoveUnique(T value) {
    int index = Find(value);
    if (index < 0)
        return false;
    Forward<136>(&m_vec, static_cast<unsigned>(index), 1u);
    return true;
}

template <class T> int zelNumericArray<T>::sorthelper_ascending(const void* a, const void* b) {
    T first = *static_cast<const T*>(a);
    T second = *static_cast<const T*>(b);
    // Comparing instead of subtracting keeps the sign right for all widths; a 64-bit difference of
    // 0x100000000 cut to a 32-bit int would read as equal.
    return first < second ? -1 : second < first ? 1 : 0;
}

template <class T> int zelNumericArray<T>::sorthelper_descending(const void* a, const void* b) {
    return sorthelper_ascending(b, a);
}

template <class T> void zelNumericArray<T>::Sort(bool ascending) {
    // Nothing to order, and qsort is not handed the null data of an empty array.
    if (m_vec.count < 2)
        return;
    std::qsort(m_vec.data, m_vec.count, sizeof(T),
               ascending ? sorthelper_ascending : sorthelper_descending);
}

template <class T>
bool zelNumericArray<T>::Write(IZELDataSink* sink) const requires std::is_unsigned_v<T> {
    // The order is tag, count, elements, and Read must follow it: {5, 9} goes out as the tag, 2,
    // 5, 9. A refusal stops the writing and leaves what was already sent in the sink.
    if (!sink->WriteTypeTag(ArrayTag<T>::name, 1) || !sink->WriteUInt32(m_vec.count))
        return false;
    for (unsigned i = 0; i < m_vec.count; ++i) {
        if (!ArrayTag<T>::Write(sink, (*this)[i]))
            return false;
    }
    return true;
}

// The count comes from outside data and the elements are added at once; the platform
// refuses a growth beyond its limit, and its sources fail reads past their end.
template <class T>
bool zelNumericArray<T>::Read(IZELDataSource* source) requires std::is_unsigned_v<T> {
    // The old elements go first, so a wrong tag or an unreadable count leaves the array empty.
    // Only a true result means that every element was read.
    Empty();
    if (source->ReadTypeTag(ArrayTag<T>::name, 1, 1) == 0)
        return false;
    std::uint32_t count = 0;
    if (!source->ReadUInt32(&count))
        return false;
    // An empty array is a valid result, and Grow would report a null pointer for it as a failure.
    if (count == 0)
        return true;
    T* elements = Grow(count);
    if (!elements)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ArrayTag<T>::Read(source, &elements[i]))
            return false;
    }
    return true;
}

// The member definitions live in this source file, so other sources can link only to the types
// instantiated here. A new element type needs its own line.
template class zelNumericArray<std::uint8_t>;
template class zelNumericArray<std::int8_t>;
template class zelNumericArray<std::uint16_t>;
template class zelNumericArray<std::int16_t>;
template class zelNumericArray<std::uint32_t>;
template class zelNumericArray<std::int32_t>;
template class zelNumericArray<std::uint64_t>;
template class zelNumericArray<std::int64_t>;
