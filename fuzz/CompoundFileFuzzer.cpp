// Compound files: arbitrary bytes opened as one, every stream listed and read whole.
// Streams are listed with the storage library directly (the system's interface names
// streams only by name); each is then opened and read through COleFile and COleStream.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tavrel/OleFile.h"
#include "tavrel/OleStream.h"

// After the system's headers: glib defines TRUE and FALSE as macros.
#include <gsf/gsf.h>

namespace {

// Names of the streams at the top of the file, as UTF-16; empty when it is no compound
// file for the library either.
std::vector<std::u16string> StreamNames(const std::string& path) {
    std::vector<std::u16string> names;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (!input)
        return names;
    GsfInfile* file = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!file)
        return names;
    int count = gsf_infile_num_children(file);
    for (int i = 0; i < count && i < 256; ++i) {
        const char* utf8 = gsf_infile_name_by_index(file, i);
        if (!utf8)
            continue;
        glong units = 0;
        gunichar2* wide = g_utf8_to_utf16(utf8, -1, nullptr, &units, nullptr);
        if (wide)
            names.emplace_back(reinterpret_cast<char16_t*>(wide), size_t(units));
        g_free(wide);
    }
    g_object_unref(file);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::ScratchFile("input.stg");
    fuzz::WriteFile(path, data, size);
    COleFile::IsOleFile(path.c_str());
    COleFile file;
    if (!file.Open(path.c_str(), 0))
        return 0;
    GUID id;
    file.GetClassID(id);
    std::vector<std::u16string> names = StreamNames(path);
    names.push_back(u"Contents");
    names.push_back(u"\x0001CompObj");
    for (const std::u16string& name : names) {
        fuzz::Guarded([&] {
            COleStream* stream = file.OpenStream(reinterpret_cast<const WCHAR*>(name.c_str()));
            if (!stream)
                return;
            std::vector<BYTE> buffer(4096);
            DWORD left = stream->GetSize();
            try {
                while (left > 0) {
                    DWORD piece = std::min<DWORD>(left, static_cast<DWORD>(buffer.size()));
                    stream->Read(buffer.data(), piece);
                    left -= piece;
                }
            } catch (...) {
                delete stream;
                throw;
            }
            delete stream;
        });
    }
    return 0;
}
