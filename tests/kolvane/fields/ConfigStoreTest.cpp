/*
 * Exercises the config store's cache, its change notifications and its file-backed form. The first
 * tests use a counting double, whose call counts show when the cache answered and when storage was
 * touched. The sink tests record the order in which listeners hear a change, including when
 * listeners come and go during a round. The file store tests reopen folders and compare the cache,
 * the database beneath it and a model kept by the test. A second store opens a folder only after
 * the first is destroyed, except where the refusal itself is tested.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kolvane/FileConfigStore.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/SafeAlloc.h"

namespace {

// Reads through the store's cache, unlike the direct GetDatabase() calls further down. A failure
// is not asserted here: tests that expect one pass result, and the others notice it when the text
// differs.
std::string ReadVia(CConfigStore& store, int type, const std::string& name,
                    resultCode* result = nullptr, sConfigObjectHeader* headerOut = nullptr) {
    CMemoryStream stream(16, 16);
    sConfigObjectHeader header{};
    resultCode r = store.GetObjectA(type, Wide(name).c_str(), header, stream);
    if (result != nullptr)
        *result = r;
    if (headerOut != nullptr)
        *headerOut = header;
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

// Keeps the order in which the store lists its objects, which several tests compare exactly.
std::vector<std::string> Names(CConfigStore& store, int type) {
    CArray<sConfigObjectHeader> headers;
    EXPECT_TRUE(store.GetObjectHeaders(type, headers).Success());
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < headers.GetSize(); ++i)
        names.push_back(Narrow(headers[i].name));
    return names;
}

// A stream that refuses every write.
class FullStream : public CMemoryStream {
public:
    FullStream() : CMemoryStream(0, 0) {}

protected:
    // The exception leaves the stream in the middle of the store's read, so the store has to turn
    // it into a result code and still release its lock.
    void InternalWrite(const void*, DWORD) override { AfxThrowNotSupportedException(); }
};

} // namespace

TEST(ConfigStore, ReadsComeFromTheCacheAfterTheFirst) {
    CountingConfigStore store;
    store.Put(16, "Studio", "one");
    store.Put(16, "Other", "two");
    EXPECT_EQ(ReadVia(store, 16, "STUDIO"), "one");
    EXPECT_EQ(ReadVia(store, 16, "studio"), "one");
    // Both spellings find the one entry, so the second read costs neither an index read nor a data
    // read.
    EXPECT_EQ(store.calls["index"], 1);
    EXPECT_EQ(store.calls["load"], 1);

    resultCode absent;
    ReadVia(store, 16, "Absent", &absent);
    EXPECT_EQ(absent.GetCode(), rcObjectNotFound);
    EXPECT_EQ(std::string(absent.GetMessageString()),
              "The Presenter Table Template [Absent] could not be found.");
    // The index alone shows that the name is absent, so no data is read for it, and the delete
    // below does not reach storage either.
    EXPECT_EQ(store.calls["load"], 1);
    EXPECT_EQ(store.DeleteObject(16, u"Absent").GetCode(), rcObjectNotFound);
    EXPECT_EQ(store.calls["delete"], 0);
    EXPECT_EQ(store.ObjectExists(16, u"OTHER"), 1);
    // The count must be back at zero after the failed calls as well as the successful ones.
    EXPECT_EQ(store.locks, 0);

    // The buffer form hands out a copy.
    sConfigObjectHeader header;
    unsigned long size = 0;
    unsigned char* data = nullptr;
    ASSERT_TRUE(store.GetObjectA(16, u"Other", header, size, data).Success());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "two");
    // The copy belongs to the caller, who frees it with safe_free; the cached data is not
    // affected.
    safe_free(data);
}

TEST(ConfigStore, SavesNotifyAndDropCachedData) {
    CountingConfigStore store;
    RecordingAdviseSink sink;
    sink.Register(&store);
    // Put fills the double directly, so the sink hears nothing of it and the first notification
    // expected below is for "New".
    store.Put(4, "Profile", "old");
    EXPECT_EQ(ReadVia(store, 4, "Profile"), "old");

    ASSERT_TRUE(store.SaveObject(4, Header("New"), 3, "abc").Success());
    // The name matches "Profile" without regard to case, so this is a modification, and the sink
    // gets the caller's spelling.
    ASSERT_TRUE(store.SaveObject(4, Header("profile"), 3, "upd").Success());
    EXPECT_EQ(sink.own, (std::vector<std::string>{"added 4 New", "modified 4 profile"}));
    EXPECT_EQ(ReadVia(store, 4, "Profile"), "upd");
    // One load for "old" and one for "upd": the save dropped the cached data, and the next read
    // fetched it again.
    EXPECT_EQ(store.calls["load"], 2);
    EXPECT_EQ(store.CreateObject(4, Header("NEW"), 1, "x").GetCode(), rcObjectAlreadyExists);
    // A modified object keeps its place in the list but takes the spelling of the last save.
    EXPECT_EQ(Names(store, 4), (std::vector<std::string>{"profile", "New"}));

    // A rename keeps the cached data: no storage read follows.
    ASSERT_TRUE(store.RenameObject(4, u"profile", u"Renamed").Success());
    EXPECT_EQ(ReadVia(store, 4, "renamed"), "upd");
    EXPECT_EQ(store.calls["load"], 2);

    // Deleting the middle of three keeps the order of the others.
    ASSERT_TRUE(store.SaveObject(4, Header("Third"), 1, "3").Success());
    ASSERT_TRUE(store.DeleteObject(4, u"NEW").Success());
    EXPECT_EQ(Names(store, 4), (std::vector<std::string>{"Renamed", "Third"}));
    // The sink hears the name as it was passed to the delete, not the stored "New".
    EXPECT_EQ(sink.own.back(), "deleted 4 NEW");

    // Notifications for a type without index change no cache, but reach the sinks.
    sConfigObjectHeader foreign = Header("Foreign");
    store.ObjectAdded(7, &foreign);
    EXPECT_EQ(sink.own.back(), "added 7 Foreign");
    // Still the single index read made for type 4; a notification does not cause one for type 7.
    EXPECT_EQ(store.calls["index"], 1);
    EXPECT_EQ(store.locks, 0);
}

TEST(ConfigStore, IndexFailuresAndCallerErrors) {
    CountingConfigStore store;
    store.failIndex = resultCode(rcCannotOpenConfigDatabase, u"1.db", u"gone");
    CArray<sConfigObjectHeader> headers;
    // The stale entry shows that a failed listing empties the caller's array instead of leaving
    // old headers in it.
    headers.Add(Header("stale"));
    EXPECT_EQ(store.GetObjectHeaders(1, headers).GetCode(), rcCannotOpenConfigDatabase);
    EXPECT_EQ(headers.GetSize(), 0);
    // ObjectExists has no way to return an error, so an index that cannot be read counts as "not
    // there".
    EXPECT_EQ(store.ObjectExists(1, u"A"), 0);
    store.failIndex = resultCode();
    EXPECT_TRUE(store.GetObjectHeaders(1, headers).Success());
    EXPECT_EQ(headers.GetSize(), 0);
    // Three attempts for three calls: a failed index read is not remembered, so the store recovers
    // as soon as the index can be read.
    EXPECT_EQ(store.calls["index"], 3);

    // Types out of range and empty or null names are refused before storage is reached, as the
    // save count of zero confirms.
    EXPECT_EQ(store.SaveObject(29, Header("A"), 1, "x").GetCode(), rcBugCheck);
    EXPECT_EQ(store.SaveObject(-1, Header("A"), 1, "x").GetCode(), rcBugCheck);
    EXPECT_EQ(store.SaveObject(1, Header(""), 1, "x").GetCode(), rcBugCheck);
    EXPECT_EQ(store.DeleteObject(1, nullptr).GetCode(), rcBugCheck);
    EXPECT_EQ(store.ObjectExists(40, u"A"), 0);
    EXPECT_EQ(store.calls["save"], 0);
    EXPECT_EQ(store.locks, 0);
}

TEST(ConfigStore, StringArraysPropertyStoresAndStreamErrors) {
    CountingConfigStore store;
    // The length 7 is given because the data contains zero bytes, at which a plain C string would
    // end.
    store.Put(3, "Cut", std::string("\x03\0\0\0\x02\0o", 7));
    CArray<StringW, const WCHAR*> strings;
    strings.Add(StringW(u"one"));
    // An empty string in the middle must come back as an element of its own, or "three" would not
    // be at index 2.
    strings.Add(StringW(u""));
    strings.Add(StringW(u"three"));
    ASSERT_TRUE(store.CreateObject(3, u"Lexicon", strings).Success());
    CArray<StringW, const WCHAR*> back;
    ASSERT_TRUE(store.LoadObject(3, u"lexicon", back).Success());
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(Narrow(back[2]), "three");

    // Data that ends inside the array: code 6 naming the type and the object.
    resultCode cut = store.LoadObject(3, u"Cut", back);
    EXPECT_EQ(cut.GetCode(), rcObjectCorrupt);
    EXPECT_NE(std::string(cut.GetMessageString()).find("Master Lexicon Package [Cut] is corrupt"),
              std::string::npos);

    CPropertyStore properties;
    properties.SetValue("Count", 7);
    ASSERT_TRUE(store.SaveObject(14, u"Settings", properties).Success());
    CPropertyStore read;
    ASSERT_TRUE(store.LoadObject(14, u"Settings", read).Success());
    int count = 0;
    EXPECT_TRUE(read.GetValue("Count", count));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(store.CreateObject(14, u"SETTINGS", properties).GetCode(), rcObjectAlreadyExists);

    FullStream full;
    sConfigObjectHeader header;
    // The object itself is found and readable; only the target stream fails, which gives an I/O
    // error rather than "corrupt" or "not found".
    EXPECT_EQ(store.GetObjectA(14, u"Settings", header, full).GetCode(), rcUnexpectedIOError);
    // The lock is released even though an exception passed through the read.
    EXPECT_EQ(store.locks, 0);
}

namespace {

// Each sink does something to the others when it is told.
class ActingSink : public RecordingAdviseSink {
public:
    using RecordingAdviseSink::RecordingAdviseSink;
    std::function<void()> action;

protected:
    void Log(const std::string& text) override {
        RecordingAdviseSink::Log(text);
        if (action) {
            // The action is moved into a local and the member cleared before it runs, so it fires
            // once even if it sets off another notification. The explicit null is needed because a
            // moved-from std::function is left in an unspecified state.
            auto once = std::move(action);
            action = nullptr;
            once();
        }
    }
};

} // namespace

TEST(ConfigAdviseSinks, OrderAndRegistrations) {
    CountingConfigStore store;
    std::vector<std::string> log;
    // Both sinks write to one log with their own prefixes, which makes the order between them
    // visible.
    RecordingAdviseSink a(&log, "a:"), b(&log, "b:");
    a.Register(&store);
    b.Register(&store);
    store.AddAdviseSink(&a); // added twice: called twice
    ASSERT_TRUE(store.SaveObject(1, Header("X"), 1, "x").Success());
    EXPECT_EQ(log, (std::vector<std::string>{"a:added 1 X", "b:added 1 X", "a:added 1 X"}));

    store.RemoveAdviseSink(&a); // the latest registration goes
    log.clear();
    ASSERT_TRUE(store.SaveObject(1, Header("X"), 1, "y").Success());
    // The order tells which registration went: had the first been removed, b would come before a.
    EXPECT_EQ(log, (std::vector<std::string>{"a:modified 1 X", "b:modified 1 X"}));

    // Registering again, even with another store, leaves one registration.
    CountingConfigStore other;
    b.Register(&store);
    // A sink belongs to one store at a time, so registering with the second store takes b off the
    // first. That is why the change to X below reaches only a.
    b.Register(&other);
    log.clear();
    ASSERT_TRUE(store.SaveObject(1, Header("X"), 1, "z").Success());
    ASSERT_TRUE(other.SaveObject(1, Header("Y"), 1, "z").Success());
    EXPECT_EQ(log, (std::vector<std::string>{"a:modified 1 X", "b:added 1 Y"}));

    RecordingAdviseSink never;
    // Revoking a sink that was not registered must do nothing and leave its store pointer null.
    never.RevokeIfRegistered();
    EXPECT_EQ(never.GetStore(), nullptr);
    {
        RecordingAdviseSink temporary;
        temporary.Register(&store);
    } // its destructor revokes it
    log.clear();
    ASSERT_TRUE(store.SaveObject(1, Header("X"), 1, "w").Success());
    // A registration left behind by the temporary sink would make this save call a destroyed
    // object.
    EXPECT_EQ(log, (std::vector<std::string>{"a:modified 1 X"}));
}

TEST(ConfigAdviseSinks, ChangesDuringARound) {
    CountingConfigStore store;
    std::vector<std::string> log;
    // Held by pointer so that a sink can be destroyed in the middle of a notification round.
    auto first = std::make_unique<ActingSink>(&log, "1:");
    auto second = std::make_unique<ActingSink>(&log, "2:");
    auto third = std::make_unique<ActingSink>(&log, "3:");
    ActingSink late(&log, "late:");
    first->Register(&store);
    second->Register(&store);
    third->Register(&store);

    // The first revokes itself: the second still hears the change.
    ActingSink* firstRaw = first.get();
    // Removing an entry during the round shifts those behind it; a plain index walk would then
    // skip the second sink.
    first->action = [&] { firstRaw->Revoke(); };
    ASSERT_TRUE(store.SaveObject(2, Header("A"), 1, "a").Success());
    EXPECT_EQ(log, (std::vector<std::string>{"1:added 2 A", "2:added 2 A", "3:added 2 A"}));

    // The second destroys the third (whose destructor revokes it) and adds a new sink,
    // which waits for the next change.
    log.clear();
    second->action = [&] {
        third.reset();
        late.Register(&store);
    };
    ASSERT_TRUE(store.SaveObject(2, Header("A"), 1, "b").Success());
    // At this point the list was second, third. The third was gone before its turn, and the late
    // sink joined after the round had begun, so only one line is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"2:modified 2 A"}));
    log.clear();
    ASSERT_TRUE(store.DeleteObject(2, u"a").Success());
    EXPECT_EQ(log, (std::vector<std::string>{"2:deleted 2 a", "late:deleted 2 a"}));
}

TEST(ConfigAdviseSinks, StoreDestroyedBeforeItsSink) {
    RecordingAdviseSink sink;
    {
        auto store = std::make_unique<CountingConfigStore>();
        sink.Register(store.get());
    }
    // The dying store clears the sink's pointer, so neither the revoke below nor the sink's
    // destructor reaches into freed memory.
    EXPECT_EQ(sink.GetStore(), nullptr);
    sink.RevokeIfRegistered();
}

// A create's sinks and cache get the header as the file holds it: revision 1 whatever the
// caller gave, the name cut to its 31 units, the caller's own fields as they came.
TEST(FileConfigStore, CreateHandsOnTheStoredHeader) {
    TempFolder folder;
    RecordingAdviseSink sink;
    CFileConfigStore store;
    ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    sink.Register(&store);
    const std::string name(31, 'L');
    sConfigObjectHeader header = Header(name, 33);
    // Overwrites the unit after the 31 letters, where the terminator belongs. A store that passed
    // the field on unchanged would hand out a name without an end.
    header.name[kConfigObjectNameUnits] = u'X';
    header.userData1 = 7;
    header.userData2 = 9;
    header.classId.Data1 = 0x12345678;
    ASSERT_TRUE(store.CreateObject(16, header, 2, "ab").Success());
    EXPECT_EQ(sink.own, (std::vector<std::string>{"added 16 " + name}));
    EXPECT_EQ(sink.revisions, (std::vector<DWORD>{1}));
    sConfigObjectHeader stored{};
    sConfigObjectHeader cached{};
    ASSERT_TRUE(store.GetDatabase().GetObjectHeader(16, Wide(name).c_str(), stored).Success());
    EXPECT_EQ(ReadVia(store, 16, name, nullptr, &cached), "ab");
    // A comparison of raw bytes also catches differences behind the end of the name, which
    // comparing field by field could miss.
    EXPECT_EQ(std::memcmp(&stored, &cached, sizeof stored), 0);
    EXPECT_EQ(cached.userData1, 7u);
    EXPECT_EQ(cached.classId.Data1, 0x12345678u);
    sink.Revoke();
}

TEST(FileConfigStore, FirstSaveCreatesTheFileAndSinksSeeStoredHeaders) {
    TempFolder folder;
    // Declared outside the store's scope, so its records can outlive the store; it is revoked
    // before that scope ends.
    RecordingAdviseSink sink;
    {
        CFileConfigStore store;
        EXPECT_EQ(store.IsFileStore(), 1);
        EXPECT_EQ(store.IsNetStore(), 0);
        ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
        sink.Register(&store);
        ASSERT_TRUE(store.SaveObject(16, Header("News", 33), 4, "v1v1").Success());
        // Each type has a file of its own, named after the type number.
        EXPECT_TRUE(std::filesystem::exists(folder / "16.db"));
        // Found without regard to case, so it raises the revision to 2 and replaces the stored
        // spelling, which the list after reopening shows as "NEWS".
        ASSERT_TRUE(store.SaveObject(16, Header("NEWS", 33), 4, "v2v2").Success());
        ASSERT_TRUE(store.CloneObject(16, u"news", u"Copy").Success());
        EXPECT_EQ(sink.own,
                  (std::vector<std::string>{"added 16 News", "modified 16 NEWS", "added 16 Copy"}));
        // The sinks and the cache get the stored revisions, not the caller's 33.
        EXPECT_EQ(sink.revisions, (std::vector<DWORD>{1, 2, 1}));
        sConfigObjectHeader header;
        EXPECT_EQ(ReadVia(store, 16, "news", nullptr, &header), "v2v2");
        EXPECT_EQ(header.revision, 2u);
        ASSERT_TRUE(store.RenameObject(16, u"Copy", u"Second").Success());
        // A new name that differs only in case counts as taken, even when the object holding it is
        // the one being renamed.
        EXPECT_EQ(store.RenameObject(16, u"Second", u"SECOND").GetCode(), rcObjectAlreadyExists);
        EXPECT_EQ(ReadVia(store, 16, "second"), "v2v2");
        sink.Revoke();
    }
    // A fresh store has an empty cache, so data, revision and spelling can now come only from the
    // file.
    CFileConfigStore again;
    ASSERT_TRUE(again.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    sConfigObjectHeader header;
    EXPECT_EQ(ReadVia(again, 16, "News", nullptr, &header), "v2v2");
    EXPECT_EQ(header.revision, 2u);
    EXPECT_EQ(Names(again, 16), (std::vector<std::string>{"NEWS", "Second"}));
}

TEST(FileConfigStore, DamagedFileStaysAndTheOtherTypesOpen) {
    TempFolder folder;
    {
        CFileConfigStore store;
        ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
        ASSERT_TRUE(store.SaveObject(0, Header("Layout"), 1, "l").Success());
        ASSERT_TRUE(store.SaveObject(16, Header("Table"), 1, "t").Success());
    }
    {
        // Opening for both reading and writing keeps the existing contents, so only the four bytes
        // written below change.
        std::fstream file(folder / "0.db", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 + 4);
        DWORD bad = 70000;
        file.write(reinterpret_cast<const char*>(&bad), 4);
    }
    AlertRecorder alerts;
    StatusProgressSink progress;
    CFileConfigStore store;
    // Initialise reports the damaged file but still opens the others, so the store stays usable
    // for type 16.
    resultCode result = store.Initialise(folder.Path().c_str(), &alerts.sink, &progress);
    EXPECT_EQ(result.GetCode(), rcConfigDatabaseCorrupt);
    EXPECT_NE(std::string(result.GetMessageString()).find(folder / "0.db"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "0.db"));
    EXPECT_EQ(progress.boxes.size(), 1u);
    EXPECT_TRUE(store.GetDatabase().ObjectExists(16, u"Table"));
    // The damaged file is kept, never replaced by a new one.
    EXPECT_EQ(store.SaveObject(0, Header("Layout"), 1, "m").GetCode(), rcCannotOpenConfigDatabase);
    // This is also the size of a new store file, so the refused save neither extended nor
    // truncated it.
    EXPECT_EQ(std::filesystem::file_size(folder / "0.db"), 69632u);
}

TEST(FileConfigStore, SecondProcessCannotOpenTheFiles) {
    TempFolder folder;
    CFileConfigStore store;
    ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    ASSERT_TRUE(store.SaveObject(6, Header("User"), 1, "u").Success());
    // The child tries to open the folder while the parent still holds its files.
    pid_t child = fork();
    if (child == 0) {
        CFileConfigStore second;
        resultCode result = second.Initialise(folder.Path().c_str(), nullptr, nullptr);
        // _exit skips destructors and exit handlers, so the child does not tear down its inherited
        // copy of the parent's store or run the rest of the test program. The result code travels
        // in the exit status, which carries only 8 bits.
        _exit(result.GetCode());
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), rcCannotOpenConfigDatabase);
}

// Creates, saves, deletes and renames in a seeded order, against a model of the file's slots
// (a new object takes the first free slot in chain order, nine to an index block) and of the
// cache's order (objects added later at the end). Enough deletes pile up for the cache to
// drop its deleted slots several times.
TEST(FileConfigStore, ManyChangesKeepSlotsCacheAndLookupsAgreed) {
    constexpr int kType = 16;
    TempFolder folder;
    // Held by pointer so that the store can be closed before the end of the test and its files
    // opened again.
    auto owned = std::make_unique<CFileConfigStore>();
    CFileConfigStore& store = *owned;
    ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    std::vector<std::string> slots;         // in chain order; "" for a free slot
    std::vector<std::string> cached;        // the cache's order
    std::map<std::string, std::string> has; // name -> data
    // The seed is fixed and the generator's sequence is set by the standard, so a failure can be
    // repeated.
    std::mt19937 random(75);
    int next = 0;
    // The name in front keeps objects from having equal data, and the length grows with the round:
    // round 27 gives the name, a colon and 27 times 'b'.
    auto dataOf = [](const std::string& name, int round) {
        return name + ":" + std::string(static_cast<size_t>(round % 3000), char('a' + round % 26));
    };
    // Needs at least one object, since it divides by the count; the minimum of 20 kept in the loop
    // ensures that.
    auto anyName = [&] {
        auto it = has.begin();
        std::advance(it, static_cast<long>(random() % has.size()));
        return it->first;
    };
    // Straight from the file's own index, past the cache.
    auto inFile = [&](const std::string& name) {
        unsigned long size = 0;
        unsigned char* data = nullptr;
        resultCode result = store.GetDatabase().GetObjectA(kType, Wide(name).c_str(), size, data);
        // A failed lookup may leave the pointer null, so the length is then taken as 0.
        std::string text(reinterpret_cast<char*>(data), data != nullptr ? size : 0);
        safe_free(data);
        return result.Success() ? text : std::string("(none)");
    };
    auto fileNames = [&] {
        CArray<sConfigObjectHeader> headers;
        EXPECT_TRUE(store.GetDatabase().GetObjectHeaders(kType, headers).Success());
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < headers.GetSize(); ++i)
            names.push_back(Narrow(headers[i].name));
        return names;
    };
    for (int round = 0; round < 700; ++round) {
        // Below 20 objects each round creates one; from there on the four operations are equally
        // likely.
        unsigned op = has.size() < 20 ? 0 : random() % 4;
        std::string name;
        if (op == 0 || has.empty()) {
            name = "Object " + std::to_string(next++);
            std::string data = dataOf(name, round);
            ASSERT_TRUE(
                store.CreateObject(kType, Header(name), data.size(), data.data()).Success());
            // The two orders part here. With slots A, free, C, a new N gives A, N, C in the file,
            // while the cache lists A, C, N.
            auto free = std::find(slots.begin(), slots.end(), "");
            if (free == slots.end())
                slots.push_back(name);
            else
                *free = name;
            cached.push_back(name);
            has[name] = data;
        } else if (op == 1) {
            name = anyName();
            std::string data = dataOf(name, round);
            ASSERT_TRUE(store.SaveObject(kType, Header(name), data.size(), data.data()).Success());
            has[name] = data;
        } else if (op == 2) {
            name = anyName();
            // Looked up in another case than stored.
            std::string upper = name;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(c));
            ASSERT_TRUE(store.DeleteObject(kType, Wide(upper).c_str()).Success()) << name;
            *std::find(slots.begin(), slots.end(), name) = "";
            // The cache closes the gap, whereas the file keeps a free slot that a later create
            // fills.
            cached.erase(std::find(cached.begin(), cached.end(), name));
            has.erase(name);
            resultCode gone;
            ReadVia(store, kType, name, &gone);
            EXPECT_EQ(gone.GetCode(), rcObjectNotFound) << name;
            EXPECT_EQ(inFile(name), "(none)") << name;
            // The checks below are for objects that exist; has[name] would even put the deleted
            // name back into the model with empty data.
            continue;
        } else {
            std::string old = anyName();
            // Creates and renames share one counter, so a name that was given up does not come
            // back later.
            name = "Renamed " + std::to_string(next++);
            ASSERT_TRUE(store.RenameObject(kType, Wide(old).c_str(), Wide(name).c_str()).Success());
            *std::find(slots.begin(), slots.end(), old) = name;
            *std::find(cached.begin(), cached.end(), old) = name;
            // A rename changes neither the data nor the object's place in either order.
            has[name] = has[old];
            has.erase(old);
            resultCode gone;
            ReadVia(store, kType, old, &gone);
            EXPECT_EQ(gone.GetCode(), rcObjectNotFound) << old;
            EXPECT_EQ(inFile(old), "(none)") << old;
        }
        // Each change is read back twice, through the cache and from the file, so a cache that
        // hides a bad write is noticed.
        ASSERT_EQ(ReadVia(store, kType, name), has[name]) << name;
        ASSERT_EQ(inFile(name), has[name]) << name;
        if (round % 50 == 0) {
            std::vector<std::string> used;
            // The file lists only used slots, so the model's free ones are taken out before the
            // comparison.
            std::copy_if(slots.begin(), slots.end(), std::back_inserter(used),
                         [](const std::string& s) { return !s.empty(); });
            ASSERT_EQ(fileNames(), used) << round;
            ASSERT_EQ(Names(store, kType), cached) << round;
        }
    }
    std::vector<std::string> listed = fileNames();
    owned.reset(); // the files are held without sharing
    CFileConfigStore again;
    ASSERT_TRUE(again.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    // The new cache is built from the file, so it lists in slot order and no longer in the order
    // the old cache had reached.
    EXPECT_EQ(Names(again, kType), listed);
    for (const auto& [name, data] : has)
        EXPECT_EQ(ReadVia(again, kType, name), data) << name;
}

// Deletes from a store of 1,200 objects in random order, some of names already gone, with
// a create after every fourth (it takes the first free slot and freed blocks): the objects
// left are those not deleted, and the file holds the very bytes this sequence has always
// left there (their FNV-1a hash).
TEST(FileConfigStore, DeletesFromALargeStoreLeaveTheSameFile) {
    constexpr int kType = 9;
    constexpr int kObjects = 1200;
    TempFolder folder;
    auto owned = std::make_unique<CFileConfigStore>();
    CFileConfigStore& store = *owned;
    ASSERT_TRUE(store.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    // Even numbers keep mixed case and odd ones become capitals, such as "Object 4" and "OBJECT
    // 5", so the lower-case deletes below do not match the stored spelling of either.
    auto nameOf = [](int i) {
        std::string name = "Object " + std::to_string(i);
        if (i % 2 != 0)
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return static_cast<char>(std::toupper(c)); });
        return name;
    };
    // Sizes run from 1 to 3000 in a scattered but repeatable way: for i = 1, 7919 % 3000 is 1919,
    // which gives 1920 times 'b'.
    auto dataOf = [](int i) {
        return std::string(static_cast<size_t>(1 + (i * 7919) % 3000),
                           static_cast<char>('a' + i % 26));
    };
    auto create = [&](int i) {
        std::string data = dataOf(i);
        return store.CreateObject(kType, Header(nameOf(i)), data.size(), data.data()).Success();
    };
    std::set<std::string> held;
    for (int i = 0; i < kObjects; ++i) {
        ASSERT_TRUE(create(i)) << i;
        held.insert(nameOf(i));
    }
    std::mt19937 random(85);
    int next = kObjects;
    for (int round = 0; round < 480; ++round) {
        // Draws only from the first 1200 names, so names repeat as the rounds go on and the
        // objects created in this loop are not deleted.
        std::string name = nameOf(static_cast<int>(random() % kObjects));
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        resultCode result = store.DeleteObject(kType, Wide(lower).c_str());
        // erase returns 1 the first time a name is drawn and 0 after that, which decides between
        // success and "not found".
        EXPECT_EQ(result.GetCode(), held.erase(name) != 0 ? rcSuccess : rcObjectNotFound) << name;
        // 480 rounds give 120 creates, numbered 1200 to 1319.
        if (round % 4 == 3) {
            ASSERT_TRUE(create(next)) << next;
            held.insert(nameOf(next++));
        }
    }
    // The cache lists in its own order, the file in its slots' order.
    std::vector<std::string> cached = Names(store, kType);
    EXPECT_EQ(std::set<std::string>(cached.begin(), cached.end()), held);
    // The set above would hide a name listed twice; the count does not.
    EXPECT_EQ(cached.size(), held.size());
    CArray<sConfigObjectHeader> headers;
    ASSERT_TRUE(store.GetDatabase().GetObjectHeaders(kType, headers).Success());
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < headers.GetSize(); ++i)
        listed.push_back(Narrow(headers[i].name));
    // The store lets go of its files here, before they are read as plain bytes and opened again.
    owned.reset();

    std::string bytes = TempFolder::ReadText(folder / (std::to_string(kType) + ".db"));
    // The 64-bit FNV-1a start value; each byte is combined by XOR first and multiplied after, and
    // the product wraps modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    EXPECT_EQ(bytes.size(), 2625536u);
    // A change in how slots or blocks are chosen alters this hash even if each object still reads
    // back correctly.
    EXPECT_EQ(hash, 12674595037181503847ull);
    CFileConfigStore again;
    ASSERT_TRUE(again.Initialise(folder.Path().c_str(), nullptr, nullptr).Success());
    EXPECT_EQ(Names(again, kType), listed);
    // The name alone leads back to the data: "Object " has 7 characters in either case, and the
    // number after it is the argument of dataOf.
    for (const std::string& name : held)
        ASSERT_EQ(ReadVia(again, kType, name), dataOf(std::stoi(name.substr(7)))) << name;
}

// A save that needs the file to grow on a full disk fails with the store's own result,
// naming the reason; the objects stored before still read, a save that fits in the file
// goes through, and once there is room again the same save succeeds, all in one process.
// Run on the file layer's length limit, and on a real small disk where one can be mounted.
TEST(FileConfigStore, FullDiskFailsTheSaveAndTheStoreGoesOnOnceThereIsRoom) {
    // One way of running out of room: the folder to use, and how to take the room away and give it
    // back.
    struct Disk {
        const char* what;
        std::string folder;
        std::function<void()> fill;
        std::function<void()> empty;
    };
    TempFolder plain;
    SmallDisk small(512 * 1024);
    // The limit equals the length of a new store file, so any growth fails at once; 0 lifts it
    // again.
    std::vector<Disk> disks = {{"length limit", plain.Path(), [] { SetFileLengthLimit(69632); },
                                [] { SetFileLengthLimit(0); }}};
    if (small.IsMounted())
        disks.push_back({"small disk", small / "", [&] { small.Fill(); }, [&] { small.Empty(); }});
    // Larger than the whole 69632-byte file, so saving it has to make the file grow.
    const std::string big(100 * 1024, 'b');
    const std::string large(40 * 1024, 'l'); // fits the new file's 64 blocks once, not twice
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.what);
        {
            CFileConfigStore store;
            ASSERT_TRUE(store.Initialise(disk.folder.c_str(), nullptr, nullptr).Success());
            ASSERT_TRUE(store.SaveObject(16, Header("Kept"), 4, "kept").Success());
            ASSERT_TRUE(store
                            .SaveObject(16, Header("Large"),
                                        static_cast<unsigned long>(large.size()), large.data())
                            .Success());
            // The failures below rely on the file still having its first size, with "Large" taking
            // up most of it.
            ASSERT_EQ(std::filesystem::file_size(disk.folder + "/16.db"), 69632u);
            disk.fill();
            // Kept as functions so that each change runs only after the disk is full, and all
            // three go through the same checks.
            const std::pair<const char*, std::function<resultCode()>> changes[] = {
                {"save",
                 [&] {
                     return store.SaveObject(16, Header("Big"),
                                             static_cast<unsigned long>(big.size()), big.data());
                 }},
                {"create",
                 [&] {
                     return store.CreateObject(16, Header("Made"),
                                               static_cast<unsigned long>(big.size()), big.data());
                 }},
                {"clone", [&] { return store.CloneObject(16, u"Large", u"Copy"); }},
            };
            for (const auto& [change, run] : changes) {
                SCOPED_TRACE(change);
                resultCode full;
                // The store should report a full disk as a result. If an exception escapes
                // instead, it is freed, and the room is given back before FAIL leaves the test.
                try {
                    full = run();
                } catch (CException* e) {
                    e->Delete();
                    disk.empty();
                    FAIL() << "the full disk came out as an exception";
                }
                EXPECT_EQ(full.GetCode(), rcCannotOpenConfigDatabase);
                EXPECT_NE(std::string(full.GetMessageString()).find("not enough space on the disk"),
                          std::string::npos)
                    << full.GetMessageString();
            }
            // None of the three failed changes may leave an entry behind, and "Large", the source
            // of the failed clone, must still read in full.
            EXPECT_EQ(Names(store, 16), (std::vector<std::string>{"Kept", "Large"}));
            EXPECT_EQ(ReadVia(store, 16, "Large"), large);
            EXPECT_EQ(ReadVia(store, 16, "Kept"), "kept");
            // Asked of the database directly, since a half-made entry could be in the file without
            // showing in the cache's list.
            EXPECT_FALSE(store.GetDatabase().ObjectExists(16, u"Big"));
            // What fits in the file's blocks needs no room from the disk.
            EXPECT_TRUE(store.SaveObject(16, Header("Kept"), 5, "still").Success());
            disk.empty();
            // The same store object is used without reopening, so an earlier failure must not have
            // left it unable to grow the file.
            ASSERT_TRUE(store
                            .SaveObject(16, Header("Big"), static_cast<unsigned long>(big.size()),
                                        big.data())
                            .Success());
            EXPECT_EQ(ReadVia(store, 16, "Big"), big);
            EXPECT_EQ(ReadVia(store, 16, "Kept"), "still");
        }
        // Reopening shows that the failed attempts left a file that can still be opened, with the
        // later saves in it.
        CFileConfigStore again;
        ASSERT_TRUE(again.Initialise(disk.folder.c_str(), nullptr, nullptr).Success());
        EXPECT_EQ(ReadVia(again, 16, "Big"), big);
        EXPECT_EQ(ReadVia(again, 16, "Kept"), "still");
    }
    // Comes last, so the round with the length limit has already run in full when the test is
    // marked as skipped.
    if (!small.IsMounted())
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}
