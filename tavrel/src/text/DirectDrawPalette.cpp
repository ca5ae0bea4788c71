/*
 * Holds one counted reference to a DirectDraw palette: AttachInterface adds it, Delete gives it
 * back and clears the pointer, so repeated deletes do nothing.
 */
#include "tavrel/DirectDraw.h"

IMPLEMENT_DYNAMIC(CDirectDrawPalette, CObject)

CDirectDrawPalette::CDirectDrawPalette() : m_palette(nullptr) {}

CDirectDrawPalette::~CDirectDrawPalette() = default;

void CDirectDrawPalette::AttachInterface(IDirectDrawPalette* palette) {
    m_palette = palette;
    if (m_palette != nullptr)
        m_palette->AddRef();
}

void CDirectDrawPalette::Delete() {
    if (m_palette != nullptr)
        m_palette->Release();
    m_palette = nullptr;
}

void CDirectDrawPalette::SafeDelete() {
    if (m_palette != nullptr)
        Delete();
}
