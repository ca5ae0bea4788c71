/*
 * Checks the calculations that run over a whole multi-column script: story and editor fields, shot
 * numbers, camera cards and the shot list. The tests fill cells of the shot, camera and script
 * columns through MCScriptBuilder, run a document operation and read the outcome from a field
 * store, a recording sink, output arguments or the cells themselves. Many scripts have two or more
 * sections, because totals, numbering and positions must carry on from one section to the next.
 * Three operations are also run against a held document lock to show that they wait for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCShotInfoHelper.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "kolvane/support/RecordingFieldSink.h"
#include "support/RegistryFolder.h"
#include "tavrel/CriticalObject.h"

namespace {

// Used both as the builder's column argument and as the second part of a CMCCursor, so the two
// name the same cell.
constexpr int kShot = 1, kCamera = 2, kScript = 6;

// Copies by length and not up to a terminator, so a null character inside the text would show up
// in a comparison.
std::u16string U(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

// Puts the control string in as it stands, whereas b.Put takes text in its own notation, such as
// {F320...}.
void PutControl(MCScriptBuilder& b, int section, int column, int line, const StringW& s) {
    CMCEntry* entry = b.Section(section).GetEntryCreate(column, line);
    entry->Empty();
    entry->InsertItem(0, __mc_item_flags(), static_cast<const WCHAR*>(s));
    b.Section(section).UpdateIndex();
}

StringW AudioClip(const WCHAR* name) {
    CAudioClipTextEvent clip;
    clip.InitNewEvent();
    clip.SetConfigData(name, u"", u"", u"", u"");
    return StringW(WCHAR(0xF309), 1) + clip.GetData();
}

// Starting from -1 keeps a field that the store does not fill in from passing as a calculated 0.
int Int(const CFieldStore& store, int id) {
    int value = -1;
    store.GetValue(id, value);
    return value;
}

// Runs the operation on a second thread while this one holds the document's lock: it
// must not finish before the lock is released.
void ExpectWaitsForTheLock(CMultiColumnText& doc, const std::function<void()>& operation) {
    std::atomic<bool> done{false};
    // Declared outside the block so that the thread outlives the lock and can be joined after the
    // release.
    std::thread worker;
    {
        CCriticalLock lock(&doc);
        // Started once the lock is held; the other way round the operation could finish before the
        // lock was taken.
        worker = std::thread([&] {
            operation();
            done = true;
        });
        // Gives an operation that ignores the lock time to finish. A slow thread start can hide
        // such a mistake but cannot make a correct operation fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A fatal assertion would return from here with the thread still joinable, and destroying
        // such a thread ends the program.
        EXPECT_FALSE(done.load());
    }
    // Joining inside the block would deadlock, since the worker waits for the lock that this
    // thread would still hold.
    worker.join();
    EXPECT_TRUE(done.load());
}

class MultiColumnTextFieldsTest : public ::testing::Test {
protected:
    RegistryFolder registry;
    TestOwner owner;
    MCScriptBuilder b{&owner};
    // Kept for the whole test, so a second calculation is measured against the values the first
    // one stored.
    CFieldStore fields;
};

TEST_F(MultiColumnTextFieldsTest, StoryFieldsWrittenInOrder) {
    b.AddSection();
    b.Put(0, kScript, 0, u"Good evening and welcome");
    b.Put(0, kScript, 1, u"SOT: 1'30\" VO: 5'");
    b.AddSection();
    b.Put(1, kScript, 0, u"to the end.");
    RecordingFieldSink sink;
    EXPECT_EQ(b.doc.CalculateFields(fields, &sink), 1);
    // Compared as an ordered list, so a field that is added, dropped or moved fails here.
    EXPECT_EQ(sink.Ids(), (std::vector<int>{10, 637, 11, 14, 39, 601, 458, 515}));
    // Four words on the first line, four in SOT: 1'30" VO: 5' and three in the second section make
    // 11.
    EXPECT_EQ(sink.Value(10), u"11"); // the typed times count as words too
    // The typed times become seconds: 1'30" is 60 + 30 = 90, and 5' is 5 x 60 = 300.
    EXPECT_EQ(sink.Value(14), u"90");
    EXPECT_EQ(sink.Value(39), u"300");
    EXPECT_EQ(sink.Value(601), u"0");
    // The story's character count is every section's, not the last one's.
    int characters = 0;
    // Each section is calculated on its own and the counts are added up, which gives the expected
    // total without a fixed number in the test.
    for (int i = 0; i < 2; ++i) {
        int readTime = 0, words = 0, sot = 0, vo = 0, audio = 0, count = 0;
        b.Section(i).CalculateFields(0, 0, -1, -1, readTime, words, sot, vo, fields, nullptr, audio,
                                     count);
        EXPECT_GT(count, 0);
        characters += count;
    }
    const std::string digits = std::to_string(characters);
    EXPECT_EQ(sink.Value(637), std::u16string(digits.begin(), digits.end()));
    // The last six words of the story, without punctuation and each followed by a blank. They
    // reach back over the section boundary, and 1'30" shrinks to 130.
    EXPECT_EQ(sink.Value(458), u"130 VO 5 to the end ");
    EXPECT_EQ(sink.Value(515), u"");

    // An audio clip adds field 279 last; a sink that reports no change gives 0, one
    // change anywhere gives 1.
    PutControl(b, 1, kScript, 1, AudioClip(u"Clip one"));
    RecordingFieldSink quiet;
    quiet.answer = 0;
    EXPECT_EQ(b.doc.CalculateFields(fields, &quiet), 0);
    EXPECT_EQ(quiet.Ids().back(), 279);
    EXPECT_EQ(quiet.Value(279), u"Clip one\n");
    RecordingFieldSink one;
    one.changedOnly = {279};
    EXPECT_EQ(b.doc.CalculateFields(fields, &one), 1);
}

TEST_F(MultiColumnTextFieldsTest, EditorFieldsSplitAtTheCaret) {
    for (int s = 0; s < 3; ++s)
        b.AddSection();
    b.Put(0, kScript, 0, u"one two SOT:5");
    b.Put(1, kScript, 0, u"three four five");
    b.Put(1, kScript, 1, u"VO:7 six");
    b.Put(2, kScript, 0, u"seven SOT:11");
    CMCCursor caret(1, kScript, 0, 6); // after "three "
    EXPECT_EQ(b.doc.CalculateEditorFields(caret, fields), 1);
    // Before the caret are one and two, then SOT:5 as a single word, then three: 2 + 1 + 1 = 4.
    EXPECT_EQ(Int(fields, 82), 2 + 1 + 1); // "SOT:5" counts one word
    // The times are split at the caret too: SOT 5 comes before it, SOT 11 and VO 7 after it, so 97
    // stays 0.
    EXPECT_EQ(Int(fields, 95), 5);
    EXPECT_EQ(Int(fields, 97), 0);
    // Two words each from the rest of the caret's line, from the line below it and from section 2.
    EXPECT_EQ(Int(fields, 47), 2 + 2 + 2);
    EXPECT_EQ(Int(fields, 94), 11);
    EXPECT_EQ(Int(fields, 96), 7);
    EXPECT_GT(Int(fields, 81), 0);
    // These two are held to an order and not to exact values: less text stands before the caret
    // than after it.
    EXPECT_GT(Int(fields, 46), Int(fields, 81));
    // Nothing changed the second time.
    EXPECT_EQ(b.doc.CalculateEditorFields(caret, fields), 0);
}

TEST_F(MultiColumnTextFieldsTest, OnlyThePresenterFieldIsRecalculated) {
    b.AddSection();
    EXPECT_EQ(b.doc.CalculateForChangedField(fields, 7).GetCode(), rcSuccess);
    EXPECT_EQ(b.doc.CalculateForChangedField(fields, 8).GetCode(), rcSilentFail);
}

TEST_F(MultiColumnTextFieldsTest, OperationsHoldTheDocumentLock) {
    b.AddSection();
    b.Put(0, kScript, 0, u"words");
    RecordingFieldSink sink;
    // The lambdas capture locals by reference, which works because the helper joins its thread
    // before it returns.
    ExpectWaitsForTheLock(b.doc, [&] { b.doc.CalculateFields(fields, &sink); });
    CFieldStore store;
    ExpectWaitsForTheLock(b.doc, [&] {
        CMCCursor caret(0, kScript, 0, 0);
        b.doc.CalculateEditorFields(caret, store);
    });
    ExpectWaitsForTheLock(b.doc, [&] {
        int number = 1;
        b.doc.DASN_FirstColumnSequential(number);
    });
}

TEST_F(MultiColumnTextFieldsTest, SequentialShotNumbersRunOnAcrossSections) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kShot, 0, u"#", true);
    b.Put(0, kShot, 1, u"x");
    b.Put(0, kShot, 2, u"#", true);
    b.Put(1, kShot, 1, u"#", true);
    int number = 4;
    b.doc.DASN_FirstColumnSequential(number);
    // The argument returns as the next free number: 4, 5 and 6 are handed out, which leaves 7.
    EXPECT_EQ(number, 7);
    const auto shot = [&](int s, int line) {
        return std::u16string(b.Section(s).GetEntry(kShot, line)->Item(0).GetString());
    };
    // A numbered item is the code 0xF302, the character 1 and then the digits. The literal is
    // split so that the 4 is not read as part of the hexadecimal escape.
    EXPECT_EQ(shot(0, 0), u"\xF302\x0001"
                          u"4");
    EXPECT_EQ(shot(0, 2), u"\xF302\x0001"
                          u"5");
    EXPECT_EQ(shot(1, 1), u"\xF302\x0001"
                          u"6");
}

TEST_F(MultiColumnTextFieldsTest, CameraCardTable) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kCamera, 1, u"{F320Cam1\nC1\n}");
    b.Put(0, kCamera, 3, u"{F320Other\nC9\n}");
    b.Put(1, kCamera, 0, u"{F320*\nAll\n}");
    b.Put(1, kCamera, 2, u"{F320Cam1\nC1\n}");
    CArray<StringW, const WCHAR*> names;
    names.Add(u"*");
    names.Add(u"Cam1");
    b.doc.BuildCameraCardTable(names, 0);

    CArray<CMCCursor, const CMCCursor&> positions;
    positions.Add(CMCCursor(9, 9, 9, 9)); // kept: the array is appended to
    // The query goes by index into the names, so 1 is Cam1. Its two cards come back in script
    // order with the * card between them; with the entry already there that makes four.
    b.doc.GetCameraCardTable(1, positions);
    ASSERT_EQ(positions.GetSize(), 4);
    EXPECT_EQ(positions[1], CMCCursor(0, kCamera, 1, 0));
    EXPECT_EQ(positions[2], CMCCursor(1, kCamera, 0, 0));
    EXPECT_EQ(positions[3], CMCCursor(1, kCamera, 2, 0));
    CArray<CMCCursor, const CMCCursor&> wildcardOnly;
    // It does not work the other way round: asking for * gives the * card and none of Cam1's.
    b.doc.GetCameraCardTable(0, wildcardOnly);
    ASSERT_EQ(wildcardOnly.GetSize(), 1);
    EXPECT_EQ(wildcardOnly[0], CMCCursor(1, kCamera, 0, 0));

    // Rebuilding starts afresh.
    names.RemoveAll();
    names.Add(u"Other");
    b.doc.BuildCameraCardTable(names, 0);
    CArray<CMCCursor, const CMCCursor&> other;
    b.doc.GetCameraCardTable(0, other);
    // The * card is not added here, as * is not among the names this table was built from.
    ASSERT_EQ(other.GetSize(), 1);
    EXPECT_EQ(other[0], CMCCursor(0, kCamera, 3, 0));

    StringW name;
    CMCCursor at;
    EXPECT_EQ(b.doc.GetFirstCameraCard(0, name, at), 1);
    EXPECT_EQ(U(name), u"Cam1");
    EXPECT_EQ(at, CMCCursor(0, kCamera, 1, 0));
    EXPECT_EQ(b.doc.GetLastCameraCard(0, name, at), 1);
    EXPECT_EQ(U(name), u"Cam1");
    EXPECT_EQ(at, CMCCursor(1, kCamera, 2, 0));
}

TEST_F(MultiColumnTextFieldsTest, NoCameraCards) {
    b.AddSection();
    b.Put(0, kScript, 0, u"text");
    StringW name = u"old";
    // On failure the name is emptied but the position stays as it was, so a caller must test the
    // result before using the position.
    CMCCursor at(5, 5, 5, 5);
    EXPECT_EQ(b.doc.GetFirstCameraCard(0, name, at), 0);
    EXPECT_TRUE(name.IsEmpty());
    name = u"old";
    EXPECT_EQ(b.doc.GetLastCameraCard(0, name, at), 0);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(at, CMCCursor(5, 5, 5, 5));
}

TEST_F(MultiColumnTextFieldsTest, CameraDataOfAPosition) {
    b.AddSection();
    b.Put(0, kShot, 0,
          u"{F302\x0001"
          u"12}",
          true);
    b.Put(0, kCamera, 1, u"2B");
    b.Put(0, kCamera, 2, u"23");
    b.Put(0, kCamera, 3, u" 2 C");
    b.Put(0, kCamera, 4, u"x{F320Card\nCam 3\n}");
    struct Case {
        int wholeText;
        int line;
        std::u16string camera;
    } cases[] = {
        {0, 1, u"B"}, {0, 2, u""}, {1, 1, u"2B"}, {0, 3, u"C"}, {1, 4, u"Cam 3"}, {0, 4, u""},
    };
    // With wholeText 0, leading digits and blanks are dropped: "2B" gives B, " 2 C" gives C and
    // "23" leaves nothing. With 1 the text is kept, and a card supplies its second line, Cam 3,
    // without the x in front of it.
    for (const Case& c : cases) {
        StringW shot, number, camera;
        b.doc.ExtractCameraData(c.wholeText, 7, CMCCursor(0, kCamera, c.line, 0), shot, number,
                                camera);
        EXPECT_EQ(U(camera), c.camera) << c.line << " " << c.wholeText;
        EXPECT_EQ(U(shot), u"12") << c.line;
        EXPECT_EQ(U(number), u"7");
    }
    // A locked shot entry without a number gives its text; no locked entry above, none.
    b.Put(0, kShot, 5, u"A1", true);
    StringW shot, number, camera;
    b.doc.ExtractCameraData(1, 0, CMCCursor(0, kCamera, 6, 0), shot, number, camera);
    EXPECT_EQ(U(shot), u"A1");
    b.Put(0, kShot, 0,
          u"{F302\x0001"
          u"12}",
          false);
    b.doc.ExtractCameraData(1, 0, CMCCursor(0, kCamera, 3, 0), shot, number, camera);
    EXPECT_EQ(U(shot), u"");
    // Positions outside the script find nothing.
    for (const CMCCursor& outside :
         {CMCCursor(3, kCamera, 1, 0), CMCCursor(-1, 0, 0, 0), CMCCursor(0, kCamera, 999, 0)}) {
        // The outputs are reused from the calls before, so an empty camera shows that it was
        // cleared; the number is still filled in.
        b.doc.ExtractCameraData(1, 3, outside, shot, number, camera);
        EXPECT_EQ(U(camera), u"");
        EXPECT_EQ(U(number), u"3");
    }
}

TEST_F(MultiColumnTextFieldsTest, ShotNumberingMixed) {
    struct Case {
        const char* what;
        std::vector<std::u16string> lines; // the shot column's locked entries
        int mixed;
    } cases[] = {
        {"all numbered",
         {u"{F302\x0001"
          u"1}",
          u"{F302\x0001"
          u"2}"},
         0},
        {"none numbered", {u"A", u""}, 0},
        {"mixed",
         {u"{F302\x0001"
          u"1}",
          u""},
         1},
    };
    for (const Case& c : cases) {
        TestOwner o;
        MCScriptBuilder d(&o);
        d.AddSection();
        d.AddSection();
        // One entry in each section, so the check runs across them.
        for (size_t i = 0; i < c.lines.size(); ++i)
            d.Put(static_cast<int>(i), kShot, 1, c.lines[i], true);
        // If unlocked entries counted, this one without a number would turn the all-numbered case
        // into a mixed one.
        d.Put(0, kShot, 0, u"unlocked");
        EXPECT_EQ(d.doc.CheckShotNumbering(), c.mixed) << c.what;
    }
    TestOwner o;
    CMultiColumnText empty(&o);
    EXPECT_EQ(empty.CheckShotNumbering(), 0);
}

TEST_F(MultiColumnTextFieldsTest, ShotListNamesUnnumberedShots) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kShot, 0, u"", true);
    b.Put(0, kScript, 0, u"first");
    b.Put(1, kShot, 0,
          u"{F302\x0001"
          u"5}",
          true);
    b.Put(1, kShot, 2, u"", true);
    CMCShotInfoHelper shots;
    int unnumbered = 3;
    EXPECT_TRUE(b.doc.BuildShotList(&shots, 0, unnumbered, 42).Success());
    // The count starts at 3 and goes up once for each of the two locked entries without a number,
    // so it ends on 5.
    EXPECT_EQ(unnumbered, 5);
    CArray<StringW, const WCHAR*> list;
    shots.GetShotList(list);
    std::vector<std::u16string> got;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        got.push_back(U(list[i]));
    // Script order: an entry without a number gets !! and the running count, while the numbered
    // one keeps its 5 and does not move the count.
    EXPECT_EQ(got, (std::vector<std::u16string>{u"!!3", u"5", u"!!4"}));
    EXPECT_EQ(shots.GetItemIDForShot(u"!!4"), 42);
}

} // namespace
