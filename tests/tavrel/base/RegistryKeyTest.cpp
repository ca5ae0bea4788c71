/*
 * Checks how CRegistryKey stores values, reads them back, manages its handle, enumerates, deletes
 * and reports errors. The fixture creates a key in the current user's hive for each test. Raw and
 * direct registry calls go past the class, so a mistake made alike in setter and getter would
 * still show. A missing value or key is reported through the return value, whereas a refused
 * creation or write throws a CChainedException, which ExpectThrows examines and deletes.
 */
#include "tavrel/RegistryKey.h"

#include <gtest/gtest.h>

#include "platform/HostSettings.h"

#include <string>
#include <vector>

#include "support/RegistryFolder.h"
#include "tavrel/ChainedException.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    RegistryKeyTest() { m_key.Create(HKEY_CURRENT_USER, "Software\\Brevant\\Test"); }

    // The stored type and bytes of a value, straight from the registry.
    std::pair<DWORD, std::string> Raw(const char* name) {
        // A value over 256 bytes makes the query fail and then looks the same as a missing one, so
        // this suits short values only.
        BYTE data[256];
        DWORD type = 0, size = sizeof data;
        if (RegQueryValueExA(m_key, name, nullptr, &type, data, &size) != ERROR_SUCCESS)
            return {0xFFFFFFFF, ""};
        return {type, std::string(reinterpret_cast<char*>(data), size)};
    }

    // Runs f, which must throw a chained exception with that text over a system error.
    template <class F> void ExpectThrows(F f, const char* message) {
        try {
            f();
            ADD_FAILURE() << "no exception for " << message;
        } catch (CChainedException* e) {
            EXPECT_STREQ(e->GetMessage(), message);
            EXPECT_NE(e->GetInnerException(), nullptr);
            e->Delete();
        }
    }

    // Declared before m_key, so it is set up before the constructor creates the key and is
    // destroyed after m_key.
    RegistryFolder m_registry;
    CRegistryKey m_key;
};

using std::string_literals::operator""s;

TEST_F(RegistryKeyTest, EncodingsOfEveryType) {
    const GUID id = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    m_key.SetValue("text", "abc");
    m_key.SetValue("empty", "");
    m_key.SetValue("int", -2);
    m_key.SetValue("uint", 0x01020304u);
    m_key.SetValue("guid", id);
    m_key.SetValue("u64", ULONGLONG(0x0102030405060708));
    m_key.SetValue("rect", CRect(1, -2, 3, 4));
    m_key.SetValue("bytes", "\x01\x02", 2);
    CByteArray array;
    array.Add(9);
    m_key.SetValue("array", array);
    // Two digits form a byte and a dash separates bytes. Without dashes, 0A1B gives just 0A; an
    // empty text gives a value of no bytes; x1-2 gives a single zero byte.
    m_key.SetHexString("hex", "0A-1B-FF");
    m_key.SetHexString("hex short", "0A1B");
    m_key.SetHexString("hex empty", "");
    m_key.SetHexString("hex junk", "x1-2");

    struct Case {
        const char* name;
        DWORD type;
        // Stored text includes its terminating zero. The s suffix on the literals below keeps such
        // zeros, where a plain literal would end at the first one.
        std::string bytes;
    } cases[] = {
        {"text", REG_SZ, "abc\0"s},
        {"empty", REG_SZ, "\0"s},
        {"int", REG_DWORD, "\xFE\xFF\xFF\xFF"},
        {"uint", REG_DWORD, "\x04\x03\x02\x01"},
        {"guid", REG_SZ, "{12345678-9ABC-DEF0-0123-456789ABCDEF}\0"s},
        {"u64", REG_BINARY, "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {"rect", REG_BINARY, "\x01\0\0\0\xFE\xFF\xFF\xFF\x03\0\0\0\x04\0\0\0"s},
        {"bytes", REG_BINARY, "\x01\x02"},
        {"array", REG_BINARY, "\x09"},
        {"hex", REG_BINARY, "\x0A\x1B\xFF"},
        {"hex short", REG_BINARY, "\x0A"},
        {"hex empty", REG_BINARY, ""},
        {"hex junk", REG_BINARY, "\0"s},
    };
    // Numbers are stored lowest byte first: -2 is FE FF FF FF. A rectangle is four such numbers in
    // the order left, top, right, bottom, 16 bytes in all.
    for (const Case& c : cases) {
        auto [type, bytes] = Raw(c.name);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }

    CString text;
    int i = 0;
    unsigned int u = 0;
    GUID g{};
    ULONGLONG big = 0;
    CRect r;
    EXPECT_TRUE(m_key.GetValue("text", text));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(m_key.GetValue("int", i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(m_key.GetValue("uint", u));
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_TRUE(m_key.GetValue("guid", g));
    EXPECT_EQ(g, id);
    EXPECT_TRUE(m_key.GetValue("u64", big));
    EXPECT_EQ(big, 0x0102030405060708u);
    EXPECT_TRUE(m_key.GetValue("rect", r));
    EXPECT_EQ(r, CRect(1, -2, 3, 4));
}

TEST_F(RegistryKeyTest, GettersAreStrictAboutTypes) {
    m_key.SetValue("text", "5");
    m_key.SetValue("dword", 5);
    const char expand[] = "%TEMP%";
    RegSetValueExA(m_key, "expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand),
                   sizeof expand);
    // Two bytes without a terminating zero, as REG_SZ data may be. The getter has to end the text
    // by the stored size and return ab.
    RegSetValueExA(m_key, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2);

    int i = 7;
    CString text = "kept";
    GUID g{};
    EXPECT_FALSE(m_key.GetValue("text", i));
    EXPECT_FALSE(m_key.GetValue("dword", text));
    EXPECT_FALSE(m_key.GetValue("expand", text));
    EXPECT_FALSE(m_key.GetValue("missing", text));
    // The type fits, since a GUID is stored as text, but 5 is not a GUID.
    EXPECT_FALSE(m_key.GetValue("text", g));
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(text, "kept");
    EXPECT_TRUE(m_key.GetValue("unterminated", text));
    EXPECT_STREQ(text, "ab");
}

TEST_F(RegistryKeyTest, BinaryLengths) {
    m_key.SetValue("eight", "\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    m_key.SetValue("six", "\x01\x00\x02\x00\x03\x00", 6);
    m_key.SetValue("three", "\x01\x02\x03", 3);
    m_key.SetValue("none", "", 0);

    BYTE four[4] = {};
    EXPECT_FALSE(m_key.GetValue("eight", four, 4));
    BYTE buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(m_key.GetValue("three", buffer, 4)); // copied, but short
    // The fourth byte keeps its 9. Unlike the getters for text and numbers, this one can change
    // the buffer and still return false.
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{1, 2, 3, 9}));
    CRect r(5, 5, 5, 5);
    EXPECT_FALSE(m_key.GetValue("eight", r));

    CArray<int, int> ints;
    // The array getters divide the stored size by the element size: 8 / 4 gives 2 ints and 6 / 2
    // gives 3 words. A remainder, as in 6 / 4 or 3 / 2, is refused, and the int array then keeps
    // its two elements.
    EXPECT_TRUE(m_key.GetValue("eight", ints));
    ASSERT_EQ(ints.GetSize(), 2);
    EXPECT_EQ(ints[1], 2);
    EXPECT_FALSE(m_key.GetValue("six", ints));
    EXPECT_EQ(ints.GetSize(), 2);
    // A value of no bytes is a valid empty array: the call succeeds and removes the old elements.
    EXPECT_TRUE(m_key.GetValue("none", ints));
    EXPECT_EQ(ints.GetSize(), 0);

    CWordArray words;
    EXPECT_TRUE(m_key.GetValue("six", words));
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(words[2], 3);
    EXPECT_FALSE(m_key.GetValue("three", words));

    CByteArray bytes;
    EXPECT_TRUE(m_key.GetValue("three", bytes));
    EXPECT_EQ(bytes.GetSize(), 3);
}

TEST_F(RegistryKeyTest, HandlesOpenCloseAttach) {
    CRegistryKey empty;
    EXPECT_FALSE(empty.IsOpen());
    // Close throws when no key is held, so a caller that is not sure has to ask IsOpen first.
    ExpectThrows([&] { empty.Close(); }, "Failed attempting to close a registry key.");

    m_key.SetValue("v", 1);
    EXPECT_FALSE(m_key.Open(HKEY_CURRENT_USER, "Software\\Missing"));
    int v = 0;
    EXPECT_TRUE(m_key.GetValue("v", v)); // the key held before still works

    // Constructing from a handle opens a second handle to the same key, so the two objects do not
    // share one.
    CRegistryKey second(static_cast<HKEY>(m_key));
    EXPECT_TRUE(second.IsOpen());
    EXPECT_NE(static_cast<HKEY>(second), static_cast<HKEY>(m_key));
    EXPECT_TRUE(second.GetValue("v", v));

    // Detach hands the handle over: the object no longer holds it, and the caller has to close it.
    HKEY raw = second.Detach();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(RegCloseKey(raw), ERROR_SUCCESS);

    CRegistryKey parent;
    ASSERT_TRUE(parent.Open(HKEY_CURRENT_USER, "Software\\Brevant", KEY_READ));
    parent.Close();
    EXPECT_FALSE(parent.IsOpen());
}

TEST_F(RegistryKeyTest, FailuresThrowWithTheSystemError) {
    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
    CRegistryKey key;
    ExpectThrows([&] { key.Create(HKEY_LOCAL_MACHINE, "Software\\X"); },
                 "Failed attempting to create a registry key.");
    EXPECT_FALSE(key.IsOpen());

    // An empty subkey name opens the same key again, here with read rights alone, so a write
    // through this handle is refused although m_key may still write.
    ASSERT_TRUE(key.Open(m_key, "", KEY_READ));
    ExpectThrows([&] { key.SetValue("v", 1); }, "Failed attempting to set a registry value.");
}

TEST_F(RegistryKeyTest, EnumerationAndDeletion) {
    m_key.SetValue("b", 1);
    m_key.SetValue("a", "x");
    CRegistryKey child;
    child.Create(m_key, "Zeta\\Deep");
    child.SetValue("v", 1);
    child.Close();
    child.Create(m_key, "alpha");
    child.Close();

    CString name, className;
    DWORD type = 0;
    FILETIME time{};
    // Subkeys come in name order without regard to case, alpha before Zeta although it was made
    // later. Values come in the order they were set, b before a.
    ASSERT_TRUE(m_key.EnumKey(0, name, className, &time));
    EXPECT_STREQ(name, "alpha");
    EXPECT_NE(time.dwHighDateTime, 0u);
    ASSERT_TRUE(m_key.EnumKey(1, name, className, nullptr));
    EXPECT_STREQ(name, "Zeta");
    EXPECT_FALSE(m_key.EnumKey(2, name, className, nullptr));
    EXPECT_EQ(m_key.GetSubkeyCount(), 2);
    ASSERT_TRUE(m_key.EnumValue(0, name, type));
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_TRUE(m_key.EnumValue(1, name, type));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_FALSE(m_key.EnumValue(2, name, type));

    // Zeta goes together with its own subkey Deep, while the values of m_key stay.
    m_key.DeleteSubKeys();
    EXPECT_EQ(m_key.GetSubkeyCount(), 0);
    EXPECT_TRUE(m_key.EnumValue(1, name, type));

    child.Create(m_key, "again\\deeper");
    child.Close();
    m_key.DeleteContents();
    EXPECT_EQ(m_key.GetSubkeyCount(), 0);
    EXPECT_FALSE(m_key.EnumValue(0, name, type));
    // DeleteContents empties the key but leaves the key itself in place, so it can still be
    // opened.
    EXPECT_TRUE(CRegistryKey().Open(HKEY_CURRENT_USER, "Software\\Brevant\\Test"));

    m_key.SetValue("gone", 1);
    m_key.DeleteValue("gone");
    m_key.DeleteValue("never there");
    m_key.DeleteKey("never there");
    int v = 0;
    EXPECT_FALSE(m_key.GetValue("gone", v));
}

// Value names may be far longer than a key name; none may stop an enumeration.
TEST_F(RegistryKeyTest, LongValueNamesAreEnumeratedAndDeleted) {
    // 300 is beyond the 255 characters a key name may have, and 16383 is the longest value name
    // the registry takes. The short names after them show that the enumeration goes on past each
    // long one.
    const std::string longName(300, 'v');
    const std::string longest(16383, 'w');
    m_key.SetValue(longName.c_str(), 1);
    m_key.SetValue("after", 2);
    m_key.SetValue(longest.c_str(), 3);
    m_key.SetValue("last", 4);
    CRegistryKey child;
    child.Create(m_key, "child");
    child.SetValue(longName.c_str(), 5);
    child.Close();

    CString name;
    DWORD type = 0;
    const std::vector<std::string> expected = {longName, "after", longest, "last"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_key.EnumValue(i, name, type)) << i;
        EXPECT_EQ(std::string(static_cast<const char*>(name)), expected[i]);
        EXPECT_EQ(type, REG_DWORD);
    }
    EXPECT_FALSE(m_key.EnumValue(4, name, type));

    m_key.DeleteContents();
    EXPECT_FALSE(m_key.EnumValue(0, name, type));
    EXPECT_EQ(m_key.GetSubkeyCount(), 0);
}

TEST_F(RegistryKeyTest, DeletesPassTheRegistryResultOn) {
    m_key.SetValue("there", 1);
    CRegistryKey child;
    child.Create(m_key, "sub");
    child.Close();
    EXPECT_EQ(m_key.DeleteValue("there"), ERROR_SUCCESS);
    EXPECT_EQ(m_key.DeleteValue("there"), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m_key.DeleteKey("sub"), ERROR_SUCCESS);
    EXPECT_EQ(m_key.DeleteKey("sub"), LONG(ERROR_FILE_NOT_FOUND));
    CRegistryKey reader;
    // Access depends on the handle: this one may read but not delete, although m_key can write to
    // the same key.
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, "Software\\Brevant\\Test", KEY_READ));
    m_key.SetValue("kept", 1);
    EXPECT_EQ(reader.DeleteValue("kept"), LONG(ERROR_ACCESS_DENIED));
}

TEST_F(RegistryKeyTest, DeleteContentsStopsAtASubkeyItCannotOpen) {
    CRegistryKey child;
    child.Create(m_key, "locked");
    child.Close();
    CRegistryKey reader;
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, "Software\\Brevant\\Test", KEY_READ));
    SetRegistryHiveReadOnly(HKEY_CURRENT_USER, TRUE);
    // The text is the one Close gives when no key is held. The exception also ends the deletion,
    // which might otherwise meet the same subkey again and again.
    ExpectThrows([&] { reader.DeleteSubKeys(); }, "Failed attempting to close a registry key.");
    SetRegistryHiveReadOnly(HKEY_CURRENT_USER, FALSE);
    EXPECT_EQ(reader.GetSubkeyCount(), 1);
}

std::string g_machine;
// Takes the place of the network connection. A plain function pointer carries no context, so the
// name it receives goes into a global; the error it returns makes OpenRemoteKey answer false.
LONG RecordMachine(LPCSTR machine, HKEY, PHKEY) {
    g_machine = machine;
    return ERROR_BAD_NETPATH;
}

TEST_F(RegistryKeyTest, RemoteKeysGetTheUncPrefix) {
    REGISTRY_CONNECT_HANDLER previous = SetRegistryConnectHandler(&RecordMachine);
    EXPECT_FALSE(m_key.OpenRemoteKey("SERVER1", HKEY_LOCAL_MACHINE));
    EXPECT_EQ(g_machine, "\\\\SERVER1");
    // A name that already starts with two backslashes is passed on unchanged and not prefixed
    // twice.
    EXPECT_FALSE(m_key.OpenRemoteKey("\\\\SERVER1", HKEY_LOCAL_MACHINE));
    EXPECT_EQ(g_machine, "\\\\SERVER1");
    SetRegistryConnectHandler(previous);
    // A failed remote open leaves the key held before in place.
    EXPECT_TRUE(m_key.IsOpen());
}

} // namespace
