/*
 * Keeps the table of windows and carries out the window calls on it. Creation links a window into
 * its parent's children or the top-level list, then sends the creation messages; destruction runs
 * that backwards in phases. Handles are addresses checked against the table before use. Shared
 * state is read and written under the model's lock, while messages go out after it is released,
 * because finding the receiver takes that lock and procedures may call back in. Code that resumes
 * after a message therefore looks the window up again. Changes to a window's procedure or object
 * raise a generation number that makes the per-thread lookup caches stale.
 */
#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <strings.h>

#include "platform/Controls.h"
#include "platform/HotKey.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/Display.h"
#include "user/WindowState.h"
#include "user/WindowModel.h"

namespace user {

// Raised under the lock whenever a window is made, reparented or destroyed, or gets another
// procedure or object. A new way of changing the procedure or object must raise it too, or threads
// go on calling what they have cached.
std::atomic<unsigned> g_generation{1};

Model& Windows() {
    // Made on first use and never deleted, so windows can still be looked up while other static
    // objects are being destroyed at exit.
    static Model* model = new Model;
    return *model;
}

// The handle is the window's own address, but it is looked up in the table before anything reads
// through it, so a destroyed window gives null instead of a read of freed memory. The caller holds
// the model's lock, and the pointer is good for as long as it does.
HWND__* Find(Model& m, HWND window) {
    if (!window || !m.windows.count(window))
        return nullptr;
    return window;
}

// The result is no rectangle but four thicknesses, one for each side. With one-pixel borders, a
// window with WS_BORDER and WS_VSCROLL, no menu bar and a 17-pixel scroll bar gives left 1, top 1,
// right 18, bottom 1.
RECT FrameOf(const HWND__& w) {
    // The system's metrics, so that a host or test changing them moves every client area.
    int x = 0;
    int y = 0;
    // The kinds of border exclude each other and the widest style is tested first: WS_CAPTION
    // contains the bits of both WS_DLGFRAME and WS_BORDER, so a sizable window with a caption
    // matches all three tests.
    if (w.style & WS_THICKFRAME) {
        x = GetSystemMetrics(SM_CXFRAME);
        y = GetSystemMetrics(SM_CYFRAME);
    } else if (w.style & WS_DLGFRAME) {
        x = GetSystemMetrics(SM_CXDLGFRAME);
        y = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (w.style & WS_BORDER) {
        x = GetSystemMetrics(SM_CXBORDER);
        y = GetSystemMetrics(SM_CYBORDER);
    }
    // The sunken edge comes on top of whichever border was chosen, on all four sides.
    if (w.exStyle & WS_EX_CLIENTEDGE) {
        x += GetSystemMetrics(SM_CXEDGE);
        y += GetSystemMetrics(SM_CYEDGE);
    }
    // Compared with the whole mask, because WS_CAPTION is two bits and a window with a plain
    // border has one of them without having a caption.
    int caption = (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    caption += MenuBarHeight(w);
    // A window's own scroll bars take their width from the client area's right and bottom.
    int right = x + ((w.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int bottom = y + ((w.style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    return RECT{x, y + caption, right, bottom};
}

// A child's rect is kept relative to its parent's client origin, a top-level window's in screen
// coordinates. This and ClientScreenRect call each other up the tree: a child at 10,20 in a parent
// at 100,100 whose frame is 3 on the left and 22 on top lands at 113,142. The climb ends because
// SetParent refuses cycles.
RECT ScreenRect(Model& m, const HWND__& w) {
    RECT r = w.rect;
    if (w.parent) {
        if (HWND__* parent = Find(m, w.parent)) {
            RECT client = ClientScreenRect(m, *parent);
            r.left += client.left;
            r.right += client.left;
            r.top += client.top;
            r.bottom += client.top;
        }
    }
    return r;
}

RECT ClientScreenRect(Model& m, const HWND__& w) {
    RECT r = ScreenRect(m, w);
    RECT frame = FrameOf(w);
    r.left += frame.left;
    r.top += frame.top;
    // A window smaller than its frame gets an empty client area, not one of negative width or
    // height.
    r.right = std::max(r.left, r.right - frame.right);
    r.bottom = std::max(r.top, r.bottom - frame.bottom);
    return r;
}

// Visible means that the window and its ancestors all have WS_VISIBLE; a shown child of a hidden
// parent is not. Owners do not count, as the walk follows parent links alone.
bool Visible(Model& m, const HWND__& w) {
    const HWND__* at = &w;
    while (at) {
        if (!(at->style & WS_VISIBLE))
            return false;
        at = at->parent ? Find(m, at->parent) : nullptr;
    }
    return true;
}

// Looks at the window's own style and not at its ancestors, unlike Visible.
bool Enabled(const HWND__& w) {
    return !(w.style & WS_DISABLED);
}

// Climbs parent links and never owner links, so an owned dialog is its own top-level window. A
// handle that is not in the table gives null.
HWND TopLevelOf(Model& m, HWND window) {
    HWND__* w = Find(m, window);
    while (w && w->parent) {
        HWND__* parent = Find(m, w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return w;
}

// Appends parents before their children, siblings front to back. DestroyWindow relies on this
// order, and on its reverse for the last message.
void Subtree(Model& m, HWND root, std::vector<HWND>& out) {
    HWND__* w = Find(m, root);
    if (!w)
        return;
    out.push_back(w);
    for (HWND child : w->children)
        Subtree(m, child, out);
}

// Constant initialisation spares a check for a first use on each access, and the initial-exec
// model reads the variable at a fixed offset from the thread pointer; both matter because message
// sending goes through it.
__attribute__((tls_model("initial-exec"))) constinit thread_local LookupCache t_lookup;

namespace {

// The thread's last window, when it is still current.
inline bool LookupCached(HWND window, WNDPROC* procedure, CWnd** object) {
    // Tried without the lock, which is what makes repeated messages to one window cheap.
    if (window && t_lookup.Answers(window)) {
        *procedure = t_lookup.procedure;
        *object = t_lookup.object;
        return true;
    }
    return false;
}

} // namespace

// Finds the procedure and object for a message: from the thread's cache if it still answers,
// otherwise from the table under the lock, refilling the cache. On false neither output has been
// written.
[[gnu::noinline]] bool Lookup(HWND window, WNDPROC* procedure, CWnd** object) {
    // Read before the table, so a change made meanwhile leaves the cache stale.
    unsigned generation = g_generation.load(std::memory_order_acquire);
    if (LookupCached(window, procedure, object))
        return true;
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w)
        return false;
    // Stamped with the number read at the start, not the current one. If another thread raises it
    // from 7 to 8 in between, the entry carries 7 and is not taken for current. The last field
    // holds the object only when messages go to it through AfxWndProc.
    t_lookup = LookupCache{window, generation, w->procedure, w->object,
                           w->procedure == AfxWndProc ? w->object : nullptr};
    *procedure = w->procedure;
    *object = w->object;
    return true;
}

} // namespace user

using namespace user;

namespace {

// Makes the key of the class table, so that class names match whatever their case. A null name
// becomes the empty key. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF.
std::string Lower(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Windows of the framework's objects made with a class that is not registered.
const WindowClass& PlainClass() {
    // Lives outside the class table, so it can't be found by name; CreateWindowForObject falls
    // back on it. Never deleted, as windows hold pointers to their class.
    static const WindowClass* plain = new WindowClass{"AfxWnd", 0, DefWindowProcA};
    return *plain;
}

// Takes the window out of the list its current parent link names, so it has to run before that
// link is changed. The link itself stays as it was.
void Unlink(Model& m, HWND__* w) {
    std::vector<HWND>* list = &m.topLevel;
    if (w->parent)
        if (HWND__* parent = Find(m, w->parent))
            list = &parent->children;
    std::erase(*list, w);
}

// Where a window goes in its siblings' Z order: the topmost top-level windows stay ahead.
void Place(Model& m, HWND__* w, HWND insertAfter) {
    // Removing first keeps a window from standing in the list twice, and it must come before the
    // iterators below are taken, since erasing would invalidate them.
    Unlink(m, w);
    std::vector<HWND>& list = w->parent ? Find(m, w->parent)->children : m.topLevel;
    // The first sibling that is not topmost, or the end: the border between the two groups. The
    // lists run from front to back.
    auto firstPlain = std::find_if(list.begin(), list.end(),
                                   [](HWND s) { return !(s->exStyle & WS_EX_TOPMOST); });
    bool topmost = !w->parent && (w->exStyle & WS_EX_TOPMOST);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
        // Among top-level windows T1, T2, A, B with T1 and T2 topmost, a plain window brought to
        // the top goes in before A, while a topmost one goes before T1. Children have no topmost
        // group and go to the very front.
        list.insert(topmost || w->parent ? list.begin() : firstPlain, w);
    } else if (insertAfter == HWND_BOTTOM || insertAfter == HWND_NOTOPMOST) {
        // HWND_NOTOPMOST puts the window at the head of the plain ones. HWND_BOTTOM puts it last,
        // or last of the topmost ones if it still has that style.
        if (insertAfter == HWND_NOTOPMOST)
            list.insert(firstPlain, w);
        else
            list.insert(topmost ? firstPlain : list.end(), w);
    } else {
        // Any other value names the sibling to go behind; one that is not in this list sends the
        // window to the front.
        auto at = std::find(list.begin(), list.end(), insertAfter);
        if (at == list.end())
            list.insert(list.begin(), w);
        else
            list.insert(at + 1, w);
    }
}

// Tells the parent that a child was made or is going, with the event in the low word of wParam and
// the child's id in the high word: WM_CREATE (1) from child 5 gives 0x00050001. Top-level windows
// and those with WS_EX_NOPARENTNOTIFY send nothing.
void NotifyParent(HWND window, UINT event) {
    HWND parent = nullptr;
    UINT id = 0;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w || !w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY))
            return;
        parent = w->parent;
        id = w->id;
    }
    // Sent from copies after the lock is released, because delivering a message may take the same
    // lock and the parent's procedure may call back into these functions.
    SendMessageA(parent, WM_PARENTNOTIFY,
                 MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(id)),
                 reinterpret_cast<LPARAM>(window));
}

// Reports the client area, not the outer rectangle: WM_SIZE carries its size, WM_MOVE its origin
// in the parent's client coordinates or, for a top-level window, on the screen.
void SendSizeAndMove(HWND window) {
    RECT client{};
    POINT origin{};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w)
            return;
        RECT frame = FrameOf(*w);
        client = ClientScreenRect(m, *w);
        // Taken from the window's own rect plus its frame, which keeps it relative to the parent;
        // the left and top of the client rectangle above are screen positions.
        origin = POINT{w->rect.left + frame.left, w->rect.top + frame.top};
    }
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left),
                            static_cast<WORD>(client.bottom - client.top)));
    SendMessageA(window, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
}

// Marks a window's area to be painted again in its parent (or itself at the top).
void InvalidateArea(HWND window) {
    HWND parent = nullptr;
    RECT area{};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w)
            return;
        parent = w->parent;
        area = w->rect;
    }
    // A child's rect is already in its parent's client coordinates, so it is passed on
    // unconverted.
    if (parent)
        InvalidateRect(parent, &area, TRUE);
    else
        InvalidateRect(window, nullptr, TRUE);
}

} // namespace

// ---- Classes

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    // An empty name or a missing procedure is refused here, so a class in the table registered
    // through this call has a procedure to give its windows.
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName ||
        !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    std::string key = Lower(windowClass->lpszClassName);
    if (m.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The class object is not freed here and keeps its address, which lets windows and
    // GetClassInfoA point into it. The name is stored as written; just the key is in lower case.
    auto* c =
        new WindowClass{windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc,
                        windowClass->hInstance,     windowClass->hIcon, windowClass->hCursor,
                        windowClass->hbrBackground};
    m.classes[key] = c;
    // The number follows from the size of the table after the insertion: with three classes in it,
    // 0xC003. Zero stays free to mean failure.
    return static_cast<ATOM>(0xC000 + m.classes.size());
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    auto it = m.classes.find(Lower(className));
    // An unknown class and a null result pointer report the same error.
    if (it == m.classes.end() || !windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The name handed out points into the stored class and is not a copy for the caller to free.
    // Menu name and extra byte counts come back empty, since registration does not keep them.
    const WindowClass& c = *it->second;
    *windowClass =
        WNDCLASSA{c.style, c.procedure,   0, 0, c.instance, c.icon, c.cursor, c.background,
                  nullptr, c.name.c_str()};
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int maximum) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w || !buffer || maximum <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::string& name = w->windowClass->name;
    // One byte is held back for the terminator: with a maximum of 4, "Button" is returned as "But"
    // and the result is 3.
    int n = std::min(static_cast<int>(name.size()), maximum - 1);
    std::memcpy(buffer, name.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    // The name is built from the arguments, so equal arguments give the same class and different
    // ones another. With 64-bit pointers written as 0x and 16 digits it takes at most 69
    // characters, which fits the buffer.
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    static std::mutex namesLock;
    static auto* names = new std::set<std::string>;
    const std::string* kept = nullptr;
    {
        std::lock_guard guard(namesLock);
        // A set's nodes don't move, so the address of the kept string stays good for callers as
        // more names are added. Inserting a name already there returns the existing string.
        kept = &*names->insert(name).first;
    }
    // The names lock is released by now, so it is never held together with the model's lock that
    // RegisterClassA takes.
    WNDCLASSA wc{classStyle, DefWindowProcA, 0,          0,       nullptr,
                 icon,       cursor,         background, nullptr, kept->c_str()};
    RegisterClassA(&wc); // a second registration of the same name fails, as it should
    return kept->c_str();
}

// ---- Creation and destruction

HWND user::CreateWindowForObject(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                 int x, int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID parameter, CWnd* object,
                                 WNDPROC* classProcedure) {
    // Works in two stages: under the lock the window is filled in and linked, and then, without
    // it, the messages go out. The second stage may meet a window that its own handlers have
    // already destroyed.
    Model& m = Windows();
    HWND__* w = nullptr;
    {
        std::lock_guard guard(m.lock);
        auto it = m.classes.find(Lower(className));
        const WindowClass* c = it != m.classes.end() ? it->second : nullptr;
        // An unregistered class is an error for a plain window but allowed with a framework
        // object, whose messages go to AfxWndProc in either case.
        if (!c) {
            if (!object) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            c = &PlainClass();
        }
        if (parent && !Find(m, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A child needs a parent to be placed in. Refused before anything is allocated, so the
        // failures up to here leave nothing to undo.
        if ((style & WS_CHILD) && !parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        w = new HWND__;
        w->windowClass = c;
        // With an object the framework's procedure takes the place of the class's own, which is
        // handed back through classProcedure so the caller can still reach it.
        w->procedure = object ? AfxWndProc : c->procedure;
        w->object = object;
        // The style decides what two arguments mean. For a child, parent is its parent and menu
        // carries its id; otherwise parent leads to the owner and menu is a real menu.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(menu));
        } else {
            // The owner is raised to its top-level window, so a dialog opened from a button
            // belongs to the frame around it, not to the button.
            w->owner = parent ? TopLevelOf(m, parent) : nullptr;
            w->menuBar = AttachWindowMenu(w, menu);
        }
        w->text = windowName ? windowName : "";
        w->style = style;
        w->exStyle = exStyle;
        // The default in x settles y as well, and the one in width settles height, whatever the
        // other argument holds. The parameters themselves are changed, so the creation messages
        // below carry the settled values.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // Remembered because DestroyWindow refuses calls from any other thread.
        w->thread = std::this_thread::get_id();
        m.windows.insert(w);
        // Children join at the bottom (the order they are made in is their tab order),
        // top-level windows at the top.
        if (w->parent)
            Find(m, w->parent)->children.push_back(w);
        else
            Place(m, w, HWND_TOP);
        if (classProcedure)
            *classProcedure = c->procedure;
        // Set before the first message, so the object already knows its handle when WM_NCCREATE
        // reaches it.
        if (object)
            object->m_hWnd = w;
        // Needed for a new window too: it may have been given the address of a destroyed one that
        // some thread's cache still remembers.
        g_generation.fetch_add(1, std::memory_order_release);
    }
    MessageQueueWindowCreated(w);

    // The structure's order is height before width and y before x, the reverse of the parameters.
    CREATESTRUCTA create{
        parameter,  instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // Either creation message can veto the window: WM_NCCREATE by answering 0, WM_CREATE by
    // answering -1. It is already linked, so it goes through the full DestroyWindow, which also
    // clears the object's handle.
    if (!SendMessageA(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(w);
        return nullptr;
    }
    if (SendMessageA(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // A handler may have destroyed its own window and still answered success.
    if (!IsWindow(w))
        return nullptr;
    // The window hears its size and place before its parent hears of it, so a parent that reacts
    // finds a child that has been laid out.
    SendSizeAndMove(w);
    NotifyParent(w, WM_CREATE);
    // Checked again, as the messages just sent may have ended the window. A visible top-level
    // window is activated; a child is just painted.
    if (IsWindow(w) && (style & WS_VISIBLE)) {
        InvalidateRect(w, nullptr, TRUE);
        if (!(style & WS_CHILD))
            SetActiveWindow(w);
    }
    return IsWindow(w) ? w : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
    // Without an object the class must be registered, and its own procedure gets the messages.
    return CreateWindowForObject(exStyle, className, windowName, style, x, y, width, height, parent,
                                 menu, instance, parameter, nullptr, nullptr);
}

// Object and procedure change together under the lock, so a lookup never sees one without the
// other. A dead window is ignored.
void user::SetWindowObject(HWND window, CWnd* object, WNDPROC procedure) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    if (HWND__* w = Find(m, window)) {
        w->object = object;
        w->procedure = procedure;
        g_generation.fetch_add(1, std::memory_order_release);
    }
}

// The answer holds for the moment of the call; unless the window belongs to the calling thread it
// may be gone by the time the caller acts on it.
BOOL IsWindow(HWND window) {
    if (!window)
        return FALSE;
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    return Find(m, window) ? TRUE : FALSE;
}

namespace {

// Owners whose owned windows are going ahead of them: none of them takes the activation.
thread_local std::vector<HWND> t_ownersGoing;

// The active window leaving the screen (hidden or destroyed) hands the activation to its
// owner, where the person was before it came, when the owner can take it; the keyboard so
// stays with the program (a modeless box, a progress dialog, a floating bar going).
void PassActivationToOwner(HWND window) {
    Model& m = Windows();
    HWND owner = nullptr;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        // Passes nothing on unless the window is an owned top-level one of this thread, is active
        // and is not yet being destroyed. DestroyWindow therefore calls this before it sets the
        // destroying mark.
        if (!w || w->parent || !w->owner || m.active != window || w->destroying ||
            w->thread != std::this_thread::get_id())
            return;
        // The owner may itself have been reparented since, so its top-level window is sought
        // afresh. It must be alive, shown, enabled and of the same thread to take the activation.
        HWND__* o = Find(m, TopLevelOf(m, w->owner));
        if (!o || o == w || o->destroying || o->thread != w->thread || !Visible(m, *o) ||
            !Enabled(*o) ||
            std::find(t_ownersGoing.begin(), t_ownersGoing.end(), o) != t_ownersGoing.end())
            return;
        owner = o;
    }
    // Outside the lock, because activation sends messages.
    SetActiveWindow(owner);
}

} // namespace

// Goes in phases: owned windows, activation, marking the subtree, WM_DESTROY from the top down,
// release of what other parts hold, then WM_NCDESTROY and deletion from the bottom up. Each phase
// relies on the one before it.
BOOL DestroyWindow(HWND window) {
    Model& m = Windows();
    // The windows it owns go first.
    std::vector<HWND> owned;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        // Collected into a copy first, because destroying them changes the top-level list being
        // walked. A call that will be refused further down must not take the owned windows with
        // it.
        if (w && !w->destroying && w->thread == std::this_thread::get_id())
            for (HWND top : m.topLevel)
                if (top->owner == window)
                    owned.push_back(top);
    }
    if (!owned.empty()) {
        // While this window is on the stack, an owned window that goes does not activate it, as it
        // is about to go too. It is a stack because owned windows may own others.
        t_ownersGoing.push_back(window);
        for (HWND o : owned)
            DestroyWindow(o);
        t_ownersGoing.pop_back();
    }
    PassActivationToOwner(window);

    std::vector<HWND> tree;
    HWND parent = nullptr;
    bool wasVisible = false;
    {
        std::lock_guard guard(m.lock);
        // Looked up again, because handlers of the owned windows or of the activation may have
        // destroyed this window meanwhile.
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A second DestroyWindow from inside the window's own WM_DESTROY handler ends here, with
        // no error set.
        if (w->destroying)
            return FALSE;
        Subtree(m, window, tree);
        // The whole subtree is marked at once, so a handler that destroys one of the children gets
        // FALSE and the pointers in the list stay good until the loop at the end deletes them.
        for (HWND t : tree)
            t->destroying = true;
        parent = w->parent;
        wasVisible = Visible(m, *w);
    }
    // Has to come while the window is still in the table, since its rect is read from there.
    if (wasVisible && parent)
        InvalidateArea(window);

    // Parents hear of each child first, then the windows go, parents before children.
    for (HWND t : tree) {
        NotifyParent(t, WM_DESTROY);
        SendMessageA(t, WM_DESTROY, 0, 0);
    }
    // These run after WM_DESTROY, so handlers still find input, timers and the rest in place, and
    // before the windows leave the table.
    InputWindowsDestroyed(tree);
    ModalHoldWindowsDestroyed(tree);
    CaretWindowsDestroyed(tree);
    DropTimers(tree);
    DropTargetWindowsDestroyed(tree);
    for (HWND t : tree)
        MessageQueueWindowDestroyed(t);

    // The last message, children before parents; then the window leaves the table.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        HWND t = *it;
        SendMessageA(t, WM_NCDESTROY, 0, 0);
        {
            std::lock_guard guard(m.lock);
            // An object that did not take WM_NCDESTROY through the framework is let go here.
            if (t->object && t->object->m_hWnd == t)
                t->object->m_hWnd = nullptr;
            // Both lists and the table drop the address, and the generation is raised, before the
            // memory is freed.
            Unlink(m, t);
            m.windows.erase(t);
            g_generation.fetch_add(1, std::memory_order_release);
        }
        // Told before the delete: until then the address can't be handed to a new window, so what
        // is dropped under it belongs to this one.
        ForgetTemporaryObject(t);
        MenuWindowDestroyed(t);
        DisplayWindowDestroyed(t);
        delete t;
    }
    return TRUE;
}

// ---- The tree

HWND GetParent(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A top-level window answers with its owner. Callers that want a real parent test WS_CHILD
    // first, as DefWindowProcA does.
    return w->parent ? w->parent : w->owner;
}

// True for descendants at any depth, but not for the window itself and not across owner links.
// Callers that mean "this window or one inside it" compare for equality as well.
BOOL IsChild(HWND parent, HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    while (w && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = Find(m, w->parent);
    }
    return FALSE;
}

HWND SetParent(HWND window, HWND newParent) {
    Model& m = Windows();
    HWND before = nullptr;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        HWND__* p = newParent ? Find(m, newParent) : nullptr;
        if (!w || (newParent && !p)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Never under itself or one of its own children.
        for (HWND__* at = p; at; at = at->parent ? Find(m, at->parent) : nullptr)
            if (at == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        before = w->parent;
        // Unlinked while w->parent still names the old list; after the next line it would be
        // sought in the new one.
        Unlink(m, w);
        w->parent = newParent;
        // The style is kept in step with the parent link, and a child has no owner.
        if (newParent) {
            w->style |= WS_CHILD;
            w->owner = nullptr;
        } else {
            w->style &= ~WS_CHILD;
        }
        // The window arrives in front of its new siblings, behind the topmost ones if it is now at
        // top level.
        Place(m, w, HWND_TOP);
        g_generation.fetch_add(1, std::memory_order_release);
    }
    if (before)
        InvalidateRect(before, nullptr, TRUE);
    // Null means either that the window was at top level before or that the call failed; the last
    // error tells the two apart.
    return before;
}

HWND GetWindow(HWND window, UINT command) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Child and owner are answered first, as they need no place among siblings.
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return w->owner;
    // The list holds the window itself, so it is not empty and the first and last can be read
    // directly. Next and previous go towards the back and the front, with null at the ends.
    const std::vector<HWND>& list = w->parent ? Find(m, w->parent)->children : m.topLevel;
    auto at = std::find(list.begin(), list.end(), window);
    switch (command) {
        case GW_HWNDFIRST:
            return list.front();
        case GW_HWNDLAST:
            return list.back();
        case GW_HWNDNEXT:
            return at + 1 < list.end() ? *(at + 1) : nullptr;
        case GW_HWNDPREV:
            return at > list.begin() ? *(at - 1) : nullptr;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, parent);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children alone, from the front, so with equal ids the frontmost wins. The
    // comparison is unsigned: id -1 matches a child whose id is stored as 0xFFFFFFFF.
    for (HWND child : w->children)
        if (child->id == static_cast<UINT>(id))
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Zero is also a possible stored value, for instance user data never set, so the result alone
    // does not show a failure.
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->procedure);
        case GWLP_ID:
            return static_cast<LONG_PTR>(w->id);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR before = 0;
    switch (index) {
        case GWLP_WNDPROC:
            // A window must keep a procedure to receive its messages, so null is refused and the
            // old one stays.
            if (!value) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            before = reinterpret_cast<LONG_PTR>(w->procedure);
            w->procedure = reinterpret_cast<WNDPROC>(value);
            // The procedure is the one value here that the lookup caches hold; the other cases
            // need no new generation.
            g_generation.fetch_add(1, std::memory_order_release);
            return before;
        case GWLP_ID:
            before = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT>(value);
            return before;
        case GWL_STYLE:
            before = static_cast<LONG_PTR>(w->style);
            // Just stores the bits: nothing is repainted and no message is sent, unlike ShowWindow
            // and EnableWindow, which do both.
            w->style = static_cast<DWORD>(value);
            return before;
        case GWL_EXSTYLE:
            before = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return before;
        case GWLP_USERDATA:
            before = w->userData;
            w->userData = value;
            return before;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// ---- Messages

[[gnu::noinline]] LRESULT user::SendLookedUp(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    WNDPROC procedure = nullptr;
    CWnd* object = nullptr;
    // A dead window answers 0, which looks the same as a handler returning 0.
    if (!Lookup(window, &procedure, &object))
        return 0;
    if (!procedure)
        return 0;
    // Called without the lock: a procedure may create, destroy or message windows.
    if (procedure == AfxWndProc && object)
        return CallObject(window, message, wParam, lParam, object);
    return procedure(window, message, wParam, lParam);
}

// SendMessageA itself is with the framework's dispatcher (Wnd.cpp), so that its usual case,
// the thread's last window with an object, is one function.

namespace {

// The menu key and Shift+F10 (a first press, not its repeats) ask the window with the focus
// for its context menu, whichever control it is. A hot-key field is the one window that
// takes them as keys: they are what it records.
bool AsksForContextMenu(const MSG& msg) {
    const auto key = static_cast<int>(msg.wParam);
    const bool press = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // Bit 30 of lParam says the key was already down, which marks a repeat. F10 counts with Shift
    // held; the menu key counts by itself.
    if (!press || (msg.lParam & (1L << 30)) ||
        !(key == VK_APPS || (key == VK_F10 && GetKeyState(VK_SHIFT) < 0)))
        return false;
    // Cleared so that the name reads as empty if the class can't be fetched, and the comparison
    // below still has a terminated string.
    char name[32] = {};
    GetClassNameA(msg.hwnd, name, sizeof name);
    return strcasecmp(name, HOTKEY_CLASSA) != 0;
}

// The window whose WM_CONTEXTMENU last went past the top-level window with nobody taking it.
thread_local HWND t_contextMenuUnanswered = nullptr;

} // namespace

bool user::ParentsTookContextMenu(HWND control, LPARAM lParam) {
    // The return value can't tell whether anybody took the message, so this watches the variable
    // that DefWindowProcA sets once the message has passed the top. The earlier value is put back
    // because a menu handler may lead to another such call inside this one.
    const HWND saved = t_contextMenuUnanswered;
    t_contextMenuUnanswered = nullptr;
    DefWindowProcA(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), lParam);
    const bool taken = t_contextMenuUnanswered != control;
    t_contextMenuUnanswered = saved;
    return taken;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    // A timer with its own procedure bypasses the window procedure, so it works without a window
    // too.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        procedure(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Every control's keys pass here, so the rule holds for all of them, whatever each
    // does with the keys it knows.
    if (AsksForContextMenu(*msg))
        return SendMessageA(msg->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(msg->hwnd), -1);
    LRESULT result = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A window that did not paint counts as painted: it would be asked again forever.
    if (msg->message == WM_PAINT)
        ValidateRect(msg->hwnd, nullptr);
    return result;
}

// Gives the default answer to messages a window leaves alone, and 0 to those it does not know.
// Cases that send messages or call other window functions do so without holding the lock.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Model& m = Windows();
    switch (message) {
        case WM_NCCREATE:
            // Must be non-zero, or CreateWindowForObject would give up every window that leaves
            // this message to the default.
            return TRUE;
        case WM_SETTEXT: {
            std::lock_guard guard(m.lock);
            HWND__* w = Find(m, window);
            if (!w)
                return FALSE;
            w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard guard(m.lock);
            HWND__* w = Find(m, window);
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            if (!w || !buffer || wParam == 0)
                return 0;
            // wParam counts the terminator: with 5, "Hello" is copied as "Hell" and 4 is returned.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(buffer, w->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard guard(m.lock);
            HWND__* w = Find(m, window);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_NCHITTEST:
            return platform_internal::DefaultHitTest(window, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // The begin and end pair settles the pending paint even though nothing is drawn.
            if (BeginPaint(window, &paint))
                EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = nullptr;
            {
                std::lock_guard guard(m.lock);
                HWND__* w = Find(m, window);
                if (!w)
                    return 0;
                brush = w->windowClass->background;
            }
            // Small values name a system colour, plus one.
            if (brush && reinterpret_cast<UINT_PTR>(brush) <= 64)
                brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<UINT_PTR>(brush)) - 1);
            // Zero tells the sender that the background was not erased.
            if (!brush || !wParam)
                return 0;
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_MOUSEACTIVATE: {
            const HWND parent =
                (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
            // Parents are asked first, up to the top, and the first non-zero answer stands. If
            // none has an opinion, the click activates.
            const LRESULT answer =
                parent ? SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
            return answer ? answer : MA_ACTIVATE;
        }
        case WM_ACTIVATE:
            // Active again, the window gives the focus back to the one of its windows that
            // had it.
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // Focus already in this window or inside it is left where it is.
                if (focus != window && !IsChild(window, focus)) {
                    const HWND last = LastFocusOf(window);
                    SetFocus(last ? last : window);
                }
            }
            return 0;
        case WM_CANCELMODE:
            if (GetCapture() == window)
                ReleaseCapture();
            return 0;
        // Shift+F10 and the menu key were taken as they were dispatched: they ask for a
        // context menu, and F10 with Shift opens no menu bar.
        case WM_SYSKEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_APPS) ||
                (wParam == static_cast<WPARAM>(VK_F10) && GetKeyState(VK_SHIFT) < 0))
                return 0;
            [[fallthrough]];
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            // Alt, F10 and Alt with a mnemonic work the top-level window's menu bar.
            MenuBarKey(window, message, wParam);
            return 0;
        // A right click asks the window released on for its context menu.
        case WM_RBUTTONUP: {
            // The click comes in client coordinates while WM_CONTEXTMENU carries screen ones. The
            // macros keep the sign, so points left of or above the origin survive the round trip.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(window, &at);
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
            return 0;
        }
        case WM_CONTEXTMENU: {
            // Unhandled, it goes up to the parent, still naming the window it came from; past
            // the top, nobody took it, which the control asking may want to know.
            const HWND parent =
                (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
            if (parent)
                return SendMessageA(parent, message, wParam, lParam);
            // Records the window that first asked, taken from wParam, and not the one reached;
            // ParentsTookContextMenu compares it with its control.
            t_contextMenuUnanswered = reinterpret_cast<HWND>(wParam);
            return 0;
        }
        // A window's own scroll bars are worked here, and a press on the menu bar opens it.
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTMENU)) {
                const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                TrackMenuBar(window, MenuBarItemAt(window, at), true);
                return 0;
            }
            return NonClientBarMessage(window, message, wParam, lParam);
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP:
        case WM_CAPTURECHANGED:
            return NonClientBarMessage(window, message, wParam, lParam);
        case WM_MOUSEWHEEL: {
            // Unhandled, the wheel goes up to the parent.
            HWND parent = nullptr;
            {
                std::lock_guard guard(m.lock);
                HWND__* w = Find(m, window);
                // Uses the parent link alone, so the wheel does not pass from an owned window to
                // its owner.
                parent = w ? w->parent : nullptr;
            }
            return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
        }
        default:
            return 0;
    }
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    // Checked first so that a dead window sets an error; the text then goes by message, which lets
    // a control store it in its own way.
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int maximum) {
    if (!buffer || maximum <= 0)
        return 0;
    // Terminated beforehand, so the caller has a valid string even when the window is dead or does
    // not answer.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maximum),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Geometry

BOOL GetWindowRect(HWND window, LPRECT rect) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ScreenRect(m, *w);
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Measured on the screen and then shifted to 0,0, so left and top are always zero and right
    // and bottom are the size.
    RECT client = ClientScreenRect(m, *w);
    *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A stand-alone window structure, never put in the table, so that FrameOf can be asked about a
    // style without a window. It is local, so no lock is taken.
    HWND__ shape;
    // Scroll bars are taken out, so the result has no room for them; a caller that wants them adds
    // their size.
    shape.style = style & ~(WS_VSCROLL | WS_HSCROLL | WS_CHILD);
    shape.exStyle = exStyle;
    shape.menuBar = menu != FALSE;
    const RECT frame = FrameOf(shape);
    // Grows a client rectangle outwards: with WS_BORDER, one-pixel borders and no menu, 0,0,100,50
    // becomes -1,-1,101,51.
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

namespace {

// The screen position of a window's client origin; false for a dead window.
bool ClientOrigin(HWND window, POINT* origin) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    RECT client = ClientScreenRect(m, *w);
    *origin = POINT{client.left, client.top};
    return true;
}

} // namespace

BOOL ClientToScreen(HWND window, POINT* point) {
    POINT origin;
    if (!point || !ClientOrigin(window, &origin))
        return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    POINT origin;
    if (!point || !ClientOrigin(window, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A null window stands for the screen, whose origin is 0,0. From a client origin of 100,50 to one
// of 30,20 the points shift by 70,30, and the shift is returned packed with x in the low word.
// Zero means failure or no shift.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if ((from && !ClientOrigin(from, &a)) || (to && !ClientOrigin(to, &b)))
        return 0;
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Changes the rectangle and the Z order under the lock and notes what happened, then repaints,
// notifies and shows from those notes once the lock is free.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Model& m = Windows();
    bool moved = false, sized = false, shown = false, hidden = false, child = false;
    HWND parent = nullptr;
    RECT before{};
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        child = w->parent != nullptr;
        parent = w->parent;
        before = w->rect;
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            moved = x != r.left || y != r.top;
            // Keeps the size, and the resize below starts from the moved corner: 10,10,110,60
            // moved to 30,20 is 30,20,130,70, and sized to 80 by 40 it ends as 30,20,110,60.
            r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            sized = width != r.right - r.left || height != r.bottom - r.top;
            r.right = r.left + std::max(width, 0);
            r.bottom = r.top + std::max(height, 0);
        }
        w->rect = r;
        if (!(flags & SWP_NOZORDER)) {
            // The style is set before Place, which reads it to choose the group the window joins.
            if (!child && insertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            // A topmost window sent to the bottom stops being topmost.
            if (!child && (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM))
                w->exStyle &= ~WS_EX_TOPMOST;
            // Going behind itself means staying put. Place would unlink the window, fail to find
            // it as a sibling and move it to the front.
            if (insertAfter != window)
                Place(m, w, insertAfter);
        }
        // Just noted here; ShowWindow changes the bit, so that its messages and repainting take
        // place.
        shown = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
        hidden = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
    }
    if ((moved || sized) && !(flags & SWP_NOREDRAW)) {
        // What the window covered before is its parent's to paint again.
        if (parent)
            InvalidateRect(parent, &before, TRUE);
        InvalidateArea(window);
    }
    // Both messages go out even if only one of position and size changed.
    if (moved || sized)
        SendSizeAndMove(window);
    if (shown)
        ShowWindow(window, (flags & SWP_NOACTIVATE) || child ? SW_SHOWNA : SW_SHOW);
    if (hidden)
        ShowWindow(window, SW_HIDE);
    // Marked a second time, because the size and move handlers, or showing and hiding, ran since
    // the first.
    if ((moved || sized) && !(flags & SWP_NOREDRAW))
        InvalidateArea(window);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // Without repaint the size and move messages still go out; just the marking for painting is
    // left out.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND window, int command) {
    Model& m = Windows();
    bool wasVisible = false, child = false;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The window's own bit, not whether it can be seen: a child shown inside a hidden parent
        // counts as visible here.
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = w->parent != nullptr;
    }
    bool show = command != SW_HIDE;
    if (show != wasVisible) {
        // Sent while the old state still holds; the style changes afterwards, once the window is
        // known to have survived the handler.
        SendMessageA(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        {
            std::lock_guard guard(m.lock);
            HWND__* w = Find(m, window);
            if (!w)
                return wasVisible;
            if (show)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~WS_VISIBLE;
        }
        InvalidateArea(window);
        if (show)
            InvalidateRect(window, nullptr, TRUE);
        else if (HWND focus = GetFocus(); focus == window || IsChild(window, focus))
            SetFocus(nullptr);
        if (!show && !child)
            PassActivationToOwner(window);
    }
    // Outside the test for a change, so showing a window that is already visible still activates
    // it.
    if (show && !child && (command == SW_SHOW || command == SW_SHOWNORMAL))
        SetActiveWindow(window);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    return w && Visible(m, *w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Model& m = Windows();
    bool wasDisabled = false;
    {
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = !Enabled(*w);
        // Already in the wanted state: a disabled window with enable FALSE compares true with true
        // and returns without a message or a repaint.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Focus and capture are let go before WM_ENABLE, so the handler already sees a window without
    // input.
    if (!enable) {
        if (HWND focus = GetFocus(); focus == window || IsChild(window, focus))
            SetFocus(nullptr);
        if (HWND capture = GetCapture(); capture == window)
            ReleaseCapture();
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(window, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    return w && Enabled(*w) ? TRUE : FALSE;
}

namespace {

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 0 to 9. Neighbours that
// share an edge thus never both claim a point.
bool Holds(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A group box is transparent to the mouse: the controls inside it, or its parent, take
// the point whatever the Z order.
bool MouseTransparent(const HWND__& w) {
    // The low style bits mean something else in each class, so the group box type counts only
    // together with the button class name.
    return (w.style & WS_CHILD) && (w.style & BS_TYPEMASK) == BS_GROUPBOX && w.windowClass &&
           strcasecmp(w.windowClass->name.c_str(), "button") == 0;
}

HWND DeepestAt(Model& m, HWND__* w, POINT point) {
    // Children are tried from front to back and the first that holds the point wins. Hidden,
    // disabled and transparent ones are passed over, so the point falls to what lies behind them
    // or, in the end, to the parent.
    for (HWND child : w->children) {
        if (!(child->style & WS_VISIBLE) || !Enabled(*child) || MouseTransparent(*child))
            continue;
        if (Holds(ScreenRect(m, *child), point))
            return DeepestAt(m, child, point);
    }
    return w;
}

} // namespace

HWND WindowFromPoint(POINT point) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    // The list runs from the front, topmost windows first. A disabled top-level window is still
    // found, unlike a disabled child.
    for (HWND top : m.topLevel)
        if ((top->style & WS_VISIBLE) && Holds(ScreenRect(m, *top), point))
            return DeepestAt(m, top, point);
    return nullptr;
}
