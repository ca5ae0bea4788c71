// Wraps a wire text of 2,000 paragraphs of mixed Hebrew, Arabic and Latin words with
// digits and punctuation (about 1 MB of UTF-16) at 600 pixels on the recording back end,
// and orders every wrapped line for display with the wire text's reordering
// (REORDER_ELEMENTS, base level 0, as a left-aligned text shows it); the baseline orders
// the same lines with ICU's ubidi_setPara (paragraph level 0) and ubidi_getVisualMap.
// The wrapping reports lines per second and the time a line; its baseline finds the line
// break opportunities of the same paragraphs with ICU's line break iterator (no measuring).
// Both orderings report characters per second.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <string>
#include <vector>

#include "kolvane/StandardWireText.h"
#include "kolvane/StandardWireTextDraw.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kParagraphs = 2000;
constexpr int kWidth = 600;

CFontDescriptor Font() {
    CFontDescriptor font;
    font.SetSize(20);
    font.AddFont("DejaVu Sans");
    return font;
}

// Does all the preparation once: sets up the environment, writes the text, wraps it and keeps the
// wrapped lines in two forms, one for each ordering. The members are constructed before this body
// runs, so the registry folder and screen are set after their constructors.
struct Fixture {
    Fixture() {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in
        // place.
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            // The exception is a heap object that its catcher has to release. The setup then
            // carries on with the manager.
            e->Delete();
        }
        manager->SetWindowsComplexLanguageHandling(0);
        manager->SetBIDIEnabled(1);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();

        static const char16_t* const words[] = {u"\u05E9\u05DC\u05D5\u05DD",
                                                u"\u05D7\u05D3\u05E9\u05D5\u05EA",
                                                u"(\u05D4\u05D9\u05D5\u05DD)",
                                                u"\u0628\u0633\u0645",
                                                u"\u0643\u062A\u0627\u0628",
                                                u"\u0661\u0662\u0663",
                                                u"news",
                                                u"at",
                                                u"10:30,",
                                                u"123.45",
                                                u"-50%",
                                                u"report",
                                                u"agency",
                                                u"ok!!."};
        // Taken from the array, so words can be added without touching the generator; at present
        // it is 14.
        constexpr int kWordCount = sizeof words / sizeof words[0];
        text.BeginTextCreation(Font(), 0);
        // A fixed seed gives the same text, and so the same lines, in each run.
        unsigned seed = 1;
        for (int p = 0; p < kParagraphs; ++p) {
            if (p > 0)
                text.WriteHardReturn();
            CSWTParagraph* paragraph = text.GetParagraph(p);
            // The size is tested before a word is added, so a paragraph overshoots a little. The
            // longest word has 6 characters and a space follows, so paragraphs end with 250 to 256
            // characters.
            while (paragraph->GetSize() < 250) {
                // Unsigned arithmetic wraps by definition. The index comes from the upper bits,
                // since the low bits of such a generator repeat quickly. The first step gives
                // 1103527590, shifted 16838, and 16838 % 14 = 10 picks "-50%".
                seed = seed * 1103515245 + 12345;
                for (const char16_t* c = words[(seed >> 16) % kWordCount]; *c; ++c)
                    paragraph->AddChar(*c);
                paragraph->AddChar(u' ');
            }
        }
        for (int p = 0; p < kParagraphs; ++p) {
            CSWTParagraph* paragraph = text.GetParagraph(p);
            CArray<_swtChar, _swtChar> chars;
            paragraph->GetChars(chars, 0, paragraph->GetSize());
            std::u16string units;
            // The mask drops everything but the character code, as ICU takes plain UTF-16.
            for (_swtChar c : chars)
                units.push_back(static_cast<char16_t>(c & swtCharCode));
            paragraphUnits.push_back(units);
        }
        // The colours, device context, text and width are all in place before the wrap is forced,
        // and the loop below depends on its result.
        colours.InitDefaultValues(0);
        draw.Initialise(colours, Font());
        draw.AttachDC(dc);
        draw.AttachText(&text, 0, 0);
        draw.SetNewTextWidth(kWidth);
        draw.ForceTextReWrap();
        for (int line = 0; line < draw.GetTotalLines(); ++line) {
            const __textIndexEntry* entry = draw.GetTextIndex(line);
            CArray<_swtChar, _swtChar> chars;
            text.GetParagraph(entry->paragraph)->GetChars(chars, entry->offset, entry->count);
            std::u16string units;
            for (_swtChar c : chars)
                units.push_back(static_cast<char16_t>(c & swtCharCode));
            // lines and lineUnits are filled together, so the same index is the same line: wire
            // characters for REORDER_ELEMENTS, code units for ICU.
            lines.push_back(chars);
            lineUnits.push_back(units);
            characters += static_cast<int64_t>(units.size());
        }
    }

    CUnicodeManager* manager = nullptr;
    CDC dc;
    CTextColourTable colours;
    CStandardWireText text;
    CStandardWireTextDraw draw;
    std::vector<CArray<_swtChar, _swtChar>> lines;
    std::vector<std::u16string> lineUnits;
    std::vector<std::u16string> paragraphUnits;
    int64_t characters = 0;
};

Fixture& Shared() {
    // Allocated on first use and never deleted, so no destructor of the fixture runs at program
    // exit.
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_WireWrap(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.draw.ForceTextReWrap();
        // Cleared in each iteration so that recorded output does not pile up over a long run.
        ClearDrawingLog(f.dc);
        benchmark::DoNotOptimize(f.draw.GetTotalLines());
    }
    state.SetItemsProcessed(state.iterations() * f.draw.GetTotalLines());
    state.counters["lines"] = f.draw.GetTotalLines();
    // Seconds a line (shown with its prefix: u for microseconds).
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(f.draw.GetTotalLines()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WireWrap)->Unit(benchmark::kMillisecond);

void BM_IcuLineBreakBaseline(benchmark::State& state) {
    Fixture& f = Shared();
    UErrorCode status = U_ZERO_ERROR;
    // Opened once, outside the timing, and without text; ubrk_setText points it at one paragraph
    // after another.
    UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU failed");
        return;
    }
    int64_t opportunities = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the counter reported at the end is that of a single
        // pass however many were run.
        opportunities = 0;
        for (const std::u16string& paragraph : f.paragraphUnits) {
            // ICU functions do nothing when status already holds an error, so a failure stays in
            // it and one test after the loop is enough. The iterator refers to the string rather
            // than owning it, which works because paragraphUnits outlives the loop.
            ubrk_setText(breaks, paragraph.c_str(), static_cast<int32_t>(paragraph.size()),
                         &status);
            // ubrk_first returns 0, the start of the text, and that is counted too, so the figure
            // includes one boundary per paragraph that is no break inside it.
            for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
                ++opportunities;
        }
        benchmark::DoNotOptimize(opportunities);
    }
    if (U_FAILURE(status))
        state.SkipWithError("ICU failed");
    ubrk_close(breaks);
    // Per wrapped line of ours, so that the two read alike.
    state.SetItemsProcessed(state.iterations() * f.draw.GetTotalLines());
    state.counters["opportunities"] = static_cast<double>(opportunities);
}
BENCHMARK(BM_IcuLineBreakBaseline)->Unit(benchmark::kMillisecond);

void BM_WireReorderLines(benchmark::State& state) {
    Fixture& f = Shared();
    CArray<_swtChar, _swtChar> chars;
    CArray<int, int> map;
    CArray<int, int> classes;
    const __mc_direction_state direction{0, 0};
    for (auto _ : state) {
        for (const auto& line : f.lines) {
            // The reordering is given a copy, so the shared line stays as it was for the next
            // iteration. The copying is part of the measured time.
            chars.Copy(line);
            REORDER_ELEMENTS(chars, map, classes, direction);
            benchmark::DoNotOptimize(map.GetData());
        }
    }
    state.SetItemsProcessed(state.iterations() * f.characters);
}
BENCHMARK(BM_WireReorderLines)->Unit(benchmark::kMillisecond);

void BM_IcuReorderLinesBaseline(benchmark::State& state) {
    Fixture& f = Shared();
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(1024, 0, &status);
    // ubidi_getVisualMap writes one index per character and does not check the room. A line is
    // part of a paragraph of at most 256 characters, so 1024 entries suffice; longer paragraphs in
    // the fixture would need this looked at again.
    std::vector<int32_t> map(1024);
    for (auto _ : state) {
        for (const std::u16string& line : f.lineUnits) {
            status = U_ZERO_ERROR;
            ubidi_setPara(bidi, line.c_str(), static_cast<int32_t>(line.size()), 0, nullptr,
                          &status);
            ubidi_getVisualMap(bidi, map.data(), &status);
            benchmark::DoNotOptimize(map.data());
        }
    }
    if (U_FAILURE(status))
        state.SkipWithError("ICU failed");
    ubidi_close(bidi);
    // The same character total as in BM_WireReorderLines, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * f.characters);
}
BENCHMARK(BM_IcuReorderLinesBaseline)->Unit(benchmark::kMillisecond);

} // namespace
