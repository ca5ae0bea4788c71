#pragma once

// A named stream of a structured-storage file, read and written through the same 64 KB
// window cache as the file stream. Flush writes the window into the storage; the file
// changes only when its COleFile commits.

#include "tavrel/WindowedStream.h"

class COleFile;
class IStream;

class TAVREL_API COleStream : public CWindowedStream {
    DECLARE_DYNAMIC(COleStream)
public:
    // Releases the stream; a modified window is not written.
    ~COleStream() override;

    COleStream(const COleStream&) = delete;
    COleStream& operator=(const COleStream&) = delete;

protected:
    void ReadStore(DWORD offset, BYTE* buffer, DWORD count) override;
    void WriteStore(DWORD offset, const BYTE* data, DWORD count) override;
    void TruncateStore(DWORD size) override;

private:
    friend class COleFile;
    COleStream();
    // Takes the stream and loads the first window; when that throws, the stream is
    // released and forgotten and the exception passes on.
    void Attach(IStream* stream);
    void Seek(DWORD offset);

    IStream* m_stream;
};
