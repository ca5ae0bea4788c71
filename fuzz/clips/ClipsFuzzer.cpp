// Arbitrary bytes as a video-clip record stream, a clip index stream, a legacy clip record
// (its first 1,036 bytes) and an archive-story stream (through CreateFromStream, which
// makes the multi-column story, and LoadFields); and the bytes as UTF-16 data strings of
// the video-clip, tape and audio-clip events. What reads is written, read back and
// written again: both writes must be the same bytes. A story read also marks every stored
// word as a hit, is cloned, and builds its word list again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "kolvane/ArchiveStory.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipRecord.h"
#include "kolvane/VideoClipTextEvent.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

namespace {

template <class Read> bool ReadAll(const void* data, size_t size, Read read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::vector<uint8_t> Bytes(const CMemoryStream& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.GetMemoryBufferPointer());
    return std::vector<uint8_t>(data, data + stream.GetSize());
}

// Writes the object, reads the bytes into a fresh one, writes that: the same bytes.
template <class T, class Write, class Read> void CheckRoundTrip(T& first, Write write, Read read) {
    CMemoryStream one(256, 4096);
    write(first, one);
    T second;
    std::vector<uint8_t> bytes = Bytes(one);
    FUZZ_CHECK(ReadAll(bytes.data(), bytes.size(), [&](CStream& s) { read(second, s); }));
    CMemoryStream two(256, 4096);
    write(second, two);
    FUZZ_CHECK(Bytes(two) == bytes);
}

void Record(const uint8_t* data, size_t size) {
    auto write = [](CVideoClipRecord& r, CStream& s) { r.Write(s); };
    auto read = [](CVideoClipRecord& r, CStream& s) { r.Read(s); };
    CVideoClipRecord record;
    if (ReadAll(data, size, [&](CStream& s) { record.Read(s); }))
        CheckRoundTrip(record, write, read);

    sLegacyVideoClipRecord legacy;
    std::memcpy(legacy.m_bytes, data, std::min(size, sizeof legacy.m_bytes));
    CVideoClipRecord converted;
    converted.Convert(7, legacy);
    FUZZ_CHECK((converted.GetFlags() & CVideoClipRecord::kFlagLegacyLinks) == 0);
    FUZZ_CHECK(converted.GetHiResEntryCount() <= 2 && converted.GetLowResEntryCount() <= 1 &&
               converted.GetPlaceholderEntryCount() <= 1);
    CheckRoundTrip(converted, write, read);
}

void Index(const uint8_t* data, size_t size) {
    CVideoClipIndex index;
    if (!ReadAll(data, size, [&](CStream& s) { index.Read(s); }))
        return;
    CheckRoundTrip(
        index, [](CVideoClipIndex& i, CStream& s) { i.Write(s); },
        [](CVideoClipIndex& i, CStream& s) { i.Read(s); });
}

void Story(const uint8_t* data, size_t size) {
    std::unique_ptr<CArchiveStory> story;
    if (ReadAll(data, size, [&](CStream& s) { story.reset(CArchiveStory::CreateFromStream(s)); }) &&
        story != nullptr) {
        CMemoryStream one(256, 4096);
        story->WriteStream(one);
        std::vector<uint8_t> bytes = Bytes(one);
        std::unique_ptr<CArchiveStory> again;
        FUZZ_CHECK(ReadAll(bytes.data(), bytes.size(),
                           [&](CStream& s) { again.reset(CArchiveStory::CreateFromStream(s)); }));
        FUZZ_CHECK(again != nullptr);
        CMemoryStream two(256, 4096);
        again->WriteStream(two);
        FUZZ_CHECK(Bytes(two) == bytes);

        // Stored positions may point anywhere: marking them must stay inside the script.
        CArray<StringW, const WCHAR*> words;
        story->GetWordList(words);
        CArray<int, int> hits;
        const int first = static_cast<int>(story->GetFieldRefMap().GetSize());
        for (int i = -1; i <= first + static_cast<int>(words.GetSize()); ++i)
            hits.Add(i);
        story->MarkHitsInText(hits);
        std::unique_ptr<CArchiveStory> clone(story->CreateClone());
        story.reset();
        CMemoryStream three(256, 4096);
        clone->WriteStream(three);
        FUZZ_CHECK(Bytes(three) == bytes);
        clone->RegenerateWordList();
        clone->GetWordList(words);
    }
    CFieldStore fields;
    ReadAll(data, size, [&](CStream& s) { CArchiveStory::LoadFields(s, fields); });
}

// SetData, then GetData through SetData again: the data string comes back the same.
template <class Event> void Events(const WCHAR* text) {
    Event event;
    event.SetData(text);
    StringW first = event.GetData();
    Event again;
    again.SetData(first);
    StringW second = again.GetData();
    FUZZ_CHECK(first == second);
    event.GetTooltipString();
    event.MakeEditorDisplayString();
}

void DataStrings(const uint8_t* data, size_t size) {
    std::vector<WCHAR> text(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = static_cast<WCHAR>(data[i] | data[i + 1] << 8);
    Events<CVideoClipTextEvent>(text.data());
    Events<CVTRTextEvent>(text.data());
    Events<CAudioClipTextEvent>(text.data());

    CVideoClipTextEvent clip;
    clip.SetData(text.data());
    clip.MakeExportServerString();
    CVTRTextEvent tape;
    tape.SetData(text.data());
    tape.MakeExportServerString();
    CArray<StringW, const WCHAR*> lines;
    tape.MakeVerboseEditorDisplayStringArray(lines);
    CAudioClipTextEvent audio;
    audio.SetData(text.data());
    audio.GetInPoint();
    audio.GetOutPoint();
    audio.GetDurationInSecondsAsInteger();
    audio.MakeVerboseEditorDisplayStringArray(lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    Record(data, size);
    Index(data, size);
    Story(data, size);
    DataStrings(data, size);
    return 0;
}
