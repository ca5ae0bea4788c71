// Loads arbitrary bytes as a bitmap every way a bitmap arrives (a .bmp file, the same
// image in memory, a packed bitmap, a stream record), then draws each one whole, in part
// and stretched onto a small raster canvas, saves it, and checks the round trips: a
// saved file reads back as what was held (or is refused when what was held is only part
// of its picture), and so does a stream record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Gdi.h"
#include "tavrel/Dib.h"
#include "tavrel/MemoryStream.h"

namespace {

constexpr int kCanvas = 40;

HDC Canvas() {
    static HDC dc = [] {
        HDC made = CreateCompatibleDC(nullptr);
        SelectObject(made, CreateCompatibleBitmap(made, kCanvas, kCanvas));
        return made;
    }();
    return dc;
}

std::vector<BYTE> Record(const CDib& dib) {
    CMemoryStream stream(256, 4096);
    dib.WriteStream(stream);
    const auto* bytes = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return std::vector<BYTE>(bytes, bytes + stream.GetSize());
}

// Whether the bitmap holds fewer bits than its picture needs (pixel data cut short), read
// from its record: u32 version, u32 header size, the header, u32 bits size.
bool HoldsPartOfItsPicture(const CDib& dib) {
    const std::vector<BYTE> record = Record(dib);
    DWORD headerSize = 0;
    std::memcpy(&headerSize, record.data() + 4, 4);
    if (headerSize < 40 || record.size() < 12 + size_t(headerSize))
        return false;
    WORD bitCount = 0;
    std::memcpy(&bitCount, record.data() + 8 + 14, 2);
    DWORD bitsSize = 0;
    std::memcpy(&bitsSize, record.data() + 8 + headerSize, 4);
    const ULONGLONG rowBytes = (ULONGLONG(dib.GetBitmapWidth()) * bitCount + 31) / 32 * 4;
    return rowBytes * dib.GetBitmapHeight() > bitsSize;
}

// A coordinate around the canvas from one byte.
int Coordinate(BYTE value) {
    return static_cast<int>(value) - 64;
}

void Exercise(CDib& dib, const BYTE* shape, bool fromImage) {
    HDC dc = Canvas();
    const CRect part(Coordinate(shape[0]), Coordinate(shape[1]), Coordinate(shape[2]),
                     Coordinate(shape[3]));
    dib.DrawBitmap(dc, CPoint(Coordinate(shape[4]), Coordinate(shape[5])));
    dib.DrawBitmap(dc, part, CPoint(Coordinate(shape[6]), Coordinate(shape[7])));
    dib.StretchBitmap(dc, CRect(0, 0, kCanvas, kCanvas));
    dib.StretchBitmap(dc, part,
                      CRect(Coordinate(shape[4]), Coordinate(shape[5]), Coordinate(shape[6]),
                            Coordinate(shape[7])));

    static const std::string saved = fuzz::ScratchFile("saved.bmp");
    bool wasSaved = false;
    fuzz::Guarded([&] {
        dib.SaveDIBFile(saved.c_str());
        wasSaved = true;
    });
    // What a file or image load holds reads back from its saved file as it was; the file
    // of a bitmap that holds only part of its picture is refused as a torn one.
    if (wasSaved && fromImage) {
        CDib again;
        if (HoldsPartOfItsPicture(dib)) {
            bool refused = false;
            try {
                again.LoadDIBFile(saved.c_str());
            } catch (CException* e) {
                e->Delete();
                refused = true;
            }
            FUZZ_CHECK(refused);
        } else {
            again.LoadDIBFile(saved.c_str());
            FUZZ_CHECK(Record(again) == Record(dib));
        }
    }

    const std::vector<BYTE> record = Record(dib);
    CMemoryStream in(record.data(), static_cast<int>(record.size()));
    CDib read;
    read.ReadStream(in);
    FUZZ_CHECK(Record(read) == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = fuzz::ScratchFile("input.bmp");
    fuzz::WriteFile(file, data, size);
    const auto length = static_cast<unsigned long>(size);

    CDib fromFile;
    CDib fromImage;
    CDib fromPacked;
    CDib fromRecord;
    fuzz::Guarded([&] { fromFile.LoadDIBFile(file.c_str()); });
    fuzz::Guarded([&] { fromImage.AttachDIBFileData(data, length); });
    fuzz::Guarded([&] { fromPacked.AttachDIBData(data, length); });
    fuzz::Guarded([&] {
        CMemoryStream stream(data, static_cast<int>(size));
        fromRecord.ReadStream(stream);
    });
    // The file loads as its memory image does, but a file whose pixels are cut short is
    // refused where the image keeps what is there.
    if (fromFile.IsValid() || !fromImage.IsValid() || !HoldsPartOfItsPicture(fromImage))
        FUZZ_CHECK(Record(fromFile) == Record(fromImage));

    // The drawing's shape comes from the last bytes, so the same input draws alike.
    BYTE shape[8] = {};
    for (size_t i = 0; i < 8 && i < size; ++i)
        shape[i] = data[size - 1 - i];
    Exercise(fromImage, shape, fromImage.IsValid());
    Exercise(fromPacked, shape, fromPacked.IsValid());
    Exercise(fromRecord, shape, false);
    return 0;
}
