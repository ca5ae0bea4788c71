// Writes a small sound file of each storage format into the folder given, as the
// fuzzer's starting corpus.

#include <string>

#include "tavrel/BlockMappedFile.h"
#include "tavrel/VariableLengthRecordFile.h"
#include "tavrel/WordListFile.h"

// Expects the folder as its only argument and returns 2 otherwise. Each block builds one file and
// closes it before the next; a file that cannot be created is passed over and the exit code stays
// 0.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::string folder = argv[1];
    {
        std::string path = folder + "/seed-blocks";
        CBlockMappedFile file;
        if (file.CreateFileA(path.c_str(), 64, 6, 16)) {
            // A single block and then a run of three, so the seed holds both kinds of allocation.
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
            // sizeof counts the closing zero, so this record is 61 bytes; the next is one bare
            // byte.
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
    return 0;
}
