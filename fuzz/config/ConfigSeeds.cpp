// Writes the seed corpus of the configuration-database fuzzer into the folder given: small
// database files (under the harness's 64 KB input limit) of 1,024-, 2,048- and 4,096-byte
// blocks filled by the database itself (an empty object, objects of one and two blocks, two
// index blocks, freed slots, moved runs), and copies with a wrong count, a looping chain
// and a slot change left armed in the root block as a kill leaves it.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kolvane/ConfigDatabase.h"
#include "tavrel/BlockMappedFile.h"

namespace {

constexpr unsigned kHeaderPage = 4096;
constexpr GUID kDatabaseClassId = {
    0xE4F34360, 0xA231, 0x11D1, {0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/seed-" + name, std::ios::binary) << bytes;
}

sConfigObjectHeader Named(const std::u16string& name) {
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, name.c_str());
    return header;
}

unsigned Get(const std::string& bytes, size_t offset) {
    unsigned value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void Put(std::string& bytes, size_t offset, unsigned value) {
    if (offset + 4 <= bytes.size())
        std::memcpy(bytes.data() + offset, &value, 4);
}

// An empty database file of blocks of 1 << shift bytes, small enough that the database
// fills it without growing (growth adds 64 blocks).
bool CreateSmallFile(const std::string& path, int shift, int blocks) {
    CBlockMappedFile file;
    if (!file.CreateFileA(path.c_str(), 1 << shift, shift, blocks))
        return false;
    file.SetClassID(kDatabaseClassId);
    file.AllocateSingleBlock(false); // the root, block 0
    file.Close();
    return true;
}

void Store(CConfigDatabase& db, const std::u16string& name, size_t size) {
    std::string data(size, static_cast<char>('a' + name.size() % 26));
    int inserted = 0;
    db.SaveObject(16, Named(name), static_cast<unsigned long>(size), data.data(), inserted);
}

// Fills a small file of the given blocks; the result is the file's bytes (empty when it
// could not be made).
std::string MakeStore(const std::string& folder, int shift, int blocks, int objects) {
    const std::string path = folder + "/16.db";
    std::filesystem::remove(path);
    if (!CreateSmallFile(path, shift, blocks))
        return {};
    {
        CConfigDatabase db;
        db.SetConfigPath(folder.c_str());
        if (db.InitialiseFromFiles(nullptr, 0).Failed())
            return {};
        const size_t block = size_t(1) << shift;
        Store(db, u"Empty", 0);
        Store(db, u"Two blocks", block + 1);
        for (int k = 0; k < objects; ++k)
            Store(db, u"Object" + std::u16string(1, char16_t(u'A' + k)), 37 * k + 1);
        db.DeleteObject(16, u"ObjectB");
        Store(db, u"Two blocks", block / 2); // moved and shrunk
        db.RenameObject(16, u"ObjectA", u"Renamed");
    }
    return ReadFile(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_config_seeds <corpus folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-seeds-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    struct Kind {
        const char* name;
        int shift;
        int blocks;
        int objects;
    };
    // 12 objects and more take a second index block.
    const Kind kinds[] = {
        {"1k", 10, 36, 12},
        {"2k", 11, 16, 4},
        {"4k", 12, 8, 2},
    };
    for (const Kind& kind : kinds) {
        std::string store = MakeStore(pattern, kind.shift, kind.blocks, kind.objects);
        if (store.empty())
            return 1;
        Save(out, kind.name, store);
        const size_t block = size_t(1) << kind.shift;
        const size_t root = kHeaderPage;
        std::string wrongCount = store;
        Put(wrongCount, root, 99);
        Save(out, std::string(kind.name) + "-wrong-count", wrongCount);
        // The last index block of the chain leads back to the first.
        unsigned last = Get(store, root + 4);
        while (Get(store, root + block * last) != 0)
            last = Get(store, root + block * last);
        std::string loop = store;
        Put(loop, root + block * last, Get(store, root + 4));
        Save(out, std::string(kind.name) + "-loop", loop);
        // Slot 0 of the first index block about to become empty, its run freed: armed,
        // not yet applied.
        unsigned index = Get(store, root + 4);
        size_t slot = root + block * index + 8;
        std::string pending = store;
        Put(pending, root + 8, 0x544F4C53);
        Put(pending, root + 12, index);
        Put(pending, root + 16, 0);
        Put(pending, root + 20, Get(store, root) - 1);
        Put(pending, root + 24, Get(store, slot + 96));
        Put(pending, root + 28, 1);
        pending.replace(root + 32, 104, store, slot, 104);
        pending[root + 32] = 0;
        pending[root + 33] = 0;
        Save(out, std::string(kind.name) + "-pending", pending);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
