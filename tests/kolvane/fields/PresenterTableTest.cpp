/*
 * Exercises CPresenter and CPresenterTable through their stream records, lookup and editing, font
 * validation, and loading from a field store, a configuration store and configuration nodes.
 * Helpers build tables with known names, locks and stamp, and Record turns a table into bytes so
 * that two can be compared whole. A failed read or load leaves the table invalid, though
 * presenters read before the failure may remain in it. The table owns the presenters handed to it.
 */
#include "kolvane/PresenterTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/MapConfigNode.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "ostrel/Ostrel.h"
#include "support/TempFolder.h"
#include "tavrel/UnicodeManager.h"

namespace {

// The exact record of CreateDefault(1, 180). DefaultTableRecord embeds it, so the presenter and
// the table tests both depend on it.
const Bytes kDefaultPresenter = {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x44, 0x00, 0x65, 0x00, 0x66,
                                 0x00, 0x61, 0x00, 0x75, 0x00, 0x6C, 0x00, 0x74, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x05,
                                 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00,
                                 0xB4, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00};

Bytes DefaultTableRecord() {
    // The version in the first four bytes is the current one, 1.01; the next four are the locks.
    Bytes record = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    PutText(record, u"Default");
    PutU32(record, 1); // stamp
    PutU32(record, 1); // count
    record.insert(record.end(), kDefaultPresenter.begin(), kDefaultPresenter.end());
    return record;
}

CPresenter* Presenter(const std::u16string& name, DWORD attributes = 0, int size = 20) {
    // Created with new for AddPresenter or ReplacePresenter, which take ownership; callers here do
    // not delete it.
    auto* presenter = new CPresenter;
    presenter->SetName(name.c_str());
    presenter->SetAttributeBits(attributes);
    CFontDescriptor font;
    font.SetSize(size);
    font.AddFont("Arial");
    presenter->SetFont(font);
    presenter->SetReadRate(150);
    presenter->SetStandHeight(12);
    return presenter;
}

// A valid table of the given presenters (the first is the default), with locks 0x85 and
// stamp 7.
CPresenterTable Table(std::vector<std::u16string> names) {
    CPresenterTable table;
    // CreateDefault makes the table valid and gives it stamp 1. The presenter it adds is removed
    // at once, so only the requested names remain.
    table.CreateDefault(0, 180);
    table.DeletePresenter(0);
    for (const auto& name : names)
        table.AddPresenter(Presenter(name));
    // front() may not be called on an empty vector, so a table without names gets an empty default
    // name.
    table.SetDefaultName(names.empty() ? StringW() : StringW(names.front().c_str()));
    table.SetLocks(CPresLocks{0x85});
    // Six steps take the stamp from 1 to 7, a value that a newly created table does not have.
    for (int i = 1; i < 7; ++i)
        table.IncrementVersionStamp();
    return table;
}

std::vector<std::u16string> NamesOf(const CPresenterTable& table) {
    std::vector<std::u16string> names;
    for (int i = 0; i < table.GetCount(); ++i)
        names.push_back(Str(table.GetName(i)));
    return names;
}

Bytes Record(const CPresenterTable& table) {
    return Written([&](CStream& s) { table.WriteStream(s); });
}

TEST(Presenter, DefaultRecords) {
    CPresenter presenter;
    presenter.CreateDefault(1, 180);
    EXPECT_EQ(Written([&](CStream& s) { presenter.WriteStream(s); }), kDefaultPresenter);
    // The first argument selects the font size: 0 gives 12, and 1 gives 90. The second is the read
    // rate.
    presenter.CreateDefault(0, 95);
    EXPECT_EQ(presenter.GetLockableData().m_font.GetSize(), 12);
    EXPECT_EQ(presenter.GetLockableData().m_readRate, 95);

    CPresenterTable table;
    // A new table is not valid until it is created, read or loaded.
    EXPECT_FALSE(table.IsValid());
    table.CreateDefault(1, 180);
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(Str(table.GetDefaultName()), u"Default");
    EXPECT_EQ(table.GetVersionStamp(), 1u);
    EXPECT_EQ(table.GetLocks().m_bits, 0u);
    EXPECT_EQ(Record(table), DefaultTableRecord());
}

TEST(Presenter, RecordsReadBackWhatWasWritten) {
    // The second name mixes an accented Latin letter with a Hebrew one, so the record has to keep
    // full UTF-16 text.
    CPresenterTable table = Table({u"Anna", u"\x00C9mile \x05D0"});
    table.GetPresenter(u"Anna", 0)->SetAttributeBits(0x80000075); // high bits carried
    table.GetPresenter(u"Anna", 0)->SetReadRate(-3);
    Bytes record = Record(table);
    CPresenterTable read;
    EXPECT_EQ(ReadError(record, [&](CStream& s) { read.ReadStream(s); }), "");
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetVersionStamp(), 7u);
    EXPECT_EQ(read.GetLocks().m_bits, 0x85u);
    EXPECT_EQ(NamesOf(read), NamesOf(table));
    EXPECT_EQ(read.GetPresenter(u"Anna", 0)->GetLockableData().m_attributes, 0x80000075u);
    // Writing the result again and comparing the bytes also covers fields that have no check of
    // their own, such as the stand height.
    EXPECT_EQ(Record(read), record);
}

TEST(Presenter, VersionsOutsideTheirRangesAreRefused) {
    struct Case {
        DWORD version;
        const char* message;
    } cases[] = {
        {255, "Invalid object version found.  Object=[CPresenterTable], version found=0.255, "
              "max supported version=1.01"},
        {258, "Invalid object version found.  Object=[CPresenterTable], version found=1.02, "
              "max supported version=1.01"},
    };
    for (const Case& c : cases) {
        Bytes record = DefaultTableRecord();
        record[0] = static_cast<uint8_t>(c.version);
        record[1] = static_cast<uint8_t>(c.version >> 8);
        // The table starts valid and filled, so the checks below prove that a refused read both
        // empties and invalidates it.
        CPresenterTable table = Table({u"Kept"});
        EXPECT_EQ(ReadError(record, [&](CStream& s) { table.ReadStream(s); }), c.message);
        EXPECT_FALSE(table.IsValid());
        EXPECT_EQ(table.GetCount(), 0);
    }
    Bytes presenter = kDefaultPresenter;
    // A presenter has its own version limit: 1.01 is fine for a table but too new here.
    presenter[0] = 0x01; // 257
    CPresenter read;
    EXPECT_EQ(ReadError(presenter, [&](CStream& s) { read.ReadStream(s); }),
              "Invalid object version found.  Object=[CPresenter], version found=1.01, max "
              "supported version=1.00");
}

TEST(Presenter, AVersion256TableHasNoStamp) {
    Bytes record = {0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    PutText(record, u"Default");
    PutU32(record, 1); // the count follows the name at once
    record.insert(record.end(), kDefaultPresenter.begin(), kDefaultPresenter.end());
    CPresenterTable fresh;
    EXPECT_EQ(ReadError(record, [&](CStream& s) { fresh.ReadStream(s); }), "");
    EXPECT_EQ(fresh.GetVersionStamp(), 1u);
    EXPECT_EQ(fresh.GetCount(), 1);
    EXPECT_EQ(fresh.GetLocks().m_bits, 3u);
    // This record carries no stamp, so the 7 from before the read stays, where a fresh table shows
    // 1.
    CPresenterTable stamped = Table({u"A"}); // keeps the stamp it had
    EXPECT_EQ(ReadError(record, [&](CStream& s) { stamped.ReadStream(s); }), "");
    EXPECT_EQ(stamped.GetVersionStamp(), 7u);
}

TEST(Presenter, TruncatedRecordsFailCleanly) {
    Bytes table = Record(Table({u"One", u"Two"}));
    // Length 0 tests an empty stream; the full length is left out because that read would succeed.
    for (size_t length = 0; length < table.size(); ++length) {
        CPresenterTable read;
        Bytes prefix(table.begin(), table.begin() + static_cast<long>(length));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { read.ReadStream(s); }), "") << length;
        EXPECT_FALSE(read.IsValid());
    }
    for (size_t length = 0; length < kDefaultPresenter.size(); ++length) {
        CPresenter read;
        Bytes prefix(kDefaultPresenter.begin(),
                     kDefaultPresenter.begin() + static_cast<long>(length));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { read.ReadStream(s); }), "") << length;
    }
}

TEST(Presenter, AHugeCountOverOneEntryKeepsThatEntry) {
    Bytes record = DefaultTableRecord();
    // The count lies at offset 28: eight bytes of version and locks, sixteen for the name with its
    // length, and four for the stamp.
    record[28] = 0xFF; // count 0x7FFFFFFF
    record[29] = 0xFF;
    record[30] = 0xFF;
    record[31] = 0x7F;
    CPresenterTable table;
    EXPECT_NE(ReadError(record, [&](CStream& s) { table.ReadStream(s); }), "");
    EXPECT_FALSE(table.IsValid());
    // Presenters are added as they are read, so the one real entry is kept although the table
    // stays invalid. The caller must test IsValid, not the count.
    EXPECT_EQ(NamesOf(table), std::vector<std::u16string>{u"Default"});
}

TEST(PresenterTable, LookupIgnoresCaseAndFallsBackToTheDefault) {
    CPresenterTable table = Table({u"Anna", u"\x00C9mile"});
    EXPECT_EQ(table.GetPresenter(u"ANNA", 0), table.GetPresenter(u"anna", 0));
    // Case folding reaches beyond ASCII: the capital and small accented E are the same letter
    // here.
    ASSERT_NE(table.GetPresenter(u"\x00E9MILE", 0), nullptr);
    EXPECT_EQ(Str(table.GetPresenter(u"\x00E9MILE", 0)->GetName()), u"\x00C9mile");
    EXPECT_EQ(table.GetPresenter(u"Nobody", 0), nullptr);
    // The second argument asks for the default when the name is unknown; with 0 the answer is
    // null.
    EXPECT_EQ(Str(table.GetPresenter(u"Nobody", 1)->GetName()), u"Anna");
    // The default name is itself looked up without regard to case, so this spelling still finds
    // the presenter.
    table.SetDefaultName(u"\x00E9mile");
    EXPECT_EQ(Str(table.GetPresenter(u"Nobody", 1)->GetName()), u"\x00C9mile");
    table.SetDefaultName(u"Gone");
    // Even with the fallback the result can be null, when the default name matches no presenter.
    EXPECT_EQ(table.GetPresenter(u"Nobody", 1), nullptr);
    EXPECT_EQ(Str(table.GetName(-1)), u"");
    // The table has two entries, so 2 is the first index past the end.
    EXPECT_EQ(Str(table.GetName(2)), u"");
}

TEST(PresenterTable, DeletingAndReplacing) {
    CPresenterTable table = Table({u"Anna", u"Bob", u"Cleo"});
    table.SetDefaultName(u"Bob");
    // Removes Bob, the default, so the default name moves to the first presenter left, Anna.
    table.DeletePresenter(1);
    EXPECT_EQ(Str(table.GetDefaultName()), u"Anna");
    table.SetDefaultName(u"cleo"); // the default test is exact
    // Index 1 is now Cleo. The default "cleo" differs in case, so it is not seen as the deleted
    // one and stays, although no presenter matches it any more.
    table.DeletePresenter(1);
    EXPECT_EQ(Str(table.GetDefaultName()), u"cleo");
    table.ReplacePresenter(0, Presenter(u"Dora"));
    EXPECT_EQ(NamesOf(table), std::vector<std::u16string>{u"Dora"});
    table.SetDefaultName(u"Dora");
    table.DeletePresenter(0);
    EXPECT_EQ(table.GetCount(), 0);
    // No presenter is left to take over, so the old default name remains.
    EXPECT_EQ(Str(table.GetDefaultName()), u"Dora");
    // Indexes outside the table change nothing; a presenter handed over is not leaked.
    table.AddPresenter(Presenter(u"Eve"));
    table.DeletePresenter(1);
    table.DeletePresenter(-1);
    // The table takes charge of the presenter even when the index is out of range, so the caller
    // must not use or delete it afterwards.
    table.ReplacePresenter(3, Presenter(u"Lost"));
    EXPECT_EQ(NamesOf(table), std::vector<std::u16string>{u"Eve"});
}

TEST(PresenterTable, CopiesAreDeepAndFollowTheSourcesValidity) {
    CPresenterTable source = Table({u"Anna", u"Bob"});
    CPresenterTable copy(source);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(Record(copy), Record(source));
    // Renaming through the copy must not show in the source: the presenters are duplicated, not
    // shared.
    copy.GetPresenter(u"Anna", 0)->SetName(u"Changed");
    EXPECT_EQ(NamesOf(source), (std::vector<std::u16string>{u"Anna", u"Bob"}));

    CPresenterTable invalid;
    CPresenterTable target = Table({u"Old"});
    // Assigning from an invalid table removes the presenters but keeps the target's validity,
    // default name and locks. Copy construction differs: it gives an invalid table.
    target = invalid;
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(Str(target.GetDefaultName()), u"Old");
    EXPECT_EQ(target.GetLocks().m_bits, 0x85u);
    EXPECT_EQ(target.GetCount(), 0);
    CPresenterTable copied(invalid);
    EXPECT_FALSE(copied.IsValid());

    Bytes before = Record(source);
    CPresenterTable& alias = source;
    // Self-assignment must not clear the presenters before copying them; the record has to come
    // out byte for byte the same.
    source = alias;
    EXPECT_TRUE(source.IsValid());
    EXPECT_EQ(Record(source), before);
}

TEST(PresenterTable, FontsScaleAndGrowAsThirtyTwoBitNumbers) {
    CPresenterTable table = Table({u"A", u"B"});
    // Both fonts go from size 20 to 60.
    table.ScaleAllPresenterFonts(3);
    EXPECT_EQ(table.GetPresenter(u"B", 0)->GetLockableData().m_font.GetSize(), 60);
    CPresenter* presenter = table.GetPresenter(u"A", 0);
    // 60 - 61 is -1: sizes are not held at zero.
    presenter->IncrementFont(-61);
    EXPECT_EQ(presenter->GetLockableData().m_font.GetSize(), -1);
    // -1 plus -2147483648 is one below the 32-bit range and wraps round to 2147483647.
    presenter->IncrementFont(INT32_MIN);
    EXPECT_EQ(presenter->GetLockableData().m_font.GetSize(), INT32_MAX);
    // Twice 2147483647 is 4294967294, which as a signed 32-bit number is -2.
    presenter->ScaleFont(2);
    EXPECT_EQ(presenter->GetLockableData().m_font.GetSize(), -2);
}

class PresenterValidation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            // Run once for the suite. A failure is dropped so that the validation test still runs.
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
    }
};

TEST_F(PresenterValidation, StopsAtTheFirstPresenterThatFails) {
    CPresenterTable table = Table({u"A", u"B", u"C"});
    CFontDescriptor missing;
    missing.SetSize(10);
    missing.AddFont("Missing One");
    table.GetPresenter(u"B", 0)->SetFont(missing);
    // The same descriptor is changed after B received it. B must have its own copy, since the
    // questions below still name Missing One for it.
    missing.ReplaceFont(0, "Missing Two");
    table.GetPresenter(u"C", 0)->SetFont(missing);

    ScriptedFontReplaceSink refusing({{rcCancelledByUser, ""}});
    int changed = 0;
    // The walk ends at B, so the face of presenter C is not asked about.
    EXPECT_EQ(table.ValidateData(&refusing, changed).GetCode(), rcCancelledByUser);
    EXPECT_EQ(refusing.questions, std::vector<std::string>{"Missing One"});
    EXPECT_EQ(table.ValidateData(nullptr, changed).GetCode(), rcFontNotInstalled);
    EXPECT_EQ(changed, 0);

    // Two answers for two different faces. The first carries the code rcMirrorCreationQueued,
    // which counts as success, and ValidateData itself reports rcSuccess.
    ScriptedFontReplaceSink choosing({{rcMirrorCreationQueued, "Arial"}, {rcSuccess, "Arial"}});
    EXPECT_EQ(table.ValidateData(&choosing, changed).GetCode(), rcSuccess);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(choosing.questions, (std::vector<std::string>{"Missing One", "Missing Two"}));
    EXPECT_STREQ(table.GetPresenter(u"C", 0)->GetLockableData().m_font.GetFont(0), "Arial");
}

TEST(PresenterTable, InitFromField) {
    CPresenterTable source = Table({u"Anna"});
    CMemoryStream stream(64, 64);
    source.WriteStream(stream);
    CFieldStore fields;
    fields.SetValue(300, stream);

    CPresenterTable table;
    // Field 300 exists, so the arguments that only matter for defaults can be 0.
    EXPECT_TRUE(table.InitFromField(fields, 300, 0, 0, 0));
    EXPECT_EQ(Record(table), Record(source));

    CPresenterTable untouched = Table({u"Kept"});
    // The field is absent and the third argument is 0, so the call returns false and leaves the
    // table as it was.
    EXPECT_FALSE(untouched.InitFromField(fields, 301, 0, 1, 200));
    EXPECT_EQ(NamesOf(untouched), std::vector<std::u16string>{u"Kept"});
    // With 1 as the third argument an absent field yields a default table instead. The last two
    // arguments then set it up: 1 gives font size 90, and 200 is the read rate.
    EXPECT_TRUE(untouched.InitFromField(fields, 301, 1, 1, 200));
    EXPECT_EQ(NamesOf(untouched), std::vector<std::u16string>{u"Default"});
    EXPECT_EQ(untouched.GetPresenter(u"Default", 0)->GetLockableData().m_readRate, 200);
    EXPECT_EQ(untouched.GetPresenter(u"Default", 0)->GetLockableData().m_font.GetSize(), 90);

    // A read failure reaches the caller.
    fields.SetValue(302, "\x01\x01", 2);
    EXPECT_THROW(
        {
            try {
                table.InitFromField(fields, 302, 1, 0, 0);
            } catch (CException* e) {
                // The exception object is disposed of here because EXPECT_THROW only looks at the
                // type of what is thrown.
                e->Delete();
                throw;
            }
        },
        CException*);
    EXPECT_FALSE(table.IsValid());
}

TEST(PresenterTable, ConfigurationObjects) {
    CountingConfigStore store;
    CPresenterTable table = Table({u"Anna", u"Bob"});
    // Longer than the name field of the object header, which holds 31 characters and a terminator.
    const std::u16string longName(40, u'n');
    EXPECT_EQ(table.Create(&store, longName.c_str()).GetCode(), rcSuccess);
    // The second call is cut to the same 31 characters and so collides with the first; the store
    // still holds one object.
    EXPECT_EQ(table.Create(&store, longName.c_str()).GetCode(), rcObjectAlreadyExists);
    ASSERT_EQ(store.objects[16].size(), 1u);
    const sConfigObjectHeader& header = store.objects[16][0].header;
    EXPECT_EQ(std::u16string(header.name), longName.substr(0, 31));
    EXPECT_EQ(header.name[31], 0);
    EXPECT_EQ(Bytes(store.objects[16][0].data.begin(), store.objects[16][0].data.end()),
              Record(table));

    CPresenterTable loaded;
    EXPECT_EQ(loaded.Load(&store, longName.substr(0, 31).c_str()).GetCode(), rcSuccess);
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_EQ(Record(loaded), Record(table));

    // A store answering 159 succeeds; the load then answers 0.
    store.saveAnswer = resultCode(rcMirrorCreationQueued);
    // The stamp goes from 7 to 8, which lets the load below prove that it read this newer record.
    table.IncrementVersionStamp();
    resultCode saved = table.Save(&store, u"Mirrored");
    EXPECT_TRUE(saved.Success());
    // The object was saved as Mirrored, so names in the store match without case.
    EXPECT_EQ(loaded.Load(&store, u"MIRRORED").GetCode(), rcSuccess);
    EXPECT_EQ(loaded.GetVersionStamp(), 8u);

    resultCode absent = loaded.Load(&store, u"Absent");
    EXPECT_EQ(absent.GetCode(), rcObjectNotFound);
    // A failed load does not keep the earlier contents, even when the object was simply not found.
    EXPECT_FALSE(loaded.IsValid());
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST(PresenterTable, AnObjectCutShortIsCorrupt) {
    Bytes record = Record(Table({u"Anna"}));
    // Reads the same shortened record directly to learn the stream's own error text, which the
    // result of Load must contain.
    const std::string error = ReadError(Bytes(record.begin(), record.end() - 3), [](CStream& s) {
        CPresenterTable table;
        table.ReadStream(s);
    });
    CountingConfigStore store;
    store.Put(16, "Cut", std::string(record.begin(), record.end() - 3));
    CPresenterTable table;
    resultCode result = table.Load(&store, u"Cut");
    EXPECT_EQ(result.GetCode(), rcObjectCorrupt);
    EXPECT_FALSE(table.IsValid());
    std::string message(result.GetMessageString());
    const std::string prefix = "The Presenter Table Template [Cut] is corrupt; ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    EXPECT_FALSE(error.empty());
    // Only the first line of the error has to appear. Without a line break find gives npos, and
    // substr then takes the whole text.
    EXPECT_NE(message.find(error.substr(0, error.find('\n'))), std::string::npos) << message;
}

// The node forms need the stand-in platform for their strings.
class PresenterNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The platform library must be loaded before the process can be initialised from it.
        ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));
        ASSERT_TRUE(zelInitProcess("presenter-tests"));
    }
    // After every test the references handed out through root must have been given back, so a Load
    // or Save that forgets a release fails here.
    void TearDown() override { EXPECT_EQ(root.OutstandingReferences(), 0); }

    MapConfigNode root;
};

TEST_F(PresenterNodes, TablesRoundTrip) {
    CPresenterTable table = Table({u"Anna", u"Bob"});
    table.GetPresenter(u"Bob", 0)->SetReadRate(-4);
    // A leftover value shows that Save clears the node once before it writes.
    root.SetUInt64("stale", 1);
    table.Save(&root);
    EXPECT_EQ(root.clears, 1);
    EXPECT_EQ(root.values.count("stale"), 0u);
    EXPECT_EQ(root.values["presenter-count"].bits, 2u);
    // Children are numbered from 1, so presenter-2 is Bob, at index 1 in the table.
    ASSERT_NE(root.Child("presenter-2"), nullptr);
    // The signed -4 is widened to 64 bits with its sign, hence the leading F digits.
    EXPECT_EQ(root.Child("presenter-2")->values["read-rate"].bits, 0xFFFFFFFFFFFFFFFCull);
    EXPECT_EQ(root.Child("presenter-2")->values["name"].text, "Bob");

    CPresenterTable loaded;
    EXPECT_TRUE(loaded.Load(&root));
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_EQ(Record(loaded), Record(table));
}

TEST_F(PresenterNodes, PresenterDefaultsAndRequiredValues) {
    CPresenter full;
    // The rate 250 differs from the fallback 180, so a row shows whether the stored or the
    // substituted value was used.
    full.CreateDefault(0, 250);
    full.SetAttributeBits(0x15);
    struct Case {
        const char* removed;
        bool loads;
        DWORD attributes;
        LONG readRate;
        LONG standHeight;
    } cases[] = {
        {"read-rate", true, 0x15, 180, 36}, {"tr55-height", true, 0x15, 250, 0},
        {"lock-bits", true, 0, 250, 36},    {"name", false, 0, 0, 0},
        {"font-size", false, 0, 0, 0},      {"font-font-1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        MapConfigNode node;
        full.Save(&node);
        node.values.erase(c.removed);
        CPresenter loaded;
        EXPECT_EQ(loaded.Load(&node), c.loads);
        if (!c.loads)
            continue;
        EXPECT_EQ(loaded.GetLockableData().m_attributes, c.attributes);
        EXPECT_EQ(loaded.GetLockableData().m_readRate, c.readRate);
        EXPECT_EQ(loaded.GetLockableData().m_standHeight, c.standHeight);
    }
}

TEST_F(PresenterNodes, TableDefaultsAndMissingChildren) {
    Table({u"A", u"B", u"C"}).Save(&root);
    // Without these two values the load still succeeds, with stamp 1 and no locks.
    root.values.erase("version");
    root.values.erase("locks");
    CPresenterTable table;
    EXPECT_TRUE(table.Load(&root));
    EXPECT_EQ(table.GetVersionStamp(), 1u);
    EXPECT_EQ(table.GetLocks().m_bits, 0u);

    // The count still says 3. The load fails at the missing child and keeps A and B, just as a
    // stream read keeps its earlier entries.
    root.children.erase("presenter-3");
    EXPECT_FALSE(table.Load(&root));
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(NamesOf(table), (std::vector<std::u16string>{u"A", u"B"}));
    for (const char* required : {"presenter-count", "default"}) {
        MapConfigNode node;
        Table({u"A"}).Save(&node);
        node.values.erase(required);
        EXPECT_FALSE(table.Load(&node)) << required;
    }
}

TEST_F(PresenterNodes, ARefusedChildLosesOnlyItsPresenter) {
    root.refusedChildren = {"presenter-2"};
    Table({u"A", u"B", u"C"}).Save(&root);
    // Numbers are not skipped: once "presenter-2" is refused, every later presenter asks
    // for it again.
    EXPECT_EQ(root.values["presenter-count"].bits, 1u);
    root.refusedChildren.clear();
    // Clears the children of the first save so that the second starts with none.
    root.children.clear();
    root.refusedChildren = {"presenter-3"};
    Table({u"A", u"B", u"C"}).Save(&root);
    // A and B take numbers 1 and 2, and C is refused. The count covers only what was stored, so
    // the load below does not look for a third child.
    EXPECT_EQ(root.values["presenter-count"].bits, 2u);
    CPresenterTable table;
    EXPECT_TRUE(table.Load(&root));
    EXPECT_EQ(NamesOf(table), (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(PresenterNodes, NamesOutsideTheAnsiRangeReachANewProcess) {
    TempFolder folder;
    IZELConfigNode* file = nullptr;
    ASSERT_TRUE(zelCreateConfigFileAbsolute(folder.Path("presenters.json").c_str(), &file));
    // The second name contains a character beyond 16 bits, written as the surrogate pair D83D
    // DE00.
    Table({u"\x05D0\x05D1", u"\x4E2D\x6587 \xD83D\xDE00"}).Save(file);
    // Must come before the probe starts, which reads the file from a separate process.
    file->Release(); // written now
    std::string command =
        std::string("'") + PRESENTERS_PROBE + "' '" + folder.Path("presenters.json") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    if (!std::fgets(line, sizeof line, pipe))
        line[0] = 0;
    pclose(pipe);
    // The names come back as four hex digits for each UTF-16 unit, the space being 0020, so the
    // check does not depend on the console's character set.
    EXPECT_STREQ(line, "ok 05D005D1 05D005D1 4E2D65870020D83DDE00\n");
}

} // namespace
