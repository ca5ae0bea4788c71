#pragma once

// CDib: a device-independent bitmap in memory, as two blocks: the 40-byte information
// header with its colour table (4-byte entries: blue, green, red, 0), and the pixel rows
// (bottom row first when the header's height is positive). It loads bitmap resources,
// .bmp files and memory images, saves .bmp files, travels as a stream record and draws
// itself unscaled or stretched.
//
// Files, memory images and stream records are outside input. A colour table reaching past
// the data, or a bits size that does not fit 32 bits, is refused with string 4195. Pixel
// data shorter than the header promises is kept as far as it goes (a last row that lacks
// only its padding is padded with zeros): the header is kept as it is, and drawing shows
// only the whole rows held; without one whole row the load is refused with 4195. A stream
// record is kept as read whatever it holds. Drawing and saving first check the held
// header (40 bytes and its colour table, 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed): with any other header nothing is drawn, and saving throws 4196.
//
// Rows of a part count from the picture's top, whatever the order of the rows in memory.

#include <memory>

#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CDC;
class CMemoryStream;
class CStream;

class TAVREL_API CDib : public CObject {
    DECLARE_DYNAMIC(CDib)
public:
    CDib();
    ~CDib() override;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Frees both blocks.
    void Empty();
    // TRUE when both blocks are held.
    int IsValid() const;
    // The header's width and height as absolute values (0 without a header that holds
    // them).
    unsigned int GetBitmapWidth() const;
    unsigned int GetBitmapHeight() const;
    SIZE GetSize() const;

    // Holds a copy of other's blocks, or nothing when other is not valid.
    void CopyFrom(const CDib& other);

    // Every load replaces what the bitmap held; all throw CChainedException.
    // The bitmap resource id from the first module of the resource chain that holds it,
    // converted through dc. When there is none, 4195 carries the reason and the bitmap
    // keeps what it held.
    void LoadBitmapResource(unsigned int id, CDC& dc);
    // A .bmp file: 4195 when it cannot be opened (with the reason), is short or does not
    // begin with "BM"; 4197 when it is compressed. A file refused after its header was read
    // leaves the bitmap empty; before that, as it was.
    void LoadDIBFile(const char* path);
    // A .bmp file's image in memory, with the same checks.
    void AttachDIBFileData(const unsigned char* data, unsigned long size);
    // A packed bitmap in memory: the information header, its colour table and the bits.
    void AttachDIBData(const unsigned char* data, unsigned long size);
    // A header of size 40 built from the given one's width, height, planes and bit count,
    // with a zeroed colour table (the given one is not copied), and (bit count x width / 8)
    // x height bytes of bits (three times that at 8 bits per pixel) copied from bits, which
    // must hold that many. 4195 when that size does not fit 32 bits.
    void LoadKestrowBitmap(BITMAPINFO* info, unsigned char* bits);

    // Writes the .bmp file: 4196 for a header that cannot be drawn (no file is made) and
    // for a file that cannot be created (with the reason); a failed write throws the
    // file's error. Sets the held header's image size to the bits size.
    void SaveDIBFile(const char* path) const;
    // Does nothing.
    void SaveDIBFileToStream(CMemoryStream& stream) const;

    // Stream record: u32 version 256, u32 header size, the header, u32 bits size, the bits.
    // Reading throws the version exception for another version and the stream's own for
    // a size beyond what is left; it changes the bitmap only when the whole record is read.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

    // Unscaled, top-left corner at `at`; part is in bitmap coordinates.
    void DrawBitmap(HDC dc, CPoint at);
    void DrawBitmap(HDC dc, const CRect& part, CPoint at);
    // Stretched into dest, SRCCOPY.
    void StretchBitmap(HDC dc, const CRect& dest);
    void StretchBitmap(HDC dc, const CRect& part, const CRect& dest);

private:
    struct SafeFree {
        void operator()(BYTE* block) const;
    };
    using Block = std::unique_ptr<BYTE, SafeFree>;
    struct DrawSource;

    static Block NewBlock(ULONGLONG size);
    // Loads from data that begins with an information header. With wholePixels, data whose
    // pixels end before the picture's last pixel (a torn file) is refused; without it the
    // rows present are kept.
    void LoadFromInfo(const BYTE* data, size_t size, bool wholePixels = false);
    void Adopt(Block header, DWORD headerSize, Block bits, DWORD bitsSize);
    // TRUE when the held header is one the bitmap can be drawn and saved with.
    bool HasUsableHeader() const;
    bool PrepareDraw(DrawSource& source) const;
    void Draw(HDC dc, const CRect& part, const CRect& dest, bool stretch);

    DWORD m_headerSize;
    DWORD m_bitsSize;
    Block m_header;
    Block m_bits;
};
