/*
 * Wraps one IDirectDraw2 object: creates it through COM, sets its cooperative level and display
 * mode, makes surfaces and palettes from it, and turns error codes into text. Initialise has to
 * succeed first; before that, and again after Shutdown, m_directDraw is null. CreateFlipChain and
 * CreateMemorySurface only fill in a description and pass it to CreateSurface, which hands the
 * finished surface to a CDirectDrawSurface. A new surface or palette ends up held by the wrapper
 * passed in, because the creating reference is released here.
 */
#include "tavrel/DirectDraw.h"

#include <cstring>

#include "platform/Printf.h"

IMPLEMENT_DYNAMIC(CDirectDraw, CObject)

// Calls on a wrapper that holds no object answer E_POINTER rather than fail on it.

namespace {

struct ErrorText {
    // Unsigned because values such as 0x8876005F do not fit a signed 32-bit HRESULT, and a braced
    // initialiser refuses to narrow them.
    DWORD code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {0x8007000E, "DirectDraw does not have enough memory to perform the operation."},
    {0x80070057, "One or more of the input parameters is invalid."},
    {0x8876005F, "Unable to match primary surface creation request with existing primary surface."},
    {0x88760064, "One or more of the caps bits passed to the callback are incorrect."},
    {0x88760082, "DirectDraw received a pointer that was an invalid DirectDraw object"},
    {0x88760091, "The pixel format was invalid as specified."},
    {0x887600B4, "Operation could not be carried out because there is no alpha accleration "
                 "hardware present or available."},
    {0x887600D4, "Create function called without SetCooperativeLevel being called."},
    {0x887600E1, "Operation requires the application to have exclusive mode but the application "
                 "does not have exclusive mode."},
    {0x887600E6, "Flipping visible surfaces is not supported."},
    {0x88760154, "Operation could not be carried out because there is no hardware support for "
                 "zbuffer blitting."},
    {0x8876017C, "DirectDraw does not have enough memory to perform the operation."},
    {0x88760233, "A hardware-only DirectDraw object creation was attempted but the driver did not "
                 "support any hardware."},
    {0x88760234, "This process already has created a primary surface."},
    {0x88760235, "Software emulation not available."},
};

} // namespace

CDirectDraw::CDirectDraw() : m_directDraw(nullptr), m_displayWidth(0), m_displayHeight(0) {}

// Destruction releases nothing, so the owner has to call Shutdown to give up the reference.
CDirectDraw::~CDirectDraw() = default;

HRESULT CDirectDraw::Initialise(GUID* driver) {
    void* object = nullptr;
    // COM must already be initialised on the calling thread. An object made this way is not usable
    // until its own Initialize has run, which is why both steps sit in one method.
    HRESULT result =
        CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw2, &object);
    if (FAILED(result))
        return result;
    m_directDraw = static_cast<IDirectDraw2*>(object);
    result = m_directDraw->Initialize(driver);
    if (FAILED(result)) {
        // A half-made object is dropped again, so a failed Initialise leaves the same null state
        // as no call at all.
        m_directDraw->Release();
        m_directDraw = nullptr;
    }
    return result;
}

HRESULT CDirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    if (m_directDraw == nullptr)
        return E_POINTER;
    HRESULT result = m_directDraw->SetCooperativeLevel(window, flags);
    // Success codes other than S_OK are folded into S_OK; failures pass through unchanged.
    return FAILED(result) ? result : S_OK;
}

HRESULT CDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                    DWORD refreshRate, DWORD flags) {
    if (m_directDraw == nullptr)
        return E_POINTER;
    HRESULT result = m_directDraw->SetDisplayMode(width, height, bitsPerPixel, refreshRate, flags);
    // The size is recorded only on success, so after a refused mode the members still describe the
    // last one that was set.
    if (SUCCEEDED(result)) {
        m_displayWidth = width;
        m_displayHeight = height;
    }
    return result;
}

HRESULT CDirectDraw::CreateSurface(DDSURFACEDESC& description, CDirectDrawSurface& surface) {
    if (m_directDraw == nullptr)
        return E_POINTER;
    IDirectDrawSurface* created = nullptr;
    HRESULT result = m_directDraw->CreateSurface(&description, &created, nullptr);
    if (FAILED(result))
        return result;
    void* third = nullptr;
    // Reference count of the new surface: 1 from creation, 2 after this query, 1 once `created` is
    // released, 2 when the wrapper attaches, 1 after the last Release. If the query fails,
    // releasing `created` frees the surface.
    result = created->QueryInterface(IID_IDirectDrawSurface3, &third);
    created->Release();
    if (FAILED(result))
        return result;
    auto* surface3 = static_cast<IDirectDrawSurface3*>(third);
    result = surface.AttachInterface(surface3);
    // The wrapper took a reference of its own.
    surface3->Release();
    return FAILED(result) ? result : S_OK;
}

HRESULT CDirectDraw::CreateFlipChain(int /*unused*/, CDirectDrawSurface& primary) {
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    // DirectDraw reads only the fields named in dwFlags. One back buffer makes a chain of two
    // surfaces; `primary` receives the front one, and AttachBackBuffer fetches the other from it.
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = 1;
    description.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    return CreateSurface(description, primary);
}

HRESULT CDirectDraw::CreateMemorySurface(int width, int height, CDirectDrawSurface& surface) {
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    // Both sizes must be positive: the cast would turn -1 into 4294967295.
    description.dwHeight = static_cast<DWORD>(height);
    description.dwWidth = static_cast<DWORD>(width);
    // With neither video nor system memory named, DirectDraw chooses where the surface lives.
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return CreateSurface(description, surface);
}

HRESULT CDirectDraw::CreatePalette(DWORD flags, PALETTEENTRY* entries,
                                   CDirectDrawPalette& palette) {
    if (m_directDraw == nullptr)
        return E_POINTER;
    IDirectDrawPalette* created = nullptr;
    HRESULT result = m_directDraw->CreatePalette(flags, entries, &created, nullptr);
    if (FAILED(result))
        return result;
    palette.AttachInterface(created);
    // The palette wrapper has added its own reference, so the one from creation is given back.
    created->Release();
    return result;
}

HRESULT CDirectDraw::WaitForVBlank(DWORD flags) {
    if (m_directDraw == nullptr)
        return E_POINTER;
    return m_directDraw->WaitForVerticalBlank(flags, nullptr);
}

void CDirectDraw::Shutdown() {
    if (m_directDraw == nullptr)
        return;
    m_directDraw->Release();
    m_directDraw = nullptr;
}

CString CDirectDraw::GetErrorString(HRESULT code) {
    // Stays in place for a code the table does not list. As an example, 0x887600E1 gives
    // "DirectDraw error code -2005532447 (0x887600E1) - " followed by the exclusive mode text.
    const char* message = "Unknown";
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == static_cast<DWORD>(code))
            message = entry.text;
    CString text;
    text.Format("DirectDraw error code %d (0x%08X) - ", static_cast<int>(code),
                static_cast<unsigned int>(code));
    text += message;
    return text;
}
