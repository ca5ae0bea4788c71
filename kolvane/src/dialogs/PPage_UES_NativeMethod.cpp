/*
 * Edits five on/off settings of the profile's native method. LoadInitialData copies the flags into
 * int members, each click reads all five check boxes back, and CommitData stores them in the
 * profile. Until that commit the profile keeps its old values.
 */
#include "kolvane/UESProfilePages.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kWriteStoryFiles = 1038;
constexpr int kForceWriteFieldsTxt = 1039;
constexpr int kWriteTransactions = 1040;
constexpr int kInitRemoveFiles = 1063;
constexpr int kShutdownRemoveFiles = 1064;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UES_NativeMethod, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_NativeMethod, CWJPropertyPage)
ON_BN_CLICKED(kWriteStoryFiles, &PPage_UES_NativeMethod::OnChanged)
ON_BN_CLICKED(kForceWriteFieldsTxt, &PPage_UES_NativeMethod::OnChanged)
ON_BN_CLICKED(kWriteTransactions, &PPage_UES_NativeMethod::OnChanged)
ON_BN_CLICKED(kInitRemoveFiles, &PPage_UES_NativeMethod::OnChanged)
ON_BN_CLICKED(kShutdownRemoveFiles, &PPage_UES_NativeMethod::OnChanged)
END_MESSAGE_MAP()

PPage_UES_NativeMethod::PPage_UES_NativeMethod(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_NATIVE_METHOD, 0), m_profile(profile) {}

void PPage_UES_NativeMethod::LoadInitialData() {
    m_writeStoryFiles = m_profile->m_nativeWriteStoryFiles;
    m_forceWriteFieldsTxt = m_profile->m_nativeForceWriteFieldsTxt;
    m_writeTransactions = m_profile->m_nativeWriteTransactions;
    m_initRemoveFiles = m_profile->m_nativeInitRemoveFiles;
    m_shutdownRemoveFiles = m_profile->m_nativeShutdownRemoveFiles;
}

// Reads the members, not the controls, so it relies on OnChanged having run after the last click.
// Each int is compared with 0 to give a plain flag.
BOOL PPage_UES_NativeMethod::CommitData() {
    m_profile->m_nativeWriteStoryFiles = m_writeStoryFiles != 0;
    m_profile->m_nativeForceWriteFieldsTxt = m_forceWriteFieldsTxt != 0;
    m_profile->m_nativeWriteTransactions = m_writeTransactions != 0;
    m_profile->m_nativeInitRemoveFiles = m_initRemoveFiles != 0;
    m_profile->m_nativeShutdownRemoveFiles = m_shutdownRemoveFiles != 0;
    return TRUE;
}

void PPage_UES_NativeMethod::SetControlStates() {}

// One routine serves both directions: dx decides whether the check boxes are filled from the
// members or read into them. A new option needs a line here, in the message map, in
// LoadInitialData and in CommitData.
void PPage_UES_NativeMethod::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, kWriteStoryFiles, m_writeStoryFiles);
    DDX_Check(dx, kForceWriteFieldsTxt, m_forceWriteFieldsTxt);
    DDX_Check(dx, kWriteTransactions, m_writeTransactions);
    DDX_Check(dx, kInitRemoveFiles, m_initRemoveFiles);
    DDX_Check(dx, kShutdownRemoveFiles, m_shutdownRemoveFiles);
}

// Needs no ready flag, because a button sends BN_CLICKED for a click and not when its check state
// is set by the program.
void PPage_UES_NativeMethod::OnChanged() {
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}
