/*
 * Gives each thread a message queue and builds the posting, peeking, waiting and key translation
 * calls on it. Posts to a window find its queue through the routes table, posts to a thread
 * through a table of weak references by thread id. Take is the single way out: it looks for a
 * posted message, then a pending quit, then a window to paint. GetMessageA repeats it and sleeps
 * in between, relying on a counter that posts and wakes raise so that none is missed. Where both
 * are needed, the routes lock is taken before a queue's lock, never the other way round.
 */
#include "platform/MessageQueue.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/Thread.h"
#include "user/Display.h"
#include "user/WindowModel.h"

namespace user {

// A queued message, and for input the key state it was sent with (InputMark; 0: none).
struct Queued {
    MSG msg;
    unsigned long long input = 0;
};

struct ThreadQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Queued> messages;
    // Quit is a flag and not a queued message, so it is handed out only once no posted message
    // matches. A second PostQuitMessage before that just replaces the exit code.
    bool quit = false;
    int exitCode = 0;
    unsigned long long posts = 0; // raised by every post and wake, under the lock
};

namespace {

// The threads' queues by thread id, for posts to a thread; a queue leaves when its thread
// and windows are gone.
struct ThreadQueues {
    std::mutex lock;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> byId;
};

// Allocated once and never freed, so threads still running while the process exits can go on using
// it.
ThreadQueues& TheThreadQueues() {
    static ThreadQueues* queues = new ThreadQueues;
    return *queues;
}

std::shared_ptr<ThreadQueue> NewThreadQueue() {
    auto queue = std::make_shared<ThreadQueue>();
    ThreadQueues& t = TheThreadQueues();
    std::lock_guard guard(t.lock);
    // The table holds weak references and so keeps no queue alive. Entries of ended queues are
    // swept here, whenever a thread makes its queue; a reused thread id simply overwrites its old
    // entry.
    std::erase_if(t.byId, [](const auto& entry) { return entry.second.expired(); });
    t.byId[GetCurrentThreadId()] = queue;
    return queue;
}

} // namespace

std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
    // A window keeps its thread's queue alive: posts to it after the thread ended are
    // taken by nobody, as they were before it ended.
    thread_local std::shared_ptr<ThreadQueue> queue = NewThreadQueue();
    return queue;
}

// Appends the message as it is, with no input mark and no check against the post limit. The lock
// is dropped before notifying, so the woken thread does not run straight into it.
void PostToQueue(ThreadQueue& queue, const MSG& msg) {
    {
        std::lock_guard guard(queue.lock);
        queue.messages.push_back({msg});
        ++queue.posts;
    }
    queue.arrived.notify_all();
}

// The mark has to be read before the queue is examined. If the count is 7 then and a post makes it
// 8 during the look, WaitForQueue(7) returns at once instead of sleeping through that post.
unsigned long long QueueMark() {
    std::shared_ptr<ThreadQueue> queue = CurrentThreadQueue();
    std::lock_guard guard(queue->lock);
    return queue->posts;
}

// Sleeps until the count differs from the mark or the next timer is due. A negative delay sets no
// time limit, and zero skips the wait altogether. It can return with nothing to take, so callers
// have to look again.
void WaitForQueue(unsigned long long mark) {
    std::shared_ptr<ThreadQueue> queue = CurrentThreadQueue();
    const long delay = NextTimerDelay(*queue);
    {
        std::unique_lock hold(queue->lock);
        auto posted = [&] { return queue->posts != mark; };
        if (delay < 0)
            queue->arrived.wait(hold, posted);
        else if (delay > 0)
            queue->arrived.wait_for(hold, std::chrono::milliseconds(delay), posted);
    }
    PostDueTimers();
}

} // namespace user

namespace {

using user::ThreadQueue;

constexpr size_t kDefaultQueueLimit = 10000;

// Which queue each window's messages go to. Posting holds this table's lock while it
// queues, so a window that is being destroyed gets nothing after its purge.
struct Routes {
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<ThreadQueue>> queues;
    size_t limit = kDefaultQueueLimit;
    int failures = 0; // posts still to fail (the test seam)
};

Routes& WindowRoutes() {
    static Routes* routes = new Routes;
    return *routes;
}

struct Registered {
    std::mutex lock;
    std::unordered_map<std::string, UINT> ids; // by lower-case name
    UINT next = 0xC000;
};

Registered& RegisteredMessages() {
    static Registered* registered = new Registered;
    return *registered;
}

// The thread's last message taken.
thread_local DWORD t_messageTime = 0;

// A null window accepts every message, also those posted to the thread, while a given window
// leaves the thread's own messages out. The range 0 to 0 means no filter; otherwise both ends are
// included.
bool Matches(const MSG& msg, HWND window, UINT messageMin, UINT messageMax) {
    if (window && msg.hwnd != window)
        return false;
    if (messageMin == 0 && messageMax == 0)
        return true;
    return msg.message >= messageMin && msg.message <= messageMax;
}

// The oldest matching posted message, then WM_PAINT for a window that waits for it.
bool Take(MSG* msg, HWND window, UINT messageMin, UINT messageMax, UINT removeMessage) {
    // Both calls come before the queue is locked, so that what they add to it is found by the scan
    // below and they can take the lock themselves.
    user::PostDueTimers();
    user::DisplayPump();
    std::shared_ptr<ThreadQueue> queue = user::CurrentThreadQueue();
    MSG found{};
    bool have = false;
    unsigned long long input = 0;
    bool inputWaits = false;
    {
        std::lock_guard guard(queue->lock);
        for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
            // A display event that came after the pump above waits for the next one: it is
            // input to feed in, never a message to hand out.
            if (it->msg.message == user::kDisplayEventMessage ||
                !Matches(it->msg, window, messageMin, messageMax))
                continue;
            found = it->msg;
            have = true;
            if (removeMessage & PM_REMOVE) {
                // The mark is kept only when the message is really removed. A mere peek leaves the
                // input in the queue, and the key state must not move on for it.
                input = it->input;
                queue->messages.erase(it);
            }
            break;
        }
        // Counted after the removal, so it tells whether input is left besides the message just
        // taken, whatever the caller's filter was.
        inputWaits = std::any_of(queue->messages.begin(), queue->messages.end(),
                                 [](const user::Queued& q) { return q.input != 0; });
        // Quit ignores the window filter but not the message range: a caller asking only for key
        // messages does not get it, and the flag stays up for a later call.
        if (!have && queue->quit &&
            Matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {}}, nullptr, messageMin, messageMax)) {
            found = MSG{nullptr, WM_QUIT,     static_cast<WPARAM>(queue->exitCode),
                        0,       user::Now(), POINT{0, 0}};
            have = true;
            if (removeMessage & PM_REMOVE)
                queue->quit = false;
        }
    }
    if (!have) {
        HWND paint = user::WindowToPaint();
        // Windows shown on a display paint there; a bounded number of rounds, so that one
        // that invalidates itself while painting cannot hold the thread.
        for (int round = 0; paint && round < 8 && user::DisplayPaint(paint); ++round)
            paint = user::WindowToPaint();
        // A paint message is made up on the spot and never queued, so PM_REMOVE does not take it
        // away; it is offered for as long as WindowToPaint names the window.
        if (paint && (!window || window == paint) &&
            Matches(MSG{paint, WM_PAINT, 0, 0, 0, {}}, window, messageMin, messageMax)) {
            POINT cursor{};
            GetCursorPos(&cursor);
            found = MSG{paint, WM_PAINT, 0, 0, user::Now(), cursor};
            have = true;
        }
    }
    // The thread's key state moves on with the input it takes; with no input left waiting
    // (its window went, or it had none to go to) it catches up with the keys as they are.
    if (!inputWaits)
        user::InputTaken(user::InputMark());
    else if (input)
        user::InputTaken(input);
    if (!have)
        return false;
    if ((removeMessage & PM_REMOVE) && found.message == WM_TIMER)
        user::TimerMessageTaken(found.hwnd, found.wParam);
    // A peek without removal leaves the time alone, so GetMessageTime goes on reporting the last
    // message really taken.
    if (removeMessage & PM_REMOVE)
        t_messageTime = found.time;
    if (msg)
        *msg = found;
    return true;
}

} // namespace

// Hands out the oldest display event, the kind Take passes over, and leaves the other messages in
// their order. The caller must supply a valid msg, which is untouched when the result is false.
bool user::TakeDisplayEvent(MSG* msg) {
    std::shared_ptr<ThreadQueue> queue = user::CurrentThreadQueue();
    std::lock_guard guard(queue->lock);
    auto it = std::find_if(queue->messages.begin(), queue->messages.end(), [](const Queued& q) {
        return q.msg.message == user::kDisplayEventMessage;
    });
    if (it == queue->messages.end())
        return false;
    *msg = it->msg;
    queue->messages.erase(it);
    return true;
}

// Must run on the thread that owns the window, because the calling thread's queue becomes the
// window's route.
void user::MessageQueueWindowCreated(HWND window) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    routes.queues[window] = CurrentThreadQueue();
}

void user::MessageQueueWindowDestroyed(HWND window) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    if (it == routes.queues.end())
        return;
    ThreadQueue& queue = *it->second;
    {
        std::lock_guard queueGuard(queue.lock);
        // Purging and dropping the route happen under one hold of the routes lock; a post in
        // between would leave a message for a window that is gone.
        std::erase_if(queue.messages, [window](const Queued& q) { return q.msg.hwnd == window; });
    }
    // This may release the last reference to the queue when its thread has ended, so the queue's
    // own lock had to be given up first.
    routes.queues.erase(it);
}

namespace {

// The unconditional way in: it ignores the post limit and the forced failures that PostMessageA
// obeys, and quietly drops messages for a window without a route.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool first,
          unsigned long long input) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    if (it == routes.queues.end())
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ThreadQueue& queue = *it->second;
    {
        std::lock_guard queueGuard(queue.lock);
        user::Queued queued{{window, message, wParam, lParam, user::Now(), cursor}, input};
        if (first)
            queue.messages.push_front(queued);
        else
            queue.messages.push_back(queued);
        ++queue.posts;
    }
    queue.arrived.notify_all();
}

} // namespace

void user::PostInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool first) {
    Post(window, message, wParam, lParam, first, 0);
}

void user::PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The mark is taken at the time of posting, so Take can later bring the thread's key state to
    // where it was when this input was sent.
    Post(window, message, wParam, lParam, false, InputMark());
}

void user::WakeWindowThread(HWND window) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    if (it == routes.queues.end())
        return;
    ThreadQueue& queue = *it->second;
    {
        std::lock_guard queueGuard(queue.lock);
        // Raises the count without queueing anything. That is enough to end the wait in
        // GetMessageA, which then looks again for things that are no queued message, such as a
        // window to paint.
        ++queue.posts;
    }
    queue.arrived.notify_all();
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    // A null window is refused like an unknown one. The check comes before the forced failures, so
    // a post to a bad handle does not use one up.
    if (window == nullptr || it == routes.queues.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (routes.failures > 0) {
        --routes.failures;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    ThreadQueue& queue = *it->second;
    {
        std::lock_guard queueGuard(queue.lock);
        // The limit counts everything waiting in the thread's queue, for all its windows and from
        // the internal posts too. With a limit of 2 and two messages waiting, the third post
        // fails.
        if (queue.messages.size() >= routes.limit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        queue.messages.push_back({MSG{window, message, wParam, lParam, user::Now(), cursor}});
        ++queue.posts;
    }
    queue.arrived.notify_all();
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> queue;
    {
        user::ThreadQueues& t = user::TheThreadQueues();
        std::lock_guard guard(t.lock);
        auto it = t.byId.find(threadId);
        // Turning the weak reference into a shared one keeps the queue alive after the table's
        // lock is released, even if the thread ends meanwhile. An ended queue yields null and is
        // reported as an unknown thread.
        if (it != t.byId.end())
            queue = it->second.lock();
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard guard(queue->lock);
        POINT cursor{};
        GetCursorPos(&cursor);
        queue->messages.push_back({MSG{nullptr, message, wParam, lParam, user::Now(), cursor}});
        ++queue->posts;
    }
    queue->arrived.notify_all();
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax, UINT removeMessage) {
    return Take(msg, window, messageMin, messageMax, removeMessage) ? TRUE : FALSE;
}

// Returns FALSE for WM_QUIT, which ends the usual message loop, and TRUE for anything else.
// Whatever does not match the filter stays queued while this waits.
BOOL GetMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax) {
    MSG taken{};
    for (;;) {
        // What is posted while the queue is looked at ends the wait at once.
        const unsigned long long mark = user::QueueMark();
        if (Take(&taken, window, messageMin, messageMax, PM_REMOVE))
            break;
        user::WaitForQueue(mark);
    }
    if (msg)
        *msg = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<ThreadQueue> queue = user::CurrentThreadQueue();
    {
        std::lock_guard guard(queue->lock);
        queue->quit = true;
        queue->exitCode = exitCode;
        ++queue->posts;
    }
    queue->arrived.notify_all();
}

DWORD GetMessageTime() {
    return t_messageTime;
}

// Gives the same id for the same name within the process, regardless of case: "Foo" and "FOO"
// share one. Ids run from 0xC000 to 0xFFFF, so 16384 names fit. Known names are looked up before
// the range check and still resolve when no id is left.
UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Registered& r = RegisteredMessages();
    std::lock_guard guard(r.lock);
    auto it = r.ids.find(key);
    if (it != r.ids.end())
        return it->second;
    if (r.next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return 0;
    }
    r.ids[key] = r.next;
    return r.next++;
}

namespace {

// The character a key gives on the US layout, which stands for every layout: the
// characters of the system's own layouts come from its keyboard classes.
int CharacterOf(UINT key, bool shift, bool control, bool capsLock) {
    if (key >= 'A' && key <= 'Z') {
        // Control turns a letter into its control code, whatever Shift and Caps Lock say: C gives
        // 0x43 - 0x41 + 1 = 3.
        if (control)
            return static_cast<int>(key - 'A' + 1);
        // Shift and Caps Lock cancel each other out, so both together give a lower-case letter.
        bool upper = shift != capsLock;
        return upper ? static_cast<int>(key) : static_cast<int>(key - 'A' + 'a');
    }
    // With Control held, only letters have a character here; digits, Enter, Tab and the rest give
    // -1.
    if (control)
        return -1;
    if (key >= '0' && key <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        // The string is indexed by the digit, so it starts with the character above 0: Shift+2
        // picks index 2, '@'.
        return shift ? shifted[key - '0'] : static_cast<int>(key);
    }
    switch (key) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_BACK:
            return '\b';
        case VK_TAB:
            return '\t';
        case VK_ESCAPE:
            return 0x1B;
        default:
            break;
    }
    struct Punctuation {
        UINT key;
        char plain;
        char shifted;
    };
    static const Punctuation punctuation[] = {
        {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'},
        {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},  {0xDB, '[', '{'},
        {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
    };
    for (const Punctuation& p : punctuation)
        if (p.key == key)
            return shift ? p.shifted : p.plain;
    return -1;
}

} // namespace

// Returns TRUE only when a character was posted; other messages and keys without a character give
// FALSE. The modifiers come from the thread's key state, which Take has moved along with the
// input, so call this before taking the next message.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Control together with Alt does not count as Control, so Ctrl+Alt+Q gives 'q' and not a
    // control code.
    int character = CharacterOf(static_cast<UINT>(msg->wParam), shift, control && !alt, capsLock);
    if (character < 0)
        return FALSE;
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Posted at the front so that the character follows its own key press. With A and B both
    // pressed already, appending it would deliver B's key press before A's character.
    user::PostInternal(msg->hwnd, message, static_cast<WPARAM>(character), msg->lParam, true);
    return TRUE;
}

void SetPostQueueLimit(size_t limit) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    // Zero restores the default. Messages already queued beyond a lowered limit stay; only new
    // calls to PostMessageA are refused.
    routes.limit = limit ? limit : kDefaultQueueLimit;
}

void FailNextPosts(int count) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    // Replaces the number of failures still to come and does not add to it; zero or a negative
    // count switches them off.
    routes.failures = count > 0 ? count : 0;
}
