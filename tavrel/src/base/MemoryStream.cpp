/*
 * Keeps a stream's bytes in one heap block or in a buffer lent by the caller. Create or Attach
 * sets up the storage, after which reads, writes and seeks run through MemoryStreamBody on the
 * shared m_memory fields. A write beyond the capacity goes through GrowAndWrite, which calls back
 * into Resize here.
 */
#include "tavrel/MemoryStream.h"

#include <climits>
#include <cstring>
#include <typeinfo>

#include "MemoryStreamBody.h"
#include "platform/Exception.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CMemoryStream, CStream)

namespace {
constexpr const char* kSourceName = "Tavrel\\MemoryStream";
}

CMemoryStream::CMemoryStream() : m_ownsBuffer(FALSE), m_growthStep(0) {}

CMemoryStream::CMemoryStream(const void* buffer, int size) : CMemoryStream() {
    Attach(buffer, size);
}

CMemoryStream::CMemoryStream(int capacity, int growthStep) : CMemoryStream() {
    Create(capacity, growthStep);
}

CMemoryStream::~CMemoryStream() {
    if (m_ownsBuffer)
        safe_free(m_memory.buffer);
}

void CMemoryStream::Create(int capacity, int growthStep) {
    m_memory.buffer = static_cast<BYTE*>(__safe_malloc(capacity, kSourceName, __LINE__));
    m_ownsBuffer = TRUE;
    m_memory.size = 0;
    m_memory.capacity = static_cast<DWORD>(capacity);
    // With a step of 0 the capacity is fixed: a write that does not fit throws instead of growing.
    m_growthStep = static_cast<DWORD>(growthStep);
    m_memory.position = 0;
}

void CMemoryStream::Attach(const void* buffer, int size) {
    // The caller lends the buffer for reading and overwriting in place.
    m_memory.buffer = static_cast<BYTE*>(const_cast<void*>(buffer));
    m_ownsBuffer = FALSE;
    // The whole buffer counts as written, so it can be read at once; a null buffer or a size of 0
    // or less gives an empty stream.
    m_memory.size = m_memory.capacity = buffer && size > 0 ? static_cast<DWORD>(size) : 0;
    m_growthStep = 0;
    m_memory.position = 0;
}

void* CMemoryStream::Detach() {
    void* buffer = m_memory.buffer;
    m_memory.buffer = nullptr;
    // Size and position stay, but zero capacity stops reads of the departed bytes and sends the
    // next write to GrowAndWrite for a new buffer.
    m_memory.capacity = 0;
    return buffer;
}

void CMemoryStream::Reset() {
    m_memory.size = 0;
    m_memory.position = 0;
}

void CMemoryStream::Free() {
    if (m_ownsBuffer)
        safe_free(m_memory.buffer);
    m_memory.buffer = nullptr;
    m_memory.size = m_memory.capacity = m_memory.position = 0;
}

void CMemoryStream::SeekToPos(DWORD position) {
    MemoryStreamBody::Seek(*this, position);
}

void CMemoryStream::Skip(int count) {
    MemoryStreamBody::Skip(*this, count);
}

void CMemoryStream::InternalRead(void* buffer, DWORD count) {
    MemoryStreamBody::Read(*this, buffer, count);
}

void CMemoryStream::InternalWrite(const void* data, DWORD count) {
    m_memory.direct = typeid(*this) == typeid(CMemoryStream);
    MemoryStreamBody::Write(*this, data, count);
}

void CMemoryStream::GrowAndWrite(const void* data, DWORD count) {
    MemoryStreamBody::GrowAndWrite(*this, data, count);
}

// With capacity 16, position 10 and step 8, a 20-byte write needs 30, so two steps are added and
// 32 arrives here.
void CMemoryStream::Resize(ULONGLONG capacity) {
    if (capacity > INT_MAX)
        AfxThrowMemoryException(); // more than the heap functions can be asked for
    bool fresh = m_memory.buffer == nullptr;
    auto* grown = static_cast<BYTE*>(
        __safe_realloc(m_memory.buffer, static_cast<int>(capacity), kSourceName, __LINE__));
    if (fresh) {
        // A stream that starts a new buffer at a position kept from a detached one must
        // not show stale heap bytes below it; the buffer is the stream's own.
        std::memset(grown, 0, static_cast<size_t>(capacity));
        m_ownsBuffer = TRUE;
    }
    m_memory.buffer = grown;
    m_memory.capacity = static_cast<DWORD>(capacity);
}
