/*
 * Keeps a growable array of ints in insertion order, with the methods that add, remove and query
 * taking the object's own lock. Add appends without searching, so a repeated value takes a slot
 * each time. The block always has room for m_capacity ints, of which the first m_count are in use.
 */
#include "tavrel/UniqueIntList.h"

#include <cstring>

#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CUniqueIntList, CCriticalObject)

namespace {
constexpr const char* kSource = "Tavrel\\UniqueIntList";

// Copies the full capacity, not just the used slots, so the new block matches the m_capacity its
// caller takes over.
int* CopySlots(const int* items, UINT capacity) {
    return static_cast<int*>(
        __safe_duplicate(items, static_cast<int>(capacity * sizeof(int)), kSource, __LINE__));
}
} // namespace

CUniqueIntList::CUniqueIntList()
    : m_count(0), m_capacity(kGrowth),
      m_items(static_cast<int*>(
          __safe_malloc(static_cast<int>(kGrowth * sizeof(int)), kSource, __LINE__))) {}

CUniqueIntList::CUniqueIntList(const CUniqueIntList& other)
    : CCriticalObject(), m_count(other.m_count), m_capacity(other.m_capacity),
      m_items(CopySlots(other.m_items, other.m_capacity)) {}

CUniqueIntList& CUniqueIntList::operator=(const CUniqueIntList& other) {
    if (this == &other)
        return *this;
    int* items = CopySlots(other.m_items, other.m_capacity); // may throw: keep ours until then
    safe_free(m_items);
    m_items = items;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    return *this;
}

CUniqueIntList::~CUniqueIntList() {
    safe_free(m_items);
}

void CUniqueIntList::Add(int value) {
    CCriticalLock lock(this);
    if (static_cast<UINT>(m_count) == m_capacity) {
        UINT capacity = m_capacity + kGrowth;
        // The capacity is raised only after the larger block is in place, so the two stay in step
        // if the call throws.
        m_items = static_cast<int*>(
            __safe_realloc(m_items, static_cast<int>(capacity * sizeof(int)), kSource, __LINE__));
        m_capacity = capacity;
    }
    m_items[m_count++] = value;
}

void CUniqueIntList::Remove(int value) {
    CCriticalLock lock(this);
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i] == value) {
            // Closes the gap and keeps the order; the ranges overlap, hence memmove. Removing
            // index 1 of 4 moves 2 ints. Only the first match goes.
            std::memmove(m_items + i, m_items + i + 1,
                         static_cast<size_t>(m_count - i - 1) * sizeof(int));
            --m_count;
            return;
        }
    }
}

BOOL CUniqueIntList::IsPresent(int value) {
    CCriticalLock lock(this);
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == value)
            return TRUE;
    return FALSE;
}

BOOL CUniqueIntList::IsEmpty() {
    CCriticalLock lock(this);
    return m_count == 0;
}

// Returns the oldest remaining item. An empty list also gives 0, so use IsEmpty to tell it from a
// stored 0.
int CUniqueIntList::GetTopItem() {
    CCriticalLock lock(this);
    return m_count > 0 ? m_items[0] : 0;
}

void CUniqueIntList::Empty() {
    CCriticalLock lock(this);
    // The block and its capacity stay for reuse.
    m_count = 0;
}
