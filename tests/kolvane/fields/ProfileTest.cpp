/*
 * Checks how CProfile keeps named property stores, tracks unsaved changes, and writes and reads
 * itself through a config store. The tests fill a profile with SavePropertyStore, pass it to Save,
 * Create or Load on a CountingConfigStore, then look at the result code, the modified flag and the
 * stored bytes. CreateEmpty or SetName has to give a type before a save can succeed. The last test
 * makes these calls from three threads on one profile.
 */
#include "kolvane/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

constexpr int kType = 6;

CPropertyStore Settings(int value) {
    CPropertyStore store;
    store.SetValue("Value", value);
    return store;
}

int ValueOf(const CPropertyStore& store) {
    int value = -1;
    store.GetValue("Value", value);
    return value;
}

std::vector<std::string> Names(CProfile& profile) {
    CArray<StringA, const char*> names;
    profile.GetPropertyStoreNames(names);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        out.emplace_back(names[i]);
    return out;
}

// Copies out the bytes of the last object held under the type. back() needs a non-empty list, so
// callers assert a successful save first.
Bytes Data(const CountingConfigStore& store, int type = kType) {
    const std::string& data = store.objects[type].back().data;
    return Bytes(data.begin(), data.end());
}

CProfile Filled() {
    CProfile profile;
    profile.CreateEmpty(u"Desk", kType);
    profile.SavePropertyStore("Display", Settings(1));
    profile.SavePropertyStore("Keys", Settings(2));
    return profile;
}

TEST(Profile, GroupsByNameWithoutRegardToCase) {
    CProfile profile;
    profile.SavePropertyStore("Display", Settings(1));
    profile.SavePropertyStore("DISPLAY", Settings(2));
    EXPECT_EQ(profile.GetPropertyStoreCount(), 1);
    EXPECT_EQ(Names(profile), std::vector<std::string>{"Display"});
    // The second save replaced the value but kept the spelling first used: one group, still listed
    // as Display, now holding 2.
    EXPECT_EQ(ValueOf(profile.GetPropertyStore("display")), 2);
    EXPECT_TRUE(profile.PropertyStoreExists("dIsPlAy"));

    // Asking for an unknown name yields an empty store and must not create a group, which the
    // unchanged count of 1 below confirms.
    EXPECT_EQ(profile.GetPropertyStore("Missing").GetPropertyStoreValueCount(), 0);
    EXPECT_FALSE(profile.PropertyStoreExists("Missing"));
    EXPECT_EQ(profile.GetPropertyStoreCount(), 1);
    profile.DeletePropertyStore("Missing");
    profile.DeletePropertyStore("DISPLAY");
    EXPECT_EQ(profile.GetPropertyStoreCount(), 0);
    // Names are appended to what the caller's array holds.
    profile.SavePropertyStore("A", Settings(3));
    CArray<StringA, const char*> names;
    names.Add("Earlier");
    profile.GetPropertyStoreNames(names);
    EXPECT_EQ(names.GetSize(), 2);
}

TEST(Profile, ModifiedFlag) {
    CountingConfigStore store;
    CProfile profile;
    EXPECT_FALSE(profile.IsModified());
    profile.SavePropertyStore("A", Settings(1));
    EXPECT_TRUE(profile.IsModified());
    profile.CreateEmpty(u"Desk", kType);
    EXPECT_FALSE(profile.IsModified());
    profile.SavePropertyStore("A", Settings(1));
    ASSERT_EQ(profile.Save(&store).GetCode(), rcSuccess);
    EXPECT_FALSE(profile.IsModified());
    profile.DeletePropertyStore("A");
    EXPECT_TRUE(profile.IsModified());
    profile.SetName(u"Other", kType); // leaves the flag alone
    EXPECT_TRUE(profile.IsModified());
    // A store answering 159 succeeds, and the result is 0.
    store.saveAnswer = resultCode(rcMirrorCreationQueued);
    EXPECT_EQ(profile.Save(&store).GetCode(), rcSuccess);
    EXPECT_FALSE(profile.IsModified());
    profile.SavePropertyStore("B", Settings(1));
    // The save above already put Other of this type in the store, so Create refuses it; a failed
    // write must leave the changes marked as unsaved.
    EXPECT_EQ(profile.Create(&store).GetCode(), rcObjectAlreadyExists);
    EXPECT_TRUE(profile.IsModified());

    CProfile copy(profile);
    // Copying and assigning differ. The copy takes the groups but starts nameless and unmodified,
    // although its source was modified; the assigned profile loses its name too, yet ends up
    // modified.
    EXPECT_FALSE(copy.IsModified());
    EXPECT_TRUE(Str(copy.GetName()).empty());
    EXPECT_EQ(Names(copy), std::vector<std::string>{"B"});
    CProfile assigned;
    assigned.CreateEmpty(u"Target", 3);
    assigned = copy;
    EXPECT_TRUE(assigned.IsModified());
    EXPECT_TRUE(Str(assigned.GetName()).empty());
    // The target keeps its type.
    assigned.SetName(u"Target", 3);
    EXPECT_EQ(assigned.Save(&store).GetCode(), rcSuccess);
    EXPECT_EQ(store.objects[3].size(), 1u);
}

TEST(Profile, StoredData) {
    CountingConfigStore store;
    CProfile empty;
    empty.CreateEmpty(u"Empty", kType);
    ASSERT_EQ(empty.Save(&store).GetCode(), rcSuccess);
    // Two little-endian 32-bit numbers: version 0x00000100, shown as 1.00 in messages, and a group
    // count of 0.
    EXPECT_EQ(Data(store), (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    CProfile profile = Filled();
    ASSERT_EQ(profile.Create(&store).GetCode(), rcSuccess);
    Bytes expected = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    // Each group follows the header as its name and then the property store's own stream, in the
    // order the groups were added.
    for (auto [name, value] : {std::pair{u"Display", 1}, std::pair{u"Keys", 2}}) {
        PutText(expected, name);
        Bytes settings = Written([&](CStream& s) { Settings(value).WriteStream(s); });
        expected.insert(expected.end(), settings.begin(), settings.end());
    }
    EXPECT_EQ(Data(store), expected);
    EXPECT_EQ(std::u16string(store.objects[kType].back().header.name), u"Desk");

    // Loaded and saved again unchanged: the same groups in the same order.
    CProfile loaded;
    ASSERT_EQ(loaded.Load(&store, kType, u"DESK").GetCode(), rcSuccess);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Display", "Keys"}));
    ASSERT_EQ(loaded.Save(&store).GetCode(), rcSuccess);
    EXPECT_EQ(Data(store), expected);
}

TEST(Profile, ATypeNeverSetIsRefusedByTheStore) {
    CountingConfigStore store;
    CProfile profile;
    profile.SavePropertyStore("A", Settings(1));
    // Neither CreateEmpty nor SetName has run, so the store refuses the type. The flag stays set
    // because nothing was written.
    EXPECT_EQ(profile.Save(&store).GetCode(), rcBugCheck);
    EXPECT_TRUE(profile.IsModified());
    EXPECT_TRUE(store.objects[0].empty());
}

TEST(Profile, FailedLoadsLeaveItEmptyAndModified) {
    CountingConfigStore store;
    // The length 8 is explicit because a string built from the literal alone would end at the
    // first zero byte, after 2 bytes. Those two make version 0x0101, one above the supported
    // 0x0100.
    store.Put(kType, "Newer", std::string("\x01\x01\x00\x00\x00\x00\x00\x00", 8));
    // One group, then a count that promises 0x7FFFFFFF of them.
    Bytes huge = {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    PutText(huge, u"Only");
    Bytes settings = Written([&](CStream& s) { Settings(1).WriteStream(s); });
    huge.insert(huge.end(), settings.begin(), settings.end());
    store.Put(kType, "Huge", std::string(huge.begin(), huge.end()));

    CProfile profile = Filled();
    resultCode absent = profile.Load(&store, kType, u"Absent");
    EXPECT_EQ(absent.GetCode(), rcObjectNotFound);
    EXPECT_EQ(profile.GetPropertyStoreCount(), 0);
    EXPECT_TRUE(profile.IsModified());
    EXPECT_TRUE(Str(profile.GetName()).empty());

    profile = Filled();
    resultCode newer = profile.Load(&store, kType, u"Newer");
    EXPECT_STREQ(newer.GetMessageString(),
                 "The User Profile [Newer] is corrupt; Invalid object version found.  "
                 "Object=[CProfile], version found=1.01, max supported version=1.00");
    EXPECT_EQ(profile.GetPropertyStoreCount(), 0);
    EXPECT_TRUE(profile.IsModified());

    // The one group present can be read before the data runs out, yet the count must be 0: a load
    // that fails part way keeps nothing.
    EXPECT_EQ(profile.Load(&store, kType, u"Huge").GetCode(), rcObjectCorrupt);
    EXPECT_EQ(profile.GetPropertyStoreCount(), 0);

    CountingConfigStore full;
    CProfile source = Filled();
    ASSERT_TRUE(source.Save(&full).Success());
    const std::string data = full.objects[kType][0].data;
    // Cuts the data at every length from 0 to one byte short of whole; each cut must count as
    // corruption and leave no groups behind.
    for (size_t length = 0; length < data.size(); ++length) {
        CountingConfigStore cut;
        cut.Put(kType, "Desk", data.substr(0, length));
        CProfile read;
        EXPECT_EQ(read.Load(&cut, kType, u"Desk").GetCode(), rcObjectCorrupt) << length;
        EXPECT_EQ(read.GetPropertyStoreCount(), 0);
        EXPECT_TRUE(read.IsModified());
    }
}

TEST(Profile, AssignedToItselfItIsUnchanged) {
    CProfile profile = Filled();
    CountingConfigStore store;
    ASSERT_TRUE(profile.Save(&store).Success());
    CProfile& alias = profile;
    // Assignment from another profile drops the name and sets the flag, so self-assignment has to
    // be told apart to pass the checks below. The save beforehand cleared the flag.
    profile = alias;
    EXPECT_FALSE(profile.IsModified());
    EXPECT_EQ(Str(profile.GetName()), u"Desk");
    EXPECT_EQ(Names(profile), (std::vector<std::string>{"Display", "Keys"}));
    EXPECT_EQ(ValueOf(profile.GetPropertyStore("Keys")), 2);
}

TEST(Profile, ThreadsShareOneProfile) {
    CountingConfigStore store;
    CProfile profile;
    profile.CreateEmpty(u"Shared", kType);
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < 200; ++i) {
            // Each writer cycles through ten names of its own, such as a0 to a9, so groups are
            // replaced, deleted and added again without touching the other writer's names.
            std::string name = prefix + std::to_string(i % 10);
            profile.SavePropertyStore(name.c_str(), Settings(i));
            if (i % 7 == 0)
                profile.DeletePropertyStore(name.c_str());
            if (i % 25 == 0)
                profile.Save(&store);
        }
    };
    auto reader = [&] {
        for (int i = 0; i < 200; ++i) {
            Names(profile);
            profile.GetPropertyStore("a3");
            profile.PropertyStoreExists("b5");
        }
    };
    // The counting store is not thread-safe on its own: the profile's lock guards it.
    std::thread a(writer, "a"), b(writer, "b"), c(reader);
    a.join();
    b.join();
    c.join();
    // The writers last save at i = 175, so this save picks up their later changes.
    EXPECT_EQ(profile.Save(&store).GetCode(), rcSuccess);
    CProfile loaded;
    ASSERT_EQ(loaded.Load(&store, kType, u"Shared").GetCode(), rcSuccess);
    EXPECT_EQ(Names(loaded), Names(profile));
    // The last write to a9 is at i = 199. Since 199 % 7 is 3, it is not deleted again; the
    // deletion at i = 189 came earlier.
    EXPECT_EQ(ValueOf(loaded.GetPropertyStore("a9")), 199);
}

} // namespace
