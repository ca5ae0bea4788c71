#include <gtest/gtest.h>

#include <string>
#include <vector>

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
