/*
 * Holds a block of memory with its size and a flag saying whether the buffer must free it. Methods
 * that replace the contents start with Free, which also sets the flag back to owned, so Create and
 * AttachCopy can store a new block without touching it. Blocks move between buffers, streams and
 * callers through Takeover, Attach and Detach, without copying. The cache part here sets up an
 * empty list of blocks and frees it.
 */
#include "tavrel/DataBuffer.h"

#include <climits>
#include <cstring>

#include "platform/Exception.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CDataBuffer, CObject)
IMPLEMENT_DYNAMIC(CDataCache, CObject)

namespace {

constexpr const char* kSource = "Tavrel\\DataBuffer";

// Sizes are 32-bit; anything larger cannot be met and raises the memory exception.
int CheckedSize(unsigned long size) {
    if (size > INT_MAX)
        AfxThrowMemoryException();
    return static_cast<int>(size);
}

} // namespace

CDataBuffer::CDataBuffer() : m_data(nullptr), m_size(0), m_owned(true) {}

CDataBuffer::CDataBuffer(void* data, unsigned long size, bool owned)
    : m_data(data), m_size(static_cast<DWORD>(size)), m_owned(owned) {}

CDataBuffer::~CDataBuffer() {
    Free();
}

void CDataBuffer::Free() {
    // A block attached as not owned is only forgotten here; its real owner still has to free it.
    if (m_owned && m_data)
        safe_free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_owned = true;
}

void CDataBuffer::Attach(void* data, unsigned long size, bool owned) {
    Free();
    m_data = data;
    m_size = static_cast<DWORD>(size);
    m_owned = owned;
}

void CDataBuffer::Create(unsigned long size) {
    Free();
    // If the size check or the allocation throws, Free has already run, so the buffer is left
    // empty and valid.
    m_data = __safe_malloc(CheckedSize(size), kSource, __LINE__);
    m_size = static_cast<DWORD>(size);
}

void CDataBuffer::AttachCopy(const void* data, unsigned long size) {
    // The old block goes first, so data must not point into this buffer.
    Free();
    if (size == 0)
        return;
    m_data = __safe_duplicate(data, CheckedSize(size), kSource, __LINE__);
    m_size = static_cast<DWORD>(size);
}

void CDataBuffer::AttachCopy(const CDataBuffer& other) {
    // Without this test, Free would release the block that is about to be copied.
    if (&other == this)
        return;
    AttachCopy(other.m_data, other.m_size);
}

void CDataBuffer::AttachMerged(const void* first, unsigned long firstSize, const void* second,
                               unsigned long secondSize) {
    // Testing firstSize first keeps the subtraction from wrapping. Two sizes of 0x60000000 fail,
    // as only 0x1FFFFFFF is left for the second.
    if (firstSize > INT_MAX || secondSize > INT_MAX - firstSize)
        AfxThrowMemoryException();
    Create(firstSize + secondSize);
    // A part of size zero may have a null pointer, which memcpy must not be given.
    if (firstSize)
        std::memcpy(m_data, first, firstSize);
    if (secondSize)
        std::memcpy(static_cast<BYTE*>(m_data) + firstSize, second, secondSize);
}

// The caller takes over the block, and must know itself whether the buffer owned it.
void* CDataBuffer::Detach() {
    void* data = m_data;
    m_data = nullptr;
    m_size = 0;
    return data;
}

void CDataBuffer::TakeoverBuffer(CDataBuffer& other) {
    if (&other == this)
        return;
    Free();
    m_data = other.m_data;
    m_size = other.m_size;
    // The flag moves with the block, so a borrowed block stays borrowed.
    m_owned = other.m_owned;
    other.m_data = nullptr;
    other.m_size = 0;
}

void CDataBuffer::TakeoverFromStream(CMemoryStream& stream) {
    Free();
    // The size is read while the stream still holds its block.
    const DWORD size = stream.GetSize();
    m_data = stream.Detach();
    m_size = size;
    m_owned = true;
}

void* CDataBuffer::GetBufferOffset(unsigned long offset) {
    return offset < m_size ? static_cast<BYTE*>(m_data) + offset : nullptr;
}

const void* CDataBuffer::GetBufferOffset(unsigned long offset) const {
    return offset < m_size ? static_cast<const BYTE*>(m_data) + offset : nullptr;
}

bool CDataBuffer::IsEqual(const CDataBuffer& other) const {
    return IsEqual(other.m_data, other.m_size);
}

bool CDataBuffer::IsEqual(const void* data, unsigned long size) const {
    if (size != m_size)
        return false;
    // Two empty buffers are equal, and memcmp is not called with their null pointers.
    return size == 0 || std::memcmp(m_data, data, size) == 0;
}

CDataBuffer* CDataBuffer::AllocateDuplicate() const {
    return AllocateCopy(m_data, m_size);
}

// The caller owns the returned handle. Null stands for an empty buffer as well as for a failed
// allocation or lock.
HGLOBAL CDataBuffer::AllocateGlobalMemoryCopy() const {
    if (!m_data || m_size == 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, m_size);
    if (!block)
        return nullptr;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, m_data, m_size);
    GlobalUnlock(block);
    return block;
}

CDataBuffer* CDataBuffer::AllocateCopy(const void* data, unsigned long size) {
    auto* buffer = new CDataBuffer;
    try {
        buffer->AttachCopy(data, size);
    } catch (...) {
        delete buffer;
        throw;
    }
    return buffer;
}

CDataBuffer* CDataBuffer::AllocateMerged(const void* first, unsigned long firstSize,
                                         const void* second, unsigned long secondSize) {
    auto* buffer = new CDataBuffer;
    try {
        buffer->AttachMerged(first, firstSize, second, secondSize);
    } catch (...) {
        delete buffer;
        throw;
    }
    return buffer;
}

CDataCache::CDataCache(unsigned long limit)
    : m_entries(nullptr), m_count(0), m_limit(static_cast<DWORD>(limit)), m_total(0) {}

CDataCache::~CDataCache() {
    DeleteAllObjects();
}

void CDataCache::DeleteAllObjects() {
    // Frees the blocks before the array that points to them. The limit is kept, and the count of
    // zero makes a second call harmless.
    for (int i = m_count - 1; i >= 0; --i)
        safe_free(m_entries[i].block);
    delete[] m_entries;
    m_entries = nullptr;
    m_count = 0;
    m_total = 0;
}
