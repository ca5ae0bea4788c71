/*
 * Implements a wide string whose single member, m_chars, points at the units of a block managed by
 * CStringCore, with empty strings resting on one static block. Constructors, assignments,
 * concatenations and substrings pass lengths and pointers to the core, which hands back the block
 * to keep. Code that edits units in place calls CopyBeforeWrite first, because a block may be
 * shared between strings. 8-bit text enters through the ANSI code page, and a null text pointer
 * reads as empty text. Searches and comparisons go to the C runtime, so they stop at the first
 * zero unit, while lengths come from the stored count.
 */
#include "tavrel/StringW.h"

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

// Every empty StringW points here. Writable only so that a caller writing a terminator
// through GetBuffer(0) does no harm; nothing of ours ever writes it.
struct EmptyBlockW {
    StringWData header;
    WCHAR zero;
};
EmptyBlockW g_emptyBlockW = {{-1, 0, 0}, 0};
// Callers get the address of zero, not of the block, so the header has to end exactly where the
// units begin, with no padding between them.
static_assert(offsetof(EmptyBlockW, zero) == sizeof(StringWData));

struct TraitsW {
    using Char = WCHAR;
    using Data = StringWData;
    static WCHAR* EmptyChars() { return &g_emptyBlockW.zero; }
};
using Core = CStringCore<TraitsW>;

const WCHAR kNoText[1] = {0};

// Units of an appended text looked at one by one before the rest is measured by wcslen.
constexpr size_t kShortPiece = 8;

// A null text pointer stands for the empty text wherever a text is read.
const WCHAR* Text(const WCHAR* text) {
    return text ? text : kNoText;
}

// Counts units before the first zero, looking at no more than limit of them; without a zero in
// that range the result is limit itself.
size_t UnitsUpToZero(const WCHAR* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// Converts 8-bit text from the ANSI code page into the string, with room for one unit
// per byte (no code page gives more); the length is that of the converted text.
void AssignAnsi(WCHAR*& chars, const char* text) {
    size_t bytes = text ? std::strlen(text) : 0;
    if (bytes == 0) {
        Core::AssignCopy(chars, kNoText, 0);
        return;
    }
    // Checked while the length is still a size_t, since the cast to int below could otherwise
    // wrap.
    if (bytes > static_cast<size_t>(Core::kMaxLength))
        AfxThrowMemoryException();
    int room = static_cast<int>(bytes);
    Core::AllocBeforeWrite(chars, room);
    // The extra byte and unit carry the terminator across. For "abc", room is 3, four bytes become
    // four units and the scan finds length 3. Three bytes that hold one double-byte and one
    // single-byte character give two units and the terminator, so the length is 2, less than room.
    // A failed conversion returns 0 and leaves the string empty.
    int written = MultiByteToWideChar(CP_ACP, 0, text, room + 1, chars, room + 1);
    int length =
        written > 0 ? static_cast<int>(UnitsUpToZero(chars, static_cast<size_t>(room))) : 0;
    Core::SetLength(chars, length);
}

// One 8-bit character through the ANSI code page. A byte that is no whole character
// there (a lone lead byte) gives the code page's default character.
WCHAR AnsiUnit(char c) {
    WCHAR unit = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &unit, 1) == 1)
        return unit;
    CPINFO info;
    if (GetCPInfo(CP_ACP, &info))
        return static_cast<WCHAR>(info.DefaultChar[0]);
    return u'?';
}

// The index counts from start, so a search that began further on must still pass the beginning of
// the string here.
int Index(const WCHAR* found, const WCHAR* start) {
    return found ? static_cast<int>(found - start) : -1;
}

} // namespace

// Construction and assignment.

StringW::StringW() {
    Init();
}

// Needs no Init, because the pointer returned by Share is the member's first value.
StringW::StringW(const StringW& source) : m_chars(Core::Share(source.m_chars)) {}

StringW::StringW(const WCHAR* text) {
    // AssignCopy works on the string as it stands, so m_chars must point at a valid block before
    // the call.
    Init();
    Core::AssignCopy(m_chars, text, SafeStrlen(text));
}

StringW::StringW(const char* text) {
    Init();
    AssignAnsi(m_chars, text);
}

StringW::StringW(const unsigned char* text) : StringW(reinterpret_cast<const char*>(text)) {}

StringW::StringW(WCHAR c, int count) {
    Init();
    if (count < 1)
        return;
    // The loop writes the count units only and relies on Allocate for the terminator behind them.
    // A count below 1 has already returned with the empty string.
    m_chars = Core::Allocate(count);
    for (int i = 0; i < count; ++i)
        m_chars[i] = c;
}

StringW::StringW(const WCHAR* text, int count) {
    Init();
    // The count is taken as given and text is not measured, so the caller must vouch for that many
    // units.
    if (text && count > 0)
        m_chars = Core::NewCopy(text, count);
}

StringW::StringW(const VARIANT& variant) {
    Init();
    // Only a BSTR is taken over; any other variant type leaves the string empty, without
    // conversion. The length is measured up to the first zero unit, not read from the BSTR's own
    // length.
    if (variant.vt == VT_BSTR)
        Core::AssignCopy(m_chars, variant.bstrVal, SafeStrlen(variant.bstrVal));
}

StringW::~StringW() {
    Core::Release(m_chars);
}

StringW& StringW::operator=(const StringW& source) {
    Core::Assign(m_chars, source.m_chars);
    return *this;
}

StringW& StringW::operator=(const WCHAR* text) {
    Core::AssignCopy(m_chars, text, SafeStrlen(text));
    return *this;
}

StringW& StringW::operator=(const char* text) {
    AssignAnsi(m_chars, text);
    return *this;
}

StringW& StringW::operator=(const unsigned char* text) {
    return *this = reinterpret_cast<const char*>(text);
}

StringW& StringW::operator=(WCHAR c) {
    Core::AssignCopy(m_chars, &c, 1);
    return *this;
}

StringW& StringW::operator=(char c) {
    return *this = AnsiUnit(c);
}

void StringW::Init() {
    m_chars = Core::Empty();
}

// Gives 0 for null and passes the size_t length through CheckedLength to get the int the core
// works with.
int StringW::SafeStrlen(const WCHAR* text) {
    return Core::CheckedLength(text ? wcslen(text) : 0);
}

const StringW& AfxGetEmptyStringW() {
    // Built on the first call and shared by all callers, hence the const reference.
    static const StringW empty;
    return empty;
}

// Access.

void StringW::SetAt(int index, WCHAR c) {
    // Only existing units can be set: in "abc" the indexes 0 to 2 work, while 3, the terminator,
    // is ignored like a negative index.
    if (index < 0 || index >= GetLength())
        return;
    // May move the string to another block, so the write has to go through m_chars afterwards.
    Core::CopyBeforeWrite(m_chars);
    m_chars[index] = c;
}

void StringW::Empty() {
    Core::MakeEmpty(m_chars);
}

// Concatenation.

StringW& StringW::operator+=(const StringW& s) {
    Core::ConcatInPlace(m_chars, s.m_chars, s.GetLength());
    return *this;
}

StringW& StringW::operator+=(const WCHAR* text) {
    // Appended pieces are mostly short: their length is found here, without a call into
    // the platform; a longer one's rest by its vectorised wcslen.
    size_t length = 0;
    if (text != nullptr) {
        while (length < kShortPiece && text[length] != 0)
            ++length;
        // Eight units without a zero mean that text[8] still belongs to the text, as its
        // terminator at the latest. A text of 12 units gives 8 + 4, and one of exactly 8 gives 8 +
        // 0.
        if (length == kShortPiece)
            length += wcslen(text + kShortPiece);
    }
    Core::ConcatInPlace(m_chars, text, Core::CheckedLength(length));
    return *this;
}

StringW& StringW::operator+=(WCHAR c) {
    Core::ConcatInPlace(m_chars, &c, 1);
    return *this;
}

StringW& StringW::operator+=(char c) {
    return *this += AnsiUnit(c);
}

StringW operator+(const StringW& a, const StringW& b) {
    StringW result;
    // The pointer can be overwritten without a Release because a fresh result only points at the
    // static empty block. The other operators and the substring methods rely on the same thing.
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), b.m_chars, b.GetLength());
    return result;
}

StringW operator+(const StringW& a, const WCHAR* b) {
    StringW result;
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), b, StringW::SafeStrlen(b));
    return result;
}

StringW operator+(const WCHAR* a, const StringW& b) {
    StringW result;
    result.m_chars = Core::NewConcat(a, StringW::SafeStrlen(a), b.m_chars, b.GetLength());
    return result;
}

StringW operator+(const StringW& a, WCHAR b) {
    StringW result;
    result.m_chars = Core::NewConcat(a.m_chars, a.GetLength(), &b, 1);
    return result;
}

StringW operator+(WCHAR a, const StringW& b) {
    StringW result;
    result.m_chars = Core::NewConcat(&a, 1, b.m_chars, b.GetLength());
    return result;
}

StringW operator+(const StringW& a, char b) {
    return a + AnsiUnit(b);
}

StringW operator+(char a, const StringW& b) {
    return AnsiUnit(a) + b;
}

// Substrings.

StringW StringW::Mid(int first) const {
    // For a length of 5, first = 2 asks for 3 units. With first = 7 the count is -2, and such
    // ranges are left for Core::Mid to settle.
    return Mid(first, GetLength() - first);
}

StringW StringW::Mid(int first, int count) const {
    StringW result;
    result.m_chars = Core::Mid(m_chars, first, count);
    return result;
}

StringW StringW::Left(int count) const {
    StringW result;
    result.m_chars = Core::Left(m_chars, count);
    return result;
}

StringW StringW::Right(int count) const {
    StringW result;
    result.m_chars = Core::Right(m_chars, count);
    return result;
}

StringW StringW::SpanIncluding(const WCHAR* set) const {
    // The span's length is also the number of leading units to keep: "12ab" with the set
    // "0123456789" gives 2, so "12". A null set matches nothing and yields an empty string.
    return Left(static_cast<int>(wcsspn(m_chars, Text(set))));
}

StringW StringW::SpanExcluding(const WCHAR* set) const {
    // Here a null set stops nothing, so the result runs up to the first zero unit.
    return Left(static_cast<int>(wcscspn(m_chars, Text(set))));
}

// Search.

int StringW::Find(WCHAR c) const {
    return Find(c, 0);
}

int StringW::Find(WCHAR c, int start) const {
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, as it points at the terminator. Anything beyond
    // would read outside the string.
    if (start > GetLength())
        return -1;
    // Measured from m_chars, not from start: in "abcabc", Find('a', 1) returns 3. Searching for
    // the zero unit finds the terminator.
    return Index(wcschr(static_cast<const WCHAR*>(m_chars + start), c), m_chars);
}

int StringW::Find(const WCHAR* text) const {
    return Find(text, 0);
}

int StringW::Find(const WCHAR* text, int start) const {
    if (start < 0)
        start = 0;
    if (start > GetLength())
        return -1;
    // An empty or null text matches at once, so the result is then start itself.
    return Index(wcsstr(static_cast<const WCHAR*>(m_chars + start), Text(text)), m_chars);
}

int StringW::ReverseFind(WCHAR c) const {
    return Index(wcsrchr(static_cast<const WCHAR*>(m_chars), c), m_chars);
}

int StringW::FindOneOf(const WCHAR* set) const {
    return Index(wcspbrk(static_cast<const WCHAR*>(m_chars), Text(set)), m_chars);
}

// Changes in place.

void StringW::MakeUpper() {
    // Without this step the change would show in every string that shares the block.
    Core::CopyBeforeWrite(m_chars);
    _wcsupr(m_chars);
}

void StringW::MakeLower() {
    Core::CopyBeforeWrite(m_chars);
    _wcslwr(m_chars);
}

void StringW::MakeReverse() {
    Core::CopyBeforeWrite(m_chars);
    _wcsrev(m_chars);
}

void StringW::TrimLeft() {
    Core::CopyBeforeWrite(m_chars);
    // Taken only after CopyBeforeWrite, since a pointer into the earlier block could be stale.
    const WCHAR* p = m_chars;
    while (*p != 0 && iswspace(*p))
        ++p;
    if (p == m_chars)
        return;
    int length = GetLength() - static_cast<int>(p - m_chars);
    // Source and target overlap, which calls for a move. For two spaces and "ab", p is 2 units in
    // and length is 4 - 2 = 2; the terminator is not moved, so SetLength has to follow.
    Core::Move(m_chars, p, length);
    Core::SetLength(m_chars, length);
}

void StringW::TrimRight() {
    Core::CopyBeforeWrite(m_chars);
    WCHAR* last = nullptr; // start of the trailing run of white space
    for (WCHAR* p = m_chars; *p != 0; ++p) {
        if (iswspace(*p)) {
            if (!last)
                last = p;
        } else {
            // A later non-space proves that the run was not trailing. In "a b  " last is first 1,
            // is dropped at 'b', then becomes 3, the new length.
            last = nullptr;
        }
    }
    if (last)
        Core::SetLength(m_chars, static_cast<int>(last - m_chars));
}

int StringW::Replace(WCHAR oldChar, WCHAR newChar) {
    // Leaves early so that a replacement without effect does not split a shared block.
    if (oldChar == newChar)
        return 0;
    Core::CopyBeforeWrite(m_chars);
    int count = 0;
    // Runs over the stored length, so units behind an embedded zero are replaced too.
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (m_chars[i] == oldChar) {
            m_chars[i] = newChar;
            ++count;
        }
    }
    return count;
}

// Comparison.

int StringW::Compare(const WCHAR* text) const {
    // Null compares equal to an empty string, and units behind an embedded zero do not count.
    return wcscmp(m_chars, Text(text));
}

int StringW::CompareNoCase(const WCHAR* text) const {
    return _wcsicmp(m_chars, Text(text));
}

int StringW::Collate(const WCHAR* text) const {
    // Orders by the current locale's collation, so the result can differ in sign from Compare.
    return wcscoll(m_chars, Text(text));
}

bool operator==(const StringW& a, const StringW& b) {
    return a.Compare(b) == 0;
}
bool operator==(const StringW& a, const WCHAR* b) {
    return a.Compare(b) == 0;
}
bool operator==(const WCHAR* a, const StringW& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const StringW& a, const StringW& b) {
    return a.Compare(b) != 0;
}
bool operator!=(const StringW& a, const WCHAR* b) {
    return a.Compare(b) != 0;
}
bool operator!=(const WCHAR* a, const StringW& b) {
    return b.Compare(a) != 0;
}
bool operator<(const StringW& a, const StringW& b) {
    return a.Compare(b) < 0;
}
bool operator<(const StringW& a, const WCHAR* b) {
    return a.Compare(b) < 0;
}
bool operator<(const WCHAR* a, const StringW& b) {
    // With the plain text on the left, Compare runs from b's side and the test is mirrored: a < b
    // holds when b compares greater than a. Equality needs no such turn.
    return b.Compare(a) > 0;
}
bool operator>(const StringW& a, const StringW& b) {
    return a.Compare(b) > 0;
}
bool operator>(const StringW& a, const WCHAR* b) {
    return a.Compare(b) > 0;
}
bool operator>(const WCHAR* a, const StringW& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const StringW& a, const StringW& b) {
    return a.Compare(b) <= 0;
}
bool operator<=(const StringW& a, const WCHAR* b) {
    return a.Compare(b) <= 0;
}
bool operator<=(const WCHAR* a, const StringW& b) {
    return b.Compare(a) >= 0;
}
bool operator>=(const StringW& a, const StringW& b) {
    return a.Compare(b) >= 0;
}
bool operator>=(const StringW& a, const WCHAR* b) {
    return a.Compare(b) >= 0;
}
bool operator>=(const WCHAR* a, const StringW& b) {
    return b.Compare(a) <= 0;
}

// Formatting.

void StringW::FormatV(const WCHAR* format, va_list args) {
    if (!format) {
        Core::AssignCopy(m_chars, kNoText, 0);
        return;
    }
    // The result is built apart from m_chars, so an argument may point into this very string; it
    // is replaced only when formatting is done.
    std::u16string text = FormatVW(format, args);
    if (text.size() > static_cast<size_t>(Core::kMaxLength))
        AfxThrowMemoryException();
    Core::AssignCopy(m_chars, text.data(), static_cast<int>(text.size()));
}

void StringW::Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        FormatV(format, args);
    } catch (...) {
        // FormatV can throw, for one when the text is too long, and va_end must run on that path
        // as well.
        va_end(args);
        throw;
    }
    va_end(args);
}

void StringW::Format(UINT formatId, ...) {
    StringW format;
    // A missing or empty entry leaves format empty.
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

WCHAR* StringW::GetBuffer(int minLength) {
    // The core may change m_chars here, so pointers obtained earlier must not be used after the
    // call.
    return Core::GetBuffer(m_chars, minLength);
}

WCHAR* StringW::GetBufferSetLength(int length) {
    return Core::GetBufferSetLength(m_chars, length);
}

void StringW::ReleaseBuffer(int newLength) {
    Core::ReleaseBuffer(m_chars, newLength);
}

void StringW::FreeExtra() {
    Core::FreeExtra(m_chars);
}

WCHAR* StringW::LockBuffer() {
    return Core::LockBuffer(m_chars);
}

void StringW::UnlockBuffer() {
    Core::UnlockBuffer(m_chars);
}

// Resources.

BOOL StringW::LoadStringA(UINT id) {
    // The entry comes as 8-bit text, as for StringA, and is then converted back.
    const WCHAR* text = FindResourceString(nullptr, id);
    size_t units = text ? wcslen(text) : 0;
    // A missing entry and an empty one are treated alike: the string becomes empty and the result
    // is still 1, so callers must look at the string to tell.
    if (units == 0) {
        Core::AssignCopy(m_chars, kNoText, 0);
        return 1;
    }
    // Keeps units * 4 + 1 within the int passed on below. The buffer allows four bytes per unit,
    // for example 41 bytes for 10 units.
    if (units > static_cast<size_t>(Core::kMaxLength / 4))
        AfxThrowMemoryException();
    std::vector<char> buffer(units * 4 + 1);
    int length = ::LoadStringA(nullptr, id, buffer.data(), static_cast<int>(buffer.size()));
    // Zero or a negative length puts the terminator first, which makes the text empty.
    buffer[length > 0 ? static_cast<size_t>(length) : 0] = 0;
    AssignAnsi(m_chars, buffer.data());
    return 1;
}

// Variants.

void StringW::StoreToVariant(VARIANT& variant) const {
    // Frees what the variant held, so it must be initialised already. It is empty from here on,
    // and stays so if the allocation below fails.
    VariantClear(&variant);
    // Copies by stored length, so embedded zeros are kept.
    BSTR copy = SysAllocStringLen(m_chars, static_cast<UINT>(GetLength()));
    if (!copy)
        AfxThrowMemoryException();
    variant.vt = VT_BSTR;
    variant.bstrVal = copy;
}

StringW::operator VARIANT() const {
    VARIANT variant;
    // StoreToVariant clears its target first, which on an uninitialised variant would free a
    // random pointer. The caller owns the returned BSTR and has to clear the variant.
    VariantInit(&variant);
    StoreToVariant(variant);
    return variant;
}
