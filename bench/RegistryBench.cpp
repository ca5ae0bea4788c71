// Registry reads against their baselines in the same run: a cached read against a
// std::unordered_map lookup of the same name, an uncached read (the hive's counter moved,
// as after another process's write) against a plain SQLite query of one row.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/HostSettings.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kName = "NTSC Mode";
// The larger key holds this many values besides kName; the smaller one only kName.
constexpr int kOtherValues = 63;

struct CSetup {
    std::string folder;
    HKEY keys[2] = {}; // [0]: kName alone, [1]: kName among kOtherValues others
    std::unordered_map<std::string, std::vector<BYTE>> map;
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::uint64_t* counter = nullptr;

    CSetup() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-bench-XXXXXX");
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        SetRegistryFolder(folder.c_str());
        const char* paths[2] = {"Software\\Brevant\\Small", "Software\\Brevant\\Large"};
        for (int k = 0; k < 2; ++k)
            Check(RegCreateKeyExA(HKEY_CURRENT_USER, paths[k], 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                  &keys[k], nullptr));
        // The baseline database runs as the hives do: write-ahead log, normal sync.
        sqlite3_open((folder + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "CREATE TABLE t(name TEXT PRIMARY KEY, data BLOB)", nullptr, nullptr,
                     nullptr);
        for (int i = 0; i <= kOtherValues; ++i) {
            std::string name = i == kOtherValues ? kName : "Setting " + std::to_string(i);
            DWORD value = static_cast<DWORD>(i);
            const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
            Check(RegSetValueExA(keys[1], name.c_str(), 0, REG_DWORD, bytes, 4));
            map.emplace(name, std::vector<BYTE>(bytes, bytes + 4));
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &insert, nullptr);
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, bytes, 4, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_finalize(insert);
        }
        DWORD one = 1;
        Check(RegSetValueExA(keys[0], kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
        sqlite3_prepare_v2(db, "SELECT data FROM t WHERE name=?1", -1, &query, nullptr);

        // The hive's shared change counter, moved here as another process's write moves it.
        int fd = open((folder + "/HKEY_CURRENT_USER.db-counter").c_str(), O_RDWR);
        void* p =
            fd >= 0 ? mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (p == MAP_FAILED)
            std::abort();
        close(fd);
        counter = static_cast<std::uint64_t*>(p);
    }

    ~CSetup() {
        for (HKEY key : keys)
            RegCloseKey(key);
        sqlite3_finalize(query);
        sqlite3_close(db);
        SetRegistryFolder(nullptr);
        std::filesystem::remove_all(folder);
    }

    static void Check(LONG error) {
        if (error != ERROR_SUCCESS) {
            std::fprintf(stderr, "registry call failed: %d\n", static_cast<int>(error));
            std::abort();
        }
    }
};

CSetup& Setup() {
    static CSetup setup;
    return setup;
}

void BM_UnorderedMapLookup(benchmark::State& state) {
    auto& map = Setup().map;
    const std::string name = kName;
    BYTE data[16];
    for (auto _ : state) {
        auto it = map.find(name);
        std::memcpy(data, it->second.data(), it->second.size());
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_UnorderedMapLookup);

// Argument: which key (0: one value, 1: 64 values).
void BM_RegistryCachedRead(benchmark::State& state) {
    HKEY key = Setup().keys[state.range(0)];
    BYTE data[16];
    for (auto _ : state) {
        DWORD type = 0, size = sizeof data;
        if (RegQueryValueExA(key, kName, nullptr, &type, data, &size) != ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_RegistryCachedRead)->Arg(0)->Arg(1);

// which: the key (0: one value, 1: 64 values).
void UncachedRead(benchmark::State& state, int which) {
    HKEY key = Setup().keys[which];
    std::atomic_ref<std::uint64_t> counter(*Setup().counter);
    BYTE data[16];
    for (auto _ : state) {
        counter.fetch_add(1);
        DWORD type = 0, size = sizeof data;
        if (RegQueryValueExA(key, kName, nullptr, &type, data, &size) != ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(data);
    }
}

void BM_RegistryUncachedRead(benchmark::State& state) {
    UncachedRead(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RegistryUncachedRead)->Arg(0)->Arg(1);

// The key of 64 values by itself: the read that once loaded every value of the key.
void BM_RegistryUncachedRead64(benchmark::State& state) {
    UncachedRead(state, 1);
}
BENCHMARK(BM_RegistryUncachedRead64);

void BM_SqliteQuery(benchmark::State& state) {
    sqlite3_stmt* query = Setup().query;
    BYTE data[16];
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, kName, -1, SQLITE_STATIC);
        if (sqlite3_step(query) != SQLITE_ROW)
            state.SkipWithError("query failed");
        std::memcpy(data, sqlite3_column_blob(query, 0), sqlite3_column_bytes(query, 0));
        sqlite3_reset(query);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_SqliteQuery);

} // namespace
