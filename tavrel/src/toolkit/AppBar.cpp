/*
 * Turns a dialog into a desktop toolbar that docks to a screen edge, hides itself there or floats.
 * Window messages and shell notices both arrive in WindowProc, and most changes end in SetState,
 * which registers the bar's place with the shell, moves the window and sets its z-order. m_state
 * holds the settled state, while m_proposedState holds the one a drag would give and is stateNone
 * outside a drag. The bar must be registered with ABM_NEW before it takes a position and removed
 * while its window still exists.
 */
#include "tavrel/AppBar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "platform/SystemInfo.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"

#include "Rects.h"

namespace {

// The callback message through which the shell notifies every bar, process-wide.
const UINT g_appBarMessage = RegisterWindowMessageA("AppBarNotify");

constexpr UINT kHideTimer = 1;
constexpr UINT kHideTimerPeriod = 400;
// In milliseconds: a slide lasts 400 and pauses 10 between steps, so it has at most about 40
// steps.
constexpr DWORD kSlideTime = 400;
constexpr DWORD kSlideTick = 10;

// Relies on the four edges being 0 to 3 and on the floating and empty states lying above them. An
// edge also serves as an index into dockedDims.
bool IsEdge(UINT state) {
    return state <= ABE_BOTTOM;
}

// Covers the primary monitor and starts at 0,0, so its right and bottom are also its width and
// height, as GetEdgeFromPoint assumes.
CRect Screen() {
    return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

} // namespace

IMPLEMENT_DYNAMIC(CAppBar, CDialog)

CAppBar::CAppBar(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    // Read before the window exists. WM_CREATE copies these flags to the bar, and ABN_STATECHANGE
    // compares against them.
    m_taskbarState = static_cast<DWORD>(SHAppBarMessage(ABM_GETSTATE));
    m_state.size = sizeof(APPBARSTATE);
    m_state.state = ABE_BOTTOM;
}

CAppBar::~CAppBar() {
    // Destroyed here, while the object is still a bar, so the shell hears it go.
    if (m_hWnd)
        DestroyWindow();
}

// Fills in the shell's structure for this window. The rectangle goes both ways: the shell may
// alter it, and the caller gets the altered one back. Without one, an empty rectangle is sent.
UINT_PTR CAppBar::SHAppBarMessage(DWORD message, UINT edge, LPARAM lParam, CRect* rect) {
    APPBARDATA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uCallbackMessage = g_appBarMessage;
    data.uEdge = edge;
    if (rect)
        data.rc = *rect;
    data.lParam = lParam;
    UINT_PTR result = ::SHAppBarMessage(message, &data);
    if (rect)
        *rect = data.rc;
    return result;
}

// During a drag the proposed state takes precedence over the settled one.
UINT CAppBar::GetState() const {
    return m_proposedState != stateNone ? m_proposedState : m_state.state;
}

void CAppBar::GetState(APPBARSTATE* state) const {
    if (!state)
        return;
    // The caller's size says how much it can take; never more than the state holds.
    const DWORD size = state->size;
    std::memcpy(state, &m_state, std::min<size_t>(size, sizeof m_state));
    // The copy has overwritten the size field with the bar's own size, so the caller's value is
    // put back.
    state->size = size;
}

void CAppBar::SetState(APPBARSTATE& state) {
    // A caller with a shorter structure changes just the leading fields; the rest keep their
    // values. The size field is then set again, because the copy replaced it.
    std::memcpy(&m_state, &state, std::min<size_t>(state.size, sizeof m_state));
    m_state.size = sizeof m_state;
    if (m_hWnd)
        SetState();
}

void CAppBar::SetState() {
    SetState(GetState());
}

// Asks the shell which bar hides at each edge and looks for this window. It needs a live window: a
// free edge answers null, which would equal a null m_hWnd.
UINT CAppBar::GetAutohideEdge() {
    for (UINT edge = ABE_LEFT; edge <= ABE_BOTTOM; ++edge)
        if (reinterpret_cast<HWND>(SHAppBarMessage(ABM_GETAUTOHIDEBAR, edge)) == m_hWnd)
            return edge;
    return stateNone;
}

void CAppBar::SetState(UINT state) {
    // Gives up the old autohide edge first, since the new state may be another edge or none.
    if (UINT edge = GetAutohideEdge(); edge != stateNone)
        SHAppBarMessage(ABM_SETAUTOHIDEBAR, edge, FALSE);
    m_state.state = state;
    if (state == stateFloat) {
        // An empty rectangle gives back the screen space that a docked bar had reserved.
        CRect none;
        SHAppBarMessage(ABM_SETPOS, state, 0, &none);
        const RECT& f = m_state.floatRect;
        ::SetWindowPos(m_hWnd, nullptr, f.left, f.top, Width(f), Height(f),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (IsEdge(state)) {
        // OnExitSizeMove clears its proposal before calling, so after a drag this is the new
        // state.
        const UINT current = GetState();
        // The shell grants one autohide bar per edge. If it refuses, the bar docks there in the
        // ordinary way and the person is told.
        if (m_state.autohide && !SHAppBarMessage(ABM_SETAUTOHIDEBAR, current, TRUE)) {
            m_state.autohide = FALSE;
            OnAppBarForcedToDocked();
        }
        CRect rect;
        GetRect(current, &rect);
        if (m_state.autohide) {
            // A hiding bar reserves no space, so other windows may use the whole edge.
            CRect none;
            SHAppBarMessage(ABM_SETPOS, ABE_LEFT, 0, &none);
            AdjustLocationForAutohide(m_autohideShown, &rect);
        } else {
            SHAppBarMessage(ABM_SETPOS, current, 0, &rect);
        }
        SlideWindow(rect);
    } else {
        // Reached for stateNone, which WM_DESTROY passes to take the bar off the shell's list.
        SHAppBarMessage(ABM_REMOVE);
    }
    HWND after = HWND_NOTOPMOST;
    if (m_state.alwaysOnTop)
        after = m_fullScreenAppOpen ? HWND_BOTTOM : HWND_TOPMOST;
    ::SetWindowPos(m_hWnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SHAppBarMessage(ABM_ACTIVATE);
    // FALSE marks the state as settled; OnMoving passes TRUE for one still proposed.
    OnAppBarStateChange(FALSE, state);
}

// Works out the docked rectangle for an edge and leaves rect alone for other states. The whole
// screen is offered to the shell, which cuts off what the taskbar and other bars occupy. If it
// moves the bottom up to 740, a bottom bar 40 high gets a top of 700.
void CAppBar::GetRect(UINT state, CRect* rect) {
    if (!IsEdge(state))
        return;
    *rect = Screen();
    // An autohide bar lies over the others at the true screen edge, so the shell is not asked.
    if (!m_state.autohide)
        SHAppBarMessage(ABM_QUERYPOS, state, 0, rect);
    const int dim = static_cast<int>(m_state.dockedDims[state]);
    switch (state) {
        case ABE_LEFT:
            rect->right = rect->left + dim;
            break;
        case ABE_TOP:
            rect->bottom = rect->top + dim;
            break;
        case ABE_RIGHT:
            rect->left = rect->right - dim;
            break;
        default:
            rect->top = rect->bottom - dim;
            break;
    }
}

// Moves the rectangle to its shown or hidden place without changing its size. It returns FALSE,
// with rect untouched, unless the bar is at an edge and set to autohide.
BOOL CAppBar::AdjustLocationForAutohide(BOOL show, CRect* rect) {
    const UINT state = GetState();
    if (!IsEdge(state) || !m_state.autohide)
        return FALSE;
    const CRect screen = Screen();
    const int cx = Width(*rect);
    const int cy = Height(*rect);
    // Zero is already right for a bar shown at the left or top, and for the axis that runs along
    // the edge.
    int x = 0;
    int y = 0;
    if (show) {
        if (state == ABE_RIGHT)
            x = screen.right - cx;
        else if (state == ABE_BOTTOM)
            y = screen.bottom - cy;
    } else {
        // Hidden, a strip two borders wide stays on the screen for the mouse to find.
        switch (state) {
            // With a border of 1 and a width of 60, x is 2 - 60 = -58, which leaves columns 0 and
            // 1 visible.
            case ABE_LEFT:
                x = 2 * GetSystemMetrics(SM_CXBORDER) - cx;
                break;
            case ABE_TOP:
                y = 2 * GetSystemMetrics(SM_CYBORDER) - cy;
                break;
            case ABE_RIGHT:
                x = screen.right - 2 * GetSystemMetrics(SM_CXBORDER);
                break;
            default:
                y = screen.bottom - 2 * GetSystemMetrics(SM_CYBORDER);
                break;
        }
    }
    *rect = CRect(x, y, x + cx, y + cy);
    return TRUE;
}

void CAppBar::ShowHiddenAppBar(BOOL show) {
    CRect rect;
    GetWindowRect(rect);
    if (AdjustLocationForAutohide(show, &rect)) {
        // Recorded only when the bar can really hide, because the timer and the mouse handler
        // decide by this flag.
        m_autohideShown = show;
        SlideWindow(rect);
    }
}

void CAppBar::SlideWindow(const CRect& target) {
    BOOL full = FALSE;
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    CRect start;
    GetWindowRect(start);
    constexpr UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // The slide is drawn only if the person has windows shown in full while dragging; otherwise
    // the bar jumps to its place.
    if (full && start != target) {
        const DWORD begun = ::GetTickCount();
        // Progress follows elapsed time, not a count of steps, so slow drawing makes the slide
        // coarser rather than longer. The unsigned difference stays right when the tick count
        // wraps. The loop can end short of the target, so the exact position is set after it.
        for (DWORD t = 0; t < kSlideTime; t = ::GetTickCount() - begun) {
            // Linear interpolation: from 768 to 728 at t = 100 gives 768 - 40 * 100 / 400 = 758.
            // The signed 64-bit product keeps a negative distance negative, where LONG times DWORD
            // would turn unsigned.
            const auto at = [t](LONG from, LONG to) {
                return static_cast<int>(
                    from - static_cast<LONG>(static_cast<long long>(from - to) * t / kSlideTime));
            };
            const int left = at(start.left, target.left);
            const int top = at(start.top, target.top);
            ::SetWindowPos(m_hWnd, nullptr, left, top, at(start.right, target.right) - left,
                           at(start.bottom, target.bottom) - top, flags);
            UpdateWindow();
            ::Sleep(kSlideTick);
        }
    }
    ::SetWindowPos(m_hWnd, nullptr, target.left, target.top, Width(target), Height(target), flags);
    UpdateWindow();
}

// Picks a state for a pointer position. Floating wins when the point is more than a scroll bar's
// width inside the work area, or when no edge is allowed.
UINT CAppBar::GetEdgeFromPoint(DWORD allowedFlags, CPoint point) {
    if (allowedFlags & allowFloat) {
        RECT area{0, 0, 0, 0};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        const int dx = GetSystemMetrics(SM_CXVSCROLL);
        const int dy = GetSystemMetrics(SM_CYHSCROLL);
        const RECT inner{area.left + dx, area.top + dy, area.right - dx, area.bottom - dy};
        if (Contains(inner, point) || !(allowedFlags & (allowLeftRight | allowTopBottom)))
            return stateFloat;
    }
    const CRect screen = Screen();
    const CPoint centre(screen.right / 2, screen.bottom / 2);
    const UINT horizontal = point.x < centre.x ? ABE_LEFT : ABE_RIGHT;
    const long long dy = std::abs(point.y - centre.y);
    const long long dx = std::abs(point.x - centre.x);
    // Compares dy/height with dx/width by cross-multiplying, which splits the screen along its
    // diagonals. On 1024 by 768, the point (100, 300) has dx 412 and dy 84; 84 * 1024 is less than
    // 412 * 768, so it belongs to the left edge.
    if (dy * screen.right <= dx * screen.bottom && (allowedFlags & allowLeftRight))
        return horizontal;
    if (allowedFlags & allowTopBottom)
        return point.y < centre.y ? ABE_TOP : ABE_BOTTOM;
    // Reached when top and bottom are not allowed, even for a point nearer to one of them.
    return horizontal;
}

UINT CAppBar::CalcProposedState(const CPoint& point) {
    // The key as the person holds it now, as the pointer is where it is now.
    if ((m_allowedFlags & allowFloat) && (GetAsyncKeyState(VK_CONTROL) & 0x8000))
        return stateFloat;
    return GetEdgeFromPoint(m_allowedFlags, point);
}

// Copies the taskbar's flags to the bar, but just those that changed and that the bar is allowed
// to follow.
void CAppBar::MimicState(DWORD changed, DWORD taskbarState) {
    bool any = false;
    const BOOL taskbarAutohide = (taskbarState & ABS_AUTOHIDE) ? TRUE : FALSE;
    if ((changed & ABS_AUTOHIDE) && (m_allowedFlags & followTaskbarAutohide) &&
        m_state.autohide != taskbarAutohide) {
        m_state.autohide = taskbarAutohide;
        any = true;
    }
    if ((changed & ABS_ALWAYSONTOP) && (m_allowedFlags & followTaskbarAlwaysOnTop)) {
        m_state.alwaysOnTop = (taskbarState & ABS_ALWAYSONTOP) ? TRUE : FALSE;
        any = true;
    }
    if (any) {
        SetState();
        // Slides the bar out of sight after the change; it has no effect unless the bar is at an
        // edge and hides.
        ShowHiddenAppBar(FALSE);
    }
}

void CAppBar::OnAppBarStateChange(BOOL /*proposed*/, UINT /*state*/) {}

void CAppBar::OnAppBarForcedToDocked() {
    char title[256] = "";
    ::GetWindowTextA(m_hWnd, title, sizeof title);
    ::MessageBoxA(nullptr,
                  "There is already an auto hidden window on this edge.\nOnly one auto hidden "
                  "window is allowed on each edge.",
                  title, MB_OK | MB_ICONSTOP);
}

void CAppBar::OnABNFullScreenApp(BOOL open) {
    // Stored before SetState, which reads it to put an always-on-top bar at the bottom while a
    // full-screen application is open.
    m_fullScreenAppOpen = open;
    SetState();
}

void CAppBar::OnABNPosChanged() {
    // Just a docked bar shares space with other bars and must ask the shell for its place again.
    if (IsEdge(GetState()) && !m_state.autohide)
        SetState();
}

void CAppBar::OnABNStateChange(DWORD changed, DWORD taskbarState) {
    MimicState(changed, taskbarState);
}

void CAppBar::OnABNWindowArrange(BOOL /*beginning*/) {}

void CAppBar::OnAppBarCallbackMsg(UINT code, LPARAM lParam) {
    switch (code) {
        case ABN_STATECHANGE: {
            const DWORD state = static_cast<DWORD>(SHAppBarMessage(ABM_GETSTATE));
            // The exclusive or leaves the bits that differ: an old state of 1 and a new one of 3
            // give 2, so only the always-on-top flag is passed as changed.
            OnABNStateChange((m_taskbarState ^ state) & (ABS_AUTOHIDE | ABS_ALWAYSONTOP), state);
            m_taskbarState = state;
            break;
        }
        case ABN_POSCHANGED:
            OnABNPosChanged();
            break;
        case ABN_FULLSCREENAPP:
            OnABNFullScreenApp(static_cast<BOOL>(lParam));
            break;
        case ABN_WINDOWARRANGE:
            OnABNWindowArrange(static_cast<BOOL>(lParam));
            break;
        default:
            break;
    }
}

LRESULT CAppBar::OnNcHitTest(CPoint point) {
    LRESULT hit = CDialog::WindowProc(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    // The body drags the bar: the button as it is now (the press is hit-tested before it is
    // taken from the queue); the layer's key state already has the buttons swapped, so the
    // left button is the primary one.
    if (hit == HTCLIENT && (GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        hit = HTCAPTION;
    const UINT state = GetState();
    // HTLEFT to HTBOTTOMRIGHT are the sizing borders and corners; other hits, and a floating bar,
    // keep their normal behaviour.
    if (!IsEdge(state) || hit < HTLEFT || hit > HTBOTTOMRIGHT)
        return hit;
    const bool across = IsEdgeLeftOrRight(state);
    // A step of zero means that the thickness is fixed, so the border offers no sizing.
    if ((across && m_sizeStepX == 0) || (!across && m_sizeStepY == 0))
        return HTBORDER;
    CRect client;
    GetClientRect(client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    // A docked bar can be sized only by the side facing the middle of the screen. The client
    // corners were converted because point is in screen coordinates.
    switch (state) {
        case ABE_LEFT:
            return point.x >= bottomRight.x ? HTRIGHT : HTBORDER;
        case ABE_TOP:
            return point.y >= bottomRight.y ? HTBOTTOM : HTBORDER;
        case ABE_RIGHT:
            return point.x < topLeft.x ? HTLEFT : HTBORDER;
        default:
            return point.y < topLeft.y ? HTTOP : HTBORDER;
    }
}

void CAppBar::OnSizing(UINT side, RECT* rect) {
    CRect window;
    CRect client;
    GetWindowRect(window);
    GetClientRect(client);
    const int frameX = Width(window) - Width(client);
    const int frameY = Height(window) - Height(client);
    // Rounds to the nearest multiple of step, with negative sizes taken as 0. The frame is left
    // out of the rounding: a width of 130 with a frame of 6 and a step of 20 gives 124, then 120,
    // and 126 with the frame. Callers skip a step of 0, which would divide by zero.
    const auto snap = [](int size, int step) {
        size = std::max(size, 0);
        return (size + step / 2) / step * step;
    };
    int width = Width(*rect);
    int height = Height(*rect);
    if (m_sizeStepX > 0)
        width = snap(width - frameX, m_sizeStepX) + frameX;
    if (m_sizeStepY > 0)
        height = snap(height - frameY, m_sizeStepY) + frameY;
    // The side being dragged moves, while the opposite one stays where it is.
    if (side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT)
        rect->left = rect->right - width;
    else if (side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT)
        rect->right = rect->left + width;
    if (side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT)
        rect->top = rect->bottom - height;
    else if (side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT)
        rect->bottom = rect->top + height;
}

void CAppBar::OnMoving(RECT* rect) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    const UINT before = m_proposedState;
    const UINT proposed = CalcProposedState(cursor);
    // On leaving an edge, the window takes its floating size again, centred under the pointer,
    // instead of keeping its docked shape.
    if (proposed == stateFloat && before != stateFloat) {
        const RECT& f = m_state.floatRect;
        const int left = cursor.x - Width(f) / 2;
        *rect = RECT{left, cursor.y, left + Width(f), cursor.y + Height(f)};
    }
    m_proposedState = proposed;
    CRect r(*rect);
    // Replaces the rectangle for an edge and leaves a floating one as the drag has it, so the
    // window snaps to an edge during the drag.
    GetRect(proposed, &r);
    *rect = r;
    OnAppBarStateChange(TRUE, proposed);
}

void CAppBar::OnExitSizeMove() {
    const UINT proposed = m_proposedState;
    // Only the end of a drag that began here changes the state.
    if (proposed == stateNone)
        return;
    // Cleared before SetState runs, so that GetState there answers with the settled state.
    m_proposedState = stateNone;
    CRect window;
    GetWindowRect(window);
    // Still on the same edge, the drag may have been a resize, so the new thickness is kept. A bar
    // arriving at another edge takes the thickness stored for that edge.
    if (proposed == m_state.state && IsEdge(proposed))
        m_state.dockedDims[proposed] =
            static_cast<UINT>(IsEdgeLeftOrRight(proposed) ? Width(window) : Height(window));
    // Saved first, because SetState places a floating window from floatRect.
    if (proposed == stateFloat)
        m_state.floatRect = window;
    SetState(proposed);
}

LRESULT CAppBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The number is registered at run time, so it cannot be a case label.
    if (message == g_appBarMessage) {
        OnAppBarCallbackMsg(static_cast<UINT>(wParam), lParam);
        return 0;
    }
    switch (message) {
        case WM_CREATE: {
            LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            // The dialog must exist before it is registered, and -1 means that creation failed.
            // Passing both flags as changed makes MimicState take up the taskbar's present
            // settings.
            if (result != -1) {
                SetTimer(kHideTimer, kHideTimerPeriod, nullptr);
                SHAppBarMessage(ABM_NEW);
                MimicState(ABS_AUTOHIDE | ABS_ALWAYSONTOP, m_taskbarState);
            }
            return result;
        }
        case WM_DESTROY:
            KillTimer(kHideTimer);
            // Done while the handle is still valid, since the shell knows the bar by it.
            SetState(stateNone);
            break;
        case WM_WINDOWPOSCHANGED: {
            LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            SHAppBarMessage(ABM_WINDOWPOSCHANGED);
            return result;
        }
        case WM_ACTIVATE: {
            LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            // An autohide bar slides away as soon as it loses activation, without waiting for the
            // timer.
            if (LOWORD(wParam) == WA_INACTIVE && m_state.autohide)
                ShowHiddenAppBar(FALSE);
            SHAppBarMessage(ABM_ACTIVATE);
            return result;
        }
        case WM_TIMER:
            if (wParam == kHideTimer) {
                POINT cursor;
                ::GetCursorPos(&cursor);
                CRect near;
                GetWindowRect(near);
                // A margin around the bar keeps it from hiding when the pointer slips just
                // outside: a double-click width of 4 gives 8 pixels on each side.
                const int dx = 2 * GetSystemMetrics(SM_CXDOUBLECLK);
                const int dy = 2 * GetSystemMetrics(SM_CYDOUBLECLK);
                const RECT grown{near.left - dx, near.top - dy, near.right + dx, near.bottom + dy};
                if (::GetActiveWindow() != m_hWnd && !Contains(grown, cursor) && m_state.autohide &&
                    m_autohideShown)
                    ShowHiddenAppBar(FALSE);
                return 0;
            }
            break;
        case WM_NCMOUSEMOVE:
            if (m_state.autohide && !m_autohideShown)
                ShowHiddenAppBar(TRUE);
            break;
        case WM_NCHITTEST:
            return OnNcHitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        case WM_ENTERSIZEMOVE:
            // Starts the proposal from the present state, so OnExitSizeMove also acts after a
            // resize, in which no WM_MOVING arrives.
            m_proposedState = m_state.state;
            break;
        case WM_MOVING:
            // The base class goes first, so the rectangle set by OnMoving is the one the system
            // uses; TRUE reports the message as processed.
            CDialog::WindowProc(message, wParam, lParam);
            OnMoving(reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_SIZING:
            CDialog::WindowProc(message, wParam, lParam);
            OnSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_EXITSIZEMOVE:
            OnExitSizeMove();
            break;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
