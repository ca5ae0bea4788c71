/*
 * Holds an uncompressed device-independent bitmap as two owned blocks, a header with its colour
 * table and the pixel rows, and loads, saves, streams and draws it. The loaders build fresh
 * blocks, bring the older header into the 40-byte form, and hand both to Adopt, which sets blocks
 * and byte counts together. ReadStream adopts a record's bytes as they come, so saving and drawing
 * first pass through HasUsableHeader. The pixel block may hold fewer rows than the header names;
 * PrepareDraw and Draw cut a request down to the rows held.
 */
#include "tavrel/Dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "TavrelStrings.h"
#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/File.h"
#include "platform/Handle.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/Stream.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CDib, CObject)

namespace {

constexpr const char* kSource = "Dib.cpp";
// Opens the stream record. ReadStream refuses any other value, so a change here makes records
// already written unreadable.
constexpr DWORD kRecordVersion = 256;

constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kCoreHeaderSize = 12;

// Field offsets of the 40-byte information header.
constexpr size_t kWidthAt = 4;
constexpr size_t kHeightAt = 8;
constexpr size_t kPlanesAt = 12;
constexpr size_t kBitCountAt = 14;
constexpr size_t kCompressionAt = 16;
constexpr size_t kSizeImageAt = 20;
constexpr size_t kColoursUsedAt = 32;

template <class T> T Get(const BYTE* at) {
    return ByteOrder::GetLittleEndian<T>(at);
}
template <class T> void Put(BYTE* at, T value) {
    ByteOrder::PutLittleEndian(at, value);
}

// Being noreturn, it lets the checks below go straight on after a refusal without an else. The
// inner exception carries the platform's error where there is one.
[[noreturn]] void ThrowInvalid(CException* inner = nullptr) {
    ThrowChainedException(inner, IDS_DIB_INVALID_FILE);
}

// Entries of the colour table of a 40-byte header.
ULONGLONG ColourCount(const BYTE* header) {
    // A count given in the header wins over the one implied by the depth, whatever that depth is.
    // It can be as large as 2^32 - 1, hence the 64-bit result: 40 + 4 * count cannot wrap in the
    // callers' size checks.
    DWORD used = Get<DWORD>(header + kColoursUsedAt);
    if (used != 0)
        return used;
    switch (Get<WORD>(header + kBitCountAt)) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

ULONGLONG Magnitude(LONG value) {
    // Widening to 64 bits before negating keeps the lowest LONG in range: -2147483648 gives
    // 2147483648, which a LONG cannot hold.
    return value < 0 ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(value))
                     : static_cast<ULONGLONG>(value);
}

// Bytes of one row, padded to four; at most 2^47, so products with a 32-bit count fit.
ULONGLONG RowBytes(ULONGLONG width, WORD bitCount) {
    // Rounds the bits up to whole 32-bit units. A width of 5 at 24 bits is 120 bits: (120 + 31) /
    // 32 = 4 units, so 16 bytes for 15 bytes of pixels.
    return (width * bitCount + 31) / 32 * 4;
}

// The closer of a file handle, on every way out.
class CFileCloser {
public:
    // Takes over an open handle, so it is built after the check for INVALID_HANDLE_VALUE. Copying
    // is deleted because two closers would close the same handle twice.
    explicit CFileCloser(HANDLE file) : m_file(file) {}
    ~CFileCloser() { CloseHandle(m_file); }
    CFileCloser(const CFileCloser&) = delete;
    CFileCloser& operator=(const CFileCloser&) = delete;

private:
    HANDLE m_file;
};

// rowBytes x rows, refused with 4195 when it does not fit 32 bits.
ULONGLONG BitsSize(ULONGLONG rowBytes, ULONGLONG rows) {
    // Dividing instead of multiplying means the test itself cannot overflow. With 65536 rows the
    // limit is 65535 bytes a row; 65536 would make 2^32 and is refused. Zero rows skip the
    // division and give 0.
    if (rows != 0 && rowBytes > 0xFFFFFFFF / rows)
        ThrowInvalid();
    return rowBytes * rows;
}

} // namespace

// The whole rows of a bitmap that the bits hold, as the platform's calls take them: a copy
// of the header whose height counts only the rows held, so no call reads past the bits.
struct CDib::DrawSource {
    std::vector<BYTE> info;
    // Borrowed from the bitmap's pixel block, so a DrawSource must not outlive a call that empties
    // or replaces the bitmap.
    const BYTE* bits;
    LONG width;
    // The picture's rows that are held: [firstRow, firstRow + rows), counted from the top.
    LONG firstRow;
    LONG rows;
    bool topDown;
};

// Blocks come from __safe_malloc in NewBlock and have to go back through safe_free, not delete.
void CDib::SafeFree::operator()(BYTE* block) const {
    safe_free(block);
}

CDib::Block CDib::NewBlock(ULONGLONG size) {
    // The allocator takes an int, so a size above 0x7FFFFFFF would turn negative in the cast. This
    // caps a single block at 2 GB less one byte, although the byte counts are kept in 32 unsigned
    // bits.
    if (size > 0x7FFFFFFF)
        AfxThrowMemoryException();
    return Block(static_cast<BYTE*>(__safe_malloc(static_cast<int>(size), kSource, __LINE__)));
}

CDib::CDib() : m_headerSize(0), m_bitsSize(0) {}

CDib::~CDib() = default;

void CDib::Empty() {
    m_header.reset();
    m_bits.reset();
    m_headerSize = 0;
    m_bitsSize = 0;
}

int CDib::IsValid() const {
    return m_header && m_bits ? TRUE : FALSE;
}

unsigned int CDib::GetBitmapWidth() const {
    // The size test matters because ReadStream can adopt a header of any length, even one too
    // short to hold this field. The sign is dropped, as it is for the height, where a negative
    // value marks a top-down picture.
    if (!m_header || m_headerSize < kWidthAt + 4)
        return 0;
    return static_cast<unsigned int>(Magnitude(Get<LONG>(m_header.get() + kWidthAt)));
}

unsigned int CDib::GetBitmapHeight() const {
    if (!m_header || m_headerSize < kHeightAt + 4)
        return 0;
    return static_cast<unsigned int>(Magnitude(Get<LONG>(m_header.get() + kHeightAt)));
}

SIZE CDib::GetSize() const {
    return SIZE{static_cast<LONG>(GetBitmapWidth()), static_cast<LONG>(GetBitmapHeight())};
}

void CDib::CopyFrom(const CDib& other) {
    // Without this test, Empty below would release the very blocks that are to be copied.
    if (&other == this)
        return;
    Empty();
    if (!other.IsValid())
        return;
    // Both copies are held in locals until they are complete. If the second allocation throws, the
    // first is released and this bitmap stays empty rather than half filled.
    Block header = NewBlock(other.m_headerSize);
    Block bits = NewBlock(other.m_bitsSize);
    std::memcpy(header.get(), other.m_header.get(), other.m_headerSize);
    std::memcpy(bits.get(), other.m_bits.get(), other.m_bitsSize);
    Adopt(std::move(header), other.m_headerSize, std::move(bits), other.m_bitsSize);
}

// Takes ownership of both blocks. The sizes must be the byte counts of those blocks, since
// copying, writing and drawing rely on them for their bounds.
void CDib::Adopt(Block header, DWORD headerSize, Block bits, DWORD bitsSize) {
    m_header = std::move(header);
    m_headerSize = headerSize;
    m_bits = std::move(bits);
    m_bitsSize = bitsSize;
}

// ---- Loading

void CDib::LoadBitmapResource(unsigned int id, CDC& dc) {
    // The number travels in the place of the name pointer, the platform's usual form for resources
    // known by id.
    LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
    HINSTANCE module = AfxFindResourceHandle(name, RT_BITMAP);
    HBITMAP bitmap = LoadBitmap(module, name);
    if (bitmap == nullptr)
        ThrowInvalid(GetLastErrorException());
    try {
        // From here on a failure leaves the bitmap empty; a resource that could not be loaded
        // leaves the former picture in place.
        Empty();
        BITMAP facts{};
        if (GetObjectA(bitmap, sizeof facts, &facts) == 0)
            ThrowInvalid(GetLastErrorException());
        const WORD depth = facts.bmBitsPixel;
        // Depths up to 8 need a colour table, which GetDIBits fills in behind the header. A depth
        // of 8 gives 256 entries and a header block of 40 + 1024 = 1064 bytes; a depth of 24 gives
        // 40.
        const ULONGLONG colours = depth <= 8 ? ULONGLONG(1) << depth : 0;
        const ULONGLONG headerSize = kInfoHeaderSize + 4 * colours;
        const ULONGLONG height = Magnitude(facts.bmHeight);
        ULONGLONG bitsSize = BitsSize(Magnitude(facts.bmWidthBytes), height) * (depth == 8 ? 3 : 1);
        // Whatever the device's rows, the block holds the rows the header asks for.
        bitsSize = std::max(bitsSize, BitsSize(RowBytes(Magnitude(facts.bmWidth), depth), height));
        // Each product fits 32 bits by itself, but tripling the first can exceed them, and the
        // size is stored as a DWORD.
        if (bitsSize > 0xFFFFFFFF)
            ThrowInvalid();
        Block header = NewBlock(headerSize);
        std::memset(header.get(), 0, headerSize);
        Put<DWORD>(header.get(), kInfoHeaderSize);
        Put<LONG>(header.get() + kWidthAt, facts.bmWidth);
        Put<LONG>(header.get() + kHeightAt, facts.bmHeight);
        Put<WORD>(header.get() + kPlanesAt, facts.bmPlanes);
        Put<WORD>(header.get() + kBitCountAt, depth);
        Put<DWORD>(header.get() + kCompressionAt, BI_RGB);
        Block bits = NewBlock(bitsSize);
        std::memset(bits.get(), 0, bitsSize);
        if (GetDIBits(dc.GetSafeHdc(), bitmap, 0, static_cast<UINT>(height), bits.get(),
                      reinterpret_cast<BITMAPINFO*>(header.get()), DIB_RGB_COLORS) == 0)
            ThrowInvalid(GetLastErrorException());
        Adopt(std::move(header), static_cast<DWORD>(headerSize), std::move(bits),
              static_cast<DWORD>(bitsSize));
    } catch (...) {
        // The handle has no owner object, so it is released here on failure and below on success.
        // The bare throw passes on the same exception.
        DeleteObject(bitmap);
        throw;
    }
    DeleteObject(bitmap);
}

void CDib::LoadDIBFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        ThrowInvalid(GetLastErrorException());
    CFileCloser closer(file);

    BYTE fileHeader[kFileHeaderSize];
    DWORD got = 0;
    // The 14 bytes are read and judged first, so a file of another kind is refused before memory
    // is taken for its whole length. The error exception is made while the file is still open,
    // before the closer can disturb the last error.
    if (!ReadFile(file, fileHeader, kFileHeaderSize, &got, nullptr))
        ThrowInvalid(GetLastErrorException());
    if (got < kFileHeaderSize || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        ThrowInvalid();

    DWORD sizeHigh = 0;
    DWORD size = GetFileSize(file, &sizeHigh);
    // INVALID_FILE_SIZE is also a possible low half of a real size, so the last error decides
    // whether the call failed.
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        ThrowInvalid(GetLastErrorException());
    if (sizeHigh != 0 || size < kFileHeaderSize)
        ThrowInvalid();
    std::vector<BYTE> data(size - kFileHeaderSize);
    got = 0;
    // An empty vector has nothing to read into. LoadFromInfo then refuses the zero size before
    // touching the pointer.
    if (!data.empty() &&
        !ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr))
        ThrowInvalid(GetLastErrorException());
    if (got < data.size())
        ThrowInvalid();
    // A file is whole or refused: one cut short by a torn save is no picture.
    LoadFromInfo(data.data(), data.size(), true);
}

void CDib::AttachDIBFileData(const unsigned char* data, unsigned long size) {
    if (data == nullptr || size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M')
        ThrowInvalid();
    LoadFromInfo(data + kFileHeaderSize, size - kFileHeaderSize);
}

void CDib::AttachDIBData(const unsigned char* data, unsigned long size) {
    // A null pointer is passed on with size 0, which is refused before anything is read.
    LoadFromInfo(data, data == nullptr ? 0 : size);
}

// Parses a header, colour table and pixels lying one behind the other in data. The data must not
// lie in this bitmap's own blocks, because Empty releases those before the pixels are copied.
void CDib::LoadFromInfo(const BYTE* data, size_t size, bool wholePixels) {
    if (size < 4)
        ThrowInvalid();

    // The header block, always a 40-byte header and its colour table of 4-byte entries,
    // and where the pixels begin behind the header in data.
    Block header;
    ULONGLONG headerSize;
    ULONGLONG pixelsAt;
    // The first four bytes tell the formats apart: 40 means the information header, and any other
    // value is read as the older one.
    const DWORD declaredSize = Get<DWORD>(data);
    if (declaredSize == kInfoHeaderSize) {
        if (size < kInfoHeaderSize)
            ThrowInvalid();
        headerSize = kInfoHeaderSize + 4 * ColourCount(data);
        // The table's length comes from the data itself, so it is checked against the bytes given
        // before allocating and copying.
        if (headerSize > size)
            ThrowInvalid();
        header = NewBlock(headerSize);
        std::memcpy(header.get(), data, headerSize);
        pixelsAt = headerSize;
    } else {
        // The 12-byte header of the older format, with a table of 3-byte entries.
        if (size < kCoreHeaderSize)
            ThrowInvalid();
        BYTE built[kInfoHeaderSize] = {};
        Put<DWORD>(built, kInfoHeaderSize);
        Put<LONG>(built + kWidthAt, Get<WORD>(data + 4));
        Put<LONG>(built + kHeightAt, Get<WORD>(data + 6));
        Put<WORD>(built + kPlanesAt, Get<WORD>(data + 8));
        Put<WORD>(built + kBitCountAt, Get<WORD>(data + 10));
        // The older header has no colour count, so the field in built is still zero and the depth
        // decides. For 4 bits that is 16 entries: 48 bytes of table in the source, and a block of
        // 40 + 64 = 104 bytes here.
        const ULONGLONG colours = ColourCount(built);
        Put<DWORD>(built + kColoursUsedAt, static_cast<DWORD>(colours));
        if (kCoreHeaderSize + 3 * colours > size)
            ThrowInvalid();
        headerSize = kInfoHeaderSize + 4 * colours;
        header = NewBlock(headerSize);
        std::memcpy(header.get(), built, kInfoHeaderSize);
        for (ULONGLONG i = 0; i < colours; ++i) {
            const BYTE* from = data + kCoreHeaderSize + 3 * i;
            BYTE* to = header.get() + kInfoHeaderSize + 4 * i;
            // The three colour bytes keep their order; the fourth is the reserved byte of the
            // wider entry.
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0;
        }
        pixelsAt = ULONGLONG(declaredSize) + 3 * colours;
    }

    // From here on a refusal leaves the bitmap without what it held.
    Empty();
    // A header built from the older format passes, since its compression field was left zero,
    // which is BI_RGB.
    if (Get<DWORD>(header.get() + kCompressionAt) != BI_RGB)
        ThrowChainedException(nullptr, IDS_DIB_COMPRESSED);

    const ULONGLONG width = Magnitude(Get<LONG>(header.get() + kWidthAt));
    const ULONGLONG height = Magnitude(Get<LONG>(header.get() + kHeightAt));
    const WORD bitCount = Get<WORD>(header.get() + kBitCountAt);
    const ULONGLONG rowBytes = RowBytes(width, bitCount);
    const ULONGLONG fullSize = BitsSize(rowBytes, height);
    // Zero width, height or depth ends here, which also keeps the remainder by rowBytes below from
    // dividing by zero.
    if (fullSize == 0)
        ThrowInvalid();

    // Short pixel data is kept as far as it goes, unless every pixel is asked for; a last
    // row that lacks only its padding is completed with zeros. All in 64 bits: the full
    // size fits 32, a row's pixel bytes are below its padded size.
    const ULONGLONG present = pixelsAt < size ? size - pixelsAt : 0;
    const ULONGLONG lastRowPixels = (width * bitCount + 7) / 8;
    // For 5 by 2 pixels at 24 bits, a row is 16 bytes with 15 of pixels, and the full size is 32.
    // The least accepted is 32 - 16 + 15 = 31 bytes, so only the final padding may be missing.
    if (wholePixels && present < fullSize - rowBytes + lastRowPixels)
        ThrowInvalid();
    ULONGLONG taken = std::min(present, fullSize);
    ULONGLONG bitsSize = taken;
    const ULONGLONG partRow = taken % rowBytes;
    // In the same picture, 31 bytes leave a part row of 15, so the block grows to 31 - 15 + 16 =
    // 32. With 20 bytes the part row is 4, too short for its pixels, and the block stays at 20
    // with one whole row that can be drawn.
    if (partRow != 0 && partRow >= lastRowPixels)
        bitsSize = taken - partRow + rowBytes;
    // At least one complete row is required, even where short data is allowed.
    if (bitsSize < rowBytes)
        ThrowInvalid();
    Block bits = NewBlock(bitsSize);
    std::memcpy(bits.get(), data + pixelsAt, taken);
    std::memset(bits.get() + taken, 0, bitsSize - taken);
    Adopt(std::move(header), static_cast<DWORD>(headerSize), std::move(bits),
          static_cast<DWORD>(bitsSize));
}

// The length of bits is not passed, so the caller must supply all that is computed here: width
// times depth / 8, times height, and three times that at 8 bits. A picture of 4 by 2 at 8 bits
// reads 4 * 2 * 3 = 24 bytes.
void CDib::LoadKestrowBitmap(BITMAPINFO* info, unsigned char* bits) {
    if (info == nullptr || bits == nullptr)
        ThrowInvalid();
    const BITMAPINFOHEADER& given = info->bmiHeader;
    const WORD bitCount = given.biBitCount;
    const ULONGLONG rowBytes = ULONGLONG(bitCount) * Magnitude(given.biWidth) / 8;
    const ULONGLONG bitsSize =
        BitsSize(BitsSize(rowBytes, Magnitude(given.biHeight)), bitCount == 8 ? 3 : 1);
    const ULONGLONG headerSize =
        kInfoHeaderSize + (bitCount <= 8 ? 4 * (ULONGLONG(1) << bitCount) : 0);
    Block header = NewBlock(headerSize);
    std::memset(header.get(), 0, headerSize);
    Put<DWORD>(header.get(), kInfoHeaderSize);
    Put<LONG>(header.get() + kWidthAt, given.biWidth);
    Put<LONG>(header.get() + kHeightAt, given.biHeight);
    Put<WORD>(header.get() + kPlanesAt, given.biPlanes);
    Put<WORD>(header.get() + kBitCountAt, bitCount);
    Block copy = NewBlock(bitsSize);
    // The copy comes before Empty, so a failed allocation keeps the old picture, and bits may even
    // point into it.
    std::memcpy(copy.get(), bits, bitsSize);
    Empty();
    Adopt(std::move(header), static_cast<DWORD>(headerSize), std::move(copy),
          static_cast<DWORD>(bitsSize));
}

// ---- Saving

bool CDib::HasUsableHeader() const {
    if (!IsValid() || m_headerSize < kInfoHeaderSize)
        return false;
    const BYTE* header = m_header.get();
    if (Get<DWORD>(header) != kInfoHeaderSize || Get<DWORD>(header + kCompressionAt) != BI_RGB)
        return false;
    switch (Get<WORD>(header + kBitCountAt)) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    // The block must be exactly the header and the table it announces. Otherwise the platform
    // would look for colours outside the block, and a saved file would place its pixels at the
    // wrong offset.
    return m_headerSize == kInfoHeaderSize + 4 * ColourCount(header);
}

void CDib::SaveDIBFile(const char* path) const {
    // The sizes of the file header must fit their 32 bits.
    if (!HasUsableHeader() || ULONGLONG(m_headerSize) + m_bitsSize + kFileHeaderSize > 0xFFFFFFFF)
        ThrowChainedException(nullptr, IDS_DIB_CREATE_FAILED);
    // A replacement of the file: the new bitmap whole under the name or the old file as it was.
    HANDLE file = CreateReplacementFileA(path, GENERIC_WRITE, 0);
    if (file == INVALID_HANDLE_VALUE)
        ThrowChainedException(GetLastErrorException(), IDS_DIB_CREATE_FAILED);
    CFileCloser closer(file);

    // The method is const, but that protects the pointer and not the bytes behind it: the image
    // size in the held header is updated to the bytes held.
    Put<DWORD>(m_header.get() + kSizeImageAt, m_bitsSize);
    BYTE fileHeader[kFileHeaderSize];
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    // Total length, and further down the offset of the pixels. For 5 by 2 pixels at 24 bits these
    // are 40 + 32 + 14 = 86 and 40 + 14 = 54.
    Put<DWORD>(fileHeader + 2, m_headerSize + m_bitsSize + kFileHeaderSize);
    Put<WORD>(fileHeader + 6, 0);
    Put<WORD>(fileHeader + 8, 0);
    Put<DWORD>(fileHeader + 10, m_headerSize + kFileHeaderSize);
    auto write = [file](const void* data, DWORD count) {
        DWORD written = 0;
        if (!WriteFile(file, data, count, &written, nullptr))
            throw GetLastErrorException();
    };
    write(fileHeader, kFileHeaderSize);
    write(m_header.get(), m_headerSize);
    write(m_bits.get(), m_bitsSize);
    // Runs after all three writes and while the handle is open. A write that throws skips it, and
    // the closer just closes the handle.
    if (!CommitReplacementFile(file))
        throw GetLastErrorException();
}

void CDib::SaveDIBFileToStream(CMemoryStream& /*stream*/) const {}

// ---- Stream record

void CDib::WriteStream(CStream& stream) const {
    // The order must match ReadStream: version, header size and bytes, pixel size and bytes. An
    // empty bitmap is written as the version and two zero counts, with no block touched.
    stream.write_uint32(kRecordVersion);
    stream.write_uint32(m_headerSize);
    if (m_headerSize != 0)
        stream.Write(m_header.get(), m_headerSize);
    stream.write_uint32(m_bitsSize);
    if (m_bitsSize != 0)
        stream.Write(m_bits.get(), m_bitsSize);
}

void CDib::ReadStream(CStream& stream) {
    DWORD version;
    stream.read_uint32(version);
    if (version != kRecordVersion)
        ThrowInvalidVersionException("CDib", version, kRecordVersion);
    // Each block is a u32 count and its bytes: the stream refuses a count beyond what it
    // holds before anything is allocated.
    CByteArray headerBytes;
    stream.Read(headerBytes);
    CByteArray bitsBytes;
    stream.Read(bitsBytes);
    // Everything is read and copied before Empty, so a bad version, a short stream or a failed
    // allocation leaves the present bitmap as it was.
    Block header = NewBlock(static_cast<ULONGLONG>(headerBytes.GetSize()));
    Block bits = NewBlock(static_cast<ULONGLONG>(bitsBytes.GetSize()));
    if (!headerBytes.IsEmpty())
        std::memcpy(header.get(), headerBytes.GetData(),
                    static_cast<size_t>(headerBytes.GetSize()));
    if (!bitsBytes.IsEmpty())
        std::memcpy(bits.get(), bitsBytes.GetData(), static_cast<size_t>(bitsBytes.GetSize()));
    Empty();
    Adopt(std::move(header), static_cast<DWORD>(headerBytes.GetSize()), std::move(bits),
          static_cast<DWORD>(bitsBytes.GetSize()));
}

// ---- Drawing

bool CDib::PrepareDraw(DrawSource& source) const {
    if (!HasUsableHeader())
        return false;
    const BYTE* header = m_header.get();
    const LONG width = Get<LONG>(header + kWidthAt);
    const LONG height = Get<LONG>(header + kHeightAt);
    // The lowest LONG is refused because negating it, as done below for top-down pictures, would
    // overflow.
    if (width <= 0 || height == 0 || height == LONG(0x80000000))
        return false;
    const ULONGLONG rowBytes = RowBytes(ULONGLONG(width), Get<WORD>(header + kBitCountAt));
    const LONG pictureRows = height < 0 ? -height : height;
    // Only whole rows count, and surplus bytes add none beyond the picture's height. The divisor
    // is not zero, as the width is positive and the depth was checked.
    const LONG rows =
        static_cast<LONG>(std::min<ULONGLONG>(m_bitsSize / rowBytes, ULONGLONG(pictureRows)));
    if (rows == 0)
        return false;
    source.topDown = height < 0;
    source.width = width;
    source.rows = rows;
    // A bottom-up picture holds its lowest rows first.
    source.firstRow = source.topDown ? 0 : pictureRows - rows;
    source.info.assign(header, header + m_headerSize);
    Put<LONG>(source.info.data() + kHeightAt, source.topDown ? -rows : rows);
    source.bits = m_bits.get();
    return true;
}

// Shared by all the public drawing calls. A bitmap that cannot be drawn, or a part without any
// held row, draws nothing and raises no error.
void CDib::Draw(HDC dc, const CRect& part, const CRect& dest, bool stretch) {
    DrawSource source;
    if (!PrepareDraw(source))
        return;
    // The part's rows that are held, in the picture's rows from the top.
    const LONGLONG partTop = part.top;
    const LONGLONG partRows = LONGLONG(part.bottom) - part.top;
    const LONGLONG top = std::max<LONGLONG>(partTop, source.firstRow);
    const LONGLONG bottom =
        std::min<LONGLONG>(partTop + partRows, LONGLONG(source.firstRow) + source.rows);
    if (partRows <= 0 || top >= bottom)
        return;
    const int count = static_cast<int>(bottom - top);
    // The platform counts source rows as they are stored: from the bottom of a bottom-up
    // picture.
    const LONGLONG stored = top - source.firstRow;
    // Take 4 held rows from picture row 6, bottom-up, and a part of rows 7 and 8: stored is 1,
    // count is 2, so sourceY = 4 - 1 - 2 = 1. Stored row 0 is picture row 9, and the two wanted
    // rows follow it.
    const int sourceY = static_cast<int>(source.topDown ? stored : source.rows - stored - count);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(source.info.data());
    const int sourceWidth = static_cast<int>(LONGLONG(part.right) - part.left);
    if (!stretch) {
        // Rows skipped at the top move the output down by as many, so the rest lands where it
        // would in a full picture: with a part from 0, held rows from 6 and dest.top 100, drawing
        // starts at 106.
        const int destY = static_cast<int>(dest.top + (top - partTop));
        SetDIBitsToDevice(dc, dest.left, destY, static_cast<DWORD>(std::max(sourceWidth, 0)),
                          static_cast<DWORD>(count), part.left, sourceY, 0,
                          static_cast<UINT>(source.rows), source.bits, info, DIB_RGB_COLORS);
        return;
    }
    // Rows that are not held are left out of the destination in proportion.
    const LONGLONG destRows = LONGLONG(dest.bottom) - dest.top;
    // Maps a row of the part to the destination. With 10 part rows onto 0 to 20 and rows 6 to 10
    // held, the output covers 12 to 20. The 128-bit product is needed because two differences of
    // 32-bit coordinates can multiply past 64 bits.
    const auto scaled = [&](LONGLONG rows) {
        return static_cast<LONGLONG>(dest.top + static_cast<__int128>(rows) * destRows / partRows);
    };
    const LONGLONG destTop = scaled(top - partTop);
    const LONGLONG destBottom = scaled(bottom - partTop);
    StretchDIBits(dc, dest.left, static_cast<int>(destTop),
                  static_cast<int>(LONGLONG(dest.right) - dest.left),
                  static_cast<int>(destBottom - destTop), part.left, sourceY, sourceWidth, count,
                  source.bits, info, DIB_RGB_COLORS, SRCCOPY);
}

void CDib::DrawBitmap(HDC dc, CPoint at) {
    DrawBitmap(dc,
               CRect(0, 0, static_cast<int>(GetBitmapWidth()), static_cast<int>(GetBitmapHeight())),
               at);
}

void CDib::DrawBitmap(HDC dc, const CRect& part, CPoint at) {
    // Without stretching, Draw takes just the top left corner from the destination, so an empty
    // rectangle at the point is enough.
    Draw(dc, part, CRect(at.x, at.y, at.x, at.y), false);
}

void CDib::StretchBitmap(HDC dc, const CRect& dest) {
    // The whole picture is the part, so its sides are scaled separately to fill dest, and the
    // proportions follow dest rather than the picture.
    StretchBitmap(
        dc, CRect(0, 0, static_cast<int>(GetBitmapWidth()), static_cast<int>(GetBitmapHeight())),
        dest);
}

void CDib::StretchBitmap(HDC dc, const CRect& part, const CRect& dest) {
    Draw(dc, part, dest, true);
}
