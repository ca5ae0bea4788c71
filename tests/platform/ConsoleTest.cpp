/*
 * Checks what the console calls write and record, and which control event each signal becomes.
 * WithStdout points descriptor 1 at a pseudo-terminal or a pipe while a body runs, and Drain then
 * reads the other end until it is finished. The writing end has to be closed before Drain, or its
 * read would wait forever.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Console.h"
#include "platform/HostSettings.h"

// After the layer's headers: the system's ioctl names are macros that would clash with the
// socket layer's constants of the same names.
#include <pty.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Runs body with standard output going to fd; returns what was recorded meanwhile.
template <class F> std::vector<CONSOLE_CHANGE> WithStdout(int fd, F body) {
    std::vector<CONSOLE_CHANGE> changes;
    ConsoleRecorder before =
        SetConsoleRecorder([&changes](const CONSOLE_CHANGE& c) { changes.push_back(c); });
    // Text buffered earlier must leave for the old output before descriptor 1 changes; the flush
    // after the body likewise sends its text to fd before the switch back.
    std::fflush(stdout);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    body();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    SetConsoleRecorder(before);
    return changes;
}

std::string Drain(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A pipe gives 0 once its writers are gone, while a Linux pseudo-terminal's master fails
        // instead, so both end the loop.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

TEST(Console, EscapesGoOnlyToATerminalAndAreRecorded) {
    auto body = [] {
        SetConsoleTitleA("My\x1bTitle");
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 10);
        std::fputs("text\n", stdout);
    };
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    auto changes = WithStdout(slave, body);
    ::close(slave);
    std::string terminal = Drain(master);
    ::close(master);
    // The escape character within the title is written as a space, so it cannot break the
    // sequence; the record keeps the title as given.
    EXPECT_NE(terminal.find("\x1b]0;My Title\x07"), std::string::npos);
    // Attribute 10 is green (2) plus intensity (8), which is escape code 92.
    EXPECT_NE(terminal.find("\x1b[92m"), std::string::npos);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].title);
    EXPECT_EQ(changes[0].text, "My\x1bTitle");
    EXPECT_FALSE(changes[1].title);
    EXPECT_EQ(changes[1].attribute, 10);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    changes = WithStdout(pipeFds[1], body);
    ::close(pipeFds[1]);
    EXPECT_EQ(Drain(pipeFds[0]), "text\n");
    ::close(pipeFds[0]);
    EXPECT_EQ(changes.size(), 2u);
}

std::atomic<int> g_events{0};
std::atomic<DWORD> g_last{99};

BOOL Handler(DWORD event) {
    // Stored before the count rises, because the test waits on the count and then reads the event.
    g_last = event;
    ++g_events;
    return TRUE;
}

TEST(Console, SignalsBecomeControlEvents) {
    ASSERT_TRUE(SetConsoleCtrlHandler(Handler, TRUE));
    struct Case {
        int signal;
        DWORD event;
    };
    for (const Case& c : {Case{SIGINT, CTRL_C_EVENT}, Case{SIGQUIT, CTRL_BREAK_EVENT},
                          Case{SIGHUP, CTRL_CLOSE_EVENT}, Case{SIGTERM, CTRL_CLOSE_EVENT}}) {
        int before = g_events;
        ::kill(::getpid(), c.signal);
        // Waits at most 500 times 2 ms, about a second.
        for (int i = 0; i < 500 && g_events == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(g_events, before + 1) << c.signal;
        EXPECT_EQ(g_last, c.event) << c.signal;
    }
    EXPECT_TRUE(SetConsoleCtrlHandler(Handler, FALSE));
    EXPECT_FALSE(SetConsoleCtrlHandler(Handler, FALSE));
}

TEST(ConsoleDeathTest, DebugBreakRaisesSigtrap) {
    EXPECT_EXIT(DebugBreak(), ::testing::KilledBySignal(SIGTRAP), "");
}

} // namespace
