// Version records: the input is the record text inside the version section of a small
// ELF file (or, by the first byte, the whole file itself), read through CVersionData and
// queried through VerQueryValueA with a path from the input.

#include <elf.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Version.h"
#include "tavrel/VersionData.h"

namespace {

// Turns the input into a module file on disk and reads its version data in two independent ways,
// through CVersionData and through the version API. The first byte picks the form, the query text
// comes next, and what remains is the file or the record. A raw file exercises the ELF parsing,
// while ElfWithRecord supplies sound headers so that the input reaches the record's parser. It
// settles the offsets first and then appends the parts in that same order.
template <class T> void Append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An ELF64 file whose only sections are the name table and ".ravlin_version".
std::string ElfWithRecord(std::string_view record) {
    // The length is given because the literal starts with a zero and would otherwise make an empty
    // string. The names begin at offsets 1 and 11, which sh_name uses below.
    const std::string names = std::string("\0.shstrtab\0.ravlin_version\0", 27);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    // Entry 0 is the null section ELF reserves, 1 the names and 2 the record.
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    // With a 64-byte header the names start at 64 and the record at 64 + 27 = 91; a 100-byte
    // record puts the section table at 191.
    size_t namesAt = sizeof(Elf64_Ehdr);
    size_t recordAt = namesAt + names.size();
    header.e_shoff = recordAt + record.size();
    Elf64_Shdr sections[3] = {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = recordAt;
    sections[2].sh_size = record.size();
    std::string file;
    Append(file, header);
    file += names;
    file += record;
    for (const Elf64_Shdr& s : sections)
        Append(file, s);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    bool whole = input.Byte() & 1;
    std::string query = input.Text(200);
    std::string_view rest = input.Rest();
    std::string file = whole ? std::string(rest) : ElfWithRecord(rest);
    std::string path = fuzz::ScratchFile("module.so");
    fuzz::WriteFile(path, file.data(), file.size());

    CVersionData version;
    if (version.Initialise(path.c_str())) {
        unsigned long long number = 0;
        CString text;
        version.GetFileVersion(number);
        version.GetProductVersion(number);
        version.GetFileVersion(text);
        version.GetFileDescription(text);
        version.GetCopyright(text);
        version.GetComments(text);
        version.GetSpecialBuild(text);
        FUZZ_CHECK(version.GetTranslationKey().GetLength() == 8);
    }
    // Runs even when Initialise failed.
    DWORD blockSize = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    if (blockSize == 0)
        return 0;
    std::vector<BYTE> block(blockSize);
    FUZZ_CHECK(GetFileVersionInfoA(path.c_str(), 0, blockSize, block.data()));
    for (const char* fixed : {"\\", "\\VarFileInfo\\Translation", query.c_str()}) {
        void* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), fixed, &value, &length) && length > 0) {
            auto* bytes = static_cast<const BYTE*>(value);
            // A value may end exactly at the block's end: in 100 bytes, offset 60 with length 40
            // passes and 41 fails.
            FUZZ_CHECK(bytes >= block.data() && bytes + length <= block.data() + block.size());
        }
    }
    return 0;
}
