#include "platform/HostSettings.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include "platform/DriveMap.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "support/TempFolder.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    std::string Read(const char* section, const char* key, const char* def = "-") {
        char buffer[64];
        GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, m_file.c_str());
        return buffer;
    }

    TempFolder m_folder;
    std::string m_file = m_folder / "test.ini";
};

TEST_F(ProfileTest, NamesIgnoreCaseAndBlanks) {
    TempFolder::WriteText(m_file,
                          "; comment\r\n [ Server ] \r\n  Port =  80  \r\nName=\"  quoted \"\r\n"
                          "[Other]\r\nport=1\r\n");
    EXPECT_EQ(Read("server", "PORT"), "80");
    EXPECT_EQ(Read("SERVER", "name"), "  quoted ");
    EXPECT_EQ(Read("other", "Port"), "1");
    EXPECT_EQ(Read("Server", "missing"), "-");
    EXPECT_EQ(Read("Missing", "Port", "  def  "), "  def");
    EXPECT_EQ(Read("Server", nullptr), "-");
}

TEST_F(ProfileTest, ReadCutsToTheBuffer) {
    TempFolder::WriteText(m_file, "[s]\nk=abcdef\n");
    char buffer[4];
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, sizeof buffer, m_file.c_str()), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndLineEnds) {
    TempFolder::WriteText(m_file, "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "X", "10", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("a", "z", "3", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("C", "w", "4", m_file.c_str()));
    EXPECT_EQ(TempFolder::ReadText(m_file),
              "; keep me\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, m_file.c_str()));
    EXPECT_EQ(TempFolder::ReadText(m_file), "; keep me\r\n[A]\r\nz=3\r\n\r\n[C]\r\nw=4\r\n");
    // Removing what is not there changes nothing and is no failure.
    EXPECT_TRUE(WritePrivateProfileStringA("none", nullptr, nullptr, m_file.c_str()));
    EXPECT_TRUE(
        WritePrivateProfileStringA("A", "none", nullptr, (m_folder / "absent.ini").c_str()));
}

TEST_F(ProfileTest, NewFileAndBareNames) {
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", m_file.c_str()));
    EXPECT_EQ(TempFolder::ReadText(m_file), "[s]\nk=v\n");

    SYSTEM_FACTS facts = GetSystemFacts();
    facts.windowsFolder = m_folder.Path();
    SetSystemFacts(&facts);
    char buffer[8];
    GetPrivateProfileStringA("S", "K", "", buffer, sizeof buffer, "test.ini");
    EXPECT_STREQ(buffer, "v");

    // A Windows folder that is not there yet is made by the first write.
    facts.windowsFolder = m_folder / "not/yet";
    SetSystemFacts(&facts);
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "w", "new.ini"));
    EXPECT_EQ(TempFolder::ReadText(m_folder / "not/yet/new.ini"), "[s]\nk=w\n");
    SetSystemFacts(nullptr);
}

TEST_F(ProfileTest, DriveLettersGoThroughTheDriveMap) {
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "Q:\\test.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(SetDriveMapping('q', m_folder.Path().c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", "Q:\\test.ini"));
    SetDriveMapping('Q', nullptr);
    EXPECT_EQ(Read("s", "k"), "v");
}

} // namespace
