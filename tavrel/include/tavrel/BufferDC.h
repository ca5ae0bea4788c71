#pragma once

// CBufferDC: an off-screen device context for painting without flicker. The caller draws
// into it in coordinates relative to the rectangle, and the finished picture is copied
// to the target at the rectangle in one step: when the buffer goes, if the flag says so,
// or earlier with BlitToScreen. Without a target the bitmap is compatible with the
// screen and nothing is ever copied.

#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "tavrel/Export.h"

class TAVREL_API CBufferDC : public CDC {
    DECLARE_DYNAMIC(CBufferDC)
public:
    CBufferDC(CDC* target, CRect rect, int blitOnDestruction);
    ~CBufferDC() override;
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    void EnableBlitOnDestruction(int enable) { m_blitOnDestruction = enable; }
    // Copies the whole picture to the target's output context, at the rectangle.
    void BlitToScreen();

private:
    CDC* m_target;
    CRect m_rect;
    int m_blitOnDestruction;
    CGdiObject* m_previousBitmap;
    CBitmap m_bitmap;
};
