#pragma once

// Copies of field stores under keys the caller chooses, at most a limit of them (0 after
// construction), the most recently used first; the least recently used leave first.

#include <memory>
#include <utility>
#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/FieldStore.h"

class KOLVANE_API CFieldStoreCache : public CObject {
    DECLARE_DYNAMIC(CFieldStoreCache)
public:
    CFieldStoreCache() = default;
    ~CFieldStoreCache() override;

    CFieldStoreCache(const CFieldStoreCache&) = delete;
    CFieldStoreCache& operator=(const CFieldStoreCache&) = delete;

    // A cached key gets a new copy in its place; a new key goes first and pushes out the
    // least recently used beyond the limit.
    void Add(DWORD key, const CFieldStore& store);
    // The cached store (owned by the cache, valid while it stays cached), now the most
    // recently used; null when absent.
    CFieldStore* Get(DWORD key);
    void Delete(DWORD key);
    // Drops the least recently used down to n.
    void SetCacheLimit(int n);
    // Raises the limit to n; never lowers it.
    void InflateCache(int n);

private:
    // -1 when absent.
    int IndexOf(DWORD key) const;
    void Trim();

    int m_limit = 0;
    std::vector<std::pair<DWORD, std::unique_ptr<CFieldStore>>> m_slots;
};
