// Classifies and upper-cases 10 MB of mixed-script UTF-16 text through CUnicodeCharTypes
// and, as the baseline, through ICU's u_charType and u_toupper; prints the ratio of the
// two times at the end.

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tavrel/UnicodeCharTypes.h"

namespace {

// 5 Mi units of words from several scripts, separated by blanks and punctuation.
const std::u16string& MixedText() {
    // Built once, on the first call. Both benchmarks call this before their timed loops, so they
    // read the same text and neither times its making.
    static const std::u16string text = [] {
        struct Script {
            char16_t first, last;
        };
        // Both ends of a range are included. Every range lies below the surrogates at 0xD800, so
        // each unit is a whole character and the loops below need no decoding. Entries are picked
        // with equal chance, so Latin letters make up about three words in eleven.
        const Script scripts[] = {
            {u'a', u'z'},     {u'A', u'Z'}, {0x00C0, 0x00FF}, // Latin
            {0x0391, 0x03C9},                                 // Greek
            {0x0410, 0x044F},                                 // Cyrillic
            {0x05D0, 0x05EA},                                 // Hebrew
            {0x0621, 0x064A},                                 // Arabic
            {0x0915, 0x0939},                                 // Devanagari
            {0x4E00, 0x9FA5},                                 // CJK
            {0xAC00, 0xD7A3},                                 // Hangul
            {u'0', u'9'},
        };
        const char16_t separators[] = u" ,.;:!?()-\"'\n";
        // A fixed seed, used through plain remainders rather than a library distribution, gives
        // the same text on every run.
        std::mt19937 random(1891);
        std::u16string t;
        const size_t units = 5 * 1024 * 1024;
        // The last word can start at units - 1 and add 9 letters and a separator, ending at units
        // + 9, so the spare 16 avoid a reallocation.
        t.reserve(units + 16);
        while (t.size() < units) {
            const Script& s = scripts[random() % std::size(scripts)];
            const unsigned length = 1 + random() % 9;
            for (unsigned i = 0; i < length; ++i)
                t += static_cast<char16_t>(s.first + random() % (s.last - s.first + 1));
            // The subtraction keeps the array's terminating null from being picked.
            t += separators[random() % (std::size(separators) - 1)];
        }
        // Cuts off what the last word ran over, leaving exactly 5,242,880 units, or 10 MB at two
        // bytes each.
        t.resize(units);
        return t;
    }();
    return text;
}

void TableClassifyAndUpper(benchmark::State& state) {
    const std::u16string& text = MixedText();
    // Allocated before the timing and overwritten by each pass.
    std::u16string upper(text.size(), u'\0');
    for (auto _ : state) {
        // The sum depends on every classification, so the compiler cannot drop the calls once the
        // total is handed to DoNotOptimize.
        std::uint64_t types = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const WCHAR c = text[i];
            types += static_cast<std::uint32_t>(CUnicodeCharTypes::GetGeneralType(c));
            upper[i] = CUnicodeCharTypes::MakeUpper(c);
        }
        benchmark::DoNotOptimize(types);
        benchmark::DoNotOptimize(upper.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
}
BENCHMARK(TableClassifyAndUpper)->Unit(benchmark::kMillisecond);

void IcuClassifyAndUpper(benchmark::State& state) {
    const std::u16string& text = MixedText();
    std::u16string upper(text.size(), u'\0');
    for (auto _ : state) {
        std::uint64_t types = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const UChar32 c = text[i];
            types += static_cast<std::uint32_t>(u_charType(c));
            // u_toupper maps one code point to one code point, so the output keeps the input's
            // length, and the results for these ranges fit in one unit.
            upper[i] = static_cast<char16_t>(u_toupper(c));
        }
        benchmark::DoNotOptimize(types);
        benchmark::DoNotOptimize(upper.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
}
BENCHMARK(IcuClassifyAndUpper)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means and medians are passed over. With repetitions, a later run
        // replaces an earlier one of the same name, so the last one counts.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        // Hands the runs on, so the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys are the registered function names, so renaming a benchmark means changing its
    // string here.
    const auto table = reporter.m_times.find("TableClassifyAndUpper");
    const auto icu = reporter.m_times.find("IcuClassifyAndUpper");
    // A filter on the command line can leave either benchmark out, and then no ratio is printed.
    // Both report in milliseconds, so the times divide directly: 30 for ICU and 10 for the table
    // print 3.00.
    if (table != reporter.m_times.end() && icu != reporter.m_times.end() && table->second > 0)
        std::printf("ICU time / table time: %.2f (above 1: the table is faster)\n",
                    icu->second / table->second);
    benchmark::Shutdown();
    return 0;
}
