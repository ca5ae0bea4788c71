// Font metrics and text output. The recording back end uses fixed metrics; the raster
// back end lays text out with the face's own metrics: without ETO_IGNORELANGUAGE it
// reorders on a left-to-right base (FriBidi) and shapes each run (HarfBuzz, without
// kerning or optional ligatures), with it each code point goes through the character
// map and is placed by its advance.

#include <cairo-ft.h>
#include <cairo.h>
#include <fribidi.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "GdiObjects.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_IDS_H

#include "platform/CodePage.h"
#include "platform/LastError.h"

namespace gdi {
namespace {

int FontHeight(const FontObject& font) {
    return font.logFont.lfHeight != 0 ? font.logFont.lfHeight : 16;
}

constexpr int kLargestRasterHeight = 4096;

// The font's height without its sign; the most negative height counts as the largest.
int HeightMagnitude(const FontObject& font) {
    int height = FontHeight(font);
    return height == INT_MIN ? INT_MAX : std::abs(height);
}

// The recording back end's advance of one code point.
int FixedAdvance(int height, char32_t c) {
    int type = u_charType(static_cast<UChar32>(c));
    if (type == U_NON_SPACING_MARK || type == U_FORMAT_CHAR)
        return 0;
    return std::max(height / 2, 1);
}

// The face's size in device pixels and its metrics there.
struct Scaled {
    FaceRecord* record = nullptr;
    const FontObject* font = nullptr; // null for a face not chosen by a font
    double ppem = 0;
    FontMetrics metrics; // device units
};

// A face's metrics in its design units, as the font tables give them.
struct Design {
    double upem = 1000;
    double ascender = 800;
    double descender = 200;
    double average = 500;
};

// Read once a face: the tables are looked up by name on every request.
const Design& DesignOf(const FaceRecord& record) {
    static auto* designs = new std::unordered_map<const FaceRecord*, Design>; // under the lock
    if (auto it = designs->find(&record); it != designs->end())
        return it->second;
    FT_Face face = record.face;
    Design d;
    d.upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    d.ascender = face->ascender;
    d.descender = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        d.ascender = os2->usWinAscent;
        d.descender = os2->usWinDescent;
    }
    if (d.ascender + d.descender <= 0) {
        d.ascender = d.upem * 0.8;
        d.descender = d.upem * 0.2;
    }
    d.average =
        os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : d.upem / 2;
    return designs->emplace(&record, d).first->second;
}

Scaled ScaleFont(const DcState& state, FontObject& font) {
    Scaled scaled;
    scaled.font = &font;
    scaled.record = font.record ? font.record : DefaultFace();
    if (!scaled.record)
        return scaled;
    FT_Face face = scaled.record->face;
    const int logical = FontHeight(font);
    // A font taller than any screen or page is drawn at the largest size: a glyph's mask
    // grows with the square of its size, and the pens below count in 26.6 fixed point.
    int height = std::min(ScaleHeight(state, HeightMagnitude(font)), kLargestRasterHeight);
    // A line's pieces are measured and drawn in one font, one after another: the last
    // scaling is kept. It depends on nothing but the face and the two heights.
    struct Last {
        const FaceRecord* record = nullptr;
        int logical = 0;
        int height = 0;
        double ppem = 0;
        FontMetrics metrics;
    };
    static Last last; // under the lock, as every caller
    if (last.record == scaled.record && last.logical == logical && last.height == height) {
        scaled.ppem = last.ppem;
        scaled.metrics = last.metrics;
        return scaled;
    }
    const Design& design = DesignOf(*scaled.record);
    const double upem = design.upem;
    const double ascender = design.ascender;
    const double descender = design.descender;
    FontMetrics& m = scaled.metrics;
    if (logical > 0) {
        scaled.ppem = height * upem / (ascender + descender);
        m.ascent = static_cast<int>(std::lround(ascender * scaled.ppem / upem));
        m.height = height;
        m.descent = height - m.ascent;
        m.internalLeading = std::max(0, height - static_cast<int>(std::lround(scaled.ppem)));
    } else {
        scaled.ppem = height;
        m.ascent = static_cast<int>(std::lround(ascender * scaled.ppem / upem));
        m.descent = static_cast<int>(std::lround(descender * scaled.ppem / upem));
        m.height = m.ascent + m.descent;
        m.internalLeading = std::max(0, m.height - height);
    }
    const double average = design.average;
    m.averageWidth = std::max(1, static_cast<int>(std::lround(average * scaled.ppem / upem)));
    m.maxWidth =
        std::max(m.averageWidth,
                 static_cast<int>(std::lround(face->max_advance_width * scaled.ppem / upem)));
    last = Last{scaled.record, logical, height, scaled.ppem, m};
    return scaled;
}

// 32 bytes: the layouts kept are many, and a line not drawn before writes a new one.
struct Glyph {
    unsigned index;
    std::uint32_t cluster; // the text position of the character it came from
    double x;              // device pixels from the text's start
    FaceRecord* face;
    float y;               // offset from the baseline, down: exact within cairo's range
    hb_position_t advance; // in 26.6 units, whole pixels
};

struct Layout {
    std::vector<Glyph> glyphs;
    double width = 0;
    // Drawn word by word with a background (ExtTextOutWordsW): where a new output must
    // begin, as glyph indices after the first, worked out from the words' ink the first
    // time. Words whose ink stays in their boxes go out together.
    mutable bool cutsKnown = false;
    mutable std::uint64_t cutsFor = 0; // the pieces' starts they were worked out for, hashed
    mutable std::vector<std::uint32_t> cuts;
    // Stretches, in pixels from the text's start, that a word's ink reaches into past its
    // box where the next boxes' fill would cover it: filled again after the glyphs.
    struct Refill {
        size_t after; // the glyph index its piece ends at
        double from;
        double to;
    };
    mutable std::vector<Refill> refills;
};

hb_font_t* SizedFont(const Scaled& scaled) {
    hb_font_t* font = scaled.record->hb;
    int scale = static_cast<int>(std::lround(scaled.ppem * 64));
    int x = 0;
    int y = 0;
    hb_font_get_scale(font, &x, &y);
    if (x != scale || y != scale)
        hb_font_set_scale(font, scale, scale);
    return font;
}

unsigned NominalGlyph(const Scaled& scaled, hb_font_t* font, char32_t c) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(font, c, &glyph))
        return glyph;
    if (scaled.record->symbol && c <= 0xFF && hb_font_get_nominal_glyph(font, 0xF000 + c, &glyph))
        return glyph;
    return 0;
}

// Advances are whole pixels, as a rasterizer's hinted widths are: the width of a text is
// then the sum of the widths of its pieces, and a line drawn piece by piece at the
// measured positions lands where the whole line would.
hb_position_t WholePixels(hb_position_t advance) {
    return (advance + 32) & ~63;
}

// The face that draws c: the font's own, or, for a character it lacks, the linked face
// (the platform's font linking), at the same size. Control and format characters stay
// with the font; a mark stays with the linked face of its base when that face holds it.
FaceRecord* FaceOf(const Scaled& scaled, hb_font_t* own, char32_t c, FaceRecord* previous) {
    const int type = u_charType(static_cast<UChar32>(c));
    const bool mark =
        type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
    if (mark && previous && previous != scaled.record && FT_Get_Char_Index(previous->face, c))
        return previous;
    if (NominalGlyph(scaled, own, c) != 0 || !scaled.font || type == U_CONTROL_CHAR ||
        type == U_FORMAT_CHAR)
        return scaled.record;
    FaceRecord* linked = LinkedFace(scaled.font->logFont, c);
    return linked ? linked : scaled.record;
}

// The scaled form of another face at the same size.
Scaled Linked(const Scaled& scaled, FaceRecord* face) {
    Scaled other = scaled;
    other.record = face;
    return other;
}

// Whether a character is drawn over the one before it, taking no room of its own.
bool Combining(char32_t c) {
    const int type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// A mark drawn from another face than its base (the linked face that holds the mark but
// not the base) gets no place on the base from either face: it would stand where the base
// ends, over the characters after it. It sits on its base instead, its ink centred on the
// base's box, its advance kept (a text cut between the two measures the same), as a mark
// above or below may reach past its base. An enclosing mark (a keycap) must hold its base:
// the box is widened evenly on both sides where the mark's ink is wider, so that the text
// measures what is drawn. Each such mark,
// in reading order, adds what its ink needs beyond the box as widened by the marks before
// it, as its advance: a text that ends at a mark measures what it measures as the start of
// a longer one. Glyphs from first on are
// those of one run, in visual order, from the pen position startPen (26.6 units), and text
// positions [start, end) are the run's. Returns the width added; with advances, adds each
// mark's part to its character's entry there.
long long SeatMarks(const Scaled& scaled, const std::u32string& text, size_t start, size_t end,
                    std::vector<Glyph>& glyphs, size_t first, long long startPen,
                    std::vector<long long>* advances) {
    // A run drawn from one face has nothing to seat.
    if (std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>(first), glyphs.end(),
                    [&](const Glyph& g) { return g.face == glyphs[first].face; }))
        return 0;
    constexpr size_t kNone = SIZE_MAX;
    const size_t count = glyphs.size() - first;
    const size_t positions = end - start;
    struct Seat {
        size_t glyph;      // from first
        size_t base;       // text position, from start
        long long inkLeft; // whole pixels from the origin
        long long inkPixels;
        bool encloses; // an enclosing mark, which its base's box must hold
    };
    // Under the lock, as every caller. Of each text position of the run: the position of its
    // base, its glyphs' span (visual, from first), and as a base, the box its marks widen.
    static auto* bases = new std::vector<size_t>;
    static auto* from = new std::vector<size_t>;
    static auto* to = new std::vector<size_t>;
    static auto* boxLeft = new std::vector<long long>;
    static auto* boxRight = new std::vector<long long>;
    static auto* pens = new std::vector<long long>; // before each glyph, and after the last
    static auto* centred = new std::vector<std::uint8_t>;
    static auto* seats = new std::vector<Seat>;
    bases->resize(positions);
    from->assign(positions, kNone);
    to->assign(positions, 0);
    seats->clear();
    pens->resize(count + 1);
    (*pens)[0] = startPen;
    for (size_t k = 0; k < count; ++k) {
        const Glyph& g = glyphs[first + k];
        (*pens)[k + 1] = (*pens)[k] + g.advance;
        if (g.cluster >= start && g.cluster < end) {
            const size_t at = g.cluster - start;
            (*from)[at] = std::min((*from)[at], k);
            (*to)[at] = std::max((*to)[at], k + 1);
        }
    }
    // A mark's base is the last character before it that is drawn: a joiner or another
    // character shown as nothing, or one whose glyphs its cluster's first character holds
    // (a ligature, a syllable), leaves its marks to the one before it.
    for (size_t i = 0; i < positions; ++i) {
        const char32_t c = text[start + i];
        const bool base =
            !Combining(c) && (*from)[i] != kNone &&
            !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        (*bases)[i] = base ? i : i > 0 ? (*bases)[i - 1] : kNone;
    }
    for (size_t k = 0; k < count; ++k) {
        const Glyph& g = glyphs[first + k];
        if (g.cluster < start || g.cluster >= end || !Combining(text[g.cluster]))
            continue;
        const size_t at = g.cluster - start;
        const size_t base = (*bases)[at];
        if (base == kNone || glyphs[first + (*from)[base]].face == g.face)
            continue;
        hb_glyph_extents_t ink{};
        if (!hb_font_get_glyph_extents(SizedFont(Linked(scaled, g.face)), g.index, &ink) ||
            ink.width <= 0)
            continue;
        // The whole pixels its ink touches with its origin on a whole pixel.
        const auto left = static_cast<long long>(std::floor(ink.x_bearing / 64.0));
        const auto right = static_cast<long long>(std::ceil((ink.x_bearing + ink.width) / 64.0));
        seats->push_back(
            Seat{k, base, left, right - left,
                 u_charType(static_cast<UChar32>(text[g.cluster])) == U_ENCLOSING_MARK});
    }
    SizedFont(scaled);
    if (seats->empty())
        return 0;
    // The widths, in reading order; each base's box as its own glyphs span it so far.
    std::stable_sort(seats->begin(), seats->end(), [&](const Seat& a, const Seat& b) {
        return glyphs[first + a.glyph].cluster < glyphs[first + b.glyph].cluster;
    });
    boxLeft->assign(positions, 0);
    boxRight->assign(positions, 0);
    for (const Seat& seat : *seats)
        (*boxRight)[seat.base] = (*pens)[(*to)[seat.base]] - (*pens)[(*from)[seat.base]];
    long long added = 0;
    for (const Seat& seat : *seats) {
        if (!seat.encloses)
            continue; // its advance, the same as where it has no base in the text
        Glyph& g = glyphs[first + seat.glyph];
        long long& box = (*boxRight)[seat.base]; // its width, for now
        const auto advance = static_cast<hb_position_t>(std::max(seat.inkPixels * 64 - box, 0LL));
        box += advance;
        if (advances)
            (*advances)[g.cluster] += advance - g.advance;
        added += advance - g.advance;
        g.advance = advance;
    }
    // Every glyph moves with the widths added before it.
    long long pen = startPen;
    for (size_t k = 0; k < count; ++k) {
        Glyph& g = glyphs[first + k];
        g.x += (pen - (*pens)[k]) / 64.0;
        (*pens)[k] = pen;
        pen += g.advance;
    }
    (*pens)[count] = pen;
    // Each box spans its base's glyphs and its marks'; the base goes in its middle.
    centred->assign(positions, 0);
    for (const Seat& seat : *seats) {
        (*boxLeft)[seat.base] = (*pens)[(*from)[seat.base]];
        (*boxRight)[seat.base] = (*pens)[(*to)[seat.base]];
    }
    for (const Seat& seat : *seats) {
        if (!seat.encloses)
            continue;
        (*boxLeft)[seat.base] = std::min((*boxLeft)[seat.base], (*pens)[seat.glyph]);
        (*boxRight)[seat.base] = std::max((*boxRight)[seat.base], (*pens)[seat.glyph + 1]);
    }
    for (const Seat& seat : *seats) {
        const size_t baseFrom = (*from)[seat.base];
        const size_t baseTo = (*to)[seat.base];
        const long long left = (*boxLeft)[seat.base];
        const long long wide = (*boxRight)[seat.base] - left;
        const long long own = (*pens)[baseTo] - (*pens)[baseFrom];
        if (!(*centred)[seat.base]) {
            (*centred)[seat.base] = 1;
            const long long shift = left + (wide - own) / 128 * 64 - (*pens)[baseFrom];
            for (size_t k = baseFrom; k < baseTo; ++k)
                glyphs[first + k].x += shift / 64.0;
        }
        glyphs[first + seat.glyph].x =
            static_cast<double>(left / 64 + (wide / 64 - seat.inkPixels) / 2 - seat.inkLeft);
    }
    return added;
}

// SeatMarks over a layout of one run. Out of line: where the compiler works it into the
// loop that lays a text out, that loop runs slower for every text, marks or not.
[[gnu::noinline]] void SeatAllMarks(const Scaled& scaled, const std::u32string& text,
                                    Layout* layout) {
    layout->width += SeatMarks(scaled, text, 0, text.size(), layout->glyphs, 0, 0, nullptr) / 64.0;
}

Layout ByAdvance(const Scaled& scaled, const std::u32string& text) {
    Layout layout;
    hb_font_t* font = SizedFont(scaled);
    long long pen = 0; // past the int range for a long enough text
    layout.glyphs.reserve(text.size());
    FaceRecord* previous = nullptr;
    bool several = false; // faces, so marks that may need seating
    for (char32_t c : text) {
        FaceRecord* face = FaceOf(scaled, font, c, previous);
        several = several || face != scaled.record;
        previous = face;
        const Scaled other = Linked(scaled, face);
        hb_font_t* drawn = face == scaled.record ? font : SizedFont(other);
        unsigned glyph = NominalGlyph(other, drawn, c);
        const hb_position_t advance = WholePixels(hb_font_get_glyph_h_advance(drawn, glyph));
        layout.glyphs.push_back(Glyph{glyph, static_cast<std::uint32_t>(layout.glyphs.size()),
                                      pen / 64.0, face, 0, advance});
        pen += advance;
        if (drawn != font)
            SizedFont(scaled); // the font's own face keeps its size
    }
    layout.width = pen / 64.0;
    if (several)
        SeatAllMarks(scaled, text, &layout);
    return layout;
}

const hb_feature_t* Features(unsigned& count) {
    static const hb_feature_t features[] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('h', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    count = sizeof features / sizeof features[0];
    return features;
}

struct Run {
    size_t start;
    size_t length;
    int level;
};

// The embedding level of each character of a line; valid until the next call.
const std::vector<FriBidiLevel>& Levels(const std::u32string& text) {
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    // Under the lock, as every caller: reused, so that laying out allocates little.
    static auto* types = new std::vector<FriBidiCharType>;
    static auto* brackets = new std::vector<FriBidiBracketType>;
    static auto* levels = new std::vector<FriBidiLevel>;
    // A text is often asked for twice in a row (looked for among the shapings kept, then
    // shaped).
    static auto* last = new std::u32string;
    if (*last == text && levels->size() == text.size())
        return *levels;
    last->assign(text);
    types->resize(text.size());
    brackets->resize(text.size());
    levels->assign(text.size(), 0);
    // Below the right-to-left scripts nothing has a right-to-left class or is a bidirectional
    // control: such text is all on the base level. Right-to-left letters alone are all one
    // level above it.
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    const bool leftToRight =
        std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x0590; });
    bool rightToLeft = false;
    if (!leftToRight) {
        fribidi_get_bidi_types(chars, length, types->data());
        // So are right-to-left words with white space between them: a neutral between two
        // right-to-left letters takes their direction.
        auto letter = [](FriBidiCharType type) {
            return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
        };
        rightToLeft = letter(types->front()) && letter(types->back()) &&
                      std::all_of(types->begin(), types->end(), [&](FriBidiCharType type) {
                          return letter(type) || type == FRIBIDI_TYPE_WS;
                      });
        if (rightToLeft)
            levels->assign(text.size(), 1);
    }
    if (!leftToRight && !rightToLeft) {
        fribidi_get_bracket_types(chars, length, types->data(), brackets->data());
        FriBidiParType base = FRIBIDI_PAR_LTR;
        if (!fribidi_get_par_embedding_levels_ex(types->data(), brackets->data(), length, &base,
                                                 levels->data()))
            std::fill(levels->begin(), levels->end(), 0);
    }
    return *levels;
}

// Runs of one embedding level and script, in visual order; valid until the next call. With
// levelsOf, also the levels found.
const std::vector<Run>& VisualRuns(const std::u32string& text,
                                   std::vector<FriBidiLevel>* levelsOf = nullptr) {
    static auto* kept = new std::vector<Run>; // under the lock, as every caller
    std::vector<Run>& runs = *kept;
    runs.clear();
    const std::vector<FriBidiLevel>* levels = &Levels(text);
    if (levelsOf)
        levelsOf->assign(levels->begin(), levels->end());
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t script = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        hb_script_t own = hb_unicode_script(unicode, text[i]);
        bool weak = own == HB_SCRIPT_COMMON || own == HB_SCRIPT_INHERITED;
        const int level = (*levels)[i];
        if (!runs.empty() && runs.back().level == level &&
            (weak || script == HB_SCRIPT_COMMON || own == script)) {
            ++runs.back().length;
            if (!weak)
                script = own;
            continue;
        }
        runs.push_back(Run{i, 1, level});
        script = weak ? HB_SCRIPT_COMMON : own;
    }
    // Reverse every sequence of runs at each level from the highest down to the lowest
    // odd one.
    int highest = 0;
    int lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runs[end].level >= level)
                ++end;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    return runs;
}

// Pre- and post-context HarfBuzz is given around a piece: as much of the text as it reads
// around one (a few code points), and some more.
constexpr size_t kShapingContext = 16;

// A mark, or a character shown as nothing: HarfBuzz seeks a mark's base back across every
// one of them, so a run of n of them costs it n * n steps. Past this many in a row, where no
// base is any nearer and the marks take no room whichever they attach to, the rest of the
// run is shaped apart (see Shaped).
constexpr size_t kLongestReach = 64;

bool ReachedAcross(char32_t c) {
    const int type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Whether letters join, and form ligatures, across the character as if it were not there:
// such a character, that far from any base, can be shaped apart from the letters around it.
bool JoinedAcross(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT;
}

// Whether HarfBuzz shapes a character the same whatever text follows the piece it is in:
// below the scripts whose letters join (or form syllables).
bool ShapedWithoutContext(char32_t c) {
    return c < 0x0600;
}

// The text laid out as its runs and faces give it. With breaks, also where the text may be
// cut with its first part measuring what it measures here (where the part's levels are the
// text's): at each position, the advances of the characters before it in 26.6 units, or -1.
// The text is shaped in pieces of one face and run, each reading a little of the text around
// it as context. A position is such a cut where a piece starts, or where a glyph cluster
// starts that HarfBuzz marks safe to break at, not among marks shaped apart; and where no
// piece ending shortly before it (whose context the cut changes) holds a character shaped by
// its context.
//
// With from, only the runs from there on are laid out (the width is theirs); a run across
// it gives a width of -1.
Layout Shaped(const Scaled& scaled, const std::u32string& text,
              std::vector<long long>* breaks = nullptr, std::vector<FriBidiLevel>* levels = nullptr,
              std::vector<std::uint8_t>* withContext = nullptr, size_t from = 0) {
    Layout layout;
    // While shaping: the advances of each cluster, and whether a cut may go before it (1
    // yes, 2 no, 0 not known).
    static auto* advances = new std::vector<long long>; // under the lock, as every call
    static auto* cuts = new std::vector<std::uint8_t>;
    // The last end, at or before each position, of a piece holding a character shaped by
    // its context (0 for none).
    static auto* contextEnds = new std::vector<size_t>;
    if (breaks) {
        breaks->assign(text.size(), -1);
        advances->assign(text.size(), 0);
        cuts->assign(text.size(), 0);
        contextEnds->assign(text.size() + 1, 0);
    }
    if (withContext)
        withContext->assign(text.size(), 0);
    if (text.empty())
        return layout;
    layout.glyphs.reserve(text.size());
    hb_font_t* font = SizedFont(scaled);
    static hb_buffer_t* buffer = hb_buffer_create(); // under the lock, as every call
    unsigned featureCount = 0;
    const hb_feature_t* features = Features(featureCount);
    long long pen = 0; // past the int range for a long enough text
    const auto* units = reinterpret_cast<const uint32_t*>(text.data());
    // A run of marks and characters shown as nothing goes into a piece's shaping up to
    // kLongestReach in a row; those past that which letters join across are left out of it
    // and shaped apart, in stretches of at most that many, without a dotted circle for the
    // base they lack, and drawn after the glyphs of the characters before them. The letters
    // around such a run then join and form ligatures as they would across the whole run. One
    // that letters do not join across (a non-joiner, a spacing mark) starts a new piece
    // there instead, which reads the text around it as context.
    struct Part {
        size_t start;
        size_t length; // what it left out included
        FaceRecord* face;
        bool farFromBase;    // begins that far from any base: no dotted circle stands in for one
        size_t firstLeftOut; // its stretches left out, in leftOut
        size_t leftOutCount;
    };
    struct Stretch {
        size_t start;
        size_t length;
    };
    struct ShapedGlyph {
        hb_glyph_info_t info;
        hb_glyph_position_t position;
    };
    static auto* keptParts = new std::vector<Part>; // under the lock, as every call
    static auto* keptLeftOut = new std::vector<Stretch>;
    static auto* keptGlyphs = new std::vector<ShapedGlyph>;
    std::vector<Part>& parts = *keptParts;
    std::vector<Stretch>& leftOut = *keptLeftOut;
    std::vector<ShapedGlyph>& pieceGlyphs = *keptGlyphs;
    for (const Run& run : VisualRuns(text, levels)) {
        if (run.start < from) {
            if (run.start + run.length > from) {
                layout.width = -1;
                return layout;
            }
            continue;
        }
        const size_t runFirst = layout.glyphs.size();
        const long long runPen = pen;
        // Each run shaped in pieces of one face, in the run's direction.
        parts.clear();
        leftOut.clear();
        FaceRecord* previous = nullptr;
        size_t reached = 0; // marks and characters shown as nothing in a row, in the part
        for (size_t i = run.start; i < run.start + run.length; ++i) {
            FaceRecord* face = FaceOf(scaled, font, text[i], previous);
            previous = face;
            const bool across = ReachedAcross(text[i]);
            const bool far = across && reached >= kLongestReach;
            reached = across ? reached + 1 : 0;
            if (!parts.empty() && parts.back().face == face && far && JoinedAcross(text[i])) {
                Part& part = parts.back();
                if (part.leftOutCount > 0 && leftOut.back().start + leftOut.back().length == i) {
                    ++leftOut.back().length;
                } else {
                    leftOut.push_back(Stretch{i, 1});
                    ++part.leftOutCount;
                }
                ++part.length;
            } else if (!parts.empty() && parts.back().face == face && !far) {
                ++parts.back().length;
            } else {
                parts.push_back(Part{i, 1, face, far, leftOut.size(), 0});
                reached = across ? 1 : 0;
            }
        }
        if (run.level % 2)
            std::reverse(parts.begin(), parts.end());
        const hb_direction_t direction = run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
        // A glyph into the layout, in visual order.
        auto place = [&](const hb_glyph_info_t& info, const hb_glyph_position_t& position,
                         const Part& part, bool apart) {
            if (breaks && info.cluster < text.size()) {
                const size_t cluster = info.cluster;
                (*advances)[cluster] += WholePixels(position.x_advance);
                // A cut among characters shaped apart would change what the letters
                // around them join to.
                if (apart) {
                    (*cuts)[cluster] = 2;
                } else if (cluster > part.start) {
                    const bool safe =
                        !(hb_glyph_info_get_glyph_flags(&info) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
                    std::uint8_t& cut = (*cuts)[cluster];
                    cut = cut == 2 || !safe ? 2 : 1;
                }
            }
            const hb_position_t advance = WholePixels(position.x_advance);
            layout.glyphs.push_back(Glyph{info.codepoint, info.cluster,
                                          (pen + position.x_offset) / 64.0, part.face,
                                          static_cast<float>(-position.y_offset / 64.0), advance});
            pen += advance;
        };
        for (const Part& part : parts) {
            if (breaks) {
                // A piece starts a cut; one read with context marks where it ends.
                (*cuts)[part.start] = part.start > 0 ? 1 : 2;
                const auto begin = text.begin() + static_cast<std::ptrdiff_t>(part.start);
                const auto end = begin + static_cast<std::ptrdiff_t>(part.length);
                if (!std::all_of(begin, end, ShapedWithoutContext)) {
                    (*contextEnds)[part.start + part.length] = part.start + part.length;
                    if (withContext)
                        std::fill(withContext->begin() + (begin - text.begin()),
                                  withContext->begin() + (end - text.begin()), 1);
                }
            }
            hb_font_t* drawn = part.face == scaled.record ? SizedFont(scaled)
                                                          : SizedFont(Linked(scaled, part.face));
            hb_buffer_clear_contents(buffer);
            hb_buffer_set_flags(buffer, part.farFromBase
                                            ? HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE
                                            : HB_BUFFER_FLAG_DEFAULT);
            // The characters between the stretches left out; the first call takes the text
            // before the piece as context, the last the text after it.
            size_t at = part.start;
            const Stretch* stretches = leftOut.data() + part.firstLeftOut;
            for (size_t k = 0; k < part.leftOutCount; ++k) {
                hb_buffer_add_utf32(buffer, units, static_cast<int>(text.size()),
                                    static_cast<unsigned>(at),
                                    static_cast<int>(stretches[k].start - at));
                at = stretches[k].start + stretches[k].length;
            }
            hb_buffer_add_utf32(buffer, units, static_cast<int>(text.size()),
                                static_cast<unsigned>(at),
                                static_cast<int>(part.start + part.length - at));
            hb_buffer_set_direction(buffer, direction);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(drawn, buffer, features, featureCount);
            unsigned count = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
            if (part.leftOutCount == 0) {
                for (unsigned i = 0; i < count; ++i)
                    place(info[i], position[i], part, false);
                continue;
            }
            pieceGlyphs.clear();
            for (unsigned i = 0; i < count; ++i)
                pieceGlyphs.push_back(ShapedGlyph{info[i], position[i]});
            // A stretch left out, in the piece's direction, in visual order. Marks alone
            // are of no script: HarfBuzz shapes them as such, as it does a piece of them.
            auto placeStretch = [&](const Stretch& stretch) {
                const size_t pieces = (stretch.length + kLongestReach - 1) / kLongestReach;
                for (size_t n = 0; n < pieces; ++n) {
                    const size_t k = direction == HB_DIRECTION_RTL ? pieces - 1 - n : n;
                    const size_t start = stretch.start + k * kLongestReach;
                    const size_t length =
                        std::min(kLongestReach, stretch.start + stretch.length - start);
                    hb_buffer_clear_contents(buffer);
                    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE);
                    hb_buffer_add_utf32(buffer, units, static_cast<int>(text.size()),
                                        static_cast<unsigned>(start), static_cast<int>(length));
                    hb_buffer_set_direction(buffer, direction);
                    hb_buffer_guess_segment_properties(buffer);
                    hb_shape(drawn, buffer, features, featureCount);
                    unsigned shapedCount = 0;
                    hb_glyph_info_t* shapedInfo = hb_buffer_get_glyph_infos(buffer, &shapedCount);
                    hb_glyph_position_t* shapedPosition =
                        hb_buffer_get_glyph_positions(buffer, &shapedCount);
                    for (unsigned i = 0; i < shapedCount; ++i)
                        place(shapedInfo[i], shapedPosition[i], part, true);
                }
            };
            // Each stretch goes after the glyphs of the characters before it, its cluster
            // (a ligature across it included) whole.
            size_t next = 0; // stretches placed, from the visual left
            for (const ShapedGlyph& glyph : pieceGlyphs) {
                for (; next < part.leftOutCount; ++next) {
                    const Stretch& stretch = direction == HB_DIRECTION_RTL
                                                 ? stretches[part.leftOutCount - 1 - next]
                                                 : stretches[next];
                    if (direction == HB_DIRECTION_RTL ? stretch.start < glyph.info.cluster
                                                      : stretch.start > glyph.info.cluster)
                        break;
                    placeStretch(stretch);
                }
                place(glyph.info, glyph.position, part, false);
            }
            for (; next < part.leftOutCount; ++next)
                placeStretch(direction == HB_DIRECTION_RTL ? stretches[part.leftOutCount - 1 - next]
                                                           : stretches[next]);
        }
        pen += SeatMarks(scaled, text, run.start, run.start + run.length, layout.glyphs, runFirst,
                         runPen, breaks ? advances : nullptr);
    }
    SizedFont(scaled);
    layout.width = pen / 64.0;
    if (breaks) {
        long long before = 0;
        size_t contextEnd = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            contextEnd = std::max(contextEnd, (*contextEnds)[i]);
            if ((*cuts)[i] == 1 && (contextEnd == 0 || contextEnd + kShapingContext <= i))
                (*breaks)[i] = before;
            before += (*advances)[i];
        }
    }
    return layout;
}

// Whether a glyph leaves no ink at any size: an outline without a point, in a face with
// neither bitmaps nor colour glyphs that could be drawn in its place. Read once a glyph.
bool Inkless(FaceRecord& record, unsigned glyph) {
    FT_Face face = record.face;
    if (face->num_glyphs <= 0 || glyph >= static_cast<unsigned>(face->num_glyphs) ||
        FT_HAS_FIXED_SIZES(face) || FT_HAS_COLOR(face))
        return false;
    if (record.ink.empty())
        record.ink.assign(static_cast<size_t>(face->num_glyphs), 0);
    std::uint8_t& known = record.ink[glyph];
    if (known == 0) {
        const bool none = FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0 &&
                          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
                          face->glyph->outline.n_points == 0;
        known = none ? 2 : 1;
    }
    return known == 2;
}

// Laid-out texts by face, size, font and way of laying out: a line is measured and drawn
// piece by piece, and drawn again on every repaint, so the same pieces come back again and
// again. The font's name, weight and slant choose the linked faces, and the font
// configuration's generation tells when those may have changed.
struct LayoutKey {
    const FaceRecord* record = nullptr;
    int scale = 0; // pixels per em in 26.6, which is all the layout depends on of the size
    bool byAdvance = false;
    LONG weight = 0;
    bool italic = false;
    unsigned generation = 0;
    std::string name;
    std::u32string text;
    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    size_t operator()(const LayoutKey& key) const {
        size_t h = std::hash<std::u32string_view>()(key.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(key.record));
        mix(static_cast<size_t>(key.scale));
        mix(static_cast<size_t>(key.weight) * 4 + (key.italic ? 2 : 0) + (key.byAdvance ? 1 : 0));
        mix(key.generation);
        mix(std::hash<std::string_view>()(key.name));
        return h;
    }
};

// The layout of text, from the cache when it was laid out before; valid until the next
// call. Under the lock, as every caller.
const Layout& LaidOut(const Scaled& scaled, const std::u32string& text, bool byAdvance,
                      bool widthOnly = false) {
    // Long texts are rare and would fill the cache: they are laid out each time. One
    // repaint of a long script draws several thousand distinct pieces; a cache smaller than
    // that would be emptied before any of them came back.
    constexpr size_t kLongestCached = 1024;
    constexpr size_t kMostCached = 16384;
    // The entries stay where they are as more are added; an index twice their number, by
    // hash with open addressing, finds them. A text not laid out before costs one probe of
    // the index, mostly, rather than a walk through entries all over memory.
    struct Entry {
        LayoutKey key;
        Layout layout;
    };
    struct Slot {
        std::uint32_t tag = 0;   // the hash's upper half
        std::uint32_t entry = 0; // its index + 1; 0 for an empty slot
    };
    constexpr size_t kSlots = 2 * kMostCached;
    static auto* entries = new std::deque<Entry>;
    static auto* slots = new std::vector<Slot>(kSlots);
    static auto* key = new LayoutKey; // reused, so that a look-up allocates nothing
    static auto* uncached = new Layout;
    // The last few texts shaped left to right, with where they may be cut: a text measured
    // again and again as it grows or shrinks at its end (a line being wrapped) is then
    // measured from one shaping of its longest form where a cut allows.
    struct Shaping {
        LayoutKey key;
        std::vector<long long> breaks;
        std::vector<FriBidiLevel> levels;
        std::vector<std::uint8_t> withContext; // the character's piece reads its context
    };
    constexpr size_t kShapings = 32;
    constexpr size_t kLongestShaping = 4096;
    static auto* shapings = new std::vector<Shaping>(kShapings);
    static size_t newestShaping = 0;
    static auto* widthOnlyLayout = new Layout;
    auto fillKey = [&](LayoutKey& k) {
        k.record = scaled.record;
        k.scale = static_cast<int>(std::lround(scaled.ppem * 64));
        k.byAdvance = byAdvance;
        k.weight = scaled.font ? scaled.font->logFont.lfWeight : 0;
        k.italic = scaled.font && scaled.font->logFont.lfItalic;
        k.generation = FontCatalogueGeneration();
        if (scaled.font)
            k.name.assign(scaled.font->logFont.lfFaceName,
                          strnlen(scaled.font->logFont.lfFaceName, LF_FACESIZE));
        else
            k.name.clear();
    };
    const bool kept = !byAdvance && text.size() <= kLongestShaping;
    static auto* sameFont = new LayoutKey; // the font's part of a key, for the shapings
    auto ofFont = [&](const Shaping& shaping) {
        const LayoutKey& k = shaping.key;
        return k.record == sameFont->record && k.scale == sameFont->scale &&
               k.weight == sameFont->weight && k.italic == sameFont->italic &&
               k.generation == sameFont->generation && k.name == sameFont->name;
    };
    auto layOut = [&]() {
        if (byAdvance)
            return ByAdvance(scaled, text);
        // Only a text measured is kept: one drawn is drawn again whole, from the cache, and
        // a line not drawn before would pay for finding where it may be cut for nothing.
        if (!kept || !widthOnly || text.size() < 2)
            return Shaped(scaled, text);
        // A text that begins one kept is not kept (the longer answers more); one that a kept
        // one begins takes its place.
        fillKey(*sameFont);
        size_t slot = (newestShaping + 1) % kShapings;
        for (size_t n = 0; n < kShapings; ++n) {
            const Shaping& shaping = (*shapings)[n];
            if (!ofFont(shaping))
                continue;
            const std::u32string& other = shaping.key.text;
            if (other.size() >= text.size() && other.compare(0, text.size(), text) == 0)
                return Shaped(scaled, text);
            if (other.size() < text.size() && text.compare(0, other.size(), other) == 0)
                slot = n;
        }
        if (slot == (newestShaping + 1) % kShapings)
            newestShaping = slot;
        Shaping& shaping = (*shapings)[slot];
        Layout layout =
            Shaped(scaled, text, &shaping.breaks, &shaping.levels, &shaping.withContext);
        shaping.key = *sameFont;
        shaping.key.text.assign(text);
        return layout;
    };
    // The width of a text that begins a text shaped lately, cut where it may be.
    // The text's levels are those the longer one gave the same characters: its runs are the
    // longer one's up to there.
    auto fromShaping = [&]() -> const Layout* {
        if (!widthOnly || !kept || text.empty())
            return nullptr;
        fillKey(*sameFont);
        const std::vector<FriBidiLevel>* levels = nullptr;
        for (const Shaping& shaping : *shapings) {
            const std::u32string& longer = shaping.key.text;
            if (longer.size() <= text.size() || !ofFont(shaping) ||
                longer.compare(0, text.size(), text) != 0)
                continue;
            if (!levels)
                levels = &Levels(text);
            const auto differ =
                std::mismatch(levels->begin(), levels->end(), shaping.levels.begin()).first;
            if (differ == levels->end()) {
                if (shaping.breaks[text.size()] < 0)
                    continue;
                widthOnlyLayout->width = shaping.breaks[text.size()] / 64.0;
                return widthOnlyLayout;
            }
            // The text's last characters lie on other levels than in the longer text (white
            // space after the last letter, say): where the levels first part and the text's
            // runs part there too, the longer text gives what lies before and the text's own
            // runs from there are laid out.
            const auto at = static_cast<size_t>(differ - levels->begin());
            if (at == 0 || shaping.breaks[at] < 0 || (*levels)[at - 1] == (*levels)[at] ||
                (shaping.withContext[at - 1] && at + kShapingContext > text.size()))
                continue;
            const Layout rest = Shaped(scaled, text, nullptr, nullptr, nullptr, at);
            if (rest.width < 0)
                continue;
            widthOnlyLayout->width = (shaping.breaks[at] + std::llround(rest.width * 64)) / 64.0;
            return widthOnlyLayout;
        }
        return nullptr;
    };
    if (text.size() > kLongestCached) {
        if (const Layout* cut = fromShaping())
            return *cut;
        *uncached = layOut();
        return *uncached;
    }
    fillKey(*key);
    key->text.assign(text);
    // A piece is measured and then drawn soon after, often with a space or two measured
    // in between: the last few found are kept at hand.
    constexpr size_t kRecent = 4;
    static const Entry* recent[kRecent] = {};
    static size_t newest = 0;
    for (size_t k = 0; k < kRecent; ++k) {
        const Entry* r = recent[(newest + kRecent - k) % kRecent];
        if (r && r->key.text.size() == key->text.size() && r->key == *key)
            return r->layout;
    }
    const size_t hash = LayoutKeyHash()(*key);
    const auto tag = static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    size_t at = hash % kSlots;
    auto probe = [&]() {
        for (; (*slots)[at].entry != 0; at = (at + 1) % kSlots) {
            const Slot& slot = (*slots)[at];
            if (slot.tag == tag && (*entries)[slot.entry - 1].key == *key)
                return &(*entries)[slot.entry - 1];
        }
        return static_cast<Entry*>(nullptr);
    };
    Entry* found = probe();
    if (!found) {
        if (const Layout* cut = fromShaping())
            return *cut;
        // A text drawn for the first time is kept only once it comes back: most lines of a
        // long story, an edit being typed into or a list being filled are drawn once, and
        // keeping each of their pieces (copying it in, and throwing it out again when the
        // cache fills) costs more than laying one out twice. A text measured is kept at
        // once: it is drawn or measured again soon after. The texts seen are known by
        // their hashes, in a table that forgets the oldest as new ones take their place.
        constexpr size_t kSeen = 1 << 15;
        static auto* seen = new std::vector<std::uint32_t>(kSeen);
        std::uint32_t& stamp = (*seen)[(hash >> 7) % kSeen];
        if (!widthOnly && stamp != (tag | 1)) {
            stamp = tag | 1;
            *uncached = layOut();
            return *uncached;
        }
        Layout layout = layOut();
        if (entries->size() >= kMostCached) {
            entries->clear();
            std::fill(slots->begin(), slots->end(), Slot{});
            std::fill(std::begin(recent), std::end(recent), nullptr);
            at = hash % kSlots;
        }
        entries->push_back(Entry{*key, std::move(layout)});
        (*slots)[at] = Slot{tag, static_cast<std::uint32_t>(entries->size())};
        found = &entries->back();
    }
    newest = (newest + 1) % kRecent;
    recent[newest] = found;
    return found->layout;
}

void FromUtf16(const WCHAR* text, size_t count, std::u32string& result) {
    result.clear();
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        result.push_back(c);
    }
}

std::u32string FromUtf16(const WCHAR* text, size_t count) {
    std::u32string result;
    FromUtf16(text, count, result);
    return result;
}

std::u16string FromAnsi(const char* text, int count) {
    if (count <= 0)
        return {};
    int units = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(units, 0)), u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text, count, wide.data(), units);
    return wide;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsRightToLeftLetter(char32_t c) {
    auto direction = u_charDirection(static_cast<UChar32>(c));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

int LogicalWidth(const DcState& state, double device) {
    POINT zero = ToLogical(state, POINT{0, 0});
    // A text wider than the int range measures as the widest.
    device = std::clamp(device, 0.0, static_cast<double>(INT_MAX));
    POINT end = ToLogical(state, POINT{static_cast<LONG>(std::lround(device)), 0});
    return std::abs(end.x - zero.x);
}

int LogicalHeight(const DcState& state, int device) {
    return UnscaleHeight(state, device);
}

cairo_t* Begin(DcObject& dc) {
    BitmapObject& bitmap = *dc.state.bitmap;
    if (bitmap.stock)
        return nullptr;
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (!surface)
        return nullptr;
    FlushSurface(bitmap);
    // Each bitmap keeps its text context, so the face and size chosen stay chosen.
    if (!bitmap.text)
        bitmap.text = cairo_create(surface);
    return bitmap.text;
}

void SetColour(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
}

// Whether a fill's edge is a whole pixel well inside the range of cairo's fixed point.
bool WholePixel(double v) {
    constexpr double kLargest = 1 << 22;
    return v == std::floor(v) && v > -kLargest && v < kLargest;
}

// Fills a box with the colour, inside clip when there is one. A box of whole pixels goes
// straight into the pixels, as cairo would fill it without smoothing: opaque pixels (cairo
// sets the top byte in its RGB24 surfaces) within the bitmap and the clip. Anything else
// goes through cairo.
void FillBox(DcObject& dc, const RECT* clip, double left, double top, double right, double bottom,
             COLORREF color) {
    if (right <= left || bottom <= top)
        return;
    BitmapObject& b = *dc.state.bitmap;
    if (WholePixel(left) && WholePixel(top) && WholePixel(right) && WholePixel(bottom)) {
        auto l = static_cast<LONGLONG>(left);
        auto t = static_cast<LONGLONG>(top);
        auto r = static_cast<LONGLONG>(right);
        auto btm = static_cast<LONGLONG>(bottom);
        if (clip) {
            l = std::max<LONGLONG>(l, clip->left);
            t = std::max<LONGLONG>(t, clip->top);
            r = std::min<LONGLONG>(r, clip->right);
            btm = std::min<LONGLONG>(btm, clip->bottom);
        }
        const std::uint32_t pixel = 0xFF000000u | (std::uint32_t{GetRValue(color)} << 16) |
                                    (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
        FillPixels(b, l, t, r, btm, pixel);
        return;
    }
    cairo_t* cr = Begin(dc);
    if (!cr)
        return;
    cairo_save(cr);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left,
                        clip->bottom - clip->top);
        cairo_clip(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetColour(cr, color);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

FaceRecord* CachedFace(const std::string& file, int index) {
    static auto* cache = new std::map<std::pair<std::string, int>, std::unique_ptr<FaceRecord>>;
    auto key = std::make_pair(file, index);
    if (auto it = cache->find(key); it != cache->end())
        return it->second.get();
    FT_Library library = FreeType();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0)
        return nullptr;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) {
        FT_Done_Face(face);
        return nullptr;
    }
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    auto record = std::make_unique<FaceRecord>();
    record->file = file;
    record->face = face;
    record->hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    record->cairo = cairo_ft_font_face_create_for_ft_face(face, 0);
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == TT_PLATFORM_MICROSOFT &&
            face->charmaps[i]->encoding_id == TT_MS_ID_SYMBOL_CS)
            record->symbol = true;
    FaceRecord* result = record.get();
    cache->emplace(key, std::move(record));
    return result;
}

FontMetrics MetricsOf(DcObject& dc, FontObject& font) {
    FontMetrics m;
    if (dc.recording) {
        int h = HeightMagnitude(font);
        m.height = h;
        m.ascent = h - h / 5;
        m.descent = h - m.ascent;
        m.averageWidth = std::max(h / 2, 1);
        m.maxWidth = m.averageWidth;
        return m;
    }
    Scaled scaled = ScaleFont(dc.state, font);
    const DcState& s = dc.state;
    m.height = LogicalHeight(s, scaled.metrics.height);
    m.ascent = LogicalHeight(s, scaled.metrics.ascent);
    m.descent = m.height - m.ascent;
    m.internalLeading = LogicalHeight(s, scaled.metrics.internalLeading);
    m.averageWidth = LogicalWidth(s, scaled.metrics.averageWidth);
    m.maxWidth = LogicalWidth(s, scaled.metrics.maxWidth);
    return m;
}

int TextWidth(DcObject& dc, const std::u32string& text) {
    if (dc.recording) {
        int h = HeightMagnitude(*dc.state.font);
        // A width past the int range (a font of absurd height) stops at its largest value.
        long long width = 0;
        for (char32_t c : text)
            width = std::min<long long>(width + FixedAdvance(h, c), INT_MAX);
        return static_cast<int>(width);
    }
    Scaled scaled = ScaleFont(dc.state, *dc.state.font);
    if (!scaled.record)
        return 0;
    return LogicalWidth(dc.state, LaidOut(scaled, text, false, true).width);
}

std::u32string ShownOrder(const std::u32string& text) {
    std::u32string shown = text;
    for (size_t i = 0; i < shown.size();) {
        if (!IsRightToLeftLetter(shown[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        size_t last = i;
        while (end < shown.size() && (IsRightToLeftLetter(shown[end]) || shown[end] == U' ')) {
            if (shown[end] != U' ')
                last = end;
            ++end;
        }
        std::reverse(shown.begin() + static_cast<std::ptrdiff_t>(i),
                     shown.begin() + static_cast<std::ptrdiff_t>(last + 1));
        i = last + 1;
    }
    return shown;
}

namespace {

// Glyphs [from, end) of a layout drawn at origin (device pixels, the baseline's left end
// at its pen position penFrom), as a text output draws its text: its box, from penFrom to
// penEnd (26.6 units), filled first with an opaque background unless filled already, then
// the glyphs with ink, then the underline.
void ShowLaidOut(DcObject& dc, cairo_t* cr, const Scaled& scaled, const Layout& layout, size_t from,
                 size_t end, POINT origin, long long penFrom, long long penEnd, const RECT* clip,
                 const RECT& box, bool backgroundFilled,
                 const std::vector<Layout::Refill>* refills = nullptr) {
    DcState& s = dc.state;
    BitmapObject& bitmap = *s.bitmap;
    const FontMetrics& m = scaled.metrics;
    const double left = origin.x + penFrom / 64.0;
    const double width = std::lround((penEnd - penFrom) / 64.0);
    if (s.backgroundMode == OPAQUE && !backgroundFilled)
        FillBox(dc, clip, left, origin.y, left + width, origin.y + m.height, s.background);
    double baseline = origin.y + m.ascent;
    static std::vector<cairo_glyph_t> glyphs; // under the lock
    // Glyphs that leave no ink (spaces, mostly) are not handed to cairo: a piece of
    // them alone then costs no drawing at all.
    bool inked = false;
    for (size_t k = from; k < end; ++k) {
        const Glyph& g = layout.glyphs[k];
        dc.lastGlyphs.emplace_back(g.face, g.index);
        inked = inked || !Inkless(*g.face, g.index);
    }
    if (inked) {
        // A clip that holds the whole bitmap clips nothing: cairo is spared making one.
        const bool clipped = clip && (box.left > 0 || box.top > 0 || box.right < bitmap.width ||
                                      box.bottom < bitmap.height);
        // The colour stays chosen, as the face: a new one is a new pattern for cairo.
        double red = 0, green = 0, blue = 0, alpha = 0;
        cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha);
        if (red != GetRValue(s.text) / 255.0 || green != GetGValue(s.text) / 255.0 ||
            blue != GetBValue(s.text) / 255.0 || alpha != 1)
            SetColour(cr, s.text);
        if (clipped) {
            cairo_save(cr);
            cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
            cairo_clip(cr);
        }
        // Glyphs of a linked face are shown in that face, at the same size.
        FaceRecord* showing = scaled.record;
        auto show = [&]() {
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            glyphs.clear();
        };
        for (size_t k = from; k < end; ++k) {
            const Glyph& g = layout.glyphs[k];
            if (Inkless(*g.face, g.index))
                continue;
            if (g.face != showing) {
                show();
                showing = g.face;
                cairo_set_font_face(cr, showing->cairo);
                cairo_set_font_size(cr, scaled.ppem);
            }
            glyphs.push_back(cairo_glyph_t{g.index, origin.x + g.x, baseline + g.y});
        }
        show();
        if (showing != scaled.record) {
            cairo_set_font_face(cr, scaled.record->cairo);
            cairo_set_font_size(cr, scaled.ppem);
        }
        if (clipped)
            cairo_restore(cr);
    }
    if (refills)
        for (const Layout::Refill& refill : *refills)
            if (refill.after > from && refill.after <= end)
                FillBox(dc, clip, origin.x + refill.from, origin.y, origin.x + refill.to,
                        origin.y + m.height, s.background);
    if (s.font->logFont.lfUnderline) {
        FT_Face face = scaled.record->face;
        double perUnit = scaled.ppem / (face->units_per_EM > 0 ? face->units_per_EM : 1000);
        double thickness = std::max(1.0, std::round(face->underline_thickness * perUnit));
        double top = std::round(baseline - face->underline_position * perUnit - thickness / 2);
        top =
            std::clamp(top, baseline + 1, std::max(baseline + 1, origin.y + m.height - thickness));
        FillBox(dc, clip, left, top, left + width, top + thickness, s.text);
    }
}

// The ink of glyphs [from, end) of a layout in whole device pixels: the bounds of the
// glyphs' outlines as cairo draws them, which cover every pixel they touch, at the places
// the text is drawn at; widened by a pixel each side where a glyph sits between pixels,
// which cairo may round either way. left > right where they have no ink. The context's face
// is switched only where a run's face differs; Restore sets the layout's own face back.
class CInkMeasure {
public:
    CInkMeasure(cairo_t* cr, const Scaled& scaled)
        : m_cr(cr), m_scaled(scaled), m_current(scaled.record), m_font(cairo_get_scaled_font(cr)) {}

    void Of(const std::vector<Glyph>& glyphs, size_t from, size_t end, double& left,
            double& right) {
        static std::vector<cairo_glyph_t> run; // under the lock, as every call
        left = INFINITY;
        right = -INFINITY;
        for (size_t g = from; g < end;) {
            FaceRecord* face = glyphs[g].face;
            run.clear();
            double slack = 0;
            for (; g < end && glyphs[g].face == face; ++g) {
                run.push_back(cairo_glyph_t{glyphs[g].index, glyphs[g].x, glyphs[g].y});
                if (glyphs[g].x != std::floor(glyphs[g].x))
                    slack = 1;
            }
            Use(face);
            cairo_text_extents_t extents{};
            cairo_scaled_font_glyph_extents(m_font, run.data(), static_cast<int>(run.size()),
                                            &extents);
            if (extents.width > 0 && extents.height > 0) {
                // The bearing is from the first glyph's position.
                const double at = run[0].x + extents.x_bearing;
                left = std::min(left, std::floor(at) - slack);
                right = std::max(right, std::ceil(at + extents.width) + slack);
            }
        }
    }

    void Restore() { Use(m_scaled.record); }

private:
    void Use(FaceRecord* face) {
        if (face == m_current)
            return;
        m_current = face;
        cairo_set_font_face(m_cr, face->cairo);
        cairo_set_font_size(m_cr, m_scaled.ppem);
        m_font = cairo_get_scaled_font(m_cr);
    }

    cairo_t* m_cr;
    const Scaled& m_scaled;
    FaceRecord* m_current;
    cairo_scaled_font_t* m_font;
};

// Where a text drawn word by word with a background must begin a new output (Layout::cuts).
// Drawn one by one, each word and each space fills its box and then draws its ink; drawn
// together, the boxes are filled first and the ink drawn over them in one go. The two
// agree where no piece's ink reaches into the box of a piece drawn after it in the same
// output (its fill would cover that ink) and no two pieces' inks of one output meet (one
// output adds up the coverage of overlapping glyphs before blending). A piece is the glyphs
// of a word or of one space, side by side in display order; where a piece's glyphs are not,
// the text goes out whole. The ink of a piece: the bounds of its glyphs' outlines as cairo
// draws them, in whole pixels, widened by a pixel each side where a glyph sits between
// pixels, which cairo may round either way. Pieces also begin at the ascending text
// positions starts. Ink that reaches past its piece's box into the boxes after it, where
// nothing drawn after it goes, is covered by filling that stretch again after the glyphs,
// as the next boxes' fills would (Layout::refills); under an underline, which those fills
// would leave drawn, a new output begins there instead.
void CutByInk(cairo_t* cr, const Scaled& scaled, const std::u32string& text,
              const std::vector<std::uint32_t>& starts, const Layout& layout, bool underline) {
    const std::vector<Glyph>& glyphs = layout.glyphs;
    std::vector<std::uint32_t>& cuts = layout.cuts;
    cuts.clear();
    layout.refills.clear();
    // Each glyph's piece: the position of its piece's first character.
    static std::vector<std::uint32_t> firsts; // under the lock, as every call
    static std::vector<std::uint32_t> pieces;
    static std::vector<std::uint8_t> seen;
    firsts.resize(text.size());
    seen.assign(text.size() + 1, 0);
    std::uint32_t first = 0;
    size_t next = 0; // of starts
    for (size_t i = 0; i < text.size(); ++i) {
        while (next < starts.size() && starts[next] < i)
            ++next;
        if (text[i] == U' ' || (i > 0 && text[i - 1] == U' ') ||
            (next < starts.size() && starts[next] == i))
            first = static_cast<std::uint32_t>(i);
        firsts[i] = first;
    }
    pieces.resize(glyphs.size());
    const auto none = static_cast<std::uint32_t>(text.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const std::uint32_t at = glyphs[k].cluster;
        const std::uint32_t own = at >= none ? none : firsts[at];
        pieces[k] = own;
        if (k > 0 && pieces[k - 1] == own)
            continue;
        if (seen[own])
            return; // whole
        seen[own] = 1;
    }
    CInkMeasure ink(cr, scaled);
    double inkEnd = -INFINITY; // of the pieces of the output so far
    long long pen = 0;
    for (size_t k = 0; k < glyphs.size();) {
        const size_t from = k;
        const std::uint32_t own = pieces[k];
        bool inked = false;
        for (; k < glyphs.size() && pieces[k] == own; ++k) {
            pen += glyphs[k].advance;
            inked = inked || !Inkless(*glyphs[k].face, glyphs[k].index);
        }
        if (!inked)
            continue;
        double left = 0;
        double right = 0;
        ink.Of(glyphs, from, k, left, right);
        if (left > right)
            continue; // no ink after all
        if (from > 0 && left < inkEnd) {
            cuts.push_back(static_cast<std::uint32_t>(from));
            inkEnd = -INFINITY;
        }
        inkEnd = std::max(inkEnd, right);
        if (k < glyphs.size() && right > pen / 64.0) {
            if (underline) {
                cuts.push_back(static_cast<std::uint32_t>(k));
                inkEnd = -INFINITY;
            } else {
                layout.refills.push_back(
                    Layout::Refill{k, pen / 64.0, std::min(right, layout.width)});
            }
        }
    }
    ink.Restore();
}

// Text output on a raster context; with words, of text whose words (the characters between
// spaces) and spaces would otherwise go out one by one, each where the one before ends: the
// same pixels from one layout. With an opaque background those are the pixels of each
// filling its own box in turn before its glyphs, so that ink a word puts past its box is
// covered by what follows as it would be (CutByInk); without one the text goes out whole.
// The width laid out, in device pixels, in *width when not null.
void RasterOutput(DcObject& dc, POINT at, UINT options, const RECT* rect,
                  const std::u32string& text, bool words, double* width,
                  const std::vector<std::uint32_t>* starts = nullptr) {
    DcState& s = dc.state;
    BitmapObject& bitmap = *s.bitmap;
    if (width)
        *width = 0;
    if (bitmap.stock || !SurfaceOf(bitmap)) {
        // Nothing to draw into: the text is measured all the same.
        if (width && !text.empty())
            if (Scaled scaled = ScaleFont(s, *s.font); scaled.record)
                *width = LaidOut(scaled, text, (options & ETO_IGNORELANGUAGE) != 0, true).width;
        return;
    }
    FlushSurface(bitmap);
    POINT origin = ToDevice(s, at);
    RECT box{};
    if (rect) {
        POINT a = ToDevice(s, POINT{rect->left, rect->top});
        POINT b = ToDevice(s, POINT{rect->right, rect->bottom});
        box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    const RECT* clip = rect && (options & ETO_CLIPPED) ? &box : nullptr;
    const bool opaque = rect && (options & ETO_OPAQUE);
    if (opaque)
        FillBox(dc, nullptr, box.left, box.top, box.right, box.bottom, s.background);
    // The text's background within the clip is then filled already, in the same colour.
    const bool backgroundFilled = opaque && clip && WholePixel(box.left) && WholePixel(box.top) &&
                                  WholePixel(box.right) && WholePixel(box.bottom);
    Scaled scaled;
    if (!text.empty())
        scaled = ScaleFont(s, *s.font);
    if (scaled.record) {
        cairo_t* cr = Begin(dc);
        // Set outside the saved state, so that the next text in the same face and size
        // finds them chosen.
        cairo_matrix_t matrix;
        cairo_get_font_matrix(cr, &matrix);
        if (cairo_get_font_face(cr) != scaled.record->cairo)
            cairo_set_font_face(cr, scaled.record->cairo);
        if (matrix.xx != scaled.ppem || matrix.yy != scaled.ppem)
            cairo_set_font_size(cr, scaled.ppem);
        const Layout& layout = LaidOut(scaled, text, (options & ETO_IGNORELANGUAGE) != 0);
        const std::vector<Glyph>& glyphs = layout.glyphs;
        if (width)
            *width = layout.width;
        dc.lastGlyphs.clear();
        const auto whole = static_cast<long long>(std::llround(layout.width * 64));
        if (!words || s.backgroundMode != OPAQUE || glyphs.size() < 2) {
            ShowLaidOut(dc, cr, scaled, layout, 0, glyphs.size(), origin, 0, whole, clip, box,
                        backgroundFilled);
        } else {
            static const std::vector<std::uint32_t> none;
            const std::vector<std::uint32_t>& begin = starts ? *starts : none;
            std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
            for (std::uint32_t start : begin)
                hash = (hash ^ start) * 0x100000001B3ULL;
            hash ^= s.font->logFont.lfUnderline ? 1 : 0;
            if (!layout.cutsKnown || layout.cutsFor != hash) {
                CutByInk(cr, scaled, text, begin, layout, s.font->logFont.lfUnderline != 0);
                layout.cutsKnown = true;
                layout.cutsFor = hash;
            }
            long long pen = 0;
            size_t from = 0;
            for (size_t c = 0; c <= layout.cuts.size(); ++c) {
                const size_t end = c < layout.cuts.size() ? layout.cuts[c] : glyphs.size();
                const long long penFrom = pen;
                for (size_t k = from; k < end; ++k)
                    pen += glyphs[k].advance;
                // Only the first output finds its background filled by the rectangle's:
                // nothing is drawn there before it.
                ShowLaidOut(dc, cr, scaled, layout, from, end, origin, penFrom,
                            c < layout.cuts.size() ? pen : whole, clip, box,
                            c == 0 && backgroundFilled, &layout.refills);
                from = end;
            }
        }
    }
    FlushSurface(bitmap);
    MarkDirty(bitmap);
}

} // namespace

void RasterText(DcObject& dc, POINT at, UINT options, const RECT* rect,
                const std::u32string& text) {
    RasterOutput(dc, at, options, rect, text, false, nullptr);
}

} // namespace gdi

using namespace gdi;

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontObject& font = *context->state.font;
    FontMetrics m = MetricsOf(*context, font);
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internalLeading;
    metrics->tmAveCharWidth = m.averageWidth;
    metrics->tmMaxCharWidth = m.maxWidth;
    metrics->tmWeight = font.logFont.lfWeight ? font.logFont.lfWeight : FW_NORMAL;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = font.logFont.lfItalic ? 1 : 0;
    metrics->tmUnderlined = font.logFont.lfUnderline ? 1 : 0;
    metrics->tmStruckOut = font.logFont.lfStrikeOut ? 1 : 0;
    metrics->tmCharSet = font.logFont.lfCharSet;
    return TRUE;
}

namespace {

BOOL Extent(HDC dc, const std::u32string& text, SIZE* size) {
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (context->recording) {
        size->cx = TextWidth(*context, text);
        size->cy = MetricsOf(*context, *context->state.font).height;
        return TRUE;
    }
    // TextWidth and MetricsOf, from one scaling of the font.
    const DcState& s = context->state;
    Scaled scaled = ScaleFont(s, *s.font);
    size->cx = scaled.record ? LogicalWidth(s, LaidOut(scaled, text, false, true).width) : 0;
    size->cy = LogicalHeight(s, scaled.metrics.height);
    return TRUE;
}

BOOL TextOut(HDC dc, const char* call, int x, int y, UINT options, const RECT* rect,
             const std::u32string& text) {
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    DcState& s = context->state;
    if (context->recording) {
        std::string line = std::string(call) + " " + std::to_string(x) + "," + std::to_string(y);
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", options);
        line.append(" options=").append(flags).append(" rect=");
        if (rect)
            line.append(std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                        std::to_string(rect->right) + "," + std::to_string(rect->bottom));
        else
            line.append("none");
        std::u32string shown = options & ETO_IGNORELANGUAGE ? text : ShownOrder(text);
        line.append(" \"").append(Utf8(text)).append("\" shown \"").append(Utf8(shown));
        line.append("\" ").append(Describe(s.font)).append(" color=").append(Colour(s.text));
        line.append(" bk=").append(Colour(s.background));
        line.append(s.backgroundMode == OPAQUE ? " OPAQUE" : " TRANSPARENT");
        Log(*context, std::move(line));
        return TRUE;
    }
    RasterText(*context, POINT{x, y}, options, rect, text);
    return TRUE;
}

} // namespace

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    std::lock_guard<std::mutex> hold(Lock());
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static auto* wide = new std::u32string; // under the lock, reused
    FromUtf16(text, static_cast<size_t>(count), *wide);
    return Extent(dc, *wide, size);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string wide = FromAnsi(text, count);
    std::lock_guard<std::mutex> hold(Lock());
    return Extent(dc, FromUtf16(wide.data(), wide.size()), size);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx) {
    std::lock_guard<std::mutex> hold(Lock());
    if (dx || (count > 0 && !text) || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static auto* wide = new std::u32string; // under the lock, reused
    FromUtf16(text, count, *wide);
    return TextOut(dc, "ExtTextOutW", x, y, options, rect, *wide);
}

BOOL ExtTextOutWordsW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                      UINT count, int* width, const UINT* starts, UINT startCount) {
    std::lock_guard<std::mutex> hold(Lock());
    if ((count > 0 && !text) || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    static auto* wide = new std::u32string; // under the lock, reused
    FromUtf16(text, count, *wide);
    if (context->recording) {
        // Drawn as nothing, each word within its box: logged as the one output it is.
        if (width)
            *width = TextWidth(*context, *wide);
        return TextOut(dc, "ExtTextOutW", x, y, options, rect, *wide);
    }
    // The pieces' starts, in code points.
    static auto* points = new std::vector<std::uint32_t>; // under the lock, reused
    points->clear();
    if (starts && startCount > 0) {
        std::uint32_t point = 0;
        UINT unit = 0;
        for (UINT k = 0; k < startCount; ++k) {
            const UINT start = std::min(starts[k], count);
            for (; unit < start; ++unit)
                if (!(text[unit] >= 0xDC00 && text[unit] < 0xE000 && unit > 0 &&
                      text[unit - 1] >= 0xD800 && text[unit - 1] < 0xDC00))
                    ++point;
            if (points->empty() || points->back() < point)
                points->push_back(point);
        }
    }
    double laidOut = 0;
    RasterOutput(*context, POINT{x, y}, options, rect, *wide, true, &laidOut, points);
    if (width)
        *width = LogicalWidth(context->state, laidOut);
    return TRUE;
}

BOOL GetTextInkWithinWords(HDC dc, LPCWSTR text, int count) {
    std::lock_guard<std::mutex> hold(Lock());
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    // Fixed advances, drawn as nothing: no ink anywhere.
    if (context->recording)
        return TRUE;
    DcState& s = context->state;
    static auto* wide = new std::u32string; // under the lock, reused
    FromUtf16(text, static_cast<size_t>(count), *wide);
    Scaled scaled = wide->empty() ? Scaled{} : ScaleFont(s, *s.font);
    if (!scaled.record)
        return TRUE;
    cairo_t* cr = Begin(*context);
    if (!cr)
        return TRUE; // nothing is drawn
    const Layout& layout = LaidOut(scaled, *wide, false);
    const std::vector<Glyph>& glyphs = layout.glyphs;
    // The face's space, read once a face.
    static FaceRecord* spaceFace = nullptr;
    static unsigned spaceGlyph = 0;
    auto isSpace = [&](const Glyph& g) {
        if (g.face != spaceFace) {
            spaceFace = g.face;
            spaceGlyph = FT_Get_Char_Index(g.face->face, U' ');
        }
        return spaceGlyph != 0 && g.index == spaceGlyph;
    };
    // The measure starts from the text's own face, as the drawing leaves it chosen.
    cairo_set_font_face(cr, scaled.record->cairo);
    cairo_set_font_size(cr, scaled.ppem);
    CInkMeasure ink(cr, scaled);
    bool within = true;
    double previousEnd = -INFINITY; // where the word before ends
    for (size_t i = 0; i < glyphs.size() && within;) {
        if (isSpace(glyphs[i])) {
            // A space with ink of its own would need a box of its own too.
            within = Inkless(*glyphs[i].face, glyphs[i].index);
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < glyphs.size() && !isSpace(glyphs[i]))
            ++i;
        double left = 0;
        double right = 0;
        ink.Of(glyphs, start, i, left, right);
        const double end = i < glyphs.size() ? glyphs[i].x : layout.width;
        if (left < previousEnd || (i < glyphs.size() && right > end))
            within = false;
        previousEnd = end;
    }
    ink.Restore();
    return within ? TRUE : FALSE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const int* dx) {
    if (dx || (count > 0 && !text) || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string wide = FromAnsi(text, static_cast<int>(count));
    std::lock_guard<std::mutex> hold(Lock());
    return TextOut(dc, "ExtTextOutA", x, y, options, rect, FromUtf16(wide.data(), wide.size()));
}
