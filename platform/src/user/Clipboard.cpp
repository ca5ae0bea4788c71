// The process's clipboard: a table of global-memory blocks by format and who holds it
// open. Any thread may use it, so one lock guards it; blocks are freed outside the lock.

#include "platform/Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Thread.h"

namespace {

struct Clipboard {
    std::mutex lock;
    bool open = false;
    HWND window = nullptr; // the window holding it open (null: the thread alone)
    DWORD thread = 0;      // the thread that opened it
    std::map<UINT, HANDLE> blocks;
};

Clipboard& TheClipboard() {
    static Clipboard* clipboard = new Clipboard; // outlives every static destructor
    return *clipboard;
}

bool HeldByCaller(const Clipboard& clipboard) {
    return clipboard.open && clipboard.thread == GetCurrentThreadId();
}

void FreeAll(std::vector<HANDLE>& blocks) {
    for (HANDLE block : blocks)
        GlobalFree(block);
    blocks.clear();
}

} // namespace

BOOL OpenClipboard(HWND window) {
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    const DWORD thread = GetCurrentThreadId();
    if (clipboard.open && (clipboard.window != window || clipboard.thread != thread)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboard.open = true;
    clipboard.window = window;
    clipboard.thread = thread;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    if (!HeldByCaller(clipboard)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    clipboard.open = false;
    clipboard.window = nullptr;
    clipboard.thread = 0;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& clipboard = TheClipboard();
    std::vector<HANDLE> freed;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        if (!HeldByCaller(clipboard)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        for (const auto& [format, block] : clipboard.blocks)
            freed.push_back(block);
        clipboard.blocks.clear();
    }
    FreeAll(freed);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& clipboard = TheClipboard();
    std::vector<HANDLE> freed;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        if (!HeldByCaller(clipboard)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        if (format == 0 || !data) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        HANDLE& slot = clipboard.blocks[format];
        if (slot && slot != data)
            freed.push_back(slot);
        slot = data;
    }
    FreeAll(freed);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    if (!HeldByCaller(clipboard)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto found = clipboard.blocks.find(format);
    SetLastError(ERROR_SUCCESS);
    return found == clipboard.blocks.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    return clipboard.blocks.count(format) ? TRUE : FALSE;
}

// ---- Host and test settings

void SetClipboardBytes(UINT format, const std::vector<BYTE>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return;
    if (void* data = GlobalLock(block)) {
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    Clipboard& clipboard = TheClipboard();
    std::vector<HANDLE> freed;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        HANDLE& slot = clipboard.blocks[format];
        if (slot)
            freed.push_back(slot);
        slot = block;
    }
    FreeAll(freed);
}

std::optional<std::vector<BYTE>> GetClipboardBytes(UINT format) {
    Clipboard& clipboard = TheClipboard();
    // Held while the block is read, so that no other thread frees it meanwhile.
    std::lock_guard<std::mutex> hold(clipboard.lock);
    auto found = clipboard.blocks.find(format);
    if (found == clipboard.blocks.end())
        return std::nullopt;
    std::vector<BYTE> bytes;
    if (const void* data = GlobalLock(found->second)) {
        const auto* first = static_cast<const BYTE*>(data);
        bytes.assign(first, first + GlobalSize(found->second));
        GlobalUnlock(found->second);
    }
    return bytes;
}

void ResetClipboard() {
    Clipboard& clipboard = TheClipboard();
    std::vector<HANDLE> freed;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        for (const auto& [format, block] : clipboard.blocks)
            freed.push_back(block);
        clipboard.blocks.clear();
        clipboard.open = false;
        clipboard.window = nullptr;
        clipboard.thread = 0;
    }
    FreeAll(freed);
}
