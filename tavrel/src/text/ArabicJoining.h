#pragma once

// The Arabic block's joining rows, shared by the joining classes and the Arabic shaper,
// which reads them directly on its hot path, and the shaper's step for one letter.

#include <array>

#include "platform/Types.h"

// type -1: no row (non-joining, drawn as itself); form 0: drawn as itself.
struct JoiningRow {
    signed char type;
    WCHAR form;
};

// Indexed by the character minus U+0600.
extern const std::array<JoiningRow, 256> kArabicJoiningTable;

namespace arabic_joining {

constexpr int kRight = 0, kLeft = 1, kDual = 2, kCausing = 3, kNone = 4, kTransparent = 5;

inline int Type(WCHAR ch) {
    if (ch >= 0x0600 && ch <= 0x06FF) {
        const int type = kArabicJoiningTable[ch - 0x0600].type;
        return type >= 0 ? type : kNone;
    }
    return ch == 0x200D ? kCausing : kNone;
}

inline bool IsTransparent(WCHAR ch) {
    return ch == u'~' || Type(ch) == kTransparent;
}

// The isolated form, or the form offset from it (+1 final, +2 initial, +3 medial) for a
// letter with a presentation form; any other character is drawn as itself.
inline WCHAR Form(WCHAR ch, int offset) {
    if (ch < 0x0600 || ch > 0x06FF)
        return ch;
    const JoiningRow& row = kArabicJoiningTable[ch - 0x0600];
    return row.form >= 0xFB50 ? static_cast<WCHAR>(row.form + offset) : ch;
}

} // namespace arabic_joining

class GlyphBuffer;

// The Arabic shaper's step at text[index] (not the zero), taking nothing at or past end
// (at least 0): adds its glyphs and returns the characters consumed. The glyph conversion
// calls it directly, without a string per letter between.
int ShapeArabicLetter(GlyphBuffer& glyphs, const WCHAR* text, int index, int end);
