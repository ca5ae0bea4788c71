// The configuration sheet: page ownership, the sheet-wide flags, commit over all pages
// and the wizard's stack of visited pages.

#include "tavrel/WJPropertySheet.h"

#include "platform/MessageQueue.h"

IMPLEMENT_DYNAMIC(CWJPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CWJPropertySheet, CPropertySheet)
END_MESSAGE_MAP()

CWJPropertySheet::CWJPropertySheet() : CPropertySheet("No Caption Set", nullptr, 0) {
    Construct();
}

CWJPropertySheet::CWJPropertySheet(UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(captionId, parent, firstPage) {
    Construct();
}

CWJPropertySheet::CWJPropertySheet(LPCSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage) {
    Construct();
}

void CWJPropertySheet::Construct() {
    // Each constructor comes through here, as the flag must be in the header before the sheet is
    // created; it leaves out the Apply button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CWJPropertySheet::~CWJPropertySheet() {
    // With m_bAutoDelete set the sheet owns its pages: each must come from new and be deleted
    // nowhere else.
    if (m_bAutoDelete) {
        // The pages leave the framework's list first, so nothing reaches a deleted page.
        std::vector<CPropertyPage*> pages;
        pages.swap(m_pages);
        for (CPropertyPage* page : pages)
            delete page;
    }
    m_wizardStack.clear();
}

INT_PTR CWJPropertySheet::DoModal() {
    // Set before the base call, which returns only once the sheet has closed; SetCancelState reads
    // it meanwhile to find the right Cancel button.
    m_bModal = TRUE;
    return CPropertySheet::DoModal();
}

BOOL CWJPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    m_bModal = FALSE;
    return CPropertySheet::Create(parent, style, exStyle);
}

BOOL CWJPropertySheet::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    if (!m_bMultilineTabs)
        if (HWND tab = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)))
            ::SetWindowLongPtrA(tab, GWL_STYLE,
                                ::GetWindowLongPtrA(tab, GWL_STYLE) & ~LONG_PTR{TCS_MULTILINE});
    return TRUE;
}

void CWJPropertySheet::SetCancelState(BOOL state) {
    if (state == m_bCancelState)
        return;
    m_bCancelState = state;
    if (!m_hWnd)
        return;
    if (m_bModal) {
        if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL))
            ::ShowWindow(cancel, state ? SW_SHOW : SW_HIDE);
        return;
    }
    // A modeless sheet may sit inside a dialog, so the Cancel button is that of the nearest
    // ancestor with a CDialog object; the search ends there even if it has no such button.
    for (HWND window = ::GetParent(m_hWnd); window; window = ::GetParent(window)) {
        CWnd* object = CWnd::FromHandlePermanent(window);
        if (!object || !object->IsKindOf(RUNTIME_CLASS(CDialog)))
            continue;
        // TRUE is 1, SW_SHOWNORMAL, and FALSE is 0, SW_HIDE, so the state serves as the show
        // command.
        if (HWND cancel = ::GetDlgItem(window, IDCANCEL))
            ::ShowWindow(cancel, state);
        return;
    }
}

CWJPropertyPage* CWJPropertySheet::GetPageEx(int index) const {
    return DYNAMIC_DOWNCAST(CWJPropertyPage, GetPage(index));
}

CWJPropertyPage* CWJPropertySheet::GetActivePageEx() const {
    return DYNAMIC_DOWNCAST(CWJPropertyPage, GetActivePage());
}

CWJPropertyPage* CWJPropertySheet::FindPageEx(const CRuntimeClass* runtimeClass) const {
    for (CPropertyPage* page : m_pages)
        if (page->IsKindOf(runtimeClass))
            if (auto* found = DYNAMIC_DOWNCAST(CWJPropertyPage, page))
                return found;
    return nullptr;
}

void CWJPropertySheet::RemovePage(CPropertyPage* page) {
    // Only a page the sheet holds is the sheet's to delete.
    if (!page || GetPageIndex(page) < 0)
        return;
    // Taken off the sheet before the delete, so that the sheet's list never holds a freed page.
    CPropertySheet::RemovePage(page);
    if (m_bAutoDelete)
        delete page;
}

void CWJPropertySheet::RemovePage(int index) {
    RemovePage(GetPage(index));
}

void CWJPropertySheet::RemoveAllPages() {
    // Counts down, as each removal shifts the later pages: with three pages the indexes are 2, 1,
    // 0.
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePage(i);
}

BOOL CWJPropertySheet::CommitAllPages() {
    for (int i = 0; i < GetPageCount(); ++i) {
        CWJPropertyPage* page = GetPageEx(i);
        // A page that has no window yet is skipped. The first refusal stops the loop, with earlier
        // pages already committed.
        if (page && page->m_hWnd && !page->CommitData())
            return FALSE;
    }
    return TRUE;
}

BOOL CWJPropertySheet::UpdateDataAllPages(BOOL save) {
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        if (page && page->m_hWnd && !page->UpdateData(save))
            return FALSE;
    }
    return TRUE;
}

void CWJPropertySheet::WizardPushPageID(UINT id) {
    m_wizardStack.push_front(id);
    ++m_wizardDepth;
    // The newest id is in front, so the oldest drops off the back: with a limit of 3, pushing 4
    // onto 3, 2, 1 leaves 4, 3, 2. A limit of 0 or less means none.
    while (m_wizardMaxDepth > 0 && m_wizardDepth > m_wizardMaxDepth) {
        m_wizardStack.pop_back();
        --m_wizardDepth;
    }
}

UINT CWJPropertySheet::WizardPopPageID() {
    if (m_wizardDepth == 0)
        return 0xFFFFFFFF;
    const UINT id = m_wizardStack.front();
    m_wizardStack.pop_front();
    --m_wizardDepth;
    if (m_wizardStack.empty())
        m_wizardStack.shrink_to_fit();
    return id;
}
