// Saves through a replacement: the new file whole under the name, or the old one as it was,
// and nothing left beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/LastError.h"
#define NAMELESS_FILES_DEFINE_OPEN
#include "support/NamelessFiles.h"
#include "support/TempFolder.h"

namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    // Writes text into a new replacement of the file; the handle, or INVALID_HANDLE_VALUE.
    HANDLE Replacement(const std::string& text, const std::string& name = {}) {
        HANDLE file = CreateReplacementFileA((name.empty() ? m_file : name).c_str(),
                                             GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr));
        }
        return file;
    }
    bool Save(const std::string& text, const std::string& name = {}) {
        HANDLE file = Replacement(text, name);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const bool saved = CommitReplacementFile(file);
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return saved;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder;
    std::string m_file = m_folder / "saved.txt";
};

} // namespace

// A replacement closed before its commit leaves the old file and nothing beside it; a
// commit puts the new text in its place, whether the file system makes nameless files or not.
TEST_F(FileReplaceTest, OnlyACommitPutsTheNewFileInPlace) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "hidden names" : "nameless files");
        std::unique_ptr<nameless::Refused> refused;
        if (named)
            refused = std::make_unique<nameless::Refused>();
        TempFolder::WriteText(m_file, "old");
        HANDLE abandoned = Replacement("abandoned");
        ASSERT_NE(abandoned, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Names().size(), named ? 2u : 1u);
        CloseHandle(abandoned);
        EXPECT_EQ(TempFolder::ReadText(m_file), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});

        EXPECT_TRUE(Save("new"));
        EXPECT_EQ(TempFolder::ReadText(m_file), "new");
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
    }
}
