// Memory device contexts, font objects and their selection.

#include <set>

#include "GdiObjects.h"

#include FT_TRUETYPE_TABLES_H

#include "platform/LastError.h"

namespace gdi {
namespace {

struct Objects {
    std::mutex lock;
    std::set<const DcObject*> contexts;
    std::set<const FontObject*> fonts;
    FT_Library freeType = nullptr;
    bool freeTypeTried = false;
    // The font every new context starts with; never deleted.
    FontObject emptyFont;
};

Objects& State() {
    static Objects* objects = new Objects; // outlives every static destructor
    return *objects;
}

} // namespace

std::mutex& Lock() {
    return State().lock;
}

FT_Library FreeType() {
    Objects& state = State();
    if (!state.freeTypeTried) {
        state.freeTypeTried = true;
        if (FT_Init_FreeType(&state.freeType) != 0)
            state.freeType = nullptr;
    }
    return state.freeType;
}

bool IsLiveFont(const FontObject* font) {
    return State().fonts.count(font) != 0;
}

FontObject* NewFont(const LOGFONTA& logFont, FT_Face face) {
    auto* font = new FontObject;
    font->logFont = logFont;
    font->face = face;
    State().fonts.insert(font);
    return font;
}

} // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    if (dc && !state.contexts.count(reinterpret_cast<DcObject*>(dc))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* context = new DcObject;
    context->font = &state.emptyFont;
    ++context->font->selections;
    state.contexts.insert(context);
    return reinterpret_cast<HDC>(context);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    auto* context = reinterpret_cast<DcObject*>(dc);
    if (!dc || !state.contexts.erase(context)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --context->font->selections;
    delete context;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    auto* context = reinterpret_cast<DcObject*>(dc);
    auto* font = static_cast<FontObject*>(object);
    bool known = font == &state.emptyFont || state.fonts.count(font);
    if (!dc || !state.contexts.count(context) || !object || !known) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FontObject* previous = context->font;
    --previous->selections;
    context->font = font;
    ++font->selections;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    auto* font = static_cast<FontObject*>(object);
    if (!object || !state.fonts.count(font) || font->selections > 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    state.fonts.erase(font);
    if (font->face)
        FT_Done_Face(font->face);
    delete font;
    return TRUE;
}

int GetTextCharsetInfo(HDC dc, FONTSIGNATURE* signature, DWORD /*flags*/) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    auto* context = reinterpret_cast<DcObject*>(dc);
    if (signature)
        *signature = FONTSIGNATURE{};
    if (!dc || !state.contexts.count(context)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DEFAULT_CHARSET;
    }
    FT_Face face = context->font->face;
    if (face && signature) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) {
            signature->fsUsb[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
            signature->fsUsb[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
            signature->fsUsb[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
            signature->fsUsb[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
            if (os2->version >= 1) {
                signature->fsCsb[0] = static_cast<DWORD>(os2->ulCodePageRange1);
                signature->fsCsb[1] = static_cast<DWORD>(os2->ulCodePageRange2);
            }
        }
    }
    return ANSI_CHARSET;
}
