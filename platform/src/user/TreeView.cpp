// The tree view: its items, expansion, the selection and its notifications, the
// keyboard and the mouse, and its painting.

#include "platform/TreeView.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Controls.h"
#include "platform/Crt.h"
#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/TypeAhead.h"

// An item; its handle is its address, checked against the control's items before use.
struct _TREEITEM {
    std::string text;
    LPARAM param = 0;
    // A caller can set 1 to give an item a button before any child has been inserted, or 0 to hide
    // the button of one that has children.
    int children = -1; // as the caller set it; -1: whether it has child items
    // Holds TVIS_EXPANDED and TVIS_SELECTED. The selected bit mirrors TreeState::caret and is
    // changed in Select, so the two must be kept in step.
    UINT state = 0;
    // Null for a root. The links up and down do not own: TreeState::items owns the items, roots
    // and children alike.
    _TREEITEM* parent = nullptr;
    std::vector<_TREEITEM*> kids;
};

namespace {

constexpr int kIndent = 19;
// An odd size, so that the box has a middle pixel for the plus or minus sign.
constexpr int kButton = 9;

struct TreeState {
    // The key is the address of the item it owns. That lets a handle from outside be looked up
    // without being dereferenced, and the address stays the same when the map grows.
    std::unordered_map<HTREEITEM, std::unique_ptr<_TREEITEM>> items;
    std::vector<HTREEITEM> roots;
    // The selected item, or null; Select is the place where it changes.
    HTREEITEM caret = nullptr;
    // Counts rows among the items shown, not all items, so expanding or collapsing can leave it
    // out of range until ClampTop or RenewBar has run.
    int top = 0;           // the first row shown
    bool renewing = false; // the bar is being set (its WM_SIZE comes back)
    HFONT font = nullptr;
    bool rightPressed = false; // a right press waiting for its release
    bool rightTwice = false;   // ... the second press of a double click
    user::TypeAhead typed;
};

user::ControlStates<TreeState>& States() {
    static auto* states = new user::ControlStates<TreeState>;
    return *states;
}

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

// Must be asked before any handle from a message or a notified parent is followed; it rejects null
// and the special TVI_ values too, as they are not keys of the map.
bool Live(const TreeState& state, HTREEITEM item) {
    return item && state.items.count(item) != 0;
}

// The value set by the caller overrules the real children; only a negative one, -1 by default,
// asks the list.
bool HasChildren(const _TREEITEM& item) {
    return item.children < 0 ? !item.kids.empty() : item.children != 0;
}

bool Expanded(const _TREEITEM& item) {
    return (item.state & TVIS_EXPANDED) != 0;
}

// Roots have depth 0, their children 1.
int Depth(const _TREEITEM& item) {
    int depth = 0;
    for (const _TREEITEM* p = item.parent; p; p = p->parent)
        ++depth;
    return depth;
}

// The result refers to the live list, so it must not be kept across an insertion.
const std::vector<HTREEITEM>& SiblingsOf(const TreeState& state, const _TREEITEM& item) {
    return item.parent ? item.parent->kids : state.roots;
}

// Walks depth first, an item before its children, and goes down only into expanded items. An
// expanded item inside a collapsed one keeps its bit but adds no rows.
void AddShown(const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out) {
    for (HTREEITEM item : level) {
        out.push_back(item);
        if (Expanded(*item))
            AddShown(item->kids, out);
    }
}

// The items shown, in row order: the roots and the children of expanded items.
std::vector<HTREEITEM> Shown(const TreeState& state) {
    std::vector<HTREEITEM> rows;
    AddShown(state.roots, rows);
    return rows;
}

// Rebuilds the list of rows for each call, and gives -1 for an item hidden in a collapsed parent.
int RowOf(const TreeState& state, HTREEITEM item) {
    std::vector<HTREEITEM> rows = Shown(state);
    auto at = std::find(rows.begin(), rows.end(), item);
    return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

// A font 13 high gives rows of 16. The floor makes a row at least 11 high, so HitTest can divide
// by it.
int ItemHeight(HWND window, const TreeState& state) {
    HDC dc = GetDC(window);
    HGDIOBJ old = state.font ? SelectObject(dc, state.font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::max<int>(metrics.tmHeight, 8) + 3;
}

int TextWidth(HWND window, const TreeState& state, const std::string& text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = state.font ? SelectObject(dc, state.font) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return static_cast<int>(size.cx);
}

int PageRows(HWND window, const TreeState& state) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    return user::PageRows(static_cast<int>(client.bottom), ItemHeight(window, state));
}

// Where an item's parts lie in its row: the button's column (-1: none) and the text.
struct RowParts {
    int buttonColumn;
    RECT row;
    RECT text;
};

// For row 5 with top 3 and rows of 16, y is 32. An item at depth 1 with TVS_LINESATROOT is in
// column 2: its text starts at 40 and its button belongs to column 1. Without that style a root
// has button column -1, so it gets no button.
RowParts PartsOf(HWND window, const TreeState& state, HTREEITEM item, int row) {
    const int height = ItemHeight(window, state);
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    const int base = (StyleOf(window) & TVS_LINESATROOT) ? 1 : 0;
    // The item must be live, since it is followed here and in TextWidth's argument.
    const int column = Depth(*item) + base;
    const int y = (row - state.top) * height;
    const int x = column * kIndent + 2;
    RowParts parts{column - 1, RECT{0, y, client.right, y + height},
                   RECT{x, y, x + TextWidth(window, state, item->text) + 4, y + height}};
    return parts;
}

int MaxTop(HWND window, const TreeState& state) {
    return user::MaxTop(static_cast<int>(Shown(state).size()), PageRows(window, state));
}

// The vertical bar shows while the rows shown do not all fit.
void RenewBar(HWND window, TreeState& state) {
    // The function passed in reads the rows and the page afresh at each call and clamps top first,
    // so the position given to the bar fits the counts given with it. The renewing flag belongs to
    // the state so that it is still seen when WM_SIZE comes back in.
    user::SetRowsBar(window, state.renewing, [&] {
        state.top = std::clamp(state.top, 0, MaxTop(window, state));
        return user::RowsShown{static_cast<int>(Shown(state).size()), PageRows(window, state),
                               state.top};
    });
}

// Callers may ask for any row, for instance one below 0 from the wheel; it is clamped here. The
// bar is renewed even when top stays, because the number of rows may have changed.
void SetTop(HWND window, TreeState& state, int top) {
    top = std::clamp(top, 0, MaxTop(window, state));
    if (top != state.top) {
        state.top = top;
        InvalidateRect(window, nullptr, TRUE);
    }
    RenewBar(window, state);
}

// Scrolls so that the row is shown.
void ShowRow(HWND window, TreeState& state, int row) {
    SetTop(window, state, user::TopShowing(row, state.top, PageRows(window, state)));
}

// Run after the rows have become fewer or more: asking for the present top pulls it into range and
// renews the bar.
void ClampTop(HWND window, TreeState& state) {
    SetTop(window, state, state.top);
}

// Copies the handle, state and param into a notification but leaves the text out, and the mask
// says so. A null item gives a structure of zeros.
TVITEMA Describe(HTREEITEM item) {
    TVITEMA out{};
    if (!item)
        return out;
    out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    out.hItem = item;
    out.state = item->state;
    out.lParam = item->param;
    return out;
}

// Works like a question: the parent's answer comes back, and 0 when there is no parent. Either
// item may be null; an old item must still be live, as Describe follows it.
LRESULT Notify(HWND window, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
    HWND parent = GetParent(window);
    if (!parent)
        return 0;
    NMTREEVIEWA nm{};
    nm.hdr = NMHDR{window, static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_ID)), code};
    nm.action = action;
    nm.itemOld = Describe(oldItem);
    nm.itemNew = Describe(newItem);
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Moves the caret to item (null: none), asking the parent first. TRUE when it is there.
bool Select(HWND window, HTREEITEM item, UINT action) {
    TreeState* state = States().Find(window);
    if (!state || (item && !Live(*state, item)))
        return false;
    // Already being there counts as success and sends nothing.
    if (item == state->caret)
        return true;
    const HTREEITEM before = state->caret;
    // A nonzero answer refuses the move, and nothing has been changed up to here.
    if (Notify(window, TVN_SELCHANGINGA, action, before, item))
        return false;
    // The parent may have changed the tree while it was asked.
    state = States().Find(window);
    if (!state || (item && !Live(*state, item)))
        return false;
    // The bit is cleared on the caret as it is now, not on before, since the parent may have moved
    // the selection while it was asked.
    if (Live(*state, state->caret))
        state->caret->state &= ~TVIS_SELECTED;
    state->caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // Opening the ancestors makes sure the item has a row, so RowOf below cannot give -1. The
        // item itself is neither opened nor closed, which Expand depends on.
        for (_TREEITEM* p = item->parent; p; p = p->parent)
            p->state |= TVIS_EXPANDED;
        ShowRow(window, *state, RowOf(*state, item));
    }
    InvalidateRect(window, nullptr, TRUE);
    // The old item is named only if it is still in the tree; otherwise the parent gets zeros for
    // it. State is not used after this call.
    Notify(window, TVN_SELCHANGEDA, action, Live(*state, before) ? before : nullptr, item);
    return true;
}

// Walks up from the item's parent, so an item does not lie within itself, and null lies within
// nothing.
bool Within(HTREEITEM item, HTREEITEM ancestor) {
    for (_TREEITEM* p = item ? item->parent : nullptr; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// True only when the item really opened or closed. Opening needs HasChildren, while closing does
// not.
bool Expand(HWND window, TreeState& state, HTREEITEM item, UINT action) {
    if (!Live(state, item))
        return false;
    const bool open = Expanded(*item);
    bool wantOpen = open;
    // The low two bits hold the action; masking drops flags that may be combined with it, and an
    // action of 0 changes nothing.
    switch (action & 0x3) {
        case TVE_EXPAND:
            wantOpen = true;
            break;
        case TVE_COLLAPSE:
            wantOpen = false;
            break;
        case TVE_TOGGLE:
            wantOpen = !open;
            break;
        default:
            return false;
    }
    if (wantOpen == open || (wantOpen && !HasChildren(*item)))
        return false;
    if (wantOpen)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~TVIS_EXPANDED;
    // Collapsing may leave top beyond the last page: this must follow the change of the bit, as
    // the rows are counted from it.
    ClampTop(window, state);
    InvalidateRect(window, nullptr, TRUE);
    // The caret does not stay hidden inside a collapsed item.
    if (!wantOpen && Within(state.caret, item))
        Select(window, item, TVC_UNKNOWN);
    return true;
}

// Returns null if a parent is given that is not in this tree; a null parent or TVI_ROOT makes a
// root. TVI_ROOT is sorted out first because it is a marker, not an item.
HTREEITEM Insert(HWND window, TreeState& state, const TVINSERTSTRUCTA& insert) {
    _TREEITEM* parent = nullptr;
    if (insert.hParent && insert.hParent != TVI_ROOT) {
        if (!Live(state, insert.hParent))
            return nullptr;
        parent = insert.hParent;
    }
    auto owned = std::make_unique<_TREEITEM>();
    // The raw pointer stays valid when ownership moves into the map below, as the item itself does
    // not move.
    HTREEITEM item = owned.get();
    const TVITEMA& fields = insert.item;
    if ((fields.mask & TVIF_TEXT) && fields.pszText)
        item->text = fields.pszText;
    if (fields.mask & TVIF_PARAM)
        item->param = fields.lParam;
    if (fields.mask & TVIF_CHILDREN)
        item->children = fields.cChildren;
    // Of the state only the expanded bit is accepted, and only where the mask names it. The
    // selected bit is left to Select, so that no second item can seem selected.
    if (fields.mask & TVIF_STATE)
        item->state = fields.state & fields.stateMask & TVIS_EXPANDED;
    item->parent = parent;
    std::vector<HTREEITEM>& level = parent ? parent->kids : state.roots;
    // The end is the default: it serves TVI_LAST and also a sibling that is null or not found at
    // this level.
    auto at = level.end();
    if (insert.hInsertAfter == TVI_FIRST) {
        at = level.begin();
    } else if (insert.hInsertAfter == TVI_SORT) {
        // Finds the first sibling that sorts after the text, ignoring case, and goes before it.
        // "beta" among "Alpha", "Beta" and "gamma" lands before "gamma", after its equal. The
        // place is right only if the level is already sorted.
        at = std::find_if(level.begin(), level.end(), [&](HTREEITEM sibling) {
            return _stricmp(sibling->text.c_str(), item->text.c_str()) > 0;
        });
    } else if (insert.hInsertAfter != TVI_LAST) {
        auto after = std::find(level.begin(), level.end(), insert.hInsertAfter);
        if (after != level.end())
            at = after + 1;
    }
    level.insert(at, item);
    state.items.emplace(item, std::move(owned));
    InvalidateRect(window, nullptr, TRUE);
    // Done after the item is in its level, since the count of rows comes from there. The top row
    // keeps its number, so an insertion above it shifts what is seen.
    RenewBar(window, state);
    return item;
}

// Answers null both for no such neighbour and for a handle that is not live, so callers can walk
// until null.
HTREEITEM NextItem(HWND window, const TreeState& state, UINT relation, HTREEITEM from) {
    const bool live = Live(state, from);
    // Steps among the siblings only: from the last child, a step of 1 gives null and not the
    // parent's next sibling.
    auto neighbour = [&](int step) -> HTREEITEM {
        if (!live)
            return nullptr;
        const std::vector<HTREEITEM>& level = SiblingsOf(state, *from);
        auto at = std::find(level.begin(), level.end(), from);
        const auto index = (at - level.begin()) + step;
        return index >= 0 && index < static_cast<long>(level.size())
                   ? level[static_cast<size_t>(index)]
                   : nullptr;
    };
    switch (relation) {
        case TVGN_ROOT:
            return state.roots.empty() ? nullptr : state.roots.front();
        case TVGN_CARET:
            return state.caret;
        case TVGN_CHILD:
            // Without an item to start from, the first root is taken as the first child, so a
            // caller can walk the whole tree from TVI_ROOT.
            if (!from || from == TVI_ROOT)
                return state.roots.empty() ? nullptr : state.roots.front();
            return live && !from->kids.empty() ? from->kids.front() : nullptr;
        case TVGN_NEXT:
            return neighbour(1);
        case TVGN_PREVIOUS:
            return neighbour(-1);
        case TVGN_PARENT:
            return live ? from->parent : nullptr;
        case TVGN_FIRSTVISIBLE: {
            std::vector<HTREEITEM> rows = Shown(state);
            return state.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(state.top)]
                                                             : nullptr;
        }
        // The next row in order, even if it lies below the client area; an item hidden in a
        // collapsed parent has no row and gives null.
        case TVGN_NEXTVISIBLE: {
            std::vector<HTREEITEM> rows = Shown(state);
            auto at = std::find(rows.begin(), rows.end(), from);
            return at == rows.end() || at + 1 == rows.end() ? nullptr : *(at + 1);
        }
        default:
            (void)window;
            return nullptr;
    }
}

// The item at a point of the client area, and what of it is there.
HTREEITEM HitTest(HWND window, const TreeState& state, POINT point, UINT* flags) {
    *flags = TVHT_NOWHERE;
    std::vector<HTREEITEM> rows = Shown(state);
    const int height = ItemHeight(window, state);
    // Division rounds towards zero, so without this test a point at y -5 would count as the first
    // row shown. Such points do occur while the mouse is captured.
    if (point.y < 0)
        return nullptr;
    const int row = state.top + point.y / height;
    if (row >= static_cast<int>(rows.size()))
        return nullptr;
    HTREEITEM item = rows[static_cast<size_t>(row)];
    RowParts parts = PartsOf(window, state, item, row);
    // The whole 19 pixels of the button's column react, not only the 9 of the box. For column 1
    // that is x 19 to 37.
    const int buttonLeft = parts.buttonColumn * kIndent;
    if (Inside(parts.text, point))
        *flags = TVHT_ONITEMLABEL;
    else if (parts.buttonColumn >= 0 && (StyleOf(window) & TVS_HASBUTTONS) && HasChildren(*item) &&
             point.x >= buttonLeft && point.x < buttonLeft + kIndent)
        *flags = TVHT_ONITEMBUTTON;
    else if (point.x < parts.text.left)
        *flags = TVHT_ONITEMINDENT;
    else
        *flags = TVHT_ONITEMRIGHT;
    return item;
}

// Nothing is drawn past the client area: a row cut by the foot shows its part inside, not
// over the frame or below the box.
RECT Inside(const RECT& r, const RECT& client) {
    // The overlap of the two rectangles. When they do not meet, the right or bottom comes out at
    // or before the left or top, which callers have to check.
    return RECT{std::max(r.left, client.left), std::max(r.top, client.top),
                std::min(r.right, client.right), std::min(r.bottom, client.bottom)};
}

// Draws nothing for an empty overlap, so callers can pass parts that lie wholly outside.
void Fill(HDC dc, const RECT& r, const RECT& client, HBRUSH brush) {
    const RECT shown = Inside(r, client);
    if (shown.right > shown.left && shown.bottom > shown.top)
        FillRect(dc, &shown, brush);
}

// A line across (y0 == y1) or down, its end left out as LineTo leaves it.
void Line(HDC dc, int x0, int y0, int x1, int y1, const RECT& client) {
    if (y0 == y1) {
        if (y0 < client.top || y0 >= client.bottom)
            return;
    } else {
        // Only the vertical extent is cut; a line down is shortened to the part inside, and
        // dropped if nothing remains.
        y0 = std::max<int>(y0, client.top);
        y1 = std::min<int>(y1, client.bottom);
        if (y1 <= y0)
            return;
    }
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void DrawLines(HDC dc, const TreeState& state, HTREEITEM item, const RowParts& parts,
               bool linesAtRoot, const RECT& client) {
    const int middle = (parts.row.top + parts.row.bottom) / 2;
    // This pen belongs to the function: the old pen must be selected again before DeleteObject,
    // since a pen still selected cannot be deleted properly.
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    const HGDIOBJ old = SelectObject(dc, pen);
    // The item must be in the tree, so its level is not empty; being last there means that no line
    // runs on below it.
    auto hasNext = [&](HTREEITEM node) {
        const std::vector<HTREEITEM>& level = SiblingsOf(state, *node);
        return !level.empty() && level.back() != node;
    };
    if (parts.buttonColumn >= 0) {
        // The middle of the column, 28 for column 1; Paint places the button with the same sum, so
        // the lines meet in the box.
        const int x = parts.buttonColumn * kIndent + kIndent / 2;
        // The very first root has nothing above it, so its line starts in the middle of the row.
        // An item without a next sibling ends there, with 1 added because the line's end is not
        // drawn.
        const bool first = !item->parent && state.roots.front() == item;
        Line(dc, x, first ? middle : parts.row.top, x,
             hasNext(item) ? parts.row.bottom : middle + 1, client);
        Line(dc, x, middle, parts.text.left - 2, middle, client);
    }
    // The lines of the ancestors that have siblings still to come pass through the row.
    int column = parts.buttonColumn - 1;
    // Goes up one ancestor and left one column at a time, so each ancestor's line lands in that
    // ancestor's own button column.
    for (HTREEITEM p = item->parent; p && column >= 0; p = p->parent, --column)
        if (hasNext(p) && (p->parent || linesAtRoot)) {
            const int x = column * kIndent + kIndent / 2;
            Line(dc, x, parts.row.top, x, parts.row.bottom, client);
        }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Starts at the top row and stops at the first row below the client area, so the cost of drawing
// follows the page, though the list of rows is built in full.
void Paint(HWND window, TreeState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    const DWORD style = StyleOf(window);
    std::vector<HTREEITEM> rows = Shown(state);
    HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int textHeight = static_cast<int>(metrics.tmHeight);
    const bool focused = GetFocus() == window;
    for (int row = state.top; row < static_cast<int>(rows.size()); ++row) {
        HTREEITEM item = rows[static_cast<size_t>(row)];
        RowParts parts = PartsOf(window, state, item, row);
        if (parts.row.top >= client.bottom)
            break;
        // Lines come before the button, whose box is filled and so covers the part of the line
        // that runs behind it.
        if (style & TVS_HASLINES)
            DrawLines(dc, state, item, parts, (style & TVS_LINESATROOT) != 0, client);
        if ((style & TVS_HASBUTTONS) && parts.buttonColumn >= 0 && HasChildren(*item)) {
            const int cx = parts.buttonColumn * kIndent + kIndent / 2;
            const int cy = (parts.row.top + parts.row.bottom) / 2;
            // With kButton 9 the box reaches 4 pixels to each side of the middle; 1 is added
            // because the right and bottom edges are left out.
            RECT box{cx - kButton / 2, cy - kButton / 2, cx + kButton / 2 + 1,
                     cy + kButton / 2 + 1};
            Fill(dc, box, client, GetSysColorBrush(COLOR_WINDOW));
            const HBRUSH edge = GetSysColorBrush(COLOR_BTNSHADOW);
            const RECT sides[4] = {{box.left, box.top, box.right, box.top + 1},
                                   {box.left, box.bottom - 1, box.right, box.bottom},
                                   {box.left, box.top, box.left + 1, box.bottom},
                                   {box.right - 1, box.top, box.right, box.bottom}};
            for (const RECT& side : sides)
                Fill(dc, side, client, edge);
            // A bar 5 wide makes the minus; a collapsed item gets a second one 5 high across it,
            // making a plus.
            Fill(dc, RECT{cx - 2, cy, cx + 3, cy + 1}, client, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (!Expanded(*item))
                Fill(dc, RECT{cx, cy - 2, cx + 1, cy + 3}, client,
                     GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        int textColour = COLOR_WINDOWTEXT;
        // Without the focus the selection is drawn in the face colour if TVS_SHOWSELALWAYS is set,
        // and not at all otherwise.
        if (item == state.caret && (focused || (style & TVS_SHOWSELALWAYS))) {
            Fill(dc, parts.text, client,
                 GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (focused)
                textColour = COLOR_HIGHLIGHTTEXT;
        }
        SetTextColor(dc, GetSysColor(textColour));
        // The text stands in the middle of its row, cut where the client area ends.
        const RECT text = Inside(
            RECT{parts.text.left + 2, parts.text.top, parts.text.right, parts.text.bottom}, client);
        // Taken from the uncut rectangle: if the cut one were used, the text of a row at the foot
        // would move up as less of the row is shown.
        const int y = parts.text.top + (parts.text.bottom - parts.text.top - textHeight) / 2;
        ExtTextOutA(dc, text.left, y, ETO_CLIPPED, &text, item->text.c_str(),
                    static_cast<UINT>(item->text.size()), nullptr);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

// A step past either end stops at the first or last row, so Home and End simply pass a step larger
// than any list.
void MoveCaret(HWND window, TreeState& state, int step) {
    std::vector<HTREEITEM> rows = Shown(state);
    if (rows.empty())
        return;
    auto at = std::find(rows.begin(), rows.end(), state.caret);
    // Without a caret the steps start before the first row: Down and Home go to it, End to
    // the last.
    long index = at == rows.end() ? std::max(step - 1L, 0L) : (at - rows.begin()) + step;
    index = std::clamp<long>(index, 0, static_cast<long>(rows.size()) - 1);
    Select(window, rows[static_cast<size_t>(index)], TVC_BYKEYBOARD);
}

// The page is measured anew at each key, so a resized window or another font counts at once. A
// caret that has no row is passed as -1.
void PageCaret(HWND window, TreeState& state, bool down) {
    std::vector<HTREEITEM> rows = Shown(state);
    if (rows.empty())
        return;
    const int count = static_cast<int>(rows.size());
    auto at = std::find(rows.begin(), rows.end(), state.caret);
    const int caret = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
    const int to = user::PagedTo(caret, state.top, PageRows(window, state), count, down);
    Select(window, rows[static_cast<size_t>(to)], TVC_BYKEYBOARD);
}

void OnScroll(HWND window, TreeState& state, UINT code) {
    // The thumb's position is read from the bar because WM_VSCROLL itself carries only 16 bits of
    // it.
    SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &info);
    // An empty result means that this scroll code moves nothing; any other is clamped in SetTop.
    if (const std::optional<int> at =
            user::ScrolledTo(code, state.top, PageRows(window, state),
                             static_cast<int>(Shown(state).size()), info.nTrackPos))
        SetTop(window, state, *at);
}

LRESULT TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        States().Make(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        States().Drop(window);
        return 0;
    }
    TreeState* state = States().Find(window);
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            RenewBar(window, *state); // rows of another height fill another page
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case TVM_INSERTITEMA: {
            const auto* insert = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
            return insert ? reinterpret_cast<LRESULT>(Insert(window, *state, *insert)) : 0;
        }
        case TVM_EXPAND:
            return Expand(window, *state, reinterpret_cast<HTREEITEM>(lParam),
                          static_cast<UINT>(wParam))
                       ? TRUE
                       : FALSE;
        // The caller puts the item's handle into the start of the same rectangle that receives the
        // answer. It is copied out before the rectangle is written, and memcpy avoids reading a
        // RECT through a pointer of another type.
        case TVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return FALSE;
            HTREEITEM item = nullptr;
            std::memcpy(&item, rect, sizeof item);
            // A handle that is not live and an item without a row fail alike, and the rectangle
            // then keeps what the caller put in.
            const int row = Live(*state, item) ? RowOf(*state, item) : -1;
            if (row < 0)
                return FALSE;
            RowParts parts = PartsOf(window, *state, item, row);
            *rect = wParam ? parts.text : parts.row;
            return TRUE;
        }
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(state->items.size());
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(NextItem(window, *state, static_cast<UINT>(wParam),
                                                      reinterpret_cast<HTREEITEM>(lParam)));
        case TVM_SELECTITEM:
            // Other relations are refused; only the caret can be set.
            if (wParam != TVGN_CARET)
                return FALSE;
            // Reports TRUE also when the item was the caret already, and FALSE when the parent
            // refused.
            return Select(window, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN) ? TRUE : FALSE;
        case TVM_GETITEMA: {
            auto* item = reinterpret_cast<TVITEMA*>(lParam);
            if (!item || !Live(*state, item->hItem))
                return FALSE;
            const _TREEITEM& node = *item->hItem;
            // The text is cut to leave room for the terminator: "Folder" in a buffer of 4 arrives
            // as "Fol".
            if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                const size_t n =
                    std::min(node.text.size(), static_cast<size_t>(item->cchTextMax - 1));
                node.text.copy(item->pszText, n);
                item->pszText[n] = '\0';
            }
            if (item->mask & TVIF_PARAM)
                item->lParam = node.param;
            if (item->mask & TVIF_STATE)
                item->state = node.state;
            // The caller's own number is handed back as it was set; -1 is replaced by 1 or 0
            // according to the real children.
            if (item->mask & TVIF_CHILDREN)
                item->cChildren = node.children < 0 ? (node.kids.empty() ? 0 : 1) : node.children;
            return TRUE;
        }
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (!info)
                return 0;
            info->hItem = HitTest(window, *state, info->pt, &info->flags);
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_ENSUREVISIBLE: {
            HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
            if (!Live(*state, item))
                return FALSE;
            // Opens the ancestors first, so that the item has a row for ShowRow to scroll to. The
            // selection does not move and the parent is not notified.
            for (_TREEITEM* p = item->parent; p; p = p->parent)
                p->state |= TVIS_EXPANDED;
            ShowRow(window, *state, RowOf(*state, item));
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        }
        case WM_GETDLGCODE:
            // Letters typed in the tree are its own, not a dialog's access keys.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!user::TakeFocusForPress(window))
                return 0;
            // Taking the focus sends messages, in which the window may have been destroyed, so the
            // pointer from before must not be used.
            state = States().Find(window);
            if (!state)
                return 0;
            UINT flags = 0;
            HTREEITEM item =
                HitTest(window, *state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
            if (!item)
                return 0;
            // A button reacts to both presses of a double click, so two quick clicks open and
            // close it. On the label the first press selects and the second toggles.
            if (flags == TVHT_ONITEMBUTTON)
                Expand(window, *state, item, TVE_TOGGLE);
            else if (flags == TVHT_ONITEMLABEL && message == WM_LBUTTONDOWN)
                Select(window, item, TVC_BYMOUSE);
            else if (flags == TVHT_ONITEMLABEL)
                Expand(window, *state, item, TVE_TOGGLE);
            return 0;
        }
        // A right press selects the item as a press does and keeps the pointer until the
        // release, which tells the parent NM_RCLICK and then, unless the parent answered it,
        // asks for a context menu as any window's right click does.
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            if (!user::TakeFocusForPress(window))
                return 0;
            UINT flags = 0;
            state = States().Find(window);
            HTREEITEM item =
                state ? HitTest(window, *state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                                &flags)
                      : nullptr;
            if (item && flags == TVHT_ONITEMLABEL)
                Select(window, item, TVC_BYMOUSE);
            // Looked up once more, as Select has notified the parent.
            state = States().Find(window);
            if (!state)
                return 0;
            state->rightPressed = true;
            state->rightTwice = message == WM_RBUTTONDBLCLK;
            // With the capture the release arrives here even if the pointer has left the window;
            // WM_RBUTTONUP then checks where it happened.
            SetCapture(window);
            return 0;
        }
        case WM_RBUTTONUP: {
            // Must be read before ReleaseCapture, which sends WM_CAPTURECHANGED to this window,
            // and that clears the flag.
            const bool pressed = state->rightPressed;
            state->rightPressed = false;
            if (GetCapture() == window)
                ReleaseCapture();
            RECT client{0, 0, 0, 0};
            GetClientRect(window, &client);
            // Ignores a release whose press was not seen here and one that happens outside the
            // client area.
            if (!pressed || !Inside(client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
                return 0;
            const NMHDR n{window, static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_ID)),
                          state->rightTwice ? NM_RDBLCLK : NM_RCLICK};
            const HWND parent = GetParent(window);
            // A nonzero answer means that the parent has dealt with the click, so no context menu
            // is asked for.
            if (parent && SendMessageA(parent, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n)))
                return 0;
            // The default handling of the release is what sends WM_CONTEXTMENU. The parent may
            // have destroyed the window in its handler, hence the check.
            return IsWindow(window) ? DefWindowProcA(window, message, wParam, lParam) : 0;
        }
        // Losing the capture to another window cancels the waiting right click.
        case WM_CAPTURECHANGED:
            state->rightPressed = false;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_MOUSEWHEEL:
            // Three rows for a full notch, upwards for a positive delta. Multiplying before
            // dividing lets a finer step of 40 still move one row.
            SetTop(window, *state, state->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
            return 0;
        case WM_VSCROLL:
            OnScroll(window, *state, LOWORD(wParam));
            return 0;
        // A new height changes the page, so the bar and top are set again. Changing the bar brings
        // this message back, which is what the renewing flag is for.
        case WM_SIZE:
            RenewBar(window, *state);
            return 0;
        case WM_CHAR: {
            // Letters typed pick the next item shown that begins with them.
            const std::vector<HTREEITEM> rows = Shown(*state);
            const auto at = std::find(rows.begin(), rows.end(), state->caret);
            const int current = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
            // The rows are numbered for the search, which asks for their texts through the
            // function passed in; a negative result means no match, and the caret stays.
            const int to =
                state->typed.Type(static_cast<char>(wParam), static_cast<int>(rows.size()), current,
                                  [&](int i) { return rows[static_cast<size_t>(i)]->text; });
            if (to >= 0)
                Select(window, rows[static_cast<size_t>(to)], TVC_BYKEYBOARD);
            return 0;
        }
        case WM_KEYDOWN: {
            HTREEITEM caret = state->caret;
            switch (static_cast<int>(wParam)) {
                case VK_UP:
                    MoveCaret(window, *state, -1);
                    break;
                case VK_DOWN:
                    MoveCaret(window, *state, 1);
                    break;
                case VK_HOME:
                    // Larger than any number of rows, yet far enough below the limit of int that
                    // adding a row's index does not overflow.
                    MoveCaret(window, *state, -0x7FFFFFF);
                    break;
                case VK_PRIOR:
                case VK_NEXT:
                    PageCaret(window, *state, wParam == VK_NEXT);
                    break;
                case VK_END:
                    MoveCaret(window, *state, 0x7FFFFFF);
                    break;
                case VK_LEFT:
                    if (!caret)
                        break;
                    // Left first closes an open item and, once it is closed or has no children,
                    // goes to the parent. Both are tested because the expanded bit can be set on
                    // an item without children.
                    if (Expanded(*caret) && HasChildren(*caret))
                        Expand(window, *state, caret, TVE_COLLAPSE);
                    else if (caret->parent)
                        Select(window, caret->parent, TVC_BYKEYBOARD);
                    break;
                case VK_RIGHT:
                    if (!caret || !HasChildren(*caret))
                        break;
                    // Right first opens the item and with the next press goes to its first child.
                    // An item that only claims to have children has no child to go to, so the
                    // caret stays.
                    if (!Expanded(*caret))
                        Expand(window, *state, caret, TVE_EXPAND);
                    else if (!caret->kids.empty())
                        Select(window, caret->kids.front(), TVC_BYKEYBOARD);
                    break;
                default: // other keys have the default handling
                    return DefWindowProcA(window, message, wParam, lParam);
            }
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            Paint(window, *state);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// CS_DBLCLKS is needed for the double click messages handled in TreeProc; without it Windows sends
// a second plain press instead.
const bool g_registered =
    (user::RegisterControlClass(WC_TREEVIEWA, TreeProc, COLOR_WINDOW, CS_DBLCLKS), true);

} // namespace

// Defines the run-time class information that MFC keeps for CTreeCtrl, naming CWnd as its base.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
