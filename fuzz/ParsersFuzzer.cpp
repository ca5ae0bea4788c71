// The text parsers: FormatMessageA and both printf engines with arbitrary templates and
// arguments from a fixed set, timecode text, CommandLineToArgvW and the text-conversion
// parsers. The first byte chooses the parser; where a form round-trips, what comes back
// must equal what went in.

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/FormatMessage.h"
#include "platform/Printf.h"
#include "platform/Process.h"
#include "tavrel/TextConversions.h"
#include "tavrel/Timecode.h"

namespace {

// Every argument points at one of these: zero-padded texts that read as valid 8-bit and
// UTF-16 texts alike, so any conversion of any argument stays inside them.
alignas(16) char g_texts[4][64] = {"text", "", "%1 %s %n", "\xC3\xA9\xE2\x82\xAC"};
constexpr int kArguments = 100;

DWORD_PTR g_array[kArguments];

// Widths and precisions are the caller's to bound: the engines take any up to INT_MAX, as
// the old run-time did, and a template asking for a gigabyte gets one. Templates with a
// width taken from the arguments (pointers here) or written with six digits or more are
// not tried.
template <class Text> bool BoundedWidths(const Text& format) {
    size_t digits = 0;
    for (auto c : format) {
        if (c == '*')
            return false;
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits >= 6)
            return false;
    }
    return true;
}

void Format(const std::string& format) {
    if (!BoundedWidths(format))
        return;
    for (int i = 0; i < kArguments; ++i)
        g_array[i] = reinterpret_cast<DWORD_PTR>(g_texts[i % 4]);
    char buffer[512];
    FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format.c_str(), 0, 0,
                   buffer, sizeof buffer, reinterpret_cast<va_list*>(g_array));
    char* allocated = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                                      FORMAT_MESSAGE_ALLOCATE_BUFFER | (format.size() & 0xFF),
                                  format.c_str(), 0, 0, reinterpret_cast<LPSTR>(&allocated), 0,
                                  reinterpret_cast<va_list*>(g_array));
    if (allocated) {
        // A %c insert may write a zero inside the text; the length counts it.
        FUZZ_CHECK(allocated[length] == '\0' && std::strlen(allocated) <= length);
        LocalFree(allocated);
    }
    FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, format.c_str(), 0, 0,
                   buffer, sizeof buffer, nullptr);
}

// A printf template with at most eight conversions, so twenty-four arguments always
// cover what it takes (a conversion takes at most three: width, precision, value).
void Printf(const std::string& format) {
    size_t percents = 0;
    for (char c : format)
        percents += c == '%';
    if (percents > 8 || !BoundedWidths(format))
        return;
    const char* a = g_texts[0];
    const char* b = g_texts[3];
    char narrow[256];
    int length = _snprintf(narrow, sizeof narrow, format.c_str(), a, b, a, b, a, b, a, b, a, b, a,
                           b, a, b, a, b, a, b, a, b, a, b, a, b);
    (void)length;
    std::u16string wide(format.begin(), format.end());
    for (size_t i = 0; i + 1 < format.size(); i += 2)
        wide[i / 2] = static_cast<char16_t>(static_cast<uint8_t>(format[i]) |
                                            static_cast<uint8_t>(format[i + 1]) << 8);
    if (std::count(wide.begin(), wide.end(), u'%') > 8 || !BoundedWidths(wide))
        return;
    WCHAR wideOut[256];
    _snwprintf(wideOut, 256, reinterpret_cast<const WCHAR*>(wide.c_str()), a, b, a, b, a, b, a, b,
               a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b);
}

void Timecode(const std::string& text) {
    CTimecode timecode;
    if (timecode.SetFromString(text.c_str())) {
        CTimecode again;
        CString made = timecode.MakeString();
        // A valid timecode of two-digit hours written as text reads back as itself.
        if (!timecode.IsInvalid() && (timecode.GetAsDWORD() >> 24) < 100)
            FUZZ_CHECK(again.SetFromString(made) && again == timecode);
    }
    std::u16string wide(text.begin(), text.end());
    timecode.SetFromString(reinterpret_cast<const WCHAR*>(wide.c_str()));
}

void CommandLine(std::string_view bytes) {
    std::u16string line(bytes.size() / 2, u'\0');
    std::memcpy(line.data(), bytes.data(), line.size() * 2);
    line.erase(std::remove(line.begin(), line.end(), u'\0'), line.end());
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(reinterpret_cast<const WCHAR*>(line.c_str()), &count);
    if (argv) {
        FUZZ_CHECK(count >= 0);
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(argv[i] != nullptr);
        LocalFree(argv);
    }
}

CByteArray Bytes(std::string_view bytes) {
    CByteArray array;
    for (char c : bytes)
        array.Add(static_cast<BYTE>(c));
    return array;
}

bool Same(const CByteArray& a, const CByteArray& b) {
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), size_t(a.GetSize())) == 0);
}

void TextConversions(const std::string& text, std::string_view bytes) {
    CStringArray pieces;
    ConvertDelimitedStringToArray(text.c_str(), pieces, text.empty() ? ',' : text[0]);
    CArray<StringA, const char*> narrowPieces;
    ConvertDelimitedStringToArray(text.c_str(), narrowPieces, ';');
    std::u16string wide(text.begin(), text.end());
    CArray<StringW, const WCHAR*> widePieces;
    ConvertDelimitedStringToArray(reinterpret_cast<const WCHAR*>(wide.c_str()), widePieces,
                                  WCHAR(','), WCHAR(';'));
    ConvertDelimitedStringToArray(reinterpret_cast<const WCHAR*>(wide.c_str()), pieces, WCHAR('|'));
    CStringArray lines;
    ConvertBufferIntoLines(text.c_str(), lines, text.size() & 1);

    CByteArray parsed;
    ConvertUserStringToByteArray(text.c_str(), parsed);
    ConvertHexStringToByteArray(text.c_str(), parsed);
    ConvertDecStringToByteArray(text.c_str(), parsed);

    // Bytes written in each form read back as the same bytes.
    CByteArray original = Bytes(bytes);
    CString written;
    ConvertByteArrayToUserString(original, written);
    // '<' is written bare (the stored form), so only bytes without it can come back.
    if (bytes.find('<') == std::string_view::npos)
        FUZZ_CHECK(ConvertUserStringToByteArray(written, parsed) == 0 && Same(parsed, original));
    ConvertByteArrayToHexString(original, written);
    FUZZ_CHECK(ConvertHexStringToByteArray(written, parsed) == 0 && Same(parsed, original));
    CByteArray whole = Bytes(bytes.substr(0, bytes.size() / 4 * 4));
    ConvertByteArrayToDecString(whole, written);
    ConvertDecStringToByteArray(written, parsed);
    FUZZ_CHECK(Same(parsed, whole));

    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    units.erase(std::remove(units.begin(), units.end(), u'\0'), units.end());
    auto unitText = reinterpret_cast<const WCHAR*>(units.c_str());
    StringW expanded = ExpandBackslashSequences(unitText);
    StringW compacted = CompactBackslashSequences(expanded);
    FUZZ_CHECK(std::u16string(static_cast<const WCHAR*>(compacted),
                              size_t(compacted.GetLength())) == units);
    CompactBackslashSequences(unitText);

    CDWordArray values;
    ConvertFromBLOB(original, values);
    CArray<CTimecode> timecodes;
    ConvertFromBLOB(original, timecodes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    uint8_t choice = input.Byte();
    std::string text = input.Text(2048);
    std::string_view rest = input.Rest();
    switch (choice % 5) {
        case 0:
            Format(text);
            break;
        case 1:
            Printf(text);
            break;
        case 2:
            Timecode(text);
            break;
        case 3:
            CommandLine(rest);
            break;
        case 4:
            TextConversions(text, rest);
            break;
    }
    return 0;
}
