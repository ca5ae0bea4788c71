// One million small versioned records (u32 version, a u16-counted UTF-16 text of about 20
// units, two u32 fields) written and read through CMemoryStream, against a plain
// bounds-checked encoder and decoder over a std::vector<uint8_t> producing the same
// bytes, in the same run. Both keep their buffer between iterations, so the figures
// compare the per-field work, not the first growth.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tavrel/MemoryStream.h"

namespace {

// The same million records pass through CMemoryStream and through Encoder and Decoder. Record i
// takes its text from kTexts by i modulo the table's size and derives its last two fields from i,
// so each writer gets identical input without storing a record list. The write benchmarks fill
// their buffer once untimed, then rewind and refill it on each pass; the read benchmarks fill it
// once and decode it from the start on each pass. BM_SameBytes is registered first and compares
// the outputs of all three writers byte for byte.
constexpr int kRecords = 1000000;
constexpr DWORD kVersion = 256;

// The eight texts hold 166 units together, 20.75 on average, so a record averages 4 + 2 + 41.5 + 4
// + 4 = 55.5 bytes and a full pass 55,500,000. A text must stay within 65,535 units, because its
// count is written in 16 bits.
const char16_t* const kTexts[] = {
    u"Evening news bulletin", u"Weather for the coast",  u"Sports results, late",
    u"Interview: the mayor",  u"Traffic on the M4 now",  u"Music from the studio",
    u"Market report, close",  u"Station identification",
};
constexpr int kTextCount = sizeof kTexts / sizeof kTexts[0];

// The hand-written form: explicit little-endian bytes, every access checked.
class Encoder {
public:
    // Only the fill mark goes back to zero. The vector keeps its size, so the next pass writes
    // over the old bytes without growing.
    void Clear() { m_used = 0; }
    void U16(uint16_t v) {
        uint8_t* out = Room(2);
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
    }
    void U32(uint32_t v) {
        uint8_t* out = Room(4);
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Text(const std::u16string& text) {
        U16(static_cast<uint16_t>(text.size()));
        // Room comes after U16 because a later Room call may move the buffer, which would leave an
        // earlier pointer dangling.
        uint8_t* out = Room(2 * text.size());
        for (char16_t unit : text) {
            *out++ = static_cast<uint8_t>(unit);
            *out++ = static_cast<uint8_t>(unit >> 8);
        }
    }
    // The form the stream is given: a zero-terminated text whose length is found first.
    void Text(const char16_t* text) {
        // This scan is the extra cost measured here: the text is walked once for its length, which
        // has to precede the units in the output, and once more to copy it.
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        U16(static_cast<uint16_t>(length));
        uint8_t* out = Room(2 * length);
        for (size_t i = 0; i < length; ++i) {
            *out++ = static_cast<uint8_t>(text[i]);
            *out++ = static_cast<uint8_t>(text[i] >> 8);
        }
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Used() const { return m_used; }

private:
    // Reserves n bytes and returns where they start; the pointer holds only until the next call.
    // m_used never exceeds m_bytes.size(), so the subtraction cannot wrap. Growth doubles the
    // size, or takes just what is needed if that is more: from empty, a U32 gives 4 bytes, a U16
    // then gives max(8, 6) = 8, and a 42-byte text gives max(16, 48) = 48.
    uint8_t* Room(size_t n) {
        if (n > m_bytes.size() - m_used)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        uint8_t* out = m_bytes.data() + m_used;
        m_used += n;
        return out;
    }
    // The vector's size is the room available, not the amount written; m_used counts the valid
    // bytes. Readers must therefore take the length from Used(), not from Bytes().size().
    std::vector<uint8_t> m_bytes;
    size_t m_used = 0;
};

// Reads the layout Encoder writes, from memory it does not own, which must outlive it and stay
// unmoved. m_at never passes m_size, so each check can subtract without wrapping. U16 and U32
// leave the position alone when too few bytes remain.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U16(uint16_t& v) {
        if (2 > m_size - m_at)
            return false;
        v = static_cast<uint16_t>(m_data[m_at] | m_data[m_at + 1] << 8);
        m_at += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (4 > m_size - m_at)
            return false;
        v = 0;
        // The cast comes before the shift so that the top byte, moved up by 24, stays in unsigned
        // arithmetic. The bytes 00 01 00 00 give back 256.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Text(std::u16string& text) {
        uint16_t count;
        // The count is read first, and the units are checked against what remains after it. If
        // they fall short, the count has already been consumed but text is untouched.
        if (!U16(count) || 2u * count > m_size - m_at)
            return false;
        // Resizing a string the caller reuses keeps its capacity, so repeated reads need no new
        // allocation once it has held the longest text.
        text.resize(count);
        for (uint16_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>(m_data[m_at + 2 * i] | m_data[m_at + 2 * i + 1] << 8);
        m_at += 2u * count;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Makes strings that carry their length, so the encoder's first Text overload has nothing to
// search for.
std::vector<std::u16string> Texts() {
    return std::vector<std::u16string>(kTexts, kTexts + kTextCount);
}

void WriteRecords(CMemoryStream& stream) {
    for (int i = 0; i < kRecords; ++i) {
        stream.write_uint32(kVersion);
        stream.Write(kTexts[i % kTextCount]);
        stream.write_uint32(static_cast<DWORD>(i));
        stream.write_uint32(static_cast<DWORD>(i) * 3);
    }
}

void WriteRecords(Encoder& encoder, const std::vector<std::u16string>& texts) {
    for (int i = 0; i < kRecords; ++i) {
        encoder.U32(kVersion);
        encoder.Text(texts[i % kTextCount]);
        encoder.U32(static_cast<uint32_t>(i));
        encoder.U32(static_cast<uint32_t>(i) * 3);
    }
}

void WriteRecordsFromTerminatedText(Encoder& encoder) {
    for (int i = 0; i < kRecords; ++i) {
        encoder.U32(kVersion);
        encoder.Text(kTexts[i % kTextCount]);
        encoder.U32(static_cast<uint32_t>(i));
        encoder.U32(static_cast<uint32_t>(i) * 3);
    }
}

void BM_MemoryStream_WriteRecords(benchmark::State& state) {
    CMemoryStream stream(1 << 20, 1 << 20);
    WriteRecords(stream); // grown once, outside the timing
    for (auto _ : state) {
        // Without this each pass would add to the one before; the byte figure below also relies on
        // GetSize() describing a single pass.
        stream.Reset();
        WriteRecords(stream);
        benchmark::DoNotOptimize(stream.GetMemoryBufferPointer());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.GetSize()));
}

void BM_HandWritten_WriteRecords(benchmark::State& state) {
    const std::vector<std::u16string> texts = Texts();
    Encoder encoder;
    WriteRecords(encoder, texts); // grown once, outside the timing
    for (auto _ : state) {
        encoder.Clear();
        WriteRecords(encoder, texts);
        benchmark::DoNotOptimize(encoder.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(encoder.Used()));
}

// The same encoder given what the stream is given, so both must find each text's length.
void BM_HandWritten_WriteRecordsFromTerminatedText(benchmark::State& state) {
    Encoder encoder;
    WriteRecordsFromTerminatedText(encoder); // grown once, outside the timing
    for (auto _ : state) {
        encoder.Clear();
        WriteRecordsFromTerminatedText(encoder);
        benchmark::DoNotOptimize(encoder.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(encoder.Used()));
}

void BM_MemoryStream_ReadRecords(benchmark::State& state) {
    CMemoryStream stream(1 << 20, 1 << 20);
    WriteRecords(stream);
    for (auto _ : state) {
        stream.SeekToPos(0);
        DWORD version, a, b;
        StringW text;
        uint64_t sum = 0;
        for (int i = 0; i < kRecords; ++i) {
            stream.read_uint32(version);
            stream.Read(text);
            stream.read_uint32(a);
            stream.read_uint32(b);
            // The sum uses every field, so no read can be dropped as unused. The 32-bit part stays
            // small: the last record adds 256 + 999,999 + 2,999,997 = 4,000,252.
            sum += version + a + b + static_cast<uint64_t>(text.GetLength());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.GetSize()));
}

void BM_HandWritten_ReadRecords(benchmark::State& state) {
    Encoder encoder;
    WriteRecords(encoder, Texts());
    for (auto _ : state) {
        // A new Decoder on each pass starts again at byte 0. Its limit is Used(), as the vector
        // may hold spare bytes past the last record.
        Decoder decoder(encoder.Bytes().data(), encoder.Used());
        uint32_t version = 0, a = 0, b = 0;
        std::u16string text;
        uint64_t sum = 0;
        for (int i = 0; i < kRecords; ++i) {
            // The calls run left to right in the order the fields were written, and the first
            // failure skips the rest.
            if (!decoder.U32(version) || !decoder.Text(text) || !decoder.U32(a) || !decoder.U32(b))
                state.SkipWithError("short record");
            sum += version + a + b + text.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(encoder.Used()));
}

// Both forms must produce the same bytes, or the comparison means nothing.
void BM_SameBytes(benchmark::State& state) {
    CMemoryStream stream(1 << 20, 1 << 20);
    WriteRecords(stream);
    Encoder encoder;
    WriteRecords(encoder, Texts());
    Encoder terminated;
    WriteRecordsFromTerminatedText(terminated);
    // The sizes are compared first, so memcmp runs only when all the buffers hold encoder.Used()
    // bytes.
    bool same =
        stream.GetSize() == encoder.Used() && terminated.Used() == encoder.Used() &&
        std::memcmp(stream.GetMemoryBufferPointer(), encoder.Bytes().data(), encoder.Used()) == 0 &&
        std::memcmp(terminated.Bytes().data(), encoder.Bytes().data(), encoder.Used()) == 0;
    if (!same)
        state.SkipWithError("the stream and the hand-written encoder differ");
    for (auto _ : state)
        benchmark::DoNotOptimize(same);
}

} // namespace

// Compared by the median of the repetitions asked for (--benchmark_repetitions=5).
#define STREAM_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)

// One iteration is enough: the comparison is made before the timed loop, which only hands over its
// result.
BENCHMARK(BM_SameBytes)->Iterations(1);
STREAM_BENCHMARK(BM_MemoryStream_WriteRecords);
STREAM_BENCHMARK(BM_HandWritten_WriteRecords);
STREAM_BENCHMARK(BM_HandWritten_WriteRecordsFromTerminatedText);
STREAM_BENCHMARK(BM_MemoryStream_ReadRecords);
STREAM_BENCHMARK(BM_HandWritten_ReadRecords);
