#pragma once

// The system's own table of character properties for UTF-16 units: general type,
// bidirectional type and simple case mappings, following the Unicode 2.1 database plus
// the system's private-use characters. It serves the bidirectional resolution of script
// lines and case-insensitive search; the run-time's classification (platform/Crt.h) is
// separate and answers differently for some characters.

#include <cstdint>

#include "platform/Types.h"
#include "tavrel/Export.h"

class StringW;

// One character's record. Characters without data hold general and bidirectional type
// -1, digit and numeric value -2, mirrored 0 and no case mappings.
struct __charEntry {
    std::int32_t m_generalType;       // 0..21, see CUnicodeCharTypes
    std::int32_t m_biDirectionalType; // 0..10, see CUnicodeCharTypes
    std::int32_t m_digitValue;        // 0..9, -1 when none
    std::int32_t m_numericValue;      // integer part, -1 when none
    std::int32_t m_mirrored;          // 1 when mirrored in right-to-left text
    std::uint16_t m_upperCase;        // simple mappings, 0xFFFF when none
    std::uint16_t m_lowerCase;
    std::uint16_t m_titleCase;
    std::uint16_t m_reserved;
};

class TAVREL_API CUnicodeCharTypes {
public:
    // General types: the Unicode 2.1 categories in this order.
    enum {
        typeMn = 0, // non-spacing mark (and enclosing marks)
        typeMc,     // spacing combining mark
        typeNd,     // decimal digit (and the superscript digits of Latin-1)
        typeNo,     // other number (and letter numbers)
        typeZs,     // space separator (and U+FEFF)
        typeZl,     // line separator
        typeZp,     // paragraph separator
        typeCc,     // control (and the bidi/joining format characters, our own controls)
        typePrivateHighSurrogateEnd, // U+DB80, U+DBFF
        typeRangeEnd,                // other surrogate ends, private-use ends
        typeLu,                      // upper-case letter
        typeLl,                      // lower-case letter
        typeLt,                      // title-case letter
        typeLm,                      // modifier letter
        typeLo,                      // other letter
        typePd,                      // dash punctuation
        typePs,                      // opening punctuation
        typePe,                      // closing punctuation
        typePo,                      // other punctuation
        typeSm,                      // mathematical symbol
        typeSc,                      // currency symbol
        typeSo,                      // other symbol
    };
    // Bidirectional types.
    enum {
        bidiL = 0, // left-to-right
        bidiR,     // right-to-left (Hebrew and Arabic alike)
        bidiEN,    // European number
        bidiES,    // European number separator
        bidiET,    // European number terminator
        bidiAN,    // Arabic number
        bidiCS,    // common number separator
        bidiB,     // block separator
        bidiS,     // segment separator
        bidiWS,    // white space
        bidiON,    // other neutral
    };

    CUnicodeCharTypes() = default;
    CUnicodeCharTypes(const CUnicodeCharTypes&) = default;
    // The class has no instance data: assignment copies nothing.
    CUnicodeCharTypes& operator=(const CUnicodeCharTypes&) { return *this; }

    static int GetGeneralType(WCHAR c) { return Entry(c).m_generalType; }
    static int GetBiDirectionalType(WCHAR c) { return Entry(c).m_biDirectionalType; }
    static int IsUpper(WCHAR c) { return GetGeneralType(c) == typeLu; }
    static int IsLower(WCHAR c) { return GetGeneralType(c) == typeLl; }
    // Bidirectional white space only: tab and line feed are not white space here.
    static int IsWhiteSpace(WCHAR c) { return GetBiDirectionalType(c) == bidiWS; }
    static int IsAlphanumeric(WCHAR c) {
        const int type = GetGeneralType(c);
        return type == typeNd || type == typeNo || (type >= typeLu && type <= typeLo);
    }
    static WCHAR MakeUpper(WCHAR c) {
        const std::uint16_t mapped = Entry(c).m_upperCase;
        return mapped < 0xFFFF ? static_cast<WCHAR>(mapped) : c;
    }
    static WCHAR MakeLower(WCHAR c) {
        const std::uint16_t mapped = Entry(c).m_lowerCase;
        return mapped < 0xFFFF ? static_cast<WCHAR>(mapped) : c;
    }
    // Map every unit of the string in place.
    static void MakeUpper(StringW& text);
    static void MakeLower(StringW& text);

    // A character past U+FFFF is two units, a high surrogate and a low one after it; a
    // surrogate without its partner is a character of one unit.
    static bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }
    // Whether units a and b, one after the other, make one character.
    static bool IsSurrogatePair(WCHAR a, WCHAR b) {
        return IsHighSurrogate(a) && IsLowSurrogate(b);
    }

    // Every pointer is set; pages without data point at m_tblUnknown.
    static const __charEntry* const m_tbl[256];
    static const __charEntry m_tblUnknown[256];

private:
    // Two loads per lookup: the page by the high byte, the record by the low byte.
    static const __charEntry& Entry(WCHAR c) { return m_tbl[c >> 8][c & 0xFF]; }
};

// Whether c is a mark drawn on the character before it: a non-spacing, enclosing or spacing
// combining mark of the table, or, for a character the table has no type for, of the
// Unicode data (the keycap's enclosing mark, U+20E3, is one of those).
TAVREL_API bool IsUnicodeDataMark(WCHAR c); // the Unicode data's answer alone
inline bool IsCombiningMark(WCHAR c) {
    const int type = CUnicodeCharTypes::GetGeneralType(c);
    if (type < 0)
        return IsUnicodeDataMark(c);
    return type == CUnicodeCharTypes::typeMn || type == CUnicodeCharTypes::typeMc;
}

// Whether c is shown as nothing (a default-ignorable code point of the Unicode data: the
// joiners, the direction marks and controls, the variation selectors, the soft hyphen and
// the like). A mark after such characters sits on the last character before them that is
// drawn. Most text is answered without the data: below U+115F only the three named are,
// of General Punctuation the zero-width characters, the direction controls and U+2060 to
// U+206F, and none from U+3165 to U+FDFF (the ideographs and syllables among them).
TAVREL_API bool IsUnicodeDataDefaultIgnorable(WCHAR c); // the Unicode data's answer alone
inline bool IsShownAsNothing(WCHAR c) {
    if (c < 0x00AD)
        return false;
    if (c < 0x115F)
        return c == 0x00AD || c == 0x034F || c == 0x061C;
    if (c >= 0x2000 && c < 0x2070)
        return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c >= 0x2060;
    if (c > 0x3164 && c < 0xFE00)
        return false;
    return IsUnicodeDataDefaultIgnorable(c);
}
