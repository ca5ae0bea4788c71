/*
 * Checks how a line of script items is put into visual order for mixed left-to-right and
 * right-to-left text. Line turns a short notation into items, ResolveBidiOrder reorders them in
 * place and fills the order and type arrays, and Visual turns the result back into the notation
 * for comparison. The direction state goes in and out of each call, so one line's level and
 * override reach the next. The later tests take the parts singly: resolving a neutral, reversing a
 * run, mirroring a bracket, and ReordersLine, which tells whether a unit can disturb logical order
 * at all.
 */
#include "kolvane/ScriptBidiOrder.h"
#include "tavrel/BidiReorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Test notation: A, B, C stand for Hebrew letters; '#' takes the next direction item.
WCHAR Unit(char16_t c) {
    // A, B and C become U+05D0 to U+05D2, so the tables stay readable in editors that would
    // themselves reorder Hebrew. Capitals past C stay Latin.
    if (c >= u'A' && c <= u'C')
        return static_cast<WCHAR>(0x05D0 + (c - u'A'));
    return c;
}

char16_t Back(WCHAR c) {
    if (c >= 0x05D0 && c <= 0x05D2)
        return static_cast<char16_t>(u'A' + (c - 0x05D0));
    // A direction item is known by its code alone; its level and override don't show in the visual
    // text and are checked through the direction state instead.
    if (c == SCRIPT_DIRECTION_ITEM)
        return u'#';
    return c;
}

using Items = CArray<CMCItem, CMCItem&>;

// Makes one item per UTF-16 unit, so a position in the text is also a position in the order and
// type arrays.
Items Line(const std::u16string& text, const std::vector<std::u16string>& directions = {}) {
    Items items;
    size_t next = 0;
    for (char16_t c : text) {
        if (c == u'#') {
            // The string is the item's code followed by the units Dir makes. Each '#' uses up one
            // entry, and at() throws if a row gives fewer entries than it has '#'.
            std::u16string s = u"\uF321" + directions.at(next++);
            CMCItem item(__mc_item_flags(0), s.c_str());
            items.Add(item);
        } else {
            // Needs a named object, since the array's Add takes a non-const reference.
            CMCItem item(__mc_item_flags(0), Unit(c));
            items.Add(item);
        }
    }
    return items;
}

std::u16string Visual(const Items& items) {
    std::u16string s;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        s += Back(items[i].GetCode());
    return s;
}

std::vector<int> Vec(const CArray<int, int>& a) {
    return std::vector<int>(a.GetData(), a.GetData() + a.GetSize());
}

// A direction item's units: level + 1, override + 1.
std::u16string Dir(int level, int override) {
    // The 1 added keeps a level or override of 0 from becoming a null unit, which would end the
    // string when Line passes it as c_str(). Dir(0, 2) gives the units 1 and 3.
    return {static_cast<char16_t>(level + 1), static_cast<char16_t>(override + 1)};
}

// One line and its outcome. The types are listed in visual order, as the function leaves them:
// "A1" at base 0 shows as "1A" with {AN, R}, the digit first. A row that leaves out the state
// expects level 0 and no override.
struct Case {
    const char* name;
    int base;
    std::u16string text;
    std::vector<std::u16string> directions;
    std::u16string visual;
    std::vector<int> types;
    __mc_direction_state after{};
};

// The class numbers as they appear in the types array; X is what a code without a class keeps.
constexpr int L = 0, R = 1, EN = 2, AN = 5, ON = 10, X = -1;

TEST(ResolveBidiOrder, OrdersLinesOfItems) {
    // Two rows to trace. "#aA" with level 1 at base 0: the item stays at level 0, A sits at level
    // 1 and a at level 2, so the pair turns round to "Aa". "#a" with level 1 at base 1: the levels
    // add up to 2, a stays left-to-right, and the line at level 1 puts the item last, while the
    // state still reports the relative level 1.
    const std::vector<Case> cases = {
        {"only left-to-right letters", 0, u"abc", {}, u"abc", {L, L, L}},
        {"Hebrew between Latin words",
         0,
         u"abc ABC def",
         {},
         u"abc CBA def",
         {L, L, L, L, R, R, R, L, L, L, L}},
        {"digits and a terminator in a right-to-left paragraph",
         1,
         u"12%",
         {},
         u"12%",
         {AN, AN, EN}},
        {"EN after L, base 0", 0, u"a1", {}, u"a1", {L, EN}},
        {"EN after L, base 1", 1, u"a1", {}, u"a1", {L, EN}},
        {"EN after R, base 0", 0, u"A1", {}, u"1A", {AN, R}},
        {"EN after R, base 1", 1, u"A1", {}, u"1A", {AN, R}},
        {"EN alone, base 0", 0, u"1", {}, u"1", {EN}},
        {"EN alone, base 1", 1, u"1", {}, u"1", {AN}},
        {"EN after R past an AN", 0, u"A1 2", {}, u"2 1A", {AN, R, AN, R}},
        {"CS between two EN", 0, u"1,2", {}, u"1,2", {EN, EN, EN}},
        {"CS between two L", 0, u"a,b", {}, u"a,b", {L, L, L}},
        {"CS between L and EN", 0, u"a,1", {}, u"a,1", {L, L, EN}},
        {"CS between unclassified codes", 0, u"\uF310,\uF310", {}, u"\uF310,\uF310", {X, L, X}},
        {"ES between two R", 0, u"A+B", {}, u"B+A", {R, R, R}},
        {"CS first before L", 0, u",a", {}, u",a", {L, L}},
        {"CS first before R", 0, u",A", {}, u"A,", {R, R}},
        {"CS last after L", 0, u"a,", {}, u"a,", {L, L}},
        {"ET beside EN", 0, u"1%", {}, u"1%", {EN, EN}},
        {"ET before EN", 0, u"%1", {}, u"%1", {EN, EN}},
        {"ET alone", 0, u"%", {}, u"%", {L}},
        {"ET alone at base 1", 1, u"%", {}, u"%", {R}},
        {"ON between two ON", 0, u"a!!!b", {}, u"a!!!b", {L, L, ON, L, L}},
        {"ON between two EN", 0, u"1!2", {}, u"1!2", {EN, EN, EN}},
        {"ON between L and R", 0, u"a!A", {}, u"a!A", {L, L, R}},
        {"bracket between L and R is not mirrored", 0, u"a(A", {}, u"a(A", {L, L, R}},
        {"bracket between two R is mirrored", 0, u"A(B", {}, u"B)A", {R, R, R}},
        {"brackets around R text", 0, u"a (AB) c", {}, u"a (BA) c", {L, L, R, R, R, R, L, L}},
        {"neutral at the end after L", 0, u"a !", {}, u"a !", {L, L, L}},
        {"space at the end after L", 1, u"a ", {}, u"a ", {L, L}},
        {"space at the end after R", 0, u"A ", {}, u" A", {R, R}},
        {"space at the end after R, then digits", 0, u"A 1 ", {}, u" 1 A", {R, AN, R, R}},
        {"direction item raises the level", 0, u"#aA", {Dir(1, 0)}, u"#Aa", {ON, R, L}, {1, 0}},
        {"override 1 makes letters L", 0, u"#AB", {Dir(0, 1)}, u"#AB", {ON, L, L}, {0, 1}},
        {"override 2 makes letters R", 0, u"#ab", {Dir(0, 2)}, u"#ba", {ON, R, R}, {0, 2}},
        {"level relative to the base", 1, u"#a", {Dir(1, 0)}, u"a#", {L, ON}, {1, 0}},
        {"a later item ends the override",
         0,
         u"#ab#cd",
         {Dir(0, 2), Dir(0, 0)},
         u"#ba#cd",
         {ON, R, R, ON, L, L}},
        {"short direction items change nothing",
         0,
         u"#a#b",
         {u"", u"\x02"},
         u"#a#b",
         {ON, L, ON, L}},
        {"a crafted level is held at the bound",
         0,
         u"#a",
         {Dir(0xFFFE, 0)},
         u"#a",
         {ON, L},
         {125, 0}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure, as the checks below are the same for each row.
        SCOPED_TRACE(c.name);
        Items items = Line(c.text, c.directions);
        CArray<int, int> order;
        CArray<int, int> types;
        __mc_direction_state direction;
        ResolveBidiOrder(items, order, direction, types, c.base);
        std::u16string expected;
        for (char16_t ch : c.visual)
            expected += ch;
        EXPECT_EQ(Visual(items), expected);
        EXPECT_EQ(Vec(types), c.types);
        EXPECT_EQ(direction.level, c.after.level);
        EXPECT_EQ(direction.override, c.after.override);
    }
}

TEST(ResolveBidiOrder, DirectionStateCarriesIntoTheNextLine) {
    Items first = Line(u"#a", {Dir(0, 2)});
    CArray<int, int> order;
    CArray<int, int> types;
    __mc_direction_state direction;
    ResolveBidiOrder(first, order, direction, types, 0);
    // The rest of the test builds on this override, so it stops here if the first line did not
    // leave it behind.
    ASSERT_EQ(direction.override, 2);

    Items second = Line(u"ab");
    ResolveBidiOrder(second, order, direction, types, 0);
    EXPECT_EQ(Visual(second), u"ba");
    // Without the carried override "ab" would stay {0, 1}; override 2 makes both letters
    // right-to-left and gives {1, 0}.
    EXPECT_EQ(Vec(order), (std::vector<int>{1, 0}));

    // Level 1 on base 0 treats the line as right-to-left: A at level 1 and a at level 2 show as
    // "Aa", though the line has no direction item of its own.
    direction = {1, 0};
    Items third = Line(u"aA");
    ResolveBidiOrder(third, order, direction, types, 0);
    EXPECT_EQ(Visual(third), u"Aa");
    EXPECT_EQ(direction.level, 1);

    // A stored level far out of range starts the line at the bound and comes back from it.
    direction = {-5000, 0};
    Items fourth = Line(u"A");
    ResolveBidiOrder(fourth, order, direction, types, 1);
    // The state is relative to the base: the lowest level is 0, and 0 less the base of 1 is -1.
    EXPECT_EQ(direction.level, -1);
}

TEST(ResolveBidiOrder, EmptyLineChangesNothing) {
    Items items;
    CArray<int, int> order;
    CArray<int, int> types;
    // Marker values that would be lost if the arrays were cleared or resized. After an empty line
    // a caller therefore still holds the previous line's order and types.
    order.Add(7);
    types.Add(8);
    __mc_direction_state direction{3, 2};
    ResolveBidiOrder(items, order, direction, types, 0);
    EXPECT_EQ(Vec(order), std::vector<int>{7});
    EXPECT_EQ(Vec(types), std::vector<int>{8});
    EXPECT_EQ(direction.level, 3);
    EXPECT_EQ(direction.override, 2);
}

TEST(ResolveBidiOrder, OrderIsAPermutationAndItemsFollowIt) {
    const std::u16string pool = u"abAB12,.+%!() \uF000\uF100";
    // A fixed seed gives the same 300 lines on each run, so a failing round can be repeated.
    std::mt19937 random(59);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        std::vector<std::u16string> directions;
        // Between 0 and 23 items, so empty lines come up too.
        const int n = static_cast<int>(random() % 24);
        for (int i = 0; i < n; ++i) {
            if (random() % 10 == 0) {
                text += u'#';
                directions.push_back(
                    Dir(static_cast<int>(random() % 4), static_cast<int>(random() % 3)));
            } else {
                text += pool[random() % pool.size()];
            }
        }
        Items items = Line(text, directions);
        // Copied before the call, because the items are reordered in place and the logical line is
        // needed for the comparison below.
        const Items logical = items;
        CArray<int, int> order;
        CArray<int, int> types;
        __mc_direction_state direction{static_cast<int>(random() % 3), 0};
        ResolveBidiOrder(items, order, direction, types, static_cast<int>(random() % 2));
        // Sizes are asserted first, since the loops below index both arrays up to n.
        ASSERT_EQ(order.GetSize(), items.GetSize());
        ASSERT_EQ(types.GetSize(), items.GetSize());
        std::vector<int> sorted = Vec(order);
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the order must read 0, 1, 2 and so on, which rules out a position that is
        // missing or used twice.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
        for (int k = 0; k < n; ++k) {
            // order[k] is the logical position of the item shown at visual position k, not the
            // other way round.
            const WCHAR was = logical[order[k]].GetCode();
            const WCHAR is = items[k].GetCode();
            // A bracket may have been swapped for its partner in a right-to-left run, so either
            // form is accepted; other codes must arrive unchanged.
            if (was == u'(' || was == u')')
                EXPECT_TRUE(is == u'(' || is == u')');
            else
                EXPECT_EQ(is, was);
            // Strong letters outside an override keep their class.
            if (was == u'a' && direction.override == 0 && directions.empty()) {
                // Indexed by k and not by order[k], because the types have been moved into visual
                // order along with the items.
                EXPECT_EQ(types[k], L);
            }
        }
    }
}

// Each thread orders with its own working space: threads ordering at once get what one
// thread gets, and nothing is left behind when they end.
TEST(ResolveBidiOrder, ThreadsOrderAlike) {
    const std::u16string lines[] = {u"ab (AB) 12 C", u"AB #x, 3 (y)", u"#A b 1.5% BC"};
    const std::vector<std::u16string> directions = {Dir(1, 0)};
    auto orderAll = [&] {
        std::vector<std::u16string> out;
        for (int round = 0; round < 200; ++round)
            for (const std::u16string& line : lines) {
                // Only lines with a '#' are given a direction; Line would not use it for the
                // others.
                Items items = Line(line, line.find(u'#') == std::u16string::npos
                                             ? std::vector<std::u16string>{}
                                             : directions);
                CArray<int, int> order;
                CArray<int, int> types;
                __mc_direction_state direction;
                // Alternates the base between 0 and 1, so each line is ordered in both paragraph
                // directions.
                ResolveBidiOrder(items, order, direction, types, round % 2);
                out.push_back(Visual(items));
            }
        return out;
    };
    // Worked out before the threads start, as the single-threaded result to compare with.
    const std::vector<std::u16string> expected = orderAll();
    std::vector<std::u16string> got[2];
    // Each thread writes its own element of got, and both are joined before the elements are read,
    // so no lock is needed.
    std::thread first([&] { got[0] = orderAll(); });
    std::thread second([&] { got[1] = orderAll(); });
    first.join();
    second.join();
    EXPECT_EQ(got[0], expected);
    EXPECT_EQ(got[1], expected);
}

TEST(ResolveNeutralDirection, FollowsTheSidesOfTheNeutral) {
    // The level decides only where the sides give no answer: {L, ON, R} yields 0 at level 0 and 1
    // at level 1, while {L, ON, L} yields 0 even at level 1.
    struct Row {
        std::vector<int> types;
        int position;
        int level;
        int expected;
    };
    const std::vector<Row> rows = {
        {{ON}, 0, 0, 0},             // nothing before: the level
        {{ON}, 0, 1, 1},             //
        {{L, ON, L}, 1, 1, 0},       // agreeing sides
        {{R, ON, AN}, 1, 0, 1},      // AN counts as right-to-left
        {{L, ON, R}, 1, 0, 0},       // disagreeing sides: the level
        {{L, ON, R}, 1, 1, 1},       //
        {{R, ON}, 1, 0, 1},          // the end: what precedes
        {{L, ON, ON, ON}, 1, 1, 0},  //
        {{R, ON, EN}, 1, 0, 1},      // a number after: the letter before it agrees
        {{L, ON, EN}, 1, 1, 0},      //
        {{AN, ON, EN}, 1, 0, 0},     // no letter before the number: the level
        {{R, ON, 3, 9, L}, 1, 1, 1}, // other classes are passed over
    };
    for (const Row& row : rows) {
        CArray<int, int> types;
        for (int t : row.types)
            types.Add(t);
        EXPECT_EQ(ResolveNeutralDirection(row.position, types, row.level), row.expected)
            << "row " << (&row - rows.data());
    }
}

TEST(ReverseBidiRunAndMirrorBracket, WorkOnTheGivenPositionsOnly) {
    Items items = Line(u"a(b)");
    // A string item whose text ends in a bracket, there to show that mirroring looks at an item's
    // code and not into its string.
    CMCItem presenter(__mc_item_flags(0), u"\uF300(");
    items.Add(presenter);
    CArray<int, int> order;
    CArray<int, int> types;
    for (int i = 0; i < 5; ++i) {
        order.Add(i);
        // Types start at 10 so that they differ from the positions in order, and a mix-up of the
        // two arrays would show.
        types.Add(10 + i);
    }
    // Both ends are included: positions 1 to 3 swap, giving 0, 3, 2, 1, 4. The brackets change
    // places but not shape, as mirroring is a separate step.
    ReverseBidiRun(items, order, types, 1, 3);
    EXPECT_EQ(Visual(items), u"a)b(\uF300");
    EXPECT_EQ(Vec(order), (std::vector<int>{0, 3, 2, 1, 4}));
    EXPECT_EQ(Vec(types), (std::vector<int>{10, 13, 12, 11, 14}));
    ReverseBidiRun(items, order, types, -3, 99); // held to the arrays
    // The range -3 to 99 becomes 0 to 4, which turns 0, 3, 2, 1, 4 into 4, 1, 2, 3, 0.
    EXPECT_EQ(Vec(order), (std::vector<int>{4, 1, 2, 3, 0}));

    for (int i = 0; i < 5; ++i)
        MirrorBracket(items, i);
    // One position before the items and one past them, which must do nothing.
    MirrorBracket(items, -1);
    MirrorBracket(items, 5);
    EXPECT_EQ(Visual(items), u"\uF300)b(a");
    EXPECT_EQ(std::u16string(items[0].GetString()), u"\uF300(");
}

} // namespace

// One rule, whichever way a line is read: a character past U+FFFF reorders a line as its class
// says, told at its low unit after its high one; its units on their own, and letters of
// either plane that are left to right, do not. Letters the character table lacks (Thaana,
// Syriac) reorder a line by the Unicode data's class.
TEST(ReordersLine, ACharacterReordersALineByItsClass) {
    struct Case {
        const char16_t* text;
        bool reorders;
    } cases[] = {
        {u"\U0001D400", false}, // a mathematical letter
        {u"\U0001F600", false}, // an emoji
        {u"\U00020000", false}, // an ideograph
        {u"\U0001E900", true},  // Adlam
        {u"\U00010E60", true},  // a Rumi digit
        {u"\u0780", true},      {u"\u0710", true}, {u"\u0620", true},  {u"\u05D0", true},
        {u"\u0661", true},      {u"a", false},     {u"\u20E3", false}, {u"\uFE0F", false},
    };
    for (const Case& c : cases) {
        // Held as UTF-16, so a character past U+FFFF makes two units. The line reorders if at
        // least one unit says so, and each unit is given the one before it, or 0 at the start.
        const std::u16string text = c.text;
        bool reorders = false;
        for (size_t i = 0; i < text.size(); ++i)
            reorders = reorders || ReordersLine(text[i], false, i > 0 ? text[i - 1] : 0);
        EXPECT_EQ(reorders, c.reorders) << std::hex << static_cast<unsigned>(text[0]);
    }
    // A unit without its partner: no character, an other neutral.
    EXPECT_FALSE(ReordersLine(0xD83A, false));
    // 0xD83A and 0xDD00 are the two halves of U+1E900, which reorders a line in the table above.
    // Here the low half follows a letter instead of its high half, so it must not count.
    EXPECT_FALSE(ReordersLine(0xDD00, false, u'a'));
    EXPECT_TRUE(ReordersLine(SCRIPT_DIRECTION_ITEM, true));
    EXPECT_FALSE(ReordersLine(u'a', true));
    // Every unit of the basic plane, on its own, as its class says.
    for (char32_t c = 0; c < 0x10000; ++c)
        ASSERT_EQ(ReordersLine(static_cast<WCHAR>(c), false),
                  ReordersLineByClass(BidiCharacterClass(c)))
            << std::hex << static_cast<unsigned>(c);
}

// A line in which no item may reorder, ordered from an even level without an override, stays
// in logical order: the fast paths that measure such a line as it stands rely on it. Right-to-
// left letters and Arabic digits past U+FFFF (Adlam, Hanifi Rohingya, Rumi) reorder the line
// as the ones of the first plane do.
TEST(ReordersLine, ALineWithoutOneStaysInOrder) {
    static const char16_t* const kLines[] = {
        u"ab \U0001E900\U0001E901 cd",
        u"x (\U0001E922\U0001E944) y",
        u"\U0001E900 abc",
        u"ab \U00010D00\U00010D01 c",
        u"ab \U00010E60\U00010E61 c",
        u"abc \U0001D400\U0001D401 \U0001F600 x",
        u"\U0001F600 (a) \U0001D7CE b",
        u"a \U0001E944 b",
    };
    for (const char16_t* text : kLines) {
        Items items;
        const std::u16string s = text;
        for (char16_t c : s) {
            CMCItem item(__mc_item_flags(0), static_cast<WCHAR>(c));
            items.Add(item);
        }
        // Asks about each item with the code before it, so that surrogate pairs are recognised
        // across two neighbouring items.
        bool reorders = false;
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            reorders = reorders ||
                       ReordersLine(items[i].GetCode(), false, i > 0 ? items[i - 1].GetCode() : 0);
        CArray<int, int> order;
        CArray<int, int> types;
        // Level 0 without an override, on base 0: the even starting level under which the promise
        // of logical order is made.
        __mc_direction_state direction{};
        ResolveBidiOrder(items, order, direction, types, 0);
        // The order of an undisturbed line, 0, 1, 2 and so on, counted in UTF-16 units as the
        // items are.
        std::vector<int> identity(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            identity[i] = static_cast<int>(i);
        // The promise runs one way only. A line that may reorder, such as one with U+1E900, is
        // still resolved but nothing is expected of its order.
        if (!reorders) {
            EXPECT_EQ(Vec(order), identity) << "line of " << s.size() << " units";
        }
    }
}
