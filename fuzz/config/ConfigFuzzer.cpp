// Writes each input as 16.db into a scratch folder and works a configuration database
// over it: initialisation keeping and discarding damage, listing, reading every object,
// a save that grows, a rename, a clone, a delete, and a second opening.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kolvane/ConfigDatabase.h"
#include "platform/Exception.h"
#include "tavrel/SafeAlloc.h"

namespace {

// Kept for the whole run (never freed), so the removal at exit still has it. In memory
// where the machine has such a folder: every change flushes the file several times,
// which on a disk would take most of each run.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string pattern = "/dev/shm/ravlin-fuzz-config-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            pattern =
                (std::filesystem::temp_directory_path() / "ravlin-fuzz-config-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                std::abort();
        }
        return new std::string(pattern);
    }();
    static const bool removeAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return true;
    }();
    (void)removeAtExit;
    return *folder;
}

void WriteInput(const uint8_t* data, size_t size) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored))
        std::filesystem::remove(entry.path(), ignored);
    FILE* f = std::fopen((Folder() + "/16.db").c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

sConfigObjectHeader Named(const WCHAR* name) {
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, name);
    return header;
}

void Work(CConfigDatabase& db) {
    CArray<sConfigObjectHeader> headers;
    db.GetObjectHeaders(16, headers);
    unsigned long total = 0;
    for (INT_PTR i = 0; i < headers.GetSize(); ++i) {
        unsigned long size = 0;
        unsigned char* data = nullptr;
        sConfigObjectHeader header = headers[i];
        header.name[31] = 0;
        if (db.GetObjectA(16, header.name, size, data).Success())
            total += size;
        safe_free(data);
    }
    int inserted = 0;
    std::string grown(total % 5000 + 1500, 'g');
    try {
        const WCHAR* target = headers.GetSize() > 0 ? headers[0].name : u"Grown";
        sConfigObjectHeader header = Named(target[0] != 0 ? target : u"Grown");
        db.SaveObject(16, header, static_cast<unsigned long>(grown.size()), grown.data(), inserted);
        db.SaveObject(16, Named(u"Extra"), 10, "0123456789", inserted);
        db.RenameObject(16, u"Extra", u"Renamed");
        db.CloneObject(16, u"Renamed", u"Clone");
        if (headers.GetSize() > 1)
            db.DeleteObject(16, headers[1].name);
        db.DeleteObject(16, u"Clone");
    } catch (CException* e) {
        // The file could not grow; the entry closed it.
        e->Delete();
    }
    db.CommitData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int discard = 0; discard <= 1; ++discard) {
        WriteInput(data, size);
        {
            CConfigDatabase db;
            db.SetConfigPath(Folder().c_str());
            db.InitialiseFromFiles(nullptr, discard);
            Work(db);
        }
        CConfigDatabase again;
        again.SetConfigPath(Folder().c_str());
        if (again.InitialiseFromFiles(nullptr, 0).Success()) {
            CArray<sConfigObjectHeader> headers;
            again.GetObjectHeaders(16, headers);
        }
    }
    return 0;
}
