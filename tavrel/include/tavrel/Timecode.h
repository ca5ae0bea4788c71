#pragma once

// CTimecode: broadcast timecode (hours, minutes, seconds, frames) at one frame rate for
// the whole process, 25 frames per second unless SetNTSC made it 30. The packed form is
// hours << 24 | minutes << 16 | seconds << 8 | frames; timecodes compare by it.

#include "platform/CString.h"
#include "platform/Types.h"
#include "tavrel/Export.h"

class CStream;

class TAVREL_API CTimecode {
public:
    CTimecode() = default;
    // Each value cut to 8 bits, unchecked.
    CTimecode(int hours, int minutes, int seconds, int frames);
    CTimecode(DWORD packed) { SetFromDWORD(packed); }
    CTimecode(const CTimecode&) = default;
    CTimecode& operator=(const CTimecode&) = default;

    void SetFromDWORD(DWORD packed);
    DWORD GetAsDWORD() const;

    bool operator==(const CTimecode& other) const { return GetAsDWORD() == other.GetAsDWORD(); }
    bool operator!=(const CTimecode& other) const { return GetAsDWORD() != other.GetAsDWORD(); }
    bool operator<(const CTimecode& other) const { return GetAsDWORD() < other.GetAsDWORD(); }
    bool operator>(const CTimecode& other) const { return GetAsDWORD() > other.GetAsDWORD(); }
    bool operator<=(const CTimecode& other) const { return GetAsDWORD() <= other.GetAsDWORD(); }
    bool operator>=(const CTimecode& other) const { return GetAsDWORD() >= other.GetAsDWORD(); }

    // The packed form as one little-endian u32 (frames, seconds, minutes, hours), no
    // version.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

    // The process-wide frame rate; the drop-frame flag is recorded and not used.
    static void SetPAL();
    static void SetNTSC(int dropFrame);
    static int GetFramesPerSec();

    // All four fields 0xFF, which sorts after every valid timecode. Invalid: frames at or
    // above the rate, or seconds or minutes above 59 (hours are not tested).
    static CTimecode MakeInvalid();
    bool IsInvalid() const;

    // Field-wise sum carried upwards; hours wrap only at 256.
    CTimecode operator+(const CTimecode& other) const;
    CTimecode& operator+=(const CTimecode& other);
    // Subtraction with borrows; a negative result is the invalid timecode.
    CTimecode operator-(const CTimecode& other) const;
    CTimecode& operator-=(const CTimecode& other);
    // The larger minus the smaller; invalid when either is invalid.
    CTimecode DifferenceFrom(const CTimecode& other) const;

    // Whole seconds, rounded up from half the frame rate.
    int GetAsSeconds() const;
    int GetFramesAsMilliseconds() const;
    DWORD GetAsFrameCount() const;
    void SetFromFrameCount(DWORD count);
    static CTimecode MakeFromFrameCount(int count);
    // Two video fields per frame; an odd last field is dropped.
    DWORD GetAsFieldCount() const;
    void SetFromFieldCount(DWORD count);

    void SetFromBCD(BYTE hours, BYTE minutes, BYTE seconds, BYTE frames);
    // 0xFF for every byte when invalid.
    void GetAsBCD(BYTE& hours, BYTE& minutes, BYTE& seconds, BYTE& frames) const;
    DWORD GetAsBCD() const;

    // The time of day of the system's UTC clock.
    static CTimecode Now();
    // Shift this time of day by the time-zone bias in force (hours wrap at 24).
    void LocalToUTC();
    void UTCToLocal();

    // Both ends included; a span with first > last passes midnight.
    static bool IsBetween(const CTimecode& t, const CTimecode& first, const CTimecode& last);
    bool IsBetween(const CTimecode& first, const CTimecode& last) const;

    // "hh:mm:ss:ff", or "--:--:--:--" when invalid.
    CString MakeString() const;
    // "hh:mm:ss:ff" (at least 11 characters, ':' at 2, 5 and 8); each field read as a
    // decimal number after leading blanks, cut to 8 bits, not range-checked. A text of the
    // wrong shape or a field without a digit makes the timecode invalid and gives false.
    bool SetFromString(const char* text);
    bool SetFromString(const WCHAR* text);

private:
    BYTE m_hours = 0;
    BYTE m_minutes = 0;
    BYTE m_seconds = 0;
    BYTE m_frames = 0;

    static int m_nFPS;
    static int m_bDropFrame;
};
