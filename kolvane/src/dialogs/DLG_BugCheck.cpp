#include <string>

#include "platform/Dc.h"
#include "platform/LastError.h"
#include "platform/Print.h"
#include "kolvane/BugCheckDialog.h"
#include "kolvane/ResultCode.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kReport = 1105;
constexpr int kPrint = 1134;
constexpr char kDocumentName[] = "Bug Check Print";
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
    CPrintDialog chooser(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, this);
    if (chooser.DoModal() != IDOK)
        return;
    HDC printer = chooser.GetPrinterDC();
    BOOL printed = FALSE;
    if (printer) {
        CDC dc;
        dc.Attach(printer);
        printed = PrintReport(dc);
        dc.Detach();
    }
    // The reason is taken before the context goes, which may set an error of its own.
    const DWORD error = ::GetLastError();
    if (printer)
        ::DeleteDC(printer);
    // A print that did not come out is never let pass as done: the person is told why.
    if (!printed)
        resultCode(rcPrintJobAborted, StringW(kDocumentName), resultCode::SysErr(error))
            .MessageBoxA(this);
}

BOOL DLG_BugCheck::PrintReport(CDC& dc) const {
    DOCINFOA info{sizeof(DOCINFOA), kDocumentName, nullptr, nullptr, 0};
    if (::StartDocA(dc.m_hDC, &info) <= 0)
        return FALSE;
    const int pageWidth = ::GetDeviceCaps(dc.m_hDC, PHYSICALWIDTH);
    const int pageHeight = ::GetDeviceCaps(dc.m_hDC, PHYSICALHEIGHT);
    const int wrapWidth = pageWidth - pageWidth / 3;
    const int lineHeight = dc.GetTextExtent("X", 1).cy;
    ::StartPage(dc.m_hDC);
    int y = 0;
    std::string rest(static_cast<LPCSTR>(m_report));
    while (!rest.empty()) {
        size_t n = 0;
        while (n < rest.size() && rest[n] != '\n' &&
               dc.GetTextExtent(rest.c_str(), static_cast<int>(n)).cx < wrapWidth)
            ++n;
        // Where nothing fits (no page width) a line still takes a character, so that the
        // report comes to an end.
        if (n == 0 && rest[0] != '\n')
            n = 1;
        if (pageHeight > 0 && y > 0 && y + lineHeight > pageHeight) {
            ::EndPage(dc.m_hDC);
            ::StartPage(dc.m_hDC);
            y = 0;
        }
        dc.ExtTextOut(0, y, 0, nullptr, rest.c_str(), static_cast<UINT>(n), nullptr);
        y += lineHeight;
        if (n >= rest.size()) {
            rest.clear();
        } else {
            rest.erase(0, n);
            if (rest[0] == '\n')
                rest.erase(0, 1);
        }
    }
    ::EndPage(dc.m_hDC);
    // Only the end tells whether the document reached its printer (a file printer writes
    // it then).
    return ::EndDoc(dc.m_hDC) > 0 ? TRUE : FALSE;
}
