// INI parsing and every typed getter of CIniFile, macro expansion included, over an
// arbitrary file; then each kind of value written from the input and read back.

#include <stdlib.h>

#include "FuzzSupport.h"
#include "tavrel/IniFile.h"
#include "tavrel/StringW.h"

namespace {

const char* const kSections[] = {"S", "A", "", "Section With Spaces"};
const char* const kKeys[] = {"k", "a", "b", ""};

void ReadEverything(CIniFile& ini) {
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            CString text;
            ini.GetString(section, key, text);
            ini.GetBoolean(section, key, TRUE);
            ini.GetInteger(section, key, 7);
            ini.GetHex(section, key, 7);
            GUID guid;
            ini.GetClassID(section, key, &guid);
            BYTE block[64];
            for (int length : {0, 1, 4, 16, 64})
                ini.GetDataBlock(section, key, block, length);
            ini.GetRGB(section, key, 0x123456);
            StringW wide;
            ini.GetUnicodeString(section, key, wide);
            ini.GetMacroString(section, key, text);
        }
    }
}

void RoundTrips(CIniFile& ini, fuzz::Input& input) {
    std::string text = input.Text(200);
    // Values are one line of the file: what a line cannot hold is not asked back, nor a
    // value in a pair of quotes of either kind, which the reader takes off.
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                        text.back() == text.front();
    bool plain = text.find_first_of("\r\n") == std::string::npos && !text.empty() &&
                 text.front() > ' ' && text.back() > ' ' && !quoted;
    ini.SetString("W", "s", text.c_str());
    CString read;
    if (plain && text.size() <= 255) {
        FUZZ_CHECK(ini.GetString("W", "s", read));
        FUZZ_CHECK(std::string(read) == text);
    }
    int number = static_cast<int>(input.Number());
    ini.SetInteger("W", "i", number);
    FUZZ_CHECK(ini.GetInteger("W", "i", 0) == number);
    DWORD hex = input.Number();
    ini.SetHex("W", "h", hex);
    FUZZ_CHECK(ini.GetHex("W", "h", 0) == hex);
    COLORREF colour = input.Number() & 0xFFFFFF;
    ini.SetRGB("W", "c", colour);
    FUZZ_CHECK(ini.GetRGB("W", "c", 0xFFFFFFFF) == colour);
    BYTE block[32];
    int length = input.Byte() % 32 + 1;
    for (int i = 0; i < length; ++i)
        block[i] = input.Byte();
    ini.SetDataBlock("W", "d", block, length);
    BYTE back[32] = {};
    FUZZ_CHECK(ini.GetDataBlock("W", "d", back, length));
    FUZZ_CHECK(std::memcmp(block, back, static_cast<size_t>(length)) == 0);
    std::u16string wide;
    for (size_t n = input.Byte() % 40; n > 0 && !input.Empty(); --n) {
        char16_t unit = static_cast<char16_t>(input.Byte() | input.Byte() << 8);
        if (unit != 0)
            wide += unit;
    }
    ini.SetUnicodeString("W", "u", reinterpret_cast<const WCHAR*>(wide.c_str()));
    StringW wideBack;
    FUZZ_CHECK(ini.GetUnicodeString("W", "u", wideBack));
    FUZZ_CHECK(std::u16string(static_cast<const WCHAR*>(wideBack),
                              static_cast<size_t>(wideBack.GetLength())) == wide);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The macros read these; a long value and an empty one.
    setenv("RAVLIN_FUZZ_LONG", std::string(3000, 'L').c_str(), 1);
    setenv("RAVLIN_FUZZ_EMPTY", "", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::string path = fuzz::ScratchFile("settings.ini");
    std::string file = input.Text(1 << 16);
    fuzz::WriteFile(path, file.data(), file.size());
    CIniFile ini(path.c_str());
    ReadEverything(ini);
    fuzz::Guarded([&] { RoundTrips(ini, input); });
    return 0;
}
