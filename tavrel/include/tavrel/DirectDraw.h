#pragma once

// Thin wrappers over DirectDraw for full-screen output with page flipping: the DirectDraw
// object, a surface and a palette. Every operation returns DirectDraw's result code (0 on
// success) and never throws. Each wrapper holds one reference to its interface, which its
// destructor does not give back: the owner calls Shutdown, Delete or SafeDelete first.
//
// Surfaces restore themselves on request: with auto-restore set, a blit, flip, device
// context call or palette change that finds the surface lost restores it and tries once
// more.

#include "platform/CString.h"
#include "platform/DirectDraw.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CDirectDrawSurface;
class CDirectDrawPalette;

class TAVREL_API CDirectDraw : public CObject {
    DECLARE_DYNAMIC(CDirectDraw)
public:
    CDirectDraw();
    ~CDirectDraw() override;
    CDirectDraw(const CDirectDraw&) = delete;
    CDirectDraw& operator=(const CDirectDraw&) = delete;

    // Makes the DirectDraw object through COM and initialises it for the driver (null: the
    // primary display's); on failure none is held.
    HRESULT Initialise(GUID* driver);
    // 0 for any success.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    // Remembers the size when the mode is set.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags);
    // The primary surface with one back buffer, into primary; the back buffer is then
    // reached with AttachBackBuffer. The integer is not used.
    HRESULT CreateFlipChain(int unused, CDirectDrawSurface& primary);
    // An off-screen plain surface of the size.
    HRESULT CreateMemorySurface(int width, int height, CDirectDrawSurface& surface);
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, CDirectDrawPalette& palette);
    HRESULT WaitForVBlank(DWORD flags);
    // Gives the DirectDraw object back.
    void Shutdown();

    // "DirectDraw error code <decimal> (0x<hex>) - " and the code's message ("Unknown" for
    // a code without one).
    static CString GetErrorString(HRESULT code);

private:
    HRESULT CreateSurface(DDSURFACEDESC& description, CDirectDrawSurface& surface);

    IDirectDraw2* m_directDraw;
    DWORD m_displayWidth;
    DWORD m_displayHeight;
};

class TAVREL_API CDirectDrawSurface : public CObject {
    DECLARE_DYNAMIC(CDirectDrawSurface)
public:
    CDirectDrawSurface();
    ~CDirectDrawSurface() override;
    CDirectDrawSurface(const CDirectDrawSurface&) = delete;
    CDirectDrawSurface& operator=(const CDirectDrawSurface&) = delete;

    // Holds the surface (taking a reference) and returns the result of reading its
    // description.
    HRESULT AttachInterface(IDirectDrawSurface3* surface);
    // The front surface's back buffer, into this wrapper, with auto-restore cleared. The
    // integer is not used.
    HRESULT AttachBackBuffer(CDirectDrawSurface& front, int unused);
    void SetAutoRestore(int autoRestore) { m_autoRestore = autoRestore; }

    HRESULT BlitFast(int x, int y, CDirectDrawSurface& source, RECT* sourceRect, DWORD flags);
    // From the rectangle of dest's size at sourceOrigin, with the raster operation.
    HRESULT BlitROP(CRect dest, CDirectDrawSurface& source, CPoint sourceOrigin, DWORD flags,
                    DWORD rop);
    HRESULT Flip(DWORD flags);
    // Null on failure, with the code through error when it is given.
    HDC GetDC(HRESULT* error);
    HRESULT ReleaseDC(HDC dc);
    HRESULT SetPalette(CDirectDrawPalette& palette);
    HRESULT Restore();
    // Give the surface back; SafeDelete only when one is held.
    void Delete();
    void SafeDelete();

private:
    // Runs call; a lost surface is restored and the call made once more when auto-restore
    // is set.
    template <class Call> HRESULT WithRestore(Call call);

    IDirectDrawSurface3* m_surface;
    int m_autoRestore;
};

class TAVREL_API CDirectDrawPalette : public CObject {
    DECLARE_DYNAMIC(CDirectDrawPalette)
public:
    CDirectDrawPalette();
    ~CDirectDrawPalette() override;
    CDirectDrawPalette(const CDirectDrawPalette&) = delete;
    CDirectDrawPalette& operator=(const CDirectDrawPalette&) = delete;

    // Holds the palette, taking a reference.
    void AttachInterface(IDirectDrawPalette* palette);
    void Delete();
    void SafeDelete();
    operator IDirectDrawPalette*() const { return m_palette; }

private:
    IDirectDrawPalette* m_palette;
};
