/*
 * Moves a child between two windows' child lists under the model's lock; each refusal comes before
 * the first change, so a failed call alters nothing.
 */
#include "user/Reparent.h"

#include <algorithm>

#include "user/WindowModel.h"

namespace user {

bool Reparent(HWND child, HWND parent) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, child);
    HWND__* to = Find(m, parent);
    if (!w || !to || !(w->style & WS_CHILD) || !w->parent || child == parent)
        return false;
    // A window may not go under one of its own descendants.
    for (HWND up = parent; up; up = up->parent)
        if (up == child)
            return false;
    // The old parent may already be gone, and then there is no list to clean.
    if (HWND__* from = Find(m, w->parent)) {
        auto& list = from->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    w->parent = parent;
    to->children.push_back(child);
    return true;
}

} // namespace user
