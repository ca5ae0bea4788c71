#pragma once

// The system clock, the time zone, and the run-time time functions, with Windows rules:
//  - the clock and the zone can be pinned by tests (PinSystemTime, PinTimeZone); every
//    call below reads the pinned values when there are any;
//  - the time count is signed 32-bit seconds since 1970-01-01 00:00:00 UTC;
//  - strftime answers as the Windows run-time's "C" locale did (English names, its own
//    %c, %x and %X forms), from one engine for both widths, never from the Linux locale.

#include <cstddef>
#include <ctime>

#include "platform/Types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth; // 1 to 12
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// FILETIME (100-nanosecond intervals since 1601-01-01 00:00:00 UTC) is in platform/Types.h.

// Biases in minutes, UTC = local + bias. The layer reports the zone's biases and which
// of them is in force; it leaves StandardDate and DaylightDate zero (no transition rules).
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0; // the zone has no daylight time
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

PLATFORM_API void GetSystemTime(SYSTEMTIME* time);
PLATFORM_API void GetSystemTimeAsFileTime(FILETIME* time);
// UTC shifted by the bias in force now; UTC itself when the zone cannot be read.
PLATFORM_API void GetLocalTime(SYSTEMTIME* time);
// Which bias is in force at this moment, asked afresh on every call; TIME_ZONE_ID_INVALID
// with the last error set when the zone cannot be read.
PLATFORM_API DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info);

// An MS-DOS date and time (as zip entries carry them) as a FILETIME without a zone:
// date bits 9-15 year since 1980, 5-8 month, 0-4 day; time bits 11-15 hours, 5-10
// minutes, 0-4 seconds / 2. FALSE with ERROR_INVALID_PARAMETER for a field out of range.
PLATFORM_API BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime);
// Local to UTC with the bias in force now, as the system did (not the bias of that date).
PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* localTime, LPFILETIME fileTime);

// The run-time's 32-bit time functions.
// _time32: the current count; -1 when it does not fit in 32 bits.
PLATFORM_API LONG _time32(LONG* result);
// Breaks a count down as UTC (daylight flag 0); EINVAL for a negative count, with the
// fields untouched.
PLATFORM_API int _gmtime32_s(std::tm* fields, const LONG* time);
// The count of fields read as UTC, and the fields rewritten in normalised form. Years
// (since 1900) must lie in 69 to 139 before and after a month outside 0 to 11 moves whole
// years; other fields out of their ranges simply add. -1 (fields untouched) when a year is
// out of range, a step overflows 32 bits or the count falls before 1970.
PLATFORM_API LONG _mkgmtime32(std::tm* fields);

// strftime of the Windows run-time's "C" locale, both widths. Conversions: %a %A %b %B
// %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%; "#" after "%" drops leading
// zeros from numbers and gives the long forms of %c and %x. An unknown conversion writes
// nothing. %z and %Z give the zone's standard or daylight name (by the fields' daylight
// flag), nothing when the zone cannot be read. Returns the length written without the
// terminator; 0, with an empty buffer, when the text and its terminator do not fit or a
// month or weekday is out of range.
PLATFORM_API size_t strftime_c(char* buffer, size_t size, const char* format,
                               const std::tm* fields);
PLATFORM_API size_t wcsftime(WCHAR* buffer, size_t size, const WCHAR* format,
                             const std::tm* fields);

// Milliseconds of a monotonic clock that wraps at 2^32, for measuring intervals; it is
// not moved by PinSystemTime.
PLATFORM_API DWORD timeGetTime();
