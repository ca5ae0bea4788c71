#pragma once

// The window table and the state shared by the model's parts (windows, input, painting,
// queues and timers). One lock guards it; it is never held while a window's procedure
// runs, since a procedure may create, destroy or message windows.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Window.h"

namespace user {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// One scroll bar's values (ScrollBar.cpp keeps the rules): a window's own horizontal and
// vertical bars and a scroll-bar control's.
struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool disabled = false; // shown disabled, as SIF_DISABLENOSCROLL asks
    bool set = false;      // given values at least once
    int held = 0;          // the part a pressed button holds (ScrollBar.cpp), 0 for none
    int grab = 0;          // while the thumb is dragged: the pointer's distance from its start
    POINT sizeFrom{0, 0};  // while a size box is dragged: where the pointer started
    SIZE sizeStart{0, 0};  // and the size the window had then
};

} // namespace user

struct HWND__ {
    const user::WindowClass* windowClass = nullptr; // classes live as long as the process
    WNDPROC procedure = nullptr;
    CWnd* object = nullptr;
    HWND parent = nullptr;      // a child's parent
    HWND owner = nullptr;       // a top-level window's owner
    std::vector<HWND> children; // Z order, top first
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{0, 0, 0, 0}; // in the parent's client coordinates, the screen's at the top
    UINT id = 0;
    LONG_PTR userData = 0;
    std::thread::id thread;
    bool destroying = false;
    // Painting: the bounds of what is to be painted, in client coordinates.
    bool invalid = false;
    bool erase = false;
    RECT update{0, 0, 0, 0};
    // Scroll bars, by SB_HORZ, SB_VERT and SB_CTL.
    user::ScrollBarState bars[3];
    // A top-level window's menu bar takes a row of its frame (MenuBar.cpp).
    bool menuBar = false;
    // A top-level window's: the window in it that had the focus last, which has it back when
    // the window is active again.
    HWND lastFocus = nullptr;
};

// The procedure of windows that have an object (Wnd.cpp): the message goes to its
// WindowProc.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace user {

// What AfxWndProc does once it has found the window's object: a sender that has already
// looked the window up calls it directly rather than have the window looked up again.
LRESULT CallObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CWnd* object);

struct Model {
    std::mutex lock;
    std::unordered_set<HWND> windows;
    std::vector<HWND> topLevel; // Z order, top first (the topmost ones ahead)
    std::unordered_map<std::string, WindowClass*> classes; // by lower-case name
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    POINT cursor{0, 0};
    bool swapped = false;
    // The last press, for double clicks: window, button message, time and place.
    HWND lastPress = nullptr;
    UINT lastPressMessage = 0;
    DWORD lastPressTime = 0;
    POINT lastPressPoint{0, 0};
};

Model& Windows();

// Raised whenever a window's procedure or object changes or a window goes, so that a
// thread's remembered look-ups are taken afresh.
extern std::atomic<unsigned> g_generation;

// Makes a window; object (when given) gets its messages from the first on, through
// AfxWndProc, and classProcedure the procedure of the window's class.
HWND CreateWindowForObject(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID parameter, CWnd* object,
                           WNDPROC* classProcedure);
// Lets an object go from its window (or takes one on): its messages go to procedure.
void SetWindowObject(HWND window, CWnd* object, WNDPROC procedure);

// Under the lock: the live record, or null.
HWND__* Find(Model& m, HWND window);
// Under the lock: the frame widths of a window (left, top, right, bottom).
RECT FrameOf(const HWND__& w);
// Under the lock: the window's rectangle and client area in screen coordinates.
RECT ScreenRect(Model& m, const HWND__& w);
RECT ClientScreenRect(Model& m, const HWND__& w);
// Under the lock: visible and enabled along the parents.
bool Visible(Model& m, const HWND__& w);
bool Enabled(const HWND__& w);
// Under the lock: the top-level window above it (itself for a top-level window).
HWND TopLevelOf(Model& m, HWND window);
// The window in a top-level window that had the focus last, while it is still there, shown
// and enabled; else null (Input.cpp).
HWND LastFocusOf(HWND top);
// Whether the window takes input: it and every window above it are enabled.
bool TakesInput(HWND window);
// The window's procedure and object, looked up without the lock when the thread asked for
// the same window last (and nothing changed since).
bool Lookup(HWND window, WNDPROC* procedure, CWnd** object);

// The thread's last look-up.
struct LookupCache {
    HWND window = nullptr;
    unsigned generation = 0;
    WNDPROC procedure = nullptr;
    CWnd* object = nullptr;
    // The object when its messages go through AfxWndProc, else null: what a send checks.
    CWnd* dispatchedObject = nullptr;

    // Whether this is the window's look-up and nothing has changed since it was made.
    bool Answers(HWND w) const {
        return __builtin_expect(window == w, 1) &&
               __builtin_expect(generation == g_generation.load(std::memory_order_acquire), 1);
    }
};
// The layer is loaded with the program, never opened later: its thread data is reached
// directly rather than through a call to find the thread's block.
extern constinit thread_local LookupCache t_lookup __attribute__((tls_model("initial-exec")));

// The thread's last window, when it is still current and its messages go to its object
// through AfxWndProc; null otherwise. The cache starts with no object and a generation the
// model never has, so nothing is answered from it before a look-up.
inline CWnd* DispatchedObjectCached(HWND window) {
    const LookupCache& cache = t_lookup;
    return cache.Answers(window) ? cache.dispatchedObject : nullptr;
}

// A send to a window the thread's cache does not answer for.
LRESULT SendLookedUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Under the lock: every window of the subtree, parents before children.
void Subtree(Model& m, HWND root, std::vector<HWND>& out);

// The clock (Clock.cpp).
DWORD Now();
// Posts WM_TIMER for each timer due at the clock's time.
void PostDueTimers();
// Drops the timers of the windows.
void DropTimers(const std::vector<HWND>& windows);
// Lets go of the drop targets of the windows (DragDrop.cpp).
void DropTargetWindowsDestroyed(const std::vector<HWND>& windows);
// Taken WM_TIMER messages let their timer post again.
void TimerMessageTaken(HWND window, UINT_PTR id);
struct ThreadQueue;
// Milliseconds until the next of the queue's timers falls due (0 when one is due), or -1
// when none will by itself (there is none, or the clock is virtual: advancing it posts).
long NextTimerDelay(const ThreadQueue& queue);

// Queues (MessageQueue.cpp).
struct ThreadQueue;
std::shared_ptr<ThreadQueue> CurrentThreadQueue();
void PostToQueue(ThreadQueue& queue, const MSG& msg);
void MessageQueueWindowCreated(HWND window);
void MessageQueueWindowDestroyed(HWND window);
// Posts on behalf of the layer (input, characters): no failure seam, no limit; first puts
// the message ahead of those waiting.
void PostInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool first = false);
// Posts an input message (keys, buttons, the wheel) that carries the key state as of its
// input (InputMark): taking it from the queue moves the thread's key state up to there.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The key state (Keyboard.cpp). GetKeyState reports the keys as of the last input message
// the thread took; input changes the keys now at once, and the thread's view when the
// message it came with is taken (or when no input message is left waiting).
SHORT KeyStateNow(int key);
// A key pressed or released now; returns the mark of the change.
unsigned long long NoteInputKey(int key, SHORT state);
// Every key held now but those in held is let go of, without a message.
void LetGoOfKeys(const std::vector<int>& held);
// The mark of the latest change.
unsigned long long InputMark();
// An input message of that mark was taken: the changes up to it reach GetKeyState.
void InputTaken(unsigned long long mark);
// Waiting without polling: the count of what was ever posted to the calling thread's queue,
// and a wait until something more is posted (or the thread is woken) or one of its timers
// falls due, which is then posted.
unsigned long long QueueMark();
void WaitForQueue(unsigned long long mark);
// Wakes the thread of the window to look at its queue again (the window waits to be painted).
void WakeWindowThread(HWND window);

// Painting (Paint.cpp): the calling thread's window that waits for WM_PAINT, or null.
HWND WindowToPaint();

// Input (Input.cpp): what goes with destroyed windows.
void InputWindowsDestroyed(const std::vector<HWND>& windows);
// Modal holds (ModalHold.cpp): destroyed windows leave them.
void ModalHoldWindowsDestroyed(const std::vector<HWND>& windows);

// The caret (Caret.cpp): the thread's caret goes with its window.
void CaretWindowsDestroyed(const std::vector<HWND>& windows);
// The thread's caret as it shows now (shown, in its blink's lit phase) over the top-level
// window, in that window's client coordinates; false when it does not.
bool CaretOver(HWND top, RECT* rect);

// The framework (Wnd.cpp): a destroyed window's temporary object goes with it; at idle
// time all of the thread's go.
void ForgetTemporaryObject(HWND window);
void DeleteTemporaryObjects();

// Menus (Menu.cpp): a top-level window made with a menu keeps it (true); a destroyed
// window's menu is destroyed with it.
bool AttachWindowMenu(HWND window, HMENU menu);
void MenuWindowDestroyed(HWND window);

// The menu bar (MenuBar.cpp). Under the lock: the height of the window's bar (0 without).
int MenuBarHeight(const HWND__& w);
// The bar's place on the screen (empty without one).
RECT MenuBarScreenRect(HWND window);
// The item of the window's bar at a point of the screen, or -1.
int MenuBarItemAt(HWND window, POINT screen);
// Draws the window's bar in its frame (nothing without one).
void PaintMenuBar(HWND window);
// The bar's loop: the person picks from the bar with the mouse or keys, starting at the
// item (-1: none), its pop-up open when open is set. A choice reaches window as WM_COMMAND.
void TrackMenuBar(HWND window, int item, bool open);
// The thread's key handling of the bar (Alt, F10, Alt+letter) for DefWindowProc: true when
// the key was the bar's.
bool MenuBarKey(HWND window, UINT message, WPARAM wParam);

// Scroll bars (ScrollBar.cpp). Under the lock: the rectangle of a window's own bar (SB_HORZ,
// SB_VERT) in its window coordinates, empty when it has none.
RECT NonClientBarRect(const HWND__& w, int bar);
// Under the lock: the window's bar at a point of the screen (SB_HORZ, SB_VERT), or -1.
int NonClientBarAt(Model& m, const HWND__& w, POINT screen);
// The bar of the window that a press holds (SB_HORZ, SB_VERT), or -1.
int HeldNonClientBar(HWND window);
// Draws the window's own bars (nothing without one).
void DrawNonClientBars(HWND window);

// Debug output of the layer's own notices.
void Notice(const std::string& text);

} // namespace user
