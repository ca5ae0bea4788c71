#pragma once

// What a host or a test sets, as opposed to what the system calls: the layer's own
// settings, handlers and test seams, gathered here so that the other headers of the layer
// hold only the calls the system makes. A host sets them before it starts work (the
// registry's folder, the drive map, the handlers that show message boxes and folder
// browsers); tests use the same calls to pin the clock and pose as another computer.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Keyboard.h"
#include "platform/Locale.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Types.h"
#include "platform/Window.h"
#include "platform/Winsock.h"

// ---- Registry (Registry.h)

// The folder of the hive files; null or empty goes back to RAVLIN_REGISTRY_DIR or the
// default. Handles opened before keep working on the hives of the folder they came from.
PLATFORM_API void SetRegistryFolder(LPCSTR folder);
// Marks a root's hive read-only, or writable again. ERROR_INVALID_HANDLE for a handle that
// is not a predefined root. Hives can also start read-only through the environment
// variable RAVLIN_REGISTRY_READONLY, a list of root names (HKEY_LOCAL_MACHINE ...)
// separated by commas, read when the layer first needs the registry.
PLATFORM_API LONG SetRegistryHiveReadOnly(HKEY root, BOOL readOnly);

// Replaces the handler RegConnectRegistryA calls for a named machine (null restores the
// default) and returns the one before. It is called without the registry's lock held and
// may call the registry itself.
using REGISTRY_CONNECT_HANDLER = LONG (*)(LPCSTR machineName, HKEY root, PHKEY result);
PLATFORM_API REGISTRY_CONNECT_HANDLER SetRegistryConnectHandler(REGISTRY_CONNECT_HANDLER handler);

// ---- Files (DriveMap.h, File.h)

// Maps a drive letter (either case) to a folder (an ANSI name, as every name the layer
// takes), or removes the mapping (null or empty). FALSE for a character that is not a
// letter.
PLATFORM_API BOOL SetDriveMapping(char drive, LPCSTR folder);

// Test seam for a full disk: no byte of a file at or past this offset can be stored, as on
// a full disk under files with holes. A write reaching past it writes what fits and fails
// with ERROR_DISK_FULL; SetEndOfFile or a file mapping that would lengthen a file past it
// fails with ERROR_DISK_FULL and leaves the file as it was. 0 (the default) lifts it.
PLATFORM_API void SetFileLengthLimit(ULONGLONG bytes);

// Files that CreateFileA makes anew on the calling thread are readable and writable by
// their owner alone (mode 0600) while this is set, for files that hold secrets; files that
// exist keep their mode. Returns the setting before, for the caller to put back.
PLATFORM_API BOOL SetOwnerOnlyFileCreation(BOOL ownerOnly);

// ---- Text (CodePage.h)

// Sets the process's ANSI code page; FALSE for a code page the layer cannot convert.
PLATFORM_API BOOL SetAnsiCodePage(UINT codePage);

// ---- Keyboard and locale (Keyboard.h, Locale.h)

// The installed layouts, in the order GetKeyboardLayoutList gives them, and the current one
// (which need not be among them). By default one layout, 0x04090409, current.
PLATFORM_API void SetKeyboardLayouts(const std::vector<HKL>& installed, HKL current);
// A key's state as GetKeyState reports it (0 forgets the key: up and not toggled).
PLATFORM_API void SetKeyState(int key, SHORT state);
// Every key up and not toggled.
PLATFORM_API void ClearKeyStates();
// The system's default locale (0x0409 by default).
PLATFORM_API void SetSystemDefaultLCID(LCID locale);

// ---- The clipboard (Clipboard.h)

// Puts the bytes under the format as a new block, as a host or another program would (in
// place of the block there; no terminating zero is added). Works whether or not the
// clipboard is open, and opens it for nobody.
PLATFORM_API void SetClipboardBytes(UINT format, const std::vector<BYTE>& bytes);
// The bytes of the block under the format, the whole block; nothing when the format is not
// there (empty when the block cannot be locked).
PLATFORM_API std::optional<std::vector<BYTE>> GetClipboardBytes(UINT format);
// Empties the clipboard and closes it, whoever held it open.
PLATFORM_API void ResetClipboard();

// ---- Fonts (Gdi.h)

// The font configuration file to use from the next font call on; null or empty goes back
// to RAVLIN_FONT_CONFIG or the system's configuration. Fonts created before keep their
// faces.
PLATFORM_API void SetFontConfigurationFile(LPCSTR path);
// The font catalogue's generation: it changes whenever the configuration is set, so that
// what was measured with fonts made before (which keep their faces) can be told from what
// fonts made now would give. Takes no lock.
PLATFORM_API unsigned GetFontCatalogueGeneration();

// ---- Drawing (Gdi.h)

// The screen: how contexts made compatible with it draw, and its size.
//  - Raster: into the selected bitmap's pixels, with real faces.
//  - Recording: nothing is drawn; every call that draws or changes the state is logged
//    with its arguments and the state it used, and fonts have fixed metrics: a font of
//    height h (or -h) is h high with ascent h - h/5 and no leading, and every code point
//    advances h/2 (at least 1) but marks and format characters, which advance 0.
// Until set, the environment variable RAVLIN_SCREEN gives it ("raster" or "recording",
// optionally followed by ":<width>x<height>"), else raster at 1920 x 1080. Contexts made
// before keep their back end.
enum class ScreenBackEnd { Raster, Recording };
struct SCREEN_SETTINGS {
    ScreenBackEnd backEnd = ScreenBackEnd::Raster;
    int width = 1920;
    int height = 1080;
};
PLATFORM_API void SetScreen(const SCREEN_SETTINGS& settings);
PLATFORM_API SCREEN_SETTINGS GetScreen();

// The log of a recording context, one line a call, oldest first (empty for a raster
// context or a bad handle); ClearDrawingLog empties it. A line is the call's name, its
// arguments as given (logical units) and the objects and colours it used, for example
//   SelectObject font("Arial",-20,400,0,0)       (face, height, weight, italic, underline)
//   LineTo 3,4 from 1,2 pen(0,1,#000000)         (style, width, colour as #RRGGBB)
//   Rectangle 1,2,30,40 pen(0,1,#000000) brush(#FFFFFF)
//   ExtTextOutW 5,6 options=0x6 rect=0,0,100,20 "text" shown "text" font(...) color=#000000
//     bk=#FFFFFF OPAQUE                          (one line; texts in UTF-8)
// "shown" is the order text is shown in: without ETO_IGNORELANGUAGE each stretch of
// right-to-left letters, with the blanks between them, reversed (digits and other
// neutrals among them are not modelled). Calls that only ask (metrics, extents, colours)
// are not logged.
PLATFORM_API std::vector<std::string> GetDrawingLog(HDC dc);
PLATFORM_API void ClearDrawingLog(HDC dc);

// Receives every line that any recording context logs, as it is logged (also the lines of
// contexts that are gone before a test could ask them, such as those GetDC lends). It runs
// under the drawing lock and must not draw. An empty sink stops it; returns the one before.
using DrawingLogSink = std::function<void(const std::string& line)>;
PLATFORM_API DrawingLogSink SetDrawingLogSink(DrawingLogSink sink);

// Saves the bitmap's pixels as a PNG file. FALSE when the bitmap is not live or the
// file cannot be written.
PLATFORM_API BOOL SaveBitmapAsPng(HBITMAP bitmap, LPCSTR path);

// Test seam: the next CreateCompatibleDC, or the next CreateFontA, fails with the error
// given (as last error); each creation is armed on its own and fails once. 0 disarms.
enum class GdiCreation { CompatibleDC, Font };
PLATFORM_API void FailNextGdiCreation(GdiCreation creation, DWORD error);

// ---- Clock and time zone (Time.h)

// PinSystemTime freezes the clock at the given moment (null: the system's
// clock again). PinTimeZone makes GetTimeZoneInformation answer result with a copy of
// info (null: the system's zone again); result TIME_ZONE_ID_INVALID makes it fail with
// ERROR_INVALID_FUNCTION.
PLATFORM_API void PinSystemTime(const FILETIME* now);
PLATFORM_API void PinTimeZone(const TIME_ZONE_INFORMATION* info, DWORD result);

// ---- The window model (Window.h, MessageQueue.h)

// Makes the user interface's clock virtual, standing at start, or real again (false).
// Running timers keep their whole period on the new clock.
PLATFORM_API void SetVirtualClock(bool virtualClock, DWORD start = 0);
// Moves the virtual clock on and posts WM_TIMER for each timer that fell due; nothing on
// the real clock. Sleep on the virtual clock does the same at once.
PLATFORM_API void AdvanceClock(DWORD milliseconds);

// The most messages a thread's queue holds; posts beyond fail (0: the default, 10,000).
PLATFORM_API void SetPostQueueLimit(size_t limit);
// Test seam: the next count posts fail with ERROR_NOT_ENOUGH_QUOTA (0 disarms).
PLATFORM_API void FailNextPosts(int count);

// TRUE when the process shows its windows on a display: DISPLAY names a server that
// answers, RAVLIN_DISPLAY is not "none" and the display module loaded. Decided once, at
// the first use of the window model or of this call.
PLATFORM_API BOOL DisplayLoaded();

// Input as a display delivers it, in screen coordinates: the pointer moves there, and the
// window under it (or the one holding the capture) gets the message in its queue. A press
// activates the window's top-level window and gives the window the focus; two presses
// within GetDoubleClickTime and 2 pixels of each other make a double click for windows of
// a class with CS_DBLCLKS. The wheel goes to the focus window. Buttons and keys are kept
// in the key-state table (GetKeyState); a key goes to the focus window, or to the active
// window as a system key when nothing has the focus.
enum class MouseButton { Left, Right, Middle };
PLATFORM_API void InjectMouseMove(POINT screen);
PLATFORM_API void InjectMouseButton(MouseButton button, bool down, POINT screen);
PLATFORM_API void InjectMouseWheel(int delta, POINT screen);
PLATFORM_API void InjectKey(int virtualKey, bool down);
// The window manager asks a top-level window to close (its close button): the window is
// posted WM_CLOSE, unless it is disabled (a modal window runs over it), when nothing happens,
// as a disabled window's close button does nothing.
PLATFORM_API void InjectCloseRequest(HWND window);

// Paints the window and its visible children into the context, as on a screen: the
// window's frame at the context's origin, each window's client area at its place (the
// contexts its painting asks for draw into dc, origin moved to the client area). FALSE
// for a dead window or no context.
PLATFORM_API BOOL RenderWindow(HWND window, HDC dc);

// The calling thread's caret: its window (null: none), its rectangle in that window's
// client coordinates and whether it shows.
struct CARET_STATE {
    HWND owner = nullptr;
    RECT rect{0, 0, 0, 0};
    bool shown = false;
};
PLATFORM_API CARET_STATE GetCaretState();

// Where the parts of a scroll bar (ScrollBar.h: a window's SB_HORZ or SB_VERT, or a
// control's SB_CTL) lie on the screen, for tests that press them: the thumb is empty when
// the bar has none (nothing to scroll, disabled, or too short).
struct SCROLLBAR_PARTS {
    BOOL shown;
    BOOL enabled;
    RECT bar;
    RECT lineUp;
    RECT thumb;
    RECT lineDown;
};
PLATFORM_API BOOL GetScrollBarParts(HWND window, int bar, SCROLLBAR_PARTS* parts);

// Receives what OutputDebugStringA is given; an empty sink writes to standard error.
// Returns the sink before.
using DebugOutputSink = std::function<void(const std::string& text)>;
PLATFORM_API DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// ---- Local loops (the rectangle tracker, menus, modal dialogs, drags)
//
// A loop that waits for the user inside a call (a tracker dragging a rectangle, a popup
// menu, a modal dialog, a drag) takes its input one item at a time from the local-loop
// source. The default source is a script: tests queue the items, and a loop that finds the
// script empty ends as cancelled, so nothing ever waits for a user who is not there. A
// display replaces the source with one that waits for its real events.
//
// An item is one of:
//  - a window message, as a display would deliver it: mouse moves and buttons with the
//    point in screen coordinates (the pointer moves there), keys (WM_KEYDOWN/WM_KEYUP, the
//    virtual key in wParam) and characters (WM_CHAR). The loop gets it addressed as the
//    display would: mouse messages to the window holding the capture, else to the window
//    under the point, else to the loop's window, with lParam the point in that window's
//    client coordinates (the wheel's stays in screen coordinates); keys and characters to
//    the focus window, else the loop's window. The key-state table is left alone: a test
//    holds Shift or Ctrl with SetKeyState;
//  - an answer: a plain value that ends the loop at once with what the loop makes of it:
//    a popup menu's chosen command (0: none), a modal dialog's result, for the tracker
//    nonzero to keep the rectangle where it stands and 0 to cancel.
//
// How a loop uses the items (for the loops built on this):
//  - a loop calls the layer's internal NextLoopInput (user/LocalLoop.h) with its request
//    and handles the message it gets, or ends with the answer, or ends as cancelled when
//    there is none. The script holds only what the user does: a loop that runs windows'
//    messages (a modal dialog) takes what waits in the thread's queue (PeekMessageA) before
//    it asks for the next item;
//  - the source is called without any lock of the layer held, on the loop's thread; the
//    script is one queue for the process, guarded by its own lock, so a test may queue
//    from any thread.
enum class LocalLoopKind { Tracker, Menu, Dialog, Drag };
struct LOCAL_LOOP_REQUEST {
    LocalLoopKind kind;
    HWND window; // the window the loop works for (the tracker's, the menu's owner, the dialog)
    // A popup menu's: the point it shows at (screen coordinates), the TPM_ flags and the
    // rectangle it must leave uncovered (empty for none); any menu's: the menu open deepest
    // (a pop-up, a sub-menu, or the bar tracked), whose items and states a source answering
    // for the person reads.
    POINT point{0, 0};
    UINT flags = 0;
    RECT exclude{0, 0, 0, 0};
    HMENU menu = nullptr;
};

struct LOCAL_LOOP_INPUT {
    bool isAnswer = false;
    UINT message = 0;   // a message item: WM_MOUSEMOVE, WM_LBUTTONDOWN ..., WM_KEYDOWN, WM_CHAR
    WPARAM wParam = 0;  // the message's wParam: MK_ flags, the virtual key, the character
    POINT point{0, 0};  // a mouse message's point, in screen coordinates
    INT_PTR answer = 0; // an answer item's value
};

// Items built the way tests write them.
inline LOCAL_LOOP_INPUT LoopMouse(UINT message, POINT screen, WPARAM keys = 0) {
    return LOCAL_LOOP_INPUT{false, message, keys, screen, 0};
}
inline LOCAL_LOOP_INPUT LoopKey(int virtualKey, bool down = true) {
    return LOCAL_LOOP_INPUT{false, down ? UINT(WM_KEYDOWN) : UINT(WM_KEYUP),
                            static_cast<WPARAM>(virtualKey), POINT{0, 0}, 0};
}
inline LOCAL_LOOP_INPUT LoopChar(unsigned character) {
    return LOCAL_LOOP_INPUT{false, WM_CHAR, static_cast<WPARAM>(character), POINT{0, 0}, 0};
}
inline LOCAL_LOOP_INPUT LoopAnswer(INT_PTR answer) {
    return LOCAL_LOOP_INPUT{true, 0, 0, POINT{0, 0}, answer};
}

// Appends items to the script, in order.
PLATFORM_API void QueueLoopInput(const std::vector<LOCAL_LOOP_INPUT>& items);
// Empties the script.
PLATFORM_API void ClearLoopScript();
// How many items the script still holds.
PLATFORM_API size_t GetLoopScriptLength();

// The source of the loops' input: the next item for the loop asking, or nothing when the
// input has ended (the loop ends as cancelled). Installing an empty source gives the script
// back; returns the source before.
using LocalLoopSource =
    std::function<std::optional<LOCAL_LOOP_INPUT>(const LOCAL_LOOP_REQUEST& request)>;
PLATFORM_API LocalLoopSource SetLocalLoopSource(LocalLoopSource source);

// ---- Message boxes and the shell (MessageBox.h, Shell.h)

// What a box shows. owner is the window the box belongs to, or null for the
// application's own box.
struct MESSAGEBOX_REQUEST {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    UINT helpId;
};

using MessageBoxHandler = std::function<int(const MESSAGEBOX_REQUEST&)>;

// Installs the handler (an empty one restores the default) and returns the previous one.
PLATFORM_API MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The application's title, used as the caption of boxes without one.
PLATFORM_API void AfxSetAppName(const char* name);

// What the folder browser shows: root is the path of the item the tree starts at (empty
// for the whole desktop).
struct FOLDERBROWSE_REQUEST {
    HWND owner;
    std::string title;
    UINT flags;
    std::string root;
};

// Answers with the chosen item's path (empty for an item without a file-system path), or
// nothing when the user cancels. With no handler the request is written to standard
// error and cancelled, as nobody is there to choose.
using FolderBrowseHandler =
    std::function<std::optional<std::string>(const FOLDERBROWSE_REQUEST& request)>;
PLATFORM_API FolderBrowseHandler SetFolderBrowseHandler(FolderBrowseHandler handler);

// What an open-file or save-file dialog (FileDialog.h) shows: filters are the filter's
// pairs of description and patterns in order ("Bitmap Files (*.bmp)", "*.bmp"); fileName
// the initial name, flags the OFN_ flags.
struct FILEDIALOG_FILTER {
    std::string description;
    std::string patterns;
};
struct FILEDIALOG_REQUEST {
    HWND owner;
    bool open;
    std::string defaultExtension;
    std::string fileName;
    DWORD flags;
    std::vector<FILEDIALOG_FILTER> filters;
};

// Answers with the chosen path, or nothing when the user cancels; the dialog checks the
// answer as its flags ask and may ask again. An empty handler restores the default (the
// display's path dialog, or cancelled without one); returns the handler before.
using FileDialogHandler =
    std::function<std::optional<std::string>(const FILEDIALOG_REQUEST& request)>;
PLATFORM_API FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// The path of a special folder (a CSIDL value), or nothing when there is none. With no
// handler the layer's own places answer (DefaultSpecialFolder in Shell.h).
using SpecialFolderHandler = std::function<std::optional<std::string>(int csidl)>;
PLATFORM_API SpecialFolderHandler SetSpecialFolderHandler(SpecialFolderHandler handler);

// The desktop shell's notification area and appbars (Shell.h). A handler answers in
// place of the layer's stand-in shell (an empty one restores it); returns the one before.
struct SHELL_HANDLER {
    std::function<BOOL(DWORD message, NOTIFYICONDATAA* data)> notifyIcon;
    std::function<UINT_PTR(DWORD message, APPBARDATA* data)> appBarMessage;
};
PLATFORM_API SHELL_HANDLER SetShellHandler(SHELL_HANDLER handler);

// What the stand-in shell holds: the icons in the order added, and the registered bars.
struct SHELL_NOTIFY_ICON {
    HWND window;
    UINT_PTR id;
    UINT flags; // every NIF_ flag an add or change has given
    UINT callbackMessage;
    HICON icon;
    std::string tip;
};
PLATFORM_API std::vector<SHELL_NOTIFY_ICON> GetShellNotifyIcons();
struct SHELL_APPBAR {
    HWND window;
    UINT callbackMessage;
    UINT edge;     // of the last ABM_SETPOS
    RECT reserved; // empty while it reserves nothing
};
PLATFORM_API std::vector<SHELL_APPBAR> GetShellAppBars();
// Every call the stand-in shell took, oldest first, one line each, as the record arrived:
//   "NIM_ADD id=<hex> flags=7 message=<hex> tip=<text>"
//   "ABM_SETPOS edge=3 rect=0,700,1024,768 lParam=0"
// (NIM_ lines name the id and, by flags, the message and tip; ABM_ lines always carry edge,
// rectangle and lParam). ResetShell forgets the icons, bars, log and taskbar state.
PLATFORM_API std::vector<std::string> GetShellLog();
PLATFORM_API void ResetShell();
// The taskbar's state bits (ABS_AUTOHIDE, ABS_ALWAYSONTOP; 0 at first); a change posts
// ABN_STATECHANGE to every bar.
PLATFORM_API void SetTaskbarState(UINT state);
// A full-screen program opens (TRUE) or closes: ABN_FULLSCREENAPP to every bar.
PLATFORM_API void SetShellFullScreenApp(BOOL open);
// The user clicks an icon: its callback message is posted to its window (wParam the id,
// lParam the mouse message). FALSE when there is no such icon or it has no NIF_MESSAGE.
PLATFORM_API BOOL ClickNotifyIcon(HWND window, UINT_PTR id, UINT mouseMessage);

// ---- The computer, the session and the user (SystemInfo.h)

// The facts behind every call of SystemInfo.h.
struct SYSTEM_FACTS {
    WORD processorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    DWORD processorCount = 1;
    DWORD pageSize = 4096;

    // The version queries: a failing query gives ERROR_INVALID_PARAMETER, as a system
    // that did not know the record did.
    bool plainVersionQueryFails = false;
    bool extendedVersionQueryFails = false;
    DWORD majorVersion = 5;
    DWORD minorVersion = 1;
    DWORD buildNumber = 2600;
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    std::string servicePack; // at most 127 characters are reported
    WORD suiteMask = 0;

    // An empty folder or name makes its query fail.
    std::string windowsFolder;
    std::string systemFolder;
    std::string tempPath;
    std::string userName;
    std::string computerName;

    bool hasWorkArea = false;
    RECT workArea = {0, 0, 0, 0};
};

// The facts of this computer (read afresh each time), or the replacement when one is set.
PLATFORM_API SYSTEM_FACTS GetSystemFacts();
// Replaces the facts (null goes back to this computer's own).
PLATFORM_API void SetSystemFacts(const SYSTEM_FACTS* facts);

// Replaces what the look-up finds (tests pose as a terminal server, or as a system without
// the query); returns the one before. Passing ProcessIdToSessionId restores the default.
PLATFORM_API PROCESS_SESSION_QUERY SetSessionQuery(PROCESS_SESSION_QUERY query);

// Replaces the check (null restores the default) and returns the one before.
using ADMINISTRATORS_CHECK = BOOL (*)();
PLATFORM_API ADMINISTRATORS_CHECK SetAdministratorsCheck(ADMINISTRATORS_CHECK check);

// What SPI_GETDRAGFULLWINDOWS answers (TRUE at first).
PLATFORM_API void SetDragFullWindows(BOOL full);

// ---- Sockets (Winsock.h)

// Whether LoadLibraryA("WS2_32.DLL") finds the module (default true); without it the
// load fails with ERROR_MOD_NOT_FOUND.
PLATFORM_API void SetWinsockModuleAvailable(bool available);
// Leaves one entry point out of the module's table (null: none), so GetProcAddress of
// that name fails with ERROR_PROC_NOT_FOUND.
PLATFORM_API void SetWinsockEntryMissing(const char* name);
// WSAStartup returns this code instead of starting (0: it starts).
PLATFORM_API void SetWinsockStartupResult(int code);
// How often WSAStartup and WSALookupServiceBeginA have been called in this process.
PLATFORM_API int GetWinsockStartupCount();
PLATFORM_API int GetWinsockLookupCount();

// A name-space provider answers lookups in place of the built-in one (which serves the
// host-name service class over IPv4). It receives the query and fills the records, one
// per result; it returns 0 or a WSA code, which the lookup's start reports.
struct WinsockServiceRecord {
    struct Address {
        int socketType;
        int protocol;
        std::vector<BYTE> remote; // the socket address, as the lookup returns it
    };
    std::string name;
    std::vector<Address> addresses;
};
using WinsockNameSpaceProvider =
    std::function<int(const WSAQUERYSETA& query, std::vector<WinsockServiceRecord>& records)>;
// An empty provider gives the built-in one back.
PLATFORM_API void SetWinsockNameSpaceProvider(WinsockNameSpaceProvider provider);

// Decides which connects may go ahead (address and port in host order); a refused one
// fails with WSAECONNREFUSED. Empty: every connect goes ahead.
using WinsockConnectFilter = std::function<bool(DWORD address, WORD port)>;
PLATFORM_API void SetWinsockConnectFilter(WinsockConnectFilter filter);

// ---- Modules (Module.h)

// Installs a module that LoadLibraryA finds by its name (without regard to case) in place
// of a file, with its entry points by name (GetProcAddress of any other fails with
// ERROR_PROC_NOT_FOUND); installing a name again replaces the entries. Until removed, each
// load is counted until FreeLibrary gives it back; a removed module no longer loads
// (ERROR_MOD_NOT_FOUND) and its entries are gone.
PLATFORM_API void InstallBuiltinModule(LPCSTR name, std::map<std::string, FARPROC> entries);
PLATFORM_API void RemoveBuiltinModule(LPCSTR name);
// The loads of an installed module not yet freed.
PLATFORM_API int GetBuiltinModuleLoadCount(LPCSTR name);

// ---- COM classes (Com.h)

// Makes a new object of a class and answers interface iid of it into *object (one
// reference for the caller), or fails with E_NOINTERFACE or a code of its own.
using ComClassFactory = std::function<HRESULT(REFIID iid, void** object)>;
// Registers a class under its id for CoCreateInstance, in place of one registered before;
// an empty factory removes the class again.
PLATFORM_API void RegisterComClass(REFCLSID clsid, ComClassFactory factory);

// ---- Security, console and services (Security.h, Console.h, Service.h)

// A token holding the given groups, for tests of membership checks; closed with
// CloseHandle.
struct TOKEN_GROUP_FACT {
    SID_IDENTIFIER_AUTHORITY authority;
    std::vector<DWORD> subAuthorities; // 1 to 8
    DWORD attributes;
};
PLATFORM_API HANDLE CreateTokenWithGroups(const std::vector<TOKEN_GROUP_FACT>& groups);

// What the console calls change, reported whether or not standard output is a terminal:
// a title (title true, text) or a text attribute.
struct CONSOLE_CHANGE {
    bool title;
    std::string text;
    WORD attribute;
};
using ConsoleRecorder = std::function<void(const CONSOLE_CHANGE& change)>;
// An empty recorder stops the recording; returns the one before.
PLATFORM_API ConsoleRecorder SetConsoleRecorder(ConsoleRecorder recorder);

// The file that event-log entries are appended to, one line each ("<source>\t<type>\t<event
// id>\t<text>", line breaks in the text written as "\n"); null or empty goes back to the
// setting RAVLIN_EVENT_LOG_FILE, and without it to the system log.
PLATFORM_API void SetEventLogFile(LPCSTR path);

// ---- Serial ports and SCSI (Comm.h)

// The COM map: port numbers to device paths. Null goes back to the setting
// RAVLIN_COM_PORTS ("1=/dev/ttyS0,5=/dev/ttyUSB0") or, without it, the serial devices
// present.
PLATFORM_API void SetComPortMap(const std::map<int, std::string>* map);
PLATFORM_API std::map<int, std::string> GetComPortMap();

// One termios or ioctl call of the serial layer, as the seam sees it: argument points at
// the struct termios (GetAttributes, SetAttributes) or at the ioctl's argument.
struct SERIAL_CALL {
    enum Kind { GetAttributes, SetAttributes, Flush, Flow, Ioctl };
    Kind kind;
    int fd;
    int action;            // tcsetattr's optional actions, tcflush's queue, tcflow's action
    unsigned long request; // the ioctl's request
    void* argument;
};
// Every such call goes through the seam, which answers as the system call would (-1 with
// errno set on failure). An empty seam (the default) makes the calls themselves; a seam
// may pass a call on with PerformSerialCall. Returns the seam before.
using SerialCallSeam = std::function<int(const SERIAL_CALL& call)>;
PLATFORM_API SerialCallSeam SetSerialCallSeam(SerialCallSeam seam);
PLATFORM_API int PerformSerialCall(const SERIAL_CALL& call);

// The simulated SCSI bus (Scsi.h, Aspi.h). A unit answers INQUIRY with its inquiry bytes,
// READ with its data (zeros past the end) and keeps what WRITE sends; every command is
// answered with the unit's status, and with its sense bytes when that is not GOOD.
struct SCSI_SIM_UNIT {
    int bus = 0;
    int target = 0;
    int lun = 0;
    std::vector<BYTE> inquiry; // as the unit gives them
    bool claimed = false;
    std::vector<BYTE> data;
    BYTE status = 0;
    std::vector<BYTE> sense;
    std::string path; // a device path that CreateFileA opens as this unit (empty: none)
};
struct SCSI_SIM_ADAPTER {
    int buses = 1;
    int targets = 8; // as the ASPI host adapter inquiry reports it
    DWORD maximumTransferLength = 0x10000;
    DWORD maximumPhysicalPages = 17;
    DWORD alignmentMask = 0;
    bool capabilitiesFail = false;
    // Answers the inquiry-data request with these bytes as they stand (empty: built from
    // the units), as a faulty driver might.
    std::vector<BYTE> rawInquiryData;
    std::vector<SCSI_SIM_UNIT> units;
};
struct SCSI_SIM_BUS {
    std::vector<SCSI_SIM_ADAPTER> adapters;
};
// Puts the simulated bus in place of the devices (null goes back to the devices).
PLATFORM_API void SetSimulatedScsiBus(const SCSI_SIM_BUS* bus);
// The data of a simulated unit, with what writes have left there.
PLATFORM_API std::vector<BYTE> GetSimulatedScsiData(int adapter, int bus, int target, int lun);

// Every command sent to a unit at an address (through an adapter, or a simulated unit's
// path), simulated or real, as the recorder sees it.
struct SCSI_COMMAND {
    int adapter, bus, target, lun;
    std::vector<BYTE> cdb;
    BYTE direction;         // SCSI_IOCTL_DATA_IN, _OUT or _UNSPECIFIED
    DWORD length;           // the data length
    DWORD timeout;          // seconds
    std::vector<BYTE> sent; // the data of a write
};
using ScsiCommandRecorder = std::function<void(const SCSI_COMMAND& command)>;
// An empty recorder stops the recording; returns the one before.
PLATFORM_API ScsiCommandRecorder SetScsiCommandRecorder(ScsiCommandRecorder recorder);

// Every ioctl the SCSI layer makes on a device (SG_IO with the kernel's sg_io_hdr as
// argument) passes the seam, which answers as the system call would (-1 with errno set).
// An empty seam (the default) makes the calls themselves. Returns the seam before.
using ScsiIoctlSeam = std::function<int(int fd, unsigned long request, void* argument)>;
PLATFORM_API ScsiIoctlSeam SetScsiIoctlSeam(ScsiIoctlSeam seam);

// ---- System colours and metrics (SystemMetrics.h)

// Changes a system colour and sends WM_SYSCOLORCHANGE to every top-level window; FALSE for
// an index out of range.
PLATFORM_API BOOL SetSystemColour(int index, COLORREF colour);
// Changes a system metric (no message); FALSE for an index out of range.
PLATFORM_API BOOL SetSystemMetric(int index, int value);
// Every colour and metric back to the layer's defaults; the top-level windows hear of it
// when a colour changed.
PLATFORM_API void ResetSystemColoursAndMetrics();

// ---- Drag and drop (DragDrop.h)

// A drag inside the process, as a test or a host drives it: each Move finds the drop
// target under the screen point (the nearest registered window along the parents), tells
// the one it left DragLeave and the new one DragEnter, or the same one DragOver, and
// answers the target's effect within the allowed ones (bits 16 and up pass as the target
// gave them; no target: none). Drop moves there, then drops when the effect there is not
// none (the target's answer within the allowed ones) and otherwise leaves; Cancel (and
// the destructor) leaves.
class PLATFORM_API CDragSession {
public:
    explicit CDragSession(DWORD allowed);
    ~CDragSession();
    CDragSession(const CDragSession&) = delete;
    CDragSession& operator=(const CDragSession&) = delete;

    DWORD Move(POINT screen, DWORD keyState = 0);
    DWORD Drop(POINT screen, DWORD keyState = 0);
    void Cancel();

private:
    struct Impl;
    DWORD m_allowed;
    Impl* m_impl;
};

// ---- Image-list dragging (ImageList.h)

// Where the drag image stands: its list's image index (-1: no drag), the locked window,
// the position, whether it shows, and the cursor image's index (-1: none).
struct IMAGELIST_DRAG_STATE {
    int image = -1;
    HWND lock = nullptr;
    POINT position{0, 0};
    bool shown = false;
    int cursorImage = -1;
};
PLATFORM_API IMAGELIST_DRAG_STATE GetImageListDragState();
