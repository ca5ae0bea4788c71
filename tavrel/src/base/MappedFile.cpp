#include "tavrel/MappedFile.h"

#include <cstring>

#include "platform/File.h"
#include "platform/FileMapping.h"

IMPLEMENT_DYNAMIC(CMappedFile, CObject)

namespace {

// Maps all size bytes of the file; the mapping handle is closed at once, the view keeps
// the mapping alive.
void* MapWhole(HANDLE file, DWORD size, bool writable) {
    HANDLE mapping = ::CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                          0, size, nullptr);
    if (mapping == nullptr)
        return nullptr;
    void* view = ::MapViewOfFile(mapping, writable ? FILE_MAP_WRITE | FILE_MAP_READ : FILE_MAP_READ,
                                 0, 0, 0);
    ::CloseHandle(mapping);
    return view;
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
    void* view = size != 0 ? MapWhole(file, size, true) : nullptr;
    if (view == nullptr) {
        ::CloseHandle(file);
        return 0;
    }
    std::memset(view, 0, size);
    m_hFile = file;
    m_view = view;
    m_size = size;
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
    if (size == INVALID_FILE_SIZE || size == 0)
        return 0;
    void* view = MapWhole(file, size, writable != 0);
    if (view == nullptr)
        return 0;
    m_hFile = file;
    m_view = view;
    m_size = size;
    m_writable = writable != 0;
    return 1;
}

BOOL CMappedFile::ExtendFile(DWORD newSize) {
    if (m_size >= newSize)
        return 1;
    // The new view is made while the old one still stands: the mapping reserves the new
    // space, and when it cannot (a full disk) the file and the old view stay as they were.
    void* view = MapWhole(m_hFile, newSize, true);
    if (view == nullptr)
        return 0;
    if (m_view != nullptr)
        ::UnmapViewOfFile(m_view);
    std::memset(static_cast<BYTE*>(view) + m_size, 0, newSize - m_size);
    m_view = view;
    m_size = newSize;
    return 1;
}

BOOL CMappedFile::Flush() {
    if (m_view == nullptr)
        return FALSE;
    return ::FlushViewOfFile(m_view, 0);
}

void CMappedFile::Close() {
    if (m_view != nullptr) {
        ::FlushViewOfFile(m_view, 0);
        ::UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_size = 0;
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
