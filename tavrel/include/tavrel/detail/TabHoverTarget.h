#pragma once

// What the tab windows share while something is dragged over them: a tab held still under
// the pointer for the owner's wait is selected. Nothing is ever dropped. The owner says
// which tab is under a screen point, what selecting one does and, optionally, what a move
// off every tab does (a window with scroll buttons scrolls its tabs).

#include "platform/DragDrop.h"
#include "platform/Geometry.h"
#include "tavrel/Export.h"

class TAVREL_API CTabHoverTarget : public IDropTarget {
public:
    // The effect answered while hovering: no drop, but the pointer is over a target.
    static constexpr DWORD kHoverEffect = 0x20000;

    explicit CTabHoverTarget(DWORD waitMilliseconds) : m_wait(waitMilliseconds) {}
    virtual ~CTabHoverTarget() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(DWORD keyState, POINTL point, DWORD* effect) override;

    int m_hoveredTab = -1;
    CPoint m_point;
    DWORD m_startTick = 0;

protected:
    // The tab under a screen point, or -1.
    virtual int TabAt(CPoint screen) = 0;
    virtual void SelectTab(int tab) = 0;
    // A move that left the hovered tab: TRUE when the owner acted on it, so no new hover
    // starts.
    virtual bool MovedOffTab(CPoint /*screen*/) { return false; }

private:
    DWORD StartHover(CPoint screen);

    DWORD m_wait;
};
