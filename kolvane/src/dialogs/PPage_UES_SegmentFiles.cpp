/*
 * Edits the segment file prefix and an ordered list of file names. The prefix is mirrored in
 * m_prefix, while the names live only in the list box between OnInitDialog, which loads them, and
 * CommitData, which replaces the profile's list with the rows. Add, remove and move change the
 * rows and then call Changed.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kAdd = 1005;
constexpr int kRemove = 1006;
constexpr int kList = 1041;
constexpr int kMoveUp = 1044;
constexpr int kMoveDown = 1045;
constexpr int kPrefix = 1046;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UES_SegmentFiles, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_SegmentFiles, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_UES_SegmentFiles::OnChanged)
ON_CONTROL(EN_CHANGE, kPrefix, &PPage_UES_SegmentFiles::OnChanged)
ON_BN_CLICKED(kAdd, &PPage_UES_SegmentFiles::OnAdd)
ON_BN_CLICKED(kRemove, &PPage_UES_SegmentFiles::OnRemove)
ON_BN_CLICKED(kMoveUp, &PPage_UES_SegmentFiles::OnMoveUp)
ON_BN_CLICKED(kMoveDown, &PPage_UES_SegmentFiles::OnMoveDown)
END_MESSAGE_MAP()

PPage_UES_SegmentFiles::PPage_UES_SegmentFiles(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_SEGMENT_FILES, 0), m_profile(profile) {}

void PPage_UES_SegmentFiles::LoadInitialData() {
    m_prefix = m_profile->m_segmentFilePrefix;
}

void PPage_UES_SegmentFiles::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Text(dx, kPrefix, m_prefix);
}

BOOL PPage_UES_SegmentFiles::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    for (INT_PTR i = 0; i < m_profile->m_segmentFiles.GetSize(); ++i)
        m_list.AddString(m_profile->m_segmentFiles[i]);
    // Set once the rows are in, so earlier notifications from the prefix box or the list are
    // ignored.
    m_ready = true;
    SetControlStates();
    return TRUE;
}

BOOL PPage_UES_SegmentFiles::CommitData() {
    m_profile->m_segmentFilePrefix = m_prefix;
    // Emptied first, because the loop appends; otherwise each commit would add the names again.
    m_profile->m_segmentFiles.RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString name;
        m_list.GetText(i, name);
        m_profile->m_segmentFiles.Add(name);
    }
    return TRUE;
}

// Can be called before the page or its list has a window, and then does nothing. With one row
// selected out of one, s is 0 and n is 1, so only Remove is enabled.
void PPage_UES_SegmentFiles::SetControlStates() {
    if (!m_hWnd || !m_list.m_hWnd)
        return;
    const int s = m_list.GetCurSel();
    const int n = m_list.GetCount();
    ::EnableWindow(::GetDlgItem(m_hWnd, kMoveUp), s >= 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), s >= 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kMoveDown), s >= 0 && s < n - 1);
}

// Has no readiness test, unlike OnChanged, because its other callers are button handlers.
// UpdateData also picks up the prefix.
void PPage_UES_SegmentFiles::Changed() {
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_UES_SegmentFiles::OnChanged() {
    if (m_ready)
        Changed();
}

void PPage_UES_SegmentFiles::OnAdd() {
    DLG_UESNewFilename dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // AddString returns the row's actual index, so the new name is selected even if the list box
    // sorts its rows.
    m_list.SetCurSel(m_list.AddString(dialog.m_name));
    Changed();
}

void PPage_UES_SegmentFiles::OnRemove() {
    const int s = m_list.GetCurSel();
    if (s < 0)
        return;
    m_list.DeleteString(static_cast<UINT>(s));
    // Leaves nothing selected, so Changed disables Remove and both move buttons until a row is
    // chosen.
    m_list.SetCurSel(-1);
    Changed();
}

// The target is the index the row ends up with. With four rows, s of 3 and offset -1, the target
// is 2: the name is taken out, three rows remain, and it goes back in at 2, before the former
// third row. A move past either end does nothing.
void PPage_UES_SegmentFiles::Exchange(int offset) {
    const int s = m_list.GetCurSel();
    const int other = s + offset;
    if (s < 0 || other < 0 || other >= m_list.GetCount())
        return;
    CString name;
    // The text must be copied before the row is deleted, as the list box holds the only copy used
    // here.
    m_list.GetText(s, name);
    m_list.DeleteString(static_cast<UINT>(s));
    m_list.InsertString(other, name);
    m_list.SetCurSel(other);
    Changed();
}

void PPage_UES_SegmentFiles::OnMoveUp() {
    Exchange(-1);
}

void PPage_UES_SegmentFiles::OnMoveDown() {
    Exchange(1);
}
