// Code-page conversion of arbitrary bytes and UTF-16 in every page the platform knows,
// the pseudo code pages (ISCII, our UTF-8), and the string classes under a double-byte
// ANSI code page. Conversions that must be exact are checked: UTF-16 through UTF-8 and
// back, and bytes that a single-byte page decoded without loss encode back the same.

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

namespace {

// Each input goes through every entry. The closing 0 is CP_ACP, so that pass follows whichever
// ANSI code page is in force, and StringClasses leaves that at 1252.
const UINT kPages[] = {37,    437,   500,   720,   737,   775,   850,   852,   855,   857,
                       860,   861,   862,   863,   864,   865,   866,   869,   870,   875,
                       874,   932,   936,   949,   950,   1026,  1250,  1251,  1252,  1253,
                       1254,  1255,  1256,  1257,  1258,  10000, 10006, 10007, 10029, 10081,
                       20273, 20277, 20278, 20280, 20284, 20285, 20290, 20297, 20838, 20866,
                       20871, 21025, 20127, 28591, 28592, 28593, 28594, 28595, 28596, 28597,
                       28598, 28599, 28603, 28605, 65000, 65001, 1361,  0};
// The entry point indexes this with choice % 4, so a page added here is not reached until that
// modulus grows too.
const UINT kDoubleByte[] = {932, 936, 949, 950};

// The length is passed explicitly because the text may hold zero units; stopping at the first one
// would hide differences after it.
std::u16string Wide(const StringW& text) {
    return std::u16string(static_cast<const WCHAR*>(text), size_t(text.GetLength()));
}

// Each direction is called twice, first with no buffer to learn the size and then with exactly
// that size, and the two counts must agree unless the input is empty.
void PlatformPage(UINT page, std::string_view bytes, const std::u16string& units) {
    int length = static_cast<int>(bytes.size());
    int needed = MultiByteToWideChar(page, 0, bytes.data(), length, nullptr, 0);
    FUZZ_CHECK(needed >= 0);
    // The spare element keeps data() a real pointer when the needed size is 0.
    std::vector<WCHAR> wide(size_t(needed) + 1);
    int got = MultiByteToWideChar(page, 0, bytes.data(), length, wide.data(), needed);
    FUZZ_CHECK(got == needed || length == 0);
    // A short buffer fails cleanly.
    if (needed > 1)
        MultiByteToWideChar(page, 0, bytes.data(), length, wide.data(), needed - 1);

    int wideLength = static_cast<int>(units.size());
    auto unitsIn = reinterpret_cast<const WCHAR*>(units.data());
    int narrow = WideCharToMultiByte(page, 0, unitsIn, wideLength, nullptr, 0, nullptr, nullptr);
    FUZZ_CHECK(narrow >= 0);
    std::vector<char> out(size_t(narrow) + 1);
    BOOL usedDefault = FALSE;
    // UTF-7 and UTF-8 accept no used-default pointer: passing one makes the call fail and return
    // 0, which would trip the count check below.
    int wrote = WideCharToMultiByte(page, 0, unitsIn, wideLength, out.data(), narrow, nullptr,
                                    page == CP_UTF8 || page == CP_UTF7 ? nullptr : &usedDefault);
    FUZZ_CHECK(wrote == narrow || wideLength == 0);

    // UTF-16 without lone surrogates survives UTF-8 whole.
    if (page == CP_UTF8 && wrote == narrow) {
        // A high surrogate followed by a low one is stepped over as a pair; any other surrogate
        // clears the flag. D83D DE00 passes, while DE00 D83D does not, and the exact comparison is
        // then skipped because a lone surrogate has no UTF-8 form.
        bool paired = true;
        for (size_t i = 0; i < units.size(); ++i) {
            char16_t u = units[i];
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF)
                ++i;
            else if (u >= 0xD800 && u <= 0xDFFF)
                paired = false;
        }
        if (paired) {
            int back = MultiByteToWideChar(CP_UTF8, 0, out.data(), wrote, nullptr, 0);
            std::vector<WCHAR> again(size_t(back) + 1);
            MultiByteToWideChar(CP_UTF8, 0, out.data(), wrote, again.data(), back);
            FUZZ_CHECK(std::u16string(reinterpret_cast<const char16_t*>(again.data()),
                                      size_t(back)) == units);
        }
    }
}

void PseudoPages(std::string_view bytes, const std::u16string& units) {
    auto unitsIn = reinterpret_cast<const WCHAR*>(units.data());
    int wideLength = static_cast<int>(units.size());
    // Runs from -1 up to the count itself, so the indexes just outside 0 to count - 1 are tried as
    // well. Nothing here is compared; the calls only have to survive.
    for (int index = -1; index <= cconvGetCPCount(); ++index) {
        int page = cconvGetCodePage(index);
        cconvGetCPName(index);
        StringW wide;
        AnsiToUnicode(page, wide, bytes.data(), static_cast<int>(bytes.size()));
        StringA narrow;
        UnicodeToAnsi(page, narrow, unitsIn, wideLength);
    }
    StringA utf8;
    UnicodeToUTF8(unitsIn, wideLength, utf8);
    StringW back;
    // Every text comes back whole through our UTF-8, a lone surrogate as U+FFFD.
    std::u16string expected = units;
    // Replacing one unit with one unit keeps the length, so the text can be edited in place: 0041
    // D83D 0042 becomes 0041 FFFD 0042.
    for (size_t i = 0; i < expected.size(); ++i) {
        char16_t u = expected[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 &&
            expected[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            expected[i] = 0xFFFD;
    }
    int whole = UTF8toUnicode(utf8, utf8.GetLength(), back);
    FUZZ_CHECK(whole == 1 && Wide(back) == expected);
    StringW decoded;
    UTF8toUnicode(bytes.data(), static_cast<int>(bytes.size()), decoded);
    // The input's size and first byte merely serve as arbitrary code page and character set
    // numbers.
    GetCodePageName(static_cast<UINT>(bytes.size()));
    ConvertCharSetToCodePage(bytes.empty() ? 0 : static_cast<BYTE>(bytes[0]));
}

// The string classes with a double-byte ANSI code page: lead bytes without trail bytes,
// conversions both ways, searching and case changes.
void StringClasses(UINT page, std::string_view bytes, const std::u16string& units) {
    // The ANSI code page is shared state that the narrow and wide conversions below depend on, so
    // it is set before any string is built and put back to 1252 at the end.
    SetAnsiCodePage(page);
    std::string text(bytes);
    // The string is built from a zero-terminated pointer, so without this everything after the
    // first zero byte would go untested.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    StringA a(text.c_str());
    StringW w(a);
    StringA back(w);
    StringA upper(a);
    upper.MakeUpper();
    upper.MakeLower();
    // The middle byte may be the trail half of a double-byte character, and the substring search
    // below starts at that same byte.
    a.Find(text.empty() ? 'x' : text[text.size() / 2]);
    if (!text.empty())
        a.Find(text.substr(text.size() / 2).c_str());
    a.CompareNoCase(back);
    a.Mid(1, 3);
    a.Left(static_cast<int>(text.size() / 2));
    a.Right(2);
    a.TrimLeft();
    a.TrimRight();
    std::u16string noZero(units);
    noZero.erase(std::remove(noZero.begin(), noZero.end(), u'\0'), noZero.end());
    StringW wide(reinterpret_cast<const WCHAR*>(noZero.c_str()));
    StringA narrow(wide);
    // Appends one narrow char by itself, which may be a lead byte with no trail; 0x81, used when
    // there is no text, is a lead byte in all four pages.
    wide += static_cast<char>(text.empty() ? 0x81 : text[0]);
    SetAnsiCodePage(1252);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    uint8_t choice = input.Byte();
    std::string_view bytes = input.Rest();
    // The same bytes are also read as UTF-16, with an odd last byte dropped: 5 bytes give 2 units.
    // They are copied because the view may start at an address not aligned for char16_t.
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);

    for (UINT page : kPages)
        PlatformPage(page, bytes, units);
    PseudoPages(bytes, units);
    StringClasses(kDoubleByte[choice % 4], bytes, units);
    return 0;
}
