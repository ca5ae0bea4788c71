// The open-file dialog answered through the file-dialog handler: what the handler is
// shown, the path chosen, cancel, the default extension, and the refusal of a file that
// must exist and does not.

#include "platform/FileDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    // The handler answers from the list in order, then cancels; every request is kept.
    void Answer(std::vector<std::optional<std::string>> answers) {
        m_answers = std::move(answers);
        SetFileDialogHandler([this](const FILEDIALOG_REQUEST& request) {
            m_requests.push_back(request);
            if (m_requests.size() > m_answers.size())
                return std::optional<std::string>();
            return m_answers[m_requests.size() - 1];
        });
    }
    void SetUp() override { m_previous = SetFileDialogHandler(nullptr); }
    void TearDown() override { SetFileDialogHandler(m_previous); }

    TempFolder m_folder;
    std::vector<std::optional<std::string>> m_answers;
    std::vector<FILEDIALOG_REQUEST> m_requests;
    FileDialogHandler m_previous;
};

TEST_F(FileDialogTest, TheHandlerSeesTheRequestAndItsAnswerIsThePath) {
    const std::string file = m_folder / "a.bmp";
    TempFolder::WriteText(file, "x");
    Answer({file});
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, RECT{0, 0, 10, 10}, nullptr, 0));
    CFileDialog dialog(TRUE, nullptr, "start.bmp", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||", &owner);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetPathName()), file);
    ASSERT_EQ(m_requests.size(), 1u);
    const FILEDIALOG_REQUEST& r = m_requests[0];
    EXPECT_EQ(r.owner, owner.m_hWnd);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.fileName, "start.bmp");
    EXPECT_EQ(r.flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, "Bitmap Files (*.bmp)");
    EXPECT_EQ(r.filters[0].patterns, "*.bmp");
    EXPECT_EQ(r.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(r.filters[1].patterns, "*.*");
    owner.DestroyWindow();
}

TEST_F(FileDialogTest, CancelAndAnEmptyAnswerGiveIdCancel) {
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        m_requests.clear();
        Answer({answer});
        CFileDialog dialog(TRUE, nullptr, "keep.bmp");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(std::string(dialog.GetPathName()), "keep.bmp");
        EXPECT_FALSE(dialog.EndedUnanswered());
    }
    SetFileDialogHandler(nullptr);
    // Headless and without a handler nobody can choose.
    CFileDialog dialog(TRUE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.EndedUnanswered());
}

TEST_F(FileDialogTest, ANameWithoutExtensionGetsTheDefaultOne) {
    Answer({m_folder / "plain", m_folder / "dotted.txt", m_folder / "dir.d/plain"});
    const char* expected[] = {"plain.bmp", "dotted.txt", "dir.d/plain.bmp"};
    for (const char* name : expected) {
        CFileDialog dialog(FALSE, "bmp");
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(std::string(dialog.GetPathName()), m_folder / name);
    }
    EXPECT_FALSE(m_requests[0].open);
}

TEST_F(FileDialogTest, AFileThatMustExistAndDoesNotIsRefusedAndAskedAgain) {
    const std::string there = m_folder / "there.bmp";
    TempFolder::WriteText(there, "x");
    MessageBoxRecorder boxes;
    // A missing file, then a folder, then one that is there.
    Answer({m_folder / "missing.bmp", m_folder.Path(), there});
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetPathName()), there);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, m_folder / "missing.bmp" +
                                         "\nFile not found.\nPlease verify the correct file "
                                         "name was given.");
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[1].fileName, m_folder / "missing.bmp"); // asked again from it

    // Without the flag the missing file is taken; the same refused name given again
    // ends the dialog rather than asking for ever.
    m_requests.clear();
    Answer({m_folder / "missing.bmp"});
    CFileDialog free(TRUE);
    EXPECT_EQ(free.DoModal(), IDOK);
    m_requests.clear();
    SetFileDialogHandler([](const FILEDIALOG_REQUEST& r) {
        return std::optional<std::string>(r.fileName.empty() ? "/nowhere/x.bmp" : r.fileName);
    });
    CFileDialog stubborn(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(stubborn.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

} // namespace
