// Orders lines of 80 text items of mixed Hebrew, Arabic and Latin letters, digits,
// separators and parentheses with ResolveBidiOrder (classes from the items' codes, the
// reordering, the items permuted) and, as the baseline, the same UTF-16 text with ICU's
// ubidi_setPara and ubidi_getVisualMap. Then measures one script line of the same text,
// with two format codes, through the script renderer on a recording context, with
// bidirectional support on and off.

#include <benchmark/benchmark.h>
#include <unicode/ubidi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptBidiOrder.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

// 80 units.
const std::u16string& Line() {
    static const std::u16string line = u"\u05E9\u05DC\u05D5\u05DD news, 10:30 "
                                       u"\u0628\u0633\u0645 \u0627\u0644 123.45 "
                                       u"\u05D7\u05D3\u05E9 (\u05D4\u05D9\u05D5\u05DD) and "
                                       u"\u0643\u062A\u0627\u0628 \u0661\u0662\u0663 -50% ok "
                                       u"(report) \u05D0\u05D1 1+2=3";
    return line;
}

void BM_ResolveBidiOrder(benchmark::State& state) {
    const std::u16string& line = Line();
    CArray<CMCItem, CMCItem&> logical;
    for (char16_t ch : line) {
        CMCItem item(__mc_item_flags(0), ch);
        logical.Add(item);
    }
    // Each pass orders the line the pass before left: the same work on the same items.
    CArray<CMCItem, CMCItem&> items;
    items.Copy(logical);
    CArray<int, int> order;
    CArray<int, int> types;
    for (auto _ : state) {
        __mc_direction_state direction;
        ResolveBidiOrder(items, order, direction, types, 0);
        benchmark::DoNotOptimize(order.GetData());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
    state.counters["items"] = static_cast<double>(line.size());
}
BENCHMARK(BM_ResolveBidiOrder);

void BM_IcuBidiBaseline(benchmark::State& state) {
    const std::u16string& line = Line();
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(line.size()), 0, &status);
    std::vector<int32_t> map(line.size());
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        ubidi_setPara(bidi, line.c_str(), static_cast<int32_t>(line.size()), 0, nullptr, &status);
        ubidi_getVisualMap(bidi, map.data(), &status);
        benchmark::DoNotOptimize(map.data());
    }
    if (U_FAILURE(status))
        state.SkipWithError("ICU failed");
    ubidi_close(bidi);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_IcuBidiBaseline);

struct Fixture {
    Fixture() {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        manager->SetWindowsComplexLanguageHandling(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        font.SetSize(20);
        font.AddFont("DejaVu Sans");
        colours.InitDefaultValues(0);
        renderer.Initialise(&presenters, &colours, font);
        renderer.AttachDC(dc.GetSafeHdc());
        start.SetFont(font);
        std::u16string text = Line();
        text.insert(10, u"\uF001");
        text.insert(40, u"\uF000");
        line = StringW(text.c_str(), static_cast<int>(text.size()));
    }
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CFontDescriptor font;
    CTextColourTable colours;
    CPresenterTable presenters;
    CScriptRenderer renderer;
    CScriptState start;
    StringW line;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_CalcStringSize(benchmark::State& state) {
    Fixture& f = Shared();
    f.manager->SetBIDIEnabled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CSize size = f.renderer.CalcStringSize(sdmPromptEditor, f.start, f.line, 0);
        benchmark::DoNotOptimize(size);
    }
    ClearDrawingLog(f.dc.GetSafeHdc());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "bidirectional, lines/s" : "logical, lines/s");
}
BENCHMARK(BM_CalcStringSize)->Arg(1)->Arg(0);

} // namespace
