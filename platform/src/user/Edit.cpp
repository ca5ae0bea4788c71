// The edit control: one line, or several (ES_MULTILINE) ended by CR LF.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/GlobalMemory.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "user/ControlState.h"

namespace {

// Limits count bytes of text, a CR LF as two. This one holds until EM_LIMITTEXT sets another.
constexpr int kDefaultLimit = 32767;
// One below the largest int, so the limit still fits the int arithmetic in ReplaceSelection.
// EM_LIMITTEXT takes it for 0 and for anything larger.
constexpr int kNoLimit = 0x7FFFFFFE;
// Lines scrolled for one full wheel notch (WHEEL_DELTA).
constexpr int kWheelLines = 3;

// What one edit window keeps, from WM_NCCREATE to WM_NCDESTROY. Positions are byte offsets into
// text, from 0 to its length, and a line break counts for the one or two bytes it takes. Code that
// sets anchor or caret must keep them in that range, as the drawing and key code index the text
// with them unchecked.
struct EditState {
    std::string text;
    int anchor = 0; // the selection runs from the anchor to the caret
    int caret = 0;
    int limit = kDefaultLimit;
    // Set by changes through ReplaceSelection and Undo, cleared by WM_SETTEXT, and read or set by
    // the program through EM_GETMODIFY and EM_SETMODIFY.
    bool modified = false;
    bool focus = false;
    // True while the left button is held after a press in the field: mouse moves then extend the
    // selection.
    bool tracking = false;
    int top = 0;     // the first line shown
    int scrollX = 0; // the pixels scrolled off to the left
    // Only borrowed from whoever sent WM_SETFONT, and not deleted here. Null means the context's
    // default font.
    HFONT font = nullptr;
    // One level of undo: the text and selection before the last change by the user.
    bool canUndo = false;
    bool typing = false; // the last change was typed: typing on adds to the same step
    // Undo swaps these three with the live ones, so after an undo they hold what a redo needs.
    std::string undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
};

// Made at first use, which makes it ready however early a window asks, and left allocated so that
// it outlives the destruction of statics at exit.
user::ControlStates<EditState>& States() {
    static auto* states = new user::ControlStates<EditState>;
    return *states;
}

// Read afresh at each use and not cached, so a style changed later (EM_SETREADONLY does this)
// counts from the next message on.
DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}

bool Multiline(HWND window) {
    return (StyleOf(window) & ES_MULTILINE) != 0;
}

int Length(const EditState& s) {
    return static_cast<int>(s.text.size());
}

// The anchor may lie after the caret: selecting leftwards from 7 to 3 leaves anchor 7 and caret 3,
// and the selection is still 3 to 7.
int SelStart(const EditState& s) {
    return std::min(s.anchor, s.caret);
}

int SelEnd(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// A line: its first character and the end of its text (before the break).
struct Line {
    int start;
    int end;
};

// The lines of a multi-line edit (CR LF, or a lone LF, ends one); a single-line edit's text
// is one line.
std::vector<Line> LinesOf(const std::string& text, bool multiline) {
    // "ab\r\ncd" gives {0, 2} and {4, 6}. A lone CR ends no line. There is always at least one
    // line, so callers may index the result of LineOf without a test for empty.
    std::vector<Line> lines;
    const int length = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; multiline && i < length; ++i) {
        if (text[static_cast<size_t>(i)] == '\n') {
            lines.push_back(Line{start, i});
            start = i + 1;
        } else if (text[static_cast<size_t>(i)] == '\r' && i + 1 < length &&
                   text[static_cast<size_t>(i) + 1] == '\n') {
            lines.push_back(Line{start, i});
            start = i + 2;
            // Steps over the LF, which would otherwise end a second, empty line.
            ++i;
        }
    }
    // The rest after the last break, even when empty: "ab\r\n" gives {0, 2} and {4, 4}, so the
    // caret can stand on the new line.
    lines.push_back(Line{start, length});
    return lines;
}

int LineOf(const std::vector<Line>& lines, int position) {
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].start <= position)
            return static_cast<int>(i);
    return 0;
}

// A position inside a line break is moved to the break's start.
int OnBoundary(const EditState& s, int position) {
    // Callers may pass positions out of range, such as caret - 1 at the start of the text; they
    // are clamped here.
    position = std::clamp(position, 0, Length(s));
    if (position > 0 && position < Length(s) && s.text[static_cast<size_t>(position)] == '\n' &&
        s.text[static_cast<size_t>(position) - 1] == '\r')
        return position - 1;
    return position;
}

// Works byte by byte, so the length stays the same. The casts to unsigned char are needed because
// toupper and tolower are undefined for negative values. When both styles are set, upper case
// wins.
std::string Cased(HWND window, std::string text) {
    const DWORD style = StyleOf(window);
    for (char& c : text) {
        if (style & ES_UPPERCASE)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (style & ES_LOWERCASE)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// What a single-line edit keeps of a text: up to its first line break.
std::string OneLine(HWND window, std::string text) {
    if (!Multiline(window)) {
        // Either character ends the text kept, so "ab\r\ncd" becomes "ab".
        size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos)
            text.resize(end);
    }
    return text;
}

// The text as shown: a password edit shows asterisks.
std::string Shown(HWND window, const EditState& s) {
    // One asterisk for each byte keeps the length, so positions and line bounds worked out on the
    // real text also fit the shown one.
    if ((StyleOf(window) & ES_PASSWORD) && !Multiline(window))
        return std::string(s.text.size(), '*');
    return s.text;
}

// A context with the edit's font, given back as it goes.
class EditDc {
public:
    // GetDC may give no context. The measuring helpers accept a null one and fall back to fixed
    // sizes or a width of 0.
    EditDc(HWND window, const EditState& s) : m_window(window), m_dc(GetDC(window)) {
        if (m_dc && s.font)
            m_old = SelectObject(m_dc, s.font);
    }
    // The old font goes back in before the context is released, so that the context does not keep
    // a font its owner may delete.
    ~EditDc() {
        if (m_old)
            SelectObject(m_dc, m_old);
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    // A copy would release the same context twice.
    EditDc(const EditDc&) = delete;
    EditDc& operator=(const EditDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// The width of the bytes from from up to to, without to itself. An empty or reversed range, or no
// context, measures 0.
int Width(HDC dc, const std::string& text, int from, int to) {
    SIZE size{0, 0};
    if (dc && to > from)
        GetTextExtentPoint32A(dc, text.data() + from, to - from, &size);
    return size.cx;
}

// Never 0 or less, as PositionAt divides by it.
int LineHeight(HDC dc) {
    TEXTMETRICA metrics{};
    if (!dc || !GetTextMetricsA(dc, &metrics) || metrics.tmHeight <= 0)
        return 16;
    return metrics.tmHeight;
}

int AverageWidth(HDC dc) {
    TEXTMETRICA metrics{};
    if (!dc || !GetTextMetricsA(dc, &metrics) || metrics.tmAveCharWidth <= 0)
        return 8;
    return metrics.tmAveCharWidth;
}

// The area text is drawn in: the client area less a margin of 1 pixel.
RECT TextArea(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    r.left += 1;
    // Keeps the right edge from passing the left one in a window narrower than the margins.
    r.right = std::max(r.left, r.right - 1);
    return r;
}

// Counts whole lines: an area 100 high with lines of 16 shows 6. At least 1, so that paging moves
// on even in a very low field.
int VisibleLines(HWND window, int lineHeight) {
    RECT area = TextArea(window);
    return std::max(1, (area.bottom - area.top) / std::max(lineHeight, 1));
}

// The top of the first line: a single line is centred in the area.
int FirstLineY(HWND window, int lineHeight) {
    RECT area = TextArea(window);
    if (Multiline(window))
        return area.top;
    // An area 20 high with a line of 16 starts the text 2 pixels down. A line taller than the area
    // starts at its top.
    return area.top + std::max(0, (area.bottom - area.top - lineHeight) / 2);
}

// Where a line's text starts, before scrolling: aligned as the style asks.
int LineX(HWND window, HDC dc, const std::string& shown, const Line& line) {
    RECT area = TextArea(window);
    const DWORD style = StyleOf(window);
    int x = area.left;
    if (style & (ES_CENTER | ES_RIGHT)) {
        const int w = Width(dc, shown, line.start, line.end);
        const int room = area.right - area.left;
        if (w < room)
            x += (style & ES_CENTER) ? (room - w) / 2 : room - w;
    }
    return x;
}

// The caret's place in client coordinates.
POINT CaretPoint(HWND window, HDC dc, const EditState& s) {
    // Widths are measured on the shown text, while the lines come from the real one. The point may
    // lie outside the client area: a caret line above the first line shown gives a negative
    // offset.
    const std::string shown = Shown(window, s);
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    const int line = LineOf(lines, s.caret);
    const int height = LineHeight(dc);
    const Line& l = lines[static_cast<size_t>(line)];
    return POINT{LineX(window, dc, shown, l) + Width(dc, shown, l.start, s.caret) - s.scrollX,
                 FirstLineY(window, height) + (line - s.top) * height};
}

// Scrolls so that the caret is in view.
void KeepCaretInView(HWND window, EditState& s) {
    EditDc dc(window, s);
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    const int line = LineOf(lines, s.caret);
    const int height = LineHeight(dc.get());
    const int shown = VisibleLines(window, height);
    const int before = s.top;
    const int beforeX = s.scrollX;
    // The text may have become shorter since top was set, so top is first brought back to an
    // existing line.
    s.top = std::clamp(s.top, 0, std::max(0, static_cast<int>(lines.size()) - 1));
    if (line < s.top)
        s.top = line;
    else if (line >= s.top + shown)
        s.top = line - shown + 1;
    const std::string text = Shown(window, s);
    const Line& l = lines[static_cast<size_t>(line)];
    // Measured from the start of the line, without the alignment offset of LineX.
    const int x = Width(dc.get(), text, l.start, s.caret);
    RECT area = TextArea(window);
    // One pixel less than the area, which leaves room for the caret at the right edge.
    const int room = std::max(1, static_cast<int>(area.right - area.left) - 1);
    // Jumps a quarter of the room past the caret, so that the next keys do not each scroll again.
    // With room 100, a caret at 150 and scrollX 0 give 75; a caret at 50 and scrollX 80 give 25.
    if (x < s.scrollX)
        s.scrollX = std::max(0, x - room / 4);
    else if (x > s.scrollX + room)
        s.scrollX = x - room + room / 4;
    if (before != s.top || beforeX != s.scrollX)
        InvalidateRect(window, nullptr, TRUE);
}

// Does nothing without the focus, as the system caret then belongs to another window. An edit
// without the focus is therefore not scrolled to its caret here.
void PlaceCaret(HWND window, EditState& s) {
    if (!s.focus)
        return;
    // Scrolling comes first, because CaretPoint works with top and scrollX.
    KeepCaretInView(window, s);
    EditDc dc(window, s);
    POINT p = CaretPoint(window, dc.get(), s);
    SetCaretPos(p.x, p.y);
}

// The last step of each change of the text, by the user or by WM_SETTEXT. It takes only the window
// and looks the state up itself, and a window without state just gets no caret.
void Changed(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    if (EditState* s = States().Find(window))
        PlaceCaret(window, *s);
    // EN_UPDATE goes out before EN_CHANGE, the order parents expect, and both after the text and
    // selection are final, so a handler that reads the edit sees the new text.
    user::NotifyParentCommand(window, EN_UPDATE);
    user::NotifyParentCommand(window, EN_CHANGE);
}

// Replaces the selection with text. By the user (typing, pasting, EM_REPLACESEL) the text
// is cut to what the limit leaves room for; a replacement that loses characters tells the
// parent EN_MAXTEXT. typed: a typed character, which joins the typing before it in one
// undo step.
void ReplaceSelection(HWND window, std::string text, bool typed = false) {
    // ES_READONLY is not tested here: the key, clipboard and WM_CLEAR paths test it before they
    // call, while EM_REPLACESEL changes a read-only edit too.
    EditState* s = States().Find(window);
    if (!s)
        return;
    // Done before the room is measured, so that characters after a line break, which a single line
    // drops anyway, do not count as cut by the limit.
    text = Cased(window, OneLine(window, text));
    const int start = SelStart(*s);
    const int end = SelEnd(*s);
    // The selected text makes room, as it goes away: with a limit of 10, 8 characters and 3 of
    // them selected, 5 fit. WM_SETTEXT may have set a text beyond the limit; the room is then 0,
    // not negative.
    const int room = std::max(0, s->limit - (Length(*s) - (end - start)));
    bool cut = static_cast<int>(text.size()) > room;
    if (cut) {
        text.resize(static_cast<size_t>(room));
        // A line break is never cut in two.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    // Nothing to put in and nothing to take out: the undo step stays as it is and no change is
    // reported, though a full field still says so.
    if (text.empty() && start == end) {
        if (cut)
            user::NotifyParentCommand(window, EN_MAXTEXT);
        return;
    }
    // The snapshot is taken except when a typed character follows another with nothing selected.
    // Typing "abc" thus keeps the text from before the "a", and one undo removes all three. A
    // selection typed over starts a new step.
    if (!(typed && s->typing && start == end)) {
        s->undoText = s->text;
        s->undoAnchor = s->anchor;
        s->undoCaret = s->caret;
    }
    s->canUndo = true;
    s->typing = typed;
    s->text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    // The caret ends after the new text, with nothing selected.
    s->caret = s->anchor = start + static_cast<int>(text.size());
    s->modified = true;
    if (cut)
        user::NotifyParentCommand(window, EN_MAXTEXT);
    Changed(window);
}

// canUndo stays set, because the swap leaves the undone text ready to be brought back by the next
// call.
void Undo(HWND window, EditState& s) {
    if (!s.canUndo)
        return;
    // Undoing again redoes.
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.anchor = std::clamp(s.anchor, 0, Length(s));
    s.caret = std::clamp(s.caret, 0, Length(s));
    // The next typed character must take a new snapshot. If it joined the old typing, undo would
    // return to the text just swapped out.
    s.typing = false;
    s.modified = true;
    Changed(window);
}

// With extend the anchor stays and the selection grows or shrinks to the new caret; without it the
// selection collapses there. Takes positions out of range, which OnBoundary clamps.
void MoveCaret(HWND window, EditState& s, int to, bool extend) {
    to = OnBoundary(s, to);
    s.caret = to;
    if (!extend)
        s.anchor = to;
    // Typing after a move starts a new undo step, even when the caret ends up where it was.
    s.typing = false;
    InvalidateRect(window, nullptr, TRUE);
    PlaceCaret(window, s);
}

// The character boundary nearest to a point (client coordinates); with under, the
// character the point lies on instead (its line's end when the point is past the text).
int PositionAt(HWND window, EditState& s, POINT p, bool under = false) {
    EditDc dc(window, s);
    const std::string shown = Shown(window, s);
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    const int height = LineHeight(dc.get());
    int line = s.top;
    // Division rounds towards zero, so a point just above the first line would count as on it; the
    // comparison takes one more off. With top 3 and lines of 16, a point 5 above gives 3 + 0 - 1 =
    // 2, which lets a drag above the field scroll it.
    if (Multiline(window))
        line += (p.y - FirstLineY(window, height)) / height - (p.y < FirstLineY(window, height));
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const Line& l = lines[static_cast<size_t>(line)];
    const int left = LineX(window, dc.get(), shown, l) - s.scrollX;
    int at = l.start;
    // Each width is measured from the start of the line, so it agrees with how Paint places the
    // text. With characters 8 wide and left at 1, x = 14 is on the right half of character 1: the
    // nearest boundary is 2, while under gives 1.
    while (at < l.end) {
        int before = Width(dc.get(), shown, l.start, at);
        int after = Width(dc.get(), shown, l.start, at + 1);
        if (left + (under ? after : (before + after) / 2) > p.x)
            break;
        ++at;
    }
    return at;
}

// What a double click takes together: a run of letters and digits, of blanks, or of other
// marks. Bytes above 0x7F are letters of the code page.
int WordClass(char c) {
    // isalnum needs the unsigned value: a plain char above 0x7F may be negative.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80)
        return 0;
    return u == ' ' || u == '\t' ? 1 : 2;
}

// Selects the run under a point, within its line; a password's line is taken whole, as its
// words cannot be seen.
void SelectWordAt(HWND window, EditState& s, POINT p) {
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    // Asks for the character under the point, since the nearest boundary of a press on the right
    // half of a word's last letter belongs to the next run.
    int at = PositionAt(window, s, p, true);
    const Line& l = lines[static_cast<size_t>(LineOf(lines, at))];
    int first = l.start;
    int last = l.end;
    // An empty line skips this and selects nothing, as first and last are both its start.
    if (!(StyleOf(window) & ES_PASSWORD) && l.end > l.start) {
        // A press past the end of the text takes the run of the line's last character.
        at = std::min(at, l.end - 1);
        const int kind = WordClass(s.text[static_cast<size_t>(at)]);
        // Both ends grow while the class stays the same, but not over the line's bounds. In "foo
        // bar" a press on the "a" at 5 gives first 4 and last 7.
        for (first = at;
             first > l.start && WordClass(s.text[static_cast<size_t>(first) - 1]) == kind;)
            --first;
        for (last = at + 1; last < l.end && WordClass(s.text[static_cast<size_t>(last)]) == kind;)
            ++last;
    }
    // The first move puts the anchor at the start of the run, the second takes the caret to its
    // end.
    MoveCaret(window, s, first, false);
    MoveCaret(window, s, last, true);
}

// Scrolls a multi-line edit by lines (and any edit sideways by pixels).
void ScrollBy(HWND window, EditState& s, int lines, int pixels) {
    const int count = static_cast<int>(LinesOf(s.text, Multiline(window)).size());
    // Any line can become the first one shown, even the last. A single line has nowhere to go, so
    // its top stays 0.
    const int top = Multiline(window) ? std::clamp(s.top + lines, 0, std::max(0, count - 1)) : 0;
    const int x = std::max(0, s.scrollX + pixels);
    if (top == s.top && x == s.scrollX)
        return;
    s.top = top;
    s.scrollX = x;
    InvalidateRect(window, nullptr, TRUE);
    // The caret moves along with the text. PlaceCaret is not used, as it would scroll straight
    // back to the caret; here the caret may leave the view.
    if (s.focus) {
        EditDc dc(window, s);
        POINT p = CaretPoint(window, dc.get(), s);
        SetCaretPos(p.x, p.y);
    }
}

void Paint(HWND window, EditState& s) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    user::DrawSunkenBorder(window);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    RECT area = TextArea(window);
    const DWORD style = StyleOf(window);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const std::string shown = Shown(window, s);
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    const int height = LineHeight(dc);
    SetBkMode(dc, TRANSPARENT);
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // Without the focus the selection is hidden, unless the style asks to keep it.
    const bool showSelection = (s.focus || (style & ES_NOHIDESEL)) && s.anchor != s.caret;
    int y = FirstLineY(window, height);
    // Starts at the first line shown and stops at the first one that begins below the area.
    for (size_t index = static_cast<size_t>(std::max(s.top, 0));
         index < lines.size() && y < area.bottom; ++index, y += height) {
        const Line& l = lines[index];
        const int x = LineX(window, dc, shown, l) - s.scrollX;
        // Clamped to the line: a line from 4 to 10 with 6 to 20 selected gives the runs 4-6, 6-10
        // and an empty one. Without a selection both bounds are the line's end, so the first run
        // is the whole line.
        const int from = showSelection ? std::clamp(SelStart(s), l.start, l.end) : l.end;
        const int to = showSelection ? std::clamp(SelEnd(s), l.start, l.end) : l.end;
        // Three runs: before the selection, the selection (highlighted), after it.
        const int runs[4] = {l.start, from, to, l.end};
        for (int i = 0; i < 3; ++i) {
            const int a = runs[i], b = runs[i + 1];
            if (b <= a)
                continue;
            const int left = x + Width(dc, shown, l.start, a);
            // This run starts beyond the right edge, and so would those after it.
            if (left >= area.right)
                break;
            if (i == 1) {
                // The opaque mode makes the text output fill the highlight behind the characters.
                // The other runs set it back to transparent, so that the erased background shows.
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, ink);
            }
            // Clipped to the text area, as scrolled text may start left of it or run past its
            // right edge.
            ExtTextOutA(dc, left, y, ETO_CLIPPED, &area, shown.data() + a, static_cast<UINT>(b - a),
                        nullptr);
        }
    }
    // The font must be out of the context before EndPaint gives it back.
    if (old)
        SelectObject(dc, old);
    EndPaint(window, &paint);
}

// ---- The clipboard

bool CopySelection(HWND window, const EditState& s) {
    // Answers false with nothing selected, for a password, and when no memory or clipboard can be
    // had; Cut then leaves the text alone.
    if (s.anchor == s.caret || (StyleOf(window) & ES_PASSWORD))
        return false;
    const std::string text = s.text.substr(static_cast<size_t>(SelStart(s)),
                                           static_cast<size_t>(SelEnd(s) - SelStart(s)));
    // The clipboard needs a movable block, and CF_TEXT a closing NUL, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block)
        return false;
    if (void* data = GlobalLock(block)) {
        std::memcpy(data, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    // Until the clipboard takes it, the block belongs to this function and must be freed here.
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block, and freeing it would break the
    // clipboard. It is freed only on failure.
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
    return true;
}

// The clipboard's text: CF_TEXT, else CF_UNICODETEXT in the ANSI code page.
std::string ClipboardText(HWND window) {
    // Stays empty when the clipboard cannot be opened or holds no text, so callers need no
    // separate error.
    std::string text;
    if (!OpenClipboard(window))
        return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const auto* data = static_cast<const char*>(GlobalLock(block))) {
            // The search for the NUL stops at the block's size, as another program may have put in
            // text without one.
            text.assign(data, strnlen(data, GlobalSize(block)));
            GlobalUnlock(block);
        }
    } else if (HANDLE wide = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const WCHAR*>(GlobalLock(wide))) {
            size_t units = 0;
            const size_t most = GlobalSize(wide) / sizeof(WCHAR);
            while (units < most && data[units])
                ++units;
            // Called first for the size and then to convert. The count leaves out the NUL, so n is
            // exactly the length of the string.
            const int n = WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(units), nullptr, 0,
                                              nullptr, nullptr);
            if (n > 0) {
                text.assign(static_cast<size_t>(n), '\0');
                WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(units), text.data(), n,
                                    nullptr, nullptr);
            }
            GlobalUnlock(wide);
        }
    }
    CloseClipboard();
    return text;
}

void Cut(HWND window, EditState& s) {
    // The style is tested first, so cutting in a read-only edit does not touch the clipboard
    // either.
    if ((StyleOf(window) & ES_READONLY) || !CopySelection(window, s))
        return;
    ReplaceSelection(window, "");
}

void Paste(HWND window) {
    if (StyleOf(window) & ES_READONLY)
        return;
    std::string text = ClipboardText(window);
    // One character that is no digit refuses the whole paste: "12a" puts in nothing, not "12".
    if ((StyleOf(window) & ES_NUMBER) && !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return;
    ReplaceSelection(window, text);
}

// ---- The field's own menu

// Asks the parents for a menu and, when none takes the request, shows the field's own with
// what its state allows (below the caret for the keys); the command chosen goes through
// the field's own message, so that it does what the message does (and a subclass sees it as
// it would).
void ContextMenu(HWND window, const EditState& s, LPARAM lParam) {
    const DWORD style = StyleOf(window);
    EDIT_MENU_STATE state;
    state.readOnly = (style & ES_READONLY) != 0;
    state.password = (style & ES_PASSWORD) != 0;
    state.canUndo = s.canUndo;
    state.selected = s.anchor != s.caret;
    // Also true for an empty text (0 >= 0), which greys Select All there too.
    state.allSelected = SelEnd(s) - SelStart(s) >= Length(s);
    state.clipboardText = !ClipboardText(window).empty();
    POINT caret{0, 0};
    {
        // The block gives the context back before the menu runs, as the menu may stay open for
        // long.
        EditDc dc(window, s);
        caret = CaretPoint(window, dc.get(), s);
        caret.y += LineHeight(dc.get());
    }
    const UINT command = TrackEditContextMenu(window, lParam, caret, state);
    // The window may be destroyed while the menu is up. From here on only the handle is used, as s
    // would be gone with it.
    if (command == 0 || !IsWindow(window))
        return;
    // The menu's command numbers are message numbers. Selecting all needs the range 0 to -1; the
    // other messages take no arguments.
    if (command == EM_SETSEL)
        SendMessageA(window, EM_SETSEL, 0, -1);
    else
        SendMessageA(window, command, 0, 0);
}

// ---- Keys

void KeyDown(HWND window, EditState& s, int key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool readOnly = (StyleOf(window) & ES_READONLY) != 0;
    // Worked out once for the key pressed. This holds because the keys that use it move the caret
    // and do not change the text.
    const std::vector<Line> lines = LinesOf(s.text, Multiline(window));
    const int line = LineOf(lines, s.caret);
    // Up and down keep the caret's place across the lines.
    auto toLine = [&](int target) {
        // Up on the first line and Down on the last aim at the line itself.
        target = std::clamp(target, 0, static_cast<int>(lines.size()) - 1);
        EditDc dc(window, s);
        POINT p = CaretPoint(window, dc.get(), s);
        // The middle of the target line, so that PositionAt surely picks that line: with target 5,
        // top 3 and lines of 16, y is 40 below the first line and 40 / 16 + 3 gives 5. Lines
        // outside the view work as well, and MoveCaret then scrolls to them.
        p.y = FirstLineY(window, LineHeight(dc.get())) + (target - s.top) * LineHeight(dc.get()) +
              LineHeight(dc.get()) / 2;
        const int saved = s.top;
        MoveCaret(window, s, PositionAt(window, s, p), shift);
        (void)saved;
    };
    int page = 1;
    {
        EditDc dc(window, s);
        page = VisibleLines(window, LineHeight(dc.get()));
    }
    switch (key) {
        case VK_LEFT:
            // Without Shift, Left only collapses a selection to its start. Otherwise it steps one
            // character back, or two over a CR LF.
            if (!shift && s.anchor != s.caret)
                MoveCaret(window, s, SelStart(s), false);
            else if (s.caret >= 2 &&
                     s.text.compare(static_cast<size_t>(s.caret) - 2, 2, "\r\n") == 0)
                MoveCaret(window, s, s.caret - 2, shift);
            else
                MoveCaret(window, s, s.caret - 1, shift);
            break;
        case VK_RIGHT:
            // Right does the same towards the end. compare throws for a start beyond the text, so
            // it relies on the caret being at most the length; at the very end it finds nothing
            // and the step is clamped.
            if (!shift && s.anchor != s.caret)
                MoveCaret(window, s, SelEnd(s), false);
            else if (s.text.compare(static_cast<size_t>(s.caret), 2, "\r\n") == 0)
                MoveCaret(window, s, s.caret + 2, shift);
            else
                MoveCaret(window, s, s.caret + 1, shift);
            break;
        case VK_UP:
            if (Multiline(window))
                toLine(line - 1);
            break;
        case VK_DOWN:
            if (Multiline(window))
                toLine(line + 1);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multiline(window)) {
                const int by = key == VK_PRIOR ? -page : page;
                ScrollBy(window, s, by, 0);
                toLine(line + by);
            }
            break;
        case VK_HOME:
            MoveCaret(window, s, control ? 0 : lines[static_cast<size_t>(line)].start, shift);
            break;
        case VK_END:
            MoveCaret(window, s, control ? Length(s) : lines[static_cast<size_t>(line)].end, shift);
            break;
        case VK_DELETE:
            // Tested before Shift, so Shift+Delete is refused in a read-only edit as well.
            if (readOnly)
                break;
            if (shift) {
                Cut(window, s);
                break;
            }
            if (s.anchor == s.caret) {
                if (s.caret >= Length(s))
                    break;
                // With nothing selected, the next character, or a whole CR LF, is selected first,
                // and the replacement below then removes it.
                s.anchor = s.text.compare(static_cast<size_t>(s.caret), 2, "\r\n") == 0
                               ? s.caret + 2
                               : s.caret + 1;
            }
            ReplaceSelection(window, "");
            break;
        case VK_INSERT:
            // Shift+Insert pastes and Ctrl+Insert copies. Paste tests for read-only itself, and
            // copying is allowed there.
            if (shift)
                Paste(window);
            else if (control)
                CopySelection(window, s);
            break;
        default:
            break;
    }
}

void Char(HWND window, EditState& s, unsigned char c) {
    const DWORD style = StyleOf(window);
    // Ctrl with a letter: select all, the clipboard and undo, also in a read-only edit
    // (select all, copy).
    switch (c) {
        case 0x01:
            // The anchor goes to the start, then the caret to the end, so the caret is left at the
            // end of the text.
            MoveCaret(window, s, 0, false);
            MoveCaret(window, s, Length(s), true);
            return;
        case 0x03:
            CopySelection(window, s);
            return;
        case 0x18:
            Cut(window, s);
            return;
        case 0x16:
            Paste(window);
            return;
        case 0x1A:
            if (!(style & ES_READONLY))
                Undo(window, s);
            return;
        default:
            break;
    }
    // The input below changes the text. Cut and Paste above make this test themselves.
    if (style & ES_READONLY)
        return;
    if (c == '\b') {
        if (s.anchor == s.caret) {
            if (s.caret == 0)
                return;
            // Backspace selects the character before the caret, or both halves of a CR LF, and
            // removes that, so no lone CR is left behind.
            s.anchor =
                s.caret >= 2 && s.text.compare(static_cast<size_t>(s.caret) - 2, 2, "\r\n") == 0
                    ? s.caret - 2
                    : s.caret - 1;
        }
        ReplaceSelection(window, "");
        return;
    }
    if (c == '\r' && (style & ES_MULTILINE)) {
        // Not marked as typed: a line break is an undo step of its own, and the typing after it
        // starts another.
        ReplaceSelection(window, "\r\n");
        return;
    }
    if (c == '\t' && (style & ES_MULTILINE)) {
        ReplaceSelection(window, "\t", true);
        return;
    }
    if (c < 0x20 || c == 0x7F)
        return; // Tab, Return, Escape and the other control characters type nothing
    if ((style & ES_NUMBER) && !std::isdigit(c))
        return;
    // One byte joins the typing before it. In a full field it is cut to nothing and the parent
    // gets EN_MAXTEXT.
    ReplaceSelection(window, std::string(1, static_cast<char>(c)), true);
}

// A multi-line edit takes every key but Tab, Escape, and Return without ES_WANTRETURN,
// which stay the dialog's.
LRESULT DialogCode(HWND window, LPARAM lParam) {
    // A single-line edit asks for characters and arrows only, so Tab, Return and Escape go on to
    // the dialog. DLGC_HASSETSEL lets the dialog select the text when the field gets the focus.
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!Multiline(window))
        return code;
    code |= DLGC_WANTALLKEYS;
    // lParam is the key message the dialog is asking about, or null when it asks in general. The
    // exceptions apply only to a given key press.
    if (const auto* msg = reinterpret_cast<const MSG*>(lParam); msg && msg->message == WM_KEYDOWN) {
        const auto key = static_cast<int>(msg->wParam);
        if (key == VK_TAB || key == VK_ESCAPE ||
            (key == VK_RETURN && !(StyleOf(window) & ES_WANTRETURN)))
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    }
    return code;
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Made at this early message, so the state exists for those that follow during creation.
        EditState& s = States().Make(window);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The first text is stored directly: the parent gets no change notices for it, and it
        // counts as unmodified.
        if (create && create->lpszName)
            s.text = Cased(window, create->lpszName);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Dropping the state ends every reference to it; a later message finds none and goes to
        // the default procedure.
        States().Drop(window);
        return 0;
    }
    EditState* s = States().Find(window);
    // Messages may arrive before WM_NCCREATE, when there is no state yet.
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            if (lParam)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETTEXT:
            // A text set by the program is not measured against the limit, which governs only what
            // ReplaceSelection puts in.
            s->text = Cased(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            s->anchor = s->caret = s->top = s->scrollX = 0;
            s->modified = false;
            // The undo step belongs to the replaced text. typing goes with it, so that the next
            // character takes a new snapshot.
            s->canUndo = s->typing = false;
            DefWindowProcA(window, message, wParam, lParam);
            Changed(window);
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            // A size of 0 must stop here, as wParam - 1 would wrap to a huge count.
            if (!buffer || wParam == 0)
                return 0;
            // wParam counts the NUL: a buffer of 5 takes 4 characters of "abcdef" and the NUL, and
            // 4 is answered.
            size_t n = std::min(s->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(buffer, s->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return Length(*s);
        case WM_GETDLGCODE:
            return DialogCode(window, lParam);
        case EM_GETSEL: {
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(*s));
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(*s));
            // The answer has 16 bits for each end, so larger positions are held at 0xFFFF; the two
            // pointers get the full values.
            return MAKELONG(static_cast<WORD>(std::min(SelStart(*s), 0xFFFF)),
                            static_cast<WORD>(std::min(SelEnd(*s), 0xFFFF)));
        }
        case EM_SETSEL: {
            int start = static_cast<int>(static_cast<INT_PTR>(wParam));
            int end = static_cast<int>(lParam);
            if (start == -1) {
                // A start of -1 removes the selection and leaves the caret where it is.
                s->anchor = s->caret;
            } else {
                // A negative end means the end of the text, so 0 and -1 select everything.
                if (end < 0 || end > Length(*s))
                    end = Length(*s);
                s->anchor = OnBoundary(*s, start);
                s->caret = OnBoundary(*s, end);
            }
            s->typing = false;
            InvalidateRect(window, nullptr, TRUE);
            PlaceCaret(window, *s);
            return 0;
        }
        case EM_REPLACESEL:
            ReplaceSelection(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            return 0;
        case EM_LIMITTEXT:
            s->limit = wParam == 0 || wParam > static_cast<WPARAM>(kNoLimit)
                           ? kNoLimit
                           : static_cast<int>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return s->limit;
        case EM_SETREADONLY: {
            DWORD style = StyleOf(window);
            // Only the style bit changes; the tests in this file read it from there. The field is
            // then redrawn, as its background depends on it.
            SetWindowLongPtrA(
                window, GWL_STYLE,
                static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        }
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(LinesOf(s->text, Multiline(window)).size());
        case EM_LINEINDEX: {
            const std::vector<Line> lines = LinesOf(s->text, Multiline(window));
            const auto line = static_cast<INT_PTR>(wParam);
            // -1 asks for the caret's line.
            if (line == -1)
                return lines[static_cast<size_t>(LineOf(lines, s->caret))].start;
            if (line < 0 || line >= static_cast<INT_PTR>(lines.size()))
                return -1;
            return lines[static_cast<size_t>(line)].start;
        }
        case EM_LINEFROMCHAR: {
            const std::vector<Line> lines = LinesOf(s->text, Multiline(window));
            const auto at = static_cast<INT_PTR>(wParam);
            // A negative position asks for the line the selection starts on; one past the end
            // counts as the end.
            return LineOf(lines, at < 0 ? SelStart(*s)
                                        : static_cast<int>(std::min<INT_PTR>(at, Length(*s))));
        }
        case EM_LINELENGTH: {
            const std::vector<Line> lines = LinesOf(s->text, Multiline(window));
            // A character position, not a line number: the length answered is that of the line
            // holding it.
            const auto at = static_cast<INT_PTR>(wParam);
            if (at < 0) {
                // The characters of the selection's lines that are not selected.
                const Line& first = lines[static_cast<size_t>(LineOf(lines, SelStart(*s)))];
                const Line& last = lines[static_cast<size_t>(LineOf(lines, SelEnd(*s)))];
                // In "abcd\r\nefgh" with 2 to 8 selected, 2 characters before and 2 after the
                // selection give 4. The line break is not counted.
                return (SelStart(*s) - first.start) + (last.end - std::min(SelEnd(*s), last.end));
            }
            if (at > Length(*s))
                return 0;
            const Line& l = lines[static_cast<size_t>(LineOf(lines, static_cast<int>(at)))];
            return l.end - l.start;
        }
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            const std::vector<Line> lines = LinesOf(s->text, Multiline(window));
            const auto line = static_cast<INT_PTR>(wParam);
            if (!buffer || line < 0 || line >= static_cast<INT_PTR>(lines.size()))
                return 0;
            // The buffer's first word says how many characters it holds. It must be read before
            // the text is copied over it, and memcpy does so at any alignment.
            WORD room = 0;
            std::memcpy(&room, buffer, sizeof room);
            const Line& l = lines[static_cast<size_t>(line)];
            const size_t n = std::min<size_t>(room, static_cast<size_t>(l.end - l.start));
            // No NUL is written; the caller goes by the count answered.
            std::memcpy(buffer, s->text.data() + l.start, n);
            return static_cast<LRESULT>(n);
        }
        case EM_LINESCROLL: {
            if (!Multiline(window))
                return FALSE;
            EditDc dc(window, *s);
            // wParam is in characters, which are turned into pixels by the font's average width;
            // lParam is in lines.
            const int average = AverageWidth(dc.get());
            ScrollBy(window, *s, static_cast<int>(lParam),
                     static_cast<int>(static_cast<INT_PTR>(wParam)) * average);
            return TRUE;
        }
        case EM_GETFIRSTVISIBLELINE:
            return Multiline(window) ? s->top : 0;
        case EM_SCROLLCARET:
            KeepCaretInView(window, *s);
            return TRUE;
        case EM_CANUNDO:
            return s->canUndo ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            if (!s->canUndo)
                return FALSE;
            Undo(window, *s);
            return TRUE;
        case EM_EMPTYUNDOBUFFER:
            // typing must be cleared too: otherwise the next typed character would join the old
            // step and make the emptied text something to undo to.
            s->canUndo = s->typing = false;
            s->undoText.clear();
            return 0;
        case WM_CUT:
            Cut(window, *s);
            return 0;
        case WM_COPY:
            CopySelection(window, *s);
            return 0;
        case WM_PASTE:
            Paste(window);
            return 0;
        case WM_CLEAR:
            if (!(StyleOf(window) & ES_READONLY) && s->anchor != s->caret)
                ReplaceSelection(window, "");
            return 0;
        case WM_CHAR:
            Char(window, *s, static_cast<unsigned char>(wParam & 0xFF));
            return 0;
        case WM_KEYDOWN:
            KeyDown(window, *s, static_cast<int>(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            if (!Multiline(window))
                return DefWindowProcA(window, message, wParam, lParam);
            // Turning the wheel away gives a positive delta, which scrolls up: 120 gives -3 lines.
            // Multiplying before dividing keeps part notches: 40 gives -1, where 40 / 120 would be
            // 0.
            ScrollBy(window, *s, -GET_WHEEL_DELTA_WPARAM(wParam) * kWheelLines / WHEEL_DELTA, 0);
            return 0;
        case WM_SETFOCUS: {
            // The order matters: PlaceCaret does nothing until focus is set, and the caret must
            // exist before it is placed. A new caret is hidden until ShowCaret.
            s->focus = true;
            EditDc dc(window, *s);
            CreateCaret(window, nullptr, 1, LineHeight(dc.get()));
            PlaceCaret(window, *s);
            ShowCaret(window);
            InvalidateRect(window, nullptr, TRUE);
            user::NotifyParentCommand(window, EN_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS:
            s->focus = false;
            s->typing = false;
            // The window gaining the focus may already have made its own caret, which must not be
            // destroyed.
            if (GetCaretState().owner == window)
                DestroyCaret();
            InvalidateRect(window, nullptr, TRUE);
            user::NotifyParentCommand(window, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            if (!user::TakeFocusForPress(window))
                return 0;
            // Taking the focus can run the parent's handlers, which may destroy this window, so
            // the state is looked up again before use.
            s = States().Find(window);
            if (!s)
                return 0;
            const bool shift = (wParam & MK_SHIFT) != 0;
            MoveCaret(window, *s,
                      PositionAt(window, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}),
                      shift);
            // The capture keeps moves and the release coming when the pointer leaves the field.
            // Tracking starts only here, so a drag after a double click does not change the
            // selected word.
            s->tracking = true;
            SetCapture(window);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if (!user::TakeFocusForPress(window))
                return 0;
            s = States().Find(window);
            if (s)
                SelectWordAt(window, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        // A right press gives the field the keys, as a left one does; its release asks for
        // the context menu.
        case WM_RBUTTONDOWN:
            user::TakeFocusForPress(window);
            return 0;
        // The parents are asked first; the field's own menu shows when none of them takes it.
        case WM_CONTEXTMENU:
            ContextMenu(window, *s, lParam);
            return 0;
        case WM_MOUSEMOVE:
            if (s->tracking)
                MoveCaret(window, *s,
                          PositionAt(window, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}),
                          true);
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                // Cleared first, as ReleaseCapture brings WM_CAPTURECHANGED to this same
                // procedure.
                s->tracking = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the release may never arrive here; the drag ends
            // now.
            s->tracking = false;
            return 0;
        case WM_ENABLE:
            // The text colour and the background both depend on whether the window is enabled.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            // A field that takes no typing (read-only or disabled) shows the dialog's face
            // colour, so that it does not look like one that does.
            if (wParam && ((StyleOf(window) & ES_READONLY) || !IsWindowEnabled(window))) {
                RECT client{};
                GetClientRect(window, &client);
                FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
                // Tells the caller that the background is done; the default would paint the class
                // colour over it.
                return 1;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            Paint(window, *s);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Registers the class while statics are initialised, before main runs; the comma expression only
// supplies a value. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
const bool g_registered =
    (user::RegisterControlClass(WC_EDITA, EditProc, COLOR_WINDOW, CS_DBLCLKS), true);

} // namespace

// Sends no command itself: it answers the message number chosen, or 0 when the window is gone, a
// parent took the request, no menu could be made or none was picked. caret is in client
// coordinates, while lParam holds screen ones.
UINT TrackEditContextMenu(HWND edit, LPARAM lParam, POINT caret, const EDIT_MENU_STATE& state) {
    if (!IsWindow(edit) || user::ParentsTookContextMenu(edit, lParam))
        return 0;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Both at -1 mean that the menu was asked for by the keyboard, so there is no pointer
    // position.
    if (at.x == -1 && at.y == -1) {
        // Below the caret's line, so that the menu leaves the line in view.
        RECT client{};
        GetClientRect(edit, &client);
        // Held inside the client area, as the caret may be scrolled out of view.
        at.x = std::clamp(caret.x, client.left, client.right);
        at.y = std::clamp(caret.y, client.top, client.bottom);
        ClientToScreen(edit, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    const auto add = [menu](UINT command, const char* text, bool enabled) {
        AppendMenuA(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), command, text);
    };
    const bool changes = !state.readOnly;
    // A password must not reach the clipboard, so Cut and Copy are grey there. Delete stays open,
    // since it copies nothing.
    const bool givesText = !state.password && state.selected;
    add(WM_UNDO, "&Undo", changes && state.canUndo);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, "Cu&t", changes && givesText);
    add(WM_COPY, "&Copy", givesText);
    add(WM_PASTE, "&Paste", changes && state.clipboardText);
    add(WM_CLEAR, "&Delete", changes && state.selected);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(EM_SETSEL, "Select &All", !state.allSelected);
    // No notice to the owner: a framework object's command handlers would grey the items.
    const auto command = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, edit, nullptr));
    // The menu belongs to no window, so it is not destroyed along with one and must be destroyed
    // here.
    DestroyMenu(menu);
    return command;
}
