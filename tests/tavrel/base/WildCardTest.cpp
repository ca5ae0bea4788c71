#include "tavrel/WildCard.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* text;
    const char16_t* pattern;
    int caseSensitive;
    int expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "pattern of " << std::char_traits<char16_t>::length(c.pattern) << " units, case "
        << c.caseSensitive;
}

const char16_t* const kCathedral = u"the cathedral";

class WildCardMatch : public testing::TestWithParam<Case> {};
class NonWildCardMatch : public testing::TestWithParam<Case> {};

TEST_P(WildCardMatch, GivesPosition) {
    const Case& c = GetParam();
    EXPECT_EQ(MatchWildCardString(c.text, c.pattern, c.caseSensitive), c.expected);
}

TEST_P(NonWildCardMatch, GivesPosition) {
    const Case& c = GetParam();
    EXPECT_EQ(MatchNonWildCardString(c.text, c.pattern, c.caseSensitive), c.expected);
}

// Each expected value is worked out by hand from the search procedures, which report the
// position in the text as shortened by a "?" and only let "?" stand for the unit q places
// after the text's start or after a separator, within a bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, WildCardMatch,
    testing::Values(
        // No star: a plain substring search.
        Case{kCathedral, u"cat", 1, 4}, Case{kCathedral, u"e c", 1, 2},
        Case{kCathedral, u"xyz", 1, -1},
        // A leading segment must begin at a word start but may end inside a word.
        Case{kCathedral, u"hed*", 1, -1}, Case{kCathedral, u"cat*", 1, 4},
        Case{kCathedral, u"at*", 1, -1}, Case{kCathedral, u"the*dral", 1, 0},
        Case{kCathedral, u"cat*ral", 1, 4}, Case{kCathedral, u"the*xyz", 1, -1},
        // After leading stars the segment may lie anywhere.
        Case{kCathedral, u"*hed*", 1, 7}, Case{kCathedral, u"*dral", 1, 9},
        Case{kCathedral, u"**hed**ral", 1, 7}, Case{kCathedral, u"*ral*the", 1, -1},
        // Stars only, empty and quotes-only patterns.
        Case{kCathedral, u"*", 1, 1}, Case{kCathedral, u"***", 1, 1}, Case{u"", u"*", 1, 1},
        Case{kCathedral, u"", 1, -1}, Case{kCathedral, u"\"\"", 1, -1},
        // Quotes leave the pattern, not the text.
        Case{kCathedral, u"\"e c\"", 1, 2}, Case{u"say \"hi\"", u"\"hi\"", 1, 5},
        Case{u"say \"hi\"", u"\"", 1, -1},
        // Case.
        Case{kCathedral, u"CAT", 0, 4}, Case{kCathedral, u"CAT", 1, -1},
        Case{u"\u00C9COLE", u"\u00E9cole", 0, 0}, Case{u"\u00C9COLE", u"\u00E9cole", 1, -1},
        Case{u"STRASSE", u"stra\u00DFe", 0, -1}, // no simple upper case for U+00DF
        // Question marks.
        Case{u"bat", u"b?t", 1, 0}, Case{u"bat", u"b??", 1, 0},
        Case{kCathedral, u"cathedra?", 1, -1}, // the word start is past the bound
        Case{u"the cat", u"cat?", 1, 3},       // found in "thecat"
        Case{u"the cats", u"cat?", 1, 3}, Case{u"the cat", u"c?t", 1, 4},
        Case{u"one two", u"t?o", 1, 4}, Case{u"a bxc", u"b?c", 1, 2},
        Case{u"x cat", u"cat?", 1, -1}));

INSTANTIATE_TEST_SUITE_P(Cases, NonWildCardMatch,
                         testing::Values(
                             // Whole words only without a star.
                             Case{kCathedral, u"cat", 1, -1}, Case{kCathedral, u"the", 1, 0},
                             Case{kCathedral, u"cathedral", 1, 4},
                             Case{kCathedral, u"the cathedral", 1, 0},
                             Case{kCathedral, u"\"the cathedral\"", 1, 0},
                             // Stars let a match begin or end inside a word.
                             Case{kCathedral, u"cat*", 1, 4}, Case{kCathedral, u"*dral", 1, 9},
                             Case{kCathedral, u"*hed", 1, -1}, Case{kCathedral, u"*hed*", 1, 7},
                             Case{kCathedral, u"**", 1, 1}, Case{kCathedral, u"", 1, -1},
                             Case{kCathedral, u"the*ral", 1, 0},
                             Case{kCathedral, u"the*hed", 1, -1},
                             // Separators are the run-time's punctuation, white space and controls.
                             Case{u"end.start", u"start", 1, 4}, Case{u"endstart", u"start", 1, -1},
                             Case{u"a\tb", u"b", 1, 2}, Case{u"(word)", u"word", 1, 1},
                             // Case.
                             Case{kCathedral, u"THE", 0, 0}, Case{kCathedral, u"THE", 1, -1},
                             // Question marks within the word search.
                             Case{u"bat", u"b?t", 1, 0}, Case{u"the cat", u"c?t", 1, 4},
                             Case{kCathedral, u"cathedra?", 1, -1}));

TEST(WildCard, IsWildCardString) {
    EXPECT_TRUE(IsWildCardString(u"a*b"));
    EXPECT_TRUE(IsWildCardString(u"a?b"));
    EXPECT_FALSE(IsWildCardString(u"a\"b"));
    EXPECT_FALSE(IsWildCardString(u""));
    EXPECT_FALSE(IsWildCardString(nullptr));
}

TEST(WildCard, NullArgumentsCountAsEmpty) {
    EXPECT_EQ(MatchWildCardString(nullptr, u"*", 1), 1);
    EXPECT_EQ(MatchWildCardString(nullptr, u"a", 1), -1);
    EXPECT_EQ(MatchWildCardString(u"abc", nullptr, 0), -1);
    EXPECT_EQ(MatchNonWildCardString(u"abc", nullptr, 0), -1);
}

} // namespace
