// Rewraps a single-column script of 10,000 lines (about 60 characters a line: Latin with
// Hebrew and Arabic lines, format codes, a presenter line every 50 lines, markers), laid
// out at 900, to 600 (every paragraph cut again) and back to 900 (pulled together again)
// with SetNewPromptWidth. The baseline walks every boundary of ICU's line-break iterator
// (ubrk_open with UBRK_LINE) over the same characters with the control codes removed.
// Arguments: bidirectional support (0 off, 1 on) and the back end (0 recording, 1 raster).
// Both report characters per second.
//
// The measuring context is made and deleted by each rewrap, so its drawing log (font
// selections only: measuring is not logged) never outlives one pass.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unicode/ubrk.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnText.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kLines = 10000;

class BenchOwner : public CSCTextOwnerInterface {
public:
    BenchOwner() { table.CreateDefault(0, 180); }
    int width = 900;
    CPresenterTable table;
    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override { return CFontDescriptor(u"20\n1\nDejaVu Sans\n"); }
    int GetDefaultReadRate() override { return 180; }
};

// The script's lines: paragraphs of five lines, the last ending with a hard return.
std::vector<std::u16string> ScriptLines() {
    static const char16_t* const latin[] = {
        u"the ",   u"council ", u"met ",   u"today ", u"and ", u"agreed ", u"\uF001new\uF000 ",
        u"plans ", u"for ",     u"10:30 ", u"ok. "};
    static const char16_t* const hebrew[] = {u"\u05E9\u05DC\u05D5\u05DD ",
                                             u"\u05D7\u05D3\u05E9\u05D5\u05EA ",
                                             u"(\u05D4\u05D9\u05D5\u05DD) ", u"123 "};
    static const char16_t* const arabic[] = {u"\u0628\u0633\u0645 ", u"\u0643\u062A\u0627\u0628 ",
                                             u"\u0661\u0662 "};
    std::vector<std::u16string> lines;
    unsigned seed = 1;
    for (int i = 0; static_cast<int>(lines.size()) < kLines; ++i) {
        if (i % 50 == 0) {
            lines.push_back(u"\uF300Presenter " + std::u16string(1, u'A' + (i / 50) % 26) +
                            u"\uF300\uF100");
            continue;
        }
        std::u16string line = i % 97 == 0 ? u"\uF101" : u"";
        const int kind = i % 7;
        while (line.size() < 60) {
            seed = seed * 1103515245 + 12345;
            const unsigned pick = seed >> 16;
            line += kind == 3 ? hebrew[pick % 4] : kind == 5 ? arabic[pick % 3] : latin[pick % 11];
        }
        if (i % 5 == 4)
            line += u"\uF100";
        lines.push_back(line);
    }
    return lines;
}

struct Fixture {
    explicit Fixture(int raster) {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(
            SCREEN_SETTINGS{raster ? ScreenBackEnd::Raster : ScreenBackEnd::Recording, 1920, 1080});
        manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        manager->SetWindowsComplexLanguageHandling(0);
        text = std::make_unique<CSingleColumnText>(&owner);
        text->CreateNew(900, owner.GetDefaultFont(), 0, 0x0409);
        for (const std::u16string& line : ScriptLines()) {
            auto* entry = new SCTEntry;
            entry->SetData(StringW(line.data(), static_cast<int>(line.size())));
            text->InsertLine(text->GetLineCount(), entry);
            for (char16_t c : line)
                if ((c & 0xFC00) != 0xF000)
                    plain += c;
            characters += static_cast<int64_t>(line.size());
        }
        // Measured at width 0, where nothing moves, then laid out at 900.
        owner.width = 0;
        int rewrapped = 0;
        text->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0);
        owner.width = 900;
        text->SetNewPromptWidth(900, fields);
    }

    CUnicodeManager* manager = nullptr;
    BenchOwner owner;
    CFieldStore fields;
    std::unique_ptr<CSingleColumnText> text;
    std::u16string plain;
    int64_t characters = 0;
};

void BM_Rewrap(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(1)));
    fixture.manager->SetBIDIEnabled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fixture.text->SetNewPromptWidth(600, fixture.fields);
        fixture.text->SetNewPromptWidth(900, fixture.fields);
        benchmark::DoNotOptimize(fixture.text->GetTotalPromptHeight());
    }
    state.counters["lines@600"] = 0;
    fixture.text->SetNewPromptWidth(600, fixture.fields);
    state.counters["lines@600"] = fixture.text->GetLineCount();
    fixture.text->SetNewPromptWidth(900, fixture.fields);
    state.counters["lines@900"] = fixture.text->GetLineCount();
    state.SetItemsProcessed(state.iterations() * fixture.characters);
    fixture.manager->SetBIDIEnabled(0);
}
BENCHMARK(BM_Rewrap)
    ->ArgNames({"bidi", "raster"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The same characters (control codes removed) through ICU's line breaking, every boundary.
void BM_IcuLineBreaks(benchmark::State& state) {
    Fixture fixture(0);
    const std::u16string& plain = fixture.plain;
    UErrorCode status = U_ZERO_ERROR;
    for (auto _ : state) {
        UBreakIterator* breaks =
            ubrk_open(UBRK_LINE, "en", plain.data(), static_cast<int32_t>(plain.size()), &status);
        if (U_FAILURE(status))
            abort();
        int32_t count = 0;
        while (ubrk_next(breaks) != UBRK_DONE)
            ++count;
        benchmark::DoNotOptimize(count);
        ubrk_close(breaks);
    }
    state.SetItemsProcessed(state.iterations() * fixture.characters);
}
BENCHMARK(BM_IcuLineBreaks)->Unit(benchmark::kMillisecond);

} // namespace
