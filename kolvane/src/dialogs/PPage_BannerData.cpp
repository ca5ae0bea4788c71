/*
 * Edits a banner's settings on a property page, working on copies that the constructor takes; the
 * banner itself changes only in CommitData. The list box mirrors the field array row by row, so a
 * list index is also an array index. Handlers that change the array refill the list, select a row,
 * mark the page changed and then set the button states, in that order, because the states depend
 * on the selection.
 */
#include "kolvane/BannerData.h"
#include "kolvane/BannerPages.h"
#include "kolvane/DataFieldTable.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "KolvaneStrings.h"
#include "dialogs/ListPlace.h"

namespace {
constexpr int kFont = 1000;
constexpr int kPadding = 1016;
constexpr int kTrailingGap = 1017;
constexpr int kList = 1018;
constexpr int kAdd = 1019;
constexpr int kDelete = 1020;
constexpr int kUp = 1021;
constexpr int kDown = 1022;
constexpr int kEnabled = 1065;
constexpr int kColour = 1131;
// The colour list's entries: the text colour and colours 1 to 4.
constexpr int kColourEntries = 5;
} // namespace

IMPLEMENT_DYNAMIC(PPage_BannerData, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_BannerData, CWJPropertyPage)
ON_BN_CLICKED(kEnabled, &PPage_BannerData::OnEnabled)
ON_BN_CLICKED(kFont, &PPage_BannerData::OnFont)
ON_BN_CLICKED(kAdd, &PPage_BannerData::OnAdd)
ON_BN_CLICKED(kDelete, &PPage_BannerData::OnDelete)
ON_BN_CLICKED(kUp, &PPage_BannerData::OnMoveUp)
ON_BN_CLICKED(kDown, &PPage_BannerData::OnMoveDown)
ON_CONTROL(EN_CHANGE, kPadding, &PPage_BannerData::OnEdited)
ON_CONTROL(EN_CHANGE, kTrailingGap, &PPage_BannerData::OnEdited)
ON_CONTROL(CBN_SELCHANGE, kColour, &PPage_BannerData::OnEdited)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_BannerData::OnSelChange)
END_MESSAGE_MAP()

PPage_BannerData::PPage_BannerData(CBannerData* banner, int* modified, UINT captionId)
    : CWJPropertyPage(IDD_PPAGE_BANNER, captionId), m_banner(banner),
      m_modified(modified ? modified : &m_ownModified), m_enabled(banner->IsActive()),
      m_padding(banner->GetPaddingSize()), m_trailingGap(banner->GetTrailingInterval()),
      m_colour(banner->GetColour()), m_font(banner->GetFontDescriptor()) {
    // The whole field list is copied, so adding, deleting and moving can be dropped by not
    // committing.
    banner->GetFields(m_fields);
}

// Nothing to load, since the constructor has already taken the copies.
void PPage_BannerData::LoadInitialData() {}

void PPage_BannerData::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Check(dx, kEnabled, m_enabled);
    DDX_Text(dx, kPadding, m_padding);
    DDX_Text(dx, kTrailingGap, m_trailingGap);
    // A stored colour the list does not offer shows no entry and stays unless one is
    // chosen.
    int entry = m_colour >= 0 && m_colour < kColourEntries ? m_colour : -1;
    DDX_CBIndex(dx, kColour, entry);
    // On saving, -1 means that no entry is chosen. A stored colour of 7 gives -1 on loading and,
    // with nothing picked, is still 7 after saving.
    if (dx->m_bSaveAndValidate && entry >= 0)
        m_colour = entry;
}

BOOL PPage_BannerData::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Set only after the base call, whose first exchange fills the edits and so raises EN_CHANGE;
    // OnEdited would take that for the person's typing.
    m_ready = true;
    FillList();
    SetControlStates();
    return TRUE;
}

// Rows must stay in array order, as the handlers index m_fields with the list's selection.
// Clearing the list also drops the selection, so callers select again afterwards.
void PPage_BannerData::FillList() {
    m_list.ResetContent();
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i)
        m_list.AddString(CDataFieldTable::GetFieldName(static_cast<int>(m_fields[i])));
}

void PPage_BannerData::SetControlStates() {
    if (!m_hWnd)
        return;
    const bool on = m_enabled != 0;
    const int selected = m_list.GetCurSel();
    const int count = static_cast<int>(m_fields.GetSize());
    auto enable = [this](int id, bool state) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), state ? TRUE : FALSE);
    };
    // The enabling check box is not in this set, or a banner turned off could not be turned on
    // again.
    for (int id : {kPadding, kTrailingGap, kFont, kList, kAdd, kColour})
        enable(id, on);
    // With three fields and the last selected (2), up is on and down is off, since 2 is not below
    // 2. Delete needs more than one field, so the button cannot empty the list.
    enable(kUp, on && selected > 0);
    enable(kDown, on && selected >= 0 && selected < count - 1);
    enable(kDelete, on && selected >= 0 && count > 1);
}

// Sets both the flag shared with the caller, or the page's own when none was given, and the
// sheet's modified state.
void PPage_BannerData::Changed() {
    *m_modified = 1;
    SetModified(TRUE);
}

BOOL PPage_BannerData::CommitData() {
    m_banner->SetActive(m_enabled);
    m_banner->SetPaddingSize(m_padding);
    m_banner->SetTrailingInterval(m_trailingGap);
    m_banner->SetFields(m_fields);
    m_banner->SetFontDescriptor(m_font);
    m_banner->SetColour(m_colour);
    return TRUE;
}

void PPage_BannerData::OnEnabled() {
    // Reads the check box alone; a full UpdateData would also parse the number edits, which may be
    // half typed.
    m_enabled = ::IsDlgButtonChecked(m_hWnd, kEnabled) == BST_CHECKED;
    Changed();
    SetControlStates();
}

void PPage_BannerData::OnFont() {
    if (m_font.DoSelectFontDialog(this, 0))
        Changed();
}

void PPage_BannerData::OnAdd() {
    DLG_AddBannerField dialog(this);
    // A negative id means no field, and must be stopped here because the cast to DWORD would make
    // it a huge positive number.
    if (dialog.DoModal() != IDOK || dialog.m_fieldId < 0)
        return;
    m_fields.Add(static_cast<DWORD>(dialog.m_fieldId));
    FillList();
    dialogs::SelectPlace(m_list, static_cast<long>(m_fields.GetSize()) - 1);
    Changed();
    SetControlStates();
}

void PPage_BannerData::OnDelete() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= m_fields.GetSize())
        return;
    m_fields.RemoveAt(selected);
    FillList();
    // The same index now names the following entry. Deleting index 3 of four leaves three, and
    // SelectPlace lowers 3 to 2.
    dialogs::SelectPlace(m_list, selected);
    Changed();
    SetControlStates();
}

void PPage_BannerData::Move(int by) {
    const int selected = m_list.GetCurSel();
    const int to = selected + by;
    // The test on selected is needed as well: with no selection, -1 + 1 gives 0, which would pass
    // as a target.
    if (selected < 0 || to < 0 || to >= m_fields.GetSize())
        return;
    const DWORD field = m_fields[selected];
    m_fields.RemoveAt(selected);
    // The target is the index after the removal. Moving A down in A, B, C leaves B, C, and
    // inserting at 1 gives B, A, C.
    m_fields.InsertAt(to, field);
    FillList();
    dialogs::SelectPlace(m_list, to);
    Changed();
    SetControlStates();
}

void PPage_BannerData::OnMoveUp() {
    Move(-1);
}

void PPage_BannerData::OnMoveDown() {
    Move(1);
}

void PPage_BannerData::OnEdited() {
    if (m_ready)
        Changed();
}

void PPage_BannerData::OnSelChange() {
    // Runs for the person's own choices only; LB_SETCURSEL sends no LBN_SELCHANGE, so the other
    // handlers call this themselves.
    SetControlStates();
}
