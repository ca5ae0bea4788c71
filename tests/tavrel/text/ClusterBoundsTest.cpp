#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include "tavrel/ClusterBounds.h"

namespace {

bool IsCode(WCHAR unit) {
    return unit >= 0xF000 && unit <= 0xF3FF;
}

std::vector<int> Bounds(const std::u16string& text, bool (*isControl)(WCHAR) = nullptr) {
    CClusterBounds bounds;
    bounds.Read(text.data(), static_cast<int>(text.size()), isControl);
    std::vector<int> out;
    for (int pos = -1; pos <= static_cast<int>(text.size()) + 1; ++pos)
        if (bounds.IsBound(pos))
            out.push_back(pos);
    return out;
}

// The bounds the character break iterator finds over the whole text, codes read as controls.
std::vector<int> IteratorBounds(std::u16string text, bool (*isControl)(WCHAR)) {
    if (isControl != nullptr)
        for (char16_t& unit : text)
            if (isControl(unit))
                unit = CClusterBounds::kControlUnit;
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> iterator(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), ubrk_close);
    ubrk_setText(iterator.get(), text.data(), static_cast<int32_t>(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::vector<int> out{0};
    for (int32_t pos = ubrk_next(iterator.get()); pos != UBRK_DONE; pos = ubrk_next(iterator.get()))
        if (pos > out.back())
            out.push_back(pos);
    return out;
}

// Checks every answer of the bounds read from the text against the iterator's bounds.
void ExpectIteratorBounds(const std::u16string& text, bool (*isControl)(WCHAR) = nullptr) {
    const std::vector<int> expected = IteratorBounds(text, isControl);
    EXPECT_EQ(Bounds(text, isControl), expected);
    CClusterBounds bounds;
    bounds.Read(text.data(), static_cast<int>(text.size()), isControl);
    const int length = static_cast<int>(text.size());
    size_t next = 0;
    for (int pos = -1; pos <= length + 1; ++pos) {
        while (next < expected.size() && expected[next] <= pos)
            ++next;
        const int before = next > 0 ? expected[next - 1] : 0;
        const int after = next < expected.size() ? expected[next] : length;
        ASSERT_EQ(bounds.BoundAtOrBefore(pos), pos >= length ? length : before) << pos;
        ASSERT_EQ(bounds.BoundAfter(pos), after) << pos;
    }
}

std::u16string Utf16(const std::vector<UChar32>& points) {
    std::u16string out;
    for (UChar32 c : points) {
        if (U_IS_BMP(c)) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return out;
}

// Characters of every class the cluster rules read: letters of several scripts, controls,
// CR and LF, marks and spacing marks, joiners, selectors of both planes, a keycap, tags,
// emoji and their modifiers, regional indicators, jamo and syllables, prepended letters,
// consonants and viramas, lone surrogates and codes read as controls.
const UChar32 kKinds[] = {
    u'a',    u'#',    u' ',    u'1',    0x0D,    0x0A,    0x09,    0x00,    0x7F,    0x00AD,
    0x0301,  0x0308,  0x05B7,  0x05D0,  0x0628,  0x064E,  0x0600,  0x0605,  0x06DD,  0x0915,
    0x093E,  0x0903,  0x094D,  0x0924,  0x0E01,  0x0E33,  0x0E40,  0x1100,  0x1161,  0x11A8,
    0xAC00,  0xAC01,  0x200B,  0x200C,  0x200D,  0x2060,  0x20E3,  0x20DD,  0xFE0F,  0xFE0E,
    0x034F,  0x3099,  0x6F22,  0xFF9E,  0xD800,  0xDC00,  0xDBFF,  0xF000,  0xF3FF,  0x2764,
    0x1F600, 0x1F44D, 0x1F3FF, 0x1F3FB, 0x1F468, 0x1F469, 0x1F467, 0x1F1FA, 0x1F1F8, 0x1F1EF,
    0x1F3F4, 0xE0067, 0xE0062, 0xE007F, 0xE0100, 0x110BD, 0x11A3A, 0x1D165, 0x1E900, 0x20000,
};

bool IsCodeOrBell(WCHAR unit) {
    return IsCode(unit) || unit == 0x07;
}

} // namespace

TEST(ClusterBounds, CutsOnlyBetweenClusters) {
    struct Case {
        const char* what;
        std::u16string text;
        bool codes;
        std::vector<int> bounds;
    } cases[] = {
        {"empty", u"", false, {0}},
        {"letters", u"ab", false, {0, 1, 2}},
        {"a surrogate pair", u"\U0001F600a", false, {0, 2, 3}},
        {"an emoji and its skin tone", u"\U0001F44D\U0001F3FFa", false, {0, 4, 5}},
        {"a family joined", u"\U0001F468\u200D\U0001F469x", false, {0, 5, 6}},
        {"two flags", u"\U0001F1FA\U0001F1F8\U0001F1EF\U0001F1F5", false, {0, 4, 8}},
        {"CR LF", u"\r\na", false, {0, 2, 3}},
        {"jamo", u"\u1100\u1161\u11A8\u1100", false, {0, 3, 4}},
        {"a letter and a selector past U+FFFF", u"\u05D0\U000E0100\U000E0101", false, {0, 5}},
        // A code read as a control parts what it stands between; read as itself, a mark
        // after it joins it.
        {"a code as a control", u"a\uF000\u0301", true, {0, 1, 2, 3}},
        {"a code as itself", u"a\uF000\u0301", false, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bounds(c.text, c.codes ? IsCode : nullptr), c.bounds);
    }
}

TEST(ClusterBounds, FindsTheBoundsAroundAPosition) {
    const std::u16string text = u"a\U0001F44D\U0001F3FFb"; // bounds 0, 1, 5, 6
    CClusterBounds bounds;
    bounds.Read(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(bounds.GetLength(), 6);
    EXPECT_EQ(bounds.BoundAtOrBefore(-3), 0);
    EXPECT_EQ(bounds.BoundAtOrBefore(1), 1);
    EXPECT_EQ(bounds.BoundAtOrBefore(4), 1);
    EXPECT_EQ(bounds.BoundAtOrBefore(9), 6);
    EXPECT_EQ(bounds.BoundAfter(1), 5);
    EXPECT_EQ(bounds.BoundAfter(-1), 0);
    EXPECT_EQ(bounds.BoundAfter(6), 6);
    // A null text reads as empty.
    bounds.Read(nullptr, 4);
    EXPECT_EQ(bounds.GetLength(), 0);
    EXPECT_TRUE(bounds.IsBound(0));
}

// The reading skips the break iterator where no character may join another: every answer
// stays the iterator's, over random texts of every kind of character.
TEST(ClusterBounds, AnswersAsTheBreakIteratorOverRandomText) {
    std::mt19937 random(20240117);
    std::uniform_int_distribution<size_t> kind(0, std::size(kKinds) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 4000; ++round) {
        // Mostly letters, with a few or many characters of other kinds among them.
        const int others = percent(random);
        std::vector<UChar32> points;
        for (int n = length(random); n > 0; --n)
            points.push_back(percent(random) < others ? kKinds[kind(random)]
                                                      : u'a' + percent(random) % 26);
        const std::u16string text = Utf16(points);
        SCOPED_TRACE(::testing::PrintToString(points));
        ExpectIteratorBounds(text);
        ExpectIteratorBounds(text, IsCodeOrBell);
        if (HasFatalFailure())
            return;
    }
}

// Every character of the first plane and every thousandth past it, among characters that
// join: the table read for the first plane and ICU's data past it give the iterator's
// answers, and so does the quick answer that two characters always part.
TEST(ClusterBounds, AnswersAsTheBreakIteratorForEveryCharacter) {
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> kind(0, std::size(kKinds) - 1);
    auto next = [](UChar32 c) { return c + (c <= 0xFFFF ? 1 : 997); };
    for (UChar32 c = 0; c <= 0x10FFFF;) {
        // Sixteen characters a text, each alone, doubled, joined and marked.
        std::vector<UChar32> points;
        for (int n = 0; n < 16 && c <= 0x10FFFF; ++n, c = next(c))
            points.insert(points.end(), {kKinds[kind(random)], c, c, 0x200D, c, 0x0301});
        const std::u16string text = Utf16(points);
        ASSERT_EQ(Bounds(text), IteratorBounds(text, nullptr)) << std::hex << c;
    }
    // Two characters said always to part are parted, whatever stands before them.
    for (UChar32 c = 0; c <= 0x10FFFF; c = next(c)) {
        const UChar32 before = kKinds[kind(random)];
        const UChar32 first = kKinds[kind(random)];
        // (A lone high surrogate and a lone low one written together are one character.)
        if ((U16_IS_LEAD(first) && U16_IS_TRAIL(c)) ||
            !CClusterBounds::AlwaysParts(static_cast<char32_t>(first), static_cast<char32_t>(c)))
            continue;
        const std::u16string head = Utf16({before, first});
        const std::vector<int> bounds = IteratorBounds(head + Utf16({c}), nullptr);
        ASSERT_TRUE(std::count(bounds.begin(), bounds.end(), static_cast<int>(head.size())) == 1)
            << std::hex << first << " " << c;
    }
}

// Text of characters that join nothing is read without the break iterator, nor is a
// character that may join next to a control (no cluster goes on past one), and text with
// others hands it only the characters around those: a few units each.
TEST(ClusterBounds, HandsTheIteratorOnlyWhatMayJoin) {
    struct Case {
        const char* what;
        std::u16string text;
        long long iterated;
    } cases[] = {
        {"Latin letters and spaces", std::u16string(10000, u'a') + u" b\tc\n", 0},
        {"Hebrew, Arabic and ideographs", std::u16string(5000, u'\u05D0') + u"\u0628\u6F22", 0},
        {"characters past U+FFFF", u"\U0001F600\U00020000x\U0001F600", 0},
        {"a mark after a letter", u"abc\u0301de", 3},            // c, the mark, d
        {"an emoji joined", u"x\U0001F468\u200D\U0001F469y", 5}, // the three
        {"CR LF", u"ab\r\ncd", 2},                               // CR, LF
        {"joiners between controls", u"\u200B\u200D\u200B\u200D\t\u0301", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long long before = CClusterBounds::GetUnitsIterated();
        const long long readBefore = CClusterBounds::GetUnitsRead();
        CClusterBounds bounds;
        bounds.Read(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(CClusterBounds::GetUnitsIterated() - before, c.iterated);
        EXPECT_EQ(CClusterBounds::GetUnitsRead() - readBefore,
                  static_cast<long long>(c.text.size()));
    }
    // A mark every ten letters: the iterator reads three units a mark, not the text.
    std::u16string marked;
    for (int i = 0; i < 1000; ++i)
        marked += u"abcdefghi\u0301";
    marked += u'j';
    const long long before = CClusterBounds::GetUnitsIterated();
    CClusterBounds bounds;
    bounds.Read(marked.data(), static_cast<int>(marked.size()));
    EXPECT_EQ(CClusterBounds::GetUnitsIterated() - before, 3000);
}
