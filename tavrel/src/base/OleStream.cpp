/*
 * Gives CWindowedStream its backing store from an OLE IStream: reading, writing and resizing at
 * 32-bit offsets, with failures thrown as chained exceptions. Attach takes over the caller's
 * reference without adding one, and the destructor releases it. Attach must succeed before data is
 * read or written, since it supplies the stream, measures it and passes the length to
 * StartWindows.
 */
#include "tavrel/OleStream.h"

#include "platform/StructuredStorage.h"
#include "tavrel/ChainedException.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(COleStream, CWindowedStream)

COleStream::COleStream()
    : CWindowedStream({IDS_OLE_STREAM_SEEK_PAST_END, IDS_OLE_STREAM_READ_PAST_END,
                       IDS_OLE_STREAM_SKIP_PAST_END, IDS_OLE_STREAM_WRITE_FAILED,
                       DWORD(STG_E_INVALIDHANDLE), DWORD(STG_E_MEDIUMFULL)}),
      m_stream(nullptr) {}

COleStream::~COleStream() {
    if (m_stream != nullptr)
        m_stream->Release();
}

void COleStream::Attach(IStream* stream) {
    m_stream = stream;
    try {
        ULONGLONG end = 0;
        HRESULT hr = m_stream->Seek(0, STREAM_SEEK_END, &end);
        if (FAILED(hr))
            ThrowChainedException(GetLastErrorException(DWORD(hr)), IDS_OLE_STREAM_CURSOR_FAILED);
        // Offsets are DWORDs, so a length of 0x100000000 would be cut to 0 by the cast below.
        if (end > 0xFFFFFFFFull)
            ThrowChainedException(GetLastErrorException(DWORD(STG_E_MEDIUMFULL)),
                                  IDS_OLE_STREAM_CURSOR_FAILED);
        StartWindows(static_cast<DWORD>(end));
    } catch (...) {
        // The reference belongs to this object even on failure, so it is released here. Clearing
        // the pointer keeps the destructor from releasing it again.
        m_stream->Release();
        m_stream = nullptr;
        ResetWindows();
        throw;
    }
}

void COleStream::Seek(DWORD offset) {
    HRESULT hr = m_stream->Seek(LONGLONG(offset), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        ThrowChainedException(GetLastErrorException(DWORD(hr)), IDS_OLE_STREAM_CURSOR_FAILED);
}

void COleStream::ReadStore(DWORD offset, BYTE* buffer, DWORD count) {
    // Reads and writes share the stream's one cursor, so each transfer has to place it first.
    Seek(offset);
    ULONG got = 0;
    HRESULT hr = m_stream->Read(buffer, count, &got);
    // A short read can come with a success code, so the count is checked too: 100 bytes received
    // of 4096 asked for becomes STG_E_READFAULT.
    if (FAILED(hr) || got != count)
        ThrowChainedException(GetLastErrorException(DWORD(FAILED(hr) ? hr : STG_E_READFAULT)),
                              IDS_OLE_STREAM_READ_FAILED);
}

void COleStream::WriteStore(DWORD offset, const BYTE* data, DWORD count) {
    Seek(offset);
    ULONG written = 0;
    HRESULT hr = m_stream->Write(data, count, &written);
    if (FAILED(hr) || written != count)
        ThrowChainedException(GetLastErrorException(DWORD(FAILED(hr) ? hr : STG_E_WRITEFAULT)),
                              IDS_OLE_STREAM_WRITE_FAILED);
}

void COleStream::TruncateStore(DWORD size) {
    HRESULT hr = m_stream != nullptr ? m_stream->SetSize(size) : STG_E_INVALIDHANDLE;
    if (FAILED(hr))
        ThrowChainedException(GetLastErrorException(DWORD(hr)), IDS_OLE_STREAM_SET_SIZE_FAILED);
}
