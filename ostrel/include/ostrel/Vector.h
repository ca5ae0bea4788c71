#pragma once

// zelVector, an untyped array of fixed-size elements whose storage the Zel Platform
// manages, and the numeric arrays built the same way. Growth that the platform refuses
// is reported and leaves the array as it was.

#include <cstdint>
#include <type_traits>

#include "ostrel/Export.h"
#include "ostrel/Interfaces.h"
#include "ostrel/Layout.h"

class OSTREL_API zelVector {
public:
    explicit zelVector(unsigned elementSize);
    ~zelVector();
    zelVector(const zelVector&) = delete;
    zelVector& operator=(const zelVector&) = delete;

    void Empty();
    // Adds (opens) `count` elements and returns the first of them; null when the
    // platform refused the growth.
    void* Append(unsigned count);
    void* Insert(unsigned index, unsigned count);
    void Collapse(unsigned index, unsigned count);
    void SetAlloc(unsigned count);
    // Forgets the buffer without freeing it: the caller has taken it through base().
    void Detach();
    // Takes the other vector's buffer; both must have the same element size.
    void StealVectorData(zelVector& source);

    unsigned GetCount() const { return m_data.count; }
    // The element at `index`; null for an index outside the vector.
    void* ptr(unsigned index);
    const void* ptr(unsigned index) const;
    void* base() { return m_data.data; }
    const void* base() const { return m_data.data; }

private:
    friend struct ostrel::Words;

    zelVectorData m_data;
};

template <class T> class OSTREL_API zelNumericArray {
public:
    zelNumericArray();
    ~zelNumericArray();
    zelNumericArray(const zelNumericArray&) = delete;
    zelNumericArray& operator=(const zelNumericArray&) = delete;

    void Empty();
    unsigned GetCount() const { return m_vec.count; }
    bool IsEmpty() const { return m_vec.count == 0; }
    // No range test: the index must be below the count.
    T operator[](unsigned index) const { return static_cast<const T*>(m_vec.data)[index]; }
    T& operator[](unsigned index) { return static_cast<T*>(m_vec.data)[index]; }
    T* GetDataPtr() { return static_cast<T*>(m_vec.data); }
    const T* GetDataPtr() const { return static_cast<const T*>(m_vec.data); }
    T* GetElementPtr(unsigned index) { return static_cast<T*>(m_vec.data) + index; }
    const T* GetElementPtr(unsigned index) const {
        return static_cast<const T*>(m_vec.data) + index;
    }

    void Append(T value);
    void Append(const T* values, unsigned count);
    void Append(const zelNumericArray& other);
    void Copy(const zelNumericArray& other);
    void InsertAt(unsigned index, T value);
    void InsertAt(unsigned index, const T* values, unsigned count);
    void RemoveAt(unsigned index, unsigned count);
    void SetCount(unsigned count);
    void SetAlloc(unsigned count);

    int Find(T value) const;
    bool IsPresent(T value) const { return Find(value) >= 0; }
    bool AddUnique(T value);
    bool RemoveUnique(T value);
    void Sort(bool ascending);

    // The array record: type tag with version 1, the count, the elements.
    bool Write(IZELDataSink* sink) const requires std::is_unsigned_v<T>;
    bool Read(IZELDataSource* source) requires std::is_unsigned_v<T>;

private:
    static int sorthelper_ascending(const void* a, const void* b);
    static int sorthelper_descending(const void* a, const void* b);
    T* Grow(unsigned count);
    T* Open(unsigned index, unsigned count);
    bool Overlaps(const T* values) const;
    friend struct ostrel::Words;

    zelVectorData m_vec;
};

using uint8_Array = zelNumericArray<std::uint8_t>;
using int8_Array = zelNumericArray<std::int8_t>;
using uint16_Array = zelNumericArray<std::uint16_t>;
using int16_Array = zelNumericArray<std::int16_t>;
using uint32_Array = zelNumericArray<std::uint32_t>;
using int32_Array = zelNumericArray<std::int32_t>;
using uint64_Array = zelNumericArray<std::uint64_t>;
using int64_Array = zelNumericArray<std::int64_t>;

extern template class zelNumericArray<std::uint8_t>;
extern template class zelNumericArray<std::int8_t>;
extern template class zelNumericArray<std::uint16_t>;
extern template class zelNumericArray<std::int16_t>;
extern template class zelNumericArray<std::uint32_t>;
extern template class zelNumericArray<std::int32_t>;
extern template class zelNumericArray<std::uint64_t>;
extern template class zelNumericArray<std::int64_t>;
