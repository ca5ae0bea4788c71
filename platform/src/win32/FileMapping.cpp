#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/LastError.h"
#include "win32/FileObject.h"

namespace {

class CFileMappingObject : public CKernelObject {
public:
    CFileMappingObject(std::shared_ptr<CFileObject> file, std::uint64_t size, bool writable)
        : m_file(std::move(file)), m_size(size), m_writable(writable) {}

    std::shared_ptr<CFileObject> m_file;
    std::uint64_t m_size;
    bool m_writable;
};

struct View {
    std::size_t length;
    std::shared_ptr<CFileMappingObject> mapping;
    bool writable;
};

// Views by base address, so that flushing and unmapping find their length and a stray
// address is refused instead of unmapping someone else's memory.
std::mutex g_viewsLock;
std::map<const void*, View> g_views;

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name) {
    if (attributes != nullptr || name != nullptr ||
        (protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<CFileObject> object = LookupKernelObjectAs<CFileObject>(file);
    if (!object)
        return nullptr;
    bool writable = protect == PAGE_READWRITE;
    if (!(object->m_access & GENERIC_READ) || (writable && !(object->m_access & GENERIC_WRITE))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat info;
    if (::fstat(object->m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::uint64_t current = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t maximum = (std::uint64_t(maximumSizeHigh) << 32) | maximumSizeLow;
    if (maximum == 0) {
        if (current == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        maximum = current;
    } else if (maximum > current) {
        if (!writable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Lengthen the file now, with its space reserved: the mapping promises those
        // bytes, and a full disk must show here, not as SIGBUS at the first touch.
        if (int error = ReserveFileLength(object->m_fd, static_cast<off_t>(maximum))) {
            SetLastError(ErrorFromErrno(error));
            return nullptr;
        }
    }
    HANDLE handle =
        RegisterKernelObject(std::make_shared<CFileMappingObject>(object, maximum, writable));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes) {
    std::shared_ptr<CFileMappingObject> object = LookupKernelObjectAs<CFileMappingObject>(mapping);
    if (!object)
        return nullptr;
    if (offsetHigh != 0 || offsetLow != 0 || bytes > object->m_size ||
        (desiredAccess & ~(FILE_MAP_READ | FILE_MAP_WRITE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (write && !object->m_writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(object->m_size);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    void* base = ::mmap(nullptr, length, protection, MAP_SHARED, object->m_file->m_fd, 0);
    if (base == MAP_FAILED) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        g_views[base] = View{length, object, write};
    }
    SetLastError(ERROR_SUCCESS);
    return base;
}

LPVOID MapViewOfFileAhead(HANDLE mapping, DWORD desiredAccess, SIZE_T addressSpace) {
    std::shared_ptr<CFileMappingObject> object = LookupKernelObjectAs<CFileMappingObject>(mapping);
    if (!object)
        return nullptr;
    if ((desiredAccess & ~(FILE_MAP_READ | FILE_MAP_WRITE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (write && !object->m_writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A shared mapping may reach past the file's end: those pages fault until the file is
    // lengthened, and then show its new bytes where they lie, without mapping again.
    std::size_t length = std::max<std::size_t>(addressSpace, object->m_size);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    void* base = ::mmap(nullptr, length, protection, MAP_SHARED, object->m_file->m_fd, 0);
    if (base == MAP_FAILED) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        g_views[base] = View{length, object, write};
    }
    SetLastError(ERROR_SUCCESS);
    return base;
}

BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes) {
    std::lock_guard<std::mutex> guard(g_viewsLock);
    // The address may lie inside a view; find the view that holds it.
    auto it = g_views.upper_bound(base);
    if (it == g_views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    auto start = static_cast<const char*>(it->first);
    auto at = static_cast<const char*>(base);
    if (at >= start + it->second.length) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    std::size_t rest = it->second.length - static_cast<std::size_t>(at - start);
    std::size_t length = bytes == 0 || bytes > rest ? rest : bytes;
    // msync wants a page-aligned start.
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t lead = static_cast<std::size_t>(at - start) % static_cast<std::size_t>(page);
    if (::msync(const_cast<char*>(at - lead), length + lead, MS_SYNC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL PrepareViewForWriting(LPVOID address, SIZE_T bytes) {
    auto at = static_cast<char*>(address);
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        auto it = g_views.upper_bound(address);
        if (it == g_views.begin()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        --it;
        auto start = static_cast<const char*>(it->first);
        if (!it->second.writable || at < start || bytes > it->second.length ||
            static_cast<std::size_t>(at - start) > it->second.length - bytes) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
    }
    if (bytes == 0)
        return TRUE;
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t lead = reinterpret_cast<std::uintptr_t>(at) % static_cast<std::size_t>(page);
    // One call maps every page where the first touch of each would fault (and under a
    // virtual machine's shadow tables, fault twice). Kernels before 5.14 do not know the
    // advice; the pages then fault as before.
    if (::madvise(at - lead, bytes + lead, MADV_POPULATE_WRITE) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL ReleaseViewPages(LPVOID address, SIZE_T bytes) {
    auto at = static_cast<char*>(address);
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        auto it = g_views.upper_bound(address);
        if (it == g_views.begin()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        --it;
        auto start = static_cast<const char*>(it->first);
        if (at < start || bytes > it->second.length ||
            static_cast<std::size_t>(at - start) > it->second.length - bytes) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
    }
    if (bytes == 0)
        return TRUE;
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t lead = reinterpret_cast<std::uintptr_t>(at) % static_cast<std::size_t>(page);
    // Every view is a shared mapping of its file: dropping its page-table entries hands
    // the dirty pages to the file's cache, where a flush writes them back without first
    // making each one read-only here (a cross-processor TLB flush per page).
    if (::madvise(at - lead, bytes + lead, MADV_DONTNEED) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL UnmapViewOfFile(LPCVOID base) {
    View view;
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        auto it = g_views.find(base);
        if (it == g_views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        g_views.erase(it);
    }
    ::munmap(const_cast<void*>(base), view.length);
    return TRUE;
}
