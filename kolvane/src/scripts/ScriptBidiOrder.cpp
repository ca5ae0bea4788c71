#include "kolvane/ScriptBidiOrder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

constexpr int kMaxLevel = 125; // the reordering's own bound

int ClampLevel(long level) {
    return static_cast<int>(std::clamp<long>(level, 0, kMaxLevel));
}

// A direction item's units after its code, when it has both.
bool DirectionUnits(const CMCItem& item, int& level, int& override) {
    const WCHAR* s = item.GetString();
    if (s == nullptr || s[0] != SCRIPT_DIRECTION_ITEM)
        return false;
    if (s[1] == 0 || s[2] == 0) {
        level = -1; // too short: a place that changes nothing
        return true;
    }
    level = static_cast<int>(s[1]) - 1;
    override = static_cast<int>(s[2]) - 1;
    return true;
}

} // namespace

void ResolveBidiOrder(CArray<CMCItem, CMCItem&>& items, CArray<int, int>& order,
                      __mc_direction_state& direction, CArray<int, int>& types, int baseLevel) {
    const int n = static_cast<int>(items.GetSize());
    if (n == 0)
        return;
    // Lines are ordered on every measure and paint: keep the working space (one
    // thread-local look-up per call).
    struct Work {
        std::vector<WCHAR> codes;
        std::vector<BidiDirectionChange> changes;
        BidiReordering reordering;
        std::vector<CMCItem> moved; // by logical index, only the items that move
    };
    thread_local Work work;
    Work& w = work;
    w.codes.resize(static_cast<size_t>(n));
    w.changes.clear();
    for (int i = 0; i < n; ++i) {
        const CMCItem& item = items[i];
        w.codes[static_cast<size_t>(i)] = item.GetCode();
        int level = 0;
        int override = 0;
        if (item.IsString() && DirectionUnits(item, level, override))
            w.changes.push_back(
                {i, level < 0 ? -1 : ClampLevel(static_cast<long>(level) + baseLevel), override});
    }
    BidiLineRules rules;
    rules.changes = w.changes.data();
    rules.changeCount = w.changes.size();
    rules.endTakesPrevious = true;
    rules.neutralsFromNeighbours = true;
    const int start = ClampLevel(static_cast<long>(direction.level) + baseLevel);
    BidiReordering& reordering = w.reordering;
    BidiReorder(w.codes.data(), n, reordering, start, direction.override, &rules);

    for (int position : reordering.neighbourR)
        MirrorBracket(items, position);
    order.SetSize(n);
    types.SetSize(n);
    const int* map = reordering.indexMap.data();
    int* orderOut = order.GetData();
    int* typesOut = types.GetData();
    if (w.moved.size() < static_cast<size_t>(n))
        w.moved.resize(static_cast<size_t>(n));
    // Items that keep their place stay where they are; the others go out and come back.
    bool moves = false;
    for (int k = 0; k < n; ++k) {
        orderOut[k] = map[k];
        typesOut[k] = reordering.classes[static_cast<size_t>(k)];
        if (map[k] != k) {
            w.moved[static_cast<size_t>(k)] = std::move(items[k]);
            moves = true;
        }
    }
    if (moves)
        for (int k = 0; k < n; ++k)
            if (map[k] != k)
                items[k] = std::move(w.moved[static_cast<size_t>(map[k])]);
    direction.level = reordering.endLevel - baseLevel;
    direction.override = reordering.endOverride;
}

void ReverseBidiRun(CArray<CMCItem, CMCItem&>& items, CArray<int, int>& order,
                    CArray<int, int>& types, int first, int last) {
    const INT_PTR n = std::min({items.GetSize(), order.GetSize(), types.GetSize()});
    first = std::max(first, 0);
    if (last >= n)
        last = static_cast<int>(n) - 1;
    for (; first < last; ++first, --last) {
        std::swap(items[first], items[last]);
        std::swap(order[first], order[last]);
        std::swap(types[first], types[last]);
    }
}

int ResolveNeutralDirection(int position, const CArray<int, int>& types, int level) {
    using Types = CUnicodeCharTypes;
    const int n = static_cast<int>(types.GetSize());
    const int ofLevel = level & 1;
    position = std::clamp(position, -1, n);
    int previous = -1;
    for (int i = std::min(position, n) - 1; i >= 0 && previous < 0; --i) {
        if (types[i] == Types::bidiL)
            previous = 0;
        else if (types[i] == Types::bidiR || types[i] == Types::bidiAN)
            previous = 1;
    }
    if (previous < 0)
        return ofLevel;
    for (int e = position + 1; e < n; ++e) {
        const int t = types[e];
        if (t == Types::bidiL)
            return previous == 0 ? 0 : ofLevel;
        if (t == Types::bidiR || t == Types::bidiAN)
            return previous == 1 ? 1 : ofLevel;
        if (t == Types::bidiEN) {
            for (int b = e - 1; b >= 0; --b) {
                if (types[b] == Types::bidiL || types[b] == Types::bidiR) {
                    const int side = types[b] == Types::bidiR ? 1 : 0;
                    return side == previous ? side : ofLevel;
                }
            }
            return ofLevel;
        }
    }
    return previous;
}

void MirrorBracket(CArray<CMCItem, CMCItem&>& items, int position) {
    if (position < 0 || position >= items.GetSize())
        return;
    CMCItem& item = items[position];
    if (item.IsString())
        return;
    const WCHAR ch = item.GetChar();
    if (ch != u'(' && ch != u')')
        return;
    CMCItem mirrored(item.GetFlags(), static_cast<WCHAR>(ch == u'(' ? u')' : u'('));
    mirrored.SetExtra(item.GetExtra());
    item = std::move(mirrored);
}
