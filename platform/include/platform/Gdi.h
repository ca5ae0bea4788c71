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

#include "platform/Types.h"

struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

inline constexpr int LF_FACESIZE = 32;

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
inline constexpr BYTE CLIP_TT_ALWAYS = 0x20;
inline constexpr BYTE DEFAULT_QUALITY = 0;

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
// It starts with a font without a face selected.
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not a live context.
PLATFORM_API BOOL DeleteDC(HDC dc);

// Opens the face that the name is bound to (an uninstalled name: the configuration's best
// match for it). The weight and italic flag choose among the family's faces; the other
// values are kept. Null when no face can be opened.
PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                               DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                               DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                               DWORD pitchAndFamily, LPCSTR face);
// Selects a font into the context and returns the one it replaces; null for a handle
// that is not a live context or font.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a handle that is not a live font, and for a font still selected into a
// context.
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
