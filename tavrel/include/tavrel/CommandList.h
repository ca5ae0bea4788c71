#pragma once

// The process's command list: the host's commands (id, toolbar images, category, name),
// its named accelerator tables with their default resources, the user's custom keys merged
// into the tables it builds (and kept in a property store), the host's default toolbars
// and the command toolbars that are alive. One instance per process (GetCommandList).
//
// Custom tables in a property store:
//   "Custom Key Table Count"          32-bit integer, N
//   "Custom Key Table %d ID"          32-bit integer, the table id of table i (0 .. N-1)
//   "Custom Key Table %d Data Size"   32-bit integer, entries x 6
//   "Custom Key Table %d Data"        binary, 6 bytes an entry: flags, a padding byte,
//                                     key (16-bit), command (16-bit), little-endian
// Two entries are the same key when flags and key are equal; padding is never compared.

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "tavrel/Export.h"

class CFrameWnd;
class CIntelliToolBar;
class CPropertyStore;

// One registered command.
class TAVREL_API CCmdItem {
public:
    CCmdItem() = default;
    CCmdItem(UINT commandId, UINT smallBitmapId, UINT largeBitmapId, UINT imageIndex,
             const char* category, const char* name);

    // The part of the category text before the first "!" (empty without one).
    CString GetCatagory() const;
    // The command id's string, cut at its first line feed; empty when there is none.
    CString GetDescription() const;

    UINT m_nCommandID = 0;
    UINT m_nSmallBitmapID = 0;
    UINT m_nLargeBitmapID = 0;
    UINT m_nImageIndex = 0;
    CString m_strCategory;
    CString m_strName;
};

// One named accelerator table of the host: its default resource is the table id, its
// fixed resource's entries are always appended unchanged.
struct sRegisteredAccelTable {
    CString name;
    UINT tableID = 0;
    UINT fixedTableID = 0;
    HACCEL built = nullptr; // none until first built
};

// The user's keys for one table: every command the user changed, with all its keys.
class TAVREL_API CCustomAcceleratorTable {
public:
    UINT m_nTableID = 0;
    std::vector<ACCEL> m_entries;
};

// One default toolbar of the host; command id 0 is a separator.
struct sDefaultToolbar {
    UINT toolbarID = 0;
    CString name;
    std::vector<UINT> commands;
};

class TAVREL_API CCommandList {
public:
    CCommandList();
    ~CCommandList();
    CCommandList(const CCommandList&) = delete;
    CCommandList& operator=(const CCommandList&) = delete;

    // The first registration of an id stands.
    void RegisterCommand(UINT commandId, UINT smallBitmapId, UINT largeBitmapId, UINT imageIndex,
                         const char* category, const char* name);
    BOOL GetItemByCommand(UINT commandId, CCmdItem& item) const;
    // The registered commands in registration order, for lists of them.
    int GetCommandCount() const;
    BOOL GetCommandByIndex(int index, CCmdItem& item) const;

    void RegisterAcceleratorTable(const char* name, UINT tableId, UINT fixedTableId);
    // The table's handle, built on first use and owned by the list; null for an unknown
    // id. The pointer stays valid while the list lives (later registrations never move
    // it); the handle it points at is null when building failed, and is replaced when
    // Configure rebuilds the table.
    HACCEL* GetAcceleratorTable(UINT tableId);
    // The id of the last table registered with exactly that name, or -1.
    int FindAccelTableID(const char* name) const;
    // The entries of the accelerator resource (empty when it is missing).
    void GetDefaultAccelTable(UINT resourceId, std::vector<ACCEL>& entries) const;
    // The registered tables in registration order: their count, and the name and id of
    // one (FALSE outside 0 .. count-1).
    int GetAccelTableCount() const;
    BOOL GetAccelTableByIndex(int index, CString& name, UINT& tableId) const;

    void GetCustomAccelTableArray(std::vector<CCustomAcceleratorTable>& tables) const;
    // Tables already built keep what they were built with.
    void SetCustomAccelTableArray(const std::vector<CCustomAcceleratorTable>& tables);
    // FALSE only for a null store. Loading appends; the last table of an id wins.
    BOOL LoadAcceleratorTables(CPropertyStore* store);
    BOOL SaveAcceleratorTables(CPropertyStore* store) const;
    // Reserved: TRUE for a store, FALSE for null.
    BOOL LoadToolBars(CPropertyStore* store);
    BOOL SaveToolBars(CPropertyStore* store);

    // The "Customise" sheet over the frame: the toolbar and keyboard pages, and the macro
    // toolbar page when a macro store is given (its command names are the child stores of
    // the two command stores; the flags are the host's). FALSE at once for a table id not
    // registered. Confirmed: the custom keys are saved into the key store (when given) and
    // every table built so far is built again, so fetched handles must be fetched anew.
    // Toolbar changes take effect at once and stay when the sheet is cancelled.
    BOOL Configure(CFrameWnd* frame, UINT tableId, CPropertyStore* keyStore,
                   CPropertyStore* macroStore, CPropertyStore* commandStore1,
                   CPropertyStore* commandStore2, int* macroChanged, int* showMacroToolbar);

    void RegisterDefaultToolbar(UINT toolbarId, const char* name,
                                const std::vector<UINT>& commands);
    int GetDefaultToolbarCount() const;
    BOOL GetDefaultToolbarByIndex(int index, UINT& toolbarId, CString& name,
                                  std::vector<UINT>& commands) const;

    // Live toolbars (not owned). Adding refuses the same toolbar, or one whose window has
    // the control id of one listed. A toolbar takes itself off when its window is
    // destroyed.
    void AddToolbar(CIntelliToolBar* toolbar);
    void RemoveToolbar(CIntelliToolBar* toolbar);
    int GetToolbarCount() const;
    CIntelliToolBar* GetToolbarByIndex(int index) const;
    // Destroys every listed toolbar's window, last first, and empties the list.
    void DestroyAllToolbars();
    // The first button with the command, toolbars in list order: its toolbar, position
    // and rectangle in screen coordinates.
    BOOL FindToolbarButton(UINT commandId, CIntelliToolBar*& toolbar, int& index,
                           CRect& rect) const;

private:
    const CCmdItem* Find(UINT commandId) const;
    // Builds the table from its default and fixed resources and the custom keys.
    void Build(sRegisteredAccelTable& table);

    std::vector<CCmdItem> m_items;
    // Each registration is kept where it never moves: handed-out handle pointers point
    // into it.
    std::vector<std::unique_ptr<sRegisteredAccelTable>> m_tables;
    std::vector<CCustomAcceleratorTable> m_customTables;
    std::vector<CIntelliToolBar*> m_toolbars;
    std::vector<sDefaultToolbar> m_defaultToolbars;
};

TAVREL_API CCommandList* GetCommandList();
