// The list view in its report view: columns mirrored in a header child, rows of items with
// their states, drawn by the control or, owner-drawn, by the parent, from a top row that a
// vertical scroll bar, the wheel and the keys move.

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/ListView.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"
#include "user/TypeAhead.h"

using namespace user;

namespace {

// Keeps one ListView state per window and runs the control from its messages: ListViewProc finds
// the state and Messages acts on it. Clicks, keys and typed letters end in Choose, which changes
// rows through SetState; that is where a row is invalidated and the parent told of the change.
// Scrolling by bar, wheel or request goes through SetTop, which keeps the top row in range and
// renews the bar. Drawing, hit testing and paging share one geometry, built from the header
// height, the cached row height and the top row, so a change to any of these must be followed by a
// redraw and usually by RenewBar.
constexpr int kHeaderHeight = 20;
// The only state bits a row stores. SetState drops other bits from its mask, and LVM_GETNEXTITEM
// ignores them in its flags.
constexpr UINT kStateBits = LVIS_FOCUSED | LVIS_SELECTED;

// One item, whose index in the vector is its item number. The text belongs to column 0; other
// subitems read as empty, and writes to them leave the text alone.
struct Row {
    std::string text;
    // The parent's own value, handed back to it in draw, compare and change messages so that it
    // can tell rows apart without asking.
    LPARAM param = 0;
    UINT state = 0;
};

struct Column {
    int format = LVCFMT_LEFT;
    // In pixels and never negative when set by message. The sum of the widths is how far a row
    // reaches to the right, so with no columns no point hits a row.
    int width = 0;
    std::string text;
};

// Made at WM_NCCREATE and dropped after WM_NCDESTROY; the helpers below take it by reference and
// never own it.
struct ListView {
    std::vector<Row> rows;
    std::vector<Column> columns;
    // Null outside the report view or with LVS_NOCOLUMNHEADER; the rows then start at the top of
    // the client area.
    HWND header = nullptr;
    // Borrowed from whoever sent WM_SETFONT and never deleted here. Null means the device
    // context's own font is used.
    HFONT font = nullptr;
    int rowHeight = 0; // 0 until first needed: an owner-drawn list asks its parent then
    // The row last chosen, or -1 for none. Insertions and deletions before it shift it, so that it
    // stays with the same row.
    int mark = -1;
    // SetTop and RenewBar hold it between 0 and MaxTop.
    int top = 0;           // the first row shown
    bool renewing = false; // the bar is being set (its WM_SIZE comes back)
    // A right press waiting for its release: the row pressed (-1: none), where, and whether
    // it was the second of a double click.
    bool rightPressed = false;
    bool rightTwice = false;
    int rightRow = -1;
    POINT rightAt{0, 0};
    user::TypeAhead typed;
};

// Built on first use, so it does not depend on the order of static initialization, and never
// deleted, so windows that outlive static destruction still find it.
ControlStates<ListView>& Lists() {
    static auto* table = new ControlStates<ListView>;
    return *table;
}

// Read afresh at each use, so a style changed after creation takes effect without any cached copy
// to update.
DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

UINT IdOf(HWND window) {
    return static_cast<UINT>(GetWindowLongPtrA(window, GWLP_ID));
}

// Measures with the list's font selected, falls back to 13 when no device context or metrics can
// be had, and returns at least 1.
int FontHeight(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    if (!dc)
        return 13;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    int height = GetTextMetricsA(dc, &metrics) ? static_cast<int>(metrics.tmHeight) : 13;
    // The earlier font goes back before the device context is released, so that the list's font is
    // not left selected in it.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::max(height, 1);
}

// Asked when first needed rather than at creation, so that a class that takes the
// control over after it was made still answers.
int RowHeight(HWND window, ListView& lv) {
    // The cached height answers until WM_SETFONT resets it to 0, which it does only for lists that
    // are not owner-drawn.
    if (lv.rowHeight > 0)
        return lv.rowHeight;
    int height = FontHeight(window, lv.font) + 2;
    if (StyleOf(window) & LVS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_LISTVIEW;
        measure.CtlID = IdOf(window);
        // Filled in beforehand, so a parent that does not answer the message leaves the height
        // taken from the font.
        measure.itemHeight = static_cast<UINT>(height);
        if (HWND parent = GetParent(window))
            SendMessageA(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        height = static_cast<int>(measure.itemHeight);
    }
    // RowAt and LVM_SCROLL divide by this height, so a parent that answers 0 still gives rows of 1
    // pixel.
    lv.rowHeight = std::max(height, 1);
    return lv.rowHeight;
}

int HeaderHeight(const ListView& lv) {
    return lv.header ? kHeaderHeight : 0;
}

int TotalWidth(const ListView& lv) {
    int total = 0;
    for (const Column& c : lv.columns)
        total += c.width;
    return total;
}

// Gives the whole row, uncut by the client area. With a header of 20, rows of 15 and top row 3,
// row 5 spans 20 + 2 * 15 = 50 to 65, while row 2 lies at 5 to 20, behind the header.
RECT RowRect(HWND window, ListView& lv, int index) {
    int h = RowHeight(window, lv);
    int top = HeaderHeight(lv) + (index - lv.top) * h;
    return RECT{0, top, TotalWidth(lv), top + h};
}

// The inverse of RowRect. With a header of 20, rows of 15 and top row 3, a point at y 57 is 37
// below the header, and 37 / 15 = 2 gives row 5.
int RowAt(HWND window, ListView& lv, POINT p) {
    int h = RowHeight(window, lv);
    int y = p.y - HeaderHeight(lv);
    // The test for a negative y must come before the division, which rounds toward zero: -5 / 15
    // is 0 and would report the top row for a point on the header.
    if (y < 0 || p.x < 0 || p.x >= TotalWidth(lv))
        return -1;
    int index = lv.top + y / h;
    return index < static_cast<int>(lv.rows.size()) ? index : -1;
}

void Redraw(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
}

// ---- Scrolling

// The rows that fit whole below the header (at least one).
int PageRows(HWND window, ListView& lv) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // The user:: prefix is needed, as the plain name finds this function itself, which takes other
    // parameters.
    return user::PageRows(static_cast<int>(client.bottom) - HeaderHeight(lv),
                          RowHeight(window, lv));
}

int MaxTop(HWND window, ListView& lv) {
    return user::MaxTop(static_cast<int>(lv.rows.size()), PageRows(window, lv));
}

// The vertical bar shows while the rows do not all fit.
void RenewBar(HWND window, ListView& lv) {
    // Setting the bar can change the client area and bring WM_SIZE back here; the renewing flag
    // lets that nested call be recognized. The numbers come from a callback, so they are measured
    // when asked for and not before.
    SetRowsBar(window, lv.renewing, [&] {
        // Deleted rows or a taller window can leave the top row past its new limit, so it is
        // pulled back before it is reported to the bar.
        lv.top = std::clamp(lv.top, 0, MaxTop(window, lv));
        return RowsShown{static_cast<int>(lv.rows.size()), PageRows(window, lv), lv.top};
    });
}

// Takes any row number, so callers may pass results that overshoot either end. A move that ends
// where it began does not redraw.
void SetTop(HWND window, ListView& lv, int top) {
    top = std::clamp(top, 0, MaxTop(window, lv));
    if (top == lv.top)
        return;
    // Stored before RenewBar, which reads it to place the thumb.
    lv.top = top;
    Redraw(window);
    RenewBar(window, lv);
}

// Scrolls so that the row shows whole (or, partly, at least some of it).
void ShowRow(HWND window, ListView& lv, int index, bool partly = false) {
    // An index outside the rows is ignored, so there is nothing to scroll to in an empty list.
    if (index < 0 || index >= static_cast<int>(lv.rows.size()))
        return;
    const int page = PageRows(window, lv);
    // Only the row just after the whole ones can be cut by the foot. With top row 3 and a page of
    // 4, rows 3 to 6 are whole, and row 7 counts as shown if it starts above the client's bottom
    // edge.
    if (partly && index == lv.top + page) {
        RECT client{0, 0, 0, 0};
        GetClientRect(window, &client);
        if (RowRect(window, lv, index).top < client.bottom)
            return;
    }
    SetTop(window, lv, TopShowing(index, lv.top, page));
}

void OnScroll(HWND window, ListView& lv, UINT code) {
    // The thumb's place is asked of the bar because the scroll message carries only 16 bits of it,
    // too few for long lists.
    SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &info);
    // An empty result means that the code moves nothing, and the list stays as it is.
    if (const std::optional<int> at = ScrolledTo(code, lv.top, PageRows(window, lv),
                                                 static_cast<int>(lv.rows.size()), info.nTrackPos))
        SetTop(window, lv, *at);
}

// Sends LVN_ITEMCHANGED for one row. The index must be valid, since the row is read without a
// check; SetState has tested it by then.
void NotifyChanged(HWND window, const ListView& lv, int index, UINT before, UINT after) {
    HWND parent = GetParent(window);
    if (!parent)
        return;
    NMLISTVIEW n{};
    n.hdr.hwndFrom = window;
    n.hdr.idFrom = IdOf(window);
    n.hdr.code = LVN_ITEMCHANGED;
    n.iItem = index;
    n.uNewState = after;
    n.uOldState = before;
    n.uChanged = LVIF_STATE;
    n.lParam = lv.rows[static_cast<size_t>(index)].param;
    SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Sets the bits of mask to state on one item; a focused item takes the focus from the
// others.
void SetState(HWND window, ListView& lv, int index, UINT state, UINT mask) {
    // Bits outside kStateBits are dropped here, so they are neither stored nor reported as a
    // change.
    mask &= kStateBits;
    // The other rows give up the focus first, each with its own notice: when it moves from row 2
    // to row 5, the parent hears of row 2 and then of row 5. The inner calls pass state 0, so they
    // go no deeper.
    if ((mask & state & LVIS_FOCUSED) != 0)
        for (size_t i = 0; i < lv.rows.size(); ++i)
            if (static_cast<int>(i) != index && (lv.rows[i].state & LVIS_FOCUSED))
                SetState(window, lv, static_cast<int>(i), 0, LVIS_FOCUSED);
    if (index < 0 || index >= static_cast<int>(lv.rows.size()))
        return;
    UINT before = lv.rows[static_cast<size_t>(index)].state;
    // Bits outside the mask survive. With focused as 1 and selected as 2, a selected row given
    // state 1 under mask 1 becomes 3, but under mask 3 it becomes 1.
    UINT after = (before & ~mask) | (state & mask);
    // An unchanged row costs neither a redraw nor a notice, which lets callers sweep over all the
    // rows to clear a bit.
    if (after == before)
        return;
    lv.rows[static_cast<size_t>(index)].state = after;
    RECT r = RowRect(window, lv, index);
    // The first row shows the focus while no row has it: a moved focus may leave it.
    InvalidateRect(window, ((before ^ after) & LVIS_FOCUSED) ? nullptr : &r, TRUE);
    // Sent last, when the row already holds its new state, so a parent that queries the list from
    // its handler reads the new value.
    NotifyChanged(window, lv, index, before, after);
}

// Finds the place for a new row by asking the parent to compare it with the rows in turn; they
// must already be in order. Equal rows are passed over, so the new one lands after them: for 10,
// 20, 20, 30 and a new 20, the answers -1, 0, 0, 1 give place 3. Without a parent the row goes to
// the end.
int ComparedPlace(HWND window, const ListView& lv, LPARAM param, bool descending) {
    HWND parent = GetParent(window);
    for (size_t i = 0; i < lv.rows.size(); ++i) {
        COMPAREITEMSTRUCT compare{};
        compare.CtlType = ODT_LISTVIEW;
        compare.CtlID = IdOf(window);
        compare.hwndItem = window;
        compare.itemID1 = static_cast<UINT>(i);
        compare.itemData1 = static_cast<ULONG_PTR>(lv.rows[i].param);
        // The new row has no index yet; the parent must compare by the item data.
        compare.itemID2 = static_cast<UINT>(-1);
        compare.itemData2 = static_cast<ULONG_PTR>(param);
        compare.dwLocaleId = 0x0409;
        int order = parent ? static_cast<int>(SendMessageA(parent, WM_COMPAREITEM, compare.CtlID,
                                                           reinterpret_cast<LPARAM>(&compare)))
                           : 0;
        if (descending ? order < 0 : order > 0)
            return static_cast<int>(i);
    }
    return static_cast<int>(lv.rows.size());
}

// Returns the place the row really took, which may differ from the one asked for.
int Insert(HWND window, ListView& lv, const LVITEMA& item) {
    Row row;
    if ((item.mask & LVIF_TEXT) && item.pszText)
        row.text = item.pszText;
    if (item.mask & LVIF_PARAM)
        row.param = item.lParam;
    DWORD style = StyleOf(window);
    // A place past the end appends and a negative one goes first: 1000 in a list of 3 rows becomes
    // 3.
    int at = std::clamp(item.iItem, 0, static_cast<int>(lv.rows.size()));
    // The sort styles count only with owner drawing, because the order is the parent's to decide;
    // the place asked for is then overridden.
    if ((style & LVS_OWNERDRAWFIXED) && (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)))
        at = ComparedPlace(window, lv, row.param, (style & LVS_SORTDESCENDING) != 0);
    lv.rows.insert(lv.rows.begin() + at, row);
    // With the mark on row 4, an insertion at 2 moves it to 5. A mark of -1 is below any place and
    // stays.
    if (lv.mark >= at)
        ++lv.mark;
    // Applied once the row is in the list, so that SetState can take the focus from the others and
    // notify the parent with a valid index.
    if ((item.mask & LVIF_STATE) && (item.stateMask & item.state))
        SetState(window, lv, at, item.state, item.stateMask);
    Redraw(window);
    RenewBar(window, lv);
    return at;
}

// Rebuilds the header from the columns rather than patching it, so the same call serves insertion,
// deletion and a new width.
void SyncHeader(const ListView& lv) {
    if (!lv.header)
        return;
    while (SendMessageA(lv.header, HDM_GETITEMCOUNT, 0, 0) > 0)
        SendMessageA(lv.header, HDM_DELETEITEM, 0, 0);
    for (size_t i = 0; i < lv.columns.size(); ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = lv.columns[i].width;
        // The structure wants a writable pointer because it also serves for reading; an insertion
        // only reads the text.
        item.pszText = const_cast<LPSTR>(lv.columns[i].text.c_str());
        // Without HDF_STRING the header would not show the text. The alignment values of list
        // columns and header items coincide, so the format passes straight through.
        item.fmt = lv.columns[i].format | HDF_STRING;
        SendMessageA(lv.header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
}

// Cuts the text to the room and always ends it: "abcdef" with room for 4 gives "abc". With no
// buffer or no room nothing is written, not even the terminator.
void CopyText(const std::string& text, LPSTR buffer, int room) {
    if (!buffer || room <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
    text.copy(buffer, n);
    // The copy above does not add a terminator.
    buffer[n] = '\0';
}

// The row the focus is on: the focused one, or the first while none is.
int FocusRow(const ListView& lv) {
    for (size_t i = 0; i < lv.rows.size(); ++i)
        if (lv.rows[i].state & LVIS_FOCUSED)
            return static_cast<int>(i);
    // An empty list gives -1, which callers must rule out before using it as an index.
    return lv.rows.empty() ? -1 : 0;
}

void Paint(HWND window, ListView& lv, HDC dc) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // The background is painted here because WM_ERASEBKGND leaves it alone.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    bool ownerDrawn = (StyleOf(window) & LVS_OWNERDRAWFIXED) != 0;
    // With the keyboard focus elsewhere this is -1, which matches no row, so no focus is drawn.
    const int focusRow = GetFocus() == window ? FocusRow(lv) : -1;
    HGDIOBJ oldFont = lv.font ? SelectObject(dc, lv.font) : nullptr;
    for (size_t i = static_cast<size_t>(std::max(lv.top, 0)); i < lv.rows.size(); ++i) {
        RECT r = RowRect(window, lv, static_cast<int>(i));
        // Rows further on lie lower still, so the first one below the client area ends the loop.
        if (r.top >= client.bottom)
            break;
        // A row cut by the foot or the right edge is drawn inside the client area only.
        r.right = std::min(r.right, client.right);
        r.bottom = std::min(r.bottom, client.bottom);
        const Row& row = lv.rows[i];
        bool selected = (row.state & LVIS_SELECTED) != 0;
        bool focus = static_cast<int>(i) == focusRow;
        if (ownerDrawn) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = IdOf(window);
            draw.itemID = static_cast<UINT>(i);
            draw.itemAction = ODA_DRAWENTIRE;
            // The parent gets the selection and focus as flags and has to draw both, as the loop
            // moves on without adding anything to an owner-drawn row.
            draw.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0);
            draw.hwndItem = window;
            draw.hDC = dc;
            draw.rcItem = r;
            draw.itemData = static_cast<ULONG_PTR>(row.param);
            if (HWND parent = GetParent(window))
                SendMessageA(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // The text keeps 2 pixels from each side of the first column and is clipped there: a width
        // of 100 gives 2 to 98. With no columns the rectangle is empty and no text shows.
        RECT text{r.left + 2, r.top, r.left + (lv.columns.empty() ? 0 : lv.columns[0].width) - 2,
                  r.bottom};
        ExtTextOutA(dc, text.left, text.top, ETO_CLIPPED, &text, row.text.c_str(),
                    static_cast<UINT>(row.text.size()), nullptr);
        if (focus)
            DrawFocusRect(dc, &r);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// What a click or Space does to a row: selects it alone, or (toggle) flips its selection;
// either way it becomes the focused row and the selection mark.
void Choose(HWND window, ListView& lv, int index, bool toggle) {
    // The index must be valid; the callers check it. Toggling leaves the other rows' selection
    // alone, though the focus still moves.
    if (toggle) {
        UINT was = lv.rows[static_cast<size_t>(index)].state & LVIS_SELECTED;
        SetState(window, lv, index, (was ? 0 : LVIS_SELECTED) | LVIS_FOCUSED,
                 LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        // The others are cleared before this row is selected, so the parent hears of the
        // deselections first.
        for (size_t i = 0; i < lv.rows.size(); ++i)
            if (static_cast<int>(i) != index)
                SetState(window, lv, static_cast<int>(i), 0, LVIS_SELECTED);
        SetState(window, lv, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    lv.mark = index;
    ShowRow(window, lv, index);
}

void Click(HWND window, ListView& lv, POINT p, WPARAM keys) {
    if (!user::TakeFocusForPress(window))
        return;
    int index = RowAt(window, lv, p);
    // Ctrl has no effect in a single-selection list, where toggling could leave two rows selected.
    bool toggle = (keys & MK_CONTROL) && !(StyleOf(window) & LVS_SINGLESEL);
    // A press on no row clears the selection but leaves the focused row and the mark. With Ctrl
    // held, in a list that allows several, it changes nothing.
    if (index < 0) {
        if (!toggle)
            for (size_t i = 0; i < lv.rows.size(); ++i)
                SetState(window, lv, static_cast<int>(i), 0, LVIS_SELECTED);
        return;
    }
    Choose(window, lv, index, toggle);
}

// A right press selects the row pressed alone, unless it is selected already (a menu then
// acts on all the rows selected), and makes it the focused row; a press on no row clears the
// selection. The list keeps the pointer until the release, which tells the parent.
void RightPress(HWND window, ListView& lv, POINT p, bool twice) {
    if (!user::TakeFocusForPress(window))
        return;
    const int index = RowAt(window, lv, p);
    if (index < 0) {
        for (size_t i = 0; i < lv.rows.size(); ++i)
            SetState(window, lv, static_cast<int>(i), 0, LVIS_SELECTED);
    } else if (lv.rows[static_cast<size_t>(index)].state & LVIS_SELECTED) {
        // Only the focus bit is in the mask, so the whole selection stands; the mark does not move
        // either.
        SetState(window, lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        Choose(window, lv, index, false);
    }
    lv.rightPressed = true;
    lv.rightTwice = twice;
    // Kept from the press, so the notice names the row pressed even if the pointer is over another
    // at the release.
    lv.rightRow = index;
    lv.rightAt = p;
    SetCapture(window);
}

// The release of a right press on the list tells the parent NM_RCLICK (NM_RDBLCLK after the
// second press of a double click), then, unless the parent answered it, asks for a context
// menu as any window's right click does. A release away from the list, or without a press
// on it, does neither.
LRESULT RightRelease(HWND window, ListView& lv, WPARAM wParam, LPARAM lParam) {
    // Copied first, since ReleaseCapture brings WM_CAPTURECHANGED, whose handler clears the flag.
    const bool pressed = lv.rightPressed;
    lv.rightPressed = false;
    if (GetCapture() == window)
        ReleaseCapture();
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // The right and bottom edges lie outside: in a client area 200 wide, x from 0 to 199 counts.
    if (!pressed || p.x < client.left || p.x >= client.right || p.y < client.top ||
        p.y >= client.bottom)
        return 0;
    NMITEMACTIVATE n{};
    n.hdr = NMHDR{window, IdOf(window), lv.rightTwice ? NM_RDBLCLK : NM_RCLICK};
    n.iItem = lv.rightRow;
    n.ptAction = lv.rightAt;
    const HWND parent = GetParent(window);
    if (parent && SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n)))
        return 0;
    // The parent may have destroyed the list while answering, and its state with it. From the
    // notice on, the state must not be touched, and the window is tested before it is used.
    return IsWindow(window) ? DefWindowProcA(window, WM_RBUTTONUP, wParam, lParam) : 0;
}

// The row a key moves the focus to from the focused one (none: from the first), or -1 for
// a key that moves nothing.
int KeyTarget(HWND window, ListView& lv, WPARAM key) {
    const int count = static_cast<int>(lv.rows.size());
    if (count == 0)
        return -1;
    // FocusRow would answer 0 here for a list without a focused row; -1 keeps that case apart, so
    // that the first Up or Down lands on row 0 instead of moving on from it.
    int focused = -1;
    for (int i = 0; i < count; ++i)
        if (lv.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
            focused = i;
    int to = focused;
    switch (key) {
        case VK_UP:
            to = focused < 0 ? 0 : focused - 1;
            break;
        case VK_DOWN:
            to = focused < 0 ? 0 : focused + 1;
            break;
        case VK_PRIOR:
        case VK_NEXT:
            return PagedTo(focused, lv.top, PageRows(window, lv), count, key == VK_NEXT);
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        default:
            return -1;
    }
    // Up on the first row gives -1, which would read as a key that moves nothing; clamped to 0,
    // the key still counts as handled.
    return std::clamp(to, 0, count - 1);
}

// Answers one message for a list whose state exists. The item count is taken once on entry, and
// the index is wParam, which means something only for messages that carry an item or column there;
// column messages check it against the columns themselves.
LRESULT Messages(HWND window, ListView& lv, UINT message, WPARAM wParam, LPARAM lParam) {
    int count = static_cast<int>(lv.rows.size());
    int index = static_cast<int>(wParam);
    bool valid = index >= 0 && index < count;
    switch (message) {
        case WM_CREATE: {
            DWORD style = StyleOf(window);
            if ((style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER)) {
                RECT client{0, 0, 0, 0};
                GetClientRect(window, &client);
                lv.header =
                    CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0,
                                    client.right, kHeaderHeight, window, nullptr, nullptr, nullptr);
            }
            return 0;
        }
        case WM_SIZE:
            if (lv.header)
                MoveWindow(lv.header, 0, 0, LOWORD(lParam), kHeaderHeight, TRUE);
            // Renewing the bar needs the row height, so an empty list is left alone: an
            // owner-drawn one would otherwise ask its parent as early as the sizing done at
            // creation.
            if (!lv.rows.empty())
                RenewBar(window, lv);
            return 0;
        case WM_NOTIFY: {
            // The header's news: a finished divider drag resizes the column; the parent
            // hears all of it.
            auto* n = reinterpret_cast<NMHEADERA*>(lParam);
            // The sender and code are tested before pitem and iItem are read, since other notices
            // may carry a different structure behind the same header.
            if (n && n->hdr.hwndFrom == lv.header && n->hdr.code == HDN_ENDTRACKA && n->pitem &&
                n->iItem >= 0 && n->iItem < static_cast<int>(lv.columns.size())) {
                lv.columns[static_cast<size_t>(n->iItem)].width = n->pitem->cxy;
                Redraw(window);
            }
            HWND parent = GetParent(window);
            return parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
        }
        // Claims the background as erased, which avoids a flash before Paint fills it.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                user::DrawSunkenBorder(window);
                Paint(window, lv, dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_SETFONT:
            lv.font = reinterpret_cast<HFONT>(wParam);
            if (lv.header)
                SendMessageA(lv.header, WM_SETFONT, wParam, lParam);
            // An owner-drawn list keeps the height its parent gave; for others 0 makes RowHeight
            // measure the new font at the next use.
            if (!(StyleOf(window) & LVS_OWNERDRAWFIXED))
                lv.rowHeight = 0;
            Redraw(window);
            if (!lv.rows.empty())
                RenewBar(window, lv);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(lv.font);
        case WM_GETDLGCODE:
            // In a dialog, arrows and typed characters then reach the list instead of moving the
            // focus or acting as mnemonics.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus rectangle is drawn only while the list has the keyboard, so it must come
            // or go.
            Redraw(window);
            return 0;
        case WM_LBUTTONDOWN:
        // The class asks for double clicks, so a quick second press arrives under this message;
        // without it that press would be lost to selection and toggling.
        case WM_LBUTTONDBLCLK:
            Click(window, lv, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            RightPress(window, lv, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                       message == WM_RBUTTONDBLCLK);
            return 0;
        case WM_RBUTTONUP:
            return RightRelease(window, lv, wParam, lParam);
        case WM_CAPTURECHANGED:
            // The pointer was taken away before the release, so a later one no longer counts as a
            // right click here.
            lv.rightPressed = false;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_KEYDOWN:
            // A moving key always selects its target alone. Space acts on the focused row, and
            // flips it only with Ctrl held and several selections allowed.
            if (const int to = KeyTarget(window, lv, wParam); to >= 0)
                Choose(window, lv, to, false);
            else if (wParam == VK_SPACE && !lv.rows.empty())
                Choose(window, lv, FocusRow(lv),
                       GetKeyState(VK_CONTROL) < 0 && !(StyleOf(window) & LVS_SINGLESEL));
            else // other keys have the default handling
                return DefWindowProcA(window, message, wParam, lParam);
            return 0;
        case WM_CHAR: {
            // Letters typed pick the next row that begins with them.
            int focused = -1;
            for (int i = 0; i < count && focused < 0; ++i)
                if (lv.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
                    focused = i;
            // The focused row, or -1 for none, is where the search sets out from; the callback
            // lets it read row texts without knowing this class's rows.
            const int to = lv.typed.Type(static_cast<char>(wParam), count, focused, [&](int i) {
                return lv.rows[static_cast<size_t>(i)].text;
            });
            if (to >= 0)
                Choose(window, lv, to, false);
            return 0;
        }
        case WM_VSCROLL:
            OnScroll(window, lv, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            // Three rows for a full notch, upward for a positive delta. Multiplying before
            // dividing lets finer wheels count: a delta of 40 still moves one row, while 30 moves
            // none.
            SetTop(window, lv, lv.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
            return 0;
        case LVM_GETITEMCOUNT:
            return count;
        case LVM_INSERTITEMA:
            return lParam ? Insert(window, lv, *reinterpret_cast<const LVITEMA*>(lParam)) : -1;
        case LVM_DELETEITEM:
            if (!valid)
                return FALSE;
            lv.rows.erase(lv.rows.begin() + index);
            // The mark goes with its row, and moves up one if a row before it was removed.
            if (lv.mark == index)
                lv.mark = -1;
            else if (lv.mark > index)
                --lv.mark;
            Redraw(window);
            RenewBar(window, lv);
            return TRUE;
        case LVM_DELETEALLITEMS:
            lv.rows.clear();
            lv.mark = -1;
            // Reset here because SetTop is not involved; the bar is then renewed for an empty
            // list.
            lv.top = 0;
            Redraw(window);
            RenewBar(window, lv);
            return TRUE;
        case LVM_GETITEMA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (!item || item->iItem < 0 || item->iItem >= count)
                return FALSE;
            const Row& row = lv.rows[static_cast<size_t>(item->iItem)];
            if (item->mask & LVIF_TEXT)
                CopyText(item->iSubItem == 0 ? row.text : std::string(), item->pszText,
                         item->cchTextMax);
            if (item->mask & LVIF_PARAM)
                item->lParam = row.param;
            // Only the bits the caller asked for come back.
            if (item->mask & LVIF_STATE)
                item->state = row.state & item->stateMask;
            return TRUE;
        }
        case LVM_SETITEMA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item || item->iItem < 0 || item->iItem >= count)
                return FALSE;
            Row& row = lv.rows[static_cast<size_t>(item->iItem)];
            if ((item->mask & LVIF_TEXT) && item->iSubItem == 0)
                row.text = item->pszText ? item->pszText : "";
            if (item->mask & LVIF_PARAM)
                row.param = item->lParam;
            // Done after the last use of the row reference, because the notice it sends lets the
            // parent change the rows.
            if (item->mask & LVIF_STATE)
                SetState(window, lv, item->iItem, item->state, item->stateMask);
            Redraw(window);
            return TRUE;
        }
        case LVM_SETITEMTEXTA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!valid || !item)
                return FALSE;
            if (item->iSubItem == 0)
                lv.rows[static_cast<size_t>(index)].text = item->pszText ? item->pszText : "";
            Redraw(window);
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (!valid || !item)
                return 0;
            // The two arms make the conditional yield a temporary copy, which the reference keeps
            // alive to the end of the block.
            const std::string& text =
                item->iSubItem == 0 ? lv.rows[static_cast<size_t>(index)].text : std::string();
            CopyText(text, item->pszText, item->cchTextMax);
            // The length copied, without the terminator: a text of 6 with room for 4 returns 3.
            return static_cast<LRESULT>(std::min<size_t>(
                text.size(), item->cchTextMax > 0 ? static_cast<size_t>(item->cchTextMax - 1) : 0));
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item)
                return FALSE;
            // An index of -1 applies the change to all the rows, each with its own notice if it
            // really changes.
            if (index == -1) {
                for (int i = 0; i < count; ++i)
                    SetState(window, lv, i, item->state, item->stateMask);
                return TRUE;
            }
            if (!valid)
                return FALSE;
            SetState(window, lv, index, item->state, item->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE:
            return valid ? static_cast<LRESULT>(lv.rows[static_cast<size_t>(index)].state &
                                                static_cast<UINT>(lParam))
                         : 0;
        case LVM_GETNEXTITEM: {
            UINT flags = static_cast<UINT>(lParam) & kStateBits;
            // The search begins after the given row, so -1 starts at row 0. A row must have all
            // the bits asked for; with none asked, the next row matches.
            for (int i = std::max(index + 1, 0); i < count; ++i)
                if ((lv.rows[static_cast<size_t>(i)].state & flags) == flags)
                    return i;
            return -1;
        }
        case LVM_GETSELECTEDCOUNT:
            return std::count_if(lv.rows.begin(), lv.rows.end(),
                                 [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
        case LVM_GETSELECTIONMARK:
            return lv.mark;
        case LVM_SETSELECTIONMARK: {
            int before = lv.mark;
            int to = static_cast<int>(lParam);
            // A row that does not exist clears the mark; the earlier mark is returned in either
            // case.
            lv.mark = to >= 0 && to < count ? to : -1;
            return before;
        }
        case LVM_GETITEMRECT:
            if (!valid || !lParam)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = RowRect(window, lv, index);
            return TRUE;
        case LVM_HITTEST: {
            auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!hit)
                return -1;
            hit->iItem = RowAt(window, lv, hit->pt);
            hit->iSubItem = 0;
            hit->flags = hit->iItem >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
            return hit->iItem;
        }
        case LVM_INSERTCOLUMNA: {
            auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
            if (!column)
                return -1;
            Column made;
            if (column->mask & LVCF_FMT)
                made.format = column->fmt;
            if (column->mask & LVCF_WIDTH)
                made.width = std::max(0, column->cx);
            if ((column->mask & LVCF_TEXT) && column->pszText)
                made.text = column->pszText;
            // The place is clamped, so a large index appends the column.
            int at = std::clamp(index, 0, static_cast<int>(lv.columns.size()));
            lv.columns.insert(lv.columns.begin() + at, made);
            // The header holds its own copy of the columns and must be rebuilt whenever they
            // change.
            SyncHeader(lv);
            Redraw(window);
            return at;
        }
        case LVM_DELETECOLUMN:
            if (index < 0 || index >= static_cast<int>(lv.columns.size()))
                return FALSE;
            lv.columns.erase(lv.columns.begin() + index);
            SyncHeader(lv);
            Redraw(window);
            return TRUE;
        case LVM_GETCOLUMNA: {
            auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
            if (!column || index < 0 || index >= static_cast<int>(lv.columns.size()))
                return FALSE;
            const Column& c = lv.columns[static_cast<size_t>(index)];
            if (column->mask & LVCF_FMT)
                column->fmt = c.format;
            if (column->mask & LVCF_WIDTH)
                column->cx = c.width;
            if (column->mask & LVCF_TEXT)
                CopyText(c.text, column->pszText, column->cchTextMax);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
            return index >= 0 && index < static_cast<int>(lv.columns.size())
                       ? lv.columns[static_cast<size_t>(index)].width
                       : 0;
        case LVM_SETCOLUMNWIDTH:
            if (index < 0 || index >= static_cast<int>(lv.columns.size()))
                return FALSE;
            // The width is the low word read as signed, so -1 becomes 0 and not 65535.
            lv.columns[static_cast<size_t>(index)].width =
                std::max(0, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
            SyncHeader(lv);
            Redraw(window);
            return TRUE;
        case LVM_GETHEADER:
            return reinterpret_cast<LRESULT>(lv.header);
        case LVM_ENSUREVISIBLE:
            if (!valid)
                return FALSE;
            ShowRow(window, lv, index, lParam != 0);
            return TRUE;
        case LVM_GETTOPINDEX:
            return lv.top;
        case LVM_GETCOUNTPERPAGE:
            return PageRows(window, lv);
        case LVM_SCROLL: {
            // Whole rows only: the pixels asked for, to the nearest row.
            const int dy = static_cast<int>(lParam);
            const int h = RowHeight(window, lv);
            // Rounds to the nearest row in whole numbers, on the absolute value so that both
            // directions match. With rows of 15, 22 pixels give 59 / 30 = 1 row and 23 give 61 /
            // 30 = 2.
            const int rows = (2 * std::abs(dy) + h) / (2 * h);
            SetTop(window, lv, lv.top + (dy < 0 ? -rows : rows));
            return TRUE;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state must exist before the lookup below, so that WM_NCCREATE itself and all that
    // follows find it. Messages that come earlier get the default handling.
    if (message == WM_NCCREATE)
        Lists().Make(window);
    ListView* lv = Lists().Find(window);
    if (!lv)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = Messages(window, *lv, message, wParam, lParam);
    // Dropped only after the last message has been handled, since Messages still works on the
    // state until then; the pointer is dead afterwards.
    if (message == WM_NCDESTROY)
        Lists().Drop(window);
    return result;
}

// Registers the class during static initialization, before main, so windows of it can be made from
// the start. The comma makes the value true whatever the call returns, and CS_DBLCLKS is what
// brings the double-click messages.
const bool g_registered =
    (RegisterControlClass(WC_LISTVIEWA, ListViewProc, COLOR_WINDOW, CS_DBLCLKS), true);

} // namespace
