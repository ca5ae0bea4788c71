/*
 * Edits a list of clusters kept in the registry, one numbered subkey for each. LoadInitialData
 * reads the subkeys into m_clusters, the button handlers change that vector in memory, and
 * CommitData writes it back numbered from 0. The primary is a number in the registry but a name in
 * m_primary while the page is open, so adding or deleting clusters cannot shift it to another one.
 * The list box is refilled after each change, and the handlers look up the chosen cluster by name,
 * because rows and vector positions can differ.
 */
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kolvane/NetworkPages.h"
#include "platform/Crt.h"
#include "platform/Registry.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/RegistryKey.h"
#include "KolvaneStrings.h"
#include "dialogs/ListPlace.h"

namespace {
constexpr int kAdd = 1003;
constexpr int kSetPrimary = 1006;
constexpr int kList = 1007;
constexpr int kModify = 1053;
constexpr int kDelete = 1054;

// ClusterIndex reads back the last part of this path, such as "Cluster2" for index 2, so the two
// have to change together.
CString ClusterPath(const CString& keyPath, int index) {
    CString path;
    path.Format("%s\\Cluster%d", static_cast<LPCSTR>(keyPath), index);
    return path;
}

// The index of a subkey named "Cluster" and a decimal number (no sign, no leading zero,
// any case as the registry's names are); -1 for any other name.
int ClusterIndex(const CString& name) {
    static constexpr char kPrefix[] = "cluster";
    // The size of the array counts the terminating zero, hence the subtraction, which gives 7. The
    // bare name "Cluster" has no more than 7 characters and is refused, so at least one character
    // follows the prefix below.
    const int prefix = static_cast<int>(sizeof kPrefix) - 1;
    if (name.GetLength() <= prefix || _strnicmp(name, kPrefix, prefix) != 0)
        return -1;
    const char* digits = static_cast<LPCSTR>(name) + prefix;
    // "Cluster0" is accepted, "Cluster07" is not: it would give the same index as "Cluster7", and
    // that subkey would then be loaded twice.
    if (digits[0] == '0' && digits[1] != '\0')
        return -1;
    long long value = 0;
    for (const char* c = digits; *c; ++c) {
        // The test comes before the multiplication and keeps value small enough for a long long
        // however many digits follow. For 2147483648 the first nine digits pass, the last one
        // gives a value just above INT_MAX, and the return below turns it into -1.
        if (*c < '0' || *c > '9' || value > INT_MAX / 10)
            return -1;
        value = value * 10 + (*c - '0');
    }
    return value > INT_MAX ? -1 : static_cast<int>(value);
}

bool SameName(const char* a, const char* b) {
    return _stricmp(a, b) == 0;
}

// A cluster's line in the list: its name, marked when it is the primary.
CString EntryText(const CString& name, const CString& primary) {
    if (SameName(name, primary))
        return name + " " + LoadResourceString(IDS_PRIMARY_CLUSTER_MARK);
    return name;
}
} // namespace

IMPLEMENT_DYNAMIC(PPage_NetCfg_Clusters, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_NetCfg_Clusters, CWJPropertyPage)
ON_BN_CLICKED(kAdd, &PPage_NetCfg_Clusters::OnAdd)
ON_BN_CLICKED(kModify, &PPage_NetCfg_Clusters::OnModify)
ON_BN_CLICKED(kDelete, &PPage_NetCfg_Clusters::OnDelete)
ON_BN_CLICKED(kSetPrimary, &PPage_NetCfg_Clusters::OnSetPrimary)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_NetCfg_Clusters::OnSelChange)
ON_CONTROL(LBN_DBLCLK, kList, &PPage_NetCfg_Clusters::OnModify)
END_MESSAGE_MAP()

PPage_NetCfg_Clusters::PPage_NetCfg_Clusters(const char* keyPath)
    : CWJPropertyPage(IDD_PPAGE_NETCFG_CLUSTERS, 0), m_keyPath(keyPath) {}

void PPage_NetCfg_Clusters::LoadInitialData() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, m_keyPath);
    int primary = 0;
    int count = 0;
    key.GetValue("Primary Cluster", primary);
    key.GetValue("Cluster Count", count);
    m_clusters.clear();
    m_primary.Empty();
    // Only the subkeys that are there can load: the count read from the registry bounds
    // the indexes but does not set how many are tried.
    std::vector<int> present;
    CString name, className;
    for (int k = 0; key.EnumKey(k, name, className, nullptr); ++k) {
        const int index = ClusterIndex(name);
        if (index >= 0 && index < count)
            present.push_back(index);
    }
    // The registry promises no numeric order and may list Cluster10 before Cluster2. Sorting
    // restores the order in which CommitData numbered them.
    std::sort(present.begin(), present.end());
    for (int i : present) {
        CClusterInfo cluster;
        const resultCode result = cluster.LoadFromRegistry(ClusterPath(m_keyPath, i));
        // A cluster no host can load is left out; the next commit drops it.
        if (!result.Success())
            continue;
        // The comparison uses the number from the registry, not the position in m_clusters, which
        // falls behind once a cluster has been left out.
        if (i == primary)
            m_primary = cluster.GetClusterName();
        m_clusters.push_back(cluster);
    }
    // The primary's subkey may be absent or may have failed to load; the first cluster that did
    // load then takes its place.
    if (m_primary.IsEmpty() && !m_clusters.empty())
        m_primary = m_clusters.front().GetClusterName();
}

BOOL PPage_NetCfg_Clusters::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    FillList();
    SetControlStates();
    return TRUE;
}

// Refilling drops the selection, and the text depends on m_primary. Callers therefore set
// m_primary first, then select a row again and call SetControlStates.
void PPage_NetCfg_Clusters::FillList() {
    if (!m_hWnd)
        return;
    HWND list = ::GetDlgItem(m_hWnd, kList);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const CClusterInfo& cluster : m_clusters) {
        const CString text = EntryText(cluster.GetClusterName(), m_primary);
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    }
}

// Returns the name without the primary mark, or an empty string when no row is selected.
CString PPage_NetCfg_Clusters::SelectedName() {
    HWND list = ::GetDlgItem(m_hWnd, kList);
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected < 0)
        return CString();
    const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length < 0)
        return CString();
    // LB_GETTEXTLEN leaves out the terminating zero that LB_GETTEXT writes, hence the extra
    // character.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(selected),
                   reinterpret_cast<LPARAM>(text.data()));
    CString name(text.c_str());
    // Only the primary's entry carries the mark; a name may hold "[" of its own.
    const CString marked = m_primary + " " + LoadResourceString(IDS_PRIMARY_CLUSTER_MARK);
    // The whole text has to equal the primary's marked line before anything is cut. With a primary
    // called "Main" that line is shortened to its first 4 characters; other rows come back as they
    // are.
    if (!m_primary.IsEmpty() && name.GetLength() == marked.GetLength() && SameName(name, marked))
        name = name.Left(m_primary.GetLength());
    return name;
}

void PPage_NetCfg_Clusters::SelectCluster(const CString& name) {
    HWND list = ::GetDlgItem(m_hWnd, kList);
    const CString text = EntryText(name, m_primary);
    // The search text has to be built just as FillList built the row, so m_primary must not change
    // between the two calls. A start of -1 searches from the top.
    const LRESULT row = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    dialogs::SelectPlace(list, row >= 0 ? static_cast<long>(row) : -1);
}

int PPage_NetCfg_Clusters::Find(const char* name) const {
    for (size_t i = 0; i < m_clusters.size(); ++i)
        if (SameName(m_clusters[i].GetClusterName(), name))
            return static_cast<int>(i);
    return -1;
}

void PPage_NetCfg_Clusters::SetControlStates() {
    if (!m_hWnd)
        return;
    const bool selected = ::SendDlgItemMessageA(m_hWnd, kList, LB_GETCURSEL, 0, 0) >= 0;
    // On the primary's row only the Modify button stays enabled: another cluster has to be made
    // primary before this one can be deleted.
    const bool notPrimary = selected && !SameName(SelectedName(), m_primary);
    ::EnableWindow(::GetDlgItem(m_hWnd, kModify), selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDelete), notPrimary);
    ::EnableWindow(::GetDlgItem(m_hWnd, kSetPrimary), notPrimary);
}

// Repeats the sheet until the name is unique or the user cancels; TRUE means that cluster holds
// the accepted data.
BOOL PPage_NetCfg_Clusters::RunClusterSheet(CClusterInfo& cluster, int nameEditable) {
    for (;;) {
        CClusterInfo working(cluster);
        CWJPropertySheet sheet(IDS_CONFIGURE_CLUSTER, this, 0);
        sheet.SetAutoDeleteMode(TRUE);
        working.AddPropertyPages(sheet, nameEditable);
        if (sheet.DoModal() != IDOK)
            return FALSE;
        // A name another cluster has already would leave one of the two unreachable.
        const int other = Find(working.GetClusterName());
        // The entry under edit is recognised by its address, so it may keep its own name. OnModify
        // therefore has to pass the element of m_clusters itself, not a copy. OnAdd passes a local
        // object, for which a match is always another cluster.
        if (other >= 0 && &m_clusters[static_cast<size_t>(other)] != &cluster) {
            StockMessageBox(this, IDS_CLUSTER_NAME_IN_USE, MB_OK);
            cluster = working;
            continue;
        }
        cluster = working;
        return TRUE;
    }
}

void PPage_NetCfg_Clusters::OnAdd() {
    DLG_NewCluster dialog(this);
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        if (Find(dialog.m_name) < 0)
            break;
        StockMessageBox(this, IDS_CLUSTER_NAME_IN_USE, MB_OK);
    }
    CClusterInfo cluster;
    cluster.InitDefault(dialog.m_name);
    // The name was checked above, but it can still be edited in the sheet, so RunClusterSheet
    // checks it again.
    if (!RunClusterSheet(cluster, 1))
        return;
    m_clusters.push_back(cluster);
    FillList();
    SelectCluster(cluster.GetClusterName());
    SetControlStates();
    SetModified(TRUE);
}

void PPage_NetCfg_Clusters::OnModify() {
    const int at = Find(SelectedName());
    if (at < 0)
        return;
    // Noted before the sheet runs, because m_primary is only a name: if the primary's name
    // changed, nothing would tell afterwards that this entry had been the primary.
    const bool wasPrimary =
        SameName(m_clusters[static_cast<size_t>(at)].GetClusterName(), m_primary);
    if (!RunClusterSheet(m_clusters[static_cast<size_t>(at)], 0))
        return;
    if (wasPrimary)
        m_primary = m_clusters[static_cast<size_t>(at)].GetClusterName();
    FillList();
    SelectCluster(m_clusters[static_cast<size_t>(at)].GetClusterName());
    SetControlStates();
    SetModified(TRUE);
}

void PPage_NetCfg_Clusters::OnDelete() {
    const int at = Find(SelectedName());
    if (at < 0)
        return;
    // The list is sorted: the cluster after the deleted one takes its row.
    const LRESULT row = ::SendDlgItemMessageA(m_hWnd, kList, LB_GETCURSEL, 0, 0);
    m_clusters.erase(m_clusters.begin() + at);
    FillList();
    dialogs::SelectPlace(::GetDlgItem(m_hWnd, kList), static_cast<long>(row));
    SetControlStates();
    SetModified(TRUE);
}

void PPage_NetCfg_Clusters::OnSetPrimary() {
    const CString name = SelectedName();
    if (name.IsEmpty())
        return;
    // Assigned before the refill, so that the mark moves to the new row and SelectCluster searches
    // for the marked text.
    m_primary = name;
    FillList();
    SelectCluster(name);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_NetCfg_Clusters::OnSelChange() {
    SetControlStates();
}

// Numbers the clusters by their position. If Cluster0 and Cluster2 were loaded because Cluster1
// failed, they are saved as Cluster0 and Cluster1 with a count of 2. The old Cluster2 subkey is
// not removed here, but LoadInitialData passes over it because its index is not below the count.
BOOL PPage_NetCfg_Clusters::CommitData() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, m_keyPath);
    key.SetValue("Cluster Count", static_cast<unsigned int>(m_clusters.size()));
    int primary = 0;
    bool found = false;
    for (size_t i = 0; i < m_clusters.size(); ++i) {
        m_clusters[i].SaveToRegistry(ClusterPath(m_keyPath, static_cast<int>(i)));
        if (!found && SameName(m_clusters[i].GetClusterName(), m_primary)) {
            primary = static_cast<int>(i);
            found = true;
        }
    }
    // Turns the name back into a number. If no cluster bears the name in m_primary, 0 is written,
    // which makes the first cluster the primary on the next load.
    key.SetValue("Primary Cluster", static_cast<unsigned int>(primary));
    return TRUE;
}
