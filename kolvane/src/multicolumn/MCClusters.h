#pragma once

// Where a line of items may be cut: between clusters of the characters the items hold
// (CClusterBounds); a control or a string is read as a control, so that no cluster reaches
// across one.

#include <vector>

#include "kolvane/MCItem.h"
#include "tavrel/ClusterBounds.h"

inline void ReadClusters(CClusterBounds& bounds, const CMCItem* items, INT_PTR count) {
    thread_local std::vector<WCHAR> units;
    units.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (INT_PTR i = 0; i < count; ++i)
        units[static_cast<size_t>(i)] = items[i].IsControl() || items[i].IsString()
                                            ? CClusterBounds::kControlUnit
                                            : items[i].GetChar();
    bounds.Read(units.data(), static_cast<int>(units.size()));
}
