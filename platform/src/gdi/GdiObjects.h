#pragma once

// The layer's drawing objects behind HDC and HFONT, and the lock that guards them. Only
// handles found in the live set are ever followed, so a stale or foreign handle gives
// the call's failure instead of a crash.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <string>

#include "platform/Gdi.h"

namespace gdi {

struct FontObject {
    LOGFONTA logFont{};
    FT_Face face = nullptr; // null: a font without a face (the contexts' first font)
    int selections = 0;     // contexts that have it selected
};

struct DcObject {
    FontObject* font = nullptr;
};

// Guards every object and FreeType, which shares one library among its faces.
std::mutex& Lock();
FT_Library FreeType(); // under Lock(); null when FreeType cannot start

// Under Lock().
bool IsLiveFont(const FontObject* font);
FontObject* NewFont(const LOGFONTA& logFont, FT_Face face);

} // namespace gdi
