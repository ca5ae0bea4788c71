#pragma once

// Registry names compare without regard to the case of A-Z only, whatever the process's
// locale: other bytes of the ANSI text compare exactly.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace registry {

inline char FoldChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

// A-Z folding of eight bytes at once: bytes a-z lose their 0x20 bit, all others stay.
inline std::uint64_t FoldWord(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    std::uint64_t low = x & (0x7F * ones);
    std::uint64_t atLeastA = low + (0x80 - 'a') * ones; // no carry crosses a byte
    std::uint64_t aboveZ = low + (0x80 - 'z' - 1) * ones;
    std::uint64_t lower = atLeastA & ~aboveZ & ~x & (0x80 * ones);
    return x ^ (lower >> 2);
}

// Calls f with words that together cover every byte of the text: eight bytes a step, the
// last step overlapping the one before; shorter texts in one word. Two texts of the same
// length give words from the same positions, so comparing the words compares the texts.
template <typename F> inline void ForEachWord(std::string_view text, F f) {
    const char* p = text.data();
    size_t n = text.size();
    auto load = [](const char* at, auto word) {
        std::memcpy(&word, at, sizeof word);
        return static_cast<std::uint64_t>(word);
    };
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 < n; i += 8)
            f(load(p + i, std::uint64_t{}));
        f(load(p + n - 8, std::uint64_t{}));
    } else if (n >= 4) {
        f(load(p, std::uint32_t{}) | (load(p + n - 4, std::uint32_t{}) << 32));
    } else if (n > 0) {
        f(static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
}

inline bool EqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    std::uint64_t wordsA[4], wordsB[4];
    for (size_t offset = 0; offset < a.size(); offset += sizeof wordsA) {
        size_t n = std::min(a.size() - offset, sizeof wordsA);
        size_t count = 0;
        ForEachWord(a.substr(offset, n), [&](std::uint64_t w) { wordsA[count++] = FoldWord(w); });
        count = 0;
        ForEachWord(b.substr(offset, n), [&](std::uint64_t w) { wordsB[count++] = FoldWord(w); });
        for (size_t i = 0; i < count; ++i)
            if (wordsA[i] != wordsB[i])
                return false;
    }
    return true;
}

// Registry reads hash the caller's name on every call, so this takes eight bytes a step.
inline std::uint64_t HashFolded(std::string_view name) {
    std::uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
    ForEachWord(name, [&](std::uint64_t w) { h = (h ^ FoldWord(w)) * 0xBF58476D1CE4E5B9ull; });
    // Slots come from the low bits, which a product takes from its factors' low bits only.
    h ^= h >> 32;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 29);
}

} // namespace registry
