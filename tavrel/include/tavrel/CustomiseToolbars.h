#pragma once

// The toolbar page of the "Customise" sheet and the dialog with which it makes and edits
// command toolbars.
//
// PPage_CustomiseToolbars lists the live command toolbars with a check mark for their
// visibility (applied to the frame by a 250 ms timer), shows the buttons of the selected
// one, switches every toolbar between small and large buttons and makes, edits, deletes and
// resets toolbars. Its actions apply to the frame at once and are never undone: the page
// turns the sheet's Cancel into Close, and its commit does nothing.
//
// DLG_NewToolbar edits a toolbar's name and button list: a new one (toolbar null, caption
// "New Toolbar") yields the name and the command ids in list order after OK; an existing
// one is changed in place on OK.

#include <vector>

#include "platform/CheckListBox.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "tavrel/Export.h"
#include "tavrel/WJPropertySheet.h"

class CCommandList;
class CFrameWnd;
class CIntelliToolBar;

class TAVREL_API DLG_NewToolbar : public CDialog {
    DECLARE_DYNAMIC(DLG_NewToolbar)
    DECLARE_MESSAGE_MAP()
public:
    // toolbar null makes a new toolbar; captionId is a string of the resource chain.
    DLG_NewToolbar(CCommandList* commandList, CIntelliToolBar* toolbar, UINT captionId,
                   CWnd* parent);
    ~DLG_NewToolbar() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The results after OK: the name and the command ids in button-list order.
    const CString& GetName() const { return m_strName; }
    const std::vector<UINT>& GetCommands() const { return m_commands; }
    // TRUE after OK on a toolbar that then had no buttons: it was destroyed and taken off
    // the command list, and the button list was not applied.
    BOOL ToolbarDestroyed() const { return m_bToolbarDestroyed; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnCommandSelChange();
    afx_msg void OnButtonSelChange();
    afx_msg void OnNameChange();

private:
    void FillCommands();
    void FillButtons();
    void ShowCommandImage();
    void SetControlStates();
    // Swaps the selected button with the one offset lines away; it stays selected.
    void MoveButton(int offset);

    CEdit m_name;
    CComboBox m_location;
    CComboBox m_category;
    CButton m_showAll;
    CListBox m_commandList;
    CStatic m_picture;
    CListBox m_buttonList;
    CButton m_add;
    CButton m_remove;
    CButton m_moveUp;
    CButton m_moveDown;
    CButton m_ok;

    CString m_strCaption;
    CCommandList* m_pCommandList;
    CIntelliToolBar* m_pToolbar;
    int m_nToolbarIndex = -1;
    BOOL m_bEditing;
    BOOL m_bToolbarDestroyed = FALSE;
    HICON m_hIcon = nullptr;

    CString m_strName;
    std::vector<UINT> m_commands;
};

class TAVREL_API PPage_CustomiseToolbars : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_CustomiseToolbars)
    DECLARE_MESSAGE_MAP()
public:
    PPage_CustomiseToolbars(CCommandList* commandList, CFrameWnd* frame);
    ~PPage_CustomiseToolbars() override;

    void LoadInitialData() override;
    // Nothing to hand back: every action has been applied already.
    BOOL CommitData() override;
    void SetControlStates() override;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerMs = 250;
    // New... tries the first default toolbar's id and the fifty above it.
    static constexpr int kToolbarIdsTried = 51;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnToolbarSelChange();
    afx_msg void OnLargeButtons();
    afx_msg void OnNew();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnResetAll();

private:
    void FillToolbars();
    CIntelliToolBar* SelectedToolbar() const;

    CCheckListBox m_toolbars;
    CListBox m_buttons;
    CButton m_largeButtons;
    CButton m_edit;
    CButton m_delete;

    CCommandList* m_pCommandList;
    CFrameWnd* m_pFrame;
    UINT_PTR m_nTimer = 0;
    BOOL m_bLargeButtons = FALSE;
};
