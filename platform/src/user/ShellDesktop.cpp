// The stand-in desktop shell: a notification area that keeps its icons, and the appbar
// interface over one screen, the window model's. Nothing is shown; tests and hosts look
// at what it holds (HostSettings.h), and it posts the notices a shell would.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Shell.h"
#include "platform/SystemMetrics.h"
#include "user/ShellDesktop.h"

namespace {

// A record must at least reach the end of the tip to be read.
constexpr DWORD kNotifyIconMinimum = offsetof(NOTIFYICONDATAA, dwState);

// One registered bar, found by its window. A new bar gets the bottom edge and an empty reserved
// rectangle, so Subtract passes over it until ABM_SETPOS gives it a place.
struct AppBar {
    HWND window;
    UINT callbackMessage;
    UINT edge = ABE_BOTTOM;
    RECT reserved{0, 0, 0, 0};
};

// The state behind every function here. The lock guards all the other fields and is not recursive,
// so code that holds it must not call one of the public getters or setters below, which take it
// themselves.
struct DesktopShell {
    std::mutex lock;
    SHELL_HANDLER handler;
    std::vector<SHELL_NOTIFY_ICON> icons;
    std::vector<AppBar> bars;
    // Indexed by edge, ABE_LEFT 0 to ABE_BOTTOM 3, so an edge from a caller must be checked
    // against ABE_BOTTOM before it is used here.
    HWND autohide[4] = {nullptr, nullptr, nullptr, nullptr};
    UINT taskbarState = 0;
    std::vector<std::string> log;
};

DesktopShell& Shell() {
    // Never destroyed: windows may still leave the shell while the process ends.
    static auto* shell = new DesktopShell;
    return *shell;
}

// Sides that meet or cross both count as empty: {10,0,10,50} has no width, {40,0,30,50} is
// inverted.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Upper case without a prefix, so 255 gives "FF". The buffer has room for the 16 digits of a
// 64-bit value and the terminator.
std::string Hex(UINT_PTR value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// ABM_SETPOS also compares these texts to see whether a place changed, so all four sides must stay
// in the result.
std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// GetSystemMetrics takes the settings lock while AreaWithout's caller holds the shell's. That
// order, shell first and settings second, must not be reversed elsewhere.
RECT Screen() {
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Takes a reserved rectangle off an area from the side of its edge.
void Subtract(RECT& area, UINT edge, const RECT& reserved) {
    // Without this a bar that holds nothing would still cut the area: {0,0,0,0} on the bottom edge
    // would pull area.bottom up to 0.
    if (IsEmpty(reserved))
        return;
    // Taking the larger or smaller side means bars on one edge overlap rather than add up: left
    // bars that reach 40 and 60 leave area.left at 60. A bottom bar whose top is 740 leaves
    // area.bottom at 740.
    switch (edge) {
        case ABE_LEFT:
            area.left = std::max(area.left, reserved.right);
            break;
        case ABE_TOP:
            area.top = std::max(area.top, reserved.bottom);
            break;
        case ABE_RIGHT:
            area.right = std::min(area.right, reserved.left);
            break;
        default:
            area.bottom = std::min(area.bottom, reserved.top);
            break;
    }
}

// The screen less what the other bars hold. Caller holds the lock.
RECT AreaWithout(const DesktopShell& s, HWND window) {
    RECT area = Screen();
    // The asking window's own bar is left out, or its present place would push it aside each time
    // it asked again.
    for (const AppBar& bar : s.bars)
        if (bar.window != window)
            Subtract(area, bar.edge, bar.reserved);
    return area;
}

// A proposed rectangle moved off the other bars' places: its outer side and its extent
// along the edge stay within the free area.
void QueryPos(const DesktopShell& s, APPBARDATA& data) {
    // On a 1024 by 768 screen where another bar holds {0,740,1024,768}, a left bar proposing
    // {0,0,60,768} gets {0,0,60,740}.
    RECT area = AreaWithout(s, data.hWnd);
    RECT& r = data.rc;
    if (data.uEdge == ABE_LEFT || data.uEdge == ABE_RIGHT) {
        r.top = std::max(r.top, area.top);
        r.bottom = std::min(r.bottom, area.bottom);
        // Only the outer side moves, so the bar is narrowed rather than shifted: with another left
        // bar reaching 40, a proposal from 0 to 60 becomes 40 to 60. One from 0 to 30 becomes 40
        // to 30, which IsEmpty counts as empty.
        if (data.uEdge == ABE_LEFT)
            r.left = std::max(r.left, area.left);
        else
            r.right = std::min(r.right, area.right);
    } else {
        r.left = std::max(r.left, area.left);
        r.right = std::min(r.right, area.right);
        if (data.uEdge == ABE_TOP)
            r.top = std::max(r.top, area.top);
        else
            r.bottom = std::min(r.bottom, area.bottom);
    }
}

// The pointer leads into the vector, so it is good only while the lock is held and until a bar is
// added or erased.
AppBar* FindBar(DesktopShell& s, HWND window) {
    for (AppBar& bar : s.bars)
        if (bar.window == window)
            return &bar;
    return nullptr;
}

// A message gathered under the lock and sent by Post once the lock is released.
struct Notice {
    HWND window;
    UINT message;
    WPARAM code;
    LPARAM lParam;
};

// Callers release the shell's lock first, so the message queue is never entered while it is held.
void Post(const std::vector<Notice>& notices) {
    for (const Notice& n : notices)
        PostMessageA(n.window, n.message, n.code, n.lParam);
}

// Every bar but one hears that the places moved.
std::vector<Notice> PositionsChanged(const DesktopShell& s, HWND except) {
    // The caller holds the lock. The window left out is the one whose own request caused the
    // change.
    std::vector<Notice> notices;
    for (const AppBar& bar : s.bars)
        if (bar.window != except)
            notices.push_back({bar.window, bar.callbackMessage, ABN_POSCHANGED, 0});
    return notices;
}

const char* AppBarMessageName(DWORD message) {
    // The position in the table is the message number, so "ABM_5" must stay to keep the later
    // names in step. A number past the last entry, such as 10, gives "ABM_?".
    static const char* const names[] = {"ABM_NEW",
                                        "ABM_REMOVE",
                                        "ABM_QUERYPOS",
                                        "ABM_SETPOS",
                                        "ABM_GETSTATE",
                                        "ABM_5",
                                        "ABM_ACTIVATE",
                                        "ABM_GETAUTOHIDEBAR",
                                        "ABM_SETAUTOHIDEBAR",
                                        "ABM_WINDOWPOSCHANGED"};
    return message < std::size(names) ? names[message] : "ABM_?";
}

BOOL StandInNotifyIcon(DWORD message, NOTIFYICONDATAA* data) {
    // The limit on the message also keeps the index into names within its three entries. Requests
    // refused here leave no line in the log, while those refused further down do.
    if (!data || data->cbSize < kNotifyIconMinimum || message > NIM_DELETE)
        return FALSE;
    static const char* const names[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
    std::string line = std::string(names[message]) + " id=" + Hex(data->uID) +
                       " flags=" + std::to_string(data->uFlags);
    // The tip may fill its array without a terminator, so the length is bounded by the array's
    // size.
    std::string tip(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    if (data->uFlags & NIF_MESSAGE)
        line += " message=" + Hex(data->uCallbackMessage);
    if (data->uFlags & NIF_TIP)
        line += " tip=" + tip;
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    s.log.push_back(line);
    // An icon is known by window and id together, so two windows may use the same id.
    auto found = std::find_if(s.icons.begin(), s.icons.end(), [&](const SHELL_NOTIFY_ICON& i) {
        return i.window == data->hWnd && i.id == data->uID;
    });
    if (message == NIM_DELETE) {
        if (found == s.icons.end())
            return FALSE;
        s.icons.erase(found);
        return TRUE;
    }
    // Adding needs the icon to be absent and modifying needs it to be present. A second NIM_ADD
    // for the same pair compares true with false and is refused, as is NIM_MODIFY for an unknown
    // icon.
    if ((message == NIM_ADD) != (found == s.icons.end()))
        return FALSE;
    if (message == NIM_ADD) {
        s.icons.push_back({data->hWnd, data->uID, 0, 0, nullptr, {}});
        // The push may have moved the vector's storage, so the iterator is taken afresh before the
        // shared code below fills the record.
        found = s.icons.end() - 1;
    }
    // Flags gather over calls: an icon added with NIF_MESSAGE and modified with NIF_TIP has both.
    // A field whose flag is missing from this call keeps its earlier value.
    found->flags |= data->uFlags;
    if (data->uFlags & NIF_MESSAGE)
        found->callbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON)
        found->icon = data->hIcon;
    if (data->uFlags & NIF_TIP)
        found->tip = tip;
    return TRUE;
}

UINT_PTR StandInAppBarMessage(DWORD message, APPBARDATA* data) {
    if (!data || data->cbSize < sizeof(APPBARDATA))
        return 0;
    DesktopShell& s = Shell();
    std::vector<Notice> notices;
    UINT_PTR result = 0;
    {
        std::lock_guard guard(s.lock);
        // Written before QueryPos can change the rectangle, so the log shows what the caller
        // proposed, not what it was given.
        s.log.push_back(std::string(AppBarMessageName(message)) +
                        " edge=" + std::to_string(data->uEdge) + " rect=" + RectText(data->rc) +
                        " lParam=" + std::to_string(data->lParam));
        AppBar* bar = FindBar(s, data->hWnd);
        switch (message) {
            case ABM_NEW:
                // A window registers once; a further ABM_NEW returns 0 and leaves the existing bar
                // as it was.
                if (!bar && data->hWnd) {
                    s.bars.push_back({data->hWnd, data->uCallbackMessage});
                    result = TRUE;
                }
                break;
            case ABM_REMOVE:
                if (bar) {
                    // Read before the erase, after which bar no longer points at this record.
                    bool held = !IsEmpty(bar->reserved);
                    s.bars.erase(s.bars.begin() + (bar - s.bars.data()));
                    // One window can own several edges, so the loop goes through all four.
                    for (HWND& owner : s.autohide)
                        if (owner == data->hWnd)
                            owner = nullptr;
                    // A bar that held no space leaves the others' room unchanged, so they are told
                    // nothing.
                    if (held)
                        notices = PositionsChanged(s, data->hWnd);
                    result = TRUE;
                }
                break;
            case ABM_QUERYPOS:
                if (bar && data->uEdge <= ABE_BOTTOM) {
                    QueryPos(s, *data);
                    result = TRUE;
                }
                break;
            case ABM_SETPOS:
                // An empty rectangle gives the place up, whatever the edge.
                if (bar && (data->uEdge <= ABE_BOTTOM || IsEmpty(data->rc))) {
                    if (!IsEmpty(data->rc))
                        QueryPos(s, *data);
                    RECT before = bar->reserved;
                    UINT edgeBefore = bar->edge;
                    // An edge out of range gets this far only with an empty rectangle; the bar
                    // then keeps its old edge.
                    if (data->uEdge <= ABE_BOTTOM)
                        bar->edge = data->uEdge;
                    // Every empty rectangle is stored as zeros, including one that QueryPos has
                    // just emptied, so giving up a place twice compares as no change.
                    bar->reserved = IsEmpty(data->rc) ? RECT{0, 0, 0, 0} : data->rc;
                    // A new edge with the same rectangle counts as a move, because Subtract then
                    // cuts a different side. A new edge on a bar that had no space and still has
                    // none does not.
                    if (RectText(before) != RectText(bar->reserved) ||
                        (edgeBefore != bar->edge && !IsEmpty(before)))
                        notices = PositionsChanged(s, data->hWnd);
                    result = TRUE;
                }
                break;
            case ABM_GETSTATE:
                result = s.taskbarState;
                break;
            case ABM_ACTIVATE:
            case ABM_WINDOWPOSCHANGED:
                result = TRUE;
                break;
            case ABM_GETAUTOHIDEBAR:
                if (data->uEdge <= ABE_BOTTOM)
                    result = reinterpret_cast<UINT_PTR>(s.autohide[data->uEdge]);
                break;
            case ABM_SETAUTOHIDEBAR:
                if (data->uEdge <= ABE_BOTTOM) {
                    HWND& owner = s.autohide[data->uEdge];
                    // A nonzero lParam claims the edge, which succeeds if it is free or already
                    // this window's. Zero gives it up, and only the owner can do that.
                    if (data->lParam) {
                        if (!owner || owner == data->hWnd) {
                            owner = data->hWnd;
                            result = TRUE;
                        }
                    } else if (owner == data->hWnd) {
                        owner = nullptr;
                        result = TRUE;
                    }
                }
                break;
            default:
                break;
        }
    }
    Post(notices);
    return result;
}

} // namespace

namespace platform_internal {

void ReserveAppBarSpace(RECT& area) {
    // Unlike AreaWithout this counts every bar and starts from the caller's area. It takes the
    // lock itself, so it must not be called with the lock held.
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    for (const AppBar& bar : s.bars)
        Subtract(area, bar.edge, bar.reserved);
}

} // namespace platform_internal

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
    SHELL_HANDLER handler;
    {
        DesktopShell& s = Shell();
        std::lock_guard guard(s.lock);
        // The handler is copied so that it runs without the lock: it may call back into the shell,
        // and StandInNotifyIcon takes the same lock.
        handler = s.handler;
    }
    return handler.notifyIcon ? handler.notifyIcon(message, data)
                              : StandInNotifyIcon(message, data);
}

UINT_PTR SHAppBarMessage(DWORD message, APPBARDATA* data) {
    SHELL_HANDLER handler;
    {
        DesktopShell& s = Shell();
        std::lock_guard guard(s.lock);
        handler = s.handler;
    }
    return handler.appBarMessage ? handler.appBarMessage(message, data)
                                 : StandInAppBarMessage(message, data);
}

SHELL_HANDLER SetShellHandler(SHELL_HANDLER handler) {
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    // The former handler goes back to the caller, who can restore it later.
    SHELL_HANDLER before = std::move(s.handler);
    s.handler = std::move(handler);
    return before;
}

std::vector<SHELL_NOTIFY_ICON> GetShellNotifyIcons() {
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    return s.icons;
}

std::vector<SHELL_APPBAR> GetShellAppBars() {
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    std::vector<SHELL_APPBAR> bars;
    for (const AppBar& bar : s.bars)
        bars.push_back({bar.window, bar.callbackMessage, bar.edge, bar.reserved});
    return bars;
}

std::vector<std::string> GetShellLog() {
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    return s.log;
}

void ResetShell() {
    DesktopShell& s = Shell();
    std::lock_guard guard(s.lock);
    // The installed handler is kept, and the bars are dropped without any notice being posted.
    s.icons.clear();
    s.bars.clear();
    for (HWND& owner : s.autohide)
        owner = nullptr;
    s.taskbarState = 0;
    s.log.clear();
}

void SetTaskbarState(UINT state) {
    DesktopShell& s = Shell();
    std::vector<Notice> notices;
    {
        std::lock_guard guard(s.lock);
        // Setting the same state again posts nothing.
        if (s.taskbarState == state)
            return;
        s.taskbarState = state;
        for (const AppBar& bar : s.bars)
            notices.push_back({bar.window, bar.callbackMessage, ABN_STATECHANGE, 0});
    }
    Post(notices);
}

void SetShellFullScreenApp(BOOL open) {
    DesktopShell& s = Shell();
    std::vector<Notice> notices;
    {
        std::lock_guard guard(s.lock);
        // The flag travels in lParam and is not stored, so each call posts again even if the value
        // is unchanged.
        for (const AppBar& bar : s.bars)
            notices.push_back({bar.window, bar.callbackMessage, ABN_FULLSCREENAPP, open});
    }
    Post(notices);
}

BOOL ClickNotifyIcon(HWND window, UINT_PTR id, UINT mouseMessage) {
    UINT callback = 0;
    {
        DesktopShell& s = Shell();
        std::lock_guard guard(s.lock);
        for (const SHELL_NOTIFY_ICON& icon : s.icons)
            if (icon.window == window && icon.id == id && (icon.flags & NIF_MESSAGE))
                callback = icon.callbackMessage;
    }
    // Zero covers an unknown icon as well as one that never set NIF_MESSAGE.
    if (!callback)
        return FALSE;
    return PostMessageA(window, callback, static_cast<WPARAM>(id), mouseMessage);
}
