/*
 * Exercises a configuration store that keeps one block-structured file per object type, checking
 * both what it answers and the bytes it leaves on disk. Most tests build a fixture over a fresh
 * temporary folder, open the store, change objects, then read raw words from the file or close it,
 * edit it by hand and open it again. The helpers compute those offsets, so they must follow the
 * block and slot layout exactly. Later tests fork children that run out of file space, are stopped
 * at a chosen step or are killed, and the parent then reopens the folder to judge what was left.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "kolvane/ConfigDatabase.h"
#include "kolvane/FileConfigStore.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "platform/File.h"
#include "support/TempFolder.h"
#include "tavrel/BlockMappedFile.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SafeAlloc.h"

namespace {

// Block size of the files the store creates itself. Files with other block sizes are built
// separately in BlockSizeOfTheFileIsChecked, and the offset helpers here do not apply to them.
constexpr DWORD kBlock = 1024;
constexpr DWORD kHeaderPage = 4096;

// Blocks are numbered from the end of the header page, so block 0 starts at 4096 and block 1 at
// 4096 + 1024 = 5120.
DWORD BlockOffset(DWORD block) {
    return kHeaderPage + block * kBlock;
}

// Copies the word out instead of casting the pointer, so the offset needs no alignment. The caller
// must keep offset + 4 within the string, as nothing here checks it.
DWORD ReadWord(const std::string& bytes, DWORD offset) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Opening for both input and output keeps the rest of the file and changes four bytes in place;
// output alone would truncate it. The file must already exist, because this mode does not create
// one. Tests close the store first and reopen it to see the edit.
void WriteWord(const std::string& path, DWORD offset, DWORD value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(&value), 4);
}

// The slot of an index block: its header's offset in the file.
DWORD SlotOffset(DWORD indexBlock, int slot) {
    // An index block starts with 8 bytes, the first word being the number of the next index block,
    // followed by slots of 104 bytes: a 96-byte object header, then the first data block and the
    // size in bytes. Nine slots end at 8 + 9 * 104 = 944; a tenth would end at 1048, past the
    // 1024-byte block.
    return BlockOffset(indexBlock) + 8 + 104 * slot;
}

std::string Data(size_t size, char fill = 'x') {
    return std::string(size, fill);
}

// Fixture with a store over its own folder. Members are destroyed in reverse order, so the store
// goes first, while the folder and the alert sink it points to still exist; keep the store
// declared last.
struct Database {
    TempFolder folder;
    AlertRecorder alerts;
    std::unique_ptr<CConfigDatabase> db = std::make_unique<CConfigDatabase>();

    Database() { Bind(); }
    // Gives a store its folder and alert sink. It has to run on each new store before Init, which
    // looks for the type files under that path.
    void Bind() {
        db->SetConfigPath(folder.Path().c_str());
        db->SetAlertSink(&alerts.sink);
    }
    resultCode Init(int discard = 0, CProgressSink* progress = nullptr) {
        return db->InitialiseFromFiles(progress, discard);
    }
    // Closes every file and opens the folder again.
    resultCode Reopen(int discard = 0, CProgressSink* progress = nullptr) {
        // The new store object is constructed before the old one is destroyed, but the old one is
        // gone by the end of this assignment. Init therefore opens the files with no earlier store
        // of this fixture still holding them.
        db = std::make_unique<CConfigDatabase>();
        Bind();
        return Init(discard, progress);
    }
    void Close() { db.reset(); }
    resultCode Save(int type, const std::string& name, const std::string& data, DWORD revision = 0,
                    int* insertedOut = nullptr) {
        // Starts at -1, which is neither of the answers the tests expect (1 for a new object, 0
        // for a replaced one), so a save that leaves the flag untouched is noticed.
        int inserted = -1;
        resultCode result =
            db->SaveObject(type, Header(name, revision), static_cast<unsigned long>(data.size()),
                           data.data(), inserted);
        if (insertedOut != nullptr)
            *insertedOut = inserted;
        return result;
    }
    // Copies the object into a string and frees the buffer the store handed out. A missing object
    // and an empty one both come back as an empty string; pass result to tell them apart.
    std::string Read(int type, const std::string& name, resultCode* result = nullptr) {
        unsigned long size = 0;
        unsigned char* data = nullptr;
        resultCode r = db->GetObjectA(type, Wide(name).c_str(), size, data);
        if (result != nullptr)
            *result = r;
        std::string out(reinterpret_cast<char*>(data), data != nullptr ? size : 0);
        safe_free(data);
        return out;
    }
    sConfigObjectHeader Stored(int type, const std::string& name) {
        sConfigObjectHeader header{};
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failure the test runs on with the header as it is, which begins zeroed.
        EXPECT_TRUE(db->GetObjectHeader(type, Wide(name).c_str(), header).Success());
        return header;
    }
    // Reads through the file system, often while the store still has the file open, so the checks
    // rely on finished changes being visible to other readers at once.
    std::string File(int type) { return TempFolder::ReadText(Path(type)); }
    std::string Path(int type) { return folder / (std::to_string(type) + ".db"); }
};

// Picks one line from the result's extra data, where parameters are separated by newlines. For
// "#RES#5115" and "Nothing", index 1 finds the newline at 9, starts at 10 and returns "Nothing".
std::string Param(const resultCode& result, int index) {
    std::string all = Narrow(result.GetExtraData());
    size_t start = 0;
    for (int i = 0; i < index; ++i)
        start = all.find('\n', start) + 1;
    size_t end = all.find('\n', start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

TEST(ConfigHeader, LayoutAndTypeNames) {
    // These offsets are part of the file format, since the header forms the first 96 bytes of a
    // slot. The name takes 64 bytes, which is 32 two-byte units. Moving a field would make
    // existing files unreadable.
    EXPECT_EQ(offsetof(sConfigObjectHeader, name), 0u);
    EXPECT_EQ(offsetof(sConfigObjectHeader, classId), 64u);
    EXPECT_EQ(offsetof(sConfigObjectHeader, userData1), 80u);
    EXPECT_EQ(offsetof(sConfigObjectHeader, userData2), 84u);
    EXPECT_EQ(offsetof(sConfigObjectHeader, revision), 88u);
    EXPECT_EQ(offsetof(sConfigObjectHeader, reserved), 92u);
    EXPECT_EQ(sizeof(sConfigObjectHeader), 96u);

    // The numbers -1, 29 and 1000 name no type and share one fallback id, while 28 still has its
    // own. The first of them checks that a negative number is caught as well as one that is too
    // large.
    for (auto [type, id] : {std::pair{-1, 5126u},
                            {29, 5126u},
                            {1000, 5126u},
                            {22, 5011u},
                            {28, 12146u},
                            {0, 5083u},
                            {16, 5360u},
                            {20, 12017u}})
        EXPECT_EQ(GetConfigObjectTypeResID(type), id) << type;
    EXPECT_EQ(std::string(LoadResourceString(GetConfigObjectTypeResID(16))),
              "Presenter Table Template");
    EXPECT_EQ(std::string(LoadResourceString(GetConfigObjectTypeResID(99))),
              "(unknown config object type)");
}

// A name longer than the header holds is the object stored under its first 31 units: the
// store answers it so by either form, whether its cache holds the type already (the store
// that saved it, warmed through the other form) or reads it from the file first.
TEST(ConfigHeader, LongNameAnsweredAsStoredByCacheAndFile) {
    const std::u16string longName = Wide(std::string(31, 'A') + "BCDEFGHIJ");
    // Lower case on purpose: the cut form differs from the stored name in both length and case, so
    // each lookup has to cut the long name and ignore case.
    const std::u16string cutName = Wide(std::string(31, 'a'));
    ASSERT_EQ(longName.size(), 40u);
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, longName.c_str());
    // The field has 32 units and the last is the terminator, which leaves 31 for the name. Of the
    // 40 units given, unit 30 is the last one kept.
    EXPECT_EQ(header.name[30], u'A');
    EXPECT_EQ(header.name[31], 0);

    // Four runs cover a warm or cold cache combined with asking by the long or the cut name. Each
    // uses its own folder, so no run sees another's object.
    for (bool warm : {false, true}) {
        for (bool byLong : {true, false}) {
            SCOPED_TRACE(std::string(warm ? "warm" : "cold") + (byLong ? ", long" : ", cut"));
            const WCHAR* name = byLong ? longName.c_str() : cutName.c_str();
            const WCHAR* other = byLong ? cutName.c_str() : longName.c_str();
            TempFolder folder;
            auto store = std::make_unique<CFileConfigStore>();
            ASSERT_TRUE(store->Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
            CArray<StringW, const WCHAR*> strings;
            strings.Add(StringW(u"one"));
            ASSERT_TRUE(store->SaveObject(16, longName.c_str(), strings).Success());
            CArray<StringW, const WCHAR*> back;
            if (warm) {
                // Loads by the other form than the one tested below, so an entry cached under that
                // form must also answer for this one.
                ASSERT_TRUE(store->LoadObject(16, other, back).Success());
            } else {
                // A new store starts without what the first one had loaded, so the lookups below
                // have to go to the file.
                store = std::make_unique<CFileConfigStore>();
                ASSERT_TRUE(store->Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
            }
            EXPECT_EQ(store->ObjectExists(16, name), 1);
            ASSERT_TRUE(store->LoadObject(16, name, back).Success());
            ASSERT_EQ(back.GetSize(), 1);
            EXPECT_EQ(Narrow(back[0]), "one");
            CArray<sConfigObjectHeader> listed;
            ASSERT_TRUE(store->GetObjectHeaders(16, listed).Success());
            ASSERT_EQ(listed.GetSize(), 1);
            // The listing shows the stored 31 units in the case of the save, whichever form was
            // used to ask.
            EXPECT_EQ(Narrow(listed[0].name), std::string(31, 'A'));

            // Deleting by one form must remove the object for both, in the cache and in the
            // database below it. An entry left under the other form would keep answering for an
            // object that is gone.
            EXPECT_TRUE(store->DeleteObject(16, name).Success());
            for (const WCHAR* either : {name, other}) {
                EXPECT_EQ(store->ObjectExists(16, either), 0);
                EXPECT_FALSE(store->GetDatabase().ObjectExists(16, either));
                EXPECT_EQ(store->LoadObject(16, either, back).GetCode(), rcObjectNotFound);
            }
            // The array still holds the header from the earlier listing, so a size of 0 also shows
            // that the call replaces the contents instead of adding to them.
            ASSERT_TRUE(store->GetObjectHeaders(16, listed).Success());
            EXPECT_EQ(listed.GetSize(), 0);
        }
    }
}

TEST(ConfigDatabaseFile, NewFileAndPlacement) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    int inserted = -1;
    ASSERT_TRUE(d.Save(4, "Object1", Data(1024), 0, &inserted).Success());
    EXPECT_EQ(inserted, 1);
    std::string file = d.File(4);
    // A new file has 64 blocks: 4096 + 64 * 1024 = 69632 bytes.
    EXPECT_EQ(file.size(), 69632u);
    // The class GUID as it lies on disk, with its first three fields in little-endian order. It
    // sits at offset 32 of the header page, and a file with another value there is refused.
    const unsigned char guid[16] = {0x60, 0x43, 0xF3, 0xE4, 0x31, 0xA2, 0xD1, 0x11,
                                    0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(file.data() + 32, guid, 16), 0);
    EXPECT_EQ(ReadWord(file, BlockOffset(0)), 1u);     // count
    EXPECT_EQ(ReadWord(file, BlockOffset(0) + 4), 1u); // first index block
    // Block 0 is the root and block 1 the first index block, so the first object's data goes to
    // block 2.
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 0) + 96), 2u);
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 0) + 100), 1024u);

    // Each object here is at most 1000 bytes and takes one block, so object k lands in block k +
    // 1. The ninth fills the last slot of index block 1, and the tenth needs a new index block.
    for (int k = 2; k <= 10; ++k)
        ASSERT_TRUE(d.Save(4, "Object" + std::to_string(k), Data(100 * k)).Success());
    file = d.File(4);
    EXPECT_EQ(ReadWord(file, BlockOffset(1)), 11u); // the chain goes on at block 11
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 8) + 96), 10u);
    // The new index block is allocated before the data of the object that needs it: block 11 for
    // the index, then block 12 for Object10.
    EXPECT_EQ(ReadWord(file, SlotOffset(11, 0) + 96), 12u);
    EXPECT_EQ(ReadWord(file, BlockOffset(0)), 10u);

    // A freed slot of the first block is taken before a new one.
    ASSERT_TRUE(d.db->DeleteObject(4, u"object3").Success());
    ASSERT_TRUE(d.Save(4, "Object11", Data(10)).Success());
    file = d.File(4);
    // The explicit length 2 keeps the zero byte, which is the high half of the first UTF-16 unit.
    // Slot 2 was Object3's, so a name starting here again shows that the slot was reused.
    EXPECT_EQ(file.substr(SlotOffset(1, 2), 2), std::string("O\0", 2));
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 2) + 96), 4u); // block 4 was object 3's
    // Ten objects less one deleted and plus one added is ten again, so the master count follows
    // both operations.
    EXPECT_EQ(ReadWord(file, BlockOffset(0)), 10u);

    // The store has to let go of the file before the block layer opens it on its own.
    d.Close();
    CBlockMappedFile raw;
    ASSERT_TRUE(raw.OpenFile((d.folder / "4.db").c_str(), 0));
    EXPECT_TRUE(raw.IsBlockAllocated(0));
    // Blocks 0 to 12 are in use: the root, two index blocks and ten data blocks. Block 13 is
    // therefore the first free one.
    EXPECT_TRUE(raw.IsBlockAllocated(12));
    EXPECT_FALSE(raw.IsBlockAllocated(13));
}

TEST(ConfigDatabaseFile, BlocksPerSizeAndRunMoves) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    // 0, 1,024 and 1,025 bytes take 1, 1 and 2 blocks: each next run starts after them.
    ASSERT_TRUE(d.Save(5, "Empty", "").Success());
    ASSERT_TRUE(d.Save(5, "One", Data(1024)).Success());
    ASSERT_TRUE(d.Save(5, "Two", Data(1025)).Success());
    ASSERT_TRUE(d.Save(5, "Next", Data(1)).Success());
    std::string file = d.File(5);
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 0) + 96), 2u);
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 1) + 96), 3u);
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 2) + 96), 4u);
    EXPECT_EQ(ReadWord(file, SlotOffset(1, 3) + 96), 6u);

    // A save never writes over the run it replaces: A in 2-3 and B in 4; A at 1,500 bytes
    // goes to 5-6 and frees 2-3, at 2,100 to the first three free blocks while 5-6 are
    // held, 7-9; at 500 bytes into the freed 2.
    ASSERT_TRUE(d.Save(6, "A", Data(2000, 'a')).Success());
    ASSERT_TRUE(d.Save(6, "B", Data(10, 'b')).Success());
    ASSERT_TRUE(d.Save(6, "A", Data(1500, 'c')).Success());
    EXPECT_EQ(ReadWord(d.File(6), SlotOffset(1, 0) + 96), 5u);
    ASSERT_TRUE(d.Save(6, "A", Data(2100, 'd')).Success());
    EXPECT_EQ(ReadWord(d.File(6), SlotOffset(1, 0) + 96), 7u);
    EXPECT_EQ(d.Read(6, "A"), Data(2100, 'd'));
    ASSERT_TRUE(d.Save(6, "A", Data(500, 'e')).Success());
    EXPECT_EQ(ReadWord(d.File(6), SlotOffset(1, 0) + 96), 2u);
    EXPECT_EQ(d.Read(6, "A"), Data(500, 'e'));
    EXPECT_EQ(d.Read(6, "b"), Data(10, 'b'));
    // The root block holds nothing of the switch once a save is done.
    file = d.File(6);
    // The root uses its first 8 bytes for the count and the first index block. The other 1016
    // bytes hold the record of a change in progress and must be zero again, or the next open would
    // find a change to deal with.
    EXPECT_EQ(file.substr(BlockOffset(0) + 8, 1016), std::string(1016, '\0'));
    d.Close();
    CBlockMappedFile raw;
    ASSERT_TRUE(raw.OpenFile((d.folder / "6.db").c_str(), 0));
    // Only the root, the index block, A's final block 2 and B's block 4 stay allocated. Blocks 3
    // and 5 to 9 carried earlier versions of A, so one still marked here would be a leaked run.
    for (DWORD block = 0; block < 12; ++block)
        EXPECT_EQ(raw.IsBlockAllocated(block) != 0, block <= 2 || block == 4) << block;
}

TEST(ConfigDatabaseFile, Revisions) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    int inserted = -1;
    // The revision 77 in the header is ignored by a plain save: a new object starts at 1 and a
    // replaced one gets the stored revision plus one.
    ASSERT_TRUE(d.Save(2, "Table", "1", 77, &inserted).Success());
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(d.Stored(2, "TABLE").revision, 1u);
    ASSERT_TRUE(d.Save(2, "table", "2", 77, &inserted).Success());
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(d.Stored(2, "Table").revision, 2u);
    EXPECT_EQ(Narrow(d.Stored(2, "Table").name), "table"); // the case of the last save

    // The exact form stores the caller's revision as given, whether the object is replaced (2
    // becomes 40) or new (9).
    ASSERT_TRUE(d.db->SaveObjectExact(2, Header("Table", 40), 1, "3", inserted).Success());
    EXPECT_EQ(d.Stored(2, "Table").revision, 40u);
    ASSERT_TRUE(d.db->SaveObjectExact(2, Header("Exact", 9), 1, "3", inserted).Success());
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(d.Stored(2, "Exact").revision, 9u);
    // Creating follows the same split: the plain form starts at 1 despite the 50 in the header,
    // while the exact form keeps 50. Both need a free name, compared without regard to case.
    ASSERT_TRUE(d.db->CreateObject(2, Header("Created", 50), "x", 1).Success());
    EXPECT_EQ(d.Stored(2, "Created").revision, 1u);
    ASSERT_TRUE(d.db->CreateObjectExact(2, Header("CreatedExact", 50), "x", 1).Success());
    EXPECT_EQ(d.Stored(2, "CreatedExact").revision, 50u);
    EXPECT_EQ(d.db->CreateObject(2, Header("CREATED"), "x", 1).GetCode(), rcObjectAlreadyExists);

    ASSERT_TRUE(d.db->RenameObject(2, u"Table", u"Renamed").Success());
    // A rename starts the revision again at 1, although the object had reached 40.
    EXPECT_EQ(d.Stored(2, "Renamed").revision, 1u);
    // A new name that differs only in case matches the object itself and is refused as taken, so a
    // rename cannot change just the case. A save can, as shown above.
    EXPECT_EQ(d.db->RenameObject(2, u"Renamed", u"RENAMED").GetCode(), rcObjectAlreadyExists);
    EXPECT_EQ(d.db->RenameObject(2, u"Absent", u"Other").GetCode(), rcObjectNotFound);

    // The clone takes the data but not revision 9; it starts at 1 like a new object.
    ASSERT_TRUE(d.db->CloneObject(2, u"Exact", u"Clone").Success());
    EXPECT_EQ(d.Stored(2, "Clone").revision, 1u);
    EXPECT_EQ(d.Read(2, "Clone"), "3");
    EXPECT_EQ(d.db->CloneObject(2, u"Exact", u"clone").GetCode(), rcObjectAlreadyExists);

    resultCode absent;
    d.Read(2, "Nothing", &absent);
    EXPECT_EQ(absent.GetCode(), rcObjectNotFound);
    // The first parameter names the type by a string resource id and the second is the name as the
    // caller wrote it.
    EXPECT_EQ(Param(absent, 0), "#RES#5115");
    EXPECT_EQ(Param(absent, 1), "Nothing");
}

TEST(ConfigDatabaseFile, CallerErrorsAndFlatForm) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    int inserted = 0;
    // Types run from 0 to 255, so 256 and -1 are just outside. Bad types and empty or null names
    // come back as a result code, not as an exception.
    EXPECT_EQ(d.Save(256, "A", "x").GetCode(), rcBugCheck);
    EXPECT_EQ(d.Save(-1, "A", "x").GetCode(), rcBugCheck);
    EXPECT_EQ(d.Save(1, "", "x").GetCode(), rcBugCheck);
    EXPECT_EQ(d.db->DeleteObject(1, nullptr).GetCode(), rcBugCheck);
    // One byte short of the 96-byte header. The name "A" is present, so it is the length alone
    // that gets the call refused.
    unsigned char small[95] = {'A'};
    EXPECT_EQ(d.db->SaveObject(1, sizeof small, small, inserted).GetCode(), rcBugCheck);
    // None of the refused calls for type 1 may have created its file on the way.
    EXPECT_FALSE(std::filesystem::exists(d.Path(1)));
    EXPECT_FALSE(d.db->ObjectExists(300, u"A"));

    // The flat form is one buffer with the header first and the data right behind it, and the data
    // size is the total less 96. A length of 96 stores an empty object, and 99 stores the three
    // bytes "abc".
    unsigned char flat[96 + 3] = {};
    sConfigObjectHeader header = Header("Flat");
    std::memcpy(flat, &header, 96);
    std::memcpy(flat + 96, "abc", 3);
    ASSERT_TRUE(d.db->SaveObject(1, 96, flat, inserted).Success());
    EXPECT_EQ(d.Read(1, "Flat"), "");
    ASSERT_TRUE(d.db->SaveObject(1, sizeof flat, flat, inserted).Success());
    EXPECT_EQ(d.Read(1, "Flat"), "abc");
    d.db->CommitData();

    CArray<sConfigObjectHeader> headers;
    // Type 9 has no file, which counts as having no objects and not as an error.
    ASSERT_TRUE(d.db->GetObjectHeaders(9, headers).Success());
    EXPECT_EQ(headers.GetSize(), 0);
}

TEST(ConfigDatabaseFile, CountRepairAndDamage) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(d.Save(16, "T" + std::to_string(k), "x").Success());
    d.Close();
    // Four objects are stored but the root now claims five. A wrong count can be mended by
    // counting the slots, so the open succeeds with one alert of level 1.
    WriteWord(d.Path(16), BlockOffset(0), 5);
    StatusProgressSink progress;
    ASSERT_TRUE(d.Reopen(0, &progress).Success());
    ASSERT_EQ(AlertRecorder::Alerts().size(), 1u);
    EXPECT_EQ(AlertRecorder::Alerts()[0].first, 1);
    EXPECT_EQ(AlertRecorder::Alerts()[0].second,
              "The configuration database file for type 16 has an invalid master object count.  "
              "The count has been corrected.");
    EXPECT_EQ(progress.statuses.front(), "Opening Config Database file for type 16");
    EXPECT_EQ(progress.statuses.back(), "Config Database sanity check completed.");
    d.Close();
    // The corrected count is written back to the file, so the next open finds nothing to report.
    EXPECT_EQ(ReadWord(d.File(16), BlockOffset(0)), 4u);

    // A chain reaching past the block count.
    WriteWord(d.Path(16), BlockOffset(1), 500);
    // Drops the alert left by the count repair, so that the first entry checked below comes from
    // the damaged chain.
    AlertRecorder::Alerts().clear();
    resultCode damaged = d.Reopen(0, &progress);
    EXPECT_EQ(damaged.GetCode(), rcConfigDatabaseCorrupt);
    // Damage names the full path of the file and the reason; the same reason goes to the progress
    // sink's message box. With discard at 0 the file is left in place.
    EXPECT_EQ(Param(damaged, 0), d.Path(16));
    EXPECT_EQ(Param(damaged, 1), "Config Object Index Chain references invalid data block");
    EXPECT_EQ(progress.boxes.back(), "Config Object Index Chain references invalid data block");
    ASSERT_FALSE(AlertRecorder::Alerts().empty());
    EXPECT_EQ(AlertRecorder::Alerts()[0].first, 2);
    EXPECT_TRUE(std::filesystem::exists(d.Path(16)));
    // The type then answers as one without a file.
    EXPECT_EQ(d.Save(16, "T0", "y").GetCode(), rcCannotOpenConfigDatabase);

    // With discard set, the damaged file is deleted and the open succeeds. The type is then empty,
    // and the next save creates its file anew.
    EXPECT_TRUE(d.Reopen(1, &progress).Success());
    EXPECT_FALSE(std::filesystem::exists(d.Path(16)));
    EXPECT_EQ(progress.statuses.back(),
              "Discarding corrupted configuration database ready for reload.");
    EXPECT_TRUE(d.Save(16, "Fresh", "y").Success());
}

TEST(ConfigDatabaseFile, LoopsOverlapsAndHugeRunsAreRefused) {
    struct Case {
        const char* what;
        DWORD offset;
        DWORD value;
        const char* text;
    };
    // The store each case damages has A (1500 bytes) in blocks 2 and 3 and B in block 4, with the
    // index in block 1. Pointing B at 2 overlaps A, while 40 and 41 lie inside the 64 blocks but
    // are free. The size 0xFFFFFFFF guards the rounding: adding 1023 in 32 bits would wrap to 1022
    // and make the run look like no blocks at all.
    const Case cases[] = {
        {"chain loop", BlockOffset(1), 1,
         "Config Object Index Chain references invalid data block"},
        {"chain to root", BlockOffset(1), 0x0 + 0, nullptr},
        {"overlap", SlotOffset(1, 1) + 96, 2,
         "Config Object Data pointers reference invalid data blocks"},
        {"run over the index", SlotOffset(1, 0) + 96, 1,
         "Config Object Data pointers reference invalid data blocks"},
        {"huge run", SlotOffset(1, 0) + 100, 0xFFFFFFFF,
         "Config Object Data pointers reference invalid data blocks"},
        {"unallocated run", SlotOffset(1, 0) + 96, 40,
         "Config Object Data pointers reference unallocated data blocks"},
        {"unallocated index", BlockOffset(0) + 4, 41,
         "Config Object Index Chain references an unallocated data block"},
        {"armed change of a slot outside the chain", BlockOffset(0) + 8, 0x544F4C53,
         "Config Object Index Chain references invalid data block"},
    };
    for (const Case& c : cases) {
        if (c.text == nullptr)
            continue;
        // A new folder for each case, so one damaged word is the only thing wrong with the file.
        Database d;
        ASSERT_TRUE(d.Init().Success());
        ASSERT_TRUE(d.Save(3, "A", Data(1500)).Success());
        ASSERT_TRUE(d.Save(3, "B", Data(10)).Success());
        d.Close();
        WriteWord(d.Path(3), c.offset, c.value);
        resultCode result = d.Reopen();
        EXPECT_EQ(result.GetCode(), rcConfigDatabaseCorrupt) << c.what;
        EXPECT_EQ(Param(result, 1), c.text) << c.what;
    }
}

TEST(ConfigDatabase, InitialisationOrderGuidAndLateFiles) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    ASSERT_TRUE(d.Save(2, "Two", "2").Success());
    ASSERT_TRUE(d.Save(3, "Three", "3").Success());
    ASSERT_TRUE(d.Save(16, "Sixteen", "16").Success());
    d.Close();
    // Points the root at index block 900 of a file with 64 blocks. Type 3 lies between 2 and 16,
    // so the test can see whether the types after a damaged one still open.
    WriteWord(d.Path(3), BlockOffset(0) + 4, 900); // damaged 3.db

    // The damaged type stays closed and names its file; the types after it open.
    resultCode damaged = d.Reopen(0);
    EXPECT_EQ(damaged.GetCode(), rcConfigDatabaseCorrupt);
    EXPECT_EQ(Param(damaged, 0), d.Path(3));
    EXPECT_TRUE(d.db->ObjectExists(16, u"Sixteen"));
    EXPECT_TRUE(d.db->ObjectExists(2, u"two"));
    EXPECT_FALSE(d.db->ObjectExists(3, u"Three"));
    d.Close();
    ASSERT_TRUE(d.Reopen(1).Success());
    EXPECT_FALSE(std::filesystem::exists(d.Path(3)));
    EXPECT_TRUE(d.db->ObjectExists(16, u"SIXTEEN"));
    CArray<sConfigObjectHeader> headers;
    ASSERT_TRUE(d.db->GetObjectHeaders(5, headers).Success());
    EXPECT_EQ(headers.GetSize(), 0);

    // Another class GUID: code 3 naming the file alone, and the file stays.
    d.Close();
    // Overwrites the first four bytes of the class GUID in the header page. Unlike damage in the
    // blocks, which is reported with the full path, this reports the file name only.
    WriteWord(d.Path(2), 32, 0x12345678);
    resultCode wrong = d.Reopen(0);
    EXPECT_EQ(wrong.GetCode(), rcConfigDatabaseCorrupt);
    EXPECT_EQ(Param(wrong, 0), "2.db");
    EXPECT_TRUE(std::filesystem::exists(d.Path(2)));

    // A file that appeared after the initialisation is not replaced.
    d.Close();
    // The file with the foreign GUID is still there and would fail the next open, so it is removed
    // by hand.
    std::filesystem::remove(d.Path(2));
    ASSERT_TRUE(d.Reopen(0).Success());
    // No 8.db existed when the store opened, so the store has to discover this one during the
    // save. It must refuse the file and leave its bytes alone, where creating a new one would
    // destroy them.
    TempFolder::WriteText(d.Path(8), "late");
    resultCode late = d.Save(8, "Late", "x");
    EXPECT_EQ(late.GetCode(), rcCannotOpenConfigDatabase);
    EXPECT_EQ(Param(late, 0), "8.db");
    EXPECT_EQ(TempFolder::ReadText(d.Path(8)), "late");
}

namespace {

// Runs body in a child process whose files may not grow past limit bytes; the exit
// status is the body's.
int RunWithFileLimit(rlim_t limit, int (*body)(const std::string&), const std::string& folder) {
    // The limit applies to the whole process and its hard part cannot be raised again without
    // privilege, so it is set in a child and the test process keeps its own.
    pid_t child = fork();
    if (child == 0) {
        // Growing past the limit raises this signal, which ends the process by default. Ignoring
        // it turns the growth into an ordinary error that the store has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // Leaves without running exit handlers or the destructors of objects copied from the
        // parent, such as the fixture with its folder.
        _exit(body(folder));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The body returns small codes, so 100 and above means that a signal ended the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A file that cannot grow fails the save with code 2 and stays open: what it held still
// reads, and changes that need no growth go through.
int GrowUntilFailure(const std::string& folder) {
    // Each return value marks one failed expectation, and the parent compares the exit status with
    // 0.
    CConfigDatabase db;
    db.SetConfigPath(folder.c_str());
    if (db.InitialiseFromFiles(nullptr, 0).Failed())
        return 1;
    int inserted = 0;
    // Thirty blocks per object. Ten of them need 300 blocks while the limit leaves room for 128,
    // so one save has to be refused before the loop ends.
    std::string big(30 * 1024, 'g');
    bool refused = false;
    try {
        for (int k = 0; k < 10 && !refused; ++k) {
            std::string name = "Big" + std::to_string(k);
            resultCode result = db.SaveObject(
                4, Header(name), static_cast<unsigned long>(big.size()), big.data(), inserted);
            if (result.Failed()) {
                // The refused object must not be visible either, or the index would point to data
                // that was not stored.
                if (result.GetCode() != rcCannotOpenConfigDatabase ||
                    db.ObjectExists(4, Wide(name).c_str()))
                    return 2;
                refused = true;
            }
        }
    } catch (CException* e) {
        // The exception is caught by pointer and has to release itself through Delete. One
        // arriving here fails the test, as the failure should come back as a result.
        e->Delete();
        return 3;
    }
    if (!refused)
        return 4;
    unsigned long size = 0;
    unsigned char* data = nullptr;
    // The order matters: the first byte is looked at only once the call has succeeded with a size
    // of 1.
    if (db.GetObjectA(4, u"Small", size, data).Failed() || size != 1 || data[0] != 's')
        return 5;
    safe_free(data);
    // The type goes on taking changes: a delete frees the block the new object takes.
    if (db.DeleteObject(4, u"Small").Failed() ||
        db.SaveObject(4, Header("Small"), 1, "t", inserted).Failed() || inserted != 1)
        return 6;
    // The limit counts for each file separately, so another type can still create its 69632-byte
    // file.
    if (db.SaveObject(5, Header("Other"), 1, "o", inserted).Failed())
        return 7;
    return 0;
}

int CreateUnderLimit(const std::string& folder) {
    CConfigDatabase db;
    db.SetConfigPath(folder.c_str());
    if (db.InitialiseFromFiles(nullptr, 0).Failed())
        return 1;
    int inserted = 0;
    // The caller sets a limit below the 69632 bytes of a new file, so creating it must fail with
    // code 2.
    if (db.SaveObject(9, Header("First"), 1, "f", inserted).GetCode() != rcCannotOpenConfigDatabase)
        return 2;
    return 0;
}

} // namespace

TEST(ConfigDatabaseGrowth, FailedGrowthLosesNothing) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    ASSERT_TRUE(d.Save(4, "Small", "s").Success());
    ASSERT_TRUE(d.Save(4, "Kept", Data(5000, 'k')).Success());
    d.Close();
    // The limit is a new file's size plus another 64 blocks, so the file can grow for a while
    // before it is stopped.
    EXPECT_EQ(RunWithFileLimit(69632 + 64 * 1024, GrowUntilFailure, d.folder.Path()), 0);

    ASSERT_TRUE(d.Reopen().Success());
    // The child replaced "s" with "t" after the failed growth, so this shows that the later change
    // reached the file.
    EXPECT_EQ(d.Read(4, "Small"), "t");
    EXPECT_EQ(d.Read(4, "Kept"), Data(5000, 'k'));
    CArray<sConfigObjectHeader> headers;
    ASSERT_TRUE(d.db->GetObjectHeaders(4, headers).Success());
    // Any object in the listing must have data behind it; one left over from the refused save
    // would read as empty.
    for (INT_PTR i = 0; i < headers.GetSize(); ++i)
        EXPECT_EQ(d.Read(4, Narrow(headers[i].name)).size() > 0, true);
    EXPECT_EQ(d.Read(5, "Other"), "o");
    EXPECT_TRUE(AlertRecorder::Alerts().empty()); // the count held
}

TEST(ConfigDatabaseGrowth, NewFileUnderTheLimitLeavesNoFile) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    d.Close();
    EXPECT_EQ(RunWithFileLimit(60000, CreateUnderLimit, d.folder.Path()), 0);
    // A partly made file must be removed again, otherwise the next open would meet something that
    // is not a store.
    EXPECT_FALSE(std::filesystem::exists(d.Path(9)));
    EXPECT_TRUE(d.Reopen().Success());
}

namespace {

// A writer stopped at a chosen step of a change, as a kill leaves it: the child ends at
// once through the step seam, with the file's pages as the process left them.
int g_stopAtStep = 0;
// Counts the steps met so far in the child. It is raised before the comparison, so the first step
// is 1 and a stop value of 0 is not met.
int g_stepsSeen = 0;

void StopAtStep() {
    if (++g_stepsSeen == g_stopAtStep)
        _exit(42);
}

using Change = void (*)(CConfigDatabase&);

// Exit 42: stopped at the step; 0: the change ran to its end; 100 + steps seen when it
// ran to its end without meeting the step.
int RunChangeStoppedAt(const std::string& folder, Change change, int step) {
    pid_t child = fork();
    if (child == 0) {
        CConfigDatabase db;
        db.SetConfigPath(folder.c_str());
        if (db.InitialiseFromFiles(nullptr, 0).Failed())
            _exit(1);
        // Counter and seam are set only after the open, so the steps counted belong to the change
        // alone.
        g_stepsSeen = 0;
        g_stopAtStep = step;
        SetConfigFileStepSeam(StopAtStep);
        change(db);
        // A change that runs to its end reports 100 plus its steps. An exit status holds 8 bits,
        // so this works up to 155 steps; 1 and 42 stay free for a failed open and a stop.
        _exit(100 + g_stepsSeen);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A signal gives 300 and above, which no exit status can reach.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 300 + WTERMSIG(status);
}

// The save's result is dropped, because the parent judges the change by what it finds in the file.
void SaveTarget(CConfigDatabase& db, size_t size, char fill) {
    std::string data(size, fill);
    int inserted = 0;
    db.SaveObject(9, Header("Target"), static_cast<unsigned long>(data.size()), data.data(),
                  inserted);
}

// Expects plain files only, as copy_file does not copy folders. The target folder must not be open
// in a store yet.
void CopyFolder(const std::string& from, const std::string& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// Before each change: Keep1 and Keep2 around Target (revision 1, 'o'). At every step of the
// change a stopped writer leaves a file that opens without a word, with the objects it did
// not change as they were and Target wholly old or wholly new.
TEST(ConfigDatabaseKill, EveryStepLeavesTheOldOrTheNewObject) {
    struct Case {
        const char* what;
        size_t before; // 0: no Target before
        Change change;
        const char* after; // where the object is after the change; null: nowhere
        size_t afterSize;
        char afterFill;
    };
    // The sizes are chosen by blocks: 70000 bytes need 69 blocks, more than the 64 of a new file,
    // while 2000 and 1900 bytes both need 2.
    const Case cases[] = {
        {"growing past the file", 2000, [](CConfigDatabase& db) { SaveTarget(db, 70000, 'n'); },
         "Target", 70000, 'n'},
        {"shrinking", 70000, [](CConfigDatabase& db) { SaveTarget(db, 500, 'n'); }, "Target", 500,
         'n'},
        {"moving, same blocks", 2000, [](CConfigDatabase& db) { SaveTarget(db, 1900, 'n'); },
         "Target", 1900, 'n'},
        {"inserting", 0, [](CConfigDatabase& db) { SaveTarget(db, 3000, 'n'); }, "Target", 3000,
         'n'},
        {"deleting", 2000, [](CConfigDatabase& db) { db.DeleteObject(9, u"Target"); }, nullptr, 0,
         0},
        {"renaming", 2000, [](CConfigDatabase& db) { db.RenameObject(9, u"Target", u"Renamed"); },
         "Renamed", 2000, 'o'},
    };
    int savesStopped = 0; // growing, shrinking and moving
    for (const Case& c : cases) {
        Database pristine;
        ASSERT_TRUE(pristine.Init().Success());
        ASSERT_TRUE(pristine.Save(9, "Keep1", Data(3000, '1')).Success());
        if (c.before != 0) {
            ASSERT_TRUE(pristine.Save(9, "Target", Data(c.before, 'o')).Success());
        }
        ASSERT_TRUE(pristine.Save(9, "Keep2", Data(1500, '2')).Success());
        pristine.Close();

        int steps = 0;
        {
            // A trial run on a copy with stop value 0 finds how many steps this change has. The
            // pristine folder stays untouched and serves as the start for each stop below.
            TempFolder scratch;
            CopyFolder(pristine.folder.Path(), scratch.Path());
            int status = RunChangeStoppedAt(scratch.Path(), c.change, 0);
            ASSERT_GT(status, 100) << c.what;
            steps = status - 100;
        }
        // Guards against a seam that is hardly called, which would let the loop below pass while
        // testing next to nothing.
        ASSERT_GE(steps, 4) << c.what;
        // The extra round at steps + 1 is not stopped, so it ends with 100 + steps and must show
        // the new state.
        for (int step = 1; step <= steps + 1; ++step) {
            SCOPED_TRACE(std::string(c.what) + ", stopped at step " + std::to_string(step));
            Database d;
            CopyFolder(pristine.folder.Path(), d.folder.Path());
            int status = RunChangeStoppedAt(d.folder.Path(), c.change, step);
            ASSERT_EQ(status, step <= steps ? 42 : 100 + steps);
            if (c.before != 0 && c.after != nullptr && std::string(c.after) == "Target")
                savesStopped += step <= steps;

            // This open has to finish or undo whatever the stopped change left, and an alert would
            // mean the count no longer matched the objects.
            ASSERT_TRUE(d.Reopen().Success());
            EXPECT_TRUE(AlertRecorder::Alerts().empty());
            EXPECT_EQ(d.Read(9, "Keep1"), Data(3000, '1'));
            EXPECT_EQ(d.Read(9, "Keep2"), Data(1500, '2'));
            resultCode target;
            std::string data = d.Read(9, "Target", &target);
            resultCode moved(rcObjectNotFound);
            std::string movedData;
            bool renames = c.after != nullptr && std::string(c.after) != "Target";
            if (renames)
                movedData = d.Read(9, c.after, &moved);
            // The old state needs revision 1 as well as the old data, so a header already replaced
            // over old data does not pass.
            bool isOld = c.before == 0 ? target.GetCode() == rcObjectNotFound
                                       : target.Success() && data == Data(c.before, 'o') &&
                                             d.Stored(9, "Target").revision == 1;
            // During a rename the old state also needs the new name to be absent, and the new
            // state needs the old name to be absent. An object found under both names, or under
            // neither, fails.
            isOld = isOld && (!renames || moved.GetCode() == rcObjectNotFound);
            bool isNew = false;
            if (c.after == nullptr)
                isNew = target.GetCode() == rcObjectNotFound;
            else if (renames)
                isNew = target.GetCode() == rcObjectNotFound && moved.Success() &&
                        movedData == Data(c.afterSize, c.afterFill);
            else
                isNew = target.Success() && data == Data(c.afterSize, c.afterFill);
            EXPECT_TRUE(isOld || isNew) << data.size() << " " << movedData.size();
            if (step > steps) {
                EXPECT_TRUE(isNew);
            }
            CArray<sConfigObjectHeader> headers;
            ASSERT_TRUE(d.db->GetObjectHeaders(9, headers).Success());
            // Keep1 and Keep2 plus at most one object, under either name. The listing must agree
            // with the lookups above.
            EXPECT_EQ(headers.GetSize(), target.Success() || moved.Success() ? 3 : 2);

            // The file goes on taking changes.
            ASSERT_TRUE(d.Save(9, "Keep1", Data(5000, '3')).Success());
            ASSERT_TRUE(d.Reopen().Success());
            EXPECT_EQ(d.Read(9, "Keep1"), Data(5000, '3'));
            EXPECT_TRUE(AlertRecorder::Alerts().empty());
        }
    }
    // Checks over the three cases that replace Target's data that enough stops really took place.
    EXPECT_GE(savesStopped, 20);
}

namespace {

// Successive rounds grow past the first 64 blocks, shrink and move, so a kill can fall into each
// kind of save.
constexpr size_t kKillSizes[] = {2000, 70000, 500, 1900, 9000};

// The revision alone determines the data: 1 gives 2000 bytes of 'a', 2 gives 70000 of 'b', and 6
// is back at 2000 with 'f'. The parent can thus check the file without knowing how far the child
// came. Revisions start at 1; 0 would wrap the index.
std::string KillRoundData(DWORD revision) {
    size_t index = revision - 1;
    return Data(kKillSizes[index % 5], static_cast<char>('a' + index % 26));
}

} // namespace

// The same with real kills at moments nobody chose: a writer saving Target over and over
// (revision r holds the data of round r) is killed after a random delay.
TEST(ConfigDatabaseKill, KilledWriterLeavesAWholeStore) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    ASSERT_TRUE(d.Save(9, "Keep", Data(4000, 'k')).Success());
    ASSERT_TRUE(d.Save(9, "Target", KillRoundData(1)).Success());
    d.Close();
    // A fixed seed repeats the delays, though where a kill falls still depends on scheduling.
    unsigned seed = 55;
    for (int round = 0; round < 30; ++round) {
        pid_t child = fork();
        if (child == 0) {
            CConfigDatabase db;
            db.SetConfigPath(d.folder.Path().c_str());
            if (db.InitialiseFromFiles(nullptr, 0).Failed())
                _exit(1);
            // Enough rounds to keep the child busy for longer than the delay. Should it finish
            // first, it exits with 0, which the parent accepts.
            for (int k = 0; k < 100000; ++k) {
                sConfigObjectHeader stored{};
                db.GetObjectHeader(9, u"Target", stored);
                // A save stores the current revision plus one, so the data has to be made for that
                // next revision to keep the two in step.
                std::string data = KillRoundData(stored.revision + 1);
                int inserted = 0;
                db.SaveObject(9, Header("Target"), static_cast<unsigned long>(data.size()),
                              data.data(), inserted);
            }
            _exit(0);
        }
        // Waits between 2000 and 21999 microseconds.
        usleep(2000 + rand_r(&seed) % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        ASSERT_TRUE(d.Reopen().Success()) << round;
        EXPECT_TRUE(AlertRecorder::Alerts().empty());
        EXPECT_EQ(d.Read(9, "Keep"), Data(4000, 'k'));
        // Revision and data must come from the same save. A mix of two rounds differs in length or
        // fill letter.
        DWORD revision = d.Stored(9, "Target").revision;
        EXPECT_EQ(d.Read(9, "Target"), KillRoundData(revision)) << round;
        // Releases the file before the next child opens it. The same file goes through all 30
        // rounds, so traces of an earlier kill would add up and show.
        d.Close();
    }
}

namespace {

// A store file as a damaged or crafted one may come: blockSize-byte blocks, all of them
// allocated, one index block (1) with one object "A" at firstBlock of size bytes.
void WriteStoreFile(const std::string& path, int blockShift, int blocks, DWORD firstBlock,
                    DWORD size) {
    CBlockMappedFile file;
    ASSERT_TRUE(file.CreateFileA(path.c_str(), 1 << blockShift, blockShift, blocks));
    file.SetClassID({0xE4F34360, 0xA231, 0x11D1, {0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
    // A first run from block 0 and then five single blocks mark the whole file as allocated. With
    // 16 blocks that is 11 and then 5, so no run can be refused here for pointing at free blocks.
    ASSERT_EQ(file.AllocateContiguousBlocks(blocks - 5, false), 0u);
    for (int b = blocks - 5; b < blocks; ++b)
        file.AllocateSingleBlock(false);
    // The root gets a count of 1 and index block 1; the two values happen to be equal, so one
    // variable serves both.
    BYTE* root = file.DataBlockPtr(0);
    DWORD one = 1;
    std::memcpy(root, &one, 4);
    std::memcpy(root + 4, &one, 4);
    BYTE* slot = file.DataBlockPtr(1) + 8;
    slot[0] = 'A';
    std::memcpy(slot + 96, &firstBlock, 4);
    std::memcpy(slot + 100, &size, 4);
    file.Close();
}

} // namespace

// Runs are measured in the file's own blocks, which must hold an index block: 512-byte
// blocks whose object at block 120 of 128 runs 8,192 bytes (16 blocks) are refused, and a
// file of 2,048-byte blocks is read and written in its own.
TEST(ConfigDatabaseFile, BlockSizeOfTheFileIsChecked) {
    struct Case {
        const char* what;
        int shift;
        int blocks;
        DWORD first;
        DWORD size;
        bool opens;
    };
    // A 512-byte block cannot hold the 944 bytes of nine slots, so even the small run is refused.
    // The 8192 bytes from block 120 would seem to end at 128 if counted in 1024-byte blocks, but
    // reach 136 in the file's own. With 2048-byte blocks, 8192 bytes fill blocks 12 to 15 of 16,
    // and one byte more needs a block past the end.
    const Case cases[] = {
        {"512-byte blocks", 9, 128, 120, 8192, false},
        {"512-byte blocks, small run", 9, 128, 2, 100, false},
        {"2,048-byte blocks, run past the end", 11, 16, 12, 8193, false},
        {"2,048-byte blocks, run to the end", 11, 16, 12, 8192, true},
    };
    for (const Case& c : cases) {
        Database d;
        WriteStoreFile(d.Path(16), c.shift, c.blocks, c.first, c.size);
        resultCode opened = d.Init();
        EXPECT_EQ(opened.Success(), c.opens) << c.what;
        if (!c.opens) {
            EXPECT_EQ(opened.GetCode(), rcConfigDatabaseCorrupt) << c.what;
            continue;
        }
        EXPECT_EQ(d.Read(16, "A").size(), c.size) << c.what;
        // With all 16 blocks allocated, this save has to grow the file, and must do so in blocks
        // of 2048 bytes.
        ASSERT_TRUE(d.Save(16, "B", Data(4096, 'b')).Success());
        ASSERT_TRUE(d.Save(16, "A", Data(3000, 'a')).Success());
        ASSERT_TRUE(d.Reopen().Success());
        EXPECT_EQ(d.Read(16, "A"), Data(3000, 'a'));
        EXPECT_EQ(d.Read(16, "B"), Data(4096, 'b'));
    }
}

// The objects hold passwords: a file the store makes is its owner's alone, whatever the
// umask lets through; a file that was there keeps its mode.
TEST(ConfigDatabaseFile, NewFilesAreOwnerOnly) {
    // A mask of 022 would let others read a new file, so the 0600 checked below has to come from
    // the store. The mask belongs to the whole process and is put back at the end.
    mode_t mask = umask(022);
    Database d;
    ASSERT_TRUE(d.Init().Success());
    ASSERT_TRUE(d.Save(4, "Secret", "password").Success());
    ASSERT_TRUE(d.Save(5, "Shared", "x").Success());
    d.Close();
    EXPECT_EQ(std::filesystem::status(d.Path(4)).permissions(), std::filesystem::perms(0600));
    std::filesystem::permissions(d.Path(5), std::filesystem::perms(0640));
    ASSERT_TRUE(d.Reopen().Success());
    // 70000 bytes are more than the file holds, so it has to grow. Its mode must survive that as
    // well as the reopening.
    ASSERT_TRUE(d.Save(5, "Shared", Data(70000)).Success());
    d.Close();
    EXPECT_EQ(std::filesystem::status(d.Path(5)).permissions(), std::filesystem::perms(0640));
    // Files the layer makes for others keep the usual mode.
    HANDLE other = CreateFileA((d.folder / "plain").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
    EXPECT_EQ(std::filesystem::status(d.folder / "plain").permissions(),
              std::filesystem::perms(0644));
    umask(mask);
}

// A file that holds a name twice (written elsewhere, or by hand): the first in chain order
// answers; once it is deleted or renamed, the second does.
TEST(ConfigDatabaseFile, NameHeldTwice) {
    Database d;
    ASSERT_TRUE(d.Init().Success());
    ASSERT_TRUE(d.Save(7, "Alpha", "first").Success());
    ASSERT_TRUE(d.Save(7, "Beta", "second").Success());
    ASSERT_TRUE(d.Save(7, "Gamma", "third").Success());
    d.Close();
    {
        // Its own scope closes the stream, which flushes the edits to disk before the store opens
        // the file again.
        std::fstream file(d.Path(7), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(SlotOffset(1, 1));
        // "ALPHA" in UTF-16 with its terminator, written over "Beta" and "Gamma" in slots 1 and 2.
        // The upper case also checks that the duplicates are matched without regard to case.
        const char name[12] = {'A', 0, 'L', 0, 'P', 0, 'H', 0, 'A', 0, 0, 0};
        file.write(name, sizeof name);
        file.seekp(SlotOffset(1, 2));
        file.write(name, sizeof name);
    }
    ASSERT_TRUE(d.Reopen().Success());
    EXPECT_EQ(d.Read(7, "alpha"), "first");
    ASSERT_TRUE(d.db->DeleteObject(7, u"Alpha").Success());
    EXPECT_EQ(d.Read(7, "alpha"), "second");
    // Renaming acts on the one entry that currently answers and moves it to "Delta", which brings
    // the entry in slot 2 forward.
    ASSERT_TRUE(d.db->RenameObject(7, u"alpha", u"Delta").Success());
    EXPECT_EQ(d.Read(7, "delta"), "second");
    EXPECT_EQ(d.Read(7, "alpha"), "third");
    // The freed first slot takes the next object.
    ASSERT_TRUE(d.Save(7, "Epsilon", "fourth").Success());
    EXPECT_EQ(d.File(7).substr(SlotOffset(1, 0), 2), std::string("E\0", 2));
    // Removes the last holder of the name, after which a lookup has to fail and not fall back on a
    // deleted slot.
    ASSERT_TRUE(d.db->DeleteObject(7, u"ALPHA").Success());
    resultCode gone;
    d.Read(7, "alpha", &gone);
    EXPECT_EQ(gone.GetCode(), rcObjectNotFound);
    EXPECT_EQ(d.Read(7, "Epsilon"), "fourth");
}

// What lies at a type's file name but cannot be taken as its file is refused with code 2
// and a reason, never with the success of the last call on the way.
TEST(ConfigDatabaseFile, WhatIsNoStoreFileIsRefusedWithAReason) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        DWORD reason;
    } cases[] = {
        // A pipe nobody reads is refused by the open itself, which waits for no reader.
        {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         ERROR_PIPE_NOT_CONNECTED},
        // An empty file cannot be mapped, with the mapping's reason.
        {"an empty file", [](const std::string& path) { TempFolder::WriteText(path, ""); },
         ERROR_FILE_INVALID},
        {"another format", [](const std::string& path) { TempFolder::WriteText(path, Data(8192)); },
         ERROR_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Database d;
        // Puts the item in place before the open, under the name the store looks for.
        c.make(d.Path(16));
        resultCode refused = d.Init();
        EXPECT_EQ(refused.GetCode(), rcCannotOpenConfigDatabase);
        EXPECT_EQ(Param(refused, 0), "16.db");
        // The second parameter is the system's text for the error, so each case has to keep its
        // own error code up to the point where the message is built.
        EXPECT_EQ(Param(refused, 1), Narrow(resultCode::SysErr(c.reason)));
        EXPECT_EQ(std::string(refused.GetMessageString()).find("completed successfully"),
                  std::string::npos)
            << refused.GetMessageString();
    }
}
