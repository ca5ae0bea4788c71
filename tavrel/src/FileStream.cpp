/*
 * Gives byte-stream access to a file handle through one cached 64 KB window that always starts at
 * a multiple of its size. Reads and writes copy between the caller's buffer and the cache, and
 * when the position crosses into another window, the modified one is written back before the next
 * is loaded. Seeks take the same path. Close, DetachHandle and the destructor drop the cache
 * unwritten, so a writer must call Flush first.
 */
#include "tavrel/FileStream.h"

#include <algorithm>
#include <cstring>

#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/ChainedException.h"

IMPLEMENT_DYNAMIC(CFileStream, CStream)

namespace {

// Must stay a power of two, because WindowOf masks with it.
constexpr DWORD kWindowSize = 65536;
// Never a multiple of the window size, so it names no window.
constexpr DWORD kNoWindow = 1;

constexpr UINT kSetEndFailed = 4101;
constexpr UINT kCursorFailed = 4103;
constexpr UINT kReadFailed = 4104;
constexpr UINT kWriteFailed = 4105;
constexpr UINT kSeekPastEnd = 4117;
constexpr UINT kReadPastEnd = 4118;
constexpr UINT kSkipPastEnd = 4119;

// The start of the window holding the position: 70000 gives 65536.
DWORD WindowOf(DWORD position) {
    return position & ~(kWindowSize - 1);
}

} // namespace

CFileStream::CFileStream()
    : m_hFile(INVALID_HANDLE_VALUE), m_window(kNoWindow), m_position(0), m_size(0),
      m_modified(FALSE) {}

CFileStream::~CFileStream() {
    Close();
}

BOOL CFileStream::Open(const char* fileName, DWORD access, DWORD shareMode,
                       DWORD creationDisposition, DWORD flagsAndAttributes) {
    // Callers that don't ask for random access get the sequential read-ahead hint.
    if (!(flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS))
        flagsAndAttributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE file = CreateFileA(fileName, access, shareMode, nullptr, creationDisposition,
                              flagsAndAttributes, nullptr);
    // A failed open returns before anything is touched, so a file already held stays attached.
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    m_fileName = fileName;
    return AttachFile(file);
}

// Takes ownership of the handle: Close and the destructor will close it. Position and cache start
// afresh, even for the handle already held.
BOOL CFileStream::AttachFile(HANDLE file) {
    // The handle held before would otherwise stay open for the life of the process.
    if (IsOpen() && file != m_hFile)
        Close();
    m_hFile = file;
    m_cache = std::make_unique<BYTE[]>(kWindowSize);
    m_size = GetFileSize(file, nullptr);
    m_position = 0;
    m_window = kNoWindow;
    m_modified = FALSE;
    LoadWindow();
    return TRUE;
}

// Forgets the handle without closing it, which lets DetachHandle pass it on still open.
void CFileStream::Release() {
    m_hFile = INVALID_HANDLE_VALUE;
    m_cache.reset();
    m_window = kNoWindow;
    m_position = m_size = 0;
    m_modified = FALSE;
}

void CFileStream::Close() {
    if (IsOpen())
        CloseHandle(m_hFile);
    Release();
}

HANDLE CFileStream::DetachHandle() {
    HANDLE file = m_hFile;
    Release();
    return file;
}

// Passing a high part makes the system take the low one as unsigned, so offsets from 2 GB up
// aren't read as negative.
void CFileStream::MoveFilePointer(DWORD offset) {
    LONG high = 0;
    if (SetFilePointer(m_hFile, static_cast<LONG>(offset), &high, FILE_BEGIN) != offset ||
        high != 0)
        ThrowChainedException(GetLastErrorException(), kCursorFailed);
}

// Overwrites the cache without saving it, so callers run WriteBack first. The position must not
// exceed the size, or the subtraction below would wrap.
void CFileStream::LoadWindow() {
    DWORD wanted = WindowOf(m_position);
    if (wanted == m_window || !m_cache)
        return;
    m_window = wanted;
    DWORD available = m_size - wanted;
    // The position stands at the end on a window boundary, as in an empty file: there is nothing
    // to read yet, but an append needs a zeroed window.
    if (available == 0) {
        std::memset(m_cache.get(), 0, kWindowSize);
        return;
    }
    DWORD n = std::min(available, kWindowSize);
    MoveFilePointer(wanted);
    DWORD got = 0;
    if (!ReadFile(m_hFile, m_cache.get(), n, &got, nullptr) || got != n)
        ThrowChainedException(GetLastErrorException(), kReadFailed);
    std::memset(m_cache.get() + n, 0, kWindowSize - n);
}

void CFileStream::WriteBack() {
    if (!m_modified)
        return;
    // The last window is written only up to the size: with 70000 bytes, the window at 65536 writes
    // 4464.
    DWORD n = std::min(m_size - m_window, kWindowSize);
    MoveFilePointer(m_window);
    DWORD written = 0;
    if (!WriteFile(m_hFile, m_cache.get(), n, &written, nullptr) || written != n)
        ThrowChainedException(GetLastErrorException(), kWriteFailed);
    m_modified = FALSE;
}

void CFileStream::Flush() {
    WriteBack();
}

void CFileStream::SeekToPos(DWORD position) {
    if (position > m_size)
        ThrowChainedException(nullptr, kSeekPastEnd);
    if (WindowOf(position) != m_window) {
        // Must precede the load, which reuses the same cache. If it throws, the position is still
        // the old one.
        WriteBack();
        m_position = position;
        LoadWindow();
    } else {
        m_position = position;
    }
}

void CFileStream::Skip(int count) {
    // 32-bit unsigned arithmetic: a step back below 0 lands beyond the end.
    DWORD target = m_position + static_cast<DWORD>(count);
    if (target > m_size)
        ThrowChainedException(nullptr, kSkipPastEnd);
    SeekToPos(target);
}

void CFileStream::InternalRead(void* buffer, DWORD count) {
    if (m_position > m_size || count > m_size - m_position)
        ThrowChainedException(nullptr, kReadPastEnd);
    auto* out = static_cast<BYTE*>(buffer);
    do {
        DWORD offset = m_position - m_window;
        // At most up to the window's end; a longer read goes round again.
        DWORD n = std::min(count, kWindowSize - offset);
        if (n > 0)
            std::memcpy(out, m_cache.get() + offset, n);
        out += n;
        count -= n;
        m_position += n;
        // Written back only when the window changes: the disk follows at window
        // changes and Flush alone.
        if (WindowOf(m_position) != m_window) {
            WriteBack();
            LoadWindow();
        }
    } while (count > 0);
}

void CFileStream::InternalWrite(const void* data, DWORD count) {
    if (count == 0)
        return;
    if (!m_cache) {
        SetLastError(ERROR_INVALID_HANDLE);
        ThrowChainedException(GetLastErrorException(), kWriteFailed);
    }
    // A stream never holds more than 4 GB - 1 bytes.
    if (static_cast<ULONGLONG>(m_position) + count > 0xFFFFFFFFull) {
        SetLastError(ERROR_DISK_FULL);
        ThrowChainedException(GetLastErrorException(), kWriteFailed);
    }
    const auto* in = static_cast<const BYTE*>(data);
    while (count > 0) {
        DWORD offset = m_position - m_window;
        DWORD n = std::min(count, kWindowSize - offset);
        std::memcpy(m_cache.get() + offset, in, n);
        // Set on every round, since WriteBack clears it at each window change.
        m_modified = TRUE;
        in += n;
        count -= n;
        m_position += n;
        // The size must grow before WriteBack, which takes its byte count from it.
        if (m_position > m_size)
            m_size = m_position;
        if (WindowOf(m_position) != m_window) {
            WriteBack();
            LoadWindow();
        }
    }
}

// Cuts or extends the file to the current position. Modified bytes before it stay in the cache and
// still need a Flush.
void CFileStream::SetEndOfStream() {
    m_size = m_position;
    // Keep the cache's promise that bytes beyond the size are zero.
    if (m_cache && m_window != kNoWindow && m_position - m_window < kWindowSize)
        std::memset(m_cache.get() + (m_position - m_window), 0,
                    kWindowSize - (m_position - m_window));
    MoveFilePointer(m_position);
    if (!SetEndOfFile(m_hFile))
        ThrowChainedException(GetLastErrorException(), kSetEndFailed);
}
