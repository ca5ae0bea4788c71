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

} // namespace
