// The user interface's clock and its timers, and the debug output.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Time.h"
#include "user/WindowModel.h"

namespace {

// Win32 never let a timer run faster than this.
constexpr UINT kShortestElapse = 10;

// Both fields are atomic because Now reads them without a lock from whichever thread asks.
// virtualNow counts only while isVirtual is set.
struct ClockState {
    std::atomic<bool> isVirtual{false};
    std::atomic<DWORD> virtualNow{0};
};

// Allocated once and never deleted, so it stays usable by code that runs during static
// destruction. The timer table and debug state do the same.
ClockState& Clock() {
    static ClockState* state = new ClockState;
    return *state;
}

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
    DWORD due;
    bool pending; // its WM_TIMER waits in the queue
    std::shared_ptr<user::ThreadQueue> queue;
};

struct TimerTable {
    std::mutex lock;
    std::vector<Timer> timers;
    UINT_PTR nextId = 1;
};

TimerTable& Timers() {
    static TimerTable* table = new TimerTable;
    return *table;
}

// Compares by signed difference so that it survives the wrap of the 32-bit millisecond count: due
// 0xFFFFFFFB and now 5 differ by 10, so the time is reached. It holds while the two are less than
// 2^31 ms apart, about 24 days.
bool Reached(DWORD now, DWORD due) {
    return static_cast<LONG>(now - due) >= 0;
}

struct DebugState {
    std::mutex lock;
    DebugOutputSink sink;
};

DebugState& Debug() {
    static DebugState* state = new DebugState;
    return *state;
}

} // namespace

namespace user {

DWORD Now() {
    ClockState& c = Clock();
    return c.isVirtual.load() ? c.virtualNow.load() : timeGetTime();
}

void PostDueTimers() {
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    DWORD now = Now();
    for (Timer& timer : t.timers) {
        if (!Reached(now, timer.due))
            continue;
        // Periods that passed while one was waiting are not made up.
        DWORD periods = (now - timer.due) / timer.elapse + 1;
        timer.due += periods * timer.elapse;
        if (timer.pending)
            continue;
        timer.pending = true;
        PostToQueue(*timer.queue, MSG{timer.window, WM_TIMER, timer.id,
                                      reinterpret_cast<LPARAM>(timer.procedure), now, POINT{0, 0}});
    }
}

// Gives the milliseconds until this queue's next timer, 0 if one is already due, or -1 if there is
// none to wait for. On the virtual clock it is also -1, since real waiting does not move that
// clock.
long NextTimerDelay(const ThreadQueue& queue) {
    if (Clock().isVirtual.load())
        return -1;
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    const DWORD now = Now();
    long delay = -1;
    for (const Timer& timer : t.timers) {
        // A timer whose message waits posts nothing more until it is taken.
        if (timer.pending || timer.queue.get() != &queue)
            continue;
        const long left = Reached(now, timer.due) ? 0 : static_cast<long>(timer.due - now);
        if (delay < 0 || left < delay)
            delay = left;
    }
    return delay;
}

// Timers without a window belong to no destroyed window and are kept.
void DropTimers(const std::vector<HWND>& windows) {
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    std::erase_if(t.timers, [&](const Timer& timer) {
        return timer.window &&
               std::find(windows.begin(), windows.end(), timer.window) != windows.end();
    });
}

// Lets the timer post again; until this call PostDueTimers only moves its due time forward.
// Finding no match is harmless, as the timer may have been killed while its message waited.
void TimerMessageTaken(HWND window, UINT_PTR id) {
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    for (Timer& timer : t.timers)
        if (timer.window == window && timer.id == id)
            timer.pending = false;
}

void Notice(const std::string& text) {
    OutputDebugStringA(text.c_str());
}

} // namespace user

DWORD GetTickCount() {
    return user::Now();
}

// On the virtual clock this returns at once, after moving the time on and posting the timers that
// fall due.
void Sleep(DWORD milliseconds) {
    if (Clock().isVirtual.load()) {
        AdvanceClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    std::shared_ptr<user::ThreadQueue> queue;
    if (window) {
        user::Model& m = user::Windows();
        std::lock_guard guard(m.lock);
        if (!user::Find(m, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    // Messages go to the queue of the thread that sets the timer, with or without a window.
    queue = user::CurrentThreadQueue();
    elapse = std::max(elapse, kShortestElapse);
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    // A timer without a window ignores the id passed in and gets a fresh one, so it adds a timer
    // and never replaces one. The caller needs the returned id to kill it.
    if (!window)
        id = t.nextId++;
    DWORD due = user::Now() + elapse;
    for (Timer& timer : t.timers) {
        if (timer.window == window && timer.id == id) {
            // Setting an existing timer restarts its period but keeps its pending flag, so a
            // message still waiting is not joined by a second.
            timer = Timer{window, id, elapse, procedure, due, timer.pending, queue};
            return id;
        }
    }
    t.timers.push_back(Timer{window, id, elapse, procedure, due, false, queue});
    return window ? (id ? id : 1) : id;
}

// Removes only the table's entry; a WM_TIMER already posted is not withdrawn here.
BOOL KillTimer(HWND window, UINT_PTR id) {
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    size_t removed = std::erase_if(
        t.timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    return removed ? TRUE : FALSE;
}

void SetVirtualClock(bool virtualClock, DWORD start) {
    ClockState& c = Clock();
    // The start time is stored before the switch, so a thread that sees the virtual clock turned
    // on does not read an older time.
    c.virtualNow = start;
    c.isVirtual = virtualClock;
    // Timers keep their remaining time on the new clock.
    TimerTable& t = Timers();
    std::lock_guard guard(t.lock);
    DWORD now = user::Now();
    for (Timer& timer : t.timers)
        timer.due = now + timer.elapse;
}

void AdvanceClock(DWORD milliseconds) {
    ClockState& c = Clock();
    if (!c.isVirtual.load())
        return;
    // The time moves in one jump before timers are checked, so advancing by 100 posts at most one
    // message for a 10 ms timer, not ten.
    c.virtualNow.fetch_add(milliseconds);
    user::PostDueTimers();
}

void OutputDebugStringA(LPCSTR text) {
    std::string line = text ? text : "";
    DebugOutputSink sink;
    {
        DebugState& d = Debug();
        std::lock_guard guard(d.lock);
        // The sink is copied and then called without the lock, so it may itself write debug output
        // or change the sink without deadlocking.
        sink = d.sink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s", line.c_str());
}

// Returns the earlier sink so that the caller can put it back. An empty sink sends output to
// stderr again.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    DebugState& d = Debug();
    std::lock_guard guard(d.lock);
    DebugOutputSink previous = std::move(d.sink);
    d.sink = std::move(sink);
    return previous;
}
