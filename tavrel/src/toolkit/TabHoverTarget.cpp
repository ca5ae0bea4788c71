// Selecting a tab held still under the pointer during a drag.

#include "tavrel/detail/TabHoverTarget.h"

#include "platform/Window.h"

// Selects a tab once the pointer has stayed on exactly the same point over it for m_wait
// milliseconds of a drag. DragEnter and DragOver arm the wait through StartHover; DragLeave and
// Drop disarm it by setting m_hoveredTab to -1.
HRESULT CTabHoverTarget::QueryInterface(REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

DWORD CTabHoverTarget::StartHover(CPoint screen) {
    m_hoveredTab = TabAt(screen);
    if (m_hoveredTab < 0)
        return 0;
    m_point = screen;
    m_startTick = GetTickCount();
    return kHoverEffect;
}

HRESULT CTabHoverTarget::DragEnter(DWORD, POINTL point, DWORD* effect) {
    DWORD answer = StartHover(CPoint(point.x, point.y));
    if (effect)
        *effect = answer;
    return S_OK;
}

HRESULT CTabHoverTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    CPoint screen(point.x, point.y);
    DWORD answer = kHoverEffect;
    if (m_hoveredTab >= 0 && screen == m_point) {
        // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is
        // 32.
        if (GetTickCount() - m_startTick >= m_wait) {
            int tab = m_hoveredTab;
            // Disarmed before the call, so that a DragOver arriving during the selection cannot at
            // once select again.
            m_hoveredTab = -1;
            SelectTab(tab);
        }
    } else if (!MovedOffTab(screen)) {
        answer = StartHover(screen);
    }
    if (effect)
        *effect = answer;
    return S_OK;
}

HRESULT CTabHoverTarget::DragLeave() {
    m_hoveredTab = -1;
    return S_OK;
}

HRESULT CTabHoverTarget::Drop(DWORD, POINTL, DWORD* effect) {
    m_hoveredTab = -1;
    if (effect)
        *effect = DROPEFFECT_NONE;
    return S_OK;
}
