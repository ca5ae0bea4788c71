#pragma once

// The 64 KB window cache shared by the streams over a file and over a structured-storage
// stream. Reads and writes go to one cached window of the backing store; the store
// changes only when a modified window is written back: at a window change and at Flush.
// Closing or destroying the stream does not write back; writers call Flush first.
// A derived stream supplies the store's three operations and the message ids of its own
// failures.

#include <memory>

#include "tavrel/Stream.h"

class TAVREL_API CWindowedStream : public CStream {
    DECLARE_DYNAMIC(CWindowedStream)
public:
    ~CWindowedStream() override;

    DWORD GetSize() const override { return m_size; }
    DWORD GetCurrentPos() const override { return m_position; }
    void Flush() override;
    void SeekToPos(DWORD position) override;
    void Skip(int count) override;
    void SetEndOfStream() override;

protected:
    // String ids of the range checks and of a write that cannot be made, and the error
    // codes inside the latter: no store attached, and a stream that would pass 4 GB - 1.
    struct Messages {
        UINT seekPastEnd;
        UINT readPastEnd;
        UINT skipPastEnd;
        UINT writeFailed;
        DWORD noStoreCode;
        DWORD tooLargeCode;
    };
    explicit CWindowedStream(const Messages& messages);

    // The store: exactly count bytes at offset, or throw.
    virtual void ReadStore(DWORD offset, BYTE* buffer, DWORD count) = 0;
    virtual void WriteStore(DWORD offset, const BYTE* data, DWORD count) = 0;
    // Sets the store's length to size, or throws.
    virtual void TruncateStore(DWORD size) = 0;

    // Allocates the cache for a store of size bytes and loads the first window.
    void StartWindows(DWORD size);
    // Forgets the cache and every position, without writing back.
    void ResetWindows();
    bool HasCache() const { return m_cache != nullptr; }

    void InternalRead(void* buffer, DWORD count) override;
    void InternalWrite(const void* data, DWORD count) override;

private:
    void LoadWindow();
    void WriteBack();

    Messages m_messages;
    std::unique_ptr<BYTE[]> m_cache;
    DWORD m_window;
    DWORD m_position;
    DWORD m_size;
    BOOL m_modified;
};
