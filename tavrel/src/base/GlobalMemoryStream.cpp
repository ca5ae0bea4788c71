/*
 * Keeps a growable byte stream in a movable global memory block. Create allocates a block that the
 * stream owns, Attach uses a caller's block without owning it, and either way the block stays
 * locked while held, so m_memory.buffer is a plain pointer into it. Seeking, reading and writing
 * are passed to MemoryStreamBody, which gets the stream itself. Resize can move the block and
 * therefore renews the pointer, and Detach gives the block away unlocked.
 */
#include "tavrel/GlobalMemoryStream.h"

#include <cstring>
#include <typeinfo>

#include "MemoryStreamBody.h"
#include "platform/LastError.h"

IMPLEMENT_DYNAMIC(CGlobalMemoryStream, CStream)

namespace {
constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;
}

CGlobalMemoryStream::CGlobalMemoryStream()
    : m_hMemory(nullptr), m_ownsBlock(FALSE), m_growthStep(0) {}

CGlobalMemoryStream::~CGlobalMemoryStream() {
    if (!m_hMemory)
        return;
    GlobalUnlock(m_hMemory);
    // An attached block is only unlocked, since its handle still belongs to whoever passed it in.
    if (m_ownsBlock)
        GlobalFree(m_hMemory);
}

void CGlobalMemoryStream::Create(int capacity, int growthStep) {
    HGLOBAL block =
        capacity < 0 ? nullptr : GlobalAlloc(kBlockFlags, static_cast<SIZE_T>(capacity));
    if (!block) {
        // A negative capacity never reaches GlobalAlloc, so the error that the exception reports
        // has to be set by hand.
        if (capacity < 0)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ThrowChainedException(GetLastErrorException(), IDS_MEMORY_STREAM_CANNOT_EXTEND);
    }
    m_hMemory = block;
    m_ownsBlock = TRUE;
    m_memory.buffer = static_cast<BYTE*>(GlobalLock(block));
    m_memory.size = 0;
    m_memory.capacity = static_cast<DWORD>(capacity);
    m_growthStep = static_cast<DWORD>(growthStep);
    m_memory.position = 0;
}

void CGlobalMemoryStream::Attach(HGLOBAL block, int growthStep) {
    m_hMemory = block;
    m_ownsBlock = FALSE;
    m_memory.buffer = static_cast<BYTE*>(GlobalLock(block));
    // The whole block counts as data already written, and GlobalSize may report more than was
    // asked for at allocation. A block that cannot be locked gives an empty stream.
    m_memory.size = m_memory.capacity = m_memory.buffer ? static_cast<DWORD>(GlobalSize(block)) : 0;
    m_growthStep = static_cast<DWORD>(growthStep);
    m_memory.position = 0;
}

HGLOBAL CGlobalMemoryStream::Detach() {
    HGLOBAL block = m_hMemory;
    if (block)
        GlobalUnlock(block);
    m_hMemory = nullptr;
    m_memory.buffer = nullptr;
    m_memory.capacity = 0;
    return block;
}

void CGlobalMemoryStream::Empty() {
    if (!m_hMemory)
        return;
    GlobalUnlock(m_hMemory);
    GlobalFree(m_hMemory);
    m_hMemory = nullptr;
    m_memory.buffer = nullptr;
    m_memory.size = m_memory.capacity = m_memory.position = 0;
}

void CGlobalMemoryStream::SeekToPos(DWORD position) {
    MemoryStreamBody::Seek(*this, position);
}

void CGlobalMemoryStream::Skip(int count) {
    MemoryStreamBody::Skip(*this, count);
}

void CGlobalMemoryStream::InternalRead(void* buffer, DWORD count) {
    MemoryStreamBody::Read(*this, buffer, count);
}

void CGlobalMemoryStream::InternalWrite(const void* data, DWORD count) {
    // True for an object of exactly this class, false for one of a derived class.
    m_memory.direct = typeid(*this) == typeid(CGlobalMemoryStream);
    MemoryStreamBody::Write(*this, data, count);
}

void CGlobalMemoryStream::GrowAndWrite(const void* data, DWORD count) {
    MemoryStreamBody::GrowAndWrite(*this, data, count);
}

void CGlobalMemoryStream::Resize(ULONGLONG capacity) {
    // The block may only move while unlocked; on failure the old block is locked again,
    // so the stream stays usable with the capacity it had.
    if (m_hMemory)
        GlobalUnlock(m_hMemory);
    HGLOBAL grown = GlobalReAlloc(m_hMemory, static_cast<SIZE_T>(capacity), GMEM_ZEROINIT);
    if (!grown) {
        // Saved first, because GlobalLock below can overwrite the last error.
        DWORD error = GetLastError();
        if (m_hMemory)
            m_memory.buffer = static_cast<BYTE*>(GlobalLock(m_hMemory));
        ThrowChainedException(GetLastErrorException(error), IDS_MEMORY_STREAM_CANNOT_EXTEND);
    }
    m_hMemory = grown;
    m_memory.buffer = static_cast<BYTE*>(GlobalLock(grown));
    m_memory.capacity = static_cast<DWORD>(capacity);
}
