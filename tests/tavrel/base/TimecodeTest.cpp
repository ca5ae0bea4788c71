/*
 * Checks a timecode of hours, minutes, seconds and frames, held as four bytes in one 32-bit value:
 * its arithmetic, its order and its stream, BCD and text forms. The constructors store the fields
 * as given, and validity is worked out later against the current frame rate. SetPAL and SetNTSC
 * change that rate for all timecodes at once, so a test must set it before it computes or prints
 * anything. Results are compared as text where carries matter and as the packed value where the
 * layout matters.
 */
#include "tavrel/Timecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "support/PinnedTime.h"
#include "tavrel/MemoryStream.h"

namespace {

// The frame rate is process-wide: every test starts at 25 and leaves it there.
class TimecodeTest : public ::testing::Test {
protected:
    void SetUp() override { CTimecode::SetPAL(); }
    // Runs after a failed assertion too, so a test that stops while the rate is 30 does not upset
    // the next one.
    void TearDown() override { CTimecode::SetPAL(); }
};

// Returns a std::string so that EXPECT_EQ compares characters and not pointers. The text depends
// on the current rate: a frame number that the rate does not allow prints as dashes.
std::string Text(const CTimecode& t) {
    return static_cast<const char*>(t.MakeString());
}

TEST_F(TimecodeTest, PackedFormAndOrder) {
    const CTimecode t(1, 2, 3, 4);
    // Hours take the highest byte and frames the lowest.
    EXPECT_EQ(0x01020304u, t.GetAsDWORD());
    EXPECT_EQ(t, CTimecode(0x01020304u));
    CTimecode copy;
    EXPECT_EQ(0u, copy.GetAsDWORD());
    // 0x3B is 59 and 0x18 is 24. All four fields are taken from the value unchanged.
    copy.SetFromDWORD(0xFF3B3B18u);
    EXPECT_EQ("255:59:59:24", Text(copy));
    // 300 is 256 + 44, and 44 is 0x2C.
    EXPECT_EQ(0x2C010203u, CTimecode(300, 1, 2, 3).GetAsDWORD()); // cut to 8 bits

    // Hours weigh most; the invalid timecode sorts after every valid one.
    EXPECT_LT(CTimecode(0, 59, 59, 24), CTimecode(1, 0, 0, 0));
    // The packed values agree with this order: 0xFFFFFFFF against 0xFF3B3B18.
    EXPECT_GT(CTimecode::MakeInvalid(), CTimecode(255, 59, 59, 24));
    EXPECT_LE(t, t);
    EXPECT_GE(t, t);
    EXPECT_NE(t, CTimecode(1, 2, 3, 5));
}

TEST_F(TimecodeTest, StreamFormIsThePackedValueLittleEndian) {
    CMemoryStream stream(16, 16);
    CTimecode(1, 2, 3, 4).WriteStream(stream);
    CTimecode::MakeInvalid().WriteStream(stream);
    // Has to stop the test on failure, because eight bytes are read from the buffer next.
    ASSERT_EQ(8u, stream.GetSize());
    const auto* bytes = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    EXPECT_EQ((std::vector<BYTE>{4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}),
              std::vector<BYTE>(bytes, bytes + 8));

    // Writing left the position behind the second timecode, so reading must first go back to the
    // start.
    stream.SeekToPos(0);
    CTimecode t;
    t.ReadStream(stream);
    EXPECT_EQ(CTimecode(1, 2, 3, 4), t);
    t.ReadStream(stream);
    EXPECT_EQ(CTimecode::MakeInvalid(), t);

    // Every truncated prefix fails with the stream's exception and leaves the timecode.
    const BYTE record[4] = {4, 3, 2, 1};
    for (int length = 0; length < 4; ++length) {
        CMemoryStream prefix(record, length);
        // Starts from a value unlike the record, so that a partly read timecode would show up as a
        // changed field.
        CTimecode kept(9, 9, 9, 9);
        bool thrown = false;
        try {
            kept.ReadStream(prefix);
        } catch (CException* e) {
            thrown = true;
            // The exception arrives as a pointer, and the handler has to release it.
            e->Delete();
        }
        EXPECT_TRUE(thrown) << length;
        EXPECT_EQ(CTimecode(9, 9, 9, 9), kept) << length;
    }
}

TEST_F(TimecodeTest, ValidityDependsOnTheRate) {
    EXPECT_EQ(0xFFFFFFFFu, CTimecode::MakeInvalid().GetAsDWORD());
    EXPECT_TRUE(CTimecode::MakeInvalid().IsInvalid());
    EXPECT_FALSE(CTimecode(99, 59, 59, 24).IsInvalid()); // hours are not tested
    EXPECT_TRUE(CTimecode(0, 0, 60, 0).IsInvalid());
    EXPECT_TRUE(CTimecode(0, 60, 0, 0).IsInvalid());
    EXPECT_TRUE(CTimecode(0, 0, 0, 25).IsInvalid());
    // At 30 the frames run from 0 to 29, so frame 25 becomes valid without any change to the
    // timecode. Other tests pass 0 here and get 30 frames as well.
    CTimecode::SetNTSC(1);
    EXPECT_EQ(30, CTimecode::GetFramesPerSec());
    EXPECT_FALSE(CTimecode(0, 0, 0, 25).IsInvalid());
    EXPECT_TRUE(CTimecode(0, 0, 0, 30).IsInvalid());
    CTimecode::SetPAL();
    EXPECT_EQ(25, CTimecode::GetFramesPerSec());
}

TEST_F(TimecodeTest, AdditionCarriesAndNeverWrapsHoursAt24) {
    struct Case {
        CTimecode a, b;
        int rate;
        const char* sum;
    };
    // With {1, 30, 40, 20} + {2, 40, 30, 10} at 25 each field carries. Frames: 30 leaves 5, carry
    // 1. Seconds: 40 + 30 + 1 = 71 leaves 11, carry 1. Minutes: 30 + 40 + 1 = 71 leaves 11, carry
    // 1. Hours: 1 + 2 + 1 = 4.
    const Case cases[] = {
        {{0, 0, 59, 24}, {0, 0, 0, 1}, 25, "00:01:00:00"},
        {{0, 0, 59, 24}, {0, 0, 0, 1}, 30, "00:00:59:25"},
        {{23, 59, 59, 24}, {0, 0, 0, 1}, 25, "24:00:00:00"},
        {{0, 59, 59, 29}, {0, 0, 0, 1}, 30, "01:00:00:00"},
        {{1, 30, 40, 20}, {2, 40, 30, 10}, 25, "04:11:11:05"},
        {{255, 59, 59, 24}, {0, 0, 0, 1}, 25, "00:00:00:00"}, // hours wrap at 256
    };
    for (const Case& c : cases) {
        // The rate is set before the sum and stays for the printing, since both use it. Building
        // the table at 25 does no harm to frame 29, which is stored unchecked.
        if (c.rate == 30)
            CTimecode::SetNTSC(0);
        else
            CTimecode::SetPAL();
        EXPECT_EQ(c.sum, Text(c.a + c.b)) << Text(c.a) << " + " << Text(c.b);
        CTimecode sum = c.a;
        sum += c.b;
        EXPECT_EQ(c.sum, Text(sum));
    }
}

TEST_F(TimecodeTest, SubtractionBorrowsAndGoesInvalidBelowZero) {
    EXPECT_EQ("00:00:00:24", Text(CTimecode(0, 0, 1, 0) - CTimecode(0, 0, 0, 1)));
    // The single frame borrows from seconds, minutes and hours in turn.
    EXPECT_EQ("09:59:59:24", Text(CTimecode(10, 0, 0, 0) - CTimecode(0, 0, 0, 1)));
    EXPECT_EQ("00:00:00:00", Text(CTimecode(1, 2, 3, 4) - CTimecode(1, 2, 3, 4)));
    // A result below zero becomes the invalid timecode, whereas a sum that is too large wraps at
    // 256 hours.
    EXPECT_TRUE((CTimecode() - CTimecode(0, 0, 0, 1)).IsInvalid());
    CTimecode t;
    t -= CTimecode(0, 0, 0, 1);
    EXPECT_EQ(CTimecode::MakeInvalid(), t);
    CTimecode::SetNTSC(0);
    EXPECT_EQ("00:00:00:29", Text(CTimecode(0, 0, 1, 0) - CTimecode(0, 0, 0, 1)));
}

TEST_F(TimecodeTest, DifferenceIsSymmetricAndInvalidForInvalidInput) {
    const CTimecode a(1, 0, 0, 0), b(0, 59, 0, 0);
    EXPECT_EQ("00:01:00:00", Text(a.DifferenceFrom(b)));
    EXPECT_EQ("00:01:00:00", Text(b.DifferenceFrom(a)));
    EXPECT_TRUE(a.DifferenceFrom(CTimecode::MakeInvalid()).IsInvalid());
    // Frame 25 does not exist at 25 frames per second, so this operand counts as invalid although
    // it is not the MakeInvalid value.
    EXPECT_TRUE(CTimecode(0, 0, 0, 25).DifferenceFrom(a).IsInvalid());
}

TEST_F(TimecodeTest, CountsFollowTheRateOfTheMoment) {
    // Seconds round up once the frames reach half the rate in whole frames. At 25 that is 25 / 2 =
    // 12, so 11 frames round down and 12 round up; at 30 the step lies between 14 and 15.
    EXPECT_EQ(10, CTimecode(0, 0, 10, 11).GetAsSeconds());
    EXPECT_EQ(11, CTimecode(0, 0, 10, 12).GetAsSeconds());
    EXPECT_EQ(3723, CTimecode(1, 2, 3, 0).GetAsSeconds());
    EXPECT_EQ(480, CTimecode(0, 0, 0, 12).GetFramesAsMilliseconds());
    EXPECT_EQ(90'000u, CTimecode(1, 0, 0, 0).GetAsFrameCount());
    // Each frame has two fields: (90,000 + 1) * 2 = 180,002.
    EXPECT_EQ(180'002u, CTimecode(1, 0, 0, 1).GetAsFieldCount());

    CTimecode t;
    // One hour is 90,000 frames, 61 * 25 adds a minute and a second, and 7 frames remain.
    t.SetFromFrameCount(90'000 + 61 * 25 + 7);
    EXPECT_EQ("01:01:01:07", Text(t));
    // 101 fields are 50 whole frames, which is two seconds at 25.
    t.SetFromFieldCount(101); // the odd last field is dropped
    EXPECT_EQ("00:00:02:00", Text(t));
    t.SetFromFrameCount(256 * 3600 * 25); // hours cut to 8 bits
    EXPECT_EQ("00:00:00:00", Text(t));
    EXPECT_EQ("00:00:01:01", Text(CTimecode::MakeFromFrameCount(26)));

    // The same count means another time at another rate; the stored fields do not change.
    CTimecode::SetNTSC(0);
    EXPECT_EQ("00:00:00:26", Text(CTimecode::MakeFromFrameCount(26)));
    EXPECT_EQ(10, CTimecode(0, 0, 10, 14).GetAsSeconds());
    EXPECT_EQ(11, CTimecode(0, 0, 10, 15).GetAsSeconds());
    EXPECT_EQ(500, CTimecode(0, 0, 0, 15).GetFramesAsMilliseconds());
    EXPECT_EQ(108'000u, CTimecode(1, 0, 0, 0).GetAsFrameCount());
}

TEST_F(TimecodeTest, BinaryCodedDecimal) {
    // Each decimal digit takes four bits, so 12 becomes 0x12 and not 0x0C.
    EXPECT_EQ(0x12345607u, CTimecode(12, 34, 56, 7).GetAsBCD());
    BYTE h = 0, m = 0, s = 0, f = 0;
    CTimecode(12, 34, 56, 7).GetAsBCD(h, m, s, f);
    EXPECT_EQ(0x12, h);
    EXPECT_EQ(0x34, m);
    EXPECT_EQ(0x56, s);
    EXPECT_EQ(0x07, f);
    CTimecode t;
    t.SetFromBCD(0x12, 0x34, 0x56, 0x07);
    EXPECT_EQ("12:34:56:07", Text(t));
    EXPECT_EQ(0xFFFFFFFFu, CTimecode(0, 60, 0, 0).GetAsBCD());
    CTimecode::MakeInvalid().GetAsBCD(h, m, s, f);
    // The OR alone could be 0xFF through a single byte. The AND on the next line is 0xFF only if
    // all four bytes are.
    EXPECT_EQ(0xFF, h | m | s | f);
    EXPECT_EQ(0xFF, h & m & s & f);
}

TEST_F(TimecodeTest, IsBetweenIncludesBothEndsAndSpansMidnight) {
    // A start later than the end makes the range run over midnight: 23:00 to 01:00 holds 00:30 but
    // not 12:00. The static form takes the tested time first, the member form takes only start and
    // end.
    const CTimecode late(23, 0, 0, 0), early(1, 0, 0, 0);
    EXPECT_TRUE(CTimecode::IsBetween(CTimecode(0, 30, 0, 0), late, early));
    EXPECT_TRUE(CTimecode::IsBetween(late, late, early));
    EXPECT_TRUE(CTimecode::IsBetween(early, late, early));
    EXPECT_FALSE(CTimecode::IsBetween(CTimecode(12, 0, 0, 0), late, early));
    EXPECT_TRUE(CTimecode(12, 0, 0, 0).IsBetween(early, late));
    EXPECT_FALSE(CTimecode(23, 0, 0, 1).IsBetween(early, late));
    EXPECT_FALSE(CTimecode(0, 59, 59, 24).IsBetween(early, late));
}

TEST_F(TimecodeTest, MakeString) {
    EXPECT_EQ("01:02:03:04", Text(CTimecode(1, 2, 3, 4)));
    EXPECT_EQ("--:--:--:--", Text(CTimecode::MakeInvalid()));
    EXPECT_EQ("--:--:--:--", Text(CTimecode(0, 0, 0, 25)));
    // Hours are padded to two digits but not cut, so the text can be longer than 11 characters.
    EXPECT_EQ("100:00:00:00", Text(CTimecode(100, 0, 0, 0)));
}

TEST_F(TimecodeTest, SetFromStringInBothWidths) {
    struct Case {
        const char* text;
        bool ok;
        DWORD packed; // 0xFFFFFFFF: the invalid timecode
    };
    // The bytes of 0x0A141E05 are 10, 20, 30 and 5. A true result means only that the text could
    // be read: "99:99:99:99" succeeds and stores 99 (0x63) in each field, which IsInvalid would
    // reject.
    const Case cases[] = {
        {"10:20:30:05", true, 0x0A141E05},  {"10:20:30:05 and more", true, 0x0A141E05},
        {" 1:02:03:04", true, 0x01020304}, // leading blanks are skipped
        {"1a:02:03: 4", true, 0x01020304}, // reading stops at a non-digit
        {"99:99:99:99", true, 0x63636363}, // values are not range-checked
        {"10:20:30", false, 0xFFFFFFFF},   // too short
        {"10:20:30:0", false, 0xFFFFFFFF},  {"10-20-30-05", false, 0xFFFFFFFF},
        {"ab:cd:ef:gh", false, 0xFFFFFFFF}, // fields without a digit are not zero
        {"a1:00:00:00", false, 0xFFFFFFFF}, {"00:00:00:  ", false, 0xFFFFFFFF},
        {"00:+ :00:00", false, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // The starting value is valid, so the failing cases show that a failed call overwrites the
        // timecode with the invalid one.
        CTimecode narrow(1, 1, 1, 1);
        EXPECT_EQ(c.ok, narrow.SetFromString(c.text)) << c.text;
        EXPECT_EQ(c.packed, narrow.GetAsDWORD()) << c.text;

        const std::string text(c.text);
        const std::u16string wideText(text.begin(), text.end());
        CTimecode wide(1, 1, 1, 1);
        EXPECT_EQ(c.ok, wide.SetFromString(wideText.c_str())) << c.text;
        EXPECT_EQ(c.packed, wide.GetAsDWORD()) << c.text;
    }
    CTimecode t;
    // The cast selects the narrow overload; a bare nullptr would fit the wide one just as well.
    EXPECT_FALSE(t.SetFromString(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(t.IsInvalid());
    EXPECT_FALSE(t.SetFromString(u"\u0661\u0662:00:00:00")); // only ASCII digits count
}

TEST_F(TimecodeTest, NowAndTimeZoneShiftUsePinnedClockAndZone) {
    PinnedTime pinned;
    // 480 ms are 12 frames of 40 ms at 25. At 30 they make 14.4 frames, cut to 14.
    pinned.SetNow(1'263'542'709, 480); // 2010-01-15 08:05:09.480 UTC
    EXPECT_EQ("08:05:09:12", Text(CTimecode::Now()));
    CTimecode::SetNTSC(0);
    EXPECT_EQ("08:05:09:14", Text(CTimecode::Now()));
    CTimecode::SetPAL();

    // The zone is given in minutes to add to local time to reach UTC, so a negative value moves
    // local time ahead.
    pinned.SetZone(-60); // one hour east of UTC
    CTimecode t(23, 30, 0, 12);
    // Here the hours wrap at 24, unlike in addition: 23:30 plus one hour is 00:30. The frames are
    // kept, and the way back crosses midnight again.
    t.UTCToLocal();
    EXPECT_EQ("00:30:00:12", Text(t));
    t.LocalToUTC();
    EXPECT_EQ("23:30:00:12", Text(t));
}

} // namespace
