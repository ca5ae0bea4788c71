// Printers' contexts: their page size, the document calls, and a drawing printer's pages
// written as a PDF file when the document ends.

#include <cairo-pdf.h>
#include <cairo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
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

// Hands cairo's bytes to a descriptor, keeping the first failure's code. The test limit of
// the file layer stands for a full disk here as it does for files written there.
struct PdfSink {
    int fd;
    off_t written = 0;
    DWORD error = ERROR_SUCCESS;
};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PdfSink*>(closure);
    if (const off_t limit = FileLengthLimit(); limit && sink->written + off_t(length) > limit) {
        sink->error = ERROR_DISK_FULL;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    while (length > 0) {
        const ssize_t n = ::write(sink->fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->error = n < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT_CODE;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
        sink->written += n;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Draws the pages into the open descriptor; ERROR_SUCCESS or the reason it failed.
DWORD DrawPdf(const PrinterState& printer, int fd) {
    // Device units are pixels at 96 an inch; the file's are points.
    const double scale = 72.0 / 96.0;
    PdfSink sink{fd};
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
        WriteToFile, &sink, printer.width * scale, printer.height * scale);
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
    if (sink.error != ERROR_SUCCESS)
        return sink.error;
    if (status == CAIRO_STATUS_NO_MEMORY)
        return ERROR_NOT_ENOUGH_MEMORY;
    return status == CAIRO_STATUS_SUCCESS ? ERROR_SUCCESS : ERROR_WRITE_FAULT_CODE;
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

// Draws the pages into the descriptor, made durable where asked, and closes it;
// ERROR_SUCCESS or the reason it failed.
DWORD DrawAndClose(const PrinterState& printer, int fd, bool durable) {
    DWORD error = DrawPdf(printer, fd);
    if (error == ERROR_SUCCESS && durable && ::fsync(fd) != 0)
        error = Win32ErrorFromErrno(errno);
    const DWORD closed = CloseError(fd);
    return error == ERROR_SUCCESS ? closed : error;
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

// Writes the pages over the file where it is, for a file that cannot be replaced by a new
// one; a failure then leaves it short.
bool WriteInPlace(const PrinterState& printer, const std::string& target) {
    const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    const DWORD error = DrawAndClose(printer, fd, true);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

// Writes the pages as a PDF file under the printer's file name, through its links to the
// file they end at. They go into a new file beside that file first, which takes its name
// only once it is whole: a print that fails leaves no part of a document behind and spoils
// no file already there. A file printed over keeps its owner, group and permissions. Where
// no such new file can take its place (its folder takes no new file, it has other names,
// its owner could not be kept) it is written where it is; a device or a pipe is written as
// it is, having no file to spoil. false with the reason as the last error.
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
    if (exists && S_ISDIR(existing.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return false;
        }
        const DWORD error = DrawAndClose(printer, fd, false);
        SetLastError(error);
        return error == ERROR_SUCCESS;
    }
    if (exists && existing.st_nlink > 1)
        return WriteInPlace(printer, target);
    // A short name of its own, so that any name the folder takes has one beside it.
    static std::atomic<unsigned> s_serial{0};
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + ".~print-" + std::to_string(::getpid()) + "-" +
               std::to_string(s_serial.fetch_add(1));
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            if (exists)
                return WriteInPlace(printer, target);
            SetLastError(CreateError(errno));
            return false;
        }
    }
    if (fd < 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    if (exists) {
        struct stat made;
        const bool kept = ::fstat(fd, &made) == 0 &&
                          ((made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
                           ::fchown(fd, existing.st_uid, existing.st_gid) == 0);
        if (!kept) {
            ::close(fd);
            ::unlink(temp.c_str());
            return WriteInPlace(printer, target);
        }
        // After the owner, whose change may take the set-id bits.
        ::fchmod(fd, existing.st_mode & 07777);
    }
    DWORD error = DrawAndClose(printer, fd, true);
    if (error == ERROR_SUCCESS && ::rename(temp.c_str(), target.c_str()) != 0)
        error = Win32ErrorFromErrno(errno);
    if (error != ERROR_SUCCESS) {
        ::unlink(temp.c_str());
        SetLastError(error);
        return false;
    }
    return true;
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
