// zelString slots. Every change builds the new text apart and then assigns it, so a
// text argument may point into the string it changes. Positions and counts are bytes;
// out-of-range positions are clamped, never followed.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// Implements the string operations on a plain struct of pointer, byte length and platform word,
// with the text read as UTF-8 wherever characters matter. Readers go through View; changes compute
// a std::string and hand it to Assign, which decides whether the present buffer is reused or
// replaced. LockBuffer and UnlockBuffer work differently: the caller writes into the buffer
// itself, then the second call sets length and terminator. Strings without a buffer of their own
// share the single zero byte g_empty, so the platform word must be tested before anything is freed
// or written. RegisterStrings finally puts the functions into the table.
char g_empty[1] = {0};

using Data = zelStringData;

// A negative length means the text ends at its first zero byte; a length of zero or more is taken
// as given, so zero bytes inside the text count. Null has length 0 whatever length was passed.
size_t Length(const char* text, int length) {
    if (!text)
        return 0;
    return length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
}

std::string_view Text(const char* text, int length) {
    return {text ? text : "", Length(text, length)};
}

// A fixed list of six ASCII characters instead of std::isspace, which depends on the locale and is
// undefined for negative char values such as the bytes of a multi-byte character.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

size_t Clamp(int position, size_t length) {
    if (position < 0)
        return 0;
    return std::min(static_cast<size_t>(position), length);
}

// Decodes the character at `index`; malformed bytes count as U+FFFD of one byte.
char32_t Decode(std::string_view text, size_t index, int* size) {
    // Goes through unsigned char because plain char may be signed, and then a byte such as 0xE2
    // would compare as negative. The caller must pass an index below text.size().
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(index);
    *size = 1;
    if (lead < 0x80)
        return lead;
    // Number of bytes that must follow the lead. 0xC0 and 0xC1 could only start overlong forms and
    // 0xF5 upwards would pass U+10FFFF, so they get 0, as do continuation bytes standing alone.
    int extra = lead >= 0xF0 && lead <= 0xF4  ? 3
                : lead >= 0xE0 && lead < 0xF0 ? 2
                : lead >= 0xC2 && lead < 0xE0 ? 1
                                              : 0;
    // Also catches a sequence cut off by the end of the text, before the loop below could read
    // past it. Size is still 1 here, so a walk resumes at the very next byte.
    if (extra == 0 || index + static_cast<size_t>(extra) >= text.size())
        return 0xFFFD;
    // Keeps the payload bits of the lead, then each continuation byte adds six. For E2 82 AC: 0x2,
    // then 0x82, then 0x20AC, with a size of 3.
    char32_t code = lead & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(index + k);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (next & 0x3F);
    }
    // Smallest code that needs this many bytes. It rejects overlong forms: E0 80 AF decodes to
    // 0x2F, which is below 0x800, and so counts as malformed.
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    *size = extra + 1;
    return code;
}

std::string Encoded(char32_t code) {
    std::string out;
    AppendUtf8(out, code);
    return out;
}

// Cuts by bytes and returns a copy, so the result stays valid when the source string is changed
// next. A negative count means either the rest or nothing, as the flag says. With "hello", start 1
// and count 3 give "ell"; start 9 is clamped to 5 and gives an empty text.
std::string Substring(std::string_view text, int start, int count, bool negativeMeansRest) {
    size_t from = Clamp(start, text.size());
    size_t available = text.size() - from;
    size_t take = count < 0 ? (negativeMeansRest ? available : 0)
                            : std::min(available, static_cast<size_t>(count));
    return std::string(text.substr(from, take));
}

// --- construction and whole-text changes ---

void Construct(Data* s, int reserve) {
    InitString(s, reserve);
}
void Destroy(Data* s) {
    FreeString(s);
}

// Without freeBuffer an owned buffer is kept at its full size, so later texts that fit need no
// allocation.
void EmptyString(Data* s, int freeBuffer) {
    if (freeBuffer)
        FreeString(s);
    else
        Assign(s, {});
}

void Set(Data* s, const char* text, int length) {
    Assign(s, std::string(Text(text, length)));
}

// The old text is copied first and the buffer is replaced only in Assign, so appending a string to
// itself doubles it correctly.
void Append(Data* s, const char* text, int length) {
    std::string next(View(s));
    next += Text(text, length);
    Assign(s, next);
}

// A repeat of zero or less adds nothing. A code that is no valid character is added as U+FFFD by
// AppendUtf8.
void AppendChar(Data* s, unsigned code, int repeat) {
    std::string next(View(s));
    for (int i = 0; i < repeat; ++i)
        AppendUtf8(next, code);
    Assign(s, next);
}

void InsertChar(Data* s, int index, unsigned code, int repeat) {
    std::string piece;
    for (int i = 0; i < repeat; ++i)
        AppendUtf8(piece, code);
    std::string next(View(s));
    // The index is a byte position, not a character number; an index inside a multi-byte character
    // would split that character. Values past the end append.
    next.insert(Clamp(index, next.size()), piece);
    Assign(s, next);
}

void InsertString(Data* s, int index, const char* text, int length) {
    std::string piece(Text(text, length));
    std::string next(View(s));
    next.insert(Clamp(index, next.size()), piece);
    Assign(s, next);
}

void PrintV(Data* s, const char* format, va_list args) {
    if (!format) {
        Assign(s, {});
        return;
    }
    va_list measure;
    // The first vsnprintf call consumes its argument list, so it measures with a copy and leaves
    // args for the second call.
    va_copy(measure, args);
    int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size < 0) {
        RaiseError(kErrorBadArgument, "invalid format");
        return;
    }
    // vsnprintf reports the size without the terminator but writes one, hence the extra byte here
    // and the resize that drops it. Since the result is built apart, an argument may be the
    // string's own text.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    Assign(s, text);
}

// Null units empty the string. A negative length reads up to a zero unit; otherwise exactly that
// many units are taken, zeros included.
void SetUCS2(Data* s, const unsigned short* units, int length) {
    std::string text;
    if (units) {
        size_t count = 0;
        if (length >= 0)
            count = static_cast<size_t>(length);
        else
            while (units[count] != 0)
                ++count;
        for (size_t i = 0; i < count; ++i) {
            char32_t code = units[i];
            // Joins a high and a low surrogate into one code: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The check on i + 1 keeps the look-ahead within count. A surrogate
            // without its partner falls through and becomes U+FFFD in AppendUtf8.
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            AppendUtf8(text, code);
        }
    }
    Assign(s, text);
}

void SetUCS4(Data* s, const unsigned int* codes, int length) {
    std::string text;
    if (codes) {
        size_t count = 0;
        if (length >= 0)
            count = static_cast<size_t>(length);
        else
            while (codes[count] != 0)
                ++count;
        for (size_t i = 0; i < count; ++i)
            AppendUtf8(text, codes[i]);
    }
    Assign(s, text);
}

// The array's count excludes a terminator; a zero element still follows the last one.
template <class Unit> void FillArray(zelVectorData* array, const std::vector<Unit>& units) {
    if (!array)
        return;
    // Releases the old storage but keeps the element size, which must equal sizeof(Unit): the
    // insertion sizes its room by the array's chunk_size, the copy by Unit. If the insertion is
    // refused, the array stays empty.
    VectorEmpty(array);
    // One element more than the units. VectorInsert zeroes the new elements, so the last one is
    // already the terminator.
    void* place = VectorInsert(array, 0, static_cast<std::uint32_t>(units.size() + 1));
    if (!place)
        return;
    if (!units.empty())
        std::memcpy(place, units.data(), units.size() * sizeof(Unit));
    // Takes the terminator out of the count only; its storage remains allocated behind the last
    // element.
    array->count = static_cast<std::uint32_t>(units.size());
}

std::vector<char32_t> Codes(std::string_view text) {
    std::vector<char32_t> codes;
    // Decode reports a size of at least 1, also for malformed bytes, so the loop always moves on.
    for (size_t i = 0; i < text.size();) {
        int size = 1;
        codes.push_back(Decode(text, i, &size));
        i += static_cast<size_t>(size);
    }
    return codes;
}

void GetAsUCS2(const Data* s, zelVectorData* array) {
    std::vector<std::uint16_t> units;
    for (char32_t code : Codes(View(s))) {
        if (code >= 0x10000) {
            // The reverse of the joining in SetUCS2: 0x1F600 less 0x10000 is 0xF600, whose upper
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code));
        }
    }
    FillArray(array, units);
}

void GetAsUCS4(const Data* s, zelVectorData* array) {
    std::vector<char32_t> codes = Codes(View(s));
    std::vector<std::uint32_t> units(codes.begin(), codes.end());
    FillArray(array, units);
}

// Gives the caller a writable buffer with room for size bytes and a terminator, keeping the
// present text. The length does not follow what the caller writes, so UnlockBuffer has to come
// afterwards. Null means failure, with the string unchanged.
char* LockBuffer(Data* s, unsigned size) {
    if (size >= static_cast<unsigned>(INT_MAX)) {
        RaiseError(kErrorNoMemory, "string too long");
        return nullptr;
    }
    // A platform word of 0 is below any size + 1, so a string without its own buffer gets one
    // here, even for size 0. The shared empty text is thus not handed out for writing.
    if (s->platform < size + 1) {
        char* buffer = static_cast<char*>(std::malloc(size + 1));
        if (!buffer) {
            RaiseError(kErrorNoMemory, "out of memory");
            return nullptr;
        }
        std::string_view text = View(s);
        // Can shorten only a text the string does not own; an owned text that reaches this point
        // has a buffer smaller than the new one.
        size_t keep = std::min<size_t>(text.size(), size);
        if (keep > 0)
            std::memcpy(buffer, text.data(), keep);
        buffer[keep] = 0;
        // Only an owned buffer is freed, and only after its text has been copied.
        if (s->platform != 0)
            std::free(s->psz);
        s->psz = buffer;
        s->length = static_cast<std::int32_t>(keep);
        s->platform = size + 1;
    }
    return s->psz;
}

void UnlockBuffer(Data* s, int length) {
    // No owned buffer, for instance after a failed LockBuffer: there is nothing to finish, and the
    // shared text must not be written.
    if (s->platform == 0)
        return;
    size_t room = s->platform - 1;
    // The last byte of the buffer is reserved for the terminator. A negative length looks for the
    // terminator the caller wrote, but no further than the room; a given length is cut to the
    // room.
    size_t used = length < 0 ? strnlen(s->psz, room) : std::min(static_cast<size_t>(length), room);
    s->length = static_cast<std::int32_t>(used);
    s->psz[used] = 0;
}

// --- parts ---

void SetMid(Data* s, int start, int count) {
    Assign(s, Substring(View(s), start, count, true));
}
void SetLeft(Data* s, int count) {
    Assign(s, Substring(View(s), 0, count, false));
}
// Keeps the last count bytes: for "hello" and 2 the cut starts at 5 - 2 = 3 and leaves "lo". A
// count beyond the length keeps everything, a negative one nothing.
void SetRight(Data* s, int count) {
    std::string_view text = View(s);
    size_t take = count < 0 ? 0 : std::min(text.size(), static_cast<size_t>(count));
    Assign(s, std::string(text.substr(text.size() - take)));
}
// The piece is copied before out is touched, so out may be the same string as s.
void GetMid(const Data* s, Data* out, int start, int count) {
    if (out)
        Assign(out, Substring(View(s), start, count, true));
}
void GetLeft(const Data* s, Data* out, int count) {
    if (out)
        Assign(out, Substring(View(s), 0, count, false));
}
void GetRight(const Data* s, Data* out, int count) {
    if (!out)
        return;
    std::string_view text = View(s);
    size_t take = count < 0 ? 0 : std::min(text.size(), static_cast<size_t>(count));
    Assign(out, std::string(text.substr(text.size() - take)));
}

void TrimLeft(Data* s) {
    std::string_view text = View(s);
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    Assign(s, std::string(text.substr(start)));
}
void TrimRight(Data* s) {
    std::string_view text = View(s);
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    Assign(s, std::string(text.substr(0, end)));
}
void TrimBoth(Data* s) {
    TrimRight(s);
    TrimLeft(s);
}

// --- searching ---

int Found(size_t position) {
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

int FindText(std::string_view text, std::string_view what, int start) {
    // Needed apart from the clamping: a start past the end would otherwise be moved back to the
    // end, where an empty search text matches.
    if (start > static_cast<int>(text.size()))
        return -1;
    return Found(text.find(what, Clamp(start, text.size())));
}

int ReverseFindText(std::string_view text, std::string_view what, int start) {
    // Start is the last position at which a match may begin, not where it ends; negative searches
    // the whole text. In "abcabc", looking for "abc" from 2 finds 0, from 3 finds 3.
    size_t from = start < 0 ? std::string_view::npos : static_cast<size_t>(start);
    return Found(text.rfind(what, from));
}

int FindByte(const Data* s, char byte, int start) {
    return FindText(View(s), {&byte, 1}, start);
}
int FindChar(const Data* s, unsigned code, int start) {
    // The search is for the character's UTF-8 bytes and the result is a byte position. An invalid
    // code is encoded as U+FFFD and so finds that character.
    return FindText(View(s), Encoded(code), start);
}
int ReverseFindByte(const Data* s, char byte, int start) {
    return ReverseFindText(View(s), {&byte, 1}, start);
}
int ReverseFindChar(const Data* s, unsigned code, int start) {
    return ReverseFindText(View(s), Encoded(code), start);
}
int FindString(const Data* s, const char* text, int start) {
    return text ? FindText(View(s), text, start) : -1;
}
int ReverseFindString(const Data* s, const char* text, int start) {
    return text ? ReverseFindText(View(s), text, start) : -1;
}
bool Contains(const Data* s, const char* text) {
    // An empty text is contained in every string; null is contained in none.
    return text && View(s).find(text) != std::string_view::npos;
}

// --- characters ---

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back over continuation bytes to the byte that starts the character before index; -1 means
// there is none. In "a€", which is 1 + 3 bytes, index 4 gives 1, index 1 gives 0 and index 0 gives
// -1.
int PrevCharIndex(const Data* s, int index) {
    std::string_view text = View(s);
    size_t i = Clamp(index, text.size());
    if (i == 0)
        return -1;
    --i;
    while (i > 0 && IsContinuation(text[i]))
        --i;
    return static_cast<int>(i);
}

int LastCharIndex(const Data* s) {
    return PrevCharIndex(s, s->length);
}

// Returns 0 outside the text and 1 for a malformed byte, so a loop that adds the result can use 0
// as its end.
int CharSizeAt(const Data* s, int index) {
    std::string_view text = View(s);
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        return 0;
    int size = 1;
    Decode(text, static_cast<size_t>(index), &size);
    return size;
}

// Outside the text both the code and the size are 0. A zero byte inside the text also has code 0
// but size 1, so only the size tells the two apart.
unsigned CharAtEx(const Data* s, int index, int* size) {
    std::string_view text = View(s);
    int taken = 0;
    char32_t code = 0;
    if (index >= 0 && static_cast<size_t>(index) < text.size())
        code = Decode(text, static_cast<size_t>(index), &taken);
    if (size)
        *size = taken;
    return code;
}

unsigned CharAt(const Data* s, int index) {
    return CharAtEx(s, index, nullptr);
}

// Advances index past the character it returns. Outside the text the size is 0 and index stands
// still, so a loop must test for the end itself.
unsigned CharAtInc(const Data* s, int* index) {
    if (!index)
        return 0;
    int size = 0;
    unsigned code = CharAtEx(s, *index, &size);
    *index += size;
    return code;
}

// Counts characters by counting the bytes that are not continuation bytes: "a€" has 4 bytes and
// gives 2. Nothing is validated, so malformed text can give another count than Codes.
int GetLengthUCS4(const char* text) {
    if (!text)
        return 0;
    int count = 0;
    for (const char* p = text; *p; ++p)
        count += IsContinuation(*p) ? 0 : 1;
    return count;
}

// --- changing bytes and case ---

bool SplitAtByte(Data* s, char byte, Data* out, bool fromEnd) {
    std::string text(View(s));
    size_t at = fromEnd ? text.rfind(byte) : text.find(byte);
    if (at == std::string::npos)
        return false;
    if (out)
        Assign(out, text.substr(0, at));
    Assign(s, text.substr(at + 1));
    return true;
}

// Works on single bytes, so a value of 0x80 or more can hit part of a multi-byte character.
void ReplaceByte(Data* s, unsigned char from, unsigned char to) {
    std::string text(View(s));
    std::replace(text.begin(), text.end(), static_cast<char>(from), static_cast<char>(to));
    Assign(s, text);
}

// Case changes cover the ASCII letters only; other characters stay as they are.
void GetUppercase(const Data* s, Data* out) {
    if (!out)
        return;
    std::string text(View(s));
    // Working byte by byte leaves multi-byte characters intact, because all their bytes are 0x80
    // or above and so outside the tested ranges.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    Assign(out, text);
}

void GetLowercase(const Data* s, Data* out) {
    if (!out)
        return;
    std::string text(View(s));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    Assign(out, text);
}

// The C comparison functions promise only the sign of their result; this reduces it to -1, 0 or 1.
int Sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int Compare(const char* a, const char* b) {
    return Sign(std::strcmp(a ? a : "", b ? b : ""));
}
// strcasecmp follows the current locale, unlike GetUppercase and GetLowercase.
int CompareNoCase(const char* a, const char* b) {
    return Sign(strcasecmp(a ? a : "", b ? b : ""));
}
int CompareN(const char* a, const char* b, unsigned count) {
    return Sign(std::strncmp(a ? a : "", b ? b : "", count));
}

// --- string tables ---

bool IsSafeName(const char* name) {
    if (!name || !*name)
        return false;
    std::string_view text(name);
    return text.find('/') == std::string_view::npos && text != "." && text != "..";
}

// Table <folder>[/<language>]/<key>.json: an object of texts by id in decimal.
bool LoadStringEx(Data* s, const char* key, unsigned id, const char* language) {
    // Null or empty language means the table directly in the folder, so it is let through here and
    // adds no path part below. Key "menu" with language "de" leads to de/menu.json.
    if (!IsSafeName(key) || (language && *language && !IsSafeName(language))) {
        RaiseError(kErrorBadArgument, "invalid string table name");
        return false;
    }
    std::string path = StringTableDir();
    if (language && *language)
        path += std::string("/") + language;
    path += std::string("/") + key + ".json";
    std::ifstream file(path);
    if (!file) {
        RaiseError(kErrorNotFound, "string table not found: " + path);
        return false;
    }
    // The last argument turns exceptions off. A parse error then yields a discarded value, which
    // is not an object, so the next test covers both broken JSON and a wrong top-level type.
    nlohmann::json table = nlohmann::json::parse(file, nullptr, false);
    if (!table.is_object()) {
        RaiseError(kErrorBadData, "string table is not valid: " + path);
        return false;
    }
    // The ids are JSON keys, hence text without leading zeros: id 12 looks up "12".
    auto found = table.find(std::to_string(id));
    if (found == table.end() || !found->is_string()) {
        RaiseError(kErrorNotFound, "string " + std::to_string(id) + " not found in " + path);
        return false;
    }
    return Assign(s, found->get_ref<const std::string&>());
}

bool LoadString(Data* s, const char* key, unsigned id) {
    return LoadStringEx(s, key, id, nullptr);
}

// --- tokens and numbers ---

std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        // White space at the end of the text leads here with start equal to i; no empty token is
        // added for it.
        if (i > start)
            tokens.emplace_back(text.substr(start, i - start));
    }
    return tokens;
}

// Moves the first token to out and leaves the rest without the white space before it: "  ab  cd "
// gives "ab" and leaves "cd ". A text of white space alone returns false and stays as it is.
bool ExtractFirstToken(Data* s, Data* out) {
    std::string text(View(s));
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !IsSpace(text[end]))
        ++end;
    if (end == start)
        return false;
    size_t rest = end;
    while (rest < text.size() && IsSpace(text[rest]))
        ++rest;
    if (out)
        Assign(out, text.substr(start, end - start));
    Assign(s, text.substr(rest));
    return true;
}

bool Tokenise(const Data* s, zelStringArrayData* out) {
    if (!out)
        return false;
    std::vector<std::string> tokens = Tokens(View(s));
    EmptyArray(out);
    for (const auto& token : tokens)
        AppendItem(out, token);
    return !tokens.empty();
}

// Empty pieces count unless skipEmpty is set: "a,,b" gives "a", "" and "b", or just "a" and "b".
// Without skipEmpty an empty text gives one empty piece, and a separator at the end gives an empty
// last piece.
void TokeniseAtByte(const Data* s, char byte, bool skipEmpty, zelStringArrayData* out) {
    if (!out)
        return;
    std::string text(View(s));
    EmptyArray(out);
    size_t start = 0;
    for (;;) {
        size_t at = text.find(byte, start);
        std::string piece =
            text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty() || !skipEmpty)
            AppendItem(out, piece);
        // Tested after the piece is added, so the text behind the last separator is not lost.
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
}

void FormatInteger(Data* s, std::int64_t value) {
    Assign(s, std::to_string(value));
}
void FormatUnsigned(Data* s, std::uint64_t value) {
    Assign(s, std::to_string(value));
}

} // namespace

std::string_view View(const zelStringData* s) {
    // The length decides, not a terminator, so zero bytes inside the text survive. A null pointer
    // or a negative length reads as an empty text. The view is valid only until the string's
    // buffer is changed or freed.
    return {s->psz ? s->psz : "", s->psz ? static_cast<size_t>(std::max(0, s->length)) : 0};
}

// Overwrites the fields without freeing anything, so it is for a struct that holds no buffer yet.
// A reserve of 16 allocates 17 bytes. If that allocation fails, no error is raised and the string
// simply starts empty without a buffer.
void InitString(zelStringData* s, int reserve) {
    s->psz = g_empty;
    s->length = 0;
    s->platform = 0;
    if (reserve > 0 && reserve < INT_MAX) {
        if (char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(reserve) + 1))) {
            buffer[0] = 0;
            s->psz = buffer;
            s->platform = static_cast<std::uint32_t>(reserve) + 1;
        }
    }
}

// Leaves a valid empty string behind, so it may be called again or the string filled anew.
void FreeString(zelStringData* s) {
    if (s->platform != 0)
        std::free(s->psz);
    s->psz = g_empty;
    s->length = 0;
    s->platform = 0;
}

// Copies `text` in; false, with the string unchanged, when there is no memory.
bool Assign(zelStringData* s, std::string_view text) {
    if (text.size() >= static_cast<size_t>(INT_MAX)) {
        RaiseError(kErrorNoMemory, "string too long");
        return false;
    }
    // An empty text needs no buffer; the string goes back to the shared zero byte instead of
    // allocating one.
    if (text.empty() && s->platform == 0) {
        s->psz = g_empty;
        s->length = 0;
        return true;
    }
    // The buffer grows to exactly the text and its terminator, so 5 bytes set the platform word to
    // 6. A buffer that is large enough is kept, also when the text gets shorter.
    if (s->platform < text.size() + 1) {
        char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
        if (!buffer) {
            RaiseError(kErrorNoMemory, "out of memory");
            return false;
        }
        if (!text.empty())
            std::memcpy(buffer, text.data(), text.size());
        // The old buffer is freed only after the copy, because text may point into it. The branch
        // below uses memmove for the same reason.
        if (s->platform != 0)
            std::free(s->psz);
        s->psz = buffer;
        s->platform = static_cast<std::uint32_t>(text.size() + 1);
    } else if (!text.empty()) {
        std::memmove(s->psz, text.data(), text.size());
    }
    s->psz[text.size()] = 0;
    s->length = static_cast<std::int32_t>(text.size());
    return true;
}

// Surrogates and codes above U+10FFFF cannot be written in UTF-8 and are replaced by U+FFFD.
// Beyond ASCII, the lead byte carries the top bits and each further byte six more: U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The slot numbers are fixed by the callers of the table. BuildTable fills in the default entries
// first, so each of these replaces a default.
void RegisterStrings(void** table) {
    Put<38>(table, &Construct);
    Put<39>(table, &Destroy);
    Put<40>(table, &EmptyString);
    Put<41>(table, &Set);
    Put<42>(table, &Append);
    Put<43>(table, &AppendChar);
    Put<44>(table, &InsertChar);
    Put<45>(table, &InsertString);
    Put<46>(table, &PrintV);
    Put<47>(table, &SetUCS2);
    Put<48>(table, &SetUCS4);
    Put<49>(table, &GetAsUCS2);
    Put<50>(table, &GetAsUCS4);
    Put<51>(table, &LockBuffer);
    Put<52>(table, &UnlockBuffer);
    Put<53>(table, &SetMid);
    Put<54>(table, &SetLeft);
    Put<55>(table, &SetRight);
    Put<56>(table, &GetMid);
    Put<57>(table, &GetLeft);
    Put<58>(table, &GetRight);
    Put<59>(table, &TrimLeft);
    Put<60>(table, &TrimRight);
    Put<61>(table, &TrimBoth);
    Put<62>(table, &FindByte);
    Put<63>(table, &FindChar);
    Put<64>(table, &ReverseFindByte);
    Put<65>(table, &ReverseFindChar);
    Put<66>(table, &Contains);
    Put<67>(table, &PrevCharIndex);
    Put<68>(table, &LastCharIndex);
    Put<69>(table, &CharSizeAt);
    Put<70>(table, &CharAt);
    Put<71>(table, &CharAtEx);
    Put<72>(table, &CharAtInc);
    Put<73>(table, &SplitAtByte);
    Put<74>(table, &ReplaceByte);
    Put<75>(table, &GetUppercase);
    Put<76>(table, &GetLowercase);
    Put<77>(table, &LoadString);
    Put<78>(table, &LoadStringEx);
    Put<79>(table, &ExtractFirstToken);
    Put<80>(table, &Tokenise);
    Put<81>(table, &TokeniseAtByte);
    Put<82>(table, &FormatInteger);
    Put<83>(table, &FormatUnsigned);
    Put<154>(table, &GetLengthUCS4);
    Put<155>(table, &Compare);
    Put<156>(table, &CompareNoCase);
    Put<157>(table, &CompareN);
    Put<387>(table, &FindString);
    Put<388>(table, &ReverseFindString);
}

} // namespace zelplatform
