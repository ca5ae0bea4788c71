#pragma once

// Drag and drop between windows of the process. A window that takes drops registers a
// drop target; while something is dragged, the target of the window under the pointer
// (the nearest registered window along the parents) hears the pointer enter, move over
// it, leave, and the drop, each with the keys and buttons held (MK_ bits), the point in
// screen coordinates and the effect word: on the way in the effects the source allows,
// on the way out the one the target would take. Drags from other programs never arrive.

#include "platform/Com.h"
#include "platform/Window.h"

inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;

inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

struct POINTL {
    LONG x;
    LONG y;
};

struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// The window keeps a reference to the target until it is revoked or the window is
// destroyed. DRAGDROP_E_INVALIDHWND for a window that is not in the table, E_INVALIDARG
// without a target, DRAGDROP_E_ALREADYREGISTERED for a window that has one.
PLATFORM_API HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED for a window without a target.
PLATFORM_API HRESULT RevokeDragDrop(HWND window);
