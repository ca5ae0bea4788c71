#pragma once

// DirectDraw as the system reaches it: made through COM under CLSID_DirectDraw as
// IDirectDraw2, with surfaces held as IDirectDrawSurface3 and palettes as
// IDirectDrawPalette. Each interface declares only the calls the system makes. The layer
// has no DirectDraw of its own (there is no display to flip): nothing answers
// CLSID_DirectDraw until a host or a test registers a class under it (RegisterComClass in
// HostSettings.h).

#include "platform/Com.h"
#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Window.h"

inline constexpr CLSID CLSID_DirectDraw = {
    0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
inline constexpr IID IID_IDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr IID IID_IDirectDrawSurface3 = {
    0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};

// The surface has been lost (its memory was taken back) and must be restored.
inline constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);

// Which fields of a surface description are valid.
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

// Blt takes its raster operation from the effects record.
inline constexpr DWORD DDBLT_ROP = 0x00020000;

struct DDSCAPS {
    DWORD dwCaps;
};

// A surface's description, of the 108 bytes the calls that take one expect: the fields
// the system fills, the rest reserved (zero).
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    BYTE reserved[80];
    DDSCAPS ddsCaps;
};
static_assert(sizeof(DDSURFACEDESC) == 108);

// Effects of a blit, 100 bytes: the system sets only the raster operation.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    BYTE reserved[88];
};
static_assert(sizeof(DDBLTFX) == 100);

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct IDirectDrawPalette : IUnknown {};

// The surface interface that creation answers; the system asks it for
// IDirectDrawSurface3 at once.
struct IDirectDrawSurface : IUnknown {};

struct IDirectDrawSurface3 : IUnknown {
    virtual HRESULT Blt(RECT* dest, IDirectDrawSurface3* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* effects) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface3* source, RECT* sourceRect,
                            DWORD flags) = 0;
    virtual HRESULT Flip(IDirectDrawSurface3* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface3** surface) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* description) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;

protected:
    ~IDirectDrawSurface3() = default;
};

struct IDirectDraw2 : IUnknown {
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface,
                                  IUnknown* outer) = 0;
    // The driver's GUID, or null for the primary display's.
    virtual HRESULT Initialize(GUID* driver) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw2() = default;
};

// ---- DirectDraw 7, bound at run time: "DDRAW.DLL" is loaded by name and its two entry
// points looked up (the layer has no such module; a host or a test may install one,
// InstallBuiltinModule in HostSettings.h).

inline constexpr HRESULT DD_OK = 0;

inline constexpr IID IID_IDirectDraw7 = {
    0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// Which devices the enumeration reports besides the primary display.
inline constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001;
inline constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x00000002;

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

// The system makes no call on it beyond IUnknown's.
struct IDirectDraw7 : IUnknown {
protected:
    ~IDirectDraw7() = default;
};

// Called once per device: its GUID (null for the primary display), description and driver
// name; FALSE stops the enumeration.
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* driver, LPSTR description, LPSTR driverName,
                                     LPVOID context, HMONITOR monitor);
// The entry points "DirectDrawCreateEx" and "DirectDrawEnumerateExA".
using LPDIRECTDRAWCREATEEX = HRESULT (*)(GUID* driver, LPVOID* object, REFIID iid, IUnknown* outer);
using LPDIRECTDRAWENUMERATEEXA = HRESULT (*)(LPDDENUMCALLBACKEXA callback, LPVOID context,
                                             DWORD flags);
