// The keyboard page of the Customise sheet and its hot-key field.

#include "tavrel/CustomiseKeyboard.h"

#include <iterator>

#include "TavrelStrings.h"
#include "platform/Collections.h"
#include "platform/Keyboard.h"
#include "tavrel/KeyNames.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/Sort.h"

// ---- CWJHotKeyCtrl

IMPLEMENT_DYNAMIC(CWJHotKeyCtrl, CHotKeyCtrl)

BEGIN_MESSAGE_MAP(CWJHotKeyCtrl, CHotKeyCtrl)
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_MESSAGE(WM_GETDLGCODE, &CWJHotKeyCtrl::OnGetDlgCode)
END_MESSAGE_MAP()

namespace {

// These are virtual-key codes, as the key-down messages deliver them.
constexpr UINT kBackspace = 8;
constexpr UINT kTab = 9;
constexpr UINT kEnter = 13;
constexpr UINT kEscape = 27;
constexpr UINT kSpace = 32;
constexpr UINT kDelete = 46;

} // namespace

CWJHotKeyCtrl::CWJHotKeyCtrl() = default;

CWJHotKeyCtrl::~CWJHotKeyCtrl() = default;

// Returns TRUE when the key was stored in the field and must not reach the standard control.
// Delete with Ctrl held becomes SetHotKey(46, HOTKEYF_CONTROL).
BOOL CWJHotKeyCtrl::TakeKey(UINT key) {
    if (key != kBackspace && key != kTab && key != kEnter && key != kEscape && key != kSpace &&
        key != kDelete)
        return FALSE;
    // The standard field clears on Backspace and Delete and never sees the others: here
    // they are keys to assign, with whatever modifiers are held.
    WORD modifiers = 0;
    // A negative result means the key is down; the low bit only tells the toggle state.
    if (::GetKeyState(VK_MENU) < 0)
        modifiers |= HOTKEYF_ALT;
    if (::GetKeyState(VK_CONTROL) < 0)
        modifiers |= HOTKEYF_CONTROL;
    if (::GetKeyState(VK_SHIFT) < 0)
        modifiers |= HOTKEYF_SHIFT;
    // The page is not told directly; it finds the new value when its timer next reads the field.
    SetHotKey(static_cast<WORD>(key), modifiers);
    return TRUE;
}

// Default passes the current message on unchanged, so letters, function keys and the rest are
// handled by the standard control.
void CWJHotKeyCtrl::OnKeyDown(UINT key, UINT, UINT) {
    if (!TakeKey(key))
        Default();
}

// With Alt held Windows sends WM_SYSKEYDOWN instead of WM_KEYDOWN, so combinations such as
// Alt+Delete arrive here.
void CWJHotKeyCtrl::OnSysKeyDown(UINT key, UINT, UINT) {
    if (!TakeKey(key))
        Default();
}

LRESULT CWJHotKeyCtrl::OnGetDlgCode(WPARAM, LPARAM) {
    // Every key is ours while we have the focus: Tab must not move it, Enter and Escape
    // must not close the sheet.
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

// ---- PPage_CustomiseKeyboard

IMPLEMENT_DYNAMIC(PPage_CustomiseKeyboard, CWJPropertyPage)

namespace {

// The template and control ids must match the dialog resource; the message map and DoDataExchange
// both bind through them.
constexpr UINT kTemplate = 4018;
constexpr int kCategory = 1032;
constexpr int kLocation = 1033;
constexpr int kCommands = 1034;
constexpr int kAssignedKeys = 1035;
constexpr int kDescription = 1059;
constexpr int kHotKey = 1023;
constexpr int kAssignedTo = 1045;
constexpr int kClearKey = 1024;
constexpr int kAssign = 1040;
constexpr int kRemove = 1041;
constexpr int kResetAll = 1042;

constexpr UINT_PTR kTimerId = 4096;
// In milliseconds, so a typed key is noticed within about a quarter of a second.
constexpr UINT kTimerPeriod = 250;

// FillCategory recognises this entry by its place at the end of the list, not by its text.
constexpr const char* kAllCommands = "All Commands";
// Serves both as the name under which the table is looked up and as the prefix shown to the user.
constexpr const char* kSplitterModeGlobal = "Splitter Mode Global";

// The key last read from the field, kept across ticks and pages.
struct LastKey {
    // While this is false the first tick counts as a change, even if the field is empty.
    bool known = false;
    WORD key = 0;
    WORD modifiers = 0;
};
LastKey g_lastKey;

// The modifiers are bits of fVirt, so Ctrl+K and K are different keys. The command is left out
// because callers want to know who already owns the key.
bool SameKey(const ACCEL& a, const ACCEL& b) {
    return a.fVirt == b.fVirt && a.key == b.key;
}

} // namespace

BEGIN_MESSAGE_MAP(PPage_CustomiseKeyboard, CWJPropertyPage)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_CONTROL(CBN_SELCHANGE, kLocation, &PPage_CustomiseKeyboard::OnLocationChanged)
ON_CONTROL(CBN_SELCHANGE, kCategory, &PPage_CustomiseKeyboard::OnCategoryChanged)
ON_CONTROL(LBN_SELCHANGE, kCommands, &PPage_CustomiseKeyboard::OnCommandChanged)
ON_CONTROL(LBN_SELCHANGE, kAssignedKeys, &PPage_CustomiseKeyboard::OnAssignedKeyChanged)
ON_BN_CLICKED(kClearKey, &PPage_CustomiseKeyboard::OnClearKey)
ON_BN_CLICKED(kAssign, &PPage_CustomiseKeyboard::OnAssign)
ON_BN_CLICKED(kRemove, &PPage_CustomiseKeyboard::OnRemove)
ON_BN_CLICKED(kResetAll, &PPage_CustomiseKeyboard::OnResetAll)
END_MESSAGE_MAP()

PPage_CustomiseKeyboard::PPage_CustomiseKeyboard(CCommandList* commandList, const char* tableName)
    : CWJPropertyPage(kTemplate, 0), m_locationName(tableName), m_pCommandList(commandList) {}

PPage_CustomiseKeyboard::~PPage_CustomiseKeyboard() = default;

void PPage_CustomiseKeyboard::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kLocation, m_location);
    DDX_Control(pDX, kCategory, m_category);
    DDX_Control(pDX, kCommands, m_commands);
    DDX_Control(pDX, kAssignedKeys, m_assignedKeys);
    DDX_Control(pDX, kDescription, m_description);
    // Attaching the member subclasses the control, which is what brings its key messages to
    // CWJHotKeyCtrl.
    DDX_Control(pDX, kHotKey, m_hotKey);
    DDX_Control(pDX, kAssignedTo, m_assignedTo);
    DDX_Control(pDX, kClearKey, m_clearKey);
    DDX_Control(pDX, kAssign, m_assign);
    DDX_Control(pDX, kRemove, m_remove);
    DDX_Control(pDX, kResetAll, m_resetAll);
}

BOOL PPage_CustomiseKeyboard::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // The typed key is found by polling. SetTimer returns 0 on failure, and OnDestroy then has
    // nothing to stop.
    m_nTimer = SetTimer(kTimerId, kTimerPeriod, nullptr);
    return TRUE;
}

void PPage_CustomiseKeyboard::OnDestroy() {
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    Default();
}

// Fills the location list and loads the custom tables that the page edits. The list edits stay in
// m_customTables until CommitData hands them back.
void PPage_CustomiseKeyboard::LoadInitialData() {
    m_location.ResetContent();
    if (!m_pCommandList)
        return;
    for (int i = 0; i < m_pCommandList->GetAccelTableCount(); ++i) {
        CString name;
        UINT id = 0;
        if (m_pCommandList->GetAccelTableByIndex(i, name, id))
            m_location.AddString(name);
    }
    // Must come before FillLocation, which looks in this array for the table to edit.
    m_pCommandList->GetCustomAccelTableArray(m_customTables);
    if (m_location.GetCount() > 0) {
        m_location.SetCurSel(0);
        FillLocation();
    }
}

// Replaces the command list's custom tables with the edited ones, including tables that are still
// empty.
BOOL PPage_CustomiseKeyboard::CommitData() {
    if (m_pCommandList)
        m_pCommandList->SetCustomAccelTableArray(m_customTables);
    return TRUE;
}

// Brings the buttons in line with the selected command, the typed key and the selected assigned
// key. It can only switch Assign off; switching it on is left to CheckKey, which knows whether the
// key is free.
void PPage_CustomiseKeyboard::SetControlStates() {
    if (!m_hWnd)
        return;
    const bool commandChosen = SelectedCommand() != 0;
    m_hotKey.EnableWindow(commandChosen);
    ACCEL typed{};
    const bool haveKey = TypedKey(typed) != FALSE;
    m_clearKey.EnableWindow(haveKey);
    // With a key typed, the key check decides.
    if (!haveKey || !commandChosen)
        m_assign.EnableWindow(FALSE);
    m_remove.EnableWindow(SelectedKeyIsCustom());
}

// ---- Filling

void PPage_CustomiseKeyboard::FillLocation() {
    // With both indexes at -1, an early return leaves CustomTable giving null, so Assign and
    // Remove find nothing to change.
    m_nTableID = -1;
    m_nCustomTable = -1;
    m_defaultTable.clear();
    m_category.ResetContent();
    const int at = m_location.GetCurSel();
    if (at < 0 || !m_pCommandList)
        return;
    m_location.GetLBText(at, m_locationName);
    m_nTableID = m_pCommandList->FindAccelTableID(m_locationName);
    if (m_nTableID == -1)
        return;
    // The builder takes the last custom table of an id, so that is the one edited.
    for (int t = static_cast<int>(m_customTables.size()) - 1; t >= 0 && m_nCustomTable < 0; --t)
        if (m_customTables[static_cast<size_t>(t)].m_nTableID == static_cast<UINT>(m_nTableID))
            m_nCustomTable = t;
    // A location without a custom table gets an empty one at once, so the other methods can add
    // entries without creating it themselves.
    if (m_nCustomTable < 0) {
        CCustomAcceleratorTable table;
        table.m_nTableID = static_cast<UINT>(m_nTableID);
        m_customTables.push_back(table);
        m_nCustomTable = static_cast<int>(m_customTables.size()) - 1;
    }
    // This table also decides which commands the page offers: one without a default key in the
    // location is not listed.
    m_pCommandList->GetDefaultAccelTable(static_cast<UINT>(m_nTableID), m_defaultTable);

    CStringArray categories;
    for (const ACCEL& entry : m_defaultTable) {
        CCmdItem item;
        if (m_pCommandList->GetItemByCommand(entry.cmd, item))
            categories.Add(item.GetCatagory());
    }
    // Sorting puts equal names side by side, so comparing with the previous one is enough to drop
    // duplicates: Edit, Edit, File becomes Edit, File.
    SortArray(categories);
    for (INT_PTR i = 0; i < categories.GetSize(); ++i)
        if (i == 0 || categories[i] != categories[i - 1])
            m_category.AddString(categories[i]);
    // Has to stay the last entry, because FillCategory tests for the last position; the combo box
    // must therefore keep the order of insertion.
    m_category.AddString(kAllCommands);
    m_category.SetCurSel(0);
    // Each level refills the one below it: location, then category, then command.
    FillCategory();
}

// Lists the commands of the chosen category, walking the default table from its end. Entries whose
// command is unknown to the command list are passed over.
void PPage_CustomiseKeyboard::FillCategory() {
    m_commands.ResetContent();
    m_assignedKeys.ResetContent();
    const int at = m_category.GetCurSel();
    if (at < 0 || !m_pCommandList)
        return;
    m_category.GetLBText(at, m_categoryName);
    const bool all = at == m_category.GetCount() - 1;
    for (auto entry = m_defaultTable.rbegin(); entry != m_defaultTable.rend(); ++entry) {
        CCmdItem item;
        if (!m_pCommandList->GetItemByCommand(entry->cmd, item))
            continue;
        if (!all && item.GetCatagory() != m_categoryName)
            continue;
        // The id is stored with the line because SelectedCommand needs it back; a negative result
        // means the line was not added.
        const int line = m_commands.AddString(item.m_strName);
        if (line >= 0)
            m_commands.SetItemData(line, item.m_nCommandID);
    }
    // No command is selected after the refill, so this clears the description and the key field.
    FillCommand();
}

// Shows the keys of the selected command. Custom entries replace the default ones: as soon as the
// command has one custom entry, its defaults are no longer listed here.
void PPage_CustomiseKeyboard::FillCommand() {
    // Read before the list is emptied, so that a refill after a removal can keep the place.
    const int selectedBefore = m_assignedKeys.GetCurSel();
    m_assignedKeys.ResetContent();
    m_description.SetWindowText("");
    // Each refill starts with an empty key field; the timer sees the change and updates the text
    // about the key's owner.
    m_hotKey.SetHotKey(0, 0);
    const UINT command = SelectedCommand();
    if (!command || !m_pCommandList)
        return;
    CCmdItem item;
    m_pCommandList->GetItemByCommand(command, item);
    // The description shows for every command, customised or not.
    m_description.SetWindowText(item.GetDescription());
    bool custom = false;
    if (CCustomAcceleratorTable* table = CustomTable()) {
        for (auto entry = table->m_entries.rbegin(); entry != table->m_entries.rend(); ++entry)
            if (entry->cmd == command) {
                m_assignedKeys.AddString(GetAcceleratorKeyName(*entry));
                custom = true;
            }
    }
    if (!custom) {
        for (auto entry = m_defaultTable.rbegin(); entry != m_defaultTable.rend(); ++entry)
            if (entry->cmd == command) {
                // Only the default entry nearest the end of the table is shown. It is left
                // unselected, so Remove stays off after SetControlStates.
                m_assignedKeys.AddString(GetAcceleratorKeyName(*entry));
                break;
            }
        return;
    }
    const int count = m_assignedKeys.GetCount();
    m_assignedKeys.SetCurSel(selectedBefore >= 0 && selectedBefore < count ? selectedBefore
                                                                           : count - 1);
    m_remove.EnableWindow(TRUE);
}

// ---- The typed key

void PPage_CustomiseKeyboard::OnTimer(UINT_PTR id) {
    // Timers that are not the page's own go to the default handling.
    if (id != kTimerId) {
        Default();
        return;
    }
    WORD key = 0, modifiers = 0;
    m_hotKey.GetHotKey(key, modifiers);
    // Most ticks end here, which spares the lookups and keeps the controls from being redrawn
    // while nothing changes.
    if (g_lastKey.known && g_lastKey.key == key && g_lastKey.modifiers == modifiers)
        return;
    g_lastKey = LastKey{true, key, modifiers};
    // The order matters: this may switch Assign off, and CheckKey then has the last word for a
    // typed key.
    SetControlStates();
    CheckKey();
}

// Turns the field's content into an accelerator entry for the selected command. Ctrl+Shift+K gives
// the key code of K with FVIRTKEY, FNOINVERT, FSHIFT and FCONTROL. On FALSE the argument is left
// untouched.
BOOL PPage_CustomiseKeyboard::TypedKey(ACCEL& key) const {
    WORD virtualKey = 0, modifiers = 0;
    m_hotKey.GetHotKey(virtualKey, modifiers);
    // Modifiers alone do not make a key.
    if (!virtualKey)
        return FALSE;
    key = ACCEL{};
    key.fVirt = FVIRTKEY | FNOINVERT;
    if (modifiers & HOTKEYF_SHIFT)
        key.fVirt |= FSHIFT;
    if (modifiers & HOTKEYF_CONTROL)
        key.fVirt |= FCONTROL;
    if (modifiers & HOTKEYF_ALT)
        key.fVirt |= FALT;
    key.key = virtualKey;
    // Is 0 when no command is selected, which callers have to check before they store the entry.
    key.cmd = static_cast<WORD>(SelectedCommand());
    return TRUE;
}

// Looks for an owner of the typed key in three places and stops at the first hit: the location's
// custom keys, its default keys, then the splitter's global defaults. Assign is enabled only if
// none matches and the selected command is known.
void PPage_CustomiseKeyboard::CheckKey() {
    ACCEL typed{};
    if (!TypedKey(typed) || !m_pCommandList) {
        // Nothing typed: nothing to tell, nothing to assign.
        m_assignedTo.SetWindowText("");
        m_assign.EnableWindow(FALSE);
        return;
    }
    CString inUse;
    bool found = false;
    CCmdItem selected;
    const bool haveSelected =
        typed.cmd && m_pCommandList->GetItemByCommand(typed.cmd, selected) != FALSE;
    // A custom key of a command of the same category.
    if (CCustomAcceleratorTable* table = CustomTable(); table && haveSelected) {
        for (const ACCEL& entry : table->m_entries) {
            CCmdItem item;
            if (SameKey(entry, typed) && m_pCommandList->GetItemByCommand(entry.cmd, item) &&
                item.GetCatagory() == selected.GetCatagory()) {
                inUse = CommandText(entry.cmd);
                found = true;
                break;
            }
        }
    }
    // A default key of the location that its command still has.
    if (!found) {
        // Suppose command 7 has Ctrl+D by default. Once it has any custom entry its defaults no
        // longer count, so Ctrl+D is free here unless the custom search above found it.
        for (const ACCEL& entry : m_defaultTable)
            if (SameKey(entry, typed) && !HasCustomKeys(entry.cmd)) {
                inUse = CommandText(entry.cmd);
                found = true;
                break;
            }
    }
    // A default key of the splitter's global table, which is in force everywhere.
    if (!found) {
        const int splitter = m_pCommandList->FindAccelTableID(kSplitterModeGlobal);
        // Stays empty when no table has that name, so the loop below finds nothing.
        std::vector<ACCEL> global;
        if (splitter != -1)
            m_pCommandList->GetDefaultAccelTable(static_cast<UINT>(splitter), global);
        for (const ACCEL& entry : global)
            if (SameKey(entry, typed) && !HasCustomKeys(entry.cmd)) {
                inUse = kSplitterModeGlobal;
                inUse += " - ";
                inUse += CommandText(entry.cmd);
                found = true;
                break;
            }
    }
    m_assignedTo.SetWindowText(found ? inUse : LoadResourceString(IDS_KEYBOARD_UNASSIGNED));
    m_assign.EnableWindow(!found && haveSelected);
}

// ---- Buttons and lists

void PPage_CustomiseKeyboard::OnLocationChanged() {
    // The lists are refilled first because the control states depend on the new selection.
    FillLocation();
    SetControlStates();
}

void PPage_CustomiseKeyboard::OnCategoryChanged() {
    FillCategory();
    SetControlStates();
}

void PPage_CustomiseKeyboard::OnCommandChanged() {
    FillCommand();
    SetControlStates();
}

// Of the buttons, only Remove depends on which assigned key is selected.
void PPage_CustomiseKeyboard::OnAssignedKeyChanged() {
    m_remove.EnableWindow(SelectedKeyIsCustom());
}

// The buttons change at once; the text about the key's owner follows at the next tick.
void PPage_CustomiseKeyboard::OnClearKey() {
    m_hotKey.SetHotKey(0, 0);
    SetControlStates();
}

// Does not search for conflicts itself; it relies on the button being enabled only after CheckKey
// found the key free.
void PPage_CustomiseKeyboard::OnAssign() {
    ACCEL typed{};
    CCustomAcceleratorTable* table = CustomTable();
    if (!table || !TypedKey(typed) || !typed.cmd)
        return;
    // Custom entries replace the defaults, so without this copy the first assignment would take
    // the old keys away. A command with two default keys has three entries afterwards, and the
    // next assignment adds just one.
    if (!HasCustomKeys(typed.cmd)) {
        // The command keeps its default keys beside the new one.
        for (auto entry = m_defaultTable.rbegin(); entry != m_defaultTable.rend(); ++entry)
            if (entry->cmd == typed.cmd)
                table->m_entries.push_back(*entry);
    }
    table->m_entries.push_back(typed);
    // Marks the sheet as changed; the command list sees nothing until CommitData.
    SetModified(TRUE);
    FillCommand();
    SetControlStates();
}

// The list holds only text, so the entry is found by comparing key names. When the last custom
// entry of a command goes, its default key is shown again.
void PPage_CustomiseKeyboard::OnRemove() {
    CCustomAcceleratorTable* table = CustomTable();
    const UINT command = SelectedCommand();
    const int at = m_assignedKeys.GetCurSel();
    if (!table || !command || at < 0)
        return;
    CString selected;
    m_assignedKeys.GetText(at, selected);
    for (auto entry = table->m_entries.rbegin(); entry != table->m_entries.rend(); ++entry)
        if (entry->cmd == command && GetAcceleratorKeyName(*entry) == selected) {
            // A reverse iterator's base lies one element further on. For the entry at index 2,
            // entry.base() is index 3 and std::next(entry).base() is index 2, the one to erase.
            // The loop must end here, since erasing invalidates its iterators.
            table->m_entries.erase(std::next(entry).base());
            break;
        }
    SetModified(TRUE);
    FillCommand();
    SetControlStates();
}

// Affects every location, not only the one shown. The tables stay in place with no entries, so
// m_nCustomTable remains a valid index.
void PPage_CustomiseKeyboard::OnResetAll() {
    for (CCustomAcceleratorTable& table : m_customTables)
        table.m_entries.clear();
    SetModified(TRUE);
    FillCommand();
    SetControlStates();
}

// ---- Helpers

UINT PPage_CustomiseKeyboard::SelectedCommand() const {
    // The handle check allows calls before the list is attached; 0 stands for no command.
    const int at = m_commands.m_hWnd ? m_commands.GetCurSel() : -1;
    return at < 0 ? 0 : static_cast<UINT>(m_commands.GetItemData(at));
}

// The pointer goes stale when m_customTables grows, as it may in FillLocation, so it is fetched
// anew for each operation.
CCustomAcceleratorTable* PPage_CustomiseKeyboard::CustomTable() {
    if (m_nCustomTable < 0 || m_nCustomTable >= static_cast<int>(m_customTables.size()))
        return nullptr;
    return &m_customTables[static_cast<size_t>(m_nCustomTable)];
}

// Looks only at the table of the chosen location.
bool PPage_CustomiseKeyboard::HasCustomKeys(UINT command) {
    const CCustomAcceleratorTable* table = CustomTable();
    if (!table)
        return false;
    for (const ACCEL& entry : table->m_entries)
        if (entry.cmd == command)
            return true;
    return false;
}

// Gives text such as "Edit - Copy". The command list must not be null; CheckKey tests that before
// calling.
CString PPage_CustomiseKeyboard::CommandText(UINT command) const {
    CCmdItem item;
    m_pCommandList->GetItemByCommand(command, item);
    CString text = item.GetCatagory();
    text += " - ";
    text += item.m_strName;
    return text;
}

// Decides whether Remove is available. A key shown from the default table gives false, because no
// custom entry of the command carries its name.
bool PPage_CustomiseKeyboard::SelectedKeyIsCustom() {
    const UINT command = SelectedCommand();
    const int at = m_assignedKeys.m_hWnd ? m_assignedKeys.GetCurSel() : -1;
    if (!command || at < 0)
        return false;
    CString selected;
    m_assignedKeys.GetText(at, selected);
    const CCustomAcceleratorTable* table = CustomTable();
    if (!table)
        return false;
    for (const ACCEL& entry : table->m_entries)
        if (entry.cmd == command && GetAcceleratorKeyName(entry) == selected)
            return true;
    return false;
}
