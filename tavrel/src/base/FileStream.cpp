/*
 * Backs a windowed stream with a Win32 file handle. Open or AttachFile takes a handle over and
 * starts the windows with the file's size; the store methods then move the file pointer to an
 * absolute offset and transfer the bytes in a single call. A short transfer counts as a failure
 * and is thrown as a chained exception. The stream owns its handle until Close or DetachHandle.
 */
#include "tavrel/FileStream.h"

#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/ChainedException.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CFileStream, CWindowedStream)

CFileStream::CFileStream()
    : CWindowedStream({IDS_FILE_STREAM_SEEK_PAST_END, IDS_FILE_STREAM_READ_PAST_END,
                       IDS_FILE_STREAM_SKIP_PAST_END, IDS_FILE_STREAM_WRITE_FAILED,
                       ERROR_INVALID_HANDLE, ERROR_DISK_FULL}),
      m_hFile(INVALID_HANDLE_VALUE) {}

CFileStream::~CFileStream() {
    Close();
}

BOOL CFileStream::Open(const char* fileName, DWORD access, DWORD shareMode,
                       DWORD creationDisposition, DWORD flagsAndAttributes) {
    // Sequential scan is the default cache hint, left out when the caller asks for random access.
    if (!(flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS))
        flagsAndAttributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE file = CreateFileA(fileName, access, shareMode, nullptr, creationDisposition,
                              flagsAndAttributes, nullptr);
    // The new file is opened before the old one is closed, so a failed open leaves the current
    // file attached.
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    m_fileName = fileName;
    return AttachFile(file);
}

BOOL CFileStream::AttachFile(HANDLE file) {
    // The handle held before would otherwise stay open for the life of the process.
    if (IsOpen() && file != m_hFile)
        Close();
    m_hFile = file;
    StartWindows(GetFileSize(file, nullptr));
    return TRUE;
}

void CFileStream::Close() {
    if (IsOpen())
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    ResetWindows();
}

// Gives the handle up without closing it: from here on the caller must close it.
HANDLE CFileStream::DetachHandle() {
    HANDLE file = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    ResetWindows();
    return file;
}

void CFileStream::MoveFilePointer(DWORD offset) {
    LONG high = 0;
    // Given a pointer for the high half, SetFilePointer reads the low half as unsigned, so offset
    // 0x80000000 is not a negative move.
    if (SetFilePointer(m_hFile, static_cast<LONG>(offset), &high, FILE_BEGIN) != offset ||
        high != 0)
        ThrowChainedException(GetLastErrorException(), IDS_FILE_STREAM_CURSOR_FAILED);
}

void CFileStream::ReadStore(DWORD offset, BYTE* buffer, DWORD count) {
    MoveFilePointer(offset);
    DWORD got = 0;
    if (!ReadFile(m_hFile, buffer, count, &got, nullptr) || got != count)
        ThrowChainedException(GetLastErrorException(), IDS_FILE_STREAM_READ_FAILED);
}

void CFileStream::WriteStore(DWORD offset, const BYTE* data, DWORD count) {
    MoveFilePointer(offset);
    DWORD written = 0;
    if (!WriteFile(m_hFile, data, count, &written, nullptr) || written != count)
        ThrowChainedException(GetLastErrorException(), IDS_FILE_STREAM_WRITE_FAILED);
}

void CFileStream::TruncateStore(DWORD size) {
    MoveFilePointer(size);
    if (!SetEndOfFile(m_hFile))
        ThrowChainedException(GetLastErrorException(), IDS_FILE_STREAM_SET_END_FAILED);
}
