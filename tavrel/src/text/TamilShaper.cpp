// The Tamil shaper: one letter with the vowel sign or pulli that follows it, into the
// codes of the Tamil display font.

#include <array>
#include <climits>

#include "GlyphCodes.h"
#include "TamilGlyphCodes.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"

namespace {

// Consonant, base glyph, fused glyphs with I, II, U, UU, pulli and anusvara.
struct ConsonantRow {
    WCHAR consonant;
    const char* base;
    const char* withI;
    const char* withII;
    const char* withU;
    const char* withUU;
    const char* withPulli;
    const char* withAnusvara;
};

constexpr ConsonantRow kConsonantRows[] = {
    {0x0B95, "E2E8", "E241", "E257", "E2B0", "E2C3", "E282", "-"},
    {0x0B99, "E2E9", "E242", "E258", "E2B1", "E2C4", "E283", "-"},
    {0x0B9A, "E2EA", "E243", "E259", "E2B2", "E2C5", "E284", "-"},
    {0x0B9C, "E2FC", "E254", "E270", "-", "-", "E278", "-"},
    {0x0B9E, "E2EB", "E244", "E25A", "E2B3", "E2C6", "E285", "-"},
    {0x0B9F, "E2EC", "E2AE", "E2AF", "E2B4", "E2C7", "E286", "-"},
    {0x0BA3, "E2ED", "E245", "E261", "E2B5", "E2C8", "E287", "-"},
    {0x0BA4, "E2EE", "E246", "E262", "E2B6", "E2C9", "E288", "-"},
    {0x0BA8, "E2EF", "E247", "E263", "E2B8", "E2CB", "E289", "E296"},
    {0x0BA9, "E2F9", "E251", "E26D", "E2C2", "E2DB", "E2A1", "-"},
    {0x0BAA, "E2F0", "E248", "E264", "E2B9", "E2CC", "E28A", "-"},
    {0x0BAE, "E2F1", "E249", "E265", "E2BA", "E2CD", "E28B", "E274"},
    {0x0BAF, "E2F2", "E24A", "E266", "E2BB", "E2CE", "E28C", "E2D0"},
    {0x0BB0, "E2F3", "E24B", "E267", "E2BC", "E2CF", "E298", "E271"},
    {0x0BB1, "E2F8", "E250", "E26C", "E2C1", "E2DA", "E29F", "-"},
    {0x0BB2, "E2F4", "E24C", "E268", "E2BD", "E2D6", "E299", "-"},
    {0x0BB3, "E2F7", "E24F", "E26B", "E2C0", "E2D9", "E29C", "-"},
    {0x0BB4, "E2F6", "E24E", "E26A", "E2BF", "E2D8", "E29B", "-"},
    {0x0BB5, "E2F5", "E24D", "E269", "E2BE", "E2D7", "E29A", "E275"},
    {0x0BB7, "E2FB", "E253", "E26F", "-", "-", "E277", "E297"},
    {0x0BB8, "E2FA", "E252", "E26E", "-", "-", "E276", "-"},
    {0x0BB9, "E2FD", "E255", "E271", "-", "-", "E279", "-"},
};

// The space carries signs that stand without a consonant; the conjunct KSSA (KA, pulli,
// SSA) fuses with some signs of its own.
constexpr ConsonantRow kSpaceRow = {0x0020, "0020", "-", "-", "-", "-", "-", "-"};
// Its consonant code is 0 because this row is never filed by code: BuildTables parses it straight
// into Tables::kssa, which ShapeTamil picks by matching three characters.
constexpr ConsonantRow kKssaRow = {0x0000, "E2FE", "E256", "E272", "-", "-", "E27A", "-"};

// These values index Consonant::fused and are stored in SignRow::fused, so a new fused form needs
// a value before kFusedCount, an assignment in Parse and a column in ConsonantRow.
enum Fused { kWithI, kWithII, kWithU, kWithUU, kWithPulli, kWithAnusvara, kFusedCount };

// Sign, the consonant's fused glyph it takes when there is one (-1: none), else the
// glyphs drawn before and after the consonant's base glyph.
struct SignRow {
    WCHAR sign;
    int fused;
    const char* before;
    const char* after;
};

constexpr SignRow kSignRows[] = {
    {0x0B82, kWithAnusvara, "", "0020"}, // anusvara
    {0x0BBE, -1, "", "E2A3"},            // AA
    {0x0BBF, kWithI, "", "E2A4"},        // I
    {0x0BC0, kWithII, "", "E2A6"},       // II
    {0x0BC1, kWithU, "", "E2A7"},        // U
    {0x0BC2, kWithUU, "", "E2A8"},       // UU
    {0x0BC6, -1, "E2AA", ""},            // E
    {0x0BC7, -1, "E2AB", ""},            // EE
    {0x0BC8, -1, "E2AC", ""},            // AI
    {0x0BCA, -1, "E2AA", "E2A3"},        // O
    {0x0BCB, -1, "E2AB", "E2A3"},        // OO
    {0x0BCC, -1, "E2AA", "E2F7"},        // AU
    {0x0BCD, kWithPulli, "", "E2A2"},    // pulli
};

// Independent vowels and the aytham.
struct LetterRow {
    WCHAR letter;
    const char* glyphs;
};

// clang-format off
constexpr LetterRow kLetterRows[] = {
    {0x0B85, "E2DC"},
    {0x0B86, "E2DD"},
    {0x0B87, "E2DE"},
    {0x0B88, "E2DF"},
    {0x0B89, "E2E0"},
    {0x0B8A, "E2E1"},
    {0x0B8E, "E2E2"},
    {0x0B8F, "E2E3"},
    {0x0B90, "E2E4"},
    {0x0B92, "E2E5"},
    {0x0B93, "E2E6"},
    {0x0B94, "E2E5 E2F7"},
    {0x0B83, "E2E7"},
};
// clang-format on

constexpr WCHAR kKa = 0x0B95;
constexpr WCHAR kSsa = 0x0BB7;
constexpr WCHAR kRa = 0x0BB0;
constexpr WCHAR kII = 0x0BC0;
constexpr WCHAR kAnusvara = 0x0B82;
constexpr WCHAR kPulli = 0x0BCD;

struct Consonant {
    // Stays false in the slots no row fills, which is how ConsonantOf tells a consonant from the
    // other codes of the block.
    bool known = false;
    GlyphList base;
    GlyphList fused[kFusedCount];
};

constexpr Consonant Parse(const ConsonantRow& row) {
    Consonant c;
    c.known = true;
    c.base = ParseGlyphs(row.base);
    c.fused[kWithI] = ParseGlyphs(row.withI);
    c.fused[kWithII] = ParseGlyphs(row.withII);
    c.fused[kWithU] = ParseGlyphs(row.withU);
    c.fused[kWithUU] = ParseGlyphs(row.withUU);
    c.fused[kWithPulli] = ParseGlyphs(row.withPulli);
    c.fused[kWithAnusvara] = ParseGlyphs(row.withAnusvara);
    return c;
}

struct Sign {
    bool known = false;
    int fused = -1;
    GlyphList before, after;
};

// Each array is indexed by the character less 0x0B80 and covers 0x0B80 to 0x0BFF. Letters carry no
// known flag: an empty glyph list means there is none.
struct Tables {
    std::array<Consonant, 128> consonants{};
    std::array<Sign, 128> signs{};
    std::array<GlyphList, 128> letters{};
    Consonant space, kssa;
};

// Evaluated at compile time for kTables, so a row whose code lies outside the 128 slots stops the
// build instead of writing past an array.
constexpr Tables BuildTables() {
    Tables t;
    for (const ConsonantRow& row : kConsonantRows)
        t.consonants[row.consonant - 0x0B80] = Parse(row);
    for (const SignRow& row : kSignRows)
        t.signs[row.sign - 0x0B80] = {true, row.fused, ParseGlyphs(row.before),
                                      ParseGlyphs(row.after)};
    for (const LetterRow& row : kLetterRows)
        t.letters[row.letter - 0x0B80] = ParseGlyphs(row.glyphs);
    t.space = Parse(kSpaceRow);
    t.kssa = Parse(kKssaRow);
    return t;
}

constexpr Tables kTables = BuildTables();

// The range test must come before the subtraction, since the difference is used directly as the
// index. The 0 that ShapeTamil puts past the end of the text gives null here, so it reads as "no
// sign".
const Sign* SignOf(WCHAR c) {
    if (c < 0x0B80 || c > 0x0BFF)
        return nullptr;
    const Sign& sign = kTables.signs[c - 0x0B80];
    return sign.known ? &sign : nullptr;
}

// A space counts as a consonant, so a sign typed after it is drawn on that same space and both are
// consumed together.
const Consonant* ConsonantOf(WCHAR c) {
    if (c == 0x0020)
        return &kTables.space;
    if (c < 0x0B80 || c > 0x0BFF)
        return nullptr;
    const Consonant& consonant = kTables.consonants[c - 0x0B80];
    return consonant.known ? &consonant : nullptr;
}

void Draw(GlyphBuffer& out, const Consonant& consonant, const Sign& sign) {
    if (sign.fused >= 0 && consonant.fused[sign.fused].count > 0) {
        out.Add(consonant.fused[sign.fused]);
        return;
    }
    out.Add(sign.before);
    out.Add(consonant.base);
    out.Add(sign.after);
}

// Adds the glyphs of one group at index and returns how many characters it used, 1 to 4. The
// character at index is read without a look at end, so index must already be within the text.
int ShapeTamil(GlyphBuffer& out, const WCHAR* text, int index, int end) {
    const WCHAR k = text[index];
    if (k == 0)
        return 1;
    // The three characters after k; 0 past the zero, and past end, where nothing may be
    // consumed.
    WCHAR f[4] = {k, 0, 0, 0};
    // Stops at the first zero, so nothing behind the terminator is read. With index 5 and end 7
    // only f[1] is filled.
    for (int j = 1; j <= 3 && f[j - 1] != 0 && index + j < end; ++j)
        f[j] = text[index + j];

    // The digits map in one run, 0x0BE7 to E231 up to 0x0BEF to E239, and 0x0BD7 takes E230 just
    // before them.
    if ((k >= 0x0BE7 && k <= 0x0BEF) || k == 0x0BD7) {
        out.Add(k == 0x0BD7 ? WCHAR(0xE230) : static_cast<WCHAR>(0xE231 + (k - 0x0BE7)));
        return 1;
    }
    if (k >= 0x0B80 && k <= 0x0BFF && k != 0x0B83 && kTables.letters[k - 0x0B80].count > 0) {
        out.Add(kTables.letters[k - 0x0B80]);
        return 1;
    }
    const Consonant* consonant = ConsonantOf(k);
    if (consonant) {
        if (const Sign* sign = SignOf(f[1])) {
            if (f[1] == kPulli) {
                // KA, pulli, SSA is tested before the plain pair, which would use up KA and pulli
                // and leave SSA apart. A following sign is drawn with the conjunct: with II the
                // four characters give E272. An anusvara is not taken; the return of 3 leaves it
                // for the next call.
                if (k == kKa && f[2] == kSsa) {
                    const Sign* next = SignOf(f[3]);
                    if (next && f[3] != kAnusvara) {
                        Draw(out, kTables.kssa, *next);
                        return 4;
                    }
                    out.Add(kTables.kssa.base);
                    return 3;
                }
                // SSA, pulli, RA, II become one glyph. Without this test they would come out as
                // two groups, E277 and E267.
                if (k == kSsa && f[2] == kRa && f[3] == kII) {
                    out.Add(0xE2FF);
                    return 4;
                }
            }
            Draw(out, *consonant, *sign);
            return 2;
        }
    }
    // Reached by a sign with no consonant before it in this call, such as the second of two signs
    // in a row. It is drawn on a space: AA gives 0020 E2A3.
    if (const Sign* sign = SignOf(k)) {
        Draw(out, kTables.space, *sign);
        return 1;
    }
    if (consonant) {
        out.Add(consonant->base);
        return 1;
    }
    // The letter test above passes over this code, and it is neither consonant nor sign, so it
    // gets its glyph here.
    if (k == 0x0B83) {
        out.Add(kTables.letters[k - 0x0B80]);
        return 1;
    }
    out.Add(k);
    return 1;
}

// Appends one group to out and moves index past it, so a caller converts a text by calling
// repeatedly. A negative end means no limit but the terminating zero. At a zero, index still moves
// by one though no glyph is added.
void Shape(StringW& out, const WCHAR* text, int& index, int end) {
    GlyphBuffer glyphs;
    index += ShapeTamil(glyphs, text, index, end < 0 ? INT_MAX : end);
    out += glyphs.Terminated();
}

} // namespace

void ShapeTamilText(StringW& out, const WCHAR* text, int& index) {
    Shape(out, text, index, -1);
}

void ShapeTamilText(StringW& out, const WCHAR* text, int& index, int end) {
    Shape(out, text, index, end);
}

// Turns a display glyph into the code point where the font holds it: E282 becomes 0x201A. A code
// without a row, such as E28D, comes back unchanged.
WCHAR MapTamilSpecialGlyph(WCHAR code) {
    for (const TamilSpecialGlyph& row : kTamilSpecialGlyphs)
        if (row.glyph == code)
            return row.code;
    return code;
}
