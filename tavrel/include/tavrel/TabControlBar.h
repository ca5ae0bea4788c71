#pragma once

// CTabControlBar: a control bar whose window is a tab control. The host fills it with tabs
// (a text and a 32-bit parameter each), reads the selection and hears the tab control's
// own notifications in the parent. The bar asks for a fixed height that fits its tabs,
// leaves its painting to the tab control, gives the text of the tab under the mouse for
// tool tips and, while something is dragged over it, selects a tab held still under the
// pointer for a second.

#include "platform/ControlBars.h"
#include "platform/TabControl.h"
#include "tavrel/Export.h"
#include "tavrel/detail/TabHoverTarget.h"

class TAVREL_API CTabControlBar : public CControlBar {
    DECLARE_DYNAMIC(CTabControlBar)
    DECLARE_MESSAGE_MAP()
public:
    CTabControlBar();
    ~CTabControlBar() override;

    // The window style is barStyle without the control-bar bits, plus tabStyle.
    BOOL Create(CWnd* parent, UINT id, DWORD tabStyle, DWORD barStyle);
    // The bar as the tab control it is.
    CTabCtrl& GetTabCtrl() { return m_tabCtrl; }

    int AppendTab(LPCSTR text, LPARAM param);
    void DeleteTab(int index);
    int GetItemByParam(LPARAM param);
    BOOL GetTooltipInfo(CString& text);

    int SetCurSel(int index);
    int GetCurSel();
    BOOL GetItem(int index, TCITEMA* item);
    int GetItemCount();
    BOOL GetItemRect(int index, LPRECT rect);
    BOOL SetItem(int index, TCITEMA* item);
    SIZE SetItemSize(SIZE size);

    void EnableDragFocusSelect(BOOL enable);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    // A tab held still under the pointer for a second is selected, as if clicked.
    class CHoverTarget : public CTabHoverTarget {
    public:
        explicit CHoverTarget(CTabControlBar* owner) : CTabHoverTarget(1000), m_owner(owner) {}

    protected:
        int TabAt(CPoint screen) override;
        void SelectTab(int tab) override;

    private:
        CTabControlBar* m_owner;
    };

    int TabAtScreen(CPoint screen);

    afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();

    CHoverTarget m_hoverTarget;
    BOOL m_hoverRegistered = FALSE;
    int m_lastHeight = 0;
    CTabCtrl m_tabCtrl; // shares the bar's window; never its owner
};
