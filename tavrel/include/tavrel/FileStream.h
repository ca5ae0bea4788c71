#pragma once

// A stream over a file handle, through one cached 64 KB window of the file, so the many
// small reads and writes of a record cost no system call each. The file on disk changes
// only when a modified window is written back: at a window change and at Flush.
// Closing, detaching or destroying the stream does not write back; writers call Flush
// first.

#include "platform/CString.h"
#include "tavrel/WindowedStream.h"

class TAVREL_API CFileStream : public CWindowedStream {
    DECLARE_DYNAMIC(CFileStream)
public:
    CFileStream();
    ~CFileStream() override;

    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // CreateFileA with these values, sequential scanning asked for unless random access
    // is. FALSE when the file cannot be opened (the last error tells why); otherwise the
    // result of AttachFile.
    BOOL Open(const char* fileName, DWORD access, DWORD shareMode, DWORD creationDisposition,
              DWORD flagsAndAttributes);
    // Takes the open handle and loads the first window. A stream that was open first
    // closes its previous handle (without writing back).
    BOOL AttachFile(HANDLE file);
    void Close();
    // Hands the handle back without closing it; the stream is closed.
    HANDLE DetachHandle();
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    CString GetFilename() const { return m_fileName; }
    BOOL IsEOF() const { return GetCurrentPos() == GetSize(); }

protected:
    void ReadStore(DWORD offset, BYTE* buffer, DWORD count) override;
    void WriteStore(DWORD offset, const BYTE* data, DWORD count) override;
    void TruncateStore(DWORD size) override;

private:
    void MoveFilePointer(DWORD offset);

    HANDLE m_hFile;
    CString m_fileName;
};
