// A drawing printer's document written as a PDF file: whole under its name, or, when the
// file cannot be written, nothing at all with the reason told.

#include <fcntl.h>
#include <gtest/gtest.h>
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

    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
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

} // namespace
