#include "ostrel/String.h"

#include "Binding.h"

using ostrel::Forward;

zelStringArray::zelStringArray() : m_data{nullptr, 0, 0} {
    Forward<void>(84, this);
}

zelStringArray::~zelStringArray() {
    Forward<void>(85, this);
}

const char* zelStringArray::operator[](unsigned index) const {
    if (!OSTREL_CHECK(index < m_data.count, "index < m_data.count", ostrel::kHeaderStringArray))
        return "";
    return m_data.items[index];
}

const char* zelStringArray::GetAt(unsigned index) const {
    if (!OSTREL_CHECK(index < m_data.count, "index < m_data.count", ostrel::kSourceStringArray))
        return "";
    return m_data.items[index];
}

void zelStringArray::GetAt(unsigned index, zelString& out) const {
    if (!OSTREL_CHECK(index < m_data.count, "index < m_data.count", ostrel::kSourceStringArray))
        return;
    out.Set(m_data.items[index], -1);
}

bool zelStringArray::IsPresent(const char* text) const {
    return FindString(text) >= 0;
}

int zelStringArray::FindString(const char* text) const {
    return Forward<int>(95, this, text);
}

void zelStringArray::Empty() {
    Forward<void>(85, this);
}

void zelStringArray::AddVector(char* const* texts, unsigned count) {
    Forward<void>(86, this, texts, count);
}

void zelStringArray::Append(const char* text, int length) {
    Forward<void>(88, this, text, length);
}

void zelStringArray::Append(const zelString& text) {
    Forward<void>(88, this, text.c_str(), text.GetLength());
}

void zelStringArray::Append(const zelStringArray& other) {
    AddVector(other.m_data.items, other.m_data.count);
}

void zelStringArray::InsertAt(unsigned index, const char* text, int length) {
    Forward<void>(89, this, index, text, length);
}

void zelStringArray::RemoveAt(unsigned index, unsigned count) {
    Forward<void>(87, this, index, count);
}

void zelStringArray::SetFromArgVec(int argc, char* const* argv) {
    Empty();
    if (argc > 1)
        AddVector(argv + 1, static_cast<unsigned>(argc - 1));
}

void zelStringArray::SetFromVector(char* const* texts, unsigned count) {
    Empty();
    AddVector(texts, count);
}

void zelStringArray::Copy(const zelStringArray& other) {
    if (&other == this)
        return;
    Empty();
    AddVector(other.m_data.items, other.m_data.count);
}

void zelStringArray::CopyPortion(const zelStringArray& other, unsigned index, int count) {
    if (count < 0)
        count = static_cast<int>(other.m_data.count - index);
    if (!OSTREL_CHECK(count >= 0, "count >= 0", ostrel::kSourceStringArray))
        return;
    // Items past the other's end would be read from outside its storage.
    if (!OSTREL_CHECK(index <= other.m_data.count &&
                          static_cast<unsigned>(count) <= other.m_data.count - index,
                      "index + count <= src.m_data.count", ostrel::kSourceStringArray))
        return;
    if (&other == this) {
        // Copy out first: emptying this array frees the items being copied.
        zelStringArray portion;
        portion.AddVector(other.m_data.items + index, static_cast<unsigned>(count));
        Copy(portion);
        return;
    }
    Empty();
    AddVector(other.m_data.items + index, static_cast<unsigned>(count));
}

bool zelStringArray::AddUnique(const char* text) {
    return Forward<bool>(93, this, text);
}
bool zelStringArray::RemoveUnique(const char* text) {
    return Forward<bool>(94, this, text);
}
void zelStringArray::Sort(bool ascending) {
    Forward<void>(90, this, ascending);
}
void zelStringArray::SortNoCase(bool ascending) {
    Forward<void>(91, this, ascending);
}
void zelStringArray::SortUsing(int (*compare)(const char*, const char*)) {
    Forward<void>(92, this, compare);
}
bool zelStringArray::Write(IZELDataSink* sink) const {
    return Forward<bool>(96, this, sink);
}
bool zelStringArray::Read(IZELDataSource* source) {
    return Forward<bool>(97, this, source);
}
