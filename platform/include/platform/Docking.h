#pragma once

// The framework's docking: dock bars along a frame's sides that hold its control bars in
// rows, small floating frames for bars the user tears off, a drag context per bar, and dock
// states that record where every bar is so that a later run puts them back.
//
// A dock bar's list (m_arrBars) holds, in order, its entries: a docked bar, a bare control
// id for a bar that was docked there once and is elsewhere now (kept so that it comes back
// to its place), or null for the end of a row. A new dock bar holds one row end.

#include <vector>

#include "platform/ControlBars.h"
#include "platform/FrameWnd.h"

#include "platform/Exception.h"

// The dock bar inside a floating frame.
inline constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

class PLATFORM_API CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
    DECLARE_MESSAGE_MAP()
public:
    explicit CDockBar(BOOL floating = FALSE);
    ~CDockBar() override;

    // The dock bar as a child of parent: style holds window styles and its side's
    // CBRS_ALIGN_* and CBRS_BORDER_* bits.
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
    using CWnd::Create;

    BOOL IsDockBar() const override { return TRUE; }
    // The rows one after the other, each as thick as its thickest bar.
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

    // Docks bar here: at the row and place of rect (screen coordinates) when given, else
    // on a row of its own at the end.
    virtual void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    // Takes bar off the list; with placeholder its id stays in its place.
    BOOL RemoveControlBar(CControlBar* bar, BOOL placeholder = FALSE);

    // Entry kinds of the list.
    static bool IsBarId(const void* entry) {
        return entry && reinterpret_cast<UINT_PTR>(entry) <= 0xFFFF;
    }
    static void* BarIdEntry(UINT id) { return reinterpret_cast<void*>(static_cast<UINT_PTR>(id)); }
    // The docked bar of an entry, or null (row end or bare id).
    __attribute__((visibility("hidden"))) CControlBar* GetDockedControlBar(int index) const;
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    int FindBar(const CControlBar* bar) const;

    std::vector<void*> m_arrBars;
    BOOL m_bFloating;
    // What the frame's layout left for this bar when it last asked (empty before).
    CRect m_rectLayout;
    // The present layout is only a query: nothing moves and no history changes.
    BOOL m_bLayoutQuery = FALSE;

protected:
    // The rows laid out within what the frame leaves less the edges (widths of the strips
    // kept free on each side, in left, top, right, bottom); with limitLength no bar is
    // longer than that room, + 2 for each end without an edge strip (where bars reach 2
    // past the side). The bars move unless this is a query.
    CSize LayoutBars(BOOL stretch, BOOL horz, const CRect& edges, bool limitLength);
    void DoPaint(CDC* dc) override;
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnSizeParent(WPARAM wParam,
                                                                       LPARAM lParam);
};

// A popup holding one floating dock bar, which holds the floating control bar. Made and
// ended by the frame's docking alone.
class CMiniDockFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CMiniDockFrameWnd)
    DECLARE_MESSAGE_MAP()
public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    BOOL Create(CFrameWnd* site, DWORD barStyle);
    // Sizes the popup around its bar.
    void RecalcLayout();
    void PostNcDestroy() override;

    CDockBar m_wndDockBar;
    CFrameWnd* m_pDockSite = nullptr;

protected:
    afx_msg void OnClose();
};

// A bar's docking: the drag that floats or docks it, the double click that toggles, and
// where it was last docked and last floated.
class PLATFORM_API CDockContext {
public:
    // Made by the bar's EnableDocking.
    __attribute__((visibility("hidden"))) explicit CDockContext(CControlBar* bar);
    virtual ~CDockContext();

    // Runs the drag from a press at point (screen coordinates) to the release, with the
    // layer's local loop (a drag): the bar docks where the release finds a dock bar that
    // takes it, else floats there (unless m_bEnableFloat is clear). Ctrl held floats
    // always; Escape or the end of the input leaves it where it was.
    virtual void StartDrag(CPoint point);
    // Floats a docked bar at its last floating place, docks a floating one where it was
    // last docked.
    virtual void ToggleDocking();

    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite;
    // Dock bars of a floating bar may not be taken (only where the bar's dock style says).
    BOOL m_bEnableFloat = TRUE;

    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos;
    DWORD m_dwMRUFloatStyle = 0;
    CPoint m_ptMRUFloatPos;

protected:
    // The dock bar that a bar dropped with its rectangle at rect (screen) would join.
    __attribute__((visibility("hidden"))) CDockBar* FindDockBar(const CRect& rect,
                                                                CPoint point) const;
    __attribute__((visibility("hidden"))) void DrawFeedback(const CRect& rect);
};

// One bar's place in a dock state.
class PLATFORM_API CControlBarInfo {
public:
    CControlBarInfo();

    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    BOOL m_bDockBar = FALSE;
    CPoint m_pointPos{-1, -1};
    UINT m_nMRUWidth = 32767;
    BOOL m_bDocking = FALSE;
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos;
    DWORD m_dwMRUFloatStyle = 0;
    CPoint m_ptMRUFloatPos;
    // A dock bar's entries: control ids, 0 for a row end.
    std::vector<UINT> m_arrBarID;
    // The bar, while the state is applied.
    CControlBar* m_pBar = nullptr;
};

// The places of a frame's bars, with the screen size they were taken on.
class PLATFORM_API CDockState {
public:
    CDockState();
    ~CDockState();
    CDockState(const CDockState&) = delete;
    CDockState& operator=(const CDockState&) = delete;

    void Clear();
    // The screen the positions belong to; positions are scaled from it to the present
    // screen as they are set (ScalePoint, ScaleRect). A size with a dimension of 0 or less
    // scales nothing.
    CSize GetScreenSize() const { return m_sizeScreen; }
    void SetScreenSize(CSize size) { m_sizeScreen = size; }
    CPoint ScalePoint(CPoint point) const;
    CRect ScaleRect(const CRect& rect) const;

    // Owned records, in the frame's order of bars.
    std::vector<CControlBarInfo*> m_arrBarInfo;

private:
    CSize m_sizeScreen;
};
