/*
 * Builds an archive story from a script, fields and presenters, then checks its word list, hit
 * marks, stored form, copies and refusal of damaged input. The story keeps a position for each
 * word, and marking a hit goes from hit number to word to position to script items, so these must
 * stay in step. Stored stories open with a 16-byte class id: Create reads it to choose the kind of
 * story, while ReadStream on an existing story starts just after it. Who owns the script matters
 * throughout, as a story either keeps the host's owner or answers through its own.
 */
#include "kolvane/MultiColumnArchiveStory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/RecordingExportFilter.h"
#include "support/RegistryFolder.h"

namespace {

constexpr int kScript = 6;

const Bytes kClassIdBytes = {0xC0, 0xA8, 0x8F, 0xAD, 0x50, 0x00, 0xD2, 0x11,
                             0xA1, 0x13, 0x00, 0xC0, 0x4F, 0xCE, 0xD6, 0x90};

std::u16string Words(CArchiveStory& story) {
    CArray<StringW, const WCHAR*> words;
    // A word already in the array shows that GetWordList empties it first; if it did not, each
    // result would begin with "stale|".
    words.Add(u"stale");
    story.GetWordList(words);
    std::u16string out;
    for (const StringW& word : words)
        out += Str(word) + u"|";
    return out;
}

std::vector<CMCCursor> Positions(const CMultiColumnArchiveStory& story) {
    std::vector<CMCCursor> out;
    for (const CMCCursor& position : story.GetWordPositions())
        out.push_back(position);
    return out;
}

// Gives null when the story has no script, and the story keeps ownership of what is returned. Hits
// uses the result unchecked, so it needs a story with a script.
CMultiColumnText* Script(CArchiveStory& story) {
    return dynamic_cast<CMultiColumnText*>(story.GetText());
}

// The search-hit marks of a script line: "x" a marked item, "." another.
std::u16string Hits(CArchiveStory& story, int section, int line) {
    std::u16string marks;
    const CMCEntry* entry = Script(story)->GetEntry(section, kScript, line);
    // A missing entry gives an empty string, so a line past the end of the script counts as having
    // no marks.
    for (int i = 0; entry != nullptr && i < entry->GetCharCount(); ++i)
        marks += entry->GetArray()[i].GetFlags().IsSearchHit() ? u'x' : u'.';
    return marks;
}

Bytes StoryBytes(CArchiveStory& story) {
    return Written([&](CStream& s) { story.WriteStream(s); });
}

std::unique_ptr<CArchiveStory> Create(const Bytes& bytes) {
    // The stream reads straight from the caller's bytes, and the new story passes to the caller.
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    return std::unique_ptr<CArchiveStory>(CArchiveStory::CreateFromStream(stream));
}

std::vector<std::string> Exported(CArchiveStory& story) {
    RecordingExportFilter filter;
    EXPECT_TRUE(story.Export(&filter, nullptr).Success());
    return filter.calls;
}

// Two text sections, the second with a presenter change in the script column; the document's
// owner is the test's, read rate 150.
class MultiColumnArchiveStoryTest : public ::testing::Test {
protected:
    // The script comes to six words: two on each line of the first section, then the presenter
    // change and "tonight". Later tests rely on this count and on the item offsets, so a change to
    // these texts changes their numbers.
    void SetUp() override {
        builder.AddSection();
        builder.AddSection();
        builder.Put(0, kScript, 0, u"Good evening");
        builder.Put(0, kScript, 1, u"rivers rise[F100]");
        builder.Put(1, kScript, 0, u"{F300Anna}tonight");
        fields.SetValue(1, u"Flood warning");
        presenters.CreateDefault(0, 160);
        ASSERT_TRUE(story.Initialise(fields, &builder.doc, &presenters).Success());
    }

    // The order matters: builder and story both hold the address of owner, and as they are
    // declared after it they are destroyed before it.
    RegistryFolder registry;
    TestOwner owner;
    MCScriptBuilder builder{&owner};
    CFieldStore fields;
    CPresenterTable presenters;
    CMultiColumnArchiveStory story;
};

} // namespace

TEST_F(MultiColumnArchiveStoryTest, InitialiseCopiesAndBuildsTheWords) {
    ASSERT_NE(Script(story), nullptr);
    EXPECT_NE(Script(story), &builder.doc);
    // The copy keeps the document's owner until it is told to forget it.
    EXPECT_EQ(Script(story)->GetOwnerInterface(), &owner);
    EXPECT_EQ(story.GetPresenterTable()->GetCount(), 1);
    StringW title;
    EXPECT_TRUE(story.GetFieldStore()->GetValue(1, title));
    // A presenter change is one word, its code and name together, and the hard return after "rise"
    // adds none.
    EXPECT_EQ(Words(story), u"Good|evening|rivers|rise|\uF300Anna|tonight|");
    const std::vector<CMCCursor> positions = Positions(story);
    ASSERT_EQ(positions.size(), 6u);
    // "rise" starts at offset 7, after the six letters of "rivers" and a space.
    EXPECT_EQ(positions[3], CMCCursor(0, kScript, 1, 7));
    EXPECT_EQ(positions[5].section, 1);
    EXPECT_EQ(story.GetClassID().Data1, 0xAD8FA8C0u);
    EXPECT_EQ(story.SupportsFilterExport(), 1);

    story.SetOwnerInterfaceToNull();
    EXPECT_EQ(Script(story)->GetOwnerInterface(), nullptr);

    // A second Initialise replaces the script and the words.
    MCScriptBuilder other(nullptr);
    other.AddSection();
    other.Put(0, kScript, 0, u"one");
    ASSERT_TRUE(story.Initialise(fields, &other.doc, nullptr).Success());
    EXPECT_EQ(Words(story), u"one|");
    // A null presenter table leaves the one from the first call in place.
    EXPECT_EQ(story.GetPresenterTable()->GetCount(), 1);

    // Without a text: a bug check naming the operation, and nothing changes.
    CFieldStore changed;
    // Field 1 gets a different value so that the check below can tell whether the refused call had
    // already copied the fields.
    changed.SetValue(1, u"other");
    const resultCode refused = story.Initialise(changed, nullptr, nullptr);
    EXPECT_EQ(refused.GetCode(), rcBugCheck);
    // rfind with position 0 tests only the beginning, so whatever follows these two lines may
    // vary.
    EXPECT_EQ(Str(refused.GetExtraData())
                  .rfind(u"CMultiColumnArchiveStory::Initialise\n"
                         u"MultiColumnArchiveStory\n",
                         0),
              0u);
    EXPECT_EQ(Words(story), u"one|");
    EXPECT_TRUE(story.GetFieldStore()->GetValue(1, title));
    EXPECT_EQ(Str(title), u"Flood warning");
}

TEST_F(MultiColumnArchiveStoryTest, WriteThenReadGivesTheSameStoryBoundToItself) {
    const Bytes bytes = StoryBytes(story);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), kClassIdBytes);

    std::unique_ptr<CArchiveStory> read = Create(bytes);
    auto* back = dynamic_cast<CMultiColumnArchiveStory*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Words(*back), Words(story));
    EXPECT_EQ(Positions(*back), Positions(story));
    EXPECT_EQ(back->GetPresenterTable()->GetCount(), 1);
    ASSERT_NE(Script(*back), nullptr);
    EXPECT_EQ(Script(*back)->GetSectionCount(), 2);
    // A story read from a stream has no host, so its script is bound to the story's own owner
    // interface. The 180 comes from there, not from the test owner's 150.
    EXPECT_EQ(Script(*back)->GetOwnerInterface(), back->GetOwnerInterface());
    EXPECT_EQ(Script(*back)->GetDefaultReadRate(), 180);
    // Writing the story again must give the same bytes, which also covers parts that have no check
    // of their own here.
    EXPECT_EQ(StoryBytes(*back), bytes);

    // The story's owner answers from the story.
    CMCScriptOwnerInterface* own = back->GetOwnerInterface();
    EXPECT_EQ(own->GetPresenterTable(), back->GetPresenterTable());
    // The layout returned is a new object that the caller must delete.
    std::unique_ptr<CMCLayout> layout(own->CreateDefaultLayout());
    ASSERT_NE(layout, nullptr);
    CMCLayout standard;
    standard.CreateDefault();
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        EXPECT_EQ(layout->Enabled(c), standard.Enabled(c)) << c;
    // A value put in beforehand shows that the call leaves the status untouched.
    eAudioClipEventStatus status = static_cast<eAudioClipEventStatus>(7);
    own->GetClipStatus(GUID{}, &status);
    EXPECT_EQ(status, static_cast<eAudioClipEventStatus>(7));

    // Reading again replaces the script, the words and the positions.
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    // Skips the class id, which ReadStream does not expect.
    stream.SeekToPos(16);
    back->ReadStream(stream);
    EXPECT_EQ(Positions(*back), Positions(story));
    EXPECT_EQ(Script(*back)->GetSectionCount(), 2);
    EXPECT_EQ(StoryBytes(*back), bytes);
}

TEST_F(MultiColumnArchiveStoryTest, HitsMarkTheirWordsOnly) {
    CArray<int, int> map;
    // With two entries in the map, hits 0 and 1 belong to the map and the words start at hit 2.
    // Six words then end at hit 7, so 8 is the first one past them.
    map.Add(40);
    map.Add(41);
    story.SetFieldRefMap(map);
    CArray<int, int> hits;
    for (int hit : {-1, 0, 1, 8, 9, 1000})
        hits.Add(hit); // below the map's entries, or beyond the six words
    story.MarkHitsInText(hits);
    EXPECT_EQ(Hits(story, 0, 0), u"............");
    EXPECT_EQ(Hits(story, 0, 1), u"............");
    EXPECT_EQ(Hits(story, 1, 0), u"........");

    hits.RemoveAll();
    hits.Add(2 + 1); // "evening"
    hits.Add(2 + 4); // the presenter change: its item alone
    story.MarkHitsInText(hits);
    // Hit 3 is word 1, "evening", at offset 5 and seven letters long. Hit 6 is word 4, which fills
    // a single item although its word has five characters.
    EXPECT_EQ(Hits(story, 0, 0), u".....xxxxxxx");
    EXPECT_EQ(Hits(story, 1, 0), u"x.......");
}

TEST_F(MultiColumnArchiveStoryTest, StoredPositionsOutsideTheScriptMarkNothing) {
    Bytes bytes = StoryBytes(story);
    // The last position (that of "tonight") is the stream's last 16 bytes.
    const size_t last = bytes.size() - 16;
    const struct {
        // Each case spoils one of the four values, with a number too large or with all bits set,
        // which is -1 as a signed int.
        uint32_t section, column, line, offset;
    } cases[] = {{9, kScript, 0, 1},          {1, 12, 0, 1},
                 {1, kScript, 99, 1},         {1, kScript, 0, 50},
                 {0xFFFFFFFF, kScript, 0, 1}, {1, 0xFFFFFFFF, 0, 1},
                 {1, kScript, 0, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        Bytes changed(bytes.begin(), bytes.begin() + static_cast<long>(last));
        PutU32(changed, c.section);
        PutU32(changed, c.column);
        PutU32(changed, c.line);
        PutU32(changed, c.offset);
        std::unique_ptr<CArchiveStory> read = Create(changed);
        // The story must still load: a bad position is no reason to refuse it, so the bounds have
        // to be checked when hits are marked.
        ASSERT_NE(read, nullptr);
        CArray<int, int> hits;
        // No map was set on this story, so hit 5 is word 5, "tonight", the one whose position was
        // changed.
        hits.Add(5);
        read->MarkHitsInText(hits);
        for (int section = 0; section < 2; ++section)
            for (int line = 0; line < 2; ++line)
                EXPECT_EQ(Hits(*read, section, line).find(u'x'), std::u16string::npos)
                    << c.section << " " << c.column << " " << c.line << " " << c.offset;
    }
}

TEST_F(MultiColumnArchiveStoryTest, RegenerateWordList) {
    // Without a script the lists stay as they are.
    CMultiColumnArchiveStory empty;
    empty.RegenerateWordList();
    EXPECT_EQ(Words(empty), u"");
    EXPECT_EQ(empty.GetText(), nullptr);
    CArray<int, int> hits;
    hits.Add(0);
    // Hit 0 has no word and no script behind it, and the call must simply return.
    empty.MarkHitsInText(hits);

    // With one, the lists follow the script as it is now.
    *Script(story)->GetEntry(0, kScript, 0) = MakeEntry(u"Late news");
    // The edit above went into the story's own script, so the words are rebuilt from there. Two
    // words replace two, which keeps the count at six.
    story.RegenerateWordList();
    EXPECT_EQ(Words(story), u"Late|news|rivers|rise|\uF300Anna|tonight|");
    EXPECT_EQ(Positions(story).size(), 6u);
}

TEST_F(MultiColumnArchiveStoryTest, CopiesAndClonesOutliveTheirSource) {
    const Bytes bytes = StoryBytes(story);
    auto source = std::unique_ptr<CArchiveStory>(Create(bytes));
    ASSERT_NE(source, nullptr);
    const std::vector<std::string> exported = Exported(*source);
    // Exporting adds the fonts it uses to the sections' tables: the copies are made after.
    const Bytes exportedBytes = StoryBytes(*source);
    EXPECT_NE(std::find(exported.begin(), exported.end(), "Complete"), exported.end());

    std::unique_ptr<CArchiveStory> clone(source->CreateClone());
    auto copy = std::make_unique<CMultiColumnArchiveStory>(
        *static_cast<CMultiColumnArchiveStory*>(source.get()));
    EXPECT_EQ(Exported(*clone), exported);
    // From here on, anything a copy still shared with its source would be gone, so exporting and
    // writing the copies shows that they stand alone.
    source.reset();

    // Each copy's script is bound to the copy itself.
    for (CArchiveStory* kept : {clone.get(), static_cast<CArchiveStory*>(copy.get())}) {
        auto* kind = static_cast<CMultiColumnArchiveStory*>(kept);
        EXPECT_EQ(Script(*kind)->GetOwnerInterface(), kind->GetOwnerInterface());
        EXPECT_EQ(Script(*kind)->GetDefaultReadRate(), 180);
        EXPECT_EQ(Exported(*kept), exported);
        // The copies already hold the fonts added by the first export, so exporting them again
        // must not change their bytes.
        EXPECT_EQ(StoryBytes(*kept), exportedBytes);
    }

    // A copy of a story whose script has the host's owner keeps that owner.
    CMultiColumnArchiveStory hosted(story);
    EXPECT_EQ(Script(hosted)->GetOwnerInterface(), &owner);

    // Without a script there is nothing to export.
    CMultiColumnArchiveStory empty;
    RecordingExportFilter filter;
    EXPECT_EQ(empty.Export(&filter, nullptr).GetCode(), rcBugCheck);
    // A null filter gets the same answer as a missing script.
    EXPECT_EQ(empty.Export(nullptr, nullptr).GetCode(), rcBugCheck);
}

TEST_F(MultiColumnArchiveStoryTest, DamagedRecordsAreRefused) {
    const Bytes bytes = StoryBytes(story);
    auto read = [](CStream& s) { delete CArchiveStory::CreateFromStream(s); };
    // Cuts the record at every length short of the whole, the empty one included, so each read of
    // a part has to notice that the bytes have run out.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_NE(ReadError(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), read), "")
            << n;

    // The kind's version follows the base's part: an empty field store and no map.
    CMultiColumnArchiveStory plain;
    Bytes newer = StoryBytes(plain);
    // The field store's length is measured rather than written as a number, so the offset still
    // holds if that part grows.
    const size_t kind =
        16 + 4 +
        Written([&](CStream& s) { plain.GetFieldStore()->WriteStreamPersistent(s); }).size() + 4;
    newer[kind] = 0x01;
    newer[kind + 1] = 0x01;
    EXPECT_NE(ReadError(newer, read)
                  .find("Object=[CMultiColumnArchiveStory], version found=1.01, "
                        "max supported version=1.00"),
              std::string::npos)
        << ReadError(newer, read);

    // A position count other than the word count, or one the bytes cannot hold.
    const size_t count = bytes.size() - 6 * 16 - 4;
    for (uint32_t wrong : {5u, 7u, 0xFFFFFFFFu}) {
        Bytes changed = bytes;
        // The lowest byte goes first: 5 is stored as 05 00 00 00.
        for (int i = 0; i < 4; ++i)
            changed[count + i] = static_cast<uint8_t>(wrong >> (8 * i));
        EXPECT_NE(ReadError(changed, read), "") << wrong;
    }
    Bytes longer(bytes.begin(), bytes.begin() + static_cast<long>(count));
    // The count is right this time, but none of the 96 bytes it promises follow.
    PutU32(longer, 6);
    EXPECT_NE(ReadError(longer, read), "");

    // A refused record leaves the story it was read into as it was.
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size() - 1));
    stream.SeekToPos(16);
    try {
        story.ReadStream(stream);
        ADD_FAILURE() << "read a cut record";
    } catch (CException* e) {
        // The exception is thrown as a pointer, so the catcher releases it through its own Delete.
        e->Delete();
    }
    EXPECT_EQ(Positions(story).size(), 6u);
    EXPECT_EQ(Script(story)->GetOwnerInterface(), &owner);
}
