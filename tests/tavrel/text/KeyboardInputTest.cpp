/*
 * Checks keyboard handling and locale settings in two ways. Keyboard scenarios each run in a child
 * process of a separate test program, with a registry folder of their own, so state one leaves in
 * memory cannot reach the next. The Unicode settings tests run in this process on the manager from
 * GetObjectA.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "tavrel/PairArrays.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Runs one keyboard scenario in a fresh process over a fresh registry: its output when it
// failed, empty when it passed.
std::string RunScenario(const char* name) {
    // Declared first so that it lives until the child has ended.
    RegistryFolder registry;
    std::string command = "RAVLIN_REGISTRY_DIR='" + registry.Path() + "' '" + KEYBOARD_SCENARIOS +
                          "' --gtest_filter=Scenario." + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "cannot start";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    int status = pclose(pipe);
    // The count matters: a name that matches no scenario makes the child report 0 tests passed and
    // still exit with 0. Silence becomes a text, since an empty result means success.
    if (output.find("[  PASSED  ] 1 test") == std::string::npos)
        return output.empty() ? "no output" : output;
    // A child that passes its test but then ends badly still counts as failed.
    return status == 0 ? "" : output;
}

TEST(KeyboardInput, ScenariosInFreshProcesses) {
    for (const char* name : {"KeyboardList", "CurrentLayoutNotInstalled", "SwitchingKeyboards",
                             "MessageHook", "SettingsFromTheRegistry", "ReadOnlyHive"})
        EXPECT_EQ(RunScenario(name), "") << name;
}

TEST(UnicodeSettings, BidiAndRightToLeftLanguages) {
    RegistryFolder registry;
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    manager->SetBIDIEnabled(1);
    manager->SetWindowsComplexLanguageHandling(0);
    EXPECT_EQ(manager->IsBIDIEnabled(1), 1);
    // The low ten bits are the primary language, the rest the sublanguage: 0x4001 splits into 1
    // and 16 and is right to left, while 0x4401 (1 and 17) and 0x0001 (1 and 0) are not.
    for (WORD rtl : {0x0401, 0x0801, 0x2001, 0x4001, 0x040D, 0x0420, 0x0820})
        EXPECT_TRUE(manager->IsLocaleRTL(rtl)) << std::hex << rtl;
    for (WORD ltr : {0x0409, 0x4401, 0x0001, 0x080D, 516, 519, 0x0429})
        EXPECT_FALSE(manager->IsLocaleRTL(ltr)) << std::hex << ltr;
    SetSystemDefaultLCID(0x0C01);
    EXPECT_TRUE(manager->RTLSystemLocale());

    manager->SetWindowsComplexLanguageHandling(1);
    // With a nonzero argument the complex-language setting masks the flag; with 0 the stored flag
    // shows.
    EXPECT_EQ(manager->IsBIDIEnabled(1), 0);
    EXPECT_EQ(manager->IsBIDIEnabled(0), 1);
    EXPECT_FALSE(manager->IsLocaleRTL(0x0401));
    EXPECT_FALSE(manager->RTLSystemLocale());
    SetSystemDefaultLCID(0x0409);
    manager->SetWindowsComplexLanguageHandling(0);
    manager->SetBIDIEnabled(0);
    EXPECT_EQ(manager->IsBIDIEnabled(0), 0);
}

TEST(UnicodeSettings, AvailableLocales) {
    CStringIntArray list;
    // Building must drop this entry, or the size would be 57.
    list.Add("stale", 1);
    CUnicodeManager::BuildAvailableLocaleList(list);
    ASSERT_EQ(list.GetSize(), CUnicodeManager::GetAvailableLocaleCount());
    ASSERT_EQ(list.GetSize(), 56);
    struct Case {
        int index;
        const char* name;
        int language;
    } cases[] = {
        {0, "No language", 0x0400},
        {6, "Brazilian Portuguese", 0x0416},
        {9, "Croato-Serbian (Latin)", 0x041A},
        {27, "Norwegian (Bokmal)", 0x0414},
        {46, "Urdu", 0x0420},
        {54, "Farsi (Persian)", 0x0425},
        {55, "Indic Urdu", 0x0820},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(list.GetString(c.index), c.name);
        EXPECT_EQ(list.GetInteger(c.index), c.language);
    }
}

} // namespace
