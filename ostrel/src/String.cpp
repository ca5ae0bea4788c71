/*
 * Provides a string class that keeps its text in m_data and leaves most of the work to the
 * platform: a typical method hands the address of m_data and its arguments to one numbered slot.
 * Path splitting, line reading and formatting are built here on top of those methods. The
 * formatting calls load or take a format, collect their texts in an IZELVariantList and let that
 * list write into the string.
 */
#include "ostrel/String.h"

#include <cstdlib>
#include <cstring>

#include "Binding.h"
#include "ostrel/Platform.h"
#include "ostrel/Vector.h"

using ostrel::Forward;

namespace {

// Every string starts out as this empty text, so a string that the platform did not
// fill (none bound) is still a valid empty string. The platform never writes to it.
char g_emptyText[1] = {0};

// A negative length means "measure the text"; any other is used as it stands. ("abc", -1) gives 3,
// ("abc", 2) gives 2 and (nullptr, -1) gives 0.
int TextLength(const char* text, int length) {
    if (length >= 0)
        return length;
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

} // namespace

zelString::zelString() : m_data{g_emptyText, 0, 0} {
    Forward<38>(&m_data, 0);
}

zelString::zelString(const zelString& other) : m_data{g_emptyText, 0, 0} {
    // Both slots get the stored length, so the other text need not be measured again. Slot 38 has
    // to see m_data before slot 41 puts the text in.
    Forward<38>(&m_data, other.m_data.length);
    Forward<41>(&m_data, static_cast<const char*>(other.m_data.psz), other.m_data.length);
}

zelString::zelString(const char* text, int length) : m_data{g_emptyText, 0, 0} {
    // Resolved once for both slots, so that slot 38 gets a real count and not -1.
    length = TextLength(text, length);
    Forward<38>(&m_data, length);
    Forward<41>(&m_data, text, length);
}

zelString::~zelString() {
    Forward<39>(&m_data);
}

zelString& zelString::operator=(const zelString& other) {
    Forward<41>(&m_data, static_cast<const char*>(other.m_data.psz), other.m_data.length);
    return *this;
}

char zelString::operator[](int index) const {
    // Valid indexes run from 0 to length - 1. For "abc", 2 gives 'c', while 3, the place of the
    // terminating zero, is reported and gives 0.
    if (!OSTREL_CHECK(index >= 0, "index >= 0", ostrel::kHeaderString) ||
        !OSTREL_CHECK(index < (int32_t)m_data.length, "index < (int32)m_data.length",
                      ostrel::kHeaderString))
        return 0;
    return m_data.psz[index];
}

void zelString::Empty() {
    Forward<40>(&m_data, 0);
}
void zelString::Set(const char* text, int length) {
    // Unlike the constructor, this passes a length of -1 on as it is; getenv and
    // zelStringArray::GetAt leave the measuring to the slot.
    Forward<41>(&m_data, text, length);
}
void zelString::AppendString(const zelString& text) {
    Forward<42>(&m_data, static_cast<const char*>(text.m_data.psz), text.m_data.length);
}
void zelString::AppendString(const char* text, int length) {
    Forward<42>(&m_data, text, length);
}
void zelString::AppendChar(unsigned code, int repeat) {
    Forward<43>(&m_data, code, repeat);
}
void zelString::InsertChar(int index, unsigned code, int repeat) {
    Forward<44>(&m_data, index, code, repeat);
}
void zelString::InsertString(int index, const zelString& text) {
    Forward<45>(&m_data, index, static_cast<const char*>(text.m_data.psz), text.m_data.length);
}
void zelString::InsertString(int index, const char* text, int length) {
    Forward<45>(&m_data, index, text, length);
}

void zelString::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
}

void zelString::PrintV(const char* format, va_list args) {
    Forward<46>(&m_data, format, args);
}

void zelString::SetUCS2(const unsigned short* units, int length) {
    Forward<47>(&m_data, units, length);
}
void zelString::SetUCS4(const unsigned int* codes, int length) {
    Forward<48>(&m_data, codes, length);
}
void zelString::GetAsUCS2(uint16_Array& out) const {
    Forward<49>(&m_data, ostrel::Words::Of(out));
}
void zelString::GetAsUCS4(uint32_Array& out) const {
    Forward<50>(&m_data, ostrel::Words::Of(out));
}
char* zelString::LockBuffer(unsigned size) {
    return Forward<51>(&m_data, size);
}
void zelString::UnlockBuffer(int length) {
    Forward<52>(&m_data, length);
}

void zelString::SetMid(int start, int count) {
    Forward<53>(&m_data, start, count);
}
void zelString::SetLeft(int count) {
    Forward<54>(&m_data, count);
}
void zelString::SetRight(int count) {
    Forward<55>(&m_data, count);
}
void zelString::GetMid(zelString& out, int start, int count) const {
    Forward<56>(&m_data, ostrel::Words::Of(out), start, count);
}
void zelString::GetLeft(zelString& out, int count) const {
    Forward<57>(&m_data, ostrel::Words::Of(out), count);
}
void zelString::GetRight(zelString& out, int count) const {
    Forward<58>(&m_data, ostrel::Words::Of(out), count);
}

zelString zelString::Mid(int start, int count) const {
    zelString result;
    GetMid(result, start, count);
    return result;
}

zelString zelString::Left(int count) const {
    zelString result;
    GetLeft(result, count);
    return result;
}

void zelString::TrimLeft() {
    Forward<59>(&m_data);
}
void zelString::TrimRight() {
    Forward<60>(&m_data);
}
void zelString::TrimBoth() {
    Forward<61>(&m_data);
}

int zelString::FindByte(char byte, int start) const {
    return Forward<62>(&m_data, byte, start);
}
int zelString::FindChar(unsigned code, int start) const {
    return Forward<63>(&m_data, code, start);
}
int zelString::ReverseFindByte(char byte, int start) const {
    return Forward<64>(&m_data, byte, start);
}
int zelString::ReverseFindChar(unsigned code, int start) const {
    return Forward<65>(&m_data, code, start);
}
int zelString::FindString(const char* text, int start) const {
    return Forward<387>(&m_data, text, start);
}
int zelString::ReverseFindString(const char* text, int start) const {
    return Forward<388>(&m_data, text, start);
}
bool zelString::Contains(const char* text) const {
    return Forward<66>(&m_data, text);
}

int zelString::PrevCharIndex(int index) const {
    return Forward<67>(&m_data, index);
}
int zelString::LastCharIndex() const {
    return Forward<68>(&m_data);
}
int zelString::CharSizeAt(int index) const {
    return Forward<69>(&m_data, index);
}
unsigned zelString::CharAt(int index) const {
    return Forward<70>(&m_data, index);
}
unsigned zelString::CharAtEx(int index, int& size) const {
    return Forward<71>(&m_data, index, &size);
}
unsigned zelString::CharAtInc(int& index) const {
    // The index goes by address, so the slot can move it; CharAt passes only a copy.
    return Forward<72>(&m_data, &index);
}

int zelString::GetLengthUCS4() const {
    // Only the pointer is passed, not m_data.length, so the slot has to find the end by the
    // terminating zero. The same holds for the Compare methods: bytes after an embedded zero take
    // no part.
    return Forward<154>(static_cast<const char*>(m_data.psz));
}

unsigned zelString::LastChar() const {
    return CharAt(LastCharIndex());
}

void zelString::TrimLastChar() {
    // The index of the last character is also the count of what stands before it, which is what
    // SetLeft keeps. For "abc" the index is 2 and "ab" remains.
    SetLeft(LastCharIndex());
}

bool zelString::SplitAtByte(char byte, zelString& out, bool fromEnd) {
    return Forward<73>(&m_data, byte, ostrel::Words::Of(out), fromEnd);
}
void zelString::ReplaceByte(unsigned char from, unsigned char to) {
    Forward<74>(&m_data, from, to);
}
void zelString::GetUppercase(zelString& out) const {
    Forward<75>(&m_data, ostrel::Words::Of(out));
}
void zelString::GetLowercase(zelString& out) const {
    Forward<76>(&m_data, ostrel::Words::Of(out));
}

void zelString::MakeUppercase() {
    zelString upper;
    // The result goes into a separate string, so the slot doesn't write over the text it is
    // reading. MakeLowercase works the same way.
    GetUppercase(upper);
    *this = upper;
}

void zelString::MakeLowercase() {
    zelString lower;
    GetLowercase(lower);
    *this = lower;
}

int zelString::Compare(const zelString& other) const {
    return Forward<155>(static_cast<const char*>(m_data.psz),
                        static_cast<const char*>(other.m_data.psz));
}
int zelString::Compare(const char* other) const {
    return Forward<155>(static_cast<const char*>(m_data.psz), other);
}
int zelString::CompareNoCase(const zelString& other) const {
    return Forward<156>(static_cast<const char*>(m_data.psz),
                        static_cast<const char*>(other.m_data.psz));
}
int zelString::CompareNoCase(const char* other) const {
    return Forward<156>(static_cast<const char*>(m_data.psz), other);
}
int zelString::CompareN(const char* other, unsigned count) const {
    return Forward<157>(static_cast<const char*>(m_data.psz), other, count);
}

char* zelString::Duplicate() const {
    // A missing zero at the stored length is reported, yet the copy is still made. Put and Compare
    // depend on this zero too.
    OSTREL_CHECK(m_data.psz[m_data.length] == 0, "m_data.psz[m_data.length] == 0",
                 ostrel::kSourceString);
    return __zel__strndup(m_data.psz, static_cast<unsigned>(m_data.length));
}

bool zelString::getenv(const char* name) {
    // A null name counts as unset, because std::getenv must not get one. The std:: is needed, as
    // this member hides the global function. An unset variable leaves the string as it was; one
    // set to an empty text gives true.
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value)
        return false;
    Set(value, -1);
    return true;
}

bool zelString::ExtractFirstToken_WS(zelString& out) {
    return Forward<79>(&m_data, ostrel::Words::Of(out));
}
bool zelString::Tokenise_WS(zelStringArray& out) const {
    return Forward<80>(&m_data, ostrel::Words::Of(out));
}
void zelString::TokeniseAtByte(char byte, bool skipEmpty, zelStringArray& out) const {
    Forward<81>(&m_data, byte, skipEmpty, ostrel::Words::Of(out));
}
void zelString::FormatInteger(std::int64_t value) {
    Forward<82>(&m_data, value);
}
void zelString::FormatUnsigned(std::uint64_t value) {
    Forward<83>(&m_data, value);
}

void zelString::FilePath(zelString& out) const {
    // The slash is not part of the path: "a/b/c.txt" has its last one at 3 and gives "a/b". Both
    // "c.txt" and "/c.txt" give an empty path, the second through GetLeft with 0.
    int slash = ReverseFindByte('/', -1);
    if (slash < 0)
        out.Empty();
    else
        GetLeft(out, slash);
}

void zelString::FileName(zelString& out) const {
    // For "a/b.txt" the slash is at 1 and the length is 7, so 5 bytes from index 2 make "b.txt". A
    // text that ends in a slash gives a count of 0.
    int slash = ReverseFindByte('/', -1);
    if (slash < 0)
        out = *this;
    else
        GetMid(out, slash + 1, m_data.length - slash - 1);
}

void zelString::FileExtension(zelString& out) const {
    // The dot must lie in the last part and not open it. "a.b/c" has its dot at 1, before the
    // slash at 3, and "a/.rc" has it right after the slash, so both give an empty extension.
    int dot = ReverseFindByte('.', -1);
    int slash = ReverseFindByte('/', -1);
    // With no folder at all, a leading "." starts an extension here.
    if (dot < 0 || (slash >= 0 && dot <= slash + 1))
        out.Empty();
    else
        GetMid(out, dot + 1, m_data.length - dot - 1);
}

void zelString::FileSplitName(zelString& path, zelString& name) const {
    int slash = ReverseFindByte('/', -1);
    if (slash < 0) {
        path.Empty();
        name = *this;
    } else {
        // The name first: `path` may be this very string.
        GetMid(name, slash + 1, m_data.length - slash - 1);
        GetLeft(path, slash);
    }
}

void zelString::FileSplitName(zelString& path, zelString& base, zelString& ext) const {
    int slash = ReverseFindByte('/', -1);
    int dot = ReverseFindByte('.', -1);
    // Unlike FileExtension, a name that starts with "." has no extension here.
    int nameStart = slash + 1;
    zelString whole(*this);
    // A dot of -1 or one in the folder part fails this test as well, and the whole name goes to
    // base. "a.b/c" has nameStart 4 and dot 1, so base is "c". "a/b.txt" has nameStart 2 and dot
    // 3, so base gets 1 byte and ext gets 7 - 3 - 1 = 3.
    if (dot <= nameStart) {
        whole.GetMid(base, nameStart, m_data.length - nameStart);
        ext.Empty();
    } else {
        whole.GetMid(base, nameStart, dot - nameStart);
        whole.GetMid(ext, dot + 1, m_data.length - dot - 1);
    }
    if (slash < 0)
        path.Empty();
    else
        whole.GetLeft(path, slash);
}

void zelString::FileNameAndExt(zelString& base, zelString& ext) const {
    zelString path;
    FileSplitName(path, base, ext);
}

void zelString::Put(FILE* stream, bool newline) const {
    // The text is never used as the format itself, so a percent sign in it is printed as it
    // stands.
    if (newline)
        fixed_fprintf(stream, "%s\n", m_data.psz);
    else
        std::fputs(m_data.psz, stream);
}

bool zelString::GetLine(FILE* stream) {
    Empty();
    char piece[1024];
    // fgets delivers at most 1023 bytes at a time, so a long line is joined from pieces. A line of
    // 2000 bytes and a newline comes as 1023 and then 978 bytes, and the newline is dropped.
    while (std::fgets(piece, sizeof piece, stream)) {
        size_t length = std::strlen(piece);
        // A piece that starts with a zero byte has length 0; without this skip, piece[length - 1]
        // would lie outside the buffer.
        if (length == 0)
            continue;
        if (piece[length - 1] == '\n') {
            AppendString(piece, static_cast<int>(length - 1));
            return true;
        }
        AppendString(piece, static_cast<int>(length));
    }
    // Input that ends before a newline gives false, but the text read so far stays in the string.
    // A caller that wants an unfinished last line must look there.
    return false;
}

bool zelString::LoadString(const char* key, unsigned id) {
    return Forward<77>(&m_data, key, id);
}

bool zelString::LoadStringEx(const char* key, unsigned id, const char* language) {
    return Forward<78>(&m_data, key, id, language);
}

// Loads into `loaded`; when that fails the string takes what the failed load left.
bool zelString::LoadOrKeep(zelString& loaded, const char* key, unsigned id) {
    if (loaded.LoadString(key, id))
        return true;
    *this = loaded;
    return false;
}

void zelString::Format(const char* key, unsigned id, IZELVariantList* list) {
    zelString loaded;
    // The format is loaded into a separate string because this one is the target of the
    // formatting.
    if (LoadOrKeep(loaded, key, id))
        FormatString(loaded.c_str(), list);
}

void zelString::FormatString(const char* format, IZELVariantList* list) {
    FormatEx(format, nullptr, list);
}

void zelString::FormatEx(const char* format, const char* second, IZELVariantList* list) {
    if (!OSTREL_CHECK(list != NULL, "list != NULL", ostrel::kSourceString))
        return;
    list->Format(this, format, second);
}

void zelString::Format(const char* key, unsigned id, const char* a1, const char* a2, const char* a3,
                       const char* a4, const char* a5, const char* a6, const char* a7,
                       const char* a8, const char* a9, const char* a10) {
    zelString loaded;
    if (!LoadOrKeep(loaded, key, id))
        return;
    // FormatTexts stops at the first null, so a null a2 hides an a3 that is set.
    const char* const texts[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    FormatTexts(loaded.c_str(), texts);
}

void zelString::FormatString(const char* format, const char* a1, const char* a2, const char* a3,
                             const char* a4, const char* a5, const char* a6, const char* a7,
                             const char* a8, const char* a9, const char* a10) {
    const char* const texts[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    FormatTexts(format, texts);
}

// Formats with a list of the texts up to the first null one (at most ten). Without a
// list from the platform each use is reported and the string stays as it was.
void zelString::FormatTexts(const char* format, const char* const* texts) {
    IZELVariantList* list = nullptr;
    create_IZELVariantList(&list);
    // The limit must match the size of the arrays in Format and FormatString, which have no
    // closing null when all ten texts are given.
    for (int i = 0; i < 10 && texts[i]; ++i) {
        if (OSTREL_CHECK(list != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer))
            list->AppendText(texts[i], -1);
    }
    if (!OSTREL_CHECK(list != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer))
        return;
    // Must come before Release, which gives up the reference from create_IZELVariantList.
    list->Format(this, format, nullptr);
    list->Release();
}

void fixed_fprintf(FILE* stream, const char* format, ...) {
    zelString text;
    va_list args;
    va_start(args, format);
    // The text is formatted by the platform's slot 46, so its format rules apply and not those of
    // the C library.
    text.PrintV(format, args);
    va_end(args);
    std::fputs(text.c_str(), stream);
}
