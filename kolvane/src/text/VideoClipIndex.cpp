#include <cstring>
#include <vector>

#include "kolvane/VideoClipRecord.h"
#include "tavrel/Stream.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CVideoClipIndex, CObject)

// An index holds every clip of the database, so it moves in bulk: entries are gathered
// into blocks for the stream, and names that are plain ASCII (which every ANSI code page
// maps unit for unit) skip the code-page conversion. Other names take the stream's own
// path through the ANSI code page, so the bytes are those of Write(CStream&, entry).

namespace {

constexpr size_t kBlockSize = 16384;

bool IsAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

class CEntryWriter {
public:
    explicit CEntryWriter(CStream& stream) : m_stream(stream), m_block(2 * kBlockSize) {}
    CEntryWriter(const CEntryWriter&) = delete;
    CEntryWriter& operator=(const CEntryWriter&) = delete;

    void U32(DWORD value) { ByteOrder::PutLittleEndian(Room(4), value); }

    // The stream's wide-string form of an 8-bit text: u16 count (the length up to the
    // first zero), then the units; a longer name throws as the stream's own writer does.
    void Name(const StringA& name) {
        const char* text = name;
        const size_t length = std::strlen(text);
        if (IsAscii(text, length)) {
            if (length > CStream::kMaxTextUnits)
                CStream::ThrowTextTooLong(length);
            const auto count = static_cast<WORD>(length);
            BYTE* out = Room(2 + 2 * size_t{count});
            ByteOrder::PutLittleEndian(out, count);
            out += 2;
            for (WORD i = 0; i < count; ++i) {
                *out++ = static_cast<BYTE>(text[i]);
                *out++ = 0;
            }
            return;
        }
        const StringW wide(text);
        const WCHAR* units = wide;
        if (static_cast<size_t>(wide.GetLength()) > CStream::kMaxTextUnits)
            CStream::ThrowTextTooLong(static_cast<size_t>(wide.GetLength()));
        const auto count = static_cast<WORD>(wide.GetLength());
        BYTE* out = Room(2 + 2 * size_t{count});
        ByteOrder::PutLittleEndian(out, count);
        out += 2;
        for (WORD i = 0; i < count; ++i, out += 2)
            ByteOrder::PutLittleEndian(out, static_cast<WORD>(units[i]));
    }

    // An entry at a time, so a block never ends inside one.
    void EndEntry() {
        if (m_used >= kBlockSize)
            Flush();
    }

    void Flush() {
        if (m_used > 0)
            m_stream.Write(m_block.data(), static_cast<DWORD>(m_used));
        m_used = 0;
    }

private:
    BYTE* Room(size_t count) {
        // Only a name longer than the block's spare room makes it grow.
        if (count > m_block.size() - m_used)
            m_block.resize(m_used + count);
        BYTE* out = m_block.data() + m_used;
        m_used += count;
        return out;
    }

    CStream& m_stream;
    std::vector<BYTE> m_block;
    size_t m_used = 0;
};

// Reads one entry with two reads of the stream: id and name count, then the units and the
// change key. The count is at most 65,535 units, so the buffer is bounded whatever the
// stream holds, and a count the data cannot fill throws before anything is copied.
class CEntryReader {
public:
    explicit CEntryReader(CStream& stream) : m_stream(stream) {}

    void Entry(sVCCacheEntry& entry) {
        BYTE head[6];
        m_stream.Read(head, sizeof head);
        entry.m_recordId = ByteOrder::GetLittleEndian<DWORD>(head);
        const auto count = ByteOrder::GetLittleEndian<WORD>(head + 4);
        m_bytes.resize(2 * size_t{count} + 4);
        m_stream.Read(m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
        Name(count, entry.m_name);
        entry.m_changeKey = ByteOrder::GetLittleEndian<DWORD>(m_bytes.data() + 2 * size_t{count});
    }

private:
    // As the stream narrows a wide text: up to its first zero unit, through the ANSI code
    // page.
    void Name(WORD count, StringA& name) {
        const BYTE* units = m_bytes.data();
        // The usual ASCII name in one pass without branches, narrowed as it is checked;
        // a zero unit or any other unit sends the name the careful way below.
        char* out = name.GetBufferSetLength(count);
        unsigned odd = 0;
        for (size_t i = 0; i < count; ++i) {
            const BYTE low = units[2 * i];
            out[i] = static_cast<char>(low);
            odd |= units[2 * i + 1] | (low & 0x80u) | (low == 0 ? 0x100u : 0u);
        }
        if (odd == 0) {
            name.ReleaseBuffer(count);
            return;
        }
        WORD length = 0;
        bool ascii = true;
        for (; length < count; ++length) {
            const auto unit = ByteOrder::GetLittleEndian<WORD>(units + 2 * size_t{length});
            if (unit == 0)
                break;
            ascii = ascii && unit < 0x80;
        }
        if (ascii) {
            name.ReleaseBuffer(length);
            return;
        }
        name.Empty();
        StringW wide;
        WCHAR* wideOut = wide.GetBufferSetLength(length);
        for (WORD i = 0; i < length; ++i)
            wideOut[i] = ByteOrder::GetLittleEndian<WORD>(units + 2 * size_t{i});
        wide.ReleaseBuffer(length);
        name = static_cast<const WCHAR*>(wide);
    }

    CStream& m_stream;
    std::vector<BYTE> m_bytes;
};

} // namespace

CVideoClipIndex::CVideoClipIndex() = default;
CVideoClipIndex::~CVideoClipIndex() = default;

void Write(CStream& stream, const sVCCacheEntry& entry) {
    stream.write_uint32(entry.m_recordId);
    stream.Write(static_cast<const char*>(entry.m_name));
    stream.write_uint32(entry.m_changeKey);
}

void Read(CStream& stream, sVCCacheEntry& entry) {
    stream.read_uint32(entry.m_recordId);
    stream.Read(entry.m_name);
    stream.read_uint32(entry.m_changeKey);
}

void CVideoClipIndex::Write(CStream& stream) const {
    CEntryWriter writer(stream);
    writer.U32(static_cast<DWORD>(GetSize()));
    for (const sVCCacheEntry& entry : *this) {
        writer.U32(entry.m_recordId);
        writer.Name(entry.m_name);
        writer.U32(entry.m_changeKey);
        writer.EndEntry();
    }
    writer.Flush();
}

void CVideoClipIndex::Read(CStream& stream) {
    DWORD count;
    stream.read_uint32(count);
    // The first u32 is whatever the stream holds, so it sizes nothing: entries are added
    // as they are read, and a count the bytes cannot hold ends in the stream's exception
    // with the entries read before it kept. The entries already here are read over in
    // place, so an index read again and again keeps the names' buffers.
    CEntryReader reader(stream);
    INT_PTR done = 0;
    try {
        for (; static_cast<DWORD>(done) < count; ++done) {
            if (done == GetSize())
                Add(sVCCacheEntry());
            reader.Entry(ElementAt(done));
        }
    } catch (...) {
        SetSize(done);
        throw;
    }
    SetSize(done);
}
