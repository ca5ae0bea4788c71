// Registered drop targets by window, and the drag session that walks them.

#include "platform/DragDrop.h"

#include <mutex>
#include <unordered_map>

#include "platform/HostSettings.h"
#include "user/WindowModel.h"

namespace {

// Holds one reference for each entry, taken in RegisterDragDrop. Whoever removes an entry takes
// over that reference and has to release it.
struct Targets {
    std::mutex lock;
    std::unordered_map<HWND, IDropTarget*> byWindow;
};

// Allocated once and not deleted, so calls made while the program exits still find the table.
Targets& TheTargets() {
    static auto* targets = new Targets;
    return *targets;
}

// Hands the table's reference to the caller, or gives null for a window without an entry. Callers
// release after the lock is gone, so a Release that comes back to this table cannot deadlock on
// it.
IDropTarget* TakeTarget(HWND window) {
    Targets& t = TheTargets();
    std::lock_guard guard(t.lock);
    auto it = t.byWindow.find(window);
    if (it == t.byWindow.end())
        return nullptr;
    IDropTarget* target = it->second;
    t.byWindow.erase(it);
    return target;
}

// The registered window at the point (the nearest along the parents, up to the top-level
// window) and its target, with a reference for the caller.
IDropTarget* TargetAt(POINT screen, HWND* window) {
    *window = nullptr;
    for (HWND w = WindowFromPoint(screen); w;) {
        Targets& t = TheTargets();
        {
            std::lock_guard guard(t.lock);
            auto it = t.byWindow.find(w);
            if (it != t.byWindow.end()) {
                // Taken under the lock: after it, a revoke on another thread could drop the last
                // reference first.
                it->second->AddRef();
                *window = w;
                return it->second;
            }
        }
        // A top-level window's "parent" is its owner, which it does not lie in.
        if (!(GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD))
            break;
        w = GetParent(w);
    }
    return nullptr;
}

} // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
    if (!IsWindow(window))
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    Targets& t = TheTargets();
    {
        std::lock_guard guard(t.lock);
        if (t.byWindow.count(window))
            return DRAGDROP_E_ALREADYREGISTERED;
        t.byWindow[window] = target;
    }
    target->AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
    IDropTarget* target = TakeTarget(window);
    if (!target)
        return DRAGDROP_E_NOTREGISTERED;
    target->Release();
    return S_OK;
}

namespace user {

void DropTargetWindowsDestroyed(const std::vector<HWND>& windows) {
    for (HWND w : windows)
        if (IDropTarget* target = TakeTarget(w))
            target->Release();
}

} // namespace user

// ---- The drag session

struct CDragSession::Impl {
    // window and target are set and cleared together; target carries one reference, owned by the
    // session.
    HWND window = nullptr;
    IDropTarget* target = nullptr;
    DWORD effect = DROPEFFECT_NONE;

    // Tells the target it is left, and forgets it.
    void Leave() {
        if (target) {
            target->DragLeave();
            target->Release();
        }
        target = nullptr;
        window = nullptr;
        effect = DROPEFFECT_NONE;
    }
};

CDragSession::CDragSession(DWORD allowed) : m_allowed(allowed), m_impl(new Impl) {}

CDragSession::~CDragSession() {
    // A session that ends in the middle of a drag still tells its target with DragLeave.
    Cancel();
    delete m_impl;
}

DWORD CDragSession::Move(POINT screen, DWORD keyState) {
    HWND window = nullptr;
    IDropTarget* target = TargetAt(screen, &window);
    POINTL point{screen.x, screen.y};
    DWORD effect = m_allowed;
    // One target registered for two windows gets DragLeave and then DragEnter when the pointer
    // crosses between them.
    if (window != m_impl->window || target != m_impl->target) {
        m_impl->Leave();
        m_impl->window = window;
        m_impl->target = target;
        if (target && FAILED(target->DragEnter(keyState, point, &effect)))
            effect = DROPEFFECT_NONE;
    } else {
        if (target) {
            target->Release(); // the session already holds one
            if (FAILED(target->DragOver(keyState, point, &effect)))
                effect = DROPEFFECT_NONE;
        }
    }
    // The high word passes whatever is allowed, as DROPEFFECT_SCROLL lies there. With m_allowed 1,
    // an answer of 0x80000002 becomes 0x80000000.
    m_impl->effect = m_impl->target ? (effect & (m_allowed | 0xFFFF0000u)) : DROPEFFECT_NONE;
    return m_impl->effect;
}

DWORD CDragSession::Drop(POINT screen, DWORD keyState) {
    // Brings the session to the final point, so the target there has had its DragEnter before
    // Drop.
    Move(screen, keyState);
    DWORD effect = DROPEFFECT_NONE;
    // Only the low word counts, so an answer of scrolling alone is no consent to a drop.
    if (m_impl->target && (m_impl->effect & 0xFFFF) != DROPEFFECT_NONE) {
        effect = m_allowed;
        POINTL point{screen.x, screen.y};
        if (FAILED(m_impl->target->Drop(keyState, point, &effect)))
            effect = DROPEFFECT_NONE;
        effect &= m_allowed;
        // Released here and not through Leave: a target that got Drop must not hear DragLeave as
        // well.
        m_impl->target->Release();
        m_impl->target = nullptr;
        m_impl->window = nullptr;
    } else {
        m_impl->Leave();
    }
    return effect;
}

void CDragSession::Cancel() {
    m_impl->Leave();
}
