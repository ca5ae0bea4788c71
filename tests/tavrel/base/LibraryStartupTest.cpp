/*
 * Checks what the library sets up when it loads: a frame rate chosen from a registry value, and
 * its place in the chain of modules searched for string resources. The rate is settled at load
 * time, so each case prepares a registry folder and starts a separate probe process that prints
 * the rate. The chain can be checked in this process, by taking the module out and wiring it up
 * again.
 */
#include "tavrel/LibraryStartup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/CString.h"
#include "platform/Resources.h"
#include "support/RegistryFolder.h"
#include "tavrel/RegistryKey.h"

namespace {

// The frame rate a fresh process reports after loading Tavrel over that registry folder.
int FramesPerSecondAtLoad(const std::string& folder, const char* readOnlyHives = "") {
    // The variables are set for the child command alone, and the quotes keep a path with blanks in
    // one piece.
    std::string command = "RAVLIN_REGISTRY_DIR='" + folder + "' RAVLIN_REGISTRY_READONLY='" +
                          readOnlyHives + "' '" + STARTUP_PROBE + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    // -1 stands for no number read or a failed exit status, and can never equal an expected 25 or
    // 30.
    int fps = -1;
    if (std::fscanf(pipe, "%d", &fps) != 1)
        fps = -1;
    return pclose(pipe) == 0 ? fps : -1;
}

TEST(LibraryStartup, NtscModeFromTheMachineSettings) {
    // Just a readable value of 1 gives 30. In the last case the value is 1 as well, but with the
    // hive read-only the rate still falls back to 25.
    struct Case {
        const char* name;
        bool createKey;
        bool setValue;
        int value;
        const char* readOnly;
        int expected;
    } cases[] = {
        {"NTSC 1", true, true, 1, "", 30},
        {"NTSC 0", true, true, 0, "", 25},
        {"value absent", true, false, 0, "", 25},
        {"key absent", false, false, 0, "", 25},
        {"read-only hive", true, true, 1, "HKEY_LOCAL_MACHINE", 25},
    };
    for (const Case& c : cases) {
        RegistryFolder registry;
        if (c.createKey) {
            CRegistryKey key;
            key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant");
            if (c.setValue)
                key.SetValue("NTSC Mode", c.value);
        } else {
            // Another key in the hive, so that only "Software\Brevant" is missing.
            CRegistryKey().Create(HKEY_LOCAL_MACHINE, "Software\\Other");
        }
        EXPECT_EQ(FramesPerSecondAtLoad(registry.Path(), c.readOnly), c.expected) << c.name;
    }
}

TEST(LibraryStartup, WireUpJoinsTheChainAgain) {
    HINSTANCE tavrel = GetResourceModule("tavrel");
    ASSERT_NE(tavrel, nullptr);
    // Without this removal the string could be found before WireUp_Tavrel runs, and the second
    // check would prove nothing.
    AfxRemoveResourceModule(tavrel);
    CString text;
    EXPECT_FALSE(text.LoadString(4141));
    WireUp_Tavrel();
    EXPECT_TRUE(text.LoadString(4141));
    EXPECT_STREQ(text, "Cannot open .INI file - it does not exist.");
}

} // namespace
