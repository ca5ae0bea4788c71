#pragma once

// What a font holds and what the raster back end drew with it: the characters of the
// selected font's character map, and the faces and glyphs of a context's last text output
// (its font linking included).

#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Gdi.h"
#include "platform/Types.h"

// The characters of the basic plane that the selected font's character map holds, as
// ranges of consecutive characters in ascending order.
struct WCRANGE {
    WCHAR wcLow;
    USHORT cGlyphs;
};
struct GLYPHSET {
    DWORD cbThis; // the size of the whole set, ranges included
    DWORD flAccel;
    DWORD cGlyphsSupported;
    DWORD cRanges;
    WCRANGE ranges[1];
};
// Returns the size the set needs and, when set is not null, fills it (the caller gives
// at least that size, as a first call with null tells); 0 for a handle that is not a live
// context. A font without a face holds no characters.
PLATFORM_API DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* set);

// The glyphs a raster context's last text output drew, in the order drawn: the file of
// the face each came from (the selected font's, or the linked face's for a character that
// face lacks) and its glyph index there. Empty for a recording context or a bad handle.
struct DrawnGlyph {
    std::string file;
    unsigned index = 0;
};
PLATFORM_API std::vector<DrawnGlyph> GetLastDrawnGlyphs(HDC dc);

// Whether text output of the text draws each of its words' ink (a word: the glyphs between
// spaces) within the boxes it would have drawn alone: nothing past the right edge of a word
// that a space follows, where that space's background would cover it, and nothing over the
// word before. Output of the text in one call then gives the same pixels, with an opaque
// background, as output of its words and spaces one by one. TRUE for a recording context,
// which draws no ink; FALSE for a handle that is not a live context.
PLATFORM_API BOOL GetTextInkWithinWords(HDC dc, LPCWSTR text, int count);

// Text output of text made of words (the characters between spaces) and spaces that would
// otherwise go out one by one, each at the place where the one before it ends by its
// measured width, ETO_OPAQUE with the first only: the same pixels, the text laid out
// once. Options and rectangle as ExtTextOutW takes them. With an opaque background the
// pixels are those of each word and each space filling its own box in turn before its
// glyphs are drawn, ink a word puts past its box covered by the next box; without one the
// text goes out whole. The text's width, as GetTextExtentPoint32W measures it, in *width when
// width is not null. The recording back end logs it as one ExtTextOutW. For words whose
// shaping does not depend on their neighbours (kerning and ligatures across a space play no
// part) on an unscaled context.
//
// Pieces also begin at the startCount positions starts (ascending, in UTF-16 units): a
// word that would go out in several pieces touching one another, each drawn as a word is.
PLATFORM_API BOOL ExtTextOutWordsW(HDC dc, int x, int y, UINT options, const RECT* rect,
                                   LPCWSTR text, UINT count, int* width,
                                   const UINT* starts = nullptr, UINT startCount = 0);
