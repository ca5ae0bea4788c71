// The command list: registrations, accelerator tables merged with custom keys, the
// property-store layout of the custom tables, and the live command toolbars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "tavrel/CommandList.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/support/Accelerators.h"

// Linked-in resource data that the suite registers as a module. The host module defined below
// carries strings only.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

using accelerators::Entries;
using accelerators::Entry;
using accelerators::Key;

namespace {

// Custom keys are merged into the table with this id. The kFixed table is added after the merge
// and keeps its entries as they are.
constexpr UINT kTable = 900;
constexpr UINT kFixed = 901;
constexpr WORD kOne = 32771;   // default Ctrl+A
constexpr WORD kTwo = 32772;   // default Ctrl+B and Shift+C
constexpr WORD kThree = 32773; // default F5
constexpr WORD kF1 = 0x70;

// The part before the line break is what GetDescription returns; the part after it is left out of
// the description.
const WCHAR kOneText[] = u"Select everything\nSelect all";
const WCHAR kTwoText[] = u"Copy the selection";
// kThree has no string here, which is why its description is expected to be empty even though the
// command is registered.
const RESOURCE_STRING kStrings[] = {{kOne, kOneText}, {kTwo, kTwoText}};
const RESOURCE_MODULE_DATA kHostStrings{"commandlist-test-strings", kStrings, 2};

// FVIRTKEY is 1 and FCONTROL is 8, so this is 0x09, the first byte expected in the stored form
// further down.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kShift = FVIRTKEY | FSHIFT;

// The resource modules are set up once for the suite, while each test builds its own CCommandList,
// so no registrations or custom keys carry over from one test to the next.
class CommandList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
        AfxSetResourceHandle(RegisterResourceModule(&kHostStrings));
    }
    static void TearDownTestSuite() {
        // Registering the same data again is how the handle is obtained here, so teardown relies
        // on getting the same handle that setup received. The modules go in the reverse order of
        // their setup.
        AfxRemoveResourceModule(RegisterResourceModule(&kHostStrings));
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }

    // The list with the test location registered and the given custom keys for it.
    std::vector<Entry> BuildWith(const std::vector<ACCEL>& custom) {
        CCommandList list;
        list.RegisterAcceleratorTable("Main", kTable, kFixed);
        CCustomAcceleratorTable table;
        table.m_nTableID = kTable;
        table.m_entries = custom;
        // The custom keys have to be in place before the first GetAcceleratorTable call for the
        // id, because setting them later does not change a table that is already built.
        list.SetCustomAccelTableArray({table});
        HACCEL* built = list.GetAcceleratorTable(kTable);
        // The entries are copied out while the list still exists. A null pointer or a null handle
        // gives an empty vector, which cannot equal any of the expected tables.
        return built && *built ? Entries(*built) : std::vector<Entry>{};
    }
};

TEST_F(CommandList, RegistrationsKeepTheFirstAndItemsAnswerCategoryAndDescription) {
    CCommandList list;
    list.RegisterCommand(kOne, 700, 701, 2, "Edit!Selection", "Select All");
    // A second registration of the same command is ignored: bitmap 700, image 2 and the name
    // Select All from the first call are what the checks below find.
    list.RegisterCommand(kOne, 1, 2, 3, "Other", "Other");
    list.RegisterCommand(kTwo, 700, 701, 1, "NoBang", "Copy");
    list.RegisterCommand(kThree, 700, 701, 0, "", "Refresh");
    CCmdItem item;
    ASSERT_TRUE(list.GetItemByCommand(kOne, item));
    EXPECT_EQ(item.m_nSmallBitmapID, 700u);
    EXPECT_EQ(item.m_nImageIndex, 2u);
    EXPECT_EQ(item.m_strName, "Select All");
    // The category is the part before the exclamation mark, so Edit!Selection gives Edit. NoBang
    // has no mark and gives an empty category, not the whole text.
    EXPECT_EQ(item.GetCatagory(), "Edit");
    EXPECT_EQ(item.GetDescription(), "Select everything");
    ASSERT_TRUE(list.GetItemByCommand(kTwo, item));
    EXPECT_EQ(item.GetCatagory(), "");
    EXPECT_EQ(item.GetDescription(), "Copy the selection");
    ASSERT_TRUE(list.GetItemByCommand(kThree, item));
    EXPECT_EQ(item.GetDescription(), "");
    EXPECT_FALSE(list.GetItemByCommand(4, item));

    list.RegisterAcceleratorTable("Main", kTable, kFixed);
    list.RegisterAcceleratorTable("Again", kTable, 0);
    // Names are compared with case, so Main and main are two locations. Ids are unique too: Again
    // reuses 900 and is dropped, which is why looking it up gives -1.
    list.RegisterAcceleratorTable("main", 905, 0);
    EXPECT_EQ(list.FindAccelTableID("Main"), static_cast<int>(kTable));
    EXPECT_EQ(list.FindAccelTableID("main"), 905);
    EXPECT_EQ(list.FindAccelTableID("Again"), -1);
    EXPECT_EQ(list.GetAcceleratorTable(906), nullptr);

    list.RegisterDefaultToolbar(59392, "Standard", {kOne, 0, kTwo});
    // The first registration of a toolbar id wins here as well. The second call changes neither
    // the name nor the command list, and the count stays at 1.
    list.RegisterDefaultToolbar(59392, "Twice", {});
    ASSERT_EQ(list.GetDefaultToolbarCount(), 1);
    UINT id = 0;
    CString name;
    std::vector<UINT> commands;
    ASSERT_TRUE(list.GetDefaultToolbarByIndex(0, id, name, commands));
    EXPECT_EQ(name, "Standard");
    EXPECT_EQ(commands, (std::vector<UINT>{kOne, 0, kTwo}));
    // With one default toolbar the valid index is 0. One past the end and a negative index are
    // both refused.
    EXPECT_FALSE(list.GetDefaultToolbarByIndex(1, id, name, commands));
    EXPECT_FALSE(list.GetDefaultToolbarByIndex(-1, id, name, commands));
}

TEST_F(CommandList, CustomKeysMergeIntoTheDefaultTableAndTheFixedOneIsAppended) {
    // The first four are the entries of kTable in resource order. The last, f1, comes from kFixed
    // and so stays at the end however the custom keys change the part before it.
    const Entry d1{kCtrl, 'A', kOne}, b{kCtrl, 'B', kTwo}, c{kShift, 'C', kTwo},
        f5{FVIRTKEY, 0x74, kThree}, f1{FVIRTKEY, kF1, 32780};
    // No custom keys: the defaults, then the fixed table.
    EXPECT_EQ(BuildWith({}), (std::vector<Entry>{d1, b, c, f5, f1}));
    // K1, K2 for a command whose only default is D: K2 in D's place, K1 at the end.
    const ACCEL k1 = Key(kCtrl, 'X', kOne), k2 = Key(kCtrl, 'Y', kOne);
    // The merge turns four entries into five, and the one from kFixed makes six. Ctrl+X therefore
    // lands after F5 but before F1, since it is added before kFixed is appended.
    EXPECT_EQ(BuildWith({k1, k2}),
              (std::vector<Entry>{{kCtrl, 'Y', kOne}, b, c, f5, {kCtrl, 'X', kOne}, f1}));
    // Two defaults: only the last is replaced, the first stays beside the custom key.
    EXPECT_EQ(BuildWith({Key(kCtrl, 'K', kTwo)}),
              (std::vector<Entry>{d1, b, {kCtrl, 'K', kTwo}, f5, f1}));
    // A command without a default key gets none.
    EXPECT_EQ(BuildWith({Key(kCtrl, 'Q', 32790)}), (std::vector<Entry>{d1, b, c, f5, f1}));
}

TEST_F(CommandList, TheLastCustomTableOfAnIdWinsAndSettingDoesNotRebuild) {
    CCommandList list;
    // The 0 means that no second table is appended. F5 for kThree is then the last entry, so
    // back() looks at exactly the slot that the custom key replaces.
    list.RegisterAcceleratorTable("Main", kTable, 0);
    CCustomAcceleratorTable first, second;
    first.m_nTableID = second.m_nTableID = kTable;
    first.m_entries = {Key(kCtrl, 'X', kThree)};
    second.m_entries = {Key(kCtrl, 'Y', kThree)};
    list.SetCustomAccelTableArray({first, second});
    HACCEL* built = list.GetAcceleratorTable(kTable);
    ASSERT_TRUE(built && *built);
    // Both tables carry id 900, and the later one in the array decides: Ctrl+Y is in the slot and
    // Ctrl+X is not.
    EXPECT_EQ(Entries(*built).back(), (Entry{kCtrl, 'Y', kThree}));
    // The stored array is replaced, but the handle built before stays as it was. That is why the
    // lookup still shows Ctrl+Y while the array read back below holds the single table with X.
    list.SetCustomAccelTableArray({first});
    EXPECT_EQ(Entries(*list.GetAcceleratorTable(kTable)).back(), (Entry{kCtrl, 'Y', kThree}));
    std::vector<CCustomAcceleratorTable> out;
    list.GetCustomAccelTableArray(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_entries[0].key, 'X');
}

TEST_F(CommandList, AHandlePointerStaysValidThroughLaterRegistrations) {
    CCommandList list;
    list.RegisterAcceleratorTable("Main", kTable, kFixed);
    HACCEL* pointer = list.GetAcceleratorTable(kTable);
    ASSERT_TRUE(pointer && *pointer);
    const HACCEL handle = *pointer;
    // A hundred more tables would make a contiguous array grow and move its elements. Callers may
    // keep the HACCEL pointer, so its address has to survive this, along with the handle behind
    // it.
    for (UINT id = 1000; id < 1100; ++id)
        list.RegisterAcceleratorTable("More", id, 0);
    EXPECT_EQ(*pointer, handle);
    EXPECT_EQ(list.GetAcceleratorTable(kTable), pointer);
    // Five entries are the four defaults plus the one from kFixed, so the handle still refers to
    // the whole table.
    EXPECT_EQ(Entries(*pointer).size(), 5u);
}

TEST_F(CommandList, CustomTablesTravelThroughThePropertyStore) {
    CCommandList list;
    CCustomAcceleratorTable table;
    table.m_nTableID = 5;
    table.m_entries = {Key(kCtrl, 0x41, 32771)};
    list.SetCustomAccelTableArray({table});
    CPropertyStore store;
    ASSERT_TRUE(list.SaveAcceleratorTables(&store));
    int count = 0, size = 0;
    unsigned int id = 0;
    CByteArray data;
    EXPECT_TRUE(store.GetValue("Custom Key Table Count", count));
    // The lower-case spelling shows that the store finds names without regard to case.
    EXPECT_TRUE(store.GetValue("custom key table 0 id", id));
    EXPECT_TRUE(store.GetValue("Custom Key Table 0 Data Size", size));
    ASSERT_TRUE(store.GetValue("Custom Key Table 0 Data", data));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(id, 5u);
    // One ACCEL takes 6 bytes: the flags, a padding byte, and two 16-bit words for key and
    // command.
    EXPECT_EQ(size, 6);
    // The words are little-endian. Command 32771 is 0x8003 and is stored as 03 80, and key 0x41 as
    // 41 00. The padding byte is written as 0.
    EXPECT_EQ(std::vector<BYTE>(data.GetData(), data.GetData() + data.GetSize()),
              (std::vector<BYTE>{0x09, 0x00, 0x41, 0x00, 0x03, 0x80}));

    // Read back equal, whatever the padding byte holds.
    const BYTE padded[] = {0x09, 0xFF, 0x41, 0x00, 0x03, 0x80};
    store.SetBinaryValue("Custom Key Table 0 Data", padded, 6);
    CCommandList loaded;
    ASSERT_TRUE(loaded.LoadAcceleratorTables(&store));
    std::vector<CCustomAcceleratorTable> tables;
    loaded.GetCustomAccelTableArray(tables);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].m_nTableID, 5u);
    ASSERT_EQ(tables[0].m_entries.size(), 1u);
    EXPECT_EQ(tables[0].m_entries[0].fVirt, 0x09);
    EXPECT_EQ(tables[0].m_entries[0].key, 0x41);
    EXPECT_EQ(tables[0].m_entries[0].cmd, 32771);
    // Loading appends.
    ASSERT_TRUE(loaded.LoadAcceleratorTables(&store));
    loaded.GetCustomAccelTableArray(tables);
    EXPECT_EQ(tables.size(), 2u);

    EXPECT_FALSE(loaded.LoadAcceleratorTables(nullptr));
    EXPECT_FALSE(loaded.SaveAcceleratorTables(nullptr));
    // A store without toolbar values still counts as a successful load; a null store is what makes
    // these calls fail.
    EXPECT_TRUE(loaded.LoadToolBars(&store));
    EXPECT_FALSE(loaded.LoadToolBars(nullptr));
    EXPECT_TRUE(loaded.SaveToolBars(&store));
    EXPECT_FALSE(loaded.SaveToolBars(nullptr));
}

TEST_F(CommandList, IllSizedOrMissingStoreValuesGiveEmptyTables) {
    struct Case {
        const char* what;
        std::vector<BYTE> data;
        unsigned int size;
        size_t entries;
    };
    // The entry count is the size divided by 6, rounded down, provided the stored data has the
    // stated length. 12 bytes give 2 entries and 7 give 1 with the last byte ignored, while 6
    // bytes announced as 12 give none.
    const std::vector<Case> cases = {
        {"the size of the data", {1, 0, 'A', 0, 1, 0, 2, 0, 'B', 0, 2, 0}, 12, 2},
        {"data of another length", {1, 0, 'A', 0, 1, 0}, 12, 0},
        {"a size past anything stored", {1, 0, 'A', 0, 1, 0}, 0xFFFFFFFFu, 0},
        {"a size that is not a multiple of 6", {1, 0, 'A', 0, 1, 0, 9}, 7, 1},
        {"no data", {}, 0, 0},
    };
    for (const Case& c : cases) {
        CPropertyStore store;
        store.SetValue("Custom Key Table Count", 1);
        store.SetValue("Custom Key Table 0 ID", 7u);
        store.SetValue("Custom Key Table 0 Data Size", c.size);
        store.SetBinaryValue("Custom Key Table 0 Data", c.data.data(),
                             static_cast<DWORD>(c.data.size()));
        CCommandList list;
        EXPECT_TRUE(list.LoadAcceleratorTables(&store)) << c.what;
        std::vector<CCustomAcceleratorTable> tables;
        list.GetCustomAccelTableArray(tables);
        // Bad data costs the table its entries but not its place: the table is still added, and
        // the load still reports success.
        ASSERT_EQ(tables.size(), 1u) << c.what;
        EXPECT_EQ(tables[0].m_entries.size(), c.entries) << c.what;
    }

    // A count far past what the store holds reads the tables there are, at once.
    {
        CPropertyStore store;
        // Looking up each index below this count would mean about two billion lookups, so the load
        // has to go by the names that are present.
        store.SetValue("Custom Key Table Count", 0x7FFFFFFF);
        // Index 3 is found although 0, 1 and 2 are missing, and although the name is in capitals.
        // It is the one table expected.
        store.SetValue("CUSTOM KEY TABLE 3 ID", 9u);
        store.SetValue("Custom Key Table 03 ID", 8u); // not a name the writer writes
        CCommandList list;
        EXPECT_TRUE(list.LoadAcceleratorTables(&store));
        std::vector<CCustomAcceleratorTable> tables;
        list.GetCustomAccelTableArray(tables);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].m_nTableID, 9u);
    }

    // No count, a count of 0, a table without its id: nothing is added.
    for (int count : {-1, 0, 1}) {
        CPropertyStore store;
        if (count >= 0)
            store.SetValue("Custom Key Table Count", count);
        store.SetValue("Custom Key Table 0 Data Size", 0);
        CCommandList list;
        EXPECT_TRUE(list.LoadAcceleratorTables(&store));
        std::vector<CCustomAcceleratorTable> tables;
        list.GetCustomAccelTableArray(tables);
        EXPECT_TRUE(tables.empty()) << count;
    }
}

TEST_F(CommandList, ASaveOfFewerTablesLeavesTheOldValuesThatALoadNeverReads) {
    CCommandList list;
    std::vector<CCustomAcceleratorTable> three(3);
    for (UINT i = 0; i < 3; ++i) {
        three[i].m_nTableID = 10 + i;
        three[i].m_entries = {Key(kCtrl, static_cast<WORD>('A' + i), 100)};
    }
    CPropertyStore store;
    list.SetCustomAccelTableArray(three);
    list.SaveAcceleratorTables(&store);
    // The second save holds ids 10 and 11. It rewrites the count as 2 and leaves the values of
    // index 2 alone, so id 12 can still be read directly from the store.
    three.pop_back();
    list.SetCustomAccelTableArray(three);
    list.SaveAcceleratorTables(&store);
    unsigned int stale = 0;
    EXPECT_TRUE(store.GetValue("Custom Key Table 2 ID", stale));
    EXPECT_EQ(stale, 12u);
    CCommandList loaded;
    loaded.LoadAcceleratorTables(&store);
    std::vector<CCustomAcceleratorTable> tables;
    loaded.GetCustomAccelTableArray(tables);
    // The load stops at the count of 2, so the leftover third table does not come back.
    EXPECT_EQ(tables.size(), 2u);
}

} // namespace
