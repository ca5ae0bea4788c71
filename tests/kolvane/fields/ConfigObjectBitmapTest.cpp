/*
 * Checks how a config object wrapping a bitmap is saved, loaded, copied and drawn. Most tests
 * start from Logo, which builds a tiny picture and names the object, then pass it through a
 * counting store or a folder store. Pictures are compared by their serialised bytes, and an empty
 * byte list stands for an object without a valid bitmap. The stored form is eight bytes of version
 * and kind, followed by the picture's own stream form when there is one.
 */
#include "kolvane/ConfigObjectBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolvane/FileConfigStore.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/TempFolder.h"

namespace {

constexpr int kType = 22;

// A packed 2 x 2 picture at 24 bits a pixel (rows padded to 8 bytes).
void Picture(CDib& dib, uint8_t shade) {
    Bytes packed;
    for (uint32_t v : {40u, 2u, 2u})
        PutU32(packed, v);
    PutU16(packed, 1);
    PutU16(packed, 24);
    // Six zero fields complete the 40-byte header: 12 bytes of DWORDs, 4 of WORDs and 24 here.
    for (int i = 0; i < 6; ++i)
        PutU32(packed, 0);
    // Two rows of 8 bytes, since 2 pixels of 3 bytes are 6 and rows are padded to a multiple of 4.
    // Each byte differs, so a shifted or swapped row would show.
    for (int i = 0; i < 16; ++i)
        packed.push_back(static_cast<uint8_t>(shade + i));
    dib.AttachDIBData(packed.data(), static_cast<unsigned long>(packed.size()));
}

Bytes DibRecord(const CDib& dib) {
    return Written([&](CStream& s) { dib.WriteStream(s); });
}

Bytes BitmapOf(const CConfigObjectBitmap& object) {
    CDib dib;
    object.GetBitmap(dib);
    return dib.IsValid() ? DibRecord(dib) : Bytes();
}

Bytes StoredData(const CountingConfigStore& store, size_t index = 0) {
    const std::string& data = store.objects[kType][index].data;
    return Bytes(data.begin(), data.end());
}

CConfigObjectBitmap Logo(const std::u16string& name = u"Logo", uint8_t shade = 0x10) {
    CDib dib;
    Picture(dib, shade);
    CConfigObjectBitmap object(kType);
    object.InitNew(name.c_str(), dib);
    return object;
}

TEST(ConfigObjectBitmap, HeaderAndData) {
    CountingConfigStore store;
    const std::u16string longName(40, u'b');
    CConfigObjectBitmap object = Logo(longName);
    // The name field has 32 units, so 40 are cut to 31 and one stays for the terminating zero.
    EXPECT_EQ(Str(object.GetName()), longName.substr(0, 31));
    EXPECT_EQ(object.Create(&store).GetCode(), rcSuccess);
    EXPECT_EQ(object.Create(&store).GetCode(), rcObjectAlreadyExists);
    ASSERT_EQ(store.objects[kType].size(), 1u);
    // The header is copied out as raw memory so that its layout is tested too: name in bytes 0 to
    // 63, class id in 64 to 79, and 16 zero bytes after that.
    uint8_t header[96];
    std::memcpy(header, &store.objects[kType][0].header, sizeof header);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(header[2 * i] | header[2 * i + 1] << 8, 'b') << i;
    EXPECT_EQ(header[62] | header[63], 0);
    // The first group of the id is stored low byte first, so 30 B7 0C 17 reads as 0x170CB730, the
    // value the file store test expects in Data1.
    const Bytes classId = {0x30, 0xB7, 0x0C, 0x17, 0x10, 0x57, 0xD3, 0x11,
                           0x9A, 0x96, 0x00, 0xC0, 0x4F, 0x7D, 0xD9, 0x09};
    EXPECT_EQ(Bytes(header + 64, header + 80), classId);
    EXPECT_EQ(Bytes(header + 80, header + 96), Bytes(16, 0));

    Bytes expected = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes dib = BitmapOf(object);
    expected.insert(expected.end(), dib.begin(), dib.end());
    EXPECT_EQ(StoredData(store), expected);

    // Loaded under the 40-unit name: its first 31 units are looked up.
    CConfigObjectBitmap loaded(kType);
    EXPECT_EQ(loaded.Load(&store, longName.c_str()).GetCode(), rcSuccess);
    EXPECT_EQ(Str(loaded.GetName()), longName.substr(0, 31));
    EXPECT_EQ(BitmapOf(loaded), dib);
}

TEST(ConfigObjectBitmap, AnObjectWithoutABitmap) {
    CountingConfigStore store;
    // The explicit length 8 keeps the zero bytes; without it the string would end at the first
    // one.
    store.Put(kType, "Plain", std::string("\x00\x01\x00\x00\x03\x00\x00\x00", 8));
    // Starting from an object that holds a picture shows that Load drops the old one.
    CConfigObjectBitmap object = Logo();
    EXPECT_EQ(object.Load(&store, u"plain").GetCode(), rcSuccess);
    EXPECT_TRUE(BitmapOf(object).empty());
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    object.Draw(&dc, CRect(0, 0, 10, 10));
    EXPECT_TRUE(GetDrawingLog(dc.GetSafeHdc()).empty());
    // Saved again, it still holds only the version and the kind.
    EXPECT_EQ(object.Save(&store).GetCode(), rcSuccess);
    EXPECT_EQ(StoredData(store), (Bytes{0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
    // A new bitmap makes it carry one again.
    CDib dib;
    Picture(dib, 0);
    // Reusing the stored name makes the next save replace entry 0 instead of adding a second one.
    object.InitNew(u"Plain", dib);
    EXPECT_EQ(object.Save(&store).GetCode(), rcSuccess);
    EXPECT_EQ(StoredData(store).size(), 8 + DibRecord(dib).size());
}

TEST(ConfigObjectBitmap, DrawsOneStretchIntoTheRectangle) {
    CConfigObjectBitmap object = Logo();
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ClearDrawingLog(dc.GetSafeHdc());
    // The rectangle is given by its edges but logged as position and size: 23 - 3 = 20 wide and 44
    // - 4 = 40 high.
    object.Draw(&dc, CRect(3, 4, 23, 44));
    std::vector<std::string> log = GetDrawingLog(dc.GetSafeHdc());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("3,4,20,40"), std::string::npos) << log[0];
}

TEST(ConfigObjectBitmap, LoadFailures) {
    CountingConfigStore store;
    store.Put(kType, "Newer", std::string("\x01\x01\x00\x00\x00\x00\x00\x00", 8));
    CConfigObjectBitmap object = Logo();
    resultCode absent = object.Load(&store, u"Absent");
    EXPECT_EQ(absent.GetCode(), rcObjectNotFound);
    // A failed lookup must leave nothing of the earlier logo behind, neither name nor picture.
    EXPECT_TRUE(Str(object.GetName()).empty());
    EXPECT_TRUE(BitmapOf(object).empty());

    resultCode newer = object.Load(&store, u"Newer");
    EXPECT_EQ(newer.GetCode(), rcObjectCorrupt);
    EXPECT_STREQ(newer.GetMessageString(),
                 "The Config Object Bitmap [Newer] is corrupt; Invalid object version found.  "
                 "Object=[CConfigObjectBitmap], version found=1.01, max supported version=1.00");
    EXPECT_EQ(Str(object.GetName()), u"Newer");

    // Every prefix of a stored object is corrupt, and leaves the name set.
    CountingConfigStore full;
    ASSERT_TRUE(Logo(u"Whole").Save(&full).Success());
    const std::string data = full.objects[kType][0].data;
    // Length 8 is the telling case: version and kind are complete, but this kind needs a picture,
    // so it fails where the eight bytes of "Plain" above load.
    for (size_t length = 0; length < data.size(); ++length) {
        CountingConfigStore cut;
        cut.Put(kType, "Whole", data.substr(0, length));
        CConfigObjectBitmap read(kType);
        EXPECT_EQ(read.Load(&cut, u"Whole").GetCode(), rcObjectCorrupt) << length;
        EXPECT_EQ(Str(read.GetName()), u"Whole");
    }
}

TEST(ConfigObjectBitmap, CopiesAreDeepAndSelfAssignmentKeepsEverything) {
    CConfigObjectBitmap source = Logo(u"Source", 0x20);
    CConfigObjectBitmap copy(source);
    EXPECT_EQ(Str(copy.GetName()), u"Source");
    EXPECT_EQ(BitmapOf(copy), BitmapOf(source));
    // Built with another type, so the save at the end shows that assignment replaces the type as
    // well.
    CConfigObjectBitmap other(3);
    other = source;
    // Emptying the source would also empty the copies if they shared its picture.
    source.Empty();
    EXPECT_EQ(Str(other.GetName()), u"Source");
    EXPECT_EQ(BitmapOf(other), BitmapOf(copy));

    const Bytes before = BitmapOf(copy);
    CConfigObjectBitmap& alias = copy;
    // An assignment that freed its target before copying would lose the picture here.
    copy = alias;
    EXPECT_EQ(Str(copy.GetName()), u"Source");
    EXPECT_EQ(BitmapOf(copy), before);
    // The store type travels with the copy.
    CountingConfigStore store;
    ASSERT_TRUE(other.Save(&store).Success());
    EXPECT_EQ(store.objects[kType].size(), 1u);
}

TEST(ConfigObjectBitmap, SurvivesAFileStore) {
    TempFolder folder;
    Bytes saved;
    {
        // This store must be gone before the folder is opened again, because its files are held
        // without sharing.
        CFileConfigStore store;
        ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
        CConfigObjectBitmap object = Logo(u"Station \x00C9t\x00E9", 0x40);
        saved = BitmapOf(object);
        ASSERT_TRUE(object.Create(&store).Success());
    }
    CFileConfigStore store;
    ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    CConfigObjectBitmap loaded(kType);
    // The lookup ignores case outside ASCII too: the stored name ends in a small accented letter,
    // this one in its capital.
    ASSERT_EQ(loaded.Load(&store, u"STATION \x00C9T\x00C9").GetCode(), rcSuccess);
    EXPECT_EQ(BitmapOf(loaded), saved);
    CArray<sConfigObjectHeader> headers;
    ASSERT_TRUE(store.GetObjectHeaders(kType, headers).Success());
    ASSERT_EQ(headers.GetSize(), 1);
    EXPECT_EQ(headers[0].classId.Data1, 0x170CB730u);
}

} // namespace
