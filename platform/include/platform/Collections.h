#pragma once

// The framework's array collections, over std::vector.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Object.h"

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
        m_items.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize));
    }
    void RemoveAll() { m_items.clear(); }
    void FreeExtra() { m_items.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR i) const { return m_items[static_cast<size_t>(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_items[static_cast<size_t>(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE value) { m_items[static_cast<size_t>(i)] = value; }
    TYPE& ElementAt(INT_PTR i) { return m_items[static_cast<size_t>(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_items[static_cast<size_t>(i)]; }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }

    INT_PTR Add(ARG_TYPE value) {
        m_items.push_back(TYPE(value));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }
    void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1) {
        if (i > GetSize())
            SetSize(i);
        m_items.insert(m_items.begin() + i, static_cast<size_t>(count), TYPE(value));
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }

    // For range-for and the standard algorithms.
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TYPE> m_items;
};

using CByteArray = CArray<BYTE, BYTE>;
using CWordArray = CArray<WORD, WORD>;
using CDWordArray = CArray<DWORD, DWORD>;

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray<CString, const CString&>::Add;
    INT_PTR Add(const char* text) { return CArray<CString, const CString&>::Add(CString(text)); }
};
