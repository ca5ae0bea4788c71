#pragma once

// The stream the system builds and parses records in: over a heap buffer of its own
// (growable by a fixed step) or over a caller's buffer (fixed size, not copied).

#include "tavrel/Stream.h"

class TAVREL_API CMemoryStream : public CStream {
    DECLARE_DYNAMIC(CMemoryStream)
public:
    // Without a buffer: Create or Attach comes first.
    CMemoryStream();
    // Over the caller's buffer, to read and overwrite; it cannot grow.
    CMemoryStream(const void* buffer, int size);
    CMemoryStream(int capacity, int growthStep);
    ~CMemoryStream() override;

    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    // A new owned buffer of capacity bytes (from __safe_malloc); growthStep 0 makes a
    // stream that cannot grow. A buffer held before is not freed.
    void Create(int capacity, int growthStep);
    // As the constructor over a caller's buffer; a buffer held before is not freed.
    void Attach(const void* buffer, int size);
    // Hands the buffer over (an owned one is freed with safe_free by its new holder);
    // size and position keep their values, so GetSize tells how much of it is in use.
    void* Detach();
    void Reset();
    void Free();
    void SetAutoDelete(BOOL autoDelete) { m_ownsBuffer = autoDelete; }
    // Valid until the next write that grows the stream.
    const void* GetMemoryBufferPointer() const { return m_memory.buffer; }
    BOOL IsEOF() const { return m_memory.position == m_memory.size; }

    DWORD GetSize() const override { return m_memory.size; }
    DWORD GetCurrentPos() const override { return m_memory.position; }
    void Flush() override {}
    void SetEndOfStream() override { m_memory.size = m_memory.position; }
    void SeekToPos(DWORD position) override;
    void Skip(int count) override;

protected:
    void InternalRead(void* buffer, DWORD count) override;
    void InternalWrite(const void* data, DWORD count) override;

private:
    // The primitives' bodies, shared with the other memory stream.
    friend struct MemoryStreamBody;
    // Kept apart from the write, so a write that fits is a short leaf function.
    [[gnu::noinline]] void GrowAndWrite(const void* data, DWORD count);
    // The storage's part of growing: the new capacity is already worked out.
    void Resize(ULONGLONG capacity);

    BOOL m_ownsBuffer;
    DWORD m_growthStep;
};
