/*
 * Keeps session IDs in the order they were added, duplicates included, and exchanges them with
 * callers as one block of kSize-byte records.
 */
#include <cstring>

#include "kolvane/SessionID.h"

IMPLEMENT_DYNAMIC(CSessionIDArray, CObject)

CSessionIDArray::CSessionIDArray() = default;

CSessionIDArray::CSessionIDArray(const CSessionIDArray& other) : CObject(), m_ids(other.m_ids) {}

CSessionIDArray& CSessionIDArray::operator=(const CSessionIDArray& other) {
    if (this != &other)
        m_ids = other.m_ids;
    return *this;
}

CSessionIDArray::~CSessionIDArray() = default;

void CSessionIDArray::Add(const CSessionID& id) {
    m_ids.push_back(id);
}

// Searches from the end and erases one match, so of A, B, A the last A goes; an absent ID changes
// nothing.
void CSessionIDArray::Remove(const CSessionID& id) {
    for (size_t i = m_ids.size(); i-- > 0;) {
        if (m_ids[i] == id) {
            m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void CSessionIDArray::RemoveAll() {
    // Swapping with an empty temporary gives the storage back, which clear() would keep.
    std::vector<CSessionID>().swap(m_ids);
}

bool CSessionIDArray::IsPresent(const CSessionID& id) const {
    for (size_t i = m_ids.size(); i-- > 0;) {
        if (m_ids[i] == id)
            return true;
    }
    return false;
}

CSessionID CSessionIDArray::operator[](int index) const {
    return m_ids[static_cast<size_t>(index)];
}

const void* CSessionIDArray::GetData() const {
    return m_ids.data();
}

void CSessionIDArray::SetFromData(const void* data, DWORD byteCount) {
    // The division drops a trailing partial record: 2 * kSize + 1 bytes give 2 IDs.
    const size_t count = byteCount / CSessionID::kSize;
    if (count == 0 || data == nullptr) {
        RemoveAll();
        return;
    }
    // Filled aside, so the old list survives a failed allocation.
    std::vector<CSessionID> ids(count);
    std::memcpy(static_cast<void*>(ids.data()), data, count * CSessionID::kSize);
    m_ids.swap(ids);
}
