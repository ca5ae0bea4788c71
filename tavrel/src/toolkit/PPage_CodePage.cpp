// The code-page page: the platform's installed code pages and the library's own.

#include <cstdlib>

#include "platform/CodePage.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/OptionPages.h"

// Lets the user pick a code page from a list and writes the choice through the caller's pointer on
// commit. LoadInitialData fills the list from the system's enumeration and then from the
// conversion library, both by way of AddCodePage, which also selects an entry equal to the
// caller's value. Each entry carries its number as item data, so CommitData need not parse the
// name shown.
IMPLEMENT_DYNAMIC(PPage_CodePage, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_CodePage, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, 1005, &PPage_CodePage::OnSelChange)
END_MESSAGE_MAP()

namespace {

constexpr UINT kTemplate = 4001;
constexpr int kList = 1005;

// The page the enumeration's callback fills, for the time of the enumeration only.
PPage_CodePage* g_enumeratingPage = nullptr;

} // namespace

PPage_CodePage::PPage_CodePage(int* codePage, UINT captionId)
    : CWJPropertyPage(kTemplate, captionId), m_pCodePage(codePage) {}

PPage_CodePage::~PPage_CodePage() = default;

void PPage_CodePage::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_codePages);
}

// The system's callback has no parameter for a page pointer, hence the global. Returning TRUE
// keeps the enumeration going.
BOOL PPage_CodePage::EnumCodePageProc(LPSTR codePage) {
    if (g_enumeratingPage) {
        int number = std::atoi(codePage);
        g_enumeratingPage->AddCodePage(number, GetCodePageName(static_cast<UINT>(number)));
    }
    return TRUE;
}

void PPage_CodePage::AddCodePage(int codePage, const char* name) {
    int at = m_codePages.AddString(name);
    if (at < 0)
        return;
    m_codePages.SetItemData(at, static_cast<DWORD_PTR>(codePage));
    // If both sources list the caller's number, the later entry takes the selection.
    if (codePage == *m_pCodePage)
        m_codePages.SetCurSel(at);
}

void PPage_CodePage::LoadInitialData() {
    m_codePages.ResetContent();
    g_enumeratingPage = this;
    ::EnumSystemCodePagesA(&PPage_CodePage::EnumCodePageProc, CP_INSTALLED);
    g_enumeratingPage = nullptr;
    for (int i = 0; i < cconvGetCPCount(); ++i)
        AddCodePage(cconvGetCodePage(i), cconvGetCPName(i));
    if (m_codePages.GetCurSel() >= 0)
        return;
    // Reached only when no entry matched. With a caller's value of 12345 unlisted and an ANSI page
    // of 1252, the last entry for 1252 is selected, and CommitData then writes 1252.
    const int ansi = static_cast<int>(::GetACP());
    for (int i = m_codePages.GetCount() - 1; i >= 0; --i)
        if (static_cast<int>(m_codePages.GetItemData(i)) == ansi) {
            m_codePages.SetCurSel(i);
            break;
        }
}

BOOL PPage_CodePage::CommitData() {
    // With nothing selected (no entry carries the ANSI page) the caller's value stays.
    int selected = m_codePages.GetCurSel();
    if (selected >= 0)
        *m_pCodePage = static_cast<int>(m_codePages.GetItemData(selected));
    return TRUE;
}

void PPage_CodePage::OnSelChange() {
    SetModified(TRUE);
}
