/*
 * Keeps the pairs in one vector and addresses them by int position, with both element getters
 * going through the unchecked GetAt.
 */
#pragma once

// CDataPairArray: a growable array of pairs, in insertion order.

#include <cstddef>
#include <utility>
#include <vector>

template <class First, class Second> class CDataPairArray {
public:
    struct Pair {
        First m_first;
        Second m_second;
    };

    int Add(const First& first, const Second& second) {
        m_pairs.push_back(Pair{first, second});
        // The index of the new pair: the first Add on an empty array returns 0.
        return GetSize() - 1;
    }
    int GetSize() const { return static_cast<int>(m_pairs.size()); }
    bool IsEmpty() const { return m_pairs.empty(); }
    // Indexes must be valid.
    const Pair& GetAt(int index) const { return m_pairs[static_cast<size_t>(index)]; }
    const First& GetFirst(int index) const { return GetAt(index).m_first; }
    const Second& GetSecond(int index) const { return GetAt(index).m_second; }
    // Later pairs move down one index, so indexes held past this one go stale.
    void RemoveAt(int index) { m_pairs.erase(m_pairs.begin() + index); }
    // The swap hands the storage to a temporary that frees it, whereas clear() would keep the
    // capacity.
    void RemoveAll() { std::vector<Pair>().swap(m_pairs); }

private:
    std::vector<Pair> m_pairs;
};
