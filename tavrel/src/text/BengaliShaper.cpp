// The Bengali shaper: a cluster map of character sequences (a letter, a conjunct, a
// letter with a fused sign) and a driver that adds the YA and U+09A9 signs after a
// conjunct and places the vowel signs drawn in front of the consonant.

#include <array>
#include <climits>

#include "GlyphCodes.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"

namespace {

constexpr WCHAR kVirama = 0x09CD;
constexpr WCHAR kWordStart = 0x09FF;

// A sequence of the cluster map, its glyphs and the characters it consumes.
struct ClusterRow {
    const char* sequence;
    const char* glyphs;
    int consumed;
};

// The single characters, then the longer sequences. The display font in use decides the
// glyphs of further conjuncts; rows are added here as a font brings them. A sequence whose
// own row is missing (0995 0999 09CD, say) draws as its longest prefix that has one.
constexpr ClusterRow kClusterRows[] = {
    {"0980", "E1B6 E19A E19A", 1},
    {"0982", "E173", 1},
    {"0983", "E174", 1},
    {"0984", "E1CE", 1},
    {"0985", "E141", 1},
    {"0986", "E141 E176", 1},
    {"0987", "E16E E1D6 E19A", 1},
    {"0988", "E143", 1},
    {"0989", "E144", 1},
    {"098A", "E145", 1},
    {"098D", "E16B E1AB", 1},
    {"098E", "E141 E1A8 E176", 1},
    {"098F", "E147", 1},
    {"0990", "E148", 1},
    {"0993", "E149", 1},
    {"0994", "E14A", 1},
    {"0995", "E14B E19A", 1},
    {"0996", "E14C", 1},
    {"0997", "E14D", 1},
    {"0998", "E14E", 1},
    {"0999", "E14F", 1},
    {"099A", "E150 E19A", 1},
    {"099B", "E151 E19A", 1},
    {"099C", "E152", 1},
    {"099D", "E153", 1},
    {"099E", "E154", 1},
    {"099F", "E185 E158 E19A E1D6", 1},
    {"09A0", "E156", 1},
    {"09A1", "E157 E19A", 1},
    {"09A2", "E158", 1},
    {"09A3", "E159", 1},
    {"09A4", "E15A E19A", 1},
    {"09A5", "E15F", 1},
    {"09A6", "E160", 1},
    {"09A7", "E161 E19A", 1},
    {"09A8", "E162", 1},
    {"09A9", "E162", 1},
    {"09AA", "E163", 1},
    {"09AB", "E164 E19A", 1},
    {"09AC", "E165 E19A", 1},
    {"09AD", "E166 E19A", 1},
    {"09AE", "E167", 1},
    {"09AF", "E168", 1},
    {"09B0", "E169 E19A", 1},
    {"09B1", "E1C1 E19A E19A", 1},
    {"09B2", "E16A", 1},
    {"09B6", "E16B", 1},
    {"09B7", "E16C", 1},
    {"09B8", "E16D", 1},
    {"09B9", "E16E E19A", 1},
    {"09BC", "E19F", 1},
    {"09BE", "E176", 1},
    {"09BF", "E177", 1},
    {"09C0", "E178", 1},
    {"09C1", "E179", 1},
    {"09C2", "E181", 1},
    {"09C3", "E112", 1},
    {"09C7", "E110", 1},
    {"09C8", "E113", 1},
    {"09CB", "E109 E176", 1},
    {"09CC", "E109 E102", 1},
    {"09CD", "E126", 1},
    {"09D1", "E105", 1},
    {"09D2", "E142", 1},
    {"09D3", "E165 E19A", 1},
    {"09D4", "E146", 1},
    {"09D5", "E109", 1},
    {"09D7", "E102", 1},
    {"09DC", "E16F", 1},
    {"09DD", "E170", 1},
    {"09DF", "E171", 1},
    {"09E6", "E130", 1},
    {"09E7", "E131", 1},
    {"09E8", "E132", 1},
    {"09E9", "E133", 1},
    {"09EA", "E134", 1},
    {"09EB", "E135", 1},
    {"09EC", "E136", 1},
    {"09ED", "E137", 1},
    {"09EE", "E138", 1},
    {"09EF", "E139", 1},
    {"09F0", "E1A0", 1},
    {"09F1", "E15C", 1},
    {"09F4", "E169 E19A E126", 1},
    {"09F7", "E17C", 1},
    {"09FA", "E175", 1},
    {"09FB", "E1D1", 1},
    {"09FC", "E172", 1},
    {"09FD", "E1AA", 1},
    {"09FE", "E1A8", 1},
    {"09FF", "E120", 1},
    // Longer sequences.
    {"0995 09CD", "E14B E126 E19A", 2},
    {"0996 09CD", "E14C", 1},
    {"0995 09CD 09B7", "E1B6", 3},
    {"0995 09CD 09B0", "E119", 3},
    {"0995 09CD 0995", "E1B0", 3},
    {"0995 09CD 0995 09AE", "E1B0 E167", 4},
    {"0995 09CD 09AF", "E14B E19A E19A E1A8", 3},
    {"0995 09D3", "E14B E1A1", 2},
    {"0995 09FE", "E14B E1A8", 2},
    {"0997 09C1", "E1B8", 2},
    {"0999 09CD 0995", "E1BC", 3},
    {"099C 09CD 099E", "E1C1", 3},
    {"09B9 09C1", "E1FB", 2},
    {"09B9 09CD 09AE", "E1FE", 3},
    {"09B7 09CD 0995 09FD", "E1AE 0152", 4},
    {"09B8 09CD 0995 09CD 09B0 09C0", "E191 E1D2 E19A E178", 6},
    {"098E 098E", "E147 E1A8 E176", 2},
    {"09FF 09C7", "E120 E109", 2},
    {"09FF 09C8", "E120 E105", 2},
    // A virama followed by a vowel sign is the independent vowel.
    {"09CD 09BE", "E141 E176", 2},
    {"09CD 09BF", "E142", 2},
    {"09CD 09C0", "E143", 2},
    {"09CD 09C1", "E144", 2},
    {"09CD 09C2", "E145", 2},
    {"09CD 09C3", "E146", 2},
    {"09CD 09C7", "E147", 2},
    {"09CD 09C8", "E148", 2},
    {"09CD 09D7", "E14A", 2},
    // KHA with RA below.
    {"0996 09CD 09B0", "E14C E116", 3},
};

constexpr int kLongest = 6;
constexpr int kRowCount = static_cast<int>(sizeof kClusterRows / sizeof kClusterRows[0]);

struct Cluster {
    CodeList<kLongest> sequence;
    GlyphList glyphs;
    int consumed = 0;
};

// The rows grouped by their first character, longest sequences first, so the first row
// that matches is the deepest node of the map on the text's path.
struct ClusterMap {
    std::array<Cluster, kRowCount> rows{};
    std::array<int, 129> first{}; // rows of block character c: [first[c], first[c + 1])
};

constexpr ClusterMap BuildMap() {
    ClusterMap map;
    std::array<Cluster, kRowCount> parsed{};
    for (int i = 0; i < kRowCount; ++i) {
        const ClusterRow& row = kClusterRows[i];
        Cluster& cluster = parsed[i];
        cluster.sequence = ParseCodes<kLongest>(row.sequence);
        cluster.glyphs = ParseGlyphs(row.glyphs);
        cluster.consumed = row.consumed;
        const WCHAR head = cluster.sequence.codes[0];
        if (head < 0x0980 || head > 0x09FF || row.consumed < 1 ||
            row.consumed > cluster.sequence.count)
            throw "a cluster row outside the Bengali block or consuming what it did not see";
        for (int j = 0; j < i; ++j) {
            const CodeList<kLongest>& other = parsed[j].sequence;
            bool same = other.count == cluster.sequence.count;
            for (int k = 0; same && k < other.count; ++k)
                same = other.codes[k] == cluster.sequence.codes[k];
            if (same)
                throw "a cluster sequence with two rows";
        }
    }
    int next = 0;
    for (int c = 0; c < 128; ++c) {
        map.first[c] = next;
        for (int length = kLongest; length >= 1; --length)
            for (const Cluster& cluster : parsed)
                if (cluster.sequence.codes[0] == 0x0980 + c && cluster.sequence.count == length)
                    map.rows[next++] = cluster;
    }
    map.first[128] = next;
    return map;
}

constexpr ClusterMap kMap = BuildMap();

// The deepest node of the map along the text from index with a row, the path stopping at
// end; null when the first character has none.
const Cluster* LookUp(const WCHAR* text, int index, int end) {
    const int c = text[index] - 0x0980;
    for (int r = kMap.first[c]; r < kMap.first[c + 1]; ++r) {
        const Cluster& cluster = kMap.rows[r];
        // The first character is the caller's; a mismatch (the zero included) stops the
        // comparison before anything past it is read.
        int k = 1;
        while (k < cluster.sequence.count && index + k < end &&
               text[index + k] == cluster.sequence.codes[k])
            ++k;
        if (k == cluster.sequence.count)
            return &cluster;
    }
    return nullptr;
}

bool IsConsonant(WCHAR c) {
    return c == 0x0980 || c == 0x0984 || c == 0x098D || (c >= 0x0995 && c <= 0x09B0) ||
           c == 0x09B2 || (c >= 0x09B6 && c <= 0x09B9) || c == 0x09D3 || c == 0x09D4 ||
           c == 0x09DF || c == 0x09F4;
}

int ShapeBengali(GlyphBuffer& out, const WCHAR* text, int index, int end) {
    const WCHAR first = text[index];
    if (first < 0x0980 || first > 0x09FF)
        return 1;
    const bool wordStart = index == 0 || text[index - 1] == kWordStart;
    GlyphBuffer cluster;
    int p = index + 1;
    if (const Cluster* found = LookUp(text, index, end)) {
        cluster.Add(found->glyphs);
        p = index + found->consumed;
    }
    if (!IsConsonant(first)) {
        out.Add(cluster);
        return p - index;
    }
    // The YA sign and the U+09A9 sign after the cluster.
    if (p + 1 < end && text[p] == kVirama && text[p + 1] == 0x09AF) {
        cluster.Add(0xE193);
        p += 2;
    } else if (p + 1 < end && text[p] == kVirama && text[p + 1] == 0x09A9) {
        cluster.Add(0xE19D);
        p += 2;
    }
    const WCHAR eGlyph = wordStart ? 0xE109 : 0xE110;
    const WCHAR aiGlyph = wordStart ? 0xE105 : 0xE113;
    const WCHAR sign = p < end ? text[p] : 0;
    switch (sign) {
        case 0x09CB: // O
            out.Add(eGlyph);
            out.Add(cluster);
            out.Add(0xE176);
            return p + 1 - index;
        case 0x09CC: // AU
            out.Add(eGlyph);
            out.Add(cluster);
            out.Add(0xE102);
            return p + 1 - index;
        case 0x09D1: // AI as typed
            out.Add(aiGlyph);
            out.Add(cluster);
            return p + 1 - index;
        case 0x09D5: // E as typed
            out.Add(eGlyph);
            out.Add(cluster);
            return p + 1 - index;
        case 0x09BF: // I
            out.Add(0xE177);
            out.Add(cluster);
            return p + 1 - index;
        case 0x09BE: // AA
            out.Add(cluster);
            out.Add(0xE176);
            return p + 1 - index;
        default:
            out.Add(cluster);
            return p - index;
    }
}

void Shape(StringW& out, const WCHAR* text, int& index, int end) {
    GlyphBuffer glyphs;
    index += ShapeBengali(glyphs, text, index, end < 0 ? INT_MAX : end);
    out += glyphs.Terminated();
}

} // namespace

void ShapeBengaliText(StringW& out, const WCHAR* text, int& index) {
    Shape(out, text, index, -1);
}

void ShapeBengaliText(StringW& out, const WCHAR* text, int& index, int end) {
    Shape(out, text, index, end);
}
