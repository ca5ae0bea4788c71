#pragma once

// Helpers of the shaper tests: code lists written as the tables write them ("E045 E0F2"),
// texts held in heap buffers of their exact size plus the terminating zero (so that the
// address sanitiser sees any read past the zero), and one shaper call.

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "tavrel/StringW.h"

namespace glyph_cases {

// "E045 E0F2" -> those units; "" -> none.
inline std::u16string Codes(const std::string& list) {
    std::u16string codes;
    std::istringstream in(list);
    std::string token;
    while (in >> token)
        codes += static_cast<char16_t>(std::stoul(token, nullptr, 16));
    return codes;
}

// The units as the tables write them, for failure messages.
inline std::string Hex(const std::u16string& units) {
    std::string text;
    char buffer[8];
    for (char16_t unit : units) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", text.empty() ? "" : " ",
                      static_cast<unsigned>(unit));
        text += buffer;
    }
    return text;
}

inline std::u16string ToU16(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

// The text and its zero in a block of exactly that size.
class Text {
public:
    explicit Text(const std::u16string& units)
        : m_units(std::make_unique<WCHAR[]>(units.size() + 1)) {
        units.copy(m_units.get(), units.size());
        m_units[units.size()] = 0;
    }
    const WCHAR* Get() const { return m_units.get(); }

private:
    std::unique_ptr<WCHAR[]> m_units;
};

struct Result {
    std::u16string glyphs;
    int consumed;
};

using Shaper = void (*)(StringW&, const WCHAR*, int&, int);

inline Result ShapeOnce(Shaper shaper, const std::u16string& units, int index = 0, int end = -1) {
    Text text(units);
    StringW out;
    int i = index;
    shaper(out, text.Get(), i, end);
    return {ToU16(out), i - index};
}

// The whole text as glyph conversion takes it: the shaper gets the characters of its
// block [first, last], every other character is kept.
inline std::u16string ShapeAll(Shaper shaper, char16_t first, char16_t last,
                               const std::u16string& units, int end = -1) {
    Text text(units);
    StringW out;
    const int length = end < 0 ? static_cast<int>(units.size()) : end;
    int i = 0;
    while (i < length) {
        if (units[i] >= first && units[i] <= last) {
            StringW part;
            shaper(part, text.Get(), i, end);
            out += part;
        } else {
            out += static_cast<WCHAR>(units[i++]);
        }
    }
    return ToU16(out);
}

} // namespace glyph_cases
