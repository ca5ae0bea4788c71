#include "tavrel/GlobalMemoryStream.h"

#include <cstring>

#include "MemoryStreamRules.h"
#include "platform/LastError.h"

IMPLEMENT_DYNAMIC(CGlobalMemoryStream, CStream)

using namespace MemoryStreamRules;

namespace {
constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;
}

CGlobalMemoryStream::CGlobalMemoryStream()
    : m_hMemory(nullptr), m_ownsBlock(FALSE), m_data(nullptr), m_size(0), m_capacity(0),
      m_growthStep(0), m_position(0) {}

CGlobalMemoryStream::~CGlobalMemoryStream() {
    if (!m_hMemory)
        return;
    GlobalUnlock(m_hMemory);
    if (m_ownsBlock)
        GlobalFree(m_hMemory);
}

void CGlobalMemoryStream::Create(int capacity, int growthStep) {
    HGLOBAL block =
        capacity < 0 ? nullptr : GlobalAlloc(kBlockFlags, static_cast<SIZE_T>(capacity));
    if (!block) {
        if (capacity < 0)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ThrowChainedException(GetLastErrorException(), kCannotExtend);
    }
    m_hMemory = block;
    m_ownsBlock = TRUE;
    m_data = static_cast<BYTE*>(GlobalLock(block));
    m_size = 0;
    m_capacity = static_cast<DWORD>(capacity);
    m_growthStep = static_cast<DWORD>(growthStep);
    m_position = 0;
}

void CGlobalMemoryStream::Attach(HGLOBAL block, int growthStep) {
    m_hMemory = block;
    m_ownsBlock = FALSE;
    m_data = static_cast<BYTE*>(GlobalLock(block));
    m_size = m_capacity = m_data ? static_cast<DWORD>(GlobalSize(block)) : 0;
    m_growthStep = static_cast<DWORD>(growthStep);
    m_position = 0;
}

HGLOBAL CGlobalMemoryStream::Detach() {
    HGLOBAL block = m_hMemory;
    if (block)
        GlobalUnlock(block);
    m_hMemory = nullptr;
    m_data = nullptr;
    m_capacity = 0;
    return block;
}

void CGlobalMemoryStream::Empty() {
    if (!m_hMemory)
        return;
    GlobalUnlock(m_hMemory);
    GlobalFree(m_hMemory);
    m_hMemory = nullptr;
    m_data = nullptr;
    m_size = m_capacity = m_position = 0;
}

void CGlobalMemoryStream::SeekToPos(DWORD position) {
    CheckSeek(position, m_size);
    m_position = position;
}

void CGlobalMemoryStream::Skip(int count) {
    SeekToPos(SkipTarget(m_position, count, m_size));
}

void CGlobalMemoryStream::InternalRead(void* buffer, DWORD count) {
    CheckRead(m_position, count, m_size, m_capacity);
    // The position moves first so the copy is the last thing done.
    DWORD at = m_position;
    m_position += count;
    CopyBytes(buffer, m_data + at, count);
}

void CGlobalMemoryStream::InternalWrite(const void* data, DWORD count) {
    ULONGLONG needed = static_cast<ULONGLONG>(m_position) + count;
    if (needed > m_capacity)
        return GrowAndWrite(data, count);
    DWORD at = m_position;
    m_position += count;
    if (m_position > m_size)
        m_size = m_position;
    CopyBytes(m_data + at, data, count);
}

void CGlobalMemoryStream::GrowAndWrite(const void* data, DWORD count) {
    Grow(static_cast<ULONGLONG>(m_position) + count);
    CGlobalMemoryStream::InternalWrite(data, count); // not again through a subclass
}

void CGlobalMemoryStream::Grow(ULONGLONG needed) {
    ULONGLONG capacity = GrownCapacity(m_capacity, m_growthStep, needed);
    // The block may only move while unlocked; on failure the old block is locked again,
    // so the stream stays usable with the capacity it had.
    if (m_hMemory)
        GlobalUnlock(m_hMemory);
    HGLOBAL grown = GlobalReAlloc(m_hMemory, static_cast<SIZE_T>(capacity), GMEM_ZEROINIT);
    if (!grown) {
        DWORD error = GetLastError();
        if (m_hMemory)
            m_data = static_cast<BYTE*>(GlobalLock(m_hMemory));
        ThrowChainedException(GetLastErrorException(error), kCannotExtend);
    }
    m_hMemory = grown;
    m_data = static_cast<BYTE*>(GlobalLock(grown));
    m_capacity = static_cast<DWORD>(capacity);
}
