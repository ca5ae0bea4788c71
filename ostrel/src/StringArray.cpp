/*
 * Keeps a list of texts in m_data, with storing, searching and sorting done by numbered platform
 * slots. Whole lists go in through AddVector, which adds to what is there, so the methods that
 * replace the content call Empty first. Reads by index are checked here and then go straight to
 * m_data.items.
 */
#include "ostrel/String.h"

#include "Binding.h"

using ostrel::Forward;

zelStringArray::zelStringArray() : m_data{nullptr, 0, 0} {
    Forward<84>(&m_data);
}

zelStringArray::~zelStringArray() {
    Forward<85>(&m_data);
}

const char* zelStringArray::operator[](unsigned index) const {
    // The index is unsigned, so a negative argument turns into a huge one and is refused too. The
    // caller gets an empty text, not null.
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
    // A bad index leaves out as it was; the other overload gives an empty text.
    if (!OSTREL_CHECK(index < m_data.count, "index < m_data.count", ostrel::kSourceStringArray))
        return;
    out.Set(m_data.items[index], -1);
}

bool zelStringArray::IsPresent(const char* text) const {
    // FindString gives a position, so 0 is a hit as well.
    return FindString(text) >= 0;
}

int zelStringArray::FindString(const char* text) const {
    return Forward<95>(&m_data, text);
}

void zelStringArray::Empty() {
    // The destructor uses this same slot 85. The array must stay usable afterwards, since Copy and
    // the SetFrom methods fill it again at once.
    Forward<85>(&m_data);
}

void zelStringArray::AddVector(char* const* texts, unsigned count) {
    Forward<86>(&m_data, texts, count);
}

void zelStringArray::Append(const char* text, int length) {
    Forward<88>(&m_data, text, length);
}

void zelStringArray::Append(const zelString& text) {
    Forward<88>(&m_data, text.c_str(), text.GetLength());
}

void zelStringArray::Append(const zelStringArray& other) {
    AddVector(other.m_data.items, other.m_data.count);
}

void zelStringArray::InsertAt(unsigned index, const char* text, int length) {
    Forward<89>(&m_data, index, text, length);
}

void zelStringArray::RemoveAt(unsigned index, unsigned count) {
    Forward<87>(&m_data, index, count);
}

void zelStringArray::SetFromArgVec(int argc, char* const* argv) {
    Empty();
    // The first argument, by custom the program name, is left out: an argc of 3 adds 2 texts. An
    // argc of 0 or 1 leaves the array empty.
    if (argc > 1)
        AddVector(argv + 1, static_cast<unsigned>(argc - 1));
}

void zelStringArray::SetFromVector(char* const* texts, unsigned count) {
    Empty();
    AddVector(texts, count);
}

void zelStringArray::Copy(const zelStringArray& other) {
    // Emptying this array would destroy the source if both were the same.
    if (&other == this)
        return;
    Empty();
    AddVector(other.m_data.items, other.m_data.count);
}

void zelStringArray::CopyPortion(const zelStringArray& other, unsigned index, int count) {
    // A negative count means "up to the end": index 2 of 5 items gives 3. An index of 7 wraps
    // around to -2 as an int, which the next check refuses.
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
    return Forward<93>(&m_data, text);
}
bool zelStringArray::RemoveUnique(const char* text) {
    return Forward<94>(&m_data, text);
}
void zelStringArray::Sort(bool ascending) {
    Forward<90>(&m_data, ascending);
}
void zelStringArray::SortNoCase(bool ascending) {
    Forward<91>(&m_data, ascending);
}
void zelStringArray::SortUsing(int (*compare)(const char*, const char*)) {
    Forward<92>(&m_data, compare);
}
bool zelStringArray::Write(IZELDataSink* sink) const {
    return Forward<96>(&m_data, sink);
}
bool zelStringArray::Read(IZELDataSource* source) {
    return Forward<97>(&m_data, source);
}
