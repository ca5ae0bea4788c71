/*
 * Verifies a table with one record for each 16-bit unit, along with the class queries and case
 * mappings built on it. The high byte of a unit selects a page in m_tbl and the low byte a record
 * on that page; pages without data all point to m_tblUnknown. Some tests spot-check units through
 * Record or the CUnicodeCharTypes functions. Others scan the whole range and compare the units
 * found with a list of hex ranges that Units expands, so a change to the table usually needs a
 * matching change to a list and to the final count.
 */
#include "tavrel/UnicodeCharTypes.h"

#include "tavrel/StringW.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using CT = CUnicodeCharTypes;

// The unit must not exceed 0xFFFF, as the table has 256 pages. U+05D0, for example, is entry 0xD0
// of page 5.
const __charEntry& Record(unsigned c) {
    return CT::m_tbl[c >> 8][c & 0xFF];
}

// Units without data have the general type -1; real types start at 0 or above.
bool HasData(unsigned c) {
    return Record(c).m_generalType >= 0;
}

// "0041-005A, 0061" as a set of units.
std::set<unsigned> Units(const std::string& list) {
    std::set<unsigned> units;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos)
            end = list.size();
        // After a comma the part begins with a blank, which std::stoul skips.
        const std::string part = list.substr(pos, end - pos);
        const size_t dash = part.find('-');
        // Without a dash the position is npos, and substr then returns the whole part.
        const unsigned first = std::stoul(part.substr(0, dash), nullptr, 16);
        const unsigned last =
            dash == std::string::npos ? first : std::stoul(part.substr(dash + 1), nullptr, 16);
        // Both ends belong to the range: "0041-005A" gives 26 units.
        for (unsigned c = first; c <= last; ++c)
            units.insert(c);
        // Steps over the comma. After the last part this lies past the end of the list and ends
        // the loop.
        pos = end + 1;
    }
    return units;
}

// Marks a missing case mapping. U+FFFF is not a character, so it cannot be mistaken for a real
// target.
constexpr unsigned kNone = 0xFFFF;

TEST(UnicodeCharTypes, TellingRecords) {
    struct Row {
        unsigned unit;
        int general, bidi, digit, numeric, mirrored;
        unsigned upper, lower, title;
    };
    // The digit and numeric columns tell two kinds of absence apart: -1 is a character with data
    // but no such value, -2 a unit without any data. U+0035 and U+0665 both have the digit value 5
    // but differ in bidi class, 2 against 5.
    const Row rows[] = {
        {0x0041, 10, 0, -1, -1, 0, kNone, 0x0061, kNone},
        {0x0061, 11, 0, -1, -1, 0, 0x0041, kNone, 0x0041},
        {0x01C5, 12, 0, -1, -1, 0, 0x01C4, 0x01C6, kNone},
        {0x0035, 2, 2, 5, 5, 0, kNone, kNone, kNone},
        {0x0665, 2, 5, 5, 5, 0, kNone, kNone, kNone},
        {0x2160, 3, 0, -1, 1, 0, kNone, 0x2170, kNone},
        {0x00BD, 3, 10, -1, 0, 0, kNone, kNone, kNone}, // a fraction holds 0
        {0x00B2, 2, 2, 2, 2, 0, kNone, kNone, kNone},   // superscript digits are digits
        {0x0020, 4, 9, -1, -1, 0, kNone, kNone, kNone},
        {0x0009, 7, 10, -1, -1, 0, kNone, kNone, kNone},
        {0x0028, 16, 10, -1, -1, 1, kNone, kNone, kNone},
        {0x05D0, 14, 1, -1, -1, 0, kNone, kNone, kNone},
        {0x0627, 14, 1, -1, -1, 0, kNone, kNone, kNone},
        {0xF000, 7, 10, -1, -1, 0, kNone, kNone, kNone},
        {0xFEFF, 4, 10, -1, -1, 0, kNone, kNone, kNone},
        {0x200B, 4, 9, -1, -1, 0, kNone, kNone, kNone},
        {0x0700, -1, -1, -2, -2, 0, kNone, kNone, kNone}, // no data
    };
    for (const Row& r : rows) {
        // Adds the unit to each failure message of this row, as the checks below print only the
        // field values.
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << r.unit);
        const __charEntry& e = Record(r.unit);
        EXPECT_EQ(e.m_generalType, r.general);
        EXPECT_EQ(e.m_biDirectionalType, r.bidi);
        EXPECT_EQ(e.m_digitValue, r.digit);
        EXPECT_EQ(e.m_numericValue, r.numeric);
        EXPECT_EQ(e.m_mirrored, r.mirrored);
        EXPECT_EQ(e.m_upperCase, r.upper);
        EXPECT_EQ(e.m_lowerCase, r.lower);
        EXPECT_EQ(e.m_titleCase, r.title);
        EXPECT_EQ(e.m_reserved, 0);
        // The two query functions must agree with the record read directly, also for the unit
        // without data, where both return -1.
        EXPECT_EQ(CT::GetGeneralType(static_cast<WCHAR>(r.unit)), r.general);
        EXPECT_EQ(CT::GetBiDirectionalType(static_cast<WCHAR>(r.unit)), r.bidi);
    }
}

TEST(UnicodeCharTypes, Predicates) {
    // Two sets of Arabic digits fall into different classes: U+0660 is in 5, while U+06F5 is in 2
    // with the ASCII digits.
    EXPECT_EQ(CT::GetBiDirectionalType(u'\x0660'), 5);
    EXPECT_EQ(CT::GetBiDirectionalType(u'\x06F5'), 2);
    EXPECT_EQ(CT::GetBiDirectionalType(u'\x200F'), 1);
    EXPECT_EQ(CT::GetBiDirectionalType(u'\x200E'), 0);

    for (WCHAR c : {u'\x0020', u'\x00A0', u'\x3000'})
        EXPECT_TRUE(CT::IsWhiteSpace(c)) << int(c);
    // U+FEFF has the same general type as the blank, 4, and still is not white space, so the
    // general type alone cannot decide this. Tab and line ends are excluded as well.
    for (WCHAR c : {u'\t', u'\n', u'\r', u'\xFEFF', u'A'})
        EXPECT_FALSE(CT::IsWhiteSpace(c)) << int(c);

    EXPECT_TRUE(CT::IsUpper(u'A'));
    EXPECT_FALSE(CT::IsUpper(u'a'));
    EXPECT_TRUE(CT::IsLower(u'a'));
    EXPECT_FALSE(CT::IsLower(u'\x01C5')); // title case is neither

    EXPECT_TRUE(CT::IsAlphanumeric(u'\x4E00'));
    EXPECT_FALSE(CT::IsAlphanumeric(u'\x4E01')); // no data inside the ideograph range
    EXPECT_TRUE(CT::IsAlphanumeric(u'7'));
    // This is a Roman numeral, of general type 3, so letter-like numbers count and not just
    // letters and digits.
    EXPECT_TRUE(CT::IsAlphanumeric(u'\x2160'));
    EXPECT_TRUE(CT::IsAlphanumeric(u'\x02B0'));  // modifier letter
    EXPECT_FALSE(CT::IsAlphanumeric(u'\x0301')); // mark
    EXPECT_FALSE(CT::IsAlphanumeric(u'_'));
}

TEST(UnicodeCharTypes, SimpleCaseMappings) {
    // A unit without an upper case form comes back unchanged, whether it is already upper case,
    // like 'A', or has no data, like U+0700. The 0xFFFF stored in the record must not leak out as
    // the result.
    const std::pair<WCHAR, WCHAR> upper[] = {
        {u'\x00DF', u'\x00DF'}, // no simple mapping
        {u'\x00FF', u'\x0178'}, {u'\x0131', u'\x0049'}, {u'a', u'A'},
        {u'A', u'A'},           {u'\x03C2', u'\x03A3'}, {u'\x2170', u'\x2160'},
        {u'\xFF41', u'\xFF21'}, {u'\x0700', u'\x0700'}, {u'\xFFFF', u'\xFFFF'},
    };
    for (auto [in, out] : upper)
        EXPECT_EQ(int(CT::MakeUpper(in)), int(out)) << std::hex << int(in);
    // The lower case form can lie on another page: U+212A on page 0x21 maps to the ASCII letter k.
    // Title case U+01C5 has a lower case form although IsLower and IsUpper both reject it.
    const std::pair<WCHAR, WCHAR> lower[] = {
        {u'A', u'a'},           {u'\x0130', u'\x0069'}, {u'\x212A', u'\x006B'},
        {u'\x01C5', u'\x01C6'}, {u'a', u'a'},           {u'\x0410', u'\x0430'},
    };
    for (auto [in, out] : lower)
        EXPECT_EQ(int(CT::MakeLower(in)), int(out)) << std::hex << int(in);
}

TEST(UnicodeCharTypes, StringCaseMappingLeavesOtherCopiesAlone) {
    StringW word(u"stra\u00DFe \u00FFes \u0131 \u03C3\u03C2 \u05D0 7");
    // MakeUpper changes its argument in place. This copy must keep the old text even if the two
    // strings share a buffer until one of them is written.
    const StringW copy = word;
    CUnicodeCharTypes::MakeUpper(word);
    // U+00DF stays as it is because the mapping is one unit to one unit, so the string never
    // changes its length.
    EXPECT_EQ(std::u16string(word), u"STRA\u00DFE \u0178ES I \u03A3\u03A3 \u05D0 7");
    EXPECT_EQ(std::u16string(copy), u"stra\u00DFe \u00FFes \u0131 \u03C3\u03C2 \u05D0 7");

    CUnicodeCharTypes::MakeLower(word);
    EXPECT_EQ(std::u16string(word), u"stra\u00DFe \u00FFes i \u03C3\u03C3 \u05D0 7");

    // Zero units inside the string are mapped like any other.
    StringW withZero(u"a\0b", 3);
    CUnicodeCharTypes::MakeUpper(withZero);
    EXPECT_EQ(withZero.GetLength(), 3);
    EXPECT_EQ(withZero.GetAt(2), u'B');

    StringW empty;
    CUnicodeCharTypes::MakeUpper(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(UnicodeCharTypes, RangeEndsAndUnlistedScripts) {
    // The large ranges have records only for their first and last unit. The surrogates form
    // several ranges, and the general type changes from 9 to 8 between U+DB7F and U+DB80, then
    // back to 9 at U+DC00.
    const std::pair<unsigned, int> ends[] = {
        {0xD800, 9}, {0xDB7F, 9}, {0xDB80, 8},  {0xDBFF, 8},  {0xDC00, 9},  {0xDFFF, 9},
        {0xE000, 9}, {0xF8FF, 9}, {0x4E00, 14}, {0x9FA5, 14}, {0xAC00, 14}, {0xD7A3, 14},
    };
    for (auto [unit, general] : ends)
        EXPECT_EQ(Record(unit).m_generalType, general) << std::hex << unit;

    // Inside the ranges, scripts added after 2.1, U+FFFC and non-characters: no data.
    for (unsigned c :
         {0x4E01u, 0x9FA4u, 0xAC01u, 0xD801u, 0xDB81u, 0xDC01u, 0xE001u, 0xF8FEu, 0x0710u,
          0x0780u, 0x0D85u, 0x1000u, 0x1200u, 0x13A0u, 0x1401u, 0x1680u, 0x16A0u, 0x1780u,
          0x1820u, 0x2800u, 0x2E80u, 0x3400u, 0xA000u, 0xFFFCu, 0xFFFEu, 0xFFFFu})
        EXPECT_FALSE(HasData(c)) << std::hex << c;
}

TEST(UnicodeCharTypes, SystemCharacters) {
    // These 96 units count as letters that run from right to left, with the same types as U+05D0.
    for (unsigned c : Units("E301-E360")) {
        EXPECT_EQ(Record(c).m_generalType, 14);
        EXPECT_EQ(Record(c).m_biDirectionalType, 1);
    }
    // The script control codes: other neutrals; every other unit of U+F000-U+F3FF (the
    // external marker event U+F312 among them) has no class at all.
    const std::set<unsigned> controls =
        Units("F000-F012, F100-F106, F200-F201, F300-F309, F320-F323");
    // Walks all four pages, so a record outside the listed ranges is found too. The list holds 19
    // + 7 + 2 + 10 + 4 = 42 units.
    for (unsigned c = 0xF000; c <= 0xF3FF; ++c) {
        const bool listed = controls.count(c) > 0;
        // U+F100 is the one control code with general type 5; the others have 7.
        EXPECT_EQ(Record(c).m_generalType, !listed ? -1 : c == 0xF100 ? 5 : 7) << std::hex << c;
        EXPECT_EQ(Record(c).m_biDirectionalType, listed ? 10 : -1) << std::hex << c;
        EXPECT_EQ(CUnicodeCharTypes::GetBiDirectionalType(static_cast<WCHAR>(c)), listed ? 10 : -1)
            << std::hex << c;
    }
    // The neighbours on either side of the range E301-E360 show that it was not filled too far.
    for (unsigned c : {0xE300u, 0xE361u})
        EXPECT_FALSE(HasData(c)) << std::hex << c;
}

TEST(UnicodeCharTypes, PagesShareOneNoDataPage) {
    // Units serves here for page numbers: "4E" is the page of U+4E00 to U+4EFF, which has its own
    // storage for the sake of U+4E00 alone.
    const std::set<unsigned> ownPages =
        Units("00-06, 09-11, 1E, 1F, 20-27, 30-33, 4E, 9F, AC, D7, D8, DB, DC, DF, E0, E3, "
              "F0-F3, F8-FF");
    // Checks the list itself first, so that a slip in it is not taken for an error in the table.
    ASSERT_EQ(ownPages.size(), 52u);
    for (unsigned page = 0; page < 256; ++page) {
        ASSERT_NE(CT::m_tbl[page], nullptr);
        // Compares addresses and not contents, so a separate page filled with no-data records
        // fails as well. With 52 pages of their own, the other 204 must all be the shared one.
        EXPECT_EQ(CT::m_tbl[page] == CT::m_tblUnknown, !ownPages.count(page)) << page;
    }
    // Data entered in this page by mistake would appear on all 204 pages that share it.
    for (const __charEntry& e : CT::m_tblUnknown) {
        EXPECT_EQ(e.m_generalType, -1);
        EXPECT_EQ(e.m_biDirectionalType, -1);
        EXPECT_EQ(e.m_digitValue, -2);
        EXPECT_EQ(e.m_numericValue, -2);
        EXPECT_EQ(e.m_mirrored, 0);
        EXPECT_EQ(e.m_upperCase, kNone);
        EXPECT_EQ(e.m_lowerCase, kNone);
        EXPECT_EQ(e.m_titleCase, kNone);
    }
}

TEST(UnicodeCharTypes, BidirectionalClassesHoldExactlyTheirMembers) {
    // Classes 0 and 10 are too large to be listed here, and 8 has no members and is checked
    // separately below. The gap at U+2007 in class 9 is intended: that unit is in class 3.
    const std::pair<int, std::string> classes[] = {
        {1, "0591-05A1, 05A3-05B9, 05BB-05C4, 05D0-05EA, 05F0-05F4, 060C, 0613-0614, 061B, "
            "061F, 0621-063A, 0640-0652, 066D, 0670-06B7, 06BA-06BE, 06C0-06CE, 06D0-06ED, "
            "200F, E301-E360, FB1E-FB36, FB38-FB3C, FB3E, FB40-FB41, FB43-FB44, FB46-FBB1, "
            "FBD3-FD3D, FD50-FD8F, FD92-FDC7, FDF0-FDFB, FE70-FE72, FE74, FE76-FEFC"},
        {2, "0030-0039, 00B2-00B3, 00B9, 06F0-06F9, 2070, 2074-2079, 2080-2089, FF10-FF19"},
        {3, "002E, 002F, 2007"},
        {4, "0023-0025, 002B, 002D, 00A2-00A5, 00B0, 00B1, 066A, 2030-2034, 207A, 207B, 208A, "
            "208B, 20A0-20AC, 2212, 2213"},
        {5, "0660-0669, 066B, 066C"},
        {6, "002C, 003A"},
        {7, "2028, 2029"},
        {9, "0020, 00A0, 09FF, 2000-2006, 2008-200B, 3000"},
    };
    for (const auto& [type, list] : classes) {
        // Collecting the units from the table and comparing whole sets finds both a missing member
        // and one too many.
        std::set<unsigned> found;
        for (unsigned c = 0; c < 0x10000; ++c)
            if (Record(c).m_biDirectionalType == type)
                found.insert(c);
        EXPECT_EQ(found, Units(list)) << "type " << type;
    }
    for (unsigned c = 0; c < 0x10000; ++c)
        EXPECT_NE(Record(c).m_biDirectionalType, 8) << std::hex << c;
    // Controls, including tab, line feed and the embedding controls, are neutral.
    for (unsigned c : Units("0000-001F, 007F-009F, 202A-202E, FEFF"))
        EXPECT_EQ(Record(c).m_biDirectionalType, 10) << std::hex << c;
}

TEST(UnicodeCharTypes, MirroredCharacters) {
    const std::set<unsigned> listed =
        Units("0028-0029, 003C, 003E, 005B, 005D, 007B, 007D, 2045-2046, 207D-207E, "
              "208D-208E, 2201-2204, 2208-220D, 2211, 2215-2216, 221A-221D, 221F-2222, 2224, "
              "2226, 222B-2233, 2239, 223B-224C, 2252-2255, 225F-2260, 2262, 2264-226B, "
              "226E-228C, 228F-2292, 2298, 22A2-22A3, 22A6-22B8, 22BE-22BF, 22C9-22CD, "
              "22D0-22D1, 22D6-22ED, 22F0-22F1, 2308-230B, 2320-2321, 2329-232A, 3008-3011, "
              "3014-301B");
    // A set drops duplicates, so this count confirms 198 different units in the list before the
    // table is measured against it.
    EXPECT_EQ(listed.size(), 198u);
    std::set<unsigned> found;
    for (unsigned c = 0; c < 0x10000; ++c)
        if (Record(c).m_mirrored)
            found.insert(c);
    // Reports a mirrored flag that is missing as well as one set on a unit outside the list.
    EXPECT_EQ(found, listed);
}

TEST(UnicodeCharTypes, CountOfCharactersWithData) {
    // Every code point that Unicode 2.1 assigned (ranges only at their ends, without
    // U+FFFC), the 138 characters of our own and the three extra bidi members U+0613,
    // U+0614 and U+09FF. The older table is said to have held 6740; no 2.1 data at hand
    // gives that figure, and the full 2.1 repertoire is kept rather than guessing which
    // 290 characters it lacked.
    int withData = 0;
    // The 138 characters of our own are the 96 units from U+E301 and the 42 control codes from
    // U+F000 that SystemCharacters checks.
    for (unsigned c = 0; c < 0x10000; ++c)
        withData += HasData(c);
    // The total also guards units that no list above names, such as most letters. It cannot say
    // which record changed, and one lost together with one gained cancel out, so adjust it only
    // along with a known change to the table.
    EXPECT_EQ(withData, 7030);
}

} // namespace
