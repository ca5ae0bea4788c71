// Feeds arbitrary bytes to CInflator as a zlib stream and to CMiniUnz as a zip archive,
// extracted into memory and onto disk. Extraction works in a scratch folder a few levels
// down; anything that appears beside it means an entry got out, and stops the run.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/HostSettings.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "tavrel/Deflate.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/MiniUnz.h"

namespace fs = std::filesystem;

namespace {

// Small enough that a run stays well inside the harness's memory bounds.
constexpr unsigned long kOutputLimit = 4UL << 20;

fs::path g_base;    // the scratch root: the archive and the nest a/b/work
fs::path g_work;    // the current folder while extracting
std::string g_path; // the archive

void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(g_base, ignored);
}

// Only a/b/work and the archive may exist under the root.
void CheckNothingEscaped() {
    const fs::path expected[] = {g_base / "in.zip", g_base / "a", g_base / "a" / "b"};
    for (const fs::path& parent : {g_base, g_base / "a", g_base / "a" / "b"}) {
        for (const auto& entry : fs::directory_iterator(parent)) {
            const fs::path& p = entry.path();
            bool known = p == g_work;
            for (const fs::path& e : expected)
                known = known || p == e;
            if (!known) {
                std::fprintf(stderr, "extraction wrote outside its folder: %s\n", p.c_str());
                std::abort();
            }
        }
    }
}

void EmptyWork() {
    for (const auto& entry : fs::directory_iterator(g_work)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "ravlin-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_base = pattern;
    g_work = g_base / "a" / "b" / "work";
    g_path = (g_base / "in.zip").string();
    fs::create_directories(g_work);
    fs::current_path(g_work);
    std::atexit(RemoveScratch);
    // Nobody is there to answer: every box gets its default, an overwrite gets yes.
    SetMessageBoxHandler([](const MESSAGEBOX_REQUEST& request) {
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    {
        CMemoryStream in(data, static_cast<int>(size));
        CMemoryStream out(4096, 65536);
        CInflator inflator;
        inflator.SetOutputLimit(kOutputLimit);
        try {
            inflator.Inflate(in, out);
        } catch (CException* e) {
            e->Delete();
        }
    }

    std::ofstream(g_path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CMiniUnz unz;
    unz.SetOutputLimit(kOutputLimit);
    {
        CMemoryStream memory(4096, 65536);
        unz.unzip(true, memory, g_path.c_str(), nullptr, nullptr, 0, 1, nullptr);
    }
    {
        CMemoryStream memory(4096, 65536);
        unz.unzip(false, memory, g_path.c_str(), nullptr, nullptr, 0, 1, nullptr);
    }
    {
        // Locating walks every entry's name, decoded by its flag.
        CMemoryStream memory(4096, 65536);
        unz.unzip(true, memory, g_path.c_str(), "A.TXT", "", 0, 1, nullptr);
    }
    CheckNothingEscaped();
    EmptyWork();
    return 0;
}
