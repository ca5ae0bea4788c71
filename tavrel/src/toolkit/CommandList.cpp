// The command list: commands, accelerator tables merged with the user's keys, default
// toolbars and the live command toolbars.

#include "tavrel/CommandList.h"

#include <algorithm>
#include <cctype>

#include "platform/Collections.h"
#include "tavrel/CustomiseKeyboard.h"
#include "tavrel/CustomiseToolbars.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/MacroToolbarPage.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/SystemFunctions.h"
#include "tavrel/WJPropertySheet.h"
#include "tavrel/detail/ByteOrder.h"

#include "TavrelStrings.h"

namespace {

// Bytes per stored entry: flags, one zero byte, then key and command as little-endian words. Load
// and save both place the bytes one by one, so the format doesn't depend on how ACCEL is laid out
// in memory.
constexpr size_t kStoredEntry = 6;

// Compares the key and its modifier flags but not the command, so entries for different commands
// can match.
bool SameKey(const ACCEL& a, const ACCEL& b) {
    return a.fVirt == b.fVirt && a.key == b.key;
}

CString Key(const char* format, int index) {
    CString key;
    key.Format(format, index);
    return key;
}

// The index of a value named "Custom Key Table <i> ID" (any case, i written as the writer
// writes it), or -1 for another name.
int TableIdIndex(const char* name) {
    // Both patterns are in lower case because only the characters of the name are lowered before
    // the comparison.
    static const char kPrefix[] = "custom key table ";
    static const char kSuffix[] = " id";
    size_t at = 0;
    for (; kPrefix[at]; ++at)
        if (!name[at] || std::tolower(static_cast<unsigned char>(name[at])) != kPrefix[at])
            return -1;
    long long index = 0;
    const size_t digits = at;
    for (; std::isdigit(static_cast<unsigned char>(name[at])); ++at) {
        index = index * 10 + (name[at] - '0');
        // Tested after each digit, so the sum stays far inside a long long however many digits
        // follow: 2147483647 passes, 2147483648 is refused.
        if (index > 0x7FFFFFFF)
            return -1;
    }
    // Refuses a missing number and a leading zero: "0" passes, "07" does not. The writer uses %d,
    // which never pads, and Key could not rebuild the padded name from the number.
    if (at == digits || (name[digits] == '0' && at > digits + 1))
        return -1;
    for (size_t k = 0; kSuffix[k]; ++k, ++at)
        if (!name[at] || std::tolower(static_cast<unsigned char>(name[at])) != kSuffix[k])
            return -1;
    // The name must end right after the suffix, so "Custom Key Table 3 ID2" is not taken for table
    // 3.
    return name[at] ? -1 : static_cast<int>(index);
}

} // namespace

// ---- CCmdItem

CCmdItem::CCmdItem(UINT commandId, UINT smallBitmapId, UINT largeBitmapId, UINT imageIndex,
                   const char* category, const char* name)
    : m_nCommandID(commandId), m_nSmallBitmapID(smallBitmapId), m_nLargeBitmapID(largeBitmapId),
      m_nImageIndex(imageIndex), m_strCategory(category), m_strName(name) {}

// "Edit!Paste" gives "Edit"; a category without an exclamation mark gives an empty string, not the
// whole text.
CString CCmdItem::GetCatagory() const {
    const int bang = m_strCategory.Find('!');
    return bang >= 0 ? m_strCategory.Left(bang) : CString();
}

// The command id doubles as the id of its string resource, and only the part before the first
// newline is returned. A command with no such string gives an empty result.
CString CCmdItem::GetDescription() const {
    CString text;
    if (!text.LoadString(m_nCommandID))
        return CString();
    const int newline = text.Find('\n');
    return newline >= 0 ? text.Left(newline) : text;
}

// ---- CCommandList

CCommandList::CCommandList() = default;

// The list owns the accelerator handles it built, so pointers handed out by GetAcceleratorTable
// end with it.
CCommandList::~CCommandList() {
    for (const auto& table : m_tables)
        if (table->built)
            DestroyAcceleratorTable(table->built);
}

CCommandList* GetCommandList() {
    // Made when the library loads, gone when it unloads.
    static CCommandList list;
    return &list;
}

namespace {
// The instance exists from the library's load on, not from the first call.
[[maybe_unused]] CCommandList* const g_loaded = GetCommandList();
} // namespace

// The result points into m_items and not to a copy, so use it before the next registration changes
// the container. RegisterCommand keeps ids unique, so the direction of the search doesn't affect
// which item is found.
const CCmdItem* CCommandList::Find(UINT commandId) const {
    for (auto item = m_items.rbegin(); item != m_items.rend(); ++item)
        if (item->m_nCommandID == commandId)
            return &*item;
    return nullptr;
}

void CCommandList::RegisterCommand(UINT commandId, UINT smallBitmapId, UINT largeBitmapId,
                                   UINT imageIndex, const char* category, const char* name) {
    // The first registration of an id stays; a later one is dropped without notice, even if its
    // name or bitmaps differ.
    if (Find(commandId))
        return;
    m_items.emplace_back(commandId, smallBitmapId, largeBitmapId, imageIndex, category, name);
}

BOOL CCommandList::GetItemByCommand(UINT commandId, CCmdItem& item) const {
    const CCmdItem* found = Find(commandId);
    // On failure the caller's item keeps whatever it held before.
    if (!found)
        return FALSE;
    item = *found;
    return TRUE;
}

int CCommandList::GetCommandCount() const {
    return static_cast<int>(m_items.size());
}

BOOL CCommandList::GetCommandByIndex(int index, CCmdItem& item) const {
    // Indexes follow the order of registration, from 0 to the count less one.
    if (index < 0 || index >= GetCommandCount())
        return FALSE;
    item = m_items[static_cast<size_t>(index)];
    return TRUE;
}

void CCommandList::RegisterAcceleratorTable(const char* name, UINT tableId, UINT fixedTableId) {
    // Only the id has to be unique. Two tables may share a name, and FindAccelTableID then gives
    // the one registered last.
    for (const auto& table : m_tables)
        if (table->tableID == tableId)
            return;
    // Each table is a separate heap object, so the address of its handle, which
    // GetAcceleratorTable returns, stays put when m_tables grows. The handle itself is made on the
    // first fetch.
    auto table = std::make_unique<sRegisteredAccelTable>();
    table->name = name;
    table->tableID = tableId;
    table->fixedTableID = fixedTableId;
    m_tables.push_back(std::move(table));
}

int CCommandList::FindAccelTableID(const char* name) const {
    const CString wanted(name);
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table)
        if ((*table)->name == wanted)
            return static_cast<int>((*table)->tableID);
    return -1;
}

int CCommandList::GetAccelTableCount() const {
    return static_cast<int>(m_tables.size());
}

BOOL CCommandList::GetAccelTableByIndex(int index, CString& name, UINT& tableId) const {
    if (index < 0 || index >= GetAccelTableCount())
        return FALSE;
    const sRegisteredAccelTable& table = *m_tables[static_cast<size_t>(index)];
    name = table.name;
    tableId = table.tableID;
    return TRUE;
}

void CCommandList::GetDefaultAccelTable(UINT resourceId, std::vector<ACCEL>& entries) const {
    // Cleared first, so a resource that can't be loaded gives an empty list and not the caller's
    // old entries.
    entries.clear();
    HACCEL loaded = AfxLoadAccelerators(resourceId);
    if (!loaded)
        return;
    // With a null buffer the call only returns the number of entries, which sizes the vector for
    // the real copy.
    const int count = CopyAcceleratorTableA(loaded, nullptr, 0);
    if (count > 0) {
        entries.resize(static_cast<size_t>(count));
        CopyAcceleratorTableA(loaded, entries.data(), count);
    }
    DestroyAcceleratorTable(loaded);
}

// Merges the default resource, the user's keys and the fixed table into a new handle. It
// overwrites table.built without freeing it, so a caller must destroy an existing handle first.
void CCommandList::Build(sRegisteredAccelTable& table) {
    std::vector<ACCEL> working;
    GetDefaultAccelTable(table.tableID, working);
    // A copy of the defaults that shows which slots still hold their original key while the
    // working list changes.
    std::vector<ACCEL> reference = working;

    const CCustomAcceleratorTable* custom = nullptr;
    // Walked from the end, so with several custom tables for one id the one added last counts.
    for (auto t = m_customTables.rbegin(); t != m_customTables.rend() && !custom; ++t)
        if (t->m_nTableID == table.tableID)
            custom = &*t;
    if (custom) {
        for (auto entry = custom->m_entries.rbegin(); entry != custom->m_entries.rend(); ++entry) {
            // A custom key counts only for a command the default resource gives a key.
            int found = -1;
            for (int i = static_cast<int>(working.size()) - 1; i >= 0 && found < 0; --i)
                if (working[static_cast<size_t>(i)].cmd == entry->cmd)
                    found = i;
            if (found < 0)
                continue;
            const size_t at = static_cast<size_t>(found);
            // The first custom key placed for a command takes over its default slot; further ones
            // are appended. With Ctrl+S as the default and custom keys F2 and F12, the walk from
            // the end puts F12 in the slot and marks it used, then F2 no longer matches the
            // reference and becomes a second entry.
            if (at < reference.size() && working[at].cmd == reference[at].cmd &&
                SameKey(working[at], reference[at])) {
                working[at].fVirt = entry->fVirt;
                working[at].key = entry->key;
                reference[at].cmd = 0; // the slot is used
            } else {
                working.push_back(*entry);
            }
        }
    }
    // Added after the merge, so the user's keys can't replace these entries.
    std::vector<ACCEL> fixed;
    GetDefaultAccelTable(table.fixedTableID, fixed);
    working.insert(working.end(), fixed.begin(), fixed.end());

    // An accelerator table can't be made from zero entries. The handle then stays null, and
    // GetAcceleratorTable builds again on the next fetch.
    table.built = working.empty()
                      ? nullptr
                      : CreateAcceleratorTableA(working.data(), static_cast<int>(working.size()));
}

// Returns the address of the handle, not the handle, so a holder that reads through it sees the
// new table after Configure has destroyed the old one. An unregistered id gives a null pointer; a
// table with no entries gives a valid pointer to a null handle.
HACCEL* CCommandList::GetAcceleratorTable(UINT tableId) {
    for (const auto& table : m_tables) {
        if (table->tableID != tableId)
            continue;
        if (!table->built)
            Build(*table);
        return &table->built;
    }
    return nullptr;
}

void CCommandList::GetCustomAccelTableArray(std::vector<CCustomAcceleratorTable>& tables) const {
    tables = m_customTables;
}

// Changes the custom keys only. A table already built keeps its old keys until Configure rebuilds
// it.
void CCommandList::SetCustomAccelTableArray(const std::vector<CCustomAcceleratorTable>& tables) {
    m_customTables = tables;
}

// Adds the stored tables behind those already held, so for the same id the loaded one wins in
// Build. Handles already built are not touched, so load before the first fetch if the keys are to
// take effect there. The result is TRUE even when no table was found.
BOOL CCommandList::LoadAcceleratorTables(CPropertyStore* store) {
    if (!store)
        return FALSE;
    int count = 0;
    store->GetValue("Custom Key Table Count", count);
    // Only tables with their id can be placed (the others are skipped), so the indexes
    // come from the id values present, in order, never from counting up to a stored count.
    std::vector<int> indexes;
    for (int v = 0; v < store->GetPropertyStoreValueCount(); ++v) {
        const int index = TableIdIndex(store->GetPropertyStoreValueName(v));
        // With a count of 3 and ids stored for 0, 1 and 5, tables 0 and 1 are read and 5 is
        // ignored.
        if (index >= 0 && index < count)
            indexes.push_back(index);
    }
    // Sorted as numbers, so table 2 comes before table 10 in whatever order the store lists them.
    // Names that differ only in case give the same index, and removing repeats keeps such a table
    // from loading twice.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes) {
        unsigned int tableId = 0;
        if (!store->GetValue(Key("Custom Key Table %d ID", i), tableId))
            continue;
        unsigned int size = 0;
        store->GetValue(Key("Custom Key Table %d Data Size", i), size);
        CCustomAcceleratorTable table;
        table.m_nTableID = tableId;
        // Entries are made only for stored data of the stated size, so a size read from
        // the store never decides an allocation on its own.
        CByteArray data;
        if (store->GetValue(Key("Custom Key Table %d Data", i), data) &&
            static_cast<unsigned long long>(data.GetSize()) == size) {
            // The division drops an incomplete last entry: 15 bytes give two entries.
            const size_t entries = size / kStoredEntry;
            const BYTE* bytes = data.GetData();
            table.m_entries.resize(entries);
            for (size_t e = 0; e < entries; ++e) {
                const BYTE* at = bytes + e * kStoredEntry;
                ACCEL& entry = table.m_entries[e];
                entry.fVirt = at[0];
                entry.key = ByteOrder::GetLittleEndian<WORD>(at + 2);
                entry.cmd = ByteOrder::GetLittleEndian<WORD>(at + 4);
            }
        }
        // Reached also when the data is absent or its size doesn't match; the table is then kept
        // with its id and no entries.
        m_customTables.push_back(std::move(table));
    }
    return TRUE;
}

BOOL CCommandList::SaveAcceleratorTables(CPropertyStore* store) const {
    if (!store)
        return FALSE;
    // Tables are numbered from 0 up to this count, so the loader's index check accepts them all
    // and ignores values with higher numbers left by a longer save.
    store->SetValue("Custom Key Table Count", static_cast<int>(m_customTables.size()));
    for (size_t t = 0; t < m_customTables.size(); ++t) {
        const CCustomAcceleratorTable& table = m_customTables[t];
        const int i = static_cast<int>(t);
        // The spare byte gives a table without entries a real buffer address to pass on; length
        // leaves it out, so three entries store 18 bytes.
        std::vector<BYTE> bytes(table.m_entries.size() * kStoredEntry + 1, 0);
        for (size_t e = 0; e < table.m_entries.size(); ++e) {
            BYTE* at = bytes.data() + e * kStoredEntry;
            at[0] = table.m_entries[e].fVirt;
            at[1] = 0;
            ByteOrder::PutLittleEndian<WORD>(at + 2, table.m_entries[e].key);
            ByteOrder::PutLittleEndian<WORD>(at + 4, table.m_entries[e].cmd);
        }
        const DWORD length = static_cast<DWORD>(table.m_entries.size() * kStoredEntry);
        store->SetValue(Key("Custom Key Table %d ID", i), table.m_nTableID);
        store->SetValue(Key("Custom Key Table %d Data Size", i), static_cast<int>(length));
        store->SetBinaryValue(Key("Custom Key Table %d Data", i), bytes.data(), length);
    }
    return TRUE;
}

BOOL CCommandList::LoadToolBars(CPropertyStore* store) {
    return store ? TRUE : FALSE;
}

BOOL CCommandList::SaveToolBars(CPropertyStore* store) {
    return store ? TRUE : FALSE;
}

BOOL CCommandList::Configure(CFrameWnd* frame, UINT tableId, CPropertyStore* keyStore,
                             CPropertyStore* macroStore, CPropertyStore* commandStore1,
                             CPropertyStore* commandStore2, int* macroChanged,
                             int* showMacroToolbar) {
    const sRegisteredAccelTable* registered = nullptr;
    for (const auto& table : m_tables)
        if (table->tableID == tableId)
            registered = table.get();
    // Checked before any dialog opens, because the keyboard page needs the name of the registered
    // table.
    if (!registered)
        return FALSE;

    CWJPropertySheet sheet(IDS_CUSTOMISE, frame, 0);
    // Nothing in this method deletes the pages it allocates below.
    sheet.SetAutoDeleteMode(TRUE);
    sheet.AddPage(new PPage_CustomiseToolbars(this, frame));
    sheet.AddPage(new PPage_CustomiseKeyboard(this, registered->name));
    if (macroStore)
        sheet.AddPage(new PPage_MacroToolbar(frame, macroStore, commandStore1, commandStore2,
                                             macroChanged, showMacroToolbar));
    // Any other result leaves the store and the built handles as they were.
    if (sheet.DoModal() != IDOK)
        return FALSE;

    // Without a key store the new keys last only as long as the list, but the tables are still
    // rebuilt with them.
    if (keyStore)
        SaveAcceleratorTables(keyStore);
    // Only tables a host has fetched are rebuilt; the others build on their first fetch.
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table) {
        if (!(*table)->built)
            continue;
        // Has to come before Build, which would overwrite the handle and leak it.
        DestroyAcceleratorTable((*table)->built);
        (*table)->built = nullptr;
        Build(**table);
    }
    return TRUE;
}

void CCommandList::RegisterDefaultToolbar(UINT toolbarId, const char* name,
                                          const std::vector<UINT>& commands) {
    // As with commands, the first toolbar registered under an id stays.
    for (const sDefaultToolbar& toolbar : m_defaultToolbars)
        if (toolbar.toolbarID == toolbarId)
            return;
    m_defaultToolbars.push_back(sDefaultToolbar{toolbarId, CString(name), commands});
}

int CCommandList::GetDefaultToolbarCount() const {
    return static_cast<int>(m_defaultToolbars.size());
}

BOOL CCommandList::GetDefaultToolbarByIndex(int index, UINT& toolbarId, CString& name,
                                            std::vector<UINT>& commands) const {
    if (index < 0 || index >= GetDefaultToolbarCount())
        return FALSE;
    const sDefaultToolbar& toolbar = m_defaultToolbars[static_cast<size_t>(index)];
    toolbarId = toolbar.toolbarID;
    name = toolbar.name;
    commands = toolbar.commands;
    return TRUE;
}

void CCommandList::AddToolbar(CIntelliToolBar* toolbar) {
    if (!toolbar)
        return;
    // A toolbar without a window has no control id to compare, so it is checked by address only.
    // One with a window is refused if a listed toolbar has the same control id.
    const int id = toolbar->m_hWnd ? toolbar->GetDlgCtrlID() : -1;
    for (CIntelliToolBar* listed : m_toolbars)
        if (listed == toolbar || (id != -1 && listed->m_hWnd && listed->GetDlgCtrlID() == id))
            return;
    m_toolbars.push_back(toolbar);
}

// Takes the pointer off the list without deleting the toolbar; one that isn't listed changes
// nothing.
void CCommandList::RemoveToolbar(CIntelliToolBar* toolbar) {
    m_toolbars.erase(std::remove(m_toolbars.begin(), m_toolbars.end(), toolbar), m_toolbars.end());
}

int CCommandList::GetToolbarCount() const {
    return static_cast<int>(m_toolbars.size());
}

CIntelliToolBar* CCommandList::GetToolbarByIndex(int index) const {
    if (index < 0 || index >= GetToolbarCount())
        return nullptr;
    return m_toolbars[static_cast<size_t>(index)];
}

void CCommandList::DestroyAllToolbars() {
    // A copy: each toolbar takes itself off the list as its window goes.
    const std::vector<CIntelliToolBar*> toolbars = m_toolbars;
    // Destroying one toolbar may take others off the list too, so each is looked up again before
    // its pointer is used.
    for (auto toolbar = toolbars.rbegin(); toolbar != toolbars.rend(); ++toolbar)
        if (std::find(m_toolbars.begin(), m_toolbars.end(), *toolbar) != m_toolbars.end())
            (*toolbar)->DestroyWindow();
    // Drops entries that did not take themselves off.
    m_toolbars.clear();
}

// Gives the first match in list order, with its rectangle in screen coordinates. The three outputs
// are set only when the result is TRUE.
BOOL CCommandList::FindToolbarButton(UINT commandId, CIntelliToolBar*& toolbar, int& index,
                                     CRect& rect) const {
    for (CIntelliToolBar* listed : m_toolbars) {
        for (int i = 0; i < listed->GetButtonCount(); ++i) {
            TBBUTTON button{};
            listed->GetButton(i, &button);
            // Separators are passed over whatever command number they carry.
            if ((button.fsStyle & TBSTYLE_SEP) || static_cast<UINT>(button.idCommand) != commandId)
                continue;
            toolbar = listed;
            index = i;
            RECT item;
            listed->GetItemRect(i, &item);
            // GetItemRect answers in the toolbar's client coordinates; mapping both corners to a
            // null window turns them into screen ones.
            POINT corners[2] = {{item.left, item.top}, {item.right, item.bottom}};
            ::MapWindowPoints(listed->m_hWnd, nullptr, corners, 2);
            rect = CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
            return TRUE;
        }
    }
    return FALSE;
}
