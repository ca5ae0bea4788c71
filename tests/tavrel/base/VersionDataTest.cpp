#include "tavrel/VersionData.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Resources.h"

TEST(VersionData, ReadsTheRecordOfAModuleByPath) {
    CVersionData data;
    ASSERT_TRUE(data.Initialise(VERSIONED_MODULE));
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
