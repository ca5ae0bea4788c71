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
#include "platform/File.h"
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

// Writes the document as a replacement of the file (File.h): the new document whole under
// the name, or the file as it was and nothing beside it. ERROR_SUCCESS or the reason.
DWORD WriteWhole(const PrinterState& printer, const std::string& target) {
    HANDLE file = CreateReplacementFor(target, GENERIC_WRITE, 0);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    std::string document;
    DWORD error = DrawPdf(printer, document);
    for (size_t done = 0; error == ERROR_SUCCESS && done < document.size();) {
        const DWORD count = DWORD(std::min<size_t>(document.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, document.data() + done, count, &written, nullptr))
            error = GetLastError();
        done += count;
    }
    if (error == ERROR_SUCCESS && !CommitReplacementFile(file))
        error = GetLastError();
    CloseHandle(file);
    return error;
}

// Writes the pages as a PDF file under the printer's file name, through its links to the
// file they end at, by the one rule of saves that replace a file (File.h): the new
// document whole, or a file already there as it was. A device, or a pipe with a reader,
// is written as it is, reached by the name as given (a name such as a standard stream's
// reaches it through a link that names no file). A file marked read-only (no write
// permission for its owner) is refused whoever asks, as is anything else that is not a
// file. false with the reason as the last error.
bool WritePdf(const PrinterState& printer) {
    std::string target;
    if (!MapPathName(printer.pdfFile.c_str(), target))
        return false;
    struct stat existing;
    DWORD error = ERROR_SUCCESS;
    if (::stat(target.c_str(), &existing) == 0 &&
        (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
        std::string document;
        error = DrawPdf(printer, document);
        if (error == ERROR_SUCCESS)
            error = WriteToDevice(document, target, S_ISFIFO(existing.st_mode));
    } else {
        error = WriteWhole(printer, target);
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
