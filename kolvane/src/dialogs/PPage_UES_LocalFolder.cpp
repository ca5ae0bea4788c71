/*
 * Edits the local folder path and the append flag of a profile. LoadInitialData copies them into
 * members, OnChanged refreshes the members from the controls, and only CommitData writes them
 * back.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kPath = 1034;
constexpr int kAppendPromptID = 1037;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UES_LocalFolder, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_LocalFolder, CWJPropertyPage)
ON_CONTROL(EN_CHANGE, kPath, &PPage_UES_LocalFolder::OnChanged)
ON_BN_CLICKED(kAppendPromptID, &PPage_UES_LocalFolder::OnChanged)
END_MESSAGE_MAP()

PPage_UES_LocalFolder::PPage_UES_LocalFolder(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_LOCAL_FOLDER, 0), m_profile(profile) {}

void PPage_UES_LocalFolder::LoadInitialData() {
    m_path = m_profile->m_localFolderPath;
    m_appendPromptID = m_profile->m_localFolderAppendPromptID;
}

BOOL PPage_UES_LocalFolder::CommitData() {
    m_profile->m_localFolderPath = m_path;
    // DDX_Check works on an int, so the comparison turns it back into a plain true or false.
    m_profile->m_localFolderAppendPromptID = m_appendPromptID != 0;
    return TRUE;
}

void PPage_UES_LocalFolder::SetControlStates() {}

void PPage_UES_LocalFolder::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, kPath, m_path);
    DDX_Check(dx, kAppendPromptID, m_appendPromptID);
}

BOOL PPage_UES_LocalFolder::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Set last, so notifications sent while the base class sets up the controls cannot mark the
    // page modified.
    m_ready = true;
    return TRUE;
}

void PPage_UES_LocalFolder::OnChanged() {
    if (!m_ready)
        return;
    // Pulls the controls into the members at each change, so CommitData can work from the members
    // alone.
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}
