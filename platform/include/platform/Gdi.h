#pragma once

// Device contexts and fonts, with the Win32 calls' contracts.
//
// The installed faces are those of the font configuration (the layer's setting
// SetFontConfigurationFile in HostSettings.h, else the environment variable RAVLIN_FONT_CONFIG
// naming a configuration file, else the system's current one). A face is reported under every
// family name of an installed sfnt font (TrueType and CFF outlines), as a TrueType face,
// and under every name that the configuration binds strongly to such a family (so a
// metric-compatible family stands in for the name it replaces); BDF and PCF fonts are
// raster faces. Names that the ANSI code page cannot hold, or longer than
// LF_FACESIZE - 1 bytes, are left out.

#include "platform/Geometry.h"
#include "platform/Types.h"

struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
// The layer has no regions: a region handle is only ever null.
struct HRGN__;
using HRGN = HRGN__*;
using HGDIOBJ = void*;

inline constexpr int LF_FACESIZE = 32;

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
inline constexpr BYTE CLIP_TT_ALWAYS = 0x20;
inline constexpr BYTE DEFAULT_QUALITY = 0;
// Pitch and family: the low bits the pitch, the high bits the family.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0;
inline constexpr BYTE FF_SWISS = 0x20;

// Font types of the enumeration.
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Unicode-subset bits 0-127 and code-page bits 0-63 of a font.
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

// A memory context; null asks for one compatible with the screen, which always exists.
// It draws with the back end of the context it is compatible with (the screen's: see
// SetScreen in HostSettings.h). It starts with the system font (a font without a face:
// GetTextCharsetInfo reports zeros for it), a black pen, a white brush and a 1 x 1
// bitmap that nothing is drawn into; black text on an opaque white background, the
// text mapping mode, position (0, 0).
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not a live context.
PLATFORM_API BOOL DeleteDC(HDC dc);

// Opens the face that the name is bound to (an uninstalled name: the configuration's best
// match for it). The weight and italic flag choose among the family's faces; the other
// values are kept. Null when no face can be opened.
// A positive height is the cell height (the size whose ascent and descent, from the OS/2
// table's win metrics, add up to it), a negative one the character height (the em); 0
// stands for 16. The underline flag underlines text output.
PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                               DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                               DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCSTR face);
// Selects a font, pen, brush or bitmap into the context and returns the object of its
// kind that it replaces; null for a handle that is not a live context or object, and
// for a bitmap selected into another context.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a handle that is not a live object, and for one still selected into a
// context (or held by one of its saved states). Stock objects stay: TRUE.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);

// Calls proc once per installed face name (sorted by its bytes), or only for the name
// given (compared without regard to the case of A-Z), until it returns 0. Returns the
// last answer of proc, 0 when there is no face. The enumeration gives no metrics: the
// text metrics are zero but for the weight, italic flag and character set.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                              LPARAM data);
PLATFORM_API int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data);

// The selected font's signature: fsUsb from the OS/2 table's ulUnicodeRange1-4, fsCsb
// from its ulCodePageRange1-2 (version 1 and later); zeros without an OS/2 table or
// without a face. Returns the font's character set, DEFAULT_CHARSET for a handle that is
// not a live context. signature may be null.
PLATFORM_API int GetTextCharsetInfo(HDC dc, FONTSIGNATURE* signature, DWORD flags);

// ---- Colours, pens, brushes, stock objects

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c);
}
inline constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>(c >> 8);
}
inline constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>(c >> 16);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// A pen of the style, width (0 counts as 1) and colour. Dashed and dotted pens draw
// dashes only at width 1; wider ones draw solid. Null for an unknown style.
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
// One of the stock objects above; null for any other number.
PLATFORM_API HGDIOBJ GetStockObject(int object);

// ---- Text

using TEXTMETRIC = TEXTMETRICA;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
// Code points go to the font's character map as they are, placed by advance: no
// reordering and no shaping.
inline constexpr UINT ETO_IGNORELANGUAGE = 0x1000;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// The selected font's metrics, in logical units.
PLATFORM_API BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
inline BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    return GetTextMetricsA(dc, metrics);
}
// The width of the text as output lays it out without ETO_IGNORELANGUAGE, and the
// font's height. The 8-bit form takes text in the ANSI code page.
PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
// Text with its cell's top-left corner at (x, y). ETO_OPAQUE fills rect with the
// background colour first, ETO_CLIPPED keeps the text inside rect; with no characters
// only the fill happens. An opaque background mode fills the text's cell. Spacing arrays
// are not supported: dx must be null.
PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                              UINT count, const int* dx);
PLATFORM_API BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                              UINT count, const int* dx);
// Each returns the value before (CLR_INVALID, or 0 for the mode, on a bad handle).
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC dc);
PLATFORM_API int SetBkMode(HDC dc, int mode);

// ---- State

// Pushes the context's state; returns its number (1 for the first), 0 on failure.
PLATFORM_API int SaveDC(HDC dc);
// Back to a saved state: -1 the latest, a positive number that state (later ones are
// dropped with it). FALSE for a state that is not saved.
PLATFORM_API BOOL RestoreDC(HDC dc, int saved);

// ---- Shapes. Lines leave out their end point; fills leave out their right and bottom
// edges; nothing is smoothed.

PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
// Filled with the brush (alternate rule) and outlined with the pen.
PLATFORM_API BOOL Polygon(HDC dc, const POINT* points, int count);
PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
PLATFORM_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width,
                            int height);
// Fills with the brush alone; no pen.
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts every other pixel of the rectangle's one-pixel outline (a dotted frame), so that
// drawing the same rectangle again takes it away. FALSE for a bad context or no rectangle.
PLATFORM_API BOOL DrawFocusRect(HDC dc, const RECT* rect);

// The raster operation of PatBlt that inverts through the selected brush's pattern
// (destination exclusive-or pattern), so that the same call again takes it away.
inline constexpr DWORD PATINVERT = 0x005A0049;
// Paints the rectangle (x, y, x + width, y + height) with the selected brush by the raster
// operation; PATINVERT is the only one offered. FALSE (ERROR_INVALID_PARAMETER) for a bad
// context or another operation.
PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// ---- Mapping: device = (logical - window origin) * viewport extent / window extent +
// viewport origin. In MM_TEXT the extents are 1:1 and cannot be set.

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;

// Each returns the value before (0 / FALSE on failure); previous may be null.
PLATFORM_API int SetMapMode(HDC dc, int mode);
PLATFORM_API BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
PLATFORM_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
PLATFORM_API BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
PLATFORM_API BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
PLATFORM_API BOOL LPtoDP(HDC dc, POINT* points, int count);
PLATFORM_API BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Bitmaps. Every bitmap the layer makes is 32 bits a pixel, whatever the context.

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// The resource type of bitmaps (as MAKEINTRESOURCE(2)).
inline const LPCSTR RT_BITMAP = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(2));

// A bitmap of the size, black, for the context (null: the screen). Null for a size below
// 1 or too large.
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Fills a BITMAP for a bitmap, a LOGFONTA for a font; returns the bytes written, 0 when
// the handle is not a live bitmap or font or the buffer is too small.
PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// The bitmap resource (an integer id) of the module, or of the first module along the
// resource chain that holds it when module is null.
PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
inline HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
    return LoadBitmapA(module, name);
}
inline constexpr UINT IMAGE_BITMAP = 0;
// A bitmap resource as LoadBitmapA finds it, scaled (nearest pixel) to width and height
// (0 and 0 keep its size; one 0 keeps that side). Only IMAGE_BITMAP and no flags are
// served: null with ERROR_INVALID_PARAMETER otherwise, ERROR_RESOURCE_NAME_NOT_FOUND when
// no module holds the bitmap.
PLATFORM_API HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height,
                               UINT flags);
// Copies pixels of source's bitmap (SRCCOPY only).
PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                         int sourceY, DWORD rop);
// Device-independent pixels: uncompressed, 1, 4, 8, 16 (5-5-5), 24 or 32 bits a pixel,
// rows padded to 4 bytes, bottom row first for a positive height. Source y counts along
// the rows as stored (from the bottom of a bottom-up picture). The bits must hold every
// row the header gives (for SetDIBitsToDevice: the lines given, from startScan on).
PLATFORM_API int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight,
                               int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                               const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
PLATFORM_API int SetDIBitsToDevice(HDC dc, int destX, int destY, DWORD width, DWORD height,
                                   int sourceX, int sourceY, UINT startScan, UINT lines,
                                   const void* bits, const BITMAPINFO* info, UINT usage);
// Copies rows of the bitmap (row startScan is the bottom row of a bottom-up header) into
// bits in the header's format, and fills the colour table for depths up to 8. With null
// bits, only sets the header's image size. Returns the lines copied, 0 on failure.
PLATFORM_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits,
                           BITMAPINFO* info, UINT usage);

// ---- Text in a rectangle, and the drawn parts of controls (their plain look). Each is
// made of the calls above, so a recording context logs what they draw.

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_EXTERNALLEADING = 0x0200;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Text laid out in the rectangle with the selected font and colours: lines broken at line
// feeds (not with DT_SINGLELINE) and, with DT_WORDBREAK, between words that pass the
// right edge; aligned left, centred or right, and vertically (DT_VCENTER, DT_BOTTOM) for a
// single line. An ampersand marks the next character as a mnemonic and is not drawn
// ("&&" draws one ampersand), unless DT_NOPREFIX; the mnemonic is not underlined. DT_END_ELLIPSIS
// ends a single line that does not fit with "...". Output is clipped to the rectangle unless
// DT_NOCLIP. With DT_CALCRECT nothing is drawn: the rectangle's right and bottom become the text's
// extent. count -1 takes the text up to its terminator. Returns the height of the text, 0 on
// failure (a bad context or a null text or rectangle).
PLATFORM_API int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;

inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
inline constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
inline constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;
inline constexpr UINT DFCS_FLAT = 0x4000;
inline constexpr UINT DFCS_MONO = 0x8000;

// A control's part in the system colours: a push button's raised (or, pushed, sunken)
// face, a check box's or radio button's box with its mark, a scroll or caption button with
// its arrow or glyph, a size grip. With DFCS_ADJUSTRECT the rectangle becomes what is left
// inside: a push button loses its 2-pixel edge on each side; every other kind keeps its
// rectangle whole. FALSE for a bad context, a null rectangle or an unknown type.
PLATFORM_API BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);

inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT BDR_OUTER = 0x0003;
inline constexpr UINT BDR_INNER = 0x000C;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000;
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_MONO = 0x8000;

// One or two 1-pixel borders (outer, then inner) on the sides that flags name, raised or
// sunken in the system colours (BF_FLAT: a flat shadow-coloured line; BF_MONO: black);
// BF_MIDDLE fills the inside with the face colour; BF_ADJUST leaves the rectangle as what
// is inside the borders. FALSE for a bad context or a null rectangle.
PLATFORM_API BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
