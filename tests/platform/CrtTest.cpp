/*
 * Pins down the text functions of the platform layer, in 8-bit and 16-bit form, by comparing their
 * results with fixed expected values. The fixture tests run with the process locale changed, so a
 * function that takes its rules from the Linux locale gives itself away. The other tests go
 * through tables or loops over characters, numbers and buffer positions. The locale, the ANSI code
 * page and errno are shared state: tests that change the first two put them back, and errno is
 * cleared before a check relies on it.
 */
#include "platform/HostSettings.h"
#include "platform/Crt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

// Runs a test under a Linux locale whose own rules differ from "C" (Turkish dotted and
// dotless i), or the UTF-8 "C" locale where that is all the system has.
class CrtLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null name setlocale only queries. The result is copied because later setlocale
        // calls may overwrite the string it points to.
        m_saved = std::setlocale(LC_ALL, nullptr);
        // The first name the system accepts wins; the two spellings cover systems that list the
        // same locale differently. If none is accepted, the tests still run, under the locale
        // already set.
        for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "C.UTF-8", "C.utf8"})
            if (std::setlocale(LC_ALL, name))
                return;
    }
    // The locale belongs to the whole process, so leaving it changed would carry Turkish rules
    // into later tests.
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST_F(CrtLocaleTest, EightBitFormsFollowTheCLocale) {
    EXPECT_EQ(0, _stricmp("title", "TITLE"));
    // The telling case: under Turkish rules the capital of 'i' is U+0130, not 'I', so a comparison
    // using the Linux locale could fail here.
    EXPECT_EQ(0, _stricmp("i", "I"));
    EXPECT_LT(_stricmp("_", "A"), 0); // folded to lower case: '_' < 'a'
    EXPECT_GT(_stricmp("b", "A"), 0);
    EXPECT_NE(0, _stricmp("\xC9", "\xE9")); // no folding above ASCII
    EXPECT_GT(_stricmp("\xE9", "z"), 0);    // unsigned bytes
    EXPECT_EQ(0, _strnicmp("abcX", "ABCy", 3));
    EXPECT_EQ(0, _stricoll("ABC", "abc"));
    // Unlike _stricoll, this keeps case apart and orders by byte value: 'a' is 0x61 and 'B' is
    // 0x42.
    EXPECT_GT(strcoll_c("a", "B"), 0);
    EXPECT_GT(strcoll_c("\xE9", "f"), 0);
    EXPECT_EQ(INT_MAX, _stricmp(nullptr, "a"));

    // Where char is signed, '\xE9' is a negative number, so these calls also cover arguments below
    // zero.
    EXPECT_FALSE(isalpha('\xE9'));
    EXPECT_FALSE(isspace('\xA0'));
    EXPECT_FALSE(isprint('\xE9'));
    EXPECT_TRUE(ispunct('_'));
    EXPECT_TRUE(isspace('\v'));
    EXPECT_EQ('I', toupper('i'));
    EXPECT_EQ('\xE9', toupper('\xE9'));

    // The three calls change this one array in place, so each expected text starts from the result
    // before it.
    char text[] = "i\xE9_Zz";
    EXPECT_STREQ("I\xE9_ZZ", _strupr(text));
    EXPECT_STREQ("i\xE9_zz", _strlwr(text));
    EXPECT_STREQ("zz_\xE9i", _strrev(text));
}

TEST_F(CrtLocaleTest, WideFormsFollowUnicode) {
    EXPECT_EQ(0, _wcsicmp(u"\u00C9COLE", u"\u00E9cole"));
    EXPECT_EQ(0, _wcsicmp(u"i", u"I"));
    EXPECT_EQ(0, _wcsicmp(u"\u212A", u"k")); // KELVIN SIGN folds to 'k'
    // Folding goes unit by unit: sharp s never becomes "ss", so the texts differ.
    EXPECT_NE(0, _wcsicmp(u"Stra\u00DFe", u"STRASSE"));
    EXPECT_LT(_wcsicmp(u"_", u"A"), 0);
    // The count of 2 stops the comparison before the differing x and y.
    EXPECT_EQ(0, _wcsnicmp(u"\u0391\u03B2x", u"\u03B1\u0392y", 2));
    EXPECT_EQ(0, _wcsicoll(u"ABC", u"abc"));
    EXPECT_GT(wcscoll(u"a", u"B"), 0); // by unit value
    EXPECT_GT(wcscoll(u"\u00E9", u"f"), 0);
    EXPECT_EQ(INT_MAX, _wcsicmp(u"a", nullptr));

    // Case changes do not round-trip: dotless i becomes 'I' and then 'i', while U+0130 has no
    // other capital and lowers straight to 'i'.
    WCHAR text[] = u"\u00E9t\u00E9 \u0131\u0130";
    EXPECT_EQ(std::u16string(u"\u00C9T\u00C9 I\u0130"), _wcsupr(text));
    EXPECT_EQ(std::u16string(u"\u00E9t\u00E9 ii"), _wcslwr(text));
    EXPECT_EQ(std::u16string(u"ii \u00E9t\u00E9"), _wcsrev(text));
    EXPECT_EQ(u'\u00DF', towupper(u'\u00DF')); // no one-unit capital
}

TEST(CrtTest, WideClassesOverAsciiMatchTheEightBitForms) {
    for (int c = 0; c < 0x80; ++c) {
        auto w = static_cast<WCHAR>(c);
        auto a = static_cast<char>(c);
        // Compares the returned values themselves, not just whether they are nonzero, so both
        // forms must return the same number for a match.
        EXPECT_EQ(isspace(a), iswspace(w)) << c;
        EXPECT_EQ(isalpha(a), iswalpha(w)) << c;
        EXPECT_EQ(isdigit(a), iswdigit(w)) << c;
        EXPECT_EQ(isxdigit(a), iswxdigit(w)) << c;
        EXPECT_EQ(isalnum(a), iswalnum(w)) << c;
        EXPECT_EQ(ispunct(a), iswpunct(w)) << c;
        EXPECT_EQ(iscntrl(a), iswcntrl(w)) << c;
        EXPECT_EQ(isupper(a), iswupper(w)) << c;
        EXPECT_EQ(islower(a), iswlower(w)) << c;
        EXPECT_EQ(isprint(a), iswprint(w)) << c;
        // Going through unsigned char keeps a result above 0x7F from being sign-extended when
        // widened to WCHAR.
        EXPECT_EQ(static_cast<WCHAR>(static_cast<unsigned char>(toupper(a))), towupper(w)) << c;
        EXPECT_EQ(static_cast<WCHAR>(static_cast<unsigned char>(tolower(a))), towlower(w)) << c;
    }
}

TEST(CrtTest, WideClassesBeyondAscii) {
    enum {
        Space = 1,
        Alpha = 2,
        Digit = 4,
        Punct = 8,
        Cntrl = 16,
        Upper = 32,
        Lower = 64,
        Print = 128,
        Graph = 256,
        XDigit = 512
    };
    // Each row gives the exact set of classes, so a class wrongly reported fails just as a missing
    // one does.
    struct {
        char16_t c;
        int classes;
    } const cases[] = {
        {u'\u00E9', Alpha | Lower | Print | Graph},
        {u'\u00C9', Alpha | Upper | Print | Graph},
        {u'\u00AA', Alpha | Lower | Print | Graph},  // feminine ordinal
        {u'\u00A0', Space | Print},                  // no-break space
        {u'\u3000', Space | Print},                  // ideographic space
        {u'\u0085', Space | Cntrl},                  // next line
        {u'\u2028', Space | Cntrl},                  // line separator
        {u'\u200E', Cntrl},                          // left-to-right mark
        {u'\u0660', Digit | XDigit | Print | Graph}, // Arabic-Indic zero
        {u'\uFF21', Alpha | Upper | XDigit | Print | Graph},
        {u'\u00BF', Punct | Print | Graph}, // inverted question mark
        {u'\u20AC', Punct | Print | Graph}, // euro sign
        {u'\u00B2', Print | Graph},         // superscript two: no digit
        {u'\u0301', Print | Graph},         // combining acute
        {u'\u093F', Alpha | Print | Graph}, // Devanagari vowel sign i
        {u'\u4E00', Alpha | Print | Graph},
        {u'\xD800', 0},             // surrogate alone
        {u'\uE000', Print | Graph}, // private use
    };
    for (const auto& t : cases) {
        int got = (iswspace(t.c) ? Space : 0) | (iswalpha(t.c) ? Alpha : 0) |
                  (iswdigit(t.c) ? Digit : 0) | (iswpunct(t.c) ? Punct : 0) |
                  (iswcntrl(t.c) ? Cntrl : 0) | (iswupper(t.c) ? Upper : 0) |
                  (iswlower(t.c) ? Lower : 0) | (iswprint(t.c) ? Print : 0) |
                  (iswgraph(t.c) ? Graph : 0) | (iswxdigit(t.c) ? XDigit : 0);
        EXPECT_EQ(t.classes, got) << std::hex << static_cast<int>(t.c);
        // Alphanumeric has no bit of its own: it must hold exactly when the row has Alpha or
        // Digit.
        EXPECT_EQ(iswalnum(t.c) != 0, (t.classes & (Alpha | Digit)) != 0);
    }
    EXPECT_EQ(u'\u00C9', towupper(u'\u00E9'));
    EXPECT_EQ(u'i', towlower(u'\u0130'));
    EXPECT_EQ(u'I', towupper(u'\u0131'));
    EXPECT_EQ(u'\u03A3', towupper(u'\u03C2')); // final sigma
    EXPECT_EQ(u'\xD800', towupper(u'\xD800'));
}

TEST(CrtTest, WideNumbers) {
    // The end field counts the units consumed: "  -123abc" gives 2 spaces, a sign and 3 digits, so
    // 6. Where no digits follow, as in "-", it stays 0, and "0x" yields just its zero, so 1. A
    // value out of range is clamped, yet all its digits are consumed.
    struct {
        const char16_t* text;
        int base;
        LONG value;
        size_t end;
        bool range;
    } const cases[] = {
        {u"  -123abc", 10, -123, 6, false},
        {u"\u3000+42", 10, 42, 4, false},
        {u"0x1F", 0, 31, 4, false},
        {u"0x1F", 16, 31, 4, false},
        {u"017", 0, 15, 3, false},
        {u"zZ", 36, 36 * 35 + 35, 2, false},
        {u"0x", 16, 0, 1, false},
        {u"", 10, 0, 0, false},
        {u"-", 10, 0, 0, false},
        {u"\u0663", 10, 0, 0, false}, // only ASCII digits count
        {u"2147483647", 10, INT32_MAX, 10, false},
        {u"2147483648", 10, INT32_MAX, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false},
        {u"-99999999999999999999", 10, INT32_MIN, 21, true},
    };
    for (const auto& t : cases) {
        WCHAR* end = nullptr;
        // A successful conversion need not clear errno, so an ERANGE from an earlier row would
        // otherwise show up in this one.
        errno = 0;
        EXPECT_EQ(t.value, wcstol(t.text, &end, t.base)) << t.base;
        EXPECT_EQ(t.end, static_cast<size_t>(end - t.text));
        EXPECT_EQ(t.range, errno == ERANGE);
    }
    WCHAR* end = nullptr;
    // The minus sign negates in unsigned 32-bit arithmetic, so -1 wraps to the largest value. The
    // overflow below returns the same number, and errno is what marks it.
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"-1", &end, 10));
    errno = 0;
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"4294967296", &end, 10));
    EXPECT_EQ(ERANGE, errno);
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"ffffffff", &end, 16));
    EXPECT_EQ(42, _wtoi(u" 42x"));
    EXPECT_EQ(0, _wtoi(nullptr));
}

TEST(CrtTest, WideTexts) {
    const WCHAR* s = u"abcabc";
    EXPECT_EQ(6u, wcslen(s));
    EXPECT_EQ(s + 1, wcschr(s, u'b'));
    EXPECT_EQ(s + 6, wcschr(s, u'\0'));
    EXPECT_EQ(s + 4, wcsrchr(s, u'b'));
    EXPECT_EQ(nullptr, wcschr(s, u'x'));
    EXPECT_EQ(s + 2, wcsstr(s, u"ca"));
    EXPECT_EQ(s, wcsstr(s, u""));
    EXPECT_EQ(nullptr, wcsstr(s, u"cb"));
    EXPECT_EQ(s + 2, wcspbrk(s, u"xc"));
    EXPECT_EQ(2u, wcsspn(s, u"ba"));
    EXPECT_EQ(2u, wcscspn(s, u"c"));
    EXPECT_LT(wcscmp(u"a", u"\u00E9"), 0);
    EXPECT_EQ(0, wcsncmp(u"abX", u"abY", 2));
    WCHAR buffer[8];
    wcsncpy(buffer, u"ab", 5);
    // Explicit lengths are needed to compare the zero padding: 2 letters and 3 zeros make up the
    // count of 5.
    EXPECT_EQ(std::u16string(u"ab\0\0\0", 5), std::u16string(buffer, 5));
    wcscat(wcscpy(buffer, u"ab"), u"cd");
    EXPECT_EQ(std::u16string(u"abcd"), buffer);
}

TEST(CrtTest, MultiByteCompareLeavesTrailBytesAlone) {
    // In 1252 it is _stricmp.
    EXPECT_EQ(0, _mbsicmp(reinterpret_cast<const unsigned char*>("AbC"),
                          reinterpret_cast<const unsigned char*>("aBc")));
    ASSERT_TRUE(SetAnsiCodePage(932));
    auto mb = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    EXPECT_EQ(0, _mbsicmp(mb("AbC\x83\x41"), mb("aBc\x83\x41")));
    // 0x83 0x41 and 0x83 0x61 are different characters although 0x41/0x61 look like A/a.
    EXPECT_NE(0, _mbsicmp(mb("\x83\x41"), mb("\x83\x61")));
    // The plain form folds every ASCII letter byte, even in code page 932, so it takes these two
    // characters for equal.
    EXPECT_EQ(0, _stricmp("\x83\x41", "\x83\x61"));
    // A double-byte character sorts after every single byte.
    EXPECT_GT(_mbsicmp(mb("\x81\x40"), mb("\xA1")), 0);
    // The code page outlives the test, and the first check above counts on 1252.
    SetAnsiCodePage(1252);
}

} // namespace

TEST(CrtTest, WideLengthAtEveryAlignmentAndLength) {
    // The scan reads whole aligned blocks: the terminator may sit anywhere in one.
    std::vector<WCHAR> buffer(80, u'x');
    // Nine starts of two bytes each shift the text by 0 to 16 bytes. The highest index written is
    // 8 + 39 = 47, well inside the 80 units.
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            // Refilling removes the previous terminator, which would otherwise end the next,
            // longer text too early.
            std::fill(buffer.begin(), buffer.end(), u'x');
            buffer[start + length] = 0;
            ASSERT_EQ(wcslen(buffer.data() + start), length) << start << " " << length;
        }
    }
}
