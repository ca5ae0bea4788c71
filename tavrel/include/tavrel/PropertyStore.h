#pragma once

// A tree of settings: named, typed values and named child stores, both in insertion
// order, written to and read from a stream in one piece. Names compare without regard to
// the case of A-Z; lookups take the last entry of a name, so entries read into a store
// that already held the name shadow the older ones.
//
// Stream form (little-endian): u32 256; u32 child count, each child as its name (the
// stream's wide-string form) and its own store; u32 value count, each value as its name,
// u32 type, u32 length and that many bytes.
//
// The 32-bit integer forms take int and unsigned int (LONG and DWORD); the 64-bit form
// takes ULONGLONG and is stored as 8 binary bytes.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CStream;

enum ePSEntryType : DWORD {
    PSE_STRING = 0,   // UTF-16 units, little-endian, no terminator
    PSE_INTEGER = 1,  // 4 bytes
    PSE_GUID = 2,     // 16 bytes
    PSE_BINARY = 3,   // any bytes
    PSE_NOTFOUND = 4, // never stored: the type of a name that is not there
};

class TAVREL_API CPropertyStore : public CCriticalObject {
public:
    // Deepest nesting of child stores that ReadStream accepts.
    static constexpr int MaxReadDepth = 256;

    CPropertyStore();
    CPropertyStore(const CPropertyStore& other);
    CPropertyStore& operator=(const CPropertyStore& other);
    ~CPropertyStore() override;

    void SetValue(const char* name, int value);
    void SetValue(const char* name, unsigned int value);
    void SetValue(const char* name, const GUID& value);
    void SetValue(const char* name, const WCHAR* text);
    void SetValue(const char* name, const char* text);
    void SetBinaryValue(const char* name, const void* data, DWORD length);
    void SetValue(const char* name, const CByteArray& bytes);
    void SetValue(const char* name, ULONGLONG value);
    void SetValue(const char* name, unsigned long long value) {
        SetValue(name, static_cast<ULONGLONG>(value));
    }
    void SetValue(const char* name, SIZE value);
    void SetValue(const char* name, POINT value);
    void SetValue(const char* name, RECT value);

    BOOL GetValue(const char* name, int& value) const;
    BOOL GetValue(const char* name, unsigned int& value) const;
    BOOL GetValue(const char* name, GUID& value) const;
    BOOL GetValue(const char* name, StringW& text) const;
    BOOL GetValue(const char* name, CString& text) const;
    BOOL GetValue(const char* name, StringA& text) const;
    BOOL GetBinaryValue(const char* name, void* buffer, DWORD length) const;
    BOOL GetValue(const char* name, ULONGLONG& value) const;
    BOOL GetValue(const char* name, SIZE& value) const;
    BOOL GetValue(const char* name, POINT& value) const;
    BOOL GetValue(const char* name, RECT& value) const;
    BOOL GetValue(const char* name, CByteArray& bytes) const;

    void DeleteValue(const char* name);
    int GetPropertyStoreValueCount() const;
    StringA GetPropertyStoreValueName(int index) const;
    ePSEntryType GetPropertyStoreValueType(int index) const;
    ePSEntryType GetPropertyStoreValueType(const char* name) const;
    void GetPropertyStoreValueNames(CArray<StringA, const char*>& names) const;

    void SetPropertyStore(const char* name, const CPropertyStore& store);
    CPropertyStore GetPropertyStore(const char* name) const;
    CPropertyStore GetPropertyStore(int index) const;
    StringA GetPropertyStoreName(int index) const;
    void GetPropertyStoreNames(CArray<StringA, const char*>& names) const;
    int GetPropertyStoreCount() const;
    BOOL PropertyStoreExists(const char* name) const;
    void DeletePropertyStore(int index);
    void DeletePropertyStore(const char* name);

    void Empty();

    void WriteStream(CStream& stream) const;
    // Adds what the stream holds to the store. Throws the stream's exceptions, the
    // invalid-version exception for a version other than 256, and a chained exception
    // for children nested deeper than MaxReadDepth.
    void ReadStream(CStream& stream);

private:
    struct ValueEntry {
        StringA name;
        ePSEntryType type;
        std::vector<BYTE> data;
    };
    struct ChildEntry {
        StringA name;
        std::unique_ptr<CPropertyStore> store;
    };

    // Index of the last entry of that name, or -1.
    int FindValue(const char* name) const;
    int FindChild(const char* name) const;
    // Changes the entry in place or appends one of that type.
    void SetFixed(const char* name, ePSEntryType type, const BYTE* bytes, size_t size);
    void SetWhole(const char* name, ePSEntryType type, const BYTE* bytes, size_t size);
    BOOL GetPrefix(const char* name, BYTE* out, size_t size) const;
    void CopyFrom(const CPropertyStore& other);
    void ReadLevel(CStream& stream, int depth);

    std::vector<ValueEntry> m_values;
    std::vector<ChildEntry> m_children;
};
