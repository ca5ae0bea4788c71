// The service application and the service control manager, driven through the fixture
// service program (tests/fixtures/service) as a console program and as a service.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HostSettings.h"
#include "platform/Service.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/NTServiceControlMgr.h"
#include "tavrel/RegistryKey.h"

// The program has to declare environ itself; Child walks it to hand its own environment on to the
// fixture.
extern char** environ;

namespace {

// A running fixture program whose standard output is read through a pipe.
class Child {
public:
    // Starts the fixture at once with the given arguments. The pipe's write end becomes the
    // child's standard output and the read end stays here for ReadSome. A pipe or spawn failure
    // aborts the whole test program, since a constructor has no result to report it with.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
        int fds[2];
        if (::pipe(fds) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> all = {SERVICE_FIXTURE};
        all.insert(all.end(), args.begin(), args.end());
        // argv holds bare pointers into the strings of all, so all must not grow or change from
        // here until the spawn. The new process gets its own copy, so both can go when the
        // constructor returns.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A copy, because envp needs writable char pointers and extraEnv is const.
        std::vector<std::string> env = extraEnv;
        std::vector<char*> envp;
        // The extra settings replace those of the same names.
        for (char** e = environ; *e; ++e) {
            // Only the part before the equals sign is compared. With the extra setting
            // "RAVLIN_REGISTRY_DIR=/new", an inherited "RAVLIN_REGISTRY_DIR=/old" gives the same
            // name and is left out, so the child never sees two values for one name.
            std::string_view entry(*e);
            bool replaced = false;
            for (const std::string& extra : env)
                replaced = replaced || entry.substr(0, entry.find('=')) ==
                                           std::string_view(extra).substr(0, extra.find('='));
            if (!replaced)
                envp.push_back(*e);
        }
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn takes the path as it stands and does not search PATH, so SERVICE_FIXTURE
        // must name the file itself.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            std::abort();
        // This process must also give up its write end below. While any copy of it is open, read
        // waits for more instead of reporting the end, and Finish would never return.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    // A failed ASSERT can leave a test before Finish is reached. The child is then killed and
    // waited for here, so that neither a running process nor a zombie outlives the test.
    ~Child() {
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Reads until the output holds text (true) or ends (false).
    bool WaitFor(const std::string& text) {
        // The search covers everything read so far, so text that arrived earlier counts, and text
        // split over two reads is found once its second half is in.
        while (m_output.find(text) == std::string::npos)
            if (!ReadSome())
                return false;
        return true;
    }
    // Reads to the end and returns the exit code (-1 for a signal).
    int Finish() {
        // Drain the pipe before waiting: a child that fills it blocks in its write and would never
        // exit. Call Finish once only, as a second waitpid has no child left to collect.
        while (ReadSome()) {
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // From now on the system may give the number to another process, so the destructor must
        // not signal it.
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Output() const { return m_output; }
    pid_t Pid() const { return m_pid; }

private:
    // Adds one block of at most 512 bytes to m_output. The end of the output and a read error both
    // give false, and callers do not tell them apart.
    bool ReadSome() {
        char buffer[512];
        ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = 0;
    // Negative means that there is no descriptor to close.
    int m_out = -1;
    bool m_reaped = false;
    std::string m_output;
};

// Compared with the whole output, so the blank line at its end counts too.
const char* const kHelp = "Command line options:\n"
                          "  -console           Run as a console-mode app instead of a service.\n"
                          "  -help              Show this help page.\n"
                          "  -debugbreak        Invoke debugger on startup (beta versions only).\n"
                          "  -about             Display service version information.\n"
                          "\n";

// These runs need no signal: Finish returns because the program ends by itself. The output is
// compared whole, so one extra line fails the case.
TEST(ServiceApp, CommandLineOptionsThatEndAtOnce) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int exitCode;
    };
    // "-HELP" shows that the case of the letters does not matter. The last case asks for exit code
    // 3, yet the illegal argument ends the run with 100, although a valid "-console" follows it.
    const Case cases[] = {
        {{"-HELP"}, kHelp, 0},
        {{"-console", "-about"}, "About the fixture service\n", 0},
        {{"-exit", "3", "-bogus", "-console"},
         "Fatal: Service \"FixtureService\" started with illegal argument \"-bogus\".\n"
         "   Use \"-help\" for a list of legal arguments.\n",
         100},
    };
    for (const Case& c : cases) {
        Child child(c.args);
        int code = child.Finish();
        EXPECT_EQ(child.Output(), c.output) << c.args[0];
        EXPECT_EQ(code, c.exitCode) << c.args[0];
    }
}

// In console mode with a read-only machine hive: the alert key cannot be created, which
// warns and goes on; every status line appears in order; SIGINT stops the service and the
// exit code is the one ExitService was given.
TEST(ServiceApp, ConsoleRunStoppedByInterrupt) {
    // The settings go to the child alone, through its environment; the registry settings of the
    // test process stay as they are.
    RegistryFolder registry;
    std::string folder = "RAVLIN_REGISTRY_DIR=" + registry.Path();
    Child child({"-console", "-statuses", "-exit", "3"},
                {folder, "RAVLIN_REGISTRY_READONLY=HKEY_LOCAL_MACHINE"});
    // The interrupt may only be sent after this line has appeared. Sent earlier, it could cut the
    // start short and the list of statuses below would not be complete.
    ASSERT_TRUE(child.WaitFor("FixtureService Started OK\n"));
    ::kill(child.Pid(), SIGINT);
    EXPECT_EQ(child.Finish(), 3);
    const std::string& out = child.Output();
    const char* const lines[] = {
        "Service status set: SERVICE_START_PENDING\n",
        "Failed to open the alert configuration key\n",
        "Service status set: SERVICE_STOPPED\n",
        "Service status set: SERVICE_START_PENDING\n",
        "Service status set: SERVICE_STOP_PENDING\n",
        "Service status set: SERVICE_RUNNING\n",
        "Service status set: SERVICE_CONTINUE_PENDING\n",
        "Service status set: SERVICE_PAUSE_PENDING\n",
        "Service status set: SERVICE_PAUSED\n",
        "Service status set: New status code 9\n",
        "abc\n",
        "Service status set: SERVICE_RUNNING\n",
        "FixtureService Started OK\n",
        "Service status set: SERVICE_STOP_PENDING\n",
        "Service status set: SERVICE_STOPPED\n",
    };
    // Each search begins just after the previous match, so a line listed twice must occur twice.
    // The second SERVICE_START_PENDING, for example, has to come after the first SERVICE_STOPPED.
    // Other output in between is allowed.
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "in:\n" << out;
        at = found + std::strlen(line);
    }
    // The message must end in a single line break, with no second one added when it is printed.
    EXPECT_EQ(out.find("abc\n\n"), std::string::npos);
}

// Answers the administrators check with yes, whatever account runs the tests.
BOOL Administrator() {
    return TRUE;
}
BOOL NotAdministrator() {
    return FALSE;
}

// A private registry and event log that the started services share with the test.
class ServiceManagerTest : public ::testing::Test {
protected:
    // The variables are set in this process, whose environment Child copies, so a fixture started
    // by a test finds the same registry and log. They must be in place before OpenLocal, so that
    // the manager is opened on the private registry.
    void SetUp() override {
        m_previousCheck = SetAdministratorsCheck(&Administrator);
        m_eventLog = m_folder.Path("events.log");
        const char* folder = std::getenv("RAVLIN_REGISTRY_DIR");
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        m_previousFolder = folder ? folder : "";
        ::setenv("RAVLIN_REGISTRY_DIR", m_registry.Path().c_str(), 1);
        ::setenv("RAVLIN_EVENT_LOG_FILE", m_eventLog.c_str(), 1);
        // The setter returns the former value, which TearDown puts back. A test can therefore set
        // a floor of its own, as HungStartGivesUp does, without restoring it.
        m_previousFloor = CNTServiceControlMgr::SetWaitFloor(30000);
        ASSERT_TRUE(m_manager.OpenLocal(SC_MANAGER_ALL_ACCESS));
    }
    void TearDown() override {
        // Closed first, while the settings it was opened under are still in force.
        m_manager.Close();
        CNTServiceControlMgr::SetWaitFloor(m_previousFloor);
        ::unsetenv("RAVLIN_EVENT_LOG_FILE");
        ::setenv("RAVLIN_REGISTRY_DIR", m_previousFolder.c_str(), 1);
        SetAdministratorsCheck(m_previousCheck);
    }

    // Registers the fixture under name, which also serves as the display name. The quotes keep a
    // path with spaces in one piece: with "-exit 0" the command is the quoted path, a space and
    // -exit 0. The password is passed so that ConfigurationCalls can check that no "Password"
    // value is left in the registry.
    BOOL Install(const char* name, const std::string& arguments,
                 const CStringArray& dependencies = CStringArray()) {
        std::string path = "\"";
        path += SERVICE_FIXTURE;
        path += "\" ";
        path += arguments;
        return m_manager.CreateServiceA(name, name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                        SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                                        dependencies, nullptr, "secret");
    }
    std::string Events() const { return TempFolder::ReadText(m_eventLog); }
    // The service writes its entries on its own thread: wait a while for one.
    bool WaitForEvent(const std::string& text) const {
        // 1000 tries with pauses of 10 ms give the entry about ten seconds to appear.
        for (int i = 0; i < 1000; ++i) {
            if (Events().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Sends a control code through handles of its own, apart from m_manager. Callers read
    // GetLastError after a failure, so the two closing calls must leave the error of
    // ControlService in place.
    BOOL Control(const char* name, DWORD code, SERVICE_STATUS& status) {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
        BOOL result = ControlService(service, code, &status);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return result;
    }
    // Reads the process number from the service's registry key. The result is 0 when the key
    // cannot be opened, so test for that before using it.
    DWORD ProcessOf(const char* name) {
        CRegistryKey key;
        std::string path = "System\\CurrentControlSet\\Services\\";
        path += name;
        unsigned int pid = 0;
        if (key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ))
            key.GetValue("ProcessId", pid);
        return pid;
    }

    // Declared before m_manager and so destroyed after it: the folder outlasts the manager that
    // works on it.
    RegistryFolder m_registry;
    TempFolder m_folder;
    std::string m_eventLog;
    std::string m_previousFolder;
    ADMINISTRATORS_CHECK m_previousCheck = nullptr;
    DWORD m_previousFloor = 0;
    CNTServiceControlMgr m_manager;
};

TEST_F(ServiceManagerTest, StartControlAndStop) {
    ASSERT_TRUE(Install("Alpha", "-exit 0"));
    ASSERT_TRUE(m_manager.StartServiceA("Alpha", nullptr)) << GetLastError();
    EXPECT_TRUE(WaitForEvent("Alpha\tInformation\t1\tAlpha Started OK\n")) << Events();

    // Another process sees the same status.
    Child reader({"-query", "Alpha"});
    // 4 is the value of SERVICE_RUNNING.
    EXPECT_EQ(reader.Finish(), 4);

    SERVICE_STATUS status = {};
    // Both codes are accepted, but user-defined controls begin at 128, so only the second may
    // reach the log. 127 goes first: once the entry for 128 is there, one for 127 would have been
    // there too. The log is read without waiting, so the entry must be written before the control
    // call returns.
    ASSERT_TRUE(Control("Alpha", 127, status));
    ASSERT_TRUE(Control("Alpha", 128, status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_NE(Events().find("User control 128"), std::string::npos);
    EXPECT_EQ(Events().find("User control 127"), std::string::npos);

    ASSERT_TRUE(m_manager.StopService("Alpha", nullptr)) << GetLastError();
    // Queried without a pause, so StopService may return only when the service has really stopped.
    ASSERT_TRUE(m_manager.QueryServiceStatus("Alpha", status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(status.dwWin32ExitCode, 0u);
    EXPECT_FALSE(Control("Alpha", 128, status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
}

TEST_F(ServiceManagerTest, ExitCodesReachTheManager) {
    struct Case {
        const char* name;
        const char* arguments;
        bool started;
        DWORD specific;
    };
    // 0xFFFFFFFF is -1 held in a DWORD. The failing service never gets as far as running, while
    // the other one starts normally and hands over its 7 when it is stopped.
    const Case cases[] = {
        {"Failing", "-fail", false, 0xFFFFFFFF},
        {"Seven", "-exit 7", true, 7},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Install(c.name, c.arguments));
        EXPECT_EQ(m_manager.StartServiceA(c.name, nullptr), c.started ? TRUE : FALSE) << c.name;
        // A service whose start failed has already ended, so there is nothing to stop.
        if (c.started) {
            EXPECT_TRUE(m_manager.StopService(c.name, nullptr));
        }
        SERVICE_STATUS status = {};
        ASSERT_TRUE(m_manager.QueryServiceStatus(c.name, status));
        EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED) << c.name;
        // This code says that the real result is in dwServiceSpecificExitCode. A service ending
        // with 0 reports plain 0 here instead, as StartControlAndStop checks.
        EXPECT_EQ(status.dwWin32ExitCode, ERROR_SERVICE_SPECIFIC_ERROR) << c.name;
        EXPECT_EQ(status.dwServiceSpecificExitCode, c.specific) << c.name;
    }
}

TEST_F(ServiceManagerTest, HungStartGivesUp) {
    // Lowered from the 30000 of SetUp so that the start gives up soon.
    CNTServiceControlMgr::SetWaitFloor(100);
    ASSERT_TRUE(Install("Hung", "-plainhang"));
    EXPECT_FALSE(m_manager.StartServiceA("Hung", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT);
    DWORD pid = ProcessOf("Hung");
    // This has to be an ASSERT: kill with process number 0 would signal the whole process group,
    // the test program included.
    ASSERT_NE(pid, 0u);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Once its process is gone the service reads as stopped.
    SERVICE_STATUS status = {};
    // At most 200 rounds of 10 ms, about two seconds, for the end of the process to be noticed.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(m_manager.QueryServiceStatus("Hung", status));
        if (status.dwCurrentState == SERVICE_STOPPED)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
}

TEST_F(ServiceManagerTest, ConfigurationCalls) {
    EXPECT_FALSE(m_manager.ServiceExists("Missing"));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    // A failed lookup must not cost the manager its connection.
    EXPECT_TRUE(m_manager.IsOpen());

    // A dependency list longer than the usual 4,096 bytes is kept whole.
    CStringArray dependencies;
    // 50 names of 99 letters, running from A to Z and starting over. Each takes 100 bytes with its
    // terminator and the list ends with one more, which makes the 5001 bytes expected below.
    for (int i = 0; i < 50; ++i)
        dependencies.Add(CString(std::string(99, static_cast<char>('A' + i % 26)).c_str()));
    ASSERT_TRUE(Install("Beta", "-exit 0", dependencies));
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Beta"));
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports only the type and the size.
    ASSERT_EQ(RegQueryValueExA(key, "DependOnService", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(size, 50u * 100 + 1);
    CString text;
    EXPECT_FALSE(key.GetValue("Password", text));

    // Creating it again reconfigures it.
    ASSERT_TRUE(m_manager.CreateServiceA("Beta", "Beta Two", SERVICE_WIN32_OWN_PROCESS,
                                         SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/bin/true",
                                         nullptr, nullptr, CStringArray(), nullptr, nullptr));
    // The key has been open since before the second call, so seeing the new name through it shows
    // that the same key was updated.
    ASSERT_TRUE(key.GetValue("DisplayName", text));
    EXPECT_STREQ(text, "Beta Two");
    unsigned int start = 0;
    ASSERT_TRUE(key.GetValue("Start", start));
    EXPECT_EQ(start, SERVICE_AUTO_START);

    ASSERT_TRUE(m_manager.DisableService("Beta"));
    ASSERT_TRUE(key.GetValue("Start", start));
    EXPECT_EQ(start, SERVICE_DISABLED);
    EXPECT_FALSE(m_manager.StartServiceA("Beta", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);

    // Give up the test's own handle first, so that it does not hold the key open while the service
    // is deleted.
    key.Close();
    ASSERT_TRUE(m_manager.DeleteService("Beta"));
    EXPECT_FALSE(m_manager.ServiceExists("Beta"));
}

TEST_F(ServiceManagerTest, ChangesNeedAnAdministratorAndAWritableDatabase) {
    SetAdministratorsCheck(&NotAdministrator);
    // A new manager is needed, because m_manager was already opened with full access in SetUp.
    CNTServiceControlMgr reader;
    EXPECT_FALSE(reader.OpenLocal(SC_MANAGER_ALL_ACCESS));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(reader.OpenLocal(SC_MANAGER_CONNECT));
    EXPECT_FALSE(reader.ServiceExists("Gamma"));
    // With the check answering yes again, the refusal below can only come from the read-only hive.
    SetAdministratorsCheck(&Administrator);

    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
    EXPECT_FALSE(Install("Gamma", "-exit 0"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // TearDown does not undo this setting. The checks above are EXPECTs, not ASSERTs, so a failure
    // still gets here.
    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE);
}

} // namespace
