// The Arabic shaper: one letter at a time, in display order, into the standard
// presentation forms, with the lam-alef ligatures and a few fixed renderings of Urdu
// words.

#include <climits>

#include "ArabicJoining.h"
#include "GlyphCodes.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"

namespace {

using namespace arabic_joining;

constexpr WCHAR kNotFound = 0xFFFF;

// A neighbour found past transparent characters: its position (-1 when none) and unit.
struct Neighbour {
    int position;
    WCHAR ch;
};

// The first non-transparent character at from or later, stopping at the zero. text[from
// - 1] is a character of the text, so text[from] may be read.
Neighbour FindRight(const WCHAR* text, int from) {
    int p = from;
    while (text[p] != 0 && IsTransparent(text[p]))
        ++p;
    return text[p] != 0 ? Neighbour{p, text[p]} : Neighbour{-1, kNotFound};
}

// The first non-transparent character at from or earlier.
Neighbour FindLeft(const WCHAR* text, int from) {
    int p = from;
    while (p >= 0 && IsTransparent(text[p]))
        --p;
    return p >= 0 ? Neighbour{p, text[p]} : Neighbour{-1, kNotFound};
}

bool IsJoinCausing(WCHAR ch) {
    return ch != kNotFound && Type(ch) <= kCausing;
}

bool IsLeftJoinCausing(WCHAR ch) {
    const int type = Type(ch);
    return ch != kNotFound && (type == kLeft || type == kDual || type == kCausing);
}

// Whether the letters named follow x directly (no mark between) and all lie before end.
// A rule that consumes them must not take a character past the end, nor step over a mark
// it would then lose.
bool Follows(const WCHAR* text, int index, int end, const WCHAR* letters) {
    int p = index + 1;
    for (; *letters; ++letters, ++p)
        if (p >= end || text[p] != *letters)
            return false;
    return true;
}

// The form the joining table gives the letter at index from its neighbours.
WCHAR JoinedForm(const WCHAR* text, int index) {
    const WCHAR x = text[index];
    const int type = Type(x);
    if (type != kRight && type != kDual)
        return Form(x, 0);
    const bool right = IsLeftJoinCausing(FindRight(text, index + 1).ch);
    const bool left = type == kDual && IsJoinCausing(FindLeft(text, index - 1).ch);
    // final +1, initial +2, medial +3
    const int offset = right ? (left ? 3 : 1) : (left ? 2 : 0);
    return Form(x, offset);
}

// The word and ligature rules, tried in order; 0 when none applies. Renderings that would
// drop a letter or show another one in its place (yeh before kaf, yeh seen yeh jeem, alef
// before yeh barree) are not made: those letters are shaped one by one.
int ApplyRules(GlyphBuffer& glyphs, const WCHAR* text, int index, int end) {
    const WCHAR x = text[index];
    switch (x) {
        case 0x06D5: { // heh goal
            const Neighbour p1 = FindLeft(text, index - 1);
            if (p1.ch == 0x0645 && FindLeft(text, index - 2).ch == 0x0632) {
                glyphs.Add(0xFBA8);
                return 1;
            }
            // The yeh to its right takes its medial form; heh goal keeps its own glyph.
            if (Follows(text, index, end, u"\u06CC")) {
                glyphs.Add(JoinedForm(text, index));
                glyphs.Add(0xFBFF);
                return 2;
            }
            if (p1.ch == 0x062A) {
                glyphs.Add(0xFBA8);
                return 1;
            }
            return 0;
        }
        case 0x0631: // reh
            if (Follows(text, index, end, u"\u06D5\u0645")) {
                glyphs.Add(0xFEAE);
                glyphs.Add(0xFBA8);
                glyphs.Add(0xFEE3);
                return 3;
            }
            return 0;
        case 0x0644: { // lam
            // The fixed rendering of lam, heh goal and peh, unless an alef to the lam's
            // left was dropped for the ligature: then the lam draws the ligature and the
            // other two are shaped on their own, so no letter is lost.
            const WCHAR left = FindLeft(text, index - 1).ch;
            const bool alefLeft =
                left == 0x0625 || left == 0x0627 || left == 0x0623 || left == 0x0622;
            if (!alefLeft && Follows(text, index, end, u"\u06D5\u067E")) {
                glyphs.Add(0x0644);
                glyphs.Add(0xFBA8);
                glyphs.Add(0xFB58);
                return 3;
            }
            // The alef to the lam's left was dropped; the lam takes the ligature, in its
            // final form when the letter to its right joins towards it.
            WCHAR ligature = 0;
            switch (left) {
                case 0x0625:
                    ligature = 0xFEF9;
                    break;
                case 0x0627:
                    ligature = 0xFEFB;
                    break;
                case 0x0623:
                    ligature = 0xFEF7;
                    break;
                case 0x0622:
                    ligature = 0xFEF5;
                    break;
                default:
                    return 0;
            }
            if (IsLeftJoinCausing(FindRight(text, index + 1).ch))
                ++ligature;
            glyphs.Add(ligature);
            return 1;
        }
        case 0x0627: // alef
        case 0x0623:
        case 0x0622:
        case 0x0625: {
            // The alef is drawn by the lam to its right, as one ligature; only when the lam
            // is converted in the same call, or the alef would be lost.
            const Neighbour n1 = FindRight(text, index + 1);
            if (n1.ch == 0x0644 && n1.position < end)
                return 1;
            return 0;
        }
        default:
            return 0;
    }
}

} // namespace

int ShapeArabicLetter(GlyphBuffer& glyphs, const WCHAR* text, int index, int end) {
    const WCHAR x = text[index];
    if (x == 0)
        return 1;
    if (const int advance = ApplyRules(glyphs, text, index, end))
        return advance;
    glyphs.Add(JoinedForm(text, index));
    return 1;
}

namespace {

void Shape(StringW& out, const WCHAR* text, int& index, int end) {
    GlyphBuffer glyphs;
    index += ShapeArabicLetter(glyphs, text, index, end < 0 ? INT_MAX : end);
    out += glyphs.Terminated();
}

} // namespace

void ShapeArabicText(StringW& out, const WCHAR* text, int& index) {
    Shape(out, text, index, -1);
}

void ShapeArabicText(StringW& out, const WCHAR* text, int& index, int end) {
    Shape(out, text, index, end);
}
