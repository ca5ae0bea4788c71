/*
 * Checks the conversions between 32-bit second counts, std::tm fields, timecodes, formatted text
 * and FILETIME values. The tests share a fixture whose PinnedTime object fixes the clock and the
 * time zone, so a test sets the zone before it calls a conversion whose result depends on it. Many
 * expected counts are offsets from one fixed moment, which keeps the bias visible in the
 * arithmetic. The failure cases look at the returned value and also at what is left in the output
 * argument.
 */
#include "tavrel/CalendarTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/MessageBoxRecorder.h"
#include "support/PinnedTime.h"

namespace {

// 15 January 2010, 08:05:09 UTC: 14,624 days of 86,400 seconds give 1,263,513,600, and 8 * 3,600 +
// 5 * 60 + 9 adds 29,109.
constexpr LONG k20100115_080509 = 1'263'542'709;

// Takes calendar numbers and stores them with the offsets std::tm uses, so 2010, 1, 15 becomes
// tm_year 110, tm_mon 0, tm_mday 15. Nothing is range-checked, which lets tests pass month 13 or
// hour 33 on purpose. The weekday stays zero whatever the date, so formats that print day names
// are tested from a count instead.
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

std::string Text(const CTimecode& t) {
    return static_cast<const char*>(t.MakeString());
}

class CalendarTimeTest : public ::testing::Test {
protected:
    PinnedTime m_pinned;
};

TEST_F(CalendarTimeTest, ShiftsWrapNegativeResultsByADay) {
    m_pinned.SetZone(-60); // one hour east of UTC: bias -3,600 seconds
    EXPECT_EQ(3600, time_UTCToLocal(0));
    // 0 - 3,600 is negative, so a day is added: 86,400 - 3,600 = 82,800.
    EXPECT_EQ(82'800, time_LocalToUTC(0));
    EXPECT_EQ(k20100115_080509 + 3600, time_UTCToLocal(k20100115_080509));
    EXPECT_EQ(k20100115_080509 - 3600, time_LocalToUTC(k20100115_080509));

    m_pinned.SetZone(300); // five hours west
    EXPECT_EQ(86'400 - 5 * 3600, time_UTCToLocal(0));
    EXPECT_EQ(5 * 3600, time_LocalToUTC(0));
    // The count's 32-bit arithmetic wraps at its top, and the wrapped count moves on a day.
    EXPECT_EQ(INT32_MIN + 5 * 3600 - 1 + 86'400, time_LocalToUTC(INT32_MAX));

    m_pinned.SetZone(-60);
    // A timecode carries no date, so 23:30 plus an hour becomes 00:30 with no day to carry into;
    // the frame number 12 passes through unchanged.
    EXPECT_EQ("00:30:00:12", Text(time_UTCToLocal(CTimecode(23, 30, 0, 12))));
    EXPECT_EQ("23:30:00:12", Text(time_LocalToUTC(CTimecode(0, 30, 0, 12))));
    EXPECT_EQ("00:00:00:00", Text(time_LocalToUTC(CTimecode(1, 0, 0, 0))));
    EXPECT_EQ("03:00:00:00", Text(time_UTCToLocal(CTimecode(26, 0, 0, 0)))); // hours wrap at 24
}

// A long-running process follows a daylight-saving change: the bias in force is taken
// whenever it is needed, not once.
TEST_F(CalendarTimeTest, BiasIsTheOneInForceWhenAsked) {
    // The last argument is the extra daylight bias in minutes. It counts only while the zone id
    // says daylight time, hence 100,000 here and 103,600 after the switch.
    m_pinned.SetZone(0, TIME_ZONE_ID_STANDARD, -60);
    EXPECT_EQ(100'000, time_UTCToLocal(100'000));
    m_pinned.SetZone(0, TIME_ZONE_ID_DAYLIGHT, -60);
    EXPECT_EQ(103'600, time_UTCToLocal(100'000));
    EXPECT_EQ("13:00:00:00", Text(time_UTCToLocal(CTimecode(12, 0, 0, 0))));
    m_pinned.SetZone(0, TIME_ZONE_ID_STANDARD, -60);
    EXPECT_EQ(100'000, time_UTCToLocal(100'000));
    EXPECT_EQ("12:00:00:00", Text(time_UTCToLocal(CTimecode(12, 0, 0, 0))));
}

TEST_F(CalendarTimeTest, UnknownZoneCountsAsUtcAndTheProcessGoesOn) {
    MessageBoxRecorder boxes;
    // With no zone information the bias falls back to zero, so both directions return their input,
    // and no message box may interrupt the process.
    m_pinned.FailZone();
    EXPECT_EQ(100'000, time_UTCToLocal(100'000));
    EXPECT_EQ(100'000, time_LocalToUTC(100'000));
    EXPECT_EQ("12:00:00:00", Text(time_UTCToLocal(CTimecode(12, 0, 0, 0))));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CalendarTimeTest, CurrentTimeFromThePinnedClock) {
    // The 999 must not round the count up to the next second.
    m_pinned.SetNow(k20100115_080509, 999);
    m_pinned.SetZone(-120);
    EXPECT_EQ(k20100115_080509, time_GetCurrentTime(0));
    EXPECT_EQ(k20100115_080509 + 7200, time_GetCurrentTime(1));

    CString text;
    time_FormatCurrentTime(text, "%H:%M:%S", 0);
    EXPECT_STREQ("08:05:09", text);
    StringW wide;
    time_FormatCurrentTime(wide, u"%H:%M:%S", 1);
    EXPECT_EQ(StringW(u"10:05:09"), wide);
}

TEST_F(CalendarTimeTest, TimeStructure) {
    std::tm f{};
    // The result is 1 on success and 0 when the count cannot be broken down; the last argument
    // chooses local time.
    ASSERT_EQ(1, time_GetTimeStructure(f, 0, 0));
    EXPECT_EQ(70, f.tm_year);
    EXPECT_EQ(1, f.tm_mday);
    EXPECT_EQ(0, f.tm_hour);

    m_pinned.SetZone(-60);
    ASSERT_EQ(1, time_GetTimeStructure(f, 0, 1));
    EXPECT_EQ(1, f.tm_hour);

    m_pinned.SetZone(60); // local time before 1970 wraps to the same day's evening
    ASSERT_EQ(1, time_GetTimeStructure(f, 0, 1));
    EXPECT_EQ(23, f.tm_hour);
    EXPECT_EQ(1, f.tm_mday);

    // Recognisable values show that a failed call leaves the caller's structure as it was.
    std::tm untouched = Fields(1999, 5, 5);
    EXPECT_EQ(0, time_GetTimeStructure(untouched, -1, 0));
    EXPECT_EQ(99, untouched.tm_year);
    EXPECT_EQ(5, untouched.tm_mday);
}

TEST_F(CalendarTimeTest, TimeValueKeepsTheYearLimits) {
    std::tm f = Fields(1970, 1, 1);
    EXPECT_EQ(0, time_GetTimeValue(f, 0));
    f = Fields(2040, 1, 1);
    EXPECT_EQ(-1, time_GetTimeValue(f, 0));
    f = Fields(1968, 12, 31);
    EXPECT_EQ(-1, time_GetTimeValue(f, 0));
    // This moment is 2,147,483,648 seconds after 1970, one more than a signed 32-bit count can
    // hold.
    f = Fields(2038, 1, 19, 3, 14, 8);
    EXPECT_EQ(-1, time_GetTimeValue(f, 0));

    // Month 13 of 1999 rolls over to January 2000, and the normalised fields are written back to
    // the caller's structure.
    f = Fields(1999, 13, 1);
    EXPECT_EQ(946'684'800, time_GetTimeValue(f, 0));
    EXPECT_EQ(100, f.tm_year);
    EXPECT_EQ(0, f.tm_mon);
    EXPECT_EQ(1, f.tm_mday);

    // Local fields: the count is shifted to UTC, the fields are normalised as given.
    m_pinned.SetZone(-60);
    f = Fields(2010, 1, 15, 9, 5, 9);
    EXPECT_EQ(k20100115_080509, time_GetTimeValue(f, 1));
    // Hour 33 of the 14th is 09:00 on the 15th. The fields keep the local hour 9 although the
    // returned count stands for 08:05:09 UTC.
    f = Fields(2010, 1, 14, 33, 5, 9);
    EXPECT_EQ(k20100115_080509, time_GetTimeValue(f, 1));
    EXPECT_EQ(15, f.tm_mday);
    EXPECT_EQ(9, f.tm_hour);
    f = Fields(2040, 1, 1);
    // The error value must bypass the zone shift: -1 - 3,600 + 86,400 would come out as the
    // plausible count 82,799.
    EXPECT_EQ(-1, time_GetTimeValue(f, 1));
}

TEST_F(CalendarTimeTest, FormatIntoEveryStringType) {
    const std::tm f = Fields(2010, 1, 15, 8, 5, 9);
    CString text;
    time_FormatString(text, "%d:%m:%Y %H:%M:%S", f);
    EXPECT_STREQ("15:01:2010 08:05:09", text);
    StringA narrow;
    time_FormatString(narrow, "%d:%m:%Y %H:%M:%S", f);
    EXPECT_STREQ("15:01:2010 08:05:09", narrow);
    StringW wide;
    time_FormatString(wide, u"%d:%m:%Y %H:%M:%S", f);
    EXPECT_EQ(StringW(u"15:01:2010 08:05:09"), wide);

    m_pinned.SetZone(-60);
    time_FormatString(text, "%#c", k20100115_080509, 1);
    EXPECT_STREQ("Friday, January 15, 2010, 09:05:09", text);
    time_FormatString(narrow, "%c", k20100115_080509, 0);
    EXPECT_STREQ("01/15/10 08:05:09", narrow);
    time_FormatString(wide, u"%A %B", k20100115_080509, 0);
    EXPECT_EQ(StringW(u"Friday January"), wide);
}

TEST_F(CalendarTimeTest, FormatGivesEmptyTextWhenItCannot) {
    // Old text in the output shows that a failure clears it rather than leaving it alone.
    CString text("old");
    time_FormatString(text, "%Y", -5, 0); // cannot be broken down
    EXPECT_TRUE(text.IsEmpty());
    StringW wide(u"old");
    time_FormatString(wide, u"%Y", -5, 0);
    EXPECT_TRUE(wide.IsEmpty());

    // 4,096 characters with the terminator: 4,095 fit, 4,096 do not.
    const std::tm f = Fields(2010, 1, 15);
    // "%Y" expands to four characters, so 4,091 + 4 = 4,095 is the longest text that fits; one
    // more "x" goes over.
    const std::string fits(4091, 'x');
    StringA narrow;
    time_FormatString(narrow, (fits + "%Y").c_str(), f);
    EXPECT_EQ(4095, narrow.GetLength());
    time_FormatString(narrow, (fits + "x%Y").c_str(), f);
    EXPECT_TRUE(narrow.IsEmpty());
}

TEST_F(CalendarTimeTest, FileTimeConversions) {
    const FILETIME epoch = FileTimeFromUnixTime(0);
    EXPECT_EQ(116'444'736'000'000'000ull,
              uint64_t{epoch.dwHighDateTime} << 32 | epoch.dwLowDateTime);
    EXPECT_EQ(0, UnixTimeFromFileTime(epoch));

    // FILETIME counts units of 100 nanoseconds, so one day is 86,400 * 10,000,000 =
    // 864,000,000,000 of them.
    const FILETIME before = FileTimeFromUnixTime(-86'400);
    EXPECT_EQ(116'444'736'000'000'000ull - 864'000'000'000ull,
              uint64_t{before.dwHighDateTime} << 32 | before.dwLowDateTime);
    EXPECT_EQ(-86'400, UnixTimeFromFileTime(before));
    EXPECT_EQ(k20100115_080509, UnixTimeFromFileTime(FileTimeFromUnixTime(k20100115_080509)));

    // Division cuts toward zero on both sides of 1970.
    auto fromTicks = [](uint64_t ticks) {
        return UnixTimeFromFileTime(
            FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
    };
    EXPECT_EQ(0, fromTicks(116'444'736'000'000'000ull + 9'999'999));
    // The difference from 1970 has to be signed before it is divided; one tick short of a full
    // second still gives 0, not -1.
    EXPECT_EQ(0, fromTicks(116'444'736'000'000'000ull - 9'999'999));
    EXPECT_EQ(-1, fromTicks(116'444'736'000'000'000ull - 10'000'000));
}

} // namespace
