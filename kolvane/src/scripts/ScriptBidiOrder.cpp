#include "kolvane/ScriptBidiOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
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

// Lines are ordered on every measure and paint: each thread keeps its working space.
struct Work {
    std::vector<WCHAR> codes;
    std::vector<BidiDirectionChange> changes;
    BidiReordering reordering;
    std::vector<unsigned char> moved; // the items' bytes in logical order
};

// The library is loaded with the program, never opened later: the pointer is reached
// directly; the space itself is freed when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local Work* t_work = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool t_workFreed = false;

struct WorkOwner {
    std::unique_ptr<Work> work = std::make_unique<Work>();
    ~WorkOwner() {
        t_work = nullptr;
        t_workFreed = true;
    }
};

// The thread's space; once the thread has freed it (a line ordered while the thread's
// objects are destroyed), space for this call only, held by spare.
Work& ThreadWork(std::unique_ptr<Work>& spare) {
    if (t_work != nullptr)
        return *t_work;
    if (!t_workFreed) {
        thread_local WorkOwner owner;
        t_work = owner.work.get();
        return *t_work;
    }
    spare = std::make_unique<Work>();
    return *spare;
}

// The characters of the basic plane that may reorder a line by themselves, a bit each, read
// as the library loads: every item of a line is asked at each measure.
class CReorderingCharacters {
public:
    CReorderingCharacters() {
        for (char32_t c = 0; c < 0x10000; ++c)
            if (ReordersLineByClass(BidiCharacterClass(c)))
                m_bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    bool Has(WCHAR c) const { return (m_bits[c >> 6] >> (c & 63) & 1) != 0; }

private:
    std::array<std::uint64_t, 0x10000 / 64> m_bits{};
};

const CReorderingCharacters kReorderingCharacters;

} // namespace

bool ReordersLine(WCHAR code, bool isString, WCHAR before) {
    if (isString)
        return code == SCRIPT_DIRECTION_ITEM;
    // A surrogate on its own is an other neutral, and so is the high unit of a pair: the
    // table says neither reorders.
    if (!CUnicodeCharTypes::IsLowSurrogate(code) || !CUnicodeCharTypes::IsHighSurrogate(before))
        return kReorderingCharacters.Has(code);
    const char32_t c = 0x10000 + ((before - 0xD800u) << 10) + (code - 0xDC00u);
    return ReordersLineByClass(BidiCharacterClass(c));
}

void ResolveBidiOrder(CArray<CMCItem, CMCItem&>& items, CArray<int, int>& order,
                      __mc_direction_state& direction, CArray<int, int>& types, int baseLevel) {
    const int n = static_cast<int>(items.GetSize());
    if (n == 0)
        return;
    std::unique_ptr<Work> spare;
    Work& w = ThreadWork(spare);
    w.codes.resize(static_cast<size_t>(n));
    w.changes.clear();
    const CMCItem* in = items.GetData();
    for (int i = 0; i < n; ++i) {
        const CMCItem& item = in[i];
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
    rules.withoutText = true;
    const int start = ClampLevel(static_cast<long>(direction.level) + baseLevel);
    BidiReordering& reordering = w.reordering;
    BidiReorder(w.codes.data(), n, reordering, start, direction.override, &rules);

    for (int position : reordering.neighbourR)
        MirrorBracket(items, position);
    order.SetSize(n);
    types.SetSize(n);
    const int* map = reordering.indexMap.data();
    std::copy(map, map + n, order.GetData());
    std::copy(reordering.classes.begin(), reordering.classes.end(), types.GetData());
    // The items go to their places as bytes: an item owns nothing but its string pointer,
    // which goes with it, and every item lands exactly once (the map is a permutation).
    static_assert(std::is_standard_layout_v<CMCItem> &&
                  std::is_nothrow_move_constructible_v<CMCItem>);
    const size_t bytes = static_cast<size_t>(n) * sizeof(CMCItem);
    if (w.moved.size() < bytes)
        w.moved.resize(bytes);
    unsigned char* saved = w.moved.data();
    auto* out = reinterpret_cast<unsigned char*>(static_cast<void*>(items.GetData()));
    std::memcpy(saved, out, bytes);
    for (int k = 0; k < n; ++k)
        if (map[k] != k)
            std::memcpy(out + static_cast<size_t>(k) * sizeof(CMCItem),
                        saved + static_cast<size_t>(map[k]) * sizeof(CMCItem), sizeof(CMCItem));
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
