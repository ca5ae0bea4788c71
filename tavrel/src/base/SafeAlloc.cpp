/*
 * Allocates, resizes and copies heap blocks so that callers need not test for null: a negative
 * size or a failed allocation throws the MFC memory exception instead. The blocks come from malloc
 * or realloc, and safe_free releases them.
 */
#include "tavrel/SafeAlloc.h"

#include <cstdlib>
#include <cstring>

#include "platform/Exception.h"
#include "platform/Crt.h"

namespace {

// malloc and realloc may answer a request for 0 bytes with null (realloc then frees the
// block); asking for at least one byte keeps every result a live block.
size_t Request(int size) {
    return size > 0 ? static_cast<size_t>(size) : 1;
}

} // namespace

void* __safe_malloc(int size, const char* /*file*/, int /*line*/) {
    if (size < 0)
        AfxThrowMemoryException();
    void* block = std::malloc(Request(size));
    if (!block)
        AfxThrowMemoryException();
    return block;
}

// A null block makes this a plain allocation. When it throws, the old block is still valid and
// still belongs to the caller.
void* __safe_realloc(void* block, int size, const char* file, int line) {
    if (!block)
        return __safe_malloc(size, file, line);
    if (size < 0)
        AfxThrowMemoryException();
    void* moved = std::realloc(block, Request(size));
    if (!moved)
        AfxThrowMemoryException();
    return moved;
}

void safe_free(void* block) {
    std::free(block);
}

// With size 0 the data pointer is not read, and the result is still a block to be freed.
void* __safe_duplicate(const void* data, int size, const char* file, int line) {
    void* block = __safe_malloc(size, file, line);
    if (size > 0)
        std::memcpy(block, data, static_cast<size_t>(size));
    return block;
}

// Null text is copied as an empty string, so the result is never null.
char* __safe_dupstring(const char* text, const char* file, int line) {
    size_t length = text ? std::strlen(text) : 0;
    if (length >= static_cast<size_t>(INT32_MAX))
        AfxThrowMemoryException();
    char* block = static_cast<char*>(__safe_malloc(static_cast<int>(length + 1), file, line));
    if (length)
        std::memcpy(block, text, length);
    block[length] = 0;
    return block;
}

WCHAR* __safe_dupstring(const WCHAR* text, const char* file, int line) {
    size_t length = text ? wcslen(text) : 0;
    // Keeps the byte count within an int: the longest accepted text, 1073741822 characters, needs
    // 1073741823 * 2 = 2147483646 bytes with its terminator.
    if (length >= static_cast<size_t>(INT32_MAX / 2))
        AfxThrowMemoryException();
    auto* block = static_cast<WCHAR*>(
        __safe_malloc(static_cast<int>((length + 1) * sizeof(WCHAR)), file, line));
    if (length)
        std::memcpy(block, text, length * sizeof(WCHAR));
    block[length] = 0;
    return block;
}
