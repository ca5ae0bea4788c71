// A drawing printer's document written as a PDF file: whole under its name, or, when the
// file cannot be written, nothing at all with the reason told.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Print.h"
#include "support/TempFolder.h"

namespace {

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    }
    void TearDown() override {
        SetFileLengthLimit(0);
        SetScreen(m_screen);
    }

    // Prints one page of a line of text into the file; EndDoc's answer, with the last
    // error it left in error.
    int PrintTo(const std::string& file, DWORD& error) {
        PRINTER_CHOICE choice;
        choice.name = "PDF";
        choice.width = 200;
        choice.height = 100;
        choice.pdfFile = file;
        HDC dc = CreatePrinterDC(choice);
        EXPECT_TRUE(IsPrinterDC(dc));
        DOCINFOA info{sizeof(DOCINFOA), "Test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        ExtTextOutA(dc, 10, 10, 0, nullptr, "printed", 7, nullptr);
        EXPECT_GT(EndPage(dc), 0);
        SetLastError(ERROR_SUCCESS);
        const int ended = EndDoc(dc);
        error = GetLastError();
        DeleteDC(dc);
        return ended;
    }

    // The names in the folder (the test's own by default), sorted.
    std::vector<std::string> Names(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? m_folder.Path() : folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder;
    SCREEN_SETTINGS m_screen;
};

TEST_F(PrintTest, TheDocumentIsWrittenWholeUnderItsNameAndNothingBesideIt) {
    TempFolder::WriteText(m_folder / "report.pdf", "an older file");
    DWORD error = 0;
    EXPECT_EQ(PrintTo(m_folder / "report.pdf", error), 1);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "report.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

TEST_F(PrintTest, AFileThatCannotBeWrittenEndsTheDocumentInFailureWithTheReason) {
    TempFolder::WriteText(m_folder / "plain", "a file, not a folder");
    std::filesystem::create_directory(m_folder / "folder");
    struct Case {
        std::string file;
        DWORD error;
    };
    const Case cases[] = {
        {m_folder / "missing/report.pdf", ERROR_PATH_NOT_FOUND}, // no such folder
        {m_folder / "plain/report.pdf", ERROR_PATH_NOT_FOUND},   // a file for a folder
        {m_folder / "folder", ERROR_ACCESS_DENIED},              // a folder for the file
        {"", ERROR_INVALID_NAME},                                // no name at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD error = 0;
        EXPECT_LE(PrintTo(c.file, error), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
        EXPECT_TRUE(std::filesystem::is_empty(m_folder / "folder"));
    }
}

TEST_F(PrintTest, AFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop the superuser";
    std::filesystem::create_directory(m_folder / "locked");
    std::filesystem::permissions(m_folder / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "locked/report.pdf", error), 0);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "locked"));
    std::filesystem::permissions(m_folder / "locked", std::filesystem::perms::owner_all);
}

TEST_F(PrintTest, ADiskThatFillsLeavesNoPartOfTheDocumentAndTheOlderFileAsItWas) {
    TempFolder::WriteText(m_folder / "report.pdf", "an older file");
    SetFileLengthLimit(100);
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "report.pdf", error), 0);
    EXPECT_EQ(error, ERROR_DISK_FULL);
    SetFileLengthLimit(0);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "report.pdf"), "an older file");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

// A link is left a link, pointing at the printed file; a pipe (as a device) takes the
// document as it comes and stays a pipe.
TEST_F(PrintTest, ALinkOrAPipeIsWrittenThroughAndKeptAsItIs) {
    TempFolder::WriteText(m_folder / "real.pdf", "an older file");
    std::filesystem::create_symlink(m_folder / "real.pdf", m_folder / "link.pdf");
    DWORD error = 0;
    EXPECT_EQ(PrintTo(m_folder / "link.pdf", error), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "link.pdf"));
    EXPECT_EQ(TempFolder::ReadText(m_folder / "real.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.pdf", "real.pdf"}));

    const std::string pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = TempFolder::ReadText(pipe); });
    EXPECT_EQ(PrintTo(pipe, error), 1);
    // A reader still waiting for a writer is let go, so that a fault cannot hang the test.
    if (int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
        ::close(writer);
    reader.join();
    EXPECT_EQ(read.substr(0, 5), "%PDF-");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.pdf", "pipe", "real.pdf"}));
}

// The file a name stands for gets the document: under the longest name the folder takes,
// at the end of links whose file is not there yet (made there, the links kept), and under
// every name a file has. Links that go round stand for no file.
TEST_F(PrintTest, TheFileANameStandsForIsPrintedWhateverItsNameAndLinks) {
    const std::string longName = std::string(246, 'n') + ".pdf";
    std::filesystem::create_directory(m_folder / "later");
    std::filesystem::create_symlink("later/new.pdf", m_folder / "link.pdf");
    std::filesystem::create_symlink("link.pdf", m_folder / "chain.pdf");
    TempFolder::WriteText(m_folder / "one.pdf", "an older file");
    std::filesystem::create_hard_link(m_folder / "one.pdf", m_folder / "two.pdf");
    struct Case {
        std::string name;    // printed to
        std::string printed; // where the document is then found
    } cases[] = {
        {longName, longName},           // a new file
        {longName, longName},           // printed over
        {"chain.pdf", "later/new.pdf"}, // two links, the file not there yet
        {"one.pdf", "two.pdf"},         // a file with a second name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD error = 0;
        EXPECT_EQ(PrintTo(m_folder / c.name, error), 1);
        EXPECT_EQ(error, ERROR_SUCCESS);
        EXPECT_EQ(TempFolder::ReadText(m_folder / c.printed).substr(0, 5), "%PDF-");
    }
    // Links that go round name no file: nothing is printed, and they stay links.
    std::filesystem::create_symlink("round2.pdf", m_folder / "round1.pdf");
    std::filesystem::create_symlink("round1.pdf", m_folder / "round2.pdf");
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "round1.pdf", error), 0);
    EXPECT_NE(error, ERROR_SUCCESS);
    for (const char* link : {"chain.pdf", "link.pdf", "round1.pdf", "round2.pdf"})
        EXPECT_TRUE(std::filesystem::is_symlink(m_folder / link)) << link;
    EXPECT_EQ(std::filesystem::hard_link_count(m_folder / "one.pdf"), 2u);
    EXPECT_TRUE(std::filesystem::equivalent(m_folder / "one.pdf", m_folder / "two.pdf"));
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"chain.pdf", "later", "link.pdf", longName, "one.pdf",
                                        "round1.pdf", "round2.pdf", "two.pdf"}));
    EXPECT_EQ(Names(m_folder / "later"), std::vector<std::string>{"new.pdf"});
}

// For the length of its life this thread reaches files as a user other than the
// superuser, where the tests run as the superuser, whom permission bits do not stop.
class AsAnotherUser {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;
    AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsgid(kGroup);
            ::setfsuid(kUser);
        }
    }
    ~AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;
};

// A file printed over keeps its owner, group and permissions. Where no new file can take
// its place, it is written where it is: its folder takes no new file, or its owner could
// not be kept by a new one. Written there or not at all, it is told.
TEST_F(PrintTest, AFileThatCannotBeReplacedIsWrittenWhereItIs) {
    const bool root = ::geteuid() == 0;
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    const uid_t user = root ? AsAnotherUser::kUser : ::geteuid();
    const gid_t group = root ? AsAnotherUser::kGroup : ::getegid();
    struct Case {
        const char* name;
        uid_t owner;   // of the file
        gid_t group;   // of the file
        mode_t mode;   // of the file
        mode_t folder; // the folder's permissions
        bool another;  // printed as another user than the superuser
        DWORD error;   // what printing ends with
    } cases[] = {
        {"kept", user, group, 0640, 0755, false, ERROR_SUCCESS},
        {"locked", user, group, 0640, 0555, true, ERROR_SUCCESS},
        {"read-only", user, group, 0440, 0555, true, ERROR_ACCESS_DENIED},
        {"others'", 0, 0, 0666, 0777, true, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.owner != user)
            continue; // only the superuser gives a file away
        const std::string folder = m_folder / c.name;
        const std::string file = folder + "/report.pdf";
        std::filesystem::create_directory(folder);
        TempFolder::WriteText(file, "an older file");
        ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        DWORD error = 0;
        if (c.another) {
            AsAnotherUser another;
            EXPECT_EQ(PrintTo(file, error), c.error == ERROR_SUCCESS ? 1 : -1);
        } else {
            EXPECT_EQ(PrintTo(file, error), c.error == ERROR_SUCCESS ? 1 : -1);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TempFolder::ReadText(file).substr(0, 5),
                  c.error == ERROR_SUCCESS ? "%PDF-" : "an ol");
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"report.pdf"});
        ::chmod(folder.c_str(), 0755);
    }
}

} // namespace
