#include "kolvane/ArchiveStory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kolvane/support/RecordStreams.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

namespace {

// Stands in for the multi-column kind, under its runtime class name, so the factory can
// make it: its own part is a u32 version 256 and one text.
class CMultiColumnArchiveStory : public CArchiveStory {
    DECLARE_DYNCREATE(CMultiColumnArchiveStory)
public:
    CMultiColumnArchiveStory() = default;
    CMultiColumnArchiveStory(const CMultiColumnArchiveStory&) = default;

    GUID GetClassID() override { return CLSID_MultiColumnArchiveStory; }
    CArchiveStory* CreateClone() override { return new CMultiColumnArchiveStory(*this); }
    void GetWordList(CArray<StringW, const WCHAR*>& words) override {
        words.RemoveAll();
        words.Add(m_text);
    }
    void MarkHitsInText(const CArray<int, int>&) override {}
    CTextObject* GetText() override { return nullptr; }
    int SupportsFilterExport() override { return 0; }
    resultCode Export(CExportFilter*, CProgressSink*) override { return resultCode(); }
    void RegenerateWordList() override {}

    int MapSize() const { return static_cast<int>(m_fieldRefMap.GetSize()); }

    StringW m_text;

protected:
    void WriteToStream(CStream& stream) override {
        stream.write_uint32(256);
        stream.Write(static_cast<const WCHAR*>(m_text));
    }
    void ReadFromStream(CStream& stream) override {
        DWORD version;
        stream.read_uint32(version);
        if (version != 256)
            ThrowInvalidVersionException("CMultiColumnArchiveStory", version, 256);
        stream.Read(m_text);
    }
};

IMPLEMENT_DYNCREATE(CMultiColumnArchiveStory, CArchiveStory)

const GUID kOtherKind = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

CMultiColumnArchiveStory MakeStory() {
    CMultiColumnArchiveStory story;
    story.GetFieldStore()->SetValue(1, u"Flood warning");
    story.GetFieldStore()->SetValue(6, 99); // not persistent: never written
    CArray<int, int> map;
    map.Add(1);
    map.Add(-7);
    map.Add(400);
    story.SetFieldRefMap(map);
    story.m_text = u"Rivers rise";
    return story;
}

size_t FieldBytes(CArchiveStory& story) {
    return Written([&](CStream& s) { story.GetFieldStore()->WriteStreamPersistent(s); }).size();
}

Bytes StoryBytes(CArchiveStory& story) {
    return Written([&](CStream& s) { story.WriteStream(s); });
}

std::unique_ptr<CArchiveStory> Create(const Bytes& bytes, DWORD* position = nullptr) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<CArchiveStory> story(CArchiveStory::CreateFromStream(stream));
    if (position)
        *position = stream.GetCurrentPos();
    return story;
}

} // namespace

TEST(ArchiveStory, EmptyStoryBytes) {
    CMultiColumnArchiveStory story;
    Bytes bytes = StoryBytes(story);
    Bytes expected = {0xC0, 0xA8, 0x8F, 0xAD, 0x50, 0x00, 0xD2, 0x11, 0xA1, 0x13, 0x00,
                      0xC0, 0x4F, 0xCE, 0xD6, 0x90, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
                      0xAD, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    PutU32(expected, 256);
    PutText(expected, u"");
    EXPECT_EQ(bytes, expected);
}

TEST(ArchiveStory, RoundTripThroughTheFactory) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);
    std::unique_ptr<CArchiveStory> story = Create(bytes);
    ASSERT_NE(story, nullptr);
    auto* kind = dynamic_cast<CMultiColumnArchiveStory*>(story.get());
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(Str(kind->m_text), u"Rivers rise");
    StringW title;
    EXPECT_TRUE(kind->GetFieldStore()->GetValue(1, title));
    EXPECT_EQ(Str(title), u"Flood warning");
    EXPECT_FALSE(kind->GetFieldStore()->FieldPresent(6));
    ASSERT_EQ(kind->GetFieldRefMap().GetSize(), 3);
    EXPECT_EQ(kind->GetFieldRefMap()[1], -7);
    EXPECT_EQ(kind->MapSize(), 3);

    // A clone and a copy carry the fields and the map.
    std::unique_ptr<CArchiveStory> clone(kind->CreateClone());
    EXPECT_EQ(StoryBytes(*clone), bytes);

    // LoadFields reads the fields of any kind and stops before the kind's part.
    Bytes other = bytes;
    std::memcpy(other.data(), &kOtherKind, sizeof(GUID));
    CFieldStore fields;
    fields.SetValue(2, u"gone");
    CMemoryStream stream(other.data(), static_cast<int>(other.size()));
    EXPECT_TRUE(CArchiveStory::LoadFields(stream, fields).Success());
    EXPECT_FALSE(fields.FieldPresent(2));
    EXPECT_TRUE(fields.GetValue(1, title));
    EXPECT_EQ(stream.GetCurrentPos(), 16u + 4 + FieldBytes(source));
}

TEST(ArchiveStory, OlderVersionKeepsTheMap) {
    // Version 256: no map between the fields and the kind's part.
    Bytes bytes;
    CMultiColumnArchiveStory source;
    source.GetFieldStore()->SetValue(1, u"Old");
    Bytes written = StoryBytes(source);
    bytes.assign(written.begin(), written.begin() + 16);
    PutU32(bytes, 256);
    Bytes fields = Written([&](CStream& s) { source.GetFieldStore()->WriteStreamPersistent(s); });
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    PutU32(bytes, 256);
    PutText(bytes, u"text");

    CMultiColumnArchiveStory story = MakeStory();
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    stream.SeekToPos(16);
    story.ReadStream(stream);
    EXPECT_EQ(story.GetFieldRefMap().GetSize(), 3);
    EXPECT_EQ(Str(story.m_text), u"text");
    StringW title;
    EXPECT_TRUE(story.GetFieldStore()->GetValue(1, title));
    EXPECT_EQ(Str(title), u"Old");

    CFieldStore loaded;
    CMemoryStream again(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(CArchiveStory::LoadFields(again, loaded).Success());
    EXPECT_EQ(again.GetCurrentPos(), 16u + 4 + fields.size());
}

TEST(ArchiveStory, UnknownKindsAndBadVersions) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);

    Bytes other = bytes;
    std::memcpy(other.data(), &kOtherKind, sizeof(GUID));
    DWORD position = 0;
    EXPECT_EQ(Create(other, &position), nullptr);
    EXPECT_EQ(position, 16u);

    struct Case {
        DWORD version;
        bool loadFields;
        const char* message;
    } cases[] = {
        {258, false, "Object=[CArchiveStory], version found=1.02, max supported version=1.01"},
        {255, false, "Object=[CArchiveStory], version found=0.255"},
        {258, true, "Object=[CFieldStore], version found=1.02, max supported version=1.01"},
    };
    for (const Case& c : cases) {
        Bytes bad = bytes;
        for (int i = 0; i < 4; ++i)
            bad[16 + i] = static_cast<uint8_t>(c.version >> (8 * i));
        std::string error = ReadError(bad, [&](CStream& s) {
            if (c.loadFields) {
                CFieldStore fields;
                CArchiveStory::LoadFields(s, fields);
            } else {
                delete CArchiveStory::CreateFromStream(s);
            }
        });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ArchiveStory, DamagedStreamsFailWithoutAStory) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_NE(ReadError(prefix, [](CStream& s) { delete CArchiveStory::CreateFromStream(s); }),
                  "")
            << n;
    }

    // A map count the bytes cannot hold leaves the story's map as it was.
    size_t mapAt = 16 + 4 + FieldBytes(source);
    Bytes huge = bytes;
    for (int i = 0; i < 4; ++i)
        huge[mapAt + i] = 0xFF;
    CMultiColumnArchiveStory story = MakeStory();
    CArray<int, int> two;
    two.Add(5);
    two.Add(6);
    story.SetFieldRefMap(two);
    EXPECT_NE(ReadError(huge,
                        [&](CStream& s) {
                            s.SeekToPos(16);
                            story.ReadStream(s);
                        }),
              "");
    EXPECT_EQ(story.GetFieldRefMap().GetSize(), 2);
}
