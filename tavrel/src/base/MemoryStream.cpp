#include "tavrel/MemoryStream.h"

#include <climits>
#include <cstring>

#include "MemoryStreamRules.h"
#include "platform/Exception.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CMemoryStream, CStream)

using namespace MemoryStreamRules;

namespace {
constexpr const char* kSourceName = "Tavrel\\MemoryStream";
}

CMemoryStream::CMemoryStream()
    : m_ownsBuffer(FALSE), m_buffer(nullptr), m_size(0), m_capacity(0), m_growthStep(0),
      m_position(0) {}

CMemoryStream::CMemoryStream(const void* buffer, int size) : CMemoryStream() {
    Attach(buffer, size);
}

CMemoryStream::CMemoryStream(int capacity, int growthStep) : CMemoryStream() {
    Create(capacity, growthStep);
}

CMemoryStream::~CMemoryStream() {
    if (m_ownsBuffer)
        safe_free(m_buffer);
}

void CMemoryStream::Create(int capacity, int growthStep) {
    m_buffer = static_cast<BYTE*>(__safe_malloc(capacity, kSourceName, __LINE__));
    m_ownsBuffer = TRUE;
    m_size = 0;
    m_capacity = static_cast<DWORD>(capacity);
    m_growthStep = static_cast<DWORD>(growthStep);
    m_position = 0;
}

void CMemoryStream::Attach(const void* buffer, int size) {
    // The caller lends the buffer for reading and overwriting in place.
    m_buffer = static_cast<BYTE*>(const_cast<void*>(buffer));
    m_ownsBuffer = FALSE;
    m_size = m_capacity = buffer && size > 0 ? static_cast<DWORD>(size) : 0;
    m_growthStep = 0;
    m_position = 0;
}

void* CMemoryStream::Detach() {
    void* buffer = m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    return buffer;
}

void CMemoryStream::Reset() {
    m_size = 0;
    m_position = 0;
}

void CMemoryStream::Free() {
    if (m_ownsBuffer)
        safe_free(m_buffer);
    m_buffer = nullptr;
    m_size = m_capacity = m_position = 0;
}

void CMemoryStream::SeekToPos(DWORD position) {
    CheckSeek(position, m_size);
    m_position = position;
}

void CMemoryStream::Skip(int count) {
    SeekToPos(SkipTarget(m_position, count, m_size));
}

void CMemoryStream::InternalRead(void* buffer, DWORD count) {
    CheckRead(m_position, count, m_size, m_capacity);
    // The position moves first so the copy is the last thing done.
    DWORD at = m_position;
    m_position += count;
    CopyBytes(buffer, m_buffer + at, count);
}

void CMemoryStream::InternalWrite(const void* data, DWORD count) {
    ULONGLONG needed = static_cast<ULONGLONG>(m_position) + count;
    if (needed > m_capacity)
        return GrowAndWrite(data, count);
    DWORD at = m_position;
    m_position += count;
    if (m_position > m_size)
        m_size = m_position;
    CopyBytes(m_buffer + at, data, count);
}

void CMemoryStream::GrowAndWrite(const void* data, DWORD count) {
    Grow(static_cast<ULONGLONG>(m_position) + count);
    CMemoryStream::InternalWrite(data, count); // not again through a subclass
}

void CMemoryStream::Grow(ULONGLONG needed) {
    ULONGLONG capacity = GrownCapacity(m_capacity, m_growthStep, needed);
    if (capacity > INT_MAX)
        AfxThrowMemoryException(); // more than the heap functions can be asked for
    bool fresh = m_buffer == nullptr;
    auto* grown = static_cast<BYTE*>(
        __safe_realloc(m_buffer, static_cast<int>(capacity), kSourceName, __LINE__));
    if (fresh) {
        // A stream that starts a new buffer at a position kept from a detached one must
        // not show stale heap bytes below it; the buffer is the stream's own.
        std::memset(grown, 0, static_cast<size_t>(capacity));
        m_ownsBuffer = TRUE;
    }
    m_buffer = grown;
    m_capacity = static_cast<DWORD>(capacity);
}
