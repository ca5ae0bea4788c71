/*
 * Draws a push button whose face is a bitmap, with an optional second bitmap that turns it into a
 * toggle. Creating a window and taking over an existing dialog control both store the bitmap ids
 * first, so the first paint already has them. Clicks and SetSelected change one flag and repaint
 * at once, and DrawItem chooses the bitmap from that flag.
 */
#include "tavrel/BitmapDrawCache.h"
#include "tavrel/SmallControls.h"

IMPLEMENT_DYNAMIC(CImageButton, CButton)

BEGIN_MESSAGE_MAP(CImageButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &CImageButton::OnClicked)
END_MESSAGE_MAP()

void CImageButton::StoreBitmaps(UINT bitmapId, UINT selectedBitmapId) {
    m_bitmapId = bitmapId;
    m_selectedBitmapId = selectedBitmapId;
    if (!selectedBitmapId)
        m_selected = FALSE;
}

BOOL CImageButton::Create(CWnd* parent, UINT id, const CRect& rect, UINT bitmapId,
                          UINT selectedBitmapId) {
    StoreBitmaps(bitmapId, selectedBitmapId);
    return CButton::Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id);
}

BOOL CImageButton::AttachButton(CWnd* parent, UINT controlId, UINT bitmapId,
                                UINT selectedBitmapId) {
    StoreBitmaps(bitmapId, selectedBitmapId);
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(controlId)) : nullptr;
    return control && SubclassWindow(control);
}

void CImageButton::SetBitmaps(UINT bitmapId, UINT selectedBitmapId) {
    m_bitmapId = bitmapId;
    m_selectedBitmapId = selectedBitmapId;
}

void CImageButton::SetSelected(BOOL selected) {
    // Before the window exists the flag is kept even with no selected bitmap; StoreBitmaps clears
    // it later if none is given.
    if (!m_hWnd) {
        m_selected = selected;
        return;
    }
    if (!m_selectedBitmapId)
        return;
    m_selected = selected;
    Invalidate(FALSE);
    UpdateWindow();
}

// A toggle flips with each click; the parent still hears of the click.
BOOL CImageButton::OnClicked() {
    if (m_selectedBitmapId) {
        m_selected = !m_selected;
        Invalidate(FALSE);
        UpdateWindow();
    }
    // FALSE marks the reflected click as not handled, so it goes on to the parent.
    return FALSE;
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    CDC dc;
    // The DC is only borrowed: Detach must run before dc goes out of scope, or its destructor
    // would delete the handle.
    dc.Attach(drawItem->hDC);
    // The frame's own edge is two pixels; a pressed face moves one pixel down and right.
    CRect rect = drawItem->rcItem;
    UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    int shrinkLeftTop = 2;
    int shrinkRightBottom = 2;
    if (drawItem->itemState & ODS_DISABLED) {
        state |= DFCS_INACTIVE | DFCS_FLAT;
    } else if (drawItem->itemState & ODS_SELECTED) {
        state |= DFCS_PUSHED;
        shrinkLeftTop = 3;
        shrinkRightBottom = 1;
    }
    CRect frame = rect;
    dc.DrawFrameControl(frame, DFC_BUTTON, state);
    // Both insets take four pixels in all, so a 30 by 26 button keeps a 26 by 22 face, starting at
    // 2,2 normally and at 3,3 when pressed.
    rect = CRect(rect.left + shrinkLeftTop, rect.top + shrinkLeftTop,
                 rect.right - shrinkRightBottom, rect.bottom - shrinkRightBottom);
    const UINT bitmap = m_selected && m_selectedBitmapId ? m_selectedBitmapId : m_bitmapId;
    CBitmapDrawCache& cache = GetBitmapDrawCache();
    const CSize size = cache.GetBitmapSize(bitmap, TRUE);
    const int x = rect.left + ((rect.right - rect.left) - size.cx) / 2;
    const int y = rect.top + ((rect.bottom - rect.top) - size.cy) / 2;
    cache.DrawBitmap(dc, bitmap, CPoint(x, y));
    dc.Detach();
}
