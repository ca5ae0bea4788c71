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

int TextLength(const char* text, int length) {
    if (length >= 0)
        return length;
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

} // namespace

zelString::zelString() : m_data{g_emptyText, 0, 0} {
    Forward<void>(38, this, 0);
}

zelString::zelString(const zelString& other) : m_data{g_emptyText, 0, 0} {
    Forward<void>(38, this, other.m_data.length);
    Forward<void>(41, this, static_cast<const char*>(other.m_data.psz), other.m_data.length);
}

zelString::zelString(const char* text, int length) : m_data{g_emptyText, 0, 0} {
    length = TextLength(text, length);
    Forward<void>(38, this, length);
    Forward<void>(41, this, text, length);
}

zelString::~zelString() {
    Forward<void>(39, this);
}

zelString& zelString::operator=(const zelString& other) {
    Forward<void>(41, this, static_cast<const char*>(other.m_data.psz), other.m_data.length);
    return *this;
}

char zelString::operator[](int index) const {
    if (!OSTREL_CHECK(index >= 0, "index >= 0", ostrel::kHeaderString) ||
        !OSTREL_CHECK(index < (int32_t)m_data.length, "index < (int32)m_data.length",
                      ostrel::kHeaderString))
        return 0;
    return m_data.psz[index];
}

void zelString::Empty() {
    Forward<void>(40, this, 0);
}
void zelString::Set(const char* text, int length) {
    Forward<void>(41, this, text, length);
}
void zelString::AppendString(const zelString& text) {
    Forward<void>(42, this, static_cast<const char*>(text.m_data.psz), text.m_data.length);
}
void zelString::AppendString(const char* text, int length) {
    Forward<void>(42, this, text, length);
}
void zelString::AppendChar(unsigned code, int repeat) {
    Forward<void>(43, this, code, repeat);
}
void zelString::InsertChar(int index, unsigned code, int repeat) {
    Forward<void>(44, this, index, code, repeat);
}
void zelString::InsertString(int index, const zelString& text) {
    Forward<void>(45, this, index, static_cast<const char*>(text.m_data.psz), text.m_data.length);
}
void zelString::InsertString(int index, const char* text, int length) {
    Forward<void>(45, this, index, text, length);
}

void zelString::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
}

void zelString::PrintV(const char* format, va_list args) {
    Forward<void>(46, this, format, args);
}

void zelString::SetUCS2(const unsigned short* units, int length) {
    Forward<void>(47, this, units, length);
}
void zelString::SetUCS4(const unsigned int* codes, int length) {
    Forward<void>(48, this, codes, length);
}
void zelString::GetAsUCS2(uint16_Array& out) const {
    Forward<void>(49, this, &out);
}
void zelString::GetAsUCS4(uint32_Array& out) const {
    Forward<void>(50, this, &out);
}
char* zelString::LockBuffer(unsigned size) {
    return Forward<char*>(51, this, size);
}
void zelString::UnlockBuffer(int length) {
    Forward<void>(52, this, length);
}

void zelString::SetMid(int start, int count) {
    Forward<void>(53, this, start, count);
}
void zelString::SetLeft(int count) {
    Forward<void>(54, this, count);
}
void zelString::SetRight(int count) {
    Forward<void>(55, this, count);
}
void zelString::GetMid(zelString& out, int start, int count) const {
    Forward<void>(56, this, &out, start, count);
}
void zelString::GetLeft(zelString& out, int count) const {
    Forward<void>(57, this, &out, count);
}
void zelString::GetRight(zelString& out, int count) const {
    Forward<void>(58, this, &out, count);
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
    Forward<void>(59, this);
}
void zelString::TrimRight() {
    Forward<void>(60, this);
}
void zelString::TrimBoth() {
    Forward<void>(61, this);
}

int zelString::FindByte(char byte, int start) const {
    return Forward<int>(62, this, byte, start);
}
int zelString::FindChar(unsigned code, int start) const {
    return Forward<int>(63, this, code, start);
}
int zelString::ReverseFindByte(char byte, int start) const {
    return Forward<int>(64, this, byte, start);
}
int zelString::ReverseFindChar(unsigned code, int start) const {
    return Forward<int>(65, this, code, start);
}
int zelString::FindString(const char* text, int start) const {
    return Forward<int>(387, this, text, start);
}
int zelString::ReverseFindString(const char* text, int start) const {
    return Forward<int>(388, this, text, start);
}
bool zelString::Contains(const char* text) const {
    return Forward<bool>(66, this, text);
}

int zelString::PrevCharIndex(int index) const {
    return Forward<int>(67, this, index);
}
int zelString::LastCharIndex() const {
    return Forward<int>(68, this);
}
int zelString::CharSizeAt(int index) const {
    return Forward<int>(69, this, index);
}
unsigned zelString::CharAt(int index) const {
    return Forward<unsigned>(70, this, index);
}
unsigned zelString::CharAtEx(int index, int& size) const {
    return Forward<unsigned>(71, this, index, &size);
}
unsigned zelString::CharAtInc(int& index) const {
    return Forward<unsigned>(72, this, &index);
}

int zelString::GetLengthUCS4() const {
    return Forward<int>(154, static_cast<const char*>(m_data.psz));
}

unsigned zelString::LastChar() const {
    return CharAt(LastCharIndex());
}

void zelString::TrimLastChar() {
    SetLeft(LastCharIndex());
}

bool zelString::SplitAtByte(char byte, zelString& out, bool fromEnd) {
    return Forward<bool>(73, this, byte, &out, fromEnd);
}
void zelString::ReplaceByte(unsigned char from, unsigned char to) {
    Forward<void>(74, this, from, to);
}
void zelString::GetUppercase(zelString& out) const {
    Forward<void>(75, this, &out);
}
void zelString::GetLowercase(zelString& out) const {
    Forward<void>(76, this, &out);
}

void zelString::MakeUppercase() {
    zelString upper;
    GetUppercase(upper);
    *this = upper;
}

void zelString::MakeLowercase() {
    zelString lower;
    GetLowercase(lower);
    *this = lower;
}

int zelString::Compare(const zelString& other) const {
    return Forward<int>(155, static_cast<const char*>(m_data.psz),
                        static_cast<const char*>(other.m_data.psz));
}
int zelString::Compare(const char* other) const {
    return Forward<int>(155, static_cast<const char*>(m_data.psz), other);
}
int zelString::CompareNoCase(const zelString& other) const {
    return Forward<int>(156, static_cast<const char*>(m_data.psz),
                        static_cast<const char*>(other.m_data.psz));
}
int zelString::CompareNoCase(const char* other) const {
    return Forward<int>(156, static_cast<const char*>(m_data.psz), other);
}
int zelString::CompareN(const char* other, unsigned count) const {
    return Forward<int>(157, static_cast<const char*>(m_data.psz), other, count);
}

char* zelString::Duplicate() const {
    OSTREL_CHECK(m_data.psz[m_data.length] == 0, "m_data.psz[m_data.length] == 0",
                 ostrel::kSourceString);
    return __zel__strndup(m_data.psz, static_cast<unsigned>(m_data.length));
}

bool zelString::getenv(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value)
        return false;
    Set(value, -1);
    return true;
}

bool zelString::ExtractFirstToken_WS(zelString& out) {
    return Forward<bool>(79, this, &out);
}
bool zelString::Tokenise_WS(zelStringArray& out) const {
    return Forward<bool>(80, this, &out);
}
void zelString::TokeniseAtByte(char byte, bool skipEmpty, zelStringArray& out) const {
    Forward<void>(81, this, byte, skipEmpty, &out);
}
void zelString::FormatInteger(std::int64_t value) {
    Forward<void>(82, this, value);
}
void zelString::FormatUnsigned(std::uint64_t value) {
    Forward<void>(83, this, value);
}

void zelString::FilePath(zelString& out) const {
    int slash = ReverseFindByte('/', -1);
    if (slash < 0)
        out.Empty();
    else
        GetLeft(out, slash);
}

void zelString::FileName(zelString& out) const {
    int slash = ReverseFindByte('/', -1);
    if (slash < 0)
        out = *this;
    else
        GetMid(out, slash + 1, m_data.length - slash - 1);
}

void zelString::FileExtension(zelString& out) const {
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
    if (newline)
        fixed_fprintf(stream, "%s\n", m_data.psz);
    else
        std::fputs(m_data.psz, stream);
}

bool zelString::GetLine(FILE* stream) {
    Empty();
    char piece[1024];
    while (std::fgets(piece, sizeof piece, stream)) {
        size_t length = std::strlen(piece);
        if (length == 0)
            continue;
        if (piece[length - 1] == '\n') {
            AppendString(piece, static_cast<int>(length - 1));
            return true;
        }
        AppendString(piece, static_cast<int>(length));
    }
    return false;
}

bool zelString::LoadString(const char* key, unsigned id) {
    return Forward<bool>(77, this, key, id);
}

bool zelString::LoadStringEx(const char* key, unsigned id, const char* language) {
    return Forward<bool>(78, this, key, id, language);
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
    for (int i = 0; i < 10 && texts[i]; ++i) {
        if (OSTREL_CHECK(list != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer))
            list->AppendText(texts[i], -1);
    }
    if (!OSTREL_CHECK(list != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer))
        return;
    list->Format(this, format, nullptr);
    list->Release();
}

void fixed_fprintf(FILE* stream, const char* format, ...) {
    zelString text;
    va_list args;
    va_start(args, format);
    text.PrintV(format, args);
    va_end(args);
    std::fputs(text.c_str(), stream);
}
