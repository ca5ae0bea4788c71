// The search by typed letters the lists share.

#include "user/TypeAhead.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include "platform/CodePage.h"
#include "user/WindowModel.h"

namespace {

// The longest character of the code pages the layer knows, in bytes: past that, bytes that
// still make no character never will.
constexpr size_t kLongestCharacter = 4;

// The text's characters with their case folded; false when strict and its bytes do not make
// whole characters.
bool Folded(const std::string& text, bool strict, std::u32string& out) {
    out.clear();
    if (text.empty())
        return true;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    std::vector<WCHAR> units(static_cast<size_t>(n));
    if (MultiByteToWideChar(CP_ACP, flags, text.data(), length, units.data(), n) != n)
        return false;
    for (int i = 0; i < n;) {
        UChar32 c = 0;
        U16_NEXT(units.data(), i, n, c);
        out.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
    }
    return true;
}

} // namespace

namespace user {

int TypeAhead::Type(char byte, int count, int current,
                    const std::function<std::string(int)>& textOf) {
    const auto unit = static_cast<unsigned char>(byte);
    if (unit < 0x20 || unit == 0x7F)
        return -1;
    const DWORD now = Now();
    if (!m_typed.empty() && now - m_last > kPause)
        m_typed.clear();
    m_last = now;
    // A space begins no item's text, but may go on one.
    if (m_typed.empty() && byte == ' ')
        return -1;
    m_typed += byte;
    std::u32string typed;
    if (!Folded(m_typed, true, typed)) {
        // A character of several bytes waits for the rest of them.
        size_t whole = m_typed.size();
        std::u32string ignored;
        while (whole > 0 && !Folded(m_typed.substr(0, whole), true, ignored))
            --whole;
        if (m_typed.size() - whole >= kLongestCharacter)
            m_typed.clear();
        return -1;
    }
    if (count <= 0 || typed.empty())
        return -1;
    // The same letter again and again steps through the items that begin with it; a letter
    // typed alone starts after the current item, more letters at it.
    const bool same =
        std::all_of(typed.begin(), typed.end(), [&](char32_t c) { return c == typed.front(); });
    const std::u32string sought = same ? typed.substr(0, 1) : typed;
    int start = same ? current + 1 : current;
    start = std::max(start, 0) % count;
    std::u32string text;
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        Folded(textOf(i), false, text);
        if (text.size() >= sought.size() && std::equal(sought.begin(), sought.end(), text.begin()))
            return i;
    }
    return -1;
}

} // namespace user
