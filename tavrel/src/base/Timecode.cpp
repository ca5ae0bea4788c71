/*
 * Keeps a time of day as four bytes (hours, minutes, seconds, frames) and converts it to and from
 * packed integers, frame and field counts, BCD, text and streams. One frame rate, shared by the
 * whole class, governs carries, counts and validity, so set it with SetPAL or SetNTSC before
 * converting; changing it later changes what existing values mean. Setters store what they are
 * given without a range check, and IsInvalid judges the result afterwards. Failed parses and
 * negative differences yield the value from MakeInvalid.
 */
#include "tavrel/Timecode.h"

#include "platform/Crt.h"
#include "platform/Time.h"
#include "tavrel/CalendarTime.h"
#include "tavrel/Stream.h"

int CTimecode::m_nFPS = 25;
int CTimecode::m_bDropFrame = 0;

namespace {

bool IsBlank(char c) {
    return isspace(c) != 0;
}
bool IsBlank(WCHAR c) {
    return iswspace(c) != 0;
}

// One two-character field read as the run-time's atoi reads (blanks, a sign, then
// decimal digits), except that a field without any digit is refused: "ab" is not 0.
template <class Char> bool ReadField(const Char* piece, BYTE& value) {
    // The index i runs on through blanks, sign and digits, so together they share the two
    // characters: " 7" gives 7 and "5x" gives 5.
    int i = 0;
    while (i < 2 && IsBlank(piece[i]))
        ++i;
    bool negative = false;
    if (i < 2 && (piece[i] == Char('-') || piece[i] == Char('+')))
        negative = piece[i++] == Char('-');
    const int firstDigit = i;
    int number = 0;
    for (; i < 2 && piece[i] >= Char('0') && piece[i] <= Char('9'); ++i)
        number = number * 10 + (piece[i] - Char('0'));
    if (i == firstDigit)
        return false;
    // A negative number wraps into the byte: "-5" becomes 251, which IsInvalid rejects in minutes,
    // seconds or frames.
    value = static_cast<BYTE>(negative ? -number : number);
    return true;
}

template <class Char> bool ParseTimecode(const Char* text, BYTE (&fields)[4]) {
    if (!text)
        return false;
    // All 11 characters must exist before the fixed positions below are read; text after them is
    // ignored.
    for (int i = 0; i < 11; ++i)
        if (text[i] == Char(0))
            return false;
    if (text[2] != Char(':') || text[5] != Char(':') || text[8] != Char(':'))
        return false;
    // Fields start at 0, 3, 6 and 9. A failure can leave earlier fields filled in, so callers must
    // discard them.
    for (int field = 0; field < 4; ++field)
        if (!ReadField(text + field * 3, fields[field]))
            return false;
    return true;
}

} // namespace

CTimecode::CTimecode(int hours, int minutes, int seconds, int frames)
    : m_hours(static_cast<BYTE>(hours)), m_minutes(static_cast<BYTE>(minutes)),
      m_seconds(static_cast<BYTE>(seconds)), m_frames(static_cast<BYTE>(frames)) {}

void CTimecode::SetFromDWORD(DWORD packed) {
    m_hours = static_cast<BYTE>(packed >> 24);
    m_minutes = static_cast<BYTE>(packed >> 16);
    m_seconds = static_cast<BYTE>(packed >> 8);
    m_frames = static_cast<BYTE>(packed);
}

// Hours take the top byte and frames the lowest, so 01:02:03:04 packs to 0x01020304. SetFromDWORD
// and the stream methods rely on this layout.
DWORD CTimecode::GetAsDWORD() const {
    return static_cast<DWORD>(m_hours) << 24 | static_cast<DWORD>(m_minutes) << 16 |
           static_cast<DWORD>(m_seconds) << 8 | m_frames;
}

void CTimecode::WriteStream(CStream& stream) const {
    stream.write_uint32(GetAsDWORD());
}

// A short stream throws before the timecode changes.
void CTimecode::ReadStream(CStream& stream) {
    DWORD packed = 0;
    stream.read_uint32(packed);
    SetFromDWORD(packed);
}

void CTimecode::SetPAL() {
    m_nFPS = 25;
    m_bDropFrame = 0;
}

void CTimecode::SetNTSC(int dropFrame) {
    m_nFPS = 30;
    m_bDropFrame = dropFrame;
}

int CTimecode::GetFramesPerSec() {
    return m_nFPS;
}

CTimecode CTimecode::MakeInvalid() {
    return CTimecode(0xFFFFFFFFu);
}

// The answer depends on the current rate: frame 27 is valid at 30 frames per second but not at 25.
// Hours are not tested.
bool CTimecode::IsInvalid() const {
    return m_frames >= m_nFPS || m_seconds > 59 || m_minutes > 59;
}

CTimecode CTimecode::operator+(const CTimecode& other) const {
    CTimecode sum(*this);
    sum += other;
    return sum;
}

// Adding all four fields before any carry also lets a timecode be added to itself. At 25 frames
// per second, 00:00:59:20 plus 00:00:00:10 gives 30 frames, which carry through the seconds to
// 00:01:00:05.
CTimecode& CTimecode::operator+=(const CTimecode& other) {
    // The fields add as 8-bit values first, then carry upwards.
    m_hours = static_cast<BYTE>(m_hours + other.m_hours);
    m_minutes = static_cast<BYTE>(m_minutes + other.m_minutes);
    m_seconds = static_cast<BYTE>(m_seconds + other.m_seconds);
    m_frames = static_cast<BYTE>(m_frames + other.m_frames);
    // Each carry is taken before its field is reduced; the other order would lose it.
    m_seconds = static_cast<BYTE>(m_seconds + m_frames / m_nFPS);
    m_frames = static_cast<BYTE>(m_frames % m_nFPS);
    m_minutes = static_cast<BYTE>(m_minutes + m_seconds / 60);
    m_seconds = static_cast<BYTE>(m_seconds % 60);
    m_hours = static_cast<BYTE>(m_hours + m_minutes / 60);
    m_minutes = static_cast<BYTE>(m_minutes % 60);
    return *this;
}

CTimecode CTimecode::operator-(const CTimecode& other) const {
    CTimecode difference(*this);
    difference -= other;
    return difference;
}

// Works in int so that a field below zero shows and can borrow from the next. At 25 frames per
// second, 01:00:00:00 minus 00:00:00:01 borrows at every step and gives 00:59:59:24.
CTimecode& CTimecode::operator-=(const CTimecode& other) {
    int frames = m_frames - other.m_frames;
    int borrow = 0;
    if (frames < 0) {
        frames += m_nFPS;
        borrow = 1;
    }
    int seconds = m_seconds - borrow - other.m_seconds;
    borrow = 0;
    if (seconds < 0) {
        seconds += 60;
        borrow = 1;
    }
    int minutes = m_minutes - borrow - other.m_minutes;
    borrow = 0;
    if (minutes < 0) {
        minutes += 60;
        borrow = 1;
    }
    const int hours = m_hours - borrow - other.m_hours;
    // A larger subtrahend gives the invalid timecode rather than wrapping past midnight.
    if (hours < 0)
        *this = MakeInvalid();
    else
        *this = CTimecode(hours, minutes, seconds, frames);
    return *this;
}

// Subtracts the smaller from the larger, so the order of the operands does not matter. Invalid
// operands are caught here because the subtraction does not check them.
CTimecode CTimecode::DifferenceFrom(const CTimecode& other) const {
    if (IsInvalid() || other.IsInvalid())
        return MakeInvalid();
    return *this > other ? *this - other : other - *this;
}

// Rounds to the nearest second, with the half rate cut to an integer: at 25 frames per second,
// frame 12 already rounds up.
int CTimecode::GetAsSeconds() const {
    const int seconds = (m_hours * 60 + m_minutes) * 60 + m_seconds;
    return m_frames >= m_nFPS / 2 ? seconds + 1 : seconds;
}

int CTimecode::GetFramesAsMilliseconds() const {
    return m_frames * 1000 / m_nFPS;
}

DWORD CTimecode::GetAsFrameCount() const {
    return static_cast<DWORD>(((m_hours * 60 + m_minutes) * 60 + m_seconds) * m_nFPS + m_frames);
}

// Inverse of GetAsFrameCount at the same rate: at 25, 90000 frames are 3600 seconds, or
// 01:00:00:00. Hours keep only their low 8 bits, so they wrap at 256.
void CTimecode::SetFromFrameCount(DWORD count) {
    const DWORD rate = static_cast<DWORD>(m_nFPS);
    const DWORD seconds = count / rate;
    m_frames = static_cast<BYTE>(count % rate);
    m_seconds = static_cast<BYTE>(seconds % 60);
    m_minutes = static_cast<BYTE>(seconds / 60 % 60);
    m_hours = static_cast<BYTE>(seconds / 3600);
}

CTimecode CTimecode::MakeFromFrameCount(int count) {
    CTimecode t;
    t.SetFromFrameCount(static_cast<DWORD>(count));
    return t;
}

DWORD CTimecode::GetAsFieldCount() const {
    return 2 * GetAsFrameCount();
}

// An odd field is dropped: 5 fields become 2 frames, which read back as 4 fields.
void CTimecode::SetFromFieldCount(DWORD count) {
    SetFromFrameCount(count / 2);
}

void CTimecode::SetFromBCD(BYTE hours, BYTE minutes, BYTE seconds, BYTE frames) {
    // The high nibble holds the tens: 0x59 gives 59. The 0xFF that GetAsBCD writes for an invalid
    // timecode decodes to 165, so it stays invalid.
    auto decode = [](BYTE bcd) { return static_cast<BYTE>((bcd >> 4) * 10 + (bcd & 0x0F)); };
    m_hours = decode(hours);
    m_minutes = decode(minutes);
    m_seconds = decode(seconds);
    m_frames = decode(frames);
}

void CTimecode::GetAsBCD(BYTE& hours, BYTE& minutes, BYTE& seconds, BYTE& frames) const {
    if (IsInvalid()) {
        hours = minutes = seconds = frames = 0xFF;
        return;
    }
    auto encode = [](BYTE value) { return static_cast<BYTE>(value / 10 * 16 + value % 10); };
    hours = encode(m_hours);
    minutes = encode(m_minutes);
    seconds = encode(m_seconds);
    frames = encode(m_frames);
}

DWORD CTimecode::GetAsBCD() const {
    BYTE hours = 0;
    BYTE minutes = 0;
    BYTE seconds = 0;
    BYTE frames = 0;
    GetAsBCD(hours, minutes, seconds, frames);
    // CTimecode serves only to pack the BCD bytes here: 23:59:59:24 becomes 0x23595924.
    return CTimecode(hours, minutes, seconds, frames).GetAsDWORD();
}

// Takes UTC, not local time. Milliseconds scale down to a frame below the rate: 999 ms gives frame
// 24 at 25 frames per second.
CTimecode CTimecode::Now() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return CTimecode(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds * m_nFPS / 1000);
}

void CTimecode::LocalToUTC() {
    *this = time_LocalToUTC(*this);
}

void CTimecode::UTCToLocal() {
    *this = time_UTCToLocal(*this);
}

// Both ends are included. When first is later than last the range crosses midnight, so passing
// either limit is enough: 23:00 and 01:00 both lie between 22:00 and 02:00.
bool CTimecode::IsBetween(const CTimecode& t, const CTimecode& first, const CTimecode& last) {
    if (first <= last)
        return first <= t && t <= last;
    return t >= first || t <= last;
}

bool CTimecode::IsBetween(const CTimecode& first, const CTimecode& last) const {
    return IsBetween(*this, first, last);
}

CString CTimecode::MakeString() const {
    if (IsInvalid())
        return CString("--:--:--:--");
    CString text;
    text.Format("%02d:%02d:%02d:%02d", m_hours, m_minutes, m_seconds, m_frames);
    return text;
}

// True means the text had the right shape, not that its values are in range: "00:75:00:00" returns
// true and leaves a timecode that IsInvalid reports.
bool CTimecode::SetFromString(const char* text) {
    BYTE fields[4] = {};
    if (!ParseTimecode(text, fields)) {
        *this = MakeInvalid();
        return false;
    }
    *this = CTimecode(fields[0], fields[1], fields[2], fields[3]);
    return true;
}

bool CTimecode::SetFromString(const WCHAR* text) {
    BYTE fields[4] = {};
    if (!ParseTimecode(text, fields)) {
        *this = MakeInvalid();
        return false;
    }
    *this = CTimecode(fields[0], fields[1], fields[2], fields[3]);
    return true;
}
