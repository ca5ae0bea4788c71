// The progress bar, the trackbar and the up-down control: each window's state lives in a
// table of its class, made at WM_NCCREATE and dropped at WM_NCDESTROY.

#include "platform/RangeControls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

// Spelled out here as constants: UpDownProc sends the question to a buddy and reads the label bit
// of the answer, while BuddyProc adds the arrow bit to what the buddy itself answers.
constexpr UINT kGetDlgCode = 0x0087;    // WM_GETDLGCODE: which keys the control takes
constexpr LRESULT kWantArrows = 0x0001; // its answer: the arrow keys
constexpr LRESULT kStatic = 0x0100;     // its answer: a label, which takes no keys

// Maps a window to its control state. The lock covers only the map: Find hands out a plain pointer
// that is used after the lock is let go, and the fields behind it have no lock of their own. Each
// State sits in its own allocation, so adding other windows never moves it; the pointer holds
// until Drop, or a second Make, for that window.
template <class State> class StateTable {
public:
    State* Find(HWND window) {
        std::lock_guard guard(m_lock);
        auto it = m_states.find(window);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    // Puts a State with its default values in the table; one already stored under the same handle
    // is replaced and freed, so pointers to it end here.
    void Make(HWND window) {
        std::lock_guard guard(m_lock);
        m_states[window] = std::make_unique<State>();
    }
    void Drop(HWND window) {
        // Declared before the guard so that it is destroyed after it: the state is freed once the
        // lock has been released.
        std::unique_ptr<State> gone;
        std::lock_guard guard(m_lock);
        auto it = m_states.find(window);
        if (it != m_states.end()) {
            gone = std::move(it->second);
            m_states.erase(it);
        }
    }

private:
    std::mutex m_lock;
    std::unordered_map<HWND, std::unique_ptr<State>> m_states;
};

// Sorts the two ends first, because std::clamp needs its low bound not above its high one and a
// range here may run backwards, as the up-down's default of 100 to 0 does. The value comes as long
// long so that callers can add a step to a position near INT_MAX without overflow.
int Clamp(long long value, int a, int b) {
    return static_cast<int>(std::clamp<long long>(value, std::min(a, b), std::max(a, b)));
}

RECT ClientOf(HWND window) {
    RECT r{0, 0, 0, 0};
    GetClientRect(window, &r);
    return r;
}

// Marks the whole client area for painting, with no erase since the controls paint all of it. With
// now set, UpdateWindow has the painting done before this returns; otherwise it waits for a later
// WM_PAINT, and several changes can share one.
void Repaint(HWND window, bool now) {
    InvalidateRect(window, nullptr, FALSE);
    if (now)
        UpdateWindow(window);
}

// A sunken well of the window colour, as the progress bar's and the channel's.
void SunkenWell(HDC dc, const RECT& r, int colour) {
    // The order counts: the edges go over the fill, and the highlight comes after the shadow, so
    // the top right and bottom left corner pixels end up in the highlight colour.
    Fill(dc, r.left, r.top, r.right, r.bottom, colour);
    Fill(dc, r.left, r.top, r.right, r.top + 1, COLOR_BTNSHADOW);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_BTNSHADOW);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
}

// Tells the parent of a move as a scroll bar would: the request, the position for the
// thumb's requests, the control in lParam.
void TellParent(HWND control, bool vertical, UINT code, int pos) {
    // A window without a parent tells nobody. The position shares wParam with the code and keeps
    // only its low 16 bits: 70000 arrives as 4464. A parent with a larger range has to ask the
    // control for its position instead.
    HWND parent = GetParent(control);
    if (!parent)
        return;
    SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(control));
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

// ---- Progress bar

struct Progress {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

// Made on first use and never deleted, so a window message that comes while static objects are
// being destroyed at exit still finds a table.
StateTable<Progress>& Progresses() {
    static auto* table = new StateTable<Progress>;
    return *table;
}

// Each end keeps only its low 16 bits, so a range set with PBM_SETRANGE32 can come back cut;
// PBM_GETRANGE gives the full values.
LRESULT PackedRange(const Progress& p) {
    return MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
}

void DrawProgress(HWND window, HDC dc, const Progress& p) {
    RECT r = ClientOf(window);
    SunkenWell(dc, r, COLOR_BTNFACE);
    bool vertical = (StyleOf(window) & PBS_VERTICAL) != 0;
    long long span = static_cast<long long>(p.high) - p.low;
    // The well's edge takes one pixel on each side, hence the 2. A range that is empty or runs
    // backwards shows just the empty well, which also keeps the division below from a zero span.
    long long inner = vertical ? r.bottom - r.top - 2 : r.right - r.left - 2;
    if (span <= 0 || inner <= 0)
        return;
    // Multiplied in 64 bits before dividing, so that wide ranges neither overflow nor lose
    // precision. A bar 202 pixels wide has 200 inside; at 25 in a range of 0 to 100 it fills 200 *
    // 25 / 100 = 50. A vertical bar grows from the bottom.
    int filled = static_cast<int>(inner * (static_cast<long long>(p.pos) - p.low) / span);
    if (vertical)
        Fill(dc, r.left + 1, r.bottom - 1 - filled, r.right - 1, r.bottom - 1, COLOR_HIGHLIGHT);
    else
        Fill(dc, r.left + 1, r.top + 1, r.left + 1 + filled, r.bottom - 1, COLOR_HIGHLIGHT);
}

LRESULT ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state must exist before the lookup below, so that WM_NCCREATE and what follows find it.
    // A message that comes before it finds none and goes to the default procedure.
    if (message == WM_NCCREATE)
        Progresses().Make(window);
    Progress* p = Progresses().Find(window);
    if (!p || message == WM_NCDESTROY) {
        if (message == WM_NCDESTROY)
            Progresses().Drop(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_ERASEBKGND:
            // Claims the erase as done: DrawProgress covers the whole client area itself, and a
            // separate erase would be painted over at once.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                DrawProgress(window, dc, *p);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            LRESULT before = PackedRange(*p);
            // The short form carries two unsigned 16-bit ends in lParam, so it reaches 0 to 65535;
            // the 32-bit form takes a signed end from each parameter. Either way the position is
            // then pulled into the new range, and the answer is the range before.
            if (message == PBM_SETRANGE) {
                p->low = LOWORD(static_cast<DWORD_PTR>(lParam));
                p->high = HIWORD(static_cast<DWORD_PTR>(lParam));
            } else {
                p->low = static_cast<int>(wParam);
                p->high = static_cast<int>(lParam);
            }
            p->pos = Clamp(p->pos, p->low, p->high);
            Repaint(window, false);
            return before;
        }
        case PBM_GETRANGE:
            // The structure is optional. Whether or not it is filled, wParam picks the end that is
            // returned: nonzero for the low one, zero for the high one.
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
                *range = PBRANGE{p->low, p->high};
            return wParam ? p->low : p->high;
        case PBM_GETPOS:
            return p->pos;
        case PBM_SETPOS:
        case PBM_DELTAPOS:
        case PBM_STEPIT: {
            int before = p->pos;
            // Worked out in 64 bits so that a position plus a delta cannot overflow. A position
            // set or moved past an end stops at that end through Clamp below; only PBM_STEPIT goes
            // round.
            long long next = message == PBM_SETPOS ? static_cast<int>(wParam)
                             : message == PBM_DELTAPOS
                                 ? static_cast<long long>(p->pos) + static_cast<int>(wParam)
                                 : static_cast<long long>(p->pos) + p->step;
            if (message == PBM_STEPIT) {
                // Past an end the bar starts again from the other, by what is left over.
                long long lo = std::min(p->low, p->high), hi = std::max(p->low, p->high);
                // With 0 to 100, a position of 95 and a step of 10, next is 105 and the bar
                // restarts at 0 + 5 % 100 = 5. Landing on 100 exactly does not wrap. An empty
                // range is caught first, as the remainder by zero would be undefined.
                long long span = hi - lo;
                if (span == 0)
                    next = lo;
                else if (next > hi)
                    next = lo + (next - hi) % span;
                else if (next < lo)
                    next = hi - (lo - next) % span;
            }
            p->pos = Clamp(next, p->low, p->high);
            if (p->pos != before)
                Repaint(window, false);
            return before;
        }
        case PBM_SETSTEP: {
            int before = p->step;
            p->step = static_cast<int>(wParam);
            return before;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Trackbar

struct Trackbar {
    int min = 0;
    int max = 100;
    int pos = 0;
    int page = 20;
    int line = 1;
    // A press on the thumb sets dragging and one beside it sets paging. Both last until the button
    // is released or the capture is lost, and either one makes the release send TB_ENDTRACK.
    bool dragging = false;
    bool paging = false;
    // Where the press fell, counted from the thumb's centre, so that the thumb does not jump to
    // centre itself under the mouse when a drag begins.
    int grab = 0;
};

StateTable<Trackbar>& Trackbars() {
    static auto* table = new StateTable<Trackbar>;
    return *table;
}

// Room left free at each end of the travel. It is more than half the thumb's breadth, so at the
// minimum the thumb spans 3 to 14 and stays inside the window.
constexpr int kTrackMargin = 8;
// Odd, so that the thumb has a middle pixel with 5 on either side; ThumbRect and the grab both
// rely on halving it to 5.
constexpr int kThumbBreadth = 11;

// The thumb's rectangle for the position.
RECT ThumbRect(const RECT& client, bool vertical, const Trackbar& t) {
    // Travel is the client length less both margins. In a client 216 wide it is 200; at 50 in a
    // range of 0 to 100 the offset is 100, the centre 108 and the thumb 103 to 114, its right edge
    // excluded. An empty range or a window too short for the margins leaves the thumb at the
    // start.
    int length = (vertical ? client.bottom : client.right) - 2 * kTrackMargin;
    long long span = static_cast<long long>(t.max) - t.min;
    int offset = span > 0 && length > 0
                     ? static_cast<int>(length * (static_cast<long long>(t.pos) - t.min) / span)
                     : 0;
    int centre = kTrackMargin + offset;
    if (vertical)
        return RECT{2, centre - kThumbBreadth / 2, client.right - 2,
                    centre + kThumbBreadth / 2 + 1};
    return RECT{centre - kThumbBreadth / 2, 2, centre + kThumbBreadth / 2 + 1, client.bottom - 2};
}

// The position under a point of the channel (the grab: where in the thumb it was held).
int PosAt(const RECT& client, bool vertical, const Trackbar& t, int along) {
    // The inverse of ThumbRect, so both must use the same margin and length. With no room to
    // travel the position stays as it is, which also avoids dividing by zero.
    int length = (vertical ? client.bottom : client.right) - 2 * kTrackMargin;
    if (length <= 0)
        return t.pos;
    long long span = static_cast<long long>(t.max) - t.min;
    long long at = std::clamp(along - t.grab - kTrackMargin, 0, length);
    // Half the length is added to round to the nearest position. With a length of 200, a range of
    // 0 to 100 and a grab of 2, a mouse at 112 gives at = 102 and (10200 + 100) / 200 = 51.
    return Clamp(t.min + (at * span + length / 2) / length, t.min, t.max);
}

void DrawTrackbar(HWND window, HDC dc, const Trackbar& t) {
    RECT r = ClientOf(window);
    bool vertical = (StyleOf(window) & TBS_VERT) != 0;
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    RECT channel =
        vertical ? RECT{r.right / 2 - 2, kTrackMargin, r.right / 2 + 2, r.bottom - kTrackMargin}
                 : RECT{kTrackMargin, r.bottom / 2 - 2, r.right - kTrackMargin, r.bottom / 2 + 2};
    if (channel.right > channel.left && channel.bottom > channel.top)
        SunkenWell(dc, channel, COLOR_WINDOW);
    // Drawn after the channel so that the thumb covers it; while dragging it is drawn pressed. The
    // focus rectangle comes last, over everything else.
    RaisedBox(dc, ThumbRect(r, vertical, t), t.dragging);
    if (GetFocus() == window)
        DrawFocusRect(dc, &r);
}

// Moves to a position and tells the parent.
void MoveTrackbar(HWND window, Trackbar& t, long long to, UINT code) {
    // The parent is told even when the clamp leaves the position where it was, as for an arrow key
    // at the end of the range. Telling it is the last step because its handler may destroy the
    // control, and with it t.
    t.pos = Clamp(to, t.min, t.max);
    Repaint(window, false);
    TellParent(window, (StyleOf(window) & TBS_VERT) != 0, code, t.pos);
}

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        Trackbars().Make(window);
    Trackbar* t = Trackbars().Find(window);
    if (!t || message == WM_NCDESTROY) {
        if (message == WM_NCDESTROY)
            Trackbars().Drop(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    bool vertical = (StyleOf(window) & TBS_VERT) != 0;
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                DrawTrackbar(window, dc, *t);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case kGetDlgCode:
            // Asks a dialog to leave the arrow keys to the trackbar, where WM_KEYDOWN turns them
            // into moves, rather than use them to change the focus.
            return kWantArrows;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Repaint(window, false);
            return 0;
        case TBM_GETPOS:
            return t->pos;
        case TBM_GETRANGEMIN:
            return t->min;
        case TBM_GETRANGEMAX:
            return t->max;
        case TBM_SETPOS:
            // A position set by message is held to the range but not reported to the parent; only
            // moves by the user go through MoveTrackbar. A nonzero wParam asks for the painting to
            // be done at once.
            t->pos = Clamp(static_cast<int>(lParam), t->min, t->max);
            Repaint(window, wParam != 0);
            return 0;
        case TBM_SETRANGE:
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX:
            if (message == TBM_SETRANGE) {
                // Both ends are signed 16-bit values here, unlike the progress bar's: a low word
                // of 0xFFF6 means -10. The messages that set one end take a full int from lParam.
                t->min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
                t->max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            } else if (message == TBM_SETRANGEMIN) {
                t->min = static_cast<int>(lParam);
            } else {
                t->max = static_cast<int>(lParam);
            }
            t->pos = Clamp(t->pos, t->min, t->max);
            Repaint(window, wParam != 0);
            return 0;
        case TBM_SETPAGESIZE:
        case TBM_SETLINESIZE: {
            // A reference to whichever field the message names, so the exchange below serves both
            // sizes.
            int& size = message == TBM_SETPAGESIZE ? t->page : t->line;
            int before = size;
            size = static_cast<int>(lParam);
            return before;
        }
        case TBM_GETPAGESIZE:
            return t->page;
        case TBM_GETLINESIZE:
            return t->line;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    // Left and up lower the position, right and down raise it, whether the bar is
                    // vertical or not. The sum is made in 64 bits and MoveTrackbar clamps it.
                    // Other keys are taken without effect.
                    MoveTrackbar(window, *t, static_cast<long long>(t->pos) - t->line, TB_LINEUP);
                    return 0;
                case VK_RIGHT:
                case VK_DOWN:
                    MoveTrackbar(window, *t, static_cast<long long>(t->pos) + t->line, TB_LINEDOWN);
                    return 0;
                case VK_PRIOR:
                    MoveTrackbar(window, *t, static_cast<long long>(t->pos) - t->page, TB_PAGEUP);
                    return 0;
                case VK_NEXT:
                    MoveTrackbar(window, *t, static_cast<long long>(t->pos) + t->page, TB_PAGEDOWN);
                    return 0;
                case VK_HOME:
                    MoveTrackbar(window, *t, t->min, TB_TOP);
                    return 0;
                case VK_END:
                    MoveTrackbar(window, *t, t->max, TB_BOTTOM);
                    return 0;
                default:
                    return 0;
            }
        case WM_KEYUP:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                case VK_END:
                    // A held key repeats WM_KEYDOWN and so sends many moves; its release sends one
                    // TB_ENDTRACK, which lets a parent put off costly work until the moves are
                    // over.
                    TellParent(window, vertical, TB_ENDTRACK, t->pos);
                    return 0;
                default:
                    return 0;
            }
        case WM_LBUTTONDOWN: {
            if (!user::TakeFocusForPress(window))
                return 0;
            RECT client = ClientOf(window);
            RECT thumb = ThumbRect(client, vertical, *t);
            int along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            int start = vertical ? thumb.top : thumb.left;
            int end = vertical ? thumb.bottom : thumb.right;
            SetCapture(window);
            // The thumb's far edge is excluded, as in its rectangle. A press outside the thumb
            // moves by one page towards the mouse, once for each press; there is no timer to
            // repeat it.
            if (along >= start && along < end) {
                t->dragging = true;
                // For a thumb from 103 to 114, a press at 110 gives 110 - (103 + 5) = 2, which
                // PosAt takes off each later mouse position.
                t->grab = along - (start + kThumbBreadth / 2);
                Repaint(window, false);
            } else {
                t->paging = true;
                bool before = along < start;
                MoveTrackbar(window, *t,
                             static_cast<long long>(t->pos) + (before ? -t->page : t->page),
                             before ? TB_PAGEUP : TB_PAGEDOWN);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (t->dragging) {
                int along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
                int at = PosAt(ClientOf(window), vertical, *t, along);
                // Several pixels may stand for one position; the parent hears of a drag only when
                // the position changes.
                if (at != t->pos)
                    MoveTrackbar(window, *t, at, TB_THUMBTRACK);
            }
            return 0;
        case WM_LBUTTONUP: {
            // Copied and cleared before the capture is released, because ReleaseCapture brings
            // WM_CAPTURECHANGED, which clears the same flags. Without the copies the messages to
            // the parent below could be lost.
            bool dragged = t->dragging, paged = t->paging;
            t->dragging = t->paging = false;
            if (GetCapture() == window)
                ReleaseCapture();
            if (dragged) {
                Repaint(window, false);
                TellParent(window, vertical, TB_THUMBPOSITION, t->pos);
            }
            if (dragged || paged)
                TellParent(window, vertical, TB_ENDTRACK, t->pos);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture ends a drag or a page press quietly: the position stays where it
            // had got to and no TB_ENDTRACK is sent.
            t->dragging = t->paging = false;
            Repaint(window, false);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Up-down

struct UpDown {
    int lower = 100; // the minimum, as the range messages name it
    int upper = 0;   // the maximum
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    int held = 0; // +1 up, -1 down while pressed
};

StateTable<UpDown>& UpDowns() {
    static auto* table = new StateTable<UpDown>;
    return *table;
}

// The buddies whose keys an up-down takes: each one's procedure before, and its up-down.
struct Subclassed {
    WNDPROC before;
    HWND upDown;
};
// Guards the map below. It is not recursive, so it must not be held over a call that can send a
// message, since BuddyProc takes it again.
std::mutex g_buddiesLock;
std::unordered_map<HWND, Subclassed>& Buddies() {
    static auto* buddies = new std::unordered_map<HWND, Subclassed>;
    return *buddies;
}

// The buddy's text as a number of the base; false for anything else.
bool ReadBuddy(HWND buddy, int base, int* value) {
    // Room for 63 characters and the terminator. In base 10 the commas are dropped wherever they
    // stand, so "1,234" reads as 1234; in base 16 a comma makes the text unreadable.
    char text[64];
    int n = GetWindowTextA(buddy, text, sizeof text);
    std::string digits;
    for (int i = 0; i < n; ++i)
        if (text[i] != ',' || base != 10)
            digits += text[i];
    size_t start = digits.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    digits = digits.substr(start);
    if (base == 16 && digits.size() > 2 && digits[0] == '0' &&
        (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(digits.c_str(), &end, base);
    // The whole text has to be a number: *end is nonzero when anything follows it, even a space.
    // The limit reaches UINT_MAX so that 32-bit hexadecimal values get past this test. On every
    // failure the caller's value stays untouched.
    if (errno || !end || *end || parsed < INT_MIN || parsed > UINT_MAX)
        return false;
    // Undoes what BuddyText writes for negative numbers: "0xFFFFFFFF" is 4294967295 and turns back
    // into -1. In base 10 a number that large is refused just below.
    if (base == 16 && parsed > INT_MAX)
        parsed = static_cast<int>(static_cast<unsigned>(parsed));
    if (parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

std::string BuddyText(int value, int base, bool thousands) {
    char buffer[32];
    if (base == 16) {
        std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(value));
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%d", value);
    std::string digits = buffer;
    if (!thousands)
        return digits;
    // Grouped from the left: the first group takes what is left over after groups of three.
    const size_t first = digits[0] == '-' ? 1 : 0;
    // The sign is left out of the count so that no comma follows it. For 1234567 the count is 7
    // and commas go in before digits 1 and 4, giving 1,234,567; -1234 becomes -1,234.
    const size_t count = digits.size() - first;
    std::string grouped(digits, 0, first);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[first + i]);
    }
    return grouped;
}

void WriteBuddy(HWND window, const UpDown& u) {
    DWORD style = StyleOf(window);
    // Only an up-down with UDS_SETBUDDYINT owns its buddy's text; without that style the buddy is
    // placed beside it and may lend its keys, but its text is left alone.
    if (u.buddy && (style & UDS_SETBUDDYINT))
        SetWindowTextA(u.buddy, BuddyText(u.pos, u.base, !(style & UDS_NOTHOUSANDS)).c_str());
}

// Takes the buddy's number when it has one.
void SyncFromBuddy(HWND window, UpDown& u) {
    // The user may have typed into the buddy since the last move, so the stored position can be
    // behind what is shown. Text that is no number leaves the position as it was; a number outside
    // the range is clamped.
    int value = 0;
    if (u.buddy && (StyleOf(window) & UDS_SETBUDDYINT) && ReadBuddy(u.buddy, u.base, &value))
        u.pos = Clamp(value, u.lower, u.upper);
}

LRESULT BuddyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the entry out under the lock and changes the window's procedure after letting it go. The
// old procedure is put back only while BuddyProc is still the current one: if another subclass was
// set on top, writing the old one back would cut that one off.
void Unsubclass(HWND buddy) {
    WNDPROC before = nullptr;
    {
        std::lock_guard guard(g_buddiesLock);
        auto it = Buddies().find(buddy);
        if (it == Buddies().end())
            return;
        before = it->second.before;
        Buddies().erase(it);
    }
    if (IsWindow(buddy) &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC)) == BuddyProc)
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(before));
}

// One move of the arrows (+1 up, -1 down); the parent may refuse or change it.
void Step(HWND window, int direction) {
    UpDown* u = UpDowns().Find(window);
    if (!u)
        return;
    // Brings in a typed number first, so that the step counts from what the user sees: 42 typed
    // and then one step up gives 43 when the range rises.
    SyncFromBuddy(window, *u);
    // Up means towards upper. With upper 0 and lower 100 the up arrow gives a delta of -1.
    int delta = (u->upper >= u->lower ? 1 : -1) * direction;
    NMUPDOWN change{};
    change.hdr =
        NMHDR{window, static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_ID)), UDN_DELTAPOS};
    change.iPos = u->pos;
    change.iDelta = delta;
    HWND parent = GetParent(window);
    // A nonzero answer refuses the step. The parent may also write another iDelta, which is the
    // one applied below, to the position as it stands after the call.
    if (parent &&
        SendMessageA(parent, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change)))
        return;
    u = UpDowns().Find(window); // the parent may have destroyed it
    if (!u)
        return;
    long long lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    long long next = static_cast<long long>(u->pos) + change.iDelta;
    bool wrap = (StyleOf(window) & UDS_WRAP) != 0;
    // Wrapping lands on the other end itself, not on what is left over as the progress bar does:
    // from 10 in a range of 0 to 10, a step up gives 0. Without UDS_WRAP the position stops at the
    // end.
    if (next > hi)
        next = wrap ? lo : hi;
    else if (next < lo)
        next = wrap ? hi : lo;
    // A step that changes nothing, as at an end without wrapping, neither rewrites the buddy nor
    // sends a scroll message.
    if (next == u->pos)
        return;
    u->pos = static_cast<int>(next);
    WriteBuddy(window, *u);
    TellParent(window, (StyleOf(window) & UDS_HORZ) == 0, SB_THUMBPOSITION, u->pos);
}

void EndSteps(HWND window) {
    TellParent(window, (StyleOf(window) & UDS_HORZ) == 0, SB_ENDSCROLL, 0);
}

LRESULT BuddyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The entry is copied out so that the lock is free before anything is called: Step and the
    // earlier procedure can send messages that come back here, and locking again on the same
    // thread would hang.
    Subclassed entry{};
    {
        std::lock_guard guard(g_buddiesLock);
        auto it = Buddies().find(window);
        if (it == Buddies().end())
            return DefWindowProcA(window, message, wParam, lParam);
        entry = it->second;
    }
    // Up and down belong to the up-down now and the buddy's own procedure does not see them. Each
    // WM_KEYDOWN is one step, so a held key keeps stepping, and its release ends the run.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_UP || wParam == VK_DOWN)) {
        if (message == WM_KEYDOWN)
            Step(entry.upDown, wParam == VK_UP ? 1 : -1);
        else
            EndSteps(entry.upDown);
        return 0;
    }
    if (message == kGetDlgCode)
        return CallWindowProcA(entry.before, window, message, wParam, lParam) | kWantArrows;
    if (message == WM_NCDESTROY) {
        // Done before the message is passed on, as the handle is about to go; the copied entry
        // still names the procedure to call. The up-down forgets its buddy only if it is still
        // this window, since it may have taken another since.
        Unsubclass(window);
        if (UpDown* u = UpDowns().Find(entry.upDown); u && u->buddy == window)
            u->buddy = nullptr;
    }
    return CallWindowProcA(entry.before, window, message, wParam, lParam);
}

// Takes a buddy on: placed beside it, its keys taken, its text set.
HWND SetBuddy(HWND window, UpDown& u, HWND buddy) {
    // The answer to UDM_SETBUDDY is the buddy before this one, or null. The old buddy gets its own
    // procedure back first; a null or dead handle then leaves the up-down without a buddy.
    HWND before = u.buddy;
    if (before && before != buddy)
        Unsubclass(before);
    u.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (!u.buddy)
        return before;
    DWORD style = StyleOf(window);
    HWND parent = GetParent(window);
    if ((style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && parent) {
        RECT b{}, mine{};
        GetWindowRect(u.buddy, &b);
        GetWindowRect(window, &mine);
        // GetWindowRect gives screen coordinates, while MoveWindow wants those of the parent's
        // client area. The up-down's own rectangle serves only for its width and is not mapped.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
        int width = mine.right - mine.left;
        int height = b.bottom - b.top;
        // The up-down is cut out of the buddy's space and takes its height. For a buddy from 10 to
        // 110 and an up-down 16 wide, UDS_ALIGNRIGHT puts the arrows at 94 and leaves the buddy 84
        // wide from 10; UDS_ALIGNLEFT puts them at 10 and the buddy at 26.
        int x = (style & UDS_ALIGNRIGHT) ? b.right - width : b.left;
        MoveWindow(window, x, b.top, width, height, TRUE);
        MoveWindow(u.buddy, (style & UDS_ALIGNRIGHT) ? b.left : b.left + width, b.top,
                   std::max(0, static_cast<int>(b.right - b.left) - width), height, TRUE);
    }
    if ((style & UDS_ARROWKEYS) && before != buddy) {
        auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(u.buddy, GWLP_WNDPROC));
        // A window that already runs BuddyProc keeps the entry it has: storing BuddyProc as its
        // own earlier procedure would make it call itself without end. The entry goes in before
        // the procedure is set, so that the first message to arrive finds it.
        if (previous && previous != BuddyProc) {
            std::lock_guard guard(g_buddiesLock);
            Buddies()[u.buddy] = Subclassed{previous, window};
        }
        if (previous != BuddyProc)
            SetWindowLongPtrA(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    }
    WriteBuddy(window, u);
    return before;
}

void DrawUpDown(HWND window, HDC dc, const UpDown& u) {
    RECT r = ClientOf(window);
    bool vertical = (StyleOf(window) & UDS_HORZ) == 0;
    bool active = IsWindowEnabled(window) != FALSE;
    // The halves meet at the middle that the press test in UpDownProc uses; change one and the
    // other must follow, or presses near the middle would move the wrong way.
    RECT first = vertical ? RECT{r.left, r.top, r.right, r.bottom / 2}
                          : RECT{r.left, r.top, r.right / 2, r.bottom};
    RECT second = vertical ? RECT{r.left, r.bottom / 2, r.right, r.bottom}
                           : RECT{r.right / 2, r.top, r.right, r.bottom};
    // Vertical: up on top; horizontal: the right half moves up.
    RaisedBox(dc, first, vertical ? u.held > 0 : u.held < 0);
    RaisedBox(dc, second, vertical ? u.held < 0 : u.held > 0);
    Arrow(dc, first, vertical, true, active);
    Arrow(dc, second, vertical, false, active);
}

LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        UpDowns().Make(window);
    UpDown* u = UpDowns().Find(window);
    if (!u || message == WM_NCDESTROY) {
        if (message == WM_NCDESTROY) {
            // The buddy gets its procedure back before the state is dropped, so that its keys are
            // no longer sent to an up-down that is gone.
            if (u && u->buddy)
                Unsubclass(u->buddy);
            UpDowns().Drop(window);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    bool vertical = (StyleOf(window) & UDS_HORZ) == 0;
    switch (message) {
        case WM_CREATE:
            if (StyleOf(window) & UDS_AUTOBUDDY) {
                // The sibling before it in the tab order.
                if (HWND buddy = GetWindow(window, GW_HWNDPREV))
                    SetBuddy(window, *u, buddy);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                DrawUpDown(window, dc, *u);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case kGetDlgCode:
            return (StyleOf(window) & UDS_ARROWKEYS) ? kWantArrows : 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if ((StyleOf(window) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
                if (message == WM_KEYDOWN)
                    Step(window, wParam == VK_UP ? 1 : -1);
                else
                    EndSteps(window);
            }
            return 0;
        case WM_LBUTTONDOWN:
        // A quick second press can arrive as a double click; handled as a press, it gives a step
        // of its own.
        case WM_LBUTTONDBLCLK: {
            // The keys typed after a press on an arrow go where the number shows: to the
            // buddy field (the up-down itself shows no focus), unless it is a label.
            HWND taker = window;
            if (HWND buddy = u->buddy; buddy && IsWindowVisible(buddy) && IsWindowEnabled(buddy) &&
                                       !(SendMessageA(buddy, kGetDlgCode, 0, 0) & kStatic))
                taker = buddy;
            if (!IsWindowEnabled(window) || !user::TakeFocusForPress(taker, taker, window))
                return 0;
            RECT r = ClientOf(window);
            int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // In a vertical control 20 high, y = 9 is up and y = 10 is down. In a horizontal one
            // the right half, middle included, is up.
            int direction = vertical ? (y < r.bottom / 2 ? 1 : -1) : (x >= r.right / 2 ? 1 : -1);
            u->held = direction;
            SetCapture(window);
            Repaint(window, false);
            // Comes last because the parent, told of the move, may destroy the control; u is not
            // used after it. The arrow is already marked as held and due for repainting.
            Step(window, direction);
            return 0;
        }
        case WM_LBUTTONUP:
            if (u->held) {
                // Cleared before the capture is released, so that the WM_CAPTURECHANGED this
                // brings finds nothing held. The steps then end once, with the SB_ENDSCROLL sent
                // from here.
                u->held = 0;
                if (GetCapture() == window)
                    ReleaseCapture();
                Repaint(window, false);
                EndSteps(window);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (u->held) {
                u->held = 0;
                Repaint(window, false);
            }
            return 0;
        case UDM_SETRANGE:
            // The packed form has the maximum in the low word and the minimum in the high one,
            // both signed 16-bit; UDM_SETRANGE32 has the minimum in wParam and the maximum in
            // lParam.
            u->upper = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            u->lower = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            u->pos = Clamp(u->pos, u->lower, u->upper);
            return 0;
        case UDM_SETRANGE32:
            u->lower = static_cast<int>(wParam);
            u->upper = static_cast<int>(lParam);
            u->pos = Clamp(u->pos, u->lower, u->upper);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
        case UDM_GETRANGE32:
            if (auto* lower = reinterpret_cast<int*>(wParam))
                *lower = u->lower;
            if (auto* upper = reinterpret_cast<int*>(lParam))
                *upper = u->upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // Reads the buddy first, so that the position returned as the earlier one is the
            // number the user had in the field, not an older stored one.
            SyncFromBuddy(window, *u);
            int before = u->pos;
            int value = message == UDM_SETPOS
                            ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))
                            : static_cast<int>(lParam);
            u->pos = Clamp(value, u->lower, u->upper);
            WriteBuddy(window, *u);
            return message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<SHORT>(before))
                                         : before;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            bool failed = false;
            // A buddy that shows the number has the last word: what it holds is clamped and stored
            // before it is returned. Unreadable text is reported as a failure, in the high word or
            // through lParam, along with the last known position.
            if (u->buddy && (StyleOf(window) & UDS_SETBUDDYINT)) {
                int value = 0;
                failed = !ReadBuddy(u->buddy, u->base, &value);
                if (!failed)
                    u->pos = Clamp(value, u->lower, u->upper);
            }
            if (message == UDM_GETPOS32) {
                if (auto* error = reinterpret_cast<BOOL*>(lParam))
                    *error = failed ? TRUE : FALSE;
                return u->pos;
            }
            return MAKELONG(static_cast<WORD>(u->pos), failed ? 1 : 0);
        }
        case UDM_SETBUDDY:
            return reinterpret_cast<LRESULT>(SetBuddy(window, *u, reinterpret_cast<HWND>(wParam)));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(u->buddy);
        case UDM_SETBASE: {
            // Other bases are refused with 0, which cannot be mistaken for an earlier base, as
            // that is 10 or 16. An accepted change rewrites the buddy at once: 255 turns into
            // 0xFF.
            if (wParam != 10 && wParam != 16)
                return 0;
            int before = u->base;
            u->base = static_cast<int>(wParam);
            WriteBuddy(window, *u);
            return before;
        }
        case UDM_GETBASE:
            return u->base;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The classes are there from the start, as the system's own.
[[maybe_unused]] const bool g_rangeClasses = [] {
    const std::pair<const char*, WNDPROC> classes[] = {
        {PROGRESS_CLASSA, ProgressProc},
        {TRACKBAR_CLASSA, TrackbarProc},
        {UPDOWN_CLASSA, UpDownProc},
    };
    for (auto [name, procedure] : classes) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    return true;
}();

} // namespace
