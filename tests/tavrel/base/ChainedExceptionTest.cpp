/*
 * Checks exceptions that wrap an inner exception, the text built from such a chain, and the
 * message boxes that show it. A chain is built from the inside out on the heap, read through
 * BuildMessageString or GetErrorMessage, and freed by one Delete on its outermost level. Helper
 * functions that throw are run through CaughtMessage, which turns the outcome into a string. The
 * message box tests put a MessageBoxRecorder in place first, since it supplies the answer and
 * keeps the text, type and owner for comparison.
 */
#include "tavrel/ChainedException.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"

namespace {

// Counts its own destruction, to see every level of a chain freed exactly once.
class CountedException : public CException {
public:
    explicit CountedException(int* deletions) : m_deletions(deletions) {}
    ~CountedException() override { ++*m_deletions; }
    // Fills the caller's buffer the way a foreign exception class would, so the chain can take in
    // its text without knowing the type.
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) override {
        AfxCopyErrorText(buffer, maximum, "root cause");
        return TRUE;
    }

private:
    int* m_deletions;
};

// Runs the thrower and returns the chain's text. The text is copied into a std::string before
// Delete, because the exception may not be used after that.
std::string CaughtMessage(void (*thrower)()) {
    try {
        thrower();
    } catch (CChainedException* e) {
        std::string text(e->BuildMessageString());
        e->Delete();
        return text;
    }
    // Differs from an empty string, so a test that expects "" still proves that something was
    // thrown.
    return "<nothing thrown>";
}

} // namespace

TEST(ChainedException, ChainReadsOutermostFirstAndIsStable) {
    auto* chain =
        new CChainedException("X", new CChainedException("Y", new CChainedException("Z", nullptr)));
    // Asked for twice, because building the text must not add the inner messages to a stored one a
    // second time.
    EXPECT_EQ(std::string(chain->BuildMessageString()), "X\nY\nZ");
    EXPECT_EQ(std::string(chain->BuildMessageString()), "X\nY\nZ");
    char buffer[64];
    EXPECT_TRUE(chain->GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "X\nY\nZ");
    EXPECT_TRUE(chain->GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "X\nY\nZ");
    chain->Delete();
}

TEST(ChainedException, GetErrorMessageCutsToMaximumAndWritesNothingForZero) {
    CChainedException e("abcdefgh", nullptr);
    char buffer[16] = "untouched";
    // The maximum includes the terminator: 5 leaves room for "abcd" and the zero. Cutting the text
    // still counts as success.
    EXPECT_TRUE(e.GetErrorMessage(buffer, 5));
    EXPECT_STREQ(buffer, "abcd");
    char guard[4] = {'q', 'q', 'q', 0};
    // With a maximum of 0 there is no room even for a terminator, so the first byte has to stay
    // 'q'.
    EXPECT_TRUE(e.GetErrorMessage(guard, 0));
    EXPECT_STREQ(guard, "qqq");
}

TEST(ChainedException, ForeignInnerExceptionContributesItsText) {
    CChainedException e("[File Stream] Unable to read from file",
                        new CFileException(CFileException::fileNotFound, 2, "story.dat"));
    std::string text(e.BuildMessageString());
    // Finding the text at position 0 means the message starts with it. The rest is searched only
    // for the file name, which leaves the platform's wording open.
    EXPECT_EQ(text.rfind("[File Stream] Unable to read from file\n", 0), 0u);
    EXPECT_NE(text.find("story.dat"), std::string::npos);
}

TEST(ChainedException, EveryLevelIsDisposedOfOnce) {
    int deletions = 0;
    auto* chain = new CChainedException(
        "outer", new CChainedException("middle", new CountedException(&deletions)));
    EXPECT_EQ(std::string(chain->BuildMessageString()), "outer\nmiddle\nroot cause");
    chain->Delete();
    // A count of 0 would mean the innermost level leaked, and 2 that it was freed twice.
    EXPECT_EQ(deletions, 1);
}

TEST(ChainedException, InvalidVersionMessage) {
    // The high byte is the major version and the low byte the minor, printed in decimal with at
    // least two digits: 258 is 0x102, hence 1.02, and 257 gives 1.01.
    EXPECT_EQ(CaughtMessage([] { ThrowInvalidVersionException("CDib", 258, 257); }),
              "Invalid object version found.  Object=[CDib], version found=1.02, max supported "
              "version=1.01");
    // 255 is a minor version of three digits with major 0. In 0x10100 the bit above the low 16 is
    // dropped, which leaves 0x0100, or 1.00.
    EXPECT_EQ(CaughtMessage([] { ThrowInvalidVersionException("CX", 255, 0x10100); }),
              "Invalid object version found.  Object=[CX], version found=0.255, max supported "
              "version=1.00");
}

TEST(ChainedException, MissingStringIdGivesEmptyMessageButKeepsInnerText) {
    EXPECT_EQ(CaughtMessage([] { ThrowChainedException(nullptr, 3999u); }), "");
    // The line feed is written even after an empty outer message, so the inner text starts on the
    // second line.
    EXPECT_EQ(CaughtMessage(
                  [] { ThrowChainedException(new CChainedException("inner", nullptr), 3999u); }),
              "\ninner");
}

TEST(ChainedException, LastErrorExceptionCarriesSystemText) {
    // The error code is passed in, so the result does not hang on the thread's last error. The
    // caller owns the returned exception and deletes it.
    CChainedException* e = GetLastErrorException(2);
    EXPECT_EQ(std::string(e->BuildMessageString()),
              "The system cannot find the file specified.\r\n");
    EXPECT_EQ(e->GetInnerException(), nullptr);
    e->Delete();
}

TEST(ChainedException, StructuredExceptionText) {
    EXPECT_EQ(std::string(GetExceptionMsg(5u)), "Structured Exception code 0x00000005");
}

TEST(ExceptionMessageBox, UserCancelIsNotShown) {
    // The recorder would answer IDCANCEL, so IDOK can only come from the path that shows no box.
    MessageBoxRecorder boxes(IDCANCEL);
    CUserException cancel;
    EXPECT_EQ(ExceptionMessageBox(nullptr, &cancel, MB_OKCANCEL), IDOK);
    EXPECT_EQ(ExceptionMessageBox(nullptr, "prefix", &cancel, MB_OKCANCEL), IDOK);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(ExceptionMessageBox, ShowsPrefixLineFeedAndChainAndKeepsOwnership) {
    MessageBoxRecorder boxes(IDRETRY);
    auto* e = new CChainedException("outer", new CChainedException("inner", nullptr));
    EXPECT_EQ(ExceptionMessageBox(nullptr, "Could not save", e, MB_RETRYCANCEL), IDRETRY);
    // IDRETRY comes back even for MB_OK, which shows that the box's answer is handed on unchanged.
    EXPECT_EQ(ExceptionMessageBox(nullptr, e, MB_OK), IDRETRY);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Could not save\nouter\ninner");
    EXPECT_EQ(boxes.Shown()[0].type, MB_RETRYCANCEL);
    EXPECT_EQ(boxes.Shown()[1].text, "outer\ninner");
    e->Delete(); // still ours
}

TEST(ExceptionMessageBox, ReportErrorGoesToTheParentWindow) {
    MessageBoxRecorder boxes;
    CWnd parent;
    // The window must really exist; with a null handle the owner comparison below could pass
    // without proving anything.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Editor", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    CChainedException e("failed", nullptr);
    EXPECT_EQ(e.ReportError(&parent, MB_OK, 0), IDOK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].owner, parent.GetSafeHwnd());
    EXPECT_EQ(boxes.Shown()[0].text, "failed");
}
