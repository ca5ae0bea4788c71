// 100,000 caption-generator data strings (profile, style, at, for and six values) read with
// CCGTextEvent::SetData and written again with GetData, against a hand-written splitter
// and joiner over std::u16string that does the same work (keys, continuation lines, the
// control units and line feeds left out, the closing line feed) in the same run. Each side
// reuses one event object.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kolvane/CGTextEvent.h"

namespace {

// Inputs() builds the strings once by cycling through kVariants different texts, and both
// benchmarks take them before their timed loops. CCGTextEvent handles each string in one SetData
// and GetData pair; the baseline goes through Parse, which uses Split, and then Join. Before main
// runs, g_checked puts each variant through both sides and aborts unless both give back the input
// exactly.
constexpr int kStrings = 100000;
constexpr int kVariants = 97;

std::u16string Number(int n) {
    std::u16string text;
    // Testing after the first digit lets 0 give "0" rather than an empty text. Digits come out
    // lowest first, so each goes in at the front; n must not be negative.
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    return text;
}

std::u16string MakeData(int variant) {
    // Variant 12 gives "CG Profile 2", "Lower Third 12", "@=10:02", "F=00:00:05:00" and six D=
    // lines. There is no line feed at the end, because SameResults expects the written text to
    // equal this one.
    std::u16string data = u"CG Profile " + Number(variant % 5) + u"\nLower Third " +
                          Number(variant) + u"\n@=10:0" + Number(variant % 10) + u"\nF=00:00:05:00";
    for (int v = 0; v < 6; ++v)
        data += u"\nD=Value " + Number(v) + u" of caption " + Number(variant);
    return data;
}

const std::vector<std::u16string>& Inputs() {
    static const std::vector<std::u16string> inputs = [] {
        std::vector<std::u16string> all;
        all.reserve(kStrings);
        for (int i = 0; i < kStrings; ++i)
            all.push_back(MakeData(i % kVariants));
        return all;
    }();
    return inputs;
}

// The baseline's event.
struct Caption {
    std::u16string profile, style, at, forTime;
    std::vector<std::u16string> values;
};

void Split(const std::u16string& data, std::vector<std::u16string>& fields) {
    fields.clear();
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == u'\n') {
            fields.emplace_back(data, start, i - start);
            start = i + 1;
        }
    }
    // A line feed at the very end opens no further field: "a\nb\n" gives two fields, while
    // "a\n\nb" gives three with an empty one between.
    if (start < data.size())
        fields.emplace_back(data, start);
}

void Parse(const std::u16string& data, Caption& c, std::vector<std::u16string>& fields) {
    c.values.clear();
    Split(data, fields);
    if (fields.size() < 2)
        return;
    c.profile = fields[0];
    c.style = fields[1];
    // Index of the latest D= value, to which lines without a key are joined: "D=One" then "two"
    // becomes "One\ntwo". While it is -1 such a line becomes a value of its own. Lines with
    // another key are dropped.
    long last = -1;
    for (size_t i = 2; i < fields.size(); ++i) {
        const std::u16string& f = fields[i];
        if (f.size() >= 2 && f[1] == u'=') {
            if (f[0] == u'@') {
                c.at.assign(f, 2);
            } else if (f[0] == u'F') {
                c.forTime.assign(f, 2);
            } else if (f[0] == u'D') {
                c.values.emplace_back(f, 2);
                last = static_cast<long>(c.values.size()) - 1;
            }
        } else if (last >= 0) {
            c.values[static_cast<size_t>(last)] += u'\n';
            c.values[static_cast<size_t>(last)] += f;
        } else {
            c.values.push_back(f);
        }
    }
}

void AppendClean(std::u16string& out, const std::u16string& text, bool keepLineFeeds) {
    for (char16_t ch : text)
        if ((ch & 0xFC00) != 0xF000 && (keepLineFeeds || ch != u'\n'))
            out += ch;
}

void Join(const Caption& c, std::u16string& out) {
    out.clear();
    AppendClean(out, c.profile, false);
    out += u'\n';
    // Start of the last line written. It equals the final size only when that line is empty.
    size_t last = out.size();
    AppendClean(out, c.style, false);
    auto keyed = [&](const char16_t* key, const std::u16string& text, bool keepLineFeeds) {
        size_t mark = out.size();
        out += u'\n';
        out += key;
        AppendClean(out, text, keepLineFeeds);
        // The line feed and the two-unit key make 3 units, so this size means no text survived
        // cleaning. An empty D= value is kept, so later values keep their places.
        if (!keepLineFeeds && out.size() == mark + 3) {
            out.resize(mark); // nothing left of the time
            return;
        }
        // Finds the key's own line feed, or the last one inside a value of several lines.
        size_t feed = out.rfind(u'\n');
        last = feed + 1;
    };
    keyed(u"@=", c.at, false);
    keyed(u"F=", c.forTime, false);
    for (const auto& v : c.values)
        keyed(u"D=", v, true);
    // Split drops an empty last field, so it needs a closing line feed: an empty style would
    // otherwise leave "P\n", which Parse reads as one field and gives up on.
    if (last == out.size())
        out += u'\n';
}

void BM_CGTextEvent_SetDataGetData(benchmark::State& state) {
    const auto& inputs = Inputs();
    CCGTextEvent event;
    size_t units = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter reports one pass; both benchmarks should show the
        // same figure.
        units = 0;
        for (const auto& data : inputs) {
            event.SetData(data.c_str());
            StringW written = event.GetData();
            units += static_cast<size_t>(written.GetLength());
            benchmark::DoNotOptimize(written);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
    state.counters["units"] = static_cast<double>(units);
}

void BM_HandWritten_SplitJoin(benchmark::State& state) {
    const auto& inputs = Inputs();
    Caption caption;
    // The field list and output string are reused across strings, so the baseline soon stops
    // growing them.
    std::vector<std::u16string> fields;
    std::u16string written;
    size_t units = 0;
    for (auto _ : state) {
        units = 0;
        for (const auto& data : inputs) {
            Parse(data, caption, fields);
            Join(caption, written);
            units += written.size();
            benchmark::DoNotOptimize(written);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
    state.counters["units"] = static_cast<double>(units);
}

// Both sides must write what they read, or the comparison means nothing.
bool SameResults() {
    CCGTextEvent event;
    Caption caption;
    std::vector<std::u16string> fields;
    std::u16string written;
    // The inputs repeat these variants, so checking each once covers all the timed strings.
    for (int i = 0; i < kVariants; ++i) {
        std::u16string data = MakeData(i);
        event.SetData(data.c_str());
        StringW mine = event.GetData();
        Parse(data, caption, fields);
        Join(caption, written);
        if (std::u16string(static_cast<const WCHAR*>(mine),
                           static_cast<size_t>(mine.GetLength())) != written ||
            written != data)
            return false;
    }
    return true;
}

const bool g_checked = [] {
    if (!SameResults())
        std::abort();
    return true;
}();

} // namespace

BENCHMARK(BM_CGTextEvent_SetDataGetData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten_SplitJoin)->Unit(benchmark::kMillisecond);
