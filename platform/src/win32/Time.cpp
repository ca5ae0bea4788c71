/*
 * Turns the host's clock and time zone into Win32 ticks (100 ns since 1601), calendar fields and
 * 32-bit counts of seconds since 1970. Wall-clock readers go through NowTicks and zone readers
 * through GetTimeZoneInformation; both look at the mutex-guarded pinned state first, so one pin
 * reaches every caller. Calendar work meets in DaysFromCivil and CivilFromDays, which count days
 * from 1970. timeGetTime stands apart: it reads the monotonic clock and ignores a pinned time.
 */
#include "platform/Time.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <mutex>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "win32/LastErrorInternal.h"

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
// The 369 years hold 89 leap days, so 134,774 days of 86,400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr int64_t kSecondsPerDay = 86'400;

// What tests have pinned. The lock keeps a reader from seeing half a zone.
struct PinnedTime {
    // Not recursive: code holding it must not call NowTicks or GetTimeZoneInformation.
    std::mutex lock;
    bool clockPinned = false;
    // In FILETIME ticks; meaningful only while clockPinned is true.
    uint64_t now = 0;
    bool zonePinned = false;
    TIME_ZONE_INFORMATION zone{};
    // Returned along with the pinned zone; TIME_ZONE_ID_INVALID makes the query fail instead.
    DWORD zoneResult = TIME_ZONE_ID_UNKNOWN;
};

// Built on first use, so it is ready even for a call made during static initialisation.
PinnedTime& Pinned() {
    static PinnedTime pinned;
    return pinned;
}

// The clock in FILETIME ticks.
uint64_t NowTicks() {
    {
        PinnedTime& p = Pinned();
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.clockPinned)
            return p.now;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The shift to 1601 happens in whole seconds before scaling; the nanoseconds then add up to
    // 9,999,999 ticks.
    return static_cast<uint64_t>((ts.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond +
                                 ts.tv_nsec / 100);
}

// Rounds towards negative infinity where C++ division truncates towards zero: -1 second over
// 86,400 gives day -1, not 0. That keeps the remainder non-negative for dates before 1970. The
// divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12), and back; exact
// over the whole range by counting in 400-year eras.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Years are counted from March, so the leap day falls at the end of a year and cannot shift
    // the months before it. January and February belong to the year before.
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // The term (153 * m + 2) / 5 gives the days before month m counted from March, following the
    // 31, 30, 31, 30, 31 pattern. For 1 January m is 10, which gives 306.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146,097 days, and 719,468 is the count from the start of era 0 to 1970-01-01.
    // That date has era 4 and day 135,080 within it: 584,388 + 135,080 - 719,468 = 0.
    return era * 146'097 + dayOfEra - 719'468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719'468;
    const int64_t era = FloorDiv(days, 146'097);
    const int64_t dayOfEra = days - era * 146'097;
    // Takes out the leap days before dividing by 365. Day 135,080 of the era becomes (135,080 - 92
    // + 3 - 0) / 365 = 369, that is 1969 counted from March.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February go back to the following calendar year, undoing the shift in
    // DaysFromCivil.
    year = yearOfEra + era * 400 + (month <= 2);
}

// 0 = Sunday; 1970-01-01 was a Thursday.
int DayOfWeek(int64_t days) {
    // FloorDiv keeps the result in 0 to 6 for days before 1970 too: day -5 gives -1 + 7 = 6, a
    // Saturday.
    return static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);
}

SYSTEMTIME SystemTimeFromTicks(uint64_t ticks) {
    // Negative for ticks before 1970, which the floored split below handles. The largest tick
    // count lands near year 60,000, so the year still fits a WORD.
    const int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(days));
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(secondOfDay / 3600);
    st.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    st.wSecond = static_cast<WORD>(secondOfDay % 60);
    st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10'000);
    return st;
}

// Fills at most 31 characters and always terminates; a null source gives an empty name. The cast
// through unsigned char keeps bytes above 127 from being sign-extended.
void CopyName(WCHAR (&to)[32], const char* from) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < std::size(to); ++i)
        to[i] = static_cast<unsigned char>(from[i]);
    to[i] = 0;
}

// The system's zone, read through the C library: the offset in force now, and the zone's
// standard and daylight offsets found by looking a quarter, a half and three quarters of a
// year ahead.
DWORD SystemTimeZone(TIME_ZONE_INFORMATION* info, int64_t now) {
    tzset(); // localtime_r alone does not notice a changed TZ
    bool daylightNow = false;
    bool haveStandard = false;
    bool haveDaylight = false;
    std::tm standard{};
    std::tm daylight{};
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Samples lie 0, 91, 182 and 273 days ahead, so either hemisphere's daylight period can be
        // met whatever the season now.
        const time_t t = static_cast<time_t>(now + quarter * 91 * kSecondsPerDay);
        std::tm local{};
        if (!localtime_r(&t, &local)) {
            SetLastError(Win32ErrorFromErrno(errno));
            return TIME_ZONE_ID_INVALID;
        }
        // A negative tm_isdst means unknown and counts as standard time.
        const bool isDaylight = local.tm_isdst > 0;
        if (quarter == 0)
            daylightNow = isDaylight;
        if (isDaylight && !haveDaylight) {
            daylight = local;
            haveDaylight = true;
        } else if (!isDaylight && !haveStandard) {
            standard = local;
            haveStandard = true;
        }
    }
    if (!haveStandard) { // a zone that never leaves daylight time: no rules to speak of
        standard = daylight;
        haveDaylight = false;
    }
    *info = TIME_ZONE_INFORMATION{};
    // Win32 counts minutes from local time to UTC, the opposite sign of tm_gmtoff: an offset of
    // -18,000 seconds gives a Bias of 300.
    info->Bias = static_cast<LONG>(-standard.tm_gmtoff / 60);
    CopyName(info->StandardName, standard.tm_zone);
    if (!haveDaylight)
        return TIME_ZONE_ID_UNKNOWN;
    // Relative to Bias, not to UTC: moving from -18,000 to -14,400 seconds gives -60. The
    // transition dates stay zero, as this function does not look for them.
    info->DaylightBias = static_cast<LONG>(-(daylight.tm_gmtoff - standard.tm_gmtoff) / 60);
    CopyName(info->DaylightName, daylight.tm_zone);
    return daylightNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void BreakDownTime(int64_t seconds, std::tm* fields) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    fields->tm_sec = static_cast<int>(secondOfDay % 60);
    fields->tm_min = static_cast<int>(secondOfDay / 60 % 60);
    fields->tm_hour = static_cast<int>(secondOfDay / 3600);
    fields->tm_mday = day;
    fields->tm_mon = month - 1;
    fields->tm_year = static_cast<int>(year - 1900);
    fields->tm_wday = DayOfWeek(days);
    // Zero-based: 1 January gives 0.
    fields->tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
    fields->tm_isdst = 0;
}

} // namespace

void GetSystemTimeAsFileTime(FILETIME* time) {
    const uint64_t ticks = NowTicks();
    time->dwLowDateTime = static_cast<DWORD>(ticks);
    time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

void GetSystemTime(SYSTEMTIME* time) {
    *time = SystemTimeFromTicks(NowTicks());
}

namespace {

// Minutes to add to local time for UTC, as in force now; 0 when the zone cannot be read.
int64_t BiasNow() {
    // May leave a last error behind when the zone cannot be read, so both callers save and restore
    // it.
    TIME_ZONE_INFORMATION zone{};
    int64_t biasMinutes = 0;
    switch (GetTimeZoneInformation(&zone)) {
        case TIME_ZONE_ID_STANDARD:
            biasMinutes = zone.Bias + zone.StandardBias;
            break;
        case TIME_ZONE_ID_DAYLIGHT:
            biasMinutes = zone.Bias + zone.DaylightBias;
            break;
        // Without daylight rules only Bias applies.
        case TIME_ZONE_ID_UNKNOWN:
            biasMinutes = zone.Bias;
            break;
        default:
            break;
    }
    return biasMinutes;
}

} // namespace

void GetLocalTime(SYSTEMTIME* time) {
    const DWORD savedError = GetLastError(); // this call never reports an error
    const int64_t biasMinutes = BiasNow();
    SetLastError(savedError);
    // Local time is UTC minus the bias. A result before 1601 is clamped to zero, since the
    // unsigned conversion would turn it into a far future date.
    const int64_t ticks = static_cast<int64_t>(NowTicks()) - biasMinutes * 60 * kTicksPerSecond;
    *time = SystemTimeFromTicks(static_cast<uint64_t>(ticks < 0 ? 0 : ticks));
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info) {
    {
        PinnedTime& p = Pinned();
        // The inner block releases the lock before NowTicks takes the same mutex; holding it over
        // that call would deadlock.
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.zonePinned) {
            if (p.zoneResult == TIME_ZONE_ID_INVALID) {
                SetLastError(ERROR_INVALID_FUNCTION);
                return TIME_ZONE_ID_INVALID;
            }
            *info = p.zone;
            return p.zoneResult;
        }
    }
    const int64_t now = static_cast<int64_t>(NowTicks() / kTicksPerSecond) - kSecondsFrom1601To1970;
    return SystemTimeZone(info, now);
}

// Null returns to the real clock.
void PinSystemTime(const FILETIME* now) {
    PinnedTime& p = Pinned();
    std::lock_guard<std::mutex> guard(p.lock);
    p.clockPinned = now != nullptr;
    if (now)
        p.now = static_cast<uint64_t>(now->dwHighDateTime) << 32 | now->dwLowDateTime;
}

// Null returns to the system's zone and leaves the stored one unused. To pin a failure, pass a
// non-null info with TIME_ZONE_ID_INVALID.
void PinTimeZone(const TIME_ZONE_INFORMATION* info, DWORD result) {
    PinnedTime& p = Pinned();
    std::lock_guard<std::mutex> guard(p.lock);
    p.zonePinned = info != nullptr;
    if (info) {
        p.zone = *info;
        p.zoneResult = result;
    }
}

LONG _time32(LONG* result) {
    const int64_t seconds =
        static_cast<int64_t>(NowTicks() / kTicksPerSecond) - kSecondsFrom1601To1970;
    // A signed 32-bit count ends in January 2038; times outside its range give -1, in the result
    // as well as the return value.
    const LONG count = seconds < 0 || seconds > INT32_MAX ? -1 : static_cast<LONG>(seconds);
    if (result)
        *result = count;
    return count;
}

int _gmtime32_s(std::tm* fields, const LONG* time) {
    if (!fields || !time || *time < 0)
        return EINVAL;
    BreakDownTime(*time, fields);
    return 0;
}

// Reads the fields as UTC, ignoring tm_isdst, and rewrites them in normal form on success. On
// failure it returns -1 and leaves them untouched.
LONG _mkgmtime32(std::tm* fields) {
    if (!fields)
        return -1;
    int64_t year = fields->tm_year;
    int64_t month = fields->tm_mon;
    // 1969 and 2039 are let in because the other fields may carry the time back into range: 32
    // December 1969 is second 0.
    if (year < 69 || year > 139)
        return -1;
    if (month < 0 || month > 11) {
        // Carries whole years out of the month. Month 14 of year 123 becomes month 2 of 124; month
        // -1 of 124 becomes month 11 of 123, as the remainder keeps its sign.
        year += month / 12;
        month %= 12;
        if (month < 0) {
            month += 12;
            --year;
        }
        if (year < 69 || year > 139)
            return -1;
    }
    static constexpr int kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334};
    // Every step must stay a signed 32-bit count, as the run-time's arithmetic was.
    bool overflow = false;
    // Sums in 64 bits, so the check itself cannot overflow; once set, the flag stays set even if
    // later terms bring the sum back.
    auto add = [&overflow](int64_t total, int64_t term) {
        const int64_t sum = total + term;
        if (term < INT32_MIN || term > INT32_MAX || sum < INT32_MIN || sum > INT32_MAX)
            overflow = true;
        return sum;
    };
    // Dividing by 4 suffices for leap years here, since 2000 was one and 2100 is out of range.
    int64_t days = kDaysBeforeMonth[month] + (year % 4 == 0 && month > 1 ? 1 : 0);
    days = add(days, 365 * (year - 70) + (year - 1) / 4 - 17); // leap years 1972 onwards
    days = add(days, int64_t{fields->tm_mday} - 1);
    int64_t count = add(0, days * kSecondsPerDay);
    count = add(count, int64_t{fields->tm_hour} * 3600);
    count = add(count, int64_t{fields->tm_min} * 60);
    count = add(count, fields->tm_sec);
    if (overflow || count < 0)
        return -1;
    BreakDownTime(count, fields);
    return static_cast<LONG>(count);
}

BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime) {
    const int day = fatDate & 0x1F;
    const int month = (fatDate >> 5) & 0x0F;
    const int64_t year = 1980 + (fatDate >> 9);
    const int seconds = (fatTime & 0x1F) * 2;
    const int minutes = (fatTime >> 5) & 0x3F;
    const int hours = fatTime >> 11;
    // The bit fields can hold more than a clock allows: five bits of two-second units reach 62,
    // six bits of minutes reach 63. Date 0x0021 is day 1, month 1, 1980.
    if (day < 1 || day > 31 || month < 1 || month > 12 || seconds > 59 || minutes > 59 ||
        hours > 23 || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t total = (DaysFromCivil(year, month, day) * kSecondsPerDay + hours * 3600 +
                           minutes * 60 + seconds + kSecondsFrom1601To1970) *
                          kTicksPerSecond;
    fileTime->dwLowDateTime = static_cast<DWORD>(total);
    fileTime->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(total) >> 32);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localTime, LPFILETIME fileTime) {
    if (!localTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD savedError = GetLastError();
    // Applies the bias in force now, not the one at the given date.
    const int64_t bias = BiasNow() * 60 * kTicksPerSecond;
    SetLastError(savedError);
    const uint64_t ticks =
        (static_cast<uint64_t>(localTime->dwHighDateTime) << 32) | localTime->dwLowDateTime;
    const uint64_t result = ticks + static_cast<uint64_t>(bias);
    // Unsigned wrap shows as movement against the bias: adding a negative one must not raise the
    // value, nor a positive one lower it.
    if ((bias < 0 && result > ticks) || (bias > 0 && result < ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fileTime->dwLowDateTime = static_cast<DWORD>(result);
    fileTime->dwHighDateTime = static_cast<DWORD>(result >> 32);
    return TRUE;
}

DWORD timeGetTime() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned subtraction still
    // measures shorter intervals across the wrap.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
