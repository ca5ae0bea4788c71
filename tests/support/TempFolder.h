/*
 * Makes a uniquely named folder on construction, hands out paths inside it as strings and deletes
 * the tree on destruction; the static and free helpers read and write whole files in binary mode.
 */
#pragma once

// A fresh folder under the system's temporary directory, removed with everything in it
// when the object goes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ravlin-test-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place. Stopping on failure means m_path
        // is never empty when the destructor calls remove_all.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempFolder() {
        // With an error code, remove_all reports a file system failure here instead of throwing
        // out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Path() const { return m_path.string(); }
    std::string operator/(const std::string& name) const { return Path(name); }

    static std::string ReadText(const std::string& path) {
        // A file that cannot be opened reads as empty text, just like an empty file.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

private:
    std::filesystem::path m_path;
};

inline std::vector<unsigned char> ReadAllBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAllBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
