/*
 * Feeds CDib bitmap files and stream records built byte by byte, then compares what it holds,
 * saves or draws with bytes and pixels worked out in advance. Images in memory go in through
 * LoadFile(), files through a temporary folder, and stream records through a memory stream. Most
 * tests then reduce the bitmap to its stream record with Record() and compare that with RecordOf()
 * of an expected header and bits. FailureOf() turns a thrown exception into a message that can be
 * compared. The drawing tests at the end paint on a RasterCanvas and compare all its pixels, so
 * paint outside the expected area fails them too.
 */
#include "tavrel/Dib.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"
#include "tavrel/text/support/RasterCanvas.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

const char kInvalid[] =
    "Either this file is not a valid bitmap file or the file could not be read.";
const char kCreateFailed[] = "Failed to create bitmap file.";
const char kCompressed[] =
    "The bitmap file cannot be in compressed format. Re-save this file as uncompressed.";

// Low byte first, the order bitmap headers use: 2835 (0x0B13) is stored as 0x13, 0x0B. The casts
// drop whatever lies above 16 bits.
void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}
// Callers cast signed sizes to unsigned, so a height of -2 arrives as 0xFFFFFFFE and is stored as
// FE FF FF FF.
void Put32(Bytes& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Works on its own copy, so the image passed in stays intact; the index is not checked and must
// lie inside it.
Bytes Changed(Bytes bytes, size_t at, unsigned char value) {
    bytes[at] = value;
    return bytes;
}
// count bytes counting up from first.
Bytes Counting(size_t count, unsigned char first = 1) {
    Bytes bytes(count);
    // The cast wraps after 255, so long runs such as Counting(1024) repeat with a period of 256.
    // Short runs starting at 1 hold no zero, which keeps them distinct from zero padding.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// Lays out the 40-byte information header. Tests patch the result by offset: the image size starts
// at byte 20, the two resolutions fill bytes 24 to 31, and the number of colours used starts at
// byte 32. A negative height marks a top-down picture.
Bytes InfoHeader(int width, int height, unsigned bitCount, unsigned compression = 0,
                 unsigned coloursUsed = 0) {
    Bytes header;
    Put32(header, 40);
    Put32(header, static_cast<unsigned>(width));
    Put32(header, static_cast<unsigned>(height));
    Put16(header, 1);
    Put16(header, bitCount);
    Put32(header, compression);
    // The image size stays 0, as uncompressed bitmaps may have it, so a loader must work the size
    // out from width, height and depth.
    Put32(header, 0);
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, coloursUsed);
    Put32(header, 0);
    return header;
}

// A file image around an information header, its table and bits; the bits offset is
// what a writer would put there unless given.
Bytes FileImage(const Bytes& body, unsigned bitsOffset = 0) {
    // The file header takes 14 bytes: the two letters, the total size, four reserved bytes and the
    // offset of the bits. Loading does not depend on that offset, so most inputs keep the default
    // 0, while comparisons with a saved file pass 54, which is 14 + 40.
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<unsigned>(body.size() + 14));
    Put32(file, 0);
    Put32(file, bitsOffset);
    return file + body;
}

// The bitmap's stream record: u32 256, u32 n, header, u32 m, bits.
Bytes Record(const CDib& dib) {
    CMemoryStream stream(256, 4096);
    dib.WriteStream(stream);
    const auto* data = static_cast<const unsigned char*>(stream.GetMemoryBufferPointer());
    // Copies the bytes, so the result does not depend on the local stream.
    return Bytes(data, data + stream.GetSize());
}
// The header argument includes the colour table if there is one. A 40-byte header with 24 bytes of
// bits gives 4 + 4 + 40 + 4 + 24 = 76 bytes.
Bytes RecordOf(const Bytes& header, const Bytes& bits) {
    Bytes record;
    Put32(record, 256);
    Put32(record, static_cast<unsigned>(header.size()));
    record = record + header;
    Put32(record, static_cast<unsigned>(bits.size()));
    return record + bits;
}

// What remains of an exception after it is deleted. An inner exception tells a failure of the file
// layer from a refusal of the contents, which carries none.
struct Failure {
    std::string message;
    bool hasInner;
};

// The chained exception an action throws, or nothing.
std::optional<Failure> FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (CException* e) {
        // The downcast gives null for an exception of another class. The message then becomes
        // "(not chained)", which matches none of the expected texts, so a wrong exception type
        // shows up as a wrong message.
        auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
        Failure failure{chained ? std::string(chained->GetMessage()) : "(not chained)",
                        chained && chained->GetInnerException() != nullptr};
        // An exception caught by pointer belongs to the catcher. It is deleted only after its text
        // has been copied into the Failure.
        e->Delete();
        return failure;
    }
    return std::nullopt;
}

// The route through memory. It is more lenient than LoadDIBFile(): pixel data with at least one
// whole row is accepted here even if later rows are missing.
void LoadFile(CDib& dib, const Bytes& file) {
    dib.AttachDIBFileData(file.data(), static_cast<unsigned long>(file.size()));
}

TEST(DibTest, A24BitFileLoadsAndSavesWithItsBitsBehindA54ByteHeader) {
    TempFolder folder;
    // 3 x 2 pixels: rows of 9 bytes padded to 12.
    const Bytes bits = Counting(24);
    WriteAllBytes(folder / "in.bmp", FileImage(InfoHeader(3, 2, 24) + bits, 54));
    CDib dib;
    dib.LoadDIBFile((folder / "in.bmp").c_str());
    EXPECT_TRUE(dib.IsValid());
    EXPECT_EQ(CSize(dib.GetSize()), CSize(3, 2));
    // Loading leaves the image size in the held header at 0, although 24 bytes of bits were found.
    EXPECT_EQ(Record(dib), RecordOf(InfoHeader(3, 2, 24), bits));

    dib.SaveDIBFile((folder / "out.bmp").c_str());
    const Bytes saved = ReadAllBytes(folder / "out.bmp");
    Bytes savedHeader = InfoHeader(3, 2, 24);
    savedHeader[20] = 24; // the image size is the bits size
    EXPECT_EQ(saved, FileImage(savedHeader + bits, 54));

    CDib again;
    again.LoadDIBFile((folder / "out.bmp").c_str());
    // The second load reads a header whose image size is 24 where the first read 0, and both
    // bitmaps must still give the same record.
    EXPECT_EQ(Record(again), Record(dib));
}

TEST(DibTest, ColoursUsedGiveTheTableAndThePixelsFollowIt) {
    // 8 bits a pixel with 16 colours used: a 64-byte table, then one row of 4 pixels; the
    // file header's offset is not looked at, and bytes past the rows are not taken.
    const Bytes table = Counting(64, 100);
    const Bytes pixels = {0, 5, 10, 15};
    CDib dib;
    // The body is 40 + 64 + 4 + 8 bytes. The record must keep the first 104 as header and table
    // and the next 4 as pixels. A loader going by the offset 9999 would find nothing, and one
    // taking all the rest would keep 12 bytes of pixels.
    LoadFile(dib, FileImage(InfoHeader(4, 1, 8, 0, 16) + table + pixels + Counting(8), 9999));
    EXPECT_EQ(Record(dib), RecordOf(InfoHeader(4, 1, 8, 0, 16) + table, pixels));
}

TEST(DibTest, TheOlderTwelveByteHeaderBecomesAFortyByteOne) {
    // 4 bits a pixel, 2 x 1: a table of 16 three-byte entries, one row padded to 4 bytes.
    Bytes core;
    // After its own size the older header has just four 16-bit fields: width, height, planes and
    // bits a pixel.
    Put32(core, 12);
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 1);
    Put16(core, 4);
    Bytes table;
    Bytes expectedTable;
    for (unsigned char i = 0; i < 16; ++i) {
        // Each three-byte entry must gain a zero fourth byte when the table is widened: entry 1
        // goes in as 1, 17, 33 and comes out as 1, 17, 33, 0.
        table = table +
                Bytes{i, static_cast<unsigned char>(i + 16), static_cast<unsigned char>(i + 32)};
        expectedTable = expectedTable + Bytes{i, static_cast<unsigned char>(i + 16),
                                              static_cast<unsigned char>(i + 32), 0};
    }
    const Bytes pixels = {0x12, 0, 0, 0};
    // The older header cannot say how many colours are used, so the converted one must state the
    // 16 that 4 bits a pixel allow.
    Bytes expected = InfoHeader(2, 1, 4, 0, 16);
    std::fill(expected.begin() + 24, expected.begin() + 32, 0); // no resolutions
    const Bytes packed = core + table + pixels;
    CDib dib;
    // AttachDIBData() takes the header, table and bits without the 14-byte file header that
    // AttachDIBFileData() expects.
    dib.AttachDIBData(packed.data(), static_cast<unsigned long>(packed.size()));
    EXPECT_EQ(Record(dib), RecordOf(expected + expectedTable, pixels));
}

TEST(DibTest, RefusedDataLeavesTheBitmapAsTheStepBeforeLeftIt) {
    // One pixel of 3 bytes, padded to a row of 4. Its values differ from the refused inputs, so a
    // partial overwrite would show.
    const Bytes held = FileImage(InfoHeader(1, 1, 24) + Bytes{1, 2, 3, 0});
    // The limits behind the less obvious cases: with 0xFFFFFFFF colours, 40 + 4 * 0xFFFFFFFF wraps
    // to 36 in 32 bits, which would seem to fit the 104 bytes given. A width of 0x7FFFFFFF over 2
    // rows of 4-byte pixels needs 17,179,869,176 bytes. A 3-pixel row at 24 bits takes 12 bytes,
    // so 8 bytes hold no whole row.
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
        // Splits the cases by when the refusal comes: before the new header is taken over the old
        // bitmap survives, afterwards the bitmap is left empty.
        bool emptied; // refused after the header was read
    } cases[] = {
        {"not BM", Changed(FileImage(InfoHeader(1, 1, 24) + Counting(4)), 1, 'A'), kInvalid, false},
        {"shorter than the file header", Bytes{'B', 'M', 0, 0}, kInvalid, false},
        {"shorter than the information header", FileImage(Bytes{40, 0, 0, 0} + Counting(26)),
         kInvalid, false},
        {"colour table past the data", FileImage(InfoHeader(1, 1, 8, 0, 0xFFFFFFFF) + Counting(64)),
         kInvalid, false},
        {"run-length", FileImage(InfoHeader(2, 2, 8, 1) + Counting(1024) + Counting(8)),
         kCompressed, true},
        {"bits size past 32 bits", FileImage(InfoHeader(0x7FFFFFFF, 2, 32) + Counting(64)),
         kInvalid, true},
        {"no whole row", FileImage(InfoHeader(3, 2, 24) + Counting(8)), kInvalid, true},
        {"no pixels at all", FileImage(InfoHeader(0, 5, 24) + Counting(8)), kInvalid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDib dib;
        LoadFile(dib, held);
        std::optional<Failure> failure = FailureOf([&] { LoadFile(dib, c.file); });
        // ASSERT rather than EXPECT, because the lines below read through the optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_FALSE(failure->hasInner);
        if (c.emptied) {
            EXPECT_FALSE(dib.IsValid());
            // An empty bitmap still writes a record: the version and two zero lengths, 12 bytes in
            // all.
            EXPECT_EQ(Record(dib), RecordOf({}, {}));
        } else {
            EXPECT_EQ(Record(dib), RecordOf(InfoHeader(1, 1, 24), {1, 2, 3, 0}));
        }
    }
}

TEST(DibTest, ShortPixelDataKeepsTheBytesPresentAndTheHeader) {
    // 3 x 2 at 24 bits: rows of 9 pixel bytes and 3 of padding.
    const Bytes header = InfoHeader(3, 2, 24);
    // The bytes offered and the bytes that must be held. With 21 bytes the second row has its 9
    // pixel bytes, so it is filled up with zeros to 24. With 16 the second row has just 4 bytes,
    // and these are kept as they are, without filling up.
    struct Case {
        size_t present;
        Bytes held;
    } cases[] = {
        {21, Counting(21) + Bytes{0, 0, 0}}, // the last row lacks only its padding
        {12, Counting(12)},                  // one row
        {16, Counting(16)},                  // a row and a part of the next
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        CDib dib;
        LoadFile(dib, FileImage(header + Counting(c.present)));
        // The size comes from the header, so it stays 3 x 2 even when a single row is held.
        EXPECT_EQ(CSize(dib.GetSize()), CSize(3, 2));
        EXPECT_EQ(Record(dib), RecordOf(header, c.held));
        // Saved as held; the file loader takes back only what holds every pixel.
        dib.SaveDIBFile((folder / "short.bmp").c_str());
        CDib again;
        std::optional<Failure> failure =
            FailureOf([&] { again.LoadDIBFile((folder / "short.bmp").c_str()); });
        // 24 held bytes mean both rows are complete, the one case in which the saved file may load
        // again.
        if (c.held.size() == 24) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(Record(again), Record(dib));
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, kInvalid);
        }
    }
}

// A .bmp file whose pixel data is cut short (a torn save) is refused by the file loader,
// however its header gives the size: by the rows and their width alone, with or without
// the image size, in either row order, behind a table of either form. A file that holds
// every pixel loads as before, also when its last row lacks only its padding or bytes
// follow its rows.
TEST(DibTest, TheFileLoaderRefusesAFileWhosePixelsAreCutShort) {
    Bytes core1; // the 12-byte header: 8 x 2 at 1 bit a pixel, a table of 2 three-byte entries
    Put32(core1, 12);
    Put16(core1, 8);
    Put16(core1, 2);
    Put16(core1, 1);
    Put16(core1, 1);
    // Rows of 100 * 3 = 300 bytes need no padding, so 100 of them make 30,000 bytes, or 0x7530,
    // stored low byte first from offset 20.
    Bytes sized = InfoHeader(100, 100, 24);
    sized[20] = 0x30; // an image size of 30,000 bytes
    sized[21] = 0x75;
    // The torn 4,096-byte files keep 4,042 bytes of pixels: 13 rows of 300 and a part of the next,
    // enough for the memory route but not for this one. The small cases sit on the limit. At 3 x 2
    // the need is 12 + 9 = 21 bytes, so 20 fail and 21 pass; behind the palette 4 x 3 needs 12, so
    // 11 fail. The 1-bit rows take 4 bytes each, so 4 bytes hold just one of the two.
    const struct {
        const char* what;
        Bytes file;
        bool whole;
    } cases[] = {
        {"torn 100 x 100 at 24 bits, 4,096 bytes",
         FileImage(InfoHeader(100, 100, 24) + Counting(4096 - 54)), false},
        {"the same whole", FileImage(InfoHeader(100, 100, 24) + Bytes(30000, 7)), true},
        {"torn with the image size given", FileImage(sized + Counting(4096 - 54)), false},
        {"whole with the image size given", FileImage(sized + Bytes(30000, 7)), true},
        {"torn top-down", FileImage(InfoHeader(100, -100, 24) + Counting(4096 - 54)), false},
        {"whole top-down", FileImage(InfoHeader(100, -100, 24) + Bytes(30000, 7)), true},
        {"one byte short", FileImage(InfoHeader(3, 2, 24) + Counting(20)), false},
        {"the last row lacks only its padding", FileImage(InfoHeader(3, 2, 24) + Counting(21)),
         true},
        {"bytes past the rows", FileImage(InfoHeader(3, 2, 24) + Counting(30)), true},
        {"torn behind a palette", FileImage(InfoHeader(4, 3, 8) + Bytes(1024, 1) + Counting(11)),
         false},
        {"whole behind a palette", FileImage(InfoHeader(4, 3, 8) + Bytes(1024, 1) + Counting(12)),
         true},
        {"torn behind a 12-byte header", FileImage(core1 + Counting(6) + Counting(4)), false},
        {"whole behind a 12-byte header", FileImage(core1 + Counting(6) + Counting(8)), true},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAllBytes(folder / "in.bmp", c.file);
        CDib fromFile;
        std::optional<Failure> failure =
            FailureOf([&] { fromFile.LoadDIBFile((folder / "in.bmp").c_str()); });
        if (c.whole) {
            // The streamed text is evaluated only when the expectation fails, so the optional is
            // read only when it holds a failure.
            EXPECT_FALSE(failure) << failure->message;
            // As the same image in memory loads.
            CDib fromImage;
            LoadFile(fromImage, c.file);
            EXPECT_EQ(Record(fromFile), Record(fromImage));
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, kInvalid);
            EXPECT_FALSE(failure->hasInner);
            EXPECT_FALSE(fromFile.IsValid());
        }
    }
}

TEST(DibTest, TheStreamRecordRoundTripsAndRefusesOtherVersions) {
    CDib dib;
    LoadFile(dib, FileImage(InfoHeader(2, -2, 32) + Counting(16)));
    // The height is reported without its sign; the record below still carries -2, which keeps the
    // row order.
    EXPECT_EQ(dib.GetBitmapHeight(), 2u); // top-down
    const Bytes record = Record(dib);
    EXPECT_EQ(record, RecordOf(InfoHeader(2, -2, 32), Counting(16)));

    CDib read;
    CMemoryStream in(record.data(), static_cast<int>(record.size()));
    read.ReadStream(in);
    EXPECT_EQ(Record(read), record);

    Bytes newer = record;
    // The first four bytes go from 00 01 00 00 to 01 01 00 00, low byte first, so 256 becomes 257.
    newer[0] = 1;
    newer[1] = 1; // 257
    CMemoryStream newerStream(newer.data(), static_cast<int>(newer.size()));
    std::optional<Failure> failure = FailureOf([&] { read.ReadStream(newerStream); });
    ASSERT_TRUE(failure);
    // The message must name the class and both versions, the 1.01 met and the 1.00 known, so that
    // a user can tell a newer record from a damaged one.
    EXPECT_NE(failure->message.find("CDib"), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find("1.01"), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find("1.00"), std::string::npos) << failure->message;
    // The version is refused before anything is replaced, so the bitmap still holds what the
    // earlier read gave it.
    EXPECT_EQ(Record(read), record);
}

TEST(DibTest, ATruncatedOrOversizedRecordFailsAndChangesNothing) {
    CDib dib;
    LoadFile(dib, FileImage(InfoHeader(1, 1, 8) + Counting(1024) + Counting(4)));
    const Bytes record = Record(dib);
    Bytes huge = record;
    // The header and table take 1,064 bytes (0x428). With the three low bytes set the length reads
    // 0x00FFFFFF, about 16 million bytes, while the whole record has 1,080.
    huge[4] = huge[5] = huge[6] = 0xFF; // a header size far beyond the record
    std::vector<Bytes> bad = {huge};
    // Cuts the record at each possible length from 0 to 1,079, so the end of data falls inside
    // each field and block in turn.
    for (size_t length = 0; length < record.size(); ++length)
        bad.emplace_back(record.begin(), record.begin() + static_cast<long>(length));
    for (const Bytes& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        CDib target;
        // The target holds a different picture from the one in the record, so a block replaced
        // before the failure would show in the comparison.
        LoadFile(target, FileImage(InfoHeader(1, 1, 24) + Counting(4)));
        const Bytes before = Record(target);
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(FailureOf([&] { target.ReadStream(in); }));
        EXPECT_EQ(Record(target), before);
    }
}

TEST(DibTest, ARecordWithoutAUsableHeaderIsKeptButNeverSavedOrDrawn) {
    TempFolder folder;
    RasterCanvas canvas(4, 4);
    const std::vector<DWORD> blank = canvas.Pixels();
    // Reading a record checks its framing and not the meaning of its header, so all these load.
    // "Other header size" has 40 bytes, but its size field reads 0x0F0E0D0C. "Less than a row" has
    // 7 bytes where 2 pixels at 24 bits take a padded row of 8, so no whole row is there to draw.
    struct Case {
        const char* name;
        Bytes header;
        Bytes bits;
        bool saves; // the header is sound: saving writes what is held
    } cases[] = {
        {"header below 40 bytes", Counting(8), Counting(4), false},
        {"no header", {}, Counting(4), false},
        {"depth 2", InfoHeader(1, 1, 2), Counting(4), false},
        {"compressed", InfoHeader(1, 1, 24, 1), Counting(4), false},
        {"table shorter than the header says", InfoHeader(1, 1, 8), Counting(4), false},
        {"other header size", Counting(4, 12) + Counting(36), Counting(4), false},
        {"no bits", InfoHeader(1, 1, 24), {}, true},
        {"less than a row", InfoHeader(2, 1, 24), Counting(7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes record = RecordOf(c.header, c.bits);
        CMemoryStream in(record.data(), static_cast<int>(record.size()));
        CDib dib;
        dib.ReadStream(in);
        // IsValid() says that something is held, not that it can be used: it is true even for a
        // record with no header at all.
        EXPECT_TRUE(dib.IsValid());
        EXPECT_EQ(Record(dib), record);
        // Each case gets a file name of its own, so the check that no file exists cannot be misled
        // by an earlier case.
        const std::string path = folder / (std::string(c.name) + ".bmp");
        std::optional<Failure> failure = FailureOf([&] { dib.SaveDIBFile(path.c_str()); });
        if (c.saves) {
            EXPECT_FALSE(failure);
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, kCreateFailed);
            EXPECT_FALSE(failure->hasInner);
            // The refusal must not leave an empty or partial file under the name.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // Unusable data makes drawing do nothing rather than throw. The canvas is shared by all
        // cases and not cleared, so a stray pixel also fails the cases after it.
        dib.DrawBitmap(canvas.Handle(), CPoint(0, 0));
        dib.StretchBitmap(canvas.Handle(), CRect(0, 0, 4, 4));
        EXPECT_EQ(canvas.Pixels(), blank);
    }
    CDib empty;
    EXPECT_TRUE(FailureOf([&] { empty.SaveDIBFile((folder / "empty.bmp").c_str()); }));
    empty.DrawBitmap(canvas.Handle(), CPoint(0, 0));
    empty.StretchBitmap(canvas.Handle(), CRect(0, 1, 2, 3));
    EXPECT_EQ(canvas.Pixels(), blank);
}

TEST(DibTest, FileErrorsTravelInsideTheirMessages) {
    TempFolder folder;
    CDib dib;
    std::optional<Failure> missing =
        FailureOf([&] { dib.LoadDIBFile((folder / "missing.bmp").c_str()); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, kInvalid);
    // Here opening the file failed, so the cause travels inside; the four-byte file further down
    // is read and then refused for its contents, which leaves no inner exception.
    EXPECT_TRUE(missing->hasInner);

    LoadFile(dib, FileImage(InfoHeader(1, 1, 24) + Counting(4)));
    std::optional<Failure> unwritable =
        FailureOf([&] { dib.SaveDIBFile((folder / "no/such/folder.bmp").c_str()); });
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->message, kCreateFailed);
    EXPECT_TRUE(unwritable->hasInner);

    WriteAllBytes(folder / "short.bmp", Bytes{'B', 'M', 1, 2});
    std::optional<Failure> shortFile =
        FailureOf([&] { dib.LoadDIBFile((folder / "short.bmp").c_str()); });
    ASSERT_TRUE(shortFile);
    EXPECT_EQ(shortFile->message, kInvalid);
    EXPECT_FALSE(shortFile->hasInner);
    // The short file was refused before its header was taken, so the picture loaded earlier in
    // this test is still held.
    EXPECT_TRUE(dib.IsValid());
}

// A pipe under the name with no writer reads as an empty file at once.
TEST(DibTest, APipeWithoutAWriterIsRefusedAtOnce) {
    TempFolder folder;
    const std::string pipe = folder / "pipe.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Loads on another thread, since a loader that waits for a writer would otherwise hang the
    // whole test run.
    auto failure = std::async(std::launch::async, [&] {
        CDib dib;
        return FailureOf([&] { dib.LoadDIBFile(pipe.c_str()); });
    });
    if (failure.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the pipe for reading and writing gives a blocked reader its writer. Without that
        // a stuck loader would never return, and get() below would wait forever.
        ADD_FAILURE() << "still waiting";
        ::close(::open(pipe.c_str(), O_RDWR | O_NONBLOCK));
    }
    std::optional<Failure> refused = failure.get();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, kInvalid);
}

// A save that finds no room fails and leaves the older file as it was and nothing beside
// it: on a real small disk where one can be mounted, and under the file layer's length
// limit.
TEST(DibTest, ASaveThatFindsNoRoomLeavesTheOlderFile) {
    CDib dib;
    LoadFile(dib, FileImage(InfoHeader(64, 64, 24) + Counting(64 * 64 * 3)));
    // 58 bytes: small enough to fit under the length limit of 100, while the picture to be saved
    // takes 12,342.
    const Bytes older = FileImage(InfoHeader(1, 1, 24) + Counting(4), 54);
    bool mounted = true;
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "small disk" : "length limit");
        SmallDisk disk(64 << 10);
        if (real && !disk.IsMounted()) {
            mounted = false;
            continue;
        }
        TempFolder folder;
        const std::string place = real ? disk / "" : folder.Path();
        const std::string file = place + "/picture.bmp";
        WriteAllBytes(file, older);
        // The shortage starts after the older file is written, so it can hit nothing but the save.
        if (real)
            disk.Fill();
        else
            SetFileLengthLimit(100);
        EXPECT_TRUE(FailureOf([&] { dib.SaveDIBFile(file.c_str()); }));
        // Both limits are lifted before the second save, which must succeed; a length limit left
        // in place would also reach later tests.
        disk.Empty();
        SetFileLengthLimit(0);
        EXPECT_EQ(ReadAllBytes(file), older);
        // The folder listing catches a temporary file left behind by the failed save.
        EXPECT_EQ(SmallDisk::NamesIn(place), std::vector<std::string>{"picture.bmp"});
        dib.SaveDIBFile(file.c_str());
        EXPECT_EQ(ReadAllBytes(file).size(), 14u + 40u + 64u * 64u * 3u);
    }
    // Skips at the end rather than in the loop, so the checks under the length limit have run even
    // where no disk could be mounted.
    if (!mounted)
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}

TEST(DibTest, CopiesHoldTheirOwnBlocks) {
    CDib source;
    LoadFile(source, FileImage(InfoHeader(2, 1, 24) + Counting(8)));
    CDib copy;
    copy.CopyFrom(source);
    // Copying a bitmap onto itself must keep its contents; freeing the old blocks before reading
    // the source would lose them.
    copy.CopyFrom(copy);
    // Emptying the source shows whether the copy shares its blocks.
    source.Empty();
    EXPECT_EQ(Record(copy), RecordOf(InfoHeader(2, 1, 24), Counting(8)));
    // The source is empty by now, and copying it must clear the target rather than leave the old
    // picture.
    copy.CopyFrom(source);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(CSize(copy.GetSize()), CSize(0, 0));
}

TEST(DibTest, AKestrowBitmapTakesUnpaddedRowsAndAZeroTable) {
    // Sizes follow width * height * bytes a pixel: 3 * 2 * 3 = 18, where padded rows would take
    // 24. At 8 bits the loader still takes 3 bytes a pixel, 2 * 2 * 3 = 12, behind a 1,024-byte
    // table. A height of -1 counts as one row: 5 * 1 * 4 = 20.
    struct Case {
        int width;
        int height;
        WORD bitCount;
        size_t headerSize;
        size_t bitsSize;
    } cases[] = {
        {3, 2, 24, 40, 18},       // rows are not padded
        {2, 2, 8, 40 + 1024, 12}, // three times the rows at 8 bits
        {5, -1, 32, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = c.width;
        info.bmiHeader.biHeight = c.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = c.bitCount;
        // Values that must not get through: the expected header has 0 for the colours used and the
        // image size, and the expected table is all zero although this entry is not.
        info.bmiHeader.biClrUsed = 7;
        info.bmiHeader.biSizeImage = 99;
        info.bmiColors[0] = {1, 2, 3, 4};
        // More than the largest case needs, so the number of bytes taken is the loader's own
        // reckoning.
        Bytes bits = Counting(64);
        CDib dib;
        dib.LoadKestrowBitmap(&info, bits.data());
        Bytes header = InfoHeader(c.width, c.height, c.bitCount);
        std::fill(header.begin() + 24, header.end(), 0);
        // Growing the vector appends zeros, which gives the 8-bit case its empty table; the other
        // two keep 40 bytes.
        header.resize(c.headerSize);
        EXPECT_EQ(
            Record(dib),
            RecordOf(header, Bytes(bits.begin(), bits.begin() + static_cast<long>(c.bitsSize))));
    }
}

// ---- Drawing, in pixels

// A 24-bit picture whose pixel (x, y), counted from the top, reads back as 0x80yyxx; the
// first `rows` rows as stored are present (all when -1).
Bytes Picture(int width, int height, bool topDown, int rows = -1) {
    // Rounds a row up to a multiple of 4: 3 pixels give (9 + 3) / 4 * 4 = 12 bytes.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    Bytes bits;
    for (int stored = 0; stored < (rows < 0 ? height : rows); ++stored) {
        // A bottom-up picture stores its last row first: with height 4, stored row 0 is y = 3.
        const int y = topDown ? stored : height - 1 - stored;
        Bytes row(static_cast<size_t>(rowBytes));
        for (int x = 0; x < width; ++x) {
            // The bytes are blue, green and red, so x lands in the low byte of the colour. Both x
            // and y must stay below 256.
            row[static_cast<size_t>(3 * x)] = static_cast<unsigned char>(x);
            row[static_cast<size_t>(3 * x + 1)] = static_cast<unsigned char>(y);
            row[static_cast<size_t>(3 * x + 2)] = 0x80;
        }
        bits = bits + row;
    }
    // The header states the full height even when fewer rows are written, which is how the short
    // pictures are made.
    return FileImage(InfoHeader(width, topDown ? -height : height, 24) + bits);
}
// Each position has a colour of its own, so a shifted or flipped picture cannot match: (10, 20)
// gives 0x80140A.
DWORD ColourAt(int x, int y) {
    return 0x800000u | unsigned(y) << 8 | unsigned(x);
}

// What the canvas should show: white, with the picture's pixels (x0 + x, y0 + y) at
// (left + x, top + y) over the rectangle given.
std::vector<DWORD> Expected(const RasterCanvas& canvas, CRect area, int x0, int y0) {
    std::vector<DWORD> pixels(static_cast<size_t>(canvas.Width() * canvas.Height()), 0xFFFFFF);
    // The right and bottom edges are outside the area, as in a Windows rectangle: (2, 3, 5, 5)
    // covers 3 x 2 pixels. The area must lie inside the canvas, as the index is not checked.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            pixels[static_cast<size_t>(y * canvas.Width() + x)] =
                ColourAt(x0 + x - area.left, y0 + y - area.top);
    return pixels;
}

TEST(DibDrawTest, TheWholePictureGoesTopLeftAtThePointInEitherRowOrder) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        CDib dib;
        LoadFile(dib, Picture(3, 2, topDown));
        RasterCanvas canvas(8, 6);
        dib.DrawBitmap(canvas.Handle(), CPoint(2, 3));
        EXPECT_EQ(canvas.Pixels(), Expected(canvas, CRect(2, 3, 5, 5), 0, 0));
        // Clears the first drawing, which would otherwise remain beside the second and spoil the
        // comparison.
        canvas.Fill(0xFFFFFF);
        // The rectangle has the picture's own size, so stretching is 1:1 and the pixels can be
        // compared exactly.
        dib.StretchBitmap(canvas.Handle(), CRect(1, 1, 4, 3));
        EXPECT_EQ(canvas.Pixels(), Expected(canvas, CRect(1, 1, 4, 3), 0, 0));
    }
}

TEST(DibDrawTest, APartTakesItsRowsFromThePicturesTop) {
    // The part (10, 20, 30, 40): left 10, top 20, 20 pixels each way.
    const CRect part(10, 20, 30, 40);
    // In the bottom-up picture the part's rows 20 to 39 are the first 20 stored. Taking the top of
    // 20 as a stored row would show rows 0 to 19 instead, while the top-down picture would look
    // right either way.
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        CDib dib;
        LoadFile(dib, Picture(40, 40, topDown));
        RasterCanvas canvas(24, 24);
        dib.StretchBitmap(canvas.Handle(), part, CRect(2, 3, 22, 23));
        EXPECT_EQ(canvas.Pixels(), Expected(canvas, CRect(2, 3, 22, 23), 10, 20));
        canvas.Fill(0xFFFFFF);
        dib.DrawBitmap(canvas.Handle(), part, CPoint(1, 0));
        EXPECT_EQ(canvas.Pixels(), Expected(canvas, CRect(1, 0, 21, 20), 10, 20));
    }
}

TEST(DibDrawTest, ShortPixelDataShowsOnlyTheRowsHeldWhereTheyBelong) {
    // 3 x 4 with two rows present: the bottom two of a bottom-up picture, the top two of
    // a top-down one.
    struct Case {
        bool topDown;
        // The first row present, counted from the picture's top. Of four bottom-up rows the two
        // stored first are y = 3 and y = 2, so drawing starts at row 2, two canvas rows below the
        // given point.
        int firstRow;
    } cases[] = {{false, 2}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topDown);
        CDib dib;
        LoadFile(dib, Picture(3, 4, c.topDown, 2));
        ASSERT_EQ(CSize(dib.GetSize()), CSize(3, 4));
        RasterCanvas canvas(5, 6);
        dib.DrawBitmap(canvas.Handle(), CPoint(1, 1));
        EXPECT_EQ(canvas.Pixels(),
                  Expected(canvas, CRect(1, 1 + c.firstRow, 4, 3 + c.firstRow), 0, c.firstRow));
        // Stretched 1:1 into the picture's place: the missing rows stay out of it too.
        canvas.Fill(0xFFFFFF);
        // The target has room for all four rows. The two held must keep their scale and place, not
        // be spread over the whole height.
        dib.StretchBitmap(canvas.Handle(), CRect(1, 1, 4, 5));
        EXPECT_EQ(canvas.Pixels(),
                  Expected(canvas, CRect(1, 1 + c.firstRow, 4, 3 + c.firstRow), 0, c.firstRow));
    }
}

TEST(DibDrawTest, PalettePicturesDrawThroughTheirColourTable) {
    // 8 bits a pixel, two colours used, 3 x 1: pixels 1, 0, 1.
    const Bytes table = {0x30, 0x20, 0x10, 0, 0x03, 0x02, 0x01, 0};
    CDib dib;
    LoadFile(dib, FileImage(InfoHeader(3, 1, 8, 0, 2) + table + Bytes{1, 0, 1, 0}));
    RasterCanvas canvas(3, 1);
    dib.DrawBitmap(canvas.Handle(), CPoint(0, 0));
    EXPECT_EQ(canvas.Pixels(), (std::vector<DWORD>{0x010203, 0x102030, 0x010203}));
}

} // namespace
