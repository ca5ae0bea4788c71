#pragma once

// A stream over a global memory block, the form data takes to the clipboard and to data
// transfer. The block stays locked while the stream holds it.

#include "platform/GlobalMemory.h"
#include "tavrel/Stream.h"

class TAVREL_API CGlobalMemoryStream : public CStream {
    DECLARE_DYNAMIC(CGlobalMemoryStream)
public:
    CGlobalMemoryStream();
    ~CGlobalMemoryStream() override;

    CGlobalMemoryStream(const CGlobalMemoryStream&) = delete;
    CGlobalMemoryStream& operator=(const CGlobalMemoryStream&) = delete;

    // A new owned, zero-filled, moveable block, kept locked; failure throws string 4115
    // with the system's reason inside.
    void Create(int capacity, int growthStep);
    // Takes the caller's block (not owned) and locks it; the whole block is the stream.
    void Attach(HGLOBAL block, int growthStep);
    // Unlocks the block and hands it over; size and position keep their values.
    HGLOBAL Detach();
    // Unlocks and frees the block, owned or not.
    void Empty();
    BOOL NotCreated() const { return m_hMemory == nullptr; }
    void SetAutoDelete(BOOL autoDelete) { m_ownsBlock = autoDelete; }
    const void* GetMemoryBufferPointer() const { return m_memory.buffer; }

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

    HGLOBAL m_hMemory;
    BOOL m_ownsBlock;
    DWORD m_growthStep;
};
