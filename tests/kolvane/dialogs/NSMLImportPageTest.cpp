// The NSML import page and the code-page page after it: every field's round trip, flags
// held as other bytes than 1, the locale list and the integer edits' refusals.

#include <string>
#include <vector>

#include "platform/TabControl.h"
#include "kolvane/NSMLDecodeConfig.h"
#include "kolvane/NSMLImportPage.h"
#include "kolvane/scripts/support/ScriptRecordTests.h"
#include "kolvane/support/DialogControls.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/OptionPages.h"
#include "tavrel/PairArrays.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Checked;
using dialoghost::ItemText;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

constexpr int kMarker = 1008;
constexpr int kSuppressReturns = 1017;
constexpr int kTabsToSpaces = 1021;
constexpr int kLocale = 1023;

// The eleven checks with their getters, in the record's order of the flags.
const struct {
    // Flags and the sheet steps both walk this table, so the same index in two of their vectors
    // stands for the same check.
    int id;
    bool (CNSMLDecodeConfig::*get)() const;
} kChecks[] = {
    {1009, &CNSMLDecodeConfig::GetSkipFloatFiles},
    {1010, &CNSMLDecodeConfig::GetSkipFilesWithNoNumber},
    {1011, &CNSMLDecodeConfig::GetSkipFilesWithNoTitle},
    {1018, &CNSMLDecodeConfig::GetForceScriptColumnUpperCase},
    {1019, &CNSMLDecodeConfig::GetForceOtherColumnsUpperCase},
    {1016, &CNSMLDecodeConfig::GetStripExtraSpaces},
    {1012, &CNSMLDecodeConfig::GetHRSpaceToHRTab},
    {1015, &CNSMLDecodeConfig::GetDoubleSpaces},
    {1022, &CNSMLDecodeConfig::GetConvertFromUTF8},
    {1013, &CNSMLDecodeConfig::GetStripNotPrompted},
    {1014, &CNSMLDecodeConfig::GetPromptNotPrompted},
};

// A configuration read from a record whose flags are all held as flag.
CNSMLDecodeConfig Config(uint8_t flag, uint16_t locale) {
    // The bytes must follow the order in which ReadStream takes them, because nothing in the
    // record names its fields. The flag byte is written 5 + 1 + 3 + 2 = 11 times, once for each
    // row of kChecks, with the numbers and the marker in between.
    Bytes b;
    PutU32(b, 256);
    PutU16(b, locale);
    PutU32(b, 1252);
    for (int i = 0; i < 5; ++i)
        b.push_back(flag);
    PutU32(b, 3);
    b.push_back(flag);
    PutU32(b, 8);
    for (int i = 0; i < 3; ++i)
        b.push_back(flag);
    PutAscii(b, "[M]");
    b.push_back(flag);
    b.push_back(flag);
    CNSMLDecodeConfig config;
    // An empty error text means the read succeeded. ASSERT cannot be used in a function that
    // returns a value, so after a failure the configuration is still returned and the test goes on
    // with it.
    EXPECT_EQ(ReadError(b, [&](CStream& s) { config.ReadStream(s); }), "");
    return config;
}

std::vector<bool> Flags(const CNSMLDecodeConfig& config) {
    std::vector<bool> flags;
    for (const auto& check : kChecks)
        flags.push_back((config.*check.get)());
    return flags;
}

class NSMLImportPage : public dialogtest::DialogFixture {
protected:
    // Builds the sheet from the configuration's own pages and blocks in DoModal while the steps
    // drive it. The loops object must exist before DoModal starts; declared after the sheet, it is
    // also destroyed before it. The tests read their results from config once this has returned.
    INT_PTR Run(CNSMLDecodeConfig& config, Steps steps) {
        CWJPropertySheet sheet("NSML", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        config.AddPropertyPages(sheet);
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }

    PinnedAnsiCodePage m_codePage;
};

TEST_F(NSMLImportPage, AddsTheImportPageThenTheCodePagePage) {
    CNSMLDecodeConfig config = Config(0, 2057);
    std::string tab;
    Run(config, {[&](HWND sheet) {
            CPropertySheet* s = dialoghost::SheetOf(sheet);
            // A failed ASSERT leaves just this lambda, not the test. tab then stays empty, so the
            // comparison after Run fails as well.
            ASSERT_EQ(s->GetPageCount(), 2);
            EXPECT_TRUE(s->GetPage(0)->IsKindOf(RUNTIME_CLASS(PPage_NSMLImporter)));
            EXPECT_TRUE(s->GetPage(1)->IsKindOf(RUNTIME_CLASS(PPage_CodePage)));
            TCITEMA item{};
            char text[64] = {};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            s->GetTabControl()->GetItem(1, &item);
            tab = text;
            // The code page chosen there is the configuration's.
            s->SetActivePage(1);
            dialoghost::ChooseText(PageOf(sheet), 1005, GetCodePageName(1251));
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(tab, "Code Page");
    EXPECT_EQ(config.GetCodePageID(), 1251);
}

// Two sheets run over one configuration. Round 0 opens with all flags set, [M], 3 and 8, and
// leaves the flags clear with ##, 7 and 2; round 1 must find exactly those and put the first
// values back. Each field is thus checked both from configuration to control and from control to
// configuration.
TEST_F(NSMLImportPage, EveryFieldRoundTrips) {
    CStringIntArray locales;
    CUnicodeManager::BuildAvailableLocaleList(locales);
    ASSERT_GE(locales.GetSize(), 2);
    const int first = locales.GetInteger(0);
    const int second = locales.GetInteger(1);
    CNSMLDecodeConfig config = Config(1, static_cast<uint16_t>(first));
    // Flip everything, then flip it back.
    for (int round = 0; round < 2; ++round) {
        const std::vector<bool> before = Flags(config);
        std::vector<bool> shown;
        std::string marker, returns, tabs;
        Run(config, {[&](HWND sheet) {
                HWND p = PageOf(sheet);
                for (const auto& check : kChecks) {
                    // Read and pressed one check at a time, so the comparison with before also
                    // fails if pressing one check alters a later one.
                    shown.push_back(Checked(p, check.id));
                    Press(p, check.id);
                }
                marker = ItemText(p, kMarker);
                returns = ItemText(p, kSuppressReturns);
                tabs = ItemText(p, kTabsToSpaces);
                ::SetDlgItemTextA(p, kMarker, round == 0 ? "##" : "[M]");
                ::SetDlgItemTextA(p, kSuppressReturns, round == 0 ? "7" : "3");
                ::SetDlgItemTextA(p, kTabsToSpaces, round == 0 ? "2" : "8");
                CString name;
                locales.FindInteger(round == 0 ? second : first, name);
                dialoghost::ChooseText(p, kLocale, name, true);
                Press(sheet, IDOK);
            }});
        EXPECT_EQ(shown, before) << round;
        EXPECT_EQ(marker, round == 0 ? "[M]" : "##");
        EXPECT_EQ(returns, round == 0 ? "3" : "7");
        EXPECT_EQ(tabs, round == 0 ? "8" : "2");
        std::vector<bool> flipped = before;
        flipped.flip();
        EXPECT_EQ(Flags(config), flipped) << round;
        EXPECT_EQ(std::string(config.GetMarkerString()), round == 0 ? "##" : "[M]");
        EXPECT_EQ(config.GetSuppressMoreThanReturns(), round == 0 ? 7 : 3);
        EXPECT_EQ(config.GetConvertTabsToSpaces(), round == 0 ? 2 : 8);
        EXPECT_EQ(config.GetLocale(), round == 0 ? second : first);
    }
}

// The getters take 2 as set, but the page shows such a flag clear, and OK stores what the controls
// show. Opening the sheet and pressing OK is therefore enough to turn all eleven from true to
// false.
TEST_F(NSMLImportPage, FlagsHeldAsTwoShowClearAndAreWrittenBackFalse) {
    CNSMLDecodeConfig config = Config(2, 2057);
    ASSERT_TRUE(config.GetSkipFloatFiles()); // a byte not 0 reads as set
    std::vector<bool> shown;
    Run(config, {[&](HWND sheet) {
            for (const auto& check : kChecks)
                shown.push_back(Checked(PageOf(sheet), check.id));
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(shown, std::vector<bool>(std::size(kChecks), false));
    EXPECT_EQ(Flags(config), std::vector<bool>(std::size(kChecks), false));
}

TEST_F(NSMLImportPage, ALocaleNotListedShowsNoneAndIsKept) {
    CNSMLDecodeConfig config = Config(0, 0x7FFF);
    // Starts at 0 so that a step that did not run cannot pass for the expected -1, which means no
    // selection.
    int selected = 0;
    size_t entries = 0;
    Run(config, {[&](HWND sheet) {
            selected = dialoghost::Selection(PageOf(sheet), kLocale, true);
            entries = dialoghost::Entries(PageOf(sheet), kLocale, true).size();
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(selected, -1);
    // The entries equal the available locales in number, so the list gains no extra entry for the
    // unknown one.
    EXPECT_EQ(static_cast<int>(entries), CUnicodeManager::GetAvailableLocaleCount());
    EXPECT_EQ(config.GetLocale(), 0x7FFF);
}

TEST_F(NSMLImportPage, ANonNumberIsRefusedByTheExchange) {
    for (int id : {kSuppressReturns, kTabsToSpaces}) {
        CNSMLDecodeConfig config = Config(0, 2057);
        // Made anew for each edit, so a message shown for the first cannot satisfy the check for
        // the second.
        MessageBoxRecorder boxes;
        bool stillOpen = false;
        Run(config, {[&](HWND sheet) {
                HWND p = PageOf(sheet);
                ::SetDlgItemTextA(p, id, "x1");
                Press(sheet, IDOK);
                // Press has handled OK by the time it returns, so this tells whether the refusal
                // kept the sheet up. The same step then types a valid number and closes it.
                stillOpen = ::IsWindowVisible(sheet) != FALSE;
                ::SetDlgItemTextA(p, id, "4");
                Press(sheet, IDOK);
            }});
        EXPECT_TRUE(stillOpen) << id;
        EXPECT_FALSE(boxes.Shown().empty()) << id;
        // 4 differs from both the 3 and the 8 that Config loads, so it must have come from the
        // edit.
        EXPECT_EQ(id == kSuppressReturns ? config.GetSuppressMoreThanReturns()
                                         : config.GetConvertTabsToSpaces(),
                  4);
    }
}

} // namespace
