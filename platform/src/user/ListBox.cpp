// The list box: items, their order and selection, the searches, the mouse and keys, its
// scroll bars and plain look. A combo box's list is one of these whose notices and
// owner-draw requests speak for the combo (ComboBox.cpp).

#include "platform/ListBox.h"

#include <algorithm>
#include <optional>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ListBoxModel.h"
#include "user/ScrollBarModel.h"
#include "user/TypeAhead.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

// In pixels, until LB_SETCOLUMNWIDTH sets another.
constexpr int kDefaultColumnWidth = 100;
constexpr int kSidewaysLine = 8; // pixels a horizontal line request moves

// Which fields count depends on the style: text where the box keeps strings, otherwise data holds
// the value that was added. The selected flag is for multiple and extended selection; a single
// selection is ListBox::cur.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    // Between 1 and 255 once Measure or LB_SETITEMHEIGHT has set it; other boxes leave it at 0 and
    // use ListBox::itemHeight.
    int height = 0; // owner-drawn variable
};

// The state of one list window, made at WM_NCCREATE and given up at WM_NCDESTROY. The handlers
// work on it without a lock, and any message sent to a parent or combo may come back into the same
// box before it returns.
struct ListBox {
    std::vector<Item> items;
    // An index, or -1 for none.
    int cur = -1; // the single selection
    // The item the keys move from and the focus outline marks. It is 0, not -1, when the list is
    // empty, so users of it check the count first.
    int caret = 0;
    // The caret was put on an item, and follows it as items come and go before it; until
    // then it stays on the first.
    bool caretPlaced = false;
    // The fixed end of a Shift selection, or -1 when there is none yet.
    int anchor = -1;
    // The first item in view. With LBS_MULTICOLUMN, SetTop keeps it at the head of a column.
    int top = 0;
    // The height of each row, except where items have their own heights; there it is the value
    // Measure offers the parent.
    int itemHeight = 13;
    int columnWidth = kDefaultColumnWidth;
    // Tab stops in dialog units (a quarter of the average character width); empty for
    // one every 32 units.
    std::vector<int> tabStops;
    // The width in pixels that can be scrolled over, from LB_SETHORIZONTALEXTENT. At 0 nothing
    // moves sideways.
    int extent = 0;
    int offset = 0; // pixels scrolled sideways
    HFONT font = nullptr;
    bool focused = false;
    // The button went down here and is still held. OnDrag does nothing without it, and losing the
    // capture clears it.
    bool pressed = false;
    bool wantsVertical = false; // made with WS_VSCROLL
    bool wantsHorizontal = false;
    bool renewing = false; // the bars are being set (their WM_SIZE comes back)
    bool fitting = false;  // the box is being cut to whole rows (its WM_SIZE comes back)
    HWND combo = nullptr;  // the combo box the list belongs to
    user::TypeAhead typed;
};

// Guards the map alone, not the boxes in it. It is not recursive, so it must not be held while a
// message is sent.
std::mutex g_lock;
// Never destroyed, so windows that go away during exit still find the map.
std::unordered_map<HWND, std::unique_ptr<ListBox>>& Boxes() {
    static auto* boxes = new std::unordered_map<HWND, std::unique_ptr<ListBox>>;
    return *boxes;
}

// The pointer is used after the lock is released. It holds until WM_NCDESTROY takes the box out of
// the map.
ListBox* FindBox(HWND window) {
    std::lock_guard guard(g_lock);
    auto it = Boxes().find(window);
    return it == Boxes().end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

bool OwnerDrawn(DWORD style) {
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// An owner-drawn box keeps strings only with LBS_HASSTRINGS. Without them, the value passed when
// adding an item is its data and is never read as text.
bool HasStrings(DWORD style) {
    return !OwnerDrawn(style) || (style & LBS_HASSTRINGS);
}

// Multicolumn boxes count as uniform even with LBS_OWNERDRAWVARIABLE, since their layout divides
// by a single row height.
bool Variable(DWORD style) {
    return (style & LBS_OWNERDRAWVARIABLE) && !(style & LBS_MULTICOLUMN);
}

enum class Selection { Single, Multiple, Extended };

// Extended wins when both selection styles are set.
Selection KindOf(DWORD style) {
    if (style & LBS_EXTENDEDSEL)
        return Selection::Extended;
    if (style & LBS_MULTIPLESEL)
        return Selection::Multiple;
    return Selection::Single;
}

int Lower(char c) {
    // The cast matters: a char above 0x7F may be negative, and tolower is undefined for such
    // values other than EOF.
    return std::tolower(static_cast<unsigned char>(c));
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = Lower(a[i]) - Lower(b[i]);
        if (d)
            return d < 0 ? -1 : 1;
    }
    // When one text begins the other, the shorter goes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool BeginsNoCase(const std::string& text, const std::string& prefix) {
    // An empty prefix passes and matches any text.
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

// The window the owner-draw requests speak for (the combo for its list), its type and id.
struct Speaker {
    HWND window;
    UINT type;
    UINT id;
    HWND parent;
};

// For a combo's list the window, id and parent are all the combo's, so owner-draw requests go to
// the combo's parent and not to the combo itself.
Speaker SpeakerOf(HWND window, const ListBox& lb) {
    HWND who = lb.combo ? lb.combo : window;
    return Speaker{who, lb.combo ? ODT_COMBOBOX : ODT_LISTBOX,
                   static_cast<UINT>(GetWindowLongPtrA(who, GWLP_ID)), GetParent(who)};
}

// Tells whoever listens of what the user did: the combo always, a parent with LBS_NOTIFY.
void Notify(HWND window, const ListBox& lb, UINT code) {
    if (!lb.combo && !(StyleOf(window) & LBS_NOTIFY))
        return;
    HWND to = lb.combo ? lb.combo : GetParent(window);
    if (!to)
        return;
    // The id and the window in the message are the list's own even when the combo receives it,
    // unlike the owner-draw requests.
    UINT id = static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID));
    SendMessageA(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(window));
}

// Asks the parent how an existing item stands to a new value: negative for before, 0 for equal,
// positive for after. The new one has no place yet, so its index is given as -1.
int CompareByParent(HWND window, const ListBox& lb, int index, ULONG_PTR data) {
    Speaker s = SpeakerOf(window, lb);
    COMPAREITEMSTRUCT compare{};
    compare.CtlType = s.type;
    compare.CtlID = s.id;
    compare.hwndItem = s.window;
    compare.itemID1 = static_cast<UINT>(index);
    compare.itemData1 = lb.items[static_cast<size_t>(index)].data;
    compare.itemID2 = static_cast<UINT>(-1);
    compare.itemData2 = data;
    compare.dwLocaleId = 0x0409;
    return static_cast<int>(
        SendMessageA(s.parent, WM_COMPAREITEM, s.id, reinterpret_cast<LPARAM>(&compare)));
}

// The item need not be in the list yet: Insert measures it first, and WM_CREATE passes a throwaway
// one to learn the fixed row height.
void Measure(HWND window, ListBox& lb, int index, Item& item) {
    Speaker s = SpeakerOf(window, lb);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = s.type;
    measure.CtlID = s.id;
    measure.itemID = static_cast<UINT>(index);
    // Filled in beforehand, so a parent that leaves the field alone gets the usual height.
    measure.itemHeight = static_cast<UINT>(lb.itemHeight);
    measure.itemData = item.data;
    SendMessageA(s.parent, WM_MEASUREITEM, s.id, reinterpret_cast<LPARAM>(&measure));
    item.height = std::clamp(static_cast<int>(measure.itemHeight), 1, 255);
}

// Called once the item has left the list, which is why it is passed along with its former index.
// Only owner-drawn boxes report deletions.
void Deleted(HWND window, const ListBox& lb, int index, const Item& item) {
    if (!OwnerDrawn(StyleOf(window)))
        return;
    Speaker s = SpeakerOf(window, lb);
    DELETEITEMSTRUCT gone{s.type, s.id, static_cast<UINT>(index), s.window, item.data};
    SendMessageA(s.parent, WM_DELETEITEM, s.id, reinterpret_cast<LPARAM>(&gone));
}

// ---- Geometry

SIZE ClientSize(HWND window) {
    RECT r{0, 0, 0, 0};
    GetClientRect(window, &r);
    return SIZE{r.right, r.bottom};
}

int HeightOf(const ListBox& lb, DWORD style, int index) {
    // An index outside the list falls through to the common height, which lets an empty box answer
    // LB_GETITEMRECT for item 0.
    if (Variable(style) && index >= 0 && index < static_cast<int>(lb.items.size()))
        return lb.items[static_cast<size_t>(index)].height;
    return lb.itemHeight;
}

// Whole rows that fit (at least one).
int Rows(HWND window, const ListBox& lb) {
    return PageRows(static_cast<int>(ClientSize(window).cy), lb.itemHeight);
}

// Items from the top that fit, for the page.
int PageOf(HWND window, const ListBox& lb) {
    DWORD style = StyleOf(window);
    if (!Variable(style))
        return Rows(window, lb);
    // With heights 20, 30 and 25 and 60 pixels of room, two items fit and the third would overrun.
    // A first item taller than the box still counts as one, so paging always moves.
    int room = ClientSize(window).cy, count = 0;
    for (size_t i = static_cast<size_t>(lb.top); i < lb.items.size(); ++i) {
        room -= lb.items[i].height;
        if (room < 0)
            break;
        ++count;
    }
    return std::max(1, count);
}

// The rectangle is not cut to the client area: items above the top get negative positions, and
// Paint does its own clipping.
RECT ItemRect(HWND window, const ListBox& lb, int index) {
    DWORD style = StyleOf(window);
    SIZE client = ClientSize(window);
    if (style & LBS_MULTICOLUMN) {
        int rows = Rows(window, lb);
        int at = index - lb.top;
        // Rounds down for items before the top, where plain division would round towards zero.
        // With 5 rows, the item just before the top has at = -1, which gives column -1 and row 4,
        // the foot of the column to the left.
        int column = at >= 0 ? at / rows : -((-at + rows - 1) / rows);
        int row = at - column * rows;
        return RECT{column * lb.columnWidth, row * lb.itemHeight, (column + 1) * lb.columnWidth,
                    (row + 1) * lb.itemHeight};
    }
    int y = 0;
    if (Variable(style)) {
        // Only one of these two loops runs: the first adds the heights from the top down to the
        // item, the second subtracts those of the items above the top.
        for (int i = lb.top; i < index; ++i)
            y += HeightOf(lb, style, i);
        for (int i = index; i < lb.top; ++i)
            y -= HeightOf(lb, style, i);
    } else {
        y = (index - lb.top) * lb.itemHeight;
    }
    // At least the width of the client area, so a row fills the box even when the extent is
    // smaller.
    int width = std::max(static_cast<int>(client.cx), lb.extent);
    return RECT{-lb.offset, y, width - lb.offset, y + HeightOf(lb, style, index)};
}

// The item at a point of the client area, or -1.
int ItemAt(HWND window, const ListBox& lb, POINT p) {
    // Points outside the client area hit nothing, which is why OnDrag pulls its point inside
    // first.
    SIZE client = ClientSize(window);
    if (p.x < 0 || p.y < 0 || p.x >= client.cx || p.y >= client.cy)
        return -1;
    DWORD style = StyleOf(window);
    int count = static_cast<int>(lb.items.size());
    if (style & LBS_MULTICOLUMN) {
        int rows = Rows(window, lb);
        int row = p.y / std::max(1, lb.itemHeight);
        // The strip below the last whole row belongs to no item; without this check it would count
        // as the head of the next column.
        if (row >= rows)
            return -1;
        // With 4 rows and columns 100 wide, x = 250 is in column 2, so the item is top + 8 + row.
        int index = lb.top + (p.x / std::max(1, lb.columnWidth)) * rows + row;
        return index < count ? index : -1;
    }
    int y = 0;
    for (int i = lb.top; i < count; ++i) {
        int h = HeightOf(lb, style, i);
        // A row cut off by the foot of the box can still be hit on the part that shows.
        if (p.y < y + h)
            return i;
        y += h;
    }
    return -1;
}

// ---- Scrolling

int MaxTop(HWND window, const ListBox& lb) {
    int count = static_cast<int>(lb.items.size());
    DWORD style = StyleOf(window);
    if (style & LBS_MULTICOLUMN) {
        int rows = Rows(window, lb);
        int columns = (count + rows - 1) / rows;
        int shown =
            std::max(1, static_cast<int>(ClientSize(window).cx) / std::max(1, lb.columnWidth));
        // Counted in columns and turned back into items: 23 items in rows of 5 make 5 columns, and
        // with 2 shown the last top is 3 * 5 = 15.
        return std::max(0, columns - shown) * rows;
    }
    if (Variable(style)) {
        // Walks back from the last item for as long as whole items fit. Four items of 20 in 50
        // pixels leave the first at 2.
        int room = ClientSize(window).cy, first = count;
        while (first > 0 && room - lb.items[static_cast<size_t>(first - 1)].height >= 0) {
            room -= lb.items[static_cast<size_t>(first - 1)].height;
            --first;
        }
        // When even the last item is too tall to fit, the walk stops at count, so the last item is
        // used instead; an empty list gives 0.
        return std::min(first, std::max(0, count - 1));
    }
    return user::MaxTop(count, Rows(window, lb));
}

void RenewBars(HWND window, ListBox& lb);

// Without LBS_NOINTEGRALHEIGHT the box is cut to a whole number of rows when it is sized or
// its rows change height, so that no part of a row shows at its foot; true when it was.
// Rows of their own heights cannot be counted so.
bool FitRows(HWND window, ListBox& lb) {
    const DWORD style = StyleOf(window);
    // The two flags stop it running again from the WM_SIZE that its own resize, or a change of the
    // bars, sends back.
    if ((style & LBS_NOINTEGRALHEIGHT) || Variable(style) || lb.fitting || lb.renewing)
        return false;
    const int client = ClientSize(window).cy;
    const int row = std::max(1, lb.itemHeight);
    // 100 pixels with rows of 13 give 7 rows, 91 pixels, so the window loses 9. A box lower than a
    // single row gives 0 and is left as it is.
    const int whole = client / row * row;
    if (whole == client || whole == 0)
        return false;
    RECT frame{};
    GetWindowRect(window, &frame);
    // The WM_SIZE sent from inside this call finds the flag set, skips the fitting, and settles
    // the top and the bars for the new size. That is why the outer WM_SIZE can return at once.
    lb.fitting = true;
    // The excess comes off the outer height, so the frame and the bars keep their share.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top - (client - whole),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lb.fitting = false;
    return true;
}

void SetTop(HWND window, ListBox& lb, int top) {
    // Callers may pass any value, below 0 or past the end, and rely on this clamp.
    top = std::clamp(top, 0, MaxTop(window, lb));
    // Moves back to the head of a column: with 5 rows, 7 becomes 5.
    if (StyleOf(window) & LBS_MULTICOLUMN)
        top -= top % Rows(window, lb);
    // Leaving early spares a repaint and the setting of the bars when scrolling against either
    // end.
    if (top == lb.top)
        return;
    lb.top = top;
    InvalidateRect(window, nullptr, TRUE);
    RenewBars(window, lb);
}

void SetOffset(HWND window, ListBox& lb, int offset) {
    // The largest offset puts the right edge of the extent at the right edge of the box: 250 wide
    // in 100 pixels gives 150. An extent that fits gives 0.
    int most = std::max(0, lb.extent - static_cast<int>(ClientSize(window).cx));
    offset = std::clamp(offset, 0, most);
    if (offset == lb.offset)
        return;
    lb.offset = offset;
    InvalidateRect(window, nullptr, TRUE);
    RenewBars(window, lb);
}

// Scrolls so that the item is in view.
void ShowItem(HWND window, ListBox& lb, int index) {
    if (index < 0 || index >= static_cast<int>(lb.items.size()))
        return;
    DWORD style = StyleOf(window);
    if (style & LBS_MULTICOLUMN) {
        int rows = Rows(window, lb);
        int shown =
            std::max(1, static_cast<int>(ClientSize(window).cx) / std::max(1, lb.columnWidth));
        // Going back, the item's column becomes the first shown; going forward, the last. With 5
        // rows and 2 columns shown, item 17 is in column 3, so the top becomes (3 - 2 + 1) * 5 =
        // 10.
        if (index < lb.top)
            SetTop(window, lb, index - index % rows);
        else if (index >= lb.top + shown * rows)
            SetTop(window, lb, (index / rows - shown + 1) * rows);
        return;
    }
    if (index < lb.top) {
        SetTop(window, lb, index);
        return;
    }
    int page = PageOf(window, lb);
    if (index >= lb.top + page) {
        if (!Variable(style)) {
            SetTop(window, lb, TopShowing(index, lb.top, page));
            return;
        }
        // Goes up from the item for as long as the ones before it also fit whole, so it ends up
        // lowest in view. An item taller than the box becomes the top itself.
        int room = ClientSize(window).cy, first = index;
        room -= lb.items[static_cast<size_t>(index)].height;
        while (first > 0 && room - lb.items[static_cast<size_t>(first - 1)].height >= 0)
            room -= lb.items[static_cast<size_t>(--first)].height;
        SetTop(window, lb, first);
    }
}

void SetBars(HWND window, ListBox& lb);

// Showing or hiding one bar changes the room of the other: once more when the client area
// changed while the bars were set.
void RenewBars(HWND window, ListBox& lb) {
    // Setting a bar can resize the client area, and the WM_SIZE for that calls this again. The
    // outer call deals with the new size itself.
    if (lb.renewing)
        return;
    lb.renewing = true;
    SIZE before = ClientSize(window);
    SetBars(window, lb);
    SIZE after = ClientSize(window);
    // Done once more at most, so two bars that keep changing each other's room cannot loop. The
    // top is clamped first because the furthest top depends on the new room.
    if (before.cx != after.cx || before.cy != after.cy) {
        lb.top = std::clamp(lb.top, 0, MaxTop(window, lb));
        SetBars(window, lb);
    }
    lb.renewing = false;
}

void SetBars(HWND window, ListBox& lb) {
    DWORD style = StyleOf(window);
    // With LBS_DISABLENOSCROLL a bar with nothing to scroll is greyed instead of hidden.
    UINT keep = (style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    int count = static_cast<int>(lb.items.size());
    if (lb.wantsVertical && !(style & LBS_MULTICOLUMN)) {
        // The range includes its last value, so it ends at count - 1: 10 items with a page of 10
        // leave nothing to scroll.
        SCROLLINFO v{sizeof v,
                     SIF_ALL | keep,
                     0,
                     std::max(0, count - 1),
                     static_cast<UINT>(PageOf(window, lb)),
                     lb.top,
                     0};
        // The range of an empty list, 0 to 0, holds a single position, and the page is made to
        // match.
        if (count == 0)
            v.nPage = 1;
        SetScrollInfo(window, SB_VERT, &v, TRUE);
    }
    if (lb.wantsHorizontal) {
        SCROLLINFO h{sizeof h, SIF_ALL | keep, 0, 0, 0, 0, 0};
        if (style & LBS_MULTICOLUMN) {
            int rows = Rows(window, lb);
            // Multicolumn boxes scroll by columns: 23 items in rows of 5 make 5 columns, so the
            // range is 0 to 4 and the position is the top's column.
            h.nMax = std::max(0, (count + rows - 1) / rows - 1);
            h.nPage = static_cast<UINT>(
                std::max(1, static_cast<int>(ClientSize(window).cx) / std::max(1, lb.columnWidth)));
            h.nPos = lb.top / rows;
        } else {
            // Here the range is in pixels: an extent of 250 in a box of 100 gives 0 to 249 with a
            // page of 100, so the position can reach 150, the same limit SetOffset uses.
            h.nMax = std::max(0, lb.extent - 1);
            h.nPage = static_cast<UINT>(std::max(1, static_cast<int>(ClientSize(window).cx)));
            h.nPos = lb.offset;
        }
        SetScrollInfo(window, SB_HORZ, &h, TRUE);
    }
}

void OnScroll(HWND window, ListBox& lb, bool vertical, UINT code) {
    DWORD style = StyleOf(window);
    // The thumb's position is asked for here because only the scroll code from the message's low
    // word is passed in.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &info);
    bool columns = !vertical && (style & LBS_MULTICOLUMN);
    if (vertical || columns) {
        // The vertical bar counts items and the horizontal bar of a multicolumn box counts
        // columns. The top is divided by the unit going in and the target multiplied by it coming
        // out.
        int unit = columns ? Rows(window, lb) : 1;
        int at = lb.top / unit;
        int page = columns ? static_cast<int>(info.nPage) : PageOf(window, lb);
        int count = static_cast<int>(lb.items.size());
        // An empty answer means the code asks for no move. A target past the end is held back by
        // SetTop.
        if (const std::optional<int> to =
                ScrolledTo(code, at, std::max(1, page), count, info.nTrackPos))
            SetTop(window, lb, *to * unit);
        return;
    }
    int at = lb.offset;
    int width = ClientSize(window).cx;
    switch (code) {
        case SB_LINELEFT:
            at -= kSidewaysLine;
            break;
        case SB_LINERIGHT:
            at += kSidewaysLine;
            break;
        case SB_PAGELEFT:
            at -= width;
            break;
        case SB_PAGERIGHT:
            at += width;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            at = info.nTrackPos;
            break;
        case SB_LEFT:
            at = 0;
            break;
        case SB_RIGHT:
            // Beyond the last position on purpose; SetOffset brings it back to extent minus width.
            at = lb.extent;
            break;
        default:
            return;
    }
    SetOffset(window, lb, at);
}

// ---- Items

void Changed(HWND window, ListBox& lb) {
    // LBS_NOREDRAW holds back only the repaint. The top and the bars must still follow the items,
    // or the top could point past the end.
    if (!(StyleOf(window) & LBS_NOREDRAW))
        InvalidateRect(window, nullptr, TRUE);
    lb.top = std::clamp(lb.top, 0, MaxTop(window, lb));
    RenewBars(window, lb);
}

// The index must lie between 0 and the count; the message handlers see to that before calling.
int Insert(HWND window, ListBox& lb, int index, LPARAM value) {
    DWORD style = StyleOf(window);
    Item item;
    if (HasStrings(style))
        item.text = value ? reinterpret_cast<LPCSTR>(value) : "";
    else
        item.data = static_cast<ULONG_PTR>(value);
    // The parent is asked before the item goes in, so if it queries the box meanwhile it finds the
    // list without the new item.
    if (Variable(style))
        Measure(window, lb, index, item);
    lb.items.insert(lb.items.begin() + index, std::move(item));
    // Both follow their item: with 3 selected, inserting at 3 makes it 4. The value -1 is below
    // any index, so none stays none.
    for (int* at : {&lb.cur, &lb.anchor})
        if (*at >= index)
            ++*at;
    if (lb.caretPlaced && lb.caret >= index)
        ++lb.caret;
    Changed(window, lb);
    return index;
}

// Where a new item goes in a sorted box: after its equals, found by halves.
int SortedPlace(HWND window, const ListBox& lb, LPARAM value) {
    // Relies on the items being in order already. Everything before low sorts no later than the
    // new value and everything from high on sorts after it. Adding "b" to a, b, b, d looks at item
    // 2, then item 3, and gives 3.
    DWORD style = StyleOf(window);
    // Without strings the box cannot compare items itself, so each step of the search sends
    // WM_COMPAREITEM.
    bool byParent = !HasStrings(style);
    std::string text;
    if (!byParent)
        text = value ? reinterpret_cast<LPCSTR>(value) : "";
    int low = 0, high = static_cast<int>(lb.items.size());
    while (low < high) {
        int middle = low + (high - low) / 2;
        int order = byParent ? CompareByParent(window, lb, middle, static_cast<ULONG_PTR>(value))
                             : CompareNoCase(lb.items[static_cast<size_t>(middle)].text, text);
        if (order <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

LRESULT Delete(HWND window, ListBox& lb, int index) {
    if (index < 0 || index >= static_cast<int>(lb.items.size()))
        return LB_ERR;
    // Moved out before the erase, so its data is still there for WM_DELETEITEM while the list and
    // its indexes are already up to date.
    Item gone = std::move(lb.items[static_cast<size_t>(index)]);
    lb.items.erase(lb.items.begin() + index);
    if (lb.cur == index)
        lb.cur = -1;
    else if (lb.cur > index)
        --lb.cur;
    if (lb.anchor == index)
        lb.anchor = -1;
    else if (lb.anchor > index)
        --lb.anchor;
    // A caret after the deleted item moves with its own item. A caret on it stays at the same
    // index, now the next item, unless it was the last: deleting item 4 of 0 to 4 puts the caret
    // on 3.
    if (lb.caret > index || lb.caret >= static_cast<int>(lb.items.size()))
        lb.caret = std::max(0, lb.caret - 1);
    if (lb.items.empty())
        lb.caretPlaced = false;
    Deleted(window, lb, index, gone);
    Changed(window, lb);
    // The number of items left, as LB_DELETESTRING reports it.
    return static_cast<LRESULT>(lb.items.size());
}

void Reset(HWND window, ListBox& lb) {
    // The box is fully empty before any WM_DELETEITEM goes out, so a parent that queries it from
    // there sees no half-deleted list. The indexes reported are the old ones.
    std::vector<Item> gone = std::move(lb.items);
    lb.items.clear();
    lb.cur = lb.anchor = -1;
    lb.caret = lb.top = lb.offset = 0;
    lb.caretPlaced = false;
    for (size_t i = 0; i < gone.size(); ++i)
        Deleted(window, lb, static_cast<int>(i), gone[i]);
    Changed(window, lb);
}

// The first item from the one after start round to start that matches, or LB_ERR.
LRESULT Search(HWND window, const ListBox& lb, int start, LPARAM value, bool exact) {
    int count = static_cast<int>(lb.items.size());
    if (count == 0)
        return LB_ERR;
    bool strings = HasStrings(StyleOf(window));
    std::string text = strings && value ? reinterpret_cast<LPCSTR>(value) : "";
    // -1, or any start outside the list, begins at the first item.
    if (start < -1 || start >= count)
        start = -1;
    for (int n = 0; n < count; ++n) {
        // Wraps past the end and tries start last: with 5 items and start 3 the order is 4, 0, 1,
        // 2, 3.
        int i = (start + 1 + n) % count;
        const Item& item = lb.items[static_cast<size_t>(i)];
        // Without strings the value is compared with the item's data, and exact makes no
        // difference.
        bool match = !strings ? item.data == static_cast<ULONG_PTR>(value)
                     : exact  ? CompareNoCase(item.text, text) == 0
                              : BeginsNoCase(item.text, text);
        if (match)
            return i;
    }
    return LB_ERR;
}

// ---- Selection

void PlaceCaret(ListBox& lb, int index) {
    lb.caret = index;
    lb.caretPlaced = true;
}

void Redraw(HWND window) {
    // No erase is asked for, since Paint fills the whole client area itself.
    InvalidateRect(window, nullptr, FALSE);
}

bool IsSelected(const ListBox& lb, DWORD style, int index) {
    // The items' own flags are not consulted for a single selection. For the other kinds the index
    // must be valid.
    if (KindOf(style) == Selection::Single)
        return index == lb.cur;
    return lb.items[static_cast<size_t>(index)].selected;
}

// Selects first to last (either order) and, unless keep, nothing else.
void SelectRange(ListBox& lb, int first, int last, bool keep) {
    if (first > last)
        std::swap(first, last);
    for (int i = 0; i < static_cast<int>(lb.items.size()); ++i) {
        bool inside = i >= first && i <= last;
        if (inside)
            lb.items[static_cast<size_t>(i)].selected = true;
        else if (!keep)
            lb.items[static_cast<size_t>(i)].selected = false;
    }
}

// Copies the flags so that UserSelect can tell afterwards whether anything really changed.
std::vector<bool> Snapshot(const ListBox& lb) {
    std::vector<bool> s;
    s.reserve(lb.items.size() + 1);
    for (const Item& item : lb.items)
        s.push_back(item.selected);
    s.push_back(false);
    return s;
}

// What the user's press or key on an item does, by the kind of selection and the
// modifiers; true when the selection changed.
bool UserSelect(HWND window, ListBox& lb, int index, bool shift, bool control, bool toggle) {
    DWORD style = StyleOf(window);
    // With LBS_NOSEL not even the caret moves.
    if (index < 0 || index >= static_cast<int>(lb.items.size()) || (style & LBS_NOSEL))
        return false;
    int curBefore = lb.cur;
    std::vector<bool> before = Snapshot(lb);
    switch (KindOf(style)) {
        case Selection::Single:
            lb.cur = index;
            break;
        case Selection::Multiple:
            if (toggle)
                lb.items[static_cast<size_t>(index)].selected =
                    !lb.items[static_cast<size_t>(index)].selected;
            lb.anchor = index;
            break;
        case Selection::Extended:
            // The anchor stays put, so each further Shift press spans from the same end: from
            // anchor 2, item 5 selects 2 to 5, and item 3 after that leaves 2 to 3. Control keeps
            // what is selected outside the span.
            if (shift && lb.anchor >= 0) {
                SelectRange(lb, lb.anchor, index, control);
            } else if (control) {
                // A press or the space bar passes toggle and flips the item; a drag, an arrow or a
                // typed letter does not.
                if (toggle)
                    lb.items[static_cast<size_t>(index)].selected =
                        !lb.items[static_cast<size_t>(index)].selected;
                lb.anchor = index;
            } else {
                SelectRange(lb, index, index, false);
                lb.anchor = index;
            }
            break;
    }
    // The caret moves and the item is brought into view even when the selection stays the same.
    PlaceCaret(lb, index);
    ShowItem(window, lb, index);
    Redraw(window);
    std::vector<bool> after = Snapshot(lb);
    // False when the press left everything as it was, such as one on the item already selected,
    // and the callers then send no LBN_SELCHANGE.
    return lb.cur != curBefore || before != after;
}

// Works out where a key would take the caret without moving it; -1 means the key is not one for
// moving.
int CaretMove(HWND window, const ListBox& lb, WPARAM key) {
    int count = static_cast<int>(lb.items.size());
    DWORD style = StyleOf(window);
    int page = PageOf(window, lb);
    int rows = Rows(window, lb);
    bool columns = (style & LBS_MULTICOLUMN) != 0;
    int at = lb.caret;
    switch (key) {
        case VK_UP:
            at -= 1;
            break;
        case VK_DOWN:
            at += 1;
            break;
        case VK_LEFT:
            // Side by side, the neighbouring item is a whole column away: with 5 rows, Right goes
            // from 7 to 12. In a single column Left and Right act as Up and Down.
            at -= columns ? rows : 1;
            break;
        case VK_RIGHT:
            at += columns ? rows : 1;
            break;
        case VK_PRIOR:
        case VK_NEXT: {
            // Columns side by side page through all the items they show.
            const int shown = columns ? rows * std::max(1, static_cast<int>(ClientSize(window).cx) /
                                                               std::max(1, lb.columnWidth))
                                      : page;
            return PagedTo(lb.caret, lb.top, shown, count, key == VK_NEXT);
        }
        case VK_HOME:
            at = 0;
            break;
        case VK_END:
            at = count - 1;
            break;
        default:
            return -1;
    }
    // Up on the first item and Down on the last stay there, and Right from a full column into a
    // short last one ends on the last item.
    return std::clamp(at, 0, std::max(0, count - 1));
}

bool KeyDown(int key) {
    // The down bit is the sign of the state. GetKeyState answers as of the input last taken, so it
    // fits the message being handled even if the key has since gone up.
    return GetKeyState(key) < 0;
}

void OnKey(HWND window, ListBox& lb, WPARAM key) {
    if (lb.items.empty())
        return;
    DWORD style = StyleOf(window);
    Selection kind = KindOf(style);
    if (key == VK_SPACE) {
        // Passed as if Control were held, so in an extended box space flips the caret's item and
        // leaves the others selected. In a single-selection box space does nothing.
        if (kind != Selection::Single &&
            UserSelect(window, lb, lb.caret, KeyDown(VK_SHIFT), true, true))
            Notify(window, lb, LBN_SELCHANGE);
        return;
    }
    int to = CaretMove(window, lb, key);
    if (to < 0)
        return;
    // With nothing selected, the first arrow selects the item the focus shows on.
    const bool arrow = key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
    if (kind == Selection::Single && lb.cur < 0 && arrow)
        to = lb.caret;
    // Here the keys move only the caret and leave the selection alone; space then flips the item
    // reached.
    if (kind == Selection::Multiple ||
        (kind == Selection::Extended && KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT))) {
        PlaceCaret(lb, to);
        ShowItem(window, lb, to);
        Redraw(window);
        return;
    }
    if (UserSelect(window, lb, to, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL), false))
        Notify(window, lb, LBN_SELCHANGE);
}

void OnChar(HWND window, ListBox& lb, char c) {
    const DWORD style = StyleOf(window);
    const int count = static_cast<int>(lb.items.size());
    if (!count || !HasStrings(style))
        return;
    const Selection kind = KindOf(style);
    // The item the typed search goes on from, or -1 if there is none. Other than for a single
    // selection, a caret still at its initial 0 does not count as a place.
    const int current = kind == Selection::Single ? lb.cur : lb.caretPlaced ? lb.caret : -1;
    const int i = lb.typed.Type(c, count, current,
                                [&](int at) { return lb.items[static_cast<size_t>(at)].text; });
    if (i < 0)
        return;
    // Typing moves just the caret in a multiple-selection box, like the arrows, and sends no
    // notice.
    if (kind == Selection::Multiple) {
        PlaceCaret(lb, i);
        ShowItem(window, lb, i);
        Redraw(window);
    } else if (UserSelect(window, lb, i, false, false, false)) {
        Notify(window, lb, LBN_SELCHANGE);
    }
}

void OnPress(HWND window, ListBox& lb, POINT p, WPARAM flags, bool twice) {
    // A dropped list leaves the keys with its combo; a simple combo's list, open beside the
    // field, gives the field the keys as the field itself does.
    if (!lb.combo) {
        // When the focus is not taken the press is dropped: nothing is selected and no capture is
        // set.
        if (!user::TakeFocusForPress(window))
            return;
    } else if (HWND field = user::SimpleComboField(lb.combo);
               field && !user::TakeFocusForPress(lb.combo, field, window)) {
        return;
    }
    int index = ItemAt(window, lb, p);
    // Set even when the press hits no item, so a drag that begins in the empty part can still move
    // onto one, and the release comes here wherever the pointer is.
    lb.pressed = true;
    SetCapture(window);
    if (index < 0)
        return;
    // The modifiers come with the mouse message, not from the key states.
    bool shift = (flags & MK_SHIFT) != 0, control = (flags & MK_CONTROL) != 0;
    if (UserSelect(window, lb, index, shift, control, true))
        Notify(window, lb, LBN_SELCHANGE);
    // Follows any LBN_SELCHANGE, so the selection is already reported when the double click
    // arrives. One on the empty part has returned above.
    if (twice)
        Notify(window, lb, LBN_DBLCLK);
}

void OnDrag(HWND window, ListBox& lb, POINT p) {
    if (!lb.pressed)
        return;
    Selection kind = KindOf(StyleOf(window));
    // Dragging does nothing in a multiple-selection box, where each press flips one item.
    if (kind == Selection::Multiple)
        return;
    // Past the edges the list scrolls by an item.
    SIZE client = ClientSize(window);
    if (p.y < 0)
        SetTop(window, lb, lb.top - 1);
    else if (p.y >= client.cy)
        SetTop(window, lb, lb.top + 1);
    // The point is pulled to the nearest one inside, so a pointer outside still selects the item
    // at the edge: x = 140 in a box 100 wide becomes 99. The inner max keeps the bounds in order
    // for an empty client area, as std::clamp requires.
    POINT inside{std::clamp<LONG>(p.x, 0, std::max<LONG>(0, client.cx - 1)),
                 std::clamp<LONG>(p.y, 0, std::max<LONG>(0, client.cy - 1))};
    int index = ItemAt(window, lb, inside);
    // Moves within the same item end here, so the selection is not worked out again for every
    // pixel.
    if (index < 0 || index == lb.caret)
        return;
    // In an extended box a drag acts like Shift, spanning from the anchor the press set. In a
    // single one the selection just follows the pointer.
    bool changed = kind == Selection::Extended
                       ? UserSelect(window, lb, index, true, KeyDown(VK_CONTROL), false)
                       : UserSelect(window, lb, index, false, false, false);
    if (changed)
        Notify(window, lb, LBN_SELCHANGE);
}

// ---- Painting

// An item's text, each tab moving on to the next stop past the text drawn so far when the
// list uses tab stops; clipped to the part of the item that shows.
void DrawItemText(HDC dc, const ListBox& lb, DWORD style, const RECT& r, const RECT& shown,
                  const std::string& text) {
    if (!(style & LBS_USETABSTOPS) || text.find('\t') == std::string::npos) {
        ExtTextOutA(dc, r.left + 2, r.top, ETO_CLIPPED, &shown, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
        return;
    }
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int unit = std::max<int>(1, metrics.tmAveCharWidth);
    auto stopAfter = [&](int x) {
        // Stops are measured from where the text starts, in quarters of the average character
        // width: with a width of 8, a stop of 40 lies 80 pixels in.
        for (int stop : lb.tabStops)
            if (r.left + 2 + stop * unit / 4 > x)
                return r.left + 2 + stop * unit / 4;
        // Beyond the listed stops the last one repeats as a distance, or 32 units if there are
        // none. A single stop of 20 at width 8 is 40 pixels, so text that ends at 45 goes on at
        // 80. At least 1, because it is divided by below.
        const int every = std::max(1, (lb.tabStops.empty() ? 32 : lb.tabStops.back()) * unit / 4);
        const int past = x - (r.left + 2);
        return r.left + 2 + (past / every + 1) * every;
    };
    int x = r.left + 2;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        std::string part =
            text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        ExtTextOutA(dc, x, r.top, ETO_CLIPPED, &shown, part.c_str(), static_cast<UINT>(part.size()),
                    nullptr);
        if (tab == std::string::npos)
            return;
        SIZE size{};
        // Drawing does not report how far the text reached, so the piece is measured to find the
        // next stop.
        GetTextExtentPoint32A(dc, part.c_str(), static_cast<int>(part.size()), &size);
        x = stopAfter(x + size.cx);
        start = tab + 1;
    }
}

void Paint(HWND window, ListBox& lb, HDC dc) {
    DWORD style = StyleOf(window);
    SIZE client = ClientSize(window);
    RECT all{0, 0, client.cx, client.cy};
    // Needed because WM_ERASEBKGND is answered without painting anything.
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = lb.font ? SelectObject(dc, lb.font) : nullptr;
    bool enabled = IsWindowEnabled(window) != FALSE;
    Speaker s = SpeakerOf(window, lb);
    int count = static_cast<int>(lb.items.size());
    for (int i = lb.top; i < count; ++i) {
        const RECT whole = ItemRect(window, lb, i);
        // Rows run downwards, so the first one below the box ends the loop. In a multicolumn box
        // the next item may be back at the top of a new column, so there the left edge decides.
        if (whole.top >= client.cy && !(style & LBS_MULTICOLUMN))
            break;
        if (whole.left >= client.cx)
            break;
        // Nothing is drawn past the client area: a row cut by the foot (or a column by the
        // right edge) shows its part inside, not over the frame and bars.
        const RECT r{std::max<LONG>(whole.left, 0), std::max<LONG>(whole.top, 0),
                     std::min<LONG>(whole.right, client.cx),
                     std::min<LONG>(whole.bottom, client.cy)};
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const Item& item = lb.items[static_cast<size_t>(i)];
        bool selected = IsSelected(lb, style, i);
        // The outline belongs to the caret, not the selection, and shows only while the box has
        // the focus.
        bool focus = lb.focused && i == lb.caret;
        if (OwnerDrawn(style)) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = s.type;
            draw.CtlID = s.id;
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                             (enabled ? 0 : ODS_DISABLED);
            draw.hwndItem = s.window;
            draw.hDC = dc;
            // The owner draws from the item's own left, which a sideways scroll moves.
            draw.rcItem = RECT{whole.left, r.top, r.right, r.bottom};
            draw.itemData = item.data;
            // The owner paints into the same DC, with the box's font selected, and everything of
            // the item is left to it, including the selected and focused looks.
            SendMessageA(s.parent, WM_DRAWITEM, s.id, reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                     : selected ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_WINDOWTEXT));
        // Two rectangles: the text is laid out from the whole row, which may start left of the box
        // when scrolled, and is clipped to the part that shows.
        DrawItemText(dc, lb, style, whole, r, item.text);
        if (focus)
            DrawFocusRect(dc, &r); // the caret item's dotted outline
    }
    // An empty box that has the focus shows it where its first item would be.
    if (lb.focused && count == 0) {
        const RECT first{0, 0, client.cx, std::min<LONG>(lb.itemHeight, client.cy)};
        if (!OwnerDrawn(style)) {
            DrawFocusRect(dc, &first);
        } else {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = s.type;
            draw.CtlID = s.id;
            // There is no item to name, so the owner gets -1 and is asked for the focus look only.
            draw.itemID = static_cast<UINT>(-1);
            draw.itemAction = ODA_FOCUS;
            draw.itemState = ODS_FOCUS;
            draw.hwndItem = s.window;
            draw.hDC = dc;
            draw.rcItem = first;
            SendMessageA(s.parent, WM_DRAWITEM, s.id, reinterpret_cast<LPARAM>(&draw));
        }
    }
    // Put back before the caller ends the painting, so the DC does not keep a font the application
    // may delete.
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Falls back to 13 when there is no DC or no metrics, and keeps to the 1 to 255 that
// LB_SETITEMHEIGHT accepts. A null font measures the one the DC already has.
int FontHeight(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    if (!dc)
        return 13;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    int height = GetTextMetricsA(dc, &metrics) ? static_cast<int>(metrics.tmHeight) : 13;
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::clamp(height, 1, 255);
}

LRESULT Messages(HWND window, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD style = StyleOf(window);
    int count = static_cast<int>(lb.items.size());
    // The cast to int turns a wParam of -1 into a negative index, which is refused, rather than a
    // huge one. The count is the one from when the message arrived.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    Selection kind = KindOf(style);
    switch (message) {
        case WM_CREATE: {
            lb.wantsVertical = (style & WS_VSCROLL) != 0;
            lb.wantsHorizontal = (style & WS_HSCROLL) != 0;
            lb.itemHeight = FontHeight(window, nullptr);
            // With LBS_OWNERDRAWFIXED the parent is asked once, here, with the font's height as
            // the suggestion. The answer then holds for all rows.
            if (style & LBS_OWNERDRAWFIXED) {
                Item probe;
                Measure(window, lb, 0, probe);
                lb.itemHeight = probe.height;
            }
            // The bars come first because they take room from the client area, and FitRows counts
            // rows in what remains.
            RenewBars(window, lb);
            FitRows(window, lb);
            return 0;
        }
        case WM_SIZE:
            if (FitRows(window, lb))
                return 0; // the box was cut, and heard of its new size then
            lb.top = std::clamp(lb.top, 0, MaxTop(window, lb));
            RenewBars(window, lb);
            return 0;
        case WM_ERASEBKGND:
            // Says the background is dealt with, so it is not cleared before Paint fills it.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                user::DrawSunkenBorder(window);
                Paint(window, lb, dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_SETFONT:
            lb.font = reinterpret_cast<HFONT>(wParam);
            // Owner-drawn rows keep the height they have: a new font does not change what the
            // parent answered.
            if (!OwnerDrawn(style))
                lb.itemHeight = FontHeight(window, lb.font);
            // Fitted before Changed, so that the top and the bars are worked out for the final
            // size.
            FitRows(window, lb);
            Changed(window, lb);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(lb.font);
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrows to move the focus between its controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            lb.focused = message == WM_SETFOCUS;
            Redraw(window);
            Notify(window, lb, lb.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Redraw(window);
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            OnScroll(window, lb, message == WM_VSCROLL, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            // Three items a notch: a delta of 120 lowers the top by 3. Multiplying first lets part
            // of a notch count, so 40 moves by 1.
            SetTop(window, lb, lb.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnPress(window, lb, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam,
                    message == WM_LBUTTONDBLCLK);
            return 0;
        case WM_MOUSEMOVE:
            OnDrag(window, lb, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
            if (lb.pressed) {
                // Cleared before the capture is released, since ReleaseCapture sends
                // WM_CAPTURECHANGED back here. The combo is told last, when the press is over.
                lb.pressed = false;
                if (GetCapture() == window)
                    ReleaseCapture();
                if (lb.combo)
                    ComboListReleased(lb.combo);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Something else took the mouse: the drag ends without the combo being told of a
            // release.
            lb.pressed = false;
            return 0;
        case WM_KEYDOWN:
            OnKey(window, lb, wParam);
            return 0;
        case WM_CHAR:
            OnChar(window, lb, static_cast<char>(wParam));
            return 0;

        // The LB_ messages from here on never send notices to the parent or combo; only the user's
        // own actions and focus changes do.
        case LB_ADDSTRING: {
            int at = (style & LBS_SORT) ? SortedPlace(window, lb, lParam) : count;
            return Insert(window, lb, at, lParam);
        }
        case LB_INSERTSTRING: {
            int at = static_cast<int>(wParam);
            // -1 appends. LBS_SORT is not consulted, so an item put in this way can break the
            // order SortedPlace counts on.
            if (at == -1)
                at = count;
            if (at < 0 || at > count)
                return LB_ERR;
            return Insert(window, lb, at, lParam);
        }
        case LB_DELETESTRING:
            return Delete(window, lb, static_cast<int>(wParam));
        case LB_RESETCONTENT:
            Reset(window, lb);
            return LB_OKAY;
        case LB_GETCOUNT:
            return count;
        case LB_GETTEXT:
        case LB_GETTEXTLEN: {
            if (!valid(wParam))
                return LB_ERR;
            const Item& item = lb.items[wParam];
            // Without strings the "text" is the item's data itself: its raw bytes are copied and
            // their number returned.
            if (!HasStrings(style)) {
                if (message == LB_GETTEXT && lParam)
                    std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
                return sizeof item.data;
            }
            // The ending zero is copied but not counted in the result, so the caller's buffer
            // needs one byte more than LB_GETTEXTLEN reports.
            if (message == LB_GETTEXT && lParam)
                std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(),
                            item.text.size() + 1);
            return static_cast<LRESULT>(item.text.size());
        }
        case LB_GETITEMDATA:
            return valid(wParam) ? static_cast<LRESULT>(lb.items[wParam].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid(wParam))
                return LB_ERR;
            lb.items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return Search(window, lb, static_cast<int>(wParam), lParam,
                          message == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            // Matches by beginning, not by the whole text. In a multiple or extended box the find
            // is added to the selection, and nothing else is dropped.
            LRESULT found = Search(window, lb, static_cast<int>(wParam), lParam, false);
            if (found == LB_ERR)
                return LB_ERR;
            int i = static_cast<int>(found);
            if (kind == Selection::Single)
                lb.cur = i;
            else
                lb.items[static_cast<size_t>(i)].selected = true;
            PlaceCaret(lb, i);
            ShowItem(window, lb, i);
            Redraw(window);
            return found;
        }
        case LB_SETCURSEL: {
            if (kind != Selection::Single)
                return LB_ERR;
            int i = static_cast<int>(wParam);
            // -1 clears the selection and leaves the caret where it is. The return is LB_ERR then
            // too, so that value alone does not mean failure.
            if (i != -1 && !valid(wParam))
                return LB_ERR;
            lb.cur = i;
            if (i >= 0) {
                PlaceCaret(lb, i);
                ShowItem(window, lb, i);
            }
            Redraw(window);
            return i == -1 ? LB_ERR : i;
        }
        case LB_GETCURSEL:
            if (kind == Selection::Single)
                return lb.cur;
            // Without a single selection the caret stands in for it, whether or not its item is
            // selected.
            return count ? lb.caret : LB_ERR;
        case LB_SETSEL: {
            if (kind == Selection::Single)
                return LB_ERR;
            int i = static_cast<int>(lParam);
            // -1 sets or clears all the items and leaves caret and anchor alone. A single item
            // takes both with it, but the list does not scroll to it.
            if (i == -1) {
                for (Item& item : lb.items)
                    item.selected = wParam != 0;
            } else if (i >= 0 && i < count) {
                lb.items[static_cast<size_t>(i)].selected = wParam != 0;
                PlaceCaret(lb, i);
                lb.anchor = i;
            } else {
                return LB_ERR;
            }
            Redraw(window);
            return LB_OKAY;
        }
        case LB_GETSEL:
            if (!valid(wParam))
                return LB_ERR;
            return IsSelected(lb, style, static_cast<int>(wParam)) ? 1 : 0;
        case LB_GETSELCOUNT:
            if (kind == Selection::Single)
                return LB_ERR;
            return std::count_if(lb.items.begin(), lb.items.end(),
                                 [](const Item& item) { return item.selected; });
        case LB_GETSELITEMS: {
            if (kind == Selection::Single)
                return LB_ERR;
            auto* out = reinterpret_cast<int*>(lParam);
            int room = static_cast<int>(wParam), n = 0;
            // Fills in rising order and stops at the caller's room, so the result can be less than
            // LB_GETSELCOUNT. A null array gives 0.
            for (int i = 0; i < count && n < room && out; ++i)
                if (lb.items[static_cast<size_t>(i)].selected)
                    out[n++] = i;
            return n;
        }
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX: {
            if (kind == Selection::Single)
                return LB_ERR;
            int first = 0, last = 0;
            bool select = true;
            // The first form packs two 16-bit indexes into lParam and says in wParam whether to
            // select. The second has full indexes and uses their order instead: 2 to 6 selects, 6
            // to 2 clears the same items.
            if (message == LB_SELITEMRANGE) {
                first = LOWORD(static_cast<DWORD_PTR>(lParam));
                last = HIWORD(static_cast<DWORD_PTR>(lParam));
                select = wParam != 0;
                if (first > last)
                    std::swap(first, last);
            } else {
                first = static_cast<int>(wParam);
                last = static_cast<int>(lParam);
                if (first > last) {
                    std::swap(first, last);
                    select = false;
                }
            }
            // Cut to the items there are; in an empty list last becomes -1 and the loop does not
            // run.
            first = std::max(first, 0);
            last = std::min(last, count - 1);
            for (int i = first; i <= last; ++i)
                lb.items[static_cast<size_t>(i)].selected = select;
            Redraw(window);
            return LB_OKAY;
        }
        case LB_SETANCHORINDEX:
            if (!valid(wParam))
                return LB_ERR;
            lb.anchor = static_cast<int>(wParam);
            return LB_OKAY;
        case LB_GETANCHORINDEX:
            return lb.anchor;
        case LB_SETCARETINDEX:
            if (!valid(wParam))
                return LB_ERR;
            PlaceCaret(lb, static_cast<int>(wParam));
            ShowItem(window, lb, lb.caret);
            Redraw(window);
            return LB_OKAY;
        case LB_GETCARETINDEX:
            return count ? lb.caret : 0;
        case LB_GETTOPINDEX:
            return lb.top;
        case LB_SETTOPINDEX:
            // Index 0 is accepted in an empty list, though no item has it.
            if (!valid(wParam) && !(count == 0 && wParam == 0))
                return LB_ERR;
            SetTop(window, lb, static_cast<int>(wParam));
            return LB_OKAY;
        case LB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || (!valid(wParam) && !(count == 0 && wParam == 0)))
                return LB_ERR;
            *rect = ItemRect(window, lb, static_cast<int>(wParam));
            return LB_OKAY;
        }
        case LB_ITEMFROMPOINT: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int index = ItemAt(window, lb, p);
            if (index >= 0)
                return MAKELONG(static_cast<WORD>(index), 0);
            // A miss is answered with the last item and a 1 in the high word: below 12 items that
            // is 11 and 1. The index has 16 bits here.
            return MAKELONG(static_cast<WORD>(std::max(0, count - 1)), 1);
        }
        case LB_GETITEMHEIGHT:
            if (Variable(style))
                return valid(wParam) ? lb.items[wParam].height : LB_ERR;
            return lb.itemHeight;
        case LB_SETITEMHEIGHT: {
            int height = static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            if (height < 1 || height > 255)
                return LB_ERR;
            // With heights of their own only the named item changes. Otherwise the index is
            // ignored, all rows change, and the box is cut to whole rows again.
            if (Variable(style)) {
                if (!valid(wParam))
                    return LB_ERR;
                lb.items[wParam].height = height;
            } else {
                lb.itemHeight = height;
                FitRows(window, lb);
            }
            Changed(window, lb);
            return LB_OKAY;
        }
        case LB_GETHORIZONTALEXTENT:
            return lb.extent;
        case LB_SETHORIZONTALEXTENT:
            lb.extent = std::max(0, static_cast<int>(wParam));
            // A smaller extent can leave the offset past its new limit, so it is pulled back
            // before the bars are set.
            lb.offset = std::clamp(
                lb.offset, 0, std::max(0, lb.extent - static_cast<int>(ClientSize(window).cx)));
            Changed(window, lb);
            return 0;
        case LB_SETTABSTOPS: {
            // None: every 32 units; one: every that many; more: at each.
            if (!(StyleOf(window) & LBS_USETABSTOPS))
                return FALSE;
            const int count = static_cast<int>(wParam);
            const int* stops = reinterpret_cast<const int*>(lParam);
            if (count < 0 || (count > 0 && !stops))
                return FALSE;
            // Copied, so the caller's array is not needed afterwards. A count of 0 empties the
            // list and brings back the stops every 32 units.
            lb.tabStops.assign(stops, stops + count);
            Changed(window, lb);
            return TRUE;
        }
        case LB_SETCOLUMNWIDTH:
            // Never below 1, as the number of columns is found by dividing by it.
            lb.columnWidth = std::max(1, static_cast<int>(wParam));
            Changed(window, lb);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool comboList) {
    if (message == WM_NCCREATE) {
        // Made at WM_NCCREATE, so the box is there for WM_CREATE and the sizes that follow. For a
        // combo's list the creation parameter is the combo's window.
        auto box = std::make_unique<ListBox>();
        if (comboList && lParam)
            box->combo =
                static_cast<HWND>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        std::lock_guard guard(g_lock);
        Boxes()[window] = std::move(box);
    }
    ListBox* lb = FindBox(window);
    if (message == WM_NCDESTROY) {
        // Taken out of the map under the lock, but reported item by item after it is released: a
        // parent answering WM_DELETEITEM may send this window a message, and FindBox would then
        // wait on the same lock.
        std::unique_ptr<ListBox> gone;
        {
            std::lock_guard guard(g_lock);
            auto it = Boxes().find(window);
            if (it != Boxes().end()) {
                gone = std::move(it->second);
                Boxes().erase(it);
            }
        }
        if (gone)
            for (size_t i = 0; i < gone->items.size(); ++i)
                Deleted(window, *gone, static_cast<int>(i), gone->items[i]);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Messages that come before the box is made or after it has gone get the default handling.
    if (!lb)
        return DefWindowProcA(window, message, wParam, lParam);
    return Messages(window, *lb, message, wParam, lParam);
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Procedure(window, message, wParam, lParam, false);
}

LRESULT ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Procedure(window, message, wParam, lParam, true);
}

// Initialising this constant registers both classes; its value is not used. The same description
// serves twice, with only the procedure and the name changed.
[[maybe_unused]] const bool g_listClasses = [] {
    WNDCLASSA wc{};
    // Without this style a second quick press would arrive as another WM_LBUTTONDOWN, and
    // LBN_DBLCLK would never be sent.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListBoxProc;
    wc.lpszClassName = WC_LISTBOXA;
    RegisterClassA(&wc);
    wc.lpfnWndProc = ComboListProc;
    wc.lpszClassName = kComboListClass;
    RegisterClassA(&wc);
    return true;
}();

} // namespace
