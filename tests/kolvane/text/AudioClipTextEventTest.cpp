/*
 * Exercises the audio clip event from clock text to measured file: times parsed to milliseconds,
 * durations derived from them, tooltip and display lines, the data string, and the length of a
 * real WAV file. The data string holds line-feed separated fields in the order name, location, in,
 * out, id, duration, outcue. WithTimes gives an event an empty location so that the duration text
 * it passes in stands, while the last test writes files into a temporary folder and lets the event
 * measure them.
 */
#include "kolvane/AudioClipTextEvent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Rpc.h"
#include "kolvane/support/RecordStreams.h"
#include "support/TempFolder.h"

namespace {

// The duration travels only in the data string, so SetData comes second and repeats the in and out
// texts. That string stops after six fields, which leaves the outcue alone.
CAudioClipTextEvent WithTimes(const char16_t* in, const char16_t* out, const char16_t* duration) {
    CAudioClipTextEvent event;
    // No location: nothing is measured.
    event.SetConfigData(u"Sting", u"", in, out, u"");
    event.SetData(
        (std::u16string(u"Sting\n\n") + in + u"\n" + out + u"\n\n" + duration + u"\n").c_str());
    return event;
}

std::string Narrow(const char16_t* text) {
    return std::string(static_cast<const char*>(StringA(text)));
}

bool SameId(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each entry of /proc/self/fd is one open descriptor, including the one the iterator itself holds
// while it counts. That extra one is in every result, so two results can be compared but a single
// one is too high.
size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// A 16-bit mono PCM WAV file of the given frames at the rate.
void WriteWav(const std::string& path, uint32_t frames, uint32_t rate) {
    Bytes b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The 36 bytes are what follows this size field besides the samples: 4 for WAVE, 24 for the
    // fmt chunk and 8 for the data chunk's header.
    PutU32(b, 36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    PutU32(b, 16);
    PutU16(b, 1); // PCM
    PutU16(b, 1); // mono
    PutU32(b, rate);
    // Bytes per second, followed by bytes per frame: one channel of 2 bytes, so 8000 frames a
    // second make 16000 bytes.
    PutU32(b, rate * 2);
    PutU16(b, 2);
    PutU16(b, 16);
    tag("data");
    PutU32(b, frames * 2);
    b.resize(b.size() + frames * 2, 0);
    TempFolder::WriteText(path, std::string(b.begin(), b.end()));
}

} // namespace

TEST(AudioClipTextEvent, ClipTimes) {
    // A time counts only in its exact shape; a missing or extra digit, a swapped separator or a
    // letter makes the whole value 0. For 01:02:03.004 the sum is 3600000 + 120000 + 3000 + 4 =
    // 3723004.
    struct Case {
        const char16_t* text;
        LONGLONG milliseconds;
    } cases[] = {
        {u"00:00:10.500", 10500},     {u"01:02:03.004", 3723004}, {u"--:--:--.---", 0},
        {u"00:00:10.50", 0},          {u"00:00:10.5000", 0},      {u"00:00:10:500", 0},
        {u"00:00.10:500", 0},         {u"0a:00:10.500", 0},       {u"", 0},
        {u"99:59:59.999", 359999999},
    };
    for (const Case& c : cases) {
        CAudioClipTextEvent event;
        event.SetConfigData(u"", u"", c.text, c.text, u"");
        EXPECT_EQ(event.GetInPoint(), c.milliseconds) << Narrow(c.text);
        EXPECT_EQ(event.GetOutPoint(), c.milliseconds) << Narrow(c.text);
    }

    // The starting text x shows whether a setter wrote anything: zero is accepted for the in point
    // but not for the out point, and a negative value for neither. Parts of a millisecond are cut
    // off, so 105009999 / 10000 gives 10500 and not 10501.
    struct Set {
        LONGLONG hundredNanoseconds;
        const char16_t* in;  // after SetLongInPoint from "x"
        const char16_t* out; // after SetLongOutPoint from "x"
    } sets[] = {
        {36000000000LL, u"01:00:00.000", u"01:00:00.000"},
        {3600000000000LL, u"100:00:00.000", u"100:00:00.000"},
        {105009999LL, u"00:00:10.500", u"00:00:10.500"},
        {0, u"00:00:00.000", u"x"},
        {-1, u"x", u"x"},
        // Past 214 seconds, where 32 bits of 100 ns would have ended.
        {3000000000LL, u"00:05:00.000", u"00:05:00.000"},
    };
    for (const Set& s : sets) {
        CAudioClipTextEvent event;
        event.SetConfigData(u"", u"", u"x", u"x", u"");
        event.SetLongInPoint(s.hundredNanoseconds);
        event.SetLongOutPoint(s.hundredNanoseconds);
        EXPECT_EQ(Str(event.GetInPointAsString()), s.in) << s.hundredNanoseconds;
        EXPECT_EQ(Str(event.GetOutPointAsString()), s.out) << s.hundredNanoseconds;
    }
}

TEST(AudioClipTextEvent, DurationInSeconds) {
    // With both points the difference is taken in milliseconds and then cut: 12250 - 10500 = 1750
    // gives 1. With only the in point, duration and in point are cut to seconds first: 60 - 10 =
    // 50, where 60000 - 10900 milliseconds would give 49.
    struct Case {
        const char16_t* in;
        const char16_t* out;
        const char16_t* duration;
        int seconds;
    } cases[] = {
        {u"00:00:10.500", u"00:00:12.250", u"00:01:00.000", 1}, // out - in
        {u"00:00:12.250", u"00:00:10.500", u"", -1},            // truncated towards zero
        {u"", u"00:00:12.900", u"00:01:00.000", 12},            // the out point's seconds
        {u"00:00:10.900", u"", u"00:01:00.000", 50},            // duration less the in point
        {u"", u"", u"00:01:00.999", 60},                        // the duration's seconds
        {u"", u"", u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithTimes(c.in, c.out, c.duration).GetDurationInSecondsAsInteger(), c.seconds)
            << Narrow(c.in) << " " << Narrow(c.out);
}

TEST(AudioClipTextEvent, TooltipAndDisplayLines) {
    CAudioClipTextEvent event = WithTimes(u"00:00:10.500", u"00:00:12.250", u"00:01:00.000");
    // Adds the location and outcue that WithTimes leaves empty. The tooltip's duration is out less
    // in, 12.250 - 10.500 = 1.750, although the stored duration is a minute.
    event.SetData(u"Sting\nC:\\a.wav\n00:00:10.500\n00:00:12.250\n\n00:01:00.000\nends on "
                  u"drums\n");
    EXPECT_EQ(Str(event.GetTooltipString()),
              u"Audio Clip: Sting\nLocation: C:\\a.wav\nIn:  00:00:10.500\nOut: 00:00:12.250\n"
              u"Duration: 00:00:01.750\nOutcue: ends on drums\n");
    CArray<StringW, const WCHAR*> lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
    // The times have no line here. The count is asserted because the checks below index the array.
    ASSERT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(Str(lines[0]), u"Audio Clip: Sting");
    EXPECT_EQ(Str(lines[1]), u"Location: C:\\a.wav");
    EXPECT_EQ(Str(lines[2]), u"Outcue: ends on drums");

    // Out before in: the negative difference.
    EXPECT_NE(Str(WithTimes(u"00:00:12.250", u"00:00:10.500", u"").GetTooltipString())
                  .find(u"Duration: -00:00:01.750\n"),
              std::u16string::npos);
    // Only the duration; nothing at all.
    EXPECT_EQ(Str(WithTimes(u"", u"", u"00:01:00.000").GetTooltipString()),
              u"Audio Clip: Sting\nLocation: \nDuration: 00:01:00.000\n");
    // Empty times and an empty duration lose their lines, while the location's line stays without
    // a text.
    EXPECT_EQ(Str(WithTimes(u"", u"", u"").GetTooltipString()), u"Audio Clip: Sting\nLocation: \n");
}

TEST(AudioClipTextEvent, DataString) {
    const char16_t* data = u"Sting\n/a.wav\n00:00:01.000\n00:00:02.000\n"
                           u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n00:00:03.000\nout\n";
    CAudioClipTextEvent event;
    EXPECT_EQ(event.GetType(), eTextEventTypeAudioClip);
    GUID nil{};
    EXPECT_TRUE(SameId(event.GetAudioClipEventID(), nil));
    event.SetData(data);
    EXPECT_EQ(Str(event.GetData()), data);
    EXPECT_EQ(event.GetAudioClipEventID().Data1, 0x0f1e2d3cu);

    // Five fields: ignored. Six: the outcue stays.
    event.SetData(u"A\nB\nC\nD\n0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n");
    EXPECT_EQ(Str(event.GetClipName()), u"Sting");
    event.SetData(u"A\nB\nC\nD\n0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\nE");
    EXPECT_EQ(Str(event.GetClipName()), u"A");
    EXPECT_EQ(Str(event.GetClipOutcue()), u"out");

    // A malformed id leaves the id as it was.
    event.SetData(u"A\nB\nC\nD\nnot-an-id\nE\nF\n");
    EXPECT_EQ(event.GetAudioClipEventID().Data1, 0x0f1e2d3cu);
    EXPECT_EQ(Str(event.GetClipOutcue()), u"F");

    // New events get ids of their own; a regenerated id differs.
    CAudioClipTextEvent fresh;
    // Filled first, so the empty name and duration below prove that InitNewEvent clears what was
    // there.
    fresh.SetData(data);
    fresh.InitNewEvent();
    EXPECT_EQ(Str(fresh.GetClipName()), u"");
    EXPECT_EQ(Str(fresh.GetDuration()), u"");
    GUID first = fresh.GetAudioClipEventID();
    EXPECT_FALSE(SameId(first, nil));
    fresh.GenerateNewClipEventID();
    EXPECT_FALSE(SameId(first, fresh.GetAudioClipEventID()));
    std::u16string written = Str(fresh.GetData());
    // Four line feeds close the empty fields before the id, the id takes 36 characters, and three
    // more close the id, the empty duration and the empty outcue.
    EXPECT_EQ(written.size(), 4 + 36 + 3u);
}

TEST(AudioClipTextEvent, MeasuresTheFile) {
    TempFolder folder;
    const std::string wav = folder / "sting.wav";
    // 14000 frames at 8000 a second last 1.75 seconds: the text keeps the fraction, the
    // whole-second results below are 1.
    WriteWav(wav, 14000, 8000);
    CAudioClipTextEvent event;
    event.SetConfigData(u"Sting", StringW(wav.c_str()), u"", u"", u"");
    EXPECT_EQ(Str(event.GetDuration()), u"00:00:01.750");
    EXPECT_EQ(event.CalculateClipDuration(), 1);
    EXPECT_EQ(event.GetDurationInSecondsAsInteger(), 1);

    // Nothing to measure: 0 at once, the duration as it was. The FIFO has no writer, so
    // opening it for reading would block.
    const std::string text = folder / "notes.txt";
    TempFolder::WriteText(text, "not audio at all");
    const std::string fifo = folder / "pipe.wav";
    // Asserted, since without the FIFO the loop would only try a second missing file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const size_t descriptors = OpenDescriptors();
    for (const std::string& path : {folder / "missing.wav", text, fifo, folder.Path()}) {
        // The stored nine seconds would show any overwriting by a failed measurement.
        event.SetData(
            (u"Sting\n" + Str(StringW(path.c_str())) + u"\n\n\n\n00:00:09.000\n").c_str());
        EXPECT_EQ(event.CalculateClipDuration(), 0) << path;
        EXPECT_EQ(Str(event.GetDuration()), u"00:00:09.000") << path;
    }
    // Neither a file that is not audio nor one that is keeps a descriptor open.
    event.SetData((u"Sting\n" + Str(StringW(wav.c_str())) + u"\n\n\n\n\n").c_str());
    EXPECT_EQ(event.CalculateClipDuration(), 1);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}
