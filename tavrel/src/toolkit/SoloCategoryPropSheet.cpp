// The plain sheet of an options root without children: the root's pages, saved by the
// category itself on OK.

#include "tavrel/OptionsCategory.h"

IMPLEMENT_DYNAMIC(CSoloCategoryPropSheet, CWJPropertySheet)

BEGIN_MESSAGE_MAP(CSoloCategoryPropSheet, CWJPropertySheet)
ON_COMMAND(IDOK, &CSoloCategoryPropSheet::OnOK)
ON_COMMAND(IDCANCEL, &CSoloCategoryPropSheet::OnCancel)
END_MESSAGE_MAP()

CSoloCategoryPropSheet::CSoloCategoryPropSheet(UINT captionId, COptionsCategory* category,
                                               CWnd* parent)
    : CWJPropertySheet(captionId, parent, 0), m_pCategory(category) {}

CSoloCategoryPropSheet::~CSoloCategoryPropSheet() {
    // The sheet does not own the pages, but nobody else holds the blank pages that a
    // category put into it: they are the library's to free.
    for (int i = GetPageCount() - 1; i >= 0; --i) {
        CPropertyPage* page = GetPage(i);
        if (page && page->IsKindOf(RUNTIME_CLASS(PPage_OptionsMgrBlank))) {
            CPropertySheet::RemovePage(i);
            delete page;
        }
    }
}

BOOL CSoloCategoryPropSheet::OnInitDialog() {
    const BOOL result = CWJPropertySheet::OnInitDialog();
    if (m_pCategory)
        m_pCategory->PreparePages(this, *this);
    return result;
}

void CSoloCategoryPropSheet::OnOK() {
    if (!m_pCategory) {
        EndDialog(IDOK);
        return;
    }
    if (!DataChanged()) {
        m_pCategory->Cancel(this);
        EndDialog(IDOK);
        return;
    }
    if (UpdateDataAllPages(TRUE) && CommitAllPages() && m_pCategory->SavePageData(this))
        EndDialog(IDOK);
}

void CSoloCategoryPropSheet::OnCancel() {
    if (m_pCategory)
        m_pCategory->Cancel(this);
    EndDialog(IDCANCEL);
}
