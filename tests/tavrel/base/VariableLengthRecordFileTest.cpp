#include "tavrel/VariableLengthRecordFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"
#include "support/KillDuringSave.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

uint32_t Get32(const Bytes& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Header fields after the signature: file size, sector size, index offset, index sectors,
// index count, map offset, map sectors, map count.
std::vector<uint32_t> HeaderFields(const Bytes& bytes) {
    std::vector<uint32_t> fields;
    for (size_t at = 16; at < 48; at += 4)
        fields.push_back(Get32(bytes, at));
    return fields;
}

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder.Path("records.vlr");
        ASSERT_TRUE(m_file.CreateFileA(m_path.c_str(), 512, 65536));
    }
    int Add(size_t length, char fill = 'r') {
        std::string data(length, fill);
        return m_file.AddRecord(data.data(), static_cast<unsigned long>(length), 0);
    }
    // The index entry of a record as stored, after a flush.
    std::pair<uint32_t, uint32_t> Stored(int record) {
        m_file.Flush();
        Bytes bytes = ReadAllBytes(m_path);
        uint32_t at = Get32(bytes, 24) + 8 * record;
        return {Get32(bytes, at), Get32(bytes, at + 4)};
    }
    std::vector<std::pair<uint32_t, uint32_t>> StoredMap() {
        m_file.Flush();
        Bytes bytes = ReadAllBytes(m_path);
        std::vector<std::pair<uint32_t, uint32_t>> map;
        for (uint32_t i = 0; i < Get32(bytes, 44); ++i) {
            uint32_t at = Get32(bytes, 36) + 8 * i;
            map.emplace_back(Get32(bytes, at), Get32(bytes, at + 4));
        }
        return map;
    }
    std::string Check(int verbose, int repair, BOOL* result) {
        m_file.Close(1);
        ::testing::internal::CaptureStdout();
        CVariableLengthRecordFile checker;
        *result = checker.CheckFile(m_path.c_str(), 1, verbose, repair);
        return ::testing::internal::GetCapturedStdout();
    }

    TempFolder m_folder;
    std::string m_path;
    CVariableLengthRecordFile m_file;
};

using Map = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(RecordFileTest, NewFileLayout) {
    m_file.Close(0);
    Bytes bytes = ReadAllBytes(m_path);
    ASSERT_EQ(bytes.size(), 65536u);
    const unsigned char signature[16] = {0xC0, 0xE5, 0x4F, 0x11, 0xD7, 0xA3, 0xD1, 0x11,
                                         0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes.data(), signature, 16), 0);
    EXPECT_EQ(HeaderFields(bytes), (std::vector<uint32_t>{65536, 512, 512, 8, 0, 4608, 8, 1}));
    EXPECT_EQ(Get32(bytes, 4608), 8704u);
    EXPECT_EQ(Get32(bytes, 4612), 56832u);
}

// A deleted record's sector is handed out again only once a flush has stored an index
// that no longer names it.
TEST_F(RecordFileTest, PlacementAndReuse) {
    EXPECT_EQ(Add(100), 0);
    EXPECT_EQ(Stored(0), std::make_pair(8704u, 100u));
    EXPECT_EQ(StoredMap(), (Map{{9216, 56320}}));
    EXPECT_EQ(Add(100), 1);
    EXPECT_EQ(Stored(1), std::make_pair(9216u, 100u));
    m_file.DeleteRecord(0, 0);
    EXPECT_EQ(m_file.GetInUseRecordCount(), 1);
    EXPECT_EQ(Add(100, 'x'), 0);
    EXPECT_EQ(Stored(0), std::make_pair(9728u, 100u));
    EXPECT_EQ(Add(100, 'y'), 2);
    EXPECT_EQ(Stored(2), std::make_pair(8704u, 100u));
    EXPECT_EQ(m_file.GetRecordSize(-1), 0u);
    EXPECT_EQ(m_file.GetRecordSize(3), 0u);
}

// Each version goes to sectors of its own. The old version's sectors are free at once when
// no flush ever stored them, and otherwise only after the flush that stores the new one;
// until then the stored record is untouched.
TEST_F(RecordFileTest, ReplaceWritesEachVersionToSectorsOfItsOwn) {
    Add(100);
    Add(100);
    std::string big(600, 'B');
    m_file.ReplaceRecord(0, big.data(), 600, 0);
    EXPECT_EQ(Stored(0), std::make_pair(9728u, 600u));
    EXPECT_EQ(StoredMap(), (Map{{8704, 512}, {10752, 54784}}));
    std::string small(100, 's');
    m_file.ReplaceRecord(0, small.data(), 100, 1);
    EXPECT_EQ(Stored(0), std::make_pair(8704u, 100u));
    EXPECT_EQ(StoredMap(), (Map{{9728, 55808}}));

    std::string same(120, 'S');
    m_file.ReplaceRecord(0, same.data(), 120, 0);
    Bytes bytes = ReadAllBytes(m_path);
    EXPECT_EQ(Get32(bytes, Get32(bytes, 24)), 8704u);
    EXPECT_EQ(std::string(bytes.begin() + 8704, bytes.begin() + 8804), small);
    EXPECT_EQ(Stored(0), std::make_pair(9728u, 120u));
    EXPECT_EQ(StoredMap(), (Map{{8704, 512}, {10240, 55296}}));
    void* data = nullptr;
    unsigned long length = 0;
    m_file.GetRecord(0, data, length);
    EXPECT_EQ(std::string(static_cast<char*>(data), length), same);
    safe_free(data);
}

TEST_F(RecordFileTest, GrowsAndKeepsHeaderAndLengthInStep) {
    std::string huge(60000, 'h');
    int record = m_file.AddRecord(huge.data(), 60000, 1);
    Bytes bytes = ReadAllBytes(m_path);
    EXPECT_EQ(Get32(bytes, 16), bytes.size());
    EXPECT_GE(bytes.size(), 65536u + 64 * 512);
    m_file.Close(1);
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    CMemoryStream stream;
    m_file.GetRecord(record, stream);
    ASSERT_EQ(stream.GetSize(), 60000u);
    EXPECT_EQ(std::memcmp(stream.GetMemoryBufferPointer(), huge.data(), 60000), 0);
}

TEST_F(RecordFileTest, SetRecordLengthensTheIndexAndTheIndexMovesWhenFull) {
    Add(10);
    Add(10);
    m_file.SetRecord(10, "ten", 3, 0);
    EXPECT_EQ(m_file.GetRecordCount(), 11);
    EXPECT_EQ(m_file.GetInUseRecordCount(), 3);

    m_file.SetRecord(511, "last", 4, 1);
    Bytes bytes = ReadAllBytes(m_path);
    EXPECT_EQ(Get32(bytes, 24), 512u);
    m_file.SetRecord(512, "over", 4, 1);
    bytes = ReadAllBytes(m_path);
    EXPECT_EQ(Get32(bytes, 28), 9u);
    EXPECT_EQ(Get32(bytes, 32), 513u);
    EXPECT_NE(Get32(bytes, 24), 512u);
    // The old area is free again.
    Map map = StoredMap();
    EXPECT_EQ(map.front(), std::make_pair(512u, 4096u));
    m_file.Close(1);
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    EXPECT_EQ(m_file.GetRecordCount(), 513);
    EXPECT_EQ(m_file.GetRecordSize(512), 4u);
}

// 64-byte sectors: the map's area holds 64 entries. Deleting every other one of 200
// records leaves 100 free runs, so the flush moves the map; its old area is free once the
// header names the new one, and the closed file checks clean, nothing lost.
TEST(RecordFile, TheMapMovesWhenFullAndNothingIsLost) {
    TempFolder folder;
    const std::string path = folder / "map.vlr";
    CVariableLengthRecordFile file;
    ASSERT_TRUE(file.CreateFileA(path.c_str(), 64, 64 * 100));
    for (int i = 0; i < 200; ++i)
        file.AddRecord(std::to_string(i).c_str(),
                       static_cast<unsigned long>(std::to_string(i).size()), 0);
    file.Flush();
    for (int i = 0; i < 200; i += 2)
        file.DeleteRecord(i, 0);
    file.Close(1);

    Bytes bytes = ReadAllBytes(path);
    EXPECT_NE(Get32(bytes, 36), 9u * 64);
    EXPECT_GE(Get32(bytes, 44), 100u);
    bool oldAreaFree = false;
    for (uint32_t i = 0; i < Get32(bytes, 44); ++i) {
        uint32_t at = Get32(bytes, 36) + 8 * i;
        oldAreaFree = oldAreaFree || (Get32(bytes, at) <= 9 * 64 &&
                                      Get32(bytes, at) + Get32(bytes, at + 4) >= 17 * 64);
    }
    EXPECT_TRUE(oldAreaFree);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(file.CheckFile(path.c_str(), 1, 0, 0));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    ASSERT_TRUE(file.OpenFile(path.c_str()));
    EXPECT_EQ(file.GetInUseRecordCount(), 100);
    for (int i = 1; i < 200; i += 2) {
        CMemoryStream stream;
        file.GetRecord(i, stream);
        EXPECT_EQ(std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()),
                              stream.GetSize()),
                  std::to_string(i));
    }
}

TEST_F(RecordFileTest, CheckOfAConsistentFile) {
    Add(100);
    Add(700);
    m_file.DeleteRecord(0, 1);
    BOOL result = FALSE;
    std::string out = Check(1, 0, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_NE(out.find("Sector size: 512 bytes\n"), std::string::npos);
    EXPECT_NE(out.find("Record [       1] offset=0x00002400, size=0x000002BC\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Checks completed.\n"), std::string::npos);

    ::testing::internal::CaptureStdout();
    CVariableLengthRecordFile quiet;
    EXPECT_TRUE(quiet.CheckFile(m_path.c_str(), 0, 1, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(RecordFileTest, CheckFindsOverlapsAndLostSectorsAndRepairs) {
    Add(100);
    Add(100);
    m_file.Close(1);
    // Record 1 now claims record 0's sector, and its own sector is lost.
    Bytes bytes = ReadAllBytes(m_path);
    Put32(bytes, Get32(bytes, 24) + 8, 8704);
    WriteAllBytes(m_path, bytes);
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));

    BOOL result = TRUE;
    std::string out = Check(0, 0, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(out, "Checking header information\n"
                   "Beginning index processing\n"
                   "Record [       0] offset=0x00002200, size=0x00000064\n"
                   "Record [       1] is using allocated data\n"
                   "Checking free-space map\n"
                   "Checking for lost sectors\n"
                   "ERROR: Found lost cluster at offset=0x00002400\n"
                   "Lost cluster checks completed\n"
                   "Checks completed.\n"
                   "This V.L.R. File is busted.\n");
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    out = Check(0, 1, &result);
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("Deleting record\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FSM requires rebuild.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Rewriting index\n"), std::string::npos) << out;

    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    EXPECT_EQ(m_file.GetInUseRecordCount(), 1);
    out = Check(0, 0, &result);
    EXPECT_TRUE(result) << out;
}

TEST_F(RecordFileTest, CheckReportsForeignAndMisplacedFiles) {
    m_file.Close(1);
    Bytes good = ReadAllBytes(m_path);
    Bytes bad = good;
    bad[0] ^= 1;
    WriteAllBytes(m_path, bad);
    BOOL result = TRUE;
    EXPECT_EQ(Check(0, 0, &result), "File is not a V.L.R. file\n");
    EXPECT_FALSE(result);
    EXPECT_FALSE(m_file.OpenFile(m_path.c_str()));

    bad = good;
    Put32(bad, 36, 0x7FFFFE00); // map area far outside the file
    WriteAllBytes(m_path, bad);
    std::string out = Check(0, 0, &result);
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("is outside the file"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: FSM is set on in-use data"), std::string::npos) << out;
}

TEST_F(RecordFileTest, EveryTruncatedPrefixIsRefusedCleanly) {
    Add(100);
    Add(300);
    m_file.Close(1);
    Bytes good = ReadAllBytes(m_path);
    std::string cut = m_folder.Path("cut.vlr");
    for (size_t length = 0; length < good.size(); length += (length < 128 ? 1 : 509)) {
        WriteAllBytes(cut, Bytes(good.begin(), good.begin() + length));
        CVariableLengthRecordFile file;
        EXPECT_FALSE(file.OpenFile(cut.c_str())) << length;
        ::testing::internal::CaptureStdout();
        try {
            EXPECT_FALSE(file.CheckFile(cut.c_str(), 1, 1, 1)) << length;
        } catch (CException* e) {
            e->Delete();
            EXPECT_LT(length, 64u);
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(file.IsOpen());
    }
}

// A file cut to about half under an open object (172,544 bytes at first, records of 3,000
// bytes from 8,704 on, cut mid-sector at 86,272): repair keeps the 25 records that lie
// wholly inside, drops the rest, and leaves a file that opens and checks clean.
TEST_F(RecordFileTest, RepairOfAShortenedFileKeepsTheRecordsInside) {
    m_file.Close(0);
    std::remove(m_path.c_str());
    ASSERT_TRUE(m_file.CreateFileA(m_path.c_str(), 512, 172544));
    for (int i = 0; i < 53; ++i)
        Add(3000, static_cast<char>('A' + i % 26));
    m_file.Close(1);
    ASSERT_EQ(ReadAllBytes(m_path).size(), 172544u);
    Bytes bytes = ReadAllBytes(m_path);
    bytes.resize(86272);
    WriteAllBytes(m_path, bytes);
    EXPECT_FALSE(m_file.OpenFile(m_path.c_str()));

    BOOL result = TRUE;
    ::testing::internal::CaptureStdout();
    CVariableLengthRecordFile checker;
    result = checker.CheckFile(m_path.c_str(), 1, 0, 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result) << out; // damage was found, and repaired
    EXPECT_NE(out.find("ERROR: File size is 86272 bytes, header says 172544 bytes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Record [      25] is using allocated data\nDeleting record\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Record [      24] is using"), std::string::npos) << out;

    ASSERT_TRUE(m_file.OpenFile(m_path.c_str())) << out;
    EXPECT_EQ(m_file.GetInUseRecordCount(), 25);
    for (int i = 0; i < 25; ++i) {
        void* data = nullptr;
        unsigned long length = 0;
        m_file.GetRecord(i, data, length);
        ASSERT_EQ(length, 3000u);
        EXPECT_EQ(std::string(static_cast<char*>(data), length),
                  std::string(3000, static_cast<char>('A' + i % 26)));
        safe_free(data);
    }
    EXPECT_EQ(Add(5000), 25);
    out = Check(0, 0, &result);
    EXPECT_TRUE(result) << out;
}

// Writing a new record fails under the file layer's length limit (space past 20,000 bytes
// cannot be stored): the index and the map stay as they were, nothing is lost, and the
// closed file holds exactly the records that were added.
TEST_F(RecordFileTest, AFailedAddLeavesTheIndexAsItWas) {
    Add(100, 'a');
    Add(100, 'b');
    SetFileLengthLimit(20000);
    try {
        Add(15000, 'x');
        ADD_FAILURE() << "the add past the limit succeeded";
    } catch (CChainedException* e) {
        e->Delete();
    }
    SetFileLengthLimit(0);
    EXPECT_EQ(m_file.GetRecordCount(), 2);
    EXPECT_EQ(StoredMap(), (Map{{9728, 65536 - 9728}}));
    m_file.Close(1);
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    EXPECT_EQ(m_file.GetRecordCount(), 2);
    EXPECT_EQ(Add(100, 'c'), 2);
    BOOL result = FALSE;
    std::string out = Check(0, 0, &result);
    EXPECT_TRUE(result) << out;
}

// A flush whose index outgrew its area while the file cannot grow fails, and the area
// stays the index's: nothing is handed out over it, and once the file can grow the next
// flush moves the index and the file checks clean.
TEST_F(RecordFileTest, AFlushThatCannotMoveTheIndexKeepsItsArea) {
    // The first fills the file, whose flush grows the map by 64 sectors; the second takes them.
    std::string filler(56832 + 32768, 'f');
    ASSERT_EQ(m_file.AddRecord(filler.data(), 56832, 1), 0);
    ASSERT_EQ(m_file.AddRecord(filler.data(), 32768, 0), 1);
    ASSERT_EQ(ReadAllBytes(m_path).size(), 98304u);
    m_file.SetRecord(512, "", 0, 0);
    SetFileLengthLimit(98304);
    try {
        m_file.Flush();
        ADD_FAILURE() << "the index moved in a file that cannot grow";
    } catch (CChainedException* e) {
        e->Delete();
    }
    SetFileLengthLimit(0);
    EXPECT_EQ(Add(100, 'a'), 2);
    m_file.SetRecord(512, "last", 4, 1);
    BOOL result = FALSE;
    std::string out = Check(0, 0, &result);
    EXPECT_TRUE(result) << out;
    ASSERT_TRUE(m_file.OpenFile(m_path.c_str()));
    EXPECT_EQ(m_file.GetRecordCount(), 513);
    EXPECT_EQ(m_file.GetRecordSize(0), 56832u);
    EXPECT_EQ(m_file.GetRecordSize(1), 32768u);
    CMemoryStream added;
    m_file.GetRecord(2, added);
    EXPECT_EQ(
        std::string(static_cast<const char*>(added.GetMemoryBufferPointer()), added.GetSize()),
        std::string(100, 'a'));
    CMemoryStream last;
    m_file.GetRecord(512, last);
    EXPECT_EQ(std::string(static_cast<const char*>(last.GetMemoryBufferPointer()), last.GetSize()),
              "last");
}

// Records added until the disk is full: on a small tmpfs when one can be mounted, and
// always under the file layer's length limit. Growth takes its space when the file grows,
// so a full disk fails the add cleanly (message 4096, disk full inside) and the file,
// closed and opened again, holds every record added before.
TEST(RecordFile, FullDiskFailsTheAddAndKeepsTheFile) {
    auto fill = [](const std::string& path, auto&& makeFull) {
        CVariableLengthRecordFile file;
        ASSERT_TRUE(file.CreateFileA(path.c_str(), 512, 65536));
        makeFull();
        std::string data(20000, 'd');
        int added = 0;
        bool full = false;
        for (int i = 0; i < 1000 && !full; ++i) {
            try {
                data[0] = static_cast<char>(i);
                EXPECT_EQ(file.AddRecord(data.data(), 20000, 0), added);
                ++added;
            } catch (CChainedException* e) {
                char text[512] = {};
                e->GetErrorMessage(text, sizeof text);
                EXPECT_NE(std::string(text).find("Set File Length failed."), std::string::npos)
                    << text;
                e->Delete();
                full = true;
            }
        }
        EXPECT_TRUE(full);
        file.Close(1);
        ASSERT_TRUE(file.OpenFile(path.c_str()));
        EXPECT_EQ(file.GetRecordCount(), added);
        for (int i = 0; i < added; ++i) {
            void* read = nullptr;
            unsigned long length = 0;
            file.GetRecord(i, read, length);
            EXPECT_EQ(length, 20000u);
            EXPECT_EQ(static_cast<char*>(read)[0], static_cast<char>(i));
            safe_free(read);
        }
        file.Close(0);
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(file.CheckFile(path.c_str(), 1, 0, 0));
        ::testing::internal::GetCapturedStdout();
    };
    TempFolder folder;
    fill(folder / "limited.vlr", [] { SetFileLengthLimit(200000); });
    SetFileLengthLimit(0);
    SmallDisk disk(512 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
    fill(disk / "full.vlr", [&] { disk.Fill(); });
}

TEST(RecordFile, CreateRefusesBadGeometryAndExistingPaths) {
    TempFolder folder;
    CVariableLengthRecordFile file;
    EXPECT_FALSE(file.CreateFileA(folder.Path("a").c_str(), 500, 17 * 500));
    EXPECT_FALSE(file.CreateFileA(folder.Path("a").c_str(), 512, 16 * 512));
    EXPECT_FALSE(file.CreateFileA(folder.Path("a").c_str(), 512, 17 * 512 + 1));
    WriteAllBytes(folder.Path("b"), {1, 2});
    EXPECT_FALSE(file.CreateFileA(folder.Path("b").c_str(), 512, 65536));
    EXPECT_EQ(ReadAllBytes(folder.Path("b")).size(), 2u);
}

// Version v of the record the kill test replaces, every byte telling v: mostly about 100 KB
// in the same number of sectors from one version to the next, every fourth one a few KB,
// so replaces both fit the old sectors and need others.
std::string KillVersion(uint32_t v) {
    size_t length = v % 4 == 3 ? 3000 + v % 100 : 100000 + v * 37 % 350;
    std::string data(length, '\0');
    for (size_t i = 4; i < length; ++i)
        data[i] = static_cast<char>((v * 131 + i) % 251);
    std::memcpy(data.data(), &v, 4);
    return data;
}

// The version a record holds whole, or 0 when it holds none.
uint32_t WholeVersion(CVariableLengthRecordFile& file, int record) {
    void* data = nullptr;
    unsigned long length = 0;
    file.GetRecord(record, data, length);
    uint32_t v = 0;
    if (length >= 4)
        std::memcpy(&v, data, 4);
    bool whole = v != 0 && std::string(static_cast<char*>(data), length) == KillVersion(v);
    safe_free(data);
    return whole ? v : 0;
}

// A writer replacing record 0 over and over, each replace flushed, is killed at moments
// nobody chose, half of them right after one of its first writes: the record reads back
// as the last version the writer saw flushed or the one after it, the records beside it
// are untouched, and the check finds no two things on the same sectors (sectors lost to a
// kill between writes are all it may find).
TEST(RecordFileKill, AKilledReplaceLeavesTheOldOrTheNewRecord) {
    TempFolder folder;
    const std::string path = folder / "kill.vlr";
    const std::string keep[] = {std::string(700, 'k'), std::string(5000, 'e'),
                                std::string(40, 'p')};
    {
        CVariableLengthRecordFile file;
        ASSERT_TRUE(file.CreateFileA(path.c_str(), 512, 65536));
        std::string first = KillVersion(1);
        ASSERT_EQ(file.AddRecord(first.data(), static_cast<unsigned long>(first.size()), 0), 0);
        for (const std::string& data : keep)
            file.AddRecord(data.data(), static_cast<unsigned long>(data.size()), 0);
        file.Close(1);
    }
    const int watch = WatchFolder(folder.Path().c_str());
    std::mt19937 random(9071);
    uint32_t flushed = 1;
    for (int round = 0; round < 120; ++round) {
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        DrainWatch(watch);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(done[0]);
            CVariableLengthRecordFile file;
            if (!file.OpenFile(path.c_str()))
                ::_exit(1);
            for (uint32_t v = flushed + 1;; ++v) {
                std::string data = KillVersion(v);
                file.ReplaceRecord(0, data.data(), static_cast<unsigned long>(data.size()), 1);
                if (::write(done[1], &v, 4) != 4)
                    ::_exit(2);
            }
        }
        ::close(done[1]);
        KillDuringSave(child, round % 2 == 0 ? watch : -1, random);
        for (uint32_t v = 0; ::read(done[0], &v, 4) == 4;)
            flushed = v;
        ::close(done[0]);

        CVariableLengthRecordFile file;
        ASSERT_TRUE(file.OpenFile(path.c_str())) << round;
        uint32_t v = WholeVersion(file, 0);
        ASSERT_TRUE(v == flushed || v == flushed + 1)
            << "round " << round << ": read " << v << ", last flushed " << flushed;
        flushed = v;
        for (int i = 0; i < 3; ++i) {
            CMemoryStream stream;
            file.GetRecord(i + 1, stream);
            EXPECT_EQ(std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()),
                                  stream.GetSize()),
                      keep[i]);
        }
        file.Close(0);
        ::testing::internal::CaptureStdout();
        file.CheckFile(path.c_str(), 1, 0, 0);
        std::istringstream lines(::testing::internal::GetCapturedStdout());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("lost cluster") != std::string::npos)
                continue;
            EXPECT_TRUE(line.find("ERROR") == std::string::npos &&
                        line.find("FATAL") == std::string::npos &&
                        line.find("using allocated") == std::string::npos &&
                        line.find("not sector aligned") == std::string::npos)
                << "round " << round << ": " << line;
        }
    }
    if (watch >= 0)
        ::close(watch);
}

} // namespace
