#pragma once

// The layer's drawing objects behind HDC, HFONT, HPEN, HBRUSH and HBITMAP, and the lock
// that guards them. Only handles found in the live set are ever followed, so a stale or
// foreign handle gives the call's failure instead of a crash. Every call takes the one
// lock: faces are shared among fonts and contexts of all threads.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/TextGlyphs.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo cairo_t;
typedef struct hb_font_t hb_font_t;

namespace gdi {

enum class Kind { Font, Pen, Brush, Bitmap };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    int selections = 0; // states of contexts that hold it
    bool stock = false;
};

// One opened face file, shared by every font on it; kept for the life of the process.
struct FaceRecord {
    std::string file;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo = nullptr;
    hb_font_t* hb = nullptr;       // at the face's design units; scaled per use
    bool symbol = false;           // has a symbol character map (code points also at U+F0xx)
    std::vector<std::uint8_t> ink; // by glyph: 0 not yet read, 1 leaves ink, 2 leaves none
};

struct FontObject : Object {
    FontObject() : Object(Kind::Font) {}
    LOGFONTA logFont{};
    FT_Face face = nullptr;       // null: a font without a face (the system font)
    FaceRecord* record = nullptr; // the face drawn with (the system font: a default face)
};

struct PenObject : Object {
    PenObject() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : Object {
    BrushObject() : Object(Kind::Brush) {}
    COLORREF color = 0;
    bool hollow = false;
    // Alternate pixels black and white, by (x + y) parity in device units: the pattern
    // trackers invert with, so that what lies under them stays visible.
    bool halftone = false;
};

// Pixels 0x00RRGGBB, top row first, rows of width pixels.
struct BitmapObject : Object {
    BitmapObject() : Object(Kind::Bitmap) {}
    ~BitmapObject() override;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    cairo_surface_t* surface = nullptr; // made on first raster drawing
    cairo_t* text = nullptr;            // the context text is drawn with
    const void* owner = nullptr;        // the context it is selected into
};

struct DcState {
    FontObject* font = nullptr;
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    BitmapObject* bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT position{0, 0};
};

// A printer context's page and document (Print.h).
struct PrinterState {
    int width = 0;
    int height = 0;
    bool refuseDocument = false;
    std::string pdfFile;
    bool inDocument = false;
    bool inPage = false;
    std::vector<std::vector<std::uint32_t>> pages; // a drawing printer's finished pages
};

struct DcObject {
    bool recording = false;
    std::unique_ptr<PrinterState> printer; // a printer's context only
    DcState state;
    std::vector<DcState> saved;
    std::vector<std::string> log;
    // The raster back end's last text output: each glyph's face and index.
    std::vector<std::pair<const FaceRecord*, unsigned>> lastGlyphs;
};

// Guards every object and FreeType, which shares one library among its faces.
std::mutex& Lock();
FT_Library FreeType(); // under Lock(); null when FreeType cannot start

// The process's halftone brush (a stock object: never deleted).
HBRUSH HalftoneBrush();

// Under Lock().
FontObject* NewFont(const LOGFONTA& logFont, FaceRecord* record);
DcObject* FindDc(HDC dc);           // null (ERROR_INVALID_HANDLE set) for a handle not live
Object* FindObject(HGDIOBJ handle); // null for a handle that is not a live object
void RegisterObject(Object* object);
// The cached face of a file, opened on first use; null when it cannot be opened.
FaceRecord* CachedFace(const std::string& file, int index);
// The face the system font draws with; null when there is none.
FaceRecord* DefaultFace();
// The face fontconfig ranks first for a character the font's own face lacks, asked with
// the font's name, weight and slant; null when no installed face holds it. Cached until
// the font configuration changes.
FaceRecord* LinkedFace(const LOGFONTA& font, char32_t c);
// Changes whenever the font configuration is set, before it is read again (and LinkedFace
// may answer anew). Reads the configuration first when it is to be read again.
unsigned FontCatalogueGeneration();
// Takes the seam's error for the creation when armed (and disarms it); 0 when not.
DWORD TakeCreationFailure(GdiCreation creation);

// Logical to device and back, under the context's mapping.
POINT ToDevice(const DcState& state, POINT point);
POINT ToLogical(const DcState& state, POINT point);
// Device units of a logical length along y (font heights), at least 1 for non-zero.
int ScaleHeight(const DcState& state, int height);
int UnscaleHeight(const DcState& state, int height);

std::string Describe(const Object* object);
std::string Colour(COLORREF color);
void Log(DcObject& dc, std::string line);

// Raster drawing into the selected bitmap, device coordinates (Raster.cpp).
void RasterLine(DcObject& dc, POINT from, POINT to);
void RasterFill(DcObject& dc, RECT rect, COLORREF color);
void RasterRectangle(DcObject& dc, RECT rect);
void RasterRoundRect(DcObject& dc, RECT rect, int width, int height);
void RasterPolygon(DcObject& dc, const std::vector<POINT>& points);
// Inverts every other pixel of the outline, by (x + y) parity so that corners and repeats
// agree.
void RasterInvertDottedFrame(DcObject& dc, RECT rect);
// Exclusive-or of the brush's pattern into the rectangle (a hollow brush changes nothing).
void RasterPatInvert(DcObject& dc, RECT rect, const BrushObject& brush);
// Sets every pixel of the rectangle that lies in the bitmap.
void FillPixels(BitmapObject& bitmap, LONGLONG left, LONGLONG top, LONGLONG right, LONGLONG bottom,
                std::uint32_t pixel);
cairo_surface_t* SurfaceOf(BitmapObject& bitmap); // null when it cannot be made
void MarkDirty(BitmapObject& bitmap);
void FlushSurface(BitmapObject& bitmap);

// Font metrics and text (Text.cpp).
struct FontMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
};
FontMetrics MetricsOf(DcObject& dc, FontObject& font);   // logical units
int TextWidth(DcObject& dc, const std::u32string& text); // logical units
void RasterText(DcObject& dc, POINT at, UINT options, const RECT* clip, const std::u32string& text);
// The order the recording back end shows text in without ETO_IGNORELANGUAGE.
std::u32string ShownOrder(const std::u32string& text);

} // namespace gdi
