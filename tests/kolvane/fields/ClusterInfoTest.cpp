/*
 * Checks the server list of a cluster description and the forms it is saved in: a binary packet,
 * the registry with its older layouts, and an INI file. A sample of four servers goes through the
 * current forms, and the lists before and after are compared as "name:type" strings. Other tests
 * shorten the data, falsify a count or remove values, and then look at the error and at the
 * servers that remain loaded. The list matches server names without regard to case.
 */
#include "kolvane/ClusterInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/support/RecordStreams.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/IniFile.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/SystemInfo.h"

namespace {

// InitDefault derives the other values from the name. For the database server "Db1" these are TCP
// host "db1", SPX host "DB1", port and socket 5000, TCP on and SPX off.
CNetServerInfo Server(const char* name, eNetServerType type) {
    CNetServerInfo server;
    server.InitDefault(name, type);
    return server;
}

// "name:type" of each server, in order.
std::vector<std::string> Names(const CClusterInfo& cluster) {
    std::vector<std::string> names;
    for (int i = 0; i < cluster.GetServerCount(); ++i) {
        CNetServerInfo server = cluster.GetServer(i);
        names.push_back(std::string(server.GetServerName()) + ":" +
                        std::to_string(server.GetType()));
    }
    return names;
}

using N = std::vector<std::string>;

std::string Message(const resultCode& result) {
    return std::string(result.GetMessageString());
}

Bytes Packet(const CClusterInfo& cluster) {
    // CreatePacketData allocates the block and the caller has to free it, so the bytes are copied
    // out before safe_free.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    cluster.CreatePacketData(data, size);
    Bytes bytes(data, data + size);
    safe_free(data);
    return bytes;
}

// What decoding the bytes throws; empty when nothing is thrown.
std::string DecodeError(CClusterInfo& cluster, Bytes bytes) {
    try {
        cluster.DecodePacketData(bytes.data(), bytes.size());
    } catch (CException* e) {
        std::string text(GetExceptionMsg(e));
        e->Delete();
        // An exception without a text still has to differ from success, which is the empty string.
        return text.empty() ? "<exception>" : text;
    }
    return "";
}

CClusterInfo Sample() {
    CClusterInfo cluster;
    cluster.InitDefault("Main");
    cluster.AddServer(Server("Db1", eNetServerDatabase));
    cluster.AddServer(Server("Db2", eNetServerDatabase));
    cluster.AddServer(Server("Gate", eNetServerProxy));
    CNetServerInfo wire;
    wire.SetData("Wire", eNetServerWire, 0, 0, "", 1, 7004, "WIRE");
    const BYTE address[4] = {10, 0, 0, 9};
    wire.SetPrivateNet(address, 0);
    cluster.AddServer(wire);
    cluster.SetUseProxy(1);
    // Spelled differently from the server "Gate", so the proxy is found only by a match that
    // ignores case.
    cluster.SetProxyServerName("gate");
    cluster.SetUseDialup(1);
    return cluster;
}

} // namespace

TEST(ClusterInfo, ServerListRules) {
    CClusterInfo cluster;
    EXPECT_EQ(cluster.GetServerCount(), 0);
    EXPECT_FALSE(cluster.UseProxy());
    EXPECT_FALSE(cluster.UseDialup());
    cluster.InitDefault(nullptr);
    EXPECT_STREQ(cluster.GetClusterName(), "");

    EXPECT_TRUE(cluster.AddServer(Server("db1", eNetServerDatabase)));
    // A name is unique whatever its case and type, so a web server "DB1" cannot join the database
    // server "db1".
    EXPECT_FALSE(cluster.AddServer(Server("DB1", eNetServerWeb)));
    EXPECT_EQ(Names(cluster), (N{"db1:0"}));
    // A replacement has to match in type as well as in name. The next one does, and it brings its
    // own spelling along.
    EXPECT_FALSE(cluster.ReplaceServer(Server("db1", eNetServerWeb)));
    CNetServerInfo replacement = Server("DB1", eNetServerDatabase);
    replacement.SetData("DB1", eNetServerDatabase, 1, 6000, "h", 0, 1, "H");
    EXPECT_TRUE(cluster.ReplaceServer(replacement));
    EXPECT_EQ(Names(cluster), (N{"DB1:0"}));
    EXPECT_EQ(cluster.GetServer(0).GetTcpPort(), 6000);

    CNetServerInfo found;
    EXPECT_TRUE(cluster.GetServer("db1", found));
    EXPECT_EQ(found.GetTcpPort(), 6000);
    EXPECT_FALSE(cluster.GetServer("db2", found));
    EXPECT_FALSE(cluster.GetServer(5).IsValid());
    EXPECT_FALSE(cluster.GetServer(-1).IsValid());

    // The page's edits by position.
    EXPECT_TRUE(cluster.SetServerAt(0, Server("Arc", eNetServerArchive)));
    // With one server in the list, position 1 is already past the end. It is refused, so setting
    // by position cannot append.
    EXPECT_FALSE(cluster.SetServerAt(1, Server("X", eNetServerArchive)));
    EXPECT_TRUE(cluster.AddServer(Server("Web", eNetServerWeb)));
    EXPECT_FALSE(cluster.RemoveServerAt(2));
    EXPECT_TRUE(cluster.RemoveServerAt(0));
    EXPECT_EQ(Names(cluster), (N{"Web:7"}));
    EXPECT_FALSE(cluster.DeleteServer("arc"));
    EXPECT_TRUE(cluster.DeleteServer("WEB"));
    EXPECT_EQ(cluster.GetServerCount(), 0);
}

TEST(ClusterInfo, LookupsByKind) {
    CClusterInfo cluster = Sample();
    EXPECT_EQ(cluster.GetServerCountOfType(eNetServerDatabase), 2);
    EXPECT_EQ(cluster.GetServerCountOfType(eNetServerArchive), 0);
    CNetServerInfo proxy;
    EXPECT_TRUE(cluster.GetProxyServer(proxy));
    EXPECT_STREQ(proxy.GetServerName(), "Gate");
    // The proxy is found when the flag is on and the name matches a server. These steps take away
    // first the name, then the flag.
    cluster.SetProxyServerName("");
    EXPECT_FALSE(cluster.GetProxyServer(proxy));
    cluster.SetProxyServerName("Gate");
    cluster.SetUseProxy(0);
    EXPECT_FALSE(cluster.GetProxyServer(proxy));

    CNetServerInfo first, second;
    EXPECT_TRUE(cluster.GetDatabasePair(first, second));
    EXPECT_STREQ(first.GetServerName(), "Db1");
    EXPECT_STREQ(second.GetServerName(), "Db2");

    CClusterInfo one;
    one.AddServer(Server("Only", eNetServerDatabase));
    CNetServerInfo a, b;
    // A pair means exactly two database servers. With one, the call fails but still fills in the
    // first and leaves the second invalid; with three, further down, it fails as well.
    EXPECT_FALSE(one.GetDatabasePair(a, b));
    EXPECT_STREQ(a.GetServerName(), "Only");
    EXPECT_FALSE(b.IsValid());
    cluster.AddServer(Server("Db3", eNetServerDatabase));
    EXPECT_FALSE(cluster.GetDatabasePair(first, second));

    // Copies are deep; a copied list leaves name and flags alone.
    CClusterInfo copy(cluster);
    cluster.DeleteServer("Db1");
    EXPECT_EQ(copy.GetServerCount(), 5);
    CClusterInfo other;
    other.InitDefault("Other");
    other.CopyServerList(copy);
    EXPECT_STREQ(other.GetClusterName(), "Other");
    EXPECT_FALSE(other.UseDialup());
    EXPECT_EQ(Names(other), Names(copy));
}

TEST(ClusterInfo, PacketGoldenBytesAndVersions) {
    CClusterInfo cluster;
    cluster.InitDefault("C1");
    cluster.AddServer(Server("Db1", eNetServerDatabase));
    // Version 0x0101, the cluster name as a two-byte length and UTF-16 units, then the server
    // count. With the name "C1" the count starts at offset 4 + 2 + 4 = 10.
    Bytes expected = {0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x43,
                      0x00, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00};
    expected.insert(expected.end(),
                    {0x03, 0x00, 0x44, 0x00, 0x62, 0x00, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                     0x00, 0x00, 0x00, 0x03, 0x00, 0x64, 0x00, 0x62, 0x00, 0x31, 0x00, 0x88, 0x13,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00, 0x03, 0x00, 0x44,
                     0x00, 0x42, 0x00, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    // The tail of the packet: four bytes for the proxy flag, two for the length of an empty proxy
    // name and four for the dial-up flag.
    expected.insert(expected.end(), 10, 0x00);
    EXPECT_EQ(Packet(cluster), expected);

    CClusterInfo sample = Sample();
    CClusterInfo read;
    EXPECT_EQ(DecodeError(read, Packet(sample)), "");
    EXPECT_EQ(Names(read), Names(sample));
    EXPECT_STREQ(read.GetClusterName(), "Main");
    EXPECT_TRUE(read.UseProxy());
    EXPECT_STREQ(read.GetProxyServerName(), "gate");
    EXPECT_TRUE(read.UseDialup());
    EXPECT_EQ(Packet(read), Packet(sample));

    // Version 256 ends after the servers and turns proxy and dial-up off.
    Bytes old = Packet(cluster);
    // Clearing the low byte turns 0x0101 into 0x0100, which is 256, and the ten bytes cut off next
    // are the tail. The reader still holds the sample's proxy and dial-up settings, so the
    // decoding has to reset them, not just leave them alone.
    old[0] = 0x00;
    old.resize(old.size() - 10);
    EXPECT_EQ(DecodeError(read, old), "");
    EXPECT_EQ(Names(read), (N{"Db1:0"}));
    EXPECT_FALSE(read.UseProxy());
    EXPECT_STREQ(read.GetProxyServerName(), "");
    EXPECT_FALSE(read.UseDialup());

    // The version is shown as its high byte, a point and its low byte in at least two digits.
    // Numbers below 256 are refused like those above 257, and the server list is empty afterwards.
    const std::pair<DWORD, const char*> versions[] = {{258, "1.02"}, {255, "0.255"}};
    for (const auto& [version, shown] : versions) {
        Bytes other = Packet(cluster);
        other[0] = static_cast<uint8_t>(version);
        other[1] = static_cast<uint8_t>(version >> 8);
        EXPECT_EQ(DecodeError(read, other),
                  std::string("Invalid object version found.  Object=[Cluster Information "
                              "Block], version found=") +
                      shown + ", max supported version=1.01");
        EXPECT_EQ(read.GetServerCount(), 0);
    }
}

TEST(ClusterInfo, ShortAndOversizedPackets) {
    const Bytes full = Packet(Sample());
    CClusterInfo read;
    // A packet that stops anywhere short of its end has to throw. The target starts with four
    // servers of its own, so a count above 4 would mean that new ones were added to the old.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CClusterInfo target = Sample();
        ASSERT_NE(DecodeError(target, Bytes(full.begin(), full.begin() + cut)), "") << cut;
        EXPECT_LE(target.GetServerCount(), 4);
    }

    // A count far beyond the servers there: the one present is kept, then the stream ends.
    CClusterInfo one;
    one.InitDefault("C1");
    one.AddServer(Server("Db1", eNetServerDatabase));
    Bytes huge = Packet(one);
    // Bytes 10 to 13 are the count, which becomes 0x7FFFFFFF. The ten-byte tail is dropped so that
    // the data ends right after the one server; its zeros would otherwise be read as the start of
    // a second.
    huge[10] = 0xFF;
    huge[11] = 0xFF;
    huge[12] = 0xFF;
    huge[13] = 0x7F;
    huge.resize(huge.size() - 10);
    EXPECT_NE(DecodeError(read, huge), "");
    EXPECT_EQ(Names(read), (N{"Db1:0"}));

    // More bytes than a memory stream holds: the stream's own exception, nothing read.
    const BYTE tiny[4] = {1, 1, 0, 0};
    CClusterInfo target = Sample();
    std::string error;
    try {
        // 0x80000000 is one more than the largest signed 32-bit number, while the buffer holds
        // four bytes. The size therefore has to be refused before any data is touched.
        target.DecodePacketData(const_cast<BYTE*>(tiny), 0x80000000ul);
    } catch (CException* e) {
        error = GetExceptionMsg(e);
        e->Delete();
    }
    // The message equals that of an empty packet, and the target has lost its earlier servers.
    EXPECT_EQ(error, DecodeError(read, Bytes{}));
    EXPECT_NE(error, "");
    EXPECT_EQ(target.GetServerCount(), 0);
}

class ClusterRegistry : public ::testing::Test {
protected:
    static constexpr const char* kPath = "Software\\Test\\Cluster0";

    CRegistryKey& Key() {
        // Opening on first use lets a test begin with a key that does not exist, and reopens the
        // key after a Close.
        if (!m_key.IsOpen())
            m_key.Create(HKEY_LOCAL_MACHINE, kPath);
        return m_key;
    }

    // Declared before the key, so it is destroyed after it.
    RegistryFolder m_registry;
    CRegistryKey m_key;
};

TEST_F(ClusterRegistry, CurrentLayoutRoundTrips) {
    CClusterInfo sample = Sample();
    sample.SaveToRegistry(kPath);
    int count = 0;
    EXPECT_TRUE(Key().GetValue("Server Count", count));
    EXPECT_EQ(count, 4);
    CRegistryKey server;
    // Subkeys are numbered from 0, so "Server 3" is the fourth server.
    EXPECT_TRUE(server.Open(Key(), "Server 3"));
    CString name;
    EXPECT_TRUE(server.GetValue("Name", name));
    EXPECT_STREQ(name, "Wire");

    CClusterInfo read;
    read.AddServer(Server("stale", eNetServerWeb));
    EXPECT_TRUE(read.LoadFromRegistry(kPath).Success());
    EXPECT_STREQ(read.GetClusterName(), "Main");
    EXPECT_EQ(Names(read), Names(sample));
    EXPECT_EQ(read.GetServer(3).GetSpxSocket(), 7004);
    EXPECT_TRUE(read.UseProxy());
    EXPECT_STREQ(read.GetProxyServerName(), "gate");
    EXPECT_TRUE(read.UseDialup());

    // A shorter list leaves the keys beyond it; the flags default when absent.
    read.DeleteServer("Wire");
    read.SaveToRegistry(kPath);
    EXPECT_TRUE(server.Open(Key(), "Server 3"));
    Key().DeleteValue("Use Proxy Server");
    Key().DeleteValue("Proxy Server Name");
    Key().DeleteValue("Use Dialup");
    EXPECT_TRUE(read.LoadFromRegistry(kPath).Success());
    // The stored count decides, so the leftover "Server 3" is not loaded.
    EXPECT_EQ(read.GetServerCount(), 3);
    EXPECT_FALSE(read.UseProxy());
    EXPECT_STREQ(read.GetProxyServerName(), "");
    EXPECT_FALSE(read.UseDialup());
}

TEST_F(ClusterRegistry, CorruptKeysGiveCode38) {
    const std::string message =
        "The registry settings stored in key HKEY_LOCAL_MACHINE\\Software\\Test\\Cluster0 are "
        "corrupt.";
    CClusterInfo read;
    // The key does not exist yet. The failure comes back as a result whose text names the hive and
    // the path.
    resultCode missing = read.LoadFromRegistry(kPath);
    EXPECT_EQ(missing.GetCode(), rcRegistrySettingsCorrupt);
    EXPECT_EQ(Message(missing), message);

    Key().SetValue("Server Count", 1);
    EXPECT_EQ(Message(read.LoadFromRegistry(kPath)), message); // no "Cluster Name"

    // The second server's key has no "Name": the first one stays loaded.
    Sample().SaveToRegistry(kPath);
    Key().SetValue("Server Count", 2);
    {
        CRegistryKey second;
        second.Open(Key(), "Server 1");
        second.DeleteValue("Name");
    }
    EXPECT_EQ(Message(read.LoadFromRegistry(kPath)), message);
    EXPECT_EQ(Names(read), (N{"Db1:0"}));

    // A missing server key is made on the way, and still fails.
    Key().SetValue("Server Count", 6);
    Key().DeleteKey("Server 1");
    EXPECT_EQ(Message(read.LoadFromRegistry(kPath)), message);
    CRegistryKey made;
    EXPECT_TRUE(made.Open(Key(), "Server 1"));
    CString valueName;
    DWORD valueType = 0;
    EXPECT_FALSE(made.EnumValue(0, valueName, valueType));
}

TEST_F(ClusterRegistry, ReadOnlyHiveGivesCode38) {
    Sample().SaveToRegistry(kPath);
    // In the registry a value and a subkey may share a name, so this string sits beside the subkey
    // "Server 1" that the save has made.
    Key().SetValue("Server 1", "alpha"); // also an older client key
    m_key.Close();
    ASSERT_EQ(SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE), ERROR_SUCCESS);
    CClusterInfo read;
    resultCode result;
    // The refused access has to come back as a result, not as an exception.
    EXPECT_NO_THROW(result = read.LoadFromRegistry(kPath));
    EXPECT_EQ(result.GetCode(), rcRegistrySettingsCorrupt);
    // The older client layout only reads, so it still works there.
    CClusterInfo old;
    EXPECT_TRUE(old.LoadOldClientSettings(HKEY_LOCAL_MACHINE, kPath));
    EXPECT_EQ(Names(old), (N{"alpha:0"}));
}

TEST_F(ClusterRegistry, OldestLayoutLoadsAndIsSavedBesideIt) {
    // In this layout a server is a string value, numbered from 1, and the domain and the ports
    // hold for the whole cluster.
    Key().SetValue("Cluster Name", "Old");
    Key().SetValue("Server 1", "alpha");
    Key().SetValue("Server 2", "beta");
    Key().SetValue("Server 4", "gamma"); // after the gap: not read
    Key().SetValue("TCP/IP Domain", "news");
    Key().SetValue("Primary TCP/IP Port", 6000);
    CClusterInfo read;
    read.SetUseProxy(1);
    resultCode result = read.LoadFromRegistry(kPath);
    EXPECT_TRUE(result.Success());
    EXPECT_EQ(result.GetCode(), rcSuccess);
    EXPECT_STREQ(read.GetClusterName(), "Old");
    ASSERT_EQ(Names(read), (N{"alpha:0", "beta:0"}));
    for (int i = 0; i < 2; ++i) {
        CNetServerInfo server = read.GetServer(i);
        // The domain is joined to the name for the TCP host, while the SPX host is the bare name.
        // No socket is stored, so it falls back to 5000.
        EXPECT_STREQ(server.GetTcpHostName(), i == 0 ? "alpha.news" : "beta.news");
        EXPECT_STREQ(server.GetSpxHostName(), i == 0 ? "alpha" : "beta");
        EXPECT_EQ(server.GetTcpPort(), 6000);
        EXPECT_EQ(server.GetSpxSocket(), 5000);
        EXPECT_TRUE(server.IsTcpEnabled());
        EXPECT_FALSE(server.IsSpxEnabled());
    }
    EXPECT_FALSE(read.UseProxy());

    // The current names win over the primary ones.
    Key().SetValue("TCP/IP Port", 7000);
    Key().SetValue("SPX Socket", 7001);
    Key().SetValue("Primary SPX Socket", 7002);
    EXPECT_TRUE(read.LoadFromRegistry(kPath).Success());
    EXPECT_EQ(read.GetServer(1).GetTcpPort(), 7000);
    EXPECT_EQ(read.GetServer(1).GetSpxSocket(), 7001);

    // Saved, the key holds both layouts, and loads in the current one.
    read.SaveToRegistry(kPath);
    CString host;
    EXPECT_TRUE(Key().GetValue("Server 1", host));
    EXPECT_STREQ(host, "alpha");
    int port = 0;
    EXPECT_TRUE(Key().GetValue("Primary TCP/IP Port", port));
    EXPECT_EQ(port, 6000);
    CClusterInfo again;
    EXPECT_TRUE(again.LoadFromRegistry(kPath).Success());
    EXPECT_EQ(Names(again), Names(read));
    CRegistryKey server;
    // The one name now stands for two servers: the value "Server 1" is alpha, counted from 1, and
    // the subkey "Server 1" is beta, counted from 0.
    EXPECT_TRUE(server.Open(Key(), "Server 1"));
}

TEST_F(ClusterRegistry, OlderClientLayout) {
    CRegistryKey old;
    old.Create(HKEY_CURRENT_USER, "Software\\Old\\Newsroom");
    old.SetValue("Server 1", "alpha");
    old.SetValue("Server 2", "ALPHA"); // the same name again is not added
    // Read although number 2 was a duplicate: a refused name does not end the list.
    old.SetValue("Server 3", "beta");
    old.SetValue("TCP/IP Domain", "news");
    old.SetValue("TCP/IP Port", 7000); // only the primary names count here
    old.SetValue("Primary SPX Socket", 6001);
    old.SetValue("SPX Enabled", 1);
    CClusterInfo read;
    EXPECT_TRUE(read.LoadOldClientSettings(HKEY_CURRENT_USER, "Software\\Old\\Newsroom"));
    // The path of the key serves as the cluster name in this layout.
    EXPECT_STREQ(read.GetClusterName(), "Software\\Old\\Newsroom");
    ASSERT_EQ(Names(read), (N{"alpha:0", "beta:0"}));
    EXPECT_STREQ(read.GetServer(1).GetTcpHostName(), "beta.news");
    EXPECT_EQ(read.GetServer(1).GetTcpPort(), 5000);
    EXPECT_EQ(read.GetServer(1).GetSpxSocket(), 6001);
    EXPECT_TRUE(read.GetServer(1).IsSpxEnabled());

    old.SetValue("TCP/IP Enabled", 0);
    old.SetValue("SPX Enabled", 0);
    EXPECT_FALSE(read.LoadOldClientSettings(HKEY_CURRENT_USER, "Software\\Old\\Newsroom"));
    EXPECT_EQ(read.GetServerCount(), 0);
    // TCP is on again, so the failure that follows comes from the missing first server, even
    // though "Server 3" is still there.
    old.SetValue("TCP/IP Enabled", 1);
    old.DeleteValue("Server 1");
    EXPECT_FALSE(read.LoadOldClientSettings(HKEY_CURRENT_USER, "Software\\Old\\Newsroom"));
    EXPECT_FALSE(read.LoadOldClientSettings(HKEY_CURRENT_USER, "Software\\Old\\Absent"));
    // The name is set even when the key is absent.
    EXPECT_STREQ(read.GetClusterName(), "Software\\Old\\Absent");
}

TEST_F(ClusterRegistry, OlderDatabaseServerLayoutNamesTheComputer) {
    // Gives the machine a fixed computer name for the two loads below. SysInfo is assigned a new
    // object so that it picks up the changed facts.
    SYSTEM_FACTS facts = GetSystemFacts();
    facts.computerName = "NEWSROOM7";
    SetSystemFacts(&facts);
    SysInfo() = CSystemInfo();

    CRegistryKey old;
    old.Create(HKEY_CURRENT_USER, "Software\\Old\\DBServer");
    // The words stand in another order than in the client layout, which has "Primary TCP/IP Port".
    old.SetValue("TCP/IP Primary Port", 6100);
    old.SetValue("SPX Enabled", 1);
    old.SetValue("TCP/IP Port", 1); // not a name of this layout
    CClusterInfo read;
    read.LoadOldDBServerSettings(old, "Local");
    CClusterInfo defaults;
    defaults.LoadOldDBServerSettings(nullptr, "Fallback");

    // The real facts are put back before the checks, since a failing ASSERT leaves the test at
    // once and would carry the made-up name into later tests.
    SetSystemFacts(nullptr);
    SysInfo() = CSystemInfo();

    EXPECT_STREQ(read.GetClusterName(), "Local");
    ASSERT_EQ(Names(read), (N{"NEWSROOM7:0"}));
    CNetServerInfo server = read.GetServer(0);
    EXPECT_STREQ(server.GetTcpHostName(), "NEWSROOM7");
    EXPECT_STREQ(server.GetSpxHostName(), "NEWSROOM7");
    EXPECT_EQ(server.GetTcpPort(), 6100);
    EXPECT_EQ(server.GetSpxSocket(), 5000);
    EXPECT_TRUE(server.IsTcpEnabled());
    EXPECT_TRUE(server.IsSpxEnabled());

    // A key that cannot be read leaves the defaults.
    ASSERT_EQ(Names(defaults), (N{"NEWSROOM7:0"}));
    EXPECT_EQ(defaults.GetServer(0).GetTcpPort(), 5000);
    EXPECT_FALSE(defaults.GetServer(0).IsSpxEnabled());
}

class ClusterIni : public ::testing::Test {
protected:
    // The INI path lies inside the temporary folder, so the folder has to be declared first:
    // members are initialised in order of declaration and destroyed in reverse.
    ClusterIni() : m_ini((m_folder / "net.ini").c_str()) {}

    TempFolder m_folder;
    CIniFile m_ini;
};

TEST_F(ClusterIni, RoundTripAndFailures) {
    CClusterInfo sample = Sample();
    sample.WriteToIniFile(m_ini, "Cluster");
    CString text;
    EXPECT_TRUE(m_ini.GetString("Cluster.Server2", "Name", text));
    EXPECT_STREQ(text, "Gate");
    EXPECT_TRUE(m_ini.GetString("Cluster", "Use Dialup", text));
    EXPECT_STREQ(text, "True");

    CClusterInfo read;
    read.SetProxyServerName("kept");
    EXPECT_TRUE(read.ReadFromIniFile(m_ini, "Cluster"));
    EXPECT_STREQ(read.GetClusterName(), "Main");
    EXPECT_EQ(Names(read), Names(sample));
    EXPECT_STREQ(read.GetProxyServerName(), "gate");
    EXPECT_TRUE(read.UseProxy());
    EXPECT_TRUE(read.UseDialup());
    EXPECT_EQ(read.GetServer(3).GetSpxSocket(), 7004);

    // The proxy name stays as it was when the key is missing.
    m_ini.DeleteEntry("Cluster", "Proxy Server Name");
    m_ini.DeleteEntry("Cluster", "Use Dialup");
    EXPECT_TRUE(read.ReadFromIniFile(m_ini, "Cluster"));
    EXPECT_STREQ(read.GetProxyServerName(), "gate");
    EXPECT_FALSE(read.UseDialup());

    // A server that does not read ends the read; those before it stay.
    m_ini.DeleteEntry("Cluster.Server2", "Type");
    EXPECT_FALSE(read.ReadFromIniFile(m_ini, "Cluster"));
    EXPECT_EQ(Names(read), (N{"Db1:0", "Db2:0"}));

    // The nullptr stands for a missing key. A count that is zero, negative or absent makes the
    // read fail and leaves no servers.
    for (const char* count : std::initializer_list<const char*>{"0", "-3", nullptr}) {
        if (count)
            m_ini.SetString("Cluster", "Server Count", count);
        else
            m_ini.DeleteEntry("Cluster", "Server Count");
        EXPECT_FALSE(read.ReadFromIniFile(m_ini, "Cluster"));
        EXPECT_EQ(read.GetServerCount(), 0);
    }
    // Two of the four server sections are asked for, so the damaged third one is not reached.
    m_ini.SetString("Cluster", "Server Count", "2");
    EXPECT_TRUE(read.ReadFromIniFile(m_ini, "Cluster"));
    m_ini.DeleteEntry("Cluster", "Name");
    // The cluster's own name is required, unlike the proxy name.
    EXPECT_FALSE(read.ReadFromIniFile(m_ini, "Cluster"));
}
