/*
 * Keeps a bounded list of copied field stores, searched by key and ordered by use. Fetching a
 * store or inserting a new key puts it at the front, and trimming drops slots from the back, so
 * the least recently used go first.
 */
#include "kolvane/FieldStoreCache.h"

IMPLEMENT_DYNAMIC(CFieldStoreCache, CObject)

CFieldStoreCache::~CFieldStoreCache() = default;

int CFieldStoreCache::IndexOf(DWORD key) const {
    for (int i = static_cast<int>(m_slots.size()) - 1; i >= 0; --i)
        if (m_slots[static_cast<size_t>(i)].first == key)
            return i;
    return -1;
}

void CFieldStoreCache::Trim() {
    const size_t limit = m_limit > 0 ? static_cast<size_t>(m_limit) : 0;
    while (m_slots.size() > limit)
        m_slots.pop_back();
}

// Replacing a known key keeps its position and frees the old copy, so pointers from an earlier Get
// for that key die here.
void CFieldStoreCache::Add(DWORD key, const CFieldStore& store) {
    auto copy = std::make_unique<CFieldStore>(store);
    if (int index = IndexOf(key); index >= 0) {
        m_slots[static_cast<size_t>(index)].second = std::move(copy);
        return;
    }
    // With a limit of zero or less, Trim removes the new slot again at once.
    m_slots.emplace(m_slots.begin(), key, std::move(copy));
    Trim();
}

// The cache keeps ownership. Reordering moves only the owning pointer, so the result stays valid
// until its slot is replaced, deleted or trimmed.
CFieldStore* CFieldStoreCache::Get(DWORD key) {
    int index = IndexOf(key);
    if (index < 0)
        return nullptr;
    auto slot = std::move(m_slots[static_cast<size_t>(index)]);
    m_slots.erase(m_slots.begin() + index);
    m_slots.insert(m_slots.begin(), std::move(slot));
    return m_slots.front().second.get();
}

void CFieldStoreCache::Delete(DWORD key) {
    if (int index = IndexOf(key); index >= 0)
        m_slots.erase(m_slots.begin() + index);
}

void CFieldStoreCache::SetCacheLimit(int n) {
    m_limit = n;
    Trim();
}

// Only ever raises the limit, so nothing needs trimming.
void CFieldStoreCache::InflateCache(int n) {
    if (n > m_limit)
        m_limit = n;
}
