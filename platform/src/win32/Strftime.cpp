// strftime of the Windows run-time's "C" locale, one engine for both widths.

#include <iterator>
#include <string>

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "platform/Time.h"

namespace {

// Indexed directly by tm_wday, where 0 is Sunday, so the order of the entries is part of the
// result. Conversion checks the range before it touches a table.
constexpr const char* kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// Indexed by tm_mon, which counts from 0: 0 gives Jan and 11 gives Dec.
constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// The zone's name for fields with this daylight flag; empty when the zone cannot be read.
// Formatting leaves the caller's last error as it was.
std::u16string ZoneName(const std::tm& fields) {
    // GetTimeZoneInformation may set the last error, so the value is saved here and put back
    // whether the call succeeds or not.
    const DWORD savedError = GetLastError();
    TIME_ZONE_INFORMATION zone{};
    const DWORD result = GetTimeZoneInformation(&zone);
    SetLastError(savedError);
    if (result == TIME_ZONE_ID_INVALID)
        return {};
    // A negative tm_isdst means the daylight state is unknown and takes the standard name, just as
    // 0 does.
    const WCHAR* name = fields.tm_isdst > 0 ? zone.DaylightName : zone.StandardName;
    std::u16string text;
    // The bound matters as well as the terminator: a name that fills its whole array has no zero
    // at the end.
    for (size_t i = 0; i < std::size(zone.StandardName) && name[i]; ++i)
        text += name[i];
    return text;
}

// Builds the text for one format string in m_text, in the caller's character width. Format walks
// the string and hands each conversion letter to Conversion, which calls itself for the composite
// forms c and x. After a failed Format, m_text may hold part of the text and must not be used.
template <class Char> class TimeFormatter {
public:
    explicit TimeFormatter(const std::tm& fields) : m_fields(fields) {}

    // False when a month or weekday lies outside its table.
    bool Format(const Char* format) {
        // Ordinary characters are copied as they stand. A conversion takes two characters, or
        // three with the # flag, and p is left on its last one so that the loop's step moves past
        // it.
        for (const Char* p = format; *p; ++p) {
            if (*p != Char('%')) {
                m_text += *p;
                continue;
            }
            bool alternate = p[1] == Char('#');
            if (alternate)
                ++p;
            // A format that ends in a lone % or in %# has no letter to convert. The loop stops
            // there, the text built so far is kept and the call still succeeds.
            if (!p[1])
                break;
            if (!Conversion(*++p, alternate))
                return false;
        }
        return true;
    }

    const std::basic_string<Char>& Text() const { return m_text; }

private:
    // Widens byte by byte, which is right only for ASCII, where both widths share the same codes.
    // Zone names can hold other characters and so go through Zone instead.
    void Ascii(const char* text) {
        for (; *text; ++text)
            m_text += static_cast<Char>(*text);
    }

    // The number with at least width digits; the alternate form drops leading zeros.
    void Number(int value, int width, bool alternate) {
        // Widening to long long before the sign is changed keeps the smallest int from
        // overflowing. The sign goes in after the padding, so -5 with width 2 becomes -05.
        std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
        if (!alternate && digits.size() < static_cast<size_t>(width))
            digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
        if (value < 0)
            digits.insert(0, 1, '-');
        Ascii(digits.c_str());
    }

    void Zone() {
        const std::u16string name = ZoneName(m_fields);
        if (name.empty())
            return;
        // Chosen at compile time, because each branch compiles for one width only. Narrow text
        // gets the name in the ANSI code page: the first call measures the bytes and the second
        // fills them. The explicit length means no terminator is counted or written.
        if constexpr (sizeof(Char) == 1) {
            const int length = static_cast<int>(name.size());
            const int size =
                WideCharToMultiByte(CP_ACP, 0, name.data(), length, nullptr, 0, nullptr, nullptr);
            std::string bytes(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(CP_ACP, 0, name.data(), length, bytes.data(), size, nullptr,
                                nullptr);
            m_text += bytes;
        } else {
            m_text += name;
        }
    }

    bool Conversion(Char c, bool alternate) {
        const std::tm& f = m_fields;
        // Only the conversions that read a name table refuse a bad month or weekday. The numeric
        // ones print whatever the field holds, so a tm_mon of 12 gives 13 for %m but makes %B
        // fail.
        const bool monthOk = f.tm_mon >= 0 && f.tm_mon < 12;
        const bool dayOk = f.tm_wday >= 0 && f.tm_wday < 7;
        switch (c) {
            case Char('a'):
            case Char('A'):
                if (!dayOk)
                    return false;
                Ascii(c == Char('a') ? kShortDays[f.tm_wday] : kLongDays[f.tm_wday]);
                break;
            case Char('b'):
            case Char('B'):
                if (!monthOk)
                    return false;
                Ascii(c == Char('b') ? kShortMonths[f.tm_mon] : kLongMonths[f.tm_mon]);
                break;
            case Char(
                'c'): // "C" locale: 01/15/10 08:05:09; long: Friday, January 15, 2010, 08:05:09
                if (!Conversion(Char('x'), alternate))
                    return false;
                Ascii(alternate ? ", " : " ");
                // The result can be ignored because the X conversion uses no table and cannot
                // fail.
                Conversion(Char('X'), false);
                break;
            case Char('x'):
                if (alternate) {
                    if (!Conversion(Char('A'), false))
                        return false;
                    Ascii(", ");
                    if (!Conversion(Char('B'), false))
                        return false;
                    m_text += Char(' ');
                    Number(f.tm_mday, 2, false);
                    Ascii(", ");
                    Number(f.tm_year + 1900, 4, false);
                } else {
                    Number(f.tm_mon + 1, 2, false);
                    m_text += Char('/');
                    Number(f.tm_mday, 2, false);
                    m_text += Char('/');
                    // The remainder of a negative year is negative in C++, so 100 is added and the
                    // remainder taken again. A tm_year of 110 is 2010 and gives 10; a tm_year of
                    // -1901 is year -1 and gives 99.
                    Number(((f.tm_year + 1900) % 100 + 100) % 100, 2, false);
                }
                break;
            case Char('X'):
                Number(f.tm_hour, 2, false);
                m_text += Char(':');
                Number(f.tm_min, 2, false);
                m_text += Char(':');
                Number(f.tm_sec, 2, false);
                break;
            case Char('d'):
                Number(f.tm_mday, 2, alternate);
                break;
            case Char('H'):
                Number(f.tm_hour, 2, alternate);
                break;
            case Char('I'):
                // Hours 0 and 12 both show as 12, and 13 shows as 01.
                Number(f.tm_hour % 12 == 0 ? 12 : f.tm_hour % 12, 2, alternate);
                break;
            case Char('j'):
                Number(f.tm_yday + 1, 3, alternate);
                break;
            case Char('m'):
                Number(f.tm_mon + 1, 2, alternate);
                break;
            case Char('M'):
                Number(f.tm_min, 2, alternate);
                break;
            case Char('p'):
                Ascii(f.tm_hour < 12 ? "AM" : "PM");
                break;
            case Char('S'):
                Number(f.tm_sec, 2, alternate);
                break;
            case Char('U'): // weeks begin on Sunday; days before the first Sunday are week 0
                // In 2010, January 1 is a Friday: (0 + 7 - 5) / 7 is week 0. Sunday January 3
                // gives (2 + 7 - 0) / 7, which is week 1.
                Number((f.tm_yday + 7 - f.tm_wday) / 7, 2, alternate);
                break;
            case Char('W'): // weeks begin on Monday
                // (tm_wday + 6) % 7 renumbers the days so that Monday is 0 and Sunday is 6. Sunday
                // January 3, 2010 gives (2 + 7 - 6) / 7, week 0, and the Monday after it gives (3
                // + 7 - 0) / 7, week 1.
                Number((f.tm_yday + 7 - (f.tm_wday + 6) % 7) / 7, 2, alternate);
                break;
            case Char('w'):
                Number(f.tm_wday, 1, alternate);
                break;
            case Char('y'):
                Number(((f.tm_year + 1900) % 100 + 100) % 100, 2, alternate);
                break;
            case Char('Y'):
                Number(f.tm_year + 1900, 4, alternate);
                break;
            case Char('z'):
            case Char('Z'):
                Zone();
                break;
            case Char('%'):
                m_text += Char('%');
                break;
            default: // unknown conversions write nothing
                break;
        }
        return true;
    }

    // A reference, not a copy: the caller's tm must outlive the formatter.
    const std::tm& m_fields;
    std::basic_string<Char> m_text;
};

template <class Char>
size_t FormatTime(Char* buffer, size_t size, const Char* format, const std::tm* fields) {
    if (!buffer || size == 0)
        return 0;
    // Written before anything can fail, so each later return of 0 leaves an empty string in the
    // buffer.
    buffer[0] = 0;
    if (!format || !fields)
        return 0;
    TimeFormatter<Char> formatter(*fields);
    // The size must leave room for the terminator: 08:05:09 has 8 characters and needs a size of
    // 9. Text that does not fit is dropped whole, not cut. A return of 0 can also mean that the
    // format produced no text.
    if (!formatter.Format(format) || formatter.Text().size() >= size)
        return 0;
    formatter.Text().copy(buffer, formatter.Text().size());
    // basic_string::copy writes no terminator, so it is added here.
    buffer[formatter.Text().size()] = 0;
    return formatter.Text().size();
}

} // namespace

size_t strftime_c(char* buffer, size_t size, const char* format, const std::tm* fields) {
    return FormatTime(buffer, size, format, fields);
}

// The size and the result count WCHAR units, not bytes.
size_t wcsftime(WCHAR* buffer, size_t size, const WCHAR* format, const std::tm* fields) {
    return FormatTime(buffer, size, format, fields);
}
