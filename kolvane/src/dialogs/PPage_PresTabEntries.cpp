/*
 * Shows the presenters of a CPresenterTable and lets the user add, modify, delete and choose the
 * default. The handlers change the table directly, which is why LoadInitialData and CommitData
 * have nothing to do. After a change they all go through Changed, which refills the list, selects
 * a row and reports the modification. Additions and edits are made on a copy that enters the table
 * only once its name is unique.
 */
#include <memory>

#include "kolvane/Presenter.h"
#include "kolvane/PresenterPages.h"
#include "kolvane/PresenterTable.h"
#include "tavrel/ResourceStrings.h"
#include "dialogs/DialogText.h"
#include "dialogs/ListPlace.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1001;
constexpr int kAdd = 1022;
constexpr int kModify = 1053;
constexpr int kDelete = 1054;
constexpr int kSetDefault = 1055;
constexpr DISPID kSelChange = 1;
constexpr DISPID kDblClick = -601;
} // namespace

IMPLEMENT_DYNAMIC(PPage_PresTabEntries, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_PresTabEntries, CWJPropertyPage)
ON_EVENT(PPage_PresTabEntries, kList, kSelChange, &PPage_PresTabEntries::OnSelChange, VTS_NONE)
ON_EVENT(PPage_PresTabEntries, kList, kDblClick, &PPage_PresTabEntries::OnModify, VTS_NONE)
ON_BN_CLICKED(kAdd, &PPage_PresTabEntries::OnAdd)
ON_BN_CLICKED(kModify, &PPage_PresTabEntries::OnModify)
ON_BN_CLICKED(kDelete, &PPage_PresTabEntries::OnDelete)
ON_BN_CLICKED(kSetDefault, &PPage_PresTabEntries::OnSetDefault)
END_MESSAGE_MAP()

PPage_PresTabEntries::PPage_PresTabEntries(CPresenterTable* table, int* modified,
                                           int hideStandHeight)
    : CWJPropertyPage(IDD_PPAGE_PRES_TAB_ENTRIES, 0), m_table(table), m_modified(modified),
      m_hideStandHeight(hideStandHeight) {}

void PPage_PresTabEntries::LoadInitialData() {}

BOOL PPage_PresTabEntries::CommitData() {
    return TRUE;
}

void PPage_PresTabEntries::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    // Filled only when data goes to the controls. Refilling while saving would drop the user's
    // selection.
    if (!dx->m_bSaveAndValidate)
        FillList();
}

BOOL PPage_PresTabEntries::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetControlStates();
    return TRUE;
}

void PPage_PresTabEntries::FillList() {
    m_list.ResetContents();
    const StringW defaultName = m_table->GetDefaultName();
    for (int i = 0; i < m_table->GetCount(); ++i) {
        const StringW name = m_table->GetName(i);
        // The style marks the default entry with 1; SetControlStates reads it back to disable the
        // default button on that row.
        dialogs::AddEntry(m_list, name, name == defaultName ? 1 : 0);
    }
}

void PPage_PresTabEntries::SetControlStates() {
    if (!m_hWnd)
        return;
    const long selected = m_list.GetCurSel();
    // Delete needs at least two presenters, so the button cannot empty the table.
    const bool any = selected >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kModify), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDelete), any && m_table->GetCount() >= 2);
    ::EnableWindow(::GetDlgItem(m_hWnd, kSetDefault), any && m_list.GetItemStyle(selected) == 0);
}

int PPage_PresTabEntries::SelectedIndex() {
    const long selected = m_list.GetCurSel();
    if (selected < 0)
        return -1;
    // Goes by the row's text, ignoring case, so it depends on names being unique, which OnAdd and
    // OnModify see to.
    return IndexOfName(dialogs::EntryText(m_list, selected));
}

int PPage_PresTabEntries::IndexOfName(const StringW& name) {
    for (int i = 0; i < m_table->GetCount(); ++i)
        if (m_table->GetName(i).CompareNoCase(name) == 0)
            return i;
    return -1;
}

// The order matters: refilling drops the selection, and the button states depend on the row
// selected afterwards. With noCancel set, Cancel becomes Close, since the table has already been
// changed and cancelling would not undo it.
void PPage_PresTabEntries::Changed(bool noCancel, int place) {
    // The list shows the table in its order: the presenter's index is its row.
    FillList();
    dialogs::SelectPlace(m_list, place);
    SetControlStates();
    if (noCancel)
        CancelToClose();
    // The caller may pass no flag. This page only sets it and never clears it.
    if (m_modified)
        *m_modified = 1;
    SetModified(TRUE);
}

void PPage_PresTabEntries::OnAdd() {
    std::unique_ptr<CPresenter> copy;
    if (const CPresenter* source = m_table->GetPresenter(m_table->GetDefaultName(), 1)) {
        copy = std::make_unique<CPresenter>(*source);
    } else {
        // No presenter to start from: an empty table, or a default name naming nobody.
        copy = std::make_unique<CPresenter>();
        copy->CreateDefault(0, 0);
    }
    // The same copy is shown again after a name clash, so what the user entered is not lost.
    for (;;) {
        if (!copy->InvokeProperties(m_table, this, 1, m_hideStandHeight))
            return;
        if (!m_table->GetPresenter(copy->GetName(), 0))
            break;
        StockMessageBox(this, IDS_PRESENTER_NAME_IN_USE, MB_OK);
    }
    // Taken before release, which leaves copy empty and passes the presenter to the table. The row
    // is then looked up by name, without assuming where the table put it.
    const StringW name = copy->GetName();
    m_table->AddPresenter(copy.release());
    Changed(true, IndexOfName(name));
}

void PPage_PresTabEntries::OnModify() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const CPresenter* selected = m_table->GetPresenter(m_table->GetName(index), 0);
    if (!selected)
        return;
    auto copy = std::make_unique<CPresenter>(*selected);
    // The attributes page carries the default name along with each rename it commits,
    // before this page has checked the name: the default is settled here instead.
    const StringW defaultBefore = m_table->GetDefaultName();
    const bool wasDefault = selected->GetName() == defaultBefore;
    for (;;) {
        if (!copy->InvokeProperties(m_table, this, 0, m_hideStandHeight)) {
            // Cancelling also has to undo a default name that the attributes page may already have
            // changed.
            m_table->SetDefaultName(defaultBefore);
            return;
        }
        bool taken = false;
        // The entry's own index is passed over, so a presenter can keep its name or change only
        // its case.
        for (int i = 0; i < m_table->GetCount() && !taken; ++i)
            taken = i != index && m_table->GetName(i).CompareNoCase(copy->GetName()) == 0;
        if (!taken)
            break;
        StockMessageBox(this, IDS_PRESENTER_NAME_IN_USE, MB_OK);
    }
    // If the default "A" was renamed to "B", the default becomes "B"; if another entry was
    // renamed, it goes back to "A".
    m_table->SetDefaultName(wasDefault ? copy->GetName() : defaultBefore);
    const StringW name = copy->GetName();
    m_table->ReplacePresenter(index, copy.release());
    Changed(true, IndexOfName(name));
}

void PPage_PresTabEntries::OnDelete() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    m_table->DeletePresenter(index);
    // The same index now belongs to the presenter that followed the deleted one, so the selection
    // moves on to it.
    Changed(false, index);
}

void PPage_PresTabEntries::OnSetDefault() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const StringW name = m_table->GetName(index);
    m_table->SetDefaultName(name);
    Changed(false, IndexOfName(name));
}

void PPage_PresTabEntries::OnSelChange() {
    SetControlStates();
}
