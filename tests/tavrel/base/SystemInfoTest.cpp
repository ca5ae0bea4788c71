/*
 * Checks what CSystemInfo reports when the platform layer poses as different systems. A test edits
 * the fixture's facts, calls Pose() to install them and then builds a CSystemInfo, which takes its
 * values at construction. Session and administrator answers come from separate replaceable
 * functions. These settings are global, so the fixture's destructor puts them back; the last test
 * uses no fixture and looks at the real computer.
 */
#include "tavrel/SystemInfo.h"

#include <gtest/gtest.h>

#include "platform/HostSettings.h"

namespace {

// Poses as another system for one test, then goes back to this computer's facts.
class SystemInfoTest : public ::testing::Test {
protected:
    // Version and platform are left at their defaults, which the first test shows to be NT 5.1.
    SystemInfoTest() {
        m_facts.processorCount = 4;
        m_facts.windowsFolder = "/srv/win";
        m_facts.systemFolder = "/srv/win/system";
        m_facts.tempPath = "/var/tmp/";
        m_facts.userName = "administrator";
        m_facts.computerName = "PC";
    }
    // The session query goes back to the real function and not to null, because null stands for a
    // system without such a query, as the terminal server test uses it.
    ~SystemInfoTest() override {
        SetSystemFacts(nullptr);
        SetSessionQuery(&ProcessIdToSessionId);
        SetAdministratorsCheck(nullptr);
    }
    void Pose() { SetSystemFacts(&m_facts); }

    SYSTEM_FACTS m_facts;
};

// Reports session 2 for whatever process is asked about.
BOOL SessionTwo(DWORD, DWORD* session) {
    *session = 2;
    return TRUE;
}
// Fails without writing to the session, so the caller gets no number to use.
BOOL SessionFails(DWORD, DWORD*) {
    return FALSE;
}

TEST_F(SystemInfoTest, ReadsTheFactsOnce) {
    Pose();
    CSystemInfo info;
    EXPECT_TRUE(info.IsPlatformWindowsNT());
    EXPECT_TRUE(info.IsPlatformUnicode());
    EXPECT_FALSE(info.IsPlatformWindows95());
    EXPECT_TRUE(info.IsNewWindowsUI());
    // The major version sits in the high byte and the minor in the low one: 5 and 1 give 0x0501.
    EXPECT_EQ(info.GetOSVersion(), 0x0501);
    EXPECT_EQ(info.GetProcessorCount(), 4);
    EXPECT_STREQ(info.GetWindowsDirectoryA(), "/srv/win");
    EXPECT_STREQ(info.GetSystemDirectoryA(), "/srv/win/system");
    // On NT this folder is built by adding "\System" to the Windows folder, whatever slashes that
    // folder uses itself.
    EXPECT_STREQ(info.GetSystem16BitDirectory(), "/srv/win\\System");
    EXPECT_STREQ(info.GetTempDirectory(), "/var/tmp");
    EXPECT_STREQ(info.GetUserNameA(), "administrator");
    EXPECT_STREQ(info.GetComputerNameA(), "PC");
    EXPECT_TRUE(info.IsPNPSupported());
    EXPECT_FALSE(info.IsHIDSupported());

    // Posing again after construction must not change what the existing object reports.
    m_facts.userName = "someone else";
    Pose();
    EXPECT_STREQ(info.GetUserNameA(), "administrator");
}

TEST_F(SystemInfoTest, TemporaryFolderLosesOneTrailingBackslash) {
    // Unescaped, the path ends in two backslashes and the expected result in one.
    m_facts.tempPath = "C:\\TEMP\\\\";
    Pose();
    EXPECT_STREQ(CSystemInfo().GetTempDirectory(), "C:\\TEMP\\");
}

TEST_F(SystemInfoTest, OtherPlatforms) {
    m_facts.platformId = VER_PLATFORM_WIN32_WINDOWS;
    m_facts.majorVersion = 4;
    m_facts.minorVersion = 10;
    m_facts.systemFolder = "C:\\WINDOWS\\SYSTEM";
    Pose();
    CSystemInfo win98;
    EXPECT_TRUE(win98.IsPlatformWindows95());
    EXPECT_FALSE(win98.IsPlatformUnicode());
    EXPECT_TRUE(win98.IsPNPSupported());
    // On this platform the system folder is itself the 16-bit one, so nothing is appended to the
    // Windows folder.
    EXPECT_STREQ(win98.GetSystem16BitDirectory(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(win98.HaveLocalAdminAccess(), 1);
    EXPECT_EQ(win98.GetNTServicePackLevel(), 0);

    // Plug and play hangs on the version as well as the platform: 4.10 has it and 4.0 does not,
    // and neither does NT 4.0 at the end, where the minor version is still 0.
    m_facts.minorVersion = 0;
    Pose();
    EXPECT_FALSE(CSystemInfo().IsPNPSupported());

    m_facts.platformId = VER_PLATFORM_WIN32s;
    m_facts.majorVersion = 3;
    Pose();
    CSystemInfo win32s;
    EXPECT_TRUE(win32s.IsPlatformWin32s());
    EXPECT_TRUE(win32s.IsOldWindowsUI());
    EXPECT_FALSE(win32s.IsPNPSupported());

    m_facts.platformId = VER_PLATFORM_WIN32_NT;
    m_facts.majorVersion = 4;
    Pose();
    EXPECT_FALSE(CSystemInfo().IsPNPSupported());
}

TEST_F(SystemInfoTest, ServicePackLevel) {
    struct Case {
        const char* text;
        // A single digit is read, so "Service Pack 12" gives 1. Other text gives -1 and no text
        // gives 0.
        int level;
    } cases[] = {{"Service Pack 3", 3}, {"Service Pack 12", 1}, {"Beta", -1}, {"", 0}};
    for (const Case& c : cases) {
        m_facts.servicePack = c.text;
        Pose();
        // Starts with other content to show that the argument is overwritten, even when the
        // service pack text is empty.
        CString text = "old";
        EXPECT_EQ(CSystemInfo().GetNTServicePackLevelWithData(text), c.level) << c.text;
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(SystemInfoTest, TerminalServerSession) {
    m_facts.suiteMask = VER_SUITE_TERMINAL;
    Pose();
    SetSessionQuery(&SessionTwo);
    CSystemInfo info;
    EXPECT_TRUE(info.IsTerminalServer());
    // In a terminal session the session number is appended to the computer name, so PC in session
    // 2 becomes PC_2. If the query fails, the plain name stays.
    EXPECT_STREQ(info.GetComputerNameA(), "PC_2");

    SetSessionQuery(&SessionFails);
    CSystemInfo failing;
    EXPECT_FALSE(failing.IsTerminalServer());
    EXPECT_STREQ(failing.GetComputerNameA(), "PC");

    SetSessionQuery(nullptr);
    EXPECT_FALSE(CSystemInfo().IsTerminalServer());

    // Without the suite flag the session is never asked.
    m_facts.suiteMask = 0;
    Pose();
    SetSessionQuery(&SessionTwo);
    EXPECT_STREQ(CSystemInfo().GetComputerNameA(), "PC");
}

TEST_F(SystemInfoTest, FailedVersionQueriesKeepTheHostAlive) {
    // Failure of the extended query falls back to the plain version record. That has no suite
    // mask, so the terminal flag set here has no effect.
    m_facts.extendedVersionQueryFails = true;
    m_facts.suiteMask = VER_SUITE_TERMINAL;
    m_facts.platformId = VER_PLATFORM_WIN32_WINDOWS;
    Pose();
    SetSessionQuery(&SessionTwo);
    CSystemInfo plain;
    EXPECT_TRUE(plain.IsPlatformWindows95()); // from the plain record
    EXPECT_FALSE(plain.IsTerminalServer());

    // With both queries failing, the result is NT 5.1 although the facts still pose as the Windows
    // 95 family.
    m_facts.plainVersionQueryFails = true;
    Pose();
    CSystemInfo defaults;
    EXPECT_TRUE(defaults.IsPlatformWindowsNT());
    EXPECT_EQ(defaults.GetOSVersion(), 0x0501);
}

TEST_F(SystemInfoTest, FailedQueriesLeaveFieldsEmpty) {
    m_facts.windowsFolder.clear();
    m_facts.userName.clear();
    m_facts.computerName.clear();
    // 300 characters exceed MAX_PATH, which is 260, and the folder is left empty rather than cut
    // short.
    m_facts.tempPath = std::string(300, 'x');
    Pose();
    CSystemInfo info;
    EXPECT_STREQ(info.GetWindowsDirectoryA(), "");
    // The suffix is added even to an empty Windows folder.
    EXPECT_STREQ(info.GetSystem16BitDirectory(), "\\System");
    EXPECT_STREQ(info.GetUserNameA(), "");
    EXPECT_STREQ(info.GetComputerNameA(), "");
    EXPECT_STREQ(info.GetTempDirectory(), "");
}

TEST_F(SystemInfoTest, WorkArea) {
    Pose();
    // Without a work area the size falls back to 640 by 480. With one it is the difference of the
    // edges: 1024 - 0 by 768 - 20 = 748.
    EXPECT_EQ(CSystemInfo().GetWorkAreaSize(), CSize(640, 480));
    m_facts.hasWorkArea = true;
    m_facts.workArea = {0, 20, 1024, 768};
    Pose();
    EXPECT_EQ(CSystemInfo().GetWorkAreaSize(), CSize(1024, 748));
}

TEST_F(SystemInfoTest, AdminAccessGoesThroughTheAdministratorsCheck) {
    Pose();
    CSystemInfo info;
    // Unlike the stored facts, this check is consulted on each call: the same object changes its
    // answer when the check is replaced.
    SetAdministratorsCheck([] { return FALSE; });
    EXPECT_FALSE(info.HaveLocalAdminAccess());
    SetAdministratorsCheck([] { return TRUE; });
    EXPECT_TRUE(info.HaveLocalAdminAccess());
}

TEST(HostFacts, ComputerNameIsShortAndUpperCase) {
    SYSTEM_FACTS facts = GetSystemFacts();
    // 15 is the Windows limit for such names, MAX_COMPUTERNAME_LENGTH. Digits and hyphens may
    // occur, so the loop rules out just lower-case letters.
    EXPECT_LE(facts.computerName.size(), 15u);
    for (char c : facts.computerName)
        EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_EQ(facts.platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(SysInfo().GetProcessorCount(), static_cast<int>(facts.processorCount));
}

} // namespace
