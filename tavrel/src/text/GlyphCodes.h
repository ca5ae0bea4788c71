#pragma once

// Glyph lists of the shapers' tables, written as the display fonts' codes are listed
// ("E04A E0C9", "-" for none) and turned into codes when the library is compiled, and
// the small fixed buffer in which a shaper collects one syllable's glyphs.

#include "platform/Types.h"

// Up to N codes; no code of the tables is 0, so the list is also zero-terminated.
template <int N> struct CodeList {
    WCHAR codes[N + 1] = {};
    int count = 0;
};

// A table's glyphs for one form: up to four codes.
using GlyphList = CodeList<4>;

namespace glyph_codes_detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw "bad hexadecimal digit in a glyph list";
}
} // namespace glyph_codes_detail

// "E04A E0C9" -> {0xE04A, 0xE0C9}; "-" and "" -> none. Only ever evaluated at compile
// time, so a malformed list stops the build.
template <int N> constexpr CodeList<N> ParseCodes(const char* text) {
    CodeList<N> list;
    if (text[0] == '-' && text[1] == 0)
        return list;
    const char* p = text;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned code = 0;
        int digits = 0;
        for (; *p && *p != ' '; ++p, ++digits)
            code = code * 16 + static_cast<unsigned>(glyph_codes_detail::HexDigit(*p));
        if (digits != 4 || code == 0 || list.count == N)
            throw "a code list holds up to N codes of four digits, none of them 0";
        list.codes[list.count++] = static_cast<WCHAR>(code);
    }
    return list;
}

constexpr GlyphList ParseGlyphs(const char* text) {
    return ParseCodes<4>(text);
}

// One call's glyphs before they reach the caller's string. The tables bound a syllable
// to far fewer codes than the room; a code beyond it would be dropped.
class GlyphBuffer {
public:
    static constexpr int kRoom = 32;

    void Add(WCHAR code) {
        if (m_count < kRoom)
            m_codes[m_count++] = code;
    }
    void Add(const GlyphList& list) {
        for (int i = 0; i < list.count; ++i)
            Add(list.codes[i]);
    }
    void Add(const GlyphBuffer& other) {
        for (int i = 0; i < other.m_count; ++i)
            Add(other.m_codes[i]);
    }
    // Puts a code in front of everything collected so far.
    void Prepend(WCHAR code) {
        if (m_count == kRoom)
            return;
        for (int i = m_count; i > 0; --i)
            m_codes[i] = m_codes[i - 1];
        m_codes[0] = code;
        ++m_count;
    }
    int GetCount() const { return m_count; }
    WCHAR operator[](int i) const { return m_codes[i]; }
    // Zero-terminated.
    const WCHAR* Terminated() {
        m_codes[m_count] = 0;
        return m_codes;
    }

private:
    WCHAR m_codes[kRoom + 1];
    int m_count = 0;
};
