// Writes the seed corpus of the field fuzzer into the folder given: field stores of every
// type in the current and the older layout, an array of them, and result packets.
#include <cstdio>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/FieldStoreArray.h"
#include "tavrel/MemoryStream.h"

namespace {

// The folder must exist already. An older seed of the same name is overwritten, and a file that
// cannot be opened is skipped without a message.
void Save(const std::string& folder, const std::string& name, const void* data, size_t size) {
    std::string path = folder + "/seed-" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void Save(const std::string& folder, const std::string& name, const CMemoryStream& stream) {
    Save(folder, name, stream.GetMemoryBufferPointer(), stream.GetSize());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_fields_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The values differ in type on purpose: text, number, timecode, binary block and GUID, so that
    // the mutations start from each of these encodings.
    CFieldStore store;
    store.SetValue(1, u"Evening News");
    store.SetValue(9, 120);
    store.SetValue(154, CTimecode(1, 2, 3, 4));
    const BYTE blob[] = {1, 2, 3, 4};
    store.SetValue(56, blob, sizeof blob);
    store.SetValue(125, GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    store.SetValue(513, 86400);
    store.SetValue(484, u"T-1");

    CMemoryStream current(256, 256);
    store.WriteStreamAll(current);
    Save(folder, "store", current);

    // This record is put together by hand because WriteStreamAll supplies the current layout for
    // the seed above.
    CMemoryStream older(256, 256);
    older.write_int32(200);
    older.write_int32(7);
    older.write_int32(150);
    older.Write(u"old");
    older.write_int32(1);
    older.Write(u"title");
    older.write_int32(-1);
    Save(folder, "older", older);

    CFieldStoreArray array;
    // A filled store is followed by an empty one, so the array seed also holds an element without
    // values.
    array.Add(store);
    array.Add(CFieldStore());
    CMemoryStream arrayStream(256, 256);
    array.WriteStreamAll(arrayStream);
    Save(folder, "array", arrayStream);

    // The first two bytes are the code, low byte first, here 183; the rest is UTF-16 text without
    // a terminator, "x", a line feed and "y".
    const unsigned char packet[] = {183, 0, 'x', 0, '\n', 0, 'y', 0};
    Save(folder, "packet", packet, sizeof packet);
    // The code is 44 + 1 * 256 = 300, followed by the text "#SYS#5".
    const unsigned char generic[] = {44, 1, '#', 0, 'S', 0, 'Y', 0, 'S', 0, '#', 0, '5', 0};
    Save(folder, "generic", generic, sizeof generic);
    return 0;
}
