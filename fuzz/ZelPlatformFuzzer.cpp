// The stand-in platform's readers of outside data: configuration files (opened, every
// value type read under names from the input, children followed), string tables, and
// memory data sources read as a sequence of typed values chosen by the input. Values set
// in a new configuration file must read back the same from the file written.

#include <stdlib.h>

#include <string>

#include "FuzzSupport.h"
#include "ostrel/Interfaces.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"

namespace {

// Tries up to six names on this node and recurses into a child found under any of them. The input
// is shared by reference, so names used up inside a child are gone for its parent's later rounds.
// Results are ignored: a missing name or a value of another type is a normal outcome here.
void ReadNode(IZELConfigNode* node, fuzz::Input& input, int depth) {
    for (int i = 0; i < 6 && !input.Empty(); ++i) {
        std::string name = input.Text(32);
        zelString text;
        node->GetString(name.c_str(), &text);
        std::int32_t i32;
        node->GetInt32(name.c_str(), &i32);
        std::uint32_t u32;
        node->GetUInt32(name.c_str(), &u32);
        bool flag;
        node->GetBool(name.c_str(), &flag);
        IZELConfigNode* child = nullptr;
        // The root is at depth 0, so nodes down to depth 8 have their values read, but those at 8
        // open no children. This bounds the recursion however deeply the file nests.
        if (depth < 8 && node->OpenChild(name.c_str(), &child) && child) {
            ReadNode(child, input, depth + 1);
            child->Release();
        }
    }
}

void ConfigFile(fuzz::Input& input) {
    std::string path = fuzz::ScratchFile("config.json");
    // The file's text is taken first; ReadNode draws its names from what is left.
    std::string text = input.Text(1 << 16);
    fuzz::WriteFile(path, text.data(), text.size());
    IZELConfigNode* root = nullptr;
    if (zelOpenConfigFileAbsolute(path.c_str(), &root) && root) {
        ReadNode(root, input, 0);
        root->Release();
    }
}

void RoundTrip(fuzz::Input& input) {
    std::string path = fuzz::ScratchFile("written.json");
    // A file left by an earlier input must not be there when the new one is created.
    std::remove(path.c_str());
    std::string name = input.Text(32);
    std::string value = input.Text(256);
    // Cut to 32 bits because the value is stored with SetInt64 but read back with GetInt32:
    // 0xFFFFFFFF becomes -1, which both can hold.
    std::int64_t number = static_cast<std::int32_t>(input.Number());
    bool flag = input.Byte() & 1;
    IZELConfigNode* root = nullptr;
    FUZZ_CHECK(zelCreateConfigFileAbsolute(path.c_str(), &root) && root);
    IZELConfigNode* child = nullptr;
    // A name or text the platform refuses is no finding; what it took must come back.
    bool taken = root->CreateChild(name.c_str(), &child) && child &&
                 child->SetString("text", value.c_str()) && child->SetInt64("number", number) &&
                 child->SetBool("flag", flag);
    // The child may exist even though a later Set call refused its value, so it is released before
    // the early return.
    if (child)
        child->Release();
    root->Release();
    if (!taken)
        return;

    FUZZ_CHECK(zelOpenConfigFileAbsolute(path.c_str(), &root) && root);
    FUZZ_CHECK(root->OpenChild(name.c_str(), &child) && child);
    zelString text;
    FUZZ_CHECK(child->GetString("text", &text));
    FUZZ_CHECK(value == text.c_str());
    std::int32_t readNumber = 0;
    FUZZ_CHECK(child->GetInt32("number", &readNumber) && readNumber == number);
    // Starts as the opposite of the expected value, so a GetBool that reports success without
    // storing anything fails the check.
    bool readFlag = !flag;
    FUZZ_CHECK(child->GetBool("flag", &readFlag) && readFlag == flag);
    child->Release();
    root->Release();
}

void StringTable(fuzz::Input& input) {
    // Keeps the id within 0 to 63, and is drawn before Rest takes the remainder as the table's
    // text.
    unsigned id = input.Number() % 64;
    std::string text(input.Rest());
    fuzz::WriteFile(fuzz::ScratchFile("strings/table.json"), text.data(), text.size());
    zelString loaded;
    loaded.LoadString("table", id);
    loaded.LoadStringEx("table", id, "en");
}

void DataSource(fuzz::Input& input) {
    // Each byte of the program picks one read; the remaining input is what the source holds.
    std::string program = input.Text(64);
    std::string_view bytes = input.Rest();
    IZELDataSource* source = nullptr;
    zelCreateMemoryDataSource(bytes.data(), static_cast<unsigned>(bytes.size()), true, &source);
    if (!source)
        return;
    for (char step : program) {
        std::uint8_t u8;
        std::uint16_t u16;
        std::int32_t i32;
        std::uint32_t u32;
        std::uint64_t u64;
        // The cast keeps the remainder within 0 to 5 where char is signed: byte 0xFF gives 255 % 6
        // = 3, a ReadUInt32, while -1 % 6 would match no case.
        switch (static_cast<unsigned char>(step) % 6) {
            case 0:
                source->ReadUInt8(&u8);
                break;
            case 1:
                source->ReadUInt16(&u16);
                break;
            case 2:
                source->ReadInt32(&i32);
                break;
            case 3:
                source->ReadUInt32(&u32);
                break;
            case 4:
                source->ReadUInt64(&u64);
                break;
            case 5:
                // The byte that chose this case is also the last argument, so it takes the values
                // 5, 11, 17 and so on up to 251.
                source->ReadTypeTag("tag", 1, static_cast<unsigned char>(step));
                break;
        }
    }
    source->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = fuzz::Scratch();
    // Also creates the strings folder that StringTable writes its table into; the quotes keep a
    // path with spaces whole.
    if (std::system(("mkdir -p '" + folder + "/strings/en'").c_str()) != 0)
        abort();
    // The three folders are set before the library is loaded, so they are in place whenever it
    // looks them up.
    setenv("ZEL_STRING_TABLE_DIR", (folder + "/strings").c_str(), 1);
    setenv("ZEL_SYSTEM_CONFIG_DIR", (folder + "/system").c_str(), 1);
    setenv("ZEL_USER_CONFIG_DIR", (folder + "/user").c_str(), 1);
    // Reports of the platform's own checks are expected on bad input; keep them quiet.
    OstrelSetReportHandler([](const char*) {});
    if (!OstrelLoadLibrary(ZEL_PLATFORM_LIBRARY))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    // The first byte picks the reader: 6 % 4 = 2 runs StringTable. Changing the divisor sends
    // existing corpus files to other readers.
    switch (input.Byte() % 4) {
        case 0:
            ConfigFile(input);
            break;
        case 1:
            RoundTrip(input);
            break;
        case 2:
            StringTable(input);
            break;
        case 3:
            DataSource(input);
            break;
    }
    return 0;
}
