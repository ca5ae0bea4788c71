/*
 * Sets the layout's raw Unicode font, and loads or saves a whole layout as a named profile in the
 * configuration store. Changes go straight into the layout, without waiting for a commit. The
 * columns page keeps a working copy of its own, so it is reloaded after a profile is loaded and
 * committed before one is saved.
 */
#include "kolvane/MCLayoutPages.h"
#include "platform/Controls.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/ResultCode.h"
#include "kolvane/SelectionDialogs.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kChooseFont = 1011;
constexpr int kLoadProfile = 1067;
constexpr int kSaveProfile = 1068;
// The longest profile name, in characters.
constexpr int kProfileNameLength = 31;
} // namespace

IMPLEMENT_DYNAMIC(PPage_MCLayout_2, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_MCLayout_2, CWJPropertyPage)
ON_BN_CLICKED(kChooseFont, &PPage_MCLayout_2::OnChooseFont)
ON_BN_CLICKED(kLoadProfile, &PPage_MCLayout_2::OnLoadProfile)
ON_BN_CLICKED(kSaveProfile, &PPage_MCLayout_2::OnSaveProfile)
END_MESSAGE_MAP()

PPage_MCLayout_2::PPage_MCLayout_2(CMCLayout* layout, CConfigStore* store, int* modified)
    : CWJPropertyPage(IDD_PPAGE_MC_LAYOUT_2, 0), m_layout(layout), m_store(store),
      m_modified(modified != nullptr ? modified : &m_ownModified) {}

// This page writes at once; there is nothing to take or to give back.
void PPage_MCLayout_2::LoadInitialData() {}

BOOL PPage_MCLayout_2::CommitData() {
    return TRUE;
}

BOOL PPage_MCLayout_2::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetControlStates();
    return TRUE;
}

// Profiles need a store; without one both buttons are off, and the handlers test for it again.
void PPage_MCLayout_2::SetControlStates() {
    if (!m_hWnd)
        return;
    ::EnableWindow(::GetDlgItem(m_hWnd, kLoadProfile), m_store != nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, kSaveProfile), m_store != nullptr);
}

void PPage_MCLayout_2::OnChooseFont() {
    // The dialog works on a local font, so cancelling leaves the layout's font alone.
    CFontDescriptor font = m_layout->GetRawUnicodeFont();
    if (!font.DoSelectFontDialog(this, 0))
        return;
    m_layout->SetRawUnicodeFont(font);
    SetModified(TRUE);
    *m_modified = 1;
}

void PPage_MCLayout_2::OnLoadProfile() {
    if (m_store == nullptr)
        return;
    DLG_SelectConfigObject select(m_store, kMCScriptProfileObjectType, IDS_SELECT_MC_SCRIPT_PROFILE,
                                  this);
    if (select.DoModal() != IDOK)
        return;
    CMCScriptProfile profile;
    resultCode result = profile.Load(m_store, select.m_name, nullptr);
    // A zero return ends the load before the layout is overwritten.
    if (!result.MessageBoxA(this))
        return;
    *m_layout = *profile.GetMCLayout();
    *m_modified = 1;
    LoadInitialData();
    UpdateData(FALSE);
    // The columns page still holds the columns from before the load, and its next commit would
    // write them over the profile's.
    if (CWJPropertySheet* sheet = GetSheet()) {
        auto* columns =
            static_cast<PPage_MCLayout*>(sheet->FindPageEx(RUNTIME_CLASS(PPage_MCLayout)));
        if (columns != nullptr)
            columns->Reload();
    }
    SetControlStates();
    SetModified(TRUE);
}

void PPage_MCLayout_2::OnSaveProfile() {
    // Runs before the name is asked for, so the columns stay committed to the layout even if the
    // name dialog is cancelled.
    if (m_store == nullptr || !CommitData())
        return;
    if (CWJPropertySheet* sheet = GetSheet()) {
        // A page never shown holds nothing of its own to commit.
        CWJPropertyPage* columns = sheet->FindPageEx(RUNTIME_CLASS(PPage_MCLayout));
        // Brings the edits on the columns page into the layout, which is what gets saved; a
        // refused commit stops the save.
        if (columns != nullptr && columns->m_hWnd && !columns->CommitData())
            return;
    }
    DLG_NewObjectName name(IDS_ENTER_NEW_PROFILE_NAME, kProfileNameLength, this);
    if (name.DoModal() != IDOK)
        return;
    CMCScriptProfile profile;
    // The profile is set up under its new name first and given the layout afterwards, so that the
    // setup cannot replace it.
    profile.InitNewProfile(name.m_name);
    *profile.GetMCLayout() = *m_layout;
    resultCode result = profile.Save(m_store);
    result.MessageBoxA(this);
}
