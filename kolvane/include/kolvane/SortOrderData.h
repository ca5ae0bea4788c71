#pragma once

// CSortOrderData: a sort order the hosts keep in their own streams: keys in priority
// order, each a field id and a direction. A sort order comes from a stream or a copy;
// nothing adds or changes a key.
//
// Record (little-endian, no version): i32 count, then per key i32 field and i32 ascending
// (non-zero ascending).

#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"

class CStream;

class KOLVANE_API CSortOrderData : public CObject {
    DECLARE_DYNAMIC(CSortOrderData)
public:
    CSortOrderData();
    CSortOrderData(const CSortOrderData& other);
    CSortOrderData& operator=(const CSortOrderData& other);
    ~CSortOrderData() override;

    int GetCount() const { return static_cast<int>(m_keys.size()); }
    // The key's fields; 0 for an index outside the keys.
    int GetField(int index) const;
    int IsAscending(int index) const;

    void WriteStream(CStream& stream) const;
    // Replaces the keys. A count the stream cannot hold, a negative one included, throws the
    // stream's end-of-data exception with the keys unchanged.
    void ReadStream(CStream& stream);

private:
    struct Key {
        LONG field;
        LONG ascending;
    };

    std::vector<Key> m_keys;
};
