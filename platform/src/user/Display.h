#pragma once

// The one boundary between the window model and a display. The model stays headless; when a
// display is present (Display.cpp chooses at run time) each top-level window gets a native
// window showing its client area, and what the person does there comes back as events that
// enter the model through the path of the synthetic input, on the thread owning the window.
//
// A display lives in a module of its own, loaded by path, so that the layer itself links
// nothing of it. The module exports one C function (kDisplayOpenSymbol, DisplayOpenFunction)
// that answers a display, or null when the server does not answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "user/LocalLoop.h"

namespace user {

// What the person did, as the display tells it: points in the window's client coordinates.
enum class DisplayEventKind : std::uint8_t {
    Expose,    // the window's pixels were lost: they are presented again
    Configure, // width, height: the client area's size; x, y its place when placed is set
    Close,     // the window manager asks the window to close
    FocusIn,
    ButtonDown, // button: 1 left, 2 middle, 3 right, 4 and 5 the wheel
    ButtonUp,
    Motion,
    KeyDown, // key: the virtual key (0 for none); scan: the scan code; character: what it types
    KeyUp,
    Lost, // the connection to the server is gone: sent to every window the display had
    // The keyboard went from the window to another top-level window, perhaps another
    // program's: a mode the mouse holds ends when it is not the program's.
    FocusOut,
};

struct DisplayEvent {
    DisplayEventKind kind = DisplayEventKind::Expose;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int button = 0;
    int key = 0;
    unsigned scan = 0;
    bool placed = false;
    // A key press's character (a Unicode code point) when the key has no virtual key of the
    // layer's, or completes a composition (dead keys); 0 for none.
    char32_t character = 0;
};

// The standard shapes a display offers for the system cursors.
enum class DisplayCursor {
    Arrow,
    IBeam,
    Wait,
    Cross,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No
};

// The model's side, called by the display's own thread: it only queues, never calls into a
// window.
class DisplayHost {
public:
    virtual void Deliver(HWND window, const DisplayEvent& event) = 0;

protected:
    ~DisplayHost() = default;
};

using NativeWindow = std::uint64_t; // 0: none

// What the window manager is told of a window: a window without a sizing border keeps its
// size (width, height: its client area's), a sizable one is not made smaller than its frame
// needs (minWidth, minHeight: the native window's least size), an owned window stays with
// its owner's native window, and a dialog is placed and decorated as one. A window the
// program placed keeps its place (placed: the native window's x, y); the application's
// name lets a desktop group and name the program's windows. The frame offers what the
// window's style has: a caption, a system menu (the close button), minimise and maximise
// buttons.
struct NativeHints {
    bool fixedSize = false;
    bool caption = false;
    bool systemMenu = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    NativeWindow owner = 0;
    bool dialog = false;
    // A tool window (a floating bar): the window manager gives it the keyboard only when
    // the program activates it, never on a click of its own.
    bool tool = false;
    // A window that runs over its disabled owner (a modal dialog or box): the window manager
    // passes the owner by on Alt+Tab and gives a click on it to this window.
    bool modal = false;
    bool placed = false;
    int x = 0;
    int y = 0;
    std::string application;
    bool operator==(const NativeHints&) const = default;
};

// The display's side, called on the thread that owns the window (creation, destruction and
// presenting of one window always on one thread).
class Display {
public:
    virtual ~Display() = default;
    // A native window for a top-level window at client (screen coordinates): the client
    // area with the menu bar above it, or for pop-ups (menus, windows without a caption),
    // which bypass the window manager, the whole window.
    virtual NativeWindow Create(HWND window, const RECT& client, bool popup) = 0;
    virtual void Destroy(NativeWindow native) = 0;
    virtual void Place(NativeWindow native, const RECT& client) = 0;
    virtual void Show(NativeWindow native, bool shown) = 0;
    virtual void SetTitle(NativeWindow native, const std::string& utf8) = 0;
    // Copies the part (window coordinates) of the pixels (0x00RRGGBB, rows of stride bytes)
    // onto the window.
    virtual void Present(NativeWindow native, const std::uint32_t* pixels, int width, int height,
                         int stride, const RECT& part) = 0;
    virtual void SetCursor(NativeWindow native, DisplayCursor cursor) = 0;
    // The pointer goes to the window alone (capture), or back to every window.
    virtual void GrabPointer(NativeWindow native) = 0;
    virtual void ReleasePointer() = 0;
    virtual void SetHints(NativeWindow native, const NativeHints& hints) = 0;
    // The size of the screen the windows are shown on.
    virtual void ScreenSize(int* width, int* height) = 0;
    // The program activated the window: it takes the keyboard's input (a window manager,
    // where one runs, is asked and decides).
    virtual void Activate(NativeWindow native) = 0;
    // The window, activated by the program while the person works in another program, asks
    // for the person's attention (demand), or no longer does.
    virtual void DemandAttention(NativeWindow native, bool demand) = 0;
    // Whether a window of another program has the keyboard's input now (not one of the
    // display's, nor nobody's: no window, the screen's root, a window manager's own).
    virtual bool KeyboardWithAnotherProgram() = 0;
    // The window that has the keyboard's input now, or 0 when none of the display's does.
    virtual NativeWindow InputFocus() = 0;
    // The virtual keys held down now, as the keyboard has them (a key's release that went to
    // another program shows here); nothing when the display cannot tell.
    virtual std::optional<std::vector<int>> HeldKeys() = 0;
    // False once the connection to the server is lost.
    virtual bool Alive() = 0;
    // The shared clipboard: text (UTF-8) this process offers to other programs, whether
    // its offer still stands (no other program took the clipboard since), and the text
    // another program offers (nothing when none does, or it does not answer in time).
    virtual void OfferClipboard(const std::string& utf8) = 0;
    virtual bool OwnsClipboard() = 0;
    virtual std::optional<std::string> ReadClipboard() = 0;
};

inline constexpr const char* kDisplayOpenSymbol = "RavlinOpenDisplay";
extern "C" {
typedef Display* (*DisplayOpenFunction)(DisplayHost* host);
}

// ---- The model's use of the display (Display.cpp)

// The display of the process, or null when it runs headless: chosen once, on first use.
Display* ActiveDisplay();
// The private message that carries a display event in the owning thread's queue.
inline constexpr UINT kDisplayEventMessage = 0x03F7;
// Called as a thread takes messages: the thread's windows brought to the display, and the
// display events waiting in its queue fed in as input.
void DisplayPump();
// Paints the top-level window of window into its native window when it has one (true), so
// the message need not be handed out.
bool DisplayPaint(HWND window);
// The caret's blink on the window's presented image: its rectangle (client coordinates of
// the top-level window) inverted and presented, without painting the windows again. False
// when the window has no presented image on this thread.
bool DisplayInvertCaret(HWND top, const RECT& caret);
// The presented image of window's top-level window, for drawing outside a painting: the
// context (null when the window has no presented image on this thread, or is hidden), the
// top-level window, the origin of the window's client area (whole: its frame) in the image
// and the part of the image the window covers.
struct DisplayImage {
    HDC dc = nullptr;
    HWND top = nullptr;
    POINT origin{0, 0};
    RECT part{0, 0, 0, 0};
};
DisplayImage DisplayImageOf(HWND window, bool client);
// Shows the part (image coordinates) of the top-level window's image as it is now.
void DisplayPresentImage(HWND top, const RECT& part);
// A destroyed top-level window's native window goes with it.
void DisplayWindowDestroyed(HWND window);
// A window's own scroll bars were drawn: their place is presented with the window's next
// painting, which comes at the next look at the queue even when nothing else waits.
void DisplayBarsDrawn(HWND window);
// True when a display was loaded and its connection has since been lost.
bool DisplayLost();
// Why a modal loop with no answer ended, for its line on standard error.
const char* UnansweredReason();
// Local loops: true when the display gives their input (a display, no installed source and
// no script).
bool DisplayTakesLoops();
// A modal dialog's next message, waiting for the person; Cancelled when the display is lost.
LoopStep DisplayDialogStep(MSG* msg);
// The next input of a tracker's, menu's or drag's loop; nothing when the display is lost or
// the loop's window is asked to close.
std::optional<LOCAL_LOOP_INPUT> DisplayLoopItem(const LOCAL_LOOP_REQUEST& request);

// The layer's own boxes and menus, shown when a display answers for them.
int DisplayMessageBox(const MESSAGEBOX_REQUEST& request);
// A box asking for a path: caption, a prompt above the field and the field's first text;
// the text typed on OK, nothing on Cancel.
std::optional<std::string> DisplayPathDialog(HWND owner, const std::string& caption,
                                             const std::string& prompt, const std::string& initial);
// A pop-up menu's loop (request.menu for request.window at request.point): the command chosen,
// 0 for none.
UINT DisplayPopupMenu(const LOCAL_LOOP_REQUEST& request);

// Under no lock: takes the first display event waiting in the calling thread's queue
// (MessageQueue.cpp).
bool TakeDisplayEvent(MSG* msg);
// Renders the window's tree into dc with the client area's origin at the context's, moved
// down by above pixels (a menu bar's, drawn there) (Paint.cpp).
void RenderClientArea(HWND window, HDC dc, int above = 0);
// The system cursor the handle stands for (its IDC_ number), or 0 for a module's cursor;
// and the cursor set last (SystemMetrics.cpp).
UINT SystemCursorId(HCURSOR cursor);
HCURSOR CurrentCursor();
// A key as a display delivers it, with its scan code (Input.cpp).
void InjectKeyWithScan(int key, bool down, unsigned scan);
// A character the display typed that no virtual key of the layer's gives: WM_CHAR (WM_SYSCHAR
// with Alt) to the focus, in the ANSI code page; one the code page lacks reaches no window,
// since the layer's windows are all ANSI (Input.cpp).
void InjectTypedCharacter(char32_t character);

} // namespace user
