// Invalidation, WM_PAINT and the contexts windows paint with. Headless, a window's context
// is a memory context compatible with the screen that nothing shows; while a window is
// rendered into a context, that context stands in for the screen below the window.

#include <algorithm>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "user/Display.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

struct Render {
    HDC target = nullptr;
    HWND root = nullptr;
    POINT origin{0, 0}; // the root's frame on the screen
};

// A context handed out: the render's or a shown image's, with the state it had before, or
// one of our own.
struct Lent {
    HDC dc;
    int saved; // 0: a context of our own, deleted when released; -1: nothing to restore
    HWND shownTop = nullptr; // a shown image's top-level window: the part is shown on release
    RECT part{0, 0, 0, 0};
};

thread_local std::vector<Render> t_renders;
thread_local std::vector<Lent> t_lent;

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a))
        return b;
    if (Empty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// seen: the context draws onto what the display shows of the window when it is not rendered.
HDC ContextFor(HWND window, bool client, bool seen = false) {
    Model& m = Windows();
    POINT at{0, 0};
    const Render* render = nullptr;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        RECT r = client ? ClientScreenRect(m, *w) : ScreenRect(m, *w);
        at = POINT{r.left, r.top};
        for (auto it = t_renders.rbegin(); it != t_renders.rend() && !render; ++it) {
            for (HWND__* up = w; up; up = up->parent ? Find(m, up->parent) : nullptr)
                if (up == it->root) {
                    render = &*it;
                    break;
                }
        }
    }
    if (render) {
        int saved = SaveDC(render->target);
        SetViewportOrgEx(render->target, at.x - render->origin.x, at.y - render->origin.y, nullptr);
        t_lent.push_back(Lent{render->target, saved ? saved : -1});
        return render->target;
    }
    if (seen) {
        if (DisplayImage image = DisplayImageOf(window, client); image.dc) {
            if (int saved = SaveDC(image.dc); saved > 0) {
                SetViewportOrgEx(image.dc, image.origin.x, image.origin.y, nullptr);
                t_lent.push_back(Lent{image.dc, saved, image.top, image.part});
                return image.dc;
            }
        }
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc)
        t_lent.push_back(Lent{dc, 0});
    return dc;
}

void PaintTree(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    SendMessageA(window, WM_PAINT, 0, 0);
    ValidateRect(window, nullptr);
    std::vector<HWND> children;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w)
            return;
        // Bottom first, so that the top ones are painted over the others.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            if ((*it)->style & WS_VISIBLE)
                children.push_back(*it);
    }
    for (HWND child : children)
        if (IsWindow(child))
            PaintTree(child);
}

} // namespace

HWND user::WindowToPaint() {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    std::thread::id self = std::this_thread::get_id();
    std::vector<HWND> order;
    for (HWND top : m.topLevel)
        Subtree(m, top, order);
    for (HWND w : order)
        if (w->invalid && w->thread == self && Visible(m, *w))
            return w;
    return nullptr;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Model& m = Windows();
    bool elsewhere = false;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT client = ClientScreenRect(m, *w);
        RECT all{0, 0, client.right - client.left, client.bottom - client.top};
        RECT area = rect ? *rect : all;
        area = RECT{std::max(area.left, all.left), std::max(area.top, all.top),
                    std::min(area.right, all.right), std::min(area.bottom, all.bottom)};
        if (Empty(area) && rect)
            return TRUE;
        w->update = w->invalid ? Union(w->update, area) : area;
        w->invalid = true;
        w->erase = w->erase || erase;
        elsewhere = w->thread != std::this_thread::get_id();
    }
    // The window's thread may be waiting for its queue: it has a window to paint now.
    if (elsewhere)
        WakeWindowThread(window);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The bounds alone are kept: a rectangle validates only what it covers whole.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                  rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
        w->invalid = false;
        w->erase = false;
        w->update = RECT{0, 0, 0, 0};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->invalid ? w->update : RECT{0, 0, 0, 0};
    return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool paint = false;
    bool waiting = false; // something of the tree waits to be painted
    std::vector<HWND> children;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        paint = w->invalid && Visible(m, *w);
        children = w->children;
        std::vector<HWND> tree;
        Subtree(m, window, tree);
        for (HWND at : tree)
            waiting = waiting || (at->invalid && Visible(m, *at));
    }
    // On a display the tree paints into what its top-level window shows, so that it is seen
    // (outside a render: a window painting within one paints into the render).
    if (waiting && t_renders.empty() && DisplayPaint(window))
        return TRUE;
    if (paint) {
        SendMessageA(window, WM_PAINT, 0, 0);
        ValidateRect(window, nullptr);
    }
    for (HWND child : children)
        if (IsWindow(child))
            UpdateWindow(child);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT update{};
    bool erase = false;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        RECT client = ClientScreenRect(m, *w);
        update = w->invalid ? w->update
                            : RECT{0, 0, client.right - client.left, client.bottom - client.top};
        erase = w->erase;
        w->invalid = false;
        w->erase = false;
        w->update = RECT{0, 0, 0, 0};
    }
    HDC dc = ContextFor(window, true);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = update;
    if (erase && dc)
        paint->fErase =
            SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    // The frame is not drawn, but a window's own scroll bars are, with its painting.
    DrawNonClientBars(window);
    PaintMenuBar(window);
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc)
        ReleaseDC(window, paint->hdc);
    return TRUE;
}

HDC GetDC(HWND window) {
    return ContextFor(window, true);
}

HDC GetWindowDC(HWND window) {
    return ContextFor(window, false);
}

HDC GetDCEx(HWND window, HRGN clip, DWORD flags) {
    if (clip || (flags & ~(DCX_WINDOW | DCX_CACHE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ContextFor(window, !(flags & DCX_WINDOW), true);
}

int ReleaseDC(HWND, HDC dc) {
    for (auto it = t_lent.rbegin(); it != t_lent.rend(); ++it) {
        if (it->dc != dc)
            continue;
        Lent lent = *it;
        t_lent.erase(std::next(it).base());
        if (lent.saved > 0)
            RestoreDC(dc, lent.saved);
        else if (lent.saved == 0)
            DeleteDC(dc);
        if (lent.shownTop)
            DisplayPresentImage(lent.shownTop, lent.part);
        return 1;
    }
    return 0;
}

BOOL RenderWindow(HWND window, HDC dc) {
    RECT frame{};
    if (!dc || !GetWindowRect(window, &frame)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_renders.push_back(Render{dc, window, POINT{frame.left, frame.top}});
    PaintTree(window);
    t_renders.pop_back();
    return TRUE;
}

void user::RenderClientArea(HWND window, HDC dc, int above) {
    POINT origin{0, 0};
    if (!dc || !ClientToScreen(window, &origin))
        return;
    origin.y -= above;
    t_renders.push_back(Render{dc, window, origin});
    PaintTree(window);
    t_renders.pop_back();
}
