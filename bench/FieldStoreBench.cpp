// 100,000 story-sized field stores (30 fields: twelve texts, twelve integers, five
// timecodes and a 2 KB blob) written and read through CMemoryStream, against a hand-written
// bounds-checked codec of the same bytes over std::vector<uint8_t> in the same run. Each
// side works from its own in-memory form (CFieldStore, or a plain vector of fields) and
// reuses its buffer and its decoded object, so the figures compare the per-field work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "tavrel/MemoryStream.h"

namespace {

// Builds 64 variants of one story and holds each as a plain field list, as a CFieldStore and as
// encoded bytes, then times writing and reading them on both sides. Encoder and Decoder agree on
// one layout: a marker, then a header word and a payload for each field, then an end word. The
// shared Fixture is built on first use and aborts the run if the two writers disagree on variant
// 0. The four benchmarks then take their input from it without changing it.
constexpr int kStores = 100000;
// The timed loops pick a prebuilt variant with i % kVariants, so store 100 is variant 36 and no
// loop spends time building input.
constexpr int kVariants = 64;
constexpr size_t kBlobSize = 2048;
constexpr uint32_t kMarker = 0xDEAD0100;
// Stands where a field's header would be, so no field may have both type and id 0xFFFF.
constexpr uint32_t kEnd = 0xFFFFFFFF;

// Persistent fields of the table: strings, integers, timecodes, one blob.
constexpr int kStringIds[12] = {1, 2, 7, 8, 37, 38, 41, 42, 52, 67, 68, 69};
constexpr int kIntegerIds[12] = {3, 4, 9, 10, 11, 13, 14, 18, 24, 26, 27, 36};
constexpr int kTimecodeIds[5] = {154, 155, 156, 157, 158};
constexpr int kBlobId = 56;

// The type decides which member carries the value: 1 (integer) and 3 (timecode) use number, 2 uses
// text, 4 uses blob. The others stay zero or empty.
struct Field {
    uint16_t id;
    uint16_t type;
    int32_t number;
    std::u16string text;
    std::vector<uint8_t> blob;
};
using Story = std::vector<Field>;

// Fields are pushed by kind, not by ascending id, and Encoder writes them in that order. The byte
// comparison in Fixture therefore depends on the order here as much as on the values.
Story MakeStory(int variant) {
    Story story;
    for (int k = 0; k < 12; ++k) {
        // Lengths run from 11 to 28 units. For variant 8 and k = 3, four x's follow the 11 fixed
        // units, giving 15.
        std::u16string text =
            u"Story text " + std::u16string(static_cast<size_t>(k + variant % 7), u'x');
        story.push_back({static_cast<uint16_t>(kStringIds[k]), 2, 0, text, {}});
    }
    for (int k = 0; k < 12; ++k)
        story.push_back({static_cast<uint16_t>(kIntegerIds[k]), 1, variant * 1000 + k, {}, {}});
    // At most 67 is added (k = 4, variant 63), giving 0x00010246, so only the lowest byte ever
    // differs between timecodes.
    for (int k = 0; k < 5; ++k)
        story.push_back({static_cast<uint16_t>(kTimecodeIds[k]),
                         3,
                         static_cast<int32_t>(0x00010203u + static_cast<uint32_t>(k + variant)),
                         {},
                         {}});
    std::vector<uint8_t> blob(kBlobSize);
    // The cast wraps at 256: in variant 3, byte 253 is 0.
    for (size_t i = 0; i < kBlobSize; ++i)
        blob[i] = static_cast<uint8_t>(i + static_cast<size_t>(variant));
    story.push_back({static_cast<uint16_t>(kBlobId), 4, 0, {}, blob});
    return story;
}

CFieldStore MakeStore(const Story& story) {
    CFieldStore store;
    for (const Field& f : story) {
        // The argument's type selects the SetValue overload, hence the explicit CTimecode and
        // DWORD conversions. Text is passed without a length, so it must hold no embedded null.
        switch (f.type) {
            case 1:
                store.SetValue(f.id, f.number);
                break;
            case 2:
                store.SetValue(f.id, f.text.c_str());
                break;
            case 3:
                store.SetValue(f.id, CTimecode(static_cast<DWORD>(f.number)));
                break;
            default:
                store.SetValue(f.id, f.blob.data(), static_cast<DWORD>(f.blob.size()));
                break;
        }
    }
    return store;
}

// The hand-written form: explicit little-endian bytes, every access checked.
class Encoder {
public:
    // Only the count goes back to zero. The vector keeps its size, so once it has held the largest
    // story later writes do not allocate.
    void Clear() { m_used = 0; }
    void U16(uint16_t v) {
        uint8_t* out = Room(2);
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
    }
    // Lowest byte first whatever the host's byte order: 0xDEAD0100 goes out as 00 01 AD DE.
    void U32(uint32_t v) {
        uint8_t* out = Room(4);
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Bytes(const uint8_t* data, size_t n) {
        uint8_t* out = Room(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = data[i];
    }
    // The prefix counts 16-bit units, not bytes: a text of 15 units takes 2 + 30 bytes.
    void Text(const std::u16string& text) {
        U16(static_cast<uint16_t>(text.size()));
        uint8_t* out = Room(2 * text.size());
        for (char16_t unit : text) {
            *out++ = static_cast<uint8_t>(unit);
            *out++ = static_cast<uint8_t>(unit >> 8);
        }
    }
    // Appends at the current position, so a reused encoder needs Clear first. Variant 0 comes to
    // 2,668 bytes, of which the blob with its header and length takes 2,056.
    void Write(const Story& story) {
        U32(kMarker);
        for (const Field& f : story) {
            // Type in the high half, id in the low half: text field 37 gives 0x00020025.
            U32(static_cast<uint32_t>(f.type) << 16 | f.id);
            switch (f.type) {
                case 1:
                case 3:
                    U32(static_cast<uint32_t>(f.number));
                    break;
                case 2:
                    Text(f.text);
                    break;
                default:
                    U32(static_cast<uint32_t>(f.blob.size()));
                    Bytes(f.blob.data(), f.blob.size());
                    break;
            }
        }
        U32(kEnd);
    }
    // Valid until a later write makes the vector grow. Bytes beyond Used() may be left over from
    // an earlier story.
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Used() const { return m_used; }

private:
    // Reserves n bytes and returns where they start. The pointer must be filled before the next
    // call, which may reallocate; Text writes its count before asking for room for this reason.
    // m_used never exceeds the vector's size, so the subtraction cannot wrap. Growth doubles the
    // size or takes what is needed if that is more: 600 bytes with 500 used and 2,048 wanted
    // become 2,548.
    uint8_t* Room(size_t n) {
        if (n > m_bytes.size() - m_used)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        uint8_t* out = m_bytes.data() + m_used;
        m_used += n;
        return out;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_used = 0;
};

// Borrows the bytes, which must outlive it, and reads them once from front to back. m_at never
// passes m_size, so each check compares against what is left without the subtraction wrapping.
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
        // Widening to 32 unsigned bits before the shift keeps a top byte of 0x80 or more out of an
        // int's sign bit.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Text(std::u16string& text) {
        uint16_t count;
        // Twice the largest count is 131,070, so the product cannot overflow. Checking before the
        // resize means a count larger than the input allocates nothing.
        if (!U16(count) || 2u * count > m_size - m_at)
            return false;
        text.resize(count);
        for (uint16_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>(m_data[m_at + 2 * i] | m_data[m_at + 2 * i + 1] << 8);
        m_at += 2u * count;
        return true;
    }
    bool Blob(std::vector<uint8_t>& blob) {
        uint32_t count;
        if (!U32(count) || count > m_size - m_at)
            return false;
        blob.assign(m_data + m_at, m_data + m_at + count);
        m_at += count;
        return true;
    }
    // Replaces the story's contents, keeping the vector's capacity but building each field anew.
    // On false, the fields decoded before the failure remain in the story.
    bool Read(Story& story) {
        story.clear();
        uint32_t word;
        if (!U32(word) || word != kMarker)
            return false;
        // Each pass consumes at least the four header bytes, so input without an end word finishes
        // with a failed U32 rather than looping on.
        for (;;) {
            if (!U32(word))
                return false;
            if (word == kEnd)
                return true;
            // The casts split the header again: 0x00020025 gives id 37 and type 2.
            Field f{static_cast<uint16_t>(word), static_cast<uint16_t>(word >> 16), 0, {}, {}};
            uint32_t value = 0;
            bool ok = true;
            switch (f.type) {
                case 1:
                case 3:
                    ok = U32(value);
                    f.number = static_cast<int32_t>(value);
                    break;
                case 2:
                    ok = Text(f.text);
                    break;
                case 4:
                    ok = Blob(f.blob);
                    break;
                default:
                    break;
            }
            if (!ok)
                return false;
            story.push_back(std::move(f));
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The three vectors run in step: index v is the same story in each form.
struct Fixture {
    std::vector<Story> stories;
    std::vector<CFieldStore> stores;
    std::vector<std::vector<uint8_t>> bytes;
    Fixture() {
        for (int v = 0; v < kVariants; ++v) {
            stories.push_back(MakeStory(v));
            stores.push_back(MakeStore(stories.back()));
            Encoder e;
            e.Write(stories.back());
            bytes.emplace_back(e.Data(), e.Data() + e.Used());
        }
        // Both sides must produce the same bytes.
        CMemoryStream s(4096, 4096);
        // Only variant 0 is compared. The vectors differ if either the length or a byte does, and
        // the abort then prevents timing two different formats.
        stores[0].WriteStreamAll(s);
        auto* p = static_cast<const uint8_t*>(s.GetMemoryBufferPointer());
        if (std::vector<uint8_t>(p, p + s.GetSize()) != bytes[0])
            std::abort();
    }
    // Summed store by store because 100,000 is not a multiple of 64: variants 0 to 31 occur 1,563
    // times and the rest 1,562.
    int64_t TotalBytes() const {
        int64_t total = 0;
        for (int i = 0; i < kStores; ++i)
            total += static_cast<int64_t>(bytes[i % kVariants].size());
        return total;
    }
};

// The first caller builds the fixture. Each benchmark calls this ahead of its timed loop, so the
// building is not measured.
const Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_FieldStore_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CMemoryStream stream(8192, 8192);
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) {
            // Returns the stream to its start so that each store is written over the last one
            // instead of after it.
            stream.Reset();
            f.stores[i % kVariants].WriteStreamAll(stream);
            benchmark::DoNotOptimize(stream.GetMemoryBufferPointer());
        }
    }
    state.SetItemsProcessed(state.iterations() * kStores);
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}

void BM_HandWritten_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Encoder encoder;
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) {
            encoder.Clear();
            encoder.Write(f.stories[i % kVariants]);
            benchmark::DoNotOptimize(encoder.Data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kStores);
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}

void BM_FieldStore_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CFieldStore store;
    CMemoryStream stream;
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) {
            const std::vector<uint8_t>& bytes = f.bytes[i % kVariants];
            // The stream is pointed at the fixture's bytes, which live for the whole run, and the
            // same store object receives every variant.
            stream.Attach(bytes.data(), static_cast<int>(bytes.size()));
            store.ReadStream(stream);
            benchmark::DoNotOptimize(store.GetFieldCount());
        }
    }
    state.SetItemsProcessed(state.iterations() * kStores);
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}

void BM_HandWritten_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Story story;
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) {
            const std::vector<uint8_t>& bytes = f.bytes[i % kVariants];
            // A new Decoder starts at offset 0 for each story, while the Story outside the loop
            // carries its capacity over.
            Decoder decoder(bytes.data(), bytes.size());
            if (!decoder.Read(story))
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(story.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kStores);
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}

} // namespace

// Each library benchmark is followed by its hand-written counterpart, so their results print as
// neighbours. One iteration covers all 100,000 stores.
BENCHMARK(BM_FieldStore_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldStore_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten_Read)->Unit(benchmark::kMillisecond);
