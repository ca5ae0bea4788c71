// Feeds arbitrary bytes to the readers of the font descriptor and its mapping: the stream
// record, the embedding string (as UTF-16, to both parsers), a configuration file of the
// stand-in platform read through the configuration-node form, and a face's "Font
// Mapping" key, whose values are built from the bytes.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrel/Ostrel.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/FontSignature.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"

namespace fs = std::filesystem;

namespace {

fs::path g_base;
std::string g_config;
// Stays false when the platform library cannot be loaded or started; LoadConfigNode then does
// nothing while the other readers still run.
bool g_zel = false;

// Runs as an exit handler, where an exception would terminate the process, so the form of
// remove_all that reports through an error code is used.
void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(g_base, ignored);
}

void ReadRecord(const std::uint8_t* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    CFontDescriptor font;
    try {
        font.ReadStream(stream);
    } catch (CException* e) {
        e->Delete();
    }
    // The descriptor is written even when the read threw, so one that was only partly filled must
    // still be writable.
    CMemoryStream out(64, 64);
    font.WriteStream(out);
}

void ParseEmbedding(const std::uint8_t* data, size_t size) {
    // Five bytes give two units and the odd one is dropped. Copying into a string also gives the
    // parsers aligned text with a terminating zero.
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    CFontDescriptor built(text.c_str());
    CFontDescriptor assigned;
    assigned = text.c_str();
    (void)(built == assigned);
}

void LoadConfigNode(const std::uint8_t* data, size_t size) {
    if (!g_zel)
        return;
    {
        // The inner block closes the file before it is opened again by path; without it the last
        // bytes could still sit in the stream's buffer.
        std::ofstream out(g_config, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IZELConfigNode* root = nullptr;
    if (!zelOpenConfigFileAbsolute(g_config.c_str(), &root))
        return;
    CFontDescriptor font;
    font.Load(root, "font");
    font.Load(root, nullptr);
    root->Release();
}

// Values of the key from the bytes: each record is a name selector, an index and a
// 32-bit value.
void LoadMapping(const std::uint8_t* data, size_t size) {
    static const char* const kNames[] = {
        "Zone %u First",    "Zone %u Last", "Zone %u Offset", "Mapping %u",     "Multimap %u From",
        "Multimap 1 Ch %u", "Zone Count",   "Mapping Count",  "Multimap Count", "Advanced Mapping",
    };
    const char* path = "Software\\Brevant\\Unicode Support\\Font Mapping\\Fuzz";
    // The key is removed first so that values from the preceding input cannot mix with those of
    // this one.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    CRegistryKey key;
    try {
        key.Create(HKEY_LOCAL_MACHINE, path);
        BYTE usb[16] = {};
        key.SetValue("USB Signature", usb, sizeof usb);
        key.SetValue("Custom Signature", size ? static_cast<unsigned>(data[0] & 0x0F) : 0u);
        // A record takes six bytes, starting after the byte used above, and the limit on the
        // offset allows at most 100 of them. A selector of 11 and an index of 9 give 11 % 10 = 1
        // and 9 % 8 = 1, so the name is "Zone 1 Last". The divisor 10 must match the number of
        // names in the table; those without a "%u" ignore the index.
        for (size_t at = 1; at + 6 <= size && at < 600; at += 6) {
            char name[64];
            std::snprintf(name, sizeof name, kNames[data[at] % 10], data[at + 1] % 8u);
            std::uint32_t value;
            std::memcpy(&value, data + at + 2, 4);
            key.SetValue(name, static_cast<unsigned>(value));
        }
    } catch (CException* e) {
        e->Delete();
        return;
    }
    key.Close();
    CFontMapInfo info("Fuzz");
    if (info.LoadFromRegistry("Fuzz")) {
        CFontSignature signature;
        info.GetSignature(signature);
        StringW out;
        for (WCHAR ch : {u'A', u'\xE205', u'\xE282', u'\xE300'})
            signature.MapCharacter(ch, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The pattern has to be a writable array because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/font-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_base = pattern;
    g_config = (g_base / "node.json").string();
    fs::create_directories(g_base / "registry");
    SetRegistryFolder((g_base / "registry").c_str());
    std::atexit(RemoveScratch);
    // The process is initialised only if the library loaded, since the second call is skipped when
    // the first fails.
    g_zel = OstrelLoadLibrary(ZELPLATFORM_PATH) && zelInitProcess("font-fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    ReadRecord(data, size);
    ParseEmbedding(data, size);
    LoadConfigNode(data, size);
    LoadMapping(data, size);
    return 0;
}
