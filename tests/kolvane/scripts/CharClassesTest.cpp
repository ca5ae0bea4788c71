/*
 * Pins which UTF-16 units the ch and mcch predicates accept, and which positions, counts and flags
 * the ch text scanners return. The predicates are listed in a table with their full sets, and one
 * test sweeps every unit against it, so a change to a set has to be made in both places. The
 * scanners run on short strings where a control unit stands alone or opens and closes a group
 * around data, as U+F300 does around a presenter's name. The deletion question is tested with a
 * recorder that answers the message box.
 */
#include "kolvane/MCCharClasses.h"
#include "kolvane/ScriptCharClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/MessageBoxRecorder.h"
#include "platform/MessageBox.h"

namespace {

using Predicate = int (*)(WCHAR);

// One row of the table: a predicate, the name printed when it fails, and the units it accepts.
// U+0000 is not listed, because the test adds it to every row.
struct sListCase {
    const char* name;
    Predicate test;
    std::vector<WCHAR> members; // in list order
    bool ideographs;            // U+4E00-U+9F00 accepted too
};

// Both ends are included. The counter is wider than a WCHAR, which would wrap to 0 after 0xFFFF
// and never end a range that reaches it.
std::vector<WCHAR> Range(WCHAR first, WCHAR last) {
    std::vector<WCHAR> units;
    for (unsigned c = first; c <= last; ++c)
        units.push_back(static_cast<WCHAR>(c));
    return units;
}

// Keeps the order and any repeats, so a unit that two parts share is still caught by the duplicate
// check.
std::vector<WCHAR> Join(std::initializer_list<std::vector<WCHAR>> parts) {
    std::vector<WCHAR> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The two ranges leave out U+2007, the figure space, which must not end a line. This has to stay
// above kLists: both are built at start-up in the order they are defined, and the table copies
// this list.
const std::vector<WCHAR> kBlanksAndHyphens =
    Join({{0x0020}, Range(0x2000, 0x2006), Range(0x2008, 0x200B), {0x3000, 0x002D, 0x2010}});

// An empty list, as for mcchPreventDeleteByKey, means the predicate accepts U+0000 and nothing
// else. The last column is true only for the two multi-column break predicates, which also take
// the ideographs.
const sListCase kLists[] = {
    {"chIsAutomationControl", chIsAutomationControl, {0xF302, 0xF303}, false},
    {"chForceBreakBefore", chForceBreakBefore, {0xF101, 0xF300}, false},
    {"chForceBreakAfter", chForceBreakAfter, {0xF100, 0xF300, 0xF103}, false},
    {"chAllowBreakBefore",
     chAllowBreakBefore,
     {0xF101, 0xF300, 0xF103, 0xF303, 0xF302, 0xF312},
     false},
    {"chAllowBreakAfter", chAllowBreakAfter,
     Join({{0xF100, 0xF300, 0xF103, 0xF303, 0xF302, 0xF312, 0xF102}, kBlanksAndHyphens}), false},
    {"chDeleteRequiresSpecialHandling", chDeleteRequiresSpecialHandling, {0xF102, 0xF312}, false},
    {"mcchForceBreakBefore",
     mcchForceBreakBefore,
     {0xF101, 0xF300, 0xF302, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322, 0xF303, 0xF309,
      0xF310, 0xF311},
     false},
    {"mcchForceBreakAfter",
     mcchForceBreakAfter,
     {0xF100, 0xF300, 0xF302, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322, 0xF309, 0xF310,
      0xF311},
     false},
    {"mcchAllowBreakBefore",
     mcchAllowBreakBefore,
     {0xF101, 0xF300, 0xF302, 0xF303, 0xF304, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322,
      0xF309, 0xF310, 0xF311, 0xF312},
     true},
    {"mcchAllowBreakAfter", mcchAllowBreakAfter,
     Join({Range(0x0020, 0x0020),
           Range(0x2000, 0x2006),
           Range(0x2008, 0x200B),
           {0x3000, 0x09FF, 0x002D, 0x2010, 0xF100, 0xF300, 0xF102, 0xF302,
            0xF303, 0xF304, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322,
            0xF103, 0xF104, 0xF309, 0xF310, 0xF311, 0xF312}}),
     true},
    {"mcchPreventDeleteByKey", mcchPreventDeleteByKey, {}, false},
    {"mcchConfirmDeleteByKey",
     mcchConfirmDeleteByKey,
     {0xF101, 0xF300, 0xF102, 0xF302, 0xF303, 0xF304, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308,
      0xF322, 0xF309, 0xF310, 0xF311},
     false},
    {"mcchDeleteNeedsSpecialHandling", mcchDeleteNeedsSpecialHandling, {0xF102, 0xF310}, false},
    {"mcchAllowedInScriptColumn",
     mcchAllowedInScriptColumn,
     {0xF300, 0xF100, 0xF102, 0xF101, 0xF322, 0xF103, 0xF104, 0xF105, 0xF106, 0xF309},
     false},
    {"mcchAllowedInOtherColumns",
     mcchAllowedInOtherColumns,
     {0xF100, 0xF303, 0xF304, 0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322, 0xF310, 0xF311},
     false},
    {"mcchForPromptBecomesSpace", mcchForPromptBecomesSpace, {0xF102}, false},
    {"mcchForPromptIsDeleted", mcchForPromptIsDeleted, {}, false},
    {"mcchAltersState", mcchAltersState, {0xF300}, false},
    {"mcchIsAutomationControl",
     mcchIsAutomationControl,
     {0xF303, 0xF304, 0xF305, 0xF306, 0xF307, 0xF308, 0xF309, 0xF310, 0xF311},
     false},
    {"mcchExtraDataRequired", mcchExtraDataRequired, {0xFFFF}, false},
};

// Every predicate holds exactly for its members, U+0000 and (for the two that take them)
// the ideographs: checked over every UTF-16 unit.
TEST(CharClasses, EveryPredicateHoldsForExactlyItsListAndZero) {
    for (const sListCase& list : kLists) {
        std::set<unsigned> members(list.members.begin(), list.members.end());
        // A unit written twice in a row would vanish in the set; comparing the sizes reports it.
        // Zero goes in afterwards so as not to upset this count.
        EXPECT_EQ(members.size(), list.members.size()) << list.name;
        members.insert(0);
        int mismatches = 0;
        for (unsigned c = 0; c <= 0xFFFF; ++c) {
            const bool expected =
                members.count(c) > 0 || (list.ideographs && c >= 0x4E00 && c <= 0x9F00);
            // The && raises the counter only on a mismatch, so a wrong range prints its first
            // three units and not thousands. Any nonzero answer counts as true here.
            if ((list.test(static_cast<WCHAR>(c)) != 0) != expected && ++mismatches <= 3)
                ADD_FAILURE() << list.name << " U+" << std::hex << c;
        }
        // For U+0000 the answer must be exactly 1, which is stricter than the sweep.
        EXPECT_EQ(list.test(0), 1) << list.name;
    }
}

TEST(CharClasses, BoundariesAndAsymmetries) {
    for (Predicate p : {mcchAllowBreakBefore, mcchAllowBreakAfter}) {
        EXPECT_TRUE(p(0x4E00));
        EXPECT_TRUE(p(0x9F00));
        // One unit past each end of the ideograph range, to show that both ends are included and
        // nothing beyond them is.
        EXPECT_FALSE(p(0x9F01));
        EXPECT_FALSE(p(0x4DFF));
    }
    // The figure space never allows a break; U+09FF only in multi-column text.
    EXPECT_FALSE(chAllowBreakAfter(0x2007));
    EXPECT_FALSE(mcchAllowBreakAfter(0x2007));
    EXPECT_FALSE(chAllowBreakAfter(0x09FF));
    EXPECT_TRUE(mcchAllowBreakAfter(0x09FF));
    // Multi-column wrapping relies on these as they stand.
    EXPECT_FALSE(mcchForceBreakAfter(0xF303));
    // U+F304, like U+F312 below, forces no break on either side though both Allow lists hold it: a
    // line may end there but need not. U+F303 forces one before it only.
    EXPECT_FALSE(mcchForceBreakAfter(0xF304));
    EXPECT_TRUE(mcchForceBreakBefore(0xF303));
    EXPECT_FALSE(mcchForceBreakBefore(0xF304));
    EXPECT_FALSE(mcchForceBreakBefore(0xF312));
    EXPECT_FALSE(mcchForceBreakAfter(0xF312));
}

// Texts written with [Fxxx] for a control unit.
StringW T(const std::u16string& text) {
    return StringW(text.c_str(), int(text.size()));
}

// A position is an index between units: for abc and a hard return, the last legal position 3 lies
// before the return, while after a trailing format code it is 4, the end. A presenter group is
// never entered, so x, a presenter and a format code give 1, the place before the opener.
TEST(CharClasses, ScannersOnWellFormedText) {
    const struct {
        const char* what;
        // The last wrap position in "ab cd" is 3, after the blank, but a blank that ends the text
        // is passed over: "a b c " gives 4. With no chance to break, the last-wrap scan gives the
        // start of the last character (3 in abcd) and the first-wrap scan gives the end (3 in
        // abc). Without real characters the last-wrap scan gives -1.
        int (*scan)(const StringW&);
        std::u16string text;
        // A position, a count or a 0/1 answer, depending on the scanner. In the count, format
        // codes and their data add nothing and a whole presenter group adds one: a, b, the
        // presenter and the hard return make 4.
        int expected;
    } cases[] = {
        {"last legal, hard return", chGetLastLegalPos, u"abc\uF100", 3},
        {"last legal, trailing format", chGetLastLegalPos, u"abc\uF001", 4},
        {"last legal, presenter", chGetLastLegalPos, u"\uF300Ann\uF300", 0},
        {"last legal, presenter then format", chGetLastLegalPos, u"x\uF300Ann\uF300\uF000", 1},
        {"last legal, empty", chGetLastLegalPos, u"", 0},
        {"first legal", chGetFirstLegalPos, u"\uF001\uF200x\uF200a", 4},
        {"first legal, format only", chGetFirstLegalPos, u"\uF001\uF20112\uF201", 5},
        {"last wrap, blank", chFindLastWrapPos, u"ab cd", 3},
        {"last wrap, no chance", chFindLastWrapPos, u"abcd", 3},
        {"last wrap, format only", chFindLastWrapPos, u"\uF001\uF200x\uF200\uF000", -1},
        {"last wrap, empty", chFindLastWrapPos, u"", -1},
        {"last wrap, leading marker", chFindLastWrapPos, u"\uF101abc\uF001", 3},
        {"last wrap, trailing object", chFindLastWrapPos, u"ab\uF312x\uF312", 2},
        {"last wrap, last blank", chFindLastWrapPos, u"a b c ", 4},
        {"first wrap, blank", chFindFirstWrapPos, u"ab cd", 3},
        {"first wrap, leading marker", chFindFirstWrapPos, u"\uF101ab cd", 4},
        {"first wrap, marker inside", chFindFirstWrapPos, u"ab\uF101c", 4},
        {"first wrap, no chance", chFindFirstWrapPos, u"abc", 3},
        {"first wrap, empty", chFindFirstWrapPos, u"", 0},
        {"first wrap, after event", chFindFirstWrapPos, u"a\uF302p\uF302b", 4},
        {"first wrap, marker after block marker", chFindFirstWrapPos, u"\uF104x\uF101", 2},
        {"hard end", chHardEndString, u"text\uF100\uF000", 1},
        {"hard end, none", chHardEndString, u"text", 0},
        {"hard end, format only", chHardEndString, u"\uF000", 0},
        {"hard start", chHardStartString, u"\uF001\uF300Bo\uF300x", 1},
        {"hard start, none", chHardStartString, u"\uF001x\uF101", 0},
        {"hard start, empty", chHardStartString, u"", 0},
        {"real data, format only", chStringHasRealData, u"\uF001\uF200x\uF200", 0},
        {"real data, hard control", chStringHasRealData, u"\uF001\uF104", 1},
        {"real data, empty", chStringHasRealData, u"", 0},
        {"data count", chGetDataCharCount, u"ab\uF001\uF300Ann\uF300\uF100", 4},
        {"data count, font group", chGetDataCharCount, u"\uF20012\n1\nArial\n\uF200a", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scan(T(c.text)), c.expected) << c.what;
}

TEST(CharClasses, FindHardCharTestsOpenersOnly) {
    const StringW text = T(u"a\uF300Bob\uF300");
    EXPECT_EQ(chFindHardChar(text, 1, 0), 1);
    // The opener at 1 lies before the start and the closer at 5 is not tested, so nothing is
    // found. The third argument is where the search to the right begins.
    EXPECT_EQ(chFindHardChar(text, 1, 2), -1);
    EXPECT_EQ(chFindHardChar(text, 0, 0), 1);
    // A marker inside a presenter's data is never looked at.
    const StringW hidden = T(u"\uF300a\uF101b\uF300c\uF101");
    // The start, 1, is inside the presenter's data. The answer is 6 and not the marker at 2, so
    // the opener before the start has to be taken into account.
    EXPECT_EQ(chFindHardChar(hidden, 1, 1), 6);
    EXPECT_EQ(chFindHardChar(T(u"ab\uF100c\uF100"), 0, 3), 4);
    EXPECT_EQ(chFindHardChar(T(u""), 1, 0), -1);
}

TEST(CharClasses, SkipPastFormatStopsAtPositions) {
    // By index: a format code at 0, a group from 1 to 6, the presenter from 7 to 9, a format code
    // at 10 and a group from 11 to 13, 14 units in all. An escape takes four hex digits, so 1033
    // is the group's data.
    const StringW text = T(u"\uF001\uF2011033\uF201\uF300P\uF300\uF000\uF200x\uF200");
    int pos = 0;
    chSkipRightPastFormat(text, pos);
    EXPECT_EQ(pos, 7); // the presenter's opener
    pos = text.GetLength();
    chSkipLeftPastFormat(text, pos);
    EXPECT_EQ(pos, 10); // after the presenter's closer
    pos = 10;
    chSkipRightPastFormat(text, pos);
    EXPECT_EQ(pos, text.GetLength());
    // Positions outside the text are brought inside it first.
    pos = -5;
    chSkipRightPastFormat(text, pos);
    EXPECT_EQ(pos, 7);
    pos = 999;
    chSkipLeftPastFormat(text, pos);
    EXPECT_EQ(pos, 10);
}

// Malformed text: an opener without a closer runs to the end; a closer without an opener
// steps back one unit. Nothing is read outside the text (ASan checks).
TEST(CharClasses, MalformedTextStaysInside) {
    int pos = 0;
    chSkipRightPastFormat(T(u"\uF200abc"), pos);
    EXPECT_EQ(pos, 4);
    pos = 4;
    chSkipLeftPastFormat(T(u"abc\uF200"), pos);
    EXPECT_EQ(pos, 3);
    pos = 4;
    chSkipLeftPastFormat(T(u"\uF001bc\uF201"), pos);
    // Only the unpaired closer at 3 is stepped over; the c before it is real text and stops the
    // move.
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(chGetLastLegalPos(T(u"ab\uF300")), 2);
    // The letter counts one and the unclosed presenter, running to the end, counts one more.
    EXPECT_EQ(chGetDataCharCount(T(u"a\uF300Ann")), 2);
    // The marker at 2 belongs to the data of a presenter that never closes, so it is not found.
    EXPECT_EQ(chFindHardChar(T(u"\uF300a\uF101"), 1, 1), -1);
    EXPECT_EQ(chFindFirstWrapPos(T(u"\uF302abc")), 4);
}

TEST(CharClasses, PreventDeleteByKeyAsksOnlyForPresenters) {
    {
        // Answers Yes to every box. The recorder ends with this block, before the one that answers
        // No is made.
        MessageBoxRecorder boxes(IDYES);
        // The last argument says whether the user may be asked: with 0 the presenter may go
        // without a question. U+F103 is refused either way.
        EXPECT_FALSE(chPreventDeleteByKey(nullptr, 0xF300, 0));
        EXPECT_TRUE(chPreventDeleteByKey(nullptr, 0xF103, 0));
        EXPECT_TRUE(chPreventDeleteByKey(nullptr, 0xF103, 1));
        EXPECT_FALSE(chPreventDeleteByKey(nullptr, 'a', 1));
        EXPECT_FALSE(chPreventDeleteByKey(nullptr, 0xF101, 1));
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_FALSE(chPreventDeleteByKey(nullptr, 0xF300, 1));
        // Only the presenter with asking allowed brought up a box. The assertion also guards the
        // index below.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(std::string(boxes.Shown()[0].text), "Are you sure you want to delete this?");
        // The low four bits of the type hold the button set; the mask drops the icon and
        // default-button flags.
        EXPECT_EQ(boxes.Shown()[0].type & 0x0F, MB_YESNO);
    }
    MessageBoxRecorder boxes(IDNO);
    // Answering No prevents the deletion, so the result is the opposite of the Yes case.
    EXPECT_TRUE(chPreventDeleteByKey(nullptr, 0xF300, 1));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

} // namespace
