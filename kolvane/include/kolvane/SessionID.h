#pragma once

// CSessionID: one connection of a client or server to the system, a raw record of 2,260
// bytes that travels whole inside queue export lists, data updates and packets. Known
// layout (little-endian): u16 master type, u16 secondary type, text 1 (32 units), text 2
// (32 units), i32 number 1, text 3 (32 units), i32 number 2, 4 bytes not interpreted,
// then text 4 to the record's end (1,026 units). Bytes after a text's terminator are
// carried unchanged.
//
// CSessionIDArray: a set of them, stored contiguously so the whole set moves as one
// block.

#include <cstddef>
#include <vector>

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class KOLVANE_API CSessionID {
public:
    static constexpr size_t kSize = 2260;
    // The units each text's field holds, its terminator included (if it has one).
    static constexpr int kShortTextUnits = 32;
    static constexpr int kLongTextUnits = 1026;

    // Every byte zero.
    CSessionID();
    CSessionID(const CSessionID& other) = default;
    CSessionID& operator=(const CSessionID& other) = default;

    WORD GetMasterSessionType() const;
    WORD GetSecondarySessionType() const;
    void SetMasterSessionType(WORD type);
    void SetSecondarySessionType(WORD type);

    // Texts 1 to 4: read up to the terminator or the field's end; a text set is cut to
    // leave room for its terminator, and the rest of its field is zeroed.
    StringW GetText(int which) const;
    void SetText(int which, const WCHAR* text);
    // Numbers 1 and 2.
    LONG GetNumber(int which) const;
    void SetNumber(int which, LONG value);

    // The display text of the session type (string table).
    CString GetSessionType() const;

    const BYTE* GetData() const { return m_data; }
    BYTE* GetData() { return m_data; }

private:
    BYTE m_data[kSize];
};
static_assert(sizeof(CSessionID) == CSessionID::kSize, "a session id is a raw record");

// Types, texts 1 to 3 (without regard to case), numbers and text 4 (without regard to
// case); bytes 204-207 and anything after a text's terminator do not count.
KOLVANE_API bool operator==(const CSessionID& a, const CSessionID& b);
inline bool operator!=(const CSessionID& a, const CSessionID& b) {
    return !(a == b);
}

class KOLVANE_API CSessionIDArray : public CObject {
    DECLARE_DYNAMIC(CSessionIDArray)
public:
    CSessionIDArray();
    CSessionIDArray(const CSessionIDArray& other);
    CSessionIDArray& operator=(const CSessionIDArray& other);
    ~CSessionIDArray() override;

    // Duplicates are kept.
    void Add(const CSessionID& id);
    // The last equal element, if any; later ones move down.
    void Remove(const CSessionID& id);
    void RemoveAll();
    bool IsPresent(const CSessionID& id) const;
    bool IsEmpty() const { return m_ids.empty(); }
    int GetSize() const { return static_cast<int>(m_ids.size()); }
    int GetUpperBound() const { return GetSize() - 1; }
    // The index must be valid.
    CSessionID operator[](int index) const;

    // GetSize() records of CSessionID::kSize bytes, one after another.
    const void* GetData() const;
    // As many whole records as the bytes hold; a partial record at the end is ignored.
    void SetFromData(const void* data, DWORD byteCount);

private:
    std::vector<CSessionID> m_ids;
};
