// The model's side of a display: choosing and loading it, keeping each shown top-level
// window's native window in step with the model, presenting what the raster back end
// painted, and feeding the person's input in on the thread that owns the window.

#include "user/Display.h"

#include <dlfcn.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gdi/GdiObjects.h"
#include "platform/CodePage.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

constexpr const char* kModuleName = "libplatform_display_x11.so";
const HKL kUsLayout = reinterpret_cast<HKL>(UINT_PTR{0x04090409});
// How long a program may take to end once its display is lost, before the layer ends it.
constexpr auto kLostGrace = std::chrono::seconds(5);

class Host final : public DisplayHost {
public:
    void Deliver(HWND window, const DisplayEvent& e) override {
        // The kind and the button in the low bits, the key and scan code (or the size) above;
        // the point in lParam.
        auto w = static_cast<std::uint64_t>(e.kind) |
                 (static_cast<std::uint64_t>(e.button & 0xFF) << 8) | (e.placed ? 1ULL << 16 : 0);
        if (e.kind == DisplayEventKind::Configure)
            w |= (static_cast<std::uint64_t>(e.width & 0xFFFF) << 32) |
                 (static_cast<std::uint64_t>(e.height & 0xFFFF) << 48);
        else
            w |= (static_cast<std::uint64_t>(e.key & 0xFFFF) << 32) |
                 (static_cast<std::uint64_t>(e.scan & 0xFFFF) << 48);
        // The character above the point.
        const auto point = static_cast<std::uint64_t>(
            static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(e.x), static_cast<WORD>(e.y))));
        PostInternal(window, kDisplayEventMessage, static_cast<WPARAM>(w),
                     static_cast<LPARAM>(point | (static_cast<std::uint64_t>(e.character) << 32)));
    }
};

DisplayEvent Decode(const MSG& msg) {
    DisplayEvent e;
    auto w = static_cast<std::uint64_t>(msg.wParam);
    e.kind = static_cast<DisplayEventKind>(w & 0xFF);
    e.button = static_cast<int>((w >> 8) & 0xFF);
    e.placed = (w >> 16) & 1;
    int high1 = static_cast<int>((w >> 32) & 0xFFFF);
    int high2 = static_cast<int>((w >> 48) & 0xFFFF);
    if (e.kind == DisplayEventKind::Configure) {
        e.width = high1;
        e.height = high2;
    } else {
        e.key = high1;
        e.scan = static_cast<unsigned>(high2);
    }
    e.x = static_cast<SHORT>(LOWORD(msg.lParam));
    e.y = static_cast<SHORT>(HIWORD(msg.lParam));
    e.character = static_cast<char32_t>(static_cast<std::uint64_t>(msg.lParam) >> 32);
    return e;
}

// A top-level window shown on the display, and the image its tree is painted into.
struct Native {
    NativeWindow id = 0;
    std::thread::id thread;
    RECT client{0, 0, 0, 0};
    bool shown = false;
    bool popup = false;
    std::string title;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int width = 0;
    int height = 0;
    bool painted = false;
    DisplayCursor cursor = DisplayCursor::Arrow;
    NativeHints hints;
    bool hinted = false;
    RECT bars{0, 0, 0, 0}; // own scroll bars drawn since the last painting (client coordinates)
    // While something drawn outside a painting (a tracker) is up on the image: the pixels the
    // last painting left, and the bounds of what was drawn over them; a new painting keeps
    // what is drawn over it.
    std::vector<std::uint32_t> under;
    RECT drawn{0, 0, 0, 0};
    bool closeAsked = false; // asked to close as the display was lost
};

struct State {
    std::once_flag chosen;
    Display* display = nullptr;
    Host host;
    std::mutex lock; // guards the table and the grab
    std::unordered_map<HWND, Native> natives;
    HWND grabbed = nullptr;
    // The window the display was last asked to give the keyboard, or last said had it.
    HWND focused = nullptr;
    // The window that was active when the keyboard went to another program.
    HWND resume = nullptr;
    // The keyboard went to another program and the person has not come back since: the
    // program does not take it back by itself.
    bool away = false;
    // The window the program activated meanwhile, which asks for the person's attention
    // unless it is the one that was active as the person left.
    HWND attention = nullptr;
    // The person came back since the windows were last brought to the display: they are
    // brought again once the display's events are in (a press on a window that takes no
    // input, a floating bar or the owner under a box, posts nothing that would).
    bool cameBack = false;
};

State& TheState() {
    static State* state = new State;
    return *state;
}

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ActiveDisplay), &info) || !info.dli_fname)
        return kModuleName;
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string(kModuleName)
                                      : self.substr(0, slash + 1).append(kModuleName);
}

void Choose(State& s) {
    const char* setting = std::getenv("RAVLIN_DISPLAY");
    if (setting && std::strcmp(setting, "none") == 0)
        return;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        Notice(std::string("display: ").append(dlerror()));
        return;
    }
    auto open = reinterpret_cast<DisplayOpenFunction>(dlsym(module, kDisplayOpenSymbol));
    // The module stays loaded for the process: its reader thread runs in it.
    s.display = open ? open(&s.host) : nullptr;
    if (!s.display)
        std::fprintf(stderr, "display: the display \"%s\" does not answer; running without one\n",
                     name);
}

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

// Said once, when the connection goes: the program is asked to end (its main windows get
// WM_CLOSE) and is ended should it still run a few seconds later.
void ReportLost() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(stderr, "display: the connection to the X server was lost; the program "
                             "ends\n");
        std::thread([] {
            std::this_thread::sleep_for(kLostGrace);
            std::fprintf(stderr, "display: the program did not end after its display was lost; "
                                 "it is ended\n");
            std::fflush(stderr);
            std::_Exit(1);
        }).detach();
    });
}

// The thread's top-level windows without an owner (its main windows) are asked to close
// once, each as soon as no modal window holds it disabled: a modal loop ends first.
void CloseForLoss() {
    State& s = TheState();
    std::vector<HWND> windows;
    {
        std::lock_guard guard(s.lock);
        for (const auto& [window, n] : s.natives)
            if (n.thread == std::this_thread::get_id() && !n.closeAsked)
                windows.push_back(window);
    }
    for (HWND window : windows) {
        if (!IsWindow(window) || GetWindow(window, GW_OWNER) || !IsWindowEnabled(window))
            continue;
        {
            std::lock_guard guard(s.lock);
            auto it = s.natives.find(window);
            if (it == s.natives.end())
                continue;
            it->second.closeAsked = true;
        }
        PostInternal(window, WM_CLOSE, 0, 0);
    }
}

std::string Utf8(const std::string& ansi) {
    if (ansi.empty())
        return {};
    int units =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), units);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

DisplayCursor ShapeOf(HCURSOR cursor) {
    switch (SystemCursorId(cursor)) {
        case 32513:
            return DisplayCursor::IBeam;
        case 32514:
            return DisplayCursor::Wait;
        case 32515:
            return DisplayCursor::Cross;
        case 32642:
            return DisplayCursor::SizeNWSE;
        case 32643:
            return DisplayCursor::SizeNESW;
        case 32644:
            return DisplayCursor::SizeWE;
        case 32645:
            return DisplayCursor::SizeNS;
        case 32646:
            return DisplayCursor::SizeAll;
        case 32648:
            return DisplayCursor::No;
        default:
            // The arrow, and a module's own cursor: its nearest standard shape.
            return DisplayCursor::Arrow;
    }
}

void DropImage(Native& n) {
    if (n.dc) {
        SelectObject(n.dc, n.oldBitmap);
        DeleteDC(n.dc);
    }
    if (n.bitmap)
        DeleteObject(n.bitmap);
    n.dc = nullptr;
    n.bitmap = nullptr;
    n.width = n.height = 0;
    n.painted = false;
    n.under.clear();
    n.drawn = RECT{0, 0, 0, 0};
}

// Under gdi::Lock(): the image's bitmap with its pixels up to date, or null.
gdi::BitmapObject* ImageBitmap(const Native& n) {
    auto* b = static_cast<gdi::BitmapObject*>(gdi::FindObject(n.bitmap));
    if (!b || b->kind != gdi::Kind::Bitmap || b->width != n.width || b->height != n.height ||
        b->pixels.size() != static_cast<size_t>(n.width) * static_cast<size_t>(n.height))
        return nullptr;
    gdi::FlushSurface(*b);
    return b;
}

// What the model holds of one of the thread's top-level windows.
struct Wanted {
    HWND window;
    RECT client;
    bool shown;
    bool popup;
    std::string title;
    bool fixedSize;
    HWND owner; // the owner's top-level window
    bool dialog;
    SIZE least;  // a sizable window's least size
    POINT frame; // the window's place on the screen
    DWORD style;
    DWORD exStyle;
    bool ownerDisabled; // a modal loop runs over the owner
};

// Dialogs: the dialog class, the layer's own boxes, and windows with a dialog's frame.
bool IsDialog(const HWND__& w) {
    const char* name = w.windowClass ? w.windowClass->name.c_str() : "";
    return strcasecmp(name, "#32770") == 0 || strcasecmp(name, "LayerBox") == 0 ||
           (w.exStyle & WS_EX_DLGMODALFRAME);
}

// A pop-up has no window manager's frame: its native window shows the whole window, border
// and scroll bars included. Other windows show their client area with the menu bar above.
bool ShowsWholeWindow(const HWND__& w) {
    return (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION;
}

// Under the model's lock: the part of the screen a top-level window's native window shows.
RECT ImageRect(Model& m, const HWND__& top) {
    if (ShowsWholeWindow(top))
        return ScreenRect(m, top);
    RECT r = ClientScreenRect(m, top);
    r.top -= MenuBarHeight(top);
    return r;
}

// The least size of a sizable window's native window: room for the frame's caption (its
// icon, a little of its title and its buttons) and for every non-client part, with a pixel
// of client area left.
SIZE LeastSize(Model& m, const HWND__& top) {
    const RECT frame = ScreenRect(m, top);
    const RECT image = ImageRect(m, top);
    const RECT client = ClientScreenRect(m, top);
    const LONG nonClientW = (frame.right - frame.left) - (client.right - client.left);
    const LONG nonClientH = (frame.bottom - frame.top) - (client.bottom - client.top);
    LONG least = nonClientW + 1;
    if ((top.style & WS_CAPTION) == WS_CAPTION)
        least = std::max<LONG>(least, nonClientW + 5 * GetSystemMetrics(SM_CYCAPTION));
    // What the frame has around the native window's image is the window manager's.
    const LONG aroundW = (frame.right - frame.left) - (image.right - image.left);
    const LONG aroundH = (frame.bottom - frame.top) - (image.bottom - image.top);
    return SIZE{std::max<LONG>(1, least - aroundW), std::max<LONG>(1, nonClientH + 1 - aroundH)};
}

// Under the state's lock: the person is back, or the window that asked for attention is
// given the keyboard: it asks no more.
void StopAskingForAttention(Display& display, State& s) {
    if (!s.attention)
        return;
    if (auto it = s.natives.find(s.attention); it != s.natives.end())
        display.DemandAttention(it->second.id, false);
    s.attention = nullptr;
}

// The person turned to the program again (the keyboard came to one of its windows, or they
// pressed on one or typed into one): the window it has active takes the keyboard.
void PersonCameBack(Display& display) {
    State& s = TheState();
    std::lock_guard guard(s.lock);
    s.cameBack = s.cameBack || s.away || s.attention;
    s.away = false;
    StopAskingForAttention(display, s);
}

// Brings the calling thread's top-level windows to the display: new ones are made when first
// shown, and places, visibility and titles follow the model. The capture and the cursor too.
void Sync(Display& display) {
    Model& m = Windows();
    std::vector<Wanted> wanted;
    HWND captureTop = nullptr;
    HWND activeTop = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard guard(m.lock);
        for (HWND top : m.topLevel) {
            if (top->thread != self || top->destroying)
                continue;
            HWND__* owner = top->owner ? TopLevelOf(m, top->owner) : nullptr;
            if (owner)
                owner = Find(m, owner);
            wanted.push_back(
                Wanted{top, ImageRect(m, *top), (top->style & WS_VISIBLE) != 0,
                       ShowsWholeWindow(*top), top->text, !(top->style & WS_THICKFRAME), owner,
                       IsDialog(*top), LeastSize(m, *top), POINT{top->rect.left, top->rect.top},
                       top->style, top->exStyle, owner && (owner->style & WS_DISABLED)});
        }
        if (m.capture)
            if (HWND__* c = Find(m, m.capture); c && c->thread == self)
                captureTop = TopLevelOf(m, m.capture);
        if (m.active)
            if (HWND__* a = Find(m, m.active); a && a->thread == self)
                activeTop = TopLevelOf(m, m.active);
    }
    const DisplayCursor cursor = ShapeOf(CurrentCursor());
    State& s = TheState();
    std::lock_guard guard(s.lock);
    // Bottom first: a window mapped later stacks above, as the model has it, and an owner's
    // native window is there for its owned windows' hints.
    for (auto at = wanted.rbegin(); at != wanted.rend(); ++at) {
        const Wanted& w = *at;
        auto it = s.natives.find(w.window);
        if (it == s.natives.end()) {
            if (!w.shown)
                continue;
            Native n;
            n.id = display.Create(w.window, w.client, w.popup);
            if (!n.id)
                continue;
            n.thread = self;
            n.client = w.client;
            n.popup = w.popup;
            it = s.natives.emplace(w.window, std::move(n)).first;
            display.SetTitle(it->second.id, Utf8(w.title));
            it->second.title = w.title;
        }
        Native& n = it->second;
        // The window manager's hints go before the window is first mapped, and a fixed
        // size before the window is given its new one.
        NativeHints hints;
        hints.fixedSize = w.fixedSize;
        hints.width = w.fixedSize ? w.client.right - w.client.left : 0;
        hints.height = w.fixedSize ? w.client.bottom - w.client.top : 0;
        hints.minWidth = w.fixedSize ? 0 : w.least.cx;
        hints.minHeight = w.fixedSize ? 0 : w.least.cy;
        hints.caption = (w.style & WS_CAPTION) == WS_CAPTION;
        hints.systemMenu = (w.style & WS_SYSMENU) != 0;
        // The caption's buttons come with the system menu.
        hints.minimizeBox = hints.systemMenu && (w.style & WS_MINIMIZEBOX);
        hints.maximizeBox = hints.systemMenu && (w.style & WS_MAXIMIZEBOX);
        if (auto owner = w.owner ? s.natives.find(w.owner) : s.natives.end();
            owner != s.natives.end())
            hints.owner = owner->second.id;
        hints.dialog = w.dialog;
        hints.tool = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
        hints.modal = w.ownerDisabled && !(w.style & WS_DISABLED);
        // The place counts as the window is first mapped. The screen's origin is where the
        // layer puts a window made without a place; anywhere else the program chose.
        if (n.hinted) {
            hints.placed = n.hints.placed;
            hints.x = n.hints.x;
            hints.y = n.hints.y;
            hints.application = n.hints.application;
        } else {
            hints.placed = w.frame.x != 0 || w.frame.y != 0;
            hints.x = w.client.left;
            hints.y = w.client.top;
            hints.application = AfxGetAppName();
        }
        if (!w.popup && (!n.hinted || !(n.hints == hints))) {
            display.SetHints(n.id, hints);
            n.hints = hints;
            n.hinted = true;
        }
        if (!SameRect(n.client, w.client)) {
            display.Place(n.id, w.client);
            n.client = w.client;
        }
        if (n.title != w.title) {
            display.SetTitle(n.id, Utf8(w.title));
            n.title = w.title;
        }
        if (n.cursor != cursor) {
            display.SetCursor(n.id, cursor);
            n.cursor = cursor;
        }
        if (n.shown != w.shown) {
            display.Show(n.id, w.shown);
            n.shown = w.shown;
        }
    }
    // The pointer is grabbed while a window of one of the thread's shown windows holds the
    // capture; another thread's grab is left to that thread.
    auto held = captureTop ? s.natives.find(captureTop) : s.natives.end();
    HWND grab = held != s.natives.end() && held->second.shown ? captureTop : nullptr;
    auto before = s.grabbed ? s.natives.find(s.grabbed) : s.natives.end();
    bool othersGrab = before != s.natives.end() && before->second.thread != self;
    if (grab != s.grabbed && (grab || !othersGrab)) {
        if (grab)
            display.GrabPointer(held->second.id);
        else
            display.ReleasePointer();
        s.grabbed = grab;
    }
    // The window the program activated takes the keyboard once it shows, so that what is
    // typed reaches it wherever the pointer is. A program the person left for another does
    // not take the keyboard from that program (a box raised on a timer, or by a check, would
    // catch the keys typed there): its window asks for attention, and has the keyboard when
    // the person comes back; back at the window the person left (a box it raised meanwhile
    // gone again), it asks for nothing. Nobody's keyboard (the other program gone) it takes.
    auto active = activeTop ? s.natives.find(activeTop) : s.natives.end();
    if (active != s.natives.end() && active->second.shown && s.focused != activeTop &&
        !(s.away && s.attention == activeTop)) {
        if (s.away && display.KeyboardWithAnotherProgram()) {
            StopAskingForAttention(display, s);
            if (activeTop != s.resume)
                display.DemandAttention(active->second.id, true);
            s.attention = activeTop;
        } else {
            display.Activate(active->second.id);
            s.focused = activeTop;
        }
    }
}

// What a top-level window's native window shows, and its client area, on the screen.
struct Shown {
    RECT image{0, 0, 0, 0};
    RECT client{0, 0, 0, 0};
};

Shown ShownOf(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    return w ? Shown{ImageRect(m, *w), ClientScreenRect(m, *w)} : Shown{};
}

POINT ScreenPoint(HWND window, const DisplayEvent& e) {
    const RECT image = ShownOf(window).image;
    return POINT{image.left + e.x, image.top + e.y};
}

void Present(Display& display, HWND window, const RECT* part) {
    State& s = TheState();
    NativeWindow id = 0;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    {
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(window);
        if (it == s.natives.end() || !it->second.painted)
            return;
        id = it->second.id;
        bitmap = it->second.bitmap;
        width = it->second.width;
        height = it->second.height;
    }
    const std::uint32_t* pixels = nullptr;
    {
        std::lock_guard hold(gdi::Lock());
        auto* b = static_cast<gdi::BitmapObject*>(gdi::FindObject(bitmap));
        if (!b || b->kind != gdi::Kind::Bitmap || b->width != width || b->height != height)
            return;
        gdi::FlushSurface(*b);
        pixels = b->pixels.data();
    }
    RECT all{0, 0, width, height};
    RECT r = part ? RECT{std::max<LONG>(part->left, 0), std::max<LONG>(part->top, 0),
                         std::min<LONG>(part->right, width), std::min<LONG>(part->bottom, height)}
                  : all;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The image belongs to this thread, which alone paints it: no lock is held while it goes.
    display.Present(id, pixels, width, height, width * 4, r);
}

// The keyboard went to another program: the program is no longer active (its active window
// is told so and its focus goes, so that no caret blinks in a field the person has left),
// and the keys held as it went are let go of, as their releases go to the other program.
// The window that was active is the one the program comes back to.
void LeaveForAnotherProgram() {
    const HWND active = GetActiveWindow();
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        s.focused = nullptr;
        s.away = true;
        if (active)
            s.resume = active;
    }
    LetGoOfKeys({});
    if (active)
        SetActiveWindow(nullptr);
}

// The window that the keyboard coming to a window is for: a floating bar (a tool window)
// takes none of its own, so it is the window the bar floats for.
HWND KeyboardWindowFor(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    // Owners never form a ring; the bound only keeps a broken table from hanging us.
    for (int depth = 0; w && (w->exStyle & WS_EX_TOOLWINDOW) && w->owner && depth < 16; ++depth)
        w = Find(m, TopLevelOf(m, w->owner));
    return w ? w : window;
}

// The keyboard came to the window while none of the program's is active: the window is
// active again, or, where it takes no input (a modal dialog's owner), the window that was
// active as the program was left.
void ComeBackTo(HWND window) {
    if (GetActiveWindow())
        return;
    window = KeyboardWindowFor(window);
    HWND resume = nullptr;
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        resume = s.resume;
    }
    if (IsWindowEnabled(window))
        SetActiveWindow(window);
    else if (resume && IsWindow(resume) && IsWindowVisible(resume) && TakesInput(resume))
        SetActiveWindow(resume);
}

// A display event taken on the thread that owns its window.
void Handle(Display& display, const MSG& msg) {
    HWND window = msg.hwnd;
    if (!IsWindow(window))
        return;
    DisplayEvent e = Decode(msg);
    switch (e.kind) {
        case DisplayEventKind::Expose: {
            // Pixels already painted go up again as they are; until then the window paints.
            bool painted = false;
            {
                State& s = TheState();
                std::lock_guard guard(s.lock);
                auto it = s.natives.find(window);
                painted = it != s.natives.end() && it->second.painted;
            }
            if (painted)
                Present(display, window, nullptr);
            else
                InvalidateRect(window, nullptr, TRUE);
            break;
        }
        case DisplayEventKind::Configure: {
            // The native window holds the menu bar above the client area (a pop-up's, its
            // whole frame): the event's place and size are brought to the client area's.
            const Shown shown = ShownOf(window);
            const int dx = shown.client.left - shown.image.left;
            const int dy = shown.client.top - shown.image.top;
            const int ex = shown.image.right - shown.client.right;
            const int ey = shown.image.bottom - shown.client.bottom;
            e.x += dx;
            e.y += dy;
            e.width = std::max(0, e.width - dx - ex);
            e.height = std::max(0, e.height - dy - ey);
            RECT frame{};
            RECT client{};
            POINT origin{0, 0};
            GetWindowRect(window, &frame);
            GetClientRect(window, &client);
            ClientToScreen(window, &origin);
            const int extraW = (frame.right - frame.left) - client.right;
            const int extraH = (frame.bottom - frame.top) - client.bottom;
            const bool moved = e.placed && (e.x != origin.x || e.y != origin.y);
            const bool sized = e.width != client.right || e.height != client.bottom;
            if (!moved && !sized)
                break;
            const int x = e.placed ? frame.left + (e.x - origin.x) : frame.left;
            const int y = e.placed ? frame.top + (e.y - origin.y) : frame.top;
            {
                // What the display did needs no echo back.
                State& s = TheState();
                std::lock_guard guard(s.lock);
                auto it = s.natives.find(window);
                if (it != s.natives.end()) {
                    const int left = e.placed ? e.x : origin.x;
                    const int top = e.placed ? e.y : origin.y;
                    it->second.client =
                        RECT{left - dx, top - dy, left + e.width + ex, top + e.height + ey};
                }
            }
            SetWindowPos(window, nullptr, x, y, e.width + extraW, e.height + extraH,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // A new size is painted whole (the tree is rendered with its top-level window).
            if (sized && IsWindow(window))
                InvalidateRect(window, nullptr, TRUE);
            break;
        }
        case DisplayEventKind::Close:
            InjectCloseRequest(window);
            break;
        case DisplayEventKind::FocusIn: {
            // Only while the window still has the keyboard: a notice that the program's own
            // later activation has overtaken must not bring the window back.
            State& s = TheState();
            NativeWindow id = 0;
            {
                std::lock_guard guard(s.lock);
                auto it = s.natives.find(window);
                id = it == s.natives.end() ? 0 : it->second.id;
            }
            if (!id || display.InputFocus() != id)
                break;
            {
                std::lock_guard guard(s.lock);
                s.focused = window;
            }
            PersonCameBack(display);
            // Keys let go of while the keyboard was elsewhere (another program's, or a window
            // manager's grab) are up.
            if (const std::optional<std::vector<int>> held = display.HeldKeys())
                LetGoOfKeys(*held);
            // A disabled window (the owner of a modal dialog) is not activated: the next look
            // at the display gives the keyboard back to the window that is active.
            if (!GetActiveWindow())
                ComeBackTo(window);
            else if (GetActiveWindow() != window && IsWindowEnabled(window))
                SetActiveWindow(window);
            break;
        }
        case DisplayEventKind::FocusOut: {
            // The keyboard went to another program (not to a window of this one, nor back
            // since): a mode the mouse holds here (a dropped list, a drag) ends, as it does
            // when a person leaves a program, rather than go on over the other program.
            if (display.InputFocus())
                break;
            HWND held = GetCapture();
            bool here = false;
            {
                Model& m = Windows();
                std::lock_guard guard(m.lock);
                const HWND__* w = held ? Find(m, held) : nullptr;
                here = w && w->thread == std::this_thread::get_id();
            }
            if (here) {
                SendMessageA(held, WM_CANCELMODE, 0, 0);
                // Nothing may be posted to wake the loop: the display follows at once.
                Sync(display);
            }
            if (!display.InputFocus())
                LeaveForAnotherProgram();
            break;
        }
        case DisplayEventKind::ButtonDown:
        case DisplayEventKind::ButtonUp: {
            const POINT at = ScreenPoint(window, e);
            const bool down = e.kind == DisplayEventKind::ButtonDown;
            if (down && e.button >= 1 && e.button <= 3)
                PersonCameBack(display);
            if (e.button == 4 || e.button == 5) {
                if (down)
                    InjectMouseWheel(e.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA, at);
                break;
            }
            const MouseButton button = e.button == 3   ? MouseButton::Right
                                       : e.button == 2 ? MouseButton::Middle
                                                       : MouseButton::Left;
            if (e.button >= 1 && e.button <= 3)
                InjectMouseButton(button, down, at);
            break;
        }
        case DisplayEventKind::Motion:
            InjectMouseMove(ScreenPoint(window, e));
            break;
        case DisplayEventKind::KeyDown:
        case DisplayEventKind::KeyUp:
            // A key the display gives a window while the program is not active (the keyboard
            // follows the pointer) makes it active, as a press would.
            if (e.kind == DisplayEventKind::KeyDown) {
                PersonCameBack(display);
                ComeBackTo(window);
            }
            // A character the US layout does not type comes as it is, unless the host chose
            // a layout of its own, which then reads the key.
            if (e.character && e.kind == DisplayEventKind::KeyDown &&
                (!e.key || GetKeyboardLayout(0) == kUsLayout))
                InjectTypedCharacter(e.character);
            else if (e.key)
                InjectKeyWithScan(e.key, e.kind == DisplayEventKind::KeyDown, e.scan);
            break;
        case DisplayEventKind::Lost:
            ReportLost();
            break;
    }
}

// A key's state as the display's key press leaves it (the script leaves the table to the
// test; real keys must keep it).
void NoteKey(int key, bool down) {
    const SHORT before = KeyStateNow(key);
    SHORT toggled = static_cast<SHORT>(before & 1);
    if (down && before >= 0)
        toggled = static_cast<SHORT>(toggled ^ 1);
    SetKeyState(key, static_cast<SHORT>((down ? 0x8000 : 0) | toggled));
}

WPARAM ButtonFlags() {
    WPARAM flags = 0;
    if (KeyStateNow(VK_LBUTTON) < 0)
        flags |= MK_LBUTTON;
    if (KeyStateNow(VK_RBUTTON) < 0)
        flags |= MK_RBUTTON;
    if (KeyStateNow(VK_MBUTTON) < 0)
        flags |= MK_MBUTTON;
    if (KeyStateNow(VK_SHIFT) < 0)
        flags |= MK_SHIFT;
    if (KeyStateNow(VK_CONTROL) < 0)
        flags |= MK_CONTROL;
    return flags;
}

// Paints what waits on the thread's shown windows, a bounded number of rounds so that a
// window that invalidates itself while painting cannot hold the loop.
void PaintWaiting() {
    for (int round = 0; round < 8; ++round) {
        HWND paint = WindowToPaint();
        if (!paint || !DisplayPaint(paint))
            return;
    }
}

} // namespace

Display* user::ActiveDisplay() {
    State& s = TheState();
    std::call_once(s.chosen, [&s] { Choose(s); });
    return s.display;
}

BOOL DisplayLoaded() {
    return user::ActiveDisplay() != nullptr ? TRUE : FALSE;
}

void user::DisplayPump() {
    Display* display = ActiveDisplay();
    if (!display)
        return;
    MSG msg{};
    if (!display->Alive()) {
        // What the display said last is of no use now.
        while (TakeDisplayEvent(&msg)) {
        }
        ReportLost();
        CloseForLoss();
        return;
    }
    Sync(*display);
    while (TakeDisplayEvent(&msg))
        Handle(*display, msg);
    bool cameBack = false;
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        cameBack = std::exchange(s.cameBack, false);
    }
    if (cameBack)
        Sync(*display);
    // Scroll bars drawn outside a painting are shown by painting their window again.
    std::vector<HWND> drawn;
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        for (const auto& [window, n] : s.natives)
            if (n.thread == std::this_thread::get_id() && !Empty(n.bars))
                drawn.push_back(window);
    }
    for (HWND window : drawn)
        DisplayPaint(window);
}

bool user::DisplayPaint(HWND window) {
    Display* display = ActiveDisplay();
    if (!display || !display->Alive())
        return false;
    Model& m = Windows();
    HWND top = nullptr;
    RECT part{0, 0, 0, 0};
    POINT origin{0, 0};
    int width = 0;
    int height = 0;
    int bar = 0;
    bool whole = false;
    {
        std::lock_guard guard(m.lock);
        top = TopLevelOf(m, window);
        HWND__* t = top ? Find(m, top) : nullptr;
        if (!t)
            return false;
        // The image holds the menu bar above the client area, or a pop-up's whole frame,
        // which is small and goes up whole: its border is drawn by its own painting.
        whole = ShowsWholeWindow(*t);
        bar = whole ? 0 : MenuBarHeight(*t);
        const RECT image = ImageRect(m, *t);
        origin = POINT{image.left, image.top};
        width = image.right - image.left;
        height = image.bottom - image.top;
        if (bar > 0)
            part = RECT{0, 0, width, bar};
        if (whole)
            part = RECT{0, 0, width, height};
        // What is presented is the bounds of what waits to be painted anywhere in the tree.
        std::vector<HWND> tree;
        Subtree(m, top, tree);
        for (HWND w : tree) {
            if (!w->invalid || !Visible(m, *w))
                continue;
            const RECT c = ClientScreenRect(m, *w);
            RECT r{w->update.left + c.left - origin.x, w->update.top + c.top - origin.y,
                   w->update.right + c.left - origin.x, w->update.bottom + c.top - origin.y};
            if (part.right <= part.left || part.bottom <= part.top)
                part = r;
            else
                part = RECT{std::min(part.left, r.left), std::min(part.top, r.top),
                            std::max(part.right, r.right), std::max(part.bottom, r.bottom)};
        }
    }
    HDC dc = nullptr;
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(top);
        if (it == s.natives.end() || it->second.thread != std::this_thread::get_id() ||
            !it->second.shown)
            return false;
        Native& n = it->second;
        if (n.width != width || n.height != height || !n.dc) {
            DropImage(n);
            if (width <= 0 || height <= 0)
                return false;
            n.dc = CreateCompatibleDC(nullptr);
            n.bitmap = CreateCompatibleBitmap(nullptr, width, height);
            if (!n.dc || !n.bitmap) {
                DropImage(n);
                return false;
            }
            n.oldBitmap = SelectObject(n.dc, n.bitmap);
            n.width = width;
            n.height = height;
            part = RECT{0, 0, width, height};
        }
        dc = n.dc;
    }
    // What was drawn over the last painting (as the exclusive-or of the two) goes over this one.
    std::vector<std::uint32_t> drawnOver;
    RECT drawn{0, 0, 0, 0};
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(top);
        if (it == s.natives.end())
            return false;
        Native& n = it->second;
        if (!n.under.empty()) {
            std::lock_guard hold(gdi::Lock());
            if (const gdi::BitmapObject* b = ImageBitmap(n);
                b && n.under.size() == b->pixels.size()) {
                drawnOver = b->pixels;
                for (size_t i = 0; i < drawnOver.size(); ++i)
                    drawnOver[i] ^= n.under[i];
                drawn = n.drawn;
            }
            n.under.clear();
            n.drawn = RECT{0, 0, 0, 0};
        }
    }
    POINT inImage{0, bar}; // the client area's origin in the image
    if (whole) {
        // What of the frame the window does not draw itself shows as a plain border.
        RECT all{0, 0, width, height};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
        RenderWindow(top, dc);
        POINT client{0, 0};
        ClientToScreen(top, &client);
        inImage = POINT{client.x - origin.x, client.y - origin.y};
    } else {
        RenderClientArea(top, dc, bar);
    }
    // The caret over what was painted, inverting it.
    if (RECT caret{}; CaretOver(top, &caret)) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        PatBlt(dc, caret.left + inImage.x, caret.top + inImage.y, caret.right - caret.left,
               caret.bottom - caret.top, PATINVERT);
        SelectObject(dc, old);
    }
    {
        // What was painted includes the windows' own scroll bars, drawn outside their
        // client areas: their places go up with it.
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(top);
        if (it == s.natives.end())
            return true;
        if (!drawnOver.empty()) {
            std::lock_guard hold(gdi::Lock());
            if (gdi::BitmapObject* b = ImageBitmap(it->second);
                b && b->pixels.size() == drawnOver.size()) {
                it->second.under = b->pixels;
                for (size_t i = 0; i < drawnOver.size(); ++i)
                    b->pixels[i] ^= drawnOver[i];
                gdi::MarkDirty(*b);
                it->second.drawn = drawn;
                part = Union(part, drawn);
            }
        }
        it->second.painted = true;
        part = Union(part, it->second.bars);
        it->second.bars = RECT{0, 0, 0, 0};
    }
    Present(*display, top, &part);
    return true;
}

bool user::DisplayInvertCaret(HWND top, const RECT& caret) {
    Display* display = ActiveDisplay();
    if (!display || !display->Alive())
        return false;
    POINT inImage{0, 0}; // the client area's origin in the image
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* t = Find(m, top);
        if (!t)
            return false;
        const RECT image = ImageRect(m, *t);
        const RECT client = ClientScreenRect(m, *t);
        inImage = POINT{client.left - image.left, client.top - image.top};
    }
    RECT part{caret.left + inImage.x, caret.top + inImage.y, caret.right + inImage.x,
              caret.bottom + inImage.y};
    {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(top);
        if (it == s.natives.end() || it->second.thread != std::this_thread::get_id() ||
            !it->second.shown || !it->second.painted || !it->second.dc)
            return false;
        HDC dc = it->second.dc;
        HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        PatBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, PATINVERT);
        SelectObject(dc, old);
    }
    Present(*display, top, &part);
    return true;
}

user::DisplayImage user::DisplayImageOf(HWND window, bool client) {
    DisplayImage out;
    Display* display = ActiveDisplay();
    if (!display || !display->Alive())
        return out;
    RECT image{};
    RECT covered{};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w || !Visible(m, *w))
            return out;
        out.top = TopLevelOf(m, window);
        HWND__* t = out.top ? Find(m, out.top) : nullptr;
        if (!t)
            return DisplayImage{};
        image = ImageRect(m, *t);
        covered = client ? ClientScreenRect(m, *w) : ScreenRect(m, *w);
    }
    const LONG width = image.right - image.left;
    const LONG height = image.bottom - image.top;
    out.origin = POINT{covered.left - image.left, covered.top - image.top};
    out.part = RECT{std::max<LONG>(0, out.origin.x), std::max<LONG>(0, out.origin.y),
                    std::min<LONG>(width, covered.right - image.left),
                    std::min<LONG>(height, covered.bottom - image.top)};
    State& s = TheState();
    std::lock_guard guard(s.lock);
    auto it = s.natives.find(out.top);
    // An image not yet painted, or of another size than the window has now, is painted
    // whole before it shows anything drawn on it.
    if (it == s.natives.end() || it->second.thread != std::this_thread::get_id() ||
        !it->second.shown || !it->second.painted || !it->second.dc || it->second.width != width ||
        it->second.height != height || Empty(out.part))
        return DisplayImage{};
    Native& n = it->second;
    if (n.under.empty()) {
        std::lock_guard hold(gdi::Lock());
        const gdi::BitmapObject* b = ImageBitmap(n);
        if (!b)
            return DisplayImage{};
        n.under = b->pixels;
    }
    n.drawn = Union(n.drawn, out.part);
    out.dc = n.dc;
    return out;
}

void user::DisplayPresentImage(HWND top, const RECT& part) {
    Display* display = ActiveDisplay();
    if (!display || !display->Alive())
        return;
    {
        // Once what was drawn is taken away again, the image is the painting's alone.
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.natives.find(top);
        if (it == s.natives.end())
            return;
        Native& n = it->second;
        if (!n.under.empty()) {
            std::lock_guard hold(gdi::Lock());
            const gdi::BitmapObject* b = ImageBitmap(n);
            bool same = b && b->pixels.size() == n.under.size();
            for (LONG y = std::max<LONG>(0, n.drawn.top);
                 same && y < n.drawn.bottom && y < n.height; ++y) {
                const size_t row = static_cast<size_t>(y) * static_cast<size_t>(n.width);
                const size_t from = row + static_cast<size_t>(std::max<LONG>(0, n.drawn.left));
                const size_t to = row + static_cast<size_t>(std::min<LONG>(n.width, n.drawn.right));
                same = from >= to || std::equal(b->pixels.begin() + static_cast<ptrdiff_t>(from),
                                                b->pixels.begin() + static_cast<ptrdiff_t>(to),
                                                n.under.begin() + static_cast<ptrdiff_t>(from));
            }
            if (same || !b) {
                n.under.clear();
                n.drawn = RECT{0, 0, 0, 0};
            }
        }
    }
    Present(*display, top, &part);
}

void user::DisplayBarsDrawn(HWND window) {
    if (!ActiveDisplay())
        return;
    HWND top = nullptr;
    RECT bars{0, 0, 0, 0};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        top = w ? TopLevelOf(m, window) : nullptr;
        HWND__* t = top ? Find(m, top) : nullptr;
        if (!t)
            return;
        const RECT at = ScreenRect(m, *w);
        const RECT image = ImageRect(m, *t);
        for (int bar : {SB_HORZ, SB_VERT})
            bars = Union(bars, NonClientBarRect(*w, bar));
        if (Empty(bars))
            return;
        // The corner between two bars lies within their bounds.
        const LONG dx = at.left - image.left;
        const LONG dy = at.top - image.top;
        bars = RECT{bars.left + dx, bars.top + dy, bars.right + dx, bars.bottom + dy};
    }
    State& s = TheState();
    std::lock_guard guard(s.lock);
    auto it = s.natives.find(top);
    if (it != s.natives.end())
        it->second.bars = Union(it->second.bars, bars);
}

bool user::DisplayLost() {
    Display* display = ActiveDisplay();
    return display && !display->Alive();
}

const char* user::UnansweredReason() {
    return DisplayLost() ? "the display was lost" : "no display and no scripted input";
}

void user::DisplayWindowDestroyed(HWND window) {
    if (!ActiveDisplay())
        return;
    State& s = TheState();
    std::lock_guard guard(s.lock);
    auto it = s.natives.find(window);
    if (it == s.natives.end())
        return;
    if (s.grabbed == window) {
        s.display->ReleasePointer();
        s.grabbed = nullptr;
    }
    if (s.focused == window)
        s.focused = nullptr;
    if (s.attention == window)
        s.attention = nullptr;
    s.display->Destroy(it->second.id);
    DropImage(it->second);
    s.natives.erase(it);
}

bool user::DisplayTakesLoops() {
    return ActiveDisplay() && GetLoopScriptLength() == 0;
}

LoopStep user::DisplayDialogStep(MSG* msg) {
    Display* display = ActiveDisplay();
    for (;;) {
        // Whatever is posted while the queue is looked at ends the wait at once.
        const unsigned long long mark = QueueMark();
        MSG taken{};
        if (PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE)) {
            if (taken.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(taken.wParam));
                return LoopStep::Cancelled;
            }
            if (msg)
                *msg = taken;
            return LoopStep::Message;
        }
        if (!display || !display->Alive())
            return LoopStep::Cancelled;
        WaitForQueue(mark);
    }
}

std::optional<LOCAL_LOOP_INPUT> user::DisplayLoopItem(const LOCAL_LOOP_REQUEST& request) {
    Display* display = ActiveDisplay();
    if (!display)
        return std::nullopt;
    HWND loopTop = nullptr;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        loopTop = request.window ? TopLevelOf(m, request.window) : nullptr;
    }
    for (;;) {
        const unsigned long long mark = QueueMark();
        if (!display->Alive())
            return std::nullopt;
        Sync(*display);
        PaintWaiting();
        MSG msg{};
        if (!TakeDisplayEvent(&msg)) {
            WaitForQueue(mark);
            continue;
        }
        if (!IsWindow(msg.hwnd))
            continue;
        const DisplayEvent e = Decode(msg);
        switch (e.kind) {
            case DisplayEventKind::Close:
                if (msg.hwnd == loopTop)
                    return std::nullopt;
                Handle(*display, msg);
                break;
            case DisplayEventKind::ButtonDown:
            case DisplayEventKind::ButtonUp: {
                const bool down = e.kind == DisplayEventKind::ButtonDown;
                const POINT at = ScreenPoint(msg.hwnd, e);
                if (e.button == 4 || e.button == 5) {
                    if (!down)
                        break;
                    const int delta = e.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                    return LoopMouse(
                        WM_MOUSEWHEEL, at,
                        MAKEWPARAM(static_cast<WORD>(ButtonFlags()), static_cast<WORD>(delta)));
                }
                if (e.button < 1 || e.button > 3)
                    break;
                static const int keys[] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
                static const UINT bases[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
                SetKeyState(keys[e.button - 1], down ? static_cast<SHORT>(0x8000) : 0);
                return LoopMouse(bases[e.button - 1] + (down ? 0 : 1), at, ButtonFlags());
            }
            case DisplayEventKind::Motion:
                return LoopMouse(WM_MOUSEMOVE, ScreenPoint(msg.hwnd, e), ButtonFlags());
            case DisplayEventKind::FocusOut:
                // Another program took the keyboard: the menu or the drag ends, and the
                // program leaves its active state once the loop is over.
                if (!display->InputFocus()) {
                    PostInternal(msg.hwnd, msg.message, msg.wParam, msg.lParam);
                    return std::nullopt;
                }
                break;
            case DisplayEventKind::KeyDown:
            case DisplayEventKind::KeyUp:
                if (!e.key) {
                    if (e.character && e.kind == DisplayEventKind::KeyDown && e.character < 0x80)
                        return LoopChar(static_cast<unsigned>(e.character));
                    break;
                }
                NoteKey(e.key, e.kind == DisplayEventKind::KeyDown);
                return LoopKey(e.key, e.kind == DisplayEventKind::KeyDown);
            default:
                Handle(*display, msg);
                break;
        }
    }
}
