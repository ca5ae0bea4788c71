#include "tavrel/ArabicJoiningClasses.h"
#include "tavrel/Shapers.h"

#include "tavrel/text/support/GlyphCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace glyph_cases;
using AJ = CArabicJoiningClasses;
using UJ = CUrduIndicJoiningClasses;

void Arabic(StringW& out, const WCHAR* text, int& index, int end) {
    ShapeArabicText(out, text, index, end);
}

std::u16string ShapeArabic(const std::string& text, int end = -1) {
    return ShapeAll(&Arabic, 0x0600, 0x06FF, Codes(text), end);
}

TEST(ArabicJoiningClasses, TypesAndFormsOfTheRowKinds) {
    // A letter with a presentation form derives its other forms from the isolated one.
    EXPECT_EQ(AJ::GetJoiningType(0x0628), AJ::joinDual);
    EXPECT_EQ(AJ::NominalForm(0x0628), 0xFE8F);
    EXPECT_EQ(AJ::RightForm(0x0628), 0xFE90);
    EXPECT_EQ(AJ::LeftForm(0x0628), 0xFE91);
    EXPECT_EQ(AJ::MedialForm(0x0628), 0xFE92);
    // Right-joining: only the final form.
    EXPECT_EQ(AJ::GetJoiningType(0x0627), AJ::joinRight);
    EXPECT_EQ(AJ::RightForm(0x0627), 0xFE8E);
    EXPECT_EQ(AJ::LeftForm(0x0627), 0xFE8D);
    EXPECT_EQ(AJ::MedialForm(0x0627), 0xFE8D);
    // Drawn as itself in every position.
    for (WCHAR c : {WCHAR(0x06CC), WCHAR(0x0692), WCHAR(0x06D5), WCHAR(0x0640), WCHAR(0x064E)})
        for (WCHAR form :
             {AJ::NominalForm(c), AJ::RightForm(c), AJ::LeftForm(c), AJ::MedialForm(c)})
            EXPECT_EQ(form, c) << std::hex << unsigned(c);
    // Non-joining with a form; a row without entry; outside the block.
    EXPECT_EQ(AJ::GetJoiningType(0x0621), AJ::joinNone);
    EXPECT_EQ(AJ::RightForm(0x0621), 0xFE80);
    EXPECT_EQ(AJ::GetJoiningType(0x0653), AJ::joinNone);
    EXPECT_EQ(AJ::NominalForm(0x0653), 0x0653);
    EXPECT_EQ(AJ::GetJoiningType(0x200D), AJ::joinCausing);
    EXPECT_EQ(AJ::GetJoiningType(u'A'), AJ::joinNone);
    EXPECT_EQ(AJ::GetJoiningType(0x0640), AJ::joinCausing);
    EXPECT_EQ(AJ::GetJoiningType(0x0670), AJ::joinTransparent);
}

TEST(ArabicJoiningClasses, Predicates) {
    EXPECT_EQ(AJ::IsTransparent(u'~'), 1);
    EXPECT_EQ(AJ::IsTransparent(0x064B), 1);
    EXPECT_EQ(AJ::IsTransparent(0x0628), 0);
    EXPECT_EQ(AJ::IsJoinCausing(0x0627), 1); // right-joining counts
    EXPECT_EQ(AJ::IsJoinCausing(0x0621), 0);
    EXPECT_EQ(AJ::IsLeftJoinCausing(0x0627), 0);
    EXPECT_EQ(AJ::IsLeftJoinCausing(0x200D), 1);
    EXPECT_EQ(AJ::IsRightJoinCausing(0x0627), 1);
    EXPECT_EQ(AJ::IsRightJoinCausing(0x064E), 0);
    EXPECT_EQ(AJ::IsLeftJoining(0x0628), 0); // no row is left-joining
    EXPECT_EQ(AJ::IsDualJoining(0x0644), 1);
    EXPECT_EQ(AJ::IsRightJoining(0x0648), 1);
    EXPECT_EQ(AJ::IsNonJoining(0x0660), 1);
}

TEST(UrduIndicJoiningClasses, AnswersForThePrivateCopyOfTheBlock) {
    EXPECT_EQ(UJ::GetJoiningType(0xE321), AJ::joinNone);
    EXPECT_EQ(UJ::NominalForm(0xE321), 0xFE80);
    EXPECT_EQ(UJ::GetJoiningType(0xE344), AJ::joinDual);
    EXPECT_EQ(UJ::NominalForm(0xE344), 0xFEDD);
    EXPECT_EQ(UJ::MedialForm(0xE344), 0xFEE0);
    EXPECT_EQ(UJ::IsJoinCausing(0xE340), 1);
    EXPECT_EQ(UJ::NominalForm(0xE340), 0xE340); // its own form moves to E3xx
    EXPECT_EQ(UJ::IsTransparent(0xE34B), 1);
    EXPECT_EQ(UJ::GetJoiningType(0x0628), AJ::joinNone); // the Arabic block is outside
    EXPECT_EQ(UJ::GetJoiningType(0x200D), AJ::joinCausing);
}

struct WholeText {
    const char* text;
    int end;
    const char* glyphs;
};

class ArabicText : public testing::TestWithParam<WholeText> {};

TEST_P(ArabicText, ShapesInDisplayOrder) {
    const WholeText& c = GetParam();
    EXPECT_EQ(Hex(ShapeArabic(c.text, c.end)), c.glyphs) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    JoinedForms, ArabicText,
    testing::Values(
        WholeText{"0627", -1, "FE8D"},
        WholeText{"0627 0628", -1, "FE8E FE91"}, // beh to the alef's right
        WholeText{"0627 0020", -1, "FE8D 0020"}, WholeText{"0628", -1, "FE8F"},
        WholeText{"0628 0628 0628", -1, "FE90 FE92 FE91"},
        WholeText{"0628 064E 0628", -1, "FE90 064E FE91"}, // a mark does not break the join
        WholeText{"0628 007E 0628", -1, "FE90 007E FE91"}, // nor does a tilde
        WholeText{"0628 0640 0628", -1, "FE90 0640 FE91"}, // tatweel joins both sides
        WholeText{"0628 200D", -1, "FE90 200D"}, WholeText{"0628 0041", -1, "FE8F 0041"},
        WholeText{"0628 0031", -1, "FE8F 0031"}, WholeText{"0653", -1, "0653"},
        WholeText{"06CC 0628 06CC", -1, "06CC FE92 06CC"}, // farsi yeh is drawn as itself
        WholeText{"0692 0628", -1, "0692 FE91"}));

INSTANTIATE_TEST_SUITE_P(
    LamAlef, ArabicText,
    testing::Values(WholeText{"0627 0644", -1, "FEFB"},
                    WholeText{"0627 0644 0628", -1, "FEFC FE91"},
                    WholeText{"0627 064E 0644", -1, "064E FEFB"}, // the mark comes first
                    WholeText{"0625 0644", -1, "FEF9"}, WholeText{"0623 0644", -1, "FEF7"},
                    WholeText{"0622 0644 0628", -1, "FEF6 FE91"},
                    // The lam past the end: the alef is drawn here, joined towards it.
                    WholeText{"0627 0644", 1, "FE8E"}));

INSTANTIATE_TEST_SUITE_P(
    WordRules, ArabicText,
    testing::Values(WholeText{"0632 0645 06D5", -1, "FEB0 FEE3 FBA8"}, // 1
                    WholeText{"0631 06D5 0645", -1, "FEAE FBA8 FEE3"}, // 2
                    WholeText{"062A 06D5", -1, "FE95 FBA8"},           // 6
                    WholeText{"0644 06D5 067E", -1, "0644 FBA8 FB58"}, // 7
                    // A mark between the named letters: the rule does not apply, nothing is drawn
                    // twice and the mark stays.
                    WholeText{"0631 06D5 064E 0645", -1, "FEAD 06D5 064E FEE1"},
                    WholeText{"06CC 0633 064E 06CC 062C", -1, "06CC FEB4 064E 06CC FE9F"},
                    // A rule never consumes past the end.
                    WholeText{"0631 06D5 0645", 2, "FEAD 06D5"},
                    WholeText{"06CC 0633 06CC 062C", 3, "06CC FEB4 06CC"},
                    WholeText{"0627 06D2", 1, "FE8D"}));

// Sequences whose fixed renderings lost a letter or showed another: every letter is
// drawn, in the form the joining table gives it.
INSTANTIATE_TEST_SUITE_P(
    NoLetterLost, ArabicText,
    testing::Values(WholeText{"06CC 0643", -1,
                              "06CC FEDB"}, // kaf, not a hamza
                                            // The Urdu word jeem yeh seen yeh keeps both yehs.
                    WholeText{"06CC 0633 06CC 062C", -1, "06CC FEB4 06CC FE9F"},
                    WholeText{"0627 06D2", -1, "FE8D FBAE"}, // yeh barree stays
                    // Heh goal keeps its glyph beside the medial yeh, also before a letter.
                    WholeText{"06D5 06CC", -1, "06D5 FBFF"},
                    WholeText{"0628 06D5 06CC 0628", -1, "FE8F 06D5 FBFF FE91"},
                    // The alef dropped for the lam's ligature: the lam draws it.
                    WholeText{"0627 0644 06D5 067E", -1, "FEFB 06D5 FB56"},
                    WholeText{"0627 064E 0644 06D5 067E", -1, "064E FEFB 06D5 FB56"}));

TEST(ArabicShaper, LooksAheadPastTheEndButConsumesNothingThere) {
    const Result r = ShapeOnce(&Arabic, Codes("0628 0628"), 0, 1);
    EXPECT_EQ(Hex(r.glyphs), "FE90");
    EXPECT_EQ(r.consumed, 1);
    // The Part's form reads to the zero.
    StringW out;
    const Text text(Codes("0631 06D5 0645"));
    int index = 0;
    ShapeArabicText(out, text.Get(), index);
    EXPECT_EQ(Hex(ToU16(out)), "FEAE FBA8 FEE3");
    EXPECT_EQ(index, 3);
}

} // namespace
