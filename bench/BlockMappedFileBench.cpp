// 100,000 objects of 256 bytes, each allocated, written and later freed: as blocks of a
// block-mapped file (grown as needed, flushed at the end) against rows of one SQLite table
// inserted and deleted in one transaction, in the same run. Every iteration starts from a
// new file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tavrel/BlockMappedFile.h"

namespace {

// Times the whole life of the same 256-byte object in two stores. Each benchmark keeps one
// temporary folder for its run; each iteration deletes the previous file, opens a new one, stores
// kObjects copies while noting the block number or row id of each, and then frees them in the
// order they were stored. Creating and closing the file fall inside the timed loop on both sides.
constexpr int kObjects = 100000;
constexpr int kObjectSize = 256;
// 2 to the power 8 is 256, so this and kObjectSize must change together.
constexpr int kObjectShift = 8;

struct CFolder {
    std::string path;
    CFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-bench-XXXXXX");
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer, and
        // pattern then holds the real folder name.
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~CFolder() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::vector<unsigned char> Object(int i) {
    std::vector<unsigned char> bytes(kObjectSize);
    // Byte k is (i * 31 + k) modulo 256: Object(7) starts at 217 and wraps to 0 at k = 39.
    for (int k = 0; k < kObjectSize; ++k)
        bytes[k] = static_cast<unsigned char>(i * 31 + k);
    return bytes;
}

void BM_BlockMappedFile(benchmark::State& state) {
    CFolder folder;
    const std::string path = folder.path + "/objects.db";
    const std::vector<unsigned char> object = Object(7);
    std::vector<unsigned long> blocks(kObjects);
    for (auto _ : state) {
        std::filesystem::remove(path);
        CBlockMappedFile file;
        if (!file.CreateFileA(path.c_str(), kObjectSize, kObjectShift, 64))
            std::abort();
        for (int i = 0; i < kObjects; ++i) {
            // The number is kept for the later free, and the address is asked for per block, so
            // nothing here assumes that blocks lie side by side.
            blocks[i] = file.AllocateSingleBlock(true);
            std::memcpy(file.DataBlockPtr(blocks[i]), object.data(), kObjectSize);
        }
        for (int i = 0; i < kObjects; ++i)
            file.FreeSingleBlock(blocks[i]);
        file.Flush();
        file.Close();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void BM_SQLiteTable(benchmark::State& state) {
    CFolder folder;
    const std::string path = folder.path + "/objects.sqlite";
    const std::vector<unsigned char> object = Object(7);
    for (auto _ : state) {
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            std::abort();
        Exec(db, "CREATE TABLE objects(id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        // Without an open transaction each insert and delete would commit by itself, and commits
        // would dominate the figure.
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* erase = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO objects(data) VALUES(?)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM objects WHERE id = ?", -1, &erase, nullptr);
        std::vector<sqlite3_int64> ids(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            // SQLITE_STATIC makes SQLite use the caller's bytes without copying; object outlives
            // every step. The reset after the step is needed before the next bind.
            sqlite3_bind_blob(insert, 1, object.data(), kObjectSize, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(insert);
            // An INTEGER PRIMARY KEY column is the rowid itself, so this value is the id the
            // DELETE looks for.
            ids[i] = sqlite3_last_insert_rowid(db);
        }
        for (int i = 0; i < kObjects; ++i) {
            sqlite3_bind_int64(erase, 1, ids[i]);
            if (sqlite3_step(erase) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(erase);
        }
        // Statements are finalized before the close because sqlite3_close refuses a connection
        // that still has some.
        sqlite3_finalize(insert);
        sqlite3_finalize(erase);
        Exec(db, "COMMIT");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

} // namespace

BENCHMARK(BM_BlockMappedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteTable)->Unit(benchmark::kMillisecond);
