/*
 * Paints an owner-drawn button as a solid block of colour with its text centred both ways. The
 * setters store a value and request a repaint only when a window exists, so they also work before
 * Create. DrawItem draws from those stored values, not from the window's caption.
 */
#include "tavrel/SmallControls.h"

IMPLEMENT_DYNAMIC(CStatusButton, CButton)

BOOL CStatusButton::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                           CWnd* parent, UINT id) {
    return CButton::Create(className, windowName, style | BS_OWNERDRAW, rect, parent, id);
}

void CStatusButton::SetBackgroundColour(COLORREF colour) {
    m_backgroundColour = colour;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CStatusButton::SetTextColour(COLORREF colour) {
    m_textColour = colour;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CStatusButton::SetText(const char* text) {
    m_text = text ? text : "";
    if (m_hWnd)
        Invalidate(FALSE);
}

void CStatusButton::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    CDC dc;
    dc.Attach(drawItem->hDC);
    const int saved = dc.SaveDC();
    dc.SetTextColor(m_textColour);
    const CRect item = drawItem->rcItem;
    CBrush background(m_backgroundColour);
    dc.FillRect(item, &background);
    CRect text = item;
    // DT_CALCRECT only measures: it resizes the rectangle and draws nothing.
    dc.DrawText(m_text, text, DT_CALCRECT | DT_CENTER | DT_EXTERNALLEADING | DT_NOPREFIX);
    const int width = text.right - text.left;
    const int height = text.bottom - text.top;
    const int left = item.left + ((item.right - item.left) - width) / 2;
    const int top = item.top + ((item.bottom - item.top) - height) / 2;
    text = CRect(left, top, left + width, top + height);
    dc.DrawText(m_text, text, DT_CENTER | DT_NOPREFIX);
    dc.RestoreDC(saved);
    // The DC is borrowed from the draw message; left attached, the CDC destructor would delete it.
    dc.Detach();
}
