#include "platform/FileMapping.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/File.h"
#include "platform/LastError.h"
#include "support/TempFolder.h"

namespace {

HANDLE OpenRw(const std::string& path, DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileMapping, LengthensWritesThroughAndOutlivesItsHandles) {
    TempFolder folder;
    std::string path = folder.Path("a.bin");
    HANDLE file = OpenRw(path, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 10000, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 10000u);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // The view keeps the mapping and the file alive.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(view[9999], 0);
    std::memcpy(view + 5000, "abc", 3);
    EXPECT_TRUE(FlushViewOfFile(view + 5001, 0));
    EXPECT_TRUE(UnmapViewOfFile(view));
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 10000u);
    EXPECT_EQ(bytes[5000], 'a');
    EXPECT_EQ(bytes[5002], 'c');
}

TEST(FileMapping, RefusesWhatItCannotMap) {
    TempFolder folder;
    std::string path = folder.Path("empty.bin");
    HANDLE file = OpenRw(path, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(file);

    WriteAllBytes(path, {1, 2, 3});
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileMappingA(reader, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE mapping = CreateFileMappingA(reader, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[2], 3);
    EXPECT_FALSE(UnmapViewOfFile(view + 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(mapping);
    CloseHandle(reader);
}

// Making pages present is only allowed inside a writable view and within its file; a range
// that was made present reads as the file's bytes and writes through to it.
TEST(FileMapping, PreparesOnlyRangesOfWritableViews) {
    TempFolder folder;
    std::string path = folder.Path("p.bin");
    HANDLE file = OpenRw(path, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 3 * 4096, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<unsigned char*>(
        MapViewOfFileAhead(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 16 * 4096));
    ASSERT_NE(view, nullptr);
    auto* reader = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(reader, nullptr);
    unsigned char outside = 0;
    struct Case {
        void* at;
        SIZE_T bytes;
        BOOL prepared;
    } cases[] = {
        {view + 4096, 8192, TRUE},       // to the file's end, from a page boundary
        {view + 10, 100, TRUE},          // within a page
        {view, 0, TRUE},                 // nothing
        {view + 8192, 8192, FALSE},      // past the file's end, into the room ahead
        {view + 4096, 16 * 4096, FALSE}, // past the view
        {reader, 4096, FALSE},           // a view for reading
        {&outside, 1, FALSE},            // no view at all
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(PrepareViewForWriting(c.at, c.bytes), c.prepared)
            << static_cast<unsigned char*>(c.at) - view << "+" << c.bytes;
        if (!c.prepared && c.at != view + 8192) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
        }
    }
    EXPECT_EQ(view[3 * 4096 - 1], 0);
    view[3 * 4096 - 1] = 'z';
    EXPECT_EQ(reader[3 * 4096 - 1], 'z');
    EXPECT_TRUE(UnmapViewOfFile(reader));
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(mapping);
    CloseHandle(file);
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 3u * 4096);
    EXPECT_EQ(bytes.back(), 'z');
}

// Letting go of a view's pages loses nothing: what was written before reads back through
// the view and through another, and reaches the file; pages let go of map again at the next
// touch, and writes to them reach the file too. Only ranges inside a view are taken.
TEST(FileMapping, ReleasedPagesKeepTheirBytes) {
    TempFolder folder;
    std::string path = folder.Path("r.bin");
    HANDLE file = OpenRw(path, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 3 * 4096, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<unsigned char*>(
        MapViewOfFileAhead(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 16 * 4096));
    ASSERT_NE(view, nullptr);
    auto* reader = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(reader, nullptr);
    for (int i = 0; i < 3 * 4096; ++i)
        view[i] = static_cast<unsigned char>(i * 7);
    unsigned char outside = 0;
    struct Case {
        void* at;
        SIZE_T bytes;
        BOOL released;
    } cases[] = {
        {view + 4096, 8192, TRUE},       // whole pages to the file's end
        {view + 10, 100, TRUE},          // part of a page (the page goes, its bytes stay)
        {view, 0, TRUE},                 // nothing
        {view + 8192, 8192, TRUE},       // into the room ahead, still in the view
        {reader, 3 * 4096, TRUE},        // a view for reading
        {view + 4096, 16 * 4096, FALSE}, // past the view
        {&outside, 1, FALSE},            // no view at all
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(ReleaseViewPages(c.at, c.bytes), c.released)
            << static_cast<unsigned char*>(c.at) - view << "+" << c.bytes;
        if (!c.released) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
        }
    }
    for (int i = 0; i < 3 * 4096; ++i) {
        ASSERT_EQ(view[i], static_cast<unsigned char>(i * 7)) << i;
        ASSERT_EQ(reader[i], static_cast<unsigned char>(i * 7)) << i;
    }
    ASSERT_TRUE(ReleaseViewPages(view, 3 * 4096));
    view[5000] = 'q';
    EXPECT_EQ(reader[5000], 'q');
    EXPECT_TRUE(FlushViewOfFile(view, 3 * 4096));
    EXPECT_TRUE(UnmapViewOfFile(reader));
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(mapping);
    CloseHandle(file);
    auto bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 3u * 4096);
    EXPECT_EQ(bytes[5000], 'q');
    EXPECT_EQ(bytes[4999], static_cast<unsigned char>(4999 * 7));
    EXPECT_EQ(bytes.back(), static_cast<unsigned char>((3 * 4096 - 1) * 7));
}

} // namespace
