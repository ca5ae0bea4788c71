#pragma once

// A small locked list of integers in insertion order with membership tests. Every
// operation but copying holds the list's critical section; a list must not change while
// it is being copied.

#include "tavrel/CriticalObject.h"
#include "tavrel/Export.h"

class TAVREL_API CUniqueIntList : public CCriticalObject {
    DECLARE_DYNAMIC(CUniqueIntList)
public:
    CUniqueIntList();
    CUniqueIntList(const CUniqueIntList& other);
    CUniqueIntList& operator=(const CUniqueIntList& other);
    ~CUniqueIntList() override;

    // Appends value (no test for one already held); the slots grow by 64 when full.
    void Add(int value);
    // Removes the first item equal to value, if any.
    void Remove(int value);
    BOOL IsPresent(int value);
    BOOL IsEmpty();
    // The oldest item still held; 0 for an empty list.
    int GetTopItem();
    // Count 0; the slots stay.
    void Empty();

    UINT GetCapacity() const { return m_capacity; }

private:
    static constexpr UINT kGrowth = 64;

    int m_count;
    UINT m_capacity;
    int* m_items;
};
