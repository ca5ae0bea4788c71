/*
 * Checks how CVersionData loads a module's version record and answers queries from it. Each test
 * calls Initialise first, since the getters read whatever block that call loaded. Getters return
 * false and leave the output argument alone when there is nothing to give, so the tests preset
 * outputs with marker values. The last test patches a copy of a real module to see which
 * translation lines are refused.
 */
#include "tavrel/VersionData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/LastError.h"
#include "platform/Resources.h"
#include "platform/Version.h"
#include "support/TempFolder.h"

TEST(VersionData, ReadsTheRecordOfAModuleByPath) {
    CVersionData data;
    ASSERT_TRUE(data.Initialise(VERSIONED_MODULE));
    // The key is the language and code page from the record's translation line, 0809 and 04E4,
    // joined as eight hex digits.
    EXPECT_EQ(std::string(data.GetTranslationKey()), "080904E4");
    unsigned long long version = 0;
    ASSERT_TRUE(data.GetFileVersion(version));
    EXPECT_EQ(version, 0x0002000300040005ull);
    ASSERT_TRUE(data.GetProductVersion(version));
    EXPECT_EQ(version, 0x0007000000000001ull);
    CString text("unchanged");
    EXPECT_TRUE(data.GetFileDescription(text));
    EXPECT_EQ(std::string(text), "Test module");
    EXPECT_TRUE(data.GetCopyright(text));
    EXPECT_EQ(std::string(text), "Copyright test");
    EXPECT_TRUE(data.GetFileVersion(text));
    EXPECT_EQ(std::string(text), "2.3.4.5");
    text = "unchanged";
    EXPECT_FALSE(data.GetSpecialBuild(text));
    EXPECT_EQ(std::string(text), "unchanged");
}

TEST(VersionData, FilesWithoutARecordAnswerNothing) {
    for (const char* path : {UNVERSIONED_MODULE, "/nonexistent/module.so", "/dev/null"}) {
        CVersionData data;
        EXPECT_FALSE(data.Initialise(path)) << path;
        unsigned long long version = 7;
        CString text("kept");
        EXPECT_FALSE(data.GetFileVersion(version));
        EXPECT_FALSE(data.GetComments(text));
        EXPECT_EQ(version, 7u);
        EXPECT_EQ(std::string(text), "kept");
    }
    CVersionData data;
    ASSERT_TRUE(data.Initialise(VERSIONED_MODULE));
    EXPECT_FALSE(data.Initialise(UNVERSIONED_MODULE)); // a failed Initialise drops the old block
    CString text;
    EXPECT_FALSE(data.GetComments(text));
}

TEST(VersionData, TavrelCarriesItsOwnRecord) {
    CVersionData data;
    ASSERT_TRUE(data.Initialise(GetResourceModule("tavrel")));
    EXPECT_EQ(std::string(data.GetTranslationKey()), "040904B0");
    CString description;
    EXPECT_TRUE(data.GetFileDescription(description));
    EXPECT_FALSE(description.IsEmpty());
}

// A record whose translation or code page is no number, or too large a number, makes the
// version calls fail instead of ending the process.
TEST(VersionData, MalformedTranslationsFailCleanly) {
    std::ifstream in(VERSIONED_MODULE, std::ios::binary);
    std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string original = "Translation\t0809 04E4";
    // The record is found as plain text in the module's bytes, so this must match the translation
    // line stored there exactly.
    size_t at = module.find(original);
    ASSERT_NE(at, std::string::npos);
    TempFolder folder;
    // Each replacement keeps the section's length: what the record loses is padded with
    // zeros, which end the record.
    for (std::string bad :
         {"Translation\tzz 04b0", "Translation\t0809 99999999999999999999", "Translation\t0809",
          "Translation\t0809 -4E4", "Translation\t10000 04E4"}) {
        std::string patched = module;
        std::string text = bad.substr(0, original.size());
        if (bad.size() > original.size()) {
            // Longer than the original: take the room of the lines after it.
            patched.replace(at, bad.size(), bad);
            // The 22 bytes of the "10000 04E4" case overrun the 21-byte original by one; the zero
            // written after them ends the record before the damaged remainder of the next line.
            patched[at + bad.size()] = '\0';
        } else {
            text.resize(original.size(), '\0');
            patched.replace(at, original.size(), text);
        }
        std::string path = folder / "module.so";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read below.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << patched;
        // Clears the code left by the previous round, so the check below sees only what this call
        // sets.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << bad;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND) << bad;
        CVersionData data;
        EXPECT_FALSE(data.Initialise(path.c_str())) << bad;
    }
}
