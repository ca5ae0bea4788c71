/*
 * Answers message box calls in one of three ways: through the handler a host installed, through
 * the active display, or, with neither, by printing the request to stderr and returning a fixed
 * answer. AfxMessageBox first fills in the owner and the application name, then either calls the
 * handler itself or hands over to MessageBoxA. The handler and the name are process-wide state
 * behind one lock, which is released before a handler runs.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/HostSettings.h"
#include "platform/CString.h"
#include "user/Display.h"
#include "user/LocalLoop.h"
#include "user/MessageBoxInternal.h"
#include "user/WindowModel.h"

namespace {

struct BoxState {
    std::mutex lock;
    MessageBoxHandler handler;
    std::string appName;
};

BoxState& State() {
    static BoxState* state = new BoxState;
    return *state;
}

const char* ButtonsText(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return "OK/Cancel";
        case MB_ABORTRETRYIGNORE:
            return "Abort/Retry/Ignore";
        case MB_YESNOCANCEL:
            return "Yes/No/Cancel";
        case MB_YESNO:
            return "Yes/No";
        case MB_RETRYCANCEL:
            return "Retry/Cancel";
        default:
            return "OK";
    }
}

// Climbs from a child window to the first ancestor without WS_CHILD, since the whole top window
// has to be held and not just the control inside it. Null gives null.
HWND TopOf(HWND window) {
    while (window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    return window;
}

// The active window when the calling thread made it (another thread's window is not a box's
// of this thread), else null.
HWND ActiveWindowOfThisThread() {
    const HWND active = GetActiveWindow();
    user::Model& m = user::Windows();
    // The window record is read only under the model's lock; what leaves the function is the
    // handle, not the pointer.
    std::lock_guard guard(m.lock);
    const HWND__* w = active ? user::Find(m, active) : nullptr;
    return w && w->thread == std::this_thread::get_id() ? active : nullptr;
}

// A box's owner, and what it owns, take no input while the box runs, as under a modal
// dialog; the owner has its focus back after it.
class OwnerDisabled {
public:
    // The members are initialised in declaration order, so the focus is read before the owner is
    // held.
    explicit OwnerDisabled(HWND owner)
        : m_top(TopOf(owner)), m_focus(GetFocus()), m_disabled(HoldOwnerForModal(m_top, nullptr)) {}
    ~OwnerDisabled() {
        if (!m_disabled)
            return;
        ReleaseOwnerAfterModal(m_top);
        if (!IsWindow(m_top))
            return;
        // Focus goes back only if nothing else has it by now and the old focus window still exists
        // inside the owner; a handler may have destroyed either or moved the focus on purpose.
        if (!GetFocus() && IsWindow(m_focus) && (m_focus == m_top || IsChild(m_top, m_focus)))
            SetFocus(m_focus);
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND m_top;
    HWND m_focus;
    bool m_disabled = false;
};

// Returns a copy so that the box runs without the lock: a handler may then open another box or
// replace itself without blocking on it.
MessageBoxHandler Handler() {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    return s.handler;
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    MessageBoxHandler previous = std::move(s.handler);
    s.handler = std::move(handler);
    return previous;
}

// Picks the button by row (button set) and column (default button). MB_YESNO with MB_DEFBUTTON2
// gives row 4, column 0x100 >> 8 = 1, hence IDNO. Sets with fewer than three buttons repeat their
// last one, so every column holds a button of the set.
int DefaultMessageBoxResult(UINT type) {
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    UINT kind = type & MB_TYPEMASK;
    // An unknown button set counts as MB_OK, and a default beyond the third button as the first,
    // which keeps both indexes inside the table.
    if (kind > MB_RETRYCANCEL)
        kind = MB_OK;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (def > 2)
        def = 0;
    return buttons[kind][def];
}

int user::UnansweredMessageBoxResult(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MESSAGEBOX_REQUEST request{owner, text ? text : "", caption ? caption : "Error", type, 0};
    if (MessageBoxHandler handler = Handler()) {
        user::SetModalEndedUnanswered(false);
        OwnerDisabled disabled(owner);
        return handler(request);
    }
    if (user::ActiveDisplay())
        return user::DisplayMessageBox(request);
    // Nobody can answer: the box answers as the least harmful of its buttons, marked as
    // unanswered the way a dialog is.
    user::SetModalEndedUnanswered(true);
    int answer = user::UnansweredMessageBoxResult(type);
    std::fprintf(stderr, "[%s] %s (%s) -> %d\n", request.caption.c_str(), request.text.c_str(),
                 ButtonsText(type), answer);
    return answer;
}

const char* AfxGetAppName() {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    // The process name is looked up only while no name is set, then kept for later calls. The line
    // read ends in a newline, which is stripped.
    if (s.appName.empty()) {
        // The program's own name, as the framework took the application title from it.
        char name[64] = {};
        if (FILE* f = std::fopen("/proc/self/comm", "r")) {
            if (std::fgets(name, sizeof name, f)) {
                std::string n(name);
                while (!n.empty() && (n.back() == '\n' || n.back() == '\r'))
                    n.pop_back();
                s.appName = n;
            }
            std::fclose(f);
        }
        if (s.appName.empty())
            s.appName = "Application";
    }
    return s.appName.c_str();
}

void AfxSetAppName(const char* name) {
    BoxState& s = State();
    std::lock_guard guard(s.lock);
    // Null or an empty name clears the stored one, so the next AfxGetAppName looks up the process
    // name again.
    s.appName = name ? name : "";
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
    // The box belongs to the window the person works in, which it holds until answered.
    const HWND owner = TopOf(ActiveWindowOfThisThread());
    MESSAGEBOX_REQUEST request{owner, text ? text : "", AfxGetAppName(), type, helpId};
    if (MessageBoxHandler handler = Handler()) {
        OwnerDisabled disabled(owner);
        return handler(request);
    }
    return MessageBoxA(owner, request.text.c_str(), request.caption.c_str(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(textId);
    // A help id of UINT(-1) means none was given, and the text's own id then serves as the help
    // id.
    return AfxMessageBox(text, type, helpId == UINT(-1) ? textId : helpId);
}
