#pragma once

// The base of every configuration page and sheet. A page edits a data object handed to its
// constructor: LoadInitialData copies the object into the page's members when the page's
// window is made (its first activation), SetControlStates sets the controls from the
// members on every activation, and CommitData writes the members back when the sheet is
// accepted (and on every leave with CommitOnKill). A page never shown is never asked.
//
// The sheet adds to the framework's one the ownership of its pages (auto-delete mode),
// one data-changed flag for all pages, a cancel state, one row of tabs, commit and data
// exchange over all pages, lookup of a page by class, and a wizard mode in which each page
// names its successor and the sheet keeps the ids of the pages visited for Back. It has
// no Apply button.
//
//   CWJPropertySheet sheet(IDS_CAPTION, parent, 0);
//   sheet.SetAutoDeleteMode(TRUE);
//   sheet.AddPage(new CMyPage(&object));
//   if (sheet.DoModal() == IDOK)
//       object.Save();

#include <deque>

#include "platform/PropertySheet.h"
#include "tavrel/Export.h"

class CWJPropertySheet;

class TAVREL_API CWJPropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(CWJPropertyPage)
    DECLARE_MESSAGE_MAP()
public:
    CWJPropertyPage(UINT templateId, UINT captionId);
    CWJPropertyPage(LPCSTR templateName, UINT captionId);
    ~CWJPropertyPage() override;

    // The framework's initialisation, LoadInitialData, then the members into the controls.
    BOOL OnInitDialog() override;
    // FALSE (keeping the sheet open) when CommitData refuses.
    BOOL OnApply() override;
    // SetControlStates; a wizard's buttons are posted to the sheet.
    BOOL OnSetActive() override;
    // The framework's validation, then CommitData with commit-on-kill.
    BOOL OnKillActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

    virtual void LoadInitialData() = 0;
    virtual BOOL CommitData() = 0;
    virtual void SetControlStates() = 0;

    // Sets the sheet's data-changed flag (one for the whole sheet: FALSE from any page
    // clears it); a wizard's buttons are sent to the sheet at once. The framework's own
    // changed state of the page is left alone.
    void SetModified(BOOL changed);
    void CommitOnKill(BOOL commit) { m_bCommitOnKill = commit; }
    BOOL CommitsOnKill() const { return m_bCommitOnKill; }
    // The sheet can no longer be cancelled: its cancel state goes FALSE.
    void CancelToClose();

protected:
    virtual LRESULT WizardPreviousPage();
    virtual LRESULT WizardNextPage();
    virtual BOOL WizardFinish();
    virtual DWORD WizardGetButtons();
    virtual LRESULT WizardGetNextPage();
    virtual BOOL WizardEnableFinishButton();
    virtual BOOL WizardEnableNextButton();

    // The sheet holding the page's window; null while the page has none.
    CWJPropertySheet* GetSheet() const;

private:
    // The wizard's buttons as WizardGetButtons gives them, with a disabled Finish when it
    // names no finish state.
    DWORD WizardButtonState();

    BOOL m_bCommitOnKill = FALSE;
};

class TAVREL_API CWJPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CWJPropertySheet)
    DECLARE_MESSAGE_MAP()
public:
    // "No Caption Set", no parent, first page 0.
    CWJPropertySheet();
    CWJPropertySheet(UINT captionId, CWnd* parent, UINT firstPage);
    CWJPropertySheet(LPCSTR caption, CWnd* parent, UINT firstPage);
    // In auto-delete mode, deletes every page in page order.
    ~CWJPropertySheet() override;

    INT_PTR DoModal() override;
    // Unless SetMultilineTabs(TRUE) came first, the tabs stand in one scrolling row.
    BOOL OnInitDialog() override;
    BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1),
                DWORD exStyle = 0) override;
    using CPropertySheet::Create;

    void SetAutoDeleteMode(BOOL autoDelete) { m_bAutoDelete = autoDelete; }
    BOOL AutoDeleteMode() const { return m_bAutoDelete; }
    void SetMultilineTabs(BOOL multiline) { m_bMultilineTabs = multiline; }
    void SetDataChanged(BOOL changed) { m_bDataChanged = changed; }
    BOOL DataChanged() const { return m_bDataChanged; }
    // A modal sheet shows or hides its Cancel button; a modeless one the IDCANCEL control
    // of the nearest dialog among its parents. Nothing happens for the state it has.
    void SetCancelState(BOOL state);
    BOOL CancelDisabled() const { return !m_bCancelState; }

    CWJPropertyPage* GetPageEx(int index) const;
    CWJPropertyPage* GetActivePageEx() const;
    // The first page, in page order, of the class or of one derived from it; null if none.
    CWJPropertyPage* FindPageEx(const CRuntimeClass* runtimeClass) const;

    // In auto-delete mode the removed page is deleted at once.
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    void RemoveAllPages();

    // CommitData of each page whose window exists, in page order; the first FALSE stops.
    BOOL CommitAllPages();
    // UpdateData(save) of each page whose window exists, in page order; the first FALSE
    // stops.
    BOOL UpdateDataAllPages(BOOL save);

    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD | PSH_WIZARDHASFINISH; }
    void WizardPushPageID(UINT id);
    // 0xFFFFFFFF when no id is held.
    UINT WizardPopPageID();
    BOOL WizardAllowBack() const { return m_wizardDepth != 0; }

private:
    void Construct();

    BOOL m_bAutoDelete = FALSE;
    BOOL m_bMultilineTabs = FALSE;
    BOOL m_bDataChanged = FALSE;
    BOOL m_bCancelState = TRUE;
    BOOL m_bModal = FALSE;
    // The ids of the wizard pages visited, the latest first; a positive maximum depth
    // drops the oldest beyond it.
    std::deque<UINT> m_wizardStack;
    int m_wizardMaxDepth = 0;
    int m_wizardDepth = 0;
};
