// The configuration page's protocol: load on making, control states on activation,
// commit on apply or leave, and the wizard's steps.

#include "tavrel/WJPropertySheet.h"

#include "platform/MessageQueue.h"

IMPLEMENT_DYNAMIC(CWJPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CWJPropertyPage, CPropertyPage)
END_MESSAGE_MAP()

CWJPropertyPage::CWJPropertyPage(UINT templateId, UINT captionId)
    : CPropertyPage(templateId, captionId) {}

CWJPropertyPage::CWJPropertyPage(LPCSTR templateName, UINT captionId)
    : CPropertyPage(templateName, captionId) {}

CWJPropertyPage::~CWJPropertyPage() = default;

BOOL CWJPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // LoadInitialData comes before UpdateData(FALSE), which copies members into the controls, so
    // that what it sets in them shows when the page opens.
    LoadInitialData();
    UpdateData(FALSE);
    return TRUE;
}

BOOL CWJPropertyPage::OnApply() {
    // A failed commit answers FALSE before the base class hears of the apply, which keeps the
    // sheet open.
    if (!CommitData())
        return FALSE;
    return CPropertyPage::OnApply();
}

DWORD CWJPropertyPage::WizardButtonState() {
    DWORD buttons = WizardGetButtons();
    // A button set with neither Finish flag gets the disabled one: PSWIZB_NEXT (2) alone becomes 2
    // | 8 = 10.
    if (!(buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)))
        buttons |= PSWIZB_DISABLEDFINISH;
    return buttons;
}

BOOL CWJPropertyPage::OnSetActive() {
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    SetControlStates();
    CWJPropertySheet* sheet = GetSheet();
    // Posted, so that the buttons are set once the page change under way has finished, not in the
    // middle of it.
    if (sheet && sheet->IsWizard())
        ::PostMessageA(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0,
                       static_cast<LPARAM>(WizardButtonState()));
    return TRUE;
}

BOOL CWJPropertyPage::OnKillActive() {
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    // The base class goes first, as it reads and validates the controls; FALSE from either step
    // keeps the page active.
    if (m_bCommitOnKill && !CommitData())
        return FALSE;
    return TRUE;
}

LRESULT CWJPropertyPage::OnWizardBack() {
    // Back reads the controls but commits nothing, so a half-filled page can still be left.
    UpdateData(TRUE);
    return WizardPreviousPage();
}

LRESULT CWJPropertyPage::OnWizardNext() {
    UpdateData(TRUE);
    if (!CommitData())
        return -1;
    return WizardNextPage();
}

BOOL CWJPropertyPage::OnWizardFinish() {
    UpdateData(TRUE);
    if (!CommitData())
        return FALSE;
    return WizardFinish();
}

void CWJPropertyPage::SetModified(BOOL changed) {
    CWJPropertySheet* sheet = GetSheet();
    if (!sheet)
        return;
    sheet->SetDataChanged(changed);
    if (sheet->IsWizard())
        ::SendMessageA(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0,
                       static_cast<LPARAM>(WizardButtonState()));
}

void CWJPropertyPage::CancelToClose() {
    if (CWJPropertySheet* sheet = GetSheet())
        sheet->SetCancelState(FALSE);
}

LRESULT CWJPropertyPage::WizardPreviousPage() {
    CWJPropertySheet* sheet = GetSheet();
    // The stack answers 0xFFFFFFFF when it is empty: -1, stay on the page.
    return sheet ? static_cast<LRESULT>(static_cast<int>(sheet->WizardPopPageID())) : -1;
}

LRESULT CWJPropertyPage::WizardNextPage() {
    const LRESULT next = WizardGetNextPage();
    // A page made from a template name has no id that Back could return to.
    const UINT self = m_nIDTemplate & 0xFFFF;
    CWJPropertySheet* sheet = GetSheet();
    // Checked before the push, so that a refused step leaves no entry on the stack. A next page of
    // 0, the default of WizardGetNextPage, ends here as -1 and the wizard stays.
    if (next <= 0 || !self || !sheet)
        return -1;
    sheet->WizardPushPageID(self);
    return next;
}

BOOL CWJPropertyPage::WizardFinish() {
    return TRUE;
}

DWORD CWJPropertyPage::WizardGetButtons() {
    CWJPropertySheet* sheet = GetSheet();
    DWORD buttons = 0;
    if (sheet && sheet->WizardAllowBack())
        buttons |= PSWIZB_BACK;
    buttons |= WizardEnableFinishButton() ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH;
    if (WizardEnableNextButton())
        buttons |= PSWIZB_NEXT;
    return buttons;
}

LRESULT CWJPropertyPage::WizardGetNextPage() {
    return 0;
}

BOOL CWJPropertyPage::WizardEnableFinishButton() {
    return FALSE;
}

BOOL CWJPropertyPage::WizardEnableNextButton() {
    return FALSE;
}

CWJPropertySheet* CWJPropertyPage::GetSheet() const {
    // Without a window there is no parent to ask, so callers get null and SetModified, for one,
    // does nothing; a parent that is not a CWJPropertySheet gives null too.
    if (!m_hWnd)
        return nullptr;
    return DYNAMIC_DOWNCAST(CWJPropertySheet, CWnd::FromHandle(::GetParent(m_hWnd)));
}
