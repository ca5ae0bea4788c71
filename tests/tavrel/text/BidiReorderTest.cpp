#include "tavrel/BidiReorder.h"

#include <fribidi.h>
#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tavrel/UnicodeCharTypes.h"

namespace {

// Hebrew letters written as A, B, G (alef, bet, gimel) in the cases below.
std::u16string Hebrew(std::u16string text) {
    for (char16_t& ch : text)
        if (ch == u'A' || ch == u'B' || ch == u'G')
            ch = ch == u'A' ? 0x05D0 : ch == u'B' ? 0x05D1 : 0x05D2;
    return text;
}

constexpr int L = 0, R = 1, EN = 2, AN = 5;

// A linear congruential generator: the same random lines on every machine.
struct Lcg {
    unsigned seed;
    // 0 to n - 1.
    unsigned operator()(unsigned n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    }
};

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

// The display order of a line by code points, each given by its index among the line's code
// points: as the reordering shows it (a character past U+FFFF must show its two units side
// by side, in their order), and as FriBidi's full algorithm does for a paragraph whose
// direction comes from its first letter, each grapheme cluster on one level and in reading
// order. Both return false when the line does not order.
bool OrderByCharacters(const std::u16string& line, std::vector<int>& order, int& base) {
    std::vector<int> character(line.size());
    int count = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool low = i > 0 && CUnicodeCharTypes::IsSurrogatePair(line[i - 1], line[i]);
        character[i] = low ? count - 1 : count++;
    }
    BidiReordering result;
    BidiReorder(line.c_str(), static_cast<int>(line.size()), result);
    base = result.baseLevel;
    order.clear();
    for (size_t k = 0; k < result.indexMap.size(); ++k) {
        const auto at = static_cast<size_t>(result.indexMap[k]);
        if (at > 0 && CUnicodeCharTypes::IsSurrogatePair(line[at - 1], line[at])) {
            // The low unit: right after its high one.
            if (k == 0 || result.indexMap[k - 1] != static_cast<int>(at) - 1)
                return false;
            continue;
        }
        order.push_back(character[at]);
    }
    return true;
}

// Whether each code point of the line starts a grapheme cluster, as the character break
// iterator finds them.
std::vector<bool> ClusterStarts(const std::u16string& line) {
    std::vector<bool> starts;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> it(
        ubrk_open(UBRK_CHARACTER, "", line.data(), static_cast<int32_t>(line.size()), &status),
        ubrk_close);
    EXPECT_TRUE(U_SUCCESS(status));
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && CUnicodeCharTypes::IsSurrogatePair(line[i - 1], line[i]))
            continue;
        starts.push_back(!U_SUCCESS(status) || ubrk_isBoundary(it.get(), static_cast<int32_t>(i)));
    }
    return starts;
}

bool FriBidiOrder(const std::u16string& line, std::vector<int>& order, int& base) {
    std::vector<FriBidiChar> chars;
    for (size_t i = 0; i < line.size(); ++i) {
        char32_t c = line[i];
        if (i + 1 < line.size() && CUnicodeCharTypes::IsSurrogatePair(line[i], line[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
            ++i;
        }
        chars.push_back(c);
    }
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    std::vector<FriBidiStrIndex> map(chars.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                     levels.data()) == 0)
        return false;
    for (FriBidiStrIndex i = 0; i < n; ++i)
        map[static_cast<size_t>(i)] = i;
    // The system's ordering keeps each grapheme cluster on the level of its first character,
    // where the full algorithm may give a mark or a joined part a level of its own.
    const std::vector<bool> starts = ClusterStarts(line);
    for (size_t i = 1; i < levels.size(); ++i)
        if (!starts[i])
            levels[i] = levels[i - 1];
    if (n > 0 && fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr,
                                      map.data()) == 0)
        return false;
    base = FRIBIDI_IS_RTL(direction) ? 1 : 0;
    order.assign(map.begin(), map.end());
    // ... and shows each cluster's characters side by side in reading order.
    std::vector<int> cluster(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        cluster[i] = (i > 0 ? cluster[i - 1] : 0) + (starts[i] ? 1 : 0);
    auto clusterAt = [&](size_t k) { return cluster[static_cast<size_t>(order[k])]; };
    for (size_t k = 0; k < order.size();) {
        size_t end = k + 1;
        while (end < order.size() && clusterAt(end) == clusterAt(k))
            ++end;
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(k),
                  order.begin() + static_cast<std::ptrdiff_t>(end));
        k = end;
    }
    return true;
}

std::string Utf8(const std::u16string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        char32_t c = line[i];
        if (i + 1 < line.size() && CUnicodeCharTypes::IsSurrogatePair(line[i], line[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
            ++i;
        }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, c < 0x80 ? "%c" : "<%X>", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

// The line shows as the full algorithm shows it, from the same paragraph direction.
void ExpectTheFullAlgorithmsOrder(const std::u16string& line) {
    SCOPED_TRACE(Utf8(line));
    std::vector<int> ours, theirs;
    int ourBase = -1, theirBase = -1;
    ASSERT_TRUE(OrderByCharacters(line, ours, ourBase));
    ASSERT_TRUE(FriBidiOrder(line, theirs, theirBase));
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ourBase, theirBase);
}

// Characters past U+FFFF take their classes from the Unicode data: letters of either
// direction, digits, emoji (other neutrals) and marks (with the character they are on) show
// where the full algorithm shows them.
TEST(BidiReorder, CharactersPastTheBasicPlaneOrderAsTheFullAlgorithmDoes) {
    const std::u16string lines[] = {
        // Ideographs between Hebrew words.
        u"\u05D0 \U00020000\U00020001 \u05D1",
        // An Adlam word (right to left) among Latin words, and one word of two faces.
        u"abc \U0001E900\U0001E901\U0001E902 def",
        u"ab\U0001E900\U0001E901cd",
        // Mathematical letters and digits in Arabic text, and the other way round.
        u"\u0628\u062A \U0001D400\U0001D401 \u062B",
        u"\u0628 \U0001D7CF\U0001D7D0 \u062A",
        u"a \U0001EE01\U0001EE02 b",
        // Emoji take the direction around them.
        u"\u05D0 \U0001F600 \u05D1",
        u"\u05D0\U0001F600\U0001F3FB\u05D1 ab",
        u"ab \U0001F600 \u05D0",
        // A mark past U+FFFF at a word's end stays with its letter.
        u"abc \U0001E900\U0001E94A def",
        u"\u05D0 a\U0001D167 \u05D1",
        // Letters of a right-to-left script past U+FFFF make a paragraph right to left;
        // digits after them stay in their order (Adlam's own are R), and so do Arabic
        // numbers past U+FFFF (Rumi numerals) after Arabic letters past U+FFFF.
        u"\U0001E900\U0001E901 abc",
        u"\U0001E900 \U0001E951\U0001E952 abc",
        u"\U0001EE01\U0001EE02 \U00010E61\U00010E62 ab",
        u"\U0001EE01 12 ab",
    };
    for (const std::u16string& line : lines)
        ExpectTheFullAlgorithmsOrder(line);
    // The first line by units: the ideographs keep their order, each one whole.
    BidiReordering result;
    BidiReorder(lines[0].c_str(), static_cast<int>(lines[0].size()), result);
    EXPECT_EQ(result.indexMap, (std::vector<int>{7, 6, 2, 3, 4, 5, 1, 0}));
    EXPECT_EQ(result.classes, (std::vector<int>{R, R, L, L, L, L, R, R}));
}

// Characters of the basic plane added to Unicode after the system's table (which has no class
// for them) take their classes from the Unicode data: Thaana and Syriac letters and U+0620 are
// right to left, CJK Extension A left to right, the rupee sign a terminator, and the keycap
// mark and the variation selectors go with the character they are on.
TEST(BidiReorder, CharactersTheTableLacksOrderAsTheFullAlgorithmDoes) {
    const std::u16string lines[] = {
        // A Thaana word in a Latin line, and Latin in a Thaana one.
        u"abc \u078B\u07A8\u0788\u07AC def",
        u"\u078B\u07A8\u0788\u07AC abc \u0780\u0781",
        // U+0620 inside an Arabic word, at its start and alone, among Latin words.
        u"ab \u0628\u0620\u062A cd",
        u"ab \u0620\u0628 cd",
        u"ab \u0620 cd",
        // Syriac among Latin words and on its own.
        u"abc \u0710\u0712\u0713 def",
        u"\u0710\u0712 \u0713\u0715",
        // Ideographs of Extension A between Hebrew words.
        u"\u05D0 \u3400\u3401 \u05D1",
        // The rupee sign between right-to-left words, and with digits in a Latin line.
        u"abc \u05D0 \u20B9 \u05D1",
        u"abc \u20B9100 def",
        // Keycaps and a selector after letters of either direction.
        u"x #\uFE0F\u20E3 y \u05D0",
        u"\u05D0 #\uFE0F\u20E3 \u05D1",
        u"ab \u05D0\uFE0F\u05D1 cd",
        u"\u05D0 a\u20E3b \u05D1",
    };
    for (const std::u16string& line : lines)
        ExpectTheFullAlgorithmsOrder(line);
}

// Every unit of a grapheme cluster takes the level and class of its first: a keycap in a
// right-to-left paragraph, a Hebrew letter with a mark the table makes left to right, joined
// emoji and a flag between Hebrew words, a digit with a skin tone, Hangul jamo. Random lines of
// such clusters, of letters of both directions, digits and neutrals, at every base level and
// with the line rules on and off, keep every cluster on one level and whole in display order,
// its units in reading order whichever way its level runs; a place of change is no part of a
// cluster.
TEST(BidiReorder, EveryUnitOfAClusterTakesTheLevelOfItsFirst) {
    BidiReordering result;
    const std::u16string keycap = u"x #\uFE0F\u20E3 y";
    BidiReorder(keycap.c_str(), static_cast<int>(keycap.size()), result, 1);
    EXPECT_EQ(result.levels, std::vector<BYTE>(keycap.size(), 2));
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), keycap);
    const std::u16string rightToLeft = Hebrew(u"A #\uFE0F\u20E3 B");
    BidiReorder(rightToLeft.c_str(), static_cast<int>(rightToLeft.size()), result);
    EXPECT_EQ(std::u16string(result.text.begin(), result.text.end()), Hebrew(u"B #\uFE0F\u20E3 A"));
    const std::u16string pointed = Hebrew(u"A\u0301 b");
    BidiReorder(pointed.c_str(), static_cast<int>(pointed.size()), result, 0);
    EXPECT_EQ(result.levels, (std::vector<BYTE>{1, 1, 0, 0}));
    EXPECT_EQ(result.classes, (std::vector<int>{R, R, L, L}));

    const std::u16string clusters[] = {u"#\uFE0F\u20E3",
                                       u"1\uFE0F\u20E3",
                                       u"\u05D0\u0301",
                                       u"a\u05B0",
                                       u"\u0628\u064E",
                                       u"\U0001F468\u200D\U0001F469",
                                       u"\U0001F1EF\U0001F1F5",
                                       u"1\U0001F3FB",
                                       u"x\u20DD",
                                       u"\u200D\u20DD",
                                       u"\u1100\u1161\u11A8",
                                       u"\u0628\u20E3",
                                       u"(\u0301",
                                       u"a\uFE0F",
                                       u" \u0301",
                                       u"\u0600"
                                       u"1",
                                       u"\u0915\u093F",
                                       u"\u0E01\u0E31"};
    const std::u16string singles[] = {u"a", u"b", u"\u05D0", u"\u0628", u"1", u"\u0661", u" ",
                                      u" ", u"!", u"(",      u")",      u"-", u"\u0780", u"\u0710"};
    Lcg next{17u};
    for (int round = 0; round < 3000; ++round) {
        std::u16string line;
        for (unsigned i = 1 + next(10); i > 0; --i)
            line += next(3) == 0 ? clusters[next(std::size(clusters))]
                                 : singles[next(std::size(singles))];
        const std::vector<bool> starts = ClusterStarts(line);
        // Whether unit k starts a cluster, and with the places of change as controls.
        std::vector<bool> unitStarts;
        for (size_t k = 0, c = 0; k < line.size(); ++k) {
            const bool low = k > 0 && CUnicodeCharTypes::IsSurrogatePair(line[k - 1], line[k]);
            unitStarts.push_back(!low && starts[c]);
            c += low ? 0 : 1;
        }
        // Places of change at units 2 and 5 or the first after them that is no surrogate.
        BidiDirectionChange changes[] = {{2, 1, 0}, {5, 2, 0}};
        for (BidiDirectionChange& change : changes)
            while (static_cast<size_t>(change.position) < line.size() &&
                   line[static_cast<size_t>(change.position)] >= 0xD800 &&
                   line[static_cast<size_t>(change.position)] <= 0xDFFF)
                ++change.position;
        changes[1].position = std::max(changes[1].position, changes[0].position + 1);
        for (int base : {-1, 0, 1, 2}) {
            for (int rulesOn = 0; rulesOn < 3; ++rulesOn) {
                BidiLineRules rules;
                rules.endTakesPrevious = rulesOn > 0;
                rules.neutralsFromNeighbours = rulesOn > 0;
                rules.changes = changes;
                rules.changeCount = rulesOn == 2 ? std::size(changes) : 0;
                BidiReorder(line.c_str(), static_cast<int>(line.size()), result, base, 0,
                            rulesOn > 0 ? &rules : nullptr);
                std::vector<int> place(line.size()); // of each unit in display order
                for (size_t k = 0; k < line.size(); ++k)
                    place[static_cast<size_t>(result.indexMap[k])] = static_cast<int>(k);
                auto isChange = [&](size_t k) {
                    return rules.changeCount > 0 && (static_cast<int>(k) == changes[0].position ||
                                                     static_cast<int>(k) == changes[1].position);
                };
                // Each cluster: one level, and side by side in display order.
                for (size_t first = 0, end = 0; first < line.size(); first = end) {
                    end = first + 1;
                    while (end < line.size() && !unitStarts[end] && !isChange(end) &&
                           !isChange(first))
                        ++end;
                    for (size_t k = first + 1; k < end; ++k) {
                        ASSERT_EQ(result.levels[k], result.levels[first])
                            << Utf8(line) << " unit " << k << " base " << base << " rules "
                            << rulesOn;
                        ASSERT_EQ(place[k], place[k - 1] + 1) << Utf8(line) << " unit " << k;
                    }
                }
            }
        }
    }
}

// Every character of the basic plane that joins the letter before it into one cluster keeps
// to it, in reading order, in a right-to-left line of letters: the quick look that skips
// lines holding no cluster finds each one, after a letter as after a space.
TEST(BidiReorder, EveryCharacterThatJoinsALetterStaysWithIt) {
    BidiReordering result;
    int joined = 0;
    for (char32_t c = 0x0300; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        for (const char16_t* before : {u"\u05D1\u05D2", u"\u05D1 "}) {
            const std::u16string line =
                std::u16string(before) + static_cast<char16_t>(c) + u"\u05D3";
            if (ClusterStarts(line)[2])
                continue;
            ++joined;
            BidiReorder(line.c_str(), static_cast<int>(line.size()), result, 1);
            const auto at = std::find(result.indexMap.begin(), result.indexMap.end(), 1);
            ASSERT_TRUE(at + 1 < result.indexMap.end() && at[1] == 2) << std::hex << unsigned(c);
        }
    }
    EXPECT_GT(joined, 1000);
}

// A surrogate without its partner is no character: an other neutral, which takes the
// direction of the letters around it.
TEST(BidiReorder, ASurrogateWithoutItsPartnerIsANeutral) {
    const std::u16string lines[] = {Hebrew(u"AB") + u'\xD83D' + Hebrew(u"G"),
                                    Hebrew(u"AB") + u'\xDE00' + Hebrew(u"G"),
                                    Hebrew(u"A") + u"\xDE00\xD83D" + Hebrew(u"G")};
    BidiReordering result;
    for (const std::u16string& line : lines) {
        BidiReorder(line.c_str(), static_cast<int>(line.size()), result, 0);
        std::vector<int> reversed;
        for (int i = static_cast<int>(line.size()); i-- > 0;)
            reversed.push_back(i);
        EXPECT_EQ(result.indexMap, reversed);
        EXPECT_EQ(result.classes, std::vector<int>(line.size(), R));
    }
}

// Random lines of letters of both directions in and past the basic plane (some the table
// lacks), digits, emoji, marks and white space order as FriBidi orders them. The alphabet
// keeps to what the system's algorithm shares with the full one: no brackets (it pairs none),
// no separators or terminators (it joins them to numbers by its own rules), no Arabic numbers
// (beside European numbers and letters it gives them and those their levels by its own
// simpler rules), no digits after Hebrew letters (it makes them Arabic numbers, as only
// Arabic letters do in the full one); and to characters of Unicode 10, the version of
// FriBidi's own data.
TEST(BidiReorder, RandomLinesPastTheBasicPlaneOrderAsTheFullAlgorithmDoes) {
    // The last six the table lacks: Thaana, Syriac, U+0620, CJK Extension A, the keycap mark
    // and a variation selector.
    const std::u16string alphabet[] = {
        u"a",          u"b",          u"\u0628",     u"\u062A",     u" ",
        u" ",          u"1",          u"2",          u"!",          u"\U00020000",
        u"\U0001D400", u"\U0001E900", u"\U0001E901", u"\U0001EE01", u"\U0001F600",
        u"\U0001D7CF", u"\U0001E94A", u"\U0001E951", u"\U0001F3FB", u"\u0780",
        u"\u0710",     u"\u0620",     u"\u3400",     u"\u20E3",     u"\uFE0F"};
    Lcg next{5u};
    for (int round = 0; round < 4000; ++round) {
        std::u16string line;
        const unsigned length = 1 + next(12);
        for (unsigned i = 0; i < length; ++i)
            line += alphabet[next(std::size(alphabet))];
        std::vector<int> ours, theirs;
        int ourBase = -1, theirBase = -1;
        ASSERT_TRUE(OrderByCharacters(line, ours, ourBase)) << Utf8(line);
        ASSERT_TRUE(FriBidiOrder(line, theirs, theirBase));
        ASSERT_EQ(ours, theirs) << Utf8(line);
    }
}
} // namespace

// The bound on pieces holds for every prefix of random lines of letters of both
// directions, digits, white space, neutrals, separators, terminators, controls,
// characters without data, what joins a grapheme cluster and characters past U+FFFF
// (skin tones and regional indicators among them), with random keys, at every base level and
// with the line rules on and off; it is exact for a line of one direction and one key.
TEST(BidiReorder, MostPiecesBoundsEveryPrefixsDisplayOrder) {
    const char16_t alphabet[] = {
        u'a', u'b', 0x05D0, 0x05D1, 0x0628, u'1', u'2', 0x0661, u' ', u' ', u'*', u'(', u')', u'-',
        u'+', u',', u'.', u':', u'$', u'%', 0x2013, u'"', u'\t', 0x2029, 0xF100, 0xE000, 0x0300,
        // What joins a cluster: marks, a selector, the keycap mark, the joiner, a spacing
        // mark, jamo, a prefix.
        0x05B0, 0xFE0F, 0x20E3, 0x200D, 0x0903, 0x1100, 0x1161, 0x0600,
        // Halves of characters past U+FFFF (letters of either direction, marks, emoji, a skin
        // tone, a regional indicator), paired or not.
        0xD83A, 0xDD00, 0xD835, 0xDD4A, 0xD83D, 0xDE00, 0xD83C, 0xDFFB, 0xDDEF};
    constexpr DWORD kBreak = 0xFFFFFFFF;
    Lcg next{11u};
    BidiReordering result;
    std::vector<long long> most;
    for (int round = 0; round < 4000; ++round) {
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
