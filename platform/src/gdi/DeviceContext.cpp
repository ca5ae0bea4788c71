// Device contexts, the object tables, selection, saved states, mapping and the screen
// setting. Drawing itself is in Raster.cpp and Text.cpp.

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "GdiObjects.h"

#include FT_TRUETYPE_TABLES_H

#include "platform/DcModes.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace gdi {
namespace {

// Holds the process-wide tables behind the handles and the calls that change a context's state. A
// handle is the address of its object and counts as valid only while a table here knows it, so
// calls look it up first, under one mutex. Each context carries a current state and a stack of
// saved ones, and both count as selections that keep an object from being deleted. Shape calls
// then split: a recording context writes a log line in logical coordinates, another maps the
// points to device coordinates and passes them to the raster functions.
struct Objects {
    std::mutex lock;
    // Live contexts; FindDc accepts a handle only if it is in here.
    std::set<const DcObject*> contexts;
    // Created objects that DeleteObject may free. The stock objects below are not in this set, and
    // FindObject looks for them separately.
    std::set<const Object*> objects;
    FT_Library freeType = nullptr;
    bool freeTypeTried = false;
    // Stock objects; never deleted.
    FontObject systemFont;
    PenObject blackPen;
    PenObject whitePen;
    PenObject nullPen;
    BrushObject whiteBrush;
    BrushObject blackBrush;
    BrushObject nullBrush;
    BrushObject halftoneBrush;
    BitmapObject emptyBitmap; // what a new context draws into: nothing
    // False until SetScreen or the first reading of the environment has filled screen.
    bool screenSet = false;
    SCREEN_SETTINGS screen;
    // Error code the next context creation is to fail with, 0 for none; failFont does the same for
    // fonts.
    DWORD failDc = 0;
    DWORD failFont = 0;

    Objects() {
        systemFont.logFont.lfHeight = 16;
        systemFont.logFont.lfWeight = FW_BOLD;
        std::strcpy(systemFont.logFont.lfFaceName, "System");
        whitePen.color = RGB(255, 255, 255);
        nullPen.style = PS_NULL;
        whiteBrush.color = RGB(255, 255, 255);
        nullBrush.hollow = true;
        halftoneBrush.halftone = true;
        emptyBitmap.width = 1;
        emptyBitmap.height = 1;
        emptyBitmap.pixels.assign(1, 0);
        // The stock mark is what keeps DeleteObject from freeing these members, which were never
        // allocated on their own. A new stock object has to be added both here and to the list in
        // FindObject, or its handle would not be recognised.
        for (Object* o : std::initializer_list<Object*>{&systemFont, &blackPen, &whitePen, &nullPen,
                                                        &whiteBrush, &blackBrush, &nullBrush,
                                                        &halftoneBrush, &emptyBitmap})
            o->stock = true;
    }
};

// The language runs this initialisation once even if several threads arrive together, which is
// needed because the mutex itself lives inside the object.
Objects& State() {
    static Objects* objects = new Objects; // outlives every static destructor
    return *objects;
}

// Under Lock().
DrawingLogSink& LogSink() {
    static DrawingLogSink* sink = new DrawingLogSink;
    return *sink;
}

// Reads "<kind>" or "<kind>:<width>x<height>". For instance "recording:800x600" gives the
// recording back end at 800 by 600, while "recording:800x" keeps that back end with the default
// size. A kind other than "recording" leaves the default back end.
SCREEN_SETTINGS ScreenFromEnvironment() {
    SCREEN_SETTINGS settings;
    const char* value = std::getenv("RAVLIN_SCREEN");
    if (!value)
        return settings;
    std::string text = value;
    std::string kind = text.substr(0, text.find(':'));
    if (kind == "recording")
        settings.backEnd = ScreenBackEnd::Recording;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        // "<width>x<height>", each 1 to 16384; anything else keeps the default size.
        const char* p = text.c_str() + colon + 1;
        // Reads at most six digits, so the value cannot overflow; a seventh is left at p and fails
        // the checks below. Without a digit it returns -1, which the lower bound of 1 turns away.
        auto number = [&p]() {
            long value = 0;
            int digits = 0;
            for (; *p >= '0' && *p <= '9' && digits < 6; ++p, ++digits)
                value = value * 10 + (*p - '0');
            return digits ? value : -1;
        };
        long width = number();
        long height = *p == 'x' ? (++p, number()) : -1;
        if (*p == 0 && width >= 1 && height >= 1 && width <= 16384 && height <= 16384) {
            settings.width = static_cast<int>(width);
            settings.height = static_cast<int>(height);
        }
    }
    return settings;
}

// Call under Lock(). The environment is read on first use and not again, and not at all if
// SetScreen came first.
const SCREEN_SETTINGS& Screen() {
    Objects& state = State();
    if (!state.screenSet) {
        state.screen = ScreenFromEnvironment();
        state.screenSet = true;
    }
    return state.screen;
}

// Adds delta to the selection count of the four objects a state refers to. Each stored DcState,
// current or saved, accounts for one count per object, and DeleteObject relies on that balance.
void Hold(DcState& state, int delta) {
    state.font->selections += delta;
    state.pen->selections += delta;
    state.brush->selections += delta;
    state.bitmap->selections += delta;
}

// Gives up a state's counts. A bitmap becomes free for another context only when no state holds it
// any more, so a saved state keeps it tied to its owner.
void Release(const DcObject* owner, DcState& state) {
    Hold(state, -1);
    if (state.bitmap->selections == 0 && state.bitmap->owner == owner)
        state.bitmap->owner = nullptr;
}

std::string Point(POINT p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Rounded to the nearest, halves away from zero, as the mapping does.
LONG Scale(LONGLONG value, LONGLONG numerator, LONGLONG denominator) {
    if (denominator == 0)
        return 0;
    LONGLONG product = value * numerator;
    // The sign moves to the product, so the rounding below can add half of a positive denominator.
    if (denominator < 0) {
        product = -product;
        denominator = -denominator;
    }
    // Integer division cuts towards zero, so half the denominator is added to the magnitude first:
    // 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 gives -3. A result outside the range of LONG is
    // held at its limit.
    LONGLONG result = product >= 0 ? (product + denominator / 2) / denominator
                                   : -((-product + denominator / 2) / denominator);
    return static_cast<LONG>(std::clamp<LONGLONG>(result, std::numeric_limits<LONG>::min(),
                                                  std::numeric_limits<LONG>::max()));
}

std::string Points(const POINT* points, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(" (").append(Point(points[i])).append(")");
    return text;
}

} // namespace

// Call under Lock(). The address is only compared, not read through, until it is found, so an
// unknown handle yields null without being touched. The caller sets the error.
Object* FindObject(HGDIOBJ handle) {
    auto* object = static_cast<Object*>(handle);
    Objects& state = State();
    if (!handle)
        return nullptr;
    if (state.objects.count(object))
        return object;
    for (Object* o : std::initializer_list<Object*>{
             &state.systemFont, &state.blackPen, &state.whitePen, &state.nullPen, &state.whiteBrush,
             &state.blackBrush, &state.nullBrush, &state.halftoneBrush, &state.emptyBitmap})
        if (o == object)
            return o;
    return nullptr;
}

void RegisterObject(Object* object) {
    State().objects.insert(object);
}

BitmapObject::~BitmapObject() {
    if (text)
        cairo_destroy(text);
    if (surface)
        cairo_surface_destroy(surface);
}

// The one mutex for the tables, contexts and objects. It is not recursive, so code that holds it
// must not call the public functions that take it; the helpers in this namespace expect it to be
// held already.
std::mutex& Lock() {
    return State().lock;
}

FT_Library FreeType() {
    Objects& state = State();
    // The attempt is remembered apart from its result, so a failed start is not repeated and later
    // calls return null at once.
    if (!state.freeTypeTried) {
        state.freeTypeTried = true;
        if (FT_Init_FreeType(&state.freeType) != 0)
            state.freeType = nullptr;
    }
    return state.freeType;
}

// Call under Lock(). Without a record the font has no face, which later readers of face must allow
// for. The font stays in the table until DeleteObject frees it.
FontObject* NewFont(const LOGFONTA& logFont, FaceRecord* record) {
    auto* font = new FontObject;
    font->logFont = logFont;
    font->record = record;
    font->face = record ? record->face : nullptr;
    State().objects.insert(font);
    return font;
}

// Call under Lock(). Sets ERROR_INVALID_HANDLE itself, so callers can simply return their failure
// value.
DcObject* FindDc(HDC dc) {
    auto* context = reinterpret_cast<DcObject*>(dc);
    if (!dc || !State().contexts.count(context)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return context;
}

// Reading the armed error also clears it, so one arming fails a single creation.
DWORD TakeCreationFailure(GdiCreation creation) {
    Objects& state = State();
    DWORD& armed = creation == GdiCreation::CompatibleDC ? state.failDc : state.failFont;
    DWORD error = armed;
    armed = 0;
    return error;
}

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin. With extents 200 over 100 and a viewport origin of 10, x = 5 gives 5 * 200 / 100 + 10 =
// 20. The subtraction is done in 64 bits, so distant points do not overflow it.
POINT ToDevice(const DcState& s, POINT p) {
    return POINT{
        Scale(LONGLONG{p.x} - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
        Scale(LONGLONG{p.y} - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
}

// The reverse of ToDevice: 20 in its example gives (20 - 10) * 100 / 200 = 5. Rounding means that
// a round trip need not return the same point when the extents differ.
POINT ToLogical(const DcState& s, POINT p) {
    return POINT{
        Scale(LONGLONG{p.x} - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x,
        Scale(LONGLONG{p.y} - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y};
}

// A height is a length, so the origins play no part and the sign is dropped. A height other than 0
// stays at least 1: scaled by 1 over 10, -3 rounds to 0 and is raised to 1.
int ScaleHeight(const DcState& s, int height) {
    int scaled = std::abs(Scale(height, s.viewportExt.cy, s.windowExt.cy));
    return height != 0 ? std::max(scaled, 1) : 0;
}

int UnscaleHeight(const DcState& s, int height) {
    return std::abs(Scale(height, s.windowExt.cy, s.viewportExt.cy));
}

// A COLORREF keeps red in its lowest byte, so the parts are taken out one by one: 0x0000FF is
// written "#FF0000". The buffer fits the seven characters and the terminator exactly.
std::string Colour(COLORREF color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}

// These texts are part of the drawing log, so changing one changes the recorded lines. The kind
// field decides which cast is valid.
std::string Describe(const Object* object) {
    switch (object->kind) {
        case Kind::Font: {
            const LOGFONTA& f = static_cast<const FontObject*>(object)->logFont;
            return std::string("font(\"").append(f.lfFaceName) + "\"," +
                   std::to_string(f.lfHeight) + "," + std::to_string(f.lfWeight) + "," +
                   std::to_string(f.lfItalic ? 1 : 0) + "," +
                   std::to_string(f.lfUnderline ? 1 : 0) + ")";
        }
        case Kind::Pen: {
            const auto* p = static_cast<const PenObject*>(object);
            return "pen(" + std::to_string(p->style) + "," + std::to_string(p->width) + "," +
                   Colour(p->color) + ")";
        }
        case Kind::Brush: {
            const auto* b = static_cast<const BrushObject*>(object);
            // Tested first, since a halftone brush would otherwise be logged as a plain colour.
            if (b->halftone)
                return "brush(halftone)";
            return b->hollow ? std::string("brush(null)") : "brush(" + Colour(b->color) + ")";
        }
        case Kind::Bitmap: {
            const auto* b = static_cast<const BitmapObject*>(object);
            return "bitmap(" + std::to_string(b->width) + "x" + std::to_string(b->height) + ")";
        }
    }
    return {};
}

void Log(DcObject& dc, std::string line) {
    if (!dc.recording)
        return;
    // The sink gets the line before it is moved into the log. It runs with Lock() held, so a sink
    // that calls one of the locking functions here would block on its own thread's lock.
    if (const DrawingLogSink& sink = LogSink())
        sink(line);
    dc.log.push_back(std::move(line));
}

HBRUSH HalftoneBrush() {
    return reinterpret_cast<HBRUSH>(&State().halftoneBrush);
}

} // namespace gdi

using namespace gdi;

// Returns the sink it replaces, so that a caller can put it back later.
DrawingLogSink SetDrawingLogSink(DrawingLogSink sink) {
    std::lock_guard<std::mutex> hold(Lock());
    DrawingLogSink before = std::move(LogSink());
    LogSink() = std::move(sink);
    return before;
}

// ---- Settings

void SetScreen(const SCREEN_SETTINGS& settings) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    state.screen = settings;
    // A size below 1 is raised to 1. Contexts that already exist are not affected, as they took
    // their back end when they were created.
    state.screen.width = std::max(settings.width, 1);
    state.screen.height = std::max(settings.height, 1);
    state.screenSet = true;
}

SCREEN_SETTINGS GetScreen() {
    std::lock_guard<std::mutex> hold(Lock());
    return Screen();
}

std::vector<std::string> GetDrawingLog(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    return context ? context->log : std::vector<std::string>{};
}

void ClearDrawingLog(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    if (DcObject* context = FindDc(dc))
        context->log.clear();
}

std::vector<DrawnGlyph> GetLastDrawnGlyphs(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    std::vector<DrawnGlyph> glyphs;
    // A recording context yields an empty list, as does an invalid handle.
    if (context && !context->recording)
        for (const auto& [face, index] : context->lastGlyphs)
            glyphs.push_back(DrawnGlyph{face->file, index});
    return glyphs;
}

// Arms one failure for the next creation of that type. Arming again before it is used replaces the
// code, and an error of 0 disarms it.
void FailNextGdiCreation(GdiCreation creation, DWORD error) {
    std::lock_guard<std::mutex> hold(Lock());
    (creation == GdiCreation::CompatibleDC ? State().failDc : State().failFont) = error;
}

// ---- Contexts

HDC CreateCompatibleDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    const DcObject* like = nullptr;
    // A bad handle fails here, before the armed failure is looked at, and so does not use it up.
    if (dc && !(like = FindDc(dc)))
        return nullptr;
    if (DWORD error = TakeCreationFailure(GdiCreation::CompatibleDC)) {
        SetLastError(error);
        return nullptr;
    }
    auto* context = new DcObject;
    // The back end is settled once, at creation: taken from the given context, or from the screen
    // setting when dc is null.
    context->recording = like ? like->recording : Screen().backEnd == ScreenBackEnd::Recording;
    context->state.font = &state.systemFont;
    context->state.pen = &state.blackPen;
    context->state.brush = &state.whiteBrush;
    context->state.bitmap = &state.emptyBitmap;
    // The new state needs its counts like any other, because DeleteDC gives them back.
    Hold(context->state, +1);
    state.contexts.insert(context);
    return reinterpret_cast<HDC>(context);
}

// Saved states hold objects as well, so each has to be released along with the current one;
// otherwise their objects could not be deleted afterwards. The objects themselves live on and
// remain the caller's to delete.
BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    State().contexts.erase(context);
    Release(context, context->state);
    for (DcState& saved : context->saved)
        Release(context, saved);
    delete context;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    Object* object = FindObject(handle);
    if (!context || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The object's kind decides which of the four fields of the state is replaced; the handle that
    // was there is returned so that the caller can select it again.
    Object** slot = nullptr;
    DcState& s = context->state;
    switch (object->kind) {
        case Kind::Font:
            slot = reinterpret_cast<Object**>(&s.font);
            break;
        case Kind::Pen:
            slot = reinterpret_cast<Object**>(&s.pen);
            break;
        case Kind::Brush:
            slot = reinterpret_cast<Object**>(&s.brush);
            break;
        case Kind::Bitmap: {
            auto* bitmap = static_cast<BitmapObject*>(object);
            // A bitmap belongs to one context at a time, and another context's attempt is refused
            // before anything has changed. Stock bitmaps have no owner and may be selected by many
            // contexts at once.
            if (!bitmap->stock && bitmap->owner && bitmap->owner != context) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (!bitmap->stock)
                bitmap->owner = context;
            slot = reinterpret_cast<Object**>(&s.bitmap);
            break;
        }
    }
    Object* previous = *slot;
    --previous->selections;
    if (previous->kind == Kind::Bitmap && previous->selections == 0)
        static_cast<BitmapObject*>(previous)->owner = nullptr;
    *slot = object;
    ++object->selections;
    if (context->recording)
        Log(*context, "SelectObject " + Describe(object));
    return previous;
}

BOOL DeleteObject(HGDIOBJ handle) {
    std::lock_guard<std::mutex> hold(Lock());
    Object* object = FindObject(handle);
    // Selections in saved states count too, so an object can be refused although it is no longer
    // current in a context. Deleting a stock object reports success and does nothing, selected or
    // not.
    if (!object || object->selections > 0) {
        if (object && object->stock)
            return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->stock)
        return TRUE;
    State().objects.erase(object);
    delete object;
    return TRUE;
}

// The pointers lead into the shared state, so there is nothing for the caller to free. The
// halftone brush is not offered here but through HalftoneBrush.
HGDIOBJ GetStockObject(int which) {
    std::lock_guard<std::mutex> hold(Lock());
    Objects& state = State();
    switch (which) {
        case WHITE_BRUSH:
            return &state.whiteBrush;
        case BLACK_BRUSH:
            return &state.blackBrush;
        case NULL_BRUSH:
            return &state.nullBrush;
        case WHITE_PEN:
            return &state.whitePen;
        case BLACK_PEN:
            return &state.blackPen;
        case NULL_PEN:
            return &state.nullPen;
        case SYSTEM_FONT:
            return &state.systemFont;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(Lock());
    auto* pen = new PenObject;
    pen->style = style;
    // A width of 0 or less becomes 1; the colour keeps just its three colour bytes.
    pen->width = std::clamp(width, 1, 4096);
    pen->color = color & 0xFFFFFF;
    State().objects.insert(pen);
    return reinterpret_cast<HPEN>(pen);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    std::lock_guard<std::mutex> hold(Lock());
    auto* brush = new BrushObject;
    brush->color = color & 0xFFFFFF;
    State().objects.insert(brush);
    return reinterpret_cast<HBRUSH>(brush);
}

int GetTextCharsetInfo(HDC dc, FONTSIGNATURE* signature, DWORD /*flags*/) {
    std::lock_guard<std::mutex> hold(Lock());
    // Cleared before the handle is checked, so the caller reads zeros after a failure or for a
    // font without a face.
    if (signature)
        *signature = FONTSIGNATURE{};
    DcObject* context = FindDc(dc);
    if (!context)
        return DEFAULT_CHARSET;
    FT_Face face = context->state.font->face;
    if (face && signature) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. The code page fields exist from
        // version 1 of the table on, so for version 0 they stay zero.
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

DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* set) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    std::vector<WCRANGE> ranges;
    DWORD supported = 0;
    if (FT_Face face = context->state.font->face) {
        FT_UInt glyph = 0;
        // Characters come in ascending order, and glyph 0 marks the end. One that follows directly
        // on the last range extends it, another opens a new range: 0x41, 0x42, 0x43 and 0x61
        // become a range of 3 from 0x41 and a range of 1. The loop ends after 0xFFFF because a
        // WCRANGE starts at a 16-bit character.
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= 0xFFFF;
             c = FT_Get_Next_Char(face, c, &glyph)) {
            if (!ranges.empty() && ranges.back().wcLow + ranges.back().cGlyphs == c &&
                ranges.back().cGlyphs < 0xFFFF)
                ++ranges.back().cGlyphs;
            else
                ranges.push_back(WCRANGE{static_cast<WCHAR>(c), 1});
            ++supported;
        }
    }
    // Room for the header and at least one range, even for a font with none. A caller asks with a
    // null set first, allocates that many bytes and calls again; the size of the buffer is not
    // checked here.
    const size_t size =
        offsetof(GLYPHSET, ranges) + std::max<size_t>(ranges.size(), 1) * sizeof(WCRANGE);
    if (set) {
        set->cbThis = static_cast<DWORD>(size);
        set->flAccel = 0;
        set->cGlyphsSupported = supported;
        set->cRanges = static_cast<DWORD>(ranges.size());
        if (!ranges.empty())
            std::memcpy(reinterpret_cast<char*>(set) + offsetof(GLYPHSET, ranges), ranges.data(),
                        ranges.size() * sizeof(WCRANGE));
    }
    return static_cast<DWORD>(size);
}

// ---- Colours and modes

COLORREF SetTextColor(HDC dc, COLORREF color) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return CLR_INVALID;
    // Colour setters return the old value, so a caller can restore it. CLR_INVALID stands for
    // failure, which no stored colour can equal after the masking below.
    COLORREF previous = context->state.text;
    context->state.text = color & 0xFFFFFF;
    if (context->recording) // the line is made only for a log that keeps it
        Log(*context, "SetTextColor " + Colour(color));
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return CLR_INVALID;
    COLORREF previous = context->state.background;
    context->state.background = color & 0xFFFFFF;
    if (context->recording) // the line is made only for a log that keeps it
        Log(*context, "SetBkColor " + Colour(color));
    return previous;
}

COLORREF GetBkColor(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    return context ? context->state.background : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    // Checked before the state is touched, so a refused mode leaves the old one in force.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int previous = context->state.backgroundMode;
    context->state.backgroundMode = mode;
    if (context->recording)
        Log(*context, std::string("SetBkMode ") + (mode == OPAQUE ? "OPAQUE" : "TRANSPARENT"));
    return previous;
}

// ---- Saved states

int SaveDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    // The saved copy refers to the same objects as the current state, so they are counted a second
    // time. The level returned starts at 1 and is what RestoreDC takes.
    Hold(context->state, +1);
    int level = static_cast<int>(context->saved.size());
    if (context->recording)
        Log(*context, "SaveDC " + std::to_string(level));
    return level;
}

BOOL RestoreDC(HDC dc, int saved) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    int levels = static_cast<int>(context->saved.size());
    // A positive number names a level, a negative one counts back from the newest: with 3 levels,
    // -1 means 3 and -3 means 1, while -4 gives 0 and is refused.
    int level = saved < 0 ? levels + 1 + saved : saved;
    if (saved == 0 || level < 1 || level > levels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Release(context, context->state);
    // Levels above the target are discarded, and the target is then used up as well: with 3 saved,
    // restoring level 2 leaves one. Each discarded state gives its counts back.
    while (static_cast<int>(context->saved.size()) > level) {
        Release(context, context->saved.back());
        context->saved.pop_back();
    }
    context->state = context->saved.back();
    context->saved.pop_back();
    // The restored state's holds move over from its saved copy to the current state.
    if (!context->state.bitmap->stock)
        context->state.bitmap->owner = context;
    if (context->recording)
        Log(*context, "RestoreDC " + std::to_string(saved));
    return TRUE;
}

// ---- Mapping

int SetMapMode(HDC dc, int mode) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return 0;
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DcState& s = context->state;
    int previous = s.mapMode;
    s.mapMode = mode;
    // MM_TEXT means one unit per pixel, so scaling set earlier is undone. The origins are kept.
    if (mode == MM_TEXT) {
        s.windowExt = SIZE{1, 1};
        s.viewportExt = SIZE{1, 1};
    }
    if (context->recording)
        Log(*context, "SetMapMode " + std::to_string(mode));
    return previous;
}

int GetMapMode(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    return context ? context->state.mapMode : 0;
}

namespace {

BOOL SetOrigin(HDC dc, int x, int y, POINT* previous, bool window) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    // A reference to the field itself, so that the old value can be handed out and the new one
    // stored by the same lines for either origin.
    POINT& origin = window ? context->state.windowOrg : context->state.viewportOrg;
    if (previous)
        *previous = origin;
    origin = POINT{x, y};
    if (context->recording)
        Log(*context,
            std::string(window ? "SetWindowOrgEx " : "SetViewportOrgEx ") + Point(origin));
    return TRUE;
}

BOOL SetExtent(HDC dc, int x, int y, SIZE* previous, bool window) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    SIZE& extent = window ? context->state.windowExt : context->state.viewportExt;
    if (previous)
        *previous = extent;
    // In MM_TEXT the extents stay at 1: the call succeeds and reports the old extent, but changes
    // and logs nothing.
    if (context->state.mapMode == MM_TEXT)
        return TRUE;
    // Each extent is the divisor in one direction of the mapping, so zero is refused. Negative
    // values are allowed and flip the axis.
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    extent = SIZE{x, y};
    if (context->recording)
        Log(*context, std::string(window ? "SetWindowExtEx " : "SetViewportExtEx ") +
                          std::to_string(x) + "," + std::to_string(y));
    return TRUE;
}

BOOL Convert(HDC dc, POINT* points, int count, bool toDevice) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (count < 0 || (count > 0 && !points)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Converts in place, so the array must be writable; a count of 0 succeeds even with a null
    // pointer.
    for (int i = 0; i < count; ++i)
        points[i] =
            toDevice ? ToDevice(context->state, points[i]) : ToLogical(context->state, points[i]);
    return TRUE;
}

} // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetOrigin(dc, x, y, previous, true);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetOrigin(dc, x, y, previous, false);
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetExtent(dc, x, y, previous, true);
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetExtent(dc, x, y, previous, false);
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    return Convert(dc, points, count, true);
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    return Convert(dc, points, count, false);
}

// ---- Shapes

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.position;
    // Kept in logical units and mapped only when a line is drawn, so a mapping changed in between
    // moves the starting point too.
    context->state.position = POINT{x, y};
    if (context->recording)
        Log(*context, "MoveToEx " + Point(context->state.position));
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    DcState& s = context->state;
    POINT to{x, y};
    // Has to come before the position is updated, since both branches start the line at the old
    // one.
    if (context->recording)
        Log(*context, "LineTo " + Point(to) + " from " + Point(s.position) + " " + Describe(s.pen));
    else
        RasterLine(*context, ToDevice(s, s.position), ToDevice(s, to));
    s.position = to;
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (count < 2 || !points) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The points are drawn pair by pair; the current position is neither used nor changed, unlike
    // with LineTo.
    DcState& s = context->state;
    if (context->recording)
        Log(*context, "Polyline" + Points(points, count) + " " + Describe(s.pen));
    else
        for (int i = 1; i < count; ++i)
            RasterLine(*context, ToDevice(s, points[i - 1]), ToDevice(s, points[i]));
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    if (count < 2 || !points) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DcState& s = context->state;
    if (context->recording) {
        Log(*context,
            "Polygon" + Points(points, count) + " " + Describe(s.pen) + " " + Describe(s.brush));
        return TRUE;
    }
    // The raster side takes mapped points, while the log above keeps the caller's logical ones.
    std::vector<POINT> device;
    for (int i = 0; i < count; ++i)
        device.push_back(ToDevice(s, points[i]));
    RasterPolygon(*context, device);
    return TRUE;
}

namespace {

// Negative extents flip an axis and a caller may pass swapped corners, so the mapped corners are
// put in order. With a vertical scale of -1, top 0 and bottom 10 map to 0 and -10 and come back as
// top -10 and bottom 0.
RECT DeviceRect(const DcState& s, int left, int top, int right, int bottom) {
    POINT a = ToDevice(s, POINT{left, top});
    POINT b = ToDevice(s, POINT{right, bottom});
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    DcState& s = context->state;
    if (context->recording)
        Log(*context, "Rectangle " + Rect(RECT{left, top, right, bottom}) + " " + Describe(s.pen) +
                          " " + Describe(s.brush));
    else
        RasterRectangle(*context, DeviceRect(s, left, top, right, bottom));
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context)
        return FALSE;
    DcState& s = context->state;
    if (context->recording) {
        Log(*context, "RoundRect " + Rect(RECT{left, top, right, bottom}) + " " +
                          std::to_string(width) + "," + std::to_string(height) + " " +
                          Describe(s.pen) + " " + Describe(s.brush));
        return TRUE;
    }
    // The corner size is a length, so the mapped origin has to come off again. At a scale of 2
    // with a viewport origin of 10, a width of 8 maps to 26 and zero to 10, which leaves 16.
    POINT corner = ToDevice(s, POINT{width, height});
    POINT zero = ToDevice(s, POINT{0, 0});
    RasterRoundRect(*context, DeviceRect(s, left, top, right, bottom), std::abs(corner.x - zero.x),
                    std::abs(corner.y - zero.y));
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    Object* object = FindObject(handle);
    // Uses the brush it is given, not the selected one. A handle to another kind of object is
    // refused here, before the cast below.
    if (!context || !object || object->kind != Kind::Brush || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* brush = static_cast<BrushObject*>(object);
    // A hollow brush paints nothing, yet the call succeeds, and a recording context still logs it.
    if (context->recording)
        Log(*context, "FillRect " + Rect(*rect) + " " + Describe(brush));
    else if (!brush->hollow)
        RasterFill(*context,
                   DeviceRect(context->state, rect->left, rect->top, rect->right, rect->bottom),
                   brush->color);
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    // PATINVERT is the one operation supported; any other code fails with an error and draws
    // nothing.
    if (!context || rop != PATINVERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char op[16];
    std::snprintf(op, sizeof op, "0x%08X", static_cast<unsigned>(rop));
    // A negative width or height gives swapped edges, which the log shows as they are and
    // DeviceRect puts in order for drawing.
    const RECT rect{x, y, x + width, y + height};
    if (context->recording)
        Log(*context, "PatBlt " + Rect(rect) + " rop=" + op + " " + Describe(context->state.brush));
    else
        RasterPatInvert(*context,
                        DeviceRect(context->state, rect.left, rect.top, rect.right, rect.bottom),
                        *context->state.brush);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = FindDc(dc);
    if (!context || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The log line names neither pen nor brush, unlike those of the other shapes.
    if (context->recording)
        Log(*context, "DrawFocusRect " + Rect(*rect));
    else
        RasterInvertDottedFrame(
            *context, DeviceRect(context->state, rect->left, rect->top, rect->right, rect->bottom));
    return TRUE;
}
