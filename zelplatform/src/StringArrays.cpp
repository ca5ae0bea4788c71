// zelStringArray slots. The platform word holds the room of the item vector. Texts
// given to an operation are copied before the array changes, so they may be the
// array's own items.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

using Array = zelStringArrayData;

// A negative length means up to the terminator; otherwise exactly `length` bytes are taken. Null
// text gives an empty string.
std::string Copy(const char* text, int length) {
    if (!text)
        return {};
    return length >= 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}

// Makes deep copies, so the result stays valid after Store frees the array's texts. An empty array
// with null items gives an empty list.
std::vector<std::string> Items(const Array* a) {
    return std::vector<std::string>(a->items, a->items + a->count);
}

// Replaces the array's items; false, with the array unchanged, without memory.
bool Store(Array* a, const std::vector<std::string>& items) {
    // The same bound as in AppendItem. It keeps doubling the room within 32 bits and every index
    // within an int.
    if (items.size() > UINT32_MAX / 2) {
        RaiseError(kErrorNoMemory, "too many items");
        return false;
    }
    std::vector<char*> texts;
    texts.reserve(items.size());
    // All new texts are made before the old ones are touched, so running out of memory only needs
    // the new ones freed.
    for (const auto& item : items) {
        char* text = static_cast<char*>(std::malloc(item.size() + 1));
        if (!text) {
            for (char* made : texts)
                std::free(made);
            RaiseError(kErrorNoMemory, "out of memory");
            return false;
        }
        // The extra byte copies the terminator that c_str guarantees.
        std::memcpy(text, item.c_str(), item.size() + 1);
        texts.push_back(text);
    }
    // An empty list leaves a null vector, the same state that Construct and EmptyArray produce.
    char** vector = nullptr;
    if (!texts.empty()) {
        vector = static_cast<char**>(std::malloc(texts.size() * sizeof(char*)));
        if (!vector) {
            for (char* made : texts)
                std::free(made);
            RaiseError(kErrorNoMemory, "out of memory");
            return false;
        }
        std::copy(texts.begin(), texts.end(), vector);
    }
    // Nothing after this point can fail, so the old items can go. Pointers taken from the array
    // earlier are now invalid.
    EmptyArray(a);
    a->items = vector;
    a->count = static_cast<std::uint32_t>(texts.size());
    // The vector has exactly the room it needs, so the next AppendItem has to grow it.
    a->platform = a->count;
    return true;
}

// Sets the fields without freeing anything, so it is meant for raw memory. On a filled array it
// would leak the items; EmptyArray is the call for that.
void Construct(Array* a) {
    a->items = nullptr;
    a->count = 0;
    a->platform = 0;
}

void AddVector(Array* a, char* const* texts, unsigned count) {
    if (!texts || count == 0)
        return;
    std::vector<std::string> items = Items(a);
    // A null entry becomes an empty string, since the other operations pass every item to
    // functions such as strcmp that need a text.
    for (unsigned i = 0; i < count; ++i)
        items.emplace_back(texts[i] ? texts[i] : "");
    Store(a, items);
}

void RemoveAt(Array* a, unsigned index, unsigned count) {
    if (index >= a->count || count == 0)
        return;
    std::vector<std::string> items = Items(a);
    // The sum is made in size_t because it could wrap in 32 bits: index 2 with count 0xFFFFFFFF
    // would give 1. Here the end is clipped to the array's count, so in an array of 5 items 2 to 4
    // are removed.
    items.erase(items.begin() + index,
                items.begin() + std::min<size_t>(a->count, size_t(index) + count));
    Store(a, items);
}

void Append(Array* a, const char* text, int length) {
    AppendItem(a, Copy(text, length));
}

void InsertAt(Array* a, unsigned index, const char* text, int length) {
    std::vector<std::string> items = Items(a);
    // An index past the end appends.
    items.insert(items.begin() + std::min<size_t>(index, items.size()), Copy(text, length));
    Store(a, items);
}

// Sorts copies and stores them back, so even an array already in order gets new text pointers. The
// stable sort keeps equal items in their earlier order.
void SortWith(Array* a, bool (*before)(const std::string&, const std::string&)) {
    std::vector<std::string> items = Items(a);
    std::stable_sort(items.begin(), items.end(), before);
    Store(a, items);
}

// Descending order swaps the operands. Negating the ascending test would be true for equal items,
// which std::stable_sort does not allow.
void Sort(Array* a, bool ascending) {
    if (ascending)
        SortWith(a, [](const std::string& x, const std::string& y) { return x < y; });
    else
        SortWith(a, [](const std::string& x, const std::string& y) { return y < x; });
}

// Items that differ only in case count as equal and keep their order in both directions: b, A, a
// becomes A, a, b ascending and b, A, a descending.
void SortNoCase(Array* a, bool ascending) {
    if (ascending)
        SortWith(a, [](const std::string& x, const std::string& y) {
            return strcasecmp(x.c_str(), y.c_str()) < 0;
        });
    else
        SortWith(a, [](const std::string& x, const std::string& y) {
            return strcasecmp(y.c_str(), x.c_str()) < 0;
        });
}

// `compare` works like strcmp, with a negative result when its first text goes first. It is given
// copies, not the array's own pointers, and must order them consistently.
void SortUsing(Array* a, int (*compare)(const char*, const char*)) {
    if (!compare)
        return;
    std::vector<std::string> items = Items(a);
    std::stable_sort(items.begin(), items.end(),
                     [compare](const std::string& x, const std::string& y) {
                         return compare(x.c_str(), y.c_str()) < 0;
                     });
    Store(a, items);
}

// Gives the index of the first exact match, case included, or -1.
int FindString(const Array* a, const char* text) {
    if (!text)
        return -1;
    for (std::uint32_t i = 0; i < a->count; ++i)
        if (std::strcmp(a->items[i], text) == 0)
            return static_cast<int>(i);
    return -1;
}

// False means that the text is null, already present or could not be stored; only the last case
// raises an error here.
bool AddUnique(Array* a, const char* text) {
    if (!text || FindString(a, text) >= 0)
        return false;
    return AppendItem(a, text);
}

// Removes the first match only, so later duplicates stay. Null text is reported as not found by
// FindString.
bool RemoveUnique(Array* a, const char* text) {
    int index = FindString(a, text);
    if (index < 0)
        return false;
    RemoveAt(a, static_cast<unsigned>(index), 1);
    return true;
}

// Record: tag "zelStringArray" version 1, the count, then per item its length in bytes
// and the bytes.
bool Write(const Array* a, IZELDataSink* sink) {
    // A failed write leaves the bytes already sent in the sink. In a memory sink, one item "ab"
    // follows the tag as 01 00 00 00 02 00 00 00 61 62.
    if (!sink || !sink->WriteTypeTag("zelStringArray", 1) || !sink->WriteUInt32(a->count))
        return false;
    for (std::uint32_t i = 0; i < a->count; ++i) {
        size_t length = std::strlen(a->items[i]);
        if (!sink->WriteUInt32(static_cast<std::uint32_t>(length)))
            return false;
        for (size_t k = 0; k < length; ++k)
            if (!sink->WriteUInt8(static_cast<std::uint8_t>(a->items[i][k])))
                return false;
    }
    return true;
}

// Grows only with what the source really holds: every byte is read before it is kept.
bool Read(Array* a, IZELDataSource* source) {
    // The old items go first, whatever happens next. After a failure the array keeps the items
    // completed so far, so it remains valid but may be partial.
    EmptyArray(a);
    std::uint32_t count = 0;
    if (!source || source->ReadTypeTag("zelStringArray", 1, 1) == 0 || !source->ReadUInt32(&count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!source->ReadUInt32(&length))
            return false;
        std::string item;
        for (std::uint32_t k = 0; k < length; ++k) {
            std::uint8_t byte = 0;
            if (!source->ReadUInt8(&byte))
                return false;
            item += static_cast<char>(byte);
        }
        if (!AppendItem(a, item))
            return false;
    }
    return true;
}

} // namespace

// Frees the texts before the vector that points to them and resets the fields, so the array can be
// filled again or emptied twice.
void EmptyArray(zelStringArrayData* a) {
    for (std::uint32_t i = 0; i < a->count; ++i)
        std::free(a->items[i]);
    std::free(a->items);
    a->items = nullptr;
    a->count = 0;
    a->platform = 0;
}

bool AppendItem(zelStringArrayData* a, std::string_view text) {
    if (a->count >= UINT32_MAX / 2) {
        RaiseError(kErrorNoMemory, "too many items");
        return false;
    }
    // The view need not end in a terminator, so a byte is added for one.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) {
        RaiseError(kErrorNoMemory, "out of memory");
        return false;
    }
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    // Room goes 0, 8, 16 and so on, which keeps repeated appends cheap. After Store left 3 items
    // with room for 3, the next append raises it to 8.
    if (a->count == a->platform) {
        std::uint32_t room = a->platform < 8 ? 8 : a->platform * 2;
        auto* items = static_cast<char**>(std::realloc(a->items, room * sizeof(char*)));
        // realloc leaves the old vector intact when it fails, so freeing the new text restores the
        // earlier state.
        if (!items) {
            std::free(copy);
            RaiseError(kErrorNoMemory, "out of memory");
            return false;
        }
        a->items = items;
        a->platform = room;
    }
    // The count rises only once the text is in place, so no failure above leaves an unset item.
    a->items[a->count++] = copy;
    return true;
}

// Construct has to run before the other slots, as they read the count and the item pointer.
void RegisterStringArrays(void** table) {
    Put<84>(table, &Construct);
    Put<85>(table, &EmptyArray);
    Put<86>(table, &AddVector);
    Put<87>(table, &RemoveAt);
    Put<88>(table, &Append);
    Put<89>(table, &InsertAt);
    Put<90>(table, &Sort);
    Put<91>(table, &SortNoCase);
    Put<92>(table, &SortUsing);
    Put<93>(table, &AddUnique);
    Put<94>(table, &RemoveUnique);
    Put<95>(table, &FindString);
    Put<96>(table, &Write);
    Put<97>(table, &Read);
}

} // namespace zelplatform
