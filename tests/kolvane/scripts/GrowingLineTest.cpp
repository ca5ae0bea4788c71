// The growing line driven directly, with a text whose measures the test chooses.

#include <gtest/gtest.h>

#include <vector>

#include "scripts/GrowingLine.h"

namespace {

// A line of boxed items, each 10 wide measured in parts; measured whole from its start it
// lies, as a face that kerns across every place the line settled might: narrower than any
// room, so that a target deciding a fit on the line measured whole asks for it after every
// piece.
class CLyingText : public CGrowingLine::CLineText {
public:
    int length = 0;
    long long measuredWhole = 0; // units measured from the start to the end

    void ReadUnits(int from, std::vector<CGrowingLine::sUnit>& units) override {
        units.clear();
        for (int i = from; i < length; ++i) {
            CGrowingLine::sUnit unit;
            unit.kind = CGrowingLine::eUnit::Blocker;
            unit.code = u'x';
            unit.end = i + 1;
            units.push_back(unit);
        }
    }
    CSize Measure(int from, int to) override {
        if (to < 0)
            to = length;
        if (from == 0 && to == length) {
            measuredWhole += to;
            return CSize(1, 20);
        }
        return CSize(10 * (to - from), 20);
    }
    void Settle(int) override {}
    void Keep() override {}
    void Return() override {}
};

} // namespace

// However often a line no longer exact is checked on the line measured whole, it measures
// again at most kAgainPerUnit units a unit of it; past that it goes on as it settled.
TEST(GrowingLine, CheckingALineWholeStaysWithinWhatItMayMeasureAgain) {
    constexpr int kUnits = 600;
    CLyingText text;
    CGrowingLine line;
    line.Start(&text, CGrowingLine::sRules());
    bool checkedWhole = false;
    long long checkedUnits = 0; // measured whole by the checks
    for (int i = 0; i < kUnits; ++i) {
        ++text.length;
        const CSize parts = line.Size();
        // Too wide for any room in parts, as the target then asks.
        if (parts.cx > 50) {
            const long long before = text.measuredWhole;
            checkedWhole = line.Checked().cx == 1 || checkedWhole;
            checkedUnits += text.measuredWhole - before;
        }
        line.Grown();
    }
    EXPECT_FALSE(line.Exact());
    EXPECT_TRUE(checkedWhole); // the check was made while it was allowed
    EXPECT_LE(checkedUnits, static_cast<long long>(CGrowingLine::kAgainPerUnit) * kUnits);
}
