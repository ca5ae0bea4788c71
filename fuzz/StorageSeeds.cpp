// Writes a small sound file of each storage format into the folder given, as the storage
// harness's starting corpus; the compound file goes into the second folder as well, when
// one is given, for the compound-file harness.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tavrel/BlockMappedFile.h"
#include "tavrel/OleFile.h"
#include "tavrel/VariableLengthRecordFile.h"
#include "tavrel/WordListFile.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3)
        return 2;
    std::string folder = argv[1];
    {
        std::string path = folder + "/seed-blocks";
        CBlockMappedFile file;
        if (file.CreateFileA(path.c_str(), 64, 6, 16)) {
            file.AllocateSingleBlock(false);
            file.AllocateContiguousBlocks(3, false);
            file.Close();
        }
    }
    {
        std::string path = folder + "/seed-records";
        CVariableLengthRecordFile file;
        if (file.CreateFileA(path.c_str(), 64, 64 * 17)) {
            const char text[] = "a record that takes more than one sector of sixty-four bytes";
            file.AddRecord(text, sizeof text, 0);
            file.AddRecord("x", 1, 0);
            file.Close(1);
        }
    }
    {
        std::string path = folder + "/seed-words";
        CWordListFile list;
        if (list.Create(path.c_str())) {
            list.AddWord(u"HELLO", 1);
            list.AddWord(u"WORLD", 2);
            list.Close();
        }
    }
    {
        // A stream in big blocks, one in small blocks, and a class id.
        std::string path = folder + "/seed-compound";
        COleFile file;
        file.Create(path.c_str(), TRUE);
        std::vector<char> big(10000, 'b');
        std::unique_ptr<COleStream> contents(file.CreateStream(u"Contents"));
        contents->Write(big.data(), DWORD(big.size()));
        contents->Flush();
        std::unique_ptr<COleStream> small(file.CreateStream(u"Small"));
        small->Write("small", 5);
        small->Flush();
        file.SetClassID(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}});
        file.Commit();
        file.Close();
        if (argc == 3) {
            std::ifstream in(path, std::ios::binary);
            std::ofstream(std::string(argv[2]) + "/seed-compound", std::ios::binary) << in.rdbuf();
        }
    }
    return 0;
}
