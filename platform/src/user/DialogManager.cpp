// The dialog manager: the dialog class's procedure, the keyboard of dialogs, tab order
// and groups, and the shortcuts on a dialog's controls.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/WindowModel.h"

namespace user {

void NotifyParentCommand(HWND control, UINT code) {
    HWND parent = GetParent(control);
    if (!parent || !(GetWindowLongPtrA(control, GWL_STYLE) & WS_CHILD))
        return;
    const auto id = static_cast<WORD>(GetWindowLongPtrA(control, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(control));
}

void DrawSunkenBorder(HWND control) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_EXSTYLE));
    if (!(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
        return;
    RECT r{};
    GetWindowRect(control, &r);
    r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    HDC dc = GetWindowDC(control);
    if (!dc)
        return;
    if (style & WS_BORDER) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (exStyle & WS_EX_CLIENTEDGE)
            DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
    } else {
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    ReleaseDC(control, dc);
}

namespace {

std::vector<HWND> Siblings(HWND window) {
    std::vector<HWND> list;
    HWND parent = GetParent(window);
    if (!parent || !(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        return list;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        list.push_back(child);
    return list;
}

bool HasStyle(HWND window, DWORD style) {
    return (GetWindowLongPtrA(window, GWL_STYLE) & style) != 0;
}

} // namespace

std::vector<HWND> GroupOf(HWND control) {
    std::vector<HWND> list = Siblings(control);
    auto at = std::find(list.begin(), list.end(), control);
    if (at == list.end())
        return {control};
    auto first = at;
    while (first != list.begin() && !HasStyle(*first, WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != list.end() && !HasStyle(*last, WS_GROUP))
        ++last;
    return std::vector<HWND>(first, last);
}

void RegisterControlClass(const char* name, WNDPROC procedure, int background, UINT style) {
    WNDCLASSA wc{style,
                 procedure,
                 0,
                 0,
                 nullptr,
                 nullptr,
                 LoadCursorA(nullptr, IDC_ARROW),
                 reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(background + 1)),
                 nullptr,
                 name};
    RegisterClassA(&wc);
}

} // namespace user

namespace {

struct DialogState {
    HWND lastFocus = nullptr;
    UINT defId = 0;
    bool defIdKept = false; // defId holds the default (the frame may be on another button)
};

user::ControlStates<DialogState>& States() {
    static auto* states = new user::ControlStates<DialogState>;
    return *states;
}

UINT CodeOf(HWND control, WPARAM key = 0, MSG* msg = nullptr) {
    return control ? static_cast<UINT>(
                         SendMessageA(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)))
                   : 0u;
}

bool Usable(HWND control) {
    return IsWindowVisible(control) && IsWindowEnabled(control);
}

// A child whose own controls take part in the dialog's tab order (a property page).
bool IsControlParent(HWND window) {
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) &&
           (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

// The dialog whose keyboard a dialog's controls follow: the outermost one that holds it as
// a control parent.
HWND OuterDialog(HWND dialog) {
    while (dialog && IsControlParent(dialog) && GetParent(dialog))
        dialog = GetParent(dialog);
    return dialog;
}

// The control of the dialog that holds window (itself, or the window above it whose parent
// is the dialog or a control parent within it).
HWND ChildOf(HWND dialog, HWND window) {
    while (window && window != dialog) {
        if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            return nullptr;
        HWND parent = GetParent(window);
        if (parent == dialog || (IsControlParent(parent) && IsChild(dialog, parent)))
            return window;
        window = parent;
    }
    return nullptr;
}

// The dialog's controls in tab order: a shown control parent stands for its own controls.
void AddControls(HWND parent, std::vector<HWND>& list) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsControlParent(child))
            list.push_back(child);
        else if (Usable(child))
            AddControls(child, list);
    }
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> list;
    AddControls(dialog, list);
    return list;
}

// Tab comes into a group of radio buttons at the one that is checked.
HWND CheckedRadioOfGroup(HWND control) {
    if (!(CodeOf(control) & DLGC_RADIOBUTTON))
        return control;
    if (SendMessageA(control, BM_GETCHECK, 0, 0))
        return control;
    for (HWND other : user::GroupOf(control))
        if ((CodeOf(other) & DLGC_RADIOBUTTON) && Usable(other) &&
            SendMessageA(other, BM_GETCHECK, 0, 0))
            return other;
    return control;
}

// A control Tab stops at, radio buttons aside: a label or group box cannot show the focus.
bool IsPlainStop(HWND control) {
    return Usable(control) && (GetWindowLongPtrA(control, GWL_STYLE) & WS_TABSTOP) &&
           !(CodeOf(control) & DLGC_STATIC);
}

// The buttons of a radio button's group where Tab stops, as indexes into the dialog's tab
// order: its checked button, or with none checked its first button that takes the focus by
// Tab, together with those of its buttons that follow that one with no other stop between
// (so that a group lying together is met at its first button going forward and its last
// going back). Empty when the group is no stop. The group stands in the tab order here, for
// Tab and Shift+Tab alike, so that each undoes the other though its buttons lie among other
// controls (rows of a table).
std::vector<int> RadioStops(const std::vector<HWND>& list, HWND radio) {
    const std::vector<HWND> group = user::GroupOf(radio);
    auto indexOf = [&](HWND control) {
        auto at = std::find(list.begin(), list.end(), control);
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    };
    bool stop = false;
    HWND checked = nullptr;
    for (HWND member : group) {
        if (!(CodeOf(member) & DLGC_RADIOBUTTON) || !Usable(member))
            continue;
        stop = stop || (GetWindowLongPtrA(member, GWL_STYLE) & WS_TABSTOP);
        if (!checked && SendMessageA(member, BM_GETCHECK, 0, 0))
            checked = member;
    }
    if (!stop)
        return {};
    if (checked) {
        const int at = indexOf(checked);
        return at < 0 ? std::vector<int>{} : std::vector<int>{at};
    }
    std::vector<int> stops;
    int from = -1;
    for (HWND member : group)
        if ((CodeOf(member) & DLGC_RADIOBUTTON) && IsPlainStop(member) &&
            (from = indexOf(member)) >= 0)
            break;
    if (from < 0)
        return {};
    stops.push_back(from);
    for (int i = from + 1; i < static_cast<int>(list.size()); ++i) {
        HWND next = list[static_cast<size_t>(i)];
        if (!IsPlainStop(next))
            continue;
        if (!(CodeOf(next) & DLGC_RADIOBUTTON) ||
            std::find(group.begin(), group.end(), next) == group.end())
            break;
        stops.push_back(i);
    }
    return stops;
}

// Focus to a control as the dialog manager gives it: an edit's text is selected.
void Focus(HWND control) {
    if (!control)
        return;
    SetFocus(control);
    if (CodeOf(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

HWND DefaultButton(HWND dialog, UINT* id) {
    DWORD answer = static_cast<DWORD>(SendMessageA(dialog, DM_GETDEFID, 0, 0));
    if (HIWORD(answer) != DC_HASDEFID)
        return nullptr;
    *id = LOWORD(answer);
    return GetDlgItem(dialog, static_cast<int>(*id));
}

void PressCommand(HWND dialog, UINT id, HWND control) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

bool IsPushButton(HWND window) {
    return window && (CodeOf(window) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// A button's press goes to the dialog (or page) that holds it.
void PressButton(HWND button) {
    PressCommand(GetParent(button), static_cast<UINT>(GetWindowLongPtrA(button, GWLP_ID)), button);
}

// The access key of a control's text: the character after a single '&', in upper case;
// 0 for none.
char AccessKey(HWND control) {
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    for (const char* c = text; c[0] && c[1]; ++c) {
        if (c[0] != '&')
            continue;
        if (c[1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c[1])));
        ++c; // "&&" is an ampersand
    }
    return 0;
}

// Works the control whose access key the character is, looking from the one after the
// focus: a push button is pressed, a check box or radio button gets the focus and is
// clicked, a label (a static or group box) gives the focus to the control after it. False
// when no control has that key.
bool UseAccessKey(HWND dialog, HWND control, unsigned character) {
    if (character <= ' ' || character >= 0x80)
        return false;
    const char key = static_cast<char>(std::toupper(static_cast<int>(character)));
    const std::vector<HWND> list = Children(dialog);
    const int n = static_cast<int>(list.size());
    const auto at = std::find(list.begin(), list.end(), control);
    const int start = at == list.end() ? n - 1 : static_cast<int>(at - list.begin());
    for (int step = 1; step <= n; ++step) {
        const int i = (start + step) % n;
        HWND candidate = list[static_cast<size_t>(i)];
        const UINT code = CodeOf(candidate);
        if (!(code & (DLGC_STATIC | DLGC_BUTTON)) || !Usable(candidate) ||
            AccessKey(candidate) != key)
            continue;
        if (code & DLGC_STATIC) {
            // A label shown without prefixes has no access key.
            char name[32] = {};
            GetClassNameA(candidate, name, sizeof name);
            if (strcasecmp(name, WC_STATICA) == 0 &&
                (GetWindowLongPtrA(candidate, GWL_STYLE) & SS_NOPREFIX))
                continue;
            for (int next = 1; next < n; ++next) {
                HWND after = list[static_cast<size_t>((i + next) % n)];
                if (Usable(after) && !(CodeOf(after) & DLGC_STATIC)) {
                    Focus(CheckedRadioOfGroup(after));
                    break;
                }
            }
            return true;
        }
        if (IsPushButton(candidate)) {
            PressButton(candidate);
        } else {
            Focus(candidate);
            SendMessageA(candidate, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

// A push button that may carry the default's frame (an owner-drawn one draws its own).
bool IsFramable(HWND window) {
    const auto type = GetWindowLongPtrA(window, GWL_STYLE) & BS_TYPEMASK;
    return IsPushButton(window) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void SetFramed(HWND button, bool framed) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(button, GWL_STYLE));
    const DWORD type = framed ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((style & BS_TYPEMASK) != type)
        SendMessageA(button, BM_SETSTYLE, (style & 0xFFFFu & ~DWORD{BS_TYPEMASK}) | type, TRUE);
}

// The dialog's focus goes back where it was, or to its first tab stop.
// The control that had the focus has it again. Given the focus, the dialog selects a field's
// text as a Tab into it does; only activated again, it leaves the field's selection as the
// person left it, so that what is typed on goes on from there.
void RestoreFocus(HWND dialog, DialogState& state, bool activated = false) {
    HWND target = state.lastFocus;
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !Usable(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    else if (activated) {
        SetFocus(target);
        return;
    }
    if (target)
        Focus(target);
}

} // namespace

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        States().Make(dialog);
        // A dialog made as a control (a property page) shares its parent's tab order.
        if ((GetWindowLongPtrA(dialog, GWL_STYLE) & (WS_CHILD | DS_CONTROL)) ==
            (WS_CHILD | DS_CONTROL))
            SetWindowLongPtrA(dialog, GWL_EXSTYLE,
                              GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(dialog);
        return 0;
    }
    DialogState* state = States().Find(dialog);
    if (!state)
        return DefWindowProcA(dialog, message, wParam, lParam);
    switch (message) {
        case DM_GETDEFID: {
            if (state->defId || state->defIdKept)
                return state->defId ? MAKELONG(static_cast<WORD>(state->defId), DC_HASDEFID) : 0;
            for (HWND child : Children(dialog))
                if (CodeOf(child) & DLGC_DEFPUSHBUTTON)
                    return MAKELONG(static_cast<WORD>(GetWindowLongPtrA(child, GWLP_ID)),
                                    DC_HASDEFID);
            return 0;
        }
        case DM_SETDEFID: {
            // A push button with the focus keeps the frame until the focus leaves it.
            HWND focus = GetFocus();
            const bool focusFramed = IsFramable(focus) && IsChild(OuterDialog(dialog), focus);
            UINT before = 0;
            if (HWND old = DefaultButton(dialog, &before);
                old && !(focusFramed && old == focus) && (CodeOf(old) & DLGC_DEFPUSHBUTTON))
                SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            state = States().Find(dialog);
            if (!state)
                return FALSE;
            state->defId = static_cast<UINT>(wParam);
            state->defIdKept = true;
            if (HWND now = GetDlgItem(dialog, static_cast<int>(wParam));
                now && (now == focus || !focusFramed) && (CodeOf(now) & DLGC_UNDEFPUSHBUTTON) &&
                (GetWindowLongPtrA(now, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
                SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            return TRUE;
        }
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel))
                PressCommand(dialog, IDCANCEL, cancel);
            return 0;
        }
        case WM_NEXTDLGCTL: {
            // The next control of the dialog the keyboard follows, which may lie beyond a
            // page.
            HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(OuterDialog(dialog), GetFocus(), wParam != 0);
            Focus(target);
            return 0;
        }
        case WM_SETFOCUS:
            RestoreFocus(dialog, *state);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(dialog, focus))
                    state->lastFocus = focus;
            } else {
                HWND focus = GetFocus();
                // The focus may have left before the dialog was deactivated (a modal dialog
                // or box disables its owner first): the window that had it last has it back.
                if (const HWND last = user::LastFocusOf(dialog); last && last != dialog)
                    state->lastFocus = last;
                if (!focus || (focus != dialog && !IsChild(dialog, focus))) {
                    RestoreFocus(dialog, *state, true);
                    // No control can take the keys: the dialog takes them, rather than leave
                    // them with a window behind it that the person no longer sees active.
                    focus = GetFocus();
                    if (!focus || (focus != dialog && !IsChild(dialog, focus)))
                        SetFocus(dialog);
                }
            }
            return 0;
        case WM_GETFONT:
            return 0;
        default:
            return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

void user::DefaultFrameFollowsFocus(HWND button, bool focused, HWND other) {
    if (!IsFramable(button))
        return;
    HWND dialog = OuterDialog(GetParent(button));
    if (!dialog || !States().Find(dialog))
        return;
    // A push button of the same dialog taking the focus takes the frame itself.
    if (!focused && IsFramable(other) && OuterDialog(GetParent(other)) == dialog)
        return;
    // The default is kept by its id before the frame leaves it.
    const auto answer = static_cast<DWORD>(SendMessageA(dialog, DM_GETDEFID, 0, 0));
    DialogState* state = States().Find(dialog);
    if (!state)
        return;
    if (!state->defIdKept) {
        state->defId = HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
        state->defIdKept = true;
    }
    HWND framed = focused        ? button
                  : state->defId ? GetDlgItem(dialog, static_cast<int>(state->defId))
                                 : nullptr;
    for (HWND child : Children(dialog))
        if (IsFramable(child))
            SetFramed(child, child == framed);
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    // An access key: with Alt, or alone where the focus takes no characters (an edit's
    // letters are its own).
    if (msg->message == WM_SYSCHAR ||
        (msg->message == WM_CHAR && !(CodeOf(msg->hwnd, msg->wParam, msg) & DLGC_WANTCHARS))) {
        HWND focus = GetFocus();
        if (UseAccessKey(dialog, ChildOf(dialog, focus ? focus : msg->hwnd),
                         static_cast<unsigned>(msg->wParam)))
            return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        const int key = static_cast<int>(msg->wParam);
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT ||
            key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            const UINT code = CodeOf(msg->hwnd, msg->wParam, msg);
            const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
            HWND focus = GetFocus();
            HWND control = ChildOf(dialog, focus ? focus : msg->hwnd);
            switch (key) {
                case VK_TAB:
                    if (wantsAll || (code & DLGC_WANTTAB))
                        break;
                    if (HWND next = GetNextDlgTabItem(dialog, control, GetKeyState(VK_SHIFT) < 0))
                        Focus(next);
                    return TRUE;
                case VK_RETURN: {
                    if (wantsAll)
                        break;
                    if (IsPushButton(focus) && IsChild(dialog, focus)) {
                        PressButton(focus);
                        return TRUE;
                    }
                    UINT id = IDOK;
                    HWND button = DefaultButton(dialog, &id);
                    if (!button && id == IDOK)
                        button = GetDlgItem(dialog, IDOK);
                    if (!button || IsWindowEnabled(button))
                        PressCommand(dialog, id, button);
                    return TRUE;
                }
                case VK_ESCAPE: {
                    if (wantsAll)
                        break;
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    if (!cancel || IsWindowEnabled(cancel))
                        PressCommand(dialog, IDCANCEL, cancel);
                    return TRUE;
                }
                default: { // the arrows
                    if (wantsAll || (code & DLGC_WANTARROWS) || !control)
                        break;
                    const bool previous = key == VK_LEFT || key == VK_UP;
                    HWND next = GetNextDlgGroupItem(dialog, control, previous);
                    // Labels and group boxes in the group take no keys: the arrows pass
                    // them, as they would otherwise leave the focus where nothing shows it.
                    for (HWND first = next; next && (CodeOf(next) & DLGC_STATIC);) {
                        next = GetNextDlgGroupItem(dialog, next, previous);
                        if (next == first)
                            next = nullptr;
                    }
                    if (next && next != control) {
                        Focus(next);
                        // An automatic radio button is checked as the arrows reach it.
                        if ((CodeOf(next) & DLGC_RADIOBUTTON) &&
                            (GetWindowLongPtrA(next, GWL_STYLE) & BS_TYPEMASK) ==
                                BS_AUTORADIOBUTTON)
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Children(dialog);
    if (list.empty())
        return nullptr;
    const int n = static_cast<int>(list.size());
    HWND child = control ? ChildOf(dialog, control) : nullptr;
    // A group of radio buttons is one stop: Tab from one of its buttons goes on from where
    // the group stands and passes its other buttons.
    const bool fromRadio = child && (CodeOf(child) & DLGC_RADIOBUTTON);
    const std::vector<HWND> radios = fromRadio ? user::GroupOf(child) : std::vector<HWND>{};
    auto at = std::find(list.begin(), list.end(), child);
    int start = at == list.end() ? (previous ? 0 : n - 1) : static_cast<int>(at - list.begin());
    if (fromRadio) {
        const std::vector<int> stops = RadioStops(list, child);
        if (!stops.empty())
            start = previous ? stops.front() : stops.back();
    }
    for (int step = 1; step <= n; ++step) {
        int i = ((previous ? start - step : start + step) % n + n) % n;
        HWND candidate = list[static_cast<size_t>(i)];
        if (!(CodeOf(candidate) & DLGC_RADIOBUTTON)) {
            if (IsPlainStop(candidate))
                return candidate;
            continue;
        }
        if (std::find(radios.begin(), radios.end(), candidate) != radios.end())
            continue;
        const std::vector<int> stops = RadioStops(list, candidate);
        if (std::find(stops.begin(), stops.end(), i) != stops.end())
            return candidate;
    }
    // The group is the only stop: the focus stays.
    return radios.empty() ? nullptr : child;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    HWND child = ChildOf(dialog, control);
    if (!child)
        return nullptr;
    std::vector<HWND> group = user::GroupOf(child);
    const int n = static_cast<int>(group.size());
    const int start =
        static_cast<int>(std::find(group.begin(), group.end(), child) - group.begin());
    for (int step = 1; step < n; ++step) {
        int i = ((previous ? start - step : start + step) % n + n) % n;
        if (Usable(group[static_cast<size_t>(i)]))
            return group[static_cast<size_t>(i)];
    }
    return child;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !IsWindow(dialog))
        return FALSE;
    rect->left = rect->left * 6 / 4;
    rect->right = rect->right * 6 / 4;
    rect->top = rect->top * 13 / 8;
    rect->bottom = rect->bottom * 13 / 8;
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maximum) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        if (buffer && maximum > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, buffer, maximum));
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    char text[64] = {};
    const UINT length = GetDlgItemTextA(dialog, id, text, static_cast<int>(sizeof text));
    if (length >= sizeof text - 1)
        return 0; // longer than any number
    const char* p = text;
    while (*p == ' ')
        ++p;
    const bool negative = isSigned && *p == '-';
    p += negative ? 1 : 0;
    if (*p < '0' || *p > '9')
        return 0;
    const long long limit = negative ? 2147483648LL : (isSigned ? 2147483647LL : 4294967295LL);
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((value = value * 10 + (*p - '0')) > limit)
            return 0;
    while (*p == ' ')
        ++p;
    if (*p)
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog))
        return FALSE;
    for (int id = first; id <= last; ++id)
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

namespace {
const bool g_registered =
    (user::RegisterControlClass(WC_DIALOGA, DefDlgProcA, COLOR_BTNFACE), true);
} // namespace
