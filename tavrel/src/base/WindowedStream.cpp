/*
 * Gives a byte stream random access to a backing store through one cached window of 64 KB, aligned
 * to its own size. Reads and writes copy to and from m_cache, and ReadStore and WriteStore move
 * whole windows or the part of one below m_size. StartWindows must run before data can be moved.
 * Whenever m_position enters another window, WriteBack has to come before LoadWindow, which
 * overwrites the cache.
 */
#include "tavrel/WindowedStream.h"

#include <algorithm>
#include <cstring>

#include "platform/LastError.h"
#include "tavrel/ChainedException.h"

IMPLEMENT_DYNAMIC(CWindowedStream, CStream)

namespace {

constexpr DWORD kWindowSize = 65536;
// Never a multiple of the window size, so it names no window.
constexpr DWORD kNoWindow = 1;

DWORD WindowOf(DWORD position) {
    // The mask works because the window size is a power of two: 70000 gives 65536.
    return position & ~(kWindowSize - 1);
}

} // namespace

CWindowedStream::CWindowedStream(const Messages& messages)
    : m_messages(messages), m_window(kNoWindow), m_position(0), m_size(0), m_modified(FALSE) {}

// Nothing is written back here, so changes still in the window need a Flush beforehand.
CWindowedStream::~CWindowedStream() = default;

void CWindowedStream::StartWindows(DWORD size) {
    m_cache = std::make_unique<BYTE[]>(kWindowSize);
    m_size = size;
    m_position = 0;
    m_window = kNoWindow;
    m_modified = FALSE;
    // With m_window at kNoWindow, window 0 counts as new and is really read.
    LoadWindow();
}

void CWindowedStream::ResetWindows() {
    m_cache.reset();
    m_window = kNoWindow;
    m_position = m_size = 0;
    m_modified = FALSE;
}

void CWindowedStream::LoadWindow() {
    DWORD wanted = WindowOf(m_position);
    if (wanted == m_window || !m_cache)
        return;
    m_window = wanted;
    // Cannot wrap as long as m_position is at most m_size. For a size of 70000, window 65536 reads
    // 4464 bytes and zeroes the other 61072.
    DWORD available = m_size - wanted;
    if (available == 0) {
        std::memset(m_cache.get(), 0, kWindowSize);
        return;
    }
    DWORD n = std::min(available, kWindowSize);
    ReadStore(wanted, m_cache.get(), n);
    std::memset(m_cache.get() + n, 0, kWindowSize - n);
}

void CWindowedStream::WriteBack() {
    if (!m_modified)
        return;
    // The count stops at m_size, so the zero padding never reaches the store. The flag is cleared
    // only once WriteStore has returned.
    WriteStore(m_window, m_cache.get(), std::min(m_size - m_window, kWindowSize));
    m_modified = FALSE;
}

void CWindowedStream::Flush() {
    WriteBack();
}

void CWindowedStream::SeekToPos(DWORD position) {
    // The end itself is a valid position, which is where appending starts.
    if (position > m_size)
        ThrowChainedException(nullptr, m_messages.seekPastEnd);
    if (WindowOf(position) != m_window) {
        WriteBack();
        m_position = position;
        LoadWindow();
    } else {
        m_position = position;
    }
}

void CWindowedStream::Skip(int count) {
    // 32-bit unsigned arithmetic: a step back below 0 lands beyond the end.
    DWORD target = m_position + static_cast<DWORD>(count);
    if (target > m_size)
        ThrowChainedException(nullptr, m_messages.skipPastEnd);
    SeekToPos(target);
}

void CWindowedStream::InternalRead(void* buffer, DWORD count) {
    // Subtracting instead of adding avoids 32-bit overflow. The check covers the full count, so a
    // read that is too long throws before copying anything.
    if (m_position > m_size || count > m_size - m_position)
        ThrowChainedException(nullptr, m_messages.readPastEnd);
    auto* out = static_cast<BYTE*>(buffer);
    do {
        DWORD offset = m_position - m_window;
        DWORD n = std::min(count, kWindowSize - offset);
        if (n > 0)
            std::memcpy(out, m_cache.get() + offset, n);
        out += n;
        count -= n;
        m_position += n;
        // Written back only when the window changes: the store follows at window
        // changes and Flush alone.
        if (WindowOf(m_position) != m_window) {
            WriteBack();
            LoadWindow();
        }
    } while (count > 0);
}

void CWindowedStream::InternalWrite(const void* data, DWORD count) {
    if (count == 0)
        return;
    if (!m_cache) {
        SetLastError(m_messages.noStoreCode);
        ThrowChainedException(GetLastErrorException(), m_messages.writeFailed);
    }
    // A stream never holds more than 4 GB - 1 bytes.
    if (static_cast<ULONGLONG>(m_position) + count > 0xFFFFFFFFull) {
        SetLastError(m_messages.tooLargeCode);
        ThrowChainedException(GetLastErrorException(), m_messages.writeFailed);
    }
    const auto* in = static_cast<const BYTE*>(data);
    while (count > 0) {
        DWORD offset = m_position - m_window;
        DWORD n = std::min(count, kWindowSize - offset);
        std::memcpy(m_cache.get() + offset, in, n);
        m_modified = TRUE;
        in += n;
        count -= n;
        m_position += n;
        // The size must grow before WriteBack and LoadWindow, which both compute from it. Writing
        // 10 bytes at 65530 copies 6, stores window 0, loads window 65536 and copies the last 4.
        if (m_position > m_size)
            m_size = m_position;
        if (WindowOf(m_position) != m_window) {
            WriteBack();
            LoadWindow();
        }
    }
}

void CWindowedStream::SetEndOfStream() {
    m_size = m_position;
    // Keep the cache's promise that bytes beyond the size are zero.
    if (m_cache && m_window != kNoWindow && m_position - m_window < kWindowSize)
        std::memset(m_cache.get() + (m_position - m_window), 0,
                    kWindowSize - (m_position - m_window));
    // Changes before the new end stay in the cache, still marked as modified, until the next
    // write-back.
    TruncateStore(m_position);
}
