// The menu bar of top-level windows and the loop that tracks a menu: the bar's items, the
// pop-up of the item opened, and the sub-menus opened from its items. Pop-ups are windows
// of the model, shown when a display is present; the loop's input comes as every local
// loop's does (the person at the display, or a script).

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/Display.h"
#include "user/LocalLoop.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

constexpr const char* kPopupClass = "LayerPopupMenu";
constexpr int kBarPadding = 7;   // each side of a bar item's text
constexpr int kEntryHeight = 20; // a pop-up's entry
constexpr int kSeparatorHeight = 8;
constexpr int kPopupMargin = 2;
// The value Win32 uses for "no such item": GetMenuItemID gives it for an entry that opens a
// sub-menu, and GetMenuState for an item it can't find. Valid tests for both.
constexpr UINT kNoItem = 0xFFFFFFFF;

struct Entry {
    UINT id = 0;
    UINT state = 0;
    HMENU popup = nullptr;
    std::string text;
    RECT rect{0, 0, 0, 0}; // screen coordinates for the bar's, the pop-up's client else
};

// One menu shown: the bar (no window) or a pop-up.
struct Level {
    HMENU menu = nullptr;
    // Null marks the bar. Painting, hit tests and mouse handling all branch on this, because the
    // bar's entries are already in screen coordinates while a pop-up's need converting through its
    // window.
    HWND window = nullptr;
    std::vector<Entry> entries;
    // Index into entries, -1 while nothing is selected; a level opens with -1, so the first Step
    // lands on its first or last entry.
    int hot = -1;
};

// The levels the thread's loop shows, for GetMenuItemRect and the pop-ups' painting.
thread_local std::vector<Level>* t_levels = nullptr;
// The bar item shown selected (the window and item) while the bar's loop runs.
thread_local HWND t_barWindow = nullptr;
// Written by SetHot and read by PaintMenuBar, so the bar's highlight follows the loop without the
// painter knowing the Tracker. -1 means no item is lit.
thread_local int t_barHot = -1;

// An entry that opens a sub-menu passes too, so callers look at popup separately. The separator
// test is right only because EntriesOf has already cut the item count out of a pop-up's state.
bool Choosable(const Entry& e) {
    return !(e.state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// The text as drawn ("&&" one ampersand, the mnemonic's marker dropped) and the index of
// the mnemonic in it (-1 for none).
std::string Plain(const std::string& text, int* mnemonic) {
    // Traced: "Save &As" gives "Save As" with mnemonic 5, "A&&B" gives "A&B" with -1, and a lone
    // "&" at the end is dropped. Only the first marker sets the mnemonic; later ones are removed
    // from the text but not recorded.
    std::string out;
    *mnemonic = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // The index is taken before the letter is appended, so it always points at a character
            // that exists in the result. MnemonicOf and the underlining code index with it
            // unchecked.
            if (text[i] != '&' && *mnemonic < 0)
                *mnemonic = static_cast<int>(out.size());
        } else if (text[i] == '&') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Upper case, so it compares directly with virtual key codes, which are the capital letters and
// digits. '\0' stands for no mnemonic and can't equal any of those keys.
char MnemonicOf(const std::string& text) {
    int at = -1;
    std::string plain = Plain(text, &at);
    return at < 0 ? '\0'
                  : static_cast<char>(
                        std::toupper(static_cast<unsigned char>(plain[static_cast<size_t>(at)])));
}

// Gives 0 for an empty text or a null DC, so layout still works without a DC: items then keep just
// their padding.
int TextWidth(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    if (dc && !text.empty())
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Reads the menu afresh, leaving each rect at zero; BarEntries or Open lays the entries out
// afterwards. An invalid menu has a count of -1, so the loop doesn't run and the list is empty.
std::vector<Entry> EntriesOf(HMENU menu) {
    std::vector<Entry> entries;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = GetMenuItemID(menu, i);
        // For an entry with a sub-menu of eight items the high byte makes this 0x08xx, the same
        // bit as MF_SEPARATOR, which is why the state is masked once popup is known.
        e.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        e.popup = GetSubMenu(menu, i);
        // A pop-up entry's state has the sub-menu's length above its flags, where a
        // separator's flag also lies: only the flags say what the entry is.
        if (e.popup)
            e.state = (e.state & 0xFF) | MF_POPUP;
        // Asked twice: first with no buffer for the length, then for the text. "Open" gives 4, so
        // the buffer gets 5 bytes for the terminator and is cut back to the 4 copied. A failed
        // length still leaves one byte to write to.
        const int length = GetMenuStringA(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        e.text.assign(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        e.text.resize(static_cast<size_t>(
            GetMenuStringA(menu, static_cast<UINT>(i), e.text.data(), length + 1, MF_BYPOSITION)));
        entries.push_back(std::move(e));
    }
    return entries;
}

// The bar's items with their places on the screen.
std::vector<Entry> BarEntries(HWND window) {
    HMENU menu = GetMenu(window);
    const RECT bar = MenuBarScreenRect(window);
    // MenuBarScreenRect answers with an empty rectangle when the window shows no bar, so this
    // covers unknown and child windows as well as those without a menu.
    if (!menu || bar.bottom <= bar.top)
        return {};
    std::vector<Entry> entries = EntriesOf(menu);
    HDC dc = CreateCompatibleDC(nullptr);
    int x = bar.left;
    for (Entry& e : entries) {
        int mnemonic = -1;
        // Measured without the ampersand marker, as it is drawn. A text 24 pixels wide takes 24 +
        // 2 * 7 = 38, and the next item starts right where this one ends, with no gap between
        // them.
        const int width = TextWidth(dc, Plain(e.text, &mnemonic)) + 2 * kBarPadding;
        e.rect = RECT{x, bar.top, x + width, bar.bottom};
        x += width;
    }
    if (dc)
        DeleteDC(dc);
    return entries;
}

// Draws a text with its mnemonic underlined, from (x, y).
void DrawMnemonic(HDC dc, int x, int y, const std::string& text, COLORREF ink) {
    int mnemonic = -1;
    const std::string plain = Plain(text, &mnemonic);
    if (!plain.empty())
        ExtTextOutA(dc, x, y, 0, nullptr, plain.data(), static_cast<UINT>(plain.size()), nullptr);
    if (mnemonic < 0)
        return;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The underline runs between the widths of the text before the letter and up to and including
    // it: for "Save &As", from the width of "Save " to that of "Save A". It is one pixel high,
    // just below the baseline, and needs the ink passed in because FillRect doesn't use the DC's
    // text colour.
    const int from = x + TextWidth(dc, plain.substr(0, static_cast<size_t>(mnemonic)));
    const int to = x + TextWidth(dc, plain.substr(0, static_cast<size_t>(mnemonic) + 1));
    RECT line{from, y + metrics.tmAscent + 1, to, y + metrics.tmAscent + 2};
    HBRUSH brush = CreateSolidBrush(ink);
    FillRect(dc, &line, brush);
    DeleteObject(brush);
}

// Runs from PopupProc on WM_PAINT. The whole client area is redrawn from the level's entries and
// hot index, so a change of selection needs no more than an invalidated window.
void PaintPopup(HWND window, const Level& level) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    for (size_t i = 0; i < level.entries.size(); ++i) {
        const Entry& e = level.entries[i];
        if (e.state & MF_SEPARATOR) {
            const int mid = (e.rect.top + e.rect.bottom) / 2;
            RECT line{e.rect.left + 2, mid, e.rect.right - 2, mid + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
            continue;
        }
        const bool hot = static_cast<int>(i) == level.hot;
        if (hot)
            FillRect(dc, &e.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Greyed wins over highlighted: a disabled entry under the selection gets the highlight
        // bar but keeps its grey text.
        const COLORREF ink = GetSysColor((e.state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                         : hot                                 ? COLOR_HIGHLIGHTTEXT
                                                                               : COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        // Centres the text in its row: a 16 pixel font in a 20 pixel entry starts 2 pixels below
        // the entry's top.
        const int y = e.rect.top + (e.rect.bottom - e.rect.top - metrics.tmHeight) / 2;
        // The command's text, then its accelerator's after the tab, at the right.
        const size_t tab = e.text.find('\t');
        // "&Save\tCtrl+S" is split into "&Save" here and "Ctrl+S" below. Without a tab the
        // position is npos and substr takes the whole text. The 20 pixels at the left leave room
        // for the check mark.
        DrawMnemonic(dc, e.rect.left + 20, y, e.text.substr(0, tab), ink);
        if (tab != std::string::npos) {
            const std::string keys = e.text.substr(tab + 1);
            const int x = e.rect.right - 12 - TextWidth(dc, keys);
            ExtTextOutA(dc, x, y, 0, nullptr, keys.data(), static_cast<UINT>(keys.size()), nullptr);
        }
        if (e.state & MF_CHECKED)
            ExtTextOutA(dc, e.rect.left + 6, y, 0, nullptr, "v", 1, nullptr);
        if (e.popup)
            ExtTextOutA(dc, e.rect.right - 10, y, 0, nullptr, ">", 1, nullptr);
    }
    EndPaint(window, &ps);
}

LRESULT PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && t_levels) {
        // The level is found by its window. While CreateWindowExA is still running, or once
        // CloseFrom has dropped the level, there is no match and the message gets the default
        // handling.
        for (const Level& level : *t_levels)
            if (level.window == window) {
                PaintPopup(window, level);
                return 0;
            }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterPopupClass() {
    WNDCLASSA existing{};
    // Each Tracker calls this, so a class registered by an earlier one is kept.
    if (GetClassInfoA(nullptr, kPopupClass, &existing))
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one in place of a brush handle; the one keeps index 0
    // apart from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_MENU + 1));
    wc.lpszClassName = kPopupClass;
    RegisterClassA(&wc);
}

// A pop-up is only marked for painting, and the drawing happens when its WM_PAINT reaches
// PopupProc. The bar has no window of its own and is redrawn through the window it belongs to.
void Repaint(const Level& level) {
    if (level.window)
        InvalidateRect(level.window, nullptr, TRUE);
    else if (t_barWindow)
        DrawMenuBar(t_barWindow);
}

// The loop of a menu: the bar of a window, or a pop-up alone.
class Tracker {
public:
    explicit Tracker(HWND owner) : m_owner(owner) {
        RegisterPopupClass();
        // One loop can start inside another, for instance from a message handler of the owner, so
        // the outer loop's levels are kept and put back by the destructor. As t_levels points into
        // this object, it must not be copied.
        m_saved = t_levels;
        t_levels = &m_levels;
    }
    ~Tracker() {
        // The order matters: the pop-ups go first, then the outer loop's levels return. The bar's
        // selection is cleared before DrawMenuBar, or the bar would be painted with its item still
        // lit.
        CloseFrom(0);
        t_levels = m_saved;
        if (m_bar) {
            t_barWindow = nullptr;
            t_barHot = -1;
            DrawMenuBar(m_owner);
        }
    }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Must come before OpenBarItem, SetHot or Run when tracking a bar, since they take level 0 to
    // be the bar. The items' places are taken once here and kept for the whole loop.
    void StartBar() {
        m_bar = true;
        Level bar;
        bar.menu = GetMenu(m_owner);
        bar.entries = BarEntries(m_owner);
        m_levels.push_back(std::move(bar));
        t_barWindow = m_owner;
    }

    // Opens a pop-up at a point of the screen (below or beside the entry that opens it).
    bool Open(HMENU menu, POINT at, int index, bool notify = true) {
        if (!IsMenu(menu))
            return false;
        // Sent before the entries are read, so that the owner can add, grey or check items in its
        // handler and have them shown. The low word of lParam is the position of the item that
        // opens the menu.
        if (notify)
            SendMessageA(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(static_cast<WORD>(std::max(index, 0)), 0));
        Level level;
        level.menu = menu;
        level.entries = EntriesOf(menu);
        HDC dc = CreateCompatibleDC(nullptr);
        int width = 80;
        // Rows are stacked from the margin down: three entries and a separator end at 2 + 3 * 20 +
        // 8 = 70, which makes a height of 72 with the lower margin.
        int top = kPopupMargin;
        for (Entry& e : level.entries) {
            const int h = (e.state & MF_SEPARATOR) ? kSeparatorHeight : kEntryHeight;
            e.rect = RECT{kPopupMargin, top, 0, top + h};
            top += h;
            int mnemonic = -1;
            std::string text = Plain(e.text, &mnemonic);
            // The 60 added covers what PaintPopup sets aside around the text, such as 20 pixels at
            // the left and 12 at the right. The width starts at 80, so short or empty menus stay
            // that wide.
            width = std::max(width, TextWidth(dc, text) + 60);
        }
        if (dc)
            DeleteDC(dc);
        // A second pass, because the right edge depends on the widest text and is known only after
        // all have been measured.
        for (Entry& e : level.entries)
            e.rect.right = width - kPopupMargin;
        const int height = top + kPopupMargin;
        // Kept on the screen.
        const int screenW = GetSystemMetrics(SM_CXSCREEN);
        const int screenH = GetSystemMetrics(SM_CYSCREEN);
        // On a screen 800 wide, a pop-up of 200 asked for at 700 moves to 600. The outer max wins
        // when the menu is larger than the screen, so its top left corner stays visible.
        at.x = std::max(0, std::min<int>(at.x, screenW - width));
        at.y = std::max(0, std::min<int>(at.y, screenH - height));
        level.window = CreateWindowExA(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, at.x,
                                       at.y, width, height, m_owner, nullptr, nullptr, nullptr);
        if (!level.window)
            return false;
        // Added before the window is shown, so that its first WM_PAINT finds the level. This can
        // move the vector's storage: references to a Level or Entry held by a caller must not be
        // used after Open returns.
        m_levels.push_back(std::move(level));
        // Shown without being activated, so the owner stays the active window while its menu is
        // open.
        ShowWindow(m_levels.back().window, SW_SHOWNOACTIVATE);
        return true;
    }

    // Closes the deepest first and keeps the levels below index: 1 leaves just the bar, 0 leaves
    // nothing, and an index at or past the end does nothing.
    void CloseFrom(size_t index) {
        while (m_levels.size() > index) {
            HWND window = m_levels.back().window;
            m_levels.pop_back();
            // The level is already off the list, so messages sent during destruction no longer
            // find it. The check is needed because a pop-up is owned by m_owner and goes with it
            // when that window is destroyed.
            if (window && IsWindow(window))
                DestroyWindow(window);
        }
    }

    // Opens the pop-up of the bar's item (closing what was open).
    void OpenBarItem(int item, bool selectFirst) {
        CloseFrom(1);
        SetHot(0, item);
        // An item of -1 therefore closes the open pop-up and clears the selection, without opening
        // anything.
        if (item < 0 || item >= static_cast<int>(m_levels[0].entries.size()))
            return;
        const Entry& e = m_levels[0].entries[static_cast<size_t>(item)];
        // The bar's rectangles are in screen coordinates, so the corner below the item serves as
        // the pop-up's position as it stands. A disabled item, or one without a pop-up, is
        // selected and nothing opens.
        if (e.popup && Choosable(e) && Open(e.popup, POINT{e.rect.left, e.rect.bottom}, item) &&
            selectFirst)
            Step(m_levels.size() - 1, 1);
    }

    // Opens the sub-menu of a pop-up's entry beside it.
    void OpenSub(size_t level, int item, bool selectFirst) {
        CloseFrom(level + 1);
        const Level& l = m_levels[level];
        const Entry& e = l.entries[static_cast<size_t>(item)];
        if (!e.popup || !Choosable(e))
            return;
        // Raised by the margin so that the sub-menu's first entry lines up with the entry that
        // opens it: from a row at 22 the window starts at 20 and its first row is 2 lower. The
        // point is in the pop-up's client area until converted.
        POINT at{e.rect.right, e.rect.top - kPopupMargin};
        ClientToScreen(l.window, &at);
        if (Open(e.popup, at, item) && selectFirst)
            Step(m_levels.size() - 1, 1);
    }

    void SetHot(size_t level, int hot) {
        Level& l = m_levels[level];
        // Mouse moves within one entry end here, which spares a repaint for each of them.
        if (l.hot == hot)
            return;
        l.hot = hot;
        if (!l.window)
            t_barHot = hot;
        Repaint(l);
    }

    // Moves a level's selection to the next (or previous) item that is not a separator.
    void Step(size_t level, int by) {
        Level& l = m_levels[level];
        const int count = static_cast<int>(l.entries.size());
        if (count == 0)
            return;
        int next = l.hot;
        for (int tries = 0; tries < count; ++tries) {
            // With five entries, stepping back from 0 gives (0 - 1 + 5) % 5 = 4; adding count
            // keeps the remainder from going negative. With nothing selected, a step forward
            // starts at the first entry and a step back at the last. Greyed entries are stopped
            // at, and Choose refuses them.
            next = next < 0 ? (by > 0 ? 0 : count - 1) : (next + by + count) % count;
            if (!(l.entries[static_cast<size_t>(next)].state & MF_SEPARATOR))
                break;
        }
        SetHot(level, next);
    }

    // The level and entry at a point of the screen, the top pop-up first; false when none.
    bool Hit(POINT screen, size_t* level, int* item) {
        // Deepest first, since a sub-menu can lie over the menu that opened it and the one on top
        // should get the click.
        for (size_t i = m_levels.size(); i-- > 0;) {
            const Level& l = m_levels[i];
            POINT p = screen;
            if (l.window) {
                RECT r{};
                GetWindowRect(l.window, &r);
                if (screen.x < r.left || screen.x >= r.right || screen.y < r.top ||
                    screen.y >= r.bottom)
                    continue;
                ScreenToClient(l.window, &p);
            }
            *level = i;
            *item = -1;
            for (size_t k = 0; k < l.entries.size(); ++k) {
                const RECT& r = l.entries[k].rect;
                if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                    *item = static_cast<int>(k);
            }
            // A point on a pop-up's border or margin counts as inside the menu with item -1, so a
            // press there doesn't close it. The bar counts only where it has an item. After false,
            // level and item hold nothing the caller may use.
            if (*item >= 0 || l.window)
                return true;
        }
        return false;
    }

    // Runs until a choice or the end: the command chosen, 0 for none. Each input is asked
    // for with the request, naming the menu open deepest.
    UINT Run(LOCAL_LOOP_REQUEST request) {
        // Set by the first press this loop sees. A pop-up shown alone needs it before a release
        // may choose, so the release of the click that brought it up doesn't pick the entry under
        // the pointer.
        bool pressed = false;
        for (;;) {
            if (m_levels.empty())
                return 0;
            MSG msg{};
            INT_PTR answer = 0;
            // Set again on each turn because the deepest level changes as sub-menus open and
            // close. The request is a copy, so the caller's stays as it was.
            request.menu = m_levels.back().menu;
            const LoopStep step = NextLoopInput(request, &msg, &answer);
            // The owner can be destroyed while input is awaited, so it is checked before anything
            // uses the levels or the window again.
            if (step == LoopStep::Cancelled || !IsWindow(m_owner))
                return 0;
            if (step == LoopStep::Answer)
                return static_cast<UINT>(answer);
            size_t level = 0;
            int item = -1;
            const bool hit = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST &&
                             Hit(msg.pt, &level, &item);
            switch (msg.message) {
                case WM_MOUSEMOVE:
                    if (!hit || item < 0)
                        break;
                    // Only once a pop-up is open. While the bar merely has a selected item, moving
                    // over it changes nothing.
                    if (!m_levels[level].window) {
                        // Along the bar, the open pop-up follows the pointer.
                        if (m_levels.size() > 1 && item != m_levels[0].hot)
                            OpenBarItem(item, false);
                    } else {
                        SetHot(level, item);
                        const Entry& e = m_levels[level].entries[static_cast<size_t>(item)];
                        // The sub-menu is left alone when the next level already shows it, or
                        // every small move over its entry would close and reopen it. An entry
                        // without one closes whatever a neighbour had open.
                        if (e.popup) {
                            if (level + 1 >= m_levels.size() || m_levels[level + 1].menu != e.popup)
                                OpenSub(level, item, false);
                        } else {
                            CloseFrom(level + 1);
                        }
                    }
                    break;
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                    if (!hit)
                        return 0; // a press outside the menu closes it
                    pressed = true;
                    if (!m_levels[level].window && item >= 0) {
                        // Just the pop-up goes: the bar item stays selected and the loop runs on.
                        if (m_levels.size() > 1 && m_levels[0].hot == item)
                            CloseFrom(1); // a second press on the open item closes it
                        else
                            OpenBarItem(item, false);
                    } else if (item >= 0) {
                        SetHot(level, item);
                        if (m_levels[level].entries[static_cast<size_t>(item)].popup)
                            OpenSub(level, item, false);
                    }
                    break;
                case WM_LBUTTONUP:
                case WM_RBUTTONUP:
                    if (hit && item >= 0 && m_levels[level].window) {
                        const Entry& e = m_levels[level].entries[static_cast<size_t>(item)];
                        // A disabled entry, a separator or one that opens a sub-menu ignores the
                        // release and the menu stays. With the bar no press is required, so a drag
                        // begun before the loop can end on an entry.
                        if (!e.popup && Choosable(e) && (pressed || m_bar))
                            return e.id;
                    }
                    break;
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                    if (UINT command = 0; Key(static_cast<int>(msg.wParam), &command))
                        return command;
                    if (m_levels.empty())
                        return 0;
                    break;
                default:
                    break;
            }
        }
    }

    bool m_bar = false;

private:
    // A key: true when it ends the loop (with *command chosen, 0 for none).
    bool Key(int key, UINT* command) {
        // Keys act on the deepest level alone. Run checks that there is one before it asks for
        // input, so the subtraction can't wrap.
        const size_t top = m_levels.size() - 1;
        Level& l = m_levels[top];
        const bool barOnly = m_bar && top == 0;
        switch (key) {
            case VK_ESCAPE:
                if (top == 0 || (!m_bar && top == 0))
                    return true;
                // Closes one level at a time. With the bar and one pop-up open, top is 1: the
                // pop-up closes and the bar keeps its selection, and the next Escape ends the
                // loop.
                CloseFrom(top);
                return false;
            case VK_MENU:
            case VK_F10:
                return true;
            case VK_LEFT:
            case VK_RIGHT: {
                const bool right = key == VK_RIGHT;
                if (barOnly) {
                    Step(0, right ? 1 : -1);
                    return false;
                }
                if (right && l.hot >= 0 && l.entries[static_cast<size_t>(l.hot)].popup) {
                    OpenSub(top, l.hot, true);
                    return false;
                }
                // Left goes back from a sub-menu to its parent. For the bar the limit is 1,
                // because the pop-up hanging from it has no parent pop-up; there Left falls
                // through to the neighbouring bar item. A pop-up alone has level 0 as its root,
                // where Left does nothing.
                if (!right && top > (m_bar ? 1u : 0u)) {
                    CloseFrom(top);
                    return false;
                }
                if (m_bar) {
                    // Left or Right moves along the bar and opens the pop-up there, wrapping
                    // round: with four items, Left from 0 gives (0 - 1 + 4) % 4 = 3.
                    const int count = static_cast<int>(m_levels[0].entries.size());
                    if (count > 0)
                        OpenBarItem((m_levels[0].hot + (right ? 1 : -1) + count) % count, true);
                }
                return false;
            }
            case VK_UP:
            case VK_DOWN:
                if (barOnly) {
                    // Both arrows open the selected item's pop-up with its first entry selected;
                    // they move the selection only once a pop-up is open.
                    OpenBarItem(l.hot, true);
                    return false;
                }
                Step(top, key == VK_DOWN ? 1 : -1);
                return false;
            case VK_RETURN:
                if (barOnly) {
                    OpenBarItem(l.hot, true);
                    return false;
                }
                if (l.hot >= 0)
                    return Choose(top, l.hot, command);
                return false;
            default:
                break;
        }
        // A letter or digit: the item with that mnemonic.
        if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
            return false;
        // The first entry with the letter wins, even when it is disabled or another entry shares
        // it. On the bar the match opens the item; in a pop-up it is selected and chosen as if by
        // Return.
        for (size_t i = 0; i < l.entries.size(); ++i) {
            if (MnemonicOf(l.entries[i].text) != static_cast<char>(key))
                continue;
            if (barOnly) {
                OpenBarItem(static_cast<int>(i), true);
                return false;
            }
            SetHot(top, static_cast<int>(i));
            return Choose(top, static_cast<int>(i), command);
        }
        return false;
    }

    // Returns true only with *command set, which ends the loop. Opening a sub-menu or meeting a
    // disabled entry returns false, so the menu stays open.
    bool Choose(size_t level, int item, UINT* command) {
        const Entry& e = m_levels[level].entries[static_cast<size_t>(item)];
        if (e.popup) {
            OpenSub(level, item, true);
            return false;
        }
        if (!Choosable(e))
            return false;
        *command = e.id;
        return true;
    }

    HWND m_owner;
    std::vector<Level> m_levels;
    std::vector<Level>* m_saved = nullptr;
};

// Asks the menu again once the loop is over, since the command may be an answer that never went
// through Choosable, and handlers may have changed the items meanwhile. 0 is what a cancelled loop
// returns.
bool Valid(UINT command, HMENU menu) {
    if (command == 0 || command == kNoItem)
        return false;
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    return state != kNoItem && !(state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR));
}

// Alt pressed and let go with no key between opens the bar.
thread_local bool t_altAlone = false;

} // namespace

void user::UnderlineMnemonic(HDC dc, const std::string& text, const RECT& r, UINT format,
                             COLORREF colour) {
    // With this flag an ampersand is an ordinary character, so there is no mnemonic to mark.
    if (format & DT_NOPREFIX)
        return;
    int mnemonic = -1;
    const std::string plain = Plain(text, &mnemonic);
    if (mnemonic < 0 || plain.find('\n') != std::string::npos)
        return;
    const int width = TextWidth(dc, plain);
    if (!(format & DT_SINGLELINE) && width > r.right - r.left)
        return; // broken into lines: where the mnemonic lands is not worked out
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(dc, &metrics))
        return;
    // Works out again where a text drawn with this rectangle and format begins, since only the
    // line is drawn here. A text 40 wide, centred between 0 and 100, starts at 30. Vertical
    // centring and bottom alignment count only for a single line, as in DrawText.
    int x = r.left;
    if (format & DT_CENTER)
        x = r.left + (r.right - r.left - width) / 2;
    else if (format & DT_RIGHT)
        x = r.right - width;
    int y = r.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = r.top + (r.bottom - r.top - metrics.tmHeight) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = r.bottom - metrics.tmHeight;
    const int from = x + TextWidth(dc, plain.substr(0, static_cast<size_t>(mnemonic)));
    const int to = x + TextWidth(dc, plain.substr(0, static_cast<size_t>(mnemonic) + 1));
    // A row below the baseline; a label made just as high as the font's letters (a face
    // with a taller ascent than the one the dialog was laid out for) has it on its last row.
    const int row = std::min<int>(y + metrics.tmAscent + 1, r.bottom - 1);
    // With y at 0 and an ascent of 12, a rectangle ending at 13 puts the line on row 12. One
    // ending at 12 would put it on row 11, through the letters, so it is left out.
    if (row < y + metrics.tmAscent)
        return;
    RECT line{from, row, to, row + 1};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &line, brush);
    DeleteObject(brush);
}

// Reads the window's record without locking; MenuBarScreenRect calls it with the model's lock
// held. A child window has no bar, whatever its menuBar holds.
int user::MenuBarHeight(const HWND__& w) {
    return w.menuBar && !(w.style & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0;
}

RECT user::MenuBarScreenRect(HWND window) {
    Model& m = Windows();
    // Held until the return, because w points into the model and its fields are read throughout.
    std::lock_guard guard(m.lock);
    HWND__* w = Find(m, window);
    const int height = w ? MenuBarHeight(*w) : 0;
    if (!height)
        return RECT{0, 0, 0, 0};
    const RECT client = ClientScreenRect(m, *w);
    // The bar sits directly above the client area and also spans the vertical scroll bar, which
    // the client area excludes. With a client from (100, 80) to x 500, a menu height of 20 and a
    // scroll bar of 17, the result is (100, 60) to (517, 80).
    const int right = client.right + ((w->style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    return RECT{client.left, client.top - height, right, client.top};
}

int user::MenuBarItemAt(HWND window, POINT screen) {
    const std::vector<Entry> entries = BarEntries(window);
    for (size_t i = 0; i < entries.size(); ++i) {
        const RECT& r = entries[i].rect;
        // Right and bottom edges are excluded, so a point on the border between two items belongs
        // to the right-hand one alone.
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void user::PaintMenuBar(HWND window) {
    const RECT bar = MenuBarScreenRect(window);
    if (bar.bottom <= bar.top)
        return;
    RECT frame{};
    GetWindowRect(window, &frame);
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    const std::vector<Entry> entries = BarEntries(window);
    // A window DC has its origin at the window's outer corner, so screen coordinates are shifted
    // by the frame's position: a bar at x 54 in a window at 50 is drawn from 4. The items below
    // are shifted in the same way.
    RECT all{bar.left - frame.left, bar.top - frame.top, bar.right - frame.left,
             bar.bottom - frame.top};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // Only the window whose bar is being tracked shows a selection; others painted meanwhile get
    // -1.
    const int hot = t_barWindow == window ? t_barHot : -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        RECT r{e.rect.left - frame.left, e.rect.top - frame.top, e.rect.right - frame.left,
               e.rect.bottom - frame.top};
        const bool lit = static_cast<int>(i) == hot;
        if (lit)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF ink = GetSysColor((e.state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                         : lit                                 ? COLOR_HIGHLIGHTTEXT
                                                                               : COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        DrawMnemonic(dc, r.left + kBarPadding, r.top + (r.bottom - r.top - metrics.tmHeight) / 2,
                     e.text, ink);
    }
    ReleaseDC(window, dc);
}

void user::TrackMenuBar(HWND window, int item, bool open) {
    HMENU menu = GetMenu(window);
    if (!menu)
        return;
    // Sent before the Tracker reads the bar, so items changed by the handler are laid out and
    // shown as they now are.
    SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    UINT command = 0;
    {
        // The inner block ends the Tracker before the command is posted: by then the pop-ups are
        // gone and the bar is redrawn without its highlight.
        Tracker tracker(window);
        tracker.StartBar();
        if (open)
            tracker.OpenBarItem(item, true);
        else
            tracker.SetHot(0, std::max(item, 0));
        SetCapture(window);
        command = tracker.Run(LOCAL_LOOP_REQUEST{LocalLoopKind::Menu, window});
        // Released only if this window still holds it; a handler run during the loop may have
        // given the capture to another window.
        if (GetCapture() == window)
            ReleaseCapture();
    }
    // The window can have been destroyed during the loop. The high word of wParam is 0, which
    // marks the command as coming from a menu.
    if (Valid(command, menu) && IsWindow(window))
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
}

bool user::MenuBarKey(HWND window, UINT message, WPARAM wParam) {
    HWND top = window;
    // Key messages go to the focused control, but the bar belongs to the window at the top of its
    // chain of parents.
    while (top && (GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD))
        top = GetParent(top);
    if (message == WM_SYSKEYDOWN) {
        // Alt sets the flag and any other system key clears it. In Alt+F4 the F4 press clears it,
        // so letting Alt go afterwards doesn't open the bar.
        t_altAlone = wParam == static_cast<WPARAM>(VK_MENU);
        if (wParam == static_cast<WPARAM>(VK_F10) && top && GetMenu(top)) {
            TrackMenuBar(top, 0, false);
            return true;
        }
        return false;
    }
    if (message == WM_SYSKEYUP) {
        const bool alone = t_altAlone && wParam == static_cast<WPARAM>(VK_MENU);
        // Cleared before the loop starts, so one press of Alt opens the bar at most once.
        t_altAlone = false;
        if (alone && top && GetMenu(top)) {
            TrackMenuBar(top, 0, false);
            return true;
        }
        return false;
    }
    if (message == WM_SYSCHAR && top && GetMenu(top)) {
        t_altAlone = false;
        // Made upper case to match MnemonicOf, so Alt+f and Alt+F both open "&File". When no item
        // has the letter, the function returns false.
        const char letter = static_cast<char>(std::toupper(static_cast<int>(wParam & 0xFF)));
        const std::vector<Entry> entries = BarEntries(top);
        for (size_t i = 0; i < entries.size(); ++i)
            if (MnemonicOf(entries[i].text) == letter) {
                TrackMenuBar(top, static_cast<int>(i), true);
                return true;
            }
    }
    return false;
}

UINT user::DisplayPopupMenu(const LOCAL_LOOP_REQUEST& request) {
    const HMENU menu = request.menu;
    const HWND owner = request.window;
    UINT command = 0;
    {
        // The caller has sent WM_INITMENUPOPUP as it asked; sub-menus get theirs.
        Tracker tracker(owner);
        // Tracked without StartBar, so this pop-up is level 0 and closing it ends the loop. If it
        // can't be opened the result is 0, the same as when nothing is chosen.
        if (!tracker.Open(menu, request.point, 0, false))
            return 0;
        SetCapture(owner);
        command = tracker.Run(request);
        if (GetCapture() == owner)
            ReleaseCapture();
    }
    // The command is returned and not posted; passing it on to the owner is left to the caller.
    return Valid(command, menu) ? command : 0;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect) {
    if (!rect || !IsMenu(menu))
        return FALSE;
    // A pop-up's entries have a place only while a loop on this thread shows them, so the open
    // levels are searched first. Their rectangles are in client coordinates and both corners are
    // converted to the screen.
    if (t_levels) {
        for (const Level& l : *t_levels) {
            if (l.menu != menu || !l.window || item >= l.entries.size())
                continue;
            RECT r = l.entries[item].rect;
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ClientToScreen(l.window, &a);
            ClientToScreen(l.window, &b);
            *rect = RECT{a.x, a.y, b.x, b.y};
            return TRUE;
        }
    }
    // The bar is laid out on demand, so its items have rectangles even when no loop is running.
    // The window must be the one that has this menu as its bar.
    if (!window || GetMenu(window) != menu)
        return FALSE;
    const std::vector<Entry> entries = BarEntries(window);
    if (item >= entries.size())
        return FALSE;
    *rect = entries[item].rect;
    return TRUE;
}
