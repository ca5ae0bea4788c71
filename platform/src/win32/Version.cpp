/*
 * Answers the Win32 version-information calls from a text record held in a named section of an ELF
 * file. A fetch maps the path, opens the file, walks the section headers to the record, parses its
 * lines of name, tab and value, and lays the result out as one flat block. A caller asks for the
 * size, fetches the block into its own buffer and then queries that buffer. The size call and the
 * fetch each rebuild the block from the file, since nothing is kept between calls. Query results
 * are pointers into the caller's buffer and last only as long as it does.
 */
#include "platform/Version.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/DriveMap.h"
#include "platform/LastError.h"
#include "win32/LastErrorInternal.h"

namespace {

constexpr char kSection[] = ".ravlin_version";
// Stored first in the block by BuildBlock; VerQueryValueA refuses a block that does not begin with
// it.
constexpr DWORD kMagic = 0x52455652; // "RVER"
constexpr DWORD kFixedSignature = 0xFEEF04BD;
// Version files are small; a record larger than this is not ours.
constexpr size_t kMaxRecord = 64 * 1024;

// Owns the descriptor for its scope. Copying is deleted because two copies would close the same
// descriptor twice.
class File {
public:
    explicit File(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    // All or nothing: a short read, as at the end of a truncated file, counts as failure, so no
    // caller works on a partly filled buffer.
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const {
        return ::pread(m_fd, buffer, size, static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(size);
    }

private:
    int m_fd;
};

// The bytes of the version section of an ELF file; false when there is none.
bool ReadRecord(const File& file, std::string& record) {
    Elf64_Ehdr header;
    // The section table is read below as an array of Elf64_Shdr, so class, byte order and entry
    // size must match that struct exactly. The e_shstrndx test keeps the index into the table in
    // range.
    if (!file.ReadAt(&header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.ReadAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // The size comes from the file and is about to be allocated, so it is capped first, at 16 * 64
    // KiB = 1 MiB.
    if (names.sh_size > kMaxRecord * 16)
        return false;
    std::string nameTable(names.sh_size, '\0');
    if (!file.ReadAt(nameTable.data(), nameTable.size(), names.sh_offset))
        return false;
    for (const Elf64_Shdr& s : sections) {
        // A name offset outside the table skips the section. For one inside, the string's own
        // terminator stops strcmp even when the table's last name is not ended.
        if (s.sh_name >= nameTable.size() ||
            std::strcmp(nameTable.c_str() + s.sh_name, kSection) != 0)
            continue;
        // The first section with the right name decides: if it is empty, too large or has no bytes
        // in the file, no later one is tried.
        if (s.sh_type == SHT_NOBITS || s.sh_size == 0 || s.sh_size > kMaxRecord)
            return false;
        record.assign(s.sh_size, '\0');
        if (!file.ReadAt(record.data(), record.size(), s.sh_offset))
            return false;
        // Cuts the record at its first zero byte, so padding at the end of the section does not
        // become part of the last line.
        record.resize(std::strlen(record.c_str()));
        return true;
    }
    return false;
}

// "a.b.c.d" as the two halves of the fixed record.
void ParseVersion(const std::string& text, DWORD& ms, DWORD& ls) {
    // Parts that are missing stay zero: "1.2" gives ms 0x00010002 and ls 0.
    unsigned parts[4] = {0, 0, 0, 0};
    std::istringstream in(text);
    for (unsigned& p : parts) {
        if (!(in >> p))
            break;
        if (in.peek() == '.')
            in.get();
    }
    ms = (parts[0] & 0xFFFF) << 16 | (parts[1] & 0xFFFF);
    ls = (parts[2] & 0xFFFF) << 16 | (parts[3] & 0xFFFF);
}

// Appends the lowest byte first, the order in which VerQueryValueA copies the values back with
// memcpy on a little-endian host.
void PutDword(std::string& block, DWORD value) {
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A hexadecimal number of one to four digits, the whole text; no exceptions, as the text
// comes from whatever file the caller named.
bool ParseHex16(const std::string& text, std::uint16_t& value) {
    const char* end = text.data() + text.size();
    // The 16-bit target makes from_chars report "10000" as out of range, and the test on the end
    // position refuses trailing characters such as "409x".
    auto [at, error] = std::from_chars(text.data(), end, value, 16);
    return error == std::errc() && at == end && !text.empty();
}

// The block handed to callers: magic, size, the fixed record, the translation count and
// pairs, then "path\0value\0" entries ending in an empty path. False for a malformed
// record.
bool BuildBlock(const std::string& record, std::string& block) {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = kFixedSignature;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileOS = 0x00040004;
    std::vector<DWORD> translations;
    std::vector<std::pair<std::string, std::string>> texts;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t tab = line.find('\t');
        // Blank lines, comments and lines without a tab are passed over, whereas a bad Translation
        // line fails the whole record.
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        std::string name = line.substr(0, tab);
        std::string value = line.substr(tab + 1);
        if (name == "Translation") {
            std::istringstream pairs(value);
            std::vector<std::string> numbers;
            for (std::string number; pairs >> number;)
                numbers.push_back(number);
            // A number left without its partner is as malformed as one that is no number.
            if (numbers.size() % 2 != 0)
                return false;
            for (size_t i = 0; i < numbers.size(); i += 2) {
                std::uint16_t language = 0, codePage = 0;
                if (!ParseHex16(numbers[i], language) || !ParseHex16(numbers[i + 1], codePage))
                    return false;
                // Language in the low half, code page in the high half: "0409 04B0" becomes
                // 0x04B00409.
                translations.push_back(DWORD(language) | DWORD(codePage) << 16);
            }
            continue;
        }
        if (name == "FileVersion")
            ParseVersion(value, fixed.dwFileVersionMS, fixed.dwFileVersionLS);
        if (name == "ProductVersion")
            ParseVersion(value, fixed.dwProductVersionMS, fixed.dwProductVersionLS);
        texts.emplace_back(name, value);
    }

    block.clear();
    PutDword(block, kMagic);
    PutDword(block, 0); // total size, filled in below
    block.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    PutDword(block, static_cast<DWORD>(translations.size()));
    for (DWORD t : translations)
        PutDword(block, t);
    // The texts belong to every translation the record names.
    for (DWORD t : translations) {
        // The key puts the language first, so 0x04B00409 gives "040904B0". A record without
        // translations gets no text entries at all.
        char key[16];
        std::snprintf(key, sizeof key, "%04X%04X", t & 0xFFFF, t >> 16);
        for (auto& [name, value] : texts) {
            block += std::string("\\StringFileInfo\\") + key + "\\" + name;
            block += '\0';
            block += value;
            block += '\0';
        }
    }
    block += '\0';
    // The total counts the header and the final empty path. It can only be written now, over the
    // zero left at offset 4.
    DWORD size = static_cast<DWORD>(block.size());
    std::memcpy(block.data() + 4, &size, 4);
    return true;
}

// Shared by the size call and the fetch. The last error tells a file that cannot be opened from
// one without a record and from one whose record is malformed; when the path does not map, nothing
// is set here.
bool LoadBlock(LPCSTR path, std::string& block) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string unixPath;
    if (!MapPathName(path, unixPath))
        return false;
    File file(unixPath.c_str());
    if (!file.IsOpen()) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    std::string record;
    if (!ReadRecord(file, record)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    if (!BuildBlock(record, block)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    if (handle)
        *handle = 0;
    std::string block;
    // Builds the whole block just to measure it; 0 means failure.
    return LoadBlock(path, block) ? static_cast<DWORD>(block.size()) : 0;
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
    std::string block;
    if (!LoadBlock(path, block))
        return FALSE;
    // Compares against a block built afresh, so a file that grew since the size call is refused
    // rather than cut short. A larger buffer is fine.
    if (!data || size < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    const auto* bytes = static_cast<const char*>(block);
    DWORD magic = 0, size = 0;
    if (!bytes || !subBlock || !buffer)
        return FALSE;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&size, bytes + 4, 4);
    if (magic != kMagic)
        return FALSE;
    const char* end = bytes + size;
    const char* fixed = bytes + 8;
    const char* translations = fixed + sizeof(VS_FIXEDFILEINFO);
    // The smallest block is 8 bytes of header, 52 of fixed record and 4 of count, 64 in all.
    if (size < 8 + sizeof(VS_FIXEDFILEINFO) + 4)
        return FALSE;
    DWORD count = 0;
    std::memcpy(&count, translations, 4);
    // Dividing the space left avoids the overflow that 4 * count could have with a huge count.
    // With size 72, 8 bytes remain and count may be at most 2.
    if (count > (size - (translations + 4 - bytes)) / 4)
        return FALSE;
    const char* entries = translations + 4 + 4 * count;

    if (std::strcmp(subBlock, "\\") == 0) {
        *buffer = const_cast<char*>(fixed);
        if (length)
            *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (_stricmp(subBlock, "\\VarFileInfo\\Translation") == 0) {
        if (count == 0)
            return FALSE;
        *buffer = const_cast<char*>(translations + 4);
        // In bytes, so a caller divides by 4 to get the number of language and code page pairs.
        if (length)
            *length = 4 * count;
        return TRUE;
    }
    // Each entry is "path\0value\0"; an entry not ended within the block ends the search.
    for (const char* p = entries; p < end && *p;) {
        size_t nameLength = strnlen(p, static_cast<size_t>(end - p));
        const char* value = p + nameLength + 1;
        if (value >= end)
            break;
        size_t valueLength = strnlen(value, static_cast<size_t>(end - value));
        if (value + valueLength >= end)
            break;
        if (_stricmp(p, subBlock) == 0) {
            *buffer = const_cast<char*>(value);
            // The length includes the terminator: "1.0" reports 4.
            if (length)
                *length = static_cast<UINT>(valueLength + 1);
            return TRUE;
        }
        p = value + valueLength + 1;
    }
    return FALSE;
}
