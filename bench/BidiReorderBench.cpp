// Reorders one 87-unit line of mixed Hebrew, Arabic and Latin text (with digits and
// punctuation) for display with BidiReorder, which also gives the index map and classes,
// and, as the baseline, the same line with ICU's ubidi_setPara and ubidi_getVisualMap
// (paragraph level taken from the text, as ours is). Both report units per second.

#include <benchmark/benchmark.h>
#include <unicode/ubidi.h>

#include <string>
#include <vector>

#include "tavrel/BidiReorder.h"

namespace {

const std::u16string& Line() {
    static const std::u16string line =
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, news at 10:30 "
        u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 123.45 "
        u"\u05D7\u05D3\u05E9\u05D5\u05EA (\u05D4\u05D9\u05D5\u05DD) and more "
        u"\u0643\u062A\u0627\u0628 \u0661\u0662\u0663 text -50% ok!!.";
    return line;
}

void BM_BidiReorder(benchmark::State& state) {
    const std::u16string& line = Line();
    BidiReordering result;
    for (auto _ : state) {
        BidiReorder(line.c_str(), static_cast<int>(line.size()), result);
        benchmark::DoNotOptimize(result.indexMap.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
    state.counters["units"] = static_cast<double>(line.size());
}
BENCHMARK(BM_BidiReorder);

void BM_IcuBidiBaseline(benchmark::State& state) {
    const std::u16string& line = Line();
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(line.size()), 0, &status);
    std::vector<int32_t> map(line.size());
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        ubidi_setPara(bidi, line.c_str(), static_cast<int32_t>(line.size()), UBIDI_DEFAULT_LTR,
                      nullptr, &status);
        ubidi_getVisualMap(bidi, map.data(), &status);
        benchmark::DoNotOptimize(map.data());
    }
    if (U_FAILURE(status))
        state.SkipWithError("ICU failed");
    ubidi_close(bidi);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_IcuBidiBaseline);

} // namespace
