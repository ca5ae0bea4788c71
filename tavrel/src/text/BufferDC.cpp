/*
 * Gives an off-screen bitmap the size of a rectangle to draw into, its origin being the
 * rectangle's top left corner, and copies it to the target on request or on destruction.
 */
#include "tavrel/BufferDC.h"

IMPLEMENT_DYNAMIC(CBufferDC, CDC)

CBufferDC::CBufferDC(CDC* target, CRect rect, int blitOnDestruction)
    : m_target(target), m_rect(rect), m_blitOnDestruction(blitOnDestruction),
      m_previousBitmap(nullptr) {
    CreateCompatibleDC(target);
    // Without a target the bitmap is one for the screen.
    m_bitmap.CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    m_previousBitmap = SelectObject(&m_bitmap);
}

CBufferDC::~CBufferDC() {
    if (m_blitOnDestruction)
        BlitToScreen();
    // GDI does not delete a bitmap while a DC holds it.
    if (m_previousBitmap != nullptr)
        SelectObject(m_previousBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}

void CBufferDC::BlitToScreen() {
    if (m_target == nullptr)
        return;
    ::BitBlt(m_target->m_hDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left,
             m_rect.bottom - m_rect.top, m_hDC, 0, 0, SRCCOPY);
}
