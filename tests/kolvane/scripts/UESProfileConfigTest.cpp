/*
 * Checks the export profile against records of format versions 256 to 260, the configuration store
 * and the older registry setting. Record is a second, independent writer: it turns a Values into
 * the bytes of a chosen version, which a test reads into a profile and compares with the accessors
 * or with what the profile writes back. Profiles write version 260 whatever version they were read
 * from. Many cases load the Busy values first, so that a reset, a refusal or a replaced list can
 * be told from a profile that was at its defaults anyway.
 */
#include "kolvane/UESProfileConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kolvane/scripts/support/ScriptRecordTests.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "support/RegistryFolder.h"
#include "tavrel/RegistryKey.h"

namespace {

constexpr int kType = 28;

struct Destination {
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    std::string folder;
    bool appendPromptID = false;
};

// The values of a profile record, the defaults unless a test changes them.
struct Values {
    uint32_t method = 0;
    uint32_t writer = 0;
    std::string localFolder = "C:\\UESExport";
    std::array<bool, 4> native = {true, true, false, true}; // append ID, story, fields, trans
    // In both remove arrays the first flag is for shutdown and the second for init.
    std::array<bool, 2> nativeRemove = {true, true};
    // Goes into records up to version 258; from 259 on the destinations list takes its place, and
    // Record ignores whichever of the two does not apply.
    Destination single;
    std::vector<std::string> segmentFiles;
    std::string prefix = "SEG";
    std::vector<int32_t> fields;
    uint32_t separator = 44;
    std::array<bool, 3> segment = {true, true, false};
    std::array<bool, 4> segment257 = {true, false, false, false};
    bool script = false;
    std::array<bool, 2> segmentRemove = {true, true};
    std::vector<Destination> destinations;
};

// The field order is shared by the single destination of old records and the entries of the newer
// list. An empty destination takes 11 bytes: four texts of two length bytes, the port and the
// flag.
void PutDestination(Bytes& b, const Destination& d) {
    PutAscii(b, d.host);
    PutU16(b, d.port);
    PutAscii(b, d.user);
    PutAscii(b, d.password);
    PutAscii(b, d.folder);
    PutFlag(b, d.appendPromptID);
}

// The list carries its own version word, separate from the profile's, so it stays at 256 in
// profile records of every version.
Bytes FieldList(const std::vector<int32_t>& ids, uint32_t version = 256) {
    Bytes b;
    PutU32(b, version);
    PutU32(b, static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids)
        PutU32(b, static_cast<uint32_t>(id));
    return b;
}

// The record as a writer of that version wrote it.
Bytes Record(uint32_t version, const Values& v) {
    Bytes b;
    PutU32(b, version);
    PutU32(b, v.method);
    PutU32(b, v.writer);
    PutAscii(b, v.localFolder);
    for (bool f : v.native)
        PutFlag(b, f);
    // A version's additions sit in the middle of the record, not at its end, so the reader must
    // know the version before it can place anything that follows.
    if (version >= 260)
        for (bool f : v.nativeRemove)
            PutFlag(b, f);
    if (version <= 258)
        PutDestination(b, v.single);
    PutU32(b, static_cast<uint32_t>(v.segmentFiles.size()));
    for (const std::string& file : v.segmentFiles)
        PutAscii(b, file);
    PutAscii(b, v.prefix);
    const Bytes fields = FieldList(v.fields);
    b.insert(b.end(), fields.begin(), fields.end());
    PutU32(b, v.separator);
    for (bool f : v.segment)
        PutFlag(b, f);
    if (version >= 257)
        for (bool f : v.segment257)
            PutFlag(b, f);
    if (version >= 258)
        PutFlag(b, v.script);
    if (version >= 260)
        for (bool f : v.segmentRemove)
            PutFlag(b, f);
    if (version >= 259) {
        // This count has two bytes, while the counts of segment files and field ids have four.
        PutU16(b, static_cast<uint16_t>(v.destinations.size()));
        for (const Destination& d : v.destinations)
            PutDestination(b, d);
    }
    return b;
}

// Spelled out byte by byte so that the layout does not rest on Record alone. Text is a two-byte
// length in characters and then UTF-16: 0x0C and 24 bytes for the folder. The segment file count
// lies at offset 44, the field count at 60, and the destination count in the last two of the 80
// bytes.
const Bytes kDefaultRecord = {
    0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x43, 0x00,
    0x3A, 0x00, 0x5C, 0x00, 0x55, 0x00, 0x45, 0x00, 0x53, 0x00, 0x45, 0x00, 0x78, 0x00, 0x70, 0x00,
    0x6F, 0x00, 0x72, 0x00, 0x74, 0x00, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x53, 0x00, 0x45, 0x00, 0x47, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x2C, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00};

// A profile of every kind of value: two destinations (the second on port 0), four named
// segment files, a field list, segmented output over FTP.
Values Busy() {
    Values v;
    v.method = 1;
    v.writer = 1;
    v.localFolder = "D:\\Out";
    v.native = {false, false, true, false};
    v.nativeRemove = {true, false};
    v.segmentFiles = {"first.txt", "second.txt", "third.txt", "fourth.txt"};
    // A negative id shows that ids keep their sign on the way through the unsigned words of the
    // record.
    v.fields = {7, 12, -3};
    v.separator = 9;
    v.segment = {false, false, true};
    v.segment257 = {false, true, true, true};
    v.script = true;
    v.segmentRemove = {false, true};
    v.destinations = {{"ftp.example.org", 21, "news", "Pa55word", "/exports", true},
                      {"backup", 0, "", "", "/", false}};
    return v;
}

Bytes Written(const CUESProfileConfig& profile) {
    return ::Written([&](CStream& s) { profile.WriteData(s); });
}

std::string ReadInto(CUESProfileConfig& profile, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { profile.ReadData(s); });
}

std::string FileName(const CUESProfileConfig& profile, unsigned index) {
    CString name;
    profile.SegmentMethod_GetFileName(index, name);
    return name.str();
}

// The destination as the accessors give it, from outputs that start as "-" and 99.
Destination Get(const CUESProfileConfig& profile, unsigned short index) {
    CString host = "-", user = "-", password = "-", folder = "-";
    unsigned short port = 99;
    // The starting values occur in no test destination, so an accessor that leaves its outputs
    // alone can be told from one that stores empty text or port 0.
    profile.FTPClient_GetHostInfo(index, host, port);
    profile.FTPClient_GetAuthInfo(index, user, password);
    profile.FTPClient_GetFolder(index, folder);
    return {host.str(),     port,         user.str(),
            password.str(), folder.str(), profile.FTPClient_AppendPromptID(index)};
}

// Has to be in the same namespace as Destination, because the comparison inside EXPECT_EQ finds it
// through the type of its arguments.
bool operator==(const Destination& a, const Destination& b) {
    return a.host == b.host && a.port == b.port && a.user == b.user && a.password == b.password &&
           a.folder == b.folder && a.appendPromptID == b.appendPromptID;
}

// What Get returns for an index without a destination; the flag has no starting value to keep and
// reads as false.
const Destination kUntouched = {"-", 99, "-", "-", "-", false};

class UESProfileConfigTest : public ::testing::Test {
protected:
    // Built anew before each test body and destroyed after it. The profile's narrow strings are
    // stored as UTF-16, so their conversion must not depend on the machine's code page.
    PinnedAnsiCodePage codePage;
};

} // namespace

TEST_F(UESProfileConfigTest, DefaultProfileRecord) {
    CUESProfileConfig profile;
    EXPECT_EQ(Written(profile), kDefaultRecord);
    // Ties Record to the literal bytes, which lets the other tests use it as their reference.
    EXPECT_EQ(Record(260, Values()), kDefaultRecord);

    CString path;
    profile.LocalFolder_GetPath(path);
    EXPECT_EQ(path.str(), "C:\\UESExport");
    EXPECT_EQ(profile.GetMethodType(), eUESMethodNative);
    EXPECT_EQ(profile.GetWriterType(), eUESWriterLocalFolder);
    EXPECT_EQ(profile.SegmentMethod_GetFieldSepChar(), 44u);
    EXPECT_EQ(profile.SegmentMethod_GetSegmentFileCount(), 0);
    // With no named file for the index, the name is made of the prefix, an underscore and the
    // index padded to five digits.
    EXPECT_EQ(FileName(profile, 0), "SEG_00000.txt");
    EXPECT_EQ(Get(profile, 0), kUntouched);
}

TEST_F(UESProfileConfigTest, BusyRecordRoundTrips) {
    const Bytes record = Record(260, Busy());
    CUESProfileConfig profile;
    ASSERT_EQ(ReadInto(profile, record), "");
    EXPECT_EQ(Written(profile), record);

    EXPECT_EQ(profile.GetMethodType(), eUESMethodSegment);
    EXPECT_EQ(profile.GetWriterType(), eUESWriterFTPClient);
    EXPECT_EQ(Get(profile, 0), Busy().destinations[0]);
    EXPECT_EQ(Get(profile, 1), Busy().destinations[1]);
    // Past the last destination the outputs stay as they were.
    EXPECT_EQ(Get(profile, 2), kUntouched);
    // The largest unsigned short must count as past the end too, not as -1 or as a wrapped index.
    EXPECT_EQ(Get(profile, 0xFFFF), kUntouched);

    CUESFieldList fields;
    // The stale entries here and in files below would survive if the getters added to their output
    // instead of replacing it.
    fields.Add(99);
    profile.SegmentMethod_GetFieldList(fields);
    EXPECT_EQ(std::vector<int>(fields.begin(), fields.end()), (std::vector<int>{7, 12, -3}));
    CStringArray files;
    files.Add("stale");
    profile.SegmentMethod_GetSegmentFiles(files);
    ASSERT_EQ(files.GetSize(), 4);
    EXPECT_EQ(files[3].str(), "fourth.txt");
    EXPECT_EQ(FileName(profile, 3), "fourth.txt");
    // Four files are named, so index 4 is the first to fall back to the prefix. Five digits are a
    // minimum width: 123456 keeps all six.
    EXPECT_EQ(FileName(profile, 4), "SEG_00004.txt");
    EXPECT_EQ(FileName(profile, 123456), "SEG_123456.txt");

    // Copies are deep and write the same record; so does a profile assigned to itself.
    CUESProfileConfig copy(profile);
    CUESProfileConfig assigned;
    assigned = profile;
    // Resetting the source shows whether the copies hold their own lists and texts.
    profile.InitDefault();
    EXPECT_EQ(Written(profile), kDefaultRecord);
    EXPECT_EQ(Written(copy), record);
    EXPECT_EQ(Written(assigned), record);
    auto& self = assigned;
    assigned = self;
    EXPECT_EQ(Written(assigned), record);
}

TEST_F(UESProfileConfigTest, EachVersionReadsItsOwnRows) {
    // Every value away from its default: what a version does not carry stays default.
    Values v = Busy();
    v.native = {false, false, true, false};
    // Busy leaves one flag of each remove pair at its default of true, which would hide a flag
    // that was not read.
    v.nativeRemove = {false, false};
    v.single = {"single", 2121, "u", "p", "/s", true};
    v.segmentRemove = {false, false};
    const Destination single = v.single;
    for (uint32_t version : {256u, 257u, 258u, 259u, 260u}) {
        SCOPED_TRACE(version);
        CUESProfileConfig profile;
        ASSERT_EQ(ReadInto(profile, Record(version, v)), "");
        EXPECT_EQ(profile.GetMethodType(), eUESMethodSegment);
        EXPECT_FALSE(profile.LocalFolder_AppendPromptID());
        EXPECT_TRUE(profile.NativeMethod_ForceWriteFieldsTxt());
        // The default is true and the record says false, so true means that the version did not
        // carry the flag. The version comparisons below work the same way, each against its own
        // default.
        EXPECT_EQ(profile.NativeMethod_ShutdownRemoveFiles(), version < 260);
        EXPECT_EQ(profile.NativeMethod_InitRemoveFiles(), version < 260);
        EXPECT_EQ(profile.SegmentMethod_GetSegmentFileCount(), 4);
        EXPECT_EQ(profile.SegmentMethod_GetFieldSepChar(), 9u);
        EXPECT_TRUE(profile.SegmentMethod_WriteUCS2());
        // This flag is true by default, unlike the other three that came with version 257, so its
        // comparison is turned round.
        EXPECT_EQ(profile.SegmentMethod_IgnoreHeldBreaks(), version < 257);
        EXPECT_EQ(profile.SegmentMethod_WriteSegmentFilesOnly(), version >= 257);
        EXPECT_EQ(profile.SegmentMethod_WriteHeldItems(), version >= 257);
        EXPECT_EQ(profile.SegmentMethod_SkipToFirstBreak(), version >= 257);
        EXPECT_EQ(profile.SegmentMethod_WriteScript(), version >= 258);
        EXPECT_EQ(profile.SegmentMethod_ShutdownRemoveFiles(), version < 260);
        EXPECT_EQ(profile.SegmentMethod_InitRemoveFiles(), version < 260);
        if (version <= 258) {
            // The single destination becomes entry 0 of the list, and the accessors do not show
            // which form was read.
            EXPECT_EQ(Get(profile, 0), single);
            EXPECT_EQ(Get(profile, 1), kUntouched);
        } else {
            EXPECT_EQ(Get(profile, 0), v.destinations[0]);
            EXPECT_EQ(Get(profile, 1), v.destinations[1]);
        }
    }
}

TEST_F(UESProfileConfigTest, OldProfileWithOneEmptyDestination) {
    const Bytes record = Record(256, Values());
    // 80 bytes like the default record of version 260, but by chance: the 11 bytes of the
    // destination make up for 2 + 4 + 1 + 2 flags and the two-byte count. Length therefore cannot
    // tell the versions apart.
    EXPECT_EQ(record.size(), 80u);
    CUESProfileConfig profile;
    ASSERT_EQ(ReadInto(profile, Record(260, Busy())), "");
    // Reading replaces the destinations held before.
    ASSERT_EQ(ReadInto(profile, record), "");
    // An empty destination still counts as one: its texts are empty and its port is 0, where a
    // missing entry would leave the outputs untouched.
    EXPECT_EQ(Get(profile, 0), Destination());
    EXPECT_EQ(Get(profile, 1), kUntouched);
    // The profile now writes the newest form, the destination carried in the list.
    Values expected;
    expected.destinations = {Destination()};
    EXPECT_EQ(Written(profile), Record(260, expected));
}

TEST_F(UESProfileConfigTest, RemoveFilesFollowTheMethod) {
    // Method 0 answers from the native pair and method 1 from the segment pair, which are set to
    // opposite values below. Method 7 is neither; it is accepted on reading and answers true to
    // both questions.
    const struct {
        uint32_t method;
        bool shutdown;
        bool init;
    } cases[] = {{0, true, false}, {1, false, true}, {7, true, true}};
    for (const auto& c : cases) {
        Values v;
        v.method = c.method;
        v.nativeRemove = {true, false};
        v.segmentRemove = {false, true};
        CUESProfileConfig profile;
        ASSERT_EQ(ReadInto(profile, Record(260, v)), "");
        EXPECT_EQ(profile.ShutdownRemoveFiles(), c.shutdown) << c.method;
        EXPECT_EQ(profile.InitRemoveFiles(), c.init) << c.method;
    }
}

TEST_F(UESProfileConfigTest, RefusedRecords) {
    // The versions just outside 256 to 260, and zero. The low byte is padded to two digits but not
    // cut, so 255 shows as 0.255 and 261 as 1.05.
    const struct {
        uint32_t version;
        const char* found;
    } versions[] = {{255, "0.255"}, {261, "1.05"}, {0, "0.00"}};
    const Bytes busy = Record(260, Busy());
    for (const auto& c : versions) {
        CUESProfileConfig profile;
        ASSERT_EQ(ReadInto(profile, busy), "");
        // Default values behind the changed version, so any value taken over from this record
        // would differ from the busy profile.
        Bytes record = Record(260, Values());
        record[0] = static_cast<uint8_t>(c.version);
        record[1] = static_cast<uint8_t>(c.version >> 8);
        const std::string error = ReadInto(profile, record);
        EXPECT_NE(error.find("CUESProfileConfig"), std::string::npos) << error;
        EXPECT_NE(error.find(c.found), std::string::npos) << error;
        EXPECT_NE(error.find("1.04"), std::string::npos) << error;
        // Refused before anything changed.
        EXPECT_EQ(Written(profile), busy);
    }

    // Counts the rest of the record cannot hold are refused before anything is set aside
    // for them: segment files, field ids and destinations.
    Bytes files = Record(260, Values());
    // A four-byte count with every bit set, which would be -1 if taken as signed and over four
    // billion if not.
    std::fill(files.begin() + 44, files.begin() + 48, 0xFF);
    Bytes fields = Record(260, Values());
    std::fill(fields.begin() + 60, fields.begin() + 64, 0xFF);
    Bytes destinations = Record(260, Values());
    // The destination count is the last thing in a default record, so 65535 entries are announced
    // with no byte left for them.
    std::fill(destinations.end() - 2, destinations.end(), 0xFF);
    for (const Bytes& record : {files, fields, destinations}) {
        CUESProfileConfig profile;
        EXPECT_NE(ReadInto(profile, record), "");
    }

    // Every truncated prefix fails.
    for (const Bytes& record : {busy, Record(256, Busy()), Record(258, Busy())}) {
        CUESProfileConfig profile;
        // The three forms end differently: version 260 in the destination list, 256 in the segment
        // flags and 258 in the script flag. A missing last byte must be noticed in each.
        EXPECT_EQ(ShortestPrefixThatReads(record, [&](CStream& s) { profile.ReadData(s); }), -1);
    }
}

TEST(UESFieldList, Record) {
    CUESFieldList list;
    list.Add(7);
    list.Add(12);
    const Bytes record = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                          0x07, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00};
    // At global scope both the helper for a profile and the shared one are visible, and the lambda
    // argument selects the shared one.
    EXPECT_EQ(Written([&](CStream& s) { list.Write(s); }), record);

    // Reading empties the list first.
    CUESFieldList read;
    read.Add(1);
    ASSERT_EQ(ReadError(record, [&](CStream& s) { read.Read(s); }), "");
    EXPECT_EQ(std::vector<int>(read.begin(), read.end()), (std::vector<int>{7, 12}));

    // The list checks its own version word and names itself in the error, so a bad list inside a
    // profile can be told from a bad profile.
    const std::string error = ReadError(FieldList({7}, 257), [&](CStream& s) { read.Read(s); });
    EXPECT_NE(error.find("CUESFieldList"), std::string::npos) << error;
    EXPECT_NE(error.find("1.01"), std::string::npos) << error;
    EXPECT_NE(error.find("1.00"), std::string::npos) << error;
    EXPECT_EQ(ShortestPrefixThatReads(record, [&](CStream& s) { read.Read(s); }), -1);
}

TEST_F(UESProfileConfigTest, StoreResults) {
    CountingConfigStore store;
    const std::u16string longName = u"Evening bulletin export profile, main";
    ASSERT_EQ(longName.size(), 37u);
    // 40 characters, of which the store's header keeps the first 31. Create, Save and Load must
    // all shorten a name alike, or a profile stored under a long name could not be found again.
    const std::u16string name = longName + u"abc";
    CUESProfileConfig profile;
    ASSERT_EQ(ReadInto(profile, Record(260, Busy())), "");
    ASSERT_EQ(profile.Create(&store, name.c_str()).GetCode(), rcSuccess);
    ASSERT_EQ(store.objects[kType].size(), 1u);
    EXPECT_EQ(std::u16string(store.objects[kType][0].header.name), name.substr(0, 31));
    const std::string& data = store.objects[kType][0].data;
    EXPECT_EQ(Bytes(data.begin(), data.end()), Record(260, Busy()));

    // The store's own codes pass unchanged; 159 counts as success.
    EXPECT_EQ(profile.Create(&store, name.c_str()).GetCode(), rcObjectAlreadyExists);
    store.saveAnswer = resultCode(rcMirrorCreationQueued);
    // The shortened name reaches the same object as the long one, so the store still holds one
    // object afterwards.
    EXPECT_TRUE(profile.Save(&store, name.substr(0, 31).c_str()).Success());
    EXPECT_EQ(store.objects[kType].size(), 1u);
    store.saveAnswer = resultCode(rcObjectCorrupt);
    EXPECT_EQ(profile.Save(&store, name.c_str()).GetCode(), rcObjectCorrupt);

    // Loaded by the same long name.
    CUESProfileConfig loaded;
    ASSERT_EQ(loaded.Load(&store, name.c_str()).GetCode(), rcSuccess);
    EXPECT_EQ(Written(loaded), Record(260, Busy()));
    // A failed load does not keep the old values: the busy profile read just before is back at its
    // defaults.
    EXPECT_EQ(loaded.Load(&store, u"Missing").GetCode(), rcObjectNotFound);
    EXPECT_EQ(Written(loaded), kDefaultRecord);
}

TEST_F(UESProfileConfigTest, DamagedObjectLoadsAsDefaults) {
    Bytes newer = Record(260, Busy());
    // Makes the version 261, one above the newest that is read.
    newer[0] = 0x05;
    const Bytes full = Record(260, Busy());
    // Cut inside the first destination's folder, just after its password.
    const Bytes cut(full.begin(), full.end() - 40);
    for (const Bytes& damaged : {newer, cut}) {
        CountingConfigStore store;
        store.Put(kType, "Damaged", std::string(damaged.begin(), damaged.end()));
        CUESProfileConfig profile;
        // Filled first, because Load has to clear these values. ReadData by itself leaves the
        // profile alone when it refuses a version; Load resets it to defaults.
        ASSERT_EQ(ReadInto(profile, full), "");
        const resultCode result = profile.Load(&store, u"Damaged");
        EXPECT_EQ(result.GetCode(), rcPlainMessage);
        const std::string text(result.GetMessageString());
        EXPECT_FALSE(text.empty());
        // In the cut record the password has been read in full just before the failure, so an
        // error text that quoted nearby data would give it away.
        EXPECT_EQ(text.find("Pa55word"), std::string::npos) << text;
        EXPECT_EQ(Written(profile), kDefaultRecord);
    }
}

TEST_F(UESProfileConfigTest, LegacySettings) {
    RegistryFolder registry;
    const char* key = "Software\\Brevant\\Ravlin Unicode Export Server";
    enum Value { Absent, Zero, One, Text };
    const struct {
        Value value;
        bool forced;
    } cases[] = {{Absent, false}, {Zero, false}, {One, true}, {Text, false}};
    for (const auto& c : cases) {
        {
            CRegistryKey settings;
            settings.Create(HKEY_LOCAL_MACHINE, key);
            // The registry folder lasts through all cases, so the value of the case before has to
            // go first; for Absent nothing is put in its place.
            settings.DeleteValue("Always Create Fields");
            if (c.value == Zero || c.value == One)
                settings.SetValue("Always Create Fields", c.value == One ? 1 : 0);
            if (c.value == Text)
                settings.SetValue("Always Create Fields", "1");
        }
        CUESProfileConfig profile;
        ASSERT_EQ(ReadInto(profile, Record(260, Busy())), "");
        // Starts from the defaults and not from the busy values held before, then takes over the
        // folder and the one flag at native[2].
        profile.LegacyInit("E:\\Legacy");
        Values expected;
        expected.localFolder = "E:\\Legacy";
        expected.native[2] = c.forced;
        EXPECT_EQ(Written(profile), Record(260, expected)) << c.value;
    }
}

TEST_F(UESProfileConfigTest, LegacyKeyIsCreatedOrTheFailureRaised) {
    RegistryFolder registry;
    CUESProfileConfig profile;
    profile.LegacyInit("C:\\Export");
    CRegistryKey key;
    // LegacyInit ran without the key in place, so opening it here shows that the call created it.
    EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin Unicode Export Server"));
    key.Close();

    RegistryFolder fresh;
    // The key can no longer be created, and LegacyInit must report that instead of carrying on
    // with defaults.
    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
    try {
        profile.LegacyInit("C:\\Export");
        // Without this line a call that raised nothing would pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CChainedException)));
        // MFC exceptions are caught by pointer, and whoever catches one without rethrowing it has
        // to delete it.
        e->Delete();
    }
}
