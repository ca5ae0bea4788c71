/*
 * Checks the Windows-style clock, time zone, DOS date and strftime calls against fixed moments, so
 * that results do not depend on when or where the tests run. A PinnedTime object supplies the
 * clock and, where a test sets one, the zone; the SystemZoneTest fixture instead drives the zone
 * through the TZ variable. Formatting tests build their input with Fields and normally pass it
 * through _mkgmtime32 first, because that call fills in the weekday and day of the year which
 * several conversions read. Format then runs the UTF-16 and 8-bit formatters on the same input and
 * requires equal text.
 */
#include "platform/HostSettings.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "platform/LastError.h"
#include "support/PinnedTime.h"

namespace {

constexpr int64_t k20100115_080509 = 1'263'542'709; // Friday

// Takes the year and month as written on a calendar and shifts them to what std::tm holds: 2010
// becomes 110 and January becomes 0. Nothing is range-checked, so month 13 gives tm_mon 12 and
// month 0 gives -1, which the normalising tests rely on. The weekday, day of the year and daylight
// flag stay 0.
std::tm Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm f{};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    return f;
}

// Keeps only the low byte of each unit, so it suits ASCII text alone.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// The '?' fill exposes a call that returns 0 without ending the buffer: the text read back would
// then be all question marks and its length would not match. A small size tests the case where the
// text does not fit.
std::string Format8(const char* format, const std::tm& fields, size_t size = 256) {
    std::string buffer(size, '?');
    const size_t length = strftime_c(buffer.data(), size, format, &fields);
    EXPECT_EQ(length, std::string(buffer.c_str()).size());
    return buffer.c_str();
}

// Formats with the UTF-16 form and checks that the 8-bit form gives the same text.
std::string Format(const char* format, const std::tm& fields) {
    const std::u16string wideFormat(format, format + std::string(format).size());
    WCHAR buffer[256];
    const size_t length = wcsftime(buffer, std::size(buffer), wideFormat.c_str(), &fields);
    const std::string wide = Narrow(std::u16string(buffer, length));
    EXPECT_EQ(wide, Format8(format, fields)) << format;
    return wide;
}

TEST(TimeTest, PinnedClockIsWhatEveryCallReads) {
    PinnedTime pinned;
    pinned.SetNow(k20100115_080509, 250);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(2010, st.wYear);
    EXPECT_EQ(1, st.wMonth);
    EXPECT_EQ(15, st.wDay);
    EXPECT_EQ(5, st.wDayOfWeek);
    EXPECT_EQ(8, st.wHour);
    EXPECT_EQ(5, st.wMinute);
    EXPECT_EQ(9, st.wSecond);
    EXPECT_EQ(250, st.wMilliseconds);

    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // File times count 100-nanosecond ticks from 1601, which is 11,644,473,600 seconds before
    // 1970, and the pinned 250 ms add 2,500,000 ticks.
    const uint64_t ticks = uint64_t{ft.dwHighDateTime} << 32 | ft.dwLowDateTime;
    EXPECT_EQ((k20100115_080509 + 11'644'473'600) * 10'000'000 + 2'500'000,
              static_cast<int64_t>(ticks));

    LONG stored = 0;
    EXPECT_EQ(k20100115_080509, _time32(&stored));
    EXPECT_EQ(k20100115_080509, stored);

    // The count stops at 2038-01-19 03:14:07.
    pinned.SetNow(INT32_MAX);
    EXPECT_EQ(INT32_MAX, _time32(nullptr));
    // One second past the limit has to give -1, not a count wrapped to a negative date.
    pinned.SetNow(int64_t{INT32_MAX} + 1);
    EXPECT_EQ(-1, _time32(nullptr));
}

TEST(TimeTest, TimeZoneIsAskedAfreshAndLocalTimeFollowsIt) {
    PinnedTime pinned;
    // Half past midnight on New Year's Day makes a westward shift cross the day, month and year at
    // once: five hours back is 19:30 on Thursday, 2009-12-31.
    pinned.SetNow(1'262'304'000 + 30 * 60); // 2010-01-01 00:30 UTC
    TIME_ZONE_INFORMATION zone{};

    pinned.SetZone(300, TIME_ZONE_ID_STANDARD); // five hours west of UTC
    EXPECT_EQ(TIME_ZONE_ID_STANDARD, GetTimeZoneInformation(&zone));
    EXPECT_EQ(300, zone.Bias);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(2009, local.wYear);
    EXPECT_EQ(12, local.wMonth);
    EXPECT_EQ(31, local.wDay);
    EXPECT_EQ(4, local.wDayOfWeek);
    EXPECT_EQ(19, local.wHour);
    EXPECT_EQ(30, local.wMinute);

    // The daylight bias is added to the base one: 300 - 60 = 240 minutes, so 00:30 UTC becomes
    // 20:30.
    pinned.SetZone(300, TIME_ZONE_ID_DAYLIGHT, -60);
    EXPECT_EQ(TIME_ZONE_ID_DAYLIGHT, GetTimeZoneInformation(&zone));
    GetLocalTime(&local);
    EXPECT_EQ(20, local.wHour);

    // A zone that cannot be read fails the query but not the local time, which is UTC.
    pinned.FailZone();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&zone));
    EXPECT_EQ(ERROR_INVALID_FUNCTION, GetLastError());
    // The query above has just set the error, so it is cleared again to show that GetLocalTime
    // leaves it alone.
    SetLastError(ERROR_SUCCESS);
    GetLocalTime(&local);
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    EXPECT_EQ(2010, local.wYear);
    EXPECT_EQ(0, local.wHour);
}

// The system's zone through the C library, driven by a TZ rule so the machine's own zone
// never matters.
class SystemZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // empty optional records that TZ was not set, which TearDown restores differently from an
        // empty value.
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
    }
    void TearDown() override {
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library reread the restored TZ, so later tests do not keep this fixture's
        // rule.
        tzset();
    }
    PinnedTime m_pinned;

private:
    std::optional<std::string> m_savedTz;
};

TEST_F(SystemZoneTest, ReportsTheBiasInForceAtTheClocksMoment) {
    PinTimeZone(nullptr, 0);
    // POSIX offsets count westward, so CET-1 is one hour east of UTC. Daylight time runs from the
    // last Sunday in March to the last Sunday in October. No tzset follows, so the query must
    // notice the new rule by itself.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    TIME_ZONE_INFORMATION zone{};

    m_pinned.SetNow(1'277'985'600); // 2010-07-01 12:00 UTC
    EXPECT_EQ(TIME_ZONE_ID_DAYLIGHT, GetTimeZoneInformation(&zone));
    // Bias stays at the standard -60 even in summer. The further hour is in DaylightBias, and
    // together they turn 12:00 UTC into 14:00.
    EXPECT_EQ(-60, zone.Bias);
    EXPECT_EQ(0, zone.StandardBias);
    EXPECT_EQ(-60, zone.DaylightBias);
    EXPECT_EQ(u"CET", std::u16string(zone.StandardName));
    EXPECT_EQ(u"CEST", std::u16string(zone.DaylightName));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(14, local.wHour);

    m_pinned.SetNow(1'262'347'200); // 2010-01-01 12:00 UTC
    EXPECT_EQ(TIME_ZONE_ID_STANDARD, GetTimeZoneInformation(&zone));
    EXPECT_EQ(-60, zone.Bias);
    GetLocalTime(&local);
    EXPECT_EQ(13, local.wHour);

    setenv("TZ", "EST5", 1); // no daylight time at all
    EXPECT_EQ(TIME_ZONE_ID_UNKNOWN, GetTimeZoneInformation(&zone));
    EXPECT_EQ(300, zone.Bias);
    EXPECT_EQ(0, zone.DaylightBias);
}

TEST(TimeTest, DosDateTimeIsReadAsLocalTimeWithTheBiasInForceNow) {
    PinnedTime pinned;
    pinned.SetNow(k20100115_080509);
    // 2010-01-15 08:05:08 (seconds are kept in twos).
    const WORD date = (30 << 9) | (1 << 5) | 15;
    const WORD time = (8 << 11) | (5 << 5) | 4;
    FILETIME local{}, utc{};
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &local));
    const auto ticks = [](const FILETIME& f) {
        return static_cast<int64_t>(uint64_t{f.dwHighDateTime} << 32 | f.dwLowDateTime);
    };
    // The odd second 9 is stored as 4 twos, or 8, hence the - 1. No zone is applied at this stage.
    EXPECT_EQ((k20100115_080509 - 1 + 11'644'473'600) * 10'000'000, ticks(local));

    pinned.SetZone(300, TIME_ZONE_ID_DAYLIGHT, -60);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    // The bias of 300 - 60 minutes is added to get UTC. The pinned daylight state decides this,
    // although the date itself lies in January.
    EXPECT_EQ(ticks(local) + int64_t{4} * 3600 * 10'000'000, ticks(utc));

    // Month 13, then day 0.
    for (WORD badDate : {WORD((30 << 9) | (13 << 5) | 1), WORD((30 << 9) | (1 << 5))}) {
        EXPECT_FALSE(DosDateTimeToFileTime(badDate, time, &local));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    }
    EXPECT_FALSE(DosDateTimeToFileTime(date, WORD(24 << 11), &local));
}

TEST(TimeTest, BreakingDownACount) {
    std::tm f{};
    const LONG epoch = 0;
    ASSERT_EQ(0, _gmtime32_s(&f, &epoch));
    EXPECT_EQ(70, f.tm_year);
    EXPECT_EQ(0, f.tm_mon);
    EXPECT_EQ(1, f.tm_mday);
    EXPECT_EQ(4, f.tm_wday); // Thursday
    EXPECT_EQ(0, f.tm_yday);
    EXPECT_EQ(0, f.tm_isdst);

    const LONG leapDay = 951'782'400 + 3661; // 2000-02-29 01:01:01
    ASSERT_EQ(0, _gmtime32_s(&f, &leapDay));
    EXPECT_EQ(100, f.tm_year);
    EXPECT_EQ(1, f.tm_mon);
    EXPECT_EQ(29, f.tm_mday);
    EXPECT_EQ(1, f.tm_hour);
    EXPECT_EQ(1, f.tm_min);
    EXPECT_EQ(1, f.tm_sec);
    // 31 days of January and 28 of February come before the 29th, and the count starts at 0.
    EXPECT_EQ(59, f.tm_yday);
    EXPECT_EQ(2, f.tm_wday);

    const LONG last = INT32_MAX; // 2038-01-19 03:14:07
    ASSERT_EQ(0, _gmtime32_s(&f, &last));
    EXPECT_EQ(138, f.tm_year);
    EXPECT_EQ(19, f.tm_mday);
    EXPECT_EQ(7, f.tm_sec);

    // Before 1970 there is nothing to give, and the fields stay as they were.
    const LONG before = -1;
    std::tm untouched = Fields(1999, 5, 5);
    EXPECT_EQ(EINVAL, _gmtime32_s(&untouched, &before));
    EXPECT_EQ(99, untouched.tm_year);
    EXPECT_EQ(5, untouched.tm_mday);
}

TEST(TimeTest, CountOfFieldsKeepsTheYearLimitsAnd32Bits) {
    struct Case {
        std::tm fields;
        LONG expected;
    };
    // The count for 1972-03-01 is 365 + 365 + 31 + 29 = 790 days of 86,400 seconds. Year 69 is let
    // in because hours can carry it to the epoch, as the 24-hour row shows. The INT_MAX day row
    // needs arithmetic wider than 32 bits to be seen as too large.
    const Case cases[] = {
        {Fields(1970, 1, 1), 0},
        {Fields(2000, 1, 1), 946'684'800},
        {Fields(1972, 3, 1), 68'256'000},              // after the first leap day
        {Fields(1999, 13, 1), 946'684'800},            // month 12 moves into the next year
        {Fields(1971, 0, 1), 28'857'600},              // month -1 borrows a year: 1970-12-01
        {Fields(1970, 1, 1, 25, -5), 25 * 3600 - 300}, // fields out of range simply add
        {Fields(1969, 12, 31, 24), 0},
        {Fields(2038, 1, 19, 3, 14, 7), INT32_MAX},
        {Fields(2038, 1, 19, 3, 14, 8), -1},    // overflows 32 bits
        {Fields(1969, 12, 31, 23, 59, 59), -1}, // before 1970
        {Fields(1968, 12, 31, 240), -1},        // year below 69
        {Fields(2040, 1, 1), -1},               // year above 139
        {Fields(1970, 0, 1), -1},               // 1969-12-01: before 1970
        {Fields(2039, 13, 1), -1},              // year 140 after moving the month
        {Fields(1970, 1, INT_MAX), -1},
    };
    for (const Case& c : cases) {
        // A successful call rewrites its argument in normal form, so it works on a copy and the
        // original remains for comparison.
        std::tm f = c.fields;
        EXPECT_EQ(c.expected, _mkgmtime32(&f))
            << c.fields.tm_year << "-" << c.fields.tm_mon << "-" << c.fields.tm_mday;
        if (c.expected == -1) {
            EXPECT_EQ(0, std::memcmp(&f, &c.fields, sizeof f)); // untouched on failure
        }
    }

    std::tm f = Fields(1999, 13, 1);
    ASSERT_EQ(946'684'800, _mkgmtime32(&f));
    EXPECT_EQ(100, f.tm_year);
    EXPECT_EQ(0, f.tm_mon);
    EXPECT_EQ(6, f.tm_wday); // Saturday
    // 25 hours less 5 minutes is 24:55, which is written back as 00:55 on the 2nd.
    f = Fields(1970, 1, 1, 25, -5);
    ASSERT_NE(-1, _mkgmtime32(&f));
    EXPECT_EQ(2, f.tm_mday);
    EXPECT_EQ(0, f.tm_hour);
    EXPECT_EQ(55, f.tm_min);
}

TEST(TimeTest, StrftimeGivesTheWindowsCLocaleForms) {
    PinnedTime pinned;
    std::tm f = Fields(2010, 1, 15, 8, 5, 9);
    ASSERT_NE(-1, _mkgmtime32(&f));

    struct Case {
        const char* format;
        const char* expected;
    };
    // With '#', numbers lose their leading zeros, while %c and %x switch to the long date.
    const Case cases[] = {
        {"%a %A %b %B", "Fri Friday Jan January"},
        {"%c", "01/15/10 08:05:09"},
        {"%#c", "Friday, January 15, 2010, 08:05:09"},
        {"%x|%X", "01/15/10|08:05:09"},
        {"%#x", "Friday, January 15, 2010"},
        {"%d %H %I %j %m %M %p %S", "15 08 08 015 01 05 AM 09"},
        {"%#d %#H %#I %#j %#m %#M %#S %#y", "15 8 8 15 1 5 9 10"},
        {"%U %W %w %y %Y %%", "02 02 5 10 2010 %"},
        {"day %d of %B.", "day 15 of January."},
        {"%Q|%", "|"}, // unknown conversions and a lone '%' write nothing
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Format(c.format, f)) << c.format;

    // The first Sunday opens week 1 for %U, but %W counts from Mondays and is still in week 0.
    std::tm sunday = Fields(2010, 1, 3, 0);
    ASSERT_NE(-1, _mkgmtime32(&sunday));
    EXPECT_EQ("01 00 12 AM", Format("%U %W %I %p", sunday));
    std::tm evening = Fields(2012, 12, 31, 13);
    ASSERT_NE(-1, _mkgmtime32(&evening));
    EXPECT_EQ("53 53 366 01 PM", Format("%U %W %j %I %p", evening));
}

TEST(TimeTest, StrftimeZoneNameFollowsTheDaylightFlag) {
    PinnedTime pinned;
    pinned.SetZone(-60, TIME_ZONE_ID_STANDARD, -60, u"Middle Standard", u"Middle Summer");
    std::tm f = Fields(2010, 1, 15);
    EXPECT_EQ("Middle Standard", Format("%Z", f));
    // The name follows the flag in the fields, even though the pinned zone reports standard time.
    f.tm_isdst = 1;
    EXPECT_EQ("Middle Summer|Middle Summer", Format("%Z|%z", f));
    pinned.FailZone();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ("[]", Format("[%Z]", f));
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
}

TEST(TimeTest, StrftimeFailsCleanly) {
    std::tm f = Fields(2010, 1, 15);
    ASSERT_NE(-1, _mkgmtime32(&f));
    // The text and its terminator must fit; otherwise 0 and an empty buffer.
    EXPECT_EQ("2010", Format8("%Y", f, 5));
    // Four digits leave no room for the terminator, so the whole result is dropped instead of
    // being cut short.
    EXPECT_EQ("", Format8("%Y", f, 4));
    EXPECT_EQ(0u, strftime_c(nullptr, 0, "%Y", &f));

    std::tm bad = f;
    bad.tm_mon = 12;
    EXPECT_EQ("", Format8("%b", bad));
    EXPECT_EQ("12", Format8("%H", Fields(2010, 1, 1, 12))); // numbers need no table
    bad = f;
    bad.tm_wday = -1;
    // The day number comes before the bad weekday, yet none of it may remain in the result.
    EXPECT_EQ("", Format8("%d %a", bad));
}

TEST(TimeTest, StrftimeCopiesLiteralUnitsOfEitherWidth) {
    std::tm f = Fields(2010, 1, 15);
    EXPECT_EQ("\xE9t\xE9 2010", Format8("\xE9t\xE9 %Y", f));
    WCHAR buffer[32];
    // Called directly because Narrow would lose the high bytes of these letters. The length counts
    // units: two letters, a space and two digits.
    ASSERT_EQ(5u, wcsftime(buffer, std::size(buffer), u"\u0436\u4E2D %y", &f));
    EXPECT_EQ(u"\u0436\u4E2D 10", std::u16string(buffer));
}

// Whatever the process's Linux locale, the names stay the run-time's English ones.
TEST(TimeTest, StrftimeIgnoresTheLinuxLocale) {
    // Copied at once, since later setlocale calls may overwrite the string returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale installed on the machine; if there is none, the test runs under
    // the current one.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    std::tm f = Fields(2010, 5, 3);
    ASSERT_NE(-1, _mkgmtime32(&f));
    EXPECT_EQ("Mon Monday May May 05/03/10", Format("%a %A %b %B %x", f));
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
