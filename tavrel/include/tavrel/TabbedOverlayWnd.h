#pragma once

// CTabbedOverlayWnd: a child window holding any number of pane windows on top of each
// other, one shown at a time, chosen by a strip of drawn tabs along its bottom edge. Tab
// titles are UTF-16, measured and drawn with the Unicode renderer (the active tab bold).
// Scroll buttons appear when the tabs are wider than the strip; a pane wider than the
// window scrolls sideways by a scroll bar that shares the bottom row behind a splitter;
// Ctrl+PageDown and Ctrl+PageUp change tabs; hovering over a tab during a drag and drop
// selects it; a tab can be dragged out of the strip, a derived class deciding what that
// means. Pane window ids are the lowest free from 4097 upward.

#include <vector>

#include "platform/DragDrop.h"
#include "platform/Menu.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"
#include "tavrel/detail/TabHoverTarget.h"

struct CCreateContext;

class TAVREL_API CTabbedOverlayWnd : public CWnd {
    DECLARE_DYNAMIC(CTabbedOverlayWnd)
    DECLARE_MESSAGE_MAP()
public:
    CTabbedOverlayWnd();
    ~CTabbedOverlayWnd() override;

    BOOL Create(CWnd* parent, DWORD style, DWORD exStyle, const RECT& rect, UINT id);

    // A negative index appends; the window is made hidden, with the title (8-bit) as its
    // text. None when the object or its window cannot be made.
    CWnd* CreatePane(const CRuntimeClass* paneClass, const StringW& title, int index,
                     CCreateContext* context, int paneWidth, BOOL activate);
    CWnd* CreatePane(const CRuntimeClass* paneClass, UINT titleId, int index,
                     CCreateContext* context, int paneWidth, BOOL activate);
    // FALSE for a window that does not exist.
    BOOL AttachPane(int index, CWnd* window, int paneWidth, const StringW& title, BOOL activate);
    CWnd* DetachPane(int index, CWnd* newParent);

    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    CWnd* GetPane(int index) const;
    CWnd* GetPane(const StringW& title) const;
    CWnd* GetActivePane() const { return GetPane(m_activeIndex); }
    int GetPaneIndex(const StringW& title) const;
    int GetPaneIndex(CWnd* window) const;
    StringW GetPaneTitle(int index) const;
    StringW GetPaneTitle(CWnd* window) const;
    void SetPaneTitle(int index, const StringW& title);
    void RenamePane(const StringW& oldTitle, const StringW& newTitle);

    void SetActivePane(int index);
    void SetActivePane(CWnd* window);
    void ShowPane(int index);
    void ShowPane(CWnd* window);

    int SetPaneWidth(int index, int width);
    int SetPaneWidth(const StringW& title, int width);
    int SetActivePaneWidth(int width);
    // The width of the pane's tab.
    int GetPaneWidth(int index) const;
    int GetPaneWidth(CWnd* window) const;

    void EnableHorizScroll(BOOL enable);
    void DoTabScroll();
    BOOL HitTabScroll(CPoint point);

    void EnableSingleTabCollapse(BOOL enable) { m_singleTabCollapse = enable; }
    BOOL IsSingleTabCollapseEnabled() const { return m_singleTabCollapse; }
    void EnableKeyboardTabChange(BOOL enable);
    void EnableTabDragging(BOOL enable) { m_tabDraggingEnabled = enable; }
    void EnableDragFocusSelect(BOOL enable);

    // Measures the strip again and lays the window out.
    void RecalcLayout();

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    struct PaneEntry {
        UINT id = 0;
        int paneWidth = 0;
        StringW title;
        int tabWidth = 0;
        int tabLeft = 0;
        int tabRight = 0;
        int savedScrollPos = 0;
    };

    // Hover selection during a drag and drop: holding the pointer still over a tab for
    // 500 ms activates its pane; a move onto an enabled scroll button scrolls the tabs.
    class CHoverTarget : public CTabHoverTarget {
    public:
        explicit CHoverTarget(CTabbedOverlayWnd* owner) : CTabHoverTarget(500), m_owner(owner) {}

    protected:
        int TabAt(CPoint screen) override;
        void SelectTab(int tab) override;
        bool MovedOffTab(CPoint screen) override;

    private:
        CTabbedOverlayWnd* m_owner;
    };

    virtual void OnChangeActivePane(CWnd* pane, BOOL active);
    virtual void OnTabContextMenu(CWnd* pane, CPoint screenPoint);
    virtual DWORD GetTabDragEffect(CWnd* draggedPane, CPoint screenPoint, CWnd*& dropTarget);
    virtual void DropTab(DWORD effect, CWnd* draggedPane, CWnd* dropTarget, CPoint screenPoint);

    int CalcTabsHeight();
    void LayoutTabs();
    void DoSize(int cx, int cy);
    int FirstTabAtOrAfter(int offset) const;
    void SetButtonStates();
    CRect TabRect(int index) const;
    // The tab under a point of the client area, -1 for none.
    int TabFromPoint(CPoint point) const;
    UINT LowestFreeId() const;
    void InsertPane(int index, CWnd* window, UINT id, int paneWidth, const StringW& title,
                    BOOL activate);
    void RemovePane(int index);
    void SetupHorizontalBar(int position);
    CRect SplitterRect() const;
    void UpdateTabDrag(CPoint point);
    void InvalidateButtons();
    void CreateRenderers(const class CFontDescriptor& font);

    void DrawTabs(CDC& dc);
    void DrawTab(HDC dc, int index, bool active);
    void DrawSplitter(CDC& dc);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnNextTab();
    afx_msg void OnPrevTab();

    CUniRender m_normalRender;
    CUniRender m_boldRender;
    int m_tabsHeight = -1;
    UINT_PTR m_repeatTimer = 0;
    BOOL m_scrollLeft = FALSE;
    CRect m_leftButton;
    CRect m_rightButton;
    BOOL m_leftEnabled = FALSE;
    BOOL m_rightEnabled = FALSE;
    BOOL m_buttonsShown = FALSE;
    std::vector<PaneEntry> m_panes;
    int m_activeIndex = -1;
    int m_firstVisibleTab = -1;
    int m_totalTabWidth = 0;
    int m_scrollOffset = 0;
    HACCEL m_accelerators = nullptr;
    BOOL m_singleTabCollapse = FALSE;
    BOOL m_horizScroll = FALSE;
    BOOL m_tabDraggingEnabled = FALSE;
    int m_splitterPos = 0;
    BOOL m_splitterDragging = FALSE;
    BOOL m_tabPressPending = FALSE;
    CRect m_dragStart;
    BOOL m_tabDragging = FALSE;
    CWnd* m_draggedPane = nullptr;
    CWnd* m_dropTargetWnd = nullptr;
    DWORD m_dragEffect = 0;
    CRect m_stripRect;
    HCURSOR m_dragCursors[4] = {}; // 4007 to 4010
    HPEN m_blackPen = nullptr;
    HPEN m_greyPen = nullptr;
    HPEN m_whitePen = nullptr;
    CScrollBar m_horzBar;
    CScrollBar m_vertBar;
    CHoverTarget m_hoverTarget;
    BOOL m_hoverRegistered = FALSE;
    BOOL m_destroying = FALSE;
};
