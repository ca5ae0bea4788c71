#include "tavrel/Stream.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/Crt.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/ChainedException.h"
#include "tavrel/detail/ByteOrder.h"
#include "MemoryStreamBody.h"
#include "TavrelStrings.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CStream, CObject)

namespace {

constexpr DWORD kStreamCopyPiece = 4096;
constexpr DWORD kFileCopyPiece = 16384;

// UTF-16 units are stored little-endian; on such a host they travel as they lie.
constexpr bool kUnitsAsStored = std::endian::native == std::endian::little;

size_t UnitLength(const WCHAR* text) {
    return text ? wcslen(text) : 0;
}

} // namespace

CStream::~CStream() = default;

void CStream::RaiseReadPastEnd(ULONGLONG count) {
    // A primitive read past the end throws before it copies anything, so asking for the
    // whole count raises the stream's own exception without a buffer of that size.
    InternalRead(nullptr, static_cast<DWORD>(std::min<ULONGLONG>(count, 0xFFFFFFFFu)));
    // Only a stream that broke that rule gets here; its read of nothing passed.
    std::abort();
}

void CStream::write_bool(bool value) {
    write_uint8(value ? 1 : 0);
}

void CStream::read_bool(bool& value) {
    BYTE byte;
    read_uint8(byte);
    value = byte != 0;
}

// Text.

void CStream::ThrowTextTooLong(size_t units) {
    CString text;
    text.Format("[Stream] A text of %llu units is too long to store: the most is %u.",
                static_cast<unsigned long long>(units), static_cast<unsigned>(kMaxTextUnits));
    ThrowChainedException(nullptr, text);
}

void CStream::Write(const WCHAR* text) {
    // A longer text would come back cut, without a word: the caller hears of it instead.
    const size_t length = UnitLength(text);
    if (length > kMaxTextUnits)
        ThrowTextTooLong(length);
    auto count = static_cast<WORD>(length);
    write_uint16(count);
    if (kUnitsAsStored) {
        // As PutBytes, with the short copy inline rather than through the C library.
        const DWORD bytes = 2u * count;
        MemoryBuffer& m = m_memory;
        if (m.direct && static_cast<ULONGLONG>(m.position) + bytes <= m.capacity) {
            MemoryStreamBody::CopyBytes(m.buffer + m.position, text, bytes);
            m.position += bytes;
            if (m.position > m.size)
                m.size = m.position;
        } else {
            InternalWrite(text, bytes);
        }
    } else
        WriteStringRaw(text, count);
}

void CStream::Read(StringW& text) {
    try {
        WORD count;
        read_uint16(count);
        // The 16-bit count caps a text at 128 KiB, so the buffer is taken without asking
        // the stream how much it holds: a count the data cannot fill makes the read below
        // throw before it copies, and the text is emptied.
        // The buffer already has its length and terminator; the units fill it exactly.
        WCHAR* units = text.GetBufferSetLength(count);
        if (kUnitsAsStored) {
            InternalRead(units, 2u * count);
        } else {
            for (WORD i = 0; i < count; ++i) {
                WORD unit;
                read_uint16(unit);
                units[i] = unit;
            }
        }
    } catch (...) {
        text.Empty();
        throw;
    }
}

void CStream::Write(const char* text) {
    Write(static_cast<const WCHAR*>(StringW(text ? text : "")));
}

void CStream::Read(CString& text) {
    StringW wide;
    Read(wide);
    text = static_cast<const WCHAR*>(wide);
}

void CStream::Read(StringA& text) {
    StringW wide;
    Read(wide);
    text = static_cast<const WCHAR*>(wide);
}

void CStream::WriteStringRaw(const char* text, int length) {
    if (!text)
        return;
    size_t bytes = length < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(length);
    InternalWrite(text, static_cast<DWORD>(bytes));
}

void CStream::WriteStringRaw(const WCHAR* text, int length) {
    if (!text)
        return;
    size_t units = length < 0 ? UnitLength(text) : static_cast<size_t>(length);
    if (kUnitsAsStored) {
        InternalWrite(text, static_cast<DWORD>(2 * units));
    } else {
        for (size_t i = 0; i < units; ++i)
            write_uint16(text[i]);
    }
}

// Geometry and identifiers.

void CStream::Write(CSize size) {
    write_uint32(static_cast<DWORD>(size.cx & 0xFFFF) |
                 (static_cast<DWORD>(size.cy & 0xFFFF) << 16));
}

void CStream::Read(CSize& size) {
    DWORD packed;
    read_uint32(packed);
    size.cx = static_cast<LONG>(packed & 0xFFFF);
    size.cy = static_cast<LONG>(packed >> 16);
}

void CStream::Write(CPoint point) {
    BYTE bytes[8];
    PutLittleEndian(bytes, point.x);
    PutLittleEndian(bytes + 4, point.y);
    InternalWrite(bytes, sizeof bytes);
}

void CStream::Read(CPoint& point) {
    BYTE bytes[8];
    InternalRead(bytes, sizeof bytes);
    point.x = GetLittleEndian<LONG>(bytes);
    point.y = GetLittleEndian<LONG>(bytes + 4);
}

void CStream::Write(const CRect& rect) {
    BYTE bytes[16];
    PutLittleEndian(bytes, rect.left);
    PutLittleEndian(bytes + 4, rect.top);
    PutLittleEndian(bytes + 8, rect.right);
    PutLittleEndian(bytes + 12, rect.bottom);
    InternalWrite(bytes, sizeof bytes);
}

void CStream::Read(CRect& rect) {
    BYTE bytes[16];
    InternalRead(bytes, sizeof bytes);
    rect.left = GetLittleEndian<LONG>(bytes);
    rect.top = GetLittleEndian<LONG>(bytes + 4);
    rect.right = GetLittleEndian<LONG>(bytes + 8);
    rect.bottom = GetLittleEndian<LONG>(bytes + 12);
}

void CStream::Write(const GUID& guid) {
    BYTE bytes[16];
    PutGuid(bytes, guid);
    InternalWrite(bytes, sizeof bytes);
}

void CStream::Read(GUID& guid) {
    BYTE bytes[16];
    InternalRead(bytes, sizeof bytes);
    guid = GetGuid(bytes);
}

// Arrays. A stored count is checked against the bytes left before anything is built
// for it: every string takes at least its 2-byte count, every byte one byte.

namespace {

// An 8-bit text never gains units in the ANSI code page, so only one longer in bytes
// than the wide form holds is converted to be measured.
size_t StoredUnits(const char* text) {
    const size_t bytes = text ? std::char_traits<char>::length(text) : 0;
    if (bytes <= CStream::kMaxTextUnits)
        return bytes;
    return static_cast<size_t>(StringW(text).GetLength());
}

size_t StoredUnits(const WCHAR* text) {
    return UnitLength(text);
}

} // namespace

template <class Text, class Array> void CStream::WriteStrings(const Array& strings) {
    // Every text is measured before the count goes out: a text too long to store leaves
    // nothing of the array in the stream.
    for (const auto& text : strings) {
        const size_t units = StoredUnits(static_cast<Text>(text));
        if (units > kMaxTextUnits)
            ThrowTextTooLong(units);
    }
    write_uint32(static_cast<DWORD>(strings.GetSize()));
    for (const auto& text : strings)
        Write(static_cast<Text>(text));
}

template <class Text, class Array> void CStream::ReadStrings(Array& strings) {
    strings.RemoveAll();
    DWORD count;
    read_uint32(count);
    RequireAvailable(2ull * count);
    for (DWORD i = 0; i < count; ++i) {
        Text text;
        Read(text);
        strings.Add(text);
    }
}

void CStream::Write(const CStringArray& strings) {
    WriteStrings<const char*>(strings);
}

void CStream::Read(CStringArray& strings) {
    ReadStrings<CString>(strings);
}

void CStream::Write(const CArray<StringA, const char*>& strings) {
    WriteStrings<const char*>(strings);
}

void CStream::Read(CArray<StringA, const char*>& strings) {
    ReadStrings<StringA>(strings);
}

void CStream::Write(const CArray<StringW, const WCHAR*>& strings) {
    WriteStrings<const WCHAR*>(strings);
}

void CStream::Read(CArray<StringW, const WCHAR*>& strings) {
    ReadStrings<StringW>(strings);
}

void CStream::Write(const CByteArray& bytes) {
    auto count = static_cast<DWORD>(bytes.GetSize());
    write_uint32(count);
    InternalWrite(bytes.GetData(), count);
}

void CStream::Read(CByteArray& bytes) {
    try {
        DWORD count;
        read_uint32(count);
        RequireAvailable(count);
        bytes.SetSize(count);
        InternalRead(bytes.GetData(), count);
    } catch (...) {
        bytes.RemoveAll();
        throw;
    }
}

// Copying.

void CStream::CopyFromStream(CStream& source, DWORD count) {
    BYTE piece[kStreamCopyPiece];
    while (count > 0) {
        DWORD n = std::min(count, kStreamCopyPiece);
        source.Read(piece, n);
        Write(piece, n);
        count -= n;
    }
}

void CStream::CopyFromFile(HANDLE file, DWORD count) {
    BYTE piece[kFileCopyPiece];
    while (count > 0) {
        DWORD n = std::min(count, kFileCopyPiece);
        DWORD got = 0;
        BOOL read = ReadFile(file, piece, n, &got, nullptr);
        if (!read || got != n) {
            // A short read succeeds without an error of its own; say what happened
            // instead of passing on whatever error came last.
            if (read)
                SetLastError(ERROR_HANDLE_EOF);
            ThrowChainedException(GetLastErrorException(), IDS_STREAM_FILE_READ_ERROR);
        }
        Write(piece, n);
        count -= n;
    }
}

void CStream::CopyEntireFile(HANDLE file) {
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        ThrowChainedException(GetLastErrorException(), IDS_STREAM_FILE_READ_ERROR);
    CopyFromFile(file, GetFileSize(file, nullptr));
}

UINT HashKey(const GUID& key) {
    return key.Data1;
}
