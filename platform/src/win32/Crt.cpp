#include "platform/Crt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <climits>
#include <utility>
#include <cstdint>

#include "win32/CharTable.h"
#include "win32/CodePageInternal.h"

using platform_internal::kCharAlpha;
using platform_internal::kCharCntrl;
using platform_internal::kCharDigit;
using platform_internal::kCharGraph;
using platform_internal::kCharLower;
using platform_internal::kCharPrint;
using platform_internal::kCharPunct;
using platform_internal::kCharSpace;
using platform_internal::kCharUpper;
using platform_internal::kCharXDigit;
using platform_internal::WideCharInfo;

namespace {

// The "C" locale's classes of the 8-bit units: ASCII only, bytes from 0x80 in no class.
constexpr std::array<uint16_t, 256> kAsciiClasses = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 0x80; ++c) {
        uint16_t k = 0;
        if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
            k |= kCharSpace;
        if (c < 0x20 || c == 0x7F)
            k |= kCharCntrl;
        if (c >= '0' && c <= '9')
            k |= kCharDigit | kCharXDigit;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            k |= kCharXDigit;
        if (c >= 'A' && c <= 'Z')
            k |= kCharUpper | kCharAlpha;
        if (c >= 'a' && c <= 'z')
            k |= kCharLower | kCharAlpha;
        if (c >= 0x20 && c < 0x7F)
            k |= kCharPrint;
        if (c > 0x20 && c < 0x7F) {
            k |= kCharGraph;
            if (!(k & (kCharAlpha | kCharDigit)))
                k |= kCharPunct;
        }
        t[c] = k;
    }
    return t;
}();

int Ascii(char c, uint16_t classes) {
    return (kAsciiClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

unsigned char AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
unsigned char AsciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

int Wide(WCHAR c, uint16_t classes) {
    return (WideCharInfo(c).classes & classes) != 0;
}

// What the Windows run-time returned for a comparison it could not make.
constexpr int kCompareError = INT_MAX;

template <class T> T* Find(T* s, WCHAR c) {
    for (;; ++s) {
        if (*s == c)
            return s;
        if (*s == 0)
            return nullptr;
    }
}

template <class T> T* FindLast(T* s, WCHAR c) {
    T* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}

template <class T> T* FindText(T* s, const WCHAR* find) {
    if (*find == 0)
        return s;
    for (; *s != 0; ++s) {
        size_t i = 0;
        while (find[i] != 0 && s[i] == find[i])
            ++i;
        if (find[i] == 0)
            return s;
    }
    return nullptr;
}

bool InSet(WCHAR c, const WCHAR* set) {
    for (; *set != 0; ++set)
        if (*set == c)
            return true;
    return false;
}

template <class T> T* FindAny(T* s, const WCHAR* set) {
    for (; *s != 0; ++s)
        if (InSet(*s, set))
            return s;
    return nullptr;
}

template <class T> T* Reverse(T* s) {
    T* end = s;
    while (*end != 0)
        ++end;
    for (T* begin = s; begin + 1 < end; ++begin)
        std::swap(*begin, *--end);
    return s;
}

// The value of an ASCII digit or letter in bases up to 36, or 36 for anything else.
int DigitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 36;
}

// The common part of wcstol and wcstoul: the magnitude clamped to limit, whether it
// overflowed, the sign and where the number ended.
struct ParsedNumber {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
    const WCHAR* end;
};

ParsedNumber ParseNumber(const WCHAR* s, int base, uint64_t limit) {
    ParsedNumber r;
    r.end = s;
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return r;
    }
    const WCHAR* p = s;
    while (iswspace(*p))
        ++p;
    if (*p == u'-' || *p == u'+')
        r.negative = *p++ == u'-';
    bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X');
    if ((base == 0 || base == 16) && hexPrefix && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const WCHAR* digits = p;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        if (r.magnitude > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            r.overflow = true;
        else
            r.magnitude = r.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (p != digits)
        r.end = p;
    return r;
}

} // namespace

// UTF-16 texts.

// Every text written to a stream is measured here, so the scan goes 16 bytes at a time,
// from the aligned block that holds the first unit, its lanes before the text masked off.
// Aligned 16-byte loads never cross a page, so reading around the text within its first
// and last block is harmless; the address sanitizer is told so.
__attribute__((no_sanitize("address"))) size_t wcslen(const WCHAR* s) {
#if defined(__SSE2__)
    auto address = reinterpret_cast<uintptr_t>(s);
    if ((address & 1) == 0) {
        const __m128i zero = _mm_setzero_si128();
        auto lead = static_cast<unsigned>(address & 15);
        const auto* block = reinterpret_cast<const __m128i*>(address - lead);
        // Two mask bits per unit; the shift drops the bytes before the text.
        unsigned mask = static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero))) >>
                        lead;
        if (mask != 0)
            return __builtin_ctz(mask) / 2;
        const auto* p = reinterpret_cast<const WCHAR*>(block + 1);
        for (;;) {
            int found = _mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero));
            if (found != 0)
                return static_cast<size_t>(p - s) + static_cast<size_t>(__builtin_ctz(found)) / 2;
            p += 8;
        }
    }
    // A text at an odd address does not line up with the lanes.
#endif
    const WCHAR* p = s;
    while (*p != 0)
        ++p;
    return static_cast<size_t>(p - s);
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0)
            return 0;
    return *a < *b ? -1 : 1;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
    return 0;
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
    WCHAR* d = dest;
    while ((*d++ = *src++) != 0) {
    }
    return dest;
}

WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i] != 0; ++i)
        dest[i] = src[i];
    for (; i < n; ++i)
        dest[i] = 0;
    return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
    wcscpy(dest + wcslen(dest), src);
    return dest;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    return Find(s, c);
}
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    return FindLast(s, c);
}
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
    return FindText(s, find);
}
const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
    return FindAny(s, set);
}

size_t wcsspn(const WCHAR* s, const WCHAR* set) {
    size_t n = 0;
    while (s[n] != 0 && InSet(s[n], set))
        ++n;
    return n;
}

size_t wcscspn(const WCHAR* s, const WCHAR* set) {
    size_t n = 0;
    while (s[n] != 0 && !InSet(s[n], set))
        ++n;
    return n;
}

// Both sides folded to lower case with the simple mappings, then compared as unit values.
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    if (!a || !b)
        return kCompareError;
    return _wcsnicmp(a, b, SIZE_MAX);
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
    if (!a || !b)
        return kCompareError;
    for (; n > 0; --n, ++a, ++b) {
        int ca = towlower(*a);
        int cb = towlower(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The "C" locale collates by unit value.
int wcscoll(const WCHAR* a, const WCHAR* b) {
    return wcscmp(a, b);
}
int _wcsicoll(const WCHAR* a, const WCHAR* b) {
    return _wcsicmp(a, b);
}

WCHAR* _wcsupr(WCHAR* s) {
    for (WCHAR* p = s; p && *p != 0; ++p)
        *p = towupper(*p);
    return s;
}

WCHAR* _wcslwr(WCHAR* s) {
    for (WCHAR* p = s; p && *p != 0; ++p)
        *p = towlower(*p);
    return s;
}

WCHAR* _wcsrev(WCHAR* s) {
    return s ? Reverse(s) : s;
}

// 32 bits, as long was on Windows: out-of-range values clamp and set ERANGE.
LONG wcstol(const WCHAR* s, WCHAR** end, int base) {
    constexpr uint64_t maxMagnitude = static_cast<uint64_t>(INT32_MAX) + 1;
    ParsedNumber r = ParseNumber(s, base, maxMagnitude);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    if (r.overflow || (!r.negative && r.magnitude > INT32_MAX)) {
        errno = ERANGE;
        return r.negative ? INT32_MIN : INT32_MAX;
    }
    return r.negative ? static_cast<LONG>(-static_cast<int64_t>(r.magnitude))
                      : static_cast<LONG>(r.magnitude);
}

// A leading minus negates modulo 2^32, as the standard asks of strtoul.
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) {
    ParsedNumber r = ParseNumber(s, base, UINT32_MAX);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    if (r.overflow) {
        errno = ERANGE;
        return UINT32_MAX;
    }
    auto value = static_cast<ULONG>(r.magnitude);
    return r.negative ? static_cast<ULONG>(0u - value) : value;
}

int _wtoi(const WCHAR* s) {
    return s ? static_cast<int>(wcstol(s, nullptr, 10)) : 0;
}

// UTF-16 units.

WCHAR towupper(WCHAR c) {
    return WideCharInfo(c).upper;
}
WCHAR towlower(WCHAR c) {
    return WideCharInfo(c).lower;
}
int iswspace(WCHAR c) {
    return Wide(c, kCharSpace);
}
int iswalpha(WCHAR c) {
    return Wide(c, kCharAlpha);
}
int iswdigit(WCHAR c) {
    return Wide(c, kCharDigit);
}
int iswxdigit(WCHAR c) {
    return Wide(c, kCharXDigit);
}
int iswalnum(WCHAR c) {
    return Wide(c, kCharAlpha | kCharDigit);
}
int iswpunct(WCHAR c) {
    return Wide(c, kCharPunct);
}
int iswcntrl(WCHAR c) {
    return Wide(c, kCharCntrl);
}
int iswupper(WCHAR c) {
    return Wide(c, kCharUpper);
}
int iswlower(WCHAR c) {
    return Wide(c, kCharLower);
}
int iswprint(WCHAR c) {
    return Wide(c, kCharPrint);
}
int iswgraph(WCHAR c) {
    return Wide(c, kCharGraph);
}

// 8-bit texts. Folding goes to lower case, so '_' sorts before letters as it did on
// Windows.

int _stricmp(const char* a, const char* b) {
    if (!a || !b)
        return kCompareError;
    return _strnicmp(a, b, SIZE_MAX);
}

int _strnicmp(const char* a, const char* b, size_t n) {
    if (!a || !b)
        return kCompareError;
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++pa, ++pb) {
        int ca = AsciiLower(*pa);
        int cb = AsciiLower(*pb);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

// In a double-byte ANSI code page a lead byte and its trail make one character, compared
// by its value (lead * 256 + trail) and never folded; a trail byte may look like an
// ASCII letter.
int _mbsicmp(const unsigned char* a, const unsigned char* b) {
    if (!a || !b)
        return kCompareError;
    const std::array<bool, 256>& lead = platform_internal::AnsiLeadBytes();
    auto next = [&lead](const unsigned char*& p) {
        unsigned int c = *p;
        if (c == 0)
            return c;
        ++p;
        if (lead[c] && *p != 0)
            return (c << 8) | *p++;
        return static_cast<unsigned int>(AsciiLower(static_cast<unsigned char>(c)));
    };
    for (;;) {
        unsigned int ca = next(a);
        unsigned int cb = next(b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int strcoll_c(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (; *pa == *pb; ++pa, ++pb)
        if (*pa == 0)
            return 0;
    return *pa < *pb ? -1 : 1;
}

int _stricoll(const char* a, const char* b) {
    return _stricmp(a, b);
}

char* _strupr(char* s) {
    for (char* p = s; p && *p != 0; ++p)
        *p = static_cast<char>(AsciiUpper(static_cast<unsigned char>(*p)));
    return s;
}

char* _strlwr(char* s) {
    for (char* p = s; p && *p != 0; ++p)
        *p = static_cast<char>(AsciiLower(static_cast<unsigned char>(*p)));
    return s;
}

char* _strrev(char* s) {
    return s ? Reverse(s) : s;
}

// 8-bit characters.

int isspace(char c) {
    return Ascii(c, kCharSpace);
}
int isalpha(char c) {
    return Ascii(c, kCharAlpha);
}
int isdigit(char c) {
    return Ascii(c, kCharDigit);
}
int isxdigit(char c) {
    return Ascii(c, kCharXDigit);
}
int isalnum(char c) {
    return Ascii(c, kCharAlpha | kCharDigit);
}
int ispunct(char c) {
    return Ascii(c, kCharPunct);
}
int iscntrl(char c) {
    return Ascii(c, kCharCntrl);
}
int isupper(char c) {
    return Ascii(c, kCharUpper);
}
int islower(char c) {
    return Ascii(c, kCharLower);
}
int isprint(char c) {
    return Ascii(c, kCharPrint);
}
char toupper(char c) {
    return static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
}
char tolower(char c) {
    return static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
}
