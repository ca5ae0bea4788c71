#pragma once

// The framework's array collections, over std::vector.

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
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
    // Makes room for count elements without adding any.
    void Reserve(INT_PTR count) { m_items.reserve(static_cast<size_t>(count < 0 ? 0 : count)); }
    // Exchanges elements and storage with other, copying and moving none.
    void Swap(CArray& other) noexcept { m_items.swap(other.m_items); }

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
    // Takes an element that is not needed afterwards, for arrays passing elements by
    // reference.
    INT_PTR Add(TYPE&& value) requires std::is_same_v<ARG_TYPE, const TYPE&> {
        m_items.push_back(std::move(value));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    // Moves other's elements to the end and leaves other empty; other keeps its storage for
    // reuse.
    INT_PTR Append(CArray&& other) {
        INT_PTR first = GetSize();
        if (this == &other)
            return first;
        m_items.insert(m_items.end(), std::make_move_iterator(other.m_items.begin()),
                       std::make_move_iterator(other.m_items.end()));
        other.m_items.clear();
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

// The framework's array of untyped pointers, which it does not own.
class CPtrArray : public CArray<void*, void*> {};

// A pointer array seen through its element type: the base keeps untyped pointers, the
// typed operations cast them back. The array owns nothing it points to.
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE_CLASS::GetAt(i)); }
    TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(i)); }
    void SetAt(INT_PTR i, TYPE value) { BASE_CLASS::SetAt(i, value); }
    INT_PTR Add(TYPE value) { return BASE_CLASS::Add(value); }
    void InsertAt(INT_PTR i, TYPE value, INT_PTR count = 1) {
        BASE_CLASS::InsertAt(i, value, count);
    }
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
};

// A position in a walk over a collection; null ends the walk.
struct __POSITION {};
using POSITION = __POSITION*;

// The framework's map from 8-bit strings (compared exactly) to objects, which it does not
// own. Entries sit in a fixed table of hash chains and are taken from blocks of
// blockSize; a walk visits them in table order, which is neither sorted nor the order of
// insertion.
class CMapStringToOb : public CObject {
public:
    explicit CMapStringToOb(INT_PTR blockSize = 10) : m_blockSize(blockSize < 1 ? 1 : blockSize) {}
    ~CMapStringToOb() override = default;
    CMapStringToOb(const CMapStringToOb&) = delete;
    CMapStringToOb& operator=(const CMapStringToOb&) = delete;

    INT_PTR GetCount() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    BOOL Lookup(const char* key, CObject*& value) const {
        const CAssoc* assoc = Find(key, Hash(key));
        if (!assoc)
            return FALSE;
        value = assoc->value;
        return TRUE;
    }
    // Replaces the value of an existing key; the old value is the caller's.
    void SetAt(const char* key, CObject* value) {
        UINT hash = Hash(key);
        if (CAssoc* assoc = Find(key, hash)) {
            assoc->value = value;
            return;
        }
        CAssoc* assoc = NewAssoc();
        assoc->hash = hash;
        assoc->key = key;
        assoc->value = value;
        CAssoc*& head = m_table[hash % kTableSize];
        assoc->next = head;
        head = assoc;
        ++m_count;
    }
    void RemoveAll() {
        for (auto& head : m_table)
            head = nullptr;
        m_blocks.clear();
        m_used = 0;
        m_count = 0;
    }

    POSITION GetStartPosition() const { return ToPosition(FirstFrom(0)); }
    void GetNextAssoc(POSITION& position, CString& key, CObject*& value) const {
        const CAssoc* assoc = reinterpret_cast<const CAssoc*>(position);
        key = assoc->key;
        value = assoc->value;
        const CAssoc* next = assoc->next ? assoc->next : FirstFrom(assoc->hash % kTableSize + 1);
        position = ToPosition(next);
    }

private:
    struct CAssoc {
        CAssoc* next = nullptr;
        UINT hash = 0;
        CString key;
        CObject* value = nullptr;
    };
    static constexpr UINT kTableSize = 17;

    static UINT Hash(const char* key) {
        UINT hash = 2166136261u;
        for (const char* p = key ? key : ""; *p; ++p)
            hash = (hash ^ static_cast<BYTE>(*p)) * 16777619u;
        return hash;
    }
    CAssoc* Find(const char* key, UINT hash) const {
        for (CAssoc* assoc = m_table[hash % kTableSize]; assoc; assoc = assoc->next)
            if (assoc->hash == hash && assoc->key == (key ? key : ""))
                return assoc;
        return nullptr;
    }
    CAssoc* NewAssoc() {
        if (m_blocks.empty() || m_used == m_blockSize) {
            m_blocks.push_back(std::make_unique<CAssoc[]>(static_cast<size_t>(m_blockSize)));
            m_used = 0;
        }
        return &m_blocks.back()[static_cast<size_t>(m_used++)];
    }
    const CAssoc* FirstFrom(UINT bucket) const {
        for (; bucket < kTableSize; ++bucket)
            if (m_table[bucket])
                return m_table[bucket];
        return nullptr;
    }
    static POSITION ToPosition(const CAssoc* assoc) {
        return reinterpret_cast<POSITION>(const_cast<CAssoc*>(assoc));
    }

    CAssoc* m_table[kTableSize] = {};
    std::vector<std::unique_ptr<CAssoc[]>> m_blocks;
    INT_PTR m_blockSize;
    INT_PTR m_used = 0;
    INT_PTR m_count = 0;
};

// The hash of a map key: integral keys and enumerations hash to their value. Other key
// types bring an overload of their own (found by argument-dependent look-up).
template <class KEY>
requires std::is_integral_v<KEY> || std::is_enum_v<KEY>
inline UINT HashKey(KEY key) {
    return static_cast<UINT>(key);
}

// The framework's hash map from keys to values: a fixed table of 17 hash chains; a walk
// visits the entries in table order, which is neither sorted nor the order of insertion.
// Values are copied in and out; the map owns nothing they point to.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
    CMap() = default;
    ~CMap() override = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_assocs.size()); }
    BOOL IsEmpty() const { return m_assocs.empty(); }

    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        const CAssoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        value = assoc->value;
        return TRUE;
    }
    // The value of key, added (value-initialised) when missing.
    VALUE& operator[](ARG_KEY key) {
        if (CAssoc* assoc = Find(key))
            return assoc->value;
        auto assoc = std::make_unique<CAssoc>();
        assoc->key = key;
        CAssoc*& head = m_table[HashKey(key) % kTableSize];
        assoc->next = head;
        head = assoc.get();
        m_assocs.push_back(std::move(assoc));
        return head->value;
    }
    // Replaces the value of an existing key.
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    void RemoveAll() {
        for (auto& head : m_table)
            head = nullptr;
        m_assocs.clear();
    }

    POSITION GetStartPosition() const { return ToPosition(FirstFrom(0)); }
    void GetNextAssoc(POSITION& position, KEY& key, VALUE& value) const {
        const CAssoc* assoc = reinterpret_cast<const CAssoc*>(position);
        key = assoc->key;
        value = assoc->value;
        const CAssoc* next =
            assoc->next ? assoc->next : FirstFrom(HashKey(assoc->key) % kTableSize + 1);
        position = ToPosition(next);
    }

private:
    struct CAssoc {
        CAssoc* next = nullptr;
        KEY key{};
        VALUE value{};
    };
    static constexpr UINT kTableSize = 17;

    CAssoc* Find(ARG_KEY key) const {
        for (CAssoc* assoc = m_table[HashKey(key) % kTableSize]; assoc; assoc = assoc->next)
            if (assoc->key == key)
                return assoc;
        return nullptr;
    }
    const CAssoc* FirstFrom(UINT bucket) const {
        for (; bucket < kTableSize; ++bucket)
            if (m_table[bucket])
                return m_table[bucket];
        return nullptr;
    }
    static POSITION ToPosition(const CAssoc* assoc) {
        return reinterpret_cast<POSITION>(const_cast<CAssoc*>(assoc));
    }

    CAssoc* m_table[kTableSize] = {};
    std::vector<std::unique_ptr<CAssoc>> m_assocs;
};
