/*
 * Keeps lists of pairs that join text or a number to a class identifier or an integer. The classes
 * are thin, and the templates above them do the searching and emptying on m_entries. Add appends
 * without looking for duplicates and searches run from the end, so the newest matching pair wins.
 * A search returns 1 and fills the output, or returns 0 and leaves it untouched. CIntCLSIDArray
 * has no search and is read by index.
 */
#include "tavrel/PairArrays.h"

#include <cstring>

#include "platform/Crt.h"

IMPLEMENT_DYNAMIC(CStringCLSIDArray, CObject)
IMPLEMENT_DYNAMIC(StringACLSIDArray, CObject)
IMPLEMENT_DYNAMIC(StringWCLSIDArray, CObject)
IMPLEMENT_DYNAMIC(CIntCLSIDArray, CObject)
IMPLEMENT_DYNAMIC(CStringIntArray, CObject)
IMPLEMENT_DYNAMIC(StringWIntArray, CObject)

namespace {

bool SameText(const char* a, const char* b) {
    // Null counts as empty text, because strcmp cannot take a null pointer. The comparison is
    // case-sensitive.
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
bool SameText(const WCHAR* a, const WCHAR* b) {
    return wcscmp(a ? a : u"", b ? b : u"") == 0;
}

// The newest entry whose side matches, or null.
template <class Array, class Match> auto FindLast(const Array& entries, Match match) {
    // With the pairs ("a", 1) and ("a", 2), a search for "a" starts at index 1 and yields 2. An
    // empty array starts at -1, skips the loop and gives null.
    for (INT_PTR i = entries.GetSize() - 1; i >= 0; --i)
        if (match(entries[i]))
            return &entries[i];
    // The deduced return type needs both returns to agree, so null is cast to the type of an
    // entry's address. Inside decltype entries[0] is not evaluated, which makes it harmless on an
    // empty array.
    return static_cast<decltype(&entries[0])>(nullptr);
}

template <class Array, class Text, class Out>
int FindByText(const Array& entries, Text text, Out& out) {
    auto* e = FindLast(entries, [&](const auto& entry) { return SameText(entry.first, text); });
    if (!e)
        return 0;
    out = e->second;
    return 1;
}

template <class Array, class Key, class Out>
int FindBySecond(const Array& entries, const Key& key, Out& out) {
    auto* e = FindLast(entries, [&](const auto& entry) { return entry.second == key; });
    if (!e)
        return 0;
    out = e->first;
    return 1;
}

template <class Array> void EmptyAll(Array& entries) {
    // FreeExtra trims the storage to the current count, so it has to follow RemoveAll to give the
    // memory back.
    entries.RemoveAll();
    entries.FreeExtra();
}

} // namespace

void CStringCLSIDArray::Add(const char* text, const GUID& id) {
    m_entries.Add({text, id});
}
int CStringCLSIDArray::FindString(const char* text, GUID& out) const {
    return FindByText(m_entries, text, out);
}
int CStringCLSIDArray::FindClassID(const GUID& id, CString& out) const {
    return FindBySecond(m_entries, id, out);
}
void CStringCLSIDArray::Empty() {
    EmptyAll(m_entries);
}
void CStringCLSIDArray::RemoveAt(int index) {
    // Later entries move down by one, so indexes a caller has kept beyond this one shift. An older
    // pair with the same text can then be found again.
    m_entries.RemoveAt(index);
}

void StringACLSIDArray::Add(const char* text, const GUID& id) {
    m_entries.Add({text, id});
}
int StringACLSIDArray::FindString(const char* text, GUID& out) const {
    return FindByText(m_entries, text, out);
}
int StringACLSIDArray::FindClassID(const GUID& id, StringA& out) const {
    return FindBySecond(m_entries, id, out);
}
void StringACLSIDArray::Empty() {
    EmptyAll(m_entries);
}

void StringWCLSIDArray::Add(const WCHAR* text, const GUID& id) {
    m_entries.Add({text, id});
}
int StringWCLSIDArray::FindString(const WCHAR* text, GUID& out) const {
    return FindByText(m_entries, text, out);
}
int StringWCLSIDArray::FindClassID(const GUID& id, StringW& out) const {
    return FindBySecond(m_entries, id, out);
}
void StringWCLSIDArray::Empty() {
    EmptyAll(m_entries);
}

void CIntCLSIDArray::Add(int value, const GUID& id) {
    m_entries.Add({value, id});
}
void CIntCLSIDArray::GetData(int index, int& value, GUID& id) const {
    // The index must lie between 0 and the count less one; there is no return value to report a
    // bad one.
    value = m_entries[index].first;
    id = m_entries[index].second;
}
void CIntCLSIDArray::Empty() {
    EmptyAll(m_entries);
}

void CStringIntArray::Add(const char* text, int value) {
    m_entries.Add({text, value});
}
int CStringIntArray::FindString(const char* text, int& out) const {
    return FindByText(m_entries, text, out);
}
int CStringIntArray::FindInteger(int value, CString& out) const {
    return FindBySecond(m_entries, value, out);
}
void CStringIntArray::Empty() {
    EmptyAll(m_entries);
}

void StringWIntArray::Add(const WCHAR* text, int value) {
    m_entries.Add({text, value});
}
int StringWIntArray::FindString(const WCHAR* text, int& out) const {
    return FindByText(m_entries, text, out);
}
int StringWIntArray::FindInteger(int value, StringW& out) const {
    return FindBySecond(m_entries, value, out);
}
void StringWIntArray::Empty() {
    EmptyAll(m_entries);
}
