#include "tavrel/MappedFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace {

TEST(MappedFile, CreatesZeroFilledAndRefusesAnExistingPath) {
    TempFolder folder;
    std::string path = folder.Path("m.bin");
    CMappedFile file;
    ASSERT_TRUE(file.CreateFileA(path.c_str(), 4096));
    EXPECT_EQ(file.GetSize(), 4096u);
    auto* base = static_cast<unsigned char*>(file.GetViewBase());
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(base[i], 0);
    std::memcpy(file.GetViewOffset(100), "xyz", 3);

    CMappedFile other;
    EXPECT_FALSE(other.CreateFileA(path.c_str(), 16));
    // Held without sharing while mapped.
    EXPECT_FALSE(other.OpenFile(path.c_str(), FALSE));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes[100], 'x');
}

TEST(MappedFile, ExtendsWithZerosAndKeepsTheViewWhenNotGrowing) {
    TempFolder folder;
    std::string path = folder.Path("m.bin");
    WriteAllBytes(path, std::vector<unsigned char>(100, 0xAB));
    CMappedFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), TRUE));
    void* base = file.GetViewBase();
    EXPECT_TRUE(file.ExtendFile(50));
    EXPECT_EQ(file.GetViewBase(), base);
    EXPECT_EQ(file.GetSize(), 100u);
    ASSERT_TRUE(file.ExtendFile(20000));
    auto* view = static_cast<unsigned char*>(file.GetViewBase());
    EXPECT_EQ(view[99], 0xAB);
    for (int i = 100; i < 20000; ++i)
        ASSERT_EQ(view[i], 0);
    file.Close();
    EXPECT_EQ(ReadAllBytes(path).size(), 20000u);
}

// Growth within the address space held ahead of a writable view keeps the view where it
// is; past it the file is mapped anew. Either way the file is exactly the size asked for
// and keeps its bytes, the new ones zero, also when flushed while the room is unused.
TEST(MappedFile, GrowsInPlaceWithinItsRoomAndMapsAnewBeyondIt) {
    TempFolder folder;
    std::string path = folder.Path("m.bin");
    CMappedFile file;
    ASSERT_TRUE(file.CreateFileA(path.c_str(), 4096));
    void* base = file.GetViewBase();
    std::memcpy(file.GetViewOffset(4000), "abc", 3);
    ASSERT_TRUE(file.ExtendFile(600000));
    EXPECT_EQ(file.GetViewBase(), base);
    std::memcpy(file.GetViewOffset(599997), "def", 3);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(ReadAllBytes(path).size(), 600000u);
    ASSERT_TRUE(file.ExtendFile(5000000));
    auto* view = static_cast<unsigned char*>(file.GetViewBase());
    EXPECT_EQ(std::memcmp(view + 4000, "abc", 3), 0);
    EXPECT_EQ(std::memcmp(view + 599997, "def", 3), 0);
    for (int i = 600000; i < 5000000; i += 4093)
        ASSERT_EQ(view[i], 0);
    view[4999999] = 'z';
    file.Close();
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 5000000u);
    EXPECT_EQ(bytes[4002], 'c');
    EXPECT_EQ(bytes[599999], 'f');
    EXPECT_EQ(bytes[4999999], 'z');
}

// Extending on a full disk fails with the file and its view as they were (the space is
// reserved before the old view goes), on a small tmpfs when one can be mounted and under
// the file layer's length limit.
TEST(MappedFile, ExtendOnAFullDiskKeepsTheFileAndItsView) {
    auto extend = [](const std::string& path, auto&& makeFull) {
        WriteAllBytes(path, std::vector<unsigned char>(8192, 0xAB));
        CMappedFile file;
        ASSERT_TRUE(file.OpenFile(path.c_str(), TRUE));
        makeFull();
        SetLastError(0);
        EXPECT_FALSE(file.ExtendFile(1024 * 1024));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        ASSERT_NE(file.GetViewBase(), nullptr);
        EXPECT_EQ(file.GetSize(), 8192u);
        static_cast<unsigned char*>(file.GetViewBase())[8191] = 0xCD;
        file.Close();
        std::vector<unsigned char> bytes = ReadAllBytes(path);
        ASSERT_EQ(bytes.size(), 8192u);
        EXPECT_EQ(bytes[8191], 0xCD);
    };
    TempFolder folder;
    extend(folder / "limited.bin", [] { SetFileLengthLimit(100000); });
    SetFileLengthLimit(0);
    SmallDisk disk(128 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
    extend(disk / "full.bin", [&] { disk.Fill(); });
}

// A flush lets go of the pages the file gained since the last one; they map again when
// touched. Bytes written before and after each flush, in old and new pages, all reach the
// file, also through growth in many small steps as a block file grows.
TEST(MappedFile, WritesAroundFlushesOfAGrowingFileAllReachTheFile) {
    TempFolder folder;
    std::string path = folder.Path("g.bin");
    CMappedFile file;
    ASSERT_TRUE(file.CreateFileA(path.c_str(), 10000));
    auto put = [&](DWORD at, unsigned char value) {
        static_cast<unsigned char*>(file.GetViewOffset(at))[0] = value;
    };
    put(9999, 1);
    DWORD size = 10000;
    for (int step = 0; step < 40; ++step) {
        ASSERT_TRUE(file.ExtendFile(size + 16384));
        put(size, 2);         // the first new byte
        put(size + 16383, 3); // the last
        if (step % 3 == 0) {
            EXPECT_TRUE(file.Flush());
            put(size + 8000, 4); // a new page again after the flush
            put(100, 5);         // a page held since the start
        }
        size += 16384;
    }
    EXPECT_TRUE(file.Flush());
    put(size - 1, 6);
    file.Close();
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes[9999], 1);
    EXPECT_EQ(bytes[100], 5);
    EXPECT_EQ(bytes[size - 1], 6);
    for (DWORD at = 10000, step = 0; at < size; at += 16384, ++step) {
        ASSERT_EQ(bytes[at], 2) << at;
        ASSERT_EQ(bytes[at + 8000], step % 3 == 0 ? 4 : 0) << at;
        if (at + 16383 != size - 1) {
            ASSERT_EQ(bytes[at + 16383], 3) << at;
        }
    }

    // An opened file flushes and closes the same way.
    CMappedFile reopened;
    ASSERT_TRUE(reopened.OpenFile(path.c_str(), TRUE));
    static_cast<unsigned char*>(reopened.GetViewOffset(9999))[0] = 7;
    ASSERT_TRUE(reopened.ExtendFile(size + 100));
    static_cast<unsigned char*>(reopened.GetViewOffset(size + 99))[0] = 8;
    EXPECT_TRUE(reopened.Flush());
    static_cast<unsigned char*>(reopened.GetViewOffset(size + 50))[0] = 9;
    reopened.Close();
    bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), size + 100);
    EXPECT_EQ(bytes[9999], 7);
    EXPECT_EQ(bytes[size + 99], 8);
    EXPECT_EQ(bytes[size + 50], 9);
}

TEST(MappedFile, OpenRefusesMissingAndEmptyFiles) {
    TempFolder folder;
    CMappedFile file;
    EXPECT_FALSE(file.OpenFile(folder.Path("none").c_str(), FALSE));
    WriteAllBytes(folder.Path("empty"), {});
    EXPECT_FALSE(file.OpenFile(folder.Path("empty").c_str(), FALSE));
    EXPECT_FALSE(file.IsOpen());
}

TEST(BufferFunctions, AppendAndSwap) {
    CByteArray buffer;
    AppendStringToBuffer(buffer, "");
    EXPECT_EQ(buffer.GetSize(), 0);
    AppendStringToBuffer(buffer, "ab");
    AppendDataToBuffer(buffer, "\0c", 2);
    ASSERT_EQ(buffer.GetSize(), 4);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "ab\0c", 4), 0);

    StringW text(u"A\u00e9");
    SwapByteOrderInString(text);
    EXPECT_EQ(text[0], 0x4100);
    EXPECT_EQ(text[1], 0xE900);
    SwapByteOrderInString(text);
    EXPECT_TRUE(text == StringW(u"A\u00e9"));
    unsigned short units[] = {0x1234};
    SwapByteOrder(units, 0);
    EXPECT_EQ(units[0], 0x1234);
}

} // namespace
