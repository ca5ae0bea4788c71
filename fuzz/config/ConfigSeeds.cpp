// Writes the seed corpus of the configuration-database fuzzer into the folder given:
// database files made by the database itself (empty, a few objects, two index blocks,
// freed slots, a moved run) and copies with a wrong count and a looping chain.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kolvane/ConfigDatabase.h"

namespace {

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

void Put(std::string& bytes, size_t offset, unsigned value) {
    if (offset + 4 <= bytes.size())
        std::memcpy(bytes.data() + offset, &value, 4);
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
    std::string file = pattern + "/16.db";
    {
        CConfigDatabase db;
        db.SetConfigPath(pattern.c_str());
        db.InitialiseFromFiles(nullptr, 0);
        int inserted = 0;
        db.SaveObject(16, Named(u"First"), 0, "", inserted);
        Save(out, "empty-object", ReadFile(file));
        std::string data(2000, 'd');
        for (int k = 0; k < 12; ++k) {
            std::u16string name = u"Object" + std::u16string(1, char16_t(u'A' + k));
            db.SaveObject(16, Named(name), 100 * k + 1, data.data(), inserted);
        }
        db.DeleteObject(16, u"ObjectC");
        db.SaveObject(16, Named(u"ObjectA"), 2000, data.data(), inserted);
    }
    std::string many = ReadFile(file);
    Save(out, "many", many);
    std::string wrongCount = many;
    Put(wrongCount, 4096, 99);
    Save(out, "wrong-count", wrongCount);
    std::string loop = many;
    Put(loop, 4096 + 1024 * 11, 1);
    Save(out, "loop", loop);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
