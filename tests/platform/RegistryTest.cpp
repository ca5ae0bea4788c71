/*
 * Exercises registry calls over hives stored as SQLite files, one per root key, in a folder that
 * the fixture points at a fresh temporary place for each test. Small helpers wrap the calls, and
 * CKey closes the handles they yield. For tests with several processes SpawnChild starts this same
 * program with a role in its environment; a static initialiser runs that role and exits with a
 * code that the parent checks. A process remembers what it has read, and a counter file beside the
 * hive tells it when another has written, so values are checked from memory, from the file and
 * across processes.
 */
#include "platform/HostSettings.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempFolder.h"

// POSIX leaves it to the program to declare this; SpawnChild copies the list for its children.
extern char** environ;

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Closes the key it holds.
class CKey {
public:
    CKey() = default;
    ~CKey() { Reset(); }
    // A copy would close the same handle a second time.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    // Closes the key held so far and hands out the empty slot, so one CKey can serve many opens.
    // The old key is gone even if the next open fails. Do not pass one CKey as both parent and
    // target: the parent would be closed before the call is made.
    HKEY* Out() {
        Reset();
        return &m_key;
    }
    // Lends the handle to a call; the CKey still owns it and closes it later.
    operator HKEY() const { return m_key; }
    // Hands the handle over for good: the caller has to close it. Tests use this to see what
    // RegCloseKey answers or to use a handle after its closing.
    HKEY Detach() { return std::exchange(m_key, nullptr); }
    void Reset() {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// Opens the key if it exists and makes it if not. By default it asks for all rights, so on a
// read-only hive it is refused even for an existing key unless KEY_READ is passed.
LONG Create(HKEY parent, const char* path, CKey& key, REGSAM access = KEY_ALL_ACCESS,
            DWORD* disposition = nullptr, const char* className = "") {
    return RegCreateKeyExA(parent, path, 0, className, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key.Out(), disposition);
}

// Stores the bytes exactly as given. A text's closing null is not added, so the caller's view must
// include it.
LONG Set(HKEY key, const char* name, DWORD type, std::string_view bytes) {
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

// Stores the number's four bytes in the machine's own order, which the tests that compare raw
// bytes expect to be low byte first.
LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

// The value's type and bytes, or nothing when the query fails.
std::optional<std::pair<DWORD, std::string>> Get(HKEY key, const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    // The first query has no buffer and asks only for the size; the second fetches that many
    // bytes. A value that grows in between makes the second one fail, and the result is nothing.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The second query may report fewer bytes than the first if the value shrank meanwhile.
    bytes.resize(size);
    return std::make_pair(type, bytes);
}

// Counts up from index 0 until a call fails. Any failure ends the list, not just running out of
// values, so a refused or broken key looks like an empty one.
std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Goes in as the room in the buffer and comes back as the name's length, so it has to be
        // set again for each index.
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name, size);
    }
}

// Works as ValueNames does, with the same rule that any error ends the list.
std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name, size);
    }
}

// Opening for input as well as output keeps the file's length and writes over its start. Output
// alone would first cut the file to nothing, which is a different kind of damage.
void OverwriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << bytes;
}

// Joins the two halves into one count of 100 ns units, so that times can be compared and
// subtracted.
std::uint64_t AsNumber(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Runs this test program again as a child with extra environment variables; the child's
// role (below) runs before the tests would. Returns the child's process id.
pid_t SpawnChild(const std::vector<std::string>& extra) {
    // The extra variables go in front, so a lookup that takes the first match finds them before an
    // inherited one of the same name.
    std::vector<std::string> strings(extra);
    for (char** e = environ; *e; ++e)
        strings.emplace_back(*e);
    // The pointers are taken once the list of strings is complete, since a growing vector moves
    // its strings. The closing null ends the list for posix_spawn.
    std::vector<char*> env;
    for (std::string& s : strings)
        env.push_back(s.data());
    env.push_back(nullptr);
    // On Linux this path names the running program itself. The child gets no arguments, so the
    // environment alone tells it its role.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    return pid;
}

// Gives the child's exit code, or -1 when waiting failed or the child was ended by a signal and
// did not exit.
int WaitChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Tests the condition every 2 ms for about 60 seconds. It is tested at least once before the
// deadline counts, and the steady clock does not jump when the system time is set.
template <typename Condition> bool WaitUntil(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Gives nothing if the value is missing, is of another type or does not fit into four bytes. A
// test can therefore compare with a number directly: nothing is unequal to all of them.
std::optional<DWORD> GetDword(HKEY key, const char* name) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// Parent and child both count to this, so each knows which names the other has written.
constexpr int kValuesPerProcess = 150;

// Writes its own values into the shared key while the parent writes its. The two then
// take turns on one value, each waiting on reads the other's write must invalidate.
int ShareHiveChild() {
    // Each step that fails has its own exit code, 10 to 15, so the parent's failed check shows how
    // far the child came.
    CKey key;
    if (Create(HKEY_LOCAL_MACHINE, "Software\\Shared", key) != ERROR_SUCCESS)
        return 10;
    for (int i = 0; i < kValuesPerProcess; ++i)
        if (SetDword(key, ("Child " + std::to_string(i)).c_str(), static_cast<DWORD>(i)) !=
            ERROR_SUCCESS)
            return 11;
    // The parent sets the turn to 1 after its last value, so once that is seen all of its values
    // must be readable.
    if (!WaitUntil([&] { return GetDword(key, "Turn") == 1u; }))
        return 12;
    for (int i = 0; i < kValuesPerProcess; ++i)
        if (GetDword(key, ("Parent " + std::to_string(i)).c_str()) != static_cast<DWORD>(i))
            return 13;
    // Set after the child's own values are in place; it tells the parent that they can be read.
    if (SetDword(key, "Turn", 2) != ERROR_SUCCESS)
        return 14;
    if (!WaitUntil([&] { return GetDword(key, "Turn") == 3u; }))
        return 15;
    return 0;
}

// A process started with RAVLIN_REGISTRY_READONLY: reports what it could do.
int ReadOnlyFromEnvironmentChild() {
    CKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return 20;
    // The key was readable a moment ago, so a refusal here is due to the write rights asked for.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ | KEY_WRITE,
                      key.Out()) != ERROR_ACCESS_DENIED)
        return 21;
    // This root is not in the list the parent passes, so keys can still be made in it.
    if (Create(HKEY_CURRENT_USER, "Software\\Brevant", key) != ERROR_SUCCESS)
        return 22;
    return 0;
}

constexpr int kJournalWriters = 8;
constexpr int kJournalReaders = 2;
// The parent's final check needs a multiple of 8 here. Value i % 8 is overwritten with i, so the
// last eight writes, 4992 to 4999, leave 4992 in Value 0 and 4999 in Value 7.
constexpr int kWritesPerWriter = 5000;

// One of the writers of the journal test: small writes into a key of its own, a few values
// overwritten again and again, the last write of each value known to the parent.
int JournalWriterChild() {
    const char* index = std::getenv("RAVLIN_REGISTRY_TEST_WRITER");
    CKey key;
    // The test for a missing index comes first, because the path below is built from it.
    if (!index ||
        Create(HKEY_LOCAL_MACHINE, ("Software\\Writer "s + index).c_str(), key) != ERROR_SUCCESS)
        return 30;
    for (int i = 0; i < kWritesPerWriter; ++i)
        if (SetDword(key, ("Value " + std::to_string(i % 8)).c_str(), static_cast<DWORD>(i)) !=
            ERROR_SUCCESS)
            return 31;
    return 0;
}

// A reader beside them: reads every writer's key until the parent says stop.
int JournalReaderChild() {
    CKey stop;
    if (Create(HKEY_LOCAL_MACHINE, "Software\\Stop", stop) != ERROR_SUCCESS)
        return 40;
    // A missing Stop value reads as nothing, which is not 1, so the loop runs until the parent
    // writes it. Rounds go through the writers' keys in turn, and a key its writer has not made
    // yet is passed over.
    for (int round = 0; GetDword(stop, "Stop") != 1u; ++round) {
        CKey key;
        std::string name = "Software\\Writer " + std::to_string(round % kJournalWriters);
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, key.Out()) ==
            ERROR_SUCCESS)
            GetDword(key, "Value 0");
    }
    return 0;
}

// The child's role, chosen by the parent through the environment; the folder comes from
// RAVLIN_REGISTRY_DIR, which the parent sets to its own.
[[maybe_unused]] const int g_childRole = [] {
    // This runs while the program's statics are being set up, before main. Without a role it
    // yields 0 and the tests run as usual; with one the process ends here and no test is reached.
    const char* role = std::getenv("RAVLIN_REGISTRY_TEST_CHILD");
    if (!role)
        return 0;
    // Stays 99 for an unknown role, which no child function returns.
    int code = 99;
    if (std::strcmp(role, "share") == 0)
        code = ShareHiveChild();
    else if (std::strcmp(role, "readonly") == 0)
        code = ReadOnlyFromEnvironmentChild();
    else if (std::strcmp(role, "journal-writer") == 0)
        std::exit(JournalWriterChild()); // a normal exit, as a process ending its work
    else if (std::strcmp(role, "journal-reader") == 0)
        std::exit(JournalReaderChild());
    // Ends the process at once, without exit handlers or static destructors. The two journal roles
    // do not get here: they leave through std::exit, which runs both.
    std::_Exit(code);
}();

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that the flags below are set for this test's folder and nothing touches
        // the user's own registry.
        SetRegistryFolder(m_folder.c_str());
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
            SetRegistryHiveReadOnly(root, FALSE);
    }
    // Lets go of the temporary folder before the fixture's members are destroyed and m_temp with
    // them.
    void TearDown() override { SetRegistryFolder(nullptr); }

    // Must stay above m_folder, which is initialised from it; members are initialised in the order
    // they are declared.
    TempFolder m_temp;
    const std::string m_folder = m_temp.Path();
};

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheCacheAndTheFile) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    // The s suffix keeps nulls inside the bytes, where a plain literal would end at the first one.
    // The rows cover empty data, the default value with its empty name, a type number the registry
    // has no name for, a name beyond ASCII and a value of 5000 bytes.
    const std::vector<Case> cases = {
        {"None", REG_NONE, ""},
        {"Text", REG_SZ, "Brevant\0"s},
        {"Empty text", REG_SZ, "\0"s},
        {"Expand", REG_EXPAND_SZ, "%TEMP%\\log\0"s},
        {"Binary", REG_BINARY, "\x00\x01\xFF\x80"s},
        {"Empty binary", REG_BINARY, ""},
        {"Dword", REG_DWORD, "\x78\x56\x34\x12"s},
        {"Multi", REG_MULTI_SZ, "a\0bc\0\0"s},
        {"Qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
        {"", REG_SZ, "default\0"s},
        {"Other type", 0x1234, "\x01"s},
        {"Caf\xE9", REG_BINARY, std::string(5000, '\xAB')},
    };
    CKey key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key), ERROR_SUCCESS);
    for (const Case& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.bytes), ERROR_SUCCESS) << c.name;

    // A failed ASSERT leaves this lambda and not the test, so the reload below is still tried.
    auto check = [&](HKEY k, const char* when) {
        for (const Case& c : cases) {
            auto value = Get(k, c.name);
            ASSERT_TRUE(value) << c.name << " " << when;
            EXPECT_EQ(value->first, c.type) << c.name << " " << when;
            EXPECT_EQ(value->second, c.bytes) << c.name << " " << when;
        }
    };
    check(key, "cached");
    // A null name is the default value, as the empty one.
    EXPECT_EQ(Get(key, nullptr)->second, "default\0"s);

    // Fresh hives read everything back from the file.
    key.Reset();
    {
        // Moving to another folder and back makes the registry drop what it holds of this one. The
        // other folder is removed at the end of the block, when it is no longer in use.
        TempFolder other;
        SetRegistryFolder(other.Path().c_str());
        SetRegistryFolder(m_folder.c_str());
    }
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
    check(key, "reloaded");
    // Rules out values that were doubled or invented by the reload.
    EXPECT_EQ(ValueNames(key).size(), cases.size());
}

TEST_F(RegistryTest, QueryReportsSizesStrictly) {
    CKey key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Sizes", key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Five", REG_BINARY, "12345"), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Empty", REG_BINARY, ""), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // With no buffer the call succeeds and tells type and size.
    EXPECT_EQ(RegQueryValueExA(key, "Five", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 5u);

    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);
    // Four bytes of room for five: the call fails, reports the size needed and leaves the buffer
    // alone, which the 0xCC fill makes visible.
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Five", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[0], 0xCC);
    // A room of 0 with a real buffer is not a question about the size; it fails as any buffer that
    // is too small does.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Five", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    size = 5;
    EXPECT_EQ(RegQueryValueExA(key, "Five", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "12345");
    // Nothing is written past the data, not even a closing null.
    EXPECT_EQ(buffer[5], 0xCC);
    size = 0;
    // An empty value fits into no room at all, so this succeeds where the five bytes above did
    // not.
    EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);

    size = 8;
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, buffer, &size),
              ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, as its room would be unknown.
    EXPECT_EQ(RegQueryValueExA(key, "Five", nullptr, &type, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Five", &reserved, &type, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    // Three bytes are promised but no data is given.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, NamesIgnoreTheCaseOfAsciiLettersOnly) {
    CKey key, same;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key), ERROR_SUCCESS);
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\brevant", same, KEY_READ, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    ASSERT_EQ(SetDword(key, "Frame Rate", 25), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "FRAME RATE", 30), ERROR_SUCCESS);
    // The handle was opened under another spelling and the value is asked for in a third, yet both
    // reach the one value. 30 is 0x1E, low byte first.
    EXPECT_EQ(Get(same, "frame rate")->second, "\x1E\0\0\0"s);
    // The name keeps the case it was first given.
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Frame Rate"});

    // \xC9 and \xE9 are an upper and a lower case letter in Latin-1. Bytes beyond ASCII must match
    // exactly, so the first query fails on its first byte, while the second differs only in the T.
    ASSERT_EQ(SetDword(key, "\xC9t\xE9", 1), ERROR_SUCCESS);
    EXPECT_FALSE(Get(key, "\xE9T\xE9").has_value());
    EXPECT_TRUE(Get(key, "\xC9T\xE9").has_value());

    CKey sub;
    ASSERT_EQ(Create(key, "\xC9t\xE9", sub), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(key, "\xE9t\xE9", 0, KEY_READ, sub.Out()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"\xC9t\xE9"});
}

TEST_F(RegistryTest, EnumerationOrder) {
    CKey key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Order", key), ERROR_SUCCESS);

    // Values: in the order they were first set.
    for (const char* name : {"b", "A", "c"})
        ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
    // Overwrites "A" under another spelling, which must not move it in the order.
    ASSERT_EQ(SetDword(key, "a", 2), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"b", "A", "c"}));
    // A deleted value loses its place: set again, "b" goes to the end.
    ASSERT_EQ(RegDeleteValueA(key, "B"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "b", 3), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A", "c", "b"}));

    // Subkeys: by name, A-Z folded to upper case, so "_" sorts after the letters.
    for (const char* name : {"beta", "_x", "Alpha", "zeta", "Gamma"}) {
        CKey sub;
        ASSERT_EQ(Create(key, name, sub, KEY_ALL_ACCESS, nullptr, "Cls"), ERROR_SUCCESS);
    }
    // Folded to upper case, beta compares as BETA and falls between Alpha and Gamma. "_" is 0x5F,
    // above "Z" at 0x5A but below "a" at 0x61, so folding to lower case would put it first.
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"Alpha", "beta", "Gamma", "zeta", "_x"}));

    char name[8], className[8];
    DWORD nameSize = sizeof name, classSize = sizeof className;
    FILETIME lastWrite{};
    ASSERT_EQ(RegEnumKeyExA(key, 3, name, &nameSize, nullptr, className, &classSize, &lastWrite),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "zeta");
    // The length given back leaves out the terminator, though the room asked for must include it.
    EXPECT_EQ(nameSize, 4u);
    EXPECT_STREQ(className, "Cls");
    EXPECT_NE(AsNumber(lastWrite), 0u);
    nameSize = 4; // no room for the terminator
    EXPECT_EQ(RegEnumKeyExA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    nameSize = sizeof name;
    // Five subkeys have the indexes 0 to 4.
    EXPECT_EQ(RegEnumKeyExA(key, 5, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    BYTE data[4];
    // Two bytes of room for a four-byte value: the call fails, but the name and the size needed
    // are still filled in.
    DWORD dataSize = 2, type = 0;
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, &type, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_STREQ(name, "c");
    EXPECT_EQ(dataSize, 4u);
    // Even a name of one character needs room for two, because of its terminator.
    nameSize = 1;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, QueryInfoKeyReportsCountsLengthsClassAndTime) {
    std::uint64_t before = 0;
    {
        FILETIME now{};
        CKey probe;
        ASSERT_EQ(Create(HKEY_USERS, "Probe", probe), ERROR_SUCCESS);
        // Takes the registry's own time stamp of a new key as the starting time, so the checks
        // below compare like with like and need no other clock.
        RegQueryInfoKeyA(probe, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, &now);
        before = AsNumber(now);
    }
    CKey key, sub;
    ASSERT_EQ(Create(HKEY_USERS, "Info", key, KEY_ALL_ACCESS, nullptr, "Settings"), ERROR_SUCCESS);
    ASSERT_EQ(Create(key, "Longest subkey", sub, KEY_ALL_ACCESS, nullptr, "Class"), ERROR_SUCCESS);
    // From here on sub is the handle of "Short", whose time is compared at the end.
    ASSERT_EQ(Create(key, "Short", sub), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Longest value name", REG_BINARY, "12"), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "v", REG_BINARY, "123456"), ERROR_SUCCESS);

    char className[16];
    DWORD classSize = sizeof className, subKeys = 0, maxSubKey = 0, maxClass = 0, values = 0,
          maxValueName = 0, maxValue = 0, security = 7;
    FILETIME lastWrite{};
    ASSERT_EQ(RegQueryInfoKeyA(key, className, &classSize, nullptr, &subKeys, &maxSubKey, &maxClass,
                               &values, &maxValueName, &maxValue, &security, &lastWrite),
              ERROR_SUCCESS);
    EXPECT_STREQ(className, "Settings");
    EXPECT_EQ(classSize, 8u);
    // Lengths count characters without terminators: 14 for "Longest subkey", 18 for "Longest value
    // name", 5 for the class "Class". The largest value is 6 bytes. The longest of each may belong
    // to different entries.
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(maxSubKey, 14u);
    EXPECT_EQ(maxClass, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 18u);
    EXPECT_EQ(maxValue, 6u);
    // The variable started at 7, so the 0 was written by the call.
    EXPECT_EQ(security, 0u);
    // Checked before the difference below, which is unsigned and would wrap to a huge number if
    // the time lay before the start. 600000000 units of 100 ns are 60 seconds.
    EXPECT_GE(AsNumber(lastWrite), before);
    // Within a minute of the time taken through the probe key.
    EXPECT_LT(AsNumber(lastWrite) - before, 600000000u);

    // "Settings" has 8 characters and needs 9 with its terminator. The size reported is again the
    // 8 without it.
    classSize = 8;
    EXPECT_EQ(RegQueryInfoKeyA(key, className, &classSize, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(classSize, 8u);

    // A write moves the key's time on; a subkey's time shows in the enumeration.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Deleting a value counts as a write to the key. The short sleep before it keeps the two times
    // apart.
    ASSERT_EQ(RegDeleteValueA(key, "v"), ERROR_SUCCESS);
    FILETIME later{};
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &later);
    EXPECT_GT(AsNumber(later), AsNumber(lastWrite));
    FILETIME subTime{}, enumTime{};
    RegQueryInfoKeyA(sub, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &subTime);
    char name[16];
    DWORD nameSize = sizeof name;
    // By name "Short" comes after "Longest subkey", so it has index 1.
    ASSERT_EQ(RegEnumKeyExA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, &enumTime),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Short");
    EXPECT_EQ(AsNumber(enumTime), AsNumber(subTime));
}

TEST_F(RegistryTest, CreateMakesTheWholePathAndOpenFindsIt) {
    CKey key, other;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin\\Network", key, KEY_ALL_ACCESS,
                     &disposition, "Net"),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // A backslash at the end is allowed and names the same key. The class passed along is ignored,
    // since the key exists already.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin\\Network\\", other,
                     KEY_ALL_ACCESS, &disposition, "Other"),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // The class goes to the last key of the path and stays what it was at creation.
    char className[8];
    DWORD classSize = sizeof className;
    ASSERT_EQ(RegQueryInfoKeyA(other, className, &classSize, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(className, "Net");
    // The keys made on the way to the last one have an empty class.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ, other.Out()),
              ERROR_SUCCESS);
    classSize = sizeof className;
    ASSERT_EQ(RegQueryInfoKeyA(other, className, &classSize, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(className, "");

    // An empty path gives a second handle to the same key.
    ASSERT_EQ(RegOpenKeyExA(key, "", 0, KEY_ALL_ACCESS, other.Out()), ERROR_SUCCESS);
    // The two handles differ but share the key, so a value set through one is seen through the
    // other.
    EXPECT_NE(static_cast<HKEY>(other), static_cast<HKEY>(key));
    ASSERT_EQ(SetDword(other, "Seen", 1), ERROR_SUCCESS);
    EXPECT_TRUE(Get(key, "Seen").has_value());

    // Starts as something other than null, to show that a failed open clears it.
    HKEY result = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &result),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(result, nullptr);

    struct PathCase {
        const char* path;
        LONG error;
    };
    // One character too long: 255 is the longest name for a key, as the create further down shows.
    const std::string longName(256, 'n');
    // A leading backslash and a doubled one are bad paths, while a name that is too long is a bad
    // parameter. Create and open must agree on each.
    for (const PathCase& c : {PathCase{"\\Software", ERROR_BAD_PATHNAME},
                              PathCase{"Software\\\\Brevant", ERROR_BAD_PATHNAME},
                              PathCase{longName.c_str(), ERROR_INVALID_PARAMETER}}) {
        EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, c.path, other), c.error) << c.path;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, other.Out()), c.error)
            << c.path;
    }
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, std::string(255, 'n').c_str(), other), ERROR_SUCCESS);
    // Keys that live only until a restart are refused outright and not stored as lasting ones.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Volatile", 0, "", REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, other.Out(), nullptr),
              ERROR_NOT_SUPPORTED);
}

TEST_F(RegistryTest, OpeningAndReadingNeverCreateAFile) {
    // This folder does not exist yet, so the test can tell whether any call makes it.
    const std::string folder = m_folder + "/hives";
    SetRegistryFolder(folder.c_str());
    CKey key;
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ | KEY_WRITE, key.Out()),
        ERROR_FILE_NOT_FOUND);
    // The root exists before its file does, and is empty.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, key.Out()), ERROR_SUCCESS);
    EXPECT_FALSE(Get(key, "NTSC Mode").has_value());
    EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE).empty());
    // Starts at 9, so the 0 checked below must come from the call.
    DWORD subKeys = 9;
    EXPECT_EQ(RegQueryInfoKeyA(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, &subKeys, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    // Flushing and deleting on a hive without a file answer as an empty hive would, and make
    // nothing on disk either.
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(HKEY_LOCAL_MACHINE, "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(folder));

    CKey created;
    // The first key created makes the folder and the file of its own root; the other roots get
    // none.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", created), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(folder + "/HKEY_LOCAL_MACHINE.db"));
    EXPECT_FALSE(fs::exists(folder + "/HKEY_CURRENT_USER.db"));
    // The handle opened on the empty root now sees the new hive.
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"Software"});
    EXPECT_EQ(RegFlushKey(created), ERROR_SUCCESS);
}

// The hives hold passwords: the folders the registry makes and the files of a new hive
// are their owner's alone whatever the umask lets through; what exists keeps its mode.
TEST_F(RegistryTest, NewHivesAndTheirFoldersAreOwnerOnly) {
    // This mask would let others read new files and enter new folders, so the owner-only modes
    // found below must be set by the registry itself. The former mask is put back at the end.
    mode_t mask = umask(022);
    fs::create_directory(m_folder + "/shared");
    fs::permissions(m_folder + "/shared", fs::perms(0755));
    // Two levels are missing below the folder that exists, so both the one in between and the last
    // are checked.
    const std::string folder = m_folder + "/shared/made/hives";
    SetRegistryFolder(folder.c_str());
    CKey key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key), ERROR_SUCCESS);
    // The length 7 takes in the terminator of the six letters.
    ASSERT_EQ(Set(key, "Password", REG_SZ, std::string_view("secret", 7)), ERROR_SUCCESS);
    EXPECT_EQ(fs::status(m_folder + "/shared").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(m_folder + "/shared/made").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
    int files = 0;
    // Goes through whatever files lie there, so those beside the database are held to the same
    // mode.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.status().permissions(), fs::perms(0600)) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 2); // the hive and its counter at least

    // A hive made before keeps the mode it was given.
    fs::permissions(folder + "/HKEY_LOCAL_MACHINE.db", fs::perms(0640));
    // Another write to the existing hive, which must not set its mode back to 0600.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Other", key), ERROR_SUCCESS);
    EXPECT_EQ(fs::status(folder + "/HKEY_LOCAL_MACHINE.db").permissions(), fs::perms(0640));
    umask(mask);
}

TEST_F(RegistryTest, AHiveFileOfAnotherKindFailsCleanly) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Makes a real SQLite file with a table of its own and keeps its bytes, so the second case
    // passes as a database and fails for lack of the right tables.
    sqlite3* db = nullptr;
    const std::string other = m_folder + "/other.db";
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ifstream in(other, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being read as the declaration
    // of a function.
    const std::string foreign((std::istreambuf_iterator<char>(in)), {});
    for (const Case& c : {Case{"garbage", std::string(4096, 'x')},
                          Case{"a database without the registry's tables", foreign}}) {
        {
            // The block closes the stream, so all bytes are in the file before the registry opens
            // it.
            std::ofstream out(m_folder + "/HKEY_USERS.db", std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        // Setting the folder again makes the registry open the new file and not go on with what it
        // found in the round before.
        SetRegistryFolder(m_folder.c_str());
        CKey key;
        EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "Software", 0, KEY_READ, key.Out()),
                  ERROR_REGISTRY_CORRUPT)
            << c.what;
        // Writing must fail as reading does; a foreign file is not to be given the registry's
        // tables.
        EXPECT_EQ(Create(HKEY_USERS, "Software", key), ERROR_REGISTRY_CORRUPT) << c.what;
        EXPECT_EQ(SetDword(HKEY_USERS, "Value", 1), ERROR_REGISTRY_CORRUPT) << c.what;
    }
}

TEST_F(RegistryTest, DeleteRules) {
    CKey parent, child, grandchild;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Parent", parent), ERROR_SUCCESS);
    // One call makes both levels.
    ASSERT_EQ(Create(parent, "Child\\Grandchild", grandchild), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(parent, "Child", 0, KEY_ALL_ACCESS, child.Out()), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(child, "Value", 1), ERROR_SUCCESS);

    // A key with subkeys stays.
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SubkeyNames(parent), std::vector<std::string>{"Child"});

    // The key to delete may be a path below the handle, in any case of letters.
    EXPECT_EQ(RegDeleteKeyA(parent, "child\\GRANDCHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child\\Grandchild"), ERROR_FILE_NOT_FOUND);
    // A handle outlives its key: reads and writes through it answer that the key is gone, but it
    // can still be closed properly.
    EXPECT_EQ(RegQueryValueExA(grandchild, "x", nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(grandchild, "x", 1), ERROR_KEY_DELETED);
    // Detached first, so the CKey does not close the handle a second time.
    EXPECT_EQ(RegCloseKey(grandchild.Detach()), ERROR_SUCCESS);

    // Now without subkeys, the key can go, together with the value it still has and although a
    // handle to it is open.
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(parent).empty());
    // A key made again under the same name starts without the old values.
    ASSERT_EQ(Create(parent, "Child", child), ERROR_SUCCESS);
    EXPECT_TRUE(ValueNames(child).empty());

    // Without a name the call would mean the key itself, and that is refused.
    EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetDword(parent, "Present", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(parent, "PRESENT"), ERROR_SUCCESS);
    EXPECT_FALSE(Get(parent, "Present").has_value());
}

TEST_F(RegistryTest, HandlesCarryTheRightsTheyWereOpenedWith) {
    CKey setup, reader, writer, both;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", setup), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(setup, "NTSC Mode", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ, reader.Out()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_WRITE, writer.Out()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, 0x2001F, both.Out()),
              ERROR_SUCCESS);

    EXPECT_TRUE(Get(reader, "NTSC Mode").has_value());
    // The rights asked for at the opening bind the handle, even though the same process has other
    // handles that may write.
    EXPECT_EQ(SetDword(reader, "NTSC Mode", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(reader, "NTSC Mode"), ERROR_ACCESS_DENIED);
    CKey sub;
    EXPECT_EQ(Create(reader, "New", sub), ERROR_ACCESS_DENIED);

    // Write access does not include reading: the query is refused and the helper returns nothing.
    EXPECT_FALSE(Get(writer, "NTSC Mode").has_value());
    EXPECT_TRUE(SubkeyNames(writer).empty());
    EXPECT_EQ(SetDword(writer, "NTSC Mode", 0), ERROR_SUCCESS);

    // Shows that the write through the write-only handle arrived.
    EXPECT_EQ(Get(both, "NTSC Mode")->second, "\0\0\0\0"s);
    EXPECT_EQ(Create(both, "New", sub), ERROR_SUCCESS);
    // Opening an existing subkey needs no right on the parent.
    EXPECT_EQ(Create(reader, "New", sub), ERROR_SUCCESS);
}

TEST_F(RegistryTest, HandlesAreCheckedAndRootsNeverClose) {
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(
        RegQueryValueExA(reinterpret_cast<HKEY>(0x1234), "x", nullptr, nullptr, nullptr, nullptr),
        ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(nullptr), ERROR_INVALID_HANDLE);

    // A bare handle, since closing it twice is the point here.
    HKEY first = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Key", 0, "", 0, KEY_ALL_ACCESS, nullptr, &first,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    // A new handle in the same slot does not revive the closed one.
    CKey second;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Key", 0, KEY_READ, second.Out()), ERROR_SUCCESS);
    // Handle values are not reused straight away, so a stale one is caught and does not reach
    // another key.
    EXPECT_NE(static_cast<HKEY>(second), first);
    EXPECT_EQ(RegQueryInfoKeyA(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);

    // Closing a root answers success and changes nothing: the root still works in the next line.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Key"});
    // The 32-bit form of a root names the same root.
    EXPECT_EQ(SubkeyNames(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u))),
              std::vector<std::string>{"Key"});
    // The root constants are 32-bit numbers widened with their sign, so on a 64-bit system
    // 0x80000002 becomes 0xFFFFFFFF80000002.
    EXPECT_EQ(
        reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE),
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000002u))));
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesEveryWrite) {
    CKey setup, writable;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", setup), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(setup, "NTSC Mode", 1), ERROR_SUCCESS);
    // Opened before the hive is made read-only, to see whether a handle that already has write
    // rights is stopped as well.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_ALL_ACCESS, writable.Out()),
        ERROR_SUCCESS);
    ASSERT_EQ(SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE), ERROR_SUCCESS);

    CKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
    EXPECT_TRUE(Get(key, "NTSC Mode").has_value());
    // Asking for any right to write fails at the opening, although nothing has been written yet.
    for (REGSAM access : {REGSAM{KEY_READ | KEY_WRITE}, KEY_WRITE, KEY_SET_VALUE, KEY_ALL_ACCESS})
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant", 0, access, key.Out()),
                  ERROR_ACCESS_DENIED)
            << access;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\New", key, KEY_READ), ERROR_ACCESS_DENIED);
    // Create with read access works as an open when the key exists. It also gives key a handle
    // again, which the check of the value below reads through.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key, KEY_READ), ERROR_SUCCESS);
    // Handles and roots that carry write rights cannot write either.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Root value", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(writable, "NTSC Mode", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(writable, "NTSC Mode"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brevant"), ERROR_ACCESS_DENIED);
    // The value is still 1, so the refused calls changed nothing.
    EXPECT_EQ(Get(key, "NTSC Mode")->second, "\x01\0\0\0"s);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);

    // Other hives stay writable; a read-only hive without a file never gets one.
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Software\\Brevant", key), ERROR_SUCCESS);
    ASSERT_EQ(SetRegistryHiveReadOnly(HKEY_USERS, TRUE), ERROR_SUCCESS);
    EXPECT_EQ(Create(HKEY_USERS, "Default", key), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(m_folder + "/HKEY_USERS.db"));

    ASSERT_EQ(SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE), ERROR_SUCCESS);
    // The handle kept its rights all along; only the hive stood in the way.
    EXPECT_EQ(SetDword(writable, "NTSC Mode", 0), ERROR_SUCCESS);
    // The setting belongs to a whole hive, so an ordinary key handle is refused.
    EXPECT_EQ(SetRegistryHiveReadOnly(writable, TRUE), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ReadOnlyHiveFromTheEnvironment) {
    CKey key;
    // The child cannot make this key, as its hive is read-only there, so it has to exist before
    // the child starts.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Brevant", key), ERROR_SUCCESS);
    // HKEY_LOCAL_MACHINE stands second, after a comma and a space, so the child's refused open
    // shows that the list is read beyond its first name.
    pid_t child = SpawnChild({"RAVLIN_REGISTRY_TEST_CHILD=readonly",
                              "RAVLIN_REGISTRY_READONLY=hkey_users, HKEY_LOCAL_MACHINE",
                              "RAVLIN_REGISTRY_DIR=" + m_folder});
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(RegistryTest, TwoProcessesShareOneHive) {
    // Neither process has the hive yet: both create it and the key at the same time.
    CKey root;
    // Opens the root while the hive has no file. The same handle must show the new key at the end.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, root.Out()), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root).empty());

    pid_t child =
        SpawnChild({"RAVLIN_REGISTRY_TEST_CHILD=share", "RAVLIN_REGISTRY_DIR=" + m_folder});
    ASSERT_GT(child, 0);
    CKey key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Shared", key), ERROR_SUCCESS);
    // Runs while the child writes its own values into the same key, so each process has to cope
    // with the other's writes.
    for (int i = 0; i < kValuesPerProcess; ++i)
        ASSERT_EQ(SetDword(key, ("Parent " + std::to_string(i)).c_str(), static_cast<DWORD>(i)),
                  ERROR_SUCCESS);
    // Written after the last value, since the child takes it as the sign that all of them are
    // there.
    ASSERT_EQ(SetDword(key, "Turn", 1), ERROR_SUCCESS);

    // This process keeps answering 1 from its cache until the child's write moves the
    // hive's counter.
    EXPECT_TRUE(WaitUntil([&] { return GetDword(key, "Turn") == 2u; }));
    // The child set the turn to 2 after its own writes, so none of its values may be missing now.
    for (int i = 0; i < kValuesPerProcess; ++i)
        EXPECT_EQ(GetDword(key, ("Child " + std::to_string(i)).c_str()), static_cast<DWORD>(i))
            << i;
    // Lets the child end; without it the child would wait until its time runs out and exit with
    // 15.
    ASSERT_EQ(SetDword(key, "Turn", 3), ERROR_SUCCESS);
    EXPECT_EQ(WaitChild(child), 0);
    // 150 values from each process and the one they take turns on make 301.
    EXPECT_EQ(ValueNames(key).size(), 2u * kValuesPerProcess + 1);
    EXPECT_EQ(SubkeyNames(root), std::vector<std::string>{"Software"});
}

// Eight writers and two readers on one hive: the journal stays bounded while they run and
// is small once the writers have ended, and no write is lost.
TEST_F(RegistryTest, TheJournalStaysSmallUnderWritersAndReaders) {
    CKey stop;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Stop", stop), ERROR_SUCCESS);
    std::vector<pid_t> readers, writers;
    std::string folder = "RAVLIN_REGISTRY_DIR=" + m_folder;
    // The readers start first and go on after the writers end, so the journal is measured while
    // the hive is still being read.
    for (int i = 0; i < kJournalReaders; ++i)
        readers.push_back(SpawnChild({"RAVLIN_REGISTRY_TEST_CHILD=journal-reader", folder}));
    for (int i = 0; i < kJournalWriters; ++i)
        writers.push_back(SpawnChild({"RAVLIN_REGISTRY_TEST_CHILD=journal-writer",
                                      "RAVLIN_REGISTRY_TEST_WRITER=" + std::to_string(i), folder}));
    for (pid_t writer : writers)
        EXPECT_EQ(WaitChild(writer), 0);
    // SQLite keeps its write-ahead log in a file named after the database with "-wal" added.
    std::string journal = m_folder + "/HKEY_LOCAL_MACHINE.db-wal";
    // A missing journal counts as 0 bytes: SQLite removes the file when the last connection closes
    // cleanly.
    auto journalSize = [&] {
        std::error_code ec;
        auto size = fs::file_size(journal, ec);
        return ec ? 0 : size;
    };
    // The limit is 4 MiB, after 8 times 5000 writes.
    EXPECT_LT(journalSize(), 4u << 20) << "with the readers still running";
    // Releases the readers, which look at this value before each round.
    ASSERT_EQ(SetDword(stop, "Stop", 1), ERROR_SUCCESS);
    for (pid_t reader : readers)
        EXPECT_EQ(WaitChild(reader), 0);
    for (int i = 0; i < kJournalWriters; ++i) {
        CKey key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                ("Software\\Writer " + std::to_string(i)).c_str(), 0, KEY_READ,
                                key.Out()),
                  ERROR_SUCCESS);
        // The last eight writes were 4992 to 4999, so Value v must hold 4992 + v; anything else is
        // a lost write.
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(GetDword(key, ("Value " + std::to_string(v)).c_str()),
                      static_cast<DWORD>(kWritesPerWriter - 8 + v));
    }
    SetRegistryFolder(nullptr); // this process's last connection goes too
    EXPECT_LT(journalSize(), 1u << 20);
}

// The hive's change counter file cut short (or emptied, or filled with junk) while this
// process has it mapped: no call may crash; reads still give the database's values, and a
// change made meanwhile by another connection is seen; the next write restores the file.
TEST_F(RegistryTest, ADamagedCounterFileCostsTheCacheAndNothingElse) {
    CKey key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Counter", key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Value", 1), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, "Value"), 1u);
    EXPECT_EQ(GetDword(key, "Value"), 1u); // from the remembered read
    std::string counter = m_folder + "/HKEY_CURRENT_USER.db-counter";
    std::string database = m_folder + "/HKEY_CURRENT_USER.db";
    // Another writer that bypasses the counter: only a dropped cache can see its change.
    auto writeBehind = [&](DWORD value) {
        // Writes straight into the database file. The value must be a single digit, since it is
        // set into the hex text after a 0: 4 gives x'04000000', a DWORD with its low byte first.
        // The name is cast to a blob because SQLite does not treat text and a blob as equal.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        // Waits up to 10 seconds if the registry's own connection holds a lock.
        sqlite3_busy_timeout(db, 10000);
        std::string sql = "UPDATE vals SET data=x'0" + std::to_string(value) +
                          "000000' WHERE name=CAST('Value' AS BLOB)";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };

    // Touching a mapped page that lies past the end of its file raises SIGBUS, so with the file
    // emptied a careless look at the counter would end the process.
    ASSERT_EQ(truncate(counter.c_str(), 0), 0);
    writeBehind(2);
    // The remembered value is 1, so a 2 can only come from the database. Asked twice, to see that
    // the first read did not bring the old value back.
    EXPECT_EQ(GetDword(key, "Value"), 2u);
    EXPECT_EQ(GetDword(key, "Value"), 2u);

    ASSERT_EQ(truncate(counter.c_str(), 0), 0);
    // A write to a different value. It has to bring back the counter's 8 bytes without disturbing
    // what the other connection wrote.
    ASSERT_EQ(SetDword(key, "Other", 9), ERROR_SUCCESS);
    EXPECT_EQ(fs::file_size(counter), 8u) << "the write restores the counter";
    EXPECT_EQ(GetDword(key, "Other"), 9u);
    EXPECT_EQ(GetDword(key, "Value"), 2u);

    // Cut to a few bytes, then junk; each time the next read is whole.
    ASSERT_EQ(truncate(counter.c_str(), 3), 0);
    writeBehind(4);
    EXPECT_EQ(GetDword(key, "Value"), 4u);
    // This time the length is right and only the contents are junk, so checking the file's size
    // would not notice it.
    OverwriteFile(counter, std::string(8, '\xFF'));
    writeBehind(5);
    EXPECT_EQ(GetDword(key, "Value"), 5u);
    // After an ordinary write the reads must follow again, the second one too, which may come from
    // memory.
    ASSERT_EQ(SetDword(key, "Value", 6), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, "Value"), 6u);
    EXPECT_EQ(GetDword(key, "Value"), 6u);
}

TEST_F(RegistryTest, RememberedReadsFollowEveryChange) {
    CKey parent, key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Parent", parent), ERROR_SUCCESS);
    ASSERT_EQ(Create(parent, "Key", key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Value", 1), ERROR_SUCCESS);
    // The first read may fetch the value and the second may find it remembered, so the change
    // after them meets a filled memory.
    EXPECT_EQ(GetDword(key, "Value"), 1u);
    EXPECT_EQ(GetDword(key, "Value"), 1u);

    ASSERT_EQ(SetDword(key, "Value", 2), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, "Value"), 2u);
    // Joined at once, so the write from the other thread is over before the next read.
    std::thread([&] { SetDword(key, "Value", 3); }).join();
    EXPECT_EQ(GetDword(key, "Value"), 3u);
    ASSERT_EQ(RegDeleteValueA(key, "Value"), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, "Value"), std::nullopt);

    ASSERT_EQ(SetDword(key, "Value", 4), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, "Value"), 4u);
    // The value was read just before, yet a remembered 4 must not hide that its key is gone.
    ASSERT_EQ(RegDeleteKeyA(parent, "Key"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);

    ASSERT_EQ(SetDword(parent, "Value", 5), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(parent, "Value"), 5u);
    // Keeps the bare handle value after the close, to ask with it once more: what was remembered
    // for it must not answer.
    HKEY closed = parent.Detach();
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(closed, "Value", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);

    // A root names the hive of the folder in use.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Root value", 6), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Root value"), 6u);
    // A root is the same constant in any folder, so what was read in one must not answer for
    // another. Switching back finds the 6 in the first folder's file.
    TempFolder other;
    SetRegistryFolder(other.Path().c_str());
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Root value"), std::nullopt);
    SetRegistryFolder(m_folder.c_str());
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Root value"), 6u);
}

TEST_F(RegistryTest, ThreadsShareTheRegistry) {
    constexpr int kThreads = 4, kValues = 50;
    std::vector<std::thread> threads;
    // Has its full size from the start and one slot for each thread, so the threads write without
    // a lock. They count failures here, and the main thread checks them after joining.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread has a key of its own and a handle to the one they all write into, so
            // both separate and shared writes run side by side.
            CKey own, shared;
            std::string path = "Threads\\T" + std::to_string(t);
            // The comparison adds 1 for a failure and 0 otherwise.
            failures[t] += Create(HKEY_CURRENT_USER, path.c_str(), own) != ERROR_SUCCESS;
            failures[t] += Create(HKEY_CURRENT_USER, "Threads", shared) != ERROR_SUCCESS;
            for (int i = 0; i < kValues; ++i) {
                std::string name = std::to_string(t) + "." + std::to_string(i);
                failures[t] += SetDword(own, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS;
                failures[t] +=
                    SetDword(shared, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS;
                failures[t] += !Get(own, name.c_str()).has_value();
                // Cannot rightly be empty, since this thread's own key lies below the shared one.
                failures[t] += SubkeyNames(shared).empty();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    CKey shared;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Threads", 0, KEY_READ, shared.Out()),
              ERROR_SUCCESS);
    // The names start with the thread's number, so none overwrites another: 4 times 50 values, and
    // 4 subkeys.
    EXPECT_EQ(ValueNames(shared).size(), static_cast<size_t>(kThreads * kValues));
    EXPECT_EQ(SubkeyNames(shared).size(), static_cast<size_t>(kThreads));
}

TEST_F(RegistryTest, RemoteConnectGoesThroughTheHandler) {
    HKEY result = reinterpret_cast<HKEY>(1);
    // With no handler set, a remote machine cannot be found, and the result is cleared.
    EXPECT_EQ(RegConnectRegistryA("\\\\SERVER1", HKEY_LOCAL_MACHINE, &result), ERROR_BAD_NETPATH);
    EXPECT_EQ(result, nullptr);

    // The handler captures nothing, so what it was given comes out through statics.
    static std::string seen;
    static HKEY seenRoot;
    REGISTRY_CONNECT_HANDLER previous =
        SetRegistryConnectHandler([](LPCSTR machine, HKEY root, PHKEY) -> LONG {
            seen = machine;
            seenRoot = root;
            return ERROR_ACCESS_DENIED;
        });
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(RegConnectRegistryA("\\\\SERVER1", HKEY_USERS, &result), ERROR_ACCESS_DENIED);
    // The machine's name reaches the handler as it was passed, with its backslashes.
    EXPECT_EQ(seen, "\\\\SERVER1");
    EXPECT_EQ(seenRoot, HKEY_USERS);
    // The handler holds for the whole process, so it is removed for the tests that follow.
    SetRegistryConnectHandler(nullptr);

    // No machine name: the local root itself.
    EXPECT_EQ(RegConnectRegistryA(nullptr, HKEY_LOCAL_MACHINE, &result), ERROR_SUCCESS);
    EXPECT_EQ(result, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegConnectRegistryA("", HKEY_CURRENT_USER, &result), ERROR_SUCCESS);
    EXPECT_EQ(result, HKEY_CURRENT_USER);
    // Even for the local machine the key must be a root.
    EXPECT_EQ(RegConnectRegistryA(nullptr, reinterpret_cast<HKEY>(0x1234), &result),
              ERROR_INVALID_HANDLE);
}

// Restores an environment variable when the test ends.
class CEnvironment {
public:
    // Copies the old value, since the pointer from getenv may not survive a later setenv. The name
    // is kept as a pointer, so it must outlive the object, as a literal does.
    explicit CEnvironment(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name))
            m_old = value;
    }
    // A variable that did not exist is removed again, which is not the same as leaving it empty.
    ~CEnvironment() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    void Set(const std::string& value) { setenv(m_name, value.c_str(), 1); }
    void Unset() { unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(RegistryTest, FolderComesFromTheEnvironmentThenTheUsersConfigFolder) {
    CEnvironment folder("RAVLIN_REGISTRY_DIR"), config("XDG_CONFIG_HOME"), home("HOME");
    // A null stands for a variable that is not set. Each row takes one more away, so the next
    // choice in line has to be used.
    struct Case {
        const char* registryDir;
        const char* configHome;
        const char* home;
        const char* expected;
    };
    for (const Case& c : {Case{"/env", "/xdg", "/home", "/env"},
                          Case{nullptr, "/xdg", "/home", "/xdg/ravlin/registry"},
                          Case{nullptr, nullptr, "/home", "/home/.config/ravlin/registry"}}) {
        // Puts the test's folder in front of the value, so all the places tried lie inside it.
        auto place = [&](CEnvironment& variable, const char* value) {
            if (value)
                variable.Set(m_folder + value);
            else
                variable.Unset();
        };
        place(folder, c.registryDir);
        place(config, c.configHome);
        place(home, c.home);
        // With null the registry looks for its folder in the environment, so this has to come
        // after the variables are placed.
        SetRegistryFolder(nullptr);
        CKey key;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software", key), ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(m_folder + c.expected + "/HKEY_CURRENT_USER.db")) << c.expected;
        // The key is closed before its files are removed, and the next round starts without them.
        key.Reset();
        fs::remove_all(m_folder + c.expected);
    }
}

} // namespace
