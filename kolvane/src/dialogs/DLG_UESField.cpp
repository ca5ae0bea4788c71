/*
 * Lets the user choose one exportable data field and writes its id through the pointer the caller
 * gave. m_selected holds the id of the current row, with 0 for none, and decides whether OK is
 * enabled. The caller's value changes only in OnOK.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "kolvane/DataFieldTable.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1057;
// The fields that may be exported: ids up to the last and this attribute bit.
constexpr int kLastField = 650;
// Bit 39 lies beyond a 32-bit integer, so the constant must be 64 bits wide before the shift.
constexpr ULONGLONG kExportable = 1ULL << 39;
} // namespace

IMPLEMENT_DYNAMIC(DLG_UESField, CDialog)

BEGIN_MESSAGE_MAP(DLG_UESField, CDialog)
ON_CONTROL(CBN_SELCHANGE, kList, &DLG_UESField::OnSelChange)
END_MESSAGE_MAP()

DLG_UESField::DLG_UESField(CWnd* parent, int* fieldId)
    : CDialog(IDD_UES_FIELD, parent), m_fieldId(fieldId) {}

void DLG_UESField::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL DLG_UESField::OnInitDialog() {
    CDialog::OnInitDialog();
    const int current = m_fieldId != nullptr ? *m_fieldId : 0;
    // Starts at 1 because 0 stands for no field.
    for (int id = 1; id <= kLastField; ++id) {
        if ((CDataFieldTable::GetFieldAttributeFlags(id) & kExportable) == 0)
            continue;
        const int at = m_list.AddString(CDataFieldTable::GetFieldName(id));
        if (at >= 0)
            m_list.SetItemData(at, static_cast<DWORD_PTR>(id));
    }
    m_selected = 0;
    // The current field is looked for only after filling, since a sorted list could shift a row's
    // index while names are still being added.
    for (int i = 0; i < m_list.GetCount(); ++i) {
        if (static_cast<int>(m_list.GetItemData(i)) == current && current != 0) {
            m_list.SetCurSel(i);
            m_selected = current;
        }
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_selected != 0);
    return TRUE;
}

void DLG_UESField::OnSelChange() {
    const int at = m_list.GetCurSel();
    m_selected = at >= 0 ? static_cast<int>(m_list.GetItemData(at)) : 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_selected != 0);
}

void DLG_UESField::OnOK() {
    if (m_selected == 0)
        return;
    if (m_fieldId != nullptr)
        *m_fieldId = m_selected;
    CDialog::OnOK();
}
