#include "platform/MessageQueue.h"

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/Time.h"
#include "user/MessageQueueInternal.h"

namespace {

struct ThreadQueue {
    std::mutex lock;
    std::deque<MSG> messages;
};

std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
    // A window keeps its thread's queue alive: posts to it after the thread ended are
    // taken by nobody, as they were before it ended.
    thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    return queue;
}

// Which queue each window's messages go to. Posting holds this table's lock while it
// queues, so a window that is being destroyed gets nothing after its purge.
struct Routes {
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<ThreadQueue>> queues;
};

Routes& WindowRoutes() {
    static Routes* routes = new Routes;
    return *routes;
}

bool Matches(const MSG& msg, HWND window, UINT messageMin, UINT messageMax) {
    if (window && msg.hwnd != window)
        return false;
    if (messageMin == 0 && messageMax == 0)
        return true;
    return msg.message >= messageMin && msg.message <= messageMax;
}

} // namespace

void MessageQueueWindowCreated(HWND window) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    routes.queues[window] = CurrentThreadQueue();
}

void MessageQueueWindowDestroyed(HWND window) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    if (it == routes.queues.end())
        return;
    ThreadQueue& queue = *it->second;
    {
        std::lock_guard queueGuard(queue.lock);
        std::erase_if(queue.messages, [window](const MSG& msg) { return msg.hwnd == window; });
    }
    routes.queues.erase(it);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Routes& routes = WindowRoutes();
    std::lock_guard guard(routes.lock);
    auto it = routes.queues.find(window);
    if (window == nullptr || it == routes.queues.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ThreadQueue& queue = *it->second;
    std::lock_guard queueGuard(queue.lock);
    queue.messages.push_back(MSG{window, message, wParam, lParam, timeGetTime(), POINT{0, 0}});
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT messageMin, UINT messageMax, UINT removeMessage) {
    std::shared_ptr<ThreadQueue> queue = CurrentThreadQueue();
    std::lock_guard guard(queue->lock);
    for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
        if (!Matches(*it, window, messageMin, messageMax))
            continue;
        if (msg)
            *msg = *it;
        if (removeMessage & PM_REMOVE)
            queue->messages.erase(it);
        return TRUE;
    }
    return FALSE;
}
