// The tab control: its tabs, their layout in one scrolling row or several rows, the
// selection and its notifications, and its painting.

#include "platform/TabControl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Keyboard.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"

namespace {

constexpr int kTextPadding = 6; // each side of a tab's text
// Short texts are widened to this: 5 pixels of text make 17 with the padding, so the tab becomes
// 24 wide. A width fixed through TCM_SETITEMSIZE is not held to it.
constexpr int kMinimumTab = 24;
constexpr int kEdge = 2;   // the tabs' start, and the width of the body's frame
constexpr int kInset = 4;  // the display area within the body's frame
constexpr int kArrow = 16; // each scroll arrow of a single row

struct Tab {
    std::string text;
    LPARAM param = 0;
};

struct TabState {
    // A tab's position here is its index in the messages and in Layout::rects, so code that
    // inserts or erases a tab must also adjust selected and keep first in range.
    std::vector<Tab> tabs;
    // -1 while no tab is selected, otherwise an index below tabs.size(); the insert and delete
    // messages shift it so that it stays on the same tab.
    int selected = -1;
    int first = 0; // the first tab shown in a single row
    // Borrowed from the sender of WM_SETFONT and not deleted here; null leaves the device
    // context's own font in use.
    HFONT font = nullptr;
    SIZE itemSize{0, 0}; // TCM_SETITEMSIZE: the rows' height, and each tab's width with
                         // TCS_FIXEDWIDTH (0: measured)
};

// The right and bottom edges are left out, so a point on the border of two neighbouring tabs
// belongs to one of them, and an empty rectangle holds no point at all.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Holds the state of each tab control by window. It is allocated once and not deleted, so no
// destructor runs on it at exit while a window might still send messages.
user::ControlStates<TabState>& States() {
    static auto* states = new user::ControlStates<TabState>;
    return *states;
}

// How the tabs lie for a width: each tab's rectangle in client coordinates (empty when
// scrolled away), the height of the tab rows, and whether a single row needs its arrows.
struct Layout {
    // Runs parallel to TabState::tabs: the same size and the same order.
    std::vector<RECT> rects;
    int rows = 1;
    // Includes the kEdge margin above the first row, so it is also the y at which the body's frame
    // begins.
    int header = 0;
    bool arrows = false;
};

// The height set by TCM_SETITEMSIZE wins; otherwise it follows the font. A font 13 high gives rows
// of 19, and the floor of 8 keeps a row at 14 even if the metrics come back as zeros.
int RowHeight(HWND window, const TabState& state, HDC dc) {
    HGDIOBJ old = state.font ? SelectObject(dc, state.font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    if (old)
        SelectObject(dc, old);
    (void)window;
    if (state.itemSize.cy > 0)
        return state.itemSize.cy;
    return std::max<int>(metrics.tmHeight, 8) + 6;
}

// Measures with the control's own font, then puts the old one back, since the caller releases the
// device context afterwards. The result has one width for each tab, in order.
std::vector<int> TabWidths(const TabState& state, HDC dc) {
    HGDIOBJ old = state.font ? SelectObject(dc, state.font) : nullptr;
    std::vector<int> widths;
    for (const Tab& tab : state.tabs) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
        widths.push_back(std::max(kMinimumTab, static_cast<int>(size.cx) + 2 * kTextPadding));
    }
    if (old)
        SelectObject(dc, old);
    return widths;
}

// Computes everything afresh from the state, the styles and the given width; nothing is cached, so
// a changed font, text or style needs no more than a repaint. The width is a parameter because
// TCM_ADJUSTRECT asks about sizes the window does not have yet.
Layout LayOut(HWND window, const TabState& state, int width) {
    Layout layout;
    HDC dc = GetDC(window);
    const int rowHeight = RowHeight(window, state, dc);
    std::vector<int> widths = TabWidths(state, dc);
    if ((GetWindowLongPtrA(window, GWL_STYLE) & TCS_FIXEDWIDTH) && state.itemSize.cx > 0)
        std::fill(widths.begin(), widths.end(), static_cast<int>(state.itemSize.cx));
    ReleaseDC(window, dc);
    const bool multiline = (GetWindowLongPtrA(window, GWL_STYLE) & TCS_MULTILINE) != 0;
    layout.rects.assign(state.tabs.size(), RECT{0, 0, 0, 0});
    if (multiline) {
        int x = kEdge, row = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            // The test on x lets a tab that is wider than the control stand alone in its row
            // instead of leaving an empty row before it. With width 200 and three tabs of 80, the
            // tabs start at 2 and 82; the third would end at 242, past 198, and so opens row 1 at
            // x 2.
            if (x > kEdge && x + widths[i] > width - kEdge) {
                ++row;
                x = kEdge;
            }
            layout.rects[i] =
                RECT{x, kEdge + row * rowHeight, x + widths[i], kEdge + (row + 1) * rowHeight};
            x += widths[i];
        }
        layout.rows = row + 1;
    } else {
        // The total counts the tabs scrolled away as well, so the arrows do not vanish once the
        // row has been scrolled far enough for the rest to fit. A lone tab gets no arrows, as
        // there is nothing to scroll to.
        int total = kEdge;
        for (int w : widths)
            total += w;
        layout.arrows = total > width - kEdge && state.tabs.size() > 1;
        int x = kEdge;
        // Tabs before first keep the empty rectangle assigned above, which makes Paint skip them
        // and HitTest miss them.
        for (size_t i = static_cast<size_t>(std::max(0, state.first)); i < widths.size(); ++i) {
            layout.rects[i] = RECT{x, kEdge, x + widths[i], kEdge + rowHeight};
            x += widths[i];
        }
    }
    layout.header = kEdge + layout.rows * rowHeight;
    return layout;
}

Layout LayOut(HWND window, const TabState& state) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    return LayOut(window, state, client.right);
}

// The two arrows share this rectangle, 32 pixels wide at the right end of the row; the left arrow
// takes its first kArrow pixels. Callers use it only when layout.arrows is set.
RECT ArrowsRect(HWND window, const Layout& layout) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    return RECT{client.right - 2 * kArrow, kEdge, client.right, layout.header};
}

int HitTest(HWND window, const TabState& state, POINT point) {
    Layout layout = LayOut(window, state);
    // The arrows are painted over the row, so they are tested first: a tab that runs on beneath
    // them must not be hit there.
    if (layout.arrows) {
        RECT arrows = ArrowsRect(window, layout);
        if (Inside(arrows, point))
            return -1;
    }
    for (size_t i = 0; i < layout.rects.size(); ++i)
        if (Inside(layout.rects[i], point))
            return static_cast<int>(i);
    return -1;
}

// A single row scrolls until the tab stands wholly left of its arrows (or first).
void ShowTab(HWND window, TabState& state, int index) {
    // TCM_SETCURSEL passes -1 to clear the selection, and then there is nothing to show. Any other
    // index must be below the number of tabs, since it is used on rects below.
    if (index < 0)
        return;
    if (index < state.first) {
        state.first = index;
        return;
    }
    if (GetWindowLongPtrA(window, GWL_STYLE) & TCS_MULTILINE)
        return;
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // Each turn scrolls one tab further and lays the row out again; it ends at the latest when the
    // tab itself is first. With five tabs of 60 in a client width of 200 the limit is 168: tab 3
    // ends at 242, then 182, then 122, so first stops at 2.
    for (;;) {
        const Layout layout = LayOut(window, state);
        const int limit = layout.arrows ? client.right - 2 * kArrow : client.right;
        if (state.first >= index || layout.rects[static_cast<size_t>(index)].right <= limit)
            return;
        ++state.first;
    }
}

// Sends WM_NOTIFY to the parent and returns its answer; without a parent the answer is 0, which
// Choose takes as consent. The header lives on the stack, which is enough because SendMessageA
// returns only after the parent has handled it.
LRESULT Notify(HWND window, UINT code) {
    HWND parent = GetParent(window);
    if (!parent)
        return 0;
    NMHDR header{window, static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_ID)), code};
    return SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The user picks a tab: the parent may refuse; the row scrolls to show it.
void Choose(HWND window, int index) {
    TabState* state = States().Find(window);
    // Picking the tab already selected ends here, so the parent hears nothing when no change would
    // follow.
    if (!state || index < 0 || index >= static_cast<int>(state->tabs.size()) ||
        index == state->selected)
        return;
    if (Notify(window, TCN_SELCHANGING))
        return;
    state = States().Find(window); // the parent may have done anything meanwhile
    if (!state || index >= static_cast<int>(state->tabs.size()))
        return;
    // The new selection is stored before TCN_SELCHANGE goes out, so a parent that asks
    // TCM_GETCURSEL in its handler gets the new tab. The state is not touched after that last
    // notification, which may even destroy the window.
    state->selected = index;
    ShowTab(window, *state, index);
    InvalidateRect(window, nullptr, TRUE);
    Notify(window, TCN_SELCHANGE);
}

// Draws the body's frame first and the tabs over it, then the arrows last so that they cover
// whatever lies beneath them.
void Paint(HWND window, TabState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    Layout layout = LayOut(window, state);
    RECT body{client.left, layout.header, client.right, client.bottom};
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const int limit = layout.arrows ? client.right - 2 * kArrow : client.right;
    for (size_t i = 0; i < state.tabs.size(); ++i) {
        RECT r = layout.rects[i];
        // Skips tabs scrolled away, whose rectangles are empty, and those that begin under the
        // arrows or past the client area; a tab that only reaches over the limit is cut there.
        if (r.right <= r.left || r.left >= limit)
            continue;
        r.right = std::min<LONG>(r.right, limit);
        const bool selected = static_cast<int>(i) == state.selected;
        if (selected) {
            // The selected tab stands out and joins the body: its frame opens downwards.
            r.top -= 1;
            // Wipes the strip where the tab meets the body: one pixel of the tab's foot and the
            // two pixels of the body's raised edge below it. This has to come after the body's
            // frame is drawn.
            RECT join{r.left + 1, r.bottom - 1, r.right - 1, r.bottom + 2};
            FillRect(dc, &join, GetSysColorBrush(COLOR_BTNFACE));
        }
        RECT frame = r;
        DrawEdge(dc, &frame, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        RECT text = r;
        // DT_NOPREFIX draws an ampersand in the text as it is instead of underlining the next
        // letter.
        DrawTextA(dc, state.tabs[i].text.c_str(), -1, &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The focus is shown round the selected tab's text.
        if (selected && GetFocus() == window) {
            RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
            DrawFocusRect(dc, &focus);
        }
    }
    if (layout.arrows) {
        RECT arrows = ArrowsRect(window, layout);
        RECT left{arrows.left, arrows.top, arrows.left + kArrow, arrows.bottom};
        RECT right{arrows.left + kArrow, arrows.top, arrows.right, arrows.bottom};
        FillRect(dc, &arrows, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &left, EDGE_RAISED, BF_RECT);
        DrawEdge(dc, &right, EDGE_RAISED, BF_RECT);
        DrawTextA(dc, "<", 1, &left, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        DrawTextA(dc, ">", 1, &right, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The old font goes back before EndPaint, which gives up the device context.
    if (oldFont)
        SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state is made with the window's first non-client message and dropped with WM_NCDESTROY,
    // the last one. Messages outside that span find no state and take the default handling.
    if (message == WM_NCCREATE) {
        States().Make(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(window);
        return 0;
    }
    TabState* state = States().Find(window);
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    // Taken before the message is handled: after an insertion or deletion below, it is still the
    // old number of tabs.
    const int count = static_cast<int>(state->tabs.size());
    switch (message) {
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case TCM_GETITEMCOUNT:
            return count;
        case TCM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item)
                return -1;
            Tab tab;
            if ((item->mask & TCIF_TEXT) && item->pszText)
                tab.text = item->pszText;
            if (item->mask & TCIF_PARAM)
                tab.param = item->lParam;
            // An index past the end appends and a negative one inserts at the front, so the index
            // returned may differ from the one asked for.
            const int index = std::clamp(static_cast<int>(wParam), 0, count);
            state->tabs.insert(state->tabs.begin() + index, std::move(tab));
            // Keeps the same tab selected: with tab 2 selected, an insertion at 1 makes it 3. An
            // empty selection of -1 is below every index and stays.
            if (state->selected >= index)
                ++state->selected;
            InvalidateRect(window, nullptr, TRUE);
            return index;
        }
        case TCM_GETITEMA:
        case TCM_SETITEMA: {
            auto* item = reinterpret_cast<TCITEMA*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!item || index < 0 || index >= count)
                return FALSE;
            Tab& tab = state->tabs[static_cast<size_t>(index)];
            if (message == TCM_SETITEMA) {
                // With TCIF_TEXT set, a null pointer clears the text; without the flag the old
                // text is kept.
                if (item->mask & TCIF_TEXT)
                    tab.text = item->pszText ? item->pszText : "";
                if (item->mask & TCIF_PARAM)
                    tab.param = item->lParam;
                InvalidateRect(window, nullptr, TRUE);
                return TRUE;
            }
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                // One place is kept for the terminator: "General" copied into a buffer of 4
                // arrives as "Gen".
                const size_t n =
                    std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
                tab.text.copy(item->pszText, n);
                item->pszText[n] = '\0';
            }
            if (item->mask & TCIF_PARAM)
                item->lParam = tab.param;
            return TRUE;
        }
        case TCM_DELETEITEM: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= count)
                return FALSE;
            state->tabs.erase(state->tabs.begin() + index);
            if (state->selected == index)
                state->selected = -1;
            else if (state->selected > index)
                --state->selected;
            // count - 2 is the last index after the deletion. With four tabs and first at 3,
            // deleting one pulls first back to 2, so the row still shows a tab; the outer max
            // covers the deletion of the last tab.
            state->first = std::clamp(state->first, 0, std::max(0, count - 2));
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        }
        // Width and height travel packed in one value each way, and the previous size is returned.
        // A zero in either half goes back to measuring that dimension.
        case TCM_SETITEMSIZE: {
            const SIZE before = state->itemSize;
            state->itemSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
            InvalidateRect(window, nullptr, TRUE);
            return MAKELONG(static_cast<WORD>(before.cx), static_cast<WORD>(before.cy));
        }
        case TCM_DELETEALLITEMS:
            state->tabs.clear();
            state->selected = -1;
            state->first = 0;
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        // For a tab scrolled out of a single row this succeeds with an empty rectangle.
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!rect || index < 0 || index >= count)
                return FALSE;
            *rect = LayOut(window, *state).rects[static_cast<size_t>(index)];
            return TRUE;
        }
        case TCM_GETCURSEL:
            return state->selected;
        // Unlike Choose, this changes the selection without asking or telling the parent. -1
        // clears it; the previous index is returned, and -1 also stands for a refused index.
        case TCM_SETCURSEL: {
            const int index = static_cast<int>(wParam);
            if (index < -1 || index >= count)
                return -1;
            const int before = state->selected;
            state->selected = index;
            ShowTab(window, *state, index);
            InvalidateRect(window, nullptr, TRUE);
            return before;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!info)
                return -1;
            const int index = HitTest(window, *state, info->pt);
            info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return index;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return 0;
            // A nonzero wParam turns a display area into the window rectangle round it, zero does
            // the reverse. With a header of 21, a window of 0,0,200,100 gives the display area
            // 4,25,196,96, and that leads back to the same window.
            if (wParam) {
                // The insets are added back before laying out, because with several rows the
                // header's height depends on the full width: 192 must be laid out as 200 for both
                // directions to agree.
                const int width = (rect->right - rect->left) + 2 * kInset;
                const Layout layout = LayOut(window, *state, width);
                rect->left -= kInset;
                rect->right += kInset;
                rect->top -= layout.header + kInset;
                rect->bottom += kInset;
            } else {
                const Layout layout = LayOut(window, *state, rect->right - rect->left);
                rect->left += kInset;
                rect->right -= kInset;
                rect->top += layout.header + kInset;
                rect->bottom -= kInset;
            }
            return 0;
        }
        case TCM_GETROWCOUNT:
            return LayOut(window, *state).rows;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const Layout layout = LayOut(window, *state);
            if (layout.arrows) {
                RECT arrows = ArrowsRect(window, layout);
                // An arrow scrolls by one tab and leaves the selection and the focus alone. The
                // bounds keep first between 0 and the last tab.
                if (Inside(arrows, point)) {
                    if (point.x < arrows.left + kArrow)
                        state->first = std::max(0, state->first - 1);
                    else
                        state->first = std::min(count - 1, state->first + 1);
                    InvalidateRect(window, nullptr, TRUE);
                    return 0;
                }
            }
            // A press beside the tabs is a press on the background: the focus stays.
            const int index = HitTest(window, *state, point);
            if (index < 0)
                return 0;
            // Taking the focus sends messages to other code, so the old state pointer is not used
            // after it; Choose looks the state up again and checks the index anew.
            if (!user::TakeFocusForPress(window))
                return 0;
            Choose(window, index);
            return 0;
        }
        // The arrow keys stop at the first and last tab instead of wrapping. With nothing
        // selected, Right picks tab 0 and Left does nothing.
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_LEFT) && state->selected > 0)
                Choose(window, state->selected - 1);
            else if (wParam == static_cast<WPARAM>(VK_RIGHT) && state->selected + 1 < count)
                Choose(window, state->selected + 1);
            return 0;
        case WM_PAINT:
            Paint(window, *state);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Registers the window class while the program's static objects are initialised; the comma
// expression only gives the call a value to store.
const bool g_registered =
    (user::RegisterControlClass(WC_TABCONTROLA, TabProc, COLOR_BTNFACE), true);

} // namespace

// Defines the run-time class information that MFC's IsKindOf and similar checks use. It stands
// outside the unnamed namespace because it defines members of CTabCtrl.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
