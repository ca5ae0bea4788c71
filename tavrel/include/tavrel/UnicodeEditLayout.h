#pragma once

// The layout of the multi-line Unicode edit control, over plain values: a text, a width and
// a measuring callback give the display lines; display positions (the caret and the
// selection's ends) map to text positions and back; a point maps to a display position and
// a caret position to its x. The control keeps one layout and builds it again only when
// what it depends on changes, so these are the only place the rules live.
//
// Display positions: line i with n characters has the positions s to s + n, where s is the
// sum of (characters + 1) over the lines before it. With wrapping on every character of the
// text is in exactly one line (a line feed stands as a space) and the text position of p on
// line i is p - i. With wrapping off the lines are the pieces between line feeds (a final
// empty piece dropped), so a display position is its text position.

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "tavrel/Export.h"

// The width in pixels of count units of text.
using EditMeasure = std::function<int(const WCHAR* text, int count)>;

// The edited text, held with a gap at the last change: typing at one place moves only the
// units between the previous change and this one, never the whole text behind it.
class TAVREL_API CEditText {
public:
    size_t size() const { return m_units.size() - m_gapLength; }
    bool empty() const { return size() == 0; }
    WCHAR operator[](size_t i) const {
        return i < m_gapStart ? m_units[i] : m_units[i + m_gapLength];
    }
    void assign(const WCHAR* text, size_t count);
    // removed units at at give way to count units of inserted (at and removed in range).
    void replace(size_t at, size_t removed, const WCHAR* inserted, size_t count);
    // count units from from (in range).
    std::u16string substr(size_t from, size_t count) const;
    void copy(WCHAR* to, size_t from, size_t count) const;
    std::u16string str() const { return substr(0, size()); }
    bool operator==(const CEditText& other) const;

private:
    void MoveGap(size_t at);

    std::u16string m_units; // the text before the gap, the gap, the text behind it
    size_t m_gapStart = 0;
    size_t m_gapLength = 0;
};

class TAVREL_API CUnicodeEditLayout {
public:
    // The space kept free of text at the right of a wrapped line, and the border's share.
    enum { WrapMargin = 18, BorderMargin = 5 };

    // Lines of text at most width wide (measured with measure) when wrap is set; split at
    // line feeds otherwise (measure is not called).
    void Build(const WCHAR* text, int length, bool wrap, int width, const EditMeasure& measure);
    // The same layout after a change of the text: removed units at text position at gave
    // way to count units of inserted. Wrapped, the lines are built again from the first
    // one whose wrapping looked at the change, until a line starts where an old one did
    // behind the change; the old lines from there on stay. Equal to Build with the new text
    // (and width: a changed width builds it all again).
    void Renew(int at, int removed, const WCHAR* inserted, int count, int width,
               const EditMeasure& measure);
    bool operator==(const CUnicodeEditLayout& other) const;

    const CEditText& GetText() const { return m_text; }
    bool IsWrapped() const { return m_wrap; }
    int GetLineCount() const { return static_cast<int>(m_starts.size()); }
    // The line's characters as shown: a line feed in a wrapped line is a space.
    std::u16string GetLineText(int line) const;
    // The line's characters as drawn: without the line end that ends its paragraph.
    std::u16string GetShownText(int line) const;
    int GetLineLength(int line) const;
    // Where the line's characters start in the text.
    int GetLineTextStart(int line) const;

    // The display position of the line's start; for the line count, that of the empty line
    // below the last one.
    int GetLineStart(int line) const;
    // The first line whose end is not below p; the line count for a position past the last
    // line's end (and for every position of a text without lines).
    int GetLineOfPosition(int p) const;
    // The text position of display position p, limited to 0 to the text length.
    int GetTextPosition(int p) const;
    // The display position of text position t (limited to the text first): a position at
    // a line break is shown at the start of the following line (the text's end behind a
    // final line feed, wrapped, at the start of the empty line below the last).
    int GetDisplayPosition(int t) const;
    // The display position of the text's end (0 for an empty text).
    int GetEndOfText() const;
    // The last display position the caret may take: the end of the text, or, for a wrapped
    // text ending in a line feed, the start of the empty line below the last line (where
    // a line break leaves the caret).
    int GetLastPosition() const;

    // Whether text position t parts two units that are one character: the halves of a
    // surrogate pair, or a CR and the LF behind it.
    bool IsInsideCharacter(int t) const;
    // The text position of the character before t and of the one behind the character at t
    // (limited to the text): a surrogate pair and a CR LF are one character of two units.
    int GetPreviousCharacter(int t) const;
    int GetNextCharacter(int t) const;

    // The last place on the line the caret may take: behind its last character shown, before
    // the line end that ends its paragraph (its LF, or a CR LF), which is not shown; a lone
    // CR is a character like any other. Behind a line
    // feed is the next paragraph's start, shown at the next line's start; a line's end at a
    // wrap is the text position of the next line's start, shown at the end of the line.
    int GetLineEnd(int line) const;
    // The place the caret takes for display position p: p itself, but for a place behind
    // its line's end (within or behind a paragraph's line end), which goes on to the next
    // line's start (the empty line below the last with a wrapped text ending in a line
    // feed), or with back to the line's end.
    int GetCaretPlace(int p, bool back = false) const;
    // The base level of the paragraph that holds the line: 1 when its first letter (L or R
    // by the character table) is right-to-left, else 0. Every line of a paragraph keeps it.
    int GetParagraphLevel(int line) const;

private:
    // Where the last searches for a unit started and what they found: the next search from
    // between the two finds the same unit without reading again (a word running over many
    // lines is read once).
    struct Found {
        int feedFrom = -1;
        int feed = 0;
        int spaceFrom = -1;
        int space = 0;
    };
    // The first unit at or after from that is unit (the text's length when none).
    int NextUnit(WCHAR unit, int from, int& searchedFrom, int& found) const;
    // Wrapped: the length of the line starting at pos; reach becomes the end of the text
    // its wrapping looked at.
    int WrapLine(int pos, const EditMeasure& measure, int& reach, Found& found) const;
    // Wrapped lines from pos to the end of the text; with an old layout, from stopAt on
    // the old lines (their starts shifted by shift) follow once a line start meets one.
    bool WrapFrom(int pos, int stopAt, int shift, const EditMeasure& measure,
                  const CUnicodeEditLayout* old);
    void SplitAtLineFeeds();
    void RecountDisplayStarts();

    CEditText m_text;
    bool m_wrap = false;
    int m_width = 0;
    std::vector<int> m_starts;        // text start of each line
    std::vector<int> m_lengths;       // characters of each line
    std::vector<int> m_reaches;       // end of the text each line's wrapping looked at
    std::vector<int> m_displayStarts; // display start of each line, and one for the line count
};

// A line of display text made for drawing or placing the caret: in display order when
// bidirectional support is on, with the resolved class of each slot, and the display
// boundary of each logical position.
class TAVREL_API CEditDisplayLine {
public:
    // The end marker put behind a line so that its end has a place of its own.
    static constexpr WCHAR EndMarker = 0x200C;

    // line: logical text; marker appends the end marker; bidi reorders (no classes
    // otherwise) on the paragraph's base level (negative: found from the line's first
    // letter), and shows the characters that have a mirror mirrored in right-to-left runs.
    void Build(const std::u16string& line, bool marker, bool bidi, int baseLevel = -1);
    // The display boundary of logical position x (0 to the copy's length): the left side
    // of the character there, its right side at a right-to-left level.
    int Boundary(int x) const;
    // The display boundary of logical position x as the end of the character before it: its
    // right side, its left side at a right-to-left level (Boundary(x) when x is 0).
    int BoundaryBehind(int x) const;
    // Drops the end marker from the display text and its class entry; boundaries behind it
    // move down by one.
    int RemoveMarker(int boundary) const;
    void DropMarker();
    // With the end marker dropped: cuts the offset slots hidden at the line's leading side,
    // its left or, right-aligned (alignment 2), its right. Returns the count cut at the left,
    // by which boundaries move down.
    int CutHidden(int offset, int alignment);

    std::u16string m_text;       // display order
    std::vector<int> m_classes;  // one per slot (empty without bidirectional support)
    std::vector<int> m_indexMap; // display slot to logical index
    std::vector<int> m_levels;   // the resolved level of each slot (empty as the classes)
    bool m_marker = false;
    int m_markerSlot = -1;
};

// Where the control draws, in client coordinates. Its lines stand inside its frame, a
// border's pushed edge EditFrame(border) pixels wide at each side: display line i from
// EditLineTop(i, scroll, h) down, h high (scroll: the first line shown), drawn only where
// EditLineShown says it fits; a line's text from EditTextStart across. Drawing, the caret
// and points all place lines by these.
TAVREL_API int EditFrame(bool border);
// The first line shown stands 2 pixels below the client's top, with the border or without.
TAVREL_API int EditLineTop(int line, int scroll, int h);
// The display line drawn at y (h above 0; not limited to the text's lines). The margin above
// the first line shown is that line's, as nothing else is drawn there; above the client come
// the lines scrolled out of view.
TAVREL_API int EditLineAt(int y, int scroll, int h);
// Whether line is drawn: from the first line shown on, whole, above bottom (the foot of the
// frame's inside).
TAVREL_API bool EditLineShown(int line, int scroll, int h, int bottom);
// The x where the text of a line width wide starts between left and right (the frame's
// inside): 4 pixels in from the side it is aligned to (0 left, 2 right; any other value is
// left), or centred (1).
TAVREL_API int EditTextStart(int alignment, int left, int right, int width);

// Where the caret stands across its line. copy: the display text of the caret's line (with
// the end marker when atEnd); v: the caret's display boundary; offset: the characters
// hidden at the leading side, updated; left and right: the frame's inside. glyphWidth
// measures display text. Returns x in client coordinates: the boundary's place as drawn.
struct EditCaretPlacement {
    int x = 0;
    int offset = 0;
};
TAVREL_API EditCaretPlacement PlaceEditCaret(const std::u16string& copy, bool atEnd, int v,
                                             int offset, int alignment, int left, int right,
                                             const EditMeasure& glyphWidth);

// The display position under a point (client coordinates), on the line as it is drawn (in
// display order when bidi is on) between left and right (the frame's inside). h is the line
// height, scroll the first line shown, offset the display slots hidden at the leading side;
// glyphWidth measures display text.
// With bidi on the position is beside the character under the point, on the side the point
// is nearer to; with it off, before it. A point beyond the line's ends takes the end it is
// beyond. behind (may be null) is set when the position is behind that character.
TAVREL_API int EditPositionFromPoint(const CUnicodeEditLayout& layout, int x, int y, int h,
                                     int scroll, int offset, int alignment, int left, int right,
                                     bool bidi, const EditMeasure& glyphWidth,
                                     bool* behind = nullptr);
