#include "tavrel/BidiReorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hebrew letters written as A, B, G (alef, bet, gimel) in the cases below.
std::u16string Hebrew(std::u16string text) {
    for (char16_t& ch : text)
        if (ch == u'A' || ch == u'B' || ch == u'G')
            ch = ch == u'A' ? 0x05D0 : ch == u'B' ? 0x05D1 : 0x05D2;
    return text;
}

constexpr int L = 0, R = 1, EN = 2, AN = 5;

TEST(BidiReorder, DisplayOrderIndexMapAndClasses) {
    struct Case {
        std::u16string logical;
        std::u16string display;
        std::vector<int> indexMap;
        std::vector<int> classes; // empty: not checked
        int base;
    } cases[] = {
        {u"ab 12 cd", u"ab 12 cd", {0, 1, 2, 3, 4, 5, 6, 7}, {L, L, L, EN, EN, L, L, L}, 0},
        // Numbers after right-to-left letters keep their order, left of the letters.
        {u"ABG 123", u"123 GBA", {4, 5, 6, 3, 2, 1, 0}, {AN, AN, AN, R, R, R, R}, 1},
        // The first letter, not the digits, makes the paragraph right-to-left.
        {u"123 ABG", u"GBA 123", {6, 5, 4, 3, 0, 1, 2}, {R, R, R, R, AN, AN, AN}, 1},
        // Space between a left-to-right and a right-to-left word: the embedding direction.
        {u"ab AB", u"ab BA", {0, 1, 2, 4, 3}, {L, L, L, R, R}, 0},
        {u"ab ABG cd", u"ab GBA cd", {0, 1, 2, 5, 4, 3, 6, 7, 8}, {}, 0},
        {u"a AB 12", u"a 12 BA", {0, 1, 5, 6, 4, 3, 2}, {}, 0},
        // A full stop between digits is one of them; between a letter and a digit a
        // neutral.
        {u"AB 1.5", u"1.5 BA", {3, 4, 5, 2, 1, 0}, {AN, EN, AN, R, R, R}, 1},
        {u"A.1", u"1.A", {2, 1, 0}, {AN, R, R}, 1},
        {u"", u"", {}, {}, 0},
        {u"1 2", u"1 2", {0, 1, 2}, {EN, L, EN}, 0},
        // A number after a left-to-right letter stays whole, separators and all.
        {u"a 123A", u"a 123A", {0, 1, 2, 3, 4, 5}, {L, L, EN, EN, EN, R}, 0},
        {u"a1,2ABG", u"a1,2GBA", {0, 1, 2, 3, 6, 5, 4}, {L, EN, EN, EN, R, R, R}, 0},
        {u"ab 12.5% A", u"ab 12.5% A", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 0},
    };
    BidiReordering result;
    for (const Case& c : cases) {
        std::u16string logical = Hebrew(c.logical);
        BidiReorder(logical.c_str(), static_cast<int>(logical.size()), result);
        std::u16string display(result.text.begin(), result.text.end());
        EXPECT_EQ(display, Hebrew(c.display)) << std::string(c.logical.begin(), c.logical.end());
        EXPECT_EQ(result.indexMap, c.indexMap);
        if (!c.classes.empty()) {
            EXPECT_EQ(result.classes, c.classes);
        }
        EXPECT_EQ(result.baseLevel, c.base);
        for (size_t i = 0; i < result.indexMap.size(); ++i)
            EXPECT_EQ(result.text[i], logical[result.indexMap[i]]);
    }
}

TEST(BidiReorder, LengthUpToTheZeroAndCharactersWithoutData) {
    BidiReordering result;
    std::u16string text = Hebrew(u"AB\uFFFF");
    BidiReorder(text.c_str(), -1, result);
    EXPECT_EQ(result.indexMap, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(result.classes[0], -1); // keeps the base level and its class
    BidiReorder(text.c_str(), 1, result);
    EXPECT_EQ(result.text.size(), 1u);
}

TEST(BidiReorder, AGivenBaseLevelAndAnOverride) {
    BidiReordering result;
    const std::u16string text = Hebrew(u"AB 12");
    // Found from the first letter, the base is 1; given as 0, the Hebrew letters, the
    // space and the numbers (Arabic numbers after them) reach the same levels.
    BidiReorder(text.c_str(), static_cast<int>(text.size()), result);
    EXPECT_EQ(result.baseLevel, 1);
    EXPECT_EQ(result.levels, (std::vector<BYTE>{1, 1, 1, 2, 2}));
    BidiReorder(text.c_str(), static_cast<int>(text.size()), result, 0, 0);
    EXPECT_EQ(result.baseLevel, 0);
    EXPECT_EQ(result.levels, (std::vector<BYTE>{1, 1, 1, 2, 2}));
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), Hebrew(u"12 BA"));
    // A left-to-right text given base 1 keeps its word in order; its trailing space takes
    // the base direction and moves to the left.
    const std::u16string latin = u"ab ";
    BidiReorder(latin.c_str(), 3, result);
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), latin);
    BidiReorder(latin.c_str(), 3, result, 1, 0);
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), u" ab");
    // Overrides: every character one way, whatever its class.
    BidiReorder(text.c_str(), static_cast<int>(text.size()), result, 0, 1);
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), text);
    EXPECT_EQ(result.classes, (std::vector<int>(5, L)));
    BidiReorder(latin.c_str(), 3, result, 0, 2);
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), u" ba");
    EXPECT_EQ(result.levels, (std::vector<BYTE>{1, 1, 1}));
}

// A line whose caller needs no display text gets the same order, classes and levels, and
// no text; the same result object then serves a caller that does need it.
TEST(BidiReorder, LineWithoutTextOrdersAlike) {
    const BidiDirectionChange changes[] = {{3, 1, 0}, {9, 2, 2}};
    const std::u16string lines[] = {Hebrew(u"ab (AB) 1.2 -5% GA cd"), Hebrew(u"AB (x) 12,3 b"),
                                    Hebrew(u"x+1 = ABG: 7 (y)"), u""};
    for (const std::u16string& line : lines) {
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        for (int base : {0, 1}) {
            BidiLineRules rules;
            rules.changes = changes;
            rules.changeCount = line.size() > 9 ? 2 : 0;
            rules.endTakesPrevious = true;
            rules.neutralsFromNeighbours = true;
            BidiReordering full;
            BidiReorder(line.c_str(), static_cast<int>(line.size()), full, base, 0, &rules);
            rules.withoutText = true;
            BidiReordering bare;
            BidiReorder(line.c_str(), static_cast<int>(line.size()), bare, base, 0, &rules);
            EXPECT_TRUE(bare.text.empty());
            EXPECT_EQ(bare.indexMap, full.indexMap);
            EXPECT_EQ(bare.classes, full.classes);
            EXPECT_EQ(bare.levels, full.levels);
            EXPECT_EQ(bare.neighbourR, full.neighbourR);
            EXPECT_EQ(bare.endLevel, full.endLevel);
            rules.withoutText = false;
            BidiReorder(line.c_str(), static_cast<int>(line.size()), bare, base, 0, &rules);
            EXPECT_EQ(bare.text, full.text);
        }
    }
}

} // namespace

// The bound on pieces holds for every prefix of random lines of letters of both
// directions, digits, white space, neutrals, separators, terminators, controls and
// characters without data, with random keys, at every base level and with the line rules
// on and off; it is exact for a line of one direction and one key.
TEST(BidiReorder, MostPiecesBoundsEveryPrefixsDisplayOrder) {
    const char16_t alphabet[] = {u'a',   u'b',  0x05D0, 0x05D1, 0x0628, u'1',  u'2',
                                 0x0661, u' ',  u' ',   u'*',   u'(',   u')',  u'-',
                                 u'+',   u',',  u'.',   u':',   u'$',   u'%',  0x2013,
                                 u'"',   u'\t', 0x2029, 0xF100, 0xE000, 0x0300};
    constexpr DWORD kBreak = 0xFFFFFFFF;
    unsigned seed = 11;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    };
    BidiReordering result;
    std::vector<long long> most;
    for (int round = 0; round < 3000; ++round) {
        const int length = 1 + static_cast<int>(next(24));
        std::u16string text;
        std::vector<DWORD> keys;
        // Mostly runs of one kind, so that long stretches of one level come up.
        const unsigned kinds = 1 + next(std::size(alphabet));
        for (int i = 0; i < length; ++i) {
            text += alphabet[next(kinds)];
            const unsigned key = next(8);
            keys.push_back(key == 0 ? kBreak : key < 5 ? 1 : 2);
        }
        BidiMostPieces(text.c_str(), keys.data(), length, kBreak, most);
        ASSERT_EQ(most.size(), static_cast<size_t>(length) + 1);
        for (int m = 0; m <= length; ++m) {
            for (int base : {0, 1, 2}) {
                for (bool rulesOn : {false, true}) {
                    BidiLineRules rules;
                    rules.endTakesPrevious = rulesOn;
                    rules.neutralsFromNeighbours = rulesOn;
                    BidiReorder(text.c_str(), m, result, base, 0, &rules);
                    long long pieces = 0;
                    DWORD before = kBreak;
                    for (int k = 0; k < m; ++k) {
                        const DWORD key = keys[static_cast<size_t>(result.indexMap[k])];
                        if (key != kBreak && key != before)
                            ++pieces;
                        before = key;
                    }
                    ASSERT_LE(pieces, most[m])
                        << "round " << round << " prefix " << m << " base " << base;
                }
            }
        }
    }
    // One direction, one key: one piece, as the reordering shows it.
    const std::u16string hebrew = u"\u05D0\u05D1 (\u05D2) \u05D3";
    const std::vector<DWORD> same(hebrew.size(), 1);
    BidiMostPieces(hebrew.c_str(), same.data(), static_cast<int>(hebrew.size()), kBreak, most);
    EXPECT_EQ(most.back(), 1);
    BidiMostPieces(u"", nullptr, 0, kBreak, most);
    EXPECT_EQ(most, std::vector<long long>{0});
}
