/*
 * Edits three machine-wide network settings that live as numbers under one key of
 * HKEY_LOCAL_MACHINE. LoadInitialData reads them into members, DoDataExchange moves them to and
 * from the controls, and CommitData writes all three back.
 */
#include "kolvane/NetworkPages.h"
#include "platform/Registry.h"
#include "tavrel/RegistryKey.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kEnabled = 1065;
constexpr int kAllowLocalFallback = 1001;
constexpr int kReadOnlyClient = 1002;
constexpr int kFullClient = 1003;
constexpr int kAskUser = 1005;
constexpr const char* kNetworkKey = "Software\\Brevant\\Ravlin\\Network";
} // namespace

IMPLEMENT_DYNAMIC(PPage_NetCfg_Basic, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_NetCfg_Basic, CWJPropertyPage)
ON_BN_CLICKED(kEnabled, &PPage_NetCfg_Basic::OnChanged)
ON_BN_CLICKED(kAllowLocalFallback, &PPage_NetCfg_Basic::OnChanged)
ON_BN_CLICKED(kReadOnlyClient, &PPage_NetCfg_Basic::OnChanged)
ON_BN_CLICKED(kAskUser, &PPage_NetCfg_Basic::OnChanged)
ON_BN_CLICKED(kFullClient, &PPage_NetCfg_Basic::OnChanged)
END_MESSAGE_MAP()

PPage_NetCfg_Basic::PPage_NetCfg_Basic() : CWJPropertyPage(IDD_PPAGE_NETCFG_BASIC, 0) {}

void PPage_NetCfg_Basic::LoadInitialData() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kNetworkKey);
    key.GetValue("Enabled", m_enabled);
    key.GetValue("Allow Local Fallback", m_allowLocalFallback);
    // The stored number is the position of the chosen button in its group: 0 for kReadOnlyClient,
    // 1 for kAskUser, 2 for kFullClient. It cannot be derived from the ids, which run 1002, 1005,
    // 1003.
    key.GetValue("Client Type", m_clientType);
}

void PPage_NetCfg_Basic::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, kEnabled, m_enabled);
    DDX_Check(dx, kAllowLocalFallback, m_allowLocalFallback);
    // The group's buttons stand in the order of their values: read only, ask, full.
    DDX_Radio(dx, kReadOnlyClient, m_clientType);
}

void PPage_NetCfg_Basic::SetControlStates() {}

// Only marks the page as changed. The members still hold the old values until DoDataExchange runs
// in the saving direction, which has to happen before CommitData.
void PPage_NetCfg_Basic::OnChanged() {
    SetModified(TRUE);
}

BOOL PPage_NetCfg_Basic::CommitData() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kNetworkKey);
    key.SetValue("Enabled", static_cast<unsigned int>(m_enabled));
    key.SetValue("Allow Local Fallback", static_cast<unsigned int>(m_allowLocalFallback));
    key.SetValue("Client Type", static_cast<unsigned int>(m_clientType));
    return TRUE;
}
