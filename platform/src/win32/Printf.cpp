/*
 * Formats printf-style text as the old Windows run-time did, with one set of templates for 8-bit
 * and UTF-16 output. The public functions go through FormatAll, which copies the argument list and
 * lets FormatInto walk the format. For a conversion, FormatInto fills a Directive, and the
 * argument is read at the size this gives and appended to the output string with its padding. The
 * complete text is built in memory first, and FormatCounted then fits it into the caller's buffer.
 * Arguments must be read in format order, because every va_arg advances the shared list.
 */
#include "platform/Printf.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <type_traits>

#include "win32/CodePageInternal.h"

namespace {

// va_list is an array type on some ABIs; a struct passes it by reference everywhere.
struct ArgList {
    va_list ap;
};

enum class Size {
    Default, // int, double, or a character or text of the format's own width
    Char,    // hh
    Short,   // h: also an 8-bit character or text
    Long,    // l: 32-bit integer, or a UTF-16 character or text
    Wide,    // w: a UTF-16 character or text
    Int64,   // ll, I64, j
    Pointer, // I, z, t
    LongDouble,
};

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    // 0 pads nothing, so it also stands for no width given.
    size_t width = 0;
    long long precision = -1; // -1: none given
    Size size = Size::Default;
};

// Floating point is printed by the C library under the "C" locale of this thread only,
// whatever locale the process runs in.
locale_t CLocale() {
    // Created on first use and kept for the life of the process, since every PrintFloat call
    // switches to it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

template <class Unit> void AppendAscii(std::basic_string<Unit>& out, const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<Unit>(static_cast<unsigned char>(s[i])));
}

template <class Unit> void AppendAscii(std::basic_string<Unit>& out, const std::string& s) {
    AppendAscii(out, s.data(), s.size());
}

// Text of either width into output of either width; the other width goes through the
// ANSI code page.
template <class Unit, class Src>
void AppendText(std::basic_string<Unit>& out, const Src* s, size_t n) {
    if constexpr (std::is_same_v<Unit, Src>)
        out.append(s, n);
    else if constexpr (std::is_same_v<Unit, char>)
        platform_internal::AppendWideAsAnsi(out, s, n);
    else
        platform_internal::AppendAnsiAsWide(out, s, n);
}

// Pads what was appended since start to the field width.
template <class Unit>
void PadField(std::basic_string<Unit>& out, size_t start, const Directive& directive) {
    // Measured after the text was appended, because a change of character width can change the
    // number of units. Two units in a field of 5 get three spaces, in front or, with '-', behind.
    size_t length = out.size() - start;
    if (length >= directive.width)
        return;
    if (directive.left)
        out.append(directive.width - length, static_cast<Unit>(' '));
    else
        out.insert(start, directive.width - length, static_cast<Unit>(' '));
}

// A number split as the field needs it: sign and radix prefix, then digits, with zeros
// between them when the '0' flag fills the field.
template <class Unit>
void AppendNumber(std::basic_string<Unit>& out, const Directive& directive,
                  const std::string& prefix, const std::string& digits, bool zeroFill) {
    // "%+06d" with 42 has prefix "+" and digits "42", 3 units in all, so three zeros go between
    // them and give "+00042". PadField then finds the field full. With '-' no zeros are added and
    // spaces follow the number.
    size_t start = out.size();
    AppendAscii(out, prefix);
    size_t length = prefix.size() + digits.size();
    if (zeroFill && !directive.left && directive.width > length)
        out.append(directive.width - length, static_cast<Unit>('0'));
    AppendAscii(out, digits);
    PadField(out, start, directive);
}

template <class Unit>
void FormatInteger(std::basic_string<Unit>& out, const Directive& directive, char conversion,
                   bool negative, uint64_t magnitude) {
    // The value comes as a magnitude with a separate sign, so one digit loop serves signed and
    // unsigned conversions.
    unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char* digitChars = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    bool zero = magnitude == 0;
    std::string digits;
    // Zero with an explicit precision of 0 prints no digits. In other cases the do loop runs at
    // least once, so that zero gives "0".
    if (!(directive.precision == 0 && zero)) {
        do {
            digits.push_back(digitChars[magnitude % base]);
            magnitude /= base;
        } while (magnitude != 0);
        std::reverse(digits.begin(), digits.end());
    }
    // Precision is a minimum digit count: "%.5d" with 42 gives "00042".
    if (directive.precision > 0 && static_cast<size_t>(directive.precision) > digits.size())
        digits.insert(0, static_cast<size_t>(directive.precision) - digits.size(), '0');
    // The octal prefix is itself a digit, added when the number does not already start with 0.
    // "%#o" turns 8 into "010", while "%#.4o" keeps "0010", and "%#.0o" with 0 still prints "0".
    if (directive.alt && base == 8 && (digits.empty() || digits[0] != '0'))
        digits.insert(0, 1, '0');
    std::string prefix;
    bool isSigned = conversion == 'd' || conversion == 'i';
    if (isSigned && negative)
        prefix = "-";
    else if (isSigned && directive.plus)
        prefix = "+";
    else if (isSigned && directive.space)
        prefix = " ";
    // Zero gets no radix prefix: "%#x" with 0 prints "0".
    if (directive.alt && base == 16 && !zero)
        prefix += conversion == 'X' ? "0X" : "0x";
    // An explicit precision switches off the '0' flag: "%08.3d" with 5 gives five spaces and
    // "005".
    AppendNumber(out, directive, prefix, digits, directive.zero && directive.precision < 0);
}

// The old Windows run-time wrote at least three exponent digits: 1.000000e+001.
void WidenExponent(std::string& text) {
    // In "1.5e+10" the e is at 3 and the digits start at 5, so there are two of them and one zero
    // is inserted: "1.5e+010". Text without an exponent, as %g may give, and exponents of three
    // digits stay as they are.
    size_t e = text.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= text.size())
        return;
    size_t digits = e + 2; // past the sign
    size_t count = text.size() - digits;
    if (count < 3)
        text.insert(digits, 3 - count, '0');
}

// Prints with the C library under the "C" locale, set for this thread only.
template <class T> std::string PrintFloat(const char* format, int precision, T value) {
    locale_t previous = uselocale(CLocale());
    // Most numbers fit the first 64 characters. The size passed is one larger because the string
    // has room for its own terminator. "%f" with 1e100 needs 108 characters, so snprintf reports
    // that length and the second call prints into a string grown to fit.
    std::string text(64, '\0');
    int n = std::snprintf(text.data(), text.size() + 1, format, precision, value);
    if (n > 0 && static_cast<size_t>(n) > text.size()) {
        text.resize(static_cast<size_t>(n));
        n = std::snprintf(text.data(), text.size() + 1, format, precision, value);
    }
    // The thread's previous locale must be put back, or later C library calls on it would go on
    // using "C".
    uselocale(previous);
    // Cuts off the unused rest of the buffer; a failed print gives an empty text.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

template <class Unit>
void FormatFloat(std::basic_string<Unit>& out, const Directive& directive, char conversion,
                 ArgList& args) {
    bool longDouble = directive.size == Size::LongDouble;
    // Windows printed %a with 13 hex digits unless told otherwise.
    int precision = directive.precision >= 0 ? static_cast<int>(directive.precision)
                    : (conversion == 'a' || conversion == 'A') ? 13
                                                               : 6;
    // The longest format built here is 8 characters and a terminator. Width, '-' and '0' are left
    // out on purpose: the exponent may still grow, so AppendNumber has to do the padding
    // afterwards.
    char format[16];
    char* f = format;
    *f++ = '%';
    if (directive.plus)
        *f++ = '+';
    if (directive.space)
        *f++ = ' ';
    if (directive.alt)
        *f++ = '#';
    *f++ = '.';
    *f++ = '*';
    if (longDouble)
        *f++ = 'L';
    *f++ = conversion;
    *f = '\0';
    std::string text;
    bool finite;
    // The type given to va_arg must match what the caller passed, as a long double may be passed
    // differently from a double and a wrong read would upset the arguments after it.
    if (longDouble) {
        long double value = va_arg(args.ap, long double);
        text = PrintFloat(format, precision, value);
        finite = std::isfinite(value);
    } else {
        double value = va_arg(args.ap, double);
        text = PrintFloat(format, precision, value);
        finite = std::isfinite(value);
    }

    // %a is left out because its exponent follows a p, and an e among its hex digits, as in
    // 0x1.ep+0, would be taken for an exponent.
    if (finite && conversion != 'f' && conversion != 'F' && conversion != 'a' && conversion != 'A')
        WidenExponent(text);
    // Sign and 0x are split off so that zeros go behind them: "%08.2f" with -1.5 becomes "-",
    // three zeros and "1.50". Infinities and NaNs have no 0x and are padded with spaces, not
    // zeros.
    size_t prefixLength = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' '))
        prefixLength = 1;
    if (finite && (conversion == 'a' || conversion == 'A'))
        prefixLength += 2; // 0x
    AppendNumber(out, directive, text.substr(0, prefixLength), text.substr(prefixLength),
                 directive.zero && finite);
}

template <class Unit>
void FormatPointer(std::basic_string<Unit>& out, const Directive& directive, ArgList& args) {
    // Prints all digits of the pointer, 16 on a 64-bit host, in upper case and without 0x, filled
    // from the last digit backwards. Of the directive, just the width and '-' have an effect.
    auto value = reinterpret_cast<uintptr_t>(va_arg(args.ap, void*));
    std::string digits(sizeof(void*) * 2, '0');
    for (size_t i = digits.size(); i-- > 0; value >>= 4)
        digits[i] = "0123456789ABCDEF"[value & 0xF];
    AppendNumber(out, directive, std::string(), digits, false);
}

// The length of s up to its terminator, reading no unit beyond limit.
template <class T> size_t BoundedLength(const T* s, long long limit) {
    size_t n = 0;
    if (limit < 0) {
        while (s[n] != 0)
            ++n;
    } else {
        // The limit is tested before the unit is read, so "%.4s" may be given four units without a
        // terminator.
        while (n < static_cast<size_t>(limit) && s[n] != 0)
            ++n;
    }
    return n;
}

// A precision counts units of the argument's own width. Text that changes width is cut on
// a whole character of the source, so no half of a pair reaches the converter.
template <class Unit, class Src>
void FormatText(std::basic_string<Unit>& out, const Directive& directive, const Src* s) {
    size_t start = out.size();
    // A null pointer prints "(null)" instead of being read, and a precision cuts this text too:
    // "%.3s" gives "(nu".
    if (!s) {
        static constexpr char kNull[] = "(null)";
        size_t n = sizeof(kNull) - 1;
        if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < n)
            n = static_cast<size_t>(directive.precision);
        AppendAscii(out, kNull, n);
    } else {
        size_t n = BoundedLength(s, directive.precision);
        if constexpr (!std::is_same_v<Unit, Src>) {
            // A character can have been split only if the text reached the precision. With two
            // surrogate pairs and "%.3ls" in an 8-bit format, the third unit is a high surrogate,
            // so n drops to 2. Text of the output's own width is cut exactly at the precision.
            if (directive.precision >= 0 && n == static_cast<size_t>(directive.precision)) {
                if constexpr (std::is_same_v<Src, char>)
                    n = platform_internal::AnsiWholeCharPrefix(s, n);
                else if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF)
                    --n;
            }
        }
        AppendText(out, s, n);
    }
    PadField(out, start, directive);
}

template <class Unit, class Src>
void FormatChar(std::basic_string<Unit>& out, const Directive& directive, Src c) {
    size_t start = out.size();
    // The length is given as 1, so in the same-width case a zero character is appended like any
    // other. Precision plays no part here.
    AppendText(out, &c, 1);
    PadField(out, start, directive);
}

// Variadic calls promote char and short to int, so those are read as int and cut back: 300 with
// "%hhd" prints 44. Size::Long takes the default branch and reads an int, so an argument for "%ld"
// must be 32 bits wide even where the host's long is 64.
int64_t ReadSigned(Size size, ArgList& args) {
    switch (size) {
        case Size::Char:
            return static_cast<signed char>(va_arg(args.ap, int));
        case Size::Short:
            return static_cast<short>(va_arg(args.ap, int));
        case Size::Int64:
        case Size::LongDouble:
            return va_arg(args.ap, long long);
        case Size::Pointer:
            return va_arg(args.ap, intptr_t);
        default:
            return va_arg(args.ap, int);
    }
}

// The unsigned counterpart, with the same promotion and the same 32-bit rule for Size::Long: 70000
// with "%hu" prints 4464.
uint64_t ReadUnsigned(Size size, ArgList& args) {
    switch (size) {
        case Size::Char:
            return static_cast<unsigned char>(va_arg(args.ap, unsigned int));
        case Size::Short:
            return static_cast<unsigned short>(va_arg(args.ap, unsigned int));
        case Size::Int64:
        case Size::LongDouble:
            return va_arg(args.ap, unsigned long long);
        case Size::Pointer:
            return va_arg(args.ap, uintptr_t);
        default:
            return va_arg(args.ap, unsigned int);
    }
}

template <class Unit> bool IsDigit(Unit c) {
    return c >= '0' && c <= '9';
}

// Reads digits into value; false when the number would not fit an int.
template <class Unit> bool ReadCount(const Unit*& f, long long& value) {
    // No digits at all give 0, so "%.f" means precision 0. Testing after each digit keeps the long
    // long from overflowing however long the number is; on failure f stands just past the digit
    // that went over.
    value = 0;
    while (IsDigit(*f)) {
        value = value * 10 + (*f++ - '0');
        if (value > INT_MAX)
            return false;
    }
    return true;
}

// One engine for both widths. A conversion it does not know is copied as it stands.
template <class Unit> void FormatInto(std::basic_string<Unit>& out, const Unit* f, ArgList& args) {
    constexpr bool wideFormat = std::is_same_v<Unit, char16_t>;
    while (*f != 0) {
        if (*f != '%') {
            const Unit* run = f;
            while (*f != 0 && *f != '%')
                ++f;
            out.append(run, static_cast<size_t>(f - run));
            continue;
        }
        // Remembered so that a directive which turns out to be unknown can be copied whole.
        const Unit* start = f++;
        Directive directive;
        // Flags may come in any order and may repeat. A 0 is taken as a flag here, so a width
        // never starts with one.
        for (;; ++f) {
            if (*f == '-')
                directive.left = true;
            else if (*f == '+')
                directive.plus = true;
            else if (*f == ' ')
                directive.space = true;
            else if (*f == '#')
                directive.alt = true;
            else if (*f == '0')
                directive.zero = true;
            else
                break;
        }
        bool valid = true;
        if (*f == '*') {
            ++f;
            int width = va_arg(args.ap, int);
            // A negative width argument means '-' and its absolute value. INT_MIN has no positive
            // counterpart in an int and becomes INT_MAX.
            if (width < 0) {
                directive.left = true;
                width = width == INT_MIN ? INT_MAX : -width;
            }
            directive.width = static_cast<size_t>(width);
        } else {
            long long width = 0;
            valid = ReadCount(f, width);
            directive.width = static_cast<size_t>(width);
        }
        if (valid && *f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                int precision = va_arg(args.ap, int);
                // A negative precision argument counts as none given, so the conversion's default
                // applies.
                directive.precision = precision < 0 ? -1 : precision;
            } else {
                valid = ReadCount(f, directive.precision);
            }
        }
        // Each prefix moves f to the conversion letter. Looking ahead stays inside the string:
        // f[1] is at worst the terminator, and f[2] is read only after f[1] matched.
        if (valid) {
            switch (*f) {
                case 'h':
                    directive.size = f[1] == 'h' ? Size::Char : Size::Short;
                    f += f[1] == 'h' ? 2 : 1;
                    break;
                case 'l':
                    directive.size = f[1] == 'l' ? Size::Int64 : Size::Long;
                    f += f[1] == 'l' ? 2 : 1;
                    break;
                case 'w':
                    directive.size = Size::Wide;
                    ++f;
                    break;
                case 'L':
                    directive.size = Size::LongDouble;
                    ++f;
                    break;
                case 'j':
                    directive.size = Size::Int64;
                    ++f;
                    break;
                case 'z':
                case 't':
                    directive.size = Size::Pointer;
                    ++f;
                    break;
                case 'I':
                    if (f[1] == '6' && f[2] == '4') {
                        directive.size = Size::Int64;
                        f += 3;
                    } else if (f[1] == '3' && f[2] == '2') {
                        directive.size = Size::Default;
                        f += 3;
                    } else {
                        directive.size = Size::Pointer;
                        ++f;
                    }
                    break;
                default:
                    break;
            }
        }
        // A width or precision that is too large gives conversion 0, which leads to the default
        // branch and is copied as text.
        Unit conversion = valid ? *f : Unit(0);
        // Which width a character or text argument has: h makes it 8-bit, l and w UTF-16;
        // otherwise lower case is the format's own width and upper case the other.
        bool wideArgument = conversion == 's' || conversion == 'c' ? wideFormat : !wideFormat;
        // A size prefix overrides the letter: "%hs" reads 8-bit text in a UTF-16 format, and "%ls"
        // reads UTF-16 in an 8-bit one.
        if (directive.size == Size::Short || directive.size == Size::Char)
            wideArgument = false;
        else if (directive.size == Size::Long || directive.size == Size::Wide ||
                 directive.size == Size::Int64)
            wideArgument = true;
        switch (conversion) {
            case 'd':
            case 'i': {
                int64_t v = ReadSigned(directive.size, args);
                // Negated as unsigned, because the lowest int64_t has no positive counterpart;
                // this way it gives 2^63 without signed overflow.
                uint64_t magnitude =
                    v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                FormatInteger(out, directive, static_cast<char>(conversion), v < 0, magnitude);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                FormatInteger(out, directive, static_cast<char>(conversion), false,
                              ReadUnsigned(directive.size, args));
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                FormatFloat(out, directive, static_cast<char>(conversion), args);
                break;
            case 'p':
                FormatPointer(out, directive, args);
                break;
            case 'c':
            case 'C':
                // Either kind of character arrives promoted to int, so it is read as int and then
                // narrowed.
                if (wideArgument)
                    FormatChar(out, directive, static_cast<char16_t>(va_arg(args.ap, int)));
                else
                    FormatChar(out, directive, static_cast<char>(va_arg(args.ap, int)));
                break;
            case 's':
            case 'S':
                if (wideArgument)
                    FormatText(out, directive, va_arg(args.ap, const char16_t*));
                else
                    FormatText(out, directive, va_arg(args.ap, const char*));
                break;
            case 'n':
                // Writing through %n lets a format string write to memory: the argument is
                // taken and nothing is stored.
                (void)va_arg(args.ap, void*);
                break;
            case '%':
                // Flags and width are ignored here: "%5%" prints a single percent sign.
                out.push_back(static_cast<Unit>('%'));
                break;
            default:
                // Copies from the percent sign through the current unit, so "%y" comes out as
                // "%y". At the end of the format f stays on the terminator so that the outer loop
                // stops. The continue skips the ++f below, as f has already moved on. Arguments
                // taken for a '*' stay consumed.
                if (*f != 0)
                    ++f;
                out.append(start, static_cast<size_t>(f - start));
                continue;
        }
        ++f;
    }
}

template <class Unit> std::basic_string<Unit> FormatAll(const Unit* format, va_list args) {
    std::basic_string<Unit> out;
    if (!format)
        return out;
    ArgList list;
    // Working on a copy leaves the caller's list where it was, so the same arguments can be
    // measured first and formatted afterwards.
    va_copy(list.ap, args);
    FormatInto(out, format, list);
    va_end(list.ap);
    return out;
}

// Windows _vsnprintf: the whole text and a terminator when there is room, the text alone
// when it just fits, else count units and -1. A null buffer with count 0 asks the length.
template <class Unit>
int FormatCounted(Unit* buffer, size_t count, const Unit* format, va_list args) {
    if (!format || (!buffer && count > 0))
        return -1;
    std::basic_string<Unit> text = FormatAll(format, args);
    size_t length = text.size();
    if (length > static_cast<size_t>(INT_MAX))
        return -1;
    if (!buffer)
        return static_cast<int>(length);
    // For "abc", a count of 4 stores the text and its terminator and returns 3. A count of 3
    // stores the three letters alone and returns 3, and a count of 2 stores "ab" and returns -1.
    if (length < count) {
        std::memcpy(buffer, text.c_str(), (length + 1) * sizeof(Unit));
        return static_cast<int>(length);
    }
    // No terminator is written on this path, so the caller must not treat the buffer as a
    // terminated string. Here count is at most length, so the copy stays inside the text.
    std::memcpy(buffer, text.data(), count * sizeof(Unit));
    return length == count ? static_cast<int>(length) : -1;
}

template <class Unit> int FormatLength(const Unit* format, va_list args) {
    if (!format)
        return -1;
    // Formats the complete text just to count it. The terminator is not included, so a buffer for
    // the result needs one unit more.
    size_t length = FormatAll(format, args).size();
    return length > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(length);
}

} // namespace

int _vscprintf(const char* format, va_list args) {
    return FormatLength(format, args);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatCounted(buffer, count, format, args);
    va_end(args);
    return n;
}

// Both count and the result are in UTF-16 units, not bytes.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatCounted(buffer, count, format, args);
    va_end(args);
    return n;
}

// Returns the text uncut, with no limit from a buffer; a null format gives an empty string.
std::string FormatVA(const char* format, va_list args) {
    return FormatAll(format, args);
}

std::u16string FormatVW(const WCHAR* format, va_list args) {
    return FormatAll(format, args);
}
