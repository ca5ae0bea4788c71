#include "tavrel/BlockMappedFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"
#include "tavrel/MappedFile.h"
#include "tavrel/ResourceStrings.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// The header page of a new file of 64 blocks of 1024 bytes, built from the layout.
Bytes NewFileHeader() {
    Bytes header(4096, 0);
    const unsigned char signature[16] = {0x40, 0xFC, 0x58, 0x07, 0x3F, 0x9C, 0xD1, 0x11,
                                         0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(header.data(), signature, 16);
    Put32(header, 16, 0x100);
    Put32(header, 20, 1024);
    Put32(header, 24, 10);
    Put32(header, 28, 64);
    Put32(header, 48, 3);
    Put32(header, 52, 1024);
    Put32(header, 56, 2048);
    Put32(header, 60, 3072);
    return header;
}

class BlockMappedFileTest : public ::testing::Test {
protected:
    std::string Create(int count = 64) {
        std::string path = m_folder.Path("blocks.db");
        EXPECT_TRUE(m_file.CreateFileA(path.c_str(), 1024, 10, count));
        return path;
    }
    TempFolder m_folder;
    CBlockMappedFile m_file;
};

TEST_F(BlockMappedFileTest, NewFileHasTheExactHeader) {
    std::string path = Create();
    EXPECT_EQ(m_file.GetFileName(), path.c_str());
    m_file.Close();
    Bytes bytes = ReadAllBytes(path);
    ASSERT_EQ(bytes.size(), 69632u);
    Bytes expected = NewFileHeader();
    expected.resize(69632, 0);
    EXPECT_EQ(bytes, expected);
}

TEST_F(BlockMappedFileTest, AllocatesLowestFirstAndReusesFreedBlocks) {
    Create();
    for (unsigned long i = 0; i < 5; ++i)
        EXPECT_EQ(m_file.AllocateSingleBlock(false), i);
    m_file.FreeSingleBlock(1);
    EXPECT_FALSE(m_file.IsBlockAllocated(1));
    EXPECT_EQ(m_file.AllocateSingleBlock(false), 1u);
    EXPECT_EQ(m_file.AllocateContiguousBlocks(3, false), 5u);
    m_file.FreeContiguousBlocks(2, 2);
    // Blocks 2 and 3 are free but too short a run for 3.
    EXPECT_EQ(m_file.AllocateContiguousBytes(3000, false), 8u);
    EXPECT_EQ(m_file.AllocateContiguousBytes(2048, false), 2u);
    EXPECT_TRUE(m_file.IsByteRangeAllocated(8, 3000));
}

// Block numbers read from a damaged file may lie anywhere: past the end nothing is
// allocated and nothing is freed, and no byte outside the maps is read or written.
TEST_F(BlockMappedFileTest, BlocksPastTheEndAreNeitherAllocatedNorFreed) {
    Create(16);
    for (int i = 0; i < 16; ++i)
        m_file.AllocateSingleBlock(false);
    const Bytes before(m_file.DataBlockPtr(0) - 4096, m_file.DataBlockPtr(0));
    for (unsigned long block : {16ul, 17ul, 8192ul, 0xFFFFFFF0ul, 0xFFFFFFFFul}) {
        EXPECT_FALSE(m_file.IsBlockAllocated(block)) << block;
        EXPECT_FALSE(m_file.IsByteRangeAllocated(block, 1)) << block;
        m_file.FreeSingleBlock(block);
        m_file.FreeContiguousBlocks(block, 0x20);
        m_file.FreeContiguousBytes(block, 0xFFFFFFFF);
    }
    EXPECT_FALSE(m_file.IsByteRangeAllocated(15, 2048)); // runs past the end
    EXPECT_EQ(Bytes(m_file.DataBlockPtr(0) - 4096, m_file.DataBlockPtr(0)), before);
    // A run that starts inside the file frees only its blocks inside.
    m_file.FreeContiguousBlocks(14, 0xFFFFFFFF);
    EXPECT_TRUE(m_file.IsBlockAllocated(13));
    EXPECT_FALSE(m_file.IsBlockAllocated(14));
    EXPECT_FALSE(m_file.IsBlockAllocated(15));
}

TEST_F(BlockMappedFileTest, RequiredBlocksAndLegalRanges) {
    Create();
    EXPECT_EQ(m_file.GetRequiredBlockCount(0), 1u);
    EXPECT_EQ(m_file.GetRequiredBlockCount(1024), 1u);
    EXPECT_EQ(m_file.GetRequiredBlockCount(1025), 2u);
    EXPECT_TRUE(m_file.IsByteRangeLegal(60, 4096));
    EXPECT_FALSE(m_file.IsByteRangeLegal(61, 4096));
    EXPECT_TRUE(m_file.IsBlockLegal(63));
    EXPECT_FALSE(m_file.IsBlockLegal(64));
}

TEST_F(BlockMappedFileTest, GrowsBy64BlocksWithZeros) {
    std::string path = Create();
    EXPECT_EQ(m_file.AllocateContiguousBlocks(60, false), CBlockMappedFile::kNoBlock);
    EXPECT_EQ(m_file.GetBlockCount(), 64u);
    EXPECT_EQ(m_file.AllocateContiguousBlocks(60, true), 0u);
    EXPECT_EQ(m_file.GetBlockCount(), 128u);
    for (int i = 0; i < 68; ++i)
        ASSERT_NE(m_file.AllocateSingleBlock(false), CBlockMappedFile::kNoBlock);
    EXPECT_EQ(m_file.AllocateSingleBlock(false), CBlockMappedFile::kNoBlock);
    EXPECT_EQ(m_file.GetBlockCount(), 128u);
    std::memset(m_file.DataBlockPtr(127), 0x5A, 1024);
    EXPECT_EQ(m_file.AllocateSingleBlock(true), 128u);
    EXPECT_EQ(m_file.GetBlockCount(), 192u);
    for (unsigned long b = 128; b < 192; ++b)
        ASSERT_EQ(m_file.DataBlockPtr(b)[0], 0);
    m_file.Close();
    Bytes bytes = ReadAllBytes(path);
    EXPECT_EQ(bytes.size(), 4096u + 192 * 1024);
    EXPECT_EQ(Get32(bytes, 28), 192u);
    EXPECT_EQ(bytes[4096 + 127 * 1024], 0x5A);
}

TEST_F(BlockMappedFileTest, ReopenedFileKeepsBlocksAndClassId) {
    std::string path = Create();
    GUID id{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    m_file.SetClassID(id);
    for (int i = 0; i < 70; ++i)
        m_file.AllocateSingleBlock(true);
    m_file.FreeSingleBlock(33);
    std::memcpy(m_file.DataBlockPtr(65), "data", 4);
    m_file.Close();

    CBlockMappedFile reopened;
    ASSERT_TRUE(reopened.OpenFile(path.c_str(), FALSE));
    GUID read = reopened.GetClassID();
    EXPECT_EQ(std::memcmp(&read, &id, sizeof id), 0);
    EXPECT_EQ(reopened.GetBlockCount(), 128u);
    for (unsigned long b = 0; b < 128; ++b)
        ASSERT_EQ(reopened.IsBlockAllocated(b), b < 70 && b != 33) << b;
    EXPECT_EQ(std::memcmp(reopened.DataBlockPtr(65), "data", 4), 0);
}

TEST_F(BlockMappedFileTest, FreeAllDataKeepsCountAndContents) {
    Create();
    m_file.AllocateContiguousBlocks(10, false);
    std::memcpy(m_file.DataBlockPtr(3), "keep", 4);
    m_file.FreeAllData();
    EXPECT_FALSE(m_file.IsBlockAllocated(3));
    EXPECT_EQ(m_file.GetBlockCount(), 64u);
    EXPECT_EQ(std::memcmp(m_file.DataBlockPtr(3), "keep", 4), 0);
}

TEST_F(BlockMappedFileTest, MapPageOfAFullFileLiesInTheFirstNewBlock) {
    std::string path = Create(24576);
    ASSERT_EQ(m_file.AllocateContiguousBlocks(24570, false), 0u);
    for (int i = 0; i < 6; ++i)
        m_file.AllocateSingleBlock(false);
    EXPECT_EQ(m_file.AllocateSingleBlock(true), 24577u);
    EXPECT_EQ(m_file.GetBlockCount(), 24640u);
    EXPECT_TRUE(m_file.IsBlockAllocated(24576));
    m_file.Close();
    Bytes bytes = ReadAllBytes(path);
    EXPECT_EQ(Get32(bytes, 48), 4u);
    EXPECT_EQ(Get32(bytes, 64), 4096u + 24576u * 1024);
    // The signature is untouched by the bits of the blocks the new page describes.
    EXPECT_EQ(bytes[0], 0x40);
    // Block 24576 is bit 0 of the new page, block 24577 bit 1.
    EXPECT_EQ(bytes[4096 + 24576 * 1024], 0x03);
}

TEST_F(BlockMappedFileTest, MapPageGoesToTheLowestFreeBlock) {
    std::string path = Create(24576);
    ASSERT_EQ(m_file.AllocateContiguousBlocks(24570, false), 0u);
    for (int i = 0; i < 6; ++i)
        m_file.AllocateSingleBlock(false);
    m_file.FreeSingleBlock(7);
    ASSERT_EQ(m_file.AllocateContiguousBlocks(10, true), 24576u);
    EXPECT_TRUE(m_file.IsBlockAllocated(7));
    m_file.Close();
    Bytes bytes = ReadAllBytes(path);
    EXPECT_EQ(Get32(bytes, 48), 4u);
    EXPECT_EQ(Get32(bytes, 64), 4096u + 7 * 1024);
}

TEST_F(BlockMappedFileTest, OpenRefusesBadHeadersAndEveryTruncation) {
    std::string path = m_folder.Path("bad.db");
    Bytes good = NewFileHeader();
    good.resize(69632, 0);
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"signature", 3, 0x08},
        {"version", 16, 0x101},
        {"shift and size disagree", 24, 11},
        {"count past the file", 28, 65},
        {"map pages too few", 48, 2},
        {"map pages too many", 48, 244},
        {"map page outside", 56, 69632 - 1023},
        {"map page on the header", 52, 100},
        {"count past the map", 28, 30000},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.offset == 3)
            bad[3] = static_cast<unsigned char>(c.value);
        else
            Put32(bad, c.offset, c.value);
        WriteAllBytes(path, bad);
        CBlockMappedFile file;
        EXPECT_FALSE(file.OpenFile(path.c_str(), TRUE)) << c.what;
        EXPECT_FALSE(file.IsOpen());
    }
    for (size_t length : {0, 1, 16, 20, 4095, 4096, 69631}) {
        WriteAllBytes(path, Bytes(good.begin(), good.begin() + length));
        CBlockMappedFile file;
        EXPECT_FALSE(file.OpenFile(path.c_str(), FALSE)) << length;
    }
    // Longer than the header says (growth cut short) is fine.
    Bytes longer = good;
    longer.resize(good.size() + 5000, 0);
    WriteAllBytes(path, longer);
    CBlockMappedFile file;
    EXPECT_TRUE(file.OpenFile(path.c_str(), FALSE));
}

// A file that opens but cannot be taken is refused with its reason as the last error, never
// with the success of the last call made on the way: the whole-file mapping refuses only
// an empty file, the block file anything without its header and blocks as well.
TEST(MappedFiles, ARefusedFileSaysWhy) {
    TempFolder folder;
    const std::string path = folder / "refused";
    Bytes good = NewFileHeader();
    good.resize(69632, 0);
    Bytes newer = good;
    Put32(newer, 16, 0x101);
    const struct {
        const char* what;
        Bytes bytes;
        DWORD mapped; // ERROR_SUCCESS: the mapping takes it
        DWORD blocks;
    } cases[] = {
        {"empty", {}, ERROR_FILE_INVALID, ERROR_FILE_INVALID},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 100), ERROR_SUCCESS,
         ERROR_INVALID_DATA},
        {"header without its blocks", Bytes(good.begin(), good.begin() + 4096), ERROR_SUCCESS,
         ERROR_INVALID_DATA},
        {"another format", Bytes(8192, 'x'), ERROR_SUCCESS, ERROR_INVALID_DATA},
        {"another version", newer, ERROR_SUCCESS, ERROR_INVALID_DATA},
    };
    for (const auto& c : cases) {
        for (BOOL writable : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(c.what) + (writable ? ", for writing" : ", for reading"));
            WriteAllBytes(path, c.bytes);
            CMappedFile mapped;
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(mapped.OpenFile(path.c_str(), writable), c.mapped == ERROR_SUCCESS);
            if (c.mapped != ERROR_SUCCESS) {
                EXPECT_EQ(GetLastError(), c.mapped);
            }
            mapped.EnsureClosed();

            CBlockMappedFile blocks;
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(blocks.OpenFile(path.c_str(), writable));
            EXPECT_FALSE(blocks.IsOpen());
            const DWORD reason = GetLastError();
            EXPECT_EQ(reason, c.blocks);
            EXPECT_EQ(std::string(GetSystemErrorString(reason)).find("completed successfully"),
                      std::string::npos)
                << GetSystemErrorString(reason);
        }
    }
}

// Growth on a full disk: the space is taken when the file grows, so the allocation fails
// with the file exception for a full disk, and the file stays open, whole and as long as
// it was. On a small tmpfs when one can be mounted (where the file once grew sparse and
// the first touch of a new block ended the process), and always under the file layer's
// length limit.
TEST(BlockMappedFile, FullDiskFailsGrowthAndKeepsTheFile) {
    auto grow = [](const std::string& path, auto&& makeFull) {
        CBlockMappedFile file;
        ASSERT_TRUE(file.CreateFileA(path.c_str(), 1024, 10, 64));
        for (unsigned long b = 0; b < 64; ++b) {
            ASSERT_EQ(file.AllocateSingleBlock(false), b);
            std::memset(file.DataBlockPtr(b), static_cast<int>(b), 1024);
        }
        makeFull();
        try {
            file.AllocateSingleBlock(true);
            ADD_FAILURE() << "growth on a full disk succeeded";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::diskFull);
            EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_DISK_FULL));
            EXPECT_EQ(std::string(e->m_strFileName), path);
            e->Delete();
        }
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetBlockCount(), 64u);
        for (unsigned long b = 0; b < 64; ++b)
            ASSERT_EQ(*static_cast<unsigned char*>(file.DataBlockPtr(b) + 1023), b);
        EXPECT_EQ(file.AllocateSingleBlock(false), 0xFFFFFFFFul);
        file.Close();
        EXPECT_EQ(ReadAllBytes(path).size(), 4096u + 64 * 1024);
        ASSERT_TRUE(file.OpenFile(path.c_str(), TRUE));
        EXPECT_EQ(file.GetBlockCount(), 64u);
    };
    TempFolder folder;
    grow(folder / "limited.db", [] { SetFileLengthLimit(4096 + 64 * 1024); });
    SetFileLengthLimit(0);
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
    grow(disk / "full.db", [&] { disk.Fill(); });
}

// The same changes made through the file's handle and through the view leave the same
// view after each step and the same file: allocations and frees across the first map
// page's end, zero fills over old data, growth that adds a map page, FreeAllData and the
// caller's writes, one of them refused by the handle (the length limit) and made through
// the view instead. Runs taken unfilled over old bytes are filled by WriteRun: in one
// write, exactly a run long, empty, refused by the handle, and past the size it joins.
TEST_F(BlockMappedFileTest, WritesThroughTheHandleLeaveTheSameBytes) {
    const std::string paths[2] = {m_folder.Path("view.db"), m_folder.Path("handle.db")};
    CBlockMappedFile files[2];
    files[1].SetWriteThrough(TRUE);
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(files[k].CreateFileA(paths[k].c_str(), 256, 8, 24570));
    const Bytes text(700, 0x5A);
    const Bytes old(300 << 8, 0xEE);
    Bytes data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(1 + i * 7 % 251);
    const std::function<void(CBlockMappedFile&)> steps[] = {
        [](CBlockMappedFile& f) { EXPECT_EQ(f.AllocateContiguousBlocks(24560, false), 0u); },
        [&](CBlockMappedFile& f) { f.Write(f.DataBlockPtr(8190), text.data(), text.size()); },
        [](CBlockMappedFile& f) { f.FreeContiguousBlocks(8185, 30); },
        [](CBlockMappedFile& f) { EXPECT_EQ(f.AllocateContiguousBlocks(3, false), 8185u); },
        [](CBlockMappedFile& f) { EXPECT_EQ(f.AllocateSingleBlock(false), 8188u); },
        // No free run of 40: the file grows by 64 blocks, past the third map page's end,
        // and the fourth map page takes the first free blocks.
        [](CBlockMappedFile& f) { EXPECT_EQ(f.AllocateContiguousBlocks(40, true), 24560u); },
        [](CBlockMappedFile& f) { EXPECT_TRUE(f.IsBlockAllocated(8192)); },
        [](CBlockMappedFile& f) { f.Write32(f.DataBlockPtr(24575) + 9, 0x01020304); },
        [&](CBlockMappedFile& f) {
            SetFileLengthLimit(4096);
            f.Write(f.DataBlockPtr(5), text.data(), 300);
            SetFileLengthLimit(0);
        },
        [](CBlockMappedFile& f) { f.WriteZeros(f.DataBlockPtr(5) + 100, 100); },
        // Blocks 8193-8214 are free; old bytes are put in them first.
        [&](CBlockMappedFile& f) { f.Write(f.DataBlockPtr(8193), old.data(), 22 << 8); },
        [&](CBlockMappedFile& f) {
            EXPECT_EQ(f.AllocateContiguousBlocks(10, false, false), 8193u);
            f.WriteRun(f.DataBlockPtr(8193), data.data(), 600, 10 << 8);
        },
        [&](CBlockMappedFile& f) {
            EXPECT_EQ(f.AllocateContiguousBlocks(2, false, false), 8203u);
            f.WriteRun(f.DataBlockPtr(8203), data.data(), 512, 512);
        },
        [&](CBlockMappedFile& f) {
            EXPECT_EQ(f.AllocateContiguousBlocks(1, false, false), 8205u);
            f.WriteRun(f.DataBlockPtr(8205), nullptr, 0, 256);
        },
        [&](CBlockMappedFile& f) {
            EXPECT_EQ(f.AllocateContiguousBlocks(3, false, false), 8206u);
            SetFileLengthLimit(4096);
            f.WriteRun(f.DataBlockPtr(8206), data.data(), 100, 768);
            SetFileLengthLimit(0);
        },
        [&](CBlockMappedFile& f) {
            f.Write(f.DataBlockPtr(1000), old.data(), old.size());
            f.FreeContiguousBlocks(1000, 300);
            EXPECT_EQ(f.AllocateContiguousBlocks(300, false, false), 1000u);
            f.WriteRun(f.DataBlockPtr(1000), data.data(), data.size(), 300 << 8);
        },
        // The fourth map page is placed again, in blocks 0-3.
        [](CBlockMappedFile& f) { f.FreeAllData(); },
        [](CBlockMappedFile& f) { EXPECT_EQ(f.AllocateSingleBlock(true), 4u); },
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        for (CBlockMappedFile& file : files)
            steps[step](file);
        ASSERT_EQ(files[0].GetBlockCount(), files[1].GetBlockCount()) << "step " << step;
        const size_t size = 4096 + (size_t(files[0].GetBlockCount()) << 8);
        ASSERT_EQ(
            std::memcmp(files[0].DataBlockPtr(0) - 4096, files[1].DataBlockPtr(0) - 4096, size), 0)
            << "step " << step;
    }
    EXPECT_EQ(files[1].GetBlockCount(), 24634u);
    EXPECT_EQ(*(files[1].DataBlockPtr(5) + 99), 0x5A);
    EXPECT_EQ(*(files[1].DataBlockPtr(5) + 100), 0);
    // Each run holds its data and zeros to its end, nothing of the old bytes.
    const struct {
        unsigned long block;
        size_t size, run;
    } runs[] = {{8193, 600, 10 << 8},
                {8203, 512, 512},
                {8205, 0, 256},
                {8206, 100, 768},
                {1000, 70000, 300 << 8}};
    for (const auto& run : runs) {
        const unsigned char* at = files[1].DataBlockPtr(run.block);
        EXPECT_EQ(Bytes(at, at + run.size), Bytes(data.begin(), data.begin() + run.size))
            << run.block;
        EXPECT_EQ(Bytes(at + run.size, at + run.run), Bytes(run.run - run.size, 0)) << run.block;
    }
    for (CBlockMappedFile& file : files)
        file.Close();
    EXPECT_EQ(ReadAllBytes(paths[0]), ReadAllBytes(paths[1]));
}

TEST_F(BlockMappedFileTest, CreateRefusesAnExistingPathAndBadGeometry) {
    std::string path = m_folder.Path("x.db");
    WriteAllBytes(path, {1});
    EXPECT_FALSE(m_file.CreateFileA(path.c_str(), 1024, 10, 64));
    EXPECT_EQ(ReadAllBytes(path).size(), 1u);
    EXPECT_FALSE(m_file.CreateFileA(m_folder.Path("y.db").c_str(), 1000, 10, 64));
}

} // namespace

namespace {

// The allocator's answers as the plain first-fit walks over the map, one bit at a time.
unsigned long FirstFreeBlock(const CBlockMappedFile& file) {
    for (unsigned long b = 0; b < file.GetBlockCount(); ++b)
        if (!file.IsBlockAllocated(b))
            return b;
    return CBlockMappedFile::kNoBlock;
}

unsigned long FirstFreeRun(const CBlockMappedFile& file, unsigned long count) {
    unsigned long blocks = file.GetBlockCount();
    if (count >= blocks - 4)
        return CBlockMappedFile::kNoBlock;
    for (unsigned long s = 0; s + count <= blocks; ++s) {
        unsigned long run = 0;
        while (run < count && !file.IsBlockAllocated(s + run))
            ++run;
        if (run == count)
            return s;
    }
    return CBlockMappedFile::kNoBlock;
}

} // namespace

// Allocations, frees and reallocations around the end of the first map page (block 8192),
// in a file whose count ends inside a map byte, answer as the first-fit walks do, also
// after the file is opened again.
TEST_F(BlockMappedFileTest, AllocationAcrossAMapPageMatchesTheFirstFitWalk) {
    const unsigned long count = 8197;
    std::string path = m_folder.Path("pages.db");
    ASSERT_TRUE(m_file.CreateFileA(path.c_str(), 256, 8, static_cast<int>(count)));
    ASSERT_EQ(m_file.AllocateContiguousBlocks(8000, false), 0u);
    std::vector<unsigned long> held;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t limit) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % limit;
    };
    for (int step = 0; step < 4000; ++step) {
        if (step == 2000) {
            m_file.Close();
            ASSERT_TRUE(m_file.OpenFile(path.c_str(), TRUE));
        }
        uint32_t what = next(10);
        if (what < 6) {
            unsigned long expected = FirstFreeBlock(m_file);
            unsigned long block = m_file.AllocateSingleBlock(false);
            ASSERT_EQ(block, expected) << "step " << step;
            if (block != CBlockMappedFile::kNoBlock)
                held.push_back(block);
        } else if (what < 9) {
            // Free a held block, or one of the first 8000, so holes open on both pages.
            unsigned long block;
            if (!held.empty() && next(2) == 0) {
                size_t at = next(static_cast<uint32_t>(held.size()));
                block = held[at];
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                block = 7900 + next(300);
                if (block >= count || !m_file.IsBlockAllocated(block))
                    continue;
                std::erase(held, block);
            }
            m_file.FreeSingleBlock(block);
        } else {
            unsigned long n = 1 + next(6);
            unsigned long expected = FirstFreeRun(m_file, n);
            unsigned long first = m_file.AllocateContiguousBlocks(n, false);
            ASSERT_EQ(first, expected) << "step " << step;
            for (unsigned long b = 0; first != CBlockMappedFile::kNoBlock && b < n; ++b)
                held.push_back(first + b);
        }
    }
    // Full to the last block: the clear bits past the count in its map byte are no blocks.
    while (m_file.AllocateSingleBlock(false) != CBlockMappedFile::kNoBlock) {
    }
    EXPECT_EQ(FirstFreeBlock(m_file), CBlockMappedFile::kNoBlock);
    EXPECT_TRUE(m_file.IsBlockAllocated(count - 1));
    EXPECT_EQ(m_file.GetBlockCount(), count);
    // Growth hands out the first new block; a freed block below is found again.
    EXPECT_EQ(m_file.AllocateSingleBlock(true), count);
    m_file.FreeSingleBlock(8191);
    EXPECT_EQ(m_file.AllocateSingleBlock(false), 8191u);
}
