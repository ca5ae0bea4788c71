/*
 * Carries Win32 console calls over to a Unix terminal. Titles and text colours go first to an
 * optional recorder, then out as escape sequences. Control events begin as Unix signals: the
 * signal handler writes the signal number into a pipe, and a detached thread reads it and runs the
 * registered routines in ordinary thread context, where they may lock and allocate. The first
 * handler added sets up the pipe, the thread and the signal actions, in that order.
 */
#include "platform/Console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

HANDLE const kStdInput = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-100));
HANDLE const kStdOutput = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-101));
HANDLE const kStdError = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-102));

std::mutex g_recorderLock;
ConsoleRecorder g_recorder;

// The recorder is copied under the lock and called after its release, so a recorder may itself
// call SetConsoleRecorder without deadlocking.
void Record(const CONSOLE_CHANGE& change) {
    ConsoleRecorder recorder;
    {
        std::lock_guard hold(g_recorderLock);
        recorder = g_recorder;
    }
    if (recorder)
        recorder(change);
}

// Escape sequences go only to a terminal: a log file or a pipe should hold the text alone.
void WriteToTerminal(FILE* stream, const std::string& sequence) {
    if (!::isatty(::fileno(stream)))
        return;
    std::fputs(sequence.c_str(), stream);
    std::fflush(stream);
}

// ---- Control events

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

struct ControlState {
    std::mutex lock;
    std::vector<PHANDLER_ROUTINE> handlers;
    bool started = false;
    // OnSignal writes to end 1 and the handler thread blocks reading end 0.
    int pipe[2] = {-1, -1};
};

ControlState& Control() {
    static ControlState* state = new ControlState; // the handler thread outlives statics
    return *state;
}

// Runs in signal context, so it passes the number on with one write, which is async-signal-safe,
// and leaves the lock and the handlers to the thread. errno is put back because the interrupted
// code may be about to read it.
void OnSignal(int signal) {
    int saved = errno;
    unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(Control().pipe[1], &number, 1);
    errno = saved;
}

DWORD EventOf(int signal) {
    switch (signal) {
        case SIGINT:
            return CTRL_C_EVENT;
        case SIGQUIT:
            return CTRL_BREAK_EVENT;
        default:
            return CTRL_CLOSE_EVENT;
    }
}

void RunHandlers(ControlState& s) {
    for (;;) {
        unsigned char number = 0;
        ssize_t n = ::read(s.pipe[0], &number, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return;
        // Handlers run from a copy with the lock released, so one of them can add or remove
        // handlers. The newest goes first, and the first to return nonzero ends the round.
        std::vector<PHANDLER_ROUTINE> handlers;
        {
            std::lock_guard hold(s.lock);
            handlers = s.handlers;
        }
        bool handled = false;
        for (auto it = handlers.rbegin(); it != handlers.rend() && !handled; ++it)
            handled = (*it)(EventOf(number)) != FALSE;
        if (!handled) {
            // Nobody took it: the signal does what it would have done without handlers.
            struct sigaction plain = {};
            // Without this reset the kill below would land in OnSignal and come round through the
            // pipe again.
            plain.sa_handler = SIG_DFL;
            ::sigaction(number, &plain, nullptr);
            ::kill(::getpid(), number);
        }
    }
}

// Called with the lock held.
bool StartControl(ControlState& s) {
    if (s.started)
        return true;
    // The pipe must exist before the signal actions do, or OnSignal could write to descriptor -1.
    // On failure started stays false, so a later call tries again.
    if (::pipe2(s.pipe, O_CLOEXEC) != 0)
        return false;
    std::thread([&s] { RunHandlers(s); }).detach();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    s.started = true;
    return true;
}

} // namespace

HANDLE GetStdHandle(DWORD which) {
    switch (which) {
        case STD_INPUT_HANDLE:
            return kStdInput;
        case STD_OUTPUT_HANDLE:
            return kStdOutput;
        case STD_ERROR_HANDLE:
            return kStdError;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
}

BOOL SetConsoleTitleA(LPCSTR title) {
    std::string text = title ? title : "";
    // The recorder gets the title as passed, with null as an empty text, before control characters
    // are blanked out.
    Record({true, text, 0});
    // Control characters would end the sequence early or start another one.
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    std::string sequence = "\x1b]0;";
    sequence += text;
    sequence += '\x07';
    WriteToTerminal(stdout, sequence);
    return TRUE;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute) {
    if (console != kStdOutput && console != kStdError) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Record({false, std::string(), attribute});
    // The console's colour bits are blue 1, green 2, red 4; ANSI numbers them red 1,
    // green 2, blue 4.
    int ansi = ((attribute & FOREGROUND_RED) ? 1 : 0) | ((attribute & FOREGROUND_GREEN) ? 2 : 0) |
               ((attribute & FOREGROUND_BLUE) ? 4 : 0);
    // Red with intensity (4 + 8) gives ansi 1 on base 90, so the sequence is ESC[91m; red and
    // green without intensity give 33.
    int base = (attribute & FOREGROUND_INTENSITY) ? 90 : 30;
    std::string sequence = "\x1b[";
    sequence += std::to_string(base + ansi);
    sequence += 'm';
    WriteToTerminal(console == kStdOutput ? stdout : stderr, sequence);
    return TRUE;
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    ControlState& s = Control();
    std::lock_guard hold(s.lock);
    if (!handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!add) {
        auto found = std::find(s.handlers.rbegin(), s.handlers.rend(), handler);
        if (found == s.handlers.rend()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // A reverse iterator's base() points one past its element, so the step forward is needed
        // to erase the element found. With handlers A, B, A, removing A erases the last one, the
        // most recently added.
        s.handlers.erase(std::next(found).base());
        return TRUE;
    }
    if (!StartControl(s)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    s.handlers.push_back(handler);
    return TRUE;
}

void DebugBreak() {
    ::raise(SIGTRAP);
}

// The swap leaves the previous recorder in the parameter, so the caller gets it back and can
// restore it later.
ConsoleRecorder SetConsoleRecorder(ConsoleRecorder recorder) {
    std::lock_guard hold(g_recorderLock);
    std::swap(recorder, g_recorder);
    return recorder;
}
