#pragma once

// A whole file mapped as one view, for reading or for reading and writing. The file is
// held without sharing while it is mapped. Sizes are 32-bit: the whole file is one view.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"

class TAVREL_API CMappedFile : public CObject {
    DECLARE_DYNAMIC(CMappedFile)
public:
    CMappedFile() = default;
    ~CMappedFile() override;

    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Creates a new file (never an existing one) of size bytes, all zero, mapped for
    // writing. 1, or 0 on any failure (a file created before mapping failed is deleted).
    BOOL CreateFileA(const char* path, DWORD size);
    // Opens an existing file without sharing and maps all of it. An empty file cannot be
    // mapped and is refused.
    BOOL OpenFile(const char* path, BOOL writable);
    // Maps an already open file. On success the object owns the handle; on failure the
    // handle stays the caller's.
    BOOL AttachOpenFile(HANDLE file, BOOL writable);

    void* GetViewBase() const { return m_view; }
    // No range check: callers check against GetSize.
    void* GetViewOffset(DWORD offset) const { return static_cast<BYTE*>(m_view) + offset; }
    DWORD GetSize() const { return m_size; }
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    // Lengthens the file to newSize (zero-filled). A writable view holds address space
    // ahead of the file, so growth within it keeps the view base; beyond it the file is
    // mapped anew and every address taken from the view before is stale. A size not above
    // the present one changes nothing. On failure the file and its view stay as they were.
    BOOL ExtendFile(DWORD newSize);
    // Writes size bytes at offset (inside the file) through the file's handle: the view
    // shows them at once, and its pages are not written, so a flush need not make them
    // read-only in the view one at a time. FALSE (nothing written) when the handle refuses.
    BOOL WriteThroughHandle(DWORD offset, const void* data, DWORD size);
    // For a caller that writes through the handle only: growth then leaves the new pages
    // to be mapped when touched instead of making them present and writable at once.
    void SetWritesThroughHandle(BOOL on) { m_writesThroughHandle = on; }
    BOOL Flush();
    void Close();
    void EnsureClosed();

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    void* m_view = nullptr;
    BOOL m_writable = FALSE;
    BOOL m_writesThroughHandle = FALSE;
    DWORD m_size = 0;
    // Bytes of address space the view spans (its size or more).
    ULONGLONG m_room = 0;
    // The file's size at the last flush (or when opened; 0 for a new file): the pages past
    // it were added since.
    DWORD m_flushedSize = 0;
};

TAVREL_API void AppendStringToBuffer(CByteArray& buffer, const char* text);
TAVREL_API void AppendDataToBuffer(CByteArray& buffer, const void* data, unsigned long length);
// Exchanges the bytes of each 16-bit unit: little-endian UTF-16 to big-endian and back.
TAVREL_API void SwapByteOrder(unsigned short* units, int count);
TAVREL_API void SwapByteOrderInString(StringW& text);
