/*
 * Lets the user edit a CNSMLDecodeConfig on a property page that works on its own copies of the
 * settings. LoadInitialData copies the config into members, DoDataExchange moves them to and from
 * the controls, and CommitData writes them back, so the page leaves the config alone until then.
 * The locale travels apart from the rest: OnInitDialog selects it in the combo box and CommitData
 * reads it from there. The page keeps only a pointer to the config, which has to outlive it.
 */
#include "kolvane/NSMLImportPage.h"
#include "platform/Controls.h"
#include "tavrel/PairArrays.h"
#include "tavrel/UnicodeManager.h"
#include "KolvaneStrings.h"

namespace {
// These ids have to match the controls of the IDD_PPAGE_NSML_IMPORTER template; the message map
// and DoDataExchange both rely on them.
constexpr int kMarker = 1008;
constexpr int kSkipFloat = 1009;
constexpr int kSkipNoNumber = 1010;
constexpr int kSkipNoTitle = 1011;
constexpr int kHRSpaceToHRTab = 1012;
constexpr int kStripNotPrompted = 1013;
constexpr int kPromptNotPrompted = 1014;
constexpr int kDoubleSpaces = 1015;
constexpr int kStripExtraSpaces = 1016;
constexpr int kSuppressReturns = 1017;
constexpr int kScriptUpper = 1018;
constexpr int kOtherUpper = 1019;
constexpr int kTabsToSpaces = 1021;
constexpr int kFromUTF8 = 1022;
constexpr int kLocale = 1023;

// Ticked only for a byte of exactly 1.
int Ticked(BYTE flag) {
    return flag == 1 ? 1 : 0;
}
// A three-state check box can report 2; that becomes 0, so a stored flag is either 0 or 1.
BYTE Flag(int check) {
    return check == 1 ? 1 : 0;
}
} // namespace

IMPLEMENT_DYNAMIC(PPage_NSMLImporter, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_NSMLImporter, CWJPropertyPage)
ON_BN_CLICKED(kSkipFloat, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kSkipNoNumber, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kSkipNoTitle, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kHRSpaceToHRTab, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kStripNotPrompted, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kPromptNotPrompted, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kDoubleSpaces, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kStripExtraSpaces, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kScriptUpper, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kOtherUpper, &PPage_NSMLImporter::OnChanged)
ON_BN_CLICKED(kFromUTF8, &PPage_NSMLImporter::OnChanged)
ON_CONTROL(EN_CHANGE, kMarker, &PPage_NSMLImporter::OnChanged)
ON_CONTROL(EN_CHANGE, kSuppressReturns, &PPage_NSMLImporter::OnChanged)
ON_CONTROL(EN_CHANGE, kTabsToSpaces, &PPage_NSMLImporter::OnChanged)
ON_CONTROL(CBN_SELCHANGE, kLocale, &PPage_NSMLImporter::OnChanged)
END_MESSAGE_MAP()

PPage_NSMLImporter::PPage_NSMLImporter(CNSMLDecodeConfig* config)
    : CWJPropertyPage(IDD_PPAGE_NSML_IMPORTER, 0), m_config(config) {}

// A config byte of 2 passes through Ticked as 0, shows as an unticked box and is written back as 0
// by CommitData, even if the user never touched that box.
void PPage_NSMLImporter::LoadInitialData() {
    const CNSMLDecodeConfig& c = *m_config;
    m_skipFloatFiles = Ticked(c.m_skipFloatFiles);
    m_skipFilesWithNoNumber = Ticked(c.m_skipFilesWithNoNumber);
    m_skipFilesWithNoTitle = Ticked(c.m_skipFilesWithNoTitle);
    m_hrSpaceToHRTab = Ticked(c.m_hrSpaceToHRTab);
    m_stripNotPrompted = Ticked(c.m_stripNotPrompted);
    m_promptNotPrompted = Ticked(c.m_promptNotPrompted);
    m_doubleSpaces = Ticked(c.m_doubleSpaces);
    m_stripExtraSpaces = Ticked(c.m_stripExtraSpaces);
    m_forceScriptColumnUpperCase = Ticked(c.m_forceScriptColumnUpperCase);
    m_forceOtherColumnsUpperCase = Ticked(c.m_forceOtherColumnsUpperCase);
    m_convertFromUTF8 = Ticked(c.m_convertFromUTF8);
    m_suppressMoreThanReturns = c.m_suppressMoreThanReturns;
    m_convertTabsToSpaces = c.m_convertTabsToSpaces;
    m_markerString = static_cast<const char*>(c.m_markerString);
    m_locale = c.m_locale;
}

void PPage_NSMLImporter::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    // Only attaches the combo box. Its selection is not exchanged, so m_locale keeps the loaded
    // number until CommitData.
    DDX_Control(dx, kLocale, m_locales);
    DDX_Check(dx, kSkipFloat, m_skipFloatFiles);
    DDX_Check(dx, kSkipNoNumber, m_skipFilesWithNoNumber);
    DDX_Check(dx, kSkipNoTitle, m_skipFilesWithNoTitle);
    DDX_Text(dx, kMarker, m_markerString);
    DDX_Check(dx, kHRSpaceToHRTab, m_hrSpaceToHRTab);
    DDX_Check(dx, kStripNotPrompted, m_stripNotPrompted);
    DDX_Check(dx, kPromptNotPrompted, m_promptNotPrompted);
    DDX_Check(dx, kDoubleSpaces, m_doubleSpaces);
    DDX_Check(dx, kStripExtraSpaces, m_stripExtraSpaces);
    DDX_Check(dx, kScriptUpper, m_forceScriptColumnUpperCase);
    DDX_Check(dx, kOtherUpper, m_forceOtherColumnsUpperCase);
    DDX_Check(dx, kFromUTF8, m_convertFromUTF8);
    DDX_Text(dx, kSuppressReturns, m_suppressMoreThanReturns);
    DDX_Text(dx, kTabsToSpaces, m_convertTabsToSpaces);
}

// The base call comes first because it runs the exchange that attaches m_locales; the combo box
// cannot be filled before that.
BOOL PPage_NSMLImporter::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    CStringIntArray locales;
    CUnicodeManager::BuildAvailableLocaleList(locales);
    for (int i = 0; i < locales.GetSize(); ++i) {
        // In a sorted combo box the new row can differ from i, so the locale number is attached to
        // the row AddString returns. A negative result means the entry was not added.
        const int at = m_locales.AddString(locales.GetString(i));
        if (at >= 0)
            m_locales.SetItemData(at, static_cast<DWORD_PTR>(locales.GetInteger(i)));
    }
    // Finds the loaded locale by its item data. If no row carries that number, nothing gets
    // selected and CommitData keeps the loaded value.
    for (int i = 0; i < m_locales.GetCount(); ++i)
        if (static_cast<int>(m_locales.GetItemData(i)) == m_locale)
            m_locales.SetCurSel(i);
    // Set last, so that OnChanged ignores notifications that arrive while the controls are still
    // being filled.
    m_ready = true;
    return TRUE;
}

void PPage_NSMLImporter::SetControlStates() {}

void PPage_NSMLImporter::OnChanged() {
    if (!m_ready)
        return;
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

// Before the page's window has been created m_locales has no handle; the combo box is then skipped
// and the loaded locale is written back.
BOOL PPage_NSMLImporter::CommitData() {
    if (m_locales.m_hWnd) {
        const int at = m_locales.GetCurSel();
        if (at >= 0)
            m_locale = static_cast<int>(m_locales.GetItemData(at));
    }
    CNSMLDecodeConfig& c = *m_config;
    c.m_skipFloatFiles = Flag(m_skipFloatFiles);
    c.m_skipFilesWithNoNumber = Flag(m_skipFilesWithNoNumber);
    c.m_skipFilesWithNoTitle = Flag(m_skipFilesWithNoTitle);
    c.m_hrSpaceToHRTab = Flag(m_hrSpaceToHRTab);
    c.m_stripNotPrompted = Flag(m_stripNotPrompted);
    c.m_promptNotPrompted = Flag(m_promptNotPrompted);
    c.m_doubleSpaces = Flag(m_doubleSpaces);
    c.m_stripExtraSpaces = Flag(m_stripExtraSpaces);
    c.m_forceScriptColumnUpperCase = Flag(m_forceScriptColumnUpperCase);
    c.m_forceOtherColumnsUpperCase = Flag(m_forceOtherColumnsUpperCase);
    c.m_convertFromUTF8 = Flag(m_convertFromUTF8);
    c.m_suppressMoreThanReturns = m_suppressMoreThanReturns;
    c.m_convertTabsToSpaces = m_convertTabsToSpaces;
    c.m_markerString = static_cast<LPCSTR>(m_markerString);
    // Only the low 16 bits are kept: 1033 stays 1033, while 65537 would become 1.
    c.m_locale = static_cast<WORD>(m_locale);
    return TRUE;
}
