/*
 * Checks the conversions between byte code pages and UTF-16 against fixed examples, against
 * Windows' handling of arguments and errors, and against Python's codecs. Most texts go through
 * ToWide and ToBytes, which ask for the size, convert into a buffer of exactly that size and
 * return a whole string to compare; tests of errors, terminators and short buffers call the
 * functions directly. The ANSI code page is state of the process, so AnsiCodePageScope confines a
 * change to one block. The enumeration callback has no context argument and therefore works on
 * globals, which a test must set before each walk.
 */
#include "platform/HostSettings.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "support/Python.h"

namespace {

// Sets the process's ANSI code page for one test and puts the default back.
class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(UINT codePage) { EXPECT_TRUE(SetAnsiCodePage(codePage)); }
    // The page put back is always 1252, not the one that was set before, so a scope inside another
    // would not restore the outer one's page.
    ~AnsiCodePageScope() { SetAnsiCodePage(1252); }
};

// The first call only counts, and the second must write just as many units as it promised. The
// length is passed explicitly, so zero bytes inside the text are converted too. A failed count is
// 0 and gives an empty string, which is how a strict conversion with MB_ERR_INVALID_CHARS shows
// its failure here.
std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
    int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(n, MultiByteToWideChar(codePage, flags, text.data(),
                                         static_cast<int>(text.size()), out.data(), n));
    }
    return out;
}

// The counterpart of ToWide, with the same two calls. Both get `used`, so a caller sees the flag
// as the last call left it. For UTF-8 `used` and `defaultChar` stay null, as that page refuses a
// default character.
std::string ToBytes(UINT codePage, const std::u16string& text, BOOL* used = nullptr,
                    const char* defaultChar = nullptr) {
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                defaultChar, used);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(n, WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                         out.data(), n, defaultChar, used));
    }
    return out;
}

TEST(CodePageTest, Ansi1252RoundTripsEveryByte) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    std::u16string wide = ToWide(CP_ACP, bytes);
    ASSERT_EQ(256u, wide.size());
    // Samples from the stretches where the page behaves differently. Below 0x80 and from 0xA0 up,
    // byte and unit have the same number; between them lie characters from elsewhere, such as 0x80
    // for the euro sign U+20AC. Bytes without a character, such as 0x81, become the control of the
    // same number, without which the round trip of all 256 bytes would fail.
    struct {
        int byte;
        char16_t unit;
    } const golden[] = {{0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC},
                        {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
                        {0x90, 0x0090}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178},
                        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const auto& g : golden)
        EXPECT_EQ(g.unit, wide[static_cast<size_t>(g.byte)]) << "byte " << g.byte;
    // Starts as TRUE, so the check below proves that the call wrote FALSE.
    BOOL used = TRUE;
    EXPECT_EQ(bytes, ToBytes(CP_ACP, wide, &used));
    EXPECT_FALSE(used);
    EXPECT_EQ(1252u, GetACP());
}

TEST(CodePageTest, UnmappableCharactersBecomeTheDefaultCharacter) {
    BOOL used = FALSE;
    // A CJK character, a lone surrogate and a surrogate pair each give one '?'.
    EXPECT_EQ("A?B?C?", ToBytes(1252,
                                u"A\u4E00B\xD800"
                                u"C\U0001F600",
                                &used));
    EXPECT_TRUE(used);
    EXPECT_EQ("A*B", ToBytes(1252, u"A\u4E00B", &used, "*"));
    EXPECT_TRUE(used);
    // The flag is still TRUE from the call before, so this also shows that a conversion without
    // replacements resets it.
    EXPECT_EQ("\x80", ToBytes(1252, u"\u20AC", &used));
    EXPECT_FALSE(used);
    // No best fit: U+0100 does not become 'A'.
    EXPECT_EQ("?", ToBytes(1252, u"\u0100"));
}

TEST(CodePageTest, LengthMinusOneIncludesTheTerminator) {
    WCHAR wide[8];
    // A length of -1 means up to and including the terminator: three characters and the zero make
    // 4. The comparisons below give the length 4 explicitly, so that the zero takes part in them.
    EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "ab\x80", -1, wide, 8));
    EXPECT_EQ(std::u16string(u"ab\u20AC", 4), std::u16string(wide, 4));
    char bytes[8];
    EXPECT_EQ(4, WideCharToMultiByte(1252, 0, u"ab\u20AC", -1, bytes, 8, nullptr, nullptr));
    EXPECT_EQ(std::string("ab\x80", 4), std::string(bytes, 4));
    EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0));
}

TEST(CodePageTest, SizeQueriesAndShortBuffers) {
    WCHAR wide[4];
    EXPECT_EQ(5, MultiByteToWideChar(1252, 0, "hello", 5, nullptr, 0));
    SetLastError(0);
    // Five characters do not fit into four units, and the call reports failure with 0. Four
    // characters fill the same buffer exactly and succeed, because no terminator is added to a
    // text of explicit length.
    EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "hello", 5, wide, 4));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "hell", 4, wide, 4));

    char bytes[3];
    // Each of the two characters takes two bytes, so the text needs 4 and the buffer of 3 is one
    // short. The UTF-8 case below has the same sizes: two bytes for each U+00E9.
    EXPECT_EQ(4, WideCharToMultiByte(932, 0, u"日本", 2, nullptr, 0, nullptr, nullptr));
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(932, 0, u"日本", 2, bytes, 3, nullptr, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"\u00E9\u00E9", 2, bytes, 3, nullptr, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(CodePageTest, BadArgumentsAreRefused) {
    WCHAR wide[4];
    char bytes[4];
    // The calls run while the array is being built, so a row keeps only its result. The last error
    // would be that of whichever call failed last, which is why one call is repeated on its own
    // below.
    struct {
        const char* what;
        int result;
    } const cases[] = {
        {"null text", MultiByteToWideChar(1252, 0, nullptr, 3, wide, 4)},
        {"zero length", MultiByteToWideChar(1252, 0, "abc", 0, wide, 4)},
        {"length below -1", MultiByteToWideChar(1252, 0, "abc", -2, wide, 4)},
        {"no buffer", MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 4)},
        {"UTF-16 is no byte page", MultiByteToWideChar(1200, 0, "abc", 3, wide, 4)},
        {"unknown page", WideCharToMultiByte(12345, 0, u"abc", 3, bytes, 4, nullptr, nullptr)},
        {"negative size", WideCharToMultiByte(1252, 0, u"abc", 3, bytes, -1, nullptr, nullptr)},
        {"default char on UTF-8",
         WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, 4, "?", nullptr)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(0, c.result) << c.what;
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", 0, wide, 4));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CodePageTest, ShiftJis) {
    EXPECT_EQ("\x93\xFA\x96\x7B", ToBytes(932, u"日本"));
    // The literal is split because \x takes in every hex digit that follows, and B is one.
    EXPECT_EQ(u"A日本B", ToWide(932, "A\x93\xFA\x96\x7B"
                                     "B"));
    BOOL used = FALSE;
    EXPECT_EQ("a?", ToBytes(932, u"a\u00E9", &used));
    EXPECT_TRUE(used);

    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(2u, info.MaxCharSize);
    EXPECT_EQ('?', info.DefaultChar[0]);
    // The lead bytes are listed as inclusive ranges, 0x81 to 0x9F and 0xE0 to 0xFC. The remaining
    // entries are zero, which ends the list.
    const BYTE leads[MAX_LEADBYTES] = {0x81, 0x9F, 0xE0, 0xFC};
    for (UINT i = 0; i < MAX_LEADBYTES; ++i)
        EXPECT_EQ(leads[i], info.LeadByte[i]) << i;
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 'A'));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA1)); // half-width katakana stand alone
}

TEST(CodePageTest, ShiftJisBytesThatAreNoWholeCharacterGiveTheDefaultCharacter) {
    // A lone lead byte at the end, and one before the terminator.
    EXPECT_EQ(u"A?", ToWide(932, "A\x93"));
    WCHAR wide[4];
    // The terminator must not be swallowed as the second byte of a pair: the lone lead byte gives
    // '?' and the zero stays, two units in all.
    ASSERT_EQ(2, MultiByteToWideChar(932, 0, "\x93", -1, wide, 4));
    EXPECT_EQ(u'?', wide[0]);
    EXPECT_EQ(u'\0', wide[1]);
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x93", 2, wide, 4));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
}

TEST(CodePageTest, AnsiCodePageIsAProcessSetting) {
    {
        AnsiCodePageScope scope(932);
        EXPECT_EQ(932u, GetACP());
        EXPECT_TRUE(IsDBCSLeadByte(0x93));
        EXPECT_EQ(u"日", ToWide(CP_ACP, "\x93\xFA"));
        EXPECT_FALSE(SetAnsiCodePage(12345));
        // UTF-7 can be converted, as the list in the next test shows, yet it is refused as the
        // ANSI page. Neither refusal disturbs the 932 already set.
        EXPECT_FALSE(SetAnsiCodePage(CP_UTF7));
        EXPECT_EQ(932u, GetACP());
    }
    EXPECT_EQ(1252u, GetACP());
    EXPECT_FALSE(IsDBCSLeadByte(0x93));
    EXPECT_EQ(437u, GetOEMCP());
}

TEST(CodePageTest, EveryListedCodePageConverts) {
    // The sample text is plain ASCII that reads the same on each of these pages, UTF-7 and UTF-8
    // included, so one expected string serves them all.
    const UINT pages[] = {437,   850,   874,   932,   936,   949,   950,   1250,  1251,  1252,
                          1253,  1254,  1255,  1256,  1257,  1258,  20127, 28591, 28592, 28593,
                          28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 65000, 65001};
    for (UINT page : pages) {
        EXPECT_TRUE(IsValidCodePage(page)) << page;
        EXPECT_EQ(u"Hello, world 12", ToWide(page, "Hello, world 12")) << page;
    }
    // 1200 is UTF-16 and no byte page; CP_ACP stands for whichever page is set and is no page
    // number itself.
    EXPECT_FALSE(IsValidCodePage(1200));
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    // Windows maps the controls of the OEM page to themselves, where ICU rotates them.
    EXPECT_EQ(std::u16string(u"\x1A\x1C\x7F\u2591"), ToWide(437, "\x1A\x1C\x7F\xB0"));
    EXPECT_EQ("\x1A\x1C\x7F\xB0", ToBytes(437, u"\x1A\x1C\x7F\u2591"));
}

TEST(CodePageTest, Utf8) {
    EXPECT_EQ(u"h\u00E9\U0001F600", ToWide(CP_UTF8, "h\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ("h\xC3\xA9\xF0\x9F\x98\x80", ToBytes(CP_UTF8, u"h\u00E9\U0001F600"));
    // One U+FFFD per ill-formed piece: truncated, overlong, surrogate, stray continuation.
    EXPECT_EQ(u"a\uFFFD", ToWide(CP_UTF8, "a\xF0\x9F\x98"));
    // C0 never starts a valid sequence, so C0 and AF count as one piece each. ED does not allow A0
    // after it, so its three bytes are three pieces. F0 9F 98 above is a proper beginning that
    // merely breaks off, and so is one piece.
    EXPECT_EQ(u"\uFFFD\uFFFD/", ToWide(CP_UTF8, "\xC0\xAF/"));
    EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD", ToWide(CP_UTF8, "\xED\xA0\x80"));
    EXPECT_EQ(u"\uFFFDa", ToWide(CP_UTF8, "\x80"
                                          "a"));
    // A lone surrogate becomes U+FFFD, written as EF BF BD, and not the '?' of the other pages.
    EXPECT_EQ("\xEF\xBF\xBD", ToBytes(CP_UTF8, u"\xDC00"));
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, wide, 8));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(4u, info.MaxCharSize);
    // The page takes up to four bytes per character but lists no lead bytes; those describe
    // double-byte pages.
    EXPECT_EQ(0, info.LeadByte[0]);
}

TEST(CodePageTest, LongTextsAndThreadsConvertThroughIcu) {
    std::u16string text;
    // Every third piece is ASCII, so single bytes and pairs alternate: 1667 pieces of 2 bytes and
    // 3333 of 4 bytes make 16666 bytes of code page 932 for 10000 units.
    for (int i = 0; i < 5000; ++i)
        text += i % 3 ? u"日本" : u"ab";
    std::vector<std::thread> threads;
    // Each thread counts in its own element, and the counts are read only after the joins, so no
    // lock is needed.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                ok[static_cast<size_t>(t)] += ToWide(932, ToBytes(932, text)) == text;
        });
    for (auto& thread : threads)
        thread.join();
    for (int count : ok)
        EXPECT_EQ(20, count);
}

// Every single- and double-byte page maps the control bytes to themselves, as Windows did
// (ICU's IBM tables rotate 0x1A, 0x1C and 0x7F). EBCDIC pages place their controls
// elsewhere.
TEST(CodePageTest, ControlBytesMapToThemselvesOnEveryAsciiBasedPage) {
    const UINT pages[] = {437,   720,   737,   775,   850,   852,   855,   857,   860,   861,
                          862,   863,   864,   865,   866,   869,   874,   932,   936,   949,
                          950,   1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,
                          10000, 10006, 10007, 10029, 10081, 20866, 20127, 28591, 28592, 28593,
                          28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};
    for (UINT page : pages) {
        ASSERT_TRUE(IsValidCodePage(page)) << page;
        for (int b = 0; b < 0x80; ++b) {
            // Leaves 0x00 to 0x1F and 0x7F, 33 bytes for each page.
            if (b >= 0x20 && b < 0x7F)
                continue;
            const std::string byte(1, static_cast<char>(b));
            // With the strict flag a byte that has no mapping gives an empty string and fails the
            // comparison, where a default character could otherwise slip in.
            EXPECT_EQ(std::u16string(1, static_cast<char16_t>(b)),
                      ToWide(page, byte, MB_ERR_INVALID_CHARS))
                << page << " byte " << b;
            EXPECT_EQ(byte, ToBytes(page, std::u16string(1, static_cast<char16_t>(b))))
                << page << " unit " << b;
        }
    }
}

// The bytes where ICU's tables and Windows part ways, both directions.
TEST(CodePageTest, WindowsReadingsOf437And932) {
    // Each row is checked in both directions, so it may hold only bytes and units that lead back
    // to each other. That is why 0xE6 stands with the micro sign U+00B5, while Greek mu, which is
    // only written to that byte and not read from it, has its own check after the loop.
    const struct {
        UINT page;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {437, "\xE6", u"\u00B5"},
        {850, "\xE6", u"\u00B5"},
        {932, "\x1A\x1C\x7F", u"\u001A\u001C\u007F"},
        {932, "\x80", u"\u0080"},
        {932, "\xA0", u"\uF8F0"},
        {932, "\xFD\xFE\xFF", u"\uF8F1\uF8F2\uF8F3"},
        // Only a single byte is read so; as the second byte of a pair it belongs to the pair.
        {932, "\x81\x80\x81\xA0", u"\u00F7\u25A1"},
        {932,
         "a\x80\x93\xFA\xA0\x7F"
         "b",
         u"a\u0080\u65E5\uF8F0\u007Fb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.units, ToWide(c.page, c.bytes, MB_ERR_INVALID_CHARS)) << c.page;
        BOOL used = TRUE;
        EXPECT_EQ(c.bytes, ToBytes(c.page, c.units, &used)) << c.page;
        EXPECT_FALSE(used) << c.page;
    }
    // Greek mu still goes to the sign it was read as before.
    EXPECT_EQ("\xE6", ToBytes(437, u"\u03BC"));
    // A lead byte followed by a byte that cannot end a pair stands alone.
    EXPECT_EQ(u"?\u007F", ToWide(932, "\x81\x7F"));
    EXPECT_EQ(u"?\uF8F1", ToWide(932, "\x81\xFD"));
}

// Every byte of 437 and 850, and every single byte and pair of 932, read as Python's codecs
// read it (they follow Windows' tables), and each character read goes back to the bytes
// Python writes for it (for a character 932 holds twice, to a code that reads as it).
TEST(CodePageTest, OemAndShiftJisTablesAgreeWithPythonCodecs) {
    // Prints three fields a line: the bytes in hex, the character they decode to, and the bytes
    // Python encodes that character to. An undefined single byte gets dashes, so it is still
    // checked; an undefined pair is left out. A pair that is really two single-byte characters
    // decodes to a text of length 2 and is left out as well.
    const char* script = R"(
import sys
cp = sys.argv[1]
items = [bytes([b]) for b in range(256)]
if cp == 'cp932':
    items += [bytes([a, b]) for a in range(0x81, 0x100) for b in range(0x40, 0x100)]
for raw in items:
    try:
        text = raw.decode(cp)
    except UnicodeDecodeError:
        if len(raw) == 1:
            print(raw.hex(), '-', '-')
        continue
    if len(text) != 1:
        continue
    print(raw.hex(), '%04x' % ord(text), text.encode(cp).hex())
)";
    for (UINT page : {437u, 850u, 932u}) {
        std::string table;
        ASSERT_TRUE(RunPython(script, {"cp" + std::to_string(page)}, table)) << page;
        std::istringstream lines(table);
        std::string raw, unit, back;
        int checked = 0, mismatched = 0;
        while (lines >> raw >> unit >> back) {
            std::string bytes;
            // Two hex digits make one byte: "93fa" becomes 0x93 and 0xFA.
            for (size_t i = 0; i < raw.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoi(raw.substr(i, 2), nullptr, 16)));
            WCHAR wide[4];
            SetLastError(0);
            const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), wide, 4);
            ++checked;
            // What Python cannot decode must fail here too, and under the strict flag failure is a
            // result of 0.
            if (unit == "-") {
                mismatched += n != 0;
                continue;
            }
            const char16_t expected = static_cast<char16_t>(std::stoi(unit, nullptr, 16));
            const std::string written = ToBytes(page, std::u16string(1, expected));
            std::string again;
            // Writes the bytes in the script's format, two lowercase digits each, so that the two
            // texts can be compared directly.
            for (char c : written) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
                again += hex;
            }
            // Kanji that 932 holds twice (rows ED-EE and FA-FC, row 87 and the symbols of
            // row 81) are written with one code of the two; Python and Windows differ about
            // which, so for pairs only the round trip of the character is compared.
            const bool sameCharacter =
                bytes.size() == 2 && ToWide(page, written) == std::u16string(1, expected);
            // Reading must agree exactly: one unit, and the same one. Writing may differ from
            // Python only for a pair whose other code reads back as the same character; a single
            // byte gets no such allowance.
            if (n != 1 || wide[0] != expected || (again != back && !sameCharacter)) {
                // Every mismatch is counted for the check after the loop, but only the first ten
                // of a page are printed.
                if (++mismatched <= 10)
                    ADD_FAILURE() << page << ": " << raw << " -> " << (n == 1 ? int(wide[0]) : -1)
                                  << " -> " << again << ", Python " << unit << " -> " << back;
            }
        }
        // The script prints a line for each of the 256 single bytes, defined or not, so a smaller
        // count means that its output was incomplete.
        EXPECT_GE(checked, 256) << page;
        EXPECT_EQ(0, mismatched) << page;
    }
}

std::vector<std::string> g_enumerated;
size_t g_stopAfter = 0;

BOOL RecordCodePage(LPSTR text) {
    g_enumerated.emplace_back(text);
    // The size is at least 1 here, so a `g_stopAfter` of 0 never matches and the walk runs to its
    // end. With 2, the second page returns FALSE.
    return g_enumerated.size() != g_stopAfter;
}

TEST(CodePageTest, EnumeratesTheConvertiblePagesInAscendingOrderAsText) {
    g_enumerated.clear();
    g_stopAfter = 0;
    ASSERT_TRUE(EnumSystemCodePagesA(RecordCodePage, CP_INSTALLED));
    ASSERT_FALSE(g_enumerated.empty());
    std::vector<unsigned> numbers;
    for (const std::string& text : g_enumerated)
        numbers.push_back(static_cast<unsigned>(std::stoul(text)));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // In a sorted list equal numbers would be neighbours, so finding none proves that no page is
    // reported twice.
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    for (unsigned page : {437u, 1252u, 28591u, 65001u})
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), page), numbers.end()) << page;
    for (unsigned page : numbers)
        EXPECT_TRUE(IsValidCodePage(page)) << page;

    // The callback's FALSE stops the walk.
    g_enumerated.clear();
    g_stopAfter = 2;
    // A walk that the callback ends early still counts as a success.
    EXPECT_TRUE(EnumSystemCodePagesA(RecordCodePage, CP_INSTALLED));
    EXPECT_EQ(g_enumerated.size(), 2u);

    SetLastError(0);
    // A flags value that the function does not accept fails the call, and so does a null callback
    // below.
    EXPECT_FALSE(EnumSystemCodePagesA(RecordCodePage, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EnumSystemCodePagesA(nullptr, CP_INSTALLED));
}

} // namespace
