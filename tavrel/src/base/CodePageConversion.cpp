/*
 * Converts text between UTF-16 and byte encodings and looks up display names for code pages.
 * UnicodeToAnsi and AnsiToUnicode pick the route by number: below 0x10000 the platform converts,
 * while the two pseudo code pages use the ISCII table or the UTF-8 routines here. The routes share
 * WriteInto, which sizes the output string, lets a writer fill it and cuts it to the length used.
 * Lengths go through TextLength first, so a negative one means zero-terminated text and null text
 * gives an empty result.
 */
#include "tavrel/CodePageConversion.h"

#include <array>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Exception.h"
#include "TavrelStrings.h"

namespace {

struct PseudoCodePage {
    int number;
    const char* name;
};
// A row's position is the index that cconvGetCodePage and cconvGetCPName take, so reordering the
// rows changes what a given index means.
constexpr PseudoCodePage kPseudoCodePages[] = {
    {CP_PSEUDO_ISCII, "ISCII-89 (Indian Scripts)"},
    {CP_PSEUDO_UTF8, "UTF-8 (UCS Translation Format - 8)"},
};
constexpr int kPseudoCount = static_cast<int>(std::size(kPseudoCodePages));

// ISCII byte -> UTF-16 unit. The lower half and the bytes that Devanagari does not use
// stand for the unit of the same value.
constexpr std::array<WCHAR, 256> MakeIsciiTable() {
    std::array<WCHAR, 256> t{};
    // Must run first: the rows below overwrite parts of this identity mapping, and the gaps
    // between them, such as 0x89, 0xA9 and 0xF0, keep it.
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<WCHAR>(b);
    // Assigns listed units to consecutive bytes, for stretches where ISCII and Unicode order
    // differ. The table is evaluated at compile time, so a list running past 0xFF fails the build.
    const auto put = [&t](int first, std::initializer_list<WCHAR> units) {
        for (WCHAR u : units)
            t[first++] = u;
    };
    // Both ends are inclusive, and byte and unit rise together.
    const auto run = [&t](int first, int last, WCHAR unit) {
        for (int b = first; b <= last; ++b)
            t[b] = unit++;
    };
    put(0x80, {0x0901, 0x0902, 0x0903, 0x0905, 0x0906, 0x0907, 0x0908, 0x0909, 0x090A});
    put(0x8A, {0x090E, 0x090F, 0x0910, 0x090D, 0x0912, 0x0913, 0x0914, 0x0911});
    // 23 bytes take 0x0915 to 0x092B, so 0xA8 stands for 0x092B.
    run(0x92, 0xA8, 0x0915);
    // 0x092C breaks the sequence: it is the seventh unit here and so belongs to byte 0xB0.
    put(0xAA, {0x092D, 0x092E, 0x092F, 0x095F, 0x0930, 0x0931, 0x092C});
    run(0xE1, 0xE8, 0x0932);
    put(0xEA, {0x093E, 0x093F, 0x0940, 0x0941, 0x0942, 0x090B});
    put(0xF1,
        {0x0946, 0x0947, 0x0948, 0x0945, 0x094A, 0x094B, 0x094C, 0x0949, 0x094D, 0x093C, 0x0964});
    return t;
}
constexpr std::array<WCHAR, 256> kIsciiToUnicode = MakeIsciiTable();

// The reverse: a unit that is some byte's image becomes that byte, anything else "?".
// Images are either the byte's own value or a unit of the Devanagari block.
char UnicodeToIscii(WCHAR unit) {
    // Built once, on the first call, and indexed by the unit's offset in the block: 0x0915 is byte
    // 0x92, so entry 0x15 holds 0x92. No unit of the block occurs twice in the forward table; if
    // one did, the higher byte would win.
    static const std::array<char, 128> devanagari = [] {
        std::array<char, 128> bytes{};
        bytes.fill('?');
        for (int b = 0x80; b < 256; ++b)
            if (kIsciiToUnicode[b] >= 0x0900 && kIsciiToUnicode[b] < 0x0980)
                bytes[kIsciiToUnicode[b] - 0x0900] = static_cast<char>(b);
        return bytes;
    }();
    // A small unit survives only if its byte still stands for itself. 0x41 passes, but byte 0x92
    // now means 0x0915, so the unit 0x92 becomes "?".
    if (unit < 0x100)
        return kIsciiToUnicode[unit] == unit ? static_cast<char>(unit) : '?';
    if (unit >= 0x0900 && unit < 0x0980)
        return devanagari[unit - 0x0900];
    return '?';
}

struct CodePageName {
    UINT codePage;
    UINT stringId;
};
constexpr CodePageName kCodePageNames[] = {
    {37, IDS_CODEPAGE_37},       {437, IDS_CODEPAGE_437},     {500, IDS_CODEPAGE_500},
    {708, IDS_CODEPAGE_708},     {709, IDS_CODEPAGE_709},     {710, IDS_CODEPAGE_710},
    {711, IDS_CODEPAGE_711},     {720, IDS_CODEPAGE_720},     {737, IDS_CODEPAGE_737},
    {775, IDS_CODEPAGE_775},     {819, IDS_CODEPAGE_819},     {850, IDS_CODEPAGE_850},
    {852, IDS_CODEPAGE_852},     {855, IDS_CODEPAGE_855},     {857, IDS_CODEPAGE_857},
    {860, IDS_CODEPAGE_860},     {861, IDS_CODEPAGE_861},     {862, IDS_CODEPAGE_862},
    {863, IDS_CODEPAGE_863},     {864, IDS_CODEPAGE_864},     {865, IDS_CODEPAGE_865},
    {866, IDS_CODEPAGE_866},     {869, IDS_CODEPAGE_869},     {870, IDS_CODEPAGE_870},
    {874, IDS_CODEPAGE_874},     {875, IDS_CODEPAGE_875},     {932, IDS_CODEPAGE_932},
    {936, IDS_CODEPAGE_936},     {949, IDS_CODEPAGE_949},     {950, IDS_CODEPAGE_950},
    {1026, IDS_CODEPAGE_1026},   {1200, IDS_CODEPAGE_1200},   {1250, IDS_CODEPAGE_1250},
    {1251, IDS_CODEPAGE_1251},   {1252, IDS_CODEPAGE_1252},   {1253, IDS_CODEPAGE_1253},
    {1254, IDS_CODEPAGE_1254},   {1255, IDS_CODEPAGE_1255},   {1256, IDS_CODEPAGE_1256},
    {1257, IDS_CODEPAGE_1257},   {1258, IDS_CODEPAGE_1258},   {1361, IDS_CODEPAGE_1361},
    {10000, IDS_CODEPAGE_10000}, {10001, IDS_CODEPAGE_10001}, {10002, IDS_CODEPAGE_10002},
    {10003, IDS_CODEPAGE_10003}, {10004, IDS_CODEPAGE_10004}, {10005, IDS_CODEPAGE_10005},
    {10006, IDS_CODEPAGE_10006}, {10007, IDS_CODEPAGE_10007}, {10008, IDS_CODEPAGE_10008},
    {10010, IDS_CODEPAGE_10010}, {10017, IDS_CODEPAGE_10017}, {10029, IDS_CODEPAGE_10029},
    {10079, IDS_CODEPAGE_10079}, {10081, IDS_CODEPAGE_10081}, {10082, IDS_CODEPAGE_10082},
    {20105, IDS_CODEPAGE_20105}, {20261, IDS_CODEPAGE_20261}, {20269, IDS_CODEPAGE_20269},
    {20273, IDS_CODEPAGE_20273}, {20277, IDS_CODEPAGE_20277}, {20278, IDS_CODEPAGE_20278},
    {20280, IDS_CODEPAGE_20280}, {20284, IDS_CODEPAGE_20284}, {20285, IDS_CODEPAGE_20285},
    {20290, IDS_CODEPAGE_20290}, {20297, IDS_CODEPAGE_20297}, {20420, IDS_CODEPAGE_20420},
    {20423, IDS_CODEPAGE_20423}, {20833, IDS_CODEPAGE_20833}, {20838, IDS_CODEPAGE_20838},
    {20866, IDS_CODEPAGE_20866}, {20871, IDS_CODEPAGE_20871}, {20880, IDS_CODEPAGE_20880},
    {20905, IDS_CODEPAGE_20905}, {21025, IDS_CODEPAGE_21025}, {21027, IDS_CODEPAGE_21027},
    {28592, IDS_CODEPAGE_28592}, {28593, IDS_CODEPAGE_28593}, {28594, IDS_CODEPAGE_28594},
    {28595, IDS_CODEPAGE_28595}, {28596, IDS_CODEPAGE_28596}, {28597, IDS_CODEPAGE_28597},
    {28598, IDS_CODEPAGE_28598}, {28599, IDS_CODEPAGE_28599},
};
// Adding or removing a row breaks the build until this count is changed to match.
static_assert(std::size(kCodePageNames) == 86);

// Gives the length the converters work with: 0 for null text whatever length was passed, a count
// up to the terminator for a negative length, and otherwise the length as given. The terminator is
// not counted, so it is not converted either.
int TextLength(const WCHAR* text, int length) {
    if (!text)
        return 0;
    return length < 0 ? static_cast<int>(wcslen(text)) : length;
}

int TextLength(const char* text, int length) {
    if (!text)
        return 0;
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

// Fills output from a writer that gets a buffer of capacity units and returns how many
// it used.
template <typename String, typename Writer>
void WriteInto(String& output, int capacity, Writer write) {
    // The writer is not called here, so writers can rely on a buffer of at least one unit.
    if (capacity <= 0) {
        output.Empty();
        return;
    }
    auto* buffer = output.GetBuffer(capacity);
    const int used = write(buffer);
    // A negative count must not get through: ReleaseBuffer takes -1 as a request to look for a
    // terminator, which the writers do not add.
    output.ReleaseBuffer(used > 0 ? used : 0);
}

void PlatformToAnsi(UINT codePage, StringA& output, const WCHAR* text, int length) {
    if (length <= 0) {
        output.Empty();
        return;
    }
    // Four bytes per unit holds any code page's longest form; a text too long for that
    // asks the platform for the size instead.
    int capacity = length <= INT_MAX / 4 ? length * 4
                                         : WideCharToMultiByte(codePage, 0, text, length, nullptr,
                                                               0, nullptr, nullptr);
    // The platform call returns 0 when it fails, and WriteInto then leaves the string empty; no
    // exception is raised.
    WriteInto(output, capacity, [&](char* buffer) {
        return WideCharToMultiByte(codePage, 0, text, length, buffer, capacity, nullptr, nullptr);
    });
}

void PlatformToUnicode(UINT codePage, StringW& output, const char* text, int length) {
    if (length <= 0) {
        output.Empty();
        return;
    }
    WriteInto(output, length, [&](WCHAR* buffer) {
        return MultiByteToWideChar(codePage, 0, text, length, buffer, length);
    });
}

} // namespace

int cconvGetCPCount() {
    return kPseudoCount;
}

int cconvGetCodePage(int index) {
    // An index outside the table gives 0 here and an empty string in cconvGetCPName, so a caller
    // can loop from 0 to cconvGetCPCount() - 1.
    return index >= 0 && index < kPseudoCount ? kPseudoCodePages[index].number : 0;
}

CString cconvGetCPName(int index) {
    return index >= 0 && index < kPseudoCount ? CString(kPseudoCodePages[index].name) : CString();
}

void UnicodeToAnsi(int codePage, StringA& output, const WCHAR* text, int length) {
    length = TextLength(text, length);
    // Platform numbers are tested first, so a pseudo code page is reached only if its number is
    // 0x10000 or more.
    if (codePage < 0x10000) {
        PlatformToAnsi(static_cast<UINT>(codePage), output, text, length);
    } else if (codePage == CP_PSEUDO_ISCII) {
        WriteInto(output, length, [&](char* buffer) {
            for (int i = 0; i < length; ++i)
                buffer[i] = UnicodeToIscii(text[i]);
            return length;
        });
    } else if (codePage == CP_PSEUDO_UTF8) {
        UnicodeToUTF8(text, length, output);
    } else {
        // An unknown number throws even for empty text, and the output string is left as it was.
        AfxThrowNotSupportedException();
    }
}

void AnsiToUnicode(int codePage, StringW& output, const char* text, int length) {
    length = TextLength(text, length);
    if (codePage < 0x10000) {
        PlatformToUnicode(static_cast<UINT>(codePage), output, text, length);
    } else if (codePage == CP_PSEUDO_ISCII) {
        // The cast to unsigned char matters: where char is signed, bytes from 0x80 up would
        // otherwise give a negative index.
        WriteInto(output, length, [&](WCHAR* buffer) {
            for (int i = 0; i < length; ++i)
                buffer[i] = kIsciiToUnicode[static_cast<unsigned char>(text[i])];
            return length;
        });
    } else if (codePage == CP_PSEUDO_UTF8) {
        // The result is not passed on, so after malformed bytes the caller simply finds the text
        // that came before them.
        UTF8toUnicode(text, length, output);
    } else {
        AfxThrowNotSupportedException();
    }
}

void UnicodeToUTF8(const WCHAR* text, int length, StringA& output) {
    length = TextLength(text, length);
    // Three bytes per unit is the worst case, since a surrogate pair takes six bytes for its two
    // units. The check keeps length * 3 within int: the largest length accepted is 715,827,882.
    if (length > INT_MAX / 3)
        AfxThrowMemoryException();
    WriteInto(output, length * 3, [&](char* buffer) {
        unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
        for (int i = 0; i < length; ++i) {
            unsigned u = text[i];
            // A surrogate pair keeps its two three-byte forms, which the reader takes as
            // the pair; a lone surrogate, which the reader refuses, becomes U+FFFD.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                // U+1F600 is D83D DE00 and becomes ED A0 BD ED B8 80, six bytes. The ++i steps
                // onto the low surrogate, and the outer loop's own step then moves past it.
                for (const unsigned unit : {u, static_cast<unsigned>(text[++i])}) {
                    *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
                    *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
                    *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
                }
                continue;
            }
            if (u >= 0xD800 && u <= 0xDFFF)
                u = 0xFFFD;
            // The size of the value picks one, two or three bytes. For example 0x0915 is above
            // 0x7FF and becomes E0 A4 95.
            if (u < 0x80) {
                *out++ = static_cast<unsigned char>(u);
            } else if (u < 0x800) {
                *out++ = static_cast<unsigned char>(0xC0 | (u >> 6));
                *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else {
                *out++ = static_cast<unsigned char>(0xE0 | (u >> 12));
                *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            }
        }
        return static_cast<int>(out - reinterpret_cast<unsigned char*>(buffer));
    });
}

namespace {

// One UTF-8 sequence at in[i]: its code point and length, or 0 for a malformed one.
// Overlong forms and lone encoded surrogates are malformed (they slip past checks made on
// the decoded text); a high surrogate followed by its low surrogate, each in three bytes,
// is the form this library writes for characters past U+FFFF, and is read as that pair.
int DecodeUtf8Sequence(const unsigned char* in, int i, int length, char32_t& cp) {
    // Tests the bound before it reads, so a sequence cut off by the end of the text counts as
    // malformed. The narrower ranges passed in below rule out bad values by the second byte alone.
    const auto trail = [&](int at, unsigned low = 0x80, unsigned high = 0xBF) {
        return at < length && in[at] >= low && in[at] <= high;
    };
    const unsigned lead = in[i];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // Leads C0 and C1 are left out because they could only spell values below 0x80: C1 81 would be
    // a second form of "A".
    if (lead >= 0xC2 && lead <= 0xDF && trail(i + 1)) {
        cp = ((lead & 0x1F) << 6) | (in[i + 1] & 0x3F);
        return 2;
    }
    // After E0 the second byte must be at least A0, as anything lower would give a value under
    // 0x800 that has a shorter form.
    if (lead >= 0xE0 && lead <= 0xEF && trail(i + 1, lead == 0xE0 ? 0xA0 : 0x80) && trail(i + 2)) {
        cp = ((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
        if (cp < 0xD800 || cp > 0xDFFF)
            return 3;
        // A low surrogate coming first, or a high one without ED and a second byte of B0 to BF
        // after it, is refused. cp is already set by then, so callers must look at the returned
        // length before using it.
        if (cp > 0xDBFF || !(i + 3 < length && in[i + 3] == 0xED) || !trail(i + 4, 0xB0, 0xBF) ||
            !trail(i + 5))
            return 0;
        // For ED A0 BD ED B8 80, cp is 0xD83D and low is 0xDE00, which gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        const char32_t low = 0xD000 | ((in[i + 4] & 0x3F) << 6) | (in[i + 5] & 0x3F);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        return 6;
    }
    // F0 needs a second byte of at least 90, so values start at U+10000; F4 allows at most 8F, so
    // they end at U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4 &&
        trail(i + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) && trail(i + 2) &&
        trail(i + 3)) {
        cp = ((lead & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) |
             (in[i + 3] & 0x3F);
        return 4;
    }
    return 0;
}

} // namespace

// Returns 1 when the whole text was read and 0 when a malformed sequence stopped it. Empty or null
// text returns 1, because WriteInto then never calls the reader.
int UTF8toUnicode(const char* text, int length, StringW& output) {
    length = TextLength(text, length);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    int result = 1;
    // Every sequence gives no more units than it has bytes.
    WriteInto(output, length, [&](WCHAR* buffer) {
        int used = 0;
        for (int i = 0; i < length;) {
            char32_t cp = 0;
            const int size = DecodeUtf8Sequence(in, i, length, cp);
            if (size == 0) {
                // Whatever was decoded before the bad sequence stays in the output; nothing after
                // it is read.
                result = 0;
                break;
            }
            if (cp >= 0x10000) {
                // U+1F600 less 0x10000 is 0xF600: the top bits give 0x3D and so D83D, the low ten
                // give 0x200 and so DE00.
                buffer[used++] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
                buffer[used++] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                buffer[used++] = static_cast<WCHAR>(cp);
            }
            i += size;
        }
        return used;
    });
    return result;
}

UINT ConvertCharSetToCodePage(UINT charSet) {
    switch (charSet) {
        case 0: // ANSI
            return 1252;
        case 77: // Macintosh
            return 10000;
        case 128: // Shift-JIS
            return 932;
        case 129: // Hangul
            return 949;
        case 130: // Johab
            return 1361;
        case 134: // GB2312
            return 936;
        case 136: // Big5
            return 950;
        case 161: // Greek
            return 1253;
        case 162: // Turkish
            return 1254;
        case 177: // Hebrew
            return 1255;
        case 178: // Arabic
            return 1256;
        case 186: // Baltic
            return 1257;
        case 204: // Russian
            return 1251;
        case 222: // Thai
            return 874;
        case 238: // Eastern Europe
            return 1250;
        case 255: // OEM
            return 850;
        default:
            // A charset without a case, such as 1, takes the system's current ANSI code page, so
            // the answer can differ between machines.
            return GetACP();
    }
}

CString GetCodePageName(UINT codePage) {
    CString name;
    for (const CodePageName& row : kCodePageNames) {
        if (row.codePage == codePage) {
            name.LoadString(row.stringId);
            return name;
        }
    }
    // Reached when no row matches; the number itself is put into the message, so the name is still
    // useful to a reader.
    name.Format(IDS_CODEPAGE_UNRECOGNISED, codePage);
    return name;
}
