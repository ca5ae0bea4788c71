/*
 * Holds a reference to an audio clip: its location, in and out points, duration and outcue, all
 * kept as text. The times are HH:MM:SS.mmm strings that are parsed only when a number is needed,
 * so text that is no time is kept as it stands and counts as 0. Measuring goes from the location
 * through a checked descriptor to libsndfile, whose frame count and sample rate give the duration.
 * GetData and SetData carry the event to and from one string and rely on the same field order.
 */
#include "kolvane/AudioClipTextEvent.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "KolvaneStrings.h"
#include "platform/DriveMap.h"
#include "platform/Rpc.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/StringA.h"

IMPLEMENT_DYNAMIC(CAudioClipTextEvent, CTextEvent)

namespace {

constexpr LONGLONG kHundredNanosecondsPerMillisecond = 10000;

struct sClipTime {
    LONGLONG seconds = 0;
    LONGLONG milliseconds = 0;
    LONGLONG Total() const { return seconds * 1000 + milliseconds; }
};

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

LONGLONG TwoDigits(const WCHAR* t) {
    return (t[0] - u'0') * 10 + (t[1] - u'0');
}

// "HH:MM:SS.mmm" exactly; anything else (the "--:--:--.---" of no time among them) is 0.
sClipTime ParseClipTime(const StringW& text) {
    sClipTime time;
    // The exact length is tested first, so the fixed indexes below, up to 11, stay inside the
    // text.
    if (text.GetLength() != 12)
        return time;
    const WCHAR* t = text;
    // The positions left out, 2, 5 and 8, are the separators tested next.
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
        if (!IsDigit(t[i]))
            return time;
    }
    if (t[2] != u':' || t[5] != u':' || t[8] != u'.')
        return time;
    // "01:02:03.456" gives 3600 + 120 + 3 = 3723 seconds and 456 milliseconds, so Total() is
    // 3723456.
    time.seconds = TwoDigits(t) * 3600 + TwoDigits(t + 3) * 60 + TwoDigits(t + 6);
    time.milliseconds = (t[9] - u'0') * 100 + (t[10] - u'0') * 10 + (t[11] - u'0');
    return time;
}

// Opens the location for reading only when it is a regular file: a pipe or a device would
// block the caller or never end. -1 when it cannot be opened so.
int OpenRegularFile(const StringW& location) {
    if (location.IsEmpty())
        return -1;
    StringA ansi(static_cast<const WCHAR*>(location));
    std::string path;
    if (!MapPathName(ansi, path))
        return -1;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // Non-blocking, so whatever replaced the file since the look cannot hold the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The type is tested again on the descriptor, because the path may have come to name something
    // else between stat and open.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// libsndfile reads the file through these, so the descriptor stays ours whatever the
// library does when the file is not audio.
sf_count_t FileLength(void* fd) {
    struct stat info {};
    return fstat(*static_cast<int*>(fd), &info) == 0 ? info.st_size : -1;
}

sf_count_t FileSeek(sf_count_t offset, int whence, void* fd) {
    return lseek(*static_cast<int*>(fd), offset, whence);
}

sf_count_t FileRead(void* buffer, sf_count_t count, void* fd) {
    ssize_t done = read(*static_cast<int*>(fd), buffer, static_cast<size_t>(count));
    // A read error is passed on as 0 bytes, which libsndfile takes as the end of the data.
    return done < 0 ? 0 : done;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ, so nothing is to be
// written.
sf_count_t FileWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t FileTell(void* fd) {
    return lseek(*static_cast<int*>(fd), 0, SEEK_CUR);
}

} // namespace

CAudioClipTextEvent::CAudioClipTextEvent()
    : CTextEvent(GetKind(eTextEventTypeAudioClip)->classId, eTextEventTypeAudioClip) {}

CAudioClipTextEvent::~CAudioClipTextEvent() = default;

StringW CAudioClipTextEvent::ClipTimeFromMilliseconds(LONGLONG milliseconds) {
    StringW text;
    // Hours run on past 23 instead of wrapping into days. 3723456 becomes "01:02:03.456", the form
    // ParseClipTime reads back.
    text.Format(u"%02lld:%02d:%02d.%03d", milliseconds / 3600000,
                static_cast<int>(milliseconds / 60000 % 60),
                static_cast<int>(milliseconds / 1000 % 60), static_cast<int>(milliseconds % 1000));
    return text;
}

void CAudioClipTextEvent::InitNewEvent() {
    m_name.Empty();
    m_location.Empty();
    m_in.Empty();
    m_out.Empty();
    m_duration.Empty();
    m_outcue.Empty();
    m_lastError.Empty();
    GenerateNewClipEventID();
}

// Hands out the duration as stored; unlike GetDuration, this does not read the file.
void CAudioClipTextEvent::GetConfigData(StringW& name, StringW& location, StringW& in, StringW& out,
                                        StringW& duration, StringW& outcue) const {
    name = m_name;
    location = m_location;
    in = m_in;
    out = m_out;
    duration = m_duration;
    outcue = m_outcue;
}

void CAudioClipTextEvent::SetConfigData(const WCHAR* name, const WCHAR* location, const WCHAR* in,
                                        const WCHAR* out, const WCHAR* outcue) {
    m_name = name;
    m_location = location;
    m_in = in;
    m_out = out;
    m_outcue = outcue;
    if (!m_location.IsEmpty())
        CalculateClipDuration();
}

// The result is in milliseconds, whereas SetLongInPoint takes 100-ns units; a caller passing one
// to the other must multiply by 10000.
LONGLONG CAudioClipTextEvent::GetInPoint() const {
    return ParseClipTime(m_in).Total();
}

LONGLONG CAudioClipTextEvent::GetOutPoint() const {
    return ParseClipTime(m_out).Total();
}

// A negative time leaves the in point as it was. 15000000 units become 1500 ms, stored as
// "00:00:01.500".
void CAudioClipTextEvent::SetLongInPoint(LONGLONG time) {
    if (time >= 0)
        m_in = ClipTimeFromMilliseconds(time / kHundredNanosecondsPerMillisecond);
}

// Zero is ignored here, though it is a valid in point; the earlier out point then stays.
void CAudioClipTextEvent::SetLongOutPoint(LONGLONG time) {
    if (time > 0)
        m_out = ClipTimeFromMilliseconds(time / kHundredNanosecondsPerMillisecond);
}

// Measures the file again on each call, so it costs file access; if the file cannot be opened as
// audio, the last stored duration is returned.
StringW CAudioClipTextEvent::GetDuration() {
    CalculateClipDuration();
    return m_duration;
}

// Uses whichever points are set. With both, the difference is taken in milliseconds and then cut
// to seconds: 3.900 to 10.200 is 6300 ms, so 6. With only an in point, whole seconds are
// subtracted from whole seconds: a duration of 10.200 less 3.900 is 10 - 3 = 7. An out point alone
// counts from the start of the clip.
int CAudioClipTextEvent::GetDurationInSecondsAsInteger() const {
    const bool hasIn = !m_in.IsEmpty();
    const bool hasOut = !m_out.IsEmpty();
    if (hasIn && hasOut)
        return static_cast<int>((GetOutPoint() - GetInPoint()) / 1000);
    if (hasOut)
        return static_cast<int>(ParseClipTime(m_out).seconds);
    if (hasIn)
        return static_cast<int>(ParseClipTime(m_duration).seconds - GetInPoint() / 1000);
    return static_cast<int>(ParseClipTime(m_duration).seconds);
}

int CAudioClipTextEvent::CalculateClipDuration() {
    int fd = OpenRegularFile(m_location);
    if (fd < 0)
        return 0;
    SF_VIRTUAL_IO io{FileLength, FileSeek, FileRead, FileWrite, FileTell};
    SF_INFO info{};
    // The library keeps the address of fd for its callbacks, so fd must stay in scope and open
    // until sf_close has returned.
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &fd);
    if (file == nullptr) {
        close(fd);
        return 0;
    }
    // Set once the file has opened as audio, so a clip that cannot be measured shows zero, while
    // one that cannot be opened keeps its earlier duration.
    m_duration = u"00:00:00.000";
    const bool measured = info.samplerate > 0 && info.frames >= 0;
    sf_close(file);
    close(fd);
    if (!measured)
        return 0;
    // frames x 10^7 / rate in 100-ns units, then truncated to milliseconds.
    const __int128 hundredNanoseconds =
        static_cast<__int128>(info.frames) * 10000000 / info.samplerate;
    // 1000000 frames at 44100 Hz are 226757369 units, or 22675 ms, stored as "00:00:22.675". The
    // product is formed in 128 bits because a large frame count times 10000000 can exceed 64 bits.
    m_duration = ClipTimeFromMilliseconds(
        static_cast<LONGLONG>(hundredNanoseconds / kHundredNanosecondsPerMillisecond));
    return 1;
}

void CAudioClipTextEvent::GenerateNewClipEventID() {
    UuidCreate(&m_eventId);
}

void CAudioClipTextEvent::MakeVerboseEditorDisplayStringArray(
    CArray<StringW, const WCHAR*>& lines) const {
    lines.RemoveAll();
    lines.Add(LoadResourceStringW(IDS_AUDIO_CLIP_LABEL) + m_name);
    lines.Add(LoadResourceStringW(IDS_AUDIO_LOCATION_LABEL) + m_location);
    lines.Add(LoadResourceStringW(IDS_AUDIO_OUTCUE_LABEL) + m_outcue);
}

StringW CAudioClipTextEvent::GetTooltipString() const {
    StringW text = LoadResourceStringW(IDS_AUDIO_CLIP_LABEL);
    text += m_name;
    text += u"\n";
    text += LoadResourceStringW(IDS_AUDIO_LOCATION_LABEL);
    text += m_location;
    text += u"\n";
    if (!m_in.IsEmpty()) {
        text += LoadResourceStringW(IDS_CLIP_IN_POINT);
        text += m_in;
        text += u"\n";
    }
    if (!m_out.IsEmpty()) {
        text += LoadResourceStringW(IDS_CLIP_OUT_POINT);
        text += m_out;
        text += u"\n";
    }
    if (!m_in.IsEmpty() && !m_out.IsEmpty()) {
        // An out point before the in point shows as a negative clip time.
        LONGLONG difference = GetOutPoint() - GetInPoint();
        text += LoadResourceStringW(IDS_AUDIO_DURATION_LABEL);
        if (difference < 0)
            text += u"-";
        // The sign is written separately and the magnitude formatted, since the remainders of a
        // negative count would be negative too. In 10 s and out 4 s show as "-00:00:06.000".
        text += ClipTimeFromMilliseconds(difference < 0 ? -difference : difference);
        text += u"\n";
    } else if (!m_duration.IsEmpty()) {
        text += LoadResourceStringW(IDS_AUDIO_DURATION_LABEL);
        text += m_duration;
        text += u"\n";
    }
    if (!m_outcue.IsEmpty()) {
        text += LoadResourceStringW(IDS_AUDIO_OUTCUE_LABEL);
        text += m_outcue;
        text += u"\n";
    }
    return text;
}

void CAudioClipTextEvent::SetData(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    SplitDataString(data, fields);
    // Tested before the first assignment, so a string that is too short leaves the whole event
    // unchanged.
    if (fields.GetSize() < 6)
        return;
    m_name = fields[0];
    m_location = fields[1];
    m_in = fields[2];
    m_out = fields[3];
    // The platform leaves the id untouched when the text is not a UUID.
    StringW id = fields[4];
    UuidFromStringW(id.GetBuffer(id.GetLength()), &m_eventId);
    id.ReleaseBuffer();
    m_duration = fields[5];
    // The outcue is optional: a string of exactly six fields is accepted and leaves the present
    // outcue alone.
    if (fields.GetSize() > 6)
        m_outcue = fields[6];
}

StringW CAudioClipTextEvent::GetData() {
    StringW id;
    RPC_WSTR text = nullptr;
    if (UuidToStringW(&m_eventId, &text) == RPC_S_OK) {
        id = text;
        // UuidToStringW allocates the text, so it must be given back after the copy into id.
        RpcStringFreeW(&text);
    }
    StringW data = m_name;
    // This order must match the indexes in SetData. An id that could not be converted is still
    // written as an empty field, so duration and outcue keep their places.
    for (const StringW* field : {&m_location, &m_in, &m_out, &id, &m_duration, &m_outcue}) {
        data += u"\n";
        data += *field;
    }
    data += u"\n";
    return data;
}
