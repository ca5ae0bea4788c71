#pragma once

// What the harnesses share: a scratch folder, a reader of the fuzzer's bytes, checks that
// abort (so a wrong round trip is a finding), and a guard for the exceptions the
// libraries throw on bad input.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace fuzz {

// A folder of this process under the temporary directory, made once, removed at exit.
inline const std::string& Scratch() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/ravlin-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            abort();
        static std::string removal = std::string("rm -rf '") + pattern + "'";
        atexit([] {
            if (std::system(removal.c_str()) != 0) {
            }
        });
        return std::string(pattern);
    }();
    return folder;
}

inline std::string ScratchFile(const char* name) {
    return Scratch() + "/" + name;
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size)
        abort();
    std::fclose(out);
}

// A size (a width, a font size, a count) from 16 bits of input. With the top bit clear it
// is the bits modulo common + 1, the sizes most inputs should try; with it set, any
// magnitude out to both ends of the int range: 9 bits shifted left by 0 to 31, stopped at
// the range's end, negative with the sign bit.
inline int SpreadSize(uint16_t bits, int common) {
    if ((bits & 0x8000) == 0)
        return static_cast<int>(bits % (static_cast<unsigned>(common) + 1));
    const int64_t shifted = int64_t{bits & 0x1FF} << ((bits >> 9) & 0x1F);
    const int64_t magnitude = shifted < INT32_MAX ? shifted : int64_t{INT32_MAX};
    return static_cast<int>((bits & 0x4000) != 0 ? -magnitude - (magnitude == INT32_MAX)
                                                 : magnitude);
}

// Takes the input from the front: small numbers for choices, then pieces of text.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_size == 0; }
    size_t Left() const { return m_size; }
    uint8_t Byte() {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    uint32_t Number() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    // A piece of text up to a zero byte (or the end), at most limit bytes.
    std::string Text(size_t limit = 4096) {
        std::string text;
        while (m_size > 0 && text.size() < limit) {
            char c = static_cast<char>(Byte());
            if (c == 0)
                break;
            text += c;
        }
        return text;
    }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Runs body; a framework exception thrown by the libraries for bad input is expected.
template <class F> void Guarded(F body) {
    try {
        body();
    } catch (CException* e) {
        e->Delete();
    }
}

// A font configuration of a few faces of our own choosing (Latin, Arabic, Devanagari and the
// Noto scripts), not the system's whole one, with its cache in the scratch folder: the path
// of the file written, for SetFontConfigurationFile.
inline std::string FontConfiguration() {
    std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>";
    for (const char* folder :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
          "/usr/share/fonts/truetype/lohit-devanagari", "/usr/share/fonts/truetype/noto"})
        conf += std::string("<dir>") + folder + "</dir>";
    conf += "<cachedir>" + Scratch() + "/cache</cachedir></fontconfig>\n";
    const std::string path = ScratchFile("fonts.conf");
    WriteFile(path, conf.data(), conf.size());
    return path;
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::Fail(#condition);                                                              \
    } while (0)
