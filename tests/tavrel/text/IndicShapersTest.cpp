// The Devanagari, Bengali and Tamil shapers: one call at a time, as tables of input,
// glyphs and characters consumed, and whole texts where a case spans several calls.

#include "tavrel/Shapers.h"

#include "tavrel/text/support/GlyphCases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace glyph_cases;

// One call of a shaper. Text and glyphs are written as hex codes, so a failing row can be read
// without a font.
struct Case {
    const char* text;
    // Where the call starts. What stands before it can still change the glyphs: the Bengali sign
    // 09D5 gives E109 at the start of the text but E110 after a space.
    int index;
    int end; // -1: up to the zero
    const char* glyphs;
    // How far the call moves on from index. It can be less than the shaper looked at, and the rest
    // is then left for the next call.
    int consumed;
};

// Names the row in a failure message; without it the three tables would be hard to tell apart by
// their glyphs.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.text << " at " << c.index << " end " << c.end;
}

// Compares both results without stopping, so wrong glyphs do not hide a wrong count.
void Check(Shaper shaper, const Case& c) {
    const Result r = ShapeOnce(shaper, Codes(c.text), c.index, c.end);
    EXPECT_EQ(Hex(r.glyphs), c.glyphs) << c;
    EXPECT_EQ(r.consumed, c.consumed) << c;
}

// Gives the shaper the signature of Shaper, so that Check and ShapeAll can take it by address. The
// index goes in by reference, since the shaper reports its progress by moving it.
void Devanagari(StringW& out, const WCHAR* text, int& index, int end) {
    ShapeDevanagariText(out, text, index, end);
}
void Bengali(StringW& out, const WCHAR* text, int& index, int end) {
    ShapeBengaliText(out, text, index, end);
}
void Tamil(StringW& out, const WCHAR* text, int& index, int end) {
    ShapeTamilText(out, text, index, end);
}

// Each row of the tables below becomes a test of its own under this name, so one failing row does
// not keep the others from running.
class DevanagariSyllable : public testing::TestWithParam<Case> {};
TEST_P(DevanagariSyllable, Shapes) {
    Check(&Devanagari, GetParam());
}

// The letter 0915 is drawn in two parts, E045 and E0F2, and marks such as the virama E0C2 go
// between them. The sign 093F is typed after the consonants but drawn first, as E0CA, or as E0CB
// together with an anusvara. A leading 0930 094D moves the other way: in 0930 094D 0915 093E it
// comes out last, as E0C7, and a following anusvara turns that into E0C8.
INSTANTIATE_TEST_SUITE_P(
    Syllables, DevanagariSyllable,
    testing::Values(
        Case{"0915", 0, -1, "E045 E0F2", 1}, Case{"0915 094D", 0, -1, "E045 E0C2 E0F2", 2},
        Case{"0915 094D 0937 093F", 0, -1, "E0CA E043 E0B9 E0C9", 4},
        Case{"0915 093F 0902", 0, -1, "E0CB E045 E0F2", 3},
        Case{"0930 094D 0915 093E", 0, -1, "E045 E0F2 E0C9 E0C7", 4},
        Case{"0930 094D 0915 093E 0902", 0, -1, "E045 E0F2 E0C9 E0C8", 5},
        // The anusvara typed before the sign: the same glyphs, the next letter left.
        Case{"0930 094D 0915 0902 093E 0915", 0, -1, "E045 E0F2 E0C9 E0C8", 5},
        // The reph setting leaves a candrabindu after the sign, which then draws nothing.
        Case{"0930 094D 0915 093E 0901", 0, -1, "E045 E0F2 E0C9 E0C7", 4},
        Case{"0930 094D 0915 093E 0901", 4, -1, "", 1},
        Case{"0930 094D 0915", 0, -1, "E045 E0C7 E0F2", 3},
        Case{"0930 094D 0915 094D 0924", 0, -1, "E043 E069 E0C9 E0C7", 5},
        Case{"0915 094D 0930 0940", 0, -1, "E047 E0F2 E0D2", 4},
        Case{"0915 094D 0930", 0, -1, "E047 E0F2", 3},
        Case{"0915 094D 0930 094D 0924", 0, -1, "E047 E0F2 E069 E0C9", 5},
        Case{"0915 094D 0924 094D 0930", 0, -1, "E043 E06A E0C9", 5},
        Case{"0915 094D 0915 094D 0937", 0, -1, "E043 E043 E0B9 E0C9", 5},
        Case{"0915 094D 0924 094D", 0, -1, "E043 E069 E0C9 E0C2", 4},
        Case{"0930 0941", 0, -1, "E0AF E0FA", 2},
        Case{"091F 094D 0930 0941", 0, -1, "E05D E0D8 E0F5", 4},
        Case{"0915 093C 0941", 0, -1, "E045 E0D7 E0F2", 3},
        Case{"0958 0941", 0, -1, "E046 E0D6 E0F2", 2},
        Case{"0915 0942 0902", 0, -1, "E045 E0DA E0C6 E0F2", 3},
        Case{"0915 0947 0901", 0, -1, "E045 E0E5 E0F2", 3},
        Case{"0915 093E 0902", 0, -1, "E045 E0F2 E0C9 E0C6", 3},
        Case{"0915 0940 0901", 0, -1, "E045 E0F2 E0D2", 3}, // consumed, not drawn
        Case{"0915 0902", 0, -1, "E045 E0C6 E0F2", 2},
        Case{"0906 0902", 0, -1, "E02B E0C9 E0C6", 2}, Case{"0908 0901", 0, -1, "E03C E0C7", 2},
        Case{"0966", 0, -1, "E030", 1}, Case{"096F", 0, -1, "E039", 1},
        Case{"0903", 0, -1, "E03A", 1}, Case{"0945", 0, -1, "E0EC", 1}));

// Consumed and not drawn, as the tables have no glyph for them.
INSTANTIATE_TEST_SUITE_P(NotDrawn, DevanagariSyllable,
                         testing::Values(Case{"0965", 0, -1, "", 1}, Case{"0904", 0, -1, "", 1},
                                         Case{"090C", 0, -1, "", 1}, Case{"0960", 0, -1, "", 1},
                                         Case{"0961 0902", 0, -1, "", 2},
                                         Case{"093E", 0, -1, "", 1},
                                         Case{"094D 0915", 0, -1, "", 1},
                                         Case{"0902 093C 0915", 0, -1, "", 2}));

// Unlike the Arabic shaper, this one lets nothing beyond the end show. With 0915 094D 0915 ended
// at 2, the result is that of 0915 094D alone: a visible virama instead of the joining form E043.
INSTANTIATE_TEST_SUITE_P(EndOfTheConversion, DevanagariSyllable,
                         testing::Values(Case{"0915 094D 0915", 0, 2, "E045 E0C2 E0F2", 2},
                                         Case{"0915 094D 0915", 0, 1, "E045 E0F2", 1},
                                         Case{"0915 093E", 0, 1, "E045 E0F2", 1},
                                         Case{"0915 0902", 0, 1, "E045 E0F2", 1},
                                         Case{"0915 093E 0902", 0, 2, "E045 E0F2 E0C9", 2},
                                         Case{"0906 0902", 0, 1, "E02B E0C9", 1},
                                         Case{"0930 094D 0915 093E", 0, 3, "E045 E0C7 E0F2", 3}));

// Consonants without a form with RA below end their syllable at the virama before RA.
INSTANTIATE_TEST_SUITE_P(
    NoRaBelow, DevanagariSyllable,
    testing::Values(Case{"0932 094D 0930", 0, -1, "E0B1 E0C9 E0C2", 2},
                    Case{"0937 094D 0930 093F", 0, -1, "E0B9 E0C9 E0C2", 2},
                    Case{"0915 094D 0937 094D 0930", 0, -1, "E043 E0B9 E0C9 E0C2", 4},
                    Case{"0930 094D 0937 094D 0930", 0, -1, "E0B9 E0AE E0C7 E0FA", 5}));

TEST(DevanagariShaper, WholeTexts) {
    auto all = [](const char* text) {
        return Hex(ShapeAll(&Devanagari, 0x0900, 0x097F, Codes(text)));
    };
    // Two calls: the first takes 0932 094D and draws the virama E0C2, because 0932 has no form
    // with RA below; the second draws 0930 by itself as E0AE E0FA.
    EXPECT_EQ(all("0932 094D 0930"), "E0B1 E0C9 E0C2 E0AE E0FA");
    // The space lies outside 0900 to 097F, so it is copied instead of being handed to the shaper,
    // and shaping starts afresh after it.
    EXPECT_EQ(all("0915 093E 0020 0915"), "E045 E0F2 E0C9 0020 E045 E0F2");
}

// These rows also start in the middle of a text, because Bengali signs depend on the character
// before the cluster.
class BengaliCluster : public testing::TestWithParam<Case> {};
TEST_P(BengaliCluster, Shapes) {
    Check(&Bengali, GetParam());
}

// Signs drawn before the consonant differ by what precedes it: 09D5 gives E109 at the start or
// after U+09FF, and E110 after a space. 09CB is drawn on both sides, E109 in front and E176
// behind. 09C7 is different: it is not pulled into the cluster before it, so 0995 09C7 takes two
// calls. For conjuncts the longest known path counts, and 0996 09CD 0995 therefore consumes only
// its first letter.
INSTANTIATE_TEST_SUITE_P(
    Clusters, BengaliCluster,
    testing::Values(Case{"0995 09D5", 0, -1, "E109 E14B E19A", 2},
                    Case{"09FF 0995 09D5", 1, -1, "E109 E14B E19A", 2},
                    Case{"0020 0995 09D5", 1, -1, "E110 E14B E19A", 2},
                    Case{"0995 09BF", 0, -1, "E177 E14B E19A", 2},
                    Case{"0995 09CB", 0, -1, "E109 E14B E19A E176", 2},
                    Case{"0020 0995 09CC", 1, -1, "E110 E14B E19A E102", 2},
                    Case{"0995 09D1", 0, -1, "E105 E14B E19A", 2},
                    Case{"0020 0995 09D1", 1, -1, "E113 E14B E19A", 2},
                    Case{"0995 09BE", 0, -1, "E14B E19A E176", 2},
                    Case{"0995 09C7", 0, -1, "E14B E19A", 1}, Case{"0995 09C7", 1, -1, "E110", 1},
                    Case{"0995 09CD 09B7 09BF", 0, -1, "E177 E1B6", 4},
                    Case{"0996 09CD 09B0 09D5", 0, -1, "E109 E14C E116", 4},
                    Case{"0995 09CD 09AF 09CD 09AF", 0, -1, "E14B E19A E19A E1A8 E193", 5},
                    Case{"0997 09CD 09A9", 0, -1, "E14D E19D", 3},
                    Case{"0995 09CD 09B7 09CD 09AF", 0, -1, "E1B6 E193", 5},
                    Case{"09B8 09CD 0995 09CD 09B0 09C0", 0, -1, "E191 E1D2 E19A E178", 6},
                    Case{"0995 09CD 0995 09AE", 0, -1, "E1B0 E167", 4},
                    Case{"0995 09CD 0020", 0, -1, "E14B E126 E19A", 2},
                    Case{"0996 09CD 0995", 0, -1, "E14C", 1}, // consumes less than it looked at
                    Case{"09B7 09CD 0995 09FD", 0, -1, "E1AE 0152", 4},
                    Case{"09FF 09C7", 0, -1, "E120 E109", 2}, Case{"09CD 09BF", 0, -1, "E142", 2},
                    Case{"09CD 0995", 0, -1, "E126", 1},
                    Case{"099F", 0, -1, "E185 E158 E19A E1D6", 1}, Case{"09E6", 0, -1, "E130", 1},
                    Case{"09EF", 0, -1, "E139", 1},
                    // No entry: consumed, not drawn.
                    Case{"0981", 0, -1, "", 1}, Case{"098B", 0, -1, "", 1},
                    Case{"09E2", 0, -1, "", 1}, Case{"09F2", 0, -1, "", 1}));

// An end inside a conjunct sends the shaper back to the longest part it has glyphs for. In the row
// ending at 4 it stops after 3 characters, before the second virama. In the row ending at 5 the
// path without its vowel sign has no glyphs, so just 09B8 is drawn.
INSTANTIATE_TEST_SUITE_P(EndOfTheConversion, BengaliCluster,
                         testing::Values(Case{"0995 09CD 09B7", 0, 2, "E14B E126 E19A", 2},
                                         Case{"0995 09CD 09B7", 0, 1, "E14B E19A", 1},
                                         Case{"0995 09BF", 0, 1, "E14B E19A", 1},
                                         Case{"0995 09CD 09AF 09CD 09AF", 0, 4,
                                              "E14B E19A E19A E1A8", 3},
                                         Case{"09B8 09CD 0995 09CD 09B0 09C0", 0, 5, "E16D", 1}));

TEST(BengaliShaper, PathWithoutRowsGivesWayToItsLastRow) {
    // The first call follows the path through five characters, finds no glyphs at its end and
    // falls back to 09B8, E16D. The virama then stands alone as E126, and 0995 09CD 09B0 forms the
    // conjunct E119. The space is copied.
    EXPECT_EQ(Hex(ShapeAll(&Bengali, 0x0980, 0x09FF, Codes("09B8 09CD 0995 09CD 09B0 0020"))),
              "E16D E126 E119 0020");
}

// The Tamil rows cover letters with their signs, the few conjuncts, and signs that stand without a
// letter.
class TamilLetter : public testing::TestWithParam<Case> {};
TEST_P(TamilLetter, Shapes) {
    Check(&Tamil, GetParam());
}

// 0BC6 is drawn before its letter as E2AA, and 0BCC on both sides of it. 0B95 0BCD 0BB7 counts as
// one letter, E2FE, and takes signs like any other. 0BB7 0BCD 0BB0 joins only when 0BC0 follows;
// otherwise the call ends after the virama with E277. A sign without a letter gets a space to
// stand on, 0020 E2A3 for 0BBE. Codes such as 0BE6 that have no glyph come out as themselves,
// where the Devanagari and Bengali shapers draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Letters, TamilLetter,
    testing::Values(Case{"0B95", 0, -1, "E2E8", 1}, Case{"0B95 0BBE", 0, -1, "E2E8 E2A3", 2},
                    Case{"0B95 0BBF", 0, -1, "E241", 2}, Case{"0B95 0BC6", 0, -1, "E2AA E2E8", 2},
                    Case{"0B95 0BCC", 0, -1, "E2AA E2E8 E2F7", 2},
                    Case{"0B95 0BCD", 0, -1, "E282", 2}, Case{"0B95 0BCD 0BB7", 0, -1, "E2FE", 3},
                    Case{"0B95 0BCD 0BB7 0BCA", 0, -1, "E2AA E2FE E2A3", 4},
                    Case{"0B95 0BCD 0BB7 0BBF", 0, -1, "E256", 4},
                    Case{"0B95 0BCD 0BB7 0BCD", 0, -1, "E27A", 4},
                    Case{"0B95 0BCD 0BB7 0B82", 0, -1, "E2FE", 3},
                    Case{"0BB7 0BCD 0BB0 0BC0", 0, -1, "E2FF", 4},
                    Case{"0BB7 0BCD 0BB0", 0, -1, "E277", 2}, Case{"0BA8 0B82", 0, -1, "E296", 2},
                    Case{"0B95 0B82", 0, -1, "E2E8 0020", 2},
                    Case{"0B9C 0BC1", 0, -1, "E2FC E2A7", 2}, Case{"0BBE", 0, -1, "0020 E2A3", 1},
                    Case{"0BC6", 0, -1, "E2AA 0020", 1}, Case{"0BCD", 0, -1, "0020 E2A2", 1},
                    Case{"0BE6", 0, -1, "0BE6", 1}, Case{"0BF0", 0, -1, "0BF0", 1},
                    Case{"0BE7", 0, -1, "E231", 1}, Case{"0BD7", 0, -1, "E230", 1},
                    Case{"0B94", 0, -1, "E2E5 E2F7", 1}, Case{"0B83", 0, -1, "E2E7", 1},
                    Case{"0B85 0BBE", 0, -1, "E2DC", 1}));

// The end may cut a conjunct short. Ended at 3, 0B95 0BCD 0BB7 is still complete and gives E2FE,
// but 0BB7 0BCD 0BB0 lacks its 0BC0 and goes back to the first two characters.
INSTANTIATE_TEST_SUITE_P(EndOfTheConversion, TamilLetter,
                         testing::Values(Case{"0B95 0BCD 0BB7 0BCA", 0, 2, "E282", 2},
                                         Case{"0B95 0BCD 0BB7 0BCA", 0, 3, "E2FE", 3},
                                         Case{"0B95 0BCD", 0, 1, "E2E8", 1},
                                         Case{"0BB7 0BCD 0BB0 0BC0", 0, 3, "E277", 2}));

// Turns the display codes typed by the Indic Urdu layout back into characters. The way back is not
// one to one: E318 and E319 both give 060E, while E358 gives two characters. The codes run from
// E301 to E360, so the rows for E300 and E361 test both edges.
TEST(UrduGlyphTable, CodesAndTheirCharacters) {
    struct Row {
        char16_t code;
        // Hex codes, separated by spaces where one glyph stands for several characters.
        const char* characters;
    };
    const Row rows[] = {
        {0xE301, "0642"},
        {0xE360, "0622"},
        {0xE318, "060E"},
        {0xE319, "060E"},
        {0xE348, "0603"},
        {0xE349, "0603"},
        {0xE358, "0626 06CC"},
        {0xE35F, "0627 0626"},
        // ASCII punctuation comes back as ASCII.
        {0xE30B, "005B"},
        {0xE30C, "005D"},
        {0xE317, "002E"},
        {0xE346, "003A"},
        {0xE347, "002D"},
        {0xE355, "0021"},
        {0xE356, "002C"},
        {0xE357, "002F"},
        {0xE35D, "0028"},
        {0xE35E, "0029"},
        // Outside the keyboard's codes: the code itself.
        {0xE300, "E300"},
        {0xE361, "E361"},
        {0xE3FF, "E3FF"},
        {u'A', "0041"},
        {0x0627, "0627"},
    };
    for (const Row& row : rows) {
        // The code sits between two others, which must not show.
        const std::u16string units = {0xE301, row.code, 0xE302};
        const Text text(units);
        // Starts with old content to show that the result replaces it. MapCharacter of
        // CFontSignature, by contrast, appends.
        StringW out(u"old");
        // The 1 is the position of the tested code between its neighbours.
        MapUrduGlyphToChar(out, text.Get(), 1);
        EXPECT_EQ(Hex(ToU16(out)), row.characters) << Hex({row.code});
    }
}

} // namespace
