// The toolbar page of the "Customise" sheet and the new-toolbar dialog.

#include "tavrel/CustomiseToolbars.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "TavrelStrings.h"
#include "platform/Docking.h"
#include "platform/ImageList.h"
#include "tavrel/CommandList.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/ResourceStrings.h"

// Lets the user create, edit, delete, show, hide and reset toolbars. The page lists the toolbars
// registered in the command list and acts on them directly, so nothing waits for a commit. For a
// new toolbar the dialog only collects a name and an ordered list of commands, from which the page
// builds the bar; for an existing one the dialog changes the toolbar itself. Line numbers in the
// page's list double as indexes into the command list, so both must change together. A toolbar
// object deletes itself with its window, so it is unregistered before that window is destroyed.
IMPLEMENT_DYNAMIC(DLG_NewToolbar, CDialog)
IMPLEMENT_DYNAMIC(PPage_CustomiseToolbars, CWJPropertyPage)

namespace {

// DLG_NewToolbar's controls.
constexpr int kName = 1038;
constexpr int kLocation = 1039;
constexpr int kCategory = 1041;
constexpr int kShowAll = 1045;
constexpr int kCommandList = 1040;
constexpr int kPicture = 1044;
constexpr int kButtonList = 1046;
constexpr int kAdd = 1047;
constexpr int kRemove = 1048;
constexpr int kMoveUp = 1050;
constexpr int kMoveDown = 1051;

// PPage_CustomiseToolbars' controls.
constexpr int kToolbars = 1033;
constexpr int kToolbarButtons = 1049;
constexpr int kLargeButtons = 1035;
constexpr int kNew = 1028;
constexpr int kEdit = 1036;
constexpr int kDelete = 1026;
constexpr int kResetAll = 1042;

// The command's picture is cut from its large bitmap in images this wide.
constexpr int kPictureWidth = 32;
// A new toolbar floats with its top-left corner here (screen coordinates).
const CPoint kNewToolbarPlace(200, 200);

// A command that can go on a toolbar has both images.
bool CanBeOnToolbar(const CCmdItem& item) {
    // An id of 0 means there is no such image. Both are required because the page can switch all
    // toolbars between small and large buttons.
    return item.m_nSmallBitmapID != 0 && item.m_nLargeBitmapID != 0;
}

// Finds a line by the command id stored with it, not by its text; gives the first match, or -1.
int FindData(const CListBox& list, UINT command) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (static_cast<UINT>(list.GetItemData(i)) == command)
            return i;
    return -1;
}

// The floating frame holding a bar, or null when the bar is docked on its frame.
HWND FloatingFrameOf(const CControlBar* bar) {
    // A floating bar sits in a dock bar of its own, whose parent is the small frame window the
    // user sees.
    if (!bar->m_pDockBar || !bar->m_pDockBar->m_bFloating || !bar->m_pDockBar->m_hWnd)
        return nullptr;
    return ::GetParent(bar->m_pDockBar->m_hWnd);
}

// Lays a toolbar out again after its buttons changed: a floating one in its own frame,
// where that stands, a docked one with its frame.
void Relayout(CIntelliToolBar* toolbar) {
    CFrameWnd* site = toolbar->GetDockingFrame();
    if (!site || !site->m_hWnd)
        return;
    if (HWND floating = FloatingFrameOf(toolbar)) {
        RECT place;
        ::GetWindowRect(floating, &place);
        // Floating the bar again at the frame's present corner fits the frame to the new size
        // without moving it; the alignment bits keep its direction.
        site->FloatControlBar(toolbar, CPoint(place.left, place.top),
                              toolbar->GetBarStyle() & CBRS_ALIGN_ANY);
    } else {
        site->RecalcLayout();
    }
}

CString WindowText(const CWnd& window) {
    const int length = ::GetWindowTextLengthA(window.m_hWnd);
    // The extra character is for the terminator: a text of 4 characters needs a buffer of 5, and
    // the count passed below includes it.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(window.m_hWnd, text.data(), length + 1);
    return CString(text.data());
}

// Ends a toolbar by its window (it deletes itself), and the floating frame it leaves empty.
void EndToolbar(CIntelliToolBar* toolbar) {
    // Both values are taken first, because the toolbar object is gone once its window is
    // destroyed.
    CDockBar* dockBar = toolbar->m_pDockBar;
    HWND floating = FloatingFrameOf(toolbar);
    toolbar->DestroyWindow();
    // The window test comes first: the dock bar belongs to the floating frame and may be read only
    // while that frame exists. A frame still holding another bar is kept.
    if (floating && ::IsWindow(floating) && dockBar->GetDockedCount() == 0)
        ::DestroyWindow(floating);
}

} // namespace

// ---- DLG_NewToolbar

BEGIN_MESSAGE_MAP(DLG_NewToolbar, CDialog)
ON_BN_CLICKED(kAdd, &DLG_NewToolbar::OnAdd)
ON_BN_CLICKED(kRemove, &DLG_NewToolbar::OnRemove)
ON_BN_CLICKED(kMoveUp, &DLG_NewToolbar::OnMoveUp)
ON_BN_CLICKED(kMoveDown, &DLG_NewToolbar::OnMoveDown)
ON_CONTROL(LBN_DBLCLK, kCommandList, &DLG_NewToolbar::OnAdd)
ON_CONTROL(LBN_DBLCLK, kButtonList, &DLG_NewToolbar::OnRemove)
ON_CONTROL(LBN_SELCHANGE, kCommandList, &DLG_NewToolbar::OnCommandSelChange)
ON_CONTROL(LBN_SELCHANGE, kButtonList, &DLG_NewToolbar::OnButtonSelChange)
ON_CONTROL(EN_CHANGE, kName, &DLG_NewToolbar::OnNameChange)
END_MESSAGE_MAP()

DLG_NewToolbar::DLG_NewToolbar(CCommandList* commandList, CIntelliToolBar* toolbar, UINT captionId,
                               CWnd* parent)
    : CDialog(IDD_NEW_TOOLBAR, parent), m_pCommandList(commandList), m_pToolbar(toolbar),
      m_bEditing(toolbar != nullptr) {
    m_strCaption = LoadResourceString(captionId);
}

// The dialog owns the icon of the last picture shown.
DLG_NewToolbar::~DLG_NewToolbar() {
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

void DLG_NewToolbar::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kName, m_name);
    DDX_Control(pDX, kLocation, m_location);
    DDX_Control(pDX, kCategory, m_category);
    DDX_Control(pDX, kShowAll, m_showAll);
    DDX_Control(pDX, kCommandList, m_commandList);
    DDX_Control(pDX, kPicture, m_picture);
    DDX_Control(pDX, kButtonList, m_buttonList);
    DDX_Control(pDX, kAdd, m_add);
    DDX_Control(pDX, kRemove, m_remove);
    DDX_Control(pDX, kMoveUp, m_moveUp);
    DDX_Control(pDX, kMoveDown, m_moveDown);
    DDX_Control(pDX, IDOK, m_ok);
}

BOOL DLG_NewToolbar::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    // Must run before FillButtons, which removes the toolbar's commands from this list.
    FillCommands();
    if (m_bEditing)
        FillButtons();
    SetControlStates();
    return TRUE;
}

// Offers each command that has both images; the loop ends when the command list has no entry for
// the index.
void DLG_NewToolbar::FillCommands() {
    m_commandList.ResetContent();
    CCmdItem item;
    for (int i = 0; m_pCommandList->GetCommandByIndex(i, item); ++i) {
        if (!CanBeOnToolbar(item))
            continue;
        const int at = m_commandList.AddString(item.m_strName);
        // The returned position is used rather than i, because skipped commands make the two
        // differ.
        m_commandList.SetItemData(at, item.m_nCommandID);
    }
}

void DLG_NewToolbar::FillButtons() {
    // Stays -1 when the toolbar is not registered; the button list and the name are then left
    // empty.
    m_nToolbarIndex = -1;
    for (int i = 0; i < m_pCommandList->GetToolbarCount(); ++i)
        if (m_pCommandList->GetToolbarByIndex(i) == m_pToolbar)
            m_nToolbarIndex = i;
    if (m_nToolbarIndex < 0)
        return;
    // Every registered button stays, in order, whether or not the Command list offers its
    // command (one without both images, or one that is on the toolbar twice): an edit
    // must never lose a button.
    std::vector<UINT> commands;
    m_pToolbar->GetButtonArray(commands);
    for (UINT command : commands) {
        CCmdItem item;
        if (command == 0 || !m_pCommandList->GetItemByCommand(command, item))
            continue;
        const int at = m_buttonList.AddString(item.m_strName);
        m_buttonList.SetItemData(at, command);
        // A command already on the toolbar is no longer offered. For its second copy the search
        // gives -1 and nothing more is removed.
        const int offered = FindData(m_commandList, command);
        if (offered >= 0)
            m_commandList.DeleteString(static_cast<UINT>(offered));
    }
    m_name.SetWindowText(m_pToolbar->GetName());
}

// Called after every change of list, selection or name. OK needs at least one button and a name
// that is not empty.
void DLG_NewToolbar::SetControlStates() {
    const int buttons = m_buttonList.GetCount();
    const int button = m_buttonList.GetCurSel();
    m_ok.EnableWindow(buttons > 0 && ::GetWindowTextLengthA(m_name.m_hWnd) > 0);
    m_remove.EnableWindow(button >= 0);
    m_add.EnableWindow(m_commandList.GetCurSel() >= 0);
    m_moveUp.EnableWindow(button > 0 && buttons >= 2);
    m_moveDown.EnableWindow(button >= 0 && button < buttons - 1 && buttons >= 2);
    // These three stay fixed, since the Command list is never filtered by location or category.
    m_location.EnableWindow(FALSE);
    m_category.EnableWindow(FALSE);
    m_showAll.SetCheck(BST_CHECKED);
    m_showAll.EnableWindow(FALSE);
}

// Also runs on a double click in the list, so the selection is checked here and not left to the
// button's state.
void DLG_NewToolbar::OnAdd() {
    const int selected = m_commandList.GetCurSel();
    if (selected < 0)
        return;
    CString name;
    // Text and id are read before the line is deleted, as they cannot be fetched afterwards.
    m_commandList.GetText(selected, name);
    const DWORD_PTR command = m_commandList.GetItemData(selected);
    m_commandList.DeleteString(static_cast<UINT>(selected));
    const int at = m_buttonList.AddString(name);
    m_buttonList.SetItemData(at, command);
    m_buttonList.SetCurSel(at);
    // The line that followed the command now stands where it stood (none after the last).
    m_commandList.SetCurSel(selected < m_commandList.GetCount() ? selected : -1);
    ShowCommandImage();
    SetControlStates();
}

// The opposite of OnAdd, and likewise reached by a double click.
void DLG_NewToolbar::OnRemove() {
    const int selected = m_buttonList.GetCurSel();
    if (selected < 0)
        return;
    CString name;
    m_buttonList.GetText(selected, name);
    const UINT command = static_cast<UINT>(m_buttonList.GetItemData(selected));
    m_buttonList.DeleteString(static_cast<UINT>(selected));
    // Back into the Command list only what it offers, and once.
    CCmdItem item;
    if (m_pCommandList->GetItemByCommand(command, item) && CanBeOnToolbar(item) &&
        FindData(m_commandList, command) < 0) {
        const int at = m_commandList.AddString(name);
        m_commandList.SetItemData(at, command);
    }
    SetControlStates();
}

// Moves the selected button by one line; a step past either end does nothing.
void DLG_NewToolbar::MoveButton(int offset) {
    const int selected = m_buttonList.GetCurSel();
    const int other = selected + offset;
    if (selected < 0 || other < 0 || other >= m_buttonList.GetCount())
        return;
    CString name;
    m_buttonList.GetText(selected, name);
    const DWORD_PTR command = m_buttonList.GetItemData(selected);
    m_buttonList.DeleteString(static_cast<UINT>(selected));
    // The target index holds after the deletion in both directions. In A B C, moving B down leaves
    // A C and inserts at 2, giving A C B; moving it up inserts at 0, giving B A C.
    const int at = m_buttonList.InsertString(other, name);
    m_buttonList.SetItemData(at, command);
    m_buttonList.SetCurSel(at);
    SetControlStates();
}

void DLG_NewToolbar::OnMoveUp() {
    MoveButton(-1);
}

void DLG_NewToolbar::OnMoveDown() {
    MoveButton(1);
}

void DLG_NewToolbar::OnCommandSelChange() {
    ShowCommandImage();
    SetControlStates();
}

void DLG_NewToolbar::OnButtonSelChange() {
    SetControlStates();
}

void DLG_NewToolbar::OnNameChange() {
    SetControlStates();
}

// Shows the selected command's large image. With no selection, or if the image cannot be loaded,
// the icon is null and the picture is emptied.
void DLG_NewToolbar::ShowCommandImage() {
    HICON icon = nullptr;
    const int selected = m_commandList.GetCurSel();
    CCmdItem item;
    if (selected >= 0 && m_pCommandList->GetItemByCommand(
                             static_cast<UINT>(m_commandList.GetItemData(selected)), item)) {
        CImageList images;
        // ExtractIcon makes a separate icon, so it survives the local image list and has to be
        // destroyed by the dialog.
        if (images.Create(item.m_nLargeBitmapID, kPictureWidth, 0, RGB(255, 255, 255)))
            icon = images.ExtractIcon(static_cast<int>(item.m_nImageIndex));
    }
    // The control gets the new icon before the old one is destroyed, so it never refers to a dead
    // one.
    m_picture.SetIcon(icon);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hIcon = icon;
}

// When creating, only stores the name and commands for the caller. When editing, applies them to
// the toolbar before closing.
void DLG_NewToolbar::OnOK() {
    const CString name = WindowText(m_name);
    std::vector<UINT> commands;
    // The order of the lines becomes the order of the buttons.
    for (int i = 0; i < m_buttonList.GetCount(); ++i)
        commands.push_back(static_cast<UINT>(m_buttonList.GetItemData(i)));

    if (!m_bEditing) {
        for (int i = 0; i < m_pCommandList->GetToolbarCount(); ++i) {
            CIntelliToolBar* toolbar = m_pCommandList->GetToolbarByIndex(i);
            // The comparison is case-sensitive, so "Main" and "main" may both exist. On a clash
            // the dialog stays open with its content.
            if (toolbar->GetName() == name) {
                MessageBox(LoadResourceString(IDS_TOOLBAR_NAME_EXISTS), nullptr,
                           MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
        m_strName = name;
        m_commands = std::move(commands);
        EndDialog(IDOK);
        return;
    }

    m_strName = name;
    m_commands = commands;
    if (m_pToolbar->GetButtonCount() == 0) {
        // A toolbar without buttons is ended rather than filled; the list is not applied.
        m_pCommandList->RemoveToolbar(m_pToolbar);
        // Comes after the removal from the command list, which would otherwise keep a pointer to
        // an object that has deleted itself.
        EndToolbar(m_pToolbar);
        m_pToolbar = nullptr;
        m_bToolbarDestroyed = TRUE;
        EndDialog(IDOK);
        return;
    }
    // The buttons are rebuilt completely rather than compared, so additions, removals and moves
    // are handled alike. The layout follows last, when the final set is known.
    m_pToolbar->DeleteAllButtons();
    for (UINT command : commands)
        m_pToolbar->AppendButton(command);
    m_pToolbar->SetName(name);
    Relayout(m_pToolbar);
    EndDialog(IDOK);
}

// ---- PPage_CustomiseToolbars

BEGIN_MESSAGE_MAP(PPage_CustomiseToolbars, CWJPropertyPage)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_CONTROL(LBN_SELCHANGE, kToolbars, &PPage_CustomiseToolbars::OnToolbarSelChange)
ON_BN_CLICKED(kLargeButtons, &PPage_CustomiseToolbars::OnLargeButtons)
ON_BN_CLICKED(kNew, &PPage_CustomiseToolbars::OnNew)
ON_BN_CLICKED(kEdit, &PPage_CustomiseToolbars::OnEdit)
ON_BN_CLICKED(kDelete, &PPage_CustomiseToolbars::OnDelete)
ON_BN_CLICKED(kResetAll, &PPage_CustomiseToolbars::OnResetAll)
END_MESSAGE_MAP()

PPage_CustomiseToolbars::PPage_CustomiseToolbars(CCommandList* commandList, CFrameWnd* frame)
    : CWJPropertyPage(IDD_PPAGE_CUSTOMISE_TOOLBARS, 0), m_pCommandList(commandList),
      m_pFrame(frame) {}

PPage_CustomiseToolbars::~PPage_CustomiseToolbars() = default;

void PPage_CustomiseToolbars::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kToolbars, m_toolbars);
    DDX_Control(pDX, kToolbarButtons, m_buttons);
    DDX_Control(pDX, kLargeButtons, m_largeButtons);
    DDX_Control(pDX, kEdit, m_edit);
    DDX_Control(pDX, kDelete, m_delete);
}

void PPage_CustomiseToolbars::LoadInitialData() {
    // The check marks are taken from the toolbars' visibility before the timer starts, so the
    // first tick finds nothing to change.
    FillToolbars();
    m_nTimer = SetTimer(kTimerId, kTimerMs, nullptr);
    m_bLargeButtons = CIntelliToolBar::UsingLargeButtons();
    // What this page does cannot be undone.
    CancelToClose();
    SetControlStates();
}

// Nothing is left to store, since each action has already taken effect.
BOOL PPage_CustomiseToolbars::CommitData() {
    return TRUE;
}

// Line i must stand for toolbar i, because SelectedToolbar and OnTimer use the line as index. The
// list must therefore keep the order of insertion.
void PPage_CustomiseToolbars::FillToolbars() {
    m_toolbars.ResetContent();
    for (int i = 0; i < m_pCommandList->GetToolbarCount(); ++i) {
        CIntelliToolBar* toolbar = m_pCommandList->GetToolbarByIndex(i);
        const int at = m_toolbars.AddString(toolbar->GetName());
        m_toolbars.SetCheck(at, toolbar->IsVisible() ? 1 : 0);
    }
}

// Without a selection the index is -1; callers take a null result to mean that no toolbar is
// chosen.
CIntelliToolBar* PPage_CustomiseToolbars::SelectedToolbar() const {
    return m_pCommandList->GetToolbarByIndex(m_toolbars.GetCurSel());
}

// Besides setting the buttons, refills the list of the selected toolbar's commands, leaving out
// those that the command list does not know.
void PPage_CustomiseToolbars::SetControlStates() {
    m_buttons.ResetContent();
    CIntelliToolBar* toolbar = SelectedToolbar();
    if (toolbar) {
        std::vector<UINT> commands;
        toolbar->GetButtonArray(commands);
        for (UINT command : commands) {
            CCmdItem item;
            if (command != 0 && m_pCommandList->GetItemByCommand(command, item))
                m_buttons.AddString(item.m_strName);
        }
    }
    m_largeButtons.SetCheck(m_bLargeButtons ? BST_CHECKED : BST_UNCHECKED);
    m_edit.EnableWindow(toolbar != nullptr);
    m_delete.EnableWindow(toolbar != nullptr);
}

// Carries the check marks over to the toolbars. While the page is open the marks decide: a toolbar
// hidden by other means is shown again at the next tick if its mark is still set.
void PPage_CustomiseToolbars::OnTimer(UINT_PTR id) {
    if (id != kTimerId) {
        Default();
        return;
    }
    // The smaller count keeps the index valid in both the list and the command list.
    const int count = std::min(m_toolbars.GetCount(), m_pCommandList->GetToolbarCount());
    for (int i = 0; i < count; ++i) {
        CIntelliToolBar* toolbar = m_pCommandList->GetToolbarByIndex(i);
        const BOOL show = m_toolbars.GetCheck(i) > 0;
        // Comparing with FALSE on both sides treats any nonzero value as true. Only toolbars that
        // differ are touched, so an idle tick causes no layout.
        if ((toolbar->IsVisible() != FALSE) != (show != FALSE))
            m_pFrame->ShowControlBar(toolbar, show, FALSE);
    }
}

void PPage_CustomiseToolbars::OnDestroy() {
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = 0;
    Default();
}

void PPage_CustomiseToolbars::OnToolbarSelChange() {
    SetControlStates();
}

void PPage_CustomiseToolbars::OnLargeButtons() {
    m_bLargeButtons = !m_bLargeButtons;
    // The shared setting changes first, then each existing toolbar is switched.
    CIntelliToolBar::EnableLargeButtons(m_bLargeButtons, nullptr);
    for (int i = 0; i < m_pCommandList->GetToolbarCount(); ++i) {
        CIntelliToolBar* toolbar = m_pCommandList->GetToolbarByIndex(i);
        toolbar->ToggleButtonSize();
        // The docked ones were laid out by the toggle; a floating frame fits its bar here.
        if (FloatingFrameOf(toolbar))
            Relayout(toolbar);
    }
    SetControlStates();
    SetModified(TRUE);
}

// Collects name and commands in the dialog, finds a free id, then creates, registers and floats
// the toolbar.
void PPage_CustomiseToolbars::OnNew() {
    DLG_NewToolbar dialog(m_pCommandList, nullptr, IDS_NEW_TOOLBAR, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Ids are counted from the first default toolbar's; without one there is no base.
    UINT base = 0;
    CString defaultName;
    std::vector<UINT> defaultCommands;
    if (!m_pCommandList->GetDefaultToolbarByIndex(0, base, defaultName, defaultCommands))
        return;
    UINT id = base;
    int tried = 0;
    // Takes the first id no bar of the frame uses: with base 500 and bars at 500 and 501, the
    // result is 502 after two tries. If every id tried is taken, no toolbar is made.
    while (tried < kToolbarIdsTried && m_pFrame->GetControlBar(id)) {
        ++id;
        ++tried;
    }
    if (tried == kToolbarIdsTried)
        return;

    auto* toolbar = new CIntelliToolBar;
    if (!toolbar->CreateFromData(m_pFrame, id, dialog.GetCommands(), dialog.GetName(), nullptr)) {
        // If the window exists, destroying it also deletes the object; only without a window must
        // the object be deleted directly. Doing both would free it twice.
        if (toolbar->m_hWnd)
            toolbar->DestroyWindow();
        else
            delete toolbar;
        return;
    }
    // Both the command list and the page's list receive the new toolbar, which keeps lines and
    // indexes matched.
    m_pCommandList->AddToolbar(toolbar);
    const int at = m_toolbars.AddString(toolbar->GetName());
    // An unset mark would make the next tick hide the new toolbar.
    m_toolbars.SetCheck(at, 1);
    m_pFrame->FloatControlBar(toolbar, kNewToolbarPlace, CBRS_ALIGN_TOP);
    m_toolbars.SetCurSel(at);
    SetControlStates();
}

void PPage_CustomiseToolbars::OnEdit() {
    CIntelliToolBar* toolbar = SelectedToolbar();
    if (!toolbar)
        return;
    const int line = m_toolbars.GetCurSel();
    DLG_NewToolbar dialog(m_pCommandList, toolbar, IDS_EDIT_TOOLBAR, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog may have renamed or destroyed the toolbar, so the list is rebuilt and the old
    // pointer is not used again.
    FillToolbars();
    m_toolbars.SetCurSel(line < m_toolbars.GetCount() ? line : -1);
    SetControlStates();
}

void PPage_CustomiseToolbars::OnDelete() {
    CIntelliToolBar* toolbar = SelectedToolbar();
    if (!toolbar)
        return;
    const int line = m_toolbars.GetCurSel();
    // Unregistered first, because EndToolbar ends in the object deleting itself.
    m_pCommandList->RemoveToolbar(toolbar);
    EndToolbar(toolbar);
    // Removing the same line keeps the later lines matched with their toolbars, which have moved
    // down by one.
    m_toolbars.DeleteString(static_cast<UINT>(line));
    SetControlStates();
}

// Destroys all toolbars, the user's own included, and builds the default set again, docked along
// the top.
void PPage_CustomiseToolbars::OnResetAll() {
    // Floating frames the toolbars leave empty go with them.
    std::vector<std::pair<CDockBar*, HWND>> floating;
    for (int i = 0; i < m_pCommandList->GetToolbarCount(); ++i) {
        CIntelliToolBar* toolbar = m_pCommandList->GetToolbarByIndex(i);
        // Collected while the toolbars still exist, since they lead to their frames. A frame with
        // two toolbars is listed twice; after the first entry destroys it, IsWindow rejects the
        // second.
        if (HWND frame = FloatingFrameOf(toolbar))
            floating.emplace_back(toolbar->m_pDockBar, frame);
    }
    m_pCommandList->DestroyAllToolbars();
    for (const auto& [dockBar, frame] : floating)
        if (::IsWindow(frame) && dockBar->GetDockedCount() == 0)
            ::DestroyWindow(frame);

    CIntelliToolBar* previous = nullptr;
    for (int i = 0; i < m_pCommandList->GetDefaultToolbarCount(); ++i) {
        UINT id = 0;
        CString name;
        std::vector<UINT> commands;
        m_pCommandList->GetDefaultToolbarByIndex(i, id, name, commands);
        auto* toolbar = new CIntelliToolBar;
        if (!toolbar->CreateFromData(m_pFrame, id, commands, name, nullptr)) {
            if (toolbar->m_hWnd)
                toolbar->DestroyWindow();
            else
                delete toolbar;
            // A default toolbar that cannot be created is left out, and the next one is placed
            // beside the last that succeeded.
            continue;
        }
        m_pCommandList->AddToolbar(toolbar);
        if (!previous) {
            m_pFrame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP);
        } else {
            // Right of the one made before, on its row.
            m_pFrame->RecalcLayout();
            // The layout just done gives the previous toolbar its real position, which is read
            // here in screen coordinates.
            CRect rect;
            previous->GetWindowRect(&rect);
            CRect client;
            m_pFrame->GetClientRect(&client);
            const LONG width = rect.right - rect.left;
            rect.left = rect.right + 1;
            // If the previous bar spans 100 to 300 and the client area is 1000 wide, the new one
            // gets 301 to 1000. With the previous bar at 1500 to 1700, left is 1701 and 1000 would
            // lie before it, so the check below makes right 1701 + 200 = 1901.
            rect.right = client.right - client.left;
            // Never a rectangle turned inside out, wherever the frame stands on the screen.
            if (rect.right < rect.left + width)
                rect.right = rect.left + width;
            m_pFrame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP, &rect);
        }
        previous = toolbar;
    }
    // The old lines stood for toolbars that are gone; the refill restores the match and takes the
    // check marks from the new ones.
    FillToolbars();
    SetControlStates();
    SetModified(TRUE);
}
