// Printers' contexts: their page size, the document calls, and a drawing printer's pages
// written as a PDF file when the document ends.

#include <cairo-pdf.h>
#include <cairo.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <new>
#include <string>

#include "platform/DriveMap.h"
#include "platform/LastError.h"
#include "platform/Print.h"
#include "GdiObjects.h"
#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"

using namespace gdi;

namespace {

// The system's code for a device that could not be written.
constexpr DWORD ERROR_WRITE_FAULT_CODE = 29;

// The printer of a live printer context, under Lock(); null otherwise.
PrinterState* PrinterOf(HDC dc, DcObject** context = nullptr) {
    DcObject* found = FindDc(dc);
    if (context)
        *context = found;
    return found ? found->printer.get() : nullptr;
}

void LogDocument(DcObject& dc, std::string line) {
    if (dc.recording)
        Log(dc, std::move(line));
}

// Gathers cairo's bytes, so that the whole document is at hand before any file is touched.
cairo_status_t Gather(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Draws the pages as a PDF document into bytes; ERROR_SUCCESS or the reason it failed.
DWORD DrawPdf(const PrinterState& printer, std::string& bytes) {
    // Device units are pixels at 96 an inch; the file's are points.
    const double scale = 72.0 / 96.0;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
        Gather, &bytes, printer.width * scale, printer.height * scale);
    cairo_t* cr = cairo_create(pdf);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, printer.width);
    for (const std::vector<std::uint32_t>& page : printer.pages) {
        std::vector<unsigned char> rows(static_cast<size_t>(stride) * printer.height);
        for (int y = 0; y < printer.height; ++y)
            std::copy_n(
                page.data() + static_cast<size_t>(y) * printer.width, printer.width,
                reinterpret_cast<std::uint32_t*>(rows.data() + static_cast<size_t>(y) * stride));
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            rows.data(), CAIRO_FORMAT_RGB24, printer.width, printer.height, stride);
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status == CAIRO_STATUS_NO_MEMORY)
        return ERROR_NOT_ENOUGH_MEMORY;
    return status == CAIRO_STATUS_SUCCESS ? ERROR_SUCCESS : ERROR_WRITE_FAULT_CODE;
}

// Writes the bytes at the descriptor's place; ERROR_SUCCESS or the reason it failed.
DWORD WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT_CODE;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return ERROR_SUCCESS;
}

// The test limit of the file layer stands for a full disk here as it does for files
// written there.
bool PastLengthLimit(off_t length) {
    const off_t limit = FileLengthLimit();
    return limit && length > limit;
}

// The code for a file that could not be made: a missing folder is a missing path.
DWORD CreateError(int error) {
    return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error);
}

DWORD CloseError(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether an error in making or giving away a file is the want of a permission (which
// writing the file where it is may not need), not of space or anything else.
bool WantOfPermission(int error) {
    return error == EACCES || error == EPERM;
}

// The permissions a new file takes from the process's file-creation mask.
mode_t NewFileMode() {
    // Read, not set and put back: setting it would race with files other threads make.
    mode_t mask = 077; // kept private where the mask cannot be read
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The file a name stands for: the name itself, or, where it is a link, the file at the end
// of its links, whether that file is there yet or not. false with errno where the links
// go round.
bool FollowLinks(std::string& path) {
    // As many links as the system itself follows in one name.
    constexpr int kMostLinks = 40;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        std::string to(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
        if (length < 0)
            return true; // gone meanwhile: the name is the file
        to.resize(static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        if (to.empty() || to[0] != '/')
            to.insert(0, path, 0, path.rfind('/') + 1);
        path = std::move(to);
    }
    errno = ELOOP;
    return false;
}

// Holds SIGPIPE back from the calling thread while it lives: a reader that goes away fails
// the write with EPIPE instead of ending the host, which may not have said how it takes
// the signal. The signal the write raised is taken on the way out, one that waited before
// is left as it was.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        m_waitedBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        m_held = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before) == 0;
    }
    ~PipeSignalHeld() {
        if (!m_held)
            return;
        const int saved = errno;
        sigset_t pending;
        if (!m_waitedBefore && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
        errno = saved;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_before;
    bool m_waitedBefore = false;
    bool m_held = false;
};

// Writes the document into a device, or a pipe with a reader, as it comes; neither has a
// file to spoil. A pipe nobody reads is refused at once rather than waited on for ever.
DWORD WriteToDevice(const std::string& document, const std::string& target, bool pipe) {
    const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return pipe && errno == ENXIO ? ERROR_PIPE_NOT_CONNECTED : Win32ErrorFromErrno(errno);
    // Opened without waiting; written at the reader's pace.
    const int flags = ::fcntl(fd, F_GETFL);
    DWORD error = ERROR_SUCCESS;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = Win32ErrorFromErrno(errno);
    } else {
        const PipeSignalHeld held;
        error = WriteAll(fd, document);
    }
    const DWORD closed = CloseError(fd);
    return error == ERROR_SUCCESS ? closed : error;
}

// Reserves room for length bytes from the start of a file of size bytes: over its bytes
// too, which may lie in holes or on a disk that writes anew, where the file system can;
// past them at least. 0, or the errno value with the file as it was.
int Reserve(int fd, off_t length, off_t size) {
    if (PastLengthLimit(length))
        return ENOSPC;
    int error;
    do {
        error = ::fallocate(fd, 0, 0, length) == 0 ? 0 : errno;
    } while (error == EINTR);
    if (error == EOPNOTSUPP)
        return ReserveFileLength(fd, length);
    // A partial reservation may have lengthened the file; put the old length back.
    if (error != 0 && length > size)
        while (::ftruncate(fd, size) != 0 && errno == EINTR) {
        }
    return error;
}

// Writes the document over the file where it is, for a file that no new one can replace.
// The whole document is at hand and room for all of it is reserved before the first byte
// of the older one is touched, so that a full disk or a quota fails the print and leaves
// the file as it was. Past that point only an I/O error, a crash or a power cut can stop
// the write, and that leaves the file's start from the new document and the rest from the
// older one (or zeros past the older one's end).
DWORD WriteInPlace(const std::string& document, const std::string& target) {
    // Not waiting on a name that turned into a pipe since it was looked at.
    const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Win32ErrorFromErrno(errno);
    const off_t length = off_t(document.size());
    struct stat before;
    DWORD error = ERROR_SUCCESS;
    if (::fstat(fd, &before) != 0) {
        error = Win32ErrorFromErrno(errno);
    } else if (!S_ISREG(before.st_mode)) {
        error = ERROR_ACCESS_DENIED;
    } else {
        error = Win32ErrorFromErrno(Reserve(fd, length, before.st_size));
    }
    if (error == ERROR_SUCCESS)
        error = WriteAll(fd, document);
    if (error == ERROR_SUCCESS && ::ftruncate(fd, length) != 0)
        error = Win32ErrorFromErrno(errno);
    if (error == ERROR_SUCCESS && ::fsync(fd) != 0)
        error = Win32ErrorFromErrno(errno);
    const DWORD closed = CloseError(fd);
    return error == ERROR_SUCCESS ? closed : error;
}

// Makes a renamed file's new name last through a power cut. A folder this process may not
// read cannot be synced; the name then lasts as the system keeps it.
DWORD SyncFolder(const std::string& folder) {
    const int fd =
        OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ERROR_SUCCESS;
    // A file system that syncs no folders says so with EINVAL.
    const DWORD error =
        ::fsync(fd) == 0 || errno == EINVAL ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    ::close(fd);
    return error;
}

// Writes the document as a new file beside target (private to its maker until the document
// is whole in it, then with the older file's owner, group and permissions, or a new file's)
// and gives it target's name. ERROR_SUCCESS; the reason it failed, nothing left beside
// target; or, with inPlace set, the want of a permission that writing target where it is
// may not need.
DWORD WriteBeside(const std::string& document, const std::string& target,
                  const struct stat* existing, bool& inPlace) {
    inPlace = false;
    // A short name of its own, so that any name the folder takes has one beside it.
    static std::atomic<unsigned> s_serial{0};
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + ".~print-" + std::to_string(::getpid()) + "-" +
               std::to_string(s_serial.fetch_add(1));
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            inPlace = existing && WantOfPermission(errno);
            return CreateError(errno);
        }
    }
    if (fd < 0)
        return ERROR_FILE_EXISTS;
    DWORD error = ERROR_SUCCESS;
    if (existing) {
        struct stat made;
        if (::fstat(fd, &made) != 0)
            error = Win32ErrorFromErrno(errno);
        else if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
                 ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            inPlace = WantOfPermission(errno);
            error = Win32ErrorFromErrno(errno);
        }
    }
    if (error == ERROR_SUCCESS)
        error = PastLengthLimit(off_t(document.size())) ? ERROR_DISK_FULL : WriteAll(fd, document);
    // After the owner, whose change may take the set-id bits.
    if (error == ERROR_SUCCESS &&
        ::fchmod(fd, existing ? existing->st_mode & 07777 : NewFileMode()) != 0)
        error = Win32ErrorFromErrno(errno);
    if (error == ERROR_SUCCESS && ::fsync(fd) != 0)
        error = Win32ErrorFromErrno(errno);
    const DWORD closed = CloseError(fd);
    if (error == ERROR_SUCCESS)
        error = closed;
    if (error == ERROR_SUCCESS && ::rename(temp.c_str(), target.c_str()) != 0)
        error = Win32ErrorFromErrno(errno);
    if (error != ERROR_SUCCESS) {
        ::unlink(temp.c_str());
        return error;
    }
    return SyncFolder(folder);
}

// Writes the pages as a PDF file under the printer's file name, through its links to the
// file they end at: the new document whole, or a file already there as it was. The
// document goes into a new file beside that file first, which takes its name only once it
// is whole. Only where such a new file cannot take its place for want of a permission (its
// folder takes no new file from us, or its owner could not be kept), or where the file
// has other names, is it written where it is. A device, or a pipe with a reader, is
// written as it is. A file marked read-only (no write permission for its owner) is
// refused whoever asks, as is anything else that is not a file. false with the reason as
// the last error.
bool WritePdf(const PrinterState& printer) {
    std::string target;
    if (!MapPathName(printer.pdfFile.c_str(), target))
        return false;
    if (!FollowLinks(target)) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const bool device = exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode));
    if (exists && !device && (!S_ISREG(existing.st_mode) || !(existing.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string document;
    DWORD error = DrawPdf(printer, document);
    if (error == ERROR_SUCCESS) {
        if (device) {
            error = WriteToDevice(document, target, S_ISFIFO(existing.st_mode));
        } else if (exists && existing.st_nlink > 1) {
            error = WriteInPlace(document, target);
        } else {
            bool inPlace = false;
            error = WriteBeside(document, target, exists ? &existing : nullptr, inPlace);
            if (inPlace)
                error = WriteInPlace(document, target);
        }
    }
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

} // namespace

HDC CreatePrinterDC(const PRINTER_CHOICE& choice) {
    // A size of 0 stands for a printer that does not tell it.
    if (choice.width < 0 || choice.height < 0 || choice.width > 20000 || choice.height > 20000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    bool recording = false;
    {
        std::lock_guard<std::mutex> hold(Lock());
        DcObject* context = FindDc(dc);
        auto printer = std::make_unique<PrinterState>();
        printer->width = choice.width;
        printer->height = choice.height;
        printer->refuseDocument = choice.refuseDocument;
        printer->pdfFile = choice.pdfFile;
        context->printer = std::move(printer);
        recording = context->recording;
    }
    if (!recording) {
        // A drawing printer draws its page into a bitmap of the page's size.
        HBITMAP page = CreateCompatibleBitmap(dc, choice.width, choice.height);
        if (!page) {
            DeleteDC(dc);
            return nullptr;
        }
        SelectObject(dc, page);
    }
    return dc;
}

BOOL IsPrinterDC(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    return PrinterOf(dc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
    std::lock_guard<std::mutex> hold(Lock());
    PrinterState* printer = PrinterOf(dc);
    if (!printer)
        return 0;
    switch (index) {
        case HORZRES:
        case PHYSICALWIDTH:
            return printer->width;
        case VERTRES:
        case PHYSICALHEIGHT:
            return printer->height;
        default:
            return 0;
    }
}

int StartDocA(HDC dc, const DOCINFOA* info) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = nullptr;
    PrinterState* printer = PrinterOf(dc, &context);
    if (!printer || printer->inDocument || printer->refuseDocument) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    printer->inDocument = true;
    printer->pages.clear();
    LogDocument(*context, std::string("StartDocA \"") +
                              (info && info->lpszDocName ? info->lpszDocName : "") + "\"");
    return 1;
}

int StartPage(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = nullptr;
    PrinterState* printer = PrinterOf(dc, &context);
    if (!printer || !printer->inDocument || printer->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    printer->inPage = true;
    if (!context->recording)
        RasterFill(*context, RECT{0, 0, printer->width, printer->height}, RGB(255, 255, 255));
    LogDocument(*context, "StartPage");
    return 1;
}

int EndPage(HDC dc) {
    std::lock_guard<std::mutex> hold(Lock());
    DcObject* context = nullptr;
    PrinterState* printer = PrinterOf(dc, &context);
    if (!printer || !printer->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    printer->inPage = false;
    if (!context->recording && context->state.bitmap) {
        BitmapObject& page = *context->state.bitmap;
        FlushSurface(page);
        if (page.width == printer->width && page.height == printer->height)
            printer->pages.push_back(page.pixels);
    }
    LogDocument(*context, "EndPage");
    return 1;
}

int EndDoc(HDC dc) {
    PrinterState finished;
    bool recording = true;
    {
        std::lock_guard<std::mutex> hold(Lock());
        DcObject* context = nullptr;
        PrinterState* printer = PrinterOf(dc, &context);
        if (!printer || !printer->inDocument) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        printer->inDocument = false;
        printer->inPage = false;
        LogDocument(*context, "EndDoc");
        recording = context->recording;
        finished.width = printer->width;
        finished.height = printer->height;
        finished.pdfFile = printer->pdfFile;
        finished.pages = std::move(printer->pages);
        printer->pages.clear();
    }
    if (recording)
        return 1;
    // The last error tells why the file could not be written.
    return WritePdf(finished) ? 1 : -1;
}
