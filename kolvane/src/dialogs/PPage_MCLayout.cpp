/*
 * Shows the columns of a layout as rows of controls, with one enabled column acting as the script
 * column. Edits gather in m_copy and in the page's arrays; CommitData puts the arrays into the
 * copy and then copies the columns to the real layout. The column page opened from a row edits the
 * same working copy. Handlers read the controls before acting, so that the arrays match the
 * screen.
 */
#include "kolvane/MCLayoutPages.h"
#include "platform/Controls.h"
#include "KolvaneStrings.h"
#include "dialogs/AnsiText.h"

namespace {

// One row of controls per column.
struct ColumnRow {
    int enabled;
    int scriptColumn;
    int title;
    int modify;
};
// The row's position is the column number. The ids in a column of this table have gaps, so a click
// is matched by search and not by subtraction.
constexpr ColumnRow kRows[MC_MAX_COLUMNS] = {
    {1049, 1050, 1051, 1052}, {1057, 1066, 1073, 1080}, {1058, 1067, 1074, 1081},
    {1059, 1068, 1075, 1082}, {1060, 1069, 1076, 1083}, {1061, 1070, 1077, 1084},
    {1062, 1071, 1078, 1085}, {1064, 1072, 1079, 1086},
};
// The column that takes over the script column when none is enabled.
constexpr int kFallbackScriptColumn = 6;

// The member pointer picks which id of each row to compare: 1081 looked up as modify is found in
// row 2. An id in no row gives -1, which callers treat as nothing to do.
int ColumnOf(UINT id, int ColumnRow::*member) {
    for (int i = 0; i < MC_MAX_COLUMNS; ++i)
        if (static_cast<UINT>(kRows[i].*member) == id)
            return i;
    return -1;
}

} // namespace

IMPLEMENT_DYNAMIC(PPage_MCLayout, CWJPropertyPage)

#define MC_ROW_ENTRIES(row)                                                                        \
    ON_CONTROL_RANGE(BN_CLICKED, kRows[row].enabled, kRows[row].enabled,                           \
                     &PPage_MCLayout::OnEnabledClicked)                                            \
    ON_CONTROL_RANGE(BN_CLICKED, kRows[row].scriptColumn, kRows[row].scriptColumn,                 \
                     &PPage_MCLayout::OnScriptColumnClicked)                                       \
    ON_CONTROL_RANGE(BN_CLICKED, kRows[row].modify, kRows[row].modify, &PPage_MCLayout::OnModify)

BEGIN_MESSAGE_MAP(PPage_MCLayout, CWJPropertyPage)
MC_ROW_ENTRIES(0)
MC_ROW_ENTRIES(1)
MC_ROW_ENTRIES(2)
MC_ROW_ENTRIES(3)
MC_ROW_ENTRIES(4)
MC_ROW_ENTRIES(5)
MC_ROW_ENTRIES(6)
MC_ROW_ENTRIES(7)
END_MESSAGE_MAP()

#undef MC_ROW_ENTRIES

PPage_MCLayout::PPage_MCLayout(CMCLayout* layout, CConfigStore* store, int scriptColumnChoice,
                               int* modified, int fontDialogFlag)
    : CWJPropertyPage(IDD_PPAGE_MC_LAYOUT, 0), m_layout(layout), m_store(store),
      m_scriptColumnChoice(scriptColumnChoice),
      m_modified(modified != nullptr ? modified : &m_ownModified),
      m_fontDialogFlag(fontDialogFlag) {}

void PPage_MCLayout::LoadInitialData() {
    // A full copy, so that edits can be dropped without touching the layout.
    m_copy = *m_layout;
    LoadFromCopy();
}

void PPage_MCLayout::LoadFromCopy() {
    for (int i = 0; i < MC_MAX_COLUMNS; ++i) {
        m_enabled[i] = m_copy.Enabled(i) ? 1 : 0;
        m_titles[i] = dialogs::AnsiText(m_copy.GetTitle(i));
    }
    m_scriptColumn = m_copy.GetScriptColumn();
}

// Throws away this page's edits and starts again from the layout, for use after the layout has
// been replaced elsewhere. Without a window only the members are refreshed, and the controls are
// filled when the page is created.
void PPage_MCLayout::Reload() {
    LoadInitialData();
    if (m_hWnd) {
        UpdateData(FALSE);
        SetControlStates();
    }
}

void PPage_MCLayout::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    for (int i = 0; i < MC_MAX_COLUMNS; ++i) {
        DDX_Check(dx, kRows[i].enabled, m_enabled[i]);
        DDX_Text(dx, kRows[i].title, m_titles[i]);
    }
    // The script column buttons form one radio group starting in row 0, so the chosen index is the
    // column number itself.
    DDX_Radio(dx, kRows[0].scriptColumn, m_scriptColumn);
}

BOOL PPage_MCLayout::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetControlStates();
    return TRUE;
}

void PPage_MCLayout::SetControlStates() {
    if (!m_hWnd)
        return;
    for (int i = 0; i < MC_MAX_COLUMNS; ++i) {
        // A column that is off can be neither modified nor made the script column.
        const bool enabled = m_enabled[i] != 0;
        ::EnableWindow(::GetDlgItem(m_hWnd, kRows[i].modify), enabled);
        ::EnableWindow(::GetDlgItem(m_hWnd, kRows[i].scriptColumn),
                       enabled && m_scriptColumnChoice != 0);
        // Without the choice the script column stays where it is and stays on.
        ::EnableWindow(::GetDlgItem(m_hWnd, kRows[i].enabled),
                       m_scriptColumnChoice != 0 || i != m_scriptColumn);
    }
}

void PPage_MCLayout::OnEnabledClicked(UINT id) {
    const int column = ColumnOf(id, &ColumnRow::enabled);
    if (column < 0 || !UpdateData(TRUE))
        return;
    // The script column has to be an enabled one. If column 2 held it and is turned off while 0
    // and 5 are on, column 5 takes over; if none is on, the fallback column is enabled again and
    // takes it.
    if (column == m_scriptColumn && !m_enabled[column]) {
        int highest = -1;
        for (int i = 0; i < MC_MAX_COLUMNS; ++i)
            if (m_enabled[i])
                highest = i;
        if (highest < 0) {
            highest = kFallbackScriptColumn;
            m_enabled[highest] = 1;
        }
        m_scriptColumn = highest;
        // Shows the choice made above; otherwise the next read of the controls would bring back
        // the old one.
        UpdateData(FALSE);
    }
    SetControlStates();
    *m_modified = 1;
    SetModified(TRUE);
}

void PPage_MCLayout::OnScriptColumnClicked(UINT) {
    // The new choice is not read here; it arrives with the next UpdateData, and CommitData finds
    // the change by comparison.
    SetModified(TRUE);
}

void PPage_MCLayout::OnModify(UINT id) {
    const int column = ColumnOf(id, &ColumnRow::modify);
    // Read first, because the script column test below needs the current radio choice.
    if (column < 0 || !UpdateData(TRUE))
        return;
    CWJPropertySheet sheet(IDS_EDIT_MC_LAYOUT_COLUMN, this, 0);
    // The page below is made with new and not deleted here, so the sheet has to take care of it.
    sheet.SetAutoDeleteMode(TRUE);
    sheet.AddPage(
        new PPage_MCColumn_1(&m_copy, column, column == m_scriptColumn ? 1 : 0, m_fontDialogFlag));
    if (sheet.DoModal() != IDOK)
        return;
    // The column page may have changed the title in the working copy, so the row's text is taken
    // from there before the controls are refreshed.
    m_titles[column] = dialogs::AnsiText(m_copy.GetTitle(column));
    UpdateData(FALSE);
    *m_modified = 1;
    SetControlStates();
    SetModified(TRUE);
}

BOOL PPage_MCLayout::OnKillActive() {
    // Reading the controls here (not committing) lets the sheet's other pages see the
    // columns as they stand.
    if (!UpdateData(TRUE))
        return FALSE;
    return CWJPropertyPage::OnKillActive();
}

BOOL PPage_MCLayout::CommitData() {
    for (int i = 0; i < MC_MAX_COLUMNS; ++i)
        m_copy.EnableColumn(i, m_enabled[i]);
    // The titles are the working copy's own: only the column page changes them.
    if (m_scriptColumn != m_copy.GetScriptColumn())
        *m_modified = 1;
    m_copy.SetScriptColumn(m_scriptColumn);
    // Only the columns are copied back; assigning the whole working copy could also bring back
    // other settings as they stood when it was taken.
    m_layout->CopyColumns(m_copy);
    return TRUE;
}
