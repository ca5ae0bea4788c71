/*
 * Emulates Win32 movable global memory on the C heap. A handle is a number that keys a locked
 * table, and the table entry holds the heap address, the requested size and a lock count. Callers
 * get the address from GlobalLock, and while the count is above zero GlobalReAlloc keeps that
 * address unchanged. Failures are reported through SetLastError.
 */
#include "platform/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"

namespace {

constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;

struct Block {
    BYTE* data = nullptr; // never null: an empty block still has one byte behind it
    SIZE_T size = 0;
    UINT locks = 0;
};

// The mutex guards both the map and the counter, so each entry point takes it before touching
// either.
struct BlockTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, Block> blocks;
    // Handles are never reused and never look like a heap address.
    UINT_PTR next = 0x1000;
};

BlockTable& Table() {
    static BlockTable* table = new BlockTable; // outlives every static destructor
    return *table;
}

// Call with the table's lock held, and drop the result before releasing it: another thread may
// then free the entry.
Block* Find(BlockTable& table, HGLOBAL handle) {
    auto found = table.blocks.find(reinterpret_cast<UINT_PTR>(handle));
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// malloc(0) may return null, which would read as out of memory, and realloc to 0 may free the
// block.
size_t Request(SIZE_T bytes) {
    return bytes > 0 ? bytes : 1;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* data = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(Request(bytes), 1)
                                                            : std::malloc(Request(bytes)));
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    UINT_PTR value = table.next;
    table.next += 8;
    // The size asked for is stored, not the padded one, so GlobalSize gives 0 for an empty block.
    table.blocks.emplace(value, Block{data, bytes, 0});
    return reinterpret_cast<HGLOBAL>(value);
}

LPVOID GlobalLock(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    Block* block = Find(table, handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE (one left), the second FALSE with ERROR_SUCCESS, and a third FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    Block* block = Find(table, handle);
    if (!block)
        return FALSE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    Block* block = Find(table, handle);
    if (!block)
        return nullptr;
    // A locked block cannot grow, because realloc might move it under a pointer already handed
    // out.
    if (bytes > kLargestBlock || (block->locks > 0 && bytes > block->size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (block->locks > 0) {
        block->size = bytes; // shrinks in place; the address stays valid
        return handle;
    }
    // On failure realloc leaves the old block intact, so the entry is updated only after success.
    auto* data = static_cast<BYTE*>(std::realloc(block->data, Request(bytes)));
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Needs the old size, so it runs before the entry changes: growing 16 to 24 clears bytes 16 to
    // 23.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        std::memset(data + block->size, 0, bytes - block->size);
    block->data = data;
    block->size = bytes;
    return handle;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    Block* block = Find(table, handle);
    return block ? block->size : 0;
}

// Null means success; a handle that is not in the table comes back unchanged.
HGLOBAL GlobalFree(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.blocks.find(reinterpret_cast<UINT_PTR>(handle));
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    std::free(found->second.data);
    table.blocks.erase(found);
    return nullptr;
}
