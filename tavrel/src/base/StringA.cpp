/*
 * Keeps 8-bit text behind one pointer, m_chars, with the share count, length and room in a header
 * just before the characters. The methods measure the incoming text, take a null pointer as empty,
 * convert UTF-16 to the ANSI code page, and leave sharing, copying and growing to Core. Copies may
 * share one block, so a method that writes characters in place first makes the block private.
 * Searches and comparisons rest on C routines that stop at the first zero, while copies, joins and
 * substrings go by the stored length.
 */
#include "tavrel/StringA.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "StringCore.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Printf.h"
#include "platform/Resources.h"

namespace {

// Every empty StringA points here. Writable only so that a caller writing a terminator
// through GetBuffer(0) does no harm; nothing of ours ever writes it.
struct EmptyBlockA {
    StringAData header;
    char zero;
};
// The count of -1 makes Share and Assign copy instead of counting a share, and the room of 0 sends
// any non-empty assignment to a new block.
EmptyBlockA g_emptyBlockA = {{-1, 0, 0}, 0};
// Core finds the header by stepping back one header size from the characters, so no padding may
// lie between the two.
static_assert(offsetof(EmptyBlockA, zero) == sizeof(StringAData));

struct TraitsA {
    using Char = char;
    using Data = StringAData;
    // Core recognises the empty block by comparing against this address.
    static char* EmptyChars() { return &g_emptyBlockA.zero; }
};
using Core = CStringCore<TraitsA>;

// A null text pointer stands for the empty text wherever a text is read.
const char* Text(const char* text) {
    return text ? text : "";
}

// Converts UTF-16 text into the string with room for 4 bytes per unit, enough for any
// ANSI code page; the length is that of the converted text.
void AssignWide(char*& chars, const WCHAR* text) {
    size_t units = text ? wcslen(text) : 0;
    if (units == 0) {
        Core::AssignCopy(chars, "", 0);
        return;
    }
    // Checked before multiplying, so that four times the units still fits an int.
    if (units > static_cast<size_t>(Core::kMaxLength / 4))
        AfxThrowMemoryException();
    int room = static_cast<int>(units) * 4;
    // The old text is not kept, and if the allocation fails the string is left empty.
    Core::AllocBeforeWrite(chars, room);
    // The extra unit is the terminator, so the converted text arrives with its own zero.
    int written = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units) + 1, chars, room + 1,
                                      nullptr, nullptr);
    // The result counts the terminator as well, so the length is measured instead: two units that
    // become one byte each give 3 here but a length of 2. A failed conversion gives an empty
    // string.
    int length = written > 0 ? static_cast<int>(strnlen(chars, static_cast<size_t>(room))) : 0;
    // Only the length shrinks; the room stays as allocated until FreeExtra or a private copy trims
    // it.
    Core::SetLength(chars, length);
}

// Callers pass the start of the string, not of the search, so the index counts from the first
// character.
int Index(const char* found, const char* start) {
    return found ? static_cast<int>(found - start) : -1;
}

} // namespace

// Construction and assignment.

StringA::StringA() {
    Init();
}

StringA::StringA(const StringA& source) : m_chars(Core::Share(source.m_chars)) {}

StringA::StringA(const char* text) {
    // AssignCopy reads the header behind m_chars, so the pointer must be valid before the call.
    Init();
    Core::AssignCopy(m_chars, text, SafeStrlen(text));
}

StringA::StringA(const unsigned char* text) : StringA(reinterpret_cast<const char*>(text)) {}

StringA::StringA(const WCHAR* text) {
    Init();
    AssignWide(m_chars, text);
}

StringA::StringA(char c, int count) {
    Init();
    if (count < 1)
        return;
    m_chars = Core::Allocate(count);
    // Allocate has already set the length and the terminator; only the characters are left to
    // fill.
    std::memset(m_chars, c, static_cast<size_t>(count));
}

StringA::StringA(const char* text, int count) {
    Init();
    // The count is taken as given, with no search for a terminator: the text must have that many
    // readable characters, and zeros among them are kept.
    if (text && count > 0)
        m_chars = Core::NewCopy(text, count);
}

StringA::~StringA() {
    Core::Release(m_chars);
}

StringA& StringA::operator=(const StringA& source) {
    Core::Assign(m_chars, source.m_chars);
    return *this;
}

StringA& StringA::operator=(const char* text) {
    // The text may point into this string's own buffer, as in assigning its tail to itself;
    // AssignCopy copies before it releases.
    Core::AssignCopy(m_chars, text, SafeStrlen(text));
    return *this;
}

StringA& StringA::operator=(const unsigned char* text) {
    return *this = reinterpret_cast<const char*>(text);
}

StringA& StringA::operator=(const WCHAR* text) {
    AssignWide(m_chars, text);
    return *this;
}

StringA& StringA::operator=(char c) {
    Core::AssignCopy(m_chars, &c, 1);
    return *this;
}

// Drops the old pointer without releasing it, so it suits only a string under construction.
void StringA::Init() {
    m_chars = Core::Empty();
}

int StringA::SafeStrlen(const char* text) {
    return Core::CheckedLength(text ? std::strlen(text) : 0);
}

const StringA& AfxGetEmptyStringA() {
    static const StringA empty;
    return empty;
}

// Access.

void StringA::SetAt(int index, char c) {
    // The position of the terminator is refused too, so the text cannot lose its end.
    if (index < 0 || index >= GetLength())
        return;
    Core::CopyBeforeWrite(m_chars);
    m_chars[index] = c;
}

void StringA::Empty() {
    Core::MakeEmpty(m_chars);
}

// Concatenation.

StringA& StringA::operator+=(const StringA& s) {
    // Appending a string to itself works: the length is read first, and Core does not resize a
    // block that holds the source text.
    Core::ConcatInPlace(m_chars, s.m_chars, s.GetLength());
    return *this;
}

StringA& StringA::operator+=(const char* text) {
    Core::ConcatInPlace(m_chars, text, Core::CheckedLength(text ? std::strlen(text) : 0));
    return *this;
}

StringA& StringA::operator+=(char c) {
    Core::ConcatInPlace(m_chars, &c, 1);
    return *this;
}

StringA& StringA::operator+=(WCHAR c) {
    // The conversion measures up to a zero unit, hence the pair. One unit may become several
    // bytes, and a zero unit appends nothing.
    const WCHAR unit[2] = {c, 0};
    StringA converted(unit);
    return *this += converted;
}

StringA operator+(const StringA& a, const StringA& b) {
    StringA result;
    // The fresh result points at the static empty block, which needs no release, so its pointer
    // can simply be overwritten.
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), b.m_chars, b.GetLength());
    return result;
}

StringA operator+(const StringA& a, const char* b) {
    StringA result;
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), b, StringA::SafeStrlen(b));
    return result;
}

StringA operator+(const char* a, const StringA& b) {
    StringA result;
    result.m_chars = Core::NewConcat(a, StringA::SafeStrlen(a), b.m_chars, b.GetLength());
    return result;
}

StringA operator+(const StringA& a, char b) {
    StringA result;
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), &b, 1);
    return result;
}

StringA operator+(char a, const StringA& b) {
    StringA result;
    result.m_chars = Core::NewConcat(&a, 1, b.m_chars, b.GetLength());
    return result;
}

StringA operator+(const StringA& a, WCHAR b) {
    const WCHAR unit[2] = {b, 0};
    return a + StringA(unit);
}

StringA operator+(WCHAR a, const StringA& b) {
    const WCHAR unit[2] = {a, 0};
    return StringA(unit) + b;
}

// Substrings.

StringA StringA::Mid(int first) const {
    // Out-of-range starts are left to the clamping in Core: with length 5, a start of -2 asks for
    // 7 characters and gets all 5, and a start of 8 asks for -3 and gets none.
    return Mid(first, GetLength() - first);
}

StringA StringA::Mid(int first, int count) const {
    StringA result;
    result.m_chars = Core::Mid(m_chars, first, count);
    return result;
}

StringA StringA::Left(int count) const {
    StringA result;
    result.m_chars = Core::Left(m_chars, count);
    return result;
}

StringA StringA::Right(int count) const {
    StringA result;
    result.m_chars = Core::Right(m_chars, count);
    return result;
}

StringA StringA::SpanIncluding(const char* set) const {
    // With digits as the set, "123abc" spans 3 characters and gives "123"; a null set gives an
    // empty string.
    return Left(static_cast<int>(std::strspn(m_chars, Text(set))));
}

StringA StringA::SpanExcluding(const char* set) const {
    return Left(static_cast<int>(std::strcspn(m_chars, Text(set))));
}

// Search.

int StringA::Find(char c) const {
    return Find(c, 0);
}

int StringA::Find(char c, int start) const {
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed and looks at the terminator alone, which a search for
    // the zero character finds.
    if (start > GetLength())
        return -1;
    return Index(std::strchr(m_chars + start, c), m_chars);
}

int StringA::Find(const char* text) const {
    return Find(text, 0);
}

int StringA::Find(const char* text, int start) const {
    if (start < 0)
        start = 0;
    if (start > GetLength())
        return -1;
    // An empty or null text matches at once, so the result is then the start itself.
    return Index(std::strstr(m_chars + start, Text(text)), m_chars);
}

int StringA::ReverseFind(char c) const {
    return Index(std::strrchr(m_chars, c), m_chars);
}

int StringA::FindOneOf(const char* set) const {
    return Index(std::strpbrk(m_chars, Text(set)), m_chars);
}

// Changes in place.

void StringA::MakeUpper() {
    Core::CopyBeforeWrite(m_chars);
    _strupr(m_chars);
}

void StringA::MakeLower() {
    Core::CopyBeforeWrite(m_chars);
    _strlwr(m_chars);
}

void StringA::MakeReverse() {
    Core::CopyBeforeWrite(m_chars);
    _strrev(m_chars);
}

void StringA::TrimLeft() {
    // The copy must come before p is taken, or p would point into the block left to the other
    // sharers.
    Core::CopyBeforeWrite(m_chars);
    const char* p = m_chars;
    while (*p != 0 && isspace(*p))
        ++p;
    if (p == m_chars)
        return;
    int length = GetLength() - static_cast<int>(p - m_chars);
    // Source and target overlap. For two blanks and "ab", two characters move down by two, and
    // SetLength then writes the new terminator.
    Core::Move(m_chars, p, length);
    Core::SetLength(m_chars, length);
}

// Scans forward and forgets a run of white space once another character follows: in "a b" with two
// trailing blanks, last is set at 1, cleared at 2 and set again at 3, which becomes the length.
void StringA::TrimRight() {
    Core::CopyBeforeWrite(m_chars);
    char* last = nullptr; // start of the trailing run of white space
    for (char* p = m_chars; *p != 0; ++p) {
        if (isspace(*p)) {
            if (!last)
                last = p;
        } else {
            last = nullptr;
        }
    }
    if (last)
        Core::SetLength(m_chars, static_cast<int>(last - m_chars));
}

// Comparison.

int StringA::Compare(const char* text) const {
    return std::strcmp(m_chars, Text(text));
}

int StringA::CompareNoCase(const char* text) const {
    return _stricmp(m_chars, Text(text));
}

int StringA::Collate(const char* text) const {
    return strcoll_c(m_chars, Text(text));
}

// All these operators go through Compare, so texts that differ only after a zero character are
// equal, and a null pointer equals an empty string.
bool operator==(const StringA& a, const StringA& b) {
    return a.Compare(b) == 0;
}
bool operator==(const StringA& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator==(const char* a, const StringA& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const StringA& a, const StringA& b) {
    return a.Compare(b) != 0;
}
bool operator!=(const StringA& a, const char* b) {
    return a.Compare(b) != 0;
}
bool operator!=(const char* a, const StringA& b) {
    return b.Compare(a) != 0;
}
bool operator<(const StringA& a, const StringA& b) {
    return a.Compare(b) < 0;
}
bool operator<(const StringA& a, const char* b) {
    return a.Compare(b) < 0;
}
bool operator<(const char* a, const StringA& b) {
    // Compare needs the string on its left, so the operands trade places and the test is mirrored.
    return b.Compare(a) > 0;
}
bool operator>(const StringA& a, const StringA& b) {
    return a.Compare(b) > 0;
}
bool operator>(const StringA& a, const char* b) {
    return a.Compare(b) > 0;
}
bool operator>(const char* a, const StringA& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const StringA& a, const StringA& b) {
    return a.Compare(b) <= 0;
}
bool operator<=(const StringA& a, const char* b) {
    return a.Compare(b) <= 0;
}
bool operator<=(const char* a, const StringA& b) {
    return b.Compare(a) >= 0;
}
bool operator>=(const StringA& a, const StringA& b) {
    return a.Compare(b) >= 0;
}
bool operator>=(const StringA& a, const char* b) {
    return a.Compare(b) >= 0;
}
bool operator>=(const char* a, const StringA& b) {
    return b.Compare(a) <= 0;
}

// Formatting.

void StringA::FormatV(const char* format, va_list args) {
    if (!format) {
        Core::AssignCopy(m_chars, "", 0);
        return;
    }
    // The result is built apart from m_chars, so the arguments may point into this very string.
    std::string text = FormatVA(format, args);
    if (text.size() > static_cast<size_t>(Core::kMaxLength))
        AfxThrowMemoryException();
    Core::AssignCopy(m_chars, text.data(), static_cast<int>(text.size()));
}

void StringA::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        FormatV(format, args);
    } catch (...) {
        // The list must be ended in the function that started it, also when formatting throws.
        va_end(args);
        throw;
    }
    va_end(args);
}

void StringA::Format(UINT formatId, ...) {
    StringA format;
    format.LoadStringA(formatId);
    va_list args;
    va_start(args, formatId);
    try {
        FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

// Buffer access.

char* StringA::GetBuffer(int minLength) {
    // The stored length does not follow direct writes; ReleaseBuffer has to set it before the
    // other methods rely on it.
    return Core::GetBuffer(m_chars, minLength);
}

char* StringA::GetBufferSetLength(int length) {
    // Characters gained by a longer length are not cleared; the caller has to fill them.
    return Core::GetBufferSetLength(m_chars, length);
}

void StringA::ReleaseBuffer(int newLength) {
    Core::ReleaseBuffer(m_chars, newLength);
}

void StringA::FreeExtra() {
    // When there is spare room the text moves to a new block, so pointers obtained earlier no
    // longer lead to this string.
    Core::FreeExtra(m_chars);
}

char* StringA::LockBuffer() {
    // The count of -1 makes later copies and assignments duplicate the text, so the buffer stays
    // with this string alone.
    return Core::LockBuffer(m_chars);
}

void StringA::UnlockBuffer() {
    Core::UnlockBuffer(m_chars);
}

// Resources.

BOOL StringA::LoadStringA(UINT id) {
    const WCHAR* text = FindResourceString(nullptr, id);
    size_t units = text ? wcslen(text) : 0;
    // A missing text and an empty one both end here, with an empty string and the same return
    // value.
    if (units == 0) {
        Core::AssignCopy(m_chars, "", 0);
        return 1;
    }
    if (units > static_cast<size_t>(Core::kMaxLength / 4))
        AfxThrowMemoryException();
    // Room for the 8-bit form in any ANSI code page, and the terminator.
    std::vector<char> buffer(units * 4 + 1);
    // The leading colons reach the system function; without them the name would mean this method.
    // The returned length leaves out the terminator.
    int length = ::LoadStringA(nullptr, id, buffer.data(), static_cast<int>(buffer.size()));
    Core::AssignCopy(m_chars, buffer.data(), length > 0 ? length : 0);
    return 1;
}
