#pragma once

// The Tamil display glyphs at positions 0x82 to 0x9F that a TrueType font holds at the
// Unicode code points of the Windows-1252 characters there, not at the byte itself. The
// standard mapping of Tamil fonts and the Tamil shaper share this one table.

#include "platform/Types.h"

struct TamilSpecialGlyph {
    WCHAR glyph;
    WCHAR code;
};

inline constexpr TamilSpecialGlyph kTamilSpecialGlyphs[] = {
    {0xE282, 0x201A}, {0xE283, 0x0192}, {0xE284, 0x201E}, {0xE285, 0x2026}, {0xE286, 0x2020},
    {0xE287, 0x2021}, {0xE288, 0x02C6}, {0xE289, 0x2030}, {0xE28A, 0x0160}, {0xE28B, 0x2039},
    {0xE28C, 0x0152}, {0xE296, 0x2013}, {0xE297, 0x2014}, {0xE298, 0x02DC}, {0xE299, 0x2122},
    {0xE29A, 0x0161}, {0xE29B, 0x203A}, {0xE29C, 0x0153}, {0xE29F, 0x0178},
};
static_assert(sizeof kTamilSpecialGlyphs / sizeof kTamilSpecialGlyphs[0] == 19);
