// 1,000 configuration objects of one type (mixed-case names, 256 to 8,192 bytes, a fixed
// seed) in the file configuration store and, as the baseline in the same run, in one
// SQLite table keyed by type and name without regard to case (prepared statements, WAL,
// synchronous=FULL: as durable as the store's sync after each change). Creates add new
// objects to the 1,000; deletes take one object from a store of 1,000, 10,000 or 30,000
// (the object put back, untimed, after each).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kolvane/FileConfigStore.h"
#include "tavrel/SafeAlloc.h"

namespace {

constexpr int kType = 16;
constexpr int kObjects = 1000;
// Each write waits for the disk: a fixed count runs each write benchmark once per
// repetition, so its 1,000 objects are stored once, not again for every trial count.
constexpr int kWrites = 200;

struct Object {
    std::string name;
    std::u16string wide;
    std::string data;
};

std::string MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ravlin-bench-config-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

std::vector<Object> MakeObjects(int count = kObjects) {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> size(256, 8192);
    std::vector<Object> objects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = "Config Object " + std::to_string(i);
        for (char& c : name)
            c = (random() & 1) ? static_cast<char>(std::toupper(c)) : c;
        objects[i].name = name;
        objects[i].wide = std::u16string(name.begin(), name.end());
        objects[i].data.assign(static_cast<size_t>(size(random)), static_cast<char>('a' + i % 26));
    }
    return objects;
}

sConfigObjectHeader Named(const std::u16string& name) {
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, name.c_str());
    return header;
}

// The lookups' names in another case than stored, in a fixed random order.
std::vector<std::u16string> Lookups(const std::vector<Object>& objects) {
    std::mt19937 random(7);
    std::vector<std::u16string> names;
    for (int i = 0; i < 4096; ++i) {
        std::u16string name = objects[random() % kObjects].wide;
        for (char16_t& c : name)
            c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        names.push_back(name);
    }
    return names;
}

class StoreFixture {
public:
    explicit StoreFixture(int count = kObjects)
        : folder(MakeFolder()), objects(MakeObjects(count)), lookups(Lookups(objects)) {
        store.Initialise(folder.c_str(), nullptr, nullptr);
        for (const Object& o : objects)
            store.SaveObject(kType, Named(o.wide), static_cast<unsigned long>(o.data.size()),
                             o.data.data());
    }
    ~StoreFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::vector<Object> objects;
    std::vector<std::u16string> lookups;
    CFileConfigStore store;
};

class SqliteFixture {
public:
    explicit SqliteFixture(int count = kObjects)
        : folder(MakeFolder()), objects(MakeObjects(count)) {
        for (const Object& o : objects)
            lookups.push_back(o.name);
        std::mt19937 random(7);
        std::vector<std::string> mixed;
        for (int i = 0; i < 4096; ++i) {
            std::string name = objects[random() % kObjects].name;
            for (char& c : name)
                c = static_cast<char>(std::toupper(c));
            mixed.push_back(name);
        }
        lookups = mixed;
        sqlite3_open((folder + "/config.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE objects (type INTEGER, name TEXT COLLATE NOCASE, data BLOB, "
                     "PRIMARY KEY (type, name))",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT data FROM objects WHERE type = ?1 AND name = ?2", -1,
                           &select, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO objects (type, name, data) VALUES (?1, ?2, ?3)",
                           -1, &upsert, nullptr);
        sqlite3_prepare_v2(db, "SELECT name FROM objects WHERE type = ?1 ORDER BY rowid", -1, &list,
                           nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO objects (type, name, data) VALUES (?1, ?2, ?3)", -1,
                           &insert, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM objects WHERE type = ?1 AND name = ?2", -1, &remove,
                           nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const Object& o : objects)
            Save(o.name, o.data);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SqliteFixture() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_finalize(list);
        sqlite3_finalize(insert);
        sqlite3_finalize(remove);
        sqlite3_close(db);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Save(const std::string& name, const std::string& data) {
        sqlite3_bind_int(upsert, 1, kType);
        sqlite3_bind_text(upsert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(upsert, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
    void Create(const std::string& name, const std::string& data) {
        sqlite3_bind_int(insert, 1, kType);
        sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
    void Delete(const std::string& name) {
        sqlite3_bind_int(remove, 1, kType);
        sqlite3_bind_text(remove, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(remove) != SQLITE_DONE || sqlite3_changes(db) != 1)
            std::abort();
        sqlite3_reset(remove);
    }
    std::string folder;
    std::vector<Object> objects;
    std::vector<std::string> lookups;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* list = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* remove = nullptr;
};

void BM_StoreRead_Cached(benchmark::State& state) {
    StoreFixture f;
    size_t i = 0;
    for (auto _ : state) {
        sConfigObjectHeader header;
        unsigned long size = 0;
        unsigned char* data = nullptr;
        f.store.GetObjectA(kType, f.lookups[i++ % f.lookups.size()].c_str(), header, size, data);
        benchmark::DoNotOptimize(data);
        safe_free(data);
    }
}
BENCHMARK(BM_StoreRead_Cached);

void BM_DatabaseRead_Uncached(benchmark::State& state) {
    StoreFixture f;
    size_t i = 0;
    for (auto _ : state) {
        unsigned long size = 0;
        unsigned char* data = nullptr;
        f.store.GetDatabase().GetObjectA(kType, f.lookups[i++ % f.lookups.size()].c_str(), size,
                                         data);
        benchmark::DoNotOptimize(data);
        safe_free(data);
    }
}
BENCHMARK(BM_DatabaseRead_Uncached);

void BM_SqliteRead(benchmark::State& state) {
    SqliteFixture f;
    size_t i = 0;
    for (auto _ : state) {
        const std::string& name = f.lookups[i++ % f.lookups.size()];
        sqlite3_bind_int(f.select, 1, kType);
        sqlite3_bind_text(f.select, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(f.select) == SQLITE_ROW) {
            int size = sqlite3_column_bytes(f.select, 0);
            void* copy = std::malloc(static_cast<size_t>(size));
            std::memcpy(copy, sqlite3_column_blob(f.select, 0), static_cast<size_t>(size));
            benchmark::DoNotOptimize(copy);
            std::free(copy);
        }
        sqlite3_reset(f.select);
    }
}
BENCHMARK(BM_SqliteRead);

void BM_StoreSave_SameSize(benchmark::State& state) {
    StoreFixture f;
    size_t i = 0;
    for (auto _ : state) {
        const Object& o = f.objects[i++ % f.objects.size()];
        f.store.SaveObject(kType, Named(o.wide), static_cast<unsigned long>(o.data.size()),
                           o.data.data());
    }
}
BENCHMARK(BM_StoreSave_SameSize)->Unit(benchmark::kMicrosecond)->Iterations(kWrites);

void BM_SqliteSave_SameSize(benchmark::State& state) {
    SqliteFixture f;
    size_t i = 0;
    for (auto _ : state) {
        const Object& o = f.objects[i++ % f.objects.size()];
        f.Save(o.name, o.data);
    }
}
BENCHMARK(BM_SqliteSave_SameSize)->Unit(benchmark::kMicrosecond)->Iterations(kWrites);

// Each save needs more blocks than the object held: it grows by 1,100 bytes, and starts
// again at 256 past 16 KB.
void BM_StoreSave_Growing(benchmark::State& state) {
    StoreFixture f;
    size_t i = 0;
    for (auto _ : state) {
        Object& o = f.objects[i++ % f.objects.size()];
        size_t next = o.data.size() + 1100;
        o.data.assign(next > 16384 ? 256 : next, 'g');
        f.store.SaveObject(kType, Named(o.wide), static_cast<unsigned long>(o.data.size()),
                           o.data.data());
    }
}
BENCHMARK(BM_StoreSave_Growing)->Unit(benchmark::kMicrosecond)->Iterations(kWrites);

void BM_SqliteSave_Growing(benchmark::State& state) {
    SqliteFixture f;
    size_t i = 0;
    for (auto _ : state) {
        Object& o = f.objects[i++ % f.objects.size()];
        size_t next = o.data.size() + 1100;
        o.data.assign(next > 16384 ? 256 : next, 'g');
        f.Save(o.name, o.data);
    }
}
BENCHMARK(BM_SqliteSave_Growing)->Unit(benchmark::kMicrosecond)->Iterations(kWrites);

void BM_StoreListing(benchmark::State& state) {
    StoreFixture f;
    for (auto _ : state) {
        CArray<sConfigObjectHeader> headers;
        f.store.GetObjectHeaders(kType, headers);
        benchmark::DoNotOptimize(headers.GetData());
    }
}
BENCHMARK(BM_StoreListing)->Unit(benchmark::kMicrosecond);

void BM_DatabaseListing(benchmark::State& state) {
    StoreFixture f;
    for (auto _ : state) {
        CArray<sConfigObjectHeader> headers;
        f.store.GetDatabase().GetObjectHeaders(kType, headers);
        benchmark::DoNotOptimize(headers.GetData());
    }
}
BENCHMARK(BM_DatabaseListing)->Unit(benchmark::kMicrosecond);

void BM_SqliteListing(benchmark::State& state) {
    SqliteFixture f;
    for (auto _ : state) {
        std::vector<std::string> names;
        sqlite3_bind_int(f.list, 1, kType);
        while (sqlite3_step(f.list) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(f.list, 0)));
        sqlite3_reset(f.list);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_SqliteListing)->Unit(benchmark::kMicrosecond);

// Each create adds an object of a new name, the sizes those of the 1,000 in turn. Both
// sides pay for their growth now and then: the store grows its file every 64 blocks (about
// every 15 creates) and adds an index block every 9, SQLite copies its log back into the
// database every 1,000 pages of log (about every 230 creates here). A run of 200 creates
// right after the fixture's own copy-back would hold every growth of the store's and none
// of SQLite's, so the creates run long enough to hold several of each.
constexpr int kCreates = 1000;

void BM_StoreCreate(benchmark::State& state) {
    StoreFixture f;
    size_t i = 0;
    for (auto _ : state) {
        const Object& o = f.objects[i % f.objects.size()];
        std::u16string name = u"New Object " + std::u16string(1, char16_t(u'A' + i % 26));
        for (size_t n = i++ / 26; n != 0; n /= 10)
            name += char16_t(u'0' + n % 10);
        if (f.store
                .CreateObject(kType, Named(name), static_cast<unsigned long>(o.data.size()),
                              o.data.data())
                .Failed())
            state.SkipWithError("create failed");
    }
}
BENCHMARK(BM_StoreCreate)->Unit(benchmark::kMicrosecond)->Iterations(kCreates);

void BM_SqliteCreate(benchmark::State& state) {
    SqliteFixture f;
    size_t i = 0;
    for (auto _ : state) {
        const Object& o = f.objects[i % f.objects.size()];
        std::string name = "New Object " + std::string(1, char('A' + i % 26));
        for (size_t n = i++ / 26; n != 0; n /= 10)
            name += char('0' + n % 10);
        f.Create(name, o.data);
    }
}
BENCHMARK(BM_SqliteCreate)->Unit(benchmark::kMicrosecond)->Iterations(kCreates);

// The stores of the delete pairs are made once per size (30,000 syncs take a while) and
// kept whole: each deleted object is put back with the timing paused. A delete costs a few
// microseconds of processor time besides its sync, so a repetition holds enough of them
// that a neighbour's burst on the machine does not decide its figure.
constexpr int kDeletes = 1000;
StoreFixture& StoreOf(int count) {
    static std::map<int, std::unique_ptr<StoreFixture>> stores;
    std::unique_ptr<StoreFixture>& store = stores[count];
    if (!store)
        store = std::make_unique<StoreFixture>(count);
    return *store;
}

SqliteFixture& SqliteOf(int count) {
    static std::map<int, std::unique_ptr<SqliteFixture>> databases;
    std::unique_ptr<SqliteFixture>& database = databases[count];
    if (!database)
        database = std::make_unique<SqliteFixture>(count);
    return *database;
}

// Argument: the objects in the store.
void BM_StoreDelete(benchmark::State& state) {
    StoreFixture& f = StoreOf(static_cast<int>(state.range(0)));
    std::mt19937 random(11);
    for (auto _ : state) {
        const Object& o = f.objects[random() % f.objects.size()];
        if (f.store.DeleteObject(kType, o.wide.c_str()).Failed())
            state.SkipWithError("delete failed");
        state.PauseTiming();
        f.store.CreateObject(kType, Named(o.wide), static_cast<unsigned long>(o.data.size()),
                             o.data.data());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreDelete)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kDeletes);

void BM_SqliteDelete(benchmark::State& state) {
    SqliteFixture& f = SqliteOf(static_cast<int>(state.range(0)));
    std::mt19937 random(11);
    for (auto _ : state) {
        const Object& o = f.objects[random() % f.objects.size()];
        f.Delete(o.name);
        state.PauseTiming();
        f.Create(o.name, o.data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SqliteDelete)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kDeletes);

} // namespace
