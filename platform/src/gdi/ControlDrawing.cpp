// Text in a rectangle and the drawn parts of controls, made of the context's own calls so
// that both back ends draw them alike and a recording context logs them.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"

namespace {

// Lays text out in a rectangle and paints the edges, faces and glyphs of controls in system
// colours. DrawTextA turns its string into finished lines, then either measures or places them.
// DrawFrameControl picks a helper by control type; faces and check boxes get their borders from
// DrawEdge, and the glyphs come down to filled rectangles, polygons and line segments. Nothing is
// kept between calls: a pen is made, selected, deselected and deleted within one helper.
// Coordinates stay logical here, and the context's mapping is applied inside the calls made.
int TextWidth(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The text as shown: "&x" becomes "x", "&&" one ampersand.
std::string WithoutPrefixes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The ampersand is skipped and the character after it copied unexamined, which is how a
        // second ampersand survives: "A&&B&" gives "A&B". A last one marks nothing and is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

// Tab stops stand eight characters apart, counted in the output so far, not in pixels. For "ab\tc"
// the output holds 2 characters, so 8 - 2 = 6 spaces follow and "c" lands at index 8.
std::string ExpandTabs(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out += c;
    }
    return out;
}

// Breaks one paragraph into lines no wider than width, between words; a word wider than
// the line stands on a line of its own.
void BreakWords(HDC dc, const std::string& paragraph, int width, std::vector<std::string>& lines) {
    // The words accepted so far. If seven characters fit, "one two three" grows to "one two",
    // finds the next candidate too wide, stores "one two" and starts again with "three".
    std::string line;
    size_t i = 0;
    bool any = false;
    while (i < paragraph.size()) {
        size_t wordEnd = paragraph.find(' ', i);
        if (wordEnd == std::string::npos)
            wordEnd = paragraph.size();
        std::string word = paragraph.substr(i, wordEnd - i);
        std::string candidate = line.empty() ? word : std::string(line).append(" ").append(word);
        // An empty line takes its first word whatever the width; without that test an overlong
        // word would put a blank line before itself.
        if (!line.empty() && TextWidth(dc, candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        any = true;
        i = wordEnd + 1;
    }
    // An empty paragraph skips the loop, leaving any false, and still adds a blank line so that it
    // takes up height.
    if (!any || !line.empty() || lines.empty())
        lines.push_back(line);
}

// Right and bottom are exclusive. An empty or inverted rectangle must stop here, because FillRect
// puts swapped corners back in order while mapping and would paint the inverted one.
void Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
    if (right <= left || bottom <= top)
        return;
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// A filled shape in one system colour, the context's pen and brush given back afterwards.
void FillShape(HDC dc, const POINT* points, int count, int colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(colour));
    Polygon(dc, points, count);
    // DeleteObject refuses an object that is still selected, so the old pen goes back first;
    // otherwise each call would leave a pen behind.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Moves the context's current position and does not put it back: it ends at the end point of the
// last segment.
void Lines(HDC dc, const std::vector<std::pair<POINT, POINT>>& segments, int colour, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, GetSysColor(colour));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (const auto& [from, to] : segments) {
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// A triangle pointing up, down, left or right, centred in the rectangle.
void Arrow(HDC dc, const RECT& r, UINT direction, int colour) {
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    // Half the base, while the tip and the base lie size / 2 from the centre. In a 12 by 12
    // rectangle size is 3, so an up arrow spans cx - 3 to cx + 3 and cy + 1 to cy - 1. The minimum
    // of 2 keeps the triangle from flattening to a line.
    int size = std::max(2, std::min(w, h) / 4);
    int cx = r.left + w / 2;
    int cy = r.top + h / 2;
    POINT p[3];
    switch (direction) {
        case DFCS_SCROLLUP:
            p[0] = {cx - size, cy + size / 2};
            p[1] = {cx + size, cy + size / 2};
            p[2] = {cx, cy - size / 2};
            break;
        case DFCS_SCROLLLEFT:
            p[0] = {cx + size / 2, cy - size};
            p[1] = {cx + size / 2, cy + size};
            p[2] = {cx - size / 2, cy};
            break;
        case DFCS_SCROLLRIGHT:
            p[0] = {cx - size / 2, cy - size};
            p[1] = {cx - size / 2, cy + size};
            p[2] = {cx + size / 2, cy};
            break;
        default: // down, and the combo box's button
            p[0] = {cx - size, cy - size / 2};
            p[1] = {cx + size, cy - size / 2};
            p[2] = {cx, cy + size / 2};
            break;
    }
    FillShape(dc, p, 3, colour);
}

bool ValidContext(HDC dc) {
    TEXTMETRICA metrics;
    return dc && GetTextMetricsA(dc, &metrics);
}

// A face raised, or sunken when pushed (flat: one shadow line); the rectangle inside.
RECT Face(HDC dc, RECT r, UINT state) {
    // r is a copy which BF_ADJUST makes DrawEdge shrink, so the caller's rectangle stays as it
    // was. Both edge styles below have two borders, 2 units off each side: a 16 by 16 face returns
    // 12 by 12 for its glyph. DFCS_FLAT wins over DFCS_MONO.
    UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    else if (state & DFCS_MONO)
        flags |= BF_MONO;
    DrawEdge(dc, &r, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED, flags);
    return r;
}

void CheckBox(HDC dc, const RECT& r, UINT state) {
    int size = std::min(r.right - r.left, r.bottom - r.top);
    RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, 0, 0};
    box.right = box.left + size;
    box.bottom = box.top + size;
    // BF_MIDDLE is left out because the inside gets its own colour; BF_ADJUST moves box to that
    // inside, on which the fill and the tick depend.
    UINT flags = BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0);
    DrawEdge(dc, &box, EDGE_SUNKEN, flags);
    bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
    Fill(dc, box.left, box.top, box.right, box.bottom, grey ? COLOR_BTNFACE : COLOR_WINDOW);
    if (!(state & DFCS_CHECKED))
        return;
    int colour = (state & DFCS_INACTIVE) || (state & 0xF) == DFCS_BUTTON3STATE ? COLOR_GRAYTEXT
                                                                               : COLOR_WINDOWTEXT;
    int w = box.right - box.left;
    int h = box.bottom - box.top;
    // Two strokes placed by fractions of the inside. A 13 by 13 box leaves 9 by 9, so they join
    // 1,4 to 3,6 to 8,2, measured from its top-left corner, with a pen 1 wide.
    POINT a{box.left + w / 5, box.top + h / 2};
    POINT b{box.left + w * 2 / 5, box.top + h * 3 / 4};
    POINT c{box.right - w / 5, box.top + h / 4};
    Lines(dc, {{a, b}, {b, c}}, colour, std::max(1, w / 6));
}

void RadioButton(HDC dc, const RECT& r, UINT state) {
    int size = std::min(r.right - r.left, r.bottom - r.top);
    int left = r.left;
    int top = r.top + (r.bottom - r.top - size) / 2;
    int q = std::max(1, size / 4);
    // A square moved in by inset with its corners cut by k, its points in order round the outline.
    // The shape at inset 1 is painted over the one at inset 0, so just a thin rim of the first
    // remains as the ring.
    auto octagon = [&](int inset, std::vector<POINT>& p) {
        int l = left + inset, t = top + inset, rr = left + size - inset, b = top + size - inset;
        int k = std::max(0, q - inset / 2);
        p = {{l + k, t},  {rr - k, t}, {rr, t + k}, {rr, b - k},
             {rr - k, b}, {l + k, b},  {l, b - k},  {l, t + k}};
    };
    std::vector<POINT> outer, inner;
    octagon(0, outer);
    octagon(1, inner);
    FillShape(dc, outer.data(), static_cast<int>(outer.size()), COLOR_BTNSHADOW);
    bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
    FillShape(dc, inner.data(), static_cast<int>(inner.size()),
              grey ? COLOR_BTNFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        // A round dot, laid down a row at a time (a polygon this small fills as a square),
        // centred in the ring.
        const int d = std::max(3, size - 2 * (q + 1));
        const int x0 = left + (size - d) / 2;
        const int y0 = top + (size - d) / 2;
        const double c = (d - 1) / 2.0;
        // For size 13, d is 5, c is 2 and the squared radius 5.0625. Row 0 skips column 0 (4 + 4)
        // and starts at column 1 (1 + 4); row 1 starts at column 0 (4 + 1). The rows come out 3,
        // 5, 5, 5 and 3 wide.
        const double radius = d / 2.0 - 0.25;
        const int colour = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
        for (int row = 0; row < d; ++row) {
            const double dy = row - c;
            int from = 0;
            while (from < d && (from - c) * (from - c) + dy * dy > radius * radius)
                ++from;
            Fill(dc, x0 + from, y0 + row, x0 + d - from, y0 + row + 1, colour);
        }
    }
}

void CaptionGlyph(HDC dc, const RECT& r, UINT kind, int colour) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int m = std::max(2, std::min(w, h) / 4);
    RECT g{r.left + m, r.top + m, r.right - m, r.bottom - m};
    switch (kind) {
        case DFCS_CAPTIONCLOSE:
            Lines(dc,
                  {{{g.left, g.top}, {g.right, g.bottom}}, {{g.right, g.top}, {g.left, g.bottom}}},
                  colour, 1);
            break;
        case DFCS_CAPTIONMIN:
            Fill(dc, g.left, g.bottom - 2, g.right, g.bottom, colour);
            break;
        case DFCS_CAPTIONMAX:
            Fill(dc, g.left, g.top, g.right, g.top + 2, colour);
            Lines(dc,
                  {{{g.left, g.top}, {g.left, g.bottom - 1}},
                   {{g.left, g.bottom - 1}, {g.right - 1, g.bottom - 1}},
                   {{g.right - 1, g.bottom - 1}, {g.right - 1, g.top}}},
                  colour, 1);
            break;
        case DFCS_CAPTIONRESTORE: {
            // Two overlapping windows, offset by a third of the glyph's width. With g 6 wide, s is
            // 2: the back one shows just its title bar, from column 2 to 6, and the front one
            // starts 2 rows down.
            int s = (g.right - g.left) / 3;
            Fill(dc, g.left + s, g.top, g.right, g.top + 2, colour);
            Fill(dc, g.left, g.top + s, g.right - s, g.top + s + 2, colour);
            Lines(dc,
                  {{{g.left, g.top + s}, {g.left, g.bottom - 1}},
                   {{g.left, g.bottom - 1}, {g.right - s, g.bottom - 1}},
                   {{g.right - s, g.bottom - 1}, {g.right - s, g.top + s}}},
                  colour, 1);
            break;
        }
        default: { // help: a question mark
            int cx = (g.left + g.right) / 2;
            Lines(dc,
                  {{{g.left, g.top + 1}, {cx, g.top}},
                   {{cx, g.top}, {g.right - 1, g.top + 2}},
                   {{g.right - 1, g.top + 2}, {cx, (g.top + g.bottom) / 2}},
                   {{cx, (g.top + g.bottom) / 2}, {cx, g.bottom - 3}}},
                  colour, 1);
            Fill(dc, cx - 1, g.bottom - 2, cx + 1, g.bottom, colour);
            break;
        }
    }
}

} // namespace

// Measuring and drawing use the same list of lines, so DT_CALCRECT finds the same breaks as a
// drawing call given the same width. Returns the height of the lines, or 0 on a bad argument.
// Empty text still counts as one line.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
    TEXTMETRICA metrics;
    if (!dc || !text || !rect || !GetTextMetricsA(dc, &metrics)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string all = count < 0 ? std::string(text)
                                : std::string(text, strnlen(text, static_cast<size_t>(count)));
    // Ampersands go before tabs are expanded, since tab stops are counted in characters and one
    // dropped later would shift the columns.
    if (!(format & DT_NOPREFIX))
        all = WithoutPrefixes(all);
    if (format & DT_EXPANDTABS)
        all = ExpandTabs(all);
    const int width = rect->right - rect->left;
    const int lineHeight = metrics.tmHeight;

    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(all);
    } else {
        size_t start = 0;
        for (;;) {
            // Both "\n" and "\r\n" end a paragraph: "a\r\nb" gives "a" and "b", the carriage
            // return being taken off below.
            size_t end = all.find('\n', start);
            std::string paragraph =
                all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!paragraph.empty() && paragraph.back() == '\r')
                paragraph.pop_back();
            if (format & DT_WORDBREAK)
                BreakWords(dc, paragraph, width, lines);
            else
                lines.push_back(paragraph);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // Characters go from the end until the rest fits together with the dots; if not even the dots
    // fit, they stand alone. This comes before measuring, so DT_CALCRECT reports the shortened
    // line.
    if ((format & DT_END_ELLIPSIS) && lines.size() == 1 && TextWidth(dc, lines[0]) > width) {
        std::string& line = lines[0];
        while (!line.empty() && TextWidth(dc, std::string(line).append("...")) > width)
            line.pop_back();
        line.append("...");
    }

    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, TextWidth(dc, line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    // Other text starts at the top. With a line height of 16, DT_VCENTER starts 2 down in a
    // rectangle 20 high; in one 10 high it starts 3 above the top, and the overhang is clipped
    // unless DT_NOCLIP is set.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const std::string& line : lines) {
        int x = rect->left;
        if (format & (DT_CENTER | DT_RIGHT)) {
            int w = TextWidth(dc, line);
            x = (format & DT_CENTER) ? rect->left + (width - w) / 2 : rect->right - w;
        }
        if (!line.empty())
            ExtTextOutA(dc, x, y, options, rect, line.data(), static_cast<UINT>(line.size()),
                        nullptr);
        y += lineHeight;
    }
    return height;
}

// Draws up to two nested one-unit borders and, with BF_MIDDLE, the area within. It works on a
// copy; the caller's rectangle changes only with BF_ADJUST, when it receives what is left inside.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect || !ValidContext(dc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = *rect;
    // Outer border first, then the inner one; each names its top-left and bottom-right
    // colours.
    struct Border {
        UINT raised, sunken;
        int raisedTL, raisedBR, sunkenTL, sunkenBR;
    };
    const Border borders[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW,
         COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW,
         COLOR_3DLIGHT},
    };
    for (const Border& b : borders) {
        // A border not asked for takes no room, so a lone inner border sits at the rectangle's own
        // rim.
        if (!(edge & (b.raised | b.sunken)))
            continue;
        bool raised = (edge & b.raised) != 0;
        int tl = raised ? b.raisedTL : b.sunkenTL;
        int br = raised ? b.raisedBR : b.sunkenBR;
        if (flags & BF_MONO)
            tl = br = COLOR_WINDOWFRAME;
        else if (flags & BF_FLAT)
            tl = br = COLOR_BTNSHADOW;
        if (flags & BF_LEFT)
            Fill(dc, r.left, r.top, r.left + 1, r.bottom, tl);
        if (flags & BF_TOP)
            Fill(dc, r.left, r.top, r.right, r.top + 1, tl);
        // Right and bottom come after left and top and overwrite the shared corners, so top-right
        // and bottom-left take the br colour.
        if (flags & BF_RIGHT)
            Fill(dc, r.right - 1, r.top, r.right, r.bottom, br);
        if (flags & BF_BOTTOM)
            Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
        // The strips above share one rectangle, so it shrinks only after they are drawn, and just
        // on the sides named in flags.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if (flags & BF_MIDDLE)
        Fill(dc, r.left, r.top, r.right, r.bottom,
             (flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
    // The range test relies on the DFC_ values being consecutive from DFC_CAPTION to DFC_BUTTON;
    // that leaves DFC_MENU as the one type to reach the switch's default.
    if (!rect || !ValidContext(dc) || type < DFC_CAPTION || type > DFC_BUTTON) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int glyph = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    switch (type) {
        case DFC_BUTTON:
            if (state & DFCS_BUTTONPUSH) {
                if (!(state & DFCS_TRANSPARENT))
                    Face(dc, *rect, state);
                // The 2 matches the two borders Face draws, and is taken off even when
                // DFCS_TRANSPARENT left the face out.
                if (state & DFCS_ADJUSTRECT) {
                    rect->left += 2;
                    rect->top += 2;
                    rect->right -= 2;
                    rect->bottom -= 2;
                }
            } else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
                RadioButton(dc, *rect, state);
            } else {
                CheckBox(dc, *rect, state);
            }
            return TRUE;
        case DFC_SCROLL: {
            UINT kind = state & 0xFF;
            if (kind == DFCS_SCROLLSIZEGRIP) {
                if (!(state & DFCS_TRANSPARENT))
                    Fill(dc, rect->left, rect->top, rect->right, rect->bottom, COLOR_BTNFACE);
                int s = std::min(rect->right - rect->left, rect->bottom - rect->top);
                std::vector<std::pair<POINT, POINT>> lines;
                // Diagonals from the bottom edge to the right edge, each further from the corner:
                // for s of 16 they start 4, 8 and 12 away. The step of at least 2 keeps the loop
                // moving when s / 4 is 0.
                for (int d = s / 4; d < s; d += std::max(2, s / 4))
                    lines.push_back(
                        {{rect->right - d, rect->bottom - 1}, {rect->right - 1, rect->bottom - d}});
                Lines(dc, lines, COLOR_BTNSHADOW, 1);
                return TRUE;
            }
            RECT inside = Face(dc, *rect, state);
            Arrow(dc, inside, kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : kind, glyph);
            return TRUE;
        }
        case DFC_CAPTION: {
            RECT inside = Face(dc, *rect, state);
            CaptionGlyph(dc, inside, state & 0xFF, glyph);
            return TRUE;
        }
        default: { // DFC_MENU: the glyph alone
            UINT kind = state & 0xFF;
            if (kind == DFCS_MENUARROW) {
                Arrow(dc, *rect, DFCS_SCROLLRIGHT, COLOR_MENUTEXT);
            } else if (kind == DFCS_MENUBULLET) {
                int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
                Fill(dc, cx - 2, cy - 2, cx + 2, cy + 2, COLOR_MENUTEXT);
            } else {
                int w = rect->right - rect->left, h = rect->bottom - rect->top;
                POINT a{rect->left + w / 4, rect->top + h / 2};
                POINT b{rect->left + w * 2 / 5, rect->top + h * 2 / 3};
                POINT c{rect->right - w / 4, rect->top + h / 3};
                Lines(dc, {{a, b}, {b, c}}, COLOR_MENUTEXT, 2);
            }
            return TRUE;
        }
    }
}
