// Opens arbitrary bytes as each of the mapped storage formats, and as a compound file,
// and works with whatever opens. A damaged file must be refused, reported or worked on without a
// crash, a leak, a hang or a read or write outside its mapping.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "tavrel/BlockMappedFile.h"
#include "tavrel/OleFile.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/VariableLengthRecordFile.h"
#include "tavrel/WordListFile.h"

namespace {

// Runs one input through four storage formats in turn, each by way of a real file at the path in
// g_path. Prepare has to fill that path before WriteInput first uses it. The format routines
// change what they open, so the entry point writes the input afresh before each one and none sees
// another's edits. Guarded ends a single routine on a CException, and the next still runs.
std::string g_path;

// A non-empty g_path marks the setup as done, so one process makes one folder and later inputs
// return at once.
void Prepare() {
    if (!g_path.empty())
        return;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/ravlin-storage-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    g_path = std::string(folder) + "/input";
    // CheckFile reports on standard output; only crashes matter here.
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
}

void WriteInput(const uint8_t* data, size_t size) {
    // Opening with "wb" truncates, so a short input keeps no tail of a longer file before it.
    FILE* out = fopen(g_path.c_str(), "wb");
    if (out == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, out) != size)
        abort();
    fclose(out);
}

// The exceptions are thrown as pointers and the catcher owns them: without Delete, each refused
// input would leak one. Anything else thrown passes through and ends the run.
template <class F> void Guarded(F body) {
    try {
        body();
    } catch (CException* e) {
        e->Delete();
    }
}

void BlockMapped() {
    CBlockMappedFile file;
    if (!file.OpenFile(g_path.c_str(), 1))
        return;
    unsigned long allocated = 0;
    DWORD count = file.GetBlockCount();
    // The cap bounds the loop whatever count the file yields.
    for (DWORD b = 0; b < count && b < 100000; ++b)
        allocated += file.IsBlockAllocated(b) ? 1 : 0;
    // Never growing: a damaged header may name blocks of a gigabyte.
    unsigned long block = file.AllocateSingleBlock(false);
    if (block != CBlockMappedFile::kNoBlock)
        file.FreeSingleBlock(block);
    unsigned long run = file.AllocateContiguousBlocks(3, false);
    if (run != CBlockMappedFile::kNoBlock)
        file.FreeContiguousBlocks(run, 3);
    (void)allocated;
    file.Close();
}

void RecordFile() {
    {
        // The inner scope destroys this object before the checker opens the same path.
        CVariableLengthRecordFile file;
        if (file.OpenFile(g_path.c_str())) {
            int records = file.GetRecordCount();
            for (int r = 0; r < records && r < 1000; ++r) {
                void* data = nullptr;
                unsigned long length = 0;
                // Bounds what one record may allocate: 1,048,575 bytes are still read, 1,048,576
                // are skipped.
                if (file.GetRecordSize(r) > 0 && file.GetRecordSize(r) < (1u << 20)) {
                    file.GetRecord(r, data, length);
                    safe_free(data);
                }
            }
            const char text[] = "fuzz";
            int added = file.AddRecord(text, sizeof text, 0);
            file.DeleteRecord(added, 0);
            file.Close(1);
        }
    }
    CVariableLengthRecordFile checker;
    checker.CheckFile(g_path.c_str(), 1, 1, 0);
    checker.CheckFile(g_path.c_str(), 1, 0, 1);
}

void WordList() {
    CWordListFile list;
    if (!list.Open(g_path.c_str()))
        return;
    // Searches come before the additions, so they walk the input's own structure first.
    list.FindWord(u"HELLO");
    CDWordArray values;
    list.FindPattern(u"*E*", values);
    list.FindPattern(u"WO?D*", values);
    const char16_t* words[] = {u"alpha", u"beta", u"gamma", u"delta", u"word"};
    DWORD value = 1;
    for (const char16_t* w : words)
        list.AddWord(w, value++);
    list.FindWord(u"word");
    list.Close();
}

// The streams the seed holds; other names are never found.
void CompoundFile() {
    COleFile file;
    if (!file.Open(g_path.c_str(), 0x12)) // read-write, exclusive
        return;
    GUID id{};
    file.GetClassID(id);
    for (const char16_t* name : {u"Contents", u"Small", u"\u00c4rger"}) {
        // Guarded separately, so an exception over one name does not keep the others from being
        // tried.
        Guarded([&] {
            std::unique_ptr<COleStream> stream(file.OpenStream(name));
            // The size comes from the file, so the buffer stops at 1 MiB.
            std::vector<char> bytes(std::min<DWORD>(stream->GetSize(), 1u << 20));
            stream->Read(bytes.data(), DWORD(bytes.size()));
            stream->SeekToPos(0);
            stream->Write("x", 1);
            stream->Flush();
        });
    }
    Guarded([&] {
        delete file.CreateStream(u"Added");
        file.Commit();
    });
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    WriteInput(data, size);
    Guarded(BlockMapped);
    WriteInput(data, size);
    Guarded(RecordFile);
    WriteInput(data, size);
    Guarded(WordList);
    WriteInput(data, size);
    Guarded(CompoundFile);
    return 0;
}
