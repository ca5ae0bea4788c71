// A modal box's hold on its owner: the owner and every window it owns (a floating bar, a
// modeless dialog) take no input while the box runs, so that nothing but the box acts on the
// owner meanwhile. One rule for every loop that runs over a disabled owner.

#include <algorithm>
#include <mutex>
#include <vector>

#include "user/WindowModel.h"

using namespace user;

namespace {

struct Hold {
    HWND owner;
    std::vector<HWND> disabled; // what the hold disabled, the owner first when it did
};

struct HoldState {
    std::mutex lock;
    std::vector<Hold> holds; // the latest last
};

HoldState& State() {
    static HoldState* state = new HoldState;
    return *state;
}

// Under the model's lock: whether top is owned by owner, directly or through other owned
// windows, and is neither the box nor one of the box's own.
bool OwnedOutsideBox(Model& m, HWND top, HWND owner, HWND box) {
    // Owners never form a ring; the bound only keeps a broken table from hanging us.
    HWND at = top;
    for (size_t steps = 0; at && steps <= m.topLevel.size(); ++steps) {
        if (at == box)
            return false;
        if (at == owner)
            return true;
        HWND__* w = Find(m, at);
        at = w ? w->owner : nullptr;
    }
    return false;
}

} // namespace

BOOL HoldOwnerForModal(HWND owner, HWND box) {
    Model& m = Windows();
    std::vector<HWND> enabled;
    {
        std::lock_guard guard(m.lock);
        if (!owner || !Find(m, owner))
            return FALSE;
        owner = TopLevelOf(m, owner);
        // An owner disabled already is another's to hold (an outer box's), with its own.
        HWND__* w = Find(m, owner);
        if (!w || !Enabled(*w) || owner == box)
            return FALSE;
        enabled.push_back(owner);
        for (HWND top : m.topLevel)
            if (top != owner && Enabled(*top) && OwnedOutsideBox(m, top, owner, box))
                enabled.push_back(top);
    }
    Hold hold{owner, {}};
    for (HWND window : enabled)
        if (IsWindow(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            hold.disabled.push_back(window);
        }
    if (hold.disabled.empty())
        return FALSE;
    HoldState& s = State();
    std::lock_guard guard(s.lock);
    s.holds.push_back(std::move(hold));
    return TRUE;
}

void ReleaseOwnerAfterModal(HWND owner) {
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        if (owner && Find(m, owner))
            owner = TopLevelOf(m, owner);
    }
    std::vector<HWND> disabled;
    {
        HoldState& s = State();
        std::lock_guard guard(s.lock);
        auto it = std::find_if(s.holds.rbegin(), s.holds.rend(),
                               [owner](const Hold& h) { return h.owner == owner; });
        if (it == s.holds.rend())
            return;
        disabled = std::move(it->disabled);
        s.holds.erase(std::next(it).base());
    }
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
}

void user::ModalHoldWindowsDestroyed(const std::vector<HWND>& windows) {
    HoldState& s = State();
    std::lock_guard guard(s.lock);
    auto gone = [&windows](HWND w) {
        return std::find(windows.begin(), windows.end(), w) != windows.end();
    };
    // A window that goes is never enabled again through the hold: another may come to have
    // its handle.
    std::erase_if(s.holds, [&gone](const Hold& h) { return gone(h.owner); });
    for (Hold& h : s.holds)
        std::erase_if(h.disabled, gone);
}
