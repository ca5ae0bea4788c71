// Deferred window positioning: the moves wait in a list until EndDeferWindowPos.

#include "platform/DeferWindowPos.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/LastError.h"

// Collects window moves under a handle and applies them together at the end. BeginDeferWindowPos
// puts an empty list in a table shared under one lock, DeferWindowPos adds or merges one entry per
// window, and EndDeferWindowPos takes the list out and runs SetWindowPos over it in order. The
// handle is the list's own address, used as a key and looked up before use, so an ended or
// abandoned one is refused.
struct HDWP__ {
    struct Entry {
        HWND window;
        HWND insertAfter;
        int x, y, width, height;
        UINT flags;
    };
    std::vector<Entry> entries;
};

namespace {

std::mutex& ListsLock() {
    static std::mutex lock;
    return lock;
}

// The live lists: only a handle found here is ever followed.
std::unordered_map<HDWP, std::unique_ptr<HDWP__>>& Lists() {
    static std::unordered_map<HDWP, std::unique_ptr<HDWP__>> lists;
    return lists;
}

// Takes the list out of the table (the caller owns it then), or null.
std::unique_ptr<HDWP__> TakeList(HDWP list) {
    std::lock_guard<std::mutex> hold(ListsLock());
    auto found = Lists().find(list);
    if (found == Lists().end())
        return nullptr;
    std::unique_ptr<HDWP__> owned = std::move(found->second);
    Lists().erase(found);
    return owned;
}

constexpr UINT kShowHide = SWP_SHOWWINDOW | SWP_HIDEWINDOW;

} // namespace

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_unique<HDWP__>();
    // The count is only a hint: 5000 reserves 1024 entries, and the vector still grows past that.
    list->entries.reserve(static_cast<size_t>(std::min(count, 1024)));
    // Read before the move below, which leaves list null.
    HDWP handle = list.get();
    std::lock_guard<std::mutex> hold(ListsLock());
    Lists().emplace(handle, std::move(list));
    return handle;
}

HDWP DeferWindowPos(HDWP list, HWND window, HWND insertAfter, int x, int y, int width, int height,
                    UINT flags) {
    if (!IsWindow(window)) {
        // One bad window discards the moves gathered so far. TakeList locks for itself, so this
        // must stay above the guard: the mutex is not recursive.
        TakeList(list); // abandoned
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(ListsLock());
    auto found = Lists().find(list);
    if (found == Lists().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A move to 10,20 with SWP_NOSIZE, then a 300x200 size with SWP_NOMOVE, leaves one entry with
    // neither flag that does both.
    for (HDWP__::Entry& entry : found->second->entries) {
        if (entry.window != window)
            continue;
        // Merge into the earlier entry: each part given now replaces the one before.
        if (!(flags & SWP_NOMOVE)) {
            entry.x = x;
            entry.y = y;
            entry.flags &= ~SWP_NOMOVE;
        }
        if (!(flags & SWP_NOSIZE)) {
            entry.width = width;
            entry.height = height;
            entry.flags &= ~SWP_NOSIZE;
        }
        if (!(flags & SWP_NOZORDER)) {
            entry.insertAfter = insertAfter;
            entry.flags &= ~SWP_NOZORDER;
        }
        if (flags & kShowHide)
            entry.flags = (entry.flags & ~kShowHide) | (flags & kShowHide);
        // The remaining flags add up: once given, they stay for the merged entry.
        entry.flags |= flags & ~(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | kShowHide);
        return list;
    }
    found->second->entries.push_back({window, insertAfter, x, y, width, height, flags});
    return list;
}

BOOL EndDeferWindowPos(HDWP list) {
    // The lock is released before SetWindowPos sends messages, so window procedures may defer
    // moves of their own.
    std::unique_ptr<HDWP__> owned = TakeList(list);
    if (!owned) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL all = TRUE;
    // A window destroyed since is skipped without failing the call; a failed move does not stop
    // the later ones.
    for (const HDWP__::Entry& entry : owned->entries) {
        if (!IsWindow(entry.window))
            continue;
        if (!SetWindowPos(entry.window, entry.insertAfter, entry.x, entry.y, entry.width,
                          entry.height, entry.flags))
            all = FALSE;
    }
    return all;
}
