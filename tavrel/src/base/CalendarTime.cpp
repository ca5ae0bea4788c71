/*
 * Converts 32-bit Unix times, times of day and FILETIMEs between UTC and local time, and formats
 * them as text. Conversions take the system's present bias from CurrentBias, whatever date is
 * being converted, and apply it through Shift for counts of seconds or ShiftTimeOfDay for
 * timecodes. The formatting functions that take a time break it into fields first and then call
 * the overload that takes std::tm.
 */
#include "tavrel/CalendarTime.h"

#include <cstdint>

#include "platform/LastError.h"

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr size_t kFormatBufferSize = 4096;

// The bias in seconds in force now. It is asked for on every use rather than kept, so a
// long-running process follows daylight-saving changes; a zone the system cannot tell
// counts as UTC rather than ending the process.
int64_t CurrentBias() {
    // The time zone query may change the thread's last error; restoring it keeps a mere time
    // conversion from hiding an error the caller has yet to read.
    const DWORD savedError = GetLastError();
    TIME_ZONE_INFORMATION zone{};
    const DWORD result = GetTimeZoneInformation(&zone);
    SetLastError(savedError);
    switch (result) {
        case TIME_ZONE_ID_DAYLIGHT:
            // Biases are minutes to add to local time to get UTC. Bias -60 with DaylightBias -60
            // gives -7200 seconds, so going to local time adds two hours.
            return (int64_t{zone.Bias} + zone.DaylightBias) * 60;
        case TIME_ZONE_ID_STANDARD:
            return (int64_t{zone.Bias} + zone.StandardBias) * 60;
        case TIME_ZONE_ID_UNKNOWN:
            return int64_t{zone.Bias} * 60;
        default:
            return 0;
    }
}

// The count's own 32-bit arithmetic: it wraps rather than overflowing, and a negative
// result moves on by a day.
LONG Shift(LONG t, int64_t by) {
    auto shifted = static_cast<LONG>(static_cast<uint32_t>(t + by));
    // With t = 3600 and by = -18000 the sum is -14400, which becomes 72000: the time of day,
    // 20:00, is right, while the date stays at 1 January 1970 instead of falling before it.
    if (shifted < 0)
        shifted = static_cast<LONG>(shifted + kSecondsPerDay);
    return shifted;
}

CTimecode ShiftTimeOfDay(const CTimecode& t, int64_t by) {
    const DWORD packed = t.GetAsDWORD();
    // Hours, minutes and seconds lie in the top three bytes; the lowest byte is carried over
    // unchanged. 00:30:00 less an hour is -1800, which becomes 84600, or 23:30:00. Past midnight,
    // 88200 becomes 00:30:00 through the % 24 below.
    int64_t s = (packed >> 24) * 3600 + (packed >> 16 & 0xFF) * 60 + (packed >> 8 & 0xFF) + by;
    if (s < 0)
        s += kSecondsPerDay;
    return CTimecode(static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                     static_cast<int>(s % 60), static_cast<int>(packed & 0xFF));
}

} // namespace

LONG time_GetCurrentTime(int local) {
    const LONG now = _time32(nullptr);
    return local ? time_UTCToLocal(now) : now;
}

LONG time_UTCToLocal(LONG t) {
    return Shift(t, -CurrentBias());
}

LONG time_LocalToUTC(LONG t) {
    return Shift(t, CurrentBias());
}

int time_GetTimeStructure(std::tm& fields, LONG t, int local) {
    if (local)
        t = time_UTCToLocal(t);
    // The shift has already been made, so the UTC breakdown yields local fields without using the
    // C runtime's own zone rules.
    return _gmtime32_s(&fields, &t) == 0 ? 1 : 0;
}

LONG time_GetTimeValue(std::tm& fields, int local) {
    const LONG t = _mkgmtime32(&fields);
    // The failure value must be caught before the shift, which would turn -1 into an
    // ordinary-looking time.
    if (t == -1)
        return -1;
    return local ? time_LocalToUTC(t) : t;
}

void time_FormatString(CString& text, const char* format, const std::tm& fields) {
    char buffer[kFormatBufferSize];
    strftime_c(buffer, sizeof buffer, format, &fields);
    text = buffer;
}

void time_FormatString(StringA& text, const char* format, const std::tm& fields) {
    char buffer[kFormatBufferSize];
    strftime_c(buffer, sizeof buffer, format, &fields);
    text = buffer;
}

void time_FormatString(StringW& text, const WCHAR* format, const std::tm& fields) {
    WCHAR buffer[kFormatBufferSize];
    wcsftime(buffer, kFormatBufferSize, format, &fields);
    text = buffer;
}

void time_FormatString(CString& text, const char* format, LONG t, int local) {
    std::tm fields{};
    if (time_GetTimeStructure(fields, t, local))
        time_FormatString(text, format, fields);
    else
        text.Empty();
}

void time_FormatString(StringA& text, const char* format, LONG t, int local) {
    std::tm fields{};
    if (time_GetTimeStructure(fields, t, local))
        time_FormatString(text, format, fields);
    else
        text.Empty();
}

void time_FormatString(StringW& text, const WCHAR* format, LONG t, int local) {
    std::tm fields{};
    if (time_GetTimeStructure(fields, t, local))
        time_FormatString(text, format, fields);
    else
        text.Empty();
}

void time_FormatCurrentTime(CString& text, const char* format, int local) {
    // The time is fetched as UTC because the formatting call applies the local shift itself;
    // asking for local time here would shift twice.
    time_FormatString(text, format, time_GetCurrentTime(0), local);
}

void time_FormatCurrentTime(StringA& text, const char* format, int local) {
    time_FormatString(text, format, time_GetCurrentTime(0), local);
}

void time_FormatCurrentTime(StringW& text, const WCHAR* format, int local) {
    time_FormatString(text, format, time_GetCurrentTime(0), local);
}

CTimecode time_UTCToLocal(const CTimecode& t) {
    return ShiftTimeOfDay(t, -CurrentBias());
}

CTimecode time_LocalToUTC(const CTimecode& t) {
    return ShiftTimeOfDay(t, CurrentBias());
}

FILETIME FileTimeFromUnixTime(const LONG& t) {
    // FILETIME counts 100-nanosecond ticks from 1601, so t = 0 gives 116,444,736,000,000,000. The
    // sum is widened to 64 bits first, as the product far exceeds 32.
    const auto ticks =
        static_cast<uint64_t>((int64_t{t} + kSecondsFrom1601To1970) * kTicksPerSecond);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

LONG UnixTimeFromFileTime(const FILETIME& ft) {
    const auto ticks =
        static_cast<int64_t>(static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
    // Division drops the fraction towards zero: 15,000,000 ticks after 1970 give 1, and 5,000,000
    // before it give 0.
    return static_cast<LONG>((ticks - kSecondsFrom1601To1970 * kTicksPerSecond) / kTicksPerSecond);
}
