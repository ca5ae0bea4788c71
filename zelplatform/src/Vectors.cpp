// Vector storage slots (zelVector and the numeric arrays). A vector may hold at most
// the storage limit in bytes; a growth past it, or past 2^32 - 1 elements, is refused
// and the vector stays as it was.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

using Vector = zelVectorData;

// Makes room for a total number of elements, not for additional ones, and changes only data and
// alloc. Storage it adds is not zeroed. The test against UINT32_MAX comes before the
// multiplication to bound its first factor.
bool Reserve(Vector* v, std::uint64_t elements) {
    if (elements <= v->alloc)
        return true;
    const std::uint64_t limit = StorageLimit();
    const std::uint64_t size = v->chunk_size;
    if (size == 0 || elements > UINT32_MAX || elements * size > limit) {
        RaiseError(kErrorNoMemory, "vector storage limit reached");
        return false;
    }
    // Grow by doubling while the limit allows, so appends one by one stay cheap.
    std::uint64_t room = std::max<std::uint64_t>(elements, std::uint64_t(v->alloc) * 2);
    // When doubling is too much, only what was asked for is allocated, which the check above has
    // already allowed. With alloc 8, a need of 9 gives 16 and a need of 20 gives 20.
    if (room > UINT32_MAX || room * size > limit)
        room = elements;
    // A failed realloc leaves the old block valid, so data is replaced only after success. A
    // successful one may move the elements and invalidate pointers into them.
    void* data = std::realloc(v->data, static_cast<size_t>(room * size));
    if (!data) {
        RaiseError(kErrorNoMemory, "out of memory");
        return false;
    }
    v->data = data;
    v->alloc = static_cast<std::uint32_t>(room);
    return true;
}

char* At(Vector* v, std::uint64_t index) {
    return static_cast<char*>(v->data) + index * v->chunk_size;
}

void Construct(Vector* v, unsigned elementSize) {
    v->data = nullptr;
    v->count = 0;
    v->chunk_size = elementSize;
    v->alloc = 0;
    v->platform = 0;
}

void* Append(Vector* v, unsigned count) {
    return VectorInsert(v, v->count, count);
}

void Collapse(Vector* v, unsigned index, unsigned count) {
    if (index >= v->count || count == 0)
        return;
    // Cuts the count to what exists: index 2 and count 10 in a vector of 5 remove 3. The storage
    // is kept.
    std::uint32_t removed = std::min(count, v->count - index);
    std::uint32_t after = v->count - index - removed;
    std::memmove(At(v, index), At(v, std::uint64_t(index) + removed),
                 std::uint64_t(after) * v->chunk_size);
    v->count -= removed;
}

// Can only grow the storage; a count within alloc changes nothing.
void SetAlloc(Vector* v, unsigned count) {
    Reserve(v, std::max(count, v->count));
}

} // namespace

void* VectorInsert(zelVectorData* v, std::uint32_t index, std::uint32_t count) {
    index = std::min(index, v->count);
    if (!Reserve(v, std::uint64_t(v->count) + count))
        return nullptr;
    // With nothing to insert, null just means there is no storage yet and no error is raised.
    if (count == 0)
        return v->data ? At(v, index) : nullptr;
    // Opens the gap, and the ranges may overlap: inserting 2 at index 1 of a, b, c gives a, 0, 0,
    // b, c.
    std::memmove(At(v, std::uint64_t(index) + count), At(v, index),
                 std::uint64_t(v->count - index) * v->chunk_size);
    std::memset(At(v, index), 0, std::uint64_t(count) * v->chunk_size);
    v->count += count;
    return At(v, index);
}

void VectorEmpty(zelVectorData* v) {
    std::free(v->data);
    v->data = nullptr;
    v->count = 0;
    v->alloc = 0;
}

void RegisterVectors(void** table) {
    Put<132>(table, &Construct);
    Put<133>(table, &VectorEmpty);
    Put<134>(table, &VectorInsert);
    Put<135>(table, &Append);
    Put<136>(table, &Collapse);
    Put<137>(table, &VectorEmpty);
    Put<138>(table, &SetAlloc);
}

} // namespace zelplatform
