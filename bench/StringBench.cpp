// StringW against std::u16string doing the same work in the same run: copies (StringW
// shares its buffer with one atomic increment), appends of short pieces (StringW sizes
// every buffer exactly, so each append reallocates) and formatting.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <string>

#include "platform/Printf.h"
#include "tavrel/StringW.h"

namespace {

// Each StringW benchmark has a std::u16string twin with the same loop, inputs and registered
// arguments, so rows with equal arguments compare directly. The argument is the source's length
// for copies and the number of appends for the append pairs. Formatting takes no argument and
// varies its numbers with a running counter.
const WCHAR kPiece[] = u"abcd";
const WCHAR kName[] = u"Programme \u00e9t\u00e9";

void BM_StringW_Copy(benchmark::State& state) {
    const StringW source(std::u16string(static_cast<size_t>(state.range(0)), u'x').c_str());
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so its release is timed along with its
        // making.
        StringW copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

void BM_U16String_Copy(benchmark::State& state) {
    const std::u16string source(static_cast<size_t>(state.range(0)), u'x');
    for (auto _ : state) {
        std::u16string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

void BM_StringW_AppendShort(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Each iteration starts from an empty string, so the whole growth is timed: 256 pieces of
        // 4 units end at 1,024 units. Items count appends, which makes the rates for 16 and 256
        // comparable.
        StringW text;
        for (int i = 0; i < pieces; ++i)
            text += kPiece;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}

void BM_U16String_AppendShort(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string text;
        for (int i = 0; i < pieces; ++i)
            text += kPiece;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}

void BM_StringW_AppendUnit(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    for (auto _ : state) {
        StringW text;
        for (int i = 0; i < units; ++i)
            text += u'x';
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * units);
}

void BM_U16String_AppendUnit(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string text;
        for (int i = 0; i < units; ++i)
            text += u'x';
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * units);
}

// The same formatter with a std::u16string result, as a u16string user would call it.
std::u16string FormatU16(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is held in a local so that va_end can run after the arguments are used and before
    // the return.
    std::u16string text = FormatVW(format, args);
    va_end(args);
    return text;
}

void BM_StringW_Format(benchmark::State& state) {
    StringW text;
    int i = 0;
    for (auto _ : state) {
        // %s takes the wide name and %S the narrow literal. With i at 3 the line begins with four
        // spaces and "3:", and ends in 0015, since 21 is 15 in hexadecimal.
        text.Format(u"%5d: %s (%S) %04x", i, kName, "take 1", i * 7);
        benchmark::DoNotOptimize(text);
        ++i;
    }
}

void BM_U16String_Format(benchmark::State& state) {
    std::u16string text;
    int i = 0;
    for (auto _ : state) {
        // FormatU16 returns a new string on each call, which is then moved into text.
        text = FormatU16(u"%5d: %s (%S) %04x", i, kName, "take 1", i * 7);
        benchmark::DoNotOptimize(text);
        ++i;
    }
}

} // namespace

BENCHMARK(BM_StringW_Copy)->Arg(16)->Arg(1024);
BENCHMARK(BM_U16String_Copy)->Arg(16)->Arg(1024);
BENCHMARK(BM_StringW_AppendShort)->Arg(16)->Arg(256);
BENCHMARK(BM_U16String_AppendShort)->Arg(16)->Arg(256);
BENCHMARK(BM_StringW_AppendUnit)->Arg(16)->Arg(256);
BENCHMARK(BM_U16String_AppendUnit)->Arg(16)->Arg(256);
BENCHMARK(BM_StringW_Format);
BENCHMARK(BM_U16String_Format);
