// The combo box: an edit field (or, for a drop-down list, a field of its own that shows the
// selection) over a list of ListBox.cpp's kind, always shown or dropped down below it.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/SystemMetrics.h"
#include "user/ListBoxModel.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/TypeAhead.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

constexpr int kListId = 1000;
constexpr int kEditId = 1001;
// The edit control's messages and notices the combo passes on.
constexpr UINT kEditGetSel = 0x00B0;
constexpr UINT kEditSetSel = 0x00B1;
constexpr UINT kEditLimitText = 0x00C5;
constexpr UINT kEditSetFocus = 0x0100;
constexpr UINT kEditKillFocus = 0x0200;
constexpr UINT kEditChange = 0x0300;
constexpr UINT kEditUpdate = 0x0400;
constexpr int kF4 = 0x73;

struct Combo {
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    bool focused = false;
    bool settingText = false; // the combo itself sets the edit's text: no CBN_EDITCHANGE
    int fieldHeight = 19;
    int listHeight = 100;
    HFONT font = nullptr;
    // What the list was dropped over, for Escape to put back.
    int selectionBefore = -1;
    std::string textBefore;
    user::TypeAhead typed; // letters typed on a drop-down list
};

// The edit class's own procedure, under the keys a combo takes from its edit.
std::atomic<WNDPROC> g_editProc{nullptr};
// The list class's own procedure, under what a combo adds to its dropped list.
std::atomic<WNDPROC> g_listProc{nullptr};

std::mutex g_lock;
std::unordered_map<HWND, std::unique_ptr<Combo>>& Combos() {
    static auto* combos = new std::unordered_map<HWND, std::unique_ptr<Combo>>;
    return *combos;
}

Combo* FindCombo(HWND window) {
    std::lock_guard guard(g_lock);
    auto it = Combos().find(window);
    return it == Combos().end() ? nullptr : it->second.get();
}

// The combo a dropped list belongs to.
HWND ComboOfList(HWND list) {
    std::lock_guard guard(g_lock);
    for (const auto& [combo, c] : Combos())
        if (c->list == list)
            return combo;
    return nullptr;
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

DWORD KindOf(HWND window) {
    return StyleOf(window) & 0x3;
}

void Notify(HWND window, UINT code) {
    HWND parent = GetParent(window);
    if (!parent)
        return;
    UINT id = static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(window));
}

std::string ItemText(const Combo& c, int index) {
    LRESULT length = SendMessageA(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(c.list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// The field shows the selected item: the edit takes its text, a drop-down list repaints.
LRESULT SetEditText(Combo& c, LPARAM text) {
    c.settingText = true;
    LRESULT result = SendMessageA(c.edit, WM_SETTEXT, 0, text);
    c.settingText = false;
    return result;
}

void ShowSelection(HWND window, Combo& c) {
    int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
    if (c.edit) {
        std::string text = cur >= 0 ? ItemText(c, cur) : std::string();
        SetEditText(c, reinterpret_cast<LPARAM>(text.c_str()));
    }
    InvalidateRect(window, nullptr, FALSE);
}

// Whole rows for the list unless the combo is made without them.
bool Integral(HWND window) {
    return (StyleOf(window) & (CBS_NOINTEGRALHEIGHT | CBS_OWNERDRAWVARIABLE)) == 0;
}

// The list's frame and bars around its rows.
int AroundRows(const Combo& c) {
    RECT frame{};
    RECT client{};
    GetWindowRect(c.list, &frame);
    GetClientRect(c.list, &client);
    return static_cast<int>(frame.bottom - frame.top - client.bottom);
}

// A list's height cut to a whole number of rows, when at least one fits.
int WholeRows(const Combo& c, int height) {
    const int around = AroundRows(c);
    const int row = std::max(1, static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0)));
    const int rows = (height - around) / row;
    return rows > 0 ? around + rows * row : height;
}

void Layout(HWND window, Combo& c) {
    RECT r{0, 0, 0, 0};
    GetClientRect(window, &r);
    bool simple = KindOf(window) == CBS_SIMPLE;
    int button = simple ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (c.edit)
        MoveWindow(c.edit, 0, 0, std::max(0, static_cast<int>(r.right) - button), c.fieldHeight,
                   TRUE);
    if (simple && c.list) {
        // Placed whole first: the rows are counted inside the frame it then has.
        const int height = std::max(0, static_cast<int>(r.bottom) - c.fieldHeight);
        MoveWindow(c.list, 0, c.fieldHeight, r.right, height, TRUE);
        if (Integral(window) && WholeRows(c, height) != height)
            MoveWindow(c.list, 0, c.fieldHeight, r.right, WholeRows(c, height), TRUE);
    }
}

// The dropped list's height: the combo's own, or less when its items need less; whole rows
// unless the combo was made without them.
int DroppedHeight(HWND window, const Combo& c) {
    const int around = AroundRows(c);
    const int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
    const bool variable = (StyleOf(c.list) & LBS_OWNERDRAWVARIABLE) != 0;
    int needed = around;
    for (int i = 0; i < count && needed < c.listHeight; ++i)
        needed +=
            std::max(0, static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT,
                                                      static_cast<WPARAM>(variable ? i : 0), 0)));
    const int height = std::clamp(needed, std::min(c.fieldHeight, c.listHeight), c.listHeight);
    return Integral(window) ? WholeRows(c, height) : height;
}

void Drop(HWND window, Combo& c, bool show) {
    if (KindOf(window) == CBS_SIMPLE || show == c.dropped || !c.list)
        return;
    if (show) {
        Notify(window, CBN_DROPDOWN);
        RECT r{};
        GetWindowRect(window, &r);
        c.dropped = true;
        c.selectionBefore = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
        if (c.edit) {
            const int length = GetWindowTextLengthA(c.edit);
            c.textBefore.assign(static_cast<size_t>(std::max(0, length)) + 1, '\0');
            c.textBefore.resize(static_cast<size_t>(
                std::max(0, GetWindowTextA(c.edit, c.textBefore.data(), length + 1))));
        }
        SetWindowPos(c.list, HWND_TOP, r.left, r.top + c.fieldHeight, r.right - r.left,
                     DroppedHeight(window, c), SWP_SHOWWINDOW | SWP_NOACTIVATE);
        int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
        if (cur >= 0)
            SendMessageA(c.list, LB_SETTOPINDEX, static_cast<WPARAM>(cur), 0);
        // The combo holds the mouse while its list is down, as a menu does, so that a press
        // anywhere else (on another program too) reaches it and closes the list.
        SetCapture(window);
    } else {
        c.dropped = false;
        ShowWindow(c.list, SW_HIDE);
        if (HWND held = GetCapture(); held == window || held == c.list)
            ReleaseCapture();
        Notify(window, CBN_CLOSEUP);
    }
    InvalidateRect(window, nullptr, FALSE);
}

// A user's move of the selection by the keys of a closed drop-down list.
void MoveSelection(HWND window, Combo& c, int by) {
    int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
    if (!count)
        return;
    int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
    int to = std::clamp(cur < 0 ? 0 : cur + by, 0, count - 1);
    if (to == cur)
        return;
    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    ShowSelection(window, c);
    Notify(window, CBN_SELCHANGE);
}

// Letters typed on a drop-down list pick the next item that begins with them, as in a list
// box, whether the list is dropped or not; the field shows it and the parent hears of it as
// of a move by the arrows.
void PickByLetter(HWND window, Combo& c, char letter) {
    const DWORD style = StyleOf(window);
    const bool strings =
        !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
    if (!c.list || !strings)
        return;
    const int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
    const int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
    const int found = c.typed.Type(letter, count, cur, [&](int i) {
        const auto length = SendMessageA(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        SendMessageA(c.list, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::strlen(text.c_str()));
        return text;
    });
    if (found < 0 || found == cur)
        return;
    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    ShowSelection(window, c);
    Notify(window, CBN_SELCHANGE);
}

// Return chooses the entry the list shows; Escape puts back what was chosen before it
// dropped. Either way the list closes and the dialog runs on.
void CloseUp(HWND window, Combo& c, bool choose) {
    if (!c.dropped)
        return;
    if (!choose) {
        const int now = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
        if (now != c.selectionBefore) {
            SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.selectionBefore), 0);
            ShowSelection(window, c);
            Notify(window, CBN_SELCHANGE);
        }
        if (c.edit)
            SetEditText(c, reinterpret_cast<LPARAM>(c.textBefore.c_str()));
    }
    Notify(window, choose ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Drop(window, c, false);
}

// The focus left for another control: the list closes with what the field shows.
void FocusLeft(HWND window, Combo& c) {
    HWND now = GetFocus();
    if (c.dropped && now != c.list && now != c.edit && now != window)
        CloseUp(window, c, true);
}

// A user's choice of an item by the keys or the wheel of a closed drop-down: the field
// shows it and the parent hears of it, as of a move by the arrows.
void PickItem(HWND window, Combo& c, int to) {
    const int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
    if (count <= 0)
        return;
    to = std::clamp(to, 0, count - 1);
    if (to == static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0)))
        return;
    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    ShowSelection(window, c);
    Notify(window, CBN_SELCHANGE);
}

// The rows the dropped list shows.
int PageOf(HWND window, const Combo& c) {
    return PageRows(DroppedHeight(window, c) - AroundRows(c),
                    static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0)));
}

// Home, End, Page Up and Page Down on a closed drop-down list: true when the key is one.
bool ClosedListKey(HWND window, Combo& c, WPARAM key) {
    const int count = static_cast<int>(SendMessageA(c.list, LB_GETCOUNT, 0, 0));
    const int cur = std::max(0, static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0)));
    switch (key) {
        case VK_HOME:
            PickItem(window, c, 0);
            return true;
        case VK_END:
            PickItem(window, c, count - 1);
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            // Closed, the list shows only the choice: as a dropped list starting there pages.
            PickItem(window, c, PagedTo(cur, cur, PageOf(window, c), count, key == VK_NEXT));
            return true;
        default:
            return false;
    }
}

bool Holds(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The list's own scroll bar under a point of the screen (SB_VERT, SB_HORZ), or -1.
int ListBarAt(HWND list, POINT screen) {
    Model& m = Windows();
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, list);
    return w ? NonClientBarAt(m, *w, screen) : -1;
}

// A press while the list is down and the combo holds the mouse. On the list it is the
// list's (a row or its scroll bar); a left press on the combo's field or button is the
// combo's own (the field's caret goes there, the button closes the list). Any other press,
// on the dialog, its caption or another program, closes the list with what the field shows
// and goes no further, as a press outside a menu does. False for the combo's own presses.
bool PressWhileDropped(HWND window, Combo& c, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!c.dropped || !c.list || GetCapture() != window)
        return false;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &screen);
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    RECT list{};
    GetWindowRect(c.list, &list);
    if (Holds(list, screen)) {
        POINT inside = screen;
        ScreenToClient(c.list, &inside);
        RECT rows{};
        GetClientRect(c.list, &rows);
        if (!left)
            return true;
        if (Holds(rows, inside))
            SendMessageA(c.list, message, wParam,
                         MAKELPARAM(static_cast<WORD>(inside.x), static_cast<WORD>(inside.y)));
        else if (const int bar = ListBarAt(c.list, screen); bar >= 0)
            SendMessageA(c.list, WM_NCLBUTTONDOWN, bar == SB_VERT ? HTVSCROLL : HTHSCROLL,
                         MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        return true;
    }
    RECT own{};
    GetWindowRect(window, &own);
    if (left && Holds(own, screen)) {
        RECT field{};
        if (c.edit && GetWindowRect(c.edit, &field) && Holds(field, screen)) {
            CloseUp(window, c, true);
            POINT inside = screen;
            ScreenToClient(c.edit, &inside);
            SendMessageA(c.edit, message, wParam,
                         MAKELPARAM(static_cast<WORD>(inside.x), static_cast<WORD>(inside.y)));
            return true;
        }
        return false;
    }
    CloseUp(window, c, true);
    return true;
}

// A release or a move that was queued for the combo before a press it passed on made the
// list take the mouse: it goes on to the list, on its scroll bar as the bar's.
bool PassedOn(HWND window, Combo& c, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!c.dropped || !c.list || GetCapture() != c.list)
        return false;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &screen);
    if (const int bar = HeldNonClientBar(c.list); bar >= 0) {
        SendMessageA(c.list, message == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE,
                     bar == SB_VERT ? HTVSCROLL : HTHSCROLL,
                     MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        return true;
    }
    POINT inside = screen;
    ScreenToClient(c.list, &inside);
    SendMessageA(c.list, message, wParam,
                 MAKELPARAM(static_cast<WORD>(inside.x), static_cast<WORD>(inside.y)));
    return true;
}

// The dropped list's frame: one dark line, which shows over any window under it.
void FrameList(HWND list) {
    RECT r{};
    GetWindowRect(list, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HDC dc = GetWindowDC(list);
    if (!dc)
        return;
    Fill(dc, 0, 0, width, 1, COLOR_WINDOWFRAME);
    Fill(dc, 0, height - 1, width, height, COLOR_WINDOWFRAME);
    Fill(dc, 0, 0, 1, height, COLOR_WINDOWFRAME);
    Fill(dc, width - 1, 0, width, height, COLOR_WINDOWFRAME);
    ReleaseDC(list, dc);
}

// A combo's dropped list: framed as a pop-up is, and the mouse goes back to the combo when
// the list lets go of it (a press on a row or the scroll bar ended) while it is still down.
LRESULT ComboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC own = g_listProc.load();
    if (!own)
        return DefWindowProcA(list, message, wParam, lParam);
    const LRESULT result = CallWindowProcA(own, list, message, wParam, lParam);
    if (message == WM_PAINT && IsWindow(list)) {
        FrameList(list);
    } else if (message == WM_CAPTURECHANGED && lParam == 0 && !GetCapture()) {
        HWND combo = ComboOfList(list);
        Combo* c = combo ? FindCombo(combo) : nullptr;
        if (c && c->dropped)
            SetCapture(combo);
    }
    return result;
}

bool DroppedKey(const MSG* msg) {
    return msg && msg->message == WM_KEYDOWN &&
           (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

// The edit of a combo with one: the keys that drop, walk and close the list are the
// combo's.
LRESULT ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC own = g_editProc.load();
    if (!own)
        return DefWindowProcA(edit, message, wParam, lParam);
    HWND combo = GetParent(edit);
    Combo* c = FindCombo(combo);
    if (!c)
        return CallWindowProcA(own, edit, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        LRESULT code = CallWindowProcA(own, edit, message, wParam, lParam);
        if (c->dropped && DroppedKey(reinterpret_cast<const MSG*>(lParam)))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        const bool alt = message == WM_SYSKEYDOWN;
        const bool drop =
            static_cast<int>(wParam) == kF4 || (alt && (wParam == VK_DOWN || wParam == VK_UP));
        const bool walk = !alt && (wParam == VK_UP || wParam == VK_DOWN ||
                                   (c->dropped && (wParam == VK_PRIOR || wParam == VK_NEXT)));
        const bool close = !alt && c->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE);
        if (drop || walk || close)
            return SendMessageA(combo, message, wParam, lParam);
    }
    return CallWindowProcA(own, edit, message, wParam, lParam);
}

void PaintField(HWND window, const Combo& c, HDC dc) {
    RECT r{0, 0, 0, 0};
    GetClientRect(window, &r);
    DWORD kind = KindOf(window);
    Fill(dc, 0, 0, r.right, r.bottom, kind == CBS_SIMPLE ? COLOR_BTNFACE : COLOR_WINDOW);
    if (kind == CBS_SIMPLE)
        return;
    int button = GetSystemMetrics(SM_CXVSCROLL);
    RECT field{0, 0, std::max(0, static_cast<int>(r.right) - button), c.fieldHeight};
    if (kind == CBS_DROPDOWNLIST) {
        int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
        DWORD style = StyleOf(window);
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            UINT id = static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID));
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_COMBOBOX;
            draw.CtlID = id;
            draw.itemID = static_cast<UINT>(cur);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = ODS_COMBOBOXEDIT | (c.focused ? ODS_SELECTED | ODS_FOCUS : 0);
            draw.hwndItem = window;
            draw.hDC = dc;
            draw.rcItem = field;
            draw.itemData = cur >= 0 ? static_cast<ULONG_PTR>(SendMessageA(
                                           c.list, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0))
                                     : 0;
            SendMessageA(GetParent(window), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&draw));
        } else {
            // Disabled, the choice is greyed on the face colour, as a disabled field shows.
            const bool enabled = IsWindowEnabled(window) != FALSE;
            Fill(dc, field.left, field.top, field.right, field.bottom,
                 c.focused ? COLOR_HIGHLIGHT
                 : enabled ? COLOR_WINDOW
                           : COLOR_BTNFACE);
            std::string text = cur >= 0 ? ItemText(c, cur) : std::string();
            HGDIOBJ old = c.font ? SelectObject(dc, c.font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(c.focused ? COLOR_HIGHLIGHTTEXT
                                         : enabled ? COLOR_WINDOWTEXT
                                                   : COLOR_GRAYTEXT));
            ExtTextOutA(dc, 2, 2, ETO_CLIPPED, &field, text.c_str(), static_cast<UINT>(text.size()),
                        nullptr);
            if (old)
                SelectObject(dc, old);
        }
    }
    RECT box{field.right, 0, r.right, c.fieldHeight};
    RaisedBox(dc, box, c.dropped);
    Arrow(dc, box, true, false, IsWindowEnabled(window) != FALSE);
}

void Create(HWND window, Combo& c, const CREATESTRUCTA& create) {
    DWORD style = static_cast<DWORD>(create.style);
    DWORD kind = style & 0x3;
    // The combo sizes its list itself, to whole rows unless CBS_NOINTEGRALHEIGHT.
    DWORD listStyle = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    int width = std::max(0, create.cx);
    if (kind == CBS_SIMPLE) {
        c.list = CreateWindowExA(
            0, kComboListClass, "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, width, 0, window,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), create.hInstance, window);
    } else {
        c.list = CreateWindowExA(0, kComboListClass, "", WS_POPUP | listStyle, 0, 0, width,
                                 c.listHeight, window, nullptr, create.hInstance, window);
        if (c.list) {
            SetWindowLongPtrA(c.list, GWLP_ID, kListId);
            auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(c.list, GWLP_WNDPROC));
            if (own && own != ComboListProc) {
                g_listProc = own;
                SetWindowLongPtrA(c.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboListProc));
            }
        }
    }
    if (c.list)
        c.fieldHeight = static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0)) + 6;
    c.listHeight = std::max(c.fieldHeight, create.cy - c.fieldHeight);
    if (kind != CBS_DROPDOWNLIST) {
        // The edit control's class may be missing: the combo then keeps its text itself.
        c.edit = CreateWindowExA(
            0, "Edit", create.lpszName ? create.lpszName : "",
            WS_CHILD | WS_VISIBLE | (style & WS_DISABLED) | 0x0080 /* ES_AUTOHSCROLL */, 0, 0,
            width, c.fieldHeight, window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)),
            create.hInstance, nullptr);
        if (c.edit) {
            auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(c.edit, GWLP_WNDPROC));
            if (own && own != ComboEditProc) {
                g_editProc = own;
                SetWindowLongPtrA(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
            }
        }
    }
    // Simple combos keep the height they were given; the others show their field alone.
    if (kind != CBS_SIMPLE)
        SetWindowPos(window, nullptr, 0, 0, create.cx, c.fieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout(window, c);
}

UINT ListMessage(UINT message) {
    switch (message) {
        case CB_ADDSTRING:
            return LB_ADDSTRING;
        case CB_DELETESTRING:
            return LB_DELETESTRING;
        case CB_GETCOUNT:
            return LB_GETCOUNT;
        case CB_GETCURSEL:
            return LB_GETCURSEL;
        case CB_GETLBTEXT:
            return LB_GETTEXT;
        case CB_GETLBTEXTLEN:
            return LB_GETTEXTLEN;
        case CB_INSERTSTRING:
            return LB_INSERTSTRING;
        case CB_FINDSTRING:
            return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT:
            return LB_FINDSTRINGEXACT;
        case CB_GETITEMDATA:
            return LB_GETITEMDATA;
        case CB_SETITEMDATA:
            return LB_SETITEMDATA;
        default:
            return 0;
    }
}

LRESULT Messages(HWND window, Combo& c, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD kind = KindOf(window);
    if (UINT forwarded = ListMessage(message))
        return c.list ? SendMessageA(c.list, forwarded, wParam, lParam) : CB_ERR;
    switch (message) {
        case WM_CREATE:
            if (lParam)
                Create(window, c, *reinterpret_cast<CREATESTRUCTA*>(lParam));
            return c.list ? 0 : -1;
        case WM_DESTROY:
            // A dropped list is a window of its own: it goes with the combo.
            if (c.list && KindOf(window) != CBS_SIMPLE) {
                HWND list = c.list;
                c.list = nullptr;
                DestroyWindow(list);
            }
            return 0;
        case WM_SIZE:
            Layout(window, c);
            return 0;
        case WM_ENABLE:
            // The field is the combo's: it looks and takes input as the combo does.
            if (c.edit)
                EnableWindow(c.edit, wParam ? TRUE : FALSE);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                PaintField(window, c, dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_SETFONT:
            c.font = reinterpret_cast<HFONT>(wParam);
            for (HWND child : {c.edit, c.list})
                if (child)
                    SendMessageA(child, WM_SETFONT, wParam, lParam);
            Layout(window, c); // the list's rows changed height
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(c.font);
        case WM_GETDLGCODE:
            // Return and Escape in a dropped list close it, not the dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS |
                   (c.dropped && DroppedKey(reinterpret_cast<const MSG*>(lParam)) ? DLGC_WANTALLKEYS
                                                                                  : 0);
        case WM_MOUSEWHEEL:
            // The focus keeps to the combo: the wheel scrolls the list it dropped, and on a
            // closed one picks the item before or after the one chosen, a notch an item.
            if (c.dropped && c.list)
                return SendMessageA(c.list, message, wParam, lParam);
            if (kind != CBS_SIMPLE && c.list) {
                const int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
                const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
                if (notches)
                    PickItem(window, c, cur < 0 ? 0 : cur - notches);
                return 0;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (c.edit && message == WM_SETTEXT)
                return SetEditText(c, lParam);
            if (c.edit)
                return SendMessageA(c.edit, message, wParam, lParam);
            if (kind == CBS_DROPDOWNLIST && c.list) {
                int cur = static_cast<int>(SendMessageA(c.list, LB_GETCURSEL, 0, 0));
                if (message == WM_SETTEXT) {
                    LRESULT found =
                        SendMessageA(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
                    if (found == LB_ERR)
                        return CB_ERR;
                    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
                    ShowSelection(window, c);
                    return TRUE;
                }
                std::string text = cur >= 0 ? ItemText(c, cur) : std::string();
                if (message == WM_GETTEXTLENGTH)
                    return static_cast<LRESULT>(text.size());
                auto* buffer = reinterpret_cast<LPSTR>(lParam);
                if (!buffer || wParam == 0)
                    return 0;
                size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
                std::copy_n(text.data(), n, buffer);
                buffer[n] = '\0';
                return static_cast<LRESULT>(n);
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_SETFOCUS:
            if (c.edit) {
                // The focus given to the combo (by Tab or an access key) goes to its field
                // with the text selected, so that typing replaces it.
                SetFocus(c.edit);
                if (GetFocus() == c.edit)
                    SendMessageA(c.edit, EM_SETSEL, 0, -1);
            } else {
                c.focused = true;
                InvalidateRect(window, nullptr, FALSE);
                Notify(window, CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            if (!c.edit) {
                c.focused = false;
                InvalidateRect(window, nullptr, FALSE);
                FocusLeft(window, c);
                Notify(window, CBN_KILLFOCUS);
            }
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            if (PressWhileDropped(window, c, message, wParam, lParam))
                return 0;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            if (PassedOn(window, c, message, wParam, lParam))
                return 0;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_CAPTURECHANGED:
            // Taken by another window or let go of by another hand while the list is down:
            // the list can no longer hear a press outside it, so it closes.
            if (c.dropped && reinterpret_cast<HWND>(lParam) != c.list)
                CloseUp(window, c, true);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (PressWhileDropped(window, c, message, wParam, lParam))
                return 0;
            // A second press soon after the first is a press all the same: it closes the
            // list the first one dropped.
            if (kind == CBS_SIMPLE || !user::TakeFocusForPress(window, c.edit))
                return 0;
            RECT r{};
            GetClientRect(window, &r);
            int x = GET_X_LPARAM(lParam);
            if (kind == CBS_DROPDOWNLIST || x >= r.right - GetSystemMetrics(SM_CXVSCROLL))
                Drop(window, c, !c.dropped);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            bool alt = message == WM_SYSKEYDOWN;
            if (static_cast<int>(wParam) == kF4 ||
                (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
                if (c.dropped)
                    CloseUp(window, c, true);
                else
                    Drop(window, c, true);
                return 0;
            }
            if (c.dropped && !alt) {
                if (wParam == VK_RETURN || wParam == VK_ESCAPE)
                    CloseUp(window, c, wParam == VK_RETURN);
                else
                    SendMessageA(c.list, WM_KEYDOWN, wParam, lParam);
                return 0;
            }
            // An edit keeps Left and Right for its caret; its Up and Down come from it.
            const bool list = kind == CBS_DROPDOWNLIST;
            if (!alt && list && ClosedListKey(window, c, wParam))
                return 0;
            if (!alt && (wParam == VK_UP || (list && wParam == VK_LEFT)))
                MoveSelection(window, c, -1);
            else if (!alt && (wParam == VK_DOWN || (list && wParam == VK_RIGHT)))
                MoveSelection(window, c, 1);
            return alt ? DefWindowProcA(window, message, wParam, lParam) : 0;
        }
        case WM_CHAR:
            if (kind != CBS_DROPDOWNLIST)
                return DefWindowProcA(window, message, wParam, lParam);
            PickByLetter(window, c, static_cast<char>(wParam));
            return 0;
        case WM_COMMAND: {
            auto from = reinterpret_cast<HWND>(lParam);
            UINT code = HIWORD(wParam);
            if (from && from == c.list) {
                if (code == LBN_SELCHANGE) {
                    ShowSelection(window, c);
                    Notify(window, CBN_SELCHANGE);
                } else if (code == LBN_DBLCLK) {
                    Notify(window, CBN_DBLCLK);
                }
            } else if (from && from == c.edit) {
                if (code == kEditChange && !c.settingText)
                    Notify(window, CBN_EDITCHANGE);
                else if (code == kEditUpdate && !c.settingText)
                    Notify(window, CBN_EDITUPDATE);
                else if (code == kEditSetFocus)
                    Notify(window, CBN_SETFOCUS);
                else if (code == kEditKillFocus) {
                    FocusLeft(window, c);
                    Notify(window, CBN_KILLFOCUS);
                }
            }
            return 0;
        }
        case CB_SETCURSEL: {
            if (!c.list)
                return CB_ERR;
            LRESULT result = SendMessageA(c.list, LB_SETCURSEL, wParam, lParam);
            ShowSelection(window, c);
            return result;
        }
        case CB_SELECTSTRING: {
            if (!c.list)
                return CB_ERR;
            LRESULT result = SendMessageA(c.list, LB_SELECTSTRING, wParam, lParam);
            if (result != LB_ERR)
                ShowSelection(window, c);
            return result;
        }
        case CB_RESETCONTENT:
            if (c.list)
                SendMessageA(c.list, LB_RESETCONTENT, 0, 0);
            if (c.edit)
                SetEditText(c, reinterpret_cast<LPARAM>(""));
            InvalidateRect(window, nullptr, FALSE);
            return CB_OKAY;
        case CB_SHOWDROPDOWN:
            Drop(window, c, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return c.dropped ? TRUE : FALSE;
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(wParam) == -1)
                return c.fieldHeight - 6;
            return c.list ? SendMessageA(c.list, LB_GETITEMHEIGHT, wParam, 0) : CB_ERR;
        case CB_SETITEMHEIGHT:
            if (static_cast<int>(wParam) == -1) {
                c.fieldHeight = static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lParam))) + 6;
                Layout(window, c);
                return CB_OKAY;
            }
            return c.list ? SendMessageA(c.list, LB_SETITEMHEIGHT, wParam, lParam) : CB_ERR;
        case CB_LIMITTEXT:
            if (c.edit)
                SendMessageA(c.edit, kEditLimitText, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL:
            return c.edit ? SendMessageA(c.edit, kEditGetSel, wParam, lParam) : CB_ERR;
        case CB_SETEDITSEL:
            if (!c.edit)
                return CB_ERR;
            SendMessageA(c.edit, kEditSetSel,
                         static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                         static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        {
            std::lock_guard guard(g_lock);
            Combos()[window] = std::make_unique<Combo>();
        }
        // Scroll-bar styles are the list's: the combo itself shows no bar.
        DWORD style = StyleOf(window);
        if (style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongPtrA(window, GWL_STYLE,
                              static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
    }
    if (message == WM_NCDESTROY) {
        std::unique_ptr<Combo> gone;
        std::lock_guard guard(g_lock);
        auto it = Combos().find(window);
        if (it != Combos().end()) {
            gone = std::move(it->second);
            Combos().erase(it);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    Combo* c = FindCombo(window);
    if (!c)
        return DefWindowProcA(window, message, wParam, lParam);
    return Messages(window, *c, message, wParam, lParam);
}

[[maybe_unused]] const bool g_comboClass = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ComboBoxProc;
    wc.lpszClassName = WC_COMBOBOXA;
    RegisterClassA(&wc);
    return true;
}();

} // namespace

HWND user::SimpleComboField(HWND combo) {
    Combo* c = FindCombo(combo);
    return c && KindOf(combo) == CBS_SIMPLE ? c->edit : nullptr;
}

void user::ComboListReleased(HWND combo) {
    Combo* c = FindCombo(combo);
    if (!c || !c->dropped)
        return;
    Notify(combo, CBN_SELENDOK);
    Drop(combo, *c, false);
    SetFocus(c->edit ? c->edit : combo);
}
