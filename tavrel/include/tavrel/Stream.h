#pragma once

// CStream: the abstract binary stream every persisted object writes itself to. Concrete
// streams supply eight primitives; the typed operations on top of them fix the system's
// stored format: little-endian values, no tags, no padding, a record being exactly the
// sequence of its fields.
//
// Versioned records: a record begins with a u32 version, 256 (1.00) for its first form
// and one more for each later form, which only adds fields at the end. Writers write
// their newest version; readers accept their known range and read the fields each
// version wrote, and call ThrowInvalidVersionException(name, found, newest) for any
// other version. Nested objects write their own complete records.
//
// Every failure is raised by the concrete stream as a CChainedException; a typed read
// delivers its whole value or throws.

#include <cstring>

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"
#include "tavrel/detail/ByteOrder.h"

class TAVREL_API CStream : public CObject {
    DECLARE_DYNAMIC(CStream)
public:
    ~CStream() override;

    // The primitives. Other libraries call SeekToPos and GetCurrentPos through the
    // virtual table, so their order is part of the interface.
protected:
    // A read that would pass the end throws before anything is copied.
    virtual void InternalRead(void* buffer, DWORD count) = 0;
    virtual void InternalWrite(const void* data, DWORD count) = 0;

public:
    virtual void SeekToPos(DWORD position) = 0;
    virtual DWORD GetSize() const = 0;
    virtual void Flush() = 0;
    virtual void Skip(int count) = 0;
    virtual DWORD GetCurrentPos() const = 0;
    virtual void SetEndOfStream() = 0;

    void Read(void* buffer, DWORD count) { InternalRead(buffer, count); }
    void Write(const void* data, DWORD count) { InternalWrite(data, count); }

    // Fixed-width integers, little-endian. Inline, so a typed value costs one call of
    // the primitive.
    void write_uint8(BYTE value) { WriteLittleEndian(value); }
    void read_uint8(BYTE& value) { ReadLittleEndian(value); }
    void write_int8(signed char value) { WriteLittleEndian(value); }
    void read_int8(signed char& value) { ReadLittleEndian(value); }

    void write_WORD(WORD value) { WriteLittleEndian(value); }
    void read_WORD(WORD& value) { ReadLittleEndian(value); }
    void write_uint16(WORD value) { WriteLittleEndian(value); }
    void read_uint16(WORD& value) { ReadLittleEndian(value); }
    void write_int16(SHORT value) { WriteLittleEndian(value); }
    void read_int16(SHORT& value) { ReadLittleEndian(value); }

    void write_DWORD(DWORD value) { WriteLittleEndian(value); }
    void read_DWORD(DWORD& value) { ReadLittleEndian(value); }
    void write_uint32(DWORD value) { WriteLittleEndian(value); }
    void read_uint32(DWORD& value) { ReadLittleEndian(value); }
    void write_int32(LONG value) { WriteLittleEndian(value); }
    void read_int32(LONG& value) { ReadLittleEndian(value); }

    void write_uint64(ULONGLONG value) { WriteLittleEndian(value); }
    void read_uint64(ULONGLONG& value) { ReadLittleEndian(value); }
    void write_int64(LONGLONG value) { WriteLittleEndian(value); }
    void read_int64(LONGLONG& value) { ReadLittleEndian(value); }

    // One byte, 1 or 0; any non-zero byte reads as true.
    void write_bool(bool value);
    void read_bool(bool& value);

    // Wide-string form: u16 count (the length up to the first zero unit), then that many
    // units. A null text is empty; a longer one than the count can hold throws
    // ThrowTextTooLong's exception before anything is written.
    void Write(const WCHAR* text);
    static constexpr size_t kMaxTextUnits = 0xFFFF;
    // The stream's exception (a CChainedException) for a text of units units, more than
    // the wide-string form holds. For every writer of that form.
    [[noreturn]] static void ThrowTextTooLong(size_t units);
    // Exactly count units, zero units kept. On failure the string is emptied.
    void Read(StringW& text);

    // 8-bit text travels in the wide-string form, through the ANSI code page.
    void Write(const char* text);
    void Read(CString& text);
    void Read(StringA& text);

    // The text's bytes or units alone: no count, no terminator (length < 0: up to the
    // zero).
    void WriteStringRaw(const char* text, int length = -1);
    void WriteStringRaw(const WCHAR* text, int length = -1);

    // One u32: cx in bits 0-15, cy in bits 16-31; both read back as 0 to 65,535.
    void Write(CSize size);
    void Read(CSize& size);
    void Write(CPoint point);
    void Read(CPoint& point);
    void Write(const CRect& rect);
    void Read(CRect& rect);
    void Write(const GUID& guid);
    void Read(GUID& guid);

    // u32 count, then the elements. Reading empties the array first.
    void Write(const CStringArray& strings);
    void Read(CStringArray& strings);
    void Write(const CArray<StringA, const char*>& strings);
    void Read(CArray<StringA, const char*>& strings);
    void Write(const CArray<StringW, const WCHAR*>& strings);
    void Read(CArray<StringW, const WCHAR*>& strings);
    // On failure the array is empty.
    void Write(const CByteArray& bytes);
    void Read(CByteArray& bytes);

    // Copies count bytes from source's position to this stream's, 4,096 at a time.
    void CopyFromStream(CStream& source, DWORD count);
    // Copies count bytes from the file handle's position, 16,384 at a time; a failed or
    // short read throws string 4165 with the system's reason inside.
    void CopyFromFile(HANDLE file, DWORD count);
    // The whole file, from its start.
    void CopyEntireFile(HANDLE file);

protected:
    CStream() = default;

    // The bytes of a stream that keeps them in one buffer of its own (the memory streams),
    // here so that a typed write that fits goes straight into the buffer, inline, without
    // the virtual primitive. Other streams leave it empty. direct is set by the stream only
    // while InternalWrite is its own: a subclass that overrides it still sees every write.
    struct MemoryBuffer {
        BYTE* buffer = nullptr;
        DWORD size = 0;
        DWORD capacity = 0;
        DWORD position = 0;
        bool direct = false;
    };
    MemoryBuffer m_memory;

private:
    // The memory streams' write of count bytes that fit, or the primitive.
    void PutBytes(const void* data, DWORD count) {
        MemoryBuffer& m = m_memory;
        if (m.direct && static_cast<ULONGLONG>(m.position) + count <= m.capacity) {
            if (count)
                std::memcpy(m.buffer + m.position, data, count);
            m.position += count;
            if (m.position > m.size)
                m.size = m.position;
            return;
        }
        InternalWrite(data, count);
    }
    template <class T> void WriteLittleEndian(T value) {
        BYTE bytes[sizeof(T)];
        ByteOrder::PutLittleEndian(bytes, value);
        PutBytes(bytes, sizeof bytes);
    }
    template <class T> void ReadLittleEndian(T& value) {
        BYTE bytes[sizeof(T)];
        InternalRead(bytes, sizeof bytes);
        value = ByteOrder::GetLittleEndian<T>(bytes);
    }

    // Throws the stream's own read-past-end exception when fewer than count bytes are
    // left, before the caller allocates anything for them.
    void RequireAvailable(ULONGLONG count) {
        DWORD size = GetSize();
        DWORD position = GetCurrentPos();
        if (position > size || count > size - position)
            RaiseReadPastEnd(count);
    }
    [[noreturn]] void RaiseReadPastEnd(ULONGLONG count);

    // The three string arrays' one form: u32 count, then each element as the text
    // record of its width.
    template <class Text, class Array> void WriteStrings(const Array& strings);
    template <class Text, class Array> void ReadStrings(Array& strings);
};

// For the framework's hash maps keyed by a GUID: its Data1.
TAVREL_API UINT HashKey(const GUID& key);
