// The process's clipboard: a table of global-memory blocks by format and who holds it
// open. Any thread may use it, so one lock guards it; blocks are freed outside the lock.
// With a display its text is the display's shared clipboard: text put here is offered to
// other programs as the clipboard is closed, and text another program offers is taken in
// (as CF_TEXT and CF_UNICODETEXT) as the clipboard is opened; other formats stay here.

#include "platform/Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Thread.h"
#include "user/Display.h"

namespace {

// Keeps one table of global-memory blocks for the whole process, with a record of which thread has
// it open. OpenClipboard first brings in the display's text and then claims the table; setting,
// emptying and reading by handle work only for the claiming thread, and CloseClipboard gives up
// the claim and offers changed text back to the display. Functions that replace or drop blocks
// gather the old handles under the lock and pass them to FreeAll once it is released. The host and
// test functions at the end reach the table without opening it.
struct Clipboard {
    std::mutex lock;
    bool open = false;
    HWND window = nullptr; // the window holding it open (null: the thread alone)
    DWORD thread = 0;      // the thread that opened it
    std::map<UINT, HANDLE> blocks;
    bool textChanged = false; // while open: its text was set or emptied
};

Clipboard& TheClipboard() {
    static Clipboard* clipboard = new Clipboard; // outlives every static destructor
    return *clipboard;
}

// The caller must hold the lock. Ownership goes by thread alone, so any code on the opening thread
// passes, whichever window it opened with.
bool HeldByCaller(const Clipboard& clipboard) {
    return clipboard.open && clipboard.thread == GetCurrentThreadId();
}

void FreeAll(std::vector<HANDLE>& blocks) {
    for (HANDLE block : blocks)
        GlobalFree(block);
    blocks.clear();
}

// Copies the bytes into a new movable block, which the caller then owns; null when the allocation
// fails. A movable block has no fixed address, so the copy goes through GlobalLock.
HGLOBAL BlockOf(const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    if (void* to = GlobalLock(block)) {
        std::memcpy(to, data, size);
        GlobalUnlock(block);
    }
    return block;
}

// The first conversion call only measures and the second fills a string of that size. The length
// is passed explicitly, so no terminator is counted in the result. Empty text returns early
// because the conversion treats a zero length as an error.
std::u16string Wide(UINT page, const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The reverse of Wide, by the same two calls. The count is in bytes, not characters: a single
// U+00E9 becomes two bytes in UTF-8.
std::string Narrow(UINT page, const std::u16string& text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Under the lock: a block's text up to its terminator.
std::string TextOf(HANDLE block) {
    std::string text;
    if (const auto* data = static_cast<const char*>(GlobalLock(block))) {
        // The block's size bounds the search, so a block without a terminator is not read past its
        // end.
        text.assign(data, strnlen(data, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return text;
}

std::u16string WideTextOf(HANDLE block) {
    std::u16string text;
    if (const auto* data = static_cast<const char16_t*>(GlobalLock(block))) {
        // Whole UTF-16 units only: a 7-byte block gives at most 3, and the odd byte is ignored.
        // The loop stops at the terminator or at this bound, whichever comes first.
        const size_t most = GlobalSize(block) / sizeof(char16_t);
        size_t n = 0;
        while (n < most && data[n])
            ++n;
        text.assign(data, n);
        GlobalUnlock(block);
    }
    return text;
}

// Takes in the text another program offers on the display's clipboard.
void TakeSharedText() {
    user::Display* display = user::ActiveDisplay();
    // When the display already owns the shared clipboard there is no other program's text to
    // fetch, and the blocks here stay as they are.
    if (!display || display->OwnsClipboard())
        return;
    std::optional<std::string> utf8 = display->ReadClipboard();
    if (!utf8)
        return;
    const std::u16string wide = Wide(CP_UTF8, *utf8);
    const std::string ansi = Narrow(CP_ACP, wide);
    // Both blocks include their terminator, as readers of these formats expect: "Hi" takes 3 bytes
    // as CF_TEXT and 6 as CF_UNICODETEXT. They are built before the lock is taken, which keeps
    // conversion and allocation out of it.
    HGLOBAL text = BlockOf(ansi.c_str(), ansi.size() + 1);
    const std::u16string ended = wide + u'\0';
    HGLOBAL unicode = BlockOf(ended.data(), ended.size() * sizeof(char16_t));
    Clipboard& clipboard = TheClipboard();
    std::vector<HANDLE> freed;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        for (auto [format, block] :
             {std::pair{CF_TEXT, text}, std::pair{CF_UNICODETEXT, unicode}}) {
            // A failed allocation leaves the earlier block of that format in place.
            if (!block)
                continue;
            HANDLE& slot = clipboard.blocks[format];
            if (slot)
                freed.push_back(slot);
            slot = block;
        }
    }
    FreeAll(freed);
}

// Offers the clipboard's text to other programs on the display, its lines ended by line
// feeds alone as theirs are: a CR LF here is one line end there.
void OfferSharedText(const std::string& utf8) {
    user::Display* display = user::ActiveDisplay();
    if (!display)
        return;
    std::string shared;
    shared.reserve(utf8.size());
    // Drops a CR only when an LF follows it: "a\r\nb" becomes "a\nb", while the lone CR in "a\rb"
    // is kept.
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n'))
            shared.push_back(utf8[i]);
    display->OfferClipboard(shared);
}

} // namespace

BOOL OpenClipboard(HWND window) {
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        Clipboard& clipboard = TheClipboard();
        std::lock_guard<std::mutex> hold(clipboard.lock);
        // Refuses before any shared text is taken in, since TakeSharedText replaces blocks that
        // another thread holding the clipboard may be using. The lock ends with this scope because
        // TakeSharedText takes it itself and the mutex is not recursive.
        if (clipboard.open && clipboard.thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    TakeSharedText();
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    const DWORD thread = GetCurrentThreadId();
    // Checked again because another thread may have opened the clipboard while the lock was free.
    // The same thread may open it again, but only with the same window.
    if (clipboard.open && (clipboard.window != window || clipboard.thread != thread)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboard.open = true;
    clipboard.window = window;
    clipboard.thread = thread;
    clipboard.textChanged = false;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    // Filled under the lock, while the blocks cannot be freed, and sent after it is released, so
    // no display call runs with the lock held. Being optional, it tells no text to offer from text
    // that is empty.
    std::optional<std::string> offer;
    {
        std::lock_guard<std::mutex> hold(clipboard.lock);
        if (!HeldByCaller(clipboard)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        clipboard.open = false;
        clipboard.window = nullptr;
        clipboard.thread = 0;
        if (clipboard.textChanged) {
            // The Unicode text when there is one, else the ANSI text.
            auto wide = clipboard.blocks.find(CF_UNICODETEXT);
            auto ansi = clipboard.blocks.find(CF_TEXT);
            if (wide != clipboard.blocks.end())
                offer = Narrow(CP_UTF8, WideTextOf(wide->second));
            else if (ansi != clipboard.blocks.end())
                offer = Narrow(CP_UTF8, Wide(CP_ACP, TextOf(ansi->second)));
        }
        clipboard.textChanged = false;
    }
    if (offer)
        OfferSharedText(*offer);
    return TRUE;
}

// Handles that GetClipboardData returned earlier are no longer valid after this, as their blocks
// are freed.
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
        clipboard.textChanged = true;
    }
    FreeAll(freed);
    return TRUE;
}

// On success the table takes over the block and frees it when it is replaced or emptied, so the
// caller must not free it. On failure the block still belongs to the caller. Null data is refused,
// so a format cannot be promised now and supplied later.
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
        // Setting the same handle again must not free it, or the table would keep a dead block.
        if (slot && slot != data)
            freed.push_back(slot);
        slot = data;
        if (format == CF_TEXT || format == CF_UNICODETEXT)
            clipboard.textChanged = true;
    }
    FreeAll(freed);
    return data;
}

// The handle still belongs to the table: the caller may read it but must not free it.
HANDLE GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    if (!HeldByCaller(clipboard)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto found = clipboard.blocks.find(format);
    // Cleared so that a null result for an absent format can be told from the failure above, which
    // sets an error.
    SetLastError(ERROR_SUCCESS);
    return found == clipboard.blocks.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    // The display's text normally comes in on opening, so a query on a closed clipboard has to
    // fetch it first. While it is open the fetch is skipped, because it would replace blocks under
    // the holder.
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        bool open = false;
        {
            Clipboard& clipboard = TheClipboard();
            std::lock_guard<std::mutex> hold(clipboard.lock);
            open = clipboard.open;
        }
        if (!open)
            TakeSharedText();
    }
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> hold(clipboard.lock);
    return clipboard.blocks.count(format) ? TRUE : FALSE;
}

// ---- Host and test settings

void SetClipboardBytes(UINT format, const std::vector<BYTE>& bytes) {
    // Works whether or not the clipboard is open, and leaves textChanged alone, so these bytes by
    // themselves cause no offer to the display on closing.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return;
    if (void* data = GlobalLock(block)) {
        // An empty vector's data pointer may be null, which memcpy must not be given even for zero
        // bytes.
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

// Returns a copy of the whole block as GlobalSize measures it, including any terminator. An absent
// format gives nullopt, which differs from a present block with no bytes.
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

// Drops the blocks and the claim whichever thread holds it; that thread's next CloseClipboard then
// fails with ERROR_CLIPBOARD_NOT_OPEN.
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
