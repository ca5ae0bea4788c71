/*
 * Formats text through the Windows-style printf functions and compares it with literal expected
 * strings. Small variadic helpers bridge the gap to the functions under test: F and W hand a
 * va_list to the narrow and wide formatters, Length asks for the size alone, and Counted picks the
 * bounded form by character type. The tests share the process locale and the ANSI code page; the
 * two that change one of these put a known value back. Expectations such as byte 0x80 for the euro
 * sign need code page 1252.
 */
#include "platform/HostSettings.h"
#include "platform/Printf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/CodePage.h"

namespace {

std::string F(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatVA(format, args);
    va_end(args);
    return text;
}

std::u16string W(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatVW(format, args);
    va_end(args);
    return text;
}

int Length(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vscprintf(format, args);
    va_end(args);
    return n;
}

// Typed null pointers, so that what goes through the variadic call is a pointer of the kind that
// %s or %S reads.
const char* const kNullA = nullptr;
const WCHAR* const kNullW = nullptr;

TEST(PrintfTest, TextWidthsFollowTheWindowsRules) {
    EXPECT_EQ("a|b|c|d|e", F("%s|%S|%hs|%ls|%ws", "a", u"b", "c", u"d", u"e"));
    EXPECT_EQ("xyzwv", F("%c%C%hc%lc%wc", 'x', u'y', 'z', u'w', u'v'));
    EXPECT_EQ(u"a|b|c|d|e", W(u"%s|%S|%hs|%ls|%ws", u"a", "b", "c", u"d", u"e"));
    EXPECT_EQ(u"xyzwv", W(u"%c%C%hc%lc%wc", u'x', 'y', 'z', u'w', u'v'));
    // The other width goes through the ANSI code page.
    EXPECT_EQ("\x80|?", F("%S|%S", u"\u20AC", u"\u4E00"));
    // A plain char may be signed, so '\xE9' can arrive as a negative int; the conversion has to
    // use its low byte to reach U+00E9.
    EXPECT_EQ(u"\u20AC\u00E9", W(u"%S%C", "\x80", '\xE9'));
    EXPECT_EQ(u"\u00E9%d\u00E9", W(u"\u00E9%%d\u00E9"));
    // The length 3 is spelled out because a string built from the bare literal would end at the
    // NUL, which %c with 0 must really write.
    EXPECT_EQ(std::string("a\0b", 3), F("a%cb", 0));
}

TEST(PrintfTest, NullTexts) {
    EXPECT_EQ("(null)|(null)|(nu", F("%s|%S|%.3s", kNullA, kNullW, kNullA));
    EXPECT_EQ(u"(null)|(null)", W(u"%s|%S", kNullW, kNullA));
    EXPECT_EQ("  (null)", F("%8s", kNullA));
}

TEST(PrintfTest, LongTextsComeOutWhole) {
    std::string big(10000, 'x');
    std::u16string bigW(10000, u'y');
    EXPECT_EQ("<" + big + ">", F("<%s>", big.c_str()));
    EXPECT_EQ(std::string(10000, 'y'), F("%S", bigW.c_str()));
    EXPECT_EQ(u"<" + bigW + u">", W(u"<%s>", bigW.c_str()));
    EXPECT_EQ(10002, Length("<%s>", big.c_str()));
}

TEST(PrintfTest, IntegerSizesAreThoseOf32BitWindows) {
    // A long is 32 bits here whatever the host's own long is: -1 under %lx gives eight f digits,
    // not sixteen.
    EXPECT_EQ("-5 4294967295 ffffffff", F("%ld %lu %lx", -5, 0xFFFFFFFFu, -1));
    EXPECT_EQ("4294967295", F("%u", -1));
    EXPECT_EQ("-9223372036854775808 18446744073709551615",
              F("%I64d %I64u", std::numeric_limits<int64_t>::min(), UINT64_MAX));
    EXPECT_EQ("-1 123456789012", F("%I32d %lld", -1, 123456789012LL));
    EXPECT_EQ("-1 1099511627776 -2", F("%Id %zu %td", static_cast<intptr_t>(-1),
                                       static_cast<size_t>(1) << 40, static_cast<ptrdiff_t>(-2)));
    // The h and hh sizes keep the low 16 or 8 bits: 70000 - 65536 = 4464, 300 - 256 = 44, and 255
    // read as a signed byte is -1.
    EXPECT_EQ("4464 44 -1", F("%hd %hhu %hhd", 70000, 300, 255));
    EXPECT_EQ(u"-7 123456789012", W(u"%d %I64d", -7, 123456789012LL));
}

TEST(PrintfTest, FlagsWidthAndPrecision) {
    // Each text is formatted while the array is built. A negative * width aligns left and a
    // negative * precision counts as none. The 0x prefix counts towards the width, so %#08x leaves
    // six digits. An unknown %y is copied as it stands and takes no argument, so the 3 still
    // reaches %d.
    struct {
        std::string got;
        const char* expected;
    } const cases[] = {
        {F("%5.2f", 3.14159), " 3.14"},
        {F("%08X", 0xBEEFu), "0000BEEF"},
        {F("%-6d|", 42), "42    |"},
        {F("%+d % d %+u", 5, 5, 5u), "+5  5 5"},
        {F("%#x %#o %#X %#o", 255, 8, 0, 0), "0xff 010 0 0"},
        {F("%#08x", 255), "0x0000ff"},
        {F("%08d|%-08d|", -3, -3), "-0000003|-3      |"},
        {F("%.0d|%.3d|%08.3d", 0, 7, 7), "|007|     007"},
        {F("%*d|%-*d|%*d|", 4, 1, 3, 2, -3, 3), "   1|2  |3  |"},
        {F("%.*s|%.*s", 2, "abc", -1, "abc"), "ab|abc"},
        {F("%5c|%-3s|", 'x', "a"), "    x|a  |"},
        {F("100%%"), "100%"},
        {F("%y|%d", 3), "%y|3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.got);
}

TEST(PrintfTest, FloatingPointAsTheOldRunTime) {
    // Exponents have at least three digits. Zero padding goes between sign and digits: -1.500e+000
    // has eleven characters, so width 12 adds one zero. Infinity is padded with blanks even under
    // the 0 flag.
    struct {
        std::string got;
        const char* expected;
    } const cases[] = {
        {F("%e", 10.0), "1.000000e+001"},
        {F("%E", 1e-5), "1.000000E-005"},
        {F("%e", 1e100), "1.000000e+100"},
        {F("%.2e", 0.0), "0.00e+000"},
        {F("%012.3e", -1.5), "-01.500e+000"},
        {F("%g|%g|%G", 1e10, 0.0001, 1e-10), "1e+010|0.0001|1E-010"},
        {F("%#g|%g", 1.5, 100000.0), "1.50000|100000"},
        {F("%f|%.1f|%#.0f", 1.5, 0.26, 3.0), "1.500000|0.3|3."},
        {F("%010.2f|%+.1f", -3.14159, 2.0), "-000003.14|+2.0"},
        {F("%Lf", 1.25L), "1.250000"},
        {F("%a|%.1A", 1.0, -2.0), "0x1.0000000000000p+0|-0X1.0P+1"},
        {F("%012.3a", 1.0), "0x001.000p+0"},
        {F("%f|%08f|%E", INFINITY, -INFINITY, NAN), "inf|    -inf|NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.got);
    EXPECT_EQ(u"1.000000e+001", W(u"%e", 10.0));
}

TEST(PrintfTest, FloatingPointIgnoresTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((found = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::string text = F("%.2f %e", 1.5, 1.5);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ("1.50 1.500000e+000", text);
}

TEST(PrintfTest, PointersAreUpperCaseHexAtFullWidth) {
    auto p = reinterpret_cast<void*>(static_cast<uintptr_t>(0x12AB));
    EXPECT_EQ("00000000000012AB", F("%p", p));
    EXPECT_EQ("0000000000000000|", F("%p|", nullptr));
    EXPECT_EQ(u"  00000000000012AB", W(u"%18p", p));
}

TEST(PrintfTest, PercentNStoresNothing) {
    // A value other than 2, the number of characters before %n, so that a store would show.
    int n = 7;
    EXPECT_EQ("abcd", F("ab%ncd", &n));
    EXPECT_EQ(7, n);
}

TEST(PrintfTest, PrecisionNeverSplitsACharacterOfTheOtherWidth) {
    EXPECT_EQ("ab", F("%.3S", u"ab\U0001F600"));
    ASSERT_TRUE(SetAnsiCodePage(932));
    EXPECT_EQ("\x93\xFA\x96\x7B", F("%S", u"日本"));
    EXPECT_EQ("\x93\xFA", F("%C", u'日'));
    // Precision counts bytes of the narrow source. Each of these characters takes two bytes in
    // code page 932, so 1 yields nothing, 3 yields one character and 4 yields both.
    EXPECT_EQ(u"", W(u"%.1S", "\x93\xFA\x96\x7B"));
    EXPECT_EQ(u"日", W(u"%.3S", "\x93\xFA\x96\x7B"));
    EXPECT_EQ(u"日本", W(u"%.4S", "\x93\xFA\x96\x7B"));
    SetAnsiCodePage(1252);
}

template <class Unit, class... Args>
int Counted(Unit* buffer, size_t count, const Unit* format, Args... args) {
    if constexpr (std::is_same_v<Unit, char>)
        return _snprintf(buffer, count, format, args...);
    else
        return _snwprintf(buffer, count, format, args...);
}

TEST(PrintfTest, CountedFormsAsWindows) {
    char buffer[8];
    // The filler shows how far a call wrote: a # that survives in the fifth place means that
    // nothing, not even a terminator, went past the count of 4.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(3, Counted(buffer, 4, "%s", "abc"));
    EXPECT_STREQ("abc", buffer);
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(4, Counted(buffer, 4, "%s", "abcd")); // fits without its terminator
    EXPECT_EQ("abcd#", std::string(buffer, 5));
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Six digits do not fit in four places: the result is -1, yet the first four digits are
    // stored, without a terminator.
    EXPECT_EQ(-1, Counted(buffer, 4, "%d", 123456));
    EXPECT_EQ("1234#", std::string(buffer, 5));
    // A null buffer with count 0 measures the text; with any other count, as in the next call, it
    // is an error. The type is named because nullptr cannot tell the template its character type.
    EXPECT_EQ(5, Counted<char>(nullptr, 0, "%d", 12345));
    EXPECT_EQ(-1, Counted<char>(nullptr, 4, "%d", 1));

    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(-1, Counted(wide, 3, u"%S", "abcd"));
    EXPECT_EQ(u"abc#", std::u16string(wide, 4));
    EXPECT_EQ(2, Counted(wide, 8, u"%d", 42));
    EXPECT_EQ(u"42", std::u16string(wide));
}

} // namespace
