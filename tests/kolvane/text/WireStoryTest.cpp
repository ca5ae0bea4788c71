/*
 * Checks that a wire story keeps its byte format, its field values and its ownership of a text
 * when it is written, read back, searched or filled from older data. Byte constants are joined
 * into complete records, which are compared with what a story writes or fed to it as input. The
 * helpers turn a story into plain values: its text as a string, its record as bytes, a failure as
 * a message. Reading can replace, reuse or drop the text a story holds, so several tests depend on
 * what the story held before the call.
 */
#include "kolvane/WireStory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/DataFieldTable.h"
#include "kolvane/ShortMessage.h"
#include "kolvane/StandardWireText.h"
#include "kolvane/support/RecordStreams.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"

namespace {

// Twenty bytes: a sixteen-byte class GUID, then the version from offset 16, low byte first. Tests
// that patch a record by offset rely on this length.
const Bytes kStoryHead = {0x00, 0x01, 0x85, 0xE2, 0x23, 0xD7, 0xD2, 0x11, 0xBC, 0x8D,
                          0x00, 0xC0, 0x4F, 0x90, 0x72, 0xE3, 0x00, 0x01, 0x00, 0x00};
// Eight bytes, so in the current form the map count starts at 20 + 8 = 28.
const Bytes kEmptyStore = {0x00, 0x01, 0xAD, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kTextGuid = {0x00, 0xC6, 0x84, 0x81, 0x84, 0xEA, 0xD1, 0x11,
                         0x96, 0x38, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB};
// The text's own data without its class GUID, 70 bytes long. Whoever writes or reads a text
// handles the GUID separately, so the two constants are joined where both are needed.
const Bytes kHiRecord = {0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
                         0x05, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00,
                         0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00,
                         0x69, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x48, 0x00,
                         0x69, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The current form of a story without fields: map, then the text.
Bytes StoryBytes(const std::vector<int>& map, const Bytes& text = kHiRecord) {
    Bytes mapBytes;
    PutU32(mapBytes, static_cast<uint32_t>(map.size()));
    // Negative entries wrap to their unsigned 32-bit pattern: -2 goes out as 0xFFFFFFFE.
    for (int entry : map)
        PutU32(mapBytes, static_cast<uint32_t>(entry));
    return Join({kStoryHead, kEmptyStore, mapBytes, kTextGuid, text});
}

// Returns an owning raw pointer. The text is built between the begin and end calls, with the font
// set up first because beginning the text takes it. Font and size must match those in kHiRecord,
// or the golden comparison of "Hi" fails.
CStandardWireText* NewText(const std::u16string& content) {
    auto* text = new CStandardWireText;
    CFontDescriptor font;
    font.SetSize(12);
    font.AddFont("Arial");
    text->BeginTextCreation(font, 0);
    text->WriteString(content.c_str());
    text->EndTextCreation(nullptr);
    return text;
}

// Flattens the text to one string with '|' between paragraphs, so paragraphs "a" and "b" give
// "a|b". A story without a text, or with one of another class, gives an empty string just as an
// empty text does; tests that care about the difference look at GetText.
std::u16string Content(const CWireStory& story) {
    auto* text = dynamic_cast<CStandardWireText*>(story.GetText());
    std::u16string out;
    for (int p = 0; text != nullptr && p < text->GetNumberOfParagraphs(); ++p) {
        if (p > 0)
            out.push_back(u'|');
        // The mask strips the formatting bits, leaving the character code alone.
        for (int i = 0; i < text->GetParagraph(p)->GetSize(); ++i)
            out.push_back(static_cast<char16_t>(text->GetParagraph(p)->GetChar(i) & swtCharCode));
    }
    return out;
}

Bytes Record(CWireStory& story) {
    return Written([&](CStream& s) { story.WriteStream(s); });
}

// A field id of integer type whose table flags do (or do not) carry the mask.
int IntegerField(bool withMask) {
    // Takes the first match from the table instead of a fixed id, so the test follows the table if
    // its flags change. Without a match it returns -1, which the caller must rule out before using
    // the id.
    for (int id = 1; id <= 650; ++id) {
        if (CDataFieldTable::GetFieldDataType(id) != eFieldDataTypeInteger)
            continue;
        // The flag is reduced to a bool before the comparison. Comparing the masked value directly
        // would fail for a set flag, as 0x4000 is not equal to true, which converts to 1.
        if (((CDataFieldTable::GetFieldAttributeFlags(id) & 0x4000) != 0) == withMask)
            return id;
    }
    return -1;
}

} // namespace

TEST(WireStory, GoldenRecordAndItsOlderForm) {
    CWireStory story;
    story.SetText(NewText(u"Hi"));
    const Bytes current = StoryBytes({});
    // 20 head + 8 store + 4 map count + 16 text GUID + 70 text = 118.
    ASSERT_EQ(current.size(), 118u);
    EXPECT_EQ(Record(story), current);

    CWireStory back;
    ASSERT_EQ(ReadError(current, [&](CStream& s) { back.ReadStream(s); }), "");
    EXPECT_EQ(Content(back), u"Hi");
    EXPECT_EQ(Record(back), current);

    // The older form: store, text GUID, text. The map is left as it was.
    const Bytes older = Join({kEmptyStore, kTextGuid, kHiRecord});
    // 8 + 16 + 70 = 94: the older form lacks the 20-byte head and the 4-byte map count.
    ASSERT_EQ(older.size(), 94u);
    CWireStory old;
    CArray<int, int> map;
    map.Add(7);
    map.Add(-2);
    // The map and field 10 are set before reading to tell the two apart: the fields are replaced
    // by the store in the stream, while the map, which this form does not carry, survives.
    old.SetFieldRefMap(map);
    old.SetField(10, 3);
    ASSERT_EQ(ReadError(older, [&](CStream& s) { old.ReadStream(s); }), "");
    EXPECT_EQ(old.GetFieldRefMapSize(), 2);
    int value = 0;
    EXPECT_FALSE(old.GetField(10, value));
    // Writing uses the current form even after an older one was read, so the kept map shows up in
    // the record.
    EXPECT_EQ(Record(old), StoryBytes({7, -2}));
}

TEST(WireStory, FieldsMapAndRawData) {
    CWireStory story;
    story.SetText(NewText(u"x"));
    // The result tells whether anything changed: 1 for a new value, 0 when the same value is set
    // again.
    EXPECT_EQ(story.SetField(10, 5), 1);
    EXPECT_EQ(story.SetField(10, 5), 0);
    story.SetField(7, u"slug");
    GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    story.SetField(8, guid);
    int number = 0;
    StringW text;
    GUID got{};
    EXPECT_TRUE(story.GetField(10, number));
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(story.GetField(7, text));
    EXPECT_EQ(Str(text), u"slug");
    EXPECT_TRUE(story.GetField(8, got));
    EXPECT_EQ(got, guid);
    EXPECT_EQ(story.DeleteField(8), 1);
    EXPECT_EQ(story.DeleteField(8), 0);
    // Fields 10 and 7 are left after the deletion of 8.
    EXPECT_EQ(story.GetFieldStore().GetFieldCount(), 2);

    const unsigned char block[] = {1, 2, 3};
    story.SetDataBlock(block, 3);
    ASSERT_EQ(story.GetRawDataSize(), 3u);
    EXPECT_EQ(static_cast<const unsigned char*>(story.GetRawData())[2], 3);

    CArray<int, int> map;
    map.Add(0x11223344);
    story.SetFieldRefMap(map);
    Bytes b = Record(story);
    CWireStory back;
    ASSERT_EQ(ReadError(b, [&](CStream& s) { back.ReadStream(s); }), "");
    EXPECT_EQ(back.GetFieldRefMapSize(), 1);
    EXPECT_EQ(back.GetRawDataSize(), 0u); // the raw data is not streamed
    EXPECT_TRUE(back.GetField(7, text));
    // Equal bytes also cover what is not read back singly here, such as field 10 and the map
    // entry's value.
    EXPECT_EQ(Record(back), b);
}

TEST(WireStory, WithoutTextOrWithOne) {
    CWireStory story;
    EXPECT_EQ(story.FindString(0, u"a", 1), -1);
    EXPECT_EQ(story.FindStringPattern(0, u"*"), -1);
    CArray<StringW, const WCHAR*> words;
    // A leftover entry shows that the list is emptied even when there is no text to take words
    // from.
    words.Add(u"stale");
    story.GetWordList(words);
    EXPECT_EQ(words.GetSize(), 0);
    EXPECT_EQ(ReadError({}, [&](CStream& s) { story.WriteStream(s); }),
              "The wire story has no text to write.");
    // The exception is caught inside the lambda so that Written can still return what reached the
    // stream. Nothing may be written before the missing text is noticed, or a caller would be left
    // with half a record.
    EXPECT_TRUE(Written([&](CStream& s) {
                    try {
                        story.WriteStream(s);
                    } catch (CException* e) {
                        e->Delete();
                    }
                }).empty());

    story.SetText(NewText(u"Some plain words"));
    // With 0 as the last argument case is ignored: "PLAIN" matches "plain" at offset 5.
    EXPECT_EQ(story.FindString(0, u"PLAIN", 0), 5);
    // A match is reported as 1, not as a position: "words" starts at offset 11.
    EXPECT_EQ(story.FindStringPattern(0, u"w*s"), 1);
    story.GetWordList(words);
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(Str(words[2]), u"words");

    // SetText does not delete the text it replaces: its caller does.
    std::unique_ptr<CWireTextObject> old(story.GetText());
    // The old text must be fetched before this call, since the story then points to the new one
    // and the old could no longer be reached for deletion.
    story.SetText(NewText(u"New"));
    EXPECT_EQ(Content(story), u"New");
    EXPECT_EQ(story.FindString(0, u"plain", 1), -1);
}

TEST(WireStory, TextClassGuids) {
    Bytes unknownGuid = kTextGuid;
    unknownGuid[0] = 0x01;

    // An unknown text GUID on a story without text.
    CWireStory bare;
    // The four zero bytes are a map count of 0. No text data follows, as reading stops at the
    // GUID.
    const Bytes unknown = Join({kStoryHead, kEmptyStore, Bytes{0, 0, 0, 0}, unknownGuid});
    EXPECT_EQ(ReadError(unknown, [&](CStream& s) { bare.ReadStream(s); }),
              "Internal error in CWireStory::ReadFromDataStream - unrecognised wire text type");
    EXPECT_EQ(bare.GetText(), nullptr);

    // On a story with a text, that text reads the data.
    CWireStory held;
    held.SetText(NewText(u"before"));
    CWireTextObject* kept = held.GetText();
    Bytes b = Join({kStoryHead, kEmptyStore, Bytes{0, 0, 0, 0}, unknownGuid, kHiRecord});
    ASSERT_EQ(ReadError(b, [&](CStream& s) { held.ReadStream(s); }), "");
    // The same address proves that the existing object was refilled, not replaced by another.
    EXPECT_EQ(held.GetText(), kept);
    EXPECT_EQ(Content(held), u"Hi");

    // The standard GUID makes a new text in place of the old one (which goes, ASan
    // watching).
    ASSERT_EQ(ReadError(StoryBytes({}), [&](CStream& s) { held.ReadStream(s); }), "");
    EXPECT_EQ(Content(held), u"Hi");

    // The factory.
    CWireTextObject* made = nullptr;
    // The pointer is kept outside the lambda so that the text outlives the stream; the caller then
    // owns it.
    EXPECT_EQ(ReadError(Join({kTextGuid, kHiRecord}),
                        [&](CStream& s) { made = CWireTextObject::CreateFromData(s); }),
              "");
    ASSERT_NE(made, nullptr);
    std::unique_ptr<CWireTextObject> owned(made);
    // The text writes its data without the GUID that the factory consumed, so the output equals
    // kHiRecord alone.
    EXPECT_EQ(Written([&](CStream& s) { owned->WriteStream(s); }), kHiRecord);
    EXPECT_EQ(ReadError(Join({unknownGuid, kHiRecord}),
                        [&](CStream& s) { delete CWireTextObject::CreateFromData(s); }),
              "Illegal text type class ID");
    EXPECT_NE(ReadError(Join({kTextGuid, Bytes(kHiRecord.begin(), kHiRecord.end() - 1)}),
                        [&](CStream& s) { delete CWireTextObject::CreateFromData(s); }),
              "");
}

TEST(WireStory, VersionAndDamagedStreams) {
    Bytes v257 = StoryBytes({});
    // Offset 16 is the low byte of the version: 0x0100 becomes 0x0101, reported as 1.01.
    v257[16] = 0x01;
    CWireStory story;
    EXPECT_EQ(ReadError(v257, [&](CStream& s) { story.ReadStream(s); }),
              "Invalid object version found.  Object=[CWireStory], version found=1.01, max "
              "supported version=1.00");

    // Every truncated prefix of either form fails; the story is left without text.
    const Bytes forms[] = {StoryBytes({4, 5}), Join({kEmptyStore, kTextGuid, kHiRecord})};
    for (const Bytes& full : forms) {
        // Runs from the empty prefix to one byte short of the full record, with a fresh story for
        // each length so that no earlier failure affects the next.
        for (size_t n = 0; n < full.size(); ++n) {
            CWireStory target;
            Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
            EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.ReadStream(s); }), "") << n;
            EXPECT_EQ(target.GetText(), nullptr) << n;
        }
    }

    // A damaged text on a story that had one leaves it without text.
    CWireStory held;
    held.SetText(NewText(u"x"));
    Bytes cut = StoryBytes({});
    // The cut falls in the text data, after the GUID, so the failure comes once the old text is
    // already being replaced.
    cut.resize(cut.size() - 3);
    EXPECT_NE(ReadError(cut, [&](CStream& s) { held.ReadStream(s); }), "");
    EXPECT_EQ(held.GetText(), nullptr);

    // A map count of 0xFFFFFFFF is refused before anything is made for it.
    Bytes huge = StoryBytes({});
    // Bytes 28 to 31 hold the map count, after the 20-byte head and the 8-byte store.
    for (size_t i = 28; i < 32; ++i)
        huge[i] = 0xFF;
    EXPECT_NE(ReadError(huge, [&](CStream& s) { story.ReadStream(s); }), "");
}

TEST(WireStory, ShortMessageTakesTheMarkedFields) {
    const int marked = IntegerField(true);
    const int unmarked = IntegerField(false);
    ASSERT_GT(marked, 0);
    ASSERT_GT(unmarked, 0);
    CWireStory story;
    story.SetField(marked, 41);
    story.SetField(unmarked, 42);
    CShortMessage message;
    // An earlier value of 1 shows that filling the message overwrites what it held: 41 is expected
    // afterwards.
    message.SetValue(marked, 1);
    story.InitShortMessage(message);
    EXPECT_EQ(message.GetClass(), 0);
    int value = 0;
    EXPECT_TRUE(message.GetValue(marked, value));
    EXPECT_EQ(value, 41);
    EXPECT_FALSE(message.GetValue(unmarked, value));
}

TEST(WireStory, OldDatabaseServerData) {
    CFieldStore fields;
    fields.SetValue(10, 9);
    CWireStory story;
    const unsigned char raw[] = {7};
    story.SetDataBlock(raw, 1);
    CArray<int, int> map;
    map.Add(3);
    story.SetFieldRefMap(map);

    // This data has no store or map, only GUID and text, because the fields are passed as a
    // separate argument. The raw data and the map set above must therefore stay as they were.
    const Bytes block = Join({kTextGuid, kHiRecord});
    story.InitFromOldDBServerData(fields, block.data(), static_cast<DWORD>(block.size()));
    EXPECT_EQ(Content(story), u"Hi");
    int value = 0;
    EXPECT_TRUE(story.GetField(10, value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(story.GetRawDataSize(), 1u);
    EXPECT_EQ(story.GetFieldRefMapSize(), 1);

    // A damaged block leaves the story without text; an unknown GUID on it throws.
    CWireStory second;
    second.SetText(NewText(u"y"));
    EXPECT_NE(ReadError({},
                        [&](CStream&) {
                            // The stream is ignored; ReadError serves only to turn the exception
                            // into a message.
                            second.InitFromOldDBServerData(fields, block.data(),
                                                           static_cast<DWORD>(block.size() - 1));
                        }),
              "");
    EXPECT_EQ(second.GetText(), nullptr);
    Bytes other = block;
    // Flipping every bit of one GUID byte is certain to change it. The story has lost its text in
    // the step before, so there is no text of its own to take the data.
    other[3] ^= 0xFF;
    EXPECT_EQ(ReadError({},
                        [&](CStream&) {
                            second.InitFromOldDBServerData(fields, other.data(),
                                                           static_cast<DWORD>(other.size()));
                        }),
              "Internal error in CWireStory::ReadFromDataStream - unrecognised wire text type");
}
