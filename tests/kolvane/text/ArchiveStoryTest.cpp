/*
 * Checks the byte form of archive stories: writing, reading back through the factory, loading the
 * fields alone, and refusing damaged input. The tests rely on one layout, namely a 16-byte class
 * id, a 4-byte version, the persistent fields, a 4-byte map count with 4 bytes per entry, and then
 * the part of the concrete kind. The helpers build a sample story and compute offsets from that
 * layout. The tests then patch or cut the bytes at those offsets, so a change of layout has to be
 * followed in the helpers as well.
 */
#include "kolvane/ArchiveStory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kolvane/FieldStore.h"
#include "kolvane/MultiColumnArchiveStory.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "kolvane/support/RecordStreams.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

namespace {

// An id the factory has no kind for; tests copy it over the first 16 bytes of a written story.
const GUID kOtherKind = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// A story of one script line, "Rivers rise", its script without an owner of its own.
CMultiColumnArchiveStory MakeStory() {
    MCScriptBuilder builder(nullptr);
    builder.AddSection();
    builder.Put(0, 6, 0, u"Rivers rise");
    CFieldStore fields;
    fields.SetValue(1, u"Flood warning");
    fields.SetValue(6, 99); // not persistent: never written
    CMultiColumnArchiveStory story;
    // The builder and its document are destroyed when this function returns, so the story must not
    // depend on them afterwards.
    EXPECT_TRUE(story.Initialise(fields, &builder.doc, nullptr).Success());
    CArray<int, int> map;
    map.Add(1);
    // A negative entry, so that a reader losing the sign would be noticed.
    map.Add(-7);
    map.Add(400);
    story.SetFieldRefMap(map);
    return story;
}

// The bar after each word makes the boundaries visible: two words give "Rivers|rise|", and no
// words give an empty string.
std::u16string Words(CArchiveStory& story) {
    CArray<StringW, const WCHAR*> words;
    story.GetWordList(words);
    std::u16string out;
    for (const StringW& word : words)
        out += Str(word) + u"|";
    return out;
}

// Measured by writing the same fields on their own, so the offsets in the tests follow the field
// format instead of a fixed number.
size_t FieldBytes(CArchiveStory& story) {
    return Written([&](CStream& s) { story.GetFieldStore()->WriteStreamPersistent(s); }).size();
}

// WriteStream puts the class id in front, whereas ReadStream starts at the version. Tests that
// call ReadStream directly therefore seek to 16 first.
Bytes StoryBytes(CArchiveStory& story) {
    return Written([&](CStream& s) { story.WriteStream(s); });
}

// The kind's own part: what follows the base's.
Bytes KindPart(CArchiveStory& story) {
    Bytes bytes = StoryBytes(story);
    // Class id, version, fields, map count, map entries. For the three entries of MakeStory this
    // is 16 + 4 + 4 + 12 = 36 bytes plus the fields.
    const size_t base = 16 + 4 + FieldBytes(story) + 4 + 4 * story.GetFieldRefMap().GetSize();
    return Bytes(bytes.begin() + static_cast<long>(base), bytes.end());
}

std::unique_ptr<CArchiveStory> Create(const Bytes& bytes, DWORD* position = nullptr) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<CArchiveStory> story(CArchiveStory::CreateFromStream(stream));
    // Set also when the factory returns null, which lets a test see how far it read; an exception
    // skips this.
    if (position)
        *position = stream.GetCurrentPos();
    return story;
}

} // namespace

TEST(ArchiveStory, EmptyStoryBytes) {
    CMultiColumnArchiveStory story;
    Bytes bytes = StoryBytes(story);
    // The bytes 01 01 00 00 after the class id are the version, 257 with the low byte first. The
    // last four zeros are the count of an empty map, and the empty field store lies in between.
    Bytes expected = {0xC0, 0xA8, 0x8F, 0xAD, 0x50, 0x00, 0xD2, 0x11, 0xA1, 0x13, 0x00,
                      0xC0, 0x4F, 0xCE, 0xD6, 0x90, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
                      0xAD, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // The kind's part: an empty document, an empty presenter table, no words.
    PutU32(expected, 256);
    // Document and table are written on their own for comparison, so this test fixes the order of
    // the parts and not the inner bytes of these two.
    Bytes empty = Written([](CStream& s) { CMultiColumnText(nullptr).WriteStream(s); });
    expected.insert(expected.end(), empty.begin(), empty.end());
    Bytes table = Written([](CStream& s) { CPresenterTable().WriteStream(s); });
    expected.insert(expected.end(), table.begin(), table.end());
    PutU32(expected, 0);
    PutU32(expected, 0);
    EXPECT_EQ(bytes, expected);

    // It reads back as an empty script.
    std::unique_ptr<CArchiveStory> back = Create(bytes);
    ASSERT_NE(back, nullptr);
    auto* script = dynamic_cast<CMultiColumnText*>(back->GetText());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetSectionCount(), 0);
    EXPECT_EQ(StoryBytes(*back), bytes);
}

TEST(ArchiveStory, RoundTripThroughTheFactory) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);
    std::unique_ptr<CArchiveStory> story = Create(bytes);
    ASSERT_NE(story, nullptr);
    auto* kind = dynamic_cast<CMultiColumnArchiveStory*>(story.get());
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(Words(*kind), u"Rivers|rise|");
    StringW title;
    EXPECT_TRUE(kind->GetFieldStore()->GetValue(1, title));
    EXPECT_EQ(Str(title), u"Flood warning");
    // MakeStory did set field 6, so its absence shows that the writer left it out.
    EXPECT_FALSE(kind->GetFieldStore()->FieldPresent(6));
    ASSERT_EQ(kind->GetFieldRefMap().GetSize(), 3);
    EXPECT_EQ(kind->GetFieldRefMap()[1], -7);

    // A clone and a copy carry the fields and the map.
    std::unique_ptr<CArchiveStory> clone(kind->CreateClone());
    // Comparing whole byte forms covers the script part along with the fields and the map.
    EXPECT_EQ(StoryBytes(*clone), bytes);

    // LoadFields reads the fields of any kind and stops before the kind's part.
    Bytes other = bytes;
    std::memcpy(other.data(), &kOtherKind, sizeof(GUID));
    CFieldStore fields;
    // Set beforehand to show that loading replaces the contents of the store and does not merge
    // into them.
    fields.SetValue(2, u"gone");
    CMemoryStream stream(other.data(), static_cast<int>(other.size()));
    EXPECT_TRUE(CArchiveStory::LoadFields(stream, fields).Success());
    EXPECT_FALSE(fields.FieldPresent(2));
    EXPECT_TRUE(fields.GetValue(1, title));
    // The position is directly after the fields, so even the map count is still unread.
    EXPECT_EQ(stream.GetCurrentPos(), 16u + 4 + FieldBytes(source));
}

TEST(ArchiveStory, OlderVersionKeepsTheMap) {
    // Version 256: no map between the fields and the kind's part.
    Bytes bytes;
    CMultiColumnArchiveStory source;
    source.GetFieldStore()->SetValue(1, u"Old");
    Bytes written = StoryBytes(source);
    // Only the class id is taken from the written story; version, fields and kind part are then
    // joined without a map.
    bytes.assign(written.begin(), written.begin() + 16);
    PutU32(bytes, 256);
    Bytes fields = Written([&](CStream& s) { source.GetFieldStore()->WriteStreamPersistent(s); });
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    CMultiColumnArchiveStory full = MakeStory();
    Bytes kind = KindPart(full);
    bytes.insert(bytes.end(), kind.begin(), kind.end());

    CMultiColumnArchiveStory story;
    // The older stream has no map to read, so the three entries set here must survive ReadStream.
    story.SetFieldRefMap(full.GetFieldRefMap());
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    stream.SeekToPos(16);
    story.ReadStream(stream);
    EXPECT_EQ(story.GetFieldRefMap().GetSize(), 3);
    EXPECT_EQ(Words(story), u"Rivers|rise|");
    StringW title;
    EXPECT_TRUE(story.GetFieldStore()->GetValue(1, title));
    EXPECT_EQ(Str(title), u"Old");

    CFieldStore loaded;
    CMemoryStream again(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(CArchiveStory::LoadFields(again, loaded).Success());
    // The end of the fields is found the same way in the older version.
    EXPECT_EQ(again.GetCurrentPos(), 16u + 4 + fields.size());
}

TEST(ArchiveStory, UnknownKindsAndBadVersions) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);

    Bytes other = bytes;
    std::memcpy(other.data(), &kOtherKind, sizeof(GUID));
    DWORD position = 0;
    EXPECT_EQ(Create(other, &position), nullptr);
    // An unknown kind gives null without an exception, and only the class id has been consumed.
    EXPECT_EQ(position, 16u);

    // A version reads as its high part, a dot and its low byte: 258 is 256 + 2, shown as 1.02, and
    // 255 has no high part, shown as 0.255. The same bad version is reported under a different
    // object name when it is met through LoadFields.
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
        // Overwrites bytes 16 to 19, low byte first: 258 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            bad[16 + i] = static_cast<uint8_t>(c.version >> (8 * i));
        std::string error = ReadError(bad, [&](CStream& s) {
            if (c.loadFields) {
                CFieldStore fields;
                CArchiveStory::LoadFields(s, fields);
            } else {
                // Deletes the story should one be returned after all, so a failing case does not
                // leak.
                delete CArchiveStory::CreateFromStream(s);
            }
        });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ArchiveStory, DamagedStreamsFailWithoutAStory) {
    CMultiColumnArchiveStory source = MakeStory();
    Bytes bytes = StoryBytes(source);
    // Tries each cut from no bytes up to one short of the whole. The full length is left out
    // because it reads without error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_NE(ReadError(prefix, [](CStream& s) { delete CArchiveStory::CreateFromStream(s); }),
                  "")
            << n;
    }

    // A map count the bytes cannot hold leaves the story's map as it was.
    size_t mapAt = 16 + 4 + FieldBytes(source);
    Bytes huge = bytes;
    // The count becomes 0xFFFFFFFF, far more entries than the remaining bytes could supply.
    for (int i = 0; i < 4; ++i)
        huge[mapAt + i] = 0xFF;
    CMultiColumnArchiveStory story = MakeStory();
    // Two entries, unlike the three that MakeStory gave, so the size at the end shows whether the
    // failed read touched the map.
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
