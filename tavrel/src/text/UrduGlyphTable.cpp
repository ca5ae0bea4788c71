// The Indic Urdu keyboard's codes (U+E301-U+E360) and the characters they stand for.

#include <array>

#include "GlyphCodes.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"

namespace {

// One row pairs a private code with its characters, written as hexadecimal code points. Two are
// separated by a space, as in "0626 06CC", and CodeList<2> has room for no more.
struct UrduRow {
    WCHAR code;
    const char* characters;
};

// Unshifted keys E301-E330, shifted keys E331-E360.
// clang-format off
constexpr UrduRow kUrduRows[] = {
    {0xE301, "0642"},
    {0xE302, "0648"},
    {0xE303, "0639"},
    {0xE304, "0631"},
    {0xE305, "062A"},
    {0xE306, "06D2"},
    {0xE307, "0621"},
    {0xE308, "06CC"},
    {0xE309, "06C1"},
    {0xE30A, "067E"},
    {0xE30B, "005B"},
    {0xE30C, "005D"},
    {0xE30D, "0627"},
    {0xE30E, "0633"},
    {0xE30F, "062F"},
    {0xE310, "0641"},
    {0xE311, "06AF"},
    {0xE312, "06BE"},
    {0xE313, "062C"},
    {0xE314, "06A9"},
    {0xE315, "0644"},
    {0xE316, "061B"},
    {0xE317, "002E"},
    {0xE318, "060E"},
    {0xE319, "060E"},
    {0xE31A, "0632"},
    {0xE31B, "0634"},
    {0xE31C, "0686"},
    {0xE31D, "0637"},
    {0xE31E, "0628"},
    {0xE31F, "0646"},
    {0xE320, "0645"},
    {0xE321, "060C"},
    {0xE322, "06D4"},
    {0xE323, "0652"},
    {0xE324, "064D"},
    {0xE325, "06F1"},
    {0xE326, "06F2"},
    {0xE327, "06F3"},
    {0xE328, "06F4"},
    {0xE329, "06F5"},
    {0xE32A, "06F6"},
    {0xE32B, "06F7"},
    {0xE32C, "06F8"},
    {0xE32D, "06F9"},
    {0xE32E, "06F0"},
    {0xE32F, "0651"},
    {0xE330, "0624"},
    {0xE331, "06E1"},
    {0xE332, "FDFA"},
    {0xE333, "0611"},
    {0xE334, "0691"},
    {0xE335, "0679"},
    {0xE336, "0601"},
    {0xE337, "0657"},
    {0xE338, "0670"},
    {0xE339, "06C3"},
    {0xE33A, "064F"},
    {0xE33B, "066C"},
    {0xE33C, "066B"},
    {0xE33D, "0653"},
    {0xE33E, "0635"},
    {0xE33F, "0688"},
    {0xE340, "0656"},
    {0xE341, "063A"},
    {0xE342, "062D"},
    {0xE343, "0636"},
    {0xE344, "062E"},
    {0xE345, "0612"},
    {0xE346, "003A"},
    {0xE347, "002D"},
    {0xE348, "0603"},
    {0xE349, "0603"},
    {0xE34A, "0630"},
    {0xE34B, "0698"},
    {0xE34C, "062B"},
    {0xE34D, "0638"},
    {0xE34E, "0613"},
    {0xE34F, "06BA"},
    {0xE350, "0658"},
    {0xE351, "0650"},
    {0xE352, "064E"},
    {0xE353, "061F"},
    {0xE354, "064B"},
    {0xE355, "0021"},
    {0xE356, "002C"},
    {0xE357, "002F"},
    {0xE358, "0626 06CC"},
    {0xE359, "060F"},
    {0xE35A, "0610"},
    {0xE35B, "0626"},
    {0xE35C, "064C"},
    {0xE35D, "0028"},
    {0xE35E, "0029"},
    {0xE35F, "0627 0626"},
    {0xE360, "0622"},
};
// clang-format on

constexpr WCHAR kFirst = 0xE301;
// Inclusive, so the table has 0xE360 - 0xE301 + 1 = 96 entries.
constexpr WCHAR kLast = 0xE360;

// Turns the rows into an array indexed by code minus kFirst. It runs during compilation, where
// reaching a throw is an error, so a missing, repeated or misplaced row stops the build instead of
// shifting the mapping.
constexpr std::array<CodeList<2>, kLast - kFirst + 1> BuildTable() {
    std::array<CodeList<2>, kLast - kFirst + 1> table{};
    WCHAR expected = kFirst;
    for (const UrduRow& row : kUrduRows) {
        // Compares with the code due next, then advances it for the following row.
        if (row.code != expected++)
            throw "the Urdu rows run from E301 to E360 in order";
        table[row.code - kFirst] = ParseCodes<2>(row.characters);
    }
    // Catches rows missing at the end, which the check inside the loop cannot notice: after a full
    // table expected is 0xE361.
    if (expected != kLast + 1)
        throw "the Urdu rows run from E301 to E360 in order";
    return table;
}

// Being constexpr, this forces BuildTable to be evaluated by the compiler, which gives its checks
// their effect.
constexpr std::array<CodeList<2>, kLast - kFirst + 1> kUrduTable = BuildTable();

} // namespace

// Replaces out with one or two characters and leaves a code outside the range as it is. The code
// 0xE35F has index 94 and becomes U+0627 U+0626. The index is not checked against the length of
// text, so the caller must pass a valid one.
void MapUrduGlyphToChar(StringW& out, const WCHAR* text, int index) {
    const WCHAR code = text[index];
    if (code >= kFirst && code <= kLast)
        out = StringW(kUrduTable[code - kFirst].codes, kUrduTable[code - kFirst].count);
    else
        out = StringW(&code, 1);
}
