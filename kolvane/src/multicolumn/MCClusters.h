#pragma once

// Where a line of items may be cut: between clusters of the characters the items hold
// (CClusterBounds); a control or a string is read as a control, so that no cluster reaches
// across one. And where a line too wide for its room is cut, found by searches over the
// places it may be cut, read once.

#include <algorithm>
#include <vector>

#include "kolvane/MCItem.h"
#include "multicolumn/MCBreakOpportunities.h"
#include "scripts/LastHolding.h"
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

// The ends of the wrappable chunks of count items, ascending: after each break opportunity
// (after an item that allows one after it, or before one that allows one before it), and
// the items' end.
inline std::vector<int> ChunkEnds(const CMCItem* items, int count) {
    std::vector<int> ends;
    for (int k = 1; k < count; ++k)
        if (mcbreak::AllowBreakAfter(items[k - 1].GetCode()) ||
            mcbreak::AllowBreakBefore(items[k].GetCode()))
            ends.push_back(k);
    if (count > 0)
        ends.push_back(count);
    return ends;
}

// Where a line of items from from on is cut, as taking chunks and then clusters off its end
// until the rest fits does: after the longest run of whole chunks that fits (the run of
// every chunk counted only where whole), else after the longest run of the first chunk's
// clusters that fits, its first cluster at least. chunkEnds as ChunkEnds gives them,
// clusters read from the same items. One search over the units finds either: a line of
// up to p units ends at the last chunk end within them, or inside the first chunk at the
// last cluster bound, so that no chunk much longer than what fits is measured.
template <class Fits>
int LineEnd(const std::vector<int>& chunkEnds, const CClusterBounds& clusters, int from, bool whole,
            Fits fits) {
    const auto first = std::upper_bound(chunkEnds.begin(), chunkEnds.end(), from);
    if (first == chunkEnds.end())
        return clusters.GetLength();
    const int limit =
        whole || first + 1 == chunkEnds.end() ? chunkEnds.back() : chunkEnds.end()[-2];
    const int least = clusters.BoundAfter(from);
    if (least >= limit)
        return least;
    auto endAt = [&](int p) {
        const auto after = std::upper_bound(first, chunkEnds.end(), p);
        return std::max(after != first ? after[-1] : clusters.BoundAtOrBefore(p), least);
    };
    const int i = LastHolding(limit - least, [&](int i) {
        const int end = endAt(least + i + 1);
        return end <= least || fits(end);
    });
    return i < 0 ? least : endAt(least + i + 1);
}
