#pragma once

// The scroll-bar rules and parts (ScrollBar.cpp), shared by a window's own bars, the
// scroll-bar control and the controls that scroll (list boxes).

#include <functional>
#include <optional>

#include "platform/ScrollBar.h"
#include "user/WindowModel.h"

namespace user {

// The parts of a bar a press can hold.
enum ScrollBarPart { kNoPart = 0, kLineUp, kPageUp, kThumb, kPageDown, kLineDown, kSizeBox };

// Lengths along the bar, from its top (or left) edge.
struct ScrollBarLayout {
    bool vertical = true;
    int length = 0;
    int arrow = 0; // each arrow box
    int trackStart = 0, trackEnd = 0;
    int thumbStart = 0, thumbEnd = 0; // equal: no thumb
};

bool CanScroll(const ScrollBarState& s);
// The largest position the page leaves.
int MaxScrollPos(const ScrollBarState& s);
// Sets what the info's mask names and keeps the rules; the position after.
int ApplyScrollInfo(ScrollBarState& s, const SCROLLINFO& info);
void ReadScrollInfo(const ScrollBarState& s, SCROLLINFO& info);
ScrollBarLayout LayOutScrollBar(const ScrollBarState& s, int width, int height, bool vertical,
                                bool enabled);
int ScrollBarPartAt(const ScrollBarLayout& l, int along);
// The position the dragged thumb stands for with the pointer at along.
int TrackPosAt(const ScrollBarState& s, const ScrollBarLayout& l, int along);
// Where a control that scrolls by rows (or columns) stands after a bar's request code: from
// at, by one, by page, to the dragged position, to the first or to count; none for a code
// that does not move it. The control keeps the result within its own range.
std::optional<int> ScrolledTo(UINT code, int at, int page, int count, int trackPos);
// What a control that scrolls by rows shows of them now: how many there are, how many a page
// holds and the first shown (kept within the rows by the control as it answers).
struct RowsShown {
    int count = 0;
    int page = 1;
    int top = 0;
};
// The rows of a control that scrolls by whole rows (list box, combo box's list, list view,
// tree view), one rule for all:
// the rows of rowHeight that fit whole in room, at least one;
int PageRows(int room, int rowHeight);
// the largest first row shown that still shows a full page (count rows, page a page);
int MaxTop(int count, int page);
// the first row shown, from top, once row shows whole: top itself when it does;
int TopShowing(int row, int top, int page);
// the row Page Down (down) or Page Up takes the focus to from row at (-1, none: from the
// first), while the page rows from top are shown: the last (first) row shown, or from there a page
// on less one and at least one row; never past the ends. -1 for no rows.
int PagedTo(int at, int top, int page, int count, bool down);
// Sets the control's vertical bar to its rows. Showing or hiding the bar changes the room (the
// control hears WM_SIZE and may ask again: renewing says it is under way), so the rows are
// asked again and the bar set once more when the room changed.
void SetRowsBar(HWND window, bool& renewing, const std::function<RowsShown()>& rows);
// The plain look's pieces: a rectangle of a system colour; a raised box (arrow or thumb) of
// the face colour, flat when pressed; an arrow's triangle pointing up (vertical, first),
// down, left (first) or right, grey when not active.
void Fill(HDC dc, int left, int top, int right, int bottom, int colour);
void RaisedBox(HDC dc, const RECT& r, bool pressed);
void Arrow(HDC dc, const RECT& r, bool vertical, bool first, bool active);
void DrawScrollBar(HDC dc, const RECT& rect, const ScrollBarState& s, bool vertical, bool enabled);

// The mouse on a bar of the window (SB_HORZ, SB_VERT: its own; SB_CTL: the control): point in
// the bar's coordinates (the window's for its own bars, the client area's for a control).
void ScrollBarPress(HWND window, int bar, POINT point, POINT screen);
void ScrollBarDrag(HWND window, int bar, POINT point, POINT screen);
void ScrollBarRelease(HWND window, int bar);
void ScrollBarCancel(HWND window, int bar);
// What DefWindowProcA does with the non-client mouse messages and WM_CAPTURECHANGED.
LRESULT NonClientBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace user
