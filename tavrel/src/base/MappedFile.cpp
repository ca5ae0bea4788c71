#include "tavrel/MappedFile.h"

#include <algorithm>
#include <cstring>

#include "platform/File.h"
#include "platform/FileMapping.h"
#include "platform/LastError.h"

IMPLEMENT_DYNAMIC(CMappedFile, CObject)

namespace {

// Mapped files are handled in pages of this size.
constexpr ULONGLONG kPage = 4096;
// Growth makes at most this much of the new space present at once.
constexpr DWORD kPrepareBytes = 1u << 20;

// A writable view holds address space for more than the file, so that growth mostly only
// lengthens the file: twice the size, at least 1 MB, never more than a 32-bit file needs.
ULONGLONG RoomFor(DWORD size) {
    return std::min<ULONGLONG>(std::max<ULONGLONG>(2ull * size, 1ull << 20), 1ull << 32);
}

// Maps all size bytes of the file, in a view of room bytes when room is not 0; the
// mapping handle is closed at once, the view keeps the mapping alive.
void* MapWhole(HANDLE file, DWORD size, bool writable, ULONGLONG room = 0) {
    HANDLE mapping = ::CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                          0, size, nullptr);
    if (mapping == nullptr)
        return nullptr;
    DWORD access = writable ? FILE_MAP_WRITE | FILE_MAP_READ : FILE_MAP_READ;
    void* view = room != 0 ? ::MapViewOfFileAhead(mapping, access, static_cast<SIZE_T>(room))
                           : ::MapViewOfFile(mapping, access, 0, 0, 0);
    ::CloseHandle(mapping);
    return view;
}

// Lengthens the file to size bytes, as a mapping of that size does; the views stay.
bool Lengthen(HANDLE file, DWORD size) {
    HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (mapping == nullptr)
        return false;
    ::CloseHandle(mapping);
    return true;
}

} // namespace

CMappedFile::~CMappedFile() {
    EnsureClosed();
}

BOOL CMappedFile::CreateFileA(const char* path, DWORD size) {
    m_writable = TRUE;
    HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    ULONGLONG room = RoomFor(size);
    void* view = size != 0 ? MapWhole(file, size, true, room) : nullptr;
    if (view == nullptr) {
        // A file that could not be given its length (a full disk) is not left behind
        // empty, where the next open would refuse it.
        DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::DeleteFileA(path);
        ::SetLastError(error);
        return 0;
    }
    // The file was made new and lengthened by reserving its space: it reads as zeros
    // already, and touching every page here would only map each one early.
    m_hFile = file;
    m_view = view;
    m_size = size;
    m_room = room;
    m_flushedSize = 0;
    return 1;
}

BOOL CMappedFile::OpenFile(const char* path, BOOL writable) {
    HANDLE file = ::CreateFileA(path, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    if (!AttachOpenFile(file, writable)) {
        ::CloseHandle(file);
        return 0;
    }
    return 1;
}

BOOL CMappedFile::AttachOpenFile(HANDLE file, BOOL writable) {
    DWORD size = ::GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE)
        return 0;
    if (size == 0) {
        // Nothing to map: refused as a mapping of an empty file is, with its reason.
        ::SetLastError(ERROR_FILE_INVALID);
        return 0;
    }
    ULONGLONG room = writable ? RoomFor(size) : size;
    void* view = MapWhole(file, size, writable != 0, writable ? room : 0);
    if (view == nullptr)
        return 0;
    m_hFile = file;
    m_view = view;
    m_size = size;
    m_room = room;
    m_flushedSize = size;
    m_writable = writable != 0;
    return 1;
}

BOOL CMappedFile::ExtendFile(DWORD newSize) {
    if (m_size >= newSize)
        return 1;
    if (newSize <= m_room) {
        // The view already spans the new size: only the file is lengthened (its space
        // reserved, so a full disk fails here with nothing changed), and the view base
        // stays where it is.
        if (!Lengthen(m_hFile, newSize))
            return 0;
    } else {
        // A new view with room ahead is made while the old one still stands, so a file that
        // cannot be lengthened keeps its old view and length.
        ULONGLONG room = RoomFor(newSize);
        void* view = MapWhole(m_hFile, newSize, true, room);
        if (view == nullptr)
            return 0;
        if (m_view != nullptr)
            ::UnmapViewOfFile(m_view);
        m_view = view;
        m_room = room;
    }
    // The lengthened file reads as zeros already; only the rest of the page that held the
    // old end is cleared by hand, where a stray write past the old end could lie. Touching
    // the rest would only fault its pages in early.
    DWORD pageEnd = static_cast<DWORD>(
        std::min<ULONGLONG>(newSize, (ULONGLONG(m_size) + kPage - 1) / kPage * kPage));
    if (pageEnd > m_size) {
        static const BYTE zeros[kPage] = {};
        BYTE* tail = static_cast<BYTE*>(m_view) + m_size;
        DWORD oldSize = m_size;
        m_size = newSize;
        if (!m_writesThroughHandle || !WriteThroughHandle(oldSize, zeros, pageEnd - oldSize))
            std::memset(tail, 0, pageEnd - oldSize);
    }
    // The new pages are about to be written (a growing file fills what it grew by): they
    // are made present in one call rather than one fault each. Only a first stretch, so a
    // large growth does not fill memory with pages nobody touches.
    if (newSize > pageEnd && !m_writesThroughHandle)
        ::PrepareViewForWriting(static_cast<BYTE*>(m_view) + pageEnd,
                                std::min<DWORD>(newSize - pageEnd, kPrepareBytes));
    m_size = newSize;
    return 1;
}

BOOL CMappedFile::WriteThroughHandle(DWORD offset, const void* data, DWORD size) {
    if (m_view == nullptr || !m_writable || ULONGLONG(offset) + size > m_size)
        return FALSE;
    return size == 0 || ::WriteFileAt(m_hFile, offset, data, size);
}

// The pages the file gained since the last flush are let go of first: written back while
// still in the view, each would be made read-only there one at a time, which costs more
// than mapping again the few that are touched later. Pages held before stay, so a file
// saved after every small change keeps its working pages. The view is a shared mapping,
// so its stores are the file's pages: one data sync of the file writes back only the
// pages changed since the last one (and the length when it grew), however large the view.
BOOL CMappedFile::Flush() {
    if (m_view == nullptr)
        return FALSE;
    if (!m_writable)
        return TRUE;
    if (m_size > m_flushedSize) {
        ULONGLONG from = ULONGLONG(m_flushedSize) / kPage * kPage;
        ::ReleaseViewPages(static_cast<BYTE*>(m_view) + from, m_size - from);
    }
    m_flushedSize = m_size;
    return ::FlushFileData(m_hFile);
}

void CMappedFile::Close() {
    if (m_view != nullptr) {
        // The view goes: none of its pages needs to stay for the last flush.
        if (m_writable)
            ::ReleaseViewPages(m_view, m_size);
        ::FlushViewOfFile(m_view, m_size);
        ::UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_size = 0;
    m_room = 0;
    m_flushedSize = 0;
}

void CMappedFile::EnsureClosed() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        Close();
}

void AppendStringToBuffer(CByteArray& buffer, const char* text) {
    AppendDataToBuffer(buffer, text, static_cast<unsigned long>(std::strlen(text)));
}

void AppendDataToBuffer(CByteArray& buffer, const void* data, unsigned long length) {
    if (length == 0)
        return;
    INT_PTR old = buffer.GetSize();
    buffer.SetSize(old + static_cast<INT_PTR>(length));
    std::memcpy(buffer.GetData() + old, data, length);
}

void SwapByteOrder(unsigned short* units, int count) {
    for (int i = count - 1; i >= 0; --i)
        units[i] = static_cast<unsigned short>((units[i] << 8) | (units[i] >> 8));
}

void SwapByteOrderInString(StringW& text) {
    int length = text.GetLength();
    WCHAR* buffer = text.GetBuffer(length);
    SwapByteOrder(reinterpret_cast<unsigned short*>(buffer), length);
    text.ReleaseBuffer(length);
}
