// Reads arbitrary bytes as a property store (the form a host keeps its stores in) and
// loads it both ways the command bars read a host's store: as custom key tables, which
// are then built into an accelerator table for each id read, and as a macro toolbar's
// button profile. Every loaded table must hold exactly its data's entries and nothing
// more; a profile's arrays must agree in length.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "tavrel/CommandList.h"
#include "tavrel/CustomToolbar.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"

namespace {

// Reads the profile without making the bar's window.
class CProfileReader : public CCustomToolbar {
public:
    BOOL Read(CPropertyStore* profile) { return ReadProfile(profile); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPropertyStore store;
    bool read = false;
    fuzz::Guarded([&] {
        CMemoryStream stream(data, static_cast<int>(size));
        store.ReadStream(stream);
        read = true;
    });
    if (!read)
        return 0;

    CCommandList list;
    if (!list.LoadAcceleratorTables(&store))
        fuzz::Fail("a store was refused");
    std::vector<CCustomAcceleratorTable> tables;
    list.GetCustomAccelTableArray(tables);
    for (size_t i = 0; i < tables.size(); ++i) {
        // Entries come only from data of the stated size.
        if (tables[i].m_entries.size() > size / 6)
            fuzz::Fail("more entries than the input holds");
        list.RegisterAcceleratorTable("Table", tables[i].m_nTableID, tables[i].m_nTableID + 1);
        list.GetAcceleratorTable(tables[i].m_nTableID);
    }
    CPropertyStore saved;
    list.SaveAcceleratorTables(&saved);

    CProfileReader profile;
    fuzz::Guarded([&] {
        if (profile.Read(&store) &&
            profile.GetButtonCount() != store.GetPropertyStoreValueCount() / 5)
            fuzz::Fail("a profile's buttons differ from its values");
    });
    return 0;
}
