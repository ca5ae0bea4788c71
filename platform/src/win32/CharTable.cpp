#include "win32/CharTable.h"

#include <unicode/uchar.h>

namespace platform_internal {

namespace {

// What each class means for a unit (surrogates are taken alone, never paired):
//  space  Unicode White_Space (U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A,
//         U+2028, U+2029, U+202F, U+205F, U+3000);
//  alpha  Unicode Alphabetic (letters, letter numbers and the vowel signs that belong
//         inside words), so a word of any script reads as one;
//  digit  general category Nd, the decimal digits of every script;
//  xdigit Nd and the ASCII and full-width letters A-F and a-f;
//  upper  Unicode Uppercase; lower: Unicode Lowercase;
//  punct  general categories P* and S* (ASCII punctuation stays exactly the "C" set);
//  cntrl  Cc, Cf, Zl and Zp;
//  graph  everything but Cc, Cf, Cs, Cn and Z*; print: graph and Zs.
// Case maps are Unicode's simple mappings where they stay in the BMP.
uint16_t ClassesOf(UChar32 c) {
    uint32_t mask = U_MASK(u_charType(c));
    uint16_t classes = 0;
    if (u_isUWhiteSpace(c))
        classes |= kCharSpace;
    if (u_isUAlphabetic(c))
        classes |= kCharAlpha;
    if (mask & U_GC_ND_MASK)
        classes |= kCharDigit;
    if (u_isxdigit(c))
        classes |= kCharXDigit;
    if (mask & (U_GC_P_MASK | U_GC_S_MASK))
        classes |= kCharPunct;
    if (mask & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK))
        classes |= kCharCntrl;
    if (u_isUUppercase(c))
        classes |= kCharUpper;
    if (u_isULowercase(c))
        classes |= kCharLower;
    if (!(mask & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CN_MASK | U_GC_Z_MASK)))
        classes |= kCharGraph | kCharPrint;
    if (mask & U_GC_ZS_MASK)
        classes |= kCharPrint;
    return classes;
}

WCHAR InBmp(UChar32 mapped, UChar32 c) {
    return static_cast<WCHAR>(mapped >= 0 && mapped <= 0xFFFF ? mapped : c);
}

const CharInfo* Build() {
    auto* table = new CharInfo[0x10000];
    for (UChar32 c = 0; c < 0x10000; ++c) {
        bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        table[c].classes = ClassesOf(c);
        table[c].upper = surrogate ? static_cast<WCHAR>(c) : InBmp(u_toupper(c), c);
        table[c].lower = surrogate ? static_cast<WCHAR>(c) : InBmp(u_tolower(c), c);
    }
    return table;
}

} // namespace

const CharInfo* WideCharTable() {
    // Built on first use and kept for the life of the process.
    static const CharInfo* const table = Build();
    return table;
}

} // namespace platform_internal
