#pragma once

// CDataBuffer: a block of bytes with its size and whether the buffer frees it; it copies,
// merges, compares and hands over blocks, also to a global-memory handle for the
// clipboard. CDataCache: a list of cached blocks freed all at once. Blocks the buffer
// allocates come from the checked allocator and are freed with safe_free.

#include "platform/GlobalMemory.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CMemoryStream;

class TAVREL_API CDataBuffer : public CObject {
    DECLARE_DYNAMIC(CDataBuffer)
public:
    CDataBuffer();
    CDataBuffer(void* data, unsigned long size, bool owned);
    ~CDataBuffer() override;
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    void Free();
    void Attach(void* data, unsigned long size, bool owned);
    // Uninitialised bytes.
    void Create(unsigned long size);
    void AttachCopy(const void* data, unsigned long size);
    void AttachCopy(const CDataBuffer& other);
    void AttachMerged(const void* first, unsigned long firstSize, const void* second,
                      unsigned long secondSize);
    // The caller owns the block from now on.
    void* Detach();
    void TakeoverBuffer(CDataBuffer& other);
    // Takes the stream's buffer; the stream must own it.
    void TakeoverFromStream(CMemoryStream& stream);

    void* GetBuffer() { return m_data; }
    const void* GetBuffer() const { return m_data; }
    unsigned long GetSize() const { return m_size; }
    // Null when the offset is not inside the block.
    void* GetBufferOffset(unsigned long offset);
    const void* GetBufferOffset(unsigned long offset) const;

    bool IsEqual(const CDataBuffer& other) const;
    bool IsEqual(const void* data, unsigned long size) const;

    // The caller deletes the buffers and frees the handle these return.
    CDataBuffer* AllocateDuplicate() const;
    HGLOBAL AllocateGlobalMemoryCopy() const;
    static CDataBuffer* AllocateCopy(const void* data, unsigned long size);
    static CDataBuffer* AllocateMerged(const void* first, unsigned long firstSize,
                                       const void* second, unsigned long secondSize);

private:
    void* m_data;
    DWORD m_size;
    bool m_owned;
};

class TAVREL_API CDataCache : public CObject {
    DECLARE_DYNAMIC(CDataCache)
public:
    explicit CDataCache(unsigned long limit = 0);
    ~CDataCache() override;
    CDataCache(const CDataCache&) = delete;
    CDataCache& operator=(const CDataCache&) = delete;

    void DeleteAllObjects();

private:
    struct Entry {
        DWORD key;
        void* block;
        DWORD size;
    };
    Entry* m_entries;
    int m_count;
    DWORD m_limit;
    DWORD m_total;
};
