// The Devanagari shaper: one syllable (up to three consonants joined by viramas, with
// their modifiers and one vowel sign) into the codes of the Devanagari display font.

#include <array>
#include <climits>

#include "GlyphCodes.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"

namespace {

constexpr WCHAR kNukta = 0x093C;
constexpr WCHAR kCandrabindu = 0x0901;
constexpr WCHAR kAnusvara = 0x0902;
constexpr WCHAR kVirama = 0x094D;
constexpr WCHAR kRa = 0x0930;

// Private use codes that mean something only in the display font. They are output, never input:
// the character tests below know none of them.
constexpr WCHAR kViramaGlyph = 0xE0C2;
constexpr WCHAR kCandrabinduGlyph = 0xE0C4;
constexpr WCHAR kAnusvaraGlyph = 0xE0C6;
constexpr WCHAR kRephGlyph = 0xE0C7;
// One glyph for the reph and the anusvara together, so the code picks either this or kRephGlyph
// and does not add kAnusvaraGlyph beside it.
constexpr WCHAR kRephAnusvaraGlyph = 0xE0C8;
constexpr WCHAR kStemGlyph = 0xE0C9;

// Consonant, full form, full form with nukta, half form, half form with nukta, form with
// RA below, the same with nukta, trailing glyph.
struct ConsonantRow {
    WCHAR consonant;
    const char* full;
    const char* fullNukta;
    // A consonant with no half glyph of its own shows its full form with the virama glyph: U+0919
    // has E052 E0C2 here, while U+0916 has just E04A, its full form without the stem E0C9.
    const char* half;
    const char* halfNukta;
    // Either a glyph of its own, as E047 for U+0915, or the full form followed by the RA mark
    // E0C5, as E052 E0C5 for U+0919.
    const char* raBelow;
    const char* raBelowNukta;
    // Kept apart from the full form because marks, the virama and most vowel signs go between or
    // around the two: U+0915 U+094D alone is E045 E0C2 E0F2, with the virama glyph before the
    // trailing one.
    const char* trailing;
};

// clang-format off
constexpr ConsonantRow kConsonantRows[] = {
    {0x0915, "E045", "E046", "E043", "E044", "E047", "E047 E0C3", "E0F2"},
    {0x0916, "E04A E0C9", "E04B E0C9", "E04A", "E04B", "E04C E0C9", "E04C E0C9 E0C3", "-"},
    {0x0917, "E04D E0C9", "E04E E0C9", "E04D", "E04E", "E04F E0C9", "E04F E0C9 E0C3", "-"},
    {0x0918, "E050 E0C9", "E050 E0C9 E0C3", "E050", "E050 E0C3", "E051 E0C9", "E051 E0C9 E0C3", "-"},
    {0x0919, "E052", "E052 E0C3", "E052 E0C2", "E052 E0C3 E0C2", "E052 E0C5", "E052 E0C5 E0C3", "E0F3"},
    {0x091A, "E053 E0C9", "E053 E0C9 E0C3", "E053", "E053 E0C3", "E054 E0C9", "E054 E0C9 E0C3", "-"},
    {0x091B, "E055", "E055 E0C3", "E055 E0C2", "E055 E0C3 E0C2", "E055 E0C5", "E055 E0C5 E0C3", "E0F4"},
    {0x091C, "E056 E0C9", "E057 E0C9", "E056", "E057", "E058 E0C9", "E058 E0C9 E0C3", "-"},
    {0x091D, "E05A E0C9", "E05A E0C9 E0C3", "E05A", "E05A E0C3", "E05B E0C9", "E05B E0C9 E0C3", "-"},
    {0x091E, "E05C E0C9", "E05C E0C9 E0C3", "E05C", "E05C E0C3", "E0B8 E0C9", "E0B8 E0C9 E0C3", "-"},
    {0x091F, "E05D", "E05D E0C3", "E05D E0C2", "E05D E0C2 E0C3", "E05D E0C5", "E05D E0C5 E0C3", "E0F5"},
    {0x0920, "E060", "E060 E0C3", "E060 E0C2", "E060 E0C2 E0C3", "E060 E0C5", "E060 E0C5 E0C3", "E0F6"},
    {0x0921, "E062", "E063", "E062 E0C2", "E063 E0C2", "E062 E0C5", "E063 E0C5", "E0F7"},
    {0x0922, "E066", "E067", "E066 E0C2", "E067 E0C2", "E066 E0C5", "E067 E0C5", "E0F8"},
    {0x0923, "E068 E0C9", "E068 E0C9 E0C3", "E068", "E068 E0C3", "E068 E0C9", "E068 E0C9 E0C3", "-"},
    {0x0924, "E069 E0C9", "E069 E0C9 E0C3", "E069", "E069 E0C3", "E06A E0C9", "E06A E0C9 E0C3", "-"},
    {0x0925, "E06C E0C9", "E06C E0C9 E0C3", "E06C", "E06C E0C3", "E06D E0C9", "E06D E0C9 E0C3", "-"},
    {0x0926, "E06E", "E06E E0C3", "E06E E0C2", "E06E E0C2 E0C3", "E06E E0C5", "E06E E0C5 E0C3", "E0F9"},
    {0x0927, "E076 E0C9", "E076 E0C9 E0C3", "E076", "E076 E0C3", "E077 E0C9", "E077 E0C9 E0C3", "-"},
    {0x0928, "E078 E0C9", "E078 E0C3 E0C9", "E078", "E078 E0C3", "E079 E0C9", "E079 E0C3 E0C9", "-"},
    {0x0929, "E078 E0C3 E0C9", "E078 E0C3 E0C9", "E078 E0C3", "E078 E0C3", "E079 E0C3 E0C9", "E079 E0C3 E0C9", "-"},
    {0x092A, "E07B E0C9", "E07B E0C9 E0C3", "E07B", "E07B E0C3", "E07C E0C9", "E07C E0C9 E0C3", "-"},
    {0x092B, "E0A1", "E0A2", "E07D", "E07E", "E0A3", "E0A3 E0C3", "E0F2"},
    {0x092C, "E0A4 E0C9", "E0A4 E0C9 E0C3", "E0A4", "E0A4 E0C3", "E0A5 E0C9", "E0A5 E0C9 E0C3", "-"},
    {0x092D, "E0A6 E0C9", "E0A6 E0C9 E0C3", "E0A6", "E0A6 E0C3", "E0A7 E0C9", "E0A7 E0C9 E0C3", "-"},
    {0x092E, "E0A8 E0C9", "E0A8 E0C9 E0C3", "E0A8", "E0A8 E0C3", "E0A9 E0C9", "E0A9 E0C9 E0C3", "-"},
    {0x092F, "E0AA E0C9", "E0AA E0C9 E0C3", "E0AA", "E0AA E0C3", "E0AB E0C9", "E0AB E0C9 E0C3", "-"},
    {0x0930, "E0AE", "E0AE E0C3", "-", "-", "-", "-", "E0FA"},
    {0x0931, "E0AE E0C3", "E0AE E0C3", "E0AE E0C3 E0C2", "E0AE E0C3 E0C2", "-", "-", "E0FA"},
    {0x0932, "E0B1 E0C9", "E0B1 E0C9 E0C3", "E0B1", "E0B1 E0C3", "-", "-", "-"},
    {0x0933, "E0B3", "E0B3 E0C3", "E0B2 E0C2", "E0B2 E0C3 E0C2", "E0B2 E0C5", "E0B2 E0C5 E0C3", "E0FD"},
    {0x0934, "E0B3 E0C3", "E0B3 E0C3", "E0B2 E0C3 E0C2", "E0B2 E0C3 E0C2", "E0B2 E0C5 E0C3", "E0B2 E0C5 E0C3", "E0FD"},
    {0x0935, "E0B4 E0C9", "E0B4 E0C9 E0C3", "E0B4", "E0B4 E0C3", "E0B5 E0C9", "E0B5 E0C9 E0C3", "-"},
    {0x0936, "E0B6 E0C9", "E0B6 E0C9 E0C3", "E0B6", "E0B6 E0C3", "E0B8 E0C9", "E0B8 E0C9 E0C3", "-"},
    {0x0937, "E0B9 E0C9", "E0B9 E0C9 E0C3", "E0B9", "E0B9 E0C3", "-", "-", "-"},
    {0x0938, "E0BA E0C9", "E0BA E0C9 E0C3", "E0BA", "E0BA E0C3", "E0BB E0C9", "E0BB E0C9 E0C3", "-"},
    {0x0939, "E0BD", "E0BD E0C3", "E0BD E0C2", "E0BD E0C3 E0C2", "E0BF", "E0BF E0C3", "E0FE"},
    {0x0958, "E046", "E046", "E044", "E044", "E047 E0C3", "E047 E0C3", "E0F2"},
    {0x0959, "E04B E0C9", "E04B E0C9", "E04B", "E04B", "E04C E0C9 E0C3", "E04C E0C9 E0C3", "-"},
    {0x095A, "E04E E0C9", "E04E E0C9", "E04E", "E04E", "E04F E0C9 E0C3", "E04F E0C9 E0C3", "-"},
    {0x095B, "E057 E0C9", "E057 E0C9", "E057", "E057", "E058 E0C9 E0C3", "E058 E0C9 E0C3", "-"},
    {0x095C, "E063", "E063", "E063 E0C2", "E063 E0C2", "E063 E0C5", "E063 E0C5", "E0F7"},
    {0x095D, "E067", "E067", "E067 E0C2", "E067 E0C2", "E067 E0C5", "E067 E0C5", "E0F8"},
    {0x095E, "E0A2", "E0A2", "E07E", "E07E", "E0A3 E0C3", "E0A3 E0C3", "E0F2"},
    {0x095F, "E0AA E0C9 E0C3", "E0AA E0C9 E0C3", "E0AA E0C3", "E0AA E0C3", "E0AB E0C9 E0C3", "E0AB E0C9 E0C3", "-"},
    {0x097C, "E06A E0C9", "E06A E0C9", "E06A", "E06A", "-", "-", "-"},
    {0x097D, "E0B8 E0C9", "E0B8 E0C9", "E0B8", "E0B8", "-", "-", "-"},
    {0x097E, "E059 E0C9", "E059 E0C9", "E059", "E059", "-", "-", "-"},
    {0x097F, "E049 E0C9", "E049 E0C9", "E049", "E049", "-", "-", "-"},
};

// Vowel, alone, followed by anusvara, followed by candrabindu.
struct VowelRow {
    WCHAR vowel;
    const char* plain;
    // Written out as a whole sequence since the mark is not simply added at the end: U+090A has
    // E0C6 between its two glyphs, and U+0908 changes E0C7 into E0C8.
    const char* anusvara;
    const char* candrabindu;
};

constexpr VowelRow kVowelRows[] = {
    {0x0905, "E02B", "E02B E0C6", "E02B E0C4"},
    {0x0906, "E02B E0C9", "E02B E0C9 E0C6", "E02B E0C9 E0C4"},
    {0x0907, "E03C", "E03C E0C6", "E03C E0C4"},
    {0x0908, "E03C E0C7", "E03C E0C8", "E03C E0C7"},
    {0x0909, "E03D", "E03D E0C6", "E03D E0C4"},
    {0x090A, "E03E E0F0", "E03E E0C6 E0F0", "E03E E0C4 E0F0"},
    {0x090B, "E040 E0F1", "E040 E0C6 E0F1", "E040 E0C4 E0F1"},
    {0x090D, "E042 E0EC", "E042 E0ED", "E042 E0EC"},
    {0x090E, "E042 E0E0", "E042 E0E1", "E042 E0E0"},
    {0x090F, "E042", "E042 E0C6", "E042 E0C4"},
    {0x0910, "E042 E0E4", "E042 E0E5", "E042 E0E4"},
    {0x0911, "E02B E0C9 E0EC", "E02B E0C9 E0ED", "E02B E0C9 E0EC"},
    {0x0912, "E02B E0C9 E0E0", "E02B E0C9 E0E1", "E02B E0C9 E0E0"},
    {0x0913, "E02B E0C9 E0E4", "E02B E0C9 E0E5", "E02B E0C9 E0E4"},
    {0x0914, "E02B E0C9 E0E8", "E02B E0C9 E0E9", "E02B E0C9 E0E8"},
};

// Characters drawn alone: visarga, candra E sign standing first, subscript RA sign,
// reph, avagraha, OM, danda.
struct SingleRow {
    WCHAR ch;
    WCHAR glyph;
};

constexpr SingleRow kSingleRows[] = {
    {0x0903, 0xE03A},
    {0x0945, 0xE0EC},
    {0x097A, 0xE0C5},
    {0x097B, 0xE0C7},
    {0x093D, 0xE025},
    {0x0950, 0xE024},
    {0x0964, 0xE02A},
};

// How a vowel sign is drawn on the last consonant X of its syllable, in the plain and
// RA-below settings and in the reph setting. Tokens: B base (X's full form, or its RA-below
// form, with only its nukta), T X's trailing glyph, a E0C6 when the anusvara flag is set,
// c E0C4 when the candrabindu flag is set, p/q p without and q with the anusvara or
// candrabindu flag (the reph setting: the anusvara flag), p|q the same by the anusvara
// flag alone, <p|q put in front of the syllable, any other code as it is. U and UU are
// drawn by their own rules.
struct VowelSignRow {
    WCHAR sign;
    const char* plain;
    // This column draws the reph too, often within the sign's own glyph: U+0940 goes from E0D2 to
    // E0D4. DrawSign adds no reph of its own, so a row without one would lose it.
    const char* reph;
};

constexpr VowelSignRow kVowelSignRows[] = {
    {0x093E, "B T E0C9 a c",        "B T E0C9 E0C7/E0C8"},
    {0x093F, "<E0CA|E0CB B T",      "<E0CC|E0CD B T"},
    {0x0940, "B T E0D2|E0D3",       "B T E0D4|E0D5"},
    {0x0941, "",                    ""},
    {0x0942, "",                    ""},
    {0x0943, "B T E0DE a c",        "B T E0DE E0D4/E0D5"},
    {0x0944, "B T E0DF a c",        "B T E0DF E0D4/E0D5"},
    {0x0945, "B T E0EC/E0ED",       "B T E0EE/E0EF"},
    {0x0946, "B T E0E0/E0E1",       "B T E0E2/E0E3"},
    {0x0947, "B E0E4/E0E5 T",       "B E0E6/E0E7 T"},
    {0x0948, "B T E0E8/E0E9",       "B T E0EA/E0EB"},
    {0x0949, "B T E0C9 E0EC/E0ED",  "B T E0C9 E0EE/E0EF"},
    {0x094A, "B T E0C9 E0E0/E0E1",  "B T E0C9 E0E2/E0E3"},
    {0x094B, "B T E0C9 E0E4/E0E5",  "B T E0C9 E0E6/E0E7"},
    {0x094C, "B T E0C9 E0E8/E0E9",  "B T E0C9 E0EA/E0EB"},
};
// clang-format on

// ---- The tables in the form the shaper reads, built when the library is compiled.

struct ConsonantForms {
    bool known = false;
    GlyphList full[2]; // [nukta]
    GlyphList half[2];
    GlyphList raBelow[2];
    GlyphList trailing;
};

// Rows are placed by character code less 0x0900, so their order in the source does not matter. A
// later row for the same consonant would replace the earlier one.
constexpr std::array<ConsonantForms, 128> BuildConsonants() {
    std::array<ConsonantForms, 128> table{};
    for (const ConsonantRow& row : kConsonantRows) {
        ConsonantForms& forms = table[row.consonant - 0x0900];
        forms.known = true;
        forms.full[0] = ParseGlyphs(row.full);
        forms.full[1] = ParseGlyphs(row.fullNukta);
        forms.half[0] = ParseGlyphs(row.half);
        forms.half[1] = ParseGlyphs(row.halfNukta);
        forms.raBelow[0] = ParseGlyphs(row.raBelow);
        forms.raBelow[1] = ParseGlyphs(row.raBelowNukta);
        forms.trailing = ParseGlyphs(row.trailing);
    }
    return table;
}
// The 128 entries stand for U+0900 to U+097F. An index from text must be checked against that
// range first, as Forms does.
constexpr std::array<ConsonantForms, 128> kConsonants = BuildConsonants();

struct VowelForms {
    bool known = false;
    GlyphList plain, anusvara, candrabindu;
};

constexpr std::array<VowelForms, 128> BuildVowels() {
    std::array<VowelForms, 128> table{};
    for (const VowelRow& row : kVowelRows)
        table[row.vowel - 0x0900] = {true, ParseGlyphs(row.plain), ParseGlyphs(row.anusvara),
                                     ParseGlyphs(row.candrabindu)};
    return table;
}
constexpr std::array<VowelForms, 128> kVowels = BuildVowels();

// One step of a vowel sign's drawing.
enum class Op : unsigned char {
    Base,
    Trailing,
    Anusvara,
    Candrabindu,
    Code,
    Either,
    ByAnusvara,
    Front
};

struct SignStep {
    Op op = Op::Code;
    // For the steps that choose, p is the glyph without the mark and q the one with it. Code uses
    // p alone, and the steps that draw a form or a mark use neither.
    WCHAR p = 0;
    WCHAR q = 0;
};

struct SignSteps {
    // The longest rows, such as that of U+093E, take five steps. ParseSteps refuses a seventh, so
    // a longer row needs this size and its check changed together.
    SignStep steps[6];
    int count = 0;
};

// The tables are constexpr, so a throw reached here is a compile error: a mistyped row stops the
// build and never reaches the shaper.
constexpr WCHAR ParseCode(const char* text, int length) {
    if (length != 4)
        throw "a vowel-sign step names a code of four digits";
    unsigned code = 0;
    for (int i = 0; i < 4; ++i)
        code = code * 16 + static_cast<unsigned>(glyph_codes_detail::HexDigit(text[i]));
    return static_cast<WCHAR>(code);
}

// Tokens are told apart by their length and the place of their separator: <E0CA|E0CB has ten
// characters with the bar at 5, E0E4/E0E5 has nine with the slash at 4. Whatever fits no pattern
// must be a four-digit code or ParseCode throws. An empty string gives no steps, as in the rows of
// U and UU.
constexpr SignSteps ParseSteps(const char* text) {
    SignSteps parsed;
    const char* p = text;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const char* token = p;
        while (*p && *p != ' ')
            ++p;
        const int length = static_cast<int>(p - token);
        SignStep step;
        if (length == 1 && *token == 'B') {
            step.op = Op::Base;
        } else if (length == 1 && *token == 'T') {
            step.op = Op::Trailing;
        } else if (length == 1 && *token == 'a') {
            step.op = Op::Anusvara;
        } else if (length == 1 && *token == 'c') {
            step.op = Op::Candrabindu;
        } else if (length == 10 && token[0] == '<' && token[5] == '|') {
            step = {Op::Front, ParseCode(token + 1, 4), ParseCode(token + 6, 4)};
        } else if (length == 9 && token[4] == '/') {
            step = {Op::Either, ParseCode(token, 4), ParseCode(token + 5, 4)};
        } else if (length == 9 && token[4] == '|') {
            step = {Op::ByAnusvara, ParseCode(token, 4), ParseCode(token + 5, 4)};
        } else {
            step = {Op::Code, ParseCode(token, length), 0};
        }
        if (parsed.count == 6)
            throw "too many steps for one vowel sign";
        parsed.steps[parsed.count++] = step;
    }
    return parsed;
}

struct SignDrawing {
    bool known = false;
    SignSteps plain, reph;
};

// One entry for each sign from U+093E to U+094C, which are the 15 characters that IsVowelSign
// accepts. The two ranges must stay the same, since DrawSign indexes by the sign without a check.
constexpr std::array<SignDrawing, 15> BuildSigns() {
    std::array<SignDrawing, 15> table{};
    for (const VowelSignRow& row : kVowelSignRows)
        table[row.sign - 0x093E] = {true, ParseSteps(row.plain), ParseSteps(row.reph)};
    return table;
}
constexpr std::array<SignDrawing, 15> kSigns = BuildSigns();

// ---- Character classes.

bool IsConsonant(WCHAR c) {
    // Each character in these ranges has a row in kConsonantRows. One added here without a row
    // would be taken into a syllable and leave no glyph.
    return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) ||
           (c >= 0x097C && c <= 0x097F);
}
bool IsVowelSign(WCHAR c) {
    return c >= 0x093E && c <= 0x094C;
}
bool IsModifier(WCHAR c) {
    // The visarga U+0903 is not among these, so it ends a syllable and the next call draws it from
    // kSingleRows.
    return c == kNukta || c == kCandrabindu || c == kAnusvara;
}
bool IsIndependentVowel(WCHAR c) {
    return (c >= 0x0905 && c <= 0x0914) || c == 0x0960 || c == 0x0961;
}

// Outside the block the empty kNone is returned, a static object so that the reference stays valid
// after the call.
const ConsonantForms& Forms(WCHAR c) {
    static constexpr ConsonantForms kNone{};
    return c >= 0x0900 && c <= 0x097F ? kConsonants[c - 0x0900] : kNone;
}

bool HasRaBelow(WCHAR c) {
    return Forms(c).raBelow[0].count > 0;
}

struct Modifiers {
    bool nukta = false;
    bool anusvara = false;
    bool candrabindu = false;
};

// The forms, with the mark of a consonant's anusvara or candrabindu after them.
void Full(GlyphBuffer& out, WCHAR c, Modifiers m) {
    out.Add(Forms(c).full[m.nukta]);
    if (m.candrabindu)
        out.Add(kCandrabinduGlyph);
    else if (m.anusvara)
        out.Add(kAnusvaraGlyph);
}
void Half(GlyphBuffer& out, WCHAR c, Modifiers m) {
    out.Add(Forms(c).half[m.nukta]);
    // At most one mark is added. When both flags are set the half form shows the anusvara, while
    // Full and RaBelow test the candrabindu first and show that.
    if (m.anusvara)
        out.Add(kAnusvaraGlyph);
    else if (m.candrabindu)
        out.Add(kCandrabinduGlyph);
}
void RaBelow(GlyphBuffer& out, WCHAR c, Modifiers m) {
    out.Add(Forms(c).raBelow[m.nukta]);
    if (m.candrabindu)
        out.Add(kCandrabinduGlyph);
    else if (m.anusvara)
        out.Add(kAnusvaraGlyph);
}
void Trailing(GlyphBuffer& out, WCHAR c) {
    out.Add(Forms(c).trailing);
}
// For a base under a vowel sign: the sign's own steps place the anusvara or candrabindu, so
// leaving the flags on would draw the mark twice.
Modifiers NuktaOnly(Modifiers m) {
    return {m.nukta, false, false};
}
// For a consonant under a reph, where the anusvara is drawn by kRephAnusvaraGlyph. A candrabindu
// has no such joint glyph and stays with the consonant.
Modifiers WithoutAnusvara(Modifiers m) {
    return {m.nukta, false, m.candrabindu};
}

enum class Setting { Plain, RaBelow, Reph };

// The U and UU signs, which take their own ligatures and stem glyphs.
void DrawU(GlyphBuffer& out, bool uu, Setting setting, WCHAR x, Modifiers m, bool anusvara,
           bool candrabindu) {
    // A nukta chooses another sign glyph, and the base is then drawn without it: U+0915 U+093C
    // U+0941 gives E045 E0D7 E0F2. With RA below it is the other way round, the base keeping the
    // nukta and the sign being the plain one.
    const WCHAR sign = uu ? (m.nukta ? 0xE0DB : 0xE0DA) : (m.nukta ? 0xE0D7 : 0xE0D6);
    auto marks = [&] {
        if (anusvara)
            out.Add(kAnusvaraGlyph);
        if (candrabindu)
            out.Add(kCandrabinduGlyph);
    };
    switch (setting) {
        case Setting::Plain:
            // RA and the sign share one glyph, and the trailing glyph depends on the sign: E0FA,
            // RA's usual one, for U, but E0FC for UU. That is why Trailing is not called here.
            if (x == kRa) {
                out.Add(uu ? 0xE0B0 : 0xE0AF);
                marks();
                out.Add(uu ? 0xE0FC : 0xE0FA);
                return;
            }
            Full(out, x, {});
            out.Add(sign);
            marks();
            Trailing(out, x);
            return;
        case Setting::RaBelow:
            // For these two the glyph added after the full form stands for the RA below and the
            // sign together, so no E0C5 is drawn: U+091F U+094D U+0930 U+0941 gives E05D E0D8
            // E0F5.
            if (x == 0x091F || x == 0x0921) {
                Full(out, x, NuktaOnly(m));
                out.Add(uu ? 0xE0DC : 0xE0D8);
            } else {
                RaBelow(out, x, NuktaOnly(m));
                out.Add(uu ? 0xE0DA : 0xE0D6);
            }
            marks();
            Trailing(out, x);
            return;
        case Setting::Reph:
            if (x == kRa) {
                out.Add(uu ? 0xE0B0 : 0xE0AF);
                out.Add(anusvara ? kRephAnusvaraGlyph : kRephGlyph);
                out.Add(uu ? 0xE0FC : 0xE0FA);
                return;
            }
            Full(out, x, {});
            out.Add(sign);
            // The reph follows the sign and comes before the trailing glyph: U+0930 U+094D U+0915
            // U+0941 gives E045 E0D6 E0C7 E0F2.
            out.Add(anusvara ? kRephAnusvaraGlyph : kRephGlyph);
            Trailing(out, x);
            return;
    }
}

void DrawSign(GlyphBuffer& out, WCHAR sign, Setting setting, WCHAR x, Modifiers m, bool anusvara,
              bool candrabindu) {
    // The rows of these two signs hold no steps, so the loop below would draw neither the sign nor
    // its consonant.
    if (sign == 0x0941 || sign == 0x0942) {
        DrawU(out, sign == 0x0942, setting, x, m, anusvara, candrabindu);
        return;
    }
    const SignDrawing& drawing = kSigns[sign - 0x093E];
    // Two columns serve three settings: with RA below the plain steps are used, and only the Base
    // step draws another form.
    const SignSteps& steps = setting == Setting::Reph ? drawing.reph : drawing.plain;
    // In the reph setting only the anusvara chooses between two glyphs.
    const bool marked = setting == Setting::Reph ? anusvara : (anusvara || candrabindu);
    WCHAR front = 0;
    for (int i = 0; i < steps.count; ++i) {
        const SignStep& step = steps.steps[i];
        switch (step.op) {
            case Op::Base:
                if (setting == Setting::RaBelow)
                    RaBelow(out, x, NuktaOnly(m));
                else
                    Full(out, x, NuktaOnly(m));
                break;
            case Op::Trailing:
                Trailing(out, x);
                break;
            case Op::Anusvara:
                if (anusvara)
                    out.Add(kAnusvaraGlyph);
                break;
            case Op::Candrabindu:
                if (candrabindu)
                    out.Add(kCandrabinduGlyph);
                break;
            case Op::Code:
                out.Add(step.p);
                break;
            case Op::Either:
                out.Add(marked ? step.q : step.p);
                break;
            case Op::ByAnusvara:
                out.Add(anusvara ? step.q : step.p);
                break;
            case Op::Front:
                front = anusvara ? step.q : step.p;
                break;
        }
    }
    // Done last, as the sign stands before the whole syllable, including half forms added before
    // this call: U+0938 U+094D U+0925 U+093F gives E0CA E0BA E06C E0C9. The buffer must therefore
    // hold this syllable and nothing earlier.
    if (front)
        out.Prepend(front);
}

// Draws one syllable or single character from text[index] and returns how many units it took. That
// is at least 1 on every path, even when nothing is drawn, so a caller that adds it to its index
// moves on each time.
int ShapeDevanagari(GlyphBuffer& out, const WCHAR* text, int index, int end) {
    const WCHAR k = text[index];
    if (k == 0)
        return 1;
    // Looked at before the syllable code because U+0945 is also a vowel sign. After a consonant
    // the syllable takes it as one; only where it comes first does it reach this table.
    for (const SingleRow& row : kSingleRows)
        if (row.ch == k) {
            out.Add(row.glyph);
            return 1;
        }
    if (k >= 0x0966 && k <= 0x096F) {
        // The ten digits lie in the same order in the font: U+0969 gives E033.
        out.Add(static_cast<WCHAR>(0xE030 + (k - 0x0966)));
        return 1;
    }
    if (IsIndependentVowel(k)) {
        // A vowel in the tested ranges that has no row finds empty lists here: it is consumed and
        // adds no glyph.
        const VowelForms& forms = kVowels[k - 0x0900];
        const bool more = index + 1 < end;
        if (more && text[index + 1] == kCandrabindu) {
            out.Add(forms.candrabindu);
            return 2;
        }
        if (more && text[index + 1] == kAnusvara) {
            out.Add(forms.anusvara);
            return 2;
        }
        out.Add(forms.plain);
        return 1;
    }

    // A syllable. Every position read below follows one already consumed, which is no zero;
    // positions at or past end are read but not consumed.
    int p = index + 1;
    // Modifiers may come in any order and repeat; a second one of a kind only sets its flag again.
    // The lambda moves the shared p past them, so after each consonant p stands at the virama, the
    // vowel sign or the end.
    auto takeModifiers = [&](Modifiers& m) {
        for (; p < end && IsModifier(text[p]); ++p) {
            if (text[p] == kNukta)
                m.nukta = true;
            else if (text[p] == kAnusvara)
                m.anusvara = true;
            else
                m.candrabindu = true;
        }
    };
    WCHAR c[3] = {k, 0, 0};
    Modifiers m[3];
    takeModifiers(m[0]);
    // A virama or vowel sign with no consonant before it ends here too, together with the
    // modifiers after it.
    if (!IsConsonant(k))
        return p - index; // no forms: nothing drawn

    // A consonant after a virama joins the syllable, except RA after a consonant that has
    // no form with RA below (and is not itself RA): that syllable ends at the virama, and
    // RA starts the next.
    auto joins = [&](WCHAR next, WCHAR before) {
        // U+0932 has no form with RA below, so U+0932 U+094D U+0930 takes two calls: the first
        // consumes two units and gives E0B1 E0C9 E0C2, the second starts at RA and gives E0AE
        // E0FA.
        return IsConsonant(next) && !(next == kRa && before != kRa && !HasRaBelow(before));
    };
    int count = 1;
    // True while the last thing consumed is a virama that no consonant has followed; each joining
    // consonant clears it.
    bool openVirama = false;
    if (p < end && text[p] == kVirama) {
        ++p;
        openVirama = true;
        if (p < end && joins(text[p], c[0])) {
            c[1] = text[p++];
            takeModifiers(m[1]);
            count = 2;
            openVirama = false;
            if (p < end && text[p] == kVirama) {
                ++p;
                openVirama = true;
                // C1 RA draws the reph and C2 RA its RA below C1: only C2 then needs a form
                // with RA below for a third consonant RA.
                const WCHAR before = c[0] == kRa || c[1] == kRa ? kRa : c[1];
                if (p < end && joins(text[p], before)) {
                    c[2] = text[p++];
                    takeModifiers(m[2]);
                    // The syllable is full at three. Apart from a vowel sign with its mark,
                    // whatever follows is left for the next call.
                    count = 3;
                    openVirama = false;
                }
            }
        }
    }

    if (openVirama) { // a visible virama
        // Joining a third consonant clears openVirama, so only one or two consonants can be
        // present here.
        if (count == 1) {
            Full(out, c[0], m[0]);
            out.Add(kViramaGlyph);
            Trailing(out, c[0]);
        } else if (c[1] != kRa) {
            Half(out, c[0], m[0]);
            Full(out, c[1], m[1]);
            out.Add(kViramaGlyph);
            Trailing(out, c[1]);
        } else {
            // RA is already part of the first consonant's form, so the virama goes on that form:
            // U+0915 U+094D U+0930 U+094D gives E047 E0C2 E0F2.
            RaBelow(out, c[0], m[0]);
            out.Add(kViramaGlyph);
            Trailing(out, c[0]);
        }
        return p - index;
    }

    if (!(p < end && IsVowelSign(text[p]))) { // no vowel sign
        if (count == 1) {
            Full(out, c[0], m[0]);
            Trailing(out, c[0]);
        } else if (count == 2) {
            // Tested before the second consonant, since RA has no form with RA below: RA, virama,
            // RA must be drawn as a full RA with a reph, E0AE E0C7 E0FA.
            if (c[0] == kRa) {
                Full(out, c[1], WithoutAnusvara(m[1]));
                out.Add(m[1].anusvara ? kRephAnusvaraGlyph : kRephGlyph);
                Trailing(out, c[1]);
            } else if (c[1] == kRa) {
                RaBelow(out, c[0], m[0]);
                Trailing(out, c[0]);
            } else {
                Half(out, c[0], m[0]);
                Full(out, c[1], m[1]);
                Trailing(out, c[1]);
            }
        } else if (c[0] == kRa) {
            Half(out, c[1], m[1]);
            Full(out, c[2], WithoutAnusvara(m[2]));
            out.Add(m[2].anusvara ? kRephAnusvaraGlyph : kRephGlyph);
            Trailing(out, c[2]);
        } else if (c[1] == kRa) {
            // The first consonant with its RA below is complete, trailing glyph included, and the
            // third is drawn in full beside it: U+0915 U+094D U+0930 U+094D U+0924 gives E047 E0F2
            // E069 E0C9.
            RaBelow(out, c[0], m[0]);
            Trailing(out, c[0]);
            Full(out, c[2], m[2]);
            Trailing(out, c[2]);
        } else if (c[2] != kRa) {
            Half(out, c[0], m[0]);
            Half(out, c[1], m[1]);
            Full(out, c[2], m[2]);
            Trailing(out, c[2]);
        } else {
            // The final RA goes below the second consonant, leaving only the first as a half form:
            // U+0938 U+094D U+0924 U+094D U+0930 gives E0BA E06A E0C9.
            Half(out, c[0], m[0]);
            RaBelow(out, c[1], m[1]);
            Trailing(out, c[1]);
        }
        return p - index;
    }

    // A vowel sign, drawn on the syllable's last consonant X in one of three settings.
    Setting setting = Setting::Plain;
    // Index of X in both c and m. The branches below draw the consonants that stand before X and
    // leave X itself to DrawSign, which must come after them as glyphs are added in order.
    int x = count - 1;
    if (count == 2) {
        if (c[0] == kRa) {
            setting = Setting::Reph;
        } else if (c[1] == kRa) {
            setting = Setting::RaBelow;
            // The RA is drawn within the first consonant's form, so the sign belongs to that
            // consonant.
            x = 0;
        } else {
            Half(out, c[0], m[0]);
        }
    } else if (count == 3) {
        if (c[0] == kRa) {
            Half(out, c[1], m[1]);
            setting = Setting::Reph;
        } else if (c[1] == kRa) {
            RaBelow(out, c[0], m[0]);
            Trailing(out, c[0]);
        } else if (c[2] != kRa) {
            Half(out, c[0], m[0]);
            Half(out, c[1], m[1]);
        } else {
            Half(out, c[0], m[0]);
            setting = Setting::RaBelow;
            x = 1;
        }
    }
    const WCHAR sign = text[p++];
    // A mark typed before the sign was taken with the consonant and one typed after it is added
    // below, so both orders draw alike: U+0915 with U+0902 and U+093E either way round gives E045
    // E0F2 E0C9 E0C6.
    bool anusvara = m[x].anusvara;
    bool candrabindu = m[x].candrabindu;
    // The mark after the sign; the reph setting takes only an anusvara.
    if (p < end && text[p] == kCandrabindu && setting != Setting::Reph) {
        candrabindu = true;
        ++p;
    } else if (p < end && text[p] == kAnusvara) {
        anusvara = true;
        ++p;
    }
    DrawSign(out, sign, setting, c[x], m[x], anusvara, candrabindu);
    return p - index;
}

void Shape(StringW& out, const WCHAR* text, int& index, int end) {
    // A new buffer for each syllable keeps Prepend from reaching past the syllable's own start.
    GlyphBuffer glyphs;
    // Any negative end means no limit. The zero that ends the text then stops the look-ahead,
    // since it belongs to no character class and is no virama.
    index += ShapeDevanagari(glyphs, text, index, end < 0 ? INT_MAX : end);
    out += glyphs.Terminated();
}

} // namespace

// Appends the glyphs of one syllable to out and moves index past it; the text must end with a
// zero. A call that starts on that zero still moves index by one, so the caller has to test for
// the end first.
void ShapeDevanagariText(StringW& out, const WCHAR* text, int& index) {
    Shape(out, text, index, -1);
}

// Here end is a position in text, not a length, and the unit at end is not consumed. A syllable
// cut by it is drawn as far as it goes, so a virama just before end is drawn as a visible one.
void ShapeDevanagariText(StringW& out, const WCHAR* text, int& index, int end) {
    Shape(out, text, index, end);
}
