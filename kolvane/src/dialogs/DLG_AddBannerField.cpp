/*
 * Offers the fields that may go on a banner and are not yet on the page, and keeps the id of the
 * one picked in m_fieldId. Each list item carries its field id as item data, so the choice does
 * not depend on the order of the list. OK is enabled only while an item is selected.
 */
#include "kolvane/BannerPages.h"
#include "kolvane/DataFieldTable.h"
#include "platform/ListBox.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1000;
// Fields that may be shown on a banner.
constexpr ULONGLONG kBannerable = 0x2000;
// Inclusive: the scan tries ids 0 to 650.
constexpr int kLastField = 650;
} // namespace

IMPLEMENT_DYNAMIC(DLG_AddBannerField, CDialog)

BEGIN_MESSAGE_MAP(DLG_AddBannerField, CDialog)
ON_CONTROL(LBN_SELCHANGE, kList, &DLG_AddBannerField::OnSelChange)
ON_CONTROL(LBN_DBLCLK, kList, &DLG_AddBannerField::OnDblClick)
END_MESSAGE_MAP()

DLG_AddBannerField::DLG_AddBannerField(PPage_BannerData* page)
    : CDialog(IDD_ADD_BANNER_FIELD, page), m_page(page) {}

BOOL DLG_AddBannerField::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, kList);
    const CDWordArray& shown = m_page->Fields();
    for (int id = 0; id <= kLastField; ++id) {
        if (!(CDataFieldTable::GetFieldAttributeFlags(id) & kBannerable))
            continue;
        bool present = false;
        // The loop condition ends the search at the first match.
        for (INT_PTR i = 0; i < shown.GetSize() && !present; ++i)
            present = shown[i] == static_cast<DWORD>(id);
        if (present)
            continue;
        CString name = CDataFieldTable::GetFieldName(id);
        LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        // LB_ADDSTRING returns the item's index, or a negative value on failure, when there is no
        // item to tag.
        if (at >= 0)
            ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
    }
    // Nothing is selected yet, so this starts the dialog with OK disabled.
    SetControlStates();
    return TRUE;
}

void DLG_AddBannerField::SetControlStates() {
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kList, LB_GETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), selected >= 0);
}

void DLG_AddBannerField::OnSelChange() {
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kList, LB_GETCURSEL, 0, 0);
    // Without a selection LB_GETCURSEL gives -1, and m_fieldId keeps its earlier value.
    if (selected >= 0)
        m_fieldId = static_cast<int>(
            ::SendDlgItemMessageA(m_hWnd, kList, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    SetControlStates();
}

void DLG_AddBannerField::OnDblClick() {
    // The id is not read here: the click that selected the item has already stored it through
    // OnSelChange.
    if (::SendDlgItemMessageA(m_hWnd, kList, LB_GETCURSEL, 0, 0) >= 0)
        OnOK();
}
