// 1,000 wire stories of about 3 KB each (five paragraphs of formatted text, their index
// words and positions, a few fields and a map), built through the creation operations,
// written and read through CMemoryStream, and searched for a word with and without match
// case. In the same run a hand-written bounds-checked codec over std::vector<uint8_t>
// writes and reads the same bytes, std::search (with a case-folding predicate for the
// search without match case) searches the same code units, and the building's baseline puts
// the same paragraphs into std::u16strings.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/StandardWireText.h"
#include "kolvane/WireStory.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

constexpr int kStories = 1000;
constexpr int kParagraphs = 5;

const char16_t* const kWords[] = {u"Markets", u"rallied", u"on",       u"Tuesday", u"after",
                                  u"the",     u"central", u"bank",     u"said",    u"it",
                                  u"would",   u"hold",    u"interest", u"rates",   u"steady,",
                                  u"citing",  u"slowing", u"growth",   u"and",     u"prices."};
// Starts with a letter that none of kWords contains and is appended once, at the very end of a
// story, so a search has to pass over all the text before it finds a match.
const char16_t kWanted[] = u"Quintessence";
const char16_t kWantedUpper[] = u"QUINTESSENCE";

// One story's text: paragraphs of words, some of them bold or coloured, the wanted word
// closing the last paragraph.
std::vector<std::u16string> Paragraphs(int variant) {
    std::vector<std::u16string> paragraphs;
    for (int p = 0; p < kParagraphs; ++p) {
        std::u16string text;
        for (int w = 0; w < 14; ++w) {
            if (!text.empty())
                text += u' ';
            // The starting word moves by one per variant and by three per paragraph. Variant 0
            // opens its first paragraph with word 0, "Markets", and its second with word 3,
            // "Tuesday". The index wraps at 20, so variants 20 apart have the same text and differ
            // in their fields and map.
            text += kWords[(variant + p * 3 + w) % 20];
        }
        paragraphs.push_back(text);
    }
    paragraphs.back() += u" ";
    paragraphs.back() += kWanted;
    return paragraphs;
}

// Replays the paragraphs as a sequence of creation calls: begin, then attributes, characters and
// hard returns, then end. The fixture uses it for the stories it serialises and BM_WireText_Build
// times it, so a change here alters both the stored bytes and the measured work.
void BuildText(CStandardWireText& text, const std::vector<std::u16string>& paragraphs,
               const CFontDescriptor& font) {
    text.BeginTextCreation(font, 0);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        // The return goes between paragraphs, not after each one: five paragraphs get four
        // returns, and no empty paragraph is left at the end.
        if (p > 0)
            text.WriteHardReturn();
        for (size_t i = 0; i < paragraphs[p].size(); ++i) {
            // Formatting is set at the start of each run of 16 characters. Characters 0 to 15 are
            // not bold, 16 to 31 are, 32 to 47 are not again, while the colour is the paragraph's
            // index, 0 to 4.
            if (i % 16 == 0) {
                text.SetBold(static_cast<int>(i / 16) & 1);
                text.SetColour(static_cast<int>(p));
            }
            text.WriteChar(paragraphs[p][i]);
        }
    }
    text.EndTextCreation(nullptr);
}

// Encoder writes these bytes at the head of a story, while Decoder skips over them without
// comparing. The byte comparison at the end of the fixture's constructor is what holds them to the
// library's output.
const uint8_t kStoryGuid[16] = {0x00, 0x01, 0x85, 0xE2, 0x23, 0xD7, 0xD2, 0x11,
                                0xBC, 0x8D, 0x00, 0xC0, 0x4F, 0x90, 0x72, 0xE3};
const uint8_t kTextGuid[16] = {0x00, 0xC6, 0x84, 0x81, 0x84, 0xEA, 0xD1, 0x11,
                               0x96, 0x38, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB};

// The baseline's form of a story: the same data in plain containers.
struct Position {
    int32_t paragraph, offset, length;
};
// Decoder::Read fills this and Encoder::Write turns it back into the same bytes, so a new member
// needs a matching step at the same place in both.
struct PlainStory {
    // The field store travels as opaque words up to its end word: the field-store
    // benchmark measures it.
    uint32_t fieldWords[16];
    // Counts the end word too, which is why Encoder::Write can send the words without a count and
    // the reader still finds where they stop.
    size_t fieldCount;
    std::vector<int32_t> map;
    int32_t fontSize;
    std::vector<std::string> faces;
    // One 32-bit word per character. The low 16 bits are the code unit the fixture extracts for
    // the baseline search, and the rest is carried through unchanged.
    std::vector<std::vector<uint32_t>> paragraphs;
    std::vector<std::u16string> words;
    std::vector<Position> positions;
    uint32_t rightAligned;
};

// Appends little-endian values to a growing buffer. The vector's size is the room available and
// m_used is how much of it holds output, so readers must take Used() bytes from Data(), not the
// whole vector.
class Encoder {
public:
    // Leaves the vector at its size, so once it has grown to fit the largest story, later stories
    // are written without another allocation.
    void Clear() { m_used = 0; }
    void U32(uint32_t v) {
        // The pointer is good until the next call of Room, which may resize the vector and move
        // its storage.
        uint8_t* out = Room(4);
        // The lowest byte goes first: 257 is 0x101 and comes out as 01 01 00 00.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void U16(uint16_t v) {
        uint8_t* out = Room(2);
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
    }
    void Bytes(const uint8_t* data, size_t n) { std::copy_n(data, n, Room(n)); }
    void Text(const std::u16string& text) {
        // The length prefix is 16 bits wide and counts code units, not bytes, so a text must not
        // exceed 65,535 units. "Arial" takes 2 + 10 = 12 bytes.
        U16(static_cast<uint16_t>(text.size()));
        uint8_t* out = Room(2 * text.size());
        for (char16_t unit : text) {
            *out++ = static_cast<uint8_t>(unit);
            *out++ = static_cast<uint8_t>(unit >> 8);
        }
    }
    // The order of these calls is the format. It has to agree with Decoder::Read and with what
    // CWireStory::WriteStream produces, since the fixture aborts when the bytes of the first story
    // differ.
    void Write(const PlainStory& s) {
        Bytes(kStoryGuid, 16);
        U32(256);
        for (size_t i = 0; i < s.fieldCount; ++i)
            U32(s.fieldWords[i]);
        U32(static_cast<uint32_t>(s.map.size()));
        for (int32_t entry : s.map)
            U32(static_cast<uint32_t>(entry));
        Bytes(kTextGuid, 16);
        U32(257);
        U32(static_cast<uint32_t>(s.faces.size()));
        U32(static_cast<uint32_t>(s.fontSize));
        // Widens each char to one code unit, which suits ASCII font names such as the fixture's;
        // Decoder::Read narrows them back the same way.
        for (const std::string& face : s.faces)
            Text(std::u16string(face.begin(), face.end()));
        U32(static_cast<uint32_t>(s.paragraphs.size()));
        for (const auto& p : s.paragraphs) {
            U32(static_cast<uint32_t>(p.size()));
            for (uint32_t c : p)
                U32(c);
        }
        U32(static_cast<uint32_t>(s.words.size()));
        for (const auto& w : s.words)
            Text(w);
        U32(static_cast<uint32_t>(s.positions.size()));
        for (const Position& p : s.positions) {
            U32(static_cast<uint32_t>(p.paragraph));
            U32(static_cast<uint32_t>(p.offset));
            U32(static_cast<uint32_t>(p.length));
        }
        U32(s.rightAligned);
    }
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Used() const { return m_used; }

private:
    // Reserves n bytes and returns where they start; the caller must fill all of them. Growing to
    // at least double keeps the number of resizes small. With size 8, used 6 and n 4, only 2 bytes
    // are left, so the vector grows to max(16, 10) = 16.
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

// Reads from bytes it does not own, so they must outlive it. m_at never passes m_size, because
// each read compares its need with m_size - m_at before advancing; that also keeps the unsigned
// subtraction from wrapping.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U32(uint32_t& v) {
        if (4 > m_size - m_at)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    // Goes through the unsigned read and reinterprets the bits, so FF FF FF FF becomes -1. On
    // failure v keeps its old value.
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Text(std::u16string& text) {
        if (2 > m_size - m_at)
            return false;
        const size_t count = m_data[m_at] | m_data[m_at + 1] << 8;
        m_at += 2;
        // The count is at most 65,535, so doubling it cannot overflow. A failure here leaves the
        // position after the length prefix, which is harmless because Read gives up at the first
        // false.
        if (2 * count > m_size - m_at)
            return false;
        text.resize(count);
        for (size_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>(m_data[m_at + 2 * i] | m_data[m_at + 2 * i + 1] << 8);
        m_at += 2 * count;
        return true;
    }
    bool Skip(size_t n) {
        if (n > m_size - m_at)
            return false;
        m_at += n;
        return true;
    }
    // Counts are checked against the bytes left before anything is sized from them.
    bool Count(uint32_t& count, size_t least) {
        // The argument least is the fewest bytes one element can occupy. The product is taken in
        // 64 bits: a count of 0x40000000 with least 4 would wrap to 0 in 32 bits and pass the
        // test.
        return U32(count) && static_cast<uint64_t>(count) * least <= m_size - m_at;
    }
    // Mirrors Encoder::Write step by step and stops at the first value that is missing or wrong.
    // After a false return s is partly filled and must not be used.
    bool Read(PlainStory& s) {
        uint32_t word, count;
        if (!Skip(16) || !U32(word) || word != 256)
            return false;
        s.fieldCount = 0;
        do {
            // The array is tested for room before the word is stored. Sixteen words fit, the end
            // word among them; a seventeenth makes the read fail instead of writing past the
            // array.
            if (!U32(word) || s.fieldCount == 16)
                return false;
            s.fieldWords[s.fieldCount++] = word;
        } while (word != 0xFFFFFFFF);
        if (!Count(count, 4))
            return false;
        s.map.resize(count);
        for (int32_t& entry : s.map)
            if (!I32(entry))
                return false;
        if (!Skip(16) || !U32(word) || word != 257)
            return false;
        // A face needs at least its 2-byte length, hence the 2. The size follows the face count in
        // the stream, so it is read before the faces themselves.
        if (!Count(count, 2) || !I32(s.fontSize))
            return false;
        s.faces.resize(count);
        std::u16string face;
        for (std::string& f : s.faces) {
            if (!Text(face))
                return false;
            f.assign(face.begin(), face.end());
        }
        if (!Count(count, 4))
            return false;
        s.paragraphs.resize(count);
        for (auto& p : s.paragraphs) {
            if (!Count(count, 4))
                return false;
            p.resize(count);
            // Count has already shown that 4 bytes remain for each of these characters, so the
            // result of U32 needs no test.
            for (uint32_t& c : p)
                U32(c);
        }
        if (!Count(count, 2))
            return false;
        s.words.resize(count);
        for (auto& w : s.words)
            if (!Text(w))
                return false;
        // A position is three 4-byte integers, 12 bytes.
        if (!Count(count, 12))
            return false;
        s.positions.resize(count);
        for (Position& p : s.positions)
            if (!I32(p.paragraph) || !I32(p.offset) || !I32(p.length))
                return false;
        return U32(s.rightAligned);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Holds the input of all the benchmarks in parallel vectors: index i means the same story in each
// of them. The constructor adds one element to each per pass, and that must stay so.
struct Fixture {
    std::vector<std::vector<std::u16string>> texts;
    std::vector<std::unique_ptr<CWireStory>> stories;
    std::vector<PlainStory> plain;
    std::vector<std::vector<uint8_t>> bytes;
    // The baseline's code units of each story, paragraphs one after the other.
    std::vector<std::u16string> units;
    CFontDescriptor font;

    Fixture() {
        font.SetSize(12);
        font.AddFont("Arial");
        for (int v = 0; v < kStories; ++v) {
            texts.push_back(Paragraphs(v));
            auto story = std::make_unique<CWireStory>();
            story->SetField(10, v);
            story->SetField(7, u"Wire slug");
            CArray<int, int> map;
            map.Add(v);
            map.Add(7);
            story->SetFieldRefMap(map);
            auto* text = new CStandardWireText;
            BuildText(*text, texts.back(), font);
            story->SetText(text);
            CMemoryStream s(4096, 4096);
            story->WriteStream(s);
            // The bytes are copied out because the stream ends with this pass of the loop.
            auto* p = static_cast<const uint8_t*>(s.GetMemoryBufferPointer());
            bytes.emplace_back(p, p + s.GetSize());
            stories.push_back(std::move(story));

            // The baseline's data is decoded from the library's own bytes rather than built
            // separately, so it carries the same index words and positions. It also shows that the
            // hand-written reader copes with all the stories.
            PlainStory plainStory{};
            Decoder d(bytes.back().data(), bytes.back().size());
            if (!d.Read(plainStory))
                std::abort();
            std::u16string all;
            for (const auto& para : plainStory.paragraphs)
                for (uint32_t c : para)
                    all.push_back(static_cast<char16_t>(c));
            units.push_back(all);
            plain.push_back(std::move(plainStory));
        }
        // Both sides must produce the same bytes.
        Encoder e;
        // plain[0] came from bytes[0], so this closes the round trip. Only the first story is
        // compared.
        e.Write(plain[0]);
        if (std::vector<uint8_t>(e.Data(), e.Data() + e.Used()) != bytes[0])
            std::abort();
    }
    int64_t TotalBytes() const {
        int64_t total = 0;
        for (const auto& b : bytes)
            total += static_cast<int64_t>(b.size());
        return total;
    }
    int64_t TotalUnits() const {
        int64_t total = 0;
        for (const auto& u : units)
            total += static_cast<int64_t>(u.size());
        return total;
    }
};

// Built at the first call and kept for the later ones. The benchmarks call it before their timing
// loop, so the construction is not measured.
const Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_WireText_Build(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            // A new text for each story, so its construction and destruction are part of the time.
            CStandardWireText text;
            BuildText(text, f.texts[static_cast<size_t>(i)], f.font);
            benchmark::DoNotOptimize(text.GetNumberOfParagraphs());
        }
    }
    // Counted in serialised bytes although nothing is serialised here, which gives the building
    // and its baseline the same scale.
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_WireText_Build)->Unit(benchmark::kMillisecond);

// The baseline of the building: the same paragraphs, a character at a time, into
// std::u16strings.
void BM_WireText_BuildBaseline(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            const std::vector<std::u16string>& paragraphs = f.texts[static_cast<size_t>(i)];
            std::vector<std::u16string> text;
            for (const std::u16string& paragraph : paragraphs) {
                // No reserve, so the strings' growth is part of the baseline's time.
                std::u16string& built = text.emplace_back();
                for (char16_t c : paragraph)
                    built.push_back(c);
            }
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_WireText_BuildBaseline)->Unit(benchmark::kMillisecond);

void BM_WireStory_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CMemoryStream stream(8192, 8192);
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            stream.Reset();
            f.stories[static_cast<size_t>(i)]->WriteStream(stream);
            benchmark::DoNotOptimize(stream.GetSize());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_WireStory_Write)->Unit(benchmark::kMillisecond);

void BM_Baseline_Write(benchmark::State& state) {
    const Fixture& f = TheFixture();
    // Kept outside the loops so that its buffer is reused; Clear starts each story at the front
    // again.
    Encoder e;
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            e.Clear();
            e.Write(f.plain[static_cast<size_t>(i)]);
            benchmark::DoNotOptimize(e.Used());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_Baseline_Write)->Unit(benchmark::kMillisecond);

void BM_WireStory_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    CWireStory story;
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            const auto& b = f.bytes[static_cast<size_t>(i)];
            CMemoryStream stream(b.data(), static_cast<int>(b.size()));
            story.ReadStream(stream);
            benchmark::DoNotOptimize(story.GetText());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_WireStory_Read)->Unit(benchmark::kMillisecond);

void BM_Baseline_Read(benchmark::State& state) {
    const Fixture& f = TheFixture();
    PlainStory story{};
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            const auto& b = f.bytes[static_cast<size_t>(i)];
            // A fresh story per read, as the wire story makes a fresh text.
            story = PlainStory{};
            Decoder d(b.data(), b.size());
            if (!d.Read(story))
                std::abort();
            benchmark::DoNotOptimize(story.words.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.TotalBytes());
}
BENCHMARK(BM_Baseline_Read)->Unit(benchmark::kMillisecond);

void BM_WireStory_Find(benchmark::State& state) {
    const Fixture& f = TheFixture();
    const int matchCase = static_cast<int>(state.range(0));
    // The argument 1 searches for the word as it is written, 0 for its upper-case form. The latter
    // is not in the text as such, so it is found only if case is really ignored.
    const char16_t* wanted = matchCase ? kWanted : kWantedUpper;
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            const int found = f.stories[static_cast<size_t>(i)]->FindString(0, wanted, matchCase);
            if (found < 0)
                std::abort();
            benchmark::DoNotOptimize(found);
        }
    }
    // Items are code units. As the word closes the story, a search covers nearly all of them.
    state.SetItemsProcessed(state.iterations() * f.TotalUnits());
}
BENCHMARK(BM_WireStory_Find)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_Baseline_Find(benchmark::State& state) {
    const Fixture& f = TheFixture();
    const bool matchCase = state.range(0) != 0;
    const std::u16string wanted = matchCase ? kWanted : kWantedUpper;
    for (auto _ : state) {
        for (int i = 0; i < kStories; ++i) {
            const std::u16string& units = f.units[static_cast<size_t>(i)];
            // Both calls return the same iterator type, as the conditional needs. The second folds
            // both sides at each comparison, so the text's 'u' matches the 'U' of the wanted word.
            auto found = matchCase
                             ? std::search(units.begin(), units.end(), wanted.begin(), wanted.end())
                             : std::search(units.begin(), units.end(), wanted.begin(), wanted.end(),
                                           [](char16_t a, char16_t b) {
                                               return CUnicodeCharTypes::MakeUpper(a) ==
                                                      CUnicodeCharTypes::MakeUpper(b);
                                           });
            if (found == units.end())
                std::abort();
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * f.TotalUnits());
}
BENCHMARK(BM_Baseline_Find)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
