/*
 * Shows a presenter table's lock bits as eight check boxes and saves the table to or loads it from
 * named profiles in a configuration store. Bits are unpacked into m_locks when the page becomes
 * active, exchanged with the checks, and packed back into the table when the page is left or a
 * profile is saved. Both profile commands also reach the PPage_PresTabEntries page through the
 * sheet, because the two pages work on one table. Edits go straight into that table, and the
 * caller learns of them through the m_modified flag.
 */
#include "kolvane/PresenterPages.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SelectionDialogs.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kStandHeightLock = 1032;
constexpr int kLoadProfile = 1067;
constexpr int kSaveProfile = 1068;
// The check of each lock bit, bit 0 first.
constexpr int kChecks[8] = {1036, 1037, 1038, 1039, 1034, 1033, 1035, kStandHeightLock};
// Has to cover exactly the bits that kChecks lists, since CommitData clears these before setting
// the checked ones.
constexpr DWORD kLockBits = 0xFF;
// Configuration-object names are at most this long.
constexpr int kMaxNameLength = 31;
} // namespace

IMPLEMENT_DYNAMIC(PPage_PresTabSettings, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_PresTabSettings, CWJPropertyPage)
ON_BN_CLICKED(1036, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1037, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1038, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1039, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1034, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1033, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(1035, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(kStandHeightLock, &PPage_PresTabSettings::OnLockClicked)
ON_BN_CLICKED(kSaveProfile, &PPage_PresTabSettings::OnSaveProfile)
ON_BN_CLICKED(kLoadProfile, &PPage_PresTabSettings::OnLoadProfile)
END_MESSAGE_MAP()

PPage_PresTabSettings::PPage_PresTabSettings(CPresenterTable* table, CConfigStore* store,
                                             int* modified, int hideStandHeight)
    : CWJPropertyPage(IDD_PPAGE_PRES_TAB_SETTINGS, 0), m_table(table), m_store(store),
      m_modified(modified), m_hideStandHeight(hideStandHeight) {}

PPage_PresTabSettings::PPage_PresTabSettings(CPresenterTable* table, CConfigStore* store,
                                             int* modified)
    : PPage_PresTabSettings(table, store, modified, 1) {}

// Bit n of the table goes to m_locks[n]: locks of 0x05 set m_locks[0] and m_locks[2]. Hiding the
// stand height check doesn't drop its lock, which still travels through m_locks[7] and back.
void PPage_PresTabSettings::LoadInitialData() {
    const DWORD locks = m_table->GetLocks().m_bits;
    for (int bit = 0; bit < 8; ++bit)
        m_locks[bit] = (locks >> bit) & 1;
    ::ShowWindow(::GetDlgItem(m_hWnd, kStandHeightLock), m_hideStandHeight ? SW_HIDE : SW_SHOW);
}

void PPage_PresTabSettings::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    for (int bit = 0; bit < 8; ++bit)
        DDX_Check(dx, kChecks[bit], m_locks[bit]);
}

BOOL PPage_PresTabSettings::OnSetActive() {
    if (!CWJPropertyPage::OnSetActive())
        return FALSE;
    // The presenters page or a profile load may have changed the table.
    LoadInitialData();
    UpdateData(FALSE);
    SetControlStates();
    return TRUE;
}

// Leaving the page commits at once, so a page shown next finds the new locks in the table. A
// failed exchange keeps this page active.
BOOL PPage_PresTabSettings::OnKillActive() {
    if (!UpdateData(TRUE) || !CommitData())
        return FALSE;
    return CWJPropertyPage::OnKillActive();
}

void PPage_PresTabSettings::SetControlStates() {
    if (!m_hWnd)
        return;
    // Without a store there is nowhere to save to or load from, so both buttons are greyed.
    const BOOL profiles = m_store != nullptr;
    ::EnableWindow(::GetDlgItem(m_hWnd, kSaveProfile), profiles);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLoadProfile), profiles);
}

void PPage_PresTabSettings::SetModifiedFlag() {
    if (m_modified)
        *m_modified = 1;
}

// The flag is raised at the click, before the table itself has changed; CommitData doesn't raise
// it.
void PPage_PresTabSettings::OnLockClicked() {
    SetModifiedFlag();
    SetModified(TRUE);
}

BOOL PPage_PresTabSettings::CommitData() {
    // Bits above the low eight belong to no check here and are carried over. With 0x105 in the
    // table and only the first two checks set, the result is 0x103.
    DWORD locks = m_table->GetLocks().m_bits & ~kLockBits;
    for (int bit = 0; bit < 8; ++bit)
        if (m_locks[bit])
            locks |= DWORD{1} << bit;
    CPresLocks merged;
    merged.m_bits = locks;
    m_table->SetLocks(merged);
    return TRUE;
}

void PPage_PresTabSettings::OnSaveProfile() {
    // The table is what gets saved, so the checks have to be committed to it before the name is
    // asked for. Cancelling the name dialog later leaves those commits in place.
    if (!m_store || !UpdateData(TRUE) || !CommitData())
        return;
    CWJPropertySheet* sheet = GetSheet();
    CWJPropertyPage* entries =
        sheet ? sheet->FindPageEx(RUNTIME_CLASS(PPage_PresTabEntries)) : nullptr;
    // Edits pending on the entries page must be in the table too, or the profile would miss them.
    if (entries && !entries->CommitData())
        return;
    DLG_NewObjectName dialog(IDS_NEW_PRESENTER_TABLE_NAME, kMaxNameLength, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_table->Save(m_store, dialog.m_name).MessageBoxA(this);
}

void PPage_PresTabSettings::OnLoadProfile() {
    if (!m_store)
        return;
    DLG_SelectConfigObject dialog(m_store, kPresenterTableObjectType, IDS_SELECT_PRESENTER_TABLE,
                                  this);
    if (dialog.DoModal() != IDOK)
        return;
    // Loading and validating happen in a local table, so a failure or a cancelled dialog leaves
    // the shared one as it was.
    CPresenterTable loaded;
    if (!loaded.Load(m_store, dialog.m_name).MessageBoxA(this))
        return;
    int changed = 0;
    if (!loaded.ValidateData(nullptr, changed).MessageBoxA(this))
        return;
    *m_table = loaded;
    SetModifiedFlag();
    LoadInitialData();
    UpdateData(FALSE);
    CWJPropertySheet* sheet = GetSheet();
    CWJPropertyPage* entries =
        sheet ? sheet->FindPageEx(RUNTIME_CLASS(PPage_PresTabEntries)) : nullptr;
    // An entries page without a window has no controls to refresh. For one that has them, the data
    // must be reloaded before UpdateData(FALSE) shows it.
    if (entries && entries->m_hWnd) {
        entries->LoadInitialData();
        entries->UpdateData(FALSE);
        entries->SetControlStates();
    }
    SetControlStates();
    SetModified(TRUE);
}
