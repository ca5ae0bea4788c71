// The work of filling lines, counted: both script targets measure, to fit the lines of an
// import, a number of units that grows with the text, whatever the text, the width, the
// ordering and the Arabic shaper.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "platform/HostSettings.h"
#include "tavrel/ClusterBounds.h"
#include "support/UnicodeManager.h"

namespace {

// The most units a text of n units may have measured, in all, per unit: the bound the
// growing line's cap sets.
constexpr long long kUnitsPerUnit = kImportMeasuredPerUnit;

// n units of first followed by what repeats.
std::u16string Units(const std::u16string& first, const std::u16string& repeated, size_t n) {
    std::u16string text = first;
    while (text.size() < n)
        text += repeated;
    text.resize(n);
    return text;
}

struct Shape {
    const char* name;
    std::u16string first;
    std::u16string repeated;
    // The most units measured per unit, in every target, mode and width, with the system's
    // own Arabic shaper and with the platform's: where the rules settle the line as it
    // grows, a few units a unit, not the cap's.
    long long perUnit;
    long long perUnitPlatformShaper;
};

// Where the rules settle as the line grows, in both targets, whatever the ordering.
constexpr long long kSettled = 10;
// Where every place settled is a guess the next piece undoes, up to the cap: the rest a
// piece, half the cap a unit for pieces of two units.
constexpr long long kGuessesUndone = kImportUnsettledCap / 2;

const Shape kShapes[] = {
    // Characters that take no room after each zero-width space.
    {"PointsAndBreaks", u"", u"\u05B7\u200B", kUnitsPerUnit, kUnitsPerUnit},
    {"AccentsAndBreaks", u"", u"\u0301\u200B", kUnitsPerUnit, kUnitsPerUnit},
    {"GraphemeJoinersAndBreaks", u"", u"\u034F\u200B", kUnitsPerUnit, kUnitsPerUnit},
    {"VariationSelectorsAndBreaks", u"", u"\uFE0F\u200B", kUnitsPerUnit, kUnitsPerUnit},
    // Right-to-left words among left-to-right ones.
    {"ArabicAndLatinWords", u"", u"\u0628\u064A\u062A word ", kSettled, kSettled},
    {"HebrewAndLatinWords", u"", u"\u05D0\u05D1\u05D2 word ", kSettled, kSettled},
    {"JoinedLetterThenHebrewWords", u"\u0628\u200D", u"\u05D0\u05D1\u05D2 ", kSettled, kSettled},
    {"JoinedLetterThenArabicIndicDigits", u"\u0628\u200D", u"\u0661\u0662 ", kSettled, kSettled},
    {"ArabicLettersAndBreaks", u"", u"\u0628\u200B", kSettled, kUnitsPerUnit},
    {"JoinerAmongLatinWords", u"\u0628\u200D", u" word", kSettled, kSettled},
    {"TildeAmongLatinWords", u"\u0628~", u" word", kSettled, kSettled},
    {"SyriacAmongLatinWords", u"\u0712\u0710", u" word", kSettled, kSettled},
    {"ArabicWordThenBracketedWords", u"\u0628\u064A\u062A ", u"(word) ", kSettled, kSettled},
    {"SupplementaryCharactersAndBreaks", u"", u"\U0001F600\u200B", kUnitsPerUnit, kUnitsPerUnit},
    // What settled measured again from the line's start: after each supplementary
    // character, and with the ordering once a letter that joins and a tilde follow words.
    {"SupplementaryCharactersAndWords", u"", u"\U0001F600word ", kUnitsPerUnit, kUnitsPerUnit},
    {"WordsThenJoinedLetterThenSpaces", Units(u"", u"word ", 1000) + u"\u0628~", u" ",
     kUnitsPerUnit, kUnitsPerUnit},
    // What the rules settle as the line grows: each piece measured with a unit or two.
    {"LatinWords", u"", u"word ", 3, 3},
    {"Breaks", u"", u"\u200B", 4, 4},
    {"HebrewLetterThenBreaks", u"\u05D0", u"\u200B", 6, 6},
    {"ArabicWords", u"", u"\u0628\u064A\u062A ", 6, 6},
    {"HebrewWords", u"", u"\u05D0\u05D1\u05D2 ", 6, 6},
    {"IdeographsAndBreaks", u"", u"\u6F22\u5B57\u200B", 6, 6},
    {"BreaksAndDirectionMarks", u"", u"\u200B\u200F\u200B\u200E", 6, 6},
    // Places settled on the guess that no letter joins across what follows, undone by the
    // letter after each: the guesses go unmeasured, and the rest is measured once a piece.
    {"SyriacLettersAndBreaks", u"", u"\u0712\u200B", kGuessesUndone, kGuessesUndone},
    {"NkoLettersAndBreaks", u"", u"\u07CA\u200B", kGuessesUndone, kGuessesUndone},
    // Places settled on the guess that no letter joins across what follows, proven.
    {"ArabicLettersAndTildes", u"", u"\u0628~ ", kSettled, kSettled},
    {"ArabicLettersWithVowelMarks", u"", u"\u0628\u064E ", kSettled, kSettled},
    {"ArabicLettersBreaksAndSpaces", u"", u"\u0628\u200B ", kSettled, kSettled},
    {"DevanagariLettersAndBreaks", u"", u"\u0915\u200B", kSettled, kSettled},
    {"ThaiLettersAndBreaks", u"", u"\u0E01\u200B", kSettled, kSettled},
};

class ImportCostTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
    }
    void TearDown() override {
        manager->SetBIDIEnabled(0);
        manager->SetWindowsComplexLanguageHandling(0);
    }
    void Modes(bool ordered, bool platformShapes) {
        manager->SetBIDIEnabled(ordered ? 1 : 0);
        manager->SetWindowsComplexLanguageHandling(platformShapes ? 1 : 0);
    }
    // The units measured to import the text at the width (0 for the target's default).
    long long Measured(const std::u16string& text, int width) {
        CFieldStore fields;
        FakeSCOwner scOwner;
        TestOwner mcOwner;
        std::unique_ptr<CImportTarget> target;
        if (GetParam()) {
            mcOwner.presenters.CreateDefault(0, 180);
            if (width > 0)
                mcOwner.layout.SetColumnWidth(mcOwner.layout.GetScriptColumn(), width);
            target.reset(CMultiColumnText::CreateImportTarget(&mcOwner, &fields));
        } else {
            scOwner.table.CreateDefault(0, 180);
            if (width > 0)
                scOwner.width = width;
            target.reset(CSingleColumnText::CreateImportTarget(&scOwner, &fields));
        }
        const long long before = GetImportMeasuredUnits();
        EXPECT_TRUE(target->Prepare(nullptr, 0).Success());
        EXPECT_TRUE(target->BeginText(100, 0x0409).Success());
        EXPECT_TRUE(target->WriteScriptFormatString(text.c_str()).Success());
        EXPECT_TRUE(target->EndText().Success());
        EXPECT_TRUE(target->Complete().Success());
        std::unique_ptr<CTextObject> result(target->DetachResult());
        EXPECT_NE(result, nullptr);
        return GetImportMeasuredUnits() - before;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
};

} // namespace

// Every shape, in a width that fills lines and one that no line fills, with the ordering
// on and off, with either Arabic shaper.
TEST_P(ImportCostTest, EveryShapeMeasuresAFewUnitsAUnit) {
    constexpr size_t kLength = 2000;
    for (const Shape& shape : kShapes) {
        const std::u16string text = Units(shape.first, shape.repeated, kLength);
        for (int width : {0, 1000000})
            for (bool ordered : {false, true})
                for (bool platformShapes : {false, true}) {
                    Modes(ordered, platformShapes);
                    const long long measured = Measured(text, width);
                    const long long perUnit =
                        platformShapes ? shape.perUnitPlatformShaper : shape.perUnit;
                    EXPECT_LE(measured, perUnit * static_cast<long long>(kLength))
                        << shape.name << " width " << width << " ordered " << ordered
                        << " platform shaper " << platformShapes << ": "
                        << static_cast<double>(measured) / kLength << " units a unit";
                }
    }
}

// Finding clusters costs a look-up a character where no character may join another: text
// of words of three scripts, ideographs and breaks goes through both targets, and through
// every measure of the renderer, without a unit handed to the break iterator.
TEST_P(ImportCostTest, FindsClustersWithoutTheBreakIteratorWhereNoCharacterJoins) {
    constexpr size_t kLength = 2000;
    const std::u16string repeats[] = {u"word ", u"\u05D0\u05D1\u05D2 ", u"\u0628\u064A\u062A ",
                                      u"\u6F22\u5B57\u200B", u"(1.5, 7) "};
    for (const std::u16string& repeated : repeats)
        for (int width : {0, 1000000})
            for (bool ordered : {false, true}) {
                Modes(ordered, false);
                const long long iterated = CClusterBounds::GetUnitsIterated();
                Measured(Units(u"", repeated, kLength), width);
                EXPECT_EQ(CClusterBounds::GetUnitsIterated(), iterated)
                    << "width " << width << " ordered " << ordered;
            }
}

INSTANTIATE_TEST_SUITE_P(Targets, ImportCostTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "MultiColumn" : "SingleColumn";
                         });
