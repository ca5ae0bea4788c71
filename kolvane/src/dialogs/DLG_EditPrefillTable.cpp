/*
 * Edits the list of texts in a prefill table. The dialog works on its own copy, m_table, and the
 * list box only mirrors it: a change is made in m_table first, then UpdateTable refills the list
 * box and SetControlStates brings buttons and m_selected into line. Adding and editing open
 * DLG_EditPrefillEntry for the text and refuse one that is already there. Kolvane_EditPrefillTable
 * copies the result back to the caller's table only after OK.
 */
#include "kolvane/PrefillDialogs.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {

constexpr int kList = 1007;
constexpr int kAdd = 1008;
constexpr int kRemove = 1009;
constexpr int kEdit = 1010;
constexpr int kMoveUp = 1078;
constexpr int kMoveDown = 1079;
constexpr int kCodes = 1110;
constexpr int kCodesText = 1111;
// The window is shown without the codes box: 65 pixels off its top and off its bottom.
constexpr int kCollapseEdge = 65;
// What showing the codes box adds to the collapsed height.
constexpr int kCodesHeight = 125;

} // namespace

IMPLEMENT_DYNAMIC(DLG_EditPrefillTable, CDialog)

BEGIN_MESSAGE_MAP(DLG_EditPrefillTable, CDialog)
ON_BN_CLICKED(kAdd, &DLG_EditPrefillTable::OnAddTableEntry)
ON_BN_CLICKED(kRemove, &DLG_EditPrefillTable::OnRemoveTableEntry)
ON_BN_CLICKED(kEdit, &DLG_EditPrefillTable::OnEditTableEntry)
ON_BN_CLICKED(kMoveUp, &DLG_EditPrefillTable::OnMoveEntryUp)
ON_BN_CLICKED(kMoveDown, &DLG_EditPrefillTable::OnMoveEntryDown)
ON_BN_CLICKED(kCodes, &DLG_EditPrefillTable::OnClickKeyButton)
ON_EVENT(DLG_EditPrefillTable, kList, 1, &DLG_EditPrefillTable::OnSelChange, VTS_NONE)
ON_EVENT(DLG_EditPrefillTable, kList, -601, &DLG_EditPrefillTable::OnEditTableEntry, VTS_NONE)
END_MESSAGE_MAP()

DLG_EditPrefillTable::DLG_EditPrefillTable(UINT captionId, const CPrefillTable& table, CWnd* parent)
    : CDialog(IDD_PREFILL_TABLE, parent), m_table(table), m_captionId(captionId) {}

void DLG_EditPrefillTable::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

CString DLG_EditPrefillTable::KeyCodesText() {
    return CString("\\n : insert hard return\t\t"
                   "\\0 : format default colour\n"
                   "\\b : toggle bold state\t\t"
                   "\\1 : format colour 1\n"
                   "\\u : toggle underlined state\t"
                   "\\2 : format colour 2\n"
                   " \\i : toggle italic state\t\t"
                   "\\3 : format colour 3\n"
                   "\\p : toggle not prompted state\t"
                   "\\4 : format colour 4\n"
                   "\\c : toggle not captioned state\t"
                   " \\l : move to left column\n"
                   "\t\t\t\t \\r : move to right column\n");
}

BOOL DLG_EditPrefillTable::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template centres the dialog on its parent.
    dialogs::SetCaption(*this, m_captionId);
    // Entries go in by table order, because the move handlers use the list box index as an index
    // into m_table.
    for (const StringW& entry : m_table)
        dialogs::AddEntry(m_list, entry, 0);
    RECT window;
    GetWindowRect(&window);
    // A window from 100 to 500 shrinks to 165 to 435, a height of 270; showing the codes then
    // makes it 395.
    window.top += kCollapseEdge;
    window.bottom -= kCollapseEdge;
    // Kept for OnClickKeyButton, which works out both of its heights from the collapsed size.
    m_collapsedWidth = window.right - window.left;
    m_collapsedHeight = window.bottom - window.top;
    MoveWindow(window.left, window.top, m_collapsedWidth, m_collapsedHeight);
    FillKeyCodeWnd();
    SetControlStates();
    return TRUE;
}

void DLG_EditPrefillTable::FillKeyCodeWnd() {
    ::SetDlgItemTextA(m_hWnd, kCodesText, KeyCodesText());
}

// Gives the index of the first equal entry, or -1 when there is none.
int DLG_EditPrefillTable::FindEntry(const StringW& text) const {
    for (INT_PTR i = 0; i < m_table.GetSize(); ++i)
        if (m_table[i] == text)
            return static_cast<int>(i);
    return -1;
}

// Must run after each change of the selection or the table, since besides the buttons it refreshes
// m_selected, the text that editing and removing go by.
void DLG_EditPrefillTable::SetControlStates() {
    const int count = static_cast<int>(m_table.GetSize());
    const int selected = static_cast<int>(m_list.GetCurSel());
    auto enable = [&](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
    enable(kAdd, count < kMaximumEntries);
    enable(kRemove, selected >= 0);
    enable(kEdit, selected >= 0);
    enable(kMoveUp, selected > 0);
    // With three entries, index 2 is the last and 2 < 2 fails, so it cannot move down; index 0
    // likewise cannot move up.
    enable(kMoveDown, selected >= 0 && selected < count - 1);
    ::ShowWindow(::GetDlgItem(m_hWnd, kCodesText), m_showCodes ? SW_SHOW : SW_HIDE);
    ::SetDlgItemTextA(m_hWnd, kCodes, m_showCodes ? "Codes <<" : "Codes >>");
    m_selected = selected >= 0 ? dialogs::EntryText(m_list, selected) : StringW();
}

void DLG_EditPrefillTable::UpdateTable() {
    m_list.ResetContents();
    for (const StringW& entry : m_table)
        dialogs::AddEntry(m_list, entry, 0);
}

void DLG_EditPrefillTable::OnSelChange() {
    SetControlStates();
}

void DLG_EditPrefillTable::OnClickKeyButton() {
    m_showCodes = !m_showCodes;
    RECT window;
    // The current position is read again so that a window the user has moved stays where it is and
    // only its height changes.
    GetWindowRect(&window);
    MoveWindow(window.left, window.top, m_collapsedWidth,
               m_collapsedHeight + (m_showCodes ? kCodesHeight : 0));
    SetControlStates();
}

void DLG_EditPrefillTable::OnAddTableEntry() {
    // Checked here as well as by the greyed button, so the table cannot grow past the limit by
    // this route.
    if (m_table.GetSize() >= kMaximumEntries)
        return;
    DLG_EditPrefillEntry entry(StringW(), this);
    if (entry.DoModal() != IDOK)
        return;
    // Entries are looked up by their text elsewhere, so a second equal one could not be told from
    // the first.
    if (FindEntry(entry.m_text) >= 0) {
        StockMessageBox(this, IDS_PREFILL_ENTRY_EXISTS, MB_OK);
        return;
    }
    m_table.Add(entry.m_text);
    UpdateTable();
    // Add puts the entry at the end, so the last index selects it.
    m_list.SetCurSel(static_cast<long>(m_table.GetSize() - 1));
    SetControlStates();
}

void DLG_EditPrefillTable::OnEditTableEntry() {
    // The list box event mapped to this handler does not depend on the Edit button being enabled,
    // so the selection is checked here.
    if (m_list.GetCurSel() < 0)
        return;
    // The old text is held because it is needed after the dialog closes, both for the comparison
    // and to find the row to replace.
    const StringW edited = m_selected;
    DLG_EditPrefillEntry entry(edited, this);
    if (entry.DoModal() != IDOK)
        return;
    // An unchanged text passes, since otherwise the entry would be refused as a duplicate of
    // itself.
    if (!(entry.m_text == edited) && FindEntry(entry.m_text) >= 0) {
        StockMessageBox(this, IDS_PREFILL_ENTRY_EXISTS, MB_OK);
        return;
    }
    const int at = FindEntry(edited);
    if (at >= 0)
        m_table[at] = entry.m_text;
    UpdateTable();
    SetControlStates();
}

void DLG_EditPrefillTable::OnRemoveTableEntry() {
    if (m_list.GetCurSel() < 0)
        return;
    // Taken before the question is asked, so the row removed is the one that was selected at the
    // click.
    const StringW removed = m_selected;
    if (StockMessageBox(this, IDS_PREFILL_CONFIRM_REMOVE, MB_YESNO) != IDYES)
        return;
    const int at = FindEntry(removed);
    if (at >= 0)
        m_table.RemoveAt(at);
    UpdateTable();
    // With no selection, SetControlStates greys removing, editing and both moves until a row is
    // chosen.
    m_list.SetCurSel(-1);
    SetControlStates();
}

void DLG_EditPrefillTable::OnMoveEntryUp() {
    const int selected = static_cast<int>(m_list.GetCurSel());
    // The first row has nothing above it, and the upper bound keeps the list box index inside
    // m_table.
    if (selected <= 0 || selected >= m_table.GetSize())
        return;
    std::swap(m_table[selected], m_table[selected - 1]);
    UpdateTable();
    // The selection follows the moved entry, so repeated clicks carry the same one further up.
    m_list.SetCurSel(selected - 1);
    SetControlStates();
}

void DLG_EditPrefillTable::OnMoveEntryDown() {
    const int selected = static_cast<int>(m_list.GetCurSel());
    // The last row has no neighbour below to swap with; for an empty table the bound is -1 and
    // nothing passes.
    if (selected < 0 || selected >= m_table.GetSize() - 1)
        return;
    std::swap(m_table[selected], m_table[selected + 1]);
    UpdateTable();
    m_list.SetCurSel(selected + 1);
    SetControlStates();
}

// Returns 1 with the edited entries in table, or 0 with table left as it was.
int Kolvane_EditPrefillTable(UINT captionId, CPrefillTable& table, CWnd* parent) {
    DLG_EditPrefillTable dialog(captionId, table, parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    // Sized first, so that each index written below exists and surplus old entries are dropped.
    table.SetSize(dialog.m_table.GetSize());
    for (INT_PTR i = 0; i < dialog.m_table.GetSize(); ++i)
        table[i] = dialog.m_table[i];
    return 1;
}
