// A clip index of 50,000 entries (names of 8 to 40 characters) written and read through
// CMemoryStream, against a hand-written bounds-checked codec of the same bytes over
// std::vector<uint8_t> in the same run. Each side works from its own in-memory form
// (CVideoClipIndex, or a plain vector of entries) and reuses its buffer and, when reading,
// the entries of the previous read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kolvane/VideoClipRecord.h"
#include "tavrel/MemoryStream.h"

namespace {

// Times two codecs writing and reading the same list of entries. A fixture built on first use
// holds the entries in both in-memory forms together with their encoded bytes, and stops the
// program unless both encoders agree on every byte, so the timings compare equal work. The layout
// is a 32-bit entry count, then for each entry its id, a 16-bit unit count, the name at two bytes
// per unit, and the change key, all with the low byte first.
constexpr int kEntries = 50000;

struct Entry {
    uint32_t id;
    std::string name;
    uint32_t changeKey;
};
using Index = std::vector<Entry>;

// The seed is fixed, so every run encodes the same names and keys. Ids run from 1 to kEntries.
Index MakeEntries() {
    Index entries;
    uint32_t seed = 12345;
    auto next = [&] {
        // The product wraps modulo 2 to the 32nd, which is defined for unsigned values. The upper
        // 16 bits are returned because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < kEntries; ++i) {
        // The remainder is 0 to 32, which gives lengths of 8 to 40.
        size_t length = 8 + next() % 33;
        std::string name;
        for (size_t k = 0; k < length; ++k)
            name += static_cast<char>('a' + next() % 26);
        entries.push_back({static_cast<uint32_t>(i + 1), name, next()});
    }
    return entries;
}

// The hand-written form. The names are ASCII, which the ANSI code page maps unit for unit.
class Encoder {
public:
    // Only the used count goes back to zero. The vector keeps its size, so a later write of the
    // same entries needs no allocation.
    void Clear() { m_used = 0; }
    void U32(uint32_t v) {
        uint8_t* out = Room(4);
        // Shifting makes the order independent of the host: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Text(const std::string& text) {
        // One request covers the count and all units, so the capacity is checked once per text.
        // "ab" becomes 02 00 61 00 62 00. The count has 16 bits, so a text may hold at most 65,535
        // characters.
        uint8_t* out = Room(2 + 2 * text.size());
        *out++ = static_cast<uint8_t>(text.size());
        *out++ = static_cast<uint8_t>(text.size() >> 8);
        for (char c : text) {
            *out++ = static_cast<uint8_t>(c);
            *out++ = 0;
        }
    }
    void Write(const Index& entries) {
        U32(static_cast<uint32_t>(entries.size()));
        for (const Entry& e : entries) {
            U32(e.id);
            Text(e.name);
            U32(e.changeKey);
        }
    }
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Used() const { return m_used; }

private:
    // Reserves n bytes at the end and returns where they start. The pointer holds only until the
    // next call, since a resize may move the buffer.
    uint8_t* Room(size_t n) {
        // m_used never exceeds the vector's size, so the subtraction cannot wrap. Growth is to
        // double the size or to what is needed, whichever is larger: with 8 bytes all used, a
        // request for 82 gives 90, not 16.
        if (n > m_bytes.size() - m_used)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        uint8_t* out = m_bytes.data() + m_used;
        m_used += n;
        return out;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_used = 0;
};

// Walks a cursor over bytes it does not own, so they must outlive it. Each read checks what is
// left before it touches the data.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U32(uint32_t& v) {
        // Comparing with the remainder avoids a sum that could overflow; m_at never passes m_size,
        // so the remainder is never negative.
        if (4 > m_size - m_at)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Text(std::string& text) {
        if (2 > m_size - m_at)
            return false;
        size_t count = m_data[m_at] | m_data[m_at + 1] << 8;
        m_at += 2;
        // The units are checked as a whole before the text is resized, so a count larger than the
        // data leaves the text unchanged. The cursor is already past the count by then, so a
        // caller has to stop after false.
        if (2 * count > m_size - m_at)
            return false;
        text.resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint16_t unit =
                static_cast<uint16_t>(m_data[m_at + 2 * i] | m_data[m_at + 2 * i + 1] << 8);
            // Units of 0x80 and above do not fit the ASCII form and become a question mark.
            text[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        m_at += 2 * count;
        return true;
    }
    // Reads over the entries already there, as the index does, so both keep their names'
    // buffers from one read to the next.
    bool Read(Index& entries) {
        uint32_t count;
        if (!U32(count))
            return false;
        size_t done = 0;
        for (; done < count; ++done) {
            // The list grows one entry at a time instead of by the stored count, so a huge count
            // in short data fails at the first missing byte without a large allocation.
            if (done == entries.size())
                entries.emplace_back();
            Entry& e = entries[done];
            if (!U32(e.id) || !Text(e.name) || !U32(e.changeKey)) {
                // Drops the half-read entry and any left from an earlier read: if the third entry
                // fails, done is 2 and two complete entries remain.
                entries.resize(done);
                return false;
            }
        }
        // Cuts off surplus entries when the previous read was longer.
        entries.resize(done);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Fixture {
    Index entries;
    CVideoClipIndex index;
    std::vector<uint8_t> bytes;
    Fixture() : entries(MakeEntries()) {
        for (const Entry& e : entries) {
            sVCCacheEntry entry;
            entry.m_recordId = e.id;
            entry.m_name = e.name.c_str();
            entry.m_changeKey = e.changeKey;
            index.Add(entry);
        }
        Encoder encoder;
        encoder.Write(entries);
        bytes.assign(encoder.Data(), encoder.Data() + encoder.Used());
        // Both sides must produce the same bytes.
        CMemoryStream stream(4096, 65536);
        index.Write(stream);
        auto* p = static_cast<const uint8_t*>(stream.GetMemoryBufferPointer());
        if (std::vector<uint8_t>(p, p + stream.GetSize()) != bytes)
            std::abort();
    }
};

// The static is built on the first call. Each benchmark calls this before its loop, so the
// building is not timed.
const Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Bytes are counted by encoded size in both directions, which keeps the four rates comparable.
void Count(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheFixture().bytes.size()));
}

void BM_ClipIndex_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CMemoryStream stream(static_cast<int>(f.bytes.size()), 65536);
    for (auto _ : state) {
        stream.Reset();
        f.index.Write(stream);
        benchmark::DoNotOptimize(stream.GetMemoryBufferPointer());
    }
    Count(state);
}

void BM_HandWritten_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    // Made outside the loop, so its buffer grows in the first iteration and is reused afterwards.
    Encoder encoder;
    for (auto _ : state) {
        encoder.Clear();
        encoder.Write(f.entries);
        benchmark::DoNotOptimize(encoder.Data());
    }
    Count(state);
}

void BM_ClipIndex_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CVideoClipIndex index;
    CMemoryStream stream;
    for (auto _ : state) {
        stream.Attach(f.bytes.data(), static_cast<int>(f.bytes.size()));
        index.Read(stream);
        benchmark::DoNotOptimize(index.GetSize());
    }
    Count(state);
}

void BM_HandWritten_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Index entries;
    for (auto _ : state) {
        Decoder decoder(f.bytes.data(), f.bytes.size());
        // A decode that stopped early would look fast, so it is reported as an error instead of a
        // time.
        if (!decoder.Read(entries))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(entries.size());
    }
    Count(state);
}

} // namespace

BENCHMARK(BM_ClipIndex_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipIndex_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten_Read)->Unit(benchmark::kMillisecond);
