#pragma once

// A small tmpfs mounted on a fresh folder, for tests that need a disk that really fills,
// of bytes or, where files is given, of names (the folder itself takes one).
// Mounting needs the right to mount (root in a namespace that allows it); where that is
// missing, IsMounted() is false and the test falls back to the file layer's length limit
// (SetFileLengthLimit) or skips.

#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes, size_t files = 0) {
        std::string options = "size=" + std::to_string(bytes);
        if (files)
            options += ",nr_inodes=" + std::to_string(files);
        m_mounted = ::mount("tmpfs", m_folder.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    std::string operator/(const std::string& name) const { return m_folder / name; }

    // Takes every free byte left with a filler file, so the next allocation fails.
    void Fill() {
        std::FILE* filler = std::fopen((m_folder / "filler").c_str(), "ab");
        if (!filler)
            return;
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        // The last partial page of the disk, a byte at a time.
        while (std::fwrite(block.data(), 1, 1, filler) == 1 && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    // Gives the filler's space back.
    void Empty() { std::remove((m_folder / "filler").c_str()); }

    // The names in a folder, sorted, less a small disk's filler: what a save left there.
    static std::vector<std::string> NamesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "filler")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};
