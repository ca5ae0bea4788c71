#include "platform/HostSettings.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "support/KillDuringSave.h"
#include "support/NamelessFiles.h"
#include "support/SmallDisk.h"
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

// Settings of two sections, 8190 bytes long, so that each change below needs a page more
// of a disk that has none.
std::string TwoSections() {
    std::string a = "[A]\n", b = "[B]\n";
    for (int i = 0; i < 150; ++i) {
        a += "a" + std::to_string(1000 + i) + "=" + std::string(20, 'x') + "\n";
        b += "b" + std::to_string(1000 + i) + "=" + std::string(20, 'y') + "\n";
    }
    std::string text = a + b;
    return "; " + std::string(8190 - 3 - text.size(), '-') + "\n" + text;
}

// A save that finds no room fails with the disk's reason and leaves the file as it was and
// nothing beside it, a new file not even an empty one; with room again the same save lands.
// On a real small disk where one can be mounted, and under the file layer's length limit.
TEST_F(ProfileTest, ASaveThatFindsNoRoomLeavesTheFileAsItWas) {
    const std::string older = TwoSections();
    ASSERT_EQ(older.size(), 8190u);
    const struct Case {
        const char* name;
        const char* section;
        const char* key;
        std::string value;
        bool fresh = false; // no file there before
    } cases[] = {
        {"a key appended to the last section", "B", "new", "appended"},
        {"a key added to the first section", "A", "new", "added"},
        {"a key grown", "A", "a1000", std::string(60, 'z')},
        {"a new file", "A", "new", "made", true},
    };
    bool mounted = true;
    for (const bool real : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (real ? " (small disk)" : " (length limit)"));
            SmallDisk disk(64 << 10);
            if (real && !disk.IsMounted()) {
                mounted = false;
                continue;
            }
            const std::string folder = real ? disk / "" : m_folder / std::to_string(int(real));
            std::filesystem::create_directories(folder);
            const std::string file = folder + "/test.ini";
            const std::vector<std::string> names =
                c.fresh ? std::vector<std::string>{} : std::vector<std::string>{"test.ini"};
            if (!c.fresh)
                TempFolder::WriteText(file, older);
            if (real)
                disk.Fill();
            else
                SetFileLengthLimit(c.fresh ? 1 : older.size());
            EXPECT_FALSE(
                WritePrivateProfileStringA(c.section, c.key, c.value.c_str(), file.c_str()));
            EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
            EXPECT_EQ(SmallDisk::NamesIn(folder), names);
            if (!c.fresh) {
                EXPECT_EQ(TempFolder::ReadText(file), older);
            }

            disk.Empty();
            SetFileLengthLimit(0);
            EXPECT_TRUE(
                WritePrivateProfileStringA(c.section, c.key, c.value.c_str(), file.c_str()));
            char buffer[80];
            GetPrivateProfileStringA(c.section, c.key, "", buffer, sizeof buffer, file.c_str());
            EXPECT_EQ(buffer, c.value);
            GetPrivateProfileStringA("B", "b1149", "", buffer, sizeof buffer, file.c_str());
            EXPECT_EQ(buffer, c.fresh ? std::string() : std::string(20, 'y'));
            EXPECT_EQ(SmallDisk::NamesIn(folder), std::vector<std::string>{"test.ini"});
            std::filesystem::remove(file);
        }
    }
    if (!mounted)
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}

// Two processes saving keys of their own into one file at once lose none of them.
TEST_F(ProfileTest, TwoWritersAtOnceLoseNoKey) {
    constexpr int kKeys = 1000;
    SmallDisk disk(32 << 20); // where it can be had: a disk whose syncs cost nothing
    const std::string file = disk.IsMounted() ? disk / "test.ini" : m_file;
    auto save = [&](const char* who) {
        bool saved = true;
        for (int i = 0; i < kKeys; ++i)
            saved = WritePrivateProfileStringA("S", (who + std::to_string(i)).c_str(), who,
                                               file.c_str()) &&
                    saved;
        return saved;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(save("c") ? 0 : 1);
    EXPECT_TRUE(save("p"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int lost = 0;
    for (const char* who : {"c", "p"})
        for (int i = 0; i < kKeys; ++i) {
            char buffer[4];
            GetPrivateProfileStringA("S", (who + std::to_string(i)).c_str(), "", buffer,
                                     sizeof buffer, file.c_str());
            lost += std::string(buffer) != who;
        }
    EXPECT_EQ(lost, 0);
}

// A process killed at any moment of its saves leaves the file whole, as one save or the
// next left it, and the next save leaves nothing of it beside the file: where the file
// system makes nameless files and where it does not.
TEST_F(ProfileTest, ASaveKilledAtAnyMomentLeavesAWholeVersionAndNothingBehind) {
    constexpr int kRounds = 120;
    // Long enough that a save takes a while. Only the value of n changes, but its length
    // too, so that all that follows it moves.
    std::string padding;
    for (int i = 0; i < 1500; ++i)
        padding += "p" + std::to_string(i) + "=" + std::string(24, 'q') + "\n";
    auto value = [](long n) { return std::to_string(n) + "-" + std::string(n % 5 * 40, 'v'); };
    auto version = [&](long n) { return "[s]\nn=" + value(n) + "\n[pad]\n" + padding; };
    SmallDisk disk(8 << 20); // where it can be had: a disk whose syncs cost nothing
    const std::string folder = disk.IsMounted() ? disk / "" : m_folder.Path();
    const std::string file = folder + "/test.ini";
    TempFolder::WriteText(file, version(0));
    std::mt19937 random(31);
    const int watch = WatchFolder(folder.c_str());
    ASSERT_GE(watch, 0);
    long next = 1;
    int leftovers = 0; // rounds that left something beside the file where names were used
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const bool named = round % 2 == 1;
        const bool onWrite = round % 4 >= 2;
        std::unique_ptr<nameless::Refused> refused;
        if (named)
            refused = std::make_unique<nameless::Refused>();
        DrainWatch(watch);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (long n = next;; ++n)
                WritePrivateProfileStringA("s", "n", value(n).c_str(), file.c_str());
        }
        KillDuringSave(child, onWrite ? watch : -1, random);

        char buffer[256];
        GetPrivateProfileStringA("s", "n", "", buffer, sizeof buffer, file.c_str());
        const long n = std::atol(buffer);
        const std::string text = TempFolder::ReadText(file);
        ASSERT_TRUE(text == version(n)) << "not a whole version of " << text.size() << " bytes";
        ASSERT_GE(n, next - 1);
        leftovers += named && SmallDisk::NamesIn(folder).size() > 1;
        next = n + 1;
        ASSERT_TRUE(WritePrivateProfileStringA("s", "n", value(next).c_str(), file.c_str()));
        ++next;
        ASSERT_EQ(SmallDisk::NamesIn(folder), std::vector<std::string>{"test.ini"});
    }
    ::close(watch);
    EXPECT_GT(leftovers, 0);
}

} // namespace
