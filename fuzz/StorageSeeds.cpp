// Writes a small sound file of each storage format into the folder given, as the storage
// harness's starting corpus, and a compound file into the second folder, when given, for
// the compound-file harness.

#include <cstdio>
#include <string>

#include "tavrel/BlockMappedFile.h"
#include "tavrel/OleFile.h"
#include "tavrel/OleStream.h"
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
    if (argc == 3) {
        std::string path = std::string(argv[2]) + "/seed-compound";
        std::remove(path.c_str());
        COleFile file;
        file.Create(path.c_str(), TRUE);
        for (const char16_t* name : {u"Contents", u"Second stream"}) {
            COleStream* stream = file.CreateStream(reinterpret_cast<const WCHAR*>(name));
            stream->Write(reinterpret_cast<const WCHAR*>(name));
            stream->write_uint32(0x12345678);
            stream->Flush();
            delete stream;
        }
        file.Commit();
        file.Close();
    }
    return 0;
}
