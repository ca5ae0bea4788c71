/*
 * Checks the conversion of script text into a readable form and back, and a hex dump of its units.
 * Two tables pin down each direction for chosen inputs, then a random test chains both directions
 * and expects the starting text again. The useNames argument selects the notation: with 1, codes
 * that have a name appear in square brackets; with 0, codes appear as hex in angle brackets.
 */
#include "kolvane/ScriptEscapes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The length is passed explicitly because some cases hold a zero unit, which would otherwise end
// the text early.
StringW W(const std::u16string& text) {
    return StringW(text.c_str(), int(text.size()));
}
std::u16string U(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), size_t(s.GetLength()));
}

std::u16string Readable(const std::u16string& text, int useNames) {
    StringW out;
    ConvertWideStringToUserWideString(W(text), out, useNames);
    return U(out);
}

// A code without a name, such as F008, falls back to hex even when names are on. The square
// bracket is doubled only with names on, since only then does it open an escape.
TEST(ScriptEscapes, ToReadableForm) {
    const struct {
        std::u16string text;
        std::u16string withNames;
        std::u16string withoutNames;
    } cases[] = {
        {u"a\uF001b", u"a[Bold on]b", u"a<F001>b"},
        {u"\r", u"<000D>", u"<000D>"},
        {u"\u00E9", u"<00E9>", u"<00E9>"},
        {u"\uF008\uF104\uF012", u"<F008>[Block Marker][Colour 4]", u"<F008><F104><F012>"},
        {std::u16string(1, u'\0'), u"<0000>", u"<0000>"},
        {u" ~>]", u" ~>]", u" ~>]"},
        // The openers of an escape are doubled so that the text reads back.
        {u"a<b[c", u"a<<b[[c", u"a<<b[c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Readable(c.text, 1), c.withNames);
        EXPECT_EQ(Readable(c.text, 0), c.withoutNames);
    }
}

TEST(ScriptEscapes, FromReadableForm) {
    const struct {
        std::u16string readable;
        int useNames;
        std::u16string text;
        // Expected return value: 1 where an escape ends but cannot be read, 0 where the end of the
        // text cuts it off. A second opener also ends an escape, so "<1<x" loses "<1<" and keeps
        // "x".
        int malformed;
    } cases[] = {
        {u"a[Bold on]b", 1, u"a\uF001b", 0},
        {u"a<F001>b", 0, u"a\uF001b", 0},
        {u"a<b", 1, u"a", 0}, // left open at the end: dropped silently
        {u"a<<b", 1, u"a<b", 0},
        {u"[bold ON]", 1, u"\uF001", 0},
        {u"[bLoCk mArKeR][colour 0]", 1, u"\uF104\uF00E", 0},
        {u"<e9>", 0, u"\u00E9", 0},
        {u"<0>", 0, std::u16string(1, u'\0'), 0},
        {u"<00G0>x", 0, u"x", 1},
        {u"<12345>x", 0, u"x", 1},
        {u"<>x", 0, u"x", 1},
        {u"<1<x", 0, u"x", 1},
        {u"<f[]00f>", 0, u"\uF00F", 0}, // brackets inside a hex escape are ignored
        {u"< 0x1>", 0, u"\u0001", 0},
        {u"<-1>", 0, u"", 1},
        {u"[Nothing]x", 1, u"x", 1},
        {u"[Bo<l>d on]", 1, u"\uF001", 0},
        {u"[]", 1, u"", 1},
        {u"[Bold[", 1, u"", 1},
        {u"[[", 1, u"[", 0},
        {u"[[", 0, u"[[", 0},
        {u"[Bold on]", 0, u"[Bold on]", 0},
        {u"[Bold", 1, u"", 0},
    };
    for (const auto& c : cases) {
        // The old content must be replaced, even when the result is empty.
        StringW out(u"stale");
        EXPECT_EQ(ConvertUserWideStringToWideString(W(c.readable), out, c.useNames), c.malformed)
            << std::string(c.readable.begin(), c.readable.end());
        EXPECT_EQ(U(out), c.text) << std::string(c.readable.begin(), c.readable.end());
    }
}

TEST(ScriptEscapes, AnyTextReadsBackAsItWas) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(56);
    // Mostly the units that take part in escapes, then any unit at all.
    const std::u16string common = u"<>[]ab0F \uF001\uF104\uF300\u00E9\r";
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += random() % 4 ? common[random() % common.size()] : char16_t(random() & 0xFFFF);
        for (int useNames : {0, 1}) {
            StringW readable;
            StringW back;
            ConvertWideStringToUserWideString(W(text), readable, useNames);
            ASSERT_EQ(ConvertUserWideStringToWideString(readable, back, useNames), 0);
            ASSERT_EQ(U(back), text) << useNames;
        }
    }
}

TEST(ScriptEscapes, HexDump) {
    // Each unit becomes four upper-case digits and a space, the last one included; empty text must
    // clear the previous dump.
    CString dump("stale");
    ConvertWideStringToHexString(W(u"A\uF100"), dump);
    EXPECT_EQ(dump.str(), "0041 F100 ");
    ConvertWideStringToHexString(W(u""), dump);
    EXPECT_EQ(dump.str(), "");
}

} // namespace
