/*
 * Holds one reference to an IDirectDrawSurface3 and forwards drawing calls to it. The surface
 * arrives either through AttachInterface, which adds a reference, or through AttachBackBuffer,
 * which takes it from a front surface; Delete gives it back. Blits, flips, device contexts and
 * palette changes go through WithRestore, which can recover a lost surface and repeat the call.
 */
#include <cstring>

#include "tavrel/DirectDraw.h"

IMPLEMENT_DYNAMIC(CDirectDrawSurface, CObject)

// Calls on a wrapper that holds no surface answer E_POINTER rather than fail on it.

CDirectDrawSurface::CDirectDrawSurface() : m_surface(nullptr), m_autoRestore(0) {}

CDirectDrawSurface::~CDirectDrawSurface() = default;

template <class Call> HRESULT CDirectDrawSurface::WithRestore(Call call) {
    if (m_surface == nullptr)
        return E_POINTER;
    HRESULT result = call();
    // While m_autoRestore is 0 the caller sees DDERR_SURFACELOST and has to call Restore itself.
    // Otherwise the call is repeated once at most, and a second loss is returned. Restoring brings
    // back the memory, not the picture that was in it.
    if (result != DDERR_SURFACELOST || !m_autoRestore)
        return result;
    HRESULT restored = m_surface->Restore();
    if (FAILED(restored))
        return restored;
    return call();
}

HRESULT CDirectDrawSurface::AttachInterface(IDirectDrawSurface3* surface) {
    if (surface == nullptr)
        return E_POINTER;
    m_surface = surface;
    m_surface->AddRef();
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    return m_surface->GetSurfaceDesc(&description);
}

HRESULT CDirectDrawSurface::AttachBackBuffer(CDirectDrawSurface& front, int /*unused*/) {
    m_autoRestore = 0;
    // The pointer is cleared without a Release, so a surface held earlier must be deleted before
    // this call.
    m_surface = nullptr;
    if (front.m_surface == nullptr)
        return E_POINTER;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface3* back = nullptr;
    HRESULT result = front.m_surface->GetAttachedSurface(&caps, &back);
    if (FAILED(result))
        return result;
    // GetAttachedSurface has already added a reference for the caller, so none is added here.
    m_surface = back;
    return result;
}

HRESULT CDirectDrawSurface::BlitFast(int x, int y, CDirectDrawSurface& source, RECT* sourceRect,
                                     DWORD flags) {
    return WithRestore([&] {
        return m_surface->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), source.m_surface,
                                  sourceRect, flags);
    });
}

HRESULT CDirectDrawSurface::BlitROP(CRect dest, CDirectDrawSurface& source, CPoint sourceOrigin,
                                    DWORD flags, DWORD rop) {
    // The source rectangle takes its size from `dest`, so nothing is stretched: a dest of
    // (10,20)-(110,70) with origin (5,5) reads (5,5)-(105,55).
    CRect sourceRect(sourceOrigin.x, sourceOrigin.y, sourceOrigin.x + (dest.right - dest.left),
                     sourceOrigin.y + (dest.bottom - dest.top));
    DDBLTFX effects;
    std::memset(&effects, 0, sizeof effects);
    effects.dwSize = sizeof effects;
    effects.dwROP = rop;
    return WithRestore([&] {
        return m_surface->Blt(&dest, source.m_surface, &sourceRect, flags | DDBLT_ROP, &effects);
    });
}

HRESULT CDirectDrawSurface::Flip(DWORD flags) {
    return WithRestore([&] { return m_surface->Flip(nullptr, flags); });
}

HDC CDirectDrawSurface::GetDC(HRESULT* error) {
    HDC dc = nullptr;
    HRESULT result = WithRestore([&] { return m_surface->GetDC(&dc); });
    if (FAILED(result)) {
        // `error` may be null, and it is written only on failure; after a success it keeps its old
        // value.
        if (error != nullptr)
            *error = result;
        return nullptr;
    }
    return dc;
}

HRESULT CDirectDrawSurface::ReleaseDC(HDC dc) {
    return WithRestore([&] { return m_surface->ReleaseDC(dc); });
}

HRESULT CDirectDrawSurface::SetPalette(CDirectDrawPalette& palette) {
    return WithRestore([&] { return m_surface->SetPalette(palette); });
}

HRESULT CDirectDrawSurface::Restore() {
    if (m_surface == nullptr)
        return E_POINTER;
    return m_surface->Restore();
}

void CDirectDrawSurface::Delete() {
    if (m_surface != nullptr)
        m_surface->Release();
    m_surface = nullptr;
}

void CDirectDrawSurface::SafeDelete() {
    if (m_surface != nullptr)
        Delete();
}
