// The header control: a row of items resized by dragging their dividers and pressed like
// buttons. Each window's state lives in a table of the class.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ListView.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"
#include "user/ScrollBarModel.h"

using namespace user;

namespace {

// How far left of an item's right edge a press takes the divider.
constexpr int kDividerGrip = 4;

// The defaults count when an insert names only some fields in its mask. With HDI_TEXT alone, the
// new item has width 0 and is left-aligned.
struct Item {
    int width = 0;
    std::string text;
    int format = HDF_LEFT;
    LPARAM param = 0;
};

// An index of -1 in tracking or pressed means that no such action is under way.
struct Header {
    std::vector<Item> items;
    HFONT font = nullptr;
    int tracking = -1; // the item whose divider is dragged
    int trackLeft = 0; // its left edge
    // The width during a drag. The item's own width stays as it was until the button is released.
    int trackWidth = 0;
    int pressed = -1; // the item pressed as a button
};

// Built on first use and never deleted, so no destructor runs at exit and a window destroyed late
// can still look itself up.
ControlStates<Header>& Headers() {
    static auto* table = new ControlStates<Header>;
    return *table;
}

// Items store no position, so the left edge is the sum of the widths before it. With widths 50, 30
// and 20, index 2 spans 80 to 100. The index must be valid, as it is not checked here.
RECT ItemRect(HWND window, const Header& h, int index) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += h.items[static_cast<size_t>(i)].width;
    return RECT{left, 0, left + h.items[static_cast<size_t>(index)].width, client.bottom};
}

// The item whose divider is under x, then the item under x; -1 for none.
int DividerAt(const Header& h, int x) {
    int right = 0;
    for (size_t i = 0; i < h.items.size(); ++i) {
        right += h.items[i].width;
        // With widths 50 and 30, x from 46 to 50 takes the first divider, while 51 already belongs
        // to the second item. Where the zones of narrow items overlap, the earlier item wins.
        if (x >= right - kDividerGrip && x <= right)
            return static_cast<int>(i);
    }
    return -1;
}

int ItemAt(const Header& h, int x) {
    int left = 0;
    for (size_t i = 0; i < h.items.size(); ++i) {
        // The right edge is excluded, so a point on a shared edge belongs to the item on the
        // right, and an item of width 0 is never hit.
        if (x >= left && x < left + h.items[i].width)
            return static_cast<int>(i);
        left += h.items[i].width;
    }
    return -1;
}

// Tells the parent; the answer of a notification that may refuse.
LRESULT Tell(HWND window, UINT code, int index, HDITEMA* item) {
    // Without a parent the answer is 0, which the press handler takes as leave to start the drag.
    HWND parent = GetParent(window);
    if (!parent)
        return 0;
    NMHEADERA n{};
    n.hdr.hwndFrom = window;
    n.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_ID));
    n.hdr.code = code;
    n.iItem = index;
    n.iButton = 0;
    // The parent gets the caller's own structure and can change it. SendMessageA returns only once
    // the parent has handled the message, so structures on the stack are good enough.
    n.pitem = item;
    return SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

void CopyOut(const Item& from, HDITEMA* to) {
    if (to->mask & HDI_WIDTH)
        to->cxy = from.width;
    if (to->mask & HDI_FORMAT)
        to->fmt = from.format;
    if (to->mask & HDI_LPARAM)
        to->lParam = from.param;
    if ((to->mask & HDI_TEXT) && to->pszText && to->cchTextMax > 0) {
        // cchTextMax includes the terminator: a buffer of 4 receives "Nam" from "Name". The copy
        // itself writes no terminator, so it is added afterwards.
        size_t n = std::min(from.text.size(), static_cast<size_t>(to->cchTextMax - 1));
        from.text.copy(to->pszText, n);
        to->pszText[n] = '\0';
    }
}

// Fields not named in the mask keep their value, so the same code fills a fresh item and updates
// part of an existing one. Negative widths become 0.
void CopyIn(const HDITEMA* from, Item& to) {
    if (from->mask & HDI_WIDTH)
        to.width = std::max(0, from->cxy);
    if (from->mask & HDI_FORMAT)
        to.format = from->fmt;
    if (from->mask & HDI_LPARAM)
        to.param = from->lParam;
    if (from->mask & HDI_TEXT)
        to.text = from->pszText ? from->pszText : "";
}

void Paint(HWND window, const Header& h, HDC dc) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // The whole client area is filled, including the part right of the last item, because
    // WM_ERASEBKGND leaves the background to this function.
    Fill(dc, client.left, client.top, client.right, client.bottom, COLOR_BTNFACE);
    // Stays null when no font was set; the DC then keeps its own font and nothing is restored at
    // the end.
    HGDIOBJ oldFont = h.font ? SelectObject(dc, h.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < h.items.size(); ++i) {
        RECT r = ItemRect(window, h, static_cast<int>(i));
        RaisedBox(dc, r, static_cast<int>(i) == h.pressed);
        RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
        // The mask strips the other format bits before comparing; whatever is neither centre nor
        // right is drawn left.
        UINT align = (h.items[i].format & HDF_JUSTIFYMASK) == HDF_CENTER  ? DT_CENTER
                     : (h.items[i].format & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                                          : DT_LEFT;
        DrawTextA(dc, h.items[i].text.c_str(), static_cast<int>(h.items[i].text.size()), &text,
                  align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

LRESULT Messages(HWND window, Header& h, UINT message, WPARAM wParam, LPARAM lParam) {
    int count = static_cast<int>(h.items.size());
    // The cast to a signed int makes an index sent as -1 fail the first test.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (message) {
        case HDM_GETITEMCOUNT:
            return count;
        case HDM_INSERTITEMA: {
            auto* item = reinterpret_cast<const HDITEMA*>(lParam);
            if (!item)
                return -1;
            // A position past the end appends: with three items, 99 becomes 3, and the caller is
            // told the index really used.
            int at = std::clamp(static_cast<int>(wParam), 0, count);
            Item made;
            CopyIn(item, made);
            h.items.insert(h.items.begin() + at, made);
            InvalidateRect(window, nullptr, TRUE);
            return at;
        }
        case HDM_DELETEITEM:
            if (!valid(wParam))
                return FALSE;
            h.items.erase(h.items.begin() + static_cast<int>(wParam));
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        case HDM_GETITEMA:
            if (!valid(wParam) || !lParam)
                return FALSE;
            CopyOut(h.items[wParam], reinterpret_cast<HDITEMA*>(lParam));
            return TRUE;
        case HDM_SETITEMA:
            if (!valid(wParam) || !lParam)
                return FALSE;
            CopyIn(reinterpret_cast<const HDITEMA*>(lParam), h.items[wParam]);
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        case HDM_GETITEMRECT:
            if (!valid(wParam) || !lParam)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = ItemRect(window, h, static_cast<int>(wParam));
            return TRUE;
        case WM_SETFONT:
            // Only the handle is kept and nothing here deletes it, so the font must outlive its
            // use by the control.
            h.font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(h.font);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                Paint(window, h, dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int x = GET_X_LPARAM(lParam);
            // Dividers are tested first because the grip lies inside the item; otherwise a press
            // there would count as a button press.
            int divider = DividerAt(h, x);
            if (divider >= 0) {
                HDITEMA item{};
                item.mask = HDI_WIDTH;
                item.cxy = h.items[static_cast<size_t>(divider)].width;
                // A non-zero answer keeps the divider where it is.
                if (Tell(window, HDN_BEGINTRACKA, divider, &item))
                    return 0;
                h.tracking = divider;
                h.trackLeft = ItemRect(window, h, divider).left;
                // Read back from the structure, since the parent may have changed the width while
                // answering.
                h.trackWidth = item.cxy;
                // Capture brings the moves and the release here even when the mouse leaves the
                // window.
                SetCapture(window);
                return 0;
            }
            int at = ItemAt(h, x);
            if (at >= 0 && (GetWindowLongPtrA(window, GWL_STYLE) & HDS_BUTTONS)) {
                h.pressed = at;
                SetCapture(window);
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (h.tracking >= 0) {
                // With the left edge at 50, a mouse at 130 gives 80, and one at 20 gives 0 rather
                // than a negative width.
                h.trackWidth = std::max(0, GET_X_LPARAM(lParam) - h.trackLeft);
                HDITEMA item{};
                item.mask = HDI_WIDTH;
                item.cxy = h.trackWidth;
                Tell(window, HDN_TRACKA, h.tracking, &item);
            }
            return 0;
        case WM_LBUTTONUP: {
            int x = GET_X_LPARAM(lParam);
            if (h.tracking >= 0) {
                // Saved first because ReleaseCapture sends WM_CAPTURECHANGED back to this window
                // at once, and that handler resets both indexes.
                int index = h.tracking;
                h.tracking = -1;
                ReleaseCapture();
                HDITEMA item{};
                item.mask = HDI_WIDTH;
                item.cxy = std::max(0, x - h.trackLeft);
                // The parent can adjust the final width through the structure; its answer is
                // ignored, so it can't refuse at this point.
                Tell(window, HDN_ENDTRACKA, index, &item);
                // The parent may have changed the items meanwhile.
                if (index < static_cast<int>(h.items.size()))
                    h.items[static_cast<size_t>(index)].width = item.cxy;
                InvalidateRect(window, nullptr, TRUE);
            } else if (h.pressed >= 0) {
                int index = h.pressed;
                h.pressed = -1;
                ReleaseCapture();
                InvalidateRect(window, nullptr, FALSE);
                // A click counts only if the button is released over the item it was pressed on;
                // moving off it cancels.
                if (ItemAt(h, x) == index)
                    Tell(window, HDN_ITEMCLICKA, index, nullptr);
            }
            return 0;
        }
        // If capture is lost in mid-drag, the drag ends without HDN_ENDTRACKA and the item keeps
        // its old width.
        case WM_CAPTURECHANGED:
            h.tracking = -1;
            h.pressed = -1;
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        Headers().Make(window);
    // Messages that arrive before WM_NCCREATE find no state and get the default handling.
    Header* h = Headers().Find(window);
    if (!h)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = Messages(window, *h, message, wParam, lParam);
    // The state is dropped only after the message has been handled, because Messages works on a
    // reference to it.
    if (message == WM_NCDESTROY)
        Headers().Drop(window);
    return result;
}

// Registers the class during static initialisation. The comma expression gives the constant its
// value whatever the call returns.
const bool g_registered = (RegisterControlClass(WC_HEADERA, HeaderProc, COLOR_BTNFACE), true);

} // namespace
