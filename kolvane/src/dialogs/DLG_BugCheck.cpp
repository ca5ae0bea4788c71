#include "platform/Dc.h"
#include "kolvane/BugCheckDialog.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kReport = 1105;
constexpr int kPrint = 1134;
} // namespace

IMPLEMENT_DYNAMIC(DLG_BugCheck, CDialog)

BEGIN_MESSAGE_MAP(DLG_BugCheck, CDialog)
ON_BN_CLICKED(kPrint, &DLG_BugCheck::OnPrint)
END_MESSAGE_MAP()

DLG_BugCheck::DLG_BugCheck(CWnd* parent, const char* report)
    : CDialog(IDD_BUG_CHECK, parent), m_report(report ? report : "") {}

BOOL DLG_BugCheck::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, kReport, m_report);
    return TRUE;
}

void DLG_BugCheck::OnPrint() {
    // The layer has no printers yet: nothing to print on.
}

BOOL DLG_BugCheck::PrintReport(CDC&) const {
    return FALSE;
}
