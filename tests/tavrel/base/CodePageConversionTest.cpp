/*
 * Checks conversion between byte strings and UTF-16 for platform code pages and for two built-in
 * pseudo code pages, ISCII and UTF-8, along with the lookups of code page numbers and names. Most
 * tests convert in one direction, compare exact bytes or units, and often convert back. UTF-8 is
 * reached both through its own functions and through its pseudo code page, and the two routes must
 * agree. A length of -1 means the input ends at its terminator; otherwise the length is a count of
 * bytes or units.
 */
#include "tavrel/CodePageConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/HostSettings.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace {

// Builds the string from the stored length, not up to the first zero, so embedded zeros and
// surplus characters show up in a comparison.
std::string Bytes(const StringA& s) {
    return std::string(static_cast<const char*>(s), s.GetLength());
}

std::u16string Units(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), s.GetLength());
}

TEST(CodePageConversion, PseudoCodePages) {
    EXPECT_EQ(cconvGetCPCount(), 2);
    EXPECT_EQ(cconvGetCodePage(0), 0x10001);
    EXPECT_EQ(cconvGetCodePage(1), 0x10002);
    EXPECT_STREQ(cconvGetCPName(0), "ISCII-89 (Indian Scripts)");
    EXPECT_STREQ(cconvGetCPName(1), "UTF-8 (UCS Translation Format - 8)");
    // Valid indexes are 0 and 1; an index outside them gives 0 or an empty name instead of
    // failing.
    EXPECT_EQ(cconvGetCodePage(2), 0);
    EXPECT_STREQ(cconvGetCPName(-1), "");
}

TEST(CodePageConversion, Windows1252BothWays) {
    StringW wide;
    // 0x81 and 0x8D have no character in this code page and become the control units of the same
    // value, which is what lets such bytes survive a round trip.
    AnsiToUnicode(1252, wide, "A\x80\x81\x8D\x9F\xE9", -1);
    EXPECT_EQ(Units(wide), u"A\u20AC\u0081\u008D\u0178\u00E9");

    StringA narrow;
    UnicodeToAnsi(1252, narrow, u"A\u20AC\u0081\u0090\u0178\u00E9", -1);
    EXPECT_EQ(Bytes(narrow), "A\x80\x81\x90\x9F\xE9");

    // A character the code page lacks becomes its default character.
    UnicodeToAnsi(1252, narrow, u"\u0416x", -1);
    EXPECT_EQ(Bytes(narrow), "?x");
}

TEST(CodePageConversion, ShiftJisLengths) {
    StringW wide;
    // The literal is split because a hex escape takes in every hex digit that follows, so "\xA0A"
    // would be read as a single escape.
    AnsiToUnicode(932, wide,
                  "\x82\xA0"
                  "A\x93\xFA",
                  -1);
    EXPECT_EQ(Units(wide), u"\u3042A\u65E5");

    StringA narrow;
    UnicodeToAnsi(932, narrow, u"\u3042A\u65E5", -1);
    // Three units become five bytes: two for each Japanese character and one for the "A".
    EXPECT_EQ(narrow.GetLength(), 5);
    EXPECT_EQ(Bytes(narrow), "\x82\xA0"
                             "A\x93\xFA");

    // An explicit length counts units or bytes, not characters.
    AnsiToUnicode(932, wide,
                  "\x82\xA0"
                  "A\x93\xFA",
                  3);
    // Three bytes cover the two-byte kana and the "A", so the kanji behind them is left out.
    EXPECT_EQ(Units(wide), u"\u3042A");
}

TEST(CodePageConversion, OtherPlatformCodePages) {
    // The code page of the Macintosh character set, a DOS page whose controls stay
    // themselves, and KOI8-R.
    const struct {
        int codePage;
        const char* bytes;
        std::u16string units;
    } cases[] = {
        {10000, "a\x80\xA5", u"a\u00C4\u2022"},
        {866, "\x1A\x1C\x7F\x80", u"\u001A\u001C\u007F\u0410"},
        {20866, "\xC1\xE1", u"\u0430\u0410"},
    };
    for (const auto& c : cases) {
        StringW wide;
        AnsiToUnicode(c.codePage, wide, c.bytes, -1);
        EXPECT_EQ(Units(wide), c.units) << c.codePage;
        StringA narrow;
        UnicodeToAnsi(c.codePage, narrow, c.units.c_str(), -1);
        EXPECT_EQ(Bytes(narrow), c.bytes) << c.codePage;
    }
}

TEST(CodePageConversion, IsciiDecoding) {
    StringW wide;
    // Bytes such as 0xB3, 0xA9 and 0xF0 decode to the unit of their own value, while 0x80, 0xE8
    // and 0xFB give characters of the Devanagari block. Seven bytes make seven units.
    AnsiToUnicode(0x10001, wide,
                  "\xB3\x80\xE8"
                  "a\xA9\xF0\xFB",
                  -1);
    EXPECT_EQ(Units(wide), u"\u00B3\u0901\u0939a\u00A9\u00F0\u0964");

    // Exactly one unit per byte, zero bytes included.
    AnsiToUnicode(0x10001, wide, "\x80\0\x81", 3);
    EXPECT_EQ(Units(wide), std::u16string(u"\u0901\0\u0902", 3));
}

TEST(CodePageConversion, IsciiRoundTrip) {
    // Every byte decodes to a unit that encodes back to it.
    std::string all;
    // Starts at 1 because a zero byte would end the input, which is passed with length -1 below.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    StringW wide;
    AnsiToUnicode(0x10001, wide, all.c_str(), -1);
    ASSERT_EQ(wide.GetLength(), 255);
    StringA back;
    UnicodeToAnsi(0x10001, back, wide, wide.GetLength());
    // This holds only while no two bytes decode to the same unit; a duplicate in the table would
    // make one of them come back as the other.
    EXPECT_EQ(Bytes(back), all);

    const char16_t* namaste = u"\u0928\u092E\u0938\u094D\u0924\u0947 \u092D\u093E\u0930\u0924";
    UnicodeToAnsi(0x10001, back, namaste, -1);
    AnsiToUnicode(0x10001, wide, back, back.GetLength());
    EXPECT_EQ(Units(wide), namaste);
}

TEST(CodePageConversion, IsciiCannotExpressEverything) {
    // The table has no Devanagari digits, no other script and no units that only stand
    // for a byte's own value in the lower half: they become "?".
    StringA narrow;
    UnicodeToAnsi(0x10001, narrow, u"\u0966\u096F-\u0416\u0080\u0915", -1);
    EXPECT_EQ(Bytes(narrow), "??"
                             "-??"
                             "\x92");
}

TEST(CodePageConversion, Utf8Vectors) {
    // The rows cover one, two and three byte forms and their borders: U+07FF is the last unit that
    // takes two bytes, U+0800 the first that takes three. U+1F600 is the pair D83D DE00, and each
    // half is written as three bytes, six in all.
    const std::pair<std::u16string, std::string> vectors[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"}, // each surrogate by itself
        {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const auto& [units, bytes] : vectors) {
        StringA narrow;
        UnicodeToUTF8(units.c_str(), -1, narrow);
        EXPECT_EQ(Bytes(narrow), bytes);
        StringW wide;
        EXPECT_EQ(UTF8toUnicode(bytes.c_str(), -1, wide), 1);
        EXPECT_EQ(Units(wide), units);
        // The pseudo code page is the same conversion.
        UnicodeToAnsi(0x10002, narrow, units.c_str(), -1);
        EXPECT_EQ(Bytes(narrow), bytes);
    }
}

TEST(CodePageConversion, Utf8WriterReplacesLoneSurrogatesSoItsOutputReadsBack) {
    // The surrogates are written as hex escapes because a universal character name may not denote
    // one. Each lone surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
    const struct {
        std::u16string units;
        std::string bytes;
        std::u16string back;
    } cases[] = {
        {u"a\xD8D8"
         u"b",
         "a\xEF\xBF\xBD"
         "b",
         u"a\uFFFDb"},
        {u"\xDC00x", "\xEF\xBF\xBDx", u"\uFFFDx"},
        {u"x\xD800", "x\xEF\xBF\xBD", u"x\uFFFD"},
        // Low before high is two lone surrogates; a pair after a lone one stays a pair.
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD"},
        {u"\xD800\xD83D\xDE00", "\xEF\xBF\xBD\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\U0001F600"},
    };
    for (const auto& c : cases) {
        StringA narrow;
        UnicodeToUTF8(reinterpret_cast<const WCHAR*>(c.units.data()),
                      static_cast<int>(c.units.size()), narrow);
        EXPECT_EQ(Bytes(narrow), c.bytes);
        StringW wide;
        // Success here is the point of the replacement: a lone surrogate written as its own three
        // bytes would be refused by this reader.
        EXPECT_EQ(UTF8toUnicode(narrow, narrow.GetLength(), wide), 1);
        EXPECT_EQ(Units(wide), c.back);
    }
}

TEST(CodePageConversion, Utf8DecoderStopsAtMalformedInput) {
    // A result of 0 marks malformed input, and the units decoded before the bad sequence are kept.
    // A sequence longer than its value needs is refused too: E0 9F BF would carry 0x7FF, which
    // fits in the two bytes DF BF. An encoded high surrogate is accepted only when an encoded low
    // one follows directly.
    const struct {
        std::string bytes;
        int result;
        std::u16string units;
    } cases[] = {
        {"\x41\xC3", 0, u"A"},      // missing byte at the end
        {"ab\x80z", 0, u"ab"},      // continuation byte as lead
        {"a\xE2\x41\x41", 0, u"a"}, // wrong continuation byte
        {"\xFF", 0, u""},
        // Overlong forms would carry "/" or a zero past a check made on the decoded text.
        {"a\xC0\xAF", 0, u"a"},
        {"\xC0\x80", 0, u""},
        {"\xC1\x81", 0, u""},
        {"\xE0\x80\xAF", 0, u""},
        {"\xE0\x9F\xBF", 0, u""},
        {"\xF0\x80\x80\xAF", 0, u""},
        {"\xF0\x8F\xBF\xBF", 0, u""},
        // Lone encoded surrogates; a pair in two three-byte forms is what the writer makes.
        {"\xED\xA0\xBD", 0, u""},
        {"x\xED\xB8\x80", 0, u"x"},
        {"\xED\xA0\xBD\x41", 0, u""},
        {"\xED\xA0\xBD\xED\xA0\xBD", 0, u""},
        {"\xED\xA0\xBD\xED\xB8\x80", 1, u"\U0001F600"},
        // Four-byte forms give their surrogate pair; nothing past U+10FFFF.
        {"\xF0\x9F\x98\x80", 1, u"\U0001F600"},
        {"a\xF4\x8F\xBF\xBF"
         "b",
         1, u"a\U0010FFFFb"},
        {"\xF0\x90\x80\x80", 1, u"\U00010000"},
        {"\xF4\x90\x80\x80", 0, u""},
        {"\xF5\x80\x80\x80", 0, u""},
        {"\xF0\x9F\x98", 0, u""},
        {"\xEF\xBF\xBF\xE0\xA0\x80", 1, u"\uFFFF\u0800"},
    };
    for (const auto& c : cases) {
        // The old text must be gone in each case, even when the very first byte is malformed and
        // nothing is decoded.
        StringW wide(u"old");
        EXPECT_EQ(UTF8toUnicode(c.bytes.data(), static_cast<int>(c.bytes.size()), wide), c.result);
        EXPECT_EQ(Units(wide), c.units);
        AnsiToUnicode(0x10002, wide, c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(Units(wide), c.units);
    }
}

TEST(CodePageConversion, LengthZeroEmptiesTheOutput) {
    // Two platform code pages and both pseudo code pages, since a length of 0 has to mean empty
    // input on each route and must not be taken for -1.
    for (int codePage : {1252, 932, 0x10001, 0x10002}) {
        StringA narrow("old");
        UnicodeToAnsi(codePage, narrow, u"abc", 0);
        EXPECT_TRUE(narrow.IsEmpty()) << codePage;
        StringW wide(u"old");
        AnsiToUnicode(codePage, wide, "abc", 0);
        EXPECT_TRUE(wide.IsEmpty()) << codePage;
    }
}

TEST(CodePageConversion, UnknownPseudoCodePageIsNotSupported) {
    // The values lie just below and just above the two known pseudo code pages, and at the top of
    // the int range.
    for (int codePage : {0x10000, 0x10003, 0x7FFFFFFF}) {
        StringA narrow("old");
        StringW wide(u"old");
        bool thrown = false;
        try {
            UnicodeToAnsi(codePage, narrow, u"abc", -1);
        } catch (CNotSupportedException* e) {
            thrown = true;
            // The exception is caught by pointer, so the handler has to free it.
            e->Delete();
        }
        EXPECT_TRUE(thrown) << codePage;
        thrown = false;
        try {
            AnsiToUnicode(codePage, wide, "abc", -1);
        } catch (CNotSupportedException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown) << codePage;
    }
}

TEST(CodePageConversion, FailingPlatformConversionGivesEmptyOutput) {
    StringA narrow("old");
    // Numbers below 0x10000, negative ones included, go to the platform. Its refusal clears the
    // output and throws nothing, unlike an unknown pseudo code page.
    UnicodeToAnsi(12345, narrow, u"abc", -1);
    EXPECT_TRUE(narrow.IsEmpty());
    StringW wide(u"old");
    AnsiToUnicode(-7, wide, "abc", -1);
    EXPECT_TRUE(wide.IsEmpty());
}

TEST(CodePageConversion, CharSetToCodePage) {
    const std::pair<UINT, UINT> rows[] = {
        {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257},
        {204, 1251}, {222, 874},  {238, 1250}, {255, 850},
    };
    for (auto [charSet, codePage] : rows)
        EXPECT_EQ(ConvertCharSetToCodePage(charSet), codePage) << charSet;

    // Character set 2, the symbol set, has no code page of its own and follows the current ANSI
    // code page.
    EXPECT_EQ(ConvertCharSetToCodePage(2), GetACP());
    // The setting outlives this test, so the old value is kept and put back at the end for the
    // tests that run later.
    const UINT saved = GetACP();
    ASSERT_TRUE(SetAnsiCodePage(932));
    EXPECT_EQ(ConvertCharSetToCodePage(2), 932u);
    // Character set 0 stays at 1252 even while the ANSI code page is 932.
    EXPECT_EQ(ConvertCharSetToCodePage(0), 1252u);
    SetAnsiCodePage(saved);
}

TEST(CodePageConversion, CodePageNames) {
    EXPECT_STREQ(GetCodePageName(37), "EBCDIC US / Canada Codepage (037)");
    EXPECT_STREQ(GetCodePageName(500), "EBCDIC International \"500V1\" Codepage (500)");
    EXPECT_STREQ(GetCodePageName(1252), "Windows US (ANSI) Codepage (1252)");
    EXPECT_STREQ(GetCodePageName(28595), "Cyrillic (ISO 8859-5) Codepage (29595)");
    EXPECT_STREQ(GetCodePageName(28599), "ISO 8859-9 Codepage (28599)");
    EXPECT_STREQ(GetCodePageName(21027), "Ext Alpha Lowercase Codepage (21027)");
    EXPECT_STREQ(GetCodePageName(12345), "- Unrecognised Codepage 12345");
    // The pseudo code pages have names only in cconvGetCPName; this lookup treats 0x10002 as
    // unknown and prints it in decimal, 65538.
    EXPECT_STREQ(GetCodePageName(0x10002), "- Unrecognised Codepage 65538");
}

} // namespace
