// Converts 10,000 lines of about 60 characters of Arabic and of Devanagari text (built
// from a fixed word list) to display glyphs with CUnicodeManager::ConvertToGlyphs and, as
// the baselines, the same lines with ICU's u_shapeArabic (letters shaped, visual left to
// right) and HarfBuzz's hb_shape over Lohit Devanagari. Prints the throughput ratios.
// The Devanagari pair is not like for like: ours looks each cluster up in a table of
// presentation forms, HarfBuzz runs the font's full OpenType shaping (reordering, conjuncts,
// positioning); the names say so.

#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ushape.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tavrel/StringW.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Cycles each word list into lines that are built once and shared, so both benchmarks of a pair
// convert identical text. All of them count UTF-16 units as items, which makes their rates
// comparable. The reporter notes each benchmark's time under its name while the usual table
// prints, and main divides the noted times once all runs are over.
const char16_t* const kArabicWords[] = {u"\u0628\u0633\u0645",
                                        u"\u0627\u0644\u0644\u0647",
                                        u"\u0627\u0644\u0631\u062D\u0645\u0646",
                                        u"\u0643\u062A\u0627\u0628",
                                        u"\u0645\u062F\u0631\u0633\u0629",
                                        u"\u0633\u0644\u0627\u0645",
                                        u"\u0639\u0644\u064A\u0643\u0645",
                                        u"\u0623\u062E\u0628\u0627\u0631",
                                        u"\u064A\u0648\u0645",
                                        u"\u0628\u064E\u0644\u064E\u062F"};
// The words include conjuncts joined by the virama U+094D, and the vowel sign U+093F, which is
// stored after its consonant but drawn before it.
const char16_t* const kDevanagariWords[] = {u"\u0928\u092E\u0938\u094D\u0924\u0947",
                                            u"\u0939\u093F\u0928\u094D\u0926\u0940",
                                            u"\u0938\u092E\u093E\u091A\u093E\u0930",
                                            u"\u092D\u093E\u0930\u0924",
                                            u"\u0915\u094D\u0937\u0947\u0924\u094D\u0930",
                                            u"\u0935\u093F\u0926\u094D\u092F\u093E",
                                            u"\u0930\u093E\u0937\u094D\u091F\u094D\u0930",
                                            u"\u092A\u094D\u0930\u0915\u093E\u0936",
                                            u"\u0915\u0930\u094D\u092E",
                                            u"\u0926\u093F\u0932\u094D\u0932\u0940"};

// The array reference lets N come from the list itself. The word index carries on from line to
// line, so lines start at different words: the first Arabic line takes all ten words (54 units
// with spaces), then two more to reach 63, and the second starts at the third word. Every line
// ends in a space.
template <size_t N> std::vector<std::u16string> Lines(const char16_t* const (&words)[N]) {
    std::vector<std::u16string> lines;
    unsigned w = 0;
    for (int i = 0; i < 10000; ++i) {
        std::u16string line;
        while (line.size() < 60) {
            line += words[w++ % N];
            line += u' ';
        }
        lines.push_back(line);
    }
    return lines;
}

// Built on the first call and kept. The benchmarks fetch the lines before their timed loops, so
// building them is not measured.
const std::vector<std::u16string>& ArabicLines() {
    static const std::vector<std::u16string> lines = Lines(kArabicWords);
    return lines;
}
const std::vector<std::u16string>& DevanagariLines() {
    static const std::vector<std::u16string> lines = Lines(kDevanagariWords);
    return lines;
}

// Counts UTF-16 code units, spaces and combining marks included, not visible characters.
size_t Units(const std::vector<std::u16string>& lines) {
    size_t n = 0;
    for (const auto& line : lines)
        n += line.size();
    return n;
}

// The manager is fetched once, outside the timing. The result string is new for each line, so
// constructing and freeing it is part of the measured cost.
void Convert(benchmark::State& state, const std::vector<std::u16string>& lines) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    for (auto _ : state)
        for (const auto& line : lines) {
            StringW glyphs;
            manager->ConvertToGlyphs(line.c_str(), static_cast<int>(line.size()), glyphs);
            benchmark::DoNotOptimize(static_cast<const WCHAR*>(glyphs));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Units(lines)));
}

void ConvertArabic(benchmark::State& state) {
    Convert(state, ArabicLines());
}
// Registers under the function's own name, which main repeats as a string to find the time.
// Renaming a benchmark means changing both places.
BENCHMARK(ConvertArabic)->Unit(benchmark::kMillisecond);

void IcuShapeArabic(benchmark::State& state) {
    const auto& lines = ArabicLines();
    // Large enough for any line: the longest possible Arabic one is 66 units (59, then a
    // six-letter word and a space), and shaping letters does not lengthen the text.
    std::vector<UChar> out(256);
    for (auto _ : state)
        for (const auto& line : lines) {
            // Must be reset for each line, because ICU functions return at once when handed a
            // status that already holds a failure.
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n =
                u_shapeArabic(line.c_str(), static_cast<int32_t>(line.size()), out.data(),
                              static_cast<int32_t>(out.size()),
                              U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR, &status);
            benchmark::DoNotOptimize(n);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Units(lines)));
}
BENCHMARK(IcuShapeArabic)->Unit(benchmark::kMillisecond);

void ConvertDevanagari_TableLookup(benchmark::State& state) {
    Convert(state, DevanagariLines());
}
BENCHMARK(ConvertDevanagari_TableLookup)->Unit(benchmark::kMillisecond);

void HarfBuzzDevanagari_FullOpenTypeShaping(benchmark::State& state) {
    const char* path = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // HarfBuzz returns an empty blob rather than null for a file it cannot open, so a missing font
    // shows up as a face without glyphs.
    if (hb_face_get_glyph_count(face) == 0) {
        state.SkipWithError("Lohit Devanagari is not installed");
        return;
    }
    const auto& lines = DevanagariLines();
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state)
        for (const auto& line : lines) {
            // Reuses the buffer's memory but drops the previous line's text and its script and
            // direction, so these must be set again below.
            hb_buffer_clear_contents(buffer);
            // Offset 0 and length -1 take the whole line as the run to shape.
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(line.c_str()),
                                static_cast<int>(line.size()), 0, -1);
            // Works out script, direction and language from the text, so it has to come after the
            // text is added and before hb_shape, which needs a direction.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Units(lines)));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}
BENCHMARK(HarfBuzzDevanagari_FullOpenTypeShaping)->Unit(benchmark::kMillisecond);

// Passes each batch on to the console reporter, so the normal output stays, and keeps the times
// for use after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Mean, median and other aggregate rows are left out. With repetitions, the last one's
        // time replaces those before it.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Baseline time over ours, so above 1 means ours is faster: 30 ms against 20 ms gives 1.5.
    // Stored times are in each benchmark's own unit, so the two must be registered with the same
    // one. Gives 0 when either did not run, as under a filter, or when ours has no time.
    double Ratio(const char* baseline, const char* ours) const {
        const auto b = m_times.find(baseline);
        const auto o = m_times.find(ours);
        return b != m_times.end() && o != m_times.end() && o->second > 0 ? b->second / o->second
                                                                         : 0;
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever remains is a mistyped option
    // and ends the program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The goals are only printed: a ratio below them does not change the exit code. A ratio of 0.5
    // means ours took twice as long as ICU.
    std::printf("Arabic: ICU time / ours %.2f (goal at least 0.5)\n",
                reporter.Ratio("IcuShapeArabic", "ConvertArabic"));
    std::printf(
        "Devanagari, table lookup against full OpenType shaping: HarfBuzz time / ours "
        "%.2f (goal at least 1)\n",
        reporter.Ratio("HarfBuzzDevanagari_FullOpenTypeShaping", "ConvertDevanagari_TableLookup"));
    benchmark::Shutdown();
    return 0;
}
