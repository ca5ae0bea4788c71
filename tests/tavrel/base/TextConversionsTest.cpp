/*
 * Exercises the conversions between delimited text, lines, byte arrays, backslash sequences and
 * blobs, with tables of inputs and exact expected results. The Items overloads copy each library
 * container into a standard vector, so that one EXPECT_EQ compares a whole result and prints it on
 * failure. Outputs are often filled with junk or reused from the previous call, which shows that a
 * conversion replaces what the array held. AddToBLOB is the exception and appends. Several tests
 * feed the output of a writer straight into its reader, so the two formats have to change
 * together.
 */
#include "tavrel/TextConversions.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const CStringArray& a) {
    std::vector<std::string> items;
    for (const CString& s : a)
        items.push_back(s.str());
    return items;
}
// Copies by length, so a zero byte inside a piece survives; building from the pointer alone would
// cut the piece there.
std::vector<std::string> Items(const CArray<StringA, const char*>& a) {
    std::vector<std::string> items;
    for (const StringA& s : a)
        items.emplace_back(static_cast<const char*>(s), static_cast<size_t>(s.GetLength()));
    return items;
}
// The result is in 16-bit units, so a wide piece is compared without any narrowing that could hide
// a difference in the high byte.
std::vector<std::u16string> Items(const CArray<StringW, const WCHAR*>& a) {
    std::vector<std::u16string> items;
    for (const StringW& s : a)
        items.emplace_back(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
    return items;
}

CByteArray Bytes(std::initializer_list<BYTE> values) {
    CByteArray bytes;
    for (BYTE b : values)
        bytes.Add(b);
    return bytes;
}
std::vector<BYTE> Items(const CByteArray& a) {
    return std::vector<BYTE>(a.begin(), a.end());
}

using Strings = std::vector<std::string>;
using WideStrings = std::vector<std::u16string>;

TEST(TextConversionsTest, SplittingFormsDifferOnTheLastPiece) {
    struct Case {
        const char* text;
        Strings always;   // the CStringArray forms
        Strings nonEmpty; // the StringA and StringW forms
    };
    // Only an empty piece at the very end tells the forms apart. The text "," has one empty piece
    // before the delimiter and one after it: the first form returns both, the second drops the
    // last. The empty piece in the middle of "a,,b" stays in both.
    const Case cases[] = {
        {"a,b,", {"a", "b", ""}, {"a", "b"}},
        {"", {""}, {}},
        {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
        {",", {"", ""}, {""}},
        {"abc", {"abc"}, {"abc"}},
    };
    for (const Case& c : cases) {
        const std::string text(c.text);
        // Widens char by char, which is right only because the case texts are plain ASCII.
        const std::u16string wideText(text.begin(), text.end());
        WideStrings wideNonEmpty;
        for (const std::string& s : c.nonEmpty)
            wideNonEmpty.emplace_back(s.begin(), s.end());

        CStringArray strings;
        // The old element must be gone after the call. The wide call further down reuses the same
        // array, so appending there would double the pieces.
        strings.Add("stale");
        ConvertDelimitedStringToArray(c.text, strings, ',');
        EXPECT_EQ(c.always, Items(strings)) << c.text;
        ConvertDelimitedStringToArray(wideText.c_str(), strings, u',');
        EXPECT_EQ(c.always, Items(strings)) << c.text;

        CArray<StringA, const char*> narrow;
        narrow.Add("stale");
        ConvertDelimitedStringToArray(c.text, narrow, ',');
        EXPECT_EQ(c.nonEmpty, Items(narrow)) << c.text;

        CArray<StringW, const WCHAR*> wide;
        wide.Add(u"stale");
        ConvertDelimitedStringToArray(wideText.c_str(), wide, u',');
        EXPECT_EQ(wideNonEmpty, Items(wide)) << c.text;
        // The text holds no U+0001, so naming it as the substitute must give the same pieces as
        // the call without one.
        ConvertDelimitedStringToArray(wideText.c_str(), wide, u',', u'\x01');
        EXPECT_EQ(wideNonEmpty, Items(wide)) << c.text;
    }
}

TEST(TextConversionsTest, WideToCStringArrayKeepsOnlyTheLowByte) {
    CStringArray pieces;
    // Each unit loses its high byte: U+0141 becomes 0x41, which is 'A', and U+20AC becomes 0xAC.
    // The delimiter at the end adds the third, empty piece.
    ConvertDelimitedStringToArray(u"\u0141b\u00E9\n\u20AC\u0100x\n", pieces, u'\n');
    ASSERT_EQ(3, pieces.GetSize());
    EXPECT_EQ(std::string("Ab\xE9"), pieces[0].str());
    // The length 3 is passed because the literal holds a zero byte, where a plain std::string
    // constructor would stop.
    EXPECT_EQ(std::string("\xAC\0x", 3), pieces[1].str()); // U+0100 gives a zero byte
    EXPECT_EQ("", pieces[2].str());
}

TEST(TextConversionsTest, SubstituteUnitCarriesTheDelimiterInsideAPiece) {
    CArray<StringW, const WCHAR*> pieces;
    // The text is split first and the substitute replaced afterwards. The middle piece is a lone
    // U+0001; it turns into "\n" and is not split again.
    ConvertDelimitedStringToArray(u"x\x01y\n\x01\nz", pieces, u'\n', u'\x01');
    EXPECT_EQ((WideStrings{u"x\ny", u"\n", u"z"}), Items(pieces));
}

TEST(TextConversionsTest, BufferIntoLines) {
    struct Case {
        const char* text;
        Strings keep, skip;
    };
    // CR LF counts as one line end, so the second pair in "a\r\n\r\nb" encloses an empty line. An
    // empty buffer gives no line even when empty lines are kept, unlike the CStringArray
    // splitting, which returns one empty piece for "".
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}, {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}, {"a", "b"}}, // LF CR is two line ends
        {"a\rb\n", {"a", "b"}, {"a", "b"}},     // no empty last line
        {"\n\n", {"", ""}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        CStringArray lines;
        // With 1 as the last argument empty lines are kept, with 0 they are left out. Both calls
        // write to the same array, so the second result must replace the first.
        ConvertBufferIntoLines(c.text, lines, 1);
        EXPECT_EQ(c.keep, Items(lines)) << c.text;
        ConvertBufferIntoLines(c.text, lines, 0);
        EXPECT_EQ(c.skip, Items(lines)) << c.text;
        CArray<StringA, const char*> narrow;
        ConvertBufferIntoLines(c.text, narrow, 1);
        EXPECT_EQ(c.keep, Items(narrow)) << c.text;
        ConvertBufferIntoLines(c.text, narrow, 0);
        EXPECT_EQ(c.skip, Items(narrow)) << c.text;
    }
}

TEST(TextConversionsTest, UserStrings) {
    CString text;
    // The blank and '~' are written as themselves, while 0x00, 0x7F and 0xFF become two hex digits
    // in angle brackets.
    ConvertByteArrayToUserString(Bytes({0x41, 0x00, 0xFF, 0x7E, 0x7F, 0x20}), text);
    EXPECT_STREQ("A<00><FF>~<7F> ", text);
    CByteArray bytes;
    EXPECT_EQ(0, ConvertUserStringToByteArray(text, bytes));
    EXPECT_EQ((std::vector<BYTE>{0x41, 0x00, 0xFF, 0x7E, 0x7F, 0x20}), Items(bytes));

    // '<' is written bare, so "<A>" written from 3C 41 3E reads back as one byte.
    ConvertByteArrayToUserString(Bytes({0x3C, 0x41, 0x3E}), text);
    EXPECT_STREQ("<A>", text);

    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
        int error;
    };
    // A bad tag gives error 1 but does not stop the conversion: "<G>a" still yields 'a'. A doubled
    // '<' stands for one 0x3C, after which "A>" is ordinary text. One hex digit is enough for a
    // tag, yet "<0x>" is an error although "<0>" and "<1x>" are accepted.
    const Case cases[] = {
        {"<A>", {0x0A}, 0},
        {"<<A>", {0x3C, 0x41, 0x3E}, 0},
        {"<0>x<00>", {0x00, 'x', 0x00}, 0},
        {"<1x>>", {0x01, '>'}, 0}, // the reading stops at x
        {"<>a", {'a'}, 1},
        {"<123>a", {'a'}, 1},
        {"<G>a", {'a'}, 1},
        {"<0x>", {}, 1},
        {"<1<a", {'a'}, 1},
        {"ab<4", {'a', 'b'}, 0}, // an open tag at the end is dropped quietly
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        // This byte must disappear in every case, also when the call reports an error or yields no
        // bytes.
        bytes.Add(0x99);
        EXPECT_EQ(c.error, ConvertUserStringToByteArray(c.text, bytes)) << c.text;
        EXPECT_EQ(c.bytes, Items(bytes)) << c.text;
    }
}

TEST(TextConversionsTest, HexStrings) {
    CString text;
    // A blank follows each byte, the last one included. The reader relies on it, since it takes a
    // byte only when a blank closes it.
    ConvertByteArrayToHexString(Bytes({0x0A, 0xFF}), text);
    EXPECT_STREQ("0A FF ", text);
    ConvertByteArrayToHexString(CByteArray(), text);
    EXPECT_STREQ("", text);

    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
        int error;
    };
    // An error does not discard the good bytes. The doubled blank in "0A  FF " and the leading one
    // in " 0A " are errors, but the bytes around them are read. "123" has too many digits and is
    // skipped, while the single digit 4 gives 0x04.
    const Case cases[] = {
        {"0A FF ", {0x0A, 0xFF}, 0},  {"0A FF", {0x0A}, 0}, // after the last blank: ignored
        {"0A  FF ", {0x0A, 0xFF}, 1}, {" 0A ", {0x0A}, 1},  {"123 4 ", {0x04}, 1},
        {"zz 7 ", {0x07}, 1},         {"", {}, 0},
    };
    CByteArray bytes;
    for (const Case& c : cases) {
        EXPECT_EQ(c.error, ConvertHexStringToByteArray(c.text, bytes)) << c.text;
        EXPECT_EQ(c.bytes, Items(bytes)) << c.text;
    }
}

TEST(TextConversionsTest, DecimalStrings) {
    CString text;
    // Four bytes form one signed number, most significant byte first: 00 00 01 00 is 256 and four
    // times FF is -1.
    ConvertByteArrayToDecString(Bytes({0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), text);
    EXPECT_STREQ("(256,-1)", text);
    CByteArray bytes;
    EXPECT_EQ(0, ConvertDecStringToByteArray(text, bytes));
    EXPECT_EQ((std::vector<BYTE>{0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), Items(bytes));

    // Only whole groups of four are written; no group at all is the empty list, and the
    // empty list reads back as no bytes.
    ConvertByteArrayToDecString(Bytes({0x00, 0x00, 0x01, 0x00, 0x07}), text);
    EXPECT_STREQ("(256)", text);
    ConvertByteArrayToDecString(Bytes({0x07}), text);
    EXPECT_STREQ("()", text);
    bytes.Add(1);
    EXPECT_EQ(0, ConvertDecStringToByteArray("()", bytes));
    EXPECT_TRUE(bytes.IsEmpty());

    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
    };
    // An item without digits reads as 0, so "(,)" is two zeros, and text after ')' is ignored. The
    // limit of 11 characters just fits "-2147483648". The first 11 characters of 12345678901234
    // make 12345678901, which exceeds the 32-bit maximum and becomes 0x7FFFFFFF.
    const Case cases[] = {
        {"( 12 ,x)", {0, 0, 0, 12, 0, 0, 0, 0}},
        {"(,)", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"(-2147483648)", {0x80, 0, 0, 0}},
        {"(12345678901234)", {0x7F, 0xFF, 0xFF, 0xFF}}, // first 11 characters, clamped
        {"(  123456789999)", {0x07, 0x5B, 0xCD, 0x15}}, // "  123456789" of it
        {"(5)7", {0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, ConvertDecStringToByteArray(c.text, bytes)) << c.text;
        EXPECT_EQ(c.bytes, Items(bytes)) << c.text;
    }
}

TEST(TextConversionsTest, ExpandAndCompactBackslashSequences) {
    // Tab and backslash have short forms, while a control unit such as 0x1B is written as \x and
    // two hex digits.
    EXPECT_EQ(StringW(u"\\t\\x1B\\\\"), ExpandBackslashSequences(u"\t\x1B\\"));
    EXPECT_EQ(StringW(u"a\\nb\\r\\x7F\\x01\u00E9"),
              ExpandBackslashSequences(u"a\nb\r\x7F\x01\u00E9"));

    std::u16string every;
    // Starts at 1 because the text is passed on as a zero-terminated pointer, which a zero unit
    // would cut short.
    for (WCHAR c = 1; c < 0x90; ++c)
        every += c;
    // This tail already looks like a sequence. Expansion doubles both backslashes, so compaction
    // returns the same text instead of reading a hex value.
    every += u"\\x\\";
    const StringW expanded = ExpandBackslashSequences(every.c_str());
    EXPECT_EQ(StringW(every.c_str()), CompactBackslashSequences(expanded));

    struct Case {
        std::u16string text, compacted;
    };
    // Only a lowercase x starts a hex value; before other characters the backslash is simply
    // dropped, so "\X41" becomes "X41". Both units after \x are consumed even when they are not
    // digits: "\xZZ!" gives a zero unit and '!'.
    const Case cases[] = {
        {u"ab\\", u"ab\\"},    // a backslash at the very end stays
        {u"ab\\x", u"abx"},    // so does the x of a "\x" at the very end
        {u"\\x4Z!", u"\x04!"}, // the Z is consumed
        {u"\\x41B", u"AB"},    // two digits at most
        {u"\\x4", u"\x04"},
        {u"\\q\\\\\\n", u"q\\\n"},
        {u"\\X41", u"X41"},
        {std::u16string(u"\\xZZ!"), std::u16string(u"\0!", 2)}, // no digit reads as 0
    };
    for (const Case& c : cases) {
        const StringW compacted = CompactBackslashSequences(c.text.c_str());
        // The explicit length keeps the zero unit of the last case, and what follows it, in the
        // comparison.
        EXPECT_EQ(c.compacted, std::u16string(static_cast<const WCHAR*>(compacted),
                                              static_cast<size_t>(compacted.GetLength())));
    }
    EXPECT_TRUE(CompactBackslashSequences(nullptr).IsEmpty());
}

TEST(TextConversionsTest, Blobs) {
    CByteArray blob;
    // The number and the timecode have the same packed value, 0x01020304, so each appends the
    // bytes 4, 3, 2, 1, lowest byte first.
    AddToBLOB(blob, DWORD{0x01020304});
    AddToBLOB(blob, CTimecode(1, 2, 3, 4));
    EXPECT_EQ((std::vector<BYTE>{4, 3, 2, 1, 4, 3, 2, 1}), Items(blob));

    CDWordArray values;
    values.Add(0xA1B2C3D4);
    values.Add(7);
    // ConvertToBLOB starts afresh, so this byte must not show up in front of the values.
    blob.Add(0x55);
    ConvertToBLOB(values, blob);
    EXPECT_EQ((std::vector<BYTE>{0xD4, 0xC3, 0xB2, 0xA1, 7, 0, 0, 0}), Items(blob));
    blob.Add(0xEE); // bytes after the last whole group are ignored
    blob.Add(0xEE);
    CDWordArray back;
    back.Add(99);
    ConvertFromBLOB(blob, back);
    ASSERT_EQ(2, back.GetSize());
    EXPECT_EQ(0xA1B2C3D4u, back[0]);
    EXPECT_EQ(7u, back[1]);

    CArray<CTimecode> timecodes;
    timecodes.Add(CTimecode(1, 2, 3, 4));
    // The invalid timecode is stored like any other value, as four FF bytes, and has to come back
    // as invalid.
    timecodes.Add(CTimecode::MakeInvalid());
    ConvertToBLOB(timecodes, blob);
    EXPECT_EQ((std::vector<BYTE>{4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}), Items(blob));
    blob.Add(1);
    CArray<CTimecode> timecodesBack;
    ConvertFromBLOB(blob, timecodesBack);
    ASSERT_EQ(2, timecodesBack.GetSize());
    EXPECT_EQ(CTimecode(1, 2, 3, 4), timecodesBack[0]);
    EXPECT_TRUE(timecodesBack[1].IsInvalid());
}

} // namespace
