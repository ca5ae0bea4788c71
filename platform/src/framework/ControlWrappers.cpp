// The framework's control classes: thin wrappers over the controls' messages.

#include "platform/ScrollBar.h"

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

// ---- A window's own scroll bars

BOOL CWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw) {
    if (!info)
        return FALSE;
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) {
    if (!info)
        return FALSE;
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollPos(int bar) const {
    return ::GetScrollPos(m_hWnd, bar);
}

// ---- CScrollBar

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ScrollBar", nullptr, style | WS_CHILD, rect, parent, id);
}

int CScrollBar::GetScrollPos() const {
    return static_cast<int>(::SendMessageA(m_hWnd, SBM_GETPOS, 0, 0));
}

int CScrollBar::SetScrollPos(int pos, BOOL redraw) {
    return static_cast<int>(::SendMessageA(m_hWnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
    ::SendMessageA(m_hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos),
                   reinterpret_cast<LPARAM>(maxPos));
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
    ::SendMessageA(m_hWnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos),
                   static_cast<LPARAM>(maxPos));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    if (!info)
        return FALSE;
    ::SendMessageA(m_hWnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                   reinterpret_cast<LPARAM>(info));
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
    if (!info)
        return FALSE;
    info->fMask = mask;
    return ::SendMessageA(m_hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE
                                                                                        : FALSE;
}
