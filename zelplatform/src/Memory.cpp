// Allocation slots. A request for 0 bytes gets a block of its own, so null always
// means "no memory".
#include <cstdlib>
#include <cstring>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// malloc may return null for 0 bytes, and realloc may free the block. Asking for 1 byte instead
// avoids both.
size_t AtLeastOne(unsigned size) {
    return size > 0 ? size : 1;
}

void* Malloc(unsigned size) {
    return std::malloc(AtLeastOne(size));
}
void* MallocZ(unsigned size) {
    return std::calloc(1, AtLeastOne(size));
}
// On failure the old block stays valid and still belongs to the caller. A null block makes this a
// plain allocation, and size 0 shrinks the block to 1 byte instead of freeing it.
void* Realloc(void* block, unsigned size) {
    return std::realloc(block, AtLeastOne(size));
}
void Free(void* block) {
    std::free(block);
}

void* Memdup(const void* block, unsigned size) {
    // Null with size 0 passes this test and yields a block of its own; null with a size is
    // refused.
    if (!block && size > 0)
        return nullptr;
    void* copy = std::malloc(AtLeastOne(size));
    // memcpy must not be given a null pointer even for 0 bytes, hence the size test.
    if (copy && size > 0)
        std::memcpy(copy, block, size);
    return copy;
}

// strdup has no defined result for null, so null is answered with null. The copy comes from malloc
// and is released with Free.
char* Strdup(const char* text) {
    return text ? strdup(text) : nullptr;
}

// Stops at an earlier terminator, never reading past it.
char* Strndup(const char* text, unsigned length) {
    // The copy is always terminated: "abcdef" with length 3 gives "abc" in 4 bytes.
    return text ? strndup(text, length) : nullptr;
}

// The Dbg forms ignore their extra arguments and forward to the plain ones, so a block from either
// family can be resized or freed by the other.
void* MallocDbg(unsigned size, const char*, const char*, int, const char*) {
    return Malloc(size);
}
void* MallocZDbg(unsigned size, const char*, const char*, int, const char*) {
    return MallocZ(size);
}
void* ReallocDbg(void* block, unsigned size, const char*, const char*, int) {
    return Realloc(block, size);
}
void FreeDbg(void* block, const char*, const char*, int) {
    Free(block);
}
void* MemdupDbg(const void* block, unsigned size, const char*, const char*, int) {
    return Memdup(block, size);
}
char* StrdupDbg(const char* text, const char*, const char*, int) {
    return Strdup(text);
}
char* StrndupDbg(const char* text, unsigned length, const char*, const char*, int) {
    return Strndup(text, length);
}

} // namespace

// The Dbg slots follow the plain ones in the same order, 7 higher: Malloc is 6 and MallocDbg 13,
// Strndup 12 and StrndupDbg 19.
void RegisterMemory(void** table) {
    Put<6>(table, &Malloc);
    Put<7>(table, &MallocZ);
    Put<8>(table, &Realloc);
    Put<9>(table, &Free);
    Put<10>(table, &Memdup);
    Put<11>(table, &Strdup);
    Put<12>(table, &Strndup);
    Put<13>(table, &MallocDbg);
    Put<14>(table, &MallocZDbg);
    Put<15>(table, &ReallocDbg);
    Put<16>(table, &FreeDbg);
    Put<17>(table, &MemdupDbg);
    Put<18>(table, &StrdupDbg);
    Put<19>(table, &StrndupDbg);
}

} // namespace zelplatform
