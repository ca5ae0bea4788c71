/*
 * Keeps six small tables that share one shape: each class wraps a single CArray of TPairEntry, so
 * both halves of a pair sit in one element and cannot drift apart. Callers fill a table with Add,
 * then either look a pair up by one half and receive the other through a reference, or walk it by
 * index from 0 to GetSize() - 1. The classes differ in the types they pair and in a few
 * operations, so a change to the shared behaviour has to be made in each of them.
 */
#pragma once

// Small lookup tables of pairs — a text or an integer with a class id or an integer —
// searchable from either side. Searches run from the newest entry back, so among equal
// keys the most recently added wins. Indexes are the caller's to keep in range.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

// A plain aggregate without constructors: an int half is indeterminate in a default-initialised
// local entry, so set both halves before storing it.
template <class First, class Second> struct TPairEntry {
    First first;
    Second second;
};

class TAVREL_API CStringCLSIDArray : public CObject {
    DECLARE_DYNAMIC(CStringCLSIDArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    void Add(const char* text, const GUID& id);
    int FindString(const char* text, GUID& out) const;
    int FindClassID(const GUID& id, CString& out) const;
    // Returned by value, so the caller's text does not refer into the array and outlives later
    // changes to the table.
    CString GetString(int index) const { return m_entries[index].first; }
    GUID GetClassID(int index) const { return m_entries[index].second; }
    void Empty();
    // Only this table can drop a single entry; the others can only be emptied whole.
    void RemoveAt(int index);

private:
    CArray<TPairEntry<CString, GUID>> m_entries;
};

class TAVREL_API StringACLSIDArray : public CObject {
    DECLARE_DYNAMIC(StringACLSIDArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    void Add(const char* text, const GUID& id);
    int FindString(const char* text, GUID& out) const;
    int FindClassID(const GUID& id, StringA& out) const;
    StringA GetString(int index) const { return m_entries[index].first; }
    GUID GetClassID(int index) const { return m_entries[index].second; }
    void Empty();

private:
    CArray<TPairEntry<StringA, GUID>> m_entries;
};

class TAVREL_API StringWCLSIDArray : public CObject {
    DECLARE_DYNAMIC(StringWCLSIDArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    void Add(const WCHAR* text, const GUID& id);
    int FindString(const WCHAR* text, GUID& out) const;
    int FindClassID(const GUID& id, StringW& out) const;
    StringW GetString(int index) const { return m_entries[index].first; }
    GUID GetClassID(int index) const { return m_entries[index].second; }
    void Empty();

private:
    CArray<TPairEntry<StringW, GUID>> m_entries;
};

// Has no search in either direction, so callers find a pair by walking the indexes.
class TAVREL_API CIntCLSIDArray : public CObject {
    DECLARE_DYNAMIC(CIntCLSIDArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    void Add(int value, const GUID& id);
    int GetInteger(int index) const { return m_entries[index].first; }
    GUID GetClassID(int index) const { return m_entries[index].second; }
    // Hands out both halves of one entry in a single call, in place of GetInteger and GetClassID
    // with the same index.
    void GetData(int index, int& value, GUID& id) const;
    void Empty();

private:
    CArray<TPairEntry<int, GUID>> m_entries;
};

class TAVREL_API CStringIntArray : public CObject {
    DECLARE_DYNAMIC(CStringIntArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    void Add(const char* text, int value);
    // The paired integer arrives in out; the int result is separate and must not be taken for it.
    // With ("a", 1) and then ("a", 3) added, a search for "a" gives 3, while GetInteger(0) still
    // gives 1.
    int FindString(const char* text, int& out) const;
    int FindInteger(int value, CString& out) const;
    CString GetString(int index) const { return m_entries[index].first; }
    int GetInteger(int index) const { return m_entries[index].second; }
    void Empty();

private:
    CArray<TPairEntry<CString, int>> m_entries;
};

class TAVREL_API StringWIntArray : public CObject {
    DECLARE_DYNAMIC(StringWIntArray)
public:
    int GetSize() const { return static_cast<int>(m_entries.GetSize()); }
    // Takes UTF-16 text only, so narrow text must be converted before the call.
    void Add(const WCHAR* text, int value);
    int FindString(const WCHAR* text, int& out) const;
    int FindInteger(int value, StringW& out) const;
    StringW GetString(int index) const { return m_entries[index].first; }
    int GetInteger(int index) const { return m_entries[index].second; }
    void Empty();

private:
    CArray<TPairEntry<StringW, int>> m_entries;
};
