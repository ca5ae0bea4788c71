// Scroll bars: the rules of a bar's values, its parts and plain look, and the mouse on it.
// One implementation serves a window's own bars (in its non-client area, worked through the
// non-client mouse messages DefWindowProcA passes here) and the scroll-bar control.

#include "platform/ScrollBar.h"

#include <algorithm>
#include <optional>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "user/Display.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

// Widened before subtracting, since a range from INT_MIN to INT_MAX does not fit an int. Both ends
// count, so a bar has Span + 1 positions.
long long Span(const ScrollBarState& s) {
    return static_cast<long long>(s.max) - s.min;
}

} // namespace

// With a range of 0..9, a page of 9 leaves one step to scroll and a page of 10 leaves none. A true
// result also means MaxScrollPos is above min, which LayOutScrollBar needs for its division.
bool user::CanScroll(const ScrollBarState& s) {
    return s.max > s.min && static_cast<long long>(s.page) <= Span(s);
}

// The position at which the last page ends on max: 0..99 with a page of 10 gives 90. Pages of 0
// and 1 both give max. The result stays at min or above, so it can serve as the upper bound of a
// clamp.
int user::MaxScrollPos(const ScrollBarState& s) {
    long long top = s.max - std::max<long long>(static_cast<long long>(s.page) - 1, 0);
    return static_cast<int>(std::max<long long>(top, s.min));
}

// Takes the fields the mask names, then fits page and position to the range whatever the mask was.
// So a new range alone can move the position: page 10 at 90 in 0..99 ends at 40 when the range
// becomes 0..49.
int user::ApplyScrollInfo(ScrollBarState& s, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        s.min = info.nMin;
        s.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        s.page = info.nPage;
    if (info.fMask & SIF_POS)
        s.pos = info.nPos;
    // The page is settled first because MaxScrollPos reads it for the position's clamp. A reversed
    // range, such as 5..3, has no room and gets a page of 0 and position min.
    long long room = Span(s) + 1;
    s.page = room <= 0 ? 0 : static_cast<UINT>(std::min<long long>(s.page, room));
    s.pos = std::clamp(s.pos, s.min, MaxScrollPos(s));
    // During a thumb drag trackPos belongs to the mouse. An owner that sets the position while
    // handling SB_THUMBTRACK must not pull the thumb from under the pointer.
    if (s.held != kThumb)
        s.trackPos = s.pos;
    // Lets GetScrollInfo answer for a bar that has values but is not shown.
    s.set = true;
    return s.pos;
}

// Writes only the fields the mask names; the others keep what the caller had in them.
void user::ReadScrollInfo(const ScrollBarState& s, SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        info.nMin = s.min;
        info.nMax = s.max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = s.page;
    if (info.fMask & SIF_POS)
        info.nPos = s.pos;
    // The track position differs from the position only while the thumb is held.
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = s.held == kThumb ? s.trackPos : s.pos;
}

ScrollBarLayout user::LayOutScrollBar(const ScrollBarState& s, int width, int height, bool vertical,
                                      bool enabled) {
    // Offsets run along the bar from its own start, whichever its direction. An empty thumb, with
    // thumbStart equal to thumbEnd, means there is nothing to drag; hit-testing, tracking and
    // drawing all test for that.
    ScrollBarLayout l;
    l.vertical = vertical;
    l.length = std::max(vertical ? height : width, 0);
    // A bar too short for two full arrows splits its length between them: a length of 20 with
    // 16-pixel arrows gives 10 each and an empty track.
    l.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
    l.trackStart = l.arrow;
    l.trackEnd = l.length - l.arrow;
    l.thumbStart = l.thumbEnd = l.trackStart;
    if (!enabled || s.disabled || !CanScroll(s))
        return l;
    long long track = l.trackEnd - l.trackStart;
    long long thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // With a page, the thumb takes the page's share of the track: a track of 200, range 0..99 and
    // page 10 give 20 pixels. It shrinks no further than half the system's thumb. Without a page
    // the system's size stands.
    if (s.page)
        thumb = std::max<long long>(track * s.page / (Span(s) + 1), thumb / 2);
    // A thumb that does not fit the track is left out, and the arrows go on working.
    if (thumb > track || thumb <= 0)
        return l;
    // A held thumb is placed by the drag, not by the position its owner last set.
    int at = s.held == kThumb ? s.trackPos : s.pos;
    long long steps = static_cast<long long>(MaxScrollPos(s)) - s.min;
    // CanScroll has passed, so steps is at least 1. With a track of 200, a thumb of 20 and 90
    // steps, position 45 lies 180 * 45 / 90 = 90 pixels into the track.
    long long offset = (track - thumb) * (static_cast<long long>(at) - s.min) / steps;
    l.thumbStart = l.trackStart + static_cast<int>(offset);
    l.thumbEnd = l.thumbStart + static_cast<int>(thumb);
    return l;
}

// Tests run from the bar's start to its end, so each needs just one bound. A part holds its first
// pixel but not its end: the pixel at thumbEnd already pages down.
int user::ScrollBarPartAt(const ScrollBarLayout& l, int along) {
    if (along < 0 || along >= l.length)
        return kNoPart;
    if (along < l.trackStart)
        return kLineUp;
    if (along >= l.trackEnd)
        return kLineDown;
    if (l.thumbEnd == l.thumbStart)
        return kNoPart; // nothing to scroll: the track does nothing
    if (along < l.thumbStart)
        return kPageUp;
    if (along >= l.thumbEnd)
        return kPageDown;
    return kThumb;
}

// The reverse of the thumb placement in LayOutScrollBar: pixels along the bar back to a position.
// Without a thumb, or with one that fills the track, the position stays as it is.
int user::TrackPosAt(const ScrollBarState& s, const ScrollBarLayout& l, int along) {
    int room = (l.trackEnd - l.trackStart) - (l.thumbEnd - l.thumbStart);
    if (room <= 0 || l.thumbEnd == l.thumbStart)
        return s.pos;
    // Taking off grab keeps the point of the thumb that was pressed under the pointer. The clamp
    // stops a drag beyond either end at the first or last position.
    long long p = std::clamp(along - s.grab - l.trackStart, 0, room);
    long long steps = static_cast<long long>(MaxScrollPos(s)) - s.min;
    // Half of room is added to round to the nearest position: with room 180 and 90 steps, 91
    // pixels make 45.5 and give 46.
    return static_cast<int>(s.min + (p * steps + room / 2) / room);
}

// Counts whole rows only: 50 pixels at 16 a row give 3. At least one row is reported even when
// none fits, and a row height of 0 does not divide by zero.
int user::PageRows(int room, int rowHeight) {
    return std::max(1, room / std::max(1, rowHeight));
}

int user::MaxTop(int count, int page) {
    // The last top row that still fills the page: 10 rows at 3 a page give 7. A list that fits
    // whole gives 0.
    return std::max(0, count - std::max(1, page));
}

int user::TopShowing(int row, int top, int page) {
    // Moves the view as little as it can. With top 0 and a page of 5, row 7 gives top 3, which
    // puts it on the last visible line; a row already in view leaves top alone.
    page = std::max(1, page);
    if (row < top)
        return row;
    if (row >= top + page)
        return row - page + 1;
    return top;
}

int user::PagedTo(int at, int top, int page, int count, bool down) {
    // An empty list has no row to go to, which -1 tells the caller.
    if (count <= 0)
        return -1;
    page = std::max(1, page);
    // A page on keeps one row of the page before in view, but goes on by one at least: a
    // list showing one row still pages.
    const int step = std::max(1, page - 1);
    // A negative row, as when nothing is chosen, counts as row 0.
    at = std::max(at, 0);
    const int first = std::clamp(top, 0, count - 1);
    // The page may run past the end of the list: top 18 with a page of 5 in 20 rows ends at 19.
    // Using first as the lower bound keeps the clamp's bounds in order.
    const int last = std::clamp(top + page - 1, first, count - 1);
    int to = 0;
    // The first page key goes to the edge of the visible page, the next one beyond it. With top 0,
    // page 5 and 20 rows, paging down from row 2 gives 4, and from 4 gives 8.
    if (down)
        to = at < last ? last : at + step;
    else
        to = at > first ? first : at - step;
    return std::clamp(to, 0, count - 1);
}

void user::SetRowsBar(HWND window, bool& renewing, const std::function<RowsShown()>& rows) {
    // SetScrollInfo sends WM_SIZE when the bar appears or goes, and a size handler may come back
    // here. The caller's flag turns that inner call away.
    if (renewing)
        return;
    renewing = true;
    // Showing or hiding the bar changes the client area and so how many rows fit, which is why
    // rows is asked again. Two passes are the limit, or a list that fits only without its bar
    // could switch it on and off for ever.
    for (int pass = 0; pass < 2; ++pass) {
        const RowsShown shown = rows();
        // These values serve an empty list: range 0..0 cannot scroll, and without
        // SIF_DISABLENOSCROLL SetScrollInfo then hides the bar.
        SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0};
        if (shown.count > 0) {
            bar.nMax = shown.count - 1;
            bar.nPage = static_cast<UINT>(shown.page);
            bar.nPos = shown.top;
        }
        RECT before{0, 0, 0, 0}, after{0, 0, 0, 0};
        GetClientRect(window, &before);
        SetScrollInfo(window, SB_VERT, &bar, TRUE);
        GetClientRect(window, &after);
        // The client area kept its size, so the rows just counted still hold.
        if (before.right == after.right && before.bottom == after.bottom)
            break;
    }
    renewing = false;
}

// The result is not clamped: a line up from 0 gives -1, and SB_BOTTOM gives count itself, one past
// the last row. It has to be bounded, for example with MaxTop, before it is used as a top row.
std::optional<int> user::ScrolledTo(UINT code, int at, int page, int count, int trackPos) {
    switch (code) {
        case SB_LINEUP:
            return at - 1;
        case SB_LINEDOWN:
            return at + 1;
        case SB_PAGEUP:
            return at - page;
        case SB_PAGEDOWN:
            return at + page;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return trackPos;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return count;
        default:
            // SB_ENDSCROLL lands here: it closes a scroll and asks for no move.
            return std::nullopt;
    }
}

// ---- The plain look

void user::Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
    RECT r{left, top, right, bottom};
    // Empty or reversed rectangles draw nothing, so callers can pass edges worked out for tiny
    // boxes. The brush is the system's and is not deleted here.
    if (right > left && bottom > top)
        FillRect(dc, &r, GetSysColorBrush(colour));
}

void user::RaisedBox(HDC dc, const RECT& r, bool pressed) {
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    // With less than two pixels either way there is no room for edges, and the plain face stays.
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    // A pressed box is flat, with one shadow line all round in place of the light and dark edges.
    if (pressed) {
        Fill(dc, r.left, r.top, r.right, r.top + 1, COLOR_BTNSHADOW);
        Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNSHADOW);
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_BTNSHADOW);
        Fill(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_BTNSHADOW);
        return;
    }
    // The highlights stop one pixel short so that the dark lines own the top-right and bottom-left
    // corners. The softer shadow lies just inside the dark lines.
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_3DDKSHADOW);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_3DDKSHADOW);
    Fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, COLOR_BTNSHADOW);
    Fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, COLOR_BTNSHADOW);
}

void user::Arrow(HDC dc, const RECT& r, bool vertical, bool first, bool active) {
    int w = r.right - r.left, h = r.bottom - r.top;
    // A quarter of the shorter side sets the arrow's size: in a 16 by 16 box it is 4, so an up
    // arrow has its tip at 6, its base at 10 and runs from 4 to 12 across. Boxes under 4 pixels
    // get no arrow.
    int a = std::min(w, h) / 4;
    if (a < 1)
        return;
    int cx = r.left + w / 2, cy = r.top + h / 2;
    POINT p[3];
    if (vertical) {
        // The tip lies half the arrow's height from the centre and the base a full height back
        // from the tip, which centres the triangle in the box. first turns it up or left,
        // otherwise down or right.
        int tip = first ? cy - a / 2 : cy + a / 2;
        int base = first ? tip + a : tip - a;
        p[0] = POINT{cx, tip};
        p[1] = POINT{cx - a, base};
        p[2] = POINT{cx + a, base};
    } else {
        int tip = first ? cx - a / 2 : cx + a / 2;
        int base = first ? tip + a : tip - a;
        p[0] = POINT{tip, cy};
        p[1] = POINT{base, cy - a};
        p[2] = POINT{base, cy + a};
    }
    COLORREF colour = GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HPEN pen = CreatePen(0, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, p, 3);
    // The old pen and brush go back before the new ones are deleted, since GDI objects must not be
    // deleted while a device context has them selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

namespace {

void DrawSizeBox(HDC dc, const RECT& r, bool grip) {
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    if (!grip)
        return;
    // Three ridges from the bottom-right corner: a shadow line with a highlight beside it.
    HPEN shadow = CreatePen(0, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(0, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    // Keeps the context's own pen. The loop swaps the two new pens, so this one has to be put back
    // before they are deleted.
    HGDIOBJ old = SelectObject(dc, shadow);
    int size = std::min(r.right - r.left, r.bottom - r.top);
    for (int i = 1; i <= 3; ++i) {
        // The ridges cut the corner at a quarter, a half and three quarters of the shorter side:
        // 4, 8 and 12 pixels in a box of 16.
        int d = i * size / 4;
        SelectObject(dc, shadow);
        MoveToEx(dc, r.right - d, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1 - d);
        SelectObject(dc, light);
        MoveToEx(dc, r.right - d - 1, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 2 - d);
    }
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
}

// Turns a stretch along the bar, as ScrollBarLayout gives it, into a rectangle over the bar's full
// breadth.
RECT Along(const RECT& r, bool vertical, int from, int to) {
    return vertical ? RECT{r.left, r.top + from, r.right, r.top + to}
                    : RECT{r.left + from, r.top, r.left + to, r.bottom};
}

} // namespace

void user::DrawScrollBar(HDC dc, const RECT& r, const ScrollBarState& s, bool vertical,
                         bool enabled) {
    // Drawing uses the same layout as the mouse code, so what is seen and what is pressed agree.
    ScrollBarLayout l = LayOutScrollBar(s, r.right - r.left, r.bottom - r.top, vertical, enabled);
    bool active = enabled && !s.disabled && CanScroll(s);
    // The background goes first and covers the whole bar; arrows, page shading and thumb are
    // painted over it.
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_SCROLLBAR);
    RECT up = Along(r, vertical, 0, l.arrow);
    RECT down = Along(r, vertical, l.trackEnd, l.length);
    RaisedBox(dc, up, s.held == kLineUp);
    RaisedBox(dc, down, s.held == kLineDown);
    Arrow(dc, up, vertical, true, active);
    Arrow(dc, down, vertical, false, active);
    if (l.thumbEnd > l.thumbStart) {
        // While a page part is held, the stretch of track between the thumb and that arrow is
        // darkened. It is worked out from the current thumb, so it shrinks as the owner scrolls.
        if (s.held == kPageUp || s.held == kPageDown) {
            RECT page = s.held == kPageUp ? Along(r, vertical, l.trackStart, l.thumbStart)
                                          : Along(r, vertical, l.thumbEnd, l.trackEnd);
            Fill(dc, page.left, page.top, page.right, page.bottom, COLOR_3DDKSHADOW);
        }
        RaisedBox(dc, Along(r, vertical, l.thumbStart, l.thumbEnd), false);
    }
}

// ---- A window's own bars

namespace {

// For a window's own bars only: SB_CTL would come out as WS_HSCROLL.
DWORD StyleBit(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

bool Holds(const RECT& r, POINT p) {
    // The right and bottom edges are outside, so a point on the line between two touching
    // rectangles is in one of them, and an empty rectangle holds nothing.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Where a bar's values go: the window's own bars and a control's.
struct Target {
    HWND window;
    int bar;
};

// What the mouse works on: the bar's state, its rectangle (in the coordinates the points
// come in), its direction and whether it is enabled. Under the lock.
bool Describe(Model& m, HWND window, int bar, RECT* rect, bool* vertical, bool* enabled) {
    HWND__* w = Find(m, window);
    if (!w)
        return false;
    // A control's rectangle starts at 0,0 of its client area, while a window's own bar is measured
    // from the window's top-left corner. The points passed with it must use the same origin.
    if (bar == SB_CTL) {
        RECT client = ClientScreenRect(m, *w);
        *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
        *vertical = (w->style & SBS_VERT) != 0;
    } else {
        *rect = NonClientBarRect(*w, bar);
        *vertical = bar == SB_VERT;
    }
    *enabled = Enabled(*w);
    return true;
}

// Sends a request where the bar's owner hears it.
void Notify(HWND window, int bar, UINT code, int pos) {
    HWND to = window;
    // Stays 0 for a window's own bars; a control sends its handle here, which lets the parent tell
    // its bars apart.
    LPARAM control = 0;
    bool vertical = bar == SB_VERT;
    if (bar == SB_CTL) {
        // The lock covers only the lookup and is released before the message goes out, because the
        // handler may well call SetScrollInfo or GetScrollInfo, which take it too.
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w || !w->parent)
            return;
        to = w->parent;
        control = reinterpret_cast<LPARAM>(window);
        vertical = (w->style & SBS_VERT) != 0;
    }
    // Only the thumb codes carry a position, cut to 16 bits: 70000 arrives as 4464. An owner with
    // a larger range reads the full value from GetScrollInfo with SIF_TRACKPOS.
    WPARAM wParam = code == SB_THUMBTRACK || code == SB_THUMBPOSITION
                        ? MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos))
                        : static_cast<WPARAM>(code);
    SendMessageA(to, vertical ? WM_VSCROLL : WM_HSCROLL, wParam, control);
}

void Redraw(HWND window, int bar) {
    // UpdateWindow paints the control at once, so the thumb keeps up with a drag. A window's own
    // bars lie outside the client area and are drawn directly.
    if (bar == SB_CTL) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    } else {
        DrawNonClientBars(window);
    }
}

} // namespace

RECT user::NonClientBarRect(const HWND__& w, int bar) {
    if (bar != SB_HORZ && bar != SB_VERT)
        return RECT{0, 0, 0, 0};
    if (!(w.style & StyleBit(bar)))
        return RECT{0, 0, 0, 0};
    // In window coordinates. The bar begins at the frame's inner edge and runs outward: width 200,
    // a right frame of 20 and a breadth of 16 put a vertical bar at 180..196.
    RECT frame = FrameOf(w);
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    RECT r{};
    if (bar == SB_VERT)
        r = RECT{width - frame.right, frame.top,
                 width - frame.right + GetSystemMetrics(SM_CXVSCROLL), height - frame.bottom};
    else
        r = RECT{frame.left, height - frame.bottom, width - frame.right,
                 height - frame.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    // A window too small for its frame keeps an empty bar.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Cut to the window, but not left of the left edge, so a bar without room is empty and not of
    // negative width.
    r.right = std::max(r.left, std::min(r.right, width));
    r.bottom = std::max(r.top, std::min(r.bottom, height));
    return r;
}

int user::NonClientBarAt(Model& m, const HWND__& w, POINT screen) {
    // Works on the model it is given and takes no lock itself, so the caller has to hold it. The
    // screen point is moved to window coordinates to match NonClientBarRect.
    RECT at = ScreenRect(m, w);
    POINT p{screen.x - at.left, screen.y - at.top};
    for (int bar : {SB_VERT, SB_HORZ})
        if (Holds(NonClientBarRect(w, bar), p))
            return bar;
    return -1;
}

int user::HeldNonClientBar(HWND window) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w)
        return -1;
    // held is read as a flag here, so kNoPart has to stay zero. The answer for no bar is -1
    // because SB_HORZ is itself 0.
    for (int bar : {SB_VERT, SB_HORZ})
        if (w->bars[bar].held)
            return bar;
    return -1;
}

void user::DrawNonClientBars(HWND window) {
    struct Piece {
        RECT rect;
        ScrollBarState state;
        bool vertical;
    };
    // What is to be drawn is copied under the lock and painted after its release, so no drawing
    // call runs with the model locked.
    Piece pieces[2];
    int count = 0;
    bool enabled = false;
    RECT corner{0, 0, 0, 0};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w || !(w->style & (WS_VSCROLL | WS_HSCROLL)))
            return;
        enabled = Enabled(*w);
        for (int bar : {SB_VERT, SB_HORZ}) {
            RECT r = NonClientBarRect(*w, bar);
            if (r.right > r.left && r.bottom > r.top)
                pieces[count++] = Piece{r, w->bars[bar], bar == SB_VERT};
        }
        // With both bars shown, the square where they meet belongs to neither. It takes its
        // columns from the vertical bar and its rows from the horizontal one.
        if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
            RECT v = NonClientBarRect(*w, SB_VERT), h = NonClientBarRect(*w, SB_HORZ);
            corner = RECT{v.left, h.top, v.right, h.bottom};
        }
    }
    // A window DC has its origin at the window's corner, as the copied rectangles do.
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    for (int i = 0; i < count; ++i)
        DrawScrollBar(dc, pieces[i].rect, pieces[i].state, pieces[i].vertical, enabled);
    if (corner.right > corner.left && corner.bottom > corner.top)
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(window, dc);
    DisplayBarsDrawn(window);
}

// ---- The mouse on a bar

void user::ScrollBarPress(HWND window, int bar, POINT point, POINT screen) {
    // The held part is settled under the lock; capture, message and redraw follow without it. The
    // owner hears of the request before the redraw, which then shows the position it has set.
    int part = kNoPart;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        RECT r{};
        bool vertical = false, enabled = false;
        if (!Describe(m, window, bar, &r, &vertical, &enabled) || !enabled)
            return;
        // Describe has found the window under this same lock, so the result is not null.
        HWND__* w = Find(m, window);
        ScrollBarState& s = w->bars[bar];
        if (s.disabled)
            return;
        // A size box resizes the top-level window. The start is kept in screen coordinates because
        // the box may move with the window's corner during the drag, which would shift client
        // points.
        if (bar == SB_CTL && (w->style & (SBS_SIZEBOX | SBS_SIZEGRIP))) {
            HWND top = TopLevelOf(m, window);
            s.held = kSizeBox;
            s.sizeFrom = screen;
            s.sizeStart = SIZE{top->rect.right - top->rect.left, top->rect.bottom - top->rect.top};
            part = kSizeBox;
        } else {
            ScrollBarLayout l =
                LayOutScrollBar(s, r.right - r.left, r.bottom - r.top, vertical, enabled);
            int along = vertical ? point.y - r.top : point.x - r.left;
            part = ScrollBarPartAt(l, along);
            if (part == kNoPart)
                return;
            // Recorded before anything is sent: drawing reads it for the pressed look, and
            // ScrollBarRelease does nothing without it.
            s.held = part;
            if (part == kThumb) {
                // The distance from the thumb's start to the pointer, which TrackPosAt takes off
                // on each move.
                s.grab = along - l.thumbStart;
                s.trackPos = s.pos;
            }
        }
    }
    // Moves and the button's release then reach the window even when the pointer has left the bar.
    SetCapture(window);
    // An arrow or page part acts at the press. The thumb sends its first message when a move
    // changes the track position.
    if (part != kThumb && part != kSizeBox)
        Notify(window, bar,
               part == kLineUp     ? SB_LINEUP
               : part == kLineDown ? SB_LINEDOWN
               : part == kPageUp   ? SB_PAGEUP
                                   : SB_PAGEDOWN,
               0);
    if (part != kSizeBox)
        Redraw(window, bar);
}

void user::ScrollBarDrag(HWND window, int bar, POINT point, POINT screen) {
    int track = 0;
    HWND sized = nullptr;
    SIZE size{0, 0};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        RECT r{};
        bool vertical = false, enabled = false;
        if (!Describe(m, window, bar, &r, &vertical, &enabled))
            return;
        // Not null, as Describe has found the window under this same lock.
        ScrollBarState& s = Find(m, window)->bars[bar];
        if (s.held == kSizeBox) {
            sized = TopLevelOf(m, window);
            // The start size plus the pointer's travel since the press: 300 wide, pressed at 500
            // and now at 520, gives 320. Counting from the start, not the last move, lets no error
            // add up. A size stops at 0.
            size = SIZE{std::max(0, s.sizeStart.cx + screen.x - s.sizeFrom.x),
                        std::max(0, s.sizeStart.cy + screen.y - s.sizeFrom.y)};
        } else if (s.held == kThumb) {
            ScrollBarLayout l =
                LayOutScrollBar(s, r.right - r.left, r.bottom - r.top, vertical, enabled);
            track = TrackPosAt(s, l, vertical ? point.y - r.top : point.x - r.left);
            // Several pixels can stand for one position, and moves among them send nothing.
            if (track == s.trackPos)
                return;
            // Stored before the message goes out, so a handler asking for SIF_TRACKPOS gets the
            // new value in full.
            s.trackPos = track;
        } else {
            return;
        }
    }
    if (sized) {
        // Called with the lock released, as resizing sends messages to the window.
        SetWindowPos(sized, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    Notify(window, bar, SB_THUMBTRACK, track);
    Redraw(window, bar);
}

void user::ScrollBarRelease(HWND window, int bar) {
    int held = kNoPart;
    int track = 0;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w)
            return;
        held = w->bars[bar].held;
        track = w->bars[bar].trackPos;
    }
    // A button released without a press on this bar ends here, with no messages.
    if (held == kNoPart)
        return;
    // The thumb's owner reads the track position while it handles SB_THUMBPOSITION.
    if (held == kThumb)
        Notify(window, bar, SB_THUMBPOSITION, track);
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        // Looked up afresh: the lock was free during SB_THUMBPOSITION, and the handler may have
        // destroyed the window.
        if (HWND__* w = Find(m, window)) {
            // Cleared before the capture is released, so the ScrollBarCancel that
            // WM_CAPTURECHANGED leads to finds nothing held. With trackPos back at pos, the thumb
            // returns to the old place unless its owner has set a new position.
            w->bars[bar].held = kNoPart;
            w->bars[bar].trackPos = w->bars[bar].pos;
        }
    }
    // A handler may have given the capture to another window, which then keeps it.
    if (GetCapture() == window)
        ReleaseCapture();
    if (held != kSizeBox) {
        Notify(window, bar, SB_ENDSCROLL, 0);
        Redraw(window, bar);
    }
}

void user::ScrollBarCancel(HWND window, int bar) {
    // Drops the hold without a word to the owner: no SB_THUMBPOSITION and no SB_ENDSCROLL. Nothing
    // is redrawn here, and the caller sees to that where it is needed.
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    if (HWND__* w = Find(m, window)) {
        w->bars[bar].held = kNoPart;
        w->bars[bar].trackPos = w->bars[bar].pos;
    }
}

LRESULT user::NonClientBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The macros keep the sign, which screens left of or above the primary one need.
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int bar = wParam == HTVSCROLL ? SB_VERT : wParam == HTHSCROLL ? SB_HORZ : -1;
    // This message has no hit-test code in wParam, so it comes before the test on bar and lets go
    // of both bars.
    if (message == WM_CAPTURECHANGED) {
        for (int b : {SB_VERT, SB_HORZ})
            ScrollBarCancel(window, b);
        return 0;
    }
    if (bar < 0)
        return 0;
    POINT point = screen;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w)
            return 0;
        RECT at = ScreenRect(m, *w);
        // The layout needs window coordinates; the screen point is passed on as well.
        point = POINT{screen.x - at.left, screen.y - at.top};
    }
    if (message == WM_NCLBUTTONDOWN)
        ScrollBarPress(window, bar, point, screen);
    else if (message == WM_NCMOUSEMOVE)
        ScrollBarDrag(window, bar, point, screen);
    else if (message == WM_NCLBUTTONUP)
        ScrollBarRelease(window, bar);
    return 0;
}

// ---- The calls

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // The limits matter beyond the error code, since bar also indexes the window's bars.
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A control's values go through its own window procedure, which also makes it repaint.
    if (bar == SB_CTL) {
        if (!IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return static_cast<int>(SendMessageA(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                             reinterpret_cast<LPARAM>(info)));
    }
    int pos = 0;
    bool resized = false;
    SIZE client{0, 0};
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = Find(m, window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        ScrollBarState& s = w->bars[bar];
        pos = ApplyScrollInfo(s, *info);
        // Only a new range or page can show, hide or disable the bar; a new position leaves that
        // alone. A range of 0..9 with page 10 hides it, or keeps it shown but disabled with
        // SIF_DISABLENOSCROLL.
        if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
            bool show = true;
            if (CanScroll(s))
                s.disabled = false;
            else if (info->fMask & SIF_DISABLENOSCROLL)
                s.disabled = true;
            else
                show = false;
            DWORD style = show ? (w->style | StyleBit(bar)) : (w->style & ~StyleBit(bar));
            // The client rectangle is read after the style is stored, so it is the size with the
            // bar already shown or gone.
            if (style != w->style) {
                w->style = style;
                resized = true;
                RECT c = ClientScreenRect(m, *w);
                client = SIZE{c.right - c.left, c.bottom - c.top};
            }
        }
    }
    // Sent after the lock is released, since a size handler may set the bar again, as SetRowsBar
    // allows for.
    if (resized) {
        // The client area changed with the frame: the window hears of its new size.
        SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(client.cx), static_cast<WORD>(client.cy)));
        InvalidateRect(window, nullptr, TRUE);
    }
    // A changed frame is drawn even when the caller asked for no redraw.
    if (redraw || resized)
        DrawNonClientBars(window);
    // The position after clamping, which may not be the one asked for.
    return pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) {
        if (!IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return SendMessageA(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE
                                                                                          : FALSE;
    }
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const ScrollBarState& s = w->bars[bar];
    // A hidden bar that was once given values still answers; the call fails only when the bar is
    // neither shown nor set.
    if (!(w->style & StyleBit(bar)) && !s.set) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    ReadScrollInfo(s, *info);
    return TRUE;
}

int GetScrollPos(HWND window, int bar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    // 0 may be a real position or a failed call.
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL GetScrollBarParts(HWND window, int bar, SCROLLBAR_PARTS* parts) {
    if (!parts || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    RECT r{};
    bool vertical = false, enabled = false;
    if (!Describe(m, window, bar, &r, &vertical, &enabled)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    HWND__* w = Find(m, window);
    const ScrollBarState& s = w->bars[bar];
    // Describe measures a control from its client area and a window's own bars from the window, so
    // each needs its matching origin to reach screen coordinates.
    RECT origin = bar == SB_CTL ? ClientScreenRect(m, *w) : ScreenRect(m, *w);
    auto screen = [&](RECT x) {
        return RECT{x.left + origin.left, x.top + origin.top, x.right + origin.left,
                    x.bottom + origin.top};
    };
    ScrollBarLayout l = LayOutScrollBar(s, r.right - r.left, r.bottom - r.top, vertical, enabled);
    *parts = SCROLLBAR_PARTS{};
    parts->shown = r.right > r.left && r.bottom > r.top ? TRUE : FALSE;
    parts->enabled = enabled && !s.disabled ? TRUE : FALSE;
    parts->bar = screen(r);
    parts->lineUp = screen(Along(r, vertical, 0, l.arrow));
    parts->lineDown = screen(Along(r, vertical, l.trackEnd, l.length));
    // Without a thumb the rectangle is left all zero, not an empty one at some place on the
    // screen.
    parts->thumb = l.thumbEnd > l.thumbStart ? screen(Along(r, vertical, l.thumbStart, l.thumbEnd))
                                             : RECT{0, 0, 0, 0};
    return TRUE;
}

// ---- The scroll-bar control

namespace {

// The pointer leads into the model's own record, so it may be used only while the caller holds the
// lock.
ScrollBarState* ControlState(Model& m, HWND window) {
    HWND__* w = Find(m, window);
    return w ? &w->bars[SB_CTL] : nullptr;
}

// Keeps the system's breadth at the edge the alignment style names.
void Align(HWND window, const CREATESTRUCTA& create) {
    DWORD style = static_cast<DWORD>(create.style);
    int x = create.x, y = create.y, cx = create.cx, cy = create.cy;
    int breadthV = GetSystemMetrics(SM_CXVSCROLL), breadthH = GetSystemMetrics(SM_CYHSCROLL);
    // The kind of bar is tested first because the Win32 alignment styles share bits: SBS_TOPALIGN
    // and SBS_LEFTALIGN have one value. Without an alignment style the control keeps the size it
    // was created with.
    if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        if (style & SBS_SIZEBOXBOTTOMRIGHTALIGN) {
            x += cx - breadthV;
            y += cy - breadthH;
        }
        if (style & (SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEBOXBOTTOMRIGHTALIGN)) {
            cx = breadthV;
            cy = breadthH;
        }
    } else if (style & SBS_VERT) {
        // The far edge stays put while the breadth changes: x 10, width 100 and a breadth of 16
        // give x 94 and width 16.
        if (style & SBS_RIGHTALIGN)
            x += cx - breadthV;
        if (style & (SBS_LEFTALIGN | SBS_RIGHTALIGN))
            cx = breadthV;
    } else {
        if (style & SBS_BOTTOMALIGN)
            y += cy - breadthH;
        if (style & (SBS_TOPALIGN | SBS_BOTTOMALIGN))
            cy = breadthH;
    }
    if (x != create.x || y != create.y || cx != create.cx || cy != create.cy)
        MoveWindow(window, x, y, cx, cy, FALSE);
}

// Sets values on the control and draws it when asked; the position after.
int SetControl(HWND window, const SCROLLINFO& info, bool redraw) {
    int pos = 0;
    {
        Model& m = Windows();
        std::lock_guard guard(m.lock);
        ScrollBarState* s = ControlState(m, window);
        if (!s)
            return 0;
        pos = ApplyScrollInfo(*s, info);
        // A control is never hidden by its values: it is disabled when asked to.
        if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
            if (CanScroll(*s))
                s->disabled = false;
            else if (info.fMask & SIF_DISABLENOSCROLL)
                s->disabled = true;
        }
    }
    // The control is marked for painting in either case; redraw only decides whether that happens
    // now or with the next WM_PAINT.
    InvalidateRect(window, nullptr, FALSE);
    if (redraw)
        UpdateWindow(window);
    return pos;
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Model& m = Windows();
    switch (message) {
        case WM_CREATE:
            if (lParam)
                Align(window, *reinterpret_cast<CREATESTRUCTA*>(lParam));
            return 0;
        case WM_ERASEBKGND:
            // Both drawing paths fill the whole client area, so erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (!dc)
                return 0;
            ScrollBarState state;
            DWORD style = 0;
            RECT client{};
            bool enabled = false;
            {
                std::lock_guard guard(m.lock);
                HWND__* w = Find(m, window);
                // If the window is gone the rectangle stays empty and nothing is drawn, but
                // EndPaint still has to follow BeginPaint.
                if (w) {
                    state = w->bars[SB_CTL];
                    style = w->style;
                    RECT c = ClientScreenRect(m, *w);
                    client = RECT{0, 0, c.right - c.left, c.bottom - c.top};
                    enabled = Enabled(*w);
                }
            }
            if (style & (SBS_SIZEBOX | SBS_SIZEGRIP))
                DrawSizeBox(dc, client, (style & SBS_SIZEGRIP) != 0);
            else
                DrawScrollBar(dc, client, state, (style & SBS_VERT) != 0, enabled);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        // A double click counts as a press, so quick clicks on an arrow each scroll.
        case WM_LBUTTONDBLCLK: {
            // A bar control takes keys, and the focus with a press; a size box does not.
            if (!(GetWindowLongPtrA(window, GWL_STYLE) & (SBS_SIZEBOX | SBS_SIZEGRIP)) &&
                !user::TakeFocusForPress(window))
                return 0;
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            POINT screen = point;
            ClientToScreen(window, &screen);
            ScrollBarPress(window, SB_CTL, point, screen);
            return 0;
        }
        case WM_MOUSEMOVE: {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            POINT screen = point;
            ClientToScreen(window, &screen);
            // Comes with every move, pressed or not; ScrollBarDrag ignores it unless the thumb or
            // size box is held.
            ScrollBarDrag(window, SB_CTL, point, screen);
            return 0;
        }
        case WM_LBUTTONUP:
            ScrollBarRelease(window, SB_CTL);
            return 0;
        case WM_CAPTURECHANGED:
            // Also reached from ScrollBarRelease, where the hold is already cleared. When another
            // window takes the capture, this ends the drag, and the repaint removes the pressed
            // look.
            ScrollBarCancel(window, SB_CTL);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN: {
            DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
            if (style & (SBS_SIZEBOX | SBS_SIZEGRIP))
                return 0;
            bool vertical = (style & SBS_VERT) != 0;
            // Stands for no request. Arrow keys that run across the bar's direction keep it and
            // are ignored.
            UINT code = 0xFFFF;
            switch (wParam) {
                case VK_UP:
                    code = vertical ? SB_LINEUP : 0xFFFF;
                    break;
                case VK_DOWN:
                    code = vertical ? SB_LINEDOWN : 0xFFFF;
                    break;
                case VK_LEFT:
                    code = vertical ? 0xFFFF : SB_LINELEFT;
                    break;
                case VK_RIGHT:
                    code = vertical ? 0xFFFF : SB_LINERIGHT;
                    break;
                case VK_PRIOR:
                    code = SB_PAGEUP;
                    break;
                case VK_NEXT:
                    code = SB_PAGEDOWN;
                    break;
                case VK_HOME:
                    code = SB_TOP;
                    break;
                case VK_END:
                    code = SB_BOTTOM;
                    break;
                default:
                    break;
            }
            if (code != 0xFFFF) {
                // A key sends the same pair as a mouse press and release. The bar does not move
                // itself: its owner sets the new position in answer.
                Notify(window, SB_CTL, code, 0);
                Notify(window, SB_CTL, SB_ENDSCROLL, 0);
            }
            return 0;
        }
        case SBM_SETSCROLLINFO:
            if (!lParam)
                return 0;
            // Answers with the new, clamped position, whereas SBM_SETPOS and SBM_SETRANGE answer
            // with the one before.
            return SetControl(window, *reinterpret_cast<LPCSCROLLINFO>(lParam), wParam != 0);
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<LPSCROLLINFO>(lParam);
            // Held until the values are copied, since s points into the model.
            std::lock_guard guard(m.lock);
            ScrollBarState* s = ControlState(m, window);
            if (!info || !s)
                return FALSE;
            ReadScrollInfo(*s, *info);
            return TRUE;
        }
        case SBM_SETPOS: {
            // Read before SetControl replaces it.
            int before = GetScrollPos(window, SB_CTL);
            SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
            SetControl(window, info, lParam != 0);
            return before;
        }
        case SBM_GETPOS: {
            std::lock_guard guard(m.lock);
            ScrollBarState* s = ControlState(m, window);
            return s ? s->pos : 0;
        }
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            int before = GetScrollPos(window, SB_CTL);
            // Only the range is given, so the page is kept, and ApplyScrollInfo fits it and the
            // position to the new limits.
            SCROLLINFO info{
                sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0,
                0,           0};
            SetControl(window, info, message == SBM_SETRANGEREDRAW);
            return before;
        }
        case SBM_GETRANGE: {
            std::lock_guard guard(m.lock);
            ScrollBarState* s = ControlState(m, window);
            if (!s)
                return 0;
            // Either pointer may be null when the caller wants just one end of the range.
            if (auto* min = reinterpret_cast<int*>(wParam))
                *min = s->min;
            if (auto* max = reinterpret_cast<int*>(lParam))
                *max = s->max;
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The class is there from the start, as the system's own.
[[maybe_unused]] const bool g_scrollBarClass = [] {
    // Runs while the program's globals are set up; the constant is there only to make that happen.
    // The class asks for no extra bytes, because a control's values live in its window's
    // bars[SB_CTL].
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScrollBarProc;
    wc.lpszClassName = "ScrollBar";
    RegisterClassA(&wc);
    return true;
}();

} // namespace
