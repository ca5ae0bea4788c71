// The macro toolbar's page and the new-button dialog. The page works on its own copies (the
// list box's names and command indexes, the bitmaps and descriptions beside it) and writes
// the profile only in CommitData.

#include "tavrel/MacroToolbarPage.h"

#include <functional>
#include <string>

#include "platform/FileDialog.h"
#include "tavrel/Dib.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/ResourceStrings.h"

#include "MacroProfile.h"

namespace {

constexpr int kAddButton = 1000;
constexpr int kMoveUp = 1001;
constexpr int kPicture = 1002;
constexpr int kCommandList = 1003;
constexpr int kNameEdit = 1004;
constexpr int kNoBitmap = 1005;
constexpr int kShowToolbar = 1006;
constexpr int kRemoveButton = 1041;
constexpr int kSelectBitmap = 1042;
constexpr int kMoveDown = 1043; // the dialog's Remove (bitmap) has this id
constexpr int kRemoveBitmap = 1044;
constexpr int kButtonList = 1049;
constexpr int kDescription = 1059;

constexpr UINT kNameExists = 57346;
constexpr UINT kBitmapTooLarge = 57347;
constexpr UINT kTooManyButtons = 57398;

constexpr const char* kBitmapFilter = "Bitmap Files (*.bmp)|*.bmp||";

// Asks for a .bmp file and loads it. Null when nothing was chosen or the file was refused
// (the user has been told why); what the caller held is left to it, so a refused file
// changes nothing.
std::unique_ptr<CDib> ChooseBitmap(CWnd* owner) {
    // OFN_FILEMUSTEXIST keeps the dialog open until an existing file is named, so a mistyped path
    // does not reach the loader.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kBitmapFilter,
                       owner);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    auto bitmap = std::make_unique<CDib>();
    try {
        // The wait cursor lives only inside the try block. It is destroyed before the handler
        // runs, so the normal cursor is back when the error box appears.
        CWaitCursor wait;
        bitmap->LoadDIBFile(dialog.GetPathName());
    } catch (CException* e) {
        e->ReportError();
        // MFC exceptions are thrown by pointer, and the handler that ends one must delete it.
        e->Delete();
        return nullptr;
    }
    if (!bitmap->IsValid())
        return nullptr;
    // Either side alone is enough to refuse the bitmap; a side of exactly MaxBitmapSize is
    // accepted.
    if (bitmap->GetBitmapWidth() > PPage_MacroToolbar::MaxBitmapSize ||
        bitmap->GetBitmapHeight() > PPage_MacroToolbar::MaxBitmapSize) {
        StockMessageBox(owner, kBitmapTooLarge, MB_OK);
        return nullptr;
    }
    return bitmap;
}

void EnableItem(CWnd* dialog, int id, bool enable) {
    ::EnableWindow(::GetDlgItem(dialog->m_hWnd, id), enable ? TRUE : FALSE);
}

// Reads a control's text in two steps, first the length and then the text, so there is no fixed
// limit on its size. An empty text or a missing control gives an empty string.
CString ItemText(CWnd* dialog, int id) {
    HWND item = ::GetDlgItem(dialog->m_hWnd, id);
    const int length = ::GetWindowTextLengthA(item);
    if (length <= 0)
        return CString();
    // One byte more than the length, because GetWindowTextA also writes the terminating zero. A
    // text of 5 characters needs a buffer of 6.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(item, text.data(), length + 1);
    // Built from c_str(), so the string ends at the first zero even if the text became shorter
    // between the two calls.
    return CString(text.c_str());
}

void ShowItem(CWnd* dialog, int id, bool show) {
    ::ShowWindow(::GetDlgItem(dialog->m_hWnd, id), show ? SW_SHOW : SW_HIDE);
}

} // namespace

namespace macro_detail {

// The picture area: after its own painting, the bitmap its owner names, when it is valid,
// at its top-left corner.
class CBitmapPicture : public CStatic {
public:
    // Takes a function rather than a pointer: the owner may replace, move or free its bitmap at
    // any time, and each paint asks for the current one.
    explicit CBitmapPicture(std::function<CDib*()> bitmap) : m_bitmap(std::move(bitmap)) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The base class must paint first, or it would cover the bitmap. Its handling of WM_PAINT
        // also validates the update region, which is why the drawing below uses GetDC and not
        // BeginPaint.
        LRESULT result = CStatic::WindowProc(message, wParam, lParam);
        if (message == WM_PAINT) {
            CDib* bitmap = m_bitmap();
            if (bitmap && bitmap->IsValid()) {
                HDC dc = ::GetDC(m_hWnd);
                if (dc) {
                    bitmap->DrawBitmap(dc, CPoint(0, 0));
                    ::ReleaseDC(m_hWnd, dc);
                }
            }
        }
        return result;
    }

private:
    std::function<CDib*()> m_bitmap;
};

} // namespace macro_detail

// ---- DLG_NewButton

IMPLEMENT_DYNAMIC(DLG_NewButton, CDialog)

BEGIN_MESSAGE_MAP(DLG_NewButton, CDialog)
ON_BN_CLICKED(kSelectBitmap, &DLG_NewButton::OnSelectBitmap)
ON_BN_CLICKED(kMoveDown, &DLG_NewButton::OnRemoveBitmap)
END_MESSAGE_MAP()

DLG_NewButton::DLG_NewButton(const CStringArray& names, const CStringArray& commands, CWnd* parent)
    : CDialog(TemplateID, parent),
      m_picture(std::make_unique<macro_detail::CBitmapPicture>([this] { return m_bitmap.get(); })) {
    // Copies of the caller's lists, so the dialog does not depend on how long those arrays live.
    m_names.Copy(names);
    m_commands.Copy(commands);
}

DLG_NewButton::~DLG_NewButton() = default;

void DLG_NewButton::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Binding the control routes its messages through CBitmapPicture::WindowProc, which adds the
    // bitmap to the painting.
    DDX_Control(pDX, kPicture, *m_picture);
    DDX_Text(pDX, kNameEdit, m_name);
    DDX_Text(pDX, kDescription, m_description);
}

// Fills the command list in the order the page passed it, because OnAdd uses the chosen position
// as an index into the page's own list. Entry 0, which is the page's "None", is selected to begin
// with.
BOOL DLG_NewButton::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, kCommandList);
    for (INT_PTR i = 0; i < m_commands.GetSize(); ++i)
        ::SendMessageA(list, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const char*>(m_commands[i])));
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    // The dialog starts without a bitmap, so there is nothing to remove yet.
    EnableItem(this, kMoveDown, false);
    return TRUE;
}

// Accepts the entries only when the name is new. Names are compared in upper case, so "Copy"
// clashes with an existing "COPY". On a clash the function returns without EndDialog, and the
// dialog stays open with everything the user entered.
void DLG_NewButton::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // CB_GETCURSEL gives -1 when nothing is selected; OnAdd turns that into 0.
    m_command = static_cast<int>(SendDlgItemMessageA(m_hWnd, kCommandList, CB_GETCURSEL, 0, 0));
    // The upper-case form is a separate copy, so m_name keeps the spelling the user typed.
    CString upper = m_name;
    upper.MakeUpper();
    for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
        CString existing = m_names[i];
        existing.MakeUpper();
        if (existing == upper) {
            StockMessageBox(this, kNameExists, MB_OK);
            return;
        }
    }
    EndDialog(IDOK);
}

void DLG_NewButton::OnCancel() {
    // A bitmap chosen before cancelling is freed here and not kept until the dialog object goes.
    m_bitmap.reset();
    CDialog::OnCancel();
}

void DLG_NewButton::OnSelectBitmap() {
    std::unique_ptr<CDib> bitmap = ChooseBitmap(this);
    // A cancelled or refused choice leaves the earlier bitmap and the controls as they were.
    if (!bitmap)
        return;
    // The picture control holds no bitmap of its own, so after this assignment a repaint is enough
    // to show the new one.
    m_bitmap = std::move(bitmap);
    EnableItem(this, kMoveDown, true);
    ShowItem(this, kNoBitmap, false);
    m_picture->Invalidate();
}

void DLG_NewButton::OnRemoveBitmap() {
    m_bitmap.reset();
    EnableItem(this, kMoveDown, false);
    ShowItem(this, kNoBitmap, true);
    m_picture->Invalidate();
}

// Hands the bitmap over to the caller. The dialog has none afterwards, so a second call gives
// null. A null result from the first call means the button was made without a bitmap.
std::unique_ptr<CDib> DLG_NewButton::TakeBitmap() {
    return std::move(m_bitmap);
}

// ---- PPage_MacroToolbar

IMPLEMENT_DYNAMIC(PPage_MacroToolbar, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_MacroToolbar, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, kButtonList, &PPage_MacroToolbar::OnButtonSelChange)
ON_BN_CLICKED(kShowToolbar, &PPage_MacroToolbar::OnShowToolbar)
ON_BN_CLICKED(kMoveUp, &PPage_MacroToolbar::OnMoveUp)
ON_BN_CLICKED(kMoveDown, &PPage_MacroToolbar::OnMoveDown)
ON_BN_CLICKED(kAddButton, &PPage_MacroToolbar::OnAdd)
ON_BN_CLICKED(kRemoveButton, &PPage_MacroToolbar::OnRemoveButton)
ON_CONTROL(CBN_SELCHANGE, kCommandList, &PPage_MacroToolbar::OnCommandChange)
ON_CONTROL(EN_CHANGE, kDescription, &PPage_MacroToolbar::OnDescriptionChange)
ON_BN_CLICKED(kSelectBitmap, &PPage_MacroToolbar::OnSelectBitmap)
ON_BN_CLICKED(kRemoveBitmap, &PPage_MacroToolbar::OnRemoveBitmap)
END_MESSAGE_MAP()

PPage_MacroToolbar::PPage_MacroToolbar(CFrameWnd* frame, CPropertyStore* profile,
                                       CPropertyStore* commands1, CPropertyStore* commands2,
                                       int* macroChanged, int* showToolbar)
    : CWJPropertyPage(TemplateID, 0), m_pFrame(frame), m_pProfile(profile), m_pCommands1(commands1),
      m_pCommands2(commands2), m_pMacroChanged(macroChanged), m_pShowToolbar(showToolbar),
      m_picture(
          std::make_unique<macro_detail::CBitmapPicture>([this] { return SelectedBitmap(); })) {}

PPage_MacroToolbar::~PPage_MacroToolbar() = default;

void PPage_MacroToolbar::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kButtonList, m_buttons);
    DDX_Control(pDX, kCommandList, m_commands);
    DDX_Control(pDX, kPicture, *m_picture);
    DDX_Check(pDX, kShowToolbar, m_showToolbar);
}

// Rebuilds the page's working copies from the command stores and the profile. The command list has
// to be filled first, because each stored command text is then turned into an index in that list.
// While m_updating is raised, the command and description handlers ignore notifications, so
// loading does not count as a change by the user.
void PPage_MacroToolbar::LoadInitialData() {
    ++m_updating;
    m_commands.ResetContent();
    // Entry 0 is reserved for "no command". The rest of the page relies on this: index 0 is
    // written to the profile as an empty command.
    m_commands.AddString("None");
    // The names of the first store come before those of the second, and a null store is passed
    // over. A name in both stores is listed twice, and the search below then finds the first of
    // the two.
    for (CPropertyStore* store : {m_pCommands1, m_pCommands2}) {
        if (!store)
            continue;
        const int count = store->GetPropertyStoreCount();
        for (int i = 0; i < count; ++i)
            m_commands.AddString(store->GetPropertyStoreName(i));
    }
    m_commands.SetCurSel(0);

    m_buttons.ResetContent();
    m_bitmaps.clear();
    m_descriptions.clear();
    // Without a profile the page shows no buttons.
    const int buttons = m_pProfile ? macroprofile::Count(*m_pProfile) : 0;
    for (int i = 0; i < buttons; ++i) {
        macroprofile::Button button = macroprofile::Read(*m_pProfile, i);
        // Bitmaps and descriptions are appended in profile order, so they match the list box only
        // while it adds names at its end, where position and i are the same.
        const int at = m_buttons.AddString(button.name);
        int index = 0;
        if (!button.command.IsEmpty()) {
            const int offered = m_commands.GetCount();
            // Starts after "None" and stops at the first match, since index is then non-zero. With
            // "None", "Open", "Save" on offer, a stored "SAVE" gives 2. A command that is not on
            // offer leaves 0, and CommitData will write it as empty.
            for (int c = 1; c < offered && !index; ++c) {
                CString text;
                m_commands.GetLBText(c, text);
                if (text.CompareNoCase(button.command) == 0)
                    index = c;
            }
        }
        m_buttons.SetItemData(at, static_cast<DWORD_PTR>(index));
        std::unique_ptr<CDib> bitmap;
        if (button.hasBitmap != 0) {
            // A stored bitmap that cannot be read is shown as none, rather than ending the
            // whole sheet.
            try {
                bitmap = macroprofile::ReadBitmap(button.bitmap);
            } catch (CException* e) {
                e->Delete();
            }
        }
        // An entry is added even when it is null, because entry i of this vector belongs to button
        // i of the list box.
        m_bitmaps.push_back(std::move(bitmap));
        m_descriptions.push_back(button.description);
    }
    if (m_buttons.GetCount() > 0)
        m_buttons.SetCurSel(0);
    --m_updating;

    CancelToClose();
    SetControlStates();
    // Freshly loaded data counts as unchanged; only Changed sets the flag again.
    if (m_pMacroChanged)
        *m_pMacroChanged = 0;
    m_showToolbar = m_pShowToolbar && *m_pShowToolbar ? 1 : 0;
}

// Replaces the stored buttons as a whole: the old values are all deleted, then the list is written
// from index 0 up. The deletion is what keeps values of removed buttons from staying behind and
// being included in the count at the next load.
BOOL PPage_MacroToolbar::CommitData() {
    if (!m_pProfile)
        return TRUE;
    // The values only: child stores the host keeps in the profile stay.
    for (int count = m_pProfile->GetPropertyStoreValueCount(); count > 0;
         count = m_pProfile->GetPropertyStoreValueCount())
        m_pProfile->DeleteValue(m_pProfile->GetPropertyStoreValueName(count - 1));
    const int buttons = m_buttons.GetCount();
    for (int i = 0; i < buttons; ++i) {
        CString name, command;
        m_buttons.GetText(i, name);
        const int index = static_cast<int>(m_buttons.GetItemData(i));
        // Index 0, which is "None", and an index outside the list both leave the command text
        // empty.
        if (index > 0 && index < m_commands.GetCount())
            m_commands.GetLBText(index, command);
        macroprofile::Write(*m_pProfile, i, name, command, m_bitmaps[static_cast<size_t>(i)].get(),
                            m_descriptions[static_cast<size_t>(i)]);
    }
    return TRUE;
}

// Gives the selected position, or -1 when there is no window, no selection or no matching entry in
// m_bitmaps. The last test lets callers index the vectors without a check of their own, as long as
// m_descriptions is kept the same length as m_bitmaps.
int PPage_MacroToolbar::Selected() const {
    if (!m_buttons.m_hWnd)
        return -1;
    const int selected = m_buttons.GetCurSel();
    return selected >= 0 && static_cast<size_t>(selected) < m_bitmaps.size() ? selected : -1;
}

// The page keeps ownership; the pointer is good only until that entry is replaced or removed. The
// picture control calls this at each paint.
CDib* PPage_MacroToolbar::SelectedBitmap() const {
    const int selected = Selected();
    return selected < 0 ? nullptr : m_bitmaps[static_cast<size_t>(selected)].get();
}

// Brings the controls in line with the selected button. Handlers that change the selection or the
// data end here, directly or through Changed, so they need not touch the other controls
// themselves.
void PPage_MacroToolbar::SetControlStates() {
    if (!m_hWnd)
        return;
    // Setting the description below can raise EN_CHANGE. Without the raised count
    // OnDescriptionChange would take that for typing and mark the profile as changed.
    ++m_updating;
    const int selected = Selected();
    const bool any = selected >= 0;
    // All seven controls first follow whether there is a selection; the lines below then narrow
    // some of them for the button at hand.
    for (int id : {kRemoveButton, kSelectBitmap, kCommandList, kMoveUp, kMoveDown, kRemoveBitmap,
                   kDescription})
        EnableItem(this, id, any);
    if (!any) {
        ShowItem(this, kNoBitmap, false);
        m_description.Empty();
    } else {
        const bool hasBitmap = m_bitmaps[static_cast<size_t>(selected)] != nullptr;
        EnableItem(this, kRemoveBitmap, hasBitmap);
        ShowItem(this, kNoBitmap, !hasBitmap);
        // With three buttons and the first selected, moving down is possible and moving up is not.
        // With a single button both are disabled.
        EnableItem(this, kMoveDown, selected < m_buttons.GetCount() - 1);
        EnableItem(this, kMoveUp, selected > 0);
        m_description = m_descriptions[static_cast<size_t>(selected)];
        m_commands.SetCurSel(static_cast<int>(m_buttons.GetItemData(selected)));
    }
    // Setting the same text again would move the caret of someone typing.
    if (ItemText(this, kDescription) != m_description)
        ::SetDlgItemTextA(m_hWnd, kDescription, m_description);
    --m_updating;
    // The picture is repainted each time, since the selected bitmap may have changed.
    if (m_picture->m_hWnd)
        m_picture->Invalidate();
}

// Marks the profile as changed for the host. It must be called after the list box and both vectors
// are in step again, because SetControlStates reads all three.
void PPage_MacroToolbar::Changed() {
    if (m_pMacroChanged)
        *m_pMacroChanged = 1;
    SetControlStates();
}

void PPage_MacroToolbar::OnButtonSelChange() {
    SetControlStates();
}

// The choice goes straight to the host's variable. It does not wait for CommitData and does not
// set the changed flag, which stands for the buttons only.
void PPage_MacroToolbar::OnShowToolbar() {
    m_showToolbar = ::IsDlgButtonChecked(m_hWnd, kShowToolbar) == BST_CHECKED ? 1 : 0;
    if (m_pShowToolbar)
        *m_pShowToolbar = m_showToolbar;
}

// Swaps two neighbouring entries. A list box cannot swap, so the lower entry is taken out and put
// in above the other: in A B C D, Exchange(2, 3) removes D and inserts it at 2, giving A B D C.
// This works only when second is first + 1. The vectors are swapped to match.
void PPage_MacroToolbar::Exchange(int first, int second) {
    // first is the entry above second.
    CString text;
    m_buttons.GetText(second, text);
    // Must be read before DeleteString, which discards the entry's data along with its text.
    const DWORD_PTR data = m_buttons.GetItemData(second);
    m_buttons.DeleteString(static_cast<UINT>(second));
    m_buttons.InsertString(first, text);
    m_buttons.SetItemData(first, data);
    std::swap(m_bitmaps[static_cast<size_t>(first)], m_bitmaps[static_cast<size_t>(second)]);
    std::swap(m_descriptions[static_cast<size_t>(first)],
              m_descriptions[static_cast<size_t>(second)]);
}

void PPage_MacroToolbar::OnMoveUp() {
    const int selected = Selected();
    if (selected <= 0)
        return;
    Exchange(selected - 1, selected);
    // Exchange takes an entry out of the list and does not restore the selection, so it is set
    // here to follow the moved button.
    m_buttons.SetCurSel(selected - 1);
    Changed();
}

void PPage_MacroToolbar::OnMoveDown() {
    const int selected = Selected();
    if (selected < 0 || selected >= m_buttons.GetCount() - 1)
        return;
    // Moving down is done by lifting the entry below: the selected button ends up at selected + 1
    // without being taken out itself.
    Exchange(selected, selected + 1);
    m_buttons.SetCurSel(selected + 1);
    Changed();
}

void PPage_MacroToolbar::OnAdd() {
    const int count = m_buttons.GetCount();
    // Tested before the dialog opens, so the user does not fill it in for nothing.
    if (count >= MaxButtons) {
        StockMessageBox(this, kTooManyButtons, MB_OK);
        return;
    }
    // The names let the dialog refuse duplicates. The commands are passed with "None" at 0, so its
    // indexes mean the same as the page's.
    CStringArray names, commands;
    for (int i = 0; i < count; ++i) {
        CString name;
        m_buttons.GetText(i, name);
        names.Add(name);
    }
    for (int i = 0; i < m_commands.GetCount(); ++i) {
        CString command;
        m_commands.GetLBText(i, command);
        commands.Add(command);
    }
    DLG_NewButton dialog(names, commands, this);
    if (dialog.DoModal() != IDOK)
        return;
    const int selected = Selected();
    // A new button goes right after the selected one, or at the end when none is selected. With
    // five buttons and position 1 selected it becomes 2; with no selection it becomes 5.
    const int at = selected < 0 ? count : selected + 1;
    m_buttons.InsertString(at, dialog.GetName());
    const int command = dialog.GetCommandIndex();
    m_buttons.SetItemData(at, static_cast<DWORD_PTR>(command > 0 ? command : 0));
    // Both vectors get their entry at the same position as the list box, before the selection
    // moves there. A null bitmap is inserted too, to keep the positions aligned.
    m_bitmaps.insert(m_bitmaps.begin() + at, dialog.TakeBitmap());
    m_descriptions.insert(m_descriptions.begin() + at, dialog.GetDescription());
    m_buttons.SetCurSel(at);
    Changed();
}

void PPage_MacroToolbar::OnRemoveButton() {
    const int selected = Selected();
    if (selected < 0)
        return;
    m_buttons.DeleteString(static_cast<UINT>(selected));
    m_bitmaps.erase(m_bitmaps.begin() + selected);
    m_descriptions.erase(m_descriptions.begin() + selected);
    const int count = m_buttons.GetCount();
    // Selects the entry that moved into the gap, or the new last one: removing position 4 of five
    // leaves four, so 3 is selected. When none is left the command list is put back to "None"
    // here, because SetControlStates does not touch its selection without a selected button.
    if (count > 0)
        m_buttons.SetCurSel(selected < count ? selected : count - 1);
    else
        m_commands.SetCurSel(0);
    Changed();
}

void PPage_MacroToolbar::OnCommandChange() {
    const int selected = Selected();
    if (m_updating || selected < 0)
        return;
    const int command = m_commands.GetCurSel();
    // A missing choice, -1, is stored as 0, the same as "None".
    m_buttons.SetItemData(selected, static_cast<DWORD_PTR>(command > 0 ? command : 0));
    Changed();
}

void PPage_MacroToolbar::OnDescriptionChange() {
    const int selected = Selected();
    if (m_updating || selected < 0)
        return;
    m_description = ItemText(this, kDescription);
    // Stored before Changed is called, so that SetControlStates finds the control's text equal to
    // the stored one and does not set it again.
    m_descriptions[static_cast<size_t>(selected)] = m_description;
    Changed();
}

void PPage_MacroToolbar::OnSelectBitmap() {
    const int selected = Selected();
    if (selected < 0)
        return;
    std::unique_ptr<CDib> bitmap = ChooseBitmap(this);
    // Returns before Changed, so a cancelled or refused choice keeps the old bitmap and does not
    // mark the profile.
    if (!bitmap)
        return;
    m_bitmaps[static_cast<size_t>(selected)] = std::move(bitmap);
    Changed();
}

void PPage_MacroToolbar::OnRemoveBitmap() {
    const int selected = Selected();
    // Without a bitmap there is nothing to remove, and the profile is not marked as changed.
    if (selected < 0 || !m_bitmaps[static_cast<size_t>(selected)])
        return;
    m_bitmaps[static_cast<size_t>(selected)].reset();
    Changed();
}
