// 100,000 strings added to a sorted list box, and to a sorted owner-drawn one whose parent
// compares the items (WM_COMPAREITEM), against insertion into a std::multiset (the
// baseline: sorted, duplicates kept, logarithmic per insert), all in the same run.

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ListBox.h"

namespace {

// Each timed pass starts from an empty container and fills it to the full count. The multiset and
// the string list box are given the text itself, while the owner-drawn box is given only indices
// into the shared word list. When that box needs an order it asks its parent window, and
// ParentProc turns the two indices back into words and compares them.
constexpr int kCount = 100000;

// The same words every run: 8 to 15 lower-case letters from a fixed generator.
const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        out.reserve(kCount);
        unsigned state = 12345;
        auto next = [&] {
            // Unsigned arithmetic wraps, so the sequence repeats exactly. The first step gives
            // 3554416254, whose upper half masked to 15 bits is 21468; 21468 % 8 is 4, so the
            // first word has 12 letters.
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7FFF;
        };
        for (int i = 0; i < kCount; ++i) {
            std::string word(8 + next() % 8, 'a');
            for (char& c : word)
                c = static_cast<char>('a' + next() % 26);
            out.push_back(std::move(word));
        }
        return out;
    }();
    return words;
}

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMPAREITEM) {
        auto* compare = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        const std::vector<std::string>& words = Words();
        int order = words[compare->itemData1].compare(words[compare->itemData2]);
        // Only the sign of compare is defined, while WM_COMPAREITEM expects exactly -1, 0 or 1.
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (message == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
        return TRUE;
    }
    // Creation messages such as WM_NCCREATE need the default answer, or CreateWindowExA returns
    // null.
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Parent() {
    static HWND parent = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "ListBoxBenchParent";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "ListBoxBenchParent", "", 0, 0, 0, 400, 400, nullptr, nullptr,
                               nullptr, nullptr);
    }();
    return parent;
}

void BM_MultisetInsert(benchmark::State& state) {
    const std::vector<std::string>& words = Words();
    for (auto _ : state) {
        std::multiset<std::string> sorted;
        for (const std::string& word : words)
            sorted.insert(word);
        benchmark::DoNotOptimize(sorted.size());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultisetInsert)->Unit(benchmark::kMillisecond);

void BM_SortedListBox(benchmark::State& state) {
    const std::vector<std::string>& words = Words();
    for (auto _ : state) {
        HWND list = CreateWindowExA(0, WC_LISTBOXA, "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0,
                                    200, 200, Parent(), nullptr, nullptr, nullptr);
        for (const std::string& word : words)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
        benchmark::DoNotOptimize(SendMessageA(list, LB_GETCOUNT, 0, 0));
        // Destroyed inside the timed loop, so freeing is counted here as it is for the multiset,
        // whose destructor also runs in each pass.
        DestroyWindow(list);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortedListBox)->Unit(benchmark::kMillisecond);

void BM_SortedOwnerDrawnListBox(benchmark::State& state) {
    for (auto _ : state) {
        // Without LBS_HASSTRINGS the box stores the LPARAM as item data instead of reading it as a
        // string pointer, so a bare index can be added and comes back in itemData1 or itemData2.
        HWND list = CreateWindowExA(0, WC_LISTBOXA, "", WS_CHILD | LBS_SORT | LBS_OWNERDRAWFIXED, 0,
                                    0, 200, 200, Parent(), nullptr, nullptr, nullptr);
        for (int i = 0; i < kCount; ++i)
            SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
        benchmark::DoNotOptimize(SendMessageA(list, LB_GETCOUNT, 0, 0));
        DestroyWindow(list);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortedOwnerDrawnListBox)->Unit(benchmark::kMillisecond);

} // namespace
