/*
 * Keeps a profile's list of FTP destinations, with adding, modifying and removing through a
 * dialog. The page edits its own copy, m_clients, and replaces the profile's list only in
 * CommitData. A row number in the list box serves directly as an index into m_clients, so both
 * must always have the same order and length. LoadInitialData has to run before OnInitDialog fills
 * the list.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "platform/Registry.h"
#include "tavrel/RegistryKey.h"
#include "KolvaneStrings.h"
#include "dialogs/ListPlace.h"

namespace {
constexpr int kAdd = 1005;
constexpr int kRemove = 1006;
constexpr int kList = 1007;
constexpr int kModify = 1053;

// What a new destination starts with.
constexpr int kDefaultPort = 21;
constexpr const char* kDefaultUser = "vexmar";
// The export server's key and the value an administrator sets to change the default
// password; the delivered default holds while there is none.
constexpr const char* kExportServerKey = "Software\\Brevant\\Ravlin Unicode Export Server";
constexpr const char* kDefaultPasswordValue = "Default FTP Password";
constexpr const char* kDeliveredPassword = "lumbrake";
} // namespace

// The registry value counts only if the key opens and the value can be read; any failure falls
// through to the built-in default. KEY_READ is enough, as nothing is written.
CString UESDefaultFTPPassword() {
    CRegistryKey key;
    CString password;
    if (key.Open(HKEY_LOCAL_MACHINE, kExportServerKey, KEY_READ) &&
        key.GetValue(kDefaultPasswordValue, password))
        return password;
    return CString(kDeliveredPassword);
}

IMPLEMENT_DYNAMIC(PPage_UES_FTPClientList, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_FTPClientList, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_UES_FTPClientList::OnSelChange)
ON_CONTROL(LBN_DBLCLK, kList, &PPage_UES_FTPClientList::OnModify)
ON_BN_CLICKED(kAdd, &PPage_UES_FTPClientList::OnAdd)
ON_BN_CLICKED(kModify, &PPage_UES_FTPClientList::OnModify)
ON_BN_CLICKED(kRemove, &PPage_UES_FTPClientList::OnRemove)
END_MESSAGE_MAP()

PPage_UES_FTPClientList::PPage_UES_FTPClientList(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_FTP_CLIENT_LIST, 0), m_profile(profile) {}

void PPage_UES_FTPClientList::LoadInitialData() {
    m_clients.RemoveAll();
    for (INT_PTR i = 0; i < m_profile->m_ftpClients.GetSize(); ++i)
        m_clients.Add(m_profile->m_ftpClients[i]);
}

BOOL PPage_UES_FTPClientList::CommitData() {
    // The profile's list is emptied first, so removed destinations go and the new order is kept.
    m_profile->m_ftpClients.RemoveAll();
    for (INT_PTR i = 0; i < m_clients.GetSize(); ++i)
        m_profile->m_ftpClients.Add(m_clients[i]);
    return TRUE;
}

void PPage_UES_FTPClientList::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL PPage_UES_FTPClientList::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    FillList();
    SetControlStates();
    return TRUE;
}

// Clearing the list also loses its selection, so a caller that wants one kept has to set it again.
void PPage_UES_FTPClientList::FillList() {
    m_list.ResetContent();
    for (INT_PTR i = 0; i < m_clients.GetSize(); ++i)
        m_list.AddString(m_clients[i].host);
}

void PPage_UES_FTPClientList::SetControlStates() {
    if (!m_hWnd || !m_list.m_hWnd)
        return;
    // GetCurSel gives a negative value when no row is selected, and both buttons need one to act
    // on.
    const bool selected = m_list.GetCurSel() >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kModify), selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), selected);
}

void PPage_UES_FTPClientList::Changed() {
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_UES_FTPClientList::OnSelChange() {
    Changed();
}

void PPage_UES_FTPClientList::OnAdd() {
    DLG_UES_FTPClient dialog(this);
    // Set before DoModal so that the dialog opens with them; the user may change each one.
    dialog.m_port = kDefaultPort;
    dialog.m_user = kDefaultUser;
    dialog.m_password = UESDefaultFTPPassword();
    dialog.m_appendPromptID = 1;
    if (dialog.DoModal() != IDOK)
        return;
    // AddString returns the new row's index, which selects it. The matching entry is added to
    // m_clients before Changed runs.
    m_list.SetCurSel(m_list.AddString(dialog.m_host));
    sFTPClientEntry entry;
    entry.host = dialog.m_host;
    // Stored in 16 bits, so the port has to lie between 0 and 65535.
    entry.port = static_cast<WORD>(dialog.m_port);
    entry.user = dialog.m_user;
    entry.password = dialog.m_password;
    entry.folder = dialog.m_folder;
    entry.appendPromptID = dialog.m_appendPromptID != 0;
    m_clients.Add(entry);
    Changed();
}

void PPage_UES_FTPClientList::OnModify() {
    const int s = m_list.GetCurSel();
    // A double-click arrives here too, without the greyed button to hold it back, so the selection
    // is checked again.
    if (s < 0 || s >= m_clients.GetSize())
        return;
    // This refers to the element in m_clients itself, so nothing may add or remove entries until
    // the last field is written. The dialog works on copies, and a cancel leaves the entry alone.
    sFTPClientEntry& entry = m_clients[s];
    DLG_UES_FTPClient dialog(this);
    dialog.m_host = entry.host;
    dialog.m_port = entry.port;
    dialog.m_user = entry.user;
    dialog.m_password = entry.password;
    dialog.m_folder = entry.folder;
    dialog.m_appendPromptID = entry.appendPromptID ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return;
    entry.host = dialog.m_host;
    entry.port = static_cast<WORD>(dialog.m_port);
    entry.user = dialog.m_user;
    entry.password = dialog.m_password;
    entry.folder = dialog.m_folder;
    entry.appendPromptID = dialog.m_appendPromptID != 0;
    // The host is the row's text and may have changed, so the list is built anew and the place
    // chosen again.
    FillList();
    dialogs::SelectPlace(m_list, s);
    Changed();
}

void PPage_UES_FTPClientList::OnRemove() {
    const int s = m_list.GetCurSel();
    if (s < 0 || s >= m_clients.GetSize())
        return;
    // Row and entry go together: removing row 1 of three moves the third destination to index 1 in
    // both. Changed comes last so that the buttons follow the new selection.
    m_list.DeleteString(static_cast<UINT>(s));
    m_clients.RemoveAt(s);
    dialogs::SelectPlace(m_list, s);
    Changed();
}
