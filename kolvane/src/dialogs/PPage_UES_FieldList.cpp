/*
 * Edits an ordered list of field ids through a list box whose rows show names and carry the ids as
 * item data. OnInitDialog fills the rows from m_fields, the handlers then change only the rows,
 * and CommitData rebuilds m_fields from them. The rows must therefore be loaded before a commit.
 * Handlers that alter a row end in Changed, which refreshes the buttons and marks the page
 * modified.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "kolvane/DataFieldTable.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kAdd = 1005;
constexpr int kList = 1007;
constexpr int kUp = 1044;
constexpr int kDown = 1045;
constexpr int kModify = 1053;
constexpr int kRemove = 1054;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UES_FieldList, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_FieldList, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_UES_FieldList::OnSelChange)
ON_CONTROL(LBN_DBLCLK, kList, &PPage_UES_FieldList::OnModify)
ON_BN_CLICKED(kAdd, &PPage_UES_FieldList::OnAdd)
ON_BN_CLICKED(kModify, &PPage_UES_FieldList::OnModify)
ON_BN_CLICKED(kRemove, &PPage_UES_FieldList::OnRemove)
ON_BN_CLICKED(kUp, &PPage_UES_FieldList::OnUp)
ON_BN_CLICKED(kDown, &PPage_UES_FieldList::OnDown)
END_MESSAGE_MAP()

PPage_UES_FieldList::PPage_UES_FieldList(CUESFieldList* fields)
    : CWJPropertyPage(IDD_PPAGE_UES_FIELD_LIST, 0), m_fields(fields) {}

// The entries are made once the list is bound, when the page opens.
void PPage_UES_FieldList::LoadInitialData() {}

void PPage_UES_FieldList::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL PPage_UES_FieldList::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Runs after the base call because m_list has to be bound to its control before rows can be
    // added.
    for (INT_PTR i = 0; i < m_fields->GetSize(); ++i)
        AddEntry(m_fields->GetAt(i));
    SetControlStates();
    return TRUE;
}

// A negative position leaves the place to AddString; any other inserts exactly there. The id is
// stored only if the list box accepted the row, and a negative index goes back to the caller
// otherwise.
int PPage_UES_FieldList::AddEntry(int id, int at) {
    const CString name = CDataFieldTable::GetFieldName(id);
    const int index = at < 0 ? m_list.AddString(name) : m_list.InsertString(at, name);
    if (index >= 0)
        m_list.SetItemData(index, static_cast<DWORD_PTR>(id));
    return index;
}

// Row order becomes field order, and the ids come from the item data, never from the names shown.
BOOL PPage_UES_FieldList::CommitData() {
    m_fields->RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i)
        m_fields->Add(static_cast<int>(m_list.GetItemData(i)));
    return TRUE;
}

// With three rows, selecting row 0 enables Down but not Up, and row 2 the reverse. No selection
// gives -1, which disables all four buttons.
void PPage_UES_FieldList::SetControlStates() {
    if (!m_hWnd || !m_list.m_hWnd)
        return;
    const int s = m_list.GetCurSel();
    const int n = m_list.GetCount();
    ::EnableWindow(::GetDlgItem(m_hWnd, kUp), s >= 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDown), s >= 0 && s < n - 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), s >= 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kModify), s >= 0);
}

void PPage_UES_FieldList::Changed() {
    SetControlStates();
    SetModified(TRUE);
}

void PPage_UES_FieldList::OnSelChange() {
    SetControlStates();
}

void PPage_UES_FieldList::OnAdd() {
    int id = 0;
    DLG_UESField dialog(this, &id);
    if (dialog.DoModal() != IDOK)
        return;
    m_list.SetCurSel(AddEntry(id));
    Changed();
}

void PPage_UES_FieldList::OnModify() {
    const int s = m_list.GetCurSel();
    if (s < 0)
        return;
    int id = static_cast<int>(m_list.GetItemData(s));
    DLG_UESField dialog(this, &id);
    if (dialog.DoModal() != IDOK)
        return;
    // Deleting first keeps the position valid: for the last of three rows, s is 2, two rows
    // remain, and inserting at 2 appends.
    m_list.DeleteString(static_cast<UINT>(s));
    m_list.SetCurSel(AddEntry(id, s));
    Changed();
}

void PPage_UES_FieldList::OnRemove() {
    const int s = m_list.GetCurSel();
    if (s < 0)
        return;
    m_list.DeleteString(static_cast<UINT>(s));
    Changed();
}

// Moves the selected row to its final index. For A, B, C with B selected and offset 1, deleting
// leaves A, C and inserting at 2 gives A, C, B. The test on s is needed as well, since no
// selection plus 1 would give a valid-looking 0.
void PPage_UES_FieldList::Exchange(int offset) {
    const int s = m_list.GetCurSel();
    const int other = s + offset;
    if (s < 0 || other < 0 || other >= m_list.GetCount())
        return;
    const int id = static_cast<int>(m_list.GetItemData(s));
    m_list.DeleteString(static_cast<UINT>(s));
    m_list.SetCurSel(AddEntry(id, other));
    Changed();
}

void PPage_UES_FieldList::OnUp() {
    Exchange(-1);
}

void PPage_UES_FieldList::OnDown() {
    Exchange(1);
}
